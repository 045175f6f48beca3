// The selection in the main sound: byte offsets SPos <= EPos (equal: a
// caret), their pixel columns sPosX/ePosX, and a second copy (the anchors)
// that keeps the fixed end when the keyboard extends the selection.
// While the left button is held after a press in the waveform, EPos is
// SPos - 1 (a drag in progress).
#pragma once

#include <cstdint>
#include <vector>

namespace murmex::editor {

struct SelectionPoints {
    std::int64_t SPos = 0;
    std::int64_t EPos = 0;
    int sPosX = 0;
    int ePosX = 0;
    bool operator==(const SelectionPoints&) const = default;
};

struct Selection {
    SelectionPoints now;
    SelectionPoints anchor;

    bool HasRange() const { return now.SPos != now.EPos && !Dragging(); }
    bool Dragging() const { return now.EPos == now.SPos - 1; }
    void Anchor() { anchor = now; }
    void Reset() { *this = {}; }
};

// What the key moves need to know about the sound.
struct MoveContext {
    std::int64_t size = 0;
    int width = 0;          // W, pixels of the main picture
    std::int64_t step = 0;  // 3 seconds, a multiple of the block alignment
};

// 3 x average bytes per second rounded down to a multiple of blockAlign.
std::int64_t CaretStep(std::uint32_t avgBytesPerSec, std::uint32_t blockAlign);

// Left / Right: move the caret by a step, or collapse a selection to its
// start / end.
void MoveSPosBackword(Selection& sel, const MoveContext& ctx);
void MoveSPosForword(Selection& sel, const MoveContext& ctx);
// Shift+Left / Shift+Right: move the anchors' end by a step and select
// between the two anchor positions.
void MoveEPosBackword(Selection& sel, const MoveContext& ctx);
void MoveEPosForword(Selection& sel, const MoveContext& ctx);

// Mouse: a press at `column` puts the caret there and starts a drag; the
// release at `column` selects between the two columns (clamped to 0 .. W).
void DragStart(Selection& sel, const std::vector<std::int32_t>& columns, int column);
void DragEnd(Selection& sel, const std::vector<std::int32_t>& columns, int column);

}  // namespace murmex::editor
