/*
 * Packs and unpacks the eight header bytes of a message's first block: big-endian 16-bit fields at
 * offsets 0, 3 and 5, and single bytes at 2 and 7.
 */
#include "MarkerFormat.h"

#include <algorithm>

#include "ByteOrder.h"

namespace murmex::marker {

MessageHeader DecodeHeader(std::span<const std::uint8_t> first) {
    MessageHeader h;
    h.lastBlock = ReadBE16(first, 0);
    h.type = first[2];
    h.blockCount = ReadBE16(first, 3);
    h.seconds = ReadBE16(first, 5);
    h.sectors = first[7];
    return h;
}

void EncodeHeader(const MessageHeader& h, std::span<std::uint8_t> first) {
    WriteBE16(first, 0, h.lastBlock);
    first[2] = h.type;
    WriteBE16(first, 3, h.blockCount);
    WriteBE16(first, 5, h.seconds);
    first[7] = h.sectors;
    // The rest of the 128-byte header is filled with 0xFF, so first must hold at least
    // kHeaderBytes.
    std::fill(first.begin() + 8, first.begin() + kHeaderBytes, std::uint8_t{0xFF});
}

}  // namespace murmex::marker
