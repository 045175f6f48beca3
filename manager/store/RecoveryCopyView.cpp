#include "RecoveryCopyView.h"

#include <algorithm>

namespace murmex {

RecoveryCopyView::RecoveryCopyView(BlockDevice& card, FoundCopy copy) : card_(card), copy_(std::move(copy)) {}

// The card's bytes, with those of the lost block taken from the copy: a
// read may be of another block size than the copy's (detection reads 16 KB
// first), so only the overlapping bytes are replaced.
int RecoveryCopyView::ReadBlock(std::uint32_t address, std::span<std::uint8_t> buffer) {
    refused_ = false;
    const std::uint32_t bytes = std::min<std::uint64_t>(buffer.size(), card_.GetBlockBytes());
    if (!card_.ReadBlock(address, buffer)) return 0;
    const std::uint64_t lostFrom = std::uint64_t{copy_.copy.header.targetBlock} * copy_.copy.header.blockSize;
    const std::uint64_t lostTo = lostFrom + copy_.copy.content.size();
    const std::uint64_t from = std::max<std::uint64_t>(address, lostFrom);
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{address} + bytes, lostTo);
    if (from < to)
        std::copy(copy_.copy.content.begin() + static_cast<std::ptrdiff_t>(from - lostFrom),
                  copy_.copy.content.begin() + static_cast<std::ptrdiff_t>(to - lostFrom),
                  buffer.begin() + static_cast<std::ptrdiff_t>(from - address));
    return 1;
}

int RecoveryCopyView::WriteBlock(std::uint32_t, std::span<const std::uint8_t>) {
    refused_ = true;
    return 0;
}

int RecoveryCopyView::EraseBlock(std::uint32_t) {
    refused_ = true;
    return 0;
}

std::string RecoveryCopyView::GetErrorText() {
    if (!refused_) return card_.GetErrorText();
    return "block " + std::to_string(TargetBlock()) + " of the card's system area cannot be written: the card can only be read";
}

}  // namespace murmex
