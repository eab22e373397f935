// Vexmira-2006's treatments beside their peers:
//   the automatic peak search of one profile of 100,000 points (40
//   pseudo-Voigt peaks on a sloping background with noise) beside scipy's
//   find_peaks plus a CubicSpline and its derivative on the half-step grid
//   (vexmira2006_treatment_peer.py, system Python); goal 100 ms;
//   the Fourier low-pass smooft whose transform is 2^18 points, beside
//   FFTW's forward and inverse real transforms of that length (goal: within
//   5 times FFTW).
//   A move of the hkl generator's slider with over 10^4 markers (goal under
//   30 ms) beside cctbx's miller.build_set of the same cell.
//   counters ours_ms, peer_ms, ratio = ours / peer.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "plotter/orbst_math.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_peaks.h"
#include "plotter/orbst_win_hklgen.h"

const kit::res::embedded& vexmira2006_resources();

namespace {
using namespace vexmira2006;
constexpr int points = 100000;

const typebas& profile() {
  static const typebas p = [] {
    typebas b;
    std::mt19937 g(97);
    std::uniform_real_distribution<float> noise(0, 10);
    for (int i = 0; i < points; ++i) {
      const float x = 10.0f + 0.001f * static_cast<float>(i);
      float y = 200.0f + 0.5f * x + noise(g);
      for (int k = 0; k < 40; ++k) {
        const float t = (x - (12.0f + 2.4f * static_cast<float>(k))) / 0.08f;
        y += (2000.0f + 100.0f * static_cast<float>(k)) * (0.5f * std::exp(-2.7726f * t * t) + 0.5f / (1 + 4 * t * t));
      }
      b.x.push_back(x);
      b.y.push_back(y);
    }
    b.npts = points;
    return b;
  }();
  return p;
}

double peer_ms(const char* task) {
  std::string out;
  if (!run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira2006_treatment_peer.py", task}, out)) return -1;
  double t = -1;
  return std::sscanf(out.c_str(), "%lf", &t) == 1 ? t : -1;
}

template <class F>
double best_of(benchmark::State& state, F f) {
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void counters(benchmark::State& state, double ours, double peer) {
  state.counters["ours_ms"] = ours;
  state.counters["peer_ms"] = peer;
  state.counters["ratio"] = peer > 0 ? ours / peer : -1;
  if (peer < 0) state.SetLabel("peer failed");
}

void BM_peak_search_100000(benchmark::State& state) {
  const typebas& p = profile();
  int found = 0;
  const double ours = best_of(state, [&] {
    pkb_list r;
    automatic_pkb_search(p, 0, 1000, " ", r);
    found = r.n;
  });
  counters(state, ours, peer_ms("peaks"));
  state.counters["found"] = found;
}
BENCHMARK(BM_peak_search_100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_smooft_2_18(benchmark::State& state) {
  // n + pts fills half of 2^19: the transform is 2^18 points.
  constexpr int n = (1 << 18) - 20;
  std::vector<float> y0(n);
  std::mt19937 g(97);
  std::uniform_real_distribution<float> u(0, 1000);
  for (float& v : y0) v = u(g);
  std::vector<float> y;
  const double ours = best_of(state, [&] {
    y = y0;
    smooft(y.data(), n, 10);
    benchmark::DoNotOptimize(y.data());
  });
  // FFTW: forward and inverse real transforms of 2^18 points, planned once.
  constexpr int L = 1 << 18;
  std::vector<float> in(L), out(L);
  fftwf_plan fwd = fftwf_plan_r2r_1d(L, in.data(), out.data(), FFTW_R2HC, FFTW_MEASURE);
  fftwf_plan inv = fftwf_plan_r2r_1d(L, out.data(), in.data(), FFTW_HC2R, FFTW_MEASURE);
  double peer = 1e30;
  for (int r = 0; r < 5; ++r) {
    std::copy(y0.begin(), y0.end(), in.begin());
    const auto t0 = std::chrono::steady_clock::now();
    fftwf_execute(fwd);
    fftwf_execute(inv);
    peer = std::min(peer, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  counters(state, ours, peer);
}
BENCHMARK(BM_smooft_2_18)->Unit(benchmark::kMillisecond)->Iterations(5);

// One move of the hkl generator's slider of a (P -1, 20 x 20 x 20 A, 2theta
// 10..90 at 1.5406 A: over 10^4 markers): the cell read, the reflections
// generated, the markers placed over profile 1 and the picture redrawn with
// them (goal under 30 ms), beside cctbx's miller.build_set of the same cell
// and limit with its d spacings and angles.
void BM_hkl_slider_move_ten_thousand_markers(benchmark::State& state) {
  kit::gui::start(vexmira2006_resources());
  init_configure();
  preferences_default();
  kit::gui::window_spec w;
  w.title = "Vexmira-2006";
  w.width = 1024;
  w.height = 768;
  kit::gui::open_root(w);
  init_val();
  set_mode_none();
  typebas& b = orbst_param_global.bas[0];
  b = typebas{};
  b.npts = 8001;
  for (int k = 0; k < b.npts; ++k) {
    b.x.push_back(10.0f + 0.01f * static_cast<float>(k));
    b.y.push_back(100.0f + static_cast<float>(k % 50));
  }
  b.has_x = b.has_y = true;
  b.xmin = 10, b.xmax = 90, b.ymin = 100, b.ymax = 149;
  b.scat_var = "2theta";
  b.conv_coef = {1.5406f, 1.5444f, 0.5f};
  orbst_param_global.add[0].file_name = "p.dat";
  orbst_param_global.add[0].profile_type = "DATA";
  orbst_param_global.current_xspace = "2theta";
  orbst_param_global.number_of_profiles = 1;
  plot_remake();
  // What the space-group dialog leaves, then the window opened and started.
  orbst_param_global.hkl_spacegroup = "P -1";
  orbst_param_global.crystal_system = "Triclinic";
  hklgen = hklgen_state{};
  hklgen.hkl_cell = {20, 20, 20, 90, 90, 90};
  orbst_param_global.calc_num_reflections = 0;
  set_mode_calculation(4);
  kit::gui::load_dialog(156);
  hklgen_initvalues();
  hklgen_configdialog();
  hklgen_putdialogvalues();
  kit::gui::show_dialog(156, kit::gui::show_mode::modeless);
  orbst_param_global.hklgen_open = 1;
  auto message = [](kit::gui::msg_kind kind, int id) {
    orbst_param_global.message = {};
    orbst_param_global.message.kind = kind;
    orbst_param_global.message.v1 = id;
    orbst_param_global.current_window = 156;
    ihand_winhklgen();
  };
  message(kit::gui::msg_kind::button, 1437);  // Start
  int k = 0;
  const double ours = best_of(state, [&] {
    kit::gui::put_bar(156, 1426, (++k % 2) != 0 ? 2 : -2);
    message(kit::gui::msg_kind::field_changed, 1426);
  });
  state.counters["markers"] = orbst_param_global.calc_num_reflections;
  counters(state, ours, peer_ms("hkl"));
  message(kit::gui::msg_kind::button, 2);  // Close
  kit::gui::stop();
}
BENCHMARK(BM_hkl_slider_move_ten_thousand_markers)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
