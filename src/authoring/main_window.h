#pragma once
// The main window's decisions without a widget: which secondary window and which panels are seen, what
// changing the tab and stepping the question navigator do to the document and to the other windows, the
// window steps of "Удалить", the kind buttons, the page options of the "Скрипт" tab and the key phrases.
// The Qt window renders View() and forwards its events here; tests drive it with fake windows.

#include <functional>
#include <optional>
#include <string>

#include "authoring/command_history.h"
#include "authoring/key_phrases.h"
#include "authoring/window_seams.h"
#include "document/model.h"

namespace kvizor::authoring {

// The four windows that share the place below the strip.
enum class SecondaryWindow { Settings, Editor, Layout, Script };

// The four check boxes of the "Скрипт" tab.
enum class PageOption { CBError, CBNoRnd, CBIndicator, CBWordWrap };

struct PageOptionEnabling {
  bool cbError = true;
  bool cbNoRnd = true;
  bool cbIndicator = false;
  bool cbWordWrap = false;
};
// What the page system allows: the grade display options belong to the single-page tests, the error
// count and the fixed order to the dynamic pages. A disabled box keeps its check mark.
PageOptionEnabling EnablingFor(PageSystem system);
bool IsVbscriptSystem(PageSystem system);

// The navigator's long moves through a big test, besides the one-question steps of its arrows.
enum class NavigationJump { BackTen, ForwardTen, First, Last };
// Where a jump from question `current` lands when `last` questions count: no further than the last one,
// and from the last one to the new one after it when questions may be added (`mayAdd`). A jump that
// cannot move forward is one step, so it meets the same refusal as the arrow.
int JumpTarget(NavigationJump jump, int current, int last, bool mayAdd);

// A part of the screen, in the window system's pixels.
struct ScreenArea {
  int left = 0, top = 0, width = 0, height = 0;
  bool Holds(const ScreenArea& inner) const {
    return inner.left >= left && inner.top >= top && inner.left + inner.width <= left + width &&
           inner.top + inner.height <= top + height;
  }
};
struct FramePlace {
  int left = 0, top = 0;
  friend bool operator==(const FramePlace&, const FramePlace&) = default;
};
// Where the main window's frame (title bar included) stands: the top left corner of the screen, when
// the whole frame fits there inside the part of the screen that panels leave free. Nothing when it does
// not (a panel at the top or the left, a screen too small): the window manager places the window then,
// where its title bar can be reached.
std::optional<FramePlace> MainWindowFramePlace(const ScreenArea& screen, const ScreenArea& available, int frameWidth,
                                               int frameHeight);

// What the strip shows besides the document's own values.
struct MainWindowView {
  MainTab tab = MainTab::Settings;
  SecondaryWindow visibleWindow = SecondaryWindow::Settings;
  bool navigatorVisible = false;        // PanelVoprTek with VoprTek and UpDown1
  int navigatorPosition = 1;            // UpDown1
  bool statusPanelVisible = false;      // Panel3 with Label1
  std::string statusText;               // Label1 (Windows-1251)
  // Counts the notes of undo and redo: where the status line is hidden (on "Данные"), a new note is shown
  // beside the navigator for a moment instead.
  int historyNotes = 0;
  bool serverIndicatorVisible = false;  // PanelIndikWeb
  QuestionKind kindButton = QuestionKind::SingleChoice;  // RBSelect1..3
  PageOptionEnabling options;           // the four check boxes of "Скрипт"
  std::optional<ScriptText> viewButton = ScriptText::PageScript;  // none while the preview is in front
  std::string caption;                  // Windows-1251
  bool saveVisible = false;
  bool saveAsVisible = false;
  int progressPosition = 0;
  int progressMaximum = 100;
};

class DeleteQuestionCommand;

class MainWindowModel : public MainWindowServices {
 public:
  // `windows` may still be filling in: it is read at each call, never copied.
  MainWindowModel(TestDocument& doc, const WindowSet& windows);

