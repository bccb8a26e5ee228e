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

struct Folder {
  Folder() : path(std::filesystem::temp_directory_path() / ("kvizor-qf-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name, const std::string& text) const {
    const std::string p = (path / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::filesystem::path path;
};

TEST(QuestionFiles, AnImportIsOneStepThatUndoesToTheTestAsItWas) {
  Folder f;
  TestDocument doc;
  doc.Questions[0].Lines[0].Text = Win("Свой ");
  doc.Questions[0].Lines[0].Pictures.assign(5);
  CommitCurrentQuestion(doc);
  CommandHistory history;
  int refreshed = 0;
  const auto report = ImportQuestionFile(doc, f.File("q.gift", "Раз {=да ~нет}\n\nДва {=a =b}\n\n::E:: эссе {}\n"),
                                         history, [&] { ++refreshed; });
  ASSERT_TRUE(report.done);
  EXPECT_EQ(report.added, 2);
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
  EXPECT_EQ(Cp1251ToUtf8(doc.Questions[2].VoprNomPravOtv), "строка");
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
  const std::string xml = (f.path / "out.XML").string(), gift = (f.path / "out.gift").string();
  ASSERT_TRUE(ExportQuestionFile(doc, xml).ok());
  ASSERT_TRUE(ExportQuestionFile(doc, gift).ok());
  EXPECT_EQ(ReadWholeFile(xml).value().find("<quiz>") != std::string::npos, true);
  EXPECT_EQ(ReadWholeFile(gift).value().find("::Вопрос 1::Раз {") != std::string::npos, true);
}

// The dialogs' captions are built from the format table; what the teacher reads must not drift with it.
TEST(QuestionFiles, DialogFiltersNameEveryFormat) {
  EXPECT_EQ(Cp1251ToUtf8(ImportDialogFilter()),
            "Вопросы GIFT, Aiken, Moodle XML (*.gift,*.txt,*.xml)|*.gift; *.txt; *.xml|Все файлы (*.*)|*");
  EXPECT_EQ(Cp1251ToUtf8(ExportDialogFilter()), "Вопросы GIFT (*.gift)|*.gift|Moodle XML (*.xml)|*.xml");
}

}  // namespace
}  // namespace kvizor::authoring
