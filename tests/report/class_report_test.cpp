// The class report on journals whose every number is known: 30 pupils with chosen wrong questions, a
// second page, damaged lines, names that are markup or formulas; the HTML read back by libxml2's parser.

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "document/cp1251.h"
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "report/class_report.h"
#include "report/report_html.h"
#include "server/results_journal.h"
#include "test_support.h"

namespace kvizor::report {
namespace {

using testing_support::ScratchFolder;
using testing_support::WriteFile;

const std::vector<std::string> kScale = {"Плохо.", "Слабо.", "Удовлетворительно.", "Хорошо.", "Отлично."};

std::string GradeFor(int percent) {
  return kScale[percent < 25 ? 0 : percent < 45 ? 1 : percent < 65 ? 2 : percent < 85 ? 3 : 4];
}

// How many of the 30 pupils get each of the five questions wrong: pupil i fails question q when
// i < kWrongOf[q], so the counts are exact and the hardest question is 4, then 2, 5, 1, 3.
constexpr int kPupils = 30;
constexpr int kQuestions = 5;
constexpr int kWrongOf[kQuestions] = {3, 12, 0, 25, 7};

// Names a journal must give back as typed and a page must show as text.
const std::vector<std::string> kOddNames = {"Иванов, \"Пётр\"", "=СУММ(A1:A9)", "<script>alert(1)</script>",
                                            "-Минус", "@Собака", "+Плюс", "Ёлкина & Ко"};

std::string PupilName(int i) {
  return i < static_cast<int>(kOddNames.size()) ? kOddNames[i] : "Ученик " + std::to_string(i + 1);
}

std::string Line(const std::string& page, const std::string& pupil, int right, int questions,
                 const std::vector<int>& wrong, std::time_t at = 1'800'000'000) {
  server::PupilResult r;
  r.page = page;
  r.pupil = pupil;
  r.right = right;
  r.questions = questions;
  r.percent = (100 * right + questions / 2) / questions;
  r.grade = GradeFor(r.percent);
  r.seconds = 60 + right;
  r.wrong = wrong;
  return server::JournalLine(r, "192.0.2.1", "", at);
}

std::string Header() { return "\xEF\xBB\xBF" + server::JournalHeader() + "\r\n"; }

struct Expected {
  std::vector<int> percents;
  std::map<std::string, int> grades;
};

// The class: 30 results on Fizika.htm, 4 on Himiya.htm in between, and two lines no reader can take.
std::string ClassJournal(Expected& expected) {
  std::string text = Header();
  for (int i = 0; i < kPupils; ++i) {
    std::vector<int> wrong;
    for (int q = 0; q < kQuestions; ++q)
      if (i < kWrongOf[q]) wrong.push_back(q + 1);
    const int right = kQuestions - static_cast<int>(wrong.size());
    text += Line("Fizika.htm", PupilName(i), right, kQuestions, wrong);
    const int percent = (100 * right + kQuestions / 2) / kQuestions;
    expected.percents.push_back(percent);
    ++expected.grades[GradeFor(percent)];
    if (i % 8 == 3) text += Line("Himiya.htm", "Химик " + std::to_string(i), 2, 2, {});
    if (i == 10) text += "2027-01-01T10:00:00+03:00,half a line\r\n";
  }
  return text + "\"torn, never ended";
}

// The report's HTML as libxml2 reads it, asked by XPath.
class Html {
 public:
  explicit Html(const std::string& html)
      : doc_(htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
             xmlFreeDoc) {}
  // The text of every node the path finds.
  std::vector<std::string> Texts(const std::string& path) const {
    std::vector<std::string> out;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc_.get()),
                                                                             xmlXPathFreeContext);
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> found(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context.get()), xmlXPathFreeObject);
    if (!found || !found->nodesetval) return out;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
    return out;
  }
  std::string Text(const std::string& path) const {
    auto all = Texts(path);
    return all.size() == 1 ? all[0] : "<" + std::to_string(all.size()) + " nodes>";
  }
  double Number(const std::string& path) const { return std::stod(Text(path)); }

 private:
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc_;
};

