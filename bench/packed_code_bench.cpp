// Speed of the project file's packed code against zlib on the same SummaryText, in the same run.
// Throughput is counted in SummaryText bytes for every benchmark, so the MB/s figures compare directly.
// After the table the run prints the ratios the targets are stated in:
//   pack / deflate level 1 (aim >= 2), unpack / inflate (aim >= 1), time(1000 questions) / time(100) <= 12.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>

#include "sample_summary.h"
#include "document/packed_code.h"

namespace {

// Text is generated on the first request for a count and kept, so later calls and the other
// benchmarks work on the same bytes. The returned reference stays good when another count is
// added, since a std::map does not move its elements.
const std::string& Sample(int questions) {
  static std::map<int, std::string> cache;
  auto it = cache.find(questions);
  if (it == cache.end()) it = cache.emplace(questions, kvizor::bench::SampleSummaryText(questions)).first;
  return it->second;
}

// textBytes is the unpacked length handled in one iteration; the packed length must not be passed
// here, or the speeds stop being comparable.
void CountTextBytes(benchmark::State& state, std::size_t textBytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * textBytes));
}

void BM_Pack(benchmark::State& state) {
  const std::string& text = Sample(static_cast<int>(state.range(0)));
  std::string packed;
  for (auto _ : state) {
    packed = kvizor::PackSummaryText(text);
    benchmark::DoNotOptimize(packed.data());
  }
  CountTextBytes(state, text.size());
  state.counters["packed/text"] = static_cast<double>(packed.size()) / static_cast<double>(text.size());
  // Above the number of distinct characters when the text needed the guarded table.
  state.counters["table"] = std::stod(packed.substr(0, packed.find(' ')));
}

void BM_Unpack(benchmark::State& state) {
  const std::string& text = Sample(static_cast<int>(state.range(0)));
  const std::string packed = kvizor::PackSummaryText(text);
  for (auto _ : state) {
    auto unpacked = kvizor::UnpackPackedCode(packed);
    // Only the length is compared, not the bytes, which adds next to nothing to the timed work.
    // After SkipWithError the loop has to be left by hand.
    if (!unpacked.ok() || unpacked.value().size() != text.size()) {
      state.SkipWithError("unpacked text differs");
      break;
    }
    benchmark::DoNotOptimize(unpacked.value().data());
  }
  CountTextBytes(state, text.size());
}

std::string Deflate(const std::string& text, int level) {
  // compressBound is the worst case for this length, so the output cannot run out of room. size
  // goes in as the capacity and comes back as the length written, to which the string is then cut.
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(),
            level);
  out.resize(size);
  return out;
}

void BM_Deflate1(benchmark::State& state) {
  const std::string& text = Sample(static_cast<int>(state.range(0)));
  std::string packed;
  for (auto _ : state) {
    packed = Deflate(text, 1);
    benchmark::DoNotOptimize(packed.data());
  }
  CountTextBytes(state, text.size());
  state.counters["packed/text"] = static_cast<double>(packed.size()) / static_cast<double>(text.size());
}

void BM_Inflate(benchmark::State& state) {
  const std::string& text = Sample(static_cast<int>(state.range(0)));
  // Packed once before the loop, so that only inflating is timed; the output buffer is also
  // allocated beforehand and reused.
  const std::string packed = Deflate(text, 1);
  std::string out(text.size(), '\0');
  for (auto _ : state) {
    // Set anew in each iteration: uncompress reads it as the room available and overwrites it with
    // the length produced.
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  CountTextBytes(state, text.size());
}

// The argument becomes part of the run's name, as in "BM_Pack/1000", and PrintRatios looks times
// up by exactly these names.
BENCHMARK(BM_Pack)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unpack)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Deflate1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Inflate)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Remembers the time per iteration of each benchmark (the mean when repetitions are asked for) and,
// after the table, prints the ratios between them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Under repetitions the mean arrives after the single runs and replaces their time, because
  // run_name leaves out the "_mean" ending and both share one key. Other aggregates, such as the
  // median, are passed over.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type == Run::RT_Iteration || mean) {
        std::string name = run.run_name.str();
        // The adjusted time is in the run's own unit and the multiplier is units per second: 250
        // microseconds / 1e6 = 0.00025 s. A failed run stores nothing.
        if (!run.error_occurred) seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nratios (same run):\n");
    // Both sides handle the same text, so the ratio of speeds is the inverse ratio of times and
    // the zlib time goes on top: 6 ms for deflate over 2 ms for pack gives 3.00.
    Ratio("pack speed / deflate level 1 speed, 1000 questions", "BM_Deflate1/1000", "BM_Pack/1000", ">= 2");
    Ratio("unpack speed / inflate speed, 1000 questions", "BM_Inflate/1000", "BM_Unpack/1000", ">= 1");
    // Ten times the questions is about ten times the text, so a linear cost gives about 10 here,
    // and the aim of 12 leaves a little room.
    for (const char* op : {"BM_Pack", "BM_Unpack", "BM_Load", "BM_Write"}) {
      const std::string big = std::string(op) + "/1000", small = std::string(op) + "/100";
      Ratio((std::string(op) + " time(1000) / time(100)").c_str(), big, small, "<= 12");
    }
  }

 private:
  void Ratio(const char* what, const std::string& numerator, const std::string& denominator,
             const char* aim) const {
    auto a = seconds_.find(numerator), b = seconds_.find(denominator);
    // A benchmark that was filtered out, failed or never registered has no time, and its ratio is
    // left out.
    if (a == seconds_.end() || b == seconds_.end()) return;
    std::printf("  %-58s %7.2f   (aim %s)\n", what, a->second / b->second, aim);
  }

  std::map<std::string, double> seconds_;
};

}  // namespace

// Initialize takes the library's own flags out of argv first, so whatever remains is unknown and
// ends the run with 1. The ratios can only be printed once RunSpecifiedBenchmarks has filled the
// reporter.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
