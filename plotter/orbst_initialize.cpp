// orbst_initialize: configuration, reset, plot modes, default preferences.
#include "plotter/orbst_initialize.h"

#include <fstream>
#include <string>
#include <utility>

#include "kit/os/os.h"
#include "plotter/orbst_tables.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;

namespace {

// The one parameter store, shared with the rest of the program. It is a reference, so it still
// names the right object after reset_orbst_param_global assigns a new value. init_configure must
// run before init_quorvelenv, because the paths built there need the separator it sets.
auto& g = orbst_param_global;

// Puts exactly one separator between the two parts, "/" when the store has none yet. It does not
// look at the end of dir, so init_quorvelenv takes a trailing separator off first.
std::string join(std::string_view dir, std::string_view name) {
  return std::string(dir) + std::string(g.path_separator.trimmed().empty() ? "/" : g.path_separator.trimmed()) +
         std::string(name);
}

// One line of a text file without its line end; false at its end.
bool read_line(std::ifstream& f, std::string& line, std::size_t width) {
  // A last line without a line end still counts as read, since getline fails only when it could
  // take nothing at all.
  if (!std::getline(f, line)) return false;
  // The callers open their files in binary mode, so the carriage return of a Windows line end is
  // still there and would become part of a path.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > width) line.resize(width);
  return true;
}

// Applies one column of the menu table. 'E' enables and 'D' disables; another letter leaves the
// command as earlier calls set it, so the result depends on what ran before.
void apply_menu_states(std::string_view mode) {
  const int col = mode_column(mode);
  // An unknown mode name changes nothing; without this test -1 would index in front of the states.
  if (col < 0) return;
  for (const menu_state_row& r : menu_state_rows) {
    const char c = r.states[col];
    if (c == 'E') gui::command_enable(r.command, true);
    if (c == 'D') gui::command_enable(r.command, false);
  }
}

// Last step of the set_mode functions. It overwrites plot_mode, so a caller that wants to know the
// previous mode, as set_mode_single does, has to compare before calling it.
void common_tail(std::string_view name) {
  g.plot_mode = name;
  g.move_mode = 0;
  gui::status_text(0, 5, g.plot_mode.trimmed());
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  gui::enable_messages(gui::msg_kind::mouse_down, true);
  gui::enable_messages(gui::msg_kind::mouse_up, false);
  gui::set_cursor(0, gui::cursor_shape::arrow);
  apply_menu_states(name);
}

// Skipped while window 0 does not exist, so a mode can be set before there is a window to carry
// the bars.
void main_and_navigation(int main_bar) {
  if (gui::window_exists(0)) gui::set_toolbars(0, {main_bar, toolbar_navigation});
}

}  // namespace

// Leaves by exception, so code after a call may rely on the condition that was tested. A blank
// text shows no box but still ends the program.
void stop_program(std::string_view text) {
  if (!trim_both(text).empty()) error_message(text);
  throw program_stop(std::string(text), 1);
}

// The result indexes the states of a menu_state_row, so the order of the names must stay that of
// the table's columns: "none" gives 0, "multi" gives 2. The comparison is case-sensitive, and an
// unknown name gives -1.
int mode_column(std::string_view m) {
  static constexpr std::string_view names[] = {"none", "single", "multi", "graph2dcontour", "graph3d",
                                               "graph3dsurf", "calculation"};
  const std::string_view t = trim_both(m);
  // The 7 is the number of names above; a mode added there needs it raised as well.
  for (int i = 0; i < 7; ++i)
    if (t == names[i]) return i;
  return -1;
}

// Linear search by exact name that gives the first match, or null. The result points into
// default_rows itself, so it is not to be freed; preferences_default turns a null into a program
// stop.
const default_row* default_of(std::string_view name) {
  for (const default_row& r : default_rows)
    if (name == r.name) return &r;
  return nullptr;
}

// Null when the number is not in the table, so the caller must test the result.
const command_row* command_of(int number) {
  for (const command_row& r : command_rows)
    if (r.number == number) return &r;
  return nullptr;
}

