// The plot's default mouse procedure (box zoom, full view, identification,
// cursor read-out) and the conversions between data and the drawing area.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::drawing {
namespace d = kit::draw;

void get_coord_pixel(std::string_view axis, float value, float& position) {
  // With the frame's left edge at 0.1, axis origin 20 and scale 0.01, the value 50 lies at 0.4.
  // The Y term is subtracted because the drawing area counts downwards from its top. Any other
  // axis name leaves position unchanged.
  const auto& p = vexmira_params;
  if (axis == "X")
    position = p.frame_left + (value - p.axis_x_origin) * p.x_scale;
  else if (axis == "Y")
    position = p.frame_bottom - (value - axis_y_origin) * p.y_scale;
}

void get_position_curseur(std::string_view axis, float position, float& value) {
  // This is the inverse of get_coord_pixel: 0.4 with the same numbers gives 50 again. Both scales
  // must be non-zero, and a name other than "X" is taken as Y.
  const auto& p = vexmira_params;
  if (axis == "X")
    value = (position - p.frame_left) / p.x_scale + p.axis_x_origin;
  else
    value = (p.frame_bottom - position) / p.y_scale + axis_y_origin;
}

void coordinate_texts(float x, float y, std::string& x_text, std::string& y_text, bool& y_written) {
  const auto& p = vexmira_params;
  float X = 0, Y = 0;
  get_position_curseur("X", x, X);
  get_position_curseur("Y", y, Y);
  y_written = true;
  // Only a point strictly inside the axes gets numbers; elsewhere the bare labels replace the last
  // reading.
  if (p.axis_x_origin < X && X < p.axis_x_end && axis_y_origin < Y && Y < p.axis_y_end) {
    x_text = macros::line_of(ffmt("(a,f12.5)", "X = ", X));
    // On a transformed scale the axis value is turned back into an intensity: 2 on the logarithmic
    // scale reads 7.389, and 3 on the square root scale reads 9. For the iq2 scale no text is
    // made, and y_written tells the caller to leave that field alone.
    if (p.y_scale_log != 0)
      y_text = macros::line_of(ffmt("(2(a,g12.5))", "Y = ", Y, " / Intensity = ", std::exp(Y)));
    else if (p.y_scale_sqrt != 0)
      y_text = macros::line_of(ffmt("(2(a,g12.5))", "Y = ", Y, " / Intensity = ", Y * Y));
    else if (p.y_scale_iq2 != 0)
      y_written = false;
    else
      y_text = macros::line_of(ffmt("(a,g12.5)", "Y = ", Y));
  } else {
    x_text = "X = ", y_text = "Y = ";
  }
  // Both texts get exactly 48 characters, by added blanks or by cutting.
  x_text.resize(48, ' ');
  if (y_written) y_text.resize(48, ' ');
}

void affichage_coordonnees_at(float x, float y) {
  std::string xt, yt;
  bool y_written = true;
  coordinate_texts(x, y, xt, yt, y_written);
  const int count = menu_module.status_count;
  // Field numbers count from 1, and 0 means there is nowhere to write. The coordinates go to the
  // last two fields of a bar with three or six; with any other count nothing is shown.
  int fx = 0, fy = 0;
  if (count == 3) fx = 2, fy = 3;
  if (count == 6) fx = 5, fy = 6;
  if (fx == 0) return;
  auto& f = menu_module.status_fields;
  // The stored fields are extended before they are indexed, since they may be fewer than the
  // fields of the bar.
  if (f.size() < static_cast<std::size_t>(fy)) f.resize(static_cast<std::size_t>(fy));
  f[static_cast<std::size_t>(fx - 1)].text = xt;
  kit::rw::set_status_text(menu_module.main_window, fx, xt);
  if (y_written) {
    f[static_cast<std::size_t>(fy - 1)].text = yt;
    kit::rw::set_status_text(menu_module.main_window, fy, yt);
  }
}

void affichage_coordonnees(float x, float y) { affichage_coordonnees_at(x, y); }

kit::draw::point event_fractions(int win, int px, int py) {
  const d::size s = d::target_size(d::window(win));
  // A window without area would mean a division by zero, so its events are placed at the upper
  // left corner. Otherwise pixel 300 of 600 gives 0.5.
  if (s.width <= 0 || s.height <= 0) return {0, 0};
  return {static_cast<double>(px) / s.width, static_cast<double>(py) / s.height};
}
namespace {
d::point to_fractions(int win, int px, int py) { return event_fractions(win, px, py); }
}  // namespace

