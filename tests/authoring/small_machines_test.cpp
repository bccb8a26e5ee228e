// The key-phrase selector, the About box's slide and the start-up path.

#include <gtest/gtest.h>

#include "authoring/about_animation.h"
#include "authoring/key_phrases.h"
#include "authoring/startup_path.h"
#include "document/cp1251.h"

namespace kvizor::authoring {
namespace {

// Records the position after each step, so the starting position is missing from the result.
// Positions count from 1 and KeyPhrase values from 0, so every step also checks that the phrase
// shown matches the position.
std::vector<int> Walk(KeyPhraseSelector& s, bool up, int steps) {
  std::vector<int> seen;
  for (int i = 0; i < steps; ++i) {
    up ? s.StepUp() : s.StepDown();
    seen.push_back(s.Position());
    EXPECT_EQ(static_cast<int>(s.Front()), s.Position() - 1);
  }
  return seen;
}

// Each walk goes on from where the one before it ended. Without variants the cycle has four
// positions: five steps up from 1 end on 2, and five steps down from 2 pass 1 and wrap to 4.
TEST(KeyPhraseSelector, CyclesWithAndWithoutVariants) {
  KeyPhraseSelector s;
  EXPECT_EQ(s.Message(), Win("Текст темы теста: "));
  EXPECT_EQ(Walk(s, true, 5), (std::vector<int>{2, 3, 4, 1, 2}));
  EXPECT_EQ(s.Message(), Win("Текст обозначения времени:"));
  EXPECT_EQ(Walk(s, false, 5), (std::vector<int>{1, 4, 3, 2, 1}));

  s.SetVariants(true);
  // Maximum() is one more than the highest position reached: with variants the walks below wrap
  // between 5 and 1.
  EXPECT_EQ(s.Maximum(), 6);
  EXPECT_EQ(Walk(s, true, 6), (std::vector<int>{2, 3, 4, 5, 1, 2}));
  EXPECT_EQ(Walk(s, false, 7), (std::vector<int>{1, 5, 4, 3, 2, 1, 5}));
  EXPECT_EQ(s.Front(), KeyPhrase::IndexTitle);
  EXPECT_EQ(s.Message(), Win("Текст заголовочного файла:"));
  // Variants turned off while the index title is shown: the next step up shows the theme.
  s.SetVariants(false);
  // The position is still 5, beyond the four that remain, and the step has to wrap to 1 from there
  // too.
  s.StepUp();
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(s.Front(), KeyPhrase::Theme);
}

// Reset changes the phrase shown but not the position, so the two disagree until the next step.
// That step counts from the kept position 3 and shows the fourth phrase, not the one after the
// theme.
TEST(KeyPhraseSelector, ResetShowsTheThemeAndKeepsThePosition) {
  KeyPhraseSelector s;
  Walk(s, true, 2);
  s.Reset();
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Front(), KeyPhrase::Theme);
  EXPECT_EQ(s.Message(), Win("Текст темы теста:"));
  s.StepUp();
  EXPECT_EQ(s.Front(), KeyPhrase::Correct);
}

TEST(AboutAnimation, FirstGroupMovesOnTick11AndSecondOnTick19) {
  // The sums live outside the animation and are passed in, so each test starts with fresh ones;
  // leftovers would shift the ticks on which things move.
  AboutAccumulators sums;
  AboutAnimation a(sums);
  EXPECT_FALSE(a.SceneVisible());
  EXPECT_EQ(a.Counter(), AboutAnimation::kIdle);
  a.Tick();  // the timer is off: nothing moves
  EXPECT_EQ(a.Positions(), AboutPositions{});

  a.ToggleScene();
  EXPECT_TRUE(a.SceneVisible() && a.TimerEnabled() && a.PanelYellow());
  EXPECT_EQ(a.Counter(), 0);
  for (int i = 0; i < 10; ++i) a.Tick();
  EXPECT_EQ(a.Positions().credit1, 3);
  a.Tick();  // 11th
  EXPECT_EQ(a.Positions().credit1, 4);
  EXPECT_EQ(a.Positions().image2, 10);
  EXPECT_EQ(a.Positions().shape5, 12);
  EXPECT_EQ(a.Positions().label1, 89);
  // Ticks 12 to 18: label1 has to hold still until the 19th.
  for (int i = 12; i < 19; ++i) a.Tick();
  EXPECT_EQ(a.Positions().label1, 89);
  a.Tick();  // 19th
  EXPECT_EQ(a.Positions().label1, 88);
  EXPECT_EQ(a.Positions().label2, 91);
  EXPECT_EQ(a.Positions().label6, 155);
  EXPECT_EQ(a.Positions().label7, 202);
  EXPECT_EQ(a.Positions().shape1, 170);
  EXPECT_EQ(a.Positions().shape2, 203);
}

TEST(AboutAnimation, StopsAfter1751TicksAndASecondClickPutsEverythingBack) {
  AboutAccumulators sums;
  AboutAnimation a(sums);
  a.ToggleScene();
  // Tick 1751 still leaves the timer on. The next one switches it off without moving anything,
  // which is why the positions are taken before it.
  for (int i = 0; i < 1751; ++i) a.Tick();
  EXPECT_EQ(a.Counter(), 1751);
  EXPECT_TRUE(a.TimerEnabled());
  const AboutPositions reached = a.Positions();
  a.Tick();
  EXPECT_FALSE(a.TimerEnabled());
  a.Tick();
  EXPECT_EQ(a.Positions(), reached);
  EXPECT_NE(reached, AboutPositions{});

  a.ToggleScene();
  EXPECT_FALSE(a.SceneVisible() || a.TimerEnabled() || a.PanelYellow());
  EXPECT_EQ(a.Positions(), AboutPositions{});
  EXPECT_EQ(a.Counter(), AboutAnimation::kIdle);
}

// The first box uses up five ticks and the second needs six more, which together make the 11 that
// a fresh box needs for its first move.
TEST(AboutAnimation, SumsCarryOverToTheNextBoxAndClosingStops) {
  AboutAccumulators sums;
  {
    AboutAnimation first(sums);
    first.ToggleScene();
    for (int i = 0; i < 5; ++i) first.Tick();
    first.Close();
    EXPECT_FALSE(first.TimerEnabled());
    EXPECT_EQ(first.Counter(), 0);
  }
  AboutAnimation second(sums);
  EXPECT_FALSE(second.SceneVisible());
  second.ToggleScene();
  // Five steps are left over: the first group moves on the 6th tick of this box.
  for (int i = 0; i < 5; ++i) second.Tick();
  EXPECT_EQ(second.Positions().credit1, 3);
  second.Tick();
  EXPECT_EQ(second.Positions().credit1, 4);
}

TEST(StartupPath, FirstArgumentWithAQuotedPairRemoved) {
  // Quotes come off as a pair, one at each end, so a single quote character stays while two of
  // them leave an empty path. Arguments after the first are ignored.
  struct Row {
    std::vector<std::string> args;
    std::string path;
  };
  const Row rows[] = {
      {{}, ""},
      {{""}, ""},
      {{"/home/t/Test2.qtx"}, "/home/t/Test2.qtx"},  // a real path keeps its first and last character
      {{"\"/home/t/My tests/Test2.qtx\""}, "/home/t/My tests/Test2.qtx"},
      {{"\"x.qtx"}, "\"x.qtx"},  // a lone quote is part of the name
      {{"\""}, "\""},
      {{"\"\""}, ""},
      {{"a.qtx", "b.qtx"}, "a.qtx"},
  };
  for (const Row& r : rows) EXPECT_EQ(StartupPathOf(r.args), r.path);
}

TEST(FirstFolder, TheFolderLastUsedThenHomeAndTheWorkingFolderOnlyWithoutBoth) {
  // Stands in for the disk, so the result does not depend on the folders of the machine running
  // the test.
  const auto exists = [](const std::string& f) { return f == "/home/t" || f == "/home/t/Tests"; };
  struct Row {
    const char* remembered;
    const char* home;
    const char* first;
  } rows[] = {
      {"/home/t/Tests", "/home/t", "/home/t/Tests"},
      {"/media/stick/Tests", "/home/t", "/home/t"},  // the stick was taken away
      {"", "/home/t", "/home/t"},
      {"", "", "/"},
  };
  for (const Row& r : rows) EXPECT_EQ(FirstFolder(r.remembered, r.home, "/", exists), r.first) << r.remembered;
  // What is remembered is the parent of the given folder, so the next choice starts one level up,
  // among its neighbours.
  EXPECT_EQ(FolderToRemember("/home/t/Tests/Физика"), "/home/t/Tests");
}

}  // namespace
}  // namespace kvizor::authoring
