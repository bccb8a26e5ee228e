#include "server/results_journal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/text_util.h"
#include "server/limits.h"
#include "server/http_request.h"

namespace kvizor::server {
namespace {

// A name or a grade longer than this is no pupil's name: cut, so a hostile post cannot bloat the journal.
constexpr std::size_t kMaxNameCodePoints = 80;
constexpr std::size_t kMaxPageCodePoints = 200;
constexpr std::size_t kMaxGradeCodePoints = 200;
// No test has more questions than the program allows, and nobody sits a test for a week.
constexpr int kMaxQuestions = 1000;
constexpr int kMaxSeconds = 7 * 24 * 3600;

// Valid UTF-8 with control characters turned into spaces, cut to `limit` code points; nothing when the
// bytes are not UTF-8.
std::optional<std::string> CleanText(std::string_view s, std::size_t limit) {
  std::string out;
  std::size_t pos = 0, count = 0;
  while (pos < s.size() && count < limit) {
    auto cp = DecodeUtf8(s, pos);
    if (!cp) return std::nullopt;
    // U+2028 and U+2029 are line breaks too. ReadJournal cuts the file at line feeds before it
    // looks at quotes, so a line feed kept inside a name would tear its row in two.
    if (*cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0) || *cp == 0x2028 || *cp == 0x2029) cp = U' ';
    AppendUtf8(out, *cp);
    ++count;
  }
  // Trim the ends: a name is compared by the teacher's eye.
  const std::size_t first = out.find_first_not_of(' ');
  // Text of spaces only becomes an empty string, not a failure: the caller refuses that for a
  // pupil or page but accepts it for a grade.
  if (first == std::string::npos) return std::string();
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A missing field, one that does not parse and one above max all come out as nothing, so the
// caller has a single test to make.
std::optional<int> Count(const std::optional<std::string>& text, int max) {
  if (!text) return std::nullopt;
  auto n = ParseWholeNumber(*text);
  if (!n || *n > max) return std::nullopt;
  return n;
}

std::string LocalIsoTime(std::time_t t) {
  std::tm local{};
  // Append builds its line before it takes the lock, so several threads may be here at once;
  // localtime's shared buffer would not do.
  localtime_r(&t, &local);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
  // ISO 8601 wants the offset as +hh:mm.
  std::string s(buf);
  // "%z" gives "+0300"; the colon goes in before the last two digits, making "+03:00".
  if (s.size() >= 5) s.insert(s.size() - 2, ":");
  return s;
}

Status WriteAll(int fd, std::string_view bytes, const std::string& path) {
  if (!kvizor::WriteAll(fd, bytes)) return ErrnoFailure(path);
  return std::nullopt;
}

// Splits one line into cells, undoing CsvCell's quoting: a,"b,""c""" gives the cells a and b,"c".
// A carriage return outside quotes is dropped, which removes the one before the line break.
// complete is false when a quote is still open at the end.
std::vector<std::string> SplitCsvLine(const std::string& line, bool& complete) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back().push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back().push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      cells.emplace_back();
    } else if (c != '\r') {
      cells.back().push_back(c);
    }
  }
  complete = !quoted;
  return cells;
}

bool NeedsApostrophe(char first) { return first == '=' || first == '+' || first == '-' || first == '@' || first == '\''; }

// The cell as the pupil's page sent it: CsvCell's apostrophe taken off again.
std::string Unneutralised(const std::string& cell) {
  if (cell.size() >= 2 && cell[0] == '\'' && NeedsApostrophe(cell[1])) return cell.substr(1);
  return cell;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Read from the end of a journal at a time, looking for its last line break.
constexpr std::size_t kTailBlockBytes = 64 * 1024;

// How the start of a file reads as a journal.
enum class JournalStart { kJournal, kTornHeader, kOther };

JournalStart ClassifyStart(std::string_view start, bool wholeFile) {
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) start.remove_prefix(kByteOrderMark.size());
  const std::size_t end = start.find('\n');
  if (end == std::string_view::npos) {
    // A kill while the header itself was being written leaves a part of it and nothing else.
    const std::string whole = JournalHeader() + "\r\n";
    return wholeFile && whole.compare(0, start.size(), start) == 0 ? JournalStart::kTornHeader : JournalStart::kOther;
  }
  std::string_view line = start.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line == JournalHeader() ? JournalStart::kJournal : JournalStart::kOther;
}

