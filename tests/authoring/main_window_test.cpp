/*
 * Tests the rules of the main window without any real window: which secondary window and panels a
 * tab shows, when a pending question begins to count, and what navigation, deletion, undo and a
 * reset do to the document. A call on the MainWindowModel changes the TestDocument and the view
 * state, and notifies the other windows through the WindowSet. One fake plays all those windows
 * and records the calls in order. A test therefore sets up questions, empties the record, makes
 * one move and compares document, view and calls.
 */
#include "authoring/main_window.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {

// Every window below the strip, recording the calls the main window makes, in order.
class FakeWindows : public QuestionEditorView,
                    public QuestionLayoutView,
                    public LineFormatControls,
                    public SettingsView,
                    public ScriptView {
 public:
  // One list for all the roles, so the order between calls to different windows can be compared
  // too.
  std::vector<std::string> calls;
  // Null until the fixture has connected the model; only then can a layout clear the marks.
  MainWindowServices* main = nullptr;

  void ResetMarks() override { calls.push_back("ResetMarks"); }
  void EnableAnswerLines(int n) override { calls.push_back("EnableAnswerLines " + std::to_string(n)); }
  void RaiseQuestionFields() override { calls.push_back("RaiseQuestionFields"); }
  void ShowCorrectAnswer() override { calls.push_back("ShowCorrectAnswer"); }
  void ShowKindMarks(QuestionKind k) override { calls.push_back("ShowKindMarks " + std::to_string(static_cast<int>(k))); }

  void SetCaption(const std::string& text) override { calls.push_back("Caption " + Cp1251ToUtf8(text)); }
  // The layout clears the marks when it is through, as the picture editor does.
  void LayoutQuestion(int q) override {
    calls.push_back("LayoutQuestion " + std::to_string(q));
    if (main) main->Marks().ClearAll();
  }
  // Showing a question clears the marks just as laying it out does, so a changed line does not
  // stay marked after either call.
  void ShowQuestionItems(int q) override {
    calls.push_back("ShowQuestionItems " + std::to_string(q));
    if (main) main->Marks().ClearAll();
  }
  void HideQuestionItems(int q) override { calls.push_back("HideQuestionItems " + std::to_string(q)); }
  void HideSizeMarkers() override {}
  void ClearOverflow() override { calls.push_back("ClearOverflow"); }
  void SlotRemoved(int q) override { calls.push_back("SlotRemoved " + std::to_string(q)); }

  void LoadLineFormat() override { calls.push_back("LoadLineFormat"); }

  // The settings calls leave no record, which keeps them out of the expected lists below.
  void WidthsToBoundaries() override {}
  void PlaceGradePanel() override {}
  void ShowProjectName(const std::string&) override {}
  void SetProjectFieldsLocked(bool) override {}
  void ShowCurrentFolder(const std::string&) override {}
  void SetBackgroundCommandsEnabled(bool) override {}
  void ReleaseFolderBrowser() override {}

  void ShowText(ScriptText which) override { calls.push_back("ShowText " + std::to_string(static_cast<int>(which))); }
  void ScriptTextsChanged() override {}
  void ShowPreview(const std::string&) override {}

  // Returns the calls made since the last Take and leaves the list empty, so the setup of a test
  // does not show up in its expectations.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : model(doc, set) {
    // The model was built with the set still empty. It reaches the windows through the set, so
    // pointers filled in afterwards count.
    set.main = &model;
    set.editor = &fake;
    set.layout = &fake;
    set.format = &fake;
    set.settings = &fake;
    set.script = &fake;
    fake.main = &model;
  }

  // Questions 1..committed exist, `current` is shown; with `pending` the slot after the last is pending.
  void MakeQuestions(int committed, int current, bool pending) {
    // A pending question has a slot but is not in VoprMax: (3, 4, true) gives four slots, VoprMax
    // 3 and question 4 shown. The document is written directly and the model is not told, so tests
    // change the tab or navigate afterwards.
    doc.Questions.assign(static_cast<std::size_t>(committed + (pending ? 1 : 0)), NewQuestion(doc.ScriptFont));
    doc.VoprMax = committed;
    doc.VoprTek = current;
  }
  void Type(int question, const std::string& text) {
    TestLine& line = doc.Questions[static_cast<std::size_t>(question - 1)].Lines[0];
    line.Text = Win(text.c_str());
    // Normalizing ends the line with a space: "Third" is later read back as "Third ".
    NormalizeLine(line);
  }

  TestDocument doc;
  WindowSet set;
  FakeWindows fake;
  MainWindowModel model;
};

