/*
 * Keeps a recording's WAV file on the record state as an opaque RecordFile holding the stream and
 * its path. Opening creates a regular file and writes a header with zero data length; appends
 * write copy-buffer bytes straight after it; finishing measures the file, rewrites the header at
 * offset 0 and closes. Discarding closes and unlinks instead. Either end clears record->file, so
 * later appends or finishes return kVexFileOpen.
 */
#include "RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "CallerRecord.h"
#include "RiffImage.h"
#include "VexResult.h"

namespace murmex::legacy {

namespace {

struct RecordFile {
    std::FILE* stream;
    std::string path;
};

RecordFile* FileOf(const WaveInRecordState* record) { return record ? static_cast<RecordFile*>(record->file) : nullptr; }

// Needs a kept file; callers check FileOf first. Clearing record->file makes later calls see no
// file.
void Forget(WaveInRecordState* record) {
    RecordFile* file = FileOf(record);
    std::fclose(file->stream);
    delete file;
    record->file = nullptr;
}

// A regular file, truncated; never a FIFO (which would wait for a reader)
// or a device.
std::FILE* CreateRegular(const char* path) {
    // O_NONBLOCK keeps opening a FIFO with no reader from blocking; the fstat check below then
    // rejects anything not regular.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (!stream) ::close(fd);
    return stream;
}

// The header for `fileLength` bytes in all: the data is what follows it.
std::vector<std::uint8_t> HeaderFor(const WaveFormat& format, std::uint64_t fileLength) {
    const std::vector<std::uint8_t> recordBytes = format.ToBytes();
    // 28 fixed bytes plus the format record: a 16-byte record gives 44.
    const std::uint64_t headerLength = 28 + recordBytes.size();
    // Caps the data length so the RIFF size (data plus headerLength minus 8) still fits 32 bits.
    const std::uint64_t most = std::numeric_limits<std::uint32_t>::max() - (headerLength - 8);
    // A 1044-byte file with a 44-byte header gives 1000; a file no longer than its header gives 0.
    const std::uint64_t data = fileLength > headerLength ? std::min(fileLength - headerLength, most) : 0;
    return RiffWaveHeader(recordBytes, static_cast<std::uint32_t>(data));
}

bool WriteAll(std::FILE* stream, const std::vector<std::uint8_t>& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

}  // namespace

std::uint16_t OpenRecordFile(const WAVEFORMATEX* format, WaveInRecordState* record, const char* path) {
    if (!record) return kVexFileOpen;
    record->file = nullptr;
    const auto wanted = ReadCallerRecord(format);
    if (!wanted || !path) return kVexFileOpen;
    std::FILE* stream = CreateRegular(path);
    if (!stream) return kVexFileOpen;
    record->file = new RecordFile{stream, path};
    // On failure the half-written file is closed and removed, so nothing stays open.
    if (!WriteAll(stream, HeaderFor(*wanted, 0)) || std::fflush(stream) != 0) {
        DiscardRecordFile(record);
        return kVexFileOpen;
    }
    return kVexOk;
}

std::uint16_t AppendRecorded(WaveInRecordState* record, std::uint32_t count) {
    RecordFile* file = FileOf(record);
    // A missing copy buffer is allowed only for a zero count.
    if (!file || (count > 0 && !record->copyBuffer)) return kVexFileOpen;
    return std::fwrite(record->copyBuffer, 1, count, file->stream) == count ? kVexOk : kVexFileOpen;
}

std::uint16_t FinishRecordFile(const WAVEFORMATEX* format, WaveInRecordState* record) {
    RecordFile* file = FileOf(record);
    if (!file) return kVexFileOpen;
    const auto wanted = ReadCallerRecord(format);
    // Flushing first makes the end offset include every appended byte.
    bool written = wanted && std::fflush(file->stream) == 0 && ::fseeko(file->stream, 0, SEEK_END) == 0;
    const off_t length = written ? ::ftello(file->stream) : -1;
    written = written && length >= 0 && ::fseeko(file->stream, 0, SEEK_SET) == 0 &&
              WriteAll(file->stream, HeaderFor(*wanted, static_cast<std::uint64_t>(length))) &&
              std::fflush(file->stream) == 0;
    // Closes even when the header rewrite failed.
    Forget(record);
    return written ? kVexOk : kVexFileOpen;
}

void DiscardRecordFile(WaveInRecordState* record) {
    RecordFile* file = FileOf(record);
    if (!file) return;
    // Copied because Forget deletes the RecordFile that owns the path.
    const std::string path = file->path;
    Forget(record);
    ::unlink(path.c_str());
}

}  // namespace murmex::legacy
