// atoms: get_transf_list, a supercell of 100 points; p1_dist on 10,000 and
// 40,000 atoms beside gemmi's NeighborSearch; calc_dist_angle on 300 atoms in
// F m -3 m.
//
// get_transf_list: The duplicate test goes
// through a hash on rounded coordinates; its peer in the same run is the
// straight scan over every point stored so far (the same result), timed on a
// 5 x 5 x 5 supercell where it still ends in reasonable time. The counters
// give the scan's time and the ratio ours / scan. Goal: the 10 x 10 x 10
// supercell (100,000 points) well under a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "atoms/atom_module.h"
#include "atoms/geom_calculations.h"
#include "base/units.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <unistd.h>
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"

namespace {

point_list hundred_points() {
  point_list pl;
  int ier = 0;
  allocate_point_list(100, pl, ier);
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < 100; ++i) {
    pl.x[static_cast<std::size_t>(i)] = vec3f{{u(gen), u(gen), u(gen)}};
    pl.nam[static_cast<std::size_t>(i)] = "At" + std::to_string(i + 1);
  }
  pl.np = 100;
  return pl;
}

mat3f scaled(float n) { return mat3f::from_rows({n, 0, 0, 0, n, 0, 0, 0, n}); }

// The duplicate test as a straight scan from the last point stored down to the first.
int scan_transf_count(const mat3f& t, const point_list& in) {
  mat3f inv;
  int ifail = 0;
  matrix_inverse(t, inv, ifail);
  const mat3f w = inv.transposed();
  const int hi = static_cast<int>(t(1, 1));
  std::vector<vec3f> stored;
  for (int i = 0; i < in.np; ++i)
    for (int l1 = 0; l1 <= hi; ++l1)
      for (int l2 = 0; l2 <= hi; ++l2)
        for (int l3 = 0; l3 <= hi; ++l3) {
          const vec3f y = in.x[static_cast<std::size_t>(i)] +
                          vec3f{{static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)}};
          const vec3f xn = modulo_lat(w * y);
          bool dup = false;
          for (std::size_t j = stored.size(); j-- > 0;)
            if (zbelongv(stored[j] - xn)) {
              dup = true;
              break;
            }
          if (!dup) stored.push_back(xn);
        }
  return static_cast<int>(stored.size());
}

void BM_transf_list(benchmark::State& state) {
  const float n = static_cast<float>(state.range(0));
  const point_list in = hundred_points();
  point_list out;
  int ier = 0, ifail = 0;
  allocate_point_list(100 * static_cast<int>(n * n * n), out, ier);
  const bool with_peer = state.range(0) <= 5;
  double peer = 0, ours = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    get_transf_list(scaled(n), vec3f{}, in, out, ifail);
    const auto t1 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    benchmark::DoNotOptimize(out.np);
    if (with_peer) {
      const int count = scan_transf_count(scaled(n), in);
      peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
      if (count != out.np) state.SkipWithError("the scan and the hash disagree");
    }
  }
  state.counters["points"] = out.np;
  if (with_peer) {
    state.counters["scan_ms"] = 1e3 * peer / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / peer;
  }
}
BENCHMARK(BM_transf_list)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// p1_dist: n atoms at random in a cube with one atom per 10 A^3 (a liquid's
// density), dmax 3 A, no listing. Peer: gemmi.NeighborSearch on the same
// sites (populate, then find_site_neighbors per site), timed by the system
// Python in the same run. gemmi misses images in cells under 2 dmax; these
// cells are far larger, so both count every pair.
double gemmi_seconds(const atoms_cell& ac, float a, float dmax) {
  const std::string base = "/tmp/atoms_bench_" + std::to_string(::getpid());
  {
    std::ofstream f(base + ".xyz");
    for (int i = 0; i < ac.nat; ++i) {
      const vec3f& x = ac.xyz[static_cast<std::size_t>(i)];
      f << x(1) << ' ' << x(2) << ' ' << x(3) << '\n';
    }
  }
  const std::string script =
      "import sys, time, gemmi\n"
      "a, d = float(sys.argv[2]), float(sys.argv[3])\n"
      "st = gemmi.SmallStructure(); st.cell = gemmi.UnitCell(a, a, a, 90, 90, 90); st.spacegroup_hm = 'P 1'\n"
      "for k, line in enumerate(open(sys.argv[1])):\n"
      "    s = gemmi.SmallStructure.Site(); s.label = 'A%d' % k; s.type_symbol = 'C'\n"
      "    s.element = gemmi.Element('C'); s.fract = gemmi.Fractional(*map(float, line.split())); s.occ = 1\n"
      "    st.add_site(s)\n"
      "t0 = time.perf_counter()\n"
      "ns = gemmi.NeighborSearch(st, d).populate()\n"
      "n = 0\n"
      "for s in st.sites: n += len(ns.find_site_neighbors(s, 0.001, d))\n"
      "print(time.perf_counter() - t0, n)\n";
  {
    std::ofstream f(base + ".py");
    f << script;
  }
  const std::string cmd = "/usr/bin/python3 " + base + ".py " + base + ".xyz " + std::to_string(a) + " " +
                          std::to_string(dmax);
  FILE* p = ::popen(cmd.c_str(), "r");
  double t = -1;
  long pairs = 0;
  if (p) {
    if (std::fscanf(p, "%lf %ld", &t, &pairs) != 2) t = -1;
    ::pclose(p);
  }
  std::remove((base + ".xyz").c_str());
  std::remove((base + ".py").c_str());
  return t;
}

