// Zandrel's grid phase on a realistic job: a 4 x 5 x 6 A cell, 10 satellites,
// the default grid of 201^3 points.
//   grid_phase/T      the whole search on T threads (0: the runner's count,
//                     that is TALVANOR_THREADS or the CPUs of the affinity
//                     mask: run under `taskset -c 0-7` for a CPU set of 8)
//   speedup/T         1 thread and T threads alternately in one run; counters
//                     speedup = t(1)/t(T) and efficiency = speedup/T
//   plain_loop        the straightforward single-thread loop, for scale
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <chrono>

#include "base/units.h"
#include "superstructure/zandrel_var.h"

namespace {

std::string job_file() {
  const auto path = std::filesystem::temp_directory_path() / "zandrel_bench.sat";
  std::ofstream o(path);
  o << "TITLE bench\nCELL 4 5 6 90 90 90\nCWTOL 1.5406 0.03\nNO-OUTPUT\n2THETA_LIST 10\n";
  // Satellites of k = (0.275, 0, 0.35) around the lowest parents.
  const double k[3] = {0.275, 0, 0.35}, ab[3] = {4, 5, 6};
  const int hkl[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0},
                          {1, 1, 0}, {0, 1, 1}, {1, 1, 1}, {2, 0, 0}, {0, 0, 2}};
  for (const auto& h : hkl) {
    double q = 0;
    for (int a = 0; a < 3; ++a) q += std::pow((h[a] + k[a]) / ab[a], 2);
    o << 2 * std::asin(1.5406 * std::sqrt(q) / 2) * 180 / M_PI << "\n";
  }
  return path.string();
}

// Reads the job with the console captured; returns a listing unit on /dev/null.
int start_job(std::string& console) {
  std::string header;
  unit_capture_stdout(&console);
  zandrel_var::read_inputfile(job_file(), header);
  const int lun = unit_find_free(30);
  unit_open(lun, "/dev/null", unit_mode::write);
  return lun;
}

void grid_phase(benchmark::State& state) {
  std::string console;
  const int lun = start_job(console);
  zandrel_var::set_threads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    console.clear();
    zandrel_var::zandrel(lun);
  }
  unit_close(lun);
  unit_capture_stdout(nullptr);
  state.counters["parents"] = static_cast<double>(zandrel_var::result.parent_list.size());
  state.counters["points"] = static_cast<double>(zandrel_var::result.grid_points);
}

void speedup(benchmark::State& state) {
  std::string console;
  const int lun = start_job(console);
  const int threads = static_cast<int>(state.range(0));
  auto timed = [&](int t) {
    zandrel_var::set_threads(t);
    console.clear();
    const auto t0 = std::chrono::steady_clock::now();
    zandrel_var::zandrel(lun);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double one = 0, many = 0;
  for (auto _ : state) {
    one += timed(1);
    const double t = timed(threads);
    many += t;
    state.SetIterationTime(t);
  }
  zandrel_var::set_threads(0);
  unit_close(lun);
  unit_capture_stdout(nullptr);
  state.counters["one_thread_ms"] = 1e3 * one / static_cast<double>(state.iterations());
  state.counters["speedup"] = one / many;
  state.counters["efficiency"] = one / many / threads;
}

// The straightforward single-thread loop: every modulus with its square root,
// then the plain matching, at every grid point.
void plain_loop(benchmark::State& state) {
  std::string console;
  const int lun = start_job(console);
  zandrel_var::input.k_commensurate = false;
  zandrel_var::set_threads(1);
  zandrel_var::input.k_div = {1, 1, 1};
  zandrel_var::zandrel(lun);  // for the parent list only
  unit_close(lun);
  unit_capture_stdout(nullptr);
  const auto& in = zandrel_var::input;
  const auto& parents = zandrel_var::result.parent_list;
  const float g11 = 1 / 16.0f, g22 = 1 / 25.0f, g33 = 1 / 36.0f;
  std::vector<float> s(parents.size());
  zandrel_var::candidate_copy mt;
  const int div = 200;
  for (auto _ : state) {
    int candidates = 0;
    for (int i = 0; i <= div; ++i)
      for (int j = 0; j <= div; ++j)
        for (int l = 0; l <= div; ++l) {
          const float kx = static_cast<float>(i) / div, ky = static_cast<float>(j) / div, kz = static_cast<float>(l) / div;
          for (std::size_t p = 0; p < parents.size(); ++p) {
            const float x = static_cast<float>(parents[p][0]) - kx, y = static_cast<float>(parents[p][1]) - ky,
                        z = static_cast<float>(parents[p][2]) - kz;
            s[p] = std::sqrt(g11 * x * x + g22 * y * y + g33 * z * z);
          }
          if (zandrel_var::is_solution(static_cast<int>(s.size()), in.n_obs, s.data(), mt)) {
            ++candidates;
            benchmark::DoNotOptimize(zandrel_var::calc_rfactor(in.n_obs, s.data(), mt));
          }
        }
    benchmark::DoNotOptimize(candidates);
  }
}

}  // namespace

BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(grid_phase)->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(speedup)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_MAIN();