using Calls = std::vector<std::string>;

TEST_F(MainWindowTest, StartsOnSettingsWithQuestionOnePendingAndCountZero) {
  const MainWindowView& v = model.View();
  EXPECT_EQ(v.tab, MainTab::Settings);
  EXPECT_EQ(v.visibleWindow, SecondaryWindow::Settings);
  EXPECT_FALSE(v.navigatorVisible);
  EXPECT_EQ(v.statusText, Win("Объекты не выбраны."));
  EXPECT_EQ(v.kindButton, QuestionKind::SingleChoice);
  EXPECT_EQ(doc.VoprMax, 0);
  EXPECT_EQ(doc.VoprTek, 1);
}

TEST_F(MainWindowTest, EachTabShowsItsWindowAndPanels) {
  struct Row {
    MainTab tab;
    SecondaryWindow window;
    bool navigator, status, indicator;
  };
  // The rows run on one model, so their order counts: the server tab is expected to show the
  // script window because the script row comes just before it.
  const Row rows[] = {
      {MainTab::Data, SecondaryWindow::Editor, true, false, false},
      {MainTab::Text, SecondaryWindow::Layout, true, true, false},
      {MainTab::Graphics, SecondaryWindow::Layout, true, true, false},
      {MainTab::Script, SecondaryWindow::Script, false, false, false},
      // The server tab keeps whichever window was seen.
      {MainTab::Server, SecondaryWindow::Script, false, false, true},
      {MainTab::Settings, SecondaryWindow::Settings, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.tab));
    model.ChangeTab(r.tab);
    EXPECT_EQ(model.View().visibleWindow, r.window);
    EXPECT_EQ(model.View().navigatorVisible, r.navigator);
    EXPECT_EQ(model.View().statusPanelVisible, r.status);
    EXPECT_EQ(model.View().serverIndicatorVisible, r.indicator);
    // A file command's notice is seen on every tab, and then the tab's own rule holds again.
    model.ShowNotice(Win("Добавлено вопросов: 2."));
    EXPECT_TRUE(model.View().statusPanelVisible);
    model.EndNotice();
    EXPECT_EQ(model.View().statusPanelVisible, r.status);
  }
}

TEST_F(MainWindowTest, DataTabLoadsTheEditorsInOrder) {
  doc.Current().VoprKolVariant = 3;
  fake.Take();
  model.ChangeTab(MainTab::Data);
  // The whole list is compared, so an additional call fails the test as well as a wrong order. The
  // 3 is the question's VoprKolVariant.
  EXPECT_EQ(fake.Take(), (Calls{"LoadLineFormat", "ResetMarks", "EnableAnswerLines 3", "RaiseQuestionFields",
                                "ShowCorrectAnswer"}));
  // This is remembered until a picture tab has been entered, where it decides nothing further once
  // the question is laid out.
  EXPECT_TRUE(model.CameFromData());
}

TEST_F(MainWindowTest, EnteringTextCommitsThePendingQuestionAndLaysItOut) {
  model.ChangeTab(MainTab::Data);
  fake.Take();
  model.ChangeTab(MainTab::Text);
  // Question 1 was only pending, with VoprMax 0; leaving for the text tab makes it count.
  EXPECT_EQ(doc.VoprMax, 1);  // the count line turns from 0 to 1
  EXPECT_EQ(fake.Take(), (Calls{"Caption Текст", "LayoutQuestion 1"}));
  EXPECT_FALSE(model.CameFromData());
  // Between the two picture tabs only the caption changes.
  model.ChangeTab(MainTab::Graphics);
  EXPECT_EQ(fake.Take(), (Calls{"Caption Графика"}));
}

TEST_F(MainWindowTest, EnteringTextOnAnEarlierQuestionKeepsTheCount) {
  // Eleven slots, ten of them counted. The shown question 9 is not the pending one, so entering
  // the tab must not commit anything.
  MakeQuestions(10, 9, true);
  model.ChangeTab(MainTab::Text);
  EXPECT_EQ(doc.VoprMax, 10);
  EXPECT_EQ(fake.Take().back(), "ShowQuestionItems 9");  // nothing changed: shown as laid out before
}

