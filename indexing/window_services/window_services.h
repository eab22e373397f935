// window_services: the window routines that the indexing programs share (the
// dichotomy program Bextral and the trial-and-error program Plinnar): the end
// box, the export questions and dialogs (profile-matching files, instrument,
// U V W, resolution file, EXPO values), the reader of resolution files, the
// search of a key in a settings file, the place of the settings file, and the
// writing of a whole text file with a message box when it fails.
//
// Everything runs on kit::rw (the model back end in tests, Qt on screen). The
// programs differ in a few points; each is an option of `services_options`,
// and `bextral_services()` / `plinnar_services()` give the two sets.
//
// Flags under their two programs' names: `uvw_accepted` is Plinnar's
// `dialog_ok` after the U V W dialog, `expo_accepted` its `dialog_ok` after the
// EXPO dialog, `irf_read` its `solution_found` after `read_irf_file`.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace window_services {

struct services_options {
  std::string title = "BEXTRAL";   // caption of the program's own message boxes
  // The diffractometer dialog opens on "Read IRF file" when a resolution file
  // is named (else on the first button), and sets radiation to 0 first.
  bool preselect_irf = false;
  // U V W fields: a blank field reads as 0 (no rule for three zeros); else a
  // blank field becomes "0.0" and three "0.0" make W 0.05.
  bool blank_uvw_is_zero = false;
  // JOBT: the message when the job word is neither neutrons nor X-rays; else
  // only when the value cannot be read.
  bool jobt_word_check = false;
  // JOBT words compared blind to case ("Neutrons", "XRC"); else only the
  // all-lower and all-upper prefixes neu/NEU and xr/XR.
  bool jobt_any_case = false;
};
services_options bextral_services();
services_options plinnar_services();

// The values of a resolution (.irf) file that the exports use; zero until read.
struct irf_module {
  int job = 0;                 // 0 X-rays, 1 neutrons
  std::string job_text;        // 32 characters at most
  float thrg[3]{};             // first 2-theta, step, last 2-theta
  float cthm = 0;              // monochromator angle
  float rkk = 0;               // polarisation value
  int geometry = 0;            // 0 Bragg-Brentano or Debye-Scherrer, 1 PSD, 2 TRMB, 3 SYNC, 4 TRMF
  std::string geometry_word;
  float psd = 0;               // detector value
  int prof = 0;                // profile number
  float shape[3]{};
  float asym[3]{};
  float wave[3]{};             // lambda 1, lambda 2, ratio
  float u = 0, v = 0, w = 0, x = 0, y = 0, z = 0;
  // Seen flags, cleared at the start of every reading.
  bool seen_jobt = false, seen_thrg = false, seen_cthm = false, seen_rkk = false, seen_geom = false,
       seen_prof = false, seen_asym = false, seen_wave = false;
};

// The state that the services read and set.
struct services {
  services_options opt;
  std::string irf_file;          // blank: none
  irf_module irf;
  int irf_read = 0;              // 1: the resolution line was read
  float user_u = 0, user_v = 0, user_w = 0;  // the user's own U, V, W
  int uvw_accepted = 0;
  int create_pcr = 1;
  int radiation = 0, instrument_choice = 0;
  // EXPO values and the Laue symbol of the solution being exported.
  std::string structure, space_group, cell_content, laue_symbol;
  int expo_accepted = 0;
  // Where the program's own message boxes go instead of the kit (a console
  // run prints them); null: kit::rw::message_box.
  void (*on_message)(void* ctx, std::string_view text) = nullptr;
  void* message_ctx = nullptr;
  // Files save_text_file_or_say could not write (a console run ends in error).
  mutable int write_failures = 0;
};

