// Cell conversions, the volume bound test, cross-term pairs, the comparison
// of solutions and the reduced cell.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "indexing/dichotomy/bextral.h"

using namespace bextral;

namespace {
std::unique_ptr<dichotomy_state> fresh() {
  auto st = new_dichotomy_state();
  st->vpi.pi = 4.0f * std::atan(1.0f);
  st->err.tollen = 0.03f;
  st->err.tolang = 0.15f;
  return st;
}
}  // namespace

TEST(BextralCell, AcosrSnapsNearTheEnds) {
  auto st = fresh();
  EXPECT_EQ(acosr(*st, 1.00005f), 0.0f);
  EXPECT_EQ(acosr(*st, -0.99995f), st->vpi.pi);
  EXPECT_FLOAT_EQ(acosr(*st, 0.9999f), std::acos(0.9999f));
  EXPECT_EQ(acosr(*st, 1.5f), 0.0f);  // clamped, never NaN
}

TEST(BextralCell, PasajeRefusesImpossibleAngles) {
  struct row { int system, npar; float p[6]; bool refused; };
  const row rows[] = {
      {monoclinic, 4, {5, 6, 7, 180, 0, 0}, true},
      {monoclinic, 4, {5, 6, 7, 0, 0, 0}, true},
      {monoclinic, 4, {5, 6, 7, 179.9f, 0, 0}, false},
      {triclinic, 6, {5, 6, 7, 90, 90, 90}, false},
      {triclinic, 6, {5, 6, 7, 60, 60, 130}, true},
      {triclinic, 6, {5, 6, 7, 120, 120, 120}, true},
      {triclinic, 6, {5, 6, 7, 100, 100, 170}, true},
      {triclinic, 6, {5, 6, 7, 100, 95, 80}, false},
      {triclinic, 6, {5, 6, 7, -1, 90, 90}, true},
      {triclinic, 6, {5, 6, NAN, 90, 90, 90}, true},
  };
  for (const row& r : rows) {
    auto st = fresh();
    for (int k = 0; k < 6; ++k) st->rec.dpar[k + 1] = r.p[k];
    float fom = 5;
    int nsol = 3, ierr = -1;
    st->rec.istage = 1;
    pasaje(*st, r.system, r.npar, fom, nsol, ierr);
    EXPECT_EQ(ierr == 1, r.refused) << r.p[3] << " " << r.p[4] << " " << r.p[5];
    EXPECT_EQ(fom, r.refused ? -1000.0f : 5.0f);
    EXPECT_EQ(nsol, r.refused ? 2 : 3);
    // The divergence line goes to the listing in the second stage only.
    EXPECT_EQ(st->ind.find("Divergence of the program") != std::string::npos, r.refused);
  }
  auto st = fresh();
  st->rec.dpar[1] = 5; st->rec.dpar[2] = 6; st->rec.dpar[3] = 7; st->rec.dpar[4] = 179.9f;
  float fom = 0; int nsol = 0, ierr = 0;
  pasaje(*st, monoclinic, 4, fom, nsol, ierr);
  EXPECT_NEAR(st->rec.rcell[4], 0.1f, 1e-4);
  st->rec.dpar[4] = 0;
  pasaje(*st, monoclinic, 4, fom, nsol, ierr);
  EXPECT_TRUE(st->ind.empty());  // stage 0: no line
}

TEST(BextralCell, PasajeIsItsOwnInverse) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> edge(3, 15), ang(65, 115);
  for (int t = 0; t < 200; ++t) {
    auto st = fresh();
    const float in[7] = {0, edge(rng), edge(rng), edge(rng), ang(rng), ang(rng), ang(rng)};
    for (int sys = cubic; sys <= triclinic; ++sys) {
      const int np[7] = {0, 1, 2, 2, 3, 4, 6};
      for (int k = 1; k <= 6; ++k) st->rec.dpar[k] = in[k];
      float fom = 0; int nsol = 0, ierr = 0;
      pasaje(*st, sys, np[sys], fom, nsol, ierr);
      if (ierr) continue;  // an impossible random triclinic cell
      for (int k = 1; k <= 6; ++k) st->rec.dpar[k] = st->rec.rcell[k];
      pasaje(*st, sys, np[sys], fom, nsol, ierr);
      ASSERT_EQ(ierr, 0);
      const int n = sys == monoclinic ? 4 : np[sys];
      for (int k = 1; k <= n; ++k) EXPECT_NEAR(st->rec.rcell[k], in[k], 2e-4 * std::fabs(in[k])) << sys << " " << k;
    }
  }
}

