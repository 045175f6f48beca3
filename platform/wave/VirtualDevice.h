// The virtual sound device: no sound card, just the clock. Frames go
// through at the format's rate by the millisecond clock, or as fast as they
// come when it is fast (it then moves the clock ahead by what it played).
// Played sound goes to a WAV file; recordings hear a WAV file or a tone.
#pragma once

#include "SoundDevice.h"

namespace murmex::wave {

OpenedDevice OpenVirtualDevice(Direction direction, const WaveFormat& format, const AudioConfig& config);

}  // namespace murmex::wave
