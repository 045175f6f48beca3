/*
 * Implements a sound device with no hardware, paced only by the shared millisecond clock. A
 * FramePacer counts how many frames are due since the last Start at the format's rate, and
 * Transfer lets only those through: played bytes go to an optional capture file and recorded bytes
 * are filled from a SoundSource. In fast mode Transfer first moves the clock ahead to when the
 * whole request is due, so the request passes at once unless the clock is held. Configuration can
 * make the open fail, the volume refuse, or the device go unplugged after a count of buffers.
 */
#include "VirtualDevice.h"

#include <algorithm>
#include <chrono>

#include "CaptureFile.h"
#include "SoundSource.h"
#include "WaveClock.h"

namespace murmex::wave {

namespace {

// How many frames the clock lets through: it counts from the moment the
// sound (re)started, without catching up on time spent dry or paused.
class FramePacer {
public:
    explicit FramePacer(std::uint32_t rate) : rate_(rate) {}
    void Restart(std::uint64_t now);
    // Frames that may go through at `now`, at most `wanted`; taken at once.
    std::size_t Take(std::size_t wanted, std::uint64_t now);
    // When the frame after those taken is due.
    std::uint64_t NextDue() const;
    // When `frames` more than those taken will be through.
    std::uint64_t DueAfter(std::size_t frames) const;

private:
    std::uint32_t rate_;
    std::uint64_t startedAt_ = 0;
    std::uint64_t taken_ = 0;  // since the start
};

void FramePacer::Restart(std::uint64_t now) {
    startedAt_ = now;
    taken_ = 0;
}

std::size_t FramePacer::Take(std::size_t wanted, std::uint64_t now) {
    // Frames due are whole frames since startedAt_, rounded down: at 44100 Hz, 10 ms after the
    // start gives 441; with 400 already taken, at most 41 go now. Before the start nothing is due,
    // and frames already taken never come back.
    const std::uint64_t due = now > startedAt_ ? (now - startedAt_) * rate_ / 1000 : 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, due > taken_ ? due - taken_ : 0));
    taken_ += n;
    return n;
}

std::uint64_t FramePacer::DueAfter(std::size_t frames) const {
    // Rounds up so that Take at the returned time yields the frames: at 44100 Hz with 441 taken,
    // one more frame gives (442000 + 44099) / 44100 = 11 ms, and Take at 11 ms finds 485 due.
    return startedAt_ + ((taken_ + frames) * 1000 + rate_ - 1) / rate_;
}

std::uint64_t FramePacer::NextDue() const { return DueAfter(1); }

class VirtualDevice final : public SoundDevice {
public:
    VirtualDevice(Direction direction, const WaveFormat& format, const AudioConfig& config,
                  std::shared_ptr<CaptureFile> capture, std::unique_ptr<SoundSource> source)
        : direction_(direction),
          frameBytes_(format.blockAlign),
          fast_(config.fast),
          failVolume_(config.failVolume),
          unplugAfter_(config.unplugAfter),
          pacer_(format.samplesPerSec),
          capture_(std::move(capture)),
          source_(std::move(source)) {}

    // Returns nullopt once unplugged; otherwise the number of whole frames moved, possibly 0, and
    // only the first that many frames of `bytes` are read or written.
    std::optional<std::size_t> Transfer(std::span<std::uint8_t> bytes) override {
        if (Unplugged()) return std::nullopt;
        const std::size_t wanted = bytes.size() / frameBytes_;
        // AdvanceTo does nothing when the clock is behind the due time only by being held, so a
        // held clock still paces a fast device.
        if (fast_) clock::AdvanceTo(pacer_.DueAfter(wanted));
        const std::size_t n = pacer_.Take(wanted, clock::Now());
        const auto moved = bytes.first(n * frameBytes_);
        if (direction_ == Direction::Output) {
            // Without a capture file, played sound is dropped but still paced.
            if (capture_) capture_->Append(moved);
        } else {
            source_->Fill(moved);
        }
        return n;
    }

    // Pausing and dropping keep no state because the next Start restarts the count, so time spent
    // paused or dry is never caught up.
    void Start(std::uint64_t at) override { pacer_.Restart(at); }
    void Pause() override {}
    void Drop() override {}

    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake) override {
        // A held clock moves only by steps and its release, and each wakes
        // every device.
        if (clock::Held()) {
            wake.wait(lock);
            return;
        }
        const std::uint64_t now = clock::Now(), due = pacer_.NextDue();
        // Sleeps until the next frame is due, but between 1 and 10 ms: a frame due in 23 ms waits
        // 10 ms and looks again, one already due waits 1 ms; a notify on `wake` ends the wait
        // sooner.
        const std::uint64_t ms = std::clamp<std::uint64_t>(due > now ? due - now : 0, 1, 10);
        wake.wait_for(lock, std::chrono::milliseconds(ms));
    }

    // Counts completed buffers; this count alone decides when the device goes unplugged.
    void EndOfBuffer() override { ++buffers_; }
    bool VolumeWorks() const override { return !failVolume_; }

    std::string Failure() const override {
        if (Unplugged()) return "virtual device: unplugged after " + std::to_string(*unplugAfter_) + " buffers";
        if (failVolume_) return "virtual device: the volume cannot be set (fail=volume)";
        return "virtual device: failed";
    }

private:
    // With unplugAfter 3, the first three buffers complete and the next Transfer fails; with 0 the
    // first Transfer fails.
    bool Unplugged() const { return unplugAfter_ && buffers_ >= *unplugAfter_; }

    const Direction direction_;
    const std::size_t frameBytes_;
    const bool fast_;
    const bool failVolume_;
    const std::optional<std::uint32_t> unplugAfter_;
    FramePacer pacer_;
    std::shared_ptr<CaptureFile> capture_;
    std::unique_ptr<SoundSource> source_;
    std::uint64_t buffers_ = 0;
};

}  // namespace

// A failed open returns no device, only a result and text.
OpenedDevice OpenVirtualDevice(Direction direction, const WaveFormat& format, const AudioConfig& config) {
    OpenedDevice opened;
    if (config.failOpen) {
        opened.result = MMSYSERR_ALLOCATED;
        opened.text = "virtual device: busy, it cannot be opened (fail=open)";
        return opened;
    }
    std::shared_ptr<CaptureFile> capture;
    std::unique_ptr<SoundSource> source;
    if (direction == Direction::Output && !config.out.empty()) capture = CaptureFile::ForPath(config.out, format, opened.text);
    if (direction == Direction::Input) source = MakeSoundSource(config, format, opened.text);
    // The helpers above report a failure only by writing opened.text, which makes the open fail
    // with MMSYSERR_ERROR.
    if (!opened.text.empty()) {
        opened.result = MMSYSERR_ERROR;
        return opened;
    }
    opened.device = std::make_unique<VirtualDevice>(direction, format, config, std::move(capture), std::move(source));
    return opened;
}

}  // namespace murmex::wave
