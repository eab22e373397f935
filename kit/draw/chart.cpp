/*
 * Draws two-dimensional charts, contour maps and simple 3D views through the kit's draw calls, all
 * placed by one shared frame. begin stores the frame, and the later calls read it from the same
 * state, so it must come first. Data are drawn in the frame's units, while axes, titles, labels,
 * legend, keys and 3D views are drawn in fractions of the whole target, and the frame's units are
 * put back before each returns. The axes record the room their numbers took, and the axis labels
 * use that to stay clear of them. Contour lines, bands and surfaces are first computed as plain
 * points from the grid and then painted.
 */
#include "kit/draw/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numeric>

namespace kit::chart {
namespace {

constexpr double pi = 3.14159265358979323846;

struct state {
  frame f;
  double y_numbers_width = 0;  // fraction of the target: the widest Y number last drawn
  // Fraction of the target's height taken by the tick length, the gap and the X numbers; x_label
  // stays below it.
  double x_numbers_height = 0;
};
// The single state behind every call here, built on first use. It is not kept per target, so after
// selecting another target begin has to be called again before drawing on it.
state& st() {
  static state s;
  return s;
}

// The frame's area and units on the selected target.
void in_frame() {
  const frame& f = st().f;
  draw::area(f.x1, f.y1, f.x2, f.y2);
  draw::units(f.xmin, f.ymin, f.xmax, f.ymax);
}
// The whole target in fractions, y up.
void on_surface() {
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1, 1);
}

// The tick steps of a decade: 1, 2, 2.5 and 5 times a power of ten.
constexpr double step_mantissas[] = {1, 2, 2.5, 5};
double nth_step(int n) {  // n: 4 per decade, n = 0 is 1
  // Integer division rounds towards zero, so negative n needs its own formula to round down. For n
  // = -1 the decade is -1 and the index 3, giving 0.5; for n = -4 the decade is still -1 with
  // index 0, giving 0.1; n = -5 moves on to 0.05.
  const int decade = n >= 0 ? n / 4 : -((-n + 3) / 4);
  return step_mantissas[n - 4 * decade] * std::pow(10.0, decade);
}
// Counts the multiples of step in lo..hi. The small tolerance keeps an end that rounding has
// pushed just off a multiple: 0 to 10 by 2.5 gives 4 - 0 + 1 = 5.
int ticks_inside(double lo, double hi, double step) {
  const double eps = 1e-9 * step;
  return static_cast<int>(std::floor((hi + eps) / step) - std::ceil((lo - eps) / step)) + 1;
}

}  // namespace

// TICKS

ticks choose_ticks(double a, double b, int target) {
  ticks t;
  if (!std::isfinite(a) || !std::isfinite(b)) return t;
  double lo = std::min(a, b), hi = std::max(a, b);
  // An axis of practically no length is widened, since the logarithm below needs a positive span:
  // 5..5 becomes 4.5..5.5, and 0..0 becomes -1..1.
  if (hi - lo <= 1e-12 * std::max(std::abs(lo), std::abs(hi))) {
    const double d = lo == 0 ? 1 : 0.1 * std::abs(lo);
    lo -= d, hi += d;
  }
  // The smallest step that keeps within the intervals wanted, then smaller
  // ones while fewer than five ticks fall on the axis.
  const int intervals = std::clamp(target, 4, 9);
  const double raw = (hi - lo) / intervals;
  // Starts a full decade below the power of ten under raw, so the search only has to climb. For
  // 0..9 with four intervals raw is 2.25 and the climb stops at 2.5; that yields only 0, 2.5, 5
  // and 7.5, so the second loop goes back to 2, which yields five ticks.
  int n = 4 * static_cast<int>(std::floor(std::log10(raw))) - 4;
  while (nth_step(n) < raw * (1 - 1e-9)) ++n;
  while (ticks_inside(lo, hi, nth_step(n)) < 5) --n;
  t.step = nth_step(n);
  const double eps = 1e-9 * t.step;
  // Each value is a whole multiple of the step rather than a running sum, so rounding does not
  // build up along the axis. A value within the tolerance of zero, or a negative zero, becomes
  // plain 0, which axis later looks for by equality.
  for (double k = std::ceil((lo - eps) / t.step); k * t.step <= hi + eps; k += 1) {
    double v = k * t.step;
    if (std::abs(v) < eps) v = 0;
    t.values.push_back(v);
  }
  const double big = std::max(std::abs(lo), std::abs(hi));
  t.scientific = big >= 1e6 || t.step < 1e-4;
  // Decimals enough for the step (2.5 needs one more than its power of ten).
  auto decimals_of = [&](double step) {
    // The 1e-9 keeps steps such as 0.001 in their own decade when the logarithm comes out a hair
    // low. Step 0.02 gives 2 decimals; 0.25 starts with 1, but 2.5 is not whole, so it gets 2.
    int d = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    if (std::abs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6) ++d;
    return d;
  };
  if (t.scientific) {
    // With an exponent the decimals belong to the mantissa, so the step is first scaled by the
    // largest end of the axis. With an end at 2e6 and a step of 5e5 the scaled step is 0.5, hence
    // one decimal, as in 1.5E+06.
    const int e = static_cast<int>(std::floor(std::log10(big)));
    t.decimals = decimals_of(t.step / std::pow(10.0, e));
  } else {
    t.decimals = decimals_of(t.step);
  }
  return t;
}

std::string tick_text(double v, const ticks& t) {
  char b[48];
  if (t.scientific) {
    if (v == 0) return "0";
    std::snprintf(b, sizeof b, "%.*E", t.decimals, v);
  } else {
    std::snprintf(b, sizeof b, "%.*f", t.decimals, v);
  }
  std::string s = b;
  // A text made only of minus, zeros and point is a value that rounded to zero. It loses its sign,
  // so -0.00 becomes 0.00, and with no decimals it is just 0. Scientific texts hold an E and do
  // not match.
  if (s.find_first_not_of("-0.") == std::string::npos) s = t.decimals > 0 && !t.scientific ? s.substr(s[0] == '-') : "0";
  return s;
}

