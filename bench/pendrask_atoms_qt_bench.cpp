// Pendrask's nuclear atom dialog of a 500-atom phase (the job of
// pendrask_atoms_bench) opened and cancelled on the Qt back end, off-screen
// (QT_QPA_PLATFORM=offscreen). Goal: under 200 ms. ratio_to_model divides
// the opening on Qt by the same opening on the scripted model (the shortest
// processor times of 5 runs each, in the same run).
#include <benchmark/benchmark.h>

#include "bench_clock.h"

#include <QTimer>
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
#include "kit/qt/qt_start.h"

const kit::res::embedded& pendrask_resources();

namespace {

constexpr int timed_runs = 5, atoms = 500;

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

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  const auto dir = std::filesystem::temp_directory_path() / ("pendrask_atoms_qt_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  setenv("HOME", dir.c_str(), 1);
  unsetenv("QUORVEL");
  if (arrays_allocated == 0) {
    read_dimensions();
    allocate_arrays();
  }
  big_phase();
}

// The dialog opened on Qt; the user's Cancel comes once its loop runs.
void open_on_qt() {
  QTimer::singleShot(0, [] { kit::gui::user_button(174, 2); });
  pendrask::subdialog_atomref1(1);
}

double model_seconds() {
  kit::model::script user;
  if (!kit::gui::start(pendrask_resources())) std::abort();
  for (int i = 0; i < timed_runs; ++i) user.button(174, 2);
  const double t = seconds_of([] { pendrask::subdialog_atomref1(1); }, timed_runs);
  kit::gui::stop();
  return t;
}

void nuclear_dialog_open_on_qt(benchmark::State& state) {
  prepare();
  const double model = model_seconds();
  static int argc = 1;
  static char arg0[] = "pendrask_atoms_qt_bench";
  static char* argv[] = {arg0, nullptr};
  kit::qt::install(argc, argv);
  if (!kit::gui::start(pendrask_resources())) std::abort();
  for (auto _ : state) open_on_qt();
  state.counters["ratio_to_model"] = seconds_of(open_on_qt, timed_runs) / model;
  kit::gui::stop();
  kit::qt::uninstall();
}

}  // namespace

BENCHMARK(nuclear_dialog_open_on_qt)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
