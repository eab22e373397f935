// zandrel_var: the propagation-vector search of Zandrel, its input record and
// the reader of its keyword file.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/fixed_text.h"  // text<132>: the title

namespace zandrel_var {

inline constexpr int max_obs = 40;
inline constexpr int max_parents = 50000;
inline constexpr int max_matches = 24;
inline constexpr int max_nsol = 6000;

enum class output_mode { long_output, short_output, no_output };

// What the search is given; filled by read_inputfile.
struct search_input {
  text<132> title;
  float tolerance = 0.3f;   // degrees 2theta (CW) or microseconds (TOF)
  float wavelength = 1.0f;  // CW
  float dtt1 = 0.0f;        // TOF = dtt1 * d
  bool cw = true;
  bool tof = false;
  int nsol = 10;
  int n_obs = 0;
  int lattice = 1;  // 1 P, 2 R (hexagonal axes), 3 F, 4 I, 5 C, 6 A, 7 B
  int harmonic = 0;
  std::array<float, 6> cell{};
  std::array<float, max_obs> dstar_obs{};  // d* = 1/d of each observation
  std::array<float, max_obs> raw_obs{};    // the value as given in the file
  std::array<float, max_obs> x_obs{};      // 2theta (CW) or TOF
  std::array<float, max_obs> err{};        // tolerance expressed in d*
  float r_expected = 0;
  float r_limit = 0;
  float smax = 0;
  std::array<float, 6> k_range{0, 1, 0, 1, 0, 1};
  std::array<int, 3> k_div{200, 200, 200};
  output_mode mode = output_mode::short_output;
  bool k_commensurate = false;
};

inline search_input input;

// One row of the solution table.
struct solution_row {
  std::array<float, 3> k{};
  float r = 30.0f;
};

// The candidate holding row 1 of the solution table: what the satellite list shows.
struct candidate_copy {
  std::array<int, max_obs> match_count{};
  std::array<std::array<int, max_matches>, max_obs> match_list{};
  std::vector<float> moduli;  // S_1..S_M
  bool present = false;
};

// Everything one search leaves behind, for the tests.
struct search_result {
  std::vector<std::array<int, 3>> parent_list;
  std::vector<solution_row> solution_table;
  candidate_copy best_candidate;
  float best_r = 30.0f;
  int solutions_found = 0;  // S
  int accepted = 0;         // A
  long long grid_points = 0;
  int probable_special = 0;  // row of special_k_table, 0 when none
  float probable_special_r = 0;
};
inline search_result result;

// The reciprocal metric of the parent cell, single precision as the search
// is written; the factors 2 of the cross terms are folded in once.
struct metric {
  float g11, g22, g33, t12, t13, t23;
  float astar, bstar, cstar;
  float sin_alpha_s, sin_beta_s, sin_gamma_s;
};
metric reciprocal_metric(const std::array<float, 6>& cell);
// The centring condition of a parent (h, k, l): lattice codes as `lattice`;
// any other code allows every triple.
bool lattice_allows(int lattice, int h, int k, int l);
// hmax, kmax, lmax of the parents whose satellites |H - n k| (k in k_range,
// n the harmonic order, at least 1) can reach Smax.
std::array<int, 3> index_limits(const metric& g, const std::array<float, 6>& cell, float smax, int harmonic,
                                const std::array<float, 6>& k_range);
// The listing's satellites of the best solution (row 1 and best_candidate),
// up to the best-R lines; nothing when there is no best candidate.
void satellite_table(int lun, const search_input& in, const search_result& res);

// The 84 special vectors tested before the grid.
extern const std::array<std::array<float, 3>, 84> special_k_table;

// Reads the keyword file into `input` and returns the listing header (the
// text the listing starts with). On failure returns false, after writing its
// message to the console; `input` is then incomplete.
bool read_inputfile(const std::string& input_file, std::string& header);
// The line of the fault that made read_inputfile refuse its input, 0 when
// the fault is of no one line (no cell given, the file missing).
int input_fault_line();
// The lines read_inputfile passed over, each said on the console: a keyword
// the file does not know (a misspelt one). The run then ends with status 2.
int input_lines_passed_over();

// Runs the search on `input`, writing to the console (unit 6) and to the
// listing unit. Returns false (with a message on both) when a limit is
// exceeded; the listing then ends there.
bool zandrel(int listing_unit);

// Number of threads for the grid phase (0: the runner's count, see
// base/parallel_runner.h). The results do not depend on it.
void set_threads(int n);

// Match lists of the current moduli; true when every observation has at least one.
bool is_solution(int m, int n_obs, const float* moduli, candidate_copy& matches);
// R factor (percent) of the match lists.
float calc_rfactor(int n_obs, const float* moduli, const candidate_copy& matches);
// Puts a candidate k with R factor r into the solution table. A new best
// (r < best_r; with grid_rule, r <= best_r, as the grid phase has it) lowers
// best_r, moves every row down one place (the last is dropped) and takes row
// 1; otherwise the candidate takes the first row p >= 2 with r < R_p, the
// rows from p down moving one place, or is dropped. Returns true when the
// candidate became the best: the caller then keeps its match lists and moduli
// as best_candidate.
bool sol_re_arrange(float r, float& best_r, const std::array<float, 3>& k, std::vector<solution_row>& table,
                    bool grid_rule = false);

}  // namespace zandrel_var
