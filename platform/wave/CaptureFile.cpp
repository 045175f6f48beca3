#include "CaptureFile.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "WaveFile.h"

namespace murmex::wave {

namespace {

struct Captures {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<CaptureFile>> byPath;
};

// Kept for the life of the process: later opens of a path go on in its file.
Captures& AllCaptures() {
    static Captures* captures = new Captures;
    return *captures;
}

// The RIFF form size must fit 32 bits too.
constexpr std::uint32_t kMaxDataBytes = 0xFFFFFFFFu - 1024;

}  // namespace

std::shared_ptr<CaptureFile> CaptureFile::ForPath(const std::string& path, const WaveFormat& format,
                                                  std::string& error) {
    auto& captures = AllCaptures();
    std::lock_guard lock(captures.mutex);
    auto& entry = captures.byPath[path];
    if (entry && entry->format_ == format) return entry;
    if (entry) entry->Retire();  // a device still open in the old format writes nothing more
    entry.reset();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "virtual device: cannot write \"" + path + "\": " + std::strerror(errno);
        captures.byPath.erase(path);
        return nullptr;
    }
    entry.reset(new CaptureFile(file, format));
    WaveHeaderWriter(file, format, 0);
    std::fflush(file);
    return entry;
}

CaptureFile::~CaptureFile() { Retire(); }

void CaptureFile::Retire() {
    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void CaptureFile::Append(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    if (!file_ || bytes.empty()) return;
    const std::uint32_t room = kMaxDataBytes - dataBytes_;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), room));
    if (n == 0) return;
    std::fseek(file_, 0, SEEK_END);
    std::fwrite(bytes.data(), 1, n, file_);
    dataBytes_ += n;
    WaveHeaderWriter(file_, format_, dataBytes_);
    std::fflush(file_);
}

}  // namespace murmex::wave
