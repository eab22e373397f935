// orbst_io_files: the settings file and the recent-file list.
#include "plotter/orbst_io_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/fortran_format.h"
#include "base/long_lines.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "patterns/diffraction_patterns_mod.h"
#include "plotter/orbst_format_files.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_xspace.h"
#include "plotter/orbst_tables.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace {

// The parameter store that init_configure fills. The separator, the start directory and the two
// file names must be there before anything below loads or saves.
auto& g = orbst_param_global;

std::string sep() { return g.path_separator.blank() ? std::string("/") : std::string(g.path_separator.view()); }

// I10: right-aligned in ten columns; asterisks when it does not fit.
std::string i10(int v) {
  // The width in the format is a minimum, so a long value would push the following columns out of
  // place. 12 gives eight blanks and "12"; -1234567890 needs eleven characters and becomes ten
  // asterisks.
  char b[32];
  std::snprintf(b, sizeof b, "%10d", v);
  std::string s(b);
  return s.size() > 10 ? std::string(10, '*') : s;
}
// Three columns, the width that read_ints takes for a logical; any value but 0 is written as true.
std::string l3(int v) { return v != 0 ? "  T" : "  F"; }
// The array size fixes the number of columns on the line, so open_pref_file must read that line
// with the same count.
template <std::size_t N>
std::string ints(const std::array<int, N>& a) {
  std::string s;
  for (int v : a) s += i10(v);
  return s;
}

// Looks up a section title by the line it occupies in the settings file. A number without a title
// gives an empty line, which keeps the lines after it in their places.
std::string title_of(int line) {
  for (const settings_title& t : settings_titles)
    if (t.line == line) return t.text;
  return {};
}

// The file's lines, read one at a time, with the step back of a
// sequential formatted file.
struct lines_in {
  std::vector<std::string> l;
  // Index of the next line to hand out, which is also the number of lines taken so far.
  std::size_t next = 0;
  bool get(std::string& s) {
    if (next >= l.size()) return false;
    s = l[next++];
    return true;
  }
  // Makes the line just taken readable again; at the start it does nothing. open_pref_file needs
  // this for the two program lines that may be absent.
  void back() {
    if (next > 0) --next;
  }
};

// Lw: blanks, an optional point, then T or F (either case); a blank field is false.
bool read_logical(std::string_view field, int& v) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i == field.size()) {
    v = 0;
    return true;
  }
  if (field[i] == '.') ++i;
  if (i == field.size()) return false;
  // Only this letter counts and what follows is ignored, so "  T" and ".true." both give 1. A lone
  // point or another letter is an error and leaves v as it was.
  const char c = field[i];
  if (c == 'T' || c == 't') v = 1;
  else if (c == 'F' || c == 'f') v = 0;
  else return false;
  return true;
}

// A line of n I10 fields, then m L3 fields.
bool read_ints(lines_in& in, int* to, int n, int* logicals = nullptr, int m = 0) {
  std::string s;
  if (!in.get(s)) return false;
  // Numbers and logicals are collected in local vectors and copied out only when the whole line
  // has been understood, so a bad line leaves the caller's values untouched.
  std::vector<int> v(static_cast<std::size_t>(n));
  std::vector<ritem> items;
  for (int& x : v) items.emplace_back(x);
  std::string layout = "(" + std::to_string(n) + "I10)";
  // With n = 0 there is no number field to parse and the target is not used, which is why callers
  // may pass null for lines that hold logicals alone.
  if (n > 0 && !read_layout(s, layout, items)) return false;
  std::vector<int> l(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) {
    // The logicals start right after the ten-column numbers: for n = 6 and k = 0 that is offset
    // 60. A field beyond the end of a short line is filled with blanks and so reads as false.
    const std::size_t at = static_cast<std::size_t>(10 * n + 3 * k);
    std::string field = at < s.size() ? s.substr(at, 3) : std::string();
    field.resize(3, ' ');
    if (!read_logical(field, l[k])) return false;
  }
  for (int k = 0; k < n; ++k) to[k] = v[k];
  for (int k = 0; k < m; ++k) logicals[k] = l[k];
  return true;
}

// Takes the line as it stands; an empty line is a valid value, and only the end of the file is a
// failure.
template <std::size_t N>
bool read_text(lines_in& in, text<N>& t) {
  std::string s;
  if (!in.get(s)) return false;
  t = s;
  return true;
}

// Changes the letters A to Z only, whatever the locale; other bytes pass through unchanged.
std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace

// Builds the whole settings file in memory. open_pref_file finds values by their position and not
// by a key, so a line added, removed or moved here needs the same change there, and new numbers in
// the title_of calls after it.
std::string pref_file_text() {
  std::ostringstream o;
  auto line = [&](std::string_view s) { o << s << "\n"; };
  line(title_of(1));
  line(g.program_name.str() + " " + g.version_text.str() + " " + g.date_text.str());
  line(title_of(3));
  line(l3(g.always_save_context) + l3(g.use_internal_editor));
  line(g.suite_directory.trimmed());
  for (auto* p : {&g.editor_program, &g.browser_program, &g.pdf_reader_program, &g.cif_viewer_program,
                  &g.ps_viewer_program})
    line(p->view());
  line(g.refinement_program.trimmed());
  line(g.console_prefix.trimmed());
  line(title_of(13));
  for (const profile_style_rec& s : g.profile_styles)
    line(i10(s.line_colour) + i10(s.line_style) + i10(s.line_width) + i10(s.marker_colour) + i10(s.marker_type) +
         i10(s.marker_size) + l3(s.match_colour));
  line(title_of(26));
  line(g.title_single.view());
  line(g.title_multi.view());
  line(i10(g.frame_background) + i10(g.frame_foreground) + i10(g.exclreg_colour) + l3(g.show_exclreg));
  line(ints(g.title_text_style));
  line(ints(g.label_x_style));
  line(ints(g.label_y_style));
  line(ints(g.legend_style));
  line(ints(g.scale_x_style));
  line(ints(g.scale_y_style));
  line(title_of(36));
  line(ints(g.ycalc_style));
  line(ints(g.ydif_style));
  line(i10(g.reflections_colour) + i10(g.reflections_width) + l3(g.live_reflections));
  // The colour and the switch of the excluded regions are also on the line with the frame colours;
  // both places are written from the same fields.
  line(i10(g.exclreg_colour) + l3(g.show_exclreg) + l3(g.exclreg_ignore_sides) + l3(g.exclreg_match_foreground) +
       l3(g.hide_negative));
  line(title_of(41));
  line(g.title_contour.view());
  line(ints(g.contour_colours));
  line(i10(g.contour_type) + i10(g.contour_granularity) + i10(g.contour_levels));
  line(ints(g.contour_palette));
  line(title_of(46));
  line(g.title_3d.view());
  line(i10(g.background_3d));
  line(title_of(49));
  line(g.title_3dsurf.view());
  line(ints(g.surface_colours));
  line(i10(g.surface_type));
  line(title_of(53));
  line(i10(g.qv_background) + i10(g.qv_foreground));
  line(l3(g.qv_hide_exclreg));
  line(i10(g.qv_exclreg_colour));
  return o.str();
}

