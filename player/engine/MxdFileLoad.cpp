/*
 * Reads a file into memory with POSIX calls and passes its bytes to MxdFromBytes, which keeps only
 * what follows a recognised magic. A path that cannot be opened, or that names no regular file,
 * yields the default NotFound outcome. A readable file without a valid magic yields NotMxd.
 */
#include "MxdFileLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MxdFile.h"

namespace murmex::player {

LoadedMxd MxdFromBytes(std::vector<std::uint8_t> bytes) {
    LoadedMxd result;
    result.outcome = LoadedMxd::Outcome::NotMxd;
    // A file of exactly kMxdMagicBytes bytes is rejected too, because at least one byte of frame
    // data must follow the magic.
    if (bytes.size() <= kMxdMagicBytes || !TypeCodeForMagic(bytes)) return result;
    bytes.erase(bytes.begin(), bytes.begin() + kMxdMagicBytes);
    result.outcome = LoadedMxd::Outcome::Loaded;
    result.frameData = std::move(bytes);
    return result;
}

LoadedMxd LoadMxdFile(const std::string& path) {
    LoadedMxd missing;
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; the S_ISREG check then refuses
    // such a file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return missing;
    struct stat st {};
    std::vector<std::uint8_t> bytes;
    bool whole = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        // Bounded by the size taken at the start; a file that shrinks meanwhile ends the read.
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // An error or end of file stops the loop, and the bytes read so far are kept.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        whole = true;
    }
    ::close(fd);
    if (!whole) return missing;
    return MxdFromBytes(std::move(bytes));
}

}  // namespace murmex::player