TEST(BextralCell, VolumeBounds) {
  // A cubic 10 A cell: A = B = C = 0.01, no cross terms; V = 1000.
  auto st = fresh();
  st->vmax.v2max = 1100.0f * 1100.0f;
  st->vmax.v2min = 900.0f * 900.0f;
  st->vmax.v2lim = 2500.0f * 2500.0f;
  const float lo = 0.00999f, hi = 0.01001f;
  volume(*st, lo, lo, lo, -1e-5f, -1e-5f, -1e-5f, hi, hi, hi, 1e-5f, 1e-5f, 1e-5f);
  EXPECT_EQ(st->vmax.ivok, 0);
  // The whole box below the lower volume of the shell.
  st->vmax.v2min = 1200.0f * 1200.0f;
  st->vmax.v2max = 1500.0f * 1500.0f;
  volume(*st, lo, lo, lo, -1e-5f, -1e-5f, -1e-5f, hi, hi, hi, 1e-5f, 1e-5f, 1e-5f);
  EXPECT_EQ(st->vmax.ivok, -1);
  // The volume limit allows 2 %: smallest volume 1.5 % above it still passes, 3 % not.
  st->vmax.v2min = 0;
  st->vmax.v2max = 1e12f;
  const float a = std::pow(1.0f / 1000.0f, 2.0f / 3.0f);  // A = B = C for V = 1000
  st->vmax.v2lim = (1000.0f / 1.015f) * (1000.0f / 1.015f);
  volume(*st, a, a, a, 0, 0, 0, a, a, a, 0, 0, 0);
  EXPECT_EQ(st->vmax.ivok, 0);
  st->vmax.v2lim = (1000.0f / 1.03f) * (1000.0f / 1.03f);
  volume(*st, a, a, a, 0, 0, 0, a, a, a, 0, 0, 0);
  EXPECT_EQ(st->vmax.ivok, -1);
}

