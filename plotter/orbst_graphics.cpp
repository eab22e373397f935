// orbst_graphics: the redraw cycle, the banner and the 2D graph.
#include "plotter/orbst_graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <limits>
#include <string>

#include "kit/draw/chart.h"
#include "kit/draw/hardcopy.h"
#include "kit/draw/raster.h"
#include "kit/gui/gui.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_mousebehavior.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace draw = kit::draw;
namespace chart = kit::chart;
namespace gui = kit::gui;

namespace {

// Every picture here takes its settings, profiles and limits from this one shared record and
// leaves its results there. A picture starts with begin_picture, is drawn off screen into
// g.plot_bitmap and reaches the window through end_picture. The tool overlays are drawn straight
// on the window afterwards, so they are not in that bitmap and have to be repeated on each
// repaint.
auto& g = orbst_param_global;
// The starting value of the running minima, and negated of the maxima, so the first real value
// replaces it. With no profiles the limits keep these values and stay inverted (minimum above
// maximum).
constexpr float big = 3.4028235e38f;

// W and H are the right and top ends of the graphics units. Callers use 0.5 * W() as the middle
// and W() * fraction as a position, which holds when the units start at 0.
float W() { return g.gr_units[2]; }
float H() { return g.gr_units[3]; }

// The kit's codes of the style settings.
int family_of(int font) { return font >= 1 && font <= 4 ? 100 + font : 101; }
int flags_of(int style) {
  // Settings count styles from 1, the table from 0. A style outside 1 to 9 is drawn plain instead
  // of reading past the table.
  static constexpr int flags[] = {0, 1, 2, 4, 8, 3, 7, 6, 5};
  return style >= 1 && style <= 9 ? flags[style - 1] : 0;
}
// Marker types: 1 none, 2 circle, 3..8 the six others; the kit numbers its
// circle 222.
int marker_of(int type) {
  // Type 1 and types outside 1 to 8 give 0. draw_set tests for this 0 to decide that no markers
  // are drawn.
  static constexpr int kinds[] = {0, 222, 221, 223, 224, 225, 226, 227};
  return type >= 1 && type <= 8 ? kinds[type - 1] : 0;
}
draw::dash dash_of(int line_style) {
  // Solid covers 0 and any unlisted value. A negative style means no line at all, and draw_set
  // must sort it out beforehand, since here it would come out solid.
  switch (line_style) {
    case 1: return draw::dash::dot;
    case 2: return draw::dash::dash;
    case 3: return draw::dash::dash_dot;
    case 4: return draw::dash::dash_dot_dot;
    default: return draw::dash::solid;
  }
}
char justify_of(int pos) {
  // Position 1 means the text is not shown and gives 'N'. The drawing code tests the position
  // against 1 before it draws a label, so 'N' only reaches a frame whose title is off.
  static constexpr char j[] = {'N', 'L', 'C', 'R'};
  return pos >= 1 && pos <= 4 ? j[pos - 1] : 'N';
}
const char* ylabel_code(int pos) {
  static constexpr const char* codes[] = {"--", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
  return pos >= 1 && pos <= 10 ? codes[pos - 1] : "--";
}
draw::text_style text_of(int font, int style, int size, char justify = 'L') {
  draw::text_style s;
  s.family = family_of(font);
  s.flags = flags_of(style);
  s.width = cw(size);
  s.height = ch(size);
  s.justify = justify;
  return s;
}

// Step 1 of every drawing: a new off-screen picture of the window's size,
// selected, with the whole surface in graphics units and cleared.
bool begin_picture(int background) {
  // On false nothing is ready to draw on: callers return at once and must not go on to
  // end_picture.
  if (!gui::window_exists(0)) return false;
  // The window becomes the target first, so the old picture is not the selected one while it is
  // destroyed.
  draw::select(draw::window(0));
  if (g.plot_bitmap != 0) draw::bitmap_destroy(g.plot_bitmap);
  const gui::size sz = gui::window(0)->client;
  // A window shrunk to nothing has a client size of 0; the picture is then made at least 1 by 1.
  g.plot_bitmap = draw::bitmap_create(std::max(sz.width, 1), std::max(sz.height, 1));
  if (!draw::select(draw::bitmap(g.plot_bitmap))) return false;
  draw::area(0, 0, 1, 1);
  draw::units(g.gr_units[0], g.gr_units[1], g.gr_units[2], g.gr_units[3]);
  draw::palette(0, background);
  draw::clear(background);
  return true;
}
void end_picture() {
  draw::select(draw::window(0));
  if (g.plot_bitmap != 0) draw::bitmap_put(g.plot_bitmap, draw::window(0));
}
// The plot area with the window's units, clipped (the overlays and ticks).
void in_plot_area(float xmin, float xmax, float ymin, float ymax) {
  // Leaves clipping on and the data window as units. Code that then wants to draw outside the plot
  // area, or in graphics units, must call on_surface first.
  draw::area(g.plot_area[0], g.plot_area[1], g.plot_area[2], g.plot_area[3]);
  draw::units(xmin, ymin, xmax, ymax);
  draw::clip(true);
}
void on_surface() {
  // Undoes in_plot_area: clipping off, the area back to the whole surface, the units back to
  // graphics units. The overlays end with it so that the next drawing does not inherit their
  // clipping and scale.
  draw::clip(false);
  draw::area(0, 0, 1, 1);
  draw::units(g.gr_units[0], g.gr_units[1], g.gr_units[2], g.gr_units[3]);
}

// Equal neighbours count as increasing, so repeated X values still allow the binary searches in
// curve_points. Only a step backwards gives false.
bool increasing(std::span<const float> x) {
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i] < x[i - 1]) return false;
  return true;
}

// One data set as the 2D graph draws it: markers, then the line unless the
// line style is "none" or the profile holds integrated intensities.
struct set_style {
  // A line style below 0 means no line and 0 a solid one. Marker type 1 means no markers.
  int line_colour, line_style, line_width, marker_colour, marker_type;
  float mw, mh;  // marker size
  bool mono;
};
void draw_set(std::span<const float> x, std::span<const float> y, const set_style& s, float xmin, float xmax,
              float ymin, float ymax) {
  // X and Y may differ in length; only the points that have both are drawn.
  const std::size_t n = std::min(x.size(), y.size());
  x = x.first(n);
  y = y.first(n);
  // The mapping in force at the call decides which points share a pixel, so the plot area and its
  // units must be set before draw_set is called.
  const draw::mapping m = draw::current_mapping();
  const bool with_markers = s.marker_type != 1 && marker_of(s.marker_type) != 0;
  // Only a solid line of width 1 or less is thinned to the points that matter for the pixels.
  // Dashed and wider lines are drawn through all their points. A line also needs two points, and
  // integrated intensities get none.
  const bool with_line = s.line_style >= 0 && !s.mono && n >= 2, thin = s.line_style == 0 && s.line_width <= 1;
  // The points kept of each, in one pass over their pixels.
  std::vector<std::size_t> marks, keep;
  // A null list tells curve_points that this part is not wanted. For a dashed line without markers
  // both are null and the call adds nothing.
  curve_points(x, y, m, xmin, xmax, ymin, ymax, with_line && thin ? &keep : nullptr, with_markers ? &marks : nullptr);
  if (with_markers) {
    draw::colour(s.marker_colour);
    draw::fill(draw::fill_kind::solid);
    draw::pen(1);
    const int kind = marker_of(s.marker_type);
    std::vector<draw::point> at;
    at.reserve(marks.size());
    for (std::size_t k : marks) at.push_back({x[k], y[k]});
    draw::markers(at, kind, s.mh);
    draw::fill(draw::fill_kind::outline);
  }
  if (with_line) {
    draw::colour(s.line_colour);
    draw::pen(s.line_width, draw::width_unit::pixels, dash_of(s.line_style));
    std::vector<draw::point> pts;
    if (thin) {
      pts.reserve(keep.size());
      for (std::size_t k : keep) pts.push_back({x[k], y[k]});
    } else {
      pts.reserve(n);
      for (std::size_t k = 0; k < n; ++k) pts.push_back({x[k], y[k]});
    }
    draw::polyline(pts);
    draw::pen(1);
  }
}

void tool_overlay(float xmin, float xmax, float ymin, float ymax) {
  // Runs after the graph has been copied to the window, as each overlay selects the window itself
  // and draws on top. Any other kind of calculation has no overlay.
  switch (g.calculation_kind) {
    case 1: plot_peak_fitting(xmin, xmax, ymin, ymax); break;
    case 2: plot_peak_detection(xmin, xmax, ymin, ymax); break;
    case 3: plot_background(xmin, xmax, ymin, ymax); break;
    case 4: plot_hklgen_refle(xmin, xmax, ymin, ymax); break;
    default: break;
  }
}

std::span<const float> first(const std::vector<float>& v, int n) {
  // The count is kept within 0 and the vector's length: for a vector of 400 values, n = 500 gives
  // 400 of them and n = -3 gives none. The span points into the vector, which must not change
  // while it is in use.
  return std::span<const float>(v.data(), std::min<std::size_t>(v.size(), static_cast<std::size_t>(std::max(n, 0))));
}

}  // namespace

