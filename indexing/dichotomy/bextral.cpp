// The search state, the cell conversions, the volume bound test, the
// cross-term pairs, the comparison of solutions and the reduced cell.
#include "indexing/dichotomy/bextral.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>
#include <vector>

namespace bextral {

std::unique_ptr<dichotomy_state> new_dichotomy_state() { return std::make_unique<dichotomy_state>(); }

// Reads a steady clock, so only the difference of two readings means anything; milliseconds are
// divided by 10 with truncation, 1239 ms giving 123.
int clock_now(const dichotomy_state& st) {
  if (st.clock) return st.clock();
  using namespace std::chrono;
  return static_cast<int>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10);
}

namespace {
// Ends every entry with exactly one newline, whether or not the caller's line brought its own; an
// empty view writes a blank line.
void append_line(std::string& out, std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);  // an ffmt line
  out.append(line);
  out.push_back('\n');
}
}  // namespace

void write_ind(dichotomy_state& st, std::string_view line) { append_line(st.ind, line); }
void write_ucp(dichotomy_state& st, std::string_view line) { append_line(st.ucp, line); }

namespace {
// A fresh state holds 0 in vpi.pi, so pi is computed here until a value has been stored.
float pi_of(const dichotomy_state& st) { return st.vpi.pi != 0 ? st.vpi.pi : 4.0f * std::atan(1.0f); }
}  // namespace

// ---------------------------------------------------------------------------
// pasaje

