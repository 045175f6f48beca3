// MXD files: a four-byte magic naming the type code, then the speech codec's
// frames back to back. The frame walk here is shared by every decoder, the
// duration count and seeking; the frame classes themselves (lengths, silence
// runs) are the codec interface's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "TrcCodec.h"

namespace murmex {

inline constexpr std::uint32_t kMxdMagicBytes = 4;
inline constexpr std::uint32_t kSamplesPerFrame = codec::kBlockSamples;
inline constexpr std::uint32_t kPcmBytesPerFrame = 2 * kSamplesPerFrame;
inline constexpr std::uint32_t kLargestFrame = codec::kMaxFrameBytes;

// "MXDS" 0, "MXDL" 1, "MXAS" 2, "MXAL" 3, "MXTS" 6, "MXTL" 7; nothing for any other.
std::optional<int> TypeCodeForMagic(std::span<const std::uint8_t> magic);
std::string MagicForMode(int mode);  // mode 2 (SP) "MXDS", 0 (LP) "MXDL"

// One step of the walk over frame data. A frame cut short by the end of the
// data reports the bytes that are there. Its missing bytes read as zeros, as
// the decoders complete it: a silence run cut after its first byte stands for
// (byte0 - 0xE0) x 16 + 1 silent frames.
struct FrameStep {
    std::uint32_t offset;
    std::uint32_t length;      // bytes this frame occupies in the data
    std::uint32_t frames;      // 160-sample frames it stands for
    bool silenceRun;
};

class FrameWalker {
public:
    explicit FrameWalker(std::span<const std::uint8_t> frameData) : data_(frameData) {}
    std::optional<FrameStep> Next();

private:
    std::span<const std::uint8_t> data_;
    std::uint32_t at_ = 0;
};

// Samples the frame data decodes to.
std::uint64_t DurationSamples(std::span<const std::uint8_t> frameData);
// Offset of the frame at which PCM byte `target` lies: the first frame where
// the running count plus 320 would pass it; silence runs are passed whole.
std::uint32_t SeekByPcmPosition(std::span<const std::uint8_t> frameData, std::uint64_t target);

}  // namespace murmex
