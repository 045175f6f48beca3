// The check file's bitmap: one bit per 512-byte page, set when the cached
// page equals the recorder's. Byte a >> 12 covers the eight pages of 4096
// bytes from a & ~4095 (bit 0x80 the first); four bytes cover a block. The
// file's second half keeps the bits of blocks 1024-2047, and saving a block's
// bytes also saves those of the block 1024 above it.
//
// What the disk holds is kept beside the bits in memory, so that a bit can
// be taken back on the disk before the page it speaks for changes: the disk
// never claims a page in sync that the cache or the recorder is changing.
#pragma once

#include <array>
#include <cstdint>

#include "ImageFile.h"

namespace murmex::legacy {

class SyncBitmap {
public:
    static constexpr std::size_t kBytes = 8192;
    static constexpr std::uint32_t kBlocks = 1024;  // blocks of the first half
    static constexpr std::uint32_t kBytesPerBlock = 4;

    // Whether an address has a byte in the bitmap at all.
    static bool Covers(std::uint32_t address) { return (address >> 12) < kBytes; }
    // Whether [block, block + count) lies in the first half.
    static bool CoversBlocks(std::uint32_t block, std::uint32_t count) {
        return block <= kBlocks && count <= kBlocks - block;
    }

    bool InSync(std::uint32_t address) const { return memory_[address >> 12] & Bit(address); }
    void Mark(std::uint32_t address) { memory_[address >> 12] |= Bit(address); }
    std::uint8_t Byte(std::uint32_t address) const { return memory_[address >> 12]; }
    void SetByte(std::uint32_t address, std::uint8_t value) { memory_[address >> 12] = value; }
    void ClearBlock(std::uint32_t block);

    // Loads or saves [block, block + count) and the same blocks 1024 above.
    bool LoadBlocks(const ImageFile& file, std::uint32_t block, std::uint32_t count);
    bool SaveBlocks(const ImageFile& file, std::uint32_t block, std::uint32_t count);
    bool LoadAll(const ImageFile& file);
    bool SaveAll(const ImageFile& file);

    // Takes a page's (or a block's) bits back in memory and, where the disk
    // still claims them, on the disk before returning.
    bool Forget(const ImageFile& file, std::uint32_t address);
    bool ForgetBlock(const ImageFile& file, std::uint32_t block);

private:
    static std::uint8_t Bit(std::uint32_t address) { return static_cast<std::uint8_t>(0x80 >> ((address >> 9) & 7)); }
    bool Save(const ImageFile& file, std::size_t at, std::size_t count);
    bool UntrustBlockOnDisk(const ImageFile& file, std::uint32_t block);
    bool Load(const ImageFile& file, std::size_t at, std::size_t count);

    std::array<std::uint8_t, kBytes> memory_{};
    std::array<std::uint8_t, kBytes> disk_{};
};

}  // namespace murmex::legacy
