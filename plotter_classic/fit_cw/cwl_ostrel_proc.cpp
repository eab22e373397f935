// The mouse entry of the peaks of a constant-wavelength fit: two background
// points, then the top and a half-height point of each peak.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::fit_cw {

namespace {
namespace cw = cw_diffraction_pv;
namespace d = kit::draw;

// Gives access to a fit parameter by its 1-based number, as a reference so that the clicks can
// write through it.
float& pv(int k) { return cw::job().cw_state.param_values[static_cast<std::size_t>(k - 1)]; }

// The starting background line, kept between clicks.
float slope = 0, intercept = 0;

void status(const char* help) { kit::rw::set_status_text(menu_module.main_window, 1, help); }

d::point at(float x, float y) { return pixel_of(x, y); }
void marker(d::point q) { mark_point(q); }
}  // namespace

// Turns the numbered clicks into starting values. Clicks 1 and 2 set the background; after that,
// with n complete peaks, click 2n + 3 is the top of the next peak and 2n + 4 its half height. For
// the first peak these are 3 and 4, for the second 5 and 6. A right click ends the entry, and
// mouse moves update the coordinate display.
int cwl_ostrel_proc(int event, int px, int py) {
  auto& p = vexmira_params;
  auto& j = cw::job();
  j.n_bkg = 2;
  const int n = p.fit_peak_count;
  const int win = menu_module.main_window;
  if (event == kit::rw::mouse_left_click) {
    entry_click click;
    // A refused click leaves the click count as it was, so the user can simply repeat that step.
    if (!take_entry_click(win, px, py, j.xmin, click)) return 0;
    const float X = click.x, Y = click.y;
    const int c = click.count;
    const bool drawn = click.drawn;
    if (c == 1) {
      j.xmin = X, pv(10) = Y, j.bkg_pos(1) = X;
      status("Mouse: Left : select right background / Right: cancel");
      if (drawn) d::line(at(X, Y), at(X, Y));
    } else if (c == 2) {
      j.xmax = X, pv(11) = Y, j.bkg_pos(2) = X;
      // take_entry_click refuses a second point at the same X, so the divisor is not zero. The
      // line is kept because the later clicks need it to measure heights.
      slope = (pv(11) - pv(10)) / (j.xmax - j.xmin);
      intercept = pv(10) - slope * j.xmin;
      status("Mouse: Left : select intensity / Right: cancel");
      if (drawn) d::line(at(j.xmin, pv(10)), at(j.xmax, pv(11)));
    } else if (c == 2 * n + 3) {
      const int k = cw::peak_param(n + 1);
      pv(k) = X;
      // The height is taken above the background line: with a background of 10 at X, a click at Y
      // = 110 gives 100.
      pv(k + 1) = Y - (slope * X + intercept);
      if (p.points_selected == 0) status("Mouse: Left : select Fwhm / Right: cancel");
      if (drawn) peak_stick(X, Y, slope, intercept);
    } else if (c == 2 * n + 4) {
      const int k = cw::peak_param(n + 1);
      // Either side of the peak may be clicked, as the distance to the top is doubled: a peak at
      // 30.0 and a click at 30.2 give 0.4.
      const float fwhm = 2 * std::fabs(X - pv(k));
      pv(k + 2) = fwhm;
      j.fwhm_ka1(n + 1) = fwhm;
      // The peak counts from here on, when both its clicks are in. Raising the count earlier would
      // upset the click numbering, and a right click would take in a peak without a width.
      p.fit_peak_count = n + 1;
      status("Mouse: Left : select intensity / Right: cancel");
      if (drawn) {
        // The half-height line is drawn to the opposite side of the peak, here from 29.8 to 30.2
        // for a peak at 30.0.
        const float mirror = 2 * pv(k) - X;
        marker(at(mirror, Y));
        d::line(at(mirror, Y), at(X, Y));
      }
    }
    if (drawn) d::end_autopaint();
  } else if (event == kit::rw::mouse_right_click) {
    status("");
    if (n >= 1) {
      // With several peaks the starting width goes into the shared parameter 6 as the square of
      // the mean width: 0.2 and 0.4 give 0.09. The peaks' own width terms are then set to zero. A
      // single peak keeps its width in its own term, and parameter 6 stays zero.
      pv(6) = 0;
      if (n > 1) {
        float mean = 0;
        for (int i = 1; i <= n; ++i) mean += j.fwhm_ka1(i);
        mean /= static_cast<float>(n);
        pv(6) = mean * mean;
      }
      for (int i = 1; i <= n; ++i) {
        const int k = cw::peak_param(i);
        // Height times width turns the clicked height into a starting estimate of the peak's area.
        pv(k + 1) *= j.fwhm_ka1(i);
        pv(k + 2) = n == 1 ? j.fwhm_ka1(1) : 0.0f;
      }
      p.fit_add_peaks = 0;
      if (p.fit_entry_active != 0) cwl_ostrel_procedure("");
    } else {
      // Without a complete peak there is nothing to fit, so the entry is given up.
      leave_fit_entry();
    }
  } else if (event == kit::rw::mouse_move) {
    show_pointer(win, px, py);
  }
  return 0;
}

