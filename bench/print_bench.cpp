// The printed test of the 1000-question test with 140 pictures: `kvizor-cli print` against
// `kvizor-cli generate` of the same project in the same run, each as a child process, with the peak
// memory of each child.
//   time(print) / time(generate) <= 15
//   peak memory of print <= the pictures decoded once + 64 MB
// Each figure is printed after the table as a ratio to its aim; a ratio of at most 1.00 meets it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include "document/packed_code.h"
#include "document/summary_text.h"
#include "sample_document.h"

namespace {

using namespace kvizor;

constexpr int kQuestions = 1000;
constexpr int kPictures = 140;
constexpr int kPictureWidth = 320, kPictureHeight = 240;

// A smooth picture, different for every seed, that compresses as a photograph would.
RasterImage Photo(unsigned seed) {
  RasterImage r;
  r.width = kPictureWidth;
  r.height = kPictureHeight;
  r.rgb.resize(static_cast<std::size_t>(r.width * r.height * 3));
  std::size_t i = 0;
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      r.rgb[i++] = static_cast<std::uint8_t>(x + seed * 17);
      r.rgb[i++] = static_cast<std::uint8_t>(y + seed * 29);
      r.rgb[i++] = static_cast<std::uint8_t>((x + y) / 2 + seed * 5);
    }
  return r;
}

std::filesystem::path Folder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kvizor-print-bench-" + std::to_string(::getpid()));
  return folder;
}

// The project on disk, written once per run: the pictures stand in the question lines of every seventh
// question, each a picture of its own.
const std::string& ProjectPath() {
  static const std::string path = [] {
    std::filesystem::create_directories(Folder() / "project" / "Images");
    TestDocument doc = bench::SampleDocument(kQuestions);
    for (int p = 0; p < kPictures; ++p) {
      TestLine& line = doc.Questions[static_cast<std::size_t>(p * 7)].Lines[0];
      line.Pictures.Set(0, PictureSlot{MakePicture(Photo(static_cast<unsigned>(p))), kPictureWidth, kPictureHeight});
    }
    std::vector<std::string> lines;
    const FontCatalog fonts;
    if (WriteSummaryText(doc, fonts, {(Folder() / "project").string(), {}}, lines)) std::abort();
    const std::string file = (Folder() / "project" / "P.qtx").string();
    std::ofstream(file, std::ios::binary) << PackSummaryText(JoinLines(lines));
    return file;
  }();
  return path;
}

struct ChildRun {
  double seconds = 0;
  double peakBytes = 0;
  int exitCode = -1;
};

ChildRun Run(std::vector<std::string> args) {
  args.insert(args.begin(), KVIZOR_CLI);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stderr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ChildRun r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct Figures {
  double seconds = 0;
  double peakBytes = 0;
  int runs = 0;
};
std::map<std::string, Figures> figures;

void Measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& args) {
  Figures& f = figures[name];
  for (auto _ : state) {
    const ChildRun r = Run(args);
    if (r.exitCode != 0) {
      state.SkipWithError("kvizor-cli failed");
      break;
    }
    state.SetIterationTime(r.seconds);
    f.seconds += r.seconds;
    f.peakBytes = std::max(f.peakBytes, r.peakBytes);
    ++f.runs;
  }
  state.counters["peak_MB"] = f.peakBytes / 1048576.0;
}

void BM_Generate(benchmark::State& state) {
  Measure(state, "generate", {"generate", ProjectPath(), "--out", (Folder() / "generated").string()});
}
BENCHMARK(BM_Generate)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_Print(benchmark::State& state) {
  Measure(state, "print", {"print", ProjectPath(), "--out", (Folder() / "test.pdf").string()});
}
BENCHMARK(BM_Print)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PrintWithKey(benchmark::State& state) {
  Measure(state, "print --key", {"print", ProjectPath(), "--out", (Folder() / "test.pdf").string(), "--key"});
}
BENCHMARK(BM_PrintWithKey)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void PrintRatios() {
  const Figures& generate = figures["generate"];
  const double decoded = double(kPictures) * kPictureWidth * kPictureHeight * 3;
  const double memoryAim = decoded + 64.0 * 1048576.0;
  std::printf("\n1000 questions, %d pictures of %dx%d (%.1f MB decoded); same run:\n", kPictures, kPictureWidth,
              kPictureHeight, decoded / 1048576.0);
  for (const char* name : {"print", "print --key"}) {
    const Figures& f = figures[name];
    if (f.runs == 0 || generate.runs == 0) continue;
    const double ratio = (f.seconds / f.runs) / (generate.seconds / generate.runs);
    std::printf("  %-12s time / generate time %6.2f  (aim <= 15: %.2f of it)\n", name, ratio, ratio / 15.0);
    std::printf("  %-12s peak %.1f MB, aim %.1f MB: %.2f of it\n", name, f.peakBytes / 1048576.0,
                memoryAim / 1048576.0, f.peakBytes / memoryAim);
  }
  if (std::FILE* pdf = std::fopen((Folder() / "test.pdf").c_str(), "rb")) {
    std::fseek(pdf, 0, SEEK_END);
    std::printf("  the PDF with the key: %.1f MB\n", static_cast<double>(std::ftell(pdf)) / 1048576.0);
    std::fclose(pdf);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  // KVIZOR_BENCH_KEEP=1 leaves the project and its PDF for a look at them.
  if (std::getenv("KVIZOR_BENCH_KEEP")) {
    std::printf("  kept in %s\n", Folder().c_str());
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
  }
  return 0;
}