namespace {

// The first point of each pixel inside the window, in the order of the points.
class marker_pixels {
 public:
  // The mapping and the result list are held by reference and must outlive the object. The Y
  // limits are put in order, so an upside-down window works; the X limits are taken as given.
  marker_pixels(const draw::mapping& m, float xmin, float xmax, float ymin, float ymax, std::vector<std::size_t>& keep)
      : m_(m), xmin_(xmin), xmax_(xmax), ylo_(std::min(ymin, ymax)), yhi_(std::max(ymin, ymax)), keep_(keep) {
    w_ = std::max(m.width, 1), h_ = std::max(m.height, 1);
    // One stamp a pixel, kept from call to call: a pixel is seen in this call
    // when its stamp is this call's number, so nothing is cleared.
    thread_local std::vector<std::uint32_t> stamp;
    // The stamps are shared by all objects on a thread, so only one may be in use at a time: a
    // second one could reallocate the array under the first.
    thread_local std::uint32_t call = 0;
    const std::size_t cells = static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_);
    // The stamps are zeroed in two cases: when the array must grow, and when the call number wraps
    // round to 0, since old stamps could then match a new number. Both restart at call 1, which no
    // zeroed cell holds. A smaller picture reuses the larger array as it is.
    if (stamp.size() < cells || ++call == 0) {
      stamp.assign(std::max(cells, stamp.size()), 0);
      call = 1;
    }
    seen_ = stamp.data();
    now_ = call;
  }
  // The limits themselves count as inside. A NaN coordinate fails the comparisons and is left out.
  bool inside(float x, float y) const { return x >= xmin_ && x <= xmax_ && y >= ylo_ && y <= yhi_; }
  // Points k0 .. k0 + nb - 1 of x, y at the pixel positions dx, dy.
  void take(const float* x, const float* y, std::size_t k0, std::size_t nb, const double* dx, const double* dy) {
    // The pixel of p: floor(p) clamped to 0..last. Clamping first and then
    // truncating gives the same for every finite p (below 0 both give 0).
    const double xlast = w_ - 1, ylast = h_ - 1;
    for (std::size_t j = 0; j < nb; ++j) {
      const std::size_t k = k0 + j;
      if (!inside(x[k], y[k])) continue;
      if (!std::isfinite(dx[j]) || !std::isfinite(dy[j])) continue;  // a mapping of no width
      // A point on the far edge of the window may map to one past the last pixel. The clamp puts
      // it in the last column or row, which keeps the cell number within the stamp array.
      const int px = static_cast<int>(std::clamp(dx[j], 0.0, xlast));
      const int py = static_cast<int>(std::clamp(dy[j], 0.0, ylast));
      // Column by column: a pattern's points go along x, so their cells stay close.
      const std::size_t cell = static_cast<std::size_t>(px) * static_cast<std::size_t>(h_) + static_cast<std::size_t>(py);
      // The first point to reach a pixel wins, so the order in which points arrive decides which
      // index is kept. In a picture 600 rows high, pixel (2, 5) is cell 2 * 600 + 5 = 1205; a
      // second point there is dropped.
      if (seen_[cell] == now_) continue;
      seen_[cell] = now_;
      keep_.push_back(k);
    }
  }
  // Points [from, to), converted a block at a time; a block with no point
  // inside the window is passed over unconverted.
  void run(const float* x, const float* y, std::size_t from, std::size_t to) {
    constexpr std::size_t block = 512;
    double dx[block], dy[block];
    for (std::size_t k0 = from; k0 < to; k0 += block) {
      // The last block is shorter: 1000 points go as 512 and 488. When from is not below to, the
      // loop does nothing, which curve_points relies on for its empty stretches.
      const std::size_t nb = std::min(block, to - k0);
      std::size_t j = 0;
      while (j < nb && !inside(x[k0 + j], y[k0 + j])) ++j;
      if (j == nb) continue;
      draw::to_pixels(m_, x + k0, y + k0, nb, dx, dy);
      take(x, y, k0, nb, dx, dy);
    }
  }

 private:
  const draw::mapping& m_;
  float xmin_, xmax_, ylo_, yhi_;
  std::vector<std::size_t>& keep_;
  int w_ = 1, h_ = 1;
  // Points into the thread's stamp array; the object does not own it.
  std::uint32_t* seen_ = nullptr;
  std::uint32_t now_ = 0;
};

}  // namespace

// Fills two lists of point indices in one pass: those a thin line needs and those whose marker is
// visible. Either pointer may be null. Indices are added behind whatever the lists already hold.
// Both parts share the conversion to pixels, which is why they are not two separate functions.
void curve_points(std::span<const float> x, std::span<const float> y, const draw::mapping& m, float xmin, float xmax,
                  float ymin, float ymax, std::vector<std::size_t>* line, std::vector<std::size_t>* marks) {
  const std::size_t n = std::min(x.size(), y.size());
  std::optional<marker_pixels> mp;
  if (marks) mp.emplace(m, xmin, xmax, ymin, ymax, *marks);
  // Without a line the markers need no block bookkeeping, and the points can simply be run through
  // from first to last.
  if (!line) {
    if (mp) mp->run(x.data(), y.data(), 0, n);
    return;
  }
  if (n == 0) return;
  std::size_t a = 0, b = n - 1;
  // The search for the visible stretch needs X in order; otherwise all points stay in. One
  // neighbour on each side is kept so that the line enters and leaves the window correctly. With X
  // = 0, 1, .. 9 and a window from 3.5 to 6.2, a becomes 3 and b becomes 7.
  if (n > 2 && increasing(x.first(n))) {
    // From the last point left of the window to the first right of it.
    a = static_cast<std::size_t>(std::lower_bound(x.begin(), x.begin() + n, xmin) - x.begin());
    a = a > 0 ? a - 1 : 0;
    b = static_cast<std::size_t>(std::upper_bound(x.begin(), x.begin() + n, xmax) - x.begin());
    // When no point lies right of the window, upper_bound returns the end, which is not a point;
    // the last index is used instead.
    b = std::min(b, n - 1);
  }
  std::vector<std::size_t>& keep = *line;
  const std::size_t first = keep.size();
  // Room for four points a pixel column and a few more, or for the whole stretch when that is
  // shorter. It only saves reallocations and sets no limit.
  keep.reserve(first + std::min<std::size_t>(b - a + 1, 4 * static_cast<std::size_t>(std::max(m.width, 1)) + 16));
  // The markers in the order of the points: those before the line's points,
  // those among them as each block is converted, those after.
  if (mp) mp->run(x.data(), y.data(), 0, a);
  // The points' pixels a block at a time (the thinning asks for each once, in order).
  constexpr std::size_t block = 512;
  double px[block], py[block];
  // The buffers hold the pixels of points from to to - 1, counted from a. Both start at 0, so the
  // first request always loads a block.
  std::size_t from = 0, to = 0;
  const std::size_t count = b - a + 1;
  draw::column_run_indices(
      count,
      [&](std::size_t k) {
        // This works because the indices are asked for in rising order: a block once left is not
        // loaded again. With a = 3, asking for k = 512 converts points 515 onwards, and the same
        // pixels go to the markers before the next block overwrites them.
        if (k >= to) {
          from = k, to = std::min(count, k + block);
          draw::to_pixels(m, x.data() + a + from, y.data() + a + from, to - from, px, py);
          if (mp) mp->take(x.data(), y.data(), a + from, to - from, px, py);
        }
        return draw::point{px[k - from], py[k - from]};
      },
      keep);
  // The markers go on where the last converted block ended. Together with the run before a and the
  // blocks in between, each point is offered once and in order, so the first point of a pixel wins
  // just as it does without a line.
  if (mp) mp->run(x.data(), y.data(), a + to, n);
  // The thinning counted from a; the shift turns its results into indices of the full arrays.
  // Starting at first leaves entries the caller already had untouched.
  for (std::size_t i = first; i < keep.size(); ++i) keep[i] += a;
}

std::vector<std::size_t> curve_line_points(std::span<const float> x, std::span<const float> y,
                                           const draw::mapping& m, float xmin, float xmax) {
  std::vector<std::size_t> keep;
  // The Y limits only matter for markers. None are asked for here, so the X limits are passed in
  // their place and have no effect.
  curve_points(x, y, m, xmin, xmax, xmin, xmax, &keep, nullptr);
  return keep;
}

std::vector<std::size_t> curve_marker_points(std::span<const float> x, std::span<const float> y,
                                             const draw::mapping& m, float xmin, float xmax, float ymin,
                                             float ymax) {
  std::vector<std::size_t> keep;
  curve_points(x, y, m, xmin, xmax, ymin, ymax, nullptr, &keep);
  return keep;
}

void banner_line(std::string_view t, float x, float y, int flags, double w, double h) {
  // The text is centred on (x, y) both ways. The font stays set afterwards, so plot_graphinit puts
  // the default one back when its lines are done.
  draw::text_style s;
  s.family = 101;
  s.flags = flags;
  s.width = w;
  s.height = h;
  s.justify = 'C';
  s.vertical = 'M';
  draw::font(s);
  draw::text({x, y}, t);
}

void plot_graphinit() {
  if (!begin_picture(draw::colour_of(150, 200, 150))) return;
  draw::colour(draw::colour_of(0, 0, 255));
  const auto write = banner_line;
  // The positions are fractions of the surface, so the banner keeps its layout at any window size:
  // name at 60 % of the height, subtitles at 50 % and 45 %, version and date at 20 %.
  write(g.program_name.trimmed(), 0.5f * W(), 0.6f * H(), draw::style_bold, 0.05, 0.07);
  write(g.subtitles[0].trimmed(), 0.5f * W(), 0.5f * H(), draw::style_bold | draw::style_italic, 0.02, 0.04);
  write(g.subtitles[1].trimmed(), 0.5f * W(), 0.45f * H(), draw::style_bold | draw::style_italic, 0.02, 0.04);
  write(g.version_text.str() + "  " + g.date_text.str(), 0.5f * W(), 0.2f * H(), draw::style_bold, 0.015, 0.03);
  draw::font(draw::text_style{});
  end_picture();
}

// Finds the X range left when excluded regions at the ends are cut off. For data from 5 to 100, a
// region 0 to 10 moves the start to 10 and a region 90 to 120 moves the end to 90; a region 40 to
// 50 changes neither. The regions are gone through once, in their stored order. The result is the
// widest range over all profiles.
void adjustxwithoutexclreg(float& xmin, float& xmax, int& failed) {
  xmin = big;
  xmax = -big;
  for (int i = 0; i < g.number_of_profiles; ++i) {
    const typebas& b = g.bas[i];
    const typeadd& a = g.add[i];
    float lo = b.xmin, hi = b.xmax;
    for (int k = 0; k < a.nexcl && k < 10; ++k)
      if (lo < a.excl_max[k] && (a.excl_min[k] <= lo || a.excl_min[k] <= 0)) lo = a.excl_max[k];
    for (int k = 0; k < a.nexcl && k < 10; ++k)
      if (hi <= a.excl_max[k] && a.excl_min[k] < hi) hi = a.excl_min[k];
    xmin = std::min(xmin, lo);
    xmax = std::max(xmax, hi);
  }
  // Failure means the regions leave nothing, or that there are no profiles. The limits are then
  // unusable, and calc_xmaxmin goes back to the plain data range.
  failed = xmin < xmax ? 0 : 1;
}