// FRAME

void begin(const frame& f) {
  st().f = f;
  in_frame();
  // A negative fill colour means no background. The rectangle is given in data units, so it covers
  // the frame whatever its limits are.
  if (f.fill >= 0) {
    draw::colour(f.fill);
    draw::fill(draw::fill_kind::solid);
    draw::rect({f.xmin, f.ymin}, {f.xmax, f.ymax});
  }
  // Outline is the fill mode left for all later drawing; the functions that switch to solid put it
  // back in the same way.
  draw::fill(draw::fill_kind::outline);
  if (f.border) {
    draw::colour(f.border_colour);
    draw::pen(1.5);
    draw::rect({f.xmin, f.ymin}, {f.xmax, f.ymax});
    draw::pen(1);
  }
  if (!f.title.empty() && f.title_justify != 'N') {
    on_surface();
    draw::text_style s = f.title_font;
    s.justify = f.title_justify;
    s.vertical = 'B';
    draw::font(s);
    draw::colour(f.title_colour);
    const double x = f.title_justify == 'L' ? f.x1 : f.title_justify == 'R' ? f.x2 : 0.5 * (f.x1 + f.x2);
    // The title stands on a baseline just above the frame, held at 0.99 when the frame reaches the
    // top of the target.
    draw::text({x, std::min(0.99, f.y2 + 0.025)}, f.title);
    in_frame();
  }
}
const frame& current() { return st().f; }

// Linear map from data units to fractions of the target. Reversed limits work, because both
// differences change sign together, but xmin and xmax, and ymin and ymax, must differ. With x1 =
// 0.1, x2 = 0.9 and limits 0..10, x = 5 lands at 0.5.
point to_fractions(point p) {
  const frame& f = st().f;
  return {f.x1 + (p.x - f.xmin) / (f.xmax - f.xmin) * (f.x2 - f.x1), f.y1 + (p.y - f.ymin) / (f.ymax - f.ymin) * (f.y2 - f.y1)};
}
// The inverse of to_fractions; here it is the area of the frame that must have a width and a
// height.
point from_fractions(point q) {
  const frame& f = st().f;
  return {f.xmin + (q.x - f.x1) / (f.x2 - f.x1) * (f.xmax - f.xmin), f.ymin + (q.y - f.y1) / (f.y2 - f.y1) * (f.ymax - f.ymin)};
}

// AXES

namespace {
// Draws one axis and returns the ticks it used. Both directions share this code, with is_x
// choosing the limits, the edge and which coordinate varies.
ticks axis(bool is_x, const axis_style& s) {
  const frame& f = st().f;
  ticks t = is_x ? choose_ticks(f.xmin, f.xmax, s.target) : choose_ticks(f.ymin, f.ymax, s.target);
  // The caller's ticks replace the values only. Step, decimals and notation still come from the
  // automatic choice, so minor ticks and number texts follow that step. Values beyond the limits
  // are dropped.
  if (!s.user_ticks.empty()) {
    t.values.clear();
    const double lo = is_x ? std::min(f.xmin, f.xmax) : std::min(f.ymin, f.ymax), hi = is_x ? std::max(f.xmin, f.xmax) : std::max(f.ymin, f.ymax);
    for (double v : s.user_ticks)
      if (v >= lo - 1e-9 * (hi - lo) && v <= hi + 1e-9 * (hi - lo)) t.values.push_back(v);
  }
  on_surface();
  const draw::size z = draw::target_size(draw::selected());
  const double w = std::max(1, z.width), h = std::max(1, z.height);
  // Tick length: 1 % of the mean size, in fractions of each axis.
  const double len_px = 0.01 * 0.5 * (w + h), lx = len_px / w, ly = len_px / h;
  const double edge = is_x ? (s.other_side ? f.y2 : f.y1) : (s.other_side ? f.x2 : f.x1);
  // Ticks point into the frame and numbers go the opposite way, so this one sign serves all four
  // sides: +1 from the bottom or left, -1 from the top or right.
  const double inward = s.other_side ? -1 : 1;
  auto pos = [&](double v) { return is_x ? to_fractions({v, f.ymin}).x : to_fractions({f.xmin, v}).y; };
  draw::pen(1);
  // Grid and ticks.
  for (double v : t.values) {
    const double p = pos(v);
    if (s.grid) {
      draw::colour(s.grid_colour);
      if (is_x) draw::line({p, f.y1}, {p, f.y2});
      else draw::line({f.x1, p}, {f.x2, p});
    }
    draw::colour(s.colour);
    if (is_x) draw::line({p, edge}, {p, edge + inward * ly});
    else draw::line({edge, p}, {edge + inward * lx, p});
  }
  // Minor ticks are half as long and run over all multiples of step / minor, including the places
  // of the main ticks. With step 2 and minor 4 they come every 0.5. The loop above has already
  // selected the axis colour, which is why at least one main tick is required.
  if (s.minor > 1 && t.values.size() >= 1) {
    const double step = t.step / s.minor;
    const double lo = is_x ? std::min(f.xmin, f.xmax) : std::min(f.ymin, f.ymax), hi = is_x ? std::max(f.xmin, f.xmax) : std::max(f.ymin, f.ymax);
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + 1e-9 * step; k += 1) {
      const double p = pos(k * step);
      if (is_x) draw::line({p, edge}, {p, edge + inward * 0.5 * ly});
      else draw::line({edge, p}, {edge + inward * 0.5 * lx, p});
    }
  }
  if (!s.numbers || t.values.empty()) {
    in_frame();
    return t;
  }
  draw::text_style font = s.font;
  font.angle = s.number_angle;
  if (is_x) {
    // Slanted numbers are anchored by the end nearest the axis, so that the text leads away from
    // its tick instead of being centred across it.
    font.justify = s.number_angle == 0 ? 'C' : s.number_angle > 0 ? 'R' : 'L';
    font.vertical = s.other_side ? 'B' : 'T';
    if (s.number_angle != 0) font.vertical = 'M';
  } else {
    font.justify = s.other_side ? 'L' : 'R';
    font.vertical = 'M';
  }
  draw::font(font);
  // Thin the numbers until neighbours keep a gap of one character.
  std::vector<std::string> texts;
  double widest = 0, tallest = 0;
  for (double v : t.values) {
    texts.push_back(tick_text(v, t));
    const draw::extent e = draw::text_extent(texts.back());
    const double a = s.number_angle * pi / 180;
    // Size of the box around the turned text. A text of 40 by 10 pixels at 90 degrees becomes 10
    // wide and 40 high.
    widest = std::max(widest, std::abs(e.width_px * std::cos(a)) + std::abs(e.height_px * std::sin(a)));
    tallest = std::max(tallest, std::abs(e.width_px * std::sin(a)) + std::abs(e.height_px * std::cos(a)));
  }
  // The first two ticks stand for the spacing of all. A lone tick gets a huge spacing, so its
  // number is always shown.
  const double spacing_px = t.values.size() > 1 ? std::abs(pos(t.values[1]) - pos(t.values[0])) * (is_x ? w : h) : 1e9;
  const double need_px = (is_x ? widest : tallest) + (is_x ? 0.6 * tallest : 0.3 * tallest);
  // Shows one number in every so many ticks: needing 70 pixels at a spacing of 30 gives ceil(2.33)
  // = 3.
  const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(need_px / std::max(1e-9, spacing_px))));
  // Keep zero (or the first tick) among the numbers shown.
  std::size_t anchor = 0;
  for (std::size_t i = 0; i < t.values.size(); ++i)
    if (t.values[i] == 0) anchor = i;
  draw::colour(s.colour);
  const double gap = 0.6 * len_px;
  for (std::size_t i = 0; i < t.values.size(); ++i) {
    // Adding a multiple of every keeps the unsigned difference from wrapping below zero without
    // changing the remainder. With 11 ticks, every = 3 and the anchor at 5, the numbers shown are
    // those at 2, 5 and 8.
    if ((i + t.values.size() * every - anchor) % every) continue;
    const double p = pos(t.values[i]);
    if (is_x) draw::text({p, edge - inward * (ly + gap / h)}, texts[i]);
    else draw::text({edge - inward * (lx + gap / w), p}, texts[i]);
  }
  // Kept for x_label and y_label, so an axis has to be drawn before its label. The last axis drawn
  // with numbers decides, on whichever side it stood; one without numbers returns earlier and
  // leaves the measure as it was.
  if (is_x) st().x_numbers_height = (tallest + gap) / h + ly;
  else st().y_numbers_width = (widest + gap) / w + lx;
  in_frame();
  return t;
}
}  // namespace

