// Muldex, the supercell program: explains superstructure peaks by a multiple
// of the basic cell (supercell_var.superlattice) or, with K_VT 1, by a
// propagation vector (supercell_var.zandrel). The input record and the search
// are module state of supercell_var; window_module routes the window lines and
// the user's typed lines through `muldex_io`, so the same program runs in its
// window (kit::rw), from the console (muldex_run) and in tests.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

// What the program sees of its window: lines shown, lines typed, the file
// chooser and the processor clock.
struct muldex_io {
  std::function<void(std::string_view)> show;
  // A line typed by the user; nothing when the window was closed (or the
  // console's input ended).
  std::function<std::optional<std::string>()> read_line;
  // The full path of the file chosen; nothing when the dialog was cancelled.
  // The chosen file's folder becomes the current directory.
  std::function<std::optional<std::string>(std::string_view title, std::string_view initial_dir,
                                           std::string_view filter_name, std::string_view patterns)>
      choose_file;
  std::function<double()> cpu_seconds;
  // Called between the points of a long search so that the window serves the
  // user (and its close box can ask to stop); empty on the console.
  std::function<void()> keep_alive;
  // Shows the refusal of a file that cannot be read in a box the user
  // confirms; empty on the console (the lines shown say it).
  std::function<void(std::string_view)> error_box;
};

namespace window_module {

// The io of the running program (set by muldex_program).
inline muldex_io* io = nullptr;
// Shows one line: the text without trailing blanks, an empty line when blank.
void mess(std::string_view text);
// Shows each line of a text that may hold several (ffmt output).
void mess_lines(std::string_view text);
// The directory of a full name (up to and including its last "\" or "/") and
// the file name (the rest, trailing blanks cut).
void get_name_directory(std::string_view full_name, std::string& file_name, std::string& directory);

}  // namespace window_module

namespace supercell_var {

inline constexpr int max_obs = 40;
inline constexpr int max_reflections = 50000;
inline constexpr int max_matches = 24;
// A k search over this many grid points or more writes a progress line at
// every twentieth of the grid.
inline constexpr long long progress_grid_points = 100000;

// The input record, filled by input_data.
struct muldex_input {
  text<80> title;
  int nobser = 0;
  float tol = 0;
  int nsol = 0;
  int idat = 0;  // 1: 2theta in degrees; 2: d* in 1/A
  int ind = 0;   // mode of genh: 1 triclinic, 2 monoclinic, 3 orthorhombic
  int k_vt = 0;  // 0: supercell search; 1: k search
  std::array<float, 6> cell{};
  float wavelength = 0;
  std::array<float, max_obs> dstar{}, tth{}, err{};
  float r_expected = 0;
  float smax = 0;
  // Supercell search.
  int iamax = 0, ibmax = 0, icmax = 0;
  int ntrials = 1;
  int csystem = 0;
  bool limits = false;
  std::array<float, 6> lower{}, upper{};
  // k search.
  int lattice_type = 0, harmonics = 0;
  std::array<int, 8> conditions{};  // axis, x=y, z=0, y=z, x=0, x=z, y=0, range flag
  std::array<float, 6> k_range{0, 1, 0, 1, 0, 1};
  std::array<int, 3> ndiv{};
  float r_admis = 0;
};
inline muldex_input input;

// One multiple cell that explained every observation.
struct cell_solution {
  int ia = 0, ib = 0, ic = 0;
  int nref = 0;
  float r = 0;
  float inv_fom = 0;  // 0.01 R N_ref
  std::array<float, 6> basic{};
};

// What a supercell search leaves behind (for the tests).
struct search_result {
  std::vector<cell_solution> store;
  int r_best = 0, fom_best = 0;  // 1-based numbers in the store, 0: none
  float best_r = 9999999.0f, best_inv_fom = 9999999.0f;
};
inline search_result result;

// Reciprocal quantities of the current multiple cell.
struct reciprocal {
  float astar = 0, bstar = 0, cstar = 0;
  float sin_alpha_s = 0, sin_beta_s = 0, sin_gamma_s = 0;
  float cross_a = 0, cross_b = 0, cross_c = 0;  // 2b*c*cos(alpha*), 2c*a*cos(beta*), 2a*b*cos(gamma*)
};
struct reflection {
  int h = 0, k = 0, l = 0;
  float q = 0;
};

// The current cell and its work data.
inline std::array<float, 6> current_cell{};
inline reciprocal recip_q;
inline std::vector<reflection> reflections;

// The program's random trial cells: a fixed seed, so that runs repeat.
void reset_random();

// Reads the input unit into `input`, writes the result-file header and its
// window lines. False when the run must end (its message was shown).
bool input_data(int in_unit, int out_unit);
// The next line that is not a "!" comment, left-adjusted (120 characters).
// ok false at the end of the file; line_no counts every line read.
void get_texte(int unit, std::string& line, bool& ok, int& line_no);

void recip();
float qval(int h, int k, int l);
void genh(int mode);
void cell_setup();
// The index array (1-based) that orders keys[0..n-1] ascending; false when
// the sort's stack ran out (it shows its message).
bool sort(int n, const float* keys, std::vector<int>& index);

// The supercell search; false when the run ends without the closing steps.
bool superlattice(int out_unit);
// The k search; false when the run ends without the closing steps.
bool zandrel(int out_unit);

}  // namespace supercell_var

// The whole program: window banner, vexmira.dir, names from the argument (or
// the chooser), input, search, CPU report, the final wait. Returns 0, or 1
// when the file named or chosen cannot be read: then the box names it and
// what is wrong, the window waits for the user, and no result file is written.
int muldex_program(muldex_io& io, std::string_view argument);

// The input and result names of an argument: the argument whole; ".sat" added
// unless it ends in ".sat" or ".pic"; the result the part before the first "."
// of the file name + ".sup".
std::pair<std::string, std::string> muldex_file_names(std::string_view argument);
