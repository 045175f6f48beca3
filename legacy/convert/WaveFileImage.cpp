/*
 * Reads a WAV file by mapping it and handing the bytes to the RIFF reader; the record and data
 * views point into the mapping this object owns. Writing builds the header, then streams the
 * header and the samples into a staged file that is committed only after both writes succeed.
 */
#include "WaveFileImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include "StagedFile.h"
#include "VexResult.h"

namespace murmex::legacy {

namespace {

// Opens a regular file for reading without waiting on a FIFO or a device.
int OpenRegularFile(const char* path) {
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer, and the fstat check then
    // refuses anything that is not a regular file.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

WaveFileImage::WaveFileImage(const char* path) : result_(kVexFileOpen) {
    if (!path) return;
    const int fd = OpenRegularFile(path);
    if (fd < 0) return;
    mapped_ = std::make_unique<MappedFile>(fd);
    ::close(fd);  // the mapping stays
    // A mapping that failed leaves the result at 8.
    if (!*mapped_) return;
    result_ = ReadRiffWave(mapped_->Bytes(), wave_) == RiffProblem::None ? kVexOk : kVexNotWave;
}

std::uint16_t WriteWaveFile(const char* path, std::span<const std::uint8_t> record,
                            std::span<const std::uint8_t> data) {
    // The form size must count the whole file in 32 bits.
    constexpr std::uint64_t kLargestBody = std::numeric_limits<std::uint32_t>::max();
    // An oversize image is refused with 8 before any file is touched.
    if (!path || 20 + record.size() + std::uint64_t{data.size()} > kLargestBody) return kVexFileOpen;
    const auto header = RiffWaveHeader(record, static_cast<std::uint32_t>(data.size()));
    StagedFile file;
    const bool written = file.Open(path) &&
                         std::fwrite(header.data(), 1, header.size(), file.File()) == header.size() &&
                         (data.empty() || std::fwrite(data.data(), 1, data.size(), file.File()) == data.size()) &&
                         file.Commit();
    return written ? kVexOk : kVexFileOpen;
}

}  // namespace murmex::legacy
