/*
 * Computes top-left points that place one window's frame relative to another's.
 */
#include "WindowDocking.h"

namespace murmex::editor::ui {

QPoint DockedAbove(const QRect& mainFrame, const QSize& clipFrame) {
    return {mainFrame.left(), mainFrame.top() - clipFrame.height()};
}

QPoint DockedBelow(const QRect& clipFrame) { return {clipFrame.left(), clipFrame.top() + clipFrame.height()}; }

QPoint CentredOver(const QRect& frame, const QSize& size) {
    // The halves round toward zero; a size bigger than the frame gives a point above and left of
    // it.
    return {frame.left() + (frame.width() - size.width()) / 2, frame.top() + (frame.height() - size.height()) / 2};
}

}  // namespace murmex::editor::ui
