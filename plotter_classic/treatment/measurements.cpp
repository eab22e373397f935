// Measurements on the shown pattern: the centroid of the framed peak, the
// integration between two clicked points with its results file, the
// crystallinity rate of a polymer under a clicked amorphous background, and
// the straight-line fit of a microstructure plot.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::treatment {
namespace {
namespace d = kit::draw;
auto& P() { return vexmira_params; }
// Writes only while log_file_on is 1, so callers need no test of their own.
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(macros::line_of(std::string(l)));
}
// Colours hold red in the lowest byte and green in the next: 65280 is 255 * 256.
constexpr int red = 255, green = 65280;

// A data point to the drawing's fractions.
d::point at(float x, float y) {
  float px = 0, py = 0;
  drawing::get_coord_pixel("X", x, px);
  drawing::get_coord_pixel("Y", y, py);
  return {px, py};
}

// A result window at the given screen fractions, titled with the current
// pattern's file; an earlier one (held in handle) is closed first.
int result_window(int& handle, double left, double top, double width, double height) {
  auto& p = P();
  // The handle is the caller's own variable, updated below, so each kind of result keeps one
  // window and the next call finds it here.
  if (handle > 0 && kit::rw::window_exists(handle)) kit::rw::destroy_window(handle);
  kit::rw::window_spec s;
  // The title is set only when the current pattern has an entry in data_file_features.
  const int c = p.current_pattern;
  if (c >= 1 && c <= p.data_file_features.size()) s.title = p.data_file_features(c).path.trimmed();
  s.left = left, s.top = top, s.width = width, s.height = height;
  handle = kit::rw::create_window(s);
  return handle;
}
void say(int win, std::string_view line) {
  const std::string l = macros::line_of(std::string(line));
  // A negative handle skips the window, but the line still goes to the log.
  if (win >= 0) kit::rw::write_scroll_line(win, l);
  log_line(l);
}

// The integration's results file (the pattern's name up to its first "."
// and "_INT"), open on unit 33 while the mode runs; empty when it could not
// be opened.
std::string integration_file;
}  // namespace

// ---- Centroid of the framed peak ----

