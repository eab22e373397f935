// menu_plot: the plot window, its loop and the commands that choose what is
// drawn (kind, view, layer, simulation, adding layers, reset, legend).
#include "map_workbench/menu_plot.h"

#include <algorithm>
#include <cmath>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/dunsolo_sections.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace dunsolo {

namespace gui = kit::gui;
namespace draw = kit::draw;

namespace {

// Tolerance shared by unlike tests: limits that count as 0 or 1, grid steps too small to use, and
// plane normals that count as zero.
constexpr float eps = 0.0001f;
// Ends the loop of menu_plotting. leave_plotting raises it, so the loop also stops when the window
// is left by a direct call and not through the result of plot_message.
bool leaving = false;

// Switches pointer moves and button releases together, because a drag needs both. Button presses
// are not switched here.
void pointer_events(bool on) {
  gui::enable_messages(gui::msg_kind::mouse_move, on);
  gui::enable_messages(gui::msg_kind::mouse_up, on);
}

// The kind buttons: the one of kind k pressed and checked, the others not.
void mark_kind(int k) {
  // The order follows the plot kinds 1 to 4, so button i belongs to kind i + 1.
  const int buttons[4] = {plot_cmd::contour_2d, plot_cmd::fill_2d, plot_cmd::contour_3d, plot_cmd::isosurface};
  for (int i = 0; i < 4; ++i) {
    gui::command_press(buttons[i], i + 1 == k);
    gui::command_check(buttons[i], i + 1 == k);
  }
}

// A new off-screen bitmap of the window's present size.
void new_bitmap() {
  // The old bitmap goes first, so plot_bmp holds one bitmap at a time. Sizes are raised to at
  // least 1 for a window with no client area, and 800 by 600 stands in when there is no window.
  if (plot.plot_bmp) draw::bitmap_destroy(plot.plot_bmp);
  const gui::window_rec* w = gui::window(0);
  const int width = w ? std::max(1, w->client.width) : 800, height = w ? std::max(1, w->client.height) : 600;
  plot.plot_bmp = draw::bitmap_create(width, height);
}

// The index of the current view's layer in plot.layer, and its axis's grid count.
std::size_t layer_axis() {
  // View 2 steps along index 0, view 3 along index 1, and view 1 along index 2.
  const int v = plot.view_dir;
  return v == 2 ? 0 : v == 3 ? 1 : 2;
}

// Changes between the kinds, with the tests on plot_kind made before it is overwritten because
// they need the kind being left. Picking the kind already shown does nothing, not even a redraw.
void set_kind(int k) {
  plot_state& p = plot;
  if (p.plot_kind == k) return;
  if (p.plot_kind == 4) {
    init_graphics_unit();
    // Kinds 3 and 4 both turn by dragging, so pointer events stay on when going from one to the
    // other.
    if (k != 3) pointer_events(false);
    for (int c : {plot_cmd::view_xyz, plot_cmd::layer_up, plot_cmd::layer_down, plot_cmd::add_layers,
                  plot_cmd::simulation, plot_cmd::atoms, plot_cmd::ascii, plot_cmd::legends, plot_cmd::foreground,
                  plot_cmd::plane})
      gui::command_enable(c, true);
    p.iso_box_on = 0;
  }
  if (p.plot_kind == 3 && k != 3) pointer_events(false);
  p.plot_kind = k;
  mark_kind(k);
  if (k == 3) {
    pointer_events(true);
    gui::command_enable(plot_cmd::pointer, false);
  } else {
    gui::command_enable(plot_cmd::pointer, true);
  }
  redraw_plot();
}

void end_sum() {
  plot.sum_on = 0;
  plot.n_sum = 1;
}

}  // namespace

// Kind 4 has its own drawing; the other kinds share the section drawing, which reads the kind
// itself.
void redraw_plot() {
  if (plot.plot_kind == 4)
    draw_isosurface();
  else
    draw_plot_pg();
}

