// The lattices of Seraphy: the standard form of a reciprocal lattice (norm3),
// its direct cell with Z and the calculated density (untcel), and the merged
// list of observed and calculated lines (listm).
#include <algorithm>
#include <cmath>
#include <utility>

#include "indexing/zones/seraphy.h"

namespace seraphy {

namespace {

// Works on the current lattice record, whose first six values are the reciprocal Q coefficients A
// to F and whose next four are lines indexed, merit, type and pedigree. One part reduces the
// coefficients to a standard setting, one turns them into a direct cell, and one indexes the
// observed lines with them and improves them by least squares on theta. The refinement rests on
// that standard setting, because it takes a lone cross term to be E and a pair to be D and E. The
// candidate arrays have two layouts: five slots per observed line while refining, and one plain
// list while a line list is made. The cell conversion overwrites the coefficients, so whatever
// needs them afterwards must keep a copy.
constexpr int max_norm3_stages = 50;

// Q of the lattice vector m a* + n b* + p c*.
float q_of(const float* L, int m, int n, int p) {
  const float fm = static_cast<float>(m), fn = static_cast<float>(n), fp = static_cast<float>(p);
  return fm * fm * L[1] + fn * fn * L[2] + fp * fp * L[3] + fn * fp * L[4] + fm * fp * L[5] + fm * fn * L[6];
}

}  // namespace

// Runs as a small state machine: stage 1 reduces pairs of axes, stage 2 replaces the axes by the
// shortest independent vectors, and stage 3 settles the setting. A stage that alters the lattice
// sends it back to stage 1, so the normal exit is reached only after stages 1 and 2 have both left
// the coefficients as they were.
void norm3(seraphy_state& st) {
  float* L = st.lines.work;  // L[1..6] = A, B, C, D, E, F
  // These are references into the record, so an assignment changes the lattice at once. Steps that
  // still need the old values must save them first.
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
  // Compares with the coefficients at the previous call and then takes the present ones as the new
  // reference, so each call answers for the time since the last one. The threshold of 0.1 on the
  // summed differences keeps rounding from causing another round.
  auto changed = [&] {
    float s = 0;
    for (int k = 1; k <= 6; ++k) s += std::fabs(L[k] - copy[k]);
    for (int k = 1; k <= 6; ++k) copy[k] = L[k];
    return s > 0.1f;
  };
  // A cross term within q_equal counts as a right angle. Exact zeros matter, since stage 3 and the
  // refinement choose their case by comparing with 0.
  auto zero_small = [&] {
    for (int k = 4; k <= 6; ++k)
      if (std::fabs(L[k]) <= qe) L[k] = 0;
  };
  // Only A is cleared as the mark of rejection; the other coefficients keep whatever they held at
  // that moment.
  auto throw_out = [&] { A = 0; };
  line(" LATTICE IS");
  enum { stage1, stage2, stage3 } stage = stage1;
  for (int stages = 1;; ++stages) {
    // The count covers every stage run, repeats included, so a lattice that flips between two
    // settings cannot loop for ever.
    if (stages > max_norm3_stages) {
      // A lattice that does not settle is thrown out like an impossible one.
      throw_out();
      return;
    }
    if (stage == stage1) {
      // Each pass renames the axes cyclically (a, b, c become b, c, a) and then treats the new a
      // and c with their cross term E. Three passes handle the three pairs and bring the names
      // back to their places, which lets changed() compare coefficient by coefficient.
      for (int pass = 0; pass < 3; ++pass) {
        const float a = A, b = B, c = C, d = D, e = E, f = F;
        A = b, B = c, C = a, D = e, E = f, F = d;
        // An axis whose Q lies under abc_min rules the lattice out. The rotation brings another
        // axis to B on each pass.
        if (B < amin) {
          throw_out();
          return;
        }
        // Turning c* round flips D and E, and turning a* round flips E and F. After both lines D
        // and E are not negative, and F carries the remaining sign.
        if (D <= 0) D = -D, E = -E;
        if (E <= 0) E = -E, F = -F;
        // Equal A and C make a rhombus, whose diagonals are at right angles. The half diagonals
        // (a*+c*)/2 and (a*-c*)/2 become the new axes, which gives a centred cell with E = 0. For
        // A = C = 100 and E = 40 the new A is 240/4 = 60 and the new C is 60 - 20 = 40.
        if (std::fabs(A - C) <= qe && E >= qe) {
          A = (A + C + E) / 4.0f;
          C = A - E / 2.0f;
          F = (D + F) / 2.0f;
          // F already holds its new value here, so this is half the old difference of D and F.
          // With E at 0 the sign of D is free, because turning c* round changes only D and E.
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
        // The same step with the parts of a* and c* exchanged: c* is halved and a* loses half of
        // the old c*.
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
            // Q is the same for a vector and its opposite, so only one of each pair may stay in
            // the table. In the layer p = 0 the entries with n <= 0 are blocked by a huge value,
            // and (1,0,0) is put back after the loops, which leaves 13 vectors.
            if (p == 0 && n <= 0) {
              QT[m + 1][n + 1][p] = 1.0e6f;
              continue;
            }
            const float q = q_of(L, m, n, p);
            // A real lattice has no negative Q; the margin of 0.1 allows for rounding.
            if (q < -0.1f) {
              throw_out();
              return;
            }
            QT[m + 1][n + 1][p] = q;
          }
      QT[2][1][0] = A;
      int u[3][3]{};
      // Takes the shortest vector left, stores its indices as row t of u and blocks its entry so
      // that the next call finds another. Among equal values the first in loop order wins. False
      // means that the table is used up.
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
      // The determinant of the three index triples; 0 means that they lie in one plane and cannot
      // span the lattice.
      auto det = [&] {
        return u[0][0] * (u[1][1] * u[2][2] - u[1][2] * u[2][1]) - u[0][1] * (u[1][0] * u[2][2] - u[1][2] * u[2][0]) +
               u[0][2] * (u[1][0] * u[2][1] - u[1][1] * u[2][0]);
      };
      if (!pick(0) || !pick(1) || !pick(2)) {
        throw_out();
        return;
      }
      // Two different table entries are not parallel, so the first two picks can stay and only the
      // third is exchanged. After (1,0,0) and (0,1,0), for instance, (1,1,0) is refused and the
      // next shortest is tried.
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
              // A form can pass the test with indices up to 1 and still turn negative at 2, so the
              // wider range is checked before the new axes are accepted.
              throw_out();
              return;
            }
      // Q of u(i) + u(j) or u(i) - u(j). The two differ by twice the cross term of the pair, so
      // half their difference is the new coefficient: with Q values 30 and 50 and a cross term of
      // 10 they are 90 and 70, and (90 - 70)/2 = 10.
      auto QV = [&](int i, int sgn, int j) {
        return q_of(L, u[i][0] + sgn * u[j][0], u[i][1] + sgn * u[j][1], u[i][2] + sgn * u[j][2]);
      };
      // The shortest vector becomes b*, the second a* and the third c*. The results go to
      // temporaries first, because q_of still reads the old coefficients for each of them.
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
    // The number of cross terms left after the small ones were cleared selects the case; with none
    // the lattice is taken as it stands.
    const int terms = (D != 0) + (E != 0) + (F != 0);
    if (terms == 1) {
      // The steps that follow look at E alone, so the single cross term has to be moved there from
      // D or F.
      if (D != 0) wissel(st, 1, 2);
      if (F != 0) wissel(st, 3, 2);
      if (A > C) wissel(st, 1, 3);
      // With D and F at 0, turning one axis round changes nothing but the sign of E.
      E = std::fabs(E);
      // Here c* - a* is shorter than c*, so it replaces it. For A = 40, C = 100 and E = 50 the new
      // C is 90 and the new E is 30, and the reduction starts again with them.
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
      // Q(1,1,-1) is A + B + C - D - E + F, so this sum is 0 when that vector has the same Q as
      // c*. The new a* is then (a*+b*)/2 and the new c* is (a*-b*)/2: with A = 60, B = 50 and F =
      // -10 they get 25 and 30, and E becomes 5.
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

// Goes from reciprocal lengths and cosines to the direct angles, then to the axes and the volume.
// A, B and C must be positive, so a lattice rejected with lat(1) = 0 must not come here: it would
// divide by zero. The record is overwritten in place, and a second call would take the cell for Q
// coefficients.
void untcel(seraphy_state& st, float& WMOL, float& DOBS, float& volume, int report) {
  float* L = st.lines.work;
  const float as = std::sqrt(L[1]), bs = std::sqrt(L[2]), cs = std::sqrt(L[3]);
  const float cas = L[4] / (2.0f * bs * cs), cbs = L[5] / (2.0f * as * cs), cgs = L[6] / (2.0f * as * bs);
  const float sas = std::sqrt(1.0f - cas * cas), sbs = std::sqrt(1.0f - cbs * cbs), sgs = std::sqrt(1.0f - cgs * cgs);
  const float ca = (cbs * cgs - cas) / (sbs * sgs), cb = (cas * cgs - cbs) / (sas * sgs),
              cg = (cas * cbs - cgs) / (sas * sbs);
  const float sa = std::sqrt(1.0f - ca * ca), sb = std::sqrt(1.0f - cb * cb), sg = std::sqrt(1.0f - cg * cg);
  // The volume of the cell divided by a*b*c, which serves the axes first and then the volume
  // itself.
  const float s = sa * sb * sgs;
  // The factor 100 comes from Q = 10000/d**2, where the square root of Q is 100/d. At right angles
  // A = 400 gives a root of 20 and an axis of 5 Angstrom.
  const float a = 100.0f * sa / (s * as), b = 100.0f * sb / (s * bs), c = 100.0f * sg / (s * cs);
  // The arc cosine written with the arc tangent: a cosine of 0 gives 90 degrees, and a cosine of
  // -0.5 with a sine of 0.866 gives 90 + 30 = 120.
  auto deg = [](float co, float si) { return 90.0f - 57.29578f * std::atan(co / si); };
  L[1] = a, L[2] = b, L[3] = c;
  L[4] = deg(ca, sa), L[5] = deg(cb, sb), L[6] = deg(cg, sg);
  volume = s * a * b * c;
  if (report == 0) return;
  // With a report the volume takes the place of the number of lines indexed in the record, so that
  // count is lost to later readers.
  st.lines.lat_lines_indexed() = volume;
  put(st, unit::out, ffmt("(1X,6F9.3,F12.2)", L[1], L[2], L[3], L[4], L[5], L[6], volume));
  if (WMOL < 0.1f) return;
  // The density of a cell holding one formula unit, from the mass in g/mol and the volume in cubic
  // Angstrom. WMOL = 100 and a volume of 200 give 100/120.5 = 0.830.
  const float d1 = WMOL / (0.6025f * volume);
  if (DOBS >= 0.1f) {
    // Starts from the nearest whole number of units and tries its neighbours. With DOBS = 2.5 and
    // d1 = 0.830 the ratio is 3.01, so Z from 2 to 5 is tried and 3 wins.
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

// Needs the calculated lines as a plain list from index 0, q_obs in ascending order, and the
// n_cand counts left by an earlier refinement cycle, from which it tells the unindexed lines.
void listm(seraphy_state& st) {
  auto& ls = st.linstr;
  auto& p = st.parms;
  // The candidate arrays hold 200 entries, so a larger count is cut to what can be stored.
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
  // The window takes one line per call without a line end, while the listing texts carry theirs.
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
  // Observed lines are counted from 1 and calculated ones from 0, as their arrays are laid out.
  int i = 1, j = 0;
  float prev = 0;
  // Must be called before the line is written, since the blank line belongs above it. Both kinds
  // of line share prev, so the distance is to the line printed last, whichever kind it was.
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
      // The smaller Q goes first, and on equal values the calculated line stands above the
      // observed one. When one list is used up the other runs out alone.
      calc = !(j >= nc || ls.cand_q[j] > st.lines.q_obs[i]);
    }
    if (calc) {
      const float Q = ls.cand_q[j];
      // The sine of theta, from sin(theta) = WAVEL/(2d) and d = 100/sqrt(Q). It is held at 1
      // because a line beyond the reach of the wavelength would put a negative number under the
      // root below.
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
      // The corrected angle is printed, so the Q shown can differ from the q_obs that decided the
      // place of the line in the list.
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


// LATTICE REFINEMENT

namespace {

// With 40 lines this fills the 200 elements of the candidate arrays exactly; a larger value needs
// larger arrays.
constexpr int max_cand = 5;
int cand_at(int i, int j) { return (j - 1) * max_lines + (i - 1); }  // line i, candidate j (column-major 40 x 5)

}  // namespace

// The reciprocal lattice in layers of constant l (the test display): h up the
// page, k across it, Q of each point and an X where it falls in the window of an
// observed line.
static void print_layers(seraphy_state& st, const float* lat, float qmax) {
  // Relies on the theta windows set by the last refinement cycle. The caps of 8, 13 and 4 limit
  // the size of the display, and negative h is shown only when a cross term makes it differ from
  // positive h.
  const auto& th = st.thetas;
  const int hmax = std::min(8, static_cast<int>(std::lround(std::sqrt(qmax / lat[1])))),
            kmax = std::min(13, static_cast<int>(std::lround(std::sqrt(qmax / lat[2])))),
            lmax = std::min(4, static_cast<int>(std::lround(std::sqrt(qmax / lat[3]))));
  const bool oblique = lat[4] != 0 || lat[5] != 0 || lat[6] != 0;
  for (int l = 0; l <= lmax; ++l) {
    put(st, unit::out, ffmt("(/,' LAYER L =',I3,'   *H* UP THE PAGE,  *K* ACROSS THE PAGE')", l));
    for (int h = oblique ? -hmax : 0; h <= hmax; ++h) {
      int pos = 0;
      for (int k = 0; k <= kmax; ++k) {
        ++pos;
        const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
        const float Q = fh * fh * lat[1] + fk * fk * lat[2] + fl * fl * lat[3] + fk * fl * lat[4] + fh * fl * lat[5] +
                        fh * fk * lat[6];
        if (Q > qmax) break;
        wrisp(st, pos, Q, 0);
        // The origin has Q = 0 and is no line, so it is printed but not compared with the windows.
        if (Q < 1.0f) continue;
        const float tc = tetcal(st, Q);
        for (int i = 1; i <= st.linstr.n_use; ++i)
          if (th.theta_low[i] <= tc && tc <= th.theta_high[i]) {
            wrisp(st, pos, Q, 1);
            break;
          }
      }
      wrisp(st, pos, 0.0f, 2);
    }
  }
}

// Each cycle lists the reflections of the current lattice, assigns them to the observed lines by
// theta windows, and solves one least squares step for the coefficients. Afterwards the lines
// indexed and the merit are written to the record, and the lattice type too on a first refinement.
// The count read at entry decides how the call behaves: up to 0.9 the type is still to be found,
// and from 1 on the known type suppresses reflections.
void refine(seraphy_state& st, int cycles, int all_lines, int table, int layers, int listing) {
  auto& L = st.lines;
  auto& p = st.parms;
  auto& c = st.consts;
  auto& th = st.thetas;
  auto& ls = st.linstr;
  auto& n_cand = st.hisym.n_cand;
  float* lat = L.work;
  // Rebuilt from the measured angles on entry, so the total shift in theta_zero is applied once
  // and not on top of earlier corrections.
  for (int i = 1; i <= L.n_lines; ++i) th.theta_corr[i] = th.theta_obs[i] - th.theta_zero;
  if (p.print_test)
    put(st, unit::out, std::string("  \n") + ffmt("(' AT ENTERING REFINE, CEL= ',6F10.3,4F8.2)", lat[1], lat[2], lat[3], lat[4],
                                      lat[5], lat[6], lat[7], lat[8], lat[9], lat[10]));
  mess(st, "");
  const int type = static_cast<int>(std::lround(L.lat_type()));
  const float q20 = p.q_high[20];
  ls.n_use = all_lines ? L.n_lines : 20;
  const float qmax = p.q_high[ls.n_use] + 1.0f;
  const bool first = L.lat_lines_indexed() <= 0.9f;
  const bool absences = L.lat_lines_indexed() >= 1.0f;
  // The small start value keeps the divisor of the merit above zero when the fit is perfect.
  float sumdiff = 0.001f;
  int centring[6][max_lines + 2];
  for (int cyc = 1; cyc <= cycles; ++cyc) {
    // Repeated in each cycle, since the last step may have brought a cross term close to zero; the
    // term then drops out of the parameters counted next.
    for (int k = 4; k <= 6; ++k)
      if (std::fabs(lat[k]) <= p.q_equal) lat[k] = 0;
    const int npar = 3 + (lat[4] != 0) + (lat[5] != 0) + (lat[6] != 0);
    const int nls = npar + (st.hisym.refine_zero ? 1 : 0);
    for (auto& row : centring)
      for (int& v : row) v = 0;
    // A listing run keeps the counts of the cycle before, because listm uses them to mark the
    // unindexed lines.
    if (!listing)
      for (int& v : n_cand) v = 0;
    // TOLG is in degrees two-theta, hence the half. The window narrows from cycle to cycle: with
    // five cycles it is 5, 4, 3, 2 and then 1 times the basic width, so a rough lattice can still
    // catch its lines at the start.
    const float w = p.TOLG * 0.5f * c.rad_per_deg * static_cast<float>(cycles - cyc + 1);
    for (int i = 1; i <= ls.n_use; ++i) {
      th.theta_high[i] = th.theta_corr[i] + w;
      th.theta_low[i] = th.theta_corr[i] - w;
    }
    ls.n_calc = 0;
    ls.N20 = 0;
    const int hmax = static_cast<int>(std::lround(std::sqrt(qmax / lat[1])));
    const int kmax = static_cast<int>(std::lround(std::sqrt(qmax / lat[2])));
    const int lmax = static_cast<int>(std::lround(std::sqrt(qmax / lat[3])));
    for (int k = 0; k <= kmax + 1; ++k) {
      // Index triples that are opposite or equivalent by symmetry share one Q and must be counted
      // once. With at most one cross term h need not go negative, and without cross terms l need
      // not either; otherwise only the first row or plane is halved.
      const int hmin = (k == 0 || npar < 5) ? 0 : -(hmax + 1);
      for (int h = hmin; h <= hmax + 1; ++h) {
        const int lmin = (npar == 3 || (h == 0 && (k == 0 || npar == 4))) ? 0 : -(lmax + 1);
        for (int l = lmin; l <= lmax + 1; ++l) {
          const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
          const float Q = fh * fh * lat[1] + fk * fk * lat[2] + fl * fl * lat[3] + fk * fl * lat[4] + fh * fl * lat[5] +
                          fh * fk * lat[6];
          // Leaves out the origin, whose Q is 0, and whatever lies beyond the last line in use.
          if (Q < 1.0f || Q >= qmax) continue;
          if (absences) {
            bool keep;
            // Keeps the reflections that the centring allows; the default case serves type 1.
            // Comparing the remainder with 0 also works for negative sums, since -3 % 2 is -1.
            switch (type) {
              case 2: keep = (h + l) % 2 == 0; break;
              case 3: keep = (h + k) % 2 == 0; break;
              case 4: keep = (h + k + l) % 2 == 0; break;
              case 5: keep = (h + k) % 2 == 0 && (k + l) % 2 == 0; break;
              case 6: keep = true; break;
              case 7: keep = false; break;
              default: keep = (k + l) % 2 == 0; break;
            }
            if (!keep) continue;
          }
          if (Q < q20) ++ls.N20;
          ++ls.n_calc;
          if (listing) {
            // Storing stops at 200 while the count goes on, so the true total stays known.
            if (ls.n_calc <= 200) {
              ls.cand_h[ls.n_calc - 1] = h;
              ls.cand_k[ls.n_calc - 1] = k;
              ls.cand_l[ls.n_calc - 1] = l;
              ls.cand_q[ls.n_calc - 1] = Q;
            }
            continue;
          }
          const float tc = tetcal(st, Q);
          // A reflection can fall in the windows of several observed lines. From its second use on
          // it is stored with l + 1000, which the least squares below undoes: l = -3 is stored as
          // 997, is above 900, and becomes -3 again.
          bool before = false;
          for (int i = 1; i <= ls.n_use; ++i) {
            // Windows below the angle are skipped and the first one above it ends the search,
            // which relies on the corrected angles being in ascending order.
            if (th.theta_high[i] < tc) continue;
            if (th.theta_low[i] > tc) break;
            // On a first refinement this notes, for each observed line, which centring conditions
            // its reflections obey. It counts those beyond the fifth candidate too.
            if (first) {
              const bool cond[6] = {false, (k + l) % 2 == 0, (h + l) % 2 == 0, (h + k) % 2 == 0, (h + k + l) % 2 == 0,
                                    (h + k) % 2 == 0 && (k + l) % 2 == 0};
              for (int t = 1; t <= 5; ++t)
                if (cond[t]) ++centring[t][i];
            }
            if (n_cand[i] < max_cand) {
              const int at = cand_at(i, ++n_cand[i]);
              ls.cand_h[at] = h;
              ls.cand_k[at] = k;
              ls.cand_l[at] = before ? l + 1000 : l;
              ls.cand_q[at] = Q;
            }
            before = true;
          }
        }
      }
    }
    if (listing) {
      // listm may see only the stored entries, but refpar reports the full total, so the count is
      // put back. The return comes before the least squares, and no refinement step is taken on a
      // listing run.
      const int keep = ls.n_calc;
      ls.n_calc = std::min(keep, 200);
      listm(st);
      ls.n_calc = keep;
      return;
    }
    // Least squares on theta.
    sumdiff = 0.001f;
    if (table) put(st, unit::out, "  \n TWOTHETA     D       Q       H    K    L\n");
    float Nf[49]{}, Rf[7]{};
    for (int i = 1; i <= ls.n_use; ++i) {
      const float so = std::sin(th.theta_corr[i]) / c.wave_200;
      const float Qo = so * so;
      if (table) {
        std::string l = ffmt("(1X,F8.2,F8.3,F9.1,'    *OBSERVED**   ',A2)", th.theta_corr[i] * c.deg2t_per_rad,
                             100.0f / std::sqrt(Qo), Qo, st.charcm.intensity[i]);
        if (n_cand[i] == 0) {
          l.pop_back();
          l += "  NOT INDEXED\n";
        }
        put(st, unit::out, "  \n" + l);
      }
      // A line without a candidate adds nothing to the equations or to the sum of differences.
      if (n_cand[i] == 0) continue;
      float dmin = 1000.0f, su = 0;
      float u[max_cand + 1];
      for (int j = 1; j <= n_cand[i]; ++j) {
        const float d = std::fabs(Qo - ls.cand_q[cand_at(i, j)]);
        dmin = std::min(dmin, d);
        // The difference is capped at 9 because exp(-81), about 7e-36, can still be held in single
        // precision. The sum of the weights thus stays above zero even when each candidate is far
        // off.
        const float m = std::min(d, 9.0f);
        u[j] = std::exp(-m * m);
        su += u[j];
      }
      // Only the first 20 observed lines enter the merit, even when the refinement uses all of
      // them.
      if (i <= 20) sumdiff += dmin;
      for (int j = 1; j <= n_cand[i]; ++j) {
        const int at = cand_at(i, j);
        const float Qj = ls.cand_q[at];
        const float tc = tetcal(st, Qj);
        const int h = ls.cand_h[at], k = ls.cand_k[at];
        const bool marked = ls.cand_l[at] > 900;
        const int l = marked ? ls.cand_l[at] - 1000 : ls.cand_l[at];
        if (table) {
          std::string t = ffmt("(1X,F8.2,F8.3,F9.1,3I5)", tc * c.deg2t_per_rad, 100.0f / std::sqrt(Qj), Qj, h, k, l);
          if (marked) {
            t.pop_back();
            t += "   HKL-COMBINATION WAS USED BEFORE\n";
          }
          put(st, unit::out, t);
        }
        // The shares of one observed line add up to 1, so a line with five candidates pulls no
        // harder than a line with one. Differences of 0 and 1 give weights of 1 and 0.368, and
        // shares of 0.73 and 0.27.
        const float g = su > 0 ? u[j] / su : 0.0f;
        const float r = th.theta_corr[i] - tc;
        // The change of theta with Q/10000, from sin(theta)**2 = WAVEL**2 * Q/40000. This scale is
        // why the solution is multiplied by 10000 when it is added to the coefficients.
        const float f = c.wave_sq_4 / std::sin(2.0f * tc);
        const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
        // The order is A, B, C, E, D, F, not that of the record. With four parameters the cross
        // term is thus E, and with five they are E and D, which fits the setting norm3 leaves.
        float d[8] = {0, fh * fh * f, fk * fk * f, fl * fl * f, fh * fl * f, fk * fl * f, fh * fk * f, 0};
        // A zero shift moves each angle by the same amount, so its derivative is 1. It takes the
        // place just after the lattice parameters in use, over a derivative that is not refined in
        // this case.
        if (st.hisym.refine_zero) d[nls] = 1.0f;
        for (int m = 1; m <= nls; ++m) {
          Rf[m - 1] += g * r * d[m];
          for (int n = 1; n <= nls; ++n) Nf[(n - 1) * 7 + (m - 1)] += g * d[m] * d[n];
        }
      }
    }
    float det = 0;
    int Lw[7], Mw[7];
    // minv expects the nls x nls matrix without gaps, while it was summed with a leading dimension
    // of 7. It is packed before the inversion and spread out again after it, since the product
    // below uses the wide layout.
    array(2, nls, nls, 7, 7, Nf, Nf);
    minv(Nf, nls, det, Lw, Mw);
    array(1, nls, nls, 7, 7, Nf, Nf);
    // A singular matrix leaves the lattice and the zero shift as they are, and the next cycle
    // tries again with a narrower window.
    if (std::fabs(det) >= 1.0e-30f) {
      float x[8]{};
      for (int m = 1; m <= nls; ++m)
        for (int n = 1; n <= nls; ++n) x[m] += Nf[(n - 1) * 7 + (m - 1)] * Rf[n - 1];
      // Parameters in the order A, B, C, E, D, F.
      static const int slot[7] = {0, 1, 2, 3, 5, 4, 6};
      // The table of slots turns the order of the equations back into that of the record, so the
      // fourth unknown goes to lat(5), which is E.
      for (int m = 1; m <= npar; ++m) lat[slot[m]] += 10000.0f * x[m];
      if (st.hisym.refine_zero) {
        const float dz = x[nls];
        th.theta_zero += dz;
        // All observed lines are shifted, including those beyond n_use, so that a later run on all
        // lines starts from consistent angles.
        for (int i = 1; i <= L.n_lines; ++i) th.theta_corr[i] -= dz;
        if (p.print_test)
          put(st, unit::out, ffmt("(1X,'ZEROSHIFT IS',F10.4,' CELL IS NOW:',/,6F9.2,4F5.0)", dz * c.deg2t_per_rad, lat[1],
                                  lat[2], lat[3], lat[4], lat[5], lat[6], lat[7], lat[8], lat[9], lat[10]));
      }
    } else if (p.print_test) {
      put(st, unit::out, ffmt("(1X,14X,'MATRIX IS SINGULAR ')"));
    }
  }
  if (layers) print_layers(st, lat, qmax);
  // The zero correction, with the sign it has: enter it with the opposite sign to remove it.
  if (table && st.hisym.refine_zero) {
    const std::string l = std::string("  \n") + ffmt("(' ZEROSHIFT IS ',F10.4,'  DEGREES TWOTHETA')", th.theta_zero * c.deg2t_per_rad);
    put(st, unit::out, l);
    put(st, unit::sum, l);
  }
  int count = 0, i20 = 0;
  for (int i = 1; i <= ls.n_use; ++i) {
    i20 = i;
    if (n_cand[i] > 0 && ++count == 20) break;
  }
  ls.X20 = i20 - count;
  // A centring is accepted when at least as many of the first 20 lines have a reflection obeying
  // it as there are lines indexed. Later types overrule earlier ones, so type 5, whose condition
  // includes those of types 1 to 3, wins over them; type 6 remains when none fits.
  if (first) {
    int ct[6]{};
    for (int t = 1; t <= 5; ++t)
      for (int i = 1; i <= 20; ++i)
        if (centring[t][i] > 0) ++ct[t];
    float type_new = 6;
    for (int t = 1; t <= 5; ++t)
      if (count <= ct[t]) type_new = static_cast<float>(t);
    L.lat_type() = type_new;
  }
  // Storing the count also ends the first stage: from a count of 1 the next call applies the
  // absences of the type just found.
  L.lat_lines_indexed() = static_cast<float>(count);
  // Q of the last line counted, divided by twice the mean difference in Q and by N20. For 20
  // lines, Q = 1000, N20 = 25 and a sum of differences of 4 this is 20000/(2 * 25 * 4) = 100.
  L.lat_merit() = ls.N20 > 0 && i20 > 0
                      ? static_cast<float>(count) * L.q_obs[i20] / (2.0f * static_cast<float>(ls.N20) * sumdiff)
                      : 0.0f;
  if (p.print_test)
    put(st, unit::out, ffmt("(1X,' AT END OF SUBROUTINE REFINE, CEL =  ',/,6F9.2,F9.0,F9.1,2F9.0)", lat[1], lat[2],
                            lat[3], lat[4], lat[5], lat[6], lat[7], lat[8], lat[9], lat[10]));
}

// The lines indexed in the record choose the path before all_lines is looked at, so a lattice with
// a count of at most 1 gets the silent first refinement even when all lines are asked for.
void refpar(seraphy_state& st, int& solution_nr, int& all_lines) {
  auto& L = st.lines;
  const float* r = L.work;
  auto record = [&] {
    return ffmt("(1X,6F9.2,F9.0,F9.1,2F9.0)", r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10]);
  };
  auto block = [&] {
    put(st, unit::out, ffmt("(2/,' RECIPROCAL LATTICE CONSTANTS AFTER REFINEMENT',/,1X,6F9.2,/,"
                                     "' LINES INDEXED',F4.0,'   FIGURE OF MERIT',F5.1,'    LATTICE TYPE',F4.0,"
                                     "'    PEDIGREE',F5.0,/,1X,A80,'   SOLUTION NR',I3)",
                                     r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], st.charcm.title,
                                     solution_nr));
  };
  if (L.lat_lines_indexed() <= 1.0f) {
    refine(st, 5, 0, 0, 0, 0);
    return;
  }
  if (all_lines == 0) {
    // Two silent cycles come first, so that the table printed by the next call shows a settled
    // lattice.
    refine(st, 2, 0, 0, 0, 0);
    put(st, unit::out, ffmt("(3/,10X,A80,20X,'SOLUTION NR',I3,/,40('---'))", st.charcm.title, solution_nr));
    put(st, unit::out, record());
    refine(st, 2, 0, 1, st.parms.print_test, 0);
    block();
    if (solution_nr <= st.parms.LIST) {
      // N20 comes from the refinement just done; a cell that predicts more than 100 lines in that
      // range gets a notice in place of the list.
      if (st.linstr.N20 <= 100) {
        refine(st, 1, 0, 0, 0, 1);
        block();
      } else {
        const std::string t = ffmt("(/,' THE NUMBER OF CALCULATED LINES (N20) IS ',I4,/,"
                                          "' NO LISTING IS PRINTED WHEN N20 IS MORE THAN 100 ')",
                                          st.linstr.N20);
        put(st, unit::out, t);
        put(st, unit::sum, t);
      }
    }
    return;
  }
  put(st, unit::out, ffmt("(3/,20X,A80,/,40('---'),/,' THE BEST SOLUTION IS NOW USED TO TRY AND INDEX AL','L LINES. ')",
                          st.charcm.title));
  // Three cycles as the refinement has always been called; the report line is kept as it stands.
  refine(st, 3, 1, 0, 0, 0);
  put(st, unit::out, ffmt("(' TWO CYCLES OF REFINEMENT WITH ALL LINES HAVE BEEN',' CARRIED OUT.                      "
                          "               ',/,' THE FIGURE OF MERIT IS  ',F7.1,/,"
                          "' THE NUMBER OF UNINDEXED LINES AMONG THE FIRST 20 ',' INDEXED LINES IS ',I3,'=X20',/,"
                          "' THE NUMBER OF LINES CALCULATED UP TO THE 20ST. IN','DEXED LINE IS  ',I3,'=N20',/,"
                          "' THE TOTAL NUMBER OF LINES CALCULATED IS  ',I4)",
                          L.lat_merit(), st.linstr.X20, st.linstr.N20, st.linstr.n_calc));
  // The limit grows with the data: 30 observed lines allow 120 calculated ones. Above it the
  // observed-line table is printed, which takes one more refinement cycle; otherwise the merged
  // list is made without a further step.
  if (st.linstr.n_calc > 4 * st.linstr.n_use) {
    put(st, unit::sum, ffmt("(/,' THE NUMBER OF CALCULATED LINES IS ',I3,/,"
                                   "' NO LISTING IS PRINTED IF THIS NUMBER IS GREATER THAN',/,"
                                   "' 4 * THE NUMBER OF OBSERVED LINES. ')",
                                   st.linstr.n_calc));
    refine(st, 1, 1, 1, 0, 0);
  } else {
    refine(st, 1, 1, 0, 0, 1);
  }
  put(st, unit::sum, ffmt("(/,' THERE ARE ',I2,' UNINDEXED LINES AMONGST THE',' FIRST 20 INDEXED LINES. ')",
                                 st.linstr.X20));
}

void format_9959(seraphy_state& st) {
  static const char* const box[] = {
      "",
      " *********************************************************************",
      " *                                                                   *",
      " * THIS PROGRAM GIVES A NUMBER OF SUGGESTIONS THAT MAY HELP YOU TO   *",
      " * FIND THE UNIT CELL THAT EXPLAINS YOUR EXPERIMENTAL DATA. HOWEVER  *",
      " *                                                                   *",
      " *     WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW     *",
      " *     W                                                       W     *",
      " *     W  IT IS ENTIRELY THE USERS RESPONSIBILITY TO DECIDE    W     *",
      " *     W  WHETHER ANY OF THE SUGGESTED UNIT CELLS IS THE       W     *",
      " *     W   CORRECT CELL.                                       W     *",
      " *     W                                                       W     *",
      " *     WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW     *",
      " *                                                                   *",
      " *********************************************************************",
  };
  for (const char* l : box) mess(st, l);
}

void format_9962(seraphy_state& st) {
  static const char* const box[] = {
      "",
      "",
      "****************************************************************************",
      "* THE OBSERVED POSITIONS OF THE DIFFRACTION LINES ARE CORRECTED HERE       *",
      "* WITH A  *ZERO-CORRECTION*, WHICH STANDS FOR THE SUM OF A REAL            *",
      "* ZEROPOINT ERROR PLUS A SPECIMEN  DISPLACEMENT ERROR PLUS A TRANSPARENCY  *",
      "* ERROR. THE CORRECTION IS A CONSTANT OVER THE 2THETA RANGE.               *",
      "****************************************************************************",
  };
  for (const char* l : box) mess(st, l);
}

}  // namespace seraphy
