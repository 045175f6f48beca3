/*
 * Keeps the wave image when the host lends no clipboard: either in a process-wide slot guarded by
 * a mutex, or in the file MURMEX_CLIPBOARD names. The environment is read on every put and every
 * get, so changing it between calls switches where the image lives. File writes go through
 * StagedFile, and the image takes its place only when Commit succeeds.
 */
#include "HeadlessClipboard.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "StagedFile.h"

namespace murmex::legacy::headless {

namespace {

constexpr std::string_view kFilePrefix = "file:";

std::mutex slotLock;
// An empty optional means no wave was ever put, while an empty vector is a wave of zero bytes.
std::optional<std::vector<std::uint8_t>> slot;

// The file MURMEX_CLIPBOARD names, or nothing for the process-wide slot.
std::optional<std::string> ClipboardFile() {
    const char* setting = std::getenv("MURMEX_CLIPBOARD");
    if (!setting) return std::nullopt;
    const std::string_view value(setting);
    // Only a value that starts with file: and names a non-empty path selects a file. Anything
    // else, such as file: alone, keeps the slot.
    if (value.substr(0, kFilePrefix.size()) != kFilePrefix || value.size() == kFilePrefix.size()) return std::nullopt;
    return std::string(value.substr(kFilePrefix.size()));
}

bool PutFile(const std::string& path, std::span<const std::uint8_t> image) {
    StagedFile file;
    if (!file.Open(path)) return false;
    // An empty image writes nothing but is still committed, which leaves an empty file.
    if (!image.empty() && std::fwrite(image.data(), 1, image.size(), file.File()) != image.size()) return false;
    return file.Commit();
}

WaveFetch GetFile(const std::string& path, std::vector<std::uint8_t>& image) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file is tested before ec, so it counts as no wave rather than as unreadable.
    if (status.type() == std::filesystem::file_type::not_found) return WaveFetch::NoWave;
    // Directories and any other entries that are not regular files are unreadable.
    if (ec || status.type() != std::filesystem::file_type::regular) return WaveFetch::Unreadable;
    const auto size = std::filesystem::file_size(path, ec);
    // A clipboard block is counted in 32 bits.
    if (ec || size > std::numeric_limits<std::uint32_t>::max()) return WaveFetch::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in) return WaveFetch::Unreadable;
    image.resize(size);
    in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(size));
    // The file may have shrunk meanwhile: keep what was there.
    image.resize(static_cast<std::size_t>(in.gcount()));
    return WaveFetch::Wave;
}

}  // namespace

bool PutWave(std::span<const std::uint8_t> image) {
    if (const auto path = ClipboardFile()) return PutFile(*path, image);
    const std::lock_guard lock(slotLock);
    // Any earlier image is replaced.
    slot.emplace(image.begin(), image.end());
    return true;
}

WaveFetch GetWave(std::vector<std::uint8_t>& image) {
    if (const auto path = ClipboardFile()) return GetFile(*path, image);
    const std::lock_guard lock(slotLock);
    if (!slot) return WaveFetch::NoWave;
    // The slot is copied out, so it stays for later reads.
    image = *slot;
    return WaveFetch::Wave;
}

}  // namespace murmex::legacy::headless