TEST_F(MainWindowTest, LinesChangedOnDataAreLaidOutAgainOnText) {
  MakeQuestions(3, 2, false);
  model.ChangeTab(MainTab::Data);
  // One marked line is enough to have the whole question laid out instead of just shown.
  model.Marks().lines[2] = true;  // the editor changed an answer line
  fake.Take();
  model.ChangeTab(MainTab::Text);
  EXPECT_EQ(fake.Take().back(), "LayoutQuestion 2");
  // "Формат по образцу" lays out every time.
  model.ChangeTab(MainTab::Settings);
  // The earlier layout has cleared the marks, so the layout expected next can come only from this
  // setting.
  doc.CheckBox0 = true;
  fake.Take();
  model.ChangeTab(MainTab::Graphics);
  EXPECT_EQ(fake.Take().back(), "LayoutQuestion 2");
}

TEST_F(MainWindowTest, EveryTabChangeDisablesTheGradeOptionsAndScriptTabEnablesThemForVbscript) {
  model.ChoosePageSystem(PageSystem::RBSystem1);
  EXPECT_TRUE(model.View().options.cbIndicator);
  // Any tab change switches these options off, even one to the tab already shown.
  model.ChangeTab(MainTab::Settings);
  EXPECT_FALSE(model.View().options.cbIndicator);
  EXPECT_FALSE(model.View().options.cbWordWrap);
  fake.Take();
  // The script tab works out the enabling again from the page system kept in the document, so
  // nothing has to be chosen anew.
  model.ChangeTab(MainTab::Script);
  EXPECT_TRUE(model.View().options.cbIndicator);
  EXPECT_TRUE(model.View().options.cbWordWrap);
  EXPECT_EQ(model.View().viewButton, ScriptText::PageScript);
  EXPECT_EQ(fake.Take(), (Calls{"ShowText 2"}));
  model.ChoosePageSystem(PageSystem::RBSystem4);
  // The tab has to be left and entered again, here by way of the server tab, to see the enabling
  // follow RBSystem4.
  model.ChangeTab(MainTab::Server);
  model.ChangeTab(MainTab::Script);
  EXPECT_FALSE(model.View().options.cbIndicator);
}

TEST_F(MainWindowTest, PageSystemEnablingKeepsCheckMarks) {
  struct Row {
    PageSystem system;
    bool jscriptBoxes;
  };
  for (Row r : {Row{PageSystem::RBSystem4, true}, Row{PageSystem::RBSystem3, true}, Row{PageSystem::RBSystem1, false},
                Row{PageSystem::RBSystem2, false}}) {
    const PageOptionEnabling e = EnablingFor(r.system);
    // The two pairs exclude each other: systems 3 and 4 enable cbError and cbNoRnd, systems 1 and
    // 2 cbIndicator and cbWordWrap.
    EXPECT_EQ(e.cbError, r.jscriptBoxes);
    EXPECT_EQ(e.cbNoRnd, r.jscriptBoxes);
    EXPECT_EQ(e.cbIndicator, !r.jscriptBoxes);
    EXPECT_EQ(e.cbWordWrap, !r.jscriptBoxes);
  }
  model.ChangeTab(MainTab::Script);
  model.SetPageOption(PageOption::CBError, true);
  model.ChoosePageSystem(PageSystem::RBSystem1);
  // Only the enabling is withdrawn. The check mark stays in the document, so it is still there
  // when a system that uses it is chosen again.
  EXPECT_FALSE(model.View().options.cbError);
  EXPECT_TRUE(doc.Output.CBError);
  EXPECT_EQ(doc.Output.System, PageSystem::RBSystem1);
}

// ----- navigation -----------------------------------------------------------------------------------

TEST_F(MainWindowTest, OnDataStepsPastTheLastMakeAPendingQuestionThatCountsWhenLeft) {
  model.ChangeTab(MainTab::Data);
  fake.Take();
  model.Navigate(2);  // from pending 1 to a new pending 2: question 1 is committed
  EXPECT_EQ(doc.VoprMax, 1);
  EXPECT_EQ(doc.VoprTek, 2);
  EXPECT_EQ(doc.SlotCount(), 2);
  // The question being left is laid out and hidden before the new one is loaded. Unlike a move to
  // an existing question, a new one brings no EnableAnswerLines and no ShowCorrectAnswer.
  EXPECT_EQ(fake.Take(), (Calls{"LayoutQuestion 1", "HideQuestionItems 1", "LoadLineFormat", "ResetMarks",
                                "RaiseQuestionFields"}));
  // Question 2 counts from the moment it is left, and no slot is added or lost on the way back.
  model.Navigate(1);  // moving back commits the pending question 2
  EXPECT_EQ(doc.VoprMax, 2);
  EXPECT_EQ(doc.SlotCount(), 2);
  EXPECT_EQ(model.View().navigatorPosition, 1);
}

