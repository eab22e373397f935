// Trial solvers, line counters (each with its own boundary rule), the trial
// stores and the Gauss-Jordan solver.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "indexing/trial/plinnar_trials.h"

using namespace plinnar;

TEST(PlinnarSolvers, EkvaOrtshEdgeCases) {
  int ok = -1;
  float A = 0, C = 0;
  ekva(1, 0, 0, 0, 0, 1, 2, ok, 0.02f, 0.03f, A, C, 0.001f, 0.001f);
  EXPECT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(A, 0.02f);
  EXPECT_FLOAT_EQ(C, 0.03f);
  // Hexagonal (1 1 0) and (0 0 2): m = 3, det = 0 - 4 * 3.
  ekva(1, 1, 0, 0, 0, 2, 4, ok, 0.06f, 0.08f, A, C, 0.001f, 0.001f);
  EXPECT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(A, 0.02f);
  EXPECT_FLOAT_EQ(C, 0.02f);
  ekva(1, 0, 0, 1, 0, 0, 2, ok, 0.02f, 0.03f, A, C, 0.001f, 0.001f);
  EXPECT_EQ(ok, 0);  // det 0
  ekva(2, 1, 0, 0, 0, 0, 1, ok, 0.05f, 0, A, C, 0.01f, 0);
  EXPECT_EQ(ok, 0);  // A = a_min exactly: not above it
  ekva(2, 1, 0, 0, 0, 0, 1, ok, 0.05f, 0, A, C, 0.0099f, 0);
  EXPECT_EQ(ok, 1);
  float B = 0;
  ortsh(1, 0, 2, 0, ok, 0.01f, 0.04f, A, B, 0.001f);
  EXPECT_EQ(ok, 0);
  ortsh(1, 0, 0, 1, ok, 0.01f, 0.04f, A, B, 0.001f);
  EXPECT_EQ(ok, 1);
  EXPECT_FLOAT_EQ(A, 0.01f);
  EXPECT_FLOAT_EQ(B, 0.04f);
}

TEST(PlinnarSolvers, OrtAndMoc) {
  const int t1[3] = {1, 0, 0}, t2[3] = {0, 1, 0}, t3[3] = {1, 1, 1};
  int ok = -1, f1 = 1, f2 = 1;
  float A = 0, B = 0, C = 0;
  ort(t1, t2, t3, ok, 0.01f, 0.02f, 0.06f, A, B, C, f1, f2, 0.001f);
  EXPECT_EQ(ok, 1);
  EXPECT_NEAR(C, 0.03f, 1e-8);
  EXPECT_EQ(f1, 0);
  EXPECT_EQ(f2, 0);
  const int same[3] = {1, 0, 0};
  ort(t1, same, t3, ok, 0.01f, 0.02f, 0.06f, A, B, C, f1, f2, 0.001f);
  EXPECT_EQ(ok, 0);
  // moc: a monoclinic form A 0.02, B 0.03, C 0.04, hl 0.01 from four lines.
  const float fa = 0.02f, fb = 0.03f, fc = 0.04f, fd = 0.01f;
  auto Q = [&](const int* t) { return fa * t[0] * t[0] + fb * t[1] * t[1] + fc * t[2] * t[2] + fd * t[0] * t[2]; };
  const int m1[3] = {1, 0, 0}, m2[3] = {0, 1, 0}, m3[3] = {0, 0, 1}, m4[3] = {1, 0, 1};
  float D = 0, P = 0;
  int f3 = 1;
  moc(m1, m2, m3, m4, Q(m1), Q(m2), Q(m3), Q(m4), A, B, C, D, f1, f2, f3, ok, 0.001f, 4.0f, 0.0f, 0, 0, nullptr,
      nullptr, P);
  EXPECT_EQ(ok, 1);
  const float P1 = P;
  EXPECT_NEAR(D, 0.01f, 1e-7);
  EXPECT_NEAR(P, fa * fb * fc * (1 - 0.25f * fd * fd / (fa * fc)), 1e-10);
  // D exactly 0 passes; A exactly a_min passes (>=).
  moc(m1, m2, m3, m4, 0.25f, 0.25f, 0.5f, 0.75f, A, B, C, D, f1, f2, f3, ok, 0.25f, 4.0f, 0.0f, 0, 0, nullptr,
      nullptr, P);
  EXPECT_EQ(D, 0.0f);
  EXPECT_EQ(ok, 1);
  // Negative D fails first.
  moc(m1, m2, m3, m4, 0.25f, 0.125f, 0.5f, 0.7f, A, B, C, D, f1, f2, f3, ok, 0.001f, 4.0f, 0.0f, 0, 0, nullptr,
      nullptr, P);
  EXPECT_EQ(ok, 0);
  // Angle bound: D²/(AC) = 0.125 against 4 cos² of 80 degrees (0.12).
  moc(m1, m2, m3, m4, Q(m1), Q(m2), Q(m3), Q(m4), A, B, C, D, f1, f2, f3, ok, 0.001f, 0.12f, 0.0f, 0, 0, nullptr,
      nullptr, P);
  EXPECT_EQ(ok, 0);
  // Density windows: the first window whose lower bound is below P decides.
  const float lo[3] = {0, P1 * 2, P1 * 0.5f}, hi_in[3] = {0, P1 * 3, P1 * 1.5f}, hi_out[3] = {0, P1 * 3, P1 * 0.9f};
  moc(m1, m2, m3, m4, Q(m1), Q(m2), Q(m3), Q(m4), A, B, C, D, f1, f2, f3, ok, 0.001f, 4.0f, 0.0f, 1.0f, 2, lo, hi_in,
      P);
  EXPECT_EQ(ok, 1);
  moc(m1, m2, m3, m4, Q(m1), Q(m2), Q(m3), Q(m4), A, B, C, D, f1, f2, f3, ok, 0.001f, 4.0f, 0.0f, 1.0f, 2, lo, hi_out,
      P);
  EXPECT_EQ(ok, 0);
  moc(m1, m2, m3, m4, Q(m1), Q(m2), Q(m3), Q(m4), A, B, C, D, f1, f2, f3, ok, 0.001f, 4.0f, 0.0f, 1.0f, 0, lo, hi_in,
      P);
  EXPECT_EQ(ok, 0);  // density test on, no window
}

