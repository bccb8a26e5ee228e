// The results journal: what a browser may post, how a line is written, and that a kill leaves every
// confirmed line readable.

#include "server/results_journal.h"
#include "server/results_board.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kvizor::server {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Scratch {
  Scratch() {
    char tmpl[] = "/tmp/kvizor-journal-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string dir;
};

constexpr const char* kGood = "page=Fizika.htm&pupil=%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2+%D0%9F%D1%91%D1%82%D1%80"
                              "&right=3&questions=4&percent=75&grade=%D0%A5%D0%BE%D1%80%D0%BE%D1%88%D0%BE."
                              "&seconds=95&errors=1&wrong=2";

TEST(ResultsJournal, ParsesAResultAndRefusesWhatIsNotOne) {
  auto r = ParseResultBody(kGood);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->pupil, "Иванов Пётр");
  EXPECT_EQ(r->page, "Fizika.htm");
  EXPECT_EQ(r->right, 3);
  EXPECT_EQ(r->questions, 4);
  EXPECT_EQ(r->percent, 75);
  EXPECT_EQ(r->grade, "Хорошо.");
  EXPECT_EQ(r->errors, 1);
  EXPECT_EQ(r->wrong, std::vector<int>{2});

  const std::string base = "page=p&right=1&questions=2&percent=50&grade=g&seconds=3";
  const char* refused[] = {
      "",                                                                  // nothing at all
      "page=p&right=1&questions=2&percent=50&grade=g&seconds=3",           // no pupil
      "page=p&pupil=+++&right=1&questions=2&percent=50&seconds=3",         // a name of spaces
      "page=p&pupil=a&right=3&questions=2&percent=50&seconds=3",           // more right than asked
      "page=p&pupil=a&right=1&questions=0&percent=50&seconds=3",           // no questions
      "page=p&pupil=a&right=1&questions=2&percent=101&seconds=3",          // past 100 %
      "page=p&pupil=a&right=-1&questions=2&percent=50&seconds=3",          // a sign
      "page=p&pupil=a&right=1x&questions=2&percent=50&seconds=3",          // not a number
      "page=p&pupil=a&right=1&questions=2&percent=50&seconds=3&pupil=b",   // a field twice
      "page=p&pupil=%FF&right=1&questions=2&percent=50&seconds=3",         // not UTF-8
      "page=p&pupil=a%2&right=1&questions=2&percent=50&seconds=3",         // a cut escape
      "page=p&pupil=a&right=1&questions=2&percent=50&seconds=3&wrong=3",   // a question that is not there
      "page=p&pupil=a&right=1&questions=2&percent=50&seconds=99999999999", // does not fit
  };
  for (const char* body : refused) EXPECT_FALSE(ParseResultBody(body)) << body;
  (void)base;

  // A long name is cut, control characters become spaces.
  auto longName = ParseResultBody("page=p&pupil=" + std::string(500, 'x') + "%0Ay&right=1&questions=2&percent=50&seconds=3");
  ASSERT_TRUE(longName);
  EXPECT_EQ(longName->pupil.size(), 80u);
  auto control = ParseResultBody("page=p&pupil=a%0D%0Ab&right=1&questions=2&percent=50&seconds=3");
  ASSERT_TRUE(control);
  EXPECT_EQ(control->pupil, "a  b");
}

