// The whole generation run (summary text, page, packed code) of a test without pictures, per page system.

#include "bench_main.h"

#include "generator/generation.h"
#include "sample_document.h"

namespace {

using namespace kvizor;

void BM_RunGeneration(benchmark::State& state) {
  // Static, because the library may call this function several times per argument pair while it
  // settles the iteration count.
  static const FontCatalog fonts({"DejaVu Sans"});
  TestDocument doc = bench::SampleDocument(static_cast<int>(state.range(1)));
  doc.Output.System = static_cast<PageSystem>(state.range(0));
  GenerationOptions options;
  options.date = "22.12.2026";
  ScriptTexts texts;
  std::size_t bytes = 0;
  for (auto _ : state) {
    RunGeneration(doc, fonts, texts, options);
    benchmark::DoNotOptimize(texts.PackedCode.data());
  }
  // texts still holds the last run's output; two bytes are added per line for its end, so 98
  // characters count as 100.
  for (const auto& l : texts.PageScript) bytes += l.size() + 2;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  static const char* names[] = {"unicode", "ascii", "vbscript-ie5", "vbscript-ie3"};
  // The number cast to PageSystem also indexes names, so it must stay within 0 to 3.
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_RunGeneration)
    ->ArgsProduct({{0, 1, 2, 3}, {100, 1000}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

KVIZOR_BENCH_MAIN()
