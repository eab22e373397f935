// The background of the shown pattern: its points found by the automatic
// search or clicked on the plot, the background curve under every point by
// linear or spline interpolation, and the pattern minus that background as
// the calculated curve.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}
constexpr int dark_green = 32768, navy = 8388608;

// Two radio buttons, the first selected, OK and Cancel; type 1 or 2.
void two_choice_box(const char* title, const char* first, const char* second, int& type) {
  using item = kit::rw::dialog_item;
  std::vector<item> items(4);
  items[0].kind = item::radio, items[0].caption = first, items[0].on = true, items[0].group_start = true;
  items[1].kind = item::radio, items[1].caption = second;
  items[2].kind = item::ok, items[2].caption = "OK";
  items[3].kind = item::cancel, items[3].caption = "Cancel";
  auto& p = P();
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(items, title) != 1) return;
  p.dialog_ok = 1;
  // dialog_box writes the state of the buttons back into items, so the second button alone decides
  // between 1 and 2.
  type = items[1].on ? 2 : 1;
}

// The automatic search of background points with the thresholds in force.
void automatic_background() {
  auto& p = P();
  // automatic_search reads this flag on entry to choose between background and peaks, so it must
  // be set first. background_list_active tells remove_background_contribution that the points come
  // from the search and are already in background_X and background_Y.
  p.background_search_done = 1;
  background_list_active = 1;
  automatic_search();
  if (p.nb_patterns == 2) drawing::dessin();
  set_item_state(415, 0);
  log_line("   . automatic background points selection");
}
}  // namespace

void background_type_box(int& type) {
  two_choice_box("Select your background selection:", "automatic background", "select background points", type);
}
void interpolation_type_box(int& type) {
  two_choice_box("Select your interpolation type:", "Linear interpolation", "Spline interpolation", type);
}

// Does nothing while background points are held; interpolate_background_points sets their count
// back to zero once it has used them. The automatic choice searches at once, while the manual one
// just switches the plot to selection, and the points come later from the mouse.
void background_points_selection() {
  auto& p = P();
  if (p.nb_background_points > 0) return;
  int type = 1;
  background_type_box(type);
  if (p.dialog_ok == 0) return;
  if (type == 1) {
    // Cleared before the search so that its message about too few points carries the background
    // title.
    p.peaks_searched = 0;
    dialogs::dialog_box_background_threshold();
    if (p.dialog_ok == 0) {
      // A cancelled threshold dialog withdraws both flags, so that nothing later takes the search
      // as done.
      p.background_search_done = 0;
      background_list_active = 0;
      return;
    }
    automatic_background();
    return;
  }
  // The other mouse modes are switched off before the background selection is turned on, so that a
  // click has one meaning.
  p.mode_selected_points = p.mode_integration = p.mode_add_peaks = p.mode_remove_peaks = 0;
  p.mode_crystallinity = 0;
  p.nb_selected_points = 0;
  background_selection_on = 1;
  new_status();
  drawing::dessin();
  p.peaks_searched = 0;
  p.background_search_done = 1;
  // Marks the points as clicked ones: remove_background_contribution will then copy them from the
  // last pattern into background_X and background_Y.
  background_list_active = 0;
  log_line("   . background points selection");
}

// Returns one background value for each of the n values of x. bx must be in increasing order. An
// empty list gives zeros, and a single point gives its own height everywhere, also for type 2,
// since a spline needs two points here.
std::vector<float> background_under(const std::vector<float>& bx, const std::vector<float>& by, const float* x, int n,
                                    int type) {
  std::vector<float> out(static_cast<std::size_t>(n > 0 ? n : 0), 0.0f);
  const int b = static_cast<int>(bx.size());
  if (b == 0) return out;
  if (type == 2 && b >= 2) {
    std::vector<float> y2(static_cast<std::size_t>(b), 0.0f);
    // The second derivatives depend on the background points alone, so they are computed once and
    // used for each x.
    math::derivee_seconde(bx.data(), by.data(), b, y2.data());
    for (int i = 0; i < n; ++i) {
      float v = by.front();
      math::splint(bx.data(), by.data(), b, y2.data(), x[i], v);
      out[static_cast<std::size_t>(i)] = v;
    }
    return out;
  }
  for (int i = 0; i < n; ++i) {
    float v = 0;
    // Outside the background points the curve stays flat at the height of the nearest end and is
    // not extrapolated.
    if (x[i] <= bx.front()) {
      v = by.front();
    } else if (x[i] > bx.back()) {
      v = by.back();
    } else {
      // the last point below x (the points are in increasing X)
      const std::size_t u = static_cast<std::size_t>(std::lower_bound(bx.begin(), bx.end(), x[i]) - bx.begin()) - 1;
      // x lies above bx.front() here, so lower_bound is at least one past the start and the
      // subtraction cannot go below zero.
      const int j = static_cast<int>(u);
      // Between (10, 100) and (20, 200), x = 15 gives 100 + 5 * 100 / 10 = 150. Equal positions in
      // bx do no harm: bx[u] is below x and bx[u + 1] is not, so the divisor is above zero.
      v = j + 1 < b ? by[u] + (x[i] - bx[u]) * (by[u + 1] - by[u]) / (bx[u + 1] - bx[u]) : by[u];
    }
    out[static_cast<std::size_t>(i)] = v;
  }
  return out;
}

