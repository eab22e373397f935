// lumbrix_bench: the phase refinement of one set (the four grid transforms of
// every cycle, RO.TMP and the passes over the reflections) on 48^3, 64^3 and
// 96^3 grids, beside FFTW's single-precision 3-D transform of the same grid
// planned with FFTW_MEASURE. Counters: cycle_ms (one cycle), fftw_ms (one
// FFTW transform) and ratio_to_4fftw = cycle / (4 FFTW transforms).
// refsc_threads: the same job on 16^3 to 96^3 grids, one thread beside eight.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <complex>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/parallel_runner.h"
#include "base/units.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_refine.h"

namespace {

using namespace lumbrix;
namespace fs = std::filesystem;

// A phase-refinement job of one set on an n^3 grid, in a folder of its own
// that is removed again at the end.
struct refsc_job {
  static constexpr int cycles = 10;
  fs::path old, dir;
  std::string sink;

  explicit refsc_job(int n) : old(fs::current_path()), dir(fs::temp_directory_path() / ("lumbrix_bench_" + std::to_string(n))) {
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
    unit_capture_stdout(&sink);
  }
  ~refsc_job() {
    unit_capture_stdout(nullptr);
    fs::current_path(old);
    fs::remove_all(dir);
  }
  refsc_job(const refsc_job&) = delete;
  refsc_job& operator=(const refsc_job&) = delete;

  // One run of the cycles: seconds, or a negative value when refsc failed.
  double run() {
    float cc = 0, negd = 0, cendev = 0;
    int ncycle = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = refsc("BENCH", 0.2f, cc, ncycle, 1, negd, cendev);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sink.clear();
    return ok ? s : -1.0;
  }
};

void refsc_cycles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::complex<float>> a(static_cast<std::size_t>(n) * n * n, {1.0f, 0.5f});
  auto* fa = reinterpret_cast<fftwf_complex*>(a.data());
  fftwf_plan plan = fftwf_plan_dft_3d(n, n, n, fa, fa, FFTW_FORWARD, FFTW_MEASURE);
  refsc_job job(n);
  double t_cycles = 0, t_fftw = 0;
  for (auto _ : state) {
    const double s = job.run();
    if (s < 0) state.SkipWithError("refsc failed");
    state.SetIterationTime(s);
    t_cycles += s;
    const auto t1 = std::chrono::steady_clock::now();
    fftwf_execute(plan);
    t_fftw += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    benchmark::DoNotOptimize(a.data());
  }
  fftwf_destroy_plan(plan);
  const double k = static_cast<double>(state.iterations());
  state.counters["cycle_ms"] = 1e3 * t_cycles / (k * refsc_job::cycles);
  state.counters["fftw_ms"] = 1e3 * t_fftw / k;
  state.counters["ratio_to_4fftw"] = (t_cycles / refsc_job::cycles) / (4.0 * t_fftw);
}

// The same job on one thread and on eight, in turn in one run: eight_to_one
// is at most about 1 for the small grid and well below it for the large ones.
void refsc_threads(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  refsc_job job(n);
  double one = 0, eight = 0;
  long long it = 0;
  for (auto _ : state) {
    double t1 = 0, t8 = 0;
    for (int r = 0; r < 2; ++r) {
      const bool first_one = ((it + r) % 2) == 0;
      set_runner_threads(first_one ? 1 : 8);
      (first_one ? t1 : t8) = job.run();
    }
    ++it;
    if (t1 < 0 || t8 < 0) state.SkipWithError("refsc failed");
    one += t1;
    eight += t8;
    state.SetIterationTime(t8);
  }
  set_runner_threads(0);
  const double k = static_cast<double>(state.iterations());
  state.counters["one_ms"] = 1e3 * one / k;
  state.counters["eight_ms"] = 1e3 * eight / k;
  state.counters["eight_to_one"] = eight / one;
}

}  // namespace

BENCHMARK(refsc_cycles)->ArgName("n")->Arg(48)->Arg(64)->Arg(96)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(refsc_threads)->ArgName("n")->Arg(16)->Arg(24)->Arg(48)->Arg(96)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
