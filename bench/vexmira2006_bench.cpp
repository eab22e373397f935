// vexmira2006_bench: the newer plotter's redraw cycle on Qt's raster in a
// 1600 x 1200 window: a 1,000,000-point pattern drawn whole, zoomed to a
// tenth of its range and panned by half a window (goal: 16 ms a redraw),
// beside matplotlib's Agg drawing the same data at the same size in the same
// run (vexmira2006_peer.py, system Python); 50 profiles of 10,000 points
// (goal under 50 ms), and the same with lines only, markers only and neither
// (the shares of the two); the store sorted from 2000 reversed profiles (goal
// under 50 ms, the records moved, not copied). The pan gesture on the
// zoomed million points: one pointer move, its window shift and redraw
// (goal: within the 16 ms of a redraw); that view printed to PostScript
// (goal under 200 ms) beside matplotlib's savefig of the same view as
// PostScript in the same run. The filled contour of 50 profiles of 10,000
// points (goal under 100 ms) beside matplotlib's contourf in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_mousebehavior.h"
#include "plotter/orbst_oper_profiles.h"

const kit::res::embedded& vexmira2006_resources();

namespace {

using namespace vexmira2006;
auto& g = orbst_param_global;
constexpr int points = 1000000;

void profile(int i, int n) {
  typebas& b = g.bas[i - 1];
  b.npts = n;
  b.x.resize(n);
  b.y.resize(n);
  for (int k = 0; k < n; ++k) {
    const float x = 10 + 100.0f * k / n;
    b.x[k] = x;
    b.y[k] = 50 + 40 * std::sin(0.7f * x) + 900 * std::exp(-std::pow((x - 43) / 0.2f, 2.0f)) + static_cast<float>(static_cast<long long>(k) * 7919 % 97) * 0.3f + i;
  }
  b.has_x = b.has_y = true;
  b.xmin = b.x.front(), b.xmax = b.x.back();
  b.ymin = 0, b.ymax = 1000;
  b.scat_var = "2theta";
  g.add[i - 1].file_name = "p" + std::to_string(i) + ".dat";
  g.add[i - 1].profile_type = "DATA";
}

void window(int profiles, int n) {
  static bool started = false;
  if (!started) {
    kit::gui::start(vexmira2006_resources());
    init_configure();
    preferences_default();
    kit::gui::window_spec w;
    w.title = "Vexmira-2006";
    w.width = 1600;
    w.height = 1200;
    kit::gui::open_root(w);
    started = true;
  }
  init_val();
  set_mode_none();
  for (int i = 1; i <= profiles; ++i) profile(i, n);
  g.number_of_profiles = profiles;
  plot_remake();
}

void redraws(benchmark::State& state, float fraction, float shift) {
  window(1, points);
  const float w = (data_xmax - data_xmin) * fraction;
  win_xmin = 40 + shift * w;
  win_xmax = win_xmin + w;
  if (fraction == 1) win_xmin = data_xmin, win_xmax = data_xmax;
  for (auto _ : state) plot_redraw();
}
void BM_million_points_whole(benchmark::State& s) { redraws(s, 1, 0); }
void BM_million_points_zoomed_to_a_tenth(benchmark::State& s) { redraws(s, 0.1f, 0); }
void BM_million_points_panned_half_a_window(benchmark::State& s) { redraws(s, 0.1f, 0.5f); }
BENCHMARK(BM_million_points_whole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_million_points_zoomed_to_a_tenth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_million_points_panned_half_a_window)->Unit(benchmark::kMillisecond);

void BM_matplotlib_agg_same_redraws(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    if (!run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira2006_peer.py", std::to_string(points)}, out)) {
      state.SkipWithError("the matplotlib peer did not run");
      return;
    }
  }
  std::istringstream in(out);
  double whole = 0, zoom = 0, pan = 0;
  in >> whole >> zoom >> pan;
  state.counters["whole_ms"] = whole;
  state.counters["zoomed_ms"] = zoom;
  state.counters["panned_ms"] = pan;
}
BENCHMARK(BM_matplotlib_agg_same_redraws)->Unit(benchmark::kMillisecond)->Iterations(1);

// One move of the pan: the pointer goes 4 pixels right and back, so the
// window stays over the data.
void BM_pan_one_pointer_move_on_a_million_points(benchmark::State& state) {
  window(1, points);
  win_xmin = 40, win_xmax = 50;
  plot_redraw();
  g.move_mode = 1;
  auto message = [](kit::gui::msg_kind k, int button, int px) {
    g.message = {};
    g.message.kind = k;
    g.message.v1 = button;
    g.message.px = px;
    g.message.py = 600;
    mousemovement_dragplot();
  };
  message(kit::gui::msg_kind::mouse_down, 1, 800);
  int k = 0;
  for (auto _ : state) message(kit::gui::msg_kind::mouse_move, 0, (++k % 2) != 0 ? 804 : 800);
  message(kit::gui::msg_kind::mouse_up, 1, 800);
  g.move_mode = 0;
}
BENCHMARK(BM_pan_one_pointer_move_on_a_million_points)->Unit(benchmark::kMillisecond);