void calc_xmaxmin() {
  auto plain = [] {
    data_xmin = big;
    data_xmax = -big;
    for (int i = 0; i < g.number_of_profiles; ++i) {
      const typebas& b = g.bas[i];
      // A profile without points must be skipped: front() on an empty vector is undefined, and it
      // has no range to add.
      if (b.npts < 1 || b.x.empty()) continue;
      data_xmin = std::min(data_xmin, b.x.front());
      // The last X is taken at the smaller of the point count and the vector's length, so a count
      // larger than the data does not read past it.
      data_xmax = std::max(data_xmax, b.x[static_cast<std::size_t>(std::min<int>(b.npts, b.x.size())) - 1]);
    }
  };
  plain();
  if (g.exclreg_ignore_sides != 0) {
    float lo, hi;
    int failed;
    adjustxwithoutexclreg(lo, hi, failed);
    if (failed == 0) {
      data_xmin = lo;
      data_xmax = hi;
    } else {
      plain();
    }
  }
  // The visible window starts as the full data range, so any zoom along X is lost here.
  win_xmin = data_xmin;
  win_xmax = data_xmax;
}

// Sets up everything that depends on the loaded profiles, then draws: limits, the band below the
// data, the menu commands and the mode. plot_redraw, by contrast, only repeats the picture with
// the limits as they stand.
void plot_remake() {
  const std::string_view mode = g.plot_mode.trimmed();
  if (mode != "none" && mode != "single" && mode != "multi")
    stop_program("Fault /orbst_graphics/Plot_ReMake/02 mode invalid por this subroutine");
  // With no profiles there are no limits to compute, so the banner is shown and the rest is
  // skipped.
  if (g.number_of_profiles == 0) {
    plot_graphinit();
    return;
  }
  calc_xmaxmin();
  g.data_ymin = big;
  g.data_ymax = -big;
  for (int i = 0; i < g.number_of_profiles; ++i) {
    g.data_ymin = std::min(g.data_ymin, g.bas[i].ymin);
    g.data_ymax = std::max(g.data_ymax, g.bas[i].ymax);
  }
  // For intensities from 0 to 1000, the window runs from -50 to 1050, the difference curve's zero
  // line lies at -140, and the bottom with a refinement profile is at -200.
  const float r = g.data_ymax - g.data_ymin;
  win_ymin = g.data_ymin - 0.05f * r;
  win_ymax = g.data_ymax + 0.05f * r;
  g.contour_pmin = 1;
  g.contour_pmax = g.number_of_profiles;
  g.refl_band = 0.14f * r;
  g.ydif_base = g.data_ymin - 0.14f * r;
  g.prf_ybottom = g.data_ymin - 0.2f * r;
  gui::command_enable(40016, true);
  g.prf_loaded = 0;
  for (int i = 0; i < g.number_of_profiles; ++i) {
    const std::string_view k = g.add[i].profile_type.trimmed();
    if (k == "PRF" || k == "MONO") {
      g.prf_loaded = 1;
      // prf_index counts from 1. The first refinement or integrated-intensity profile in the list
      // is the one whose calculated curve, difference and ticks are drawn; later ones are treated
      // as plain profiles.
      g.prf_index = i + 1;
      break;
    }
  }
  if (g.prf_loaded != 0) {
    win_ymin = g.prf_ybottom;
    g.n_phases_prf = g.add[g.prf_index - 1].nphases;
    if (g.n_phases_prf > 0) {
      // The band is split into 8 steps a phase plus 20. Each tick is 7 steps high with 1 step
      // between phases, 10 steps are left free above the first and 11 below the last. With a band
      // of 140 and two phases a step is about 3.89: phase 1 runs from 101.1 down to 73.9 and phase
      // 2 from 70 to 42.8, all measured from the difference curve's zero line.
      g.refl_step = g.refl_band / static_cast<float>(8 * g.n_phases_prf + 20);
      // The tick arrays are filled for 16 phases at most; the drawing loop skips reflections of
      // higher phases for the same reason.
      for (int p = 1; p <= g.n_phases_prf && p <= 16; ++p) {
        g.refl_tick_high[p - 1] = g.refl_band - static_cast<float>(10 + 8 * (p - 1)) * g.refl_step;
        g.refl_tick_low[p - 1] = g.refl_band - static_cast<float>(17 + 8 * (p - 1)) * g.refl_step;
      }
    }
  }
  // Comparing each profile with the first is enough to tell whether they all share one scattering
  // variable. If they differ, both commands below are switched off, as each is meant for a single
  // kind of X axis.
  g.mixed_scat_var = 0;
  for (int i = 1; i < g.number_of_profiles; ++i)
    if (g.bas[i].scat_var.trimmed() != g.bas[0].scat_var.trimmed()) g.mixed_scat_var = 1;
  if (g.mixed_scat_var != 0) {
    gui::command_enable(40042, false);
    gui::command_enable(40043, false);
  } else {
    const std::string_view xs = g.bas[0].scat_var.trimmed();
    gui::command_enable(40042, xs == "2theta");
    gui::command_enable(40043, xs == "TOF");
  }
  // The peak, background and reflection lists belong to a single profile, so they are emptied when
  // a single one is set up. With several profiles they are left as they are.
  if (g.number_of_profiles == 1) {
    set_mode_calculation(0);
    set_mode_single();
    g.peak_list_count = 0;
    g.background_list_count = 0;
    g.calc_num_reflections = 0;
    if (g.prf_loaded != 0)
      for (int c : {40024, 40095, 40099, 40120, 40138, 40139, 40154}) gui::command_enable(c, false);
  } else {
    set_mode_multi();
  }
  plot_graph2d(g.number_of_profiles, win_xmin, win_xmax, win_ymin, win_ymax);
}

// Draws the picture of the current mode again from the stored limits. An unknown mode draws
// nothing.
void plot_redraw() {
  const std::string_view mode = g.plot_mode.trimmed();
  if (mode == "none") {
    plot_graphinit();
  } else if (mode == "single" || mode == "multi") {
    plot_graph2d(g.number_of_profiles, win_xmin, win_xmax, win_ymin, win_ymax);
  } else if (mode == "graph2dcontour") {
    plot_graph2dcontour(g.number_of_profiles, win_xmin, win_xmax, g.contour_pmin, g.contour_pmax);
  } else if (mode == "graph3d") {
    plot_data_3d(g.number_of_profiles, data_xmin, data_xmax, g.data_ymin, g.data_ymax, rot3d, elev3d);
  } else if (mode == "graph3dsurf") {
    plot_graph3dsurf(rot3d, elev3d);
  } else if (mode == "calculation") {
    plot_graph2d(g.number_of_profiles, win_xmin, win_xmax, win_ymin, win_ymax);
    // Must follow plot_graph2d: that call ends by copying its picture over the window and would
    // wipe out an overlay drawn earlier.
    tool_overlay(win_xmin, win_xmax, win_ymin, win_ymax);
  }
}

// Answers a repaint by copying the stored pictures, which is much cheaper than drawing the graph
// again. The second picture, in qv_window, is restored first and does not depend on the main
// window being there.
void plot_expose() {
  const std::string_view mode = g.plot_mode.trimmed();
  if (g.qv_open != 0 && g.qv_bitmap != 0) {
    draw::select(draw::window(g.qv_window));
    draw::bitmap_put(g.qv_bitmap, draw::window(g.qv_window));
  }
  if (!gui::window_exists(0)) return;
  draw::select(draw::window(0));
  if (mode == "none" || mode == "single" || mode == "multi" || mode == "graph3d" || mode == "graph2dcontour" ||
      mode == "graph_2dcontour" || mode == "graph3dsurf") {
    if (g.plot_bitmap != 0) draw::bitmap_put(g.plot_bitmap, draw::window(0));
  } else if (mode == "calculation") {
    if (g.plot_bitmap != 0) draw::bitmap_put(g.plot_bitmap, draw::window(0));
    // The overlay was never part of the stored bitmap, so copying the bitmap alone would lose it.
    tool_overlay(win_xmin, win_xmax, win_ymin, win_ymax);
  }
}

// Copies the points of excluded region k (from 1) of a profile into g.excl_x and g.excl_y. These
// are shared buffers, overwritten by the next call, so the points must be drawn before another
// region is fetched. When empty stays 1 the buffers are left with their old content.
void exclregallocate(int profile, int k, float xmin, float xmax, int& empty) {
  empty = 1;
  const typebas& b = g.bas[profile - 1];
  const typeadd& a = g.add[profile - 1];
  if (k < 1 || k > 10 || b.npts < 1) return;
  const float lo = a.excl_min[k - 1], hi = a.excl_max[k - 1];
  const int n = std::min<int>(b.npts, static_cast<int>(std::min(b.x.size(), b.y.size())));
  if (n < 1) return;
  // Skips early unless the region is in order, overlaps the window and touches the data. Written
  // as a negated condition, it also refuses NaN limits.
  if (!(lo <= hi && lo < xmax && xmin < hi && lo <= b.x[n - 1] && b.x[0] <= hi)) return;
  int first = -1, last = -1;
  for (int j = 0; j < n; ++j)
    if (lo <= b.x[j] && b.x[j] <= hi) {
      first = j;
      break;
    }
  for (int j = n - 1; j >= 0; --j)
    if (lo <= b.x[j] && b.x[j] <= hi) {
      last = j;
      break;
    }
  // A lone point is not worth drawing as a region. With X = 10, 11, 12, 13, 14, a region from 11.5
  // to 13.2 finds indices 2 and 3 and copies two points; one from 11.5 to 12.5 finds only index 2
  // and stays empty.
  if (first < 0 || last - first + 1 <= 1) return;
  empty = 0;
  g.excl_x.assign(b.x.begin() + first, b.x.begin() + last + 1);
  g.excl_y.assign(b.y.begin() + first, b.y.begin() + last + 1);
}

