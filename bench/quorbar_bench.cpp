// Quorbar's detection of the file kinds in a folder of 20,000 files: one
// listing for the 33 kinds (kind_states), beside 33 listings of one pattern
// each (the counters of a query per kind), with the ratio one / 33 as a
// counter. Goal: under 50 ms for the 20,000 files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kit/os/os.h"
#include "toolbar/quorbar_parameters.h"

namespace {

namespace qp = quorbar_parameters;

const std::string& folder() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / "quorbar_bench_20000";
    if (!std::filesystem::exists(d / "done")) {
      std::filesystem::remove_all(d);
      std::filesystem::create_directories(d);
      const char* const ext[] = {"pcr", "DAT", "out", "xy", "sum", "txt", "prf", "bak", "hkl", "log"};
      for (int i = 0; i < 20000; ++i)
        std::ofstream(d / ("job" + std::to_string(i) + "." + ext[i % 10]));
      std::ofstream(d / "done");
    }
    return d.string();
  }();
  return dir;
}

void one_listing(benchmark::State& st) {
  const std::string& dir = folder();
  int on = 0;
  for (auto _ : st) {
    const auto s = qp::kind_states(dir);
    on = 0;
    for (bool b : s) on += b;
    benchmark::DoNotOptimize(on);
  }
  st.counters["kinds_on"] = on;
}
BENCHMARK(one_listing)->Unit(benchmark::kMillisecond);

void listing_per_kind(benchmark::State& st) {
  const std::string& dir = folder();
  int on = 0;
  for (auto _ : st) {
    on = 0;
    for (const auto& k : qp::file_kinds)
      on += !k.detected || !kit::os::list(dir, std::string("*.") + k.extension).empty();
    benchmark::DoNotOptimize(on);
  }
  st.counters["kinds_on"] = on;
}
BENCHMARK(listing_per_kind)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
