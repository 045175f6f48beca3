// The clipboard of a program that lends none: one wave image for the whole
// process, or, with MURMEX_CLIPBOARD=file:PATH, a file holding the image so
// that separate processes share it. The file is written beside its place and
// renamed into it, so a reader never sees half an image; no file means no
// wave.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ClipboardAccess.h"

namespace murmex::legacy::headless {

// False when the image could not be kept (the file could not be written).
bool PutWave(std::span<const std::uint8_t> image);
WaveFetch GetWave(std::vector<std::uint8_t>& image);

}  // namespace murmex::legacy::headless
