#pragma once
// The question editor "Данные" (TForm3): the question line, the five answer lines, the buttons that choose
// how many answer lines the question has and the marks of the correct answers. One set of six line fields
// shows the current question; the editor (authoring/question_editor.h) holds what every question needs.

#include <array>
#include <functional>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include "authoring/command_history.h"
#include "authoring/question_editor.h"
#include "authoring/window_seams.h"
#include "document/model.h"
#include "windows/line_field.h"

namespace kvizor::windows {

class TForm3 : public QWidget, public authoring::QuestionEditorView, private authoring::QuestionEditorWidgets {
  Q_OBJECT

 public:
  TForm3(QWidget* parent, TestDocument& doc, authoring::CommandHistory& history,
         authoring::MainWindowServices& main);
  ~TForm3() override;

  authoring::QuestionEditor& Editor() { return editor_; }
  LineField* Field(int line) { return fields_[static_cast<std::size_t>(line)]; }
  QPushButton* Button(int k) { return buttons_[static_cast<std::size_t>(k - 1)]; }
  QRadioButton* Radio(int k) { return radios_[static_cast<std::size_t>(k - 1)]; }
  QCheckBox* Check(int k) { return checks_[static_cast<std::size_t>(k - 1)]; }

  // Where the refusals go; a plain message box with an OK button unless a test listens instead.
  void SetMessageSink(std::function<void(const QString&)> sink) { messageSink_ = std::move(sink); }

  // --- the seam the main window calls ---
  void ResetMarks() override { editor_.ResetMarks(); }
  void EnableAnswerLines(int count) override { editor_.EnableAnswerLines(count); }
  void RaiseQuestionFields() override { editor_.RaiseQuestionFields(); }
  void ShowCorrectAnswer() override { editor_.ShowCorrectAnswer(); }
  void ShowKindMarks(QuestionKind kind) override { editor_.ShowKindMarks(kind); }
  void DocumentReplaced() override { editor_.DocumentReplaced(); }

 private:
  void ShowLineText(int line, const std::string& text, std::size_t caret) override;
  void PlaceCaret(int line, std::size_t caret) override;
  void ShowMessage(const std::string& text) override;
  void StateChanged() override;
  void ShowBox(const QString& text);

  authoring::QuestionEditor editor_;
  std::array<LineField*, kLinesPerQuestion> fields_{};
  std::array<QPushButton*, kMaxAnswerLines> buttons_{};
  std::array<QRadioButton*, kMaxAnswerLines> radios_{};
  std::array<QCheckBox*, kMaxAnswerLines> checks_{};
  QLabel* answerLabel_ = nullptr;
  std::function<void(const QString&)> messageSink_;
  bool boxOpen_ = false;
};

}  // namespace kvizor::windows
