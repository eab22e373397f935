// dunsolo: the workbench's map loading and layer drawing.
//
// BM_load_129: a 129^3 binary map read through its four steps (header,
// memory, density, peaks) and resampled, on the scripted model so that the
// "Loading..." box and its bar run as on screen. Whole-cell limits copy the
// map; limits (-0.25, 0.75) resample every point trilinearly. Counters: the
// progress steps the bar took (at most 101). Goal: under 0.5 s.
//
// BM_layer_128: one layer of a 128^3 map drawn as contour lines at 20 levels
// (the section, the levels, the lines, the frame and the copy to the window)
// into a 1024 x 768 plot window. Its peer in the same run is matplotlib's
// contour on the same section and levels (dunsolo_contour_peer.py, system
// Python); counters give its time and the ratio ours / matplotlib. Goal:
// under 100 ms a layer.
//
// BM_isosurface_256: the isosurface view's mesh of a 256^3 map (six Gaussian
// atoms in a 40 A cube, level 5 sigmas, a mesh that fits the 150000-point
// store) built over the cell: marching cubes, angstrom, centring and the
// picture's extents. Its peer in the same run is skimage's marching_cubes on
// the same grid and level (iso_mesh_peer.py); counters give its time and the
// ratio ours / skimage.
//
// BM_isosurface_drag: one left-drag event on that mesh (every point turned,
// the mesh drawn into the 1024 x 768 bitmap and copied to the window), on the
// model's raster and on the Qt raster (off-screen without a display).
// Counters: frames a second. Goal: at least 15 on Qt.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_peer.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#ifdef DUNSOLO_QT
#include "kit/qt/qt_start.h"
#endif
#include "map_calc/dnslrecords.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "text/crystal_types.h"
#include "symmetry/crystallographic_symmetry.h"

const kit::res::embedded& dunsolo_resources();

