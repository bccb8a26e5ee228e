#pragma once
// The question editor's undoable changes, as commands over the document. Each command holds what it
// needs to take itself back (the characters and the pictures a change removed), so the one history of
// the program can undo them in any order the teacher asks, whichever window is in front.

#include <cstddef>
#include <string>
#include <vector>

#include "authoring/command_history.h"
#include "document/model.h"

namespace kvizor::authoring {

// Told when a command changed the document, so whoever shows the question can show it again.
class QuestionEditListener {
 public:
  virtual ~QuestionEditListener() = default;
  // Line `line` of question `questionIndex` (from 0) holds another text; `caret` is where the change ended.
  virtual void LineChanged(int questionIndex, int line, std::size_t caret) = 0;
  // The number of answer lines, the correct answers or several lines of the question changed.
  virtual void AnswersChanged(int questionIndex) = 0;
};

// A run of characters with the pictures that stood before them (slot indexes counted from the run's start).
struct TextRun {
  std::string text;
  std::vector<SlotList::Entry> pictures;
};

// One replaced range of a line: `before` stood at `pos` and `after` stands there now.
struct LineSplice {
  std::size_t pos = 0;
  TextRun before;
  TextRun after;
};

// Puts `to` in place of the characters of `from` at `pos`, slots and all; the pictures that stood in the
// replaced range are read back into `from`, so a later reversal restores what was really there. False,
// and nothing changed, when the line no longer holds `from` at `pos` (it was changed behind the history).
bool ReplaceRun(TestLine& line, std::size_t pos, TextRun& from, const TextRun& to);

// Characters and pictures of [pos, pos + length) of a line.
TextRun CopyRun(const TestLine& line, std::size_t pos, std::size_t length);

// Typing, deleting and every other change of a line's text in the editor; one or more splices applied in order.
class LineEditCommand : public UndoCommand {
 public:
  // Pushed after the splices were applied: the line holds their result.
  LineEditCommand(TestDocument& doc, QuestionEditListener* listener, int questionIndex, int line,
                  std::vector<LineSplice> splices, std::size_t caretBefore, std::size_t caretAfter);
  void Undo() override;
  void Redo() override;
  std::string Caption() const override;
  // Typing on from where the last change left the caret, in the same line, is one step.
  bool MergeWith(const UndoCommand& next) override;

  int QuestionIndex() const override { return question_; }
  int Line() const { return line_; }
  const std::vector<LineSplice>& Splices() const { return splices_; }

 private:
  // The line the step was made in, when it holds `expected`: a deleted question's slot may hold another
  // question by now, which the step must leave alone.
  TestLine* Target(const std::string* expected);

  TestDocument& doc_;
  QuestionEditListener* listener_;
  int question_;
  int line_;
  std::vector<LineSplice> splices_;
  std::size_t caretBefore_;
  std::size_t caretAfter_;
  std::string lineBefore_;  // the whole line before the first splice and after the last
  std::string lineAfter_;
};

// The answer side of a question: how many answer lines, the correct-answer text, and the answer
// lines a smaller count emptied.
struct AnswerState {
  int count = 0;
  std::string correct;
  struct ClearedLine {
    int line = 0;
    std::string text;
    SlotList pictures;
  };
  std::vector<ClearedLine> lines;  // in `before`: what the emptied lines held; in `after`: empty texts
};

class AnswerCommand : public UndoCommand {
 public:
  AnswerCommand(TestDocument& doc, QuestionEditListener* listener, int questionIndex, AnswerState before,
                AnswerState after, std::string caption);
  void Undo() override { Apply(after_, before_); }
  void Redo() override { Apply(before_, after_); }
  std::string Caption() const override { return caption_; }
  int QuestionIndex() const override { return question_; }

 private:
  // Applies `to` when the question stands as `from` (and not a later question in the slot of a deleted one).
  void Apply(const AnswerState& from, const AnswerState& to);

  TestDocument& doc_;
  QuestionEditListener* listener_;
  int question_;
  AnswerState before_;
  AnswerState after_;
  std::string caption_;
};

}  // namespace kvizor::authoring
