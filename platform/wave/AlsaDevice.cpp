/*
 * Opens an ALSA PCM in the requested wave format and wraps it as a SoundDevice. OpenAlsaDevice
 * opens the PCM non-blocking and sets sample format, rate, channels and latency. For playback it
 * also lets sound start at the first frame, then hands the handle to AlsaDevice, which owns and
 * closes it. AlsaDevice moves whole frames without blocking and recovers underruns and suspends in
 * place. Errors meaning the card is gone become a stored failure text that names the PCM and
 * carries snd_strerror's reason.
 */
#include "AlsaDevice.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>

namespace murmex::wave {

namespace {

// Total latency requested of snd_pcm_set_params, in microseconds: 100000 is a tenth of a second of
// buffering.
constexpr unsigned kLatencyMicroseconds = 100000;
// Longest single block in Wait, so the caller's loop looks again at least every 10 ms.
constexpr int kWaitMilliseconds = 10;

// Our error texts carry alsa-lib's reasons; its own prints would only repeat them on stderr.
void QuietErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// Installs the quiet handler once per process, however many devices are opened and from whichever
// threads.
void SilenceAlsaLib() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietErrorHandler); });
}

// Maps the negative errno from snd_pcm_open to a wave result: -EBUSY becomes MMSYSERR_ALLOCATED, a
// missing device MMSYSERR_NODRIVER, and anything unlisted MMSYSERR_ERROR.
MmResult OpenResult(int error) {
    switch (-error) {
        case EBUSY: return MMSYSERR_ALLOCATED;
        case ENOENT:
        case ENODEV:
        case ENXIO: return MMSYSERR_NODRIVER;
        case ENOMEM: return MMSYSERR_NOMEM;
        default: return MMSYSERR_ERROR;
    }
}

// Errors meaning the card itself is gone; Transfer tries no recovery for these and reports the
// device lost.
bool Vanished(int error) { return error == -ENODEV || error == -EBADFD || error == -EIO || error == -ENXIO; }

class AlsaDevice final : public SoundDevice {
public:
    AlsaDevice(Direction direction, snd_pcm_t* pcm, std::string name, std::size_t frameBytes)
        : direction_(direction), pcm_(pcm), name_(std::move(name)), frameBytes_(frameBytes) {}
    ~AlsaDevice() override { snd_pcm_close(pcm_); }

    std::optional<std::size_t> Transfer(std::span<std::uint8_t> bytes) override {
        // Whole frames only: with 4-byte frames (16-bit stereo), 4410 bytes give 1102 frames and
        // the last 2 bytes are not moved. The result counts frames, not bytes.
        const snd_pcm_uframes_t frames = bytes.size() / frameBytes_;
        const snd_pcm_sframes_t n = direction_ == Direction::Output ? snd_pcm_writei(pcm_, bytes.data(), frames)
                                                                     : snd_pcm_readi(pcm_, bytes.data(), frames);
        if (n >= 0) return static_cast<std::size_t>(n);
        // A non-blocking PCM with no room (output) or nothing ready (input): nothing moved, and
        // not a failure.
        if (n == -EAGAIN) return 0;
        const int error = static_cast<int>(n);
        if (!Vanished(error)) {
            // An underrun (or overrun) or a suspend: start over where we are.
            const int recovered = snd_pcm_recover(pcm_, error, 1);
            // snd_pcm_recover leaves the stream prepared; output runs again on its next write
            // because its start threshold is one frame, while capture must be started here.
            if (recovered == 0) {
                if (direction_ == Direction::Input) snd_pcm_start(pcm_);
                return 0;
            }
            // Recovery itself failed: its error, not the first one, goes into the failure text.
            return Lose(direction_ == Direction::Output ? "write" : "read", recovered);
        }
        return Lose(direction_ == Direction::Output ? "write" : "read", error);
    }

