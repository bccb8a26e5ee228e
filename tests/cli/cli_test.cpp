// kvizor-cli as scripts use it: exit codes, what it writes and what it leaves alone.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "browser/web_server_pages.h"
#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/jpeg.h"
#include "document/packed_code.h"
#include "document/project_folder.h"
#include "document/save_journal.h"
#include "document/summary_text.h"
#include "cli_run.h"
#include "test_support.h"

namespace kvizor {
namespace {

using testing_support::CliRun;
using testing_support::Quote;
using testing_support::ReadFile;
using testing_support::RunCli;
using testing_support::ScratchFolder;
using testing_support::WriteFile;

// A two-question test: a single choice with a picture before its first letter, and a typed answer.
std::string FixtureSummary() {
  // The 18 lines before the questions. The "0" after the empty line is the variants switch, which
  // a later test finds by its neighbours and turns on, so these lines have to keep their order.
  std::vector<std::string> lines = {"v1.8", "2", Win("Тема"), Win("Время"), Win("Ошибок"),
                                    Win("Правильных ответов"), "", "0", ".00", "25", "45", "65", "85",
                                    "g1", "g2", "g3", "g4", "g5"};
  // Adds one question as 44 lines: two leading values, then six slots of seven lines each. Slot 0
  // holds the question and the following ones its answers; slots without a text are still written,
  // with an empty text line.
  auto block = [&](const std::string& kol, const std::string& prav, const std::vector<std::string>& texts,
                   const std::string& firstPictures) {
    lines.push_back(kol);
    lines.push_back(prav);
    for (std::size_t k = 0; k < 6; ++k) {
      const std::string text = k < texts.size() ? texts[k] : "";
      for (const char* f : {"0", "0", "Arial", "10", "00"}) lines.push_back(f);
      lines.push_back(text);
      // The picture line has one slash for each byte of the text. Win gives one byte per letter,
      // so "Да " gets "///". Where pictures are given for slot 0, their line is used as it stands.
      lines.push_back(k == 0 && !firstPictures.empty() ? firstPictures : std::string(text.size(), '/'));
    }
  };
  // The second value tells the kinds apart: a number for the choice question, a word for the typed
  // one.
  block("2", "1", {Win("Да или нет? "), Win("Да "), Win("Нет ")}, "I_0_0_0.10.10.///////////");
  block("1", Win("строка"), {Win("Столица? "), Win("Астана ")}, "");
  return JoinLines(lines);
}

// GoogleTest builds a new fixture for each test, so a test may damage, replace or delete the
// project without affecting the others.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.Sub("Images"));
    // The encoded bytes are kept so that tests can tell an untouched or plainly copied picture
    // from one that was encoded again.
    jpeg = EncodeJpeg(testing_support::TestImage(10, 10), 70).value();
    WriteFile(dir.Sub("Images/I_0_0_0.jpg"), jpeg);
    WriteFile(dir.Sub("Test.qtx"), PackSummaryText(FixtureSummary()));
  }
  ScratchFolder dir;
  std::string jpeg;
};

// 64 is the usual exit code for a wrong command line. The tests keep it apart from 1, a refused or
// impossible run, and 2, unreadable input.
TEST_F(CliTest, WrongCallsExit64) {
  // The arguments reach the shell unquoted, so each string splits into words; the empty one runs
  // the tool with no verb. The files named here are not created, so the code must come from
  // checking the arguments.
  for (const char* args : {"", "frobnicate", "pack onlyone", "summary", "generate", "generate x.qtx --system ie9",
                           "generate x.qtx --bogus", "unpack a b c"}) {
    EXPECT_EQ(RunCli(args, dir.path()).exitCode, 64) << args;
  }
  CliRun help = RunCli("--help", dir.path());
  EXPECT_EQ(help.exitCode, 0);
  for (const char* verb : {"pack", "unpack", "summary", "generate", "serve"})
    EXPECT_NE(help.out.find(verb), std::string::npos) << verb;
}

