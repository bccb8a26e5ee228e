#pragma once
// The main function of the benchmarks that free a whole generated test in every iteration.

#include <malloc.h>

#include <cstdlib>

#include <benchmark/benchmark.h>

// A freed test of 1000 questions is about 10 MB; glibc hands such memory back to the kernel at once, and the
// next iteration faults it in again, which measures the kernel rather than the code (a program loads or
// generates a test once and keeps the memory). KVIZOR_BENCH_DEFAULT_MALLOC=1 measures with the default.
inline void KeepFreedMemory() {
  if (!std::getenv("KVIZOR_BENCH_DEFAULT_MALLOC")) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
  }
}

#define KVIZOR_BENCH_MAIN()                                    \
  int main(int argc, char** argv) {                            \
    KeepFreedMemory();                                         \
    benchmark::Initialize(&argc, argv);                        \
    benchmark::RunSpecifiedBenchmarks();                       \
    benchmark::Shutdown();                                     \
    return 0;                                                  \
  }
