// The distance and angle searches: a plain transcription of each search's
// nested loops (over every translation that can matter) beside the library's
// binned search, edge cases of the listings, the error paths and the
// restraint help file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's allocator
#else
#include <malloc.h>
#endif
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "atoms/geom_calculations.h"
#include "atoms_test_support.h"
#include "base/fortran_format.h"
#include "numerics/math_gen.h"
#include "text/string_utilities.h"
#include "base/units.h"

using namespace atoms_test;

namespace {

struct found {
  int i, k, j;
  vec3f t, x1;
  float d;
};

// Translation bound that covers every image: the box half-width plus the
// largest offset between a centre and an image.
std::array<int, 3> bounds(const crystal_cell& cell, float dmax, const std::vector<vec3f>& centres,
                          const std::vector<vec3f>& images) {
  std::array<int, 3> t{};
  for (int m = 0; m < 3; ++m) {
    float span = 0;
    for (const vec3f& a : centres)
      for (const vec3f& b : images) span = std::max(span, std::fabs(a[static_cast<std::size_t>(m)] - b[static_cast<std::size_t>(m)]));
    t[static_cast<std::size_t>(m)] =
        static_cast<int>(std::ceil(dmax * cell.recip_lengths[static_cast<std::size_t>(m)] + span)) + 1;
  }
  return t;
}

// The loops of the search: parents k, operators 1..nops, t1, t2, t3, centring
// vectors; box, duplicate and distance tests; capacity cap per centre (0: none).
std::vector<std::vector<found>> literal(const std::vector<vec3f>& x, const std::vector<sym_oper>& ops,
                                        const std::vector<vec3f>& centring, const crystal_cell& cell, float dmax,
                                        int cap, bool& stopped) {
  std::vector<vec3f> imgs;
  for (const vec3f& p : x)
    for (const sym_oper& o : ops)
      for (const vec3f& c : centring) imgs.push_back(applyso(o, p) + c);
  const auto t = bounds(cell, dmax, x, imgs);
  std::vector<std::vector<found>> out(x.size());
  stopped = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const vec3f x0 = x[i];
    for (std::size_t k = 0; k < x.size(); ++k) {
      std::vector<vec3f> uu{x0};
      for (std::size_t j = 0; j < ops.size(); ++j) {
        const vec3f y = applyso(ops[j], x[k]);
        for (int l1 = -t[0]; l1 <= t[0]; ++l1)
          for (int l2 = -t[1]; l2 <= t[1]; ++l2)
            for (int l3 = -t[2]; l3 <= t[2]; ++l3)
              for (const vec3f& c : centring) {
                const vec3f tt = vec3f{{static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)}} + c;
                const vec3f x1 = y + tt;
                bool out_of_box = false;
                for (int m = 0; m < 3; ++m)
                  out_of_box = out_of_box || std::fabs(x1[static_cast<std::size_t>(m)] - x0[static_cast<std::size_t>(m)]) *
                                                     (1.0f / cell.recip_lengths[static_cast<std::size_t>(m)]) >
                                                 dmax;
                if (out_of_box) continue;
                bool dup = false;
                for (const vec3f& q : uu)
                  dup = dup || std::fabs(x1[0] - q[0]) + std::fabs(x1[1] - q[1]) + std::fabs(x1[2] - q[2]) <= 0.001f;
                if (dup) continue;
                const float d = distance_fr(x0, x1, cell);
                if (d > dmax || d < 0.001f) continue;
                if (cap > 0 && static_cast<int>(out[i].size()) >= cap) {
                  stopped = true;
                  return out;
                }
                uu.push_back(x1);
                out[i].push_back({static_cast<int>(i + 1), static_cast<int>(k + 1), static_cast<int>(j + 1), tt, x1, d});
              }
      }
    }
  }
  return out;
}

std::vector<sym_oper> ops_of(const space_group& g, int n) {
  return std::vector<sym_oper>(g.ops.begin(), g.ops.begin() + n);
}
std::vector<vec3f> centring_of(const space_group& g) {
  return std::vector<vec3f>(g.lattice_vectors.begin(), g.lattice_vectors.begin() + std::max(g.num_lattice, 1));
}
std::vector<vec3f> positions(const atom_list& l) {
  std::vector<vec3f> v;
  for (int i = 1; i <= l.natoms; ++i) v.push_back(l(i).x);
  return v;
}

std::string neighbour_line(const found& f, const atom_list& l) {
  const std::string s = ffmt("(1x,3i4,'  (',a5,')-(',a5,'):',f9.4,3x,a16,2x,3f8.4)", f.i, f.k, f.j, l(f.i).label.sub(1, 5),
                             l(f.k).label.sub(1, 5), f.d, frac_trans_1dig(f.t), f.x1(1), f.x1(2), f.x1(3));
  return s.substr(0, s.size() - 1);
}

// Lines of a listing that are neighbour lines: "(" at column 15 after three integers.
std::vector<std::string> neighbour_lines(const std::vector<std::string>& lines, std::size_t paren = 15) {
  std::vector<std::string> v;
  for (const std::string& s : lines)
    if (s.size() > paren + 1 && s[paren] == '(' && s.find(")-(") != std::string::npos && s[0] == ' ' && s[4] != ' ')
      v.push_back(s);
  return v;
}

struct structure {
  std::string symbol;
  crystal_cell cell;
  atom_list atoms;
};

