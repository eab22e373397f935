// molecules_bench: the connectivity search of a Cartesian molecule on 1,000
// and 10,000 atoms with the default bond window (0.6 to 3.0 A).
//
// The atoms sit on a jittered cubic grid of 1.5 A (some 26 partners within
// 3 A each), in grid order ("ordered") or shuffled, which makes the search
// reorder the atoms first ("shuffled"). Counters: the peak heap the call
// takes beyond the molecule itself (MB), and the time of the peer, scipy's
// cKDTree(xyz).query_pairs(3.0) on the same points, timed by the system
// Python in the same run, with the ratio ours / peer.
// Goal: 10,000 atoms in under 1 s and under 50 MB.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

#include <cmath>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "molecules/molecular_crystals.h"

extern char** environ;

namespace {

std::atomic<long long> heap_now{0}, heap_peak{0};

void count_alloc(void* p) {
  if (!p) return;
  const long long n = static_cast<long long>(malloc_usable_size(p));
  const long long now = heap_now.fetch_add(n) + n;
  long long peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

void count_free(void* p) {
  if (p) heap_now.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  count_alloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  count_free(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  count_free(p);
  std::free(p);
}

namespace {

molecule grid_molecule(int n, bool shuffled) {
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  std::vector<vec3f> xyz;
  for (int i = 0; i < side && static_cast<int>(xyz.size()) < n; ++i)
    for (int j = 0; j < side && static_cast<int>(xyz.size()) < n; ++j)
      for (int k = 0; k < side && static_cast<int>(xyz.size()) < n; ++k)
        xyz.push_back(vec3f{{1.5f * i + jitter(rng), 1.5f * j + jitter(rng), 1.5f * k + jitter(rng)}});
  if (shuffled) std::shuffle(xyz.begin(), xyz.end(), rng);
  molecule m;
  init_molecule(m, n);
  m.Coordinates_Type = "C";
  for (int i = 0; i < n; ++i) {
    m.AtSymb[static_cast<std::size_t>(i)] = i % 4 == 3 ? "H" : "C";
    m.I_coor[static_cast<std::size_t>(i)] = xyz[static_cast<std::size_t>(i)];
  }
  return m;
}

// Seconds of cKDTree(xyz).query_pairs(3.0) in the system Python, -1 when it
// cannot run.
double ckdtree_seconds(const molecule& m) {
  const std::string base = "/tmp/molecules_bench_" + std::to_string(::getpid());
  {
    std::ofstream f(base + ".xyz");
    for (const vec3f& x : m.I_coor) f << x[0] << ' ' << x[1] << ' ' << x[2] << '\n';
  }
  {
    std::ofstream f(base + ".py");
    f << "import sys, time\nimport numpy as np\nfrom scipy.spatial import cKDTree\n"
         "x = np.loadtxt(sys.argv[1])\nbest = 1e9\n"
         "for _ in range(5):\n"
         "    t0 = time.perf_counter(); p = cKDTree(x).query_pairs(3.0); best = min(best, time.perf_counter() - t0)\n"
         "print(best, len(p))\n";
  }
  const std::string py = base + ".py", xyz = base + ".xyz", out = base + ".out";
  double t = -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {"/usr/bin/python3", py.c_str(), xyz.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (FILE* f = std::fopen(out.c_str(), "r")) {
      long pairs = 0;
      if (std::fscanf(f, "%lf %ld", &t, &pairs) != 2) t = -1;
      std::fclose(f);
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  std::remove(py.c_str());
  std::remove(xyz.c_str());
  std::remove(out.c_str());
  return t;
}

void BM_connectivity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool shuffled = state.range(1) != 0;
  const molecule base = grid_molecule(n, shuffled);
  double ours = 0;
  long long peak = 0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    molecule m = base;
    const long long before = heap_now.load();
    heap_peak.store(before);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    init_err_molec();
    create_connectivity_cartesian(m);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    peak = std::max(peak, heap_peak.load() - before);
    ok = ok && !molec_error;
    benchmark::DoNotOptimize(m.Conn.data());
    state.ResumeTiming();
  }
  const double peer = ckdtree_seconds(base);
  const double per_call = ours / static_cast<double>(state.iterations());
  state.counters["n"] = n;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1.0e6;
  state.counters["ok"] = ok ? 1 : 0;
  if (peer > 0) {
    state.counters["ckdtree_ms"] = 1e3 * peer;
    state.counters["ratio"] = per_call / peer;
  }
}
BENCHMARK(BM_connectivity)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"atoms", "shuffled"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
