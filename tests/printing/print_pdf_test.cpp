// kvizor-cli print as a teacher's script runs it, the PDF read back with pdftotext, pdfinfo, pdfimages and
// pdffonts: the words come back, the key is exactly right and absent without --key, the pictures and
// fonts are embedded, the sheet is A4, and a failure leaves nothing behind.

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli_run.h"
#include "document/cp1251.h"
#include "document/fonts.h"
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "test_support.h"

namespace kvizor {
namespace {

using testing_support::Quote;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::ScratchFolder;

// The output of a poppler tool run on `pdf`; `after` follows the file name on the command line.
std::string Poppler(const std::string& tool, const std::string& pdf, const std::string& after = "") {
  const std::string cmd = tool + " " + Quote(pdf) + after + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// What pdftotext reads (of page `page` only, when given), runs of white space made one space.
std::string TextOf(const std::string& pdf, int page = 0) {
  const std::string pages = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return std::regex_replace(Poppler("pdftotext -enc UTF-8" + pages, pdf, " -"), std::regex("\\s+"), " ");
}

void SetLine(TestLine& line, const std::string& utf8, int size = 10, int style = 0) {
  line.Text = Win(utf8);
  line.Pictures.assign(line.Text.size());
  line.Format.Razmer = std::to_string(size);
  line.Format.Nachert = style;
}

// A test of four questions: a single choice with a picture in its question, a multiple choice with a
// picture in an answer, a typed answer, and a question that wraps over several rows.
TestDocument Fixture() {
  TestDocument doc;
  doc.Phrases.Zagolovok = Win("Контрольная по арифметике");
  auto add = [&](const std::string& question, const std::string& right, std::vector<std::string> answers) {
    if (doc.VoprMax > 0) AppendQuestion(doc);
    Question& q = doc.Questions.back();
    SetLine(q.Lines[0], question, 12, 2);
    q.VoprNomPravOtv = Win(right);
    q.VoprKolVariant = static_cast<int>(answers.size());
    for (std::size_t k = 0; k < answers.size(); ++k) SetLine(q.Lines[k + 1], answers[k]);
    doc.VoprMax = doc.VoprTek = doc.SlotCount();
    return &q;
  };
  Question* q1 = add("Сколько ног у паука? ", "3", {"шесть ", "четыре ", "восемь "});
  q1->Lines[0].Pictures.Set(0, PictureSlot{MakePicture(testing_support::TestImage(60, 40, 3)), 90, 60});
  Question* q2 = add("Отметьте чётные числа. ", "10100", {"два ", "пять ", "шестнадцать ", "девять "});
  q2->Lines[3].Pictures.Set(0, PictureSlot{MakePicture(testing_support::TestImage(30, 30, 5)), 30, 30});
  add("Сколько будет шесть на семь? ", "строка", {"42 ", "сорок два "});
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "слово" + std::to_string(i) + " ";
  add(longText, "1", {"да ", "нет "});
  return doc;
}

class PrintPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.Sub("Images"));
    std::vector<std::string> lines;
    ASSERT_TRUE(WriteSummaryText(Fixture(), FontCatalog{}, {dir.path(), {}}, lines).ok());
    testing_support::WriteFile(dir.Sub("Test.qtx"), PackSummaryText(JoinLines(lines)));
  }
  testing_support::CliRun Print(const std::string& extra) {
    return RunCli("print " + Quote(dir.Sub("Test.qtx")) + " --out " + Quote(dir.Sub("Test.pdf")) + extra, dir.path());
  }
  ScratchFolder dir;
};

