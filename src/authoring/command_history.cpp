/*
 * Keeps the undo steps as one list split by a cursor: Undo moves the cursor back, Redo moves it
 * forward, and Push drops whatever lies beyond it.
 */
#include "authoring/command_history.h"

namespace kvizor::authoring {

void CommandHistory::Push(std::unique_ptr<UndoCommand> done) {
  if (!done) return;
  // A new change after some undos makes the undone steps unreachable.
  steps_.resize(next_);
  // After the resize next_ already equals the size, so a merge leaves it right.
  if (!sealed_ && !steps_.empty() && steps_.back()->MergeWith(*done)) return;
  steps_.push_back(std::move(done));
  if (steps_.size() > kMaxSteps) steps_.erase(steps_.begin());
  next_ = steps_.size();
  sealed_ = false;
}

bool CommandHistory::Undo() {
  if (!CanUndo()) return false;
  steps_[--next_]->Undo();
  sealed_ = true;
  return true;
}

bool CommandHistory::Redo() {
  if (!CanRedo()) return false;
  steps_[next_++]->Redo();
  sealed_ = true;
  return true;
}

void CommandHistory::Clear() {
  steps_.clear();
  next_ = 0;
  sealed_ = true;
}

}  // namespace kvizor::authoring
