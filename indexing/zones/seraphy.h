// seraphy: the zone-search indexing core of Seraphy: the ten records that every
// stage reads and writes, the card reader and line reduction, the least squares
// on zones, the zone evaluation and the zone search with its combinations.
//
// Q units throughout: Q = 10000/d**2 (d in Angstrom). A zone is
// Q(h,k) = h*h*A + k*k*B + h*k*F; a lattice is
// Q(h,k,l) = h*h*A + k*k*B + l*l*C + k*l*D + h*l*E + h*k*F (note D = kl, E = hl,
// F = hk). All reals are single precision.
//
// The records live in one context object, `seraphy_state`; the listings are
// collected in its three texts (the driver writes them to their files), the
// window lines go to its `screen` procedure. Arrays are 1-based as the
// algorithms are written (element 0 unused); the two tables are column-major
// and indexed (row, column).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/views.h"

namespace seraphy {

constexpr int max_lines = 40;     // observed lines in use
constexpr int max_raw = 190;      // values kept from the line cards
constexpr int zone_rows = 200;    // rows of the zone table
constexpr int zone_cols = 9;
constexpr int roster_rows = 150;  // rows of the work roster
constexpr int roster_cols = 12;
constexpr int max_combinations = 36;

// `lines`: units, observed lines, the working values and the current lattice.
struct lines_t {
  int doc_unit = 0, input_unit = 0, listing_unit = 0, screen_unit = 0;
  int n_lines = 0;
  float q_obs[max_lines + 1]{};
  float work[11]{};
  // The current lattice record is work(1..10).
  vec_view<float> lat() { return vec_view<float>(work + 1, 6); }
  float& lat_lines_indexed() { return work[7]; }
  float& lat_merit() { return work[8]; }
  float& lat_type() { return work[9]; }
  float& lat_pedigree() { return work[10]; }
};

// `parms`: tolerances, switches, error windows.
struct parms_t {
  float TOL2 = 0, TOL3 = 0, WAVEL = 0, q_equal = 0, abc_min = 0;
  int print_mid_saved = 0, print_mid = 0, print_test = 0, LIST = 0;
  int NSYST[4]{};
  float q_low[max_lines + 1]{}, q_high[max_lines + 1]{}, two_theta[max_lines + 1]{};
  float TOLG = 0;
};

// `consts`: summary unit, angle constants and the zone table.
struct consts_t {
  int summary_unit = 0;
  float deg_per_rad = 0, deg2t_per_rad = 0, rad_per_deg = 0, wave_200 = 0, wave_sq_4 = 0;
  float zone_store[zone_rows * zone_cols]{};
  // Columns: 1 A, 2 B, 3 F, 4 quality, 5 old number, 6 centre, 7 n_obs, 8 n_calc, 9 zero shift.
  mat_view<float> zones() { return mat_view<float>(zone_store, zone_rows, zone_cols); }
  float& zone(int i, int c) { return zone_store[(c - 1) * zone_rows + (i - 1)]; }
};

// `temres`: line combinations and the work roster.
struct temres_t {
  int n_combos = 0, NQ2 = 0, n_zone_indexed = 0;
  int zone_indexed[max_lines + 1]{};
  int lattice_slot = 0;
  float roster_store[roster_rows * roster_cols]{};
  mat_view<float> roster() { return mat_view<float>(roster_store, roster_rows, roster_cols); }
  float& ros(int i, int c) { return roster_store[(c - 1) * roster_rows + (i - 1)]; }
};

// `thetas`: angles of the observed lines (radians theta).
struct thetas_t {
  float theta_zero = 0;
  float theta_obs[max_lines + 1]{}, theta_corr[max_lines + 1]{}, theta_high[max_lines + 1]{},
      theta_low[max_lines + 1]{};
};

// `charcm`: texts.
struct charcm_t {
  text<80> title, card;
  text<2> intensity[max_lines + 1];
  text<2> manual_done;
};

// `countm`: the histograms; both are views of one array of 5001 integers, the
// lattice histogram's cell 0 being the 2501st integer.
struct countm_t {
  int store[5001]{};
  int& zone_counts(int i) { return store[i]; }            // 0 .. 5000
  int& lattice_counts(int i) { return store[i + 2500]; }  // -2500 .. 2500
};

// `evaln`: evaluation aids.
struct evaln_t {
  int eval_range = 0;
  int zone_rectangular = 0;
  float prob_region[max_lines + 1]{};
  float eval_store[17 * 9]{};  // h = -8..8 fastest, k = 0..8
  float region_upper[max_lines + 1]{};
  float& eval_map(int h, int k) { return eval_store[k * 17 + (h + 8)]; }
};

// `hisym`: symmetry tests.
struct hisym_t {
  int refine_zero = 0;
  int sym_slot = 0;
  float sym_cand[12 * 6]{};
  int n_cand[max_lines + 1]{};
};

// `linstr`: calculated lines.
struct linstr_t {
  int n_use = 0, n_calc = 0, N20 = 0, X20 = 0;
  int cand_h[200]{}, cand_k[200]{}, cand_l[200]{};
  float cand_q[200]{};
};

// Where a listing line goes.
enum class unit { doc, out, sum };

// The whole state of a run.
struct seraphy_state {
  lines_t lines;
  parms_t parms;
  consts_t consts;
  temres_t temres;
  thetas_t thetas;
  charcm_t charcm;
  countm_t countm;
  evaln_t evaln;
  hisym_t hisym;
  linstr_t linstr;

