/*
 * Turns key presses and mouse drags into changes of a Selection. The key moves shift the caret, or
 * the end of the anchor copy, by one step inside 0 .. size and recompute the columns in proportion
 * to the sound. The mouse functions instead read byte offsets from the `columns` table at the
 * clamped pixel columns. Most functions end by copying `now` into `anchor`. The Shift moves are
 * the exception: they change the anchor and rebuild `now` from it, so repeated Shift moves keep
 * the same fixed end.
 */
#include "Selection.h"

#include <algorithm>

#include "ColumnMap.h"

namespace murmex::editor {

namespace {

int ColumnOf(std::int64_t position, const MoveContext& ctx) {
    if (ctx.size <= 0) return 0;
    // The column is proportional to the byte offset and rounded half to even. For example, width
    // 800, size 1,000,000 and position 250,000 give column 200. An empty sound always maps to
    // column 0.
    const auto x = RoundHalfEven(static_cast<double>(ctx.width) * position / ctx.size);
    return static_cast<int>(std::clamp<std::int64_t>(x, 0, ctx.width));
}

void CollapseToStart(Selection& sel) {
    sel.now.EPos = sel.now.SPos;
    sel.now.ePosX = sel.now.sPosX;
    sel.Anchor();
}

void ExtendAnchor(Selection& sel, const MoveContext& ctx, std::int64_t by) {
    SelectionPoints& a = sel.anchor;
    a.EPos = std::clamp<std::int64_t>(a.EPos + by, 0, ctx.size);
    a.ePosX = ColumnOf(a.EPos, ctx);
    // The anchor's start stays fixed. When the moved end passes before it, `now` gets the two ends
    // swapped, so that SPos <= EPos still holds.
    if (a.SPos <= a.EPos)
        sel.now = a;
    else
        sel.now = {a.EPos, a.SPos, a.ePosX, a.sPosX};
}

}  // namespace

std::int64_t CaretStep(std::uint32_t avgBytesPerSec, std::uint32_t blockAlign) {
    const std::int64_t three = 3 * std::int64_t{avgBytesPerSec};
    // For example, 11025 bytes per second with blockAlign 2 gives 33075, which rounds down to
    // 33074. A zero blockAlign leaves the three seconds unrounded.
    return blockAlign > 0 ? three - three % blockAlign : three;
}

void MoveSPosBackword(Selection& sel, const MoveContext& ctx) {
    // Only a caret moves back by a step, stopping at 0. An existing range keeps its SPos and is
    // then collapsed to its start.
    if (!sel.HasRange()) {
        sel.now.SPos = std::max<std::int64_t>(sel.now.SPos - ctx.step, 0);
        sel.now.sPosX = ColumnOf(sel.now.SPos, ctx);
    }
    CollapseToStart(sel);
}

void MoveSPosForword(Selection& sel, const MoveContext& ctx) {
    if (!sel.HasRange()) {
        // A caret moves forward by a step and is capped at the sound's size. A range instead
        // collapses onto its end.
        sel.now.SPos = std::min(std::max<std::int64_t>(sel.now.SPos, 0) + ctx.step, ctx.size);
        sel.now.sPosX = ColumnOf(sel.now.SPos, ctx);
    } else {
        sel.now.SPos = sel.now.EPos;
        sel.now.sPosX = sel.now.ePosX;
    }
    CollapseToStart(sel);
}

void MoveEPosBackword(Selection& sel, const MoveContext& ctx) { ExtendAnchor(sel, ctx, -ctx.step); }
void MoveEPosForword(Selection& sel, const MoveContext& ctx) { ExtendAnchor(sel, ctx, ctx.step); }

void DragStart(Selection& sel, const std::vector<std::int32_t>& columns, int column) {
    const int width = static_cast<int>(columns.size()) - 1;
    // The column is clamped to a valid index of `columns`, so a press outside the picture lands on
    // its nearest edge.
    const int x = std::clamp(column, 0, std::max(width, 0));
    sel.now = {columns.empty() ? 0 : columns[static_cast<std::size_t>(x)], 0, x, x};
    // Setting EPos one below SPos is the drag marker. HasRange ignores it, and Dragging tests for
    // it.
    sel.now.EPos = sel.now.SPos - 1;  // a drag in progress
    sel.Anchor();
}

void DragEnd(Selection& sel, const std::vector<std::int32_t>& columns, int column) {
    const int width = std::max(static_cast<int>(columns.size()) - 1, 0);
    int from = std::clamp(sel.now.sPosX, 0, width);
    int to = std::clamp(column, 0, width);
    // A release left of the press still yields SPos <= EPos, because the two columns are swapped
    // first.
    if (to < from) std::swap(from, to);
    auto at = [&](int x) { return columns.empty() ? 0 : columns[static_cast<std::size_t>(x)]; };
    sel.now = {at(from), at(to), from, to};
    sel.Anchor();
}

}  // namespace murmex::editor