// error stays 1 until the last value is in, and message names the section that failed. Values go
// into the store as they are read, so after a failure the sections before it already have the
// file's values and the rest keep their old ones.
void open_pref_file(std::string_view file_name, int& error, std::string& message) {
  error = 1;
  message.clear();
  lines_in in;
  {
    std::ifstream f{std::string(trim_both(file_name)), std::ios::binary};
    if (!f || !kit::os::file_exists(trim_both(file_name))) {
      message = "Unable to read setting file";
      return;
    }
    std::string s;
    const std::string name(trim_both(file_name));
    long_line_said_here stop;  // a line over any input's: the message says it
    // The last argument is the number, from 1, of the line about to be read; it is one more than
    // the lines kept so far.
    while (bounded_getline(f, s, name, in.l.size() + 1)) {
      if (!s.empty() && s.back() == '\r') s.pop_back();
      in.l.push_back(s);
    }
    // Nothing has been stored yet at this point, so a file with an overlong line leaves all
    // preferences as they were.
    if (stop.line() > 0) {
      message = long_line_text(name, stop.line());
      return;
    }
  }
  std::string s;
  // Sets the message only; error is still 1 from the top, so "return fail(...)" is a complete
  // error exit.
  auto fail = [&](const char* m) {
    message = m;
    return;
  };
  if (!in.get(s)) return fail("Error reading line 1 of header");
  if (!in.get(s)) return fail("Error reading line 2 of header");
  if (!in.get(s)) return fail("Error reading title section enviroment");
  const char* env_error = "Error reading enviroment preferences values";
  int flags[2];
  if (!read_ints(in, nullptr, 0, flags, 2)) return fail(env_error);
  g.always_save_context = flags[0];
  g.use_internal_editor = flags[1];
  if (!read_text(in, g.suite_directory)) return fail(env_error);
  // The same five programs in the same order as in pref_file_text; the lines carry no names, so a
  // different order would swap the programs.
  for (auto* p : {&g.editor_program, &g.browser_program, &g.pdf_reader_program, &g.cif_viewer_program,
                  &g.ps_viewer_program})
    if (!read_text(in, *p)) return fail(env_error);
  // Lines 11 and 12 may be missing. Line 11 is the refinement program unless
  // it is the next section's title: a program named otherwise than "quorvex"
  // is still read as the program.
  if (!in.get(s)) return fail(env_error);
  if (s.find('<') == std::string::npos) g.refinement_program = std::string(trim_both(s));
  else in.back();
  if (!in.get(s)) return fail(env_error);
  if (s.find('<') != std::string::npos) in.back();
  else if (!trim_both(s).empty()) g.console_prefix = std::string(trim_both(s));
  if (!in.get(s)) return fail("Error reading title section profiles data");
  for (profile_style_rec& r : g.profile_styles) {
    int v[6], m[1];
    if (!read_ints(in, v, 6, m, 1)) return fail("Error reading setting of profiles data");
    // Filled by position, so the fields of profile_style_rec must stay in the order in which
    // pref_file_text writes them.
    r = {v[0], v[1], v[2], v[3], v[4], v[5], m[0]};
  }
  if (!in.get(s)) return fail("Error reading title section graphic 2D");
  const char* e2d = "Error reading graphic 2D preferences values";
  if (!read_text(in, g.title_single) || !read_text(in, g.title_multi)) return fail(e2d);
  {
    int v[3], m[1];
    if (!read_ints(in, v, 3, m, 1)) return fail(e2d);
    g.frame_background = v[0], g.frame_foreground = v[1], g.exclreg_colour = v[2], g.show_exclreg = m[0];
  }
  // The legend has four numbers where the other styles have five. The calls run from left to right
  // and stop at the first failure, so their order is the order of the lines.
  if (!read_ints(in, g.title_text_style.data(), 5) || !read_ints(in, g.label_x_style.data(), 5) ||
      !read_ints(in, g.label_y_style.data(), 5) || !read_ints(in, g.legend_style.data(), 4) ||
      !read_ints(in, g.scale_x_style.data(), 5) || !read_ints(in, g.scale_y_style.data(), 5))
    return fail(e2d);
  const char* eprf = "Error reading PRF preferences values";
  if (!in.get(s)) return fail(eprf);
  if (!read_ints(in, g.ycalc_style.data(), 5) || !read_ints(in, g.ydif_style.data(), 5)) return fail(eprf);
  {
    int v[2], m[1];
    if (!read_ints(in, v, 2, m, 1)) return fail(eprf);
    g.reflections_colour = v[0], g.reflections_width = v[1], g.live_reflections = m[0];
    int c[1], f[4];
    if (!read_ints(in, c, 1, f, 4)) return fail(eprf);
    // These two were already read with the frame colours; if a file edited by hand gives different
    // values, this later line wins.
    g.exclreg_colour = c[0], g.show_exclreg = f[0], g.exclreg_ignore_sides = f[1];
    g.exclreg_match_foreground = f[2], g.hide_negative = f[3];
  }
  const char* econ = "Error reading graphic 2D contour preferences values";
  // The title line goes into s and is dropped; it is read only to move on to the values.
  if (!in.get(s) || !read_text(in, g.title_contour) || !read_ints(in, g.contour_colours.data(), 4)) return fail(econ);
  {
    int v[3];
    if (!read_ints(in, v, 3)) return fail(econ);
    g.contour_type = v[0], g.contour_granularity = v[1], g.contour_levels = v[2];
  }
  if (!read_ints(in, g.contour_palette.data(), 20)) return fail(econ);
  const char* e3d = "Error reading graphic 3D preferences values";
  if (!in.get(s) || !read_text(in, g.title_3d) || !read_ints(in, &g.background_3d, 1)) return fail(e3d);
  const char* esurf = "Error reading graphic 3D Surface preferences values";
  if (!in.get(s) || !read_text(in, g.title_3dsurf) || !read_ints(in, g.surface_colours.data(), 4) ||
      !read_ints(in, &g.surface_type, 1))
    return fail(esurf);
  const char* eqv = "Error reading QuickView preferences values";
  {
    int v[2], m[1];
    if (!in.get(s) || !read_ints(in, v, 2)) return fail(eqv);
    g.qv_background = v[0], g.qv_foreground = v[1];
    if (!read_ints(in, nullptr, 0, m, 1)) return fail(eqv);
    g.qv_hide_exclreg = m[0];
    if (!read_ints(in, &g.qv_exclreg_colour, 1)) return fail(eqv);
  }
  // Reached only when every section was read; each earlier exit leaves error at 1.
  error = 0;
}

