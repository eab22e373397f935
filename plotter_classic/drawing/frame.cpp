// The graduations of both axes (and with them the axis mapping) and the
// frame with its ticks, grid and labels.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::drawing {
namespace d = kit::draw;

namespace {
// The range scaled by ten until the rough step is at least 10; c scalings.
// A range the caller did not order (or not finite) is taken as 0..1, and the
// scaling stops after 60 steps, so the loop always ends.
void nice_step(float& min, float& max, float& step, int& k, int& c) {
  // The negated test also catches a NaN bound. Both bounds are references, so the caller's copies
  // are replaced here and scaled below, and the first graduation and the count are then worked out
  // in the scaled range.
  if (!(max > min) || !std::isfinite(min) || !std::isfinite(max)) min = 0, max = 1;
  c = 0;
  step = 0.1f * (max - min);
  k = static_cast<int>(std::trunc(std::log10(step)));
  // For 0..2.5 the rough step 0.25 gives k = 0. Two scalings turn the range into 0..250 and the
  // step into 25, so k = 1 and c = 2, which the caller uses to undo the scaling.
  while (k < 1 && c < 60) {
    ++c;
    min *= 10, max *= 10;
    step = 0.1f * (max - min);
    k = static_cast<int>(std::trunc(std::log10(step)));
  }
}
float ten_to(int k) { return static_cast<float>(std::pow(10.0, k)); }
// Rounds up to a multiple of p: a step of 25 with p = 10 gives q = 2.5, then 3, hence 30. A
// quotient within eps of its whole part stays there, so rounding noise does not add a whole p.
float round_step(float step, float p) {
  const float q = step / p;
  float r = std::trunc(q);
  if (std::fabs(r - q) > vexmira_params.eps) r += 1;
  return p * r;
}
// The smallest n whose graduation reaches max. A graduation exactly on max ends the count, a first
// one already at max or beyond gives 0, and the cap of 1000 bounds the loop when the step is tiny.
int count_to(float first, float step, float max) {
  int n = 0;
  while (first + static_cast<float>(n) * step < max && n < 1000) ++n;
  return n;
}
}  // namespace

// For 0..2.5, scaled to 0..250, the step is 30 and the first graduation 0. Since 8 * 30 = 240 is
// still below 250, n = 9 and the last is 270. Divided by 100 these become 0.3, 0 and 2.7.
void graduations_automatiques(float min, float max, float& step, int& n, float& first, float& last) {
  int k = 0, c = 0;
  nice_step(min, max, step, k, c);
  const float p = ten_to(k);
  step = round_step(step, p);
  // floor rather than trunc, so that a negative min is also rounded downwards. The result is a
  // multiple of p, not necessarily of the step: 37 with p = 10 starts at 30.
  first = p * std::floor(min / p);
  n = count_to(first, step, max);
  last = first + static_cast<float>(n) * step;
  if (c > 0) {
    const float s = ten_to(c);
    step /= s, first /= s, last /= s;
  }
}

void new_graduations_automatiques(float min, float max, float& step, int& n, float first, float& last) {
  int k = 0, c = 0;
  nice_step(min, max, step, k, c);
  const float s = ten_to(c);
  // The given first graduation is in the caller's units and must follow the scaling of min and max
  // before it is compared with max.
  first *= s;
  step = round_step(step, ten_to(k));
  // Two intervals fewer than the count that reaches max: from 0 over 0..250 the count is 9, n is 7
  // and the last graduation 210. A first graduation close to max makes n negative, which
  // new_trace_cadre takes as 0.
  n = count_to(first, step, max) - 2;
  last = first + static_cast<float>(n) * step;
  if (c > 0) step /= s, last /= s;
}

namespace {
// The references let graduate() write its results straight into the settings of one axis; lo, hi
// and length are plain inputs. The struct is filled by position, so a change of member order must
// be made in both lists of new_graduations() too.
struct axis_fields {
  int &auto_intervals, &nb, &auto_first, &auto_last;
  float &given_first, &given_last, &first, &last, &step, &origin, &end, &scale;
  float lo, hi, length;
};
void graduate(axis_fields a) {
  // Fewer than one interval cannot be divided, so the axis is switched to automatic, and the
  // switch is written back to the setting.
  if (a.auto_intervals == 1 || a.nb < 1) {
    a.auto_intervals = 1;
    if (a.auto_first == 1 && a.auto_last == 1) {
      graduations_automatiques(a.lo, a.hi, a.step, a.nb, a.first, a.last);
    } else if (a.auto_first == 0) {
      a.first = a.given_first;
      new_graduations_automatiques(a.lo, a.hi, a.step, a.nb, a.given_first, a.last);
    } else {
      // First computed, last given: the count from the first graduation of
      // the previous redraw; the last one found goes to the given field.
      new_graduations_automatiques(a.lo, a.hi, a.step, a.nb, a.first, a.given_last);
    }
  } else {
    const float f = a.auto_first == 1 ? a.lo : a.given_first;
    const float l = a.auto_last == 1 ? a.hi : a.given_last;
    a.first = f, a.last = l;
    // nb is at least 1 here, because smaller values took the automatic branch.
    a.step = (l - f) / static_cast<float>(a.nb);
  }
  // An automatic end of the axis moves out to its graduation, a given one keeps the plot window:
  // 0..250 with both ends automatic becomes an axis of 0..270.
  a.origin = a.auto_first == 1 ? a.first : a.lo;
  a.end = a.auto_last == 1 ? a.last : a.hi;
  // A frame without width cannot map, nor one whose span overflows (a given
  // first graduation near the largest real): the plot window's ends instead.
  if (!(a.end > a.origin) || !std::isfinite(a.end - a.origin)) a.origin = a.lo, a.end = a.hi;
  // Comes after the fallback above, so that the scale belongs to the ends finally kept.
  a.scale = a.length / (a.end - a.origin);
}
}  // namespace

