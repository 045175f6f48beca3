#include "PlaybackEngine.h"

#include <algorithm>

#include "MxdFile.h"
#include "MxdPosition.h"

namespace murmex::player {

WaveFormat PlayerPcmFormat() { return WaveFormat::Pcm(kSampleRate, 16, 1); }

PlaybackEngine::PlaybackEngine(PlayerView& view, FrameDecoder decoder) : view_(view), decoder_(decoder) {
    ring_.SetVolume(LevelForSlider(kInitialVolumeSlider).volume);
}

void PlaybackEngine::Load(std::vector<std::uint8_t> frameData) {
    Stop();
    frames_ = std::move(frameData);
    totalPcm_ = DurationSamples(frames_) * 2;
    cursor_ = {};
    pcmAt_ = 0;
    loaded_ = true;
    view_.ShowTime(TimeText(0, TotalSeconds()), 0);
}

Transport PlaybackEngine::State() const {
    if (!loaded_) return Transport::Empty;
    if (ring_.IsOpen()) return Transport::Playing;
    return paused_ ? Transport::Paused : Transport::Stopped;
}

bool PlaybackEngine::Report(const std::optional<std::string>& error) {
    if (error) view_.ShowDeviceError(*error);
    return !error;
}

bool PlaybackEngine::FillOne() {
    if (AtEnd()) return false;
    MxdCursor after = cursor_;
    const std::size_t bytes =
        DecodeMxdFrames(decoder_, frames_, after, chunk_, static_cast<std::uint32_t>(boost_ + 1));
    const std::uint64_t startMs = pcmAt_ * 1000 / kBytesPerSecond;
    if (bytes == 0 || !ring_.Queue(std::span(chunk_).first(bytes), startMs)) return false;
    cursor_ = after;
    pcmAt_ += bytes;
    return true;
}

void PlaybackEngine::Refill() {
    while (ring_.IsOpen() && ring_.SlotFree() && FillOne()) {
    }
}

bool PlaybackEngine::Play() {
    if (!loaded_ || ring_.Playing()) return false;
    // Stopped at the end (a seek took it there): from the start again.
    if (!ring_.IsOpen() && AtEnd()) Stop();
    if (!Report(ring_.Open(PlayerPcmFormat()))) return false;
    paused_ = false;
    lastHeard_ = ~std::uint64_t{0};
    // Nothing left to play: the device stays open and the tick ends it.
    if (!FillOne()) return true;
    if (auto error = ring_.Start()) {
        view_.ShowDeviceError(*error);
        CloseDevice();
        return false;
    }
    return true;
}

void PlaybackEngine::CloseDevice() {
    Report(ring_.Close());
}

void PlaybackEngine::Pause() {
    if (!ring_.IsOpen()) return;
    const std::uint64_t heard = std::min(ring_.PositionBytes(), totalPcm_);
    CloseDevice();
    if (ring_.IsOpen()) return;
    MoveTo(heard);
    paused_ = true;
}

void PlaybackEngine::Stop() {
    if (ring_.IsOpen()) {
        CloseDevice();
        if (ring_.IsOpen()) return;
    }
    paused_ = false;
    cursor_ = {};
    pcmAt_ = 0;
    if (loaded_) view_.ShowTime(TimeText(0, TotalSeconds()), 0);
}

void PlaybackEngine::MoveTo(std::uint64_t pcmTarget) {
    const ResumePoint at = ResumePointFor(frames_, pcmTarget);
    cursor_ = at.cursor;
    pcmAt_ = at.pcmBefore;
}

std::uint64_t PlaybackEngine::PositionSeconds() const { return SecondsOfPcm(PcmNow()); }

std::string PlaybackEngine::TimeDisplay() const { return TimeText(PositionSeconds(), TotalSeconds()); }

void PlaybackEngine::ShowPosition() {
    const std::uint64_t seconds = PositionSeconds();
    view_.ShowTime(TimeText(seconds, TotalSeconds()), PositionSliderValue(seconds, TotalSeconds()));
}

void PlaybackEngine::EndOnDeviceError(const std::string& text) {
    view_.ShowDeviceError(text);
    Stop();
    view_.TransportChanged();
}

void PlaybackEngine::Tick() {
    // The device failed under the notification.
    if (auto error = ring_.TakeDeviceError()) return EndOnDeviceError(*error);
    if (!ring_.IsOpen()) return;
    if (ring_.SlotFree()) view_.RequestBufferFill();
    if (!view_.Dragging()) ShowPosition();
    if (ring_.Playing()) return;
    // The ring ran dry. Before the end of the data (the tick came late) it
    // is filled and started again; only the end of the data ends playback.
    Refill();
    if (ring_.Waiting()) {
        if (auto error = ring_.Start()) EndOnDeviceError(*error);
        return;
    }
    if (!AtEnd()) return;
    // Everything is queued and the last buffer came back; the end is when
    // the device has played all it took, not merely taken it. A device that
    // is gone hands its buffers back unplayed and says so here; one that
    // merely stops moving (the last of its sound drained) is the end too.
    std::uint64_t heard = 0;
    if (auto error = ring_.Heard(heard)) return EndOnDeviceError(*error);
    const bool stalled = heard == lastHeard_;
    lastHeard_ = heard;
    if (!ring_.AllHeard(heard) && !stalled) return;
    Stop();
    if (repeat_) Play();
    view_.TransportChanged();
}

void PlaybackEngine::Seek(int sliderValue) {
    if (!loaded_) return;
    sliderValue = std::clamp(sliderValue, 0, kPositionRange);
    SeekTo(PcmAtSlider(sliderValue, totalPcm_), sliderValue);
}

void PlaybackEngine::SeekBy(int seconds) {
    if (!loaded_) return;
    const auto now = static_cast<std::int64_t>(PcmNow());
    const std::int64_t target = now + static_cast<std::int64_t>(seconds) * kBytesPerSecond;
    SeekTo(static_cast<std::uint64_t>(std::clamp<std::int64_t>(target, 0, static_cast<std::int64_t>(totalPcm_))),
           std::nullopt);
}

void PlaybackEngine::SeekTo(std::uint64_t pcmTarget, std::optional<int> sliderValue) {
    if (ring_.IsOpen()) {
        CloseDevice();
        if (ring_.IsOpen()) return;
        paused_ = true;
    }
    MoveTo(pcmTarget);
    const int thumb = sliderValue.value_or(SliderAtPcm(pcmAt_, totalPcm_));
    // At the end the sound has nowhere to go on: it ended.
    if (AtEnd()) paused_ = false;
    else if (paused_) Play();
    view_.ShowTime(TimeDisplay(), thumb);
}

std::uint64_t PlaybackEngine::PcmNow() const {
    return ring_.IsOpen() ? std::min(ring_.PositionBytes(), totalPcm_) : pcmAt_;
}

void PlaybackEngine::SetVolumeSlider(int value) {
    const LevelSetting level = LevelForSlider(value);
    // A volume the device refuses is shown and otherwise ignored.
    Report(ring_.SetVolume(level.volume));
    if (level.boost == boost_) return;
    boost_ = level.boost;
    // The new gain applies from where the sound is now.
    if (ring_.IsOpen()) {
        Pause();
        Play();
    }
}

}  // namespace murmex::player
