#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_rippw.h"

using namespace lumbrix;

namespace {

struct rippw_setup {
  coef_grid g;
  rippw_setup(int n, int ncell) {
    reset_records();
    fill_sintab();
    srch.NCELL = ncell;
    cella.CELPAR = {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
    EXPECT_TRUE(make_grid(g, n, n, n));
  }
  void set(int i, int j, int k, float v) { g(i, j, k) = {v, 0.0f}; }
};

void set_reflections(const std::vector<std::array<int, 3>>& hkl) {
  eref.IHR.clear();
  eref.IKR.clear();
  eref.ILR.clear();
  for (const auto& r : hkl) {
    eref.IHR.push_back(static_cast<std::int16_t>(r[0]));
    eref.IKR.push_back(static_cast<std::int16_t>(r[1]));
    eref.ILR.push_back(static_cast<std::int16_t>(r[2]));
  }
}

// What the refinement reads back: DV (A, -B), its modulus and whole-degree phase.
void read_back(const coef_grid& g, int h, int k, int l, float dv, float& modulus, int& phase) {
  const auto c = wrapped(g, h, k, l);
  const float a = dv * c.real(), b = -dv * c.imag();
  modulus = std::sqrt(a * a + b * b);
  phase = nint(57.3f * std::atan2(b, a));
}

int wrap360(int p) { return ((p % 360) + 360) % 360; }

}  // namespace

TEST(LumbrixRippw, OneAtomGivesModulusDvWAndPhaseMinus360HX) {
  rippw_setup s(8, 4);
  // A single spike of height 6 at grid point (3, 1, 5) of the 8-point grid.
  s.set(3, 1, 5, 6.0f);
  const std::vector<std::array<int, 3>> hkl = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {-2, 1, -1}, {3, -1, 2}, {0, 0, 0}};
  set_reflections(hkl);
  rippw(s.g, static_cast<int>(hkl.size()));
  EXPECT_FLOAT_EQ(srch.ROMAX, 6.0f);
  EXPECT_FLOAT_EQ(srch.ROAVE, 6.0f / 512.0f);
  EXPECT_NEAR(srch.ROSIG, std::sqrt(36.0f / 512.0f - std::pow(6.0f / 512.0f, 2.0f)), 1e-6f);
  const float dv = 2.0f / 512.0f;
  const float x0 = 3.0f / 8.0f, y0 = 1.0f / 8.0f, z0 = 5.0f / 8.0f;
  for (const auto& r : hkl) {
    float f = 0;
    int phi = 0;
    read_back(s.g, r[0], r[1], r[2], dv, f, phi);
    EXPECT_NEAR(f, dv * 6.0f, 1e-5f) << r[0] << r[1] << r[2];
    const int expect = wrap360(-nint(360.0f * (r[0] * x0 + r[1] * y0 + r[2] * z0)));
    EXPECT_EQ(wrap360(phi), expect) << r[0] << r[1] << r[2];
  }
  // Points that are no reflection stay zero.
  EXPECT_EQ(s.g(2, 2, 2), std::complex<float>(0.0f, 0.0f));
  EXPECT_EQ(s.g(3, 1, 5), std::complex<float>(0.0f, 0.0f));
}

TEST(LumbrixRippw, ParabolaPlacesThePeakBetweenGridPointsAndAcrossTheOrigin) {
  rippw_setup s(8, 2);
  // Samples of 10 - (u - 0.25)^2 along x about grid point 4: the vertex is at 4.25.
  s.set(3, 2, 2, 8.4375f);
  s.set(4, 2, 2, 9.9375f);
  s.set(5, 2, 2, 9.4375f);
  // Samples of 9 - (u + 0.25)^2 along z about grid point 0 (neighbour 7 wraps):
  // the vertex at -0.25 lies just below 1 after reduction.
  s.set(6, 6, 7, 8.4375f);
  s.set(6, 6, 0, 8.9375f);
  s.set(6, 6, 1, 7.4375f);
  const peak_model m = rippw_peaks(s.g);
  ASSERT_EQ(m.nmax, 2);
  ASSERT_EQ(m.npk(), 2);
  EXPECT_FLOAT_EQ(m.HPK[0], 9.9375f);
  EXPECT_NEAR(m.XPK[0], 4.25f / 8.0f, 1e-6f);
  EXPECT_NEAR(m.YPK[0], 0.25f, 1e-6f);
  EXPECT_NEAR(m.ZPK[0], 0.25f, 1e-6f);
  EXPECT_FLOAT_EQ(m.HPK[1], 8.9375f);
  EXPECT_NEAR(m.XPK[1], 0.75f, 1e-6f);
  EXPECT_NEAR(m.YPK[1], 0.75f, 1e-6f);
  EXPECT_NEAR(m.ZPK[1], 1.0f - 0.25f / 8.0f, 1e-6f);
}

