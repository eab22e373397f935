// Sorvane's read, sort and merge on thpp.hkl (python3-cctbx's smtbx test data,
// 14,205 observations) and on 400,000 synthetic observations of a large
// monoclinic cell, beside cctbx's read + merge_equivalents of the same file
// (counters cctbx_s and ratio = ours / cctbx), and the whole program run on
// the 400,000 observations. Goals: thpp under 0.1 s, the 400,000 observations
// under 10 s, merged and written.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/paths.h"
#include "base/units.h"
#include "numerics/math_gen.h"
#include "reduction/sorvane_job.h"
#include "reduction/sorvane_merge.h"
#include "reduction/sorvane_observations.h"
#include "reduction/sorvane_run.h"

namespace {

const std::string thpp = "/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.hkl";

// The cell stays one blank-separated string because it goes unchanged onto the CELL line of the
// control file, while cctbx_seconds rewrites its blanks as commas. The symbol here serves cctbx
// only: the SPGR line of each control file spells the group out again, so a change of group has to
// be made in both places.
struct job_files {
  std::string red, hkl, cell, symbol;
};

job_files thpp_job() {
  const auto dir = std::filesystem::temp_directory_path();
  job_files j{(dir / "sorvane_bench_thpp.red").string(), thpp, "6.9196 14.5749 9.7248 90 90.637 90", "P 21/n"};
  // The stream is a temporary, closed at the end of this statement, so the control file is
  // complete on disk before the job is handed back.
  std::ofstream(j.red) << "thpp\nINPFIL " << thpp << "\nOUTFIL thpp\nCELL " << j.cell
                       << "\nWAVE 0.71073\nSPGR P 21/n\nHKL_T 0\n";
  return j;
}

job_files big_job() {
  const auto dir = std::filesystem::temp_directory_path();
  job_files j{(dir / "sorvane_bench_big.red").string(), (dir / "sorvane_bench_big.hkl").string(),
              "21.3 24.7 28.9 90 97.3 90", "P 21/c"};
  std::ofstream(j.red) << "big\nINPFIL " << j.hkl << "\nOUTFIL big\nCELL " << j.cell
                       << "\nWAVE 0.71073\nSPGR P 21/c\nHKL_T 0\n";
  std::ofstream o(j.hkl);
  // The fixed seed gives the same 400,000 observations each time the file is written, so timings
  // of separate runs compare.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> h(-22, 22), k(-25, 25), l(-30, 30);
  std::uniform_real_distribution<float> in(50, 1000);
  char line[64];
  // The header has no increment: n advances only after a line is written, so a skipped 0 0 0
  // triple is drawn again and the count stays exact. In the HKLF 4 layout, which cctbx is told to
  // expect, a 0 0 0 line ends the list.
  for (int n = 0; n < 400000;) {
    const int a = h(rng), b = k(rng), c = l(rng);
    if (a == 0 && b == 0 && c == 0) continue;
    const float i = in(rng);
    // Three index fields of 4 columns and two of 8 make 28 columns. Sigma grows with the
    // intensity: 50 gets 2.50 and 1000 gets 31.00.
    std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", a, b, c, i, 1 + 0.03f * i);
    o << line;
    ++n;
  }
  return j;
}

// Seconds cctbx takes to read the file and merge it (absences removed first).
double cctbx_seconds(const job_files& j) {
  // The clock is set a second time after the imports, so neither Python's start nor the loading of
  // cctbx counts in the printed seconds.
  const std::string script = "import time\nt=time.time()\nfrom iotbx.reflection_file_reader import any_reflection_file\n"
                             "from cctbx import crystal\nt=time.time()\n"
                             "cs=crystal.symmetry(unit_cell=(" + std::string(j.cell) + "),space_group_symbol='" +
                             j.symbol + "')\n"
                             "ma=any_reflection_file('" + j.hkl + "=hklf4').as_miller_arrays(crystal_symmetry=cs)[0]\n"
                             "ma=ma.select(~ma.sys_absent_flags().data())\nm=ma.merge_equivalents(algorithm='gaussian')\n"
                             "print(time.time()-t)\n";
  std::string cs = j.cell;
  for (auto& c : cs)
    if (c == ' ') c = ',';
  std::string s = script;
  // The script was built with the blank-separated cell, and its first occurrence is inside
  // unit_cell=(...). Replacing it turns "21.3 24.7 28.9" into "21.3,24.7,28.9", which Python reads
  // as a tuple.
  s.replace(s.find(j.cell), j.cell.size(), cs);
  const auto path = std::filesystem::temp_directory_path() / "sorvane_bench_cctbx.py";
  std::ofstream(path) << s;
  FILE* p = popen(("/usr/bin/python3 " + path.string()).c_str(), "r");
  // A peer that can't be started, or prints no number, yields 0, and the callers then report a
  // ratio of 0 instead of dividing by it.
  if (!p) return 0;
  double t = 0;
  if (std::fscanf(p, "%lf", &t) != 1) t = 0;
  pclose(p);
  return t;
}

// Times the steps of the reduction called one by one: the control file fills the job, the
// reflections fill t, which is sorted, merged into r and given its statistics. The peer runs once,
// after the loop, so its time stays out of the reported one.
void run_job(benchmark::State& state, const job_files& j) {
  std::string console;
  double ours = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    static sorvane_job job;
    // The job is static and outlives the pass, so it is reset here; otherwise settings of the
    // previous pass, or of the other benchmark, would still be in it when the control file is
    // read.
    job = sorvane_job{};
    observation_table t;
    merge_result r;
    unit_capture_stdout(&console);
    load_control_file(job, j.red);
    set_epsg(0.01f);
    auto lines = read_text_lines(j.hkl);
    line_reader in{std::move(*lines), 0, j.hkl};
    read_reflections(job, in, t);
    sort_observations(t);
    set_spacegroup(job.spg_symbol.trimmed(), job.group);
    merge_reflections(job, t, r, -1, -1, merge_scan::keys, false);
    merge_statistics(t, r);
    unit_capture_stdout(nullptr);
    console.clear();
    benchmark::DoNotOptimize(r.r_internal);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  ours /= static_cast<double>(state.iterations());
  const double peer = cctbx_seconds(j);
  state.counters["cctbx_s"] = peer;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

void BM_sorvane_thpp(benchmark::State& state) { run_job(state, thpp_job()); }
void BM_sorvane_400k(benchmark::State& state) {
  // The static makes the file once, before the timed loop, even when the library calls this
  // function again.
  static const job_files j = big_job();
  run_job(state, j);
}

// The whole run of the program (read, sort, merge, listing, .int and .rej).
void BM_sorvane_run_400k(benchmark::State& state) {
  static const job_files j = big_job();
  const auto old = std::filesystem::current_path();
  // sorvane_run gets only the bare code, "sorvane_bench_big", so the working folder has to be the
  // one that holds the .red file. The old folder is put back after the loop.
  std::filesystem::current_path(std::filesystem::path(j.red).parent_path());
  const std::string code = std::filesystem::path(j.red).stem().string();
  std::string console, input;
  double ours = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    unit_capture_stdout(&console);
    unit_feed_stdin(&input);
    benchmark::DoNotOptimize(sorvane_run(code));
    unit_feed_stdin(nullptr);
    unit_capture_stdout(nullptr);
    console.clear();
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::filesystem::current_path(old);
  ours /= static_cast<double>(state.iterations());
  // The peer only reads and merges, so this ratio sets our whole run, listing and output files
  // included, against less work than it does itself.
  const double peer = cctbx_seconds(j);
  state.counters["cctbx_s"] = peer;
  state.counters["ratio"] = peer > 0 ? ours / peer : 0;
}

}  // namespace

// Two passes are fixed for the large file; the small one below leaves the count to the library.
BENCHMARK(BM_sorvane_run_400k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_sorvane_thpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sorvane_400k)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
