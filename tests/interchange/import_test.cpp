// Each format's constructs, its malformed input, and the shared mapping into the Windows-1251 test.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "document/cp1251.h"
#include "document/jpeg.h"
#include "interchange/import_support.h"
#include "interchange/question_formats.h"
#include "interchange/question_import.h"
#include "test_support.h"

namespace kvizor::interchange {
namespace {

using testing_support::TestImage;

// Reads in binary mode, since the pictures and the line ends of the samples must arrive byte for
// byte. A file that cannot be opened gives an empty string, so the failure shows in the test's own
// checks.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KVIZOR_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The test after importing `text` into a fresh document, with the messages in UTF-8.
struct Imported {
  TestDocument doc;
  // The parser's messages come first, then those from adding the questions to the document.
  std::vector<std::string> messages;
  // Questions are numbered from 1 here, as in the messages, while the vector starts at 0.
  const Question& Q(int number) const { return doc.Questions[static_cast<std::size_t>(number - 1)]; }
  std::string Text(int number, int line) const {
    std::string t = Cp1251ToUtf8(Q(number).Lines[static_cast<std::size_t>(line)].Text);
    return t;
  }
};

// Parses and appends in one go, collecting what both steps report. After a parse failure it
// returns the untouched document, whose VoprMax is 0, so the caller's assertion on the count ends
// the test.
Imported Import(std::string_view bytes, Format format) {
  Imported r;
  auto parsed = ParseQuestionFile(bytes, format);
  // A value-returning function cannot use ASSERT, hence the expectation followed by a plain
  // return. The error is read only if there is one.
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.error().reason);
  if (!parsed.ok()) return r;
  for (const auto& m : parsed.value().messages) r.messages.push_back(m);
  for (const auto& m : AppendImported(r.doc, parsed.value().questions)) r.messages.push_back(m);
  return r;
}

bool AnyMessageHas(const Imported& r, const std::string& part) {
  for (const auto& m : r.messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

TEST(GiftImport, EveryConstructOfTheSampleFile) {
  const Imported r = Import(Fixture("sample.gift"), Format::Gift);
  ASSERT_EQ(r.doc.VoprMax, 5);
  // The fresh document's empty slot has to be used up by the import, not left behind as a sixth
  // question being written. The current question is the first one imported.
  EXPECT_FALSE(r.doc.HasPendingQuestion());
  EXPECT_EQ(r.doc.VoprTek, 1);
  struct Row {
    int number;
    const char* prav;
    int answers;
    const char* question;
    const char* firstAnswer;
  };
  // The prav column shows how a kind is stored: the number of the right option, flags padded to
  // five digits as in "11000" for three options, or the word "строка" for typed answers. A
  // true-or-false question becomes a choice of two, "Верно" and "Неверно".
  const Row rows[] = {
      {1, "1", 3, "Какая планета ближе всех к Солнцу? ", "Меркурий "},  // "#" feedback dropped
      {2, "11000", 3, "Какие из этих величин — векторные? ", "Скорость "},
      {3, "строка", 2, "Столица Франции — _____. ", "Париж "},
      {4, "1", 2, "Вода кипит при 100 °C на уровне моря. ", "Верно "},
      {5, "1", 2, "Что значит { и } в записи 2:3 = 4~5#? ", "скобки "},  // escapes; title dropped
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(Cp1251ToUtf8(r.Q(row.number).VoprNomPravOtv), row.prav);
    EXPECT_EQ(r.Q(row.number).VoprKolVariant, row.answers);
    EXPECT_EQ(r.Text(row.number, 0), row.question);
    EXPECT_EQ(r.Text(row.number, 1), row.firstAnswer);
    // The document keeps one picture slot per character, also in lines without pictures.
    for (const TestLine& line : r.Q(row.number).Lines) EXPECT_EQ(line.Pictures.size(), line.Text.size());
  }
  EXPECT_EQ(r.Text(4, 2), "Неверно ");
  EXPECT_TRUE(AnyMessageHas(r, "«Essay» (строка 22) пропущен"));
  EXPECT_TRUE(AnyMessageHas(r, "(строка 24) пропущен"));
}

// Covers an answer block without options, weights in percent, and questions written in HTML.
TEST(GiftImport, FalseWeightsAndHtmlQuestions) {
  const Imported r = Import(
      "Земля плоская. {FALSE#увы}\n\n"
      "::t::[html]<p><b>Жирный <i>вопрос</i></b></p> {~%-50%нет ~%100%да}\n\n"
      "[html]Смешанный <b>текст</b> &amp; <span>разметка</span> {=а ~б}\n",
      Format::Gift);
  ASSERT_EQ(r.doc.VoprMax, 3);
  // FALSE makes the same two options as TRUE, "Верно" first, so the right one is number 2.
  EXPECT_EQ(r.Q(1).VoprNomPravOtv, "2");
  EXPECT_EQ(r.Q(2).VoprNomPravOtv, "2");  // the only positive weight is the one right answer
  EXPECT_EQ(r.Text(2, 0), "Жирный вопрос ");
  EXPECT_EQ(r.Q(2).Lines[0].Format.Nachert, 2);  // bold covers the line, italic only a part
  // Tags disappear and the entity becomes a plain "&". Bold on one word of the line is not enough
  // to set the line's format, which holds for the line as a whole.
  EXPECT_EQ(r.Text(3, 0), "Смешанный текст & разметка ");
  EXPECT_EQ(r.Q(3).Lines[0].Format.Nachert, 0);
}

TEST(GiftImport, MalformedFilesNameTheirLine) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"Q1 {=a ~b}\n\n\nQ2 {=a\n~b\n", "строка 4"},        // the brace of question 2 never closes
      {"// note\n::open title {=a}\n", "строка 2"},         // a title without its closing "::"
      {"Q {=a ~b}\n\nQ3 {\n  a ~b\n}\n", "строка 3"},       // an answer without "=" or "~"
      {"Q {=a} and {=b}\n", "строка 1"},                    // two answer blocks
  };
  for (const auto& c : cases) {
    auto parsed = ParseGift(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_NE(parsed.error().reason.find(c.line), std::string::npos) << c.text << " -> " << parsed.error().reason;
  }
}

TEST(AikenImport, QuestionsAndMalformedInput) {
  const Imported r = Import(Fixture("sample.aiken.txt"), Format::Aiken);
  ASSERT_EQ(r.doc.VoprMax, 2);
  EXPECT_EQ(r.Q(1).VoprNomPravOtv, "2");
  EXPECT_EQ(r.Q(1).VoprKolVariant, 3);
  EXPECT_EQ(r.Text(1, 0), "Сколько будет 2+2? ");
  EXPECT_EQ(r.Text(1, 3), "5 ");  // "C." as well as "C)"
  EXPECT_EQ(r.Q(2).VoprNomPravOtv, "1");

  // The four faults are an answer letter with no option, options not followed by an answer line, a
  // file that ends after one option, and an answer line with no question. The number is that of
  // the line where reading could not go on; in the third case that is the last line of text.
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"Q?\nA) a\nB) b\nANSWER: C\n", "строка 4"},
      {"Q?\nA) a\nB) b\n\nNext?\n", "строка 5"},
      {"Q?\nA) a\n", "строка 2"},
      {"ANSWER: A\n", "строка 1"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseAiken(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_NE(parsed.error().reason.find(c.line), std::string::npos) << c.text << " -> " << parsed.error().reason;
  }
}

std::string MoodleQuiz(const std::string& questions) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + questions + "</quiz>\n";
}

