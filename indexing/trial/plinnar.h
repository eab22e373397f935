// plinnar: the shared problem state of the trial-and-error indexer and its
// output sinks.
//
// The whole problem lives in three records (`trial_state`, `remind`, `transp`)
// that the input reader fills per problem and the search and the evaluation read
// and change. Arrays are 1-based as the algorithms count them: element 0 is
// never used. Reals are single precision throughout.
//
// Quadratic forms: sin²θ = A h² + B k² + C l² + hl·h l + hk·h k + kl·k l. The
// letters D, E, F of other texts mean hl, hk and kl here; the record names its
// cross terms so that no argument order can swap them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plinnar {

constexpr int max_lines = 100;      // observed lines held
constexpr int max_test = 20;        // test lines
constexpr int max_store = 30;       // rows of the trial store
constexpr int max_z = 100;          // formula-unit counts with a determinant window

// The six coefficients of a reciprocal quadratic form in sin²θ units.
struct quad_form {
  float A = 0, B = 0, C = 0;
  float hl = 0, hk = 0, kl = 0;
};

struct trial_state {
  float sin2_obs[max_lines + 1]{};
  int n_lines = 0;
  float D1 = 0, SSQTL = 0, D2 = 0, WAVE = 0;
  int hkl_max[4]{};
  int stage = 0;
  int final_mode = 0;
  quad_form trial_form;
  int final_action = 0;
  int n_sol_mono020 = 0, n_sol_mono_general = 0, n_sol_mono_zone = 0, n_sol_triclinic = 0;
  int tric_mode = 0;
  int SHORT = 0;
  int saved_stage = 0;
  int cnd_unit = 9;
  int n_z = 0;
  int mono_pass = 0;
  int rerun_flag = 0;
  int tric_phase = 0;
  float det_min_vol = 0;
  float sin2_min_edge = 0;
  int stage_saved = 0;
  int base_no[5]{};
  int line_found = 0;
  int USE = 0, IQ = 0;
  int base_hkl[4][4]{};           // [base line][1 h, 2 k, 3 l]
  float base_line[4]{};
  float trial_abc[4]{};
  int isq_test[max_test + 1]{};
  int isq_limit = 0;
  int store_nind[max_store + 1]{};
  float store_rec[max_store + 1][8]{};  // [row][element 1..7]
  int n_stored = 0;
  int in_unit = 8, out_unit = 7;
  int OH1 = 0, OK1 = 0, OL1 = 0, OS1 = 0, OH2 = 0, OK2 = 0, OL2 = 0, OS2 = 0, OH3 = 0, OK3 = 0, OL3 = 0, OS3 = 0;
  int LIST = 0, MERIT = 0, NIX = 0, OMIT = 0, SELECT = 0;
  float VOL = 0;
  float det_min_cur = 0;
  float sin2_min = 0, sin2_min_43 = 0;
  int id1 = 0, id2 = 0;
  float CEM = 0;
  int THH = 0, THK = 0, THL = 0, THS = 0;
  int KH = 0, KK = 0, KL = 0, KS = 0;
  int MONO = 0;
  int MH1 = 0, MK1 = 0, ML1 = 0, MH2 = 0, MK2 = 0, ML2 = 0, MH3 = 0, MK3 = 0, ML3 = 0;
  int MS1 = 0, MS2 = 0, MS3 = 0, MH4 = 0, MK4 = 0, ML4 = 0, MS4 = 0;
  float cos2_beta_x4 = 0;
  int CONTINUE = 0, MONOGAM = 0, MONOSET = 0, MRESONE = 0, MRESTWO = 0;
  int base_set_no = 0;
  float DENS = 0, EDENS = 0, MOLW = 0;
  float det_lo[max_z + 1]{}, det_hi[max_z + 1]{};
  float tric_matrix[36]{};        // 6 x 6, column-major (leading dimension 6)
  float tric_rhs[7]{};
  float tric_q5[6]{}, tric_q5_prev[6]{}, tric_rhs0[6]{};
  int tric_assign[6]{};
  float tric_matrix_saved[6][6]{};
  float tric_rhs_saved[6]{};
};

