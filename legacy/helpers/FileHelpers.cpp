#include "FileHelpers.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <system_error>

#include "ByteOrder.h"
#include "StagedFile.h"

namespace murmex::legacy {

namespace {

constexpr std::uint16_t kDone = 0;
constexpr std::uint16_t kFileError = 8;
// The caller's record cannot take what it should hold.
constexpr std::uint16_t kNoRoom = 16;

constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kRecordBytes = kNameBytes + 4;

}  // namespace

std::uint16_t WriteFile(const char* path, const void* data, std::uint32_t length) {
    if (!path || (!data && length > 0)) return kFileError;
    StagedFile file;
    if (!file.Open(path)) return kFileError;
    if (length > 0 && std::fwrite(data, 1, length, file.File()) != length) return kFileError;
    return file.Commit() ? kDone : kFileError;
}

std::uint16_t ReadFileStart(const char* path, void* buffer, std::uint32_t length) {
    if (!path || (!buffer && length > 0)) return kFileError;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kFileError;
    in.read(static_cast<char*>(buffer), length);
    return in.gcount() == static_cast<std::streamsize>(length) ? kDone : kFileError;
}

std::uint16_t FileLength(const char* path, std::uint32_t* length) {
    if (!path) return kFileError;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return kFileError;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > std::numeric_limits<std::uint32_t>::max()) return kFileError;
    if (length) *length = static_cast<std::uint32_t>(size);
    return kDone;
}

std::uint16_t NameValueRecord(const char* name, void* record, std::uint32_t value) {
    if (!record) return kNoRoom;
    const std::size_t nameLength = name ? strnlen(name, kNameBytes) : 0;
    if (nameLength == kNameBytes) return kNoRoom;
    const std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(record), kRecordBytes);
    std::fill(bytes.begin(), bytes.begin() + kNameBytes, std::uint8_t{0});
    if (nameLength > 0) std::memcpy(bytes.data(), name, nameLength);
    WriteLE32(bytes, kNameBytes, value);
    return kDone;
}

}  // namespace murmex::legacy