TEST_F(PrintPdfTest, TheWholeTestReadsBackInOrderOnA4WithEmbeddedFontsAndPictures) {
  const auto run = Print("");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string pdf = dir.Sub("Test.pdf");
  const std::string text = TextOf(pdf);
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "слово" + std::to_string(i) + " ";
  const std::vector<std::string> inOrder = {
      "Контрольная по арифметике", "Фамилия, имя", "Класс", "Дата", "1. Сколько ног у паука?", "а) шесть",
      "б) четыре", "в) восемь", "2. Отметьте чётные числа.", "а) два", "б) пять", "в) шестнадцать",
      "г) девять", "3. Сколько будет шесть на семь?", "4. " + longText + "а) да", "б) нет"};
  std::size_t at = 0;
  for (const std::string& piece : inOrder) {
    const std::size_t found = text.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "'" << piece << "' after position " << at << " in: " << text;
    at = found + piece.size();
  }
  // Nothing gives a right answer away: no key, and none of the typed answer's accepted texts.
  EXPECT_EQ(text.find("Ключ ответов"), std::string::npos);
  EXPECT_EQ(text.find("42"), std::string::npos);
  EXPECT_EQ(text.find("сорок"), std::string::npos);

  const std::string info = Poppler("pdfinfo", pdf);
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +59[45](\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))) << info;
  // Every font is embedded (the "emb" column of each font row says "yes").
  const std::string fonts = Poppler("pdffonts", pdf);
  const std::regex fontRow("\n(\\S+) +.*? (yes|no) +(yes|no) +(yes|no) +");
  int fontRows = 0;
  for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), fontRow); it != std::sregex_iterator(); ++it) {
    ++fontRows;
    EXPECT_EQ((*it)[2], "yes") << (*it)[0];
  }
  EXPECT_GT(fontRows, 0) << fonts;
  // Both pictures are embedded at their own pixel size.
  const std::string images = Poppler("pdfimages -list", pdf);
  EXPECT_NE(images.find("    60    40  rgb"), std::string::npos) << images;
  EXPECT_NE(images.find("    30    30  rgb"), std::string::npos) << images;
}

TEST_F(PrintPdfTest, TheKeyFollowsOnANewPageExactly) {
  const auto without = Print("");
  ASSERT_EQ(without.exitCode, 0) << without.err;
  const std::string plainPages = Poppler("pdfinfo", dir.Sub("Test.pdf"));
  const auto run = Print(" --key");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string pdf = dir.Sub("Test.pdf");
  auto pagesOf = [](const std::string& info) {
    std::smatch m;
    return std::regex_search(info, m, std::regex("Pages: +(\\d+)")) ? std::stoi(m[1]) : -1;
  };
  const int pages = pagesOf(Poppler("pdfinfo", pdf));
  EXPECT_EQ(pages, pagesOf(plainPages) + 1);
  // The key is the last page alone.
  const std::string last = TextOf(pdf, pages);
  // For a look at the sheet: KVIZOR_PRINT_SAMPLE=FILE keeps a copy of the PDF.
  if (const char* keep = std::getenv("KVIZOR_PRINT_SAMPLE"))
    std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(last, "Ключ ответов 1. в 2. а, в 3. 42; сорок два 4. а " + std::to_string(pages) + " ") << last;
}

TEST_F(PrintPdfTest, FailuresExitAsTheOtherVerbsAndLeaveNoFile) {
  // A damaged project: exit 2, the loader's message, nothing written.
  testing_support::WriteFile(dir.Sub("Bad.qtx"), "not a project at all");
  const auto damaged = RunCli("print " + Quote(dir.Sub("Bad.qtx")) + " --out " + Quote(dir.Sub("Bad.pdf")), dir.path());
  EXPECT_EQ(damaged.exitCode, 2);
  EXPECT_FALSE(damaged.err.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("Bad.pdf")));

  // An --out that cannot be written: exit 1 naming it, and nothing left in the folder.
  const std::string nowhere = dir.Sub("no such folder/Test.pdf");
  const auto unwritable = RunCli("print " + Quote(dir.Sub("Test.qtx")) + " --out " + Quote(nowhere), dir.path());
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find(nowhere), std::string::npos) << unwritable.err;
  std::filesystem::create_directory(dir.Sub("Test.pdf"));  // a folder stands where the file should go
  const auto folder = Print("");
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_NE(folder.err.find(dir.Sub("Test.pdf")), std::string::npos) << folder.err;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().extension() == ".pdf" && entry.is_regular_file(), false) << entry.path();

  // Calls that are no print at all.
  EXPECT_EQ(RunCli("print " + Quote(dir.Sub("Test.qtx")), dir.path()).exitCode, 64);
  EXPECT_EQ(RunCli("print --out x.pdf", dir.path()).exitCode, 64);
}

}  // namespace
}  // namespace kvizor
