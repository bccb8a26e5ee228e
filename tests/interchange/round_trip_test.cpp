// Export then import gives the same test; and no input, however odd, gives a test that the project file
// or the page writers cannot take.

#include <gtest/gtest.h>

#include <random>

#include "document/cp1251.h"
#include "document/fonts.h"
#include "document/jpeg.h"
#include "document/summary_text.h"
#include "generator/dynamic_page.h"
#include "generator/vbscript_page.h"
#include "interchange/question_import.h"
#include "test_support.h"

namespace kvizor::interchange {
namespace {

using testing_support::TestImage;

// Two properties are tested here: export followed by import gives back the same questions, and
// whatever the importer accepts can be saved, loaded and written as a page. The first uses a small
// hand-built test, compared field by field with what comes back. The second builds random GIFT
// text from a seeded generator, hands it to the three parsers and checks the document after each
// accepted input. A refused input is a valid outcome there, so a final count makes sure that
// enough questions got through. This font catalog serves the project file and the page writers.
const FontCatalog kFonts({"DejaVu Sans"});

// The pixels are decoded from the very bytes kept as the source, so picture and file agree and the
// byte-for-byte comparison after the round trip has something exact to compare. Different seeds
// are passed so that the sample's pictures are not made from one seed.
PicturePtr JpegPicture(int w, int h, unsigned seed) {
  auto bytes = EncodeJpeg(TestImage(w, h, seed));
  auto decoded = DecodeJpeg(bytes.value());
  return MakePictureFromJpeg(decoded.value(), bytes.value());
}

// Fills line k, where 0 is the question and 1 and up the answers. The slots are sized from the
// converted text, not from the UTF-8: "Кот " is 7 bytes in UTF-8 but 4 characters in the document.
void SetLine(Question& q, int k, const std::string& utf8, int style = 0) {
  TestLine& line = q.Lines[static_cast<std::size_t>(k)];
  line.Text = Win(utf8);
  line.Pictures.assign(line.Text.size());
  NormalizeLine(line);
  line.Format.Nachert = style;
}

Question Make(const std::string& prav, const std::string& question, const std::vector<std::string>& answers) {
  Question q = NewQuestion(ScriptFontMode::Russian);
  q.VoprNomPravOtv = Win(prav);
  q.VoprKolVariant = static_cast<int>(answers.size());
  SetLine(q, 0, question);
  for (std::size_t i = 0; i < answers.size(); ++i) SetLine(q, static_cast<int>(i + 1), answers[i]);
  return q;
}

TestDocument SampleTest() {
  TestDocument doc;
  // The slot a fresh document starts with is removed, so the first question pushed becomes number
  // 1. Pushing bypasses the usual commit, which is why VoprMax and VoprTek are set by hand at the
  // end.
  doc.Questions.clear();
  Question q1 = Make("2", "Что на рисунке? ", {"Кот ", "Дом ", "Лес "});
  q1.Lines[0].Format.Nachert = 2;
  // The picture is 6 by 4 but shown at 60 by 40, so a round trip that lost the shown size would be
  // noticed.
  q1.Lines[0].Pictures.Set(4, PictureSlot{JpegPicture(6, 4, 1), 60, 40});
  q1.Lines[1].Format.Nachert = 1;
  doc.Questions.push_back(q1);
  doc.Questions.push_back(Make("01010", "Выберите чётные: ", {"1 ", "2 ", "3 ", "4 "}));
  // The characters that GIFT uses as syntax and text that looks like markup must come back as
  // plain text, so both exporters have to escape them.
  doc.Questions.push_back(Make("строка", "Знаки {}=~#:\\ и <b>не разметка</b>? ", {"д'Артаньян ", "a{b}=c~d#e:f "}));
  Question q4 = Make("1", "Картинка в ответе ", {"вот ", "нет "});
  q4.Lines[1].Pictures.Set(4, PictureSlot{JpegPicture(3, 3, 2), 30, 30});  // on the trailing space
  q4.Lines[0].Format.Nachert = 3;
  doc.Questions.push_back(q4);
  doc.VoprMax = static_cast<int>(doc.Questions.size());
  doc.VoprTek = 1;
  return doc;
}

// Compares the right answer, the answer count and the lines in use, 0 to VoprKolVariant. Of a
// line's format just the style is compared. Counts are asserted before the loops that index by
// them, so a difference ends the comparison instead of reading past the shorter side.
void ExpectSameQuestions(const TestDocument& a, const TestDocument& b) {
  ASSERT_EQ(a.VoprMax, b.VoprMax);
  for (int i = 0; i < a.VoprMax; ++i) {
    SCOPED_TRACE("question " + std::to_string(i + 1));
    const Question& x = a.Questions[static_cast<std::size_t>(i)];
    const Question& y = b.Questions[static_cast<std::size_t>(i)];
    EXPECT_EQ(x.VoprNomPravOtv, y.VoprNomPravOtv);
    ASSERT_EQ(x.VoprKolVariant, y.VoprKolVariant);
    for (int k = 0; k <= x.VoprKolVariant; ++k) {
      SCOPED_TRACE("line " + std::to_string(k));
      const TestLine& l = x.Lines[static_cast<std::size_t>(k)];
      const TestLine& m = y.Lines[static_cast<std::size_t>(k)];
      EXPECT_EQ(Cp1251ToUtf8(l.Text), Cp1251ToUtf8(m.Text));
      EXPECT_EQ(l.Format.Nachert, m.Format.Nachert);
      ASSERT_EQ(l.Pictures.FilledCount(), m.Pictures.FilledCount());
      for (std::size_t p = 0; p < l.Pictures.FilledCount(); ++p) {
        const auto& e = l.Pictures.Filled()[p];
        const auto& f = m.Pictures.Filled()[p];
        EXPECT_EQ(e.index, f.index);
        EXPECT_EQ(e.slot.Width, f.slot.Width);
        EXPECT_EQ(e.slot.Height, f.slot.Height);
        EXPECT_EQ(e.slot.Bitmap->sourceJpeg, f.slot.Bitmap->sourceJpeg);  // the same file, byte for byte
      }
    }
  }
}

TEST(RoundTrip, ExportThenImportGivesTheSameTest) {
  const TestDocument original = SampleTest();
  for (Format format : {Format::Gift, Format::MoodleXml}) {
    SCOPED_TRACE(NameOf(format));
    auto exported = format == Format::Gift ? ExportGift(original) : ExportMoodleXml(original);
    ASSERT_TRUE(exported.ok());
    auto parsed = ParseQuestionFile(exported.value(), format);
    ASSERT_TRUE(parsed.ok()) << parsed.error().reason << "\n" << exported.value();
    // No messages from either step means that nothing was dropped or replaced on the way, which
    // equal questions alone would not show.
    EXPECT_TRUE(parsed.value().messages.empty());
    TestDocument back;
    EXPECT_TRUE(AppendImported(back, parsed.value().questions).empty());
    ExpectSameQuestions(original, back);
  }
}

TEST(RoundTrip, QuestionsWithoutAnAnswerAreNamedNotExported) {
  TestDocument doc = SampleTest();
  // "0" means that no right answer is chosen yet. The export still succeeds and writes a note
  // naming question 5 into the file itself; the parser must skip that note, so four questions come
  // back.
  doc.Questions.push_back(Make("0", "Ещё не готов ", {"a ", "b "}));
  doc.VoprMax += 1;
  for (Format format : {Format::Gift, Format::MoodleXml}) {
    auto exported = format == Format::Gift ? ExportGift(doc) : ExportMoodleXml(doc);
    ASSERT_TRUE(exported.ok());
    EXPECT_NE(exported.value().find("Вопрос 5 не выгружен"), std::string::npos);
    auto parsed = ParseQuestionFile(exported.value(), format);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().questions.size(), 4u);
  }
}

// GIFT questions made of odd text pieces, sometimes damaged afterwards.
std::string RandomGift(std::mt19937& rng) {
  // Besides ordinary words the pieces hold unclosed tags, escapes, letters that Windows-1251
  // lacks, bytes that are not valid UTF-8 and control characters.
  static const char* const kText[] = {
      "<b>", "</b>", "<i>x</i>", "<img src=\"data:image/png;base64,AAAA\">", "\\{", "\\=", "\\:", "\\#",
      "Қ", "′", "—", "é", "слово ", "word ", "'", "\"", "&amp;", "\t", "<p>", "</p>", "<br>", "\xFF", "\xC3",
      "\xF0\x9F\x98\x80", "\x01", "<script>x</script>", "</div>", "&#0;", "&#x202E;", "\\n", " ", "ANSWER: A"};
  // "~%abc%" has a weight that is not a number; the others are well-formed markers with and
  // without weights.
  static const char* const kMarkers[] = {"=", "~", "~%50%", "~%-100%", "=%100%", "~%abc%"};
  static const char* const kDamage[] = {"{", "}", "=", "~", "::", "\n\n", "#", "\\", "%", "->"};
  // The distribution includes both ends, so the upper bound is the table's size minus one.
  auto pick = [&](auto& table) { return table[std::uniform_int_distribution<std::size_t>(0, std::size(table) - 1)(rng)]; };
  auto text = [&] {
    std::string t;
    // Zero pieces are possible, so titles, questions and answers may be empty.
    for (int i = std::uniform_int_distribution<int>(0, 6)(rng); i > 0; --i) t += pick(kText);
    return t;
  };
  std::string s;
  for (int q = std::uniform_int_distribution<int>(1, 4)(rng); q > 0; --q) {
    if (rng() % 3 == 0) s += "::" + text() + "::";
    if (rng() % 3 == 0) s += "[html]";
    s += text() + " {";
    if (rng() % 8 == 0) s += rng() % 2 ? "T" : "FALSE";
    else
      for (int a = std::uniform_int_distribution<int>(1, 7)(rng); a > 0; --a) s += std::string(pick(kMarkers)) + text() + " ";
    s += "}" + (rng() % 4 == 0 ? text() : std::string()) + "\n\n";
  }
  // About one text in three gets a single piece of GIFT syntax at a random byte, possibly inside
  // an escape or a multi-byte character.
  if (rng() % 3 == 0) s.insert(std::uniform_int_distribution<std::size_t>(0, s.size())(rng), pick(kDamage));
  return s;
}

// States what a document must satisfy after any accepted input, then proves it by saving, loading
// and writing pages. The document may be empty if AppendImported left out what was parsed, but it
// still has one slot.
void ExpectSoundTest(const TestDocument& doc) {
  ASSERT_GE(doc.SlotCount(), 1);
  ASSERT_LE(doc.VoprMax, doc.SlotCount());
  for (int i = 0; i < doc.VoprMax; ++i) {
    const Question& q = doc.Questions[static_cast<std::size_t>(i)];
    // A question without a usable right answer must have been refused earlier, not stored.
    ASSERT_NE(KindOf(q.VoprNomPravOtv), QuestionKind::None);
    ASSERT_GE(q.VoprKolVariant, 0);
    ASSERT_LE(q.VoprKolVariant, kMaxAnswerLines);
    for (int k = 0; k < kLinesPerQuestion; ++k) {
      const TestLine& line = q.Lines[static_cast<std::size_t>(k)];
      ASSERT_EQ(line.Pictures.size(), line.Text.size());
      // A line in use ends in a space, and lines after the last answer are empty.
      if (!line.Text.empty()) ASSERT_EQ(line.Text.back(), ' ');
      if (k > q.VoprKolVariant) ASSERT_TRUE(line.Text.empty());
      // Tabs and other control characters are among the random pieces, so this shows that none of
      // them survives into the text.
      for (char c : line.Text) ASSERT_GE(static_cast<unsigned char>(c), 0x20u);
    }
  }
  // The project file takes it and gives the same text back, and every page writer takes it.
  std::vector<std::string> lines;
  // The result tests as false on success.
  ASSERT_FALSE(WriteSummaryText(doc, kFonts, SummaryWriteOptions{}, lines));
  TestDocument loaded;
  testing_support::RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(JoinLines(lines), "", loaded, kFonts, reporter).ok());
  // A test without questions loads back as one, hence the maximum: 0 becomes 1 and 4 stays 4.
  ASSERT_EQ(loaded.VoprMax, std::max(doc.VoprMax, 1));
  for (PageSystem system : {PageSystem::RBSystem1, PageSystem::RBSystem2, PageSystem::RBSystem3, PageSystem::RBSystem4}) {
    // Works on a copy because the page system is part of the document. Systems 3 and 4 go to the
    // dynamic page writer, 1 and 2 to the VBScript one.
    TestDocument d = doc;
    d.Output.System = system;
    const auto page = system == PageSystem::RBSystem3 || system == PageSystem::RBSystem4
                          ? WriteDynamicPage(d, kFonts, "01.01.2027")
                          : WriteVbScriptPage(d, kFonts);
    ASSERT_FALSE(page.empty());
  }
}

