// The older plotter's time-of-flight fit (the model on marquardt_fit):
//   tof30 - 30 Jorgensen-Von Dreele peaks with their Lorentzian part over
//           3000 points (goal under 5 s).
// The peer (vexmira_fit_tof_peer.py, system Python) writes the job and times
// scipy.optimize.least_squares on a vectorised numpy model of the same
// points, weights, refined mask and start:
//   counters ours_ms, scipy_ms, ratio = ours / scipy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"

namespace {
namespace td = vexmira::fit_tof::tof_diffraction;

// start and codes run in parallel, one entry for each parameter, and x, y and w in parallel, one
// entry for each point.
struct job_data {
  std::vector<float> bkg, start, x, y, w;
  std::vector<int> codes;
};

// The order is fixed: background count and positions, parameter count, all start values, all
// codes, then the point count and rows of x, y, w. On false, d may be partly filled.
bool read_job(const std::string& path, job_data& d) {
  std::ifstream f(path);
  int nb = 0, np = 0, n = 0;
  if (!(f >> nb)) return false;
  d.bkg.resize(static_cast<std::size_t>(nb));
  for (auto& v : d.bkg) f >> v;
  f >> np;
  d.start.resize(static_cast<std::size_t>(np));
  d.codes.resize(static_cast<std::size_t>(np));
  for (auto& v : d.start) f >> v;
  for (auto& v : d.codes) f >> v;
  f >> n;
  d.x.resize(static_cast<std::size_t>(n)), d.y.resize(static_cast<std::size_t>(n)), d.w.resize(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < d.x.size(); ++i) f >> d.x[i] >> d.y[i] >> d.w[i];
  // A failed extraction leaves the stream failed, so this one test covers every read above.
  return static_cast<bool>(f);
}

// fit_ms returns only its time and leaves the outcome of the latest fit in these two for the
// counters.
float chi2_end = 0;
bool converged_end = false;

double fit_ms(const job_data& d) {
  td::job_record& j = td::job();
  // The job is shared state behind a reference, so it is reset whole and no fit starts from the
  // previous one's results.
  j = td::job_record{};
  j.dtt1 = 5000;
  j.n_bkg = static_cast<int>(d.bkg.size());
  // bkg_pos counts from 1 and the vector from 0: k = 1 takes bkg[0]. The parameter arrays below
  // count from 0.
  for (int k = 1; k <= j.n_bkg; ++k) j.bkg_pos(k) = d.bkg[static_cast<std::size_t>(k - 1)];
  j.tof_state.param_count = static_cast<int>(d.start.size());
  for (std::size_t i = 0; i < d.start.size(); ++i) {
    j.tof_state.param_values[i] = d.start[i];
    j.tof_state.param_codes[i] = d.codes[i];
  }
  j.n_peaks = td::peaks_held();
  td::set_nampar(j.n_bkg, j.n_peaks);
  j.tof_conditions = lsq_conditions{};
  j.tof_conditions.cycle_count = 30;
  j.tof_conditions.corr_limit = 100;
  // marquardt_fit takes the weights through a writable view, so it gets a copy and d stays the
  // same for the next fit. The clock starts after this, leaving the set-up out of the time.
  std::vector<float> yc(d.x.size()), w = d.w;
  float chi2 = 0;
  const auto t0 = std::chrono::steady_clock::now();
  marquardt_fit(td::sum_jorgensen_vondreele_peaks, vec_view<const float>(d.x), vec_view<const float>(d.y),
                vec_view<float>(w), vec_view<float>(yc), static_cast<int>(d.x.size()), j.tof_conditions, j.tof_state,
                77, chi2);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  chi2_end = chi2;
  converged_end = j.tof_conditions.converged;
  return ms;
}

void BM_tof30(benchmark::State& state) {
  const std::string path = "/tmp/vexmira_fit_tof_tof30.job";
  std::string out;
  // Stays negative if the script fails or prints no number, and is set back to -1 if the job file
  // can't be read, so one test below catches all three.
  double peer = -1;
  job_data d;
  if (run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira_fit_tof_peer.py", path}, out)) {
    // The script must run before read_job, since it writes the job file that both sides fit.
    std::sscanf(out.c_str(), "%lf", &peer);
    if (!read_job(path, d)) peer = -1;
  }
  if (peer < 0) {
    state.SkipWithError("the peer did not run (system Python with numpy and scipy)");
    return;
  }
  double best = 1e30;
  for (auto _ : state) best = std::min(best, fit_ms(d));
  state.counters["ours_ms"] = best;
  state.counters["scipy_ms"] = peer;
  // Below 1 means this fit is the faster: 500 ms against 2000 ms gives 0.25.
  state.counters["ratio"] = best / peer;
  state.counters["chi2"] = chi2_end;
  state.counters["converged"] = converged_end ? 1 : 0;
}
// With a single iteration, the best time is that of the one fit whose chi2 is reported.
BENCHMARK(BM_tof30)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace

BENCHMARK_MAIN();
