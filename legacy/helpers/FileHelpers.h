// Whole-file helpers: write a file, read its first bytes, take its length,
// and the 260-byte name-and-value record. Results are 0, or 8 when the file
// cannot be had (16 for a name too long for the record).
#pragma once

#include <cstdint>

namespace murmex::legacy {

// The file appears complete or not at all: it is written beside its place
// and renamed into it.
std::uint16_t WriteFile(const char* path, const void* data, std::uint32_t length);
// 8 as well when the file holds fewer than `length` bytes.
std::uint16_t ReadFileStart(const char* path, void* buffer, std::uint32_t length);
// 8 for anything but a regular file, or one too long to count in 32 bits.
std::uint16_t FileLength(const char* path, std::uint32_t* length);
// The name's bytes zero-padded to 256, then the value (little-endian). A
// name of 256 bytes or more does not fit with its terminator: refused with
// 16, the record left as it was (16 too for no record).
std::uint16_t NameValueRecord(const char* name, void* record, std::uint32_t value);

}  // namespace murmex::legacy
