/*
 * Maps the pixel columns of a waveform picture to byte offsets and back. Both pictures build their
 * maps through one routine: the clipboard passes an alignment of 1, which does nothing. FindPosX
 * searches a finished map to find the column for a position.
 */
#include "ColumnMap.h"

#include <algorithm>
#include <cmath>

namespace murmex::editor {

std::int64_t RoundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

std::vector<std::int32_t> MainColumnMap(int width, std::int32_t size, std::uint32_t blockAlign) {
    // There are W + 1 entries even for a width of 0 or less. Dividing by W - 1 makes column W - 1
    // map to size and column W run past it. Example: W 5, size 100 gives 0, 25, 50, 75, 100, 125,
    // and the last becomes 100 after clamping.
    std::vector<std::int32_t> map(static_cast<std::size_t>(std::max(width, 1)) + 1);
    const double last = std::max(width - 1, 1);
    for (std::size_t x = 0; x < map.size(); ++x) {
        std::int64_t v = RoundHalfEven(static_cast<double>(x) * size / last);
        // Example with align 4: v 6 gives (12 + 4) / 8 * 4 = 8, and v 5 gives 14 / 8 * 4 = 4.
        if (blockAlign > 1) v = (2 * v + blockAlign) / (2 * std::int64_t{blockAlign}) * blockAlign;
        map[x] = static_cast<std::int32_t>(std::min<std::int64_t>(v, size));
    }
    return map;
}

std::vector<std::int32_t> ClipColumnMap(int width, std::int32_t size) { return MainColumnMap(width, size, 1); }

int FindPosX(const std::vector<std::int32_t>& map, std::int64_t position) {
    if (map.size() < 2 || position < 0) return 0;
    const int width = static_cast<int>(map.size()) - 1;
    if (position >= map.back()) return width;
    // Example with the map 0, 25, 50, 75, 100, 100 and position 60: the first entry above it is
    // index 3, so column 2. A position of 100 has already returned 5 above.
    const auto above = std::upper_bound(map.begin(), map.end(), position);
    return std::min(static_cast<int>(above - map.begin()) - 1, width - 1);
}

}  // namespace murmex::editor
