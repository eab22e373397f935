// launch: what the older plotter starts and reads back. The refinement run
// and its after-run actions (the profile, the editor, the structure viewer),
// the sequential mode with its summary (.SEQ) and reflection-list
// (_zqpcyc.hkl) files, the user programs, the editor and the indexing
// programs, the viewers, the manuals, the browser and the dialog that names
// the system applications.
//
// Every program starts from an argument vector (kit::os::start), never
// through a command interpreter or a batch file: a console program runs in a
// terminal window with the working folder as its current folder. A program
// that cannot be started gets a box naming it as not installed; nothing then
// waits and no output of an earlier run is read.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/launch/launch_services.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::launch {

// ---- starting programs ----

// The terminal console programs run in (Debian's alternative for the
// desktop's own terminal); a missing one gets the box naming it.
inline constexpr const char* terminal_program = "x-terminal-emulator";

// Starts argv in folder dir ("" the current one), waiting for its end when
// wait is true: in the running box, whose Stop (or Yes to the close box's
// question) ends the run and puts the results back as they were before it.
// False, after the box "<program> is not installed or cannot be started:
// <reason>" (caption "Vexmira"), when it does not start; false too when the
// user stopped it.
bool start_program(const std::vector<std::string>& argv, const std::string& dir, bool wait,
                   const std::vector<std::string>& results = {});
// The start kind of a program row: 'W' a window program, 'D' a console
// program, ' ' anything else (the first character of its run mode).
char start_kind(int row);
// A program row started by its kind: a console row asks its file arguments
// (get_dos_arguments; false when they were cancelled or refused) and runs in
// a terminal in the working folder; the others start directly in the working
// folder.
bool start_row(int row, std::vector<std::string> argv, bool wait, const std::vector<std::string>& results = {});
// The OK and Cancel buttons at the end of a dialog's items.
void add_ok_cancel(std::vector<kit::rw::dialog_item>& items);
// The rows of the named programs and of user program n.
int quorvel_row();
int editor_row();
int user_row(int n);

// The existing file of that name in any letter case, the exact name first;
// "" when there is none.
std::string find_any_case(const std::string& path);

// ---- refinement run ----
void get_dernier_fichier_pcr();
void trace_dernier_fichier_prf();
// The control file's scan: multi_pattern_job and npatt from an NPATT line,
// job the first line that is no comment; false (after its box for an
// unreadable file or line) when the command ends.
bool scan_control_file(const std::string& path, int& job);
// The job name: the text before the first "." (empty without one).
std::string job_name_of(std::string_view control_file);
// The data argument kept from one run to the next (the data-file dialog's
// initial name).
std::string& data_argument();

// ---- sequential runs ----
// Edit format and digit count of a series number: "(a,i1,a)" and 1 for 1-9,
// ... "(a,i8,a)" and 8 up to 99,999,999, "(a,i9,a)" and 9 for any other.
void forma(int number, std::string& format, int& digits);
// The series naming as found for the last run.
struct sequence_t {
  int first = 1, last = 2;
  std::string code, extension = ".dat";
  int digits = 1, width = 0;
  bool padded = false;
  int count = 0;
  std::string hkl_ending;
  char save_hkl = 'n', plot_results = 'y';
  int plot_hkl = 0;
};
inline sequence_t sequence;
// The data file of number n in the series naming (data code, number, then
// the ending given, the extension when it is empty).
std::string series_name(int n, std::string_view ending = {});
// The sequential dialog; dialog_ok 1 when confirmed.
void get_zqpcyc_arguments();
// Gathers the series' reflection files into zqpcyc_hkl_file (writer steps).
void write_zqpcyc_hkl_file();
void lecture_seq_file();
// Its reading part, before the selection dialog: the curves of the file;
// false (read_ok 0) after the box of a refused file.
bool read_seq_file_curves();
// The run number of each block of the last file read (1-based).
std::vector<int>& seq_run_numbers();
void dialog_box_select_files_seq();
void lecture_zqpcyc_hkl_list();
// Its reading part: the labels of the first block's reflections; their count.
int read_zqpcyc_hkl_labels();
void hkl_list_dialog_box();
void read_zqpcyc_hkl_file();

// ---- user programs ----
void test_mcmaille_files();
void mcmaille_hkl_exist(std::string_view path, bool exists);

// ---- viewers ----
void launch_appli(std::string_view kind);
void run_ps_viewer();
void run_bmp_viewer();
void run_hgl_viewer();
// The web addresses behind the browser's fixed keys.
std::string browser_target(std::string_view key);

// ---- system applications dialog ----
struct browse_dialog_box_t {
  std::string browse_file;
};
inline browse_dialog_box_t browse_dialog_box;
// The Browse button of row 1..7 (items 3, 6, ..., 21 of the dialog).
int browse_exe(int item);

// The menu and tool-bar commands of this folder, registered with the
// dispatcher's first use.
void register_launch_commands();

}  // namespace vexmira::launch