// The volume test of an F scan's boxes with its F-free terms worked out once
// per scan gives volume()'s verdict on every box: rows of both branches, with
// the window, the ceiling and a form that is not positive each rejecting, and
// window bounds set within a few units in the last place of a corner's G.
TEST(BextralCell, RowVolumeGivesTheVolumeTestsVerdict) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> u(0, 1);
  const float widths[4] = {0.0027f, 0.00135f, 0.000675f, 0.0003375f};
  auto st = fresh();
  int kept = 0, rejected = 0, boxes = 0;
  for (int t = 0; t < 800; ++t) {
    const float w = widths[t % 4];
    const float A = 0.005f + 0.05f * u(rng), B = A + 0.05f * u(rng), C = B + 0.05f * u(rng);
    const float D = (u(rng) - 0.3f) * std::sqrt(A * B), E = (2 * u(rng) - 1) * std::sqrt(B * C);
    const float lo[6] = {0, A, B, C, D, E}, hi[6] = {0, A + w, B + w, C + w, D + w, E + w};
    tri_row_volume rv;
    rv.start(lo, hi);
    // The window around the volume of a corner of the row's middle box, or
    // with its bounds at that corner's G to a few units in the last place.
    const float fm = (u(rng) - 0.5f) * std::sqrt(A * C);
    const float g = (4 * A * B * C + D * E * fm - A * E * E - B * fm * fm - C * D * D) / 4;
    const float v2 = g > 0 ? 1 / g : 1e6f;
    const float ulp = std::nextafter(v2, 2 * v2) - v2;
    switch (t % 5) {
      case 0: st->vmax = {4 * v2, v2 / 4, 4 * v2, 0}; break;
      case 1: st->vmax = {v2 + (t % 7 - 3) * ulp, v2 / 4, 4 * v2, 0}; break;
      case 2: st->vmax = {4 * v2, v2 + (t % 7 - 3) * ulp, 4 * v2, 0}; break;
      case 3: st->vmax = {4 * v2, v2 / 4, v2 / (1.0404f + 0.0004f * (t % 3)), 0}; break;
      default: st->vmax = {v2 / 8, v2 / 16, 4 * v2, 0}; break;
    }
    for (int i = -40; i <= 40; ++i) {
      const float fl = fm + w * static_cast<float>(i), fh = fl + w;
      volume(*st, lo[1], lo[2], lo[3], lo[4], lo[5], fl, hi[1], hi[2], hi[3], hi[4], hi[5], fh);
      const bool want = st->vmax.ivok == -1;
      ASSERT_EQ(rv.rejects(st->vmax, fl, fh), want) << "row " << t << " box " << i;
      (want ? rejected : kept) += 1;
      ++boxes;
    }
  }
  EXPECT_GT(kept, boxes / 20);
  EXPECT_GT(rejected, boxes / 20);
  // Boxes that hold a stationary point of G in one cross term (D from E and
  // F, E from D and F, F from D and E), with the upper volume bound at G
  // there to a few units in the last place: the stationary values decide.
  auto gdet = [](float a, float b, float c, float d, float e, float f) {
    return (4 * a * b * c + d * e * f - a * e * e - b * f * f - c * d * d) / 4;
  };
  int near_kept = 0, near_rejected = 0;
  for (int t = 0; t < 600; ++t) {
    const float w = widths[t % 4];
    const float A = 0.02f + 0.05f * u(rng), B = A + 0.05f * u(rng), C = B + 0.05f * u(rng);
    float D = (u(rng) - 0.5f) * std::sqrt(A * B), E = (u(rng) - 0.5f) * std::sqrt(B * C),
          F = (u(rng) - 0.5f) * std::sqrt(A * C);
    const int kind = t % 3;
    if (kind == 0) D = E * F / (2 * (C + w)) - w / 2;  // d = e f / 2c inside the D box
    if (kind == 1) E = D * F / (2 * (A + w)) - w / 2;  // e = d f / 2a inside the E box
    const float lo[6] = {0, A, B, C, D, E}, hi[6] = {0, A + w, B + w, C + w, D + w, E + w};
    if (kind == 2) F = lo[4] * lo[5] / (2 * hi[2]) - w / 2;  // f = d e / 2b inside the F box
    float g = 0;
    if (kind == 0) g = gdet(hi[1], hi[2], hi[3], lo[5] * F / (2 * hi[3]), lo[5], F);
    if (kind == 1) g = gdet(hi[1], hi[2], hi[3], lo[4], lo[4] * F / (2 * hi[1]), F);
    if (kind == 2) g = gdet(hi[1], hi[2], hi[3], lo[4], lo[5], lo[4] * lo[5] / (2 * hi[2]));
    if (!(g > 0)) continue;
    const float v2 = 1 / g, ulp = std::nextafter(v2, 2 * v2) - v2;
    st->vmax = {v2 + static_cast<float>(t % 9 - 4) * ulp, 0, 4 * v2, 0};
    tri_row_volume rv;
    rv.start(lo, hi);
    volume(*st, lo[1], lo[2], lo[3], lo[4], lo[5], F, hi[1], hi[2], hi[3], hi[4], hi[5], F + w);
    const bool want = st->vmax.ivok == -1;
    ASSERT_EQ(rv.rejects(st->vmax, F, F + w), want) << "stationary row " << t;
    (want ? near_rejected : near_kept) += 1;
  }
  EXPECT_GT(near_kept, 50);
  EXPECT_GT(near_rejected, 50);
}

