/*
 * Checks the arithmetic of the grade bar: five section widths, the four dividers between them, the
 * percentages they stand for and the captions under them. A GradePanel works on the GradeScale it
 * is given, so a drag or a typed text shows up in the scale at once, and Place comes first because
 * it turns the scale into widths. The last argument of a drag is the number of questions, which
 * the captions use for their counts. Further tests compare the captions with the project file's
 * lines and check the contrast colour table.
 */
#include "authoring/grade_panel.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/cp1251.h"
#include "document/fonts.h"
#include "document/grade_scale.h"
#include "document/summary_text.h"

namespace kvizor::authoring {
namespace {

std::vector<std::string> Captions(const GradePanel& panel) {
  std::vector<std::string> out;
  for (const BoundaryLabel& label : panel.Labels()) out.push_back(label.caption);
  return out;
}

std::vector<int> Dividers(const GradePanel& panel) {
  std::vector<int> out;
  for (const BoundaryLabel& label : panel.Labels()) out.push_back(label.divider);
  return out;
}

TEST(GradePanel, DefaultsPlaceTheDividersAndLabelsWithAndWithoutCounts) {
  GradeScale grades = DefaultGradeScale();
  GradePanel panel(grades);
  panel.Place(10);
  // The widths add up to the bar's 598, and each divider is the sum of the widths before it: 155,
  // then 155 + 119 = 274. As a percentage, 274 * 100 div 598 gives back 45.
  EXPECT_EQ(std::vector<int>(panel.Widths().begin(), panel.Widths().end()),
            (std::vector<int>{155, 119, 119, 119, 86}));
  EXPECT_EQ(Dividers(panel), (std::vector<int>{155, 274, 393, 512}));
  EXPECT_EQ(BoundariesOf(grades), (std::array<int, 4>{25, 45, 65, 85}));
  // The count is the percentage of the 10 questions, rounded down: 45% of 10 is 4.5, shown as 4.
  EXPECT_EQ(Captions(panel), (std::vector<std::string>{"25%(2)", "45%(4)", "65%(6)", "85%(8)"}));

  // With a single question the counts are left out.
  panel.WidthsToBoundaries(1);
  EXPECT_EQ(Captions(panel), (std::vector<std::string>{"25%", "45%", "65%", "85%"}));
}

TEST(GradePanel, DraggingADividerMovesOnlyThatDivider) {
  GradeScale grades = DefaultGradeScale();
  GradePanel panel(grades);
  panel.Place(10);

  panel.SectionTrack(0, 200, 10);
  EXPECT_EQ(grades.P12, 33);  // 200 * 100 div 598
  EXPECT_EQ(Dividers(panel), (std::vector<int>{200, 274, 393, 512}));
  EXPECT_EQ(BoundariesOf(grades), (std::array<int, 4>{33, 45, 65, 85}));
  EXPECT_EQ(panel.Labels()[0].caption, "33%(3)");

  // The next divider, dragged after that jump, must start from the section's real width.
  panel.SectionTrack(1, 100, 10);
  // Section 1 had shrunk to 74 in the first drag. At 100 its divider stands at 200 + 100 = 300,
  // and section 2 gives up the 26, so the divider at 393 stays.
  EXPECT_EQ(Dividers(panel), (std::vector<int>{200, 300, 393, 512}));

  // Step by step, as the mouse delivers it, back past where it started.
  for (int w = 120; w >= 20; w -= 4) panel.SectionTrack(2, w, 10);
  // The last width delivered is 20, which puts the divider at 300 + 20 = 320.
  EXPECT_EQ(Dividers(panel), (std::vector<int>{200, 300, 320, 512}));

  // A divider pushed past the next one squeezes the section behind to nothing, never below.
  panel.SectionTrack(3, 598, 10);
  EXPECT_EQ(panel.Widths()[4], 0);
  EXPECT_EQ(grades.P45, 100);
  for (int w : panel.Widths()) EXPECT_GE(w, 0);

  // Pushing the first divider through all the others keeps every boundary within the bar.
  panel.SectionTrack(0, 590, 10);
  // 590 * 100 div 598 is 98, and a divider that would pass the end stops at 598, which is 100%.
  EXPECT_EQ(Dividers(panel), (std::vector<int>{590, 590, 598, 598}));
  EXPECT_EQ(BoundariesOf(grades), (std::array<int, 4>{98, 98, 100, 100}));
}

TEST(GradePanel, SectionsWithTheSameTextAreDraggedTogether) {
  GradeScale grades = DefaultGradeScale();
  grades.Texts[2] = grades.Texts[0];
  GradePanel panel(grades);
  panel.Place(0);

  panel.SectionTrack(0, 200, 0);  // a = 45: sections 1, 2 and 3 all give it up
  // Section 0 grows from 155 to 200, and 119 - 45 leaves 74 in each of the next three, while
  // section 4 keeps its 86.
  EXPECT_EQ(std::vector<int>(panel.Widths().begin(), panel.Widths().end()),
            (std::vector<int>{200, 74, 74, 74, 86}));

  GradeScale other = DefaultGradeScale();
  other.Texts[2] = other.Texts[0];
  GradePanel second(other);
  second.Place(0);
  // Section 2 grows by 81 and its neighbour falls from 119 to 38. Section 0 has the same text but
  // stands before the dragged one and keeps its 155.
  second.SectionTrack(2, 200, 0);  // dragging the other one adjusts section 0's pair too (unchanged here)
  EXPECT_EQ(std::vector<int>(second.Widths().begin(), second.Widths().end()),
            (std::vector<int>{155, 119, 200, 38, 86}));
}

// Every pair of sections that shares the dragged section's text moves with it, whichever pair that is.
TEST(GradePanel, EachPairSharingTheTextMovesWithTheDraggedOne) {
  struct Case {
    std::vector<int> sharing;  // sections given section `dragged`'s text
    int dragged, width;
    // Behind the dragged section, one with the same text gives up the same amount as the direct
    // neighbour, and so does the section after it. With section 3 sharing, 119 becomes 74 and 86
    // becomes 41. A section is reduced once even if two pairs contain it, and sharing sections
    // before the dragged one keep their width.
    std::vector<int> widths;
  } cases[] = {
      {{1}, 0, 200, {200, 74, 74, 119, 86}},
      {{3}, 0, 200, {200, 74, 119, 74, 41}},
      {{1, 2, 3}, 0, 200, {200, 74, 74, 74, 41}},
      {{0}, 3, 60, {155, 119, 119, 60, 145}},
      {{1}, 3, 60, {155, 119, 119, 60, 145}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dragged " << c.dragged << " to " << c.width);
    GradeScale grades = DefaultGradeScale();
    for (int i : c.sharing) grades.Texts[static_cast<std::size_t>(i)] = grades.Texts[static_cast<std::size_t>(c.dragged)];
    GradePanel panel(grades);
    panel.Place(0);
    panel.SectionTrack(c.dragged, c.width, 0);
    EXPECT_EQ(std::vector<int>(panel.Widths().begin(), panel.Widths().end()), c.widths);
  }
}

TEST(GradePanel, CurrentSectionTextAndPicturesFollowClicksDragsAndReset) {
  GradeScale grades = DefaultGradeScale();
  GradePanel panel(grades);
  panel.Place(10);

  EXPECT_EQ(panel.SectionClick(3), Win("Хорошо."));
  // A marked section shows its number plus 5, an unmarked one its plain number.
  EXPECT_EQ(panel.PictureOf(3), 8);
  EXPECT_EQ(panel.PictureOf(2), 2);
  for (const char* typed : {"Х", "Хо", "Хор"}) {
    // The typed text goes to the section clicked last, here 3.
    panel.TextSectionChange(Win(typed));
    EXPECT_EQ(grades.Texts[3], Win(typed));
  }

  panel.MouseDown();
  EXPECT_EQ(panel.PictureOf(3), 3);
  // The result is true only when the drag changes the current section, so the next call for
  // section 1 gives false.
  EXPECT_TRUE(panel.SectionTrack(1, 130, 10));  // another section becomes current and marked
  EXPECT_EQ(panel.Current(), 1);
  EXPECT_EQ(panel.PictureOf(1), 6);
  EXPECT_FALSE(panel.SectionTrack(1, 131, 10));

  panel.Reset(10);
  EXPECT_EQ(grades.Texts, DefaultGradeScale().Texts);
  EXPECT_EQ(Captions(panel), (std::vector<std::string>{"25%(2)", "45%(4)", "65%(6)", "85%(8)"}));
  EXPECT_EQ(panel.PictureOf(1), 1);
}

TEST(GradePanel, BoundariesOutOfOrderFromAFileGiveNoNegativeWidth) {
  GradeScale grades = DefaultGradeScale();
  SetBoundaries(grades, {80, 20, 90, 10});
  GradePanel panel(grades);
  panel.Place(5);
  for (int w : panel.Widths()) EXPECT_GE(w, 0);
  // Placing writes the corrected boundaries back to the scale: they no longer fall and none
  // exceeds 100.
  EXPECT_EQ(BoundariesOf(grades), (std::array<int, 4>{80, 80, 100, 100}));
}

TEST(GradeCaption, TheProjectFileWritesWhatTheLabelsShowBeforeTheirPercent) {
  TestDocument doc;
  for (int q = 0; q < 37; ++q) AppendQuestion(doc);
  CommitCurrentQuestion(doc);
  GradePanel panel(doc.Grades);
  panel.Place(doc.VoprMax);
  // Eight widths from 10 to 269, so that the agreement does not hang on one lucky rounding.
  for (int w = 10; w < 300; w += 37) {
    panel.SectionTrack(0, w, doc.VoprMax);
    std::vector<std::string> lines;
    ASSERT_FALSE(WriteSummaryText(doc, FontCatalog(), {}, lines));
    for (int i = 0; i < 4; ++i) {
      const std::string& caption = panel.Labels()[static_cast<std::size_t>(i)].caption;
      EXPECT_EQ(lines[static_cast<std::size_t>(9 + i)], caption.substr(0, caption.find('%')));
      EXPECT_EQ(BoundaryOfCaption(caption), BoundariesOf(doc.Grades)[static_cast<std::size_t>(i)]);
    }
  }
  EXPECT_EQ(BoundaryCaption(100, 1000), "100%(1000)");
  // A caption needs digits from its first character and a percent sign; otherwise there is no
  // value.
  EXPECT_FALSE(BoundaryOfCaption("0"));
  EXPECT_FALSE(BoundaryOfCaption("x%"));
  for (const char* signed_ : {"-5%", "+5%", " 5%", "-5%(3)"}) EXPECT_FALSE(BoundaryOfCaption(signed_)) << signed_;
}

TEST(ContrastColorIndex, GivesTheTableAndKeepsOtherValues) {
  // The table is not its own inverse: 1 gives 14, but 14 gives 9.
  const int expected[16] = {15, 14, 13, 12, 11, 10, 9, 0, 0, 14, 13, 12, 11, 10, 9, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ContrastColorIndex(i), expected[i]) << i;
  EXPECT_EQ(ContrastColorIndex(16), 16);
  EXPECT_EQ(ContrastColorIndex(-1), -1);
}

}  // namespace
}  // namespace kvizor::authoring
