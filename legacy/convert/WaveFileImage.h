// A WAV file read whole (mapped, not copied) and taken apart by the RIFF
// reader, and the writer of the plain layout: beside the target, renamed
// into place only when complete.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "MappedFile.h"
#include "RiffImage.h"

namespace murmex::legacy {

class WaveFileImage {
public:
    // A path that is not a regular file we can read gives 8; an image the
    // reader refuses, 17.
    explicit WaveFileImage(const char* path);
    std::uint16_t Result() const { return result_; }
    // The format record (at least 18 bytes) and the samples; valid while
    // this object lives and Result() is 0.
    const RiffWave& Wave() const { return wave_; }

private:
    std::unique_ptr<MappedFile> mapped_;
    RiffWave wave_;
    std::uint16_t result_;
};

// 0, or 8 when the file cannot be written whole (the old file is kept).
std::uint16_t WriteWaveFile(const char* path, std::span<const std::uint8_t> record,
                            std::span<const std::uint8_t> data);

}  // namespace murmex::legacy