void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax) {
  if (!begin_picture(g.frame_background)) return;
  forget_reflection_lookup();
  // The window is recorded as it was asked for, before a flat one is widened below.
  g.drawn_xmin = xmin, g.drawn_xmax = xmax, g.drawn_ymin = ymin, g.drawn_ymax = ymax;
  if (!(xmin < xmax) || !(ymin < ymax) || !std::isfinite(xmax - xmin) || !std::isfinite(ymax - ymin)) {
    // A flat or empty window: the frame alone (a single flat profile).
    if (ymin == ymax) ymin -= 0.5f, ymax += 0.5f;
    if (xmin == xmax) xmin -= 0.5f, xmax += 0.5f;
  }
  // 2. The plot area in the frame's foreground colour, the window as units.
  chart::frame f;
  f.x1 = g.plot_area[0], f.y1 = g.plot_area[1], f.x2 = g.plot_area[2], f.y2 = g.plot_area[3];
  f.xmin = xmin, f.xmax = xmax, f.ymin = ymin, f.ymax = ymax;
  f.fill = g.frame_foreground;
  f.border = false;
  f.clip = true;
  // 4. The title.
  if (title_pos != 1) {
    // A single profile shows its own title as long as the title set by the user has fewer than
    // five characters.
    f.title = n == 1 ? (g.title_single.len_trim() < 5 ? g.bas[0].title.str() : g.title_single.str()) : g.title_multi.str();
    f.title_justify = justify_of(title_pos);
    f.title_colour = title_colour;
    f.title_font = text_of(title_font, title_style, title_size, f.title_justify);
  } else {
    f.title_justify = 'N';
  }
  chart::begin(f);
  // 3. The profiles shown, each in the style of its number.
  for (int i = 1; i <= n; ++i) {
    // A hidden profile keeps its number, so the styles of the others do not shift. The styles
    // repeat after 12: profile 13 looks like profile 1.
    if (g.profile_shown[i - 1] == 0) continue;
    const typebas& b = g.bas[i - 1];
    const typeadd& a = g.add[i - 1];
    const profile_style_rec& s = g.profile_styles[(i - 1) % 12];
    const bool mono = a.profile_type.trimmed() == "MONO";
    set_style st{s.line_colour, s.line_style, s.line_width, s.marker_colour, s.marker_type, cw(s.marker_size),
                 ch(s.marker_size), mono};
    draw_set(first(b.x, b.npts), first(b.y, b.npts), st, xmin, xmax, ymin, ymax);
    if (g.show_exclreg != 0 && a.nexcl > 0) {
      for (int k = 1; k <= a.nexcl && k <= 10; ++k) {
        int empty = 1;
        exclregallocate(i, k, xmin, xmax, empty);
        if (empty != 0) continue;
        // The region is drawn again over the profile in the same style, only recoloured. This has
        // to come after the profile's own draw_set, or the profile would cover it.
        set_style ex = st;
        ex.line_colour = ex.marker_colour = g.exclreg_colour;
        draw_set(g.excl_x, g.excl_y, ex, xmin, xmax, ymin, ymax);
      }
    }
  }
  // The scales and labels lie outside the plot area and would be cut off if clipping stayed on.
  draw::clip(false);
  // 5. The Y axis.
  chart::axis_style ys;
  ys.colour = yscale_colour;
  ys.font = text_of(yscale_font, yscale_style, yscale_size, 'R');
  chart::y_axis(ys);
  // 6. The numbers below zero covered when a refinement profile is shown.
  if (g.prf_loaded != 0 && g.hide_negative != 0) {
    // The height of intensity 0 in graphics units. With a window from -200 to 1050 and a plot area
    // from 0.1 to 0.9, that is 0.1 + 200 / 1250 * 0.8 = 0.228 of the height. The cover ends at 0.9
    // of it, short of the number 0. The Y axis must already be drawn, as its numbers are what is
    // covered.
    const float gy = H() * (g.plot_area[1] + (0.0f - ymin) / (ymax - ymin) * (g.plot_area[3] - g.plot_area[1]));
    if (gy > H() * g.plot_area[1]) {
      on_surface();
      draw::colour(g.frame_background);
      draw::fill(draw::fill_kind::solid);
      draw::rect({0, 0.9f * H() * g.plot_area[1]}, {W() * g.plot_area[0], 0.9f * gy});
      draw::fill(draw::fill_kind::outline);
      // on_surface has replaced the plot area and its units, so the frame is set up again for the
      // X axis. It goes without fill and title this time, because the profiles are already drawn.
      chart::begin([&] {
        chart::frame plain = f;
        plain.fill = -1;
        plain.title_justify = 'N';
        return plain;
      }());
    }
  }
  // 7. The X axis.
  chart::axis_style xs;
  xs.colour = xscale_colour;
  xs.font = text_of(xscale_font, xscale_style, xscale_size, 'C');
  xs.font.vertical = 'T';
  chart::x_axis(xs);
  // 8, 9. The labels.
  if (ylabel_pos != 1) chart::y_label(ylabel.trimmed(), ylabel_code(ylabel_pos), ylabel_colour);
  if (xlabel_pos != 1) {
    const char j = justify_of(xlabel_pos);
    chart::x_label(xlabel.trimmed(), j == 'L' ? 0.0 : j == 'R' ? 1.0 : 0.5, std::string(1, j), xlabel_colour);
  }
  // 10. The refinement profile's curves and ticks.
  if (g.prf_loaded != 0) {
    // The ticks and curves belong to one particular profile; an index outside the profiles drawn
    // would read the wrong record.
    if (g.prf_index < 1 || g.prf_index > n) stop_program("Fault /orbst_graphics/plot_graph2d/034");
    const typebas& b = g.bas[g.prf_index - 1];
    const typeadd& a = g.add[g.prf_index - 1];
    const bool mono = a.profile_type.trimmed() == "MONO";
    in_plot_area(xmin, xmax, ymin, ymax);
    // The three arrays can differ in length, and a profile may have no calculated values at all;
    // np is then 0 and both curves are skipped.
    const int np = std::min<int>(b.npts, static_cast<int>(std::min({b.x.size(), b.y.size(), b.ycalc.size()})));
    auto curve = [&](std::span<const float> yv, int colour, int line_style, int width, int marker, int msize) {
      // Integrated intensities are shown as markers without a line, all other profiles as a line
      // without markers.
      set_style st{colour, mono ? -1 : line_style, width, colour, mono ? marker : 1, cw(msize), ch(msize), mono};
      draw_set(first(b.x, np), yv, st, xmin, xmax, ymin, ymax);
    };
    if (g.show_ycalc != 0 && np > 0) curve(first(b.ycalc, np), ycalc_colour, ycalc_line_style, ycalc_width, ycalc_marker, ycalc_marker_size);
    if (g.show_difference != 0 && np > 0) {
      std::vector<float> d(static_cast<std::size_t>(np));
      // Adding ydif_base moves the difference below the data: with a base of -140, observed 500
      // and calculated 480 are drawn at -120, and perfect agreement lies at -140.
      for (int j = 0; j < np; ++j) d[j] = b.y[j] - b.ycalc[j] + g.ydif_base;
      curve(d, ydif_colour, ydif_line_style, ydif_width, ydif_marker, ydif_marker_size);
    }
    draw::colour(g.reflections_colour);
    draw::pen(g.reflections_width);
    if (a.nphases > 0 && g.show_reflections != 0 && a.nrefl > 0) {
      const int nr = std::min<int>(a.nrefl, static_cast<int>(std::min(a.ReflXpos.size(), a.ReflNPhase.size())));
      for (int j = 0; j < nr; ++j) {
        const int p = a.ReflNPhase[j];
        // The phase number indexes the 16 tick heights, so a reflection outside 1 to 16 is left
        // out.
        if (p < 1 || p > 16) continue;
        const float xp = a.ReflXpos[j];
        draw::line({xp, g.ydif_base + g.refl_tick_high[p - 1]}, {xp, g.ydif_base + g.refl_tick_low[p - 1]});
      }
    }
    draw::pen(1);
  }
  // 11. The target at the centre.
  on_surface();
  if (g.view_target_centre != 0) {
    draw::colour(0);
    draw::pen(1);
    draw::line({W() / 2, H() * g.plot_area[1]}, {W() / 2, H() * g.plot_area[3]});
    draw::line({W() * g.plot_area[0], H() / 2}, {W() * g.plot_area[2], H() / 2});
    draw::rect({500, 320}, {700, 480});
    draw::rect({400, 240}, {800, 560});
  }
  // 12. The border.
  draw::colour(0);
  draw::pen(2);
  draw::rect({W() * g.plot_area[0], H() * g.plot_area[1]}, {W() * g.plot_area[2], H() * g.plot_area[3]});
  draw::pen(1);
  // 13. The legend: every profile, shown or not, up to 32 of them.
  if (legend_pos != 1 && n <= 32) {
    const float x = legend_pos == 2 ? 0.18f * W() : legend_pos == 3 ? 0.7f * W() : 0.87f * W();
    const draw::text_style ts = text_of(legend_font, legend_text_style, legend_size, 'L');
    for (int i = 1; i <= n; ++i) {
      const profile_style_rec& s = g.profile_styles[(i - 1) % 12];
      const float y = (0.8f - 0.02f * static_cast<float>(i - 1)) * H();
      draw::colour(s.line_colour);
      draw::pen(1);
      draw::line({x, y}, {x + 0.03f * W(), y});
      draw::colour(s.marker_colour);
      draw::fill(draw::fill_kind::solid);
      draw::marker({x + 0.015f * W(), y}, 222, ch(legend_size) * 0.6);
      draw::fill(draw::fill_kind::outline);
      draw::colour(s.line_colour);
      draw::text_style t = ts;
      t.vertical = 'M';
      draw::font(t);
      draw::text({x + 0.035f * W(), y}, g.add[i - 1].file_name.trimmed());
    }
  }
  // 14. The picture on the window.
  end_picture();
}

