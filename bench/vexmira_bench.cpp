// Vexmira's re-initialisation (before most file openings): at 15 patterns of
// 50,000 points, on the scripted model with the main window built, goal under
// 50 ms. Its peer is the bare work of the arrays: freeing and allocating X, Y
// and sigY of that size. The menus are not rebuilt by it: the menu records
// built at start-up are counted before and after.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;

void reinitialisation_15x50000(benchmark::State& state) {
  kit::model::script s;
  const fs::path dir = fs::temp_directory_path() / "vexmira_bench";
  fs::create_directories(dir);
  std::ofstream(dir / "vexmira.set") << "[DIMENSIONS OF ARRAYS]\n 15\n 50000\n 6000\n";
  auto& p = vexmira::vexmira_params;
  p.settings_file = (dir / "vexmira.set").string();
  vexmira::get_dimensions_arrays();
  vexmira::allocate_arrays();
  vexmira::init_param();
  vexmira::read_vexmira_set(0);
  p.command_line_loading = 1;
  vexmira::rw_main();
  const auto records = vexmira::menu_module.menu_bar.size();
  const auto* first = vexmira::menu_module.menu_bar.data();
  for (auto _ : state) {
    vexmira::reinitialisation();
    benchmark::ClobberMemory();
  }
  if (vexmira::menu_module.menu_bar.size() != records || vexmira::menu_module.menu_bar.data() != first)
    state.SkipWithError("the menus were rebuilt");
  state.counters["MB"] = 3.0 * p.X.rows() * p.X.columns() * sizeof(float) / 1e6;
  vexmira::deallocate_arrays();
  fs::remove_all(dir);
}

void bare_reallocation_15x50000(benchmark::State& state) {
  const std::size_t n = 15u * 50000u;
  std::vector<float> x, y, sig;
  for (auto _ : state) {
    for (auto* v : {&x, &y, &sig}) {
      v->clear();
      v->shrink_to_fit();
      v->resize(n);
    }
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(reinitialisation_15x50000)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_reallocation_15x50000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
