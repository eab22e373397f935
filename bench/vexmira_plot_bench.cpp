// vexmira_plot: the older plotter's plot on Qt's raster at 1600 x 1200
// pixels with Max_Points 1,000,000: a 1,000,000-point X Y file read by the
// free-format reader and drawn (goal under 0.5 s); the view zoomed to a tenth
// and panned by half a window, each redrawn (goal 16 ms or less); 15 patterns
// of 50,000 points drawn (goal under 100 ms). Each pattern is a thin solid
// line without markers. Every point is visited; the lines reach kit::draw as
// their pixel columns' first, lowest, highest and last points. Beside each,
// the same in numpy.loadtxt and matplotlib's Agg (vexmira_plot_peer.py,
// system Python, run once): counters peer_ms and ratio (ours / peer's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "bench_peer.h"
#include "kit/draw/draw.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;
namespace d = kit::draw;
namespace dr = vexmira::drawing;
constexpr int width = 1600, height = 1200;

void init_qt() {
  static bool done = false;
  if (done) return;
  done = true;
  static int argc = 1;
  static char arg0[] = "vexmira_plot_bench";
  static char* argv[] = {arg0, nullptr};
  kit::qt::install(argc, argv);
}

const fs::path& big_file() {
  static const fs::path f = [] {
    const fs::path p = fs::temp_directory_path() / "vexmira_plot_bench_1M.xy";
    std::ofstream o(p);
    char line[64];
    for (int i = 0; i < 1000000; ++i) {
      const double x = 5 + 0.0001 * i;
      const double y = 200 + 80 * std::sin(0.9 * x) + 5000 * std::exp(-std::pow((x - 40) / 0.05, 2)) + static_cast<double>((static_cast<long long>(i) * 7919) % 97);
      std::snprintf(line, sizeof line, "%.4f %.2f\n", x, y);
      o << line;
    }
    return p;
  }();
  return f;
}

// The peer's four times, run once for all benchmarks.
struct peer_times {
  double open = -1, zoom = -1, pan = -1, fifteen = -1;
};
const peer_times& peer() {
  static const peer_times t = [] {
    peer_times r;
    std::string out;
    if (run_peer({std::string(SUITE_BENCH_DIR) + "/vexmira_plot_peer.py", big_file().string()}, out)) {
      const char* at = std::strstr(out.c_str(), "peer open_draw_1M");
      if (at) std::sscanf(at, "peer open_draw_1M %lf zoom %lf pan %lf draw_15x50000 %lf", &r.open, &r.zoom, &r.pan, &r.fifteen);
    }
    std::cout << out;
    return r;
  }();
  return t;
}

void store(int patterns, int points) {
  auto& p = vexmira::vexmira_params;
  vexmira::deallocate_arrays();
  p = vexmira::params{};
  p.Max_Patterns = patterns;
  p.Max_Points = points;
  vexmira::allocate_arrays();
  p.sigY.allocate(points, 1);
  p.sigma.allocate(patterns);
  p.raw_sigma.allocate(patterns);
  vexmira::init_param();
  p.frame_top = 0.15f, p.frame_bottom = 0.85f, p.frame_height = 0.7f;
  dr::frame_width_setting = 0.7f;
  p.plot_background_colour = d::colour_of(255, 255, 255);
  p.nb_minor_x_intervals = p.nb_minor_y_intervals = 5;
  p.frame_line_thickness = 3;
  p.major_x_tic_thickness = p.major_y_tic_thickness = 3;
  p.major_x_tic_length = p.major_y_tic_length = 4;
  p.minor_x_tic_thickness = p.minor_y_tic_thickness = 1;
  p.minor_x_tic_length = p.minor_y_tic_length = 3;
  for (int n = 1; n <= patterns; ++n)
    p.pattern_features(n) = p.pattern_features_in_setting_file(n) = {d::colour_of(20 * n, 0, 255 - 10 * n), 0, 0, 1, 1};
}

// dessin's steps on a 1600 x 1200 bitmap instead of the window.
void redraw(int bmp) {
  auto& p = vexmira::vexmira_params;
  dr::set_drawing_order();
  if (p.keep_plot_limits == 0) dr::calcul_extrema();
  dr::prepare_plot();
  d::select(d::bitmap(bmp));
  d::use_fractions();
  d::clear();
  dr::plot_patterns();
}

void set(benchmark::State& state, double ours_ms, double peer_ms) {
  state.counters["peer_ms"] = peer_ms;
  state.counters["ratio"] = peer_ms > 0 ? ours_ms / peer_ms : -1;
}

void BM_open_and_draw_1M(benchmark::State& state) {
  init_qt();
  const auto& t = peer();
  store(15, 1000000);
  auto& p = vexmira::vexmira_params;
  const int bmp = d::bitmap_create(width, height);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.data_file_format = 1;
    p.data_file_name = big_file().string();
    vexmira::readers::lecture_fichier();
    redraw(bmp);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  if (p.read_ok != 1 || p.nombre_de_points(1) != 1000000) state.SkipWithError("the file did not read whole");
  set(state, total / static_cast<double>(state.iterations()), t.open);
  d::bitmap_destroy(bmp);
}
BENCHMARK(BM_open_and_draw_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 1M-point pattern held, the window a tenth of it (zoom), then moved by
// half a window (pan).
void zoomed(benchmark::State& state, double shift, double peer_ms) {
  init_qt();
  store(1, 1000000);
  auto& p = vexmira::vexmira_params;
  p.data_file_format = 1;
  p.data_file_name = big_file().string();
  vexmira::readers::lecture_fichier();
  const int bmp = d::bitmap_create(width, height);
  redraw(bmp);
  const float w = (p.auto_x_max - p.auto_x_min) / 10;
  p.keep_plot_limits = 1;
  p.plot_x_min = p.auto_x_min + static_cast<float>(4 + shift) * w;
  p.plot_x_max = p.plot_x_min + w;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    redraw(bmp);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  set(state, total / static_cast<double>(state.iterations()), peer_ms);
  d::bitmap_destroy(bmp);
}
void BM_zoom_to_a_tenth(benchmark::State& state) { zoomed(state, 0, peer().zoom); }
void BM_pan_by_half_a_window(benchmark::State& state) { zoomed(state, 0.5, peer().pan); }
BENCHMARK(BM_zoom_to_a_tenth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pan_by_half_a_window)->Unit(benchmark::kMillisecond);

void BM_draw_15x50000(benchmark::State& state) {
  init_qt();
  store(15, 50000);
  auto& p = vexmira::vexmira_params;
  for (int n = 1; n <= 15; ++n) {
    for (int i = 1; i <= 50000; ++i) {
      const float x = 10 + 100.0f * static_cast<float>(i - 1) / 49999.0f;
      p.X(i, n) = x;
      p.Y(i, n) = 100 + 50.0f * static_cast<float>(n - 1) + 40 * std::sin(0.7f * x + static_cast<float>(n - 1));
    }
    p.nombre_de_points(n) = 50000;
    p.trace_pattern(n) = 1;
  }
  p.nb_patterns = 15;
  p.read_ok = 1;
  const int bmp = d::bitmap_create(width, height);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    redraw(bmp);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  set(state, total / static_cast<double>(state.iterations()), peer().fifteen);
  d::bitmap_destroy(bmp);
}
BENCHMARK(BM_draw_15x50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