// Packing is compared with the library's own result and unpacking with the starting text, so an
// error that cancels itself out over the round trip would still show.
TEST_F(CliTest, PackUnpackAndSummary) {
  WriteFile(dir.Sub("t.txt"), FixtureSummary());
  ASSERT_EQ(RunCli("pack " + Quote(dir.Sub("t.txt")) + " " + Quote(dir.Sub("p.qtx")), dir.path()).exitCode, 0);
  EXPECT_EQ(ReadFile(dir.Sub("p.qtx")), PackSummaryText(FixtureSummary()));
  ASSERT_EQ(RunCli("unpack " + Quote(dir.Sub("p.qtx")) + " " + Quote(dir.Sub("u.txt")), dir.path()).exitCode, 0);
  EXPECT_EQ(ReadFile(dir.Sub("u.txt")), FixtureSummary());

  CliRun summary = RunCli("summary " + Quote(dir.Sub("Test.qtx")), dir.path());
  EXPECT_EQ(summary.exitCode, 0);
  // The summary leaves the tool as the document's own Windows-1251 bytes with nothing added,
  // unlike the messages on stderr, which are UTF-8.
  EXPECT_EQ(summary.out, FixtureSummary());
  EXPECT_EQ(summary.err, "");
  EXPECT_EQ(ReadFile(dir.Sub("Images/I_0_0_0.jpg")), jpeg);  // summary writes no picture
}

TEST_F(CliTest, DamagedProjectExits2AndWritesNothing) {
  WriteFile(dir.Sub("Bad.qtx"), "garbage that is no packed code");
  for (const char* verb : {"summary", "generate"}) {
    CliRun r = RunCli(std::string(verb) + " " + Quote(dir.Sub("Bad.qtx")), dir.path());
    EXPECT_EQ(r.exitCode, 2) << verb;
    EXPECT_NE(r.err.find("Извините, файл с данными испорчен."), std::string::npos) << r.err;  // UTF-8
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("Bad.htm")));
  // Unpack gets its own check because its output name is given by the caller: a failed run must
  // not leave an empty or partial file there.
  EXPECT_EQ(RunCli("unpack " + Quote(dir.Sub("Bad.qtx")) + " " + Quote(dir.Sub("x.txt")), dir.path()).exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("x.txt")));
}

// A lost picture is a warning and not a failure: the message goes to stderr while the exit code
// stays 0 and the page is still written.
TEST_F(CliTest, MissingPictureIsReportedAndTheRestGenerates) {
  std::filesystem::remove(dir.Sub("Images/I_0_0_0.jpg"));
  CliRun r = RunCli("generate " + Quote(dir.Sub("Test.qtx")), dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("Извините, однин из графических файлов отсутствует."), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.Sub("Test.htm")));
}

TEST_F(CliTest, GenerateWritesPageProjectAndPicturesInEachSystem) {
  // The first two markers differ in their version, so a mix-up of those systems shows. Both
  // VBScript systems share one marker, which tells them from the first two but not from each
  // other.
  const std::pair<const char*, const char*> systems[] = {
      {"unicode", "// \xD1\xEA\xF0\xE8\xEF\xF2 v2.4"}, {"ascii", "// \xD1\xEA\xF0\xE8\xEF\xF2 v1.2"},
      {"vbscript-ie5", "VBScript"}, {"vbscript-ie3", "VBScript"}};
  for (const auto& [system, marker] : systems) {
    // A new folder for each system, so a file left by the previous one cannot satisfy the checks.
    ScratchFolder out;
    CliRun r = RunCli("generate " + Quote(dir.Sub("Test.qtx")) + " --system " + system + " --errors --out " +
                       Quote(out.path()),
                   dir.path());
    ASSERT_EQ(r.exitCode, 0) << system << r.err;
    const std::string page = ReadFile(out.Sub("Test.htm"));
    EXPECT_NE(page.find(marker), std::string::npos) << system;
    EXPECT_EQ(page.substr(page.size() - 2), "\r\n");
    // The project file written is the packed summary of the same test.
    auto unpacked = UnpackPackedCode(ReadFile(out.Sub("Test.qtx")));
    // Stops here if unpacking failed, since the next line reads the value.
    ASSERT_TRUE(unpacked.ok());
    EXPECT_EQ(unpacked.value(), FixtureSummary());
    // The picture is copied as it was, not encoded again; the original folder is left alone.
    EXPECT_EQ(ReadFile(out.Sub("Images/I_0_0_0.jpg")), jpeg);
    EXPECT_FALSE(std::filesystem::exists(dir.Sub("Test.htm")));
    EXPECT_FALSE(std::filesystem::exists(out.Sub("index.htm")));  // no variants
  }
}

