#include "MarkerLength.h"

#include "ErasedRun.h"

namespace murmex {

std::uint32_t MarkerScannedTailBytes(const VariantDescriptor& v, std::uint32_t length) {
    if (v.IsDvr()) return 0;
    // The first block holds the header before the data; a chain of one block
    // is scanned from the data on, the last block of a longer chain from its start.
    const std::uint64_t stored = std::uint64_t{length} + v.HeaderOffset();
    const std::uint64_t blocks = (stored - 1) / v.blockSize + 1;
    if (blocks <= 1) return length;
    return static_cast<std::uint32_t>(stored - (blocks - 1) * v.blockSize);
}

bool MarkerKeepsWhole(std::span<const std::uint8_t> tail) { return EndsBeforeErasedRun(tail); }

}  // namespace murmex
