// An open card image file: whole reads and writes at an offset, retried
// across short transfers and interrupts. Closes itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace murmex {

class ImageFile {
public:
    // Only a regular file is kept. The open never waits: a FIFO, a terminal
    // or any other node named by mistake is refused at once.
    ImageFile(const std::string& path, int flags);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    explicit operator bool() const { return fd_ >= 0; }

    // Why the file is not open: the system's reason, or that it is no regular file.
    const std::string& Failure() const { return failure_; }
    // The size when it was opened.
    std::uint64_t Size() const { return size_; }

    bool ReadAt(std::uint64_t at, std::span<std::uint8_t> out) const;
    bool WriteAt(std::uint64_t at, std::span<const std::uint8_t> in) const;
    // Puts what was written on the disk before it returns (fdatasync).
    bool Sync() const;

private:
    bool Transfer(std::uint64_t at, std::uint8_t* p, std::size_t n, bool write) const;
    int fd_;
    std::uint64_t size_ = 0;
    std::string failure_;
};

}  // namespace murmex