TEST_F(MainWindowTest, FromTheLastQuestionAStepCreatesAPendingOneWithoutCounting) {
  MakeQuestions(2, 2, false);
  model.ChangeTab(MainTab::Data);
  fake.Take();
  model.Navigate(3);
  // Question 2 counted already and question 3 is only pending, so VoprMax stays at 2 while the
  // slots grow to 3.
  EXPECT_EQ(doc.VoprMax, 2);
  EXPECT_EQ(doc.SlotCount(), 3);
  EXPECT_EQ(fake.Take(), (Calls{"HideQuestionItems 2", "ClearOverflow", "LayoutQuestion 2", "HideQuestionItems 2",
                                "LoadLineFormat", "ResetMarks", "RaiseQuestionFields"}));
}

TEST_F(MainWindowTest, RefusedStepsReturnTheNavigator) {
  struct Row {
    const char* what;
    MainTab tab;
    bool forbid;
  };
  for (Row r : {Row{"adding forbidden", MainTab::Data, true}, Row{"on Текст", MainTab::Text, false},
                Row{"on Графика", MainTab::Graphics, false}}) {
    SCOPED_TRACE(r.what);
    // Each row starts from three questions again, because the allowed step at its end has moved to
    // question 2.
    MakeQuestions(3, 3, false);
    doc.CheckBoxAddVopr = r.forbid;
    model.ChangeTab(r.tab);
    fake.Take();
    model.Navigate(4);
    EXPECT_EQ(doc.VoprTek, 3);
    EXPECT_EQ(doc.SlotCount(), 3);
    // The arrow has already moved to 4 when the step is refused, so the view must put 3 back or
    // the navigator would disagree with the shown question.
    EXPECT_EQ(model.View().navigatorPosition, 3);
    EXPECT_TRUE(fake.Take().empty());
    // Stepping back among existing questions is still allowed.
    model.Navigate(2);
    EXPECT_EQ(doc.VoprTek, 2);
  }
}

TEST_F(MainWindowTest, TheNavigatorStopsAtAThousand) {
  // 999 counted questions and a pending one fill the 1000 slots, so a step to 1001 finds no room.
  MakeQuestions(999, 1000, true);
  model.ChangeTab(MainTab::Data);
  model.Navigate(1001);
  EXPECT_EQ(doc.VoprTek, 1000);
  EXPECT_EQ(doc.SlotCount(), 1000);
  EXPECT_EQ(model.View().navigatorPosition, 1000);
}

TEST(NavigationJumps, LandWhereAnArrowCouldGo) {
  using J = NavigationJump;
  struct Row {
    J jump;
    int current, last;
    bool mayAdd;
    // JumpTarget only works out a number and changes nothing. From 995 of 1000 ten forward is cut
    // to 1000, and from 4 ten back is raised to 1; a target past the last question is left for
    // Navigate to accept or refuse.
    int target;
  } rows[] = {
      {J::ForwardTen, 1, 1000, true, 11},    {J::ForwardTen, 995, 1000, true, 1000},
      {J::ForwardTen, 3, 5, true, 5},        // ends at the last question, not on a new one
      {J::ForwardTen, 5, 5, true, 6},        // from the last one: the new one after it, as the arrow
      {J::ForwardTen, 5, 5, false, 6},       // ... which Navigate then refuses
      {J::ForwardTen, 1000, 1000, true, 1001},  // past the navigator's end: Navigate refuses too
      {J::BackTen, 15, 20, true, 5},         {J::BackTen, 4, 20, true, 1},
      {J::First, 700, 1000, true, 1},        {J::Last, 3, 1000, true, 1000},
      {J::Last, 1, 0, true, 1},              // nothing counts yet: question 1
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(r.jump) << " from " << r.current << " of " << r.last);
    EXPECT_EQ(JumpTarget(r.jump, r.current, r.last, r.mayAdd), r.target);
  }
}

