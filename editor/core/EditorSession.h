// The wave editor's document and commands, free of any window system: the
// sound buffers and formats, the selection, files, recording and playback
// through the legacy library, the edit commands with undo, and the state of
// every button and menu item. The front end forwards clicks, keys, mouse
// events in the waveform and its two timers, and draws from the queries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EditorFrontEnd.h"
#include "SoundBuffer.h"
#include "Selection.h"
#include "SoundFile.h"
#include "UndoHistory.h"
#include "VexLibrary.h"
#include "WaveSummary.h"

namespace murmex::editor {

// Which commands are enabled right now (computed from the state each time,
// so a shortcut can never run a command its menu would show disabled).
struct CommandStates {
    bool play = false, pause = false, stop = false, record = true, waveMouse = true;
    bool cut = false, copy = false, paste = false, del = false, undo = false, redo = false;
    bool save = false, saveAs = false, saveGsm = false, compressedSave = false;
    bool saveClip = false, showClipWindow = false;
    bool clipPlay = false, clipStop = false;  // clipboard window's menu
};

enum class SaveResult { Nothing = 0, Saved = 1, Failed = 2 };  // 2 also: cancelled
enum class MouseButton { Left, Right, Other };

class EditorSession {
public:
    using Clock = std::function<std::uint32_t()>;
    static constexpr int kPictureWidth = 404;  // 6060 twips at 15 per pixel
    static constexpr int kPictureHeight = 68;  // 1020 twips
    static constexpr int kClipPictureHeight = 36;  // 540 twips

    // The library must outlive the session. `clock` is the millisecond clock
    // (default: the suite's timeGetTime). The constructor calls nothing on the
    // front end; the destructor closes open devices (no front-end calls either).
    EditorSession(const VexLibrary& vex, EditorFrontEnd& frontEnd, Clock clock = {});
    ~EditorSession();  // closes open devices
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Picture widths in pixels (defaults kPictureWidth); resize the maps.
    void SetPictureWidths(int mainWidth, int clipWidth);

    // ---- files
    void FileOpenRutin();                   // Open button / menu
    bool OpenFile(const std::string& path); // command line; false: not opened (told)
    void FileSaveRutin();
    SaveResult FileSaveAsRutin();
    void FileSaveAsGsmRutin();              // tag 49
    void FileSaveAsTSRutin();               // "圧縮保存", tag 34

    // ---- sound
    void clickSndPlay();   // Play button, pop-up "再生"
    void clickSndPause();
    void clickSndStop();   // Stop button, pop-up "停止"
    void clickSndRecord();
    void ToggleLoop();
    void KeySpace();       // Space without Shift
    void Tick53();         // timr1, every 53 ms
    void Tick10();         // tmrClip, every 10 ms

    // ---- waveform mouse (columns of the main picture) and keys
    void MouseDown(MouseButton button, int column);
    void MouseMove(int column);            // with a button held
    // true: open the pop-up menu now (a stretch was selected)
    bool MouseUp(MouseButton button, int column);
    void KeyLeft(bool shift);
    void KeyRight(bool shift);
    void ShiftReleased();

    // ---- edit (each refuses when not enabled)
    void CutRutin();
    void CopyRutin();
    void PasteRutin();
    void DeleteRutin();
    void Undo();
    void Redo();

    // ---- clipboard window
    void ShowClipWindowCommand();  // "クリップボード"
    void ClipWindowClosedOrHidden(); // close box, its Minimize / Exit: ClipViewEnabled
    void ClipPlay();
    void ClickClipStop();
    SaveResult FileSaveAsClip();   // also the main window's "Save ClipBord"
    void LoadClipboard();          // asks, then FileOpenClipRutin
    void FileOpenClipRutin();

    // ---- leaving
    bool ExitCommand();   // "閉じる(&X)" / Exit: true when the window may close
    bool CloseRequested(); // the window's close: true when it may close
    void Shutdown();      // close devices (also done by the destructor)