TEST(BextralCell, VolumeNeverRejectsABoxThatHoldsAnAllowedCell) {
  // Property: points of the box with a positive-definite form and V inside
  // the shell exist only when the box is accepted.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 1);
  int accepted = 0;
  for (int t = 0; t < 400; ++t) {
    auto st = fresh();
    const float A = 0.005f + 0.02f * u(rng), B = 0.005f + 0.02f * u(rng), C = 0.005f + 0.02f * u(rng);
    const float D = (u(rng) - 0.5f) * std::sqrt(A * B), E = (u(rng) - 0.5f) * std::sqrt(B * C),
                F = (u(rng) - 0.5f) * std::sqrt(A * C);
    const float w = 0.0027f * std::pow(0.5f, static_cast<float>(t % 6));
    const float lo[6] = {A, B, C, D - w, E - w, F - w}, hi[6] = {A + w, B + w, C + w, D + w, E + w, F + w};
    st->vmax.v2min = 100.0f * 100.0f;
    st->vmax.v2max = 800.0f * 800.0f;
    st->vmax.v2lim = 2500.0f * 2500.0f;
    volume(*st, lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], hi[0], hi[1], hi[2], hi[3], hi[4], hi[5]);
    bool inside = false;
    for (int s = 0; s < 300 && !inside; ++s) {
      float p[6];
      for (int k = 0; k < 6; ++k) p[k] = lo[k] + (hi[k] - lo[k]) * u(rng);
      const double g = (4.0 * p[0] * p[1] * p[2] + double(p[3]) * p[4] * p[5] - p[0] * double(p[4]) * p[4] -
                        p[1] * double(p[5]) * p[5] - p[2] * double(p[3]) * p[3]) / 4;
      const bool pd = 4.0 * p[0] * p[1] > double(p[3]) * p[3] && g > 0;
      if (pd && 1 / g >= 100.0 * 100.0 && 1 / g <= 800.0 * 800.0) inside = true;
    }
    if (inside) {
      EXPECT_EQ(st->vmax.ivok, 0) << t;
    }
    accepted += st->vmax.ivok == 0;
  }
  EXPECT_GT(accepted, 0);
}

TEST(BextralCell, CompareCells) {
  struct row { float c1[6], c2[6]; int same; };
  const row rows[] = {
      {{5.00f, 6.00f, 7.00f, 90, 100, 90}, {7.02f, 5.01f, 6.00f, 90, 90, 100}, 1},
      {{5.00f, 6.00f, 7.00f, 90, 90, 90}, {5.03f, 6.00f, 7.00f, 90, 90, 90}, 0},  // strict: 0.03 apart
      {{5.00f, 5.00f, 8.00f, 90, 95, 90}, {5.01f, 5.01f, 8.00f, 95, 90, 90}, 1},  // first two edges swapped
      {{5.00f, 8.00f, 5.01f, 90, 90, 95}, {5.00f, 8.00f, 5.00f, 95, 90, 90}, 1},  // outer two alike
      {{4.00f, 6.00f, 6.01f, 90, 91, 92}, {4.00f, 6.00f, 6.00f, 90, 92, 91}, 1},  // last two alike
      {{6.00f, 6.01f, 6.00f, 91, 92, 93}, {6.00f, 6.00f, 6.00f, 93, 91, 92}, 1},  // all three alike
      {{6.00f, 6.01f, 6.00f, 91, 92, 93}, {6.00f, 6.00f, 6.00f, 93, 91, 95}, 0},
      {{5.00f, 6.00f, 7.00f, 90, 100, 90}, {5.00f, 6.00f, 7.00f, 90, 100.2f, 90}, 0},
      {{6.00f, 6.01f, 6.00f, 91, 92, 93}, {6.00f, 6.00f, 6.50f, 93, 91, 92}, 0},  // two alike, the third not
  };
  auto st = fresh();
  for (const row& r : rows) {
    int same = -1;
    cmp_cel(*st, r.c1[0], r.c1[1], r.c1[2], r.c1[3], r.c1[4], r.c1[5], r.c2[0], r.c2[1], r.c2[2], r.c2[3], r.c2[4],
            r.c2[5], same);
    EXPECT_EQ(same, r.same) << r.c1[0] << " " << r.c2[0];
  }
  // Any order of the edges, with their angles, is the same cell.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> e(3, 12), a(70, 110);
  for (int t = 0; t < 200; ++t) {
    const float x[6] = {e(rng), e(rng), e(rng), a(rng), a(rng), a(rng)};
    const int p[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& q : p) {
      int same = 0;
      cmp_cel(*st, x[0], x[1], x[2], x[3], x[4], x[5], x[q[0]], x[q[1]], x[q[2]], x[3 + q[0]], x[3 + q[1]], x[3 + q[2]],
              same);
      EXPECT_EQ(same, 1);
    }
  }
}

