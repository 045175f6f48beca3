// A picture box for a waveform: shows an image at its own size in pixels and
// hands mouse presses, moves with a button held and releases to its owner
// with the pixel column (which may lie outside the picture while dragging).
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace murmex::editor::ui {

class WavePicture : public QWidget {
    Q_OBJECT
public:
    explicit WavePicture(QWidget* parent = nullptr);

    void SetImage(QImage image);
    const QImage& Image() const { return image_; }

    std::function<void(Qt::MouseButton, int column)> pressed;
    std::function<void(int column)> moved;
    std::function<void(Qt::MouseButton, int column)> released;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
};

}  // namespace murmex::editor::ui
