/*
 * Gives fuzz targets one scratch file per suffix, whole-file writes that cope with short writes, a
 * seed-writing mode chosen by MURMEX_WRITE_SEEDS, and the card image input format.
 * CardImageFromInput turns a fuzz input into a scratch image of the card's size, and CardSeed
 * builds such an input from an image file. CardControlByte is the reverse of the size lookup that
 * CardImageFromInput performs.
 */
#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>

namespace murmex::fuzz {
namespace {

// Maps each suffix to one created temporary path, so every call with the same suffix gets the same
// file.
class ScratchFiles {
public:
    // Runs only on a normal exit; abort, as used by Broken, leaves the files behind.
    ~ScratchFiles() {
        for (const auto& [suffix, path] : paths_) ::unlink(path.c_str());
    }
    const std::string& For(const std::string& suffix) {
        auto it = paths_.find(suffix);
        if (it != paths_.end()) return it->second;
        std::string pattern = (std::filesystem::temp_directory_path() / ("murmex-fuzz-XXXXXX" + suffix)).string();
        // mkstemps keeps the last suffix.size() characters and fills in XXXXXX; the file stays on
        // disk, empty, once its descriptor is closed.
        const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
        if (fd < 0) {
            std::perror("mkstemps");
            std::abort();
        }
        ::close(fd);
        // std::map nodes never move, so the returned reference stays valid for callers such as
        // CardInput::path.
        return paths_.emplace(suffix, pattern).first->second;
    }

private:
    std::map<std::string, std::string> paths_;
};

}  // namespace

const std::string& ScratchFile(const char* suffix) {
    static ScratchFiles files;
    return files.For(suffix);
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // There is no O_CREAT, so the file must already exist, as ScratchFile makes sure.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        // A write of zero bytes or an error stops the loop, and then done < size makes the result
        // false.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == size;
}

int WriteSeedsWhenAsked(void (*write)(const std::string& folder)) {
    const char* folder = std::getenv("MURMEX_WRITE_SEEDS");
    // An unset or empty variable means fuzzing; otherwise this never returns.
    if (folder == nullptr || *folder == '\0') return 0;
    write(folder);
    std::exit(0);
}

void WriteSeed(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

namespace {
constexpr int kCardMegabytes[] = {4, 8, 16, 32};
}

std::optional<CardInput> CardImageFromInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return std::nullopt;
    // For example, control byte 6 gives 6 & 3 = 2, so 16 MB, which is 16 << 20 = 16777216 bytes;
    // bit 2 is set, so twoModes is true.
    const std::uint64_t cardBytes = std::uint64_t{static_cast<std::uint32_t>(kCardMegabytes[data[0] & 3])} << 20;
    const std::string& path = ScratchFile(".tmf");
    // Input past the card's size is dropped; truncate then pads the image with zeros up to the
    // full size.
    const std::size_t imageBytes = std::min<std::size_t>(size - 1, cardBytes);
    if (!WriteWholeFile(path, data + 1, imageBytes) || ::truncate(path.c_str(), static_cast<off_t>(cardBytes)) != 0)
        std::abort();
    return CardInput{path, (data[0] & 4) != 0};
}

std::uint8_t CardControlByte(int megabytes) {
    const auto size = std::find(std::begin(kCardMegabytes), std::end(kCardMegabytes), megabytes);
    return static_cast<std::uint8_t>((size - std::begin(kCardMegabytes)) | 4);
}

std::vector<std::uint8_t> CardSeed(const std::string& imagePath, int megabytes, std::size_t bytes) {
    std::vector<std::uint8_t> seed(1 + bytes);
    seed[0] = CardControlByte(megabytes);
    const int fd = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    // A short read, such as from an image smaller than `bytes`, counts as failure.
    const bool read = fd >= 0 && ::pread(fd, seed.data() + 1, bytes, 0) == static_cast<ssize_t>(bytes);
    if (fd >= 0) ::close(fd);
    if (!read) seed.clear();
    return seed;
}

}  // namespace murmex::fuzz
