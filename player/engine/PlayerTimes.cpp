/*
 * Maps the volume slider to a device volume and a boost, PCM byte counts to whole seconds, and the
 * position slider to and from seconds and PCM bytes. It also builds the time display from seconds.
 * Each input is clamped or capped, so results stay within the slider ranges.
 */
#include "PlayerTimes.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace murmex::player {

LevelSetting LevelForSlider(int value) {
    value = std::clamp(value, 0, kVolumeRange);
    if (value == 0) return {0, 0};
    // The lower half sets the device volume linearly with boost 0, so 1 gives 7 and 0x3FFF gives
    // 0xFFFF. Above that the volume stays full and the boost rises by one every 256 steps. The
    // initial slider, 0x3FFF + 3 * 256, gives boost 3, and 0x7FFF gives 64.
    if (value <= 0x3FFF) return {static_cast<std::uint16_t>(value * 4 + 3), 0};
    return {0xFFFF, (value - 0x3FFF) / 256};
}

std::uint64_t SecondsOfPcm(std::uint64_t pcmBytes) { return pcmBytes / kBytesPerSecond; }

std::string TimeText(std::uint64_t positionSeconds, std::uint64_t totalSeconds) {
    char text[96];
    // Hours have no padding; minutes and seconds take two digits, so 3725 seconds shows as
    // 1:02:05.
    std::snprintf(text, sizeof text, "%.1" PRIu64 ":%2.2" PRIu64 ":%2.2" PRIu64 " / %.1" PRIu64 ":%2.2" PRIu64
                  ":%2.2" PRIu64,
                  positionSeconds / 3600, positionSeconds / 60 % 60, positionSeconds % 60, totalSeconds / 3600,
                  totalSeconds / 60 % 60, totalSeconds % 60);
    return text;
}

int PositionSliderValue(std::uint64_t elapsedSeconds, std::uint64_t totalSeconds) {
    if (totalSeconds == 0) return 0;
    // Integer arithmetic: 30 s of 120 s gives 30 * 10000 / 120 = 2500.
    const std::uint64_t value = std::min(elapsedSeconds, totalSeconds) * kPositionRange / totalSeconds;
    return static_cast<int>(value);
}

std::uint64_t SecondsAtSlider(int value, std::uint64_t totalSeconds) {
    const auto v = static_cast<std::uint64_t>(std::clamp(value, 0, kPositionRange));
    return std::min(totalSeconds, static_cast<std::uint64_t>(static_cast<double>(v) * 0.0001 *
                                                             static_cast<double>(totalSeconds)));
}

std::uint64_t PcmAtSlider(int value, std::uint64_t totalPcmBytes) {
    const auto v = static_cast<std::uint64_t>(std::clamp(value, 0, kPositionRange));
    return static_cast<std::uint64_t>(static_cast<double>(v) * 0.0001 * static_cast<double>(totalPcmBytes));
}

int SliderAtPcm(std::uint64_t pcmBytes, std::uint64_t totalPcmBytes) {
    if (totalPcmBytes == 0) return 0;
    return static_cast<int>(std::min(pcmBytes, totalPcmBytes) * kPositionRange / totalPcmBytes);
}

}  // namespace murmex::player
