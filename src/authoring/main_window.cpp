/*
 * Holds the state of the main window without widgets and turns tab changes, navigation, deletion
 * and button presses into changes of the test document and calls to the secondary windows. A
 * method changes the document and view_ first, calls the windows through the pointers in windows_,
 * which are tested for null before use, and ends in Changed so that the listener can redraw.
 * VoprTek is the question on screen and VoprMax the number that count; a VoprTek above VoprMax
 * means a pending new question, which is counted once it is left or laid out. marks_ and the two
 * flags textAndGraphics_ and cameFromData_ carry over from one call to the next whether a question
 * needs a full layout.
 */
#include "authoring/main_window.h"

#include <algorithm>

#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {
// The status line while no line or picture is selected: at start and after the document was replaced.
const std::string& NothingSelectedStatus() {
  // Converted once and kept for the program's life, so the returned reference stays valid.
  static const std::string text = Win("Объекты не выбраны.");
  return text;
}
}  // namespace

// The frame takes its corner from `screen` but is tested against `available`. An empty result
// leaves the choice of a place to the caller.
std::optional<FramePlace> MainWindowFramePlace(const ScreenArea& screen, const ScreenArea& available, int frameWidth,
                                               int frameHeight) {
  const ScreenArea frame{screen.left, screen.top, frameWidth, frameHeight};
  if (!available.Holds(frame)) return std::nullopt;
  return FramePlace{frame.left, frame.top};
}

bool IsVbscriptSystem(PageSystem system) {
  return system == PageSystem::RBSystem1 || system == PageSystem::RBSystem2;
}

// The two pairs of switches exclude each other: a VBScript system gets the last two, any other
// system the first two.
PageOptionEnabling EnablingFor(PageSystem system) {
  const bool vb = IsVbscriptSystem(system);
  return PageOptionEnabling{!vb, !vb, vb, vb};
}

// Only view_ is filled here; no window is called, and no listener can be notified yet.
MainWindowModel::MainWindowModel(TestDocument& doc, const WindowSet& windows) : doc_(doc), windows_(windows) {
  view_.statusText = NothingSelectedStatus();
  view_.caption = "KVIZOR";
  view_.navigatorPosition = doc_.VoprTek;
  view_.options = EnablingFor(doc_.Output.System);
  // The grade display options stay off until the "Скрипт" tab is entered with a single-page system.
  view_.options.cbIndicator = false;
  view_.options.cbWordWrap = false;
}

void MainWindowModel::SetListener(std::function<void()> viewChanged, std::function<void()> progressChanged) {
  viewChanged_ = std::move(viewChanged);
  progressChanged_ = std::move(progressChanged);
}

// The listener may be unset, so model methods can run before SetListener.
void MainWindowModel::Changed() {
  if (viewChanged_) viewChanged_();
}

// The captions at the grade dividers are worked out from the question count, so this has to run
// after a step that may change VoprMax, not only after the bar itself was moved.
void MainWindowModel::RefreshGrades() {
  if (windows_.settings) windows_.settings->WidthsToBoundaries();
}

// ----- tabs ---------------------------------------------------------------------------------------------

void MainWindowModel::LoadDataTab() {
  if (windows_.format) windows_.format->LoadLineFormat();
  if (QuestionEditorView* editor = windows_.editor) {
    editor->ResetMarks();
    editor->EnableAnswerLines(doc_.Current().VoprKolVariant);
    editor->RaiseQuestionFields();
    editor->ShowCorrectAnswer();
  }
}