// "local" writes to the current working directory. Any other mode writes to the suite directory
// or, when that is blank, to the directory the program was started in.
void save_pref_file(int& error, std::string& message, std::string_view mode) {
  error = 1;
  message.clear();
  std::string dir;
  if (trim_both(mode) == "local") dir = kit::os::cwd();
  else if (!g.suite_directory.blank()) dir = g.suite_directory.str();
  else dir = g.start_directory.str();
  const std::string path = dir + sep() + g.settings_file_name.str();
  if (!kit::os::replace_file(path, pref_file_text())) {
    message = "Unable to write setting file";
    return;
  }
  error = 0;
}

// A missing or unreadable file is no error: the entries keep what they hold. At most five lines
// are used, and entries past the end of a shorter file are not changed.
void load_menulistfile() {
  const std::string path = g.start_directory.str() + sep() + g.recent_list_file_name.str();
  if (!kit::os::file_exists(path)) return;
  std::ifstream f(path, std::ios::binary);
  if (!f) return;
  std::string s;
  for (int k = 0; k < 5 && std::getline(f, s); ++k) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    g.recent_files[k] = s;
  }
}

void save_menulistfile() {
  const std::string path = g.start_directory.str() + sep() + g.recent_list_file_name.str();
  std::string content;
  // Unused entries are written too, as their "-", so the remaining names come back at the same
  // places.
  for (const auto& e : g.recent_files) content += e.str() + "\n";
  kit::os::replace_file(path, content);
}

void menulistfileadd(std::string_view file_name) {
  // The name is held to 200 characters before the search, so that a long name is compared in the
  // form in which it is stored.
  const text<200> name(trim_right(file_name));
  // Place of the name in the list, counted from 1; 0 means that it is new.
  int k = 0;
  for (int i = 0; i < 5; ++i)
    if (g.recent_files[i].trimmed() == name.trimmed()) k = i + 1;
  if (k == 0) {
    // Moves from the end so that no entry is overwritten before it has been copied; the fifth name
    // drops out.
    for (int i = 4; i > 0; --i) g.recent_files[i] = g.recent_files[i - 1];
    g.recent_files[0] = name;
  } else if (k > 1) {
    // A known name trades places with the first one and the others stay where they are: adding D
    // to A B C D E gives D B C A E. A name already in front changes nothing.
    g.recent_files[k - 1] = g.recent_files[0];
    g.recent_files[0] = name;
  }
}

void menuitemfileopen(std::string_view file_name) {
  const std::string_view name = trim_right(file_name);
  if (name.empty()) {
    error_message("Bad name: len_trim=0");
    return;
  }
  // The last point counts, so "run.1.dat" is handled as ".dat". The extension alone decides which
  // reader gets the file.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    error_message("Bad name: without extension");
    return;
  }
  // Extensions are compared without regard to case, so that ".Dat" reopens;
  // every extension of the data-file dialog's filter opens a data file.
  const std::string ext = lower(name.substr(dot, 10));
  if (ext == ".buf") open_buf_file(name);
  else if (ext == ".prf") open_prf_file(name);
  else if (ext == ".dat" || ext == ".uxd" || ext == ".sub" || ext == ".udf" || ext == ".csv" || ext == ".xrdml" ||
           ext == ".bac")
    open_data_file(name);
  else error_message("Unknown file extension");
}

// ==== DATA, PROFILE, RAW AND LIST FILES ====

namespace {

namespace gui = kit::gui;
// Breaks the lines inside the message boxes.
constexpr const char* cr = "\r";

// The format dialog's choice, kept for the next data-file or list command.
int data_format_index = 1;

// The radio buttons 1002..1013 of dialog 104 and their mode words.
const char* const format_words[12] = {"FreeFormat", "J5E",     "NLS",         "H73",          "J5C",  "J5COLD",
                                      "DMC",        "SOCABIM", "XYSIGMA",     "GSAS",         "PANALYTICAL",
                                      "TIMEVARIABLE"};

// Dialog 104; false when cancelled.
bool ask_data_format() {
  // Asks for the file format and keeps it in data_format_index, which is numbered from 1. Cancel
  // leaves the earlier choice alone, so a caller must stop on false and not go on with an old
  // format.
  gui::load_dialog(104);
  const int exit = gui::show_dialog(104, gui::show_mode::modal);
  if (exit == 2) {
    gui::unload_dialog(104);
    return false;
  }
  const int on = gui::get_radio(104, 1002);
  // Button 1002 gives 1 and 1013 gives 12; with none of them on, the first format is taken. The
  // dialog has to stay loaded until the button has been read.
  data_format_index = (on >= 1002 && on <= 1013) ? on - 1001 : 1;
  gui::unload_dialog(104);
  return true;
}

// Splits at the last separator: the folder (blank without one) and the name.
std::pair<std::string, std::string> split_at_separator(std::string_view path) {
  // "/data/run/a.dat" gives "/data/run" and "a.dat", without the separator in either part; a bare
  // "a.dat" gives a blank folder.
  const std::string p(trim_both(path));
  const std::size_t k = p.rfind(sep());
  if (k == std::string::npos) return {std::string(), p};
  return {p.substr(0, k), p.substr(k + sep().size())};
}

void mark_data(typeadd& a, std::string_view name, std::string_view folder, std::string_view format) {
  flush_typeadd(a);
  a.file_name = std::string(name);
  a.file_folder = std::string(folder);
  // save_buf_file goes by this word when it picks the profiles for a list, so a profile marked
  // otherwise is left out.
  a.profile_type = "DATA";
  a.format_label = std::string(format);
  // The per-reflection arrays exist, empty, so that their sizes can be asked.
  a.alloc_ReflCode = a.alloc_ReflNPhase = a.alloc_ReflXpos = a.alloc_ReflIndiceText = true;
}

// The checks of a data profile read; the message's second line, or "".
std::string data_fault(const typebas& b) {
  // Written as a negated "less than" so that limits that are not numbers are refused too.
  if (!(b.xmin < b.xmax)) return "xmin value >= xmax value";
  // Must come before the next test, which reads the first and the last point and needs at least
  // one of each.
  if (b.npts < 1) return "npts<1";
  // A profile of a single point fails here, as its first and last positions are the same.
  if (!(b.x[0] < b.x[static_cast<std::size_t>(b.npts - 1)])) return "x(1)>=x(npts)";
  return {};
}

// Reads one data file into the next profile: 1 loaded, 0 dropped (a message
// shown), -1 the library failed (message shown).
// A line of numbers alone (blank, tab or comma separated): the first point of
// a file without a title line, which a reader gave as its title.
bool data_line(std::string_view s) {
  // Stays false when the line holds no word at all, so a blank title does not count as data.
  bool any = false;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',' || s[i] == '\r')) ++i;
    if (i >= s.size()) break;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',' && s[j] != '\r') ++j;
    const std::string word(s.substr(i, j - i));
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    // strtod must use up the whole word: "10.0 253" is a data line, while "12a" or "Sample 3" is a
    // title.
    if (end != word.c_str() + word.size()) return false;
    any = true;
    i = j;
  }
  return any;
}