TEST(PlinnarCounters, TetalBoundaries) {
  // Cubic A = 0.01 (1000 units): lines at 1000 (100), 2000 (110), 3000 (111),
  // 9000 (300 and 221 both) and off-by-tolerance lines.
  struct row {
    int isq;
    bool indexed;
  };
  const row rows[] = {{1000, true}, {2020, true}, {2021, false}, {4000, true}, {5959, false}, {5960, true},
                      {9000, true}, {9041, false}};
  int isq[21] = {};
  int n = 0;
  for (const auto& r : rows) isq[++n] = r.isq;
  // Each line alone: id1 20 below 5000, id2 40 from it on.
  for (const auto& r : rows) {
    int one[21] = {0, r.isq};
    int nind = -1;
    tetal(0.01f, 0, 1, 12000, nind, one, 1, 20, 40, 5000);
    EXPECT_EQ(nind, r.indexed ? 1 : 0) << r.isq;
  }
  int nind = -1;
  tetal(0.01f, 0, n, 12000, nind, isq, 1, 20, 40, 5000);
  EXPECT_EQ(nind, 5);
  // Stage 3 leaves the count alone.
  nind = 77;
  tetal(0.01f, 0, n, 12000, nind, isq, 3, 20, 40, 5000);
  EXPECT_EQ(nind, 77);
}

