// kelvarox: the window front end of the bond-valence program Kelvaro. One
// dialog edits the job <code>.zkf; the program saves it, runs Kelvaro on it in
// the working directory and shows its result files (<code>.bvs,
// <code>_sum.bvs, Talv_Restraints.tpcr), the job file or the help text in
// editor windows. A CIF is imported into a new job <code>_zkf.zkf.
//
// Procedures of the module kelvaro_procedures (its job: kelvaro_procedures.h).
// kelvarox_program runs the whole program; the others are its steps, callable
// from tests once main_window has run.
#pragma once
#include <string>
#include <vector>

#include "bond_gui/kelvaro_procedures.h"
#include "kit/gui/front_end.h"

namespace kelvaro_procedures {

// Resource numbers.
inline constexpr int dlg_main = 101, dlg_running = 105;
inline constexpr int cmd_new = 40005, cmd_open = 40006, cmd_import = 40013, cmd_save = 40008,
                     cmd_save_as = 40009, cmd_exit_file = 40011, cmd_run = 40002, cmd_bvs = 40007,
                     cmd_view_results = 40012, cmd_summary = 40014, cmd_tpcr = 40010, cmd_edit_input = 40102,
                     cmd_help = 40003, cmd_exit = 40004;
inline constexpr int fld_code = 1002, fld_workdir = 1022, btn_browse = 1023, fld_title = 1004, fld_spg = 1006,
                     fld_cell = 1012, chk_distance = 1009, chk_restraints = 1011, fld_dmax = 1014, fld_tol = 1016,
                     fld_n_atoms = 1020, grid_atoms = 1013, fld_n_bvpar = 1025, grid_bvpar = 1015,
                     txt_running = 1001;
inline constexpr const char* window_title = "Kelvaro GU-Interface";
inline constexpr const char* editor_title = "Kelvaro Text Editor";
inline constexpr const char* help_title = "Kelvaro Info";
inline constexpr const char* restraints_file = "Talv_Restraints.tpcr";

// path_code and file_code of a chosen or given name: the name up to the last
// "." of its file name (the whole name without one), and that without its folder.
void set_codes(kelvaro_job& j, const std::string& name);
// The command line: a first argument holding a "." in its file name gives the
// codes; one without gives none.
void line_arguments(kelvaro_job& j, const std::vector<std::string>& args);
// Starts the kit and opens the root window with its menu, tool bar, dialog and
// status bar; reads QUORVEL. False when the resources do not load.
bool main_window(kelvaro_job& j);
// <path_code>.zkf read into the job ("Operation Cancelled: File does not
// exist" when missing): its folder becomes the current directory first. The
// dialog is filled in every case once a file was named.
void load_information(kelvaro_job& j);
// The open chooser: true when a job file was chosen (its folder then current).
bool select_zkf_file(kelvaro_job& j);
// The save chooser, then the job written there; a cancelled chooser writes nothing.
bool saveas_zkf_file(kelvaro_job& j);
// The CIF chooser and the import into <code>_zkf.zkf beside the CIF (asked
// "Replace <name>?" first when that exists). file_code is the new job's code,
// blank when cancelled or refused.
void select_cif_file(kelvaro_job& j);
// Job into dialog / dialog into job (input_error set by each refusal, each with its box).
void fill_dialog(kelvaro_job& j);
void read_dialog(kelvaro_job& j);
// The grids follow the counts (fields 1020 and 1025).
void updating_dialog(kelvaro_job& j, int field);
// The folder chooser into the working-directory field.
void select_workdir(kelvaro_job& j);
// Runs "<program> <code>" in the current directory and waits, with dialog 105,
// the busy pointer and status part 1 meanwhile.
// The run of the job (its argument vector, folder and result files), and the run itself.
kit::front_end::run_request run_request_of(const kelvaro_job& j, const std::string& program);
kit::front_end::run_result run_program(const kelvaro_job& j, const std::string& program);
// Shows <file_code>.<ext>, or name when given, in an editor window until the
// user closes it ("The file <name> does not exist!" when missing).
void view_editor(const kelvaro_job& j, const std::string& ext, const std::string& name = {},
                 const std::string& title = editor_title);
// The whole program on the command-line arguments (without the program name).
int kelvarox_program(const std::vector<std::string>& args);

}  // namespace kelvaro_procedures
