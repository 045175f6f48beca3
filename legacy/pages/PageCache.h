// The recorder's page cache: an image file with the last known content of
// every page, the check file's bitmap of pages known to equal the
// recorder's, and block 0 (directory and link table) in memory. The page
// operations fetch and send through the recorder link.
//
// The files keep one rule at every moment, so that a cut (a pulled cable, a
// killed program) never leaves a stale page trusted: a bit set on the disk
// speaks for a page whose cached copy on the disk equals the recorder's.
// A bit is taken back on the disk before its page changes in the cache or
// on the recorder, and set on the disk only after the page is on the disk.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ImageFile.h"
#include "SyncBitmap.h"

namespace murmex::legacy {

inline constexpr std::uint32_t kPageBytes = 512;
inline constexpr std::uint32_t kBlockBytes = 16384;
inline constexpr std::uint32_t kPagesPerBlock = kBlockBytes / kPageBytes;
inline constexpr std::uint32_t kCacheBlocks = 1024;
inline constexpr std::uint64_t kImageBytes = std::uint64_t{kCacheBlocks} * kBlockBytes;

using Page = std::array<std::uint8_t, kPageBytes>;

class PageCache {
public:
    // Before a cache is opened, block 0 reads as an empty card's.
    PageCache() {
        blockZero_.fill(0xFF);
        work_.fill(0xFF);
    }

    // Makes both files new: every page 0xFF and every bit set.
    static bool MakeFiles(const std::string& imagePath, const std::string& checkPath);

    // Opens both files (each must have its size) and loads the bitmap and block 0.
    bool Open(const std::string& imagePath, const std::string& checkPath);
    void Close();
    bool IsOpen() const { return image_ && check_; }

    static bool IsPageAddress(std::uint32_t address) { return address % kPageBytes == 0 && address < kImageBytes; }

    // The page operations; each answers as PageResults.h says.
    std::uint32_t ReadPage(std::uint32_t address, std::span<std::uint8_t, kPageBytes> out);
    std::uint32_t CompPage(std::uint32_t address, std::span<std::uint8_t, kPageBytes> out);
    std::uint32_t WritePage(std::uint32_t address);
    std::uint32_t EraseBlock(std::uint32_t address);

    // A page from the recorder, nothing stored.
    bool Fetch(std::uint32_t address, Page& page) const;
    // A page the recorder just gave: into the cache and in sync (in memory).
    bool StoreFetched(std::uint32_t address, const Page& page);
    // Content of the cache's own making (not the recorder's): pages whose
    // copy changes lose their bits on the disk first.
    bool StoreOwn(std::uint32_t address, std::span<const std::uint8_t> bytes);
    bool ReadCached(std::uint32_t address, std::span<std::uint8_t> out) const;

    // Takes a block's bits back, on the disk too.
    bool ForgetBlock(std::uint32_t block);
    // Saves bits: the image first, so that no bit reaches the disk before its page.
    bool SaveBits(std::uint32_t block, std::uint32_t count);
    bool SaveAllBits();
    bool LoadBits(std::uint32_t block, std::uint32_t count);
    SyncBitmap& Bits() { return bits_; }

    // Block 0 as the library last read or changed it, and its reload from the image.
    std::span<std::uint8_t, kBlockBytes> BlockZero() { return blockZero_; }
    bool ReloadBlockZero();
    // Puts the in-memory block 0 into the image file.
    bool StoreBlockZero() { return StoreOwn(0, blockZero_); }
    // The 16384-byte work buffer.
    std::span<std::uint8_t, kBlockBytes> Work() { return work_; }
    const ImageFile* Image() const { return image_.get(); }

private:
    std::unique_ptr<ImageFile> image_;
    std::unique_ptr<ImageFile> check_;
    SyncBitmap bits_;
    std::array<std::uint8_t, kBlockBytes> blockZero_{};
    std::array<std::uint8_t, kBlockBytes> work_{};
};

}  // namespace murmex::legacy