void menu_plotting() {
  plot_state& p = plot;
  // The menu states are saved before the menu is taken away; leave_plotting puts them back.
  save_menu_options();
  gui::set_toolbars(0, {});
  gui::set_menu(0, 0);
  std::string title = job.job_title;
  // Pads a short title with blanks and cuts a long one at 80 characters.
  title.resize(80, ' ');
  gui::set_title(0, "Dunsolo Program: " + title);
  gui::set_toolbars(0, {toolbar_plot_1, toolbar_plot_2});
  gui::command_enable(plot_cmd::perspective, false);
  mark_kind(p.plot_kind);
  p.back_colour = draw::colour_of(0, 0, 0);
  p.fore_colour = draw::colour_of(255, 255, 255);
  // Palette entry 0 is the background and entry 120 the foreground.
  draw::palette(0, p.back_colour);
  draw::palette(120, p.fore_colour);
  if (draw::select(draw::window(0))) draw::clear();
  new_bitmap();
  // On other systems nothing is drawn before the loop, and the first picture waits for a message
  // such as expose or resize.
  if (job.os_kind == "UNIX") redraw_plot();
  leaving = false;
  while (!leaving) {
    const gui::msg m = gui::wait_message();
    if (!plot_message(static_cast<int>(m.kind), m.source, m.v1, m.px, m.py)) break;
  }
}

// Handles one message. Both paths that return false have called leave_plotting first, so the
// caller has nothing left to restore.
bool plot_message(int kind, int source, int v1, int px, int py) {
  switch (static_cast<gui::msg_kind>(kind)) {
    case gui::msg_kind::command:
      switch (v1) {
        case plot_cmd::contour_2d: proc_2d(); break;
        case plot_cmd::fill_2d: proc_2df(); break;
        case plot_cmd::contour_3d: proc_3d(); break;
        case plot_cmd::view_xyz: proc_vxyz(); break;
        case plot_cmd::layer_up: proc_mas(); break;
        case plot_cmd::layer_down: proc_menos(); break;
        case plot_cmd::add_layers: proc_summ(); break;
        case plot_cmd::simulation: proc_simul(); break;
        case plot_cmd::reset: proc_clear(); break;
        case plot_cmd::legends: proc_legends(); break;
        case plot_cmd::levels: proc_levels(); break;
        case plot_cmd::background: proc_gback(); break;
        case plot_cmd::foreground: proc_gfor(); break;
        case plot_cmd::pointer: proc_show(); break;
        case plot_cmd::print: proc_print(); break;
        case plot_cmd::metafile: proc_wmf(); break;
        case plot_cmd::postscript: proc_ps(); break;
        case plot_cmd::ascii: proc_ascii(); break;
        case plot_cmd::plane: proc_plane(); break;
        case plot_cmd::atoms: proc_atoms(); break;
        case plot_cmd::isosurface: proc_iso(); break;
        case plot_cmd::limits: proc_limits(); break;
        case plot_cmd::exit: leave_plotting(); return false;
        default: break;  // the main window's commands and the rest do nothing here
      }
      return true;
    case gui::msg_kind::resize:
    case gui::msg_kind::expose: proc_reexp(); return true;
    case gui::msg_kind::close_request:
      if (source == 0) {
        leave_plotting();
        return false;
      }
      // The listing has its own window; closing it leaves the plot open, and -1 marks that no
      // listing is shown.
      if (source == job.listing_window) {
        gui::close_window(source);
        job.listing_window = -1;
      }
      return true;
    case gui::msg_kind::mouse_down:
      if (source == 0) proc_mousebutdown(v1, px, py);
      return true;
    case gui::msg_kind::mouse_up:
      if (source == 0) proc_mousebutup(v1, px, py);
      return true;
    case gui::msg_kind::mouse_move:
      if (source == 0) proc_mousemove(px, py);
      return true;
    default: return true;  // buttons and keys
  }
}

void leave_plotting() {
  leaving = true;
  plot.cell_atoms = atom_list{};
  plot.cell_atoms_made = false;
  if (plot.plot_bmp) draw::bitmap_destroy(plot.plot_bmp);
  // The handle is cleared so that new_bitmap does not destroy the same bitmap again on the next
  // visit.
  plot.plot_bmp = 0;
  gui::set_cursor(0, gui::cursor_shape::arrow);
  gui::set_toolbars(0, {toolbar_plot_1});
  gui::set_toolbars(0, {});
  gui::set_menu(0, menu_main);
  gui::set_toolbars(0, {toolbar_main});
  // Must follow set_menu, since the saved states apply to the main menu that has just come back.
  load_menu_options();
  gui::set_title(0, "Dunsolo Program");
  gui::status_text(0, 1, std::string(14, ' '));
  if (draw::select(draw::window(0))) draw::clear();
}

