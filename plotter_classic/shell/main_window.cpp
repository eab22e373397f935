// The main window: building it, its start screen, the clearing of the plot
// area, and the quit sequence of its close call-back.
#include <algorithm>
#include <fstream>
#include <string>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {
// Together with plot_on this gives what the main window shows: the start screen, a plot, or
// nothing when both are false. The functions below set the two as a pair and never leave both
// true.
bool& start_screen_on() {
  static bool on = true;
  return on;
}
// A plot is on the screen: an expose draws it again.
bool& plot_on() {
  static bool on = false;
  return on;
}
// Paths of the files to be deleted on quitting; note_written_file adds to it and shutdown_check
// empties it.
std::vector<std::string>& written_files() {
  static std::vector<std::string> w;
  return w;
}
// The window keeps the plot last drawn on it and shows it again on every
// paint: only a window whose size is not the one the plot was drawn at needs
// the plot drawn again (every change of data or settings redraws by itself).
bool drawn_at_this_size(int win) {
  namespace d = kit::draw;
  // The first recorded item tells the size at drawing time: a clear whose corners are (0,0) and
  // the target's width and height. With an empty record, or another first item, the plot is drawn
  // again.
  const auto& items = d::recorded(d::window(win)).items;
  const d::size s = d::target_size(d::window(win));
  return !items.empty() && items.front().kind == d::prim_kind::clear && items.front().device.size() >= 2 &&
         items.front().device[0] == d::point{0, 0} &&
         items.front().device[1] == d::point{static_cast<double>(s.width), static_cast<double>(s.height)};
}
// The start screen goes to whichever window asks for it, without comparing handles, while a plot
// is redrawn only for the main window. With both flags false nothing is drawn.
void paint(int win) {
  if (start_screen_on())
    introduction_proc(win);
  else if (plot_on() && win == menu_module.main_window && !drawn_at_this_size(win))
    drawing::dessin();
}
bool blank(std::string_view s) { return trim_both(s).empty(); }
}  // namespace

// Gives the addresses of the handles in the state, not copies, so a caller can change a handle
// through the list.
std::vector<int*> text_window_handles() {
  auto& p = vexmira_params;
  return {&p.guide_window,          &p.vexmira_news_window,     &p.quorvel_guide_window,
          &p.quorvel_news_window,   &p.hkl_list_window,         &p.info_reflexions_window,
          &p.positions_list_window, &p.info_osz_window,         &p.picked_background_window,
          &p.selected_points_window, &p.peaks_window,           &p.background_window,
          &p.file_infos_window,     &p.sg_info_window,          &p.space_group_info_window_2,
          &p.mol_weight_window,     &p.linear_fit_window,       &p.irf_info_window,
          &p.normalization_window,  &p.centroid_window,         &p.integration_window,
          &p.fit_output_window,     &p.fit_window,              &p.reading_box_window,
          &p.progress_box,          &p.waiting_box_window};
}

std::string main_window_title() { return "Vexmira [the Talvanor suite's older plotter]"; }

void introduction_proc(int win) {
  namespace d = kit::draw;
  if (!d::select(d::window(win))) return;
  // Positions from here on are fractions of the window, so the 0.5 in write centres each text at
  // any window size.
  d::use_fractions();
  d::clear(vexmira_params.screen_background_colour);
  const int colour = vexmira_params.text_background_colour;
  auto write = [](const char* t, double y, double points, int flags, int c) {
    d::text_style s;
    s.family = 103;   // Times
    s.points = points;
    s.flags = flags;
    s.justify = 'C';
    s.vertical = 'M';
    d::font(s);
    d::colour(c);
    d::text_background(0, false);
    d::text({0.5, y}, t);
  };
  // The grey copy goes first, slightly offset, so that the coloured title drawn over it seems to
  // cast a shadow; the other order would put the grey on top.
  write("Vexmira,", 0.305, 50, d::style_bold | d::style_italic, d::colour_of(150, 150, 150));
  write("Vexmira,", 0.30, 50, d::style_bold | d::style_italic, colour);
  write("a graphic tool for powder diffraction", 0.5, 20, d::style_bold | d::style_italic, colour);
  write("[Version: September 2007]", 0.7, 16, d::style_bold, colour);
}

// Must follow the drawing of a plot: until then a paint puts the start screen back over it.
void plot_on_screen() {
  start_screen_on() = false;
  plot_on() = true;
}

// The flags are set even when there is no window yet, so its first paint shows the start screen.
void install_start_screen() {
  start_screen_on() = true;
  plot_on() = false;
  if (kit::rw::window_exists(menu_module.main_window)) introduction_proc(menu_module.main_window);
}

