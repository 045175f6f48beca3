// The numbers the editor uses from the legacy library's records, kept here
// so the code does not depend on how its header spells them.
#pragma once

#include <cstdint>

namespace murmex::editor {

inline constexpr std::uint16_t kTagPcm = 1;
inline constexpr std::uint16_t kTagTrueSpeech = 34;
inline constexpr std::uint16_t kTagGsm610 = 49;
inline constexpr std::uint32_t kHeaderDone = 0x01;   // a header the device has finished
inline constexpr std::uint32_t kPlayChunk = 6144;    // bytes per header of double-buffered play

}  // namespace murmex::editor
