/*
 * Only whole 2 MB pages inside the buffer are advised, so a buffer that holds none makes no call.
 */
#include "HugePages.h"

#include <sys/mman.h>

namespace murmex::legacy {

void AdviseHugePages(std::span<std::uint8_t> buffer) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    // The start is rounded up and the end down: start 0x1F0000 with size 0x400000 gives the range
    // 0x200000 to 0x400000.
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + buffer.size()) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace murmex::legacy
