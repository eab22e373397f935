// The settings reader: vexmira.set into the global state, section by section,
// each one falling back to its defaults; then vexmira.dir.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {
using macros::left_adjusted;
using macros::nombre_de_colonnes;

// Lines are cut to this length as they are loaded, so no section reader sees text beyond column
// 132. A colour, path or comment that runs past it is lost without a message.
constexpr std::size_t line_length = 132;

// The settings file as lines of at most 132 characters (a TAB reads as a
// blank), with the section search of the plotter.
struct settings_text {
  // The whole file is held here and the sections are found by searching, so their order in the
  // file does not matter to the readers.
  std::vector<std::string> lines;
  // False when the file is missing or does not open. Each find then fails at once and the readers
  // fall back as if no section were there, so callers need not test the result of load.
  bool exists = false;
  // Shared by find, next and read_list: a reader must take the lines of its section before
  // anything else calls find, which sets this back to the start.
  std::size_t at = 0;   // the next line to read

  // Appends to lines without emptying them first, so each reading of the settings starts from a
  // fresh object.
  bool load(const std::string& path) {
    if (!kit::os::file_exists(path)) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    for (std::string l; std::getline(f, l);) {
      // The stream is binary, so the carriage return of a CR LF file stays on the line and is
      // removed by hand. It goes before the cut to 132, so that it does not count as a character.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      // Each TAB becomes one blank, not a jump to a tab stop. Later code that splits at ' ' alone
      // relies on this.
      std::replace(l.begin(), l.end(), '\t', ' ');
      if (l.size() > line_length) l.resize(line_length);
      lines.push_back(l);
    }
    exists = true;
    return true;
  }
  // From the first line: the first line holding the key (case blind); true
  // when it is not a comment, the next line to read then follows it.
  bool find(std::string_view key) {
    // A failed search leaves this at the first line, so calling next after it would return the top
    // of the file. That is why callers chain find and next with &&.
    at = 0;
    if (!exists) return false;
    const std::string k = macros::l_case(trim_both(key));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string l = macros::l_case(left_adjusted(lines[i]));
      // The key may stand anywhere in the line, so brackets or words around it do no harm. A short
      // key can however meet an unrelated earlier line, which matters when a new key is chosen.
      if (l.find(k) == std::string::npos) continue;
      // A comment line that holds the key ends the search, so a section whose title is commented
      // out counts as missing even if the same key stands on a later line.
      if (!l.empty() && (l[0] == '!' || l[0] == '#')) return false;
      at = i + 1;
      return true;
    }
    return false;
  }
  // The second key is tried when the first gives nothing, again from the first line of the file.
  bool find(std::string_view first, std::string_view second) { return find(first) || find(second); }
  // The next line; false at the end of the file.
  bool next(std::string& line) {
    // At the end of the file the caller's string is left as it was, so the result must be tested
    // before the line is used.
    if (at >= lines.size()) return false;
    line = lines[at++];
    return true;
  }
  // List-directed items from the next line, continued on the lines after it.
  bool read_list(std::span<const ritem> items) {
    std::string first;
    if (!next(first)) return false;
    // The callback takes its lines through next, so continuation lines move the reading position
    // too, and a following next starts after the last line used.
    const line_source more = [this](std::string& l) { return next(l); };
    // The leading :: picks the free function; without it the name would mean this member.
    return ::read_list(first, more, items) == list_status::ok;
  }
};

// Gives an empty string both when the character is absent and when nothing follows it. The colour
// and legend readers treat the two cases alike, as no value given.
std::string after_first(std::string_view line, char c) {
  const std::size_t i = line.find(c);
  return i == std::string_view::npos ? std::string() : std::string(line.substr(i + 1));
}
// Only the first character that is not blank counts: "yes", "Y" and "1 program" are on, while
// "no", "true" and an empty line are off.
bool is_switch_on(std::string_view line) {
  const std::string l = left_adjusted(line);
  return !l.empty() && (l[0] == 'y' || l[0] == 'Y' || l[0] == '1');
}
bool blank(std::string_view s) { return trim_both(s).empty(); }

// Red is in the lowest byte: rgb(255, 0, 0) is 255, rgb(0, 128, 0) is 32768 and rgb(0, 0, 255) is
// 16711680. A plain integer in the settings file is a colour in this same packing.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }
constexpr int colour_table[10] = {rgb(0, 0, 255),   rgb(255, 0, 0), rgb(0, 128, 0),     rgb(255, 0, 255),
                                  rgb(128, 0, 0),   rgb(0, 255, 0), rgb(0, 0, 0),       rgb(128, 128, 128),
                                  rgb(255, 0, 0),   rgb(0, 255, 255)};
// Counts from 1 and starts again after ten: k = 11 gives the blue of k = 1. A k of 0 would index
// before the table.
int table_colour(int k) { return colour_table[(k - 1) % 10]; }

// A colour value: an integer, else the text "RGB(r,g,b)".
bool read_colour_value(std::string_view value, int& colour) {
  // The integer goes through a local first, so a text that is no integer leaves the caller's
  // colour alone before the RGB form is tried.
  int v[1] = {0};
  if (read_list_ints(value, v) == list_status::ok) {
    colour = v[0];
    return true;
  }
  return macros::decode_rgb_color(value, colour);
}

// One plot line into a record; false ends the list.
bool read_plot_line(std::string_view line, plot_features& f) {
  if (blank(line)) return false;
  // The leading number of the line is read only to step over it; the records are filled in the
  // order of the lines, whatever number they carry.
  int n = 0, colour = 0, marker = 0, style = 0, pen = 0;
  float size = 0;
  const ritem six[] = {n, colour, marker, size, style, pen};
  if (::read_list(line, nullptr, six) == list_status::ok) {
    f = {colour, marker, size, style, pen};
    return true;
  }
  // Example: "2 RGB(0,0,255) 4 1.5 1 1" has its bracket text from column 2 to 13, counted from 0.
  // That text gives colour 16711680, and the rest gives marker 4, size 1.5, style 1 and pen 1. The
  // search for "RGB(" is in upper case only.
  std::size_t from = line.find("RGB(");
  if (from == std::string_view::npos) from = 0;
  std::size_t to = line.find(')', from);
  // Without a closing bracket the cut falls back to one character. Both positions stay inside the
  // line, which is not blank here, so the substr calls below cannot throw.
  if (to == std::string_view::npos) to = from;
  const std::string_view text = line.substr(from, to - from + 1);
  const ritem four[] = {marker, size, style, pen};
  if (::read_list(line.substr(to + 1), nullptr, four) != list_status::ok) return false;
  if (!macros::decode_rgb_color(text, colour)) return false;
  f = {colour, marker, size, style, pen};
  return true;
}

