/*
 * Picks the backend for an open: the virtual device when the configuration names it, otherwise
 * ALSA on the configured PCM.
 */
#include "SoundDevice.h"

#include "AlsaDevice.h"
#include "VirtualDevice.h"

namespace murmex::wave {

OpenedDevice OpenSoundDevice(Direction direction, const WaveFormat& format, const AudioConfig& config) {
    if (config.kind == AudioConfig::Kind::Virtual) return OpenVirtualDevice(direction, format, config);
    return OpenAlsaDevice(direction, format, config.pcm);
}

}  // namespace murmex::wave
