// The plot as a PostScript page, an HP-GL plotter file and a bitmap. The
// PostScript and HP-GL writers compute their own page from the frame and
// graduation values that the last redraw left, walk the patterns, ticks and
// texts by the same rules, and write one shared text buffer that goes to the
// file through a temporary and a rename. The bitmap is the screen drawing
// made again on a kit bitmap.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::exports {
namespace {
// Shorthand for the one shared parameter block: each writer reads the plot's state through it, and
// the export commands also store file names, messages and answers in it.
auto& P() { return vexmira_params; }
constexpr float eps = 1.0e-6f;

// The stream every routine of one export writes.
std::string out;

// Fw.d of a single-precision value: float times 10^d is exact in double for
// d <= 4, so rounding that product to nearest (ties to even) is the rounding
// of the value's exact binary expansion. Other cases go through ffmt.
void put_fixed(std::string& out, float v, int w, int d) {
  // Indexed by d, so the table must reach the largest d that the test below lets through. With v =
  // 0.125 and d = 2 the product is 12.5, which rounds to the even 12 and is written as 0.12.
  static const double scale[5] = {1, 10, 100, 1000, 10000};
  if (!std::isfinite(v) || d > 4) {
    std::string layout = "(F" + std::to_string(w) + "." + std::to_string(d) + ")";
    std::string s = ffmt(layout, v);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    out += s;
    return;
  }
  const double r = std::nearbyint(static_cast<double>(v) * scale[d]);
  // The sign comes from v and not from the rounded product, so -0.001 in F8.2 keeps its minus and
  // gives -0.00, as Fortran does for a negative value that rounds to zero.
  const bool neg = std::signbit(v);
  double a = std::fabs(r);
  // Keeps the conversion to an integer in range and the digits inside the 32-character buffer.
  // With at most four decimals such a value is 1e11 or more, too wide for the fields of 4 to 8
  // characters used here, so asterisks are the right output anyway.
  if (a >= 1e15) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  auto n = static_cast<unsigned long long>(a);
  char digits[32];
  // The digits are collected from the last to the first and written backwards at the end. 2.5 with
  // d = 2 is 250, stored as 0, 5, point, 2, and comes out in F8.2 as four blanks and 2.50.
  int k = 0;
  // Decimals, then the point, then the whole part (at least a "0" when room).
  for (int i = 0; i < d; ++i) digits[k++] = static_cast<char>('0' + n % 10), n /= 10;
  digits[k++] = '.';
  int whole = 0;
  do {
    digits[k++] = static_cast<char>('0' + n % 10), n /= 10;
    ++whole;
  } while (n != 0);
  int len = k + (neg ? 1 : 0);
  // Example: -0.5 in F4.2 needs five characters as -0.50. The whole part is a single 0, so it is
  // dropped and -.50 fits exactly. 12.5 in F4.2 has no such zero and becomes four asterisks.
  if (len > w) {
    // A lone "0" before the point is dropped when that makes it fit.
    if (whole == 1 && digits[k - 1] == '0' && len - 1 <= w) {
      --k, --len;
    } else {
      out.append(static_cast<std::size_t>(w), '*');
      return;
    }
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (neg) out += '-';
  while (k > 0) out += digits[--k];
}
void put_fixed(float v, int w, int d) { put_fixed(out, v, w, d); }
void line(std::string_view s) {
  out += s;
  out += '\n';
}
std::string trimmed(std::string_view s) { return std::string(trim_right(s)); }
// Adds a half and truncates: 554.4 gives 554 and 59.5 gives 60.
int nint(float v) { return static_cast<int>(v + 0.5f); }

// ---- The page ----
struct page {
  // The corners and size of the usable page, then the frame inside it (X0 to X1, Y0 to Y1, with DX
  // and LY as its lengths) and the page units per data unit in sx and sy. postscript_page or
  // hpgl_page must fill these before a coordinate is mapped.
  float xorig = 0, yorig = 0, xmax = 0, ymax = 0, W = 0, H = 0;
  float X0 = 0, X1 = 0, Y0 = 0, Y1 = 0, DX = 0, LY = 0, sx = 0, sy = 0;
  // The HP-GL twin: the frame width in plotter units.
  float width = 0;
};
page g;
// Chooses the dialect in move_to, line_to, show and the shared walks. Each export command sets it
// before its first write, because those routines have no other way to know which file they serve.
bool hpgl = false;   // the export under way

// The data value at axis_x_origin lands on the left edge X0. Nothing is clamped here, so the
// callers decide what happens to a value outside the frame.
float map_x(float x) { return (x - P().axis_x_origin) * g.sx + g.X0; }
float map_y(float y) { return (y - P().axis_ymin) * g.sy + g.Y0; }

// LX is about 0.7 of the page width and 1.4285715 is 1 / 0.7, so S is close to frame_width times
// the page width, plus 25 points and another 50 when Y graduations are written. Landscape with
// frame_width 0.6 and those labels: LX = 554, S = 549.86, MX = 121, so X0 = 196, X1 = 671 and DX =
// 475. Vertically LY = 428 and MY = 92, so Y0 = 92 and Y1 = 520.
void postscript_page(bool landscape) {
  auto& p = P();
  if (landscape) g.xorig = 0, g.yorig = 0, g.xmax = 792, g.ymax = 612, g.W = 792, g.H = 612;
  else g.xorig = 0, g.yorig = 396, g.xmax = 612, g.ymax = 792, g.W = 612, g.H = 396;
  const float A = p.frame_width;
  const float F = p.write_y_graduations != 0 ? 1.0f : 0.0f;
  const float LX = static_cast<float>(nint(0.7f * g.W));
  const float S = A * (LX * 1.4285715f) + 50 * F + 25;
  const float MX = static_cast<float>(nint((g.W - S) / 2));
  g.X0 = g.xorig + MX + 50 * F + 25;
  g.X1 = g.xmax - MX;
  g.DX = g.X1 - g.X0;
  g.LY = static_cast<float>(nint(0.7f * g.H));
  const float MY = static_cast<float>(nint((g.H - g.LY) / 2));
  g.Y0 = g.yorig + MY;
  g.Y1 = g.ymax - MY;
  // x_scale and y_scale are per unit of frame_width and frame_height, so dividing by these gives a
  // fraction of the frame, which DX and LY turn into points. Both frame sizes must be non-zero.
  g.sx = p.x_scale / A * g.DX;
  g.sy = p.y_scale / p.frame_height * g.LY;
}

// The frame is centred on x = 6000 and has a fixed height of 5300 plotter units. With frame_width
// 0.7 the width is about 9000, so the frame runs from about 1500 to 10500.
void hpgl_page() {
  auto& p = P();
  g.width = 9000 * p.frame_width * 1.4285715f;
  g.X0 = 6000 - 0.5f * g.width;
  g.X1 = g.X0 + g.width;
  g.Y0 = 1200, g.Y1 = 6500;
  g.DX = g.width, g.LY = 5300;
  g.sx = p.x_scale / p.frame_width * g.width;
  g.sy = p.y_scale / p.frame_height * 5300;
}

// ---- The primitives of both files ----
// HP-GL coordinates are kept inside what an F6.0 field holds, so a label or
// an error bar far off the page never writes asterisks that stop a reader.
float hp_coordinate(float v) { return std::isfinite(v) ? std::clamp(v, -99999.0f, 999999.0f) : 0.0f; }
void hp_move(const char* code, float x, float y) {
  out += code;
  put_fixed(hp_coordinate(x), 6, 0);
  out += ',';
  put_fixed(hp_coordinate(y), 6, 0);
  out += '\n';
}
// With line_to, the switch that lets the ticks, curves and labels be walked once for both files.
// Coordinates must already be in the units of the current page.
void move_to(float x, float y) {
  if (hpgl) positionnement_hp(x, y);
  else positionnement_ps(x, y);
}
void line_to(float x, float y) {
  if (hpgl) ligne_hp(x, y);
  else ligne_ps(x, y);
}
void segment(float x1, float y1, float x2, float y2) {
  move_to(x1, y1);
  line_to(x2, y2);
}
// The blank before each number keeps the two apart even when a value fills its eight characters.
// 196 and 92 with the tail moveto give 196.00 and 92.00, right-aligned in their fields, then the
// operator.
void two_numbers(float a, float b, std::string_view tail) {
  out += ' ';
  put_fixed(a, 8, 2);
  out += ' ';
  put_fixed(b, 8, 2);
  line(tail);
}
void colour_line(int c) { line(conversion_vmzrcouleur_pscouleur(c) + " setrgbcolor"); }
void width_line(float w) {
  put_fixed(w, 4, 1);
  line(" setlinewidth");
}
void show(std::string_view s) {
  if (hpgl) ecrire_hp(s);
  else ecrire_ps(s);
}

// ---- Patterns ----
// Points are skipped in an excluded region (unless hide is false and the
// masking asks for the zero test only) and where a Jana profile has both
// intensities zero.
bool skipped(int i, int n, bool regions) {
  // A fitted curve is never masked by the excluded regions. The test on n comes first, because the
  // features array is read only for an index it holds.
  auto& p = P();
  const bool fit_curve = n >= 1 && n <= p.data_file_features.size() && p.data_file_features(n).fit_curve;
  if (regions && p.nb_excluded_regions != 0 && !fit_curve) {
    int flag = 0;
    drawing::test_zone_exclue(i, n, flag);
    if (flag != 0) return true;
  }
  // The two intensities are columns 1 and 2 whatever n is, so a point empty in both is dropped
  // from each pattern of a Jana profile.
  return p.fmt_jana != 0 && p.Y(i, 1) < eps && p.Y(i, 2) < eps;
}
// The kept point i of pattern n mapped, y clamped into the frame; false when
// x lies outside the frame.
bool kept(int i, int n, float& x, float& y, bool regions = true) {
  // x and y are left unset when the point is skipped, so callers must not use them after a false
  // result.
  if (skipped(i, n, regions)) return false;
  auto& p = P();
  x = map_x(p.X(i, n));
  // A point above or below the scale is not lost: it is drawn on the frame's edge, which flattens
  // a peak that is too high.
  y = std::clamp(map_y(p.Y(i, n)), g.Y0, g.Y1);
  return !(x < g.X0 || x > g.X1);
}
// The count is held to the rows that X has, and a pattern number outside the arrays gives 0, so
// loops from 1 to the result stay inside the X array.
int points_of(int n) {
  auto& p = P();
  if (n < 1 || n > p.nombre_de_points.size() || n > p.X.columns()) return 0;
  return std::clamp(p.nombre_de_points(n), 0, p.X.rows());
}
bool traced(int n) {
  auto& p = P();
  return n >= 1 && n <= p.trace_pattern.size() && n <= p.X.columns() && p.trace_pattern(n) != 0;
}
// The patterns of the drawing loop, in its order.
std::vector<int> drawing_loop() {
  auto& p = P();
  std::vector<int> v;
  if (p.draw_step == 0) return v;
  // The trip count of a Fortran DO loop, which also works downwards. From 1 to 5 by 2 it is (5 - 1
  // + 2) / 2 = 3, giving 1, 3, 5. From 4 to 1 by -1 it is (1 - 4 - 1) / -1 = 4, giving 4, 3, 2, 1.
  // A zero or negative count leaves the list empty.
  const int count = (p.draw_last - p.draw_first + p.draw_step) / p.draw_step;
  for (int k = 0, n = p.draw_first; k < count; ++k, n += p.draw_step) v.push_back(n);
  return v;
}
bool profile_kind() {
  auto& p = P();
  return p.fmt_prf != 0 || p.fmt_rietan != 0 || p.fmt_jana != 0;
}
// The five attributes of pattern n.
plot_features attributes(int n) {
  auto& p = P();
  // The fixed tables of the profile, Debye, OSZ and microstructure plots apply only when the loop
  // runs upwards. Otherwise, and for patterns beyond each table's range, the choice is between the
  // setting file and the pattern's own values.
  if (p.draw_step > 0) {
    if ((profile_kind() || p.fmt_cif != 0) && n <= 4) return p.PRF_attern_features(n);
    if (p.fmt_debvin != 0 && n <= 3) return p.PRF_attern_features(n);
    if (p.osz_file_shown != 0 && n <= 5) return p.OSZ_attern_features(n);
    if (p.MIC_plot != 0 && p.linear_fit_shown == 0) return p.MIC_pattern_features(n);
  }
  const plot_features& set = p.pattern_features_in_setting_file(n);
  const plot_features& own = p.pattern_features(n);
  plot_features f = own;
  // Marker, size and style follow the setting file together until the user changes a marker or the
  // pattern is calculated. Colour has its own change flag, and the pen width depends on its flag
  // alone.
  const bool fixed_marker = p.calc_pattern_flag == 0 && p.marker_changed == 0;
  f.marker = fixed_marker ? set.marker : own.marker;
  f.size = fixed_marker ? set.size : own.size;
  f.style = fixed_marker ? set.style : own.style;
  f.colour = p.calc_pattern_flag == 0 && p.color_changed == 0 ? set.colour : own.colour;
  f.pen_width = p.pen_width_changed == 0 ? set.pen_width : own.pen_width;
  return f;
}
// The colour of a file name: the rule above for the colour alone, whatever
// the loop's direction, without the Cif and microstructure cases.
int name_colour(int n) {
  auto& p = P();
  if (profile_kind() && n <= 4) return p.PRF_attern_features(n).colour;
  if (p.fmt_debvin != 0 && n <= 3) return p.PRF_attern_features(n).colour;
  if (p.osz_file_shown != 0 && n <= 5) return p.OSZ_attern_features(n).colour;
  return p.calc_pattern_flag == 0 && p.color_changed == 0 ? p.pattern_features_in_setting_file(n).colour
                                                           : p.pattern_features(n).colour;
}

// State that the symbol routines read besides their arguments: the attributes of the pattern being
// drawn, and the symbol's centre on the page. Both must be set before trace_symbole_ps or
// trace_symbole_hp is called.
plot_features current;
float pen_x = 0, pen_y = 0;

void error_bars() {
  auto& p = P();
  if (p.error_bars_on == 0 || p.draw_step == 0) return;
  // Without an array of sigmas for each pattern, only the last pattern gets bars, and they come
  // from column 1. The count below is then step / step = 1.
  const int from = p.sigma_arrays_on != 0 ? p.draw_first : p.draw_last;
  const int count = (p.draw_last - from + p.draw_step) / p.draw_step;
  const float cap = hpgl ? 25.0f : 2.0f;
  for (int k = 0, n = from; k < count; ++k, n += p.draw_step) {
    if (!traced(n) || n > p.sigma.size() || p.sigma(n) == 0) continue;
    const int column = p.sigma_arrays_on != 0 ? n : 1;
    if (column > p.sigY.columns()) continue;
    if (!hpgl) width_line(0.5f);
    // Points and sigmas are stored apart, so the shorter of the two bounds the loop.
    const int m = std::min(points_of(n), p.sigY.rows());
    for (int i = 1; i <= m; ++i) {
      float x, y;
      if (!kept(i, n, x, y)) continue;
      const float d = p.sigY(i, column) * g.sy;
      // The bar is centred on y as kept has clamped it, so a point off the scale has its bar
      // around the frame's edge. The HP-GL branch also cuts the ends at the frame.
      float lo = y - d, hi = y + d;
      if (hpgl) lo = std::max(lo, g.Y0), hi = std::min(hi, g.Y1);
      segment(x, lo, x, hi);
      segment(x - cap, hi, x + cap, hi);
      segment(x - cap, lo, x + cap, lo);
    }
  }
  if (!hpgl) line("stroke");
}

void plot_patterns_of_file() {
  auto& p = P();
  for (int n : drawing_loop()) {
    if (!traced(n)) continue;
    current = attributes(n);
    const int m = points_of(n);
    if (!hpgl) {
      // The area under the curve is filled before the curve is drawn, so that this pattern covers
      // the earlier ones and not itself. It changes the current colour, which is why the pattern's
      // pen width and colour are written after it.
      if (p.plot_hidden_parts == 0) gestion_parties_cachees_ps(n);
      width_line(0.5f * static_cast<float>(current.pen_width));
      colour_line(current.colour);
    }
    const bool markers = hpgl ? std::fabs(current.size) > 1.0e-5f : current.size > eps;
    if (markers) {
      if (!hpgl) line("newpath");
      for (int i = 1; i <= m; ++i) {
        float x, y;
        if (!kept(i, n, x, y)) continue;
        // The symbol routines take their centre from these two variables, so they must be set for
        // each point.
        pen_x = x, pen_y = y;
        if (hpgl) trace_symbole_hp(current.marker, current.size, current.style);
        else trace_symbole_ps(current.marker, current.size, current.style);
      }
      if (!hpgl) line("stroke");
    }
    if (current.style == 1) {
      // The path starts at the first point kept, which need not be point 1. Later points are
      // joined to the last one kept, so the line runs straight across points that were skipped.
      bool first = true;
      for (int i = 1; i <= m; ++i) {
        float x, y;
        if (!kept(i, n, x, y)) continue;
        if (first) move_to(x, y);
        else line_to(x, y);
        first = false;
      }
      if (!hpgl) line("stroke");
    } else if (current.style == 4) {
      // Style 4 draws a vertical bar from each point down to the bottom of the frame.
      for (int i = 1; i <= m; ++i) {
        float x, y;
        if (kept(i, n, x, y)) segment(x, y, x, g.Y0);
      }
      if (!hpgl) line("stroke");
    } else if (current.style == 5 && !hpgl) {
      // Style 5 is a filled area. It is asked for here whatever plot_hidden_parts says, and the
      // routine then fills with the pattern's own colour. The HP-GL file gets no area for this
      // style.
      gestion_parties_cachees_ps(n);
    }
  }
  error_bars();
}

// ---- Frame and graduations ----
void graduations(bool along_x) {
  // The two axes differ only in the values picked here; the rest works on one length measured
  // along the axis from X0 or Y0. The caller must have set the font or character size, since none
  // is chosen for the labels here.
  auto& p = P();
  const int nmaj = along_x ? p.nb_major_x_intervals : p.nb_major_y_intervals;
  const int nmin = along_x ? p.nb_minor_x_intervals : p.nb_minor_y_intervals;
  const float first = along_x ? p.x_grad_first : p.y_grad_first;
  const float step = along_x ? p.x_graduation_step : p.y_graduation_step;
  const float low = along_x ? p.plot_x_min : p.plot_y_min;
  const float range = along_x ? p.plot_x_span : p.plot_y_span;
  const bool ends_fixed = along_x ? p.auto_first_x_graduation != 0 && p.auto_last_x_graduation != 0
                                  : p.auto_first_y_graduation != 0 && p.auto_last_y_graduation != 0;
  const float length = along_x ? g.DX : g.LY;
  const int grid = along_x ? p.x_grid : p.y_grid;
  const int write = along_x ? p.write_x_graduations : p.write_y_graduations;
  // The decimals of the labels: PostScript looks at every value, HP-GL from
  // the second on.
  int decimals = 0;
  for (int k = hpgl ? 1 : 0; k <= nmaj; ++k)
    decimals = std::max(decimals, macros::determ_format(static_cast<float>(k) * step + first, along_x ? 4 : 8));
  // When both ends are automatic the graduations split the frame evenly, which needs nmaj above
  // zero. Otherwise each sits at its value: with low 0, range 100, first 10, step 20 and length
  // 500, offset(0) is 50 and offset(1) is 150.
  auto offset = [&](int k) {
    if (ends_fixed) return length / static_cast<float>(nmaj) * static_cast<float>(k);
    return (static_cast<float>(k) * step + first - low) / range * length;
  };
  // The distance between two major graduations. In the value case offset(0) need not be zero, so
  // it has to be taken off: 150 - 50 = 100 in the example above.
  const float spacing = ends_fixed ? offset(1) : offset(1) - offset(0);
  const float major = hpgl ? 80.0f : 8.0f, minor = hpgl ? 40.0f : 4.0f;
  // Ticks inside the frame from both sides (HP-GL draws the far ones inward).
  auto ticks = [&](float at, float len) {
    if (along_x) {
      segment(at, g.Y0, at, g.Y0 + len);
      segment(at, g.Y1, at, g.Y1 - len);
    } else if (hpgl) {
      segment(g.X0, at, g.X0 + len, at);
      segment(g.X1 - len, at, g.X1, at);
    } else {
      segment(g.X0, at, g.X0 + len, at);
      segment(g.X1, at, g.X1 - len, at);
    }
  };
  for (int k = 0; k <= nmaj; ++k) {
    const float gk = static_cast<float>(k) * step + first;
    const float at = (along_x ? g.X0 : g.Y0) + offset(k);
    // Set again for each graduation, because the label of the previous one has changed the colour.
    if (!hpgl) colour_line(p.plot_frame_color);
    if (grid != 0) {
      if (!hpgl) line("1 setlinewidth");
      if (along_x) segment(at, g.Y0, at, g.Y1);
      else segment(g.X0, at, g.X1, at);
    } else {
      if (!hpgl) line("2 setlinewidth");
      ticks(at, major);
    }
    if (!hpgl) line("stroke");
    // Negative labels can be switched off for the Y axis only; their ticks are still drawn.
    if (write != 0 && (along_x || !(gk < 0 && p.write_Y_negative_graduations == 0))) {
      const std::string d = macros::format_ecriture(gk, decimals);
      std::string label = d.size() > 1 && d[1] == 'I' ? ffmt(d, static_cast<int>(gk)) : ffmt(d, gk);
      if (!label.empty() && label.back() == '\n') label.pop_back();
      label = macros::left_adjusted(label);
      // Text width is estimated from the number of characters, since no font metrics are at hand.
      // An X label of four characters starts 20 points, or 400 plotter units, to the left of its
      // tick.
      const float n = static_cast<float>(trimmed(label).size());
      if (along_x) {
        move_to(hpgl ? at - 100 * n : at - 5 * n, hpgl ? g.Y0 - 500 : g.Y0 - 20);
        if (!hpgl) colour_line(p.x_graduations_color);
      } else if (hpgl) {
        move_to(g.X0 - 250 - 100 * n, at - 50);
      } else {
        // The label starts far enough left to end near 20 points before the frame. When it is too
        // long for the space there, it starts at 10 so that it stays on the page.
        move_to(g.X0 - 20 >= 5 * n ? g.X0 - 20 - 5 * n : 10, at - 5);
        colour_line(p.y_graduations_color);
      }
      show(label);
    }
    // The minor ticks are those just before graduation k, so none is drawn before the first or
    // after the last. With spacing 100 and nmin 5 they lie 20, 40, 60 and 80 before it. nmin of 1
    // means no subdivision.
    if (nmin != 1 && k > 0) {
      if (!hpgl) line("1 setlinewidth");
      for (int m = 1; m <= nmin - 1; ++m) {
        ticks(at - spacing * static_cast<float>(m) / static_cast<float>(nmin), minor);
      }
      if (!hpgl) line("stroke");
    }
  }
  if (!hpgl) line("stroke");
}

// ---- Texts ----
void font(std::string_view name, float factor) { def_font_ps(name, 10, factor); }
constexpr const char* bold_italic = "Times-Roman-Symbol-BoldItalic";

void file_names() {
  auto& p = P();
  if (p.write_file_names == 0) return;
  if (!hpgl) font("Times-Roman-Symbol", 1.1f);
  const float dx = hpgl ? 2200.0f : 110.0f;
  // The heading the screen writes: the profile file's name, or the last
  // file's for a fitter's or a multi-bank plot.
  if (p.profile_plot != 0) {
    if (!hpgl) colour_line(p.main_legend_colour);
    move_to(g.X1 - dx, g.Y1 - (hpgl ? 400 : 25));
    show(trimmed(p.prf_file_name.view()) + ":");
  } else if (p.osz_file_shown != 0 || p.isis_data != 0) {
    if (!hpgl) colour_line(0);
    move_to(g.X1 - (hpgl ? 2200 : 150), g.Y1 - (hpgl ? 400 : 25));
    show(trimmed(p.last_file_name.view()) + ":");
  }
  float offset = 0;
  // Drawing the samples overwrites current, so the value left by the curves is kept here and put
  // back at the end.
  const plot_features drawn = current;
  const float unit = hpgl ? 20.0f : 1.0f;
  for (int n : drawing_loop()) {
    if (!traced(n)) continue;
    const std::string name = trimmed(p.data_file_features(n).name.view());
    if (name == "_") continue;   // the points of an edit under way
    if (!hpgl) colour_line(name_colour(n));
    // Moved on only for a name that is written, so untraced patterns leave no gap. In PostScript
    // the first name is 40 points below the top of the frame and the next 50; in HP-GL they are
    // 750 and 1000 units below.
    offset += hpgl ? 250 : 10;
    const float y = g.Y1 - (hpgl ? 500 : 30) - offset;
    move_to(g.X1 - (hpgl ? 2000 : 100), y);
    show(name);
    // Its sample, as on the screen: the marker, and the line of a line style.
    current = attributes(n);
    if (!hpgl) {
      width_line(0.5f * static_cast<float>(current.pen_width));
      colour_line(current.colour);
    }
    // The sample is centred 15 units left of the name and 3 above its baseline, and a line sample
    // reaches 8 units to each side. One unit is a point in PostScript and 20 plotter units in
    // HP-GL.
    pen_x = g.X1 - (hpgl ? 2000 : 100) - 15 * unit, pen_y = y + 3 * unit;
    const bool marker = hpgl ? std::fabs(current.size) > 1.0e-5f : current.size > eps;
    if (marker) {
      if (!hpgl) line("newpath");
      if (hpgl) trace_symbole_hp(current.marker, current.size, current.style);
      else trace_symbole_ps(current.marker, current.size, current.style);
      if (!hpgl) line("stroke");
    }
    if (current.style >= 1 && current.style <= 3) {
      segment(pen_x - 8 * unit, pen_y, pen_x + 8 * unit, pen_y);
      if (!hpgl) line("stroke");
    }
  }
  current = drawn;
}

// Gives the column of X that holds the reflection positions for the kind of plot shown. H_ref is
// read with the same index, so both must describe the same list.
int reflection_pattern() {
  auto& p = P();
  if (p.MIC_plot != 0) return p.current_pattern;
  if (profile_kind()) return 4;
  if (p.peaks_searched != 0) return 5;
  return p.nb_patterns + 1;
}
// A phase number outside the array counts as shown, so only an explicit 0 hides a label.
int phase_flag(const array<int>& a, int phase) { return phase >= 1 && phase <= a.size() ? a(phase) : 1; }

void reflection_labels() {
  auto& p = P();
  const int indices = p.write_indices_reflexion, positions = p.write_positions;
  if (indices == 0 && positions == 0) return;
  if (!hpgl) {
    colour_line(p.hkl_colour);
    font("Times-Roman-Symbol", 1.1f);
  }
  const int r = reflection_pattern();
  const int n = std::min(points_of(r), p.H_ref.size());
  const int n1 = points_of(1);
  // Number of following reflections already merged into the label just written. If reflections 7,
  // 8 and 9 share a position, 7 carries the three labels, pending becomes 2, and 8 and 9 are
  // passed over. This relies on equal positions being neighbours in the list.
  int pending = 0;
  for (int i = 1; i <= n; ++i) {
    if (p.nb_excluded_regions != 0) {
      int flag = 0;
      drawing::test_zone_exclue(i, r, flag);
      if (flag != 0) continue;
    }
    std::string first, second;
    if (pending > 0) {
      --pending;
      continue;
    }
    const float xr = p.X(i, r);
    const float x = map_x(xr);
    float y;
    if (p.MIC_plot != 0) {
      y = map_y(p.Y(i, r));
    } else {
      // The label stands at the first profile point to the right of the reflection, on the higher
      // of columns 1 and 2. The last point serves when none lies further right, and the bottom of
      // the frame when there is no profile.
      int k = std::max(n1, 1);
      for (int j = 2; j <= n1; ++j)
        if (p.X(j, 1) > xr) {
          k = j;
          break;
        }
      y = n1 >= 1 && p.X.columns() >= 2 ? map_y(std::max(p.Y(k, 1), p.Y(k, 2))) : g.Y0;
    }
    if (x < g.X0 || x > g.X1) continue;
    auto& h = p.H_ref(i);
    const int phase = readers::ref::phase_number(h);
    if (indices != 0) {
      first = trimmed(h.label.view());
      for (int j = i + 1; j <= n; ++j)
        if (std::fabs(p.X(j, r) - xr) < 1.0e-5f) {
          first = trimmed(first) + " " + trimmed(p.H_ref(j).label.view());
          ++pending;
        }
      const int m = readers::ref::kvec_number(h);
      if (profile_kind() && m != 0) first += " +k" + std::to_string(m);
      if (p.fmt_prf != 0 && phase_flag(p.display_indices, phase) == 0) first.clear();
      if (positions != 0) {
        second = ffmt("(F12.4)", xr);
        // Removes the newline that ends a record from ffmt, which would otherwise break the label
        // over two lines.
        second.pop_back();
        if (p.fmt_prf != 0 && phase_flag(p.display_position, phase) == 0) second.clear();
        first = trimmed(first) + " " + std::string(trim_both(second));
      }
    } else {
      first = ffmt("(F12.4)", xr);
      first.pop_back();
      if (p.fmt_prf != 0 && phase_flag(p.display_position, phase) == 0) first.clear();
    }
    move_to(x, y);
    if (hpgl) {
      // The upward direction stays in force for later labels. The HP-GL text routine therefore
      // calls this function last, after the horizontal texts.
      line(" DI0.0000, 1.0000; ");
      show(std::string(trim_both(first)));
    } else {
      // Rotating turns the coordinate system but leaves the current point where it was, so the
      // move has to come first. The opposite rotation after the text is needed, or each later
      // coordinate would be turned as well.
      line("90 rotate");
      show(std::string(trim_both(first)));
      line("-90 rotate");
    }
  }
}

// ---- The command's frame: chooser, write, report ----
struct chosen {
  std::string path, name;
};
// The chooser of an export; nothing when cancelled or blank. Both export
// name fields take the name; working_directory its folder.
bool choose(std::string_view title, std::string_view description, std::string_view pattern,
            std::string_view extension, text& field, chosen& c) {
  auto& p = P();
  const auto got = kit::rw::get_save_file_name(title, {{std::string(description), std::string(pattern)}},
                                               p.working_directory.trimmed());
  if (!got || trim_both(*got).empty()) return false;
  std::string path(trim_both(*got));
  field = path;
  p.data_file_name = path;
  macros::test_extension(path, extension);
  if (path.size() > 256) path.resize(256);
  // Stored a second time because the path can differ from the one chosen once the extension has
  // been handled and the length cut to 256.
  field = path;
  p.data_file_name = path;
  std::string dir;
  macros::get_name_directory(path, c.name, dir);
  p.working_directory = dir;
  c.path = path;
  return true;
}
void error_box(const chosen& c) {
  auto& p = P();
  p.message_text = "! Error opening the " + c.name + " file !";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed());
}
// The buffer as the whole file (a temporary, then a rename): a failure is the
// error box, and nothing says the file was made.
bool written(const chosen& c) {
  const bool ok = kit::os::replace_file(c.path, out);
  // The buffer is emptied and its memory released whether or not the file was written, so nothing
  // may read the stream after this call.
  out.clear();
  out.shrink_to_fit();
  if (!ok) error_box(c);
  return ok;
}
void created(std::string text) {
  auto& p = P();
  if (text.size() > 64) text.resize(64);
  p.message_text = text;
  p.message_answer = kit::rw::message_box(text);
}
}  // namespace

