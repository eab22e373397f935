// quorbar_parameters: the tool bar Quorbar, which starts the suite's programs
// with the current working file. Its one state record, the settings file, the
// launch rule and the program commands, the working file and the file kinds of
// the File menu, the main window with its dispatcher, and the two dialogs.
//
//   quorbar_parameters::quorbar_parameters p;
//   load_settings(p, current_system());     // defaults, then the settings file
//   line_arguments(p, {"/jobs/ab12.pcr"});   // working directory and file
//   program_command(p, 40118);               // Zandrel on ab12.sat, through the prefix
//
// Every program is started from an argument vector (kit::os::start), never
// through a shell, and never waited for: the program word (a setting is split
// like a command line), each argument whole, the console prefix (split alike)
// before them. A program that does not start gets a box naming it as not
// installed, with the setting that names it.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/os/os.h"

namespace quorbar_parameters {

// THE SYSTEM: the settings code takes it as a parameter, so both forms are
// tested on any machine.
struct system_info {
  kit::os::os_kind kind = kit::os::os_kind::unix_like;
  char dir_separator = '/';
  std::string quorvel;               // the variable QUORVEL ("" unset)
  std::optional<std::string> home;   // the variable HOME (nullopt unset)
};
system_info current_system();

struct user_tool {
  std::string tool_label;    // the caption (the dialog shows 20 characters; a longer one read is kept whole)
  std::string tool_command;  // up to 80 characters
  bool operator==(const user_tool&) const = default;
};

// One line of the settings file as read, and what it set: one of the nine
// settings (the save's order: Editor, Quorvel, Vexmira, Browser, PDFViewer,
// PSViewer, Behaviour, Prefix, LastDirectory: 0 to 8), user program k
// (tool_role + k), or nothing (a comment, a blank line, a key the tool bar does
// not know, a fifth program), kept as the person wrote it.
constexpr int tool_role = 100;
struct settings_file_line {
  std::string text;
  int role = -1;
};

// The tool bar's state (one record, program-wide: `state()`).
struct quorbar_parameters {
  std::string os_kind = "UNIX";  // "WIND" or "UNIX"
  char dir_separator = '/';
  std::string suite_dir, docs_dir, settings_path;
  std::string editor_program, browser_program, pdf_viewer, ps_viewer;
  std::string behaviour = "Expose";
  std::string console_prefix, refinement_program = "wquorvex", plotter_program = "vexmira";
  std::string last_directory, working_directory;
  std::string current_file, current_code, current_ext, second_argument, data_file;
  int n_tools = 0;
  std::array<user_tool, 4> user_tools{};
  int editor_window = -1;
  bool exit_requested = false;
  // Settings lines without "=", written back as they stand.
  std::vector<std::string> kept_lines;
  // The settings file as read (when it was): its lines, what each set, the
  // values it gave, and whether its lines ended in CR LF. The save writes
  // these lines again, changing only the lines of values changed since.
  bool file_read = false;
  std::vector<settings_file_line> file_lines;
  std::array<std::string, 9> read_values{};
  std::array<user_tool, 4> read_tools{};
  int read_n_tools = 0;
  bool crlf = false;
  // Why the settings file could not be read ("" when it was, or there is
  // none): the defaults stand, and the file is replaced only after a question.
  std::string settings_unread;
  // The bytes this record's last save wrote: a file still holding them has
  // had no other change since, and is written again from this record alone.
  std::string saved_text;
  bool windows() const { return os_kind == "WIND"; }
};
quorbar_parameters& state();

// SETTINGS FILE
// Where the settings file lies: Windows suite_dir + "quorbar.set" (or
// "quorbar.set" in the current folder); Unix HOME + "/.quorbar_set"; "" when
// HOME is unset (then nothing is read or written).
std::string settings_place(const system_info& sys, const std::string& suite_dir);
// Sets the defaults for the system, then reads the settings file when it
// exists. Lines are read whole; they end at LF, CR LF or a lone CR; a file in
// UTF-16 (with its byte-order mark) is read as its text. A file that is no
// text (a control byte, a line beyond 65536 characters), or cannot be opened
// (a folder), is not read: settings_unread
// says why. A LastDirectory that cannot be made current leaves the working
// directory at the current one (shown as it is).
void load_settings(quorbar_parameters& p, const system_info& sys);
// One line of the settings file into the record (the file reader's step); a
// line without "=" sets nothing and is kept. Returns what the line set (see
// settings_file_line), -1 for nothing.
int settings_line(quorbar_parameters& p, std::string_view line);
// The lines save_settings writes (last_directory as it stands). With no file
// read: every setting in its block, the kept lines last. With a file read: its
// lines as they stand but for those of the values changed since (written as
// "  Key = value"), a program removed in the dialog left out, one added after
// the last program line, and at the end a block for each setting the file had
// no line for (so that every setting is in the file written).
std::vector<std::string> settings_lines(const quorbar_parameters& p);
// Sets last_directory to the current folder and writes the file (a temporary
// beside it, then renamed over it). The file is read again first: it gets
// only the values this record changed since it read them (another window of
// the tool bar may have saved its own since), and a file that no longer reads
// is kept as it is (a box; false). mode "dialog_box" tells where it went. A
// file that cannot be written: a box naming it; false. A file that could not
// be read at start is replaced at exit (mode "") only when the user says Yes,
// and then, as from the dialog, kept beside it as ".bak"; false on No.
bool save_settings(quorbar_parameters& p, std::string_view mode);

// LAUNCH RULE
// Starts program (a word, or a setting split like a command line) with the
// arguments, each whole; console: the prefix's words before it. Not waited for.
// Nothing when the program is blank. A failure to start: the box naming the
// program (the terminal of the prefix when that is what failed) and setting.
void run_program(quorbar_parameters& p, std::string_view program, const std::vector<std::string>& arguments,
                 bool console, std::string_view setting = {});
// The argument vector run_program starts (empty when program is blank).
std::vector<std::string> launch_argv(const quorbar_parameters& p, std::string_view program,
                                     const std::vector<std::string>& arguments, bool console);
// The editor setting with the file; without one, the kit's editor window
// (one at a time).
void prog_editor(quorbar_parameters& p, const std::string& file);
// The browser setting with the address; nothing without one.
void prog_web(quorbar_parameters& p, const std::string& address);
// The name of a file in the current folder equal to name in any letter case
// (the name itself first); "" when there is none.
std::string find_any_case(const std::string& name);

// PROGRAM COMMANDS (the Programs menu and the tool bar)
enum class argument { none, working_file, first_found, full_path, code_alone };
enum class prefix { no, yes, unix_only };
struct program_command {
  int id;
  const char* menu_text;
  const char* word;
  argument arg;
  std::vector<const char*> endings;  // looked for after the code, in order
  prefix console;
  bool detect;                       // file kinds detected after the start
};
extern const std::vector<program_command> program_commands;
const program_command* find_program_command(int id);
// Reads at most five lines of a control file for the mark of a job that names
// its own data: "NPATT" in a line's first 20 characters, or "!Job" there with a
// first number above 1 in size on the next line (which is not counted).
bool marked_job(const std::string& pcr);
// The refinement command (40104); false when the data-file choice was cancelled.
bool refinement_command(quorbar_parameters& p);
// Runs the command of the Programs menu or tool bar with that id; false when
// the id is none of them.
bool program_command_run(quorbar_parameters& p, int id);

// WORKING FILE AND FILE KINDS
struct file_kind {
  int id;
  const char* menu_text;
  const char* extension;
  const char* description;
  bool detected;
};
extern const std::array<file_kind, 33> file_kinds;
// The chooser filter of a kind: description + "|*." + extension + "|".
std::string kind_filter(const file_kind& k);
inline constexpr const char* input_files_filter =
    "Input Control Files (*.pcr)|*.pcr|General Output Information (*.out)|*.out|"
    "Cristallographic Information Files (*.cif)|*.cif|General Input Files (*.zkf)|*.zkf|"
    "Input Irvanta Files (*.smb)|*.smb|Dunsil Input Files (*.inp)|*.inp|";
// The command line (without the program name).
void line_arguments(quorbar_parameters& p, const std::vector<std::string>& args);
// The file chooser with the filter; a chosen file becomes the working file and
// its folder the working (and current) directory; the kinds are detected again.
void selecting_file(quorbar_parameters& p, const std::string& filter);
void load_files(quorbar_parameters& p);
void remove_file(quorbar_parameters& p);
// The directory command (40043).
void select_directory(quorbar_parameters& p);
// Which kinds the folder holds, from one listing (true: enabled; the kinds not
// detected are always true).
std::array<bool, 33> kind_states(const std::string& dir);
// Enables or greys the File-menu kinds for the current folder.
void detect_zqpfiles(quorbar_parameters& p);

// MAIN WINDOW, DISPATCHER, HELP DOCUMENTS
struct help_document {
  int id;
  const char* menu_text;
  bool with_editor;  // a text guide, opened with the editor launcher
  const char* file;  // "" for the editor's HTML manual (its own path)
  int group;         // groups of the Manuals menu
};
extern const std::array<help_document, 18> help_documents;
// The full name of a document (docs_dir + file; the HTML manual beside docs).
std::string document_path(const quorbar_parameters& p, const help_document& d);
inline constexpr const char* window_title = "Quorvel Suite ToolBar";
inline constexpr const char* news_address = "https://quorvel.example.org/news";
inline constexpr const char* downloads_address = "https://quorvel.example.org/downloads";
inline constexpr std::array<int, 4> tool_items = {40117, 40112, 40114, 40115};
inline constexpr int dlg_about = 102, dlg_script = 103, dlg_settings = 108;
// The date as the status bar shows it ("28-Dec-2026").
std::string date_text(const kit::os::date_time& d);
// Starts the kit and opens the root window (always on top when behaviour is
// exactly "onTop"), its menu, tool bar and eight status parts, the date given.
// False when the kit cannot start.
bool main_window(quorbar_parameters& p, const kit::os::date_time& today);
// The user programs' menu items and the External Programs sub-menu.
void refresh_tools(const quorbar_parameters& p);
// The message loop: returns when the program is to end.
void main_procedure(quorbar_parameters& p);
// The action of a menu command or tool-bar button.
void evento_menu(quorbar_parameters& p, int id);
void about();
// The settings dialog: browse fills a control; OK and "Save settings" take the
// controls into the fields ("Save settings" then writes the file); Cancel
// changes nothing. Menu commands meanwhile are dropped.
void toolbar_settings(quorbar_parameters& p);
// The script dialog: OK starts the typed command through the console prefix;
// an empty field starts nothing.
void toolbar_script(quorbar_parameters& p);
// The whole program on the command-line arguments (without the program name);
// the settings code is given the system.
int quorbar_program(const std::vector<std::string>& args, const system_info& sys);

}  // namespace quorbar_parameters