TEST(ClassReport, EveryNumberOfAClassOfThirtyReadsBackFromThePage) {
  Expected expected;
  auto made = BuildClassReport(ClassJournal(expected), "");
  ASSERT_TRUE(made.ok()) << made.error().Describe();
  const ClassReport& r = made.value();
  EXPECT_EQ(r.page, "Fizika.htm");  // the page with the most results
  ASSERT_EQ(r.otherPages.size(), 1u);
  EXPECT_EQ(r.otherPages[0].page, "Himiya.htm");
  EXPECT_EQ(r.otherPages[0].results, 4);
  EXPECT_EQ(r.damagedLines, 2u);

  const Html html(ReportHtml(r, "results.csv"));
  std::vector<int> sorted = expected.percents;
  std::sort(sorted.begin(), sorted.end());
  double mean = 0;
  for (int p : sorted) mean += p;
  mean /= kPupils;
  const double median = (sorted[kPupils / 2 - 1] + sorted[kPupils / 2]) / 2.0;  // an even count
  EXPECT_EQ(html.Text("//*[@id='results-count']"), "30");
  EXPECT_NEAR(html.Number("//*[@id='mean-percent']/@data-value"), mean, 0.05);
  EXPECT_NEAR(html.Number("//*[@id='median-percent']/@data-value"), median, 0.05);
  EXPECT_EQ(html.Text("//*[@id='damaged-lines']/@data-value"), "2");

  // Hardest first, each with its exact count of wrong answers and share of right ones.
  const std::vector<std::string> order = html.Texts("//tr[@class='question']/@data-question");
  EXPECT_EQ(order, (std::vector<std::string>{"4", "2", "5", "1", "3"}));
  for (int q = 1; q <= kQuestions; ++q) {
    const std::string row = "//tr[@class='question'][@data-question='" + std::to_string(q) + "']";
    EXPECT_EQ(html.Text(row + "/td[@class='wrong']"), std::to_string(kWrongOf[q - 1])) << q;
    EXPECT_NEAR(html.Number(row + "/td[@class='right-percent']/@data-value"),
                100.0 * (kPupils - kWrongOf[q - 1]) / kPupils, 0.05) << q;
  }
  // Without the project the grades seen stand lowest first, each counted.
  std::vector<std::string> grades = html.Texts("//tr[@class='grade']/@data-grade");
  std::vector<std::string> seen;
  for (const std::string& g : kScale)
    if (expected.grades.count(g)) seen.push_back(g);
  EXPECT_EQ(grades, seen);
  for (const auto& [grade, count] : expected.grades)
    EXPECT_EQ(html.Text("//tr[@class='grade'][@data-grade='" + grade + "']/td[@class='count']"), std::to_string(count));

  // Names as typed, as text: no element a pupil's name made, no journal apostrophe left.
  const std::vector<std::string> pupils = html.Texts("//td[@class='pupil']");
  ASSERT_EQ(pupils.size(), static_cast<std::size_t>(kPupils));
  for (std::size_t i = 0; i < kOddNames.size(); ++i) EXPECT_EQ(pupils[i], kOddNames[i]);
  EXPECT_TRUE(html.Texts("//body//script").empty());
}

TEST(ClassReport, AskedPageAndThePagesThatLeaveWrongQuestionsUnsaid) {
  Expected expected;
  const std::string journal = ClassJournal(expected) + "\r\n" +
                              // an older single-page result: 1 of 2 right, which one not said
                              Line("Himiya.htm", "Без списка", 1, 2, {});
  auto made = BuildClassReport(journal, "Himiya.htm");
  ASSERT_TRUE(made.ok());
  const ClassReport& r = made.value();
  EXPECT_EQ(r.page, "Himiya.htm");
  EXPECT_EQ(r.results.size(), 5u);
  ASSERT_EQ(r.otherPages.size(), 1u);
  EXPECT_EQ(r.otherPages[0].results, 30);
  EXPECT_EQ(r.withoutQuestionDetail, 1);  // all right says "none wrong"; 1 of 2 with no list says nothing
  ASSERT_EQ(r.questions.size(), 2u);
  for (const QuestionLine& q : r.questions) {
    EXPECT_EQ(q.answered, 4);
    EXPECT_EQ(q.wrong, 0);
  }
  EXPECT_DOUBLE_EQ(r.meanPercent, (4 * 100 + 50) / 5.0);
  EXPECT_DOUBLE_EQ(r.medianPercent, 100);
}