// One file with each supported kind and three that give no question: the category, the matching
// question and the essay. That leaves four questions, and the unsupported types are named in the
// messages.
TEST(MoodleXmlImport, KindsMarkupPicturesAndSkippedTypes) {
  // Four by three pixels gives a ratio that makes a wrongly computed height visible.
  auto jpeg = EncodeJpeg(TestImage(4, 3));
  ASSERT_TRUE(jpeg.ok());
  const std::string jpeg64 = EncodeBase64(jpeg.value());
  const std::string png64 = EncodeBase64(Fixture("dot.png"));
  const std::string xml = MoodleQuiz(
      "<question type=\"category\"><category><text>$course$/x</text></category></question>\n"
      "<question type=\"multichoice\"><name><text>Один</text></name>\n"
      "<questiontext format=\"html\"><text><![CDATA[<p>До <img src=\"@@PLUGINFILE@@/a%20b.jpg\" width=\"40\">после</p>]]></text>\n"
      "<file name=\"a b.jpg\" path=\"/\" encoding=\"base64\">" + jpeg64 + "</file></questiontext>\n"
      "<single>true</single>\n"
      "<answer fraction=\"0\"><text>нет</text></answer><answer fraction=\"100\"><text><![CDATA[<i>да</i>]]></text></answer>\n"
      "</question>\n"
      "<question type=\"multichoice\"><name><text>Два</text></name><questiontext format=\"html\"><text>Q</text></questiontext>\n"
      "<single>false</single><answer fraction=\"50\"><text>a</text></answer><answer fraction=\"-100\"><text>b</text></answer>\n"
      "<answer fraction=\"50\"><text><![CDATA[<img src=\"data:image/png;base64," + png64 + "\">c]]></text></answer></question>\n"
      "<question type=\"shortanswer\"><name><text>Три</text></name><questiontext format=\"plain_text\"><text>a &lt;b&gt; c</text></questiontext>\n"
      "<answer fraction=\"100\"><text>x&lt;y</text></answer><answer fraction=\"0\"><text>wrong</text></answer>\n"
      "<answer fraction=\"50\"><text>почти</text></answer></question>\n"
      "<question type=\"truefalse\"><name><text>Четыре</text></name><questiontext><text>T?</text></questiontext>\n"
      "<answer fraction=\"0\"><text>true</text></answer><answer fraction=\"100\"><text>false</text></answer></question>\n"
      "<question type=\"matching\"><name><text>Пары</text></name><questiontext><text>m</text></questiontext></question>\n"
      "<question type=\"essay\"><name><text>Эссе</text></name><questiontext><text>e</text></questiontext></question>\n");
  const Imported r = Import(xml, Format::MoodleXml);
  ASSERT_EQ(r.doc.VoprMax, 4);

  // The picture is referred to as "a%20b.jpg" and attached as "a b.jpg", so the reference must be
  // decoded before the two can match. It stands after "До ", three characters, hence slot 3. The
  // tag gives only a width of 40, and 40 * 3 / 4 makes the height 30.
  const TestLine& q1 = r.Q(1).Lines[0];
  EXPECT_EQ(Cp1251ToUtf8(q1.Text), "До после ");
  ASSERT_EQ(q1.Pictures.FilledCount(), 1u);
  EXPECT_EQ(q1.Pictures.Filled()[0].index, 3u);  // before "п"
  EXPECT_EQ(q1.Pictures[3].Width, 40);
  EXPECT_EQ(q1.Pictures[3].Height, 30);  // kept in proportion
  EXPECT_EQ(q1.Pictures[3].Bitmap->sourceJpeg, jpeg.value());  // not re-encoded
  EXPECT_EQ(r.Q(1).VoprNomPravOtv, "2");
  // The whole answer is italic, so the format moves from the markup to the line: 1 is italic, as 2
  // is bold.
  EXPECT_EQ(r.Q(1).Lines[2].Format.Nachert, 1);

  // An option with a positive fraction is right and one with a negative fraction is wrong, so 50,
  // -100 and 50 give 1, 0, 1. Two zeros fill the string up to five digits.
  EXPECT_EQ(r.Q(2).VoprNomPravOtv, "10100");
  const TestLine& c = r.Q(2).Lines[3];
  ASSERT_TRUE(c.Pictures[0].HasPicture());
  // Without a size in the tag the picture keeps its own width.
  EXPECT_EQ(c.Pictures[0].Width, 3);
  EXPECT_EQ(c.Pictures[0].Bitmap->pixels.rgb[0], 255);  // the PNG's red

  // For typed answers a partial fraction is accepted in full: "почти" with 50 stays, while "wrong"
  // with 0 is dropped, as the document has nowhere to keep part of a mark.
  EXPECT_EQ(Cp1251ToUtf8(r.Q(3).VoprNomPravOtv), "строка");
  EXPECT_EQ(r.Text(3, 0), "a <b> c ");  // plain text stays text
  EXPECT_EQ(r.Q(3).VoprKolVariant, 2);  // the accepted answers only
  EXPECT_EQ(r.Text(3, 1), "x<y ");
  EXPECT_EQ(r.Text(3, 2), "почти ");

  // "false" is the second answer and carries the 100.
  EXPECT_EQ(r.Q(4).VoprNomPravOtv, "2");
  EXPECT_TRUE(AnyMessageHas(r, "«Пары»"));
  EXPECT_TRUE(AnyMessageHas(r, "«matching»"));
  EXPECT_TRUE(AnyMessageHas(r, "«essay»"));
}