void plot_peak_fitting(float xmin, float xmax, float ymin, float ymax) {
  if (!gui::window_exists(0)) return;
  draw::select(draw::window(0));
  in_plot_area(xmin, xmax, ymin, ymax);
  const float r = 0.005f * (xmax - xmin);
  // fit_background: low end (x, y, set), high end (x, y, set).
  const auto& e = g.fit_background;
  const float x1 = e[0], y1 = e[1], x2 = e[3], y2 = e[4];
  // Straight line through the two background points, y = a0 + b x. Two points at the same X would
  // divide by zero, so the slope is then taken as 0.
  const float b = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0.0f;
  const float a0 = y1 - b * x1;
  // The picks are shown as far as they have been made: first background point, second point with
  // the line, then the peaks. Each stage needs the one before it.
  if (e[2] != 0) {
    graph_circle(x1, y1, r);
    if (e[5] != 0) {
      graph_circle(x2, y2, r);
      draw::colour(0);
      draw::pen(1);
      draw::line({x1, y1}, {x2, y2});
      // peaks: top (x, y, set), half-width point (x, y, set), width
      for (const fit_peak_rec& p : g.fit_peaks) {
        // The peaks are set in order, so the first unset one ends the list.
        if (p.values[2] == 0) break;
        const float x = p.values[0], y = p.values[1];
        graph_circle(x, y, r);
        // graph_circle leaves its own colour selected, so the line colour has to be set again
        // after each circle.
        draw::colour(draw::colour_of(0, 0, 255));
        draw::line({x, y}, {x, a0 + b * x});
        if (p.values[5] == 0) break;
        const float xw = p.values[3], yw = p.values[4];
        graph_circle(xw, yw, r);
        // Only one half-width point is picked; the other is its mirror image about the peak. A top
        // at 30.0 and a point at 30.2 put the second circle at 29.8.
        graph_circle(2 * x - xw, yw, r);
        draw::colour(draw::colour_of(0, 0, 255));
        draw::line({xw, yw}, {2 * x - xw, yw});
      }
    }
  }
  on_surface();
}

void plot_peak_detection(float xmin, float xmax, float ymin, float ymax) {
  if (!gui::window_exists(0) || g.peak_list_count <= 0) return;
  draw::select(draw::window(0));
  in_plot_area(xmin, xmax, ymin, ymax);
  draw::colour(0);
  draw::pen(2);
  for (int k = 0; k < g.peak_list_count && k < 200; ++k)
    draw::line({g.peak_list[k].x, ymin}, {g.peak_list[k].x, g.peak_list[k].y});
  draw::pen(1);
  on_surface();
}

void plot_background(float xmin, float xmax, float ymin, float ymax) {
  // A background needs two points to give a line; a single one is not shown, not even as a circle.
  if (!gui::window_exists(0) || g.background_list_count < 2) return;
  draw::select(draw::window(0));
  in_plot_area(xmin, xmax, ymin, ymax);
  const float r = 0.005f * (xmax - xmin);
  const int n = std::min(g.background_list_count, 300);
  draw::colour(draw::colour_of(0, 0, 255));
  draw::pen(2);
  for (int k = 1; k < n; ++k)
    draw::line({g.background_list[k - 1].x, g.background_list[k - 1].y}, {g.background_list[k].x, g.background_list[k].y});
  // The circles follow in a second loop so that they lie on top of the line segments.
  for (int k = 0; k < n; ++k) graph_circle(g.background_list[k].x, g.background_list[k].y, r);
  draw::pen(1);
  on_surface();
}

void plot_hklgen_refle(float xmin, float xmax, float ymin, float ymax) {
  if (!gui::window_exists(0) || g.calc_num_reflections <= 0) return;
  draw::select(draw::window(0));
  in_plot_area(xmin, xmax, ymin, ymax);
  draw::colour(draw::colour_of(0, 128, 0));
  draw::pen(1);
  const int n = std::min<int>(g.calc_num_reflections, static_cast<int>(g.calc_reflections.size()));
  // On the kit's own raster a thin vertical line lights column floor(x) from
  // row floor(top) to row floor(bottom). Every marker rises from the window's
  // bottom, so of the markers rising in one pixel column only the one reaching
  // the highest row adds pixels: it alone is drawn (ten thousand markers over a
  // thousand columns). Markers going down or off the window are drawn as they
  // are; so is every marker on a smoothing painter and on a hard copy.
  const bool by_column = draw::selected().kind == draw::target_kind::window && !kit::hardcopy::active() &&
                         &draw::current_raster() == &draw::own_raster();
  const draw::mapping mp = draw::current_mapping();
  constexpr int drawn_alone = -1;
  std::vector<int> column_of(static_cast<std::size_t>(n), drawn_alone);
  std::vector<int> highest(static_cast<std::size_t>(std::max(mp.width, 0)), -1);
  std::vector<double> top_row(highest.size());
  for (int k = 0; by_column && k < n; ++k) {
    const hkl_marker& r = g.calc_reflections[static_cast<std::size_t>(k)];
    const draw::point a = draw::to_pixels(mp, {r.x, ymin}), b = draw::to_pixels(mp, {r.x, r.y});
    const double col = std::floor(a.x), row = std::floor(b.y);
    // Only a marker that rises and lies in a column of the picture can be grouped; others keep
    // drawn_alone and are drawn one by one. Rows count downwards, so rising means a smaller row at
    // the top.
    if (!(b.y <= a.y && col >= 0 && col < static_cast<double>(highest.size()))) continue;
    const auto c = static_cast<std::size_t>(col);
    column_of[static_cast<std::size_t>(k)] = static_cast<int>(c);
    // Of two markers in one column reaching rows 80 and 35, the one at 35 is kept. On equal rows
    // the earlier marker stays.
    if (highest[c] < 0 || row < top_row[c]) highest[c] = k, top_row[c] = row;
  }
  for (int k = 0; k < n; ++k) {
    const int c = column_of[static_cast<std::size_t>(k)];
    // Skips a marker whose pixels are covered by a higher one in its column. When grouping is off,
    // all entries are still drawn_alone and nothing is skipped.
    if (c != drawn_alone && highest[static_cast<std::size_t>(c)] != k) continue;
    draw::line({g.calc_reflections[k].x, ymin}, {g.calc_reflections[k].x, g.calc_reflections[k].y});
  }
  on_surface();
}

void graph_circle(float x, float y, float r) {
  // The radius is given along X; the ellipse takes it in pixels.
  const draw::point a = draw::to_pixels({x, y}), b = draw::to_pixels({x + r, y});
  const double rp = std::abs(b.x - a.x);
  draw::fill(draw::fill_kind::solid);
  draw::colour(draw::colour_of(128, 128, 0));
  // A slightly larger ellipse goes first and shows as a rim around the second one.
  draw::ellipse({x, y}, 1.2 * rp, 0.75);
  draw::colour(draw::colour_of(0, 0, 200));
  draw::ellipse({x, y}, rp, 0.75);
  draw::fill(draw::fill_kind::outline);
}

// Fits the Y window to the points inside the current X window, then rebuilds the band for the
// difference curve and ticks at the new scale.
void calcfocus() {
  // The limits start the wrong way round. If no point lies inside the X window they stay that way,
  // and the test below leaves the Y window as it was.
  float lo = g.data_ymax, hi = g.data_ymin;
  for (int i = 0; i < g.number_of_profiles; ++i) {
    const typebas& b = g.bas[i];
    const int n = std::min<int>(b.npts, static_cast<int>(std::min(b.x.size(), b.y.size())));
    for (int j = 0; j < n; ++j)
      if (win_xmin < b.x[j] && b.x[j] < win_xmax) {
        hi = std::max(hi, b.y[j]);
        lo = std::min(lo, b.y[j]);
      }
  }
  if (lo < hi) {
    const float margin = 0.05f * (hi - lo);
    win_ymin = lo - margin;
    win_ymax = hi + margin;
  }
  if (g.prf_loaded != 0) {
    // For points from 0 to 1000 the window becomes -50 to 1050, so the band is 154 high, the
    // difference's zero line lies at -204 and the bottom at -270. These must be computed before
    // win_ymin is lowered below, or the band would be measured on the enlarged window.
    const float f = 0.14f * (win_ymax - win_ymin);
    g.ydif_base = win_ymin - f;
    g.prf_ybottom = win_ymin - 0.2f * (win_ymax - win_ymin);
    const int np = g.add[g.prf_index - 1].nphases;
    if (np > 0) {
      g.refl_step = f / static_cast<float>(8 * np + 20);
      for (int p = 1; p <= np && p <= 16; ++p) {
        g.refl_tick_high[p - 1] = f - static_cast<float>(10 + 8 * (p - 1)) * g.refl_step;
        g.refl_tick_low[p - 1] = f - static_cast<float>(17 + 8 * (p - 1)) * g.refl_step;
      }
    }
    // The window is lowered only as far as needed: to the full bottom for the difference curve, or
    // just to the lower end of the last phase's ticks when only reflections are shown.
    if (g.show_difference != 0) win_ymin = g.prf_ybottom;
    else if (g.show_reflections != 0 && g.n_phases_prf >= 1) win_ymin = g.ydif_base + g.refl_tick_low[std::min(g.n_phases_prf, 16) - 1];
  }
}

// ==== PRINTING AND EXPORT ====

namespace {

namespace hardcopy = kit::hardcopy;

// The redraw and the stamp on a hard copy of file `name`; the screen's
// picture is drawn again afterwards (the redraw went to the page, so the
// off-screen picture must be made anew for the next repaint).
void hard_copy(hardcopy::driver d, const std::string& name) {
  // If the output cannot be started, only the message appears and the screen keeps its picture.
  if (!hardcopy::begin(d, name)) {
    error_message(hardcopy::message());
    return;
  }
  plot_redraw();
  // The stamp must come after the redraw, which begins by clearing the picture, and before end(),
  // which closes the output.
  plot_stamp();
  if (!hardcopy::end()) error_message(hardcopy::message());
  plot_redraw();
}

}  // namespace

void plot_stamp() {
  // The redraw may leave another area and scale behind, so the stamp sets its own. It stands 1 %
  // in from the right edge and 2 % up from the bottom.
  draw::clip(false);
  draw::area(0, 0, 1, 1);
  const float x1 = g.gr_units[0], y1 = g.gr_units[1], x2 = g.gr_units[2], y2 = g.gr_units[3];
  draw::units(x1, y1, x2, y2);
  draw::colour(draw::colour_of(0, 0, 255));
  draw::text_style s;
  s.family = 101;
  s.width = 0.006;
  s.height = 0.015;
  s.justify = 'R';
  draw::font(s);
  draw::text({x2 - 0.01f * (x2 - x1), y1 + 0.02f * (y2 - y1)},
             std::string(g.program_name.trimmed()) + " " + std::string(g.version_text.trimmed()));
  draw::font(draw::text_style{});
}

