// pendrask_initialize: the shell of the control-file editor Pendrask: start-up,
// the main window with its menu, tool bar, main dialog and status bar, the one
// message loop, the job file commands, the settings, and the starting of the
// refinement program, editors and other programs.
//
// The procedures work on the GUI state (pendrask_par_win.h) and on the one job
// of the job library. Every outside program is started from an argument vector
// through kit::os::start, never through a shell; one that does not start is
// reported in a box naming it, the reason and the setting that names it.
//
// A procedure that would drop the job in memory (Exit, New, Open, the imports)
// asks first, with "Save the changes to <job>?", when the text the job would
// be written as differs from the one last read, saved or made new
// (confirm_drop_job).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/gui.h"

namespace pendrask {

// ==== THE PROGRAM ====
// Runs Pendrask with its arguments (at most the first is used: the job's
// .pcr) until Exit; returns 0, or 1 when the resources do not load. The kit's
// back end is whatever is installed (the model in tests, Qt in the program).
int pendrask_program(const std::vector<std::string>& args);
// The start-up sequence without the loop (the demo driver and tests use it).
bool pendrask_start(const std::vector<std::string>& args);
// One turn of the message loop: takes a message and dispatches it, then the
// outside-change check. False once the program is exiting.
bool pendrask_turn();
// The program's name and version and its release date, as the About box shows them.
inline constexpr std::string_view version_text = "Pendrask 1.0";
inline constexpr std::string_view release_text = "December 2026";

// ==== MAIN WINDOW (start-up, loop, greying) ====
void main_window();
void writeinfo_statusbar();
void load_maingraph();
void active_buttonoptions(int flag);
void active_menuoptions(int flag);
void about();
void was_modifypcr();
// Opens a page of the help directory.
void open_help(std::string_view page);
// After CIF -> PCR, INS -> PCR and Simple Calculations: with patterns and
// phases in the job, enables the job commands and buttons.
void import_follow_up();
// A CIF or a SHELX instruction or result file read, as chosen, into a new
// one-pattern, one-phase job (the job in memory replaced). False, after the
// message, when the file cannot be read: the job is then left as it was.
bool read_ciffile(const std::string& path);
// A keyword structure file: title, cell (six numbers, else only the title is
// kept, after "Cannot read Cell parameters!"), spgr and atom lines (label,
// type, x, y, z [, Biso [, Occ]]; fewer than three numbers add no atom).
bool read_asciifile(const std::string& path);
bool read_shxfile(const std::string& path);
// Exit: the question about unsaved changes, the settings, the end of the loop.
// False when the user kept the job (a Save chosen and then cancelled).
bool exit_program();

// ==== JOB FILE COMMANDS ====
void line_arguments(const std::vector<std::string>& args);
void read_pcrfile();
void new_pcrfile();
void select_pcrfile();
void save_pcrfile();
void saveas_pcrfile();
void reload_pcrfile();
void print_pcrfile();
void close_pcrfile();
// The job code from a chosen path: cut before the last "." of the file name
// (the whole path when the file name has none); folders kept.
std::string code_from_path(std::string_view path);
// The folder of a path (without its last separator), "" when it has none.
std::string folder_of(std::string_view path);
// Writes the job to <job code>.pcr (Write steps 1 to 8). False, with the
// library's message shown and the old file whole, when it cannot.
bool write_job();
// True when the job may be dropped: unchanged, or the user answered No, or
// Yes and the Save went through ("Save the changes to <code>?" with Yes, No
// and Cancel; Cancel keeps the job).
bool confirm_drop_job();
// Where Print puts the printed file: <file>.ps beside it.
std::string print_file_of(std::string_view path);

// ==== SETTINGS AND USER TOOLS ====
void load_settings();
void save_settings();
void adding_menuoptions();
// The lines of a settings file's text into the settings and the user tools
// (load_settings clears them first and reads the file through this).
void read_settings(std::string_view text);
// The settings as they are now become those a later save compares with
// (load_settings and every save call it).
void settings_loaded();
// The settings file's text with the values changed since settings_loaded
// written into it: each changed value replaces the value of its last line
// (or comes in a block at the end), every other byte stays. What
// save_settings writes over the file as it finds it.
std::string settings_with_changes(const std::string& text);
// The settings file's path ("" on Unix without HOME: no settings file).
std::string settings_path();
// Starts user tool with this command id (no wait); its failure is shown.
void start_user_tools(int command);

// ==== RUNNING PROGRAMS AND VIEWING FILES ====
void run_quorv();
// Copies of the job's files left by a run that did not end: named in a box
// that offers to put them back (before the job is read).
void offer_left_copies();
void detect_quorvfiles();
void view_editor(std::string_view ext);
void view_temporal();
// The built-in text editors open beside the main window: a message of one of
// their windows is handled there (true); false for the others' messages.
bool editor_message(const kit::gui::msg& m);
// Closes every built-in editor, asking for each changed text; false when the
// user chose to go on editing one.
bool close_editors();
// Starts a program (in dir, "" the current folder); when it does not start,
// the box naming it, the reason and (when one names it) its setting. True
// when it started. empty_input: the program's standard input is at its end.
bool start_program(const std::vector<std::string>& argv, bool wait, std::string_view setting,
                   const std::string& dir = {}, bool empty_input = false);
// The files of the job matching <job code>*.<ext>, <job code>.<ext> first.
std::vector<std::string> job_files(std::string_view ext);

}  // namespace pendrask
