// The lattices of Seraphy: the standard form of a reciprocal lattice (norm3),
// its direct cell with Z and the calculated density (untcel), and the merged
// list of observed and calculated lines (listm).
#include <algorithm>
#include <cmath>
#include <utility>

#include "indexing/zones/seraphy.h"

namespace seraphy {

namespace {

constexpr int max_norm3_stages = 50;

// Q of the lattice vector m a* + n b* + p c*.
float q_of(const float* L, int m, int n, int p) {
  const float fm = static_cast<float>(m), fn = static_cast<float>(n), fp = static_cast<float>(p);
  return fm * fm * L[1] + fn * fn * L[2] + fp * fp * L[3] + fn * fp * L[4] + fm * fp * L[5] + fm * fn * L[6];
}

}  // namespace

void norm3(seraphy_state& st) {
  float* L = st.lines.work;  // L[1..6] = A, B, C, D, E, F
  float& A = L[1];
  float& B = L[2];
  float& C = L[3];
  float& D = L[4];
  float& E = L[5];
  float& F = L[6];
  const float qe = st.parms.q_equal, amin = st.parms.abc_min;
  const bool test = st.parms.print_test != 0;
  float copy[7];
  for (int k = 1; k <= 6; ++k) copy[k] = L[k];
  auto line = [&](const char* head) {
    if (test) put(st, unit::out, ffmt("(A,6F8.1,F8.0)", head, A, B, C, D, E, F, st.lines.lat_merit()));
  };
  auto changed = [&] {
    float s = 0;
    for (int k = 1; k <= 6; ++k) s += std::fabs(L[k] - copy[k]);
    for (int k = 1; k <= 6; ++k) copy[k] = L[k];
    return s > 0.1f;
  };
  auto zero_small = [&] {
    for (int k = 4; k <= 6; ++k)
      if (std::fabs(L[k]) <= qe) L[k] = 0;
  };
  auto throw_out = [&] { A = 0; };
  line(" LATTICE IS");
  enum { stage1, stage2, stage3 } stage = stage1;
  for (int stages = 1;; ++stages) {
    if (stages > max_norm3_stages) {
      // A lattice that does not settle is thrown out like an impossible one.
      throw_out();
      return;
    }
    if (stage == stage1) {
      for (int pass = 0; pass < 3; ++pass) {
        const float a = A, b = B, c = C, d = D, e = E, f = F;
        A = b, B = c, C = a, D = e, E = f, F = d;
        if (B < amin) {
          throw_out();
          return;
        }
        if (D <= 0) D = -D, E = -E;
        if (E <= 0) E = -E, F = -F;
        if (std::fabs(A - C) <= qe && E >= qe) {
          A = (A + C + E) / 4.0f;
          C = A - E / 2.0f;
          F = (D + F) / 2.0f;
          D = std::fabs(D - F);
          E = 0;
        }
        if (std::fabs(E - A) <= qe) {
          A = A / 4.0f;
          C = C - A;
          F = F / 2.0f;
          D = std::fabs(D - F);
          E = 0;
        }
        if (std::fabs(E - C) <= qe) {
          C = C / 4.0f;
          A = A - C;
          D = D / 2.0f;
          F = std::fabs(F - D);
          E = 0;
        }
        zero_small();
      }
      line(" REDUCED   ");
      stage = changed() ? stage1 : stage2;
      continue;
    }
    if (stage == stage2) {
      // QT(m, n, p), m, n = -1..1, p = 0..1: index [m+1][n+1][p].
      float QT[3][3][2];
      for (int p = 0; p <= 1; ++p)
        for (int n = -1; n <= 1; ++n)
          for (int m = -1; m <= 1; ++m) {
            if (p == 0 && n <= 0) {
              QT[m + 1][n + 1][p] = 1.0e6f;
              continue;
            }
            const float q = q_of(L, m, n, p);
            if (q < -0.1f) {
              throw_out();
              return;
            }
            QT[m + 1][n + 1][p] = q;
          }
      QT[2][1][0] = A;
      int u[3][3]{};
      auto pick = [&](int t) {
        float best = 999990.0f;
        int bm = 0, bn = 0, bp = 0;
        bool any = false;
        for (int p = 0; p <= 1; ++p)
          for (int n = -1; n <= 1; ++n)
            for (int m = -1; m <= 1; ++m)
              if (QT[m + 1][n + 1][p] < best) {
                best = QT[m + 1][n + 1][p];
                bm = m, bn = n, bp = p;
                any = true;
              }
        if (!any) return false;
        QT[bm + 1][bn + 1][bp] = 1.0e6f;
        u[t][0] = bm, u[t][1] = bn, u[t][2] = bp;
        return true;
      };
      auto det = [&] {
        return u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) - u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
               u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
      };
      if (!pick(0) || !pick(1) || !pick(2)) {
        throw_out();
        return;
      }
      while (det() == 0)
        if (!pick(2)) {
          throw_out();
          return;
        }
      // The table over -2..2 with the current coefficients.
      for (int m = -2; m <= 2; ++m)
        for (int n = -2; n <= 2; ++n)
          for (int p = -2; p <= 2; ++p)
            if (q_of(L, m, n, p) < -0.1f) {
              throw_out();
              return;
            }
      auto QV = [&](int i, int sgn, int j) {
        return q_of(L, u[i][0] + sgn * u[j][0], u[i][1] + sgn * u[j][1], u[i][2] + sgn * u[j][2]);
      };
      const float nb = q_of(L, u[0][0], u[0][1], u[0][2]);
      const float na = q_of(L, u[1][0], u[1][1], u[1][2]);
      const float nc = q_of(L, u[2][0], u[2][1], u[2][2]);
      const float nd = (QV(0, 1, 2) - QV(0, -1, 2)) / 2.0f;
      const float nf = (QV(0, 1, 1) - QV(0, -1, 1)) / 2.0f;
      const float ne = (QV(2, 1, 1) - QV(2, -1, 1)) / 2.0f;
      A = na, B = nb, C = nc, D = nd, E = ne, F = nf;
      line(" REDUCED2  ");
      stage = changed() ? stage1 : stage3;
      continue;
    }
    // Stage 3: the standard form of the family.
    zero_small();
    const int terms = (D != 0) + (E != 0) + (F != 0);
    if (terms == 1) {
      if (D != 0) wissel(st, 1, 2);
      if (F != 0) wissel(st, 3, 2);
      if (A > C) wissel(st, 1, 3);
      E = std::fabs(E);
      if (E > A) {
        C = A + C - E;
        E = 2.0f * A - E;
        stage = stage1;
        continue;
      }
    } else if (terms >= 2) {
      if (terms == 2) {
        if (D == 0) wissel(st, 1, 3);
        else if (E == 0) wissel(st, 2, 3);
      }
      if (D < 0) D = -D, E = -E;
      if (E < 0) E = -E, F = -F;
      if (std::fabs(A + B + F - D - E) <= qe) {
        const float e = std::fabs(A - B) / 2.0f, a = (A + B + F) / 4.0f;
        const float b = C - a, c = a - F / 2.0f;
        A = a, B = b, C = c, D = 0, E = e, F = 0;
        stage = stage1;
        continue;
      }
    }
    line(" REDUCED3  ");
    return;
  }
}

