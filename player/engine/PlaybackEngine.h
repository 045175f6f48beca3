// The player's playback of one MXD file: decoding it chunk by chunk through
// the shared MXD decoding routine into the output ring, and the transport
// (Play, Pause, Stop, Seek), the 100 ms tick, the volume slider and the time
// display. It runs on the window thread; the window sees it through
// PlayerView.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MxdDecoding.h"
#include "OutputRing.h"
#include "PlayerTimes.h"

namespace murmex::player {

// What the engine asks of its window.
class PlayerView {
public:
    // Post the "Buffer Fill" command to the window itself.
    virtual void RequestBufferFill() = 0;
    virtual void ShowTime(const std::string& text, int positionSliderValue) = 0;
    // True while the user holds the position slider.
    virtual bool Dragging() const = 0;
    // A failing sound device call: the device's own text.
    virtual void ShowDeviceError(const std::string& text) = 0;
    // Playing, paused or stopped changed without a command (the end, a
    // device error), so the buttons can follow.
    virtual void TransportChanged() = 0;

protected:
    ~PlayerView() = default;
};

enum class Transport { Empty, Stopped, Playing, Paused };

// The PCM every decode gives: 7222 Hz, 16-bit mono.
WaveFormat PlayerPcmFormat();

class PlaybackEngine {
public:
    PlaybackEngine(PlayerView& view, FrameDecoder decoder);

    // For a codec library loaded after the engine was made; nothing may be
    // playing.
    void SetDecoder(FrameDecoder decoder) { decoder_ = decoder; }
    // The frame data of an MXD file (its magic removed); playback stopped.
    void Load(std::vector<std::uint8_t> frameData);
    const std::vector<std::uint8_t>& FrameData() const { return frames_; }
    std::uint64_t TotalPcmBytes() const { return totalPcm_; }
    std::uint64_t TotalSeconds() const { return SecondsOfPcm(totalPcm_); }

    // Each returns false when it left the engine as it was (a device error,
    // which the view was shown).
    bool Play();
    void Pause();
    void Stop();
    void Tick();
    // A seek shows its place at once; one that reaches the end of the data
    // ends playback there (stopped at the end, which Play starts over from).
    void Seek(int sliderValue);
    // From where the sound is now, `seconds` on (or back when negative).
    void SeekBy(int seconds);
    void Refill();  // the "Buffer Fill" command
    void SetVolumeSlider(int value);
    void SetRepeat(bool on) { repeat_ = on; }
    bool Repeat() const { return repeat_; }

    Transport State() const;
    int Boost() const { return boost_; }
    const MxdCursor& DecodePosition() const { return cursor_; }
    std::uint64_t PcmBeforePosition() const { return pcmAt_; }
    // The time display for the position now.
    std::string TimeDisplay() const;

private:
    bool AtEnd() const { return cursor_.offset >= frames_.size(); }
    // Decodes the next chunk into the ring; false when nothing went in.
    bool FillOne();
    void CloseDevice();
    void MoveTo(std::uint64_t pcmTarget);
    // sliderValue: where the thumb goes; none, the place the seek reached.
    void SeekTo(std::uint64_t pcmTarget, std::optional<int> sliderValue);
    std::uint64_t PcmNow() const;
    void ShowPosition();
    std::uint64_t PositionSeconds() const;
    bool Report(const std::optional<std::string>& error);
    // A device that failed under playback: shown, then a clean stop.
    void EndOnDeviceError(const std::string& text);

    PlayerView& view_;
    FrameDecoder decoder_;
    OutputRing ring_;
    std::vector<std::uint8_t> frames_;
    std::vector<std::uint8_t> chunk_ = std::vector<std::uint8_t>(kChunkBytes);
    std::uint64_t totalPcm_ = 0;
    MxdCursor cursor_;
    std::uint64_t pcmAt_ = 0;  // PCM bytes before the cursor
    int boost_ = kDefaultBoost;
    bool loaded_ = false;
    bool paused_ = false;
    bool repeat_ = false;
    std::uint64_t lastHeard_ = ~std::uint64_t{0};  // the device's position at the last tick after the end
};

}  // namespace murmex::player
