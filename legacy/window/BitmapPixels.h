// Pixel values read from a bitmap record, never outside its bmHeight rows of
// bmWidthBytes: the raw value of a pixel's bits, little-endian into a number.
#pragma once

#include <cstdint>
#include <optional>

#include "vexdll.h"

namespace murmex::legacy {

// What a point outside the picture reads as: no pixel value is equal to it.
inline constexpr std::uint64_t kNoPixel = std::uint64_t{1} << 32;

class BitmapPixels {
public:
    // The bitmap's own bits in rows of exactly bmWidth pixels of
    // bmBitsPixel / 8 bytes each: pixel (x, y) at (x + y * bmWidth) bytes
    // per pixel. Nothing for fewer than 8 or more than 32 bits a pixel, or
    // a record whose bmWidthBytes cannot hold such a row.
    static std::optional<BitmapPixels> PackedRows(const BITMAP& bitmap);
    // A device context's picture: rows of bmWidthBytes, 1, 2, 4, 8, 16, 24
    // or 32 bits a pixel, the first pixel of a byte in its high bits.
    // Nothing for another depth or rows too short for bmWidth pixels.
    static std::optional<BitmapPixels> DeviceContext(const BITMAP& bitmap);

    // kNoPixel outside the picture.
    std::uint64_t At(std::int64_t x, std::int64_t y) const;

private:
    BitmapPixels(const BITMAP& bitmap, std::int64_t stride, unsigned bitsPerPixel);

    const std::uint8_t* bits_;
    std::int64_t width_, height_, stride_;
    unsigned bitsPerPixel_;
};

}  // namespace murmex::legacy
