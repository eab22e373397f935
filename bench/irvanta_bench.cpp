// irvanta: the projection step of the representation analysis on the largest
// runs (24 sites of 48 atoms: F m -3 m, k = 0, general positions) and typical
// ones (8 sites of 16 atoms: P 4/m m m, k = 0), with the incremental
// dependence test against the peer that decomposes the whole set for every
// candidate (linear_dependentc per call).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/units.h"
#include "irreps/karep_proc.h"
#include "irreps/mod_irvanta.h"
#include "irreps/symmetry_var.h"
#include "numerics/math_gen.h"

namespace {

namespace mi = mod_irvanta;
namespace sv = symmetry_var;

bool prepare(const char* group, int sites) {
  static std::string console;
  unit_open(mi::lun, "/dev/null", unit_mode::write);
  unit_capture_stdout(&console);
  std::vector<std::string> lines = {"TITLE bench", std::string("SPGR  ") + group, "KVEC 0 0 0 GM", "BASIR AXIAL"};
  for (int s = 0; s < sites; ++s) {
    char l[120];
    std::snprintf(l, sizeof l, "ATOM A%d A %.4f %.4f %.4f", s, 0.0123 + 0.017 * s, 0.0731 + 0.011 * s, 0.1377 + 0.013 * s);
    lines.emplace_back(l);
  }
  bool ok = mi::read_sym(lines) && sv::atoms_ok && sv::nsites == sites;
  set_epsg(0.002f);
  for (int s = 1; ok && s <= sv::nsites; ++s) ok = mi::trans(s);
  unit_capture_stdout(nullptr);
  return ok;
}

void projection_run(benchmark::State& st, const char* group, int sites, int atoms, bool full) {
  if (!prepare(group, sites) || sv::nat(1) != atoms) {
    st.SkipWithError("the run could not be prepared");
    return;
  }
  std::string console;
  unit_capture_stdout(&console);
  std::vector<std::vector<int>> mult(static_cast<std::size_t>(sites + 1));
  for (int s = 1; s <= sites; ++s) {
    mi::trans(s);
    mi::decomp(s);
    for (int nu = 1; nu <= karep_proc::n_irreps; ++nu) mult[static_cast<std::size_t>(s)].push_back(sv::irrep_mult(nu));
  }
  int kept = 0;
  for (auto _ : st) {
    kept = 0;
    for (int s = 1; s <= sites; ++s) {
      mi::trans(s);
      for (int nu = 1; nu <= karep_proc::n_irreps; ++nu) {
        if (mult[static_cast<std::size_t>(s)][static_cast<std::size_t>(nu - 1)] == 0) continue;
        mi::irrep_basis b;
        mi::project_irrep(s, nu, b, full);
        kept += b.nbas;
      }
    }
    benchmark::DoNotOptimize(kept);
  }
  unit_capture_stdout(nullptr);
  st.counters["vectors"] = kept;
}

void BM_projection_24x48(benchmark::State& st) { projection_run(st, "F m -3 m", 24, 48, st.range(0) != 0); }
void BM_projection_8x16(benchmark::State& st) { projection_run(st, "P 4/m m m", 8, 16, st.range(0) != 0); }

}  // namespace

// Arg 0: the incremental test; 1: linear_dependentc on every candidate.
BENCHMARK(BM_projection_24x48)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_projection_8x16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
