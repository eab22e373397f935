// The redraw of the main window and the plot limits.
#include <algorithm>
#include <cmath>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/fit_tof/tof_profile_fitting.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::drawing {
namespace d = kit::draw;

// Redraws the main window: dessin sets the drawing order, finds the data extrema unless the limits
// are kept, prepares the frame and the axes, then paints and attaches one mouse procedure. The
// steps share their results through vexmira_params, so their order matters: the extrema feed the
// plot limits, and prepare_plot must put these in order before plot_patterns draws with them. The
// loops over patterns go through patterns_held and shown, which keep the indices inside the
// arrays.
int patterns_held() {
  const auto& p = vexmira_params;
  // The extra and the calculated pattern share one slot: with nb_patterns 3 and both flags set, n
  // is 4, not 5.
  const int n = p.nb_patterns + (p.extra_pattern != 0 || p.calc_pattern_flag != 0 ? 1 : 0);
  return std::clamp(n, 0, std::min(p.nombre_de_points.size(), p.X.columns()));
}

bool shown(int n) {
  const auto& p = vexmira_params;
  // The range tests come first, since the two lookups after them are valid only for n within both
  // arrays.
  return n >= 1 && n <= p.trace_pattern.size() && n <= p.nombre_de_points.size() && p.trace_pattern(n) != 0 &&
         p.nombre_de_points(n) > 0;
}

void set_drawing_order() {
  auto& p = vexmira_params;
  const int n = patterns_held();
  if (p.forward_order == 0) {
    // Counting down paints pattern 1 last, so it lies on top of the others. With no pattern the
    // range is 0 to 1 by -1, which is empty.
    p.draw_first = n, p.draw_last = 1, p.draw_step = -1;
  } else {
    p.draw_first = 1, p.draw_last = n, p.draw_step = 1;
  }
}

namespace {
// Every pattern in drawing order.
template <class F>
void each_pattern(F f) {
  const auto& p = vexmira_params;
  const int n = patterns_held();
  if (n < 1) return;
  // Only the sign of draw_step is used here; the range comes from patterns_held. Backward with n =
  // 3, k takes 3, 2, 1 and the loop ends at 0.
  const int first = p.draw_step < 0 ? n : 1, last = p.draw_step < 0 ? 1 : n, step = p.draw_step < 0 ? -1 : 1;
  for (int k = first; k != last + step; k += step) f(k);
}
// The data extrema copied where the shell's window commands read them.
void publish_extrema() {
  auto& p = vexmira_params;
  p.data_xmin = p.auto_x_min, p.data_xmax = p.auto_x_max;
  p.data_ymin = p.auto_y_min, p.data_ymax = p.auto_y_max;
}
bool f2_plot() { return vexmira_params.single_crystal_prf != 0 && vexmira_params.plot_f2 != 0; }
}  // namespace

