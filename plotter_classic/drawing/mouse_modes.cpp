// The mouse modes that pick points (background points, selected points,
// integration limits) and that edit a point list (add and remove peaks).
// Each left click shows its effect at once; the right click applies the
// clicks, ends the mode and brings the zoom mode back through the redraw.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/math.h"

namespace vexmira::drawing {
namespace d = kit::draw;
namespace {
auto& P() { return vexmira_params; }

constexpr int select_files_item = 112, add_peaks_item = 415, remove_peaks_item = 416, cancel_points_item = 417;
// The four items change together: 0 is passed when picking ends, and 1 when the peak removal has
// emptied a list.
void point_items(int state) {
  for (int cmd : {select_files_item, add_peaks_item, remove_peaks_item, cancel_points_item}) set_item_state(cmd, state);
}

// Both forms of the position are needed: adding a point stores the data values, while removing one
// compares distances in the drawing area.
struct click {
  float cx = 0, cy = 0;   // drawing-area fractions
  float x = 0, y = 0;     // data values
  bool inside = false;    // within the axis ranges, edges included
};
click click_of(const kit::rw::mouse_event& e) {
  const auto& p = P();
  click c;
  // The pixels are divided by the size of the window that sent the event, so a click gives the
  // same fractions in a window of another size. The data values then follow from the current axis
  // origin and scale.
  const d::point f = event_fractions(e.win, e.x1, e.y1);
  c.cx = static_cast<float>(f.x), c.cy = static_cast<float>(f.y);
  get_position_curseur("X", c.cx, c.x);
  get_position_curseur("Y", c.cy, c.y);
  // The edges count as inside here, whereas coordinate_texts leaves them out: a click exactly on
  // the frame is accepted although the read-out shows no values there.
  c.inside = p.axis_x_origin <= c.x && c.x <= p.axis_x_end && axis_y_origin <= c.y && c.y <= p.axis_y_end;
  return c;
}
void show_coordinates(const kit::rw::mouse_event& e) {
  const d::point f = event_fractions(e.win, e.x1, e.y1);
  affichage_coordonnees(static_cast<float>(f.x), static_cast<float>(f.y));
}
void spans() {
  auto& p = P();
  p.plot_x_span = p.plot_x_max - p.plot_x_min;
  p.plot_y_span = p.plot_y_max - p.plot_y_min;
}
int count_of(int n) {
  const auto& p = P();
  // A column that does not exist counts as empty, and the stored count is held between 0 and the
  // rows of X. With 100 rows, a count of 120 gives 100 and -1 gives 0, so loops from 1 to the
  // result stay inside the array.
  if (n < 1 || n > p.X.columns()) return 0;
  return std::clamp(p.nombre_de_points(n), 0, p.X.rows());
}
// The selection column after the last pattern, 0 when there is none.
int selection_slot() {
  const auto& p = P();
  const int s = p.nb_patterns + 1;
  // With three patterns the slot is column 4. It is not included in nb_patterns; extra_pattern set
  // to 1 makes the drawing range reach it.
  return p.extra_pattern_room == 1 && s <= p.X.columns() ? s : 0;
}
// Reading outside the list gives 0 and put ignores such a write, so the edited column and its list
// may differ in length.
float at(const array<float>& a, int i) { return i >= 1 && i <= a.size() ? a(i) : 0.0f; }
void put(array<float>& a, int i, float v) {
  if (i >= 1 && i <= a.size()) a(i) = v;
}
void draw_over(bool all) {
  // restart_autopaint is for adding to the picture already there, which suits a newly picked
  // point. If painting cannot start, the function leaves at once, so end_autopaint is reached only
  // after a successful start.
  if (!d::restart_autopaint(menu_module.main_window)) return;
  if (all) plot_patterns();
  else trace_des_points();
  d::end_autopaint();
}
void draw_fresh() {
  // The whole picture is drawn again. The integration and editing modes need this because their
  // clicks move, recolour or hide points that are already drawn.
  if (!d::start_autopaint(menu_module.main_window)) return;
  plot_patterns();
  d::end_autopaint();
}

// ------------------------------------------------------------- picking

struct picking {
  // The first three members refer to fields of vexmira_params. A picking can thus be built afresh
  // for each event while the flags and the click count live on between events.
  int& mode_flag;
  int& drawing_flag;
  int& count;
  const char* name;
  const char* window_title;
  double top;
  // Selects the variant wherever the two modes differ: marker features, text window, target lists
  // and the work done at the end.
  bool background;
};

void picked_point(const picking& m, const click& c) {
  auto& p = P();
  // The flag is raised by any left click, even one outside the axes that stores no point.
  m.drawing_flag = 1;
  if (!c.inside) return;
  // A click is counted only when its point can be stored: a new pattern
  // column at the first click, and no more points than the column holds.
  const int n = m.count + 1;
  // The first click opens a new pattern and later ones go on filling it. With three patterns
  // loaded, click 1 takes column 4 and raises nb_patterns to 4, and click 2 finds column 4 as the
  // last. The count must therefore be 0 when the mode starts.
  const int N = n == 1 ? p.nb_patterns + 1 : p.nb_patterns;
  if (N < 1 || N > p.X.columns() || n > p.X.rows()) return;
  m.count = n;
  if (n == 1) p.nb_patterns = N;
  // The picked points form a real pattern counted in nb_patterns, so the temporary extra column is
  // switched off.
  p.extra_pattern = 0;
  p.X(n, N) = c.x;
  p.Y(n, N) = c.y;
  p.nombre_de_points(N) = n;
  p.trace_pattern(N) = 1;
  p.data_file_features(N).name = m.name;
  plot_features& f = p.pattern_features_in_setting_file(N);
  // Background points get fixed features. Selected points get theirs only where the user has not
  // set markers or colours.
  if (m.background) {
    f.colour = 32768, f.marker = 5, f.size = 3.0f, f.style = 1;
  } else {
    if (user_markers == 0) f.marker = 1, f.size = 0.0f, f.style = 4;
    if (user_colours == 0) f.colour = 32768;
  }
  p.draw_first = 1, p.draw_last = N, p.draw_step = 1, p.forward_order = 1;
  draw_over(false);
  // The reference makes a newly opened window store its handle in the right field. The first click
  // closes the window of an earlier picking, so that two lists do not run together.
  int& window = m.background ? p.picked_background_window : p.selected_points_window;
  if (n == 1) close_window(window);
  const std::string line = m.background
                               ? macros::line_of(ffmt("(1X,I6,2(2X,F12.5))", n, p.X(n, N), p.Y(n, N)))
                               : macros::line_of(ffmt("(2(2X,F12.5))", p.X(n, N), p.Y(n, N)));
  // A window closed by the user during the picking is opened again at the next click; the new one
  // starts with that click's line.
  if (window == 0 || !kit::rw::window_exists(window))
    window = open_text_window(m.window_title, 0.75, m.top, 0.25, 0.3);
  if (window != 0) kit::rw::write_scroll_line(window, line.substr(0, 128));
  if (p.fmt_prf != 0) p.longueur_d_onde(N) = p.longueur_d_onde(1);
}

void picking_ends(const picking& m) {
  auto& p = P();
  m.drawing_flag = 0;
  m.mode_flag = 0;
  const int N = p.nb_patterns, n = m.count;
  array<float>& xs = m.background ? background_position : selected_x;
  array<float>& ys = m.background ? background_value : selected_y;
  // The lists are sized to the number of clicks, so ending the mode without a click leaves them
  // empty. The loop then copies the points out of the pattern column, with 0 for a row or column
  // that does not exist.
  xs.allocate(n);
  ys.allocate(n);
  for (int i = 1; i <= n; ++i) {
    xs(i) = N >= 1 && N <= p.X.columns() && i <= p.X.rows() ? p.X(i, N) : 0.0f;
    ys(i) = N >= 1 && N <= p.X.columns() && i <= p.X.rows() ? p.Y(i, N) : 0.0f;
  }
  // The points picked are not saved yet: the save commands and the quit's
  // question find them.
  (m.background ? p.background_points_pending : p.selected_points_pending) = n;
  general_status_bar();
  init_grad();
  if (m.background) {
    p.keep_focus_limits = 0;
    point_items(0);
    if (p.mode_crystallinity != 0) {
      // The clicks may come in any order, so they are put in ascending order before the rate is
      // worked out. The test also keeps the address of element 1 from being taken in an empty
      // list.
      if (n > 1) math::classement_par_ordre_croissant(&xs(1), &ys(1), n);
      treatment::crystallinity_rate();
      // The crystallinity request holds for one picking only; the next one just collects points.
      p.mode_crystallinity = 0;
    }
  } else {
    point_items(0);
  }
  // The redraw comes last because it has to see the mode flags already cleared.
  dessin();
}

picking background_mode() {
  auto& p = P();
  // The values follow the member order of picking. The first three are all integers, so the
  // compiler would not notice if two of them were exchanged.
  return {p.mode_background, p.background_points_mode, p.nb_background_points, "background_points",
          "Selected background points", 0.0, true};
}
picking selection_mode() {
  auto& p = P();
  // The references point to the selection's own flags and counter, so this mode keeps its count
  // apart from that of the background points.
  return {p.mode_selected_points, p.selected_points_mode, p.nb_selected_points, "selected_points", "Selected points:",
          0.02, false};
}

void picking_proc(const picking& m, const kit::rw::mouse_event& e) {
  // The spans are refreshed from the current limits before any event is handled, mouse moves
  // included.
  spans();
  switch (e.event) {
    case kit::rw::mouse_left_click: picked_point(m, click_of(e)); break;
    case kit::rw::mouse_right_click: picking_ends(m); break;
    case kit::rw::mouse_move: show_coordinates(e); break;
    default: break;
  }
}

// The integration's two limits, as point indices of the current pattern.
int integration_lower = 0, integration_upper = 0;
}  // namespace

void mouse_background(const kit::rw::mouse_event& e) { picking_proc(background_mode(), e); }
void selected_points_proc(const kit::rw::mouse_event& e) { picking_proc(selection_mode(), e); }

void integration_proc(const kit::rw::mouse_event& e) {
  auto& p = P();
  switch (e.event) {
    case kit::rw::mouse_left_click: {
      const click c = click_of(e);
      if (!c.inside) return;
      const int n = ++p.nb_selected_points;
      const int S = selection_slot();
      if (S == 0 || n > 2) return;
      const int cur = p.current_pattern, np = count_of(cur);
      if (np == 0) return;
      // Setting this to 1 brings the column after the last pattern into the drawing range used
      // below.
      p.extra_pattern = 1;
      // The first point right of the click; the last point when none is.
      int i = np + 1;
      macros::determine_indice(c.x, i);
      // With 100 points, a first click right of them all leaves i at 101 and gives lower limit
      // 100; a click left of them all gives i = 1, and the clamp raises 0 to 1.
      if (n == 1) {
        // The last point at or left of the click: the first point when the
        // click lies at or left of it.
        integration_lower = std::clamp(i - 1, 1, np);
        i = integration_lower;
      } else {
        // The upper limit is the first point right of the click; the start value np + 1 is brought
        // back to the last point.
        integration_upper = std::min(i, np);
        i = integration_upper;
      }
      // The limit is drawn at the abscissa of the data point found, not of the click, while its
      // height is where the user clicked.
      p.X(n, S) = p.X(i, cur);
      p.Y(n, S) = c.y;
      p.nombre_de_points(S) = n;
      p.data_file_features(S).name = "integration_limits";
      plot_features& f = p.pattern_features(S);
      if (user_markers == 0) f.marker = 5, f.size = 2.5f;
      if (user_colours == 0) f.colour = 255;
      f.style = 1;
      p.draw_first = 1, p.draw_last = p.nb_patterns + p.extra_pattern, p.draw_step = 1;
      p.trace_pattern(p.draw_last) = 1;
      draw_fresh();
      if (n == 2) {
        // Local copies are handed over, so the stored limits cannot be changed by the call.
        int lower = integration_lower, upper = integration_upper;
        treatment::calcul_integration(lower, upper);
        // The count goes back to 0 after the second limit, so the next click starts a new pair and
        // overwrites the first marker.
        p.nb_selected_points = 0;
      }
      return;
    }
    case kit::rw::mouse_right_click:
      // Leaving the mode gives the plot its automatic limits back and drops the two markers, so a
      // zoom made before the integration is not kept.
      p.plot_x_min = p.auto_x_min, p.plot_x_max = p.auto_x_max;
      p.plot_y_min = p.auto_y_min, p.plot_y_max = p.auto_y_max;
      p.keep_plot_limits = 0;
      p.mode_selected_points = 0;
      p.extra_pattern = 0;
      p.mode_integration = 0;
      unit_close(33);
      close_window(p.integration_window);
      general_status_bar();
      dessin();
      return;
    case kit::rw::mouse_move: show_coordinates(e); return;
    default: return;
  }
}

// ------------------------------------------------------------- editing

namespace {
enum class list_kind { peaks, selected, background, none };
list_kind edited_list() {
  const auto& p = P();
  // The order of the tests matters: automatic_peaks_pattern covers two lists, and auto_peak_list
  // tells the peaks found from the points selected. The background list is considered only when
  // that pattern is absent.
  if (automatic_peaks_pattern != 0 && p.auto_peak_list != 0) return list_kind::peaks;
  if (automatic_peaks_pattern != 0) return list_kind::selected;
  if (p.background_list != 0) return list_kind::background;
  return list_kind::none;
}
// The pattern the modes edit: the osz peaks, the automatic background, or
// the last pattern (the list shown).
int edited_pattern() {
  const auto& p = P();
  // An osz plot and an automatic background have fixed columns, 5 and 2, which need not be the
  // last pattern. The callers therefore keep this index apart from nb_patterns.
  if (osz_plot != 0) return 5;
  if (p.auto_background_list != 0) return 2;
  return p.nb_patterns;
}
void enter_fit_peak(int k, float x, float y) {
  auto& v = fit_cw::cw_diffraction_pv::job().cw_state;
  const int n_bg = fit_cw::cw_diffraction_pv::job().n_bkg;
  // Each peak takes four parameters, and the numbers here count from 1. With 6 background terms,
  // peak 1 has its position in parameter 16 and its intensity in 17, and peak 2 in 20 and 21; the
  // index into the arrays is one less. The caller has to ask fit_peak_fits first.
  const int pos = n_bg + 4 * k + 6, inten = n_bg + 4 * k + 7;
  v.param_values[static_cast<std::size_t>(pos - 1)] = x;
  v.param_values[static_cast<std::size_t>(inten - 1)] = y;
  v.param_codes[static_cast<std::size_t>(inten - 1)] = 1;
}
// The intensity is the highest parameter that enter_fit_peak writes for peak k, so testing its
// number covers the position too.
bool fit_peak_fits(int k) { return fit_cw::cw_diffraction_pv::job().n_bkg + 4 * k + 7 <= lsq_max_params; }

void rewrite_window(list_kind k, int m) {
  // For list_kind::none there is no text window, and nothing is written.
  if (k == list_kind::background) write_background_window(m);
  else if (k == list_kind::selected) write_selected_points_window(m);
  else if (k == list_kind::peaks) write_peaks_window(m);
}
void features_of_set(int n) {
  auto& p = P();
  // Colour, marker, size and style are copied from the settings table; the pen width stays as it
  // was.
  const plot_features& s = p.pattern_features_in_setting_file(n);
  plot_features& f = p.pattern_features(n);
  f.colour = s.colour, f.marker = s.marker, f.size = s.size, f.style = s.style;
}
}  // namespace

void add_peaks_proc(const kit::rw::mouse_event& e) {
  auto& p = P();
  const int N = p.nb_patterns, P_ = edited_pattern();
  switch (e.event) {
    case kit::rw::mouse_move: show_coordinates(e); return;
    case kit::rw::mouse_left_click: {
      const click c = click_of(e);
      if (!c.inside) return;
      // The peak number is only a proposal here. The counter is raised at the end of the click, so
      // a peak refused for lack of room does not use up a number.
      const int K = p.nb_fit_peaks + 1;
      if (automatic_peaks_pattern != 0) {
        // The room is tested before anything is stored, so a refused click leaves the fitter, the
        // column and the plot as they were.
        if (!fit_peak_fits(K)) {
          const char* msg = " ! No room for another peak in the fitter's 500 parameters !";
          p.message_answer = kit::rw::message_box(msg);
          if (p.log_file_on != 0) log_message(msg);
          return;
        }
        enter_fit_peak(K, c.x, c.y);
      }
      const int S = selection_slot();
      // New points wait in the column after the last pattern. The edited pattern and its list
      // change only at the right click, which merges them.
      if (S != 0 && p.nb_edited_points < p.X.rows()) {
        p.extra_pattern = 1;
        const int n = ++p.nb_edited_points;
        p.X(n, S) = c.x;
        p.Y(n, S) = c.y;
        p.data_file_features(S).name = "_";
        p.trace_pattern(S) = 1;
        plot_features& s = p.pattern_features(S);
        if (automatic_peaks_pattern != 0) {
          // This has to run before the features are copied below: when the edited pattern is the
          // last one, the new points take the marker and size just set here.
          features_of_set(N);
          s.style = 4;
        } else if (p.background_list != 0) {
          features_of_set(N);
          s.style = 0;
        } else {
          s.style = p.pattern_features(P_).style;
        }
        const plot_features& from = osz_plot != 0 ? p.OSZ_attern_features(P_) : p.pattern_features(P_);
        s.colour = osz_plot != 0 ? from.colour : 255;
        s.marker = from.marker, s.size = from.size, s.pen_width = from.pen_width;
        p.nombre_de_points(S) = n;
        p.draw_first = 1, p.draw_last = S, p.draw_step = 1;
        draw_fresh();
        // The line is added only to a window already open; this mode does not open one.
        if (p.picked_background_window != 0 && kit::rw::window_exists(p.picked_background_window))
          kit::rw::write_scroll_line(p.picked_background_window,
                                     macros::line_of(ffmt("(1X,I6,2(2X,F12.5))", n, p.X(n, S), p.Y(n, S))));
      }
      ++p.nb_fit_peaks;
      return;
    }
    case kit::rw::mouse_right_click: {
      const int S = p.nb_patterns + 1;
      const int added = p.nb_edited_points != 0 && S <= p.X.columns() ? count_of(S) : 0;
      const int m = count_of(P_);
      // The merge is all or nothing. With 1000 rows, 998 old points and 3 new ones would need
      // 1001, so the edited pattern stays unchanged.
      if (added != 0 && m + added <= p.X.rows()) {
        for (int j = 1; j <= added; ++j) p.X(m + j, P_) = p.X(j, S), p.Y(m + j, P_) = p.Y(j, S);
        const int M = m + added;
        p.nombre_de_points(P_) = M;
        const list_kind k = edited_list();
        if (k != list_kind::none) {
          array<float>& xs = k == list_kind::peaks ? peak_position : k == list_kind::selected ? selected_x : background_position;
          array<float>& ys = k == list_kind::peaks ? peak_intensity : k == list_kind::selected ? selected_y : background_value;
          std::vector<float> x(static_cast<std::size_t>(M)), y(x.size()), b(x.size());
          float mean = 0;
          // Old values are read from the list, where a missing entry counts as 0, and the new ones
          // from the column just extended. Since a click gives no background, each added peak gets
          // the mean of the old ones: 10, 20 and 30 give 20.
          for (int j = 1; j <= m; ++j) {
            x[static_cast<std::size_t>(j - 1)] = at(xs, j);
            y[static_cast<std::size_t>(j - 1)] = at(ys, j);
            b[static_cast<std::size_t>(j - 1)] = at(peak_background, j);
            mean += at(peak_background, j);
          }
          mean = m > 0 ? mean / static_cast<float>(m) : 0.0f;   // no old peak: a background of 0
          for (int j = m + 1; j <= M; ++j) {
            x[static_cast<std::size_t>(j - 1)] = p.X(j, P_);
            y[static_cast<std::size_t>(j - 1)] = p.Y(j, P_);
            b[static_cast<std::size_t>(j - 1)] = mean;
          }
          // The backgrounds are passed along for peaks, so that each stays with its own peak when
          // the order changes.
          if (k == list_kind::peaks) math::classement_par_ordre_croissant(x.data(), y.data(), M, b.data());
          else math::classement_par_ordre_croissant(x.data(), y.data(), M);
          // The lists are resized only after their old values have been copied to x, y and b, so
          // the result does not depend on what allocate keeps.
          xs.allocate(M), ys.allocate(M);
          if (k == list_kind::peaks) peak_background.allocate(M);
          for (int j = 1; j <= M; ++j) {
            xs(j) = x[static_cast<std::size_t>(j - 1)], ys(j) = y[static_cast<std::size_t>(j - 1)];
            if (k == list_kind::peaks) peak_background(j) = b[static_cast<std::size_t>(j - 1)];
            // The sorted points are written back to the column too, so the plot, the list and the
            // text window agree on the numbering.
            p.X(j, P_) = xs(j), p.Y(j, P_) = ys(j);
          }
          rewrite_window(k, M);
        }
        p.nb_fit_peaks = M;
      }
      general_status_bar();
      p.mode_add_peaks = 0;
      p.nb_selected_points = count_of(N);
      // The added points now belong to the edited pattern; the temporary column is hidden before
      // the redraw so that they are not drawn twice.
      p.extra_pattern = 0;
      dessin();
      return;
    }
    default: return;
  }
}

void remove_peaks_proc(const kit::rw::mouse_event& e) {
  auto& p = P();
  const int N = p.nb_patterns, P_ = edited_pattern();
  // A clicked point is only marked with this abscissa, and the others keep their indices until the
  // right click closes the gaps. The later test against -1.9e20 leaves a margin, so it does not
  // rely on exact equality.
  constexpr float removed = -2.0e20f;
  switch (e.event) {
    case kit::rw::mouse_move: show_coordinates(e); return;
    case kit::rw::mouse_left_click: {
      const click c = click_of(e);
      const int S = selection_slot();
      const list_kind k = edited_list();
      for (int i = 1; i <= count_of(P_); ++i) {
        float px = 0;
        get_coord_pixel("X", p.X(i, P_), px);
        // Only the horizontal distance counts, and the loop goes on after a hit: one click takes
        // out each point closer than the tolerance, not just the nearest. A point already marked
        // lies far off the picture and is not met again.
        if (!(std::fabs(c.cx - px) < p.frame_x_tolerance) || S == 0 || p.nb_edited_points >= p.X.rows()) continue;
        p.extra_pattern = 1;
        const int n = ++p.nb_edited_points;
        p.X(n, S) = p.X(i, P_), p.Y(n, S) = p.Y(i, P_);
        plot_features& s = p.pattern_features(S);
        // The copies of removed points take the background colour, so they do not stand out on the
        // plot.
        s.colour = p.plot_background_colour;
        p.data_file_features(S).name = "_";
        p.trace_pattern(S) = 1;
        plot_features& last = p.pattern_features(N);
        if (k == list_kind::none) {
          last.colour = p.pattern_features(P_).colour, last.style = p.pattern_features(P_).style;
          s.style = p.pattern_features(P_).style;
        } else if (k == list_kind::background) {
          last.colour = 32768, last.marker = 5, last.size = 3.0f, last.style = 1;
          s.style = 0;
        } else {
          last.colour = 32768, last.size = 0.0f, last.style = 4;
          s.size = 0.0f, s.style = 4;
        }
        const plot_features& from = osz_plot != 0 ? p.OSZ_attern_features(P_) : p.pattern_features(P_);
        s.marker = from.marker, s.size = from.size, s.pen_width = from.pen_width;
        p.nombre_de_points(S) = n;
        // The mark must come after the copy to the temporary column, since it overwrites the
        // abscissa.
        p.X(i, P_) = removed;
      }
      if (p.nb_edited_points != 0) {
        p.draw_first = 1, p.draw_last = N + p.extra_pattern, p.draw_step = 1;
        draw_fresh();
      }
      return;
    }
    case kit::rw::mouse_right_click: {
      general_status_bar();
      const list_kind k = edited_list();
      std::vector<float> x, y, b;
      for (int i = 1; i <= count_of(P_); ++i) {
        // Unmarked points are gathered in their old order: abscissas 10, marked, 30 become 10 and
        // 30, and kept is 2.
        if (!(p.X(i, P_) > -1.9e20f)) continue;
        x.push_back(p.X(i, P_));
        // For an osz plot the value comes from the profile parameters under the point's old index,
        // so it must be fetched before the points are renumbered. The column itself gets ordinate
        // 0 further down.
        y.push_back(osz_plot != 0 && i <= p.Profile_parameter.size() ? p.Profile_parameter(i)(1) : p.Y(i, P_));
        b.push_back(at(peak_background, i));
      }
      const int kept = static_cast<int>(x.size());
      p.nb_edited_points = kept;
      if (kept != 0) {
        // A pattern with no list behind it keeps its order. For peaks and selected points the
        // backgrounds move along with the sort.
        if (k == list_kind::background) math::classement_par_ordre_croissant(x.data(), y.data(), kept);
        else if (k != list_kind::none) math::classement_par_ordre_croissant(x.data(), y.data(), kept, b.data());
        // The remaining peaks are entered again as 1 to kept, so their numbers in the fitter have
        // no holes. The loop stops at the first one that does not fit.
        if (automatic_peaks_pattern != 0)
          for (int K = 1; K <= kept && fit_peak_fits(K); ++K)
            enter_fit_peak(K, x[static_cast<std::size_t>(K - 1)], y[static_cast<std::size_t>(K - 1)]);
        for (int K = 1; K <= kept; ++K) {
          p.X(K, P_) = x[static_cast<std::size_t>(K - 1)];
          p.Y(K, P_) = osz_plot != 0 ? 0.0f : y[static_cast<std::size_t>(K - 1)];
        }
        p.nb_fit_peaks = kept;
        p.nombre_de_points(P_) = kept;
        p.trace_pattern(P_) = 1;
        plot_features& f = p.pattern_features(P_);
        if (k == list_kind::background) {
          const plot_features& last = p.pattern_features(N);
          f.colour = last.colour, f.size = last.size, f.style = last.style, f.marker = 5;
          // The lists are not resized, only their first entries are rewritten. The number of valid
          // ones is kept, which write_background_window stores as the new count.
          for (int K = 1; K <= kept; ++K) put(background_position, K, x[static_cast<std::size_t>(K - 1)]),
                                          put(background_value, K, y[static_cast<std::size_t>(K - 1)]);
          write_background_window(kept);
        } else if (automatic_peaks_pattern != 0) {
          f.colour = 255, f.marker = 1, f.size = 0.0f, f.style = 4;
          for (int K = 1; K <= kept; ++K) {
            const float xv = x[static_cast<std::size_t>(K - 1)], yv = y[static_cast<std::size_t>(K - 1)];
            if (k == list_kind::selected) {
              put(selected_x, K, xv), put(selected_y, K, yv);
            } else {
              put(peak_position, K, xv), put(peak_intensity, K, yv);
              put(peak_background, K, b[static_cast<std::size_t>(K - 1)]);
            }
          }
          if (k == list_kind::selected) write_selected_points_window(kept);
          else write_peaks_window(kept);
        }
      }
      p.mode_remove_peaks = 0;
      p.extra_pattern = 0;
      general_status_bar();
      // An empty result skips the whole block above, so the lists and windows are not rewritten;
      // only the counts, the menu items and the pattern itself are adjusted.
      if (kept == 0) {
        p.nb_selected_points = 0;
        point_items(1);
        // The emptied list leaves the plot; another pattern is only emptied.
        if (P_ == N) --p.nb_patterns;
        else p.nombre_de_points(P_) = 0;
      }
      p.nb_selected_points = kept;
      dessin();
      return;
    }
    default: return;
  }
}

}  // namespace vexmira::drawing