centroid_result centroid_of_frame() {
  // Works on the points inside the drawn X range. A straight background is laid through the
  // averaged ends, the centroid is the mean X weighted by the net intensity, and the width comes
  // from the second moment about it. Each early return leaves r.ok unset, which callers must test
  // before using the rest.
  auto& p = P();
  centroid_result r;
  const int c = p.current_pattern;
  if (c < 1 || c > p.nombre_de_points.size()) return r;
  const int n = p.nombre_de_points(c);
  const float xa = p.axis_x_origin, xb = p.axis_x_end;
  int i1 = 0, i2 = 0;
  // Keeps the first and last index inside the frame, which works for X rising or falling with the
  // index.
  for (int i = 1; i <= n; ++i) {
    const float x = p.X(i, c);
    if (x >= xa && x <= xb) {
      if (i1 == 0) i1 = i;
      i2 = i;
    }
  }
  // Three points, two distinct X at the ends, a maximum and a net sum are needed.
  if (i1 == 0 || i2 - i1 < 2) return r;
  auto x = [&](int i) { return p.X(i, c); };
  auto y = [&](int i) { return p.Y(i, c); };
  // The start value is also the threshold: without a point above it, found stays false. Among
  // equal maxima the first one is kept.
  r.ymax = 1.0e-9f;
  bool found = false;
  for (int i = i1; i <= i2; ++i)
    if (y(i) > r.ymax) r.ymax = y(i), r.xmax = x(i), found = true;
  // Equal X at the two ends would make the slope below divide by zero.
  if (!found || x(i1) == x(i2)) return r;
  r.i1 = i1, r.i2 = i2;
  // Each end is the mean of three points, which lessens the effect of noise on the line. With just
  // three framed points both means use the same ones, so the background is flat.
  r.b1 = (y(i1) + y(i1 + 1) + y(i1 + 2)) / 3.0f;
  r.b2 = (y(i2 - 2) + y(i2 - 1) + y(i2)) / 3.0f;
  r.slope = (r.b1 - r.b2) / (x(i1) - x(i2));
  r.intercept = r.b1 - r.slope * x(i1);
  auto bg = [&](float v) { return r.slope * v + r.intercept; };
  r.bmax = bg(r.xmax);
  // s0 is the net sum and s1 the net sum weighted by X. Net values 1, 2, 1 at X = 10, 11, 12 give
  // 4 and 44, hence a centroid of 11.
  float s0 = 0, s1 = 0;
  for (int i = i1; i <= i2; ++i) {
    const float di = y(i) - bg(x(i));
    s0 += di;
    s1 += x(i) * di;
  }
  if (s0 == 0) return r;
  r.xc = s1 / s0;
  // The pair of framed points that brackets the centroid.
  const bool falling = p.x_space == 3;
  int k = 0;
  // Finds the first point at or past the centroid. With x_space 3 the comparison is reversed, for
  // X that falls as the index grows.
  for (int i = i1; i <= i2; ++i)
    if (falling ? x(i) <= r.xc : x(i) >= r.xc) {
      k = i;
      break;
    }
  // k is 0 when no point was found, and i1 when none stands before it. Either way there is no pair
  // to interpolate between.
  if (k <= i1) return r;
  const float d0 = y(k - 1) - bg(x(k - 1)), d1 = y(k) - bg(x(k));
  // Linear interpolation of the net intensity: with 40 at 10.0, 60 at 10.2 and the centroid at
  // 10.05, it gives 45.
  r.ic = d0 + (r.xc - x(k - 1)) * (d1 - d0) / (x(k) - x(k - 1));
  float s2 = 0;
  r.sum = 0;
  for (int i = i1; i <= i2; ++i) {
    const float di = y(i) - bg(x(i));
    if (y(i) > bg(x(i))) r.sum += y(i);
    s2 += di * (x(i) - r.xc) * (x(i) - r.xc);
  }
  // The width of a Gaussian with the same second moment, about 2.355 times its standard deviation:
  // 0.1 gives 0.235. The absolute value keeps the root defined when negative net values change the
  // sign of the ratio.
  r.fwhm = 2.0f * std::sqrt(2.0f * std::log(2.0f)) * std::sqrt(std::fabs(s2 / s0));
  r.ok = true;
  return r;
}

// Opens the result window before testing r.ok, so a failed measurement is also reported there and
// replaces the earlier result.
void calcul_centroide() {
  auto& p = P();
  const centroid_result r = centroid_of_frame();
  const int win = result_window(p.centroid_window, 0.5, 0.0, 0.5, 0.3);
  if (!r.ok) {
    // A frame of fewer than three points, no point above 1.0E-9, a net sum
    // of zero or a centroid outside the framed points: nothing to measure.
    say(win, "");
    say(win, "=> CENTROID: not defined for the framed points");
    say(win, "   (frame at least three points of a peak above its background)");
    return;
  }
  d::pen(1, d::width_unit::pixels);
  d::colour(green);
  d::line(at(r.xmax, r.bmax), at(r.xmax, r.ymax));
  d::colour(red);
  const float x1 = p.X(r.i1, p.current_pattern), x2 = p.X(r.i2, p.current_pattern);
  d::line(at(x1, r.b1), at(x2, r.b2));
  // r.ic is a net intensity, so the background under the centroid must be added to place the marks
  // on the pattern.
  const float bc = r.slope * r.xc + r.intercept;
  d::line(at(r.xc, bc), at(r.xc, bc + r.ic));
  // The width is drawn at half the net height, centred on the centroid.
  d::line(at(r.xc - r.fwhm / 2, bc + r.ic / 2), at(r.xc + r.fwhm / 2, bc + r.ic / 2));
  say(win, "");
  say(win, "=> CENTROID:");
  say(win, ffmt("(A,F10.4)", "   . position             = ", r.xc));
  say(win, ffmt("(A,F10.0)", "   . intensity            = ", r.ic));
  say(win, ffmt("(A,F10.0)", "   . integrated intensity = ", r.sum));
  say(win, ffmt("(A,F10.4)", "   . estimated FWHM       = ", r.fwhm));
  say(win, "");
  say(win, "=> MAX. INTENSITY:");
  say(win, ffmt("(A,F10.4)", "   . position   = ", r.xmax));
  say(win, ffmt("(A,F10.0)", "   . intensity  = ", r.ymax));
  say(win, ffmt("(A,F10.0)", "   . background = ", r.bmax));
  say(win, ffmt("(A,F10.0)", "   . Int. - BG  = ", r.ymax - r.bmax));
}