TEST(PlinnarCounters, MaegAndCountBoundaries) {
  // maeg: a difference equal to the integer tolerance does not index.
  const int iA = static_cast<int>(100000.0f * 0.01f), iB = static_cast<int>(100000.0f * 0.02f);
  int isq[21] = {0, iA + 20, iB};
  int n = -1;
  maeg(isq, 0.01f, 0.02f, 0.03f, 0.0f, 2, 5000, n, 20, 40, 3000);
  EXPECT_EQ(n, 1);
  isq[1] = iA + 19;
  maeg(isq, 0.01f, 0.02f, 0.03f, 0.0f, 2, 5000, n, 20, 40, 3000);
  EXPECT_EQ(n, 2);
  // At the switch the calculated line takes the second tolerance.
  int at[21] = {0, iB + 39};
  maeg(at, 0.01f, 0.02f, 0.03f, 0.0f, 1, 5000, n, 20, 40, iB);
  EXPECT_EQ(n, 1);
  maeg(at, 0.01f, 0.02f, 0.03f, 0.0f, 1, 5000, n, 20, 40, iB + 1);
  EXPECT_EQ(n, 0);
  // A scaled coefficient of 0 indexes nothing.
  maeg(isq, 0.000005f, 0.02f, 0.03f, 0.0f, 2, 5000, n, 20, 40, 3000);
  EXPECT_EQ(n, 0);
  // An oblique form: lines that the h l term brings below the limit from
  // beyond the rectangular box, (-1 0 2) for l and (-3 0 1) for h.
  {
    const float A = 0.009409f, B = 0.011756f, C = 0.017517f, D = 0.006437f;
    const int a = static_cast<int>(100000.0f * A), c = static_cast<int>(100000.0f * C),
              d = static_cast<int>(100000.0f * D);
    for (const int q : {a + 4 * c - 2 * d, 9 * a + c - 3 * d}) {
      const int lim = q + 20;
      ASSERT_TRUE(4 * c > lim || 9 * a > lim);  // outside the rectangular box
      int ob[21] = {0, q};
      maeg(ob, A, B, C, D, 1, lim, n, 5, 5, 3000);
      EXPECT_EQ(n, 1) << q;
    }
  }

  // count: binary fractions, so that the differences are exact.
  const float A = 1.0f / 64, B = 1.0f / 32, C = 1.0f / 16, D1 = 1.0f / 4096, D2 = 1.0f / 2048, split = C;
  const quad_form f{A, B, C, 0, 0, 0};
  float s[4] = {0, A + D1, 0.05f, C + D2};
  int c = -1;
  count(s, f, 0.07f, D1, D2, split, 3, 1, c);
  EXPECT_EQ(c, 2);  // at the tolerance it indexes; at SSQTL the line takes D2
  s[1] = A + D1 * 1.001f;
  count(s, f, 0.07f, D1, D2, split, 3, 1, c);
  EXPECT_EQ(c, 1);
  s[3] = C + D2 * 1.001f;
  count(s, f, 0.07f, D1, D2, split, 3, 1, c);
  EXPECT_EQ(c, 0);
  // inoti: at SSQTL the calculated value takes D1 (2 0 gives exactly C).
  float z[4] = {0, A, B, C + D2};
  EXPECT_EQ(inoti(z, A, B, 3, D1, D2, split), 3);
  z[3] = C + D1;
  EXPECT_EQ(inoti(z, A, B, 3, D1, D2, split), 0);
  EXPECT_EQ(inoti(z, 1.0f, 1.0f, 2, D1, D2, split), 0);  // fewer than three lines
  // iserch: start beyond last; the first unexplained line; the hk term.
  EXPECT_EQ(iserch(z, 1.0f, 1.0f, 0, 3, 2, D1, D2, split), 0);
  EXPECT_EQ(iserch(z, A, B, 0, 1, 3, D1, D2, split), 0);
  EXPECT_EQ(iserch(z, 2 * A, B, 0, 1, 3, D1, D2, split), 1);
  float w[2] = {0, A + B - 2 * A / 4};  // (1 1) with hk = -A/2, or (-1 1) with +A/2
  EXPECT_EQ(iserch(w, A, B, A / 2, 1, 1, D1, D2, split), 0);
}