// The order inside matters: the system found first selects the column of program_rows, and the
// version text set here is cut up further down to name the settings file.
void init_configure() {
  g.program_name = "Vexmira-2006";
  g.subtitles[0] = "a Powder Diffraction graphic tool";
  g.subtitles[1] = "for Windows, Linux and MacOS";
  g.version_text = "Version: 0.40b";
  g.date_text = "February - 2007";
  g.home_page_address = "https://vexmira-2006.talvanor-suite.example/";
  g.downloads_address = "https://vexmira-2006.talvanor-suite.example/downloads/";
  g.os_kind = static_cast<int>(kit::os::kind());
  // Rests on the numeric values of kit::os::kind: 4 and 6 are accepted and anything else stops the
  // program on the next line. After that, a system that is not "UNIX" can be treated as Windows.
  g.os_name = g.os_kind == 4 ? "UNIX" : g.os_kind == 6 ? "WIND" : "UNKN";
  if (g.os_name == "UNKN") stop_program("Fault: Unknown Operating System .");
  const bool unix_like = g.os_name == "UNIX";
  // On Unix the outside programs named by default are those a desktop has
  // (the settings file names others): the desktop's opener for folders, pages
  // and documents, and its terminal.
  constexpr std::pair<std::string_view, std::string_view> desktop_programs[] = {
      {"explorer_program", "xdg-open"},       {"browser_program", "xdg-open"},
      {"pdf_reader_program", "xdg-open"},     {"console_program", "x-terminal-emulator"},
      {"console_prefix", "x-terminal-emulator -e"}};
  // Takes the system's value for each row, then on Unix lets desktop_programs replace it:
  // "browser_program" becomes "xdg-open" whatever unix_value holds. A row whose name is not in the
  // chain below is passed over silently, so a new program needs both a row and a branch.
  for (const program_row& r : program_rows) {
    std::string_view v = unix_like ? r.unix_value : r.windows_value;
    if (unix_like)
      for (const auto& [name, program] : desktop_programs)
        if (r.name == name) v = program;
    const std::string_view n = r.name;
    if (n == "path_separator") g.path_separator = v;
    else if (n == "explorer_program") g.explorer_program = v;
    else if (n == "browser_program") g.browser_program = v;
    else if (n == "pdf_reader_program") g.pdf_reader_program = v;
    else if (n == "cif_viewer_program") g.cif_viewer_program = v;
    else if (n == "ps_viewer_program") g.ps_viewer_program = v;
    else if (n == "console_program") g.console_program = v;
    else if (n == "console_prefix") g.console_prefix = v;
    else if (n == "editor_program") g.editor_program = v;
    else if (n == "refinement_program") g.refinement_program = v;
    else if (n == "pcr_editor_program") g.pcr_editor_program = v;
    else if (n == "map_workbench_program") g.map_workbench_program = v;
    else if (n == "bond_valence_program") g.bond_valence_program = v;
    else if (n == "representation_program") g.representation_program = v;
    else if (n == "viewer3d_program") g.viewer3d_program = v;
    else if (n == "dichotomy_program") g.dichotomy_program = v;
    else if (n == "kvector_program") g.kvector_program = v;
  }
  g.line_break = "\r\n";
  g.clipboard_open = 0;
  // Noted before init_quorvelenv may change the working directory; the recent-file list is later
  // looked for here, and the settings too when there is no suite directory.
  g.start_directory = kit::os::cwd();
  const std::string_view v = g.version_text.trimmed();
  // The settings file name carries the digit before the point and the two characters after it, so
  // the test wants all three to exist. "Version: 0.40b" gives '0' and "40", hence "qelvo040.set";
  // the letter at the end is dropped.
  const std::size_t dot = v.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 2 >= v.size())
    stop_program("Fault: /orbst_initialize/init_configure/03 bad setfilename");
  g.settings_file_name = "qelvo" + std::string(1, v[dot - 1]) + std::string(v.substr(dot + 1, 2)) + ".set";
  g.recent_list_file_name = "vexmira.mlf";
  // "-" marks an unused entry; menulistfileupdate shows it as empty, and load_menulistfile leaves
  // it standing where the file has fewer lines.
  for (auto& e : g.recent_files) e = "-";
}