void calcul_extrema() {
  auto& p = vexmira_params;
  // The minima start high and the maxima low, so the first value read replaces both. A pair still
  // inverted at the end means that no point was found.
  p.auto_x_min = p.auto_y_min = 1.0e9f;
  p.auto_x_max = p.auto_y_max = -1.0e9f;
  // Points in excluded regions count towards the extrema when those regions are displayed.
  const bool skip_excluded = p.nb_excluded_regions > 0 && show_excluded_regions == 0;
  each_pattern([&](int n) {
    float x1 = 1.0e9f, x2 = -1.0e9f, y1 = 1.0e9f, y2 = -1.0e9f;
    if (shown(n)) {
      const int np = std::min(p.nombre_de_points(n), p.X.rows());
      const float* xs = p.X.column(n);
      const float* ys = p.Y.column(n);
      for (int i = 1; i <= np; ++i) {
        if (skip_excluded) {
          int flag = 0;
          test_zone_exclue(i, n, flag);
          if (flag == 1) continue;
        }
        const float x = xs[i - 1], y = ys[i - 1];
        x1 = std::min(x1, x), x2 = std::max(x2, x);
        y1 = std::min(y1, y), y2 = std::max(y2, y);
      }
    }
    // A hidden pattern, or one whose points are all excluded, stores the inverted start values
    // here.
    if (n <= p.Xmin.size()) p.Xmin(n) = x1, p.Xmax(n) = x2, p.Ymin(n) = y1, p.Ymax(n) = y2;
    if (shown(n)) {
      p.auto_x_min = std::min(p.auto_x_min, x1), p.auto_x_max = std::max(p.auto_x_max, x2);
      p.auto_y_min = std::min(p.auto_y_min, y1), p.auto_y_max = std::max(p.auto_y_max, y2);
    }
  });
  // No point gave an x value, so a fixed x range stands in for the inverted one.
  if (p.auto_x_max < p.auto_x_min) p.auto_x_min = -10, p.auto_x_max = 130;
  if (p.keep_loaded_limits == 0) {
    p.plot_x_min = p.auto_x_min, p.plot_x_max = p.auto_x_max;
    p.plot_y_min = p.auto_y_min, p.plot_y_max = p.auto_y_max;
    // Both axes get one common range, which makes the diagonal drawn by plot_patterns the line y =
    // x. With x in 0..50 and y in 2..60, both run from 0 to 60.
    if (f2_plot()) {
      p.plot_x_min = p.plot_y_min = std::min(p.auto_x_min, p.auto_y_min);
      p.plot_x_max = p.plot_y_max = std::max(p.auto_x_max, p.auto_y_max);
    }
  }
  publish_extrema();
  macros::test_min_max(p.plot_x_min, p.plot_x_max, p.plot_y_min, p.plot_y_max);
  // An inverted zoom range means that none is set; an existing zoom is left as it is.
  if (p.zoom_x_min > p.zoom_x_max)
    p.zoom_x_min = p.plot_x_min, p.zoom_x_max = p.plot_x_max, p.zoom_y_min = p.plot_y_min, p.zoom_y_max = p.plot_y_max;
  if (error_bars != 0) {
    p.max_sigma = -1.0e9f;
    each_pattern([&](int n) {
      if (!shown(n)) return;
      // With sigma_arrays at 0, all patterns share the sigmas of column 1.
      const int col = sigma_arrays == 0 ? 1 : n;
      if (col > p.sigY.columns()) return;
      const int np = std::min(p.nombre_de_points(n), p.sigY.rows());
      for (int i = 1; i <= np; ++i) p.max_sigma = std::max(p.max_sigma, p.sigY(i, col));
    });
  }
}

// Fits the y limits to the points strictly inside the current x limits; points in excluded regions
// are counted too. If no point lies inside, the y pair stays inverted.
void calcul_yextrema_range() {
  auto& p = vexmira_params;
  p.plot_y_min = 1.0e9f, p.plot_y_max = -1.0e9f;
  each_pattern([&](int n) {
    if (!shown(n)) return;
    for (int i = 1; i <= std::min(p.nombre_de_points(n), p.X.rows()); ++i) {
      const float x = p.X(i, n);
      if (x > p.plot_x_min && x < p.plot_x_max) {
        p.plot_y_min = std::min(p.plot_y_min, p.Y(i, n));
        p.plot_y_max = std::max(p.plot_y_max, p.Y(i, n));
      }
    }
  });
}

void order_plot_window() {
  auto& p = vexmira_params;
  auto one = [](float& a, float& b) {
    // This test must come first: comparisons with a NaN are false, so the clamp, the swap and the
    // width tests below would let one through.
    if (!std::isfinite(a) || !std::isfinite(b)) a = 0, b = 1;
    // Ends near the largest real would overflow the graduations past them.
    a = std::clamp(a, -1.0e30f, 1.0e30f), b = std::clamp(b, -1.0e30f, 1.0e30f);
    if (a > b) std::swap(a, b);
    // Too narrow for the graduations (or empty): widened around its values.
    if (b - a < 1.0e-4f) {
      // Two ends at 100 become 95 and 105; two ends at 0 become -1 and 1. The margin is worked out
      // before either end moves, so both sides get the same.
      const float m = std::max(std::fabs(a), std::fabs(b));
      if (m < 1.0e-4f) {
        a -= 1, b += 1;
      } else {
        a -= 0.05f * m, b += 0.05f * m;
      }
    }
    // A span lost in the magnitude of its ends (1.0E9 + 64) cannot be divided.
    if (!(b - a > 1.0e-6f * std::max(std::fabs(a), std::fabs(b)))) {
      // For 1.0E9 and 1.0E9 + 64 the span of 64 is below the limit of about 1000, so each end
      // moves out by about 5.0E7.
      const float m = std::max(std::fabs(a), std::fabs(b));
      a -= 0.05f * m, b += 0.05f * m;
    }
  };
  one(p.plot_x_min, p.plot_x_max);
  one(p.plot_y_min, p.plot_y_max);
}

