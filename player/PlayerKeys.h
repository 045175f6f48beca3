// The player's keys that work wherever the focus is in its window: Space
// plays or pauses (a focused button keeps Space for itself), Left and
// Right move the sound five seconds back or on. The menu bar, menus and
// boxes keep their keys.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace murmex::player {

class PlayerKeys : public QObject {
public:
    struct Actions {
        std::function<void()> playOrPause;
        std::function<void(int seconds)> seekBy;
    };
    static constexpr int kSeekSeconds = 5;

    PlayerKeys(QWidget* window, Actions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    Actions actions_;
};

}  // namespace murmex::player
