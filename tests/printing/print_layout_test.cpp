// The printed test's layout, checked on its plain data with a measurer whose every glyph is known.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/cp1251.h"
#include "printing/picture_resolution.h"
#include "printing/print_layout.h"

namespace kvizor::printing {
namespace {

// Every glyph is 6 units wide (a space 3) and its point size plus 4 high.
class FakeMeasurer : public authoring::GlyphMeasurer {
 public:
  authoring::GlyphSize Measure(unsigned char ch, const authoring::GlyphFormat& format) override {
    return {ch == ' ' ? 3 : 6, format.pointSize + 4};
  }
};

void SetLine(TestLine& line, const std::string& utf8) {
  line.Text = Win(utf8);
  line.Pictures.assign(line.Text.size());
}

Question& Add(TestDocument& doc, const std::string& question, const std::string& right,
              const std::vector<std::string>& answers) {
  if (doc.VoprMax > 0) AppendQuestion(doc);
  Question& q = doc.Questions.back();
  SetLine(q.Lines[0], question);
  q.VoprNomPravOtv = Win(right);
  q.VoprKolVariant = static_cast<int>(answers.size());
  for (std::size_t k = 0; k < answers.size(); ++k) SetLine(q.Lines[k + 1], answers[k]);
  doc.VoprMax = doc.VoprTek = doc.SlotCount();
  return q;
}

PrintLayout LayOut(const TestDocument& doc, bool key = false) {
  FakeMeasurer measurer;
  PrintOptions options;
  options.answerKey = key;
  auto layout = LayOutForPrint(doc, FontCatalog{}, measurer, options);
  EXPECT_TRUE(layout.ok());
  return layout.ok() ? layout.value() : PrintLayout{};
}

// The page's text row by row (runs that share a bottom line, left to right, joined by a space), UTF-8.
std::vector<std::string> RowsOf(const PrintedPage& page) {
  std::map<int, std::map<int, std::string>> rows;
  for (const TextRun& r : page.runs) rows[r.bounds.bottom][r.bounds.left] = Cp1251ToUtf8(r.text);
  std::vector<std::string> out;
  for (const auto& [bottom, runs] : rows) {
    std::string row;
    for (const auto& [left, text] : runs) row += (row.empty() ? "" : " ") + text;
    out.push_back(row);
  }
  return out;
}

bool Within(const Rect& r, const QuestionPlace& place) { return r.top >= place.top && r.bottom <= place.bottom; }

TEST(PrintLayout, QuestionsAreNumberedWithLabelledAnswersAndABoxByKind) {
  TestDocument doc;
  doc.Phrases.Zagolovok = Win("Тема");
  Add(doc, "Сколько? ", "2", {"один ", "два ", "три "});
  Add(doc, "Какие? ", "01100", {"x ", "y ", "z "});
  Add(doc, "Впишите: ", "строка", {"42 "});
  const PrintLayout layout = LayOut(doc);
  ASSERT_EQ(layout.pages.size(), 1u);
  const PrintedPage& page = layout.pages[0];
  EXPECT_EQ(RowsOf(page), (std::vector<std::string>{"Тема", "Фамилия, имя", "Класс Дата", "1. Сколько?", "а) один",
                                                     "б) два", "в) три", "2. Какие?", "а) x", "б) y", "в) z",
                                                     "3. Впишите:"}));
  ASSERT_EQ(layout.questions.size(), 3u);
  std::vector<MarkShape> shapes[3];
  for (const AnswerMark& m : page.marks)
    for (int q = 0; q < 3; ++q)
      if (Within(m.bounds, layout.questions[q])) shapes[q].push_back(m.shape);
  EXPECT_EQ(shapes[0], std::vector<MarkShape>(3, MarkShape::Circle));
  EXPECT_EQ(shapes[1], std::vector<MarkShape>(3, MarkShape::Square));
  EXPECT_TRUE(shapes[2].empty());
  // Each box stands level with its letter, and before it.
  for (const AnswerMark& m : page.marks) {
    bool beside = false;
    for (const TextRun& r : page.runs)
      beside |= r.text.size() == 2 && r.text[1] == ')' && r.bounds.left > m.bounds.right &&
                std::abs((r.bounds.top + r.bounds.bottom) - (m.bounds.top + m.bounds.bottom)) <= 1;
    EXPECT_TRUE(beside) << m.bounds.top;
  }
  // The typed answer gets a line to write on below its question, and its accepted answer nowhere.
  int blankLines = 0;
  for (const WritingLine& w : page.rules)
    blankLines += w.y > layout.questions[2].top && w.y <= layout.questions[2].bottom;
  EXPECT_EQ(blankLines, 1);
  EXPECT_EQ(page.rules.size(), 4u);  // the name, the class, the date and the blank line
  EXPECT_EQ(layout.keyPage, -1);
}

TEST(PrintLayout, ALongQuestionWrapsInsideTheSheetUnderItsOwnText) {
  TestDocument doc;
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  Add(doc, text, "1", {"a "});
  const PrintLayout layout = LayOut(doc);
  const PrintedPage& page = layout.pages[0];
  std::map<int, int> rowLeft;  // bottom line -> leftmost word of the question's rows
  std::string joined;
  for (const TextRun& r : page.runs) {
    if (r.text.rfind("word", 0) != 0) continue;
    EXPECT_LE(r.bounds.right, layout.geometry.ContentRight()) << r.text;
    auto [it, fresh] = rowLeft.emplace(r.bounds.bottom, r.bounds.left);
    if (!fresh) it->second = std::min(it->second, r.bounds.left);
    joined += r.text + " ";
  }
  EXPECT_EQ(joined, text);  // every word, in order, none lost at a row's end
  ASSERT_GE(rowLeft.size(), 3u);
  for (const auto& [bottom, left] : rowLeft) EXPECT_EQ(left, rowLeft.begin()->second) << bottom;
  const auto number = std::find_if(page.runs.begin(), page.runs.end(), [](const TextRun& r) { return r.text == "1."; });
  ASSERT_NE(number, page.runs.end());
  EXPECT_LT(number->bounds.right, rowLeft.begin()->second);
  EXPECT_EQ(number->bounds.bottom, rowLeft.begin()->first);
}

TEST(PrintLayout, AQuestionThatFitsAPageIsMovedWholeToTheNextOne) {
  TestDocument doc;
  for (int i = 0; i < 40; ++i) Add(doc, "Question " + std::to_string(i) + " ", "1", {"a ", "b ", "c ", "d ", "e "});
  std::string huge;
  for (int i = 0; i < 12000; ++i) huge += "w ";
  Add(doc, huge, "1", {"a "});
  const PrintLayout layout = LayOut(doc);
  ASSERT_GT(layout.pages.size(), 3u);
  bool movedWithRoomLeft = false;
  for (std::size_t i = 0; i + 1 < layout.questions.size(); ++i) {
    const QuestionPlace& q = layout.questions[i];
    EXPECT_EQ(q.firstPage, q.lastPage) << "question " << i + 1 << " was split";
    if (i > 0 && q.firstPage > layout.questions[i - 1].lastPage)
      movedWithRoomLeft |= layout.questions[i - 1].bottom < layout.geometry.ContentBottom() - 10;
  }
  EXPECT_TRUE(movedWithRoomLeft);
  // One that is higher than a page goes on over the next, row by row, inside the margins.
  EXPECT_LT(layout.questions.back().firstPage, layout.questions.back().lastPage);
  // Everything inside the margins but the page number, which stands below them.
  const PageGeometry& g = layout.geometry;
  for (std::size_t p = 0; p < layout.pages.size(); ++p) {
    const std::vector<TextRun>& runs = layout.pages[p].runs;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
      EXPECT_GE(runs[i].bounds.top, g.ContentTop());
      EXPECT_LE(runs[i].bounds.bottom, g.ContentBottom());
    }
    EXPECT_EQ(runs.back().text, std::to_string(p + 1));
    EXPECT_GE(runs.back().bounds.top, g.ContentBottom());
    EXPECT_LE(runs.back().bounds.bottom, g.height);
  }
}

TEST(PrintLayout, PicturesKeepTheirSizeUnlessTheSheetIsTooSmall) {
  TestDocument doc;
  Question& q = Add(doc, "Abc ", "1", {"a ", "b "});
  const PicturePtr picture = MakePicture(RasterImage{1, 1, {0, 0, 0}});
  q.Lines[0].Pictures.Set(1, PictureSlot{picture, 120, 80});     // fits: printed as the editor shows it
  q.Lines[1].Pictures.Set(0, PictureSlot{picture, 400, 3000});   // taller than a page
  q.Lines[2].Pictures.Set(0, PictureSlot{picture, 2000, 100});   // wider than the sheet
  const PrintLayout layout = LayOut(doc);
  std::vector<Rect> boxes;
  for (const PrintedPage& page : layout.pages)
    for (const PictureBox& box : page.pictures) {
      boxes.push_back(box.bounds);
      EXPECT_EQ(box.picture, picture);
    }
  ASSERT_EQ(boxes.size(), 3u);
  const PageGeometry& g = layout.geometry;
  EXPECT_EQ(boxes[0].Width(), 120);
  EXPECT_EQ(boxes[0].Height(), 80);
  EXPECT_EQ(boxes[1].Height(), g.ContentHeight());
  EXPECT_EQ(boxes[1].Width(), 400 * g.ContentHeight() / 3000);
  EXPECT_LE(boxes[2].right, g.ContentRight());
  EXPECT_EQ(boxes[2].Height(), 100 * boxes[2].Width() / 2000);
  for (const Rect& b : boxes) {
    EXPECT_GE(b.top, g.ContentTop());
    EXPECT_LE(b.bottom, g.ContentBottom());
  }
  // The picture stands before its character: "A" then the picture then "bc".
  const PrintedPage& first = layout.pages[0];
  const auto a = std::find_if(first.runs.begin(), first.runs.end(), [](const TextRun& r) { return r.text == "A"; });
  const auto bc = std::find_if(first.runs.begin(), first.runs.end(), [](const TextRun& r) { return r.text == "bc"; });
  ASSERT_NE(a, first.runs.end());
  ASSERT_NE(bc, first.runs.end());
  EXPECT_EQ(a->bounds.right, boxes[0].left);
  EXPECT_EQ(boxes[0].right, bc->bounds.left);
  EXPECT_EQ(a->bounds.bottom, boxes[0].bottom);  // on one bottom line
}

TEST(PrintLayout, TheKeyStartsANewPageWithOneLinePerQuestion) {
  TestDocument doc;
  Add(doc, "One ", "2", {"x ", "y "});
  Add(doc, "Two ", "10100", {"x ", "y ", "z "});
  Add(doc, "Three ", "строка", {"42 ", " forty two "});
  const PrintLayout plain = LayOut(doc);
  const PrintLayout keyed = LayOut(doc, true);
  ASSERT_EQ(keyed.pages.size(), plain.pages.size() + 1);
  EXPECT_EQ(keyed.keyPage, static_cast<int>(plain.pages.size()));
  // The page numbers come with the second sheet.
  EXPECT_EQ(RowsOf(keyed.pages.back()),
            (std::vector<std::string>{"Ключ ответов", "1. б", "2. а, в", "3. 42; forty two", "2"}));
  std::vector<std::string> questions = RowsOf(keyed.pages[0]);
  ASSERT_EQ(questions.back(), "1");
  questions.pop_back();
  EXPECT_EQ(questions, RowsOf(plain.pages[0]));
}

TEST(PrintLayout, AnswerKeyTextOfEachKind) {
  struct Case {
    const char* right;
    std::vector<std::string> answers;
    const char* key;
  } cases[] = {
      {"3", {"a ", "b ", "c "}, "в"},
      {"0", {"a ", "b "}, "—"},               // nothing marked yet
      {"5", {"a ", "b "}, "—"},               // the marked line was removed
      {"01101", {"a ", "b ", "c ", "d ", "e "}, "б, в, д"},
      {"00011", {"a ", "b ", "c "}, "—"},
      {"строка", {" 42 ", "", "сорок два "}, "42; сорок два"},
      {"xyz", {"a "}, "—"},                   // a value of no kind
  };
  for (const Case& c : cases) {
    TestDocument doc;
    const Question& q = Add(doc, "Q ", c.right, c.answers);
    EXPECT_EQ(Cp1251ToUtf8(AnswerKeyText(q)), c.key) << c.right;
  }
}


TEST(PrintLayout, AWordWiderThanTheSheetIsBrokenAndATestTooLongForPaperIsRefused) {
  TestDocument doc;
  Add(doc, std::string(250, 'x') + " y ", "1", {"a "});
  const PrintLayout layout = LayOut(doc);
  std::vector<std::string> rows;
  for (const TextRun& r : layout.pages[0].runs) {
    EXPECT_LE(r.bounds.right, layout.geometry.ContentRight());
    if (r.text[0] == 'x' || r.text == "y") rows.push_back(r.text);
  }
  // Rows filled to the edge, and the rest of the word goes on with the next one beside it.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].size() + rows[1].size() + rows[2].size(), 250u);
  EXPECT_EQ(rows[0].size(), rows[1].size());
  EXPECT_EQ(rows[3], "y");

  // A line of more full-page pictures than the most pages a test may take.
  TestDocument huge;
  Question& q = Add(huge, std::string(kMaxPrintedPages + 1, 'p'), "1", {"a "});
  const PicturePtr picture = MakePicture(RasterImage{1, 1, {0, 0, 0}});
  for (int i = 0; i <= kMaxPrintedPages; ++i) q.Lines[0].Pictures.Set(static_cast<std::size_t>(i), PictureSlot{picture, 3000, 5000});
  FakeMeasurer measurer;
  const auto refused = LayOutForPrint(huge, FontCatalog{}, measurer, PrintOptions{});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().reason.find(std::to_string(kMaxPrintedPages)), std::string::npos);
}


