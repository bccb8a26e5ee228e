#pragma once
// Undo steps for what the picture editor, the picture buttons and the format controls change: the format
// and the picture slots of lines. A step keeps each touched line as it was before and after; undoing puts
// the "before" back. The slots are kept only while the line's text still has the length they were taken
// at: a text typed since then owns the slots, and its own undo steps restore them.

#include <functional>
#include <string>
#include <vector>

#include "authoring/command_history.h"
#include "document/model.h"

namespace kvizor::authoring {

struct LineState {
  int questionIndex = 0;  // from 0
  int line = 0;
  LineFormat format;
  SlotList pictures;
};

// Line `line` of question `questionIndex` (from 0), or null when the document holds no such line: a step
// or a layout may outlive the question it was made for.
TestLine* LineOf(TestDocument& doc, int questionIndex, int line);
const TestLine* LineOf(const TestDocument& doc, int questionIndex, int line);

LineState CaptureLine(const TestDocument& doc, int questionIndex, int line);

class LineStateCommand : public UndoCommand {
 public:
  // `applied` runs after every undo and redo with the question index, so the views can show the change.
  LineStateCommand(TestDocument& doc, std::string captionCp1251, std::vector<LineState> before,
                   std::vector<LineState> after, std::function<void(int questionIndex)> applied);
  void Undo() override { Apply(after_, before_); }
  void Redo() override { Apply(before_, after_); }
  std::string Caption() const override { return caption_; }
  int QuestionIndex() const override { return before_.empty() ? -1 : before_.front().questionIndex; }

 private:
  // Puts `to` in place, but only while every line still stands as `from` left it: a line changed outside
  // the history since (a question deleted and a new one made in its place) is not overwritten.
  void Apply(const std::vector<LineState>& from, const std::vector<LineState>& to);

  TestDocument& doc_;
  std::string caption_;
  std::vector<LineState> before_;
  std::vector<LineState> after_;
  std::function<void(int)> applied_;
};

// Pushes a step for one line when `after` differs from `before`; does nothing without a history.
void PushLineChange(CommandHistory* history, TestDocument& doc, const std::string& captionCp1251,
                    const LineState& before, std::function<void(int)> applied);

// Stores one slot (the one place that writes into a line's slots here).
void SetSlot(TestLine& line, std::size_t index, PictureSlot slot);

}  // namespace kvizor::authoring
