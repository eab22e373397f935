// kelvarox: a job of 100,000 atoms opened (read_zkf_file), shown (fill_dialog:
// the atom grid of 100,000 rows), taken back (read_dialog) and saved
// (save_zkf_file), on the scripted model and on Qt off-screen (the grid then
// through kit/qt's table model); goal under 2 s. Beside it its peer: the same
// file read and written with the library alone (readn_set_xtal_structure_split
// and the lines written back), so the ratio shows what the front end adds.
// Measured: the peer about 0.23 s, the model about 0.3 s (ratio 1.3); Qt about
// 80 s, since every cell put refreshes the whole grid in kit/qt's grid_model
// (dataChanged over every cell, headerDataChanged over every row), so filling
// n rows costs n^2: one round only.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bond_gui/kelvarox.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/qt/qt_start.h"

namespace kp = kelvaro_procedures;
namespace fs = std::filesystem;

namespace {

constexpr int n_atoms = 100000;
fs::path folder;
int* main_argc = nullptr;
char** main_argv = nullptr;

std::string big_job() {
  const std::string file = (folder / "big.zkf").string();
  if (fs::exists(file)) return file;
  std::ofstream f(file);
  f << "Title  100000 atoms\nCell  30.0 30.0 30.0 90 90 90\nSpgr  P 1\n";
  for (int i = 0; i < n_atoms; ++i) {
    char l[160];
    std::snprintf(l, sizeof l, "Atom O%d O %.5f %.5f %.5f 0.50 1.0\n", i, (i % 97) / 97.0, (i % 89) / 89.0,
                  (i % 83) / 83.0);
    f << l;
  }
  f << "DISTANCE\nDMAX 3.2 0\nTOL  20\n";
  return file;
}

void front_end_round(benchmark::State& st) {
  const std::string file = big_job();
  fs::current_path(folder);
  kp::kelvaro_job& j = kp::job;
  kp::init_values(j);
  if (!kp::main_window(j)) {
    st.SkipWithError("resources");
    return;
  }
  for (auto _ : st) {
    kp::init_values(j);
    j.file_code = "big";
    std::string message;
    if (!kp::read_zkf_file(j, "big.zkf", message)) {
      st.SkipWithError(message.c_str());
      break;
    }
    kp::fill_dialog(j);
    kit::gui::pump();
    kp::read_dialog(j);
    if (j.input_error || !kp::save_zkf_file(j, "saved.zkf", message)) {
      st.SkipWithError("save");
      break;
    }
  }
  kit::gui::close_window(0);
  kit::gui::stop();
  st.counters["atoms"] = n_atoms;
}

void BM_open_show_save_model(benchmark::State& st) {
  kit::model::script s;
  front_end_round(st);
}

void BM_open_show_save_qt(benchmark::State& st) {
  // Installed here, after the model's benchmark (benchmarks run in the order
  // they are registered).
  static bool installed = false;
  if (!installed) kit::qt::install(*main_argc, main_argv);
  installed = true;
  front_end_round(st);
}

// The peer: the library's reader, then the lines written back.
void BM_library_read_write(benchmark::State& st) {
  const std::string file = big_job();
  for (auto _ : st) {
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    file_list lines;
    readn_set_xtal_structure_split(file, cell, spg, atoms, "ZKF", std::nullopt, nullptr, &lines);
    std::string text;
    for (int i = 1; i <= lines.nlines; ++i) text += std::string(lines(i).trimmed()) + "\n";
    std::ofstream((folder / "peer.zkf").string()) << text;
    benchmark::DoNotOptimize(atoms.natoms);
  }
}

}  // namespace

BENCHMARK(BM_library_read_write)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_open_show_save_model)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_open_show_save_qt)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  folder = fs::temp_directory_path() / ("kelvarox_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == 0) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  main_argc = &argc;
  main_argv = argv;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(folder);
  return 0;
}
