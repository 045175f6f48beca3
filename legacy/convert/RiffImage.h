// The RIFF/WAVE reader that WAV files and clipboard blocks share: a
// byte-wise search for the "fmt " tag from offset 12, then for "data" after
// the format chunk, over an image held in memory. Nothing is read outside
// the image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace murmex::legacy {

enum class RiffProblem {
    None,
    TooShort,     // 38 bytes or less
    NotRiffWave,  // no "RIFF" at 0 or no "WAVE" at 8
    Damaged,      // no usable "fmt " chunk, or no "data" chunk
};

struct RiffWave {
    // The format record to hand out: the chunk's bytes as they stand, at
    // least 18 (a 16-byte chunk is completed with an extra size of 0).
    std::vector<std::uint8_t> format;
    // The samples, cut to what the image holds.
    std::span<const std::uint8_t> data;
};

// A format chunk shorter than 16 bytes, longer than the image, or whose
// extra size reaches past the chunk is Damaged.
RiffProblem ReadRiffWave(std::span<const std::uint8_t> image, RiffWave& wave);

// The image the writer lays out: "RIFF", length - 8, "WAVE", the "fmt "
// chunk of the record, the "data" chunk. record is 18 + its extra size bytes.
std::vector<std::uint8_t> RiffWaveHeader(std::span<const std::uint8_t> record, std::uint32_t dataLength);

}  // namespace murmex::legacy
