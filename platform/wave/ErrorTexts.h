// The texts behind the wave API's result numbers. A failure that has a
// story (which ALSA device, what it said) is remembered with its number, so
// that asking for the text of that number right after tells the story; any
// other number gets its plain text. Texts are at most 255 characters.
#pragma once

#include <cstdint>
#include <string>

#include "WaveTypes.h"

namespace murmex::wave {

enum class Side { Out, In };

// Returns `code`, remembering `detail` (empty: the plain text) as its text.
MmResult Fail(Side side, MmResult code, const std::string& detail = {});

// The text for `code`; empty when the number means nothing to the API.
std::string ErrorText(Side side, MmResult code);

// waveOutGetErrorText / waveInGetErrorText: the text cut to fit `size`
// bytes with its terminating zero.
MmResult CopyErrorText(Side side, MmResult code, char* text, std::uint32_t size);

}  // namespace murmex::wave
