// The time display: minutes:seconds:hundredths, two digits at least each.
#pragma once

#include <cstdint>
#include <string>

namespace murmex::editor {

// "MM:SS:HH" for `bytes` at `bytesPerSecond` (0: "00:00:00").
std::string BytesAsTime(std::int64_t bytes, std::uint32_t bytesPerSecond);
// "MM:SS:HH / MM:SS:HH": a position and the total.
std::string TimeDisp(std::int64_t position, std::int64_t size, std::uint32_t bytesPerSecond);
// "MM:SS:HH" for a time in milliseconds (the recording's elapsed time).
std::string ElapsedTime(std::uint32_t milliseconds);

}  // namespace murmex::editor
