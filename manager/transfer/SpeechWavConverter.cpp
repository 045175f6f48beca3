#include "SpeechWavConverter.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ByteOrder.h"
#include "NativeFileHeader.h"
#include "PcFile.h"
#include "WaveConvert.h"
#include "WaveFile.h"

namespace murmex {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the copy for reading and writing, emptied. Never through a symbolic
// link; in a folder others share, only a file we create ourselves.
FilePtr CreateCopy(const std::string& path, bool shared) {
    const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (shared ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    FilePtr file(::fdopen(fd, "wb+"));
    if (!file) ::close(fd);
    return file;
}

}  // namespace

// The target is the record of the card's own speech-format header, written
// for no data and read back. Not through the WAV reader: that refuses a data
// chunk of fewer than 4 bytes, so it never takes a header for no data.
bool SpeechWavConverter::TargetFormat(std::FILE* copy, WaveFormat& target) const {
    std::array<std::uint8_t, kSpeechWavHeaderBytes> header{};
    if (!store_.WriteFileHeader(0, 0, copy) || std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0 ||
        std::fread(header.data(), 1, header.size(), copy) != header.size())
        return false;
    constexpr std::size_t kRecordAt = 20;  // behind "fmt " and the chunk size
    const std::uint32_t chunkBytes = ReadLE32(header, 16);
    if (std::memcmp(header.data() + 12, "fmt ", 4) != 0 || chunkBytes > header.size() - kRecordAt) return false;
    auto record = WaveFormat::FromBytes(std::span(header).subspan(kRecordAt, chunkBytes));
    if (!record) return false;
    target = std::move(*record);
    return true;
}

std::string SpeechWavConverter::Convert(const std::string& sourcePath) {
    // Beside the PC file, where the copy's name says what it belongs to;
    // when that folder cannot be written (a read-only share, a CD), in the
    // user's temporary folder.
    std::string copyPath = sourcePath + kSpeechWavCopySuffix;
    FilePtr copy = CreateCopy(copyPath, false);
    if (!copy) {
        std::error_code ignored;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(ignored);
        if (temporary.empty()) return {};
        copyPath = (temporary / (BaseName(sourcePath) + kSpeechWavCopySuffix)).string();
        copy = CreateCopy(copyPath, true);
        if (!copy) return {};
    }
    WaveFormat target;
    const bool haveTarget = TargetFormat(copy.get(), target);
    copy.reset();
    int converted = 0;
    if (haveTarget) {
        frontEnd_.BeginWaveConvert();
        WaveConvertRun run(frontEnd_.WaveConvertWindow());
        converted = run.Run(sourcePath, copyPath, target);
        frontEnd_.EndWaveConvert();
    }
    if (!converted) {
        std::remove(copyPath.c_str());
        return {};
    }
    return copyPath;
}

}  // namespace murmex
