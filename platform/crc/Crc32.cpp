/*
 * Computes the standard reflected CRC-32, one byte at a time through a table built at compile
 * time.
 */
#include "Crc32.h"

#include <array>

namespace murmex::crc {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        // Each entry is the byte after eight shift steps with the reflected polynomial.
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr auto kCrc32Table = MakeCrc32Table();

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) crc = (crc >> 8) ^ kCrc32Table[(crc ^ byte) & 0xFF];
    // With the inversion before and after, empty input gives 0.
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace murmex::crc
