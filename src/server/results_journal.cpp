#include "server/results_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  if (!kvizor::WriteAll(fd, bytes)) return Errno(path);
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
    if (id->empty() || id->size() > kMaxSendIdChars ||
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

std::vector<JournalRow> ReadJournal(const std::string& path) {
  std::vector<JournalRow> rows;
  const Result<std::string> read = ReadWholeFile(path);
  if (!read) return rows;
  const std::string& text = read.value();
  std::size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  bool header = true;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // torn by a kill: not a result
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (header) {
      header = false;
      continue;
    }
    bool complete = false;
    const auto cells = SplitCsvLine(line, complete);
    if (!complete || cells.size() != 12) continue;
    rows.push_back({cells[0], Unneutralised(cells[1]), Unneutralised(cells[2]), cells[5], Unneutralised(cells[6])});
  }
  return rows;
}

}  // namespace kvizor::server
