/*
 * Reduces a results journal to the plain numbers of one page's report. BuildClassReport parses the
 * text, turns the rows into checked ResultLines, settles which page to report on, and computes
 * percents, grade counts and question counts from that page's lines. Rows whose counts do not fit
 * together join the damaged lines instead of failing the report. Grade and question texts come
 * from a ProjectLookup, and the report is still built when that finds nothing. ReportOnJournalFile
 * adds the reading of the file and a default lookup.
 */
#include "report/class_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "document/cp1251.h"
#include "document/file_io.h"
#include "document/fonts.h"
#include "document/model.h"
#include "document/summary_text.h"
#include "document/text_util.h"
#include "server/results_journal.h"

namespace kvizor::report {
namespace {

// A question is named by a glance's worth of its line: the table stays one line a question.
constexpr std::size_t kTitleWords = 8;
constexpr std::size_t kTitleCodePoints = 60;

// Strips spaces alone, so a tab stays. Grades from the journal and from the scale both pass
// through here, so padding does not keep them from matching in GradesOf.
std::string Trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// "3 7 12" as the journal lists wrong questions; nothing when a number is not a question of the test.
std::optional<std::vector<int>> WrongNumbers(std::string_view text, int questions) {
  std::vector<int> numbers;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const auto n = ParseWholeNumber(text.substr(pos, end - pos));
    // The upper bound lets BuildClassReport use n - 1 as an index without a check. One bad number
    // discards the list, and LineOf then rejects the row.
    if (!n || *n < 1 || *n > questions) return std::nullopt;
    numbers.push_back(*n);
    pos = end;
  }
  // A number listed twice must count as one wrong answer of the pupil: "7 3 7" becomes 3, 7.
  // Otherwise a question's wrong count could exceed its answered count.
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

// A journal row as numbers; nothing for a row whose counts do not make a result.
std::optional<ResultLine> LineOf(server::JournalRow& row) {
  const auto right = ParseWholeNumber(row.right), questions = ParseWholeNumber(row.questions),
             percent = ParseWholeNumber(row.percent), seconds = ParseWholeNumber(row.seconds);
  if (!right || !questions || !percent || !seconds || *questions == 0 || *right > *questions || *percent > 100)
    return std::nullopt;
  ResultLine line;
  line.receivedAt = std::move(row.receivedAt);
  line.pupil = std::move(row.pupil);
  line.page = std::move(row.page);
  line.right = *right;
  line.questions = *questions;
  line.percent = *percent;
  line.grade = Trimmed(row.grade);
  line.seconds = *seconds;
  // An empty list is ambiguous unless the score is full: with 7 of 10 right the field stays unset
  // and the result counts as one without detail, while 10 of 10 gets a list with nothing in it.
  if (!row.wrong.empty()) {
    line.wrong = WrongNumbers(row.wrong, *questions);
    if (!line.wrong) return std::nullopt;
  } else if (*right == *questions) {
    line.wrong.emplace();  // all right: nothing to list, and nothing missing either
  }
  return line;
}

// Sorts its own copy. An odd count gives the middle value; for 40, 60, 71, 90 the two middle ones
// give (60 + 71) / 2.0 = 65.5, where an integer divisor would lose the half.
double Median(std::vector<int> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  if (values.size() % 2) return values[mid];
  return (values[mid - 1] + values[mid]) / 2.0;
}

// The scale's grades first, in its order; grades the scale does not hold (or all of them, without a
// project) after them, a grade given for lower percents before one given for higher.
std::vector<GradeCount> GradesOf(const std::vector<ResultLine>& results, const std::optional<ProjectFacts>& facts) {
  std::vector<GradeCount> grades;
  if (facts)
    for (const std::string& g : facts->grades) grades.push_back({Trimmed(g), 0});
  struct Seen {
    int count = 0;
    long long percentSum = 0;
  };
  std::map<std::string, Seen> others;
  for (const ResultLine& r : results) {
    auto in = std::find_if(grades.begin(), grades.end(), [&](const GradeCount& g) { return g.grade == r.grade; });
    if (in != grades.end()) {
      ++in->count;
    } else {
      Seen& s = others[r.grade];
      ++s.count;
      s.percentSum += r.percent;
    }
  }
  std::vector<std::pair<std::string, Seen>> rest(others.begin(), others.end());
  // Compares average percents by cross-multiplying, without a division: a sum of 90 over 2 results
  // against 150 over 3 gives 90 * 3 = 270 < 150 * 2 = 300, so the average of 45 goes before that
  // of 50. Equal averages keep the map's order, by grade text.
  std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
    return a.second.percentSum * b.second.count < b.second.percentSum * a.second.count;
  });
  for (auto& [grade, seen] : rest) grades.push_back({grade, seen.count});
  return grades;
}

}  // namespace