// ---- Kind, view and layers ----

void proc_iso() {
  plot_state& p = plot;
  if (p.plot_kind == 4) return;
  // The read-out ends as its own command ends it (its command is greyed here).
  if (p.pointer_on) proc_show();
  // From here on redraws go to the isosurface, so the read-out of the sections had to end before
  // this line.
  p.plot_kind = 4;
  mark_kind(4);
  for (int c : {plot_cmd::view_xyz, plot_cmd::layer_up, plot_cmd::layer_down, plot_cmd::add_layers,
                plot_cmd::simulation, plot_cmd::pointer, plot_cmd::atoms, plot_cmd::ascii, plot_cmd::legends,
                plot_cmd::plane, plot_cmd::foreground})
    gui::command_enable(c, false);
  gui::status_text(0, 1, "");
  // The fragment is read before the mesh is built, because the mesh is placed about the fragment's
  // centre when there is one.
  calculate_bonds();
  // A fragment of an earlier visit comes back unturned.
  if (p.molecular_view) init_molecular_coord();
  iso_mesh_rebuild();
  p.iso_rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  pointer_events(true);
  draw_isosurface();
}

void proc_2d() { set_kind(1); }
void proc_2df() { set_kind(2); }
void proc_3d() { set_kind(3); }

// Views cycle 1, 2, 3, 1. A sum or an oblique plane is dropped, since it was chosen for the view
// being left.
void proc_vxyz() {
  plot_state& p = plot;
  p.sum_on = 0;
  p.plane_on = 0;
  p.n_sum = 1;
  p.view_dir = p.view_dir >= 3 ? 1 : p.view_dir + 1;
  redraw_plot();
}

namespace {
void step_layer(int d) {
  plot_state& p = plot;
  end_sum();
  if (p.plane_on) {
    // A plane has no grid layers, so each step moves it by 0.1 along its normal, for example from
    // 2.0 to 2.1.
    p.plane_shift += 0.1f * static_cast<float>(d);
  } else {
    const std::size_t a = layer_axis();
    // Layers count from 1, and one more than the grid count closes the range: with 40 grid points
    // the layer stays within 1 to 41.
    p.layer[a] = std::clamp(p.layer[a] + d, 1, maps.ngrid[a] + 1);
  }
  redraw_plot();
}
}  // namespace

void proc_mas() { step_layer(1); }
void proc_menos() { step_layer(-1); }

// Runs through the sections as an animation, with summing and the legend switched off first.
void proc_simul() {
  plot_state& p = plot;
  end_sum();
  p.legends_on = 0;
  gui::command_check(plot_cmd::legends, false);
  if (p.plane_on) {
    const float s0 = p.plane_shift;
    for (int k = -10; k <= 10; ++k) {
      // Each of the 21 positions is worked out from the starting shift, from 1.0 below to 1.0
      // above, so rounding errors do not add up and the start can be restored exactly.
      p.plane_shift = s0 + 0.1f * static_cast<float>(k);
      redraw_plot();
      gui::pump();
    }
    p.plane_shift = s0;
    return;
  }
  const std::size_t a = layer_axis();
  for (int i = 1; i <= maps.ngrid[a] + 1; ++i) {
    p.layer[a] = i;
    redraw_plot();
    gui::pump();
  }
}

// Turns the interval into one or two ranges inside the cell, as an interval crossing a cell face
// has to be summed in two parts. The ends may come in either order.
std::string sum_ranges(float f, float t) {
  plot_state& p = plot;
  p.sum_from = {0, 0};
  p.sum_to = {0, 0};
  if (f >= 0 && t >= 0) {
    // When both ends lie beyond the first cell they are folded back: 1.2 and 1.5 become 0.2 and
    // 0.5.
    if (f > 1 && t > 1) {
      f -= std::trunc(f);
      t -= std::trunc(t);
    }
    const float lo = std::min(f, t), hi = std::max(f, t);
    p.sum_input = {lo, hi};
    if (hi <= 1) {
      p.n_sum = 1;
      p.sum_from[0] = lo;
      p.sum_to[0] = hi;
    } else {
      // The interval runs over the upper face: 0.8 to 1.3 becomes 0.8 to 1 and 0 to 0.3.
      p.n_sum = 2;
      p.sum_from = {lo, 0.0f};
      p.sum_to = {1.0f, hi - std::trunc(hi)};
    }
  } else if (f < 0 && t < 0) {
    // Both ends lie below the cell and move up by one: -0.3 and -0.1 become 0.7 and 0.9.
    f += 1;
    t += 1;
    p.sum_input = {f, t};
    p.n_sum = 1;
    p.sum_from[0] = std::min(f, t);
    p.sum_to[0] = std::max(f, t);
  } else {
    const float lo = std::min(f, t), hi = std::max(f, t);
    if (hi - lo > 2.0f) return "Interval exceedes 2 units";
    if (hi > 1.0f) return "Upper conditions exceedes the unit";
    // The interval crosses zero: -0.2 to 0.3 becomes 0 to 0.3 and 0.8 to 1, the part below zero
    // taken from the top of the cell.
    p.n_sum = 2;
    p.sum_from = {0.0f, lo + 1};
    p.sum_to = {hi, 1.0f};
  }
  return {};
}

