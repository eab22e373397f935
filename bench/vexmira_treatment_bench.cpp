// The older plotter's treatments on its full store, 15 patterns of 50,000
// points: a conversion 2theta -> d of every pattern, 10 smoothing passes of
// every pattern, the Fourier filter of one pattern (window 50), the sum of
// the 15 patterns, and the sort of 50,000 points. Beside each the same work
// in numpy (vexmira_treatment_peer.py, system Python):
//   counters ours_ms, numpy_ms, ratio = ours / numpy (goals: 20 ms each,
//   50 ms for the sort).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment.h"

namespace {
namespace vx = vexmira;
namespace tr = vexmira::treatment;
constexpr int patterns = 15, points = 50000;

void fill_store() {
  auto& p = vx::vexmira_params;
  // The arrays are allocated on the first call only; later calls write the same values over them.
  // The limit of patterns + 1 leaves one column beyond the 15 filled.
  static bool done = false;
  if (!done) {
    p.Max_Patterns = patterns + 1;
    p.Max_Points = points;
    vx::allocate_arrays();
    done = true;
  }
  // The generator is seeded anew on each call, so every refill gives the same noise.
  std::mt19937 g(5);
  std::uniform_real_distribution<float> noise(0, 50);
  for (int k = 1; k <= patterns; ++k) {
    for (int i = 1; i <= points; ++i) {
      p.X(i, k) = 5.0f + 0.0033f * static_cast<float>(i);
      // A Gaussian peak of height 1000 at 60 degrees with sigma 0.1, over noise from 0 to 50: at
      // 60.1 the peak alone gives about 607.
      p.Y(i, k) = 1000.0f * std::exp(-0.5f * std::pow((p.X(i, k) - 60.0f) / 0.1f, 2.0f)) + noise(g);
    }
    p.nombre_de_points(k) = points;
    p.trace_pattern(k) = 1;
    p.longueur_d_onde(k) = 1.5406f;
  }
  // The state of the axis is set back along with the data, so a conversion after a refill starts
  // from 2theta again.
  p.nb_patterns = patterns;
  p.calc_pattern_flag = 0;
  p.x_space = 1;
  p.data_2theta = 1;
  p.plot_x_min = 5, p.plot_x_max = 170;
  p.current_pattern = 1;
}

// The peer's milliseconds for one task.
double numpy_ms(const char* task) {
  std::string out;
  if (!run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira_treatment_peer.py", task}, out)) return -1;
  double t = -1;
  // A peer that does not run and output that does not begin with a number both give -1, which
  // callers take as no result.
  return std::sscanf(out.c_str(), "%lf", &t) == 1 ? t : -1;
}

// Runs work in the benchmark's loop and keeps its own shortest time, which goes into ours_ms; the
// time the library reports covers all passes. With refill set, the store is restored before each
// pass, outside both clocks. The peer runs once, after the loop.
template <class F>
void timed(benchmark::State& state, const char* task, F work, bool refill) {
  double best = 1e30;
  for (auto _ : state) {
    if (refill) {
      state.PauseTiming();
      fill_store();
      state.ResumeTiming();
    }
    const auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const double peer = numpy_ms(task);
  state.counters["ours_ms"] = best;
  state.counters["numpy_ms"] = peer;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("numpy peer failed");
}

void BM_conversion_2theta_to_d_15x50000(benchmark::State& state) {
  fill_store();
  // Refilled each time, since a second pass would otherwise start from patterns already converted.
  timed(state, "convert", [] { tr::passage_2theta_d(); }, true);
}
BENCHMARK(BM_conversion_2theta_to_d_15x50000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_smoothing_10_passes_15x50000(benchmark::State& state) {
  fill_store();
  timed(state, "smooth", [] {
    auto& p = vx::vexmira_params;
    for (int k = 1; k <= patterns; ++k) vx::math::smoothing_proc(p.Y.column(k), points, 10);
  }, true);
}
BENCHMARK(BM_smoothing_10_passes_15x50000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_fourier_filter_50000_window_50(benchmark::State& state) {
  fill_store();
  std::vector<float> w;
  timed(state, "filter", [&w] {
    auto& p = vx::vexmira_params;
    // 131072 is 2 to the 17th, the first power of two that holds the 100,000 passed as the length.
    // The pattern fills the first 50,000 places and the rest are zeros. Column 1 is only copied
    // from, so no refill is needed, but clearing and copying count in the time.
    w.assign(131072, 0.0f);
    std::copy_n(p.Y.column(1), points, w.begin());
    tr::smooft(w.data(), 2 * points, 50, static_cast<int>(w.size()));
  }, false);
}
BENCHMARK(BM_fourier_filter_50000_window_50)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_sum_15x50000(benchmark::State& state) {
  fill_store();
  timed(state, "sum", [] { tr::addition(); }, false);
}
BENCHMARK(BM_sum_15x50000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_sort_50000(benchmark::State& state) {
  std::vector<float> x0(points), y0(points);
  std::mt19937 g(9);
  // The X values are all different and only they are shuffled; Y keeps its rising order.
  for (int i = 0; i < points; ++i) x0[i] = static_cast<float>(i) * 0.01f, y0[i] = static_cast<float>(i);
  std::shuffle(x0.begin(), x0.end(), g);
  std::vector<float> x, y;
  double best = 1e30;
  for (auto _ : state) {
    // The copies come before t0, so ours_ms leaves them out, while the time the library reports
    // includes them.
    x = x0, y = y0;
    const auto t0 = std::chrono::steady_clock::now();
    vx::math::classement_par_ordre_croissant(x.data(), y.data(), points);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const double peer = numpy_ms("sort");
  state.counters["ours_ms"] = best;
  state.counters["numpy_ms"] = peer;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
}
BENCHMARK(BM_sort_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
