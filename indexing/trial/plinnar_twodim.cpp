/*
 * Solves for two-dimensional zones through the first three test lines and extends each into
 * monoclinic forms A, B, C with cross term D. twodim first fills a sorted local table through
 * save, then asks iserch which later lines a zone fails to explain and passes them to the case
 * methods of twodim_call. Those solve the coefficients the zone leaves open and end in candidate,
 * where iokay filters, maeg counts and lagrm stores. Trial values travel through the shared
 * trial_state, so they are overwritten by each new trial.
 */
#include "indexing/trial/plinnar_twodim.h"

#include <cmath>
#include <cstdlib>

#include "base/fortran_format.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_trials.h"

namespace plinnar {

float det(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32, float a33) {
  return a11 * (a22 * a33 - a23 * a32) + a12 * (a23 * a31 - a21 * a33) + a13 * (a21 * a32 - a22 * a31);
}

// Integer arithmetic makes a singular set of reflections come out as exactly 0, which twodim tests
// before it divides by the result.
int idet(int a11, int a12, int a13, int a21, int a22, int a23, int a31, int a32, int a33) {
  return a11 * (a22 * a33 - a23 * a32) + a12 * (a23 * a31 - a21 * a33) + a13 * (a21 * a32 - a22 * a31);
}

int iokay(float A, float B, float C, float D, float t_max, float det_min, float CEM, float WAVE, float sin2_min,
          const float* det_lo, const float* det_hi, float DENS, int n_windows) {
  // The negated comparisons here and below also reject NaN. A zero A or C makes t infinite or NaN,
  // so it fails the next test unless t_max is itself infinite.
  if (A < 0 || B < 0 || C < 0 || !(D > 0)) return 0;
  const float t = D * D / (A * C);
  if (!(t <= t_max)) return 0;
  // With D = 2·sqrt(A·C)·cos β*, t is 4·cos²β* and s is sin²β*. For A = C = 0.01 and D = 0.01, t =
  // 1 and s = 0.75.
  const float s = 1.0f - t / 4.0f;
  const float P = A * B * C * s;
  if (P < det_min) return 0;
  if (DENS > 0.00001f) {
    bool passed = false;
    // The loop relies on windows listed from high to low determinant: below a window the next one
    // is tried, above it the value lies in a gap and is rejected. With windows 10..12 and 5..6, P
    // = 8 passes over the first and fails at the second.
    for (int i = 1; i <= n_windows; ++i) {
      if (P < det_lo[i]) continue;
      if (P <= det_hi[i]) {
        passed = true;
        break;
      }
      return 0;
    }
    if (!passed) return 0;
  }
  if (!(A * s > sin2_min) || !(C * s > sin2_min)) return 0;
  return 4.0f * B / (WAVE * WAVE) >= 1.0f / (CEM * CEM) ? 1 : 0;
}

void save(float& X, float& Y, float Z, zone_rows& table, int& n, int& stored) {
  stored = 1;
  // Exchanging X and Y only renames h and l, so both descriptions of a zone end in the same row.
  // The caller's variables are changed too.
  if (Y >= X) {
    const float t = X;
    X = Y;
    Y = t;
  }
  // The first zone resets the table. Z = 1 in an empty row makes it sort behind zones with a
  // smaller Z, so the search below needs no separate end test.
  if (n == 0)
    for (int i = 1; i <= max_zones; ++i) table[i][1] = 0, table[i][2] = 0, table[i][3] = 1, table[i][4] = 0;
  for (int i = 1; i <= max_zones; ++i) {
    const float* r = table[i];
    bool here = false;
    if (Z < r[3]) {
      here = true;
    } else if (Z > r[3]) {
      continue;
    } else if (X > r[1]) {
      here = true;
    } else if (X < r[1]) {
      continue;
    } else if (Y == r[2]) {
      // Only exactly equal X, Y and Z count as a duplicate; n then stays as it was.
      stored = 0;
      return;
    } else if (Y > r[2]) {
      here = true;
    }
    if (!here) continue;
    // Rows move down from the bottom so that none is overwritten before it is copied; the last row
    // drops out.
    for (int j = max_zones; j > i; --j)
      for (int e = 1; e <= 4; ++e) table[j][e] = table[j - 1][e];
    table[i][1] = X, table[i][2] = Y, table[i][3] = Z, table[i][4] = X * Y;
    break;
  }
  n = n + 1 < max_zones ? n + 1 : max_zones;
}

namespace {

// Some pair of gmhl(hmax, hmax, 6, mode 2) indexes q within tol.
bool zone_indexes(float X, float Y, float Z, float q, float tol, int hmax) {
  // more = 1 starts the enumeration afresh for each call, and gmhl clears it when no pair is left.
  int more = 1, h = 0, l = 0;
  while (true) {
    gmhl(hmax, hmax, 6, 2, more, h, l);
    if (!more) return false;
    const float c = X * static_cast<float>(h * h) + Y * static_cast<float>(l * l) + Z * static_cast<float>(h * l);
    if (std::fabs(c - q) <= tol) return true;
  }
}

struct twodim_call {
  trial_state& ts;
  plinnar_io& io;
  int n_windows = 0;
  int split_isq = 0;

