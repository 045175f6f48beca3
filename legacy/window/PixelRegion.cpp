/*
 * Turns a pixel reader into region rectangles by walking each row once, skipping key pixels and
 * closing one rectangle at the end of each run.
 */
#include "PixelRegion.h"

#include <algorithm>
#include <limits>

namespace murmex::legacy {

namespace {

std::int32_t Coordinate(std::int64_t value) {
    // Offsets summed in 64 bits are pinned to the int32 range rather than wrapped.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<VexRect> NonKeyRuns(const BitmapPixels& pixels, std::int32_t width, std::int32_t height,
                                std::uint64_t key, std::int64_t dx, std::int64_t dy) {
    std::vector<VexRect> rects;
    for (std::int64_t y = 0; y < height; ++y) {
        std::int64_t x = 0;
        while (x < width) {
            if (pixels.At(x, y) == key) {
                ++x;
                continue;
            }
            // With key K, row K A A K, dx 10, dy 5 and y 0: a run starts at x = 1 and ends at 3,
            // giving (11, 5) - (13, 6).
            const std::int64_t start = x;
            while (x < width && pixels.At(x, y) != key) ++x;
            rects.push_back({Coordinate(start + dx), Coordinate(y + dy), Coordinate(x + dx), Coordinate(y + dy + 1)});
        }
    }
    return rects;
}

}  // namespace murmex::legacy
