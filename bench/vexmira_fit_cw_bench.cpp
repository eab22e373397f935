// The older plotter's constant-wavelength fit (the model on marquardt_fit):
//   sym15  - 15 peaks with Kalpha2, 2000 points above 20 degrees (goal under
//            2 s and 5 times faster than the peer);
//   big100 - 100 peaks, 5000 points (goal under 1 min);
//   asym   - 5 low-angle peaks (6 to 16 degrees) with S_L and D_L refined
//            (goal under 20 s; no peer: it would need the same quadrature).
// The peer (vexmira_fit_cw_peer.py, system Python) writes the job of sym15
// and big100 and times scipy.optimize.least_squares on a vectorised numpy
// model of the same points, weights, refined mask and start:
//   counters ours_ms, scipy_ms, ratio = ours / scipy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/prof_finger.h"

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
namespace pf = vexmira::fit_cw::prof_finger;

struct job_data {
  std::vector<float> bkg, start, x, y, w;
  std::vector<int> codes;
};

void install(const job_data& d, int mode, bool asym) {
  cw::job_record& j = cw::job();
  j = cw::job_record{};
  j.job_mode = mode;
  j.lambda1 = 1.54056f;
  j.lambda2 = 1.54439f;
  j.use_asym = asym;
  j.n_bkg = static_cast<int>(d.bkg.size());
  for (int k = 1; k <= j.n_bkg; ++k) j.bkg_pos(k) = d.bkg[k - 1];
  j.cw_state.param_count = static_cast<int>(d.start.size());
  for (std::size_t i = 0; i < d.start.size(); ++i) {
    j.cw_state.param_values[i] = d.start[i];
    j.cw_state.param_codes[i] = d.codes[i];
  }
  j.n_peaks = cw::peaks_held();
  cw::set_nampar(j.n_bkg, j.n_peaks);
}

struct fit_end {
  float chi2 = 0;
  bool converged = false;
};
fit_end last_fit;

double fit_ms(const job_data& d, int mode, bool asym) {
  pf::init_prof_val();
  install(d, mode, asym);
  cw::job_record& j = cw::job();
  j.cw_conditions = lsq_conditions{};
  j.cw_conditions.cycle_count = 30;
  j.cw_conditions.corr_limit = 100;
  std::vector<float> yc(d.x.size()), w = d.w;
  float chi2 = 0;
  const auto t0 = std::chrono::steady_clock::now();
  marquardt_fit(cw::sum_pv_peaks, vec_view<const float>(d.x), vec_view<const float>(d.y), vec_view<float>(w),
                vec_view<float>(yc), static_cast<int>(d.x.size()), j.cw_conditions, j.cw_state, 77, chi2);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  last_fit = {chi2, j.cw_conditions.converged};
  return ms;
}
void report_fit(benchmark::State& state) {
  state.counters["chi2"] = last_fit.chi2;
  state.counters["converged"] = last_fit.converged ? 1 : 0;
}

bool read_job(const std::string& path, job_data& d) {
  std::ifstream f(path);
  int nb = 0, np = 0, n = 0;
  if (!(f >> nb)) return false;
  d.bkg.resize(nb);
  for (auto& v : d.bkg) f >> v;
  f >> np;
  d.start.resize(np);
  d.codes.resize(np);
  for (auto& v : d.start) f >> v;
  for (auto& v : d.codes) f >> v;
  f >> n;
  d.x.resize(n), d.y.resize(n), d.w.resize(n);
  for (int i = 0; i < n; ++i) f >> d.x[i] >> d.y[i] >> d.w[i];
  return static_cast<bool>(f);
}

void with_peer(benchmark::State& state, const char* task) {
  const std::string path = std::string("/tmp/vexmira_fit_cw_") + task + ".job";
  std::string out;
  double peer = -1;
  job_data d;
  if (run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira_fit_cw_peer.py", task, path}, out)) {
    std::sscanf(out.c_str(), "%lf", &peer);
    if (!read_job(path, d)) peer = -1;
  }
  if (peer < 0) {
    state.SkipWithError("the peer did not run (system Python with numpy and scipy)");
    return;
  }
  double best = 1e30;
  for (auto _ : state) best = std::min(best, fit_ms(d, 1, false));
  state.counters["ours_ms"] = best;
  state.counters["scipy_ms"] = peer;
  state.counters["ratio"] = best / peer;
  report_fit(state);
}

void BM_sym15(benchmark::State& state) { with_peer(state, "sym15"); }
void BM_big100(benchmark::State& state) { with_peer(state, "big100"); }

// Five low-angle peaks with axial asymmetry, the pattern from the model
// itself at the truth with Poisson noise; S_L and D_L start 30 % off.
void BM_asym(benchmark::State& state) {
  pf::init_prof_val();
  job_data d;
  d.bkg = {6.0f, 11.0f, 16.0f};
  d.start = {0.5f, 0.03f, 0.015f, 0.01f, -0.005f, 0.008f, 0, 0.35f, 0, 100, 100, 100};
  const float pos[5] = {7.2f, 8.9f, 11.3f, 13.0f, 14.6f};
  for (float p : pos) d.start.insert(d.start.end(), {p, 8000.0f, 0, 0});
  d.codes.assign(d.start.size(), 0);
  for (int k : {1, 2, 5, 7, 9, 10, 11}) d.codes[k] = 1;
  for (int i = 0; i < 5; ++i) d.codes[12 + 4 * i] = d.codes[13 + 4 * i] = 1;
  for (int i = 0; i < 1000; ++i) d.x.push_back(6.0f + 0.01f * i);
  install(d, 1, true);
  std::mt19937 g(9);
  std::vector<float> none;
  for (std::size_t i = 0; i < d.x.size(); ++i) {
    float y;
    cw::sum_pv_peaks(static_cast<int>(i) + 1, d.x[i], y, vec_view<const float>(none), nullptr);
    std::poisson_distribution<int> counts(std::max(y, 0.0f));
    d.y.push_back(static_cast<float>(counts(g)));
    d.w.push_back(1.0f / std::max(d.y.back(), 1.0f));
  }
  d.start[1] *= 1.3f;
  d.start[2] *= 0.7f;
  double best = 1e30;
  for (auto _ : state) best = std::min(best, fit_ms(d, 1, true));
  state.counters["ours_ms"] = best;
  report_fit(state);
}

BENCHMARK(BM_sym15)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_asym)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_big100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
