// irvantex: the window front end of the representation analysis. One dialog
// edits the input file <code>.smb; the program saves it, runs Irvanta on it in
// the working directory and shows the listing, the block file, the input file
// or the help text in editor windows.
//
// Procedures of the module irvanta_procedures (its data: `parameters`, in
// irvanta_procedures.h). irvantex_program runs the whole program; the others
// are its steps, callable from tests once main_window has run.
#pragma once
#include <string>
#include <vector>

#include "irreps/irvanta_procedures.h"
#include "kit/gui/front_end.h"

namespace irvanta_procedures {

// Resource numbers.
inline constexpr int dlg_main = 101;
inline constexpr int cmd_new = 40005, cmd_open = 40006, cmd_save = 40008, cmd_save_as = 40009,
                     cmd_exit_file = 40011, cmd_run = 40002, cmd_ivrs = 40007, cmd_zqp = 40010,
                     cmd_help = 40003, cmd_exit = 40004, cmd_view_results = 40012, cmd_edit_input = 40102;
inline constexpr int fld_code = 1002, fld_workdir = 1022, btn_browse = 1023, fld_title = 1004,
                     fld_symmetry = 1006, grid_k = 1007, fld_zone = 1012, radio_polar = 1015,
                     radio_axial = 1016, chk_cell = 1017, chk_sublattice = 1025, fld_n_atoms = 1020,
                     grid_atoms = 1013;
inline constexpr const char* window_title = "Irvanta Gui Interface";
inline constexpr const char* editor_title = "Irvanta Text Editor";

// The command line: a first argument holding a "." in its file name gives the
// path (without the extension) and the code (the path without its folder).
void line_arguments(irvanta_parameters& p, const std::vector<std::string>& args);
// Starts the kit and opens the root window with its menu, tool bar, dialog and
// status bar; reads QUORVEL. False when the resources do not load.
bool main_window(irvanta_parameters& p);
// Reads <path>.smb into the data and shows it. A file that cannot be read
// ("File not exists: <file>" when missing or a folder; the reader's refusal,
// naming the file and the line) is said in a box and the job before is put
// back and shown: false then.
bool load_information(irvanta_parameters& p, const irvanta_parameters& before);
// Dialog into data; sets p.error_flag when a field is refused (each refusal
// shows its box). A working directory that does not exist is refused too.
void read_dialog(irvanta_parameters& p);
// Data into dialog.
void fill_dialog(const irvanta_parameters& p);
// The atom grid follows the number of atoms (field 1020).
void updating_dialog(int field_left);
// The open chooser; true when a file was chosen (path and code then set).
bool select_smb_file(irvanta_parameters& p);
// The save chooser, then the file written; a cancelled chooser writes nothing.
bool saveas_smb_file(irvanta_parameters& p);
// The folder chooser into the working-directory field.
void select_workdir(irvanta_parameters& p);
// Runs Irvanta on <code>.smb in the current (working) directory and waits.
// The run of the job (its argument vector, folder and result files), and the run itself.
kit::front_end::run_request run_request_of(const irvanta_parameters& p);
kit::front_end::run_result run_program(const irvanta_parameters& p);
// Shows <code>.<ext> (or a whole path when ext is empty) in an editor window
// until the user closes it; other messages meanwhile are ignored.
void view_editor(const irvanta_parameters& p, const std::string& ext);

// The whole program on the command-line arguments (without the program name).
int irvantex_program(const std::vector<std::string>& args);

}  // namespace irvanta_procedures
