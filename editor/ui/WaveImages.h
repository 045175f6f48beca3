// The editor's pictures as images: a waveform drawn from per-column levels
// (picBtMapWave, picBtMapClp), the live recording trace, and the marks laid
// over a copy (picBtMapWaveB): the selection as a band and the caret, the
// drag line and the play cursors as lines, each XOR-ed into the picture so
// that whatever lies under them stays readable.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

#include "WaveSummary.h"

namespace murmex::editor::ui {

struct WaveColours {
    QColor background;
    QColor pen;
};
inline const WaveColours kMainColours{QColor(0, 0, 0), QColor(0, 255, 0)};
inline const WaveColours kClipColours{QColor(255, 224, 192), QColor(0, 192, 0)};
inline constexpr QRgb kSelectionXor = qRgb(15, 14, 175);
inline constexpr QRgb kCaretXor = qRgb(0, 255, 0);

// Level v (0..255) drawn at y = H - round(v * H / 255).
int LevelY(int level, int height);

// A centre line and, per column x, a vertical line between the levels of
// levels[x] (a point when they meet).
QImage DrawLevels(const std::vector<LevelPair>& levels, QSize size, const WaveColours& colours);
// The trace of the last input buffer while recording: lines from
// (2k, y(trace[k])) to (2k + 2, y(trace[k + 1])).
QImage DrawRecordTrace(const std::vector<std::uint8_t>& trace, QSize size);

// XORs `rgb` into columns first..last (inclusive, clipped to the image).
void XorColumns(QImage& image, int first, int last, QRgb rgb);

}  // namespace murmex::editor::ui
