/*
 * Maps MXD magics to type codes and modes to magics, and walks the frame data with FrameWalker to
 * total its samples or to find the frame holding a PCM byte position.
 */
#include "MxdFile.h"

#include <algorithm>
#include <cstring>

namespace murmex {

namespace {
// Indexed by type code; codes 4 and 5 have no magic, so the lookup skips them.
constexpr const char* kMagics[8] = {"MXDS", "MXDL", "MXAS", "MXAL", nullptr, nullptr, "MXTS", "MXTL"};
}

std::optional<int> TypeCodeForMagic(std::span<const std::uint8_t> magic) {
    if (magic.size() < 4) return std::nullopt;
    for (int code = 0; code < 8; ++code)
        if (kMagics[code] && std::memcmp(magic.data(), kMagics[code], 4) == 0) return code;
    return std::nullopt;
}

std::string MagicForMode(int mode) { return mode == 0 ? "MXDL" : "MXDS"; }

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
            // A silence run is never returned as a seek target: its blocks are counted whole and
            // the search moves on to the next frame.
            pcm += std::uint64_t{step->frames} * kPcmBytesPerFrame;
            continue;
        }
        if (pcm + kPcmBytesPerFrame > target) return step->offset;
        pcm += kPcmBytesPerFrame;
    }
    // A target at or past the end gives the data's size, the offset just after the last frame.
    return static_cast<std::uint32_t>(frameData.size());
}

}  // namespace murmex