// Replaces the points in the last slot by the full background curve on the X of the current
// pattern. The slot can be overwritten because the points are read from background_X and
// background_Y, which must be filled beforehand.
void interpolate_background_points(int type) {
  auto& p = P();
  const int s = p.nb_patterns, c = p.current_pattern;
  const int n = p.nombre_de_points(c), b = p.nb_background_points;
  // The clicked points are taken in increasing X (the mouse keeps them in
  // the order of the clicks).
  std::vector<float> bx(static_cast<std::size_t>(b)), by(static_cast<std::size_t>(b));
  for (int k = 1; k <= b; ++k) bx[static_cast<std::size_t>(k - 1)] = p.background_X(k), by[static_cast<std::size_t>(k - 1)] = p.background_Y(k);
  math::classement_par_ordre_croissant(bx.data(), by.data(), b);
  const std::vector<float> bg = background_under(bx, by, p.X.column(c), n, type);
  for (int i = 1; i <= n; ++i) {
    // Taking the X of pattern c row by row is what lets data_moins_background subtract by index.
    p.X(i, s) = p.X(i, c);
    p.Y(i, s) = bg[static_cast<std::size_t>(i - 1)];
  }
  p.nombre_de_points(s) = n;
  p.trace_pattern(s) = 1;
  set_pattern(s) = plot_features{dark_green, 5, 0.0f, 1, set_pattern(s).pen_width};
  p.data_file_features(s).format = 1;
  p.data_file_features(s).name = type == 2 ? "background (spline interpol.)" : "background (linear interpol.)";
  take_constants(s, c);
  log_line(type == 2 ? "   . background points determination by Spline interpolation"
                     : "   . background points determination by linear interpolation");
  // The points are used up. With the count at zero, background_points_selection accepts a new
  // choice.
  p.nb_background_points = 0;
}

// Subtracts slot s from the current pattern row by row, so interpolate_background_points must have
// run just before to put both on the same X. The result goes one slot past nb_patterns as the
// calculated curve: nb_patterns does not grow, calc_pattern_flag marks it instead.
void data_moins_background() {
  auto& p = P();
  const int s = p.nb_patterns, r = s + 1, c = p.current_pattern;
  const int n = p.nombre_de_points(c);
  for (int i = 1; i <= n; ++i) {
    p.X(i, r) = p.X(i, c);
    p.Y(i, r) = p.Y(i, c) - p.Y(i, s);
  }
  p.nombre_de_points(r) = n;
  p.trace_pattern(r) = 1;
  set_pattern(r) = plot_features{navy, 5, 0.0f, 1, set_pattern(r).pen_width};
  p.data_file_features(r).format = 1;
  p.data_file_features(r).name = "data - background";
  take_constants(r, c);
  p.calc_comment = "! data - background";
  p.calc_pattern_flag = 1;
  ++p.nb_patterns_shown;
  log_line("   . data - background calculation");
}

void remove_background_contribution() {
  auto& p = P();
  const int c = p.current_pattern;
  if (c < 1 || c > p.nombre_de_points.size() || p.nb_patterns < 1) return;
  // Without points the automatic search is tried first. The count is tested again below because
  // that search can end without finding a usable background.
  if (p.nb_background_points == 0) automatic_background();
  if (p.nb_background_points < 2) {
    // No points, or one only (one point makes no background under a pattern).
    p.message_answer = kit::rw::message_box(" You have to select background points before !", "");
    return;
  }
  // Clicked points sit in the last pattern slot. They are copied out now because that slot is
  // about to receive the interpolated curve.
  if (background_list_active == 0) {
    const int s = p.nb_patterns;
    const int b = p.nb_background_points;
    p.background_X.allocate(b);
    p.background_Y.allocate(b);
    for (int k = 1; k <= b; ++k) p.background_X(k) = p.X(k, s), p.background_Y(k) = p.Y(k, s);
    // The plot window goes back to the full range of the data.
    p.plot_x_min = p.data_xmin, p.plot_x_max = p.data_xmax;
    p.plot_y_min = p.data_ymin, p.plot_y_max = p.data_ymax;
    p.window_from_file = 0;
    background_selection_on = 0;
    general_status_bar();
    show_status_bar();
  }
  // The background curve takes the slot that holds its points; both it and
  // the difference need their own columns beside the pattern.
  const int s = p.nb_patterns;
  // After an automatic search the last slot must be the one that search filled. If the store was
  // full the search got no slot, and nb_patterns still names an ordinary pattern that must not be
  // overwritten.
  const bool searched_slot = background_list_active == 0 || last_search_slot == s;
  // s == c would write the background over the pattern it is taken from, and s + 1 is the slot of
  // the difference.
  if (s == c || !searched_slot || s + 1 > p.nombre_de_points.size() || s + 1 > p.X.columns()) {
    p.message_answer = kit::rw::message_box("! No room for another pattern in the store !", "Data - background");
    return;
  }
  int type = 1;
  interpolation_type_box(type);
  // Cancel comes before either slot is written, so the points are kept for another try.
  if (p.dialog_ok == 0) return;
  interpolate_background_points(type);
  data_moins_background();
  drawing::dessin();
  modification_menus();
}

}  // namespace vexmira::treatment
