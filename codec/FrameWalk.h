// The walk over a stream of the speech codec's frames: where each frame
// starts, how long it is and how many 160-sample blocks it stands for. Every
// decoder, duration count and seek of the suite steps through frame data
// with it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "TrcCodec.h"

namespace murmex {

// One step of the walk over frame data. A frame cut short by the end of the
// data reports the bytes that are there. Its missing bytes read as zeros, as
// the decoders complete it: a silence run cut after its first byte stands for
// (byte0 - 0xE0) x 16 + 1 silent frames.
struct FrameStep {
    std::uint32_t offset;
    std::uint32_t length;      // bytes this frame occupies in the data
    std::uint32_t frames;      // 160-sample frames it stands for
    bool silenceRun;
    bool cut;                  // its class asks for more bytes than the data holds
};

class FrameWalker {
public:
    explicit FrameWalker(std::span<const std::uint8_t> frameData) : data_(frameData) {}
    std::optional<FrameStep> Next();

private:
    std::span<const std::uint8_t> data_;
    std::uint32_t at_ = 0;
};

}  // namespace murmex
