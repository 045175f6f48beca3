/*
 * Records the pointer's and the window's frame positions at a press, and while a left-button drag
 * is active each move puts the window at its start plus the pointer's travel, until Release.
 */
#include "BackgroundDrag.h"

#include <QMouseEvent>
#include <QWidget>

namespace murmex::editor::ui {

bool BackgroundDrag::Press(const QWidget& window, const QMouseEvent& event) {
    active_ = event.button() == Qt::LeftButton;
    pointerStart_ = event.globalPosition().toPoint();
    windowStart_ = window.frameGeometry().topLeft();
    return active_;
}

bool BackgroundDrag::Move(QWidget& window, const QMouseEvent& event) {
    if (!active_) return false;
    window.move(windowStart_ + (event.globalPosition().toPoint() - pointerStart_));
    return true;
}

}  // namespace murmex::editor::ui