TEST(PlinnarCounters, CountStages) {
  // 19 lines, every one of the first stage's 15 unindexed: stage 1 ends it.
  float s[20] = {};
  for (int i = 1; i <= 19; ++i) s[i] = 0.0101f * i + 0.00013f * i * i + 0.00007f;
  quad_form f{0.5f, 0.5f, 0.5f, 0, 0, 0};
  int c = -1;
  count(s, f, s[19] + 0.0006f, 0.0002f, 0.0004f, 0.05f, 19, 16, c);
  EXPECT_EQ(c, 0);
  // A form that indexes lines 1-12 only: 15 - 12 = 3 unindexed = n - IQ, stage 2 runs.
  float t[20] = {};
  for (int i = 1; i <= 19; ++i) t[i] = 0.001f * float(i * i) + (i >= 13 && i <= 15 ? 0.0005f : 0.0f);
  quad_form cubicish{0.001f, 100.0f, 100.0f, 0, 0, 0};
  count(t, cubicish, t[19] + 0.0006f, 0.0002f, 0.0004f, 0.05f, 19, 16, c);
  EXPECT_EQ(c, 16);
  count(t, cubicish, t[19] + 0.0006f, 0.0002f, 0.0004f, 0.05f, 19, 17, c);
  EXPECT_EQ(c, 12);  // stage 1: 15 - 12 = 3 > 2 allowed: the stage-1 count is returned
  // n = 12 is the first n with a first stage (m = 11); n = 11 has none (m = 10).
  float u[13] = {};
  for (int i = 1; i <= 12; ++i) u[i] = 0.001f * float(i * i) + (i >= 8 && i <= 11 ? 0.0005f : 0.0f);
  count(u, cubicish, u[12] + 0.0006f, 0.0002f, 0.0004f, 0.05f, 12, 9, c);
  EXPECT_EQ(c, 7);  // 11 - 7 = 4 unindexed > 12 - 9: the stage-1 count
  count(u, cubicish, u[11] + 0.0006f, 0.0002f, 0.0004f, 0.05f, 11, 9, c);
  EXPECT_EQ(c, 7);  // all eleven lines at once
  u[11] = 0.12105f;
  count(u, cubicish, u[12] + 0.0006f, 0.0002f, 0.0004f, 0.05f, 12, 9, c);
  EXPECT_EQ(c, 9);  // 11 - 8 = 3 unindexed: the second stage counts line 12 too
}