void proc_summ() {
  plot_state& p = plot;
  p.sum_from = {0, 0};
  p.sum_to = {0, 0};
  gui::load_dialog(dlg_add_layers);
  gui::put_real(dlg_add_layers, 1115, 0.0, "(f6.4)");
  gui::put_real(dlg_add_layers, 1173, 1.0, "(f6.4)");
  float f = 0, t = 0;
  for (;;) {
    // Any answer but 1 gives up summing altogether, including a sum that was shown before.
    if (gui::show_dialog(dlg_add_layers, gui::show_mode::modal) != 1) {
      gui::unload_dialog(dlg_add_layers);
      end_sum();
      return;
    }
    const std::optional<double> a = gui::get_real(dlg_add_layers, 1115), b = gui::get_real(dlg_add_layers, 1173);
    // Unless both fields read as numbers, the dialog is shown again.
    if (a && b) {
      f = static_cast<float>(*a);
      t = static_cast<float>(*b);
      break;
    }
  }
  p.sum_input = {f, t};
  p.sum_on = 1;
  gui::unload_dialog(dlg_add_layers);
  const std::string refused = sum_ranges(f, t);
  if (!refused.empty()) {
    error_message(refused);
    return;
  }
  redraw_plot();
}

void proc_clear() {
  plot_state& p = plot;
  p.sum_on = p.atoms_on = p.legends_on = p.plane_on = p.levels_user = 0;
  p.n_sum = 1;
  p.layer = {1, 1, 1};
  // The isosurface is reset apart and returns early, so the section commands below stay greyed
  // while it is shown.
  if (p.plot_kind == 4) {
    p.iso_box_on = 0;
    if (p.molecular_view) init_molecular_coord();
    iso_mesh_rebuild();
    p.iso_rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    draw_isosurface();
    return;
  }
  for (int c : {plot_cmd::view_xyz, plot_cmd::layer_up, plot_cmd::layer_down, plot_cmd::add_layers,
                plot_cmd::simulation, plot_cmd::pointer, plot_cmd::atoms, plot_cmd::ascii})
    gui::command_enable(c, true);
  gui::command_check(plot_cmd::atoms, false);
  gui::command_check(plot_cmd::legends, false);
  // The read-out ends as its own command ends it, so it is never left marked
  // on without its events.
  if (p.pointer_on) proc_show();
  // The surface of kind 3 still needs pointer events for its drag.
  if (p.plot_kind != 3) pointer_events(false);
  p.surf_rotation = -90.0f;
  p.surf_elevation = 22.5f;
  init_graphics_unit();
  maps_reset_limits();
  redraw_plot();
}

void maps_reset_limits() {
  map_store& m = maps;
  const bool whole = std::fabs(m.xlim[0]) <= eps && std::fabs(m.xlim[1] - 1) <= eps && std::fabs(m.ylim[0]) <= eps &&
                     std::fabs(m.ylim[1] - 1) <= eps && std::fabs(m.zlim[0]) <= eps && std::fabs(m.zlim[1] - 1) <= eps;
  // Resampling the map is skipped when the limits are the whole cell already, within eps.
  if (whole) return;
  m.xlim = m.ylim = m.zlim = {0.0f, 1.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    const float s = m.ngrid[i] > 0 ? 1.0f / static_cast<float>(m.ngrid[i]) : 1.0f;
    // A grid of 50 gives a step of 0.02. A step of eps or less is replaced by 1.
    m.map_step[i] = s <= eps ? 1.0f : s;
  }
  proc_carga();
}

