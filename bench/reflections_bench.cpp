// reflections: generating the reflections of a 10 x 10 x 10 A cell up to
// sin(theta)/lambda = 1 (about 33,500 in the sphere), as the full single-crystal
// list and as the sorted unique lists of groups of several Laue classes; and
// the per-reflection absence and multiplicity tests of the data reduction.
#include <benchmark/benchmark.h>

#include <vector>

#include "library/reflections/tests/group_fixture.h"
#include "reflections/reflections_utilities.h"

namespace {

crystal_cell cube(float a) {
  crystal_cell c;
  set_crystal_cell(vec3f{{a, a, a}}, vec3f{{90, 90, 90}}, c);
  return c;
}

void BM_SingleCrystalList(benchmark::State& state) {
  const crystal_cell cell = cube(10);
  const space_group g = fixture::standard(static_cast<int>(state.range(0)));
  reflection_list list;
  int n = 0;
  for (auto _ : state) {
    hkl_gen_sxtal_list(cell, g, 1.0f, n, list);
    benchmark::DoNotOptimize(list.refs.data());
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_SingleCrystalList)->Arg(1)->Arg(14)->Arg(225)->Unit(benchmark::kMillisecond);

void BM_UniqueSortedList(benchmark::State& state) {
  const crystal_cell cell = cube(10);
  const space_group g = fixture::standard(static_cast<int>(state.range(0)));
  std::vector<reflect> refs(static_cast<std::size_t>(get_maxnumref(1.0f, 1000.0f, std::nullopt, g.multiplicity)));
  int n = 0;
  for (auto _ : state) {
    hkl_uni_reflect(cell, g, true, 0.0f, 1.0f, "s", n, refs);
    benchmark::DoNotOptimize(refs.data());
  }
  state.counters["reflections"] = n;
}
BENCHMARK(BM_UniqueSortedList)->Arg(2)->Arg(14)->Arg(62)->Arg(166)->Arg(194)->Arg(225)->Arg(230)
    ->Unit(benchmark::kMillisecond);

void BM_AbsenceAndMultiplicity(benchmark::State& state) {
  const space_group g = fixture::standard(static_cast<int>(state.range(0)));
  std::vector<vec3i> hkl;
  for (int h = -20; h <= 20; ++h)
    for (int k = -20; k <= 20; ++k)
      for (int l = -30; l <= 30; ++l) hkl.push_back(vec3i{{h, k, l}});
  for (auto _ : state) {
    int s = 0;
    for (const vec3i& h : hkl) s += hkl_absenti(h, g) + hkl_multi(h, g, true);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(hkl.size()));
}
BENCHMARK(BM_AbsenceAndMultiplicity)->Arg(14)->Arg(225)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
