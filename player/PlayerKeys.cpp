#include "PlayerKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

namespace murmex::player {

PlayerKeys::PlayerKeys(QWidget* window, Actions actions)
    : QObject(window), window_(window), actions_(std::move(actions)) {
    // Seen before the focused widget (a slider, the time) takes the key.
    qApp->installEventFilter(this);
}

bool PlayerKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The menu bar, walked with the keys after Alt, keeps its arrows.
    if (!widget || widget->window() != window_ || qobject_cast<QMenuBar*>(widget)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    switch (key->key()) {
    case Qt::Key_Space:
        if (qobject_cast<QAbstractButton*>(widget)) return false;
        actions_.playOrPause();
        return true;
    case Qt::Key_Left:
        actions_.seekBy(-kSeekSeconds);
        return true;
    case Qt::Key_Right:
        actions_.seekBy(kSeekSeconds);
        return true;
    default:
        return false;
    }
}

}  // namespace murmex::player
