/*
 * Keeps six line fields, the answer marks and the remembered carets in step with the document, and
 * turns edits into undoable commands. A field's event reaches EditAllChange, which works out the
 * changed range through Track, alters the document at once and then pushes a command that already
 * describes the result. Undo and redo come back through LineChanged and AnswersChanged, which
 * bring the fields up to a document the command has changed. Text written to a field goes through
 * WriteBack, so that it is not taken for typing. `shown_` names the question on display and can
 * lag behind `VoprTek` until RaiseQuestionFields runs.
 */
#include "authoring/question_editor.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "authoring/line_change.h"
#include "authoring/text_change.h"
#include "document/cp1251.h"
#include "document/fonts.h"

namespace kvizor::authoring {

std::string AnswerCountHint(int k) {
  return Win("Вопрос с ") + std::to_string(k) + Win(k == 1 ? " вариантом ответа" : " вариантами ответа");
}

const std::string& SelectionRefusedMessage() {
  // Converted once, at the first call; the static keeps the returned reference valid for the rest
  // of the run.
  static const std::string text = Win("Извините, выделение не работает!");
  return text;
}
const std::string& ClipboardRefusedMessage() {
  static const std::string text = Win("Извините, буфер обмена не работает!!!");
  return text;
}
const std::string& ContextMenuRefusedMessage() {
  static const std::string text = Win("Извините, контекстное меню не работает!");
  return text;
}
const std::string& MouseSelectionRefusedMessage() {
  static const std::string text = Win("Извините, выделение мышью не работает!");
  return text;
}

namespace {
const std::string& AnswerLinesLabel() {
  static const std::string text = Win("Строки ответов:");
  return text;
}
const std::string& TypedAnswersLabel() {
  static const std::string text = Win("Варианты ответа:");
  return text;
}
const std::string& TypedAnswerText() {
  static const std::string text = Win("строка");
  return text;
}
bool ValidLine(int line) { return line >= 0 && line < kLinesPerQuestion; }
bool ValidAnswer(int k) { return k >= 1 && k <= kMaxAnswerLines; }
std::size_t Index(int i) { return static_cast<std::size_t>(i); }
}  // namespace

QuestionEditor::QuestionEditor(TestDocument& doc, CommandHistory& history, MainWindowServices& main)
    : doc_(doc), history_(history), main_(main), answerLabel_(AnswerLinesLabel()) {
  // Has to come before the loop below, since LineText reads the question that `shown_` names.
  shown_ = CurrentIndex();
  fields_[0].enabled = true;
  fields_[0].colour = FieldColour::Window;
  for (MarkState& c : check_) {
    c.visible = false;
    c.check = MarkCheck::Grayed;
  }
  for (int i = 0; i < kLinesPerQuestion; ++i) fields_[Index(i)].lengthTag = LineText(i).size();
}

// `VoprTek` counts from 1 and the slots from 0: 3 gives index 2, and 0 gives -1, which is clamped
// to 0. The document must have at least one slot, as std::clamp needs its lower bound not to
// exceed the upper.
int QuestionEditor::CurrentIndex() const { return std::clamp(doc_.VoprTek - 1, 0, doc_.SlotCount() - 1); }

Question& QuestionEditor::ShownQuestionData() {
  // The shown question may have been deleted under the editor; it then shows the current one.
  if (shown_ < 0 || shown_ >= doc_.SlotCount()) shown_ = CurrentIndex();
  return doc_.Questions[Index(shown_)];
}

std::string QuestionEditor::FieldName(int line) const {
  std::string name = "V";
  name += std::to_string(shown_);
  name += 'E';
  name += std::to_string(line);
  return name;
}

const std::string& QuestionEditor::LineText(int line) const {
  static const std::string none;
  // A bad line or question yields the shared empty string, so callers may take size() without
  // checking. Otherwise the reference points into the document and follows later changes to the
  // line.
  if (!ValidLine(line) || shown_ < 0 || shown_ >= doc_.SlotCount()) return none;
  return doc_.Questions[Index(shown_)].Lines[Index(line)].Text;
}

std::string QuestionEditor::FieldFontName() const {
  static const FontCatalog fixed;
  return fixed.FontNameOf(doc_.ScriptFont == ScriptFontMode::Kazakh ? 3 : 0);
}

std::size_t QuestionEditor::ShownCaret(int line) const {
  if (!ValidLine(line)) return 0;
  const std::size_t length = LineText(line).size();
  if (shown_ < 0 || Index(shown_) >= carets_.size()) return 0;
  // The line may have become shorter since the caret was stored, so the stored value is cut to the
  // present length: 9 in a line of 4 characters gives 4.
  return std::min(carets_[Index(shown_)][Index(line)], length);
}

void QuestionEditor::RememberCaret(int line, std::size_t caret) {
  if (!ValidLine(line) || shown_ < 0) return;
  // The table grows on demand up to the shown question; the questions skipped over get carets of
  // 0.
  if (carets_.size() <= Index(shown_)) carets_.resize(Index(shown_) + 1, {});
  carets_[Index(shown_)][Index(line)] = caret;
}

void QuestionEditor::Changed() {
  if (view_) view_->StateChanged();
}

void QuestionEditor::Message(const std::string& text) {
  if (view_) view_->ShowMessage(text);
}

void QuestionEditor::WriteBack(int line, const std::string& text, std::size_t caret) {
  if (!view_) return;
  // Setting a field's text can raise its change event during the call. EditAllChange sees the flag
  // down, raises it and returns. The flag is raised here as well, because a field that sends no
  // event would otherwise leave the next real keystroke untracked.
  tracking_ = false;
  view_->ShowLineText(line, text, caret);
  tracking_ = true;
}

// --- operations the main window calls ---

void QuestionEditor::ResetMarks() {
  for (MarkState& r : radio_) {
    r.check = MarkCheck::Unchecked;
    r.enabled = false;
  }
  for (MarkState& c : check_) {
    c.check = MarkCheck::Unchecked;
    c.enabled = false;
  }
  // Starts at 1: the question's own field stays enabled whatever the answers do.
  for (int i = 1; i < kLinesPerQuestion; ++i) {
    fields_[Index(i)].enabled = false;
    fields_[Index(i)].colour = FieldColour::ButtonFace;
  }
  if (main_.Marks().clearRequest) {
    // The request follows a reset or a load. The fields show the document, which the reset has emptied
    // already and a load has filled: they show it afresh, and nothing of the document is erased.
    main_.Marks().clearRequest = false;
    DocumentReplaced();
  }
  Changed();
}

void QuestionEditor::EnableAnswerLines(int n) {
  // Only switches things on. Callers that want exactly n lines first disable them all, as
  // ResetMarks and ShowAllMarksOf do. With n = 3, fields 1 to 3 and marks 0 to 2 come on.
  n = std::clamp(n, 0, kMaxAnswerLines);
  for (int k = 1; k <= n; ++k) {
    radio_[Index(k - 1)].enabled = true;
    check_[Index(k - 1)].enabled = true;
    fields_[Index(k)].enabled = true;
    fields_[Index(k)].colour = FieldColour::Window;
  }
  Changed();
}

void QuestionEditor::RaiseQuestionFields() {
  const int current = CurrentIndex();
  // Typing in another question is another step, even in a line of the same number.
  if (current != shown_) history_.Seal();
  // Must be set before the loop, because LineText and ShownCaret both look up the question through
  // it.
  shown_ = current;
  for (int i = 0; i < kLinesPerQuestion; ++i) {
    fields_[Index(i)].lengthTag = LineText(i).size();
    WriteBack(i, LineText(i), ShownCaret(i));
  }
  Changed();
}

void QuestionEditor::ShowKindMarks(QuestionKind kind) {
  // With no kind known, the label and marks stay as they are. The typed kind matches neither test
  // below, so both families of marks are hidden.
  if (kind == QuestionKind::None) return;
  answerLabel_ = kind == QuestionKind::TypedAnswer ? TypedAnswersLabel() : AnswerLinesLabel();
  for (MarkState& r : radio_) {
    r.check = MarkCheck::Unchecked;
    r.visible = kind == QuestionKind::SingleChoice;
  }
  for (MarkState& c : check_) {
    c.check = MarkCheck::Unchecked;
    c.visible = kind == QuestionKind::MultipleChoice;
  }
  Changed();
}

void QuestionEditor::ShowCorrectAnswer() {
  // A copy, so the answer read here holds still while the calls below run through the main window.
  const std::string correct = ShownQuestionData().VoprNomPravOtv;
  const QuestionKind kind = KindOf(correct);
  if (kind == QuestionKind::None) return;
  main_.SelectKindButton(kind);
  // Clears both families of marks, so it has to precede the checks set below: "3" then checks
  // radio button 3, and "01010" checks boxes 2 and 4.
  ShowKindMarks(kind);
  if (kind == QuestionKind::SingleChoice && correct[0] >= '1' && correct[0] <= '5')
    radio_[Index(correct[0] - '1')].check = MarkCheck::Checked;
  if (kind == QuestionKind::MultipleChoice)
    for (int k = 0; k < kMaxAnswerLines; ++k)
      if (correct[Index(k)] == '1') check_[Index(k)].check = MarkCheck::Checked;
  Changed();
}

void QuestionEditor::ClearLine(int line, int questionIndex) {
  TestLine* found = LineOf(doc_, questionIndex, line);
  if (!found) return;
  TestLine& target = *found;
  // Characters go from the back and slots from wherever the caret says; either way both lists end empty.
  target.Text.clear();
  target.Pictures.clear();
  main_.Marks().lines[Index(line)] = true;
  if (Index(questionIndex) < carets_.size()) carets_[Index(questionIndex)][Index(line)] = 0;
  // A line of another question is emptied in the document alone; the fields belong to the shown
  // one.
  if (questionIndex != shown_) return;
  fields_[Index(line)].lengthTag = 0;
  WriteBack(line, target.Text, 0);
}

void QuestionEditor::DocumentReplaced() {
  carets_.clear();
  // CurrentIndex never gives -1, so RaiseQuestionFields also sees a change of question and seals
  // the history.
  shown_ = -1;  // whatever question is current now, its texts are new
  RaiseQuestionFields();
}

// --- tracking ---

LineSplice QuestionEditor::Track(int line, const std::string& text) {
  TestLine& target = ShownQuestionData().Lines[Index(line)];
  // Compares the stored line with the field's text, using the caret to place the change. From "кот
  // " to "крот " with the caret at 2, the splice has position 1, nothing removed and "р" inserted.
  const TextChange change = FindChangedRange(target.Text, text, caret_);
  LineSplice splice;
  splice.pos = change.pos;
  splice.before = CopyRun(target, change.pos, change.removed);
  splice.after.text = text.substr(change.pos, change.inserted);
  // ReplaceRun writes into the run it is given, so it gets a copy and the splice keeps its own.
  // The inserted run carries no pictures, while those of the removed characters stay in `before`
  // for undo.
  TextRun replaced = splice.before;
  ReplaceRun(target, change.pos, replaced, splice.after);
  fields_[Index(line)].lengthTag = target.Text.size();
  return splice;
}

void QuestionEditor::EditAllChange(int line, const std::string& text, std::size_t caret) {
  if (!tracking_) {
    tracking_ = true;
    return;
  }
  if (!ValidLine(line)) return;
  TestLine& target = ShownQuestionData().Lines[Index(line)];
  // Off while the editor adjusts `caret_` itself, so that a nested event cannot overwrite it.
  if (caretReading_) caret_ = caret;
  // The field only shows again what is stored (a write-back of our own): nothing to track.
  if (text == target.Text) {
    fields_[Index(line)].lengthTag = text.size();
    return;
  }
  main_.Marks().lines[Index(line)] = true;
  std::vector<LineSplice> splices;
  splices.push_back(Track(line, text));

  // A non-empty line ends in a space that has its own slot, with the caret kept before it.
  if (!target.Text.empty() && target.Text.back() != ' ') {
    caretReading_ = false;
    // Track needs the caret just past the added space. Typing "а" into an empty line gives a first
    // splice at 0 with caret 1; the caret goes to 2 for the second splice, a space at 1, and then
    // returns to 1. Both splices go into one command, so one undo removes them together.
    caret_ += 1;
    splices.push_back(Track(line, target.Text + ' '));
    caret_ -= 1;
    caretReading_ = true;
    WriteBack(line, target.Text, caret_);
  }
  caret_ = std::min(caret_, target.Text.size());
  RememberCaret(line, caret_);

  // Where the caret stood before: the key press saved it when the change happened there.
  const LineSplice& first = splices.front();
  // Defaults to the end of the removed run. For one character removed at 3 that is 4; a saved
  // caret of 3 (Delete) or 4 (Backspace) falls within the run and is used instead. This must be
  // read before `splices` is moved away below.
  std::size_t caretBefore = first.pos + first.before.text.size();
  if (savedCaret_ >= first.pos && savedCaret_ <= caretBefore) caretBefore = savedCaret_;
  history_.Push(std::make_unique<LineEditCommand>(doc_, Listener(), shown_, line, std::move(splices), caretBefore,
                                                  caret_));
}

void QuestionEditor::RefuseCharacters(int line, std::size_t caret, char32_t refused) {
  if (!ValidLine(line)) return;
  Message(CharacterRefusedMessage(refused));
  // The document was not touched, so writing its text back is enough to drop the refused
  // character.
  WriteBack(line, LineText(line), std::min(caret, LineText(line).size()));
}

// --- keys and mouse ---

bool QuestionEditor::EditAllKeyDown(int line, EditorKey key, std::size_t caret, bool hasSelection) {
  if (!ValidLine(line)) return false;
  // The refusal does not end the key: the caret returns to its last saved place and the key is
  // then handled from there.
  if (hasSelection) {
    Message(SelectionRefusedMessage());
    if (view_) view_->PlaceCaret(line, savedCaret_);
    caret = savedCaret_;
  }
  switch (key) {
    case EditorKey::Paste:
      // The clipboard keeps what the teacher copied; only the paste itself is refused.
      Message(ClipboardRefusedMessage());
      return false;
    case EditorKey::Select:
      // Refused before it selects: the caret stays where the key found it.
      Message(SelectionRefusedMessage());
      if (view_) view_->PlaceCaret(line, caret);
      return false;
    case EditorKey::Undo:
      // The command updates the fields through the listener; this call tells the main window which
      // step was taken, with true for undo and false for redo.
      if (history_.Undo() && history_.LastStep()) main_.HistoryStepTaken(*history_.LastStep(), true);
      return false;
    case EditorKey::Redo:
      if (history_.Redo() && history_.LastStep()) main_.HistoryStepTaken(*history_.LastStep(), false);
      return false;
    case EditorKey::Other:
      break;
  }
  // Reached just by keys the field will handle itself. EditAllChange uses this value as the caret
  // before the edit, and the selection refusals put the caret back to it.
  savedCaret_ = caret;
  return true;
}

void QuestionEditor::EditAllKeyUp(int line, bool hasSelection) {
  if (!ValidLine(line) || !hasSelection) return;
  Message(SelectionRefusedMessage());
  if (view_) view_->PlaceCaret(line, savedCaret_);
}

bool QuestionEditor::EditAllMouseDown(int line, EditorMouseButton button, std::size_t caret) {
  if (!ValidLine(line)) return false;
  savedCaret_ = caret;
  history_.Seal();  // a click moves the caret: typing after it is a step of its own
  switch (button) {
    case EditorMouseButton::Right:
      Message(ContextMenuRefusedMessage());
      return false;
    case EditorMouseButton::Middle:
      // The middle button pastes the selection of another program.
      Message(ClipboardRefusedMessage());
      return false;
    case EditorMouseButton::Left:
      // Arms the drag check. The first selection seen by EditAllMouseMove disarms it, so a drag
      // brings one message instead of one for each movement.
      mouseWatch_ = true;
      return true;
    case EditorMouseButton::Other:
      return false;
  }
  return false;
}

void QuestionEditor::EditAllMouseMove(int line, bool hasSelection, std::size_t selectionStart) {
  if (!ValidLine(line) || !mouseWatch_ || !hasSelection) return;
  Message(MouseSelectionRefusedMessage());
  if (view_) view_->PlaceCaret(line, std::min(selectionStart + 1, LineText(line).size()));
  mouseWatch_ = false;
}

void QuestionEditor::RefusePaste() { Message(ClipboardRefusedMessage()); }

void QuestionEditor::RefuseContextMenu() { Message(ContextMenuRefusedMessage()); }

// --- buttons and marks ---

void QuestionEditor::ButtonAllClick(int k) {
  if (!ValidAnswer(k)) return;
  try {
    const int current = CurrentIndex();
    Question& q = doc_.Questions[Index(current)];
    AnswerState before{q.VoprKolVariant, q.VoprNomPravOtv, {}};
    bool emptiesText = false;
    for (int line = k + 1; line <= kMaxAnswerLines; ++line) {
      const TestLine& l = q.Lines[Index(line)];
      emptiesText = emptiesText || !l.Text.empty();
      before.lines.push_back({line, l.Text, l.Pictures});
    }

    const QuestionKind chosen = main_.KindButton();
    // Single choice has no branch here and keeps the correct answer already stored.
    if (chosen == QuestionKind::MultipleChoice) q.VoprNomPravOtv = "00000";
    if (chosen == QuestionKind::TypedAnswer) q.VoprNomPravOtv = TypedAnswerText();
    caretReading_ = false;
    for (int line = k + 1; line <= kMaxAnswerLines; ++line) ClearLine(line, current);
    caretReading_ = true;
    q.VoprKolVariant = k;

    AnswerState after{k, q.VoprNomPravOtv, {}};
    for (const AnswerState::ClearedLine& l : before.lines) after.lines.push_back({l.line, {}, {}});
    // Pressing the same count again, with the lines beyond it already without text and the answer
    // unchanged, adds no step to the history.
    const bool changed = emptiesText || before.count != after.count || before.correct != after.correct;

    // Order matters: this disables every answer line, the next call enables the first k, and the
    // fields are then written afresh.
    ResetMarks();
    EnableAnswerLines(k);
    RaiseQuestionFields();
    main_.Marks().relayoutAll = true;
    if (changed) {
      // Sealed before and after, so the step merges neither with earlier typing nor with what
      // follows.
      history_.Seal();
      history_.Push(std::make_unique<AnswerCommand>(doc_, Listener(), current, std::move(before), std::move(after),
                                                    Win("Число строк ответов")));
      history_.Seal();
    }
  } catch (const std::exception&) {
    // Whatever was done before the failure stays done; the teacher can choose again.
    caretReading_ = true;
  }
}

void QuestionEditor::SetCorrectAnswer(const std::string& correct, const std::string& caption) {
  Question& q = ShownQuestionData();
  // Choosing the answer already stored makes no undo step. Neither state lists any lines, since
  // marks leave the texts alone.
  if (q.VoprNomPravOtv == correct) return;
  AnswerState before{q.VoprKolVariant, q.VoprNomPravOtv, {}};
  AnswerState after{q.VoprKolVariant, correct, {}};
  q.VoprNomPravOtv = correct;
  history_.Seal();
  history_.Push(std::make_unique<AnswerCommand>(doc_, Listener(), shown_, std::move(before), std::move(after), caption));
  history_.Seal();
}

void QuestionEditor::RadioButtonAllClick(int k) {
  if (!ValidAnswer(k) || !radio_[Index(k - 1)].enabled) return;
  for (int i = 1; i <= kMaxAnswerLines; ++i)
    radio_[Index(i - 1)].check = i == k ? MarkCheck::Checked : MarkCheck::Unchecked;
  // The answer is stored as one digit: k = 3 gives "3".
  SetCorrectAnswer(std::string(1, static_cast<char>('0' + k)), Win("Правильный ответ"));
  Changed();
}

void QuestionEditor::CheckBoxAllMouseUp(int k) {
  if (!ValidAnswer(k) || !check_[Index(k - 1)].enabled) return;
  MarkState& box = check_[Index(k - 1)];
  // A grayed box counts as not checked, so its first click checks it.
  const bool nowChecked = box.check != MarkCheck::Checked;
  box.check = nowChecked ? MarkCheck::Checked : MarkCheck::Unchecked;
  std::string correct = ShownQuestionData().VoprNomPravOtv;
  // The boxes show only for five-place answers; anything else would be cut into nonsense.
  if (correct.size() != 5) correct = "00000";
  // Place k - 1 belongs to box k: checking box 4 turns "01000" into "01010", and clicking it again
  // restores the "0".
  correct[Index(k - 1)] = nowChecked ? '1' : '0';
  SetCorrectAnswer(correct, Win("Правильные ответы"));
  Changed();
}

// --- undo and redo ---

void QuestionEditor::LineChanged(int questionIndex, int line, std::size_t caret) {
  if (!ValidLine(line)) return;
  if (questionIndex != shown_) {
    // The fields show another question; the picture editor lays out anew what it shows next.
    main_.Marks().relayoutAll = true;
    return;
  }
  const std::string& text = LineText(line);
  fields_[Index(line)].lengthTag = text.size();
  main_.Marks().lines[Index(line)] = true;
  // The caret comes from the command and is cut to the line's length before it is remembered and
  // shown.
  caret = std::min(caret, text.size());
  RememberCaret(line, caret);
  WriteBack(line, text, caret);
}

void QuestionEditor::AnswersChanged(int questionIndex) {
  // Set even when another question is shown; the fields and marks below are refreshed just for the
  // shown one.
  main_.Marks().relayoutAll = true;
  if (questionIndex != shown_) return;
  const Question& q = ShownQuestionData();
  for (int i = 0; i < kLinesPerQuestion; ++i) {
    fields_[Index(i)].lengthTag = LineText(i).size();
    main_.Marks().lines[Index(i)] = true;
    WriteBack(i, LineText(i), ShownCaret(i));
  }
  ShowAllMarksOf(q);
}

void QuestionEditor::ShowAllMarksOf(const Question& q) {
  // Everything is disabled first because EnableAnswerLines cannot take lines away: going from 5
  // answers back to 3 would leave 4 and 5 enabled.
  for (MarkState& r : radio_) r.enabled = false;
  for (MarkState& c : check_) c.enabled = false;
  for (int i = 1; i < kLinesPerQuestion; ++i) {
    fields_[Index(i)].enabled = false;
    fields_[Index(i)].colour = FieldColour::ButtonFace;
  }
  EnableAnswerLines(q.VoprKolVariant);
  ShowCorrectAnswer();
  Changed();
}

}  // namespace kvizor::authoring
