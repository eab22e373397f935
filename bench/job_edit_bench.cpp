// The pattern extent of the job's work arrays at the default dimensions
// (70,000 points, 20,000 reflections: about 4.4 MB of the 28 pattern-indexed
// arrays per pattern): increase_arrays_pattern from 6 to 7 patterns and
// decrease_arrays_pattern back to 6 (removing pattern 3), goal under 50 ms
// each with at most two copies of the pattern data alive at a time. Beside
// it its plain peer: the same arrays as plain blocks, each grown or shrunk by
// one new block and one copy of the slices that stay.
//
// Every calloc and free of the program is counted (the link wraps them), so
// that each benchmark reports the peak of the bytes alive during the call,
// over the bytes of the pattern data at 7 patterns ("copies"), and the
// allocations per call.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "job/quorvel_params.h"

extern "C" {
void* __real_calloc(std::size_t n, std::size_t size);
void __real_free(void* p);

namespace {
std::int64_t live = 0, peak = 0, allocations = 0;
}

void* __wrap_calloc(std::size_t n, std::size_t size) {
  void* p = __real_calloc(n, size);
  if (p) {
    live += static_cast<std::int64_t>(malloc_usable_size(p));
    peak = std::max(peak, live);
    ++allocations;
  }
  return p;
}

void __wrap_free(void* p) {
  if (p) live -= static_cast<std::int64_t>(malloc_usable_size(p));
  __real_free(p);
}
}

namespace {

// Bytes of the 28 arrays (Y at max(2, n) slices).
template <class F>
void each_pattern_array(F f) {
  job_work_arrays& w = job.w;
  f(w.spec_ref); f(w.IREFS); f(w.extraSXinfo); f(w.MLT); f(w.ICOD); f(w.IHKL); f(w.FF); f(w.PHASEN);
  f(w.HALFL); f(w.HALFG); f(w.GAM); f(w.GGI); f(w.CCI); f(w.SL_I); f(w.DL_I); f(w.ASFA); f(w.BSFA);
  f(w.FOBS); f(w.SIGM); f(w.CORR); f(w.REFS); f(w.TXV); f(w.Y); f(w.VAR); f(w.YC); f(w.BK); f(w.KR);
  f(w.IWW);
}

std::int64_t pattern_bytes() {
  std::int64_t n = 0;
  each_pattern_array([&n](const auto& a) { n += a.size() * static_cast<std::int64_t>(sizeof(*a.p)); });
  return n;
}

// The job's arrays at 7 patterns, every element written once.
std::int64_t setup_job() {
  deallocate_all();
  job.dims = job_dimensions{};
  job.NPATT = 7;
  allocate_arrays();
  each_pattern_array([](auto& a) { std::memset(static_cast<void*>(a.p), 1, static_cast<std::size_t>(a.size()) * sizeof(*a.p)); });
  return pattern_bytes();
}

struct measure {
  std::int64_t peak_over_start = 0, calls = 0, allocs = 0;
  void around(benchmark::State& state, bool (*step)(), bool pause_between) {
    (void)pause_between;
    (void)state;
    const std::int64_t start = live, a0 = allocations;
    peak = live;
    if (!step()) state.SkipWithError("the resize failed");
    peak_over_start = std::max(peak_over_start, peak - start);
    allocs += allocations - a0;
    ++calls;
  }
};

bool grow() {
  job.NPATT = 6;
  const bool ok = increase_arrays_pattern();
  job.NPATT = 7;
  return ok;
}
bool shrink() {
  job.NPATT = 7;
  const bool ok = decrease_arrays_pattern(3);
  job.NPATT = 6;
  return ok;
}

// peak: the bytes alive at the peak, over the pattern data at 7 patterns,
// counting the arrays themselves (1 is the data alone).
void report(benchmark::State& state, const measure& m, std::int64_t data7, std::int64_t kept) {
  state.counters["copies"] = static_cast<double>(kept + m.peak_over_start) / static_cast<double>(data7);
  state.counters["allocs"] = static_cast<double>(m.allocs) / static_cast<double>(std::max<std::int64_t>(1, m.calls));
  state.counters["MB"] = static_cast<double>(data7) / 1e6;
}

// 7 -> 6 -> 7 ... each timed alone.
void resize_7_to_6(benchmark::State& state) {
  const std::int64_t data7 = setup_job();
  measure m;
  for (auto _ : state) {
    state.PauseTiming();
    grow();  // back to 7
    const std::int64_t kept = pattern_bytes();
    state.ResumeTiming();
    m.around(state, shrink, false);
    (void)kept;
  }
  report(state, m, data7, data7);
  deallocate_all();
}

void resize_6_to_7(benchmark::State& state) {
  const std::int64_t data7 = setup_job();
  shrink();
  const std::int64_t data6 = pattern_bytes();
  measure m;
  for (auto _ : state) {
    m.around(state, grow, false);
    state.PauseTiming();
    shrink();
    state.ResumeTiming();
  }
  report(state, m, data7, data6);
  deallocate_all();
}

// ---- the plain peer: 28 blocks, each replaced by a block of the new extent
// into which the slices that stay are copied once ----

struct plain_array {
  unsigned char* p = nullptr;
  std::int64_t slice = 0, slices = 0;
};
std::array<plain_array, 28> plain;

void setup_plain() {
  const std::int64_t R = 20000, P = 70000;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    plain_array& a = plain[i];
    a.slice = i < 20 ? 4 * R : i == 20 ? 24 * R : 4 * P;
    if (i == 2) a.slice = 60 * R;  // extraSXinfo
    if (i == 0) a.slice = 4 * R;
    a.slices = 7;
    a.p = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(a.slice * a.slices), 1));
    std::memset(a.p, 1, static_cast<std::size_t>(a.slice * a.slices));
  }
}

