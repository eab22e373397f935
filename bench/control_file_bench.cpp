// Reading and writing whole control files: the editor reads the file again
// after every refinement run, so both must feel instant.
//
// The largest job (7 patterns with 200 background points each, 16 phases
// with 830 atoms in all, each phase in all 7 patterns, 500 distance and 500
// angle constraints a phase: about 21,000 lines) and a typical one (one
// pattern, one phase of 12 atoms, a few constraints: about 100 lines), each
// read by read_pcr (work arrays allocated and the job cleared at the default
// dimensions, as on every read) and written by pcr_text and write_pcr. Goals:
// the largest under 50 ms each, the typical one under 2 ms. The peers, in the
// same run: reading the same file as lines with every number parsed
// (std::getline and strtod on each blank-separated word), and writing the same
// bytes through one buffered stream into a temporary renamed over the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/units.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace {

std::filesystem::path folder() {
  static const std::filesystem::path d = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("control_file_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    std::filesystem::current_path(p);
    for (int k = 1; k <= 7; ++k) std::ofstream("p" + std::to_string(k) + ".dat");
    return p;
  }();
  return d;
}

// A job of npatt patterns and nph phases of nat atoms each (at most 830 in
// all) with nc distance and nc angle constraints a phase and nbkg background
// points a pattern, every phase in every pattern.
void make_job(int npatt, int nph, int atoms_total, int nc, int nbkg) {
  deallocate_all();
  job.dims = job_dimensions{};
  job.NPATT = npatt;
  allocate_arrays();
  init_val();
  job.title = "benchmark job";
  job.single_pattern_form = 0;
  job.Nph = nph;
  job.NCY = 5;
  job.Eps = 0.2f;
  for (int p = 1; p <= npatt; ++p) {
    pcr_pattern& r = job.pattern(p);
    r.refine_flag = 1;
    r.W_PAT = 1.0f / static_cast<float>(npatt);
    r.Npr = 7;
    r.Nba = nbkg;
    r.Nba_sign = 1;
    r.lambda1 = 1.54056f;
    r.Lambda2 = 1.54439f;
    r.Ratio = 0.5f;
    r.Wdt = 8.0f;
    r.Thmin = 10.0f;
    r.Step = 0.02f;
    r.Thmax = 120.0f;
    for (int j = 1; j <= nbkg; ++j) {
      r.bkg_pos(j) = 10.0f + 0.5f * static_cast<float>(j);
      r.value(12 + j) = 100.0f + static_cast<float>(j % 17);
    }
    data_file(p) = "p" + std::to_string(p);
    data_ext(p) = ".dat";
  }
  int atom = 0;
  for (int k = 1; k <= nph; ++k) {
    pcr_phase& ph = job.phase(k);
    ph.spg_symbol = "P 1";
    ph.name = "Phase " + std::to_string(k);
    const int nat = atoms_total / nph + (k <= atoms_total % nph ? 1 : 0);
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
    }
    for (int p = 1; p <= npatt; ++p) {
      pcr_phase_pattern& q = ph.pat(p);
      q.contrib = 1;
      q.Npr = 7;
      q.Pr3() = 1.0f;
      q.Brind = 1.0f;
      q.profile_value(1) = 0.5f;
      for (int c = 6; c <= 8; ++c) q.profile_value(c) = 5.0f;  // cell a, b, c as the slots hold them
      for (int c = 1; c <= 3; ++c) q.pattern_cell(c) = 5.0f;
      for (int c = 4; c <= 6; ++c) q.pattern_cell(c) = 90.0f;
    }
    ph.Dis = ph.Ang = nat > 1 ? nc : 0;
    for (int i = 1; i <= ph.Dis; ++i) {
      distance_constraint& d = ph.dist_constraints(i);
      d.atom1 = job.atom(atom + 1 + i % nat).Atom;
      d.atom2 = job.atom(atom + 1 + (i + 1) % nat).Atom;
      d.symop = 1;
      d.dist = 2.0f;
      d.sigma = 0.01f;
      angle_constraint& g = ph.angle_constraints(i);
      g.atom1 = d.atom1;
      g.atom2 = d.atom2;
      g.atom3 = job.atom(atom + 1 + (i + 2) % nat).Atom;
      g.symop1 = 1;
      g.symop2 = 2;
      g.angle = 109.5f;
      g.sigma = 0.5f;
    }
    atom += nat;
  }
}