void MainWindowModel::ChangeTab(MainTab tab) {
  view_.tab = tab;
  // Read before the switch, since committing a pending question below raises VoprMax, and the
  // comparison needs the number of the question on screen.
  const int n = doc_.VoprTek;
  view_.options.cbIndicator = false;
  view_.options.cbWordWrap = false;
  if (windows_.layout) windows_.layout->HideSizeMarkers();
  // A selected line does not survive a tab change. This must come before LoadDataTab, whose
  // LoadLineFormat shows the selected line.
  doc_.SelectedLine = 0;

  switch (tab) {
    case MainTab::Settings:
      textAndGraphics_ = false;
      cameFromData_ = false;
      marks_.relayoutAll = false;
      view_.visibleWindow = SecondaryWindow::Settings;
      view_.navigatorVisible = false;
      view_.statusPanelVisible = false;
      view_.serverIndicatorVisible = false;
      break;

    case MainTab::Data:
      cameFromData_ = true;
      textAndGraphics_ = false;
      view_.visibleWindow = SecondaryWindow::Editor;
      view_.navigatorVisible = true;
      view_.statusPanelVisible = false;
      view_.serverIndicatorVisible = false;
      // The window is seen before the editor fills it, as the teacher expects of a tab.
      Changed();
      LoadDataTab();
      break;

    case MainTab::Text:
    case MainTab::Graphics:
      if (windows_.layout) windows_.layout->SetCaption(Win(tab == MainTab::Text ? "Текст" : "Графика"));
      // The two tabs share one layout window. Going from one to the other finds the flag set and
      // keeps the items as they are; only arriving from another tab shows or lays out the
      // question.
      if (!textAndGraphics_) {
        textAndGraphics_ = true;
        view_.serverIndicatorVisible = false;
        view_.navigatorVisible = true;
        view_.statusPanelVisible = true;
        // The question on screen is still pending, for example VoprTek 6 with VoprMax 5. It has to
        // count before it is laid out, and as it has no layout yet, every line is marked.
        if (doc_.VoprMax < n) {
          CommitCurrentQuestion(doc_);
          marks_.relayoutAll = true;
          marks_.SetAllLines();
        } else if (cameFromData_ && marks_.AnyLine()) {
          marks_.relayoutAll = true;
        }
        view_.visibleWindow = SecondaryWindow::Layout;
        Changed();
        if (QuestionLayoutView* layout = windows_.layout) {
          // With CheckBox0 set the format is copied from the first question, so items laid out
          // earlier may no longer match and are made anew. Otherwise the existing items are just
          // shown.
          if (doc_.CheckBox0 || marks_.relayoutAll) layout->LayoutQuestion(n);
          else layout->ShowQuestionItems(n);
        }
      }
      cameFromData_ = false;
      break;

    case MainTab::Script:
      cameFromData_ = false;
      textAndGraphics_ = false;
      marks_.relayoutAll = false;
      view_.visibleWindow = SecondaryWindow::Script;
      view_.navigatorVisible = false;
      view_.statusPanelVisible = false;
      view_.serverIndicatorVisible = false;
      // The only place that switches these two options on for a tab change; the start of ChangeTab
      // has switched them off for every tab.
      if (IsVbscriptSystem(doc_.Output.System)) {
        view_.options.cbIndicator = true;
        view_.options.cbWordWrap = true;
      }
      view_.viewButton = ScriptText::PageScript;
      if (windows_.script) windows_.script->ShowText(ScriptText::PageScript);
      break;

    case MainTab::Server:
      // The secondary windows keep whichever was visible: the teacher may read the test while serving it.
      view_.serverIndicatorVisible = true;
      view_.navigatorVisible = false;
      view_.statusPanelVisible = false;
      textAndGraphics_ = false;
      cameFromData_ = false;
      break;
  }
  RefreshGrades();
  Changed();
}

// ----- navigation ---------------------------------------------------------------------------------------

namespace {
constexpr int kJumpLength = 10;

// A long move ends at the last question; only from the last one does it go on to a new question, as the
// arrow does, and only where questions may be added.
int HighestReachable(int current, int last, bool mayAdd) {
  // With 12 questions, standing on 5 gives 12, and standing on 12 gives 13 when adding is allowed
  // and 12 when not. The lower bound keeps an empty count from giving 0.
  return std::clamp(current >= last && mayAdd ? last + 1 : last, 1, kMaxQuestions);
}
}  // namespace