// Gives -2 as well, when no profile slot is left; the callers then stop, since another file could
// not be placed either. The count of profiles goes up only after the read and the data checks have
// passed, so a refused file leaves the loaded profiles alone.
int load_data_profile(const std::string& full, const std::string& name, const std::string& folder,
                      std::string_view format, std::string_view label) {
  std::string message;
  const int k = next_profile_number(message);
  if (k == 0) {
    error_message(message);
    return -2;
  }
  // k counts from 1 while the arrays start at 0.
  typebas& b = g.bas[static_cast<std::size_t>(k - 1)];
  typeadd& a = g.add[static_cast<std::size_t>(k - 1)];
  // A fresh slot: nothing of its last profile (a wavelength) stays.
  b = typebas{};
  read_pattern_one(full, b, std::string(trim_both(format)));
  // The reader reports through these globals, so they are looked at directly after the read. A
  // list read by read_buf_list ends on this -1, whereas open_data_file goes on with its next file.
  if (diffpatt_error) {
    error_message("ERROR Opening file: " + name + cr + std::string(diffpatt_message.trimmed()));
    return -1;
  }
  // A read that succeeds may leave a warning (fewer points than announced):
  // told once the profile is kept.
  const std::string warning(trim_both(diffpatt_message.view()));
  if (const std::string f = data_fault(b); !f.empty()) {
    error_message("ERROR Opening file: " + name + cr + f);
    return 0;
  }
  if (b.x.size() != static_cast<std::size_t>(b.npts)) resize_typebas(b);
  if (data_line(b.title.trimmed())) b.title = "";
  purge_diffraction_pattern(b, "DATA");
  mark_data(a, name, folder, label);
  // The new profile is already counted while its X space is checked. A refusal sets the count back
  // to k - 1; the slot keeps its contents, which the next load clears.
  g.number_of_profiles = k;
  int error = 1;
  check_xspace(b, a, error, message);
  if (error != 0) {
    error_message(message);
    g.number_of_profiles = k - 1;
    return 0;
  }
  if (!warning.empty()) warning_message("Opening file: " + name + cr + warning);
  return 1;
}

// One name of a profile or raw command; false (box shown) for several.
bool single_name(std::string_view file_name, std::string& name) {
  name = std::string(trim_both(file_name));
  // A chooser's list of names ends with two null characters. They are cut off here, so a null
  // still found below stands between names: "a.prf" with two nulls passes, a list of several files
  // does not. The size test makes sure that something is left of the name.
  if (name.size() >= 3 && name[name.size() - 1] == '\0' && name[name.size() - 2] == '\0') name.resize(name.size() - 2);
  if (name.find('\0') != std::string::npos) {
    error_message("Trying to select more than one file!");
    return false;
  }
  return true;
}

}  // namespace

void open_data_file(std::string_view file_name) {
  // Noted before the loop, because the loading changes the count that is tested.
  const bool was_empty = g.number_of_profiles == 0;
  std::vector<std::string> paths;
  if (trim_both(file_name).empty()) {
    gui::file_request r;
    r.filters = gui::parse_filters("Input Data File |*.dat;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac|");
    r.multiple = true;
    r.must_exist = true;
    r.title = "Select data files to open";
    auto chosen = gui::choose_files(r);
    if (!chosen || chosen->empty()) return;
    paths = *chosen;
  } else {
    paths.emplace_back(trim_both(file_name));
  }
  // Asked once, so all the files of one selection are read in the same format.
  if (!ask_data_format()) return;
  const char* format = format_words[data_format_index - 1];
  // The last name chosen first, as the chooser's list is taken from its end.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    const auto [folder, name] = split_at_separator(*it);
    const std::string full = folder.empty() ? name : folder + sep() + name;
    const int r = load_data_profile(full, name, folder, format, format);
    // Only a full store ends the loop; after other failures the remaining files are still tried.
    if (r == -2) break;
    // Just the files that were really loaded enter the recent-file menu.
    if (r == 1) {
      menulistfileadd(full);
      menulistfileupdate();
    }
  }
  // Set only when the store was empty and this call loaded more than one profile. Three files into
  // an empty store give 1; two files added to one already loaded give 0.
  g.profiles_uniform = was_empty && g.number_of_profiles > 1 ? 1 : 0;
}

