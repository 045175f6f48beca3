// The clipboard as the clipboard functions see it: the program's clipboard
// through the services it lent (vex_SetHost), member by member, or the
// headless one where it lent nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexdll.h"

namespace murmex::legacy {

enum class WaveFetch {
    Wave,        // the image is copied out
    NoWave,      // the clipboard holds no wave image
    CannotOpen,  // the clipboard could not be opened
    Unreadable,  // there is a wave, but its bytes cannot be had
};

struct ClipboardFormat {
    std::uint32_t number;
    std::string name;
};

// False when the clipboard could not be opened; nothing is placed then.
bool PutWaveImage(VexWindow owner, std::span<const std::uint8_t> image);
WaveFetch GetWaveImage(VexWindow owner, std::vector<std::uint8_t>& image);
// The formats on the clipboard in the order they come; nullopt when the
// clipboard could not be opened. The headless clipboard has one format,
// "audio/wav" numbered 1, while it holds a wave.
std::optional<std::vector<ClipboardFormat>> ListFormats(VexWindow owner);

}  // namespace murmex::legacy
