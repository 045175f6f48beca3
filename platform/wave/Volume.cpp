/*
 * Scales PCM samples in place by the low word of the volume, leaving them untouched at 0xFFFF:
 * with 0x8000 a 16-bit 1000 becomes 500 and an 8-bit 200 becomes 164.
 */
#include "Volume.h"

#include "ByteOrder.h"

namespace murmex::wave {

void ApplyVolume(std::span<std::uint8_t> samples, std::uint16_t bitsPerSample, std::uint32_t volume) {
    const std::int64_t v = volume & 0xFFFF;
    if (v == 0xFFFF) return;
    if (bitsPerSample == 8) {
        for (auto& s : samples) s = static_cast<std::uint8_t>((std::int64_t{s} - 128) * v / 0xFFFF + 128);
        return;
    }
    // A trailing odd byte in 16-bit data is left as it is.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(ReadLE16(samples, i));
        WriteLE16(samples, i, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample * v / 0xFFFF)));
    }
}

}  // namespace murmex::wave
