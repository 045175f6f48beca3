// The main window's input: keys before the controls, the mouse in the
// waveform, dragging the window by its background with the clipboard window
// docked above, and minimizing and closing.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "ClipBordWindow.h"
#include "EditorWindow.h"
#include "StatusWindow.h"
#include "WavePicture.h"
#include "WindowDocking.h"

namespace murmex::editor::ui {

namespace {

// Only left and right are told apart; the middle button and any other button become Other.
MouseButton Button(Qt::MouseButton button) {
    if (button == Qt::LeftButton) return MouseButton::Left;
    if (button == Qt::RightButton) return MouseButton::Right;
    return MouseButton::Other;
}

}  // namespace

// Each handler first checks the session's waveMouse flag, so the picture ignores the mouse while
// that flag is off. A right press opens the popup right after the session sees it. On a release,
// MouseUp's result decides whether the popup opens.
void EditorWindow::WirePicture() {
    picWaveGrp_->pressed = [this](Qt::MouseButton button, int column) {
        if (!session_->Commands().waveMouse) return;
        session_->MouseDown(Button(button), column);
        if (button == Qt::RightButton) OpenPopup();
    };
    picWaveGrp_->moved = [this](int column) {
        if (session_->Commands().waveMouse) session_->MouseMove(column);
    };
    picWaveGrp_->released = [this](Qt::MouseButton button, int column) {
        if (session_->Commands().waveMouse && session_->MouseUp(Button(button), column)) OpenPopup();
    };
}

void EditorWindow::OpenPopup() {
    // Controls are refreshed before the menu opens, so it shows states computed for the session as
    // it is now.
    RefreshControls();
    popup_->popup(QCursor::pos());
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
    // Catches key presses and releases meant for any widget of this window, except the menu bar,
    // before that widget sees them. A true result from HandleKey consumes the event. Without a
    // session, keys pass through.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The menu bar keeps its own arrows while it is being walked with the keys.
    if (key && widget && widget->window() == this && !qobject_cast<QMenuBar*>(widget) && session_)
        return HandleKey(static_cast<QKeyEvent*>(event));
    return QMainWindow::eventFilter(watched, event);
}

// The window's keys, before any control sees them: Space plays or stops,
// the arrows move the caret, Shift with them the selection's end.
bool EditorWindow::HandleKey(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // The keypad flag is left out of the test so keypad arrows count. Ctrl, Alt or Meta make the
    // key pass on to the controls.
    const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
    if (event->type() == QEvent::KeyRelease) {
        // A real Shift release (not an autorepeat) is told to the session. Releases are never
        // consumed.
        if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) session_->ShiftReleased();
        return false;
    }
    if (!plain) return false;
    switch (event->key()) {
    case Qt::Key_Space:
        // Shift+Space is left to the controls.
        if (shift) return false;
        session_->KeySpace();
        return true;
    case Qt::Key_Left:
        session_->KeyLeft(shift);
        return true;
    case Qt::Key_Right:
        session_->KeyRight(shift);
        return true;
    default:
        return false;
    }
}

// Acts as if one key combination, given as text such as "Ctrl+S", were pressed. An action with
// that shortcut wins and returns true even when it is disabled and does nothing. Otherwise a press
// and a release are sent to this window. Empty text, or text with more than one combination,
// returns false.
bool EditorWindow::PressKey(const QString& key) {
    const QKeySequence sequence = QKeySequence::fromString(key.trimmed());
    if (sequence.isEmpty() || sequence.count() != 1) return false;
    RefreshControls();
    for (QAction* action : findChildren<QAction*>())
        if (action->shortcut() == sequence) {
            if (action->isEnabled()) action->trigger();
            return true;
        }
    const QKeyCombination combination = sequence[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(this, &press);
    QApplication::sendEvent(this, &release);
    // A shifted combination also gets its own Shift release, because the session hears
    // ShiftReleased only from Key_Shift releases.
    if (combination.keyboardModifiers() & Qt::ShiftModifier) {
        QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(this, &shiftUp);
    }
    return true;
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // When the session refuses, the window stays open. Otherwise the clipboard and progress
    // windows are hidden and the session is shut down before the close is accepted.
    if (!session_->CloseRequested()) {
        event->ignore();
        return;
    }
    clip_->HideQuietly();
    status_->Finish();
    session_->Shutdown();
    event->accept();
}

void EditorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only state changes while the clipboard window is visible matter here.
    if (event->type() != QEvent::WindowStateChange || !clip_->isVisible()) return;
    // The clipboard window is minimized and restored with the main window.
    const bool minimized = isMinimized();
    if (minimized != clip_->isMinimized())
        clip_->setWindowState(minimized ? (clip_->windowState() | Qt::WindowMinimized)
                                        : (clip_->windowState() & ~Qt::WindowMinimized));
}

void EditorWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (!followingClip_) DockClipWindow();
}

// Background drags go to drag_. Presses that a child widget such as the waveform picture accepts
// do not reach this handler.
void EditorWindow::mousePressEvent(QMouseEvent* event) { drag_.Press(*this, *event); }

void EditorWindow::mouseMoveEvent(QMouseEvent* event) { drag_.Move(*this, *event); }

void EditorWindow::mouseReleaseEvent(QMouseEvent*) { drag_.Release(); }

}  // namespace murmex::editor::ui