  void candidate(float A, float B, float C, float D) {
    if (!iokay(A, B, C, D, ts.cos2_beta_x4, ts.det_min_cur, ts.CEM, ts.WAVE, ts.sin2_min, ts.det_lo, ts.det_hi,
               ts.DENS, n_windows))
      return;
    // lagrm gets only D as an argument; A, B and C are left in the shared record before it is
    // called.
    ts.trial_abc[1] = A, ts.trial_abc[2] = B, ts.trial_abc[3] = C;
    int n_indexed = 0;
    maeg(ts.isq_test, A, B, C, D, ts.USE, ts.isq_limit, n_indexed, ts.id1, ts.id2, split_isq);
    if (n_indexed < ts.IQ) return;
    ts.n_sol_mono_zone += 1;
    if (ts.LIST != 0) mess(io, 1, ffmt("(' DOMINANT ZONE TEST. K=',I3,' XYZU=',4F10.6)", n_indexed, A, B, C, D));
    lagrm(ts, n_indexed, D);
  }

  // Oblique zone taken as h0l: B from line i1 with (h, 1, l).
  void case1(float X, float Y, float Z, int i1) {
    const float A = X, C = Y, D = Z;
    int more = 1, h = 0, l = 0;
    // The first pass skips gmhl and uses h = l = 0, so the line is also tried as (0 1 0), where B
    // is simply its sin² value.
    bool first = true;
    while (true) {
      if (!first) {
        gmhl(4, 4, 6, 1, more, h, l);
        if (!more) return;
      }
      first = false;
      ts.base_hkl[1][1] = h, ts.base_hkl[1][2] = 1, ts.base_hkl[1][3] = l;
      const float fh = static_cast<float>(h), fl = static_cast<float>(l);
      const float B = ts.sin2_obs[i1] - A * fh * fh - C * fl * fl - D * fh * fl;
      // save left X >= Y, so this keeps B as the largest of the three squared-term coefficients.
      if (B < A) continue;
      candidate(A, B, C, D);
    }
  }

  // Rectangular zone taken as hk0: C and D from two lines with (h, k, 1).
  void case2(float X, float Y, const int* lines3) {
    const float A = X, B = Y;
    int mo = 1, h = 0, k = 0;
    bool first_o = true;
    while (true) {
      if (!first_o) {
        gmhl(4, 4, 6, 2, mo, h, k);
        if (!mo) return;
      }
      first_o = false;
      int mi = 1, h2 = 0, k2 = 0;
      bool first_i = true;
      while (true) {
        if (!first_i) {
          gmhl(4, 4, 6, 2, mi, h2, k2);
          if (!mi) break;
        }
        first_i = false;
        // Requiring h2 > h keeps the divisor h2 - h positive and avoids solving the same two
        // reflections in both orders.
        if (h2 <= h) continue;
        ts.base_hkl[1][1] = h, ts.base_hkl[1][2] = k, ts.base_hkl[1][3] = 1;
        ts.base_hkl[2][1] = h2, ts.base_hkl[2][2] = k2, ts.base_hkl[2][3] = 1;
        static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& pq : pairs) {
          const float fh = static_cast<float>(h), fk = static_cast<float>(k);
          const float fh2 = static_cast<float>(h2), fk2 = static_cast<float>(k2);
          // With l = 1, taking off the zone part leaves u = C + D·h and v = C + D·h2. For h = 0,
          // h2 = 1, u = 0.03 and v = 0.05 this gives C = 0.03 and D = 0.02.
          const float u = ts.sin2_obs[lines3[pq[0]]] - A * fh * fh - B * fk * fk;
          const float v = ts.sin2_obs[lines3[pq[1]]] - A * fh2 * fh2 - B * fk2 * fk2;
          const float C = (u * fh2 - v * fh) / (fh2 - fh);
          const float D = (v - u) / (fh2 - fh);
          ts.trial_form.A = A, ts.trial_form.B = B, ts.trial_form.C = C, ts.trial_form.hl = D;
          candidate(A, B, C, D);
        }
      }
    }
  }