// Random small structures: atoms inside, near the faces and outside [0, 1);
// the larger cells hold many bins of the search along each axis, and an
// atom stored several cells away. In three of the small ones the first atom
// sits on a special position (a 2-fold axis, an inversion centre, the origin
// of F m -3 m), so images of one parent coincide and the duplicate test
// decides. The larger cells are wide enough for the search to visit every
// image directly; the last three of them add centring vectors (whose images
// of one atom come with different translations) and special positions.
std::vector<structure> structures() {
  std::mt19937 gen(12);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  struct spec {
    const char* symbol;
    float a, b, c, al, be, ga;
    int n = 4;
    std::array<float, 3> site = {-1.0f, -1.0f, -1.0f};  // the first atom's, where set (y < 0: random)
  } specs[] = {{"P -1", 5.1f, 6.2f, 7.3f, 80, 95, 105},  {"P 1 21/c 1", 5.5f, 6.0f, 7.0f, 90, 100, 90},
               {"C 1 2/c 1", 9.0f, 6.0f, 7.0f, 90, 110, 90}, {"R -3 m", 5.0f, 5.0f, 12.0f, 90, 90, 120},
               {"F m -3 m", 7.0f, 7.0f, 7.0f, 90, 90, 90},   {"I a -3 d", 9.0f, 9.0f, 9.0f, 90, 90, 90},
               {"P 1", 23.0f, 25.0f, 21.0f, 80, 95, 100, 60}, {"P 1 21/c 1", 18.0f, 20.0f, 17.0f, 90, 105, 90, 30},
               {"C 1 2/c 1", 9.0f, 6.0f, 7.0f, 90, 110, 90, 4, {0.0f, -1.0f, 0.25f}},
               {"P -1", 5.1f, 6.2f, 7.3f, 80, 95, 105, 4, {0.5f, 0.0f, 0.5f}},
               {"F m -3 m", 7.0f, 7.0f, 7.0f, 90, 90, 90, 3, {0.0f, 0.0f, 0.0f}},
               {"C 1 2/c 1", 16.0f, 15.0f, 17.0f, 90, 110, 90, 8, {0.0f, -1.0f, 0.25f}},
               {"R -3 m", 16.0f, 16.0f, 30.0f, 90, 90, 120},
               {"F m -3 m", 16.0f, 16.0f, 16.0f, 90, 90, 90, 2, {0.0f, 0.0f, 0.0f}},
               // Just off the 2-fold axis: its image there lies within the
               // duplicate test's reach of it, yet more than 0.001 A away.
               {"C 1 2/c 1", 9.0f, 6.0f, 7.0f, 90, 110, 90, 4, {0.0003f, -1.0f, 0.25f}},
               {"C 1 2/c 1", 16.0f, 15.0f, 17.0f, 90, 110, 90, 8, {0.0003f, -1.0f, 0.25f}}};
  std::vector<structure> v;
  for (const spec& s : specs) {
    structure st{s.symbol, cell(s.a, s.b, s.c, s.al, s.be, s.ga), {}};
    std::vector<atom_type> atoms;
    for (int k = 0; k < s.n; ++k) {
      vec3f x{{u(gen), u(gen), u(gen)}};
      if (k == 0 && s.site[0] >= 0.0f) x = vec3f{{s.site[0], s.site[1] < 0.0f ? x[1] : s.site[1], s.site[2]}};
      if (k == 1) x[0] = 0.999f;
      if (k == 2) x = vec3f{{1.3f * x[0] - 0.2f, x[1] + 1.0f, -x[2]}};
      if (k == 3 && s.n > 4) x = vec3f{{x[0] + 7.0f, x[1] - 13.0f, x[2] + 2.0f}};
      atom_type a = atom("A" + std::to_string(k + 1), x[0], x[1], x[2]);
      a.x_sigma = vec3f{{0.001f * (k + 1), 0.002f, 0.0015f}};
      atoms.push_back(a);
    }
    st.atoms = list_of(atoms);
    v.push_back(std::move(st));
  }
  return v;
}

}  // namespace