struct job_text {
  std::string text;
  std::size_t lines = 0;
};

// The job written, read back once (it must read) and written again: the file
// the benchmarks read. load() makes it the job in memory and the job code.
bool read_file(const std::string& name) {
  if (!unit_open_file(channel_pcr, name, unit_status::old_file, unit_action::read)) return false;
  read_pcr();
  unit_close(channel_pcr);
  for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
  return findfmt_error == 0 && error_flag == 0;
}

std::string file_name() { return std::string(job_code.trimmed()) + ".pcr"; }

const job_text& load(bool largest) {
  static job_text big, small;
  job_text& t = largest ? big : small;
  folder();
  job_code = largest ? "largest" : "typical";
  if (t.text.empty()) {
    if (largest) make_job(7, 16, 830, 500, 200);
    else make_job(1, 1, 12, 4, 20);
    std::ofstream(file_name(), std::ios::binary) << pcr_text(0, 0);
    for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
    if (!read_file(file_name())) {
      std::fprintf(stderr, "the generated %s does not read: %d %s\n", file_name().c_str(), findfmt_error,
                   findfmt_message.line_count > 0 ? std::string(findfmt_message.lines[0].trimmed()).c_str() : "");
      std::abort();
    }
    t.text = pcr_text(0, 0);
    for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
    std::ofstream(file_name(), std::ios::binary) << t.text;
    for (char c : t.text) t.lines += c == '\n';
  }
  if (!read_file(file_name())) std::abort();
  return t;
}

void read_control_file(benchmark::State& state) {
  const job_text& t = load(state.range(0) != 0);
  const std::string name = file_name();
  for (auto _ : state) {
    if (!read_file(name)) state.SkipWithError("read failed");
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = static_cast<double>(t.lines);
}

// The peer: the same file as lines, every blank-separated number parsed.
void read_lines_peer(benchmark::State& state) {
  const job_text& t = load(state.range(0) != 0);
  const std::string name = file_name();
  for (auto _ : state) {
    std::ifstream in(name, std::ios::binary);
    std::string line;
    double sum = 0;
    while (std::getline(in, line)) {
      const char* s = line.c_str();
      while (*s) {
        while (*s == ' ') ++s;
        if (!*s) break;
        char* end = nullptr;
        sum += std::strtod(s, &end);
        if (end == s) {
          while (*s && *s != ' ') ++s;
        } else {
          s = end;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["lines"] = static_cast<double>(t.lines);
}

// The text of the job as read (pcr_text), and the whole save (write_pcr: the
// text, a temporary beside the file, the rename).
void write_control_text(benchmark::State& state) {
  load(state.range(0) != 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pcr_text(0, 0));
    for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
  }
}

void write_control_file(benchmark::State& state) {
  load(state.range(0) != 0);
  job.Pcr = 0;  // into <job code>.new
  for (auto _ : state) {
    write_pcr(0, 0);
    if (findfmt_error != 0) state.SkipWithError("write failed");
    for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
  }
}

// The peer: the same bytes through one buffered stream into a temporary,
// renamed over the file.
void write_bytes_peer(benchmark::State& state) {
  const job_text& t = load(state.range(0) != 0);
  const std::string name = std::string(job_code.trimmed()) + ".peer";
  for (auto _ : state) {
    {
      std::ofstream out(name + ".tmp", std::ios::binary | std::ios::trunc);
      std::istringstream in(t.text);
      std::string line;
      while (std::getline(in, line)) out << line << '\n';
    }
    std::filesystem::rename(name + ".tmp", name);
  }
}

}  // namespace

BENCHMARK(read_control_file)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(read_lines_peer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(write_control_text)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(write_control_file)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(write_bytes_peer)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