// Position and size are fractions of the screen: the fallback is a window at 0.1, 0.1 that covers
// 0.8 by 0.8.
void main_window(settings_text& s, params& p) {
  float v[4] = {0.1f, 0.1f, 0.8f, 0.8f};
  std::string line;
  // The field count is asked for before read_ok is looked at, because nombre_de_colonnes reports a
  // line it refuses through read_ok. Other readers below keep this order too.
  if (s.find("MAIN WINDOW POSITION AND SIZE") && s.next(line) && nombre_de_colonnes(line, true) == 4 &&
      p.read_ok == 1) {
    // Read into a separate array, so a line that fails halfway does not leave a mix of file values
    // and defaults in v.
    float r[4];
    if (read_list_reals(line, r) == list_status::ok) std::copy(r, r + 4, v);
  }
  if (v[0] < 0 || v[0] > 0.8f) v[0] = 0.1f;
  if (v[1] < 0 || v[1] > 0.8f) v[1] = 0.1f;
  // Position is corrected before size, because the size limit depends on it. A window at x 0.3
  // with width 0.8 would pass the right edge, so its width becomes 0.7.
  if (v[2] < 0 || v[2] > 1 - v[0]) v[2] = 1 - v[0];
  if (v[3] < 0 || v[3] > 1 - v[1]) v[3] = 1 - v[1];
  p.main_window_x = v[0];
  p.main_window_y = v[1];
  p.main_window_width = v[2];
  p.main_window_height = v[3];
}

// One flag for the whole run, kept inside a function so that the reader and forget_log_clearing
// reach the same variable.
bool& log_cleared() {
  static bool done = false;
  return done;
}

void log_and_help(settings_text& s, params& p) {
  std::string line;
  // Without a settings file logging is switched off, and neither the log's name nor an earlier log
  // is touched; the first deletion then waits for a reading that finds the file.
  if (s.exists) {
    p.log_file_on = s.find("LOG FILE") && s.next(line) && is_switch_on(line) ? 1 : 0;
    p.log_file = macros::join_path(p.vexmira_directory.trimmed(), "vexmira.log");
    // The log of an earlier run goes at the first reading; later readings
    // (every re-initialisation) keep the log of this run.
    if (!log_cleared()) {
      // Set before the log is looked for, so a first reading that finds no log still uses up the
      // one deletion, and the log this run starts later survives the next reading.
      log_cleared() = true;
      if (kit::os::file_exists(p.log_file.trimmed())) kit::os::remove_file(p.log_file.trimmed());
    }
  } else {
    p.log_file_on = 0;
  }
  p.help_program = "winhlp32";
  p.help_files_on = 0;
  if (s.find("HELP FILES") && s.next(line)) {
    const int n = nombre_de_colonnes(line, true);
    p.help_files_on = is_switch_on(line) ? 1 : 0;
    // The line is a switch with an optional program after it: "1 myhelp" turns help on and
    // replaces the default program, while "1" alone keeps it.
    if (n >= 2) {
      std::string sw, program;
      const ritem two[] = {sw, program};
      if (::read_list(line, nullptr, two) == list_status::ok) p.help_program = program;
    }
  }
}

// The arrays are released and allocated again at every reading, so what they held before is gone
// after a re-initialisation.
void sigma_arrays(settings_text& s, params& p) {
  std::string line;
  p.sigma_arrays_on = s.find("SIGMA ARRAYS") && s.next(line) && is_switch_on(line) ? 1 : 0;
  if (p.sigY.allocated()) p.sigY.deallocate();
  if (p.sigma.allocated()) p.sigma.deallocate();
  if (p.raw_sigma.allocated()) p.raw_sigma.deallocate();
  // The switch has to be known before this line. When it is off, sigY shrinks to a single column
  // of Max_Points but is still allocated.
  p.sigY.allocate(p.Max_Points, p.sigma_arrays_on == 1 ? p.Max_Patterns : 1);
  p.sigma.allocate(p.Max_Patterns);
  p.raw_sigma.allocate(p.Max_Patterns);
}

void shift_and_offset(settings_text& s, params& p) {
  p.shift_x = p.shift_y = p.offset_x = p.offset_y = 0;
  if (!s.find("SHIFT AND OFFSET")) return;
  std::string line;
  // The four settings may come in any order since each line is matched by its name, but a line
  // without '=' or with an unknown name still uses up one of the four.
  for (int i = 0; i < 4 && s.next(line); ++i) {
    const std::string l = macros::l_case(left_adjusted(line));
    if (l.find('=') == std::string::npos) continue;
    float* target = l.rfind("shift_x", 0) == 0    ? &p.shift_x
                    : l.rfind("shift_y", 0) == 0  ? &p.shift_y
                    : l.rfind("offset_x", 0) == 0 ? &p.offset_x
                    : l.rfind("offset_y", 0) == 0 ? &p.offset_y
                                                   : nullptr;
    // Read through a local so that a value that does not read leaves the zero set at the top.
    float v[1];
    if (target && read_list_reals(after_first(l, '='), v) == list_status::ok) *target = v[0];
  }
}

void thresholds(settings_text& s, params& p) {
  float a = 0, b = 0;
  // The items refer to the variables they are built from, so a successful read_list has filled a
  // and b.
  const ritem two[] = {a, b};
  // The two thresholds are taken together or not at all: if the second does not read, the first
  // one is dropped as well and both get their defaults.
  if (s.find("PEAK SEARCH DETECTION THRESHOLDS") && s.read_list(two)) {
    p.peak_threshold = a;
    p.shoulder_threshold = b;
  } else {
    p.peak_threshold = 0.02f;
    p.shoulder_threshold = 2.0f;
  }
  float c = 0;
  const ritem one[] = {c};
  p.background_threshold = s.find("BACKGROUND THRESHOLD") && s.read_list(one) ? c : 0.05f;
}

