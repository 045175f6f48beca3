// CRC-32 as zip files and Ethernet use it (reflected polynomial 0xEDB88320,
// register starting at all ones, final inversion), for checksums the suite
// keeps on the card of its own.
#pragma once

#include <cstdint>
#include <span>

namespace murmex::crc {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace murmex::crc