TEST(MoodleXmlImport, DamagedAndHostileFiles) {
  auto bad = ParseMoodleXml("<?xml version=\"1.0\"?>\n<quiz>\n<question type=\"x\">\n</quiz>\n");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().reason.find("строка 5"), std::string::npos) << bad.error().reason;
  // Well-formed XML is not enough: the root element must be quiz, and the message says so.
  auto root = ParseMoodleXml("<?xml version=\"1.0\"?>\n<html/>");
  ASSERT_FALSE(root.ok());
  EXPECT_NE(root.error().reason.find("quiz"), std::string::npos);

  // Entities are refused whatever they name: an external one would read a local file into a question, and
  // an internal one referenced many times expands into gigabytes.
  const std::string shortAnswer =
      "<quiz><question type=\"shortanswer\"><questiontext><text>ab</text></questiontext>"
      "<answer fraction=\"100\"><text>ok</text></answer></question></quiz>";
  // With the second declaration these references would expand to 2000 * 4000 characters, eight
  // million from a file of a few kilobytes.
  std::string references;
  for (int i = 0; i < 2000; ++i) references += "&x;";
  // An external entity, an internal one and a parameter entity. The last is never referenced,
  // which shows that the declaration alone is refused.
  for (const std::string& declaration :
       {std::string("<!ENTITY x SYSTEM \"file:///etc/passwd\">"), "<!ENTITY x \"" + std::string(4000, 'a') + "\">",
        std::string("<!ENTITY % p \"\">")}) {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [" + declaration + "]>\n" + shortAnswer;
    // The references go between "a" and "b" of the question text. The parameter entity is not
    // named x, so that file gets none.
    if (declaration.find(" x ") != std::string::npos) xml.insert(xml.find("ab</text>") + 1, references);
    auto refused = ParseMoodleXml(xml);
    ASSERT_FALSE(refused.ok()) << declaration.substr(0, 20);
    EXPECT_NE(refused.error().reason.find("строка 2: файл объявляет сущности"), std::string::npos)
        << refused.error().reason;
  }
  // A document type without entities is no harm.
  EXPECT_TRUE(ParseMoodleXml("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz>\n" + shortAnswer).ok());
}