// A suite directory that is already set and exists is kept. Otherwise the environment variable is
// tried, and if that fails too the user is warned and the directory is left blank.
void init_quorvelenv() {
  if (g.suite_directory.blank() || !kit::os::dir_exists(g.suite_directory.trimmed())) {
    g.suite_directory = kit::os::env("QUORVEL");
    if (g.suite_directory.blank() || !kit::os::dir_exists(g.suite_directory.trimmed())) {
      gui::message_box({gui::box_buttons::ok, gui::box_icon::exclamation, 1, "Quorvel path not found...", "Warning"});
      g.suite_directory.clear();
    }
  }
  // Cleared ahead of the early returns below, so that a missing directory or file leaves blanks
  // and not the values of an earlier call.
  g.last_directory.clear();
  g.last_pcr_file.clear();
  g.last_data_file.clear();
  if (g.suite_directory.blank()) return;
  std::string dir(g.suite_directory.trimmed());
  const char sep = g.path_separator[0];
  // join adds its own separator, so "/opt/suite/" is stored as "/opt/suite".
  if (!dir.empty() && dir.back() == sep) dir.pop_back();
  g.suite_directory = dir;
  const std::string vdir = join(dir, "vexmira.dir");
  if (kit::os::file_exists(vdir)) {
    std::ifstream f(vdir, std::ios::binary);
    // A file that exists but cannot be opened ends the function here, before quorvel.dir is looked
    // at; a file that does not exist is simply passed over.
    if (!f) {
      error_message("The file: vexmira.dir, cannot be opened!");
      return;
    }
    std::string line;
    if (read_line(f, line, 512)) {
      g.last_directory = line;
      // This moves the working directory of the whole process, which is also where save_pref_file
      // writes in its "local" mode.
      kit::os::change_dir(g.last_directory.trimmed());
    }
  }
  const std::string qdir = join(dir, "quorvel.dir");
  if (kit::os::file_exists(qdir)) {
    std::ifstream f(qdir, std::ios::binary);
    if (!f) {
      error_message("The file: quorvel.dir, cannot be opened!");
      return;
    }
    std::string l1, l2;
    const bool ok1 = read_line(f, l1, 512);
    // The second line is read only after the first succeeded; a file with fewer than two lines
    // leaves the last control file blank.
    const bool ok2 = ok1 && read_line(f, l2, 132);
    if (!ok1 || !ok2) {
      g.last_pcr_file.clear();
    } else {
      g.last_pcr_file = l1;
      const text<132> work = l2;
      // The second line decides: blank means no file, one with a separator is a whole path by
      // itself, and a bare name is put straight after the first line. No separator is added, so
      // "/data/" and "a.pcr" give "/data/a.pcr".
      if (work.blank())
        g.last_pcr_file.clear();
      else if (work.trimmed().find(sep) != std::string_view::npos)
        g.last_pcr_file = work.trimmed();
      else
        g.last_pcr_file = std::string(text<512>(l1).trimmed()) + std::string(work.trimmed());
    }
  }
}

void init_val() {
  g.number_of_profiles = 0;
  // Clears all slots, not just the loaded ones, because a slot past the count can still hold data
  // of a file that was read and then refused.
  for (int i = 0; i < MAX_PROFILES; ++i) {
    typebas& b = g.bas[i];
    b.title.clear();
    b.scat_var.clear();
    b.xmin = b.xmax = b.ymin = b.ymax = 0;
    b.npts = 0;
    b.conv_coef = {0, 0, 0};
    b.has_x = b.has_y = b.has_ycalc = false;
    // Swapping with an empty temporary gives the memory back; clear() would be allowed to keep the
    // capacity of a large profile.
    std::vector<float>().swap(b.x);
    std::vector<float>().swap(b.y);
    std::vector<float>().swap(b.ycalc);
    g.add[i] = typeadd{};
  }
  g.prf_loaded = g.prf_index = 0;
  std::fill(g.profile_shown.begin(), g.profile_shown.end(), 1);
  g.show_ycalc = g.show_difference = g.show_reflections = 1;
  g.raw_efficiency_correction = 0;
  g.view_target_centre = 0;
  gui::command_check(40111, false);
  gui::status_text(0, 3, " ");
  gui::status_text(0, 4, " ");
  g.last_shift_x = g.last_shift_y = 0;
  g.mode2d_open = 0;
  g.qv_open = 0;
  // The quick view's "hide excluded regions" keeps the value of the settings:
  // a reset does not overwrite what the user saved.
  g.calc_num_reflections = 0;
  // The flag tells whether the dialog is loaded. It is cleared together with the unloading, so a
  // second reset does not unload the same dialog again.
  if (g.hklgen_open != 0) {
    gui::unload_dialog(156);
    g.hklgen_open = 0;
  }
  if (g.clipboard_open != 0) {
    gui::unload_dialog(128);
    g.clipboard_open = 0;
  }
}