TEST_F(CliTest, GenerateForWebServerPutsTheScriptsIntoThePagesAndBesideThem) {
  // In turn: a journal address without the web server option, the option without its value, a
  // value that is no address, and one with a quote that would end the attribute it is written
  // into.
  for (const char* args : {"--journal-url /.kvizor/result", "--for-web-server --journal-url", "--for-web-server --journal-url x",
                           "--for-web-server --journal-url '/a\"b'"}) {
    EXPECT_EQ(RunCli("generate " + Quote(dir.Sub("Test.qtx")) + " " + args, dir.path()).exitCode, 64) << args;
  }
  // Both systems write into the same two folders, so the second one also has to replace pages made
  // by the first.
  ScratchFolder plain, web;
  for (const char* system : {"unicode", "vbscript-ie3"}) {
    const std::string project = Quote(dir.Sub("Test.qtx")) + " --system " + system;
    ASSERT_EQ(RunCli("generate " + project + " --out " + Quote(plain.path()), dir.path()).exitCode, 0);
    const std::string webCall = "generate " + project + " --for-web-server --journal-url /.kvizor/result --out " + Quote(web.path());
    // Twice: a folder made for a web server before is made again, not given the scripts a second time.
    for (int run = 0; run < 2; ++run) ASSERT_EQ(RunCli(webCall, dir.path()).exitCode, 0) << system;
    const std::string page = ReadFile(web.Sub("Test.htm"));
    // The expected page is the plain one passed through the library's own conversion. That yields
    // nothing for a page without a head line or one already prepared, hence the check before it is
    // used.
    const auto prepared = browser::PageForWebServer(ReadFile(plain.Sub("Test.htm")), {"/.kvizor/result"});
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(page, *prepared) << system;
    EXPECT_EQ(ReadFile(web.Sub("Test.qtx")), ReadFile(plain.Sub("Test.qtx")));
    // With a journal address this list holds two scripts, the layer and the reporter. Each has to
    // exist with the right content and be named in the page under the same relative path.
    for (const browser::ScriptFile& script : browser::WebServerScripts({"/.kvizor/result"})) {
      EXPECT_EQ(ReadFile(web.Sub("kvizor-scripts/" + script.name)), script.body);
      EXPECT_NE(page.find("\"kvizor-scripts/" + script.name + "\""), std::string::npos) << script.name;
    }
  }
  // Without the option nothing of it is written.
  EXPECT_FALSE(std::filesystem::exists(plain.Sub("kvizor-scripts")));
}

// Every entry under a folder, links and hidden names included, with the bytes of each file.
std::map<std::string, std::string> Everything(const std::string& folder) {
  std::map<std::string, std::string> entries;
  // The iterator does not descend into linked folders by default, so what lies behind a link is
  // not listed as part of this folder.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(e.path(), folder).string();
    // The link test comes first because is_regular_file follows links: a link to a file would
    // otherwise be recorded with its target's bytes.
    entries[name] = e.is_symlink() ? "link" : e.is_regular_file() ? ReadFile(e.path().string()) : "folder";
  }
  return entries;
}