void pasaje(dichotomy_state& st, int system, int npar, float& fom, int& nsol, int& ierr) {
  ierr = 0;
  float* dpar = st.rec.dpar;
  float* rcell = st.rec.rcell;
  const float alpha = dpar[4], beta = dpar[5], gamma = dpar[6];
  // x, y and z serve only the six-parameter angle test below. Reversing one cell axis turns two
  // angles into their supplements and keeps the cell possible or impossible as before, so alpha
  // and beta can both be brought to 90 or less.
  float x = alpha, z = gamma;
  if (alpha > 90) {
    x = 180 - alpha;
    z = 180 - gamma;
  }
  float y = beta;
  if (npar == 6 && beta > 90) {
    // z may be flipped a second time: 100, 95, 98 becomes x = 80, z = 82, then y = 85, z = 98,
    // which passes since 5 < 98 < 165.
    y = 180 - beta;
    z = 180 - z;
  }
  bool refuse = false;
  // A diverging refinement can hand over values that are no numbers at all.
  for (int k = 1; k <= std::min(npar, 6); ++k)
    if (!std::isfinite(dpar[k])) refuse = true;
  // The single angle must lie strictly inside 0 to 180, because the monoclinic case divides by its
  // sine.
  if (npar == 4 && !(dpar[4] > 0 && dpar[4] < 180)) refuse = true;
  if (npar == 6) {
    // Three angles close a cell only if each is less than the sum of the others. With x and y at
    // most 90, a sum below 360 follows from the same test. A flat cell would put zero under the
    // square root of the triclinic volume.
    if (x + y <= z || z <= std::fabs(x - y)) refuse = true;
    if (alpha < 0 || alpha > 180 || beta < 0 || beta > 180 || gamma < 0 || gamma > 180) refuse = true;
  }
  // A refusal takes the candidate back out of the caller's count and leaves rcell with its earlier
  // contents, so rcell must not be read when ierr is 1.
  if (refuse) {
    fom = rejected;
    nsol -= 1;
    ierr = 1;
    if (st.rec.istage == 1) write_ind(st, " Divergence of the program. Calculation Stopped for this solution!");
    return;
  }
  const float pi = 4.0f * std::atan(1.0f);
  const float dr = pi / 180.0f;
  switch (system) {
    case cubic:
      rcell[1] = 1.0f / dpar[1];
      break;
    case hexagonal:
      // The parameters are packed: for hexagonal and tetragonal cells slot 2 holds c, not b. An
      // input edge of 0.1 in slot 1 gives 2 / (0.1 * 1.732) = 11.547.
      rcell[1] = 2.0f / (dpar[1] * std::sqrt(3.0f));
      rcell[2] = 1.0f / dpar[2];
      break;
    case orthorhombic:
      rcell[1] = 1.0f / dpar[1];
      rcell[2] = 1.0f / dpar[2];
      rcell[3] = 1.0f / dpar[3];
      break;
    case monoclinic: {
      const float sb = std::sin(dpar[4] * dr);
      rcell[1] = 1.0f / (dpar[1] * sb);
      rcell[2] = 1.0f / dpar[2];
      rcell[3] = 1.0f / (dpar[3] * sb);
      // The monoclinic angle sits in slot 4, where a triclinic cell keeps alpha. Its reciprocal is
      // the supplement, 80 giving 100.
      rcell[4] = 180.0f - dpar[4];
      break;
    }
    case triclinic: {
      const float ca = std::cos(alpha * dr), cb = std::cos(beta * dr), cg = std::cos(gamma * dr);
      const float sa = std::sin(alpha * dr), sb = std::sin(beta * dr), sg = std::sin(gamma * dr);
      // w is one over the volume of the input cell, so each converted edge is the area of the
      // opposite face times w. The same formulas serve both directions, direct to reciprocal and
      // back.
      const float w = 1.0f / (dpar[1] * dpar[2] * dpar[3] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
      rcell[1] = dpar[2] * dpar[3] * sa * w;
      rcell[2] = dpar[1] * dpar[3] * sb * w;
      rcell[3] = dpar[1] * dpar[2] * sg * w;
      // Rounding can push these quotients slightly past 1 in size, which is why they go through
      // acosr and not a bare arc cosine.
      rcell[4] = acosr(st, (cb * cg - ca) / (sb * sg)) * (180.0f / pi);
      rcell[5] = acosr(st, (ca * cg - cb) / (sa * sg)) * (180.0f / pi);
      rcell[6] = acosr(st, (ca * cb - cg) / (sa * sb)) * (180.0f / pi);
      break;
    }
    default:  // tetragonal, and any other code
      rcell[1] = 1.0f / dpar[1];
      rcell[2] = 1.0f / dpar[2];
      break;
  }
}

// The arc cosine is very steep near its ends: a cosine within 1e-4 of 1 means an angle below about
// 0.8 degrees, and that whole range is returned as exactly 0, or as pi at the other end.
float acosr(const dichotomy_state& st, float x) {
  if (std::fabs(-1.0f - x) < 1.0e-4f) return pi_of(st);
  if (std::fabs(1.0f - x) < 1.0e-4f) return 0.0f;
  return std::acos(std::clamp(x, -1.0f, 1.0f));
}

// ---------------------------------------------------------------------------
// volume

float gdet(float a, float b, float c, float d, float e, float f) {
  // D, E and F are the full coefficients of hk, kl and hl, twice the off-diagonal metric terms,
  // hence the factor 4. A = B = C = 0.01 with no cross terms gives G = 1e-6, a volume of 1000.
  return (4 * a * b * c + d * e * f - a * e * e - b * f * f - c * d * d) / 4;
}

void volume(dichotomy_state& st, float alo, float blo, float clo, float dlo, float elo, float flo,
            float ahi, float bhi, float chi, float dhi, float ehi, float fhi) {
  // E may have either sign, so its size is taken from both ends. The D and F highs are used
  // directly as the largest sizes of those terms, which presumes that their lows are no larger in
  // magnitude.
  const float emin = std::min(std::fabs(elo), std::fabs(ehi));
  const float emax = std::max(std::fabs(elo), std::fabs(ehi));
  float gmax, gmin;
  // When 4AC > F*F, 4AB > D*D and 4BC > E*E hold over the whole box, G grows with each of A, B and
  // C. Its upper bound then needs only their highs and its lower bound only their lows.
  if (fhi * fhi < 4 * alo * clo && dhi * dhi < 4 * alo * blo && emax * emax < 4 * blo * clo) {
    const float ds[2] = {dlo, dhi}, es[2] = {elo, ehi}, fs[2] = {flo, fhi};
    gmax = 0;
    gmin = 0;
    bool first = true;
    // G is a downward parabola in each of D, E and F taken alone, so its minimum lies on one of
    // these eight corners; the maximum may lie between them and is looked for next.
    for (float d : ds)
      for (float e : es)
        for (float f : fs) {
          gmax = std::max(gmax, gdet(ahi, bhi, chi, d, e, f));
          const float g = gdet(alo, blo, clo, d, e, f);
          gmin = first ? g : std::min(gmin, g);
          first = false;
        }
    // Stationary values of one cross term with the other two at their bounds.
    gmax = volume_stationary(gmax, ahi, bhi, chi, ds, es, fs);
    for (float d : ds)
      for (float e : es) {
        // The F case of the same idea: with D and E at their bounds, G peaks at F = DE/2B, which
        // counts only if it falls inside the F interval.
        const float f = d * e / (2 * bhi);
        if (f >= flo && f <= fhi) gmax = std::max(gmax, gdet(ahi, bhi, chi, d, e, f));
      }
  } else {
    // G need not grow with A, B and C here, so its terms are bounded one by one: the subtracted
    // ones at their largest for gmin and at their smallest for gmax. These bounds are looser than
    // the corner values.
    gmin = (emin * dlo * flo + 4 * alo * blo * clo - emax * emax * ahi - fhi * fhi * bhi - dhi * dhi * chi) / 4;
    gmax = (fhi * emax * dhi + 4 * ahi * bhi * chi - emin * emin * alo - flo * flo * blo - dlo * dlo * clo) / 4;
  }
  st.vmax.ivok = volume_rejected(st.vmax, gmax, gmin) ? -1 : 0;
}

// A peak outside its interval is ignored, since the corners then already hold the maximum. With C
// = 0.01 and E = F = 0.004, D peaks at 0.000016 / 0.02 = 0.0008. Both ds and es must be in
// ascending order.
float volume_stationary(float gmax, float ahi, float bhi, float chi, const float* ds, const float* es, const float* fs) {
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      const float e = es[i], f = fs[k], d = e * f / (2 * chi);
      if (d >= ds[0] && d <= ds[1]) gmax = std::max(gmax, gdet(ahi, bhi, chi, d, e, f));
    }
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      const float d = ds[i], f = fs[k], e = d * f / (2 * ahi);
      if (e >= es[0] && e <= es[1]) gmax = std::max(gmax, gdet(ahi, bhi, chi, d, e, f));
    }
  return gmax;
}

