/*
 * Checks how a test document stays consistent while questions are added, committed, deleted, reset
 * and formatted. Questions holds the slots, VoprMax counts the committed questions, and VoprTek is
 * the one-based number of the current one; a slot one past the count is pending. The tests start
 * from a default document, which already has one pending slot, or build a given state with
 * MakeDocument, then call the model's free functions and compare counters, texts and formats.
 * Expected Cyrillic goes through Win, because the document holds such text as Windows-1251 bytes.
 */
#include "document/model.h"

#include <gtest/gtest.h>

#include "document/cp1251.h"

namespace kvizor {
namespace {

// A document with `slots` question slots, VoprMax and VoprTek as given; question i's line 0 says "Qi ".
TestDocument MakeDocument(int slots, int voprMax, int voprTek) {
  TestDocument doc;
  // A default document already holds one question; without this there would be slots + 1 of them.
  doc.Questions.clear();
  for (int i = 0; i < slots; ++i) {
    Question q = NewQuestion(ScriptFontMode::Russian);
    q.Lines[0].Text = "Q" + std::to_string(i + 1) + " ";
    // Text was assigned directly, so the picture slots must be brought back to one per character.
    // The text already ends in a space and stays as it is.
    NormalizeLine(q.Lines[0]);
    doc.Questions.push_back(q);
  }
  doc.VoprMax = voprMax;
  doc.VoprTek = voprTek;
  return doc;
}

std::vector<std::string> QuestionTexts(const TestDocument& doc) {
  std::vector<std::string> out;
  for (const auto& q : doc.Questions) out.push_back(q.Lines[0].Text);
  return out;
}

TEST(TestDocument, FreshDocumentHasOnePendingQuestion) {
  TestDocument doc;
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_EQ(doc.VoprMax, 0);
  EXPECT_EQ(doc.VoprTek, 1);
  EXPECT_TRUE(doc.HasPendingQuestion());
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "0");
  EXPECT_EQ(doc.Phrases.ZagolovokTime, Win("Время"));
  EXPECT_EQ(doc.Grades.Texts[0], Win("Попробуйте ещё..."));
  EXPECT_EQ(doc.Grades.P45, 85);
  CommitCurrentQuestion(doc);
  EXPECT_EQ(doc.VoprMax, 1);
}

TEST(TestDocument, CommitRaisesCountOnlyForThePendingQuestion) {
  // Question 9 of 10 is already counted, so the count stays 10. In the second document slot 10
  // lies one past a count of 9, so committing raises it to 10.
  TestDocument behind = MakeDocument(10, 10, 9);
  CommitCurrentQuestion(behind);
  EXPECT_EQ(behind.VoprMax, 10);
  TestDocument pending = MakeDocument(10, 9, 10);
  CommitCurrentQuestion(pending);
  EXPECT_EQ(pending.VoprMax, 10);
}

TEST(TestDocument, DeleteLastQuestion) {
  // Each row gives the state before and after. In 4/3/4 the fourth slot is pending: it is dropped,
  // the count stays 3 and VoprTek falls back from 4 to 3. In 3/3/1 a counted question goes, so the
  // count drops to 2.
  struct Case {
    int slots, voprMax, voprTek;
    int wantMax, wantTek;
    std::vector<std::string> wantTexts;
  } cases[] = {
      {4, 3, 4, 3, 3, {"Q1 ", "Q2 ", "Q3 "}},  // a pending question goes without changing the count
      {3, 3, 1, 2, 1, {"Q1 ", "Q2 "}},         // the last one goes while the first stays current
      {1, 1, 1, 1, 1, {"Q1 "}},                // the only question is never deleted
      {1, 0, 1, 0, 1, {"Q1 "}},
      {3, 3, 3, 2, 2, {"Q1 ", "Q2 "}},         // current is the last one
      {2, 1, 2, 1, 1, {"Q1 "}},
  };
  for (const Case& c : cases) {
    TestDocument doc = MakeDocument(c.slots, c.voprMax, c.voprTek);
    DeleteLastQuestion(doc);
    SCOPED_TRACE(testing::Message() << c.slots << "/" << c.voprMax << "/" << c.voprTek);
    EXPECT_EQ(doc.VoprMax, c.wantMax);
    EXPECT_EQ(doc.VoprTek, c.wantTek);
    EXPECT_EQ(QuestionTexts(doc), c.wantTexts);
  }
}

TEST(TestDocument, ResetLeavesOneFreshPendingQuestion) {
  // The values set here differ from the defaults, so a field that the reset forgets shows up
  // below; P12, for example, must go from 1 back to 25.
  TestDocument doc = MakeDocument(5, 5, 2);
  doc.Phrases.Zagolovok = "theme";
  doc.Grades.P12 = 1;
  doc.Background.ColourOn = true;
  doc.Background.PicturePresent = true;
  doc.Output.System = PageSystem::RBSystem1;
  doc.Output.CBError = doc.Output.CBIndicator = true;
  doc.LoadedFromFile = true;
  doc.Questions[0].VoprKolVariant = 3;
  ScriptTexts texts;
  texts.SummaryText = {"x"};
  texts.PackedCode = "y";
  ResetDocument(doc, &texts);
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_EQ(doc.VoprMax, 0);
  EXPECT_EQ(doc.VoprTek, 1);
  EXPECT_EQ(doc.Current().Lines[0].Text, "");
  EXPECT_EQ(doc.Current().VoprKolVariant, 0);
  EXPECT_EQ(doc.Phrases.Zagolovok, "");
  EXPECT_EQ(doc.Grades.P12, 25);
  EXPECT_FALSE(doc.Background.ColourOn);
  EXPECT_FALSE(doc.Background.PicturePresent);
  EXPECT_FALSE(doc.Output.CBError || doc.Output.CBIndicator);
  EXPECT_EQ(doc.Output.System, PageSystem::RBSystem1);  // the page system stays
  EXPECT_FALSE(doc.LoadedFromFile);
  EXPECT_TRUE(texts.SummaryText.empty());
  EXPECT_TRUE(texts.PackedCode.empty());
}

TEST(TestDocument, ResetFromAPendingQuestionAheadOfTheCount) {
  TestDocument doc = MakeDocument(4, 3, 4);
  // The script texts are optional; here the document is reset alone, with VoprTek one past the
  // count.
  ResetDocument(doc);
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_EQ(doc.VoprTek, 1);
}

TEST(TestDocument, KindsAndTheirInitialValues) {
  // The length of the answer string decides the kind: one character, five or six. Lengths 0 and 4
  // give None.
  EXPECT_EQ(KindOf("0"), QuestionKind::SingleChoice);
  EXPECT_EQ(KindOf("3"), QuestionKind::SingleChoice);
  EXPECT_EQ(KindOf("01010"), QuestionKind::MultipleChoice);
  EXPECT_EQ(KindOf(Win("строка")), QuestionKind::TypedAnswer);  // six letters, so the lengths never clash
  EXPECT_EQ(KindOf(""), QuestionKind::None);
  EXPECT_EQ(KindOf("0101"), QuestionKind::None);

  TestDocument doc;
  // Choosing the kind a question already has still clears its marks: 01100 becomes 00000.
  doc.Current().VoprNomPravOtv = "01100";
  SetQuestionKind(doc, QuestionKind::MultipleChoice);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "00000");
  doc.Current().VoprNomPravOtv = "10000";
  SetQuestionKind(doc, QuestionKind::MultipleChoice);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "00000");
  SetQuestionKind(doc, QuestionKind::TypedAnswer);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, Win("строка"));
}

