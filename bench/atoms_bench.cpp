// atoms: get_transf_list, a supercell of 100 points; p1_dist on 10,000 and
// 40,000 atoms beside gemmi's NeighborSearch; calc_dist_angle on 300 atoms in
// F m -3 m; calc_dist_angle in P 1, P 2_1/c, F d -3 m and I a -3 d beside gemmi's C++
// NeighborSearch (BM_search_vs_gemmi, goal: ratio at most 1); the search's
// direct way against its bins (BM_search_direct_vs_binned), which sets the
// default of neighbour_search_direct_limit.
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
#include <sys/resource.h>
#include <unistd.h>
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"

#include <gemmi/neighbor.hpp>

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

// calc_dist_angle beside gemmi's C++ NeighborSearch (header-only; linked
// here only, as the peer to beat). n atoms at random general positions of
// P 1, P 2_1/c, F d -3 m and I a -3 d, the cell sized to 12 A^3 per atom of the cell,
// dmax 3 A, no angles, no listing. gemmi is given the same atoms, the same
// operators (every image: the operators times the centring vectors, taken
// from our space_group) and the same cut-off; it bins every image and visits
// the neighbours of each of the n atoms with for_each. Both are timed in
// the same iteration, one after the other. Counters: ours and gemmi's
// milliseconds, the ratio ours / gemmi, the neighbours each found, and the
// page faults of one of our searches (a search repeated on the same
// structure reuses its work arrays: after the first, next to none).
struct group_case {
  const char* symbol;
  float ratio_b, ratio_c, alpha, beta, gamma;
};
const group_case group_cases[] = {
    {"P 1", 1.1f, 0.95f, 80.0f, 95.0f, 100.0f},
    {"P 1 21/c 1", 1.1f, 0.9f, 90.0f, 105.0f, 90.0f},
    {"F d -3 m", 1.0f, 1.0f, 90.0f, 90.0f, 90.0f},
    {"I a -3 d", 1.0f, 1.0f, 90.0f, 90.0f, 90.0f},
};

// n atoms at random general positions of g, the cell of gc's shape sized to
// 12 A^3 per atom of the cell.
void random_structure(const group_case& gc, const space_group& g, int n, crystal_cell& cell, atom_list& atoms) {
  set_crystal_cell(vec3f{{1.0f, gc.ratio_b, gc.ratio_c}}, vec3f{{gc.alpha, gc.beta, gc.gamma}}, cell);
  const float scale = std::cbrt(12.0f * static_cast<float>(n) * static_cast<float>(g.multiplicity) / cell.direct_volume);
  set_crystal_cell(vec3f{{scale, scale * gc.ratio_b, scale * gc.ratio_c}}, vec3f{{gc.alpha, gc.beta, gc.gamma}}, cell);
  allocate_atom_list(n, atoms);
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int i = 1; i <= n; ++i) {
    atoms(i).label = "C" + std::to_string(i);
    atoms(i).x = vec3f{{u(gen), u(gen), u(gen)}};
  }
}

