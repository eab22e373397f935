// orbst_2d_plots: the 2D-detector mode (see the header).
#include "plotter/orbst_2d_plots.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "patterns/sxtal_geom.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_mousebehavior.h"
#include "plotter/orbst_param_global.h"
#include "plotter/orbst_preferences.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;
namespace draw = kit::draw;

namespace {

// Both names are references to program-wide objects, so a write through g or s2 is seen outside
// this mode too. The two variables below are private to this code and have to be reset by hand in
// reset_orbst_2d_plots.
auto& g = orbst_param_global;
auto& s2 = orbst_2d_plots;

// The plot units of the last frame drawn (X low, X high, Y low, Y high).
std::array<float, 4> frame_units{1, 2, 1, 2};
// The instrument chosen in dialog 161 (an index of instrument_table).
std::size_t instrument_index = 0;

// A formatted record without its line end.
template <class... T>
std::string record(std::string_view layout, const T&... v) {
  std::string s = ffmt(layout, v...);
  // One trailing newline at most is dropped, so the text can go into a dialog field, a title or a
  // status part.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
void show(std::string_view text) { info_message(text); }
void status(int part, std::string_view text) { gui::status_text(0, part, text); }

// The mode's banner, straight on the window.
void banner_2d() {
  // The banner is also drawn on the way out of dialogs, when the main window may be gone; then
  // nothing is drawn.
  if (!gui::window_exists(0)) return;
  draw::select(draw::window(0));
  draw::clip(false);
  draw::area(0, 0, 1, 1);
  draw::units(g.gr_units[0], g.gr_units[1], g.gr_units[2], g.gr_units[3]);
  const draw::rgb grey = draw::colour_of(192, 192, 192);
  draw::palette(0, grey);
  draw::clear(grey);
  draw::colour(draw::colour_of(0, 0, 255));
  const float W = g.gr_units[2], H = g.gr_units[3];
  const auto write = banner_line;
  write(prog_name.trimmed(), 0.5f * W, 0.6f * H, draw::style_bold, 0.05, 0.07);
  write("2D/3D Image Visualisation of 2D-detectors", 0.5f * W, 0.5f * H, draw::style_bold | draw::style_italic, 0.02,
        0.04);
  write(std::string(prog_version.trimmed()) + "  " + std::string(prog_date.trimmed()), 0.5f * W, 0.2f * H,
        draw::style_bold, 0.015, 0.03);
  // The default text style is put back so that the bold and italic of the banner do not carry over
  // into text drawn later.
  draw::font(draw::text_style{});
}

// A run number written as a file name is six digits, zero-padded.
bool run_number_of(std::string_view name, int& run) {
  // The whole name must be consumed: "001234" gives 1234, while "001234.dat" stops at the dot and
  // is refused, as is an empty name. The length is not checked here; read_numors does that itself
  // before calling.
  const auto r = std::from_chars(name.data(), name.data() + name.size(), run);
  return r.ec == std::errc() && r.ptr == name.data() + name.size();
}

// plot2d_contour switches these on when its dialog opens and close_frame_dialog switches them off,
// so each way out of that loop has to go through close_frame_dialog.
void mouse_messages(bool on) {
  gui::enable_messages(gui::msg_kind::mouse_down, on);
  gui::enable_messages(gui::msg_kind::mouse_up, on);
  gui::enable_messages(gui::msg_kind::mouse_move, on);
}

// The pointer of the last message in graphics units.
std::array<float, 2> pointer_graphics() {
  const gpoint p = message_pointer();
  return {p.x, p.y};
}
// Graphics units to the pixel units of the last frame drawn.
std::array<float, 2> to_pixels(std::array<float, 2> gp) {
  // This undoes the placing of the last picture: the position within frame_area becomes a
  // fraction, which is then scaled to frame_units. With an area of 0.15 to 0.85 and units 1 to 32,
  // a pointer at 0.5 W gives (0.5 - 0.15) / 0.7 = 0.5 and so pixel 1 + 0.5 * 31 = 16.5. Nothing is
  // clamped: a point off the frame gives a value outside the units, which is how the mouse code
  // tells that the cursor has left.
  const std::array<float, 4>& a = s2.frame_area;
  const float W = g.gr_units[2], H = g.gr_units[3];
  const std::array<float, 4>& u = frame_units;
  return {u[0] + (gp[0] - W * a[0]) / (W * (a[2] - a[0])) * (u[1] - u[0]),
          u[2] + (gp[1] - H * a[1]) / (H * (a[3] - a[1])) * (u[3] - u[2])};
}
void band(std::array<float, 2> a, std::array<float, 2> b) { draw::rect({a[0], a[1]}, {b[0], b[1]}); }
// The area and units are set to the full surface because drawing a contour uses the frame's own
// area, while the band corners are in graphics units. In exclusive-or mode, drawing the same
// rectangle twice restores what was under it, so each band must be erased with exactly the corners
// it was drawn with.
void band_drawing(draw::plot_mode mode) {
  draw::select(draw::window(0));
  draw::clip(false);
  draw::area(0, 0, 1, 1);
  draw::units(g.gr_units[0], g.gr_units[1], g.gr_units[2], g.gr_units[3]);
  draw::pen(2);
  draw::colour(draw::colour_of(255, 255, 0));
  draw::fill(draw::fill_kind::outline);
  draw::mode(mode);
}
// Only the mode and the pen width are put back; colour, fill, area and units stay as band_drawing
// left them.
void normal_drawing() {
  draw::mode(draw::plot_mode::normal);
  draw::pen(1);
}

// cur_numor counts from 1, and a value outside either the count or the vector gives null. The
// pointer goes into s2.numors, so it is dead once opendata_2d or read_numors replaces that vector;
// fetch it again after such a call.
const sxtal_numor* current_run() {
  if (s2.cur_numor < 1 || s2.cur_numor > s2.n_numors || s2.cur_numor > static_cast<int>(s2.numors.size()))
    return nullptr;
  return &s2.numors[static_cast<std::size_t>(s2.cur_numor - 1)];
}

// Drawing the full pixel range also overwrites the drawn window kept in g, so any zoom is dropped.
void whole_frame() { graph_2dcontour(1, static_cast<float>(s2.frame_nx), 1, static_cast<float>(s2.frame_ny)); }

// Step 3 of the frame dialog: the run typed, the texts, the frame drawn.
void display_frame() {
  // An empty field or a number that matches no loaded run leaves the current run as it is.
  if (const auto typed = gui::get_integer(dlg_frame, 1543)) {
    const sxtal_numor* run = current_run();
    // The search is skipped when the current run already has the typed number. If a number is
    // loaded twice, stepping to the second record therefore does not jump back to the first.
    if (run == nullptr || run->numor != *typed)
      for (int k = 1; k <= s2.n_numors; ++k)
        if (s2.numors[static_cast<std::size_t>(k - 1)].numor == *typed) {
          s2.cur_numor = k;
          break;
        }
  }
  const sxtal_numor* run = current_run();
  if (run == nullptr) return;
  // The frame number survives a change of run, so it may exceed the new run's count: frame 30
  // becomes 16 in a run of 16 frames. The inner max keeps the upper bound at 1 or more, as
  // std::clamp needs bounds in order.
  s2.cur_frame = std::clamp(s2.cur_frame, 1, std::max(1, run->nframes));
  contour_title = "2D contour plot, Numor: " + record("(i7)", run->numor) + "  Frame: " + record("(i3)", s2.cur_frame);
  float scan = 0;
  if (frame_scan_value(*run, s2.cur_frame, scan))
    gui::put_real(dlg_frame, 1544, scan);
  else
    gui::put_text(dlg_frame, 1544, "");
  gui::put_text(dlg_frame, 1554, record("(5F12.4)", run->angles));
  gui::put_text(dlg_frame, 1552, run->header.trimmed());
  const std::string hkl = record("(3I4)", static_cast<int>(std::lround(run->hmin[0])), static_cast<int>(std::lround(run->hmin[1])),
                         static_cast<int>(std::lround(run->hmin[2])));
  gui::put_text(dlg_frame, 1553, std::string(run->title.trimmed()) + " ===> Reflection: (" + hkl + ")");
  gui::put_text(dlg_frame, 1556, run->scantype.trimmed());
  gui::put_real(dlg_frame, 1555, run->wave);
  // The matrix must be filled before the drawing, which reads its values from g.matrix_z. Setting
  // frame_drawn afterwards lets the loop of plot2d_contour pass on mouse messages and redraw the
  // frame.
  prep_2dmatrix();
  whole_frame();
  s2.frame_drawn = 1;
  // The orientation belongs to the run, so it is set again at each display from that run's
  // wavelength and matrix; the h, k, l read-out of the mouse code uses Current_Orient. A failure
  // is reported but the picture stays.
  if (s2.instrument_set != 0) {
    set_current_orient(run->wave, run->ub);
    if (instrm_error) show(instrm_message.trimmed());
  }
}

void close_frame_dialog() {
  mouse_messages(false);
  gui::unload_dialog(dlg_frame);
  banner_2d();
}

}  // namespace

void reset_orbst_2d_plots() {
  s2 = mode_2d_state{};
  frame_units = {1, 2, 1, 2};
  instrument_index = 0;
}

int max_intensity_frame(const sxtal_numor& run) {
  int best = 1;
  float top = 0;
  // The flag makes the first count the starting maximum whatever its value, so a run with only
  // zero or negative counts still works. With frame maxima 5, 9, 9 the result is frame 2, because
  // a later equal count does not replace the first.
  bool any = false;
  // The stated number of frames can differ from the columns held; the smaller bounds the loop.
  const int frames = std::min(run.nframes, run.counts.cols);
  for (int f = 1; f <= frames; ++f)
    for (int p = 1; p <= run.counts.rows; ++p)
      if (!any || run.counts(p, f) > top) {
        top = run.counts(p, f);
        best = f;
        any = true;
      }
  return best;
}

bool frame_scan_value(const sxtal_numor& run, int frame, float& value) {
  // On false the value is left untouched, so callers test the result before using it; here they
  // blank field 1544 instead.
  if (frame < 1 || frame > run.tmc_ang.cols || run.tmc_ang.rows < 4) return false;
  value = run.tmc_ang(4, frame);
  return true;
}

std::array<float, 4> frame_square_area(int nx, int ny) {
  std::array<float, 4> a = g.plot_area;
  const float W = g.gr_units[2], H = g.gr_units[3];
  if (nx < 1 || ny < 1 || !(W > 0) || !(H > 0)) return a;
  // f is the frame's width over its height as fractions of the surface. For 32 x 32 pixels on a
  // surface with W = 1.5 and H = 1, f is 0.667; a bottom edge of 0.15 then gives left 0.1 + 0.167
  // = 0.267 and right 0.733. With a top of 0.85, width 0.467 * 1.5 and height 0.7 * 1 are both
  // 0.7. For 1280 x 128 on an equal-sided surface f is 10, the left edge comes out at -3 and is
  // clamped to 0, so the frame takes the full width.
  const float f = (H * static_cast<float>(nx)) / (W * static_cast<float>(ny));
  a[0] = std::clamp(f * g.plot_area[1] + (1 - f) * 0.5f, 0.0f, 1.0f);
  a[2] = std::clamp(1 - a[0], 0.0f, 1.0f);
  return a;
}

void load_menu_logo_2d() {
  if (!gui::window_exists(0)) return;
  gui::set_menu(0, menu_2d);
  gui::set_toolbars(0, {toolbar_2d});
  status(5, "2D Plots");
  // The plot commands follow frame_menu_on, which opendata_2d sets after a complete read. As this
  // function also runs on expose and resize, the flag is what keeps their state across a redraw.
  for (int cmd : {40172, 40171, 40174}) gui::command_enable(cmd, s2.frame_menu_on != 0);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  banner_2d();
}

void plots2d_main() {
  g.plot_mode = "graph_2dcontour";
  load_menu_logo_2d();
  for (;;) {
    g.message = gui::wait_message();
    // This is a reference to the shared message, and the loop inside plot2d_contour overwrites it.
    // After the switch only the local leave flag is consulted, never m.
    const gui::msg& m = g.message;
    if (m.kind == gui::msg_kind::command) {
      int ok = 0;
      bool leave = false;
      switch (m.v1) {
        case 40166:
          opendata_2d(ok);
          if (ok == 0)
            show("  Error reading data! ");
          else if (instrm_error)
            show("  Error reading! " + std::string(instrm_message.trimmed()));
          else
            s2.data_loaded = 1;
          break;
        case 40167: set_instrument(ok); break;
        case 40171:
          if (s2.data_loaded != 0) plot2d_contour();
          break;
        case 40172: show("  BitMap Plot"); break;
        case 40174: show("  OpenGL Plot"); break;
        case 40165: leave = true; break;
        default: break;  // Reset, Preferences and the others do nothing here
      }
      if (leave) {
        show("  Exit 2D Mode");
        break;
      }
    } else if (m.kind == gui::msg_kind::close_request && m.source == 0) {
      show("  Exit 2D Mode");
      break;
    } else if (m.kind == gui::msg_kind::button && m.source != 0 && (m.v1 == 2 || m.v1 == 1257)) {
      gui::hide_dialog(m.source);
    } else if ((m.kind == gui::msg_kind::expose || m.kind == gui::msg_kind::resize) && m.source == 0) {
      load_menu_logo_2d();
    }
  }
  // Back to the main window: whether runs were read or not.
  gui::enable_messages(gui::msg_kind::field_changed, false);
  // Leaving restores the main menu and plot mode but clears nothing in s2 here, so the runs and
  // the enabled plot commands are found again when the mode is next entered.
  if (gui::window_exists(0)) gui::set_menu(0, menu_main);
  menulistfileupdate();
  contour_title = "Plot 2D contour multi file";
  set_mode_none();
  plot_graphinit();
}

void select_datadir() {
  const std::string start = gui::get_text(dlg_open_numors, 1541);
  const auto dir = gui::choose_folder("Select Data Directory", start, false);
  // Cancelling the chooser leaves the field with its earlier text.
  if (dir) gui::put_text(dlg_open_numors, 1541, *dir);
}

void opendata_2d(int& ok) {
  ok = 0;
  // 1. The data root from the environment.
  set_brenvik_data_directory();
  std::string dir;
  if (instrm_error)
    show("Default Brenvik-Data directory doesn't exist! Please select the data directory");
  else
    dir = std::string(data_root.trimmed());
  // 2. Dialog 161 until OK or Cancel; the 2D Matrix choice has no reader, so
  // its OK is refused and the dialog stays.
  gui::load_dialog(dlg_open_numors);
  gui::put_text(dlg_open_numors, 1541, dir);
  gui::show_dialog(dlg_open_numors, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    // Messages from other windows are dropped while the dialog is up.
    if (m.source != dlg_open_numors) continue;
    const bool cancel = m.kind == gui::msg_kind::close_request || (m.kind == gui::msg_kind::button && m.v1 == 2);
    if (cancel) {
      gui::unload_dialog(dlg_open_numors);
      banner_2d();
      return;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 1542) {
      select_datadir();
    } else if (m.v1 == 1) {
      const int on = gui::get_radio(dlg_open_numors, instrument_table[0].button);
      // Row 0 is the fallback when the selected button matches no row of the table.
      instrument_index = 0;
      for (std::size_t k = 0; k < instrument_table.size(); ++k)
        if (instrument_table[k].button == on) instrument_index = k;
      // A width of 0 in the table marks the row that has no reader, so a new instrument row needs
      // real sizes to be accepted.
      if (instrument_table[instrument_index].nx == 0) {
        show("  The 2D Matrix files can not be read! Please choose an instrument");
        continue;
      }
      break;
    }
  }
  // 3. The instrument of the table.
  const instrument_row& row = instrument_table[instrument_index];
  s2.frame_nx = row.nx, s2.frame_ny = row.ny;
  s2.values_per_frame = row.values_per_frame, s2.max_frames = row.max_frames;
  instrm_name = row.name;
  // 4. The directory: blank is the working directory; the instrument's under it.
  dir = std::string(trim_both(gui::get_text(dlg_open_numors, 1541)));
  // A blank field falls back first to the program's current directory and then, if that is blank
  // too, to the working directory of the process.
  if (dir.empty()) dir = g.current_directory.blank() ? kit::os::cwd() : std::string(g.current_directory.trimmed());
  set_brenvik_data_directory(dir);
  set_instrm_directory(row.name);
  clear_error(instrm_error, instrm_message);  // a missing folder shows as missing runs
  // 5. The files.
  kit::os::change_dir(dir);
  gui::file_request r;
  r.multiple = true;
  r.must_exist = true;
  r.title = "Select data files to open";
  r.filters = {{"Input Numor Files ", "*"}};
  r.initial = dir;
  const auto paths = gui::choose_files(r);
  if (!paths || paths->empty()) {
    gui::unload_dialog(dlg_open_numors);
    return;
  }
  // 6, 7. One record a chosen file, the last name first.
  const gui::file_set set = gui::split_selection(*paths);
  const int n = static_cast<int>(set.names.size());
  std::vector<sxtal_numor> runs;
  // There is one record for each chosen name, sized from the instrument row: 32 x 32 gives 1024
  // pixels a frame, 1280 x 128 gives 163840. The sizes in s2 must therefore be set before this
  // call.
  allocate_sxtal_numors(n, s2.frame_nx * s2.frame_ny, s2.values_per_frame, s2.max_frames, runs);
  int read = 0;
  bool failed = false;
  // k walks the names from the end while read counts the records filled, so the records stay
  // contiguous from 0. With three names the third goes into record 0, and a failure on the second
  // leaves one run.
  for (int k = n - 1; k >= 0 && !failed; --k) {
    const std::string name = std::filesystem::path(set.names[static_cast<std::size_t>(k)]).filename().string();
    int run = 0;
    if (!run_number_of(name, run)) {
      show("Error reading numor " + name);
      failed = true;
      break;
    }
    read_sxtal_numor(run, instrm_name.view(), runs[static_cast<std::size_t>(read)]);
    if (instrm_error) {
      show(instrm_message.trimmed());
      failed = true;
      break;
    }
    ++read;
  }
  // The runs read before a failure stay; records are kept for them alone.
  runs.resize(static_cast<std::size_t>(read));
  s2.numors = std::move(runs);
  s2.n_numors = read;
  gui::unload_dialog(dlg_open_numors);
  if (failed) {
    banner_2d();
    return;
  }
  // 9.
  ok = 1;
  // The flag has to be set before the menu is loaded, because load_menu_logo_2d enables the plot
  // commands from it.
  s2.frame_menu_on = 1;
  load_menu_logo_2d();
}

void read_numors(int first, int last, int& ok) {
  ok = 0;
  // The files of the range that are there, first: records for them alone.
  std::set<int> found;
  std::error_code ec;
  // With the error code, a directory that can't be opened yields an empty listing instead of an
  // exception. The result is then ok 1 with no runs, which is why the caller also tests n_numors.
  for (const auto& e : std::filesystem::directory_iterator(kit::os::cwd(), ec)) {
    const std::string name = e.path().filename().string();
    int run = 0;
    // Only names of exactly six digits count, so "1234" or "0001234" is passed over even if its
    // number lies in the range.
    if (name.size() != 6 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (!run_number_of(name, run) || run < first || run > last) continue;
    if (kit::os::file_exists(name)) found.insert(run);
  }
  std::vector<sxtal_numor> runs;
  allocate_sxtal_numors(static_cast<int>(found.size()), s2.frame_nx * s2.frame_ny, s2.values_per_frame, s2.max_frames,
                        runs);
  std::size_t next = 0;
  for (int run : found) {
    read_sxtal_numor(run, instrm_name.view(), runs[next]);
    if (instrm_error) {
      show(instrm_message.trimmed());
      // The earlier runs go as well, not just the new ones, so the caller has nothing left to show
      // and closes its dialog.
      s2.numors.clear();
      s2.n_numors = 0;
      return;
    }
    ++next;
  }
  s2.numors = std::move(runs);
  s2.n_numors = static_cast<int>(next);
  ok = 1;
}

void prep_2dmatrix() {
  const int nx = std::max(0, s2.frame_nx), ny = std::max(0, s2.frame_ny);
  g.matrix_x.resize(static_cast<std::size_t>(nx));
  g.matrix_y.resize(static_cast<std::size_t>(ny));
  for (int i = 0; i < nx; ++i) g.matrix_x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  for (int j = 0; j < ny; ++j) g.matrix_y[static_cast<std::size_t>(j)] = static_cast<float>(j + 1);
  // Zeroing the whole matrix first means that a missing run, a frame out of range or a short
  // column leaves zeros rather than counts of the previous frame.
  g.matrix_z.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0.0f);
  const sxtal_numor* run = current_run();
  if (run == nullptr || s2.cur_frame < 1 || s2.cur_frame > run->counts.cols) return;
  // The copy stops at the shorter of matrix and column. Matrix indices start at 0 and those of
  // counts at 1: with nx = 32, matrix_z[32] takes count 33, which is pixel i = 1, j = 2.
  const std::size_t pixels = std::min(g.matrix_z.size(), static_cast<std::size_t>(run->counts.rows));
  for (std::size_t p = 0; p < pixels; ++p) g.matrix_z[p] = run->counts(static_cast<int>(p) + 1, s2.cur_frame);
}

void graph_2dcontour(float x1, float x2, float y1, float y2) {
  // 1. The window drawn, in pixels.
  g.drawn_xmin = x1, g.drawn_xmax = x2, g.drawn_ymin = y1, g.drawn_ymax = y2;
  const int nxm = s2.frame_nx, nym = s2.frame_ny;
  // A matrix whose size does not fit the current detector is not drawn, as the indexing below
  // relies on nxm times nym entries.
  if (nxm < 1 || nym < 1 || g.matrix_z.size() != static_cast<std::size_t>(nxm) * static_cast<std::size_t>(nym)) return;
  // The window may be fractional after a zoom and is rounded to whole pixels: 3.4 to 7.6 draws
  // pixels 3 to 8, six columns. The lower bound of the second clamp is i1, so at least one column
  // remains; the rows work the same way.
  const int i1 = std::clamp(static_cast<int>(std::lround(x1)), 1, nxm), i2 = std::clamp(static_cast<int>(std::lround(x2)), i1, nxm);
  const int j1 = std::clamp(static_cast<int>(std::lround(y1)), 1, nym), j2 = std::clamp(static_cast<int>(std::lround(y2)), j1, nym);
  const int nx = i2 - i1 + 1, ny = j2 - j1 + 1;
  // 2. Square pixels in the frame's own area.
  s2.frame_area = frame_square_area(nx, ny);
  // The units keep the unrounded window and are stored for to_pixels, so the read-out matches the
  // last picture. A window without extent is widened by one pixel, for example 5 to 5 becomes 5 to
  // 6.
  frame_units = {x1, x2 > x1 ? x2 : x1 + 1, y1, y2 > y1 ? y2 : y1 + 1};
  // 3, 4, 5. The sub-matrix drawn as the contour view draws its matrix.
  contour_grid m;
  m.nx = nx, m.ny = ny;
  m.z.reserve(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  // X runs fastest, the same order as matrix_z. The row stride there is the full detector width
  // nxm, not the width nx of the window.
  for (int j = j1; j <= j2; ++j)
    for (int i = i1; i <= i2; ++i)
      m.z.push_back(g.matrix_z[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nxm) * static_cast<std::size_t>(j - 1)]);
  m.x0 = static_cast<float>(i1), m.x1 = static_cast<float>(i2), m.y0 = static_cast<float>(j1), m.y1 = static_cast<float>(j2);
  draw_contour_picture(m, s2.frame_area, frame_units, "X-Horizontal PIXEL", "Y-Vertical PIXEL");
}

void mousemovement_2dplots() {
  const gui::msg& m = g.message;
  const std::array<float, 2> gp = pointer_graphics();
  switch (m.kind) {
    case gui::msg_kind::mouse_down:
      if (m.v1 == 1) {
        // The flag comes from the last mouse move, so a press starts a drag only if the pointer
        // was last seen inside the frame.
        if (s2.cursor_inside != 0) {
          s2.frame_dragging = 1;
          // Both corners start at the press point and a band of no size is drawn there, so the
          // first move has a matching rectangle to erase.
          s2.anchor = s2.last_corner = gp;
          band_drawing(draw::plot_mode::exclusive_or);
          band(s2.anchor, gp);
          normal_drawing();
        } else {
          s2.frame_dragging = 0;
        }
      } else if (m.v1 == 3) {
        // Button 3 abandons a drag and returns from a zoom to the whole frame.
        s2.frame_dragging = 0;
        whole_frame();
      }
      break;
    case gui::msg_kind::mouse_up: {
      if (m.v1 != 1 || s2.frame_dragging == 0) break;
      s2.frame_dragging = 0;
      // The band left by the last move is erased before anything else, whether or not a zoom
      // follows.
      band_drawing(draw::plot_mode::exclusive_or);
      band(s2.anchor, s2.last_corner);
      if (s2.cursor_inside == 0) {  // released off the frame: no zoom
        normal_drawing();
        break;
      }
      draw::mode(draw::plot_mode::normal);
      band(s2.anchor, gp);
      normal_drawing();
      s2.last_corner = gp;
      const std::array<float, 2> a = to_pixels(s2.anchor), b = to_pixels(gp);
      // Taking the smaller and larger value makes the direction of the drag irrelevant: from (4,
      // 10) to (12, 3) gives X 4 to 12 and Y 3 to 10.
      float wx1 = std::min(a[0], b[0]), wx2 = std::max(a[0], b[0]);
      float wy1 = std::min(a[1], b[1]), wy2 = std::max(a[1], b[1]);
      // A drag of 0.02 pixels or less along X counts as a click: the current window is drawn
      // again, which also removes the rectangle drawn above.
      if (std::fabs(a[0] - b[0]) > 0.02f) {
        wx1 = std::max(wx1, g.drawn_xmin);
        wx2 = std::min(wx2, g.drawn_xmax);
        wy1 = std::max(wy1, 1.0f);
        wy2 = std::min(wy2, static_cast<float>(s2.frame_ny));
        graph_2dcontour(wx1, wx2, wy1, wy2);
      } else {
        graph_2dcontour(g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax);
      }
      break;
    }
    case gui::msg_kind::mouse_move: {
      const std::array<float, 2> p = to_pixels(gp);
      if (p[0] < g.drawn_xmin || p[0] > g.drawn_xmax || p[1] < g.drawn_ymin || p[1] > g.drawn_ymax) {
        s2.cursor_inside = 0;
        for (int k = 1; k <= 4; ++k) status(k, " ");
      } else {
        s2.cursor_inside = 1;
        status(3, " X= " + record("(f10.2)", p[0]));
        status(4, " Y= " + record("(f10.2)", p[1]));
        // The nearest whole pixel is looked up. At X = 16.4, Y = 2.1 with a width of 32 this is i
        // = 16, j = 2, hence index 15 + 32 = 47.
        const int i = std::clamp(static_cast<int>(std::lround(p[0])), 1, std::max(1, s2.frame_nx));
        const int j = std::clamp(static_cast<int>(std::lround(p[1])), 1, std::max(1, s2.frame_ny));
        const std::size_t at = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(s2.frame_nx) * static_cast<std::size_t>(j - 1);
        if (at < g.matrix_z.size()) status(2, " Int= " + record("(f10.2)", g.matrix_z[at]));
        const sxtal_numor* run = current_run();
        if (s2.instrument_set != 0 && run != nullptr) {
          vec3f z1;
          // The pixel is passed with the row j before the column i. The vector that comes back is
          // multiplied by the inverse orientation matrix to give real-valued indices.
          get_z1_from_pixel(j, i, *run, z1);
          const vec3f h = Current_Orient.ubinv * z1;
          status(1, " Last (h,k,l)-real :" + record("(3F10.3)", h[0], h[1], h[2]));
        }
      }
      // The old band is drawn again to erase it, then the new one is drawn and its corner
      // remembered for the next erase. This goes on outside the frame too, so the band follows the
      // pointer there.
      if (s2.frame_dragging != 0) {
        band_drawing(draw::plot_mode::exclusive_or);
        band(s2.anchor, s2.last_corner);
        band(s2.anchor, gp);
        s2.last_corner = gp;
        normal_drawing();
      }
      break;
    }
    default: break;
  }
}

void plot2d_contour() {
  if (s2.n_numors < 1 || s2.numors.empty()) return;
  gui::load_dialog(dlg_frame);
  s2.cur_numor = 1, s2.cur_frame = 1;
  // Opening the dialog draws no frame. Until one of its buttons calls display_frame, mouse
  // messages are ignored and a redraw shows the banner.
  s2.frame_drawn = 0;
  s2.cursor_inside = 0, s2.frame_dragging = 0;
  gui::put_integer(dlg_frame, 1543, s2.numors[0].numor);
  float scan = 0;
  if (frame_scan_value(s2.numors[0], 1, scan))
    gui::put_real(dlg_frame, 1544, scan);
  else
    gui::put_text(dlg_frame, 1544, "");
  gui::show_dialog(dlg_frame, gui::show_mode::modeless);
  mouse_messages(true);
  for (;;) {
    g.message = gui::wait_message();
    const gui::msg& m = g.message;
    if (m.source == dlg_frame && m.kind == gui::msg_kind::close_request) {
      close_frame_dialog();
      return;
    }
    if (m.source == dlg_frame && m.kind == gui::msg_kind::button) {
      const sxtal_numor* run = current_run();
      const int frames = run != nullptr ? std::max(1, run->nframes) : 1;
      switch (m.v1) {
        // Stepping stops at the first and last frame; it does not wrap round.
        case 1545: s2.cur_frame = std::min(s2.cur_frame + 1, frames); display_frame(); break;
        case 1550: s2.cur_frame = std::max(s2.cur_frame - 1, 1); display_frame(); break;
        case 1551:
          if (run != nullptr) s2.cur_frame = max_intensity_frame(*run);
          display_frame();
          break;
        case 1548: display_frame(); break;
        case 1546:
        case 1547:
          // Stepping through the runs changes only the selection and the number in the field; the
          // picture changes at the next display, which also fits the frame number to the run.
          s2.cur_numor = std::clamp(s2.cur_numor + (m.v1 == 1546 ? 1 : -1), 1, std::max(1, s2.n_numors));
          if (const sxtal_numor* r = current_run()) gui::put_integer(dlg_frame, 1543, r->numor);
          break;
        case 1562: {
          const auto first = gui::get_integer(dlg_frame, 1560), last = gui::get_integer(dlg_frame, 1561);
          if (!first || !last || *last < *first) {
            show("Bad numor numbers!");
            break;
          }
          int ok = 0;
          read_numors(static_cast<int>(*first), static_cast<int>(*last), ok);
          if (ok == 0 || s2.n_numors == 0) {
            // Nothing to show: the list is empty.
            s2.data_loaded = 0;
            show("No numor read! Please re-open data");
            close_frame_dialog();
            return;
          }
          s2.cur_numor = 1, s2.cur_frame = 1;
          gui::put_integer(dlg_frame, 1543, s2.numors[0].numor);
          break;
        }
        case 1549: close_frame_dialog(); return;
        default: break;
      }
      continue;
    }
    if (m.kind == gui::msg_kind::command && m.v1 == 40033 && s2.frame_drawn != 0) {
      change_preferences();
      // The drawn window is passed back in, so new preferences take effect without losing the
      // zoom.
      graph_2dcontour(g.drawn_xmin, g.drawn_xmax, g.drawn_ymin, g.drawn_ymax);
      continue;
    }
    if (m.source != 0) continue;
    if (m.kind == gui::msg_kind::mouse_down || m.kind == gui::msg_kind::mouse_up || m.kind == gui::msg_kind::mouse_move) {
      if (s2.frame_drawn != 0) mousemovement_2dplots();
    } else if (m.kind == gui::msg_kind::expose || m.kind == gui::msg_kind::resize) {
      if (s2.frame_drawn != 0)
        whole_frame();
      else
        banner_2d();
    }
  }
}

void set_instrument(int& ok) {
  ok = 0;
  gui::load_dialog(dlg_instrument);
  gui::show_dialog(dlg_instrument, gui::show_mode::own_loop);
  int button = 0;
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_instrument) continue;
    if (m.kind == gui::msg_kind::close_request) break;
    if (m.kind == gui::msg_kind::button && (m.v1 == 1 || m.v1 == 2)) {
      button = m.v1;
      break;
    }
  }
  // The choice is read before the dialog is unloaded, and is acted on only if OK ended the loop.
  // Cancel or closing returns with ok 0 and leaves an earlier instrument in place.
  const int choice = gui::get_radio(dlg_instrument, 1558);
  gui::unload_dialog(dlg_instrument);
  if (button != 1) return;
  if (choice == 1558) {
    set_default_instrument();
    set_psd();
    s2.instrument_set = 1;
    ok = 1;
  } else if (choice == 1559) {
    gui::file_request r;
    r.must_exist = true;
    // read_numors lists the working directory, so a change of it here would alter which runs a
    // later range finds.
    r.make_current = false;
    r.title = "Select Instrument file to open";
    r.filters = {{"Input Current Instrument File", "*"}};
    const auto file = gui::choose_file(r);
    if (!file) return;
    read_current_instrm(*file);
    if (instrm_error) {
      show(instrm_message.trimmed());
      return;
    }
    // set_psd follows a successful load in both branches, and instrument_set is raised last; that
    // flag is what turns on the orientation step and the h, k, l read-out.
    set_psd();
    s2.instrument_set = 1;
    ok = 1;
  }
}

}  // namespace vexmira2006
