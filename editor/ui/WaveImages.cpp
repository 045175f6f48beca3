/*
 * Draws the waveform pictures into RGB32 images and XORs marks into them. Every picture starts as
 * a background fill with a centre line in the pen colour, then its levels or its trace are drawn
 * over that.
 */
#include "WaveImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace murmex::editor::ui {

namespace {

QImage Blank(QSize size, const WaveColours& colours) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colours.background);
    QPainter p(&image);
    p.setPen(colours.pen);
    p.drawLine(0, size.height() / 2, size.width() - 1, size.height() / 2);
    return image;
}

}  // namespace

int LevelY(int level, int height) {
    // Level 255 maps to y 0 and level 0 to y = height. For example, with height 100 and level 128,
    // 128*100/255 is 50.2, which rounds to 50, so y is 50.
    return height - static_cast<int>(std::nearbyint(static_cast<double>(level) * height / 255.0));
}

QImage DrawLevels(const std::vector<LevelPair>& levels, QSize size, const WaveColours& colours) {
    QImage image = Blank(size, colours);
    QPainter p(&image);
    p.setPen(colours.pen);
    // Levels past the image width, or columns with no level, are left blank.
    const int columns = std::min<int>(static_cast<int>(levels.size()), size.width());
    for (int x = 0; x < columns; ++x) {
        const int top = LevelY(levels[x].high, size.height());
        const int bottom = LevelY(levels[x].low, size.height());
        if (top == bottom) p.drawPoint(x, top);
        else p.drawLine(x, top, x, bottom);
    }
    return image;
}

QImage DrawRecordTrace(const std::vector<std::uint8_t>& trace, QSize size) {
    QImage image = Blank(size, kMainColours);
    QPainter p(&image);
    p.setPen(kMainColours.pen);
    // Each sample takes two pixels. Drawing stops once a segment would start at or past the right
    // edge, or when fewer than two samples remain.
    for (std::size_t k = 0; k + 1 < trace.size() && static_cast<int>(2 * k) < size.width(); ++k) {
        const int x = static_cast<int>(2 * k);
        p.drawLine(x, LevelY(trace[k], size.height()), x + 2, LevelY(trace[k + 1], size.height()));
    }
    return image;
}

void XorColumns(QImage& image, int first, int last, QRgb rgb) {
    first = std::max(first, 0);
    last = std::min(last, image.width() - 1);
    // Only the colour bits are XORed, so the alpha byte stays as it is.
    const QRgb bits = rgb & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // If clipping leaves first above last, no column is touched.
        for (int x = first; x <= last; ++x) line[x] ^= bits;
    }
}

}  // namespace murmex::editor::ui
