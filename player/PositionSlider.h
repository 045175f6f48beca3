// The player's position slider: 0 to 10000 of the file's length. A left
// click anywhere on the bar takes the thumb there at once (and holds it,
// as a drag does), and assistive tools read its value as the time it stands
// for, not as the raw number.
#pragma once

#include <QSlider>
#include <QString>

namespace murmex::player {

class PositionSlider : public QSlider {
    Q_OBJECT
public:
    explicit PositionSlider(QWidget* parent = nullptr);

    // The time the thumb stands for, as the window shows it.
    void SetTimeText(const QString& text);
    const QString& TimeText() const { return timeText_; }

private:
    QString timeText_;
};

}  // namespace murmex::player