void mouse_zoom(const kit::rw::mouse_event& e) {
  auto& p = vexmira_params;
  const int main = menu_module.main_window;
  switch (e.event) {
    case kit::rw::mouse_box_drag: {
      // The box in the main window's pixels (the window that reported it
      // may be another one of the same picture), then in fractions.
      int l = e.left, t = e.top, r = e.right, b = e.bottom;
      if (e.win != main) {
        // The box is scaled by the ratio of the two window sizes: an edge at pixel 200 of 800
        // becomes 100 in a main window 400 wide. If the sending window has no area, the pixels are
        // used as they are.
        const d::size from = d::target_size(d::window(e.win)), to = d::target_size(d::window(main));
        if (from.width > 0 && from.height > 0) {
          l = static_cast<int>(static_cast<double>(l) / from.width * to.width);
          r = static_cast<int>(static_cast<double>(r) / from.width * to.width);
          t = static_cast<int>(static_cast<double>(t) / from.height * to.height);
          b = static_cast<int>(static_cast<double>(b) / from.height * to.height);
        }
      }
      // Taking the smaller and larger edges lets the box be drawn in any direction.
      const d::point lt = to_fractions(main, std::min(l, r), std::min(t, b));
      const d::point rb = to_fractions(main, std::max(l, r), std::max(t, b));
      get_position_curseur("X", static_cast<float>(lt.x), p.plot_x_min);
      get_position_curseur("X", static_cast<float>(rb.x), p.plot_x_max);
      // Pixels grow downwards, so the lower edge of the box gives the smallest Y and the upper
      // edge the largest.
      get_position_curseur("Y", static_cast<float>(rb.y), p.plot_y_min);
      get_position_curseur("Y", static_cast<float>(lt.y), p.plot_y_max);
      if (p.single_crystal_prf != 0 && p.plot_f2 != 0) {
        // This plot needs the same range on both axes, so the box is widened to cover both: X from
        // 10 to 50 and Y from 20 to 80 give 10 to 80 for each.
        const float lo = std::min(p.plot_x_min, p.plot_y_min), hi = std::max(p.plot_x_max, p.plot_y_max);
        p.plot_x_span = p.plot_y_span = hi - lo;
        p.plot_x_min = p.plot_y_min = lo;
        p.plot_x_max = p.plot_y_max = lo + std::max(p.plot_x_span, p.plot_y_span);
      }
      macros::test_min_max(p.plot_x_min, p.plot_x_max, p.plot_y_min, p.plot_y_max);
      // The limits of the box are marked as ones to keep, and the graduations go back to automatic
      // because the old ones belong to the former range. The redraw has to follow all of this.
      p.keep_plot_limits = 1;
      auto_x_intervals = auto_y_intervals = 1;
      p.auto_first_x_graduation = p.auto_last_x_graduation = 1;
      p.auto_first_y_graduation = p.auto_last_y_graduation = 1;
      dessin();
      break;
    }
    case kit::rw::mouse_right_click:
      p.single_pattern_redraw = 0;
      // The pop-up menu of the last identification closed when its choice
      // was made; only its count is left to forget.
      popup_item_count = 0;
      init_grad();
      general_status_bar();
      show_status_bar();
      dessin();
      break;
    case kit::rw::mouse_move: {
      const d::point f = to_fractions(e.win, e.x1, e.y1);
      affichage_coordonnees_at(static_cast<float>(f.x), static_cast<float>(f.y));
      // Moving the mouse also serves as the check for a changed profile. It is made only for prf
      // data, and the plot is redrawn only when something was reloaded.
      if (p.fmt_prf != 0 && readers::reload_changed_profile()) dessin();
      break;
    }
    case kit::rw::mouse_left_click: {
      // A left click sets this flag and a right click clears it, so it stays set from an
      // identification until the next right click in this mode.
      p.single_pattern_redraw = 1;
      const d::point f = to_fractions(e.win, e.x1, e.y1);
      identify_click(static_cast<float>(f.x), static_cast<float>(f.y), e.win, e.x1, e.y1);
      break;
    }
    default: break;
  }
}

void drag_proc(int event, int px, int py, int win) {
  (void)event, (void)px, (void)py;
  // The marked text is copied before the mark is cancelled, because the mark is what defines the
  // text.
  kit::rw::copy_to_clipboard(kit::rw::marked_text(win));
  kit::rw::cancel_drag_mark(win);
}

}  // namespace vexmira::drawing