// Where the file's last line break ends (0 when it has none), read backwards a block at a time.
std::optional<off_t> EndOfLastLine(int fd, off_t size) {
  std::string block;
  off_t end = size;
  while (end > 0) {
    const off_t from = end > static_cast<off_t>(kTailBlockBytes) ? end - static_cast<off_t>(kTailBlockBytes) : 0;
    block.resize(static_cast<std::size_t>(end - from));
    std::size_t got = 0;
    while (got < block.size()) {
      const ssize_t n = ::pread(fd, block.data() + got, block.size() - got, from + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      got += static_cast<std::size_t>(n);
    }
    const std::size_t at = block.rfind('\n');
    if (at != std::string::npos) return from + static_cast<off_t>(at) + 1;
    end = from;
  }
  return 0;
}

// A journal file as opened: its descriptor and whether it must still get its header.
struct OpenedJournal {
  int fd = -1;
  std::uint64_t device = 0, inode = 0;
};

enum class OpenMode {
  kStart,   // the server starts: a torn last line is cut
  kFollow,  // a file put in the journal's place while serving: a last line without a break is completed
};

// Opens `path` as a journal. `refused` is set (and nothing is changed) when a file is there that is no
// journal.
Result<OpenedJournal> OpenJournalFile(const std::string& path, OpenMode mode, bool* refused) {
  if (refused) *refused = false;
  const int fd = sys::OpenAt(AT_FDCWD, path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return ErrnoFailure(path);
  auto fail = [&](Failure f) {
    sys::Close(fd);
    return f;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(ErrnoFailure(path));
  if (!S_ISREG(st.st_mode)) {
    if (refused) *refused = true;
    return fail(Failure{path, "not a regular file"});
  }
  off_t size = st.st_size;
  if (size > 0) {
    std::string start;
    start.resize(static_cast<std::size_t>(std::min<off_t>(size, 4096)));
    const ssize_t n = ::pread(fd, start.data(), start.size(), 0);
    if (n < 0) return fail(ErrnoFailure(path));
    start.resize(static_cast<std::size_t>(n));
    const JournalStart kind = ClassifyStart(start, static_cast<off_t>(start.size()) == size);
    if (kind == JournalStart::kOther) {
      if (refused) *refused = true;
      return fail(Failure{path, "is not a journal of results (its first line is not the journal's header); "
                                "it is left as it is"});
    }
    if (kind == JournalStart::kTornHeader) {
      if (::ftruncate(fd, 0) != 0) return fail(ErrnoFailure(path));
      size = 0;
    } else {
      const std::optional<off_t> end = EndOfLastLine(fd, size);
      if (!end) return fail(ErrnoFailure(path));
      if (*end != size && mode == OpenMode::kStart) {
        // A server killed in the middle of a line left a tail that was never confirmed to anybody: it
        // goes, so the journal holds whole lines only.
        if (::ftruncate(fd, *end) != 0) return fail(ErrnoFailure(path));
      } else if (*end != size) {
        // What a spreadsheet saved is whole; the next line must not continue its last.
        if (Status s = WriteAll(fd, "\r\n", path)) return fail(*s);
      }
    }
  }
  if (size == 0) {
    const std::string start = std::string(kByteOrderMark) + JournalHeader() + "\r\n";
    if (Status s = WriteAll(fd, start, path)) return fail(*s);
  }
  if (sys::Fsync(fd) != 0) return fail(ErrnoFailure(path));
  return OpenedJournal{fd, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// "results-2.csv" for "results.csv" and n = 2, in the same folder.
std::string NumberedBeside(const std::string& path, int n) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

// Journals tried beside a replaced one before giving up.
constexpr int kMaxNumberedJournals = 1000;

std::string StripNumber(const std::string& path) {
  // results-3.csv, moved on again, goes on to results-4.csv rather than results-3-2.csv.
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  std::size_t dash = path.rfind('-', dot);
  if (dash == std::string::npos || dash < nameStart || dash + 1 >= dot ||
      path.find_first_not_of("0123456789", dash + 1) < dot)
    return path;
  return path.substr(0, dash) + path.substr(dot);
}

}  // namespace

std::optional<PupilResult> ParseResultBody(std::string_view body) {
  std::optional<std::string> page, pupil, right, questions, percent, grade, seconds, errors, wrong, id;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    std::size_t amp = body.find('&', pos);
    if (amp == std::string_view::npos) amp = body.size();
    const std::string_view pair = body.substr(pos, amp - pos);
    pos = amp + 1;
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      auto key = DecodePercent(pair.substr(0, eq), PercentRule::FormValue);
      auto value = DecodePercent(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1),
                                 PercentRule::FormValue);
      if (!key || !value) return std::nullopt;
      std::optional<std::string>* slot = *key == "page" ? &page : *key == "pupil" ? &pupil : *key == "right" ? &right
                                        : *key == "questions" ? &questions : *key == "percent" ? &percent
                                        : *key == "grade" ? &grade : *key == "seconds" ? &seconds
                                        : *key == "errors" ? &errors : *key == "wrong" ? &wrong : *key == "id" ? &id : nullptr;
      if (slot) {
        if (*slot) return std::nullopt;  // a field twice: which one would the teacher believe?
        *slot = std::move(*value);
      }
    }
    if (amp == body.size()) break;
  }
  PupilResult r;
  auto q = Count(questions, kMaxQuestions);
  auto a = Count(right, kMaxQuestions);
  auto p = Count(percent, 100);
  auto s = Count(seconds, kMaxSeconds);
  if (!q || !a || !p || !s || *q == 0 || *a > *q) return std::nullopt;
  r.questions = *q;
  r.right = *a;
  r.percent = *p;
  r.seconds = *s;
  if (errors) {
    auto e = Count(errors, kMaxQuestions);
    if (!e) return std::nullopt;
    r.errors = *e;
  }
  auto cleanPupil = pupil ? CleanText(*pupil, kMaxNameCodePoints) : std::nullopt;
  auto cleanPage = page ? CleanText(*page, kMaxPageCodePoints) : std::nullopt;
  auto cleanGrade = CleanText(grade.value_or(""), kMaxGradeCodePoints);
  if (!cleanPupil || cleanPupil->empty() || !cleanPage || cleanPage->empty() || !cleanGrade) return std::nullopt;
  if (id) {
    if (id->empty() || id->size() > kMaxSendIdLength ||
        id->find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
      return std::nullopt;
    r.sendId = *id;
  }
  r.pupil = *cleanPupil;
  r.page = *cleanPage;
  r.grade = *cleanGrade;
  if (wrong && !wrong->empty()) {
    std::size_t at = 0;
    while (at <= wrong->size()) {
      std::size_t comma = wrong->find(',', at);
      if (comma == std::string::npos) comma = wrong->size();
      auto n = ParseWholeNumber(std::string_view(*wrong).substr(at, comma - at));
      if (!n || *n < 1 || *n > r.questions || r.wrong.size() >= static_cast<std::size_t>(r.questions)) return std::nullopt;
      r.wrong.push_back(*n);
      at = comma + 1;
      if (comma == wrong->size()) break;
    }
  }
  return r;
}

std::string CsvCell(std::string_view utf8) {
  std::string text(utf8);
  if (!text.empty() && NeedsApostrophe(text[0])) text.insert(0, "'");
  if (text.find_first_of(",\"\r\n;") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  return out + "\"";
}

std::string JournalTime(std::time_t t) { return LocalIsoTime(t); }

const std::string& JournalHeader() {
  static const std::string header =
      "Получено,Ученик,Страница,Верно,Вопросов,Процент,Оценка,Секунд,Ошибок,Адрес,Компьютер,Неверные вопросы";
  return header;
}

std::string JournalLine(const PupilResult& r, std::string_view clientAddress, std::string_view clientHost,
                        std::time_t receivedAt) {
  std::string wrong;
  // Joined with spaces, as "3 7", so the list stays one cell without quotes.
  for (std::size_t i = 0; i < r.wrong.size(); ++i) wrong += (i ? " " : "") + std::to_string(r.wrong[i]);
  std::string line = CsvCell(LocalIsoTime(receivedAt));
  for (const std::string& cell :
       {r.pupil, r.page, std::to_string(r.right), std::to_string(r.questions), std::to_string(r.percent), r.grade,
        std::to_string(r.seconds), r.errors ? std::to_string(*r.errors) : std::string(), std::string(clientAddress),
        std::string(clientHost), wrong})
    line += "," + CsvCell(cell);
  return line + "\r\n";
}

ResultsJournal::ResultsJournal(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
  knownPaths_.push_back(path_);
}

Result<std::unique_ptr<ResultsJournal>> ResultsJournal::Open(const std::string& path) {
  auto opened = OpenJournalFile(path, OpenMode::kStart, nullptr);
  if (!opened) return opened.error();
  std::unique_ptr<ResultsJournal> journal(new ResultsJournal(path, opened.value().fd));
  journal->known_ = {opened.value().device, opened.value().inode};
  journal->RefreshIdentities();
  // The writer takes no signal: those are for the threads the program chose (a server stopped by one
  // must not die of it on this thread instead). A thread starts with its creator's mask.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::optional<Failure> failed;
  try {
    journal->writer_ = std::thread([j = journal.get()] { j->Run(); });
  } catch (const std::system_error& e) {
    failed = Failure{path, std::string("thread: ") + e.what()};
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (failed) return *failed;
  return journal;
}

ResultsJournal::~ResultsJournal() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (writer_.joinable()) writer_.join();
  if (fd_ >= 0) sys::Close(fd_);
}

std::string ResultsJournal::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void ResultsJournal::SetNotice(MoveNotice notice) {
  std::lock_guard lock(mutex_);
  notice_ = std::move(notice);
}

namespace {
// What stands at a journal's path is looked at again at most this often while files are served, so that
// a spreadsheet's copy saved over the journal is hidden at once without a look-up per request.
constexpr std::chrono::milliseconds kIdentityRefresh{20};

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void ResultsJournal::RefreshIdentities() const {
  atPaths_.clear();
  for (const std::string& p : knownPaths_) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) atPaths_.emplace_back(st.st_dev, st.st_ino);
  }
  int slot = 0;
  auto put = [&](std::uint64_t inode) {
    if (slot < kQuickInodes) quickInodes_[slot++].store(inode, std::memory_order_relaxed);
  };
  put(known_.second);
  for (const auto& id : atPaths_) put(id.second);
  tooManyForQuick_.store(atPaths_.size() + 1 > static_cast<std::size_t>(kQuickInodes), std::memory_order_relaxed);
  for (; slot < kQuickInodes; ++slot) quickInodes_[slot].store(0, std::memory_order_relaxed);
}

bool ResultsJournal::IsJournalFile(std::uint64_t device, std::uint64_t inode) const {
  const std::int64_t now = SteadyNs();
  std::int64_t last = refreshedAt_.load(std::memory_order_relaxed);
  if (now - last >= std::chrono::nanoseconds(kIdentityRefresh).count() &&
      refreshedAt_.compare_exchange_strong(last, now)) {
    std::lock_guard lock(mutex_);
    RefreshIdentities();
  }
  bool maybe = tooManyForQuick_.load(std::memory_order_relaxed);
  for (const auto& q : quickInodes_) maybe = maybe || q.load(std::memory_order_relaxed) == inode;
  if (!maybe) return false;
  std::lock_guard lock(mutex_);
  if (known_.first == device && known_.second == inode) return true;
  // What stands at a journal's path: a spreadsheet's copy of the results holds them just the same.
  for (const auto& [d, i] : atPaths_)
    if (d == device && i == inode) return true;
  return false;
}

Status ResultsJournal::Append(const PupilResult& r, std::string_view clientAddress, std::string_view clientHost,
                              std::time_t receivedAt) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<Status> outcome;
  AppendLine(JournalLine(r, clientAddress, clientHost, receivedAt), [&](Status s) {
    std::lock_guard lock(m);
    outcome = std::move(s);
    cv.notify_one();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return outcome.has_value(); });
  return *outcome;
}

void ResultsJournal::AppendLine(std::string line, std::function<void(Status)> done) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(Pending{std::move(line), std::move(done)});
  }
  wake_.notify_one();
}

