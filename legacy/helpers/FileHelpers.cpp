/*
 * Whole-file reads and writes and the fixed name-and-value record, each answering with a Vex
 * result code. Writes go through a StagedFile that is opened, filled with one fwrite and only then
 * committed, and reads and sizes come from the standard streams and filesystem library.
 */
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
#include "VexResult.h"

namespace murmex::legacy {

namespace {

// The record is the name field followed by a 4-byte value: 256 + 4 = 260 bytes, the value at
// offset 256.
constexpr std::size_t kNameBytes = 256;
constexpr std::size_t kRecordBytes = kNameBytes + 4;

}  // namespace

std::uint16_t WriteFile(const char* path, const void* data, std::uint32_t length) {
    // A null data pointer is accepted when length is 0, which gives an empty file.
    if (!path || (!data && length > 0)) return kVexFileOpen;
    StagedFile file;
    if (!file.Open(path)) return kVexFileOpen;
    // A short write returns before Commit is ever called.
    if (length > 0 && std::fwrite(data, 1, length, file.File()) != length) return kVexFileOpen;
    return file.Commit() ? kVexOk : kVexFileOpen;
}

std::uint16_t ReadFileStart(const char* path, void* buffer, std::uint32_t length) {
    if (!path || (!buffer && length > 0)) return kVexFileOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kVexFileOpen;
    in.read(static_cast<char*>(buffer), length);
    // gcount is what read really got, so a file ending early gives fewer bytes and kVexFileOpen; a
    // length of 0 succeeds on any file that opens.
    return in.gcount() == static_cast<std::streamsize>(length) ? kVexOk : kVexFileOpen;
}

std::uint16_t FileLength(const char* path, std::uint32_t* length) {
    if (!path) return kVexFileOpen;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return kVexFileOpen;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > std::numeric_limits<std::uint32_t>::max()) return kVexFileOpen;
    // length may be null, and then only the check is made.
    if (length) *length = static_cast<std::uint32_t>(size);
    return kVexOk;
}

std::uint16_t NameValueRecord(const char* name, void* record, std::uint32_t value) {
    if (!record) return kVexOutOfMemory;
    // strnlen stops at 256, so a name with no terminator in its first 256 bytes counts as 256 and
    // is refused; a null name leaves the name field all zero.
    const std::size_t nameLength = name ? strnlen(name, kNameBytes) : 0;
    if (nameLength == kNameBytes) return kVexOutOfMemory;
    const std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(record), kRecordBytes);
    // Only the name field is zeroed; WriteLE32 then overwrites all 4 value bytes.
    std::fill(bytes.begin(), bytes.begin() + kNameBytes, std::uint8_t{0});
    if (nameLength > 0) std::memcpy(bytes.data(), name, nameLength);
    WriteLE32(bytes, kNameBytes, value);
    return kVexOk;
}

}  // namespace murmex::legacy
