// The WAV file a virtual device writes what it plays into. Every open of
// the same path in a process goes on where the last one stopped (a player
// that closes the device to pause still makes one file); a new format
// starts the file over. The header is brought up to date after every
// piece, so the file is a valid WAV whenever someone looks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "WaveFormat.h"

namespace murmex::wave {

class CaptureFile {
public:
    // nullptr and a reason when the file cannot be made.
    static std::shared_ptr<CaptureFile> ForPath(const std::string& path, const WaveFormat& format,
                                                std::string& error);
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Sound beyond what a WAV file can hold is dropped.
    void Append(std::span<const std::uint8_t> bytes);

private:
    CaptureFile(std::FILE* file, const WaveFormat& format) : file_(file), format_(format) {}
    void Retire();

    std::mutex mutex_;
    std::FILE* file_;
    const WaveFormat format_;
    std::uint32_t dataBytes_ = 0;
};

}  // namespace murmex::wave
