/*
 * Steps text edits of one question line, and changes to a question's answer state, backwards and
 * forwards for the command history. A text step is a list of splices, each swapping one run of
 * characters and its pictures for another. Every position counts in the text the earlier splices
 * left, so Undo runs them last to first and Redo first to last. Both act only on a line that reads
 * exactly as expected, and AnswerCommand checks the question's state in a similar way before it
 * writes.
 */
#include "authoring/question_edit_commands.h"

#include <algorithm>
#include <utility>

#include "authoring/line_change.h"
#include "document/cp1251.h"

namespace kvizor::authoring {

TextRun CopyRun(const TestLine& line, std::size_t pos, std::size_t length) {
  TextRun run;
  run.text = line.Text.substr(pos, length);
  const auto& filled = line.Pictures.Filled();
  // The search needs the filled slots sorted by index. Stored indexes count from the start of the
  // run: with pos 3, a picture at 5 is kept as 2.
  auto it = std::lower_bound(filled.begin(), filled.end(), pos,
                             [](const SlotList::Entry& e, std::size_t i) { return e.index < i; });
  for (; it != filled.end() && it->index < pos + length; ++it)
    run.pictures.push_back({it->index - pos, it->slot});
  return run;
}

bool ReplaceRun(TestLine& line, std::size_t pos, TextRun& from, const TextRun& to) {
  if (pos > line.Text.size() || line.Text.size() - pos < from.text.size() ||
      line.Text.compare(pos, from.text.size(), from.text) != 0 || line.Pictures.size() != line.Text.size())
    return false;
  // The run's present pictures are saved into from before the erase, so the opposite step brings
  // back what stood here now, even if it changed after the edit was recorded.
  from.pictures = CopyRun(line, pos, from.text.size()).pictures;
  line.Text.replace(pos, from.text.size(), to.text);
  // Slots go out and come in by the same counts as characters, which keeps one slot per character;
  // the check above refuses a line where that does not hold.
  if (!from.text.empty()) line.Pictures.Erase(pos, from.text.size());
  if (!to.text.empty()) line.Pictures.Insert(pos, to.text.size());
  for (const SlotList::Entry& e : to.pictures)
    if (e.index < to.text.size()) line.Pictures.Set(pos + e.index, e.slot);
  return true;
}

LineEditCommand::LineEditCommand(TestDocument& doc, QuestionEditListener* listener, int questionIndex,
                                 int line, std::vector<LineSplice> splices, std::size_t caretBefore,
                                 std::size_t caretAfter)
    : doc_(doc),
      listener_(listener),
      question_(questionIndex),
      line_(line),
      splices_(std::move(splices)),
      caretBefore_(caretBefore),
      caretAfter_(caretAfter) {
  // The line must already hold the edit when the command is built. The earlier text is found by
  // taking the splices back in reverse: if "b" became "ab" and then "abc", the c goes first, then
  // the a.
  if (TestLine* line = Target(nullptr)) {
    lineAfter_ = line->Text;
    lineBefore_ = line->Text;
    for (auto it = splices_.rbegin(); it != splices_.rend(); ++it)
      if (it->pos <= lineBefore_.size())
        lineBefore_.replace(it->pos, it->after.text.size(), it->before.text);
  }
}

TestLine* LineEditCommand::Target(const std::string* expected) {
  // The question may have been deleted since; its steps then have nothing left to act on.
  TestLine* line = LineOf(doc_, question_, line_);
  // Splice positions fit only the text they were made for, so a line that reads differently counts
  // as not found.
  return line && (!expected || line->Text == *expected) ? line : nullptr;
}

void LineEditCommand::Undo() {
  TestLine* line = Target(&lineAfter_);
  if (!line) return;
  for (auto it = splices_.rbegin(); it != splices_.rend(); ++it)
    if (!ReplaceRun(*line, it->pos, it->after, it->before)) break;
  if (listener_) listener_->LineChanged(question_, line_, caretBefore_);
}

void LineEditCommand::Redo() {
  TestLine* line = Target(&lineBefore_);
  if (!line) return;
  for (LineSplice& s : splices_)
    if (!ReplaceRun(*line, s.pos, s.before, s.after)) break;
  if (listener_) listener_->LineChanged(question_, line_, caretAfter_);
}

std::string LineEditCommand::Caption() const { return Win("Ввод текста"); }

bool LineEditCommand::MergeWith(const UndoCommand& next) {
  auto* other = dynamic_cast<const LineEditCommand*>(&next);
  if (!other || &other->doc_ != &doc_ || other->question_ != question_ || other->line_ != line_ ||
      other->caretBefore_ != caretAfter_ || other->lineBefore_ != lineAfter_)
    return false;
  // The next step's positions start from the text this one left, so its splices go at the end. The
  // first caret and text stay: typing with the caret going 0 to 1, then 1 to 2, undoes in one step
  // back to 0.
  splices_.insert(splices_.end(), other->splices_.begin(), other->splices_.end());
  caretAfter_ = other->caretAfter_;
  lineAfter_ = other->lineAfter_;
  return true;
}

AnswerCommand::AnswerCommand(TestDocument& doc, QuestionEditListener* listener, int questionIndex,
                             AnswerState before, AnswerState after, std::string caption)
    : doc_(doc),
      listener_(listener),
      question_(questionIndex),
      before_(std::move(before)),
      after_(std::move(after)),
      caption_(std::move(caption)) {}

void AnswerCommand::Apply(const AnswerState& from, const AnswerState& state) {
  if (question_ < 0 || question_ >= doc_.SlotCount()) return;
  Question& q = doc_.Questions[static_cast<std::size_t>(question_)];
  // All comparisons come before the first write, so a question that no longer matches is left
  // whole and the listener is not called. Of the cleared lines only the text is compared, not the
  // pictures.
  if (q.VoprKolVariant != from.count || q.VoprNomPravOtv != from.correct) return;
  for (const AnswerState::ClearedLine& line : from.lines)
    if (line.line < 0 || line.line >= kLinesPerQuestion || q.Lines[static_cast<std::size_t>(line.line)].Text != line.text)
      return;
  q.VoprKolVariant = state.count;
  q.VoprNomPravOtv = state.correct;
  for (const AnswerState::ClearedLine& cleared : state.lines) {
    if (cleared.line < 0 || cleared.line >= kLinesPerQuestion) continue;
    TestLine& line = q.Lines[static_cast<std::size_t>(cleared.line)];
    line.Text = cleared.text;
    line.Pictures = cleared.pictures;
  }
  if (listener_) listener_->AnswersChanged(question_);
}

}  // namespace kvizor::authoring
