// Vexmira's plot description file: 15 patterns of 50,000 points with their
// standard deviations written (goal under 1 s) and read back (goal under 1 s),
// beside numpy.savetxt and numpy.loadtxt on the same numbers
// (vexmira_files_peer.py, system Python).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_peer.h"
#include "kit/gui/script.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/shell/state.h"

namespace {

namespace fs = std::filesystem;
using vexmira::vexmira_params;

// The directory is made on the first call and its path reused by later ones. The process id in the
// name keeps two runs at the same time from writing over each other's files.
const fs::path& folder() {
  static const fs::path p = [] {
    fs::path d = fs::temp_directory_path() / ("vexmira_files_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return p;
}

// 15 patterns of 50,000 points with sigmas, all plotted.
void fill_store() {
  auto& p = vexmira_params;
  // The limits are set before anything is allocated, because the allocations below take their
  // sizes from them.
  p.Max_Patterns = 15, p.Max_Points = 50000, p.Max_Refl = 10;
  vexmira::allocate_arrays();
  p.sigY.allocate(p.Max_Points, p.Max_Patterns);
  p.sigma.allocate(p.Max_Patterns);
  p.raw_sigma.allocate(p.Max_Patterns);
  p.sigma_arrays_on = 1;
  for (int n = 1; n <= 15; ++n) {
    for (int i = 1; i <= 50000; ++i) {
      // x runs from 5 to 5 + 0.0025 * 49999 = 129.9975, just inside the plot limits 5 to 130 set
      // at the end.
      const float x = 5.0f + 0.0025f * static_cast<float>(i - 1);
      p.X(i, n) = x;
      // One Gaussian peak in every 3 units of x, centred 1.5 past a multiple of 3, so the first
      // whole one is at 7.5. The crest of pattern 15 is at most 100 + 900 + 15 = 1015, below
      // plot_y_max.
      p.Y(i, n) = 100.0f + 900.0f * std::exp(-std::pow(std::fmod(x, 3.0f) - 1.5f, 2.0f) * 40.0f) + static_cast<float>(n);
      p.sigY(i, n) = std::sqrt(p.Y(i, n));
    }
    p.nombre_de_points(n) = 50000;
    p.sigma(n) = 1;
    p.trace_pattern(n) = 1;
    p.data_file_features(n).path = (folder() / ("p" + std::to_string(n) + ".dat")).string();
  }
  p.nb_patterns = 15;
  p.x_space = 1, p.data_2theta = 1;
  p.plot_x_min = 5, p.plot_x_max = 130, p.plot_y_min = 0, p.plot_y_max = 1100;
}

void BM_vzf_of_15_patterns_of_50000_points_written(benchmark::State& state) {
  kit::model::script s;
  fill_store();
  for (auto _ : state) {
    // Building the text and writing it to disk are both inside the timed loop.
    if (!vexmira::exports::write_whole_file((folder() / "big.vzf").string(), vexmira::exports::vzf_text(false)))
      state.SkipWithError("not written");
  }
}
BENCHMARK(BM_vzf_of_15_patterns_of_50000_points_written)->Unit(benchmark::kMillisecond);

void BM_vzf_of_15_patterns_of_50000_points_read(benchmark::State& state) {
  kit::model::script s;
  fill_store();
  // Written here, outside the timed loop, so that the read can be run alone with a benchmark
  // filter.
  vexmira::exports::write_whole_file((folder() / "big.vzf").string(), vexmira::exports::vzf_text(false));
  auto& p = vexmira_params;
  for (auto _ : state) {
    p.plot_file_name = (folder() / "big.vzf").string();
    // fill_store left this at 15. Zeroing it makes the check below prove that this pass loaded the
    // patterns.
    p.nb_patterns = 0;
    vexmira::exports::lecture_fichier_vzf("VZF");
    if (p.read_ok != 1 || p.nb_patterns != 15) state.SkipWithError("not read");
  }
}
BENCHMARK(BM_vzf_of_15_patterns_of_50000_points_read)->Unit(benchmark::kMillisecond);

// The peer: numpy.savetxt and numpy.loadtxt of the same 750,000 rows of three
// columns in the same layout.
void BM_numpy_peers(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    if (!run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira_files_peer.py", folder().string()}, out)) {
      state.SkipWithError("the numpy peer did not run");
      break;
    }
    double save = 0, load = 0;
    // The counters carry the two times the script prints, while the benchmark's own time also
    // includes starting Python. Output without two numbers adds no counters.
    if (std::sscanf(out.c_str(), "%lf %lf", &save, &load) == 2) {
      state.counters["numpy_savetxt_ms"] = save;
      state.counters["numpy_loadtxt_ms"] = load;
    }
  }
}
BENCHMARK(BM_numpy_peers)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
