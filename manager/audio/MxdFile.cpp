#include "MxdFile.h"

#include <algorithm>
#include <cstring>

namespace murmex {

namespace {
constexpr const char* kMagics[8] = {"MXDS", "MXDL", "MXAS", "MXAL", nullptr, nullptr, "MXTS", "MXTL"};
}

std::optional<int> TypeCodeForMagic(std::span<const std::uint8_t> magic) {
    if (magic.size() < 4) return std::nullopt;
    for (int code = 0; code < 8; ++code)
        if (kMagics[code] && std::memcmp(magic.data(), kMagics[code], 4) == 0) return code;
    return std::nullopt;
}

std::string MagicForMode(int mode) { return mode == 0 ? "MXDL" : "MXDS"; }

std::optional<FrameStep> FrameWalker::Next() {
    if (at_ >= data_.size()) return std::nullopt;
    const std::uint8_t first = data_[at_];
    const std::uint32_t left = static_cast<std::uint32_t>(data_.size() - at_);
    const auto length = static_cast<std::uint32_t>(codec::FrameLength(first));
    FrameStep step{at_, std::min(length, left), 1, codec::IsSilenceRun(first)};
    if (step.silenceRun) step.frames = codec::SilenceRunBlocks(first, left >= 2 ? data_[at_ + 1] : 0);
    at_ += step.length;
    return step;
}

std::uint64_t DurationSamples(std::span<const std::uint8_t> frameData) {
    std::uint64_t frames = 0;
    FrameWalker walk(frameData);
    while (const auto step = walk.Next()) frames += step->frames;
    return frames * kSamplesPerFrame;
}

std::uint32_t SeekByPcmPosition(std::span<const std::uint8_t> frameData, std::uint64_t target) {
    std::uint64_t pcm = 0;
    FrameWalker walk(frameData);
    while (const auto step = walk.Next()) {
        if (step->silenceRun) {
            pcm += std::uint64_t{step->frames} * kPcmBytesPerFrame;
            continue;
        }
        if (pcm + kPcmBytesPerFrame > target) return step->offset;
        pcm += kPcmBytesPerFrame;
    }
    return static_cast<std::uint32_t>(frameData.size());
}

}  // namespace murmex
