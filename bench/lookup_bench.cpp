// Finding a requested name in a folder of 2002 files: in its own case, with capital letters, and a
// name that is not there (every 404), through the folder index and, for reference, by reading the
// folder each time. The capital-letter look-up should cost what the exact one does.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "server/served_file.h"

namespace {

namespace fs = std::filesystem;

const std::string& Folder() {
  static const std::string folder = [] {
    const fs::path dir = fs::temp_directory_path() / ("kvizor-lookup-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (int i = 0; i < 2000; ++i) std::ofstream(dir / ("file" + std::to_string(i) + ".htm")) << "x";
    std::ofstream(dir / "page4k.htm") << std::string(4096, 'p');
    std::ofstream(dir / "page4k_upper.htm") << std::string(4096, 'p');
    std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("kvizor-lookup-bench-" + std::to_string(::getpid()))); });
    return kvizor::server::RealFolderPath(dir.string());
  }();
  return folder;
}

void Lookup(benchmark::State& state, const char* name, bool indexed, bool found) {
  kvizor::server::FolderIndex index;
  for (auto _ : state) {
    auto file = kvizor::server::OpenServedFileInRealFolder(Folder(), name, nullptr, indexed ? &index : nullptr);
    if (file.has_value() != found) state.SkipWithError("wrong answer");
    benchmark::DoNotOptimize(file);
  }
}

BENCHMARK_CAPTURE(Lookup, exact_indexed, "page4k.htm", true, true);
BENCHMARK_CAPTURE(Lookup, capital_indexed, "Page4K_Upper.htm", true, true);
BENCHMARK_CAPTURE(Lookup, missing_indexed, "none.htm", true, false);
BENCHMARK_CAPTURE(Lookup, exact_reading_the_folder, "page4k.htm", false, true);
BENCHMARK_CAPTURE(Lookup, capital_reading_the_folder, "Page4K_Upper.htm", false, true);
BENCHMARK_CAPTURE(Lookup, missing_reading_the_folder, "none.htm", false, false);

}  // namespace

KVIZOR_BENCH_MAIN();