// ---- Integration between two clicked points ----

std::string integration_file_name() {
  auto& p = P();
  const int c = p.current_pattern;
  if (c < 1 || c > p.data_file_features.size()) return "vmzr_integration.int";
  const data_file_info& r = p.data_file_features(c);
  // The name is cut at its first dot: "scan.a.xy" gives "scan_INT". A name without a dot falls
  // through to the raw data case or to the fixed name.
  std::string name(r.name.trimmed());
  const auto dot = name.find('.');
  if (dot != std::string::npos) return name.substr(0, dot) + "_INT";
  if (p.raw_data_mode != 0) {
    const std::string extra(r.extra.trimmed());
    const std::size_t sep = extra.find_last_of("/\\");
    // A path that ends with the separator has no last part to use, so the fixed name is returned.
    if (sep != std::string::npos && sep + 1 < extra.size()) return extra.substr(sep + 1) + "_INT";
  }
  return "vmzr_integration.int";
}

// Returns 0 when the file is ready, 1 when it could not be opened and 2 when the header could not
// be written. The folder is put before the name as it is, so it must end with its separator.
int integration_start(const std::string& folder) {
  static const std::string header =
      "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part";
  const std::string path = folder + integration_file_name();
  // Unit 33 may still be connected from an earlier run; it is released before the new file is
  // opened on it.
  unit_close(33);
  integration_file.clear();
  // Opened to append, so earlier results stay and each start adds a new header after them.
  if (!unit_open(33, path, unit_mode::append)) return 1;
  if (!unit_write_line(33, header)) {
    unit_close(33);
    return 2;
  }
  unit_flush(33);
  // Set only after the header has been written, so a name that is not empty means a file that took
  // its first line.
  integration_file = path;
  log_line(header);
  return 0;
}

// Ends the mode: with unit 33 closed, calcul_integration still shows its results but writes no
// more lines. The handle is zeroed so that no later call takes it for an open window.
void integration_end() {
  auto& p = P();
  integration_file.clear();
  unit_close(33);
  if (p.integration_window > 0 && kit::rw::window_exists(p.integration_window)) kit::rw::destroy_window(p.integration_window);
  p.integration_window = 0;
  p.calc_pattern_flag = 0;
}

const std::string& integration_results_file() { return integration_file; }

