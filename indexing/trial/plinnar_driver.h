// plinnar_driver: the evaluation of the stored trials, the stage control and
// the program's problem loop with its start and end, for the window program
// and the console alike. What differs between them (windows, boxes, the open
// dialog, the end dialog) comes in through `plinnar_front`.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "indexing/trial/plinnar.h"

namespace plinnar {

// What one evaluation found (for tests and the benchmark).
struct cell_result {
  float a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
  float sig_a = 0, sig_b = 0, sig_c = 0, sig_alpha = 0, sig_beta = 0, sig_gamma = 0;
  float volume = 0;
  int n_single = 0;
  float sum_sq = 0;
};

// Evaluates the candidate in trial_form for its stage: refinement, line
// listing, higher-symmetry re-run, the repeated refinement with all lines
// and, for an accepted cell, the closing texts and the advice. final_action
// becomes 2 when a solution was reported, else 1. The reported cell (when
// any) is left in *reported.
void treod(plinnar_run& run, cell_result* reported = nullptr);

// The difference analysis of the test lines (a problem without a solution).
void difference_analysis(plinnar_run& run);

// Next step after a search call or an evaluation: 1 evaluate a stored trial,
// 2 search again, 3 the problem is done.
void treoc(plinnar_run& run, int& next);

// dir: path up to and including its last "\" or "/" (blank without one);
// name: the rest; a leading double quote of either and a trailing one of the
// name are removed.
void get_name_directory(std::string_view path, std::string& name, std::string& dir);

// The names of a run: prefix = the directory and the file name cut at its
// first "." (a.b.INP -> a; data/v1.2/x.inp -> data/v1.2/x).
struct run_names {
  std::string input_path, input_dir, input_name, prefix;
  std::string out_path, cnd_path, pcr_path, cry_path, expo_path;
};
run_names result_names(std::string_view path);

// The program's surroundings.
struct plinnar_front {
  std::function<void(int kind, std::string_view line)> window;            // kind 1 main, 2 info
  std::function<void(std::string_view text, std::string_view title)> box; // a message box
  std::function<std::optional<std::string>()> choose_input;               // the open dialog
  std::function<void()> end_dialog;  // "Normal end of Plinnar" and its "Bye !" button
  std::function<void(plinnar_run& run)> export_solution;  // the export at a normal end (none: no files)
  std::function<void()> keep_alive;  // lets the windows serve the user during the searches
};

// How the program ended.
enum class plinnar_end { normal, abnormal, stopped };

// The whole program after its windows exist: the banner, the input from the
// command line (path, without quotes) or the open dialog, the listings
// beside it, the problem loop and the end sequence. The listings are written
// after each problem (a temporary renamed), and last at the end.
plinnar_end plinnar_program(plinnar_front& front, const std::optional<std::string>& command_line,
                            plinnar_run* keep = nullptr);

// The end sequence: with abnormal set only the end dialog; otherwise the
// export of the solution first.
void stop_box(plinnar_front& front, plinnar_run& run, bool abnormal);

}  // namespace plinnar
