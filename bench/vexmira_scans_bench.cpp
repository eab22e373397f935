// Vexmira's constant-time normalisation of 15 UXD scans of 50,000 points
// (750,000 pooled points: pooled, sorted, merged, written and read back;
// goal under 0.5 s) beside the same pooling, argsort and merge in numpy
// (vexmira_scans_peer.py, system Python).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_peer.h"
#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;
namespace vx = vexmira;
constexpr int scans = 15, points = 50000;

// Scan k from 5 + 0.0011 k in steps of 0.0033 (a third of the points of one
// scan fall on another's), counting times of 1 to 3 s.
void fill_store(const fs::path& dir) {
  auto& p = vx::vexmira_params;
  vx::deallocate_arrays();
  p = vx::params{};
  p.Max_Patterns = scans + 2;
  p.Max_Points = points;
  p.Max_Refl = 10;
  vx::allocate_arrays();
  vx::allocate_tmp_arrays();
  p.sigY.allocate(points, 1);
  p.sigma.allocate(p.Max_Patterns);
  p.raw_sigma.allocate(p.Max_Patterns);
  p.command_line_loading = 1;
  for (int k = 1; k <= scans; ++k) {
    for (int i = 1; i <= points; ++i) {
      p.X(i, k) = 5.0f + 0.0011f * static_cast<float>(k % 3) + 0.0033f * static_cast<float>(i - 1);
      p.Y(i, k) = static_cast<float>(100 + (i * 7919 + k * 104729) % 5000);
    }
    p.nombre_de_points(k) = points;
    p.Moniteur(k) = static_cast<float>(1 + k % 3);
    p.step_size(k) = 0.0033f;
    p.data_file_features(k).format = 56;
    p.data_file_features(k).path = (dir / "bench.uxd").string();
  }
  p.nb_patterns = p.nb_patterns_shown = scans;
  p.data_file_format = 56;
}

double numpy_ms() {
  std::string out;
  if (!run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira_scans_peer.py"}, out)) return -1;
  double t = -1;
  return std::sscanf(out.c_str(), "%lf", &t) == 1 ? t : -1;
}

void BM_normalisation_15_scans_of_50000(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "vexmira_scans_bench";
  fs::create_directories(dir);
  kit::model::script s;
  double best = 1e30;
  for (auto _ : state) {
    state.PauseTiming();
    fill_store(dir);
    // The box that names the file, and the one that says the file read back
    // holds more points than a pattern.
    s.answer(1, "has been created").answer(1, "MaxPoints");
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    vx::readers::constant_time_normalization();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const double peer = numpy_ms();
  state.counters["ours_ms"] = best;
  state.counters["numpy_ms"] = peer;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("numpy peer failed");
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_normalisation_15_scans_of_50000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
