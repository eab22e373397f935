// Vexmira's mouse on a refinement profile of 50,000 points and 20,000
// reflections in the main window of the model: a left click that identifies
// a reflection (lines, selection, partial redraw, pop-up; goal under 16 ms),
// a press of the next-reflection button (search and partial redraw; under
// 16 ms), a background-point click (under 16 ms), beside the full redraw
// of the plot; a move over the plot (the read-out and one file-time query of the
// .prf, under 1 ms) beside a bare query of the file's time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;
namespace dr = vexmira::drawing;
namespace ref = vexmira::readers::ref;

const fs::path folder = fs::temp_directory_path() / "vexmira_mouse_bench";

// The main window on the model with the profile drawn.
void profile_on_screen() {
  auto& p = vexmira::vexmira_params;
  kit::rw::reset();
  kit::draw::reset();
  vexmira::menu_module = {};
  vexmira::deallocate_arrays();
  p = vexmira::params{};
  vexmira::init_param();
  p.Max_Patterns = 6, p.Max_Points = 50000, p.Max_Refl = 20000;
  vexmira::allocate_arrays();
  p.sigY.allocate(50000, 1);
  p.sigma.allocate(6);
  p.raw_sigma.allocate(6);
  p.H_ref.allocate(20000);
  fs::create_directories(folder);
  p.settings_file = (folder / "none.set").string();
  vexmira::read_vexmira_set(0);
  p.main_window_x = p.main_window_y = 0.1f;
  p.main_window_width = p.main_window_height = 0.8f;
  p.log_file = (folder / "vexmira.log").string();
  p.command_line_loading = 1;
  vexmira::rw_main();
  p.command_line_loading = 0;
  vexmira::general_status_bar();
  for (int n = 1; n <= 3; ++n) p.nombre_de_points(n) = 50000, p.trace_pattern(n) = 1;
  for (int i = 1; i <= 50000; ++i) {
    const float x = 5.0f + 0.0024f * static_cast<float>(i - 1);
    p.X(i, 1) = p.X(i, 2) = p.X(i, 3) = x;
    p.Y(i, 1) = 100.0f + 50.0f * std::sin(0.01f * static_cast<float>(i));
    p.Y(i, 2) = p.Y(i, 1) + 1.0f;
    p.Y(i, 3) = -10.0f;
  }
  p.nombre_de_points(4) = 20000, p.trace_pattern(4) = 1;
  for (int j = 1; j <= 20000; ++j) {
    p.X(j, 4) = 5.0f + 0.006f * static_cast<float>(j);
    p.Y(j, 4) = 20.0f;
    auto& h = p.H_ref(j);
    ref::phase_number(h) = 1 + j % 2;
    ref::wave_id(h) = 1;
    char b[16];
    std::snprintf(b, sizeof b, "(%3d%3d%3d)", j % 10, j % 7, j % 5);
    h.label = b;
  }
  const fs::path prf = folder / "shown.prf";
  std::ofstream(prf) << "profile\n";
  p.data_file_features(1).path = prf.string();
  p.data_file_name = prf.string();
  p.nb_patterns = p.nb_patterns_shown = 4;
  p.fmt_prf = p.profile_plot = 1;
  p.extra_pattern_room = 1;
  p.current_pattern = 1;
  p.read_ok = 1;
  vexmira::readers::take_profile_stamp();
  dr::dessin();
}

kit::rw::mouse_event at(int event, float x, float y) {
  float fx = 0, fy = 0;
  dr::get_coord_pixel("X", x, fx);
  dr::get_coord_pixel("Y", y, fy);
  const int win = vexmira::menu_module.main_window;
  const kit::draw::size s = kit::draw::target_size(kit::draw::window(win));
  kit::rw::mouse_event e;
  e.event = event, e.win = win;
  e.x1 = e.x2 = static_cast<int>(std::lround(fx * s.width));
  e.y1 = e.y2 = static_cast<int>(std::lround(fy * s.height));
  return e;
}

constexpr int clicks = 200;

void identification_click(benchmark::State& state) {
  kit::model::script s;
  profile_on_screen();
  for (int k = 0; k < clicks + 1; ++k) s.pick_popup(0);
  const kit::rw::mouse_event e = at(kit::rw::mouse_left_click, 5.0f + 0.006f * 10000.0f, 20.0f);
  for (auto _ : state) dr::mouse_zoom(e);
  if (vexmira::vexmira_params.nombre_de_points(5) < 1) state.SkipWithError("no reflection under the click");
}

void next_reflection(benchmark::State& state) {
  kit::model::script s;
  profile_on_screen();
  auto& p = vexmira::vexmira_params;
  for (auto _ : state) {
    state.PauseTiming();
    p.nombre_de_points(5) = 1, p.X(1, 5) = 100.0f;   // the marker half way along
    state.ResumeTiming();
    dr::affichage_reflexion_suivante();
  }
  if (!(p.X(1, 5) > 100.0f)) state.SkipWithError("the marker did not move");
}

void background_click(benchmark::State& state) {
  kit::model::script s;
  profile_on_screen();
  auto& p = vexmira::vexmira_params;
  p.mode_background = 1;
  dr::dessin();
  const kit::rw::mouse_event e = at(kit::rw::mouse_left_click, 60.0f, 50.0f);
  for (auto _ : state) {
    state.PauseTiming();
    if (p.nb_background_points >= 1000) p.nb_background_points = 1, p.nombre_de_points(p.nb_patterns) = 1;
    state.ResumeTiming();
    dr::mouse_background(e);
  }
}

// The peer of the clicks: the full redraw of the plot.
void full_redraw_peer(benchmark::State& state) {
  kit::model::script s;
  profile_on_screen();
  for (auto _ : state) dr::dessin();
}

void mouse_move(benchmark::State& state) {
  kit::model::script s;
  profile_on_screen();
  const kit::rw::mouse_event e = at(kit::rw::mouse_move, 60.0f, 50.0f);
  for (auto _ : state) dr::mouse_zoom(e);
}

void file_time_peer(benchmark::State& state) {
  profile_on_screen();
  const fs::path prf = folder / "shown.prf";
  for (auto _ : state) benchmark::DoNotOptimize(fs::last_write_time(prf));
}

}  // namespace

BENCHMARK(identification_click)->Unit(benchmark::kMillisecond)->Iterations(clicks);
BENCHMARK(next_reflection)->Unit(benchmark::kMillisecond);
BENCHMARK(background_click)->Unit(benchmark::kMillisecond);
BENCHMARK(full_redraw_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(mouse_move)->Unit(benchmark::kMicrosecond);
BENCHMARK(file_time_peer)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
