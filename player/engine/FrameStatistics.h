// The frame statistics of an MXD file's frame data: per frame class (the top
// three bits of a frame's first byte) the count and where the first and the
// last such frame lie, then the count of frames starting with 1000 in binary.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace murmex::player {

std::string FrameStatisticsText(std::span<const std::uint8_t> frameData);

}  // namespace murmex::player
