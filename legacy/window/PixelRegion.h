// A window region as rectangles: the pixels of a picture that differ from a
// key colour, one rectangle for each run of them in a row.
#pragma once

#include <cstdint>
#include <vector>

#include "BitmapPixels.h"
#include "vexdll.h"

namespace murmex::legacy {

// Scans rows 0..height-1, each from x 0 to width-1; a run [x0, x0 + k) in
// row y becomes (x0 + dx, y + dy) - (x0 + dx + k, y + dy + 1), coordinates
// held to the 32-bit range.
std::vector<VexRect> NonKeyRuns(const BitmapPixels& pixels, std::int32_t width, std::int32_t height,
                                std::uint64_t key, std::int64_t dx, std::int64_t dy);

}  // namespace murmex::legacy
