#pragma once
// The question editor "Данные" without its widgets: the six line fields of the current question with
// their picture slots, the answer-line buttons and the correct-answer marks. The window turns its events
// into calls here and shows what this class holds; everything it decides is testable without Qt.
//
// Texts are Windows-1251. Lines are 0 (the question) to 5; answer lines, buttons and marks are 1 to 5.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "authoring/command_history.h"
#include "authoring/entered_text.h"
#include "authoring/question_edit_commands.h"
#include "authoring/window_seams.h"
#include "document/model.h"

namespace kvizor::authoring {

// The refusals, as the teacher reads them.
const std::string& SelectionRefusedMessage();       // "Извините, выделение не работает!"
const std::string& ClipboardRefusedMessage();       // "Извините, буфер обмена не работает!!!"
const std::string& ContextMenuRefusedMessage();     // "Извините, контекстное меню не работает!"
const std::string& MouseSelectionRefusedMessage();  // "Извините, выделение мышью не работает!"

// The hint of answer-count button k (1..5): "Вопрос с k вариантами ответа", in the singular for one.
std::string AnswerCountHint(int k);

// What the window does on the editor's word.
class QuestionEditorWidgets {
 public:
  virtual ~QuestionEditorWidgets() = default;
  // Writes the text into the line field and puts its caret; the editor has already tracked the change.
  virtual void ShowLineText(int line, const std::string& text, std::size_t caret) = 0;
  // Puts the caret, dropping any selection.
  virtual void PlaceCaret(int line, std::size_t caret) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Names, enabled states, colours, marks, the label or the font changed: show them again.
  virtual void StateChanged() = 0;
};

enum class FieldColour { Window, Menu, ButtonFace };
enum class MarkCheck { Unchecked, Checked, Grayed };

struct LineFieldState {
  bool enabled = false;
  FieldColour colour = FieldColour::Menu;
  std::size_t lengthTag = 0;  // the text length at the last tracked change
};

struct MarkState {
  MarkCheck check = MarkCheck::Unchecked;
  bool enabled = false;
  bool visible = true;
};

// What a key means to the editor; the window tells them apart by the platform's key bindings.
enum class EditorKey {
  Other,
  Paste,   // every pasting key (Ctrl+V, Shift+Insert) and Insert
  Select,  // a key that would select (Shift with an arrow, Ctrl+A)
  Undo,
  Redo,
};

enum class EditorMouseButton { Left, Right, Middle, Other };

class QuestionEditor : public QuestionEditorView, private QuestionEditListener {
 public:
  QuestionEditor(TestDocument& doc, CommandHistory& history, MainWindowServices& main);

  void SetWidgets(QuestionEditorWidgets* widgets) { view_ = widgets; }

  // --- what the window shows ---
  int ShownQuestion() const { return shown_; }  // from 0
  // "V" q "E" i: the name of field i of the shown question q.
  std::string FieldName(int line) const;
  const LineFieldState& Field(int line) const { return fields_[static_cast<std::size_t>(line)]; }
  const std::string& LineText(int line) const;
  const MarkState& Radio(int k) const { return radio_[static_cast<std::size_t>(k - 1)]; }
  const MarkState& Check(int k) const { return check_[static_cast<std::size_t>(k - 1)]; }
  // "Строки ответов:", or "Варианты ответа:" for the typed-answer kind.
  const std::string& AnswerLabel() const { return answerLabel_; }
  // The script font: FontNameOf(0) in Russian, FontNameOf(3) in Kazakh.
  std::string FieldFontName() const;
  // The caret a line field should show when its question comes to the front.
  std::size_t ShownCaret(int line) const;

  bool Tracking() const { return tracking_; }
  bool CaretReading() const { return caretReading_; }
  bool MouseWatch() const { return mouseWatch_; }
  std::size_t SavedCaret() const { return savedCaret_; }

  // --- operations the main window calls ---
  void ResetMarks() override;
  void EnableAnswerLines(int n) override;
  // Brings the current question's fields to the front: the one set of fields shows `VoprTek`.
  void RaiseQuestionFields() override;
  void ShowCorrectAnswer() override;
  // Empties one line of a question with all its slots.
  void ClearLine(int line, int questionIndex);
  // The kind buttons' effect here: the label and which family of marks shows, all cleared.
  void ShowKindMarks(QuestionKind kind) override;
  // The document was replaced (new, opened): the fields show the current question afresh.
  void DocumentReplaced() override;

  // --- the line fields' events ---
  // The field's text changed by whatever means; `caret` counts the characters before the caret.
  void EditAllChange(int line, const std::string& text, std::size_t caret);
  // The field took `refused`, a character that Windows-1251 lacks (by a way the window could not stop
  // before): the edit is refused with a message naming it, and the field shows the stored text again, with
  // the caret at `caret`.
  void RefuseCharacters(int line, std::size_t caret, char32_t refused);
  // True when the field goes on to handle the key itself.
  bool EditAllKeyDown(int line, EditorKey key, std::size_t caret, bool hasSelection);
  // After the field handled a key, and at key release: a selection the key made is refused.
  void EditAllKeyUp(int line, bool hasSelection);
  // True when the field goes on to handle the press itself.
  bool EditAllMouseDown(int line, EditorMouseButton button, std::size_t caret);
  void EditAllMouseMove(int line, bool hasSelection, std::size_t selectionStart);
  // A paste by a way that is not a key: a drop of text, the selection paste of the middle button.
  void RefusePaste();
  void RefuseContextMenu();
  // The caret moved without a change (arrow keys, a click): the question keeps it for when it comes back.
  void CaretMoved(int line, std::size_t caret) { RememberCaret(line, caret); }

  // --- buttons and marks ---
  void ButtonAllClick(int k);
  void RadioButtonAllClick(int k);
  // The check box was clicked: it turns to checked unless it was checked.
  void CheckBoxAllMouseUp(int k);

  bool Undo() { return history_.Undo(); }
  bool Redo() { return history_.Redo(); }

 private:
  void LineChanged(int questionIndex, int line, std::size_t caret) override;
  void AnswersChanged(int questionIndex) override;

  QuestionEditListener* Listener() { return this; }
  // The index of `VoprTek`, kept inside the document.
  int CurrentIndex() const;
  Question& ShownQuestionData();
  // One tracked change of the shown question's line: the splice that did it.
  LineSplice Track(int line, const std::string& text);
  void ShowAllMarksOf(const Question& q);
  void SetCorrectAnswer(const std::string& correct, const std::string& caption);
  void Changed();
  void Message(const std::string& text);
  // Writes a text the editor already holds into a field, without tracking it as the teacher's change.
  void WriteBack(int line, const std::string& text, std::size_t caret);
  void RememberCaret(int line, std::size_t caret);

  TestDocument& doc_;
  CommandHistory& history_;
  MainWindowServices& main_;
  QuestionEditorWidgets* view_ = nullptr;

  int shown_ = 0;
  std::array<LineFieldState, kLinesPerQuestion> fields_;
  std::array<MarkState, kMaxAnswerLines> radio_;
  std::array<MarkState, kMaxAnswerLines> check_;
  std::string answerLabel_;
  // The caret of every line of every question, so that a question comes back with its carets where the
  // teacher left them.
  std::vector<std::array<std::size_t, kLinesPerQuestion>> carets_;

  bool tracking_ = true;
  bool caretReading_ = true;
  bool mouseWatch_ = false;
  std::size_t caret_ = 0;       // the caret the change handler works with
  std::size_t savedCaret_ = 0;  // taken at the last key or mouse press
};

}  // namespace kvizor::authoring
