/*
 * Turns byte counts or milliseconds into the editor's MM:SS:HH clock text, all through
 * BytesAsTime.
 */
#include "TimeText.h"

#include <cstdio>

namespace murmex::editor {

namespace {

std::string Clock(std::int64_t minutes, std::int64_t seconds, std::int64_t hundredths) {
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(seconds), static_cast<long long>(hundredths));
    return text;
}

}  // namespace

std::string BytesAsTime(std::int64_t bytes, std::uint32_t bytesPerSecond) {
    if (bytesPerSecond == 0 || bytes < 0) return "00:00:00";
    const std::int64_t r = bytesPerSecond;
    // Minutes do not wrap at 60. Example: 12345 bytes at 8000 per second gives 0 minutes, 1 second
    // and 1234500 / 8000 = 154 hundredths mod 100, "00:01:54".
    return Clock(bytes / r / 60, (bytes / r) % 60, (bytes * 100 / r) % 100);
}

std::string TimeDisp(std::int64_t position, std::int64_t size, std::uint32_t bytesPerSecond) {
    return BytesAsTime(position, bytesPerSecond) + " / " + BytesAsTime(size, bytesPerSecond);
}

// Milliseconds are counted as bytes at 1000 a second: 61230 gives "01:01:23".
std::string ElapsedTime(std::uint32_t milliseconds) { return BytesAsTime(milliseconds, 1000); }

}  // namespace murmex::editor
