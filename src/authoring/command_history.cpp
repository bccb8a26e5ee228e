/*
 * Keeps applied changes in one list split at next_: steps below it can be undone, steps from it on
 * redone. Push cuts off the undone tail, then merges or appends; Undo and Redo move the split by
 * one and seal the history against merging.
 */
#include "authoring/command_history.h"

#include "document/cp1251.h"
#include "document/text_util.h"

namespace kvizor::authoring {

void CommandHistory::Push(std::unique_ptr<UndoCommand> done) {
  if (!done) return;
  // Cleared first, because the resize or the trim below may destroy the step it points to.
  last_ = nullptr;
  // A new change after some undos makes the undone steps unreachable.
  steps_.resize(next_);
  if (!sealed_ && !steps_.empty() && steps_.back()->MergeWith(*done)) return;
  steps_.push_back(std::move(done));
  if (steps_.size() > kMaxSteps) steps_.erase(steps_.begin());
  next_ = steps_.size();
  sealed_ = false;
}

bool CommandHistory::Undo() {
  if (!CanUndo()) return false;
  last_ = steps_[--next_].get();
  steps_[next_]->Undo();
  sealed_ = true;
  return true;
}

bool CommandHistory::Redo() {
  if (!CanRedo()) return false;
  last_ = steps_[next_].get();
  steps_[next_++]->Redo();
  sealed_ = true;
  return true;
}

void CommandHistory::Clear() {
  steps_.clear();
  last_ = nullptr;
  next_ = 0;
  sealed_ = true;
}

std::string HistoryStepNote(const UndoCommand& step, bool undone) {
  std::string note = Win(undone ? "Отменено" : "Повторено");
  const std::string name = LowerCp1251(step.Caption());
  if (!name.empty()) note += ": " + name;
  return note;
}

}  // namespace kvizor::authoring
