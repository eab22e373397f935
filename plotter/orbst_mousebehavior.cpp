// orbst_mousebehavior: the mouse modes of the 2D graph.
#include "plotter/orbst_mousebehavior.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "numerics/math_gen.h"
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_param_global.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace draw = kit::draw;
namespace gui = kit::gui;

namespace {

// Besides the profiles, this shared object holds the message being handled, which the mouse
// functions read from g.message, and the drawn_ limits of the picture on the screen. The win_
// limits are the window wanted for the next drawing, so the two can differ while a gesture is
// being worked out.
auto& g = orbst_param_global;
// The moving figures are drawn in this colour in exclusive-or mode, where drawing the same figure
// twice restores the picture. A move handler therefore draws the old figure again before the new
// one, and the stored corners must match exactly what was last drawn.
constexpr draw::rgb yellow = draw::colour_of(255, 255, 0);
constexpr draw::rgb black = 0;

// One Fortran field without its line end.
template <class T>
std::string field(std::string_view layout, T v) {
  std::string s = ffmt(layout, v);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string both_trimmed(std::string s) {
  s = rtrim(std::move(s));
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

void status(int part, std::string_view text) { gui::status_text(0, part, text); }
// Release messages are switched on when a drag starts and off when it ends or is cancelled, so
// each path that leaves a drag has to call this with false.
void releases(bool on) { gui::enable_messages(gui::msg_kind::mouse_up, on); }

// The pointer of the last message in graphics units (from its pixels, so the
// drawing state of the window does not matter).
gpoint pointer() { return message_pointer(); }

// The window selected in graphics units on the whole surface.
void on_window() {
  draw::select(draw::window(0));
  draw::clip(false);
  draw::area(0, 0, 1, 1);
  draw::units(g.gr_units[0], g.gr_units[1], g.gr_units[2], g.gr_units[3]);
}
// Brings mode, fill and pen back to their plain settings after a drag, which may have left
// exclusive-or, a hatch or a wide pen behind.
void normal_drawing() {
  on_window();
  draw::mode(draw::plot_mode::normal);
  draw::fill(draw::fill_kind::outline);
  draw::pen(1);
}

// Plot area in graphics units.
float area_x1() { return g.gr_units[2] * g.plot_area[0]; }
// plot_area holds fractions of the surface. With gr_units[2] at 1200 and plot_area[2] at 0.85, the
// right edge lies at 1020. Only the upper limits of gr_units enter these four functions, so they
// count on the lower ones being 0.
float area_x2() { return g.gr_units[2] * g.plot_area[2]; }
float area_y1() { return g.gr_units[3] * g.plot_area[1]; }
float area_y2() { return g.gr_units[3] * g.plot_area[3]; }

bool inside_drawn(gpoint p) {
  return g.drawn_xmin <= p.x && p.x <= g.drawn_xmax && g.drawn_ymin <= p.y && p.y <= g.drawn_ymax;
}

// The read-out of fields 3 and 4; true when the point is inside the plot.
bool readout(gpoint p) {
  if (inside_drawn(p)) {
    status(3, " X= " + rtrim(field("(f10.2)", p.x)));
    status(4, " Y= " + rtrim(field("(f12.1)", p.y)));
    return true;
  }
  status(3, " ");
  status(4, " ");
  return false;
}

bool single_or_multi() {
  const std::string_view mode = g.plot_mode.trimmed();
  return mode == "single" || mode == "multi";
}

// A line with a head at b (graphics units), drawn as three segments.
void arrow(gpoint a, gpoint b) {
  draw::line({a.x, a.y}, {b.x, b.y});
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  // Without a length there is no direction to divide by, so only the shaft is drawn. The same test
  // holds when the arrow is erased, which keeps the two drawings alike.
  if (len < 1e-6) return;
  // The head is 40 percent of the shaft, but at most 12 units: a shaft of 10 gets a head of 4, one
  // of 100 a head of 12. The factors 0.94 and 0.34 are the cosine and sine of about 20 degrees,
  // which turns one stroke to each side.
  const double ux = dx / len, uy = dy / len, s = std::min(12.0, 0.4 * len);
  draw::line({b.x, b.y}, {b.x - s * (ux * 0.94 - uy * 0.34), b.y - s * (uy * 0.94 + ux * 0.34)});
  draw::line({b.x, b.y}, {b.x - s * (ux * 0.94 + uy * 0.34), b.y - s * (uy * 0.94 - ux * 0.34)});
}
void vertical_line(float gx) { draw::line({gx, area_y1()}, {gx, area_y2()}); }
void horizontal_line(float gy) { draw::line({area_x1(), gy}, {area_x2(), gy}); }

// ---- the normal mode's state
struct normal_state {
  // Set from the press of the left button to its release. While it is set, moving the mouse
  // stretches the rectangle instead of looking up reflections.
  int zoom_active = 0;
  gpoint zoom_anchor, zoom_corner;
};
normal_state ns;
// Declared ahead because reset_mouse_state needs it, while the contour and 3D states it clears are
// defined further down.
void reset_view_mouse();
lookup_state ls;

// ---- the look-ups' last lists
struct previous_list {
  // Remembers the reflections found by the preceding look-up, with flag telling whether there were
  // any. This lets a move over the same reflections leave the screen alone.
  std::array<int, 28> p{};
  int flag = 0;
};
previous_list prev_prf, prev_hkl;

// Compares the reflections found now with those of the preceding call and tells the caller what to
// repaint. A first find or a changed list sets show_new, and a find that has gone sets restore.
// Both stay 0 when there was nothing before and there is nothing now.
void repaint_decision(previous_list& prev, int n, const std::array<int, 28>& list, int& show_new, int& restore) {
  show_new = 0;
  restore = 0;
  if (n == 0 && prev.flag == 0) return;
  if (n > 0 && prev.flag == 0) {
    show_new = 1;
    prev.flag = 1;
    prev.p = list;
  } else if (n == 0) {
    // Clearing the flag makes this a single request: the next call without a find returns at the
    // test above.
    restore = 1;
    prev.flag = 0;
    prev.p.fill(0);
  } else {
    for (int k = 0; k < n; ++k)
      if (list[k] != prev.p[k]) show_new = 1;
    prev.p = list;
  }
}

void lookup_on_move() {
  std::vector<std::string> texts;
  if (g.live_reflections != 0 && g.prf_loaded != 0 && g.show_reflections != 0) {
    // The unused slots have to be 0, because the whole array becomes the list of comparison for
    // the next move. Going from reflections 4, 5 to 4, 5, 6 is noticed since the third slot held
    // 0.
    ls.prf_found.fill(0);
    int show_new = 0, restore = 0;
    search_prf_refl(ls.pointer_x, ls.pointer_y, show_new, restore, ls.n_prf_found, ls.prf_found);
    if (restore == 1) {
      plot_expose();
    } else if (ls.n_prf_found > 0 && show_new == 1) {
      const typeadd& a = g.add[g.prf_index - 1];
      texts.clear();
      for (int k = 0; k < ls.n_prf_found; ++k) {
        const int r = ls.prf_found[k] - 1;
        // A reflection without an index text gets an empty line, so the lines shown stay in step
        // with the reflections found.
        texts.push_back(r < static_cast<int>(a.ReflIndiceText.size()) ? a.ReflIndiceText[r].str().substr(0, 30) : "");
      }
      // The picture is put back first to remove the preceding highlight and list. Calling it after
      // the two drawings would wipe out the new ones.
      plot_expose();
      highlightreflprf(ls.n_prf_found, ls.prf_found);
      showlistfloating(ls.pointer_x, ls.pointer_y, ls.n_prf_found, 30, texts);
    }
  }
  // The calculated reflections are looked up independently of those of the profile, with a list of
  // their own to compare against.
  if (g.calc_num_reflections > 0 && g.hklgen_open != 0) {
    ls.hkl_found.fill(0);
    int show_new = 0, restore = 0;
    search_hklgen_refl(ls.pointer_x, ls.pointer_y, show_new, restore, ls.n_hkl_found, ls.hkl_found);
    if (restore == 1) {
      plot_expose();
    } else if (ls.n_hkl_found > 0 && show_new == 1) {
      texts.clear();
      for (int k = 0; k < ls.n_hkl_found; ++k) texts.push_back(g.calc_reflections[ls.hkl_found[k] - 1].label.str());
      plot_expose();
      highlightreflhkl(ls.n_hkl_found, ls.hkl_found);
      showlistfloating(ls.pointer_x, ls.pointer_y, ls.n_hkl_found, 12, texts);
    }
  }
}

void xor_rect(gpoint a, gpoint b) { draw::rect({a.x, a.y}, {b.x, b.y}); }

// ---- the pan's state
struct pan_state {
  // pan_from is in plot units, unlike the points of the zoom, scaling and offset states, which are
  // in graphics units.
  int pan_active = 0;
  gpoint pan_from;
} ps;

// ---- the band of the excluded region
struct band_state {
  // The two edges are X positions in graphics units; band_x0 stays where the button went down and
  // band_x1 follows the pointer.
  int band_active = 0;
  float band_x0 = 0, band_x1 = 0;
} bs;

// Keeps an edge of the band from following the pointer out of the plot. Right of the drawn range
// it stops at 1020, and left of it, with X still 0 or more, at 180. A negative X is moved to the
// position of X = 0. Elsewhere the pointer's own position is used.
float band_edge(gpoint gp) {
  const gpoint p = to_plot(gp.x, gp.y);
  if (p.x > g.drawn_xmax) return 1020.0f;
  if (p.x >= 0 && p.x < g.drawn_xmin) return 180.0f;
  if (p.x < 0) return to_graphics(0.0f, 0.0f).x;
  return gp.x;
}
// The height of the band is fixed, so the two X positions are all that is needed to erase it.
void band_rect(float x0, float x1) { draw::rect({x0, 120.0}, {x1, 680.0}); }

// ---- the scalings and the offset
struct scale_state {
  // A scaling takes two strokes: a click that sets the pivot, the value that stays in place, then
  // a drag whose start and end give the factor. pivot_set tells which of the two is under way. The
  // points are in graphics units, while pivot is in plot units.
  int scale_active = 0, scale_inside = 0, pivot_set = 0;
  float pivot = 0;
  gpoint scale_start, scale_end;
  int start_above_pivot = 0;
  float scale_a = 1, scale_b = 0;
};
// X and Y have separate states, so a pivot chosen for one axis is not taken for the other.
scale_state sx, sy;
struct shift_state {
  int shift_active = 0, shift_inside = 0;
  gpoint shift_start, shift_end;
  float shift_dx = 0, shift_dy = 0;
} so;

bool confirmed(const std::string& text) {
  gui::box_request b;
  b.buttons = gui::box_buttons::ok_cancel;
  b.icon = gui::box_icon::question;
  b.title = "Confirmation";
  b.text = text;
  return gui::message_box(b) == 1;
}

// Scaling and offset exist for the single and multi modes only; any other mode at this point stops
// the program.
void mode_fault_check() {
  if (!single_or_multi()) stop_program("Fault /orbst_win_root/MouseMovement_OffsetAlign/029 mode invalid for this subroutine");
}

// selected is indexed by profile from 0, with 1 marking a chosen one. The loop ends at the shorter
// of the two counts, so a selection made for another number of profiles is not read past its end.
std::string names_of(const std::vector<int>& selected) {
  std::string s;
  for (int i = 0; i < g.number_of_profiles && i < static_cast<int>(selected.size()); ++i)
    if (selected[i] == 1) s += std::string(g.add[i].file_name.trimmed()) + "\r";
  return s;
}

// One scaling gesture; axis 0 scales X, 1 scales Y.
void scaling(int axis, scale_state& s, const std::vector<int>& selected) {
  const gui::msg& m = g.message;
  const char* v = axis == 0 ? "X" : "Y";
  const gpoint gp = pointer();
  // The marker line across the plot area at the graphics position of a point.
  auto marker = [&](gpoint at) {
    if (axis == 0) vertical_line(at.x);
    else horizontal_line(at.y);
  };
  auto coord = [&](gpoint plot) { return axis == 0 ? plot.x : plot.y; };
  switch (m.kind) {
    case gui::msg_kind::mouse_move: {
      const gpoint p = to_plot(gp.x, gp.y);
      // The press handler goes by this flag, not by its own position: a drag can start only if the
      // last move was inside the plot.
      s.scale_inside = readout(p) ? 1 : 0;
      if (s.scale_inside != 0)
        status(1, s.pivot_set == 0 ? std::string("Select pivot reference point to scaling ") + v + "."
                                   : std::string("Select multiply factor to scaling ") + v + ".");
      else
        status(1, "Warning, out of plotting zone.");
      // During the click that sets the pivot there is no arrow on the screen, hence the test of
      // both flags.
      if (s.scale_active == 1 && s.pivot_set == 1) {
        on_window();
        draw::mode(draw::plot_mode::exclusive_or);
        draw::colour(yellow);
        draw::pen(2);
        // Erases the arrow and its marker, which is why it comes before scale_end is changed.
        arrow(s.scale_start, s.scale_end);
        draw::pen(1);
        marker(s.scale_end);
        // The new end, clamped to the window outside the plot.
        float e = coord(p);
        if (s.scale_inside == 0) {
          e = axis == 0 ? std::clamp(e, win_xmin, win_xmax) : std::clamp(e, win_ymin, win_ymax);
        }
        // The end may come up to the pivot but not pass it, which keeps the factor from turning
        // negative. With the pivot at 30 and a start at 40, a pointer at 25 gives an end at 30.
        if (s.start_above_pivot == 0 && e >= s.pivot) {
          e = s.pivot;
          status(1, std::string("Warning, ") + v + " final value can't be upper that " + v + " ref selected.");
        } else if (s.start_above_pivot == 1 && e <= s.pivot) {
          e = s.pivot;
          status(1, std::string("Warning, ") + v + " final value can't be lower that " + v + " ref selected.");
        }
        // The other coordinate is taken from the start, so the arrow stays parallel to the axis
        // being scaled whatever the hand does.
        if (axis == 0) s.scale_end = {to_graphics(e, 0.0f).x, s.scale_start.y};
        else s.scale_end = {s.scale_start.x, to_graphics(0.0f, e).y};
        draw::pen(2);
        arrow(s.scale_start, s.scale_end);
        draw::pen(1);
        marker(s.scale_end);
        draw::mode(draw::plot_mode::normal);
      }
      break;
    }
    case gui::msg_kind::mouse_down:
      // The right button gives up the whole gesture, including a pivot already set, and leaves the
      // scaling mode.
      if (m.v1 == 3) {
        s.scale_active = 0;
        s.pivot_set = 0;
        g.move_mode = 0;
        status(1, " ");
        releases(false);
        normal_drawing();
        break;
      }
      if (m.v1 != 1 || s.scale_inside != 1) break;
      if (s.pivot_set == 0) {
        releases(true);
        s.scale_active = 1;
        s.scale_start = s.scale_end = gp;
        status(1, std::string("Select multiply factor to scaling ") + v + ".");
      } else {
        s.scale_start = s.scale_end = gp;
        // The side on which the drag starts is fixed here for the moves that follow. A start
        // exactly on the pivot counts as below and is turned down at the release.
        s.start_above_pivot = coord(to_plot(gp.x, gp.y)) > s.pivot ? 1 : 0;
        releases(true);
        s.scale_active = 1;
        on_window();
        draw::colour(black);
        draw::pen(1);
        // This marker is drawn in normal mode and remains as the record of the start. The arrow
        // and marker that follow, in exclusive-or, are the first pair that the next move erases.
        marker(s.scale_start);
        draw::colour(yellow);
        draw::mode(draw::plot_mode::exclusive_or);
        draw::pen(2);
        arrow(s.scale_start, s.scale_start);
        draw::pen(1);
        marker(s.scale_start);
        draw::mode(draw::plot_mode::normal);
      }
      break;
    case gui::msg_kind::mouse_up: {
      if (m.v1 != 1 || s.scale_active != 1) break;
      // A release outside the plot is ignored and the drag goes on.
      if (!inside_drawn(to_plot(gp.x, gp.y))) break;
      if (s.pivot_set == 0) {
        s.scale_active = 0;
        releases(false);
        s.scale_end = gp;
        const gpoint a = to_plot(s.scale_start.x, s.scale_start.y), b = to_plot(s.scale_end.x, s.scale_end.y);
        const float across = axis == 0 ? std::abs(a.y - b.y) : std::abs(a.x - b.x);
        if (across <= 0.02f) {
          on_window();
          draw::colour(black);
          draw::pen(2, draw::width_unit::pixels, draw::dash::dot);
          marker(s.scale_end);
          draw::pen(1);
          s.pivot_set = 1;
          // The pivot is where the button was released, not where it was pressed. If this stroke
          // is refused, pivot_set stays 0 and the next press tries again.
          s.pivot = coord(b);
        } else {
          error_message(std::string("Error selecting ") + v + " ref. Try again!");
        }
        break;
      }
      // The gesture is over from here on, whatever the answer to the question below, so the state
      // is cleared before anything can return.
      s.scale_active = 0;
      g.move_mode = 0;
      s.pivot_set = 0;
      status(1, " ");
      releases(false);
      normal_drawing();
      const float xs = coord(to_plot(s.scale_start.x, s.scale_start.y));
      const float xe = coord(to_plot(s.scale_end.x, s.scale_end.y));
      // A drag started on the pivot has no factor, one ended on it a factor
      // 0 that would put every value on the pivot: neither is applied.
      const float span = axis == 0 ? std::abs(g.drawn_xmax - g.drawn_xmin) : std::abs(g.drawn_ymax - g.drawn_ymin);
      // The tolerance follows the size of the picture: with 100 units drawn along the axis, a
      // distance of up to 0.001 counts as being on the pivot.
      const bool start_at = std::abs(xs - s.pivot) <= 1e-5f * span, end_at = std::abs(xe - s.pivot) <= 1e-5f * span;
      if (start_at || end_at) {
        status(1, std::string("Scaling ") + v + " not applied: the drag " + (start_at ? "started" : "ended") +
                      " at the pivot.");
        mode_fault_check();
        plot_redraw();
        break;
      }
      // The map v' = a * v + b leaves the pivot in place and carries the start of the drag to its
      // end. With pivot 10, start 20 and end 40, a is 3 and b is -20: 20 goes to 40 and 10 stays
      // 10.
      s.scale_a = (xe - s.pivot) / (xs - s.pivot);
      s.scale_b = ((xs - xe) / (xs - s.pivot)) * s.pivot;
      std::string text = std::string("The following profiles will be scaling at ") + v + " according\r" +
                         "to following equation: " + v + "' = " + both_trimmed(field("(f12.4)", s.scale_a)) + v +
                         both_trimmed(field("(f12.4)", s.scale_b)) + "\r" + names_of(selected);
      // Only the text is cut; profiles whose names no longer fit are scaled all the same.
      if (text.size() > 500) text.resize(500);
      if (confirmed(text)) {
        const float a = s.scale_a, b = s.scale_b;
        for (int i = 0; i < g.number_of_profiles && i < static_cast<int>(selected.size()); ++i) {
          if (selected[i] != 1) continue;
          typebas& p = g.bas[i];
          typeadd& q = g.add[i];
          if (axis == 0) {
            for (int k = 0; k < p.npts && k < static_cast<int>(p.x.size()); ++k) p.x[k] = a * p.x[k] + b;
            // The limits can be mapped directly because the factor is positive here, so the
            // minimum remains the minimum.
            p.xmin = a * p.xmin + b;
            p.xmax = a * p.xmax + b;
            // The excluded regions are stored as X values and have to move with the points, or
            // they would cover other data afterwards. The arrays have room for 10.
            for (int k = 0; k < q.nexcl && k < 10; ++k) {
              q.excl_min[k] = a * q.excl_min[k] + b;
              q.excl_max[k] = a * q.excl_max[k] + b;
            }
          } else {
            for (int k = 0; k < p.npts && k < static_cast<int>(p.y.size()); ++k) p.y[k] = a * p.y[k] + b;
            p.ymin = a * p.ymin + b;
            p.ymax = a * p.ymax + b;
          }
        }
      }
      // The redraw follows even when the question was declined, since the pivot line and the arrow
      // are still on the screen.
      mode_fault_check();
      plot_redraw();
      break;
    }
    default: break;
  }
}

}  // namespace

// Works with the limits of the picture on the screen, not with win_, because the pointer refers to
// what is visible. With the plot area from 180 to 1020 and X drawn from 10 to 50, position 600
// gives 30. A point outside the plot area gives a value outside the drawn range, which callers use
// to detect it.
gpoint to_plot(float gx, float gy) {
  const float x1 = area_x1(), x2 = area_x2(), y1 = area_y1(), y2 = area_y2();
  return {g.drawn_xmin + (gx - x1) / (x2 - x1) * (g.drawn_xmax - g.drawn_xmin),
          g.drawn_ymin + (gy - y1) / (y2 - y1) * (g.drawn_ymax - g.drawn_ymin)};
}
// The inverse of to_plot. It needs a drawn range of some width in both directions, since it
// divides by it.
gpoint to_graphics(float px, float py) {
  const float x1 = area_x1(), x2 = area_x2(), y1 = area_y1(), y2 = area_y2();
  return {x1 + (px - g.drawn_xmin) / (g.drawn_xmax - g.drawn_xmin) * (x2 - x1),
          y1 + (py - g.drawn_ymin) / (g.drawn_ymax - g.drawn_ymin) * (y2 - y1)};
}

// Puts each mouse mode back to its idle state. It does not touch g.move_mode or the release
// messages, so those remain the business of the caller.
void reset_mouse_state() {
  ns = {};
  ls = {};
  ps = {};
  bs = {};
  sx = {};
  sy = {};
  so = {};
  prev_prf = {};
  prev_hkl = {};
  reset_view_mouse();
}
const lookup_state& mouse_lookup() { return ls; }
// After this the next find counts as a first one and is shown again, even when the pointer is
// still over the same reflections.
void forget_reflection_lookup() {
  prev_prf = {};
  prev_hkl = {};
}

// Compares y with each profile's value at the point located for x, without interpolating between
// points. Profiles whose X range does not include x are passed over, and at equal distance the
// lower number wins. When none qualifies, profile keeps the value it had on entry.
void closest_pattern(float x, float y, int& profile) {
  float d = 1e30f;
  for (int i = 1; i <= g.number_of_profiles; ++i) {
    const typebas& b = g.bas[i - 1];
    if (!(b.xmin <= x && x <= b.xmax)) continue;
    const int n = std::min<int>(b.npts, static_cast<int>(std::min(b.x.size(), b.y.size())));
    // The position found counts from 1; anything outside 1..n means there is no point to compare
    // with.
    const int j = locate_r(b.x, n, x);
    if (j < 1 || j > n) continue;
    const float e = std::abs(b.y[j - 1] - y);
    if (e < d) {
      d = e;
      profile = i;
    }
  }
}

void mousemovement_normal() {
  const gui::msg& m = g.message;
  const gpoint gp = pointer();
  const std::string_view mode = g.plot_mode.trimmed();
  switch (m.kind) {
    case gui::msg_kind::mouse_down:
      if (m.v1 == 1) {
        releases(true);
        ns.zoom_active = 1;
        // Both corners start at the pointer, so the first move can erase the rectangle drawn here.
        ns.zoom_anchor = ns.zoom_corner = gp;
        on_window();
        draw::colour(yellow);
        draw::mode(draw::plot_mode::exclusive_or);
        draw::fill(draw::fill_kind::outline);
        xor_rect(ns.zoom_anchor, ns.zoom_corner);
        draw::mode(draw::plot_mode::normal);
      } else if (m.v1 == 3) {
        if (mode == "calculation") {
          win_xmin = data_xmin;
          win_xmax = data_xmax;
          // Leaves 5 percent of the data's height free above and below: data from 0 to 1000 are
          // shown from -50 to 1050.
          const float r = g.data_ymax - g.data_ymin;
          win_ymin = g.data_ymin - 0.05f * r;
          win_ymax = g.data_ymax + 0.05f * r;
          plot_redraw();
        } else {
          plot_remake();
        }
      }
      break;
    case gui::msg_kind::mouse_move: {
      const gpoint p = to_plot(gp.x, gp.y);
      // The pointer is kept in plot units for lookup_on_move and for other code that reads it
      // through mouse_lookup. The release handler also relies on pointer_inside from the last
      // move.
      ls.pointer_x = p.x;
      ls.pointer_y = p.y;
      ls.pointer_inside = readout(p) ? 1 : 0;
      if (ns.zoom_active == 0) {
        lookup_on_move();
      } else {
        on_window();
        draw::colour(yellow);
        draw::mode(draw::plot_mode::exclusive_or);
        draw::fill(draw::fill_kind::outline);
        // The first rectangle erases the old one and the second draws the new one; zoom_corner is
        // updated only after both.
        xor_rect(ns.zoom_anchor, ns.zoom_corner);
        xor_rect(ns.zoom_anchor, gp);
        draw::mode(draw::plot_mode::normal);
        ns.zoom_corner = gp;
      }
      break;
    }
    case gui::msg_kind::mouse_up: {
      if (m.v1 != 1 || ns.zoom_active == 0) break;
      ns.zoom_active = 0;
      releases(false);
      on_window();
      draw::colour(yellow);
      draw::fill(draw::fill_kind::outline);
      draw::mode(draw::plot_mode::exclusive_or);
      xor_rect(ns.zoom_anchor, ns.zoom_corner);
      draw::mode(draw::plot_mode::normal);
      xor_rect(ns.zoom_anchor, gp);
      ns.zoom_corner = gp;
      const gpoint a = to_plot(ns.zoom_anchor.x, ns.zoom_anchor.y), b = to_plot(ns.zoom_corner.x, ns.zoom_corner.y);
      // A drag wider than 0.002 in X is a zoom, and anything narrower counts as a click. The
      // height is not tested, so a purely vertical drag is a click too.
      if (std::abs(a.x - b.x) > 0.002f) {
        // Taking the smaller and the larger value allows the rectangle to be drawn from any
        // corner.
        win_xmin = std::min(a.x, b.x);
        win_xmax = std::max(a.x, b.x);
        win_ymin = std::min(a.y, b.y);
        win_ymax = std::max(a.y, b.y);
        plot_graph2d(g.number_of_profiles, win_xmin, win_xmax, win_ymin, win_ymax);
        if (mode == "calculation") plot_redraw();
        break;
      }
      // A click goes back to the limits on the screen, so the drawing calls that follow repeat the
      // same view.
      win_xmin = g.drawn_xmin, win_xmax = g.drawn_xmax, win_ymin = g.drawn_ymin, win_ymax = g.drawn_ymax;
      if (mode == "single" || mode == "multi") {
        if (g.live_reflections != 0) {
          // The reflections written out are those the last mouse move found, so no new search
          // takes place at the click.
          if (g.prf_loaded != 0 && g.show_reflections != 0) vercoderefle(ls.n_prf_found, ls.prf_found);
          else plot_graph2d(g.number_of_profiles, win_xmin, win_xmax, win_ymin, win_ymax);
        } else {
          plot_expose();
        }
        if (mode == "multi") {
          // Uses the place where the button went down. If no profile covers it, the number shown
          // is the one pointed at before.
          closest_pattern(a.x, a.y, ls.pointed_profile);
          status(2, "Pointed Pattern " + field("(i4)", ls.pointed_profile));
        }
      } else if (mode == "calculation") {
        if (ls.pointer_inside == 1) {
          // The kind of calculation decides what a click means: a point for the peak fit, a change
          // in the peak list or a change in the background list. The redraw after it shows the
          // altered list.
          switch (g.calculation_kind) {
            case 1: point_fitting(a.x, a.y); break;
            case 2: peakdetection_insert_delete(a.x, a.y, g.peak_edit_insert, g.peak_edit_delete); break;
            case 3: background_insert_delete(a.x, a.y, g.background_edit_insert, g.background_edit_delete); break;
            default: break;
          }
          plot_redraw();
        }
      }
      break;
    }
    default: break;
  }
}

void mousemovement_dragplot() {
  const gui::msg& m = g.message;
  const gpoint p = [] {
    const gpoint gp = pointer();
    return to_plot(gp.x, gp.y);
  }();
  // Pointing at the border does not count as inside, either for starting a pan or for moving it.
  auto strictly_inside = [&] { return win_xmin < p.x && p.x < win_xmax && win_ymin < p.y && p.y < win_ymax; };
  switch (m.kind) {
    case gui::msg_kind::mouse_down:
      if (m.v1 == 1) {
        if (strictly_inside()) {
          releases(true);
          ps.pan_active = 1;
          ps.pan_from = p;
        }
      } else if (m.v1 == 3) {
        g.move_mode = 0;
        gui::set_cursor(0, gui::cursor_shape::arrow);
        gui::command_enable(40113, false);
        gui::command_enable(40105, true);
      }
      break;
    case gui::msg_kind::mouse_move:
      if (strictly_inside() && ps.pan_active == 1) {
        // The window moves by half the pointer's step, against its direction. Going from X = 20 to
        // 16 gives dx = 2, so the limits rise by 2 and the picture moves left with the pointer.
        // Both limits get the same amount, which keeps the scale.
        const float dx = 0.5f * (ps.pan_from.x - p.x), dy = 0.5f * (ps.pan_from.y - p.y);
        win_xmin += dx;
        win_xmax += dx;
        win_ymin += dy;
        win_ymax += dy;
        if (!single_or_multi()) stop_program("Fault /orbst_win_root/MouseMovement_DragPlot/026 operation not permited");
        plot_redraw();
      }
      // Updated by each move, also by those outside the window or without a drag, so a pointer
      // that comes back in does not make the picture jump by the distance covered outside.
      ps.pan_from = p;
      break;
    case gui::msg_kind::mouse_up:
      // The release of any button ends the drag, but the pan mode itself goes on until the right
      // button is pressed.
      releases(false);
      ps.pan_active = 0;
      break;
    default: break;
  }
}

void mousemovement_selexclreg() {
  const gui::msg& m = g.message;
  const gpoint gp = pointer();
  switch (m.kind) {
    case gui::msg_kind::mouse_down:
      if (m.v1 == 1) {
        releases(true);
        bs.band_active = 1;
        bs.band_x0 = bs.band_x1 = band_edge(gp);
        on_window();
        draw::colour(yellow);
        draw::mode(draw::plot_mode::exclusive_or);
        draw::fill(draw::fill_kind::hatch);
        band_rect(bs.band_x0, bs.band_x1);
        draw::fill(draw::fill_kind::outline);
        draw::mode(draw::plot_mode::normal);
      } else if (m.v1 == 3) {
        bs.band_active = 0;
        // Command 40110 is enabled again on both ways out of this mode, here on giving up and
        // below once a band has been drawn.
        gui::command_enable(40110, true);
        releases(false);
        g.move_mode = 0;
        normal_drawing();
      }
      break;
    case gui::msg_kind::mouse_move:
      readout(to_plot(gp.x, gp.y));
      if (bs.band_active == 1) {
        on_window();
        draw::colour(yellow);
        draw::mode(draw::plot_mode::exclusive_or);
        draw::fill(draw::fill_kind::hatch);
        // The hatched band is erased with its old edge before band_x1 changes, then drawn with the
        // new one.
        band_rect(bs.band_x0, bs.band_x1);
        bs.band_x1 = band_edge(gp);
        band_rect(bs.band_x0, bs.band_x1);
        draw::fill(draw::fill_kind::outline);
        draw::mode(draw::plot_mode::normal);
      }
      break;
    case gui::msg_kind::mouse_up: {
      if (m.v1 != 1 || bs.band_active == 0) break;
      bs.band_active = 0;
      gui::command_enable(40110, true);
      releases(false);
      g.move_mode = 0;
      normal_drawing();
      // The edges come back to X values here; the Y argument plays no part in the result. The band
      // may have been drawn in either direction, so the two are not yet in order.
      const float x1 = to_plot(bs.band_x0, 0).x, x2 = to_plot(bs.band_x1, 0).x;
      // With a single profile the region goes straight into its list. With several, insert_exclreg
      // takes over and reports through err and message.
      if (g.number_of_profiles == 1) {
        typeadd& a = g.add[0];
        if (!(std::min(x1, x2) < std::max(x1, x2))) {
          // A band of no width is no region (the dialog refuses it likewise).
          error_message("ERROR: minimal X value >= maximal X value");
        } else if (a.nexcl < 10) {
          // nexcl is both the count and the next free place, so it is raised after the two limits
          // are stored. The test above keeps it at 10 at most.
          a.excl_min[a.nexcl] = std::min(x1, x2);
          a.excl_max[a.nexcl] = std::max(x1, x2);
          ++a.nexcl;
        } else {
          error_message("Profile No " + std::string(a.file_name.trimmed()) + "has too much number of Excluded Regions");
        }
      } else {
        int err = 0;
        std::string message;
        insert_exclreg(x1, x2, err, message);
        // Cancelling is a choice of the user and not an error, so it shows no box.
        if (err != 0 && rtrim(message) != "Cancelled") error_message(message);
      }
      if (!single_or_multi()) stop_program("Fault /orbst_win_root/MouseMovement_SelExclReg/028 mode invalid for this subroutine");
      if (g.exclreg_ignore_sides != 0) plot_remake();
      else plot_redraw();
      break;
    }
    default: break;
  }
}

void mousemovement_scalingx(const std::vector<int>& selected) { scaling(0, sx, selected); }
void mousemovement_scalingy(const std::vector<int>& selected) { scaling(1, sy, selected); }

void mousemovement_offsetalign(const std::vector<int>& selected) {
  const gui::msg& m = g.message;
  const gpoint gp = pointer();
  switch (m.kind) {
    case gui::msg_kind::mouse_move: {
      const gpoint p = to_plot(gp.x, gp.y);
      so.shift_inside = readout(p) ? 1 : 0;
      if (so.shift_active == 1) {
        on_window();
        draw::colour(yellow);
        draw::mode(draw::plot_mode::exclusive_or);
        draw::pen(2);
        arrow(so.shift_start, so.shift_end);
        so.shift_end = gp;
        // Outside the plot the arrow ends at the nearest place within the window, so the shift
        // can't grow beyond what is shown.
        if (so.shift_inside == 0)
          so.shift_end = to_graphics(std::clamp(p.x, win_xmin, win_xmax), std::clamp(p.y, win_ymin, win_ymax));
        arrow(so.shift_start, so.shift_end);
        draw::pen(1);
        draw::mode(draw::plot_mode::normal);
      }
      break;
    }
    case gui::msg_kind::mouse_down:
      if (m.v1 == 3) {
        so.shift_active = 0;
        g.move_mode = 0;
        releases(false);
        normal_drawing();
        break;
      }
      if (m.v1 != 1 || so.shift_inside != 1) break;
      releases(true);
      so.shift_active = 1;
      so.shift_start = so.shift_end = gp;
      on_window();
      draw::colour(yellow);
      draw::mode(draw::plot_mode::exclusive_or);
      draw::pen(2);
      arrow(so.shift_start, so.shift_end);
      draw::pen(1);
      draw::mode(draw::plot_mode::normal);
      break;
    case gui::msg_kind::mouse_up: {
      if (m.v1 != 1 || so.shift_active != 1) break;
      so.shift_active = 0;
      g.move_mode = 0;
      releases(false);
      normal_drawing();
      // The end is the one stored by the last move, not the release position, so letting go
      // outside the plot gives the limited shift that the arrow showed.
      const gpoint a = to_plot(so.shift_start.x, so.shift_start.y), b = to_plot(so.shift_end.x, so.shift_end.y);
      // The shift is the difference of the two ends in plot units: a drag from (20, 100) to (20.5,
      // 150) adds 0.5 to X and 50 to Y.
      so.shift_dx = b.x - a.x;
      so.shift_dy = b.y - a.y;
      std::string text = "The following profiles will be shift to\rthe relative position: " +
                         rtrim(field("(f8.3)", so.shift_dx)) + " , " + rtrim(field("(f8.1)", so.shift_dy)) + "\r" +
                         names_of(selected);
      if (text.size() > 500) text.resize(500);
      if (confirmed(text)) {
        const float dx = so.shift_dx, dy = so.shift_dy;
        for (int i = 0; i < g.number_of_profiles && i < static_cast<int>(selected.size()); ++i) {
          if (selected[i] != 1) continue;
          typebas& p = g.bas[i];
          typeadd& q = g.add[i];
          for (int k = 0; k < p.npts && k < static_cast<int>(p.x.size()); ++k) p.x[k] += dx;
          for (int k = 0; k < p.npts && k < static_cast<int>(p.y.size()); ++k) p.y[k] += dy;
          // Shifting leaves the extent of a profile unchanged, so the ranges move by the same
          // amounts and need not be searched again. The excluded regions follow in X alone.
          p.xmin += dx, p.xmax += dx, p.ymin += dy, p.ymax += dy;
          for (int k = 0; k < q.nexcl && k < 10; ++k) q.excl_min[k] += dx, q.excl_max[k] += dx;
        }
      }
      mode_fault_check();
      plot_redraw();
      break;
    }
    default: break;
  }
}

// ---- the look-ups

void search_prf_refl(float x, float y, int& show_new, int& restore, int& n, std::array<int, 28>& list) {
  // Callers must make sure that a refinement profile is active: an index outside the profiles
  // stops the program here, whereas vercoderefle and highlightreflprf just return.
  if (g.prf_index < 1) stop_program("Fault: /orbst_win_root/ ProfilePRFactive=0");
  if (g.prf_index > g.number_of_profiles) stop_program("Fault: /orbst_win_root/ ProfilePRFactive>nperfiles");
  n = 0;
  // The tolerance is 2 percent of the window on each side: with X from 10 to 60, a reflection less
  // than 1.0 away is found.
  const float tol = 0.02f * (win_xmax - win_xmin);
  // The number of phases is held within 1..16 because it indexes the arrays of tick heights.
  const int np = std::clamp(g.n_phases_prf, 1, 16);
  // The strip that reacts to the pointer runs from the low end of the last phase's ticks to the
  // high end of the first phase's.
  const float ylow = g.ydif_base + g.refl_tick_low[np - 1];
  const float yhigh = g.ydif_base + g.refl_tick_high[0];
  const typeadd& a = g.add[g.prf_index - 1];
  const int nr = std::min<int>(a.nrefl, static_cast<int>(a.ReflXpos.size()));
  for (int i = 1; i <= nr; ++i) {
    // This does not depend on i: with the pointer off the strip the loop ends at once and the list
    // stays empty.
    if (x < win_xmin || x > win_xmax || y < ylow || y > yhigh) break;
    const float r = a.ReflXpos[i - 1];
    if (x - tol < r && r < x + tol) {
      // Reflections are listed by number from 1, which leaves 0 free to mark an unused slot. The
      // search stops when all 28 places are taken.
      list[n++] = i;
      if (n == 28) break;
    }
  }
  repaint_decision(prev_prf, n, list, show_new, restore);
}

void search_hklgen_refl(float x, float y, int& show_new, int& restore, int& n, std::array<int, 28>& list) {
  n = 0;
  // Half the tolerance of search_prf_refl: 0.5 on each side for a window from 10 to 60.
  const float tol = 0.01f * (win_xmax - win_xmin);
  const int nr = std::min<int>(g.calc_num_reflections, static_cast<int>(g.calc_reflections.size()));
  for (int i = 1; i <= nr; ++i) {
    if (x < win_xmin || x > win_xmax || y < win_ymin || y > win_ymax) break;
    const hkl_marker& r = g.calc_reflections[i - 1];
    // The pointer must also be below the top of the marker, so a short marker is not found from
    // high up in the plot.
    if (x - tol < r.x && r.x < x + tol && y < r.y) {
      list[n++] = i;
      if (n == 28) break;
    }
  }
  repaint_decision(prev_hkl, n, list, show_new, restore);
}

void vercoderefle(int n, const std::array<int, 28>& list) {
  if (n <= 0 || g.prf_index < 1 || g.prf_index > g.number_of_profiles) return;
  // The window is opened by the first click and then kept, so later clicks add to the text already
  // in it.
  if (g.clipboard_open == 0) {
    g.clipboard_open = 1;
    gui::load_dialog(128);
    gui::show_dialog(128, gui::show_mode::modeless, 200, 100);
  }
  std::string old = gui::get_text(128, 1264);
  if (old.size() > 10000) old.resize(10000);
  const typeadd& a = g.add[g.prf_index - 1];
  std::string block;
  for (int k = 1; k <= n && k <= 28; ++k) {
    const int r = list[k - 1] - 1;
    // An entry that points to no stored reflection is skipped, though its number k is still used
    // up.
    if (r < 0 || r >= static_cast<int>(a.ReflXpos.size())) continue;
    const std::string label = r < static_cast<int>(a.ReflIndiceText.size()) ? std::string(a.ReflIndiceText[r].trimmed()) : "";
    // Each line goes in front of the earlier ones, so for reflections 3 and 7 the line numbered 2
    // stands above the line numbered 1. When the block is cut at 2000 characters, the lines added
    // first are lost.
    block = field("(i4)", k) + ") " + field("(f10.4)", a.ReflXpos[r]) + label + "\r\n" + block;
    if (block.size() > 2000) block.resize(2000);
  }
  std::string text = rtrim(old) + "---------\r\n" + block;
  if (text.size() > 10000) text.resize(10000);
  gui::put_text(128, 1264, text);
}

void highlightreflprf(int n, const std::array<int, 28>& list) {
  if (n <= 0 || g.prf_index < 1 || g.prf_index > g.number_of_profiles) return;
  const typeadd& a = g.add[g.prf_index - 1];
  draw::select(draw::window(0));
  // The drawing area is narrowed to the plot and given its X and Y units, so positions can be used
  // without conversion. The on_window call at the end is needed to bring back graphics units for
  // later drawing.
  draw::area(g.plot_area[0], g.plot_area[1], g.plot_area[2], g.plot_area[3]);
  draw::units(win_xmin, win_ymin, win_xmax, win_ymax);
  draw::colour(draw::colour_of(255, 0, 0));
  draw::pen(3);
  for (int k = 0; k < n && k < 28; ++k) {
    const int r = list[k] - 1;
    // A reflection needs both a position and a phase number, so the shorter of the two arrays sets
    // the limit. Unused slots of the list hold 0 and fall out here as well.
    if (r < 0 || r >= static_cast<int>(std::min(a.ReflXpos.size(), a.ReflNPhase.size()))) continue;
    const int p = a.ReflNPhase[r];
    if (p < 1 || p > 16) continue;
    const float xp = a.ReflXpos[r];
    // Only the tick in the row of the reflection's own phase is drawn over, since another phase
    // may have a tick at the same X.
    draw::line({xp, g.ydif_base + g.refl_tick_high[p - 1]}, {xp, g.ydif_base + g.refl_tick_low[p - 1]});
  }
  draw::pen(1);
  on_window();
}

void highlightreflhkl(int n, const std::array<int, 28>& list) {
  if (n <= 0) return;
  draw::select(draw::window(0));
  draw::area(g.plot_area[0], g.plot_area[1], g.plot_area[2], g.plot_area[3]);
  draw::units(win_xmin, win_ymin, win_xmax, win_ymax);
  draw::colour(draw::colour_of(255, 0, 255));
  draw::pen(3);
  for (int k = 0; k < n && k < 28; ++k) {
    const int r = list[k] - 1;
    if (r < 0 || r >= static_cast<int>(g.calc_reflections.size())) continue;
    // The line runs from the bottom of the window up to the marker's own height, the stretch in
    // which the search reacts to the pointer.
    draw::line({g.calc_reflections[r].x, win_ymin}, {g.calc_reflections[r].x, g.calc_reflections[r].y});
  }
  draw::pen(1);
  on_window();
}

void showlistfloating(float x, float y, int n, int width, const std::vector<std::string>& texts) {
  if (n <= 0) return;
  const gpoint at = to_graphics(x, y);
  // The box allows 6 units for each character and 20 for each line: three lines of 30 characters
  // take 180 by 60.
  const float x2 = at.x + 6.0f * static_cast<float>(width), y2 = at.y + 20.0f * static_cast<float>(n);
  on_window();
  draw::colour(draw::colour_of(220, 220, 220));
  draw::fill(draw::fill_kind::solid);
  draw::rect({at.x, at.y}, {x2, y2});
  draw::fill(draw::fill_kind::outline);
  draw::colour(black);
  draw::line({at.x, at.y}, {x2, at.y});
  draw::line({x2, at.y}, {x2, y2});
  draw::colour(draw::colour_of(255, 255, 255));
  draw::line({at.x, at.y}, {at.x, y2});
  draw::line({at.x, y2}, {x2, y2});
  const float W = g.gr_units[2] - g.gr_units[0], H = g.gr_units[3] - g.gr_units[1];
  // The area is given as fractions of the surface, and its units are then set to characters across
  // and lines up. Line k is therefore centred at k - 0.5, and the first one lies along the edge at
  // the pointer.
  draw::area(at.x / W, at.y / H, x2 / W, y2 / H);
  draw::units(0, 0, width, n);
  draw::colour(black);
  draw::text_style s;
  s.family = 101;
  s.width = 0.007;
  s.height = 0.015;
  s.justify = 'L';
  s.vertical = 'M';
  draw::font(s);
  for (int k = 1; k <= n && k <= static_cast<int>(texts.size()); ++k)
    draw::text({0.5, k - 0.5}, both_trimmed(texts[k - 1]));
  // The default font is put back, since the small one set for the list would otherwise stay in
  // force for later text.
  draw::font(draw::text_style{});
  on_window();
}

// ---- the tools' clicks

void point_fitting(float x, float y) {
  // One call takes one click, and the flags tell which point is due: first the low and high ends
  // of the background, then for each peak its top and its half-width point. Once every peak is
  // complete, further clicks have no effect.
  auto& e = g.fit_background;   // low end (x, y, set), high end (x, y, set)
  if (e[2] == 0) {
    e[0] = x, e[1] = y, e[2] = 1;
    return;
  }
  if (e[5] == 0) {
    e[3] = x, e[4] = y, e[5] = 1;
    // The high end must lie strictly above the low end. Otherwise its flag is cleared, and the
    // next click is taken as a new high end while the low end stays.
    if (!(e[0] < e[3])) {
      error_message("ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value");
      e[5] = 0;
    }
    return;
  }
  // peaks: top (x, y, set), half-width point (x, y, set), width
  for (fit_peak_rec& p : g.fit_peaks) {
    auto& v = p.values;
    if (v[2] == 0) {
      v[0] = x, v[1] = y, v[2] = 1;
      // A top outside the background interval is refused by clearing its flag, so the next click
      // gives the top of the same peak again.
      if (x < e[0] || x > e[3]) {
        error_message("ERROR: The point is out of\r        the selected interval");
        v[2] = 0;
      }
      return;
    }
    if (v[5] == 0) {
      float xw = x;
      v[3] = x, v[4] = y, v[5] = 1;
      if (y > v[1]) {
        error_message("ERROR: The selection of FWHM is non consistent");
        v[5] = 0;
      }
      // The half-width point may be clicked on either side of the peak; one on the right is
      // mirrored to the left. With the top at 30, a click at 32 is stored as 28 and gives a width
      // of 4.
      if (xw > v[0]) xw = 2 * v[0] - xw;
      v[3] = xw;
      v[6] = 2 * (v[0] - xw);
      return;
    }
  }
}

void peakdetection_insert_delete(float x, float y, int insert, int remove) {
  int& n = g.peak_list_count;
  // Something happens only when exactly one of the two switches is on; with both or neither the
  // click is ignored.
  if (insert == 1 && remove == 0) {
    if (n >= 200) {
      error_message("The limit number of peaks has been attained!");
      return;
    }
    std::vector<float> pos(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) pos[k] = g.peak_list[k].x;
    const int j = locate_r(pos, n, x);
    // An empty list has no neighbour: the new peak's background is 0.
    float b = 0;
    // The new peak takes the mean background of its two neighbours, 12 between 10 and 14. Before
    // the first or after the last peak it takes that one's value. This relies on the list being in
    // order of X.
    if (n > 0) b = j == 0 ? g.peak_list[0].bgr : j >= n ? g.peak_list[n - 1].bgr : 0.5f * (g.peak_list[j - 1].bgr + g.peak_list[j].bgr);
    g.peak_list[n] = {x, y, b};
    ++n;
    std::vector<float> xs(n), ys(n), bs2(n);
    for (int k = 0; k < n; ++k) xs[k] = g.peak_list[k].x, ys[k] = g.peak_list[k].y, bs2[k] = g.peak_list[k].bgr;
    // The three columns are sorted together so that each peak keeps its own height and background.
    // The order is needed by the next search for neighbours.
    sort_by_increasing_order(xs, ys, &bs2);
    for (int k = 0; k < n; ++k) g.peak_list[k] = {xs[k], ys[k], bs2[k]};
  } else if (remove == 1 && insert == 0) {
    const float tol = 0.01f * (win_xmax - win_xmin);
    for (int k = 0; k < n; ++k) {
      // The first peak within 1 percent of the window's width is removed, even if a later one is
      // closer.
      if (x - tol < g.peak_list[k].x && g.peak_list[k].x < x + tol) {
        // The later entries move down by one, which closes the gap and keeps the order without
        // sorting.
        for (int j = k; j + 1 < n; ++j) g.peak_list[j] = g.peak_list[j + 1];
        --n;
        return;
      }
    }
    error_message("No peaks found in this position for removing");
  }
}

void background_insert_delete(float x, float y, int insert, int remove) {
  int& n = g.background_list_count;
  if (insert == 1 && remove == 0) {
    if (n >= 300) {
      error_message("The limit number of background points has been attained!");
      return;
    }
    g.background_list[n] = {x, y};
    ++n;
    std::vector<float> xs(n), ys(n);
    for (int k = 0; k < n; ++k) xs[k] = g.background_list[k].x, ys[k] = g.background_list[k].y;
    // The points are kept in order of X whatever the order of the clicks. They have no third
    // column, hence the null pointer.
    sort_by_increasing_order(xs, ys, nullptr);
    for (int k = 0; k < n; ++k) g.background_list[k] = {xs[k], ys[k]};
  } else if (remove == 1 && insert == 0) {
    // Unlike a peak, a background point must be hit in height as well. A window of 50 by 1000
    // allows less than 0.5 in X and less than 10 in Y.
    const float tx = 0.01f * (win_xmax - win_xmin), ty = 0.01f * (win_ymax - win_ymin);
    for (int k = 0; k < n; ++k) {
      const point_xy& p = g.background_list[k];
      if (x - tx < p.x && p.x < x + tx && y - ty < p.y && p.y < y + ty) {
        for (int j = k; j + 1 < n; ++j) g.background_list[j] = g.background_list[j + 1];
        --n;
        return;
      }
    }
    error_message("No background point found in this position for removing");
  }
}


// ==== THE CONTOUR AND 3D VIEWS ====

namespace {
struct contour_state {
  int box_active = 0;
  gpoint box_anchor, box_corner;
};
contour_state cs;
struct rotate_state {
  int rotate_active = 0;
  gpoint rotate_from;
};
rotate_state rs;
void reset_view_mouse() {
  cs = {};
  rs = {};
}

void xor_rectangle(gpoint a, gpoint b) { draw::rect({a.x, a.y}, {b.x, b.y}); }
// Graphics units to the plot units of the last contour picture (its X range
// is the matrix's).
gpoint contour_to_plot(gpoint gp) {
  // The contour picture has its own limits, ordered as lower X, upper X, lower Y, upper Y, so
  // to_plot can't be used here. The Y value found is a profile number with a fraction.
  const std::array<float, 4> u = contour_picture_units();
  const float x1 = area_x1(), x2 = area_x2(), y1 = area_y1(), y2 = area_y2();
  return {u[0] + (gp.x - x1) / (x2 - x1) * (u[1] - u[0]), u[2] + (gp.y - y1) / (y2 - y1) * (u[3] - u[2])};
}
// The view on the screen again: its window and profile range.
void back_to_drawn_view() {
  // Needed once a selection has been written into win_ and the contour range and then proves
  // unusable. Without it the next drawing would ask for a view whose matrix was not prepared.
  win_xmin = g.drawn_xmin;
  win_xmax = g.drawn_xmax;
  g.contour_pmin = g.drawn_pmin;
  g.contour_pmax = g.drawn_pmax;
}
void contour_error(const std::string& message) { error_message("ERROR: " + rtrim(message)); }
}  // namespace

gpoint message_pointer() {
  const gui::msg& m = g.message;
  const gui::window_rec* w = gui::window(0);
  // Without a window, or with one of no size, the divisor is 1, so the division remains defined.
  const double wd = w != nullptr ? std::max(1, w->client.width) : 1;
  const double ht = w != nullptr ? std::max(1, w->client.height) : 1;
  // Pixels count downwards from the top and graphics units upwards, hence 1 minus the fraction in
  // Y. In a window 800 pixels wide, pixel 400 lies in the middle: 600 when the units run from 0 to
  // 1200.
  return {static_cast<float>(g.gr_units[0] + m.px / wd * (g.gr_units[2] - g.gr_units[0])),
          static_cast<float>(g.gr_units[1] + (1.0 - m.py / ht) * (g.gr_units[3] - g.gr_units[1]))};
}

// Rounds to the nearest profile: 2.4 gives 2 and 2.5 gives 3. The cast cuts towards zero, so this
// holds for values that are not negative.
int profile_number_of(float y) { return static_cast<int>(y + 0.5f); }

void mousemovement_graph2dcontour() {
  const gui::msg& m = g.message;
  const gpoint gp = pointer();
  switch (m.kind) {
    case gui::msg_kind::mouse_down:
      if (m.v1 == 1) {
        releases(true);
        cs.box_active = 1;
        on_window();
        draw::pen(2);
        draw::colour(yellow);
        cs.box_anchor = cs.box_corner = gp;
        draw::mode(draw::plot_mode::exclusive_or);
        draw::fill(draw::fill_kind::outline);
        xor_rectangle(cs.box_anchor, cs.box_corner);
      } else if (m.v1 == 3) {
        if (g.plot_mode.trimmed() != "graph2dcontour")
          stop_program("Fault : /orbst_graphics/MouseMovement_graph2dcontour/013");
        int failed = 0;
        std::string message;
        // The matrix for the full range is prepared before the window is changed. If that fails,
        // win_ still describes the old view, which is then drawn again.
        prep_zmatrix(data_xmin, data_xmax, 1, g.number_of_profiles, failed, message);
        if (failed != 0) {
          contour_error(message);
          plot_graph2dcontour(g.number_of_profiles, win_xmin, win_xmax, 1, g.number_of_profiles);
        } else {
          win_xmin = data_xmin;
          win_xmax = data_xmax;
          g.contour_pmin = 1;
          g.contour_pmax = g.number_of_profiles;
          plot_graph2dcontour(g.number_of_profiles, win_xmin, win_xmax, g.contour_pmin, g.contour_pmax);
        }
      }
      break;
    case gui::msg_kind::mouse_move: {
      const gpoint p = contour_to_plot(gp);
      if (p.x < g.drawn_xmin || p.x > g.drawn_xmax || p.y < 1 || p.y > static_cast<float>(g.number_of_profiles)) {
        status(3, " ");
        status(4, " ");
      } else {
        status(3, " X= " + rtrim(field("(f10.2)", p.x)));
        status(4, " Pattern: " + rtrim(field("(i3)", profile_number_of(p.y))));
      }
      if (cs.box_active == 1) {
        on_window();
        draw::pen(2);
        draw::colour(yellow);
        draw::mode(draw::plot_mode::exclusive_or);
        draw::fill(draw::fill_kind::outline);
        xor_rectangle(cs.box_anchor, cs.box_corner);
        xor_rectangle(cs.box_anchor, gp);
        cs.box_corner = gp;
        draw::mode(draw::plot_mode::normal);
      }
      break;
    }
    case gui::msg_kind::mouse_up: {
      if (m.v1 != 1 || cs.box_active != 1) break;
      cs.box_active = 0;
      releases(false);
      on_window();
      draw::pen(2);
      draw::colour(yellow);
      draw::fill(draw::fill_kind::outline);
      draw::mode(draw::plot_mode::exclusive_or);
      xor_rectangle(cs.box_anchor, cs.box_corner);
      draw::mode(draw::plot_mode::normal);
      xor_rectangle(cs.box_anchor, gp);
      cs.box_corner = gp;
      draw::pen(1);
      const gpoint a = contour_to_plot(cs.box_anchor), b = contour_to_plot(cs.box_corner);
      win_xmin = std::min(a.x, b.x);
      win_xmax = std::max(a.x, b.x);
      g.contour_pmin = profile_number_of(std::min(a.y, b.y));
      g.contour_pmax = profile_number_of(std::max(a.y, b.y));
      // A box wider than 0.02 in X selects a new view, while a narrower one counts as a click and
      // restores the view on the screen.
      if (std::fabs(a.x - b.x) > 0.02f) {
        // The box may reach beyond the picture, so it is cut to the drawn X range and to existing
        // profiles before the matrix is prepared from it.
        win_xmin = std::max(win_xmin, g.drawn_xmin);
        win_xmax = std::min(win_xmax, g.drawn_xmax);
        g.contour_pmin = std::max(g.contour_pmin, 1);
        g.contour_pmax = std::min(g.contour_pmax, g.number_of_profiles);
        int failed = 0;
        std::string message;
        prep_zmatrix(win_xmin, win_xmax, g.contour_pmin, g.contour_pmax, failed, message);
        if (failed != 0) {
          contour_error(message);
          back_to_drawn_view();
        }
      } else {
        back_to_drawn_view();
      }
      // Runs after success, failure and a plain click alike, so the box is removed from the screen
      // in each case.
      plot_graph2dcontour(g.number_of_profiles, win_xmin, win_xmax, g.contour_pmin, g.contour_pmax);
      break;
    }
    default: break;
  }
}

void mousemovement_graph3d() {
  const gui::msg& m = g.message;
  const gpoint gp = pointer();
  switch (m.kind) {
    case gui::msg_kind::mouse_down:
      // Any button starts the turning here, and the release of any button ends it.
      releases(true);
      rs.rotate_active = 1;
      rs.rotate_from = gp;
      break;
    case gui::msg_kind::mouse_up:
      releases(false);
      rs.rotate_active = 0;
      break;
    case gui::msg_kind::mouse_move: {
      if (rs.rotate_active != 1) break;
      // Only the direction of the movement counts, not its length: each message turns the view by
      // one degree. The limits are -180 to 180 for the rotation and 0 to 45 for the elevation.
      if (gp.x > rs.rotate_from.x) {
        if (rot3d < 180) rot3d += 1;
      } else if (rot3d > -180) {
        rot3d -= 1;
      }
      if (gp.y > rs.rotate_from.y) {
        if (elev3d < 45) elev3d += 1;
      } else if (elev3d > 0) {
        elev3d -= 1;
      }
      status(3, " Rotation : " + rtrim(field("(f8.2)", rot3d)));
      status(4, " Elevation : " + rtrim(field("(f8.2)", elev3d)));
      // The next message is compared with this position, so reversing the hand reverses the
      // turning at once.
      rs.rotate_from = gp;
      const std::string_view mode = g.plot_mode.trimmed();
      if (mode == "graph3d")
        plot_data_3d(g.number_of_profiles, data_xmin, data_xmax, g.data_ymin, g.data_ymax, rot3d, elev3d);
      else if (mode == "graph3dsurf")
        plot_graph3dsurf(rot3d, elev3d);
      break;
    }
    default: break;
  }
}

}  // namespace vexmira2006