void untcel(seraphy_state& st, float& WMOL, float& DOBS, float& volume, int report) {
  float* L = st.lines.work;
  const float as = std::sqrt(L[1]), bs = std::sqrt(L[2]), cs = std::sqrt(L[3]);
  const float cas = L[4] / (2.0f * bs * cs), cbs = L[5] / (2.0f * as * cs), cgs = L[6] / (2.0f * as * bs);
  const float sas = std::sqrt(1.0f - cas * cas), sbs = std::sqrt(1.0f - cbs * cbs), sgs = std::sqrt(1.0f - cgs * cgs);
  const float ca = (cbs * cgs - cas) / (sbs * sgs), cb = (cas * cgs - cbs) / (sas * sgs),
              cg = (cas * cbs - cgs) / (sas * sbs);
  const float sa = std::sqrt(1.0f - ca * ca), sb = std::sqrt(1.0f - cb * cb), sg = std::sqrt(1.0f - cg * cg);
  const float s = sa * sb * sgs;
  const float a = 100.0f * sa / (s * as), b = 100.0f * sb / (s * bs), c = 100.0f * sg / (s * cs);
  auto deg = [](float co, float si) { return 90.0f - 57.29578f * std::atan(co / si); };
  L[1] = a, L[2] = b, L[3] = c;
  L[4] = deg(ca, sa), L[5] = deg(cb, sb), L[6] = deg(cg, sg);
  volume = s * a * b * c;
  if (report == 0) return;
  st.lines.lat_lines_indexed() = volume;
  put(st, unit::out, ffmt("(1X,6F9.3,F12.2)", L[1], L[2], L[3], L[4], L[5], L[6], volume));
  if (WMOL < 0.1f) return;
  const float d1 = WMOL / (0.6025f * volume);
  if (DOBS >= 0.1f) {
    const int n = static_cast<int>(std::lround(DOBS / d1));
    float best = 1000.0f;
    for (int z = n - 1; z <= n + 2; ++z) {
      const float diff = std::fabs(DOBS - static_cast<float>(z) * d1);
      if (diff <= best) {
        best = diff;
        st.untcel_Z = z;
      }
    }
    put(st, unit::out, ffmt("(1X,'   Z=',I2,'   DX=',F7.4,'   DOBS=',F7.4)", st.untcel_Z,
                            static_cast<float>(st.untcel_Z) * d1, DOBS));
  } else {
    put(st, unit::out, ffmt("(1X,'   DCALC=Z*',F8.4)", d1));
  }
}

