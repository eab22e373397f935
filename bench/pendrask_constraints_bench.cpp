// Pendrask's Constraints dialog on the largest job the editor holds (7
// patterns, 16 phases, 830 atoms, every value refined, each parameter number
// carried by two values: 5540 relations), opened and cancelled on the scripted
// model. Goal: under 100 ms. The opening renumbers the job first (symmetry
// constraints, numbering, code words back); ratio_to_renumbering divides the
// opening by that renumbering alone (the shortest processor times of 15 runs
// each, in the same run): the trees and records cost the difference.
#include <benchmark/benchmark.h>

#include "bench_clock.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_dialogs.h"
#include "job/quorvel_codes.h"
#include "job/quorvel_init.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"

const kit::res::embedded& pendrask_resources();

namespace {

constexpr int iterations = 20, timed_runs = 15;

void largest_job() {
  init_val();
  job.dims.max_params = 6000;  // as the arrays were allocated
  job.NPATT = max_patterns;
  job.Nph = max_phases;
  job.Aut = 1;
  int p = 0, atom = 0;
  for (int i = 1; i <= max_phases; ++i) {
    job.phase(i).Nat = i <= 14 ? 52 : 51;  // 830 in all
    job.phase(i).spg_symbol = "P 1";
    for (int a = 0; a < job.phase(i).Nat; ++a) {
      ++atom;
      job.atom(atom).Atom = "C" + std::to_string(a + 1);
      for (int k = 1; k <= 5; ++k) job.atom(atom).code(k) = pendrask::set_codeword(++p / 2 + 1, 1.0f);
    }
    for (int q = 1; q <= max_patterns; ++q) {
      job.phase(i).pat(q).contrib = 1;
      job.phase(i).pat(q).Npr = 7;
      for (int s = 1; s <= 60; ++s) job.phase(i).pat(q).profile_code(s) = pendrask::set_codeword(++p / 2 + 1, 1.0f);
    }
  }
  for (int q = 1; q <= max_patterns; ++q) {
    job.pattern(q).refine_flag = 1;
    job.pattern(q).W_PAT = 1.0f / max_patterns;
  }
  for (int q = 1; q <= max_patterns; ++q)
    for (int k = 1; k <= 30; ++k) job.pattern(q).code(k) = pendrask::set_codeword(++p / 2 + 1, 1.0f);
}

// The kit on the model with Pendrask's resources, and a user who cancels the
// Constraints dialog each time it opens.
struct session {
  std::filesystem::path dir;
  kit::model::script user;
  session() {
    dir = std::filesystem::temp_directory_path() / ("pendrask_constraints_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    unsetenv("QUORVEL");
    for (int i = 0; i < iterations + timed_runs + 1; ++i) user.button(129, 2);
    if (!kit::gui::start(pendrask_resources())) std::abort();
    if (arrays_allocated == 0) {
      read_dimensions();
      job.dims.max_params = 6000;  // room for every number of the job
      allocate_arrays();
    }
    largest_job();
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

void open_once() { pendrask::info_constraints(); }

void renumber_once() {
  set_symmetryconstraints();
  mod_codes();
  restore_codes();
}

void constraints_dialog_open(benchmark::State& state) {
  the_session();
  for (auto _ : state) open_once();
  state.counters["relations"] = static_cast<double>(highest_param);
  state.counters["ratio_to_renumbering"] = seconds_of(open_once, timed_runs) / seconds_of(renumber_once, timed_runs);
}

}  // namespace

BENCHMARK(constraints_dialog_open)->Unit(benchmark::kMillisecond)->Iterations(iterations);
BENCHMARK_MAIN();
