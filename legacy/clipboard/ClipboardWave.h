// Sound on the clipboard as a RIFF/WAVE image: copying a format record and
// its samples there, and reading them back. Results are the small clipboard
// codes: 0 done, 1 no wave (or no clipboard), 2 the block cannot be had,
// 3 not a RIFF/WAVE image, 16 the caller's buffer is too small, 17 the image
// is too short or lacks a chunk.
#pragma once

#include <cstdint>

#include "vexdll.h"

namespace murmex::legacy {

// With no data (or no format) nothing is copied and the result is 0. A
// clipboard that cannot be opened is left as it is, and the result is
// still 0; 1 when the image cannot be built.
std::uint16_t CopyWaveToClipboard(VexWindow owner, const WAVEFORMATEX* format, const void* data,
                                  std::uint32_t length);
// The format record (its full length, at least 18 bytes) goes to format;
// the samples to data when *capacity holds them, else *capacity gets their
// length and the result is 16.
std::uint16_t ReadWaveFromClipboard(VexWindow window, WAVEFORMATEX* format, void* data, std::uint32_t* capacity);
std::uint16_t ClipboardWaveLengths(VexWindow window, std::uint32_t* formatLength, std::uint32_t* dataLength);

}  // namespace murmex::legacy