void proc_reexp() {
  init_graphics_unit();
  // The bitmap is made anew before drawing because the window may have changed size.
  new_bitmap();
  redraw_plot();
}

void proc_limits() {
  plot_state& p = plot;
  map_store& m = maps;
  // The isosurface's box is its view's.
  if (p.plot_kind == 4) {
    iso_limits();
    return;
  }
  // Done before the dialog opens, so the first layer without a sum is shown even when the dialog
  // is cancelled.
  p.layer = {1, 1, 1};
  end_sum();
  gui::load_dialog(dlg_limits);
  // lower x, y, z, then upper x, y, z
  const int fields[6] = {1071, 1072, 1073, 1074, 1075, 1076};
  std::array<float, 6> b{m.xlim[0], m.ylim[0], m.zlim[0], m.xlim[1], m.ylim[1], m.zlim[1]};
  for (;;) {
    for (int i = 0; i < 6; ++i) gui::put_real(dlg_limits, fields[i], static_cast<double>(b[static_cast<std::size_t>(i)]), "(f8.3)");
    if (gui::show_dialog(dlg_limits, gui::show_mode::modal) != 1) break;
    // What reads is kept for the next showing; the map's limits change only
    // when all six read (a number from -1 to 2 each).
    bool all = true;
    for (int i = 0; i < 6; ++i) {
      if (const std::optional<double> v = gui::get_real(dlg_limits, fields[i]))
        b[static_cast<std::size_t>(i)] = static_cast<float>(*v);
      else
        all = false;
    }
    if (!all) continue;
    m.xlim = {b[0], b[3]};
    m.ylim = {b[1], b[4]};
    m.zlim = {b[2], b[5]};
    const std::array<const std::array<float, 2>*, 3> lims{&m.xlim, &m.ylim, &m.zlim};
    for (std::size_t a = 0; a < 3; ++a) {
      // The grid count stays and the step shrinks or grows with the limits: 0.25 to 0.75 over 50
      // points gives 0.01. Reversed limits still give a positive step, and equal ones fall back to
      // 1.
      const float s = m.ngrid[a] > 0 ? std::fabs((*lims[a])[1] - (*lims[a])[0]) / static_cast<float>(m.ngrid[a]) : 0.0f;
      m.map_step[a] = s <= eps ? 1.0f : s;
    }
    // Resamples with the limits and steps just set, so it has to come after both.
    proc_carga();
    break;
  }
  gui::unload_dialog(dlg_limits);
  redraw_plot();
}

