// Moving a window by pressing the left button on its background and
// dragging: the window follows the pointer's movement.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace murmex::editor::ui {

class BackgroundDrag {
public:
    // True when a drag began (a left button press).
    bool Press(const QWidget& window, const QMouseEvent& event);
    // True when the window moved.
    bool Move(QWidget& window, const QMouseEvent& event);
    void Release() { active_ = false; }

private:
    bool active_ = false;
    QPoint pointerStart_, windowStart_;
};

}  // namespace murmex::editor::ui
