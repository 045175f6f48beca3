// What the editor's session asks of the window system. The Qt windows answer
// with dialogs and widgets; tests answer from a script. Every call comes on
// the session's (the user interface's) thread.
#pragma once

#include <optional>
#include <string>

#include "vexdll.h"

namespace murmex::editor {

enum class Answer { Yes, No, Cancel };
enum class Buttons { YesNo, YesNoCancel };
enum class Icon { None, Question, Error, Information };
enum class FileDialog { Main, Clip };  // cmdgbx1 / cmdgbx2 (each keeps its folder)
enum class FileMode { Open, Save };    // Save asks before overwriting

class EditorFrontEnd {
public:
    virtual ~EditorFrontEnd() = default;

    // Boxes. Texts and captions come from the session as the user sees them
    // (UTF-8); a front end may translate them.
    virtual Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) = 0;
    virtual void Tell(const std::string& text, const std::string& caption, Icon icon) = 0;

    // A file dialog ("*.wav" filter, default extension ".wav"); nullopt when
    // cancelled.
    virtual std::optional<std::string> ChooseFile(FileDialog dialog, FileMode mode, const std::string& title) = 0;
    // Both buffers are empty after a dialog: later dialogs start wherever the
    // system puts them.
    virtual void ForgetDialogFolders() {}

    // The progress window (non-modal; the work goes on on this thread).
    virtual void ShowProgress(const std::string& caption, int maximum) = 0;
    virtual void SetProgress(int value) = 0;
    virtual void HideProgress() = 0;

    // Window captions.
    virtual void SetMainCaption(const std::string& caption) = 0;
    virtual void SetClipCaption(const std::string& caption) = 0;

    // The clipboard window: restore it from minimized and show it docked
    // above the main window, or hide it.
    virtual void ShowClipWindow() = 0;
    virtual void HideClipWindow() = 0;

    // Redraw requests. MainWaveChanged / ClipWaveChanged: the off-screen
    // waveform is to be drawn anew from the session's levels.
    // ViewChanged: selection, cursors, time text, button states or the live
    // recording trace changed; repaint from the session's state (cheap).
    virtual void MainWaveChanged() = 0;
    virtual void ClipWaveChanged() = 0;
    virtual void ViewChanged() = 0;

    // The owner window handed to the legacy library (clipboard copies).
    virtual VexWindow OwnerWindow() { return nullptr; }
};

}  // namespace murmex::editor