Result<ClassReport> BuildClassReport(std::string_view journalText, const std::string& page,
                                     const ProjectLookup& project) {
  server::JournalContents contents = server::ParseJournal(journalText);
  if (!contents.isJournal)
    return Failure{std::string(), "это не журнал результатов (первая строка не заголовок журнала)"};
  ClassReport report;
  report.damagedLines = contents.damagedLines;
  std::vector<ResultLine> all;
  all.reserve(contents.rows.size());
  for (server::JournalRow& row : contents.rows) {
    if (auto line = LineOf(row)) {
      all.push_back(std::move(*line));
    } else {
      ++report.damagedLines;
    }
  }
  // Pages by their number of results, the first seen first among equals.
  std::vector<PageCount> pages;
  for (const ResultLine& r : all) {
    auto it = std::find_if(pages.begin(), pages.end(), [&](const PageCount& p) { return p.page == r.page; });
    if (it == pages.end()) {
      pages.push_back({r.page, 1});
    } else {
      ++it->results;
    }
  }
  std::stable_sort(pages.begin(), pages.end(), [](const PageCount& a, const PageCount& b) { return a.results > b.results; });
  // A page asked for by the caller is kept even when the journal has no results for it; the report
  // then has no results, and the journal's pages go to otherPages.
  report.page = !page.empty() ? page : pages.empty() ? std::string() : pages.front().page;
  for (const PageCount& p : pages)
    if (p.page != report.page) report.otherPages.push_back(p);

  for (ResultLine& r : all)
    if (r.page == report.page) report.results.push_back(std::move(r));
  const std::optional<ProjectFacts> facts =
      project && !report.page.empty() ? project(report.page) : std::optional<ProjectFacts>();

  std::vector<int> percents;
  percents.reserve(report.results.size());
  long long sum = 0;
  int questionCount = 0;
  for (const ResultLine& r : report.results) {
    percents.push_back(r.percent);
    sum += r.percent;
    // Results of one page may differ in their number of questions. The largest sizes the table, so
    // both loops over the detailed results stay inside it.
    questionCount = std::max(questionCount, r.questions);
  }
  if (!percents.empty()) report.meanPercent = static_cast<double>(sum) / static_cast<double>(percents.size());
  report.medianPercent = Median(std::move(percents));
  report.grades = GradesOf(report.results, facts);

  std::vector<QuestionLine> questions(static_cast<std::size_t>(questionCount));
  for (int q = 0; q < questionCount; ++q) {
    questions[q].number = q + 1;
    if (facts && static_cast<std::size_t>(q) < facts->questionTitles.size()) questions[q].title = facts->questionTitles[q];
  }
  for (const ResultLine& r : report.results) {
    if (!r.wrong) {
      ++report.withoutQuestionDetail;
      continue;
    }
    for (int q = 0; q < r.questions; ++q) ++questions[q].answered;
    for (int n : *r.wrong) ++questions[static_cast<std::size_t>(n - 1)].wrong;
  }
  // False as well when there are no results (0 < 0). The question list then stays empty instead of
  // showing zeros nobody scored.
  if (report.withoutQuestionDetail < static_cast<int>(report.results.size())) {
    for (QuestionLine& q : questions)
      q.rightPercent = q.answered ? 100.0 * (q.answered - q.wrong) / q.answered : 0;
    // At equal wrong counts the lower share is harder: 5 wrong of 10 (50 %) goes before 5 of 20
    // (75 %). What still ties keeps the question order.
    std::stable_sort(questions.begin(), questions.end(), [](const QuestionLine& a, const QuestionLine& b) {
      if (a.wrong != b.wrong) return a.wrong > b.wrong;
      return a.rightPercent < b.rightPercent;
    });
    report.questions = std::move(questions);
  }
  return report;
}

std::string QuestionTitle(std::string_view line) {
  std::string utf8 = Cp1251ToUtf8(line);
  std::string out;
  std::size_t words = 0, codePoints = 0, pos = 0;
  bool inWord = false, cut = false;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    auto cp = DecodeUtf8(utf8, pos);
    if (!cp) break;
    const bool space = *cp == U' ' || *cp == U'\t';
    // The ninth word's first character ends the title, so eight words followed by a few spaces are
    // not marked as cut.
    if (!space && !inWord && ++words > kTitleWords) {
      cut = true;
      break;
    }
    inWord = !space;
    // Spaces count towards the 60 too. A text without spaces is cut at 60 characters, having no
    // earlier word end to fall back to.
    if (++codePoints > kTitleCodePoints) {
      // A word cut in half reads as a different word: the title ends before it.
      if (inWord && out.find(' ') != std::string::npos) out.erase(out.rfind(' '));
      cut = true;
      break;
    }
    out.append(utf8, start, pos - start);
  }
  out = Trimmed(out);
  return cut ? out + "…" : out;
}