void plot_options(settings_text& s, params& p) {
  std::string line;
  // Patterns: as many lines as the file gives, up to Max_Patterns.
  int k = 1;
  // The next call after find steps over the column header; the first plot line is the one after
  // it.
  if (s.find("PLOT OPTIONS SETTINGS", "PATTERNS PLOT OPTIONS") && s.next(line)) {
    while (k <= p.pattern_features_in_setting_file.size() && s.next(line)) {
      plot_features f;
      // A blank or unreadable line ends the list. Records already read are kept, and the loop
      // below fills the others from record k on.
      if (!read_plot_line(line, f)) break;
      p.pattern_features_in_setting_file(k++) = f;
    }
  }
  for (; k <= p.pattern_features_in_setting_file.size(); ++k)
    p.pattern_features_in_setting_file(k) = {table_colour(k), 4, 1.5f, 1, 1};

  const plot_features prf[4] = {{rgb(255, 0, 0), 4, 1.5f, 0, 1},
                                {rgb(0, 0, 0), 1, 0, 1, 1},
                                {rgb(0, 0, 255), 1, 0, 1, 1},
                                {rgb(0, 128, 0), 8, 2.5f, 0, 1}};
  const plot_features osz[5] = {{rgb(255, 0, 0), 4, 1.5f, 0, 1},
                                {rgb(0, 0, 0), 1, 0, 1, 1},
                                {rgb(0, 0, 255), 1, 0, 1, 1},
                                {rgb(0, 0, 0), 1, 0, 1, 1},
                                {rgb(0, 128, 0), 8, 2.5f, 0, 1}};
  // The profile-file and profile-fit tables: all their lines, or all defaults.
  auto table = [&](const char* key1, const char* key2, array<plot_features>& a, const plot_features* d, int n) {
    std::vector<plot_features> got;
    if (s.find(key1, key2) && s.next(line))
      for (int i = 0; i < n && s.next(line); ++i) {
        plot_features f;
        if (!read_plot_line(line, f)) break;
        got.push_back(f);
      }
    // Three good lines out of four give four defaults, not three file records and one default.
    const bool all = static_cast<int>(got.size()) == n;
    for (int i = 1; i <= n && i <= a.size(); ++i) a(i) = all ? got[static_cast<std::size_t>(i - 1)] : d[i - 1];
    return all;
  };
  // Without a settings file the two switches keep the values they had before.
  if (s.exists) {
    p.write_Y_negative_graduations = 1;
    p.write_PRF_filename = 1;
  }
  const bool prf_lines = table("PRF FILE OPTIONS", "PRF PLOT OPTIONS", p.set_PRF_pattern, prf, 4);
  // These two lines stand right after the fourth record, so they are read only when all four were
  // taken, and before the OSZ search moves the reading position.
  if (prf_lines) {
    for (int i = 0; i < 2 && s.next(line); ++i) {
      const std::string l = macros::l_case(left_adjusted(line));
      const std::string t(trim_right(l));
      const char last = t.empty() ? ' ' : t.back();
      const bool clear = last == '0' || last == 'y';
      if (l.find("write_y_negative_graduations=") != std::string::npos) p.write_Y_negative_graduations = clear ? 0 : 1;
      if (l.find("write_prf_filename=") != std::string::npos) p.write_PRF_filename = clear ? 0 : 1;
    }
  }
  table("OSZ FILE OPTIONS", "OSZ PLOT OPTIONS", p.set_OSZ_pattern, osz, 5);
  // These records do not come from the file: the colours repeat every ten and the other features
  // are the same for all.
  for (int i = 1; i <= p.set_MIC_pattern.size(); ++i) p.set_MIC_pattern(i) = {table_colour(i), 5, 2.5f, 0, 1};
}

void edit_files(settings_text& s, params& p) {
  // Emptied before the search, so entries of an earlier reading do not stay when the section has
  // been removed.
  for (int i = 1; i <= 4; ++i) p.user_file_extension(i) = p.user_file_type(i) = "";
  if (!s.find("EDIT FILES")) return;
  std::string line;
  s.next(line);   // the header
  for (int i = 1; i <= 4 && s.next(line); ++i) {
    const std::size_t bang = line.find('!');
    // Slot i belongs to the i-th line after the header, so a line without '!' leaves its slot
    // empty and does not move the later ones up.
    if (bang == std::string::npos) continue;
    p.user_file_extension(i) = std::string(trim_right(left_adjusted(line.substr(0, bang))));
    p.user_file_type(i) = std::string(trim_right(left_adjusted(line.substr(bang + 1))));
  }
  // The count is 4 whenever the section exists, empty slots included, so a user of the list must
  // be ready for blank entries.
  p.nb_user_files = 4;
}

void data_file_extensions(settings_text& s, params& p) {
  static const char* const ext[15] = {"*.XY;*.DAT;*.BGR;*.EPF;*.XYN", "*.DAT;*.SUB;*.SIM;*.BAC", "*.DAT", "*.DAT;*.J5E",
                                      "*.DAT", "*.DAT", "*.DAT", "*.DAT", "*.UXD", "*.DAT", "*.DAT;*.GSS;*.GSA",
                                      "*.CPI", "*.UDF;*.XRDML;*.JCP;*.CSV", "*.DAT", "*.TXT"};
  static const char* const type[15] = {" 1. X,Y data + INSTRM=10", " 2. INSTRM=0: Free F.(Ti,step,Tf)",
                                       " 3. INSTRM=1: Old J5C ", " 4. INSTRM=3: J5E (Brenvik)",
                                       " 5. INSTRM=4: Brookhaven(Synchr.)", " 6. INSTRM=5: H7.3",
                                       " 7. INSTRM=6: J7E/8R5/H7.5", " 8. INSTRM=8: HRPT/DMC (PSI)",
                                       " 9. INSTRM=9: RX (Socabim)", "10. INSTRM=11: Variable Time step",
                                       "11. GSAS data", "12. CPI (Xrays)", "13. PANalytical / Philips formats",
                                       "14. INSTRM=14: ISIS norm. data", "15. Rigaku RINT"};
  // Cleared first, because a blank entry is the sign by which the last loop knows where a default
  // is needed.
  for (int i = 1; i <= 15; ++i) p.vexmira_data_file(i) = {};
  std::string line;
  if (s.find("DATA FILES EXTENSIONS") && s.next(line)) {
    while (s.next(line)) {
      const std::size_t bang = line.find('!');
      if (bang == std::string::npos) break;
      int k = 0;
      std::string filter;
      const ritem two[] = {k, filter};
      // The number at the start of the line picks the slot, so lines may be in any order and some
      // may be left out. A number outside 1 to 15 ends the section and would otherwise index
      // outside the array.
      if (::read_list(line.substr(0, bang), nullptr, two) != list_status::ok || k < 1 || k > 15) break;
      p.vexmira_data_file(k).filter = left_adjusted(filter);
      p.vexmira_data_file(k).type = left_adjusted(line.substr(bang + 1, 37));
    }
  }
  for (int i = 1; i <= 15; ++i) {
    // Filter and type are completed separately: a line that gives only the filter keeps it and
    // takes the built-in description.
    if (blank(p.vexmira_data_file(i).filter.trimmed())) p.vexmira_data_file(i).filter = ext[i - 1];
    if (blank(p.vexmira_data_file(i).type.trimmed())) p.vexmira_data_file(i).type = type[i - 1];
  }
}

