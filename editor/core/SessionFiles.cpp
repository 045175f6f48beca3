// Opening and saving the main sound and the clipboard.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "EditorSession.h"
#include "SoundFile.h"
#include "FormatTags.h"

namespace murmex::editor {

namespace {

// Only the last component of the path is shown in the captions.
std::string FileTitle(const std::string& path) { return std::filesystem::path(path).filename().string(); }

constexpr const char* kMainCaption = " - Murmex Editor";
constexpr const char* kClipCaption = " - Murmex Editor ClipBord";

}  // namespace

std::optional<std::string> EditorSession::ChooseFile(FileDialog dialog, FileMode mode, const std::string& title) {
    auto path = fe_.ChooseFile(dialog, mode, title);
    // The dialogs' remembered folders are dropped when neither sound holds data after the dialog.
    if (MainWave.Empty() && ClipWave.Empty()) fe_.ForgetDialogFolders();
    // An empty path is treated the same as a cancelled dialog.
    if (path && path->empty()) return std::nullopt;
    return path;
}

void EditorSession::FileOpenRutin() {
    if (recording_) return;
    StopMainPlayback();
    ClickClipStop();
    // For unsaved changes: Cancel aborts; Yes opens only after the save succeeds; No discards the
    // changes.
    if (Dirty) {
        const Answer answer =
            fe_.Ask("ボイスデータが残ります。保存しますか？", "Murmex Editor", Buttons::YesNoCancel, Icon::Question);
        if (answer == Answer::Cancel) return;
        if (answer == Answer::Yes && FileSaveAsRutin() != SaveResult::Saved) return;
    }
    const auto path = ChooseFile(FileDialog::Main, FileMode::Open, "File Open");
    if (path) OpenChosen(*path);
}

bool EditorSession::OpenFile(const std::string& path) {
    if (recording_) return false;
    StopMainPlayback();
    ClickClipStop();
    return OpenChosen(path);
}

SoundFileResult EditorSession::ReadWithProgress(const std::string& path, bool decode) {
    fe_.ShowProgress("ファイルを読み.......", 20);
    // The main sound is read with decode set to true, while the clip and the finished recording
    // are read with it set to false.
    SoundFileResult read = ReadSoundFile(vex_, path, WorkWave, decode, [this](int v) { fe_.SetProgress(v); });
    fe_.HideProgress();
    if (!read.ok) fe_.Tell(read.error, "Error", Icon::Error);
    return read;
}

// Reads the file first; only a sound that proved good replaces the one held.
bool EditorSession::OpenChosen(const std::string& path) {
    SoundFileResult read = ReadWithProgress(path, true);
    if (!read.ok) return false;
    // The output device was opened with the old MainFormat, so it is closed before the new sound
    // is installed.
    CloseOutput();
    ClipWave.Size = 0;
    fe_.HideClipWindow();
    ClipViewEnabled = true;
    // The clip is emptied and its summary rebuilt empty in the new file's layout.
    clipSummary_.Build(SampleLayout::Of(read.sound.Head()), {});
    ResetDrawClip();
    FilePath = path;
    fe_.SetMainCaption(FileTitle(path) + kMainCaption);
    // ClipFormatHead takes the new head; SaveCompressed later builds its target format from it.
    ClipFormatHead = read.sound.Head();
    InstallMainSound(std::move(read.sound.format), std::move(read.sound.data));
    Dirty = false;
    ReDrawWave();
    return true;
}

SaveResult EditorSession::WriteSound(const std::string& path, const std::vector<std::uint8_t>& format,
                                     const std::uint8_t* data, std::int32_t length) {
    fe_.ShowProgress("保存中.......", 10);
    const auto code = vex_->wave_write(path.c_str(), reinterpret_cast<const WAVEFORMATEX*>(format.data()), data,
                                       static_cast<std::uint32_t>(length));
    fe_.SetProgress(10);
    fe_.HideProgress();
    // A nonzero code from wave_write is a failure. The user sees the path together with the error
    // text.
    if (code != 0) {
        fe_.Tell(path + "\n" + vex_.ErrorText(code), "Error", Icon::Error);
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

void EditorSession::FileSaveRutin() {
    if (MainWave.Empty()) return;
    // A sound that has no path yet goes through Save As instead.
    if (FilePath.empty()) {
        FileSaveAsRutin();
        return;
    }
    if (WriteSound(FilePath, MainFormat, MainWave.data(), MainWave.Size) == SaveResult::Saved) Dirty = false;
    fe_.ViewChanged();
}

SaveResult EditorSession::FileSaveAsRutin() {
    if (MainWave.Empty()) return SaveResult::Nothing;
    const auto path = ChooseFile(FileDialog::Main, FileMode::Save, "File Save As");
    // A cancelled dialog counts as Failed, so FileOpenRutin does not go on to open another file.
    if (!path) return SaveResult::Failed;
    const SaveResult result = WriteSound(*path, MainFormat, MainWave.data(), MainWave.Size);
    if (result == SaveResult::Saved) {
        FilePath = *path;
        fe_.SetMainCaption(FileTitle(*path) + kMainCaption);
        Dirty = false;
    }
    fe_.ViewChanged();
    return result;
}

void EditorSession::FileSaveAsGsmRutin() { SaveCompressed(kTagGsm610); }

void EditorSession::FileSaveAsTSRutin() {
    // The TrueSpeech save is gated by the compressedSave command, while the GSM save above is not.
    if (Commands().compressedSave) SaveCompressed(kTagTrueSpeech);
}

void EditorSession::SaveCompressed(std::uint16_t tag) {
    if (MainWave.Empty()) return;
    const auto path = ChooseFile(FileDialog::Main, FileMode::Save, "File Save As (Archive)");
    if (!path) return;
    // The conversion goes through 16-bit PCM, so an 8-bit or slow sound needs
    // more room than its own size on the way; a too-small room is answered
    // with 16, and then the room grows.
    const std::uint32_t rate = std::max<std::uint32_t>(MainFormatHead.nAvgBytesPerSec, 1);
    // For example, a size of 100,000 bytes at 8000 bytes per second gives max(100,000, 200,000) +
    // 65,536 = 265,536 bytes. There are at most four attempts, doubling each time while the code
    // is 16 and the room still fits in 31 bits.
    std::int64_t room = std::max<std::int64_t>(MainWave.Size, std::int64_t{MainWave.Size} * 16000 / rate) + 65536;
    std::uint16_t code = 16;
    std::uint32_t produced = 0;
    for (int attempt = 0; attempt < 4 && code == 16 && room <= 0x7FFFFFFF; ++attempt, room *= 2) {
        // Each attempt starts from a fresh 51-byte format whose header is ClipFormatHead with the
        // new tag. The bytes past the header are kept only up to the cbSize found after the
        // conversion.
        ScratchFormat.assign(51, 0);
        WAVEFORMATEX target = ClipFormatHead;
        target.wFormatTag = tag;
        std::memcpy(ScratchFormat.data(), &target, sizeof target);
        WorkWave.Grow(room);
        code = vex_->convertPCM_to_ACM(reinterpret_cast<const WAVEFORMATEX*>(MainFormat.data()), MainWave.data(),
                                       static_cast<std::uint32_t>(MainWave.Size),
                                       reinterpret_cast<WAVEFORMATEX*>(ScratchFormat.data()), WorkWave.data(),
                                       static_cast<std::uint32_t>(WorkWave.Capacity()), &produced);
    }
    SaveResult result;
    if (code == 0) {
        ScratchFormat.resize(sizeof(WAVEFORMATEX) + FormatHead(ScratchFormat).cbSize);
        result = WriteSound(*path, ScratchFormat, WorkWave.data(), static_cast<std::int32_t>(produced));
    } else {
        fe_.Tell(vex_.ErrorText(code), "Error", Icon::Error);
        result = WriteSound(*path, MainFormat, MainWave.data(), MainWave.Size);
    }
    if (result == SaveResult::Saved) {
        FilePath = *path;
        fe_.SetMainCaption(FileTitle(*path) + kMainCaption);
        Dirty = false;
    }
    fe_.ViewChanged();
}

// ---- the clipboard's files

SaveResult EditorSession::FileSaveAsClip() {
    // An empty clip gives Nothing, and LoadClipboard then goes on to open.
    if (ClipWave.Empty()) return SaveResult::Nothing;
    const auto path = ChooseFile(FileDialog::Clip, FileMode::Save, "ClipBord File Save");
    if (!path) return SaveResult::Failed;
    fe_.SetClipCaption(FileTitle(*path) + kClipCaption);
    // The clip holds main-format bytes, so it is written with MainFormat.
    return WriteSound(*path, MainFormat, ClipWave.data(), ClipWave.Size);
}

void EditorSession::LoadClipboard() {
    if (!ClipWave.Empty()) {
        const Answer answer = fe_.Ask("クリップボードにデータが残ります。 保存しますか？", "Murmex ClipBord",
                                      Buttons::YesNoCancel, Icon::Question);
        if (answer == Answer::Cancel) return;
        // Answering Yes continues only if the clip was saved, whether the dialog was cancelled or
        // the write failed.
        if (answer == Answer::Yes && FileSaveAsClip() == SaveResult::Failed) return;
    }
    ClickClipStop();
    FileOpenClipRutin();
}

void EditorSession::FileOpenClipRutin() {
    const auto path = ChooseFile(FileDialog::Clip, FileMode::Open, "ClipBord File Open");
    if (!path) return;
    // The caption is set before reading, so it stays even if the read fails.
    fe_.SetClipCaption(FileTitle(*path) + kClipCaption);
    SoundFileResult read = ReadWithProgress(*path, false);
    if (!read.ok) return;
    ScratchFormat = read.sound.format;
    ClipFormatHead = read.sound.Head();
    const WAVEFORMATEX& m = MainFormatHead;
    const WAVEFORMATEX& c = ClipFormatHead;
    // Compatibility means the tag, bits, channels and block alignment agree. The sample rate is
    // not compared.
    const bool same = c.wFormatTag == m.wFormatTag && c.wBitsPerSample == m.wBitsPerSample &&
                      c.nChannels == m.nChannels && c.nBlockAlign == m.nBlockAlign;
    ClipWave.Size = 0;
    // A file that does not match leaves the clip empty, and the user is told why.
    if (same) {
        ClipWave.Grow(static_cast<std::int64_t>(read.sound.data.size()));
        std::copy(read.sound.data.begin(), read.sound.data.end(), ClipWave.bytes.begin());
        ClipWave.Size = static_cast<std::int32_t>(read.sound.data.size());
    }
    clipSummary_.Build(SampleLayout::Of(MainFormatHead), {ClipWave.data(), static_cast<std::size_t>(ClipWave.Size)});
    ResetDrawClip();
    if (!same) fe_.Tell("音声データと違うタイプで録音したファイルです", "Error", Icon::Error);
    fe_.ViewChanged();
}

}  // namespace murmex::editor
