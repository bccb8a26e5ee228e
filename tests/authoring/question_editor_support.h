#pragma once
// A main window and a set of line fields for the question editor without widgets. The fields behave as
// the real ones do: writing a text into one reports the change back to the editor at once.

#include <array>
#include <string>
#include <vector>

#include "authoring/question_editor.h"
#include "authoring/window_seams.h"

namespace kvizor::authoring::testing {

class FakeMainWindow : public MainWindowServices {
 public:
  LayoutMarks marks;
  QuestionKind kind = QuestionKind::SingleChoice;

  LayoutMarks& Marks() override { return marks; }
  MainTab CurrentTab() const override { return MainTab::Data; }
  QuestionKind KindButton() const override { return kind; }
  void SelectKindButton(QuestionKind k) override { kind = k; }
  void SetProgress(int, int) override {}
  void SetStatusText(const std::string&) override {}
  void SetCaption(const std::string&) override {}
  bool Closing() const override { return false; }
  void VariantsChanged(bool) override {}
};

class FakeFields : public QuestionEditorWidgets {
 public:
  explicit FakeFields(QuestionEditor& editor) : editor_(editor) { editor_.SetWidgets(this); }
  ~FakeFields() override { editor_.SetWidgets(nullptr); }

  std::array<std::string, 6> text;
  std::array<std::size_t, 6> caret{};
  std::vector<std::string> messages;

  void ShowLineText(int line, const std::string& t, std::size_t c) override {
    const bool differs = text[line] != t;
    text[line] = t;
    caret[line] = c;
    if (differs) editor_.EditAllChange(line, t, c);
  }
  void PlaceCaret(int line, std::size_t c) override { caret[line] = c; }
  void ShowMessage(const std::string& m) override { messages.push_back(m); }
  void StateChanged() override {}

  // The field changes its text as a key would, then reports it.
  void Edit(int line, std::size_t pos, std::size_t removed, const std::string& inserted, EditorKey key = EditorKey::Other) {
    if (!editor_.EditAllKeyDown(line, key, caret[line], false)) return;
    text[line].replace(pos, removed, inserted);
    caret[line] = pos + inserted.size();
    editor_.EditAllChange(line, text[line], caret[line]);
  }
  void Type(int line, const std::string& chars) {
    for (char c : chars) Edit(line, caret[line], 0, std::string(1, c));
  }
  void Backspace(int line) {
    if (caret[line] > 0) Edit(line, caret[line] - 1, 1, "");
  }
  void Delete(int line) {
    if (caret[line] < text[line].size()) {
      const std::size_t at = caret[line];
      Edit(line, at, 1, "");
    }
  }

 private:
  QuestionEditor& editor_;
};

}  // namespace kvizor::authoring::testing
