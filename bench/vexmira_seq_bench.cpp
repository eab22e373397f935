// Vexmira's summary of a sequential refinement: a .SEQ file of 2000 refined
// data files with 80 quantities each (one phase, 78 lines a section) read,
// every curve chosen in the selection dialog and the 80 curves drawn, on the
// scripted model with the main window built; goal under 0.5 s. Its peer is
// reading the same file's lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace fs = std::filesystem;

constexpr int blocks = 2000, curves = 80, lines_a_section = curves - 2;

fs::path summary() {
  const fs::path dir = fs::temp_directory_path() / "vexmira_seq_bench";
  fs::create_directories(dir);
  const fs::path f = dir / "series.SEQ";
  std::ofstream out(f);
  out << "NPHASE 1\n";
  char b[128];
  for (int k = 1; k <= blocks; ++k) {
    out << "NEW_REFINEMENT\n";
    std::snprintf(b, sizeof b, "PARVAL %d %.2f\nGLOBAL_CHI_2 %.4f\n", k, 10.0 + 0.5 * k, 1.0 + 1.0 / k);
    out << b;
    out << " 1 'Phase one' 5.1 3.2\n 2 Scale: 1.5 0.1\n 3 Bov: 0.5 0.02\n";
    for (int i = 4; i <= lines_a_section; ++i) {
      std::snprintf(b, sizeof b, " %d par%d %.5f %.5f\n", i, i, 0.001 * i * k, 0.0001 * i);
      out << b;
    }
  }
  return f;
}

void seq_read_and_draw_2000x80(benchmark::State& state) {
  kit::model::script s;
  const fs::path file = summary();
  std::ofstream(file.parent_path() / "vexmira.set") << "[DIMENSIONS OF ARRAYS]\n 85\n 5000\n 100\n";
  auto& p = vexmira::vexmira_params;
  p.settings_file = (file.parent_path() / "vexmira.set").string();
  vexmira::get_dimensions_arrays();
  vexmira::allocate_arrays();
  vexmira::init_param();
  vexmira::read_vexmira_set(0);
  p.command_line_loading = 1;
  vexmira::rw_main();
  p.command_line_loading = 0;
  for (auto _ : state) {
    for (int c = 1; c <= curves; ++c) s.check(kit::rw::first_dialog_id, 1000 + c, true);
    s.button(kit::rw::first_dialog_id, 1);
    p.seq_file = file.string();
    vexmira::launch::lecture_seq_file();
    benchmark::ClobberMemory();
  }
  if (p.nb_patterns != curves || p.nb_patterns_shown != curves || p.seq_refinement_count != blocks)
    state.SkipWithError("the summary was not read and drawn whole");
  vexmira::deallocate_arrays();
  fs::remove_all(file.parent_path());
}

void bare_lines_2000x80(benchmark::State& state) {
  const fs::path file = summary();
  for (auto _ : state) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    benchmark::DoNotOptimize(lines.data());
  }
  fs::remove_all(file.parent_path());
}

}  // namespace

BENCHMARK(seq_read_and_draw_2000x80)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_lines_2000x80)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
