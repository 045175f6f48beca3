// Undo and redo for the edit commands. A step keeps only what it changed:
// the bytes removed at an offset, the bytes inserted there, and the
// selection before and after. The history is bounded by the bytes it holds;
// the oldest steps go first.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Selection.h"

namespace murmex::editor {

struct EditStep {
    std::int64_t at = 0;
    std::vector<std::uint8_t> removed;
    std::vector<std::uint8_t> inserted;
    SelectionPoints before;
    SelectionPoints after;
    std::size_t Bytes() const { return removed.size() + inserted.size(); }
};

class UndoHistory {
public:
    explicit UndoHistory(std::size_t limitBytes = std::size_t{256} << 20) : limit_(limitBytes) {}

    // A new step; clears what could be redone. A step larger than the limit
    // empties the history (it could not be undone in full).
    void Push(EditStep step);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The step to undo / redo, moved to the other list; nullptr when none.
    const EditStep* TakeUndo();
    const EditStep* TakeRedo();
    void Clear();
    std::size_t HeldBytes() const { return held_; }

private:
    void Trim();

    std::size_t limit_;
    std::size_t held_ = 0;
    std::deque<EditStep> undo_;
    std::deque<EditStep> redo_;
};

}  // namespace murmex::editor
