// The symmetry tests of Seraphy: cubic, tetragonal, hexagonal and rhombohedral
// metrics of a refined lattice (symtst), the refinement of the two constants
// QX, QZ on all lines (refsym), the choice of the best candidate (srtsym) and
// its report with the line list (symprt).
#include <algorithm>
#include <cmath>
#include <string>

#include "indexing/zones/seraphy.h"

namespace seraphy {

namespace {

// Drops one trailing newline at most. Without this, a record that ends in a newline would give
// window an extra empty line at the end.
std::string strip_nl(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Window lines of a formatted record (one line per record).
void window(seraphy_state& st, const std::string& text) {
  std::size_t at = 0;
  const std::string t = strip_nl(text);
  for (;;) {
    const std::size_t nl = t.find('\n', at);
    // The last piece has no newline after it, so it is sent before the loop ends. Empty text still
    // sends one empty line.
    mess(st, std::string_view(t).substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
}

// Both indices start at 1 and the table is stored by columns of 12 rows, so row 2, column 3 is
// element 25. A row is one candidate: columns 1 and 2 hold QX and QZ, 3 the type code (3 cubic, 4
// tetragonal, 5 rhombohedral, 6 hexagonal, 0 none), 4 the number of lines indexed, 5 the zero
// shift in degrees and 6 the volume.
float& cand(seraphy_state& st, int row, int col) { return st.hisym.sym_cand[(col - 1) * 12 + (row - 1)]; }

int nint(float x) { return static_cast<int>(std::lround(x)); }

// Both texts are 12 characters long to fill the A12 field of the result lines. Level 1 goes with
// the strict test, other levels with the looser one.
const char* level_word(int r) { return r == 1 ? " IS PROBABLY" : "   MIGHT BE "; }

void block_L(seraphy_state& st, bool show_window) {
  const float* L = st.lines.work;
  put(st, unit::out,
      ffmt("(2X,/,' THE LATTICE WITH THE RECIPROCAL LATTICE CONSTANTS  ',6F9.2)", L[1], L[2], L[3], L[4], L[5], L[6]));
  put(st, unit::sum,
      ffmt("(2X,/,' THE LATTICE WITH THE RECIPROCAL LATTICE CONSTANTS  ',/,6F9.2)", L[1], L[2], L[3], L[4], L[5], L[6]));
  if (show_window) {
    mess(st, "");
    mess(st, " THE LATTICE WITH THE RECIPROCAL LATTICE CONSTANTS");
    window(st, ffmt("(6F9.2)", L[1], L[2], L[3], L[4], L[5], L[6]));
  }
}

void block_C(seraphy_state& st, const char* w12, float X) {
  // Q is 10000/d², so a direct constant is 100/sqrt(Q): X = 400 gives a = 5.00.
  const float a = 100.0f / std::sqrt(X);
  put(st, unit::out,
      ffmt("(' ',A12,' CUBIC WITH A RECIPROCAL LATTICE CONSTANT OF',F10.1,' AND A DIRECT LATTICE CONSTANT OF',F10.2)",
           w12, X, a));
  put(st, unit::sum,
      ffmt("(' ',A12,' CUBIC WITH A RECIPROCAL LATTICE CONSTANT OF',/,F10.1,' AND A DIRECT LATTICE CONSTANT OF',F10.2)",
           w12, X, a));
  window(st, ffmt("(' ',A12,A)", w12, " CUBIC WITH A RECIPROCAL LATTICE CONSTANT OF"));
  window(st, ffmt("(F10.1,A,F10.2)", X, " AND A DIRECT LATTICE CONSTANT OF ", a));
}

// Tetragonal (T) and hexagonal (H) result lines.
void block_TH(seraphy_state& st, const char* w12, const char* what, float QX, float QZ, float a, float c) {
  put(st, unit::out,
      ffmt("(' ',A12,A,2F10.1,' AND THE DIRECT CONSTANTS  A=',F7.2,'  C=',F7.2)", w12, what, QX, QZ, a, c));
  put(st, unit::sum,
      ffmt("(' ',A12,A,/,2F10.1,' AND THE DIRECT CONSTANTS  A=',F7.2,'  C=',F7.2)", w12, what, QX, QZ, a, c));
  window(st, ffmt("(' ',A12,A42)", w12, what));
  window(st, ffmt("(2F10.1,A29,F7.2,A4,F7.2)", QX, QZ, " AND THE DIRECT CONSTANTS  A=", a, "  C=", c));
}

void block_F(seraphy_state& st, const char* w12, int ratio) {
  put(st, unit::out,
      ffmt("(' ',A12,' A FREAK. THERE IS A RATIO IN THE CONSTANTS',' OF THE RECIPROCAL  LATTICE OF  ',I3)", w12, ratio));
  put(st, unit::sum,
      ffmt("(' ',A12,' A FREAK. THERE IS A RATIO IN THE CONSTANTS',/,' OF THE RECIPROCAL  LATTICE OF  ',I3)", w12,
           ratio));
  window(st, ffmt("(' ',A12,A)", w12, " A FREAK. THERE IS A RATIO IN THE CONSTANTS"));
  window(st, ffmt("(A32,I3)", " OF THE RECIPROCAL  LATTICE OF ", ratio));
}

void block_R(seraphy_state& st, const char* w12, float QX, float QZ, float a, float c) {
  put(st, unit::out,
      ffmt("(' ',A12,' RHOMBOHEDRAL, WITH THE ',' (HEXAGONAL) RECIPROCAL LATTICE CONSTANTS  X=',F9.1,'  Z=',F9.1,/,"
           "' AND THE DIRECT CONSTANTS  A=',F7.2,'  C=',F7.2)",
           w12, QX, QZ, a, c));
  put(st, unit::sum,
      ffmt("(' ',A12,' RHOMBOHEDRAL, WITH THE  (HEXAGONAL) RECIPROCAL',/,' LATTICE CONSTANTS  X=',F9.1,'  Z=',F9.1,/,"
           "' AND THE DIRECT CONSTANTS  A=',F7.2,'  C=',F7.2)",
           w12, QX, QZ, a, c));
  mess(st, " RHOMBOHEDRAL, WITH THE  (HEXAGONAL) RECIPROCAL");
  window(st, ffmt("(A,F9.1,A,F9.1)", " LATTICE CONSTANTS  X=", QX, "  Z=", QZ));
  window(st, ffmt("(A,F7.2,A,F7.2)", " AND THE DIRECT CONSTANTS  A=", a, "  C=", c));
}

void block_P(seraphy_state& st, float QX, float a) {
  const std::string l = ffmt("(' PROBABLY X SHOULD BE',F10.1,'  AND A ',F8.2)", QX, a);
  put(st, unit::out, l);
  put(st, unit::sum, l);
  window(st, l);
}

// The general test: a cubic lattice described on any cell.
void general_test(seraphy_state& st, int r) {
  const float* L = st.lines.work;
  const float eps = st.parms.q_equal;
  // The minimum starts from the last observed Q, and the index is held at 1 or more so that an
  // empty line list does not read element 0.
  float vmin = st.lines.q_obs[std::max(1, st.lines.n_lines)], vmax = 0;
  for (int k = 1; k <= 6; ++k) {
    const float v = std::fabs(L[k]);
    if (v < eps) continue;
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  }
  // The smallest constant may itself be 1, 2 or 3 times X. With constants 200 and 300, div = 1
  // gives m = 2 and X = 150, which does not divide 200; div = 2 gives m = 3 and X = 100, which
  // fits both.
  for (int div = 1; div <= 3; ++div) {
    float X = vmin / static_cast<float>(div);
    // X only shrinks as div grows, so once it is below half of abc_min the remaining divisors need
    // no trial.
    if (X < st.parms.abc_min / 2.0f) return;
    const int m = static_cast<int>(vmax / X + 0.5f);
    // This happens when all six constants are below eps and vmax is still 0. It keeps the next
    // line from dividing by zero.
    if (m < 1) continue;
    // X is taken again from the largest constant, where an error is divided by m and so disturbs
    // the multiples least.
    X = vmax / static_cast<float>(m);
    int count = 0;
    for (int k = 1; k <= 6; ++k) {
      const float v = std::fabs(L[k]);
      if (std::fabs(v - X * std::round(v / X)) <= eps) ++count;
    }
    if (count == 6) {
      block_L(st, true);
      block_C(st, level_word(r), X);
      cand(st, st.hisym.sym_slot, 1) = X;
      cand(st, st.hisym.sym_slot, 2) = X;
      cand(st, st.hisym.sym_slot, 3) = 3.0f;
      refsym(st);
      return;
    }
  }
}

// The orthogonal axes: true when a candidate was found or the lattice is a freak.
bool orthogonal_test(seraphy_state& st) {
  const float* L = st.lines.work;
  const float A = L[1], B = L[2], C = L[3];
  const float T = 3.0f * st.parms.q_equal;
  const int s = st.hisym.sym_slot;
  const char* w12 = level_word(1);
  // B and then A serve as the unit X. The unit matches itself, so n is at least 1 and a second
  // match is what carries information. Three matches mean cubic even when the constants differ:
  // 100, 100, 200 gives X = 100.
  for (const float X : {B, A}) {
    if (X <= 0) continue;
    const int na = static_cast<int>(A / X + 0.5f), nb = static_cast<int>(B / X + 0.5f),
              nc = static_cast<int>(C / X + 0.5f);
    const bool ma = std::fabs(A - X * static_cast<float>(na)) < T;
    const bool mb = std::fabs(B - X * static_cast<float>(nb)) < T;
    const bool mc = std::fabs(C - X * static_cast<float>(nc)) < T;
    const int n = ma + mb + mc;
    if (n == 3) {
      block_L(st, false);
      block_C(st, w12, X);
      cand(st, s, 1) = X, cand(st, s, 2) = X, cand(st, s, 3) = 3.0f;
      refsym(st);
      return true;
    }
    if (n != 2) continue;
    int ratio;
    float QX, QZ;
    // The two matching axes supply QX and the ratio, and the axis left over becomes QZ. For A =
    // 300, B = 100, C = 250 and a small T, A and B match X = 100, so the ratio is 3, QX = 100 and
    // QZ = 250.
    if (mb && mc) {
      ratio = nb > 0 ? nc / nb : 0, QX = B, QZ = A;
    } else if (ma && mc) {
      ratio = na > 0 ? nc / na : 0, QX = A, QZ = B;
    } else {
      ratio = nb > 0 ? na / nb : 0, QX = B, QZ = C;
    }
    block_L(st, true);
    float a = 100.0f / std::sqrt(QX);
    const float c = 100.0f / std::sqrt(QZ);
    // A freak returns true without filling the slot, so its code stays 0 for srtsym, and symtst
    // does not go on to the general test.
    if (ratio > 3) {
      block_F(st, w12, ratio);
      return true;
    }
    if (ratio == 3) {
      // The ratio-3 orthogonal lattice is described as hexagonal on QX itself;
      // a centred one is the orthohexagonal cell, whose hexagonal QX is four
      // times as large (a halved), as in the rhombohedral branch.
      a = 2.0f * a / std::sqrt(3.0f);
      block_TH(st, w12, " HEXAGONAL WITH THE RECIPROCAL CONSTANTS ", QX, QZ, a, c);
      if (st.lines.lat_type() < 6.0f) {
        QX = 4.0f * QX;
        a = a / 2.0f;
        block_P(st, QX, a);
      }
      cand(st, s, 1) = QX, cand(st, s, 2) = QZ, cand(st, s, 3) = 6.0f;
    } else {
      block_TH(st, w12, " TETRAGONAL WITH THE RECIPROCAL CONSTANTS ", QX, QZ, a, c);
      cand(st, s, 1) = QX, cand(st, s, 2) = QZ, cand(st, s, 3) = 4.0f;
    }
    refsym(st);
    return true;
  }
  return false;
}

}  // namespace

// Tests the lattice in st.lines.work and leaves at most one refined candidate in row sym_slot,
// which the caller must set beforehand. Lattices with D or F present go straight to the general
// test, those with only the axes left to the orthogonal test, and those with E present to six
// rhombohedral relations.
void symtst(seraphy_state& st) {
  const float* L = st.lines.work;
  const float A = L[1], B = L[2], C = L[3], D = L[4], E = L[5], F = L[6];
  const float eps = st.parms.q_equal;
  const int s = st.hisym.sym_slot;
  // The code is cleared first, because several paths below return without a candidate and srtsym
  // would otherwise pick up an old entry in this row.
  cand(st, s, 3) = 0;
  if (std::fabs(F) + D > eps) {
    general_test(st, 1);
    return;
  }
  // All six relations are tried with the strict tolerance before any is tried with the loose one,
  // so a close fit to a later relation wins over a rough fit to an earlier one.
  for (int r = 1; r <= 2; ++r) {
    const float T = (r == 1 ? 3.0f : 9.0f) * eps;
    // The last two relations carry a factor 6 on one constant and get a wider limit in the second
    // pass: 3 eps at first, then 18 eps instead of 9.
    const float rT = static_cast<float>(r) * T;
    if (E < eps) {
      if (!orthogonal_test(st)) general_test(st, 1);
      return;
    }
    float QX = 0, QZ = 0;
    bool hit = true;
    // In each of the six relations an exact fit has B = 3·QX; the formulas mix several constants
    // to spread their errors. Here A = 150, B = 60, C = 180, E = 120 gives QX = 360/18 = 20 and QZ
    // = 130. The second and sixth relations are the first and fifth with A and C exchanged.
    if (std::fabs(E - 2 * B) <= T && std::fabs(C - 3 * B) <= T) {
      QX = (B + C + E) / 18.0f, QZ = A - QX;
    } else if (std::fabs(E - 2 * B) <= T && std::fabs(A - 3 * B) <= T) {
      QX = (A + B + E) / 18.0f, QZ = C - QX;
    } else if (std::fabs(A + B - C) <= T && std::fabs(2 * std::fabs(B - A) - E) <= T) {
      QX = (B + C - A) / 6.0f, QZ = (2 * A + C - 2 * B) / 3.0f;
    } else if (std::fabs(B + C - 4 * A) <= T && std::fabs(E - std::fabs(B - C)) <= T) {
      QZ = (C - A) / 3.0f, QX = (4 * A - C) / 6.0f + B / 6.0f;
    } else if (std::fabs(2 * C - 3 * E) <= T && std::fabs(2 * B + E - 6 * A) <= rT) {
      QZ = (E + C) / 15.0f, QX = B / 6.0f + (A - QZ) / 2.0f;
    } else if (std::fabs(2 * A - 3 * E) <= T && std::fabs(2 * B + E - 6 * C) <= rT) {
      QZ = (E + A) / 15.0f, QX = B / 6.0f + (C - QZ) / 2.0f;
    } else {
      hit = false;
    }
    if (!hit) continue;
    // A QZ near or below zero has no usable c axis and would break the square root below. The slot
    // stays empty and no further test is tried.
    if (QZ < 1.0f) return;
    block_L(st, true);
    // Since B is 3·QX, this equals the hexagonal 200/sqrt(3·QX).
    float a = 200.0f / std::sqrt(B);
    const float c = 100.0f / std::sqrt(QZ);
    block_R(st, level_word(r), QX, QZ, a, c);
    if (st.lines.lat_type() < 6.0f) {
      QX = 4.0f * QX;
      a = a / 2.0f;
      block_P(st, QX, a);
    }
    cand(st, s, 1) = QX, cand(st, s, 2) = QZ, cand(st, s, 3) = 5.0f;
    refsym(st);
    return;
  }
  general_test(st, 2);
}

// Refines QX, QZ and, if asked, the zero shift of row sym_slot by least squares on theta in five
// cycles. Each cycle generates the reflections, pairs them with observed lines inside a shrinking
// window, and solves for corrections. QX and QZ must be positive and the type code set. Besides
// the row, it overwrites the shared reflection list, the corrected angles and the match counts, so
// these describe the latest slot refined.
void refsym(seraphy_state& st) {
  auto& L = st.lines;
  auto& th = st.thetas;
  auto& ls = st.linstr;
  auto& p = st.parms;
  const int s = st.hisym.sym_slot;
  const int code = nint(cand(st, s, 3));
  float QX = cand(st, s, 1);
  float QZ = code == 3 ? QX : cand(st, s, 2);
  const bool zero = st.hisym.refine_zero == 1;
  ls.n_use = L.n_lines;
  const float QL = p.q_high[L.n_lines] + 10.0f;
  float z = zero ? st.temres.ros(s, 11) : 0.0f;
  const int hmax = nint(std::sqrt(QL / QX));
  int lmax = code == 3 ? hmax : nint(std::sqrt(QL / QZ));
  int lstep = 1;
  if (code == 5) {
    // For rhombohedral cells l runs in steps of 3, so the limit is rounded up to a multiple of 3,
    // for example 7 to 9. The negative starting values below rely on this.
    lmax = ((lmax + 2) / 3) * 3;
    lstep = 3;
  }
  const float w0 = st.consts.rad_per_deg * 0.5f * p.TOLG;
  const int nq = code == 3 ? 1 : 2;
  const int n = nq + (zero ? 1 : 0);
  bool full_seen = false, solved = false;
  for (int cyc = 1; cyc <= 5; ++cyc) {
    float M[16]{}, V[4]{};
    // Match counts belong to one cycle only; left over, they would count lines that the narrower
    // window no longer reaches.
    for (int& v : st.hisym.n_cand) v = 0;
    for (int& v : st.temres.zone_indexed) v = 0;
    ls.n_calc = 0;
    // The half-width falls from 3 to 2.5, 2, 1.5 and 1 times w0, so poor starting constants can
    // still catch their lines while the last cycle uses the plain tolerance.
    const float w = w0 * (0.5f * static_cast<float>(5 - cyc) + 1.0f);
    for (int i = 1; i <= L.n_lines; ++i) {
      th.theta_corr[i] = th.theta_obs[i] - z;
      th.theta_high[i] = th.theta_corr[i] + w;
      th.theta_low[i] = th.theta_corr[i] - w;
    }
    bool full = false;
    for (int h = 0; h <= hmax && !full; ++h) {
      for (int k = h; k <= hmax && !full; ++k) {
        const int S = h * h + k * k + ((code == 5 || code == 6) ? h * k : 0);
        const float Qhk = QX * static_cast<float>(S);
        // At fixed h, Q grows with k, so no later k can come back under the limit.
        if (Qhk > QL) break;
        int l0 = 0;
        if (code == 3) {
          // Cubic indices are interchangeable, so h ≤ k ≤ l lists each set once.
          l0 = k;
        } else if (code == 5) {
          const int m = (k - h) % 3;
          // Keeps reflections with -h + k + l divisible by 3. For h = 0, k = 1 and lmax = 9, l
          // starts at -10 and runs -10, -7, -4, -1, 2, 5, 8. Negative l is needed because l and -l
          // are not both allowed when m is not 0.
          l0 = m == 0 ? 0 : -m - lmax;
        }
        for (int l = l0; l <= lmax; l += lstep) {
          const float fl = static_cast<float>(l);
          const float Q = Qhk + QZ * fl * fl;
          // The lower bound removes 0 0 0, whose zero angle would make the derivative below divide
          // by zero.
          if (Q < 1.0f || Q > QL) continue;
          // The list holds 200 reflections. The flag also ends the two outer loops, and a warning
          // is printed after the cycles.
          if (ls.n_calc >= 200) {
            full = true;
            break;
          }
          ls.cand_h[ls.n_calc] = h, ls.cand_k[ls.n_calc] = k, ls.cand_l[ls.n_calc] = l, ls.cand_q[ls.n_calc] = Q;
          ++ls.n_calc;
        }
      }
    }
    full_seen = full_seen || full;
    for (int c = 0; c < ls.n_calc; ++c) {
      const float tc = tetcal(st, ls.cand_q[c]);
      const float S = static_cast<float>(ls.cand_h[c] * ls.cand_h[c] + ls.cand_k[c] * ls.cand_k[c] +
                                         ((code == 5 || code == 6) ? ls.cand_h[c] * ls.cand_k[c] : 0));
      const float l2 = static_cast<float>(ls.cand_l[c] * ls.cand_l[c]);
      for (int i = 1; i <= L.n_lines; ++i) {
        if (th.theta_high[i] < tc) continue;
        // Stopping here relies on the observed lines being in ascending order of theta. The window
        // is equally wide for all lines, so the limits keep that order.
        if (th.theta_low[i] > tc) break;
        // A line can match several reflections and a reflection several lines; each pair enters
        // the sums with equal weight.
        ++st.hisym.n_cand[i];
        // The derivative of theta with respect to Q/10000, from sin²(theta) =
        // (wavelength²/4)·Q/10000. This scaling is why the solved shifts are multiplied by 10000
        // before they are added to QX and QZ.
        const float G = st.consts.wave_sq_4 / std::sin(2.0f * tc);
        float d[4]{};
        if (code == 3) {
          d[0] = G * (S + l2);
        } else {
          d[0] = G * S, d[1] = G * l2;
        }
        // The zero shift adds directly to theta, so its derivative is 1. It takes the last column,
        // which is 1 for cubic and 2 otherwise.
        if (zero) d[n - 1] = 1.0f;
        const float r = th.theta_corr[i] - tc;
        for (int a = 0; a < n; ++a) {
          V[a] += r * d[a];
          for (int b = 0; b < n; ++b) M[b * 4 + a] += d[a] * d[b];
        }
      }
    }
    float det = 0;
    int Lw[4], Mw[4];
    // minv works on a tightly packed n by n matrix, while M has columns of 4. The matrix is packed
    // before the inversion and spread out again after it, so M[b * 4 + a] stays valid.
    array(2, n, n, 4, 4, M, M);
    minv(M, n, det, Lw, Mw);
    array(1, n, n, 4, 4, M, M);
    if (std::fabs(det) >= 1.0e-30f) {
      solved = true;
      int indexed = 0;
      // Counts lines with at least one match, not pairs. The count belongs to the constants before
      // this cycle's correction, and a later singular cycle leaves it unchanged.
      for (int i = 1; i <= L.n_lines; ++i) indexed += st.hisym.n_cand[i] > 0;
      st.temres.n_zone_indexed = indexed;
      cand(st, s, 4) = static_cast<float>(indexed);
      float X[4]{};
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) X[a] += M[b * 4 + a] * V[b];
      if (zero) z += X[n - 1];
      QX += 10000.0f * X[0];
      // Cubic has a single constant, so QZ must follow QX; otherwise the next cycle would
      // calculate Q from two different values.
      QZ = code == 3 ? QX : QZ + 10000.0f * X[1];
    } else {
      put(st, unit::out, ffmt("(A38)", " NOT REFINED, DETER LESS THAN 1.0E-30 "));
    }
  }
  th.theta_zero = z;
  if (!solved) {
    // Every cycle was singular: the row holds no refined values of its own, so
    // the candidate takes no part in the selection.
    cand(st, s, 3) = 0;
    cand(st, s, 4) = 0;
    st.temres.n_zone_indexed = 0;
    return;
  }
  if (full_seen)
    put(st, unit::out,
        ffmt("(2/,' ',30('YY'),/,' SUBR. REFSYM.  ARRAY INSTORE WAS FULL',/,' GENERATION OF Q-VALUES WAS DISCONTINUED.',"
             "/,/,' THIS MAKES IT RATHER IMPROBABLE THAT THE HIGH-SYMMETRY ','LATTICE IS CORRECT. ',/,' ',30('YY'),2/)"));
  // For hexagonal axes the volume is a²·c·sqrt(3)/2, which in Q constants becomes this first form.
  // The second is a²·c: QX = QZ = 400 gives 1000000/8000 = 125, the cube of a = 5.
  const float V = (code == 5 || code == 6) ? 2.0e6f / std::sqrt(3.0f * QX * QX * QZ) : 1.0e6f / std::sqrt(QX * QX * QZ);
  const char* heading =
      code == 5 ? " THE RHOMBOHEDRAL LATTICE WITH THE (HEXAGONAL) CONSTANTS" : " THE SYMMETRICAL LATTICE WITH THE  CONSTANTS";
  const float zdeg = z * st.consts.deg2t_per_rad;
  const std::string text = ffmt("(A,/,' ',2F12.3,'  CAN INDEX',I3,' FROM THE',I3,' LINES ',/,' ZEROSHIFT= ',F7.3,"
                                "'  VOLUME=',F10.2,2/)",
                                heading, QX, QZ, st.temres.n_zone_indexed, L.n_lines, zdeg, V);
  put(st, unit::out, text);
  put(st, unit::sum, text);
  mess(st, heading);
  window(st, ffmt("(2F12.3,A,I3,A,I3,A)", QX, QZ, "  CAN INDEX", st.temres.n_zone_indexed, " FROM THE", L.n_lines,
                  " LINES "));
  window(st, ffmt("(A,F7.3,A,F10.2)", " ZEROSHIFT= ", zdeg, "  VOLUME=", V));
  mess(st, "");
  mess(st, "");
  cand(st, s, 1) = QX;
  cand(st, s, 2) = QZ;
  cand(st, s, 5) = zdeg;
  cand(st, s, 6) = V;
}

// Copies the best of the 12 candidates to row 1, where symprt expects it. More indexed lines win,
// and on a tie the smaller volume: 18 lines at 500, 20 at 900 and 20 at 450 selects the third. A
// full tie keeps the earlier row. With no candidate row 1 keeps its code 0.
void srtsym(seraphy_state& st) {
  int best = 0, best_score = -1;
  float best_volume = 0;
  for (int i = 1; i <= 12; ++i) {
    if (cand(st, i, 3) < 0.1f) continue;
    const int score = nint(cand(st, i, 4));
    const float v = cand(st, i, 6);
    if (best == 0 || score > best_score || (score == best_score && v < best_volume)) {
      best = i, best_score = score, best_volume = v;
    }
  }
  if (best > 1)
    for (int c = 1; c <= 6; ++c) cand(st, 1, c) = cand(st, best, c);
}

// Needs a real candidate in row 1, so srtsym must run first and have found one; refsym divides by
// its QX.
void symprt(seraphy_state& st) {
  put(st, unit::out, ffmt("('1',20X,A80,/,120('-'))", st.charcm.title));
  const std::string t70(st.charcm.title.view().substr(0, 70));
  put(st, unit::sum, ffmt("(2X,/,/,/,' ',A70,/,70('-'),/,' INDEXED ON HIGH-SYMMETRY LATTICE')", t70));
  st.hisym.sym_slot = 1;
  // The shared reflection list and match counts may still belong to another slot. Refining row 1
  // again brings them in line with the chosen lattice before listm runs, and the constants are
  // read only afterwards because this call rewrites them.
  refsym(st);
  listm(st);
  const float QX = cand(st, 1, 1), QZ = cand(st, 1, 2);
  const int code = nint(cand(st, 1, 3));
  // The hexagonal axes of codes 5 and 6 need the factor 2/sqrt(3): QX = 400 gives 5.77 there and
  // 5.00 for the other types.
  const float a = (code == 5 || code == 6) ? 200.0f / std::sqrt(3.0f * QX) : 100.0f / std::sqrt(QX);
  const float c = 100.0f / std::sqrt(QZ);
  std::string text;
  const char* heading = nullptr;
  if (code == 3) {
    heading = " CUBIC INDEXING ";
    text = ffmt("(2X,/,' CUBIC  INDEXING ',/,' THE RECIPROCAL CONSTANT (QX) IS  ',F10.2,/,' THE DIRECT CONSTANT IS    A=',"
                "F10.4)",
                QX, a);
  } else {
    const char* h = code == 4   ? " TETRAGONAL INDEXING "
                    : code == 5 ? " RHOMBOHEDRAL INDEXING ON HEXAGONAL AXES "
                                : " HEXAGONAL INDEXING  ";
    heading = code == 4 ? " TETRAGONAL INDEXING " : code == 5 ? " RHOMBOHEDRAL INDEXING ON HEXAGONAL AXES " : " HEXAGONAL INDEXING ";
    text = ffmt("(2X,/,A,/,' RECIPROCAL CONSTANTS (QX,QZ) ARE ',2F10.2,/,' THE DIRECT CONSTANTS ARE  A=',F10.4,'  C=',F10.4)",
                h, QX, QZ, a, c);
  }
  put(st, unit::out, text);
  put(st, unit::sum, text);
  mess(st, "");
  mess(st, heading);
  if (code == 3) {
    window(st, ffmt("(A,F10.2)", " THE RECIPROCAL CONSTANT (QX) IS  ", QX));
    window(st, ffmt("(A,F10.4)", " THE DIRECT CONSTANT IS    A=", a));
  } else {
    window(st, ffmt("(A,2F10.2)", " RECIPROCAL CONSTANTS (QX,QZ) ARE ", QX, QZ));
    window(st, ffmt("(A,F10.4,A,F10.4)", " THE DIRECT CONSTANTS ARE  A=", a, "  C=", c));
  }
  // Volume and zero shift come from columns 6 and 5, as the refinement just above left them.
  const std::string vol = ffmt("(' VOLUME = ',F9.1,'   ZEROSHIFT=',F8.4)", cand(st, 1, 6), cand(st, 1, 5));
  put(st, unit::out, vol);
  put(st, unit::sum, vol);
  window(st, vol);
  put(st, unit::sum, ffmt("(2/,' ',A70)", t70));
  put(st, unit::out, ffmt("(2/,' ',A80)", st.charcm.title));
  const std::string box = ffmt("(2/,5X,12('WWWW'),/,'     W   WARNING:  THE TRUE CELL CAN BE A           W',/,"
                               "'     W           SIMPLE SUB- OR SUPERLATTICE        W',/,"
                               "'     W             OF THE CELL GIVEN HERE.          W',/,5X,12('WWWW'))");
  put(st, unit::out, box);
  put(st, unit::sum, box);
}

}  // namespace seraphy
