/*
 * Writes a ClassReport as one HTML page, appended piece by piece to a single string. ReportHtml
 * puts the head and the key figures first and ends there when there are no results; otherwise the
 * grades, the questions and the pupils' results follow, in the order the report holds them, since
 * nothing here sorts. The helpers append to the same string or format a text for it. The mean, the
 * median and the questions' percents are written twice: by PlainNumber for data-value and by
 * PercentText for the reader.
 */
#include "report/report_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/text_util.h"

namespace kvizor::report {
namespace {

// The grade chart's geometry: one bar a grade, its label to the left and its count to the right.
constexpr int kChartWidth = 640;
constexpr int kChartLabelWidth = 220;
constexpr int kChartCountWidth = 50;
constexpr int kChartRowHeight = 28;
constexpr int kChartBarHeight = 18;
// A label longer than its room in the chart is cut there; the table beside it has the whole text.
constexpr std::size_t kChartLabelCodePoints = 28;
// Each question's bar: the share of right answers.
constexpr int kQuestionBarWidth = 120;
constexpr int kQuestionBarHeight = 12;

// The class names here have to match the ones written into the markup below. For paper,
// table-header-group repeats a table's head on the pages it runs over, break-inside keeps a row
// whole, and print-color-adjust asks the browser to keep the colours.
const char kStyle[] =
    "body{font:15px/1.45 'DejaVu Sans',Arial,sans-serif;color:#111;background:#fff;margin:24px auto;max-width:980px;"
    "padding:0 16px}"
    "h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:28px 0 8px;break-after:avoid}"
    ".source,.other,.note{color:#444;margin:4px 0}.note{color:#8a4b00}"
    ".figures{display:flex;flex-wrap:wrap;gap:16px;margin:16px 0}"
    ".figure{border:1px solid #bbb;border-radius:6px;padding:8px 16px;min-width:140px}"
    ".figure span{display:block;font-size:28px;font-weight:bold}"
    "table{border-collapse:collapse;width:100%}th,td{border-bottom:1px solid #ccc;padding:4px 8px;text-align:left;"
    "vertical-align:middle}th{border-bottom:2px solid #888;font-weight:bold}"
    "td.number,td.count,td.wrong,td.right-percent,td.percent,td.seconds,th.n{text-align:right;white-space:nowrap}"
    "td.at{white-space:nowrap}td.pupil{min-width:11em}"
    "tr{break-inside:avoid}thead{display:table-header-group}"
    "table.grades{width:auto;min-width:50%}"
    ".right{fill:#2e7d32}.wrong-part{fill:#c62828}.bar{fill:#1565c0}.track{fill:#e4e4e4}"
    "svg text{font:13px 'DejaVu Sans',Arial,sans-serif;fill:#111}"
    "@media print{body{margin:0;max-width:none;font-size:11pt}.figure{border-color:#000}"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}}";

// A short form of a label for the chart, cut at a code point.
std::string ChartLabel(const std::string& utf8) {
  std::size_t pos = 0, count = 0;
  while (pos < utf8.size() && count < kChartLabelCodePoints) {
    // One code point is its lead byte plus the continuation bytes (10xxxxxx) after it, so the cut
    // cannot split a letter: 28 Cyrillic letters end at byte 56.
    ++pos;
    while (pos < utf8.size() && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) ++pos;
    ++count;
  }
  // A label of exactly 28 code points leaves pos at its end and stays as it is; one of 29 loses
  // its last and gets the ellipsis.
  return pos < utf8.size() ? utf8.substr(0, pos) + "…" : utf8;
}

