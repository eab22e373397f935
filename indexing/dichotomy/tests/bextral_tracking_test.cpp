// True-box tracking: on the lists of known cells, the box that holds the true
// parameters passes the index tests at every level of every edge search.
#include <gtest/gtest.h>

#include <cmath>

#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using namespace bextral_test;

namespace {

using i64 = std::int64_t;
// Scaled 1/x**2, cut to an integer: s = 1e8 and x = 4 give 6250000. The smaller edge gives the
// larger value, so the bounds of an edge interval change order in Q.
i64 q(float s, float x) { return static_cast<i64>(s / (x * x)); }

// The lower edge of the level-L interval holding x, on the grid from `start`.
float lower_edge(float start, float x, const dichotomy_common_t& c, int level) {
  // Finds the level 1 step holding x, then adds each half step that x reaches. With a first step
  // of 0.4 from 2.5, x = 7.48 gives 7.3 at levels 1 and 2, and 7.4 at level 3. A value on a
  // midpoint goes to the upper half.
  float lo = start + std::floor((x - start) / c.dstep[1]) * c.dstep[1];
  for (int l = 2; l <= level; ++l)
    if (x >= lo + c.dstep[l]) lo += c.dstep[l];
  return lo;
}

// The largest index an edge e allows at spacing d is e / d rounded down: 10 / 3 gives 3. Callers
// pass the upper edge of the box so that no index within it is cut off. An edge of 0 gives a limit
// of 0, for axes the system does not use.
void set_limits(dichotomy_state& st, float a2, float b2, float c2) {
  auto& c = st.c;
  auto lim = [&](float e, int& m5, int& m, int& mall) {
    m5 = static_cast<int>(e / c.dobs[5]);
    m = static_cast<int>(e / c.dobs[c.nlines]);
    mall = m;
  };
  lim(a2, c.hmax5, c.hmax, c.hmaxall);
  lim(b2, c.kmax5, c.kmax, c.kmaxall);
  lim(c2, c.lmax5, c.lmax, c.lmaxall);
}

// After a level 1 test the lines from 6 on are counted from their empty candidate lists and added
// to nunind[1]; at the deeper levels the tests below read nunind[level] alone.
int unindexed_rest(const dichotomy_state& st) {
  int n = st.baf.nunind[1];
  for (int j = 6; j <= st.jcount.nfirst; ++j) n += st.baf.ncand[j][1] == 0;
  return n;
}

}  // namespace

