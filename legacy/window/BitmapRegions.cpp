/*
 * Entry points that shape a window to a bitmap. Each checks its divisors and the bitmap's size,
 * then works out where the bitmap sits. It reads pixels from the bitmap's own bits or from a
 * device context's picture, and hands the non-key runs to SetWindowRegion.
 */
#include "BitmapRegions.h"

#include "BitmapPixels.h"
#include "PixelRegion.h"
#include "WindowServices.h"

namespace murmex::legacy {

namespace {

// Far beyond any skin; keeps the scan and the rectangle list bounded.
constexpr std::int64_t kMostPixels = std::int64_t{1} << 24;

struct Offset {
    std::int64_t dx, dy;
};

// Null, a zero or negative size, or more than 2^24 pixels stops the caller before any pixel is
// read.
bool Scannable(const BITMAP* bitmap) {
    return bitmap && bitmap->bmWidth > 0 && bitmap->bmHeight > 0 &&
           std::int64_t{bitmap->bmWidth} * bitmap->bmHeight <= kMostPixels;
}

// The shift rounds down, as an arithmetic shift does.
Offset BorderedOffset(const BITMAP& bitmap, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    const std::int64_t dx = (std::int64_t{c / a} - bitmap.bmWidth) >> 1;
    // For a = b = 15, c = 3000, d = 4500 and a 180 x 240 bitmap: dx = (200 - 180) >> 1 = 10, dy =
    // 300 - 240 - 10 = 50.
    return {dx, std::int64_t{d / b} - bitmap.bmHeight - dx};
}

void Shape(VexWindow window, const BitmapPixels& pixels, const BITMAP& bitmap, std::uint64_t key, Offset at) {
    const auto rects = NonKeyRuns(pixels, bitmap.bmWidth, bitmap.bmHeight, key, at.dx, at.dy);
    SetWindowRegion(window, rects);
}

void ShapeFromDeviceContext(VexWindow window, const BITMAP* dc, const BITMAP& bitmap, std::int32_t x,
                            std::int32_t y, Offset at) {
    if (!dc) return;
    const auto pixels = BitmapPixels::DeviceContext(*dc);
    if (!pixels) return;
    // The key comes from the device context's own picture; a point outside it gives kNoPixel,
    // which no pixel inside the picture equals.
    Shape(window, *pixels, bitmap, pixels->At(x, y), at);
}

}  // namespace

void ShapeByBitmapBits(VexWindow window, const BITMAP* bitmap, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                       std::uint32_t d, std::uint32_t key) {
    if (a == 0 || b == 0 || !Scannable(bitmap)) return;
    const auto pixels = BitmapPixels::PackedRows(*bitmap);
    if (!pixels) return;
    Shape(window, *pixels, *bitmap, key, BorderedOffset(*bitmap, a, b, c, d));
}

void ShapeByDeviceContext(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, std::uint32_t a,
                          std::uint32_t b, std::uint32_t c, std::uint32_t d, std::int32_t x, std::int32_t y) {
    if (a == 0 || b == 0 || !Scannable(bitmap)) return;
    ShapeFromDeviceContext(window, dc, *bitmap, x, y, BorderedOffset(*bitmap, a, b, c, d));
}

void ShapeIconByDeviceContext(VexWindow window, const BITMAP* dc, const BITMAP* bitmap, std::int32_t width,
                              std::int32_t height, std::int32_t x, std::int32_t y) {
    if (!Scannable(bitmap)) return;
    const std::int64_t dx = (std::int64_t{width} - bitmap->bmWidth) >> 1;
    // A 30 x 30 bitmap in a 32 x 32 window gives dx = 1 and dy = 1 - 1 = 0.
    const std::int64_t dy = ((std::int64_t{height} - bitmap->bmHeight) >> 1) - 1;
    ShapeFromDeviceContext(window, dc, *bitmap, x, y, {dx, dy});
}

}  // namespace murmex::legacy
