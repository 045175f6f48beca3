/*
 * Shows a prepared image and turns mouse events into pixel columns, passing them to whichever
 * callbacks the owner has set.
 */
#include "WavePicture.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace murmex::editor::ui {

namespace {

// floor keeps positions left of the picture negative: x -0.5 becomes column -1, not 0.
int Column(const QMouseEvent* event) { return static_cast<int>(std::floor(event->position().x())); }

}  // namespace

WavePicture::WavePicture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WavePicture::SetImage(QImage image) {
    image_ = std::move(image);
    update();
}

void WavePicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void WavePicture::mousePressEvent(QMouseEvent* event) {
    if (pressed) pressed(event->button(), Column(event));
}

void WavePicture::mouseMoveEvent(QMouseEvent* event) {
    // Moves with no button held are ignored.
    if (event->buttons() != Qt::NoButton && moved) moved(Column(event));
}

void WavePicture::mouseReleaseEvent(QMouseEvent* event) {
    if (released) released(event->button(), Column(event));
}

}  // namespace murmex::editor::ui
