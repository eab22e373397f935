// fft_bench: the library's FFTs against FFTW on Fourier-map grids and powder
// profile lengths, side by side in one run.
//
// hfft_vs_fftw/n1/n2/n3/T: hfft on T threads of the suite's runner (the
// reported time) against FFTW's single-precision in-place transform on T
// threads, planned once with FFTW_ESTIMATE and once with FFTW_MEASURE (plan
// time excluded). Counters: estimate_ms, measure_ms, their ratios ours/FFTW,
// and for T > 1 one_thread_ms (hfft on one thread in the same run) and
// speedup = one_thread_ms / ours. rel_diff is the largest difference from
// FFTW's measured result relative to its largest value (same transform).
// sfft_vs_fftw/n: the same against FFTW's 1-D plans, one thread.
// The data are restored before every transform, outside the timed region, so
// no value drifts towards overflow or subnormal numbers.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/parallel_runner.h"
#include "numerics/fft_harm.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::vector<complex_sp> random_values(std::size_t n) {
  std::mt19937 gen(42);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<complex_sp> v(n);
  for (auto& e : v) e = complex_sp(u(gen), u(gen));
  return v;
}

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

void fftw_threads_once() {
  static const bool ok = fftwf_init_threads() != 0;
  (void)ok;
}

// Largest |scale * ours - ref| relative to the largest |ref|.
double relative_difference(const std::vector<complex_sp>& ours, const std::vector<complex_sp>& ref, float scale) {
  double top = 0, diff = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    top = std::max(top, static_cast<double>(std::abs(ref[i])));
    diff = std::max(diff, static_cast<double>(std::abs(scale * ours[i] - ref[i])));
  }
  return top > 0 ? diff / top : diff;
}

// hfft with option -1, as the Fourier-map program calls it (FFTW: FORWARD,
// unscaled, so FFTW is spared the 1/N scaling that hfft includes).
void hfft_vs_fftw(benchmark::State& state) {
  const int n1 = static_cast<int>(state.range(0)), n2 = static_cast<int>(state.range(1)),
            n3 = static_cast<int>(state.range(2)), threads = static_cast<int>(state.range(3));
  const std::size_t total = static_cast<std::size_t>(n1) * n2 * n3;
  const std::vector<complex_sp> start = random_values(total);
  std::vector<complex_sp> a(total);
  auto* fa = reinterpret_cast<fftwf_complex*>(a.data());
  fftw_threads_once();
  fftwf_plan_with_nthreads(threads);
  fftwf_plan estimate = fftwf_plan_dft_3d(n3, n2, n1, fa, fa, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_plan measure = fftwf_plan_dft_3d(n3, n2, n1, fa, fa, FFTW_FORWARD, FFTW_MEASURE);

  auto ours = [&](int t) {
    std::memcpy(a.data(), start.data(), total * sizeof(complex_sp));
    set_runner_threads(t);
    int ierr = 0;
    const auto t0 = clock_type::now();
    hfft(grid_view_c(a.data(), n1, n2, n3), -1, ierr);
    const double s = seconds_since(t0);
    benchmark::DoNotOptimize(a.data());
    set_runner_threads(0);
    if (ierr != 0) state.SkipWithError("hfft failed");
    return s;
  };
  auto fftw = [&](fftwf_plan p) {
    std::memcpy(a.data(), start.data(), total * sizeof(complex_sp));
    const auto t0 = clock_type::now();
    fftwf_execute(p);
    const double s = seconds_since(t0);
    benchmark::DoNotOptimize(a.data());
    return s;
  };

  // Same transform: FFTW's measured result against ours times N.
  fftw(measure);
  const std::vector<complex_sp> ref = a;
  ours(threads);
  const double rel = relative_difference(a, ref, static_cast<float>(total));

  double t_est = 0, t_meas = 0, t_ours = 0, t_one = 0;
  for (auto _ : state) {
    const double t = ours(threads);
    t_ours += t;
    state.SetIterationTime(t);
    t_est += fftw(estimate);
    t_meas += fftw(measure);
    if (threads > 1) t_one += ours(1);
  }
  fftwf_destroy_plan(estimate);
  fftwf_destroy_plan(measure);
  const double k = static_cast<double>(state.iterations());
  state.counters["estimate_ms"] = 1e3 * t_est / k;
  state.counters["measure_ms"] = 1e3 * t_meas / k;
  state.counters["ratio_estimate"] = t_ours / t_est;
  state.counters["ratio_measure"] = t_ours / t_meas;
  if (threads > 1) {
    state.counters["one_thread_ms"] = 1e3 * t_one / k;
    state.counters["speedup"] = t_one / t_ours;
  }
  state.counters["rel_diff"] = rel;
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(total));
}

