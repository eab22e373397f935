// The report of Seraphy's lattice stage: the trial lattices ranked by lines
// indexed and merit, the best solutions in full (with the crystal-system
// preference), their score and ranking, direct cells, the advice, the symmetry
// tests and the verdict with the all-lines refinement and the zero correction.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "indexing/zones/seraphy.h"

namespace seraphy {

namespace {

std::string strip_nl(std::string s) {
  // Drops one newline at most, so text that ends in a line break yields no extra empty line in
  // window, while a deliberate blank line before it survives.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// mess takes one line at a time, so the text is cut at each newline and the pieces are sent in
// order. "a\n\nb\n" gives "a", an empty line and "b"; an empty text still gives one empty line.
void window(seraphy_state& st, const std::string& text) {
  const std::string t = strip_nl(text);
  std::size_t at = 0;
  for (;;) {
    const std::size_t nl = t.find('\n', at);
    mess(st, std::string_view(t).substr(at, nl == std::string::npos ? std::string::npos : nl - at));
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
}

void blanks(seraphy_state& st, int n) {
  for (int i = 0; i < n; ++i) mess(st, "");
}

// Rows and columns count from 1 and the table is stored column by column with 12 rows each. Row 2,
// column 3 is element 2 * 12 + 1 = 25. A row above 12 would land in the next column, which is why
// the symmetry tests stop at 12.
float& cand(seraphy_state& st, int row, int col) { return st.hisym.sym_cand[(col - 1) * 12 + (row - 1)]; }

// Copies columns 1 to 10 only. The zero shift in column 11 stays behind, so callers that go on to
// refine must set theta_zero themselves.
void load_row(seraphy_state& st, int row) {
  for (int c = 1; c <= 10; ++c) st.lines.work[c] = st.temres.ros(row, c);
}

// Exchanges the full width of the roster, so the zero shift and the score travel with their cell
// constants when the rows are sorted.
void swap_rows(seraphy_state& st, int a, int b) {
  if (a == b) return;
  for (int c = 1; c <= roster_cols; ++c) std::swap(st.temres.ros(a, c), st.temres.ros(b, c));
}

const std::string zero_box =
    "\n\n\n"
    "****************************************************************************\n"
    "* THE OBSERVED POSITIONS OF THE DIFFRACTION LINES ARE CORRECTED HERE       *\n"
    "* WITH A  *ZERO-CORRECTION*, WHICH STANDS FOR THE SUM OF A REAL            *\n"
    "* ZEROPOINT ERROR PLUS A SPECIMEN  DISPLACEMENT ERROR PLUS A TRANSPARENCY  *\n"
    "* ERROR. THE CORRECTION IS A CONSTANT OVER THE 2THETA RANGE.               *\n"
    "****************************************************************************\n";

std::string direct_heading() {
  return ffmt("(2/,1X,20X,'THE DIRECT CONSTANTS OF THESE LATTICES',/,/,"
              "'     A        B        C       ALFA     BETA     GAMMA      ','VOLUME')");
}

// Screen form of direct_heading, sent line by line; a change to the column titles has to be made
// in both places.
void direct_heading_window(seraphy_state& st) {
  blanks(st, 2);
  mess(st, std::string(20, ' ') + "THE DIRECT CONSTANTS OF THESE LATTICES");
  mess(st, "");
  mess(st, "     A        B        C       ALFA     BETA     GAMMA      VOLUME");
}

}  // namespace

// The code must be a whole number from 1 to 6: 4.0 gives "I" and 6.0 gives "P". For 2.5 the
// truncated 2 differs from the input, so it counts as no type. The result then is one NUL
// character, not an empty string, so the A1 field still receives a character.
std::string lattice_letter(float type) {
  const int k = static_cast<int>(type);
  if (k >= 1 && k <= 6 && static_cast<float>(k) == type) return std::string(1, "ABCIFP"[k - 1]);
  return std::string(1, '\0');
}

// Each line left unindexed out of 20 enlarges the divisor. Merit 15 with 20 lines scores 15 / 1 =
// 15, but merit 30 with 18 lines scores only 30 / 3 = 10. The count has to stay below 21, or the
// divisor reaches zero or turns negative.
float solution_score(float merit, float lines_indexed) { return merit / (21.0f - lines_indexed); }

// All steps share the roster st.temres.ros. Columns 1 to 6 hold the constants, 7 the lines
// indexed, 8 the merit, 9 the lattice code, 10 the pedigree, 11 the zero shift and 12 the score.
// The roster is sorted by lines and merit, its leading rows are refined in place, then those shown
// are sorted again by score. Later steps therefore depend on the order and the refined values left
// by earlier ones, and row 1 becomes the best solution.
void anito2(seraphy_state& st, int& lattices_given, int& NR, int& NSOLMX, float& WMOL, float& DOBS, float& PRNTMR,
            float& PRNTLN, int& NTST, int& pass) {
  // When the lattice stage returns false no report is written and pass keeps the caller's value.
  if (!lattice_stage(st, lattices_given, NR, PRNTMR, PRNTLN, NTST)) return;
  auto& t = st.temres;
  auto& L = st.lines;
  auto& p = st.parms;
  // Turns the stored zero shift into degrees two-theta. It is applied only when printing; column
  // 11 and theta_zero keep the unscaled value.
  const float r2d = st.consts.deg2t_per_rad;
  const std::string t70(st.charcm.title.view().substr(0, 70));
  float volume = 0;

  // 1. The trial lattices ranked by lines indexed and merit.
  put(st, unit::out,
      ffmt("(3/,20X,A80,/,40('---'),2/,14X,'TRIAL LATTICES AFTER INDEXING AND LS REFINEMENT',/,/,"
           "14X,'ONLY THE FIRST 20 LINES ARE CONSIDERED FOR INDEXING ',/,/,59X,'LINES  FIGURE    BRAVAIS',/,"
           "'      A        B        C        D         E        F    INDEXED  OF MERIT  LATTICE  PEDIGREE  ',"
           "'VOLUME  ZEROSHIFT ')",
           st.charcm.title));
  put(st, unit::sum,
      ffmt("(4/,1X,A70,/,35('--'),2/,1X,14X,'TRIAL LATTICES AFTER INDEXING AND LS REFINEMENT',/,/,"
           "14X,'ONLY THE FIRST 20 LINES ARE CONSIDERED FOR INDEXING ',/,/,55X,'LINES FIGUR LAT',/,"
           "'      A        B        C        D         E        F  INDXD',' MERIT TYP')",
           t70));
  blanks(st, 3);
  mess(st, t70);
  mess(st, std::string(70, '-'));
  mess(st, "");
  mess(st, std::string(14, ' ') + "TRIAL LATTICES AFTER INDEXING AND LS REFINEMENT");
  mess(st, "");
  mess(st, std::string(14, ' ') + "ONLY THE FIRST 20 LINES ARE CONSIDERED FOR INDEXING");
  mess(st, std::string(55, ' ') + "LINES FIGUR LAT");
  mess(st, "      A        B        C        D         E        F  INDXD MERIT TYP");
  // Starts above any possible count of 20 lines, so the first row also gets a blank line before
  // it.
  int previous = 100;
  // Selection sort that prints each row as soon as it reaches its final place. The best remaining
  // row is the one with most lines indexed, and merit decides between equal counts.
  for (int pos = 1; pos <= NR; ++pos) {
    int at = pos;
    // The count is stored as a float; adding 0.5 before truncation rounds it, so 18.9999 compares
    // as 19 and equal counts really tie.
    int bestL = static_cast<int>(t.ros(pos, 7) + 0.5f);
    float bestM = t.ros(pos, 8);
    for (int r = pos + 1; r <= NR; ++r) {
      const int Lr = static_cast<int>(t.ros(r, 7) + 0.5f);
      if (Lr > bestL || (Lr == bestL && t.ros(r, 8) > bestM)) at = r, bestL = Lr, bestM = t.ros(r, 8);
    }
    // A drop in the count opens a new group, so rows with equal numbers of lines indexed stand
    // together in both listings.
    if (bestL < previous) {
      put(st, unit::out, "\n");
      put(st, unit::sum, "\n");
    }
    previous = bestL;
    swap_rows(st, pos, at);
    // untcel works on st.lines.work, so the row is loaded first. The constants printed below come
    // from the roster itself; only the volume is taken from untcel.
    load_row(st, pos);
    untcel(st, WMOL, DOBS, volume, 0);
    auto r = [&](int c) { return t.ros(pos, c); };
    const std::string type = lattice_letter(r(9));
    put(st, unit::out, ffmt("(1X,6F9.1,F9.0,F9.1,8X,A1,F9.0,F8.1,F10.4)", r(1), r(2), r(3), r(4), r(5), r(6), r(7),
                            r(8), type, r(10), volume, r2d * r(11)));
    const std::string s =
        ffmt("(1X,6F9.1,F6.0,F6.1,2X,A1)", r(1), r(2), r(3), r(4), r(5), r(6), r(7), r(8), type);
    put(st, unit::sum, s);
    window(st, s);
  }
  // 2. Notes.
  put(st, unit::out,
      "\n NOTES \n"
      "  1. *LINES INDEXED* REFERS TO THE NUMBER OF LINES FROM THE FIRST 20 OBSERVED LINES THAT ARE ACCEPTED AS\n"
      "     INDEXED BY THE LATTICE, UP TO A MAXIMUM OF 20, WHICH WOULD REPRESENT COMPLETE SUCCESS.\n"
      "  2. *FIGURE OF MERIT* IS DEFINED AS QOBS(20)/(2*MEANDIFF*NCALC), THE DIFFERENCES BEING TAKEN FOR THE\n"
      "     INDEXED LINES ONLY. NCALC IS THE NUMBER OF LINES GENERATED UP TO Q = 1.003*Q(20), WHETHER OR NOT THEY\n"
      "     CONTRIBUTE TO THE INDEXING, EXCLUDING THE SYSTEMATIC ABSENCES OF THE BRAVAIS LATTICE TYPE.\n"
      "     THE FIGURE EQUALS DE WOLFF'S M20, ALLOWING FOR FEWER THAN 20 SUCCESSFUL INDEXINGS.\n");
  put(st, unit::sum,
      "\n NOTES \n"
      "  1. *LINES INDEXED* REFERS TO THE NUMBER OF LINES FROM THE\n"
      "     FIRST 20 OBSERVED LINES ACCEPTED AS INDEXED BY THE\n"
      "     LATTICE, UP TO A MAXIMUM OF 20 (COMPLETE SUCCESS).\n"
      "  2. *FIGURE OF MERIT* IS DEFINED AS QOBS(20)/(2*MEANDIFF*NC\n"
      "     ALC), DIFFERENCES TAKEN FOR INDEXED LINES ONLY. NCALC IS\n"
      "     THE NUMBER OF LINES GENERATED UP TO Q = 1.003*Q(20),\n"
      "     WHETHER OR NOT THEY CONTRIBUTE TO THE INDEXING, EXCLUDING\n"
      "     THE SYSTEMATIC ABSENCES OF THE BRAVAIS LATTICE TYPE.\n"
      "     IT EQUALS DE WOLFF'S M20, ALLOWING FOR FEWER THAN 20\n"
      "     SUCCESSFUL INDEXINGS.\n");
  // 3. The zero-correction box.
  if (st.hisym.refine_zero) {
    put(st, unit::out, zero_box);
    put(st, unit::sum, zero_box);
    format_9962(st);
  }
  // 4. The number of solutions in full.
  ntest(st, NTST, 8);
  // The limit is cut to the number of lattices present, and the caller sees the reduced value
  // because NSOLMX is a reference.
  NSOLMX = std::min(NSOLMX, NR);
  const std::string best_line = ffmt("(' THE',I3,' BEST SOLUTIONS ARE NOW PRINTED MORE EXTENSIVELY. ')", NSOLMX);
  put(st, unit::out, best_line);
  window(st, best_line);
  // 5. The crystal-system preference.
  const bool prefer = p.NSYST[1] != 0 || p.NSYST[2] != 0 || p.NSYST[3] != 0;
  // A lattice is printed when the NSYST value of its class is not below this threshold. With 1
  // only classes marked 1 pass; with 0 unmarked classes pass too and only those marked -1 drop
  // out. If both marks occur, the later assignment of 0 decides.
  int threshold = -1;
  if (prefer) {
    mess(st, "");
    mess(st, " In the following, we try to force a certain crystal system");
    bool plus = false, minus = false;
    for (int k = 1; k <= 3; ++k) plus = plus || p.NSYST[k] == 1, minus = minus || p.NSYST[k] == -1;
    if (plus) {
      put(st, unit::out,
          " THE CHANCES FOR SOME LATTICES ARE ENHANCED. ONLY THOSE ARE PRINTED OUT.                            \n");
      threshold = 1;
    }
    if (minus) {
      put(st, unit::out, "  THE PRINTING OF SOME  LATTICES IS SUPPRESSED    \n");
      threshold = 0;
    }
    // Moves both limits outward by the distance from the observed value to the lower limit. With
    // q_obs 100 and limits 99 and 101, d is 1 and the limits become 98 and 102. Nothing below
    // restores them, so they also hold for the refinement with all lines.
    for (int i = 1; i <= L.n_lines; ++i) {
      const float d = L.q_obs[i] - p.q_low[i];
      p.q_low[i] -= d;
      p.q_high[i] += d;
    }
    put(st, unit::out,
        " FOR THE LATTICES IN THE CRYSTAL SYSTEMS THAT ARE TREATED PREFERENTIALLY, THE TOLERANCE HAS BEEN    \n"
        " DOUBLED AND TWO ROUNDS OF LEAST SQUARES ARE EXECUTED. AFTERWARDS, THESE SOLUTIONS ARE SORTED WITH      \n"
        " THE OTHER SOLUTIONS ON LINES INDEXED AND FIGURE  OF MERIT.                                         \n"
        " IF YOUR PREFERRED SYSTEM DOES NOT COME OUT ON TOP THERE MIGHT BE SOMETHING AMISS WITH YOUR ASSUMPTIONS.\n");
  }
  // 6. The solutions in full.
  int counter = 0;
  for (int I = 1; I <= NR; ++I) {
    if (prefer) {
      // The class follows from how many of the constants D, E and F differ from zero by more than
      // q_equal: none gives class 1, one gives 2, two or three give 3. With D = 0, E = 12 and F =
      // 0 the class is 2.
      int cls = 1 + (std::fabs(t.ros(I, 4)) > p.q_equal) + (std::fabs(t.ros(I, 5)) > p.q_equal) +
                (std::fabs(t.ros(I, 6)) > p.q_equal);
      cls = std::min(cls, 3);
      if (p.NSYST[cls] < threshold) continue;
    }
    // Reached only by rows that pass the preference, so suppressed lattices do not use up the
    // NSOLMX limit. Rows reported as duplicates do count.
    ++counter;
    // Sums the absolute differences of the six constants from the roster row directly above. A
    // total within q_equal marks a duplicate; rows further up are not compared.
    float diff = 0;
    if (I > 1)
      for (int k = 1; k <= 6; ++k) diff += std::fabs(t.ros(I, k) - t.ros(I - 1, k));
    if (I == 1 || diff > p.q_equal) {
      load_row(st, I);
      // Reads the work array at the moment of the call. Calling it before and after refpar shows
      // the first solution unrefined and refined.
      auto first_lines = [&] {
        const std::string v = ffmt("(1X,6F9.2,F6.0,F6.1)", L.work[1], L.work[2], L.work[3], L.work[4], L.work[5],
                                   L.work[6], L.lat_lines_indexed(), L.lat_merit());
        put(st, unit::sum, "\n\n    SOLUTION NR. 1  \n" + v);
        blanks(st, 2);
        window(st, "    SOLUTION NR. 1  " + v);
      };
      if (counter == 1) first_lines();
      // load_row leaves the zero shift out, so it is set here; otherwise the refinement would
      // start from the shift of the previous solution.
      st.thetas.theta_zero = t.ros(I, 11);
      int given = 0;
      refpar(st, counter, given);
      if (counter == 1) first_lines();
      // The refined values replace the trial ones in the roster, because the score, the final
      // table, the direct cells and the symmetry tests all read from there. The zero shift goes
      // back separately, as it is not in the work array.
      for (int c = 1; c <= 10; ++c) t.ros(I, c) = L.work[c];
      t.ros(I, 11) = st.thetas.theta_zero;
    } else {
      const std::string l =
          ffmt("(' SOLUTION',I3,' IS NOT PRINTED, IT IS THE SAME AS ','SOLUTION ',I2)", I, I - 1);
      put(st, unit::out, l);
      window(st, l);
    }
    // Tested after the row has been handled, so the row that reaches the limit is still refined
    // and printed.
    if (counter >= NSOLMX) break;
  }
  // 7. Score and ranking.
  const int n_show = std::min(NSOLMX, NR);
  for (int I = 1; I <= n_show; ++I) t.ros(I, 12) = solution_score(t.ros(I, 8), t.ros(I, 7));
  // Refinement may have changed merits and line counts, so the shown rows are ordered afresh by
  // falling score. Of equal scores the one standing higher is taken first. The verdict and the
  // all-lines refinement use the row that ends on top.
  for (int I = 1; I <= n_show; ++I) {
    int at = I;
    for (int r = I + 1; r <= n_show; ++r)
      if (t.ros(r, 12) > t.ros(at, 12)) at = r;
    swap_rows(st, I, at);
  }
  // 8. The most probable solutions.
  put(st, unit::out,
      ffmt("(3/,20X,A80,/,40('---'),2/,30X,'THE ',I2,' MOST PROBABLE SOLUTIONS ',4/,"
           "58X,'LINES  FIGURE OF           BRAVAIS',/,"
           "'    Q(A)     Q(B)     Q(C)      Q(D)     Q(E)     Q(F)   IND','EXED   MERIT   PEDIGREE  LATTICE  ZEROSHIFT ')",
           st.charcm.title, n_show));
  put(st, unit::sum,
      ffmt("(3/,1X,A70,/,35('--'),2/,20X,'THE ',I2,' MOST PROBABLE SOLUTIONS ',4/,55X,'LINES FIGUR LAT',/,"
           "'    Q(A)     Q(B)     Q(C)     Q(D)      Q(E)     Q(F) INDXD',' MERIT TYP')",
           t70, n_show));
  blanks(st, 3);
  mess(st, t70);
  mess(st, std::string(70, '-'));
  mess(st, "");
  window(st, ffmt("(20X,'THE ',I2,' MOST PROBABLE SOLUTIONS')", n_show));
  blanks(st, 3);
  mess(st, std::string(55, ' ') + "LINES FIGUR LAT");
  mess(st, "    Q(A)     Q(B)     Q(C)     Q(D)      Q(E)     Q(F) INDXD MERIT TYP");
  for (int I = 1; I <= n_show; ++I) {
    auto r = [&](int c) { return t.ros(I, c); };
    const std::string type = lattice_letter(r(9));
    put(st, unit::out, ffmt("(1X,6F9.2,F9.0,F9.1,F9.0,8X,A1,F10.4)", r(1), r(2), r(3), r(4), r(5), r(6), r(7), r(8),
                            r(10), type, r2d * r(11)));
    const std::string s = ffmt("(1X,6F9.1,F6.0,F6.1,2X,A1)", r(1), r(2), r(3), r(4), r(5), r(6), r(7), r(8), type);
    put(st, unit::sum, s);
    window(st, s);
  }
  // 9.
  if (st.hisym.refine_zero) format_9962(st);
  ntest(st, NTST, 9);
  // 10. Direct cells.
  put(st, unit::out, direct_heading());
  put(st, unit::sum, direct_heading());
  direct_heading_window(st);
  for (int I = 1; I <= n_show; ++I) {
    // Needed in every turn: after untcel the work array is printed as the direct cell, so it no
    // longer holds the roster's constants. The roster row itself is not altered.
    load_row(st, I);
    untcel(st, WMOL, DOBS, volume, 1);
    const std::string s =
        ffmt("(1X,6F9.4,F12.2)", L.work[1], L.work[2], L.work[3], L.work[4], L.work[5], L.work[6], volume);
    put(st, unit::sum, s);
    window(st, s);
  }
  if (st.hisym.refine_zero) {
    put(st, unit::sum, zero_box);
    format_9962(st);
  }
  // 11. Advice on the screen.
  blanks(st, 2);
  mess(st, std::string(40, ' ') + " ****   ATTENTION   ****");
  mess(st, "");
  for (const char* l : {" 1. ANY *SOLUTION* WITH A FIGURE OF MERIT LESS THAN 4.0 IS ",
                        "     WORTHLESS AND SHOULD BE REJECTED RIGHT AWAY. ", "",
                        " 2. ANY *SOLUTION*THAT LEAVES MORE THAN TWO VERY WEAK LINES",
                        "    UNEXPLAINED  IS WORTHLESS.   HOWEVER, IF THE FIGURE OF",
                        "    MERIT IS GREATER THAN 10.0 IT MIGHT BE WORTHWHILE TO",
                        "    EXAMINE THE INPUT DATA  AND THE *SOLUTION* MORE CLOSELY.",
                        " 3. EVEN *SOLUTIONS* THAT INDEX ALL LINES WITH A FIGURE OF",
                        "    MERIT GREATER THAN 10.0 SHOULD NOT BE ACCEPTED",
                        "    UNCRITICALLY WITHOUT FURTHER INVESTIGATION.", ""})
    mess(st, l);
  // 12. The symmetry tests of the solutions shown (the candidate table has 12 rows).
  for (int k = 1; k <= 12; ++k) cand(st, k, 3) = 0;
  // Each test reads its own roster row and writes its own candidate row.
  std::vector<int> tested;
  // Limited to the 12 rows of the candidate table. Rows without a test keep the zero just written
  // to column 3, which the choice after srtsym treats as no candidate.
  for (int k = 1; k <= std::min(n_show, 12); ++k) tested.push_back(k);
  // The first function works only on the state it is handed, with sym_slot naming the candidate
  // row to fill. The second carries columns 1 to 6 of that row into the main state; a result
  // stored in a further column would have to be added there.
  for_rows_in_order(
      st, tested,
      [](seraphy_state& c, int k) {
        c.hisym.sym_slot = k;
        load_row(c, k);
        symtst(c);
      },
      [](seraphy_state& to, seraphy_state& from, int k) {
        for (int col = 1; col <= 6; ++col) cand(to, k, col) = cand(from, k, col);
      });
  // 13. The advice and the disclaimer in the listings.
  put(st, unit::out,
      ffmt("(3/,40X,' ****   ATTENTION   ****',/,"
           "' 1. ANY *SOLUTION* WITH A FIGURE OF MERIT LESS THAN 4.0 IS W','ORTHLESS AND SHOULD BE REJECTED RIGHT AWAY.                 ',/,"
           "' 2. ANY *SOLUTION* THAT LEAVES MORE THAN TWO VERY WEAK LINES',' UNEXPLAINED IS WORTHLESS. HOWEVER, IF THE FIGURE OF MERIT ',/,"
           "'    IS GREATER THAN 10.0 IT MIGHT BE WORTHWHILE TO EXAMINE ','THE INPUT DATA AND THE *SOLUTION* MORE CLOSELY.            ',/,"
           "' 3. EVEN *SOLUTIONS* THAT INDEX ALL LINES WITH A FIGURE OF ','MERIT GREATER THAN 10.0 SHOULD NOT BE ACCEPTED UNCRITICALLY',/,"
           "'    WITHOUT FURTHER INVESTIGATION')"));
  const std::string disclaimer =
      ffmt("(2/,1X,23('***'),/,' *',67X,'*',/,' * THIS PROGRAM GIVES A NUMBER OF SUGGESTIONS THAT MAY HELP',' YOU TO   *',/,"
           "' * FIND THE UNIT CELL THAT EXPLAINS YOUR',' EXPERIMENTAL DATA. HOWEVER  *',/,' *',67X,'*',/,"
           "' *',5X,19('WWW'),'     *',/,' *     W',55X,'W     *',/,"
           "' *     W','  IT IS ENTIRELY THE USERS RESPONSIBILITY TO DECIDE    W     *',/,"
           "' *     W','  WHETHER ANY OF THE SUGGESTED UNIT CELLS IS THE',7X,'W     *',/,"
           "' *     W   CORRECT CELL. ',38X,'W     *',/,' *     W',55X,'W     *',/,"
           "' *     ',19('WWW'),'     *',/,' *',67X,'*',/,1X,23('***'))");
  put(st, unit::out, disclaimer);
  put(st, unit::sum, disclaimer);
  format_9959(st);
  put(st, unit::out, ffmt("(1X,A80)", st.charcm.title));
  put(st, unit::sum, ffmt("(/,1X,A70)", t70));
  mess(st, "");
  mess(st, t70);
  // 14. The verdict on the best solution.
  if (t.ros(1, 7) < 17.9f || t.ros(1, 8) < 10.0f) {
    // The bound of 17.9 allows for float storage of a whole count: 18 lines pass, 17 fail. A merit
    // of exactly 10.0 passes. On failure the function returns before the symmetry candidates are
    // sorted and before pass is set.
    put(st, unit::sum, "\n NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND. \n");
    mess(st, " NOT ONE ACCEPTABLE LATTICE HAS BEEN FOUND.");
    blanks(st, 2);
    mess(st, " ********  END OF PROGRAM  ********");
    return;
  }
  // 15. The high-symmetry candidate, or all lines with the best solution.
  srtsym(st);
  // After the sort row 1 is the leading candidate. It is used only if column 3 exceeds 0.1 and
  // column 4 exceeds nine tenths of the given lines; with 30 lines, column 4 must be above 27.
  // Otherwise the best roster solution is refined.
  if (cand(st, 1, 3) <= 0.1f || cand(st, 1, 4) <= 0.9f * static_cast<float>(L.n_lines)) {
    lattices_given = 1;
    load_row(st, 1);
    // Set by hand as in the full printing, since load_row does not bring the zero shift along.
    st.thetas.theta_zero = t.ros(1, 11);
    put(st, unit::sum, "\n\n  THE BEST SOLUTION IS NOW USED TO TRY AND INDEX ALL GIVEN LINES\n\n\n");
    blanks(st, 2);
    mess(st, "  THE BEST SOLUTION IS NOW USED TO TRY AND INDEX ALL GIVEN LINES");
    mess(st, "");
    auto solution_lines = [&] {
      const std::string v = ffmt("(1X,6F9.2,F6.0,F6.1)", L.work[1], L.work[2], L.work[3], L.work[4], L.work[5],
                                 L.work[6], L.lat_lines_indexed(), L.lat_merit());
      put(st, unit::sum, "\n\n    SOLUTION NR. 1  \n" + v);
      blanks(st, 2);
      window(st, "    SOLUTION NR. 1  " + v);
    };
    // Shows the solution as loaded; the second call, after refpar, shows the refined result from
    // the same work array.
    solution_lines();
    int one = 1;
    refpar(st, one, lattices_given);
    mess(st, "");
    mess(st, " THE BEST RESULT IS:  ");
    solution_lines();
    const float z = r2d * st.thetas.theta_zero;
    // The displacement in millimetres is taken as three times the shift in degrees, sign included:
    // 0.05 degrees gives 0.15 mm.
    const float s = 3.0f * z;
    put(st, unit::sum,
        ffmt("(' ZEROSHIFT=',F9.4,' DEGREES TWOTHETA',/,17('****'),/,"
             "' *  THIS ZEROSHIFT COULD CORRESPOND TO A SPECIMEN',' DISPLACEMENT OF',2X,'*',/,"
             "' *',F7.2,'  MILLIMETER',' IN A ','\"STANDARD\"',' DIFFRACTOMETER.',14X,'*',/,"
             "' *  ONLY',' THE ','\"OWNER\"',' OF THE DATA CAN JUDGE ITS PROBABILITY.',8X,'*',/,17('****'),/)",
             z, s));
    window(st, ffmt("(' ZEROSHIFT=',F9.4,' DEGREES TWOTHETA')", z));
    mess(st, " *  THIS ZEROSHIFT COULD CORRESPOND TO A SPECIMEN DISPLACEMENT OF  *");
    window(st, ffmt("(' *',F7.2,'  MILLIMETER IN A \"STANDARD\" DIFFRACTOMETER.',14X,'*')", s));
    mess(st, " *  ONLY THE \"OWNER\" OF THE DATA CAN JUDGE ITS PROBABILITY.        *");
    mess(st, std::string(64, '*'));
    if (st.hisym.refine_zero) {
      put(st, unit::sum, zero_box);
      format_9962(st);
      put(st, unit::out, zero_box);
    }
    // Only the zero shift returns to the roster here. The refined constants remain in the work
    // array alone, so untcel below must run on it directly; a load_row in between would bring back
    // the values from before this refinement.
    t.ros(1, 11) = st.thetas.theta_zero;
    put(st, unit::out, direct_heading());
    put(st, unit::sum, direct_heading());
    direct_heading_window(st);
    untcel(st, WMOL, DOBS, volume, 1);
    const std::string c =
        ffmt("(1X,6F9.4,F12.2)", L.work[1], L.work[2], L.work[3], L.work[4], L.work[5], L.work[6], volume);
    put(st, unit::sum, c);
    window(st, c);
    put(st, unit::sum, ffmt("(/,1X,A70)", t70));
    mess(st, "");
    mess(st, t70);
    blanks(st, 2);
    mess(st, " STUDY ALSO THE RESULTS IN THE OTHER OUTPUT FILES!!");
    format_9959(st);
  } else {
    symprt(st);
  }
  // Set after either branch, the all-lines refinement or the high-symmetry print, but not on the
  // early returns.
  pass = 2;
}

}  // namespace seraphy