TEST(calc_dist_angle, plain_loops_and_binned_search_agree) {
  // Each search binned (limit 0) and, where the box allows it, visiting every
  // image directly (no limit on the images): both against the plain loops.
  // Both ways run in the kernels' AVX2 form and in their SSE form where the
  // processor has both.
  struct restore_limit {
    ~restore_limit() { set_neighbour_search_direct_limit(-1), set_neighbour_search_sse_kernels(false); }
  } restore;
  const bool both_forms = neighbour_search_runs_avx2();
  for (const structure& st : structures()) {
    SCOPED_TRACE(st.symbol);
    auto g = group(st.symbol);
    const float dmax = 3.2f;
    bool stopped = false;
    const auto want = literal(positions(st.atoms), ops_of(*g, g->multiplicity / g->num_lattice), centring_of(*g), st.cell,
                              dmax, 0, stopped);
    std::vector<std::string> want_lines;
    for (std::size_t i = 0; i < want.size(); ++i)
      for (const found& f : want[i]) want_lines.push_back(neighbour_line(f, st.atoms));
    // The same search with every operator and no centring loop.
    const auto all = literal(positions(st.atoms), ops_of(*g, g->multiplicity), {vec3f{}}, st.cell, dmax, 0, stopped);
    // p1_dist on the conventional cell's content: lattice translations and
    // centring vectors only.
    atom_list content;
    atlist1_extencell_atlist2(*g, st.atoms, content, true);
    const auto p1 = literal(positions(content), {sym_oper{mat3i::identity(), vec3f{}}}, centring_of(*g), st.cell,
                            dmax, 0, stopped);
    for (const int way : {0, 1, 2, 3}) {
      const int limit = way % 2 == 0 ? 0 : 1 << 30;
      const bool sse = way >= 2;
      if (sse && !both_forms) continue;
      SCOPED_TRACE(limit == 0 ? "binned" : "direct where the box allows");
      SCOPED_TRACE(sse ? "SSE kernels" : "widest kernels");
      set_neighbour_search_direct_limit(limit);
      set_neighbour_search_sse_kernels(sse);
      const auto lines = lines_written([&](int u) { calc_dist_angle(dmax, dmax, st.cell, *g, st.atoms, u); });
      ASSERT_FALSE(err_geom) << err_geom_message.str();
      for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(coord_info.Coord_Num[i], static_cast<int>(want[i].size())) << "atom " << i + 1;
        for (std::size_t n = 0; n < want[i].size(); ++n) {
          EXPECT_EQ(coord_info.N_Cooatm[i][n], want[i][n].k);
          EXPECT_EQ(coord_info.Dist[i][n], want[i][n].d);
        }
      }
      EXPECT_EQ(neighbour_lines(lines), want_lines);
      set_tdist_coordination(coord_info.max_coor, dmax, st.cell, *g, st.atoms);
      for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(coord_info.Coord_Num[i], static_cast<int>(all[i].size()));
        for (std::size_t n = 0; n < all[i].size(); ++n) {
          EXPECT_EQ(coord_info.N_Sym[i][n], all[i][n].j);
          EXPECT_EQ(coord_info.Dist[i][n], all[i][n].d);
        }
      }
      // The search with deviations visits the same images; its deviations are
      // those of distance_and_sigma for the parent's x_sigma.
      calc_dist_angle_sigma(dmax, 0.0f, st.cell, *g, st.atoms);
      ASSERT_FALSE(err_geom) << err_geom_message.str();
      orth_derivatives deriv;
      get_deriv_orth_cell(st.cell, deriv, st.cell.cart_frame);
      for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(coord_info.Coord_Num[i], static_cast<int>(all[i].size()));
        for (std::size_t n = 0; n < all[i].size(); ++n) {
          const found& f = all[i][n];
          float d = 0, sd = 0;
          distance_and_sigma(st.cell, deriv, st.atoms(f.i).x, f.x1, st.atoms(f.i).x_sigma, st.atoms(f.k).x_sigma, d, sd);
          EXPECT_EQ(coord_info.N_Sym[i][n], f.j);
          EXPECT_EQ(coord_info.N_Cooatm[i][n], f.k);
          EXPECT_EQ(coord_info.Dist[i][n], d);
          EXPECT_EQ(coord_info.S_Dist[i][n], sd);
        }
      }
      atoms_cell ac;
      allocate_atoms_cell(content.natoms, 1, dmax, ac);
      ac.max_neighb = 100000;
      for (int i = 1; i <= content.natoms; ++i) {
        ac.noms[static_cast<std::size_t>(i - 1)] = content(i).label;
        ac.xyz[static_cast<std::size_t>(i - 1)] = content(i).x;
      }
      p1_dist(dmax, st.cell, *g, ac);
      // The neighbour limit min(3 nint(0.74048 (dmax / 1.1)^3), K): a dense cell may pass it.
      const float r = 0.9090909f * dmax;
      const int cap = 3 * static_cast<int>(std::lround(0.74048f * (r * r * r)));
      bool over = false;
      for (const auto& v : p1) over = over || static_cast<int>(v.size()) > cap;
      EXPECT_EQ(err_geom, over) << err_geom_message.str();
      for (std::size_t i = 0; i < p1.size() && !over; ++i) {
        ASSERT_EQ(ac.neighb[i], static_cast<int>(p1[i].size())) << "cell atom " << i + 1;
        for (std::size_t n = 0; n < p1[i].size(); ++n) {
          EXPECT_EQ(ac.neighb_atom[i][n], p1[i][n].k);
          EXPECT_EQ(ac.distance[i][n], p1[i][n].d);
          EXPECT_EQ(ac.trans[i][n], p1[i][n].t);
        }
      }
      // print_distances lists what calc_dist_angle lists.
      const auto pd = lines_written([&](int u) { print_distances(u, dmax, st.cell, *g, st.atoms); });
      EXPECT_EQ(neighbour_lines(pd), want_lines);
    }
  }
}

TEST(calc_dist_angle, work_arrays_kept_between_searches_leave_no_trace) {
  // A search keeps its grid's arrays on its thread for the next one. Each
  // structure's neighbours, found on a thread of its own (no arrays kept
  // before), against those found on one thread after searches of larger and
  // smaller structures, the structures taken forwards and then backwards,
  // binned and visited directly.
  struct restore_limit {
    ~restore_limit() { set_neighbour_search_direct_limit(-1); }
  } restore;
  struct table {
    std::vector<int> count, parent, op;
    std::vector<float> dist;
    bool operator==(const table&) const = default;
  };
  const float dmax = 3.2f;
  const auto search = [&](const structure& st) {
    auto g = group(st.symbol);
    calc_dist_angle(dmax, 0.0f, st.cell, *g, st.atoms);
    table t;
    for (std::size_t i = 0; i < coord_info.Coord_Num.size(); ++i) {
      t.count.push_back(coord_info.Coord_Num[i]);
      for (int n = 0; n < coord_info.Coord_Num[i]; ++n) {
        t.parent.push_back(coord_info.N_Cooatm[i][static_cast<std::size_t>(n)]);
        t.dist.push_back(coord_info.Dist[i][static_cast<std::size_t>(n)]);
      }
    }
    set_tdist_coordination(coord_info.max_coor, dmax, st.cell, *g, st.atoms);
    for (std::size_t i = 0; i < coord_info.Coord_Num.size(); ++i)
      for (int n = 0; n < coord_info.Coord_Num[i]; ++n) t.op.push_back(coord_info.N_Sym[i][static_cast<std::size_t>(n)]);
    EXPECT_FALSE(err_geom) << err_geom_message.str();
    return t;
  };
  const std::vector<structure> all = structures();
  for (const int limit : {0, 1 << 30}) {
    SCOPED_TRACE(limit == 0 ? "binned" : "direct where the box allows");
    set_neighbour_search_direct_limit(limit);
    std::vector<table> fresh;
    for (const structure& st : all)
      std::thread([&] {
        EXPECT_EQ(neighbour_search_kept_bytes(), 0u);
        fresh.push_back(search(st));
        EXPECT_GT(neighbour_search_kept_bytes(), 0u);
      }).join();
    for (std::size_t k = 0; k < 2 * all.size(); ++k) {
      const std::size_t at = k < all.size() ? k : 2 * all.size() - 1 - k;
      SCOPED_TRACE(all[at].symbol + " after " + std::to_string(k) + " searches");
      EXPECT_TRUE(search(all[at]) == fresh[at]);
    }
    // The arrays are kept, grown to the largest search: the same searches
    // again take no more.
    const std::size_t kept = neighbour_search_kept_bytes();
    for (const structure& st : all) search(st);
    EXPECT_EQ(neighbour_search_kept_bytes(), kept);
  }
}