TEST(BextralCell, ReducedCellPresentation) {
  auto st = fresh();
  struct row { float in[6]; float out[6]; };
  const row rows[] = {
      // Orthogonal cell: edges in increasing order, volume a b c.
      {{7.0f, 5.0f, 6.0f, 90, 90, 90}, {5.0f, 6.0f, 7.0f, 90, 90, 90}},
      // Monoclinic: the non-right angle at beta, obtuse.
      {{5.0f, 7.0f, 6.0f, 90, 100, 90}, {5.0f, 7.0f, 6.0f, 90, 100, 90}},
      {{5.0f, 7.0f, 6.0f, 90, 80, 90}, {5.0f, 7.0f, 6.0f, 90, 100, 90}},
      // b the middle edge: the reduced vectors are -a, c, -b, so the angle
      // found is beta', kept when obtuse, else its supplement.
      {{5.0f, 6.0f, 7.0f, 90, 100, 90}, {5.0f, 6.0f, 7.0f, 90, 100, 90}},
      {{5.0f, 6.0f, 7.0f, 90, 80, 90}, {5.0f, 6.0f, 7.0f, 90, 100, 90}},
      // b the shortest edge: the reduced vectors are c, -a, -b, so the angle
      // found is alpha', made obtuse and moved to beta' with a' and b' swapped.
      {{6.0f, 5.0f, 7.0f, 90, 100, 90}, {6.0f, 5.0f, 7.0f, 90, 100, 90}},
      {{6.0f, 5.0f, 7.0f, 90, 80, 90}, {6.0f, 5.0f, 7.0f, 90, 100, 90}},
      // Triclinic, reduced vectors -a, -b, c (so alpha' and beta' are the
      // supplements of alpha and beta): all acute and all obtuse come back as
      // given; a mixed cell takes the side of its odd angle.
      {{5.0f, 6.0f, 7.0f, 80, 85, 75}, {5.0f, 6.0f, 7.0f, 80, 85, 75}},
      {{5.0f, 6.0f, 7.0f, 100, 95, 105}, {5.0f, 6.0f, 7.0f, 100, 95, 105}},
      {{5.0f, 6.0f, 7.0f, 80, 95, 75}, {5.0f, 6.0f, 7.0f, 100, 95, 105}},
      {{5.0f, 6.0f, 7.0f, 100, 85, 105}, {5.0f, 6.0f, 7.0f, 80, 85, 75}},
      // Hexagonal-like: the first two vectors met enclose 60 degrees, so the
      // cell ends with the equal edges at a' and c' and 120 degrees at beta.
      {{4.0f, 4.0f, 9.0f, 90, 90, 120}, {4.0f, 9.0f, 4.0f, 90, 120, 90}},
  };
  for (const row& r : rows) {
    float o[7], v = 0;
    reduimai(*st, r.in[0], r.in[1], r.in[2], r.in[3], r.in[4], r.in[5], o[1], o[2], o[3], o[4], o[5], o[6], v);
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(o[k + 1], r.out[k], 2e-3) << k << " of " << r.in[0] << " " << r.in[1] << " " << r.in[2] << " "
                                           << r.in[3] << " " << r.in[4] << " " << r.in[5];
  }
  float o[7], v = 0;
  reduimai(*st, 7, 5, 6, 90, 90, 90, o[1], o[2], o[3], o[4], o[5], o[6], v);
  EXPECT_NEAR(v, 210.0f, 1e-3);
}

