// Where the editor's windows go relative to each other: the clipboard window
// docked directly above the main window (same left edge, its bottom at the
// main window's top) and the progress window centred over the main window.
// Sizes in the original's twips become pixels at 15 twips per pixel.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace murmex::editor::ui {

constexpr int kTwipsPerPixel = 15;
constexpr int Twips(int twips) { return twips / kTwipsPerPixel; }

// Top left of the clipboard window's frame docked above `mainFrame`.
QPoint DockedAbove(const QRect& mainFrame, const QSize& clipFrame);
// Top left of the main window's frame under a clipboard window at `clipFrame`.
QPoint DockedBelow(const QRect& clipFrame);
// Top left of a frame of `size` centred over `frame`.
QPoint CentredOver(const QRect& frame, const QSize& size);

}  // namespace murmex::editor::ui