void release_plain() {
  for (plain_array& a : plain) {
    std::free(a.p);
    a = plain_array{};
  }
}

bool plain_resize(bool grow_it, std::int64_t k) {
  for (plain_array& a : plain) {
    const std::int64_t m = grow_it ? a.slices + 1 : a.slices - 1;
    auto* q = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(a.slice * m), 1));
    if (!q) return false;
    if (grow_it) {
      std::memcpy(q, a.p, static_cast<std::size_t>(a.slice * a.slices));
    } else {
      std::memcpy(q, a.p, static_cast<std::size_t>(a.slice * (k - 1)));
      std::memcpy(q + a.slice * (k - 1), a.p + a.slice * k, static_cast<std::size_t>(a.slice * (a.slices - k)));
    }
    std::free(a.p);
    a.p = q;
    a.slices = m;
  }
  return true;
}

std::int64_t plain_bytes() {
  std::int64_t n = 0;
  for (const plain_array& a : plain) n += a.slice * a.slices;
  return n;
}

bool plain_grow() { return plain_resize(true, 0); }
bool plain_shrink() { return plain_resize(false, 3); }

void plain_7_to_6(benchmark::State& state) {
  setup_plain();
  const std::int64_t data7 = plain_bytes();
  measure m;
  for (auto _ : state) {
    state.PauseTiming();
    plain_grow();
    state.ResumeTiming();
    m.around(state, plain_shrink, false);
  }
  report(state, m, data7, data7);
  release_plain();
}

void plain_6_to_7(benchmark::State& state) {
  setup_plain();
  const std::int64_t data7 = plain_bytes();
  plain_shrink();
  const std::int64_t data6 = plain_bytes();
  measure m;
  for (auto _ : state) {
    m.around(state, plain_grow, false);
    state.PauseTiming();
    plain_shrink();
    state.ResumeTiming();
  }
  report(state, m, data7, data6);
  release_plain();
}

}  // namespace

BENCHMARK(plain_6_to_7)->Unit(benchmark::kMillisecond);
BENCHMARK(resize_6_to_7)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_7_to_6)->Unit(benchmark::kMillisecond);
BENCHMARK(resize_7_to_6)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