// Builds a start tag with numbered attributes, for example a0="1" a1="1" when form is ="1". The
// names differ because XML forbids repeating an attribute, and the tag has to be refused for the
// count and for nothing else.
std::string CrowdedTag(const std::string& name, std::size_t attributes, const std::string& form) {
  std::string tag = "<" + name;
  for (std::size_t i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + form;
  return tag + ">";
}

TEST(ImportCost, ATagWithTooManyAttributesIsRefusedInOnePass) {
  const std::size_t most = kMaxAttributesPerElement;
  // Pairs around the limit: exactly the limit passes and one more does not. The spaces, "=" and
  // ">" inside quotes must neither count nor end the tag, and a "<" followed by a space opens
  // none. In the last case the tags have 1002 attributes together but stay below the limit one by
  // one.
  struct Case {
    std::string markup;
    bool crowded;
  } cases[] = {
      {CrowdedTag("p", most, "=\"1\""), false},
      {CrowdedTag("p", most + 1, "=\"1\""), true},
      {CrowdedTag("img", most + 1, ""), true},           // HTML's attributes without a value count too
      {CrowdedTag("img", most + 1, "=x"), true},         // and unquoted ones
      {CrowdedTag("p", most + 1, "='a b = c > d'"), true},  // quoted text is one value
      {"<p title=\"" + CrowdedTag("b", most + 1, "") + "\">", false},  // a quoted value is not a tag
      {"x < y and " + std::string(3 * most, ' ') + "more", false},
      {CrowdedTag("p", most / 2, "") + CrowdedTag("p", most / 2 + 2, ""), false},  // counted per element
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup.substr(0, 40));
    EXPECT_EQ(FindCrowdedTag(c.markup) != std::string_view::npos, c.crowded);
  }

  auto xml = ParseMoodleXml(MoodleQuiz("<question type=\"essay\">\n" + CrowdedTag("name", most + 1, "=\"\"") +
                                       "</name></question>\n"));
  ASSERT_FALSE(xml.ok());
  EXPECT_NE(xml.error().reason.find("строка 4: у элемента больше 1000 атрибутов"), std::string::npos)
      << xml.error().reason;
  // In a UTF-16 file the bytes of other characters are no markup: "\u4E3C" holds a "<" byte, and the
  // spaces after it must not count as attributes of a tag.
  auto utf16 = [](const std::u32string& text) {
    std::string out = "\xFF\xFE";
    for (char32_t c : text) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  };
  std::u32string words = U"\u4E3Ca";
  // The text holds more words than the limit allows attributes. A scan over raw bytes would see
  // the "<" byte of the first character and count these words.
  for (std::size_t i = 0; i < most + 10; ++i) words += U" b";
  const std::u32string quiz = U"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<quiz><question type=\"shortanswer\">"
                              U"<questiontext format=\"plain_text\"><text>" + words + U"</text></questiontext>"
                              U"<answer fraction=\"100\"><text>a</text></answer></question></quiz>\n";
  EXPECT_TRUE(ParseMoodleXml(utf16(quiz)).ok());
  // The same encoding with a tag that really is crowded must be refused, so the file above does
  // not pass merely because UTF-16 goes unchecked.
  const std::string tag = CrowdedTag("question", most + 1, "=\"1\"");
  const std::u32string crowded = U"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<quiz>" +
                                 std::u32string(tag.begin(), tag.end()) + U"</question></quiz>\n";
  auto refused = ParseMoodleXml(utf16(crowded));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().reason.find("строка 2: у элемента больше"), std::string::npos) << refused.error().reason;

  // In GIFT the limit costs only the crowded text: the import itself succeeds and a message
  // reports it, whereas the Moodle files above are refused whole.
  const Imported html = Import("[html]" + CrowdedTag("p", most + 1, "") + "Q {=a ~b}\n", Format::Gift);
  EXPECT_TRUE(AnyMessageHas(html, "больше 1000 атрибутов, не перенесён"));
}

