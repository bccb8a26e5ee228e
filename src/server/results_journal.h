#pragma once
// The teacher's journal of pupils' results: what a pupil's browser reports at the end of a test, checked
// and appended as one CSV line that a spreadsheet opens with its Cyrillic intact.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "document/result.h"

namespace kvizor::server {

// Where browsers post results; no test folder can hold a name under it.
inline constexpr std::string_view kResultPath = "/.kvizor/result";

// A result as the browser reports it. Texts are UTF-8, already cut to their limits.
struct PupilResult {
  std::string page;
  std::string pupil;
  int right = 0;
  int questions = 0;
  int percent = 0;
  std::string grade;
  int seconds = 0;
  std::optional<int> errors;  // only the pages that count errors report them
  std::vector<int> wrong;     // numbers of the questions answered wrong, where the page lets that be seen
  // The page's own name for this result, the same in every retry of its sending, so that a result whose
  // confirmation was lost on the way is not written twice; empty when the page gives none.
  std::string sendId;
};

// A result as the server took it: who sent it, from where, when.
struct ReceivedResult {
  PupilResult result;
  std::string clientAddress;
  std::string clientHost;  // empty when the name is not known
  std::time_t receivedAt = 0;
};

// Parses an application/x-www-form-urlencoded body (page, pupil, right, questions, percent, grade, seconds,
// errors, wrong as comma-separated numbers, id: up to 32 letters and digits). Nothing for a body that is not such a result: missing or
// non-numeric counts, counts that do not fit together, an empty pupil name, text that is not UTF-8.
std::optional<PupilResult> ParseResultBody(std::string_view body);

// One cell of a CSV row: quoted where it must be, and with a leading apostrophe where a spreadsheet would
// otherwise take the text for a formula ("=", "+", "-", "@"), or where the text starts with an apostrophe
// itself, so that reading it back can tell the two apart.
std::string CsvCell(std::string_view utf8);

// A time as the journal writes it: local time, ISO 8601 with the offset ("2027-01-02T10:00:00+03:00").
std::string JournalTime(std::time_t t);

// The journal's header row (no line break), in the column order of every line.
const std::string& JournalHeader();

// The line for one result (CR LF at its end).
std::string JournalLine(const PupilResult& r, std::string_view clientAddress, std::string_view clientHost,
                        std::time_t receivedAt);

// A row read back from a journal, for the teacher's list. Texts as the journal holds them, except that
// the apostrophe put before a leading "=", "+", "-" or "@" is gone again.
struct JournalRow {
  std::string receivedAt, pupil, page, percent, grade;
  // The rest of what the class report needs; "wrong" is the list of question numbers, space-separated.
  std::string right, questions, seconds, wrong;
};
// Reads the rows of a journal file back (a torn last line is skipped), each cell as the pupil's page sent
// it; empty when there is no file.
std::vector<JournalRow> ReadJournal(const std::string& path);

// Appends results to one file. Lines are handed to one writer thread, which writes what has gathered
// in one go and flushes it to disk before it confirms any of it (a lesson's results arrive in bursts,
// and one flush per line would make every pupil wait for all the others' flushes); a killed server
// leaves every line it confirmed whole, and earlier lines are never rewritten.
//
// The teacher may open the file in a spreadsheet and save it there, which puts a new file in its place.
// Before each write the writer makes sure the path still names the file it holds; if not, it goes on
// in what is there now when that is a results journal, else in a new journal beside it
// ("results-2.csv", ...), and says so through the notice. A confirmed line is in the file the teacher
// will open.
class ResultsJournal {
 public:
  // Opens (and, when new or empty, starts with the byte-order mark and the header) the journal at `path`.
  // An existing file whose first line is not the journal's header is refused and left as it is; of a
  // journal only a torn last line is cut, the one a killed server may leave.
  static Result<std::unique_ptr<ResultsJournal>> Open(const std::string& path);
  ~ResultsJournal();  // writes what was handed over before it, then stops the writer
  ResultsJournal(const ResultsJournal&) = delete;
  ResultsJournal& operator=(const ResultsJournal&) = delete;

  // Writes the line and returns once it is on disk (or has failed).
  Status Append(const PupilResult& r, std::string_view clientAddress, std::string_view clientHost,
                std::time_t receivedAt);
  // Hands a whole line (JournalLine) to the writer; `done` runs on the writer's thread once the line's
  // batch is on disk, or with the failure that kept it out of the file.
  void AppendLine(std::string line, std::function<void(Status)> done);

  // The file written to now (UTF-8); another than the opened one after a replacement.
  std::string Path() const;
  // Told, on the writer's thread, when the journal moves to another file: the path that was replaced by
  // a file that is no journal, and the path written to from now on (UTF-8).
  using MoveNotice = std::function<void(const std::string& replaced, const std::string& now)>;
  void SetNotice(MoveNotice notice);
  // Whether the file with this device and inode holds this journal's results: the one written to now, or
  // what stands at a path it has written to (a spreadsheet's copy of the results). No such file is served.
  bool IsJournalFile(std::uint64_t device, std::uint64_t inode) const;

 private:
  struct Pending {
    std::string line;
    std::function<void(Status)> done;
  };
  ResultsJournal(std::string path, int fd);
  void Run();
  Status WriteBatch(const std::string& bytes);
  // Makes sure fd_ is the file at path_, moving as the class comment says; false when no file is left.
  Status FollowPath();

  mutable std::mutex mutex_;  // path_, fd_, known_, knownPaths_, atPaths_, notice_
  std::string path_;
  int fd_;
  // Under mutex_: what stands at every known path now, as the last look found it.
  void RefreshIdentities() const;

  // The file written to now, as device and inode: held open, so no other file can take its number.
  std::pair<std::uint64_t, std::uint64_t> known_;
  std::vector<std::string> knownPaths_;  // every path written to
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> atPaths_;
  // The inodes of known_ and atPaths_, read without the lock: every served file is asked about, and
  // nearly all of them are no journal. Zero is a free place; with more than fit, every question locks.
  static constexpr int kQuickInodes = 8;
  mutable std::atomic<std::uint64_t> quickInodes_[kQuickInodes] = {};
  mutable std::atomic<bool> tooManyForQuick_{false};
  mutable std::atomic<std::int64_t> refreshedAt_{0};  // steady clock, ns
  MoveNotice notice_;

  std::mutex queueMutex_;
  std::condition_variable wake_;
  std::vector<Pending> queue_;
  bool stopping_ = false;
  std::thread writer_;
};

// A journal's text read whole: whether its first line is a journal's header, and the lines that are not
// whole rows (a torn last line, a line of the wrong shape), which are left out of `rows`.
struct JournalContents {
  bool isJournal = false;
  std::vector<JournalRow> rows;
  std::size_t damagedLines = 0;
};
// The columns are found by their names in the header, so a journal with a column more still reads.
JournalContents ParseJournal(std::string_view text);

}  // namespace kvizor::server
