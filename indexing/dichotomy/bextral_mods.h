// bextral_mods: the window module of the indexing programs (every screen line,
// the reading-error box and the end box) and `macros`, their small text helpers.
//
// The window is a line sink: each line is kept in `windows_module::lines` and,
// when a program has set `on_line`, shown at once (the scrolling text window of
// the GUI, or standard output for the console entry). Message boxes and the end
// box go through hooks that the program sets; without them they only record.
// The helpers are shared by Bextral and Plinnar; Plinnar's variants are options.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bextral {

// Capacity of the input copies kept for the exports.
constexpr int max_export_lines = 500;

struct windows_module {
  // Live display of each line (optional) and the message box / end box hooks.
  void (*on_line)(void* ctx, std::string_view line) = nullptr;
  // Shows a message box; returns the identifier of the button that closed it.
  int (*on_message_box)(void* ctx, std::string_view text) = nullptr;
  // Shows the modal end box; returns true when its button was pressed.
  bool (*on_end_box)(void* ctx) = nullptr;
  // Lets the window repaint during long searches that show no line (see keep_alive).
  void (*on_idle)(void* ctx) = nullptr;
  // Called when a solution has been accepted (its report and .ucp line
  // written), so that the files keep every solution as found.
  void (*on_solution)(void* ctx) = nullptr;
  void* ctx = nullptr;
  // The clock of keep_alive in ms (tests give their own); null: the steady clock.
  long long (*clock_ms)(void* ctx) = nullptr;
  long long last_shown_ms = 0;           // that clock at the last line or repaint

  std::vector<std::string> lines;        // every window line, in order
  std::vector<std::string> boxes;        // the texts of the message boxes shown
  std::string msg_buf;                   // the line being built
  int box_answer = 0;
  int end_boxes = 0;                     // end boxes shown
  bool stopped = false;                  // the run has ended (fatal error or end box)
  bool solutions_limit = false;          // ended at its 31st solution: the 30 found stand
  int searches_left_out = 0;             // asked for, but the input has too few lines for them

  // The triclinic stage's clock: the time limit of bextral.ini (s, 0: none),
  // the deadline of the current stage, the next progress line, the first-level
  // rows tested in the current volume domain and its bounds.
  float tri_time_limit = 0;
  long long tri_deadline_ms = 0, tri_next_line_ms = 0;
  long long tri_rows = 0, tri_checks = 0;
  float tri_low = 0, tri_high = 0;
  int tri_solutions = 0;                 // solutions of the run when the domain began
  bool tri_timed_out = false;
  bool tri_stop_asked = false;           // a stop asked for (base/parallel_runner.h), seen by the stage
  // A worker of a parallel batch: raised by the program's thread when the
  // run or the stage has ended there, so the worker's search ends too.
  const std::atomic<bool>* tri_halt = nullptr;

  // The input file's parts and the copies of the input for the exports.
  std::string work_dir, base_name, file_ext;
  float obs_wave = 0;
  float obs_pos[max_export_lines + 1]{};
  float obs_val[max_export_lines + 1]{};
  int nread = 0;
  int instrm = -99;
};

// One window line: the first `length` characters of text, trailing blanks cut
// (an empty line when nothing is left).
void mess(windows_module& w, std::string_view text, int length);
inline void mess(windows_module& w, std::string_view text) { mess(w, text, static_cast<int>(text.size())); }

// Called by the searches between boxes on the program's own thread: lets the
// window repaint (on_idle) when 25 ms have passed since the last line or
// repaint, so it never stays frozen for more than a moment.
void keep_alive(windows_module& w);
// The window's clock in ms (the tests' own when they give one).
long long window_clock_ms(const windows_module& w);

void write_search_solution(windows_module& w, std::string_view name, int length);
void write_system(windows_module& w, std::string_view name, int length);
void write_time(windows_module& w, float seconds, std::string_view name, int length);
void write_scanned_volume(windows_module& w, float vlow, float vhigh);
void write_texte_format_808(windows_module& w, float a, float b, float c);
void write_texte_format_809(windows_module& w, float a, float b, float c);
// The counts first..last of the array (1-based), 8 characters each.
void write_texte_format_10(windows_module& w, const int* array, int first, int last);
void write_texte_format_4(windows_module& w, float betamin, float betamax);
void write_texte_format_1055(windows_module& w, int n, float fommin);
void write_cell_volume(windows_module& w, float volume, int n, float m, float f, float avdif, int ncalc);
// " ! ERROR OPENING THE <name> FILE !" (line 0) or " ! ERROR READING THE <name>
// FILE AT LINE nn!" in a message box, then the end box.
void reading_error(windows_module& w, std::string_view name, int line, int length);
// The modal end box "Normal end of BEXTRAL" with its button "Kenavo !". Whatever
// way it is closed, the run is over: `stopped` is set and callers unwind.
void stop_box(windows_module& w);

// ---------------------------------------------------------------------------
// macros: text helpers on blank-padded texts.

struct macros_options {
  bool strip_quotes = false;  // Plinnar: a leading or trailing double quote is removed first
  int line_length = 256;      // Plinnar counts columns in a 132-character buffer
};

// Splits a path at its last "\" or "/": the directory keeps its separator.
void get_name_directory(std::string_view path, std::string& name, std::string& directory,
                        const macros_options& opt = {});
void lower_case(std::string& text, int length);
void upper_case(std::string& text, int length);
// Removes every occurrence of ch (ch must not be a blank; a blank is refused).
void without_car(std::string& text, char ch, int length);
// Left-adjusts the line and counts its blank-separated words (an empty line counts 1).
void nombre_de_colonnes(std::string& line, int& count, int length, const macros_options& opt = {});

// A text file read into lines, with its read position (for `recherche`).
struct text_file {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  void rewind() { pos = 0; }
};
// Reads forward to the first non-comment line that contains the key (blind to
// case): the key is lowered in place, line gets that line left-adjusted and lowered.
void recherche(text_file& file, std::string& key, int& found, std::string& line);

// The value in its shortest exact form for a dialog field (16 characters).
void transf_variable_text_formate(float value, std::string& text);
// Significant decimals of the value, at most 5.
void determ_format(float value, int& decimals);
// "(Iw)" or "(Fw.d)" that prints the value in the fewest characters.
void format_ecriture(float value, int decimals, std::string& pattern);

}  // namespace bextral
