// Muldex's supercell search on its largest typical job: 40 superstructure
// peaks of a 2a x b x 3c multiple of a 10 A orthorhombic cell, NTRIALS 100
// random trial cells inside 0.01 A of the cell (2theta to 60 degrees), every multiple up to 4 x 4 x 4
// (6,400 cells, each with its reflection list). Beside it the same matching
// in numpy (muldex_peer.py, system Python) on 5 trials, per cell tried:
//   counters ours_ms_per_cell, numpy_ms_per_cell, ratio = ours / numpy.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "bench_peer.h"
#include "superstructure/muldex.h"

namespace {

namespace fs = std::filesystem;

const fs::path& job_dir() {
  static const fs::path d = [] {
    fs::path p = fs::temp_directory_path() / ("muldex_bench_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return d;
}

// 40 2-theta positions of the supercell that the basic cell does not index,
// at least 0.05 degrees apart, spread evenly up to 60 degrees.
void write_job() {
  const double a = 10.0, b = 9.7, c = 10.4, lam = 1.5406;
  std::set<double> tth;
  std::vector<double> fundamentals;
  for (int h = 0; h <= 30; ++h)
    for (int k = 0; k <= 15; ++k)
      for (int l = 0; l <= 45; ++l) {
        if (h + k + l == 0) continue;
        const double q = std::sqrt(std::pow(h / (2 * a), 2) + std::pow(k / b, 2) + std::pow(l / (3 * c), 2));
        if (lam * q / 2 >= 1) continue;
        const double t = 2 * std::asin(lam * q / 2) * 180 / M_PI;
        if (h % 2 == 0 && l % 3 == 0)
          fundamentals.push_back(t);
        else
          tth.insert(t);
      }
  std::vector<double> clear;
  for (double t : tth) {
    if (t > 60) break;
    bool near = false;
    for (double f : fundamentals) near = near || std::fabs(f - t) < 0.05;
    if (!clear.empty()) near = near || t - clear.back() < 0.05;
    if (!near) clear.push_back(t);
  }
  std::vector<double> peaks;
  for (std::size_t i = 0; i < 40; ++i) peaks.push_back(clear[i * (clear.size() - 1) / 39]);
  std::ofstream o(job_dir() / "bench.sat");
  o << "bench: 40 peaks of 2a x b x 3c, 10 A cell\n40 0.02 10 1 3 0\n";
  o << a << " " << b << " " << c << " 90 90 90 " << lam << "\n";
  char line[32];
  for (double p : peaks) {
    std::snprintf(line, sizeof line, "%.4f\n", p);
    o << line;
  }
  o << "4 4 4\n100 3\n0.01 0.01 0.01 0 0 0\n";
}

double numpy_seconds_per_cell(int& cells, int& explained) {
  std::string out;
  if (!run_peer({std::string(SUITE_BENCH_DIR) + "/muldex_peer.py", (job_dir() / "bench.sat").string(), "5"}, out))
    return -1;
  double t = -1;
  if (std::sscanf(out.c_str(), "%lf %d %d", &t, &cells, &explained) != 3) return -1;
  return t;
}

void BM_supercell_search_100_trials_4x4x4(benchmark::State& state) {
  write_job();
  const fs::path old = fs::current_path();
  fs::current_path(job_dir());
  muldex_io io;
  io.show = [](std::string_view) {};
  io.read_line = []() -> std::optional<std::string> { return std::string(); };
  io.cpu_seconds = [] { return 0.0; };
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    muldex_program(io, "bench");
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  fs::current_path(old);
  const int tried = 100 * 4 * 4 * 4;
  int cells = 0, explained = 0;
  const double peer = numpy_seconds_per_cell(cells, explained);
  state.counters["stored_cells"] = static_cast<double>(supercell_var::result.store.size());
  state.counters["ours_s"] = best;
  state.counters["ours_ms_per_cell"] = 1e3 * best / tried;
  state.counters["numpy_ms_per_cell"] = 1e3 * peer;
  state.counters["numpy_explained"] = explained;
  state.counters["ratio"] = peer > 0 ? best / tried / peer : -1;
  if (peer < 0) state.SetLabel("numpy peer failed");
  fs::remove_all(job_dir());
}
BENCHMARK(BM_supercell_search_100_trials_4x4x4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