// Integrates the pattern minus the straight line from yb1 at point i1 to yb2 at point i2, by
// trapezia between neighbouring points. The four arguments may be exchanged in place, so the
// caller gets back i1 below i2, each with its own background.
integration_result integration_between(int& i1, int& i2, float& yb1, float& yb2) {
  auto& p = P();
  integration_result r;
  const int c = p.current_pattern;
  if (c < 1 || c > p.nombre_de_points.size()) return r;
  const int n = p.nombre_de_points(c);
  if (i1 > i2) std::swap(i1, i2), std::swap(yb1, yb2);
  // After the exchange, testing the lower index against 1 and the upper against n covers both. A
  // single point has no width to integrate over.
  if (i1 < 1 || i2 > n || i1 == i2) return r;
  auto x = [&](int i) { return p.X(i, c); };
  auto y = [&](int i) { return p.Y(i, c); };
  const float s = (yb2 - yb1) / (x(i2) - x(i1));
  auto dd = [&](int i) { return y(i) - (yb1 + s * (x(i) - x(i1))); };
  for (int i = i1 + 1; i <= i2; ++i) {
    const float h = x(i) - x(i - 1);
    // One trapezium of net intensity: a step of 0.1 with net values 20 and 30 adds 2.5.
    const float t = h * (dd(i - 1) + dd(i)) / 2.0f;
    // The total is split by the sign of each whole trapezium, so the positive and negative parts
    // add up to it.
    r.integral += t;
    (t >= 0 ? r.positive : r.negative) += t;
  }
  // The error is worked out only when sigY covers all the points of this pattern; otherwise
  // indexing it would run past its end.
  r.with_error = p.sigY_available != 0 && p.sigY.rows() >= n && p.sigY.columns() >= c;
  if (r.with_error) {
    auto sg = [&](int i) { return p.sigY(i, c); };
    const float v1 = sg(i1) * sg(i1), v2 = sg(i2) * sg(i2);
    // Variance of the background at xv, interpolated linearly between the variances of the two end
    // points.
    auto v = [&](float xv) { return v1 + (xv - x(i1)) / (x(i2) - x(i1)) * (v2 - v1); };
    for (int i = i1 + 1; i <= i2; ++i) {
      const float h = x(i) - x(i - 1);
      // Each step combines the variances of its two points and of the background under them. The
      // errors of the steps are then added directly, not in quadrature.
      r.error += h / 2.0f * std::sqrt(sg(i - 1) * sg(i - 1) + sg(i) * sg(i) + v(x(i - 1)) + v(x(i)));
    }
  }
  float s0 = 0, s1 = 0;
  // Starts at the lowest float, so the first point replaces it even when the intensities are
  // negative.
  r.maximum = -3.4028235e38f;
  for (int i = i1; i <= i2; ++i) {
    s0 += dd(i);
    s1 += dd(i) * x(i);
    r.maximum = std::max(r.maximum, y(i));
  }
  // A net sum of zero gives a centroid of 0 instead of a division by zero; the breadth below is
  // guarded the same way.
  r.centroid = s0 != 0 ? s1 / s0 : 0.0f;
  // The width of a rectangle as high as the maximum and with the same area: 50 over 200 gives
  // 0.25.
  r.breadth = r.maximum != 0 ? r.integral / r.maximum : 0.0f;
  r.ok = true;
  return r;
}

void calcul_integration(int& i1, int& i2) {
  auto& p = P();
  // The slot after the last pattern holds the two clicked marks, whose Y values are the background
  // levels. If they are absent, both levels are taken as zero.
  const int m = p.nb_patterns + 1;
  const bool marks = m <= p.nombre_de_points.size() && p.nombre_de_points(m) >= 2 && p.Y.columns() >= m;
  float yb1 = marks ? p.Y(1, m) : 0.0f, yb2 = marks ? p.Y(2, m) : 0.0f;
  // Must be noted before the call, because integration_between puts i1 and i2 in order itself.
  const bool swapped = i1 > i2;
  const integration_result r = integration_between(i1, i2, yb1, yb2);
  if (!r.ok) return;
  if (swapped && marks) {
    // The marks go with their points: the lower index first.
    std::swap(p.X(1, m), p.X(2, m));
    std::swap(p.Y(1, m), p.Y(2, m));
  }
  const int c = p.current_pattern;
  drawing::filled_polygone(c, i2 - i1 + 1, i1, i2, yb1, yb2);
  const int win = result_window(p.integration_window, 0.6, 0.05, 0.35, 0.3);
  const float x1 = p.X(i1, c), x2 = p.X(i2, c), y1 = p.Y(i1, c), y2 = p.Y(i2, c);
  say(win, "");
  say(win, " INTEGRATION:");
  say(win, " ");
  say(win, ffmt("(A,F12.4)", "   . low limit            = ", x1));
  say(win, ffmt("(A,F12.4)", "   . up limit             = ", x2));
  say(win, ffmt("(A,F12.4)", "   . left background      = ", y1));
  say(win, ffmt("(A,F12.4)", "   . right background     = ", y2));
  say(win, ffmt("(A,F12.2)", "   . integrated intensity = ", r.integral));
  // Printed only when the pattern has sigmas; without them the error was not computed.
  if (r.with_error) say(win, ffmt("(A,F12.2)", "                        +/-", r.error));
  say(win, ffmt("(A,F12.2)", "   . positive part        = ", r.positive));
  say(win, ffmt("(A,F12.2)", "   . negative part        = ", r.negative));
  say(win, "");
  say(win, ffmt("(A,F12.2)", "   . Centroid position    = ", r.centroid));
  say(win, "");
  say(win, ffmt("(A,F12.2)", "   . Max. of intensity    = ", r.maximum));
  say(win, "");
  say(win, ffmt("(A,F8.4)", "   . Estimated integral breath = ", r.breadth));
  // The results file of the mode, when it could be opened (unit 33).
  // Each line reaches the disk at once: a closed window loses none.
  if (unit_connected(33)) {
    unit_write_line(33, macros::line_of(ffmt("(5F10.2,3F15.2)", x1, x2, r.centroid, y1, y2, r.integral, r.positive,
                                              r.negative)));
    unit_flush(33);
  }
}