TEST_F(MainWindowTest, JumpsAndTypedNumbersGoThroughTheNavigatorsRule) {
  MakeQuestions(1000, 1, false);
  model.Jump(NavigationJump::ForwardTen);  // the navigator is hidden on "Настройка"
  EXPECT_EQ(doc.VoprTek, 1);

  model.ChangeTab(MainTab::Data);
  model.Jump(NavigationJump::ForwardTen);
  EXPECT_EQ(doc.VoprTek, 11);
  model.Jump(NavigationJump::Last);
  EXPECT_EQ(doc.VoprTek, 1000);
  EXPECT_EQ(model.View().navigatorPosition, 1000);
  model.Jump(NavigationJump::BackTen);
  EXPECT_EQ(doc.VoprTek, 990);
  model.GoToTypedNumber(500);
  EXPECT_EQ(doc.VoprTek, 500);
  // A number beyond the last question goes to the last one, while 0 is ignored and leaves the
  // shown question as it is.
  model.GoToTypedNumber(5000);
  EXPECT_EQ(doc.VoprTek, 1000);
  model.GoToTypedNumber(0);
  EXPECT_EQ(doc.VoprTek, 1000);
  model.Jump(NavigationJump::First);
  EXPECT_EQ(doc.VoprTek, 1);
  EXPECT_EQ(doc.VoprMax, 1000);

  // On "Текст" a jump stops at the last question and a step past it is refused.
  MakeQuestions(12, 5, false);
  model.ChangeTab(MainTab::Text);
  // 5 + 10 would be 15, which is cut to 12. The next jump starts on the last question, aims at 13
  // and is refused on this tab.
  model.Jump(NavigationJump::ForwardTen);
  EXPECT_EQ(doc.VoprTek, 12);
  model.Jump(NavigationJump::ForwardTen);
  EXPECT_EQ(doc.VoprTek, 12);
  EXPECT_EQ(doc.SlotCount(), 12);
  model.GoToTypedNumber(13);
  EXPECT_EQ(doc.VoprTek, 12);
  EXPECT_EQ(doc.SlotCount(), 12);

  // On "Данные" a typed number one past the last makes the new question, as the arrow does.
  model.ChangeTab(MainTab::Data);
  model.GoToTypedNumber(13);
  EXPECT_EQ(doc.VoprTek, 13);
  EXPECT_EQ(doc.SlotCount(), 13);
}

