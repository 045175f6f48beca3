// A sound device on an ALSA PCM. alsa-lib converts rate and sample format
// where the card cannot (so 7222 Hz plays anywhere); a buffer counts as
// played once ALSA has taken all its frames, and the next buffer follows
// without a gap. Underruns are recovered; a device that vanishes fails.
#pragma once

#include "SoundDevice.h"

namespace murmex::wave {

OpenedDevice OpenAlsaDevice(Direction direction, const WaveFormat& format, const std::string& pcm);

}  // namespace murmex::wave