TEST(RoundTrip, NoInputGivesATestTheProjectFileOrThePagesRefuse) {
  // The fixed seed repeats the same texts on each run with the same standard library, so a failing
  // input can be met again.
  std::mt19937 rng(2027);
  int imported = 0;
  for (int round = 0; round < 1000; ++round) {
    const std::string text = RandomGift(rng);
    for (Format format : {Format::Gift, Format::Aiken, Format::MoodleXml}) {
      // For Moodle the text goes in twice: inside CDATA, where it reaches the HTML reader as it
      // is, and bare in the answer, where a lone tag or ampersand makes the XML ill-formed and the
      // file refused.
      const std::string input = format == Format::MoodleXml
                                    ? "<quiz><question type=\"multichoice\"><questiontext><text><![CDATA[" + text +
                                          "]]></text></questiontext><answer fraction=\"100\"><text>" + text +
                                          "</text></answer></question></quiz>"
                                    : text;
      auto parsed = ParseQuestionFile(input, format);
      if (!parsed.ok()) continue;
      TestDocument doc;
      AppendImported(doc, parsed.value().questions);
      imported += doc.VoprMax;
      // An ASSERT leaves just the function it stands in. This wrapper ends the test at the first
      // bad document and prints the input that made it.
      ASSERT_NO_FATAL_FAILURE(ExpectSoundTest(doc)) << "input: " << input;
    }
  }
  EXPECT_GT(imported, 150);  // the property was tried on real questions, not only on refusals
}

}  // namespace
}  // namespace kvizor::interchange