ticks x_axis(const axis_style& s) { return axis(true, s); }
ticks y_axis(const axis_style& s) { return axis(false, s); }

void x_label(std::string_view text, double position, std::string_view code, rgb colour) {
  const frame& f = st().f;
  on_surface();
  draw::text_style s{102, 0.011, 0.032, 0, 0, 0, 'C', 'T'};
  // Only the first letter counts, and anything but L or R means centred. It sets how the text
  // hangs on its point; position, from 0 to 1 along the axis, sets where that point is.
  s.justify = code.empty() ? 'C' : code[0];
  if (s.justify != 'L' && s.justify != 'R') s.justify = 'C';
  draw::font(s);
  draw::colour(colour);
  const double x = f.x1 + std::clamp(position, 0.0, 1.0) * (f.x2 - f.x1);
  draw::text({x, f.y1 - st().x_numbers_height - 0.015}, text);
  in_frame();
}

void y_label(std::string_view text, std::string_view code, rgb colour) {
  // The first letter of the code places the label (T top, B bottom, otherwise the middle) and the
  // second orients it (V stacked, R reading downwards, otherwise reading upwards). A shorter code,
  // or two dashes, draws nothing.
  if (code.size() < 2 || code == "--") return;
  const frame& f = st().f;
  on_surface();
  const double y = code[0] == 'T' ? f.y2 : code[0] == 'B' ? f.y1 : 0.5 * (f.y1 + f.y2);
  const double x = f.x1 - st().y_numbers_width - 0.015;
  draw::text_style s{102, 0.011, 0.032, 0, 0, 0, 'C', 'B'};
  draw::colour(colour);
  if (code[1] == 'V') {
    // Letters one under the other, the column centred on the position.
    s.vertical = 'T';
    draw::font(s);
    const double step = draw::text_extent("M").height * 0.9;
    // Top of the first letter. For B the column starts its whole height above the frame's lower
    // edge so that it ends there; otherwise it hangs from the top edge or is centred. Each char
    // takes one row, blanks included.
    double top = code[0] == 'T' ? y : code[0] == 'B' ? y + step * static_cast<double>(text.size()) : y + 0.5 * step * static_cast<double>(text.size());
    for (char c : text) {
      draw::text({x - 0.01, top}, std::string(1, c));
      top -= step;
    }
  } else {
    s.angle = code[1] == 'R' ? -90 : 90;
    // Text reading upwards ends at the top edge and starts at the bottom one; text reading
    // downwards does the reverse, so the two letters swap. The vertical anchor swaps as well,
    // which keeps either text on the side away from the numbers.
    s.justify = code[0] == 'T' ? (code[1] == 'R' ? 'L' : 'R') : code[0] == 'B' ? (code[1] == 'R' ? 'R' : 'L') : 'C';
    s.vertical = code[1] == 'R' ? 'T' : 'B';
    draw::font(s);
    draw::text({x, y}, text);
  }
  in_frame();
}

