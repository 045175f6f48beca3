/*
 * Builds the session's column maps and the queries the front end draws from, and enables commands
 * from the current flags. A new main sound is installed through it, the clipboard window shows or
 * hides, and leaving is handled. Functions that change the sound or widths rebuild the maps and
 * then call the front end's redraw hooks.
 */
#include "EditorSession.h"

#include <algorithm>
#include <cstring>

#include "ColumnMap.h"
#include "SoundFile.h"
#include "TimeText.h"
#include "WaveClock.h"
#include "FormatTags.h"

namespace murmex::editor {

// PCM, mono, 8000 samples/s, 8000 bytes/s, 1-byte blocks, 8 bits, no extra bytes.
const WAVEFORMATEX EditorSession::RecordFormat{kTagPcm, 1, 8000, 8000, 1, 8, 0};

EditorSession::EditorSession(const VexLibrary& vex, EditorFrontEnd& frontEnd, Clock clock)
    : vex_(vex), fe_(frontEnd), clock_(clock ? std::move(clock) : Clock(&wave::timeGetTime)) {
    // No calls to the front end yet: it may not hold the session until this returns.
    MainColumns = MainColumnMap(mainWidth_, 0, 0);
    ClipColumns = ClipColumnMap(clipWidth_, 0);
}

EditorSession::~EditorSession() { Shutdown(); }

void EditorSession::SetPictureWidths(int mainWidth, int clipWidth) {
    // A floor of 2 keeps W - 1 at 1 or more in the maps.
    mainWidth_ = std::max(mainWidth, 2);
    clipWidth_ = std::max(clipWidth, 2);
    ResetDrawMain();
    ResetDrawClip();
    ReDrawWave();
}

// ---- drawing

void EditorSession::ResetDrawMain() {
    // This reads the current size and block alignment, so it must follow any change to
    // MainWave.Size or MainFormatHead.
    MainColumns = MainColumnMap(mainWidth_, MainWave.Size, MainFormatHead.nBlockAlign);
    fe_.MainWaveChanged();
}

void EditorSession::ResetDrawClip() {
    ClipColumns = ClipColumnMap(clipWidth_, ClipWave.Size);
    fe_.ClipWaveChanged();
}

void EditorSession::ReDrawWave() {
    ShowTime(sel_.now.SPos);
    fe_.ViewChanged();
}

void EditorSession::ShowTime(std::int64_t position) {
    timeText_ = TimeDisp(position, MainWave.Size, MainFormatHead.nAvgBytesPerSec);
}

std::vector<LevelPair> EditorSession::MainLevels() const {
    return mainSummary_.Columns({MainWave.data(), static_cast<std::size_t>(MainWave.Size)}, MainColumns);
}

std::vector<LevelPair> EditorSession::ClipLevels() const {
    return clipSummary_.Columns({ClipWave.data(), static_cast<std::size_t>(ClipWave.Size)}, ClipColumns);
}

std::vector<std::uint8_t> EditorSession::RecordTrace() const {
    std::vector<std::uint8_t> trace;
    if (!recording_) return trace;
    // The unsigned difference stays right across a clock wrap. At 8 bytes per ms, 1100 ms gives
    // 8800 % 2000 = 800. With W 404, the start is 2396, and k runs 0..202.
    const std::uint32_t elapsed = clock_() - recordStart_;
    const std::int64_t p = (std::int64_t{elapsed} * 8000 / 1000) % 2000;
    const std::int64_t start = std::max<std::int64_t>(p + 2000 - mainWidth_, 0);
    for (std::int64_t k = 0; 2 * k < mainWidth_ + 2; ++k) {
        // The index is clamped to the buffer's last byte.
        const std::int64_t i = std::min<std::int64_t>(start + k, RecordBuffer_.size() - 1);
        trace.push_back(static_cast<std::uint8_t>(RecordBuffer_[static_cast<std::size_t>(i)]));
    }
    return trace;
}

std::string EditorSession::Description() const {
    const auto rate = MainFormatHead.nAvgBytesPerSec;
    // While dragging, the end shown equals the start.
    const std::int64_t end = sel_.Dragging() ? sel_.now.SPos : sel_.now.EPos;
    return BytesAsTime(sel_.now.SPos, rate) + " - " + BytesAsTime(end, rate) + ", bytes " +
           std::to_string(sel_.now.SPos) + "-" + std::to_string(end) + " of " + std::to_string(MainWave.Size);
}

CommandStates EditorSession::Commands() const {
    CommandStates c;
    const bool sound = !MainWave.Empty();
    const bool busy = playing_ || recording_;
    // Play is enabled when there is sound and no recording, and either nothing is playing or
    // playback is paused.
    c.play = sound && !recording_ && (!playing_ || paused_);
    c.pause = playing_ && !paused_;
    c.stop = busy;
    c.record = !busy;
    c.waveMouse = !recording_;
    c.cut = c.copy = c.del = sel_.HasRange() && !recording_;
    c.paste = !ClipWave.Empty() && !recording_;
    c.undo = undo_.CanUndo() && !recording_;
    c.redo = undo_.CanRedo() && !recording_;
    c.save = c.saveAs = c.saveGsm = sound;
    c.compressedSave = sound && MainFormatHead.wFormatTag == kTagPcm;
    c.saveClip = !ClipWave.Empty();
    c.showClipWindow = ClipViewEnabled;
    c.clipPlay = !ClipWave.Empty() && !clipPlaying_;
    c.clipStop = clipPlaying_;
    return c;
}

void EditorSession::InstallMainSound(std::vector<std::uint8_t> format, std::vector<std::uint8_t> data) {
    MainFormat = std::move(format);
    MainFormatHead = FormatHead(MainFormat);
    const auto size = static_cast<std::int32_t>(data.size());
    // A sound that doesn't fit takes over the new vector's storage by swapping, and a smaller one
    // is copied into the existing storage. Old undo steps are then cleared, since they refer to
    // the replaced sound.
    if (size >= MainWave.Capacity())
        MainWave.bytes.swap(data);
    else
        std::memcpy(MainWave.data(), data.data(), data.size());
    MainWave.Size = size;
    mainSummary_.Build(SampleLayout::Of(MainFormatHead), {MainWave.data(), static_cast<std::size_t>(size)});
    sel_.Reset();
    undo_.Clear();
    ResetDrawMain();
}

void EditorSession::ShowOrHideClipWindow() {
    if (ClipWave.Empty()) {
        fe_.HideClipWindow();
        // ClipViewEnabled is true while the window is hidden, so the show command is enabled.
        ClipViewEnabled = true;
    } else {
        fe_.ShowClipWindow();
        ClipViewEnabled = false;
    }
}

MoveContext EditorSession::Moves() const {
    return {MainWave.Size, mainWidth_, CaretStep(MainFormatHead.nAvgBytesPerSec, MainFormatHead.nBlockAlign)};
}

// ---- clipboard window and leaving

void EditorSession::ShowClipWindowCommand() {
    if (!ClipViewEnabled) return;
    fe_.ShowClipWindow();
    ClipViewEnabled = false;
    fe_.ViewChanged();
}

void EditorSession::ClipWindowClosedOrHidden() {
    // Clipboard playback is stopped here only when main playback is not running.
    if (clipPlaying_ && !playing_) ClickClipStop();
    ClipViewEnabled = true;
    fe_.ViewChanged();
}

bool EditorSession::ExitCommand() {
    if (Dirty) {
        // Answering No clears Dirty without saving. Answering Yes and then failing or cancelling
        // keeps the window open.
        if (fe_.Ask("ボイスデータが残ります。保存しますか？", "Murmex Editor", Buttons::YesNo, Icon::Question) == Answer::Yes &&
            FileSaveAsRutin() == SaveResult::Failed)
            return false;
        Dirty = false;
    }
    return true;
}

bool EditorSession::CloseRequested() {
    if (Dirty) {
        if (fe_.Ask("ボイスデータが残ります。 保存しますか？", "Murmex Editor", Buttons::YesNo, Icon::Question) == Answer::Yes &&
            FileSaveAsRutin() == SaveResult::Failed)
            return false;  // not saved (failed or cancelled): stay open
        Dirty = false;
    }
    return true;
}

void EditorSession::Shutdown() {
    if (recording_) StopRecording();
    if (waveOut_ != nullptr) {
        vex_->wave_Out_Stop(waveOut_);
        vex_->wave_Out_DClose(waveOut_, &playState_.header[0]);
        // Nulling the handle makes the destructor's second Shutdown skip the device calls.
        waveOut_ = nullptr;
    }
    playing_ = paused_ = clipPlaying_ = false;
}

}  // namespace murmex::editor
