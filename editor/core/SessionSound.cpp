// Playing, pausing, recording and the two polling timers.
#include <algorithm>
#include <atomic>
#include <filesystem>

#include "ColumnMap.h"
#include "EditorSession.h"
#include "TimeText.h"
#include "DeviceErrorText.h"
#include "SoundFile.h"
#include "FormatTags.h"

namespace murmex::editor {

namespace {

constexpr const char* kRecordingName = "Noname Voice Recording File";
constexpr int kMaxRecordingNumber = 100000;

}  // namespace

void EditorSession::TellDeviceError(bool output, std::uint32_t code) {
    fe_.Tell(DeviceErrorText(output ? DeviceSide::Output : DeviceSide::Input, code), "Error", Icon::Error);
}

bool EditorSession::OpenOutput() {
    // The device is opened once and reused. The play state is reset only on a fresh open.
    if (waveOut_ != nullptr) return true;
    playState_ = {};
    const auto code = vex_->wave_Out_DOpen2(&waveOut_, reinterpret_cast<const WAVEFORMATEX*>(MainFormat.data()),
                                            &playState_);
    if (code == 0) return true;
    // Clearing the handle makes the next call try to open the device again.
    waveOut_ = nullptr;
    TellDeviceError(true, code);
    return false;
}

bool EditorSession::CloseOutput() {
    if (waveOut_ == nullptr) return true;
    vex_->wave_Out_Stop(waveOut_);
    // On a close failure the handle is kept, so a later call can try again.
    if (const auto code = vex_->wave_Out_DClose(waveOut_, &playState_.header[0])) {
        TellDeviceError(true, code);
        return false;
    }
    waveOut_ = nullptr;
    return true;
}

bool EditorSession::StartPlay(SoundBuffer& sound, std::uint32_t start, std::uint32_t end) {
    if (!OpenOutput()) return false;
    const auto code = vex_->wave_Out_Play2(waveOut_, &playState_, reinterpret_cast<char*>(sound.data()), start, end);
    return code == 0;
}

// The device's thread marks the header done; read the flag (and which header
// is current) as the atomics they are.
bool EditorSession::PlayDone() const {
    auto& state = const_cast<WaveOutPlayState&>(playState_);
    // The low bit of `current` selects one of the two headers used for double-buffered play.
    const std::uint32_t current = std::atomic_ref<std::uint32_t>(state.current).load() & 1u;
    // The device marks a header done a moment before the library moves on to
    // the next chunk: the request has ended only when no more than one chunk
    // was left.
    return (std::atomic_ref<std::uint32_t>(state.header[current].dwFlags).load() & kHeaderDone) != 0 &&
           std::atomic_ref<std::uint32_t>(state.total).load() <= kPlayChunk;
}

void EditorSession::StopMainPlayback() {
    if (!playing_) return;
    // If the device cannot be closed, the playing flags stay set.
    if (!CloseOutput()) return;
    playing_ = paused_ = false;
    playStart_ = pauseStart_ = 0;
    playCursor_ = -1;
}

void EditorSession::PlayMainStretch() {
    // Playback starts at SPos, clamped to the sound. It runs to EPos for a range, or to the end of
    // the sound otherwise.
    const auto start = static_cast<std::uint32_t>(std::clamp<std::int64_t>(sel_.now.SPos, 0, MainWave.Size));
    const auto end = static_cast<std::uint32_t>(sel_.HasRange() ? sel_.now.EPos : MainWave.Size);
    if (!StartPlay(MainWave, start, end)) return;
    playing_ = true;
    paused_ = false;
    playStart_ = clock_();
    pauseStart_ = 0;
    playCursor_ = -1;
}

void EditorSession::clickSndPlay() {
    if (!Commands().play) return;
    // Resuming shifts playStart_ by the paused time so that elapsed time leaves out the pause. For
    // example, start at 1000 ms, pause at 3000 and resume at 5000 give playStart_ 3000, so at 6000
    // the elapsed time is 3000 ms.
    if (paused_) {
        if (vex_->wave_Out_Restart(waveOut_) == 0) {
            playStart_ += clock_() - pauseStart_;
            paused_ = false;
        }
    } else {
        // Clip playback uses the same output device, so it is stopped first.
        ClickClipStop();
        PlayMainStretch();
    }
    fe_.ViewChanged();
}

void EditorSession::clickSndPause() {
    if (!Commands().pause) return;
    if (vex_->wave_Out_Pause(waveOut_) == 0) {
        pauseStart_ = clock_();
        paused_ = true;
    }
    fe_.ViewChanged();
}

void EditorSession::ToggleLoop() {
    LoopOn = !LoopOn;
    fe_.ViewChanged();
}

void EditorSession::KeySpace() {
    if (MainWave.Empty()) return;
    // Space plays when play is allowed; otherwise it stops when stop is allowed.
    if (Commands().play)
        clickSndPlay();
    else if (Commands().stop)
        clickSndStop();
}

void EditorSession::clickSndStop() {
    if (playing_) {
        StopMainPlayback();
    } else if (recording_) {
        StopRecording();
        // The recording is loaded only if the input device actually closed.
        if (!recording_) FileReOpenRutin();
    }
    ShowTime(sel_.now.SPos);
    fe_.ViewChanged();
}

// ---- recording

void EditorSession::clickSndRecord() {
    if (!Commands().record) return;
    if (Dirty && fe_.Ask("保存しないボイスデータが残ります。録音を始まりますか？", "Murmex Editor", Buttons::YesNo,
                         Icon::Question) != Answer::Yes)
        return;
    ClickClipStop();
    const std::filesystem::path folder = RecordingFolder();
    std::string path;
    int number = 0;
    std::error_code ec;
    // The first unused number is taken. If all 100,000 names exist, no recording starts and
    // nothing is shown.
    for (; number < kMaxRecordingNumber; ++number) {
        path = (folder / (kRecordingName + std::to_string(number))).string();
        if (!std::filesystem::exists(path, ec)) break;
    }
    if (number == kMaxRecordingNumber) return;
    recordState_ = {};
    auto code = vex_->wave_In_DOpen(&waveIn_, path.c_str(), &RecordFormat, &recordState_);
    if (code != 0) {
        waveIn_ = nullptr;
        TellDeviceError(false, code);
        return;
    }
    fe_.Tell("録音を始まります。", "Murmex Editor", Icon::Information);
    code = vex_->wave_In_Start(waveIn_, &recordState_, RecordBuffer_.data() + 2000, RecordBuffer_.data(), 2000);
    if (code != 0) {
        TellDeviceError(false, code);
        // If starting fails, the device is closed and the just-created file is removed.
        vex_->wave_In_DClose(waveIn_, &RecordFormat, &recordState_);
        waveIn_ = nullptr;
        std::filesystem::remove(path, ec);
        return;
    }
    FilePath = path;
    fe_.SetMainCaption(kRecordingName + std::to_string(number) + " - Murmex Editor");
    recordStart_ = clock_();
    recording_ = true;
    Dirty = true;
    // Undo steps are cleared because the recording will replace the sound.
    undo_.Clear();
    fe_.ViewChanged();
}

void EditorSession::StopRecording() {
    if (!recording_) return;
    vex_->wave_In_Stop(waveIn_, &recordState_);
    // If closing fails, recording_ stays true, so clickSndStop skips the reload and a later stop
    // can try again.
    if (vex_->wave_In_DClose(waveIn_, &RecordFormat, &recordState_) != 0) return;
    waveIn_ = nullptr;
    recording_ = false;
}

// Loads the finished recording; the file is deleted only when its sound is
// safely in the editor (it stays where it is otherwise, and the user is told).
bool EditorSession::FileReOpenRutin() {
    // The file read is the recording's path, set when recording started.
    SoundFileResult read = ReadWithProgress(FilePath, false);
    if (!read.ok) return false;
    ClipWave.Size = 0;
    fe_.HideClipWindow();
    ClipViewEnabled = true;
    ResetDrawClip();
    CloseOutput();
    InstallMainSound(std::move(read.sound.format), std::move(read.sound.data));
    std::error_code ec;
    // The file is removed only after its sound has been installed. Dirty is set because the sound
    // now exists only in memory.
    std::filesystem::remove(FilePath, ec);
    Dirty = true;
    ReDrawWave();
    return true;
}

// ---- timers

void EditorSession::Tick53() {
    if (playing_ && !paused_) {
        const std::uint32_t rate = MainFormatHead.nAvgBytesPerSec;
        // The position is estimated from the clock. For example, SPos 0 at 16,000 bytes per second
        // after 2500 ms gives 40,000 bytes.
        const std::int64_t position = sel_.now.SPos + std::int64_t{clock_() - playStart_} * rate / 1000;
        ShowTime(position);
        const int limit = sel_.HasRange() ? sel_.now.ePosX : mainWidth_;
        const std::int64_t size = std::max<std::int64_t>(MainWave.Size, 1);
        // The cursor is the proportional column, capped at the range's end column or at the
        // picture's width. For example, width 800, size 160,000 and position 40,000 give column
        // 200.
        playCursor_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{mainWidth_} * position / size, limit));
        if (PlayDone()) {
            StopMainPlayback();
            // Looping restarts the same stretch, and only when the stop really closed the device.
            if (LoopOn && !playing_) PlayMainStretch();
            if (!playing_) ShowTime(sel_.now.SPos);
        }
        fe_.ViewChanged();
    } else if (recording_) {
        timeText_ = ElapsedTime(clock_() - recordStart_);
        fe_.ViewChanged();
    }
}