void frame_geometry() {
  auto& p = vexmira_params;
  p.frame_width = f2_plot() ? 0.5f : frame_width_setting;
  // Written as a negated test so that a NaN is replaced as well as zero or a negative width.
  if (!(p.frame_width > 0)) p.frame_width = 0.7f;
  if (!(p.frame_height > 0)) p.frame_top = 0.15f, p.frame_bottom = 0.85f, p.frame_height = 0.7f;
  // The frame is centred across the window: a width of 0.7 gives 0.15 and 0.85, with a tolerance
  // of 0.007.
  p.frame_left = 0.5f - 0.5f * p.frame_width;
  p.frame_right = 0.5f + 0.5f * p.frame_width;
  p.frame_x_tolerance = 0.01f * p.frame_width;
  p.frame_y_tolerance = 0.01f * p.frame_height;
}

// The limits are put in order before the graduations and the spans are worked out from them, since
// a reversed or empty range would give a negative or zero span.
void prepare_plot() {
  auto& p = vexmira_params;
  frame_geometry();
  order_plot_window();
  new_graduations();
  p.plot_x_span = p.plot_x_max - p.plot_x_min;
  p.plot_y_span = p.plot_y_max - p.plot_y_min;
  // A negative 3D span means not yet set. Once filled it stays the same over later redraws, even
  // if the plot limits change.
  if (p.span_3d_x < 0) p.span_3d_x = p.plot_x_span;
  if (p.span_3d_y < 0) p.span_3d_y = p.plot_y_span;
}

namespace {
// The mouse procedure a mode attaches (built with its mode).
void attach_mode(int win, kit::rw::mouse_handler proc) {
  kit::rw::capture_mouse(win, std::move(proc), kit::rw::mouse_left_click + kit::rw::mouse_right_click + kit::rw::mouse_move);
  kit::gui::set_cursor(win, kit::gui::cursor_shape::cross);
}
// The fitters' mouse entries take the event and the pointer's pixels.
void attach_mode(int win, int (*proc)(int event, int px, int py)) {
  // Adapts a plain function to the handler type; its return value is dropped.
  attach_mode(win, [proc](const kit::rw::mouse_event& e) { proc(e.event, e.x1, e.y1); });
}
}  // namespace

// Returned by reference, so a caller can read the count or set it. dessin adds one on entry, so
// redraws that stop early are counted too.
int& redraws() {
  static int n = 0;
  return n;
}

