// space_group_bench: building every setting of the space-group table with
// set_spacegroup, from its Hermann-Mauguin symbol and from its Hall symbol,
// against cctbx's sgtbx building the same groups in the same run (from the
// symbol through its symbol table, and from the Hall symbol). Each iteration
// builds all rows once with each library, interleaved; the reported time is
// ours, the counters give cctbx's time per pass and the ratio ours/cctbx.
// Our build does more than cctbx's (operator texts, Laue class, Wyckoff
// positions), so the ratio is a bound on the cost of the whole constructor.
#include <benchmark/benchmark.h>
#include <cctbx/sgtbx/space_group.h>
#include <cctbx/sgtbx/symbols.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

struct key {
  std::string ours;   // the text given to set_spacegroup
  std::string cctbx;  // the same group as cctbx names it
};

// Hermann-Mauguin keys: the rows whose symbol cctbx reads as the same group
// (cctbx writes origin and axes choices as ":1", ":2", ":H", ":R" too).
std::vector<key> hm_keys() {
  std::vector<key> out;
  for (int i = 1; i <= spgr_info_rows_count; ++i) {
    const spgr_info_row& r = spgr_table_row(i);
    std::string hm(r.hm.trimmed());
    try {
      cctbx::sgtbx::space_group_symbols s(hm);
      if (cctbx::sgtbx::space_group(s) == cctbx::sgtbx::space_group(std::string(r.hall.trimmed())))
        out.push_back({hm, hm});
    } catch (...) {
    }
  }
  return out;
}

std::vector<key> hall_keys() {
  std::vector<key> out;
  for (int i = 1; i <= spgr_info_rows_count; ++i) {
    const std::string hall(spgr_table_row(i).hall.trimmed());
    out.push_back({hall, hall});
  }
  return out;
}

void report(benchmark::State& state, double cctbx_total, double ours_total, std::size_t n) {
  const double k = static_cast<double>(state.iterations());
  state.counters["groups"] = static_cast<double>(n);
  state.counters["cctbx_ms"] = 1e3 * cctbx_total / k;
  state.counters["ratio"] = ours_total / cctbx_total;
}

void construction(benchmark::State& state, const std::vector<key>& keys, bool from_hall) {
  auto g = std::make_unique<space_group>();
  double cctbx_total = 0, ours_total = 0;
  for (auto _ : state) {
    auto t0 = clock_type::now();
    for (const key& k : keys) {
      if (from_hall) {
        cctbx::sgtbx::space_group sg(k.cctbx);
        benchmark::DoNotOptimize(sg.order_z());
      } else {
        cctbx::sgtbx::space_group sg(cctbx::sgtbx::space_group_symbols(k.cctbx));
        benchmark::DoNotOptimize(sg.order_z());
      }
    }
    cctbx_total += seconds_since(t0);

    t0 = clock_type::now();
    for (const key& k : keys) {
      if (from_hall) set_spacegroup(k.ours, *g, "HAL");
      else set_spacegroup(k.ours, *g);
      benchmark::DoNotOptimize(g->multiplicity);
    }
    const double t = seconds_since(t0);
    ours_total += t;
    state.SetIterationTime(t);
    if (symm_error) state.SkipWithError(symm_error_message.str().c_str());
  }
  report(state, cctbx_total, ours_total, keys.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(keys.size()));
}

void from_hm_vs_cctbx(benchmark::State& state) {
  static const std::vector<key> keys = hm_keys();
  construction(state, keys, false);
}

void from_hall_vs_cctbx(benchmark::State& state) {
  static const std::vector<key> keys = hall_keys();
  construction(state, keys, true);
}

// The same Hall keys without a mode: the constructor first tries each as a
// Hermann-Mauguin symbol, then as a Hall symbol.
void from_hall_without_mode(benchmark::State& state) {
  static const std::vector<key> keys = hall_keys();
  auto g = std::make_unique<space_group>();
  for (auto _ : state)
    for (const key& k : keys) {
      set_spacegroup(k.ours, *g);
      benchmark::DoNotOptimize(g->multiplicity);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(keys.size()));
}

}  // namespace

BENCHMARK(from_hm_vs_cctbx)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(from_hall_vs_cctbx)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(from_hall_without_mode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
