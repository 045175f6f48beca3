// A card whose system or link block is lost and cannot be written again,
// seen through the recovery copy that holds the block's content: reads of
// the block give the copy's content, and nothing is ever written or erased.
// The store mounts over it when the copy cannot be put back, so that the
// messages can still be read off the card before it is reformatted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "BlockDevice.h"
#include "RecoveryScan.h"

namespace murmex {

class RecoveryCopyView : public BlockDevice {
public:
    // `copy` must be a valid copy; `card` must outlive the view.
    RecoveryCopyView(BlockDevice& card, FoundCopy copy);

    int ReadBlock(std::uint32_t address, std::span<std::uint8_t> buffer) override;
    int WriteBlock(std::uint32_t address, std::span<const std::uint8_t> data) override;
    int EraseBlock(std::uint32_t address) override;
    int SetCardSize(int megabytes) override { return card_.SetCardSize(megabytes); }
    std::uint32_t GetBlockBytes() const override { return card_.GetBlockBytes(); }
    std::string GetErrorText() override;

    std::uint32_t TargetBlock() const { return copy_.copy.header.targetBlock; }
    std::uint32_t CopyBlock() const { return copy_.address / copy_.copy.header.blockSize; }

private:
    BlockDevice& card_;
    FoundCopy copy_;
    bool refused_ = false;  // the last operation was a write or erase
};

}  // namespace murmex
