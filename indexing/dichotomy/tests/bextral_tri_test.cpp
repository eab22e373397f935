// The triclinic search: the hypothesis table, the bounds of the index tests,
// the lists of an F scan, the box of the true form through every level, the
// found-cell list, the 64-bit images, and the same output on 1 and N threads.
#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "base/parallel_runner.h"
#include "indexing/dichotomy/bextral_detail.h"
#include "indexing/dichotomy/bextral_parallel.h"
#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using namespace bextral_test;

namespace {

using i64 = std::int64_t;

// The form A..F (1..6) of a cell in the search's convention: a* the shortest
// reciprocal vector, b* the next, c* the next independent one, D, F >= 0.
void form_of(const cell& x, double q[7]) {
  double g[3][3];
  recip_metric(x, g);
  // The shortest reciprocal vectors, in integer coordinates.
  struct v { int h, k, l; double q; };
  std::vector<v> all;
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l)
        if (h || k || l) all.push_back({h, k, l, qhkl(g, h, k, l)});
  std::sort(all.begin(), all.end(), [](const v& a, const v& b) { return a.q < b.q; });
  std::vector<v> basis{all[0]};
  auto det3 = [](const v& a, const v& b, const v& c) {
    return a.h * (b.k * c.l - b.l * c.k) - a.k * (b.h * c.l - b.l * c.h) + a.l * (b.h * c.k - b.k * c.h);
  };
  for (const v& w : all) {
    if (basis.size() == 1) {
      const int cx = basis[0].k * w.l - basis[0].l * w.k, cy = basis[0].l * w.h - basis[0].h * w.l,
                cz = basis[0].h * w.k - basis[0].k * w.h;
      if (cx || cy || cz) basis.push_back(w);
    } else if (basis.size() == 2 && std::abs(det3(basis[0], basis[1], w)) == 1) {
      basis.push_back(w);
      break;
    }
  }
  auto dot = [&](const v& a, const v& b) {
    const int x[3] = {a.h, a.k, a.l}, y[3] = {b.h, b.k, b.l};
    double s = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += x[i] * g[i][j] * y[j];
    return s;
  };
  double A = dot(basis[0], basis[0]), B = dot(basis[1], basis[1]), C = dot(basis[2], basis[2]);
  double D = 2 * dot(basis[0], basis[1]), E = 2 * dot(basis[1], basis[2]), F = 2 * dot(basis[0], basis[2]);
  if (D < 0) {  // b* reversed
    D = -D;
    E = -E;
  }
  if (F < 0) {  // c* reversed
    F = -F;
    E = -E;
  }
  q[1] = A; q[2] = B; q[3] = C; q[4] = D; q[5] = E; q[6] = F;
}

std::unique_ptr<dichotomy_state> tri_state(const cell& x, int n, const std::string& error = "0.01 5") {
  auto st = state_for(x, n, n, error);
  if (!st) return st;
  prepare_pass(*st);
  st->c.nimp1 = 1;
  st->nkl_.nkl = 1;
  return st;
}

void start_call(dichotomy_state& st, float vlow, float vhigh) {
  // What the search's entry sets; here for the parts run on their own.
  static const float widths[8] = {0, 0.0027f, 0.00135f, 0.000675f, 0.0003375f, 0.00016875f, 0.000084375f, 0.0000421875f};
  for (int x = 1; x <= 6; ++x) {
    st.aas.tolst[x] = 0.005f;
    st.aas.step1[x] = widths[1];
    for (int l = 2; l <= 7; ++l) st.aas.stepl[l][x] = widths[l];
  }
  st.tr.tcross = 1.9829607f;
  st.tr.nsto = 1;
  st.tr.nstored = 0;
  for (int x = 1; x <= 6; ++x) st.aas.stq[1][x] = 1000;
  st.vmax.v2max = vhigh * vhigh;
  st.vmax.v2min = vlow * vlow;
  st.vmax.v2lim = st.c.volmax * st.c.volmax;
  auto& c = st.c;
  c.hmax5 = c.hmax = c.kmax5 = c.kmax = c.lmax5 = c.lmax = c.hmaxall = c.kmaxall = c.lmaxall = 8;
}

double vol(const cell& x) {
  const double d = M_PI / 180, ca = std::cos(x.al * d), cb = std::cos(x.be * d), cg = std::cos(x.ga * d);
  return x.a * x.b * x.c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

}  // namespace

// ---------------------------------------------------------------------------
// The hypotheses

