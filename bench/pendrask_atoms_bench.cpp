// Pendrask's nuclear atom dialog of a 500-atom phase (every third atom
// anisotropic, every third a form-factor atom: 2,500 value cells in the atom
// grid and 2,999 in grid 1354, about 5,500 in all) on the scripted model.
// Goals: opening under 100 ms, within 1.5 times a plain fill of the same
// cells (ratio_to_plain_fill: the opening and cancelling of the dialog over
// loading it and putting the same values, boxes and labels, the shortest
// processor times of 15 runs each); a thermal-option change rebuilds grid 1354
// under 50 ms (option_change_ms: twenty changes of atom 1 between
// "Anisotropic" and "Isotropic", less the opening, over twenty).
#include <benchmark/benchmark.h>

#include "bench_clock.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_init.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"

const kit::res::embedded& pendrask_resources();

namespace {

constexpr int timed_runs = 15, changes = 20, atoms = 500;

void big_phase() {
  init_val();
  job.NPATT = 1;
  job.Nph = 1;
  job.phase(1).Nat = atoms;
  int p = 0;
  for (int a = 1; a <= atoms; ++a) {
    pcr_atom& x = job.atom(a);
    x.Atom = "C" + std::to_string(a % 100);
    x.Typ = "C";
    x.N_t = a % 3 == 1 ? 2 : a % 3 == 2 ? 4 : 0;
    for (int k = 1; k <= 32; ++k) {
      x.value(k) = 0.001f * static_cast<float>(a + k);
      x.code(k) = pendrask::set_codeword(++p / 2 + 1, 1.0f);
    }
  }
}

struct session {
  std::filesystem::path dir;
  kit::model::script user;
  session() {
    dir = std::filesystem::temp_directory_path() / ("pendrask_atoms_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    unsetenv("QUORVEL");
    if (!kit::gui::start(pendrask_resources())) std::abort();
    if (arrays_allocated == 0) {
      read_dimensions();
      allocate_arrays();
    }
    big_phase();
  }
  ~session() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(dir, ec);
  }
};

session& the_session() {
  static session s;
  return s;
}

void open_once() {
  the_session().user.button(174, 2);
  pendrask::subdialog_atomref1(1);
}

void changes_once() {
  for (int i = 0; i < changes; ++i) the_session().user.cell(174, 1353, 13, 1, i % 2 == 0 ? "1" : "2");
  open_once();
}

// The same cells put into the loaded dialog, without the dialog's bookkeeping.
void plain_fill_once() {
  namespace gui = kit::gui;
  gui::load_dialog(174);
  const pendrask::param_histogram h;
  gui::grid_rows(174, 1353, atoms);
  int ff = 0;
  for (int a = 1; a <= atoms; ++a)
    if (job.atom(a).N_t != 0) ++ff;
  gui::grid_rows(174, 1354, ff);
  int r = 0;
  for (int a = 1; a <= atoms; ++a) {
    const pcr_atom& x = job.atom(a);
    gui::grid_row_label(174, 1353, a, "Atom #" + std::to_string(a));
    gui::put_cell_text(174, 1353, 1, a, x.Atom.trimmed());
    gui::put_cell_text(174, 1353, 2, a, x.Typ.trimmed());
    for (int s = 1; s <= 5; ++s)
      pendrask::wgridputcellcodeword(174, 1353, 2 * s + 1, a, x.value(s), pendrask::getcodecolor(x.code(s), h), "(f10.5)");
    gui::put_cell_option(174, 1353, 13, a, x.N_t == 2 ? 2 : x.N_t == 4 ? 3 : 1);
    if (x.N_t == 0) continue;
    ++r;
    gui::grid_row_label(174, 1354, r, "Atom #" + std::to_string(a));
    const int first = x.N_t == 2 ? 13 : 19, n = x.N_t == 2 ? 6 : 14;
    for (int k = 0; k < n; ++k)
      pendrask::wgridputcellcodeword(174, 1354, 2 * k + 1, r, x.value(first + k), pendrask::getcodecolor(x.code(first + k), h),
                                     "(f10.5)");
  }
  gui::unload_dialog(174);
}

void nuclear_dialog_open(benchmark::State& state) {
  the_session();
  for (auto _ : state) open_once();
  state.counters["ratio_to_plain_fill"] = seconds_of(open_once, timed_runs) / seconds_of(plain_fill_once, timed_runs);
}

void thermal_option_change(benchmark::State& state) {
  the_session();
  for (auto _ : state) changes_once();
  const double per_change = (seconds_of(changes_once, timed_runs) - seconds_of(open_once, timed_runs)) / changes;
  state.counters["option_change_ms"] = 1000.0 * per_change;
}

}  // namespace

BENCHMARK(nuclear_dialog_open)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(thermal_option_change)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
