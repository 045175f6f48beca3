// Compressed sound played through the mapper, as programs open the default
// output device with the format their file has: each buffer is decoded to
// PCM through the audio compression manager as it is queued, and the device
// plays that PCM.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "WaveFormat.h"

namespace murmex::wave {

struct CompressedPlayback {
    WaveFormat pcm;  // what the device plays: 16 bits, the sound's rate and channels
    // A buffer's whole blocks as PCM; nothing when the manager refuses them.
    std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>)> decode;
};

// Nothing when no driver of the audio compression manager decodes the format.
std::optional<CompressedPlayback> DecodeForPlayback(const WaveFormat& compressed);

}  // namespace murmex::wave
