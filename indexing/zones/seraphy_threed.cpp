// Lattices from pairs of zones: the search for the missing cross term D of
// each combination (threed), and the lattice stage of a problem: compaction,
// normalisation, duplicates, the refine/normalise loop and the acceptance.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/parallel_runner.h"
#include "indexing/zones/seraphy.h"

namespace seraphy {

// Builds complete lattices from pairs of zones that share the row A, and cuts them down to an
// accepted list. threed counts, for a combination, which values of the cross term D put calculated
// positions on observed lines, and writes up to four candidates from the combination's row onward.
// lattice_stage compacts and normalises these rows, marks twins, and lets refine_row refine the
// rest on private copies of the state through for_rows_in_order. The roster is the shared table;
// its combinations must stand at rows 4, 8, 12 and so on before threed runs.
void threed(seraphy_state& st) {
  auto& t = st.temres;
  auto& p = st.parms;
  auto& L = st.lines;
  // D is counted in cells of TOL3/6, so a window of six cells spans one TOL3. F3 turns Q into
  // cells and w turns cells back: TOL3 = 3 gives F3 = 2 and w = 0.5.
  const float F3 = 6.0f / p.TOL3;
  const float w = p.TOL3 * (1.0f / 6.0f);
  if (p.print_test) put(st, unit::out, ffmt("('0TEST OUTPUT FROM  ** THREED ** ','THE FACTOR F3=',F6.3)", F3));
  int prev = 0;
  // Combinations stand four rows apart because up to four D values are written from r onward; the
  // second limit keeps r + 3 inside the roster.
  for (int r = 4; r <= t.n_combos && r <= roster_rows - 3; r += 4) {
    const int code = static_cast<int>(std::lround(t.ros(r, 8)));
    const float A = t.ros(r, 1), B = t.ros(r, 2), C = t.ros(r, 3), E = t.ros(r, 5), F = t.ros(r, 6);
    // With Q = hhA + kkB + llC + klD + hlE + hkF, a real lattice needs D between (EF - s)/2A and
    // (EF + s)/2A, where s is the root of this product. A negative or NaN product gives no such
    // range and the row is skipped.
    const float prod = (4.0f * A * B - F * F) * (4.0f * A * C - E * E);
    if (!(prod >= 0.0f) || !(A > 0.0f)) {
      prev = code;
      continue;
    }
    const float s = std::sqrt(prod);
    // Dividing by 2.05 instead of 2 stops just short of the D at which the cell collapses. A = 50,
    // B = C = 100, E = F = 0 gives s = 20000 and, with F3 = 2, LIMH = 390.
    const int LIMH = static_cast<int>(std::min(2500L, std::lround((s - E * F) / (2.05f * A) * F3)));
    if (p.print_test)
      put(st, unit::out, ffmt("(' ZONE COMBINATION ',I2,3F8.2,5X,'XXX',2F8.2,2X,'LIMH=',I4)", code, A, B, C, E, F, LIMH));
    for (int& v : st.countm.store) v = 0;
    auto lc = [&st](int b) -> int& { return st.countm.lattice_counts(b); };
    float SOM[11]{};
    int ISOM[11]{};
    int count = 1;
    int T = L.n_lines / 10 + 4;
    // When E and F are practically zero, D and -D describe the same lattice, so the histogram is
    // folded to |D| and negative h and k are not needed.
    const bool rect = std::fabs(E) + std::fabs(F) <= 1.0f;
    int plo, phi;
    if (rect) {
      for (int l = 1; l <= 2; ++l)
        for (int k = 1; k <= 2; ++k)
          for (int h = 0; h <= 2; ++h) {
            const float Q0 = static_cast<float>(h * h) * A + static_cast<float>(k * k) * B + static_cast<float>(l * l) * C;
            for (int i = 1; i <= L.n_lines; ++i) {
              const float x = F3 / static_cast<float>(k * l) * std::fabs(L.q_obs[i] - Q0);
              // The range is tested before rounding, so that a huge or NaN value never reaches
              // lround or the index.
              if (!(x < 2500.0f)) continue;
              const int b = static_cast<int>(std::lround(x));
              if (b < LIMH && b <= 2500) ++lc(b);
            }
          }
      // At D = 0 the lines of +D and -D coincide and give one hit where another D can give two,
      // hence the outer factor 2. Cell 0 counts double because it covers only |x| up to 0.5, half
      // the range of its neighbours. Counts 3, 2, 1 give 2 * (6 + 2 + 1) = 18.
      const int v = 2 * (2 * lc(0) + lc(1) + lc(2));
      lc(0) = v;
      if (v >= T) ISOM[1] = v, SOM[1] = 0;
      plo = 2;
      phi = LIMH - 5;
    } else {
      // In a skew case the sign of D matters, so cells run from -U to U. The limit uses s + EF,
      // which is the wider side as long as E * F is not negative.
      const int U = static_cast<int>(std::min(2500.0f, std::trunc((s + E * F) * F3 / (2.05f * A))));
      for (int l = 1; l <= 2; ++l)
        for (int k : {-2, -1, 1, 2})
          for (int h = -2; h <= 2; ++h) {
            const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
            const float Q0 = fh * fh * A + fk * fk * B + fl * fl * C + fh * fl * E + fh * fk * F;
            for (int i = 1; i <= L.n_lines; ++i) {
              const float x = F3 / (fk * fl) * (L.q_obs[i] - Q0);
              if (!(std::fabs(x) < 2600.0f)) continue;
              const int b = static_cast<int>(std::lround(x));
              if (std::abs(b) <= U) ++lc(b);
            }
          }
      plo = -U;
      phi = U - 5;
    }
    if (p.print_test) put(st, unit::out, "0POSITION NR\n");
    for (int q = plo; q <= phi; ++q) {
      int S = 0, SB = 0;
      for (int b = q; b <= q + 5; ++b) {
        S += lc(b);
        SB += b * lc(b);
      }
      if (S <= T) continue;
      if (p.print_test) put(st, unit::out, ffmt("(1X,I8,I3)", q, S));
      int at = 0;
      // SOM and ISOM form a list sorted by falling hits, at most eight long, whose last slot stays
      // empty until it is full. A window with equal hits goes behind the earlier one.
      for (int i = 1; i <= count; ++i)
        if (S > ISOM[i]) {
          at = i;
          break;
        }
      if (at > 0) {
        for (int i = std::min(count, 7); i >= at; --i) ISOM[i + 1] = ISOM[i], SOM[i + 1] = SOM[i];
        ISOM[at] = S;
        // The D value is the hit-weighted mean cell times the cell width: four hits in cell 10 and
        // four in cell 11 give 10.5 * 0.5 = 5.25 with TOL3 = 3.
        SOM[at] = w * static_cast<float>(SB) / static_cast<float>(S);
        count = std::min(count + 1, 8);
      }
      // Once four candidates exist, a window must beat the fourth to enter. T never passes ISOM[1]
      // this way, so the test after the scan fails only if nothing reached the starting threshold.
      T = std::max(T, ISOM[4]);
    }
    if (p.print_test) {
      put(st, unit::out, " ARRAYS SOM AND ISOM\n");
      for (int i = 1; i <= count; ++i) put(st, unit::out, ffmt("(F11.2,I4)", SOM[i], ISOM[i]));
    }
    if (ISOM[1] >= T) {
      // Overlapping windows on one peak give nearly equal D values. They are merged into the
      // better entry as a weighted mean; its hits stay as they were and the absorbed entry gets 0.
      for (int i = 1; i <= count - 1; ++i)
        for (int j = i + 1; j <= count; ++j)
          if (std::fabs(SOM[i] - SOM[j]) <= p.q_equal && ISOM[j] >= 1) {
            SOM[i] = (SOM[i] * static_cast<float>(ISOM[i]) + SOM[j] * static_cast<float>(ISOM[j])) /
                     static_cast<float>(ISOM[i] + ISOM[j]);
            ISOM[j] = 0;
          }
      float d_sel[5]{};
      int hits_sel[5]{}, nsel = 0;
      // Candidates within four hits of the best are kept: with a best of 14, those with 10 or
      // more.
      for (int i = 1; i <= count && nsel < 4; ++i)
        if (ISOM[i] > ISOM[1] - 5) {
          ++nsel;
          d_sel[nsel] = SOM[i];
          hits_sel[nsel] = ISOM[i];
        }
      // A zone combined with itself can yield two successive combinations with one code. The
      // suffix keeps their pedigrees apart: code 11 gives 111 to 114 for the first and 116 to 119
      // for the second.
      const int sfx = code == prev ? 5 : 0;
      float row[7];
      for (int c = 1; c <= 6; ++c) row[c] = t.ros(r, c);
      for (int q = 1; q <= nsel; ++q) {
        const int rr = r + q - 1;
        for (int c = 1; c <= 6; ++c) t.ros(rr, c) = row[c];
        t.ros(rr, 4) = d_sel[q];
        t.ros(rr, 7) = static_cast<float>(hits_sel[q]);
        t.ros(rr, 8) = static_cast<float>(10 * code + sfx + q);
      }
    }
    prev = code;
  }
}

namespace {

void load_record(seraphy_state& st, int row, int n) {
  for (int c = 1; c <= n; ++c) st.lines.work[c] = st.temres.ros(row, c);
}

// The refine/normalise loop of roster row I, stored back in the row.
void refine_row(seraphy_state& st, int I, float PRNTMR, float PRNTLN, int& lattices_given) {
  auto& t = st.temres;
  auto& p = st.parms;
  auto& L = st.lines;
  if (p.print_test)
    put(st, unit::out, ffmt("(2/,' LATTICE NR.',I3,'  WILL NOW BE REFINED AND',' NORMALISED',10('=='))", I));
  for (int c = 1; c <= 6; ++c) L.work[c] = t.ros(I, c);
  // Column 8 holds the pedigree on entry, but the figure of merit on return. The pedigree is
  // therefore put in its own slot, and columns 7 to 10 come back as lines indexed, merit, lattice
  // type and pedigree.
  L.lat_merit() = t.ros(I, 8);
  L.lat_type() = t.ros(I, 9);
  L.lat_pedigree() = t.ros(I, 8);
  int cycles = 0;
  int solution = I;
  for (;;) {
    L.lat_lines_indexed() = 0;
    st.thetas.theta_zero = 0;
    refpar(st, solution, lattices_given);
    // A hopeless lattice leaves before norm3, so its row keeps the constants just as refined.
    if (L.lat_lines_indexed() < PRNTLN || L.lat_merit() < PRNTMR) break;
    float copy[7];
    for (int k = 1; k <= 6; ++k) copy[k] = L.work[k];
    norm3(st);
    ++cycles;
    if (L.work[1] < p.abc_min) break;
    // The fourth normalisation ends the loop whatever the change, since refpar and norm3 may undo
    // each other for ever.
    if (cycles > 3) {
      const std::string text =
          ffmt("(/,' LATTICE',I3,' SWITCHES BACK AND FORTH BETWEEN NORM3 ','AND REFINE.',/,"
               "' POSSIBLY REFINE CHANGES THE ORDER OF THE ','CELL CONSTANTS AND NORM3',/,"
               "' SWITCHES THEM BACK.   THE CELL ','IS ACCEPTED AS:',/,6F10.2,/,4F8.0)",
               I, L.work[1], L.work[2], L.work[3], L.work[4], L.work[5], L.work[6], L.work[7], L.work[8], L.work[9],
               L.work[10]);
      put(st, unit::out, text);
      put(st, unit::sum, text);
      break;
    }
    float d = 0;
    for (int k = 1; k <= 6; ++k) d += std::fabs(L.work[k] - copy[k]);
    // Converged when the six constants together moved by no more than 0.1; written so that a NaN
    // sum also ends the loop.
    if (!(d > 0.1f)) break;
  }
  for (int c = 1; c <= 10; ++c) t.ros(I, c) = L.work[c];
  t.ros(I, 11) = st.thetas.theta_zero;
  }

}  // namespace

void for_rows_in_order(seraphy_state& st, const std::vector<int>& rows,
                     const std::function<void(seraphy_state&, int)>& work,
                     const std::function<void(seraphy_state&, seraphy_state&, int)>& merge) {
  if (rows.empty()) return;
  const int n = static_cast<int>(rows.size());
  // A lattice costs some hundred microseconds: a thread is worth its start for four or more.
  const int threads = std::max(1, std::min(st.threads > 0 ? st.threads : runner_threads(), n / 4));
  // Tasks copy from this snapshot and not from st, because merge changes st while other tasks are
  // still running.
  auto base = std::make_unique<seraphy_state>();
  copy_records(*base, st);
  const int slots = std::min(n, 2 * threads);
  struct slot_t {
  std::unique_ptr<seraphy_state> st = std::make_unique<seraphy_state>();
  std::vector<std::string> screen;
  };
  // The screen callbacks hold pointers into these elements, so the vector must not be resized once
  // they are set.
  std::vector<slot_t> copies(static_cast<std::size_t>(slots));
  for (auto& c : copies) {
  auto* lines = &c.screen;
  c.st->screen = [lines](std::string_view l) { lines->emplace_back(l); };
  }
  parallel_ordered(
    n, 1, slots,
    [&](long long first, long long, int, int slot) {
      slot_t& c = copies[static_cast<std::size_t>(slot)];
      copy_records(*c.st, *base);
      // copy_records empties only the out listing; the other texts would otherwise still hold
      // those of the slot's previous row.
      c.st->sum.clear();
      c.st->doc.clear();
      c.screen.clear();
      work(*c.st, rows[static_cast<std::size_t>(first)]);
    },
    [&](long long first, long long, int slot) {
      if (st.keep_alive) st.keep_alive();
      slot_t& c = copies[static_cast<std::size_t>(slot)];
      merge(st, *c.st, rows[static_cast<std::size_t>(first)]);
      st.out += c.st->out;
      st.sum += c.st->sum;
      st.doc += c.st->doc;
      if (st.screen)
        for (const auto& l : c.screen) st.screen(l);
      if (first + 1 == n) {
        // The working records as the last row left them.
        const seraphy_state& f = *c.st;
        st.lines = f.lines;
        st.thetas = f.thetas;
        st.linstr = f.linstr;
        std::copy(std::begin(f.hisym.n_cand), std::end(f.hisym.n_cand), st.hisym.n_cand);
        st.hisym.sym_slot = f.hisym.sym_slot;
        st.temres.n_zone_indexed = f.temres.n_zone_indexed;
        std::copy(std::begin(f.temres.zone_indexed), std::end(f.temres.zone_indexed), st.temres.zone_indexed);
        std::copy(std::begin(f.wrisp_line), std::end(f.wrisp_line), st.wrisp_line);
        st.wrisp_ready = f.wrisp_ready;
      }
    },
    threads);
}

// The first half of the lattice stage: the accepted lattices in roster rows
// 1 .. NR. Returns false when the problem ends here (no lattice).
bool lattice_stage(seraphy_state& st, int& lattices_given, int& NR, float& PRNTMR, float& PRNTLN, int& NTST) {
  auto& t = st.temres;
  auto& p = st.parms;
  auto& L = st.lines;
  int nlat = 0;
  if (lattices_given == 0) {
    ntest(st, NTST, 5);
    mess(st, "");
    mess(st, "");
    mess(st, std::string(78, '*'));
    mess(st, std::string(10, ' ') + "Finding lattices from 2 intersecting zones starts here");
    mess(st, std::string(78, '*'));
    for (const char* l : {"", "", "", " FINDING THE COMPLETE LATTICES TAKES SOME TIME", "",
                          " In the meantime you may think again about the advisability",
                          " of correcting the observed line positions", "",
                          " The calculated twothetas present the ideal pattern without",
                          " any systematic or random errors, wheres the observed", " values are due to have small or large errors",
                          " Therefore it seems logical to *correct* the observed values",
                          " in order to ger the best agreement with the calculated pattern"})
      mess(st, l);
    threed(st);
    put(st, unit::out, ffmt("(1X,20X,A80,/,40('---'),/,/,' POSSIBLE LATTICES BASED ON THE ABOVE COMBINATION OF ZONES  ',"
                            "/,/,' SERIAL    A       B       C        D       E       F     ','HITS  PEDIGREE ')",
                            st.charcm.title));
    mess(st, "");
    mess(st, "");
    mess(st, "");
    mess(st, std::string(st.charcm.title.view().substr(0, 70)));
    mess(st, std::string(70, '-'));
    mess(st, "");
    mess(st, std::string(10, ' ') + "POSSIBLE LATTICES BASED ON THE ABOVE COMBINATION OF ZONES  ");
    mess(st, "");
    mess(st, " SERIAL    A       B       C        D       E       F       HITS  PEDIGREE   ");
    // The last combination stands at row n_combos and may fill the three rows after it. Compaction
    // in place works because nlat never exceeds I.
    for (int I = 1; I <= std::min(t.n_combos + 4, roster_rows); ++I) {
      if (t.ros(I, 7) < 1.0f) continue;
      ++nlat;
      if (nlat != I)
        for (int c = 1; c <= 8; ++c) t.ros(nlat, c) = t.ros(I, c);
      const std::string l = ffmt("(1X,I5,6F8.1,2F8.0)", nlat, t.ros(nlat, 1), t.ros(nlat, 2), t.ros(nlat, 3),
                                 t.ros(nlat, 4), t.ros(nlat, 5), t.ros(nlat, 6), t.ros(nlat, 7), t.ros(nlat, 8));
      put(st, unit::out, l);
      mess(st, std::string_view(l).substr(0, l.size() - 1));
    }
    // The rows after the last lattice are free.
    for (int I = nlat + 1; I <= roster_rows; ++I)
      for (int c = 1; c <= roster_cols; ++c) t.ros(I, c) = 0;
    ntest(st, NTST, 6);
    if (nlat == 0) {
      put(st, unit::sum, "\n NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND. \n");
      mess(st, "");
      mess(st, " NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND.");
      put(st, unit::out, ffmt("(' NO LATTICES HAVE BEEN FOUND. TRY AGAIN WITH E.G. ',"
                              "'LARGER TOL3 (COL. 16-20).  THIS PROBLEM IS SKIPPED')"));
      return false;
    }
    mess(st, " >> THE LATTICES WILL NOW BE NORMALIZED");
    for (int I = 1; I <= nlat; ++I) {
      load_record(st, I, 8);
      norm3(st);
      for (int c = 1; c <= 8; ++c) t.ros(I, c) = L.work[c];
      // Normalised constants make equal lattices comparable term by term. The twin with fewer hits
      // gets 0 hits and the other's pedigree in column 9; on a tie the earlier row stays.
      for (int J = 1; J <= I - 1; ++J) {
        float d = 0;
        for (int k = 1; k <= 6; ++k) d += std::fabs(t.ros(J, k) - t.ros(I, k));
        if (d > p.q_equal) continue;
        if (t.ros(J, 7) >= t.ros(I, 7)) {
          t.ros(I, 7) = 0;
          t.ros(I, 9) = t.ros(J, 8);
        } else {
          t.ros(J, 7) = 0;
          t.ros(J, 9) = t.ros(I, 8);
        }
      }
    }
  } else {
    nlat = NR;
  }
  lattices_given = 0;
  ntest(st, NTST, 7);
  mess(st, " >>    THE LATTICES WILL NOW BE REFINED   ");
  // Each lattice is refined on its own: its row alone is read and written.
  std::vector<int> rows;
  // Rows ruled out by norm3 or marked as twins are not refined, so they keep the old column
  // meaning, with the pedigree in column 8.
  for (int I = 1; I <= nlat; ++I)
    if (!(t.ros(I, 1) < p.q_equal || t.ros(I, 7) < p.q_equal)) rows.push_back(I);
  const int given = lattices_given;
  for_rows_in_order(
      st, rows, [&](seraphy_state& c, int I) {
        // refine_row takes this count by reference, so each task gets its own.
        int lg = given;
        refine_row(c, I, PRNTMR, PRNTLN, lg);
      },
      [](seraphy_state& to, seraphy_state& from, int I) {
        for (int c = 1; c <= 11; ++c) to.temres.ros(I, c) = from.temres.ros(I, c);
      });
  // Acceptance.
  NR = 0;
  if (p.print_mid)
    put(st, unit::out, ffmt("(1X,20X,A80,/,40('---'),/,'               LATTICES REDUCED AND PUT INTO STANDARD FORM ',/,/,"
                            "56X,'LINES  FIGURE    BRAVAIS',/,' SERIAL   A       B       C        D       E       F    ',"
                            "'INDXD  OF MERIT  LATTICE  PEDIGREE')",
                            st.charcm.title));
  for (int I = 1; I <= nlat; ++I) {
    auto r = [&](int c) { return t.ros(I, c); };
    std::string verdict;
    if (r(1) <= p.q_equal) {
      if (p.print_mid)
        put(st, unit::out, ffmt("(1X,I5,6F8.1,24X,F8.0,' DISCARDED BY NORM3 ')", I, r(1), r(2), r(3), r(4), r(5), r(6), r(8)));
      continue;
    }
    if (r(7) <= p.q_equal) {
      if (p.print_mid)
        put(st, unit::out, ffmt("(1X,I5,6F8.1,F8.0,16X,F8.0,' IS THE SAME AS LATTICE',F6.0)", I, r(1), r(2), r(3), r(4),
                                r(5), r(6), r(7), r(8), r(9)));
      continue;
    }
    // A value equal to its limit is rejected here. Accepted rows move up over rejected ones with
    // their full width, so the zero shift in column 11 travels along.
    if (r(7) <= PRNTLN) verdict = " NOT ENOUGH LINES INDEXED";
    else if (r(8) <= PRNTMR) verdict = " FIGURE OF MERIT IS TOO LOW.";
    if (verdict.empty()) {
      ++NR;
      if (NR != I)
        for (int c = 1; c <= roster_cols; ++c) t.ros(NR, c) = t.ros(I, c);
      verdict = " LATTICE ACCEPTED.  ";
    }
    const int row = verdict == " LATTICE ACCEPTED.  " ? NR : I;
    if (p.print_mid)
      put(st, unit::out, ffmt("(1X,I5,6F8.1,4F8.0,A)", I, t.ros(row, 1), t.ros(row, 2), t.ros(row, 3), t.ros(row, 4),
                              t.ros(row, 5), t.ros(row, 6), t.ros(row, 7), t.ros(row, 8), t.ros(row, 9), t.ros(row, 10),
                              verdict));
  }
  if (p.print_mid)
    put(st, unit::out,
        "\n\n\n ***  NOTES  ***    THE SUBROUTINE ** THREED **COLLECTS TOO MANY LATTICES (BETTER TOO MANY THAN T\n"
        "OO LITTLE). SOME OF THEM ARE DISCARDED AS IMPOSSIBLE (E.G. WITH NEGATIVE Q VALUES), OTHERS BECAUSE THE\n"
        " ALLEGED SYMMETRY REDUCES THE RECIPROCAL EDGES BELOW THE MINIMUM.\n"
        "     AFTER NORMALISING, SOME LATTICES TURN OUT TO BE THE SAME. ONLY ONE OF THESE IS RETAINED. THESE \n"
        " ARE INDICATED. FINALLY THE PROGRAM INDEXES THE PATTERN WITH THE REMAINING LATTICES AND REFINES THEM;\n"
        " A LATTICE THAT INDEXES TOO FEW LINES, OR WHOSE FIGURE OF MERIT IS BELOW ALL HOPE, IS DROPPED TOO.\n");
  if (NR == 0) {
    put(st, unit::sum, "\n NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND. \n");
    put(st, unit::out,
        " NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND FOR THIS  PROBLEM. USUALLY THIS MEANS THAT YOUR DATA ARE NOT \n"
        " GOOD ENOUGH. YOU MIGHT ALSO TRY OTHER PARAMETERS.\n\n THIS PROBLEM IS SKIPPED.\n");
    mess(st, " NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND.");
    return false;
  }
  return true;
}

}  // namespace seraphy