void effacer_ecran() {
  auto& p = vexmira_params;
  // The three calls below take no argument, so the state has to hold these values before they run.
  p.powder_toolbar_state = p.hkl_buttons_shown = p.prf_buttons_shown = 1;
  modif_powder_toolbar();
  modif_toolbar_hkl();
  modif_toolbar_prf();
  // With both flags off, a later paint leaves the cleared area empty instead of bringing back the
  // old plot or the start screen.
  start_screen_on() = false;
  plot_on() = false;
  namespace d = kit::draw;
  if (d::select(d::window(menu_module.main_window))) d::clear(p.screen_background_colour);
}

void note_written_file(std::string_view path) { written_files().emplace_back(path); }

// Returns false only when the user declines, and nothing has been saved or deleted by then.
// Otherwise it saves the points, updates vexmira.dir, deletes the noted files, closes the log,
// saves the patterns and ends the program.
bool shutdown_check(int win) {
  auto& p = vexmira_params;
  p.dialog_ok = 1;
  // The question is asked for the main window only; a call for another window goes straight to the
  // saving and the end.
  if (win == menu_module.main_window) {
    const int answer = kit::rw::message_box("Do you really want to quit Vexmira?", "Vexmira", 36);
    p.message_answer = answer;
    if (answer == 7) {
      p.dialog_ok = 0;
      return false;
    }
  }
  if (p.nb_background_points > 0) exports::save_background_points();
  if (p.nb_selected_points > 0) exports::save_selected_points();
  // Both directories must be known: one is where vexmira.dir lies, the other is what it records.
  if (!blank(p.working_directory.trimmed()) && !blank(p.vexmira_directory.trimmed())) {
    p.vexmira_dir_file = macros::join_path(p.vexmira_directory.trimmed(), "vexmira.dir");
    std::ofstream f(std::string(p.vexmira_dir_file.trimmed()), std::ios::binary | std::ios::trunc);
    p.io_status = f ? 0 : 1;
    if (f) {
      // The flush makes a write failure show at the first line, while the user can still be told.
      // Clearing the error then lets the quit sequence carry on.
      auto first_line = [&](std::string_view line) {
        f << line << "\n";
        if (!f.flush()) {
          p.message_text = " Vexmira.dir can not be updated: please check the file properties !!";
          p.message_answer = kit::rw::message_box(p.message_text.trimmed());
          f.clear();
        }
      };
      // With a data file open, vexmira.dir holds its directory, its name and its format number in
      // four columns, and working_directory becomes that directory. With none, it holds the
      // working directory alone.
      if (!blank(p.current_data_file.trimmed())) {
        std::string name, dir;
        macros::get_name_directory(p.current_data_file.trimmed(), name, dir);
        p.working_directory = dir;
        p.current_file_name = name;
        first_line(p.working_directory.trimmed());
        f << p.current_file_name.trimmed() << "\n" << ffmt("(i4)", p.current_format);
      } else {
        first_line(p.working_directory.trimmed());
      }
    }
  }
  // The reflection lists this run wrote in the current folder; a file of the
  // same name that another program left there is kept.
  for (const std::string& f : written_files())
    if (kit::os::file_exists(f)) kit::os::remove_file(f);
  written_files().clear();
  if (p.log_file_on == 1) {
    write_log_file("> Quit Vexmira");
    write_log_file(log_date_line());
    write_log_file(" ");
  }
  if (p.nb_patterns != 0) exports::save_as_vzf("last");
  // stop_program has to end the run: no value is returned after it.
  stop_program();
}

// The menu, status bar and toolbars are defined first because the window description below takes
// their handles from menu_module.
void rw_main() {
  auto& p = vexmira_params;
  menu_definition();
  general_status_bar();
  powder_toolbar_definition();
  single_crystal_toolbar_definition();
  menu_module.window_brush = p.screen_background_colour;
  kit::rw::set_command_handler([](int cmd) { return rw_control(cmd) == 1; });
  kit::rw::window_spec w;
  w.title = main_window_title();
  w.left = p.main_window_x;
  w.top = p.main_window_y;
  w.width = p.main_window_width;
  w.height = p.main_window_height;
  w.menu = menu_module.menu_bar;
  w.toolbar = menu_module.powder_tools;
  // Takes the first six status fields, so general_status_bar must have left at least six.
  w.status = {menu_module.status_fields.begin(), menu_module.status_fields.begin() + 6};
  w.scroll_text = false;
  w.paint = paint;
  w.close = shutdown_check;
  // Set before the window is created, so a paint that arrives during creation already finds the
  // start screen on; that branch does not need main_window, which is assigned only afterwards.
  start_screen_on() = true;
  plot_on() = false;
  menu_module.main_window = kit::rw::create_main_window(w);
  menu_module.single_crystal_bar = false;
  if (p.log_file_on == 1) write_log_header();
  // When command_line_loading is not 0 the message loop is not entered here and control goes back
  // to the caller with the window created.
  if (p.command_line_loading == 0) kit::rw::loop();
}

}  // namespace vexmira