void print_graph() {
  const std::string_view os = g.os_name.trimmed();
  if (os != "UNIX" && os != "WIND") {
    error_message("Error detecting the Operating System");
    return;
  }
  // Both print to a PostScript file here (the printer driver takes files).
  const hardcopy::driver d = os == "UNIX" ? hardcopy::driver::postscript : hardcopy::driver::printer;
  const std::optional<std::string> name = hardcopy::options_dialog(d, "filename.ps");
  // Returning here leaves the screen untouched, as no output has been started yet.
  if (!name) return;   // cancelled, or "Incorrect Filename" shown
  hard_copy(d, *name);
}

void exporttofile() {
  constexpr int dlg = 122;
  gui::load_dialog(dlg);
  if (g.os_name.trimmed() == "UNIX") gui::put_state(dlg, 1285, gui::field_state::disabled);
  const int b = gui::show_dialog(dlg, gui::show_mode::modal);
  if (b != 1) {
    gui::unload_dialog(dlg);
    return;
  }
  // The choice has to be read before the dialog is unloaded. The call names one button of the
  // group and returns the one that is set.
  const int choice = gui::get_radio(dlg, 1020);
  gui::unload_dialog(dlg);
  hardcopy::driver d;
  switch (choice) {
    case 1020: d = hardcopy::driver::postscript; break;
    case 1021: d = hardcopy::driver::svg; break;
    case 1022: d = hardcopy::driver::bitmap; break;
    case 1023: d = hardcopy::driver::dxf; break;
    case 1024: d = hardcopy::driver::cgm; break;
    case 1285: d = hardcopy::driver::metafile; break;
    default: return;
  }
  if (d == hardcopy::driver::dxf || d == hardcopy::driver::cgm || d == hardcopy::driver::metafile) {
    // No writer of these here: the kit's refusal, before any file is asked for.
    if (!hardcopy::begin(d, "filename")) error_message(hardcopy::message());
    else hardcopy::cancel();
    return;
  }
  const std::optional<std::string> name = hardcopy::options_dialog(d, "filename");
  if (!name) return;
  hard_copy(d, *name);
}


// ==== THE STACKED 3D, SURFACE AND CONTOUR VIEWS ====

namespace {

// Fractions of the surface from the 3D box (x across, d in depth, z up, 0..1).
draw::point box_point(const chart::view& v, double x, double d, double z) { return chart::surface_point(v, x, d, z); }
void in_fractions() {
  draw::clip(false);
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 1, 1);
}
// Ticks with numbers along an edge of the box from a to b (fractions),
// values lo..hi; numbers shifted by `off` (fractions) from the edge.
void box_scale(draw::point a, draw::point b, double lo, double hi, draw::point off, const draw::text_style& font,
               double tick = 0.008) {
  // Without a range there are no ticks, and the division below would be by zero.
  if (!(hi > lo)) return;
  const chart::ticks t = chart::choose_ticks(lo, hi);
  draw::font(font);
  const double len = std::hypot(off.x, off.y);
  // The ticks point the same way as the numbers are shifted, with a length of their own. Without a
  // shift they point down.
  const draw::point u = len > 0 ? draw::point{off.x / len, off.y / len} : draw::point{0, -1};
  for (double v : t.values) {
    // The value's share of the range is also its share of the edge: for 10 to 110, the value 60
    // stands halfway between a and b.
    const double f = (v - lo) / (hi - lo);
    const draw::point p{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
    draw::line(p, {p.x + tick * u.x, p.y + tick * u.y});
    draw::text({p.x + off.x, p.y + off.y}, chart::tick_text(v, t));
  }
}
// A text whose letters stand one under the other, the column centred on p.
void vertical_letters(draw::point p, std::string_view text, const draw::text_style& font) {
  draw::text_style s = font;
  s.justify = 'C';
  s.vertical = 'M';
  draw::font(s);
  const double step = s.height * 0.9;
  // The first letter is raised by half the column's length: nine letters start four steps above p
  // and end four below. The test for an empty text is needed because size() - 1 is unsigned and
  // would wrap to a huge number.
  double y = p.y + 0.5 * step * static_cast<double>(text.size() > 0 ? text.size() - 1 : 0);
  for (char c : text) {
    // A space draws nothing but still takes up its step, so words stay apart.
    if (c != ' ') draw::text({p.x, y}, std::string(1, c));
    y -= step;
  }
}
draw::point along(draw::point a, draw::point b, double f) { return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}; }

// The edges of the 3D box below the data and the vertical axis.
void box_edges(const chart::view& v) {
  draw::line(box_point(v, 0, 0, 0), box_point(v, 1, 0, 0));
  draw::line(box_point(v, 1, 0, 0), box_point(v, 1, 1, 0));
  draw::line(box_point(v, 1, 1, 0), box_point(v, 0, 1, 0));
  draw::line(box_point(v, 0, 1, 0), box_point(v, 0, 0, 0));
  draw::line(box_point(v, 0, 0, 0), box_point(v, 0, 0, 1));
}

std::pair<float, float> min_max(const std::vector<float>& v) {
  // An empty matrix gives 0 and 0, since there is no element to point to.
  if (v.empty()) return {0.0f, 0.0f};
  const auto [a, b] = std::minmax_element(v.begin(), v.end());
  return {*a, *b};
}

// The grid resampled along X to at most `columns` columns (linear between the
// matrix's columns): a fill of more columns than the area has pixels draws
// the same picture, only slower.
chart::grid across_pixels(const chart::grid& gr, int columns) {
  if (columns < 2 || gr.nx <= columns) return gr;
  chart::grid r = gr;
  r.nx = columns;
  r.z.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(gr.ny), 0.0);
  for (int i = 0; i < columns; ++i) {
    const double u = static_cast<double>(i) * (gr.nx - 1) / (columns - 1);
    // The cap at nx - 2 keeps column c + 1 in the grid. From 101 columns to 41, each new one moves
    // 2.5 old ones: column 1 is half of column 2 plus half of column 3, and the last, at 100,
    // becomes c = 99 with f = 1.
    const int c = std::min(static_cast<int>(u), gr.nx - 2);
    const double f = u - c;
    for (int j = 0; j < gr.ny; ++j)
      r.z[static_cast<std::size_t>(i) + static_cast<std::size_t>(columns) * j] = (1 - f) * gr.at(c, j) + f * gr.at(c + 1, j);
  }
  return r;
}
int area_pixels_across(const std::array<float, 4>& area) {
  const gui::window_rec* w = gui::window(0);
  const int width = w != nullptr ? w->client.width : 1200;
  // One column more than the area has pixels, and never fewer than the two that across_pixels
  // needs. A window 1000 wide with an area from 0.25 to 0.75 gives 501. Without a window a width
  // of 1200 is assumed.
  return std::max(2, static_cast<int>(std::ceil(width * (area[2] - area[0]))) + 1);
}

chart::grid matrix_grid(float ylo, float yhi) {
  chart::grid gr;
  gr.nx = static_cast<int>(g.matrix_x.size());
  gr.ny = static_cast<int>(g.matrix_y.size());
  gr.z.assign(g.matrix_z.begin(), g.matrix_z.end());
  const auto [x0, x1] = min_max(g.matrix_x);
  gr.x0 = x0, gr.x1 = x1, gr.y0 = ylo, gr.y1 = yhi;
  return gr;
}

// The key of the custom fill above the plot area: one box a level, its label
// above it, in the font given.
void fill_key(const std::vector<draw::rgb>& colours, const std::vector<std::string>& labels, draw::text_style font,
              const std::array<float, 4>& area) {
  in_fractions();
  const std::size_t n = colours.size();
  if (n == 0) return;
  const double x1 = area[0], x2 = area[2];
  // The boxes share the width of the plot area equally and sit just above it. The cap at 0.95
  // leaves room for the labels when the area reaches almost to the top.
  const double w = (x2 - x1) / static_cast<double>(n), y = std::min(0.95, area[3] + 0.015), h = 0.02;
  draw::fill(draw::fill_kind::solid);
  for (std::size_t k = 0; k < n; ++k) {
    draw::colour(colours[k]);
    draw::rect({x1 + w * static_cast<double>(k), y}, {x1 + w * static_cast<double>(k + 1), y + h});
  }
  draw::fill(draw::fill_kind::outline);
  draw::colour(yscale_colour);
  font.justify = 'C', font.vertical = 'B';
  draw::font(font);
  for (std::size_t k = 0; k < n && k < labels.size(); ++k)
    draw::text({x1 + w * (static_cast<double>(k) + 0.5), y + h + 0.004}, labels[k]);
}

}  // namespace

namespace {
// The units of the last contour picture, kept so that positions in it can be read back. They are 0
// to 1 until plot_graph2dcontour sets them.
std::array<float, 4> contour_units{0, 1, 0, 1};
}  // namespace
std::array<float, 4> contour_picture_units() { return contour_units; }

draw::rgb colour_number(int number) {
  return number == 6 ? draw::colour_of(255, 255, 0) : draw::colour_of(0, 0, 0);
}

int surface_style_flags(int type) {
  static constexpr int flags[] = {2065, 513, 33, 17, 5};
  return type >= 1 && type <= 5 ? flags[type - 1] : flags[0];
}

