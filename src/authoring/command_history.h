#pragma once
// One history of the teacher's undoable changes for the whole program: every editor pushes its own small
// command objects here, so Ctrl+Z undoes the last change whichever window made it. New and Open clear it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kvizor::authoring {

// A change the teacher made, able to take itself back and to do itself again. A command is pushed after
// its change has been applied, so the history never calls Redo for the first doing.
class UndoCommand {
 public:
  virtual ~UndoCommand() = default;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  // Short Windows-1251 caption for a menu entry ("Ввод текста"); may be empty.
  virtual std::string Caption() const { return {}; }
  // The question (from 0) the change was made in, so the view can go there when it is undone; -1 for a
  // change of the whole test.
  virtual int QuestionIndex() const { return -1; }
  // Typing one character after another makes one undo step, not one per key: a command that returns true
  // has absorbed `next` (which the history then drops).
  virtual bool MergeWith(const UndoCommand& next) { (void)next; return false; }
};

class CommandHistory {
 public:
  // A long session must not grow without bound: the oldest steps fall off past this many.
  static constexpr std::size_t kMaxSteps = 1000;

  void Push(std::unique_ptr<UndoCommand> done);
  bool CanUndo() const { return next_ > 0; }
  bool CanRedo() const { return next_ < steps_.size(); }
  bool Undo();
  bool Redo();
  void Clear();
  // Ends merging: the next pushed command starts a step of its own (a caret move, a change of question).
  void Seal() { sealed_ = true; }
  std::size_t Size() const { return steps_.size(); }
  // The step the last successful Undo or Redo went through; null before any and after Clear. Valid until
  // the next Push or Clear.
  const UndoCommand* LastStep() const { return last_; }

 private:
  std::vector<std::unique_ptr<UndoCommand>> steps_;
  std::size_t next_ = 0;  // steps_[0..next_) are done, the rest undone
  bool sealed_ = true;
  const UndoCommand* last_ = nullptr;
};

// The status line's note after an undo or a redo: "Отменено: ввод текста", "Повторено: вставка рисунка".
std::string HistoryStepNote(const UndoCommand& step, bool undone);

}  // namespace kvizor::authoring
