#include "BlockZeroRefresh.h"

#include <algorithm>
#include <set>

#include "ByteOrder.h"
#include "MarkerFormat.h"
#include "PageResults.h"

namespace murmex::legacy {
namespace {

// Blocks whose content the recorder changed: the two block numbers it keeps
// at bytes 12-15 when they moved (both the old and the new one named), and
// every message block whose link entry moved.
std::set<std::uint32_t> ChangedBlocks(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
    std::set<std::uint32_t> blocks;
    for (std::size_t at = marker::kRecorderBlocksOffset; at < marker::kRecorderBlocksOffset + 4; at += 2) {
        const std::uint16_t named = ReadBE16(after, at);
        if (named != ReadBE16(before, at) && named < kCacheBlocks) blocks.insert(named);
    }
    const marker::Geometry& card = marker::kRecorderCard;
    for (std::uint32_t b = 1; b < card.blockCount; ++b) {
        const std::size_t at = marker::LinkEntryOffset(card.LinkTableStart(), b);
        if (ReadBE16(before, at) != ReadBE16(after, at)) blocks.insert(b);
    }
    return blocks;
}

}  // namespace

// The library takes block 0 as the marker format's without looking at the
// format marker.
std::uint32_t RefreshBlockZero(PageCache& cache) {
    // Every page is fetched before anything is stored: a failure leaves the
    // cache as it was, and the blocks the fresh pages speak of are out of
    // sync on the disk before those pages reach it (a cut in between would
    // otherwise make the next refresh see no change).
    auto fresh = cache.Work();
    std::fill(fresh.begin(), fresh.end(), std::uint8_t{0xFF});
    Page page;
    for (std::uint32_t k = 0; k < kBlockZeroPages; ++k) {
        if (!cache.Fetch(k * kPageBytes, page)) return 256 + k;
        std::copy(page.begin(), page.end(), fresh.begin() + k * kPageBytes);
    }
    for (const std::uint32_t block : ChangedBlocks(cache.BlockZero(), fresh))
        if (!cache.ForgetBlock(block)) return kCacheFileFailure;
    for (std::uint32_t k = 0; k < kBlockZeroPages; ++k) {
        std::copy_n(fresh.begin() + k * kPageBytes, kPageBytes, page.begin());
        if (!cache.StoreFetched(k * kPageBytes, page)) return kCacheFileFailure;
    }
    // Block 0 in memory is the fresh pages and 0xFF behind them, as the
    // library always kept it; a cached page behind them that this changes
    // loses its bit rather than claim the recorder holds 0xFF there.
    std::copy(fresh.begin(), fresh.end(), cache.BlockZero().begin());
    if (!cache.StoreBlockZero() || !cache.SaveAllBits()) return kCacheFileFailure;
    return 0;
}

}  // namespace murmex::legacy
