// fft_bench: the library's FFTs against FFTW on Fourier-map grids and powder
// profile lengths. Each benchmark times our transform (the reported time) and,
// interleaved on the same data, FFTW's single-precision in-place transform
// planned with FFTW_ESTIMATE on one thread; the counters give FFTW's time per
// transform and the ratio ours/FFTW. The data are restored before every
// transform, outside the timed region, so no value drifts towards overflow or
// subnormal numbers.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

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

void report(benchmark::State& state, double fftw_total, double ours_total) {
  const double k = static_cast<double>(state.iterations());
  state.counters["fftw_ms"] = 1e3 * fftw_total / k;
  state.counters["ratio"] = ours_total / fftw_total;
}

// hfft with option -1, as the Fourier-map program calls it (FFTW: FORWARD,
// unscaled, so FFTW is spared the 1/N scaling that hfft includes).
void hfft_vs_fftw(benchmark::State& state) {
  const int n1 = static_cast<int>(state.range(0)), n2 = static_cast<int>(state.range(1)),
            n3 = static_cast<int>(state.range(2));
  const std::size_t total = static_cast<std::size_t>(n1) * n2 * n3;
  const std::vector<complex_sp> start = random_values(total);
  std::vector<complex_sp> a(total);
  auto* fa = reinterpret_cast<fftwf_complex*>(a.data());
  fftwf_plan plan = fftwf_plan_dft_3d(n3, n2, n1, fa, fa, FFTW_FORWARD, FFTW_ESTIMATE);
  double fftw_total = 0, ours_total = 0;
  for (auto _ : state) {
    std::memcpy(a.data(), start.data(), total * sizeof(complex_sp));
    auto t0 = clock_type::now();
    fftwf_execute(plan);
    fftw_total += seconds_since(t0);
    benchmark::DoNotOptimize(a.data());

    std::memcpy(a.data(), start.data(), total * sizeof(complex_sp));
    int ierr = 0;
    t0 = clock_type::now();
    hfft(grid_view_c(a.data(), n1, n2, n3), -1, ierr);
    const double t = seconds_since(t0);
    benchmark::DoNotOptimize(a.data());
    ours_total += t;
    state.SetIterationTime(t);
    if (ierr != 0) state.SkipWithError("hfft failed");
  }
  fftwf_destroy_plan(plan);
  report(state, fftw_total, ours_total);
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(total));
}

// hfft on a section of a larger array (one work copy of the grid).
void hfft_strided_section(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), e1 = n + 2;
  const std::size_t big = static_cast<std::size_t>(e1) * n * n;
  const std::vector<complex_sp> start = random_values(big);
  std::vector<complex_sp> a(big);
  for (auto _ : state) {
    std::memcpy(a.data(), start.data(), big * sizeof(complex_sp));
    int ierr = 0;
    const auto t0 = clock_type::now();
    hfft(grid_view_c(a.data() + 1, n, n, n, 1, e1, static_cast<std::ptrdiff_t>(e1) * n), -1, ierr);
    state.SetIterationTime(seconds_since(t0));
    benchmark::DoNotOptimize(a.data());
  }
}

// sfft forward on profile lengths.
void sfft_vs_fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<complex_sp> start = random_values(n);
  std::vector<complex_sp> a(n);
  auto* fa = reinterpret_cast<fftwf_complex*>(a.data());
  fftwf_plan plan = fftwf_plan_dft_1d(n, fa, fa, FFTW_FORWARD, FFTW_ESTIMATE);
  double fftw_total = 0, ours_total = 0;
  for (auto _ : state) {
    std::memcpy(a.data(), start.data(), n * sizeof(complex_sp));
    auto t0 = clock_type::now();
    fftwf_execute(plan);
    fftw_total += seconds_since(t0);
    benchmark::DoNotOptimize(a.data());

    std::memcpy(a.data(), start.data(), n * sizeof(complex_sp));
    t0 = clock_type::now();
    sfft(vec_view<complex_sp>(a));
    const double t = seconds_since(t0);
    benchmark::DoNotOptimize(a.data());
    ours_total += t;
    state.SetIterationTime(t);
  }
  fftwf_destroy_plan(plan);
  report(state, fftw_total, ours_total);
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

}  // namespace

BENCHMARK(hfft_vs_fftw)
    ->Args({64, 64, 64})
    ->Args({128, 128, 128})
    ->Args({128, 128, 256})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(hfft_strided_section)->Arg(128)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(sfft_vs_fftw)->RangeMultiplier(2)->Range(1 << 12, 1 << 16)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
