// orbst_win_qvprf: the quick view of profile files.
#include "plotter/orbst_win_qvprf.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fortran_format.h"
#include "kit/draw/chart.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "plotter/orbst_format_files.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_oper_profiles.h"
#include "plotter/orbst_xspace.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace draw = kit::draw;
namespace chart = kit::chart;
namespace gui = kit::gui;

namespace {

// The functions below share g for the window handle, bitmap, colours and last message, and qs,
// qv_bas and qv_add for the folder's list, the ranges and the one file loaded. choose_directory
// builds the list, load_file reads one entry into the two records, and graph_qvprf draws them into
// a bitmap that show_picture copies to the window. Zooming and resizing draw from the records
// again without reading the file.
auto& g = orbst_param_global;
qv_state_rec qs;
typebas qv_bas;
typeadd qv_add;

constexpr int toolbar_qv = 30105;

// Falls back to "/" when the setting is blank, so a joined path never lacks its separator.
std::string sep() { return g.path_separator.blank() ? std::string("/") : std::string(g.path_separator.view()); }
// Right-justifies v in two columns, so 3 gives " 3" and 12 gives "12". A newline at the end is
// dropped to keep the counter on one line. Two columns are enough because the list is cut to 50
// files.
std::string two(int v) {
  std::string s = ffmt("(i2)", v);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
// The counter: the first load of a folder writes its 1 as one character.
std::string counter(int k, bool first = false) {
  // With 7 files, page 2 gives "(  2 /  7 )" and the first load gives "( 1 /  7 )".
  return (first ? std::string("( 1") : "( " + two(k)) + " / " + two(qs.count) + " )";
}

int qv() { return g.qv_window; }

// The quick view's off-screen picture of the window's size, selected.
bool new_picture() {
  // Without a window there is nothing to size the bitmap by; callers stop drawing on false.
  if (!gui::window_exists(qv())) return false;
  // The window becomes the drawing target before the old bitmap is destroyed, so a destroyed
  // bitmap is not left selected.
  draw::select(draw::window(qv()));
  if (g.qv_bitmap != 0) draw::bitmap_destroy(g.qv_bitmap);
  const gui::size sz = gui::window(qv())->client;
  // The lower limit of 1 keeps the bitmap valid when the client area has shrunk to nothing.
  g.qv_bitmap = draw::bitmap_create(std::max(sz.width, 1), std::max(sz.height, 1));
  return draw::select(draw::bitmap(g.qv_bitmap));
}
// Copies the finished picture and leaves the window selected. Covered parts are restored this way
// on an expose message, without drawing the curves again.
void show_picture() {
  draw::select(draw::window(qv()));
  if (g.qv_bitmap != 0) draw::bitmap_put(g.qv_bitmap, draw::window(qv()));
}

// The pointer in graphics units (0..1200 x 0..800 over the window). The
// band's corners stay in double, as the drawing takes them: the band is
// erased by drawing the same rectangle again, which must then be equal to the
// last bit, and a corner narrowed to float on one path could reach the
// drawing unrounded on another (an optimised build did that to the first one).
std::array<double, 2> pointer() {
  const gui::window_rec* w = gui::window(qv());
  // The lower limit of 1 also keeps the divisions in the next line away from zero.
  const double wd = w != nullptr ? std::max(1, w->client.width) : 1, ht = w != nullptr ? std::max(1, w->client.height) : 1;
  // Pixels count down from the top and graphics units up from the bottom, hence the 1 minus. In a
  // 400 x 300 client area, pixel (100, 75) becomes (300, 600).
  return {g.message.px / wd * 1200.0, (1.0 - g.message.py / ht) * 800.0};
}
// Graphics units to data units of the range drawn last (plot area 15 % to 85 %).
std::array<float, 2> to_data(double x, double y) {
  const auto& r = qs.drawn;
  const float gx = static_cast<float>(x), gy = static_cast<float>(y);
  // Takes the margin off and scales by the plot area's width of 0.7. With X drawn from 10 to 80, x
  // = 600 is 0.5 of the window, (0.5 - 0.15) / 0.7 = 0.5 of the plot area, and so 45. Points in
  // the margins are extrapolated, not clamped, which lets the mouse handler tell that they lie
  // outside.
  return {r[0] + (gx / 1200.0f - 0.15f) / 0.7f * (r[1] - r[0]), r[2] + (gy / 800.0f - 0.15f) / 0.7f * (r[3] - r[2])};
}

// Draws straight on the window, not in the bitmap, so the stored picture never contains the band.
// Calls must come in pairs with equal corners: the second removes what the first drew.
void xor_rect(double x1, double y1, double x2, double y2) {
  draw::select(draw::window(qv()));
  draw::clip(false);
  // The whole window in 1200 x 800 units is the system that pointer() returns, so the corners need
  // no conversion.
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1200, 800);
  draw::colour(draw::colour_of(255, 255, 0));
  draw::fill(draw::fill_kind::outline);
  draw::mode(draw::plot_mode::exclusive_or);
  draw::rect({x1, y1}, {x2, y2});
  // Left in exclusive-or mode, later drawing would mix with what is already on the screen.
  draw::mode(draw::plot_mode::normal);
}

// Reads file k (1-based) of the list and shows it in its full range.
void load_file(int k, bool first = false) {
  // k must lie in 1..count; it is not checked here, and the callers keep to that range.
  const std::string path = qs.directory + sep() + qs.names[static_cast<std::size_t>(k - 1)];
  int error = 1;
  std::string message;
  // Both records are emptied first, so nothing of the file shown before can mix with the new one.
  flush_typebas(qv_bas);
  flush_typeadd(qv_add);
  read_format_prf(path, qv_bas, qv_add, error, message);
  if (error != 0) {
    // The file changed since the folder was read.
    error_message(message);
    return;
  }
  // Part 1 shows the path until the pointer enters the plot area, when the mouse handler puts the
  // coordinates there.
  gui::status_text(qv(), 1, std::string(qv_add.file_folder.trimmed()) + sep() + std::string(qv_add.file_name.trimmed()));
  gui::status_text(qv(), 2, counter(k, first));
  // The limits start at the opposite extremes, so the first point replaces all four.
  float xlo = std::numeric_limits<float>::max(), xhi = -xlo, ylo = xlo, yhi = -xlo;
  // The declared point count is not relied on alone: the shorter of the two vectors also ends the
  // loop.
  for (int j = 0; j < qv_bas.npts && j < static_cast<int>(std::min(qv_bas.x.size(), qv_bas.y.size())); ++j) {
    xlo = std::min(xlo, qv_bas.x[j]), xhi = std::max(xhi, qv_bas.x[j]);
    ylo = std::min(ylo, qv_bas.y[j]), yhi = std::max(yhi, qv_bas.y[j]);
  }
  // A fifth of the Y span is added below the data, which leaves room for the difference curve and
  // the reflection ticks. Intensities from 100 to 1100 give a range of -100 to 1100.
  qs.full = {xlo, xhi, ylo - 0.2f * (yhi - ylo), yhi};
  // Without this, a resize would draw the new file in the zoom of the one before.
  qs.zoom = qs.full;
  graph_qvprf(qs.full[0], qs.full[1], qs.full[2], qs.full[3]);
}

// Each candidate is read once to see whether it is a valid profile, and only its name is kept; the
// first valid one is then read again to be shown. Cancelling the chooser leaves the present list
// and picture alone.
void choose_directory() {
  const std::optional<std::string> dir = gui::choose_folder("Select Directory to Search", qs.directory, false);
  if (!dir) return;
  qs.directory = *dir;
  while (qs.directory.size() > 1 && (qs.directory.back() == '/' || qs.directory.back() == '\\')) qs.directory.pop_back();
  qs.unreadable.clear();
  qs.names.clear();
  // While count is 0 the mouse handlers and the transfer command do nothing, so an early return
  // below leaves the window idle.
  qs.count = 0;
  std::vector<std::string> found = kit::os::list(qs.directory, "*.prf");
  if (found.empty()) {
    error_message("No PRF file in the selected directory");
    return;
  }
  // Files beyond the first 50 are not looked at, valid or not.
  if (found.size() > 50) found.resize(50);
  gui::load_dialog(120);
  gui::bar_range(120, 1221, 1, static_cast<int>(found.size()));
  gui::show_dialog(120, gui::show_mode::own_loop);
  for (std::size_t k = 0; k < found.size(); ++k) {
    gui::put_bar(120, 1221, static_cast<int>(k) + 1);
    int error = 1;
    std::string message;
    flush_typebas(qv_bas);
    flush_typeadd(qv_add);
    read_format_prf(qs.directory + sep() + found[k], qv_bas, qv_add, error, message);
    if (error == 0) {
      qs.names.push_back(found[k]);
    } else {
      qs.unreadable += "\r" + found[k];
      // The text may be cut in the middle of a name. The box takes 229 characters of it after a
      // 21-character heading, 250 in all.
      if (qs.unreadable.size() > 250) qs.unreadable.resize(250);
    }
  }
  gui::unload_dialog(120);
  // The progress dialog may have covered part of the window, so the picture is put back.
  show_picture();
  if (!qs.unreadable.empty()) {
    gui::box_request b;
    b.icon = gui::box_icon::information;
    b.title = "Attention";
    b.text = "Unkown format files:\r" + qs.unreadable.substr(0, 229);
    gui::message_box(b);
  }
  qs.count = static_cast<int>(qs.names.size());
  if (qs.count == 0) {
    gui::command_enable(40103, false);
    gui::command_enable(40131, false);
    error_message("No valid PRF file in the selected directory");
    return;
  }
  qs.index = 1;
  gui::command_enable(40103, false);
  // With a single file there is no next page, and the command for the previous one starts disabled
  // because page 1 is shown.
  gui::command_enable(40131, qs.count >= 2);
  gui::command_enable(40126, true);
  load_file(1, true);
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  gui::enable_messages(gui::msg_kind::mouse_down, true);
  // Button releases are reported only during a drag: the mouse_down case turns them on and the
  // mouse_up case off again.
  gui::enable_messages(gui::msg_kind::mouse_up, false);
}

// Hands the loaded file to the main window, either in a new slot or over the PRF profile already
// there. Every refusal returns before a record of the main window is changed.
void transfer() {
  const std::string_view mode = g.plot_mode.trimmed();
  if (mode != "single" && mode != "multi" && mode != "none") {
    gui::box_request b;
    b.icon = gui::box_icon::stop;
    b.title = "Warning";
    b.text = "Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror fitting";
    gui::message_box(b);
    return;
  }
  int error = 1;
  std::string message;
  // The X space is checked on the quick view's own records, before anything is copied.
  check_xspace(qv_bas, qv_add, error, message);
  if (error != 0) {
    error_message(std::string(trim_both(message)));
    return;
  }
  if (g.prf_loaded == 0) {
    std::string full;
    // k counts from 1, hence the k - 1 below; 0 means that no slot was given, and full then holds
    // the reason.
    const int k = next_profile_number(full);
    if (k == 0) {
      error_message(full);
      return;
    }
    g.prf_loaded = 1;
    flush_typebas(g.bas[k - 1]);
    flush_typeadd(g.add[k - 1]);
    copy_typebas(qv_bas, g.bas[k - 1]);
    copy_typeadd(qv_add, g.add[k - 1]);
    g.number_of_profiles = k;
    plot_remake();
    return;
  }
  gui::box_request b;
  b.buttons = gui::box_buttons::yes_no;
  b.icon = gui::box_icon::exclamation;
  // The second button, No, is the default, so a hasty Enter does not overwrite the profile.
  b.default_button = 2;
  b.title = "Warning";
  b.text = "The main window contain a PRF profile:\r\r" +
           std::string(g.add[g.prf_index - 1].file_name.trimmed()).substr(0, 210) +
           "\r\rDo you want overwrite this profile?";
  if (gui::message_box(b) != 1) return;
  // The old profile is replaced in its own slot, so the number of profiles stays as it is.
  copy_typebas(qv_bas, g.bas[g.prf_index - 1]);
  copy_typeadd(qv_add, g.add[g.prf_index - 1]);
  plot_remake();
}

void close_quickview() {
  // The main window is selected first, because the drawing target must not be the window or bitmap
  // about to go.
  draw::select(draw::window(0));
  gui::command_enable(40030, true);
  gui::close_window(qv());
  if (g.qv_bitmap != 0) draw::bitmap_destroy(g.qv_bitmap);
  // Zero means no bitmap; new_picture and show_picture test for it.
  g.qv_bitmap = 0;
  g.qv_open = 0;
}

}  // namespace