TEST_F(CliTest, LinksInTheProjectFolderLeadNowhere) {
  namespace fs = std::filesystem;
  ScratchFolder outside;
  // A real picture under the very name the project asks for: if the tool followed the link it
  // would find it, and the missing-picture message would not appear.
  WriteFile(outside.Sub("I_0_0_0.jpg"), jpeg);
  WriteFile(outside.Sub("I_0_0_2.jpg"), jpeg);  // an empty slot's name: a save through the link would delete it
  WriteFile(outside.Sub("secret.jpg"), jpeg + "secret");
  // Taken before the first run and compared after each case, so a changed, added or deleted file
  // outside the project shows up.
  const auto before = Everything(outside.path());

  // "Images" a link to another folder: no picture is read through it and the save is refused.
  fs::create_directories(dir.Sub("p"));
  fs::copy_file(dir.Sub("Test.qtx"), dir.Sub("p/Sym.qtx"));
  fs::create_directory_symlink(outside.path(), dir.Sub("p/Images"));
  CliRun linkedFolder = RunCli("generate " + Quote(dir.Sub("p/Sym.qtx")), dir.path());
  // Here the run fails, while a picture that is merely missing gives 0: saving would have to write
  // into "Images" itself, which is the link.
  EXPECT_EQ(linkedFolder.exitCode, 1);
  EXPECT_NE(linkedFolder.err.find("Извините, однин из графических файлов отсутствует."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.Sub("p/Sym.htm")));
  EXPECT_EQ(Everything(outside.path()), before);

  // A picture file that is a link is a missing picture: never read, never copied out to be served.
  fs::create_directories(dir.Sub("q/Images"));
  fs::copy_file(dir.Sub("Test.qtx"), dir.Sub("q/Sym.qtx"));
  // Only the picture is a link this time and "Images" is a real folder, so the run succeeds and
  // treats that one slot as empty. The target's extra bytes make it differ from the fixture's
  // picture.
  fs::create_symlink(outside.Sub("secret.jpg"), dir.Sub("q/Images/I_0_0_0.jpg"));
  ScratchFolder out;
  CliRun linkedPicture = RunCli("generate " + Quote(dir.Sub("q/Sym.qtx")) + " --out " + Quote(out.path()), dir.path());
  EXPECT_EQ(linkedPicture.exitCode, 0) << linkedPicture.err;
  EXPECT_NE(linkedPicture.err.find("Извините, однин из графических файлов отсутствует."), std::string::npos);
  EXPECT_TRUE(fs::exists(out.Sub("Sym.htm")));
  EXPECT_FALSE(fs::exists(out.Sub("Images/I_0_0_0.jpg")));
  CliRun summary = RunCli("summary " + Quote(dir.Sub("q/Sym.qtx")), dir.path());
  EXPECT_EQ(summary.out.find("I_0_0_0.10.10."), std::string::npos);  // the slot was emptied
  EXPECT_EQ(Everything(outside.path()), before);
}

TEST_F(CliTest, AProjectAnotherProgramIsSavingIsWaitedForAboutTenSecondsThenLeftAlone) {
  // Held as a save of another program holds it; its journal is not touched meanwhile.
  const int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(other, 0);
  // The lock belongs to this opening of the folder. The tool opens the folder for itself and so
  // meets the lock as it would another program's. It is held until the tool has ended.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::filesystem::create_directories(dir.Sub(".kvizor-undo-journal"));
  WriteFile(dir.Sub(".kvizor-undo-journal/journal"), "being written");
  const auto start = std::chrono::steady_clock::now();
  CliRun r = RunCli("summary " + Quote(dir.Sub("Test.qtx")), dir.path());
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(other);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Cp1251ToUtf8(FolderBusyMessage()) + "\n");
  EXPECT_EQ(r.out, "");
  // One second below the ten, to leave room for timing. There is no upper limit, so a slow machine
  // does not fail the test.
  EXPECT_GE(waited, std::chrono::seconds(9));
  // The journal belongs to whoever holds the lock; rolling it back or deleting it now would break
  // a save still in progress.
  EXPECT_EQ(ReadFile(dir.Sub(".kvizor-undo-journal/journal")), "being written");
  EXPECT_EQ(UnpackPackedCode(ReadFile(dir.Sub("Test.qtx"))).value(), FixtureSummary());
}