TEST(ResultsJournal, CellsNeverRunAsFormulasAndKeepTheirCommas) {
  EXPECT_EQ(CsvCell("Иванов"), "Иванов");
  EXPECT_EQ(CsvCell("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\"");
  EXPECT_EQ(CsvCell("+1"), "'+1");
  EXPECT_EQ(CsvCell("-2"), "'-2");
  EXPECT_EQ(CsvCell("@SUM(A1)"), "'@SUM(A1)");
  EXPECT_EQ(CsvCell("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvCell("a;b"), "\"a;b\"");  // spreadsheets set to a Russian locale split at semicolons
}

TEST(ResultsJournal, AppendsLinesAfterTheHeaderAndReadsThemBack) {
  Scratch s;
  const std::string path = s.dir + "/results.csv";
  {
    auto j = ResultsJournal::Open(path);
    ASSERT_TRUE(j.ok()) << j.error().Describe();
    auto r = ParseResultBody(kGood);
    ASSERT_FALSE(j.value()->Append(*r, "192.0.2.7", "pc-7", 1'800'000'000));
    r->pupil = "=cmd|' /C calc'!A0";
    ASSERT_FALSE(j.value()->Append(*r, "192.0.2.8", "pc-8", 1'800'000'060));
  }
  const std::string text = Slurp(path);
  ASSERT_EQ(text.rfind("\xEF\xBB\xBF" + JournalHeader() + "\r\n", 0), 0u);
  EXPECT_NE(text.find(",Иванов Пётр,Fizika.htm,3,4,75,Хорошо.,95,1,192.0.2.7,pc-7,2\r\n"), std::string::npos);
  EXPECT_NE(text.find(",'=cmd|' /C calc'!A0,"), std::string::npos);

  // Reopening appends after what is there; nothing earlier is rewritten.
  {
    auto j = ResultsJournal::Open(path);
    ASSERT_TRUE(j.ok());
    ASSERT_FALSE(j.value()->Append(*ParseResultBody(kGood), "192.0.2.9", "", 1'800'000'120));
  }
  const std::string after = Slurp(path);
  EXPECT_EQ(after.substr(0, text.size()), text);
  const auto rows = ReadJournal(path);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].pupil, "=cmd|' /C calc'!A0");  // shown as typed in the program's own list
  EXPECT_EQ(rows[2].percent, "75");
  EXPECT_EQ(rows[2].grade, "Хорошо.");
}

TEST(ResultsJournal, AKillDuringABurstLeavesEveryCompleteLineReadable) {
  Scratch s;
  const std::string path = s.dir + "/results.csv";
  for (int round = 0; round < 5; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto j = ResultsJournal::Open(path);
      if (!j.ok()) ::_exit(3);
      auto r = ParseResultBody(kGood);
      for (int i = 0; i < 100000; ++i) {
        r->pupil = "Ученик " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'z');
        if (j.value()->Append(*r, "192.0.2.1", "pc", 1'800'000'000 + i)) ::_exit(4);
      }
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(20000 + round * 7000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
  }
  // Each start cut the torn tail of the kill before it; the last kill's tail is cut by the next start.
  ASSERT_TRUE(ResultsJournal::Open(path).ok());
  const std::string text = Slurp(path);
  ASSERT_EQ(text.back(), '\n');
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  const auto rows = ReadJournal(path);
  EXPECT_EQ(rows.size() + 1, lines);  // every line but the header is a whole result
  EXPECT_GT(rows.size(), 10u);
  for (const auto& row : rows) EXPECT_EQ(row.pupil.rfind("Ученик ", 0), 0u) << row.pupil;
}

TEST(ResultsBoard, FollowsTheServedFolderAndReadsItsJournalBack) {
  Scratch s;
  std::filesystem::create_directories(s.dir + "/a");
  std::filesystem::create_directories(s.dir + "/b");
  auto r = ParseResultBody(kGood);
  ASSERT_TRUE(r);
  {
    ResultsBoard board;
    ASSERT_TRUE(board.Start(s.dir + "/a").ok());
    ASSERT_TRUE(board.Journal()->Append(*r, "192.0.2.7", "", 1'800'000'000).ok());
    board.Add(ReceivedResult{*r, "192.0.2.7", "", 1'800'000'000});
    ASSERT_EQ(board.Rows().size(), 1u);
    EXPECT_EQ(board.Rows()[0].pupil, "Иванов Пётр");
    EXPECT_EQ(board.Rows()[0].percent, "75");
    // Another folder served: its own journal, its own list.
    ASSERT_TRUE(board.Start(s.dir + "/b").ok());
    EXPECT_TRUE(board.Rows().empty());
    EXPECT_TRUE(std::filesystem::exists(s.dir + "/b/results.csv"));
    board.Stop();
    EXPECT_FALSE(board.Collecting());
  }
  // The program started again: the list is what the journal holds.
  ResultsBoard again;
  ASSERT_TRUE(again.Start(s.dir + "/a").ok());
  ASSERT_EQ(again.Rows().size(), 1u);
  EXPECT_EQ(again.Rows()[0].page, "Fizika.htm");
  EXPECT_EQ(again.Rows()[0].grade, "Хорошо.");
  // A folder the journal cannot go into says why and collects nothing.
  ResultsBoard nowhere;
  EXPECT_FALSE(nowhere.Start(s.dir + "/missing").ok());
  EXPECT_FALSE(nowhere.Collecting());
}

}  // namespace
}  // namespace kvizor::server