void plot_data_3d(int n, float xmin, float xmax, float ymin, float ymax, float rotation, float elevation) {
  if (!begin_picture(graph3d_background)) return;
  // 1. The common number of points.
  int m = 2147483647;
  // The profiles may differ in length; all are drawn to the length of the shortest.
  for (int j = 1; j <= n; ++j) m = std::min(m, g.bas[j - 1].npts);
  if (n < 1) m = 0;
  const draw::rgb axes = colour_number(g.axes_colour_3d);
  // 2. Plot units: profiles 0..n-1 in depth, X across, intensity up.
  chart::frame f;
  f.x1 = g.plot_area[0], f.y1 = g.plot_area[1], f.x2 = g.plot_area[2], f.y2 = g.plot_area[3];
  f.xmin = xmin, f.xmax = xmax, f.ymin = ymin, f.ymax = ymax;
  f.border = false;
  f.clip = false;
  // 3. Title, labels, axes and scales in the axes' colour.
  const draw::text_style font{101, 0.013333, 0.04, 0, 0, 0, 'C', 'B'};
  f.title = graph3d_title.trimmed();
  f.title_colour = axes;
  f.title_font = font;
  chart::begin(f);
  const chart::view v{rotation, elevation};
  in_fractions();
  draw::colour(axes);
  draw::pen(1);
  box_edges(v);
  draw::text_style small = font;
  small.width *= 0.7, small.height *= 0.7;
  small.vertical = 'T';
  box_scale(box_point(v, 0, 0, 0), box_point(v, 1, 0, 0), xmin, xmax, {0, -0.012}, small);
  draw::text_style right = small;
  right.justify = 'R', right.vertical = 'M';
  box_scale(box_point(v, 0, 0, 0), box_point(v, 0, 0, 1), ymin, ymax, {-0.012, 0}, right);
  draw::font(font);
  {
    draw::text_style lab = font;
    lab.vertical = 'T';
    draw::font(lab);
    const draw::point p = along(box_point(v, 1, 0, 0), box_point(v, 1, 1, 0), 0.6);
    draw::text({p.x + 0.02, p.y - 0.01}, "Patterns");
    const draw::point q = along(box_point(v, 0, 0, 0), box_point(v, 1, 0, 0), 0.6);
    draw::text({q.x, q.y - 0.06}, xlabel.trimmed());
  }
  {
    const draw::point p = along(box_point(v, 0, 0, 0), box_point(v, 0, 0, 1), 0.8);
    vertical_letters({p.x - 0.09, p.y}, "Intensity (arb. units)", font);
  }
  // 4. Profile j at depth j - 1, back to front, each hiding what lies behind.
  const double dx = xmax > xmin ? xmax - xmin : 1, dy = ymax > ymin ? ymax - ymin : 1;
  std::vector<int> order;
  for (int j = 1; j <= n; ++j) order.push_back(j);
  // The profiles are spread evenly over the depth of the box, the first at 0 and the last at 1. A
  // single one stands in the middle, which also avoids dividing by n - 1 = 0.
  auto depth_of = [&](int j) { return n > 1 ? static_cast<double>(j - 1) / (n - 1) : 0.5; };
  auto nearness = [&](int j) {
    const draw::point a = box_point(v, 0.5, depth_of(j), 0), b = box_point({v.rotation, 89.0}, 0.5, depth_of(j), 0);
    (void)a;
    return -b.y;  // seen from above, the lower on the surface the nearer
  };
  // Farthest first, so that nearer profiles paint over those behind. The order depends on the
  // rotation, as turning the box can bring the last profile to the front.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return nearness(a) < nearness(b); });
  std::vector<float> depth(static_cast<std::size_t>(std::max(m, 0)));
  for (int j : order) {
    const typebas& b = g.bas[j - 1];
    std::fill(depth.begin(), depth.end(), static_cast<float>(j - 1));
    std::vector<draw::point> curve;
    curve.reserve(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k)
      curve.push_back(box_point(v, std::clamp((b.x[k] - xmin) / dx, 0.0, 1.0), depth_of(j),
                                std::clamp((b.y[k] - ymin) / dy, 0.0, 1.0)));
    // Without two points there is no line, and the accesses to b.x[m - 1] and b.x[0] below would
    // have nothing to read.
    if (curve.size() < 2) continue;
    std::vector<draw::point> under = curve;
    // Closes the shape down to the floor, last point first, so that the outline does not cross
    // itself. Filled with the background colour, it hides the farther profiles; the curve itself
    // is drawn on top afterwards.
    under.push_back(box_point(v, std::clamp((b.x[m - 1] - xmin) / dx, 0.0, 1.0), depth_of(j), 0));
    under.push_back(box_point(v, std::clamp((b.x[0] - xmin) / dx, 0.0, 1.0), depth_of(j), 0));
    draw::colour(graph3d_background);
    draw::fill(draw::fill_kind::solid);
    draw::polygon(under);
    draw::fill(draw::fill_kind::outline);
    draw::colour(g.profile_styles[(j - 1) % 12].line_colour);
    draw::polyline(curve);
  }
  // 5. Back to the axes' colour and the plot area; the picture on the window.
  draw::colour(axes);
  on_surface();
  end_picture();
}

// Builds the matrix that the surface and contour views draw, from profiles pfirst to plast. Every
// check comes before the first assignment, so on failure message gives the reason and the previous
// matrix stays as it was.
void prep_zmatrix(float xmin, float xmax, int pfirst, int plast, int& failed, std::string& message) {
  failed = 1;
  message.clear();
  const int np = g.number_of_profiles;
  if (np < 1) {
    message = "Data points along Y < 4";
    return;
  }
  const std::string_view xs = g.bas[0].scat_var.trimmed();
  if (xs != "2theta" && xs != "TOF" && xs != "mono") {
    message = "Graphic type not permitted in present xspace";
    return;
  }
  auto size_of = [](const typebas& b) { return std::min<std::size_t>(static_cast<std::size_t>(std::max(b.npts, 0)), b.x.size()); };
  // Each profile is compared with the one before it; if all neighbours match exactly, all of them
  // do. This allows one X axis for the whole matrix.
  for (int i = 1; i < np; ++i) {
    const typebas &a = g.bas[i - 1], &b = g.bas[i];
    if (size_of(a) != size_of(b)) {
      message = "X Size mismatch data";
      return;
    }
    for (std::size_t k = 0; k < size_of(a); ++k)
      if (a.x[k] != b.x[k]) {
        message = "X-values of different patterns are not equal ";
        return;
      }
  }
  const typebas& p1 = g.bas[0];
  const int npts = static_cast<int>(size_of(p1));
  // If no point lies inside the limits, these starting values make nx smaller than 10 and the
  // request is refused. The limits themselves are excluded: for X = 1 to 20 between 3 and 15,
  // points 4 to 14 are taken, 11 in all.
  int first = npts, last = 1;
  for (int k = 1; k <= npts; ++k)
    if (p1.x[k - 1] > xmin) {
      first = k;
      break;
    }
  for (int k = npts; k >= 1; --k)
    if (p1.x[k - 1] < xmax) {
      last = k;
      break;
    }
  const int ny = plast - pfirst + 1, nx = last - first + 1;
  if (ny < 4) {
    message = "Data points along Y < 4";
    return;
  }
  if (nx < 10) {
    message = "Data points along X < 10";
    return;
  }
  if (pfirst < 1 || plast > np) {
    message = "Data points along Y < 4";
    return;
  }
  // Equal X lengths say nothing about Y, which is read up to last below.
  for (int j = pfirst; j <= plast; ++j)
    if (static_cast<int>(g.bas[j - 1].y.size()) < last) {
      message = "X Size mismatch data";
      return;
    }
  g.matrix_x.assign(p1.x.begin() + (first - 1), p1.x.begin() + last);
  g.matrix_y.assign(static_cast<std::size_t>(ny), 0.0f);
  g.matrix_z.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 0.0f);
  // 7. Temperatures when they run strictly one way over all profiles.
  bool monotonic = np >= 2;
  if (monotonic) {
    // The first two profiles set the direction and each later pair must follow it strictly.
    // Temperatures 300, 310, 310 fail, and the pattern numbers are used. All profiles are tested,
    // not only those from pfirst to plast.
    const bool rising = g.bas[1].t_sample > g.bas[0].t_sample;
    for (int k = 1; k < np && monotonic; ++k) {
      const float a = g.bas[k - 1].t_sample, b = g.bas[k].t_sample;
      monotonic = rising ? b > a : b < a;
    }
  }
  for (int j = 1; j <= ny; ++j)
    g.matrix_y[j - 1] = monotonic ? g.bas[pfirst + j - 2].t_sample : static_cast<float>(pfirst + j - 1);
  g.matrix_ylabel = monotonic ? "Temperature" : "Pattern";
  // X runs fastest: with nx = 11, column 2 of row 3 goes to index 1 + 11 * 2 = 23. The grids used
  // for drawing expect this same layout.
  for (int j = 1; j <= ny; ++j) {
    const typebas& b = g.bas[pfirst + j - 2];
    for (int i = 1; i <= nx; ++i)
      g.matrix_z[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * (j - 1)] = b.y[first + i - 2];
  }
  failed = 0;
}