void default_formats(settings_text& s, params& p) {
  std::string line;
  bool ok = false;
  if (s.find("MY DEFAULT FORMAT") && s.next(line)) {
    const int n = nombre_de_colonnes(line, true);
    // Starts from the present values and is copied out only when every given value is in range. "1
    // 56 200" fails on the third value, so all three fall back to 1, 56 and 101.
    int v[3] = {p.default_format, p.default_raw_format, p.default_rietveld_format};
    if (p.read_ok == 0 || n > 3) {
      ok = n > 3;   // other field counts keep the three values
    } else if (read_list_ints(line, std::span<int>(v, static_cast<std::size_t>(n))) == list_status::ok &&
               v[0] >= 1 && v[0] <= 15 && (n < 2 || (v[1] >= 50 && v[1] <= 57)) &&
               (n < 3 || (v[2] >= 101 && v[2] <= 106))) {
      p.default_format = v[0];
      if (n >= 2) p.default_raw_format = v[1];
      if (n >= 3) p.default_rietveld_format = v[2];
      ok = true;
    }
  }
  if (!ok) {
    p.default_format = 1;
    p.default_raw_format = 56;
    p.default_rietveld_format = 101;
  }
  ok = false;
  if (s.find("MY COMMAND LINE DEFAULT FORMATS") && s.next(line)) {
    // Fields after the third are ignored here, and the limit also keeps the span inside v.
    const int n = std::min(nombre_de_colonnes(line, true), 3);
    int v[3] = {0, 0, 0};
    if (p.read_ok == 1 && read_list_ints(line, std::span<int>(v, static_cast<std::size_t>(n))) == list_status::ok &&
        v[0] >= 1 && v[0] <= 15) {
      // The two ranges do not overlap, so the value itself tells which format is meant and the
      // order is free: "1 56 101" and "1 101 56" give the same result.
      auto prf = [](int x) { return x >= 101 && x <= 106; };
      auto uxd = [](int x) { return x >= 50 && x <= 57; };
      if (n == 1) {
        p.dat_command_line_format = v[0];
        ok = true;
      } else if (n == 2 && (prf(v[1]) || uxd(v[1]))) {
        p.dat_command_line_format = v[0];
        if (prf(v[1])) {
          p.prf_command_line_format = v[1];
          p.uxd_command_line_format = 56;
        } else {
          p.uxd_command_line_format = v[1];
        }
        ok = true;
      } else if (n == 3 && ((prf(v[1]) && uxd(v[2])) || (uxd(v[1]) && prf(v[2])))) {
        p.dat_command_line_format = v[0];
        p.prf_command_line_format = prf(v[1]) ? v[1] : v[2];
        p.uxd_command_line_format = uxd(v[1]) ? v[1] : v[2];
        ok = true;
      }
    }
  }
  if (!ok) {
    p.dat_command_line_format = 1;
    p.prf_command_line_format = 101;
    p.uxd_command_line_format = 56;
  }
}

// Fixed lists, not read from the file. The index follows the format number: raw entry i is format
// 50 + i, profile entry i is 99 + i and microstructure entry i is 200 + i, so an inserted row
// would shift the others.
void built_in_kinds(params& p) {
  static const char* const raw[7][2] = {{"*.DAT", "51. ESRF multi analysers"}, {"*.8R5", "52. 8R5 multi counters (Tarnholt)"},
                                        {"*.MPD", "53. VRKMS H75(Tarnholt)"},   {"*.00", "54. H73/H53 (Tarnholt)"},
                                        {"*.*", "55. 2R7 (Tarnholt)"},          {"*.UXD", "56. UXD multiscans (Socabim)"},
                                        {"*.*", "57. 2R9 single/multiple scans "}};
  static const char* const prof[6][2] = {{"*.OSZ", "100: Vexmira/Ostrel OSZ file"}, {"*.PRF", "101: Quorvel PRF file"},
                                         {"*.PRF", "102: Jana2000 PRF file"},       {"*.PAT", "103: Rietan2000 PAT file"},
                                         {"*.GRA", "104: Debvin GRA file"},         {"*.CIF", "105: powder CIF file"}};
  static const char* const mic[4][2] = {{"*.MIC", "201: .MIC Quorvel"}, {"*.WHP", "202: Williamson Hall plot file"},
                                        {"*.ASS", "203: Average Size-Strain plot file"}, {"*.IPC", "204: .IPC Vexmira"}};
  for (int i = 1; i <= 7; ++i) p.vexmira_raw_data_file(i) = {raw[i - 1][0], raw[i - 1][1]};
  for (int i = 1; i <= 6; ++i) p.prof_fit_file(i) = {prof[i - 1][0], prof[i - 1][1]};
  for (int i = 1; i <= 4; ++i) p.MIC_file(i) = {mic[i - 1][0], mic[i - 1][1]};
}

void screen_colours(settings_text& s, params& p) {
  int* target[4] = {&p.screen_background_colour, &p.text_background_colour, &p.plot_background_colour,
                    &p.plot_frame_color};
  const int defaults[4] = {rgb(166, 202, 240), rgb(0, 0, 255), rgb(255, 255, 255), rgb(0, 0, 0)};
  for (int i = 0; i < 4; ++i) *target[i] = defaults[i];
  std::string line;
  // The four lines are taken by position, not by their label. A line with no colon, a blank value
  // or an unreadable one keeps its default and still uses its turn.
  if (s.find("BACKGROUND SCREEN"))
    for (int i = 0; i < 4 && s.next(line); ++i) {
      const std::string v = after_first(line, ':');
      int c = 0;
      if (!blank(v) && read_colour_value(v, c)) *target[i] = c;
    }
  // Without a settings file the excluded region colour is left as it was; with one it becomes grey
  // unless the section gives another.
  if (!s.exists) return;
  p.excluded_region_colour = rgb(192, 192, 192);
  int c = 0;
  // Takes the RGB text only; unlike the four colours above, a plain integer is not tried.
  if (s.find("EXCLUDED REGION COLOR") && s.next(line) && macros::decode_rgb_color(trim_right(line), c))
    p.excluded_region_colour = c;
}

void resolution(settings_text& s, params& p) {
  float* v[6] = {&p.u_inst, &p.v_inst, &p.w_inst, &p.x_inst, &p.y_inst, &p.z_inst};
  for (float* x : v) *x = 0;
  p.resolution_given = 0;
  std::string line;
  if (!s.find("MY RESOLUTION PARAMETERS")) return;
  // Skips explanatory lines between the title and the values, as long as the '!' is in the first
  // column.
  while (s.next(line) && !line.empty() && line[0] == '!') {
  }
  const int n = nombre_de_colonnes(line, true);
  if (p.read_ok == 0 || n < 3) return;
  float r[6] = {0, 0, 0, 0, 0, 0};
  if (read_list_reals(line, std::span<float>(r, static_cast<std::size_t>(std::min(n, 6)))) != list_status::ok) return;
  // With four values the fourth belongs to z_inst, not x_inst: "0.01 -0.02 0.03 0.005" gives
  // x_inst 0, y_inst 0 and z_inst 0.005.
  if (n == 4) {
    r[5] = r[3];
    r[3] = 0;
  }
  for (int i = 0; i < 6; ++i) *v[i] = r[i];
  // The number of values selects the function type: three or four give -2, five or more give 1. A
  // valid MY IRF FILE line, read later, replaces this number.
  p.ireso = n <= 4 ? -2 : 1;
  p.resolution_given = 1;
}

