// The evaluation's line bookkeeping, the line listing with its figures of
// merit and the cell arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_trials.h"

using namespace plinnar;

namespace {

using triple = std::array<int, 3>;

std::vector<triple> enumerate(int stage, int hm, int km, int lm) {
  quad_form f{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
  std::vector<triple> out;
  int h = 0, k = 0, l = 0, more = 1;
  float q = -1;
  for (int guard = 0; guard < 100000; ++guard) {
    const float before = q;
    pw50(f, stage, hm, km, lm, h, k, l, q, more);
    if (!more) {
      EXPECT_EQ(q, before);
      break;
    }
    EXPECT_FLOAT_EQ(q, calc_sin2(f, stage, h, k, l));
    out.push_back({h, k, l});
  }
  return out;
}

}  // namespace

TEST(PlinnarLines, EnumerationOrders) {
  EXPECT_EQ(enumerate(1, 2, 2, 2), (std::vector<triple>{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0},
                                                        {1, 1, 1}, {2, 1, 1}, {2, 2, 1}, {2, 2, 2}}));
  EXPECT_EQ(enumerate(5, 1, 0, 1), (std::vector<triple>{{1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {-1, 0, 1}}));
  EXPECT_EQ(enumerate(2, 1, 1, 1), (std::vector<triple>{{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}}));
  EXPECT_EQ(enumerate(3, 1, 1, 1).size(), 7u);
  // Triclinic: one of each Friedel pair of the box, none twice.
  const auto tri = enumerate(6, 2, 2, 2);
  std::set<triple> seen;
  for (const auto& t : tri) {
    EXPECT_TRUE(seen.insert(t).second);
    EXPECT_EQ(seen.count({-t[0], -t[1], -t[2]}), 0u);
  }
  EXPECT_EQ(tri.size(), (5u * 5u * 5u - 1u) / 2u);
  // Monoclinic: both signs of h when l > 0, only h >= 0 when l = 0.
  const auto mono = enumerate(5, 2, 1, 2);
  EXPECT_EQ(mono.size(), 5u + 2u * (2u * 5u));
}

TEST(PlinnarLines, EquivalenceAndMatching) {
  EXPECT_TRUE(equivalent(2, 5, 0, 1, 4, 3, 1));
  EXPECT_TRUE(equivalent(1, 3, 0, 0, 2, 2, 1));
  EXPECT_FALSE(equivalent(3, 3, 0, 0, 2, 2, 1));
  EXPECT_FALSE(equivalent(5, 1, 0, 1, -1, 0, 1));
  EXPECT_TRUE(equivalent(6, 1, -1, 1, 1, -1, 1));
  EXPECT_TRUE(equivalent(6, 0, 2, 2, 0, 2, 2));
  EXPECT_TRUE(equivalent(6, 0, 1, 1, 0, -1, -1));
  EXPECT_FALSE(equivalent(6, 0, 1, 1, 0, 1, -1));
  line_list list;
  float q = 0.25f;
  pw53(q, list, 0, 5, 0, 1, 2);
  EXPECT_EQ(q, -0.25f);  // a new entry comes back negated
  EXPECT_EQ(list.single[1], 1);
  q = 0.25f;
  pw53(q, list, 1, 4, 3, 1, 2);  // same value, equivalent: stays single
  EXPECT_EQ(q, 0.25f);
  EXPECT_EQ(list.single[1], 1);
  pw53(q, list, 1, 5, 0, 0, 3);  // same value, not equivalent for orthorhombic
  EXPECT_EQ(list.single[1], 0);
  int same = -1;
  pw80(0.25f, list, 1, 4, 3, 1, 2, same);
  EXPECT_EQ(same, 1);
  pw80(0.25f, list, 1, 1, 0, 0, 2, same);
  EXPECT_EQ(same, 0);
  pw80(0.26f, list, 1, 5, 0, 1, 2, same);
  EXPECT_EQ(same, 0);
  // pw51: the first line in index order within the tolerance; q at SSQTL uses D2.
  const float obs[4] = {0, 0.0497f, 0.0503f, 0.0500f};
  float m = -1;
  int found = -1;
  pw51(0.05f, obs, 3, 0.05f, 0.0001f, 0.0004f, m, found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(m, 0.0497f);
  pw51(0.04995f, obs, 3, 0.05f, 0.0001f, 0.0004f, m, found);
  EXPECT_EQ(m, 0.05f);
  pw51(0.2f, obs, 3, 0.05f, 0.0001f, 0.0004f, m, found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(m, 0.05f);
}

TEST(PlinnarMerit, FiguresOfThePublishedDefinitions) {
  EXPECT_EQ(de_wolff_m(0.1f, 0.00005f, 37), 27);
  EXPECT_NEAR(smith_snyder_f(20, 0.03f, 37), 18.518f, 0.0005f);
  EXPECT_EQ(ffmt("(F5.0)", smith_snyder_f(20, 0.03f, 37)), "  19.\n");
  EXPECT_EQ(ffmt("(F5.0)", 35.2f + 0.5f), "  36.\n");
}

namespace {

struct listing {
  plinnar_io io;
  int merit = -1, unindexed = -1, again = -1;
  merit_figures fig;
};

listing run_p56w(const std::vector<float>& obs, const std::vector<std::array<float, 4>>& entries, int n20, int n30,
                 int nall, int cnd_flag = 0, int out_flag = 1) {
  listing r;
  float o[101] = {};
  std::string labels[101];
  for (std::size_t i = 0; i < obs.size(); ++i) o[i + 1] = obs[i], labels[i + 1] = "    ";
  line_list list;
  for (std::size_t j = 0; j < entries.size(); ++j) {
    list.value[j + 1] = entries[j][0];
    list.h[j + 1] = int(entries[j][1]), list.k[j + 1] = int(entries[j][2]), list.l[j + 1] = int(entries[j][3]);
    list.single[j + 1] = 1;
  }
  const int n = int(obs.size());
  const float q20 = n >= 20 ? o[20] : 0, q30 = n >= 30 ? o[30] : 0, q_last = o[n];
  p56w(o, list, n, int(entries.size()), r.io, 0.0002f, 0.05f, 0.0004f, 1.5406f, labels, n20, n30, nall, q20, q30,
       q_last, r.merit, r.unindexed, cnd_flag, out_flag, r.again, &r.fig);
  return r;
}

}  // namespace

TEST(PlinnarMerit, ListingFewLines) {
  // Cubic A = 0.01: 100, 110, 111 observed; 0.035 unindexed; 200 observed;
  // the list comes unsorted.
  const auto r = run_p56w({0.0101f, 0.0199f, 0.0300f, 0.0350f, 0.0400f},
                          {{0.04f, 2, 0, 0}, {0.01f, 1, 0, 0}, {0.03f, 1, 1, 1}, {0.02f, 1, 1, 0}, {0.05f, 2, 1, 0}}, 0,
                          0, 4);
  const std::string& out = r.io.out;
  EXPECT_NE(out.find("    H   K   L SST-OBS  SST-CALC   DELTA   2TH-OBS 2TH-CALC D-OBS   FREE PARAM.\n"),
            std::string::npos);
  EXPECT_NE(out.find("    1   0   0 0.010100 0.010000  0.000100  11.536  11.478  7.6648            \n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("    1   1   0 0.019900 0.020000 -0.000100  16.219  16.260  5.4605"), std::string::npos);
  EXPECT_NE(out.find("              0.035000                     21.565          4.1174            \n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("    2   1   0          0.050000                    25.842\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" NUMBER OF OBS. LINES =    5\n NUMBER OF CALC. LINES =    5\n"), std::string::npos);
  EXPECT_EQ(out.find(" M( 20)"), std::string::npos);  // fewer than 20 lines: the range of all only
  EXPECT_NE(out.find(" M(  5)="), std::string::npos);
  EXPECT_NE(out.find(ffmt("(' M-TEST=',I5,' UNINDEXED IN THE TEST=',I5)", r.merit, 1) + "\n\n"), std::string::npos);
  EXPECT_NE(out.find("  M  CF.  P.M. DE WOLFF"), std::string::npos);
  EXPECT_NE(out.find("     1  LINES ARE UNINDEXED \n"), std::string::npos);
  EXPECT_TRUE(r.fig.all.evaluated);
  EXPECT_FALSE(r.fig.r20.evaluated);
  EXPECT_EQ(r.fig.all.n_indexed, 4);
  EXPECT_NEAR(r.fig.all.eps, (0.0001f + 0.0001f) / 4, 1e-7);
  EXPECT_EQ(r.merit, de_wolff_m(0.04f, r.fig.all.eps, 4));
  EXPECT_EQ(r.unindexed, 1);
  EXPECT_EQ(r.fig.total_unindexed, 1);
  EXPECT_TRUE(r.io.cnd.empty());
  EXPECT_TRUE(r.io.info_window.empty());
}

TEST(PlinnarMerit, MergeRules) {
  // Two entries near one observed line: the farther one is unobserved.
  const auto r = run_p56w({0.0200f, 0.0400f}, {{0.0199f, 1, 1, 0}, {0.02005f, 0, 1, 1}, {0.04f, 2, 0, 0}}, 0, 0, 3);
  EXPECT_NE(r.io.out.find("    1   1   0          0.019900"), std::string::npos) << r.io.out;
  EXPECT_NE(r.io.out.find("    0   1   1 0.020000 0.020050"), std::string::npos);
  // An observed line exactly at SSQTL takes D1 here: 0.0003 off is unindexed.
  const auto s = run_p56w({0.0200f, 0.0500f}, {{0.0201f, 1, 1, 0}, {0.0503f, 2, 1, 0}}, 0, 0, 2);
  EXPECT_EQ(s.fig.all.n_indexed, 1);
  EXPECT_EQ(s.unindexed, 1);
  // An empty list: every observed line unindexed, no figure.
  const auto e = run_p56w({0.01f, 0.02f}, {}, 0, 0, 0);
  EXPECT_EQ(e.fig.total_unindexed, 2);
  EXPECT_EQ(e.merit, 0);
  EXPECT_EQ(e.io.out.find(" M("), std::string::npos);
}

TEST(PlinnarMerit, RangesAndPrintAgain) {
  // 25 lines of a cubic cell (A = 0.001), each off by 0.00004: ranges 20 and all.
  std::vector<float> obs;
  std::vector<std::array<float, 4>> list;
  const int sums[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 29};
  for (int s : sums) {
    obs.push_back(0.001f * float(s) + 0.00004f);
    list.push_back({0.001f * float(s), float(s), 0, 0});
  }
  auto r = run_p56w(obs, list, 20, 0, 25, 0, 1);
  EXPECT_TRUE(r.fig.r20.evaluated);
  EXPECT_FALSE(r.fig.r30.evaluated);
  EXPECT_TRUE(r.fig.all.evaluated);
  EXPECT_EQ(r.merit, r.fig.r20.M);
  EXPECT_EQ(r.fig.r20.M, de_wolff_m(obs[19], r.fig.r20.eps, 20));
  EXPECT_NEAR(r.fig.r20.eps, 0.00004f, 1e-7);
  EXPECT_EQ(r.again, 1);  // M >= 6, no unindexed line
  EXPECT_NE(r.io.out.find(" M( 20)="), std::string::npos);
  EXPECT_NE(r.io.out.find(" M( 25)="), std::string::npos);
  EXPECT_NE(r.io.out.find(" F 25 ="), std::string::npos);
  // With the condensed listing on, the flag is cleared and the blocks go there too.
  auto c = run_p56w(obs, list, 20, 0, 25, 1, 1);
  EXPECT_EQ(c.again, 0);
  EXPECT_FALSE(c.io.cnd.empty());
  EXPECT_FALSE(c.io.info_window.empty());
  // Many possible lines: M20 below 6 and no print-again.
  auto low = run_p56w(obs, list, 20000, 0, 25000, 0, 1);
  EXPECT_LT(low.fig.r20.M, 6);
  EXPECT_EQ(low.again, 0);
}

TEST(PlinnarCell, Pw83EdgeCases) {
  float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0, v = 0;
  int ok = 0;
  pw83(quad_form{0.0148f}, 1.5406f, 1, a, b, c, al, be, ga, 25, 2000, ok, v);
  EXPECT_EQ(ok, 1);
  EXPECT_NEAR(a, 6.3318f, 0.0001f);
  pw83(quad_form{0.02f, 0.03f, 0.04f, 0.0f}, 1.5406f, 5, a, b, c, al, be, ga, 25, 2000, ok, v);
  EXPECT_EQ(be, 1.570796f);
  float J[36] = {}, Cinv[36] = {};
  float sa, sb, sc, sal, sbe, sga, vol;
  pw52(4, 10, 5, 0, 1.5406f, Cinv, J, a, b, c, al, be, ga, sa, sb, sc, sal, sbe, sga, vol);
  EXPECT_EQ(ffmt("(F10.6)", be), " 90.000015\n");
  EXPECT_EQ(al, 90.0f);
  // cos alpha* = 1.0001 fails; cos gamma* alone is not tested against 1.
  const float B = 0.02f, C = 0.03f;
  quad_form bad{0.01f, B, C, 0, 0, 2.0f * 1.0001f * std::sqrt(B * C)};
  pw83(bad, 1.5406f, 6, a, b, c, al, be, ga, 25, 2000, ok, v);
  EXPECT_EQ(ok, 0);
  // Limits: volume over VOL (the volume is still stored), an edge over CEM.
  quad_form tri{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
  pw83(tri, 1.5406f, 6, a, b, c, al, be, ga, 25, 2000, ok, v);
  EXPECT_EQ(ok, 1);
  const float volume = v;
  pw83(tri, 1.5406f, 6, a, b, c, al, be, ga, 25, volume * 0.99f, ok, v);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(v, volume);
  pw83(tri, 1.5406f, 6, a, b, c, al, be, ga, 6.0f, 2000, ok, v);
  EXPECT_EQ(ok, 0);
  // Hexagonal volume.
  a = 3, c = 5;
  pw52(2, 10, 4, 0, 1.5406f, Cinv, J, a, b, c, al, be, ga, sa, sb, sc, sal, sbe, sga, vol);
  EXPECT_NEAR(vol, 38.97f, 0.005f);
  EXPECT_EQ(ga, 120.0f);
  EXPECT_EQ(b, 3.0f);
}

// The standard deviations by stage: with a unit derivative matrix and an
// inverse normal matrix diag(1, 4, 9, 16, 25, 36), one degree of freedom and
// 4 sqrt(s2) / lambda^2 = 1, sigma_i = i, so each edge and angle shows which
// sigma it took; the angles in degrees, the volume of the stage's cell.
TEST(PlinnarCell, StandardDeviationsAndVolumeByStage) {
  float J[36] = {}, Cinv[36] = {};
  for (int i = 1; i <= 6; ++i) {
    at6(J, i, i) = 1.0f;
    at6(Cinv, i, i) = static_cast<float>(i * i);
  }
  constexpr float deg = 57.2957993f;
  struct row {
    int stage, n;
    float sig_b, sig_c, sig_al, sig_be, sig_ga, b, gamma;
  };
  const row rows[] = {
      {1, 1, 1, 1, 0, 0, 0, 4, 90},             // cubic: b = c = a
      {2, 2, 1, 2, 0, 0, 0, 4, 90},             // tetragonal: b = a, sig_b = sig_a
      {3, 3, 2, 3, 0, 0, 0, 5, 90},             // orthorhombic
      {4, 2, 1, 2, 0, 0, 0, 4, 120},            // hexagonal
      {5, 4, 2, 3, 0, 4 * deg, 0, 5, 90},       // monoclinic
      {6, 6, 2, 3, 4 * deg, 5 * deg, 6 * deg, 5, 70},  // triclinic
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.stage);
    float a = 4, b = 5, c = 6, al = 1.4f, be = 1.8f, ga = 70 / deg;
    float sa = -1, sb = -1, sc = -1, sal = -1, sbe = -1, sga = -1, vol = 0;
    pw52(r.n, r.n + 1, r.stage, 1.0f, 2.0f, Cinv, J, a, b, c, al, be, ga, sa, sb, sc, sal, sbe, sga, vol);
    EXPECT_FLOAT_EQ(sa, 1.0f);
    EXPECT_FLOAT_EQ(sb, r.sig_b);
    EXPECT_FLOAT_EQ(sc, r.stage == 1 ? 1.0f : r.sig_c);
    EXPECT_FLOAT_EQ(sal, r.sig_al);
    EXPECT_FLOAT_EQ(sbe, r.sig_be);
    EXPECT_FLOAT_EQ(sga, r.sig_ga);
    EXPECT_FLOAT_EQ(b, r.b);
    if (r.stage == 1) {
      EXPECT_FLOAT_EQ(c, 4.0f);
    }
    EXPECT_NEAR(ga, r.gamma, 1e-4f);
    const float cc = r.stage == 1 ? 4.0f : 6.0f;
    const float rad = 0.0174532998f;
    float want = a * b * cc;
    if (r.stage == 4) want = 0.866025388f * a * a * cc;
    if (r.stage == 5) want = a * b * cc * std::sin(rad * 1.8f * deg);
    if (r.stage == 6) {
      const float x = std::cos(1.4f), y = std::cos(1.8f), z = std::cos(70 * rad);
      want = a * b * cc * std::sqrt(1 - x * x - y * y - z * z + 2 * x * y * z);
    }
    EXPECT_NEAR(vol, want, 1e-3f * want);
  }
  // An exact fit (as many single-indexed lines as parameters): no deviation.
  float a = 4, b = 5, c = 6, al = 0, be = 0, ga = 0, sa = -1, sb = -1, sc = -1, sal = -1, sbe = -1, sga = -1, vol = 0;
  pw52(2, 2, 2, 4.0f, 2.0f, Cinv, J, a, b, c, al, be, ga, sa, sb, sc, sal, sbe, sga, vol);
  EXPECT_EQ(sa, 0.0f);
  EXPECT_EQ(sb, 0.0f);
  EXPECT_EQ(sc, 0.0f);
}

TEST(PlinnarCell, NormalEquationsCount) {
  line_list list;
  const int idx[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for (int e = 1; e <= 4; ++e) {
    list.h[e] = idx[e - 1][0], list.k[e] = idx[e - 1][1], list.l[e] = idx[e - 1][2];
    list.value[e] = 0.01f * e;
    list.single[e] = 1;
  }
  float m[36], rhs[7];
  int n_eq = -1;
  pw55(list, 3, 3, m, rhs, n_eq);
  EXPECT_EQ(n_eq, 0);  // three equations, three parameters
  pw55(list, 4, 3, m, rhs, n_eq);
  EXPECT_EQ(n_eq, 4);
  EXPECT_EQ(at6(m, 1, 1), 2.0f);
  EXPECT_EQ(at6(m, 1, 2), 1.0f);
  EXPECT_EQ(at6(m, 2, 1), 1.0f);
  list.single[4] = 0;
  pw55(list, 4, 3, m, rhs, n_eq);
  EXPECT_EQ(n_eq, 0);
  float ss = -1;
  int ns = -1;
  pw71(list, 3, 4, quad_form{0.01f, 0.02f, 0.02f}, ss, ns);
  EXPECT_EQ(ns, 3);
  EXPECT_NEAR(ss, 0.0001f, 1e-9);
}

TEST(PlinnarCell, NormalEquationsWithAnEmptyCrossTerm) {
  // Stage 6 equations where no single-indexed line carries hl or kl (their
  // rows are empty): those terms are taken as 0, the other four solved.
  const quad_form t{0.021f, 0.0115f, 0.0062f, 0, -0.0039f, 0};
  line_list list;
  const int idx[8][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 2}, {1, 1, 0}, {-1, 1, 0}, {0, 2, 0}, {1, 2, 0}};
  for (int e = 1; e <= 8; ++e) {
    list.h[e] = idx[e - 1][0], list.k[e] = idx[e - 1][1], list.l[e] = idx[e - 1][2];
    list.value[e] = calc_sin2(t, 6, list.h[e], list.k[e], list.l[e]);
    list.single[e] = 1;
  }
  float m[36], rhs[7];
  int n_eq = 0, ok = 0;
  pw55(list, 8, 6, m, rhs, n_eq);
  ASSERT_EQ(n_eq, 8);
  float plain[36], plain_rhs[7];
  std::copy(m, m + 36, plain), std::copy(rhs, rhs + 7, plain_rhs);
  pw84(plain, 6, plain_rhs, ok);
  EXPECT_EQ(ok, 0);  // the full system is singular
  solve_normal_equations(m, 6, rhs, ok);
  ASSERT_EQ(ok, 1);
  const float want[7] = {0, t.A, t.B, t.C, 0, t.hk, 0};
  for (int p = 1; p <= 6; ++p) EXPECT_NEAR(rhs[p], want[p], 1e-6f) << p;
  for (int p = 1; p <= 6; ++p) {
    EXPECT_EQ(at6(m, 4, p), 0.0f);
    EXPECT_EQ(at6(m, p, 6), 0.0f);
  }
  // The solved block holds its inverse: N N^-1 = 1 over A, B, C and hk.
  float n_m[36], n_rhs[7];
  pw55(list, 8, 6, n_m, n_rhs, n_eq);
  const int kept[4] = {1, 2, 3, 5};
  for (int i : kept)
    for (int j : kept) {
      float sum = 0;
      for (int k : kept) sum += at6(n_m, i, k) * at6(m, k, j);
      EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-4f) << i << "," << j;
    }
  // An empty square term still leaves the system singular.
  for (int e = 1; e <= 8; ++e) list.l[e] = 0;
  pw55(list, 8, 6, m, rhs, n_eq);
  solve_normal_equations(m, 6, rhs, ok);
  EXPECT_EQ(ok, 0);
}

// The printed triclinic cell (F10.6) gives back the refined form's own
// sin**2 theta to 1e-6 on generated cells, angles within 0.03 degree of 90
// included (the single-precision conversion takes those as right angles).
TEST(PlinnarCell, PrintedTriclinicCellReproducesTheForm) {
  const double lam = 1.5406, rad = 3.14159265358979323846 / 180.0;
  const std::array<std::array<double, 6>, 5> cells = {{{5.1013, 6.2044, 7.3027, 85.12, 97.34, 102.41},
                                                       {6.4419, 7.0231, 8.1152, 101.23, 93.71, 89.42},
                                                       {4.9120, 5.8833, 6.7741, 90.02, 89.99, 96.40},
                                                       {7.2200, 7.9010, 9.3300, 89.985, 104.2, 90.01},
                                                       {3.9900, 8.1200, 8.4500, 70.50, 80.25, 89.99}}};
  auto det3 = [](const double (&m)[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[1][2]) - m[0][1] * (m[0][1] * m[2][2] - m[1][2] * m[0][2]) +
           m[0][2] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]);
  };
  for (const auto& p : cells) {
    // The reciprocal metric of the cell, as the form's coefficients (K = 4 / lambda**2).
    const double ca = std::cos(p[3] * rad), cb = std::cos(p[4] * rad), cg = std::cos(p[5] * rad);
    const double G[3][3] = {{p[0] * p[0], p[0] * p[1] * cg, p[0] * p[2] * cb},
                            {p[0] * p[1] * cg, p[1] * p[1], p[1] * p[2] * ca},
                            {p[0] * p[2] * cb, p[1] * p[2] * ca, p[2] * p[2]}};
    const double det = det3(G);
    const double s = lam * lam / 4 / det;
    quad_form f{};
    f.A = static_cast<float>(s * (G[1][1] * G[2][2] - G[1][2] * G[1][2]));
    f.B = static_cast<float>(s * (G[0][0] * G[2][2] - G[0][2] * G[0][2]));
    f.C = static_cast<float>(s * (G[0][0] * G[1][1] - G[0][1] * G[0][1]));
    f.hk = static_cast<float>(2 * s * (G[0][2] * G[1][2] - G[0][1] * G[2][2]));
    f.hl = static_cast<float>(2 * s * (G[0][1] * G[1][2] - G[0][2] * G[1][1]));
    f.kl = static_cast<float>(2 * s * (G[0][1] * G[0][2] - G[0][0] * G[1][2]));
    double cell[7];
    ASSERT_TRUE(triclinic_cell_exact(f, static_cast<float>(lam), cell));
    double printed[6];
    for (int k = 0; k < 6; ++k) printed[k] = std::stod(ffmt("(F10.6)", static_cast<float>(cell[k])));
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(printed[k], p[k], k < 3 ? 2e-5 : 1e-3) << k;
    // sin**2 theta of the printed cell against the form's, over the low lines.
    const double pa = std::cos(printed[3] * rad), pb = std::cos(printed[4] * rad), pg = std::cos(printed[5] * rad);
    const double M[3][3] = {{printed[0] * printed[0], printed[0] * printed[1] * pg, printed[0] * printed[2] * pb},
                            {printed[0] * printed[1] * pg, printed[1] * printed[1], printed[1] * printed[2] * pa},
                            {printed[0] * printed[2] * pb, printed[1] * printed[2] * pa, printed[2] * printed[2]}};
    const double md = det3(M);
    double worst = 0;
    for (int h = 0; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l) {
          const double x[3] = {double(h), double(k), double(l)};
          // x' adj(M) x / det(M) = 1/d**2
          const double adj[3][3] = {{M[1][1] * M[2][2] - M[1][2] * M[1][2], M[0][2] * M[1][2] - M[0][1] * M[2][2],
                                     M[0][1] * M[1][2] - M[0][2] * M[1][1]},
                                    {0, M[0][0] * M[2][2] - M[0][2] * M[0][2], M[0][1] * M[0][2] - M[0][0] * M[1][2]},
                                    {0, 0, M[0][0] * M[1][1] - M[0][1] * M[0][1]}};
          const double q = (x[0] * x[0] * adj[0][0] + x[1] * x[1] * adj[1][1] + x[2] * x[2] * adj[2][2] +
                            2 * x[0] * x[1] * adj[0][1] + 2 * x[0] * x[2] * adj[0][2] + 2 * x[1] * x[2] * adj[1][2]) /
                           md;
          worst = std::max(worst, std::fabs(lam * lam / 4 * q - calc_sin2(f, 6, h, k, l)));
        }
    EXPECT_LT(worst, 1e-6) << p[0];
  }
}
