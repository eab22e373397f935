// spagorn_param: the program state of Spagorn, the space-group checker, and
// its procedures: start-up, command line, the dialog loop with its handlers,
// the transfer between dialog and state, the control-file reader and the run
// of the check. One instance, alive for the whole program; every run first
// reads the dialog into it, so a run always uses what the dialog shows.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace kit::gui {
struct msg;
}

namespace spagorn_param {

// Dialog 102 and its controls.
inline constexpr int dlg_spagorn = 102;
inline constexpr int fld_code = 1008, fld_title = 1018, fld_cell = 1020, fld_lambda = 1022;
inline constexpr int fld_system = 1005, fld_centred = 1006, fld_file = 1002, btn_browse = 1003;
inline constexpr int fld_format = 1024, fld_threshold = 1012, lbl_sigma = 1026, fld_sigma = 1027;
inline constexpr int lbl_angle = 1009, fld_angle = 1010, lbl_fwhm = 1011, fld_fwhm = 1015;
inline constexpr int btn_run = 1028, btn_exit = 1029;

struct program_state {
  std::string control_file;      // control file named on the command line
  std::string job_code;          // base name of the report <code>.spg
  std::string job_title;
  std::string hkl_file;          // reflection file
  char crystal_system = 'M';     // M, O, T, R, H, C or blank
  bool check_centred = true;     // groups with centred lattices are tested too
  float threshold_percent = 3.0f;
  float n_sigma = 3.0f;          // single crystal: good when I > n_sigma x sigma
  float wavelength = 0.0f;
  float max_angle = 40.0f;       // powder: largest 2theta
  float n_fwhm = 1.5f;           // powder: least separation of lines, FWHM units
  std::array<float, 6> cell_parameters{};
  int data_format = 0;           // 0 Shelx, 1 free, 2 CIF
  bool powder = false;
  bool cif_selected = false;     // the file last chosen with Browse ends in ".cif"
  int error_flag = 0;
  char path_separator = '/';
  int last_system_entry = 0;     // the crystal-system entry Browse chose last (0 none)
};
inline program_state par;

void initializing();
void line_arguments();
void main_procedure();
void read_inputfile();

// What a control file's lines did not allow: an error box or a stop box with
// its text (kind none: the lines were applied).
struct control_problem {
  enum kind_t { none, error, stop } kind = none;
  std::string text;
};
// Applies the keyword lines of the control file `name` to a state; shows nothing.
control_problem read_control_lines(const std::vector<std::string>& lines, const std::string& name,
                                   program_state& st);
// The control file `name` read into st as read_inputfile reads it; shows
// nothing. warning receives what a file that reads is read with: its last
// line without a line end (a file that may be cut short inside it).
control_problem read_control_file(const std::string& name, program_state& st, std::string& warning);
void write_dialog();
void read_dialog();
void spagorn_procedure();

// main_procedure in its two halves: the control file read and the dialog
// shown and filled (false when the control file was refused: the program
// ends), then one message of the dialog loop (false when the loop ends).
bool open_dialog();
bool dialog_message(const kit::gui::msg& m);

// Handlers of the dialog loop.
void format_changed();
void browse_reflections();

// The whole program: initializing, line_arguments, main_procedure, then
// closing; returns the exit code (0; 1 when the resources do not load or the
// control file was refused).
int spagorn_program();
// True after initializing when the kit started with the resources.
bool kit_ready();
// The end of the program: the table freed, the root window closed, the kit stopped.
int closing();

}  // namespace spagorn_param