// ---- PostScript primitives ----
void debut_fichier_ps(std::string_view bounding_box, bool eps) {
  line(eps ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-1.0");
  line("%%Title: Plot file from Vexmira (the Vexmira developers / 2007)");
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char date[64];
  std::snprintf(date, sizeof date, "%%%%CreationDate: %02d-%02d-%04d  at %02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
  line(date);
  line("%%Pages: (atend)");
  line("%%DocumentFonts: (atend)");
  std::string box(bounding_box.substr(0, 32));
  // Cut and padded to exactly 32 characters, so the header line has the same length for each page.
  box.resize(32, ' ');
  line("%%BoundingBox: " + box);
  line("%%EndComments");
  line("%%EndProlog");
  line("%%Pageresources: (atend)");
}

// Defines four fonts named Times-Roman-Symbol, with bold, italic and bold-italic forms, as copies
// of the Times fonts with codes 301 to 304 octal reassigned. The encoding array is copied first,
// so the printer's own font is not altered. The codes must agree with those postscript_string
// writes, and this text must precede the first use of such a font.
const std::vector<std::string>& postscript_prolog() {
  // The bold and italic Times are re-encoded from the names printers know.
  static const std::vector<std::string> lines = {
      " /reencsmalldict 12 dict def",
      " /ReEncodeSmall",
      "  { reencsmalldict begin",
      "    /newcodesandnames exch def",
      "    /newfontname exch def",
      "    /basefontname exch def",
      "    /basefontdict basefontname findfont def",
      "    /newfont basefontdict maxlength dict def",
      "    basefontdict",
      "     { exch dup /FID ne",
      "        {dup /Encoding eq",
      "         { exch dup length array copy",
      "            newfont 3 1 roll put}",
      "         {exch newfont 3 1 roll put}",
      "         ifelse",
      "        }",
      "        {pop pop}",
      "        ifelse",
      "     } forall",
      "    newfont /Fontname newfontname put",
      "    newcodesandnames aload pop",
      "    newcodesandnames length 2 idiv",
      "     { newfont /Encoding get 3 1 roll put}",
      "     repeat",
      "    newfontname newfont definefont pop",
      "    end",
      "  } def",
      " /symbolvec [",
      "  8#301 /Aring",
      "  8#302 /eacute",
      "  8#303 /egrave",
      "  8#304 /agrave",
      " ] def",
      " /Times-Roman /Times-Roman-Symbol symbolvec",
      "  ReEncodeSmall",
      " /Times-Bold /Times-Roman-Symbol-Bold symbolvec",
      "  ReEncodeSmall",
      " /Times-Italic /Times-Roman-Symbol-Italic symbolvec",
      "  ReEncodeSmall",
      " /Times-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec",
      "  ReEncodeSmall",
  };
  return lines;
}

void definition_new_font() {
  for (const auto& l : postscript_prolog()) line(l);
}

void positionnement_ps(float x, float y) { two_numbers(x, y, " moveto"); }
void ligne_ps(float x, float y) { two_numbers(x, y, " lineto"); }

void def_font_ps(std::string_view name, float size, float factor) {
  out += "/" + trimmed(trim_both(name)) + " findfont ";
  // The product is the size in points: 10 with factor 1.25 is written as 12.50.
  put_fixed(size * factor, 5, 2);
  line(" scalefont setfont");
}

// The lowest byte is red, the next green, the third blue. 33023 has blue 0, green 128 and red 255,
// and gives 1.00 0.50 0.00. Each field is five wide and a component is at most 1.00, so a blank
// always separates them.
std::string conversion_vmzrcouleur_pscouleur(int colour) {
  // Higher bits above the 24 of the colour are taken off by repeated subtraction before the bytes
  // are split.
  long long c = colour;
  while (c > 16777215) c -= 16777216;
  long long blue = c / 65536;
  if (blue > 0) c -= 65536 * blue;
  long long green = c / 256;
  if (green > 0) c -= 256 * green;
  const long long red = c;
  const float k = 1.0f / 255.0f;
  std::string t;
  put_fixed(t, static_cast<float>(red) * k, 5, 2);
  put_fixed(t, static_cast<float>(green) * k, 5, 2);
  put_fixed(t, static_cast<float>(blue) * k, 5, 2);
  t += ' ';
  return t;
}

std::string postscript_string(std::string_view text) {
  std::string body;
  const std::string_view s = trim_right(text);
  for (const char ch : s) {
    const auto u = static_cast<unsigned char>(ch);
    std::string piece;
    switch (u) {
      // The accented letters go to the codes that the prolog gives to Aring, eacute, egrave and
      // agrave. A blank or a parenthesis becomes a four-character escape, so it uses four of the
      // 256 characters allowed.
      case 197: piece = "\\301"; break;
      case 233: piece = "\\302"; break;
      case 232: piece = "\\303"; break;
      case 224: piece = "\\304"; break;
      case 176: piece = "\\353"; break;
      case ' ': piece = "\\040"; break;
      case '(': piece = "\\050"; break;
      case ')': piece = "\\051"; break;
      // A backslash would escape what follows it, the closing parenthesis too.
      case '\\': piece = "\\134"; break;
      default: piece.assign(1, ch);
    }
    // What does not fit is lost, an escape whole.
    if (body.size() + piece.size() > 256) break;
    body += piece;
  }
  return body;
}

void ecrire_ps(std::string_view text) { line("( " + postscript_string(text) + ")  show"); }

void trace_cadre_ps() {
  auto& p = P();
  colour_line(p.plot_frame_color);
  line("2 setlinewidth");
  positionnement_ps(g.X0, g.Y0);
  ligne_ps(g.X0, g.Y1);
  ligne_ps(g.X0 + g.DX, g.Y1);
  ligne_ps(g.X0 + g.DX, g.Y0);
  ligne_ps(g.X0, g.Y0);
  line("closepath");
  line("stroke");
  // The graduation labels are written in this font, 12.5 points high, so it must be chosen before
  // graduations is called.
  font("Times-Roman-Symbol", 1.25f);
  line("newpath");
  graduations(true);
  graduations(false);
}

void plot_ps() { plot_patterns_of_file(); }

// The symbol is centred on pen_x and pen_y, and size is the half-width in points: size 3 gives a
// plus 6 points across. Each shape ends with a fill or a stroke, which empties the path, so the
// next symbol is not joined to it.
void trace_symbole_ps(int marker, float size, int) {
  const float x = pen_x, y = pen_y, s = size;
  auto plus = [&] {
    segment(x - s, y, x + s, y);
    line("stroke");
    segment(x, y - s, x, y + s);
    line("stroke");
  };
  auto cross = [&] {
    segment(x - s, y - s, x + s, y + s);
    line("stroke");
    segment(x - s, y + s, x + s, y - s);
    line("stroke");
  };
  auto circle = [&](std::string_view tail) {
    for (float v : {x, y, s}) {
      out += ' ';
      put_fixed(v, 8, 2);
    }
    line(tail);
  };
  auto square = [&](bool filled) {
    positionnement_ps(x - s, y - s);
    two_numbers(0, 2 * s, " rlineto");
    two_numbers(2 * s, 0, " rlineto");
    two_numbers(0, -2 * s, " rlineto");
    two_numbers(-2 * s, 0, filled ? " rlineto fill" : " rlineto");
    if (!filled) line("stroke");
  };
  switch (marker) {
    case 1: plus(); break;
    case 2: cross(); break;
    case 3: plus(), cross(); break;
    // The open circle and square as the screen shows them: filled with the
    // plot's background (they hide what lies below), outlined in the
    // pattern's colour.
    case 4:
      colour_line(P().plot_background_colour);
      circle(" 0.00 360.00  arc fill");
      // The pattern's colour must be back before returning: it draws the outline here and is also
      // what the following symbols and the curve expect.
      colour_line(current.colour);
      circle(" 0.00 360.00  arc stroke");
      break;
    case 5: circle(" 0.00 360.00  arc fill"); break;
    case 6:
      colour_line(P().plot_background_colour);
      square(true);
      colour_line(current.colour);
      square(false);
      break;
    case 7: square(true); break;
    case 8:
      // A vertical tick, twice as tall as the plus of the same size.
      segment(x, y - 2 * s, x, y + 2 * s);
      line("stroke");
      break;
    default: break;
  }
}

void gestion_parties_cachees_ps(int n) {
  auto& p = P();
  const int m = points_of(n);
  if (m <= 0) return;
  // The excluded regions are left out when the parameter is 0. With any other value their points
  // stay in the outline and only the Jana test for two zero intensities removes points.
  const bool hide = p.hide_excluded_regions == 0;
  bool any = false;
  float fx = 0, fy = 0;
  for (int i = 1; i <= m; ++i) {
    float x, y;
    if (!kept(i, n, x, y, hide)) continue;
    if (!any) {
      // A filled pattern takes its own colour; the others take the background, which hides the
      // curves drawn before them.
      colour_line(current.style == 5 ? current.colour : p.plot_background_colour);
      positionnement_ps(x, y);
      fx = x, fy = y;
      any = true;
    } else {
      ligne_ps(x, y);
    }
  }
  if (!any) return;
  // The outline is closed along the bottom of the frame, from its right corner to its left corner
  // and back to the first kept point, which is why that point was remembered.
  ligne_ps(g.X1, g.Y0);
  ligne_ps(g.X0, g.Y0);
  two_numbers(fx, fy, " lineto fill");
  line("stroke");
}

void trace_zero_difference_ps() {
  auto& p = P();
  colour_line(p.PRF_attern_features(3).colour);
  line("1 setlinewidth");
  const float y = (p.difference_zero - p.axis_ymin) * g.sy + g.Y0;
  // The indices of the first and last points drawn are held to the rows of X, so a stale value
  // does not read outside the array. The line's ends come from column 3, the one whose colour it
  // takes.
  const int a = std::clamp(p.difference_first_drawn, 1, std::max(1, p.X.rows()));
  const int b = std::clamp(p.difference_last_drawn, 1, std::max(1, p.X.rows()));
  positionnement_ps(map_x(p.X(a, 3)), y);
  ligne_ps(map_x(p.X(b, 3)), y);
  line("stroke");
}

void ecrire_texte_ps() {
  auto& p = P();
  // The X legend, its Greek letters from the Symbol font.
  colour_line(p.x_legend_colour);
  positionnement_ps(g.X0 + 0.5f * g.DX, g.Y0 - 50);
  const std::string xl = trimmed(p.x_legend.view());
  // No move is written between the pieces of a legend: show leaves the current point at the end of
  // its text, so each piece continues the one before, whatever its font. In the Symbol font q, l
  // and m print as theta, lambda and mu.
  auto piece = [&](const char* f, std::string_view s) {
    font(f, 1.5f);
    ecrire_ps(s);
  };
  if (xl == "2 Theta (deg.)") {
    piece(bold_italic, "2");
    piece("Symbol", "q");
    // The degree-like ordinal sign, written as its escapes stand.
    font("Times-Roman-Symbol", 1.5f);
    // Written directly because ecrire_ps would turn each backslash into an escape of its own and
    // print the codes as text.
    line("( \\040\\050\\353\\051)  show");
  } else if (xl == "t.o.f. (microsec.)") {
    font(bold_italic, 1.5f);
    line("( t.o.f.\\040\\50)  show");
    piece("Symbol", "m");
    font(bold_italic, 1.5f);
    line("( sec.\\51)  show");
  } else if (xl == "sin Theta / lambda (\xc5-1)") {
    piece(bold_italic, "sin");
    piece("Symbol", "q");
    piece(bold_italic, " /");
    piece("Symbol", "l");
    piece(bold_italic, " (\xc5-1)");
  } else {
    piece(bold_italic, p.x_legend.view());
  }
  // The Y legend, upward.
  colour_line(p.y_legend_colour);
  font(bold_italic, 1.5f);
  const float ny = static_cast<float>(trimmed(p.y_legend.view()).size());
  positionnement_ps(g.X0 - (p.write_x_graduations != 0 ? 75 : 25), g.Y0 + 0.9f * g.LY - 5 * ny);
  line("90 rotate");
  ecrire_ps(p.y_legend.view());
  line("-90 rotate");
  // The title.
  colour_line(p.main_legend_colour);
  font("Times-Roman-Symbol-Bold", 1.5f);
  const float nt = static_cast<float>(trimmed(p.main_legend.view()).size());
  // Centres the title at an estimated 7.5 points per character: 20 characters start 75 points left
  // of the middle.
  positionnement_ps(g.X0 + 0.5f * g.DX - 3.75f * nt, g.Y1 + 0.075f * g.LY);
  ecrire_ps(p.main_legend.view());
  file_names();
  reflection_labels();
}

// The buffer itself, not a copy, so what a caller appends or clears is seen by the writers here.
std::string& graphics_stream() { return out; }

void postscript_page_for_tests(bool landscape, float& X0, float& X1, float& Y0, float& Y1) {
  postscript_page(landscape);
  X0 = g.X0, X1 = g.X1, Y0 = g.Y0, Y1 = g.Y1;
}

void create_postscript_file() {
  auto& p = P();
  chosen c;
  if (!choose("Select a file name to save as PostScript file:", "PostScript file", "*.PS;*.EPS", ".EPS",
              p.ps_file_name, c))
    return;
  hpgl = false;
  out.clear();
  // The box of the plot's drawing area on the page: the upper half in
  // portrait, the whole page turned in landscape. A name ending in .EPS is
  // an encapsulated file.
  const std::string box = p.landscape == 1 ? "0  0  612  792" : "0  396  612  792";
  // The part from the last dot on, or nothing when the name has no dot. It is lowered before the
  // test, so .EPS and .eps both give the encapsulated header.
  std::string ext = c.name.substr(c.name.find_last_of('.') == std::string::npos ? c.name.size() : c.name.find_last_of('.'));
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  debut_fichier_ps(box, ext == ".eps");
  if (p.landscape == 1) {
    line("%%landscape orientation");
    line("90 rotate");
    // Together with the rotation this sends a landscape point (x, y) to (612 - y, x) on the
    // upright sheet: (0, 0) goes to (612, 0) and (792, 612) to (0, 792), which fills the declared
    // box.
    line("0.00 -612.00 translate");
  } else {
    line("%%portrait orientation");
  }
  postscript_page(p.landscape == 1);
  definition_new_font();
  // On white paper: only the frame takes the plot's background colour.
  colour_line(p.plot_background_colour);
  // PostScript paint covers what is below it, so the background comes first, then the curves, and
  // the frame with its ticks on top.
  positionnement_ps(g.X0, g.Y0);
  two_numbers(0, g.Y1 - g.Y0, " rlineto");
  two_numbers(g.DX, 0, " rlineto");
  two_numbers(0, g.Y0 - g.Y1, " rlineto");
  two_numbers(-g.DX, 0, " rlineto fill");
  plot_ps();
  trace_cadre_ps();
  if (p.zero_difference_on != 0) trace_zero_difference_ps();
  if (p.single_crystal_prf != 0 && p.plot_i_sinthl == 0 && p.equi_f2_line != 0) {
    colour_line(255);
    line("1 setlinewidth");
    positionnement_ps(g.X0, g.Y0);
    ligne_ps(g.X1, g.Y1);
    line("stroke");
  }
  ecrire_texte_ps();
  line("showpage");
  line("%%EOF");
  if (!written(c)) return;
  created("PostScript " + c.name + " file has been created");
  if (p.log_file_on == 1) {
    write_log_file(" ");
    p.log_line = " > Save current plot as a PostScript file: " + c.name;
    write_log_file(p.log_line.trimmed());
  }
  launch::launch_appli("PS");
}

// ---- HP-GL primitives ----
void positionnement_hp(float x, float y) { hp_move(" PU", x, y); }
void ligne_hp(float x, float y) { hp_move(" PD", x, y); }
void ecrire_hp(std::string_view text) {
  out += " LB ";
  out += trim_right(macros::left_adjusted(text));
  // The ETX character ends an HP-GL label. Without it the plotter would go on printing the
  // commands that follow as text.
  out += '\x03';
  line(";");
}

void trace_cadre_hp() {
  positionnement_hp(g.X0, g.Y0);
  ligne_hp(g.X0, g.Y1);
  ligne_hp(g.X1, g.Y1);
  ligne_hp(g.X1, g.Y0);
  ligne_hp(g.X0, g.Y0);
  // Text direction and character size are set before the graduations, because their labels use
  // whatever is in force.
  line(" DI1.0000, 0.0000; ");
  line(" SI 0.285, 0.375");
  graduations(true);
  graduations(false);
}

void plot_hp() { plot_patterns_of_file(); }

void trace_symbole_hp(int marker, float size, int style) {
  // One size unit is 20 plotter units, so size 3 gives a half-width of 60.
  const float x = pen_x, y = pen_y, s = 20 * size;
  auto plus = [&] {
    segment(x - s, y, x + s, y);
    segment(x, y - s, x, y + s);
  };
  auto cross = [&] {
    segment(x - s, y - s, x + s, y + s);
    segment(x - s, y + s, x + s, y - s);
  };
  auto sized = [&](const char* code, float v, const char* tail) {
    out += code;
    put_fixed(v, 6, 2);
    out += tail;
  };
  switch (marker) {
    case 1: plus(); break;
    case 2: cross(); break;
    case 3: plus(), cross(); break;
    case 4:
      positionnement_hp(x, y);
      sized(" CI ", s, ";\n");
      // The circle and the wedge are drawn about the pen position and leave it at the centre, so
      // these two return without the move at the end.
      return;
    case 5:
      positionnement_hp(x, y);
      sized(" WG ", s, ", 0, 360; \n");
      return;
    case 6:
    case 7:
      // The rectangle commands take sizes relative to the pen, so it is first put on the lower
      // left corner and both sides are 2s.
      positionnement_hp(x - s, y - s);
      sized(marker == 6 ? " ER" : " RR", 2 * s, ",");
      put_fixed(2 * s, 6, 2);
      out += '\n';
      break;
    case 8: segment(x, y - 2 * s, x, y + 2 * s); break;
    default: return;
  }
  if (style == 1) positionnement_hp(x, y);
}

void trace_zero_difference_hp() {
  auto& p = P();
  const float y = (p.difference_zero - p.axis_ymin) * g.sy + g.Y0;
  const int a = std::clamp(p.difference_first_drawn, 1, std::max(1, p.X.rows()));
  const int b = std::clamp(p.difference_last_drawn, 1, std::max(1, p.X.rows()));
  positionnement_hp(map_x(p.X(a, 3)), y);
  ligne_hp(map_x(p.X(b, 3)), y);
}

// The user's reference lines, held inside the frame.
void trace_ligne_horizontale_hp() {
  auto& p = P();
  // A value off the scale is drawn along the nearest edge of the frame instead of being dropped.
  const float y = std::clamp((p.horizontal_line_y - p.axis_ymin) * g.sy + g.Y0, g.Y0, g.Y1);
  positionnement_hp(g.X0, y);
  ligne_hp(std::clamp((p.axis_x_end - p.axis_x_origin) * g.sx + g.X0, g.X0, g.X1), y);
}
void trace_ligne_verticale_hp() {
  auto& p = P();
  const float x = std::clamp((p.vertical_line_x - p.axis_x_origin) * g.sx + g.X0, g.X0, g.X1);
  positionnement_hp(x, g.Y0);
  ligne_hp(x, std::clamp((p.axis_y_end - p.axis_ymin) * g.sy + g.Y0, g.Y0, g.Y1));
}

void ecrire_texte_hp() {
  auto& p = P();
  positionnement_hp(g.X0 + 0.75f * g.width, g.Y0 - 1000);
  ecrire_hp(p.x_legend.view());
  const float ny = static_cast<float>(trimmed(p.y_legend.view()).size());
  positionnement_hp(p.write_x_graduations != 0 ? g.X0 - 1500 : g.X0 - 500, g.Y0 + 0.9f * 5300 - 75 * ny);
  line(" DI0.0000, 1.0000; ");
  ecrire_hp(p.y_legend.view());
  // Turns the text back to horizontal before the title and the file names are written.
  line(" DI1.0000, 0.0000; ");
  std::string title(p.main_legend.view().substr(0, 48));
  const int nt = static_cast<int>(trimmed(title).size());
  // Half the title's width at 125 units per character, in whole numbers: 5 characters give 625 / 2
  // = 312.
  positionnement_hp(g.X0 + 0.5f * g.width - static_cast<float>(125 * nt / 2), g.Y1 + 0.075f * 5300);
  ecrire_hp(title);
  file_names();
  reflection_labels();
}

void create_hpgl_file() {
  auto& p = P();
  chosen c;
  if (!choose("Select a file name to save as .HGL file:", "HPGL file", "*.HGL;*.HPGL", ".HGL", p.hgl_file_name, c))
    return;
  // The shared routines test this flag, so it is set before the first of them runs and cleared
  // before the result of the write is examined, which covers the failure path as well.
  hpgl = true;
  out.clear();
  hpgl_page();
  line(" IN; PS4;SP1;RO 0;");
  trace_cadre_hp();
  plot_hp();
  if (p.zero_difference_on != 0) trace_zero_difference_hp();
  if (p.horizontal_line_on != 0) trace_ligne_horizontale_hp();
  if (p.vertical_line_on != 0) trace_ligne_verticale_hp();
  if (p.single_crystal_prf != 0 && p.plot_i_sinthl == 0 && p.equi_f2_line != 0) {
    positionnement_hp(g.X0, g.Y0);
    ligne_hp(g.X1, g.Y1);
  }
  ecrire_texte_hp();
  hpgl = false;
  if (!written(c)) return;
  created("HPGL " + c.name + " file has been created");
  if (p.log_file_on == 1) {
    p.log_line = " > Save current plot as a HPGL file: " + c.name;
    write_log_file(p.log_line.trimmed());
  }
  launch::launch_appli("HGL");
}

// ---- Bitmap ----
int bitmap_width() {
  auto& p = P();
  return static_cast<int>(1024.0f * p.frame_width / p.frame_height);
}

void create_bmp_file() {
  auto& p = P();
  chosen c;
  if (!choose("Select a file name to save as Bitmap file:", "Bitmap file", "*.BMP", ".BMP", p.bmp_file_name, c))
    return;
  namespace d = kit::draw;
  const int w = bitmap_width();
  // A width outside 1 to 16384 is treated like a failed creation, with 0 as the handle, so one
  // test handles both.
  const int bmp = w > 0 && w <= 16384 ? d::bitmap_create(w, 768) : 0;
  if (bmp == 0) {
    p.message_answer = kit::rw::message_box("! Unable to save as Bitmap file !");
    return;
  }
  // The screen drawing writes to whatever target is selected, so the bitmap is selected for that
  // one call and the earlier target is put back before anything else is drawn.
  const d::target before = d::selected();
  d::select(d::bitmap(bmp));
  drawing::plot_patterns();
  d::select(before);
  // The kit writes the file; a temporary and a rename keep an old one whole
  // when the write fails.
  const std::string temporary = c.path + ".tmp";
  {
    // Tries whether the file can be opened at all, which gives the opening error its own message.
    // The block closes the stream before the kit writes to the same name.
    std::ofstream probe(temporary, std::ios::binary);
    if (!probe) {
      d::bitmap_destroy(bmp);
      error_box(c);
      return;
    }
  }
  // The rename runs only when the save succeeded, so a failed save leaves an existing bitmap as it
  // was. The handle is released in either case, and the temporary is removed on failure.
  const bool saved = d::save_bmp(bmp, temporary) && kit::os::rename_file(temporary, c.path);
  d::bitmap_destroy(bmp);
  if (!saved) {
    kit::os::remove_file(temporary);
    p.message_answer = kit::rw::message_box("! Unable to save as Bitmap file !");
    return;
  }
  p.message_text = "Bitmap " + c.name + " file has been created";
  p.message_answer = kit::rw::message_box(p.message_text.trimmed());
  launch::launch_appli("BMP");
}

}  // namespace vexmira::exports
