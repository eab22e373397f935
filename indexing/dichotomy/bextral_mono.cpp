// The monoclinic search by dichotomy on A = a sin(beta), B = b, C = c sin(beta)
// and beta, with its index tests: the cross term -2 h l cos(beta)/(A C) makes
// the bounds of Q over a box depend on the sign of h l and, for h l < 0, on
// where Q is stationary along the box's edges.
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

using index::accepts;
using index::append;
using index::n5_of;

}  // namespace

// Bounds of the calculated Q of (h k l) over the box, in integer units.
void mono_qrange(const mono_box& b, int h, int k, int l, float qscale, std::int64_t& qmin, std::int64_t& qmax) {
  // For h l >= 0 each term is bounded by itself: the upper edges and v give the minimum, the lower
  // edges and u the maximum. This relies on beta from 90 degrees up, where both cosines are at
  // most 0 and the cross term adds to Q.
  const i64 p = i64(h) * l;
  const i64 kB1 = i64(k) * k * b.qB1, kB2 = i64(k) * k * b.qB2;
  const i64 hA1 = i64(h) * h * b.qA1, hA2 = i64(h) * h * b.qA2;
  const i64 lC1 = i64(l) * l * b.qC1, lC2 = i64(l) * l * b.qC2;
  if (p >= 0) {
    qmin = kB1 + hA1 + lC1 - p * b.x1;
    qmax = kB2 + hA2 + lC2 - p * b.x2;
    return;
  }
  // A corner: 2 the upper edge, 1 the lower one, for A, B and C.
  auto corner = [&](int ac, int bc, int cc, float cosv) {
    // Q falls as an edge grows, so the upper edge takes the smaller square term. w has to be the
    // cross factor of the same two edges: z1 for both upper, z2 for both lower, y1 and y2 for the
    // mixed corners.
    const i64 sum = (bc == 2 ? kB1 : kB2) + (ac == 2 ? hA1 : hA2) + (cc == 2 ? lC1 : lC2);
    const i64 w = (ac == 2 && cc == 2) ? b.z1 : (ac == 1 && cc == 1) ? b.z2 : (ac == 1 && cc == 2) ? b.y1 : b.y2;
    return static_cast<i64>(static_cast<float>(sum) - cosv * static_cast<float>(w) * static_cast<float>(p));
  };
  const float fh = static_cast<float>(h), fl = static_cast<float>(l);
  const float u = b.u, v = b.v;
  // h and l are both non-zero here because p < 0, so the divisions are defined. P1 to P4 are the
  // cosines at which Q is stationary along A, taken at the corners of the box; T1 to T4 are the
  // same along C.
  const float P1 = fh * b.C2 / (fl * b.A1), P2 = fh * b.C2 / (fl * b.A2), P3 = fh * b.C1 / (fl * b.A1),
              P4 = fh * b.C1 / (fl * b.A2);
  const float T1 = fl * b.A2 / (fh * b.C1), T2 = fl * b.A2 / (fh * b.C2), T3 = fl * b.A1 / (fh * b.C1),
              T4 = fl * b.A1 / (fh * b.C2);
  auto rule_ma = [&] {
    // Along A, Q is a parabola in 1/A, so its maximum lies at one end. The inequality is Q(A2) >
    // Q(A1) at C1 and cosine v, divided through by the common factor.
    return 1 / b.A1 + 1 / b.A2 < 2 * fl * v / (fh * b.C1) ? corner(2, 1, 1, v) : corner(1, 1, 1, v);
  };
  auto rule_mb = [&] {
    return 1 / b.C1 + 1 / b.C2 < 2 * fh * v / (fl * b.A1) ? corner(1, 1, 2, v) : corner(1, 1, 1, v);
  };
  // The first matching case wins, so the order counts. Each minimum uses u and the upper B edge,
  // each maximum v and the lower one. Here the stationary point lies on the edge C = C2: for (1 k
  // -1), A from 10 to 10.4 and C2 = 3, P1 = -0.3 and P2 = -0.288; u = -0.29 is between them, and
  // the minimum is at A = 3/0.29 = 10.34, inside the box, where the A and C terms reduce to (1 -
  // u*u)(l/C2)^2.
  if (P1 <= u && u <= P2) {
    qmin = static_cast<i64>((1 - u * u) * (fl / b.C2) * (fl / b.C2) * qscale + static_cast<float>(kB1));
    qmax = rule_ma();
  } else if (P3 <= u && u <= P4) {
    qmin = corner(2, 2, 2, u);
    qmax = rule_ma();
  } else if (T1 <= u && u <= T2) {
    // The counterpart along C on the edge A = A2, where the A and C terms reduce to (1 -
    // u*u)(h/A2)^2.
    qmin = static_cast<i64>((1 - u * u) * (fh / b.A2) * (fh / b.A2) * qscale + static_cast<float>(kB1));
    qmax = rule_mb();
  } else if (T3 <= u && u <= T4) {
    qmin = corner(2, 2, 2, u);
    qmax = rule_mb();
  } else if (v < T1 || v <= T4) {
    qmin = corner(2, 2, 1, u);
    qmax = corner(1, 1, 2, v);
  } else if (u > P2 && u > T2) {
    qmin = corner(2, 2, 2, u);
    qmax = rule_ma();
  } else if (u > P2 && u < T1) {
    qmin = corner(2, 2, 1, u);
    qmax = corner(1, 1, 1, v);
  } else {
    qmin = corner(1, 2, 2, u);
    qmax = rule_ma();
  }
}