const qv_state_rec& qv_state() { return qs; }
typebas& qv_profile_bas() { return qv_bas; }
typeadd& qv_profile_add() { return qv_add; }
void reset_qv_state() {
  qs = {};
  qv_bas = {};
  qv_add = {};
}

void quickview_prf() {
  gui::window_spec w;
  w.title = "Quick View PRF Window";
  w.width = 400;
  w.height = 300;
  w.toolbars = {toolbar_qv};
  w.status_bar = true;
  const int h = gui::open_child(w);
  if (h < 0) return;
  g.qv_window = h;
  // Forgets the folder of an earlier window; with count at 0 a resize draws the prompt.
  qs = {};
  gui::status_parts(h, {8000, -1});
  gui::command_enable(40103, false);
  gui::command_enable(40131, false);
  gui::command_enable(40126, false);
  graph_qvprf_initwin();
}

void graph_qvprf_initwin() {
  if (!new_picture()) return;
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1, 1);
  draw::palette(0, g.qv_background);
  draw::clear(g.qv_background);
  draw::colour(0);
  draw::text_style s;
  s.width = 0.02;
  s.height = 0.05;
  s.justify = 'C';
  s.vertical = 'M';
  draw::font(s);
  draw::text({0.5, 0.5}, "Select the directory to view");
  // The font setting outlasts this call, so the default is put back for later drawing.
  draw::font(draw::text_style{});
  show_picture();
}