void BM_search_vs_gemmi(benchmark::State& state) {
  const group_case& gc = group_cases[state.range(0)];
  const int n = static_cast<int>(state.range(1));
  const float dmax = 3.0f;
  auto g = std::make_unique<space_group>();
  set_spacegroup(gc.symbol, *g);
  crystal_cell cell;
  atom_list atoms;
  random_structure(gc, *g, n, cell, atoms);
  gemmi::SmallStructure st;
  st.cell.set(cell.cell_lengths(1), cell.cell_lengths(2), cell.cell_lengths(3), cell.cell_angles(1), cell.cell_angles(2), cell.cell_angles(3));
  const int nops = g->multiplicity / std::max(g->num_lattice, 1);
  for (int c = 0; c < std::max(g->num_lattice, 1); ++c)
    for (int j = 0; j < nops; ++j) {
      if (c == 0 && j == 0) continue;  // the identity: gemmi's image 0
      const sym_oper& op = g->ops[static_cast<std::size_t>(j)];
      gemmi::Transform t;
      for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) t.mat[r][k] = op.rotation(r + 1, k + 1);
        t.vec.at(r) = op.translation(r + 1) + g->lattice_vectors[static_cast<std::size_t>(c)](r + 1);
      }
      st.cell.images.emplace_back(t);
    }
  for (int i = 1; i <= n; ++i) {
    gemmi::SmallStructure::Site s;
    s.label = atoms(i).label.trimmed();
    s.type_symbol = "C";
    s.element = gemmi::Element("C");
    s.fract = gemmi::Fractional(atoms(i).x(1), atoms(i).x(2), atoms(i).x(3));
    s.occ = 1;
    st.sites.push_back(s);
  }
  double ours = 0, peer = 0;
  long peer_pairs = 0, faults = 0;
  const auto minor_faults = [] {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return static_cast<long>(r.ru_minflt);
  };
  for (auto _ : state) {
    const long f0 = minor_faults();
    const auto t0 = std::chrono::steady_clock::now();
    calc_dist_angle(dmax, 0.0f, cell, *g, atoms);
    const auto t1 = std::chrono::steady_clock::now();
    faults += minor_faults() - f0;
    gemmi::NeighborSearch ns(st, dmax);
    ns.populate();
    long count = 0;
    for (const auto& site : st.sites)
      ns.for_each(st.cell.orthogonalize(site.fract), '\0', dmax, [&](gemmi::NeighborSearch::Mark&, float d2) {
        if (d2 > 1.0e-6f) ++count;
      });
    benchmark::DoNotOptimize(count);
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    peer += std::chrono::duration<double>(t2 - t1).count();
    peer_pairs = count;
  }
  if (err_geom) state.SkipWithError(err_geom_message.str().c_str());
  long pairs = 0;
  for (int c : coord_info.Coord_Num) pairs += c;
  const double it = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = 1e3 * ours / it;
  state.counters["gemmi_ms"] = 1e3 * peer / it;
  state.counters["ratio"] = ours / peer;
  state.counters["pairs"] = static_cast<double>(pairs);
  state.counters["gemmi_pairs"] = static_cast<double>(peer_pairs);
  state.counters["faults"] = static_cast<double>(faults) / it;
}
BENCHMARK(BM_search_vs_gemmi)
    ->ArgsProduct({{0, 1, 2, 3}, {100, 1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// calc_dist_angle alone on the structures of BM_search_vs_gemmi, repeated:
// the time of a search as a program repeating it sees it, with the work
// arrays the thread keeps (a search whose arrays pass the limit the thread
// keeps faults them in anew each time). Counters: the page faults of a
// search and the bytes kept after it. Its peer is the same benchmark built
// on another version of the search, run beside it.
void BM_search_repeated(benchmark::State& state) {
  const group_case& gc = group_cases[state.range(0)];
  const int n = static_cast<int>(state.range(1));
  auto g = std::make_unique<space_group>();
  set_spacegroup(gc.symbol, *g);
  crystal_cell cell;
  atom_list atoms;
  random_structure(gc, *g, n, cell, atoms);
  const auto minor_faults = [] {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return static_cast<long>(r.ru_minflt);
  };
  calc_dist_angle(3.0f, 0.0f, cell, *g, atoms);  // the first search of the thread, outside the timing
  const long f0 = minor_faults();
  for (auto _ : state) calc_dist_angle(3.0f, 0.0f, cell, *g, atoms);
  if (err_geom) state.SkipWithError(err_geom_message.str().c_str());
  state.counters["faults"] = static_cast<double>(minor_faults() - f0) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_search_repeated)
    ->ArgsProduct({{0, 1, 2, 3}, {100, 1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The direct way against the bins (neighbour_search_direct_limit): the
// same structures as BM_search_vs_gemmi in P 1 and P 2_1/c, sized by their
// number of images (atoms times operators), each search made both ways in
// turn in one iteration. Counters: the milliseconds of each and the ratio
// direct / binned; the default limit sits where the ratio crosses 1.
void BM_search_direct_vs_binned(benchmark::State& state) {
  const group_case& gc = group_cases[state.range(0)];
  const float dmax = 3.0f;
  auto g = std::make_unique<space_group>();
  set_spacegroup(gc.symbol, *g);
  const int n = std::max(1, static_cast<int>(state.range(1)) / g->multiplicity);
  crystal_cell cell;
  atom_list atoms;
  random_structure(gc, *g, n, cell, atoms);
  double direct = 0, binned = 0;
  for (auto _ : state) {
    set_neighbour_search_direct_limit(1 << 30);
    const auto t0 = std::chrono::steady_clock::now();
    calc_dist_angle(dmax, 0.0f, cell, *g, atoms);
    const auto t1 = std::chrono::steady_clock::now();
    set_neighbour_search_direct_limit(0);
    calc_dist_angle(dmax, 0.0f, cell, *g, atoms);
    const auto t2 = std::chrono::steady_clock::now();
    direct += std::chrono::duration<double>(t1 - t0).count();
    binned += std::chrono::duration<double>(t2 - t1).count();
  }
  set_neighbour_search_direct_limit(-1);
  const double it = static_cast<double>(state.iterations());
  state.counters["images"] = n * g->multiplicity;
  state.counters["direct_ms"] = 1e3 * direct / it;
  state.counters["binned_ms"] = 1e3 * binned / it;
  state.counters["ratio"] = direct / binned;
}
BENCHMARK(BM_search_direct_vs_binned)
    ->ArgsProduct({{0, 1}, {64, 128, 192, 256, 320, 384, 448, 512}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