TEST(LumbrixRippw, KeepsNcellPeaksByHeightClassThenScanOrder) {
  struct spike {
    int i, j, k;
    float v;
  };
  struct kase {
    const char* name;
    int ncell;
    std::vector<spike> spikes;
    std::vector<float> heights;  // of the kept peaks, in order
    std::vector<float> xs;
  };
  const std::vector<kase> cases = {
      {"highest first", 2, {{1, 1, 1, 5.0f}, {3, 3, 3, 9.0f}, {5, 5, 5, 7.0f}}, {9.0f, 7.0f}, {3.0f / 8, 5.0f / 8}},
      {"all kept", 4, {{1, 1, 1, 5.0f}, {3, 3, 3, 9.0f}, {5, 5, 5, 7.0f}}, {9.0f, 7.0f, 5.0f},
       {3.0f / 8, 5.0f / 8, 1.0f / 8}},
      // Equal heights: z is the outermost loop, so (5, 0, 0) comes before (0, 0, 2).
      {"equal class in scan order", 2, {{0, 4, 2, 9.0f}, {5, 0, 0, 9.0f}, {2, 4, 6, 3.0f}}, {9.0f, 9.0f},
       {5.0f / 8, 0.0f}},
      {"class overflow loses the later peak", 1, {{0, 4, 2, 9.0f}, {5, 0, 0, 9.0f}}, {9.0f}, {5.0f / 8}},
  };
  for (const auto& c : cases) {
    rippw_setup s(8, c.ncell);
    for (const auto& p : c.spikes) s.set(p.i, p.j, p.k, p.v);
    const peak_model m = rippw_peaks(s.g);
    ASSERT_EQ(m.nmax, static_cast<int>(c.heights.size())) << c.name;
    for (std::size_t n = 0; n < c.heights.size(); ++n) {
      EXPECT_FLOAT_EQ(m.HPK[n], c.heights[n]) << c.name << " " << n;
      EXPECT_NEAR(m.XPK[n], c.xs[n], 1e-6f) << c.name << " " << n;
    }
  }
}

TEST(LumbrixRippw, EmptyModelGivesZeroStructureFactorsAndPhaseZero) {
  // A map below zero everywhere has no point reaching ROSIG.
  rippw_setup s(8, 3);
  for (auto& v : s.g.c) v = {-1.0f, 0.0f};
  s.set(2, 2, 2, -0.5f);
  EXPECT_EQ(rippw_peaks(s.g).nmax, 0);
  set_reflections({{1, 0, 0}, {2, 1, 1}});
  rippw(s.g, 2);
  float f = 1;
  int phi = 7;
  read_back(s.g, 2, 1, 1, 2.0f / 512.0f, f, phi);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(phi, 0);
}

namespace {
peak_model two_peaks(float x1, float x2, float w1, float w2) {
  peak_model m;
  m.XPK = {x1, x2};
  m.YPK = {0.5f, 0.5f};
  m.ZPK = {0.5f, 0.5f};
  m.HPK = {w1, w2};
  m.nmax = 2;
  return m;
}
}  // namespace

