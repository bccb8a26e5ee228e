#pragma once
// The teacher's journal of pupils' results: what a pupil's browser reports at the end of a test, checked
// and appended as one CSV line that a spreadsheet opens with its Cyrillic intact.

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
// otherwise take the text for a formula ("=", "+", "-", "@").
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
// Reads the rows of a journal file back (a torn last line is skipped); empty when there is no file.
std::vector<JournalRow> ReadJournal(const std::string& path);

// Appends results to one file. Each line goes out in one write and is flushed to disk before Append
// returns, so a killed server leaves every line it confirmed whole; earlier lines are never rewritten.
class ResultsJournal {
 public:
  // Opens (and, when new or empty, starts with the byte-order mark and the header) the journal at `path`.
  static Result<std::unique_ptr<ResultsJournal>> Open(const std::string& path);
  ~ResultsJournal();
  ResultsJournal(const ResultsJournal&) = delete;
  ResultsJournal& operator=(const ResultsJournal&) = delete;

  Status Append(const PupilResult& r, std::string_view clientAddress, std::string_view clientHost,
                std::time_t receivedAt);
  const std::string& Path() const { return path_; }

 private:
  ResultsJournal(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_;
  std::mutex mutex_;  // the server's workers append from several threads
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
