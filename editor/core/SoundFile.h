// Reading a WAV file into the editor's working form through the legacy
// library: PCM and tag-34 sound as it is; any other codec decoded to PCM and,
// unless it then comes to 8000 bytes per second, resampled to 8000 Hz 8-bit
// mono. Nothing of the caller's sound is touched: a file that fails anywhere
// comes back as an error text and the caller keeps what it had.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SoundBuffer.h"
#include "VexLibrary.h"

namespace murmex::editor {

struct LoadedSound {
    std::vector<std::uint8_t> format;  // the full record, at least 18 bytes
    std::vector<std::uint8_t> data;
    WAVEFORMATEX Head() const;
};

struct SoundFileResult {
    bool ok = false;
    std::string error;  // why not, in words for the user
    LoadedSound sound;
};

// `work` is scratch space for the conversions (grows, never shrinks);
// `progress` gets step numbers 0 .. 20.
SoundFileResult ReadSoundFile(const VexLibrary& vex, const std::string& path, SoundBuffer& work,
                              bool decode, const std::function<void(int)>& progress = {});

// The first 18 bytes of a format record (zeros past its end).
WAVEFORMATEX FormatHead(const std::vector<std::uint8_t>& record);

}  // namespace murmex::editor
