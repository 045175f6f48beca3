// One open wave handle: its queue of buffers and the device thread that
// moves their frames through the sound device and reports every finished
// buffer to the owner, one at a time and in the order they were queued.
// Callbacks run on the device thread without any lock held, so they may
// queue, prepare and unprepare buffers; reset, stop and close would have to
// wait for the callback itself and are refused there instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "ErrorTexts.h"
#include "SoundDevice.h"
#include "WaveClock.h"
#include "WaveFormat.h"
#include "WaveTypes.h"

namespace murmex::wave {

class WaveStream final : public ClockFollower {
public:
    // message: the open, done (with the buffer) and close message of the direction.
    using Notify = std::function<void(std::uint32_t message, WAVEHDR* header)>;

    WaveStream(Direction direction, const WaveFormat& format, std::unique_ptr<SoundDevice> device, Notify notify);
    ~WaveStream();
    WaveStream(const WaveStream&) = delete;
    WaveStream& operator=(const WaveStream&) = delete;

    // Output of a compressed sound: each buffer's bytes become PCM of the
    // stream's format as the buffer is queued. Set before Launch.
    using Decoder = std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>)>;
    void DecodeWith(Decoder decoder) { decoder_ = std::move(decoder); }

    // Starts the device thread; the open message comes first.
    void Launch();

    // The header must be prepared and not queued already.
    MmResult Queue(WAVEHDR& header);
    // Output: hold and go on. Input: start and stop recording (stop hands
    // back the buffer being filled when it holds anything).
    MmResult Pause();
    MmResult Restart();
    MmResult Start();
    MmResult Stop();
    // Every queued buffer comes back done before this returns; the position
    // starts again at 0 and output is no longer paused, input stopped.
    MmResult Reset();
    // WAVERR_STILLPLAYING while buffers are queued.
    MmResult Close();

    // Frames heard since open or reset; a device that is gone fails with
    // MMSYSERR_NODRIVER and its story.
    MmResult FramesPlayed(std::uint64_t& frames);
    MmResult SetVolume(std::uint32_t volume);
    std::uint32_t Volume();
    const WaveFormat& Format() const { return format_; }
    Side ErrorSide() const { return direction_ == Direction::Output ? Side::Out : Side::In; }
    bool OnDeviceThread() const { return deviceThread_.load() == std::this_thread::get_id(); }

    void CatchUp(std::uint64_t now) override;
    void Wake() override;

private:
    using Lock = std::unique_lock<std::mutex>;

    void Run();
    MmResult Ask(bool WaveStream::*wanted);
    void HandleRequests(Lock& lock);
    bool MoveFrames(Lock& lock);
    std::span<std::uint8_t> Bytes(WAVEHDR& header);
    void CompleteFront(Lock& lock);
    void ReturnAll(Lock& lock);
    void Deliver(Lock& lock, std::uint32_t message, WAVEHDR* header);
    void Settled();

    const Direction direction_;
    const WaveFormat format_;
    const std::unique_ptr<SoundDevice> device_;
    const Notify notify_;
    const std::uint32_t doneMessage_;

    std::mutex mutex_;
    std::condition_variable wake_;      // work for the device thread
    std::condition_variable answered_;  // requests handled, clock caught up
    std::deque<WAVEHDR*> queue_;
    Decoder decoder_;
    std::map<const WAVEHDR*, std::vector<std::uint8_t>> decoded_;  // the PCM of each queued buffer
    std::size_t offset_ = 0;            // frames of the front buffer gone through
    std::uint64_t played_ = 0;          // frames since open or reset
    std::uint64_t pending_ = 0;         // of those, not heard yet
    std::uint32_t volume_ = 0xFFFFFFFF;
    bool running_;                      // output not paused / input started
    bool idle_ = true;                  // the device needs Start before more frames
    std::uint64_t startAt_ = 0;         // clock when the sound was last asked to start
    bool lost_ = false;
    bool closing_ = false;
    bool exited_ = false;
    bool resetWanted_ = false;
    bool stopWanted_ = false;
    std::uint64_t requests_ = 0;
    std::uint64_t handled_ = 0;
    std::uint64_t lookedAt_ = 0;        // clock when the thread last looked for work
    std::uint64_t settledAt_ = 0;       // clock at which it found none
    std::vector<std::uint8_t> scratch_; // output frames after the volume

    std::atomic<std::thread::id> deviceThread_{};
    std::thread thread_;
};

}  // namespace murmex::wave
