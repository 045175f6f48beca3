// The marker format's block 0 and message header, encoded and decoded in one
// place for every reader and writer of it (the store's layouts and the
// legacy library's page cache).
//
// Block 0: bytes 12-15 two block numbers the recorder keeps, byte 16 the
// format marker, 0x080 the bad-block list, 0x200 the directory (one 512-byte
// sector per folder of 2-byte big-endian first blocks; the picture folder
// spans sectors 3 and 4), then the link table: one 2-byte big-endian entry
// per block in the first half of each of its 512-byte sectors (0xFFFF free,
// 0xFDFD the end of a chain). A message's first block starts with a 128-byte
// header; its data follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace murmex::marker {

inline constexpr std::uint32_t kBlockBytes = 16384;
inline constexpr std::uint32_t kSectorBytes = 512;
inline constexpr std::size_t kRecorderBlocksOffset = 12;  // two BE16 block numbers
inline constexpr std::size_t kMarkerByteOffset = 16;
inline constexpr std::size_t kBadListOffset = 0x80;
inline constexpr std::size_t kBadListEntries = 128;
inline constexpr std::size_t kDirectoryOffset = 0x200;
inline constexpr std::size_t kLinkEntriesPerSector = 128;
inline constexpr std::size_t kHeaderBytes = 128;
inline constexpr std::uint16_t kFree = 0xFFFF;
inline constexpr std::uint16_t kChainEnd = 0xFDFD;

// The link table follows the directory directly.
constexpr std::uint32_t LinkTableStart(std::uint32_t directoryBytes) {
    return static_cast<std::uint32_t>(kDirectoryOffset) + directoryBytes;
}
// Sectors of link table a card of this many blocks needs.
constexpr std::uint32_t LinkSectors(std::uint32_t blockCount) {
    return static_cast<std::uint32_t>((blockCount + kLinkEntriesPerSector - 1) / kLinkEntriesPerSector);
}

// A marker card's geometry.
struct Geometry {
    std::uint32_t blockCount;      // blocks 1 .. blockCount - 1 carry messages
    std::uint32_t directoryBytes;
    std::uint32_t folderCount;

    constexpr std::uint32_t LinkTableStart() const { return marker::LinkTableStart(directoryBytes); }
    constexpr std::uint32_t LinkSectors() const { return marker::LinkSectors(blockCount); }
};
// The card of the older recorders (variant 0xFF000005): 1020 blocks, four
// folders of one sector each, the link table at 0xA00 in eight sectors.
inline constexpr Geometry kRecorderCard{1020, 2048, 4};

// Offset in block 0 of the first entry of link sector k.
constexpr std::size_t LinkSectorOffset(std::uint32_t linkTableStart, std::uint32_t k) {
    return linkTableStart + std::size_t{kSectorBytes} * k;
}
// Offset in block 0 of block b's link entry.
constexpr std::size_t LinkEntryOffset(std::uint32_t linkTableStart, std::uint32_t block) {
    return LinkSectorOffset(linkTableStart, block / kLinkEntriesPerSector) + 2 * (block % kLinkEntriesPerSector);
}

// Offset from the start of the directory of the entry at position i of a
// folder (the picture folder runs over two sectors from sector 3).
constexpr std::size_t DirectoryEntryOffset(std::uint32_t folder, std::uint32_t i, bool pictureFolder) {
    return pictureFolder ? std::size_t{kSectorBytes} * (3 + i / 128) + 2 * (i % 128)
                         : std::size_t{kSectorBytes} * folder + 2 * i;
}

// The first eight bytes of a message's first block; bytes 8-127 are 0xFF.
struct MessageHeader {
    std::uint16_t lastBlock = 0;
    std::uint8_t type = 0;  // bit 7: a data message
    std::uint16_t blockCount = 0;
    std::uint16_t seconds = 0;
    std::uint8_t sectors = 0;  // sectors byte of the data length
};

// Where a message's last data byte lies, counted from its first block's
// start (behind the header; one byte before the data for a message of none).
constexpr std::uint64_t LastBytePosition(std::uint32_t length) { return std::uint64_t{length} + kHeaderBytes - 1; }
// The sectors byte of a message of this many data bytes: the 512-byte sector
// of its block that holds the last byte.
constexpr std::uint8_t SectorsByte(std::uint32_t length) {
    return static_cast<std::uint8_t>((LastBytePosition(length) % kBlockBytes) / kSectorBytes);
}
// Blocks a message of this many data bytes takes: up to the one that holds
// its last byte.
constexpr std::uint32_t BlocksFor(std::uint32_t length) {
    return static_cast<std::uint32_t>(LastBytePosition(length) / kBlockBytes + 1);
}

// Reads the header from a first block (at least 8 bytes).
MessageHeader DecodeHeader(std::span<const std::uint8_t> first);
// Writes the header into the first 128 bytes of a first block.
void EncodeHeader(const MessageHeader& header, std::span<std::uint8_t> first);

}  // namespace murmex::marker