// The arrays a thread keeps: a second search of the same structure keeps no
// more than the first (two sets of images, binned or visited directly and
// binned for a centre far out); a store at the limit is kept, one a byte past
// it is given back, and the next search, on fresh arrays, finds the same.
TEST(calc_dist_angle, work_arrays_past_the_limit_are_given_back) {
  struct restore_limits {
    ~restore_limits() {
      set_neighbour_search_kept_limit(-1);
      set_neighbour_search_direct_limit(-1);
    }
  } restore;
  const float dmax = 3.2f;
  for (const int limit : {0, 1 << 30}) {
    set_neighbour_search_direct_limit(limit);
    for (const structure& st : structures()) {
      SCOPED_TRACE(st.symbol + (limit == 0 ? " binned" : " direct where the box allows"));
      auto g = group(st.symbol);
      std::thread([&] {
        const auto search = [&] {
          calc_dist_angle(dmax, 0.0f, st.cell, *g, st.atoms);
          return coord_info.Coord_Num;
        };
        set_neighbour_search_kept_limit(-1);
        const std::vector<int> first = search();
        const std::size_t kept = neighbour_search_kept_bytes();
        ASSERT_GT(kept, 0u);
        EXPECT_EQ(search(), first);
        EXPECT_EQ(neighbour_search_kept_bytes(), kept);
        set_neighbour_search_kept_limit(static_cast<long long>(kept));
        EXPECT_EQ(search(), first);
        EXPECT_EQ(neighbour_search_kept_bytes(), kept);
        set_neighbour_search_kept_limit(0);
        EXPECT_EQ(search(), first);
        EXPECT_EQ(neighbour_search_kept_bytes(), 0u);
        set_neighbour_search_kept_limit(-1);
        EXPECT_EQ(search(), first);
        EXPECT_EQ(neighbour_search_kept_bytes(), kept);
        set_neighbour_search_kept_limit(static_cast<long long>(kept) - 1);
        EXPECT_EQ(search(), first);
        EXPECT_EQ(neighbour_search_kept_bytes(), 0u);
        EXPECT_EQ(search(), first);
        EXPECT_EQ(neighbour_search_kept_bytes(), 0u);
      }).join();
    }
  }
}

// A thread keeps at most 256 MiB of work arrays unless told otherwise; a
// limit fixed holds until a negative one returns to that default.
TEST(calc_dist_angle, a_thread_keeps_256_mib_of_work_arrays_by_default) {
  struct restore_limit {
    ~restore_limit() { set_neighbour_search_kept_limit(-1); }
  } restore;
  const std::size_t mib256 = std::size_t{256} << 20;
  EXPECT_EQ(neighbour_search_kept_limit(), mib256);
  const struct {
    long long bytes;
    std::size_t in_force;
  } cases[] = {{0, 0}, {1, 1}, {static_cast<long long>(mib256) + 1, mib256 + 1}, {-1, mib256}, {1LL << 40, std::size_t{1} << 40}, {-7, mib256}};
  for (const auto& c : cases) {
    set_neighbour_search_kept_limit(c.bytes);
    EXPECT_EQ(neighbour_search_kept_limit(), c.in_force) << c.bytes;
  }
}

namespace {

// The bytes the allocator holds for the program.
long long allocated_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long long>(m.uordblks + m.hblkhd);
#endif
}

}  // namespace