void graph_qvprf(float xlo, float xhi, float ylo, float yhi) {
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  // to_data converts pointer positions with this range, so it has to change with every drawing.
  qs.drawn = {xlo, xhi, ylo, yhi};
  if (!new_picture()) return;
  const typebas& b = qv_bas;
  const typeadd& a = qv_add;
  const int n = std::min<int>(b.npts, static_cast<int>(std::min(b.x.size(), b.y.size())));
  float ymn = std::numeric_limits<float>::max(), ymx = -ymn;
  for (int j = 0; j < n; ++j) ymn = std::min(ymn, b.y[j]), ymx = std::max(ymx, b.y[j]);
  // The zero line of the difference curve lies 14 % of the Y span below the lowest point. For
  // intensities from 100 to 1100 it is -40, and a point observed at 120 and calculated at 100 is
  // drawn at -20.
  const float d = n > 0 ? ymn - 0.14f * (ymx - ymn) : 0.0f;
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1200, 800);
  draw::palette(0, g.qv_background);
  draw::clear(g.qv_background);
  // Equal limits are opened by half a unit each way, so 5 to 5 becomes 4.5 to 5.5 and the scale
  // has a width.
  if (!(xlo < xhi)) xlo -= 0.5f, xhi += 0.5f;
  if (!(ylo < yhi)) ylo -= 0.5f, yhi += 0.5f;
  chart::frame f;
  f.xmin = xlo, f.xmax = xhi, f.ymin = ylo, f.ymax = yhi;
  f.fill = g.qv_foreground;
  // This first frame only lays the background and sets the scale. Border, title and axes come from
  // a second frame after the data, so that the curves do not cover them.
  f.border = false;
  f.title_justify = 'N';
  chart::begin(f);
  // For a MONO profile the observed points are markers without a line, and the other two curves
  // are markers instead of lines.
  const bool mono = a.profile_type.trimmed() == "MONO";
  const profile_style_rec& s1 = g.profile_styles[0];
  auto set = [&](const std::vector<float>& yv, int colour, int marker_colour, bool markers, bool line, int width, int line_style) {
    std::vector<draw::point> pts;
    // A series shorter than the observed data is drawn as far as it goes.
    for (int j = 0; j < n && j < static_cast<int>(yv.size()); ++j) pts.push_back({b.x[j], yv[j]});
    if (markers) {
      draw::colour(marker_colour);
      draw::fill(draw::fill_kind::solid);
      draw::markers(pts, 221, 0.006);
      draw::fill(draw::fill_kind::outline);
    }
    if (line && pts.size() >= 2) {
      draw::colour(colour);
      const draw::dash dsh = line_style == 1 ? draw::dash::dot : line_style == 2 ? draw::dash::dash : draw::dash::solid;
      draw::pen(width, draw::width_unit::pixels, dsh);
      draw::polyline(pts);
      draw::pen(1);
    }
  };
  set(b.y, s1.line_colour, s1.marker_colour, true, !mono, 1, 0);
  // The difference loop indexes ycalc directly, so there must be a calculated value for each
  // point.
  const bool has_calc = static_cast<int>(b.ycalc.size()) >= n && n > 0;
  if (has_calc) {
    set(b.ycalc, ycalc_colour, ycalc_colour, mono, !mono, mono ? 2 : 1, ycalc_line_style);
    std::vector<float> dif(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) dif[j] = b.y[j] - b.ycalc[j] + d;
    set(dif, ydif_colour, ydif_colour, mono, !mono, mono ? 2 : 1, 0);
  }
  draw::colour(draw::colour_of(0, 128, 0));
  draw::pen(1);
  const int nr = std::min<int>(a.nrefl, static_cast<int>(std::min(a.ReflXpos.size(), a.ReflNPhase.size())));
  for (int j = 0; j < nr; ++j) {
    const float xp = a.ReflXpos[j];
    if (!(xlo < xp && xp < xhi)) continue;
    const int p = a.ReflNPhase[j];
    // Each phase has its own row of ticks, a tenth of d apart. With d = -40, phase 1 runs from -12
    // to -15.4 and phase 2 from -16 to -19.4.
    const float y1 = d * (0.3f + 0.1f * static_cast<float>(p - 1)), y2 = d * (0.385f + 0.1f * static_cast<float>(p - 1));
    if (!(y1 > ylo)) continue;
    // A tick reaching below the plot is cut at its lower edge; one that starts there or lower was
    // skipped above.
    draw::line({xp, y1}, {xp, std::max(y2, ylo)});
  }
  draw::clip(false);
  // The regions go over the curves and under the border, so the call has to stay between the two.
  if (g.qv_hide_exclreg != 0) graph_qvprf_hideexclreg(xlo, ylo, xhi, yhi);
  chart::frame border = f;
  border.fill = -1;
  border.border = true;
  border.title = std::string(b.title.trimmed());
  border.title_justify = 'C';
  border.title_colour = title_colour;
  border.title_font.height = 0.04;
  border.title_font.width = 0.013333;
  chart::begin(border);
  chart::axis_style as;
  as.colour = xlabel_colour;
  chart::x_axis(as);
  chart::y_axis(as);
  const std::string_view xs = b.scat_var.trimmed();
  std::string lx, ly;
  if (xs == "2theta") lx = "2Theta", ly = "Intensity (arb. units)";
  else if (xs == "TOF") lx = "TOF (usec)", ly = "Intensity (arb. units)";
  else if (xs == "mono") lx = "Intensity (arb. units)", ly = "Fcalc. - Fobs.";
  chart::x_label(lx, 0.5, "C", xlabel_colour);
  chart::y_label(ly, "C9", ylabel_colour);
  show_picture();
}

