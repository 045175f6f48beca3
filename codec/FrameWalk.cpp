/*
 * Steps frame by frame, taking each length from the first byte and clamping it to the bytes left,
 * so no step reaches past the data.
 */
#include "FrameWalk.h"

#include <algorithm>

namespace murmex {

std::optional<FrameStep> FrameWalker::Next() {
    if (at_ >= data_.size()) return std::nullopt;
    const std::uint8_t first = data_[at_];
    const std::uint32_t left = static_cast<std::uint32_t>(data_.size() - at_);
    const auto length = static_cast<std::uint32_t>(codec::FrameLength(first));
    FrameStep step{at_, std::min(length, left), 1, codec::IsSilenceRun(first), length > left};
    // A silence run with only one byte left is counted as if its second byte were 0.
    if (step.silenceRun) step.frames = codec::SilenceRunBlocks(first, left >= 2 ? data_[at_ + 1] : 0);
    at_ += step.length;
    return step;
}

}  // namespace murmex
