// The library's 16-bit result codes, their texts, and the guard that turns
// an allocation failure inside a call into "out of memory".
#pragma once

#include <cstdint>
#include <new>
#include <string_view>

namespace murmex::legacy {

enum VexResult : std::uint16_t {
    kVexOk = 0,
    kVexNoMemory = 1,          // text only
    kVexNoDriver = 2,          // no driver offers the tag
    kVexNotConverted = 3,      // the conversion itself failed
    kVexUnknownFormat = 4,     // a caller's format record that describes no sound
    kVexDriverId = 5,          // the driver's formats cannot be had
    kVexStreamOpen = 6,        // no stream between the two formats
    kVexDriverOpen = 7,        // the driver cannot be opened
    kVexFileOpen = 8,          // a file cannot be opened, read or written
    kVexOutOfMemory = 16,      // no buffer, or the caller's is too small
    kVexNotWave = 17,          // not a RIFF/WAVE image, or a damaged one
};

// The text of a code, with its blanks; empty for a code without one.
std::string_view VexResultText(std::uint16_t code);

// Copies a code's text into text[0..length), zero-terminated within the
// length (cut when it does not fit). A code without a text, or no room at
// all, leaves the buffer as it is.
void CopyVexResultText(char* text, std::uint16_t length, std::uint16_t code);

// Runs a call; a buffer it could not allocate makes its result 16.
template <class Call>
std::uint16_t GuardedCall(Call&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return kVexOutOfMemory;
    }
}

}  // namespace murmex::legacy
