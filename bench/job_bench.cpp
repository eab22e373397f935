// The job constructor and the numbering of refined parameters.
//
// init_val alone (it runs at every New, Open and read,
// goal under 10 ms) and the work arrays allocated at the default dimensions
// for 7 patterns followed by init_val (every read, goal under 15 ms). Each
// stands beside its peer: a plain fill of as many bytes (for the second, a
// calloc of the work arrays' bytes, one memset of them and of the job). The
// numbering at every Save (mod_codes and restore_codes; goal under 20 ms at 500
// parameters, 50 ms at 5000) beside two plain sweeps over the code slots. The
// symmetry constraints of a Save (set_symmetryconstraints on 830 atoms in 16
// phases, goal under 50 ms) beside the symmetry library's own analysis of the
// same sites (get_stabilizer and get_site_b_relations per atom).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "job/quorvel_codes.h"
#include "job/quorvel_init.h"
#include "job/quorvel_params.h"

namespace {

std::size_t work_bytes() {
  const job_work_arrays& w = job.w;
  std::size_t n = 0;
  auto add = [&n](const auto& a) { n += static_cast<std::size_t>(a.size()) * sizeof(*a.p); };
  add(w.NAMPAR); add(w.ILI); add(w.NUMPAR); add(w.JPOUT); add(w.IANA); add(w.SHF); add(w.VLIM1); add(w.VLIM2);
  add(w.VL_ch); add(w.DERIV); add(w.VX); add(w.DVX); add(w.VALX); add(w.SVALX); add(w.RJAC); add(w.TANN);
  add(w.TANN2); add(w.HSS); add(w.DERSTO); add(w.SOLUC); add(w.spec_ref); add(w.IREFS); add(w.extraSXinfo);
  add(w.MLT); add(w.ICOD); add(w.IHKL); add(w.FF); add(w.PHASEN); add(w.HALFL); add(w.HALFG); add(w.GAM);
  add(w.GGI); add(w.CCI); add(w.SL_I); add(w.DL_I); add(w.ASFA); add(w.BSFA); add(w.FOBS); add(w.SIGM);
  add(w.CORR); add(w.REFS); add(w.TXV); add(w.Y); add(w.VAR); add(w.YC); add(w.BK); add(w.KR); add(w.IWW);
  return n;
}

void init_val_alone(benchmark::State& state) {
  deallocate_all();
  for (auto _ : state) {
    init_val();
    benchmark::ClobberMemory();
  }
  state.counters["MB"] = sizeof(pcr_job) / 1e6;
}

void fill_job_bytes(benchmark::State& state) {
  void* buf = std::malloc(sizeof(pcr_job));
  for (auto _ : state) {
    std::memset(buf, 0, sizeof(pcr_job));
    benchmark::DoNotOptimize(buf);
    benchmark::ClobberMemory();
  }
  std::free(buf);
}

void allocate_and_init_7(benchmark::State& state) {
  job.dims = job_dimensions{};
  job.NPATT = 7;
  for (auto _ : state) {
    deallocate_all();
    allocate_arrays();
    init_val();
    benchmark::ClobberMemory();
  }
  state.counters["MB"] = static_cast<double>(work_bytes() + sizeof(pcr_job)) / 1e6;
  deallocate_all();
}

// init_val on a job whose arrays stay allocated (7 patterns): the clearing alone.
void init_val_arrays_7(benchmark::State& state) {
  job.dims = job_dimensions{};
  job.NPATT = 7;
  deallocate_all();
  allocate_arrays();
  for (auto _ : state) {
    init_val();
    benchmark::ClobberMemory();
  }
  deallocate_all();
}

void allocate_and_fill_same_bytes(benchmark::State& state) {
  job.dims = job_dimensions{};
  job.NPATT = 7;
  allocate_arrays();
  const std::size_t n = work_bytes();
  deallocate_all();
  void* fixed = std::malloc(sizeof(pcr_job));
  for (auto _ : state) {
    void* p = std::calloc(n, 1);
    benchmark::DoNotOptimize(p);
    std::memset(p, 0, n);  // the clearing of init_val
    std::memset(fixed, 0, sizeof(pcr_job));
    benchmark::ClobberMemory();
    std::free(p);
  }
  std::free(fixed);
}

// A full job (7 patterns, 16 phases, 830 atoms) with n refined parameters
// spread over its values, one in three numbers left as a gap.
void coded_job(int n) {
  deallocate_all();
  job.dims = {10, 10, n, 10};
  job.NPATT = 7;
  allocate_arrays();
  init_val();
  job.Nph = 16;
  job.Aut = 1;
  for (int p = 1; p <= 7; ++p) job.pattern(p).refine_flag = 1;
  for (int i = 1; i <= 16; ++i) {
    job.phase(i).Nat = i <= 14 ? 52 : 51;
    for (int p = 1; p <= 7; ++p) job.phase(i).pat(p).contrib = 1;
  }
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> num(1, n), slot(1, 64), atom(1, 830);
  for (int k = 0; k < 2 * n; ++k) {
    int p = num(rng);
    if (p % 3 == 0) p = p > 1 ? p - 1 : 1;
    job.atom(atom(rng)).code(slot(rng)) = 10.0f * static_cast<float>(p) + 1.0f;
  }
  for (int k = 0; k < 100; ++k) job.atom(atom(rng)).code(slot(rng)) = 1.0f;  // fresh values
}

// The numbering of a Save: mod_codes then restore_codes.
void numbering(benchmark::State& state) {
  coded_job(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    mod_codes();
    restore_codes();
  }
  state.counters["refined"] = job.n_refined;
  deallocate_all();
}

// Its peer: two plain sweeps over every code slot of the job.
void sweep_codes(benchmark::State& state) {
  coded_job(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      float s = 0;
      for (int a = 1; a <= max_atoms; ++a)
        for (int k = 1; k <= atom_slots; ++k) s += job.atom(a).code(k);
      for (int i = 1; i <= max_phases; ++i)
        for (int p = 1; p <= 7; ++p)
          for (int k = 1; k <= profile_slots; ++k) s += job.phase(i).pat(p).profile_code(k);
      for (int p = 1; p <= 7; ++p)
        for (int k = 1; k <= pattern_slots; ++k) s += job.pattern(p).code(k);
      benchmark::DoNotOptimize(s);
    }
  }
  deallocate_all();
}