TEST(MainWindowPlace, TheFrameGoesToTheCornerOnlyWhereItCanStandWhole) {
  const ScreenArea screen{0, 0, 1024, 768};
  struct Row {
    const char* what;
    ScreenArea available;
    int width, height;
    // No value means that the frame is given no place. The free area must begin at the screen's
    // own corner and hold the whole frame: 740 is enough for a height of 454, 400 is not.
    std::optional<FramePlace> place;
  } rows[] = {
      {"a free screen", screen, 637, 454, FramePlace{0, 0}},
      {"a panel at the top", {0, 28, 1024, 740}, 637, 454, std::nullopt},
      {"a panel at the left", {48, 0, 976, 768}, 637, 454, std::nullopt},
      {"a panel at the bottom", {0, 0, 1024, 740}, 637, 454, FramePlace{0, 0}},
      {"a screen lower than the window", {0, 0, 800, 400}, 637, 454, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(MainWindowFramePlace(screen, r.available, r.width, r.height), r.place);
  }
}

// A step made in question `question` (from 0) under a name, as the editors' steps are.
class NamedStep : public UndoCommand {
 public:
  NamedStep(int question, std::string caption) : question_(question), caption_(std::move(caption)) {}
  // The test hands the step to the model itself, without a history, so there is nothing to undo or
  // redo; only the caption and the question index matter.
  void Undo() override {}
  void Redo() override {}
  std::string Caption() const override { return caption_; }
  int QuestionIndex() const override { return question_; }

 private:
  int question_;
  std::string caption_;
};

TEST_F(MainWindowTest, AnUndoneStepIsNamedAndItsQuestionShown) {
  MakeQuestions(5, 1, false);
  model.ChangeTab(MainTab::Data);
  // Index 3 is question 4, since the index counts from 0. The flag is true for an undo and false
  // for a redo, and the status line puts the caption after its own word with a small first letter.
  model.HistoryStepTaken(NamedStep(3, Win("Ввод текста")), true);
  EXPECT_EQ(doc.VoprTek, 4);
  EXPECT_EQ(model.View().navigatorPosition, 4);
  EXPECT_EQ(model.View().statusText, Win("Отменено: ввод текста"));
  model.HistoryStepTaken(NamedStep(3, Win("Вставка рисунка")), false);
  EXPECT_EQ(doc.VoprTek, 4);
  EXPECT_EQ(model.View().statusText, Win("Повторено: вставка рисунка"));
  // A change of the whole test, or of a question that is gone, moves nothing.
  model.HistoryStepTaken(NamedStep(-1, Win("Шрифт скрипта")), true);
  model.HistoryStepTaken(NamedStep(40, Win("Ввод текста")), true);
  EXPECT_EQ(doc.VoprTek, 4);
}

TEST_F(MainWindowTest, DeleteIsAnUndoStepThatBringsTheQuestionBack) {
  CommandHistory history;
  model.SetHistory(&history);
  MakeQuestions(3, 3, false);
  Type(3, "Third");
  model.ChangeTab(MainTab::Data);
  model.Delete();
  ASSERT_EQ(doc.SlotCount(), 2);
  ASSERT_EQ(doc.VoprTek, 2);
  ASSERT_TRUE(history.CanUndo());

  ASSERT_TRUE(history.Undo());
  // The undo has restored the document; this call makes the model show the question and name the
  // step in the status line.
  model.HistoryStepTaken(*history.LastStep(), true);
  EXPECT_EQ(doc.SlotCount(), 3);
  EXPECT_EQ(doc.VoprMax, 3);
  EXPECT_EQ(doc.VoprTek, 3);
  EXPECT_EQ(doc.Questions[2].Lines[0].Text, "Third ");
  EXPECT_EQ(model.View().navigatorPosition, 3);
  EXPECT_EQ(model.View().statusText, Win("Отменено: удаление вопроса"));

  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(doc.SlotCount(), 2);
  // The redo moves the shown question back to 2 as well, because question 3 no longer exists.
  EXPECT_EQ(doc.VoprTek, 2);

  // A question made behind the history since: the undo leaves the test alone.
  model.Navigate(3);
  ASSERT_EQ(doc.SlotCount(), 3);
  // The undo reports success although it changes nothing: there are still three slots, not four,
  // and question 3 is the new empty one rather than "Third ".
  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(doc.SlotCount(), 3);
  EXPECT_EQ(doc.Questions[2].Lines[0].Text, "");
  // The history is local to this test and ends before the fixture's model, which must not keep a
  // pointer to it.
  model.SetHistory(nullptr);
}

TEST_F(MainWindowTest, MovingBetweenExistingQuestionsOnData) {
  MakeQuestions(3, 1, false);
  doc.Questions[1].VoprKolVariant = 4;
  model.ChangeTab(MainTab::Data);
  fake.Take();
  model.Navigate(2);
  // No line is marked as changed, so question 1 is left without a layout.
  EXPECT_EQ(fake.Take(), (Calls{"LoadLineFormat", "ResetMarks", "EnableAnswerLines 4", "RaiseQuestionFields",
                                "ShowCorrectAnswer"}));
  // A changed line is laid out before the question is left.
  model.Marks().lines[0] = true;
  model.Navigate(3);
  const Calls calls = fake.Take();
  // Stops the test here if calls are missing, since the next lines index the list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "LayoutQuestion 2");
  EXPECT_EQ(calls[1], "HideQuestionItems 2");
}

TEST_F(MainWindowTest, MovingOnTextShowsTheNewQuestionAndHidesTheOld) {
  MakeQuestions(3, 1, false);
  model.ChangeTab(MainTab::Text);
  fake.Take();
  model.Navigate(2);
  // The new question is shown before the old one is hidden, the reverse of the order on the data
  // tab.
  EXPECT_EQ(fake.Take(), (Calls{"LoadLineFormat", "ShowQuestionItems 2", "HideQuestionItems 1"}));
}

TEST_F(MainWindowTest, SampleFormatIsCopiedToTheNewQuestion) {
  MakeQuestions(1, 1, false);
  // The same setting that forces a layout on the picture tabs also hands the line formats of the
  // question being left to a new one.
  doc.CheckBox0 = true;
  doc.Questions[0].Lines[3].Format.Razmer = "24";
  model.ChangeTab(MainTab::Data);
  model.Navigate(2);
  EXPECT_EQ(doc.Questions[1].Lines[3].Format.Razmer, "24");
}

TEST_F(MainWindowTest, KindButtonsAreKeptOnANewQuestion) {
  model.ChangeTab(MainTab::Data);
  model.KindButtonReleased(QuestionKind::TypedAnswer);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, Win("строка"));
  model.Navigate(2);
  // The button keeps the last choice while the new question still holds "0", so the view and the
  // document differ here on purpose.
  EXPECT_EQ(model.View().kindButton, QuestionKind::TypedAnswer);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "0");  // the new question has no kind of its own yet
}