// A search over millions of images (14,000 sites in F d -3 m, 12 A^3 a
// site) grows its arrays past the 256 MB a thread keeps: the thread gives
// them back. Allowed more, it keeps them, at least two sets of the images
// (nine numbers of 4 bytes each) and their Cartesian positions.
TEST(calc_dist_angle, a_search_past_256_mb_gives_its_arrays_back) {
  struct restore_limit {
    ~restore_limit() { set_neighbour_search_kept_limit(-1); }
  } restore;
  auto g = group("F d -3 m");
  const int n = 14000;
  const float a = std::cbrt(12.0f * static_cast<float>(n) * static_cast<float>(g->multiplicity));
  std::mt19937 gen(21);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<atom_type> sites;
  for (int k = 0; k < n; ++k) sites.push_back(atom("C" + std::to_string(k + 1), u(gen), u(gen), u(gen)));
  const atom_list atoms = list_of(sites);
  const crystal_cell c = cell(a, a, a);
  std::thread([&] {
    calc_dist_angle(3.0f, 0.0f, c, *g, atoms);
    ASSERT_FALSE(err_geom) << err_geom_message.str();
    const std::vector<int> first = coord_info.Coord_Num;
    EXPECT_EQ(neighbour_search_kept_bytes(), 0u);
    const long long before = allocated_bytes();
    set_neighbour_search_kept_limit(1LL << 40);
    calc_dist_angle(3.0f, 0.0f, c, *g, atoms);
    EXPECT_EQ(coord_info.Coord_Num, first);
    const std::size_t images = static_cast<std::size_t>(n) * static_cast<std::size_t>(g->multiplicity);
    const std::size_t kept = neighbour_search_kept_bytes();
    EXPECT_GT(kept, std::size_t{256} << 20);
    EXPECT_GE(kept, images * (2 * 36 + 12));
    // The bytes said are those the allocator holds for them (within 1 %).
    const double held = static_cast<double>(allocated_bytes() - before);
    EXPECT_NEAR(static_cast<double>(kept), held, 0.01 * held);
  }).join();
#if defined(__SANITIZE_ADDRESS__)
  // So on small searches, visited directly and binned: at a few kilobytes
  // only the sanitizer's allocator, which counts the bytes asked for, tells
  // exactly. Beside the arrays the allocator holds the store that holds them,
  // the same few hundred bytes for every search: every array is counted,
  // whatever its size (60 sites of P 1 and 30 of P 2_1/c, under the 64
  // candidates a centre's scratch starts with, and 300 of P 1 in a cube of
  // 21 A within 9 A, some 100 a centre).
  struct restore_direct {
    ~restore_direct() { set_neighbour_search_direct_limit(-1); }
  } direct;
  const auto held_beside = [](const structure& st, float dmax, int direct_limit) {
    auto gs = group(st.symbol);
    long long beside = -1;
    std::thread([&] {
      set_neighbour_search_direct_limit(direct_limit);
      set_neighbour_search_kept_limit(0);
      calc_dist_angle(dmax, 0.0f, st.cell, *gs, st.atoms);
      const long long before = allocated_bytes();
      set_neighbour_search_kept_limit(-1);
      calc_dist_angle(dmax, 0.0f, st.cell, *gs, st.atoms);
      const long long held = allocated_bytes() - before, kept = static_cast<long long>(neighbour_search_kept_bytes());
      EXPECT_GT(kept, 0);
      EXPECT_GE(held, kept);
      EXPECT_LE(held - kept, 2048);
      beside = held - kept;
    }).join();
    return beside;
  };
  const std::vector<structure> all = structures();
  ASSERT_EQ(all[6].symbol, "P 1");
  ASSERT_EQ(all[7].symbol, "P 1 21/c 1");
  std::vector<atom_type> dense;
  std::mt19937 draw(5);
  std::uniform_real_distribution<float> at(0.0f, 1.0f);
  for (int k = 0; k < 300; ++k) dense.push_back(atom("C" + std::to_string(k + 1), at(draw), at(draw), at(draw)));
  const structure cube{"P 1", cell(21, 21, 21), list_of(dense)};
  const long long beside = held_beside(all[6], 3.2f, 1 << 30);
  for (const int limit : {1 << 30, 0}) {
    SCOPED_TRACE(limit == 0 ? "binned" : "visited directly");
    EXPECT_EQ(held_beside(all[6], 3.2f, limit), beside);
    EXPECT_EQ(held_beside(all[7], 3.2f, limit), beside);
    EXPECT_EQ(held_beside(cube, 9.0f, limit), beside);
  }
#endif
}

TEST(calc_dist_angle, six_neighbours_in_translation_order_and_the_listing) {
  auto p1 = group("P 1");
  const crystal_cell k = cell(4, 4, 4);
  const atom_list one = list_of({atom("Fe1", 0, 0, 0)});
  const auto lines = lines_written([&](int u) { calc_dist_angle(4.1f, 0.0f, k, *p1, one, u); });
  ASSERT_EQ(coord_info.Coord_Num[0], 6);
  const std::vector<std::string> want_head = {
      "", "", "    " + std::string(67, '-'),
      "    Distances less than  4.1000  to atom: Fe1    0.0000  0.0000  0.0000", "    " + std::string(67, '-'), "", "",
      "", "", " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext", "", ""};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), want_head);
  EXPECT_EQ(lines[12], "    1   1   1  (Fe1  )-(Fe1  ):   4.0000   (-1  , 0  , 0  )   -1.0000  0.0000  0.0000");
  EXPECT_EQ(lines[17], "    1   1   1  (Fe1  )-(Fe1  ):   4.0000   ( 1  , 0  , 0  )    1.0000  0.0000  0.0000");
  EXPECT_EQ(lines.size(), 18u);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(coord_info.Dist[0][n], 4.0f);
  calc_dist_angle(3.9f, 3.9f, k, *p1, one);
  EXPECT_EQ(coord_info.Coord_Num[0], 0);
}

TEST(calc_dist_angle, every_translation_that_matters_is_searched) {
  // P-1, a = 10 A: the inversion image of (0.9, 1/2, 1/2) at (1.1, 1/2, 1/2)
  // needs the translation (2, 1, 1); the range nint(dmax/a + 1) = 1 missed it.
  auto g = group("P -1");
  const crystal_cell k = cell(10, 10, 10);
  const atom_list one = list_of({atom("Na", 0.9f, 0.5f, 0.5f)});
  calc_dist_angle(3.0f, 0.0f, k, *g, one);
  ASSERT_EQ(coord_info.Coord_Num[0], 1);
  EXPECT_NEAR(coord_info.Dist[0][0], 2.0f, 1e-5f);
  set_tdist_coordination(coord_info.max_coor, 3.0f, k, *g, one);
  ASSERT_EQ(coord_info.Coord_Num[0], 1);
  EXPECT_EQ(coord_info.N_Sym[0][0], 2);
  const auto pd = lines_written([&](int u) { print_distances(u, 3.0f, k, *g, one); });
  EXPECT_EQ(neighbour_lines(pd).size(), 1u);
}