  // Rectangular zone taken as 0kl: A and D from two lines.
  void case3(float X, float Y, const int* lines3) {
    const float B = X, C = Y;
    int mo = 1, h = 0, k = 0, l = 0;
    while (true) {
      gehkl(1, 4, 4, 6, 2, mo, h, k, l);
      if (!mo) return;
      int mi = 1, h2 = 0, k2 = 0, l2 = 0;
      while (true) {
        gehkl(1, 4, 4, 6, 2, mi, h2, k2, l2);
        if (!mi) break;
        const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
        const float fh2 = static_cast<float>(h2), fk2 = static_cast<float>(k2), fl2 = static_cast<float>(l2);
        // Determinant of u = A·h² + D·h·l and v = A·h2² + D·h2·l2. It vanishes when h or h2 is 0
        // or when h:l equals h2:l2, and then A and D cannot be separated. The terms are whole
        // numbers, so the tolerance only detects zero.
        const float delta = fh * fh * fh2 * fl2 - fh * fl * fh2 * fh2;
        if (std::fabs(delta) <= 0.00001f) continue;
        ts.base_hkl[1][1] = h, ts.base_hkl[1][2] = k, ts.base_hkl[1][3] = l;
        ts.base_hkl[2][1] = h2, ts.base_hkl[2][2] = k2, ts.base_hkl[2][3] = l2;
        static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (const auto& pq : pairs) {
          const float u = ts.sin2_obs[lines3[pq[0]]] - B * fk * fk - C * fl * fl;
          const float v = ts.sin2_obs[lines3[pq[1]]] - B * fk2 * fk2 - C * fl2 * fl2;
          const float A = (u * fh2 * fl2 - v * fh * fl) / delta;
          const float D = (v * fh * fh - u * fh2 * fh2) / delta;
          ts.trial_form.A = A, ts.trial_form.B = B, ts.trial_form.C = C, ts.trial_form.hl = D;
          candidate(A, B, C, D);
        }
      }
    }
  }
};

constexpr const char* no_index = " INDEX RETURNED AS ZERO.";

}  // namespace

