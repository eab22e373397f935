// Pendrask's Open and Save of the largest job the editor holds, and the check
// for outside changes that runs after every message.
//
// The job: 7 patterns with 200 background points each, 16 phases with 830
// atoms in all, each phase in every pattern. Open is the editor's read
// (read_pcrfile on the scripted model: the read, the after-read steps, the
// baseline text, the scan of the folder, the window refreshed); Save is
// save_pcrfile (the before-write steps, the numbering, the write through a
// temporary, the new baseline). Goals: each under 100 ms and within 1.5x of
// the bare library's read_pcr followed by pcr_text (ratio_to_peer). Save is
// also shown beside pcr_text alone with its bytes written to a temporary
// renamed over the file (ratio_to_text_write): the rest is the numbering and
// the two copies of the job a save keeps (the one put back when the write
// fails, and the new baseline). The ratios divide the shortest processor times
// of 15 runs each, measured in the same run.
//
// was_modifypcr: one turn's check of the .pcr, beside one bare stat(2); the
// counter stats_per_check counts the stat calls a check makes (the link wraps
// stat): 1.
#include <benchmark/benchmark.h>

#include "bench_clock.h"
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/units.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "kit/gui/gui.h"

extern "C" {
int __real_stat(const char* path, struct stat* buf);
int stat_calls = 0;
int __wrap_stat(const char* path, struct stat* buf) {
  ++stat_calls;
  return __real_stat(path, buf);
}
}

namespace {

constexpr int patterns = 7, phases = 16, atoms = 830, background_points = 200;

void make_job() {
  if (arrays_allocated == 0) {
    read_dimensions();
    allocate_arrays();
  }
  init_val();
  job.title = "the largest job";
  job.single_pattern_form = 0;
  job.NPATT = patterns;
  job.Nph = phases;
  job.NCY = 5;
  job.Eps = 0.2f;
  job.Pcr = 1;
  for (int p = 1; p <= patterns; ++p) {
    pcr_pattern& r = job.pattern(p);
    r.refine_flag = 1;
    r.W_PAT = 1.0f / patterns;
    r.Npr = 7;
    r.Nba = background_points;
    r.Nba_sign = 1;
    r.lambda1 = 1.54056f;
    r.Lambda2 = 1.54439f;
    r.Ratio = 0.5f;
    r.Wdt = 8.0f;
    r.Thmin = 10.0f;
    r.Step = 0.02f;
    r.Thmax = 120.0f;
    for (int j = 1; j <= background_points; ++j) {
      r.bkg_pos(j) = 10.0f + 0.5f * static_cast<float>(j);
      r.value(12 + j) = 100.0f + static_cast<float>(j % 17);
    }
    data_file(p) = "p" + std::to_string(p);
    data_ext(p) = ".dat";
    std::ofstream("p" + std::to_string(p) + ".dat");
  }
  int atom = 0;
  for (int k = 1; k <= phases; ++k) {
    pcr_phase& ph = job.phase(k);
    ph.spg_symbol = "P 1";
    ph.name = "Phase " + std::to_string(k);
    const int nat = atoms / phases + (k <= atoms % phases ? 1 : 0);
    ph.Nat = nat;
    for (int i = 1; i <= nat; ++i) {
      pcr_atom& a = job.atom(atom + i);
      a.Atom = "A" + std::to_string(i);
      a.Typ = "O";
      a.value(1) = 0.001f * static_cast<float>(i % 997);
      a.value(2) = 0.5f;
      a.value(3) = 0.25f;
      a.value(4) = 0.5f;
      a.value(5) = 1.0f;
      a.code(1) = i % 3 == 0 ? 1.0f : 0.0f;  // some positions refined
    }
    for (int p = 1; p <= patterns; ++p) {
      pcr_phase_pattern& q = ph.pat(p);
      q.contrib = 1;
      q.Npr = 7;
      q.Pr3() = 1.0f;
      q.Brind = 1.0f;
      q.profile_value(1) = 0.5f;
      for (int c = 6; c <= 8; ++c) q.profile_value(c) = 5.0f;
      for (int c = 1; c <= 3; ++c) q.pattern_cell(c) = 5.0f;
      for (int c = 4; c <= 6; ++c) q.pattern_cell(c) = 90.0f;
    }
    atom += nat;
  }
}

// A scratch folder with the largest job's file, Pendrask started on the model
// (no settings: HOME is the folder) with the job read.
struct session {
  std::filesystem::path dir;
  std::string file;
  session() {
    dir = std::filesystem::temp_directory_path() / ("pendrask_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    setenv("HOME", dir.c_str(), 1);
    unsetenv("QUORVEL");
    make_job();
    pendrask::before_write();
    {
      std::ofstream out("largest.pcr", std::ios::binary);
      out << pcr_text(0, 0);
    }
    file = (dir / "largest.pcr").string();
    if (!pendrask::pendrask_start({file}) || job_code.blank()) {
      std::fprintf(stderr, "pendrask_bench: the largest job does not read\n");
      std::abort();
    }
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


void peer_once() {
  init_val();
  openfile(1, 1, 1);
  if (error_flag == 0) read_pcr();
  unit_close(channel_pcr);
  benchmark::DoNotOptimize(pcr_text(0, 0));
}
void text_peer_once() {
  const std::string t = pcr_text(0, 0);
  std::ofstream("peer.pcr.tmp", std::ios::binary | std::ios::trunc) << t;
  std::filesystem::rename("peer.pcr.tmp", "peer.pcr");
}
void open_once() { pendrask::read_pcrfile(); }
void save_once() { pendrask::save_pcrfile(); }

void bare_read_and_text(benchmark::State& state) {
  the_session();
  for (auto _ : state) peer_once();
  pendrask::read_pcrfile();
}

void bare_text_and_write(benchmark::State& state) {
  the_session();
  for (auto _ : state) text_peer_once();
}

void pendrask_open(benchmark::State& state) {
  the_session();
  for (auto _ : state) {
    pendrask::read_pcrfile();
    if (job_code.blank()) state.SkipWithError("the job did not read");
  }
  state.counters["ratio_to_peer"] = seconds_of(open_once, 15) / seconds_of(peer_once, 15);
  pendrask::read_pcrfile();
}

void pendrask_save(benchmark::State& state) {
  the_session();
  for (auto _ : state) {
    pendrask::save_pcrfile();
    if (pendrask::win.pcr_saved != 1) state.SkipWithError("the job was not saved");
  }
  const double save = seconds_of(save_once, 15);
  state.counters["ratio_to_peer"] = save / seconds_of(peer_once, 15);
  pendrask::read_pcrfile();
  state.counters["ratio_to_text_write"] = save / seconds_of(text_peer_once, 15);
  pendrask::read_pcrfile();
}

void outside_change_check(benchmark::State& state) {
  the_session();
  const int before = stat_calls;
  pendrask::was_modifypcr();
  state.counters["stats_per_check"] = stat_calls - before;
  for (auto _ : state) pendrask::was_modifypcr();
}

void bare_stat(benchmark::State& state) {
  const std::string f = the_session().file;
  struct stat sb {};
  for (auto _ : state) benchmark::DoNotOptimize(::stat(f.c_str(), &sb));
}

}  // namespace

BENCHMARK(bare_read_and_text)->Unit(benchmark::kMillisecond);
BENCHMARK(bare_text_and_write)->Unit(benchmark::kMillisecond);
BENCHMARK(pendrask_open)->Unit(benchmark::kMillisecond);
BENCHMARK(pendrask_save)->Unit(benchmark::kMillisecond);
BENCHMARK(outside_change_check)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_stat)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