int JumpTarget(NavigationJump jump, int current, int last, bool mayAdd) {
  switch (jump) {
    case NavigationJump::BackTen: return std::max(current - kJumpLength, 1);
    case NavigationJump::ForwardTen: {
      const int target = std::min(current + kJumpLength, HighestReachable(current, last, mayAdd));
      // From 5 of 12 the target is 12. When the end is already reached the result is one step on,
      // as with the arrow, and Navigate decides whether that step is allowed: from 12 without
      // adding, 13 is refused there.
      return target > current ? target : current + 1;
    }
    case NavigationJump::First: return 1;
    case NavigationJump::Last: return std::max(last, 1);
  }
  return current;
}

// The same condition under which Navigate refuses a number above VoprMax; the two must stay in
// step.
bool MainWindowModel::MayAddQuestions() const { return !doc_.CheckBoxAddVopr && !OnTextOrGraphics(); }

void MainWindowModel::Jump(NavigationJump jump) {
  if (!view_.navigatorVisible) return;
  Navigate(JumpTarget(jump, doc_.VoprTek, doc_.VoprMax, MayAddQuestions()));
}

void MainWindowModel::GoToTypedNumber(int number) {
  if (!view_.navigatorVisible) return;
  // A number below 1 is passed on as the current one. Navigate then makes no move but puts the
  // navigator's display back to the question shown.
  const int current = doc_.VoprTek;
  // A number past the end goes as far as a long move could; 0 stays where it is.
  Navigate(number < 1 ? current : std::min(number, std::max(HighestReachable(current, doc_.VoprMax, MayAddQuestions()), 1)));
}

void MainWindowModel::HistoryStepTaken(const UndoCommand& step, bool undone) {
  // Steps count questions from 0 and the navigator from 1. A step without a question gives -1,
  // hence 0 here, and causes no move.
  const int question = step.QuestionIndex() + 1;
  if (question >= 1 && question != doc_.VoprTek && question <= doc_.SlotCount()) Navigate(question);
  // The counter moves even when the new note reads the same as the last one.
  ++view_.historyNotes;
  SetStatusText(HistoryStepNote(step, undone));
}

// Moves to question p, making a new one when p lies past the end. The order matters: the old
// question is committed, laid out and hidden first, then the new one is loaded for the tab in
// view. Callers need not check p, as a refused move changes nothing in the document.
void MainWindowModel::Navigate(int p) {
  const int old = doc_.VoprTek;
  // The count before the move. The branches below compare with this value even after VoprMax has
  // been raised.
  const int m = doc_.VoprMax;
  QuestionLayoutView* layout = windows_.layout;
  QuestionEditorView* editor = windows_.editor;
  LineFormatControls* format = windows_.format;

  // A step the navigator cannot make (past its limits, or no step at all) leaves everything as it is.
  const bool outOfRange = p < 1 || p > kMaxQuestions || p == old;
  const bool refused = p > m && (doc_.CheckBoxAddVopr || OnTextOrGraphics());
  if (outOfRange || refused) {
    // The navigator control may already show the refused number, so it is set back.
    view_.navigatorPosition = old;
    RefreshGrades();
    Changed();
    return;
  }

  doc_.VoprTek = p;
  view_.navigatorPosition = p;
  if (old == m && layout) layout->HideQuestionItems(old);

  bool toNewQuestion = false;
  // With 5 counted questions and the pending sixth on screen, going to 3 makes the count 6 and
  // appends nothing; going to 7 makes it 6 and appends a new pending question.
  if (old > m) {
    // The pending question is left: it counts from now on.
    doc_.VoprMax = m + 1;
    marks_.relayoutAll = true;
    if (p > old) {
      AppendQuestion(doc_);
      toNewQuestion = true;
    }
    if (layout) {
      layout->LayoutQuestion(old);
      layout->HideQuestionItems(old);
    }
  } else {
    if (p > m) {
      if (layout) layout->ClearOverflow();
      AppendQuestion(doc_);
      toNewQuestion = true;
      if (layout) {
        layout->LayoutQuestion(old);
        layout->HideQuestionItems(old);
      }
    } else if (view_.tab == MainTab::Data && marks_.AnyLine() && layout) {
      // Lines edited on the data tab have changed the old question since its last layout. It is
      // laid out while leaving, so that its items match its text when they are next shown.
      layout->LayoutQuestion(old);
      layout->HideQuestionItems(old);
    }
    if (doc_.CheckBox0) CopyFormatFromFirst(doc_);
  }

  if (toNewQuestion) {
    // The kind buttons keep their state: the teacher often writes a run of questions of one kind.
    if (format) format->LoadLineFormat();
    if (doc_.CheckBox0) CopyFormatFromFirst(doc_);
    if (editor) {
      editor->ResetMarks();
      editor->RaiseQuestionFields();
    }
  } else if (view_.tab == MainTab::Data) {
    LoadDataTab();
  } else if (OnTextOrGraphics()) {
    if (format) format->LoadLineFormat();
    if (layout) {
      if (doc_.CheckBox0 || marks_.relayoutAll) layout->LayoutQuestion(p);
      else layout->ShowQuestionItems(p);
      layout->HideQuestionItems(old);
    }
  }

  if (layout) layout->HideSizeMarkers();
  RefreshGrades();
  Changed();
}