// ---- Crystallinity of a polymer ----

void crystallinity_procedure() {
  auto& p = P();
  p.mode_background = 1;
  p.mode_crystallinity = 1;
  // The other click modes are switched off, so that a click is taken only as a background point.
  // The flags are set before the status and the drawing are renewed.
  p.mode_selected_points = p.mode_integration = p.mode_add_peaks = p.mode_remove_peaks = 0;
  p.click_count = 0;
  new_status();
  drawing::dessin();
  p.peak_list_shown = 0;
  p.background_list = 1;
  log_line("   . background points selection");
}

// Compares the background with the pattern under it, summed over the same points. The rate is 1
// minus their ratio, as a fraction: 300 over 1000 gives 0.70. When it returns false, rate is left
// as it was.
bool crystallinity_of(const float* xb, const float* yb, int nb, const float* x, const float* y, int n, float& rate) {
  if (nb < 2) return false;
  std::vector<float> bx(xb, xb + nb), by(yb, yb + nb);
  // The points may have been clicked in any order, while the interval search needs rising X.
  // Sorting copies leaves the caller's arrays unchanged.
  math::classement_par_ordre_croissant(bx.data(), by.data(), nb);
  double a = 0, t = 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] < bx.front() || x[i] > bx.back()) continue;
    // Both bounds are strict, so a pattern point exactly at the X of a background point is not
    // summed. Two background points at the same X enclose nothing, which keeps the division below
    // from meeting a zero width.
    for (int j = 0; j + 1 < nb; ++j)
      if (bx[static_cast<std::size_t>(j)] < x[i] && x[i] < bx[static_cast<std::size_t>(j + 1)]) {
        // The background at this X by linear interpolation: between (10, 100) and (20, 200), X =
        // 15 gives 150.
        const float b = by[static_cast<std::size_t>(j)] + (x[i] - bx[static_cast<std::size_t>(j)]) *
                                                              (by[static_cast<std::size_t>(j + 1)] - by[static_cast<std::size_t>(j)]) /
                                                              (bx[static_cast<std::size_t>(j + 1)] - bx[static_cast<std::size_t>(j)]);
        a += b;
        t += y[i];
        break;
      }
  }
  // Also the case when no point of the pattern lies between the background points.
  if (t == 0) return false;
  rate = static_cast<float>(1.0 - a / t);
  return true;
}

void crystallinity_rate() {
  auto& p = P();
  // The pattern the user looked at (the current one), under the points of
  // the last slot.
  const int s = p.nb_patterns, c = p.current_pattern;
  float rate = 0;
  // The last slot holds the picked points, so the pattern being measured must come before it.
  bool ok = s >= 1 && s <= p.nombre_de_points.size() && c >= 1 && c < s;
  if (ok) {
    const int nb = p.nombre_de_points(s), n = p.nombre_de_points(c);
    ok = crystallinity_of(p.X.column(s), p.Y.column(s), nb, p.X.column(c), p.Y.column(c), n, rate);
  }
  // Fewer than two points, or no point of the pattern inside their range: no rate.
  const std::string line = ok ? macros::line_of(ffmt("(A,F6.2)", " > Estimated crystallinity rate of polymer: ", rate))
                              : std::string(" > Crystallinity rate not defined: pick at least two background points "
                                            "around the peaks of pattern 1");
  p.message_answer = kit::rw::message_box(line, "");
  // The result is repeated in the list of picked points when that window is still open.
  if (p.picked_background_window > 0 && kit::rw::window_exists(p.picked_background_window))
    kit::rw::write_scroll_line(p.picked_background_window, line);
  // The mode ends even when no rate was found, and before the redraw, so that the drawing reflects
  // it.
  p.mode_crystallinity = 0;
  drawing::dessin();
}