void new_graduations() {
  auto& p = vexmira_params;
  graduate({auto_x_intervals, nb_x_major_intervals, p.auto_first_x_graduation, p.auto_last_x_graduation,
            p.first_x_graduation, p.last_x_graduation, x_first_graduation, x_last_graduation, p.x_graduation_step,
            p.axis_x_origin, p.axis_x_end, p.x_scale, p.plot_x_min, p.plot_x_max, p.frame_width});
  graduate({auto_y_intervals, nb_y_major_intervals, p.auto_first_y_graduation, p.auto_last_y_graduation,
            p.first_y_graduation, p.last_y_graduation, y_first_graduation, p.y_last_graduation, p.y_graduation_step,
            axis_y_origin, p.axis_y_end, p.y_scale, p.plot_y_min, p.plot_y_max, p.frame_height});
}

std::vector<std::string> graduation_labels(float first, float step, int n) {
  // The largest number of decimals that a graduation needs is used for the whole axis, so the
  // labels agree. There are n + 1 labels, one for each end and each graduation between.
  int decimals = 0;
  for (int k = 0; k <= n; ++k)
    decimals = std::max(decimals, macros::determ_format(first + static_cast<float>(k) * step, 4));
  std::vector<std::string> out;
  for (int k = 0; k <= n; ++k) {
    const float g = first + static_cast<float>(k) * step;
    const std::string desc = macros::format_ecriture(g, decimals);
    // An integer descriptor has to be given an integer, so the value is converted first; the other
    // descriptors take the real as it is.
    std::string t = desc[1] == 'I' ? macros::line_of(ffmt(desc, static_cast<int>(std::trunc(g)))) : macros::line_of(ffmt(desc, g));
    t = macros::left_adjusted(t);
    if (t.size() > 16) t.resize(16);
    out.push_back(std::string(trim_right(t)));
  }
  return out;
}

namespace {
double mean_size() {
  const d::size s = d::target_size(d::selected());
  return 0.5 * (s.width + s.height);
}
// The thickness counts thousandths of the mean target size, so lines keep their proportion on
// screen and printer: 2 on a target of 1000 by 600 gives 0.001 * 2 * 800 = 1.6 pixels.
void thick_pen(int thickness) { d::pen(0.001 * thickness * mean_size(), d::width_unit::pixels); }
// The width of a label in the font selected, measured on the target (the
// screen and the printer alike), as a fraction of the target's width.
double label_width(const std::string& s) {
  // Measures in the font already selected, so use_font() must come first. The left and top
  // alignment stays set afterwards.
  d::text_style st = d::font();
  st.justify = 'L', st.vertical = 'T';
  d::font(st);
  return d::text_extent(s).width;
}
}  // namespace

