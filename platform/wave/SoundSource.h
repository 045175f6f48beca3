// What a virtual device's recordings hear: a WAV file (brought to the
// recording's format, silence after its end), a tone, or silence.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AudioConfig.h"
#include "WaveFormat.h"

namespace murmex::wave {

class SoundSource {
public:
    virtual ~SoundSource() = default;
    // Fills whole frames of the recording's format, going on from the last call.
    virtual void Fill(std::span<std::uint8_t> frames) = 0;
};

// nullptr and a reason when the configured file cannot be read.
std::unique_ptr<SoundSource> MakeSoundSource(const AudioConfig& config, const WaveFormat& format, std::string& error);

}  // namespace murmex::wave