TEST(PlinnarCounters, HklSequence) {
  quad_form f{1, 1, 1, 0, 0, 0};
  std::vector<std::array<int, 3>> got;
  int state = 0;
  hkl_gen g;
  float q = 0;
  while (true) {
    hkl(2, 1, 1, f, q, state, g);
    if (state == 0) break;
    got.push_back({g.h, g.k, g.l});
    EXPECT_FLOAT_EQ(q, float(g.h * g.h + g.k * g.k + g.l * g.l));
  }
  const std::vector<std::array<int, 3>> want = {
      {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {-1, 1, 0}, {2, 1, 0}, {-2, 1, 0}, {0, 0, 1},
      {1, 0, 1}, {-1, 0, 1}, {2, 0, 1}, {-2, 0, 1}, {0, 1, 1}, {1, 1, 1}, {-1, 1, 1}, {2, 1, 1},
      {-2, 1, 1}, {0, -1, 1}, {1, -1, 1}, {-1, -1, 1}, {2, -1, 1}, {-2, -1, 1}};
  EXPECT_EQ(got, want);
  got.clear();
  while (true) {
    hkl(3, 0, 0, f, q, state, g);
    if (state == 0) break;
    got.push_back({g.h, g.k, g.l});
  }
  EXPECT_EQ(got, (std::vector<std::array<int, 3>>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
}

namespace {

struct stored {
  int nind;
  float e1;
};

std::vector<stored> rows_of(const trial_state& ts) {
  std::vector<stored> out;
  for (int i = 1; i <= ts.n_stored; ++i) out.push_back({ts.store_nind[i], ts.store_rec[i][1]});
  return out;
}

void put(trial_state& ts, int stage, float A, float B, float C, int nind) {
  ts.stage = stage;
  ts.trial_abc[1] = A, ts.trial_abc[2] = B, ts.trial_abc[3] = C;
  lagra(ts, nind);
}

}  // namespace

TEST(PlinnarStores, LagraRankingCapacityDuplicates) {
  trial_state ts;
  put(ts, 1, 0.010f, 0, 0, 15);  // empty store: row 1
  put(ts, 1, 0.020f, 0, 0, 17);  // more lines: ahead
  put(ts, 1, 0.030f, 0, 0, 15);  // same lines, larger A³ (smaller cell): ahead of 0.010
  put(ts, 1, 0.0100f, 0, 0, 19); // duplicate of row 3 within 0.00005: dropped though it indexes more
  put(ts, 1, 0.040f, 0, 0, 14);
  put(ts, 1, 0.050f, 0, 0, 13);  // five rows now
  ASSERT_EQ(ts.n_stored, 5);
  EXPECT_EQ(rows_of(ts)[0].e1, 0.020f);
  EXPECT_EQ(rows_of(ts)[1].e1, 0.030f);
  EXPECT_EQ(rows_of(ts)[2].e1, 0.010f);
  put(ts, 1, 0.060f, 0, 0, 12);  // fewer lines than every row of a full store: dropped
  EXPECT_EQ(rows_of(ts).back().e1, 0.050f);
  put(ts, 1, 0.070f, 0, 0, 16);  // between rows 1 and 2: becomes row 2, old row 5 lost
  ASSERT_EQ(ts.n_stored, 5);
  EXPECT_EQ(rows_of(ts)[1].e1, 0.070f);
  EXPECT_EQ(rows_of(ts)[4].e1, 0.040f);
  put(ts, 1, 0.001f, 0, 0, 14);  // equal to the last row's count, smaller A³: stays behind it
  EXPECT_EQ(rows_of(ts)[4].e1, 0.040f);
  put(ts, 1, 0.045f, 0, 0, 14);  // at the capacity: replaces the last row
  EXPECT_EQ(rows_of(ts)[4].e1, 0.045f);
  // Tetragonal: equal line counts, the larger A·A·C first; equal products keep the older first.
  trial_state t2;
  put(t2, 2, 0.25f, 0, 0.0625f, 10);
  put(t2, 2, 0.125f, 0, 0.25f, 10);  // A·A·C equal (2^-8): stays behind
  put(t2, 2, 0.5f, 0, 0.0625f, 10);  // larger: first
  EXPECT_EQ(rows_of(t2)[0].e1, 0.5f);
  EXPECT_EQ(rows_of(t2)[1].e1, 0.25f);
  EXPECT_EQ(rows_of(t2)[2].e1, 0.125f);
  EXPECT_EQ(t2.store_rec[1][2], 0.0625f);
  EXPECT_EQ(t2.store_rec[1][3], 0.5f);
  // Orthorhombic rows hold the coefficients descending.
  trial_state t3;
  put(t3, 3, 0.02f, 0.05f, 0.01f, 10);
  EXPECT_EQ(t3.store_rec[1][1], 0.05f);
  EXPECT_EQ(t3.store_rec[1][2], 0.02f);
  EXPECT_EQ(t3.store_rec[1][3], 0.01f);
  EXPECT_FLOAT_EQ(t3.store_rec[1][4], 0.02f * 0.05f * 0.01f);
}

TEST(PlinnarStores, LagrmAndStore) {
  trial_state ts;
  ts.trial_abc[1] = 0.01f, ts.trial_abc[2] = 0.02f, ts.trial_abc[3] = 0.03f;
  lagrm(ts, 12, 0.004f);
  EXPECT_EQ(ts.store_rec[1][1], 0.03f);  // the larger of A and C first
  EXPECT_EQ(ts.store_rec[1][3], 0.01f);
  EXPECT_EQ(ts.store_rec[1][4], 0.004f);
  EXPECT_FLOAT_EQ(ts.store_rec[1][5], 0.01f * 0.02f * 0.03f * (1 - 0.004f * 0.004f / (4 * 0.01f * 0.03f)));
  lagrm(ts, 15, 0.00404f);  // duplicate (D within 0.00005)
  EXPECT_EQ(ts.n_stored, 1);
  lagrm(ts, 15, 0.0050f);   // D differs: a new trial with more lines
  EXPECT_EQ(ts.n_stored, 2);
  EXPECT_EQ(ts.store_rec[1][4], 0.005f);
  // Equal line counts: the larger element 5 (smaller cell) first, ties keep the older first.
  lagrm(ts, 12, 0.0f);       // larger A B C (1 - D²/4AC) than the row with D = 0.004
  EXPECT_EQ(ts.store_rec[2][4], 0.0f);
  EXPECT_EQ(ts.store_rec[3][4], 0.004f);
  ts.trial_abc[2] = 0.01f;   // a smaller product: behind both rows of 12 lines
  lagrm(ts, 12, 0.002f);
  EXPECT_EQ(ts.store_rec[4][4], 0.002f);

  // Triclinic: the case table of the axis order.
  struct row {
    float A, B, C;
    std::array<float, 3> diag;
    std::array<float, 3> cross;  // hk = 1, hl = 2, kl = 3
  };
  const row rows[] = {{2, 1, 3, {3, 2, 1}, {2, 3, 1}}, {3, 1, 2, {3, 2, 1}, {2, 1, 3}},
                      {3, 2, 1, {3, 2, 1}, {1, 2, 3}}, {2, 3, 1, {3, 2, 1}, {1, 3, 2}},
                      {1, 2, 3, {3, 2, 1}, {3, 2, 1}}, {1, 3, 2, {3, 2, 1}, {3, 1, 2}},
                      {2, 2, 2, {2, 2, 2}, {1, 2, 3}}};
  for (const auto& r : rows) {
    float rec[11][8] = {};
    int keys[11] = {}, count = 0;
    store(100, r.A, r.B, r.C, 1, 2, 3, count, 10, rec, keys);
    ASSERT_EQ(count, 1);
    EXPECT_EQ((std::array<float, 3>{rec[1][1], rec[1][2], rec[1][3]}), r.diag);
    EXPECT_EQ((std::array<float, 3>{rec[1][4], rec[1][5], rec[1][6]}), r.cross) << r.A << r.B << r.C;
    EXPECT_EQ(rec[1][7], 100.0f);
  }
  // Ten rows, the smaller volume first at equal counts; duplicates need the volume within 0.05.
  float rec[11][8] = {};
  int keys[11] = {}, count = 0;
  for (int i = 0; i < 12; ++i) store(500.0f - 10 * i, 0.01f * (i + 1), 0.005f, 0.003f, 0, 0, 0, count, 10, rec, keys);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(rec[1][7], 390.0f);
  EXPECT_EQ(rec[10][7], 480.0f);
  store(390.04f, 0.12f, 0.005f, 0.003f, 0, 0, 0, count, 20, rec, keys);
  EXPECT_EQ(rec[1][7], 390.0f);  // duplicate dropped
  store(390.06f, 0.12f, 0.005f, 0.003f, 0, 0, 0, count, 20, rec, keys);
  EXPECT_EQ(rec[1][7], 390.06f);
}

TEST(PlinnarSolve, Pw84EdgeCases) {
  float a[36] = {}, b[7] = {};
  at6(a, 1, 1) = at6(a, 2, 2) = at6(a, 3, 3) = 1;
  b[1] = 1, b[2] = 2, b[3] = 3;
  int ok = 0;
  pw84(a, 3, b, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(b[3], 3.0f);
  EXPECT_EQ(at6(a, 2, 2), 1.0f);
  EXPECT_EQ(at6(a, 1, 2), 0.0f);
  float s[36] = {};
  at6(s, 1, 2) = at6(s, 2, 1) = 1;
  float bs[7] = {0, 5, 7};
  pw84(s, 2, bs, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(bs[1], 7.0f);
  EXPECT_EQ(bs[2], 5.0f);
  EXPECT_EQ(at6(s, 1, 2), 1.0f);
  EXPECT_EQ(at6(s, 1, 1), 0.0f);
  float z[36] = {};
  at6(z, 1, 1) = 1, at6(z, 1, 2) = 2;  // row 2 zero
  float bz[7] = {0, 1, 1};
  pw84(z, 2, bz, ok);
  EXPECT_EQ(ok, 0);
}

TEST(PlinnarSolve, MatmulReusesTheInverse) {
  float inv[36] = {};
  for (int i = 1; i <= 5; ++i) at6(inv, i, i) = 2;
  float q5[6] = {0, 1, 1, 1, 1, 2}, prev[6] = {0, 1, 1, 1, 1, 1}, rhs0[6] = {0, 1, 2, 3, 4, 5};
  float B, C, hk, hl, kl;
  matmul(inv, q5, prev, rhs0, B, C, hk, hl, kl);
  EXPECT_EQ(B, 2.0f);
  EXPECT_EQ(hl, 8.0f);
  EXPECT_EQ(kl, 12.0f);
  EXPECT_EQ(rhs0[5], 6.0f);
}
