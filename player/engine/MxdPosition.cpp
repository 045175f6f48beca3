/*
 * Walks the frames from the start and returns the cursor and PCM count of the first frame whose
 * first block reaches past the target; a target beyond all frames returns the end.
 */
#include "MxdPosition.h"

namespace murmex::player {

ResumePoint ResumePointFor(std::span<const std::uint8_t> frameData, std::uint64_t pcmTarget) {
    ResumePoint at;
    FrameWalker walk(frameData);
    while (const auto step = walk.Next()) {
        if (at.pcmBefore + kPcmBytesPerFrame > pcmTarget) return at;
        at.pcmBefore += std::uint64_t{step->frames} * kPcmBytesPerFrame;
        at.cursor.offset = step->offset + step->length;
    }
    return at;
}

}  // namespace murmex::player
