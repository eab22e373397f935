// The commands of the Plot and Options menus that are not dialogs of their
// own folder, the tool-bar buttons that move the data window, and the
// reflection animation: each writes its log line, hands over to its dialog or
// drawing routine, and redraws at most once.
#include <algorithm>
#include <cstdio>
#include <string>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/fit_cw/fit_cw_services.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {

auto& P() { return vexmira_params; }
void log_line(std::string_view line) {
  if (P().log_file_on == 1) write_log_file(line);
}
template <class... A>
std::string format(const char* f, A... a) {
  char b[128];
  std::snprintf(b, sizeof b, f, a...);
  return b;
}

// Focus (201): the dialog only with patterns loaded.
void focus(int) {
  log_line("> Focus on plot:");
  if (P().nb_patterns != 0) dialogs::dialog_box_focus();
  else drawing::warning_no_file();
}

// plot 3D - and + (206, 207).
void plot_3d(int command) {
  fit_cw::plot_3d_options(command == 206 ? "-" : "+");
  drawing::dessin();
}

// Hidden part (208): the flag inverted, the plot redrawn.
void hidden_parts(int) {
  auto& p = P();
  p.plot_hidden_parts = p.plot_hidden_parts == 1 ? 0 : 1;
  log_line(p.plot_hidden_parts == 0 ? "> Don't plot hidden parts" : "> Plot hidden parts");
  drawing::dessin();
}

// 3d lines (209): the step dialog; on OK the log and the redraw.
void lines_3d(int) {
  auto& p = P();
  p.dialog_ok = 0;
  dialogs::dialog_box_3dlines_step();
  if (p.dialog_ok != 1) return;
  log_line(p.plot_3d_lines == 1 ? format("> Plot 3d lines: step = %3d", p.step_3d_lines) : "> Don't plot 3d lines");
  drawing::dessin();
}

// Reverse order (210).
void reverse_order(int) {
  auto& p = P();
  p.forward_order = p.forward_order == 1 ? 0 : 1;
  log_line(p.forward_order == 1 ? "> Change plot order: => positive order " : "> Change plot order: => negative order ");
  drawing::dessin();
}

// Frame width (211): the dialog; on OK the redraw and the width in use logged.
void frame_width(int) {
  auto& p = P();
  p.dialog_ok = 0;
  dialogs::dialog_box_frame_width();
  if (p.dialog_ok != 1) return;
  drawing::dessin();
  log_line(format("> Enter frame width:%5.2f", p.frame_width));
}

// Error bars (212): the flag inverted with the item's check mark.
void error_bars(int) {
  auto& p = P();
  p.error_bars_on = p.error_bars_on == 1 ? 0 : 1;
  log_line(p.error_bars_on == 1 ? "> Plot error barrs" : "> Don't plot error barrs");
  kit::rw::update_menu_item(212, p.error_bars_on == 1 ? kit::rw::item_checked : 0);
  drawing::dessin();
}

// The frame-width buttons (213, 214): a hundredth more or less, within 0.2 to
// 0.8 (the limits themselves are reached, not passed).
void frame_step(int command) {
  auto& p = P();
  const float w = p.set_frame_width + (command == 213 ? 0.01f : -0.01f);
  p.set_frame_width = std::clamp(w, 0.2f, 0.8f);
  if (p.nb_patterns_shown != 0) drawing::dessin();
  else drawing::warning_no_file();
}

// excluded regions (215): their number, then their limits.
void excluded_regions(int) {
  auto& p = P();
  int count = p.nb_excluded_regions;
  dialogs::dialog_box_enter_integer("excluded regions", count);
  p.hide_excluded_regions = 1;
  if (p.dialog_ok == 0) return;
  p.nb_excluded_regions = std::clamp(count, 0, 100);
  p.hide_excluded_regions = 0;
  p.nb_dialog_items = 3 * p.nb_excluded_regions + 4;
  if (p.nb_excluded_regions != 0) {
    p.dialog_ok = 0;
    dialogs::dialog_box_excluded_regions();
    if (p.dialog_ok == 1) drawing::dessin();
  } else {
    drawing::dessin();
  }
  if (p.log_file_on != 1) return;
  write_log_file(format("> Excluded regions:     %3d", p.nb_excluded_regions));
  const int n = std::min({p.nb_excluded_regions, p.angle_min_zone_exclue.size(), p.angle_max_zone_exclue.size()});
  for (int i = 1; i <= n; ++i)
    write_log_file(format("%10.4f%10.4f", p.angle_min_zone_exclue(i), p.angle_max_zone_exclue(i)));
}

// The colour commands (216, 312 to 315): the chooser's answer into the
// field; the screen colours repaint the window first.
void colour(int command) {
  auto& p = P();
  struct use {
    int command;
    const char* line;
    const char* title;
    int* field;
    bool repaint;
  };
  const use uses[5] = {
      {216, "> Select color for the excluded regions:", "Select color for excluded regions:", &p.excluded_region_colour, true},
      {312, "> Change background color:", "Select color for background:", &p.screen_background_colour, true},
      {313, "> Change color of the background text:", "Select color for background text:", &p.text_background_colour, true},
      {314, "> Change color of the background plot area:", "Select color for plot area:", &p.plot_background_colour, false},
      {315, "> Change color of plot frame:", "Select color for the plot frame:", &p.plot_frame_color, false}};
  const use* u = std::find_if(std::begin(uses), std::end(uses), [&](const use& x) { return x.command == command; });
  log_line(u->line);
  const int answer = kit::rw::choose_color(u->title, *u->field);
  if (answer < 0) return;
  *u->field = answer;
  if (u->repaint) {
    if (command == 312) menu_module.window_brush = p.screen_background_colour;
    install_start_screen();
  }
  if (p.nb_patterns != 0) drawing::dessin();
}