namespace {

namespace draw = kit::draw;
namespace gui = kit::gui;

// Periodic Gaussian atoms h exp(-r^2 / w) on an n^3 grid of a cube of the
// given edge (A), each counted within r^2 < reach2; x fastest.
std::vector<float> gaussian_atoms(int n, double edge, const std::vector<std::array<float, 3>>& centres, double h,
                                  double w, double reach2) {
  std::vector<float> rho(static_cast<std::size_t>(n) * n * n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        double v = 0;
        for (const auto& c : centres) {
          auto d = [&](int g, float c0) {
            const double t = static_cast<double>(g) / n - c0;
            return (t - std::round(t)) * edge;
          };
          const double r2 = d(i, c[0]) * d(i, c[0]) + d(j, c[1]) * d(j, c[1]) + d(k, c[2]) * d(k, c[2]);
          if (r2 < reach2) v += h * std::exp(-r2 / w);
        }
        rho[static_cast<std::size_t>(i) + static_cast<std::size_t>(n) * (j + static_cast<std::size_t>(n) * k)] =
            static_cast<float>(v);
      }
  return rho;
}

// Gaussian atoms on an n^3 grid of a 10 A cube.
dnsloperations::binary_map atoms_map(int n, float lo) {
  dnsloperations::binary_map m;
  m.title = "Benchmark map";
  set_crystal_cell({10, 10, 10}, {90, 90, 90}, m.cell);
  m.spg_symbol = "P 1";
  set_spacegroup("P 1", m.spg);
  m.file_inp = "bench.inp";
  m.file_bin = "bench.bin";
  m.ngrid = {n, n, n};
  m.xlim = m.ylim = m.zlim = {lo, lo + 1};
  m.step = {1.0f / static_cast<float>(n), 1.0f / static_cast<float>(n), 1.0f / static_cast<float>(n)};
  m.rho = gaussian_atoms(n, 10, {{{0.2f, 0.3f, 0.1f}}, {{0.7f, 0.6f, 0.5f}}, {{0.4f, 0.85f, 0.7f}}, {{0.9f, 0.1f, 0.3f}}},
                         8, 0.6, 1e30);
  m.rho_min = 0;
  m.rho_max = 8;
  m.rho_mean = 0.1f;
  m.rho_sigma = 0.5f;
  return m;
}

std::string temp_name(const char* what) { return "/tmp/dunsolo_bench_" + std::to_string(::getpid()) + "_" + what; }

void BM_load_129(benchmark::State& state) {
  const bool shifted = state.range(0) != 0;
  const std::string path = temp_name("map.bin");
  {
    const std::vector<std::uint8_t> b = dnsloperations::write_binary_map(atoms_map(129, shifted ? -0.25f : 0.0f));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  kit::model::script s;
  gui::start(dunsolo_resources());
  dunsolo::init_graf();
  int steps = 0;
  for (auto _ : state) {
    const int before = s.paints();
    dunsolo::job.job_error = 0;
    dunsolo::load_binary_map(path, true);
    steps = s.paints() - before;
    benchmark::DoNotOptimize(dunsolo::maps.rho_ext.data());
  }
  std::remove(path.c_str());
  state.counters["progress_steps"] = steps;
  state.counters["loaded"] = dunsolo::maps.map_loaded ? 1 : 0;
}
BENCHMARK(BM_load_129)->Arg(0)->Arg(1)->ArgName("resampled")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_layer_128(benchmark::State& state) {
  constexpr int n = 128;
  kit::model::script s;
  gui::start(dunsolo_resources());
  gui::window_spec spec;
  spec.width = 1024;
  spec.height = 768;
  gui::open_root(spec);
  dnsloperations::binary_map m = atoms_map(n, 0);
  dunsolo::maps.ngrid = m.ngrid;
  dunsolo::maps.rho = m.rho;
  dunsolo::maps.xlim = dunsolo::maps.ylim = dunsolo::maps.zlim = {0, 1};
  dunsolo::maps.map_step = m.step;
  dunsolo::job.job_cell = m.cell;
  dunsolo::maps.rho_range_held = true;
  dunsolo::maps.rho_cell_min = 0;
  dunsolo::maps.rho_cell_max = 8;
  dunsolo::proc_carga();
  dunsolo::plot.nlevels = 20;
  for (int i = 0; i < 20; ++i) dunsolo::plot.level_style[static_cast<std::size_t>(i)] = {197 + i, 0, 1};
  dunsolo::plot.plot_bmp = draw::bitmap_create(1024, 768);
  dunsolo::plot.layer = {1, 1, 12};
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    dunsolo::draw_plot_pg();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const dunsolo::plot_geometry& g = dunsolo::last_geometry();
  const std::string path = temp_name("section.f32");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(dunsolo::plot.section.data()),
             static_cast<std::streamsize>(dunsolo::plot.section.size() * sizeof(float)));
  std::vector<std::string> args{std::string(SUITE_BENCH_DIR) + "/dunsolo_contour_peer.py", path,
                                std::to_string(dunsolo::plot.section_h), std::to_string(dunsolo::plot.section_v)};
  for (int i = 0; i < 20; ++i) args.push_back(std::to_string(g.levels[static_cast<std::size_t>(i)]));
  std::string out;
  const bool ok = run_peer(args, out);
  std::remove(path.c_str());
  double peer = -1;
  int peer_lines = 0;
  if (!ok || std::sscanf(out.c_str(), "%lf %d", &peer, &peer_lines) != 2) peer = -1;
  std::size_t lines = 0;
  for (const auto& p : draw::recorded(draw::bitmap(dunsolo::plot.plot_bmp)).items)
    if (p.kind == draw::prim_kind::polyline && p.colour != 0xFFFFFF) ++lines;
  state.counters["ours_s"] = best;
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["matplotlib_s"] = peer;
  state.counters["matplotlib_lines"] = peer_lines;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("matplotlib peer failed");
}
BENCHMARK(BM_layer_128)->Unit(benchmark::kMillisecond)->Iterations(10);

int* main_argc = nullptr;
char** main_argv = nullptr;

// Six atoms of height 10 and width 2 A in a 40 A cube, mean 0 and sigma 1; at
// level 5 (2.35 A from an atom) the mesh fits the store.
constexpr float iso_bench_level = 5;
void iso_map(int n) {
  dunsolo::map_store& m = dunsolo::maps;
  m.ngrid = {n, n, n};
  m.rho = gaussian_atoms(n, 40,
                         {{{0.2f, 0.3f, 0.1f}}, {{0.7f, 0.6f, 0.5f}}, {{0.4f, 0.85f, 0.7f}}, {{0.9f, 0.1f, 0.3f}},
                          {{0.5f, 0.4f, 0.9f}}, {{0.1f, 0.7f, 0.45f}}},
                         10, 8, 100);
  m.rho_mean = 0;
  m.rho_sigma = 1;
  set_crystal_cell({40, 40, 40}, {90, 90, 90}, dunsolo::job.job_cell);
  dunsolo::plot.iso_level = iso_bench_level;
  dunsolo::plot.iso_box_on = 0;
  dunsolo::plot.molecular_view = 0;
}

void BM_isosurface_256(benchmark::State& state) {
  constexpr int n = 256;
  kit::model::script s;
  gui::start(dunsolo_resources());
  iso_map(n);
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    dunsolo::iso_mesh_rebuild();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const std::string path = temp_name("iso.f32");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(dunsolo::maps.rho.data()),
             static_cast<std::streamsize>(dunsolo::maps.rho.size() * sizeof(float)));
  const std::string nn = std::to_string(n);
  std::string out;
  const bool ok = run_peer({std::string(SUITE_BENCH_DIR) + "/iso_mesh_peer.py", path, nn, nn, nn, std::to_string(iso_bench_level)}, out);
  std::remove(path.c_str());
  double peer = -1;
  int peer_triangles = 0;
  if (!ok || std::sscanf(out.c_str(), "%lf %d", &peer, &peer_triangles) != 2) peer = -1;
  state.counters["points"] = dunsolo::plot.iso_npoints;
  state.counters["truncated"] = dunsolo::plot.iso_truncated ? 1 : 0;
  state.counters["ours_s"] = best;
  state.counters["skimage_s"] = peer;
  state.counters["skimage_triangles"] = peer_triangles;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("skimage peer failed");
  gui::stop();
}
BENCHMARK(BM_isosurface_256)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_isosurface_drag(benchmark::State& state) {
  const bool qt = state.range(0) != 0;
#ifdef DUNSOLO_QT
  static bool installed = false;
  if (qt && !installed) kit::qt::install(*main_argc, main_argv);
  installed = installed || qt;
#else
  if (qt) {
    state.SkipWithError("built without Qt");
    return;
  }
#endif
  kit::model::script s;
  gui::start(dunsolo_resources());
  gui::window_spec spec;
  spec.width = 1024;
  spec.height = 768;
  gui::open_root(spec);
  gui::pump();
  iso_map(256);
  dunsolo::iso_mesh_rebuild();
  dunsolo::plot.plot_kind = 4;
  dunsolo::plot.back_colour = 0;
  dunsolo::plot.fore_colour = 0xFFFFFF;
  dunsolo::plot.plot_bmp = draw::bitmap_create(1024, 768);
  dunsolo::plot.drag_button = 1;
  dunsolo::plot.drag_from = {500, 400};
  int x = 500, frames = 0;
  double total = 0;
  for (auto _ : state) {
    x += frames % 2 ? -3 : 3;
    const auto t0 = std::chrono::steady_clock::now();
    dunsolo::iso_drag(x, 400 + (frames % 2));
    gui::pump();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  std::size_t rings = 0;
  for (const auto& p : draw::recorded(draw::bitmap(dunsolo::plot.plot_bmp)).items)
    if (p.kind == draw::prim_kind::polygon) rings += p.rings.empty() ? 1 : p.rings.size();
  state.counters["points"] = dunsolo::plot.iso_npoints;
  state.counters["polygons"] = static_cast<double>(rings);
  state.counters["frames_per_s"] = total > 0 ? frames / total : 0;
  draw::bitmap_destroy(dunsolo::plot.plot_bmp);
  dunsolo::plot.plot_bmp = 0;
  gui::close_window(0);
  gui::stop();
}
BENCHMARK(BM_isosurface_drag)->Arg(0)->Arg(1)->ArgName("qt")->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  main_argc = &argc;
  main_argv = argv;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