std::string PlainNumber(double value) {
  char buf[32];
  // Rounded before printing so that halves go up: 12.25 gives 12.3, where printf's own rounding to
  // even would give 12.2. A whole number then loses its ".0", 80.0 becoming "80"; that test and
  // PercentText expect the decimal point of the C numeric locale.
  std::snprintf(buf, sizeof buf, "%.1f", std::round(value * 10) / 10);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// The strings go in without escaping, so callers pass fixed captions and ids and formatted
// numbers.
void Figure(std::string& out, const char* caption, const char* id, const std::string& shown, const std::string& value) {
  out += "<div class=\"figure\">";
  out += caption;
  out += "<span id=\"";
  out += id;
  out += "\" data-value=\"" + value + "\">" + shown + "</span></div>\n";
}

// Bars are scaled to the most frequent grade, which fills the 640 - 220 - 50 = 370 units of room;
// the count beside a bar gives the real number.
void GradeChart(std::string& out, const std::vector<GradeCount>& grades) {
  int most = 0;
  for (const GradeCount& g : grades) most = std::max(most, g.count);
  const int height = static_cast<int>(grades.size()) * kChartRowHeight + 4;
  const int room = kChartWidth - kChartLabelWidth - kChartCountWidth;
  out += "<svg class=\"grade-chart\" role=\"img\" aria-label=\"Число учеников с каждой оценкой\" width=\"" +
         std::to_string(kChartWidth) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
         std::to_string(kChartWidth) + " " + std::to_string(height) + "\">\n";
  for (std::size_t i = 0; i < grades.size(); ++i) {
    const int top = static_cast<int>(i) * kChartRowHeight + 2;
    // Multiplying before dividing keeps the proportion in whole numbers: 3 pupils against a most
    // of 12 give 3 * 370 / 12 = 92. The test for zero avoids a division by zero when no grade has
    // a count.
    const int bar = most ? grades[i].count * room / most : 0;
    // Centres the bar in its row: the second row has top 30, so its bar starts at 30 + (28 - 18) /
    // 2 = 35 and its text baseline is at 30 + 14 + 5 = 49.
    const std::string y = std::to_string(top + (kChartRowHeight - kChartBarHeight) / 2);
    const std::string baseline = std::to_string(top + kChartRowHeight / 2 + 5);
    // The label is cut first and escaped after, so the cut cannot fall inside an entity.
    out += "<text x=\"" + std::to_string(kChartLabelWidth - 8) + "\" y=\"" + baseline + "\" text-anchor=\"end\">" +
           EscapeHtml(ChartLabel(grades[i].grade)) + "</text>";
    out += "<rect class=\"track\" x=\"" + std::to_string(kChartLabelWidth) + "\" y=\"" + y + "\" width=\"" +
           std::to_string(room) + "\" height=\"" + std::to_string(kChartBarHeight) + "\"/>";
    // Drawn after the track because SVG paints later shapes over earlier ones.
    out += "<rect class=\"bar\" x=\"" + std::to_string(kChartLabelWidth) + "\" y=\"" + y + "\" width=\"" +
           std::to_string(bar) + "\" height=\"" + std::to_string(kChartBarHeight) + "\"/>";
    out += "<text x=\"" + std::to_string(kChartLabelWidth + room + 8) + "\" y=\"" + baseline + "\">" +
           std::to_string(grades[i].count) + "</text>\n";
  }
  out += "</svg>\n";
}

void QuestionBar(std::string& out, double rightPercent) {
  // The wrong part takes what the rounded right part leaves, so the two fill the bar with no gap:
  // 72.5 % gives 87 and 33 of 120. Expects a percent from 0 to 100.
  const int right = static_cast<int>(std::lround(rightPercent * kQuestionBarWidth / 100));
  const std::string h = std::to_string(kQuestionBarHeight);
  out += "<svg width=\"" + std::to_string(kQuestionBarWidth) + "\" height=\"" + h + "\" viewBox=\"0 0 " +
         std::to_string(kQuestionBarWidth) + " " + h + "\" aria-hidden=\"true\"><rect class=\"right\" width=\"" +
         std::to_string(right) + "\" height=\"" + h + "\"/><rect class=\"wrong-part\" x=\"" + std::to_string(right) +
         "\" width=\"" + std::to_string(kQuestionBarWidth - right) + "\" height=\"" + h + "\"/></svg>";
}

// Russian picks the noun form by the last digits: 1 and 21 take the first, 2 to 4 and 22 to 24 the
// second, 5 or 20 the third. 11 to 14 are tested first, since 12 or 112 would otherwise be taken
// for a 2.
std::string Count(int n, const char* one, const char* few, const char* many) {
  const int tens = n % 100, units = n % 10;
  const char* word = tens >= 11 && tens <= 14 ? many : units == 1 ? one : units >= 2 && units <= 4 ? few : many;
  return std::to_string(n) + " " + word;
}

}  // namespace

