/*
 * Checks the text form of a test document in both directions: saving it as lines plus JPEG files,
 * and loading it from text or from a packed project file. Write saves a document to lines, while
 * Summary composes a one-question text by hand so that a test can bend one field at a time. The
 * tests count on a fixed layout, from zero: 18 header lines with the background at 8, then 44
 * lines per question, namely answer count, right answer and six blocks of seven. Within a block,
 * offset 5 is the text and offset 6 the pictures line.
 */
#include "document/summary_text.h"

#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/jpeg.h"
#include "document/packed_code.h"
#include "test_support.h"

namespace kvizor {
namespace {

using testing_support::ReadFile;
using testing_support::RecordingReporter;
using testing_support::ScratchFolder;
using testing_support::TestImage;
using testing_support::WriteFile;

// The program's own names take indices 0 to 4, so the last of these twelve gets index 5 + 11 = 16,
// the number the font tests use.
const FontCatalog kFonts({"DejaVu Sans", "Liberation Serif", "Noto Sans", "A", "B", "C", "D", "E", "F", "G",
                          "H", "Twelfth Font"});

// Without a folder the pictures are named in the lines but no file is written. The status is true
// when it carries an error, hence EXPECT_FALSE for a save that must succeed; as the check is not
// fatal, the lines are returned even after a failure.
std::vector<std::string> Write(const TestDocument& doc, const std::string& folder = {}) {
  std::vector<std::string> lines;
  SummaryWriteOptions opt;
  opt.pictureFolder = folder;
  EXPECT_FALSE(WriteSummaryText(doc, kFonts, opt, lines));
  return lines;
}

// Text is Windows-1251, one byte per character, so its byte count is also the number of picture
// slots. Set the text before putting pictures in, because the slots are assigned anew here.
void SetText(TestLine& line, const std::string& text) {
  line.Text = text;
  line.Pictures.assign(text.size());
}

// The width and height are the displayed size, which may differ from the bitmap's own.
void PutPicture(TestLine& line, std::size_t slot, int w, int h, PicturePtr picture) {
  line.Pictures.Set(slot, PictureSlot{std::move(picture), w, h});
}

// The total is 18 header lines + 2 question lines + 6 blocks of 7 = 62. The question has to be
// committed first, since the writer leaves a pending one out.
TEST(SummaryText, OneEmptyQuestionGivesSixtyTwoLines) {
  TestDocument doc;
  CommitCurrentQuestion(doc);
  const auto lines = Write(doc);
  ASSERT_EQ(lines.size(), 62u);
  const std::vector<std::string> header = {"v1.8",
                                           "1",
                                           "",
                                           Win("Время"),
                                           Win("Ошибок"),
                                           Win("Правильных ответов"),
                                           "",
                                           "0",
                                           ".00",
                                           "25",
                                           "45",
                                           "65",
                                           "85",
                                           Win("Попробуйте ещё..."),
                                           Win("Неудовлетворительно."),
                                           Win("Удовлетворительно."),
                                           Win("Хорошо."),
                                           Win("Отлично.")};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 18), header);
  EXPECT_EQ(lines[18], "0");
  EXPECT_EQ(lines[19], "0");
  const std::vector<std::string> block = {"0", "0", "Arial", "10", "00", "", ""};
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 20 + 7 * k, lines.begin() + 27 + 7 * k), block) << k;
  // Every line is closed by CRLF, the last one too, so a trailing empty line still shows up as a
  // second CRLF.
  EXPECT_EQ(JoinLines({"a", ""}), "a\r\n\r\n");
}

// With VoprMax at 1 and VoprTek at 2 the second question is still being edited. Writing it as well
// would give 62 + 44 = 106 lines.
TEST(SummaryText, PendingQuestionIsNotWritten) {
  TestDocument doc;
  AppendQuestion(doc);  // slot 2 pending after committing 1
  doc.VoprMax = 1;
  doc.VoprTek = 2;
  EXPECT_EQ(Write(doc).size(), 62u);
}