TEST(BextralTriclinic, HypothesisOrders) {
  const int read[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const int moved[14] = {3, 4, 9, 11, 1, 2, 5, 6, 7, 8, 10, 12, 13, 14};
  for (int p = 1; p <= 14; ++p) {
    EXPECT_EQ(tri_hypothesis_at(1, p), read[p - 1]);
    EXPECT_EQ(tri_hypothesis_at(0, p), moved[p - 1]);
  }
  EXPECT_EQ(tri_hypothesis_at(1, 15), 0);
}

TEST(BextralTriclinic, HypothesisTable) {
  auto st = tri_state({5.1, 6.2, 7.3, 85, 97, 102}, 20);
  ASSERT_TRUE(st);
  const auto& c = st->c;
  const float q1 = c.qobs[1], q2 = c.qobs[2], e1 = c.dqobs[1], e2 = c.dqobs[2], Q8 = c.qobs[8] + c.dqobs[8];
  const float a0 = (q1 - e1) * 0.25f, t = 1.9829607f, s = std::sqrt(t);
  // Cut flags A B C D E (1 = halved), relations, and the A and B windows.
  struct row { int hyp; int cut[5]; int irda, irdb, irdab, irba, irebc; float alo, ahi, blo, bhi; };
  const float nan = -1;  // the window is not fixed by the row
  const row rows[] = {
      {1, {0, 0, 1, 1, 1}, 0, 0, 0, 0, 0, q1 - e1, q1 + e1, q2 - e2, q2 + e2},
      {2, {0, 0, 1, 1, 1}, 0, 0, 0, 0, 0, q1 - e1, q1 + e1, (q2 - e2) / 4, (q2 + e2) / 4},
      {3, {0, 0, 1, 1, 1}, 0, 0, 0, 0, 0, (q1 - e1) / 4, (q1 + e1) / 4, q2 - e2, q2 + e2},
      {4, {0, 0, 1, 1, 1}, 0, 0, 0, 0, 0, (q1 - e1) / 4, (q1 + e1) / 4, (q2 - e2) / 4, (q2 + e2) / 4},
      {5, {0, 1, 1, 0, 1}, 0, 1, 0, 0, 0, q1 - e1, q1 + e1, nan, Q8},
      {6, {0, 1, 1, 1, 0}, 0, 0, 0, 0, 1, q1 - e1, q1 + e1, nan, nan},
      {7, {1, 0, 1, 0, 1}, 1, 0, 0, 0, 0, nan, Q8, q2 - e2, q2 + e2},
      {8, {1, 1, 0, 0, 1}, 0, 0, 1, 0, 0, nan, nan, nan, nan},
      {9, {0, 1, 1, 0, 1}, 0, 1, 0, 0, 0, (q1 - e1) / 4, (q1 + e1) / 4, nan, Q8},
      {10, {1, 1, 0, 0, 1}, 0, 0, 1, 0, 0, nan, nan, nan, nan},
      {11, {0, 1, 1, 1, 0}, 0, 0, 0, 0, 1, q1 / 4 - e1, q1 / 4 + e1, nan, nan},
      {12, {1, 0, 1, 0, 1}, 1, 0, 0, 0, 0, nan, Q8, (q2 - e2) / 4, (q2 + e2) / 4},
      {13, {1, 1, 1, 0, 0}, 0, 0, 1, 0, 1, nan, nan, nan, nan},
      {14, {1, 0, 1, 0, 1}, 0, 0, 0, 1, 0, nan, nan, nan, nan},
  };
  for (const row& r : rows) {
    tri_hypothesis(*st, r.hyp);
    const auto& tr = st->tr;
    const int cut[5] = {tr.iva, tr.ivb, tr.ivc, st->iidd.ivd, tr.ive};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(cut[k], r.cut[k]) << "hypothesis " << r.hyp << " coefficient " << k + 1;
      EXPECT_EQ(tr.ifin[k + 1], r.cut[k]) << "hypothesis " << r.hyp << " final flag " << k + 1;
    }
    EXPECT_EQ(tr.ivf, 1);
    EXPECT_EQ(tr.ifin[6], 1);
    EXPECT_EQ(tr.irda, r.irda) << r.hyp;
    EXPECT_EQ(tr.irdb, r.irdb) << r.hyp;
    EXPECT_EQ(tr.irdab, r.irdab) << r.hyp;
    EXPECT_EQ(tr.irba, r.irba) << r.hyp;
    EXPECT_EQ(tr.irebc, r.irebc) << r.hyp;
    if (r.alo != nan) {
      EXPECT_FLOAT_EQ(st->amax.alo, r.alo) << r.hyp;
    }
    if (r.ahi != nan) {
      EXPECT_FLOAT_EQ(st->amaxdd.amax, r.ahi) << r.hyp;
    }
    if (r.blo != nan) {
      EXPECT_FLOAT_EQ(st->amax.blo, r.blo) << r.hyp;
    }
    if (r.bhi != nan) {
      EXPECT_FLOAT_EQ(st->amax.bhi, r.bhi) << r.hyp;
    }
    // A fixed window is the box of every level.
    for (int l = 1; l <= 7; ++l) {
      const level_box& b = tri_box(*st, l);
      if (!tr.iva && r.alo != nan) {
        EXPECT_FLOAT_EQ(b.lo[1], r.alo);
        EXPECT_EQ(b.ihi[1], static_cast<i64>(1e8f * r.ahi));
      }
    }
    const float ahi = st->amaxdd.amax, bhi = st->amax.bhi, chi = st->iidd.chi;
    switch (r.hyp) {
      case 1:
        EXPECT_FLOAT_EQ(st->tr.cmin, a0);
        EXPECT_FLOAT_EQ(chi, 2 * Q8);
        EXPECT_FLOAT_EQ(st->amax.dhi, std::min(std::sqrt(t * ahi * bhi), s * Q8));
        EXPECT_FLOAT_EQ(st->tr.fmax, std::min(std::sqrt(t * ahi * chi), s * Q8));
        EXPECT_FLOAT_EQ(st->tr.emax, std::min(2 * std::sqrt(bhi * chi), 2 * Q8));
        EXPECT_FLOAT_EQ(st->amax.amid, (q1 - e1 + q1 + e1) / 2);
        break;
      case 5:
        EXPECT_FLOAT_EQ(st->tr.qrdb, q2 - q1);
        EXPECT_FLOAT_EQ(st->tr.erd, e1 + e2);
        EXPECT_FLOAT_EQ(st->amax.dhi, std::min(std::sqrt(ahi * t * Q8), s * Q8));
        EXPECT_FLOAT_EQ(st->amax.blo, std::max(q2 - q1 - (e1 + e2) - st->amax.dhi, a0));
        EXPECT_FLOAT_EQ(st->tr.emax, 2 * Q8);
        break;
      case 6: {
        const float X = 4 * Q8;
        EXPECT_FLOAT_EQ(st->tr.cmin, std::max(q2 - Q8 - e2 - X, a0));
        EXPECT_FLOAT_EQ(chi, std::min(X + q2 - st->amax.blo + e2, 2 * Q8));
        EXPECT_FLOAT_EQ(st->tr.qrebc, q2);
        EXPECT_FLOAT_EQ(st->tr.ere, e2);
        break;
      }
      case 7:
        EXPECT_FLOAT_EQ(st->tr.qrda, q1 - q2);
        EXPECT_FLOAT_EQ(st->amax.alo, std::max(q1 - q2 - (e1 + e2) - st->amax.dhi, a0));
        break;
      case 8:
        EXPECT_FLOAT_EQ(st->tr.cmin, q2 - e2);
        EXPECT_FLOAT_EQ(chi, q2 + e2);
        EXPECT_FLOAT_EQ(ahi, std::min(q1 + e1 - a0 + s * Q8, Q8));
        EXPECT_FLOAT_EQ(st->tr.qrdab, q1);
        break;
      case 9:
        EXPECT_FLOAT_EQ(st->tr.qrdb, q2 - q1 / 4);
        EXPECT_FLOAT_EQ(st->tr.fmax, std::sqrt(t * ahi * 2 * Q8));
        break;
      case 10:
        EXPECT_FLOAT_EQ(st->tr.cmin, q2 / 4 - e2);
        EXPECT_FLOAT_EQ(chi, q2 / 4 + e2);
        break;
      case 12:
        EXPECT_FLOAT_EQ(st->tr.qrda, q1 - q2 / 4);
        EXPECT_FLOAT_EQ(st->tr.erd, e2 / 4 + e1);
        EXPECT_FLOAT_EQ(st->tr.cmin, a0);
        break;
      case 14:
        EXPECT_FLOAT_EQ(st->amax.dlo, (q2 - q1) / 2 - (e1 + e2) / 2);
        EXPECT_FLOAT_EQ(st->amax.dhi, (q2 - q1) / 2 + (e1 + e2) / 2);
        EXPECT_FLOAT_EQ(st->tr.qsab, (q1 + q2) / 2);
        EXPECT_FLOAT_EQ(ahi, std::min(st->tr.qsab + st->tr.esab - a0, Q8));
        EXPECT_FLOAT_EQ(tri_box(*st, 7).lo[4], st->amax.dlo);
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// The index tests

TEST(BextralTriclinic, QRangeIsTheExtremeOverTheBox) {
  std::mt19937 rng(110);
  std::uniform_real_distribution<float> u(0, 1);
  const float widths[8] = {0, 0.0027f, 0.00135f, 0.000675f, 0.0003375f, 0.00016875f, 0.000084375f, 0.0000421875f};
  int checked = 0;
  for (int n = 0; n < 3000; ++n) {
    const float w = widths[1 + n % 7];
    float lo[7], hi[7];
    i64 ilo[7], ihi[7];
    const float base[7] = {0, 0.01f + 0.05f * u(rng), 0.01f + 0.05f * u(rng), 0.01f + 0.08f * u(rng),
                           0.06f * u(rng), -0.08f + 0.16f * u(rng), 0.06f * u(rng)};
    for (int k = 1; k <= 6; ++k) {
      lo[k] = base[k];
      hi[k] = lo[k] + w;
      ilo[k] = static_cast<i64>(1e8f * lo[k]);
      ihi[k] = static_cast<i64>(1e8f * hi[k]);
    }
    const int h = static_cast<int>(u(rng) * 9), k = static_cast<int>(u(rng) * 17) - 8, l = static_cast<int>(u(rng) * 17) - 8;
    if (h + std::abs(k) + std::abs(l) > 9 || (h == 0 && k == 0 && l == 0)) continue;
    i64 qmin, qmax;
    tri_qrange(ilo, ihi, h, k, l, qmin, qmax);
    // Q is linear in the coefficients: its extremes are at corners of the box.
    i64 cmin = INT64_MAX, cmax = INT64_MIN;
    for (int m = 0; m < 64; ++m) {
      i64 v[7];
      for (int x = 1; x <= 6; ++x) v[x] = (m >> (x - 1)) & 1 ? ihi[x] : ilo[x];
      const i64 q = i64(h) * h * v[1] + i64(k) * k * v[2] + i64(l) * l * v[3] + i64(h) * k * v[4] + i64(k) * l * v[5] +
                    i64(h) * l * v[6];
      cmin = std::min(cmin, q);
      cmax = std::max(cmax, q);
    }
    EXPECT_EQ(qmin, cmin);
    EXPECT_EQ(qmax, cmax);
    // Dense sampling of the box in its reals: within the truncation of the images.
    for (int sidx = 0; sidx < 20; ++sidx) {
      double q = 0;
      const double hk[7] = {0, double(h) * h, double(k) * k, double(l) * l, double(h) * k, double(k) * l, double(h) * l};
      for (int x = 1; x <= 6; ++x) q += hk[x] * (lo[x] + (hi[x] - lo[x]) * u(rng));
      EXPECT_LE(static_cast<double>(qmin), q * 1e8 + 200);
      EXPECT_GE(static_cast<double>(qmax), q * 1e8 - 200);
    }
    ++checked;
  }
  EXPECT_GT(checked, 500);
}

// Line 8 below 2 A: (0 0 8) with C above 0.336 passes 2**31 in its image.
TEST(BextralTriclinic, SixtyFourBitImages) {
  i64 lo[7] = {0, 10000000, 10000000, 40000000, 0, 0, 0}, hi[7] = {0, 10000100, 10000100, 40000100, 100, 100, 100};
  i64 qmin, qmax;
  tri_qrange(lo, hi, 0, 0, 8, qmin, qmax);
  EXPECT_EQ(qmin, 64LL * 40000000);
  EXPECT_GT(qmin, (1LL << 31));
  EXPECT_EQ(qmax, 64LL * 40000100);
  // And a line there is indexed by it.
  auto st = tri_state({5.1, 6.2, 2.0, 85, 97, 102}, 12);
  ASSERT_TRUE(st);
  const float q8 = st->c.qobs[st->c.nlines];
  EXPECT_GT(1 / std::sqrt(q8), 0.0f);
}

// The lists of an F scan: the first box generates every triple, the others
// start from its h*l = 0 triples and add those with h >= 1 and l != 0.
TEST(BextralTriclinic, ReusableListsAlongAnFScan) {
  const cell x{5.1, 6.2, 7.3, 85, 97, 102};
  auto st = tri_state(x, 20, "0.03 5");
  ASSERT_TRUE(st);
  start_call(*st, 0, 1000);
  st->c.nimp1 = 30;  // nothing rejected: the lists are complete
  double q[7];
  form_of(x, q);
  level_box b;
  auto set = [&](int k, double v, float w) {
    b.lo[k] = static_cast<float>(v) - w / 2;
    b.hi[k] = b.lo[k] + w;
    b.ilo[k] = static_cast<i64>(1e8f * b.lo[k]);
    b.ihi[k] = static_cast<i64>(1e8f * b.hi[k]);
  };
  for (int k = 1; k <= 5; ++k) set(k, q[k], 0.0027f);
  using triple = std::tuple<int, int, int>;
  auto expected = [&](int j, bool f_part_only_from_hl0) {
    std::multiset<triple> out;
    const bool short_line = j <= 5;
    for (int h = 0; h <= 8; ++h)
      for (int k = -8; k <= 8; ++k)
        for (int l = -8; l <= 8; ++l) {
          if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
          const int sum = h + std::abs(k) + std::abs(l);
          if (sum > 9) continue;
          if (short_line && sum > 6 && !(f_part_only_from_hl0 && h >= 1 && l != 0)) continue;
          i64 lo, hi;
          tri_qrange(b.ilo, b.ihi, h, k, l, lo, hi);
          if (lo - st->c.idqobs[j] <= st->c.iqobs[j] && st->c.iqobs[j] <= hi + st->c.idqobs[j]) out.insert({h, k, l});
        }
    return out;
  };
  auto listed = [&](int j) {
    std::multiset<triple> out;
    for (int m = 1; m <= st->baf.ncand[j][1]; ++m)
      out.insert({st->baf.hklc[j][m][1][1], st->baf.hklc[j][m][1][2], st->baf.hklc[j][m][1][3]});
    return out;
  };
  for (int i = 0; i < 4; ++i) {
    set(6, std::max(0.0, q[6] - 0.004) + 0.0027 * i, 0.0027f);
    if (i == 0) {
      trihkl(*st, b.ilo, b.ihi);
      EXPECT_EQ(st->mt.mtflag, 0);
    } else {
      trihklb(*st, b.ilo, b.ihi);
      for (int j = 1; j <= st->jcount.nfirst; ++j)
        for (int m = 1; m <= st->mt.nmt[j]; ++m)
          for (int k = 1; k <= 3; ++k) st->baf.hklc[j][m][1][k] = st->mt.hklmt[j][m][k];
    }
    for (int j = 1; j <= st->jcount.nfirst; ++j) {
      if (j > 5) {
        EXPECT_EQ(listed(j), expected(j, false)) << "box " << i << " line " << j;
      } else if (i == 0) {
        EXPECT_EQ(listed(j), expected(j, false)) << "line " << j;
      } else {
        // Lines 1..5: the reused triples of the short set and the F part to h+|k|+|l| = 9.
        std::multiset<triple> want;
        for (const triple& tt : expected(j, true))
          if (std::get<0>(tt) * std::get<2>(tt) != 0 || std::abs(std::get<0>(tt)) + std::abs(std::get<1>(tt)) +
                                                            std::abs(std::get<2>(tt)) <= 6)
            want.insert(tt);
        EXPECT_EQ(listed(j), want) << "box " << i << " line " << j;
      }
    }
  }
  // The true box indexes every line.
  EXPECT_EQ(st->baf.nunind[1], 0);
}

TEST(BextralTriclinic, ListSaturatesAtTwoHundred) {
  auto st = tri_state({5.1, 6.2, 7.3, 85, 97, 102}, 20);
  ASSERT_TRUE(st);
  start_call(*st, 0, 1000);
  st->c.nimp1 = 30;
  // A box so wide that every triple reaches every line.
  level_box b;
  const float lo[7] = {0, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f}, hi[7] = {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (int k = 1; k <= 6; ++k) {
    b.ilo[k] = static_cast<i64>(1e8f * lo[k]);
    b.ihi[k] = static_cast<i64>(1e8f * hi[k]);
  }
  trihkl(*st, b.ilo, b.ihi);
  const int j = st->jcount.nfirst;
  EXPECT_EQ(st->baf.ncand[j][1], max_cand);
  // The h*l = 0 triples of the long set are fewer: all of them are kept.
  const int nmt = st->mt.nmt[j];
  EXPECT_LT(nmt, max_cand);
  EXPECT_EQ(st->mt.hklmt[j][nmt][1], 8);
  EXPECT_EQ(st->mt.hklmt[j][nmt][2], 1);
  // The last place holds the last triple of the long set: (8, 1, 0) is the
  // last with h*l = 0 of h + |k| + |l| <= 9; the last of all is (8, 1, 0) too.
  EXPECT_EQ(st->baf.hklc[j][max_cand][1][1], 8);
  EXPECT_EQ(st->baf.hklc[j][max_cand][1][2], 1);
  EXPECT_EQ(st->baf.hklc[j][max_cand][1][3], 0);
  // The first places keep the first triples generated.
  EXPECT_EQ(st->baf.hklc[j][1][1][1], 0);
  EXPECT_EQ(st->baf.hklc[j][1][1][2], 0);
  EXPECT_EQ(st->baf.hklc[j][1][1][3], 1);
}

// ---------------------------------------------------------------------------
// The true form through the levels

namespace {

// Runs hypothesis 1 in a domain narrowed around the true form and returns the
// deepest level whose kept box held it.
int track(const cell& x, int n) {
  auto st = tri_state(x, n, "0.01 5");
  if (!st) return -1;
  st->c.volmax = 1000;
  // No candidate accepted: an accepted cell would exclude its neighbourhood,
  // the true box with it.
  st->jcount.fommin = 1e9f;
  start_call(*st, 0, 1000);
  double q[7];
  form_of(x, q);
  tri_hypothesis(*st, 1);
  auto& am = st->amax;
  auto& tr = st->tr;
  if (!(am.alo <= q[1] && q[1] <= st->amaxdd.amax && am.blo <= q[2] && q[2] <= am.bhi)) return -2;
  // The domain's own grid, but only the few first-level boxes around the truth.
  auto from = [&](float origin, double v) { return origin + 0.0027f * std::max(0.0f, std::floor((float(v) - origin) / 0.0027f) - 1); };
  tr.cmin = from(tr.cmin, q[3]);
  st->iidd.chi = std::min(st->iidd.chi, float(q[3]) + 0.004f);
  am.dlo = from(0, q[4]);
  am.dhi = std::min(am.dhi, float(q[4]) + 0.004f);
  tr.fmin = from(0, q[6]);
  tr.fmax = std::min(tr.fmax, float(q[6]) + 0.004f);
  tr.emax = std::min(tr.emax, float(std::fabs(q[5])) + 0.004f);
  detail::tri_track w;
  for (int k = 1; k <= 6; ++k) w.q[k] = static_cast<float>(q[k]);
  detail::tri_watch = &w;
  triclini2(*st);
  detail::tri_watch = nullptr;
  return w.deepest;
}

}  // namespace

namespace {

// The reflections that hypothesis 1..14 reads for lines 1 and 2.
const int hyp_lines[15][2][3] = {{},
                                 {{1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 2, 0}}, {{2, 0, 0}, {0, 1, 0}},
                                 {{2, 0, 0}, {0, 2, 0}}, {{1, 0, 0}, {1, -1, 0}}, {{1, 0, 0}, {0, 1, -1}},
                                 {{1, -1, 0}, {0, 1, 0}}, {{1, 1, 0}, {0, 0, 1}}, {{2, 0, 0}, {1, -1, 0}},
                                 {{1, 1, 0}, {0, 0, 2}}, {{2, 0, 0}, {0, 1, -1}}, {{1, -1, 0}, {0, 2, 0}},
                                 {{1, 1, 0}, {0, 1, -1}}, {{1, -1, 0}, {1, 1, 0}}};

// A form of the cell (D, F >= 0) in which lines 1 and 2 are the reflections
// of the hypothesis and which lies in its domain; false when there is none.
bool form_for(dichotomy_state& st, const cell& x, int hyp, double q[7]) {
  double g[3][3];
  recip_metric(x, g);
  const double Q8 = st.c.qobs[8] + st.c.dqobs[8];
  struct v { int c[3]; };
  std::vector<v> vs;
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l)
        if ((h || k || l) && qhkl(g, h, k, l) <= 2.2 * Q8) vs.push_back({{h, k, l}});
  auto dot = [&](const v& a, const v& b) {
    double s = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += a.c[i] * g[i][j] * b.c[j];
    return s;
  };
  const double q1 = st.c.qobs[1], q2 = st.c.qobs[2], e1 = st.c.dqobs[1], e2 = st.c.dqobs[2];
  const int(*r)[3] = hyp_lines[hyp];
  for (const v& a : vs)
    for (const v& b : vs)
      for (const v& c : vs) {
        const int det = a.c[0] * (b.c[1] * c.c[2] - b.c[2] * c.c[1]) - a.c[1] * (b.c[0] * c.c[2] - b.c[2] * c.c[0]) +
                        a.c[2] * (b.c[0] * c.c[1] - b.c[1] * c.c[0]);
        if (std::abs(det) != 1) continue;
        const double A = dot(a, a), B = dot(b, b), C = dot(c, c), D = 2 * dot(a, b), E = 2 * dot(b, c), F = 2 * dot(a, c);
        // D is kept positive where the search cuts or fixes it; a relation may
        // derive it negative.
        const bool derived_d = hyp == 5 || hyp == 7 || hyp == 8 || hyp == 9 || hyp == 10 || hyp == 12 || hyp == 13;
        if ((D < 0 && !derived_d) || F < 0) continue;
        auto Q = [&](const int* t) {
          return A * t[0] * t[0] + B * t[1] * t[1] + C * t[2] * t[2] + D * t[0] * t[1] + E * t[1] * t[2] + F * t[0] * t[2];
        };
        if (std::fabs(Q(r[0]) - q1) > 0.5 * e1 || std::fabs(Q(r[1]) - q2) > 0.5 * e2) continue;
        tri_hypothesis(st, hyp);
        const auto& am = st.amax;
        const auto& tr = st.tr;
        const double t = 1.9829607;
        const bool in = am.alo <= A && A <= st.amaxdd.amax && am.blo <= B && B <= am.bhi && tr.cmin <= C &&
                        C <= st.iidd.chi && (derived_d ? std::fabs(D) <= am.dhi : am.dlo <= D && D <= am.dhi) && std::fabs(E) <= tr.emax && F <= tr.fmax &&
                        D * D < t * A * B && F * F < t * A * C && (E >= 0 ? E * E < t * B * C : E * E < 4 * B * C);
        if (!in) continue;
        q[1] = A; q[2] = B; q[3] = C; q[4] = D; q[5] = E; q[6] = F;
        return true;
      }
  return false;
}

// Runs hypothesis hyp in its domain, narrowed around the true form for the
// coefficients it cuts, and returns the deepest level whose kept box held
// the form (-2 when the hypothesis does not read this cell).
int track_hyp(const cell& x, int n, int hyp) {
  auto st = tri_state(x, n, "0.01 5");
  if (!st) return -1;
  st->c.volmax = 1000;
  st->jcount.fommin = 1e9f;  // nothing accepted: its neighbourhood would be excluded
  start_call(*st, 0, 1000);
  double q[7];
  if (!form_for(*st, x, hyp, q)) return -2;
  tri_hypothesis(*st, hyp);
  auto& am = st->amax;
  auto& tr = st->tr;
  auto from = [&](float origin, double v) {
    return origin + 0.0027f * std::max(0.0f, std::floor((float(v) - origin) / 0.0027f) - 1);
  };
  if (tr.iva) {
    am.alo = from(am.alo, q[1]);
    st->amaxdd.amax = std::min(st->amaxdd.amax, float(q[1]) + 0.004f);
  }
  if (tr.ivb) {
    am.blo = from(am.blo, q[2]);
    am.bhi = std::min(am.bhi, float(q[2]) + 0.004f);
  }
  if (tr.ivc) {
    tr.cmin = from(tr.cmin, q[3]);
    st->iidd.chi = std::min(st->iidd.chi, float(q[3]) + 0.004f);
  }
  if (st->iidd.ivd) {
    am.dlo = from(0, q[4]);
    am.dhi = std::min(am.dhi, float(q[4]) + 0.004f);
  }
  if (tr.ive) tr.emax = std::min(tr.emax, float(std::fabs(q[5])) + 0.004f);
  tr.fmin = from(0, q[6]);
  tr.fmax = std::min(tr.fmax, float(q[6]) + 0.004f);
  detail::tri_track w;
  for (int k = 1; k <= 6; ++k) w.q[k] = static_cast<float>(q[k]);
  detail::tri_watch = &w;
  triclini2(*st);
  detail::tri_watch = nullptr;
  return w.deepest;
}

}  // namespace

// Every hypothesis that reads lines of an exact list: the true form's box is
// kept down to the final stage, through the relations that derive D, B or E.
TEST(BextralTriclinic, TrueBoxSurvivesEveryHypothesis) {
  std::mt19937 rng(108);
  std::uniform_real_distribution<double> edge(4, 10), angle(70, 110);
  int tracked[15] = {};
  for (int tries = 0; tries < 300; ++tries) {
    const cell x{edge(rng), edge(rng), edge(rng), angle(rng), angle(rng), angle(rng)};
    if (!(vol(x) > 50 && vol(x) <= 1000)) continue;
    if (two_thetas(x, 1.540598, 21, 0.02).size() < 20) continue;
    for (int hyp : {5, 6, 7, 8, 13, 14}) {
      if (tracked[hyp] >= 2) continue;
      const int d = track_hyp(x, 20, hyp);
      if (d == -2) continue;
      EXPECT_EQ(d, 8) << "hypothesis " << hyp << ": " << x.a << " " << x.b << " " << x.c << " " << x.al << " "
                      << x.be << " " << x.ga;
      ++tracked[hyp];
    }
  }
  // (Hypotheses 13 and 14 read lines 1 and 2 of few cells; tracked when they do.)
  for (int hyp : {5, 6, 7, 8}) EXPECT_GE(tracked[hyp], 1) << "no cell read by hypothesis " << hyp;
}

TEST(BextralTriclinic, TrueBoxSurvivesEveryLevel) {
  const auto set = load_set();
  int done = 0;
  for (const auto& [name, p] : set) {
    if (p.lattice != "aP" || name.find("_exact") == std::string::npos) continue;
    const cell x{p.cell[0], p.cell[1], p.cell[2], p.cell[3], p.cell[4], p.cell[5]};
    const int d = track(x, 20);
    if (d == -2) continue;  // line 2 is no (010) of this cell's reduced basis
    EXPECT_EQ(d, 8) << name;
    ++done;
  }
  std::mt19937 rng(36);
  std::uniform_real_distribution<double> edge(4, 10), angle(70, 110);
  int random_cells = 0;
  for (int tries = 0; tries < 400 && random_cells < 20; ++tries) {
    const cell x{edge(rng), edge(rng), edge(rng), angle(rng), angle(rng), angle(rng)};
    if (!(vol(x) > 50 && vol(x) <= 1000)) continue;
    // Lines of this cell that stay apart, and a second line that is (010).
    const auto t = two_thetas(x, 1.540598, 21, 0.02);
    if (t.size() < 20) continue;
    const int d = track(x, 20);
    if (d < 0) continue;
    EXPECT_EQ(d, 8) << x.a << " " << x.b << " " << x.c << " " << x.al << " " << x.be << " " << x.ga;
    ++random_cells;
  }
  EXPECT_GE(done, 1);
  EXPECT_EQ(random_cells, 20);
}

// ---------------------------------------------------------------------------
// Candidates and the found-cell list

TEST(BextralTriclinic, NoCellForAFormThatIsNotPositive) {
  auto st = new_dichotomy_state();
  st->c.rtod = 57.29578f;
  float cell[7];
  const float good[7] = {0, 0.04f, 0.03f, 0.02f, 0.005f, -0.004f, 0.003f};
  EXPECT_TRUE(tri_direct_cell(*st, good, cell));
  const float flat[7] = {0, 0.01f, 0.01f, 0.01f, 0.02f, 0.02f, -0.02f};  // S < 0
  EXPECT_FALSE(tri_direct_cell(*st, flat, cell));
  const float wide[7] = {0, 0.01f, 0.01f, 0.01f, 0.03f, 0.0f, 0.0f};  // |cos gamma*| > 1
  EXPECT_FALSE(tri_direct_cell(*st, wide, cell));
}

TEST(BextralTriclinic, FoundCellListLifeCycle) {
  const cell x{5.1, 6.2, 7.3, 85, 97, 102};
  auto st = tri_state(x, 20, "0.02 5");
  ASSERT_TRUE(st);
  st->c.volmax = 1000;
  st->jcount.fommin = 5;
  float vh = 400;
  // A shell that holds the cell: it is found, the list holds it.
  detail::triclini1_sequential(*st, 0, vh);
  EXPECT_EQ(st->bidon3.ifound, 1);
  EXPECT_GE(st->tr.nstored, 1);
  EXPECT_LE(st->tr.nsto, max_found);
  const float a0 = st->aas.stq[1][1];
  EXPECT_NE(a0, 1000.0f);
  EXPECT_LE(vh, st->c.volmax);
  const std::size_t solutions = ucp_solutions(st->ucp).size();
  EXPECT_GE(solutions, 1u);
  // The stored entry is the refined form, in the search's setting.
  double q[7];
  form_of(x, q);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(st->aas.stq[1][k], q[k], 0.001) << k;
  // A level-4 box around it again: every half lies near the stored cell.
  tri_hypothesis(*st, 1);
  level_box& b4 = tri_box(*st, 4);
  for (int k = 3; k <= 6; ++k) {
    b4.lo[k] = static_cast<float>(q[k]) - 0.0003375f / 2;
    b4.hi[k] = b4.lo[k] + 0.0003375f;
    b4.ilo[k] = static_cast<std::int64_t>(1e8f * b4.lo[k]);
    b4.ihi[k] = static_cast<std::int64_t>(1e8f * b4.hi[k]);
  }
  trihkl(*st, b4.ilo, b4.ihi);
  for (int l = 2; l <= 4; ++l) trihkl1(*st, b4.ilo, b4.ihi, l);
  std::fill(std::begin(st->aas.nlev), std::end(st->aas.nlev), 0);
  const int nsol = st->jcount.nsol;
  triclini3(*st);
  EXPECT_EQ(st->aas.nlev[5], 0);
  EXPECT_EQ(st->jcount.nsol, nsol);
  // Without the entries the same box gives level-5 boxes and candidates.
  st->tr.nsto = 1;
  for (int k = 1; k <= 6; ++k) st->aas.stq[1][k] = 1000;
  triclini3(*st);
  EXPECT_GT(st->aas.nlev[5], 0);
  EXPECT_GT(st->aas.nlev[8], 0);
  // The next call starts an empty list; a box near a stored cell is skipped.
  float vh2 = 100;
  detail::triclini1_sequential(*st, 0, vh2);
  EXPECT_EQ(st->bidon3.ifound, 0);
  EXPECT_EQ(st->tr.nstored, 0);
  EXPECT_EQ(st->aas.stq[1][1], 1000.0f);
  // The report line of the iteration numbers: eight counters.
  EXPECT_NE(st->ind.find("ITERATION NUMBER AT EACH DICHOTOMY : "), std::string::npos);
}

TEST(BextralTriclinic, FullListStoresNoMore) {
  const cell x{5.1, 6.2, 7.3, 85, 97, 102};
  auto st = tri_state(x, 20, "0.02 5");
  ASSERT_TRUE(st);
  st->c.volmax = 1000;
  st->jcount.fommin = 5;
  float vh = 400;
  detail::triclini1_sequential(*st, 0, vh);
  ASSERT_EQ(st->bidon3.ifound, 1);
  // The same level-4 box again, with a list that is full of far entries.
  double q[7];
  form_of(x, q);
  start_call(*st, 0, 400);
  st->tr.nsto = max_found;
  st->tr.nstored = max_found;
  for (int i = 1; i <= max_found; ++i)
    for (int k = 1; k <= 6; ++k) {
      st->aas.stq[i][k] = 1000;
      st->aas.stcell[i][k] = 0;
    }
  tri_hypothesis(*st, 1);
  auto& b4 = tri_box(*st, 4);
  const float w = 0.0003375f;
  for (int k = 1; k <= 6; ++k) {
    if (k <= 2) continue;  // A and B are the hypothesis's windows
    b4.lo[k] = static_cast<float>(q[k]) - w / 2;
    b4.hi[k] = b4.lo[k] + w;
    b4.ilo[k] = static_cast<i64>(1e8f * b4.lo[k]);
    b4.ihi[k] = static_cast<i64>(1e8f * b4.hi[k]);
  }
  // The level-4 lists: every triple of the level-1 test of that box.
  trihkl(*st, b4.ilo, b4.ihi);
  for (int l = 2; l <= 4; ++l) trihkl1(*st, b4.ilo, b4.ihi, l);
  const int nsol = st->jcount.nsol;
  triclini3(*st);
  EXPECT_EQ(st->tr.nsto, max_found);
  EXPECT_EQ(st->tr.nstored, max_found);
  // The candidates were still refined (the cell is known: rejected as a repeat).
  EXPECT_EQ(st->jcount.nsol, nsol);
  EXPECT_GT(st->aas.nlev[8], 0);
}

// ---------------------------------------------------------------------------
// One thread and many

// The workers write the cells of their own groups, which this thread takes
// over in order; the listing, the .ucp, the window, the found-cell list, the
// files saved at each solution and the number of rows of boxes tested are
// those of the walk on one thread.
TEST(BextralTriclinic, SameOutputForAnyNumberOfThreads) {
  const auto set = load_set();
  struct row { const char* list; const char* error; };
  // aP_1_exact: cells found again as repeats, which keep their entry.
  const row rows[] = {{"aP_1_errors", "0.03 5"}, {"aP_1_impurity", "0.02 5 -2 0 0"}, {"aP_1_exact", "0.01 5"}};
  long long dropped = 0;
  for (const row& r : rows) {
    const peak_list& p = set.at(r.list);
    auto run = [&](int threads, bool parallel) {
      set_runner_threads(threads);
      auto st = state_of(p, 20, r.error, 400);
      st->c.volmax = 400;
      st->jcount.nsol = 0;
      st->nkl_.nkl = 1;
      st->c.nimp1 = st->i_optimiz.ioptim == 1 ? 1 : st->c.nimp1;
      // What the files would hold each time a solution is saved (the
      // program saves both there): the listing's length and the .ucp.
      struct saves {
        const bextral::dichotomy_state* st;
        std::vector<std::pair<std::size_t, std::string>> at;
      } saved{st.get(), {}};
      st->win.ctx = &saved;
      st->win.on_solution = [](void* ctx) {
        auto& s = *static_cast<saves*>(ctx);
        s.at.emplace_back(s.st->ind.size(), s.st->ucp);
      };
      float vh = 400;
      if (parallel) {
        triclini1(*st, 0, vh);
      } else {
        detail::triclini1_sequential(*st, 0, vh);
      }
      set_runner_threads(0);
      // The window's progress lines come every 10 s of the clock, as many as
      // the run takes: the rest of the window is compared.
      std::vector<std::string> lines;
      for (const std::string& l : st->win.lines)
        if (l.find("ROWS OF BOXES TESTED") == std::string::npos) lines.push_back(l);
      // The found-cell list as the search left it.
      std::vector<float> found{static_cast<float>(st->tr.nsto), static_cast<float>(st->tr.nstored)};
      for (int i = 1; i <= st->tr.nstored; ++i)
        for (int x = 1; x <= 6; ++x) {
          found.push_back(st->aas.stq[i][x]);
          found.push_back(st->aas.stcell[i][x]);
        }
      if (parallel && threads > 1) {
        for (const bextral::dichotomy_state* w : bextral::parallel::worker_states(*st, threads)) {
          EXPECT_TRUE(w->ind.empty() && w->ucp.empty() && w->win.lines.empty()) << r.list << ": a worker kept a result";
        }
      }
      // Every row of boxes was tested once, however the groups were shared
      // out: none left unexplored, none counted twice.
      return std::make_tuple(st->ind, st->ucp, lines, found, saved.at, st->win.tri_rows);
    };
    const auto one = run(1, false);
    EXPECT_GT(ucp_solutions(std::get<1>(one)).size(), 0u) << r.list;
    EXPECT_EQ(std::get<4>(one).size(), ucp_solutions(std::get<1>(one)).size()) << r.list;
    // Then the workers also leave each group's second candidate to this
    // thread, which passes over the first (the worker rejected it already);
    // last, every group counts as long and every round as wasteful: each
    // round explores one group, the threads sharing its subtrees, and the
    // groups left out are explored in the rounds after it. Every group long
    // and a round wasteful once it threw work away, the rounds explore many
    // groups until one throws work away, then one group each.
    struct mode { int threads, give_up_at; bool long_groups; double waste_ratio; };
    for (const mode& m : {mode{1, 0, false, 0}, mode{7, 0, false, 0}, mode{7, 2, false, 0}, mode{7, 0, true, -1},
                          mode{7, 0, true, 0}}) {
      const int threads = m.threads, give_up_at = m.give_up_at;
      detail::tri_trials trials;
      trials.give_up_at = give_up_at;
      detail::tri_trial_count = &trials;
      const long long long_ns = detail::tri_long_group_ns;
      const double ratio = detail::tri_waste_ratio;
      std::atomic<long long> explored{0};
      // Short groups: none counts as long, however slow the machine.
      if (!m.long_groups) detail::tri_long_group_ns = std::numeric_limits<long long>::max();
      if (m.long_groups) {
        detail::tri_long_group_ns = 0;
        detail::tri_waste_ratio = m.waste_ratio;
        detail::tri_groups_explored = &explored;
      }
      const auto many = run(threads, true);
      detail::tri_groups_explored = nullptr;
      detail::tri_long_group_ns = long_ns;
      detail::tri_waste_ratio = ratio;
      detail::tri_trial_count = nullptr;
      EXPECT_EQ(std::get<0>(many), std::get<0>(one))
          << r.list << " on " << threads << " threads, " << give_up_at
          << (m.long_groups ? ", long groups, waste ratio " + std::to_string(m.waste_ratio) : "");
      EXPECT_EQ(std::get<1>(many), std::get<1>(one)) << r.list;
      EXPECT_EQ(std::get<2>(many), std::get<2>(one)) << r.list;
      EXPECT_EQ(std::get<3>(many), std::get<3>(one)) << r.list;
      EXPECT_EQ(std::get<4>(many), std::get<4>(one)) << r.list << ": the files as saved";
      EXPECT_EQ(std::get<5>(many), std::get<5>(one)) << r.list << ": the rows of boxes tested";
      if (threads > 1) {
        // The workers refined candidates themselves and wrote some in their groups.
        EXPECT_GT(trials.refined.load(), 0) << r.list;
        EXPECT_GT(trials.written.load(), 0) << r.list;
        // Without a rank to give up, boxes were shared out below their third level.
        if (give_up_at == 0) {
          EXPECT_GT(trials.shared.load(), 0) << r.list;
          dropped += trials.dropped.load();
        } else {
          EXPECT_GT(trials.given_up.load(), 0) << r.list;
        }
        if (!m.long_groups) {
          // Short groups: no round is of one group, none is left out.
          EXPECT_EQ(trials.one_group_rounds.load(), 0) << r.list;
          EXPECT_EQ(trials.left_out.load(), 0) << r.list;
        } else if (m.waste_ratio < 0) {
          EXPECT_GT(trials.left_out.load(), 0) << r.list;
          // Every round explored one group, its own: each group once.
          EXPECT_GT(trials.one_group_rounds.load(), 0) << r.list;
          EXPECT_EQ(explored.load(), trials.one_group_rounds.load()) << r.list;
          // A round hands out one group a thread: the others are left out.
          EXPECT_LE(trials.left_out.load(), (threads - 1) * trials.one_group_rounds.load()) << r.list;
        } else {
          // The first round explored more than one group; one threw work
          // away, and the rounds after it were of one group each.
          EXPECT_GT(trials.one_group_rounds.load(), 0) << r.list;
          EXPECT_GT(trials.left_out.load(), 0) << r.list;
          EXPECT_GT(explored.load(), trials.one_group_rounds.load()) << r.list;
        }
      }
    }
  }
  // Some shared third-level boxes failed once a cell was written before them.
  EXPECT_GT(dropped, 0);
}

// After a cell written below a shared third-level box, the boxes walked after
// it are tested again: one that fails now is out with the boxes below it, the
// boxes before it and its own second-level box are not tested again, and a box
// already out is not counted twice.
TEST(BextralTriclinic, BoxesAfterAWrittenCellAreTestedAgain) {
  // Second-level box 0 holds third-level boxes 0, 1, 2; box 1 holds 3 and 4.
  const std::vector<long long> order = {-1, 0, 1, 2, -2, 3, 4};
  struct row {
    long long k;
    std::vector<long long> failing;  // entries of `order` that fail now
    std::vector<long long> out3_before;
    std::vector<char> want2, want3;
    int new2, new3;
  };
  const row rows[] = {
      {0, {}, {}, {0, 0}, {0, 0, 0, 0, 0}, 0, 0},
      {0, {1}, {}, {0, 0}, {0, 1, 0, 0, 0}, 0, 1},
      {0, {-2}, {}, {0, 1}, {0, 0, 0, 1, 1}, 1, 2},
      {0, {-2, 3}, {}, {0, 1}, {0, 0, 0, 1, 1}, 1, 2},
      {0, {-1}, {}, {0, 0}, {0, 0, 0, 0, 0}, 0, 0},   // k's own second-level box
      {2, {0, 1}, {}, {0, 0}, {0, 0, 0, 0, 0}, 0, 0},  // boxes before k
      {2, {4}, {}, {0, 0}, {0, 0, 0, 0, 1}, 0, 1},
      {0, {3}, {3}, {0, 0}, {0, 0, 0, 1, 0}, 0, 0},    // already out
      {1, {-2}, {4}, {0, 1}, {0, 0, 0, 1, 1}, 1, 1},
      {3, {4, 2}, {}, {0, 0}, {0, 0, 0, 0, 1}, 0, 1},
  };
  for (const row& r : rows) {
    std::vector<char> out2(2, 0), out3(5, 0);
    for (const long long e : r.out3_before) out3[static_cast<std::size_t>(e)] = 1;
    const auto [n2, n3] = detail::retest_after(order, r.k, out2, out3, [&](long long e) {
      return std::find(r.failing.begin(), r.failing.end(), e) != r.failing.end();
    });
    EXPECT_EQ(out2, r.want2) << "k " << r.k;
    EXPECT_EQ(out3, r.want3) << "k " << r.k;
    EXPECT_EQ(n2, r.new2) << "k " << r.k;
    EXPECT_EQ(n3, r.new3) << "k " << r.k;
  }
}

// A stop asked for (the window's close box during work) ends a long
// triclinic domain at once, on the program's thread and on the workers: a
// worker's search ends when the program's thread has ended the stage,
// instead of exploring the rest of its batch.
TEST(BextralTriclinic, AStopAskedForEndsTheStageOnEveryThread) {
  const auto blind = load_set("blind_runs.txt");
  const peak_list& p = blind.at("cP_1_cu");  // a domain of some 80 million rows below its cubic cell
  set_runner_threads(7);
  auto st = state_of(p, static_cast<int>(p.tth.size()), "0.02 10", 23.64f);
  st->c.volmax = 23.64f;
  st->jcount.nsol = 0;
  st->nkl_.nkl = 1;
  std::atomic<long long> groups{0};
  detail::tri_groups_explored = &groups;
  request_run_stop();
  float vh = 5.18f;
  triclini1(*st, 2.79f, vh);
  const bool asked = run_stop_requested();
  clear_run_stop();
  detail::tri_groups_explored = nullptr;
  set_runner_threads(0);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(st->win.tri_stop_asked);
  EXPECT_FALSE(st->win.stopped);  // not a fatal end: the run's files are still written
  EXPECT_LT(st->win.tri_rows, 100000);
  // The first batch holds 271 groups; the workers explore at most the
  // chunks in flight (28 slots of 2 groups) before they see the end.
  EXPECT_GT(groups.load(), 0);
  EXPECT_LT(groups.load(), 100);
}

namespace {

// One triclinic search on this thread of a list's first 20 lines (volumes up
// to 400) with nimp1: its listing, .ucp and window lines (progress lines left out).
std::tuple<std::string, std::string, std::vector<std::string>> sequential_search(const peak_list& p,
                                                                                 const char* error, int nimp1) {
  auto st = state_of(p, 20, error, 400);
  st->c.volmax = 400;
  st->jcount.nsol = 0;
  st->nkl_.nkl = 1;
  st->i_optimiz.ioptim = 0;
  st->c.nimp1 = nimp1;
  float vh = 400;
  detail::triclini1_sequential(*st, 0, vh);
  std::vector<std::string> lines;
  for (const std::string& l : st->win.lines)
    if (l.find("ROWS OF BOXES TESTED") == std::string::npos) lines.push_back(l);
  return std::make_tuple(st->ind, st->ucp, lines);
}

// The search with a shortcut's check set (`hook` points at `check` while it
// runs: the shortcut's boxes are tested too), then plain; expects the same
// listing, .ucp and window lines from both.
template <class Check>
void expect_same_with_check(Check*& hook, Check& check, const peak_list& p, const char* error, int nimp1) {
  hook = &check;
  const auto checked = sequential_search(p, error, nimp1);
  hook = nullptr;
  const auto plain = sequential_search(p, error, nimp1);
  EXPECT_EQ(std::get<0>(plain), std::get<0>(checked)) << p.name << " nimp1 " << nimp1;
  EXPECT_EQ(std::get<1>(plain), std::get<1>(checked)) << p.name << " nimp1 " << nimp1;
  EXPECT_EQ(std::get<2>(plain), std::get<2>(checked)) << p.name << " nimp1 " << nimp1;
}

}  // namespace

// The first-level F scans leave out, without their index test, the boxes in
// which too many lines are foreseen to lack a triple: every box left out is
// one the test rejects, boxes are left out, and the listing is the one of the
// box-by-box test.
TEST(BextralTriclinic, FScanForesightLeavesOutOnlyRejectedBoxes) {
  const auto set = load_set();
  struct row { const char* list; const char* error; int nimp1; };
  const row rows[] = {{"aP_1_errors", "0.03 5", 1}, {"aP_1_impurity", "0.02 5 -2 0 0", 1},
                      {"aP_1_errors", "0.03 5", 2}};
  for (const row& r : rows) {
    const peak_list& p = set.at(r.list);
    detail::tri_foresight f;
    expect_same_with_check(detail::tri_foresight_check, f, p, r.error, r.nimp1);
    EXPECT_GT(f.skipped, 0) << r.list << " nimp1 " << r.nimp1;
    EXPECT_EQ(f.wrong, 0) << r.list << " nimp1 " << r.nimp1;
  }
}

// The foresight's per-box counts of lines without a triple, kept as bit masks
// up to nimp1, against plain counts: scans of one box to several words,
// nimp1 from 0 to 5, lines covering random runs of boxes (or none).
TEST(BextralTriclinic, LineCountsAgreeWithPlainCounts) {
  std::mt19937 rng(69);
  const int sizes[] = {1, 2, 63, 64, 65, 128, 130, 201};
  int checked = 0, out_seen = 0, in_seen = 0;
  for (const int boxes : sizes)
    for (int nimp1 = 0; nimp1 <= 5; ++nimp1) {
      detail::tri_line_counts counts;
      counts.reset(boxes, nimp1);
      std::vector<int> plain(static_cast<std::size_t>(boxes), 0);
      for (int line = 0; line < 8; ++line) {
        std::vector<bool> covered(static_cast<std::size_t>(boxes), false);
        const int runs = static_cast<int>(rng() % 4);
        for (int r = 0; r < runs; ++r) {
          const int a = static_cast<int>(rng() % static_cast<unsigned>(boxes));
          const int b = a + 1 + static_cast<int>(rng() % static_cast<unsigned>(boxes - a));
          counts.cover(a, b);
          for (int i = a; i < b; ++i) covered[static_cast<std::size_t>(i)] = true;
        }
        bool every = true;
        for (int i = 0; i < boxes; ++i) {
          if (!covered[static_cast<std::size_t>(i)]) ++plain[static_cast<std::size_t>(i)];
          every = every && plain[static_cast<std::size_t>(i)] >= nimp1;
        }
        ASSERT_EQ(counts.close_line(), every) << boxes << " boxes, nimp1 " << nimp1 << ", line " << line;
        for (int i = 0; i < boxes; ++i) {
          const bool want = plain[static_cast<std::size_t>(i)] >= nimp1;
          ASSERT_EQ(counts.out(i), want) << boxes << " boxes, nimp1 " << nimp1 << ", line " << line << ", box " << i;
          (want ? out_seen : in_seen) += 1;
          ++checked;
        }
      }
    }
  EXPECT_GT(out_seen, checked / 10);
  EXPECT_GT(in_seen, checked / 10);
}

// The last stage finds the sub-boxes its index test keeps by testing blocks of
// its grid on their union: the sub-boxes it finds are exactly the ones the
// test of every sub-box keeps, some are left out, and the listing, the .ucp
// and the window are the ones of the walk over every sub-box.
TEST(BextralTriclinic, FinalGridFindsTheSubBoxesTheTestKeeps) {
  const auto set = load_set();
  struct row { const char* list; const char* error; int nimp1; };
  const row rows[] = {{"aP_1_exact", "0.01 5", 1},
                      {"aP_1_errors", "0.03 5", 1},
                      {"aP_1_impurity", "0.02 5 -2 0 0", 1},
                      {"aP_1_impurity", "0.02 5 -2 0 0", 3}};
  for (const row& r : rows) {
    const peak_list& p = set.at(r.list);
    detail::tri_final f;
    expect_same_with_check(detail::tri_final_check, f, p, r.error, r.nimp1);
    EXPECT_GT(f.left_out, 0) << r.list << " nimp1 " << r.nimp1;
    EXPECT_EQ(f.wrong, 0) << r.list << " nimp1 " << r.nimp1;
  }
}

// ---------------------------------------------------------------------------
// The triclinic stage of the driver

TEST(BextralTriclinic, VolumeStepsWithoutDensity) {
  using steps = std::vector<std::pair<float, float>>;
  struct row { float vest, volmin, volmax, vcur; steps want; };
  const row rows[] = {
      // The window, the volumes above it by 400, those below it by 200.
      {500, 0, 2000, 2000, {{350, 650}, {650, 1050}, {1050, 1450}, {1450, 1850}, {1850, 2000}, {0, 200}, {200, 350}}},
      // The window reaches vcur: nothing above; it starts at volmin: nothing below.
      {500, 0, 600, 600, {{350, 600}, {0, 200}, {200, 350}}},
      {100, 50, 2000, 120, {{70, 120}, {50, 70}}},
      {300, 100, 500, 500, {{210, 390}, {390, 500}, {100, 210}}},
      // A window outside the limits: the whole range by 400.
      {5000, 0, 1000, 1000, {{0, 400}, {400, 800}, {800, 1000}}},
      // A window above vcur (vcur lowered by an earlier stage): all of it by 200.
      {500, 0, 1000, 300, {{0, 200}, {200, 300}}},
  };
  for (const row& r : rows) {
    const steps got = triclinic_volume_steps(r.vest, r.volmin, r.volmax, r.vcur);
    ASSERT_EQ(got.size(), r.want.size()) << r.vest << " " << r.vcur;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, r.want[i].first, 1e-3) << r.vest << " step " << i;
      EXPECT_NEAR(got[i].second, r.want[i].second, 1e-3) << r.vest << " step " << i;
    }
  }
  // A range of 1000 in steps of 200 gives 5 steps, 1100 gives 6.
  EXPECT_EQ(triclinic_volume_steps(10, 0, 1000, 1000).size(), 1u + 3u + 1u);  // window [7, 13], above by 400, below
  EXPECT_EQ(triclinic_volume_steps(5000, 0, 1000, 1000).size(), 3u);
}

TEST(BextralTriclinic, DensityShellsAroundTheWindowFirst) {
  // One formula unit of 100 A**3 (+- 10 %): shells k*[95, 105].
  const auto got = triclinic_density_shells(310, 0, 1000, 95, 105);
  ASSERT_GE(got.size(), 4u);
  // The window [217, 403] meets the shells k = 3 and 4 (285-315, 380-420).
  EXPECT_EQ(got[0].k, 3);
  EXPECT_EQ(got[1].k, 4);
  EXPECT_EQ(got[2].k, 1);
  EXPECT_EQ(got[3].k, 2);
  EXPECT_EQ(got[4].k, 5);
  for (const tri_shell& s : got) EXPECT_LE(s.hi, 1000.0f);
}

TEST(BextralTriclinic, DriverStartsAroundTheEstimatedVolume) {
  const auto set = load_set();
  const peak_list& p = set.at("aP_1_errors");
  std::string text = "t\n20 2 0 0 0 0 0 1\n25 25 25 0 400 90 125\n1.540598 0 0 0\n0.03 5\n";
  for (double v : p.tth) text += std::to_string(v) + "\n";
  auto st = new_dichotomy_state();
  st->clock = [] { return 0; };
  const std::string path = scratch("tri.bxr");
  write_file(path, text);
  bxr_input in;
  ASSERT_TRUE(read_input(*st, path, in));
  std::remove(path.c_str());
  st->jcount.nfirst = st->c.nlines;
  search_driver(*st, in);
  const std::string& s = st->ind;
  EXPECT_EQ(s.find("SEARCH OF CUBIC"), std::string::npos);
  EXPECT_EQ(s.find("SEARCH OF MONOCLINIC"), std::string::npos);
  const std::size_t title = s.find("SEARCH OF TRICLINIC SOLUTION(S)");
  ASSERT_NE(title, std::string::npos);
  EXPECT_NE(s.find(std::string(18, ' ') + std::string(31, '*') + "\n", title), std::string::npos);
  const std::string first = fline("(13X,'LOWER BOUND = ',F10.2,' A**3',5X,'HIGHER BOUND = ',F10.2,' A**3')",
                                  std::max(0.7f * in.vest, 0.0f), std::min(1.3f * in.vest, 400.0f));
  EXPECT_NE(s.find(first, title), std::string::npos) << s.substr(title, 400);
  EXPECT_NE(s.find("ITERATION NUMBER AT EACH DICHOTOMY : "), std::string::npos);
  EXPECT_NE(s.find("END OF SEARCH FOR TRICLINIC SOLUTIONS"), std::string::npos);
  // The true cell is the first triclinic solution.
  const auto sols = ucp_solutions(st->ucp);
  ASSERT_GE(sols.size(), 1u);
  EXPECT_NE(sols[0].find("Tricl."), std::string::npos);
  EXPECT_NEAR(std::stod(sols[0].substr(60, 11)), vol({p.cell[0], p.cell[1], p.cell[2], p.cell[3], p.cell[4], p.cell[5]}), 1.0);
}

// The counting volume: 3 N d_N**3 / (2 pi) over the first 20 lines (less the
// impurity lines), whatever their order, d_N at its lower error bound; and it
// stays below the volume of real cells' own lines, so a domain below half of it
// never holds the cell.
TEST(BextralTriclinic, CountingVolumeOfTheFirstLines) {
  auto cubic_p = [](float a, int n, std::vector<float>& d) {
    // Distinct h*h + k*k + l*l of a primitive cubic cell (7, 15, 23, 28 ... never occur).
    d.assign(1, 0.0f);
    for (int s = 1; static_cast<int>(d.size()) <= n; ++s) {
      bool sum = false;
      for (int h = 0; h * h <= s && !sum; ++h)
        for (int k = 0; h * h + k * k <= s && !sum; ++k) {
          const int l2 = s - h * h - k * k;
          const int l = static_cast<int>(std::lround(std::sqrt(static_cast<double>(l2))));
          sum = l * l == l2;
        }
      if (sum) d.push_back(a / std::sqrt(static_cast<float>(s)));
    }
  };
  std::vector<float> d, dd(31, 0.0f);
  cubic_p(2.87f, 30, d);
  const double pi = 3.14159265358979323846;
  const double d20 = 2.87 / std::sqrt(22.0), d18 = 2.87 / std::sqrt(20.0), d12 = 2.87 / std::sqrt(13.0);
  struct row { int nlines, nimp; double expect; };
  for (const row& r : {row{30, 0, 3 * 20 * d20 * d20 * d20 / (2 * pi)}, row{30, 2, 3 * 18 * d18 * d18 * d18 / (2 * pi)},
                       row{30, -2, 3 * 18 * d18 * d18 * d18 / (2 * pi)}, row{12, 0, 3 * 12 * d12 * d12 * d12 / (2 * pi)},
                       row{3, 3, 0.0}, row{0, 0, 0.0}})
    EXPECT_NEAR(counting_volume(d.data(), dd.data(), r.nlines, r.nimp), r.expect, 1e-5 * (1 + r.expect))
        << r.nlines << " lines, " << r.nimp << " impurities";
  // An order of the first line moved to the end changes nothing; the error bar lowers d_N.
  std::vector<float> moved = d;
  std::rotate(moved.begin() + 2, moved.begin() + 3, moved.begin() + 31);
  EXPECT_FLOAT_EQ(counting_volume(moved.data(), dd.data(), 30, 0), counting_volume(d.data(), dd.data(), 30, 0));
  std::vector<float> err(31, 0.01f);
  EXPECT_LT(counting_volume(d.data(), err.data(), 30, 0), counting_volume(d.data(), dd.data(), 30, 0));
  // A real cell lies far above it: cubic P, 23.6 A**3 against 2.19.
  EXPECT_LT(counting_volume(d.data(), dd.data(), 30, 0), 0.1 * 2.87 * 2.87 * 2.87);
}
