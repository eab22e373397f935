// The edge searches by dichotomy: cubic, tetragonal and hexagonal,
// orthorhombic. Each parameter range is cut into first-level intervals of
// 0.4 A; a box is kept while fewer than nimp1 observed lines are left without
// an index triple whose calculated Q range reaches the line; kept boxes are
// halved six times, depth first, and every box kept at the seventh level is
// handed to the refinement. All index tests compare integers in units of
// 1E-8 A**-2, in 64 bits.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/fortran_format.h"
#include "indexing/dichotomy/bextral.h"
#include "indexing/dichotomy/bextral_detail.h"
#include "indexing/dichotomy/bextral_index.h"
#include "indexing/dichotomy/bextral_parallel.h"

namespace bextral {

namespace {

using i64 = std::int64_t;

// Indices and limits are rounded down, so a quotient of 7.9 gives 7.
int itrunc(float x) { return static_cast<int>(x); }  // toward zero, as every search converts
// The coefficient falls as the edge grows: the lower edge of an interval gives the highest Q of a
// triple and the upper edge the lowest. The division is done in float and its fraction dropped; x
// must not be zero, since an infinite quotient has no 64-bit value.
i64 qcoef(float scale, float x) { return static_cast<i64>(scale / (x * x)); }

using index::accepts;
using index::append;
using index::n5_of;
using index::narrow;

// Lines 1..n5 that accept the triple.
void test_first(dichotomy_state& st, int level, int h, int k, int l, i64 lo, i64 hi) {
  // Expects lists emptied by clear_level. One triple may be appended to several lines when its
  // range reaches more than one of them.
  const int n5 = n5_of(st.c);
  for (int j = 1; j <= n5; ++j)
    if (accepts(st.c, j, lo, hi)) append(st.baf, j, level, h, k, l);
}

// Stage 2: lines 6..nlines and the lines set aside, nfirst down to nlines+1.
void test_rest(dichotomy_state& st, int level, int h, int k, int l, i64 lo, i64 hi) {
  const auto& c = st.c;
  const int nfirst = st.jcount.nfirst;
  if (c.nlines > 5 && hi + c.idqobs[6] >= c.iqobs[6])
    for (int j = 6; j <= c.nlines; ++j)
      if (accepts(c, j, lo, hi)) append(st.baf, j, level, h, k, l);
  if (nfirst > c.nlines)
    for (int j = nfirst; j >= c.nlines + 1; --j)
      if (accepts(c, j, lo, hi)) append(st.baf, j, level, h, k, l);
}

// Stage-1 lines without a triple; false when the limit is reached.
bool count_first(dichotomy_state& st, int level) {
  // Adds to the zero that clear_level left in nunind[level]. With nimp1 = 3, two lines without a
  // triple are tolerated and the third stops the count at 3. That equality, nunind == nimp1, is
  // the mark of a refused box that the searches test afterwards.
  const int n5 = n5_of(st.c);
  for (int j = 1; j <= n5; ++j)
    if (st.baf.ncand[j][level] == 0 && ++st.baf.nunind[level] == st.c.nimp1) return false;
  return true;
}

// Lines 6..nfirst without a triple at level 1, counted by the searches.
bool count_rest(dichotomy_state& st) {
  // Goes on from the count that count_first left at level 1, so the lines missed in both stages
  // share one allowance. It must not be called when nunind[1] already equals nimp1: the increment
  // would step past the limit, the equality would not be met and the box would be kept.
  for (int j = n5_of(st.c) + 1; j <= st.jcount.nfirst; ++j)
    if (st.baf.ncand[j][1] == 0 && ++st.baf.nunind[1] == st.c.nimp1) return false;
  return true;
}

// The old triples stay in hklc; a zero count is what hides them from the readers, which go by
// ncand.
void clear_level(dichotomy_state& st, int level) {
  st.baf.nunind[level] = 0;
  for (int j = 1; j <= st.jcount.nfirst; ++j) st.baf.ncand[j][level] = 0;
}

// An axial reflection of order h has d = edge / h, so the highest order that can reach a line is
// edge / d rounded down: an edge of 10.0 and a line at 3.0 give 3. Callers pass the upper edge of
// the interval, which makes the limits hold for the whole box.
void index_limits(int& m5, int& m, int& mall, const dichotomy_state& st, float edge) {
  const auto& c = st.c;
  m5 = itrunc(edge / c.dobs[n5_of(c)]);
  m = itrunc(edge / c.dobs[c.nlines]);
  // The third limit reaches to the last line, ntot, when there are lines beyond the nfirst used by
  // the search; otherwise it equals the second.
  mall = c.ntot > st.jcount.nfirst ? itrunc(edge / c.dobs[c.ntot]) : m;
}

// Follows a candidate that the refinement did not reject, closing its entry in the listing.
void separator(dichotomy_state& st) {
  write_ind(st, std::string(36, ' ') + "---------");
  write_ind(st, "");
}

// Reads counters[1] to counters[7]; element 0 is unused, so that the index is the level. The
// searches leave the report out after a stop, when the counts would cover only part of the range.
void iteration_report(dichotomy_state& st, const int* counters) {
  write_ind(st, std::string(16, ' ') + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL :");
  write_ind(st, ffmt("(12X,7I8)", counters[1], counters[2], counters[3], counters[4], counters[5], counters[6],
                     counters[7]));
  write_texte_format_10(st.win, counters, 1, 7);
}

float cube(float x) { return x * x * x; }

}  // namespace

// ---------------------------------------------------------------------------
// Cubic

void cudhkl(dichotomy_state& st, i64 qa1, i64 qa2, int level) {
  // Two passes over the triples: the first tests the strongest constraint, the first few lines,
  // within small limits, and the longer second pass is made only for a box that survives it.
  // Permuted indices have the same Q in a cubic cell, so h >= k >= l is enough, and starting at h
  // = 1 leaves out 0 0 0.
  const auto& c = st.c;
  clear_level(st, level);
  const int n5 = n5_of(c);
  for (int h = 1; h <= c.hmax5; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        // With qa2 = 100 and qa1 = 120, the triple 2 1 1 has s = 6 and covers Q from 600 to 720
        // over the interval.
        const i64 s = h * h + k * k + l * l, lo = qa2 * s, hi = qa1 * s;
        if (lo - c.idqobs[n5] > c.iqobs[n5]) break;
        if (hi + c.idqobs[1] < c.iqobs[1]) continue;
        test_first(st, level, h, k, l, lo, hi);
      }
  // Leaves nunind[level] equal to nimp1, and the caller has to look at that before it calls
  // count_rest.
  if (!count_first(st, level)) return;
  // No triple with h >= 1 is possible; the lists of the later lines stay empty and count_rest
  // counts those lines as missed.
  if (c.hmax <= 0) return;
  const int nfirst = st.jcount.nfirst;
  for (int h = 1; h <= c.hmax; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const i64 s = h * h + k * k + l * l, lo = qa2 * s, hi = qa1 * s;
        // Line nlines stands for the highest Q tested in this pass.
        if (lo - c.idqobs[c.nlines] > c.iqobs[c.nlines]) break;
        // When lines are set aside, line nfirst is taken as the lowest Q of this pass: a triple
        // that falls short of it can serve no line of the pass.
        if (nfirst > c.nlines && hi + c.idqobs[nfirst] < c.iqobs[nfirst]) continue;
        test_rest(st, level, h, k, l, lo, hi);
      }
}

// Supplies the Q range of a triple over the halved interval; qa1 comes from its lower edge, qa2
// from its upper one. The callers read the outcome in nunind[level].
void cudhkl1(dichotomy_state& st, i64 qa1, i64 qa2, int level) {
  narrow(st, level, [&](int h, int k, int l, i64& lo, i64& hi) {
    const i64 s = h * h + k * k + l * l;
    lo = qa2 * s;
    hi = qa1 * s;
  });
}

namespace {
// The sequential search below the first level. The caller counts the first-level boxes in
// counters[1]; halves counts the levels 2 to 7 in the same array.
struct cubic_search {
  dichotomy_state& st;
  int counters[8]{};
  // Takes the lower edge p of a kept box and tests its two halves, going down into the first
  // before it looks at the second. At level 2 the step is 0.2 A, so a box starting at 8.0 is split
  // at 8.2. The order matters, since an accepted candidate changes the tests on the boxes that
  // follow.
  void halves(int level, float p) {
    auto& c = st.c;
    for (int m = 1; m <= 2; ++m) {
      if (run_stopped(st)) return;
      const float a = p + static_cast<float>(m - 1) * c.dstep[level];
      // Boxes close to the last accepted candidate would give the same cell again. With 8.10
      // accepted, a half starting at 8.30 is passed over and one at 8.40 is searched. The other
      // half may lie outside the distance, hence continue.
      if (std::fabs(a - c.cpar[1]) < 0.25f) continue;
      // The second half starts at a larger edge and would exceed the ceiling as well, so this ends
      // the pair; below the floor, the second half may still reach it, so the next volume test
      // goes on.
      if (cube(a) > c.vshhigh) return;
      const float ap = a + c.dstep[level];
      if (cube(ap) < c.vshlow) continue;
      cudhkl1(st, qcoef(c.qscale, a), qcoef(c.qscale, ap), level);
      if (st.baf.nunind[level] == c.nimp1) continue;
      ++counters[level];
      if (level < 7) {
        halves(level + 1, a);
      } else {
        // cpar[1] is both the input of the refinement and the reference of the proximity test. It
        // is put back after a rejection, or a refused candidate would mask its neighbours.
        const float kept = c.cpar[1];
        // The refinement starts from the centre of the last box, half a step above its lower edge.
        c.cpar[1] = a + c.dstep[7] / 2;
        affpar(st, cubic, 1);
        if (st.baf.fomm == rejected) c.cpar[1] = kept;
        else separator(st);
      }
    }
  }
};
}  // namespace

// Reference order for the search: intervals by rising edge, each followed to the last level before
// the next one is begun. The replay in cubique reproduces this order and these tests, so a change
// to either must be made in both.
void detail::cubique_sequential(dichotomy_state& st, float amin, float amax, int nint1) {
  auto& c = st.c;
  cubic_search s{st};
  // A value far from the edges searched, so that no box counts as near an accepted candidate
  // before there is one.
  c.cpar[1] = 1000;
  for (int i = 1; i <= nint1 && !run_stopped(st); ++i) {
    const float a1 = amin + static_cast<float>(i - 1) * c.dstep[1];
    if (a1 > amax) continue;
    const float a2 = a1 + c.dstep[1];
    // volmax is read again for each interval because an accepted refinement can change it.
    if (!(cube(a2) >= c.vshlow && cube(a1) <= c.vshhigh && cube(a1) <= c.volmax)) continue;
    index_limits(c.hmax5, c.hmax, c.hmaxall, st, a2);
    cudhkl(st, qcoef(c.qscale, a1), qcoef(c.qscale, a2), 1);
    // This test has to come before count_rest. With nimp1 = 3 and three lines already missed,
    // count_rest would go on to 4, miss the equality and let the box through.
    if (st.baf.nunind[1] == c.nimp1) continue;
    if (!count_rest(st)) continue;
    ++s.counters[1];
    s.halves(2, a1);
  }
  if (!run_stopped(st)) iteration_report(st, s.counters);
}

// ---------------------------------------------------------------------------
// Tetragonal and hexagonal

namespace {
// What separates the two systems: Q is sa * s1 / a**2 plus the l term. The hexagonal cell has 4/3
// (h2 + hk + k2) / a2, with the 4/3 carried in sa, and a volume of a2 c times half the root of 3.
struct tethex_form {
  bool hex;
  float sa;   // scale of the a coefficient
  // For h = 2, k = 1 this gives 7 in the hexagonal cell and 5 in the tetragonal one. The factors
  // are widened first so that the products are made in 64 bits.
  i64 s1(int h, int k) const { return hex ? i64(h) * h + i64(k) * k + i64(h) * k : i64(h) * h + i64(k) * k; }
  float vol(float a, float c) const { return hex ? 0.8660254f * a * a * c : a * a * c; }
};
// Any system above zero is hexagonal; zero and below are tetragonal.
tethex_form form_of(const dichotomy_state& st, int system) {
  return system > 0 ? tethex_form{true, st.c.qscale * 1.3333334f} : tethex_form{false, st.c.qscale};
}
}  // namespace

void tedhkl(dichotomy_state& st, i64 qa1, i64 qa2, i64 qc1, i64 qc2, int system, int level) {
  // Swapping h and k leaves Q unchanged in both systems, so k stops at h; l is independent and
  // runs over its own limits.
  const auto& c = st.c;
  const tethex_form f = form_of(st, system);
  clear_level(st, level);
  const int n5 = n5_of(c);
  for (int h = 0; h <= c.hmax5; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= c.lmax5; ++l) {
        // The triple 0 0 0 is no reflection; it is skipped rather than ending the loop, as 0 0 1
        // follows it.
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 s1 = f.s1(h, k), s2 = i64(l) * l;
        const i64 lo = qa2 * s1 + qc2 * s2, hi = qa1 * s1 + qc1 * s2;
        if (lo - c.idqobs[n5] > c.iqobs[n5]) break;
        if (hi + c.idqobs[1] < c.iqobs[1]) continue;
        test_first(st, level, h, k, l, lo, hi);
      }
  if (!count_first(st, level)) return;
  // A limit of zero must not end the search, unlike in the cubic case: the triples 0 0 l are still
  // to be tested.
  if (c.hmax < 0) return;
  const int nfirst = st.jcount.nfirst;
  for (int h = 0; h <= c.hmax; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= c.lmax; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 s1 = f.s1(h, k), s2 = i64(l) * l;
        const i64 lo = qa2 * s1 + qc2 * s2, hi = qa1 * s1 + qc1 * s2;
        if (lo - c.idqobs[c.nlines] > c.iqobs[c.nlines]) break;
        if (nfirst > c.nlines && hi + c.idqobs[nfirst] < c.iqobs[nfirst]) continue;
        test_rest(st, level, h, k, l, lo, hi);
      }
}

// The a and c coefficients are bounded separately: the lowest Q takes both upper edges of the box,
// the highest both lower edges.
void tedhkl1(dichotomy_state& st, i64 qa1, i64 qa2, i64 qc1, i64 qc2, int system, int level) {
  const tethex_form f = form_of(st, system);
  narrow(st, level, [&](int h, int k, int l, i64& lo, i64& hi) {
    const i64 s1 = f.s1(h, k), s2 = i64(l) * l;
    lo = qa2 * s1 + qc2 * s2;
    hi = qa1 * s1 + qc1 * s2;
  });
}

namespace {
struct tethex_search {
  dichotomy_state& st;
  int system;
  tethex_form f;
  int counters[8]{};
  // Each kept box is cut into four, with c varying fastest. The explorer and the replay depend on
  // this order of a and c.
  void halves(int level, float p, float q) {
    auto& c = st.c;
    for (int m = 1; m <= 2; ++m) {
      const float a = p + static_cast<float>(m - 1) * c.dstep[level], ap = a + c.dstep[level];
      const i64 qa = qcoef(f.sa, a), qap = qcoef(f.sa, ap);
      for (int n = 1; n <= 2; ++n) {
        if (run_stopped(st)) return;
        const float cc = q + static_cast<float>(n - 1) * c.dstep[level];
        // Both edges must be near the accepted cell; a box that shares only a with it is another
        // cell and is searched.
        if (std::fabs(a - c.cpar[1]) < 0.25f && std::fabs(cc - c.cpar[3]) < 0.25f) continue;
        // The last level is held to volmax, which may have changed since the first-level test; the
        // levels between are held to the ceiling of the current volume range.
        const float bound = level < 7 ? c.vshhigh : c.volmax;
        // Volume grows with c, so the rest of the c loop is out too; the loop over a goes on and
        // ends at its own first test.
        if (f.vol(a, cc) > bound) break;
        const float cp = cc + c.dstep[level];
        if (f.vol(ap, cp) < c.vshlow) continue;
        tedhkl1(st, qa, qap, qcoef(c.qscale, cc), qcoef(c.qscale, cp), system, level);
        if (st.baf.nunind[level] == c.nimp1) continue;
        ++counters[level];
        if (level < 7) {
          halves(level + 1, a, cc);
        } else {
          // Both edges are saved and restored together, since the proximity test compares them as
          // a pair.
          const float ka = c.cpar[1], kc = c.cpar[3];
          c.cpar[1] = a + c.dstep[7] / 2;
          c.cpar[3] = cc + c.dstep[7] / 2;
          affpar(st, system > 0 ? hexagonal : tetragonal, 2);
          if (st.baf.fomm == rejected) {
            c.cpar[1] = ka;
            c.cpar[3] = kc;
          } else {
            separator(st);
          }
        }
      }
    }
  }
};
}  // namespace

void detail::tethex_sequential(dichotomy_state& st, float xmin, int na, int nc, int system) {
  auto& c = st.c;
  tethex_search s{st, system, form_of(st, system)};
  c.cpar[1] = 1000;
  c.cpar[3] = 1000;
  // The smallest spacing the first line can have within its tolerance.
  const float dl = c.dobs[1] - c.ddobs[1];
  // The longest spacing along a hexagonal a axis is a * sqrt(3) / 2, so a must be at least 1.1547
  // times dl: for dl = 8.0, about 9.24. In a tetragonal cell it is a itself.
  const float ta = (system > 0 ? 1.1547005f : 1.0f) * dl;
  for (int i = 1; i <= na && !run_stopped(st); ++i) {
    const float a1 = xmin + static_cast<float>(i - 1) * c.dstep[1], a2 = a1 + c.dstep[1];
    index_limits(c.hmax5, c.hmax, c.hmaxall, st, a2);
    const i64 qa1 = qcoef(s.f.sa, a1), qa2 = qcoef(s.f.sa, a2);
    for (int j = 1; j <= nc && !run_stopped(st); ++j) {
      const float c1 = xmin + static_cast<float>(j - 1) * c.dstep[1], c2 = c1 + c.dstep[1];
      if (!(a2 >= ta || c2 >= dl)) continue;
      if (s.f.vol(a1, c1) > c.volmax || s.f.vol(a1, c1) > c.vshhigh) break;
      if (s.f.vol(a2, c2) < c.vshlow) continue;
      index_limits(c.lmax5, c.lmax, c.lmaxall, st, c2);
      tedhkl(st, qa1, qa2, qcoef(c.qscale, c1), qcoef(c.qscale, c2), system, 1);
      if (st.baf.nunind[1] == c.nimp1) continue;
      if (!count_rest(st)) continue;
      ++s.counters[1];
      s.halves(2, a1, c1);
    }
  }
  if (!run_stopped(st)) iteration_report(st, s.counters);
}

// ---------------------------------------------------------------------------
// Orthorhombic

void ordhkl(dichotomy_state& st, i64 qa1, i64 qa2, i64 qb1, i64 qb2, i64 qc1, i64 qc2, int level) {
  // The three edges are independent, so every combination of non-negative h, k and l is tested,
  // with no order among the indices.
  const auto& c = st.c;
  clear_level(st, level);
  const int n5 = n5_of(c);
  for (int h = 0; h <= c.hmax5; ++h)
    for (int k = 0; k <= c.kmax5; ++k) {
      // This is the lowest Q of the pair with l = 0. Once it is past the last line of the pass, a
      // larger k is too, and the whole l loop is spared.
      if (i64(h) * h * qa2 + i64(k) * k * qb2 - c.idqobs[n5] > c.iqobs[n5]) break;
      for (int l = 0; l <= c.lmax5; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 lo = i64(h) * h * qa2 + i64(k) * k * qb2 + i64(l) * l * qc2;
        const i64 hi = i64(h) * h * qa1 + i64(k) * k * qb1 + i64(l) * l * qc1;
        if (lo - c.idqobs[n5] > c.iqobs[n5]) break;
        if (hi + c.idqobs[1] < c.iqobs[1]) continue;
        test_first(st, level, h, k, l, lo, hi);
      }
    }
  if (!count_first(st, level)) return;
  // The second pass starts from zero on all three indices, so a zero hmax still leaves the 0 k l
  // triples.
  const int nfirst = st.jcount.nfirst;
  for (int h = 0; h <= c.hmax; ++h)
    for (int k = 0; k <= c.kmax; ++k) {
      if (i64(h) * h * qa2 + i64(k) * k * qb2 - c.idqobs[c.nlines] > c.iqobs[c.nlines]) break;
      for (int l = 0; l <= c.lmax; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const i64 lo = i64(h) * h * qa2 + i64(k) * k * qb2 + i64(l) * l * qc2;
        const i64 hi = i64(h) * h * qa1 + i64(k) * k * qb1 + i64(l) * l * qc1;
        if (lo - c.idqobs[c.nlines] > c.iqobs[c.nlines]) break;
        if (nfirst > c.nlines && hi + c.idqobs[nfirst] < c.iqobs[nfirst]) continue;
        test_rest(st, level, h, k, l, lo, hi);
      }
    }
}

// As in the first-level test, the suffix 2 coefficients, from the upper edges, give the lowest Q
// and the suffix 1 coefficients the highest.
void ordhkl1(dichotomy_state& st, i64 qa1, i64 qa2, i64 qb1, i64 qb2, i64 qc1, i64 qc2, int level) {
  narrow(st, level, [&](int h, int k, int l, i64& lo, i64& hi) {
    lo = i64(h) * h * qa2 + i64(k) * k * qb2 + i64(l) * l * qc2;
    hi = i64(h) * h * qa1 + i64(k) * k * qb1 + i64(l) * l * qc1;
  });
}

namespace {
struct ortho_search {
  dichotomy_state& st;
  int counters[8]{};
  // Cuts a kept box into eight, c varying fastest, then b, then a. The single width w serves all
  // three edges.
  void halves(int level, float pa, float pb, float pc) {
    auto& c = st.c;
    const float w = c.dstep[level];
    for (int ma = 1; ma <= 2; ++ma) {
      const float a = pa + static_cast<float>(ma - 1) * w, ap = a + w;
      const i64 qa = qcoef(c.qscale, a), qap = qcoef(c.qscale, ap);
      for (int mb = 1; mb <= 2; ++mb) {
        const float b = pb + static_cast<float>(mb - 1) * w;
        // Cells that differ by a permutation of the edges are the same, so a >= b >= c is wanted.
        // The test is made at this level alone, where the step is 0.025 A: with a from 8.000 to
        // 8.025, a b starting at 8.050 ends the loop. explore_ortho must use the same level, or
        // the counts and candidates would differ.
        if (level == 5 && b > ap) break;
        const float bp = b + w;
        const i64 qb = qcoef(c.qscale, b), qbp = qcoef(c.qscale, bp);
        for (int mc = 1; mc <= 2; ++mc) {
          if (run_stopped(st)) return;
          const float cc = pc + static_cast<float>(mc - 1) * w;
          if (level == 5 && cc > bp) break;
          // All three edges have to be near the accepted cell for the box to be passed over.
          if (std::fabs(a - c.cpar[1]) < 0.25f && std::fabs(b - c.cpar[2]) < 0.25f && std::fabs(cc - c.cpar[3]) < 0.25f)
            continue;
          const float cp = cc + w;
          // The ceiling is vshhigh at every level here, the last included; volmax is applied to
          // first-level boxes, and the replay does the same.
          if (a * b * cc > c.vshhigh) break;
          if (ap * bp * cp < c.vshlow) continue;
          ordhkl1(st, qa, qap, qb, qbp, qcoef(c.qscale, cc), qcoef(c.qscale, cp), level);
          if (st.baf.nunind[level] == c.nimp1) continue;
          ++counters[level];
          if (level < 7) {
            halves(level + 1, a, b, cc);
          } else {
            // The three edges are put back together after a rejection, leaving the last accepted
            // cell as the reference.
            const float k1 = c.cpar[1], k2 = c.cpar[2], k3 = c.cpar[3];
            c.cpar[1] = a + c.dstep[7] / 2;
            c.cpar[2] = b + c.dstep[7] / 2;
            c.cpar[3] = cc + c.dstep[7] / 2;
            affpar(st, orthorhombic, 3);
            if (st.baf.fomm == rejected) {
              c.cpar[1] = k1;
              c.cpar[2] = k2;
              c.cpar[3] = k3;
            } else {
              separator(st);
            }
          }
        }
      }
    }
  }
};
}  // namespace

namespace {

// One row of the first level, the (a, b) pair of indices i, j with its c
// intervals, searched to the last level with the hand-over of every
// candidate: the sequential search row by row, and the replay of a row whose
// records outgrew their budget. False when the row's b is past a (every later
// b of this a is too).
bool ortho_row(ortho_search& s, float astart, float bstart, float cstart, int i, int j, int nc) {
  // Works on the state and counters of s, so rows searched one after another share the accepted
  // cell and the totals.
  auto& st = s.st;
  auto& c = st.c;
  const float a1 = astart + static_cast<float>(i - 1) * c.dstep[1], a2 = a1 + c.dstep[1];
  const float b1 = bstart + static_cast<float>(j - 1) * c.dstep[1];
  // Tested against the upper edge of a, so that the interval where a and b overlap is still
  // searched.
  if (b1 > a2) return false;
  const float b2 = b1 + c.dstep[1];
  index_limits(c.hmax5, c.hmax, c.hmaxall, st, a2);
  index_limits(c.kmax5, c.kmax, c.kmaxall, st, b2);
  const i64 qa1 = qcoef(c.qscale, a1), qa2 = qcoef(c.qscale, a2);
  const i64 qb1 = qcoef(c.qscale, b1), qb2 = qcoef(c.qscale, b2);
  for (int k = 1; k <= nc && !run_stopped(st); ++k) {
    const float c1 = cstart + static_cast<float>(k - 1) * c.dstep[1], c2 = c1 + c.dstep[1];
    if (c1 > b2) break;
    // volmax is read for each c interval, since a candidate accepted earlier in this row may have
    // changed it.
    if (a1 * b1 * c1 > c.volmax || a1 * b1 * c1 > c.vshhigh) break;
    if (a2 * b2 * c2 < c.vshlow) continue;
    index_limits(c.lmax5, c.lmax, c.lmaxall, st, c2);
    ordhkl(st, qa1, qa2, qb1, qb2, qcoef(c.qscale, c1), qcoef(c.qscale, c2), 1);
    if (st.baf.nunind[1] == c.nimp1) continue;
    if (!count_rest(st)) continue;
    ++s.counters[1];
    s.halves(2, a1, b1, c1);
  }
  // Also returned when the c loop ended early or the run was stopped: neither says anything about
  // the next b, and the caller checks for a stop itself.
  return true;
}

}  // namespace

// The rows follow one another with b fastest, which is the order of the row numbers in orthor.
void detail::orthor_sequential(dichotomy_state& st, float astart, float bstart, float cstart, int na, int nb, int nc) {
  auto& c = st.c;
  ortho_search s{st};
  c.cpar[1] = c.cpar[2] = c.cpar[3] = 1000;
  for (int i = 1; i <= na && !run_stopped(st); ++i)
    for (int j = 1; j <= nb && !run_stopped(st); ++j)
      if (!ortho_row(s, astart, bstart, cstart, i, j, nc)) break;
  if (!run_stopped(st)) iteration_report(st, s.counters);
}

// ---------------------------------------------------------------------------
// The same searches on the runner: rows explored anywhere, replayed in order.

namespace {

using parallel::rec_node;
using parallel::row_record;

void accepted_separator(dichotomy_state& st) { separator(st); }

// Cubic: a row is one first-level interval.
void explore_cubic(dichotomy_state& ws, int level, float p, row_record& rec) {
  // The counterpart of cubic_search::halves, with the same volume and index tests but none that
  // looks at cpar: ws does not know what the replay will accept. It may therefore record boxes
  // that the replay then drops.
  auto& c = ws.c;
  for (int m = 1; m <= 2; ++m) {
    const float a = p + static_cast<float>(m - 1) * c.dstep[level];
    if (cube(a) > c.vshhigh) return;
    const float ap = a + c.dstep[level];
    if (cube(ap) < c.vshlow) continue;
    cudhkl1(ws, qcoef(c.qscale, a), qcoef(c.qscale, ap), level);
    if (ws.baf.nunind[level] == c.nimp1) continue;
    rec_node n;
    n.level = level;
    n.e[0] = a;
    if (level < 7) {
      // A box goes in before its subtree; the replay relies on this to skip a subtree by level.
      rec.nodes.push_back(n);
      explore_cubic(ws, level + 1, a, rec);
    } else {
      // Comes before push_back because it sets n.leaf, and the record takes a copy of n.
      parallel::record_leaf(ws, rec, n);
      rec.nodes.push_back(n);
    }
  }
}

}  // namespace

// The first function explores one interval in a worker's state; the second replays its record on
// st, where cpar, volmax and the counters live.
void cubique(dichotomy_state& st, float amin, float amax, int nint1) {
  auto& c = st.c;
  int counters[8]{};
  c.cpar[1] = 1000;
  parallel::run_rows(
      st, nint1,
      [&](dichotomy_state& ws, long long row, row_record& rec) {
        auto& wc = ws.c;
        // The same float expression as in the sequential search, row standing for i - 1, so the
        // edges are identical to the last bit.
        const float a1 = amin + static_cast<float>(row) * wc.dstep[1];
        if (a1 > amax) return;
        const float a2 = a1 + wc.dstep[1];
        // The volmax of the private copy dates from the start of the search; the replay repeats
        // the test with the present one.
        if (!(cube(a2) >= wc.vshlow && cube(a1) <= wc.vshhigh && cube(a1) <= wc.volmax)) return;
        index_limits(wc.hmax5, wc.hmax, wc.hmaxall, ws, a2);
        cudhkl(ws, qcoef(wc.qscale, a1), qcoef(wc.qscale, a2), 1);
        // The order of the two conditions matters: count_rest may run only while the count is
        // below nimp1.
        if (ws.baf.nunind[1] == wc.nimp1 || !count_rest(ws)) return;
        // One set of limits for each first-level node, added in the same order, which lets the
        // replay find them by counting those nodes.
        rec.limits.emplace_back();
        parallel::save_limits(wc, rec.limits.back());
        rec_node n;
        n.level = 1;
        n.e[0] = a1;
        rec.nodes.push_back(n);
        explore_cubic(ws, 2, a1, rec);
      },
      [&](long long, row_record& rec) {
        // skip holds the level of the last box passed over, or 0; box is the position in
        // rec.limits of the current first-level box.
        int skip = 0, box = -1;
        for (const rec_node& n : rec.nodes) {
          if (run_stopped(st)) return;
          // Deeper nodes belong to the skipped box. If one of level 3 is skipped and 4, 5, 4, 3
          // follow, the first three are passed over and the second 3 ends the skip.
          if (skip && n.level > skip) continue;
          skip = 0;
          if (n.level == 1) {
            // Counted before the volume test, so that a skipped box still uses up its set of
            // limits.
            ++box;
            if (!(cube(n.e[0]) <= c.volmax)) {
              skip = 1;
              continue;
            }
          } else if (std::fabs(n.e[0] - c.cpar[1]) < 0.25f) {
            skip = n.level;
            continue;
          }
          // Counted after the skips, so the totals are those of the sequential search and not of
          // the larger set of boxes explored.
          ++counters[n.level];
          if (n.leaf < 0) continue;
          // Puts st in the condition the sequential search would have at this point, with limits
          // and candidate lists of this box, before the refinement is called.
          parallel::load_limits(c, rec.limits[static_cast<std::size_t>(box)]);
          parallel::load_leaf(st, rec.leaves[static_cast<std::size_t>(n.leaf)]);
          const float kept = c.cpar[1];
          c.cpar[1] = n.e[0] + c.dstep[7] / 2;
          affpar(st, cubic, 1);
          if (st.baf.fomm == rejected) c.cpar[1] = kept;
          else accepted_separator(st);
        }
      });
  if (!run_stopped(st)) iteration_report(st, counters);
}

namespace {

// Tetragonal and hexagonal: a row is one first-level a interval.
void explore_tethex(dichotomy_state& ws, const tethex_form& f, int system, int level, float p, float q,
                    row_record& rec) {
  // Must keep the loop order and the volume tests of tethex_search::halves; the proximity test is
  // left to the replay.
  auto& c = ws.c;
  for (int m = 1; m <= 2; ++m) {
    const float a = p + static_cast<float>(m - 1) * c.dstep[level], ap = a + c.dstep[level];
    const i64 qa = qcoef(f.sa, a), qap = qcoef(f.sa, ap);
    for (int n = 1; n <= 2; ++n) {
      const float cc = q + static_cast<float>(n - 1) * c.dstep[level];
      // At level 7 the ceiling is volmax, tested again in the replay.
      const float bound = level < 7 ? c.vshhigh : c.volmax;
      if (f.vol(a, cc) > bound) break;
      const float cp = cc + c.dstep[level];
      if (f.vol(ap, cp) < c.vshlow) continue;
      tedhkl1(ws, qa, qap, qcoef(c.qscale, cc), qcoef(c.qscale, cp), system, level);
      if (ws.baf.nunind[level] == c.nimp1) continue;
      // Slots 0 and 1 of e hold a and c; the replay reads c from slot 1 and compares it with
      // cpar[3].
      rec_node node;
      node.level = level;
      node.e[0] = a;
      node.e[1] = cc;
      if (level < 7) {
        rec.nodes.push_back(node);
        explore_tethex(ws, f, system, level + 1, a, cc, rec);
      } else {
        parallel::record_leaf(ws, rec, node);
        rec.nodes.push_back(node);
      }
    }
  }
}

}  // namespace

void tethex(dichotomy_state& st, float xmin, int na, int nc, int system) {
  auto& c = st.c;
  const tethex_form f = form_of(st, system);
  int counters[8]{};
  c.cpar[1] = 1000;
  c.cpar[3] = 1000;
  const float dl = c.dobs[1] - c.ddobs[1];
  const float ta = (system > 0 ? 1.1547005f : 1.0f) * dl;
  parallel::run_rows(
      st, na,
      [&](dichotomy_state& ws, long long row, row_record& rec) {
        auto& wc = ws.c;
        const float a1 = xmin + static_cast<float>(row) * wc.dstep[1], a2 = a1 + wc.dstep[1];
        // The a limits hold for the whole row, while the l limits change with each c; the nine are
        // saved together for each box kept.
        index_limits(wc.hmax5, wc.hmax, wc.hmaxall, ws, a2);
        const i64 qa1 = qcoef(f.sa, a1), qa2 = qcoef(f.sa, a2);
        for (int j = 1; j <= nc; ++j) {
          const float c1 = xmin + static_cast<float>(j - 1) * wc.dstep[1], c2 = c1 + wc.dstep[1];
          if (!(a2 >= ta || c2 >= dl)) continue;
          if (f.vol(a1, c1) > wc.volmax || f.vol(a1, c1) > wc.vshhigh) break;
          if (f.vol(a2, c2) < wc.vshlow) continue;
          index_limits(wc.lmax5, wc.lmax, wc.lmaxall, ws, c2);
          tedhkl(ws, qa1, qa2, qcoef(wc.qscale, c1), qcoef(wc.qscale, c2), system, 1);
          if (ws.baf.nunind[1] == wc.nimp1 || !count_rest(ws)) continue;
          rec.limits.emplace_back();
          parallel::save_limits(wc, rec.limits.back());
          rec_node n;
          n.level = 1;
          n.e[0] = a1;
          n.e[1] = c1;
          rec.nodes.push_back(n);
          explore_tethex(ws, f, system, 2, a1, c1, rec);
        }
      },
      [&](long long, row_record& rec) {
        int skip = 0, box = -1;
        for (const rec_node& n : rec.nodes) {
          if (run_stopped(st)) return;
          if (skip && n.level > skip) continue;
          skip = 0;
          if (n.level == 1) {
            ++box;
            // The sequential search leaves its c loop at this point. Here the following boxes of
            // the row, with the same a and a larger c, are refused one by one by the same test.
            if (f.vol(n.e[0], n.e[1]) > c.volmax) {
              skip = 1;
              continue;
            }
          } else {
            if (std::fabs(n.e[0] - c.cpar[1]) < 0.25f && std::fabs(n.e[1] - c.cpar[3]) < 0.25f) {
              skip = n.level;
              continue;
            }
            // No skip is needed, as nothing lies below level 7. The test comes after the proximity
            // one, in the order of the sequential search.
            if (n.level == 7 && f.vol(n.e[0], n.e[1]) > c.volmax) continue;
          }
          ++counters[n.level];
          if (n.leaf < 0) continue;
          parallel::load_limits(c, rec.limits[static_cast<std::size_t>(box)]);
          parallel::load_leaf(st, rec.leaves[static_cast<std::size_t>(n.leaf)]);
          const float ka = c.cpar[1], kc = c.cpar[3];
          c.cpar[1] = n.e[0] + c.dstep[7] / 2;
          c.cpar[3] = n.e[1] + c.dstep[7] / 2;
          affpar(st, system > 0 ? hexagonal : tetragonal, 2);
          if (st.baf.fomm == rejected) {
            c.cpar[1] = ka;
            c.cpar[3] = kc;
          } else {
            accepted_separator(st);
          }
        }
      });
  if (!run_stopped(st)) iteration_report(st, counters);
}

namespace {

// Orthorhombic: a row is one first-level (a, b) pair.
void explore_ortho(dichotomy_state& ws, int level, float pa, float pb, float pc, row_record& rec) {
  // Unlike the other explorers this one keeps count of its memory, because orthor runs with the
  // records bounded.
  auto& c = ws.c;
  const float w = c.dstep[level];
  for (int ma = 1; ma <= 2; ++ma) {
    const float a = pa + static_cast<float>(ma - 1) * w, ap = a + w;
    const i64 qa = qcoef(c.qscale, a), qap = qcoef(c.qscale, ap);
    for (int mb = 1; mb <= 2; ++mb) {
      const float b = pb + static_cast<float>(mb - 1) * w;
      if (level == 5 && b > ap) break;
      const float bp = b + w;
      const i64 qb = qcoef(c.qscale, b), qbp = qcoef(c.qscale, bp);
      for (int mc = 1; mc <= 2; ++mc) {
        const float cc = pc + static_cast<float>(mc - 1) * w;
        if (level == 5 && cc > bp) break;
        const float cp = cc + w;
        if (a * b * cc > c.vshhigh) break;
        if (ap * bp * cp < c.vshlow) continue;
        ordhkl1(ws, qa, qap, qb, qbp, qcoef(c.qscale, cc), qcoef(c.qscale, cp), level);
        if (ws.baf.nunind[level] == c.nimp1) continue;
        rec_node n;
        n.level = level;
        n.e[0] = a;
        n.e[1] = b;
        n.e[2] = cc;
        if (level < 7) {
          rec.nodes.push_back(n);
          // Overflow unwinds the whole recursion through the test after the call; what was
          // recorded of the row is then discarded, so a partial record is not replayed.
          if (!rec.room()) return;  // the replay searches this row itself
          explore_ortho(ws, level + 1, a, b, cc, rec);
          if (rec.overflow) return;
        } else {
          parallel::record_leaf(ws, rec, n);
          rec.nodes.push_back(n);
          // record_leaf has already counted the lists and ignored the answer. The overflow flag
          // stays set, so this call reports an overflow from either count.
          if (!rec.room()) return;
        }
      }
    }
  }
}

}  // namespace

void orthor(dichotomy_state& st, float astart, float bstart, float cstart, int na, int nb, int nc) {
  auto& c = st.c;
  ortho_search seq{st};  // the rows the replay searches itself
  // Replayed rows and rows searched by ortho_row add to the same totals, which the final report
  // reads.
  int (&counters)[8] = seq.counters;
  c.cpar[1] = c.cpar[2] = c.cpar[3] = 1000;
  // Negative counts become zero, and run_rows then returns at once, so the divisions by nb below
  // are not reached with nb = 0.
  const long long rows = static_cast<long long>(std::max(na, 0)) * std::max(nb, 0);
  parallel::run_rows(
      st, rows,
      [&](dichotomy_state& ws, long long row, row_record& rec) {
        auto& wc = ws.c;
        // Undoes the numbering of the rows, b fastest: with nb = 4, row 6 is i = 2, j = 3.
        const int i = static_cast<int>(row / nb) + 1, j = static_cast<int>(row % nb) + 1;
        const float a1 = astart + static_cast<float>(i - 1) * wc.dstep[1], a2 = a1 + wc.dstep[1];
        const float b1 = bstart + static_cast<float>(j - 1) * wc.dstep[1];
        // The b loop ends at the first b interval past a (so do all later ones).
        if (b1 > a2) return;
        const float b2 = b1 + wc.dstep[1];
        index_limits(wc.hmax5, wc.hmax, wc.hmaxall, ws, a2);
        index_limits(wc.kmax5, wc.kmax, wc.kmaxall, ws, b2);
        const i64 qa1 = qcoef(wc.qscale, a1), qa2 = qcoef(wc.qscale, a2);
        const i64 qb1 = qcoef(wc.qscale, b1), qb2 = qcoef(wc.qscale, b2);
        for (int k = 1; k <= nc; ++k) {
          const float c1 = cstart + static_cast<float>(k - 1) * wc.dstep[1], c2 = c1 + wc.dstep[1];
          if (c1 > b2) break;
          if (a1 * b1 * c1 > wc.volmax || a1 * b1 * c1 > wc.vshhigh) break;
          if (a2 * b2 * c2 < wc.vshlow) continue;
          index_limits(wc.lmax5, wc.lmax, wc.lmaxall, ws, c2);
          ordhkl(ws, qa1, qa2, qb1, qb2, qcoef(wc.qscale, c1), qcoef(wc.qscale, c2), 1);
          if (ws.baf.nunind[1] == wc.nimp1 || !count_rest(ws)) continue;
          rec.limits.emplace_back();
          parallel::save_limits(wc, rec.limits.back());
          rec_node n;
          n.level = 1;
          n.e[0] = a1;
          n.e[1] = b1;
          n.e[2] = c1;
          rec.nodes.push_back(n);
          // The budget is checked at every recorded node, the first-level ones included, so a row
          // stops soon after its share is spent.
          if (!rec.room()) return;
          explore_ortho(ws, 2, a1, b1, c1, rec);
          if (rec.overflow) return;
        }
      },
      [&](long long row, row_record& rec) {
        // Such a row arrives without nodes and is searched on st, after the rows before it have
        // been replayed, so it meets the same accepted cell and volmax as in sequence. The result
        // of ortho_row is not needed: each later row tests its own b.
        if (rec.overflow) {
          // Records past their budget: this row searched here, as in sequence.
          ortho_row(seq, astart, bstart, cstart, static_cast<int>(row / nb) + 1, static_cast<int>(row % nb) + 1, nc);
          return;
        }
        int skip = 0, box = -1;
        for (const rec_node& n : rec.nodes) {
          if (run_stopped(st)) return;
          if (skip && n.level > skip) continue;
          skip = 0;
          if (n.level == 1) {
            ++box;
            // The product is formed in the same order as in ortho_row, so the float comparison
            // comes out the same.
            if (n.e[0] * n.e[1] * n.e[2] > c.volmax) {
              skip = 1;
              continue;
            }
          } else if (std::fabs(n.e[0] - c.cpar[1]) < 0.25f && std::fabs(n.e[1] - c.cpar[2]) < 0.25f &&
                     std::fabs(n.e[2] - c.cpar[3]) < 0.25f) {
            skip = n.level;
            continue;
          }
          ++counters[n.level];
          if (n.leaf < 0) continue;
          parallel::load_limits(c, rec.limits[static_cast<std::size_t>(box)]);
          parallel::load_leaf(st, rec.leaves[static_cast<std::size_t>(n.leaf)]);
          // Saved before the centre is stored, so that a rejection brings back the reference for
          // the nodes still to be replayed.
          const float k1 = c.cpar[1], k2 = c.cpar[2], k3 = c.cpar[3];
          c.cpar[1] = n.e[0] + c.dstep[7] / 2;
          c.cpar[2] = n.e[1] + c.dstep[7] / 2;
          c.cpar[3] = n.e[2] + c.dstep[7] / 2;
          affpar(st, orthorhombic, 3);
          if (st.baf.fomm == rejected) {
            c.cpar[1] = k1;
            c.cpar[2] = k2;
            c.cpar[3] = k3;
          } else {
            accepted_separator(st);
          }
        }
      },
      true);
  if (!run_stopped(st)) iteration_report(st, counters);
}

}  // namespace bextral