// set_mode_single calls this each time, even when the mode was single already, so fitted peaks and
// background do not outlive that call.
void init_prof_fitting() {
  g.fit_background.fill(0);
  for (auto& p : g.fit_peaks) {
    p.label.clear();
    p.values.fill(0);
  }
}

// Switches off the marks and commands of all the tools first, then switches on those of one kind,
// so nothing is left over from the tool used before. Kind 0 is the state with no tool running, 1
// to 3 are the tools, and another value leaves the listed commands disabled.
void set_mode_calculation(int kind) {
  for (int c : {40024, 40091, 40120}) gui::command_check(c, false);
  for (int c : {40095, 40099, 40146, 40150, 40096, 40097, 40092, 40147, 40093, 40094, 40008, 40138, 40139, 40159,
                40148, 40144, 40145, 40002, 40154})
    gui::command_enable(c, false);
  g.calculation_kind = kind;
  auto enable = [](std::initializer_list<int> cs) {
    for (int c : cs) gui::command_enable(c, true);
  };
  switch (kind) {
    // With the Enable commands of peak detection and background, the one of
    // profile fitting (40095): nothing else enables it again once a tool has
    // been used or several profiles were shown.
    case 0: enable({40105, 40091, 40095, 40096, 40120, 40138, 40154}); break;
    case 1: gui::command_check(40024, true); enable({40099, 40146, 40150}); break;
    case 2: gui::command_check(40091, true); enable({40097, 40092, 40147, 40093, 40094, 40008}); break;
    case 3: gui::command_check(40120, true); enable({40139, 40159, 40148, 40144, 40145, 40002}); break;
    default: break;
  }
  // Comes last: the "calculation" column of the menu table is applied over the enables above, and
  // its 'E' and 'D' entries win.
  common_tail("calculation");
}

// Borrows the clean-up of set_mode_calculation(0). That call leaves plot_mode at "calculation" and
// the mouse messages on, so the lines after it must stay after it to put both right.
void set_mode_none() {
  set_mode_calculation(0);
  g.plot_mode = "none";
  g.move_mode = 0;
  g.number_of_profiles = 0;
  g.prf_loaded = 0;
  g.mixed_scat_var = 0;
  g.prf_index = 0;
  g.current_xspace = "----";
  g.xaxis_label.clear();
  g.yaxis_label.clear();
  gui::set_cursor(0, gui::cursor_shape::arrow);
  gui::status_text(0, 5, "none");
  gui::enable_messages(gui::msg_kind::mouse_move, false);
  gui::enable_messages(gui::msg_kind::mouse_down, false);
  gui::enable_messages(gui::msg_kind::mouse_up, false);
  if (gui::window_exists(0)) gui::set_toolbars(0, {toolbar_none});
  apply_menu_states("none");
}

void set_mode_single() {
  // The bars are exchanged only on a real change of mode. The test has to come before common_tail,
  // which makes the two names equal.
  if (g.plot_mode.trimmed() != "single") main_and_navigation(toolbar_single);
  init_prof_fitting();
  common_tail("single");
}

void set_mode_multi() {
  if (g.plot_mode.trimmed() != "multi") main_and_navigation(toolbar_multi);
  common_tail("multi");
}

// Contour and the two 3D modes share the bar of multi, without the navigation bar, and set it on
// each call.
void set_mode_graph2dcontour() {
  if (gui::window_exists(0)) gui::set_toolbars(0, {toolbar_multi});
  common_tail("graph2dcontour");
}
void set_mode_graph3d() {
  if (gui::window_exists(0)) gui::set_toolbars(0, {toolbar_multi});
  common_tail("graph3d");
}
void set_mode_graph3dsurf() {
  if (gui::window_exists(0)) gui::set_toolbars(0, {toolbar_multi});
  common_tail("graph3dsurf");
}

