/*
 * Keeps the image file, the check file's bitmap and the recorder in step for each page operation.
 * Reads and compares fetch through the recorder link and store with StoreFetched. That call
 * rewrites only the pages that differ and sets their bits in memory. Bits reach the disk only
 * through SaveBits or SaveAllBits, after the image is synced. Writes and erases take bits back on
 * the disk before the request goes out, and every failure answers with the address given.
 */
#include "PageCache.h"

#include <fcntl.h>

#include <algorithm>

#include "PageResults.h"
#include "RecorderLink.h"

namespace murmex::legacy {
namespace {

bool WriteFilled(const std::string& path, std::uint64_t bytes) {
    ImageFile file(path, O_RDWR | O_CREAT | O_TRUNC);
    if (!file) return false;
    const std::vector<std::uint8_t> block(kBlockBytes, 0xFF);
    // Whole 16384-byte chunks of 0xFF, the last one cut to what is left. The file was truncated on
    // opening, so it ends up exactly the size asked for.
    for (std::uint64_t at = 0; at < bytes; at += block.size())
        if (!file.WriteAt(at, std::span(block).first(std::min<std::uint64_t>(block.size(), bytes - at)))) return false;
    return file.Sync();
}

}  // namespace

bool PageCache::MakeFiles(const std::string& imagePath, const std::string& checkPath) {
    return WriteFilled(imagePath, kImageBytes) && WriteFilled(checkPath, SyncBitmap::kBytes);
}

bool PageCache::Open(const std::string& imagePath, const std::string& checkPath) {
    // Closed first, so a failed open leaves the cache closed. The files are kept only once both
    // sizes, the bitmap and block 0 have all loaded.
    Close();
    work_.fill(0xFF);
    auto image = std::make_unique<ImageFile>(imagePath, O_RDWR);
    if (!*image || image->Size() != kImageBytes) return false;
    auto check = std::make_unique<ImageFile>(checkPath, O_RDWR);
    if (!*check || check->Size() != SyncBitmap::kBytes) return false;
    if (!bits_.LoadAll(*check) || !image->ReadAt(0, blockZero_)) return false;
    image_ = std::move(image);
    check_ = std::move(check);
    return true;
}

void PageCache::Close() {
    image_.reset();
    check_.reset();
}

bool PageCache::ReloadBlockZero() { return IsOpen() && image_->ReadAt(0, blockZero_); }

bool PageCache::Fetch(std::uint32_t address, Page& page) const {
    return IsPageAddress(address) && LinkReadPage(address, page);
}

bool PageCache::ReadCached(std::uint32_t address, std::span<std::uint8_t> out) const {
    // The end is summed in 64 bits, so an address near the top cannot wrap past the size check.
    return IsOpen() && address + std::uint64_t{out.size()} <= kImageBytes && image_->ReadAt(address, out);
}

bool PageCache::StoreOwn(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (!IsOpen() || address % kPageBytes || bytes.size() % kPageBytes ||
        address + std::uint64_t{bytes.size()} > kImageBytes)
        return false;
    Page cached;
    for (std::size_t at = 0; at < bytes.size(); at += kPageBytes) {
        const auto page = bytes.subspan(at, kPageBytes);
        const std::uint32_t a = address + static_cast<std::uint32_t>(at);
        if (!image_->ReadAt(a, cached)) return false;
        // An unchanged page keeps its bit. A changed one loses its bit on the disk before the
        // image is written, so a cut between the two leaves the page untrusted.
        if (std::equal(page.begin(), page.end(), cached.begin())) continue;
        if (!bits_.Forget(*check_, a) || !image_->WriteAt(a, page)) return false;
    }
    return true;
}

bool PageCache::StoreFetched(std::uint32_t address, const Page& page) {
    if (!StoreOwn(address, page)) return false;
    // Set in memory only; it reaches the disk with the next SaveBits or SaveAllBits.
    bits_.Mark(address);
    return true;
}

bool PageCache::ForgetBlock(std::uint32_t block) { return IsOpen() && bits_.ForgetBlock(*check_, block); }

bool PageCache::SaveBits(std::uint32_t block, std::uint32_t count) {
    return IsOpen() && image_->Sync() && bits_.SaveBlocks(*check_, block, count);
}

bool PageCache::SaveAllBits() { return IsOpen() && image_->Sync() && bits_.SaveAll(*check_); }

bool PageCache::LoadBits(std::uint32_t block, std::uint32_t count) {
    return IsOpen() && bits_.LoadBlocks(*check_, block, count);
}

std::uint32_t PageCache::ReadPage(std::uint32_t address, std::span<std::uint8_t, kPageBytes> out) {
    if (!IsOpen() || !IsPageAddress(address)) return address;
    // A page in sync is read from the image without touching the recorder. Any other page is
    // fetched, stored and reported as changed.
    if (bits_.InSync(address)) return image_->ReadAt(address, out) ? kPageServed : address;
    Page fetched;
    if (!Fetch(address, fetched) || !StoreFetched(address, fetched)) return address;
    std::copy(fetched.begin(), fetched.end(), out.begin());
    return kPageChanged;
}

std::uint32_t PageCache::CompPage(std::uint32_t address, std::span<std::uint8_t, kPageBytes> out) {
    if (!IsOpen() || !IsPageAddress(address)) return address;
    Page fetched, cached;
    if (!Fetch(address, fetched) || !image_->ReadAt(address, cached)) return address;
    const bool wasInSync = bits_.InSync(address);
    if (!StoreFetched(address, fetched)) return address;
    std::copy(fetched.begin(), fetched.end(), out.begin());
    // Reported as changed only when the bit trusted the cached copy yet the fetched page differs.
    // A page that was not in sync reports served even when it was stored anew.
    return wasInSync && fetched != cached ? kPageChanged : kPageServed;
}

std::uint32_t PageCache::WritePage(std::uint32_t address) {
    if (!IsOpen() || !IsPageAddress(address)) return address;
    // A page in sync already matches the recorder, so nothing is sent.
    if (bits_.InSync(address)) return kPageServed;
    Page cached;
    if (!image_->ReadAt(address, cached)) return address;
    // The recorder's page is unknown from the moment the request goes out;
    // a bit the disk may still hold for it goes first.
    if (!bits_.Forget(*check_, address) || !LinkWritePage(address, cached)) return address;
    bits_.Mark(address);
    return kPageChanged;
}

std::uint32_t PageCache::EraseBlock(std::uint32_t address) {
    if (!IsOpen() || address >= kImageBytes) return address;
    // Any address inside the block selects it, so 0x8000 and 0xBFFF both erase block 2.
    const std::uint32_t block = address / kBlockBytes;
    // Cleared before the request: an erase that fails or is cut leaves the
    // block's pages unknown.
    if (!ForgetBlock(block) || !LinkEraseBlock(block) || !SaveBits(block, 1)) return address;
    return kPageChanged;
}

}  // namespace murmex::legacy
