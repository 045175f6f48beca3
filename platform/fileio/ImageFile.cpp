#include "ImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace murmex {

namespace {

constexpr const char* kNotRegular = "not a regular file";

}  // namespace

ImageFile::ImageFile(const std::string& path, int flags) : fd_(-1) {
    // A device node is not even opened: opening some has effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        failure_ = kNotRegular;
        return;
    }
    // Whatever the path names by the time of the open, it cannot block, and
    // its type is checked again on the open file itself.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        failure_ = std::strerror(errno);
        return;
    }
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        failure_ = kNotRegular;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

ImageFile::~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ImageFile::ReadAt(std::uint64_t at, std::span<std::uint8_t> out) const {
    return Transfer(at, out.data(), out.size(), false);
}

bool ImageFile::WriteAt(std::uint64_t at, std::span<const std::uint8_t> in) const {
    return Transfer(at, const_cast<std::uint8_t*>(in.data()), in.size(), true);
}

bool ImageFile::Sync() const { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

bool ImageFile::Transfer(std::uint64_t at, std::uint8_t* p, std::size_t n, bool write) const {
    while (n > 0) {
        const ssize_t got = write ? ::pwrite(fd_, p, n, static_cast<off_t>(at)) : ::pread(fd_, p, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        at += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace murmex