// ---- Linear fit of a microstructure plot ----

void line_fit(const float* x, const float* y, const float* sig, int n, int mwt, float& a0, float& b0, float& siga,
              float& sigb, float& chi2) {
  // Least squares for y = a0 + b0 * x, in passes: the mean X, the slope about that mean, then the
  // residuals. With mwt 0 every point has the same weight and sig is not read.
  auto& p = P();
  // The flags count from 1 while i counts from 0. A point beyond the end of the flag array takes
  // part in the fit.
  auto take = [&](int i) { return i + 1 > p.fit_point.size() || p.fit_point(i + 1) != 0; };
  double s = 0, sx = 0, sy = 0;
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (!take(i)) continue;
    ++m;
    const double w = mwt != 0 ? 1.0 / (static_cast<double>(sig[i]) * sig[i]) : 1.0;
    s += w, sx += w * x[i], sy += w * y[i];
  }
  // Zeroed first, so that too few points or a single X return defined values rather than what the
  // caller had there.
  a0 = b0 = siga = sigb = chi2 = 0;
  if (m < 2 || s == 0) return;
  // Measuring X from its weighted mean lets the slope be found on its own, before the intercept.
  const double sxoss = sx / s;
  double st2 = 0, b = 0;
  for (int i = 0; i < n; ++i) {
    if (!take(i)) continue;
    const double t = mwt != 0 ? (x[i] - sxoss) / sig[i] : x[i] - sxoss;
    st2 += t * t;
    b += mwt != 0 ? t * y[i] / sig[i] : t * y[i];
  }
  // All the points taken share one X, so no slope can be found.
  if (st2 == 0) return;
  b /= st2;
  // For (0, 1), (1, 3) and (2, 5) the sums are s = 3, sx = 3, sy = 9 and st2 = 2, which give b = 2
  // and a = (9 - 3 * 2) / 3 = 1.
  const double a = (sy - sx * b) / s;
  double sa = std::sqrt((1.0 + sx * sx / (s * st2)) / s), sb = std::sqrt(1.0 / st2);
  double c2 = 0;
  for (int i = 0; i < n; ++i) {
    if (!take(i)) continue;
    const double r = mwt != 0 ? (y[i] - a - b * x[i]) / sig[i] : y[i] - a - b * x[i];
    c2 += r * r;
  }
  // Without sigmas the scatter of the points about the line sets the scale of the two errors. Two
  // points fix the line exactly and leave nothing to estimate it from, hence m > 2.
  if (mwt == 0 && m > 2) {
    const double f = std::sqrt(c2 / (m - 2));
    sa *= f, sb *= f;
  }
  a0 = static_cast<float>(a), b0 = static_cast<float>(b);
  siga = static_cast<float>(sa), sigb = static_cast<float>(sb), chi2 = static_cast<float>(c2);
}

