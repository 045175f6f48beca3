// The waveform's mouse and keys, and the edit commands with undo.
#include <algorithm>
#include <cstring>

#include "ColumnMap.h"
#include "EditorSession.h"

namespace murmex::editor {

// ---- mouse and keys

void EditorSession::MouseDown(MouseButton button, int column) {
    // Only a left press on a loaded sound that is not recording starts a drag. Any main playback
    // is stopped first.
    if (button != MouseButton::Left || recording_ || MainWave.Empty()) return;
    StopMainPlayback();
    DragStart(sel_, MainColumns, column);
    // The value -1 means no dragged column yet; MouseMove sets a real one.
    dragColumn_ = -1;
    ShowTime(sel_.now.SPos);
    fe_.ViewChanged();
}

void EditorSession::MouseMove(int column) {
    if (!sel_.Dragging()) return;
    // The drag column is clamped for drawing. The time is shown only when the column lies inside
    // the picture, because that column indexes MainColumns directly.
    dragColumn_ = std::clamp(column, 0, mainWidth_);
    if (column >= 0 && column <= mainWidth_) ShowTime(MainColumns[static_cast<std::size_t>(column)]);
    fe_.ViewChanged();
}

bool EditorSession::MouseUp(MouseButton button, int column) {
    if (button != MouseButton::Left || !sel_.Dragging()) return false;
    DragEnd(sel_, MainColumns, column);
    dragColumn_ = -1;
    ReDrawWave();
    // The return is true only when the release produced a range. A click without movement leaves a
    // caret and returns false.
    return sel_.HasRange();
}

void EditorSession::KeyLeft(bool shift) {
    // Keys are ignored during a drag, since a key move would overwrite the EPos = SPos - 1 marker
    // that MouseUp relies on.
    if (MainWave.Empty() || sel_.Dragging()) return;
    StopMainPlayback();
    if (shift)
        MoveEPosBackword(sel_, Moves());
    else
        MoveSPosBackword(sel_, Moves());
    ReDrawWave();
}

void EditorSession::KeyRight(bool shift) {
    if (MainWave.Empty() || sel_.Dragging()) return;
    StopMainPlayback();
    if (shift)
        MoveEPosForword(sel_, Moves());
    else
        MoveSPosForword(sel_, Moves());
    ReDrawWave();
}

void EditorSession::ShiftReleased() {
    // Re-anchoring here makes the next Shift move start from the selection as it now stands.
    if (!sel_.Dragging()) sel_.Anchor();
}

// ---- edits

void EditorSession::StopForEdit() {
    StopMainPlayback();
    ClickClipStop();
}

// Replaces [at, at + removeLength) of the main sound with the inserted bytes
// and brings the waveform up to date from `at` on.
void EditorSession::ReplaceMain(std::int64_t at, std::int64_t removeLength, const std::uint8_t* insert,
                                std::int64_t insertLength) {
    // The tail after the removed span is moved before the inserted bytes are copied in. For
    // example, size 100, at 10, remove 20 and insert 5 moves 70 bytes from offset 30 to offset 15,
    // and the new size is 85.
    const std::int64_t size = MainWave.Size;
    const std::int64_t newSize = size - removeLength + insertLength;
    MainWave.Grow(newSize);
    // The data pointer is taken only after Grow, so that it refers to the buffer as grown.
    std::uint8_t* bytes = MainWave.data();
    std::memmove(bytes + at + insertLength, bytes + at + removeLength, static_cast<std::size_t>(size - at - removeLength));
    if (insertLength > 0) std::memmove(bytes + at, insert, static_cast<std::size_t>(insertLength));
    MainWave.Size = static_cast<std::int32_t>(newSize);
    // Only the part of the summary from `at` onward is brought up to date.
    mainSummary_.Update({MainWave.data(), static_cast<std::size_t>(newSize)}, static_cast<std::uint64_t>(at));
    Dirty = true;
    ResetDrawMain();
}

std::pair<std::int64_t, std::int64_t> EditorSession::SelectedBytes() const {
    const std::int64_t size = MainWave.Size;
    // Clamping turns the drag marker or offsets past the end into a valid range with 0 <= lo <= hi
    // <= size.
    const std::int64_t lo = std::clamp<std::int64_t>(std::min(sel_.now.SPos, sel_.now.EPos), 0, size);
    const std::int64_t hi = std::clamp<std::int64_t>(std::max(sel_.now.SPos, sel_.now.EPos), lo, size);
    return {lo, hi};
}

void EditorSession::PlaceSelection(std::int64_t start, std::int64_t end) {
    sel_.now = {start, end, FindPosX(MainColumns, start), FindPosX(MainColumns, end)};
    sel_.Anchor();
}

void EditorSession::CopyToClip() {
    const auto [lo, hi] = SelectedBytes();
    const std::int64_t length = hi - lo;
    ClipWave.Grow(length);
    std::memcpy(ClipWave.data(), MainWave.data() + lo, static_cast<std::size_t>(length));
    ClipWave.Size = static_cast<std::int32_t>(length);
    // The copied bytes also go to the system clipboard, described with the main sound's format.
    vex_->ClipBoardCopy_WAVE(fe_.OwnerWindow(), reinterpret_cast<const WAVEFORMATEX*>(MainFormat.data()),
                             ClipWave.data(), static_cast<std::uint32_t>(length));
    // The clip holds bytes in the main format, so its summary is built with the main sound's
    // layout.
    clipSummary_.Build(SampleLayout::Of(MainFormatHead), {ClipWave.data(), static_cast<std::size_t>(length)});
    ResetDrawClip();
}

void EditorSession::CopyRutin() {
    if (!Commands().copy) return;
    StopForEdit();
    CopyToClip();
    ShowOrHideClipWindow();
    ReDrawWave();
}

void EditorSession::CutRutin() {
    if (!Commands().cut) return;
    StopForEdit();
    CopyToClip();
    ShowOrHideClipWindow();
    // DeleteRutin checks its own command again and records the undo step for the cut.
    DeleteRutin();
}

void EditorSession::DeleteRutin() {
    if (!Commands().del) return;
    StopForEdit();
    const SelectionPoints before = sel_.now;
    const auto [lo, hi] = SelectedBytes();
    // The removed bytes are copied into the step before ReplaceMain overwrites them.
    EditStep step{lo, {MainWave.data() + lo, MainWave.data() + hi}, {}, before, {}};
    ReplaceMain(lo, hi - lo, nullptr, 0);
    PlaceSelection(lo, lo);
    step.after = sel_.now;
    undo_.Push(std::move(step));
    ShowOrHideClipWindow();
    ReDrawWave();
}

void EditorSession::PasteRutin() {
    if (!Commands().paste) return;
    StopForEdit();
    ShowOrHideClipWindow();
    fe_.ShowProgress("作業中.......", 6);
    const SelectionPoints before = sel_.now;
    const auto [lo, selectedEnd] = SelectedBytes();
    // With a caret, or during a drag, nothing is removed. For example, a selection of 100..300
    // with a 50-byte clip removes 200 bytes, inserts 50, and selects 100..150.
    const std::int64_t hi = sel_.HasRange() ? selectedEnd : lo;
    const std::int64_t clip = ClipWave.Size;
    EditStep step{lo, {MainWave.data() + lo, MainWave.data() + hi}, {ClipWave.data(), ClipWave.data() + clip}, before, {}};
    ReplaceMain(lo, hi - lo, ClipWave.data(), clip);
    PlaceSelection(lo, lo + clip);
    step.after = sel_.now;
    undo_.Push(std::move(step));
    fe_.SetProgress(6);
    fe_.HideProgress();
    ReDrawWave();
}

void EditorSession::ApplyStep(const EditStep& step, bool undo) {
    // Undo takes out what the step inserted and puts back what it removed. For example, a deletion
    // of 200 bytes at 100 is undone by reinserting those 200 bytes at 100; redo applies the step
    // the other way.
    const auto& out = undo ? step.inserted : step.removed;
    const auto& in = undo ? step.removed : step.inserted;
    ReplaceMain(step.at, static_cast<std::int64_t>(out.size()), in.data(), static_cast<std::int64_t>(in.size()));
    const SelectionPoints& target = undo ? step.before : step.after;
    PlaceSelection(target.SPos, target.EPos);
    ReDrawWave();
}

void EditorSession::Undo() {
    if (!Commands().undo) return;
    StopForEdit();
    // When the history has no step to take, nothing changes apart from the stopped playback.
    if (const EditStep* step = undo_.TakeUndo()) ApplyStep(*step, true);
}

void EditorSession::Redo() {
    if (!Commands().redo) return;
    StopForEdit();
    if (const EditStep* step = undo_.TakeRedo()) ApplyStep(*step, false);
}

}  // namespace murmex::editor