TEST(PicturesOnPaper, APictureIsEmbeddedAtItsOwnPixelsUnlessThePrinterCannotShowThemAll) {
  struct Case {
    int width, height, boxWidth, boxHeight, embeddedWidth, embeddedHeight;
  } cases[] = {
      {60, 40, 90, 60, 60, 40},             // enlarged on paper: every pixel is kept
      {300, 300, 96, 96, 300, 300},         // one inch at exactly the printer's resolution
      {10000, 10000, 100, 100, 313, 313},   // a photograph shown small
      {10000, 50, 100, 100, 313, 50},
  };
  for (const Case& c : cases) {
    RasterImage picture{c.width, c.height, {}};
    EXPECT_EQ(EmbeddedPictureSize(picture, c.boxWidth, c.boxHeight), std::make_pair(c.embeddedWidth, c.embeddedHeight))
        << c.width << "x" << c.height;
  }
  // Shrinking averages the pixels each new one covers.
  const RasterImage four{4, 2, {0, 0, 0, 100, 100, 100, 10, 20, 30, 30, 40, 50,
                                 0, 0, 0, 100, 100, 100, 10, 20, 30, 30, 40, 50}};
  EXPECT_EQ(ShrinkPicture(four, 2, 1), (RasterImage{2, 1, {50, 50, 50, 20, 30, 40}}));
  EXPECT_EQ(ShrinkPicture(four, 4, 2), four);
}