TEST(calc_dist_angle, angles_operator_listing_and_too_many_neighbours) {
  auto p1 = group("P 1");
  const crystal_cell k = cell(4, 4, 4);
  const atom_list one = list_of({atom("LongName1", 0, 0, 0)});
  const auto lines = lines_written([&](int u) { calc_dist_angle(4.1f, 4.1f, k, *p1, one, u); });
  int pairs = 0;
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (lines[n].rfind("     Atm-1   Atm-2   Atm-3            d12 =", 0) == 0) {
      ++pairs;
      if (pairs == 1) {
        EXPECT_EQ(lines[n], "     Atm-1   Atm-2   Atm-3            d12 =  4.0000  d23 =  4.0000   d13 =  5.6569");
        EXPECT_EQ(lines[n + 1], "    (LongN)-(LongN)-(LongN):  90.000");
        EXPECT_EQ(lines[n + 2], "    (LongN)-(LongN)-(LongN):  45.000");
        EXPECT_EQ(lines[n + 3], "    (LongN)-(LongN)-(LongN):  45.000");
        EXPECT_EQ(lines[n + 4], "         (LongN) : -1.0000  0.0000  0.0000  (LongN) :  0.0000 -1.0000  0.0000");
      }
    }
  EXPECT_EQ(pairs, 15);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   -  Angles around atom: LongN  0.0000  0.0000  0.0000"),
            lines.end());
  // The operators combined with the inversion: 5 and 6, 7 and 8, then a blank line.
  auto mmm = group("P m m m");
  ASSERT_EQ(mmm->num_ops, 4);
  const auto ops = lines_written([&](int u) { calc_dist_angle(1.0f, 0.0f, k, *mmm, atom_list{}, u); });
  ASSERT_EQ(ops.size(), 5u);
  EXPECT_EQ(ops[1], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(ops[2].size(), 80u);
  EXPECT_EQ(ops[2].substr(0, 14), " => SYMM( 5): ");
  EXPECT_EQ(ops[2].substr(35, 14), " => SYMM( 6): ");
  EXPECT_EQ(ops[3].substr(35, 14), " => SYMM( 8): ");
  EXPECT_EQ(ops[4], std::string(80, ' '));
  auto pm1 = group("P -1");
  const auto one_op = lines_written([&](int u) { calc_dist_angle(1.0f, 0.0f, k, *pm1, atom_list{}, u); });
  ASSERT_EQ(one_op.size(), 4u);
  EXPECT_EQ(one_op[2].substr(0, 35), std::string(35, ' '));
  EXPECT_EQ(one_op[2].substr(35, 14), " => SYMM( 2): ");
  // A cell so small that the neighbours pass the capacity (125 for one atom at 2 A).
  const crystal_cell tiny = cell(0.5f, 0.5f, 0.5f);
  calc_dist_angle(2.0f, 0.0f, tiny, *p1, list_of({atom("Fe1", 0, 0, 0), atom("Fe2", 0.5f, 0.5f, 0.5f)}));
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(err_geom_message.str(), " => Too many distances around atom: Fe1");
  EXPECT_EQ(coord_info.Coord_Num[0], coord_info.max_coor);
  EXPECT_EQ(coord_info.Coord_Num[1], 0);
  // The coordination tables stop at their capacity too (they ran past it).
  allocate_coordination_type(2, 1, 0.0f, *std::make_unique<int>());
  set_tdist_coordination(10, 2.0f, tiny, *p1, list_of({atom("Fe1", 0, 0, 0), atom("Fe2", 0.5f, 0.5f, 0.5f)}));
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(coord_info.Coord_Num[0], 10);
  EXPECT_EQ(coord_info.Coord_Num[1], 0);
  init_err_geom();
}

