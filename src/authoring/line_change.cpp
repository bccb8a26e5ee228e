/*
 * Captures a question line's format and picture slots and puts such captures back as undo steps. A
 * caller takes a LineState with CaptureLine, edits the line, then hands that state to
 * PushLineChange, which captures the line again and pushes a command if the two differ. Undo and
 * redo both run Apply with the two lists swapped, so one routine holds the rules for when a line
 * may be written.
 */
#include "authoring/line_change.h"

#include <utility>

namespace kvizor::authoring {

const TestLine* LineOf(const TestDocument& doc, int questionIndex, int line) {
  if (questionIndex < 0 || questionIndex >= doc.SlotCount() || line < 0 || line >= kLinesPerQuestion) return nullptr;
  return &doc.Questions[static_cast<std::size_t>(questionIndex)].Lines[static_cast<std::size_t>(line)];
}

TestLine* LineOf(TestDocument& doc, int questionIndex, int line) {
  return const_cast<TestLine*>(LineOf(std::as_const(doc), questionIndex, line));
}

// Indexes the question and the line without a range check, unlike LineOf, so the caller must have
// made sure that both exist.
LineState CaptureLine(const TestDocument& doc, int questionIndex, int line) {
  const TestLine& l = doc.Questions[static_cast<std::size_t>(questionIndex)].Lines[static_cast<std::size_t>(line)];
  return {questionIndex, line, l.Format, l.Pictures};
}

LineStateCommand::LineStateCommand(TestDocument& doc, std::string caption, std::vector<LineState> before,
                                   std::vector<LineState> after, std::function<void(int)> applied)
    : doc_(doc), caption_(std::move(caption)), before_(std::move(before)), after_(std::move(after)),
      applied_(std::move(applied)) {}

void LineStateCommand::Apply(const std::vector<LineState>& from, const std::vector<LineState>& to) {
  auto lineOf = [this](const LineState& s) { return LineOf(doc_, s.questionIndex, s.line); };
  // Every line is checked before one is written, so a step over several lines is refused as a
  // whole; after a refusal `applied_` is not called either.
  for (const LineState& s : from) {
    const TestLine* line = lineOf(s);
    if (!line || !(line->Format == s.format)) return;
    // Differing sizes are let through: with 3 slots captured and 5 characters now, the format goes
    // back and the 5 present slots stay.
    if (line->Pictures.size() == s.pictures.size() && !(line->Pictures == s.pictures)) return;
  }
  int touched = -1;
  for (const LineState& s : to) {
    TestLine* line = lineOf(s);
    if (!line) continue;
    line->Format = s.format;
    if (s.pictures.size() == line->Text.size()) line->Pictures = s.pictures;
    touched = s.questionIndex;
  }
  if (touched >= 0 && applied_) applied_(touched);
}

void PushLineChange(CommandHistory* history, TestDocument& doc, const std::string& caption, const LineState& before,
                    std::function<void(int)> applied) {
  if (!history) return;
  if (before.questionIndex >= doc.SlotCount()) return;
  LineState after = CaptureLine(doc, before.questionIndex, before.line);
  if (after.format == before.format && after.pictures == before.pictures) return;
  history->Push(std::make_unique<LineStateCommand>(doc, caption, std::vector<LineState>{before},
                                                   std::vector<LineState>{std::move(after)}, std::move(applied)));
}

void SetSlot(TestLine& line, std::size_t index, PictureSlot slot) {
  if (index >= line.Pictures.size()) return;
  line.Pictures.Set(index, std::move(slot));
}

}  // namespace kvizor::authoring