TEST_F(MainWindowTest, KindButtonReleaseSetsTheKindAndKeyboardOnlySelects) {
  fake.Take();
  model.KindButtonReleased(QuestionKind::TypedAnswer);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, Win("строка"));
  model.KindButtonReleased(QuestionKind::MultipleChoice);
  // Choosing a kind rewrites the stored answer: multiple choice starts with five marks, all 0.
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "00000");
  EXPECT_EQ(fake.Take(), (Calls{"ShowKindMarks 3", "ShowKindMarks 2"}));
  // The same kind again resets its marks.
  doc.Current().VoprNomPravOtv = "10100";
  model.KindButtonReleased(QuestionKind::MultipleChoice);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "00000");
  // Chosen moves only the button. The stored "00000" remains, because the answer changes on
  // release alone.
  model.KindButtonChosen(QuestionKind::SingleChoice);
  EXPECT_EQ(model.View().kindButton, QuestionKind::SingleChoice);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "00000");
}

// ----- Delete -----------------------------------------------------------------------------------------

TEST_F(MainWindowTest, DeleteOnTheOnlyQuestionDoesNothing) {
  model.ChangeTab(MainTab::Data);
  fake.Take();
  model.Delete();
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_TRUE(fake.Take().empty());
}

TEST_F(MainWindowTest, DeleteOfThePendingQuestionStepsTheNavigatorBack) {
  // Four slots with the pending question 4 shown. Deleting it leaves VoprMax at 3, as it never
  // counted, and question 3 is loaded with its 2 answer lines.
  MakeQuestions(3, 4, true);
  model.ChangeTab(MainTab::Data);
  doc.Questions[2].VoprKolVariant = 2;
  fake.Take();
  model.Delete();
  EXPECT_EQ(doc.VoprMax, 3);
  EXPECT_EQ(doc.VoprTek, 3);
  EXPECT_EQ(model.View().navigatorPosition, 3);
  EXPECT_EQ(fake.Take(), (Calls{"SlotRemoved 4", "ResetMarks", "EnableAnswerLines 2", "RaiseQuestionFields",
                                "ShowCorrectAnswer"}));
  EXPECT_FALSE(model.Marks().AnyLine());
}

TEST_F(MainWindowTest, DeleteWhileAnEarlierQuestionIsShownKeepsIt) {
  MakeQuestions(3, 1, false);
  model.ChangeTab(MainTab::Data);
  fake.Take();
  // Delete removes the last question, not the one shown: 3 goes, 1 stays on view, and its fields
  // need no reloading.
  model.Delete();
  EXPECT_EQ(doc.VoprMax, 2);
  EXPECT_EQ(doc.VoprTek, 1);
  EXPECT_EQ(model.View().navigatorPosition, 1);
  EXPECT_EQ(fake.Take(), (Calls{"SlotRemoved 3", "ShowCorrectAnswer"}));
}

// ----- reset --------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, AResetDocumentIsShownAfresh) {
  MakeQuestions(3, 2, false);
  model.ChangeTab(MainTab::Data);
  model.KindButtonReleased(QuestionKind::TypedAnswer);
  ResetDocument(doc);
  fake.Take();
  // Resetting the document does not reach the model, which would still show the typed answer kind
  // until it is told.
  model.DocumentReplaced();
  EXPECT_EQ(model.View().kindButton, QuestionKind::SingleChoice);
  EXPECT_EQ(model.View().navigatorPosition, 1);
  EXPECT_TRUE(model.Marks().clearRequest);
  const Calls calls = fake.Take();
  // Only the first call and the presence of the kind marks are fixed; the order of the rest is
  // left open.
  EXPECT_EQ(calls.front(), "LoadLineFormat");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowKindMarks 1"), calls.end());
}

}  // namespace
}  // namespace kvizor::authoring