// DATA SETS

void plot(std::span<const point> p, const series_style& s) {
  in_frame();
  draw::clip(st().f.clip);
  // A line needs two points, but a single point still gets its marker below. Pen width, fill mode
  // and clipping are reset afterwards, so one series does not affect what is drawn next.
  if (s.line && p.size() > 1) {
    draw::colour(s.colour);
    draw::pen(s.width, draw::width_unit::pixels, s.dash);
    draw::polyline(p);
    draw::pen(1);
  }
  if (s.marker) {
    // A negative marker colour means the colour of the line.
    draw::colour(s.marker_colour >= 0 ? s.marker_colour : s.colour);
    draw::fill(s.filled ? draw::fill_kind::solid : draw::fill_kind::outline);
    for (const point& q : p) draw::marker(q, s.marker, s.marker_size);
    draw::fill(draw::fill_kind::outline);
  }
  draw::clip(false);
}

void plot(std::span<const double> x, std::span<const double> y, const series_style& s) {
  std::vector<point> p;
  p.reserve(std::min(x.size(), y.size()));
  // Points are paired up to the end of the shorter span; surplus values are ignored.
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) p.push_back({x[i], y[i]});
  plot(p, s);
}

void legend(const std::vector<key_entry>& entries, char position, const draw::text_style& font) {
  if (entries.empty()) return;
  const frame& f = st().f;
  on_surface();
  draw::font(font);
  double width = 0, line_h = 0;
  for (const auto& e : entries) {
    const draw::extent x = draw::text_extent(e.text);
    width = std::max(width, x.width);
    line_h = std::max(line_h, x.height);
  }
  line_h *= 1.4;
  const double sample = 0.05, pad = 0.01;
  // The width holds pad, sample, pad, text and pad: with a text width of 0.1 that is 0.05 + 0.03 +
  // 0.1 = 0.18.
  const double box_w = sample + 3 * pad + width, box_h = line_h * static_cast<double>(entries.size()) + 2 * pad;
  // L is inside the frame on the left, O outside it on the right, and any other letter inside on
  // the right.
  const double left = position == 'L' ? f.x1 + pad : position == 'O' ? f.x2 + 2 * pad : f.x2 - pad - box_w;
  const double top = f.y2 - pad;
  draw::colour(0xFFFFFF);
  draw::fill(draw::fill_kind::solid);
  // The solid white box hides whatever is under it, so the legend belongs after the data sets.
  draw::rect({left, top - box_h}, {left + box_w, top});
  draw::fill(draw::fill_kind::outline);
  draw::colour(0x808080);
  draw::rect({left, top - box_h}, {left + box_w, top});
  double y = top - pad - 0.5 * line_h;
  for (const auto& e : entries) {
    const series_style& s = e.style;
    if (s.line) {
      draw::colour(s.colour);
      draw::pen(s.width, draw::width_unit::pixels, s.dash);
      draw::line({left + pad, y}, {left + pad + sample, y});
      draw::pen(1);
    }
    if (s.marker) {
      draw::colour(s.marker_colour >= 0 ? s.marker_colour : s.colour);
      draw::fill(s.filled ? draw::fill_kind::solid : draw::fill_kind::outline);
      draw::marker({left + pad + 0.5 * sample, y}, s.marker, s.marker_size);
      draw::fill(draw::fill_kind::outline);
    }
    draw::colour(0);
    draw::text({left + 2 * pad + sample, y}, e.text);
    y -= line_h;
  }
  in_frame();
}

// CONTOURS

point grid::xy(double i, double j) const {
  // The indices may be fractional, which is how points along an edge are placed. An axis with a
  // single node maps to its start, avoiding a division by zero.
  return {x0 + (nx > 1 ? (x1 - x0) * i / (nx - 1) : 0), y0 + (ny > 1 ? (y1 - y0) * j / (ny - 1) : 0)};
}