  const MainWindowView& View() const { return view_; }
  const KeyPhraseSelector& Phrases() const { return phrases_; }
  bool TextAndGraphicsMode() const { return textAndGraphics_; }
  bool CameFromData() const { return cameFromData_; }

  // Called after every change of View() made through MainWindowServices (by another window), so the
  // widget repaints; progress changes go to the second one, which may coalesce them.
  void SetListener(std::function<void()> viewChanged, std::function<void()> progressChanged);

  // --- the strip ---
  void ChangeTab(MainTab tab);
  // UpDown1 has moved to `position`.
  void Navigate(int position);
  // Page Up/Page Down, Ctrl+Home/Ctrl+End, and a number typed into VoprTek: each lands where it can and
  // is then one Navigate, with its refusals. Nothing happens while the navigator is hidden.
  void Jump(NavigationJump jump);
  void GoToTypedNumber(int number);
  // An undo or redo went through `step`: the status line names it and the view goes to the question it
  // changed, by the navigator's own rule.
  void HistoryStepTaken(const UndoCommand& step, bool undone) override;
  // "Удалить": the last question goes, with its window steps; an undo step when a history is set.
  void Delete();
  void SetHistory(CommandHistory* history) { history_ = history; }

  // --- "Данные" ---
  // A mouse button pressed on a kind button was released over it: the question takes the kind.
  void KindButtonReleased(QuestionKind kind);
  // A kind button was chosen with the keyboard: it is selected, the question keeps its kind.
  void KindButtonChosen(QuestionKind kind);

  // --- "Скрипт" ---
  void ChoosePageSystem(PageSystem system);
  void SetPageOption(PageOption option, bool on);
  void ChooseView(ScriptText which);

  // --- "Настройка" ---
  void StepPhraseSelector(bool up);
  // "Сброс": the five phrases take their defaults.
  void ResetPhrases();

  // --- the file commands ---
  void SetSaveCommandsVisible(bool save, bool saveAs);
  // The document was reset or loaded.
  void DocumentReplaced();
  // The preview is in front: no view button stays selected.
  void PreviewShown();
  void NoteClosing() { closing_ = true; }
  // The result of a file command ("Импорт…", "Экспорт…") in the status line, seen on every tab until the
  // tab changes or EndNotice takes it away.
  void ShowNotice(const std::string& textCp1251);
  void EndNotice();

  // --- MainWindowServices ---
  LayoutMarks& Marks() override { return marks_; }
  MainTab CurrentTab() const override { return view_.tab; }
  QuestionKind KindButton() const override { return view_.kindButton; }
  void SelectKindButton(QuestionKind kind) override;
  void SetProgress(int position, int maximum) override;
  void SetStatusText(const std::string& textCp1251) override;
  void SetCaption(const std::string& textCp1251) override;
  bool Closing() const override { return closing_; }
  void VariantsChanged(bool on) override;

 private:
  friend class DeleteQuestionCommand;
  // Delete's steps; false when there was nothing to delete.
  bool DeleteSteps();
  // The question at `at` (from 0) comes back as it was, with the counts it stood among.
  void RestoreQuestion(const Question& question, std::size_t at, int voprMax, int voprTek);
  bool OnTextOrGraphics() const { return view_.tab == MainTab::Text || view_.tab == MainTab::Graphics; }
  bool MayAddQuestions() const;
  void LoadDataTab();
  void Changed();
  // The settings window's grade display follows the number of questions.
  void RefreshGrades();

  TestDocument& doc_;
  const WindowSet& windows_;
  MainWindowView view_;
  LayoutMarks marks_;
  KeyPhraseSelector phrases_;
  bool textAndGraphics_ = false;
  bool cameFromData_ = false;
  bool closing_ = false;
  CommandHistory* history_ = nullptr;
  std::function<void()> viewChanged_;
  std::function<void()> progressChanged_;
};

}  // namespace kvizor::authoring