TEST(SummaryText, FormatsUseTwoDigitsAndFontNames) {
  TestDocument doc;
  CommitCurrentQuestion(doc);
  doc.Current().Lines[1].Format = LineFormat{16, 3, 2, "7", 5};
  const auto lines = Write(doc);
  EXPECT_EQ(lines[27], "3");
  EXPECT_EQ(lines[28], "2");
  EXPECT_EQ(lines[29], "Twelfth Font");
  EXPECT_EQ(lines[30], "07");
  EXPECT_EQ(lines[31], "05");

  TestDocument back;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(JoinLines(lines), "", back, kFonts, reporter).ok());
  EXPECT_EQ(back.Current().Lines[1].Format, (LineFormat{16, 3, 2, "7", 5}));
  EXPECT_TRUE(reporter.messages.empty());
}

TEST(SummaryText, PicturesLineAndFilesWithAndWithoutVariants) {
  ScratchFolder dir;
  ASSERT_FALSE(MakeDirectory(dir.Sub("Images")));
  TestDocument doc;
  AppendQuestion(doc);
  // Raising both counters commits the second question too; otherwise it would be pending and
  // missing from the lines.
  doc.VoprMax = doc.VoprTek = 2;
  TestLine& line = doc.Questions[1].Lines[0];
  SetText(line, Win("Да "));
  PutPicture(line, 0, 40, 30, MakePicture(TestImage(8, 6)));

  auto lines = Write(doc, dir.path());
  // 18 + 44 skips the header and the first question, 2 more skip the answer count and the right
  // answer, and 5 and 6 pick the text and the pictures line of the first block.
  EXPECT_EQ(lines[18 + 44 + 2 + 5], Win("Да "));
  // A filled slot is written as stem, width and height, each closed by a point, and an empty one
  // as a single slash. The text has three characters, so one entry and two slashes follow; the
  // middle number of the stem is the question's index, 1.
  EXPECT_EQ(lines[18 + 44 + 2 + 6], "I_0_1_0.40.30.//");
  EXPECT_TRUE(FileExists(dir.Sub("Images/I_0_1_0.jpg")));

  // With variants on, the project name is added to the stem. The line holds it in Windows-1251,
  // while the file on disk has a UTF-8 name, which is why one check uses Win and the other a plain
  // literal.
  doc.CBVariant = true;
  doc.NameProject = Win("Тест1");
  lines = Write(doc, dir.path());
  EXPECT_EQ(lines[18 + 44 + 2 + 6], "I_0_1_0" + Win("Тест1") + ".40.30.//");
  EXPECT_TRUE(FileExists(dir.Sub("Images/I_0_1_0Тест1.jpg")));
  auto decoded = DecodeJpeg(ReadFile(dir.Sub("Images/I_0_1_0Тест1.jpg")));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().width, 8);  // stored at its own size, not the displayed one

  // A picture shrunk to nothing loses its file on the next save.
  {
    PictureSlot shrunk = line.Pictures[0];
    shrunk.Width = 0;
    // A zero width empties the slot, so the three characters now give three slashes.
    line.Pictures.Set(0, shrunk);
  }
  lines = Write(doc, dir.path());
  EXPECT_EQ(lines[18 + 44 + 2 + 6], "///");
  EXPECT_FALSE(FileExists(dir.Sub("Images/I_0_1_0Тест1.jpg")));
}

TEST(SummaryText, NoFolderWritesNoPicture) {
  TestDocument doc;
  CommitCurrentQuestion(doc);
  SetText(doc.Current().Lines[0], "a ");
  PutPicture(doc.Current().Lines[0], 0, 4, 4, MakePicture(TestImage(4, 4)));
  // Index 26 is 18 + 2 + 6, the pictures line of the first block. The picture is still named there
  // although no file could be written.
  EXPECT_EQ(Write(doc)[26], "I_0_0_0.4.4./");
}

TEST(SummaryText, UnwritablePictureIsReportedWithItsPath) {
  ScratchFolder dir;
  // An ordinary file named Images stands where the folder should be, so no picture can be created
  // beneath it, whatever rights the test runs with.
  WriteFile(dir.Sub("Images"), "not a folder");
  TestDocument doc;
  CommitCurrentQuestion(doc);
  SetText(doc.Current().Lines[0], "a ");
  PutPicture(doc.Current().Lines[0], 0, 4, 4, MakePicture(TestImage(4, 4)));
  std::vector<std::string> lines;
  SummaryWriteOptions opt;
  opt.pictureFolder = dir.path();
  Status s = WriteSummaryText(doc, kFonts, opt, lines);
  ASSERT_TRUE(s);
  EXPECT_NE(s->path.find("Images"), std::string::npos);
  EXPECT_FALSE(s->reason.empty());
}