// draw horizontal and vertical line (217, 218).
void straight_line(int command) {
  auto& p = P();
  log_line(command == 217 ? "> Draw an horizontal line (Y constant):" : "> Draw a vertical line (X constant):");
  p.dialog_ok = 0;
  dialogs::select_xy_line_value(command == 217 ? "Y" : "X");
  if (p.dialog_ok == 1) drawing::dessin();
}

void hkl_reflexion(int) {
  log_line("> Select (hkl) reflexion:");
  readers::select_hkl_reflexion();
}

void graduations(int) {
  log_line("> Select number of X and Y graduations");
  dialogs::dialog_box_graduations();
}

// Grid (307): the dialog, then what it left logged.
void grid(int) {
  auto& p = P();
  dialogs::dialog_box_grille();
  if (p.log_file_on != 1) return;
  write_log_file("> Grid: ");
  write_log_file(p.x_grid == 1 ? "        grid on X axis" : "        no grid on X axis");
  write_log_file(p.y_grid == 1 ? "        grid on Y axis" : "        no grid on Y axis");
}

void frame_features(int) {
  auto& p = P();
  p.dialog_ok = 0;
  dialogs::dialog_box_frame_features();
  if (p.dialog_ok == 1) drawing::dessin();
}

// The data-window buttons (2001 to 2012): a tenth of the window's width or
// height at a time; the window then holds for the redraw, whose graduations
// are chosen anew, and any mouse mode ends.
void data_window(int command) {
  auto& p = P();
  const float dx = p.plot_x_span, dy = p.plot_y_span;
  const float sx = 0.1f * dx, sy = 0.1f * dy;
  switch (command) {
    case 2001:
      p.plot_x_min = p.data_xmin;
      p.plot_x_max = p.plot_x_min + dx;
      break;
    case 2002:
      p.plot_x_min -= sx;
      p.plot_x_max -= sx;
      break;
    case 2003:
      p.plot_x_min += sx;
      p.plot_x_max += sx;
      break;
    case 2004:
      p.plot_x_max = p.data_xmax;
      p.plot_x_min = p.plot_x_max - dx;
      break;
    case 2005:
      p.plot_x_min += sx;
      p.plot_x_max -= sx;
      if (p.plot_x_min > p.plot_x_max) {
        p.plot_x_min -= sx;
        p.plot_x_max += sx;
      }
      break;
    case 2006:
      p.plot_x_min -= sx;
      p.plot_x_max += sx;
      break;
    case 2007:
      p.plot_x_min = p.data_xmin;
      p.plot_x_max = p.data_xmax;
      break;
    case 2008:
      p.plot_y_max -= sy;
      if (p.plot_y_min > p.plot_y_max) {
        p.plot_y_min -= sy;
        p.plot_y_max += sy;
      }
      break;
    case 2009: p.plot_y_max += sy; break;
    case 2010: drawing::calcul_yextrema_range(); break;
    case 2011:
      p.plot_y_min += sy;
      p.plot_y_max += sy;
      break;
    case 2012:
      p.plot_y_min -= sy;
      p.plot_y_max -= sy;
      break;
  }
  if (command <= 2007) p.auto_first_x_graduation = p.auto_last_x_graduation = 1;
  else p.auto_first_y_graduation = p.auto_last_y_graduation = 1;
  p.keep_plot_limits = 1;
  if (p.mode_add_peaks != 0 || p.mode_remove_peaks != 0) clear_status();
  kit::rw::release_mouse_events(menu_module.main_window);
  drawing::dessin();
}

// The reflection animation of single-crystal scans (2031 to 2033).
void animation(int command) {
  static const char* const actions[3] = {"rewind", "stop", "forward"};
  readers::hklrama(actions[command - 2031]);
}

}  // namespace

void register_plot_commands() {
  set_handler(201, focus);
  set_handler(206, plot_3d);
  set_handler(207, plot_3d);
  set_handler(208, hidden_parts);
  set_handler(209, lines_3d);
  set_handler(210, reverse_order);
  set_handler(211, frame_width);
  set_handler(212, error_bars);
  set_handler(213, frame_step);
  set_handler(214, frame_step);
  set_handler(215, excluded_regions);
  for (int c : {216, 312, 313, 314, 315}) set_handler(c, colour);
  set_handler(217, straight_line);
  set_handler(218, straight_line);
  set_handler(219, hkl_reflexion);
  set_handler(306, graduations);
  set_handler(307, grid);
  set_handler(316, frame_features);
  for (int c = 2001; c <= 2012; ++c) set_handler(c, data_window);
  for (int c = 2031; c <= 2033; ++c) set_handler(c, animation);
}

}  // namespace vexmira
