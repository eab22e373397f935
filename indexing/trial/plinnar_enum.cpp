/*
 * Steps through the index triples, base-line sets and index assignments that a trial search tries.
 * The enumerators keep their position in the caller's variables and move it on with each call, so
 * the caller must hand back what the last call left. A more, set_no, state or on of 0 marks the
 * end. imp and amb_system keep no position: one compares two triples, the other rebuilds the
 * equations of a given assignment.
 */
#include "indexing/trial/plinnar_enum.h"

#include <cstdlib>

#include "base/fortran_format.h"

namespace plinnar {

// Delivers triples with h >= k, and in mode 0 also k >= l. From 000 with all maxima 1 and smax 3,
// mode 0 gives 100, 110, 111; mode 1 gives 100, 110, 001, 101, 111. A failed sum test goes
// straight to the next k, since a larger h only raises the sum.
void ghkla(int hmax, int kmax, int lmax, int smax, int mode, int& more, int& h, int& k, int& l) {
  more = 1;
  bool advance_k = true;
  if (h < hmax) {
    h += 1;
    while (h < k) h += 1;
    advance_k = false;
  }
  while (true) {
    if (!advance_k) {
      if (h + k + l <= smax) return;  // deliver
    }
    advance_k = false;
    if (k < kmax) {
      k += 1;
      h = k;
      continue;
    }
    if (l >= lmax) {
      more = 0;
      h = k = l = 0;
      return;
    }
    l += 1;
    if (mode != 0) {
      h = k = 0;
      return;  // (0, 0, l) without the sum test
    }
    h = k = l;
  }
}

void gehkl(int hmax, int kmax, int lmax, int smax, int mode, int& more, int& h, int& k, int& l) {
  more = 1;
  // In mode 2 a triple with h and l both nonzero is followed by its partner with -h, so (1,0,1) is
  // followed by (-1,0,1). The sign is turned back before the count goes on, as the sum tests need
  // a positive h.
  if (mode == 2) {
    if (h * l > 0) {
      h = -h;
      return;
    }
    if (h * l < 0) h = -h;
  }
  if (h < hmax && (h + 1) + k + l <= smax) {
    h += 1;
    return;
  }
  h = 0;
  if (k < kmax && (k + 1) + l <= smax) {
    k += 1;
    return;
  }
  k = 0;
  if (l < lmax) {
    l += 1;
    return;
  }
  more = 0;
  h = k = l = 0;
}

void gmhl(int hmax, int kmax, int smax, int mode, int& more, int& h, int& k) {
  more = 1;
  if (mode == 2) {
    if (h * k > 0) {
      h = -h;
      return;
    }
    if (h * k < 0) h = -h;
  }
  if (h < hmax && (h + 1) + k <= smax) {
    h += 1;
    return;
  }
  h = 0;
  if (k < kmax && k + 1 <= smax) {
    k += 1;
    return;
  }
  more = 0;
  h = k = 0;
}

void imp(int h1, int k1, int l1, int h2, int k2, int l2, int& ok) {
  // ok is 0 only when the first triple reaches the second in every index, with |h2| taken for h:
  // (2,1,1) against (-1,1,0) gives 0, (1,0,1) against (1,1,0) gives 1.
  ok = (h1 < 0 || l1 < l2 || k1 < k2 || h1 < std::abs(h2)) ? 1 : 0;
}

void sel(int& i1, int& i2, int& i3, int& set_no, int select, int n_lines) {
  static const int plain[6][3] = {{1, 2, 3}, {1, 2, 4}, {1, 2, 5}, {1, 3, 4}, {2, 3, 4}, {1, 2, 6}};
  static const int with_s[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  while (set_no >= 1) {
    const int n = set_no;
    int a = 0, b = 0, c = 0;
    if (select == 0) {
      if (n > 6) break;
      a = plain[n - 1][0], b = plain[n - 1][1], c = plain[n - 1][2];
    } else {
      if (n > 3) break;
      a = select, b = with_s[n - 1][0], c = with_s[n - 1][1];
    }
    // set_no already points past the set delivered. With 4 lines and select 0, set 3 (1, 2, 5) is
    // passed over, set 4 is delivered and set_no becomes 5.
    set_no += 1;
    if (a > n_lines || b > n_lines || c > n_lines || a < 1) continue;  // lines that were not read
    i1 = a, i2 = b, i3 = c;
    return;
  }
  set_no = 0;
}

void sele(int& i1, int& i2, int& i3, int& i4, int& set_no, int select, int monoset, plinnar_io& io, int n_lines) {
  static const int plain[7][4] = {{1, 2, 3, 4}, {1, 2, 3, 5}, {1, 2, 4, 5}, {1, 3, 4, 5},
                                  {1, 2, 3, 6}, {2, 3, 4, 5}, {1, 2, 3, 7}};
  static const int with_s[3][3] = {{1, 2, 3}, {1, 2, 4}, {1, 3, 4}};
  while (set_no >= 1) {
    const int n = set_no;
    // Sets 1 to 3 are open to every caller, the later ones only up to monoset.
    if (n > 7 || (n >= 4 && n > monoset)) break;
    int s[4];
    if (select > 5 && n <= 3) {
      s[0] = select, s[1] = with_s[n - 1][0], s[2] = with_s[n - 1][1], s[3] = with_s[n - 1][2];
    } else {
      for (int q = 0; q < 4; ++q) s[q] = plain[n - 1][q];
    }
    set_no += 1;
    if (s[0] > n_lines || s[1] > n_lines || s[2] > n_lines || s[3] > n_lines) continue;
    i1 = s[0], i2 = s[1], i3 = s[2], i4 = s[3];
    if (n >= 4) emit(io, to_out | to_cnd | to_info, ffmt("(' SELECTED BASE LINES=',4I3)", i1, i2, i3, i4));
    return;
  }
  set_no = 0;
}

void lines(const float* sin2_obs, float& a_line, float* q5, int& state, float* q5_prev, int n_lines) {
  static const int sets[9][5] = {{2, 3, 4, 5, 6}, {2, 3, 4, 5, 7}, {2, 3, 4, 5, 8}, {2, 3, 4, 6, 7}, {2, 3, 4, 6, 8},
                                 {2, 3, 5, 6, 8}, {2, 3, 5, 6, 7}, {2, 3, 4, 5, 9}, {2, 3, 5, 7, 8}};
  int next = 0;
  if (state == 0) {
    a_line = sin2_obs[1];
  } else {
    // state is the number of the set delivered last and so also the index of the next one. With 7
    // lines it runs 1, 2, 4, 7 and then 0.
    for (int p = 1; p <= 5; ++p) q5_prev[p] = q5[p];
    next = state;
  }
  while (next < 9) {
    const int* s = sets[next];
    bool ok = true;
    for (int p = 0; p < 5; ++p) ok = ok && s[p] <= n_lines;
    if (ok) {
      for (int p = 1; p <= 5; ++p) q5[p] = sin2_obs[s[p - 1]];
      state = next + 1;
      return;
    }
    ++next;
  }
  state = 0;
}

// Candidate indices (h, k, l) for the five lines, numbered from 1; row 0 is a filler.
const int amb_rows[13][3] = {{0, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},  {1, -1, 0},  {0, 1, 1},  {0, 1, -1},
                             {1, 0, 1},  {1, 0, -1}, {1, 1, 1},  {1, -1, -1}, {1, -1, 1}, {1, 1, -1}};

namespace {

// Highest table row each position may take.
constexpr int amb_last[6] = {0, 5, 8, 8, 12, 12};

bool used_before(const int* assign, int p, int row) {
  for (int q = 1; q < p; ++q)
    if (assign[q] == row) return true;
  return false;
}

// The first row at or above `from` that position p may take, or 0.
int amb_next(const int* assign, int p, int from) {
  // Position 1 is stepped by 2 in amb, so it takes only rows 1, 3 and 5.
  if (p == 1) return from <= amb_last[1] ? from : 0;
  for (int r = from; r <= amb_last[p]; ++r)
    if (!used_before(assign, p, r)) return r;
  return 0;
}

void amb_equation(float* matrix, float* rhs, const float* q5, float a_line, int p, int row) {
  const int h = amb_rows[row][0], k = amb_rows[row][1], l = amb_rows[row][2];
  // The unknowns are B, C, hk, hl and kl in this column order; A is known from a_line, and its
  // share goes to the right-hand side. Row 4, (1,-1,0), gives 1, 0, -1, 0, 0.
  at6(matrix, p, 1) = static_cast<float>(k * k);
  at6(matrix, p, 2) = static_cast<float>(l * l);
  at6(matrix, p, 3) = static_cast<float>(h * k);
  at6(matrix, p, 4) = static_cast<float>(h * l);
  at6(matrix, p, 5) = static_cast<float>(k * l);
  rhs[p] = q5[p] - a_line * static_cast<float>(h * h);
}

}  // namespace

void amb(float* matrix, float* rhs, const float* q5, int& on, float a_line, int* assign) {
  int changed = 1;
  if (on == 0) {
    on = 1;
    for (int p = 1; p <= 5; ++p) assign[p] = p;
  } else {
    // Counts like an odometer with position 5 fastest. After 1 2 3 4 12 position 4 moves to row 5
    // and position 5 restarts at the lowest free row, giving 1 2 3 5 4.
    int p = 5;
    while (true) {
      const int r = amb_next(assign, p, assign[p] + (p == 1 ? 2 : 1));
      if (r != 0) {
        assign[p] = r;
        break;
      }
      if (p == 1) {
        on = 0;
        return;
      }
      --p;
    }
    changed = p;
    for (int q = p + 1; q <= 5; ++q) assign[q] = amb_next(assign, q, 1);
  }
  // Only the equations from the changed position on are rebuilt, so matrix, rhs, q5 and a_line
  // must come back unaltered between calls; amb_system rebuilds all five.
  for (int p = changed; p <= 5; ++p) amb_equation(matrix, rhs, q5, a_line, p, assign[p]);
}

void amb_system(float* matrix, float* rhs, const float* q5, float a_line, const int* assign) {
  for (int p = 1; p <= 5; ++p) amb_equation(matrix, rhs, q5, a_line, p, assign[p]);
}

}  // namespace plinnar
