// The results journal: what a browser may post, how a line is written, and that a kill leaves every
// confirmed line readable.

#include "server/results_journal.h"
#include "server/results_board.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gtest/gtest.h>

#include "document/file_io.h"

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

  // The edges a page reaches every day: a perfect score, the last question wrong, every question wrong.
  const struct {
    const char* body;
    int right;
    std::vector<int> wrong;
  } edges[] = {
      {"page=p&pupil=a&right=4&questions=4&percent=100&seconds=3", 4, {}},
      {"page=p&pupil=a&right=3&questions=4&percent=75&seconds=3&wrong=4", 3, {4}},
      {"page=p&pupil=a&right=0&questions=2&percent=0&seconds=3&wrong=1,2", 0, {1, 2}},
  };
  for (const auto& e : edges) {
    auto r = ParseResultBody(e.body);
    ASSERT_TRUE(r) << e.body;
    EXPECT_EQ(r->right, e.right) << e.body;
    EXPECT_EQ(r->wrong, e.wrong) << e.body;
  }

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
  EXPECT_EQ(CsvCell("'=1+1"), "''=1+1");    // so that reading back can tell it from "=1+1"
}

TEST(ResultsJournal, TheListShowsWhatThePupilTyped) {
  Scratch s;
  const std::string path = s.dir + "/results.csv";
  const char* names[] = {"=1+1", "'=1+1", "'", "''x", "-5", "'Пётр"};
  {
    auto j = ResultsJournal::Open(path);
    ASSERT_TRUE(j.ok());
    auto r = ParseResultBody(kGood);
    for (const char* name : names) {
      r->pupil = name;
      ASSERT_FALSE(j.value()->Append(*r, "192.0.2.7", "", 1'800'000'000));
    }
  }
  const auto rows = ReadJournal(path);
  ASSERT_EQ(rows.size(), std::size(names));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].pupil, names[i]);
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


// A file that is there before the journal is opened on it.
struct Existing {
  const char* what;
  std::string bytes;
  bool journal;         // taken as a journal
  std::string after;    // what it holds once opened, when taken
};

TEST(ResultsJournal, OnlyAJournalIsTakenAndOnlyItsTornLastLineCut) {
  const std::string header = JournalHeader() + "\r\n";
  const std::string bom = "\xEF\xBB\xBF";
  const std::string line = "2027-01-02T10:00:00+03:00,Иванов,a.htm,1,2,50,g,3,,192.0.2.1,,\r\n";
  std::string binary;
  for (int i = 0; i < 2988; ++i) binary.push_back(static_cast<char>((i * 37) % 256));
  const std::string longTail(200 * 1024, 'x');  // more than one block read from the end
  const Existing cases[] = {
      {"notes without a last line break", "Купить хлеб.\nПозвонить завучу в среду", false, ""},
      {"a binary file", binary, false, ""},
      {"another table", "Фамилия,Оценка\r\nИванов,5\r\n", false, ""},
      {"a header that differs", bom + "Получено,Ученик\r\n" + line, false, ""},
      {"a journal", bom + header + line, true, bom + header + line},
      {"a journal a spreadsheet saved", header + line, true, header + line},
      {"a journal with a torn last line", bom + header + line + "2027-01-02T10:01", true, bom + header + line},
      {"a torn line longer than a block", bom + header + line + longTail, true, bom + header + line},
      {"a torn header", bom + header.substr(0, 20), true, bom + header},
      {"an empty file", "", true, bom + header},
  };
  for (const Existing& c : cases) {
    Scratch s;
    const std::string path = s.dir + "/results.csv";
    std::ofstream(path, std::ios::binary) << c.bytes;
    auto j = ResultsJournal::Open(path);
    EXPECT_EQ(j.ok(), c.journal) << c.what;
    if (!j.ok()) {
      EXPECT_NE(j.error().Describe().find("is not a journal of results"), std::string::npos) << c.what;
    }
    j = Failure{};  // closed before the file is read back
    EXPECT_EQ(Slurp(path), c.journal ? c.after : c.bytes) << c.what;
  }
}

// Saves `bytes` over path as a spreadsheet does: a new file renamed over the old one.
void SaveAsSpreadsheet(const std::string& path, const std::string& bytes) {
  std::ofstream(path + ".tmp", std::ios::binary) << bytes;
  std::filesystem::rename(path + ".tmp", path);
}

TEST(ResultsJournal, AJournalReplacedWhileOpenIsFollowed) {
  Scratch s;
  const std::string path = s.dir + "/results.csv";
  auto opened = ResultsJournal::Open(path);
  ASSERT_TRUE(opened.ok());
  ResultsJournal& j = *opened.value();
  std::vector<std::string> notices;
  j.SetNotice([&](const std::string& replaced, const std::string& now) { notices.push_back(replaced + " > " + now); });
  auto r = ParseResultBody(kGood);
  auto append = [&](const char* pupil) {
    r->pupil = pupil;
    return j.Append(*r, "192.0.2.7", "", 1'800'000'000).ok();
  };
  ASSERT_TRUE(append("Первый"));

  // Saved back as a journal (without its mark, its last line break dropped): the next line goes into it.
  const std::string edited = JournalHeader() + "\r\nпоправлено учителем";
  SaveAsSpreadsheet(path, edited);
  ASSERT_TRUE(append("Второй"));
  std::string text = Slurp(path);
  EXPECT_EQ(text.substr(0, edited.size() + 2), edited + "\r\n");
  EXPECT_NE(text.find(",Второй,"), std::string::npos);
  EXPECT_TRUE(notices.empty());

  // Saved as something else: left alone, and a new journal beside it says so.
  SaveAsSpreadsheet(path, "PK\x03\x04 a workbook");
  ASSERT_TRUE(append("Третий"));
  EXPECT_EQ(Slurp(path), "PK\x03\x04 a workbook");
  const std::string second = s.dir + "/results-2.csv";
  EXPECT_EQ(j.Path(), second);
  ASSERT_EQ(ReadJournal(second).size(), 1u);
  EXPECT_EQ(ReadJournal(second)[0].pupil, "Третий");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], path + " > " + second);

  // The new one replaced in turn: on to the next number, not "results-2-2.csv".
  SaveAsSpreadsheet(second, "not a journal");
  ASSERT_TRUE(append("Четвёртый"));
  EXPECT_EQ(j.Path(), s.dir + "/results-3.csv");
  EXPECT_EQ(Slurp(second), "not a journal");

  // Deleted: a new journal where it was.
  std::filesystem::remove(s.dir + "/results-3.csv");
  ASSERT_TRUE(append("Пятый"));
  ASSERT_EQ(ReadJournal(s.dir + "/results-3.csv").size(), 1u);

  // Every file that held results is the journal's, whatever its name, and nothing else is.
  for (const std::string& p : {path, second, s.dir + "/results-3.csv"}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_TRUE(j.IsJournalFile(st.st_dev, st.st_ino)) << p;
  }
  std::ofstream(s.dir + "/other.csv") << "x";
  struct stat other {};
  ASSERT_EQ(::stat((s.dir + "/other.csv").c_str(), &other), 0);
  EXPECT_FALSE(j.IsJournalFile(other.st_dev, other.st_ino));
}

