// Where playback resumes for a PCM position: the frame holding it, found by
// walking the frames and counting their PCM. A silence run is tested at its
// start like any frame but passed whole: a position in its first block
// plays the run again, one further on resumes at the frame after it.
#pragma once

#include <cstdint>
#include <span>

#include "MxdDecoding.h"

namespace murmex::player {

struct ResumePoint {
    MxdCursor cursor;
    std::uint64_t pcmBefore = 0;  // PCM bytes of the frames before the cursor
};

ResumePoint ResumePointFor(std::span<const std::uint8_t> frameData, std::uint64_t pcmTarget);

}  // namespace murmex::player