// The click's position as fractions of the window (the drawing's units).
d::point click_fractions(int win, int px, int py) {
  const d::size s = d::target_size(d::window(win));
  // A window without an area gives the origin instead of a division by zero.
  if (s.width <= 0 || s.height <= 0) return {0, 0};
  return {static_cast<double>(px) / s.width, static_cast<double>(py) / s.height};
}
d::point pixel_of(float x, float y) {
  float fx = 0, fy = 0;
  drawing::get_coord_pixel("X", x, fx);
  drawing::get_coord_pixel("Y", y, fy);
  return {fx, fy};
}
void mark_point(d::point q) {
  auto& p = vexmira_params;
  p.pen_x = static_cast<float>(q.x), p.pen_y = static_cast<float>(q.y);
  d::colour(255);
  drawing::trace_symbole(5, 2.5f, 255);
}

// Checks a click, numbers it and marks it on the plot. It returns false, with click_count
// unchanged, when 15 peaks exist, when the point lies outside the plot, or when the second
// background point repeats first_x.
bool take_entry_click(int win, int px, int py, float first_x, entry_click& c) {
  auto& p = vexmira_params;
  if (p.fit_peak_count >= 15) {
    p.message_answer = kit::rw::message_box("!! Maximum peaks number = 15 !!", "Profile fitting procedure");
    return false;
  }
  const d::point f = click_fractions(win, px, py);
  drawing::get_position_curseur("X", static_cast<float>(f.x), c.x);
  drawing::get_position_curseur("Y", static_cast<float>(f.y), c.y);
  if (c.x < p.plot_x_min || c.x > p.plot_x_max || c.y < p.plot_y_min || c.y > p.plot_y_max) return false;
  c.count = p.click_count + 1;
  if (c.count == 2 && c.x == first_x) return false;  // a second background point at the same X gives no line
  p.click_count = c.count;
  // A click counts even when painting cannot start; the caller then finds drawn false and skips
  // its own drawing.
  c.drawn = d::restart_autopaint(win);
  if (c.drawn) mark_point(pixel_of(c.x, c.y));
  return true;
}

void peak_stick(float x, float y, float slope, float intercept) {
  d::point foot = pixel_of(x, slope * x + intercept);
  // Keeps the foot of the stick from going below the plot frame when the background line runs
  // under it.
  foot.y = std::min(foot.y, static_cast<double>(vexmira_params.frame_bottom));
  d::line(foot, pixel_of(x, y));
}

// Gives up the entry: clears both fit flags before the status bar and the plot are refreshed.
void leave_fit_entry() {
  auto& p = vexmira_params;
  p.fit_entry_active = 0;
  p.fit_done = 0;
  set_item_state(612, 0);
  general_status_bar();
  drawing::dessin();
}

void show_pointer(int win, int px, int py) {
  const d::point f = click_fractions(win, px, py);
  drawing::affichage_coordonnees(static_cast<float>(f.x), static_cast<float>(f.y));
}

}  // namespace vexmira::fit_cw