std::string PercentText(double percent) {
  std::string s = PlainNumber(percent);
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string ReportHtml(const ClassReport& report, const std::string& journalName) {
  std::string out;
  out.reserve(4096 + report.results.size() * 220 + report.questions.size() * 420);
  // Every text from the journal goes through EscapeHtml: what a pupil typed is never markup.
  const std::string page = EscapeHtml(report.page);
  out += "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += report.page.empty() ? std::string("Отчёт о результатах") : "Отчёт о результатах: " + page;
  out += "</title>\n<style>";
  out += kStyle;
  out += "</style>\n</head>\n<body>\n<h1>";
  out += report.page.empty() ? std::string("Отчёт о результатах") : "Результаты теста «" + page + "»";
  out += "</h1>\n";
  if (!journalName.empty()) out += "<p class=\"source\">Журнал: " + EscapeHtml(journalName) + "</p>\n";
  if (!report.otherPages.empty()) {
    out += "<p class=\"other\">Другие страницы в журнале: ";
    for (std::size_t i = 0; i < report.otherPages.size(); ++i) {
      if (i) out += ", ";
      out += "<span class=\"other-page\">" + EscapeHtml(report.otherPages[i].page) + "</span> (" +
             Count(report.otherPages[i].results, "результат", "результата", "результатов") + ")";
    }
    out += ".</p>\n";
  }
  if (report.damagedLines)
    out += "<p class=\"note\" id=\"damaged-lines\" data-value=\"" + std::to_string(report.damagedLines) +
           "\">Повреждённых строк журнала пропущено: " + std::to_string(report.damagedLines) + ".</p>\n";

  out += "<div class=\"figures\">\n";
  Figure(out, "Результатов", "results-count", std::to_string(report.results.size()),
         std::to_string(report.results.size()));
  // Without results the mean and median are left at 0 and would read as real scores, so they are
  // not shown.
  if (!report.results.empty()) {
    Figure(out, "Средний процент", "mean-percent", PercentText(report.meanPercent) + " %", PlainNumber(report.meanPercent));
    Figure(out, "Медиана", "median-percent", PercentText(report.medianPercent) + " %",
           PlainNumber(report.medianPercent));
  }
  out += "</div>\n";
  // This early end writes its own closing tags; a change to the page's ending has to be made here
  // and after the results table.
  if (report.results.empty()) {
    out += "<p class=\"empty\" id=\"no-results\">Результатов пока нет.</p>\n</body>\n</html>\n";
    return out;
  }

  out += "<h2>Оценки</h2>\n";
  GradeChart(out, report.grades);
  out += "<table class=\"grades\">\n<thead><tr><th>Оценка</th><th class=\"n\">Учеников</th></tr></thead>\n<tbody>\n";
  for (const GradeCount& g : report.grades)
    out += "<tr class=\"grade\" data-grade=\"" + EscapeHtml(g.grade) + "\"><td class=\"name\">" + EscapeHtml(g.grade) +
           "</td><td class=\"count\">" + std::to_string(g.count) + "</td></tr>\n";
  out += "</tbody>\n</table>\n";

  out += "<h2>Вопросы, самые трудные первыми</h2>\n";
  if (report.withoutQuestionDetail)
    out += "<p class=\"note\" id=\"without-detail\" data-value=\"" + std::to_string(report.withoutQuestionDetail) +
           "\">Без сведений о неверных вопросах: " +
           Count(report.withoutQuestionDetail, "результат", "результата", "результатов") +
           " (страница их не сообщила); они в таблицу вопросов не вошли.</p>\n";
  // Empty when no result says which questions were wrong; the note above then stands in place of
  // the table.
  if (!report.questions.empty()) {
    out += "<table class=\"questions\">\n<thead><tr><th class=\"n\">№</th><th>Вопрос</th><th class=\"n\">Неверно</th>"
           "<th class=\"n\">Верно, %</th><th></th></tr></thead>\n<tbody>\n";
    for (const QuestionLine& q : report.questions) {
      const std::string n = std::to_string(q.number);
      // A question without a title, as when the project was not found, is shown by its number
      // instead.
      out += "<tr class=\"question\" data-question=\"" + n + "\"><td class=\"number\">" + n + "</td><td class=\"title\">" +
             (q.title.empty() ? "Вопрос № " + n : EscapeHtml(q.title)) + "</td><td class=\"wrong\">" +
             std::to_string(q.wrong) + "</td><td class=\"right-percent\" data-value=\"" + PlainNumber(q.rightPercent) +
             "\">" + PercentText(q.rightPercent) + "</td><td class=\"share\">";
      QuestionBar(out, q.rightPercent);
      out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
  }

  out += "<h2>Результаты</h2>\n<table class=\"results\">\n<thead><tr><th>Ученик</th><th>Страница</th>"
         "<th class=\"n\">Процент</th><th>Оценка</th><th class=\"n\">Секунд</th><th>Получено</th></tr></thead>\n<tbody>\n";
  // A time LocalTimeText cannot read comes back as the journal's own text, which is why its result
  // is escaped too.
  for (const ResultLine& r : report.results)
    out += "<tr class=\"result\"><td class=\"pupil\">" + EscapeHtml(r.pupil) + "</td><td class=\"page\">" +
           EscapeHtml(r.page) + "</td><td class=\"percent\">" + std::to_string(r.percent) + "</td><td class=\"grade\">" +
           EscapeHtml(r.grade) + "</td><td class=\"seconds\">" + std::to_string(r.seconds) + "</td><td class=\"at\">" +
           EscapeHtml(LocalTimeText(r.receivedAt)) + "</td></tr>\n";
  out += "</tbody>\n</table>\n</body>\n</html>\n";
  return out;
}

}  // namespace kvizor::report
