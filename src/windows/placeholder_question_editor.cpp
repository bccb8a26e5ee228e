// Stands in for the question editor "Данные" until it is built.
#include "windows/placeholder_widget.h"
#include "windows/secondary_windows.h"

namespace kvizor::windows {
namespace {

// The overrides do nothing, so callers can use the interface while just the named panel is on
// screen.
class QuestionEditorPlaceholder : public PlaceholderWindow, public authoring::QuestionEditorView {
 public:
  explicit QuestionEditorPlaceholder(QWidget* parent) : PlaceholderWindow(parent, QStringLiteral("Данные"), {632, 282}) {}
  void ResetMarks() override {}
  void EnableAnswerLines(int) override {}
  void RaiseQuestionFields() override {}
  void ShowCorrectAnswer() override {}
  void ShowKindMarks(QuestionKind) override {}
};

}  // namespace

// question_editor_window.cpp defines this same function, so a program can link one of the two
// files, not both.
MadeWindow<authoring::QuestionEditorView> MakeQuestionEditor(QWidget* parent, const WindowContext&) {
  auto* w = new QuestionEditorPlaceholder(parent);
  return {w, w};
}

}  // namespace kvizor::windows
