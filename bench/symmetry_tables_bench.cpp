// symmetry_tables: the fills that the space-group constructor runs at every
// construction, and the lookups by number, symbol and Hall symbol.
#include <benchmark/benchmark.h>

#include "symmetry/symmetry_tables.h"

namespace {

void BM_fill_spgr_and_wyckoff(benchmark::State& state) {
  // Both fills run once before the timed loop, so any cost that only a first fill has stays out of
  // the result.
  set_spgr_info();
  set_wyckoff_info();
  for (auto _ : state) {
    set_spgr_info();
    set_wyckoff_info();
    benchmark::DoNotOptimize(Spgr_Info.data());
    benchmark::DoNotOptimize(Wyckoff_Info.data());
  }
}
BENCHMARK(BM_fill_spgr_and_wyckoff);

void BM_lookup_hm(benchmark::State& state) {
  const char* symbols[] = {"P 21/C", "F D -3 M", "P N N N:1", "R -3 C:R", "I 41/A C D:1", "P 1"};
  // One iteration makes six lookups, so a reported 600 ns means about 100 ns per symbol.
  for (auto _ : state)
    for (const char* s : symbols) benchmark::DoNotOptimize(find_spgr_hm(s));
}
BENCHMARK(BM_lookup_hm);

void BM_lookup_hall(benchmark::State& state) {
  // Six symbols here too, which keeps the time per iteration comparable with BM_lookup_hm.
  const char* symbols[] = {"-P 2ybc", "-F 4vw 2vw 3", "P 2 2 -1n", "-P 3* 2n", "I 4bw 2aw -1bw", "P 1"};
  for (auto _ : state)
    for (const char* s : symbols) benchmark::DoNotOptimize(find_spgr_hall(s));
}
BENCHMARK(BM_lookup_hall);

void BM_get_generators(benchmark::State& state) {
  text<130> out;
  for (auto _ : state) {
    // An iteration covers both forms of the argument, a symbol and a group number passed as text.
    get_generators("P 21/c", out);
    get_generators("227", out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_get_generators);

}  // namespace

BENCHMARK_MAIN();