TEST(SummaryText, ResavingKeepsTheJpegBytesOfAnUnchangedPicture) {
  ScratchFolder src, dst;
  ASSERT_FALSE(MakeDirectory(src.Sub("Images")));
  // Bytes that a re-encoding would never reproduce: another quality, and a comment-free stream of our own.
  const std::string original = EncodeJpeg(TestImage(16, 16, 3), 55).value();
  WriteFile(src.Sub("Images/I_0_0_0.jpg"), original);
  std::vector<std::string> lines = Write(TestDocument{});
  TestDocument seed;
  CommitCurrentQuestion(seed);
  SetText(seed.Current().Lines[0], "x ");
  // The one-pixel picture is a placeholder that makes the writer emit the entry I_0_0_0.16.16. for
  // slot 0. The picture that gets loaded afterwards is the 16 x 16 file in the source folder.
  seed.Current().Lines[0].Pictures.Set(0, PictureSlot{MakePicture(TestImage(1, 1)), 16, 16});
  lines = Write(seed);  // no folder: only the text

  TestDocument doc;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(JoinLines(lines), src.path(), doc, kFonts, reporter).ok());
  ASSERT_TRUE(reporter.messages.empty());
  ASSERT_TRUE(doc.Current().Lines[0].Pictures[0].HasPicture());

  // Turning variants on changes the file name and nothing in the picture, so the bytes read at
  // loading must be written out again untouched under the new name.
  doc.CBVariant = true;
  doc.NameProject = "Var";
  Write(doc, dst.path());
  EXPECT_EQ(ReadFile(dst.Sub("Images/I_0_0_0Var.jpg")), original);

  // Loaded again from the variant files, the name stays the place's and no suffix piles up.
  TestDocument again;
  ASSERT_TRUE(LoadSummaryText(JoinLines(Write(doc)), dst.path(), again, kFonts, reporter).ok());
  again.CBVariant = true;
  again.NameProject = "Var";
  // The stem is built from the picture's place in the document, not from the file it came from.
  // Reusing the loaded stem would give I_0_0_0VarVar.
  EXPECT_EQ(Write(again)[26], "I_0_0_0Var.16.16./");
}

// A one-question SummaryText with the given background line and line-0 text and pictures line.
std::string Summary(const std::string& background, const std::string& text = "", const std::string& pictures = "",
                    const std::string& count = "1", const std::string& font = "Arial") {
  // The count goes into the header only; the body holds one question whatever it says. A caller
  // passing \"3\" must add two more 44-line blocks or the text is damaged. The \"2\" and \"1\" at
  // the end are the answer count and the right answer.
  std::vector<std::string> lines = {"v1.8", count, "t", "a", "b", "c", "d", "0", background, "25", "45",
                                    "65", "85", "g1", "g2", "g3", "g4", "g5", "2", "1"};
  // Six blocks are present even though the question has two answers. The font, text and pictures
  // arguments go into the first block alone.
  for (int k = 0; k < 6; ++k) {
    std::vector<std::string> block = {"0", "0", k == 0 ? font : "Arial", "10", "00", k == 0 ? text : "",
                                      k == 0 ? pictures : ""};
    lines.insert(lines.end(), block.begin(), block.end());
  }
  return JoinLines(lines);
}