void listm(seraphy_state& st) {
  auto& ls = st.linstr;
  auto& p = st.parms;
  const int nc = std::min(ls.n_calc, 200);
  // 1. Ascending Q; among equal values the last one wins.
  for (int i = 0; i < nc; ++i) {
    float best = 1.0e6f;
    int at = i;
    for (int j = i; j < nc; ++j)
      if (ls.cand_q[j] <= best) {
        best = ls.cand_q[j];
        at = j;
      }
    std::swap(ls.cand_h[i], ls.cand_h[at]);
    std::swap(ls.cand_k[i], ls.cand_k[at]);
    std::swap(ls.cand_l[i], ls.cand_l[at]);
    std::swap(ls.cand_q[i], ls.cand_q[at]);
  }
  // 2. Headings.
  const char* heading = "   TWOTHETA       D       H   K   L     Q    ";
  put(st, unit::out, ffmt("(' LIST OF ALL OBSERVED AND CALCULATED LINES UP TO AND',' INCLUDING THE',I4,'ST.',/,"
                          "' IF THE TWOTHETAS DIFFER MORE THAN',F6.3,'  DEGREES, A BLANK LINE IS INSERTED. ')",
                          ls.n_use, p.TOLG));
  put(st, unit::out, std::string(heading) + "\n");
  put(st, unit::sum, ffmt("(3/,5X,16('***'),/,5X,'*   USE THE LIST TO FIND SYSTEMATIC ABSENCES   *',/,5X,16('***'),/,"
                          "/,' LIST OF ALL OBSERVED AND CALCULATED LINES UP TO THE',I4,'ST.',/,"
                          "' IF THE TWOTHETAS DIFFER MORE THAN',F6.3,'  DEGREES, ',/,' A BLANK LINE IS INSERTED. ',/)",
                          ls.n_use, p.TOLG));
  put(st, unit::sum, std::string(heading) + "\n");
  mess(st, "");
  mess(st, "");
  mess(st, "");
  mess(st, "     " + std::string(48, '*'));
  mess(st, "     *   USE THE LIST TO FIND SYSTEMATIC ABSENCES   *");
  mess(st, "     " + std::string(48, '*'));
  auto no_nl = [](std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  };
  mess(st, no_nl(ffmt("(A,I4,A)", " LIST OF ALL OBSERVED AND CALCULATED LINES UP TO THE", ls.n_use, "ST. ")));
  mess(st, no_nl(ffmt("(A,F6.3,A)", " IF THE TWOTHETAS DIFFER MORE THAN ", p.TOLG, " DEGREES")));
  mess(st, " A BLANK LINE IS INSERTED. ");
  mess(st, "");
  mess(st, "   TWOTHETA       D       H   K   L     Q");
  // 3. Merge.
  const int nu = std::min(ls.n_use, st.lines.n_lines);
  int i = 1, j = 0;
  float prev = 0;
  auto gap = [&](float tt) {
    if (tt - prev > p.TOLG) {
      put(st, unit::out, "\n");
      put(st, unit::sum, "\n");
      mess(st, "");
    }
    prev = tt;
  };
  for (;;) {
    bool calc;
    if (i > nu) {
      if (j >= nc) break;
      calc = true;
    } else {
      calc = !(j >= nc || ls.cand_q[j] > st.lines.q_obs[i]);
    }
    if (calc) {
      const float Q = ls.cand_q[j];
      float s = p.WAVEL / 200.0f * std::sqrt(Q);
      if (s > 1.0f) s = 1.0f;
      const float th = std::atan(s / std::sqrt(1.0f - s * s));
      const float tt = st.consts.deg2t_per_rad * th;
      const float d = 100.0f / std::sqrt(Q);
      gap(tt);
      const std::string l = ffmt("(' ',F10.3,F10.3,2X,3I4,F8.1)", tt, d, ls.cand_h[j], ls.cand_k[j], ls.cand_l[j], Q);
      put(st, unit::out, l);
      put(st, unit::sum, l);
      mess(st, no_nl(l));
      ++j;
    } else {
      const float th = st.thetas.theta_corr[i];
      const float tt = st.consts.deg2t_per_rad * th;
      const float d = p.WAVEL / (2.0f * std::sin(th));
      const float Q = (100.0f / d) * (100.0f / d);
      gap(tt);
      const bool unindexed = st.hisym.n_cand[i] == 0;
      const std::string l = unindexed ? ffmt("(' ',F10.3,F10.3,'     *OBSERVED',F8.1,5X,A2,'  XXXXXXXX')", tt, d, Q,
                                             st.charcm.intensity[i])
                                      : ffmt("(' ',F10.3,F10.3,'     *OBSERVED',F8.1,5X,A2)", tt, d, Q,
                                             st.charcm.intensity[i]);
      put(st, unit::out, l);
      put(st, unit::sum, l);
      std::string w = no_nl(ffmt("(' ',2F10.3,A14,F8.1,5X,A2)", tt, d, "     *OBSERVED", Q, st.charcm.intensity[i]));
      if (unindexed) w += "  XXXXXXXX";
      mess(st, w);
      ++i;
    }
  }
}

}  // namespace seraphy