TEST(PrintLayout, WhiteTextAndLettersInAFontOfSignsStayReadableOnPaper) {
  TestDocument doc;
  Question& q = Add(doc, "abc ", "1", {"x "});
  q.Lines[0].Format.ColorShrift = 15;  // White
  q.Lines[0].Format.Shrift = 4;        // "Symbol"
  q.Lines[1].Format.Shrift = 4;
  q.Lines[1].Format.ColorShrift = 9;   // Red
  const PrintLayout layout = LayOut(doc);
  std::map<std::string, GlyphFormat> formatOf;
  for (const TextRun& r : layout.pages[0].runs) formatOf[Cp1251ToUtf8(r.text)] = layout.formats[r.format];
  EXPECT_EQ(formatOf["abc"].fontName, "Symbol");
  EXPECT_EQ(formatOf["1."].fontName, "Arial");
  EXPECT_EQ(formatOf["а)"].fontName, "Arial");
  EXPECT_EQ(formatOf["x"].fontName, "Symbol");
  for (const char* text : {"abc", "1."}) EXPECT_EQ(formatOf[text].red + formatOf[text].green + formatOf[text].blue, 0) << text;
  EXPECT_EQ(formatOf["а)"].red, 255);  // other colours print as they are
}

}  // namespace
}  // namespace kvizor::printing