ProjectLookup ProjectBesideJournal(const std::string& journalPath) {
  struct Known {
    std::time_t changed = 0;
    off_t size = -1;
    std::optional<ProjectFacts> facts;
  };
  // A report that follows arriving results asks again and again; a project is read again only when its
  // file has changed.
  auto cache = std::make_shared<std::map<std::string, Known>>();
  const std::string folder = SplitPath(journalPath).first;
  // Copies of this std::function share one cache through the shared_ptr, so passing the lookup
  // around does not lose what was read.
  return [folder, cache](const std::string& page) -> std::optional<ProjectFacts> {
    // The page's name comes from a pupil's browser: a plain file name of this folder, nothing else.
    if (page.size() < 5 || page.find_first_of("/\\") != std::string::npos || page.front() == '.' ||
        LowerAscii(page.substr(page.size() - 4)) != ".htm")
      return std::nullopt;
    const std::string path = JoinPath(folder, page.substr(0, page.size() - 4) + ".qtx");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Known& known = (*cache)[page];
    if (known.changed == st.st_mtime && known.size == st.st_size) return known.facts;
    // Recorded before loading: a project that fails to load is remembered as having no facts and
    // is not tried again until its time or size changes.
    known = Known{st.st_mtime, st.st_size, std::nullopt};
    struct Quiet : LoadReporter {
      void Message(const std::string&) override {}
    } quiet;
    TestDocument doc;
    LoadOptions options;
    options.pictureBudgetBytes = 0;  // the words are wanted, not the pictures
    if (!LoadProjectFile(path, doc, SystemFontCatalog(), quiet, nullptr, options).ok()) return std::nullopt;
    ProjectFacts facts;
    for (const std::string& g : doc.Grades.Texts) facts.grades.push_back(Cp1251ToUtf8(g));
    for (int q = 0; q < doc.VoprMax && q < doc.SlotCount(); ++q)
      facts.questionTitles.push_back(QuestionTitle(doc.Questions[static_cast<std::size_t>(q)].Lines[0].Text));
    known.facts = std::move(facts);
    return known.facts;
  };
}

Result<ClassReport> ReportOnJournalFile(const std::string& journalPath, const std::string& page,
                                        const ProjectLookup& project) {
  // A journal of a whole school year is a few megabytes; anything far past that is no journal.
  constexpr std::size_t kMaxJournalBytes = std::size_t(256) << 20;
  Result<std::string> text = ReadWholeFile(journalPath, kMaxJournalBytes);
  if (!text) return text.error();
  Result<ClassReport> report =
      BuildClassReport(text.value(), page, project ? project : ProjectBesideJournal(journalPath));
  // BuildClassReport knows no file name and leaves it empty in its failure, so the path is put in
  // here.
  if (!report) return Failure{journalPath, report.error().reason};
  return report;
}

// Compares device and inode, not names, so links to the journal are recognised. An output file
// that does not exist yet fails stat and gives false.
bool WouldReplaceJournal(const std::string& out, const std::string& journalPath) {
  struct stat a {}, b {};
  return ::stat(out.c_str(), &a) == 0 && ::stat(journalPath.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::string LocalTimeText(const std::string& iso) {
  int y, mo, d, h, mi, s;
  char sign = 0;
  int oh = 0, om = 0, used = 0;
  // %n stores how many characters were read without adding to the result, so six means a full date
  // and time; what follows is the zone.
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return iso;
  const std::string zone = iso.substr(static_cast<std::size_t>(used));
  if (zone == "Z") {
    sign = '+';
  } else if (std::sscanf(zone.c_str(), "%c%2d:%2d", &sign, &oh, &om) != 3 || (sign != '+' && sign != '-')) {
    return iso;
  }
  std::tm utc{};
  utc.tm_year = y - 1900;
  utc.tm_mon = mo - 1;
  utc.tm_mday = d;
  utc.tm_hour = h;
  utc.tm_min = mi;
  utc.tm_sec = s;
  // timegm reads the fields as UTC whatever the machine's zone. Taking off the offset gives the
  // real moment: 10:00 at +03:00 becomes 07:00 UTC, 10:00 at -05:00 becomes 15:00.
  const std::time_t at = ::timegm(&utc) - (sign == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  std::tm local{};
  if (!::localtime_r(&at, &local)) return iso;
  char buf[32];
  std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &local);
  return buf;
}

}  // namespace kvizor::report