// Builds the lists of a box from nothing, in two passes: the small index limits against the first
// lines, which reject most cheaply, then the full limits for the rest. The limits in st.c must
// already belong to this box. nunind counts only the lines of the first pass; when it reaches
// nimp1 the function returns with the later lists empty, and the caller counts the remaining lines
// itself.
void modhkl(dichotomy_state& st, const mono_box& b, int level) {
  const auto& c = st.c;
  auto& baf = st.baf;
  const int nfirst = st.jcount.nfirst;
  baf.nunind[level] = 0;
  for (int j = 1; j <= nfirst; ++j) baf.ncand[j][level] = 0;
  const int n5 = n5_of(c);
  i64 qmin = 0, qmax = 0;
  for (int h = 0; h <= c.hmax5; ++h)
    for (int k = 0; k <= c.kmax5; ++k)
      for (int l = h > 0 ? -c.lmax5 : 0; l <= c.lmax5; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        mono_qrange(b, h, k, l, c.qscale, qmin, qmax);
        if (qmin - c.idqobs[n5] > c.iqobs[n5]) {
          // From l = 0 up, the minimum only grows with l, so no later l can come back into range.
          // For negative l it can still fall as l rises, so only this triple is skipped.
          if (i64(h) * l >= 0 && l >= 0) break;
          continue;
        }
        if (qmax + c.idqobs[1] >= c.iqobs[1])
          for (int j = 1; j <= n5; ++j)
            if (accepts(c, j, qmin, qmax)) append(baf, j, level, h, k, l);
      }
  // The count stops exactly at nimp1, the value that callers test with ==.
  for (int j = 1; j <= n5; ++j)
    if (baf.ncand[j][level] == 0 && ++baf.nunind[level] == c.nimp1) return;
  for (int h = 0; h <= c.hmax; ++h)
    for (int k = 0; k <= c.kmax; ++k)
      for (int l = h > 0 ? -c.lmax : 0; l <= c.lmax; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        mono_qrange(b, h, k, l, c.qscale, qmin, qmax);
        if (qmin - c.idqobs[c.nlines] > c.iqobs[c.nlines]) {
          if (i64(h) * l >= 0 && l >= 0) break;
          continue;
        }
        if (nfirst > c.nlines && qmax + c.idqobs[nfirst] < c.iqobs[nfirst]) continue;
        if (c.nlines > 5 && qmax + c.idqobs[6] >= c.iqobs[6])
          for (int j = 6; j <= c.nlines; ++j)
            if (accepts(c, j, qmin, qmax)) append(baf, j, level, h, k, l);
        if (nfirst > c.nlines)
          for (int j = nfirst; j >= c.nlines + 1; --j)
            if (accepts(c, j, qmin, qmax)) append(baf, j, level, h, k, l);
      }
}