// Reads into the next free slot even if a PRF profile is to be replaced, so a file that cannot be
// read, or does not fit the X space, leaves the shown profile as it was.
void open_prf_file(std::string_view file_name) {
  std::string name;
  if (!single_name(file_name, name)) return;
  std::string message;
  const int k = next_profile_number(message);
  if (k == 0) {
    error_message(message);
    return;
  }
  typebas& b = g.bas[static_cast<std::size_t>(k - 1)];
  typeadd& a = g.add[static_cast<std::size_t>(k - 1)];
  int error = 1;
  read_format_prf(name, b, a, error, message);
  if (error != 0) {
    error_message(message);
    return;
  }
  purge_diffraction_pattern(b, "PRF");
  // The file's X space against the profiles already loaded, as every loader.
  error = 1;
  check_xspace(b, a, error, message);
  if (error != 0) {
    error_message(message);
    return;
  }
  // prf_index counts from 1; the range test keeps a value that no longer points to a loaded
  // profile from being used as an index.
  if (g.prf_loaded != 0 && g.prf_index >= 1 && g.prf_index <= g.number_of_profiles) {
    const std::string old(text<210>(g.add[static_cast<std::size_t>(g.prf_index - 1)].file_name.str()).trimmed());
    const int answer = gui::message_box({gui::box_buttons::yes_no, gui::box_icon::question, 1,
                                         std::string("The main window contain a PRF profile:") + cr + cr + old + cr + cr +
                                             "Do you want overwrite this profile?",
                                         "Warning"});
    // On yes the new profile is copied over the old PRF one and the count stays the same. On any
    // other answer nothing is copied, and the slot just read remains outside the count.
    if (answer == 1) {
      copy_typebas(b, g.bas[static_cast<std::size_t>(g.prf_index - 1)]);
      copy_typeadd(a, g.add[static_cast<std::size_t>(g.prf_index - 1)]);
    }
  } else {
    // Without an earlier PRF profile the slot itself is kept. Its number goes into prf_index, so
    // that the next PRF file finds it and asks.
    g.number_of_profiles = k;
    g.prf_index = k;
  }
  menulistfileadd(name);
  menulistfileupdate();
  g.prf_loaded = 1;
}

void open_rawdata_file(std::string_view file_name) {
  std::string name;
  if (!single_name(file_name, name)) return;
  gui::load_dialog(158);
  gui::show_dialog(158, gui::show_mode::modal);
  g.raw_efficiency_correction = gui::get_radio(158, 1525) == 1526 ? 0 : 1;  // none on: the first
  gui::unload_dialog(158);
  // One raw file can add several profiles. Each failure below goes back to this count, so a file
  // is taken whole or not at all.
  const int before = g.number_of_profiles;
  int counters = 50, count = before, error = 1;
  std::string message;
  read_format_rawdata_8r5(name, counters, count, error, message);
  if (error != 0) {
    error_message(std::string(trim_both(message)));
    g.number_of_profiles = before;
    return;
  }
  g.number_of_profiles = count;
  // Goes through the new profiles only; a file that added none does not enter the loop.
  for (int p = before + 1; p <= count; ++p) {
    typebas& b = g.bas[static_cast<std::size_t>(p - 1)];
    // A file of a header alone gives profiles without points: refused as the
    // data files are.
    if (b.npts < 1) {
      error_message("ERROR Opening file: " + std::string(g.add[static_cast<std::size_t>(p - 1)].file_name.trimmed()) + cr +
                    "npts<1");
      g.number_of_profiles = before;
      return;
    }
    error = 1;
    check_xspace(b, g.add[static_cast<std::size_t>(p - 1)], error, message);
    if (error != 0) {
      error_message(std::string(trim_both(message)));
      g.number_of_profiles = before;
      return;
    }
  }
}

std::vector<buf_entry> buf_entries(std::string_view list_folder, const std::vector<std::string>& lines) {
  std::vector<buf_entry> out;
  for (const std::string& raw : lines) {
    // Only the first 200 characters of a line are used, and the first blank line ends the list
    // even if names follow it.
    const std::string line(trim_both(std::string_view(raw).substr(0, 200)));
    if (line.empty()) break;
    auto [folder, part] = split_at_separator(line);
    buf_entry e;
    // For a list in "/lists", the line "a.dat" gives the path "/lists/a.dat" and keeps a blank
    // folder, while "/d/b.dat" stays as it is with the folder "/d". The path must be made before
    // part is moved away below.
    e.path = folder.empty() ? std::string(list_folder) + sep() + part : line;
    e.name = std::move(part);
    e.folder = std::move(folder);
    out.push_back(std::move(e));
  }
  return out;
}

// Serves both the menu command, which passes a blank name and gets the chooser, and the
// recent-file items, which pass the name.
void open_buf_file(std::string_view file_name) {
  std::string name(trim_both(file_name));
  if (name.empty()) {
    gui::file_request r;
    r.filters = gui::parse_filters("Buffer Data File (*.buf)|*.buf|");
    r.must_exist = true;
    r.title = "Load Buffer Data File";
    auto chosen = gui::choose_file(r);
    if (!chosen) return;
    name = std::string(trim_both(*chosen));
  }
  if (const std::string what = describe_non_regular_file(name); !what.empty()) {
    error_message(name + " is " + what + ", not a file");
    return;
  }
  if (!file_exists(name)) {
    const int a = gui::message_box({gui::box_buttons::ok_cancel, gui::box_icon::exclamation, 1, "File not exist...",
                                    "File not exist"});
    if (a != 1) return;
  }
  // The list enters the recent-file menu before the format is asked for, so it stays there when
  // the format dialog is cancelled.
  menulistfileadd(name);
  menulistfileupdate();
  if (!ask_data_format()) return;
  read_buf_list(name, data_format_index);
}

void read_buf_list(std::string_view list_file, int format_index) {
  const std::string name(trim_both(list_file));
  // The index may come from outside the dialog; a value outside 1 to 12, such as 0 or 13, becomes
  // 1. The result is kept as the current format.
  data_format_index = format_index >= 1 && format_index <= 12 ? format_index : 1;
  const char* format = format_words[data_format_index - 1];
  const std::string list_folder = split_at_separator(name).first;
  const auto lines = read_text_lines(name);
  if (!lines) {
    error_message("Unable to read buffer file");
    return;
  }
  const bool was_empty = g.number_of_profiles == 0;
  for (const buf_entry& e : buf_entries(list_folder, *lines)) {
    // The empty label sets these profiles apart from those of open_data_file, which carry the name
    // of their format.
    const int r = load_data_profile(e.path, e.name, e.folder, format, "");
    if (r == -2) return;
    // A file the library cannot read ends the list; those before it stay.
    if (r == -1) break;
  }
  g.profiles_uniform = was_empty && g.number_of_profiles > 1 ? 1 : 0;
}