    // ---- what the front end draws and shows
    CommandStates Commands() const;
    std::vector<LevelPair> MainLevels() const;   // one pair per main column (W)
    std::vector<LevelPair> ClipLevels() const;   // one pair per clip column (Wc)
    const Selection& Select() const { return sel_; }
    bool HasSelection() const { return sel_.HasRange(); }
    int DragColumn() const { return dragColumn_; }  // -1: no drag line
    int PlayCursorColumn() const { return playCursor_; }  // -1: none
    int ClipCursorColumn() const { return clipCursor_; }  // -1: none
    const std::string& TimeText() const { return timeText_; }  // labTime
    bool Recording() const { return recording_; }
    bool Playing() const { return playing_; }  // main playback, also while paused
    bool Paused() const { return paused_; }
    bool ClipPlaying() const { return clipPlaying_; }
    // Live trace while recording: W/2 + 2 levels b(k); draw lines from
    // (2k, y(b(k))) to (2k + 2, y(b(k + 1))). Empty when not recording.
    std::vector<std::uint8_t> RecordTrace() const;
    std::string Description() const;  // "00:03:00 - 00:09:00, bytes 24000-72000 of 240000"

    // ---- state (names as the program always had them)
    SoundBuffer MainWave{480000}, ClipWave{240000}, WorkWave{480000};
    std::vector<std::uint8_t> MainFormat = std::vector<std::uint8_t>(51);
    WAVEFORMATEX MainFormatHead{}, ClipFormatHead{};
    std::vector<std::uint8_t> ScratchFormat = std::vector<std::uint8_t>(51);
    static const WAVEFORMATEX RecordFormat;
    std::string FilePath;
    bool Dirty = false;
    bool LoopOn = false;
    bool ClipViewEnabled = false;
    std::vector<std::int32_t> MainColumns, ClipColumns;

    // Folder a recording goes into: $XDG_MUSIC_DIR, the XDG user-dirs MUSIC
    // entry, ~/Music, else the home folder.
    static std::string RecordingFolder();

private:
    // drawing and state
    void ResetDrawMain();
    void ResetDrawClip();
    void ReDrawWave();
    void ShowTime(std::int64_t position);
    void InstallMainSound(std::vector<std::uint8_t> format, std::vector<std::uint8_t> data);
    void ShowOrHideClipWindow();
    MoveContext Moves() const;
    // files
    bool OpenChosen(const std::string& path);
    // Reads a file with the progress window; a failure is told.
    SoundFileResult ReadWithProgress(const std::string& path, bool decode);
    SaveResult WriteSound(const std::string& path, const std::vector<std::uint8_t>& format,
                          const std::uint8_t* data, std::int32_t length);
    std::optional<std::string> ChooseFile(FileDialog dialog, FileMode mode, const std::string& title);
    void SaveCompressed(std::uint16_t tag);
    bool FileReOpenRutin();
    // sound
    bool OpenOutput();
    bool CloseOutput();
    bool StartPlay(SoundBuffer& sound, std::uint32_t start, std::uint32_t end);
    bool PlayDone() const;
    void StopMainPlayback();
    void StopRecording();
    void PlayMainStretch();
    void TellDeviceError(bool output, std::uint32_t code);
    // edits
    void StopForEdit();
    void ReplaceMain(std::int64_t at, std::int64_t removeLength, const std::uint8_t* insert, std::int64_t insertLength);
    // The selection's byte range [lo, hi), kept inside the sound.
    std::pair<std::int64_t, std::int64_t> SelectedBytes() const;
    void PlaceSelection(std::int64_t start, std::int64_t end);
    void CopyToClip();
    void ApplyStep(const EditStep& step, bool undo);

    const VexLibrary& vex_;
    EditorFrontEnd& fe_;
    Clock clock_;
    Selection sel_;
    UndoHistory undo_;
    WaveSummary mainSummary_, clipSummary_;
    int mainWidth_ = kPictureWidth, clipWidth_ = kPictureWidth;
    int dragColumn_ = -1, playCursor_ = -1, clipCursor_ = -1;
    std::string timeText_ = "00:00:00 / 00:00:00";
    bool recording_ = false, playing_ = false, paused_ = false, clipPlaying_ = false;
    HWAVEOUT waveOut_ = nullptr;
    HWAVEIN waveIn_ = nullptr;
    WaveOutPlayState playState_{};
    WaveInRecordState recordState_{};
    std::array<char, 4000> RecordBuffer_{};
    std::uint32_t playStart_ = 0, pauseStart_ = 0, recordStart_ = 0, clipPlayStart_ = 0;
};

}  // namespace murmex::editor
