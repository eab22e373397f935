// patterns_bench: loading 100,000-point powder patterns through read_pattern_one
// in the free format (start, step, end, then ten intensities a line) and in the
// XYSIGMA layout (x, y and deviation a line), and a 60,000-point DMC file
// (blocks of ten 8-column fields, with its deviation block). The files are
// written once to /tmp. pattern_readers_bench sets every format beside xylib.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "patterns/diffraction_patterns_mod.h"

namespace {

// Three generators each write one file on first use and hand its path to a shared timing loop,
// which reads it over and over with the mode word and point count its benchmark passes in. The
// path is an argument of that call, so the file is complete before timing starts, and the function
// statics keep it from being written again when the library calls a benchmark several times. This
// count is tied to the headers typed out below and must change with them.
constexpr int big = 100000;

std::string bench_file(const std::string& name, const std::string& content) {
  const std::string path = "/tmp/patterns_bench_" + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Spreads the values between 1000 and 1000 + 4999 * 0.37 = 2849.63 without a random source. The
// largest product here, 99,999 * 7919 = 791,892,081, fits an int.
float intensity(int i) { return 1000.0f + static_cast<float>((i * 7919) % 5000) * 0.37f; }

const std::string& free_file() {
  static const std::string path = [] {
    // The end follows from the count: 5 + 99,999 * 0.001 = 104.999.
    std::string s = "Benchmark pattern, free format\n5.0 0.001 104.999\n";
    std::vector<float> line(10);
    // Full lines of ten only, so the count must be a multiple of ten.
    for (int i = 0; i < big; i += 10) {
      for (int k = 0; k < 10; ++k) line[static_cast<std::size_t>(k)] = intensity(i + k);
      s += ffmt("(10f10.2)", line);
    }
    return bench_file("free.dat", s);
  }();
  return path;
}

const std::string& xysigma_file() {
  static const std::string path = [] {
    std::string s = "Benchmark pattern, XYSIGMA\n";
    for (int i = 0; i < big; ++i) {
      const float y = intensity(i);
      // The deviation is 3 percent of y: i = 1 gives y = 2080.030 and 62.401.
      s += ffmt("(f10.4,2f12.3)", 5.0f + 0.001f * static_cast<float>(i), y, 0.03f * y);
    }
    return bench_file("xysigma.xys", s);
  }();
  return path;
}

const std::string& dmc_file() {
  static const std::string path = [] {
    constexpr int n = 60000;
    // Again the end fits the count: 5 + 59,999 * 0.002 = 124.998.
    std::string s = "DMC benchmark\nline 2\n 5.000 0.002 124.998\n";
    std::string sig;
    std::vector<float> y(10), e(10);
    for (int i = 0; i < n; i += 10) {
      for (int k = 0; k < 10; ++k) {
        y[static_cast<std::size_t>(k)] = intensity(i + k);
        e[static_cast<std::size_t>(k)] = 0.1f * intensity(i + k);
      }
      s += ffmt("(10f8.1)", y);
      sig += ffmt("(10f8.2)", e);
    }
    // The deviation block goes after all the intensities, which is why it was built in a string of
    // its own.
    return bench_file("dmc.dat", s + sig);
  }();
  return path;
}

void read_bench(benchmark::State& state, const std::string& path, const char* mode, int expected) {
  diffraction_pattern pat;
  std::size_t bytes = 0;
  {
    // Opened at its end, so the position is the file size in bytes; the braces close the stream
    // before timing.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    bytes = static_cast<std::size_t>(in.tellg());
  }
  for (auto _ : state) {
    read_pattern_one(path, pat, mode);
    // Without the count check a read that stopped early would pass as a fast one.
    if (diffpatt_error || pat.npts != expected) {
      state.SkipWithError(diffpatt_message.str().c_str());
      break;
    }
    benchmark::DoNotOptimize(pat.y.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["points"] = pat.npts;
}

void BM_free_format_100k(benchmark::State& s) { read_bench(s, free_file(), "FreeFormat", big); }
void BM_xysigma_100k(benchmark::State& s) { read_bench(s, xysigma_file(), "XYSIGMA", big); }
// The 60,000 must match n in dmc_file, which is local to it.
void BM_dmc_60k(benchmark::State& s) { read_bench(s, dmc_file(), "DMC", 60000); }

BENCHMARK(BM_free_format_100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_xysigma_100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dmc_60k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
