/*
 * Wraps a bitmap record's bits so single pixels can be read. Each factory checks the depth and
 * that the rows fit before the private constructor keeps the pointer, size, stride and depth. At
 * reads a pixel's bits from those values.
 */
#include "BitmapPixels.h"

namespace murmex::legacy {

namespace {

bool ReadableRows(const BITMAP& bitmap, std::int64_t stride, unsigned bitsPerPixel) {
    if (bitmap.bmWidth < 0 || bitmap.bmHeight < 0) return false;
    if (bitmap.bmWidth == 0 || bitmap.bmHeight == 0) return true;
    // Bytes a row of pixels needs, rounded up: 10 pixels at 4 bits give (40 + 7) / 8 = 5.
    const std::int64_t rowBytes = (std::int64_t{bitmap.bmWidth} * bitsPerPixel + 7) / 8;
    return bitmap.bmBits != nullptr && rowBytes <= stride && stride <= bitmap.bmWidthBytes;
}

}  // namespace

BitmapPixels::BitmapPixels(const BITMAP& bitmap, std::int64_t stride, unsigned bitsPerPixel)
    : bits_(static_cast<const std::uint8_t*>(bitmap.bmBits)),
      width_(bitmap.bmWidth),
      height_(bitmap.bmHeight),
      stride_(stride),
      bitsPerPixel_(bitsPerPixel) {}

std::optional<BitmapPixels> BitmapPixels::PackedRows(const BITMAP& bitmap) {
    const unsigned bytesPerPixel = bitmap.bmBitsPixel / 8u;
    // Depths below 8 bits give 0 bytes here and are refused.
    if (bytesPerPixel == 0 || bytesPerPixel > 4) return std::nullopt;
    const std::int64_t stride = std::int64_t{bitmap.bmWidth} * bytesPerPixel;
    if (!ReadableRows(bitmap, stride, bytesPerPixel * 8)) return std::nullopt;
    return BitmapPixels(bitmap, stride, bytesPerPixel * 8);
}

std::optional<BitmapPixels> BitmapPixels::DeviceContext(const BITMAP& bitmap) {
    switch (bitmap.bmBitsPixel) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32:
            break;
        default:
            return std::nullopt;
    }
    if (!ReadableRows(bitmap, bitmap.bmWidthBytes, bitmap.bmBitsPixel)) return std::nullopt;
    return BitmapPixels(bitmap, bitmap.bmWidthBytes, bitmap.bmBitsPixel);
}

std::uint64_t BitmapPixels::At(std::int64_t x, std::int64_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kNoPixel;
    const std::uint8_t* row = bits_ + y * stride_;
    if (bitsPerPixel_ < 8) {
        const std::int64_t bit = x * bitsPerPixel_;
        // Earlier pixels sit in higher bits: at 4 bits, x = 2 is bit 8, shift 4, the high nibble
        // of byte 1; x = 3 gives shift 0, the low nibble.
        const unsigned shift = 8 - bitsPerPixel_ - static_cast<unsigned>(bit % 8);
        return (row[bit / 8] >> shift) & ((1u << bitsPerPixel_) - 1);
    }
    const unsigned bytes = bitsPerPixel_ / 8;
    const std::uint8_t* pixel = row + x * bytes;
    std::uint64_t value = 0;
    // The lowest address fills the lowest byte, so 24-bit bytes 01 02 03 read as 0x030201.
    for (unsigned i = 0; i < bytes; ++i) value |= std::uint64_t{pixel[i]} << (8 * i);
    return value;
}

}  // namespace murmex::legacy