void BM_postscript_of_the_zoomed_million_points(benchmark::State& state) {
  window(1, points);
  win_xmin = 40, win_xmax = 50;
  plot_redraw();
  const std::string path = std::filesystem::temp_directory_path() / "vexmira2006_bench.ps";
  for (auto _ : state) {
    kit::hardcopy::begin(kit::hardcopy::driver::postscript, path);
    plot_redraw();
    plot_stamp();
    if (!kit::hardcopy::end()) state.SkipWithError(kit::hardcopy::message().c_str());
  }
  plot_redraw();
  kit::os::remove_file(path);
}
BENCHMARK(BM_postscript_of_the_zoomed_million_points)->Unit(benchmark::kMillisecond);

// One run of the peer with these arguments; its one figure as the counter.
void peer_milliseconds(benchmark::State& state, const std::vector<std::string>& args, const char* counter) {
  std::string out;
  std::vector<std::string> command = {std::string(SUITE_BENCH_DIR) + "/vexmira2006_peer.py"};
  command.insert(command.end(), args.begin(), args.end());
  for (auto _ : state) {
    out.clear();
    if (!run_peer(command, out)) {
      state.SkipWithError("the matplotlib peer did not run");
      return;
    }
  }
  std::istringstream in(out);
  double ms = 0;
  in >> ms;
  state.counters[counter] = ms;
}

void BM_matplotlib_savefig_ps_same_view(benchmark::State& state) {
  peer_milliseconds(state, {std::to_string(points), "ps"}, "savefig_ps_ms");
}
BENCHMARK(BM_matplotlib_savefig_ps_same_view)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_fifty_profiles_of_ten_thousand(benchmark::State& state) {
  window(50, 10000);
  for (auto _ : state) plot_redraw();
}
BENCHMARK(BM_fifty_profiles_of_ten_thousand)->Unit(benchmark::kMillisecond);

// The same fifty profiles with their lines only (no markers) and with their
// markers only (line style none): the shares of the two in the redraw.
void fifty_profiles_drawn_as(benchmark::State& state, bool lines, bool markers) {
  window(50, 10000);
  const auto kept = g.profile_styles;
  for (auto& s : g.profile_styles) {
    if (!lines) s.line_style = -1;
    if (!markers) s.marker_type = 1;
  }
  for (auto _ : state) plot_redraw();
  g.profile_styles = kept;
}
void BM_fifty_profiles_lines_only(benchmark::State& state) { fifty_profiles_drawn_as(state, true, false); }
void BM_fifty_profiles_markers_only(benchmark::State& state) { fifty_profiles_drawn_as(state, false, true); }
void BM_fifty_profiles_neither(benchmark::State& state) { fifty_profiles_drawn_as(state, false, false); }
BENCHMARK(BM_fifty_profiles_lines_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fifty_profiles_markers_only)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fifty_profiles_neither)->Unit(benchmark::kMillisecond);

// The contour view with the custom fill (12 levels, granularity 3) of 50
// profiles of 10,000 points (goal under 100 ms a redraw), beside
// matplotlib's contourf of the same matrix at the same size.
void BM_filled_contour_of_50_by_10000(benchmark::State& state) {
  window(50, 10000);
  int failed = 1;
  std::string message;
  prep_zmatrix(data_xmin - 1, data_xmax + 1, 1, 50, failed, message);
  if (failed != 0) {
    state.SkipWithError(message.c_str());
    return;
  }
  set_mode_graph2dcontour();
  g.contour_type = 5;
  fill_levels = 12;
  fill_granularity = 3;
  for (auto _ : state) plot_graph2dcontour(50, data_xmin, data_xmax, 1, 50);
  set_mode_multi();
}
BENCHMARK(BM_filled_contour_of_50_by_10000)->Unit(benchmark::kMillisecond);

void BM_matplotlib_contourf_same_matrix(benchmark::State& state) {
  peer_milliseconds(state, {"10000", "contourf"}, "contourf_ms");
}
BENCHMARK(BM_matplotlib_contourf_same_matrix)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_sorting_2000_reversed_profiles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g.number_of_profiles = MAX_PROFILES;
    std::vector<float> keys(MAX_PROFILES);
    for (int i = 0; i < MAX_PROFILES; ++i) {
      keys[i] = static_cast<float>(MAX_PROFILES - i);
      g.bas[i].x.assign(5000, 1.0f);
      g.bas[i].y.assign(5000, 2.0f);
      g.bas[i].npts = 5000;
    }
    state.ResumeTiming();
    sorting_types(1, keys);
  }
}
BENCHMARK(BM_sorting_2000_reversed_profiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  kit::qt::install(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kit::qt::uninstall();
  return 0;
}
