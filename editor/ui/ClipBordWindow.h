// The clipboard window (frmClipBordWindow): the editor's own clipboard as a
// waveform (picWaveClip), docked above the main window, with one menu (play,
// stop, save, load). A press of any mouse button in the picture opens that
// menu as a pop-up; dragging the window's background moves it, and the main
// window follows. The owner wires the menu's actions to the session.
#pragma once

#include <QMainWindow>
#include <QPoint>

#include "BackgroundDrag.h"

class QAction;
class QMenu;
class QMenuBar;

namespace murmex::editor::ui {

class WavePicture;

class ClipBordWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ClipBordWindow(QWidget* owner);

    WavePicture* Picture() const { return picWaveClip_; }
    QMenu* Menu() const { return menu_; }
    QAction* PlayAction() const { return play_; }
    QAction* StopAction() const { return stop_; }
    QAction* SaveAction() const { return save_; }
    QAction* LoadAction() const { return load_; }

    // Hides the window without counting it as the user's close.
    void HideQuietly();

signals:
    // The user closed the window with its close box.
    void ClosedByUser();
    // The user pressed the left button on the background (a drag begins).
    void DragStarted();
    // The user dragged the window to a new place (frame position).
    void DraggedTo(QPoint topLeft);
    // The window was minimized or restored.
    void WindowStateChanged(Qt::WindowStates states);
    // The menu is about to open (from the menu bar or the picture).
    void MenuAboutToShow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WavePicture* picWaveClip_;
    QMenuBar* menuBar_;
    QMenu* menu_;
    QAction *play_, *stop_, *save_, *load_;
    bool quietHide_ = false;
    BackgroundDrag drag_;
};

}  // namespace murmex::editor::ui
