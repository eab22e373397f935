// The older plotter's automatic peak search and background search on 50,000
// points (40 pseudo-Voigt peaks on a sloping background with noise), beside
// scipy's find_peaks plus a CubicSpline build on the same data
// (vexmira_peak_search_peer.py, system Python):
//   counters ours_ms, scipy_ms, ratio = ours / scipy (goals: 50 ms for the
//   peak search, 20 ms for the background).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "plotter_classic/treatment/peak_search.h"
#include "plotter_classic/treatment/treatment.h"

namespace {
namespace ps = vexmira::peak_search;
constexpr int points = 50000;

struct pattern {
  std::vector<float> x, y;
};
const pattern& data() {
  static const pattern p = [] {
    pattern d;
    std::mt19937 g(87);
    std::uniform_real_distribution<float> noise(0, 10);
    for (int i = 0; i < points; ++i) {
      const float x = 10.0f + 0.002f * static_cast<float>(i);
      float y = 200.0f + 0.5f * x + noise(g);
      for (int k = 0; k < 40; ++k) {
        const float t = (x - (12.0f + 2.2f * static_cast<float>(k))) / 0.08f;
        y += (2000.0f + 100.0f * static_cast<float>(k)) * (0.5f * std::exp(-2.7726f * t * t) + 0.5f / (1 + 4 * t * t));
      }
      d.x.push_back(x);
      d.y.push_back(y);
    }
    return d;
  }();
  return p;
}

double scipy_ms(const char* task) {
  std::string out;
  if (!run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira_peak_search_peer.py", task}, out)) return -1;
  double t = -1;
  return std::sscanf(out.c_str(), "%lf", &t) == 1 ? t : -1;
}

void timed(benchmark::State& state, const char* task, bool background_only) {
  const pattern& d = data();
  double best = 1e30;
  std::size_t found = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const ps::result r = ps::search(d.x.data(), d.y.data(), points, ps::parameters{}, background_only);
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    found = background_only ? r.bx.size() : r.position.size();
    benchmark::DoNotOptimize(r.position.data());
  }
  const double peer = scipy_ms(task);
  state.counters["ours_ms"] = best;
  state.counters["scipy_ms"] = peer;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  state.counters["found"] = static_cast<double>(found);
  if (peer < 0) state.SetLabel("scipy peer failed");
}

void BM_peak_search_50000(benchmark::State& state) { timed(state, "peaks", false); }
BENCHMARK(BM_peak_search_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_background_search_50000(benchmark::State& state) { timed(state, "background", true); }
BENCHMARK(BM_background_search_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The background search and then the background under every point
// (Data - background), linear (ours_ms) and spline (spline_ms); goal 20 ms.
void BM_background_and_subtraction_50000(benchmark::State& state) {
  const pattern& d = data();
  double best[2] = {1e30, 1e30};
  for (auto _ : state)
    for (int type = 1; type <= 2; ++type) {
      const auto t0 = std::chrono::steady_clock::now();
      const ps::result r = ps::search(d.x.data(), d.y.data(), points, ps::parameters{}, true);
      const std::vector<float> bg = vexmira::treatment::background_under(r.bx, r.by, d.x.data(), points, type);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      best[type - 1] = std::min(best[type - 1], ms);
      benchmark::DoNotOptimize(bg.data());
    }
  state.counters["ours_ms"] = best[0];
  state.counters["spline_ms"] = best[1];
}
BENCHMARK(BM_background_and_subtraction_50000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
