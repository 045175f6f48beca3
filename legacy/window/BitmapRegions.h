// A window shaped to a bitmap: the non-key pixels, placed by offsets worked
// out from the window's size. Each function gives the window its region, or
// does nothing when it cannot be worked out (a zero divisor, an empty
// bitmap, a record that cannot be read, or more than 16M pixels).
#pragma once

#include <cstdint>

#include "vexdll.h"

namespace murmex::legacy {

// c and d are the window's outer size in twips, a and b the twips per pixel:
// dx = (c / a - W) >> 1, dy = d / b - H - dx with unsigned divisions, so
// the bitmap sits on a client area with equal side and bottom borders. The
// key is compared with the bitmap's raw pixel values.
void ShapeByBitmapBits(VexWindow window, const BITMAP* bitmap, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                       std::uint32_t d, std::uint32_t key);
// As above, but the colours come from the device context and the key is
// its colour at (x, y).
void ShapeByDeviceContext(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, std::uint32_t a,
                          std::uint32_t b, std::uint32_t c, std::uint32_t d, std::int32_t x, std::int32_t y);
// The bitmap centred in a window of width x height pixels, one pixel higher.
void ShapeIconByDeviceContext(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, std::int32_t width,
                              std::int32_t height, std::int32_t x, std::int32_t y);

}  // namespace murmex::legacy
