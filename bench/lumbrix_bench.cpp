// lumbrix_bench: the phase refinement of one set (the four grid transforms of
// every cycle, RO.TMP and the passes over the reflections) on 48^3, 64^3 and
// 96^3 grids, beside FFTW's single-precision 3-D transform of the same grid
// planned with FFTW_MEASURE. Counters: cycle_ms (one cycle), fftw_ms (one
// FFTW transform) and ratio_to_4fftw = cycle / (4 FFTW transforms).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <complex>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/units.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_refine.h"

namespace {

using namespace lumbrix;
namespace fs = std::filesystem;

void refsc_cycles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), cycles = 10;
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("lumbrix_bench_" + std::to_string(n));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);

  reset_records();
  fill_sintab();
  sca.NSYM = 1;
  sca.IROT[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const float edge = static_cast<float>(n) * 0.3333f;
  cella.CELPAR = {edge, edge, edge, 90, 90, 90};
  srch.GRID = 0.3333f;
  xarxa.NLAT = 1;
  // Random E on random indices inside half the grid: the shape of a real set.
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> idx(-n / 2 + 1, n / 2 - 1);
  std::uniform_real_distribution<float> e(0.2f, 3.0f);
  const int strong = 400, weak = 300;
  std::vector<e_record> recs;
  float sum = 0;
  for (int i = 0; i < strong + weak; ++i) {
    e_record r;
    r.h = static_cast<std::int16_t>(idx(gen));
    r.k = static_cast<std::int16_t>(idx(gen));
    r.l = static_cast<std::int16_t>(idx(gen));
    r.e = e(gen);
    sum += r.e;
    recs.push_back(r);
  }
  write_e_file("ESORT.TMP", recs);
  ftag.NLARGE = strong;
  ftag.NWEAK = weak;
  ftag.NCICLE = cycles;
  ftag.DELSF = 0.0f;  // every cycle runs
  enrm.EAVE = sum / static_cast<float>(strong + weak);

  std::vector<std::complex<float>> a(static_cast<std::size_t>(n) * n * n, {1.0f, 0.5f});
  auto* fa = reinterpret_cast<fftwf_complex*>(a.data());
  fftwf_plan plan = fftwf_plan_dft_3d(n, n, n, fa, fa, FFTW_FORWARD, FFTW_MEASURE);

  std::string sink;
  unit_capture_stdout(&sink);
  double t_cycles = 0, t_fftw = 0;
  for (auto _ : state) {
    float cc = 0, negd = 0, cendev = 0;
    int ncycle = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (!refsc("BENCH", 0.2f, cc, ncycle, 1, negd, cendev)) state.SkipWithError("refsc failed");
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    t_cycles += s;
    sink.clear();
    const auto t1 = std::chrono::steady_clock::now();
    fftwf_execute(plan);
    t_fftw += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    benchmark::DoNotOptimize(a.data());
  }
  unit_capture_stdout(nullptr);
  fftwf_destroy_plan(plan);
  const double k = static_cast<double>(state.iterations());
  state.counters["cycle_ms"] = 1e3 * t_cycles / (k * cycles);
  state.counters["fftw_ms"] = 1e3 * t_fftw / k;
  state.counters["ratio_to_4fftw"] = (t_cycles / cycles) / (4.0 * t_fftw);
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(refsc_cycles)->ArgName("n")->Arg(48)->Arg(64)->Arg(96)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
