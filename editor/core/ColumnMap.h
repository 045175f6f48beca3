// Which byte offset each pixel column of a waveform picture shows.
// A map for a picture W pixels wide has W + 1 entries (columns 0 .. W).
#pragma once

#include <cstdint>
#include <vector>

namespace murmex::editor {

// Rounds to the nearest integer, halves to even (the editor's rounding).
std::int64_t RoundHalfEven(double value);

// Main picture: x * size / (W - 1) rounded, then to the nearest multiple of
// the block alignment (halves upward), at most size.
std::vector<std::int32_t> MainColumnMap(int width, std::int32_t size, std::uint32_t blockAlign);

// Clipboard picture: round(size * x / (W - 1)), at most size, no alignment.
std::vector<std::int32_t> ClipColumnMap(int width, std::int32_t size);

// The column that shows byte `position`: the last x in 0 .. W - 1 with
// map[x] <= position < map[x + 1]. A position at or past the last mapped
// offset (the end of the sound) is shown at the last column that starts at
// or before it, so a caret at the end sits at the right edge, not at 0.
int FindPosX(const std::vector<std::int32_t>& map, std::int64_t position);

}  // namespace murmex::editor
