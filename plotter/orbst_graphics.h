// orbst_graphics: Vexmira-2006's drawing state in use: the redraw cycle
// (recompute after the data changed, redraw after a view change, repaint from
// the off-screen picture), the data ranges, the start-up banner, the 2D graph
// of the profiles with the refinement curves, reflection ticks, excluded
// points, title, axes, target, border and legend, the tool overlays and Focus.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/draw/draw.h"
#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// Character width and height of size setting n (fractions of the surface).
inline float cw(int n) { return 0.001f * static_cast<float>(n); }
inline float ch(int n) { return 0.002f * static_cast<float>(n); }

// Clears the surface and draws the start-up banner.
void plot_graphinit();
// One line of a banner: font 101 in the style flags and size given (fractions
// of the surface), centred on (x, y) in graphics units.
void banner_line(std::string_view t, float x, float y, int flags, double w, double h);
// After a change of the store: ranges, window, refinement band, data menu
// states, single or multi mode, then the 2D graph. Stops the program
// ("Fault /orbst_graphics/Plot_ReMake/02 ...") in a mode other than none,
// single or multi.
void plot_remake();
// The current picture again with the current window and settings.
void plot_redraw();
// The off-screen picture back on the window (and the tool overlay).
void plot_expose();
// data_xmin, data_xmax and the window's X limits from the profiles.
void calc_xmaxmin();
// The X range without the excluded regions at the profiles' ends; failed 1
// when it is empty.
void adjustxwithoutexclreg(float& xmin, float& xmax, int& failed);

// The 2D graph of profiles 1..n in the window given.
void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax);
// The points of profile (1-based) inside its region k into excl_x, excl_y;
// empty 0 when at least two points were collected.
void exclregallocate(int profile, int k, float xmin, float xmax, int& empty);
// The tool overlays, straight on the window.
void plot_peak_fitting(float xmin, float xmax, float ymin, float ymax);
void plot_peak_detection(float xmin, float xmax, float ymin, float ymax);
void plot_background(float xmin, float xmax, float ymin, float ymax);
void plot_hklgen_refle(float xmin, float xmax, float ymin, float ymax);
void graph_circle(float x, float y, float r);
// The Y window fitted to the points inside the X window (the caller redraws).
void calcfocus();

// PRINTING AND EXPORT
// The current picture as plot_redraw draws it, with the stamp, into a
// PostScript file (File > Print) or a graphics file of the format chosen in
// dialog 122 (File > Save graphic into file); the screen keeps its picture.
void print_graph();
void exporttofile();
// The program's name and version at the lower right of the current target.
void plot_stamp();

// THE STACKED 3D, SURFACE AND CONTOUR VIEWS
// Profiles 1..n as lines in a 3D box (the smallest number of points of all).
void plot_data_3d(int n, float xmin, float xmax, float ymin, float ymax, float rotation, float elevation);
// The intensity matrix of profiles pfirst..plast over the points of profile 1
// strictly inside (xmin, xmax); failed 1 with the reason in message, the
// previous matrix kept.
void prep_zmatrix(float xmin, float xmax, int pfirst, int plast, int& failed, std::string& message);
// The surface and the contour of the current matrix.
void plot_graph3dsurf(float rotation, float elevation);
void plot_graph2dcontour(int n, float xmin, float xmax, int pmin, int pmax);
// A grid of values z[i + nx j] at X x0..x1 and Y y0..y1, and its contour
// picture by the contour preferences (the fill of the plot area, lines or
// fills of contour_type with the custom key, title, labels, scales, black
// border) in the plot area given (fractions of the surface) with the plot
// units given (X low, X high, Y low, Y high). The contour view of the
// profiles and the 2D-detector frame both draw through it.
struct contour_grid {
  int nx = 0, ny = 0;
  std::vector<float> z;
  float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
};
void draw_contour_picture(const contour_grid& m, const std::array<float, 4>& area, const std::array<float, 4>& units,
                          std::string_view x_label, std::string_view y_label);
// The plot units of the last contour picture: X low, X high (the matrix's X
// range), the first and the last profile.
std::array<float, 4> contour_picture_units();
// A colour given by its number in the kit's own colour table (not a palette
// entry): 6 is yellow; 1, the stacked view's axes and texts, and the others
// are black.
kit::draw::rgb colour_number(int number);
// The kit's style flags of surface types 1..5.
int surface_style_flags(int type);
// The custom fill: the levels' upper bounds zmin + k (zmax - zmin) / L, the
// key's labels ("1 Min", "2", ..., "L Max"), and the settings clamped
// (granularity 3..50, levels 4..20 in steps of 4).
std::vector<double> custom_fill_levels(double zmin, double zmax, int levels);
std::vector<std::string> custom_fill_key(int levels);
void clamp_fill_settings();

// THE THINNING OF LONG CURVES (also for tests and the benchmark)
// The indices of the points of a curve that draw the same picture: for lines
// the column runs of the points in pixels between the first point before the
// window and the first after it; for markers the first point of each pixel.
std::vector<std::size_t> curve_line_points(std::span<const float> x, std::span<const float> y,
                                           const kit::draw::mapping& m, float xmin, float xmax);
std::vector<std::size_t> curve_marker_points(std::span<const float> x, std::span<const float> y,
                                             const kit::draw::mapping& m, float xmin, float xmax, float ymin,
                                             float ymax);
// Both lists of the same curve in one pass over its pixels (each as the
// function above gives it); a list not wanted (nullptr) is not made.
void curve_points(std::span<const float> x, std::span<const float> y, const kit::draw::mapping& m, float xmin,
                  float xmax, float ymin, float ymax, std::vector<std::size_t>* line, std::vector<std::size_t>* marks);

}  // namespace vexmira2006