void wavelengths(settings_text& s, params& p) {
  std::string line;
  auto defaults = [&] {
    p.lambda1 = 1.540598f;
    p.lambda2 = 1.54433f;
    p.lambda_ratio = 0.5f;
    p.my_wavelength_4 = 0;
  };
  // A missing section, or a title with nothing after it, gives the defaults, whereas a blank line
  // below the title keeps the present values.
  if (!s.find("MY X-Rays WAVELENGTHS (A)", "MY WAVELENGTHS (A)") || !s.next(line)) return defaults();
  const int n = nombre_de_colonnes(line, true);
  if (p.read_ok == 0) return;   // a blank line keeps the values
  float r[4] = {0, 0, 0, 0};
  if (n > 4 || read_list_reals(line, std::span<float>(r, static_cast<std::size_t>(n))) != list_status::ok)
    return defaults();
  p.lambda1 = r[0];
  p.my_wavelength_4 = 0;
  // A single value means one wavelength: the second is made equal to it with ratio 1.
  if (n == 1) {
    p.lambda2 = r[0];
    p.lambda_ratio = 1.0f;
  } else if (n == 2) {
    p.lambda2 = r[1];
    p.lambda_ratio = 0.5f;
    // Two values normally get ratio 0.5, but if they differ by less than eps they are treated as a
    // single wavelength, as if only one had been written.
    if (std::fabs(r[1] - r[0]) < p.eps) {
      p.lambda2 = r[0];
      p.lambda_ratio = 1.0f;
    }
  } else {
    p.lambda2 = r[1];
    p.lambda_ratio = r[2];
    if (n == 4) p.my_wavelength_4 = r[3];
  }
}

// Must run after resolution, because both write ireso and a file named here has the last word.
void irf_file(settings_text& s, params& p, int show_messages) {
  p.irf_file = "";
  std::string line;
  int ireso = 0;
  std::string name;
  const ritem two[] = {ireso, name};
  if (s.find("MY IRF FILE") && s.next(line) && ::read_list(line, nullptr, two) == list_status::ok) {
    p.ireso = ireso;
    p.irf_file = left_adjusted(name);
  }
  // The check depends on show_messages as a whole: a quiet reading neither warns nor clears the
  // name of a file that is not found.
  if (!blank(p.irf_file.trimmed()) && !kit::os::file_exists(p.irf_file.trimmed()) && show_messages != 0) {
    p.message_text = std::string(p.irf_file.trimmed()) + " Erroneous IRF file defined in Vexmira.set !";
    p.message_answer = kit::rw::message_box(p.message_text.trimmed(), "Vexmira");
    p.irf_file = "";
  }
}

void frame(settings_text& s, params& p) {
  p.frame_width = 0.7f;
  p.frame_height = 0.7f;
  // The vertical position grows downwards: bottom 0.85 minus top 0.15 is the height 0.7. Change
  // these values together.
  p.frame_bottom = 0.85f;
  p.frame_top = 0.15f;
  float w = 0;
  const ritem one[] = {w};
  p.set_frame_width = s.find("FRAME WIDTH (0.2-0.8)") && s.read_list(one) && w >= 0.2f && w <= 0.8f ? w : 0.7f;

  // The order of this list is the order of the nine values on the line and of the defaults below;
  // all three must change together.
  int* f[9] = {&p.frame_line_thickness, &p.major_x_tic_thickness, &p.major_y_tic_thickness,
               &p.minor_x_tic_thickness, &p.minor_y_tic_thickness, &p.major_x_tic_length,
               &p.major_y_tic_length,    &p.minor_x_tic_length,   &p.minor_y_tic_length};
  const int defaults[9] = {3, 3, 3, 1, 1, 4, 4, 3, 3};
  std::string line;
  bool ok = false;
  if (s.find("FRAME FEATURES") && s.next(line)) {
    const int n = nombre_de_colonnes(line, true);
    int v[9];
    // A line with neither nine nor five fields leaves the present values in place, and the range
    // check below then judges those.
    ok = true;
    if (p.read_ok == 1 && n == 9) {
      ok = read_list_ints(line, v) == list_status::ok;
      if (ok)
        for (int i = 0; i < 9; ++i) *f[i] = v[i];
    } else if (p.read_ok == 1 && n == 5) {
      ok = read_list_ints(line, std::span<int>(v, 5)) == list_status::ok;
      if (ok) {
        // The short form gives one value for both axes: "3 2 1 4 3" sets the frame to 3, both
        // major thicknesses to 2, both minor ones to 1, the major lengths to 4 and the minor
        // lengths to 3.
        const int five[9] = {v[0], v[1], v[1], v[2], v[2], v[3], v[3], v[4], v[4]};
        for (int i = 0; i < 9; ++i) *f[i] = five[i];
      }
    }
  }
  // The check works on the stored values, so it covers new and kept ones alike. One value outside
  // 0 to 9 puts all nine back to their defaults.
  for (int i = 0; i < 9; ++i) ok = ok && *f[i] >= 0 && *f[i] <= 9;
  if (!ok)
    for (int i = 0; i < 9; ++i) *f[i] = defaults[i];
}

void graduations_and_grid(settings_text& s, params& p) {
  p.auto_x_graduations = p.auto_y_graduations = 1;
  p.nb_major_x_intervals = p.nb_major_y_intervals = 0;
  p.nb_minor_x_intervals = p.nb_minor_y_intervals = 5;
  std::string line;
  // The brackets belong to the key: without them the search would also stop at a line such as
  // write_y_negative_graduations=.
  if (s.find("[GRADUATIONS]") && s.next(line)) {
    const int n = nombre_de_colonnes(line, true);
    int v[4] = {0, 0, 0, 0};
    if (p.read_ok == 1 && (n == 2 || n == 4) &&
        read_list_ints(line, std::span<int>(v, static_cast<std::size_t>(n))) == list_status::ok) {
      // A zero means automatic graduations for that axis. "0 5" leaves x automatic and fixes y at
      // 5 intervals, with 5 minor intervals kept on both.
      if (v[0] != 0) p.nb_major_x_intervals = v[0];
      if (v[1] != 0) p.nb_major_y_intervals = v[1];
      if (n == 4) {
        p.nb_minor_x_intervals = v[2];
        p.nb_minor_y_intervals = v[3];
      }
    }
  }
  if (p.nb_major_x_intervals != 0) p.auto_x_graduations = 0;
  if (p.nb_major_y_intervals != 0) p.auto_y_graduations = 0;
  p.x_grid = p.y_grid = 0;
  int g[2] = {0, 0};
  const ritem two[] = {g[0], g[1]};
  if (s.find("GRID") && s.read_list(two)) {
    // Only 1 switches a grid on; any other number counts as off.
    p.x_grid = g[0] == 1 ? 1 : 0;
    p.y_grid = g[1] == 1 ? 1 : 0;
  }
}