void dessin() {
  auto& p = vexmira_params;
  ++redraws();
  set_drawing_order();
  if (p.keep_plot_limits == 0 && p.keep_focus_limits == 0) {
    calcul_extrema();
    // Without data read, the redraw stops before the plot is prepared or painted, and the mouse
    // procedure stays as it was.
    if (p.read_ok == 0) return;
    if (p.powder_toolbar_state != 0) modif_powder_toolbar();
    if (microstructure_plot != 0) {
      p.auto_x_min = p.auto_y_min = p.plot_x_min = p.plot_y_min = p.zoom_x_min = p.zoom_y_min = 0;
    } else if (p.seq_plot != 0) {
      // The second margin is taken from the range already widened on the left: 0..100 becomes
      // -10..100, then -10..111.
      p.auto_x_min -= 0.1f * (p.auto_x_max - p.auto_x_min);
      p.auto_x_max += 0.1f * (p.auto_x_max - p.auto_x_min);
      p.plot_x_min = p.auto_x_min, p.plot_x_max = p.auto_x_max;
      p.zoom_x_min = p.auto_x_min;
    }
    if (error_bars != 0) {
      // Room for the longest error bar comes first, then the margin. For y in 0..100 with a
      // largest sigma of 5, the range goes to -5..105, then to about -16..117.1.
      p.auto_y_min -= p.max_sigma;
      p.auto_y_max += p.max_sigma;
      p.auto_y_min -= 0.1f * (p.auto_y_max - p.auto_y_min);
      p.auto_y_max += 0.1f * (p.auto_y_max - p.auto_y_min);
      p.plot_y_min = p.auto_y_min, p.plot_y_max = p.auto_y_max;
      p.zoom_y_min = p.auto_y_min;
    }
    // calcul_extrema has already published its values, but the steps above may have changed them,
    // so they are copied again.
    publish_extrema();
  } else if (p.powder_toolbar_state == 0) {
    modif_powder_toolbar();
  }
  if (p.multi_pattern != 0 || p.prf_file_list != 0) {
    prf_toolbar_state = 0;
    modif_toolbar_prf();
  }
  if (p.scan_2r9_mode != 0) {
    hkl_toolbar_state = 0;
    modif_toolbar_hkl();
  }
  if (single_crystal_scans != 0) set_single_crystal_toolbar();
  prepare_plot();
  // The list holds just the reflections within the axis range, which can differ after a redraw, so
  // an open list is built again.
  if (p.hkl_list_window != 0 && kit::rw::window_exists(p.hkl_list_window)) liste_hkl();
  p.single_pattern_redraw = 0;
  p.background_points_mode = 0;
  const int win = menu_module.main_window;
  plot_on_screen();
  if (!d::start_autopaint(win)) return;
  plot_patterns();
  // The first mode set in this chain wins, so a single mouse procedure is attached even when
  // several flags are on. With no mode set, the mouse zooms, and that is the one case that also
  // asks for box dragging.
  if (p.mode_background != 0) {
    attach_mode(win, mouse_background);
  } else if (p.mode_selected_points != 0) {
    attach_mode(win, selected_points_proc);
  } else if (p.mode_integration != 0) {
    attach_mode(win, integration_proc);
  } else if (p.fit_entry_active != 0) {
    attach_mode(win, p.data_in_tof != 0 && single_crystal_scans == 0 ? fit_tof::tof_ostrel_proc : fit_cw::cwl_ostrel_proc);
  } else if (p.mode_add_peaks != 0) {
    attach_mode(win, add_peaks_proc);
  } else if (p.mode_remove_peaks != 0) {
    attach_mode(win, remove_peaks_proc);
  } else {
    kit::rw::capture_mouse(win, mouse_zoom,
                           kit::rw::mouse_left_click + kit::rw::mouse_right_click + kit::rw::mouse_move +
                               kit::rw::mouse_box_drag);
    kit::gui::set_cursor(win, kit::gui::cursor_shape::arrow);
  }
  d::end_autopaint();
}

void plot_patterns() {
  auto& p = vexmira_params;
  const d::size sz = d::target_size(d::selected());
  const double mean = 0.5 * (sz.width + sz.height);
  d::use_fractions();
  d::text_background(p.plot_background_colour, false);
  d::colour(p.plot_background_colour);
  d::fill(d::fill_kind::solid);
  // The background goes first because it would cover anything painted before it; the traces, the
  // frame and the texts then go over it.
  d::rect({p.frame_left, p.frame_top}, {p.frame_right, p.frame_bottom});
  trace_des_points();
  new_trace_cadre();
  if (f2_plot() && p.equi_f2_line != 0) {
    d::colour(255);
    // The pen width follows the size of the target: at 1000 by 600 pixels the mean is 800 and the
    // line is 0.8 pixel wide.
    d::pen(0.001 * mean, d::width_unit::pixels);
    d::line({p.frame_left, p.frame_bottom}, {p.frame_right, p.frame_top});
  }
  if (zero_difference_line != 0) trace_zero_difference();
  if (horizontal_line != 0) trace_ligne_horizontale();
  if (vertical_line != 0) trace_ligne_verticale();
  display_legendes();
  // Above 17 patterns the file names are left out; write_file_names keeps the setting, so they
  // return when there are fewer. A profile plot uses its own switch instead.
  p.write_file_name = p.nb_patterns > 17 ? 0 : p.write_file_names;
  const int names = p.profile_plot != 0 ? p.write_PRF_filename : p.write_file_name;
  if (names != 0) display_file_name();
  if (p.write_indices_reflexion != 0 || p.write_positions != 0) display_reflexion_text();
  if (p.centroid_requested != 0) treatment::calcul_centroide();
  // The loop goes over pointers to the handles, so a handle is zeroed together with its window and
  // the next redraw does not destroy it again.
  for (int* w : {&p.progress_box, &p.reading_box_window, &p.waiting_box_window})
    if (*w != 0 && kit::rw::window_exists(*w)) {
      kit::rw::destroy_window(*w);
      *w = 0;
    }
}

}  // namespace vexmira::drawing
