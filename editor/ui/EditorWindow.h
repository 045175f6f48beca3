// The editor's main window (frmMain): the waveform (picWaveGrp), the
// buttons Open, Save As, Play, Stop, Pause, Record and Loop, the time
// display (labTime) and the File, Edit, Control and About menus, over one
// EditorSession. The window answers the session's questions (boxes, file
// dialogs, the progress window, the clipboard window) and draws what the
// session says: the waveform into picBtMapWave when the sound changes, and
// the selection, caret and cursors over a copy of it (picBtMapWaveB).
// Keys reach the window before its controls; dragging the window's
// background moves it, with the clipboard window docked above.
#pragma once

#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <deque>
#include <functional>
#include <memory>

#include "BackgroundDrag.h"
#include "EditorFrontEnd.h"
#include "EditorSession.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace murmex::editor::ui {

class ClipBordWindow;
class StatusWindow;
class WavePicture;

class EditorWindow : public QMainWindow, public EditorFrontEnd {
    Q_OBJECT
public:
    // The library must outlive the window.
    explicit EditorWindow(const VexLibrary& vex, QWidget* parent = nullptr);
    ~EditorWindow() override;

    EditorSession& Session() { return *session_; }
    ClipBordWindow* ClipWindow() const { return clip_; }
    StatusWindow* Status() const { return status_; }
    WavePicture* Waveform() const { return picWaveGrp_; }
    QMenu* PopupMenu() const { return popup_; }
    const QImage& WaveBitmap() const { return picBtMapWave_; }

    // The commands behind the menus that are more than one session call.
    void AboutCommand();
    void ExitCommand();
    // Unattended: boxes go to stderr (questions answered No or Cancel) and
    // file dialogs take the paths given here instead of asking.
    void SetUnattended(bool on) { unattended_ = on; }
    void AnswerFileDialogWith(std::string path) { unattendedFiles_.push_back(std::move(path)); }
    // Presses a key in the window as the user does: an enabled menu item's
    // shortcut runs that item, other keys go to the window. False when the
    // text names no key.
    bool PressKey(const QString& key);

    // The text of the last box the session showed (for the command line's
    // message when a file does not open).
    const std::string& LastMessage() const { return lastMessage_; }

    // Brings every button, menu item and the time display in step with the
    // session (the session's ViewChanged does this too).
    void RefreshControls();

    // EditorFrontEnd
    Answer Ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon) override;
    void Tell(const std::string& text, const std::string& caption, Icon icon) override;
    std::optional<std::string> ChooseFile(FileDialog dialog, FileMode mode, const std::string& title) override;
    void ForgetDialogFolders() override;
    void ShowProgress(const std::string& caption, int maximum) override;
    void SetProgress(int value) override;
    void HideProgress() override;
    void SetMainCaption(const std::string& caption) override;
    void SetClipCaption(const std::string& caption) override;
    void ShowClipWindow() override;
    void HideClipWindow() override;
    void MainWaveChanged() override;
    void ClipWaveChanged() override;
    void ViewChanged() override;
    VexWindow OwnerWindow() override { return static_cast<QWidget*>(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QToolButton* AddButton(const char* name, const QIcon& icon, const QString& tip, QRect twips,
                           std::function<void()> command);
    QAction* AddAction(QMenu* menu, const char* name, const QString& text, std::function<void()> command,
                       const QKeySequence& shortcut = {});
    void BuildControls();
    void BuildMenus();
    void WireClipWindow();
    void WirePicture();
    bool HandleKey(QKeyEvent* event);
    void OpenPopup();
    void DockClipWindow();
    void ComposeMainPicture();
    void ComposeClipPicture();

    std::unique_ptr<EditorSession> session_;
    WavePicture* picWaveGrp_ = nullptr;
    QToolButton *cmdFileOpen_ = nullptr, *cmdFileSaveAs_ = nullptr, *cmdSndPlay_ = nullptr, *cmdSndStop_ = nullptr,
                *cmdSndPause_ = nullptr, *cmdSndRecord_ = nullptr, *cmdLoop_ = nullptr;
    QLabel* labTime_ = nullptr;
    QIcon loopOffIcon_, loopOnIcon_;  // cmdLoopImage
    QMenu* popup_ = nullptr;
    struct Actions {
        QAction *open, *save, *saveAs, *compressedSave, *saveGsm, *close;
        QAction *cut, *copy, *paste, *del, *undo, *redo, *clipboard, *about, *play, *stop;
    } act_{};
    ClipBordWindow* clip_ = nullptr;
    StatusWindow* status_ = nullptr;
    QImage picBtMapWave_, picBtMapClp_;
    QTimer timr1_, tmrClip_;
    std::array<QString, 2> dialogFolders_;  // cmdgbx1, cmdgbx2
    BackgroundDrag drag_;
    bool followingClip_ = false;
    bool unattended_ = false;
    std::string lastMessage_;
    std::deque<std::string> unattendedFiles_;
};

}  // namespace murmex::editor::ui
