// "Импорт…" as one undoable step, and "Экспорт…" by the chosen file's kind.

#include "authoring/question_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document/cp1251.h"
#include "document/file_io.h"

namespace kvizor::authoring {
namespace {

// A scratch directory that lives as long as the object. Its name depends only on the process id,
// so two alive at once would share one path and the first destroyed would delete the other's
// files.
struct Folder {
  Folder() : path(std::filesystem::temp_directory_path() / ("kvizor-qf-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name, const std::string& text) const {
    const std::string p = (path / name).string();
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the caller opens the path. Binary mode keeps each "\n" as one byte, which the
    // line numbers and bytes under test rely on.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::filesystem::path path;
};

TEST(QuestionFiles, AnImportIsOneStepThatUndoesToTheTestAsItWas) {
  Folder f;
  TestDocument doc;
  doc.Questions[0].Lines[0].Text = Win("Свой ");
  // One picture slot per CP1251 byte of the text: four letters and the space make 5.
  doc.Questions[0].Lines[0].Pictures.assign(5);
  CommitCurrentQuestion(doc);
  CommandHistory history;
  int refreshed = 0;
  const auto report = ImportQuestionFile(doc, f.File("q.gift", "Раз {=да ~нет}\n\nДва {=a =b}\n\n::E:: эссе {}\n"),
                                         history, [&] { ++refreshed; });
  ASSERT_TRUE(report.done);
  EXPECT_EQ(report.added, 2);
  // The existing question plus two imported ones make 3. Numbering starts at 1, so a current
  // question of 2 is the first imported one.
  EXPECT_EQ(doc.VoprMax, 3);
  EXPECT_EQ(doc.VoprTek, 2);
  EXPECT_EQ(refreshed, 1);
  EXPECT_NE(ImportSummary(report).find("Добавлено вопросов: 2.\nВопрос «E» (строка 5) пропущен"),
            std::string::npos);

  ASSERT_TRUE(history.Undo());
  EXPECT_EQ(doc.VoprMax, 1);
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_EQ(doc.Questions[0].Lines[0].Text, Win("Свой "));
  ASSERT_TRUE(history.Redo());
  EXPECT_EQ(doc.VoprMax, 3);
  // Index 2 holds "Два", where both answers are marked correct and none wrong, so it becomes a
  // typed-answer question. Checking it after Redo shows the content returns, not just the count.
  EXPECT_EQ(Cp1251ToUtf8(doc.Questions[2].VoprNomPravOtv), "строка");
  // One refresh each for the import, the undo and the redo.
  EXPECT_EQ(refreshed, 3);
}

TEST(QuestionFiles, AnUnreadableFileChangesNothingAndSaysWhere) {
  Folder f;
  TestDocument doc;
  CommandHistory history;
  const auto report = ImportQuestionFile(doc, f.File("bad.txt", "Q?\nA) a\nANSWER: C\n"), history, {});
  EXPECT_FALSE(report.done);
  ASSERT_EQ(report.messages.size(), 1u);
  EXPECT_NE(report.messages[0].find("строка 3"), std::string::npos);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(doc.SlotCount(), 1);
  EXPECT_FALSE(ImportQuestionFile(doc, (f.path / "missing.gift").string(), history, {}).done);
}

TEST(QuestionFiles, ExportsByTheKindOfTheChosenFile) {
  Folder f;
  TestDocument doc;
  CommandHistory history;
  ASSERT_TRUE(ImportQuestionFile(doc, f.File("q.gift", "Раз {=да ~нет}\n"), history, {}).done);
  // The upper-case extension checks that the kind is recognised regardless of letter case.
  const std::string xml = (f.path / "out.XML").string(), gift = (f.path / "out.gift").string();
  ASSERT_TRUE(ExportQuestionFile(doc, xml).ok());
  ASSERT_TRUE(ExportQuestionFile(doc, gift).ok());
  EXPECT_EQ(ReadWholeFile(xml).value().find("<quiz>") != std::string::npos, true);
  EXPECT_EQ(ReadWholeFile(gift).value().find("::Вопрос 1::Раз {") != std::string::npos, true);
  // A package holds the page of the system chosen on the script tab.
  doc.Output.System = PageSystem::RBSystem1;
  const std::string zip = (f.path / "out.zip").string();
  ASSERT_TRUE(ExportQuestionFile(doc, zip, FontCatalog({"DejaVu Sans"})).ok());
  const std::string bytes = ReadWholeFile(zip).value();
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04"));
  // Zip headers store entry names uncompressed, so a plain byte search finds them even when the
  // contents are packed.
  EXPECT_NE(bytes.find("imsmanifest.xml"), std::string::npos);
  EXPECT_NE(bytes.find("test.htm"), std::string::npos);
}

TEST(QuestionFiles, TheChosenExportEntryDecidesFormatAndExtension) {
  ASSERT_EQ(ExportFormats().size(), 3u);
  // The expected formats are addresses inside the table, so ExportTargetFor must return a pointer
  // to the table's own entry, not to a copy.
  const ExportFormat* gift = &ExportFormats()[0];
  const ExportFormat* xml = &ExportFormats()[1];
  const ExportFormat* zip = &ExportFormats()[2];
  struct Case {
    std::string typed;
    std::size_t chosen;
    std::string path;
    const ExportFormat* format;
  };
  // A recognised extension in the typed name beats the chosen entry; otherwise the chosen entry's
  // extension is appended. "q.txt" counts as GIFT and keeps its name, while index 7, beyond the
  // three entries, falls back to GIFT.
  const Case cases[] = {
      {"/t/bare", 1, "/t/bare.xml", xml},
      {"/t/bare", 0, "/t/bare.gift", gift},
      {"/t/Физика 8.класс", 1, "/t/Физика 8.класс.xml", xml},  // a dot in the name is no extension
      {"/t/q.txt", 0, "/t/q.txt", gift},
      {"/t/q.GIFT", 0, "/t/q.GIFT", gift},
      {"/t/q.xml", 0, "/t/q.xml", xml},  // the name the teacher typed says what it is
      {"/t/q.gift", 1, "/t/q.gift", gift},
      {"/t/q", 7, "/t/q.gift", gift},
      {"/t/bare", 2, "/t/bare.zip", zip},
      {"/t/q.ZIP", 0, "/t/q.ZIP", zip},
  };
  for (const Case& c : cases) {
    const ExportTarget t = ExportTargetFor(c.typed, c.chosen);
    EXPECT_EQ(t.pathUtf8, c.path) << c.typed;
    EXPECT_EQ(t.format, c.format) << c.typed;
  }
  // Captions and patterns alternate between bars, in table order, so the position picked in the
  // dialog matches the format's index.
  EXPECT_EQ(Cp1251ToUtf8(ExportDialogFilter()), "Файлы GIFT|*.gift; *.txt|Moodle XML|*.xml|Пакет SCORM 1.2|*.zip");
}

// The dialogs' captions are built from the format table; what the teacher reads must not drift with it.
TEST(QuestionFiles, DialogFiltersNameEveryFormat) {
  EXPECT_EQ(Cp1251ToUtf8(ImportDialogFilter()),
            "Вопросы GIFT, Aiken, Moodle XML (*.gift,*.txt,*.xml)|*.gift; *.txt; *.xml|Все файлы (*.*)|*");
}

}  // namespace
}  // namespace kvizor::authoring
