// The player's arithmetic on time and level: the volume slider's volume and
// boost, the time display and the position slider, all at the player's
// 14444 bytes per second.
#pragma once

#include <cstdint>
#include <string>

namespace murmex::player {

inline constexpr std::uint32_t kBytesPerSecond = 14444;
inline constexpr std::uint32_t kSampleRate = 7222;
inline constexpr int kPositionRange = 10000;
inline constexpr int kVolumeRange = 0x7FFF;
inline constexpr int kDefaultBoost = 3;
inline constexpr int kInitialVolumeSlider = 0x3FFF + kDefaultBoost * 256;

// What a volume slider value sets: the device volume and the decoder gain
// boost (samples are multiplied by boost + 1).
struct LevelSetting {
    std::uint16_t volume;
    int boost;
    bool operator==(const LevelSetting&) const = default;
};
LevelSetting LevelForSlider(int value);

std::uint64_t SecondsOfPcm(std::uint64_t pcmBytes);
// "H:MM:SS / H:MM:SS".
std::string TimeText(std::uint64_t positionSeconds, std::uint64_t totalSeconds);
// The position slider for a time: elapsed / total x 10000, at most 10000
// (0 for a file shorter than a second).
int PositionSliderValue(std::uint64_t elapsedSeconds, std::uint64_t totalSeconds);
// The time under the slider's thumb while it is dragged, at most the total.
std::uint64_t SecondsAtSlider(int value, std::uint64_t totalSeconds);
// The PCM byte a slider value stands for.
std::uint64_t PcmAtSlider(int value, std::uint64_t totalPcmBytes);
// The slider value of a PCM byte, finer than whole seconds (a seek's own
// place), at most 10000.
int SliderAtPcm(std::uint64_t pcmBytes, std::uint64_t totalPcmBytes);

}  // namespace murmex::player
