#include "SyncBitmap.h"

#include <algorithm>
#include <span>

namespace murmex::legacy {
namespace {

constexpr std::size_t kHalf = SyncBitmap::kBytes / 2;

}  // namespace

void SyncBitmap::ClearBlock(std::uint32_t block) {
    const std::size_t at = std::size_t{block} * kBytesPerBlock;
    if (at + kBytesPerBlock <= kBytes) std::fill_n(memory_.begin() + at, kBytesPerBlock, std::uint8_t{0});
}

bool SyncBitmap::Load(const ImageFile& file, std::size_t at, std::size_t count) {
    if (!file.ReadAt(at, std::span(memory_).subspan(at, count))) return false;
    std::copy_n(memory_.begin() + at, count, disk_.begin() + at);
    return true;
}

bool SyncBitmap::Save(const ImageFile& file, std::size_t at, std::size_t count) {
    if (!file.WriteAt(at, std::span(memory_).subspan(at, count))) return false;
    std::copy_n(memory_.begin() + at, count, disk_.begin() + at);
    return true;
}

bool SyncBitmap::LoadBlocks(const ImageFile& file, std::uint32_t block, std::uint32_t count) {
    if (!CoversBlocks(block, count)) return false;
    const std::size_t at = std::size_t{block} * kBytesPerBlock, n = std::size_t{count} * kBytesPerBlock;
    return Load(file, at, n) && Load(file, kHalf + at, n);
}

bool SyncBitmap::SaveBlocks(const ImageFile& file, std::uint32_t block, std::uint32_t count) {
    if (!CoversBlocks(block, count)) return false;
    const std::size_t at = std::size_t{block} * kBytesPerBlock, n = std::size_t{count} * kBytesPerBlock;
    return Save(file, at, n) && Save(file, kHalf + at, n) && file.Sync();
}

bool SyncBitmap::LoadAll(const ImageFile& file) { return Load(file, 0, kBytes); }

bool SyncBitmap::SaveAll(const ImageFile& file) { return Save(file, 0, kBytes) && file.Sync(); }

// On the disk the whole block's bits go at once: a run of pages that change
// one after the other (a dump into a new cache) then waits for the disk once
// a block. The disk only trusts less; the bits in memory stay exact and
// reach the disk with the next save.
bool SyncBitmap::Forget(const ImageFile& file, std::uint32_t address) {
    if (!Covers(address)) return false;
    const std::size_t at = address >> 12;
    memory_[at] &= static_cast<std::uint8_t>(~Bit(address));
    return (disk_[at] & Bit(address)) ? UntrustBlockOnDisk(file, static_cast<std::uint32_t>(at / kBytesPerBlock)) : true;
}

bool SyncBitmap::ForgetBlock(const ImageFile& file, std::uint32_t block) {
    const std::size_t at = std::size_t{block} * kBytesPerBlock;
    if (at + kBytesPerBlock > kBytes) return false;
    std::fill_n(memory_.begin() + at, kBytesPerBlock, std::uint8_t{0});
    return UntrustBlockOnDisk(file, block);
}

bool SyncBitmap::UntrustBlockOnDisk(const ImageFile& file, std::uint32_t block) {
    const std::size_t at = std::size_t{block} * kBytesPerBlock;
    const std::array<std::uint8_t, kBytesPerBlock> zero{};
    if (std::equal(zero.begin(), zero.end(), disk_.begin() + at)) return true;
    if (!file.WriteAt(at, zero) || !file.Sync()) return false;
    std::fill_n(disk_.begin() + at, kBytesPerBlock, std::uint8_t{0});
    return true;
}

}  // namespace murmex::legacy
