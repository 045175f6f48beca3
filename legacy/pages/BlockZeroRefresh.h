// Opening the cache: block 0 fetched afresh (its directory and link-table
// pages), and every block the recorder changed since the cache last saw it
// taken out of sync.
#pragma once

#include <cstdint>

#include "PageCache.h"

namespace murmex::legacy {

// Pages 0-12 of block 0: the header bytes, the directory and the link table.
inline constexpr std::uint32_t kBlockZeroPages = 13;

// 0; 256 + k when page k cannot be fetched (nothing changed then); 8 when
// a cache file cannot be written.
std::uint32_t RefreshBlockZero(PageCache& cache);

}  // namespace murmex::legacy
