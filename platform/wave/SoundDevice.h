// A sound device under one open wave handle: ALSA or the virtual device.
// A stream calls it from its device thread (or before that thread starts),
// always with the stream's lock held; only Wait may let go of the lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "AudioConfig.h"
#include "WaveFormat.h"
#include "WaveTypes.h"

namespace murmex::wave {

enum class Direction { Output, Input };

class SoundDevice {
public:
    virtual ~SoundDevice() = default;

    // Whole frames moved now, without blocking: taken from `bytes` (output)
    // or written into it (input). nullopt: the device is gone (Failure()).
    virtual std::optional<std::size_t> Transfer(std::span<std::uint8_t> bytes) = 0;
    // Sound starts, or starts again after the stream ran dry, a pause or a
    // reset; `at` is the clock when the call that started it was made.
    virtual void Start(std::uint64_t at) = 0;
    virtual void Pause() = 0;
    // Forgets what it holds (a reset).
    virtual void Drop() = 0;
    // Output frames taken but not heard yet.
    virtual std::uint64_t Pending() { return 0; }
    // Returns when frames can move again, when `wake` is notified, or after
    // at most a few milliseconds.
    virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake) = 0;
    // A whole buffer has gone through.
    virtual void EndOfBuffer() {}
    // The handle closes: let what was taken be heard.
    virtual void Finish() {}
    virtual bool VolumeWorks() const { return true; }
    // What went wrong last, naming the device.
    virtual std::string Failure() const = 0;
};

struct OpenedDevice {
    std::unique_ptr<SoundDevice> device;
    MmResult result = MMSYSERR_NOERROR;
    std::string text;  // why it failed, naming the device
};

// The format is PCM, 8 or 16 bits, 1 or 2 channels (checked before).
OpenedDevice OpenSoundDevice(Direction direction, const WaveFormat& format, const AudioConfig& config);

}  // namespace murmex::wave