// hfft on a section of a larger array (one work copy of the grid), one thread.
void hfft_strided_section(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), e1 = n + 2;
  const std::size_t big = static_cast<std::size_t>(e1) * n * n;
  const std::vector<complex_sp> start = random_values(big);
  std::vector<complex_sp> a(big);
  set_runner_threads(1);
  for (auto _ : state) {
    std::memcpy(a.data(), start.data(), big * sizeof(complex_sp));
    int ierr = 0;
    const auto t0 = clock_type::now();
    hfft(grid_view_c(a.data() + 1, n, n, n, 1, e1, static_cast<std::ptrdiff_t>(e1) * n), -1, ierr);
    state.SetIterationTime(seconds_since(t0));
    benchmark::DoNotOptimize(a.data());
  }
  set_runner_threads(0);
}

// sfft forward on profile lengths, one thread.
void sfft_vs_fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<complex_sp> start = random_values(n);
  std::vector<complex_sp> a(n);
  auto* fa = reinterpret_cast<fftwf_complex*>(a.data());
  fftw_threads_once();
  fftwf_plan_with_nthreads(1);
  fftwf_plan estimate = fftwf_plan_dft_1d(n, fa, fa, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_plan measure = fftwf_plan_dft_1d(n, fa, fa, FFTW_FORWARD, FFTW_MEASURE);
  auto fftw = [&](fftwf_plan p) {
    std::memcpy(a.data(), start.data(), n * sizeof(complex_sp));
    const auto t0 = clock_type::now();
    fftwf_execute(p);
    const double s = seconds_since(t0);
    benchmark::DoNotOptimize(a.data());
    return s;
  };
  auto ours = [&] {
    std::memcpy(a.data(), start.data(), n * sizeof(complex_sp));
    const auto t0 = clock_type::now();
    sfft(vec_view<complex_sp>(a));
    const double s = seconds_since(t0);
    benchmark::DoNotOptimize(a.data());
    return s;
  };
  fftw(measure);
  const std::vector<complex_sp> ref = a;
  ours();
  const double rel = relative_difference(a, ref, 1.0f);

  // Short transforms take a few microseconds: each sample is a run of
  // repeats, so that the clock's resolution does not count.
  const int reps = std::max(1, (1 << 16) / n);
  double t_est = 0, t_meas = 0, t_ours = 0;
  for (auto _ : state) {
    double t = 0;
    for (int r = 0; r < reps; ++r) t += ours();
    t_ours += t;
    state.SetIterationTime(t / reps);
    for (int r = 0; r < reps; ++r) t_est += fftw(estimate);
    for (int r = 0; r < reps; ++r) t_meas += fftw(measure);
  }
  fftwf_destroy_plan(estimate);
  fftwf_destroy_plan(measure);
  const double k = static_cast<double>(state.iterations()) * reps;
  state.counters["estimate_us"] = 1e6 * t_est / k;
  state.counters["measure_us"] = 1e6 * t_meas / k;
  state.counters["ratio_estimate"] = t_ours / t_est;
  state.counters["ratio_measure"] = t_ours / t_meas;
  state.counters["rel_diff"] = rel;
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

}  // namespace

BENCHMARK(hfft_vs_fftw)
    ->ArgNames({"n1", "n2", "n3", "threads"})
    ->Args({64, 64, 64, 1})
    ->Args({128, 128, 128, 1})
    ->Args({128, 128, 256, 1})
    ->Args({256, 256, 256, 1})
    ->Args({64, 64, 64, 8})
    ->Args({128, 128, 128, 8})
    ->Args({256, 256, 256, 8})
    // The mixed grid lengths of the direct-methods maps.
    ->Args({60, 60, 60, 1})
    ->Args({72, 72, 72, 1})
    ->Args({96, 96, 96, 1})
    ->Args({120, 120, 120, 1})
    ->Args({60, 60, 60, 8})
    ->Args({72, 72, 72, 8})
    ->Args({96, 96, 96, 8})
    ->Args({120, 120, 120, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(hfft_strided_section)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(sfft_vs_fftw)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
