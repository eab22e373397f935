// Vexmira-2006's files and X spaces: a profile file of 100,000 points and
// 10,000 reflections read (goal under 0.1 s); 2000 profiles of 10,000 points
// converted from 2theta to Q (goal under 0.5 s) beside numpy in float32; a
// list of 1000 pattern files opened (goal under 1 s) beside numpy.loadtxt on
// the same files (vexmira2006_files_peer.py, system Python).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_peer.h"
#include "kit/gui/script.h"
#include "plotter/orbst_format_files.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_xspace.h"

namespace {

namespace fs = std::filesystem;
using namespace vexmira2006;

// The lambda runs on the first call alone, so later callers get the same directory. The process id
// in its name keeps two runs at once from writing over each other's files.
const fs::path& folder() {
  static const fs::path p = [] {
    fs::path d = fs::temp_directory_path() / ("vexmira2006_files_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return p;
}

// A column-layout profile file, Prf=+3: two phases, n points, m reflections.
std::string big_prf(int n, int m) {
  const std::string path = (folder() / "big.prf").string();
  std::FILE* f = std::fopen(path.c_str(), "w");
  // With an odd m the second phase takes the extra reflection: m = 7 gives 3 and 4.
  std::fprintf(f, "A large pattern\n%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f\n%d %d 0 0 0\n", 2, n, 1.5406, 1.5444, 0.0, 0.0, 0.0,
               m / 2, m - m / 2);
  std::fprintf(f, "%-45s|\n", " 2Theta Yobs Ycal Yobs-Ycal Backg");
  for (int i = 0; i < n; ++i) {
    // A peak stands wherever x modulo 3 is 1.5: at x = 7.5 the exponent is 0 and y is 1100,
    // falling to the background of 100 between peaks. For 100,000 points x runs from 5 to
    // 154.9985.
    const double x = 5 + 0.0015 * i, y = 100 + 1000 * std::exp(-std::pow(std::fmod(x, 3.0) - 1.5, 2) * 40);
    std::fprintf(f, "%12.4f %8.0f %8.0f %8.0f %8.0f\n", x, y, y - 3, 3.0, 100.0);
  }
  // The first m / 2 reflections carry 0 and the rest -68, matching the two phase counts in the
  // header. With m = 10,000 the positions end at 154.985, inside the range of the points.
  for (int j = 0; j < m; ++j)
    std::fprintf(f, "%12.4f%37s%8d  %3d%3d%3d  %3d\n", 5 + 0.015 * j, "", j < m / 2 ? 0 : -68, j % 7, j % 5, j % 3, 0);
  std::fclose(f);
  return path;
}

void BM_profile_file_of_100000_points_and_10000_reflections(benchmark::State& state) {
  // Written before the loop, so only the reading is timed.
  const std::string path = big_prf(100000, 10000);
  typebas b;
  typeadd a;
  for (auto _ : state) {
    // Starts as a failure, so a reader that never sets it is reported too.
    int error = 1;
    std::string message;
    read_format_prf(path, b, a, error, message);
    if (error != 0) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(b.x.data());
  }
}
BENCHMARK(BM_profile_file_of_100000_points_and_10000_reflections)->Unit(benchmark::kMillisecond);

void BM_2000_profiles_of_10000_points_2theta_to_q(benchmark::State& state) {
  kit::model::script s;  // the menu items the X space sets
  auto& g = orbst_param_global;
  std::vector<float> x(10000), y(10000);
  for (int k = 0; k < 10000; ++k) x[k] = 5 + 0.0125f * static_cast<float>(k), y[k] = static_cast<float>(k % 97);
  for (auto _ : state) {
    // The conversion works on the global profiles, so each pass first puts back the 2theta data,
    // the coefficients and the current space. This refill of 2000 profiles is kept out of the
    // measured time.
    state.PauseTiming();
    for (int i = 0; i < 2000; ++i) {
      typebas& b = g.bas[static_cast<std::size_t>(i)];
      b.npts = 10000;
      b.x = x;
      b.y = y;
      b.conv_coef = {1.5406f, 0, 0};
      b.scat_var = "2theta";
      g.add[static_cast<std::size_t>(i)] = typeadd{};
    }
    g.number_of_profiles = 2000;
    g.current_xspace = "2theta";
    g.mixed_scat_var = 0;
    state.ResumeTiming();
    int error = 1;
    std::string message;
    convert_allxspaceto("q-space", error, message);
    if (error != 0) state.SkipWithError(message.c_str());
  }
  // The profiles are global and outlive this function; a count of zero hands the next benchmark an
  // empty list.
  g.number_of_profiles = 0;
}
BENCHMARK(BM_2000_profiles_of_10000_points_2theta_to_q)->Unit(benchmark::kMillisecond);

void BM_list_of_1000_files_opened(benchmark::State& state) {
  const fs::path d = folder() / "scans";
  fs::create_directories(d);
  {
    // The inner block closes the list, and so flushes it, before the timed loop reads it.
    std::ofstream list(d / "scans.buf");
    for (int n = 0; n < 1000; ++n) {
      const std::string name = "scan_" + std::to_string(n) + ".xy";
      list << name << "\n";
      std::FILE* f = std::fopen((d / name).string().c_str(), "w");
      // The file number shifts the sawtooth: in scan_3.xy, k = 10 gives 10.500 and 100 + 73 % 50 =
      // 123.0.
      for (int k = 0; k < 1000; ++k) std::fprintf(f, "%.3f %.1f\n", 10 + 0.05 * k, 100.0 + (k * 7 + n) % 50);
      std::fclose(f);
    }
  }
  kit::model::script s;
  auto& g = orbst_param_global;
  for (auto _ : state) {
    // Without this reset the count from the previous pass would still stand when the check below
    // compares it with 1000.
    g.number_of_profiles = 0;
    g.current_xspace = "----";
    read_buf_list((d / "scans.buf").string(), 9);
    if (g.number_of_profiles != 1000) state.SkipWithError("not every file was read");
  }
  g.number_of_profiles = 0;
}
BENCHMARK(BM_list_of_1000_files_opened)->Unit(benchmark::kMillisecond);

// The peers: numpy float32 on the same conversion, numpy.loadtxt on the same files.
void BM_numpy_peers(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    // The peer reads the scans directory that BM_list_of_1000_files_opened fills, so that
    // benchmark has to run earlier in the same process.
    if (!run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira2006_files_peer.py", (folder() / "scans").string()}, out)) {
      state.SkipWithError("the numpy peer did not run");
      break;
    }
    double conv = 0, load = 0;
    // The peer prints the conversion time first, then the loading time; unless both parse, neither
    // counter is set.
    if (std::sscanf(out.c_str(), "%lf %lf", &conv, &load) == 2) {
      state.counters["numpy_2theta_to_q_ms"] = conv;
      state.counters["numpy_loadtxt_1000_ms"] = load;
    }
  }
}
// One pass is enough, as the figures of interest are the peer's own timings in the counters, while
// the row's time covers the whole peer run.
BENCHMARK(BM_numpy_peers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