void twodim(trial_state& ts, plinnar_io& io) {
  twodim_call call{ts, io};
  call.n_windows = ts.n_z;
  mess(io, 1, " MONOCLINIC DOMINANT ZONE TEST");
  // Same scaling and rounding as the integer test lines, so maeg can compare the two directly.
  call.split_isq = static_cast<int>(100000.0f * ts.SSQTL + 0.5f);
  const float* Q = ts.sin2_obs;
  const float tol4 = Q[4] > ts.SSQTL ? ts.D2 : ts.D1;
  const float tol5 = Q[5] > ts.SSQTL ? ts.D2 : ts.D1;
  const float tol6 = Q[6] > ts.SSQTL ? ts.D2 : ts.D1;
  zone_rows table{};
  int n_zones = 0;

  int m1 = 1, h1 = 0, l1 = 0;
  while (true) {
    gmhl(2, 2, 4, 2, m1, h1, l1);
    if (!m1) break;
    // Swapping h and l in all three reflections only swaps X and Y, which save reorders anyway, so
    // this half of the first choices is left out.
    if (std::abs(h1) < l1) continue;
    int m2 = 1, h2 = 0, l2 = 0;
    while (true) {
      gmhl(2, 2, 4, 2, m2, h2, l2);
      if (!m2) break;
      if (h2 == h1 && l2 == l1) continue;
      int m3 = 1, h3 = 0, l3 = 0;
      while (true) {
        gmhl(2, 2, 4, 2, m3, h3, l3);
        if (!m3) break;
        if ((h3 == h1 && l3 == l1) || (h3 == h2 && l3 == l2)) continue;
        const int a1 = h1 * h1, b1 = l1 * l1, c1 = h1 * l1;
        const int a2 = h2 * h2, b2 = l2 * l2, c2 = h2 * l2;
        const int a3 = h3 * h3, b3 = l3 * l3, c3 = h3 * l3;
        const int delta = idet(a1, b1, c1, a2, b2, c2, a3, b3, c3);
        if (delta == 0) continue;
        const float fd = static_cast<float>(delta);
        const float fa1 = static_cast<float>(a1), fb1 = static_cast<float>(b1), fc1 = static_cast<float>(c1);
        const float fa2 = static_cast<float>(a2), fb2 = static_cast<float>(b2), fc2 = static_cast<float>(c2);
        const float fa3 = static_cast<float>(a3), fb3 = static_cast<float>(b3), fc3 = static_cast<float>(c3);
        // Cramer's rule for X·h² + Y·l² + Z·h·l = Q on three lines. Taking them as (1,0), (0,1)
        // and (1,1) gives delta = 1, X = Q1, Y = Q2 and Z = Q3 - Q1 - Q2; lines at 0.010, 0.014
        // and 0.030 give Z = 0.006.
        float X = det(Q[1], fb1, fc1, Q[2], fb2, fc2, Q[3], fb3, fc3) / fd;
        float Y = det(fa1, Q[1], fc1, fa2, Q[2], fc2, fa3, Q[3], fc3) / fd;
        float Z = det(fa1, fb1, Q[1], fa2, fb2, Q[2], fa3, fb3, Q[3]) / fd;
        if (X <= 0 || Y <= 0) continue;
        if (Z < 0) {
          if (std::fabs(Z) > ts.D2) continue;
          Z = 0;
        }
        if (Z <= ts.D2) Z = 0;
        if (!zone_indexes(X, Y, Z, Q[4], tol4, 4) || !zone_indexes(X, Y, Z, Q[5], tol5, 4) ||
            !zone_indexes(X, Y, Z, Q[6], tol6, 5))
          continue;
        int stored = 0;
        save(X, Y, Z, table, n_zones, stored);
      }
    }
  }

  for (int z = 1; z <= n_zones; ++z) {
    const float X = table[z][1], Y = table[z][2], Z = table[z][3];
    const int i1 = iserch(Q, X, Y, Z, 7, ts.USE, ts.D1, ts.D2, ts.SSQTL);
    if (i1 == 0) {
      mess(io, 1, no_index);
      continue;
    }
    // Each search starts after the previous hit, so i1 < i2 < i3.
    const int i2 = iserch(Q, X, Y, Z, i1 + 1, ts.USE, ts.D1, ts.D2, ts.SSQTL);
    if (i2 == 0) {
      // One unexplained line fixes one unknown, which suffices only for an oblique zone, where
      // just B is missing.
      if (Z >= ts.D1)
        call.case1(X, Y, Z, i1);
      else
        mess(io, 1, no_index);
      continue;
    }
    const int i3 = iserch(Q, X, Y, Z, i2 + 1, ts.USE, ts.D1, ts.D2, ts.SSQTL);
    if (i3 == 0) {
      mess(io, 1, no_index);
      continue;
    }
    const int three[3] = {i1, i2, i3};
    if (Z > ts.D1) {
      call.case1(X, Y, Z, i1);
    } else {
      // A rectangular zone may be either plane containing the unique axis b, so it is tried as hk0
      // and as 0kl; both leave two unknowns, solved from pairs of the three lines.
      call.case2(X, Y, three);
      call.case3(X, Y, three);
    }
  }
  mess(io, 1, ffmt("(1X,A)", " END OF MONOCLINIC DOMINANT ZONE TEST "));
}

}  // namespace plinnar
