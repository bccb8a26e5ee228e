// Writing and loading the SummaryText of generated tests. The ratio time(1000)/time(100) shows whether
// either path grows faster than the text.

#include <malloc.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

#include "document/summary_text.h"
#include "sample_document.h"

namespace {

using namespace kvizor;

const FontCatalog& Fonts() {
  static const FontCatalog fonts({"DejaVu Sans", "Liberation Serif"});
  return fonts;
}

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
  for (const auto& l : lines) bytes += l.size() + 2;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteSummaryText)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LoadSummaryText(benchmark::State& state) {
  const TestDocument doc = bench::SampleDocument(static_cast<int>(state.range(0)));
  std::vector<std::string> lines;
  WriteSummaryText(doc, Fonts(), {}, lines);
  const std::string text = JoinLines(lines);
  NullReporter reporter;
  for (auto _ : state) {
    TestDocument loaded;
    benchmark::DoNotOptimize(LoadSummaryText(text, "", loaded, Fonts(), reporter));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadSummaryText)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Each iteration frees a whole loaded test (about 10 MB for 1000 questions). glibc hands such memory
  // back to the kernel at once and the next iteration faults it in again, which measures the kernel and
  // not the loader; a program loads a test once. KVIZOR_BENCH_DEFAULT_MALLOC=1 measures it that way.
  if (!std::getenv("KVIZOR_BENCH_DEFAULT_MALLOC")) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