// Reads the lists of level - 1, which must be those of the box being halved. The depth-first order
// ensures this: a subtree writes only to its own level and deeper ones, so the parent's lists last
// until all its halves are done.
void modhkl1(dichotomy_state& st, const mono_box& b, int level) {
  index::narrow(st, level, [&](int h, int k, int l, i64& lo, i64& hi) { mono_qrange(b, h, k, l, st.c.qscale, lo, hi); });
}

namespace {

// The smallest j with edge/j <= d, from `from` to `cap` - 1; `cap` when none.
int mono_limit(float edge, float d, int from, int cap) {
  // The result is the index limit for an edge: with edge 10 and d = 3, 10/3 = 3.33 is still above
  // d and 10/4 = 2.5 is not, so the answer is 4. Up to 8 the product with a rounded reciprocal is
  // used, which can differ from the quotient in the last bit.
  static const float inv[9] = {0, 1.0f, 0.5f, 0.333333343f, 0.25f, 0.2f, 0.166666672f, 0.142857149f, 0.125f};
  for (int j = from; j < cap; ++j) {
    const float q = j <= 8 ? edge * inv[j] : edge / static_cast<float>(j);
    if (q <= d) return j;
  }
  return cap;
}

void mono_limits(const dichotomy_state& st, float edge, int& m5, int& m, int& mall) {
  const auto& c = st.c;
  m5 = mono_limit(edge, c.dobs[n5_of(c)], 1, 11);
  // Starting from m5 keeps m and mall from falling below the limit of the first lines.
  m = mono_limit(edge, c.dobs[c.nlines], m5, 21);
  mall = st.jcount.nfirst < c.ntot ? mono_limit(edge, c.dobs[c.ntot], m5, 21) : m;
}

// The box arithmetic, the rejection tests and the recursion of one search. cpar[1..3] and refbeta
// together are the reference cell that near() compares with, held as A, B, C and beta in radians.
// counters and dbeta are indexed by level, 1 to 7, and slot 0 is not used.
struct mono_search {
  dichotomy_state& st;
  int counters[8]{};
  float dbeta[8]{};
  i64 qa1 = 0, qa2 = 0, qb1 = 0, qb2 = 0;
  float refbeta = 3.0f;

  i64 q(float x) const { return static_cast<i64>(st.c.qscale / (x * x)); }

  // Takes the B terms from qb1 and qb2, so these must be set for the current B interval before the
  // call. Q goes as 1/x^2, hence the crossing: the upper edge a2 gives the lower term qA1. With b1
  // < b2 the cosine u is the smaller of the two.
  mono_box box(float a1, float a2, float c1, float c2, float b1, float b2) const {
    const float s = st.c.qscale;
    mono_box b;
    b.qA1 = q(a2); b.qA2 = q(a1);
    b.qB1 = qb1; b.qB2 = qb2;
    b.qC1 = q(c2); b.qC2 = q(c1);
    b.v = std::cos(b1);
    b.u = std::cos(b2);
    b.x1 = static_cast<i64>(2 * s * b.v / (c2 * a2));
    b.x2 = static_cast<i64>(2 * s * b.u / (c1 * a1));
    b.y1 = static_cast<i64>(2 * s / (c2 * a1));
    b.y2 = static_cast<i64>(2 * s / (a2 * c1));
    b.z1 = static_cast<i64>(2 * s / (c2 * a2));
    b.z2 = static_cast<i64>(2 * s / (c1 * a1));
    b.A1 = a1; b.A2 = a2; b.C1 = c1; b.C2 = c2;
    return b;
  }

  bool near(float a, float b, float c, float beta) const {
    const auto& cp = st.c.cpar;
    // Compares the lower corner of the box with the reference cell; 0.009 rad is about half a
    // degree.
    return std::fabs(a - cp[1]) < 0.1f && std::fabs(b - cp[2]) < 0.1f && std::fabs(c - cp[3]) < 0.1f &&
           std::fabs(beta - refbeta) < 0.009f;
  }