void preferences_default() {
  auto ints = [](std::string_view name, int* to, int n) {
    const default_row* r = default_of(name);
    // Kind and count are checked before copying, so a table row that does not fit the field stops
    // the program and no value is written past its end. title_text_style, for one, must have
    // exactly 5 values.
    if (!r || r->text || r->count != n) stop_program("Fault /orbst_initialize/preferences_default/01 " + std::string(name));
    for (int i = 0; i < n; ++i) to[i] = r->values[i];
  };
  auto txt = [](std::string_view name, auto& to) {
    const default_row* r = default_of(name);
    if (!r || !r->text) stop_program("Fault /orbst_initialize/preferences_default/02 " + std::string(name));
    to = r->text;
  };
  ints("always_save_context", &g.always_save_context, 1);
  ints("use_internal_editor", &g.use_internal_editor, 1);
  for (int k = 0; k < 12; ++k) {
    profile_style_rec& s = g.profile_styles[k];
    // Twelve styles share six colours, so the style at index 6 has the colour of index 0. Line and
    // marker start with the same colour.
    s.line_colour = s.marker_colour = profile_style_colours[k % 6];
    s.line_style = profile_style_row[0];
    s.line_width = profile_style_row[1];
    s.marker_type = profile_style_row[2];
    s.marker_size = profile_style_row[3];
    s.match_colour = profile_style_row[4];
  }
  txt("title_single", g.title_single);
  txt("title_multi", g.title_multi);
  ints("frame_background", &g.frame_background, 1);
  ints("frame_foreground", &g.frame_foreground, 1);
  ints("exclreg_colour", &g.exclreg_colour, 1);
  ints("show_exclreg", &g.show_exclreg, 1);
  ints("title_text_style", g.title_text_style.data(), 5);
  ints("label_x_style", g.label_x_style.data(), 5);
  ints("label_y_style", g.label_y_style.data(), 5);
  ints("legend_style", g.legend_style.data(), 4);
  ints("scale_x_style", g.scale_x_style.data(), 5);
  ints("scale_y_style", g.scale_y_style.data(), 5);
  ints("ycalc_style", g.ycalc_style.data(), 5);
  ints("ydif_style", g.ydif_style.data(), 5);
  ints("reflections_colour", &g.reflections_colour, 1);
  ints("reflections_width", &g.reflections_width, 1);
  ints("live_reflections", &g.live_reflections, 1);
  ints("exclreg_ignore_sides", &g.exclreg_ignore_sides, 1);
  ints("exclreg_match_foreground", &g.exclreg_match_foreground, 1);
  ints("hide_negative", &g.hide_negative, 1);
  txt("title_contour", g.title_contour);
  ints("contour_colours", g.contour_colours.data(), 4);
  ints("contour_type", &g.contour_type, 1);
  ints("contour_granularity", &g.contour_granularity, 1);
  ints("contour_levels", &g.contour_levels, 1);
  ints("contour_palette", g.contour_palette.data(), 20);
  txt("title_3d", g.title_3d);
  ints("background_3d", &g.background_3d, 1);
  txt("title_3dsurf", g.title_3dsurf);
  ints("surface_colours", g.surface_colours.data(), 4);
  ints("surface_type", &g.surface_type, 1);
  ints("qv_background", &g.qv_background, 1);
  ints("qv_foreground", &g.qv_foreground, 1);
  ints("qv_exclreg_colour", &g.qv_exclreg_colour, 1);
  ints("qv_hide_exclreg", &g.qv_hide_exclreg, 1);
}

void menulistfileupdate() {
  for (int k = 0; k < 5; ++k) {
    const int item = recent_items[k];
    const std::string digit(1, static_cast<char>('1' + k));
    if (g.recent_files[k] == "-") {
      gui::command_label(item, digit + ". <Empty>");
      gui::command_enable(item, false);
    } else {
      // 203 leaves room for the three characters of "1. " in front of the 200 that menulistfileadd
      // keeps of a name.
      gui::command_label(item, std::string(text<203>(digit + ". " + g.recent_files[k].str()).trimmed()));
      gui::command_enable(item, true);
    }
  }
}

// Replaces the whole store by a fresh one without touching the window or its dialogs;
// init_configure has to run again before paths can be built.
void reset_orbst_param_global() { orbst_param_global = param_global{}; }

}  // namespace vexmira2006