  // Input cards (the lines of the input file) and the position of the next.
  std::vector<std::string> cards;
  std::size_t next_card = 0;
  int card_count = 0;  // cards read in the run (echo's counter)
  // The input's name for the messages of a card (empty: none is said), and
  // the cards that held a tab (taken to the next column of eight when read).
  std::string input_name;
  std::vector<bool> card_tabbed;
  // The card last read as it stands in the input, columns past 80 included.
  std::string card_whole;
  // The problem being read has a list after its line cards (trial lattices
  // or given zones), which a skip of the problem passes over too.
  bool list_follows_lines = false;

  // The listings as written so far (the driver moves them to their files).
  std::string doc, out, sum;
  // The window: one line per call; the wait for RETURN (false: the window is gone).
  std::function<void(std::string_view)> screen;
  std::function<bool()> wait_return;
  // Called between the pieces of the long stages so that the window serves
  // the user meanwhile (its close box can ask to stop the calculation).
  std::function<void()> keep_alive;
  // The window's last wait, at the end of the run, says what it waits for.
  bool end_prompt = false;
  // Set once the program has ended (end card, end of input, no combination).
  bool stopped = false;
  // Problems skipped on their cards, and an input that ended without END:
  // the run then ends with status 1.
  int skipped_problems = 0;
  bool ended_early = false;

