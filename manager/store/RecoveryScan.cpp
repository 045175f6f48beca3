/*
 * Looks for recovery copies by reading the card from its end toward address 0 in 16384-byte blocks
 * and decoding a copy from each 8192-byte half. It keeps every torn copy but only the valid copy
 * with the highest sequence. Restoring and erasing first switch the device to the card size of the
 * copy's variant. Both then set it back to 32 MB, whether or not they succeeded.
 */
#include "RecoveryScan.h"


#include "VariantTable.h"

namespace murmex {
namespace {

constexpr std::uint32_t kProbeBytes = 16384;
constexpr std::uint32_t kHalfBytes = 8192;
constexpr int kProbeMegabytes = 32;

// The first byte past the card: the largest card size whose last block reads.
std::uint32_t CardEnd(BlockDevice& device, std::vector<std::uint8_t>& buffer) {
    // Tries the sizes largest first. On an 8 MB card the 32 and 16 MB probes fail, and the 8 MB
    // one returns 8388608. If no size reads, the result is 0 and the scan reads nothing.
    for (std::uint32_t megabytes : {32u, 16u, 8u, 4u}) {
        const std::uint32_t end = megabytes << 20;
        if (device.ReadBlock(end - kProbeBytes, buffer)) return end;
    }
    return 0;
}

// Switches the device to the copy's block size for a write or erase there.
bool UseBlocksOf(BlockDevice& device, const FoundCopy& found) {
    // A header that names no known variant makes the restore or erase fail before anything is
    // written.
    const VariantDescriptor* v = FindVariant(found.copy.header.variantCode);
    return v && device.SetCardSize(v->cardMegabytes);
}

}  // namespace

CopyScan ScanForRecoveryCopies(BlockDevice& device) {
    CopyScan scan;
    if (!device.SetCardSize(kProbeMegabytes)) return scan;
    std::vector<std::uint8_t> buffer(kProbeBytes, 0xFF);
    // The bound is checked before subtracting, so the last block read is the one at address 0 and
    // the unsigned address never wraps.
    for (std::uint32_t address = CardEnd(device, buffer); address >= kProbeBytes;) {
        address -= kProbeBytes;
        if (!device.ReadBlock(address, buffer)) continue;
        for (std::uint32_t half : {kHalfBytes, 0u}) {
            const std::span<const std::uint8_t> from = std::span<const std::uint8_t>(buffer).subspan(half);
            FoundCopy found{address + half, DecodeRecoveryCopy(from, address + half)};
            // Only a strictly larger sequence replaces the kept copy, so on a tie the copy found
            // first, higher on the card, stays.
            if (found.copy.state == CopyState::Torn) scan.torn.push_back(std::move(found));
            else if (found.copy.state == CopyState::Valid &&
                     (!scan.valid || found.copy.header.sequence > scan.valid->copy.header.sequence))
                scan.valid = std::move(found);
        }
    }
    return scan;
}

bool RestoreRecoveryCopy(BlockDevice& device, const FoundCopy& found) {
    const RecoveryCopyHeader& h = found.copy.header;
    // Each step runs only if the one before it succeeded. The copy block is erased last, so a
    // failed target erase or write leaves the copy on the card for another try. The target's byte
    // address is its block number times the block size from the copy's header.
    const bool restored = found.copy.state == CopyState::Valid && UseBlocksOf(device, found) &&
                          device.EraseBlock(h.targetBlock * h.blockSize) &&
                          device.WriteBlock(h.targetBlock * h.blockSize, found.copy.content) &&
                          device.EraseBlock(found.address);
    device.SetCardSize(kProbeMegabytes);
    return restored;
}

bool EraseRecoveryCopy(BlockDevice& device, const FoundCopy& found) {
    const bool erased = UseBlocksOf(device, found) && device.EraseBlock(found.address);
    device.SetCardSize(kProbeMegabytes);
    return erased;
}

}  // namespace murmex
