// runner_bench: where eight threads start to beat one.
//
// runner_crossover/T: a run of 64 chunks of arithmetic that takes T
// microseconds on one thread, timed in the same iteration on one thread, on
// eight with the pool taking the work at once (serial limit 0), and on eight
// with the default serial limit. Counters: one_us, pool_us, default_us and the
// ratios pool_to_one, default_to_one. The serial limit's default is the run
// length from which pool_to_one stays below 1 on this kind of machine; with
// it, default_to_one is about 1 below that length and follows pool_to_one
// above it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/parallel_runner.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// n steps of a dependent multiply-add chain: work that stays in registers.
float spin(long long n, float x) {
  for (long long i = 0; i < n; ++i) x = x * 0.999999f + 0.5f;
  return x;
}

// Steps of spin per microsecond on one thread, measured once.
double steps_per_us() {
  static const double v = [] {
    const long long n = 20000000;
    const auto t0 = clock_type::now();
    benchmark::DoNotOptimize(spin(n, 1.0f));
    return static_cast<double>(n) / (1e6 * seconds_since(t0));
  }();
  return v;
}

void runner_crossover(benchmark::State& state) {
  const double total_us = static_cast<double>(state.range(0));
  constexpr long long chunks = 64;
  const long long per_chunk = std::max<long long>(1, static_cast<long long>(total_us * steps_per_us() / chunks));
  std::vector<float> out(chunks);
  auto run = [&](int threads, long long limit) {
    set_runner_serial_limit_ns(limit);
    const auto t0 = clock_type::now();
    parallel_for(
        chunks, 1,
        [&](long long first, long long last, int) {
          for (long long c = first; c < last; ++c)
            out[static_cast<std::size_t>(c)] = spin(per_chunk, static_cast<float>(c));
        },
        threads);
    const double s = seconds_since(t0);
    benchmark::DoNotOptimize(out.data());
    return s;
  };
  double one = 0, pool = 0, dflt = 0;
  // The three in turn, in a different order each iteration: a run that
  // follows another finds the workers still awake, one after a pause finds
  // them asleep.
  long long it = 0;
  for (auto _ : state) {
    double t = 0;
    for (int r = 0; r < 3; ++r) {
      switch ((it + r) % 3) {
        case 0:
          t = run(1, -1);
          one += t;
          break;
        case 1:
          pool += run(8, 0);
          break;
        default:
          dflt += run(8, -1);
      }
    }
    ++it;
    state.SetIterationTime(t);
  }
  set_runner_serial_limit_ns(-1);
  const double k = static_cast<double>(state.iterations());
  state.counters["one_us"] = 1e6 * one / k;
  state.counters["pool_us"] = 1e6 * pool / k;
  state.counters["default_us"] = 1e6 * dflt / k;
  state.counters["pool_to_one"] = pool / one;
  state.counters["default_to_one"] = dflt / one;
  state.counters["limit_us"] = static_cast<double>(runner_serial_limit_ns()) / 1e3;
}

}  // namespace

BENCHMARK(runner_crossover)
    ->ArgName("us")
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
