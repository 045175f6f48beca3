// MXD files: a four-byte magic naming the type code, then the speech codec's
// frames back to back (walked with FrameWalker), and what the frames add up
// to: the duration and the frame at a PCM position.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "FrameWalk.h"
#include "TrcCodec.h"

namespace murmex {

inline constexpr std::uint32_t kMxdMagicBytes = 4;
inline constexpr std::uint32_t kSamplesPerFrame = codec::kBlockSamples;
inline constexpr std::uint32_t kPcmBytesPerFrame = 2 * kSamplesPerFrame;
inline constexpr std::uint32_t kLargestFrame = codec::kMaxFrameBytes;

// "MXDS" 0, "MXDL" 1, "MXAS" 2, "MXAL" 3, "MXTS" 6, "MXTL" 7; nothing for any other.
std::optional<int> TypeCodeForMagic(std::span<const std::uint8_t> magic);
std::string MagicForMode(int mode);  // mode 2 (SP) "MXDS", 0 (LP) "MXDL"

// Samples the frame data decodes to.
std::uint64_t DurationSamples(std::span<const std::uint8_t> frameData);
// Offset of the frame at which PCM byte `target` lies: the first frame where
// the running count plus 320 would pass it; silence runs are passed whole.
std::uint32_t SeekByPcmPosition(std::span<const std::uint8_t> frameData, std::uint64_t target);

}  // namespace murmex
