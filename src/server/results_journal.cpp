#include "server/results_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/text_util.h"

namespace kvizor::server {
namespace {

// A name or a grade longer than this is no pupil's name: cut, so a hostile post cannot bloat the journal.
constexpr std::size_t kMaxNameCodePoints = 80;
constexpr std::size_t kMaxPageCodePoints = 200;
constexpr std::size_t kMaxGradeCodePoints = 200;
// No test has more questions than the program allows, and nobody sits a test for a week.
constexpr int kMaxQuestions = 1000;
constexpr int kMaxSeconds = 7 * 24 * 3600;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a space, "%XX" a byte.
std::optional<std::string> FormDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Valid UTF-8 with control characters turned into spaces, cut to `limit` code points; nothing when the
// bytes are not UTF-8.
std::optional<std::string> CleanText(std::string_view s, std::size_t limit) {
  std::string out;
  std::size_t pos = 0, count = 0;
  while (pos < s.size() && count < limit) {
    auto cp = DecodeUtf8(s, pos);
    if (!cp) return std::nullopt;
    if (*cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0) || *cp == 0x2028 || *cp == 0x2029) cp = U' ';
    AppendUtf8(out, *cp);
    ++count;
  }
  // Trim the ends: a name is compared by the teacher's eye.
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::optional<int> Count(const std::optional<std::string>& text, int max) {
  if (!text) return std::nullopt;
  auto n = ParseWholeNumber(*text);
  if (!n || *n > max) return std::nullopt;
  return n;
}

std::string LocalIsoTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S%z", &local);
  // ISO 8601 wants the offset as +hh:mm.
  std::string s(buf);
  if (s.size() >= 5) s.insert(s.size() - 2, ":");
  return s;
}

Status Errno(const std::string& path) {
  const int e = errno;
  return Failure{path, std::strerror(e)};
}

Status WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errno(path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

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

std::string Unneutralised(const std::string& cell) {
  if (cell.size() >= 2 && cell[0] == '\'' && (cell[1] == '=' || cell[1] == '+' || cell[1] == '-' || cell[1] == '@'))
    return cell.substr(1);
  return cell;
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
      auto key = FormDecode(pair.substr(0, eq));
      auto value = FormDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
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
    if (id->empty() || id->size() > 32 ||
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
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) text.insert(0, "'");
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
  for (std::size_t i = 0; i < r.wrong.size(); ++i) wrong += (i ? " " : "") + std::to_string(r.wrong[i]);
  std::string line = CsvCell(LocalIsoTime(receivedAt));
  for (const std::string& cell :
       {r.pupil, r.page, std::to_string(r.right), std::to_string(r.questions), std::to_string(r.percent), r.grade,
        std::to_string(r.seconds), r.errors ? std::to_string(*r.errors) : std::string(), std::string(clientAddress),
        std::string(clientHost), wrong})
    line += "," + CsvCell(cell);
  return line + "\r\n";
}

Result<std::unique_ptr<ResultsJournal>> ResultsJournal::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return *Errno(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Status s = Errno(path);
    ::close(fd);
    return *s;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failure{path, "not a regular file"};
  }
  std::unique_ptr<ResultsJournal> journal(new ResultsJournal(path, fd));
  off_t size = st.st_size;
  // A server killed in the middle of a line left a tail that was never confirmed to anybody: it goes,
  // so the journal holds whole lines only. Confirmed lines all end in a line break and stay as they are.
  if (size > 0) {
    char c = 0;
    off_t end = size;
    while (end > 0 && ::pread(fd, &c, 1, end - 1) == 1 && c != '\n') --end;
    if (end != size) {
      if (::ftruncate(fd, end) != 0) return *Errno(path);
      size = end;
    }
  }
  if (size == 0) {
    const std::string start = "\xEF\xBB\xBF" + JournalHeader() + "\r\n";
    if (Status s = WriteAll(fd, start, path)) return *s;
  }
  if (::fsync(fd) != 0) return *Errno(path);
  return journal;
}

ResultsJournal::~ResultsJournal() { ::close(fd_); }

Status ResultsJournal::Append(const PupilResult& r, std::string_view clientAddress, std::string_view clientHost,
                              std::time_t receivedAt) {
  const std::string line = JournalLine(r, clientAddress, clientHost, receivedAt);
  std::lock_guard<std::mutex> lock(mutex_);
  // A line half written (a full disk) is taken back, so the next line does not continue it.
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  if (Status s = WriteAll(fd_, line, path_)) {
    if (before >= 0) (void)!::ftruncate(fd_, before);  // failing that, nothing more can be done
    return s;
  }
  if (::fdatasync(fd_) != 0) return Errno(path_);
  return std::nullopt;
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