TEST(LumbrixRippw, BridgeBetweenFrameworkPeaks) {
  struct kase {
    const char* name;
    float a;  // cubic edge; the two peaks are a quarter of it apart
    float x1, x2;
    int bridges;
    float xmid;
  };
  const std::vector<kase> cases = {
      {"3.1 A apart", 12.4f, 0.125f, 0.375f, 1, 0.25f},
      {"2.5 A apart: not strictly above BNDMIN", 10.0f, 0.125f, 0.375f, 0, 0},
      {"3.4 A apart: not strictly below BNDMAX", 13.6f, 0.125f, 0.375f, 0, 0},
      // 0.875 and 0.125 are 3.1 A apart through the cell edge: the shift +1 of q,
      // and the midpoint is not brought back into the cell.
      {"across the cell edge", 12.4f, 0.875f, 0.125f, 1, 1.0f},
  };
  for (const auto& c : cases) {
    rippw_setup s(8, 4);
    cella.CELPAR = {c.a, c.a, c.a, 90.0f, 90.0f, 90.0f};
    peak_model m = two_peaks(c.x1, c.x2, 8.0f, 4.0f);
    rippw_bridges(m);
    ASSERT_EQ(m.npk(), 2 + c.bridges) << c.name;
    if (c.bridges == 0) continue;
    EXPECT_FLOAT_EQ(m.XPK[2], c.xmid) << c.name;
    EXPECT_FLOAT_EQ(m.YPK[2], 0.5f) << c.name;
    EXPECT_FLOAT_EQ(m.HPK[2], 0.5f * 6.0f) << c.name;
  }
}

TEST(LumbrixRippw, BridgeUsesTheCellAngles) {
  // Edges of 15.5 A and one angle of 60 degrees: two peaks 0.2 apart along
  // each of the two edges that angle lies between are 3.1 A apart; with all
  // angles 90 they are 4.38 A apart.
  struct kase {
    int angle;           // index in CELPAR: 3 alpha, 4 beta, 5 gamma
    int first, second;   // the axes of the two peaks
  };
  for (const kase c : {kase{5, 0, 1}, kase{4, 0, 2}, kase{3, 1, 2}}) {
    for (const float angle : {60.0f, 90.0f}) {
      rippw_setup s(8, 10);
      cella.CELPAR = {15.5f, 15.5f, 15.5f, 90.0f, 90.0f, 90.0f};
      cella.CELPAR[static_cast<std::size_t>(c.angle)] = angle;
      std::array<std::array<float, 3>, 2> at{};
      at[0][static_cast<std::size_t>(c.first)] = 0.2f;
      at[1][static_cast<std::size_t>(c.second)] = 0.2f;
      peak_model m;
      for (const auto& p : at) {
        m.XPK.push_back(p[0]);
        m.YPK.push_back(p[1]);
        m.ZPK.push_back(p[2]);
        m.HPK.push_back(2.0f);
      }
      m.nmax = 2;
      rippw_bridges(m);
      EXPECT_EQ(m.npk(), angle == 60.0f ? 3 : 2) << c.angle << " " << angle;
    }
  }
}

TEST(LumbrixRippw, MapStatisticsAndTheNeighbourTest) {
  rippw_setup s(8, 5);
  s.set(2, 3, 0, 4.0f);
  s.set(1, 1, 1, -2.0f);
  // A lower point just below a higher one along z is no peak.
  s.set(6, 6, 4, 3.0f);
  s.set(6, 6, 5, 3.5f);
  const peak_model m = rippw_peaks(s.g);
  EXPECT_FLOAT_EQ(srch.ROMAX, 4.0f);
  EXPECT_FLOAT_EQ(srch.ROAVE, 8.5f / 512.0f);
  EXPECT_NEAR(srch.ROSIG, std::sqrt(41.25f / 512.0f - std::pow(8.5f / 512.0f, 2.0f)), 1e-6f);
  ASSERT_EQ(m.nmax, 2);
  EXPECT_FLOAT_EQ(m.HPK[0], 4.0f);
  EXPECT_FLOAT_EQ(m.HPK[1], 3.5f);
}