void BM_p1_dist(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float a = std::cbrt(10.0f * static_cast<float>(n)), dmax = 3.0f;
  crystal_cell cell;
  set_crystal_cell(vec3f{{a, a, a}}, vec3f{{90, 90, 90}}, cell);
  auto p1 = std::make_unique<space_group>();
  set_spacegroup("P 1", *p1);
  atoms_cell ac;
  allocate_atoms_cell(n, 1, dmax, ac);
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 0; i < n; ++i) {
    ac.noms[static_cast<std::size_t>(i)] = "C" + std::to_string(i + 1) + "_1";
    ac.xyz[static_cast<std::size_t>(i)] = vec3f{{u(gen), u(gen), u(gen)}};
  }
  for (auto _ : state) {
    p1_dist(dmax, cell, *p1, ac);
    benchmark::DoNotOptimize(ac.ndist);
  }
  if (err_geom) state.SkipWithError(err_geom_message.str().c_str());
  long pairs = 0;
  for (int i = 0; i < n; ++i) pairs += ac.neighb[static_cast<std::size_t>(i)];
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["us_per_atom"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                              benchmark::Counter::kInvert);
  const double g = gemmi_seconds(ac, a, dmax);
  if (g > 0) state.counters["gemmi_ms"] = 1e3 * g;
  state.counters["n"] = n;
}
BENCHMARK(BM_p1_dist)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->UseRealTime();

// calc_dist_angle: 300 atoms in F m -3 m at dmax 3.5 A, angles up to 3.5 A,
// as the Fourier-map program runs it on atoms and peaks; with the listing
// written to a file and without. Goal: under 0.2 s.
void BM_calc_dist_angle(benchmark::State& state) {
  const bool listing = state.range(0) != 0;
  auto g = std::make_unique<space_group>();
  set_spacegroup("F m -3 m", *g);
  // 300 x 192 atoms in the cell at about 12 A^3 an atom.
  const float a = std::cbrt(12.0f * 300.0f * 192.0f);
  crystal_cell cell;
  set_crystal_cell(vec3f{{a, a, a}}, vec3f{{90, 90, 90}}, cell);
  atom_list atoms;
  allocate_atom_list(300, atoms);
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 1; i <= 300; ++i) {
    atoms(i).label = "P" + std::to_string(i);
    atoms(i).x = vec3f{{u(gen), u(gen), u(gen)}};  // general positions: 192 distinct images each
  }
  const std::string path = "/tmp/atoms_bench_listing_" + std::to_string(::getpid()) + ".txt";
  for (auto _ : state) {
    if (listing) {
      unit_open(61, path, unit_mode::write);
      calc_dist_angle(3.5f, 3.5f, cell, *g, atoms, 61);
      unit_close(61);
    } else {
      calc_dist_angle(3.5f, 3.5f, cell, *g, atoms);
    }
  }
  std::remove(path.c_str());
  long pairs = 0;
  for (int c : coord_info.Coord_Num) pairs += c;
  state.counters["distances"] = static_cast<double>(pairs);
}
BENCHMARK(BM_calc_dist_angle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