void new_trace_cadre() {
  auto& p = vexmira_params;
  const float l = p.frame_left, r = p.frame_right, t = p.frame_top, b = p.frame_bottom;
  d::colour(frame_colour);
  d::text_background(p.plot_background_colour, false);
  if (p.frame_line_thickness != 0) {
    thick_pen(p.frame_line_thickness);
    if (p.draw_top_x_line != 0) d::line({l, t}, {r, t});
    if (p.draw_right_y_line != 0) d::line({r, t}, {r, b});
    if (p.draw_bottom_x_line != 0) d::line({l, b}, {r, b});
    if (p.draw_left_y_line != 0) d::line({l, t}, {l, b});
  }
  // With both ends automatic the axis runs from the first to the last graduation, so these divide
  // the frame evenly. Otherwise they are placed by value relative to the plot window.
  const bool x_auto_ends = p.auto_first_x_graduation == 1 && p.auto_last_x_graduation == 1;
  const bool y_auto_ends = p.auto_first_y_graduation == 1 && p.auto_last_y_graduation == 1;
  const int nx = std::max(0, nb_x_major_intervals), ny = std::max(0, nb_y_major_intervals);
  auto ox = [&](int k) {
    return x_auto_ends ? k * p.frame_width / std::max(1, nx)
                       : (x_first_graduation + k * p.x_graduation_step - p.plot_x_min) / p.plot_x_span * p.frame_width;
  };
  auto oy = [&](int k) {
    return y_auto_ends ? k * p.frame_height / std::max(1, ny)
                       : (y_first_graduation + k * p.y_graduation_step - p.plot_y_min) / p.plot_y_span * p.frame_height;
  };
  auto put_text = [](double x, double y, const std::string& s, int colour) {
    d::colour(colour);
    d::text_style st = d::font();
    st.justify = 'L', st.vertical = 'T';
    d::font(st);
    d::text({x, y}, s);
  };
  // X axis.
  const std::vector<std::string> xl = graduation_labels(x_first_graduation, p.x_graduation_step, nx);
  // Also defined when nx is 0, since ox() divides by at least 1.
  const double xspacing = ox(1) - ox(0);
  const int mx = std::max(1, nb_x_minor_intervals);
  for (int k = 0; k <= nx; ++k) {
    const double x = l + ox(k);
    // Set again for each graduation, because put_text() leaves the label colour selected.
    d::colour(frame_colour);
    if (major_x_tick_thickness != 0) {
      thick_pen(major_x_tick_thickness);
      const double len = 0.0025 * major_x_tick_length;
      if (p.x_grid == 1) {
        // A grid line spans the whole frame and takes the place of the major ticks. Vertical
        // coordinates grow downwards, so b - frame_height is the top.
        d::line({x, b}, {x, b - p.frame_height});
      } else {
        if (p.draw_bottom_x_line != 0) d::line({x, b}, {x, b - len});
        if (p.draw_top_x_line != 0) d::line({x, t}, {x, t + len});
      }
    }
    // Minor ticks are laid backwards from graduation k towards k - 1, so the first graduation has
    // none. With mx = 5 and a spacing of 0.1 they stand 0.02, 0.04, 0.06 and 0.08 before x.
    if (mx != 1 && k > 0 && minor_x_tick_thickness != 0) {
      thick_pen(minor_x_tick_thickness);
      const double len = 0.0025 * minor_x_tick_length;
      for (int j = 1; j < mx; ++j) {
        const double xm = x - (static_cast<double>(j) / mx) * xspacing;
        if (p.draw_bottom_x_line != 0) d::line({xm, b}, {xm, b - len});
        if (p.draw_top_x_line != 0) d::line({xm, t}, {xm, t + len});
      }
    }
    if (p.write_x_graduations != 0) {
      use_font(p.x_graduation_font, 0);
      const std::string& s = xl[static_cast<std::size_t>(k)];
      put_text(x - 0.5 * label_width(s), b + 0.02, s, x_graduation_colour);
    }
  }
  // Y axis.
  const std::vector<std::string> yl = graduation_labels(y_first_graduation, p.y_graduation_step, ny);
  const double yspacing = oy(1) - oy(0);
  const int my = std::max(1, nb_y_minor_intervals);
  for (int k = 0; k <= ny; ++k) {
    const double y = b - oy(k);
    const float g = y_first_graduation + static_cast<float>(k) * p.y_graduation_step;
    // Hiding negative graduations drops their labels; the ticks and grid lines below are still
    // drawn.
    if (p.write_y_graduations != 0 && !(g < 0 && p.write_Y_negative_graduations == 0)) {
      use_font(p.y_graduation_font, 0);
      const std::string& s = yl[static_cast<std::size_t>(k)];
      // Subtracting the width ends labels of different lengths at the same distance, 0.01, from
      // the left side of the frame.
      put_text(l - 0.01 - label_width(s), y - 0.015, s, y_graduation_colour);
    }
    d::colour(frame_colour);
    if (major_y_tick_thickness != 0) {
      thick_pen(major_y_tick_thickness);
      const double len = 0.0025 * major_y_tick_length;
      if (p.y_grid == 1) {
        d::line({l, y}, {l + p.frame_width, y});
      } else {
        if (p.draw_left_y_line != 0) d::line({l, y}, {l + len, y});
        if (p.draw_right_y_line != 0) d::line({r, y}, {r - len, y});
      }
    }
    if (my != 1 && k > 0 && minor_y_tick_thickness != 0) {
      thick_pen(minor_y_tick_thickness);
      const double len = 0.0025 * minor_y_tick_length;
      for (int j = 1; j < my; ++j) {
        const double ym = b - (oy(k) - (static_cast<double>(j) / my) * yspacing);
        if (p.draw_left_y_line != 0) d::line({l, ym}, {l + len, ym});
        if (p.draw_right_y_line != 0) d::line({r, ym}, {r - len, ym});
      }
    }
  }
}

}  // namespace vexmira::drawing
