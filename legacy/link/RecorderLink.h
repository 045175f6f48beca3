// The recorder's page operations over whichever link is selected: the
// parallel-port packets (mode '9' direct registers, 'N' the port driver) or
// the card access library in the USB card bridge (mode 'U'). The page cache
// above works only through these.
#pragma once

#include <cstdint>
#include <span>

namespace murmex::legacy {

inline constexpr std::uint32_t kRecorderPageBytes = 512;
inline constexpr std::uint32_t kRecorderBlockBytes = 16384;

// One page (512 bytes at a page-aligned byte address) and one erase block
// (16384 bytes, numbered from 0) of the recorder. False on a refusal, a bad
// sum, an address that is not page-aligned, or no link.
bool LinkReadPage(std::uint32_t address, std::span<std::uint8_t, kRecorderPageBytes> page);
bool LinkWritePage(std::uint32_t address, std::span<const std::uint8_t, kRecorderPageBytes> page);
bool LinkEraseBlock(std::uint32_t block);

// '9', 'N' or 'U'; 'N' before anything is selected.
char LinkMode();
// Selects the card bridge (init_USB's work): true when the bridge answered.
bool LinkSelectUsb();
// The link's part of closing the recorder: the port driver's handles closed,
// or the card access library closed and unloaded. The mode stays.
void LinkClose();

// The 8-bit sum of the bytes (the packets' check byte).
std::uint8_t ByteSum(std::span<const std::uint8_t> bytes);

}  // namespace murmex::legacy
