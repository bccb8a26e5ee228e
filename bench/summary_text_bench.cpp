// Writing and loading the SummaryText of generated tests. The ratio time(1000)/time(100) shows whether
// either path grows faster than the text.

#include "bench_main.h"

#include "document/summary_text.h"
#include "sample_document.h"

namespace {

using namespace kvizor;

// Built on the first call and shared by both benchmarks afterwards, so later iterations do not pay
// for the catalog.
const FontCatalog& Fonts() {
  static const FontCatalog fonts({"DejaVu Sans", "Liberation Serif"});
  return fonts;
}

// Drops the loader's messages, so that no output is timed.
class NullReporter : public LoadReporter {
 public:
  void Message(const std::string&) override {}
};

void BM_WriteSummaryText(benchmark::State& state) {
  const TestDocument doc = bench::SampleDocument(static_cast<int>(state.range(0)));
  std::vector<std::string> lines;
  std::size_t bytes = 0;
  for (auto _ : state) {
    WriteSummaryText(doc, Fonts(), {}, lines);
    benchmark::DoNotOptimize(lines.data());
  }
  // Counts the last write only, with two bytes more for each line: a line of 10 bytes adds 12.
  for (const auto& l : lines) bytes += l.size() + 2;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteSummaryText)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LoadSummaryText(benchmark::State& state) {
  const TestDocument doc = bench::SampleDocument(static_cast<int>(state.range(0)));
  std::vector<std::string> lines;
  // The input is prepared ahead of the loop, so writing is not part of the load time.
  WriteSummaryText(doc, Fonts(), {}, lines);
  const std::string text = JoinLines(lines);
  NullReporter reporter;
  for (auto _ : state) {
    // A new document each time keeps one load from building on the last; creating and destroying
    // it is timed too.
    TestDocument loaded;
    benchmark::DoNotOptimize(LoadSummaryText(text, "", loaded, Fonts(), reporter).ok());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadSummaryText)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

KVIZOR_BENCH_MAIN()