// Note the order of the arguments: the slope b0 comes first. The window shows it as a, and the
// intercept a0 as b.
void affichage_info_linear_fit(float b0, float a0, float chi2) {
  auto& p = P();
  // An open window is kept and added to, so earlier fits stay readable; the mouse handler is
  // attached only when a new one is created.
  if (p.linear_fit_window <= 0 || !kit::rw::window_exists(p.linear_fit_window)) {
    kit::rw::window_spec s;
    s.title = " ";
    s.font = kit::rw::select_font(kit::rw::font_spec{"Courier", 8});
    p.linear_fit_window = kit::rw::create_window(s);
    // Text marked with the mouse goes to the clipboard as soon as the handler runs, and the mark
    // is then removed.
    kit::rw::capture_mouse_events(p.linear_fit_window, [](int, int, int, int win) {
      kit::rw::copy_to_clipboard(kit::rw::marked_text(win));
      kit::rw::cancel_drag_mark(win);
    }, kit::rw::mouse_text_mark);
  }
  const int w = p.linear_fit_window;
  auto put = [&](const std::string& l) { kit::rw::write_scroll_line(w, macros::line_of(l)); };
  put(" ");
  put(" Microstructural data: linear fit");
  put(" --------------------------------");
  put(" ");
  put("    Data file: " + std::string(p.plot_file_name.trimmed()));
  put(" ");
  put("      y = a.x + b");
  put(" ");
  put(ffmt("(A,F10.5)", "      a = ", b0));
  put(ffmt("(A,F10.5)", "      b = ", a0));
  put(" ");
  put(ffmt("(A,F10.6)", "   Chi2 = ", chi2));
  put(" ");
  if (p.ass_plot != 0) {
    put("    Apparent size and apparent strains are calculated from the Halder-Wagner approximation:");
    put("    beta_f_star**2 = beta_f_star/app_size + 0.25*(app_strain*d_star)**2");
    put(" ");
    // A slope below eps, negative ones included, gives no size and would make the division
    // meaningless. A slope of 2.5 gives 400.
    if (b0 < p.eps)
      put(" ===> Apparent size is not calculated: no size broadening");
    else
      put(ffmt("(A,F8.2)", " ===> Apparent size (A) = 1000./a   : ", 1000.0f / b0));
    // The test also keeps a negative intercept away from the square root. An intercept of 4 gives
    // a strain of 4 E-04.
    if (a0 < p.eps)
      put(" ===> Apparent strain   = 2.sqrt(b) : not calculated !");
    else
      put(ffmt("(A,F8.2,A)", " ===> Apparent strain   = 2.sqrt(b) : ", 2.0f * std::sqrt(a0), " E-04"));
    put(" ");
  }
}

void linear_fit() {
  auto& p = P();
  if (p.nb_patterns == 0) return;
  const int c = p.current_pattern;
  if (c < 1 || c > p.nombre_de_points.size()) return;
  const int n = p.nombre_de_points(c);
  // New flags start at 1, so points not yet chosen take part, while choices made earlier are kept.
  if (p.fit_point.size() < n) p.fit_point.v.resize(static_cast<std::size_t>(n), 1);
  int all = 0;
  dialogs::fit_all_points_dialog_box(all);
  if (all == 1)
    for (int i = 1; i <= n; ++i) p.fit_point(i) = 1;
  else
    dialogs::fit_points_dialog_box();
  std::vector<float> x(p.X.column(c), p.X.column(c) + n), y(p.Y.column(c), p.Y.column(c) + n);
  std::vector<float> sig(static_cast<std::size_t>(n), 0.0f);
  float a0 = 0, b0 = 0, siga = 0, sigb = 0, chi2 = 0;
  // The sigmas are all zero, which is allowed only because mwt is 0: line_fit then does not divide
  // by them.
  line_fit(x.data(), y.data(), sig.data(), n, 0, a0, b0, siga, sigb, chi2);
  affichage_info_linear_fit(b0, a0, chi2);
  // The line as the calculated curve, one more point than the pattern: the
  // line's value at X = 0, where the plot reads the intercept.
  const int r = p.nb_patterns + 1;
  // The line needs a free slot and n + 1 rows. Without them the fit is still shown in its window,
  // but no line is drawn.
  if (r > p.nombre_de_points.size() || p.X.rows() < n + 1 || p.X.columns() < r) return;
  p.calc_pattern_flag = 1;
  p.nombre_de_points(r) = n + 1;
  for (int k = 1; k <= n; ++k) {
    p.X(k, r) = p.X(k, c);
    p.Y(k, r) = b0 * p.X(k, c) + a0;
  }
  p.X(n + 1, r) = 0.0f;
  p.Y(n + 1, r) = a0;
  // Read before the features of the pattern itself are replaced below, so the line gets the pen
  // width the pattern had.
  const int pen = p.pattern_features(c).pen_width;
  p.pattern_features(r) = plot_features{255, p.pattern_features_in_setting_file(4).marker, 0.0f, 1, pen};
  if (c <= p.MIC_pattern_features.size()) p.pattern_features(c) = p.MIC_pattern_features(c);
  p.trace_pattern(r) = 1;
  p.data_file_features(r).name = "linear fit";
  p.linear_fit_shown = 1;
  drawing::draw_patterns_over(1, r);
}

}  // namespace vexmira::treatment
