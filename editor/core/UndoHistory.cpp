/*
 * Keeps edit steps in undo and redo deques, with held_ counting the bytes of both; TakeUndo and
 * TakeRedo move a step between the lists without changing held_.
 */
#include "UndoHistory.h"

namespace murmex::editor {

void UndoHistory::Push(EditStep step) {
    // The dropped redo steps leave the count before the new step is weighed.
    for (const EditStep& s : redo_) held_ -= s.Bytes();
    redo_.clear();
    if (step.Bytes() > limit_) {
        Clear();
        return;
    }
    held_ += step.Bytes();
    undo_.push_back(std::move(step));
    Trim();
}

const EditStep* UndoHistory::TakeUndo() {
    if (undo_.empty()) return nullptr;
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return &redo_.back();
}

const EditStep* UndoHistory::TakeRedo() {
    if (redo_.empty()) return nullptr;
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return &undo_.back();
}

void UndoHistory::Clear() {
    undo_.clear();
    redo_.clear();
    held_ = 0;
}

void UndoHistory::Trim() {
    // Oldest undo steps go first; redo_ is always empty when Push calls this.
    while (held_ > limit_ && !undo_.empty()) {
        held_ -= undo_.front().Bytes();
        undo_.pop_front();
    }
}

}  // namespace murmex::editor
