// Erased flash reads 0xFF. The marker-format cards record no length for a
// message: its data ends in its last block where four erased bytes begin.
// These two functions are that rule, for the card's length scan and for
// everything that must write only data the scan gives back whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace murmex {

inline constexpr std::size_t kErasedRunBytes = 4;

// Where the first run of four 0xFF bytes at or after `from` begins, the
// bytes past the end counting as 0xFF; bytes.size() when there is none.
inline std::size_t ErasedRunStart(std::span<const std::uint8_t> bytes, std::size_t from = 0) {
    std::size_t run = 0;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        run = bytes[i] == 0xFF ? run + 1 : 0;
        if (run == kErasedRunBytes) return i + 1 - kErasedRunBytes;
    }
    // A run still open at the end continues into the erased bytes past it.
    return bytes.size() - run;
}

// Whether bytes followed by erased flash are read back to their end: they
// hold no four 0xFF bytes in a row and do not end in 0xFF. Bytes that each
// pass this also pass when written one after another.
inline bool EndsBeforeErasedRun(std::span<const std::uint8_t> bytes) {
    return ErasedRunStart(bytes) == bytes.size();
}

}  // namespace murmex