TEST(TestDocument, CopyFormatFromFirstCopiesAllSixLinesOnly) {
  TestDocument doc = MakeDocument(2, 2, 2);
  for (int k = 0; k < kLinesPerQuestion; ++k) {
    // The first value differs per line, so copying one line's format to all six would fail.
    doc.Questions[0].Lines[k].Format = LineFormat{k, 1, 2, "24", 9};
  }
  CopyFormatFromFirst(doc);
  for (int k = 0; k < kLinesPerQuestion; ++k) {
    EXPECT_EQ(doc.Questions[1].Lines[k].Format, (LineFormat{k, 1, 2, "24", 9}));
  }
  EXPECT_EQ(doc.Questions[1].Lines[0].Text, "Q2 ");
}

TEST(TestDocument, LineFormatGoesToTheSelectedLineOnly) {
  TestDocument doc;
  doc.SelectedLine = 2;
  SetLineFormatValue(doc, LineFormatField::ColorShrift, 12);
  SetLineFormatValue(doc, LineFormatField::Razmer, std::string("36"));
  EXPECT_EQ(doc.Current().Lines[2].Format.ColorShrift, 12);
  EXPECT_EQ(doc.Current().Lines[2].Format.Razmer, "36");
  doc.SelectedLine = -1;
  // With no line selected the call must change nothing, so Nachert keeps its initial 0 on all
  // lines.
  SetLineFormatValue(doc, LineFormatField::Nachert, 3);
  for (const auto& line : doc.Current().Lines) EXPECT_EQ(line.Format.Nachert, 0);
}

