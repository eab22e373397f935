// spagorn: one Run of the check on thpp.hkl (14206 lines, P 21/n): the read,
// the good reflections and the scan of the 148 monoclinic rows, beside a cctbx
// loop of is_sys_absent over the same rows and reflections (spagorn_peer.py,
// system Python); and the powder ranking of the orthorhombic numbers in a
// 30 x 25 x 20 A cell to 40 deg 2theta with Cu K-alpha.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_peer.h"
#include "numerics/math_gen.h"
#include "sg_check/spagorn_check.h"
#include "symmetry/symmetry_tables.h"

namespace {

const char* thpp = "/usr/lib/python3/dist-packages/smtbx/regression/test_data/thpp.hkl";

// Hands the Hall symbols of the monoclinic rows to the peer script, one a line, and reads back its
// seconds and its count of absences. Returns -1 when the script fails or its output lacks either
// number. It reads the space-group table, so the caller must have called set_spgr_info.
double peer_seconds(long& absent) {
  // The process id in the name keeps two benchmarks running at once from overwriting each other's
  // list.
  const std::string halls = "/tmp/spagorn_bench_halls_" + std::to_string(getpid());
  {
    // The enclosing block closes the stream, and so flushes the symbols, before the peer opens the
    // file.
    std::ofstream out(halls);
    const spagorn::row_range& m = *spagorn::range_of('M');
    for (int r = m.first; r <= m.last; ++r) out << spgr_info(r).hall.str() << '\n';
  }
  std::string out;
  const bool ok = run_peer({std::string(SUITE_BENCH_DIR) + "/spagorn_peer.py", halls, thpp}, out);
  // Removed before the result is looked at, so a failed peer leaves no file behind either.
  std::remove(halls.c_str());
  double t = -1;
  if (!ok || std::sscanf(out.c_str(), "%lf %ld", &t, &absent) != 2) return -1;
  return t;
}

void BM_spagorn_run_thpp(benchmark::State& state) {
  set_spgr_info();
  std::vector<std::string> lines;
  // The lines are loaded once, outside the loop: the passes time their parsing, not the disk.
  if (!spagorn::load_text_lines(thpp, lines)) {
    state.SkipWithError("thpp.hkl of python3-cctbx is missing");
    return;
  }
  double best = 1e30;
  std::size_t accepted = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    spagorn::reflection_set r;
    spagorn::read_reflections(lines, spagorn::layout_choice{}, r);
    spagorn::mark_good(r, false, 3.0f, 3.0f);
    // The last argument is 3 % of the largest intensity, 30 for an i_max of 1000, so the set has
    // to be read before this call.
    spagorn::scan_result s = spagorn::scan_groups(r, *spagorn::range_of('M'), true, false, 0.03f * r.i_max);
    spagorn::rank_single(s.list);
    accepted = s.list.size();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  long absent = 0;
  const double peer = peer_seconds(absent);
  state.counters["groups"] = static_cast<double>(accepted);
  state.counters["ours_s"] = best;
  state.counters["cctbx_s"] = peer;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("cctbx peer failed");
}
BENCHMARK(BM_spagorn_run_thpp)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_spagorn_powder_ranking_30A(benchmark::State& state) {
  set_spgr_info();
  crystal_cell cell;
  set_crystal_cell(vec3f{{30.0f, 25.0f, 20.0f}}, vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  // The limit in sin(theta)/lambda: 40 deg 2theta is a theta of 20 deg, and 0.3420 / 1.5406 gives
  // about 0.222.
  const float s_max = sind_sp(20.0f) / 1.5406f;
  const spagorn::row_range& o = *spagorn::range_of('O');
  std::vector<spagorn::candidate> base;
  for (int r = o.first; r <= o.last; ++r) {
    const int number = spgr_info(r).number;
    // Keeps the first row of each number. Only the last candidate is compared, which is enough as
    // long as the settings of a number stand next to each other in the table: rows numbered 17,
    // 17, 18 give two candidates.
    if (base.empty() || base.back().number != number) {
      spagorn::candidate c;
      c.row = r;
      c.number = number;
      base.push_back(c);
    }
  }
  double best = 1e30;
  for (auto _ : state) {
    // Each pass ranks a fresh copy, since the ranking works on the list itself. The copy is made
    // before the clock starts, so ours_s leaves it out, though the library's own time includes it.
    std::vector<spagorn::candidate> list = base;
    const auto t0 = std::chrono::steady_clock::now();
    spagorn::rank_powder(list, cell, s_max);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["candidates"] = static_cast<double>(base.size());
  state.counters["ours_s"] = best;
  state.counters["of_goal"] = best / 0.5;  // below 1: under half a second
}
BENCHMARK(BM_spagorn_powder_ranking_30A)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