// The number before the point is the colour index, and nothing there means no colour. The first
// digit after the point says a picture is present and the second that it is bound: \"9.10\" is
// colour 9 with an unbound picture. The second digit counts only together with the first, so
// \".01\" loads as no picture and is written back as \".00\".
TEST(SummaryText, BackgroundLine) {
  struct Case {
    std::string line;
    bool colourOn;
    int colour;
    bool present, bind, bindEnabled;
  } cases[] = {
      {".11", false, 0, true, true, true},
      {"12.00", true, 12, false, false, false},
      {".01", false, 0, false, false, false},
      {"9.10", true, 9, true, false, true},
      {".00", false, 0, false, false, false},
  };
  for (const Case& c : cases) {
    TestDocument doc;
    RecordingReporter reporter;
    ASSERT_TRUE(LoadSummaryText(Summary(c.line), "", doc, kFonts, reporter).ok()) << c.line;
    EXPECT_EQ(doc.Background.ColourOn, c.colourOn) << c.line;
    EXPECT_EQ(doc.Background.ColourIndex, c.colour) << c.line;
    EXPECT_EQ(doc.Background.PicturePresent, c.present) << c.line;
    EXPECT_EQ(doc.Background.Bind, c.bind) << c.line;
    EXPECT_EQ(doc.Background.BindEnabled, c.bindEnabled) << c.line;
    // Writing it back gives the same line.
    EXPECT_EQ(Write(doc)[8], c.line == ".01" ? ".00" : c.line);
    // A present background without a readable file says so once and the load goes on.
    EXPECT_EQ(reporter.messages.size(), c.present ? 1u : 0u) << c.line;
  }
}

TEST(SummaryText, LoadedDocumentShape) {
  TestDocument doc;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(Summary(".00", "Q", "/", "1"), "", doc, kFonts, reporter).ok());
  EXPECT_EQ(doc.VoprMax, 1);
  EXPECT_EQ(doc.VoprTek, 1);
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_EQ(doc.Current().VoprKolVariant, 2);
  EXPECT_EQ(doc.Current().VoprNomPravOtv, "1");
  EXPECT_EQ(doc.Phrases.Zagolovok, "t");
  EXPECT_EQ(doc.Grades.Texts[4], "g5");
  // A text that does not end in a space gets one, with its slot.
  EXPECT_EQ(doc.Current().Lines[0].Text, "Q ");
  EXPECT_EQ(doc.Current().Lines[0].Pictures.size(), 2u);

  TestDocument none;
  // A header with a count of 0 and no question after it is valid. The document still gets one
  // question, and both counters stand at 1.
  std::string zero = JoinLines({"v1.8", "0", "t", "a", "b", "c", "d", "0", ".00", "25", "45", "65", "85", "g1",
                                "g2", "g3", "g4", "g5"});
  ASSERT_TRUE(LoadSummaryText(zero, "", none, kFonts, reporter).ok());
  EXPECT_EQ(none.VoprMax, 1);
  EXPECT_EQ(none.SlotCount(), 1);

  // Three questions: the last is current and nothing is pending.
  TestDocument three;
  auto lines = SplitLines(Summary(".00", "", "", "3"));
  // The 44 lines of the question are copied out first, because a vector may not insert a range of
  // its own elements. This also needs SplitLines to add no empty line after the final CRLF, or
  // each copy would be 45 long and shift the next question.
  auto block = std::vector<std::string>(lines.begin() + 18, lines.end());
  lines.insert(lines.end(), block.begin(), block.end());
  lines.insert(lines.end(), block.begin(), block.end());
  ASSERT_TRUE(LoadSummaryText(JoinLines(lines), "", three, kFonts, reporter).ok());
  EXPECT_EQ(three.VoprMax, 3);
  EXPECT_EQ(three.VoprTek, 3);
  EXPECT_EQ(three.SlotCount(), 3);
  // The first line is not examined.
  TestDocument other;
  std::string odd = Summary(".00");
  odd.replace(0, 4, "v0.1");
  EXPECT_TRUE(LoadSummaryText(odd, "", other, kFonts, reporter).ok());
}

// Points and slashes separate fields in the background and pictures lines, whereas titles and
// grade texts must be taken as whole lines.
TEST(SummaryText, KeyPhrasesWithPointsAndSlashesSurvive) {
  TestDocument doc;
  CommitCurrentQuestion(doc);
  doc.Phrases.Zagolovok = "a.b/c.";
  doc.Grades.Texts[2] = "./.";
  TestDocument back;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(JoinLines(Write(doc)), "", back, kFonts, reporter).ok());
  EXPECT_EQ(back.Phrases.Zagolovok, "a.b/c.");
  EXPECT_EQ(back.Grades.Texts[2], "./.");
}