// Reads three fractional points and a radius, then derives the plane in Cartesian coordinates.
// Nothing in the plot state changes until the points have passed both tests on the normal.
void proc_plane() {
  plot_state& p = plot;
  gui::load_dialog(dlg_plane);
  const int fields[3] = {1095, 1096, 1097};
  for (int k = 0; k < 3; ++k) {
    std::string t = p.plane_points[static_cast<std::size_t>(k)];
    while (!t.empty() && t.back() == ' ') t.pop_back();
    gui::put_text(dlg_plane, fields[k], t);
  }
  std::array<vec3, 3> P{};
  float r = 5;
  for (;;) {
    if (gui::show_dialog(dlg_plane, gui::show_mode::modal) != 1) {
      gui::unload_dialog(dlg_plane);
      return;
    }
    // Each point exactly three numbers; an unreadable one asks again.
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
      std::array<float, 4> v{};
      std::array<int, 4> iv{};
      int count = 0;
      // The flag is shared and read after the call, so it is cleared for each field; otherwise an
      // error in one point would count against the next.
      string_error = false;
      getnum(gui::get_text(dlg_plane, fields[k]).substr(0, 80), v, iv, count);
      if (string_error || count != 3) {
        ok = false;
        continue;
      }
      P[static_cast<std::size_t>(k)] = {v[0], v[1], v[2]};
    }
    const std::optional<double> radius = gui::get_real(dlg_plane, 1059);
    if (!radius) ok = false;
    if (ok) {
      r = static_cast<float>(*radius);
      break;
    }
  }
  gui::unload_dialog(dlg_plane);
  std::array<vec3, 3> Q{};
  // The normal has to be taken in Cartesian space, since fractional axes need be neither
  // perpendicular nor equally long.
  for (std::size_t k = 0; k < 3; ++k) frac2orth(P[k][0], P[k][1], P[k][2], Q[k][0], Q[k][1], Q[k][2]);
  const vec3 a{Q[1][0] - Q[0][0], Q[1][1] - Q[0][1], Q[1][2] - Q[0][2]};
  const vec3 b{Q[2][0] - Q[0][0], Q[2][1] - Q[0][1], Q[2][2] - Q[0][2]};
  // Cross product of the two edges from the first point. Its length is not 1, and it is near zero
  // when the points lie on one line.
  const vec3 n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A normal along z means an ordinary layer shows the same section. Points on one line have no z
  // part either, so they fail the last condition and reach the next test.
  if (std::fabs(n[0]) <= eps && std::fabs(n[1]) <= eps && std::fabs(n[2]) >= eps) {
    info_message("For these points you don´t need define a plane");
    return;
  }
  if (len <= eps) {
    info_message("The points aren´t defining a plane");
    return;
  }
  // The constant term makes the first point satisfy the plane's equation.
  p.plane_eq = {n[0], n[1], n[2], -(n[0] * Q[0][0] + n[1] * Q[0][1] + n[2] * Q[0][2])};
  constexpr float to_deg = 180.0f / 3.14159265358979323846f;
  // Brings the angle into 0 to 360, so -90 becomes 270.
  const float azimuth = std::fmod(std::atan2(n[1], n[0]) * to_deg + 360.0f, 360.0f);
  // Rounding can carry the quotient just past 1, where acos has no value, hence the clamp.
  const float polar = std::fmod(std::acos(std::clamp(n[2] / len, -1.0f, 1.0f)) * to_deg + 360.0f, 360.0f);
  // Stored before the calls of rotad, which takes only the point and no angles.
  p.plane_angles = {polar, azimuth};
  std::array<vec3, 3> R{};
  for (std::size_t k = 0; k < 3; ++k) R[k] = rotad(Q[k]);
  // Middle of the three turned points' extent, not their mean; the box reaches the radius r to
  // each side of it.
  const float uc = 0.5f * (std::min({R[0][0], R[1][0], R[2][0]}) + std::max({R[0][0], R[1][0], R[2][0]}));
  const float vc = 0.5f * (std::min({R[0][1], R[1][1], R[2][1]}) + std::max({R[0][1], R[1][1], R[2][1]}));
  p.plane_box = {uc - r, uc + r, vc - r, vc + r};
  // The third turned coordinate is the plane's offset along its normal; layer steps and the
  // simulation move it from here.
  p.plane_shift = R[2][2];
  p.plane_on = 1;
  for (std::size_t k = 0; k < 3; ++k) {
    std::string t;
    for (std::size_t c = 0; c < 3; ++c) {
      std::string num = real_field(P[k][c], 12, 4);
      // Leading blanks of the fixed-width number are dropped, and three blanks part the numbers,
      // as in "0.5000   0.2500   0.0000". The text fills the dialog the next time it opens.
      num.erase(0, num.find_first_not_of(' '));
      t += (c ? "   " : "") + num;
    }
    t.resize(40, ' ');
    p.plane_points[k] = t;
  }
  redraw_plot();
}

void proc_atoms() {
  plot_state& p = plot;
  if (p.atoms_on) {
    // The surface command is greyed while atoms are shown. With the read-out on, its state is left
    // as it is.
    if (!p.pointer_on) gui::command_enable(plot_cmd::contour_3d, true);
    gui::command_check(plot_cmd::atoms, false);
    p.atoms_on = 0;
  } else {
    if (!p.pointer_on) gui::command_enable(plot_cmd::contour_3d, false);
    gui::box_request b;
    b.buttons = gui::box_buttons::yes_no;
    b.icon = gui::box_icon::question;
    b.default_button = 2;
    b.text = "Do you want plot also Peaks? ";
    b.title = "Showing Peaks";
    // The answer settles the peaks alone; the atoms are switched on either way.
    p.peaks_on = gui::message_box(b) == 1 ? 1 : 0;
    gui::command_check(plot_cmd::atoms, true);
    p.atoms_on = 1;
  }
  redraw_plot();
}

void proc_legends() {
  plot.legends_on = plot.legends_on ? 0 : 1;
  gui::command_check(plot_cmd::legends, plot.legends_on != 0);
  redraw_plot();
}

}  // namespace dunsolo
