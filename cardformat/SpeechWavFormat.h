// The format record of the speech-format WAV files (True Speech, tag 34, as
// the recorders keep voice): the 50 bytes of the files' "fmt " chunk.
#pragma once

#include <array>
#include <cstdint>

namespace murmex {

inline constexpr std::size_t kSpeechWavFormatBytes = 50;

std::array<std::uint8_t, kSpeechWavFormatBytes> SpeechWavFormat();

}  // namespace murmex