// Walks the cells, turns each into zero, one or two segments between its edges, then joins
// segments that meet on the same edge. A corner counts as high when z >= level. A grid under 2 by
// 2, or with too few values, gives no lines.
std::vector<std::vector<point>> contour_lines(const grid& g, double level) {
  std::vector<std::vector<point>> out;
  if (g.nx < 2 || g.ny < 2 || g.z.size() < static_cast<std::size_t>(g.nx) * g.ny) return out;
  // Edges: 2 (i + nx j) the edge from (i, j) to (i+1, j); + 1 the one to (i, j+1).
  std::map<long long, point> where;
  // Finds the crossing on an edge once and remembers it, so the cells on both sides get exactly
  // the same point. With nx = 4, key 13 is node 6, that is (2, 1), and being odd it is the edge up
  // to (2, 2). Ends of 1 and 3 with level 2.5 give t = 0.75.
  auto edge_point = [&](long long key) {
    auto it = where.find(key);
    if (it != where.end()) return it->second;
    const long long node = key / 2;
    const int i = static_cast<int>(node % g.nx), j = static_cast<int>(node / g.nx);
    const int i2 = key % 2 ? i : i + 1, j2 = key % 2 ? j + 1 : j;
    const double za = g.at(i, j), zb = g.at(i2, j2);
    const double t = zb == za ? 0.5 : std::clamp((level - za) / (zb - za), 0.0, 1.0);
    const point p = g.xy(i + t * (i2 - i), j + t * (j2 - j));
    where[key] = p;
    return p;
  };
  std::vector<std::pair<long long, long long>> segs;
  for (int j = 0; j + 1 < g.ny; ++j)
    for (int i = 0; i + 1 < g.nx; ++i) {
      const double a = g.at(i, j), b = g.at(i + 1, j), c = g.at(i + 1, j + 1), d = g.at(i, j + 1);
      // One bit per high corner, going round the cell from (i, j): 1, 2, 4, 8. With all low or all
      // high the line does not pass through, and a pattern and its complement cut the same edges,
      // hence the paired cases.
      const int k = (a >= level) | (b >= level) << 1 | (c >= level) << 2 | (d >= level) << 3;
      if (k == 0 || k == 15) continue;
      const long long n = i + static_cast<long long>(g.nx) * j;
      // The top edge is the bottom edge of the cell above, and the right edge is the left edge of
      // the next cell. These common keys are what lets segments of neighbouring cells be joined.
      const long long bottom = 2 * n, left = 2 * n + 1, top = 2 * (n + g.nx), right = 2 * (n + 1) + 1;
      auto seg = [&](long long e1, long long e2) { segs.emplace_back(e1, e2); };
      // With two opposite corners high, the four crossings can be paired in two ways. The mean of
      // the corners decides: if it is high, the high corners are connected through the middle and
      // the segments cut off the two low ones.
      const bool centre_high = 0.25 * (a + b + c + d) >= level;
      switch (k) {
        case 1: case 14: seg(left, bottom); break;
        case 2: case 13: seg(bottom, right); break;
        case 3: case 12: seg(left, right); break;
        case 4: case 11: seg(right, top); break;
        case 6: case 9: seg(bottom, top); break;
        case 7: case 8: seg(left, top); break;
        case 5:  // a and c high
          if (centre_high) seg(left, top), seg(bottom, right);
          else seg(left, bottom), seg(right, top);
          break;
        case 10:  // b and d high
          if (centre_high) seg(left, bottom), seg(right, top);
          else seg(left, top), seg(bottom, right);
          break;
      }
    }
  // Join the segments through their shared edges.
  std::map<long long, std::vector<std::size_t>> at;
  for (std::size_t s = 0; s < segs.size(); ++s) at[segs[s].first].push_back(s), at[segs[s].second].push_back(s);
  std::vector<bool> used(segs.size(), false);
  // Follows a chain from one edge, marking segments as used, until no unused one is left there. An
  // edge borders at most two cells and each cell uses it at most once, so there is never more than
  // one way on.
  auto walk = [&](std::size_t s0, long long from) {
    std::vector<point> line{edge_point(from)};
    std::size_t s = s0;
    long long e = from;
    for (;;) {
      used[s] = true;
      e = segs[s].first == e ? segs[s].second : segs[s].first;
      line.push_back(edge_point(e));
      std::size_t next = segs.size();
      for (std::size_t c : at[e])
        if (!used[c]) next = c;
      if (next == segs.size()) break;
      s = next;
    }
    out.push_back(std::move(line));
  };
  // An edge with a single segment is an end of an open line. These must go first, because starting
  // in the middle would split the line in two. The far end is then skipped, as its segment is
  // already used.
  for (const auto& [e, list] : at)  // open lines first, from an end
    if (list.size() == 1 && !used[list[0]]) walk(list[0], e);
  // What remains are closed loops, so any segment can start one; the first point is repeated at
  // the end and closes the line.
  for (std::size_t s = 0; s < segs.size(); ++s)
    if (!used[s]) walk(s, segs[s].first);
  return out;
}

namespace {
struct vz {
  point p;
  double z;
};
// A convex polygon of at most eight corners (a triangle cut twice has five).
struct small_poly {
  vz v[8];
  int n = 0;
};
// Keeps the part where sign * (z - level) >= 0 (strictly when open).
small_poly cut(const small_poly& in, double level, double sign, bool open) {
  small_poly out;
  auto inside = [&](const vz& v) { const double f = sign * (v.z - level); return open ? f > 0 : f >= 0; };
  for (int i = 0; i < in.n; ++i) {
    const vz& a = in.v[i];
    const vz& b = in.v[(i + 1) % in.n];
    const bool ia = inside(a), ib = inside(b);
    if (ia && out.n < 8) out.v[out.n++] = a;
    // The edge crosses the level, so a corner is added there by interpolation. Its z is set to the
    // level itself, not a rounded value, so a following cut judges it exactly.
    if (ia != ib && a.z != b.z && out.n < 8) {
      const double t = (level - a.z) / (b.z - a.z);
      out.v[out.n++] = {{a.p.x + t * (b.p.x - a.p.x), a.p.y + t * (b.p.y - a.p.y)}, level};
    }
  }
  return out;
}
}  // namespace

