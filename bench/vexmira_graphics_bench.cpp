// Vexmira's graphics exports of 15 patterns of 50,000 points with markers,
// on the scripted model with the main window drawn: the PostScript and HP-GL
// files (goals under 2 s each) beside the kit's PostScript hard copy of the
// same screen display list (the ratio is the figure to watch), and the
// bitmap (goal under 0.5 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/draw/draw.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;
constexpr int patterns = 15, points = 50000;

fs::path folder() {
  const fs::path dir = fs::temp_directory_path() / "vexmira_graphics_bench";
  fs::create_directories(dir);
  return dir;
}

// The program started with 15 patterns of 50,000 points drawn with a plus
// marker and a line each.
void start() {
  auto& p = vexmira::vexmira_params;
  const fs::path dir = folder();
  std::ofstream(dir / "vexmira.set") << "[DIMENSIONS OF ARRAYS]\n 16\n 50000\n 100\n";
  p.settings_file = (dir / "vexmira.set").string();
  vexmira::get_dimensions_arrays();
  vexmira::allocate_arrays();
  vexmira::init_param();
  vexmira::read_vexmira_set(0);
  p.command_line_loading = 1;
  vexmira::rw_main();
  p.command_line_loading = 0;
  for (int n = 1; n <= patterns; ++n) {
    for (int i = 1; i <= points; ++i) {
      const float x = 5.0f + 0.0025f * static_cast<float>(i);
      p.X(i, n) = x;
      p.Y(i, n) = 100.0f * static_cast<float>(n) + 50.0f * std::sin(0.01f * static_cast<float>(i));
    }
    p.nombre_de_points(n) = points;
    p.trace_pattern(n) = 1;
    p.pattern_features(n) = {255, 1, 1.0f, 1, 1};
    p.data_file_features(n).name = "p" + std::to_string(n) + ".dat";
  }
  p.nb_patterns = p.nb_patterns_shown = patterns;
  p.current_pattern = 1;
  p.marker_changed = p.color_changed = p.style_changed = 1;
  p.data_loaded = p.read_ok = 1;
  vexmira::drawing::dessin();
}

template <void (*exporter)()>
void export_file(benchmark::State& state, const char* name) {
  kit::model::script s;
  start();
  const std::string path = (folder() / name).string();
  for (auto _ : state) {
    s.pick_file(path).answer(1, "created").button(kit::rw::first_dialog_id, 2);
    exporter();
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1.0e6;
}
void postscript_15x50000(benchmark::State& state) {
  export_file<vexmira::exports::create_postscript_file>(state, "plot.EPS");
}
void hpgl_15x50000(benchmark::State& state) { export_file<vexmira::exports::create_hpgl_file>(state, "plot.HGL"); }
void bitmap_15x50000(benchmark::State& state) { export_file<vexmira::exports::create_bmp_file>(state, "plot.BMP"); }

// The peer: the kit's PostScript hard copy of the screen's display list.
void kit_postscript_of_the_screen(benchmark::State& state) {
  kit::model::script s;
  start();
  namespace d = kit::draw;
  const d::target w = d::window(vexmira::menu_module.main_window);
  const d::size sz = d::target_size(w);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string ps = kit::hardcopy::postscript(d::recorded(w), sz.width, sz.height);
    bytes = ps.size();
    benchmark::DoNotOptimize(ps.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1.0e6;
}
}  // namespace

BENCHMARK(postscript_15x50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(hpgl_15x50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(kit_postscript_of_the_screen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bitmap_15x50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