void intrinsic(settings_text& s, params& p) {
  std::string line;
  // The key is cut short on purpose of the search: any ending after PROFI matches.
  p.intrinsic_profile = s.find("DETERMINATION OF INTRINSIC PROFI") && s.next(line) && is_switch_on(line) ? 1 : 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Fonts and legend lines of the three kinds of file.

void read_font_params(std::string_view line, int& font) {
  const std::size_t colon = line.find(':');
  // The colon is tested first, so the sum below is never made with a missing position.
  if (colon == std::string_view::npos || blank(line.substr(colon + 1))) return;
  std::string face;
  int points = 0;
  std::string a, b, c, d;
  // The fields are found by column, not by blanks. Counted from 0 at the start of the typeface,
  // the size is in columns 25 to 27 and the four flags are in columns 38, 49, 60 and 71, so a line
  // shifted by one character does not read as meant.
  if (!read_fields(line.substr(std::min(line.size(), colon + 3)), "(a20,5x,i3,4(10x,a1))", face, points, a, b, c, d))
    return;
  kit::rw::font_spec f;
  f.face = std::string(trim_right(face));
  f.size = points;
  // Only a capital T counts as set; "t", "1" or a blank leaves the style off.
  f.italic = a == "T";
  f.underline = b == "T";
  f.bold = d == "T";   // c: strikeout, which the kit's fonts do not show
  font = kit::rw::select_font(f);
}

bool read_legende_positions(std::string_view line, float& x, float& y, float& angle, int& ok) {
  const std::string v = after_first(line, ':');
  if (blank(v)) return false;
  // The three numbers go through a local array, so a line that fails leaves the caller's position
  // complete and unchanged.
  float r[3] = {x, y, angle};
  if (read_list_reals(v, r) != list_status::ok) {
    ok = 0;
    return false;
  }
  x = r[0];
  y = r[1];
  angle = r[2];
  return true;
}

void read_color(std::string_view line, int& colour, int& ok) {
  const std::string v = after_first(line, ':');
  if (blank(v)) return;
  int c = 0;
  if (read_colour_value(v, c))
    colour = c;
  else
    ok = 0;
}

namespace {
// Six lines in the fixed order of the list below, each one judged alone: a bad or missing line
// turns its own colour black and the next line is still read.
void text_colours(settings_text& s, params& p) {
  int* c[6] = {&p.main_legend_colour, &p.x_legend_colour, &p.y_legend_colour, &p.x_graduations_color,
               &p.y_graduations_color, &p.hkl_colour};
  for (int* x : c) *x = 0;
  if (!s.find("TEXT COLORS")) return;
  std::string line;
  for (int* x : c) {
    int ok = 1;
    if (!s.next(line))
      ok = 0;
    else
      read_color(line, *x, ok);
    if (ok == 0) *x = 0;
  }
}

// The angles set here are used by fonts, so this must run first.
void legend_positions(settings_text& s, params& p) {
  struct slot {
    float *x, *y, *a;
    float dx, dy, da;
  };
  slot sl[4] = {{&p.x_legend_x, &p.x_legend_y, &p.x_legend_angle, 0.6f, 0.92f, 0},
                {&p.y_legend_x, &p.y_legend_y, &p.y_legend_angle, 0.05f, 0.5f, 90},
                {&p.main_legend_x, &p.main_legend_y, &p.main_legend_angle, -1, 0.05f, 0},
                {&p.file_names_x, &p.file_names_y, &p.file_names_angle, 0.7f, 0.25f, 0}};
  // Defaults go in before the search, so a line with nothing after its colon keeps them too.
  for (auto& t : sl) *t.x = t.dx, *t.y = t.dy, *t.a = t.da;
  if (!s.find("LEGENDS POSITIONS AND ROTATION")) return;
  std::string line;
  for (int i = 0; i < 4; ++i) {
    auto& t = sl[i];
    int ok = 1;
    if (!s.next(line)) ok = 0;
    // The line is read straight into the state. On failure ok becomes 0 and the next statement
    // puts the three defaults of this slot back.
    if (ok == 1) read_legende_positions(line, *t.x, *t.y, *t.a, ok);
    if (ok == 0) *t.x = t.dx, *t.y = t.dy, *t.a = t.da;
    // A centred title (negative x) is taken only without rotation.
    if (i == 2 && *t.x < 0 && *t.a > 1e-6f) *t.x = t.dx, *t.y = t.dy, *t.a = t.da;
  }
}

// Makes a full set of default fonts, lets the file replace eight of them in order, then derives
// the bold dialog font and the symbol font from the result.
void fonts(settings_text& s, params& p) {
  auto make = [](const char* face, int size, bool italic, bool bold, double angle) {
    kit::rw::font_spec f;
    f.face = face;
    f.size = size;
    f.italic = italic;
    f.bold = bold;
    f.angle = angle;
    return kit::rw::select_font(f);
  };
  p.hkl_font_angle = 90;
  p.main_title_font = make("Times New Roman", 16, false, true, p.main_legend_angle);
  p.x_legend_font = make("Times New Roman", 14, true, true, p.x_legend_angle);
  p.y_legend_font = make("Times New Roman", 14, true, true, p.y_legend_angle);
  p.x_graduation_font = make("Times New Roman", 12, false, false, 0);
  p.y_graduation_font = make("Times New Roman", 12, false, false, 0);
  p.file_names_font = make("Courier", 10, false, false, 0);
  p.hkl_font = make("Times New Roman", 10, false, false, 90);
  p.symbol_font = make("Symbol", 14, true, true, 0);
  p.dialog_font = make("Times New Roman", 12, false, false, 0);
  p.dialog_bold_font = make("Times New Roman", 11, false, true, 0);
  if (s.find("TEXT FONTS")) {
    int* f[8] = {&p.main_title_font, &p.x_legend_font,   &p.y_legend_font, &p.x_graduation_font,
                 &p.y_graduation_font, &p.file_names_font, &p.hkl_font,      &p.dialog_font};
    std::string line;
    // Position decides which font a line belongs to. A line that does not read keeps the default
    // and still uses its turn, so no line may be left out in the middle.
    for (int* x : f)
      if (s.next(line)) read_font_params(line, *x);
  }
  // The dialog font is turned level and its bold form made from the same description, so the two
  // differ in weight only, whatever typeface the file chose.
  kit::rw::font_spec d = kit::rw::font_data(p.dialog_font);
  d.angle = 0;
  p.dialog_font = kit::rw::select_font(d);
  d.bold = true;
  p.dialog_bold_font = kit::rw::select_font(d);
  // Symbols take the size and style of the x legend font, so this has to follow the reading of the
  // font lines.
  kit::rw::font_spec sym = kit::rw::font_data(p.x_legend_font);
  sym.face = "Symbol";
  sym.angle = 0;
  p.symbol_font = kit::rw::select_font(sym);
}

// [RUN PROGRAMS]. Every program keeps a slot of its own in `version`: the
// named programs 1 to 10 in the order of the table, user program k slot 10 + k.
// The suite's own programs default to their real names, which the start looks
// for beside this program first and then on PATH; a path given is kept.
struct named_program {
  const char* key;
  const char* key2;
  text params::*path;
  const char* program;
  const char* mode;
};
// The row number is the program's slot less one, and the code below uses fixed positions: row 2 is
// the editor and rows 8 and 9 have no key. Inserting or moving a row means changing those places
// too.
const named_program named[10] = {
    {"QUORVEL", nullptr, &params::quorvel_program, "wquorvex", "Windows version"},
    {"ZQP_CONSOLE", nullptr, &params::zqp_console_program, "quorvex", "DOS version"},
    {"EDIT", "EDITOR", &params::editor_program, "notepad", "Windows version"},
    {"BEXTRAL", nullptr, &params::bextral_program, "bextral", "Windows version"},
    {"MULDEX", nullptr, &params::muldex_program, "muldex", "Windows version"},
    {"PLINNAR", nullptr, &params::plinnar_program, "plinnar", "Windows version"},
    {"SERAPHY", nullptr, &params::seraphy_program, "seraphy", "Windows version"},
    {"PENDRASK", nullptr, &params::pendrask_program, "pendrask", "Windows version"},
    {nullptr, nullptr, &params::kelvarox_program, "kelvarox", "Windows version"},
    {nullptr, nullptr, &params::dunsolo_program, "dunsolo", "Windows version"},
};

// Fills the program table from the file, then gives every named program the file did not set its
// built-in name. User programs have no such fallback.
void run_programs(settings_text& s, params& p) {
  p.nb_programs = 0;
  p.nb_user_progr = 0;
  bool given[10] = {};
  // Wiped in full first, because user programs without a path, or with one '!' only, rely on an
  // empty version text. The array has to reach slot 22, for ten named and twelve user programs.
  for (int i = 1; i <= p.version.size(); ++i) {
    p.version(i) = "";
    p.nb_dos_arg(i) = 0;
  }
  for (int k = 1; k <= 12; ++k) {
    p.user_progr_name(k) = "";
    p.user_progr(k) = p.user_progr_help(k) = "";
    p.quorvel_progr(k) = 0;
  }
  std::string line;
  if (s.exists && s.find("RUN PROGRAMS")) {
    while (s.next(line)) {
      const std::string l = left_adjusted(line);
      // A blank line or a comment line ends the section, while a line without '=' is merely
      // skipped.
      if (blank(l) || l[0] == '!') break;
      const std::string upper = macros::u_case(l);
      const std::size_t eq = l.find('=');
      if (eq == std::string::npos || blank(l.substr(0, eq))) continue;
      // The position of '=' was found in l and is used in the upper-case copy, so u_case must keep
      // the length of the text.
      const std::string key(trim_both(upper.substr(0, eq)));
      const std::size_t first_bang = l.find('!'), last_bang = l.rfind('!');
      // The path keeps its letter case: file names are case-sensitive here.
      std::string path;
      // The path lies between '=' and the first '!'. For "EDIT = myedit.exe ! text ! Windows
      // version" this gives "myedit.exe". A line with no '!' after its '=' yields an empty path.
      if (first_bang != std::string::npos && first_bang > eq) path = left_adjusted(l.substr(eq + 1, first_bang - eq - 1));
      macros::without_car(path, '"');
      path = std::string(trim_right(path));
      // A mode exists only with a second '!'. With one, or none, the two positions are equal and
      // the mode is empty.
      const std::string mode =
          last_bang != first_bang ? left_adjusted(l.substr(last_bang + 1)) : std::string();
      int n = -1;
      // Stops at 8 because the last two rows have null keys, which must not be compared with a
      // string. Those two programs always take their built-in names.
      for (int i = 0; i < 8; ++i)
        if (key == named[i].key || (named[i].key2 && key == named[i].key2)) n = i;
      if (n >= 0) {
        const int slot = n + 1;
        p.program_slot(slot) = slot;
        // The program is not marked as given, so the loop at the end sets its default. Shortcut
        // files are refused for named programs, though user programs may use them.
        if (path.empty() || macros::l_case(path).find(".lnk") != std::string::npos) continue;
        // Row 2 is the editor: "notepad.exe" is kept as "notepad", and whatever follows the
        // extension is dropped too.
        if (n == 2) {
          const std::size_t exe = macros::l_case(path).find(".exe");
          if (exe != std::string::npos) path.resize(exe);
        }
        p.*named[n].path = path;
        p.version(slot) = mode;
        // Called once version(slot) holds the text of the line; the same order is kept for user
        // programs and defaults.
        windows_or_dos_version(slot);
        given[n] = true;
        continue;
      }
      // The loop goes on instead of stopping, since a named program may still follow.
      if (p.nb_user_progr == 12) continue;   // a thirteenth user program is ignored
      const int k = ++p.nb_user_progr;
      const int slot = 10 + k;
      p.user_progr_name(k) = key.substr(0, 16);
      // A user program without a path still keeps its number and name, so the later ones do not
      // move up.
      if (path.empty()) continue;
      p.user_progr(k) = path;
      // The path is not empty here, so at least one '!' exists. With a single one the text after
      // it is the help; with two, the help is between them and the mode after the last.
      if (last_bang == first_bang) {
        p.user_progr_help(k) = std::string(trim_both(l.substr(first_bang + 1)));
      } else {
        const std::string help(trim_both(l.substr(first_bang + 1, last_bang - first_bang - 1)));
        p.user_progr_help(k) = help;
        p.version(slot) = mode;
        // The flag comes from the first seven letters of the help text, in any case, not from the
        // program's name or path.
        const std::string first_word = macros::l_case(left_adjusted(help)).substr(0, 7);
        p.quorvel_progr(k) = first_word == "quorvel" ? 1 : 0;
      }
      if (macros::l_case(path).find(".lnk") != std::string::npos)
        p.version(slot) = "";
      else
        windows_or_dos_version(slot);
    }
  }
  for (int i = 0; i < 10; ++i) {
    // Covers programs not named in the file, those with an empty or .lnk path, and a missing file
    // or section.
    if (given[i]) continue;
    p.program_slot(i + 1) = i + 1;
    p.*named[i].path = named[i].program;
    p.version(i + 1) = named[i].mode;
    windows_or_dos_version(i + 1);
  }
  p.nb_programs = 10;
}

void system_applications(settings_text& s, params& p) {
  text* apps[6] = {&p.browser_program, &p.postscript_viewer, &p.pdf_reader, &p.bmp_viewer, &p.hgl_viewer, &p.cif_viewer};
  const char* keys[6] = {"BROWSER", "POSTSCRIPTVIEWER", "PDFREADER", "BMPVIEWER", "HGLVIEWER", "CIFVIEWER"};
  for (text* a : apps) *a = "";
  if (!s.find("SYSTEM APPLICATIONS")) return;
  std::string line;
  while (s.next(line)) {
    const std::string l = left_adjusted(line);
    // The section ends at a comment line, and also at the first line whose key is not in the list,
    // blank lines included.
    if (!l.empty() && l[0] == '!') break;
    const std::size_t eq = l.find('=');
    const std::string key = eq == std::string::npos ? std::string() : std::string(trim_both(macros::u_case(l.substr(0, eq))));
    int n = -1;
    for (int i = 0; i < 6; ++i)
      if (key == keys[i]) n = i;
    if (n < 0) break;
    *apps[n] = std::string(trim_right(left_adjusted(l.substr(eq + 1))));
  }
}

// Each line is name = address ! comment, the comment being optional. The first line without '='
// ends the section.
void web_sites(settings_text& s, params& p) {
  p.nb_web_sites = 0;
  for (int i = 1; i <= 5; ++i) p.web_site_name(i) = p.web_site_address(i) = p.web_site_comment(i) = "";
  if (!s.find("WEB SITES")) return;
  std::string line;
  while (s.next(line)) {
    const std::string l = left_adjusted(line);
    const std::size_t eq = l.find('=');
    if (eq == std::string::npos) break;
    if (p.nb_web_sites == 5) continue;
    const int k = ++p.nb_web_sites;
    // Searched from the '=' on, so a '!' in the name does not cut the address. The address itself
    // cannot hold one, since the comment starts there.
    const std::size_t bang = l.find('!', eq);
    p.web_site_name(k) = std::string(trim_both(l.substr(0, eq)));
    p.web_site_address(k) = std::string(trim_both(l.substr(eq + 1, bang == std::string::npos ? bang : bang - eq - 1)));
    p.web_site_comment(k) = bang == std::string::npos ? std::string() : std::string(trim_both(l.substr(bang + 1)));
  }
}

// The plot after a run is on unless the line says otherwise; the three other actions are off
// unless named.
void after_run(settings_text& s, params& p) {
  p.plot_prf_after_run = 1;
  p.after_run_edit_pcr = p.edit_new_after_run = p.draw_zvt_after_run = 0;
  std::string line;
  if (!s.find("AFTER QUORVEL RUN") || !s.next(line)) return;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < line.size();) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (j > i) words.push_back(macros::u_case(line.substr(i, j - i)));
    i = j;
  }
  // A line with more than three words is refused as a whole and the defaults stand; within the
  // limit, unknown words are ignored.
  if (words.size() > 3) return;
  for (const auto& w : words) {
    if (w == "NO_PLOT_PRF") p.plot_prf_after_run = 0;
    if (w == "EDIT_PCR") p.after_run_edit_pcr = 1;
    if (w == "EDIT_NEW") p.edit_new_after_run = 1;
    if (w == "DRAW_ZVT") p.draw_zvt_after_run = 1;
  }
}