TEST(calc_dist_angle_sigma, deviations_listing_and_restraint_file) {
  auto p1 = group("P 1");
  crystal_cell k;
  const vec3f sl{{0.01f, 0.01f, 0.01f}}, sa{};
  set_crystal_cell(vec3f{{4, 4, 4}}, vec3f{{90, 90, 90}}, k, std::nullopt, &sl, &sa);
  const atom_list one = list_of({atom("O", 0, 0, 0)});
  const std::string dir = ::testing::TempDir() + "atoms_restraints_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const auto lines = lines_written([&](int u) { calc_dist_angle_sigma(4.1f, 4.1f, k, *p1, one, u, 42); });
  std::filesystem::current_path(here);
  EXPECT_FALSE(err_geom) << err_geom_message.str();
  ASSERT_EQ(coord_info.Coord_Num[0], 6);
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(coord_info.Dist[0][n], 4.0f);
    EXPECT_NEAR(coord_info.S_Dist[0][n], 0.01f, 1e-6f);
    EXPECT_EQ(coord_info.N_Sym[0][n], 1);
  }
  EXPECT_EQ(lines[12], "    1   1   1  (  O  )-(  O  ): 4.000(10)     (-1  , 0  , 0  )   -1.00000  0.00000  0.00000");
  // The first pair of arms, (-1, 0, 0) and (0, -1, 0): a right angle with
  // sigma = 57.2958 sqrt(2 (0.01/4)^2 + (5.657 x 0.01 / 16)^2) = 0.29 degrees.
  const auto pair = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("     Atm-1   Atm-2   Atm-3", 0) == 0; });
  ASSERT_NE(pair, lines.end());
  // Fields of 21 columns and value texts of 12, blank-padded as written.
  EXPECT_EQ(*pair, "     Atm-1   Atm-2   Atm-3            d12 = 4.000(10)       d23 = 4.000(10)       d13 = 5.657(10)   ");
  EXPECT_EQ(*(pair + 1), "    (  O  )-(  O  )-(  O  ): 90.0(3)    ");
  EXPECT_EQ(*(pair + 2), "    (  O  )-(  O  )-(  O  ): 45.0(2)    ");
  std::ifstream in(dir + "/Talv_Restraints.tpcr");
  ASSERT_TRUE(in.good());
  std::vector<std::string> file;
  for (std::string l; std::getline(in, l);) file.push_back(l);
  ASSERT_GE(file.size(), 12u);
  EXPECT_EQ(file[0], " FILE with lines for soft distance and angle constraints (restraints).");
  EXPECT_EQ(file[11], "=> Help for possible angle restraints around atom O         ");
  const auto at = std::find(file.begin(), file.end(), "=> Total number of independent distances:     1");
  ASSERT_NE(at, file.end());
  int dfix = 0, afix = 0;
  for (const std::string& l : file) {
    dfix += l.rfind("DFIX ", 0) == 0;
    afix += l.rfind("AFIX ", 0) == 0;
  }
  EXPECT_EQ(dfix, 1);
  EXPECT_GE(afix, 1);
  std::string dline;
  for (const std::string& l : file)
    if (l.rfind("DFIX ", 0) == 0) dline = l;
  EXPECT_EQ(dline, padded("DFIX   4.00000  0.01000  O  O" + write_symtrans_code(1, vec3f{{-1, 0, 0}}), 132));
  // A file that cannot be written: err_geom, nothing searched.
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("Talv_Restraints.tpcr.d");
  std::filesystem::remove("Talv_Restraints.tpcr");
  std::filesystem::create_directory("Talv_Restraints.tpcr");
  calc_dist_angle_sigma(4.1f, 4.1f, k, *p1, one, std::nullopt, 42);
  std::filesystem::current_path(here);
  EXPECT_TRUE(err_geom);
  EXPECT_FALSE(unit_connected(42));
  std::filesystem::remove_all(dir);
  init_err_geom();
}

// Angle restraints: a line is a repeat of a stored one when its text up to
// and including the first "_" (the angle, its deviation, the centre and the
// first arm) is the same. Around Fe, the arms O10, O1 and O2 at right angles
// give three 45 degree angles at the first arm: O10-O2 repeats O10-O1, but
// O1-O2 is no repeat of O10-O1 (O1_ is not O10_).
TEST(calc_dist_angle_sigma, angle_restraint_repeats_compare_the_first_arm_with_its_underscore) {
  auto p1 = group("P 1");
  crystal_cell k;
  const vec3f sl{{0.01f, 0.01f, 0.01f}}, sa{};
  set_crystal_cell(vec3f{{10, 10, 10}}, vec3f{{90, 90, 90}}, k, std::nullopt, &sl, &sa);
  const atom_list atoms = list_of(
      {atom("Fe", 0, 0, 0), atom("O10", 0.8f, 0, 0), atom("O1", 0, 0.8f, 0), atom("O2", 0, 0, 0.8f)});
  const std::string dir = ::testing::TempDir() + "atoms_restraint_repeats_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  calc_dist_angle_sigma(2.5f, 2.5f, k, *p1, atoms, std::nullopt, 44);
  std::filesystem::current_path(here);
  EXPECT_FALSE(err_geom) << err_geom_message.str();
  std::ifstream in(dir + "/Talv_Restraints.tpcr");
  ASSERT_TRUE(in.good());
  std::vector<std::string> afix;
  std::string total;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("AFIX ", 0) == 0) afix.push_back(std::string(trim_right(l)));
    if (l.rfind("=> Total number of possible angle restraints:", 0) == 0) total = l;
  }
  EXPECT_EQ(total, "=> Total number of possible angle restraints:     2");
  ASSERT_EQ(afix.size(), 2u);
  // The arms are the images one cell back: their symmetry codes hold the "_".
  const std::string x = write_symtrans_code(1, vec3f{{-1, 0, 0}}), y = write_symtrans_code(1, vec3f{{0, -1, 0}}),
                    z = write_symtrans_code(1, vec3f{{0, 0, -1}});
  ASSERT_EQ(x.substr(0, 1), "_");
  EXPECT_EQ(afix[0].substr(afix[0].find("  Fe")), "  Fe  O10" + x + "  O1" + y);
  EXPECT_EQ(afix[1].substr(afix[1].find("  Fe")), "  Fe  O1" + y + "  O2" + z);
  std::filesystem::remove_all(dir);
  init_err_geom();
}

