// The library's boxes for a device failure: the device's own text under
// "WAVE Play Error" (output) or "WAVE In Error." (input).
#pragma once

#include <cstdint>

namespace murmex::legacy {

// Both show the box and return `result` unchanged.
std::uint32_t ShowPlayFailure(std::uint32_t result);
std::uint32_t ShowRecordFailure(std::uint32_t result);

}  // namespace murmex::legacy