// "Удалить" as an undo step: the question taken out, where it stood, and the counts around it. Either way
// it runs only while the test stands as the other way left it: a question made or removed behind the
// history since is not overwritten.
class DeleteQuestionCommand : public UndoCommand {
 public:
  // Equality covers all three numbers, so a step is skipped if even the current question differs
  // from what the other way left behind.
  struct Counts {
    std::size_t slots = 0;
    int voprMax = 0, voprTek = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
  };
  static Counts Of(const TestDocument& doc) { return {doc.Questions.size(), doc.VoprMax, doc.VoprTek}; }

  DeleteQuestionCommand(MainWindowModel& model, Question removed, std::size_t at, Counts before, Counts after)
      : model_(model), removed_(std::move(removed)), at_(at), before_(before), after_(after) {}
  void Undo() override {
    // The removed question is passed by reference and copied on insertion, so the step keeps its
    // own and can be undone again after a redo.
    if (Of(model_.doc_) == after_) model_.RestoreQuestion(removed_, at_, before_.voprMax, before_.voprTek);
  }
  void Redo() override {
    // Calls DeleteSteps rather than Delete, which would push a second step while the history is
    // replaying this one.
    if (Of(model_.doc_) == before_) model_.DeleteSteps();
  }
  std::string Caption() const override { return Win("Удаление вопроса"); }
  int QuestionIndex() const override { return static_cast<int>(at_); }

 private:
  MainWindowModel& model_;
  Question removed_;
  std::size_t at_;
  Counts before_, after_;
};

void MainWindowModel::Delete() {
  if (doc_.VoprMax <= 1 && doc_.VoprTek <= 1) return;
  // The slot DeleteLastQuestion takes out.
  const std::size_t at = static_cast<std::size_t>(doc_.VoprTek < doc_.VoprMax ? doc_.VoprMax - 1 : doc_.VoprTek - 1);
  const auto before = DeleteQuestionCommand::Of(doc_);
  Question removed = at < doc_.Questions.size() ? doc_.Questions[at] : NewQuestion(doc_.ScriptFont);
  // The question and the counts were copied above because this call removes them. Without a
  // history the deletion still takes place, but leaves nothing to undo.
  if (!DeleteSteps() || !history_) return;
  history_->Push(std::make_unique<DeleteQuestionCommand>(*this, std::move(removed), at, before,
                                                         DeleteQuestionCommand::Of(doc_)));
  history_->Seal();
}

