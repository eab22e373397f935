// Pendrask's profile dialog of a phase on the largest job the editor holds (7
// patterns, 16 phases, 830 atoms, every value refined, each parameter number
// carried by two values), opened and cancelled on the scripted model. Goal:
// under 50 ms. Its colours come from one count of the job's parameter numbers
// per opening; ratio_to_literal_colours divides the opening by the colours of
// the dialog's 40 value cells found by the literal scan of the job, one scan a
// cell (the shortest processor times of 15 runs each, in the same run): below
// 1, the opening costs less than the scans it does not make.
#include <benchmark/benchmark.h>

#include "bench_clock.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "editor/pendrask_codewords.h"
#include "job/quorvel_inout.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_init.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"

const kit::res::embedded& pendrask_resources();

namespace {

constexpr int iterations = 200, timed_runs = 15;

void largest_job() {
  init_val();
  job.NPATT = max_patterns;
  job.Nph = max_phases;
  int p = 0, atom = 0;
  for (int i = 1; i <= max_phases; ++i) {
    job.phase(i).Nat = i <= 14 ? 52 : 51;  // 830 in all
    for (int a = 0; a < job.phase(i).Nat; ++a) {
      ++atom;
      for (int k = 1; k <= 5; ++k) job.atom(atom).code(k) = pendrask::set_codeword(++p / 2 + 1, 1.0f);
    }
    for (int q = 1; q <= max_patterns; ++q) {
      job.phase(i).pat(q).contrib = 1;
      job.phase(i).pat(q).Npr = 7;
      for (int s = 1; s <= 60; ++s) job.phase(i).pat(q).profile_code(s) = pendrask::set_codeword(++p / 2 + 1, 1.0f);
    }
  }
  for (int q = 1; q <= max_patterns; ++q)
    for (int k = 1; k <= 30; ++k) job.pattern(q).code(k) = pendrask::set_codeword(++p / 2 + 1, 1.0f);
}

// The kit on the model with Pendrask's resources, and a user who cancels the
// profile dialog each time it opens.
struct session {
  std::filesystem::path dir;
  kit::model::script user;
  session() {
    dir = std::filesystem::temp_directory_path() / ("pendrask_refinement_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    unsetenv("QUORVEL");
    for (int i = 0; i < iterations + 2 * timed_runs + 1; ++i) user.button(200, 2);
    if (!kit::gui::start(pendrask_resources())) std::abort();
    if (arrays_allocated == 0) {
      read_dimensions();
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


void open_once() { pendrask::dialog_refpha_profile(16, 7); }

void literal_colours_once() {
  const pcr_phase_pattern& q = job.phase(16).pat(7);
  for (int s = 1; s <= 40; ++s) benchmark::DoNotOptimize(pendrask::getcodecolor(q.profile_code(s)));
}

void profile_dialog_open(benchmark::State& state) {
  the_session();
  for (auto _ : state) open_once();
  state.counters["ratio_to_literal_colours"] =
      seconds_of(open_once, timed_runs) / seconds_of(literal_colours_once, timed_runs);
}

}  // namespace

BENCHMARK(profile_dialog_open)->Unit(benchmark::kMillisecond)->Iterations(iterations);
BENCHMARK_MAIN();
