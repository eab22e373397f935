// bench_clock: the process's processor time and the wall clock, and the
// shortest of some runs of a piece of work, so that ratios compare the work,
// not the machine's load or the disk's.
#pragma once

#include <algorithm>
#include <ctime>

inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The shortest processor time of runs calls of f.
template <class F>
double seconds_of(F&& f, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double t0 = cpu_seconds();
    f();
    best = std::min(best, cpu_seconds() - t0);
  }
  return best;
}

inline double wall_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + 1e-6 * static_cast<double>(t.tv_nsec);
}

// The shortest wall time, in milliseconds, of runs calls of f (work that
// waits on a GL driver or other threads, which processor time leaves out).
template <class F>
double best_wall_ms(F&& f, int runs) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double t0 = wall_ms();
    f();
    best = std::min(best, wall_ms() - t0);
  }
  return best;
}
