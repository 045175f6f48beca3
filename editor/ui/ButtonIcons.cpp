/*
 * Draws each button picture into a transparent, antialiased 24 by 24 pixmap and wraps it in a
 * QIcon. DrawButtonIcon picks one drawing helper per ButtonPicture value. Each helper sets its own
 * pen and brush before drawing, so no helper depends on the painter state another left behind. All
 * coordinates are pixels inside that square.
 */
#include "ButtonIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace murmex::editor::ui {

namespace {

// The pixmap's edge in pixels; every helper's coordinates assume a 0 to 24 square.
constexpr int kSize = 24;
const QColor kInk(40, 40, 40);

void Folder(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(3, 7, 18, 13);
    p.drawRect(3, 5, 7, 3);
    p.setBrush(QColor(250, 220, 120));
    // The front flap is drawn after the body and the tab, so its lighter fill covers their lower
    // part.
    p.drawPolygon(QPolygon({{3, 20}, {7, 11}, {23, 11}, {20, 20}}));
}

void Disk(QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(60, 90, 170));
    p.drawRect(3, 3, 18, 18);
    p.setBrush(Qt::white);
    p.drawRect(6, 3, 12, 7);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(7, 14, 10, 7);
    // a pen: "as" a new name
    p.setPen(QPen(QColor(200, 40, 40), 2));
    p.drawLine(14, 21, 22, 13);
}

void Triangle(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 140, 40));
    // A right-pointing triangle with its tip at x 20, centred on the middle row y 12.
    p.drawPolygon(QPolygon({{7, 4}, {20, 12}, {7, 20}}));
}

void Square(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(6, 6, 12, 12);
}

void Bars(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(6, 5, 4, 14);
    p.drawRect(14, 5, 4, 14);
}

void Dot(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    // A circle of radius 7 centred in the 24-pixel square.
    p.drawEllipse(QPointF(12, 12), 7, 7);
}

void Loop(QPainter& p, bool on) {
    // Green when looping is on and grey when off; the arc and its arrowhead share this colour.
    const QColor colour = on ? QColor(30, 140, 40) : QColor(150, 150, 150);
    p.setPen(QPen(colour, 2.5));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree: the arc starts at 30° and sweeps 300°
    // counterclockwise, which leaves a 60° gap on the right where the arrowhead sits.
    p.drawArc(QRectF(4, 5, 16, 14), 30 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({{17.5, 3}, {22.5, 8.5}, {15.5, 10}}));
}

void Wave(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A black band from y 2 to y 22 behind the green trace.
    p.drawRect(0, 2, 24, 20);
    p.setPen(QPen(QColor(0, 255, 0), 1.5));
    QPainterPath path;
    path.moveTo(1, 12);
    const int heights[] = {3, 7, 2, 9, 5, 8, 3, 6, 2};
    for (int i = 0; i < 9; ++i) {
        path.lineTo(2 + i * 2.5, 12 - heights[i]);
        path.lineTo(3.25 + i * 2.5, 12 + heights[i]);
    }
    path.lineTo(23, 12);
    p.drawPath(path);
}

}  // namespace

QIcon DrawButtonIcon(ButtonPicture picture) {
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case ButtonPicture::Open: Folder(p); break;
    case ButtonPicture::SaveAs: Disk(p); break;
    case ButtonPicture::Play: Triangle(p); break;
    case ButtonPicture::Stop: Square(p); break;
    case ButtonPicture::Pause: Bars(p); break;
    case ButtonPicture::Record: Dot(p); break;
    case ButtonPicture::LoopOff: Loop(p, false); break;
    case ButtonPicture::LoopOn: Loop(p, true); break;
    case ButtonPicture::Program: Wave(p); break;
    }
    // The painter is ended before the pixmap becomes an icon, so the drawing is finished when it
    // is copied.
    p.end();
    return QIcon(pixmap);
}

}  // namespace murmex::editor::ui
