// The least squares of Seraphy: a zone refined on Q (ls) and on theta with a
// zero shift (lstet), both walking the positions of the zone, assigning the
// observed lines and filling the evaluation map; the zone-map printer, and the
// matrix inversion and storage conversion that the refinements share.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "indexing/zones/seraphy.h"

namespace seraphy {

// Inverts the n by n matrix in place by Gauss-Jordan elimination, taking the largest remaining
// element as pivot. L and MM need n entries each and record the pivot rows and columns. M must be
// packed with n elements per column; det becomes the product of the pivots.
void minv(float* M, int n, float& det, int* L, int* MM) {
  // A(i) is M[i-1]: the column-major elements numbered from 1.
  auto A = [M](int i) -> float& { return M[i - 1]; };
  det = 1.0f;
  int nk = -n;
  for (int k = 1; k <= n; ++k) {
    // nk is the offset of column k, so A(nk + i) is row i of that column and A(kk) the diagonal
    // element.
    nk += n;
    L[k - 1] = k;
    MM[k - 1] = k;
    const int kk = nk + k;
    float biga = A(kk);
    for (int j = k; j <= n; ++j) {
      const int iz = n * (j - 1);
      for (int i = k; i <= n; ++i) {
        const int ij = iz + i;
        if (std::fabs(biga) < std::fabs(A(ij))) {
          biga = A(ij);
          L[k - 1] = i;
          MM[k - 1] = j;
        }
      }
    }
    // Interchange rows.
    int j = L[k - 1];
    if (j > k) {
      int ki = k - n;
      for (int i = 1; i <= n; ++i) {
        ki += n;
        // One of the two exchanged rows changes sign, which cancels the sign change of the swap,
        // so det stays a plain product of pivots. The column exchange does the same.
        const float hold = -A(ki);
        const int ji = ki - k + j;
        A(ki) = A(ji);
        A(ji) = hold;
      }
    }
    // Interchange columns.
    int i = MM[k - 1];
    if (i > k) {
      const int jp = n * (i - 1);
      for (j = 1; j <= n; ++j) {
        const int jk = nk + j;
        const int ji = jp + j;
        const float hold = -A(jk);
        A(jk) = A(ji);
        A(ji) = hold;
      }
    }
    // The limit is absolute, not relative to the size of the matrix. On this exit M is left partly
    // reduced and not unscrambled, so a caller must test det before using it.
    if (std::fabs(biga) <= 1.0e-4f) {
      det = 0.0f;
      return;
    }
    // Divide the column by minus the pivot.
    for (i = 1; i <= n; ++i)
      if (i != k) A(nk + i) = A(nk + i) / (-biga);
    // Reduce the matrix.
    for (i = 1; i <= n; ++i) {
      const int ik = nk + i;
      const float hold = A(ik);
      int ij = i - n;
      for (j = 1; j <= n; ++j) {
        ij += n;
        // Row k and column k are left alone because the other elements still need them: column k
        // already holds the negated multipliers, while row k is divided only after this loop.
        if (i == k || j == k) continue;
        const int kj = ij - i + k;
        A(ij) = hold * A(kj) + A(ij);
      }
    }
    // Divide the row by the pivot.
    int kj = k - n;
    for (j = 1; j <= n; ++j) {
      kj += n;
      if (j != k) A(kj) = A(kj) / biga;
    }
    det = det * biga;
    A(kk) = 1.0f / biga;
  }
  // Final row and column interchanges.
  for (int k = n - 1; k >= 1; --k) {
    // The exchanges are undone in reverse order with the roles swapped: a row exchange before
    // inversion becomes a column exchange of the inverse, so L drives columns here and MM rows.
    // Step n had nothing to exchange, hence the start at n - 1.
    const int i = L[k - 1];
    if (i > k) {
      const int jq = n * (k - 1), jr = n * (i - 1);
      for (int j = 1; j <= n; ++j) {
        const int jk = jq + j, ji = jr + j;
        const float hold = A(jk);
        A(jk) = -A(ji);
        A(ji) = hold;
      }
    }
    const int j = MM[k - 1];
    if (j > k) {
      int ki = k - n;
      for (int r = 1; r <= n; ++r) {
        ki += n;
        const int ji = ki - k + j;
        const float hold = A(ki);
        A(ki) = -A(ji);
        A(ji) = hold;
      }
    }
  }
}

// Converts an i by j matrix between packed storage S and storage D with n elements per column,
// where n is at least i. S and D may be the same array, because each direction runs in the order
// that reads an element before overwriting it. With i = j = 3 and n = 4, S[8] goes to D[10].
void array(int mode, int i, int j, int n, int /*m*/, float* S, float* D) {
  const int ni = n - i;
  if (mode <= 1) {
    // Contiguous (leading dimension i) to leading dimension n, from the last element back.
    int ij = i * j + 1, nm = n * j + 1;
    for (int k = 1; k <= j; ++k) {
      nm -= ni;
      for (int l = 1; l <= i; ++l) {
        --ij;
        --nm;
        D[nm - 1] = S[ij - 1];
      }
    }
  } else {
    int ij = 0, nm = 0;
    for (int k = 1; k <= j; ++k) {
      for (int l = 1; l <= i; ++l) {
        ++ij;
        ++nm;
        S[ij - 1] = D[nm - 1];
      }
      // Steps over the unused rows at the foot of each column of D.
      nm += ni;
    }
  }
}

// Builds one print line of 14 fields, 9 columns each, behind a control character in b[1]. Mode 0
// writes a value in field pos, mode 1 marks that field with X in its last column, and mode 2
// prints the line and resets it. The line lives in st between calls, and pos may be changed for
// the caller.
void wrisp(seraphy_state& st, int& pos, float value, int mode) {
  char* b = st.wrisp_line;  // b[1..133]
  auto init = [b](char control) {
    std::memset(b, ' ', 134);
    b[1] = control;
  };
  if (!st.wrisp_ready) {
    init('0');
    st.wrisp_ready = true;
  }
  if (mode >= 2) {
    put(st, unit::out, std::string(b + 1, 133) + "\n");
    pos = 1;
    init('0');
    return;
  }
  if (pos < 1) pos = 1;
  if (mode == 1) {
    if (pos <= 14) b[9 * pos] = 'X';
    return;
  }
  // A full line is printed and the value goes to field 1 of a fresh one; the caller's pos follows,
  // so a later mark lands on the same field.
  if (pos > 14) {
    put(st, unit::out, std::string(b + 1, 133) + "\n");
    pos = 1;
    init(' ');
  }
  const int c = 9 * (pos - 1);
  if (value <= 0.1f) {
    for (int k = c + 3; k <= c + 9; ++k) b[k] = '*';
    b[c + 6] = '0';
    return;
  }
  // Rounds to one decimal in integer form: 123.46 gives 1235, whose last digit goes behind the
  // point and whose 123 is written right to left before it.
  long long n = static_cast<long long>(10.0f * value + 0.5f);
  b[c + 8] = static_cast<char>('0' + n % 10);
  b[c + 7] = '.';
  long long q = n / 10;
  for (int col = c + 6; col >= c + 2; --col) {
    b[col] = static_cast<char>('0' + q % 10);
    q /= 10;
    // Testing after the digit is stored keeps a leading zero, as in 0.5. At most five digits fit
    // before the point.
    if (q == 0) break;
  }
}

namespace {

// The walk of the zone's positions shared by ls and lstet: assigns lines,
// fills the evaluation map and calls `add(i, h, k, Q)` for every match.
template <class Match, class Add>
void walk(seraphy_state& st, int print, float A, float B, float F, float QMAX, int hlo, int hmax, int kmax, Match match,
          Add add) {
  auto& ev = st.evaln;
  for (int h = hlo; h <= hmax; ++h) {
    int pos = 0;
    for (int k = 0; k <= kmax; ++k) {
      ++pos;
      // The origin is no reflection, and (-h, 0) has the same Q as (h, 0). Since pos has already
      // advanced, the field stays blank and the columns remain aligned with k.
      if (k == 0 && h <= 0) continue;
      const float fh = static_cast<float>(h), fk = static_cast<float>(k);
      const float Q = B * fk * fk + A * fh * fh + F * fh * fk;
      if (Q > QMAX) break;
      if (print) wrisp(st, pos, Q, 0);
      for (int i = 1; i <= st.lines.n_lines; ++i)
        if (Q <= ev.region_upper[i]) {
          // The first region whose upper bound reaches Q supplies the value, so the bounds must
          // ascend. It is stored negated as not observed; a match below flips the sign. Positions
          // never reached keep the zero set by start.
          ev.eval_map(h, k) = -ev.prob_region[i];
          break;
        }
      const int i = match(Q);
      if (i > 0) {
        // A line matched by two positions is flagged once, but add still runs for both, so both
        // enter the sums.
        st.temres.zone_indexed[i] = 1;
        ev.eval_map(h, k) = -ev.eval_map(h, k);
        if (print) wrisp(st, pos, Q, 1);
        add(i, fh, fk, Q);
      }
    }
    if (print) wrisp(st, pos, 0.0f, 2);
  }
}

// Range, zone type and the cleared records at the start of both refinements.
void start(seraphy_state& st, float A, float B, float& F, float QMAX, int& hlo, int& hmax, int& kmax) {
  // A and B must be positive. The limit is rounded to nearest, so QMAX / A = 20 gives 4; where it
  // rounds up, the QMAX test in walk drops the excess. The cap of 8 is the range finish_map
  // prints.
  hmax = static_cast<int>(std::lround(std::sqrt(QMAX / A)));
  kmax = static_cast<int>(std::lround(std::sqrt(QMAX / B)));
  if (hmax > 8) hmax = 8;
  if (kmax > 8) kmax = 8;
  if (hmax < 0) hmax = 0;
  if (kmax < 0) kmax = 0;
  // F is a reference, so this zero reaches the caller even when the zone is later not refined.
  // Without a cross term h and -h give equal Q, so only h from 0 is walked.
  if (F < 0.1f) {
    F = 0;
    st.evaln.zone_rectangular = 1;
    hlo = 0;
  } else {
    st.evaln.zone_rectangular = 0;
    hlo = -hmax;
  }
  for (float& v : st.evaln.eval_store) v = 0;
  for (int& v : st.temres.zone_indexed) v = 0;
  st.temres.n_zone_indexed = 0;
}

void finish_map(seraphy_state& st) {
  if (st.parms.print_test) {
    put(st, unit::out, "\n\n ARRAY EVAL\n");
    const int low = st.evaln.zone_rectangular ? 0 : -8;
    for (int h = 8; h >= low; --h) {
      std::vector<float> row(9);
      for (int k = 0; k <= 8; ++k) row[static_cast<std::size_t>(k)] = st.evaln.eval_map(h, k);
      put(st, unit::out, ffmt("(' ',9E12.3)", row));
    }
  }
  // Counts distinct lines among the first NQ2, not matches.
  int n = 0;
  for (int i = 1; i <= std::min(st.temres.NQ2, max_lines); ++i)
    if (st.temres.zone_indexed[i] == 1) ++n;
  st.temres.n_zone_indexed = n;
}

}  // namespace

// Q is linear in A, B and F, so the corrections come from a single solution of the normal
// equations N d = R. If the determinant is too small, the constants keep the values they had after
// start.
void ls(seraphy_state& st, int print, float& A, float& B, float& F, float /*Z*/, float QMAX, int nz) {
  int hlo, hmax, kmax;
  start(st, A, B, F, QMAX, hlo, hmax, kmax);
  const bool rect = st.evaln.zone_rectangular == 1;
  float N[4][4]{}, R[4]{};
  if (print)
    put(st, unit::out,
        ffmt("('0 ZONE NR ',I2,' PRINTED OUT FOR INSPECTION',/,'   *A*  UP THE PAGE,  *B* ACROSS THE  PAGE')", nz));
  const auto& p = st.parms;
  walk(
      st, print, A, B, F, QMAX, hlo, hmax, kmax,
      [&](float Q) {
        for (int i = 1; i <= st.lines.n_lines; ++i) {
          // The windows are taken in ascending order. With windows 98-102 and 148-152, Q = 120
          // passes the first and lies below the second, so no line matches.
          if (p.q_high[i] < Q) continue;
          if (p.q_low[i] > Q) return 0;
          return i;
        }
        return 0;
      },
      [&](int i, float h, float k, float Q) {
        const float x[4] = {0, h * h, k * k, h * k};
        const float dq = st.lines.q_obs[i] - Q;
        const int np = rect ? 2 : 3;
        for (int a = 1; a <= np; ++a) {
          for (int b = 1; b <= np; ++b) N[a][b] += x[a] * x[b];
          R[a] += dq * x[a];
        }
      });
  finish_map(st);
  if (rect) {
    const float det = N[1][1] * N[2][2] - N[1][2] * N[2][1];
    // Happens when the matches cannot separate A from B: with only (1,0) and (2,0), N[1][1] is 17
    // and the other elements are 0.
    if (std::fabs(det) < 0.1f) {
      if (p.print_test) put(st, unit::out, ffmt("(' ZONE ',I3,'  NOT REFINED')", nz));
      return;
    }
    A += (N[2][2] * R[1] - N[2][1] * R[2]) / det;
    B += (N[1][1] * R[2] - N[1][2] * R[1]) / det;
  } else {
    auto det3 = [](const float m[4][4]) {
      return m[1][1] * (m[2][2] * m[3][3] - m[2][3] * m[3][2]) - m[1][2] * (m[2][1] * m[3][3] - m[2][3] * m[3][1]) +
             m[1][3] * (m[2][1] * m[3][2] - m[2][2] * m[3][1]);
    };
    const float det = det3(N);
    if (std::fabs(det) < 1.0f) {
      if (print) put(st, unit::out, ffmt("(' ZONE ',I3,'  NOT REFINED')", nz));
      return;
    }
    float d[4];
    for (int c = 1; c <= 3; ++c) {
      float m[4][4];
      // Cramer's rule replaces one column of N by R per unknown, so each pass starts from a fresh
      // copy.
      std::memcpy(m, N, sizeof m);
      for (int r = 1; r <= 3; ++r) m[r][c] = R[r];
      d[c] = det3(m) / det;
    }
    A += d[1];
    B += d[2];
    F += d[3];
  }
  if (print) {
    put(st, unit::out, ffmt("(' ZONE',I3,' AFTER REFINEMENT ',3F10.2)", nz, A, B, F));
    if (p.print_test)
      put(st, unit::out,
          ffmt("(2/,I3,' LINES FROM THE FIRST',I3,' ARE INDEXED BY THIS ZONE.')", st.temres.n_zone_indexed,
               st.temres.NQ2));
  }
}

// Works like ls but on theta, with a constant term for the zero shift as first unknown. Theta is
// not linear in Q, so this is one linearised step. Z is set only when the zone is refined.
void lstet(seraphy_state& st, int print, float& A, float& B, float& F, float& Z, float QMAX, int nz) {
  int hlo, hmax, kmax;
  start(st, A, B, F, QMAX, hlo, hmax, kmax);
  const bool rect = st.evaln.zone_rectangular == 1;
  const int n = rect ? 3 : 4;
  float M[16]{}, V[4]{};
  if (print)
    put(st, unit::out,
        ffmt("('  ZONE NR ',I2,' PRINTED OUT FOR INSPECTION',/,'   *A*  UP THE PAGE,  *B* ACROSS THE  PAGE')", nz));
  const auto& th = st.thetas;
  walk(
      st, print, A, B, F, QMAX, hlo, hmax, kmax,
      [&](float Q) {
        const float tc = tetcal(st, Q);
        for (int i = 1; i <= st.lines.n_lines; ++i) {
          if (th.theta_high[i] < tc) continue;
          if (th.theta_low[i] > tc) return 0;
          return i;
        }
        return 0;
      },
      [&](int i, float h, float k, float Q) {
        const float tc = tetcal(st, Q);
        // Differentiating sin squared theta, which is proportional to Q, gives this factor over
        // sin(2 theta); times h*h it is the slope of theta against A, up to the scale restored
        // below.
        const float G = st.consts.wave_sq_4 / std::sin(2.0f * tc);
        const float d[4] = {1.0f, G * h * h, G * k * k, G * h * k};
        const float r = th.theta_obs[i] - tc;
        for (int a = 0; a < n; ++a) {
          V[a] += r * d[a];
          for (int b = 0; b < n; ++b) M[b * 4 + a] += d[a] * d[b];
        }
      });
  finish_map(st);
  float det = 0;
  int Lw[4], Mw[4];
  // M was filled with four elements per column, but minv expects n. For n = 3 the columns are
  // packed first and spread again afterwards; for n = 4 both calls change nothing.
  array(2, n, n, 4, 4, M, M);
  minv(M, n, det, Lw, Mw);
  array(1, n, n, 4, 4, M, M);
  // Also rejects small pivots that minv accepts: three of 0.005 give 1.25e-7.
  if (std::fabs(det) < 1.0e-6f) {
    if (print) put(st, unit::out, ffmt("(' ZONE ',I3,'  NOT REFINED')", nz));
    return;
  }
  float X[4]{};
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) X[a] += M[b * 4 + a] * V[b];
  Z = X[0];
  // The slopes were formed without the factor 10000 of the Q scale, so the solved shifts are
  // multiplied by it here. Z needs no such factor.
  A += 10000.0f * X[1];
  B += 10000.0f * X[2];
  if (!rect) F += 10000.0f * X[3];
  if (print) {
    put(st, unit::out, ffmt("(' ZONE',I3,' AFTER REFINEMENT ',3F10.2,'    ZERO SHIFT=',F8.3,' DEGREES TWOTHETA')", nz, A,
                            B, F, Z * st.consts.deg2t_per_rad));
    if (st.parms.print_test)
      put(st, unit::out,
          ffmt("(2/,I3,' LINES FROM THE FIRST',I3,' ARE INDEXED BY THIS ZONE ')", st.temres.n_zone_indexed,
               st.temres.NQ2));
  }
}

}  // namespace seraphy