// Each picture is decoded once per import, so a file naming one picture many times costs one picture.
TEST(ImportCost, APictureReferencedManyTimesIsDecodedOnce) {
  const std::string png64 = EncodeBase64(Fixture("dot.png"));
  std::string images;
  // The digit after each image gives the next one a character of its own to stand before.
  for (int i = 0; i < 3; ++i) images += "<img src=\"@@PLUGINFILE@@/dot.png\">" + std::to_string(i);
  const Imported xml = Import(
      MoodleQuiz("<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[a" + images +
                 "]]></text><file name=\"dot.png\" encoding=\"base64\">" + png64 + "</file></questiontext>"
                 "<answer fraction=\"100\"><text><![CDATA[b" + images + "]]></text>"
                 "<file name=\"dot.png\" encoding=\"base64\">" + png64 + "</file></answer>"
                 "<answer fraction=\"0\"><text>c</text></answer></question>\n"),
      Format::MoodleXml);
  ASSERT_EQ(xml.doc.VoprMax, 1);
  const std::string data = "<img src=\"data:image/png;base64," + png64 + "\">";
  std::string escaped;  // GIFT reads "=" as an answer's mark
  // The mark occurs in the src attribute and may also occur as padding at the end of Base64, so
  // each one is escaped.
  for (char ch : data) escaped += ch == '=' ? std::string("\\=") : std::string(1, ch);
  const Imported gift = Import("[html]a" + escaped + "1" + escaped + "2 {=b" + escaped + "3 ~c}\n", Format::Gift);
  ASSERT_EQ(gift.doc.VoprMax, 1);
  for (const Imported* r : {&xml, &gift}) {
    // Counts the bitmaps by address. The slots share one Picture if it was decoded once, and equal
    // copies would show up as separate entries.
    std::set<const Picture*> distinct;
    std::size_t placed = 0;
    for (const TestLine& line : r->Q(1).Lines)
      for (const auto& filled : line.Pictures.Filled()) {
        distinct.insert(filled.slot.Bitmap.get());
        ++placed;
      }
    // The XML question has three images in its text and three in its first answer. The GIFT one
    // has two in the text and one in an answer. In the XML the file is even attached twice and
    // still gives a single bitmap.
    EXPECT_EQ(placed, r == &xml ? 6u : 3u);
    EXPECT_EQ(distinct.size(), 1u);
  }
}