TEST(BextralCell, ReducedCellFindsTheShortestVectors) {
  // The three shortest independent lattice vectors of random triclinic cells,
  // against a brute-force enumeration.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> e(3, 15), a(60, 120);
  auto st = fresh();
  int checked = 0;
  for (int t = 0; t < 400; ++t) {
    float x[6] = {e(rng), e(rng), e(rng), a(rng), a(rng), a(rng)};
    if (t % 10 == 0) x[3] = 90;  // one right angle: c is not perpendicular to the ab plane
    if (t % 10 == 1) x[4] = 90;
    const double d = M_PI / 180;
    const double ca = std::cos(x[3] * d), cb = std::cos(x[4] * d), cg = std::cos(x[5] * d);
    const double g = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
    if (g < 0.05) continue;
    auto len = [&](int u, int v, int w) {
      return std::sqrt(x[0] * x[0] * u * u + x[1] * x[1] * v * v + x[2] * x[2] * w * w + 2.0 * x[0] * x[1] * cg * u * v +
                       2.0 * x[1] * x[2] * ca * v * w + 2.0 * x[0] * x[2] * cb * u * w);
    };
    std::vector<double> lens;
    for (int u = -6; u <= 6; ++u)
      for (int v = -6; v <= 6; ++v)
        for (int w = -6; w <= 6; ++w)
          if (u || v || w) lens.push_back(len(u, v, w));
    std::sort(lens.begin(), lens.end());
    float o[7], vr = 0;
    reduimai(*st, x[0], x[1], x[2], x[3], x[4], x[5], o[1], o[2], o[3], o[4], o[5], o[6], vr);
    // The shortest vector, and the volume (the three vectors form a basis).
    EXPECT_NEAR(std::min({o[1], o[2], o[3]}), lens[0], 1e-3 * lens[0]) << t;
    EXPECT_NEAR(vr, x[0] * x[1] * x[2] * std::sqrt(g), 2e-3 * vr) << t;
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

TEST(BextralCell, CrossTermPairs) {
  // Lines (1 1 0) and (1 -1 0) of a cell with D = 0.004, plus other lines.
  auto st = fresh();
  auto& c = st->c;
  const float A = 0.02f, B = 0.03f, D = 0.004f;
  // Lines of the cell's (1 0 0), (0 1 0), (1 -1 0), (1 1 0), (2 0 0), (0 2 0),
  // and two lines no (h k 0) indexes: the second of them bounds the search.
  const float q[] = {0.02f, 0.03f, A + B - D, A + B + D, 0.0777f, 0.08f, 0.0911f, 0.12f};
  c.nlines = 8;
  for (int i = 1; i <= 8; ++i) {
    c.qobs[i] = q[i - 1];
    c.dqobs[i] = 0.0002f;
  }
  c.hmax = 2;
  c.kmax = 2;
  st->amaxdd.amax = A + 0.0005f;
  st->amax.alo = A - 0.0005f;
  st->amax.bhi = B + 0.0005f;
  st->amax.blo = B - 0.0005f;
  st->amax.amid = A;
  st->amax.bmid = B;
  st->iidd.npair = 0;
  st->iidd.ivd = 1;
  relspe(*st);
  ASSERT_GE(st->iidd.npair, 1);
  bool found = false;
  for (int p = 1; p <= st->iidd.npair; ++p) {
    EXPECT_GE(st->iidd.dlow[p], 0.0f);
    EXPECT_LE(st->iidd.dlow[p], st->iidd.dhigh[p]);
    if (st->iidd.dlow[p] <= D && D <= st->iidd.dhigh[p]) {
      found = true;
      EXPECT_FLOAT_EQ(st->iidd.qfirst[p], 0.0911f);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(st->iidd.ivd, 0);
}