  // Persistent values of the procedures.
  char wrisp_line[134]{};  // 1-based, 133 columns
  bool wrisp_ready = false;
  int ntest_print_mid = 0;
  int search_count = 0;
  int sort_key = 4;
  // Zones evaluated at once by the zone search (0: the runner's thread count).
  int threads = 0;
  // Rows refused because the roster was full (reported once per problem).
  int roster_refused = 0;
  // Z of the last cell conversion (kept when no candidate is near enough).
  int untcel_Z = 0;
};

// The listing line(s) of one layout, appended to a listing.
void put(seraphy_state& st, unit u, const std::string& lines);

// WINDOW
// One line in the main window, cut to `length` characters, trailing blanks removed.
void mess(seraphy_state& st, std::string_view text, int length = -1);

// CARD READER (input reader)
// Reads the next card into `card`, numbers it on the DOC listing; false when the
// program ends here (the end card or the end of the input; `stopped` is set).
bool echo(seraphy_state& st);
// Reads the next problem. False when the program has ended.
bool reader(seraphy_state& st, int& NZ1, int& NZ2, int& NR, int& NSOLMX, float& WMOL, float& DOBS, float& PRNTMR,
            float& PRNTLN, int& NTST);
// Converts roster row `lattice_slot` from a direct cell to Q-form coefficients.
void reccel(seraphy_state& st);
// Sets the print flags for test point `point` (1..9).
void ntest(seraphy_state& st, int NTST, int point);
// Theta (radians) of q.
float tetcal(const seraphy_state& st, float q);
void manual(seraphy_state& st);
void instrs(seraphy_state& st);
void biblio(seraphy_state& st);

// LINE REDUCTION
// Reads parameter card 2 and the line cards; false when the program has ended.
bool redlin(seraphy_state& st, float& PRNTMR, float& PRNTLN, int INDAT, const std::string& INTENS, float& tolg_given);
// Sorts q_obs ascending (direction 1) or descending (0) and removes repeated values.
void srtlin(seraphy_state& st, int direction);
// The zero-error report.
void zerchk(seraphy_state& st);

// LEAST SQUARES
void ls(seraphy_state& st, int print, float& A, float& B, float& F, float Z, float QMAX, int nz);
void lstet(seraphy_state& st, int print, float& A, float& B, float& F, float& Z, float QMAX, int nz);
void wrisp(seraphy_state& st, int& pos, float value, int mode);
// Inverts the n x n column-major matrix M in place (full pivoting); det 0 when singular.
void minv(float* M, int n, float& det, int* L, int* MM);
// Moves an i x j matrix between leading dimensions i (S) and n (D).
void array(int mode, int i, int j, int n, int m, float* S, float* D);

// ZONE EVALUATION
void evalu8(seraphy_state& st, int nz, int mode);
void criter(seraphy_state& st, int I, int J, int centred, float& quality, int& n_obs, int& n_calc);
// Reduces the 2D form in place.
void norm(seraphy_state& st, float& A, float& B, float& F);

// ZONE SEARCH
void aaito1(seraphy_state& st, int& NZ1, int& NZ2, int& n_zones, int zones_capacity, int NTST, int& pass);
void finzon(seraphy_state& st, float Q1, float Q2);
void onezon(seraphy_state& st, float A, float B, float F);
void srtzon(seraphy_state& st, int key, int& n_zones, int NZ2);
void rear(seraphy_state& st);
void text1(seraphy_state& st, int used, const float* quality, const int* n_obs, const int* n_calc);
void wissel(seraphy_state& st, int i, int j);

// A copy of the records (no histograms, no input, no listings, no window) for
// one task of a parallel stage.
void copy_records(seraphy_state& to, const seraphy_state& from);
// Runs work(copy, row) for the rows on all threads, each on its own copy of the
// records, and merges in the order of `rows`: merge(st, copy, row) takes what the
// row wrote, then the copy's listing and window lines are appended; the records
// are left as the last row left them. The result is that of one thread.
void for_rows_in_order(seraphy_state& st, const std::vector<int>& rows,
                       const std::function<void(seraphy_state&, int)>& work,
                       const std::function<void(seraphy_state&, seraphy_state&, int)>& merge);

// Appends a row to the roster (columns 1..4); false (and counted) when it is full.
bool roster_append(seraphy_state& st, float c1, float c2, float c3, float c4);

// NORMALISATION OF LATTICES AND DIRECT CELLS
// Brings lat(1..6) into the standard form of its crystal family; a lattice that
// cannot exist, or does not settle within 50 stages, leaves with lat(1) = 0.
void norm3(seraphy_state& st);
// Turns lat(1..6) into a, b, c, alpha, beta, gamma and the volume; with report
// set, the cell and density lines (Z from WMOL and DOBS).
void untcel(seraphy_state& st, float& WMOL, float& DOBS, float& volume, int report);

// LINE LIST
// The merged list of observed and calculated lines (linstr, n_use lines).
void listm(seraphy_state& st);

// LATTICE REFINEMENT
// Indexes the lines with the current lattice and refines it (and, with
// refine_zero, the zero correction) on theta: `cycles` cycles, the first 20
// lines or all of them; `table` prints the observed-line table, `listing`
// stops after the enumeration and lists the calculated lines (listm).
void refine(seraphy_state& st, int cycles, int all_lines, int table, int layers, int listing);
// One lattice: its first refinement (5 cycles, silent), the report of a best
// solution (all_lines 0), or the final refinement on all lines.
void refpar(seraphy_state& st, int& solution_nr, int& all_lines);
// The closing disclaimer box and the zero-correction box of the final report (window).
void format_9959(seraphy_state& st);
void format_9962(seraphy_state& st);

// LATTICES FROM ZONE PAIRS
// Finds D of every zone combination of the roster: up to four lattices each.
void threed(seraphy_state& st);
// The lattice stage up to the acceptance: the accepted lattices in roster rows
// 1 .. NR; false when none is accepted (the problem ends for this pass).
bool lattice_stage(seraphy_state& st, int& lattices_given, int& NR, float& PRNTMR, float& PRNTLN, int& NTST);

// SYMMETRY TESTS
// Tests the current lattice (roster row sym_slot) for cubic, tetragonal,
// hexagonal and rhombohedral metrics; a candidate is refined at once (refsym).
void symtst(seraphy_state& st);
// Refines QX, QZ (and the zero shift) of candidate sym_slot on all lines and
// completes its row of sym_cand; a candidate whose equations were singular in
// every cycle is withdrawn (code 0).
void refsym(seraphy_state& st);
// Copies the best candidate (most lines, then the smaller volume) into row 1.
void srtsym(seraphy_state& st);
// Reports the candidate of row 1 with the line list.
void symprt(seraphy_state& st);

// RANKING AND FINAL REPORT
// The letter of a lattice type 1..6 ("ABCIFP"), a NUL character otherwise.
std::string lattice_letter(float type);
// The ranking score of a solution: merit / (21 - lines indexed).
float solution_score(float merit, float lines_indexed);

// DRIVER
// The lattice stage: builds, refines and reports lattices from the combinations;
// `pass` becomes 2 when the final report is complete.
void anito2(seraphy_state& st, int& lattices_given, int& NR, int& NSOLMX, float& WMOL, float& DOBS, float& PRNTMR,
            float& PRNTLN, int& NTST, int& pass);

// The banner lines of the main window.
std::vector<std::string> banner();
// The program after its window: banner, first wait, the four files of `dir`
// (the input found whatever its letter case), the problems, the last wait.
// Returns 0 on a normal end, 1 when the input or the summary cannot be opened.
int seraphy_program(seraphy_state& st, const std::string& dir);
// Finds `name` in dir whatever its letter case; empty when absent.
std::string find_case_insensitive(const std::string& dir, const std::string& name);

// Console run of a folder's SERAPHY_INP.DAT: no waits, window lines on standard
// output when show_lines is set.
int seraphy_run(const std::string& dir, bool show_lines = true, int threads = 0);

}  // namespace seraphy