TEST_F(CliTest, GenerateRefusesAVariantProjectWhoseNameBeginsWithADigit) {
  // Its pictures would be "Test"'s: slot 1 of "0Test" and slot 10 of "Test" share a file name.
  std::string withVariants = FixtureSummary();
  // The lines around the "0" are part of the pattern, because a bare "0" also occurs in every
  // slot's format lines. The match starts at the line end before the empty line.
  const std::string variantsOff = "\r\n\r\n0\r\n.00\r\n";
  withVariants.replace(withVariants.find(variantsOff), variantsOff.size(), "\r\n\r\n1\r\n.00\r\n");
  WriteFile(dir.Sub("0Test.qtx"), PackSummaryText(withVariants));
  const std::string before = ReadFile(dir.Sub("Images/I_0_0_0.jpg"));
  CliRun r = RunCli("generate " + Quote(dir.Sub("0Test.qtx")), dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, Cp1251ToUtf8(NameProblemMessage(NameProblem::DigitFirstWithVariants)) + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("0Test.htm")));
  EXPECT_EQ(ReadFile(dir.Sub("Images/I_0_0_0.jpg")), before);
}

TEST_F(CliTest, SummaryAndGenerateRollBackACutOffSaveFirst) {
  namespace fs = std::filesystem;
  // Each pass sets up the broken save again. Summary goes first because it writes no page:
  // Test.htm is then still absent when generate starts, as the journal below records.
  for (const char* verb : {"summary", "generate"}) {
    SCOPED_TRACE(verb);
    // What a save killed half-way leaves: a new project file and a new picture in place, the old ones kept
    // in the journal, which records that the save began.
    const std::string newer = FixtureSummary().replace(FixtureSummary().find(Win("Тема")), 4, "New!");
    WriteFile(dir.Sub("Test.qtx"), PackSummaryText(newer));
    WriteFile(dir.Sub("Images/I_0_0_0.jpg"), "a newer picture");
    fs::create_directories(dir.Sub(".kvizor-undo-journal"));
    WriteFile(dir.Sub(".kvizor-undo-journal/0"), PackSummaryText(FixtureSummary()));
    WriteFile(dir.Sub(".kvizor-undo-journal/1"), jpeg);
    // Writes a digest the way the journal does: the size in decimal, a space and the hash as 16
    // hexadecimal digits with leading zeros. The longest result is 20 + 1 + 16 characters and the
    // closing zero, 38 bytes, which fits the buffer.
    auto digest = [](const std::string& bytes) {
      const FileDigest d = DigestOf(bytes);
      char buf[48];
      std::snprintf(buf, sizeof buf, "%llu %016llx", static_cast<unsigned long long>(d.size),
                    static_cast<unsigned long long>(d.hash));
      return std::string(buf);
    };
    // A "keep" line names the journal file holding the old bytes, "1" for the picture and "0" for
    // the project, with their digest; the dash stands for Test.htm, which did not exist before the
    // save. The "made" lines give digests of the new files, matching what was just written in
    // their place.
    WriteFile(dir.Sub(".kvizor-undo-journal/journal"),
              "kvizor save journal 2\nproject Test\nimages 1\nkeep 1 1 " + digest(jpeg) + " I_0_0_0.jpg\nkeep 0 0 " +
                  digest(PackSummaryText(FixtureSummary())) + " Test.qtx\nkeep 0 - 0 0000000000000000 Test.htm\nend\n" +
                  "made 1 " + digest("a newer picture") + " I_0_0_0.jpg\nmade 0 " + digest(PackSummaryText(newer)) +
                  " Test.qtx\n");
    // A half-written temporary file, as a killed save leaves it. The journal does not list it, so
    // it has to be recognised by its name.
    WriteFile(dir.Sub("Images/.I_0_0_0.jpg.77.3.abc.tmp"), "half");

    CliRun r = RunCli(std::string(verb) + " " + Quote(dir.Sub("Test.qtx")), dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The whole of stderr is compared, so the rollback is reported once and nothing else is, and
    // the exit code above stays 0.
    EXPECT_EQ(r.err, Cp1251ToUtf8(RolledBackSaveMessage()) + "\n");
    if (std::string(verb) == "summary") {
      EXPECT_EQ(r.out, FixtureSummary());
    }
    // Holds for both verbs: summary leaves the restored project alone, and generate writes it
    // again from the restored text, not from the newer one.
    EXPECT_EQ(UnpackPackedCode(ReadFile(dir.Sub("Test.qtx"))).value(), FixtureSummary());
    EXPECT_EQ(ReadFile(dir.Sub("Images/I_0_0_0.jpg")), jpeg);
    EXPECT_FALSE(fs::exists(dir.Sub(".kvizor-undo-journal")));
    EXPECT_FALSE(fs::exists(dir.Sub("Images/.I_0_0_0.jpg.77.3.abc.tmp")));
    // Said once: the next run has nothing to roll back.
    EXPECT_EQ(RunCli(std::string(verb) + " " + Quote(dir.Sub("Test.qtx")), dir.path()).err, "");
  }
}

TEST_F(CliTest, ReportOfAJournal) {
  const std::string header = "\xEF\xBB\xBF"
      "Получено,Ученик,Страница,Верно,Вопросов,Процент,Оценка,Секунд,Ошибок,Адрес,Компьютер,Неверные вопросы\r\n";
  // One pupil with one of two questions right; the last column says that question 2 was the wrong
  // one. In the fixture that is "Столица? ", which the report is expected to show without its
  // trailing space.
  WriteFile(dir.Sub("results.csv"), header + "2027-01-02T10:00:00+03:00,Аня,Test.htm,1,2,50,g3,40,,192.0.2.1,,2\r\n");
  CliRun made = RunCli("report " + Quote(dir.Sub("results.csv")) + " --out " + Quote(dir.Sub("r.html")), dir.path());
  EXPECT_EQ(made.exitCode, 0) << made.err;
  const std::string html = ReadFile(dir.Sub("r.html"));
  EXPECT_NE(html.find("<td class=\"pupil\">Аня</td>"), std::string::npos);
  // The project beside the journal names the question.
  EXPECT_NE(html.find("<td class=\"title\">Столица?</td>"), std::string::npos);

  // Another program's table, with semicolons and other column names. It is turned down with 2,
  // like a damaged project, and no report file is created.
  WriteFile(dir.Sub("other.csv"), "Имя;Оценка\r\nАня;5\r\n");
  CliRun foreign = RunCli("report " + Quote(dir.Sub("other.csv")) + " --out " + Quote(dir.Sub("o.html")), dir.path());
  EXPECT_EQ(foreign.exitCode, 2);
  EXPECT_NE(foreign.err.find("не журнал результатов"), std::string::npos) << foreign.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Sub("o.html")));
  for (const char* wrong : {"report", "report results.csv", "report a.csv --out", "report a.csv --out x --bogus"})
    EXPECT_EQ(RunCli(wrong, dir.path()).exitCode, 64) << wrong;
  // Never over its own journal.
  const std::string journal = ReadFile(dir.Sub("results.csv"));
  // The extra "/./" spells the same file differently, so comparing the two arguments as text would
  // not notice that the output is the journal itself.
  EXPECT_EQ(RunCli("report " + Quote(dir.Sub("results.csv")) + " --out " + Quote(dir.path() + "/./results.csv"),
                   dir.path()).exitCode, 64);
  EXPECT_EQ(ReadFile(dir.Sub("results.csv")), journal);
}

}  // namespace
}  // namespace kvizor