  // Two neighbouring lines indexed only by the same triple cost one line.
  bool repeated_triples_reject(int level) const {
    const auto& b = st.baf;
    // Starts from the lines without any triple and adds one for each neighbouring pair that shares
    // its only triple, so three such lines in a row cost two. The == test needs a count below
    // nimp1 on entry, which the callers ensure by rejecting the box first.
    int count = b.nunind[level];
    for (int j = 1; j <= st.jcount.nfirst - 1; ++j) {
      if (b.ncand[j][level] == 1 && b.ncand[j + 1][level] == 1 && b.hklc[j][1][level][1] == b.hklc[j + 1][1][level][1] &&
          b.hklc[j][1][level][2] == b.hklc[j + 1][1][level][2] && b.hklc[j][1][level][3] == b.hklc[j + 1][1][level][3])
        if (++count == st.c.nimp1) return true;
    }
    return false;
  }

  bool extension_skip(float a2, float b2, float c2) const {
    const auto& m = st.mono;
    // With monoflag 0, a box is skipped when none of its upper edges exceeds monoa, monob and
    // monoc; with another value nothing is skipped.
    return m.monoflag == 0 && !(a2 > m.monoa || b2 > m.monob || c2 > m.monoc);
  }

  // Gives the centre of a last-level box to affpar, through cpar and with beta in degrees. The old
  // reference is saved first, because cpar serves both as the input of affpar and as the reference
  // of near().
  void hand_over(float beta1, float a1, float b1, float c1) {
    auto& c = st.c;
    const float k1 = c.cpar[1], k2 = c.cpar[2], k3 = c.cpar[3], kb = refbeta;
    c.cpar[2] = b1 + c.dstep[7] / 2;
    c.cpar[3] = c1 + c.dstep[7] / 2;
    refbeta = beta1 + dbeta[7] / 2;
    c.cpar[1] = a1 + c.dstep[7] / 2;
    c.cpar[4] = refbeta * c.rtod;
    affpar(st, monoclinic, 4);
    const float s = std::sin(refbeta);
    if (st.baf.fomm == rejected) {
      // A rejected cell must leave no trace in the reference, or near() would skip boxes around a
      // cell that was never accepted.
      c.cpar[1] = k1;
      c.cpar[2] = k2;
      c.cpar[3] = k3;
      refbeta = kb;
    } else {
      // Brings a and c back to A = a sin(beta) and C = c sin(beta), the form in which near()
      // compares them with box edges.
      c.cpar[1] = s * c.cpar[1];
      c.cpar[3] = s * c.cpar[3];
      write_ind(st, std::string(36, ' ') + "---------");
      write_ind(st, "");
    }
  }

