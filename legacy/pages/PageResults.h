// What the page and message operations answer. A page operation succeeds
// with one of two values above 0x0FFFFFFE and fails with the page's address
// (always below); the message operations reuse the two values as their own
// failures, as the library always did.
#pragma once

#include <cstdint>

namespace murmex::legacy {

// Served from the cache, already in sync, or fetched without a stale copy.
inline constexpr std::uint32_t kPageServed = 0x7FFFFFFF;
// Fetched and the cache changed, or sent to the recorder.
inline constexpr std::uint32_t kPageChanged = 0x0FFFFFFF;

inline constexpr bool IsPageSuccess(std::uint32_t result) { return result > 0x0FFFFFFE; }

// The files' failure (a cache file that cannot be made, opened or written).
inline constexpr std::uint32_t kCacheFileFailure = 8;

}  // namespace murmex::legacy