TEST(SummaryText, DamagedTextsLeaveAFreshDocument) {
  const std::string good = Summary(".00", "ab ", "///");
  // The header promises three questions and Summary supplies one, so a single added block leaves
  // the text one question short.
  auto twoOfThree = SplitLines(Summary(".00", "", "", "3"));
  auto block = std::vector<std::string>(twoOfThree.begin() + 18, twoOfThree.end());
  twoOfThree.insert(twoOfThree.end(), block.begin(), block.end());
  const std::string cases[] = {
      JoinLines(twoOfThree),                 // count says 3, two blocks follow
      Summary(".00", "", "", "x"),           // count not a number
      Summary(".00", "", "", "-1"),
      Summary(".00", "", "", "1001"),        // more than a test may hold
      Summary(".00", "", "", "99999999999"),
      Summary("x.00"),                       // colour not a number
      Summary(".00", "ab ", "p.1.x./"),      // a size that is not a number
      Summary(".00", "ab ", "p.1.1"),        // an entry without its closing point
      std::string(),
      "v1.8\r\n",
  };
  for (const std::string& text : cases) {
    TestDocument doc;
    doc.NameProject = "Keep";
    RecordingReporter reporter;
    EXPECT_FALSE(LoadSummaryText(text, "", doc, kFonts, reporter).ok()) << text.substr(0, 40);
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0], Win("Извините, файл с данными испорчен."));
    // A failed load leaves a reset document, not a half-filled one. VoprMax is 0 here, unlike the
    // 1 after a valid load with no questions, and the time heading is back to its default although
    // most of these texts carry \"a\" in that place.
    EXPECT_EQ(doc.SlotCount(), 1);
    EXPECT_EQ(doc.VoprMax, 0);
    EXPECT_EQ(doc.Phrases.ZagolovokTime, Win("Время"));
  }
  // More answer lines than a question has is damage too.
  std::string six = good;
  // The match is the answer count 2 and the right answer 1 as two whole lines, 8 bytes with their
  // CRLFs. Changing the count to 6 asks for more answers than the five blocks after the question
  // line.
  six.replace(six.find("\r\n2\r\n1\r\n"), 8, "\r\n6\r\n1\r\n");
  TestDocument doc;
  RecordingReporter reporter;
  EXPECT_FALSE(LoadSummaryText(six, "", doc, kFonts, reporter).ok());
}

TEST(SummaryText, DamageFoundLateComesAfterTheMessagesOfWhatWasReadBefore) {
  // The background is read before the questions: its missing file is reported, then the missing block.
  auto lines = SplitLines(Summary(".10", "", "", "2", "Nowhere Sans"));
  TestDocument doc;
  RecordingReporter reporter;
  EXPECT_FALSE(LoadSummaryText(JoinLines(lines), "", doc, kFonts, reporter).ok());
  EXPECT_EQ(reporter.messages, (std::vector<std::string>{MissingBackgroundMessage(), MissingFontMessage("Nowhere Sans"),
                                                         DamagedFileMessage()}));
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_EQ(doc.VoprMax, 0);
  EXPECT_FALSE(doc.Background.PicturePresent);

  // A header cut short after the background line.
  lines.resize(9);
  TestDocument cut;
  RecordingReporter cutReporter;
  EXPECT_FALSE(LoadSummaryText(JoinLines(lines), "", cut, kFonts, cutReporter).ok());
  EXPECT_EQ(cutReporter.messages, (std::vector<std::string>{MissingBackgroundMessage(), DamagedFileMessage()}));
}

TEST(SummaryText, AFailedLoadNamesTheFileAndTheSystemsReason) {
  ScratchFolder dir;
  TestDocument doc;
  RecordingReporter reporter;
  // The person at the screen gets the general damaged-file message, while the returned status
  // keeps the path and the system's error code for the caller.
  const Status missing = LoadProjectFile(dir.Sub("none.qtx"), doc, kFonts, reporter);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing->path, dir.Sub("none.qtx"));
  EXPECT_EQ(missing->code, ENOENT);
  EXPECT_EQ(reporter.messages, std::vector<std::string>{DamagedFileMessage()});

  // The file is packed correctly and its text is cut short, so the failure comes from reading the
  // text and no system call is to blame: the code is 0. The reason repeats the reported message
  // converted to UTF-8.
  WriteFile(dir.Sub("bad.qtx"), PackSummaryText("v1.8\r\n2\r\n"));
  const Status damaged = LoadProjectFile(dir.Sub("bad.qtx"), doc, kFonts, reporter);
  ASSERT_FALSE(damaged.ok());
  EXPECT_EQ(damaged->path, dir.Sub("bad.qtx"));
  EXPECT_EQ(damaged->code, 0);
  EXPECT_EQ(damaged->reason, Cp1251ToUtf8(DamagedFileMessage()));
}