TEST(ImportMapping, LimitsCharactersAndEncodings) {
  // Six options: the first five travel when the right one is among them; beyond, the question is refused.
  const Imported six = Import("Q1 {=1 ~2 ~3 ~4 ~5 ~6}\n\nQ2 {~1 ~2 ~3 ~4 ~5 =6}\n", Format::Gift);
  ASSERT_EQ(six.doc.VoprMax, 1);
  EXPECT_EQ(six.Q(1).VoprKolVariant, 5);
  EXPECT_TRUE(AnyMessageHas(six, "«Q1» (строка 1) перенесён с первыми пятью ответами из 6"));
  EXPECT_TRUE(AnyMessageHas(six, "«Q2» (строка 3) пропущен"));

  // Typographic marks get their nearest; a letter Windows-1251 lacks refuses the question by name.
  const Imported marks = Import("5 − 3 ‐ 1 = 1′ {=да ~нет}\n\nҚазақ {=иә ~жоқ}\n", Format::Gift);
  ASSERT_EQ(marks.doc.VoprMax, 1);
  EXPECT_EQ(marks.Text(1, 0), "5 - 3 - 1 = 1' ");
  // The message quotes the question as written and shows the character beside its code.
  EXPECT_TRUE(AnyMessageHas(marks, "«Қазақ» (строка 3) пропущен: знака «Қ, U+049A» нет"));

  // The same file in UTF-8 with a byte-order mark and in Windows-1251.
  const std::string utf8 = "Вопрос {=да ~нет}\n";
  // Both forms must give the same text. The comparison covers the whole line, so a byte-order mark
  // left in front of the first word would fail it.
  for (const std::string& bytes : {"\xEF\xBB\xBF" + utf8, Win(utf8)}) {
    const Imported r = Import(bytes, Format::Gift);
    ASSERT_EQ(r.doc.VoprMax, 1);
    EXPECT_EQ(r.Text(1, 0), "Вопрос ");
  }
}

