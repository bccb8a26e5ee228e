// kvizor-cli import and export as a teacher's script uses them.

#include <filesystem>

#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "test_support.h"

namespace kvizor {
namespace {

using testing_support::CliRun;
using testing_support::ReadFile;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

CliRun Cli(const std::string& args, const ScratchFolder& dir) { return testing_support::RunCli(args, dir.path()); }

std::string Data(const std::string& name) { return std::string(KVIZOR_TEST_DATA) + "/" + name; }

// The second import must give the same summary as the first, so whatever the summary reports has
// to survive both export formats.
TEST(CliInterchange, ImportsAFortyQuestionFileAndExportsItBack) {
  ScratchFolder dir;
  CliRun r = Cli("import " + Data("forty.gift") + " --out " + dir.Sub("t/Fizika.qtx"), dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Import writes the finished page beside the project, under the same name.
  EXPECT_TRUE(std::filesystem::exists(dir.Sub("t/Fizika.htm")));
  const CliRun summary = Cli("summary " + dir.Sub("t/Fizika.qtx"), dir);
  ASSERT_EQ(summary.exitCode, 0);
  // The version, the question count and their two line ends make ten characters: 4 + 2 + 2 + 2.
  EXPECT_EQ(summary.out.substr(0, 10), "v1.8\r\n40\r\n");

  for (const char* format : {"gift", "moodle-xml"}) {
    SCOPED_TRACE(format);
    const std::string exported = dir.Sub(std::string("out.") + format);
    r = Cli("export " + dir.Sub("t/Fizika.qtx") + " --format " + format + " --out " + exported, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The project keeps the name Fizika, so the folder is the only difference between the two.
    const std::string again = dir.Sub(std::string("again-") + format + "/Fizika.qtx");
    r = Cli("import " + exported + " --out " + again, dir);  // the format comes from the extension or content
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Cli("summary " + again, dir).out, summary.out);
  }
}

TEST(CliInterchange, AppendsIntoAProjectAndNeverWritesOverAnother) {
  ScratchFolder dir;
  WriteFile(dir.Sub("a.gift"), "Первый {=да ~нет}\n");
  WriteFile(dir.Sub("b.txt"), "Второй?\nA) x\nB) y\nANSWER: B\n");
  ASSERT_EQ(Cli("import " + dir.Sub("a.gift") + " --out " + dir.Sub("T.qtx"), dir).exitCode, 0);
  const std::string before = ReadFile(dir.Sub("T.qtx"));

  // A project that is not the one appended to stays as it is.
  CliRun r = Cli("import " + dir.Sub("b.txt") + " --out " + dir.Sub("T.qtx"), dir);
  // Without --into, an existing project at --out is refused with code 1. Comparing the bytes shows
  // that the refusal comes before anything is written.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadFile(dir.Sub("T.qtx")), before);

  r = Cli("import " + dir.Sub("b.txt") + " --format aiken --into " + dir.Sub("T.qtx") + " --out " + dir.Sub("T.qtx"), dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string summary = Cli("summary " + dir.Sub("T.qtx"), dir).out;
  EXPECT_EQ(summary.substr(0, 9), "v1.8\r\n2\r\n");

  // What is skipped is said in the terminal's UTF-8, the question and the character as written.
  WriteFile(dir.Sub("c.gift"), "Қазақ {=иә ~жоқ}\n\nx ≈ 2 {=да ~нет}\n");
  // Both questions here are skipped, and the command still succeeds: a skipped question is a
  // message, not a failure.
  r = Cli("import " + dir.Sub("c.gift") + " --into " + dir.Sub("T.qtx") + " --out " + dir.Sub("T.qtx"), dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Вопрос «Қазақ» (строка 1) пропущен: знака «Қ, U+049A» нет"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("«x ≈ 2» (строка 3) пропущен: знака «≈, U+2248» нет"), std::string::npos) << r.err;
}

// The exit codes tell two cases apart: 2 for a file that cannot be read or parsed, 64 for a call
// that is wrong in itself.
TEST(CliInterchange, BadFilesAndCalls) {
  ScratchFolder dir;
  WriteFile(dir.Sub("bad.gift"), "Q1 {=a ~b}\n\nQ2 {=a\n");
  CliRun r = Cli("import " + dir.Sub("bad.gift") + " --out " + dir.Sub("T.qtx"), dir);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("строка 3"), std::string::npos) << r.err;
  // The first question of the file is well formed, yet no project appears: one broken question
  // stops the whole import.
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("T.qtx")));

  EXPECT_EQ(Cli("import " + dir.Sub("missing.gift") + " --out " + dir.Sub("T.qtx"), dir).exitCode, 2);
  EXPECT_EQ(Cli("import " + dir.Sub("bad.gift"), dir).exitCode, 64);
  // The input is malformed too, but the unknown format wins, so the call is judged before the
  // file.
  EXPECT_EQ(Cli("import " + dir.Sub("bad.gift") + " --format docx --out " + dir.Sub("T.qtx"), dir).exitCode, 64);
  // The project was never created. Aiken still gives 64, because it cannot be exported to, while
  // the valid call below gets as far as the absent file and gives 2.
  EXPECT_EQ(Cli("export " + dir.Sub("T.qtx") + " --format aiken --out x", dir).exitCode, 64);
  EXPECT_EQ(Cli("export " + dir.Sub("T.qtx") + " --format gift --out " + dir.Sub("x"), dir).exitCode, 2);
}

}  // namespace
}  // namespace kvizor
