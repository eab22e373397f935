// bextral_subs: Bextral as a program around its search core: the settings file
// bextral.ini, the start-up (input file from the command line or a chooser,
// the main scrolling window and its banner, the result files), the end of the
// run (total time, the solutions read back from the .ucp, the exports, the end
// box) and the export files for other programs: the profile-matching control
// files <stem>_n.pcr, the EXPO input files <stem>_n_expo.in, the CELREF cell
// files <stem>_n.cry and the CRYSFIRE summary <base>_bextral_cell.sum.
//
// The window program runs on kit::rw; the console run uses the same start-up
// and end code with its lines on standard output and no dialogs (exports that
// need an answer are left out there).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/dichotomy/bxt_main.h"
#include "indexing/window_services/window_services.h"
#include "kit/os/os.h"

namespace bextral {

// The program's own state besides the search state.
struct bextral_front {
  std::unique_ptr<dichotomy_state> st;
  window_services::services sv;   // irf_file, create_pcr, EXPO values, the instrument choice

  // Settings (bextral.ini).
  std::string setting_file_name;
  std::string settings_at_start;  // bextral_ini_text of the values read (empty: no file read)
  float win_x = 0, win_y = 0, win_w = 0, win_h = 0;
  int pcr_question_answered = 0;
  int create_cry = 0;
  int create_expo = 0;

  // The run.
  bool interactive = true;        // window program (dialogs); false: console run
  bool show_lines = true;         // console run: the window lines on standard output
  std::string input_path;         // as opened
  int base_length = 0;            // directory and name without extension
  bool files_open = false;        // .ind and .ucp created
  bool input_read = false;        // the input read whole: the .ucp may be replaced
  bool results_written = true;    // every write of .ind and .ucp succeeded
  bool ended = false;             // the end box was closed (button or frame)
  bool settings_written = false;
  // The local date and time of the summary file (tests fix it).
  std::function<kit::os::date_time()> now;
  // The current solution of the exports.
  float cell[7]{};                // a, b, c, alpha, beta, gamma (1-based)
  std::string system_word;
  float volume = 0, zero = 0;
  // Background points of the control files.
  std::vector<float> background_x, background_y;
  int has_background = 0;
};

std::unique_ptr<bextral_front> new_bextral_front();

// SETTINGS
// Chooses the settings file (current directory, VEXMIRA, bare name) and reads
// it, or sets the defaults.
void get_setting_file_name(bextral_front& f);
// Reads every setting from setting_file_name (the defaults when it cannot be read).
void lecture_bextral_ini(bextral_front& f);
// The defaults of a run without a settings file.
void default_settings(bextral_front& f);
// The 17 lines the end box's button writes.
std::string bextral_ini_text(const bextral_front& f);
// The end box's button: writes the settings file (a box when it fails).
void click_on_bye(bextral_front& f);

// START-UP, RUN, END
// The whole program: argument (or chooser), window, run, end box. Returns 0,
// or 1 when the run ended on a fatal error or a file could not be written.
int bextral_program(bextral_front& f, const std::vector<std::string>& args);
// The end of the run: total time and references, the .ind and .ucp written,
// the .ucp read back into the window, the exports, the end box.
void end_of_the_run(bextral_front& f);
// Writes the .ind and .ucp as far as the run has got (fatal when they cannot
// be written: a box, then the end of the run).
bool write_result_files(bextral_front& f);
// The end box; the button writes the settings. Either way the run is over.
void show_end_box(bextral_front& f);

// EXPORTS
// Control files of every solution of the .ucp (and their EXPO files).
void creation_fichiers_pcr(bextral_front& f, std::string_view base, int length);
void get_background_points(bextral_front& f, std::string_view base, int length);
// The Laue group symbol of a crystal-system word; symbol unchanged for another word.
void laue_class(std::string_view system, std::string& symbol);
// The text of one control file for the current solution.
std::string fichier_pcr_text(const bextral_front& f, int radiation, int instrument_choice);
// Writes it; false (after a box) when the file cannot be written.
bool fichier_pcr_pm(bextral_front& f, const std::string& file, int radiation, int instrument_choice,
                    std::string_view tag, int length);
// The EXPO dialog and, on OK, the file; true when it was written.
bool create_expo_input_file(bextral_front& f, const std::string& file, int instrument_choice, int length);
std::string expo_text(const bextral_front& f, float wave);
// Cell files of every solution and the summary file.
void creation_fichiers_cry(bextral_front& f, std::string_view base, int length);
std::string fichier_cry_text(const bextral_front& f, int n);
bool create_fichier_cry(bextral_front& f, const std::string& file, int n);
// One line of the summary file for the current solution.
std::string summary_line(const bextral_front& f, int first_field, const kit::os::date_time& t);
// Removes every blank of the text (closing up).
void chaine_sans_blanc(std::string& text, int length);

// The banner lines of the window.
std::vector<std::string> bextral_banner();

}  // namespace bextral
