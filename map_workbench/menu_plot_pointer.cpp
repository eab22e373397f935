// menu_plot_pointer: what the plot window does with the mouse (the read-out
// of kinds 1 and 2, the surface turned in kind 3) and the status text of the
// section drawn.
#include <cmath>

#include "kit/gui/gui.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/dunsolo_sections.h"
#include "map_workbench/menu_plot.h"

namespace dunsolo {

namespace gui = kit::gui;

namespace {

// The view's layer index and its coordinate along the normal, by the limits.
int layer_index() {
  const int v = plot.view_dir;
  // The layer array goes by axis, not by view: view 2 reads element 0 (X), view 3 element 1 (Y)
  // and view 1 element 2 (Z). The same mapping is written out in the functions below and must stay
  // in step.
  return plot.layer[v == 2 ? 0 : v == 3 ? 1 : 2];
}
float layer_coordinate() {
  const int v = plot.view_dir;
  const std::size_t a = v == 2 ? 0 : v == 3 ? 1 : 2;
  const std::array<float, 2>& l = a == 0 ? maps.xlim : a == 1 ? maps.ylim : maps.zlim;
  // Layers count from 1, so layer 1 lies on the lower limit: from 0 with a step of 0.02, layer 26
  // is at 0.5.
  return l[0] + maps.map_step[a] * static_cast<float>(plot.layer[a] - 1);
}
const char* axis_name() { return plot.view_dir == 2 ? "X" : plot.view_dir == 3 ? "Y" : "Z"; }

// ("X:",F7.3,3X,"Y:",F7.3,3X,"Z:",F7.3,3X,"Density:",F9.3)
void show_read_out(float x, float y, float z, float d) {
  // This is the status field show_message_bar writes too, so read-out and section text replace
  // each other.
  gui::status_text(0, 1, "X:" + real_field(x, 7, 3) + "   Y:" + real_field(y, 7, 3) + "   Z:" + real_field(z, 7, 3) +
                             "   Density:" + real_field(d, 9, 3));
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string message_bar_text() {
  const plot_state& p = plot;
  if (p.plane_on) {
    if (p.sum_on) return "";
    // a X + b Y + c Z + d = 0, each piece one blank after the text so far.
    const std::array<float, 4>& e = p.plane_eq;
    std::string t = "Plane " + real_field(e[0], 10, 3);
    auto piece = [&](const std::string& x) { t = rtrim(t) + " " + x; };
    // A negative number brings its own minus sign; zero and positive ones get a plus in front.
    auto coefficient = [&](float c, int w) { piece(c >= 0 ? "+ " + real_field(c, w, 3) : real_field(c, w, 3)); };
    piece("X");
    coefficient(e[1], 10);
    piece("Y");
    coefficient(e[2], 10);
    piece("Z");
    coefficient(e[3], 12);
    piece(" = 0");
    return t;
  }
  const std::string a = axis_name();
  if (p.sum_on)
    return rtrim(" Add Layers " + a + " " + std::string(10, ' ') + real_field(p.sum_input[0], 7, 4) + " <->" +
                 real_field(p.sum_input[1], 7, 4));
  const std::size_t ax = p.view_dir == 2 ? 0 : p.view_dir == 3 ? 1 : 2;
  // The total is one more than the grid's divisions: a grid of 50 reads as 51 layers.
  return " Layer " + a + ": " + int_field(layer_index(), 3) + "/" + int_field(maps.ngrid[ax] + 1, 3) +
         std::string(10, ' ') + " " + a + ": " + real_field(layer_coordinate(), 7, 4);
}

void show_message_bar() { gui::status_text(0, 1, message_bar_text()); }

// A toggle: the new state is the opposite of the stored one and is carried to the menu, the mouse
// messages and the cursor. While atoms are on, the 3D contour command is left in whatever state it
// has.
void proc_show() {
  plot_state& p = plot;
  const bool on = !p.pointer_on;
  if (!p.atoms_on) gui::command_enable(plot_cmd::contour_3d, !on);
  gui::command_check(plot_cmd::pointer, on);
  gui::enable_messages(gui::msg_kind::mouse_move, on);
  gui::enable_messages(gui::msg_kind::mouse_up, on);
  gui::set_cursor(0, on ? gui::cursor_shape::cross : gui::cursor_shape::arrow);
  p.pointer_on = on ? 1 : 0;
}

void proc_mousebutdown(int button, int px, int py) {
  plot.drag_button = button;
  plot.drag_from = {px, py};
}

// Button 0 means no drag, so later moves turn nothing in kinds 3 and 4.
void proc_mousebutup(int /*button*/, int px, int py) {
  plot.drag_button = 0;
  plot.drag_from = {px, py};
}

void proc_mousemove(int px, int py) {
  plot_state& p = plot;
  if (p.plot_kind == 4) {
    iso_drag(px, py);
    return;
  }
  if (p.plot_kind == 3) {
    // One degree of turn and 0.75 of tilt an event, whatever the distance;
    // no upward move counts as downward.
    const int dx = px - p.drag_from[0], dy = p.drag_from[1] - py;  // dy up the screen
    p.drag_from = {px, py};
    if (p.drag_button != 1) return;
    // fmod keeps the sign, so the angle stays between -360 and 360: 359 + 1 gives 0, and 0 - 1
    // gives -1, not 359.
    p.surf_rotation = std::fmod(p.surf_rotation + (dx > 0 ? 1.0f : -1.0f), 360.0f);
    p.surf_elevation = dy > 0 ? std::min(45.0f, p.surf_elevation + 0.75f) : std::max(0.0f, p.surf_elevation - 0.75f);
    redraw_plot();
    return;
  }
  if (p.plot_kind > 2 || !p.pointer_on) return;
  // The pointer in plot units.
  const plot_geometry& g = last_geometry();
  // Without a drawn area of positive size the divisions below would have a zero or reversed
  // divisor.
  if (g.width <= 0 || g.height <= 0 || g.area[2] <= g.area[0] || g.area[3] <= g.area[1]) return;
  // The half aims at the pixel's middle, and y is flipped because pixels count downward: row 0 of
  // 600 gives 0.99917.
  const double fx = (static_cast<double>(px) + 0.5) / g.width, fy = 1.0 - (static_cast<double>(py) + 0.5) / g.height;
  // The two arrays are ordered differently: area holds both lower ends and then both upper ones,
  // units holds the x pair and then the y pair. With an area from 0.1 to 0.9 and units from 0 to
  // 10, fx = 0.5 gives 5.
  const float x = static_cast<float>(g.units[0] + (fx - g.area[0]) / (g.area[2] - g.area[0]) * (g.units[1] - g.units[0]));
  const float y = static_cast<float>(g.units[2] + (fy - g.area[1]) / (g.area[3] - g.area[1]) * (g.units[3] - g.units[2]));
  if (p.plane_on) {
    if (x < p.plane_box[0] || x > p.plane_box[1] || y < p.plane_box[2] || y > p.plane_box[3]) {
      show_message_bar();
      return;
    }
    float d = 0, fx2 = 0, fy2 = 0, fz2 = 0;
    calc_point_val(x, y, d);
    // The pointer's place in the plane, with the plane's shift as third coordinate, is turned back
    // to orthogonal axes and only then into cell fractions for the read-out.
    const vec3 c = rotai({x, y, p.plane_shift});
    orth2frac(c[0], c[1], c[2], fx2, fy2, fz2);
    show_read_out(fx2, fy2, fz2, d);
    return;
  }
  const int view = p.view_dir;
  float h = x, v = y;
  if (maps.oblique_view[static_cast<std::size_t>(view - 1)]) {
    const float t = p.sec_min[2] + p.sec_step[2] * static_cast<float>(layer_index() - 1);
    std::array<float, 3> o{}, f{};
    // An oblique section is drawn in orthogonal units, and the pointer supplies only two of the
    // three coordinates. The third comes from the layer's point on its own cell axis: in view 1,
    // (0, 0, t) gives o[2], and (x, y, o[2]) then goes back to fractions.
    if (view == 1) frac2orth(0, 0, t, o[0], o[1], o[2]);
    if (view == 2) frac2orth(t, 0, 0, o[0], o[1], o[2]);
    if (view == 3) frac2orth(0, t, 0, o[0], o[1], o[2]);
    if (view == 1) orth2frac(x, y, o[2], f[0], f[1], f[2]);
    if (view == 2) orth2frac(o[0], x, y, f[0], f[1], f[2]);
    if (view == 3) orth2frac(y, o[1], x, f[0], f[1], f[2]);
    // The horizontal and vertical axes run in a cycle: X and Y in view 1, Y and Z in view 2, Z and
    // X in view 3.
    h = view == 1 ? f[0] : view == 2 ? f[1] : f[2];
    v = view == 1 ? f[1] : view == 2 ? f[2] : f[0];
  }
  // The section's limits are fractions, so h and v are tested here, while calc_point_val takes the
  // plot units x and y.
  if (h < p.sec_min[0] || h > p.sec_max[0] || v < p.sec_min[1] || v > p.sec_max[1]) {
    show_message_bar();
    return;
  }
  float d = 0;
  calc_point_val(x, y, d);
  const float c = layer_coordinate();
  // Undoes the cycle of axes: in view 3, h = 0.2, v = 0.6 and c = 0.5 read as X 0.6, Y 0.5, Z 0.2.
  const float X = view == 1 ? h : view == 2 ? c : v, Y = view == 1 ? v : view == 2 ? h : c,
              Z = view == 1 ? c : view == 2 ? v : h;
  show_read_out(X, Y, Z, d);
}

}  // namespace dunsolo