void EditorSession::Tick10() {
    if (!clipPlaying_ || ClipWave.Empty()) return;
    // The clip holds main-format bytes, so the main rate converts elapsed milliseconds into bytes
    // played.
    const std::int64_t played = std::int64_t{clock_() - clipPlayStart_} * MainFormatHead.nAvgBytesPerSec / 1000;
    clipCursor_ = static_cast<int>(
        std::min<std::int64_t>(RoundHalfEven(double(clipWidth_) * played / ClipWave.Size), clipWidth_));
    if (PlayDone()) {
        ClickClipStop();
        if (LoopOn) ClipPlay();
    }
    fe_.ViewChanged();
}

// ---- clipboard playback

void EditorSession::ClipPlay() {
    if (!Commands().clipPlay) return;
    // Main playback or recording is stopped first, since both would compete for the devices.
    if (Commands().stop) clickSndStop();
    if (!StartPlay(ClipWave, 0, static_cast<std::uint32_t>(ClipWave.Size))) return;
    clipPlaying_ = true;
    clipPlayStart_ = clock_();
    clipCursor_ = -1;
    fe_.ViewChanged();
}

void EditorSession::ClickClipStop() {
    // The flag is cleared only when the device closed. The cursor is hidden in every case.
    if (clipPlaying_ && CloseOutput()) clipPlaying_ = false;
    clipCursor_ = -1;
    fe_.ViewChanged();
}

}  // namespace murmex::editor