  // Halves a surviving box in beta, A, B and C, up to 16 parts, and goes down into each part that
  // passes before trying the next. `break` is used where a larger edge can only fail again,
  // `continue` where a later part may still pass.
  void halves(int level, float beta0, float a0, float b0, float c0) {
    auto& c = st.c;
    const float w = c.dstep[level];
    for (int mbeta = 0; mbeta <= 1; ++mbeta) {
      const float beta1 = beta0 + static_cast<float>(mbeta) * dbeta[level], beta2 = beta1 + dbeta[level];
      for (int ma = 0; ma <= 1; ++ma) {
        const float a1 = a0 + static_cast<float>(ma) * w;
        if (level == 2 && a1 / std::sin(beta1) >= st.mono.monolim) break;
        const float a2 = a1 + w;
        for (int mb = 0; mb <= 1; ++mb) {
          const float b1 = b0 + static_cast<float>(mb) * w, b2 = b1 + w;
          qb1 = q(b2);
          qb2 = q(b1);
          for (int mc = 0; mc <= 1; ++mc) {
            if (run_stopped(st)) return;
            const float c1 = c0 + static_cast<float>(mc) * w;
            // A and C can change places without changing the cell, so C intervals that begin at or
            // above the upper A edge would only repeat cells.
            if (c1 >= a2) break;
            if (near(a1, b1, c1, beta1)) continue;
            // The volume is A B C / sin(beta). Above 90 degrees the sine falls, so the lower edges
            // with beta1 give the smallest volume of the box, and the upper edges with beta2 the
            // largest.
            if (a1 * b1 * c1 / std::sin(beta1) > c.vshhigh) break;
            const float c2 = c1 + w;
            if (extension_skip(a2, b2, c2)) continue;
            if (a2 * b2 * c2 / std::sin(beta2) < c.vshlow) continue;
            modhkl1(st, box(a1, a2, c1, c2, beta1, beta2), level);
            if (st.baf.nunind[level] == c.nimp1) continue;
            if (repeated_triples_reject(level)) continue;
            ++counters[level];
            if (level < 7) {
              halves(level + 1, beta1, a1, b1, c1);
              qb1 = q(b2);  // the subtree changed them
              qb2 = q(b1);
            } else {
              hand_over(beta1, a1, b1, c1);
            }
          }
        }
      }
    }
  }
};

// One row of the first level, the (beta, A, B) box of indices ib, ia, ibb with
// its C intervals, searched to the last level with the hand-over of every
// candidate: the sequential search row by row, and the replay of a row whose
// records outgrew their budget. False when the row's A is past the limit
// (every later A of this beta is too).
bool mono_row(mono_search& s, float astart, int ia, float bstart, int ibb, float cstart, int nc, float beta1) {
  auto& st = s.st;
  auto& c = st.c;
  const float beta2 = beta1 + s.dbeta[1];
  const float a1 = astart + static_cast<float>(ia) * c.dstep[1];
  // a1 / sin(beta1) is the edge a itself. It grows with ia, so a false result ends the whole beta
  // range; the row skipped below returns true because later ones may still qualify.
  if (a1 / std::sin(beta1) >= st.mono.monolim) return false;
  const float a2 = a1 + c.dstep[1];
  // Limits taken from the upper edge hold for the whole box, since a longer edge needs higher
  // indices. They stay in st.c, so they must be set before modhkl runs.
  mono_limits(st, a2, c.hmax5, c.hmax, c.hmaxall);
  const float b1 = bstart + static_cast<float>(ibb) * c.dstep[1], b2 = b1 + c.dstep[1];
  if (!(a2 / std::sin(beta2) >= st.amaxdd.dlim1 || b2 >= st.amaxdd.dlim1)) return true;
  mono_limits(st, b2, c.kmax5, c.kmax, c.kmaxall);
  for (int ic = 0; ic <= nc && !run_stopped(st); ++ic) {
    const float c1 = cstart + static_cast<float>(ic) * c.dstep[1];
    if (c1 >= a2) break;
    if (s.near(a1, b1, c1, beta1)) continue;
    const float c2 = c1 + c.dstep[1];
    if (s.extension_skip(a2, b2, c2)) continue;
    const float v1 = a1 * b1 * c1 / std::sin(beta1);
    if (v1 > c.volmax || v1 > c.vshhigh) break;
    if (a2 * b2 * c2 / std::sin(beta2) < c.vshlow) continue;
    mono_limits(st, c2, c.lmax5, c.lmax, c.lmaxall);
    s.qb1 = s.q(b2);
    s.qb2 = s.q(b1);
    modhkl(st, s.box(a1, a2, c1, c2, beta1, beta2), 1);
    if (st.baf.nunind[1] == c.nimp1) continue;
    bool rejected_box = false;
    // modhkl has counted only the first lines, so the empty lists of the others are added here.
    // This has to come after the test for nimp1, because an early return leaves those lists empty
    // without their having been tried.
    for (int j = n5_of(c) + 1; j <= st.jcount.nfirst && !rejected_box; ++j)
      if (st.baf.ncand[j][1] == 0 && ++st.baf.nunind[1] == c.nimp1) rejected_box = true;
    if (rejected_box) continue;
    if (s.repeated_triples_reject(1)) continue;
    ++s.counters[1];
    s.halves(2, beta1, a1, b1, c1);
  }
  return true;
}

}  // namespace