TEST(BextralTracking, TheTrueBoxSurvivesEveryLevel) {
  const auto set = load_set();
  int tracked = 0;
  for (const auto& [name, p] : set) {
    const bool exact = name.find("_exact") != std::string::npos, errors = name.find("_errors") != std::string::npos;
    // Lists with a zero shift are left out: nothing here corrects the shift, so their true box
    // could fail rightly.
    if (!exact && !errors) continue;
    const char kind = p.lattice[0];
    if (kind == 'a' || p.lattice == "hR") continue;
    auto st = state_of(p, std::min<int>(20, static_cast<int>(p.tth.size())), errors ? "0.04 5" : "0.01 5", 5000);
    if (st->c.nlines < 6) continue;
    auto& c = st->c;
    // The strictest setting: no unindexed line is tolerated, so one lost line fails the list.
    c.nimp1 = 1;
    const float s = c.qscale;
    for (int level = 1; level <= 7; ++level) {
      const float w = c.dstep[level];
      if (kind == 'c') {
        const float a1 = lower_edge(2.5f, static_cast<float>(p.cell[0]), c, level), a2 = a1 + w;
        // The limit comes from the upper edge of the level 1 interval at every level, not from the
        // narrower box of the current one.
        set_limits(*st, c.dstep[1] + lower_edge(2.5f, static_cast<float>(p.cell[0]), c, 1), 0, 0);
        if (level == 1) {
          cudhkl(*st, q(s, a1), q(s, a2), 1);
          ASSERT_EQ(unindexed_rest(*st), 0) << name;
        } else {
          cudhkl1(*st, q(s, a1), q(s, a2), level);
          ASSERT_EQ(st->baf.nunind[level], 0) << name << " level " << level;
        }
      } else if (kind == 't' || kind == 'h') {
        const int system = kind == 'h' ? 1 : -1;
        // In hexagonal axes 1/d**2 = 4/3 (h**2 + hk + k**2) / a**2 + l**2 / c**2, so the factor
        // goes on the a term and the c term keeps the plain scale.
        const float sa = kind == 'h' ? s * 1.3333334f : s;
        const float a1 = lower_edge(2.5f, static_cast<float>(p.cell[0]), c, level), a2 = a1 + w;
        const float c1 = lower_edge(2.5f, static_cast<float>(p.cell[2]), c, level), c2 = c1 + w;
        if (level == 1) {
          set_limits(*st, a2, 0, c2);
          tedhkl(*st, q(sa, a1), q(sa, a2), q(s, c1), q(s, c2), system, 1);
          ASSERT_EQ(unindexed_rest(*st), 0) << name;
        } else {
          tedhkl1(*st, q(sa, a1), q(sa, a2), q(s, c1), q(s, c2), system, level);
          ASSERT_EQ(st->baf.nunind[level], 0) << name << " level " << level;
        }
      } else if (kind == 'o') {
        float e[3] = {static_cast<float>(p.cell[0]), static_cast<float>(p.cell[1]), static_cast<float>(p.cell[2])};
        // The box is built with the longest edge first, whatever the order in the list.
        std::sort(e, e + 3, std::greater<float>());
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
          lo[k] = lower_edge(2.5f, e[k], c, level);
          hi[k] = lo[k] + w;
        }
        if (level == 1) {
          set_limits(*st, hi[0], hi[1], hi[2]);
          ordhkl(*st, q(s, lo[0]), q(s, hi[0]), q(s, lo[1]), q(s, hi[1]), q(s, lo[2]), q(s, hi[2]), 1);
          ASSERT_EQ(unindexed_rest(*st), 0) << name;
        } else {
          ordhkl1(*st, q(s, lo[0]), q(s, hi[0]), q(s, lo[1]), q(s, hi[1]), q(s, lo[2]), q(s, hi[2]), level);
          ASSERT_EQ(st->baf.nunind[level], 0) << name << " level " << level;
        }
      } else if (kind == 'm') {
        // A = a sin(beta), C = c sin(beta) with C < A; beta on its 5-degree grid.
        const float beta = static_cast<float>(p.cell[4]) * c.dtor, sb = std::sin(beta);
        float A = static_cast<float>(p.cell[0]) * sb, C = static_cast<float>(p.cell[2]) * sb;
        // Exchanging the two axes only exchanges h and l; beta is unchanged.
        if (C > A) std::swap(A, C);
        const float B = static_cast<float>(p.cell[1]);
        const float db1 = 5 * c.dtor, dbl = db1 / static_cast<float>(1 << (level - 1));
        // Same halving as lower_edge, in angle: beta = 104.52 gives 100, then 102.5 at level 2 and
        // 103.75 at level 3.
        float b0 = 90 * c.dtor + std::floor((beta - 90 * c.dtor) / db1) * db1;
        for (int l = 2; l <= level; ++l)
          if (beta >= b0 + db1 / static_cast<float>(1 << (l - 1))) b0 += db1 / static_cast<float>(1 << (l - 1));
        const float a1 = lower_edge(2.5f, A, c, level), c1 = lower_edge(2.5f, C, c, level),
                    bb1 = lower_edge(2.5f, B, c, level);
        const float a2 = a1 + w, c2 = c1 + w, bb2 = bb1 + w;
        mono_box box;
        // In the box, 1 marks the lower Q bound and 2 the upper, the reverse of the argument order
        // in the other systems' calls.
        box.qA1 = q(s, a2); box.qA2 = q(s, a1);
        box.qB1 = q(s, bb2); box.qB2 = q(s, bb1);
        box.qC1 = q(s, c2); box.qC2 = q(s, c1);
        box.v = std::cos(b0);
        box.u = std::cos(b0 + dbl);
        // Bounds of the cross term 2 cos(beta) / (A C). From 90 degrees up the cosine is zero or
        // negative and falls, so x1 is the end nearest zero (start angle, large edges) and x2 the
        // most negative (end angle, small edges).
        box.x1 = static_cast<i64>(2 * s * box.v / (c2 * a2));
        box.x2 = static_cast<i64>(2 * s * box.u / (c1 * a1));
        // The same term without its cosine: y takes the two mixed corners of the A and C
        // intervals, z the smallest and largest values.
        box.y1 = static_cast<i64>(2 * s / (c2 * a1));
        box.y2 = static_cast<i64>(2 * s / (a2 * c1));
        box.z1 = static_cast<i64>(2 * s / (c2 * a2));
        box.z2 = static_cast<i64>(2 * s / (c1 * a1));
        box.A1 = a1; box.A2 = a2; box.C1 = c1; box.C2 = c2;
        if (level == 1) {
          auto lim = [&](float e, int& m5, int& m, int& mall) {
            m5 = 1;
            while (m5 < 11 && !(e / static_cast<float>(m5) <= c.dobs[5])) ++m5;
            m = m5;
            while (m < 21 && !(e / static_cast<float>(m) <= c.dobs[c.nlines])) ++m;
            mall = m;
          };
          lim(a2, c.hmax5, c.hmax, c.hmaxall);
          lim(bb2, c.kmax5, c.kmax, c.kmaxall);
          lim(c2, c.lmax5, c.lmax, c.lmaxall);
          modhkl(*st, box, 1);
          ASSERT_EQ(unindexed_rest(*st), 0) << name;
        } else {
          modhkl1(*st, box, level);
          ASSERT_EQ(st->baf.nunind[level], 0) << name << " level " << level;
        }
      }
    }
    ++tracked;
  }
  // Guards against a pass with nothing tested, should the filters above skip nearly every list.
  EXPECT_GE(tracked, 20);
}