void MainWindowModel::RestoreQuestion(const Question& question, std::size_t at, int voprMax, int voprTek) {
  // An index equal to the size is valid and puts the question at the end; anything beyond would be
  // outside the vector.
  if (at > doc_.Questions.size()) return;
  doc_.Questions.insert(doc_.Questions.begin() + static_cast<long>(at), question);
  doc_.VoprMax = voprMax;
  doc_.VoprTek = voprTek;
  view_.navigatorPosition = doc_.VoprTek;
  // The question on screen may be another one now: it is shown from scratch.
  marks_.relayoutAll = true;
  marks_.SetAllLines();
  if (view_.tab == MainTab::Data) {
    LoadDataTab();
  } else if (OnTextOrGraphics()) {
    if (windows_.format) windows_.format->LoadLineFormat();
    if (windows_.layout) windows_.layout->LayoutQuestion(doc_.VoprTek);
  } else if (windows_.editor) {
    windows_.editor->ShowCorrectAnswer();
  }
  RefreshGrades();
  Changed();
}

bool MainWindowModel::DeleteSteps() {
  if (doc_.VoprMax <= 1 && doc_.VoprTek <= 1) return false;
  // Both values are taken before DeleteLastQuestion changes the counts they depend on.
  const bool movesBack = doc_.VoprTek >= doc_.VoprMax;
  const int removed = doc_.SlotCount();
  // The slot's objects go with it; every line counts as changed while they do.
  marks_.SetAllLines();
  DeleteLastQuestion(doc_);
  if (windows_.layout) windows_.layout->SlotRemoved(removed);
  marks_.lines.fill(false);

  if (movesBack) {
    view_.navigatorPosition = doc_.VoprTek;
    if (doc_.VoprTek >= doc_.VoprMax) {
      if (QuestionEditorView* editor = windows_.editor) {
        editor->ResetMarks();
        editor->EnableAnswerLines(doc_.Current().VoprKolVariant);
        editor->RaiseQuestionFields();
      }
    }
  }
  if (windows_.editor) windows_.editor->ShowCorrectAnswer();
  RefreshGrades();
  Changed();
  return true;
}

// ----- kind buttons, page options, view buttons, key phrases --------------------------------------------

void MainWindowModel::KindButtonReleased(QuestionKind kind) {
  if (kind == QuestionKind::None) return;
  SetQuestionKind(doc_, kind);
  view_.kindButton = kind;
  if (windows_.editor) windows_.editor->ShowKindMarks(kind);
  Changed();
}

void MainWindowModel::KindButtonChosen(QuestionKind kind) {
  if (kind == QuestionKind::None) return;
  view_.kindButton = kind;
  Changed();
}

void MainWindowModel::ChoosePageSystem(PageSystem system) {
  doc_.Output.System = system;
  view_.options = EnablingFor(system);
  Changed();
}

void MainWindowModel::SetPageOption(PageOption option, bool on) {
  switch (option) {
    case PageOption::CBError: doc_.Output.CBError = on; break;
    case PageOption::CBNoRnd: doc_.Output.CBNoRnd = on; break;
    case PageOption::CBIndicator: doc_.Output.CBIndicator = on; break;
    case PageOption::CBWordWrap: doc_.Output.CBWordWrap = on; break;
  }
}

void MainWindowModel::ChooseView(ScriptText which) {
  view_.viewButton = which;
  if (windows_.script) windows_.script->ShowText(which);
  Changed();
}

void MainWindowModel::PreviewShown() {
  view_.viewButton.reset();
  Changed();
}

void MainWindowModel::StepPhraseSelector(bool up) {
  // Both ends wrap inside the selector. Without variants the maximum is 5, so a step up from 4
  // arrives as 5 and becomes 1, and a step down from 1 arrives as 0 and becomes 4.
  if (up) phrases_.StepUp();
  else phrases_.StepDown();
  Changed();
}

void MainWindowModel::ResetPhrases() {
  doc_.Phrases = DefaultKeyPhrases();
  phrases_.Reset();
  Changed();
}

// ----- file commands ------------------------------------------------------------------------------------