void detail::monoc1_sequential(dichotomy_state& st, float astart, int na, int nb, float cstart, int nc, float betahi,
                               float betalo, float bstart) {
  auto& c = st.c;
  mono_search s{st};
  // A starting reference before any cell is accepted: near() then matches only boxes within 0.1 of
  // 100 on all three edges and with beta close to 3 rad, about 172 degrees.
  c.cpar[1] = c.cpar[2] = c.cpar[3] = 100;
  s.refbeta = 3.0f;
  const float halves_of[8] = {0, 1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};
  // The beta width is 5 degrees at level 1 and is halved at each level, down to 0.078 degrees at
  // level 7. The values are in radians.
  for (int l = 1; l <= 7; ++l) s.dbeta[l] = 5 * c.dtor * halves_of[l];
  const int nbeta = static_cast<int>((betahi - betalo) / s.dbeta[1]);
  for (int ib = 0; ib <= nbeta && !run_stopped(st); ++ib) {
    const float beta1 = betalo + static_cast<float>(ib) * s.dbeta[1];
    // The loop includes nbeta, so a range that divides evenly gets one step too many: 90 to 125
    // degrees has 7 intervals, and ib = 7 would begin at 125. This test drops it.
    if (beta1 >= betahi - 1.0e-12f) break;
    const float beta2 = beta1 + s.dbeta[1];
    write_ind(st, ffmt("(3X,'ANGLE RANGE SCANNED :',2X,'BETA MIN=',F7.3,' Deg.  BETA MAX=',F7.3,' Deg.')",
                       beta1 * c.rtod, beta2 * c.rtod));
    write_texte_format_4(st.win, beta1 * c.rtod, beta2 * c.rtod);
    // Set anew for each beta, because the limit applies to A / sin(beta) and a new beta allows a
    // different number of A steps.
    bool a_left = true;
    for (int ia = 0; ia <= na && a_left && !run_stopped(st); ++ia)
      for (int ibb = 0; ibb <= nb && a_left && !run_stopped(st); ++ibb)
        a_left = mono_row(s, astart, ia, bstart, ibb, cstart, nc, beta1);
  }
  if (run_stopped(st)) return;
  write_ind(st, std::string(16, ' ') + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL :");
  write_ind(st, ffmt("(12X,7I8)", s.counters[1], s.counters[2], s.counters[3], s.counters[4], s.counters[5],
                     s.counters[6], s.counters[7]));
  write_texte_format_10(st.win, s.counters, 1, 7);
}

// ---------------------------------------------------------------------------
// The monoclinic search on the runner: a row is one (beta, A, B) first-level
// triple with its C intervals; explored anywhere, replayed in order.

namespace {

using parallel::rec_node;
using parallel::row_record;

// The worker's side of the parallel search: it explores boxes on its own state and records those
// that pass, parents before children. near() is left out, as the reference depends on cells
// accepted in earlier rows, so the records may hold boxes that the replay drops. The other tests
// must stay equal to those of mono_search::halves, or the two searches would give different
// results.
struct mono_explorer {
  mono_search s;  // the box arithmetic and the tests that do not depend on the run

  void halves(int level, float beta0, float a0, float b0, float c0, row_record& rec) {
    auto& c = s.st.c;
    const float w = c.dstep[level];
    for (int mbeta = 0; mbeta <= 1; ++mbeta) {
      const float beta1 = beta0 + static_cast<float>(mbeta) * s.dbeta[level], beta2 = beta1 + s.dbeta[level];
      for (int ma = 0; ma <= 1; ++ma) {
        const float a1 = a0 + static_cast<float>(ma) * w;
        if (level == 2 && a1 / std::sin(beta1) >= s.st.mono.monolim) break;
        const float a2 = a1 + w;
        for (int mb = 0; mb <= 1; ++mb) {
          const float b1 = b0 + static_cast<float>(mb) * w, b2 = b1 + w;
          for (int mc = 0; mc <= 1; ++mc) {
            const float c1 = c0 + static_cast<float>(mc) * w;
            if (c1 >= a2) break;
            if (a1 * b1 * c1 / std::sin(beta1) > c.vshhigh) break;
            const float c2 = c1 + w;
            if (s.extension_skip(a2, b2, c2)) continue;
            if (a2 * b2 * c2 / std::sin(beta2) < c.vshlow) continue;
            // Set for every box, so nothing has to be restored after the recursion, which changes
            // them.
            s.qb1 = s.q(b2);
            s.qb2 = s.q(b1);
            modhkl1(s.st, s.box(a1, a2, c1, c2, beta1, beta2), level);
            if (s.st.baf.nunind[level] == c.nimp1) continue;
            if (s.repeated_triples_reject(level)) continue;
            rec_node n;
            n.level = level;
            n.e[0] = a1;
            n.e[1] = b1;
            n.e[2] = c1;
            n.e[3] = beta1;
            if (level < 7) {
              rec.nodes.push_back(n);
              if (!rec.room()) return;  // the replay searches this row itself
              halves(level + 1, beta1, a1, b1, c1, rec);
              if (rec.overflow) return;
            } else {
              // push_back copies n, so the leaf has to be recorded first for what is written into
              // n to reach the list.
              parallel::record_leaf(s.st, rec, n);
              rec.nodes.push_back(n);
              if (!rec.room()) return;
            }
          }
        }
      }
    }
  }
};

}  // namespace

// Does the work of monoc1_sequential in two steps. The first function explores a row on the state
// ws it is given; the second replays the records on st, in row order, where reports, counters and
// the reference cell are kept. As only the replay touches these, the listing does not depend on
// which worker finishes first.
void monoc1(dichotomy_state& st, float astart, int na, int nb, float cstart, int nc, float betahi, float betalo,
            float bstart) {
  auto& c = st.c;
  mono_search seq{st};  // the replay's proximity reference and hand-over
  c.cpar[1] = c.cpar[2] = c.cpar[3] = 100;
  seq.refbeta = 3.0f;
  const float halves_of[8] = {0, 1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f};
  for (int l = 1; l <= 7; ++l) seq.dbeta[l] = 5 * c.dtor * halves_of[l];
  const int nbeta = static_cast<int>((betahi - betalo) / seq.dbeta[1]);
  // A row number packs ib, ia and ibb, with ibb running fastest. With na = 3 and nb = 4 there are
  // 20 rows per beta, and row 47 is ib = 2, ia = 7 / 5 = 1, ibb = 47 % 5 = 2.
  const long long per_beta = static_cast<long long>(na + 1) * (nb + 1);
  const long long rows = static_cast<long long>(nbeta + 1) * per_beta;
  bool beta_ended = false;
  parallel::run_rows(
      st, rows,
      [&](dichotomy_state& ws, long long row, row_record& rec) {
        mono_explorer x{mono_search{ws}};
        for (int l = 1; l <= 7; ++l) x.s.dbeta[l] = seq.dbeta[l];
        auto& wc = ws.c;
        const int ib = static_cast<int>(row / per_beta);
        const int ia = static_cast<int>((row % per_beta) / (nb + 1)), ibb = static_cast<int>(row % (nb + 1));
        const float beta1 = betalo + static_cast<float>(ib) * x.s.dbeta[1];
        // Rows know nothing of each other, so one outside the limits just returns with an empty
        // record, where the sequential loops would break.
        if (beta1 >= betahi - 1.0e-12f) return;
        const float beta2 = beta1 + x.s.dbeta[1];
        const float a1 = astart + static_cast<float>(ia) * wc.dstep[1];
        if (a1 / std::sin(beta1) >= ws.mono.monolim) return;
        const float a2 = a1 + wc.dstep[1];
        mono_limits(ws, a2, wc.hmax5, wc.hmax, wc.hmaxall);
        const float b1 = bstart + static_cast<float>(ibb) * wc.dstep[1], b2 = b1 + wc.dstep[1];
        if (!(a2 / std::sin(beta2) >= ws.amaxdd.dlim1 || b2 >= ws.amaxdd.dlim1)) return;
        mono_limits(ws, b2, wc.kmax5, wc.kmax, wc.kmaxall);
        for (int ic = 0; ic <= nc; ++ic) {
          const float c1 = cstart + static_cast<float>(ic) * wc.dstep[1];
          if (c1 >= a2) break;
          const float c2 = c1 + wc.dstep[1];
          if (x.s.extension_skip(a2, b2, c2)) continue;
          const float v1 = a1 * b1 * c1 / std::sin(beta1);
          if (v1 > wc.volmax || v1 > wc.vshhigh) break;
          if (a2 * b2 * c2 / std::sin(beta2) < wc.vshlow) continue;
          mono_limits(ws, c2, wc.lmax5, wc.lmax, wc.lmaxall);
          x.s.qb1 = x.s.q(b2);
          x.s.qb2 = x.s.q(b1);
          modhkl(ws, x.s.box(a1, a2, c1, c2, beta1, beta2), 1);
          if (ws.baf.nunind[1] == wc.nimp1) continue;
          bool rejected_box = false;
          for (int j = n5_of(wc) + 1; j <= ws.jcount.nfirst && !rejected_box; ++j)
            if (ws.baf.ncand[j][1] == 0 && ++ws.baf.nunind[1] == wc.nimp1) rejected_box = true;
          if (rejected_box || x.s.repeated_triples_reject(1)) continue;
          // Exactly one set of limits goes in for each level 1 node. The replay counts those nodes
          // to find the set of a leaf, so the two must be added together.
          rec.limits.emplace_back();
          parallel::save_limits(wc, rec.limits.back());
          rec_node n;
          n.level = 1;
          n.e[0] = a1;
          n.e[1] = b1;
          n.e[2] = c1;
          n.e[3] = beta1;
          rec.nodes.push_back(n);
          if (!rec.room()) return;
          x.halves(2, beta1, a1, b1, c1, rec);
          if (rec.overflow) return;
        }
      },
      [&](long long row, row_record& rec) {
        const int ib = static_cast<int>(row / per_beta);
        // The first row of each beta writes the heading, even if that row holds no boxes.
        // beta_ended stops this for good once beta1 has reached betahi.
        if (row % per_beta == 0 && !beta_ended) {
          const float beta1 = betalo + static_cast<float>(ib) * seq.dbeta[1];
          if (beta1 >= betahi - 1.0e-12f) {
            beta_ended = true;
          } else {
            const float beta2 = beta1 + seq.dbeta[1];
            write_ind(st, ffmt("(3X,'ANGLE RANGE SCANNED :',2X,'BETA MIN=',F7.3,' Deg.  BETA MAX=',F7.3,' Deg.')",
                               beta1 * c.rtod, beta2 * c.rtod));
            write_texte_format_4(st.win, beta1 * c.rtod, beta2 * c.rtod);
          }
        }
        if (rec.overflow) {
          // Records past their budget: this row searched here, as in sequence.
          const float beta1 = betalo + static_cast<float>(ib) * seq.dbeta[1];
          const int ia = static_cast<int>((row % per_beta) / (nb + 1)), ibb = static_cast<int>(row % (nb + 1));
          // Searches with the current reference of the replay, so cells accepted in earlier rows
          // count here as they do for recorded rows.
          if (beta1 < betahi - 1.0e-12f) mono_row(seq, astart, ia, bstart, ibb, cstart, nc, beta1);
          return;
        }
        int skip = 0, box = -1;
        for (const rec_node& n : rec.nodes) {
          if (run_stopped(st)) return;
          // The nodes come parents first, so the deeper nodes after a dropped one are its subtree,
          // and the first node at its level or above ends the skipping. For levels 1 2 3 3 2 with
          // the first 2 dropped, both 3s are passed over and the second 2 is tested.
          if (skip && n.level > skip) continue;
          skip = 0;
          // A level 1 node is never deeper than skip, so it always gets here and box stays in step
          // with rec.limits.
          if (n.level == 1) ++box;
          if (seq.near(n.e[0], n.e[1], n.e[2], n.e[3])) {
            skip = n.level;
            continue;
          }
          // The worker tested volmax in its own state; here it is tested against the value the run
          // holds at this point of the replay.
          if (n.level == 1 && n.e[0] * n.e[1] * n.e[2] / std::sin(n.e[3]) > c.volmax) {
            skip = 1;
            continue;
          }
          // Counted only after the tests that need the reference cell, as in the sequential
          // search, so that both write the same iteration table.
          ++seq.counters[n.level];
          if (n.leaf < 0) continue;
          // hand_over works on st, so the limits and the leaf of the worker must be loaded into it
          // first; otherwise it would use what an earlier leaf left there.
          parallel::load_limits(c, rec.limits[static_cast<std::size_t>(box)]);
          parallel::load_leaf(st, rec.leaves[static_cast<std::size_t>(n.leaf)]);
          seq.hand_over(n.e[3], n.e[0], n.e[1], n.e[2]);
        }
      },
      true);
  // A stopped run writes no iteration table, since its counts would cover only part of the search.
  if (run_stopped(st)) return;
  write_ind(st, std::string(16, ' ') + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL :");
  write_ind(st, ffmt("(12X,7I8)", seq.counters[1], seq.counters[2], seq.counters[3], seq.counters[4],
                     seq.counters[5], seq.counters[6], seq.counters[7]));
  write_texte_format_10(st.win, seq.counters, 1, 7);
}

}  // namespace bextral