struct remind {
  float sin2_all[max_lines + 1]{};
  int remind_flag = 0;
  int n_all = 0;
};

struct transp {
  float adapt_limit = 0, adapt_sum = 0;
  int adapt_count = 0;
  int neg_vol = 0;
  int solution_reported = 0;
  int tric_lineset = 0;
  int tric_assign_on = 0;
  int n_removed = 0;
  int mono_mode = 0;
  int vol_phase = 0;
  float vol_half_or_full = 0, vol_full = 0;
  float wave6_64 = 0;
};

// Element (row j, column k) of a matrix stored by columns with leading dimension 6.
inline float& at6(float* a, int j, int k) { return a[(j - 1) + 6 * (k - 1)]; }
inline float at6(const float* a, int j, int k) { return a[(j - 1) + 6 * (k - 1)]; }

// The listings and the two windows of a run. Each listing keeps its text as
// written; each window keeps its lines. The main window is kind 1, the info
// window ("Condensed output:") kind 2.
struct plinnar_io {
  std::string out;                       // full listing <prefix>.out
  std::string cnd;                       // condensed listing <prefix>.cnd
  std::vector<std::string> main_window;
  std::vector<std::string> info_window;
  std::vector<std::string> boxes;        // message boxes shown
  bool stopped = false;                  // the run has ended (fatal input error)
  int last_window = 1;                   // the window written last
  // Called with every window line as it is written (the program's windows).
  std::function<void(int kind, std::string_view line)> window_sink;
  // Called between the pieces of the long searches, so that the windows serve
  // the user meanwhile (their close box can ask to stop the calculation).
  std::function<void()> keep_alive;
};

inline void keep_alive(plinnar_io& io) {
  if (io.keep_alive) io.keep_alive();
}

// One line to a window: 1 the main window, 2 the info window, any other kind
// the window written last.
void mess(plinnar_io& io, int kind, std::string_view text);

// Where a formatted text goes; the text may hold several lines ("\n" ends each).
enum sink : unsigned { to_out = 1, to_cnd = 2, to_info = 4, to_main = 8 };
void emit(plinnar_io& io, unsigned sinks, std::string_view text);

// The driver's data that the reader fills beside the records: the labels of
// the lines, the instrument code of the header and the copies kept for the
// exports.
struct driver_data {
  std::string line_label[max_lines + 1];      // four characters each
  std::string line_label_all[max_lines + 1];
  int instrm_code = -99;
  float pos_input[max_lines + 1]{};
  float int_input[max_lines + 1]{};
  int has_intensities = 0;
  int n_points = 0, n_peaks_read = 0;
  float export_wave = 0;
  int n_dropped = 0;                          // lines beyond the 100 lowest
};

// The input file of the run, read whole, and the reading position.
struct input_file {
  std::string path;
  std::vector<std::string> lines;
  std::size_t pos = 0;            // next line to read (0-based)
  std::size_t problem_start = 0;  // first line of the current problem
  bool get(std::string& line) {
    if (pos >= lines.size()) return false;
    line = lines[pos++];
    return true;
  }
};

// What the triclinic stage has worked out ahead of the order in which it hands
// its trials on, kept from one call of the stage to the next (the stage checks
// that the problem is unchanged before it uses it). A copy of a run starts
// without it.
struct tric_work;
struct tric_ahead {
  std::shared_ptr<tric_work> work;
  tric_ahead() = default;
  tric_ahead(const tric_ahead&) {}
  tric_ahead& operator=(const tric_ahead&) {
    work.reset();
    return *this;
  }
};

// One run: the records, the driver's data, the input and the outputs.
struct plinnar_run {
  trial_state ts;
  remind rm;
  transp tp;
  driver_data dd;
  input_file in;
  plinnar_io io;
  tric_ahead tric;
};

}  // namespace plinnar
