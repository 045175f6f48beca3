// The player's window: the position slider, Play, Pause and Stop, the time
// display and the volume slider over one PlaybackEngine, with the File,
// Option and Help menus. The buttons follow the engine's state.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

#include "CodecLibrary.h"
#include "PlaybackEngine.h"
#include "PlayerAutomation.h"

class QAction;
class QCloseEvent;
class QLineEdit;
class QPushButton;
class QSlider;

namespace murmex::player {

class PositionSlider;

class PlayerWindow : public QMainWindow, public PlayerView {
    Q_OBJECT
public:
    // quiet: boxes go to stderr only (an unattended run).
    explicit PlayerWindow(bool quiet = false, QWidget* parent = nullptr);
    ~PlayerWindow() override;

    // Opens an MXD file; false when it was not opened (a box said why).
    bool OpenPath(const QString& path);
    // The same for a path as the file system's bytes, which need not be
    // valid in any encoding (the command line's path).
    bool OpenLocalPath(const QByteArray& path);
    PlaybackEngine& Engine() { return *engine_; }
    // Every box's text also goes to stderr; in a quiet window only there.
    enum class BoxTiming { Now, AfterThisCall };
    void ShowBox(QWidget* owner, const QString& caption, const QString& text, BoxTiming timing = BoxTiming::Now);

    // While a client holds the player, closing hides the window; when the
    // last hold ends with the window hidden, the program ends.
    void SetAutomation(PlayerAutomation* automation);
    // A volume for this run only (the command line's); the user's own
    // moves of the slider are kept for the next run.
    void SetVolumeSlider(int value);
    void SetRepeatChecked(bool on);

    // The commands, as the menus and buttons run them.
    void OpenCommand();
    void ExitCommand();
    void RepeatCommand();
    void AboutCommand();
    void PlayCommand();
    void PauseCommand();
    void StopCommand();
    void BufferFillCommand();
    // Space: Play, or Pause while playing.
    void PlayOrPauseCommand();
    // Left and Right: the sound `seconds` back or on.
    void SeekByCommand(int seconds);

    // PlayerView
    void RequestBufferFill() override;
    void ShowTime(const std::string& text, int positionSliderValue) override;
    bool Dragging() const override;
    void ShowDeviceError(const std::string& text) override;
    void TransportChanged() override;

signals:
    // Playback ended at the end of the file (not by Stop or Pause).
    void PlaybackEnded();
    void DeviceFailed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void UpdateButtons();
    bool LoadCarriedCodec();
    void PositionChanged(int value);
    void PositionReleased();
    void SetTimeText(const QString& text);
    bool ChordHeld() const;
    void ShowFrameStatistics();

    bool quiet_;
    CodecLibrary codec_;
    std::unique_ptr<PlaybackEngine> engine_;
    QTimer tick_;
    PositionSlider* position_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLineEdit* time_ = nullptr;
    QSlider* volume_ = nullptr;
    QAction* repeat_ = nullptr;
    bool keepVolume_ = true;  // the volume slider's moves are the user's
    Qt::KeyboardModifiers playModifiers_;  // held while Play was pressed
    PlayerAutomation* automation_ = nullptr;
};

}  // namespace murmex::player