// Writes one full path per line, the form that buf_entries takes apart again at the last
// separator.
void save_buf_file() {
  gui::file_request r;
  r.save = true;
  r.filters = gui::parse_filters("Buffer Data File (*.buf)|*.buf|");
  r.title = "Save Buffer Data File";
  auto chosen = gui::choose_file(r);
  if (!chosen) return;
  const std::string name(trim_both(*chosen));
  if (file_exists(name)) {
    const int a = gui::message_box({gui::box_buttons::yes_no, gui::box_icon::question, 1,
                                    std::string("The file exist,") + cr + "Do you want overwrite it?",
                                    "Over Write BUF file?"});
    if (a != 1) return;
  }
  std::string content;
  for (int i = 1; i <= g.number_of_profiles; ++i) {
    const typeadd& a = g.add[static_cast<std::size_t>(i - 1)];
    // PRF and other profiles are passed over, because the list is read back with the data-file
    // reader alone.
    if (a.profile_type.trimmed() != "DATA") continue;
    content += std::string(a.file_folder.trimmed()) + sep() + std::string(a.file_name.trimmed()) + "\n";
  }
  if (!kit::os::replace_file(name, content)) error_message("Unable to write buffer file!");
}

}  // namespace vexmira2006

// ==== PEAK AND BACKGROUND FILES ====