namespace {
// Every band at once in one pass over the cells: band k is
// levels[k-1] <= z < levels[k] (the first and last open-ended).
std::vector<std::vector<std::vector<point>>> all_bands(const grid& g, std::span<const double> levels) {
  const std::size_t nb = levels.size() + 1;
  std::vector<std::vector<std::vector<point>>> out(nb);
  if (g.nx < 2 || g.ny < 2 || g.z.size() < static_cast<std::size_t>(g.nx) * g.ny) return out;
  // Number of levels not above z, found by binary search, so the levels must ascend. For levels 1
  // and 2, z = 0.5 is band 0, z = 1 is band 1 and z = 2 is band 2.
  auto band_of = [&](double z) { return static_cast<std::size_t>(std::upper_bound(levels.begin(), levels.end(), z) - levels.begin()); };
  const double inf = std::numeric_limits<double>::infinity();
  for (int j = 0; j + 1 < g.ny; ++j) {
    int run = -1;  // first cell of a strip of whole cells of band run_band
    std::size_t run_band = 0;
    // Emits the strip from cell run up to, but not including, cell end as one rectangle. Merging
    // whole cells of a row this way keeps the number of polygons down.
    auto close_run = [&](int end) {
      if (run < 0) return;
      const point a = g.xy(run, j), b = g.xy(end, j + 1);
      out[run_band].push_back({a, {b.x, a.y}, b, {a.x, b.y}});
      run = -1;
    };
    for (int i = 0; i + 1 < g.nx; ++i) {
      const double a = g.at(i, j), b = g.at(i + 1, j), c = g.at(i + 1, j + 1), d = g.at(i, j + 1);
      const std::size_t k0 = band_of(std::min({a, b, c, d})), k1 = band_of(std::max({a, b, c, d}));
      if (k0 == k1) {
        if (run >= 0 && run_band != k0) close_run(i);
        if (run < 0) run = i, run_band = k0;
        continue;
      }
      close_run(i);
      // A cell spanning several bands is split along the diagonal from p00 to p11. Over a triangle
      // z is linear, so each band's part is convex with straight borders and cut can produce it
      // exactly.
      const vz p00{g.xy(i, j), a}, p10{g.xy(i + 1, j), b}, p11{g.xy(i + 1, j + 1), c}, p01{g.xy(i, j + 1), d};
      for (std::size_t k = k0; k <= k1; ++k) {
        const double lo = k == 0 ? -inf : levels[k - 1], hi = k == levels.size() ? inf : levels[k];
        small_poly tris[2];
        tris[0].v[0] = p00, tris[0].v[1] = p10, tris[0].v[2] = p11, tris[0].n = 3;
        tris[1].v[0] = p00, tris[1].v[1] = p11, tris[1].v[2] = p01, tris[1].n = 3;
        for (const small_poly& tri : tris) {
          small_poly poly = tri;
          // The lower bound is kept and the upper one is strict, so neighbouring bands meet at a
          // border without both claiming it. The outermost bands have no bound on one side and
          // skip that cut.
          if (k > 0) poly = cut(poly, lo, 1, false);
          if (k < levels.size()) poly = cut(poly, hi, -1, true);
          if (poly.n < 3) continue;
          double twice = 0;
          for (int q = 0, r = poly.n - 1; q < poly.n; r = q++) twice += poly.v[r].p.x * poly.v[q].p.y - poly.v[q].p.x * poly.v[r].p.y;
          // Drops pieces without area, such as those left where a band only touches a corner.
          if (twice == 0) continue;
          std::vector<point>& ring = out[k].emplace_back();
          ring.reserve(static_cast<std::size_t>(poly.n));
          for (int q = 0; q < poly.n; ++q) ring.push_back(poly.v[q].p);
        }
      }
    }
    // A strip may still be open at the end of the row; it ends at the last node.
    close_run(g.nx - 1);
  }
  return out;
}
}  // namespace

std::vector<std::vector<point>> band_polygons(const grid& g, double lo, double hi) {
  // Also refuses a bound that is not a number, since the comparison is then false.
  if (!(hi > lo)) return {};
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> levels;
  if (lo > -inf) levels.push_back(lo);
  if (hi < inf) levels.push_back(hi);
  auto bands = all_bands(g, levels);
  // With a finite lo, band 0 is what lies below it and band 1 is the one wanted; without it the
  // wanted band is the first. For lo = 2 and no upper limit the levels are {2} and the result is
  // band 1.
  return std::move(bands[lo > -inf ? 1 : 0]);
}

double area(const std::vector<point>& p) {
  double s = 0;
  // Sums over the edges, k trailing i by one and starting at the last point, so the ring need not
  // repeat its first point. The absolute value makes the direction of travel irrelevant, and an
  // empty ring gives 0.
  for (std::size_t i = 0, k = p.size() - 1; i < p.size(); k = i++) s += p[k].x * p[i].y - p[i].x * p[k].y;
  return std::abs(0.5 * s);
}

draw::dash contour_dash(int style) {
  // Tested first, so dots win when both bits are set.
  if (style & 2048) return draw::dash::dot;
  if (style & 16) return draw::dash::dash;
  return draw::dash::solid;
}

void contour(const grid& g, std::span<const double> levels, std::span<const rgb> colours, std::span<const int> styles) {
  in_frame();
  draw::clip(st().f.clip);
  for (std::size_t k = 0; k < levels.size(); ++k) {
    // Levels beyond the end of colours are drawn in colour 0, and those beyond styles with a solid
    // line.
    draw::colour(k < colours.size() ? colours[k] : 0);
    draw::pen(1, draw::width_unit::pixels, contour_dash(k < styles.size() ? styles[k] : 0));
    for (const auto& line : contour_lines(g, levels[k])) draw::polyline(line);
  }
  draw::pen(1);
  draw::clip(false);
}

namespace {
// Divides each cell into by times by smaller ones with bilinear values, keeping the original
// nodes. Band borders then follow the curved surface more closely than two flat triangles per cell
// would.
grid refine(const grid& g, int by) {
  if (by <= 1 || g.nx < 2 || g.ny < 2) return g;
  grid r;
  r.nx = (g.nx - 1) * by + 1, r.ny = (g.ny - 1) * by + 1;
  r.x0 = g.x0, r.x1 = g.x1, r.y0 = g.y0, r.y1 = g.y1;
  r.z.resize(static_cast<std::size_t>(r.nx) * r.ny);
  for (int j = 0; j < r.ny; ++j)
    for (int i = 0; i < r.nx; ++i) {
      // The last node belongs to the last cell, not to one past it. With nx = 3 and by = 4, i = 8
      // would give cell 2; it is held at 1, and u becomes 1.
      const int ci = std::min(i / by, g.nx - 2), cj = std::min(j / by, g.ny - 2);
      const double u = static_cast<double>(i) / by - ci, v = static_cast<double>(j) / by - cj;
      r.z[static_cast<std::size_t>(i) + static_cast<std::size_t>(r.nx) * j] =
          (1 - u) * (1 - v) * g.at(ci, cj) + u * (1 - v) * g.at(ci + 1, cj) + u * v * g.at(ci + 1, cj + 1) + (1 - u) * v * g.at(ci, cj + 1);
    }
  return r;
}
}  // namespace