void graph_qvprf_hideexclreg(float xlo, float ylo, float xhi, float yhi) {
  // The same 15 % to 85 % as in to_data, here with data units, so the rectangles fit the drawn
  // range.
  draw::area(0.15, 0.15, 0.85, 0.85);
  draw::units(xlo, ylo, xhi, yhi);
  draw::clip(true);
  if (qv_add.nexcl > 0) {
    g.qv_exclreg_colour = g.qv_foreground;
    draw::colour(g.qv_exclreg_colour);
    draw::fill(draw::fill_kind::solid);
    // At most 10 regions are painted, each over the full height of the plot.
    for (int k = 0; k < qv_add.nexcl && k < 10; ++k) draw::rect({qv_add.excl_min[k], ylo}, {qv_add.excl_max[k], yhi});
    draw::fill(draw::fill_kind::outline);
  }
  draw::clip(false);
  // Puts back the whole-window area and units for the drawing that follows.
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1200, 800);
}

void ihand_winqvprf() {
  const gui::msg& m = g.message;
  switch (m.kind) {
    case gui::msg_kind::command:
      switch (m.v1) {
        case 40127: choose_directory(); break;
        case 40103:
          // A command that arrives on the first page is ignored, so the index never falls below 1.
          if (qs.index <= 1) break;
          gui::command_enable(40131, true);
          --qs.index;
          gui::command_enable(40103, qs.index > 1);
          load_file(qs.index);
          break;
        case 40131:
          if (qs.index >= qs.count) break;
          gui::command_enable(40103, true);
          ++qs.index;
          gui::command_enable(40131, qs.index < qs.count);
          load_file(qs.index);
          break;
        case 40126: if (qs.count > 0) transfer(); break;
        case 40114: close_quickview(); break;
        default: break;
      }
      break;
    case gui::msg_kind::close_request:
      // With a plot in the main window the mouse messages stay on, because its own handler works
      // from them too.
      if (g.plot_mode.trimmed() == "none") {
        gui::enable_messages(gui::msg_kind::mouse_move, false);
        gui::enable_messages(gui::msg_kind::mouse_up, false);
        gui::enable_messages(gui::msg_kind::mouse_down, false);
      }
      close_quickview();
      break;
    case gui::msg_kind::mouse_down: {
      if (qs.count == 0) break;
      const auto p = pointer();
      if (m.v1 == 1) {
        gui::enable_messages(gui::msg_kind::mouse_up, true);
        qs.dragging = 1;
        qs.anchor_x = qs.corner_x = p[0];
        qs.anchor_y = qs.corner_y = p[1];
        // A band of no size is drawn at once, so the first move has one to erase.
        xor_rect(qs.anchor_x, qs.anchor_y, qs.corner_x, qs.corner_y);
      } else if (m.v1 == 3) {
        graph_qvprf(qs.full[0], qs.full[1], qs.full[2], qs.full[3]);
      }
      break;
    }
    case gui::msg_kind::mouse_up: {
      if (m.v1 != 1 || qs.dragging == 0) break;
      const auto p = pointer();
      qs.dragging = 0;
      gui::enable_messages(gui::msg_kind::mouse_up, false);
      // The erasing corners are those last drawn, not the release point, which may differ.
      xor_rect(qs.anchor_x, qs.anchor_y, qs.corner_x, qs.corner_y);
      const auto a = to_data(qs.anchor_x, qs.anchor_y), b = to_data(p[0], p[1]);
      // A drag of at most 0.02 X units counts as a click and only redraws the current range.
      if (std::abs(a[0] - b[0]) > 0.02f) {
        // Sorting the corners lets the user drag in any direction.
        qs.zoom = {std::min(a[0], b[0]), std::max(a[0], b[0]), std::min(a[1], b[1]), std::max(a[1], b[1])};
        graph_qvprf(qs.zoom[0], qs.zoom[1], qs.zoom[2], qs.zoom[3]);
      } else {
        const auto r = qs.drawn;
        graph_qvprf(r[0], r[1], r[2], r[3]);
      }
      break;
    }
    case gui::msg_kind::mouse_move: {
      if (qs.count == 0) break;
      const auto p = pointer();
      // The read-out in the quick view's own part 1, against its own drawn range.
      const auto dpt = to_data(p[0], p[1]);
      const auto& r = qs.drawn;
      qs.inside = r[0] <= dpt[0] && dpt[0] <= r[1] && r[2] <= dpt[1] && dpt[1] <= r[3] ? 1 : 0;
      if (qs.inside != 0) {
        std::string xt = ffmt("(f10.2)", dpt[0]), yt = ffmt("(f12.1)", dpt[1]);
        xt.pop_back();
        yt.pop_back();
        gui::status_text(qv(), 1, "X= " + std::string(trim_right(xt)) + "  Y= " + std::string(trim_right(yt)));
      } else {
        gui::status_text(qv(), 1, std::string(qv_add.file_folder.trimmed()) + sep() + std::string(qv_add.file_name.trimmed()));
      }
      if (qs.dragging != 0) {
        // The old band is erased before the new one is drawn, and the new corner is stored for the
        // next erasure.
        xor_rect(qs.anchor_x, qs.anchor_y, qs.corner_x, qs.corner_y);
        xor_rect(qs.anchor_x, qs.anchor_y, p[0], p[1]);
        qs.corner_x = p[0];
        qs.corner_y = p[1];
      }
      break;
    }
    case gui::msg_kind::expose: show_picture(); break;
    case gui::msg_kind::resize:
      // The bitmap has the old size, so the picture is drawn anew in the current zoom, or as the
      // prompt when no file is loaded.
      if (qs.count > 0) graph_qvprf(qs.zoom[0], qs.zoom[1], qs.zoom[2], qs.zoom[3]);
      else graph_qvprf_initwin();
      break;
    default: break;
  }
}

}  // namespace vexmira2006