namespace vexmira2006 {

// The time source for the creation lines of the peak files. It is a pointer so that another clock
// can be put in its place, for instance a fixed one that makes the text repeatable.
kit::os::date_time (*peak_file_clock)() = kit::os::now;

namespace {

std::string rtrim_text(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// ffmt ends a record with a line end; this removes it where the text goes into a dialog field or
// the middle of a line.
std::string line_of(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The peak and background files name the first profile as their source, whatever else is loaded.
std::string profile_one_path() {
  const typeadd& a = g.add[0];
  return std::string(a.file_folder.trimmed()) + sep() + std::string(a.file_name.trimmed());
}

// The save chooser and the overwrite question; nullopt when the user gave up.
std::optional<std::string> ask_save_name(const char* filters, const char* title, const std::string& initial) {
  gui::file_request r;
  r.save = true;
  r.filters = gui::parse_filters(filters);
  r.title = title;
  r.initial = initial;
  const auto chosen = gui::choose_file(r);
  // A closed chooser and a refusal to overwrite both give nullopt, so the callers report
  // "Cancelled" for either.
  if (!chosen) return std::nullopt;
  const std::string name(trim_both(*chosen));
  if (file_exists(name)) {
    const int a = gui::message_box({gui::box_buttons::yes_no, gui::box_icon::question, 1,
                                    std::string("The file exist,") + cr + "Do you want overwrite it?", "Over Write this file?"});
    if (a != 1) return std::nullopt;
  }
  return name;
}

// The layout must hold three real fields, for position, intensity and background. The whole peak
// list is written, one line for each peak.
std::string peak_lines(const char* layout) {
  std::string s;
  for (int k = 0; k < g.peak_list_count; ++k) {
    const detected_peak& p = g.peak_list[static_cast<std::size_t>(k)];
    s += ffmt(layout, p.x, p.y, p.bgr);
  }
  return s;
}

// The list keyword of the X space ("" when it has none).
std::string zandrel_keyword(std::string_view xspace) {
  // "----", the value that set_mode_none leaves, is treated as 2theta. The blanks at the end of
  // each keyword separate it from the count that follows.
  if (xspace == "2theta" || xspace == "----") return "2THETA_LIST  ";
  if (xspace == "TOF") return "TOF_LIST  ";
  if (xspace == "d-space") return "D_LIST  ";
  if (xspace == "q-space") return "Q_LIST  ";
  if (xspace == "s-space") return "D*_LIST  ";
  return {};
}

bool write_zandrel(int& /*error*/, std::string& message, std::string* written) {
  constexpr int dlg = 164;
  const typebas& b = g.bas[0];
  // Checked before the dialog opens, so that the user does not fill in fields for a file that
  // cannot be written.
  const std::string keyword = zandrel_keyword(g.current_xspace.trimmed());
  if (keyword.empty()) {
    // Without its list keyword the file would say nothing of what the
    // positions are.
    message = "Peaks in the X space " + std::string(g.current_xspace.trimmed()) + " cannot be written for ZANDREL";
    return false;
  }
  const std::string_view sv = b.scat_var.trimmed();
  gui::load_dialog(dlg);
  gui::put_text(dlg, 1565, b.title.trimmed());
  gui::put_text(dlg, 1566, "P");
  gui::put_text(dlg, 1567, "   5.5000  5.5000  6.0000   90.0   90.0   90.0");
  // The tolerance starts at a value suited to the kind of scan; for other scans the field is left
  // as the dialog has it.
  if (sv == "2theta") gui::put_text(dlg, 1568, "  0.300 ");
  else if (sv == "TOF") gui::put_text(dlg, 1568, "  20.00 ");
  gui::put_text(dlg, 1569, "   0.0  0.5    0.0  0.5    0.0  0.5");
  gui::put_text(dlg, 1570, "      100         100         100");
  gui::put_text(dlg, 1575, line_of(ffmt("(f14.5)", b.conv_coef[0])));
  if (gui::show_dialog(dlg, gui::show_mode::modal) != 1) {
    gui::unload_dialog(dlg);
    message = "Cancelled";
    return false;
  }
  // Keeps at most 80 characters and drops blanks at the end only, so leading blanks reach the
  // file. It must be used while the dialog is still loaded.
  auto field = [&](int id) { return rtrim_text(std::string(text<80>(gui::get_text(dlg, id)).view())); };
  const std::string title = field(1565), lattice = field(1566), cell = field(1567), tolerance = field(1568),
                    krange = field(1569), points = field(1570), wave = field(1575);
  const int output = gui::get_radio(dlg, 1571);
  const bool commensurate = gui::get_check(dlg, 1574);
  gui::unload_dialog(dlg);
  // The name is asked for last, and the text is written in one go at the end; giving up before
  // that leaves no file behind.
  const auto name = ask_save_name("zandrel data file (*.sat)|*.sat|", "Save Satellites Data File", "zandrel.sat");
  if (!name) {
    message = "Cancelled";
    return false;
  }
  std::string s = "! Input file for ZANDREL (created by Vexmira)\n";
  s += "! created by Vexmira-2006: " + rtrim_text(creation_date_text(peak_file_clock())) + "\n";
  s += "! Data file : " + profile_one_path() + "\n";
  s += "TITLE " + title + "\n";
  s += "SPGR    " + lattice + "\n";
  s += "CELL    " + cell + "\n";
  // Short output is the default: it is chosen by its own button and also when none is on.
  s += output == 1572 ? "LONG-OUTPUT\n" : output == 1573 ? "NO-OUTPUT\n" : "SHORT-OUTPUT\n";
  if (commensurate) s += "K_COMMENSURATE\n";
  // The line with the wavelength and tolerance exists for 2theta and TOF only; for other scans the
  // two fields are not used.
  if (sv == "2theta") s += "CWTOL " + wave + "  " + tolerance + "\n";
  else if (sv == "TOF") s += "TOFTOL " + wave + "  " + tolerance + "\n";
  s += "K_RANGE " + krange + "\n";
  s += "K_DIV   " + points + "\n";
  s += "! peak_position  peak_intensity  peak_background\n";
  // The count, in five columns, must equal the number of lines after it; both come from
  // peak_list_count.
  s += keyword + ffmt("(i5)", g.peak_list_count);
  s += peak_lines("(3f15.5)");
  if (!kit::os::replace_file(*name, s)) {
    message = "Unable to write Satellites data file!";
    return false;
  }
  if (written != nullptr) *written = *name;
  return true;
}

// Dialog 150's fields beyond the title, the line count and the spacing
// buttons, with the value each starts at.
struct bextral_field {
  int id;
  float preset;
};
constexpr int bx_amax = 1387, bx_bmax = 1388, bx_cmax = 1389, bx_bemin = 1390, bx_bemax = 1391, bx_volmin = 1392,
              bx_volmax = 1393, bx_wave = 1394, bx_mol = 1395, bx_dens = 1396, bx_delden = 1397, bx_eps = 1398,
              bx_fom = 1399, bx_imp = 1380, bx_zero_search = 1381, bx_zero_refine = 1382;
// The same order as JC, JT, JH, JO, JM, JTR in the file; the position in this array is the
// position in bextral_input's systems.
constexpr int bx_systems[6] = {1374, 1375, 1376, 1377, 1378, 1379};   // C T H O M Tri
// 0 means none yet. The first call takes the start value from the profile, or 1.5406 when the
// profile's own is not between 0.01 and 10; later calls begin with the last accepted value.
float bextral_wave = 0;   // the wavelength of the previous call

bool write_bextral(int& /*error*/, std::string& message, std::string* written) {
  constexpr int dlg = 150;
  const typebas& b = g.bas[0];
  gui::load_dialog(dlg);
  gui::put_text(dlg, 1386, b.title.trimmed());
  // The program reads as many peak lines as the file says: at most the 20
  // it uses, never more than the list holds.
  gui::put_integer(dlg, 1384, std::min(20, g.peak_list_count));
  const std::string_view sv = b.scat_var.trimmed();
  if (sv == "2theta") gui::put_radio(dlg, 1021);
  else if (sv == "TOF") gui::put_radio(dlg, 1022);
  // Starts with the first four systems on and the last two off.
  for (int k = 0; k < 6; ++k) gui::put_check(dlg, bx_systems[k], k < 4);
  // No wavelength yet: the profile's own (a file without one, as XYSIGMA,
  // gives copper's), never 0, which no indexing program can use.
  if (bextral_wave <= 0.01f)
    bextral_wave = sv == "2theta" && b.conv_coef[0] > 0.01f && b.conv_coef[0] < 10.0f ? b.conv_coef[0] : 1.5406f;
  // The same start values appear again in the real() calls below, where they stand in for a field
  // that gives no number; change both places together.
  const bextral_field reals[] = {{bx_amax, 25}, {bx_bmax, 25},    {bx_cmax, 25},  {bx_bemin, 90},
                                 {bx_bemax, 125}, {bx_volmin, 0}, {bx_volmax, 2500}, {bx_wave, bextral_wave},
                                 {bx_mol, 0},   {bx_dens, 0},     {bx_delden, 0}, {bx_eps, 0.03f},
                                 {bx_fom, 10}};
  for (const bextral_field& f : reals) gui::put_real(dlg, f.id, f.preset);
  gui::put_integer(dlg, bx_imp, 0);
  gui::put_check(dlg, bx_zero_search, false);
  gui::put_check(dlg, bx_zero_refine, true);
  if (gui::show_dialog(dlg, gui::show_mode::modal) != 1) {
    gui::unload_dialog(dlg);
    message = "Cancelled";
    return false;
  }
  const std::string title = rtrim_text(std::string(text<80>(gui::get_text(dlg, 1386)).view()));
  // An empty field counts as 20, and the result is then held between 0 and the smaller of 20 and
  // the list's length: 50 typed with 12 peaks gives 12. The upper limit is at least 1, as
  // save_peaks_file refuses an empty list.
  const int lines =
      std::clamp(static_cast<int>(gui::get_integer(dlg, 1384).value_or(20)), 0, std::min(20, g.peak_list_count));
  const int spacing = gui::get_radio(dlg, 1020);
  // The buttons are not in the order of the codes: 1022 gives 4 and 1023 gives 3. A 2theta profile
  // thus starts at 2 and a TOF profile at 4.
  const int itype = spacing == 1020 ? 1 : spacing == 1021 ? 2 : spacing == 1023 ? 3 : spacing == 1022 ? 4 : 0;
  int j[6];
  for (int k = 0; k < 6; ++k) j[k] = gui::get_check(dlg, bx_systems[k]) ? 1 : 0;
  auto real = [&](int id, float preset) { return static_cast<float>(gui::get_real(dlg, id).value_or(preset)); };
  const float amax = real(bx_amax, 25), bmax = real(bx_bmax, 25), cmax = real(bx_cmax, 25), bemin = real(bx_bemin, 90),
              bemax = real(bx_bemax, 125), volmin = real(bx_volmin, 0), volmax = real(bx_volmax, 2500),
              wave = real(bx_wave, bextral_wave), mol = real(bx_mol, 0), dens = real(bx_dens, 0),
              delden = real(bx_delden, 0), eps = real(bx_eps, 0.03f), fom = real(bx_fom, 10);
  const int imp = static_cast<int>(gui::get_integer(dlg, bx_imp).value_or(0));
  const int zero_search = gui::get_check(dlg, bx_zero_search) ? 1 : 0, zero_refine = gui::get_check(dlg, bx_zero_refine) ? 1 : 0;
  gui::unload_dialog(dlg);
  // Kept as soon as the dialog is accepted, so the wavelength is remembered even if the user then
  // gives up choosing a name.
  bextral_wave = wave;
  std::string initial(g.add[0].file_name.trimmed());
  const std::size_t dot = initial.rfind('.');
  // Replaces only the last extension: "run.1.dat" suggests "run.1.bxr04".
  initial = (dot == std::string::npos ? initial : initial.substr(0, dot)) + ".bxr04";
  const auto name = ask_save_name("Bextral data file (*.bxr04)|*.bxr04|", "Bextral Data File", initial);
  if (!name) {
    message = "Cancelled";
    return false;
  }
  bextral_input in;
  in.title = title, in.lines = lines, in.itype = itype;
  for (int k = 0; k < 6; ++k) in.systems[static_cast<std::size_t>(k)] = j[k];
  in.amax = amax, in.bmax = bmax, in.cmax = cmax, in.bemin = bemin, in.bemax = bemax, in.volmin = volmin, in.volmax = volmax;
  in.wave = wave, in.mol = mol, in.dens = dens, in.delden = delden, in.eps = eps, in.fom = fom;
  in.impurities = imp, in.zero_search = zero_search, in.zero_refine = zero_refine;
  const std::string s = bextral_file_text(in);
  if (!kit::os::replace_file(*name, s)) {
    message = "Unable to write Satellites data file!";
    return false;
  }
  if (written != nullptr) *written = *name;
  return true;
}

}  // namespace

// Apart from its argument it reads the first profile, the peak list and peak_file_clock, so the
// same input gives the same text only while those stay the same.
std::string bextral_file_text(const bextral_input& in) {
  const typebas& b = g.bas[0];
  const auto& j = in.systems;
  std::string s = "# Input file for BEXTRAL (created by Vexmira)\n";
  s += "# created by Vexmira-2006: " + rtrim_text(creation_date_text(peak_file_clock())) + "\n";
  s += "! DATA FILE: " + profile_one_path() + "\n";
  s += "! INSTRM: " + std::string(b.format_id.trimmed()) + "\n";
  s += " " + in.title + "\n";
  // Eight numbers of four columns each make 32; 22 blanks follow, and the remark naming the values
  // starts in column 55.
  s += ffmt("(8(1x,i3),22x,a)", in.lines, in.itype, j[0], j[1], j[2], j[3], j[4], j[5], "! N,ITYPE,JC,JT,JH,JO,JM,JTR");
  // The volume limits come before the angle limits here, unlike in the dialog. The arguments must
  // follow the order in the remark, since the layout cannot tell a swap.
  s += ffmt("(3f6.1,2f9.1,2f6.1,6x,a)", in.amax, in.bmax, in.cmax, in.volmin, in.volmax, in.bemin, in.bemax,
            "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
  s += ffmt("(1x,f8.5,3(1x,f8.3),18x,a)", in.wave, in.mol, in.dens, in.delden, "! WAVE,POIMOL,DENS,DELDEN");
  // The last number is always 0; the dialog has no field for it.
  s += ffmt("(2(1x,f8.3),4i4,20x,a)", in.eps, in.fom, in.impurities, in.zero_search, in.zero_refine, 0,
            "! EPS,FOM,N_IMP,ZERO_S,ZERO_REF,OPTIMIZE");
  // Writes all the peaks, which can be more than the line count given above: with 30 peaks the
  // count is at most 20 and 30 lines follow.
  s += peak_lines("(3f14.5)");
  return s;
}

std::string creation_date_text(const kit::os::date_time& t) {
  // Day, month and time are padded to two digits, so 9 h 4 min 2 s gives "09:04:02". The layout
  // leaves a blank at the end, which the file writers trim.
  return line_of(
      ffmt("(i2.2,'/',i2.2,'/',i4,' at ',i2.2,':',i2.2,':',i2.2,' ')", t.day, t.month, t.year, t.hour, t.minute, t.second));
}

// error is 1 unless a file was written. written, if given, receives the name only in that case,
// and a cancelled dialog is reported like a failure, with the message "Cancelled".
void save_peaks_file(std::string_view mode, int& error, std::string& message, std::string* written) {
  error = 1;
  message.clear();
  // The writers below count on at least one peak, so this test has to stay ahead of them.
  if (g.peak_list_count <= 0) {
    message = "No peaks has been selected";
    return;
  }
  // Only blanks at the end are removed; the mode words must otherwise match exactly, with the
  // small z of "zandrelFormat".
  const std::string_view m = trim_right(mode);
  bool done = false;
  if (m == "FreeFormat") {
    const auto name = ask_save_name("Peaks data file (*.*)|*.*|", "Save Peaks Data File", "peak.aps");
    if (!name) {
      message = "Cancelled";
      return;
    }
    std::string s = "! Data file : " + profile_one_path() + "\n";
    s += "! Format    : " + std::string(g.bas[0].format_id.trimmed()) + "\n";
    s += "! peak_position   peak_intensity    peak_background\n";
    s += peak_lines("(3f15.5)");
    if (!kit::os::replace_file(*name, s)) {
      message = "Unable to write peaks data file!";
      return;
    }
    if (written != nullptr) *written = *name;
    done = true;
  } else if (m == "zandrelFormat") {
    done = write_zandrel(error, message, written);
  } else if (m == "BextralFormat") {
    done = write_bextral(error, message, written);
  } else {
    message = "File format unknow!";
  }
  // The two writers leave error alone and answer with true or false, so this is the one place
  // where success is recorded.
  if (done) error = 0;
}

void save_background_file(int& error, std::string& message) {
  error = 1;
  message.clear();
  // An empty list is refused before the chooser opens, so no file with a header alone can be
  // written.
  if (g.background_list_count <= 0) {
    message = "No background points has been selected";
    return;
  }
  const auto name =
      ask_save_name("Background points data file (*.xy)|*.xy|", "Save Background Points Data File", "background.xy");
  if (!name) {
    message = "Cancelled";
    return;
  }
  std::string s = "! Data file : " + profile_one_path() + "\n";
  s += "! Format    : " + std::string(g.bas[0].format_id.trimmed()) + "\n";
  s += "! Position      Background_value\n";
  // One line for each point, position then value, in the order of the list and without sorting.
  for (int k = 0; k < g.background_list_count; ++k) {
    const point_xy& p = g.background_list[static_cast<std::size_t>(k)];
    s += ffmt("(2f15.5)", p.x, p.y);
  }
  if (!kit::os::replace_file(*name, s)) {
    message = "Unable to write background points data file!";
    return;
  }
  error = 0;
}

}  // namespace vexmira2006
