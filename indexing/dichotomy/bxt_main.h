// bxt_main: the input file of Bextral (.BXR) and its defaults.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "indexing/dichotomy/bextral.h"

namespace bextral {

// The run's parameters that the input gives besides the shared search state.
struct bxr_input {
  std::string title;  // 64 characters at most
  int datatype = 0;   // 1 theta, 2 2-theta, 3 d, 4 Q = 1E4/d**2
  int flagcub = 0, flagtet = 0, flaghex = 0, flagort = 0, flagmon = 0, flagtri = 0;
  float bmax = 0, cmax = 0, volmin = 0, volmax = 0, betamin = 0, betamax = 0;
  float wave = 0, molwt = 0, dens = 0, ddens = 0;
  float eps = 0;
  int nimp = 0;
  float zeroin = 0;
  int zero_mode = 0;   // 0 none, 1 or -1 search for the shift; a known shift when `zero_given`
  bool zero_given = false;
  int iextra = 0;
  float vest = 0;      // estimated triclinic volume
  int lines_dropped = 0;  // observed lines beyond the capacity, not stored
  // What the reading changed from the file (a default wavelength for 0, N
  // lowered to the lines given): shown at once, written in the listing.
  std::vector<std::string> notes;
  std::vector<float> pos, err;  // positions and errors in the input unit (d values turned round)
  float theta_error = 0;        // the theta error e kept for d and Q inputs with one eps
};

// Reads the input file into the shared state (observed lines in their forms,
// limits, constants) and the window module's copies for the exports. On a
// fatal input error the message is shown, the end box follows and the result
// is false (the run is over).
bool read_input(dichotomy_state& st, const std::string& path, bxr_input& in);

// The zero-point work of a run: the shifts of its passes (degrees 2-theta).
struct zero_plan {
  int passes = 1;
  float shift[3]{};     // shift of pass 1 and 2
  bool failed = false;  // the search for a shift found none
};
// Estimates (or takes as given) the zero-point shift before the first pass.
zero_plan zero_estimate(const dichotomy_state& st, const bxr_input& in);
// The shifts of the passes from the consistent pairs of lines: nm and np
// pairs around the mean negative and positive shifts mm and mp.
zero_plan zero_decision(int nm, float mm, int np, float mp);
// Moves every line by the shift (degrees 2-theta) and recomputes d, Q and their errors.
void apply_zero(dichotomy_state& st, const bxr_input& in, float shift);

// The listing's title block and input echo, written once the input is read.
void write_listing_title(dichotomy_state& st, const bxr_input& in);
// The volume steps of the triclinic stage without density data: the window
// 0.7 to 1.3 times the estimated volume (cut to volmin and vcur) in one step,
// then the volumes above it to vcur in steps of 400, then those below it from
// volmin in steps of 200; a window outside [volmin, volmax] gives volmin to
// vcur in steps of 400.
std::vector<std::pair<float, float>> triclinic_volume_steps(float vest, float volmin, float volmax, float vcur);
// With density data: the formula-unit shells (k molecules) that reach into
// the window, then the others in increasing order.
struct tri_shell { int k; float lo, hi; };
std::vector<tri_shell> triclinic_density_shells(float vest, float volmin, float vcur, float vlow, float vhigh);
// The least cell volume that gives the first 20 lines (less the impurity
// lines allowed) down to their d-spacing: 3 N d_N**3 / (2 pi), d_N at its lower
// error bound; 0 with no line left. dobs and ddobs count from 1.
float counting_volume(const float* dobs, const float* ddobs, int nlines, int nimp);
// Runs the zero-point estimate and the search passes over the crystal systems
// the input asks for.
void search_driver(dichotomy_state& st, bxr_input& in);
// The end of a run in the listing: the total time (also in the window) and
// the references.
void end_of_run_listing(dichotomy_state& st);
// The solution lines of the .ucp (the lines after its six head lines) shown in
// the window under their head, or the "no solution" line; the count shown.
int show_ucp_solutions(windows_module& w, const std::vector<std::string>& ucp_lines);

// The console run (defined with the program, bextral_subs): reads the input
// file (the path used as given), runs the searches and writes <base>.ind and
// <base>.ucp beside it, with the exports the settings allow without a dialog;
// window lines go to standard output. Returns 0, or 1 after a fatal error.
int bextral_run(const std::string& path, bool show_lines = true);

}  // namespace bextral