// Pictures that stand before one character take it and the free slots after it, in their order; one
// that finds no slot left is dropped, never written over another.
TEST(ImportMapping, PicturesBeforeOneCharacterKeepTheirOrder) {
  // Makes a one-row picture whose width serves as its label: the placed pictures are told apart by
  // 10, 20, 30 and 40. The row needs three bytes for each pixel.
  auto picture = [](int width) {
    RasterImage raster;
    raster.width = width;
    raster.height = 1;
    raster.rgb.assign(static_cast<std::size_t>(width) * 3, 0);
    return ImportedPicture{MakePicture(std::move(raster)), width, 1};
  };
  ImportedQuestion q;
  q.kind = QuestionKind::SingleChoice;
  q.question.text = U"abcd";
  // The number is the index of the character the picture stands before. Two share the "b" and two
  // the "d".
  q.question.pictures = {{1, picture(10)}, {1, picture(20)}, {3, picture(30)}, {3, picture(40)}};
  ImportedLine answer;
  answer.text = U"x";
  q.answers = {answer, answer};
  // One flag for each answer, in the same order.
  q.right = {true, false};
  TestDocument doc;
  AppendImported(doc, {q});
  ASSERT_EQ(doc.VoprMax, 1);
  const TestLine& line = doc.Questions[0].Lines[0];
  // Pairs of slot and width. The second picture before "b" moves on to slot 2, which is free
  // because no picture stands before "c".
  std::vector<std::pair<std::size_t, int>> placed;
  for (const auto& filled : line.Pictures.Filled()) placed.emplace_back(filled.index, filled.slot.Width);
  // "abcd" becomes "abcd " (the line's closing space), so the picture before "d" has one slot after it.
  EXPECT_EQ(placed, (std::vector<std::pair<std::size_t, int>>{{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
}

TEST(ImportMapping, AppendsAfterTheTestAndStopsAtTheLimit) {
  TestDocument doc;
  doc.Questions[0].Lines[0].Text = "own ";
  // The text is assigned directly here, so the slots have to be set by hand to one for each of its
  // four characters.
  doc.Questions[0].Lines[0].Pictures.assign(4);
  CommitCurrentQuestion(doc);
  // The new slot stays uncommitted, so the document now holds one committed question and one still
  // being written.
  AppendQuestion(doc);
  doc.VoprTek = 2;
  doc.Questions[1].Lines[0].Text = "typed ";  // a pending question the teacher was writing
  doc.Questions[1].Lines[0].Pictures.assign(6);
  const Question before = doc.Questions[0];

  auto parsed = ParseGift("New {=a ~b}\n");
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(AppendImported(doc, parsed.value().questions).empty());
  // The teacher's committed question, the pending one and the imported one. Importing commits the
  // pending question first, otherwise the new one would take its slot.
  ASSERT_EQ(doc.VoprMax, 3);
  EXPECT_EQ(doc.Questions[0].Lines[0].Text, before.Lines[0].Text);
  EXPECT_EQ(doc.Questions[1].Lines[0].Text, "typed ");  // committed, not lost
  EXPECT_EQ(doc.Questions[2].Lines[0].Text, "New ");
  // The current question becomes the first one just imported, not the last of the earlier test.
  EXPECT_EQ(doc.VoprTek, 3);

  std::string many;
  // Parsing takes the whole file and AppendImported applies the limit. Three questions are already
  // there, so 997 of the thousand fit.
  for (int i = 0; i < 1000; ++i) many += "Q" + std::to_string(i) + " {=a ~b}\n\n";
  auto big = ParseGift(many);
  ASSERT_TRUE(big.ok());
  const auto messages = AppendImported(doc, big.value().questions);
  EXPECT_EQ(doc.VoprMax, kMaxQuestions);
  // At the limit the slots equal the committed questions, so no empty slot is left over. The
  // rejected questions share one message instead of getting one each.
  EXPECT_EQ(doc.SlotCount(), kMaxQuestions);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("3"), std::string::npos);  // three did not fit
}

// The extension is asked first and in either case: ".XML" decides with no content, and ".gift"
// decides against an answer line that looks like Aiken. With ".txt" the content decides, and
// spaces before the XML prolog do not hide it.
TEST(ImportMapping, GuessesTheFormat) {
  EXPECT_EQ(GuessFormat("a.XML", ""), Format::MoodleXml);
  EXPECT_EQ(GuessFormat("a.txt", "  <?xml version='1.0'?><quiz/>"), Format::MoodleXml);
  EXPECT_EQ(GuessFormat("a.txt", "Q?\nA) x\nANSWER: A\n"), Format::Aiken);
  EXPECT_EQ(GuessFormat("a.txt", "Q {=x}"), Format::Gift);
  EXPECT_EQ(GuessFormat("a.gift", "ANSWER: A"), Format::Gift);
}

// Every consumer reads the same table, so a format must be reachable from each of its own names.
TEST(ImportMapping, EachFormatIsFoundByItsNameAndExtension) {
  for (const QuestionFormat& f : QuestionFormats()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(FormatFromName(f.name), f.format);
    EXPECT_STREQ(NameOf(f.format), f.name);
    // Some extensions are too general to settle the format, so the check covers those marked as
    // decisive. The empty content makes sure that the name alone was enough.
    if (f.extensionDecides) {
      EXPECT_EQ(GuessFormat(std::string("Q") + f.extension, ""), f.format);
    }
  }
  // Aiken can be read but not written, so its place in the table must not make it an export
  // format.
  EXPECT_FALSE(ExportQuestions(TestDocument{}, Format::Aiken).ok());
}

}  // namespace
}  // namespace kvizor::interchange