TEST(TestDocument, ValuesFromAFileNeverThrow) {
  TestDocument doc;
  doc.SelectedLine = 1;
  SetLineFormatValue(doc, LineFormatField::ColorShrift, std::string("7"));
  EXPECT_EQ(doc.Current().Lines[1].Format.ColorShrift, 7);
  // Text for a numeric field must be a whole non-negative number that fits; otherwise the earlier
  // 7 stays. "10'" fails on its trailing character, and 99999999999 exceeds a 32-bit int.
  for (const char* bad : {"", "x", "10'", "-1", "99999999999"}) {
    EXPECT_NO_THROW(SetLineFormatValue(doc, LineFormatField::ColorShrift, std::string(bad))) << bad;
    EXPECT_EQ(doc.Current().Lines[1].Format.ColorShrift, 7) << bad;
  }
  // Valid indices are 0 to 15; others fall back to Black.
  for (int index : {-1, 16, 99}) {
    EXPECT_NO_THROW(Palette16(index)) << index;
    EXPECT_STREQ(Palette16(index).name, "Black") << index;
  }
  EXPECT_STREQ(Palette16(15).name, "White");
}

TEST(TestDocument, KazakhScriptFontDefaultsNewLinesToComicSans) {
  TestDocument doc;
  // Must be set before the append, since the new question takes its font from the mode in force
  // then.
  doc.ScriptFont = ScriptFontMode::Kazakh;
  AppendQuestion(doc);
  EXPECT_EQ(doc.Questions.back().Lines[3].Format.Shrift, 3);
}

TEST(TestDocument, AppendStopsAtTheLimit) {
  TestDocument doc;
  // One slot exists already, so the last six calls find the document full and must add nothing.
  for (int i = 0; i < kMaxQuestions + 5; ++i) AppendQuestion(doc);
  EXPECT_EQ(doc.SlotCount(), kMaxQuestions);
}

TEST(TestDocument, NormalizeKeepsOneSlotPerCharacterAndATrailingSpace) {
  TestLine line;
  line.Text = Win("Да");
  NormalizeLine(line);
  EXPECT_EQ(line.Text, Win("Да "));
  EXPECT_EQ(line.Pictures.size(), line.Text.size());
  EXPECT_EQ(PictureNameOf(0, 1, 0), "I_0_1_0");
  // The last number in the name is twice the position passed in: 5 gives 10.
  EXPECT_EQ(PictureNameOf(3, 12, 5), "I_3_12_10");
}

}  // namespace
}  // namespace kvizor
