// The class report of 10 000 results against the reference of reading the same journal with a plain
// CSV reader (every field of every line split out, nothing more): the report reads, counts, sorts and
// writes its page in under ten times that.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "report/class_report.h"
#include "report/report_html.h"
#include "server/results_journal.h"

namespace {

namespace fs = std::filesystem;

constexpr int kResults = 10000;
constexpr int kQuestions = 30;

// The journal is built on the first call and its path kept in a static, so both benchmarks read
// the same file within a run.
const std::string& Journal() {
  static const std::string path = [] {
    const fs::path dir = fs::temp_directory_path() / ("kvizor-report-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // atexit takes a plain function pointer, so the lambda can't capture dir and builds the path
    // again from the process id.
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("kvizor-report-bench-" + std::to_string(::getpid()))); });
    std::string text = "\xEF\xBB\xBF" + kvizor::server::JournalHeader() + "\r\n";
    for (int i = 0; i < kResults; ++i) {
      kvizor::server::PupilResult r;
      // Every tenth result, from i = 0, goes to the second page: 1000 rows there and 9000 on the
      // first.
      r.page = i % 10 ? "Физика 8 класс.htm" : "Физика 8 класс вариант 2.htm";
      // Every seventh name holds a comma and quotes, the characters that CSV quoting has to deal
      // with.
      r.pupil = (i % 7 ? "Ученик " : "=Ученик, \"особый\" ") + std::to_string(i);
      r.questions = kQuestions;
      // The wrong answers follow from i and q alone, so every run gets the same journal. The limit
      // q * 2 rises from 2 to 60, so later questions tend to be missed more often. For i = 0,
      // question 5 gives 85 against 10 and is right; question 6 gives 102 % 100 = 2 against 12 and
      // is wrong.
      for (int q = 1; q <= kQuestions; ++q)
        if ((i * 31 + q * 17) % 100 < q * 2) r.wrong.push_back(q);
      r.right = kQuestions - static_cast<int>(r.wrong.size());
      // Integer division rounds down: 22 right of 30 gives 73, still below the 75 where the top
      // grade begins.
      r.percent = 100 * r.right / kQuestions;
      r.grade = r.percent < 50 ? "Неудовлетворительно." : r.percent < 75 ? "Хорошо." : "Отлично.";
      r.seconds = 300 + i % 600;
      text += kvizor::server::JournalLine(r, "192.168.1." + std::to_string(i % 250), "pc", 1'800'000'000 + i);
    }
    const std::string file = (dir / "results.csv").string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }();
  return path;
}

// The reference: the file read whole and every line split into its fields, quotes undone.
void PlainCsvRead(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(Journal(), std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::vector<std::vector<std::string>> rows;
    // A row starts with one empty field, so row.back() is valid from the first character.
    std::vector<std::string> row(1);
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
        // Inside quotes a doubled quote stands for one; the extra step over i keeps the second
        // from ending the field.
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          row.back().push_back('"');
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          row.back().push_back(c);
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        row.emplace_back();
      } else if (c == '\n') {
        rows.push_back(std::move(row));
        // The moved-from row has no specified content, so it is reset to a single empty field.
        row.assign(1, std::string());
      } else if (c != '\r') {
        row.back().push_back(c);
      }
    }
    // The extra row is the header. A row counts only once its line feed is met outside quotes.
    if (rows.size() != kResults + 1) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(rows);
  }
}

void ReportOfJournal(benchmark::State& state) {
  const kvizor::report::ProjectLookup none = [](const std::string&) { return std::nullopt; };
  for (auto _ : state) {
    auto made = kvizor::report::ReportOnJournalFile(Journal(), "", none);
    // Nine tenths is 9000, the number of rows written for the first page.
    if (!made || made.value().results.size() != kResults * 9 / 10) state.SkipWithError("wrong report");
    std::string html = kvizor::report::ReportHtml(made.value(), "results.csv");
    benchmark::DoNotOptimize(html);
  }
}

BENCHMARK(PlainCsvRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportOfJournal)->Unit(benchmark::kMillisecond);

}  // namespace

KVIZOR_BENCH_MAIN();