// The cut is at the first point, not the last, so \"a.b.qtx\" gives \"a\". With no point, or with
// one in front, the name is empty and still replaces the earlier \"Before\".
TEST(SummaryText, ProjectNameIsTheFileNameUpToItsFirstPoint) {
  ScratchFolder dir;
  const std::string packed = PackSummaryText(Summary(".00"));
  struct Case {
    const char* file;
    const char* name;
  } cases[] = {{"Test2.qtx", "Test2"}, {"a.b.qtx", "a"}, {"Test2.QTX", "Test2"}, {"NoPoint", ""}, {".qtx", ""}};
  for (const Case& c : cases) {
    WriteFile(dir.Sub(c.file), packed);
    TestDocument doc;
    doc.NameProject = "Before";
    RecordingReporter reporter;
    ASSERT_TRUE(LoadProjectFile(dir.Sub(c.file), doc, kFonts, reporter).ok()) << c.file;
    EXPECT_EQ(doc.NameProject, c.name) << c.file;
    EXPECT_EQ(doc.ProjectFolder, dir.path());
    EXPECT_TRUE(doc.LoadedFromFile);
  }
}

TEST(SummaryText, ABareFileNameFindsItsPicturesInTheWorkingFolder) {
  ScratchFolder dir;
  ASSERT_FALSE(MakeDirectory(dir.Sub("Images")));
  WriteFile(dir.Sub("Images/I_0_0_0.jpg"), EncodeJpeg(TestImage(4, 4)).value());
  WriteFile(dir.Sub("Rel.qtx"), PackSummaryText(Summary(".00", "ab ", "I_0_0_0.4.4.//")));
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  TestDocument doc;
  RecordingReporter reporter;
  // The result is kept and the working folder restored before anything is asserted, because a
  // fatal assertion returns at once and would leave later tests running in the scratch folder.
  const bool loaded = LoadProjectFile("Rel.qtx", doc, kFonts, reporter).ok();
  std::filesystem::current_path(before);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(reporter.messages.empty());
  EXPECT_TRUE(doc.Current().Lines[0].Pictures[0].HasPicture());
  EXPECT_EQ(doc.NameProject, "Rel");
}

TEST(SummaryText, MissingAndHostilePicturesAreEmptySlotsAndStayInStep) {
  ScratchFolder dir;
  ASSERT_FALSE(MakeDirectory(dir.Sub("Images")));
  ASSERT_FALSE(MakeDirectory(dir.Sub("Images/sub")));
  const std::string jpeg = EncodeJpeg(TestImage(4, 4)).value();
  WriteFile(dir.Sub("Images/ok.jpg"), jpeg);
  WriteFile(dir.Sub("secret.jpg"), jpeg);   // outside Images: must never be read
  // This file really exists, so the entry sub/x can fail only because of the separator in its
  // name.
  WriteFile(dir.Sub("Images/sub/x.jpg"), jpeg);
  // gone is missing and named twice; the others try to leave Images or hide a path ("." cannot occur in a
  // stem, it ends it).
  const std::string text = "abcdefg ";
  // A slash at the start of an entry is an empty slot; inside a stem it belongs to the name. The
  // eight slots are therefore gone, gone, empty, sub/x, a\\b, a\\x01b, ok and empty, and a refused
  // entry must still use up its slot for ok to land at index 6. The literal is split after \\x01
  // because the following b would otherwise be read as another hex digit.
  const std::string entries = "gone.5.5.gone.6.6./sub/x.1.1.a\\b.1.1.a\x01" "b.1.1.ok.7.8./";
  TestDocument doc;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(Summary(".00", text, entries), dir.path(), doc, kFonts, reporter).ok());
  const TestLine& line = doc.Current().Lines[0];
  ASSERT_EQ(line.Pictures.size(), text.size());
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(line.Pictures[i].HasPicture()) << i;
  EXPECT_TRUE(line.Pictures[6].HasPicture());
  EXPECT_EQ(line.Pictures[6].Width, 7);
  EXPECT_EQ(line.Pictures[6].Height, 8);
  EXPECT_FALSE(line.Pictures[7].HasPicture());
  // One message per missing file name.
  EXPECT_EQ(reporter.messages.size(), 4u);
  for (const auto& m : reporter.messages) EXPECT_EQ(m, MissingPictureMessage());
}