TEST(ClassReport, EmptyAndForeignFiles) {
  auto empty = BuildClassReport(Header(), "");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value().results.empty());
  const Html html(ReportHtml(empty.value(), ""));
  EXPECT_EQ(html.Text("//*[@id='results-count']"), "0");
  EXPECT_EQ(html.Text("//*[@id='no-results']"), "Результатов пока нет.");

  for (const std::string& foreign : {std::string(), std::string("Имя,Фамилия\r\nА,Б\r\n"),
                                     std::string("\x89PNG\r\n\x1a\n\0\0", 10), std::string("no line break")})
    EXPECT_FALSE(BuildClassReport(foreign, "").ok()) << foreign;
}

TEST(ClassReport, SelfContainedAndPrintable) {
  Expected expected;
  const std::string html = ReportHtml(BuildClassReport(ClassJournal(expected), "").value(), "results.csv");
  // Nothing fetched, nothing run: the file alone is the report.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link", "<iframe", "<object"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
  EXPECT_NE(html.find("<svg class=\"grade-chart\""), std::string::npos);
}

// A three-question project beside the journal: the scale's order and the questions' first words.
std::string ProjectSummary() {
  std::vector<std::string> lines = {"v1.8", "3", Win("Тема"), Win("Время"), Win("Ошибок"),
                                    Win("Правильных ответов"), "", "0", ".00", "25", "45", "65", "85"};
  for (const std::string& g : kScale) lines.push_back(Win(g));
  for (const char* question : {"Сколько будет два плюс два? ",
                               "Назовите столицу Казахстана, если помните её нынешнее название и прежнее ",
                               "Кто написал «Евгения Онегина»? "}) {
    lines.push_back("2");
    lines.push_back("1");
    const std::vector<std::string> texts = {Win(question), Win("Да "), Win("Нет ")};
    for (std::size_t k = 0; k < 6; ++k) {
      const std::string text = k < texts.size() ? texts[k] : "";
      for (const char* f : {"0", "0", "Arial", "10", "00"}) lines.push_back(f);
      lines.push_back(text);
      lines.push_back(std::string(text.size(), '/'));
    }
  }
  return JoinLines(lines);
}

TEST(ClassReport, TheProjectBesideTheJournalNamesQuestionsAndOrdersTheScale) {
  ScratchFolder dir;
  WriteFile(dir.Sub("Test.qtx"), PackSummaryText(ProjectSummary()));
  WriteFile(dir.Sub("results.csv"), Header() + Line("Test.htm", "Аня", 3, 3, {}) + Line("Test.htm", "Боря", 1, 3, {1, 3}) +
                                        Line("../Test.htm", "Злой", 0, 3, {1, 2, 3}));
  auto made = ReportOnJournalFile(dir.Sub("results.csv"), "");
  ASSERT_TRUE(made.ok()) << made.error().Describe();
  const ClassReport& r = made.value();
  ASSERT_EQ(r.grades.size(), 5u);  // every grade of the scale, lowest first, also those nobody got
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(r.grades[i].grade, kScale[i]);
  EXPECT_EQ(r.grades[4].count, 1);
  EXPECT_EQ(r.grades[1].count, 1);
  ASSERT_EQ(r.questions.size(), 3u);
  EXPECT_EQ(r.questions[0].number, 1);
  EXPECT_EQ(r.questions[0].title, "Сколько будет два плюс два?");
  EXPECT_EQ(r.questions[2].number, 2);
  EXPECT_EQ(r.questions[2].title, "Назовите столицу Казахстана, если помните её нынешнее…");
  // A page name that points out of the folder names no project there.
  auto other = ReportOnJournalFile(dir.Sub("results.csv"), "../Test.htm");
  ASSERT_TRUE(other.ok());
  ASSERT_EQ(other.value().questions.size(), 3u);
  EXPECT_EQ(other.value().questions[0].title, "");
  EXPECT_FALSE(ReportOnJournalFile(dir.Sub("nothing.csv"), "").ok());
}

TEST(ClassReport, TimesAreShownInLocalTime) {
  ::setenv("TZ", "Asia/Almaty", 1);  // +05:00 all year now
  ::tzset();
  EXPECT_EQ(LocalTimeText("2027-01-02T10:00:00+03:00"), "02.01.2027 12:00:00");
  EXPECT_EQ(LocalTimeText("2027-01-02T22:30:00Z"), "03.01.2027 03:30:00");
  EXPECT_EQ(LocalTimeText("вчера"), "вчера");
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace kvizor::report
