// chart: presentation graphics on kit::draw: a plot frame, axes with ticks and
// numbers, axis labels, line and scatter plots, legends, line and filled
// contours, graded fills, contour keys, stacked 3D lines and 3D surfaces.
//
// Everything draws on the selected target through kit::draw, so it lands in the
// target's display list and on its raster (and in a hard copy). A frame fixes
// the plot area (fractions of the target, y from the bottom) and the plot units
// over it; later calls draw in those units. The caller's numbers, levels,
// colours and texts are kept as given; the look (sizes, spacing) is ours.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/draw/draw.h"

namespace kit::chart {

using draw::point;
using draw::rgb;

// TICKS
struct ticks {
  double step = 0;               // 1, 2, 2.5 or 5 x 10^n
  std::vector<double> values;    // the major ticks inside [min, max], increasing
  int decimals = 0;              // the numbers' decimals (all alike)
  bool scientific = false;       // numbers as mantissa and exponent
};
// The smallest step that gives at most `target` intervals (4..9) over the
// range, or a smaller one where that would leave fewer than five ticks on it:
// five to ten major ticks (either order; a single value gets a range about
// it). Values are multiples of the step.
ticks choose_ticks(double a, double b, int target = 6);
// A tick number as the axis writes it.
std::string tick_text(double v, const ticks& t);

// FRAME
struct frame {
  double x1 = 0.15, y1 = 0.15, x2 = 0.85, y2 = 0.85;  // plot area, fractions of the target
  double xmin = 0, xmax = 1, ymin = 0, ymax = 1;      // plot units (reversed ends are kept)
  bool clip = true;              // plots stay inside the area
  bool border = true;
  rgb border_colour = 0;
  rgb fill = -1;                 // the area's colour; -1 leaves it
  std::string title;
  char title_justify = 'C';      // 'L', 'C', 'R'; 'N' no title
  rgb title_colour = 0;
  draw::text_style title_font{102, 0.012, 0.035, 0, draw::style_bold, 0, 'C', 'B'};
};
// Sets the area and units on the selected target and draws the area's fill,
// border and title.
void begin(const frame& f);
const frame& current();
// Plot units to fractions of the target (y up) and back.
point to_fractions(point p);
point from_fractions(point f);

// AXES
struct axis_style {
  bool numbers = true;
  bool other_side = false;       // top or right instead of bottom or left
  double number_angle = 0;       // degrees
  std::vector<double> user_ticks;  // non-empty: these positions instead of the chosen ones
  int minor = 0;                 // minor intervals per major one (0, 1: none)
  bool grid = false;
  rgb colour = 0, grid_colour = 0xDDDDDD;
  draw::text_style font{102, 0.009, 0.026, 0, 0, 0, 'C', 'T'};
  int target = 6;                // at most this many intervals (see choose_ticks)
};
// Ticks and numbers of an axis; returns the ticks used. Numbers that would
// collide are thinned to every second (third ...) one.
ticks x_axis(const axis_style& s = {});
ticks y_axis(const axis_style& s = {});
// Axis labels: position 0..1 along the axis; X codes "L", "C", "R" (the
// justification); Y codes from the newer plotter's table: first letter T, C, B
// (top, centre, bottom of the axis), second V (vertical letters), R (rotated
// -90 degrees) or 9 (rotated +90 degrees).
void x_label(std::string_view text, double position = 0.5, std::string_view code = "C", rgb colour = 0);
void y_label(std::string_view text, std::string_view code = "C9", rgb colour = 0);

// DATA SETS
struct series_style {
  rgb colour = 0;
  bool line = true;
  draw::dash dash = draw::dash::solid;
  double width = 1;              // pixels
  int marker = 0;                // 0 none, 221..227
  double marker_size = 0.012;    // fraction of the target height
  bool filled = true;
  rgb marker_colour = -1;        // -1: the line's colour
};
void plot(std::span<const double> x, std::span<const double> y, const series_style& s);
void plot(std::span<const point> p, const series_style& s);
struct key_entry {
  std::string text;
  series_style style;
};
// 'L' inside left, 'R' inside right, 'O' outside right; texts in `font`.
void legend(const std::vector<key_entry>& entries, char position = 'R',
            const draw::text_style& font = {102, 0.009, 0.026, 0, 0, 0, 'L', 'M'});

// CONTOURS
struct grid {
  int nx = 0, ny = 0;
  std::vector<double> z;         // z[i + nx * j], i along x
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;  // plot units of the first and last column and row
  double at(int i, int j) const { return z[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) * j]; }
  point xy(double i, double j) const;
};
// Lines of z = level (marching squares, saddles by the cell's mean), joined
// into polylines in plot units; closed lines end on their first point.
std::vector<std::vector<point>> contour_lines(const grid& g, double level);
// Regions lo <= z < hi of the grid's linear interpolation on triangles, as
// polygons in plot units (full cells of a row merged into strips).
std::vector<std::vector<point>> band_polygons(const grid& g, double lo, double hi);
double area(const std::vector<point>& polygon);   // absolute
// Line types of the contour styles: 0 solid, 16 dashed, 2064 dotted.
draw::dash contour_dash(int style);
void contour(const grid& g, std::span<const double> levels, std::span<const rgb> colours, std::span<const int> styles = {});
// Filled contours: colours[k] fills levels[k-1] <= z < levels[k] (colours has
// one entry more than levels). Granularity (3..50) subdivides each cell that
// often along each axis before filling, on a bilinear surface.
void filled_contour(const grid& g, std::span<const double> levels, std::span<const rgb> colours, int granularity = 1);
// A fill graded between two colours over the grid's range in `steps` bands.
void graded_fill(const grid& g, rgb lo, rgb hi, int steps = 16);
// A key of the filled levels beside the area ('R' right, 'U' above), labels of
// at most 8 characters.
void contour_key(std::span<const double> levels, std::span<const rgb> colours, char position = 'R',
                 const draw::text_style& font = {102, 0.008, 0.022, 0, 0, 0, 'L', 'M'});
// A colour between a and b (t in 0..1).
rgb blend(rgb a, rgb b, double t);

// 3D
struct view {
  double rotation = 0, elevation = 22;  // degrees
};
// Stacked line graphs: set k of points (x, z) drawn at depth k, back to front,
// each hiding what lies behind it.
void lines3d(const std::vector<std::vector<point>>& sets, const view& v, rgb line_colour, rgb axes_colour = 0);
// A surface over the grid: facets coloured from min to max (or by the levels
// when given), lattice lines in `lattice` (-1 none), back to front.
void surface(const grid& g, const view& v, rgb min_colour, rgb max_colour, rgb lattice = 0,
             std::span<const double> levels = {}, std::span<const rgb> level_colours = {});
// Where surface() puts a point of its unit box (x across, d in depth, z up,
// each 0..1) under the current frame, as fractions of the target (y up): for
// scales and labels drawn along the surface's edges.
point surface_point(const view& v, double x, double d, double z);

}  // namespace kit::chart