// Reads up to three lines: the working folder, the last file and its format number. It must come
// after default_formats, because the format found here replaces the default read from the settings
// file.
void last_directory(params& p) {
  if (blank(p.vexmira_directory.trimmed())) return;
  p.vexmira_dir_file = macros::join_path(p.vexmira_directory.trimmed(), "vexmira.dir");
  const std::string file(p.vexmira_dir_file.trimmed());
  if (!kit::os::file_exists(file)) return;
  std::ifstream f(file, std::ios::binary);
  if (!f) {
    p.working_directory = "";
    return;
  }
  auto get = [&](std::string& l) {
    if (!std::getline(f, l)) return false;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    return true;
  };
  std::string l;
  p.working_directory = get(l) ? left_adjusted(l) : std::string();
  // Without a file name the format line is not looked at, and the formats stay as the settings
  // file left them.
  if (!get(l) || blank(l)) return;
  const std::string name = left_adjusted(l);
  p.last_pattern_file = name;
  // Starts from the current format, so a missing or unreadable third line keeps it, and the name
  // is then sorted by that format.
  int v[1] = {p.current_format};
  if (get(l) && read_list_ints(l, v) == list_status::ok) p.current_format = v[0];
  const int n = p.current_format;
  p.default_format = n;
  // Hands the name to the field of its kind and empties last_pattern_file, so one file is not
  // remembered as two kinds. With format 101 the name ends in last_profile_file and 101 becomes
  // the default profile format.
  auto move_to = [&](text& t) {
    t = name;
    p.last_pattern_file = "";
  };
  if (n > 50 && n <= 57) {
    p.default_raw_format = n;
    move_to(p.last_raw_file);
  } else if (n >= 100 && n <= 105) {
    p.default_rietveld_format = n;
    move_to(p.last_profile_file);
  } else if (n == -1) {
    move_to(p.vzf_file);
  }
}