// Draws the matrix as prep_zmatrix left it; the profiles themselves are not read. With fewer than
// two rows or columns, only the box, scales and labels appear.
void plot_graph3dsurf(float rotation, float elevation) {
  const int nx = static_cast<int>(g.matrix_x.size()), ny = static_cast<int>(g.matrix_y.size());
  if (!begin_picture(surf_background)) return;
  draw::palette(0, surf_lattice_colour);
  chart::frame f;
  f.x1 = g.plot_area[0], f.y1 = g.plot_area[1], f.x2 = g.plot_area[2], f.y2 = g.plot_area[3];
  const auto [x0, x1] = min_max(g.matrix_x);
  const auto [y0, y1] = min_max(g.matrix_y);
  const auto [z0, z1] = min_max(g.matrix_z);
  f.xmin = x0, f.xmax = x1, f.ymin = z0, f.ymax = z1;
  f.border = false;
  f.clip = false;
  // 4. The title in blue, Times Roman.
  f.title = surf_title.trimmed();
  f.title_colour = draw::colour_of(0, 0, 255);
  f.title_font = {103, 0.02, 0.04, 0, 0, 0, 'C', 'B'};
  chart::begin(f);
  const chart::view v{rotation, elevation};
  // 2. The axes' walls.
  in_fractions();
  // Floor, back wall and left wall come before the surface, which would otherwise be painted over
  // by them.
  draw::fill(draw::fill_kind::solid);
  draw::colour(draw::colour_of(128, 128, 128));
  draw::polygon(std::vector<draw::point>{box_point(v, 0, 0, 0), box_point(v, 1, 0, 0), box_point(v, 1, 1, 0), box_point(v, 0, 1, 0)});
  draw::colour(draw::colour_of(160, 160, 160));
  draw::polygon(std::vector<draw::point>{box_point(v, 0, 1, 0), box_point(v, 1, 1, 0), box_point(v, 1, 1, 1), box_point(v, 0, 1, 1)});
  draw::colour(draw::colour_of(192, 192, 192));
  draw::polygon(std::vector<draw::point>{box_point(v, 0, 0, 0), box_point(v, 0, 1, 0), box_point(v, 0, 1, 1), box_point(v, 0, 0, 1)});
  draw::fill(draw::fill_kind::outline);
  draw::colour(0);
  box_edges(v);
  // 3. The surface (a flat matrix lies on the floor).
  if (nx >= 2 && ny >= 2) {
    chart::grid gr = matrix_grid(y0, y1);
    chart::surface(gr, v, surf_zmin_colour, surf_zmax_colour, surf_lattice_colour);
  }
  in_fractions();
  // 4. Scales: X numbers at -30 degrees, Y at +30, and the vertical axis.
  draw::colour(draw::colour_of(0, 0, 255));
  draw::text_style num{101, 0.015, 0.03, 0, 0, -30, 'C', 'T'};
  box_scale(box_point(v, 0, 0, 0), box_point(v, 1, 0, 0), x0, x1, {0, -0.015}, num);
  num.angle = 30;
  num.justify = 'L';
  box_scale(box_point(v, 1, 0, 0), box_point(v, 1, 1, 0), y0, y1, {0.012, -0.01}, num);
  num.angle = 0;
  num.justify = 'R';
  num.vertical = 'M';
  box_scale(box_point(v, 0, 0, 0), box_point(v, 0, 0, 1), z0, z1, {-0.012, 0}, num);
  // 5. The labels in black.
  draw::colour(0);
  draw::text_style lab{101, 0.02, 0.04, 0, 0, 0, 'C', 'T'};
  draw::font(lab);
  const draw::point q = along(box_point(v, 0, 0, 0), box_point(v, 1, 0, 0), 0.5);
  draw::text({q.x, q.y - 0.07}, xlabel.trimmed());
  if (ylabel_pos != 1) {
    // Above the far end of the profile axis.
    const draw::point p = box_point(v, 1, 1, 0);
    lab.justify = 'R';
    lab.vertical = 'B';
    draw::font(lab);
    // The cap keeps the label on the surface when the box's corner comes close to the right edge;
    // the label on the vertical axis is held off the left edge in the same way.
    draw::text({std::min(p.x + 0.1, 0.99), p.y + 0.03}, g.matrix_ylabel.trimmed());
  }
  {
    // Above the vertical axis, from its left.
    const draw::point p = box_point(v, 0, 0, 1);
    lab.justify = 'L';
    lab.vertical = 'B';
    draw::font(lab);
    draw::text({std::max(p.x - 0.1, 0.01), p.y + 0.03}, "Intensity (arb. units)");
  }
  on_surface();
  end_picture();
}

std::vector<double> custom_fill_levels(double zmin, double zmax, int levels) {
  std::vector<double> l;
  // Gives the upper boundary of each level; the last one is zmax itself. From 0 to 100 in 4
  // levels: 25, 50, 75, 100.
  for (int k = 1; k <= levels; ++k) l.push_back(zmin + k * (zmax - zmin) / levels);
  return l;
}
std::vector<std::string> custom_fill_key(int levels) {
  std::vector<std::string> t;
  for (int k = 1; k <= levels; ++k) {
    // For 4 levels the labels are "1 Min", "2", "3" and "4 Max".
    std::string s = k == 1 ? "1 Min" : k == levels ? std::to_string(k) + " Max" : std::to_string(k);
    t.push_back(s.substr(0, 8));
  }
  return t;
}
void clamp_fill_settings() {
  fill_granularity = std::clamp(fill_granularity, 3, 50);
  // The number of levels is rounded down to a multiple of 4 after limiting it: 10 becomes 8, 3
  // becomes 4 and 50 becomes 20. The settings themselves are changed, not a copy.
  fill_levels = std::clamp(fill_levels, 4, 20) / 4 * 4;
}

void draw_contour_picture(const contour_grid& m, const std::array<float, 4>& area, const std::array<float, 4>& units,
                          std::string_view x_label, std::string_view y_label) {
  if (!begin_picture(contour_background)) return;
  float z0 = 0, z1 = 0;
  if (!m.z.empty()) {
    const auto [a, b] = std::minmax_element(m.z.begin(), m.z.end());
    z0 = *a, z1 = *b;
  }
  // The plot area filled, the units given.
  chart::frame f;
  f.x1 = area[0], f.y1 = area[1], f.x2 = area[2], f.y2 = area[3];
  f.xmin = units[0], f.xmax = units[1];
  f.ymin = units[2], f.ymax = units[3];
  f.fill = contour_foreground;
  f.border = false;
  f.clip = true;
  f.title_justify = 'N';
  chart::begin(f);
  chart::grid gr;
  gr.nx = m.nx, gr.ny = m.ny;
  gr.z.assign(m.z.begin(), m.z.end());
  gr.x0 = m.x0, gr.x1 = m.x1, gr.y0 = m.y0, gr.y1 = m.y1;
  // A matrix with a single value has no levels to separate, so only the frame, labels and scales
  // are drawn.
  const bool flat = !(z1 > z0);
  // By the contour type.
  const int type = g.contour_type;
  if (gr.nx >= 2 && gr.ny >= 2 && !flat) {
    if (type == 1 || type == 2) {
      std::vector<double> levels;
      // Ten levels at equal steps strictly between the extremes: for 0 to 110 they lie at 10, 20,
      // .. 100. A level at the minimum or maximum itself would only touch single points.
      for (int k = 1; k <= 10; ++k) levels.push_back(z0 + k * (static_cast<double>(z1) - z0) / 11);
      std::vector<draw::rgb> colours(10, draw::palette(0));
      colours[0] = contour_zmin_colour;
      colours[1] = contour_zmax_colour;
      const std::vector<int> styles(10, type == 1 ? 16 : 2064);
      chart::contour(gr, levels, colours, styles);
    } else if (type == 3 || type == 4) {
      chart::graded_fill(across_pixels(gr, area_pixels_across(area)), contour_zmin_colour, contour_zmax_colour,
                         type == 3 ? 16 : 64);
    } else if (type == 5) {
      // Must come before fill_levels is read, as the loops below and the list of colours rely on
      // its range.
      clamp_fill_settings();
      const int L = fill_levels;
      const std::vector<double> levels = custom_fill_levels(z0, z1, L);
      // Below the first boundary level 1's colour; level k between boundaries k-1 and k.
      std::vector<double> bounds(levels.begin(), levels.end() - 1);
      std::vector<draw::rgb> colours;
      for (int k = 0; k < L; ++k) colours.push_back(fill_colours[static_cast<std::size_t>(k)]);
      chart::filled_contour(across_pixels(gr, area_pixels_across(area)), bounds, colours, fill_granularity);
      // The key stands above the plot area and would be clipped away.
      draw::clip(false);
      draw::text_style key = text_of(yscale_font, yscale_style, yscale_size);
      key.width *= 0.8, key.height *= 0.8;
      fill_key(colours, custom_fill_key(L), key, area);
    }
  } else if (type == 5) {
    clamp_fill_settings();
  }
  draw::clip(false);
  // Title, labels, scales.
  if (title_pos != 1) {
    chart::frame t = f;
    // The frame is set up a second time only for its title. Without a fill, so that the contours
    // already drawn are kept.
    t.fill = -1;
    t.title = std::string(contour_title.view());
    t.title_justify = justify_of(title_pos);
    t.title_colour = title_colour;
    t.title_font = text_of(title_font, title_style, title_size, t.title_justify);
    chart::begin(t);
  }
  if (xlabel_pos != 1) {
    const char j = justify_of(xlabel_pos);
    chart::x_label(x_label, j == 'L' ? 0.0 : j == 'R' ? 1.0 : 0.5, std::string(1, j), xlabel_colour);
  }
  if (ylabel_pos != 1) chart::y_label(y_label, ylabel_code(ylabel_pos), ylabel_colour);
  chart::axis_style xs;
  xs.colour = xscale_colour;
  xs.font = text_of(xscale_font, xscale_style, xscale_size, 'C');
  xs.font.vertical = 'T';
  chart::x_axis(xs);
  chart::axis_style ys;
  ys.colour = yscale_colour;
  ys.font = text_of(yscale_font, yscale_style, yscale_size, 'R');
  chart::y_axis(ys);
  // A black border of width 2.
  on_surface();
  draw::colour(0);
  draw::pen(2);
  draw::fill(draw::fill_kind::outline);
  draw::rect({W() * area[0], H() * area[1]}, {W() * area[2], H() * area[3]});
  draw::pen(1);
  end_picture();
}

void plot_graph2dcontour(int n, float xmin, float xmax, int pmin, int pmax) {
  (void)n;
  // 1. What is drawn.
  g.drawn_xmin = xmin, g.drawn_xmax = xmax;
  g.drawn_pmin = pmin, g.drawn_pmax = pmax;
  if (!gui::window_exists(0)) return;
  const auto [x0, x1] = min_max(g.matrix_x);
  // The units of the picture (the mouse reads positions in them): the
  // matrix's X range and the profiles.
  contour_units = {x0, x1 > x0 ? x1 : x0 + 1, static_cast<float>(pmin), static_cast<float>(pmax > pmin ? pmax : pmin + 1)};
  contour_grid m;
  m.nx = static_cast<int>(g.matrix_x.size());
  m.ny = static_cast<int>(g.matrix_y.size());
  m.z = g.matrix_z;
  // The rows are placed by profile number even when the matrix carries temperatures, which matches
  // the units above and the label "Pattern".
  m.x0 = x0, m.x1 = x1, m.y0 = static_cast<float>(pmin), m.y1 = static_cast<float>(pmax);
  draw_contour_picture(m, g.plot_area, contour_units, xlabel.trimmed(), "Pattern");
}

}  // namespace vexmira2006
