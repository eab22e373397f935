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
//
// rigid_bodies: ten placed Cartesian molecules of 100 atoms (a random chain of
// 1.2 to 1.6 A bonds, connectivity to be found) through all twelve
// conversions, each into an output molecule, and the listing of every result.
// Peer: the same twelve conversions in numpy (vectorised where the formulas
// allow, the Z-matrix placed atom by atom) with the connectivity ours found,
// and the listings by Python string formatting, timed by the system Python in
// the same run. Goal: under 50 ms.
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

#include "base/units.h"
#include "molecules/molecular_crystals.h"

// Times the molecule code against Python peers and writes the results into benchmark counters.
// Replaced global allocation functions feed two atomic counters, from which the connectivity
// benchmark reads the extra heap of a call. Test molecules come from generators with fixed seeds,
// so runs of the same build see the same input. After its timing loop each benchmark hands its
// molecules to a peer function, which writes a data file and a script to /tmp, spawns Python,
// reads the time back from a redirected output file and deletes all three. A peer time of -1 means
// no result, and the counters that depend on it are then left out.
extern char** environ;

namespace {

// Bytes in use and their highest value so far. Both are constant-initialised, so allocations made
// by other static initialisers before main are already counted correctly. They are atomic because
// operator new may be called from several threads at once.
std::atomic<long long> heap_now{0}, heap_peak{0};

// Adds the usable size of the block, which can exceed the size asked for. count_free reads the
// same figure for the same block, so an allocation and its release cancel exactly.
void count_alloc(void* p) {
  if (!p) return;
  const long long n = static_cast<long long>(malloc_usable_size(p));
  // fetch_add returns the value before the addition, so n is added again to get this thread's own
  // new total.
  const long long now = heap_now.fetch_add(n) + n;
  long long peak = heap_peak.load();
  // A failed exchange reloads peak with the current value, so the loop ends either when now is
  // stored or when another thread has stored something at least as high. With peak 100 and now
  // 120, a rival store of 130 ends it without a write.
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

// Has to run before std::free, because the size of a block can't be asked for once it is released.
void count_free(void* p) {
  if (p) heap_now.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

// Replaces the global operator for the whole program, which is why it stands outside the unnamed
// namespace. The default array form forwards here and is counted too; direct malloc calls are not.
void* operator new(std::size_t n) {
  // malloc(0) may return null, which would be taken for a failure below, so a request for 0 bytes
  // becomes one for 1.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  count_alloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  count_free(p);
  std::free(p);
}
// Compilers may call this sized form when they know the size of the object. It ignores that size
// and counts the usable one, as the allocation did.
void operator delete(void* p, std::size_t) noexcept {
  count_free(p);
  std::free(p);
}

namespace {

// Fills a cube of the smallest sufficient side and stops at n atoms: 10,000 gives side 22, with
// 10,648 places, of which the last 648 stay empty. With a jitter of at most 0.2 on a 1.5 step,
// grid neighbours stay at least about 1.1 apart, above the lower bond limit of 0.6.
molecule grid_molecule(int n, bool shuffled) {
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
  std::vector<vec3f> xyz;
  for (int i = 0; i < side && static_cast<int>(xyz.size()) < n; ++i)
    for (int j = 0; j < side && static_cast<int>(xyz.size()) < n; ++j)
      for (int k = 0; k < side && static_cast<int>(xyz.size()) < n; ++k)
        xyz.push_back(vec3f{{1.5f * i + jitter(rng), 1.5f * j + jitter(rng), 1.5f * k + jitter(rng)}});
  // The shuffle comes after all jitter is drawn, so both variants of one n hold the same set of
  // points and differ in order alone. Element symbols are given by index afterwards, so H and C
  // fall on different points.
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
  // The process id keeps the files of benchmarks running at the same time apart.
  const std::string base = "/tmp/molecules_bench_" + std::to_string(::getpid());
  {
    // The inner block closes the stream, and so flushes the file, before Python is started on it.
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
  // Opens the output file as descriptor 1 in the child, so that Python's print lands there and the
  // parent's own stdout is untouched.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {"/usr/bin/python3", py.c_str(), xyz.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit status isn't looked at: a script that fails before printing leaves the file empty,
    // and the parse below then gives -1.
    if (FILE* f = std::fopen(out.c_str(), "r")) {
      long pairs = 0;
      // Both numbers must be present. The reset matters because fscanf may already have stored t
      // when the second one is missing.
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
    // A fresh copy for each iteration, so every call starts without the connectivity found by the
    // one before.
    molecule m = base;
    const long long before = heap_now.load();
    // Taken after the copy exists, so the molecule itself is not part of the peak. If 5 MB are in
    // use here and the call climbs to 12 MB, the counter shows 7.
    heap_peak.store(before);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    init_err_molec();
    create_connectivity_cartesian(m);
    // This clock stops right after the call. The benchmark's own timer also covers the destruction
    // of m at the end of the loop body, which ours leaves out.
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    peak = std::max(peak, heap_peak.load() - before);
    ok = ok && !molec_error;
    benchmark::DoNotOptimize(m.Conn.data());
    state.ResumeTiming();
  }
  const double peer = ckdtree_seconds(base);
  // Ours is the mean over the iterations, while the peer reports the best of five runs.
  const double per_call = ours / static_cast<double>(state.iterations());
  state.counters["n"] = n;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1.0e6;
  state.counters["ok"] = ok ? 1 : 0;
  if (peer > 0) {
    state.counters["ckdtree_ms"] = 1e3 * peer;
    state.counters["ratio"] = per_call / peer;
  }
}
// Four runs: both sizes, each ordered and shuffled.
BENCHMARK(BM_connectivity)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"atoms", "shuffled"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A placed molecule of n atoms: a random chain from atom 1 at the origin.
molecule chain_molecule(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> g(0, 1);
  std::uniform_real_distribution<float> len(1.2f, 1.6f);
  std::uniform_int_distribution<int> pick(0, 1 << 30);
  std::vector<vec3f> xyz{vec3f{}};
  while (static_cast<int>(xyz.size()) < n) {
    // Any atom placed so far can be the base, so the chain branches. The modulo keeps the index
    // below the current count.
    const vec3f base = xyz[static_cast<std::size_t>(pick(rng)) % xyz.size()];
    vec3f v{{g(rng), g(rng), g(rng)}};
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Three normal deviates give a direction with no preferred axis; dividing by its length l and
    // multiplying by len sets the bond length.
    const vec3f p = base + v * (len(rng) / l);
    bool clear = true;
    for (const vec3f& q : xyz) {
      const vec3f d = p - q;
      // A candidate closer than 1.1 to any atom is dropped and the outer loop draws again, so the
      // count grows only with accepted atoms. The base never causes this itself, being at least
      // 1.2 away.
      if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1.1f * 1.1f) clear = false;
    }
    if (clear) xyz.push_back(p);
  }
  molecule m;
  init_molecule(m, n);
  m.Molecule_Name = "chain";
  m.Coordinates_Type = "C";
  m.In_Crystal = true;
  m.Angles_Type = "E";
  // The numpy script has its own rotation and centre written out, so a changed placement here must
  // be carried over there.
  m.Orient = vec3f{{20, 50, -30}};
  m.Centre = vec3f{{0.3f, 0.4f, 0.5f}};
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    m.AtName[k] = "C" + std::to_string(i + 1);
    m.AtSymb[k] = "C";
    m.I_coor[k] = xyz[k];
    m.biso[k] = 1.5f;
    m.occ[k] = 1.0f;
  }
  return m;
}

// The twelve conversions of one placed Cartesian molecule and the listing of
// each result; false when one is refused.
bool twelve(molecule c, const crystal_cell& cell) {
  molecule f, s, z, out;
  bool ok = true;
  init_err_molec();
  // Looks at the error flag after every conversion and keeps a failure in ok, then lists the
  // result in either case, so the amount of output work doesn't depend on the flag.
  auto list = [&](const molecule& m) {
    ok = ok && !molec_error;
    write_molecule(m);
  };
  cartesian_to_fractional(c, cell, &f); list(f);
  fractional_to_cartesian(f, cell, &out); list(out);
  cartesian_to_spherical(c, &s); list(s);
  spherical_to_cartesian(s, &out); list(out);
  cartesian_to_zmatrix(c, &z, &cell); list(z);
  zmatrix_to_cartesian(z, &out); list(out);
  spherical_to_fractional(s, cell, &out); list(out);
  fractional_to_spherical(f, cell, &out); list(out);
  fractional_to_zmatrix(f, cell, &out); list(out);
  spherical_to_zmatrix(s, &out, &cell); list(out);
  zmatrix_to_fractional(z, cell, &out); list(out);
  zmatrix_to_spherical(z, &out); list(out);
  return ok;
}

// Seconds of the numpy peer on the molecules, -1 when it cannot run.
double numpy_rigid_bodies_seconds(const std::vector<molecule>& mols, const crystal_cell& cell) {
  const std::string base = "/tmp/molecules_bench_rb_" + std::to_string(::getpid());
  {
    std::ofstream f(base + ".txt");
    // File layout read by the script: three rows of the orthogonalisation matrix, then for each
    // molecule its atom count and one row per atom with x, y, z and three connectivity numbers.
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) f << cell.Cr_Orth_cel(i, j) << (j == 3 ? '\n' : ' ');
    for (const molecule& m : mols) {
      molecule c = m;
      // The search runs on a copy because mols is const. The numbers are 1-based, and the script
      // subtracts 1 before indexing.
      create_connectivity_cartesian(c);
      f << c.N_Atoms << '\n';
      for (int i = 0; i < c.N_Atoms; ++i) {
        const auto k = static_cast<std::size_t>(i);
        f << c.I_coor[k][0] << ' ' << c.I_coor[k][1] << ' ' << c.I_coor[k][2] << ' ' << c.Conn[k][0] << ' '
          << c.Conn[k][1] << ' ' << c.Conn[k][2] << '\n';
      }
    }
  }
  {
    std::ofstream f(base + ".py");
    // A raw string, so the backslash sequences in the Python code reach the file unchanged.
    f << R"PY(import sys, time
import numpy as np
from scipy.spatial.transform import Rotation
lines = open(sys.argv[1]).read().split('\n')
orth = np.array([[float(v) for v in lines[i].split()] for i in range(3)])
frac = np.linalg.inv(orth)
mols, k = [], 3
while k < len(lines) and lines[k].strip():
    n = int(lines[k]); rows = np.array([[float(v) for v in l.split()] for l in lines[k + 1:k + 1 + n]])
    mols.append((rows[:, :3], rows[:, 3:].astype(int))); k += n + 1
E = Rotation.from_euler('ZYZ', [110, 50, -120], degrees=True).as_matrix()
centre = np.array([0.3, 0.4, 0.5])
def c2f(x, e=E, c=centre): return (frac @ (e @ x.T)).T + c
def f2c(x, e=E, c=centre): return (e.T @ (orth @ (x - c).T)).T
def c2s(x):
    r = np.linalg.norm(x, axis=1); t = np.degrees(np.arccos(np.clip(np.divide(x[:, 2], r, out=np.ones_like(r), where=r > 0), -1, 1)))
    return np.stack([r, t, np.degrees(np.arctan2(x[:, 1], x[:, 0]))], 1)
def s2c(s):
    t, p = np.radians(s[:, 1]), np.radians(s[:, 2])
    return np.stack([s[:, 0] * np.sin(t) * np.cos(p), s[:, 0] * np.sin(t) * np.sin(p), s[:, 0] * np.cos(t)], 1)
def c2z(x, conn):
    z = np.zeros_like(x); a, b, c = x[conn[3:, 0] - 1], x[conn[3:, 1] - 1], x[conn[3:, 2] - 1]
    u = x[3:] - a; v = b - a; d = np.linalg.norm(u, axis=1)
    t = np.degrees(np.arccos(np.clip((u * v).sum(1) / d / np.linalg.norm(v, axis=1), -1, 1)))
    b0, b1, b2 = a - x[3:], b - a, c - b; n1, n2 = np.cross(b0, b1), np.cross(b1, b2)
    p = -np.degrees(np.arctan2((b1 / np.linalg.norm(b1, axis=1)[:, None] * np.cross(n1, n2)).sum(1), (n1 * n2).sum(1)))
    z[3:] = np.stack([d, t, p], 1); z[1] = [np.linalg.norm(x[1] - x[0]), 0, 0]
    u3, v3 = x[2] - x[1], x[0] - x[1]
    z[2] = [np.linalg.norm(u3), np.degrees(np.arccos(u3 @ v3 / np.linalg.norm(u3) / np.linalg.norm(v3))), 0]
    return z
def z2c(z, conn):
    x = np.zeros_like(z); x[1] = [z[1, 0], 0, 0]
    t = np.radians(z[2, 1]); x[2] = [z[1, 0] - z[2, 0] * np.cos(t), z[2, 0] * np.sin(t), 0]
    for i in range(3, len(z)):
        a, b, c = x[conn[i, 0] - 1], x[conn[i, 1] - 1], x[conn[i, 2] - 1]
        e1 = (b - a) / np.linalg.norm(b - a); e3 = np.cross(b - a, c - b); e3 /= np.linalg.norm(e3); e2 = np.cross(e3, e1)
        d, t, p = z[i, 0], np.radians(z[i, 1]), np.radians(z[i, 2])
        x[i] = a + d * (np.cos(t) * e1 + np.sin(t) * np.cos(p) * e2 + np.sin(t) * np.sin(p) * e3)
    return x
def listing(x, conn):
    return ''.join('%-6s  %-4s  %11.5f %11.5f %11.5f %3d %3d %3d\n' % ('C%d' % (i + 1), 'C', *x[i], *conn[i]) for i in range(len(x)))
def run():
    for x, conn in mols:
        f = c2f(x); s = c2s(x); z = c2z(x, conn); out = []
        out += [listing(f, conn), listing(f2c(f), conn), listing(s, conn), listing(s2c(s), conn), listing(z, conn),
                listing(z2c(z, conn), conn), listing(c2f(s2c(s)), conn), listing(c2s(f2c(f)), conn),
                listing(c2z(f2c(f), conn), conn), listing(c2z(s2c(s), conn), conn), listing(c2f(z2c(z, conn)), conn),
                listing(c2s(z2c(z, conn)), conn)]
best = 1e9
for _ in range(5):
    t0 = time.perf_counter(); run(); best = min(best, time.perf_counter() - t0)
print(best)
)PY";
  }
  const std::string py = base + ".py", data = base + ".txt", out = base + ".out";
  double t = -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {"/usr/bin/python3", py.c_str(), data.c_str(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (FILE* f = std::fopen(out.c_str(), "r")) {
      if (std::fscanf(f, "%lf", &t) != 1) t = -1;
      std::fclose(f);
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  std::remove(py.c_str());
  std::remove(data.c_str());
  std::remove(out.c_str());
  return t;
}

void BM_rigid_bodies(benchmark::State& state) {
  crystal_cell cell;
  set_crystal_cell(vec3f{{9.1f, 10.3f, 11.7f}}, vec3f{{81, 97, 103}}, cell, 'A');
  std::vector<molecule> mols;
  // Seeds 11 to 20 give ten different molecules, the same in every run.
  for (unsigned k = 0; k < 10; ++k) mols.push_back(chain_molecule(100, 11 + k));
  std::string sink;
  bool ok = true;
  double ours = 0;
  for (auto _ : state) {
    // The listings go to sink rather than the terminal; capture is switched off again after the
    // timed part so that later output appears normally.
    unit_capture_stdout(&sink);
    const auto t0 = std::chrono::steady_clock::now();
    // twelve stands on the left of && so that it still runs after an earlier failure; the other
    // way round, the remaining molecules would be skipped and the time would come out too short.
    for (const molecule& m : mols) ok = twelve(m, cell) && ok;
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    unit_capture_stdout(nullptr);
    state.PauseTiming();
    // Emptied outside the benchmark's timing, so that the text doesn't pile up from one iteration
    // to the next.
    sink.clear();
    state.ResumeTiming();
  }
  const double peer = numpy_rigid_bodies_seconds(mols, cell);
  const double per_run = ours / static_cast<double>(state.iterations());
  state.counters["ok"] = ok ? 1 : 0;
  state.counters["ms"] = 1e3 * per_run;
  // A peer that could not run returns -1, so the numpy time and the ratio are left out rather than
  // shown as negative numbers.
  if (peer > 0) {
    state.counters["numpy_ms"] = 1e3 * peer;
    state.counters["ratio"] = per_run / peer;
  }
}
BENCHMARK(BM_rigid_bodies)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