TEST(p1_dist, neighbours_independent_distances_and_matrix) {
  auto p1 = group("P 1");
  const crystal_cell k = cell(10, 10, 10);
  atoms_cell ac;
  allocate_atoms_cell(2, 1, 2.5f, ac);
  ac.noms[0] = "O1_1";
  ac.noms[1] = "O2_1";
  ac.xyz[1] = vec3f{{0.2f, 0, 0}};
  const auto lines = lines_written([&](int u) { p1_dist(2.5f, k, *p1, ac, u); });
  EXPECT_FALSE(err_geom);
  EXPECT_EQ(ac.neighb[0], 1);
  EXPECT_EQ(ac.neighb[1], 1);
  EXPECT_EQ(ac.neighb_atom[0][0], 2);
  EXPECT_NEAR(ac.distance[0][0], 2.0f, 1e-5f);
  EXPECT_EQ(ac.ndist, 1);
  EXPECT_EQ(ac.ddlab[0].view(), "O1  O2  ");
  const std::vector<std::string> tail(lines.end() - 11, lines.end() - 1);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(tail, (std::vector<std::string>{"", "", " -------------------", " Neighbouring matrix",
                                            " -------------------", "", "       1  2", "", "  1    0  1",
                                            "  2    1  0"}));
  ac.noms[0] = "O1";
  ac.noms[1] = "O2";
  p1_dist(2.5f, k, *p1, ac);
  EXPECT_EQ(ac.ndist, 2);
  // A shorter name part matches a stored half it is a prefix of: Fe_2 - O1_2
  // repeats Fe1_1 - O1_1.
  atoms_cell four;
  allocate_atoms_cell(4, 1, 2.5f, four);
  const char* names[] = {"Fe1_1", "O1_1", "Fe_2", "O1_2"};
  const float xs[] = {0.0f, 0.2f, 0.5f, 0.7f};
  for (int n = 0; n < 4; ++n) {
    four.noms[static_cast<std::size_t>(n)] = names[n];
    four.xyz[static_cast<std::size_t>(n)] = vec3f{{xs[n], 0, 0}};
  }
  p1_dist(2.5f, k, *p1, four);
  EXPECT_EQ(four.ndist, 1);
  four.noms[2] = "Fe2_2";  // no longer a prefix
  p1_dist(2.5f, k, *p1, four);
  EXPECT_EQ(four.ndist, 2);
  // The neighbour limit: 0 at 0.5 A, so the first neighbour is an error.
  ac.xyz[1] = vec3f{{0.04f, 0, 0}};
  p1_dist(0.5f, k, *p1, ac);
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(err_geom_message.str(), "Too many connected atoms! in sub. P1_dist");
  init_err_geom();
}

TEST(p1_dist, connection_matrix_of_more_than_24_atoms) {
  auto p1 = group("P 1");
  const crystal_cell k = cell(100, 10, 10);
  atoms_cell ac;
  allocate_atoms_cell(26, 1, 2.0f, ac);
  for (int i = 0; i < 26; ++i) {
    ac.noms[static_cast<std::size_t>(i)] = "C" + std::to_string(i + 1);
    ac.xyz[static_cast<std::size_t>(i)] = vec3f{{0.03f * static_cast<float>(i), 0.5f, 0.5f}};
  }
  const auto lines = lines_written([&](int u) { p1_dist(2.0f, k, *p1, ac, u); });
  EXPECT_FALSE(err_geom);
  std::string head = "     ", tail = "     ";
  for (int n = 1; n <= 24; ++n) head += ffmt("(i3)", n).substr(0, 3);
  tail += " 25 26";
  const auto at = std::find(lines.begin(), lines.end(), head);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), tail);
  EXPECT_EQ(*(at + 2), "");
  EXPECT_EQ(*(at + 3), "  1  " + std::string(24 * 3, ' ').replace(0, 0, "").substr(0, 0) +
                           [] { std::string z; for (int n = 0; n < 24; ++n) z += "  0"; return z; }());
  EXPECT_EQ(*(at + 4), "       0  0");
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines.size() - static_cast<std::size_t>(at - lines.begin()), 3u + 2u * 26u + 1u);
}

TEST(calc_dist_angle_sigma, arms_longer_than_the_angle_limit_and_hexagonal_operator_indices) {
  // a = b = 4, c = 5: the four neighbours at 4 A are arms, the two at 5 A are not.
  auto p1 = group("P 1");
  const crystal_cell k = cell(4, 4, 5);
  const atom_list one = list_of({atom("O", 0, 0, 0)});
  const auto lines = lines_written([&](int u) { calc_dist_angle_sigma(5.1f, 4.5f, k, *p1, one, u); });
  ASSERT_EQ(coord_info.Coord_Num[0], 6);
  const auto pairs = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("     Atm-1   Atm-2   Atm-3", 0) == 0;
  });
  EXPECT_EQ(pairs, 6);
  const auto plain = lines_written([&](int u) { calc_dist_angle(5.1f, 4.5f, k, *p1, one, u); });
  EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                          [](const std::string& l) { return l.rfind("     Atm-1   Atm-2   Atm-3", 0) == 0; }),
            6);
  // In a group on hexagonal axes the operator index comes from the hexagonal
  // reference rotations (25 to 36): the threefold axis of P 3 is not 0 there.
  auto p3 = group("P 3");
  const crystal_cell hex = cell(5, 5, 6, 90, 90, 120);
  const atom_list a = list_of({atom("Si", 0.2f, 0.1f, 0.0f)});
  const std::string dir = ::testing::TempDir() + "atoms_hex_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  calc_dist_angle_sigma(3.0f, 0.0f, hex, *p3, a, std::nullopt, 43);
  std::filesystem::current_path(here);
  EXPECT_FALSE(err_geom) << err_geom_message.str();
  std::ifstream in(dir + "/Talv_Restraints.tpcr");
  std::vector<std::string> list_lines;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("  Si    Si  ", 0) == 0) list_lines.push_back(l);
  ASSERT_FALSE(list_lines.empty());
  for (const std::string& l : list_lines) {
    const int index = std::stoi(l.substr(12, 5));
    EXPECT_GE(std::abs(index), 25) << l;
    EXPECT_LE(std::abs(index), 36) << l;
  }
  std::filesystem::remove_all(dir);
}