void filled_contour(const grid& g0, std::span<const double> levels, std::span<const rgb> colours, int granularity) {
  const grid g = refine(g0, std::clamp(granularity, 1, 50));
  in_frame();
  draw::clip(st().f.clip);
  draw::fill(draw::fill_kind::solid);
  // all_bands needs ascending levels, so a sorted copy is used. Colour k therefore belongs to the
  // k-th band from the lowest z, and n levels need n + 1 colours; bands without a colour stay
  // unpainted.
  std::vector<double> sorted(levels.begin(), levels.end());
  std::sort(sorted.begin(), sorted.end());
  const auto bands = all_bands(g, sorted);
  for (std::size_t k = 0; k < bands.size() && k < colours.size(); ++k) {
    if (bands[k].empty()) continue;
    draw::colour(colours[k]);
    draw::polygons(bands[k]);
  }
  draw::fill(draw::fill_kind::outline);
  draw::clip(false);
}

rgb blend(rgb a, rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return draw::colour_of(mix(draw::red_of(a), draw::red_of(b)), mix(draw::green_of(a), draw::green_of(b)), mix(draw::blue_of(a), draw::blue_of(b)));
}

void graded_fill(const grid& g, rgb lo, rgb hi, int steps) {
  if (g.z.empty()) return;
  // At least two steps, because the colour formula divides by steps - 1. For z from 0 to 10 and 5
  // steps the levels are 2, 4, 6 and 8, and the colours sit at 0, 0.25, 0.5, 0.75 and 1 between lo
  // and hi. A flat grid falls in the last band and gets hi.
  steps = std::max(2, steps);
  const auto [mn, mx] = std::minmax_element(g.z.begin(), g.z.end());
  std::vector<double> levels;
  std::vector<rgb> colours;
  for (int k = 1; k < steps; ++k) levels.push_back(*mn + (*mx - *mn) * k / steps);
  for (int k = 0; k < steps; ++k) colours.push_back(blend(lo, hi, static_cast<double>(k) / (steps - 1)));
  filled_contour(g, levels, colours, 1);
}

void contour_key(std::span<const double> levels, std::span<const rgb> colours, char position, const draw::text_style& font) {
  const frame& f = st().f;
  on_surface();
  draw::font(font);
  // One cell per band, with labels on the n - 1 borders between cells. The levels are read in the
  // order given, so they should ascend to agree with filled_contour, which sorts its own copy.
  const std::size_t n = std::min(colours.size(), levels.size() + 1);
  if (n == 0) {
    in_frame();
    return;
  }
  auto label = [&](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4G", v);
    return std::string(b).substr(0, 8);
  };
  draw::fill(draw::fill_kind::solid);
  // U lays the key as a strip above the frame; any other letter stands it to the right, lowest
  // band at the bottom. Either way it is as long as the frame's side.
  if (position == 'U') {
    const double w = (f.x2 - f.x1) / static_cast<double>(n), y = std::min(0.97, f.y2 + 0.02), h = 0.025;
    for (std::size_t k = 0; k < n; ++k) {
      draw::colour(colours[k]);
      draw::rect({f.x1 + w * static_cast<double>(k), y}, {f.x1 + w * static_cast<double>(k + 1), y + h});
    }
    draw::fill(draw::fill_kind::outline);
    draw::colour(0);
    draw::text_style s = font;
    s.justify = 'C', s.vertical = 'B';
    draw::font(s);
    for (std::size_t k = 0; k + 1 < n; ++k) draw::text({f.x1 + w * static_cast<double>(k + 1), y + h + 0.005}, label(levels[k]));
  } else {
    const double h = (f.y2 - f.y1) / static_cast<double>(n), x = std::min(0.97, f.x2 + 0.02), w = 0.025;
    for (std::size_t k = 0; k < n; ++k) {
      draw::colour(colours[k]);
      draw::rect({x, f.y1 + h * static_cast<double>(k)}, {x + w, f.y1 + h * static_cast<double>(k + 1)});
    }
    draw::fill(draw::fill_kind::outline);
    draw::colour(0);
    for (std::size_t k = 0; k + 1 < n; ++k) draw::text({x + w + 0.005, f.y1 + h * static_cast<double>(k + 1)}, label(levels[k]));
  }
  in_frame();
}

// 3D

namespace {
// Normalised (x, depth, z in 0..1) to fractions of the frame's area.
struct projector {
  double ca, sa, ce, se;
  double sx0 = 0, sx1 = 1, sy0 = 0, sy1 = 1;
  explicit projector(const view& v) {
    // Stopping short of 90 degrees keeps some height in the picture, as the cosine stays above
    // zero.
    const double a = v.rotation * pi / 180, e = std::clamp(v.elevation, -89.0, 89.0) * pi / 180;
    ca = std::cos(a), sa = std::sin(a), ce = std::cos(e), se = std::sin(e);
    // The unit cube's screen bounds.
    double xs[2] = {1e9, -1e9}, ys[2] = {1e9, -1e9};
    // The three bits of c run through the corners of the cube. raw uses the sines and cosines, so
    // they must be set before this loop.
    for (int c = 0; c < 8; ++c) {
      const point p = raw(c & 1, (c >> 1) & 1, (c >> 2) & 1);
      xs[0] = std::min(xs[0], p.x), xs[1] = std::max(xs[1], p.x), ys[0] = std::min(ys[0], p.y), ys[1] = std::max(ys[1], p.y);
    }
    sx0 = xs[0], sx1 = xs[1], sy0 = ys[0], sy1 = ys[1];
  }
  // Turns the point about the vertical axis through the middle of the cube, then tilts it: height
  // is shortened by the cosine of the elevation and depth shifts the point up by the sine.
  point raw(double x, double d, double z) const {
    const double u = x - 0.5, w = d - 0.5;
    return {u * ca - w * sa, z * ce + (u * sa + w * ca) * se};
  }
  double depth(double x, double d) const { return -((x - 0.5) * sa + (d - 0.5) * ca); }  // larger: nearer
  // Stretches the cube's bounds to the frame's area, so at any rotation a point inside the cube
  // lands inside the frame.
  point operator()(double x, double d, double z) const {
    const frame& f = st().f;
    const point p = raw(x, d, z);
    return {f.x1 + (p.x - sx0) / (sx1 - sx0) * (f.x2 - f.x1), f.y1 + (p.y - sy0) / (sy1 - sy0) * (f.y2 - f.y1)};
  }
};
}  // namespace