void ResultsJournal::Run() {
  std::vector<Pending> batch;
  std::string bytes;
  for (;;) {
    {
      std::unique_lock lock(queueMutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything handed over is written
      batch.swap(queue_);
    }
    bytes.clear();
    for (const Pending& p : batch) bytes += p.line;
    const Status s = WriteBatch(bytes);
    for (Pending& p : batch) {
      if (p.done) p.done(s);
    }
    batch.clear();
  }
}

// Only the writer's thread changes fd_ and path_ (under mutex_, for the readers); it reads them without.
Status ResultsJournal::WriteBatch(const std::string& bytes) {
  if (Status s = FollowPath()) return s;
  // Lines that did not reach the disk whole are taken back, so the next line does not continue them and
  // a line the pupil was told failed is not in the file after all.
  struct stat st {};
  const off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  Status s = WriteAll(fd_, bytes, path_);
  if (!s && sys::Fsync(fd_) != 0) s = ErrnoFailure(path_);
  if (s && before >= 0) (void)!::ftruncate(fd_, before);  // failing that, nothing more can be done
  return s;
}

Status ResultsJournal::FollowPath() {
  struct stat now {}, held {};
  const bool there = ::stat(path_.c_str(), &now) == 0;
  if (there && ::fstat(fd_, &held) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) return {};
  // Replaced (or removed): go on in what is there, or beside it.
  const std::string original = path_;
  const std::string stem = StripNumber(path_);
  std::string candidate = path_;
  for (int n = 1; n <= kMaxNumberedJournals; ++n) {
    if (n > 1) candidate = NumberedBeside(stem, n);
    bool refused = false;
    auto opened = OpenJournalFile(candidate, OpenMode::kFollow, &refused);
    if (!opened) {
      if (refused) continue;
      return opened.error();
    }
    MoveNotice notice;
    {
      std::lock_guard lock(mutex_);
      sys::Close(fd_);
      fd_ = opened.value().fd;
      known_ = {opened.value().device, opened.value().inode};
      path_ = candidate;
      if (std::find(knownPaths_.begin(), knownPaths_.end(), candidate) == knownPaths_.end())
        knownPaths_.push_back(candidate);
      RefreshIdentities();
      notice = notice_;
    }
    if (candidate != original && notice) notice(original, candidate);
    return {};
  }
  return Failure{original, "replaced, and no journal could be started beside it"};
}

JournalContents ParseJournal(std::string_view text) {
  JournalContents contents;
  std::size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  const std::size_t headerEnd = text.find('\n', pos);
  if (headerEnd == std::string_view::npos) return contents;
  bool complete = false;
  const std::vector<std::string> header = SplitCsvLine(std::string(text.substr(pos, headerEnd - pos)), complete);
  pos = headerEnd + 1;
  // Where each column the rows need stands in this journal's header.
  enum Column { kAt, kPupil, kPage, kRight, kQuestions, kPercent, kGrade, kSeconds, kWrong, kColumns };
  static constexpr std::string_view kNames[kColumns] = {"Получено", "Ученик",  "Страница", "Верно", "Вопросов",
                                                        "Процент",  "Оценка",  "Секунд",   "Неверные вопросы"};
  std::size_t at[kColumns];
  for (int c = 0; c < kColumns; ++c) {
    std::size_t i = 0;
    while (i < header.size() && header[i] != kNames[c]) ++i;
    if (i == header.size()) return contents;
    at[c] = i;
  }
  contents.isJournal = true;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool torn = end == std::string_view::npos;  // a line a killed server never finished
    if (torn) end = text.size();
    const std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line == "\r") continue;
    const auto cells = SplitCsvLine(line, complete);
    if (torn || !complete || cells.size() != header.size()) {
      ++contents.damagedLines;
      continue;
    }
    JournalRow row;
    row.receivedAt = cells[at[kAt]];
    row.pupil = Unneutralised(cells[at[kPupil]]);
    row.page = Unneutralised(cells[at[kPage]]);
    row.percent = cells[at[kPercent]];
    row.grade = Unneutralised(cells[at[kGrade]]);
    row.right = cells[at[kRight]];
    row.questions = cells[at[kQuestions]];
    row.seconds = cells[at[kSeconds]];
    row.wrong = cells[at[kWrong]];
    contents.rows.push_back(std::move(row));
  }
  return contents;
}

std::vector<JournalRow> ReadJournal(const std::string& path) {
  const Result<std::string> read = ReadWholeFile(path);
  if (!read) return {};
  return ParseJournal(read.value()).rows;
}

}  // namespace kvizor::server