// The second half of the reading: texts, fonts, programs, applications, web
// sites, after-run switches, then vexmira.dir.
void read_vexmira_set_suite(settings_text& s, params& p) {
  text_colours(s, p);
  // Goes before fonts, which build the legend and title fonts with the angles found here.
  legend_positions(s, p);
  fonts(s, p);
  run_programs(s, p);
  system_applications(s, p);
  web_sites(s, p);
  after_run(s, p);
  last_directory(p);
}
}  // namespace

void read_vexmira_set(int show_messages) {
  auto& p = vexmira_params;
  settings_text s;
  // The result is not needed: with no file every section finds nothing and the steps below still
  // run.
  s.load(std::string(p.settings_file.trimmed()));
  main_window(s, p);
  log_and_help(s, p);
  sigma_arrays(s, p);
  shift_and_offset(s, p);
  thresholds(s, p);
  plot_options(s, p);
  edit_files(s, p);
  data_file_extensions(s, p);
  // Sets the formats that last_directory, the final step, may replace with those of the last file
  // used.
  default_formats(s, p);
  built_in_kinds(p);
  screen_colours(s, p);
  // Kept before irf_file, which may overwrite the ireso chosen here.
  resolution(s, p);
  intrinsic(s, p);
  wavelengths(s, p);
  irf_file(s, p, show_messages);
  frame(s, p);
  graduations_and_grid(s, p);
  read_vexmira_set_suite(s, p);
}

void forget_log_clearing() { log_cleared() = false; }

}  // namespace vexmira