void MainWindowModel::SetSaveCommandsVisible(bool save, bool saveAs) {
  view_.saveVisible = save;
  view_.saveAsVisible = saveAs;
  Changed();
}

// Call this after the document holds its new content, since positions, options and fields are read
// from it here. Each window is told of the replacement before it is asked to show anything, so
// that it does not work from the old document.
void MainWindowModel::DocumentReplaced() {
  // The editor's fields follow the document on the next ResetMarks: emptied after a reset, the loaded
  // question after a load.
  marks_.clearRequest = true;
  marks_.ClearAll();
  phrases_.Reset();
  phrases_.SetVariants(doc_.CBVariant);
  view_.navigatorPosition = doc_.VoprTek;
  view_.kindButton = QuestionKind::SingleChoice;
  view_.options = EnablingFor(doc_.Output.System);
  // The two options stay on only if the script tab is open and the new document uses a VBScript
  // system, the same rule as on entering that tab.
  if (view_.tab != MainTab::Script || !IsVbscriptSystem(doc_.Output.System)) {
    view_.options.cbIndicator = false;
    view_.options.cbWordWrap = false;
  }
  view_.statusText = NothingSelectedStatus();
  if (windows_.layout) windows_.layout->DocumentReplaced();
  if (windows_.format) {
    windows_.format->DocumentReplaced();
    windows_.format->LoadLineFormat();
  }
  if (windows_.editor) {
    windows_.editor->DocumentReplaced();
    windows_.editor->ShowKindMarks(QuestionKind::SingleChoice);
    windows_.editor->ResetMarks();
    if (view_.tab == MainTab::Data) {
      windows_.editor->EnableAnswerLines(doc_.Current().VoprKolVariant);
      windows_.editor->RaiseQuestionFields();
      windows_.editor->ShowCorrectAnswer();
    }
  }
  if (windows_.settings) {
    windows_.settings->DocumentReplaced();
    windows_.settings->PlaceGradePanel();
  }
  if (OnTextOrGraphics()) {
    // The question on screen is another one now: it is laid out from scratch.
    marks_.relayoutAll = true;
    marks_.SetAllLines();
    if (windows_.layout) windows_.layout->LayoutQuestion(doc_.VoprTek);
  }
  RefreshGrades();
  Changed();
}

// ----- services -----------------------------------------------------------------------------------------

void MainWindowModel::SelectKindButton(QuestionKind kind) {
  // Choosing the kind already shown returns early and sends no notification.
  if (kind == QuestionKind::None || kind == view_.kindButton) return;
  view_.kindButton = kind;
  Changed();
}

void MainWindowModel::SetProgress(int position, int maximum) {
  // The maximum is at least 1, and the position is held between 0 and it: 12 of 10 becomes 10 of
  // 10, and 3 of 0 becomes 1 of 1. Only the progress listener is told, so a long run of steps does
  // not refresh the whole view.
  view_.progressMaximum = maximum > 0 ? maximum : 1;
  view_.progressPosition = position < 0 ? 0 : (position > view_.progressMaximum ? view_.progressMaximum : position);
  if (progressChanged_) progressChanged_();
}

void MainWindowModel::SetStatusText(const std::string& textCp1251) {
  view_.statusText = textCp1251;
  Changed();
}

void MainWindowModel::ShowNotice(const std::string& textCp1251) {
  view_.statusText = textCp1251;
  view_.statusPanelVisible = true;
  Changed();
}

void MainWindowModel::EndNotice() {
  // The panel belongs to the text and graphics tabs and goes away elsewhere. The notice's text
  // stays in statusText until another one replaces it.
  view_.statusPanelVisible = OnTextOrGraphics();
  Changed();
}

void MainWindowModel::SetCaption(const std::string& textCp1251) {
  view_.caption = textCp1251;
  Changed();
}

void MainWindowModel::VariantsChanged(bool on) {
  phrases_.SetVariants(on);
  Changed();
}

}  // namespace kvizor::authoring