// A full job for the symmetry constraints: 16 phases of five groups, 830 atoms
// on general and special positions, every coordinate and beta coded 1.0.
void symmetry_job() {
  deallocate_all();
  job.dims = {10, 10, 5000, 10};
  job.NPATT = 1;
  allocate_arrays();
  init_val();
  job.Nph = 16;
  job.Aut = 1;
  job.pattern(1).refine_flag = 1;
  const char* groups[] = {"-P 4n 2n", "-R 3 2\"c", "-F 4vw 2vw 3", "-P 2ybc", " P 2ac 2ab 3"};
  const float cells[][6] = {{4.6f, 4.6f, 3.0f, 90, 90, 90}, {4.8f, 4.8f, 13.0f, 90, 90, 120},
                            {8.1f, 8.1f, 8.1f, 90, 90, 90}, {5.1f, 7.2f, 8.3f, 90, 103.5f, 90},
                            {6.0f, 6.0f, 6.0f, 90, 90, 90}};
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  int a = 0;
  for (int i = 1; i <= 16; ++i) {
    pcr_phase& ph = job.phase(i);
    const int g = (i - 1) % 5;
    set_spacegroup(groups[g], ph.spg, std::string_view("HAL"));
    for (int k = 1; k <= 6; ++k) cellx.cell(k) = cells[g][k - 1];
    ph.pat(1).contrib = 1;
    cell_const(i, 1);
    for (int k = 6; k <= 11; ++k) ph.pat(1).profile_code(k) = 1.0f;
    ph.Nat = i <= 14 ? 52 : 51;
    for (int j = 0; j < ph.Nat; ++j) {
      pcr_atom& at = job.atom(++a);
      at.Atom = "A" + std::to_string(j);
      const float x = u(rng), y = u(rng), z = u(rng);
      // one in three on x,x,x, one in three on x,0,0, the rest general
      const vec3f p = j % 3 == 0 ? vec3f{{x, x, x}} : j % 3 == 1 ? vec3f{{x, 0, 0}} : vec3f{{x, y, z}};
      for (int k = 1; k <= 3; ++k) {
        at.value(k) = p(k);
        at.code(k) = 1.0f;
      }
      at.N_t = 2;
      for (int k = 13; k <= 18; ++k) {
        at.value(k) = 0.001f;
        at.code(k) = 1.0f;
      }
    }
  }
}

void symmetry_constraints(benchmark::State& state) {
  symmetry_job();
  for (auto _ : state) {
    set_symmetryconstraints();
    benchmark::ClobberMemory();
  }
  state.counters["params"] = highest_param;
  deallocate_all();
}

// Its peer: the site symmetry and displacement relations of every atom.
void site_analysis(benchmark::State& state) {
  symmetry_job();
  for (auto _ : state) {
    int a = 0;
    for (int i = 1; i <= 16; ++i)
      for (int j = 0; j < job.phase(i).Nat; ++j) {
        const pcr_atom& at = job.atom(++a);
        const vec3f x{{at.value(1), at.value(2), at.value(3)}};
        std::array<int, 48> ops{};
        int order = 0;
        get_stabilizer(x, job.phase(i).spg, order, ops);
        b_relation_codes c{};
        b_relation_factors f{};
        get_site_b_relations(x, job.phase(i).spg, c, f);
        benchmark::DoNotOptimize(c);
      }
  }
  deallocate_all();
}

}  // namespace

BENCHMARK(site_analysis)->Unit(benchmark::kMillisecond);
BENCHMARK(symmetry_constraints)->Unit(benchmark::kMillisecond);
BENCHMARK(sweep_codes)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(numbering)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(fill_job_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(init_val_alone)->Unit(benchmark::kMillisecond);
BENCHMARK(init_val_arrays_7)->Unit(benchmark::kMillisecond);
BENCHMARK(allocate_and_fill_same_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(allocate_and_init_7)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