// G is 1/V squared, so gmax bounds the smallest volume in the box and gmin the largest.
bool volume_rejected(const vmax_t& v, float gmax, float gmin) {
  // Written as a negation so that a gmax that is not a number is rejected too.
  if (!(gmax > 0)) return true;
  // The floor keeps a zero or negative gmin from spoiling the division; the largest volume is then
  // taken as about 3162, the root of 1e7.
  if (gmin < 1.0e-7f) gmin = 1.0e-7f;
  if (1 / gmax > v.v2max) return true;
  if (1 / gmin < v.v2min) return true;
  // The ceiling has a margin of 2 percent in volume: with v2lim = 1e6 a box is dropped only when
  // its smallest volume exceeds 1020.
  return std::sqrt(1 / gmax) > 1.02f * std::sqrt(v.v2lim);
}

// ---------------------------------------------------------------------------
// relspe

void relspe(dichotomy_state& st) {
  const auto& c = st.c;
  auto& iidd = st.iidd;
  // wa and wb are the widths of the A and B intervals; they widen the matching tolerances below
  // because amid and bmid stand for whole intervals.
  const float wa = st.amaxdd.amax - st.amax.alo;
  const float wb = st.amax.bhi - st.amax.blo;
  const float amid = st.amax.amid, bmid = st.amax.bmid;
  const int nl = c.nlines;
  for (int h = 1; h <= 4; ++h) {
    for (int k = 1; k <= 4; ++k) {
      if (h + k > 6) continue;
      // Q(h k 0) and Q(h -k 0) are q0 + Dhk and q0 - Dhk, so a pair of observed lines must lie
      // symmetrically about q0.
      const float q0 = amid * h * h + bmid * k * k;
      int lo = 0;
      for (int i = 1; i <= nl - 1; ++i) {
        // Finds the first neighbouring lines that enclose q0, each widened by its error. This and
        // the walk below rely on qobs rising with the line number; with no such gap, this h k is
        // passed over.
        if (c.qobs[i] - c.dqobs[i] < q0 && q0 < c.qobs[i + 1] + c.dqobs[i + 1]) {
          lo = i;
          break;
        }
      }
      if (lo == 0) continue;
      int hi = lo + 1;
      while (true) {
        // The place where the partner of line lo should be, its mirror image in q0. An A or B
        // error of half a width counts twice in 2*q0, hence the full widths in the tolerance.
        const float expected = 2 * q0 - c.qobs[lo];
        const bool accept = std::fabs(expected - c.qobs[hi]) < wb * k * k + wa * h * h + c.dqobs[lo] + c.dqobs[hi] &&
                            !(lo < 5 && h + k > 3);
        if (accept) {
          if (iidd.npair >= max_lines) return;  // the candidate lists are full
          const int np = ++iidd.npair;
          // The two lines differ by 2Dhk. For h = k = 1, lines at 0.028 and 0.032 give D = 0.004 /
          // 2 = 0.002.
          const float d0 = (c.qobs[hi] - c.qobs[lo]) / (2.0f * h * k);
          const float e = (c.dqobs[lo] + c.dqobs[hi]) / 2;
          // D is kept non-negative, as changing its sign only exchanges the two lines of the pair.
          iidd.dlow[np] = std::max(d0 - e, 0.0f);
          iidd.dhigh[np] = d0 + e;
          const float dmid = (iidd.dlow[np] + iidd.dhigh[np]) / 2;
          const float dw = iidd.dhigh[np] - iidd.dlow[np];
          int unindexed = 0;
          // qfirst becomes the Q of the second line that no (h k 0) of this trial net explains;
          // one unexplained line is tolerated. With fewer than two, it stays at the last line.
          iidd.qfirst[np] = c.qobs[nl];
          for (int j = 1; j <= nl; ++j) {
            bool indexed = false;
            for (int hp = 0; hp <= c.hmax && !indexed; ++hp) {
              // Only k runs over both signs, since (h k 0) and (-h -k 0) have the same Q.
              for (int kp = -c.kmax; kp <= c.kmax; ++kp) {
                if (hp + std::abs(kp) > 6) continue;
                const float q = amid * hp * hp + bmid * kp * kp + dmid * hp * kp;
                if (std::fabs(q - c.qobs[j]) <
                    c.dqobs[j] + wa * hp * hp / 2 + wb * kp * kp / 2 + dw * hp * kp / 2) {
                  indexed = true;
                  break;
                }
              }
            }
            if (!indexed && ++unindexed == 2) {
              iidd.qfirst[np] = c.qobs[j];
              break;
            }
          }
          iidd.ivd = 0;
          if (--lo < 1) break;
        } else if (expected < c.qobs[hi]) {
          // The mirror lies below line hi, so stepping lo down moves it up; in the other case hi
          // steps up. Each turn moves one end outward, so the walk ends at the first or last line.
          if (--lo < 1) break;
        } else {
          if (++hi > nl) break;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// cmp_cel

namespace {
struct cell6 { float e[3], g[3]; };  // edges and the angles that go with them

// Sorts the edges into ascending order, moving each angle with its edge so that it stays the one
// opposite.
void sort_cell(cell6& c) {
  auto swap_ = [&](int i, int j) {
    std::swap(c.e[i], c.e[j]);
    std::swap(c.g[i], c.g[j]);
  };
  if (c.e[1] < c.e[0]) swap_(0, 1);
  const float a = c.e[0], b = c.e[1], cc = c.e[2];
  if (cc >= b) return;
  if (a <= cc) {  // between a and b
    swap_(1, 2);
  } else {        // first
    // The third edge is the shortest, so all three rotate and the copy is needed: 7, 9, 5 becomes
    // 5, 7, 9.
    const cell6 o = c;
    c.e[0] = o.e[2]; c.g[0] = o.g[2];
    c.e[1] = o.e[0]; c.g[1] = o.g[0];
    c.e[2] = o.e[1]; c.g[2] = o.g[1];
  }
}
}  // namespace

// Both cells are sorted and compared edge by edge. Edges closer than tollen may have been sorted
// either way round in the two cells, so on a direct mismatch the angles of such edges may also be
// exchanged.
void cmp_cel(const dichotomy_state& st, float a1, float b1, float c1, float alpha1, float beta1, float gamma1,
             float a2, float b2, float c2, float alpha2, float beta2, float gamma2, int& same) {
  same = 0;
  const float tl = st.err.tollen, ta = st.err.tolang;
  cell6 x{{a1, b1, c1}, {alpha1, beta1, gamma1}}, y{{a2, b2, c2}, {alpha2, beta2, gamma2}};
  sort_cell(x);
  sort_cell(y);
  auto nl = [&](float p, float q) { return std::fabs(p - q) < tl; };
  auto fl = [&](float p, float q) { return std::fabs(p - q) > tl; };
  auto na = [&](float p, float q) { return std::fabs(p - q) < ta; };
  const float A1 = x.e[0], B1 = x.e[1], C1 = x.e[2], al1 = x.g[0], be1 = x.g[1], ga1 = x.g[2];
  const float A2 = y.e[0], B2 = y.e[1], C2 = y.e[2], al2 = y.g[0], be2 = y.g[1], ga2 = y.g[2];
  if (nl(A1, A2) && nl(B1, B2) && nl(C1, C2) && na(al1, al2) && na(be1, be2) && na(ga1, ga2)) {
    same = 1;
    return;
  }
  // Two short edges alike: with a tolerance of 0.02, edges 5.00, 5.01, 8 with angles 80, 85, 90
  // match the same edges with angles 85, 80, 90.
  if (nl(A1, B1) && fl(A1, C1) && fl(B1, C1)) {
    if (nl(C1, C2) && na(ga1, ga2) &&
        ((nl(A1, A2) && na(al1, al2) && nl(B1, B2) && na(be1, be2)) ||
         (nl(A1, B2) && na(al1, be2) && nl(B1, A2) && na(be1, al2))))
      same = 1;
  } else if (nl(A1, C1) && fl(A1, B1) && fl(B1, C1)) {
    if (nl(B1, B2) && na(be1, be2) &&
        ((nl(A1, A2) && na(al1, al2) && nl(C1, C2) && na(ga1, ga2)) ||
         (nl(A1, C2) && na(al1, ga2) && nl(C1, A2) && na(ga1, al2))))
      same = 1;
  } else if (nl(B1, C1) && fl(A1, B1) && fl(A1, C1)) {
    if (nl(A1, A2) && na(al1, al2) &&
        ((nl(B1, B2) && na(be1, be2) && nl(C1, C2) && na(ga1, ga2)) ||
         (nl(B1, C2) && na(be1, ga2) && nl(C1, B2) && na(ga1, be2))))
      same = 1;
  } else if (nl(B1, C1) && (std::fabs(A1 - B1) <= tl || std::fabs(A1 - C1) <= tl)) {
    if (nl(A1, B1) && nl(A1, C1) && nl(A1, A2) && nl(B1, B2) && nl(C1, C2)) {
      // With all three edges alike their sorted order says nothing, so any arrangement of the
      // second cell's angles may match.
      const float p[6][3] = {{al2, be2, ga2}, {al2, ga2, be2}, {be2, al2, ga2},
                             {be2, ga2, al2}, {ga2, al2, be2}, {ga2, be2, al2}};
      for (const auto& o : p)
        if (na(al1, o[0]) && na(be1, o[1]) && na(ga1, o[2])) same = 1;
    }
  }
}

// ---------------------------------------------------------------------------
// reduimai

void reduimai(const dichotomy_state& st, float a, float b, float c, float alpha, float beta, float gamma,
              float& ar, float& br, float& cr, float& alphar, float& betar, float& gammar, float& vr) {
  // The cell is rebuilt from the three shortest lattice vectors that do not lie in one plane,
  // found by listing lattice points layer by layer; its edges and angles are then put into a
  // conventional order.
  const float ta = st.err.tolang, tl = st.err.tollen;
  const float pi = 4.0f * std::atan(1.0f);
  const float dr = pi / 180.0f, rd = 180.0f / pi;
  auto r90 = [&](float x) { return std::fabs(x - 90.0f) < ta; };
  auto r120 = [&](float x) { return std::fabs(x - 120.0f) < ta; };
  auto eq = [&](float p, float q) { return std::fabs(p - q) < tl; };

  // 1. A single non-right angle goes to gamma.
  if (r90(alpha) && r90(gamma) && std::fabs(beta - 90) > ta) {
    std::swap(b, c);
    std::swap(beta, gamma);
  } else if (r90(beta) && r90(gamma) && std::fabs(alpha - 90) > ta) {
    std::swap(a, c);
    std::swap(alpha, gamma);
  }
  const float ca = std::cos(alpha * dr), cb = std::cos(beta * dr), cg = std::cos(gamma * dr);
  const float sg = std::sin(gamma * dr);
  // The input edges are themselves three independent vectors, so none of the three sought can be
  // longer than the longest of them.
  const float dmax = std::max({a, b, c});
  // 3. The enumeration's geometry: c as a height h above the ab plane and a
  // projection whose oblique coordinates along a and b are s1/A and s2/B.
  float h, s1 = 0, s2 = 0;
  if (r90(alpha) && r90(beta)) {
    h = c;
  } else {
    // Cartesian frame: a along x, b in the xy plane.
    const float cx = c * cb;
    const float cy = c * (ca - cb * cg) / sg;
    // The radicand is held at zero or above, as rounding can make it slightly negative for a
    // nearly flat cell.
    const float v = a * b * c * std::sqrt(std::max(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg, 0.0f));
    h = v / (a * b * sg);
    const float sv = cy / (b * sg);        // oblique coordinate of the projection along b
    const float su = (cx - sv * b * cg) / a;  // and along a
    s1 = su * a * sg;
    s2 = sv * b * sg;
  }
  const float A = a * sg, B = b * sg;
  // 4. Layers.
  const int w0 = static_cast<int>(dmax / h);
  // Rescues a layer lost to rounding. With dmax = 10 and h = 10.00001, w0 is 0, but 100 - 100.0002
  // is within the margin, so layer 1 is still visited, for its (0, 0, w) point alone.
  const bool extra_layer = !(dmax * dmax - h * h * static_cast<float>(w0 + 1) * (w0 + 1) < -0.001f);
  auto qsq = [&](int u, int v, int w) {
    const float q = a * a * u * u + b * b * v * v + c * c * w * w + 2 * a * b * cg * u * v + 2 * b * c * ca * v * w +
                    2 * a * c * cb * u * w;
    return q;
  };
  auto dot = [&](const int* x, const int* y) {
    return a * a * x[0] * y[0] + b * b * x[1] * y[1] + c * c * x[2] * y[2] + a * b * cg * (x[0] * y[1] + x[1] * y[0]) +
           b * c * ca * (x[1] * y[2] + x[2] * y[1]) + a * c * cb * (x[0] * y[2] + x[2] * y[0]);
  };
  // Starts one above dmax so that vectors exactly as long as the longest edge pass the strict
  // comparisons below.
  float mins[3] = {dmax + 1, dmax + 1, dmax + 1};
  // Their squares, exact in double: a vector whose squared length is not
  // below one is not shorter (the square root is rounded monotonically and the
  // minimum is a float), and needs no square root.
  double mins2[3];
  for (int i = 0; i < 3; ++i) mins2[i] = static_cast<double>(mins[i]) * mins[i];
  int vec[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  // The lattice vectors of the layers, in their order, with their squared
  // lengths: those below (dmax + 1)**2, the only ones a pass can take.
  struct point { int u, v, w; float q; };
  // Kept per thread so that its storage is reused from call to call without being shared; it must
  // be cleared on each entry.
  thread_local std::vector<point> points;
  points.clear();
  auto collect = [&](int u, int v, int w) {
    if (u == 0 && v == 0 && w == 0) return;
    const float q = qsq(u, v, w);
    if (static_cast<double>(q) >= mins2[0]) return;
    points.push_back({u, v, w, q});
  };
  const int last = extra_layer ? w0 + 1 : w0;
  // Negative layers are left out, because a vector and its opposite have the same length.
  for (int w = 0; w <= last; ++w) {
    if (extra_layer && w == w0 + 1) {
      collect(0, 0, w);
      break;
    }
    const float r = std::sqrt(std::max(dmax * dmax - h * h * static_cast<float>(w) * w, 0.0f));
    // Bands centred on the layer's lattice points, one step of margin each side.
    const int ulo = -(static_cast<int>((r + s1 * w) / A) + 1), uhi = static_cast<int>((r - s1 * w) / A) + 1;
    const int vlo = -(static_cast<int>((r + s2 * w) / B) + 1), vhi = static_cast<int>((r - s2 * w) / B) + 1;
    for (int u = ulo; u <= uhi; ++u)
      for (int v = vlo; v <= vhi; ++v) collect(u, v, w);
  }
  // Pass 0 takes the shortest vector, pass 1 the shortest not parallel to it, pass 2 the shortest
  // outside their plane. Each pass depends on the vectors fixed by the earlier ones.
  for (int pass = 0; pass < 3; ++pass) {
    for (const point& pt : points) {
      const int u = pt.u, v = pt.v, w = pt.w;
      const float q = pt.q;
      if (static_cast<double>(q) >= mins2[pass]) continue;
      if (pass >= 1) {
        const int* p = vec[0];
        // A zero cross product of the integer indices means the vector is parallel to the first
        // one; integers make the test exact.
        const int cx = p[1] * w - p[2] * v, cy = p[2] * u - p[0] * w, cz = p[0] * v - p[1] * u;
        if (cx == 0 && cy == 0 && cz == 0) continue;
        if (pass == 2) {
          const int* q2 = vec[1];
          const long det = static_cast<long>(u) * (p[1] * q2[2] - p[2] * q2[1]) -
                           static_cast<long>(v) * (p[0] * q2[2] - p[2] * q2[0]) +
                           static_cast<long>(w) * (p[0] * q2[1] - p[1] * q2[0]);
          // A zero determinant means the three are coplanar, as (1,0,0), (0,1,0) and (1,1,0) are,
          // and would span no volume.
          if (det == 0) continue;
        }
      }
      const float len = std::sqrt(std::max(q, 0.0f));
      // The comparison is strict, so among vectors of equal length the first one listed wins;
      // changing the order of collection could change the angles reported.
      if (len < mins[pass]) {
        mins[pass] = len;
        mins2[pass] = static_cast<double>(len) * len;
        vec[pass][0] = u;
        vec[pass][1] = v;
        vec[pass][2] = w;
      }
    }
  }
  float A_ = mins[0], B_ = mins[1], C_ = mins[2];
  auto ang = [&](const int* x, const int* y, float lx, float ly) { return rd * acosr(st, dot(x, y) / (lx * ly)); };
  float gam = ang(vec[0], vec[1], A_, B_);
  float alp = ang(vec[1], vec[2], B_, C_);
  float bet = ang(vec[0], vec[2], A_, C_);

  // 10. Presentation.
  bool monoclinic_step = true;
  const bool all90 = r90(alp) && r90(bet) && r90(gam);
  if (eq(A_, B_) && all90) {
    monoclinic_step = false;
  } else if (eq(A_, C_) && all90) {
    // Brings the two equal edges together as a and b. The angles stay in place because all three
    // are right within the tolerance.
    std::swap(B_, C_);
  } else if (eq(B_, C_) && all90) {
    std::swap(A_, C_);
  } else if (eq(A_, B_) && r90(alp) && r90(bet) && r120(gam)) {
    // This setting is already final; the monoclinic step would otherwise see gamma as the single
    // non-right angle and move it to beta.
    monoclinic_step = false;
  } else if (eq(A_, C_) && r90(alp) && r90(gam) && r120(bet)) {
    std::swap(B_, C_);
    std::swap(bet, gam);
  } else if (eq(B_, C_) && r90(bet) && r90(gam) && r120(alp)) {
    std::swap(A_, C_);
    std::swap(alp, gam);
  } else if (alp != 90 && bet != 90 && gam != 90) {
    // Reversing an axis replaces two angles by their supplements, so a mixed set can be made all
    // acute or all obtuse: 100, 80, 85 becomes 100, 100, 95, and 100, 95, 80 becomes 80, 85, 80.
    const bool ga = alp > 90, gb = bet > 90, gc = gam > 90;
    const int obtuse = ga + gb + gc;
    if (obtuse == 1 || obtuse == 2) {
      // The odd one keeps its side; the two others take their supplements.
      if (ga == gb) { alp = 180 - alp; bet = 180 - bet; }
      else if (ga == gc) { alp = 180 - alp; gam = 180 - gam; }
      else { bet = 180 - bet; gam = 180 - gam; }
    }
  }
  if (monoclinic_step) {
    // 11. A single non-right angle is presented as an obtuse beta.
    if (r90(alp) && r90(gam) && std::fabs(bet - 90) > ta) {
      // With the other two angles right, reversing one axis changes only beta, so its supplement
      // describes the same lattice.
      if (bet < 90) bet = 180 - bet;
    } else if (r90(bet) && r90(gam) && std::fabs(alp - 90) > ta) {
      if (alp < 90) alp = 180 - alp;
      // Exchanging edges a and b together with their angles carries the oblique angle from alpha
      // to beta.
      std::swap(A_, B_);
      std::swap(alp, bet);
    } else if (r90(alp) && r90(bet) && std::fabs(gam - 90) > ta) {
      if (gam < 90) gam = 180 - gam;
      std::swap(B_, C_);
      std::swap(bet, gam);
    }
  }
  // 12. Volume.
  const float ca2 = std::cos(alp * dr), cb2 = std::cos(bet * dr), cg2 = std::cos(gam * dr);
  // Computed from the edges and angles as finally presented; exchanging axes or taking two
  // supplements leaves this expression unchanged.
  vr = A_ * B_ * C_ * std::sqrt(std::max(1 - ca2 * ca2 - cb2 * cb2 - cg2 * cg2 + 2 * ca2 * cb2 * cg2, 0.0f));
  ar = A_;
  br = B_;
  cr = C_;
  alphar = alp;
  betar = bet;
  gammar = gam;
}

}  // namespace bextral
