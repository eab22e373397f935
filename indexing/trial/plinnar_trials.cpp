/*
 * Numerical core of the trial search: a solver turns a few lines with assumed indices into the
 * coefficients of Q = A h² + B k² + C l² plus cross terms, a counter finds how many observed lines
 * that form explains, and a store keeps the best forms ranked. The solvers report through ok, and
 * their outputs form a usable trial when it is 1, since they return at the first coefficient that
 * misses its limit. Some counters work in floats on sin² values, others in whole units of 0.00001,
 * so tolerances and limits must come in the matching scale. Line lists, store rows and the
 * matrices read through at6 count from 1. State between calls stays with the caller: the stores in
 * trial_state or in arguments, the place of the index generator in hkl_gen.
 */
#include "indexing/trial/plinnar_trials.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "indexing/trial/plinnar_enum.h"

namespace plinnar {

namespace {

// Rounds to the nearest unit for x >= 0, so 0.012347 gives 1235; maeg truncates its coefficients
// instead and gets 1234 from the same value.
int units(float x) { return static_cast<int>(x * 100000.0f + 0.5f); }

using i64 = std::int64_t;

// The smallest whole x >= 1 with x² > q_lim / coefficient, stepped in reals.
float first_beyond(float q_lim, float coefficient) {
  const float r = q_lim / coefficient;
  float x = 1;
  while (x * x <= r) x += 1;
  return x;
}

}  // namespace

// ---------------------------------------------------------------------------
// Counting.

void maeg(const int* isq, float A, float B, float C, float hl, int n, int isq_lim, int& n_indexed, int itol1,
          int itol2, int isq_switch) {
  // The coefficients are truncated to whole units, and hl keeps its sign. A coefficient under
  // 0.00001 becomes 0 and is turned away below, before it can serve as a divisor.
  const int iA = static_cast<int>(100000.0f * A), iB = static_cast<int>(100000.0f * B);
  const int iC = static_cast<int>(100000.0f * C), iD = static_cast<int>(100000.0f * hl);
  n_indexed = 0;
  if (iA <= 0 || iB <= 0 || iC <= 0) return;  // a cell edge beyond any limit of the search
  auto largest = [&](int coefficient) {
    const int r = isq_lim / coefficient;
    int x = 0;
    while ((x + 1) * (x + 1) <= r) ++x;
    return x;
  };
  // The h l term lowers Q where h l and hl have opposite signs: over l the
  // least Q of a given h is h² iA (1 - iD²/(4 iA iC)), so the box of h (and
  // of l) takes that reduced coefficient; otherwise lines of an oblique cell
  // beyond the rectangular box would go uncounted.
  auto largest_oblique = [&](int along, int other) {
    // Multiplying through by 4 times the other coefficient keeps the test in whole numbers. With
    // iA = iC = iD = 1000 and isq_lim = 3000, m = 3000000 and r = 12000000, so x reaches 2; the
    // rectangular box stops at 1 and would miss h = 2, l = -1, whose Q is 4000 + 1000 - 2000 =
    // 3000.
    const i64 m = 4 * static_cast<i64>(along) * other - static_cast<i64>(iD) * iD;
    // With m <= 0 the h l part is not positive definite and has no such least Q, so the
    // rectangular bound is used.
    if (m <= 0) return largest(along);
    const i64 r = 4 * static_cast<i64>(other) * isq_lim;
    int x = 0;
    while (static_cast<i64>(x + 1) * (x + 1) * m <= r) ++x;
    return x;
  };
  const int h_max = std::max(largest_oblique(iA, iC), 1), k_max = largest(iB), l_max = largest_oblique(iC, iA);
  bool flag[max_test + 1] = {};
  const int m = std::min(n, max_test);
  for (int k = 0; k <= k_max; ++k)
    for (int l = 0; l <= l_max; ++l)
      for (int h0 = 0; h0 <= h_max; ++h0)
        for (int sign = 1; sign >= -1; sign -= 2) {
          // The only cross term is h l, so a negative h gives a new Q only when both h and l are
          // non-zero.
          if (sign < 0 && (h0 == 0 || l == 0)) break;
          const int h = sign * h0;
          if (h == 0 && k == 0 && l == 0) continue;
          const int q = h * h * iA + k * k * iB + l * l * iC + h * l * iD;
          if (q > isq_lim) continue;
          const int tol = q < isq_switch ? itol1 : itol2;
          // Every test line is compared, so isq need not ascend here. The flags make a line count
          // once however many triples hit it, and the match is strict: a difference equal to the
          // tolerance does not count.
          for (int i = 1; i <= m; ++i)
            if (std::abs(isq[i] - q) < tol) flag[i] = true;
        }
  for (int i = 1; i <= m; ++i) n_indexed += flag[i] ? 1 : 0;
}

// Each call moves one step and returns its Q, with h running fastest, then k, then l. The order is
// (1,0,0), (2,0,0) up to the bound, then (0,1,0), (1,1,0), (-1,1,0) and so on. The caller sets
// state to 0 to start, passes the same g and f until state is 0 again, and must not use q from
// that last call. The six terms are kept in g, so a step recomputes only those it changes.
void hkl(float h_max, float k_max, float l_max, const quad_form& f, float& q, int& state, hkl_gen& g) {
  if (state == 0) {
    state = 1;
    g = hkl_gen{};
  }
  auto line = [&] { q = g.hh + g.kk + g.ll + g.hk + g.hl + g.kl; };
  // The mirror -h is visited right after +h, and only the two terms linear in h change sign. For k
  // = l = 0 it is left out, because (-h,0,0) has the same Q as (h,0,0).
  if (g.h > 0 && (std::abs(g.k) + g.l) != 0) {
    g.h = -g.h;
    g.hk = -g.hk;
    g.hl = -g.hl;
    return line();
  }
  if (static_cast<float>(std::abs(g.h)) < h_max) {
    g.h = std::abs(g.h) + 1;
    const float h = static_cast<float>(g.h);
    g.hh = f.A * h * h;
    g.hk = f.hk * h * static_cast<float>(g.k);
    g.hl = f.hl * h * static_cast<float>(g.l);
    return line();
  }
  g.h = 0;
  g.hh = 0;
  g.hl = 0;
  // Negative k is needed only for l > 0: at l = 0 the triple (h,-k,0) is the inverse of (-h,k,0),
  // which has already been given. Here h is 0 again, so the hk term is cleared and kl just changes
  // sign.
  if (g.l > 0 && g.k > 0) {
    g.k = -g.k;
    g.hk = 0;
    g.kl = -g.kl;
    return line();
  }
  // The sign must come off before the step, so that k = -1 goes on to 2 and not back to 0.
  g.k = std::abs(g.k);
  if (static_cast<float>(g.k) < k_max) {
    g.k += 1;
    const float k = static_cast<float>(g.k);
    g.kk = f.B * k * k;
    g.hk = 0;
    g.kl = f.kl * k * static_cast<float>(g.l);
    return line();
  }
  g.k = 0;
  g.kk = g.hk = g.kl = 0;
  if (static_cast<float>(g.l) < l_max) {
    g.l += 1;
    const float l = static_cast<float>(g.l);
    g.ll = f.C * l * l;
    g.hl = g.kl = 0;
    return line();
  }
  state = 0;
}

// Needs sin2 in ascending order. A cheap pass over the first lines can end the work early;
// n_indexed then holds the count of that pass alone, which is enough to show that iq is out of
// reach.
void count(const float* sin2, const quad_form& f, float q_limit, float D1, float D2, float SSQTL, int n, int iq,
           int& n_indexed) {
  n_indexed = 0;
  if (!(f.A > 0 && f.B > 0 && f.C > 0) || n < 1) return;
  auto run_stage = [&](int m, float q_lim) {
    // Each bound is one index past the last whose own squared term fits under q_lim: a ratio of 10
    // gives 4, though 3² = 9 is the last that fits. This leaves some room for cross terms that
    // lower Q.
    const float hm = first_beyond(q_lim, f.A), km = first_beyond(q_lim, f.B), lm = first_beyond(q_lim, f.C);
    bool flag[max_lines + 1] = {};
    int state = 0;
    hkl_gen g;
    float q = 0;
    while (true) {
      hkl(hm, km, lm, f, q, state, g);
      if (state == 0) break;
      // The generator does not give Q in ascending order, so a value over the limit is skipped and
      // does not end the loop.
      if (q > q_lim) continue;
      const float tol = q >= SSQTL ? D2 : D1;
      // The lines ascend, so once a line lies above q by more than the tolerance the later ones do
      // too and the scan stops.
      for (int i = 1; i <= m; ++i) {
        const float d = q - sin2[i];
        if (std::fabs(d) <= tol) flag[i] = true;
        else if (d < 0) break;
      }
    }
    int c = 0;
    for (int i = 1; i <= m; ++i) c += flag[i] ? 1 : 0;
    return c;
  };
  n = std::min(n, max_lines);
  // For n = 20 the first pass takes m = 16 lines. With iq = 16 at most 4 lines may fail, so 11
  // indexed out of 16 leaves 5 failures and ends the count. The first pass is used from n = 12 on,
  // where m = 11.
  const int m = (2 * n) / 3 + 3;
  if (m >= 11 && m < n) {
    n_indexed = run_stage(m, sin2[m]);
    if (m - n_indexed > n - iq) return;  // cannot reach iq any more
  }
  n_indexed = run_stage(n, q_limit);
}

int inoti(const float* sin2, float A, float B, int n, float D1, float D2, float SSQTL) {
  for (int i = 3; i <= n; ++i) {
    int more = 1, h = 0, k = 0;
    bool indexed = false;
    while (!indexed) {
      gmhl(5, 5, 10, 1, more, h, k);
      if (more == 0) break;
      const float calc = A * static_cast<float>(h * h) + B * static_cast<float>(k * k);
      const float tol = calc <= SSQTL ? D1 : D2;
      if (std::fabs(sin2[i] - calc) <= tol) indexed = true;
    }
    if (!indexed) return i;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Solvers.

void ekva(int h1, int k1, int l1, int h2, int k2, int l2, int stage, int& ok, float Q1, float Q2, float& A, float& C,
          float a_min, float c_min) {
  ok = 0;
  if (stage == 1) {
    A = Q1 / static_cast<float>(h1 * h1 + k1 * k1 + l1 * l1);
    ok = A > a_min ? 1 : 0;
    return;
  }
  const int m1 = stage == 4 ? h1 * h1 + h1 * k1 + k1 * k1 : h1 * h1 + k1 * k1;
  const int m2 = stage == 4 ? h2 * h2 + h2 * k2 + k2 * k2 : h2 * h2 + k2 * k2;
  // In whole numbers a dependent pair gives exactly 0, as (1,0,0) with (2,0,0) does. For (1,0,1)
  // and (1,1,0) outside stage 4, det = -2, which gives A = Q2/2 and C = Q1 - Q2/2.
  const int det = l2 * l2 * m1 - l1 * l1 * m2;
  if (det == 0) return;
  const float fd = static_cast<float>(det);
  A = (Q1 * static_cast<float>(l2 * l2) - static_cast<float>(l1 * l1) * Q2) / fd;
  // Written as a negation so that a NaN is rejected as well; the other lower limits follow the
  // same form.
  if (!(A > a_min)) return;
  C = (Q2 * static_cast<float>(m1) - Q1 * static_cast<float>(m2)) / fd;
  if (!(C > c_min)) return;
  ok = 1;
}

// Solves A h² + B k² = Q for two lines by Cramer's rule. Only squares enter, so the signs of the
// indices do not matter, and both coefficients must exceed the same a_min.
void ortsh(int h1, int k1, int h2, int k2, int& ok, float Q1, float Q2, float& A, float& B, float a_min) {
  ok = 0;
  const int det = h1 * h1 * k2 * k2 - k1 * k1 * h2 * h2;
  if (det == 0) return;
  const float fd = static_cast<float>(det);
  A = (static_cast<float>(k2 * k2) * Q1 - static_cast<float>(k1 * k1) * Q2) / fd;
  if (!(A > a_min)) return;
  B = (Q2 * static_cast<float>(h1 * h1) - Q1 * static_cast<float>(h2 * h2)) / fd;
  if (!(B > a_min)) return;
  ok = 1;
}

namespace {

using i64 = std::int64_t;

i64 det3(const i64 m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cofactor (i, j) of an n x n integer matrix (n = 3 or 4), 0-based.
i64 cofactor(const i64 (*m)[4], int n, int i, int j) {
  if (n == 3) {
    i64 r[2][2];
    int a = 0;
    for (int p = 0; p < 3; ++p) {
      if (p == i) continue;
      int b = 0;
      for (int q = 0; q < 3; ++q) {
        if (q == j) continue;
        r[a][b++] = m[p][q];
      }
      ++a;
    }
    const i64 d = r[0][0] * r[1][1] - r[0][1] * r[1][0];
    return ((i + j) % 2 == 0) ? d : -d;
  }
  i64 r[3][3];
  int a = 0;
  for (int p = 0; p < 4; ++p) {
    if (p == i) continue;
    int b = 0;
    for (int q = 0; q < 4; ++q) {
      if (q == j) continue;
      r[a][b++] = m[p][q];
    }
    ++a;
  }
  const i64 d = det3(r);
  return ((i + j) % 2 == 0) ? d : -d;
}

// Component j of the Cramer solution: sum of Q(i) times cofactor (i, j), over det.
float cramer(const i64 (*m)[4], int n, const float* Q, int j, float det) {
  float s = 0;
  for (int i = 0; i < n; ++i) s += Q[i] * static_cast<float>(cofactor(m, n, i, j));
  return s / det;
}

}  // namespace

// Solves three lines for A, B and C. For (1,1,0), (1,0,1) and (0,1,1) the determinant is -2 and A
// comes out as (Q1 + Q2 - Q3)/2. The determinant is formed in whole numbers, so the test for
// dependent triples is exact.
void ort(const int* t1, const int* t2, const int* t3, int& ok, float Q1, float Q2, float Q3, float& A, float& B,
         float& C, int& first1, int& first2, float a_min) {
  // The squared indices change only with their triple; the solution equals
  // the direct one, so the flags only need clearing.
  first1 = 0;
  first2 = 0;
  ok = 0;
  const int* t[3] = {t1, t2, t3};
  i64 m[4][4] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<i64>(t[i][j]) * t[i][j];
  // det3 takes rows of three while cofactor takes rows of four, hence the second copy of the same
  // squares.
  i64 mm[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) mm[i][j] = m[i][j];
  const i64 det = det3(mm);
  if (det == 0) return;
  const float Q[3] = {Q1, Q2, Q3};
  const float fd = static_cast<float>(det);
  A = cramer(m, 3, Q, 0, fd);
  if (!(A > a_min)) return;
  B = cramer(m, 3, Q, 1, fd);
  if (!(B > a_min)) return;
  C = cramer(m, 3, Q, 2, fd);
  if (!(C > a_min)) return;
  ok = 1;
}

// Solves four lines for A, B, C and hl, the last matrix column being the product h l. The tests
// after each component drop most of the work for a hopeless trial. P is written once the angle
// test is passed, so it may be set even when ok stays 0.
void moc(const int* t1, const int* t2, const int* t3, const int* t4, float Q1, float Q2, float Q3, float Q4, float& A,
         float& B, float& C, float& hl, int& first1, int& first2, int& first3, int& ok, float a_min,
         float cos2_beta_x4, float det_min, float DENS, int n_z, const float* det_lo, const float* det_hi, float& P) {
  first1 = first2 = first3 = 0;
  ok = 0;
  const int* t[4] = {t1, t2, t3, t4};
  i64 m[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<i64>(t[i][j]) * t[i][j];
    m[i][3] = static_cast<i64>(t[i][0]) * t[i][2];
  }
  i64 det = 0;
  for (int j = 0; j < 4; ++j) det += m[0][j] * cofactor(m, 4, 0, j);
  if (det == 0) return;
  const float Q[4] = {Q1, Q2, Q3, Q4};
  const float fd = static_cast<float>(det);
  hl = cramer(m, 4, Q, 3, fd);
  // Reversing l in all triples only changes the sign of hl, so the non-negative form is enough to
  // describe such a cell.
  if (hl < 0) return;
  A = cramer(m, 4, Q, 0, fd);
  if (!(A >= a_min)) return;
  B = cramer(m, 4, Q, 1, fd);
  if (!(B >= a_min)) return;
  C = cramer(m, 4, Q, 2, fd);
  if (!(C >= a_min)) return;
  // tt is four times the squared cosine of the reciprocal angle, and s the squared sine. With A =
  // C = hl = 0.01, tt = 1 and s = 0.75. P is the determinant of the form, the square of the
  // reciprocal cell volume.
  const float tt = hl * hl / (A * C);
  if (!(tt <= cos2_beta_x4)) return;
  const float s = 1.0f - 0.25f * tt;
  P = A * C * B * s;
  if (!(P >= det_min)) return;
  // s A and s C are the inverse squares of the direct edges, in the scale of Q. An oblique angle
  // lengthens those edges, so this is stricter than the test on A and C: 0.01 becomes 0.0075 in
  // the case above.
  if (!(s * A >= a_min) || !(s * C >= a_min)) return;
  if (DENS > 0.00001f) {
    // Only the first window whose lower bound is at or below P is tried, so the windows must be
    // listed with descending bounds. With windows 8 to 10 and 4 to 5, P = 6 passes over the first,
    // fails the upper bound of the second and is rejected. Without any window every trial is
    // rejected.
    int z = 1;
    while (z <= n_z && !(det_lo[z] <= P)) ++z;
    if (z > n_z || n_z <= 0) return;
    if (!(P <= det_hi[z])) return;
  }
  ok = 1;
}

// Solves for five coefficients with a ready inverse, so a new set of lines costs one matrix
// product. rhs0 is updated in place: the old Q values go out and the new ones come in, while
// whatever else was put into it stays. Thus 0.030 with old 0.050 and new 0.052 becomes 0.032.
// q5_prev must be the set rhs0 now contains, and the caller has to renew it after each call.
void matmul(const float* inverse, const float* q5, const float* q5_prev, float* rhs0, float& B, float& C, float& hk,
            float& hl, float& kl) {
  for (int j = 1; j <= 5; ++j) rhs0[j] = rhs0[j] - q5_prev[j] + q5[j];
  float x[6] = {};
  for (int i = 1; i <= 5; ++i) {
    float s = 0;
    for (int j = 1; j <= 5; ++j) s += at6(inverse, i, j) * rhs0[j];
    x[i] = s;
  }
  B = x[1], C = x[2], hk = x[3], hl = x[4], kl = x[5];
}

namespace {

// Flags the test lines within tolerance of q; lines ascend, so the scan stops
// at the first line above q + tol.
void scan_sorted(int q, const int* isq_test, int n, int id1, int id2, int split_isq, bool* flag) {
  const int tol = q < split_isq ? id1 : id2;
  for (int i = 1; i <= n; ++i) {
    const int d = isq_test[i] - q;
    if (std::abs(d) <= tol) flag[i] = true;
    else if (d > tol) break;
  }
}

}  // namespace

// Counts the test lines explained by a one-coefficient form in stage 1 or a form in A and C
// otherwise. In stage 3 it returns at once and leaves nind as it was. isq_test must ascend, as
// scan_sorted relies on it.
void tetal(float A, float C, int n, int isq_limit, int& nind, const int* isq_test, int stage, int id1, int id2,
           int split_isq) {
  if (stage == 3) return;
  n = std::min(n, max_test);
  const int a = units(A), c = units(C);
  bool flag[max_test + 1] = {};
  nind = 0;
  // The loops over h end only when q passes the limit, so a zero coefficient a would keep them
  // running for good.
  if (a <= 0 || (stage != 1 && c <= 0)) return;  // coefficients below the integer unit
  if (stage == 1) {
    // Q is symmetric in the three indices, so h >= k >= l covers all lines. Each outer bound is
    // the least Q still possible: 3 l² a at h = k = l, then (2 k² + l²) a at h = k.
    for (int l = 0; 3 * l * l * a <= isq_limit; ++l)
      for (int k = l; (2 * k * k + l * l) * a <= isq_limit; ++k)
        for (int h = std::max(k, 1); ; ++h) {
          const int q = (h * h + k * k + l * l) * a;
          if (q > isq_limit) break;
          scan_sorted(q, isq_test, n, id1, id2, split_isq, flag);
        }
  } else {
    auto mval = [&](int h, int k) { return stage == 4 ? h * h + h * k + k * k : h * h + k * k; };
    for (int l = 0; l * l * c <= isq_limit; ++l) {
      const int base = l * l * c;
      // The loop over h starts at 1 to keep out (0,0,0), so the lines (0,0,l) have to be scanned
      // here.
      if (l >= 1) scan_sorted(base, isq_test, n, id1, id2, split_isq, flag);  // (0, 0, l)
      for (int k = 0; mval(std::max(k, 1), k) * a + base <= isq_limit; ++k)
        for (int h = std::max(k, 1); ; ++h) {
          const int q = mval(h, k) * a + base;
          if (q > isq_limit) break;
          scan_sorted(q, isq_test, n, id1, id2, split_isq, flag);
        }
    }
  }
  for (int i = 1; i <= n; ++i) nind += flag[i] ? 1 : 0;
}

// Without cross terms the signs of the indices do not alter Q, so non-negative indices are enough.
// Each line is compared, so isq_test need not ascend, and a difference equal to the tolerance
// counts, unlike in maeg.
void ortal(float A, float B, float C, int n, int isq_limit, int& nind, const int* isq_test, int id1, int id2,
           int split_isq) {
  n = std::min(n, max_test);
  const int a = units(A), b = units(B), c = units(C);
  bool flag[max_test + 1] = {};
  nind = 0;
  if (a <= 0 || b <= 0 || c <= 0) return;
  for (int l = 0; l * l * c <= isq_limit; ++l)
    for (int k = 0; k * k * b <= isq_limit; ++k)
      for (int h = 0; h * h * a <= isq_limit; ++h) {
        if (h == 0 && k == 0 && l == 0) continue;
        const int q = h * h * a + k * k * b + l * l * c;
        if (q > isq_limit) continue;
        const int tol = q < split_isq ? id1 : id2;
        for (int i = 1; i <= n; ++i)
          if (std::abs(isq_test[i] - q) <= tol) flag[i] = true;
      }
  for (int i = 1; i <= n; ++i) nind += flag[i] ? 1 : 0;
}

// Works as inoti does, but with the cross term hk and over lines start to last. It returns the
// first unexplained line, or 0, also when start is beyond last.
int iserch(const float* sin2_obs, float A, float B, float hk, int start, int last, float D1, float D2, float SSQTL) {
  for (int i = start; i <= last; ++i) {
    int more = 1, h = 0, k = 0;
    bool explained = false;
    while (!explained) {
      gmhl(4, 4, 6, 2, more, h, k);
      if (more == 0) break;
      const float q = A * static_cast<float>(h * h) + B * static_cast<float>(k * k) + hk * static_cast<float>(h * k);
      const float tol = q <= SSQTL ? D1 : D2;
      if (std::fabs(sin2_obs[i] - q) <= tol) explained = true;
    }
    if (!explained) return i;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Trial stores.

namespace {

// Enters a row at its rank: before the first row with fewer lines, or with as
// many lines and a worse second key (`ahead`(row) true when the new trial
// ranks before that row).
template <class Ahead>
void insert_row(const float* row, int nind, int capacity, int& count, float (*rows)[8], int* keys, Ahead ahead) {
  // Ahead is strict in the callers, so a full tie goes behind the rows already there. With keys
  // 20, 18, 18, 15, 12, capacity 5 and a new 18 that is not ahead, pos is 4, 15 moves to row 5 and
  // 12 drops out. The arrays need capacity + 1 rows, as row 0 is not used.
  int pos = 0;
  for (int i = 1; i <= count; ++i)
    if (keys[i] < nind || (keys[i] == nind && ahead(rows[i]))) {
      pos = i;
      break;
    }
  if (pos == 0) {
    if (count >= capacity) return;
    pos = ++count;
  } else if (pos < capacity) {
    for (int i = capacity; i > pos; --i) {
      std::copy(rows[i - 1], rows[i - 1] + 8, rows[i]);
      keys[i] = keys[i - 1];
    }
    count = std::min(count + 1, capacity);
  }
  std::copy(row, row + 8, rows[pos]);
  keys[pos] = nind;
}

bool near(float a, float b, float tol) { return std::fabs(a - b) <= tol; }

}  // namespace

// Stores the current trial of ts with up to five rows kept. Among equal line counts the larger
// product of coefficients, and so the smaller cell, ranks first. In stage 4 the product lacks a
// constant factor, which does not affect the order within that stage.
void lagra(trial_state& ts, int nind) {
  float row[8] = {};
  const float A = ts.trial_abc[1], B = ts.trial_abc[2], C = ts.trial_abc[3];
  if (ts.stage == 1) {
    row[1] = row[2] = row[3] = A;
    row[4] = A * A * A;
  } else if (ts.stage == 2 || ts.stage == 4) {
    row[1] = A, row[2] = C, row[3] = A;
    row[4] = A * A * C;
  } else {
    float v[3] = {A, B, C};
    // Sorting makes trials that differ only in the naming of the axes equal, so the duplicate test
    // below catches them.
    std::sort(v, v + 3, [](float x, float y) { return x > y; });
    row[1] = v[0], row[2] = v[1], row[3] = v[2];
    row[4] = A * B * C;
  }
  for (int i = 1; i <= ts.n_stored; ++i)
    if (near(ts.store_rec[i][1], row[1], 0.00005f) && near(ts.store_rec[i][2], row[2], 0.00005f) &&
        near(ts.store_rec[i][3], row[3], 0.00005f))
      return;
  insert_row(row, nind, 5, ts.n_stored, ts.store_rec, ts.store_nind, [&](const float* r) { return r[4] < row[4]; });
}

// B keeps its place as the unique axis, while A and C may change places because hl is symmetric in
// them. The fifth entry is the determinant of the form, and the larger one ranks first on equal
// line counts.
void lagrm(trial_state& ts, int nind, float hl) {
  float row[8] = {};
  const float A = ts.trial_abc[1], B = ts.trial_abc[2], C = ts.trial_abc[3];
  row[1] = A >= C ? A : C;
  row[2] = B;
  row[3] = A >= C ? C : A;
  row[4] = hl;
  row[5] = A * B * C * (1.0f - hl * hl / (4.0f * A * C));
  for (int i = 1; i <= ts.n_stored; ++i) {
    bool same = true;
    for (int e = 1; e <= 4; ++e) same = same && near(ts.store_rec[i][e], row[e], 0.00005f);
    if (same) return;
  }
  insert_row(row, nind, 5, ts.n_stored, ts.store_rec, ts.store_nind, [&](const float* r) { return r[5] < row[5]; });
}

void store(float V, float A, float B, float C, float hk, float hl, float kl, int& count, int nind, float (*rows)[8],
           int* keys) {
  float row[8] = {};
  float d[3], x[3];
  if (B <= A && A < C) {
    d[0] = C, d[1] = A, d[2] = B, x[0] = hl, x[1] = kl, x[2] = hk;
  } else if (B <= A && C <= A && B < C) {
    d[0] = A, d[1] = C, d[2] = B, x[0] = hl, x[1] = hk, x[2] = kl;
  } else if (B <= A && C <= A) {
    d[0] = A, d[1] = B, d[2] = C, x[0] = hk, x[1] = hl, x[2] = kl;
  } else if (A < B && C <= A) {
    d[0] = B, d[1] = A, d[2] = C, x[0] = hk, x[1] = kl, x[2] = hl;
  } else if (A < B && B < C) {
    d[0] = C, d[1] = B, d[2] = A, x[0] = kl, x[1] = hl, x[2] = hk;
  } else {
    d[0] = B, d[1] = C, d[2] = A, x[0] = kl, x[1] = hk, x[2] = hl;
  }
  for (int e = 0; e < 3; ++e) row[e + 1] = d[e], row[e + 4] = x[e];
  row[7] = V;
  // A duplicate is recognised by the squared terms and V, without the cross terms; the row already
  // stored stays, whatever its line count.
  for (int i = 1; i <= count; ++i)
    if (near(rows[i][1], row[1], 0.00005f) && near(rows[i][2], row[2], 0.00005f) &&
        near(rows[i][3], row[3], 0.00005f) && near(rows[i][7], V, 0.05f))
      return;
  // Here the smaller V ranks first on equal line counts, the reverse of lagra and lagrm, whose
  // second key is a reciprocal quantity.
  insert_row(row, nind, 10, count, rows, keys, [&](const float* r) { return V < r[7]; });
}

// ---------------------------------------------------------------------------
// Gauss-Jordan elimination.

void pw84(float* a, int n, float* b, int& ok) {
  ok = 1;
  int pivot_used[7] = {}, row_of_step[7] = {}, col_of_step[7] = {};
  if (n < 1 || n > 6) {
    ok = 0;
    return;
  }
  for (int i = 1; i <= n; ++i) {
    float big = 0;
    int irow = 0, icol = 0;
    for (int j = 1; j <= n; ++j) {
      if (pivot_used[j] == 1) continue;
      for (int k = 1; k <= n; ++k)
        if (pivot_used[k] == 0 && std::fabs(at6(a, j, k)) > big) {
          big = std::fabs(at6(a, j, k));
          irow = j;
          icol = k;
        }
    }
    if (irow == 0) {  // no non-zero candidate left: singular
      ok = 0;
      return;
    }
    pivot_used[icol] += 1;
    // Moving the pivot row to row icol puts the pivot on the diagonal and component icol of the
    // solution in b[icol], so b needs no reordering at the end.
    if (irow != icol) {
      for (int k = 1; k <= n; ++k) std::swap(at6(a, irow, k), at6(a, icol, k));
      std::swap(b[irow], b[icol]);
    }
    row_of_step[i] = irow;
    col_of_step[i] = icol;
    const float p = at6(a, icol, icol);
    if (p == 0) {
      ok = 0;
      return;
    }
    const float pinv = 1.0f / p;
    // The 1 set before scaling turns into 1/p, which is how the inverse grows in the place of the
    // matrix. The zero set in the other rows below serves the same purpose, so t must be saved
    // first.
    at6(a, icol, icol) = 1;
    for (int k = 1; k <= n; ++k) at6(a, icol, k) *= pinv;
    b[icol] *= pinv;
    for (int l = 1; l <= n; ++l) {
      if (l == icol) continue;
      const float t = at6(a, l, icol);
      at6(a, l, icol) = 0;
      for (int k = 1; k <= n; ++k) at6(a, l, k) -= t * at6(a, icol, k);
      b[l] -= t * b[icol];
    }
  }
  // Row exchanges in the matrix are column exchanges in its inverse, and they must be undone last
  // to first. For rows (0,2) and (4,0) the reduced array is (1/4,0), (0,1/2); swapping its columns
  // gives the inverse (0,1/4), (1/2,0).
  for (int i = n; i >= 1; --i)
    if (row_of_step[i] != col_of_step[i])
      for (int j = 1; j <= n; ++j) std::swap(at6(a, j, row_of_step[i]), at6(a, j, col_of_step[i]));
}

}  // namespace plinnar
