// lumbrix_solve: the end-to-end cases (tools/lumbrix_cases.py) solved by
// Lumbrix five times each (seeds through BINIT) beside cctbx's charge flipping
// on the same amplitudes, both scored by the same emma rule
// (lumbrix_solve_peer.py, system Python, which runs both programs and prints
// the table); and the powder cases from their .POW beside charge flipping on
// equipartitioned intensities. Counters: the success rate and the median wall
// time of each, and the ratio of the median times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "bench_peer.h"

namespace {

void BM_lumbrix_cases_beside_charge_flipping(benchmark::State& state) {
  std::string out;
  bool ok = false;
  for (auto _ : state) {
    out.clear();
    ok = run_peer({std::string(SUITE_BENCH_DIR) + "/lumbrix_solve_peer.py", LUMBRIX_PROGRAM}, out);
  }
  std::cout << out;
  double lr = -1, lt = -1, cr = -1, ct = -1;
  const char* total = std::strstr(out.c_str(), "total lumbrix");
  if (!ok || total == nullptr || std::sscanf(total, "total lumbrix %lf %lf cf %lf %lf", &lr, &lt, &cr, &ct) != 4) {
    state.SetLabel("peer failed");
    return;
  }
  state.counters["lumbrix_rate"] = lr;
  state.counters["lumbrix_median_s"] = lt;
  state.counters["cf_rate"] = cr;
  state.counters["cf_median_s"] = ct;
  state.counters["time_ratio"] = ct > 0 ? lt / ct : -1;
}
BENCHMARK(BM_lumbrix_cases_beside_charge_flipping)->Unit(benchmark::kSecond)->Iterations(1);

// The powder cases from their .POW, beside Lumbrix on the same structures'
// single-crystal data and charge flipping on the .POW's intensities shared
// equally among each group's members (no powder peer).
void BM_lumbrix_powder_cases(benchmark::State& state) {
  std::string out;
  bool ok = false;
  for (auto _ : state) {
    out.clear();
    ok = run_peer({std::string(SUITE_BENCH_DIR) + "/lumbrix_solve_peer.py", LUMBRIX_PROGRAM, "--powder"}, out);
  }
  std::cout << out;
  double pr = -1, pt = -1, cr = -1, ct = -1;
  const char* total = std::strstr(out.c_str(), "total powder");
  if (!ok || total == nullptr || std::sscanf(total, "total powder %lf %lf cf %lf %lf", &pr, &pt, &cr, &ct) != 4) {
    state.SetLabel("peer failed");
    return;
  }
  state.counters["powder_rate"] = pr;
  state.counters["powder_median_s"] = pt;
  state.counters["cf_equipartitioned_rate"] = cr;
  state.counters["cf_equipartitioned_median_s"] = ct;
  state.counters["time_ratio"] = ct > 0 ? pt / ct : -1;
  double sr = -1, st = -1;
  const char* sc = std::strstr(out.c_str(), "\nsingle crystal ");  // the summary line, not the heading
  if (sc != nullptr && std::sscanf(sc + 1, "single crystal %lf %lf", &sr, &st) == 2) {
    state.counters["single_crystal_rate"] = sr;
    state.counters["single_crystal_median_s"] = st;
  }
}
BENCHMARK(BM_lumbrix_powder_cases)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