TEST(SummaryText, APipeWhereAPictureBelongsIsAMissingPicture) {
  ScratchFolder dir;
  ASSERT_FALSE(MakeDirectory(dir.Sub("Images")));
  // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
  // so here, so a loader that simply opened the file would hang instead of reporting a missing
  // picture.
  ASSERT_EQ(::mkfifo(dir.Sub("Images/pipe.jpg").c_str(), 0644), 0);
  TestDocument doc;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(Summary(".00", "a ", "pipe.3.3./"), dir.path(), doc, kFonts, reporter).ok());
  EXPECT_FALSE(doc.Current().Lines[0].Pictures[0].HasPicture());
  EXPECT_EQ(reporter.messages, std::vector<std::string>{MissingPictureMessage()});
}

TEST(SummaryText, FontsByName) {
  struct Case {
    std::string name;
    int index;
    bool message;
  } cases[] = {
      {"Arial", 0, false},
      {"Comic Sans MS", 3, false},  // one of the program's own names, installed or not
      {"Symbol", 4, false},
      {"Twelfth Font", 16, false},
      {"Nowhere Sans", 0, true},
  };
  for (const Case& c : cases) {
    TestDocument doc;
    RecordingReporter reporter;
    ASSERT_TRUE(LoadSummaryText(Summary(".00", "", "", "1", c.name), "", doc, kFonts, reporter).ok());
    EXPECT_EQ(doc.Current().Lines[0].Format.Shrift, c.index) << c.name;
    // The index must lead back to the same name. An unknown font falls back to index 0, which is
    // Arial, and so the original name is lost on the next save.
    EXPECT_EQ(kFonts.FontNameOf(c.index), c.message ? "Arial" : c.name);
    ASSERT_EQ(reporter.messages.size(), c.message ? 1u : 0u) << c.name;
    if (c.message) {
      EXPECT_EQ(reporter.messages[0],
                Win("Извините, в системе отсутствует шрифт ") + c.name + Win(". Он заменён на Arial."));
    }
  }
}

TEST(SummaryText, RoundTripOfARichDocument) {
  ScratchFolder dir;
  TestDocument doc;
  doc.Phrases.Zagolovok = Win("Тема: дроби");
  doc.Background = PageBackground{true, 14, false, nullptr, false, false};
  doc.Grades.P23 = 50;
  for (int q = 0; q < 3; ++q) {
    // A new document already has its first question, so only the second and third are appended.
    if (q > 0) AppendQuestion(doc);
    Question& question = doc.Questions.back();
    question.VoprKolVariant = 3;
    // The right answer takes three shapes here, a number, a row of digits and free text, and each
    // must come back unchanged.
    question.VoprNomPravOtv = q == 0 ? "2" : q == 1 ? "01100" : Win("строка");
    for (int k = 0; k <= 3; ++k) {
      // The closing space matters: the loader adds one to a text without it, and the second save
      // would then differ from the first.
      SetText(question.Lines[k], Win("Ответ ") + std::to_string(q) + std::to_string(k) + " ");
      question.Lines[k].Format = LineFormat{k, k % 3, k % 2, k == 1 ? "7" : "24", 15 - k};
    }
    PutPicture(question.Lines[1], 2, 20, 10, MakePicture(TestImage(5, 3, q)));
  }
  doc.VoprMax = doc.VoprTek = 3;
  const auto first = Write(doc, dir.path());

  TestDocument back;
  RecordingReporter reporter;
  ASSERT_TRUE(LoadSummaryText(JoinLines(first), dir.path(), back, kFonts, reporter).ok());
  EXPECT_TRUE(reporter.messages.empty());
  // Equal lines prove that texts, formats, names and displayed sizes survive; the pixels are not
  // compared.
  EXPECT_EQ(Write(back, dir.path()), first);
}

}  // namespace
}  // namespace kvizor