TEST(LumbrixRippw, FrameworkRangeAndTheLimitOfFourNcell) {
  // A row of peaks 3.1 A apart along a 12.4 A axis: every neighbour pair bridges.
  auto row = [](int n) {
    peak_model m;
    for (int p = 0; p < n; ++p) {
      m.XPK.push_back(0.0625f + 0.25f * static_cast<float>(p % 4));
      m.YPK.push_back(0.1f * static_cast<float>(p / 4));
      m.ZPK.push_back(0.0f);
      m.HPK.push_back(1.0f + static_cast<float>(p));
    }
    m.nmax = n;
    return m;
  };
  {
    rippw_setup s(8, 4);
    cella.CELPAR = {12.4f, 100.0f, 100.0f, 90.0f, 90.0f, 90.0f};
    peak_model m = row(4);
    rippw_bridges(m);
    // Four peaks on a ring of four: four bridges (the pair 1-4 through the edge).
    EXPECT_EQ(m.npk(), 8);
    EXPECT_FLOAT_EQ(m.HPK[4], 0.5f * 2.5f);
  }
  {
    rippw_setup s(8, 1);  // at most 4 atoms
    cella.CELPAR = {12.4f, 100.0f, 100.0f, 90.0f, 90.0f, 90.0f};
    peak_model m = row(3);
    rippw_bridges(m);
    EXPECT_EQ(m.npk(), 4);
  }
  {
    rippw_setup s(8, 4);
    cella.CELPAR = {12.4f, 100.0f, 100.0f, 90.0f, 90.0f, 90.0f};
    frame.IPRIM = 2;
    frame.IDARR = 3;
    peak_model m = row(4);
    rippw_bridges(m);
    // Only peaks 2 and 3 form the framework: one bridge at their mean height's half.
    ASSERT_EQ(m.npk(), 5);
    EXPECT_FLOAT_EQ(m.HPK[4], 0.5f * 2.5f);
    EXPECT_FLOAT_EQ(m.XPK[4], 0.4375f);
  }
  {
    rippw_setup s(8, 4);
    cella.CELPAR = {12.4f, 100.0f, 100.0f, 90.0f, 90.0f, 90.0f};
    frame.IPRIM = 3;
    frame.IDARR = 2;  // empty range
    peak_model m = row(4);
    rippw_bridges(m);
    EXPECT_EQ(m.npk(), 4);
  }
}

TEST(LumbrixRippw, FrameworkCompletionOnlyWithIzeo) {
  for (int izeo : {0, 1}) {
    rippw_setup s(8, 4);
    cella.CELPAR = {12.4f, 12.4f, 12.4f, 90.0f, 90.0f, 90.0f};
    frame.IZEO = izeo;
    s.set(1, 4, 4, 8.0f);  // x = 0.125
    s.set(3, 4, 4, 4.0f);  // x = 0.375, 3.1 A away
    set_reflections({{1, 0, 0}});
    rippw(s.g, 1);
    // Bridge at x = 0.25 with weight 3: A of (1 0 0) = 8 cos 45 + 4 cos 135 + 3 cos 90.
    const float a = s.g(1, 0, 0).real(), b = s.g(1, 0, 0).imag();
    EXPECT_NEAR(a, 4.0f * std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(b, 12.0f * std::sqrt(0.5f) + (izeo == 1 ? 3.0f : 0.0f), 1e-4f) << izeo;
  }
}

TEST(LumbrixRippw, ZeroCurvatureAlongAnAxisKeepsTheGridPoint) {
  rippw_setup s(8, 3);
  // A plateau of three equal points along x: each is a peak; the middle one
  // has equal neighbours on both sides along x (a parabola of no curvature)
  // and stays on its grid point, the ends move half a step inwards.
  s.set(2, 3, 4, 5.0f);
  s.set(3, 3, 4, 5.0f);
  s.set(4, 3, 4, 5.0f);
  const peak_model m = rippw_peaks(s.g);
  ASSERT_EQ(m.nmax, 3);
  EXPECT_FLOAT_EQ(m.XPK[0], 2.5f / 8.0f);
  EXPECT_FLOAT_EQ(m.XPK[1], 3.0f / 8.0f);
  EXPECT_FLOAT_EQ(m.XPK[2], 3.5f / 8.0f);
  for (int p = 0; p < 3; ++p) {
    EXPECT_FLOAT_EQ(m.YPK[static_cast<std::size_t>(p)], 3.0f / 8.0f);
    EXPECT_FLOAT_EQ(m.ZPK[static_cast<std::size_t>(p)], 0.5f);
  }
}