void lines3d(const std::vector<std::vector<point>>& sets, const view& v, rgb line_colour, rgb axes_colour) {
  if (sets.empty()) return;
  double xmin = 1e300, xmax = -1e300, zmin = 1e300, zmax = -1e300;
  for (const auto& s : sets)
    for (const point& p : s) xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x), zmin = std::min(zmin, p.y), zmax = std::max(zmax, p.y);
  // A range of zero width is widened to 1 to keep the divisions below valid.
  if (!(xmax > xmin)) xmax = xmin + 1;
  if (!(zmax > zmin)) zmax = zmin + 1;
  const projector pr(v);
  on_surface();
  draw::colour(axes_colour);
  for (double d : {0.0, 1.0}) draw::line(pr(0, d, 0), pr(1, d, 0));
  draw::line(pr(0, 0, 0), pr(0, 1, 0));
  draw::line(pr(1, 0, 0), pr(1, 1, 0));
  const std::size_t n = sets.size();
  // Back to front: the set farthest from the eye first.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto dep = [&](std::size_t k) { return pr.depth(0.5, n > 1 ? static_cast<double>(k) / (n - 1) : 0.5); };
  // The sets share the depth axis evenly, a single one standing in the middle. Painting in order
  // of growing depth value lets nearer curves cover farther ones.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return dep(a) < dep(b); });
  for (std::size_t k : order) {
    const double d = n > 1 ? static_cast<double>(k) / (n - 1) : 0.5;
    std::vector<point> curve, under;
    for (const point& p : sets[k]) curve.push_back(pr((p.x - xmin) / (xmax - xmin), d, (p.y - zmin) / (zmax - zmin)));
    if (curve.size() < 2) continue;
    // The curve is closed down to the floor and painted white before its own line is drawn, so the
    // area under it masks the sets already painted. A set with fewer than two points draws nothing
    // but still occupies its place in depth.
    under = curve;
    under.push_back(pr((sets[k].back().x - xmin) / (xmax - xmin), d, 0));
    under.push_back(pr((sets[k].front().x - xmin) / (xmax - xmin), d, 0));
    draw::colour(0xFFFFFF);
    draw::fill(draw::fill_kind::solid);
    draw::polygon(under);  // hides what lies behind
    draw::fill(draw::fill_kind::outline);
    draw::colour(line_colour);
    draw::polyline(curve);
  }
  in_frame();
}

void surface(const grid& g, const view& v, rgb min_colour, rgb max_colour, rgb lattice, std::span<const double> levels,
             std::span<const rgb> level_colours) {
  if (g.nx < 2 || g.ny < 2 || g.z.size() < static_cast<std::size_t>(g.nx) * g.ny) return;
  const auto [mn, mx] = std::minmax_element(g.z.begin(), g.z.end());
  // A flat grid uses a span of 1, which puts every node at height 0.
  const double zmin = *mn, zspan = *mx > *mn ? *mx - *mn : 1;
  const projector pr(v);
  on_surface();
  struct facet {
    int i, j;
    double depth;
  };
  std::vector<facet> facets;
  for (int j = 0; j + 1 < g.ny; ++j)
    for (int i = 0; i + 1 < g.nx; ++i)
      facets.push_back({i, j, pr.depth((i + 0.5) / (g.nx - 1), (j + 0.5) / (g.ny - 1))});
  // Facets are painted from the farthest to the nearest, judged by the centre of each cell, so
  // that near ones hide those behind.
  std::stable_sort(facets.begin(), facets.end(), [](const facet& a, const facet& b) { return a.depth < b.depth; });
  for (const facet& f : facets) {
    const int i = f.i, j = f.j;
    const double zs[4] = {g.at(i, j), g.at(i + 1, j), g.at(i + 1, j + 1), g.at(i, j + 1)};
    const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
    std::vector<point> q;
    for (int c = 0; c < 4; ++c)
      q.push_back(pr(static_cast<double>(i + di[c]) / (g.nx - 1), static_cast<double>(j + dj[c]) / (g.ny - 1), (zs[c] - zmin) / zspan));
    const double mean = 0.25 * (zs[0] + zs[1] + zs[2] + zs[3]);
    rgb c = blend(min_colour, max_colour, (mean - zmin) / zspan);
    if (!levels.empty() && !level_colours.empty()) {
      // Counts the levels reached by the facet's mean, so the levels must ascend, and a mean equal
      // to a level takes the upper colour. The last colour serves all bands beyond the list.
      std::size_t k = 0;
      while (k < levels.size() && mean >= levels[k]) ++k;
      c = level_colours[std::min(k, level_colours.size() - 1)];
    }
    draw::colour(c);
    draw::fill(draw::fill_kind::solid);
    draw::polygon(q);
    draw::fill(draw::fill_kind::outline);
    // A negative lattice colour leaves the facets without outlines.
    if (lattice >= 0) {
      draw::colour(lattice);
      draw::polygon(q);
    }
  }
  in_frame();
}

// Takes coordinates normalised to 0..1, as surface uses them, and returns fractions of the target.
// It agrees with a drawn surface only for the same view and the same current frame; from_fractions
// turns the result into the frame's units.
point surface_point(const view& v, double x, double d, double z) { return projector(v)(x, d, z); }

}  // namespace kit::chart