// TEXT HELPERS
// flag := 1 when the line holds a "=" that is not its last non-blank character
// and the first word after it begins with y or Y; else flag is unchanged.
void get_create_answer(std::string_view line, int& flag, int length);
// The value of the first non-comment line ("!" or "#" first) that holds the
// key, blind to case: the text after its first "=", trailing blanks cut, case
// and inner blanks kept. found: 1 with the key, 0 without; has_value: the line
// has a "=" with something after it.
struct setting_line {
  int found = 0;
  bool has_value = false;
  std::string value;
};
setting_line find_setting(const std::vector<std::string>& lines, std::string_view key);
// Joins a folder and a file name with one separator (the folder's own "\" or
// "/" when it ends with one; a blank folder gives the bare name).
std::string join_dir(std::string_view dir, std::string_view name);
// The settings file: `name` in the current directory (any letter case of the
// name), else in the directory named by VEXMIRA (kit::os), else the bare name.
// exists: a file was found.
std::string settings_file_name(std::string_view name, bool& exists);
// Writes the text through a temporary beside it, renamed at the end. False
// when the file cannot be created or written (the old file then stays, no
// temporary is left; save_failure tells the system's reason).
bool save_text_file(const std::string& path, std::string_view content);
// The settings file's new text: the file as the person left it (file_text,
// with its comments, unknown keys, layout and line ends), with the lines of
// the values this window changed. wanted is the program's whole settings text
// now, at_start the same text of the values read at the start (empty when no
// file was read: every value is then this window's). A key = value line of
// wanted whose value differs from at_start's replaces the file's first
// non-comment line of that key (letter case aside), or is added after its
// section's heading (the heading and the line at the end when the file has
// none). Values another window wrote since the start stay.
std::string merged_settings_text(std::string_view file_text, std::string_view wanted, std::string_view at_start);
// Writes the settings file: wanted whole when no file is there, else the file
// merged with this window's changes (nothing written when none). A file that
// cannot be read again (or is larger than the readers' line bound) is left as it
// is and a box says so. False when nothing could be written or the file was
// left unread.
bool save_settings_or_say(const services& s, const std::string& path, std::string_view wanted,
                          std::string_view at_start);
// The reason the last save_text_file of this thread failed ("No space left
// on device", "Permission denied", "Is a directory").
std::string save_failure();
// save_text_file, and on failure a message box " ! ERROR WRITING THE <path>
// FILE !" and the reason on a second line, with the program's title; the
// failure is counted in s.write_failures. Returns what save_text_file returned.
bool save_text_file_or_say(const services& s, const std::string& path, std::string_view content);
// " ! ERROR OPENING THE <name> FILE !" (line 0) or " ! ERROR READING THE <name>
// FILE AT LINE nn!".
std::string reading_error_text(std::string_view name, int line);

// BOXES AND DIALOGS (modal, on kit::rw)
// The end box: a text, an empty line and one button. True when the button
// closed it, false when it was closed from its frame.
struct end_box_texts {
  std::string title = "BEXTRAL program";
  std::string text = "Normal end of BEXTRAL";
  std::string button = "Kenavo !";
};
bool end_box(const end_box_texts& t);
// A message box with the program's title and one OK button.
void message(const services& s, std::string_view text);
// " Create PCR input files for Quorvel ?" with Yes and No: create_pcr 1 on Yes.
void dialog_box_quorvel_files(services& s);
// An export over a file already there (one the person may have edited): true
// when no file has that name (or a folder has it: the writing then says it
// cannot be written), else after Yes to "<path> already exists:
// replace it ?" in a Yes/No box with the program's title. Asked each time: no
// setting answers it.
bool replace_asked(const services& s, const std::string& path);
// "Select your diffractometer:": radiation and instrument_choice (1..5 the
// presets and own values, -1 a resolution file read, 0 cancelled).
void dialog_box_diffractometer(services& s, int& radiation, int& instrument_choice);
// "Enter U,V,W instrumental resolution parameters:", pre-filled from the
// plotter's vexmira.set in the VEXMIRA directory; sets user_u/v/w and uvw_accepted.
void dialog_box_u_v_w(services& s);
// The U, V, W of the plotter's settings file (0, 0, 0.02 when it has none).
void vexmira_uvw(float& u, float& v, float& w);
// "Select an IRF file (IRESO=1):": the chosen file into irf_file, then read.
void select_irf_file(services& s);
// Reads irf_file: keyword lines, then the line of resolution values.
void read_irf_file(services& s);
// The same on the lines of a file (the first line is the title).
void read_irf_lines(services& s, const std::vector<std::string>& lines);
// "Enter parameters for EXPO input file:": structure, space group (the Laue
// symbol when blank), cell contents; expo_accepted 1 on OK.
void expo_info_box(services& s);

// The nine radio buttons of the diffractometer dialog, in order.
extern const char* const diffractometer_buttons[9];

}  // namespace window_services