// Fails the n-th file-system call of the journal (1-based); 0 fails none. Counts the flushes.
class FaultyJournalDisk : public sys::Hook {
 public:
  int Before(const sys::Call& call) override {
    const int n = ++calls;
    if (call.kind == sys::CallKind::Fsync) ++flushes;
    if (call.kind == sys::CallKind::Write && holdFirstWrite.exchange(false)) {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return release; });
    }
    return n == failAt ? EIO : 0;
  }
  void Release() {
    std::lock_guard lock(mutex);
    release = true;
    released.notify_all();
  }
  std::atomic<int> calls{0}, flushes{0};
  int failAt = 0;
  std::atomic<bool> holdFirstWrite{false};
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
};

struct HookScope {
  explicit HookScope(sys::Hook* hook) { sys::SetHook(hook); }
  ~HookScope() { sys::SetHook(nullptr); }
};

TEST(ResultsJournal, AFailureAtAnyCallLeavesOnlyConfirmedLines) {
  for (int failAt = 1;; ++failAt) {
    Scratch s;
    const std::string path = s.dir + "/results.csv";
    FaultyJournalDisk disk;
    disk.failAt = failAt;
    std::vector<std::string> confirmed;
    bool opened = false;
    {
      HookScope scope(&disk);
      auto j = ResultsJournal::Open(path);
      opened = j.ok();
      if (opened) {
        auto r = ParseResultBody(kGood);
        for (int i = 0; i < 3; ++i) {
          r->pupil = "Ученик " + std::to_string(i);
          if (j.value()->Append(*r, "192.0.2.7", "", 1'800'000'000).ok()) confirmed.push_back(r->pupil);
        }
      }
    }
    if (opened) {
      // Every line the journal confirmed is there, and nothing it did not.
      const auto rows = ReadJournal(path);
      ASSERT_EQ(rows.size(), confirmed.size()) << "failing call " << failAt;
      for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].pupil, confirmed[i]);
      const std::string text = Slurp(path);
      EXPECT_EQ(text.back(), '\n') << "failing call " << failAt;
    }
    // The journal opens again and takes the next line after whatever the failure left.
    auto again = ResultsJournal::Open(path);
    ASSERT_TRUE(again.ok()) << "failing call " << failAt;
    ASSERT_FALSE(again.value()->Append(*ParseResultBody(kGood), "192.0.2.7", "", 1'800'000'000));
    again = Failure{};
    EXPECT_EQ(ReadJournal(path).size(), confirmed.size() + 1) << "failing call " << failAt;
    if (failAt > disk.calls) break;  // no call was failed: every step has been tried
  }
}

TEST(ResultsJournal, LinesThatArriveTogetherShareOneFlush) {
  Scratch s;
  const std::string path = s.dir + "/results.csv";
  auto j = ResultsJournal::Open(path);
  ASSERT_TRUE(j.ok());
  FaultyJournalDisk disk;
  disk.holdFirstWrite = true;  // the first line's write waits until all the others are handed over
  constexpr int kLines = 50;
  std::mutex m;
  std::condition_variable cv;
  int done = 0, ok = 0;
  {
    HookScope scope(&disk);
    auto r = ParseResultBody(kGood);
    for (int i = 0; i < kLines; ++i) {
      r->pupil = "Ученик " + std::to_string(i);
      j.value()->AppendLine(JournalLine(*r, "192.0.2.7", "", 1'800'000'000), [&](Status st) {
        std::lock_guard lock(m);
        ++done;
        ok += st.ok();
        cv.notify_all();
      });
    }
    disk.Release();
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done == kLines; });
  }
  EXPECT_EQ(ok, kLines);
  // Whatever came with the first line, then all the rest at once.
  EXPECT_LE(disk.flushes.load(), 2);
  const auto rows = ReadJournal(path);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(rows[i].pupil, "Ученик " + std::to_string(i));
}

}  // namespace
}  // namespace kvizor::server