    void Start(std::uint64_t) override {
        // Brings the stream to running (or, for output, ready to run on its next write) from
        // whatever state it was left in.
        switch (snd_pcm_state(pcm_)) {
            case SND_PCM_STATE_PAUSED:
                // Resuming a hardware pause keeps the frames still buffered; if the card refuses,
                // those frames are dropped and the stream is prepared afresh.
                if (snd_pcm_pause(pcm_, 0) == 0) return;
                snd_pcm_drop(pcm_);
                snd_pcm_prepare(pcm_);
                break;
            case SND_PCM_STATE_RUNNING:
            case SND_PCM_STATE_PREPARED:
                break;
            default:
                // Any other state, such as after an underrun, is prepared again so it can be used.
                snd_pcm_prepare(pcm_);
                break;
        }
        // Capture is started explicitly once prepared; output waits for its first written frame.
        if (direction_ == Direction::Input && snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
    }

    void Pause() override {
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return;
        // Output is paused in hardware when the card allows it, keeping its buffered frames for
        // Start to resume.
        if (direction_ == Direction::Output && snd_pcm_pause(pcm_, 1) == 0) return;
        // A card that cannot pause loses the little it holds; input simply stops.
        snd_pcm_drop(pcm_);
        // Prepared again so Start or the next Transfer can use the stream at once.
        snd_pcm_prepare(pcm_);
    }

    void Drop() override {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

    std::uint64_t Pending() override {
        if (direction_ != Direction::Output) return 0;
        snd_pcm_sframes_t delay = 0;
        // snd_pcm_delay counts frames written but not yet played; an error or a negative delay
        // reports none pending.
        if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
        return static_cast<std::uint64_t>(delay);
    }

    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable&) override {
        // The stream's lock is released while waiting, so other threads can queue buffers or stop
        // the stream; it is held again before returning.
        lock.unlock();
        snd_pcm_wait(pcm_, kWaitMilliseconds);
        lock.lock();
    }

    void Finish() override {
        // Let the last frames taken be heard, unless it is paused or already dry.
        if (direction_ == Direction::Output && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
            // The handle was opened non-blocking, where drain would not wait; blocking mode makes
            // it return only once the buffered frames have been played.
            snd_pcm_nonblock(pcm_, 0);
            snd_pcm_drain(pcm_);
        } else {
            // Paused or stopped output, and any input, discard what they hold.
            snd_pcm_drop(pcm_);
        }
    }

    std::string Failure() const override { return failure_; }

private:
    // Records the failure text and returns nullopt, so Transfer can hand the result straight back.
    std::nullopt_t Lose(const char* what, int error) {
        failure_ = "ALSA device \"" + name_ + "\": " + what + " failed: " + snd_strerror(error);
        return std::nullopt;
    }

    const Direction direction_;
    snd_pcm_t* const pcm_;
    const std::string name_;
    const std::size_t frameBytes_;
    std::string failure_;
};

}  // namespace

OpenedDevice OpenAlsaDevice(Direction direction, const WaveFormat& format, const std::string& pcm) {
    SilenceAlsaLib();
    const bool output = direction == Direction::Output;
    const std::string what = output ? "playback" : "recording";
    auto fail = [&](MmResult result, const std::string& why, int error) {
        return OpenedDevice{nullptr, result, "ALSA device \"" + pcm + "\": " + why + ": " + snd_strerror(error)};
    };
    snd_pcm_t* handle = nullptr;
    // Non-blocking: a busy card answers at once instead of holding the caller.
    int error = snd_pcm_open(&handle, pcm.c_str(), output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                             SND_PCM_NONBLOCK);
    // The errno decides the wave result, so a busy card reports MMSYSERR_ALLOCATED.
    if (error < 0) return fail(OpenResult(error), "cannot open for " + what, error);
    // Any width other than 8 is taken as 16-bit; 8-bit wave samples are unsigned and 16-bit ones
    // signed little-endian.
    const snd_pcm_format_t sampleFormat = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // The 1 lets alsa-lib resample when the card lacks the rate.
    error = snd_pcm_set_params(handle, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                               format.samplesPerSec, 1, kLatencyMicroseconds);
    if (error < 0) {
        // Closed here because no device object owns the handle yet.
        snd_pcm_close(handle);
        return fail(WAVERR_BADFORMAT,
                    "does not take " + std::to_string(format.samplesPerSec) + " Hz " +
                        std::to_string(format.bitsPerSample) + "-bit " + std::to_string(format.channels) + "-channel sound",
                    error);
    }
    if (output) {
        // Start with the first frame: a short sound must play even when nothing follows it.
        snd_pcm_sw_params_t* software = nullptr;
        snd_pcm_sw_params_alloca(&software);
        // If reading or setting the software parameters fails, the device still opens with ALSA's
        // default start threshold.
        if (snd_pcm_sw_params_current(handle, software) == 0 &&
            snd_pcm_sw_params_set_start_threshold(handle, software, 1) == 0)
            snd_pcm_sw_params(handle, software);
    }
    OpenedDevice opened;
    // blockAlign is the frame size Transfer divides by; from here the device owns the handle and
    // closes it when destroyed.
    opened.device = std::make_unique<AlsaDevice>(direction, handle, pcm, format.blockAlign);
    return opened;
}

}  // namespace murmex::wave
