// Software volume, the same on every device: each sample becomes
// sample × v ÷ 65535, truncated toward zero, with v the low word of the
// volume (8-bit samples are taken about their middle, 128).
#pragma once

#include <cstdint>
#include <span>

namespace murmex::wave {

void ApplyVolume(std::span<std::uint8_t> samples, std::uint16_t bitsPerSample, std::uint32_t volume);

}  // namespace murmex::wave
