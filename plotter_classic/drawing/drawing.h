// drawing: the plot of the main window. The redraw and the plot limits, the
// curves of the patterns, the frame with its graduations, the Y scales, the
// legends and file names, and the zoom by the mouse with its cursor read-out.
//
// Every position handed to kit::draw is a fraction of the drawing target, x
// from the left edge and y from the top edge (y down); data values reach the
// frame through the axis mapping that new_graduations sets at every redraw:
//   x = frame_left + (X - axis_x_origin) * x_scale
//   y = frame_bottom - (Y - axis_y_origin) * y_scale
// All state lives in vexmira_params. The services the shell calls are
// declared in drawing_services.h; this header adds the rest.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing_services.h"

namespace vexmira::drawing {

// REDRAW AND LIMITS
// How many times dessin has run (tests count a command's redraws by it).
int& redraws();
// The patterns the drawing loops visit: nb_patterns and the selection pattern
// appended after them (bounded by the store).
int patterns_held();
// Whether pattern n takes part: shown and not empty.
bool shown(int n);
// draw_first, draw_last, draw_step from forward_order.
void set_drawing_order();
// The data extrema of the shown patterns and, unless held, the plot window.
void calcul_extrema();
// The window's plot_x_min .. plot_y_max ordered and widened so that the
// graduation loop always has max > min (held limits, an inverted Y pair).
void order_plot_window();
// The frame edges from the settings' width (0.5 for an F2calc-F2obs plot).
void frame_geometry();
// The frame, the window ordered, the graduations and the spans: what a
// drawing needs after the limits (dessin's steps 4 to 6).
void prepare_plot();

// TRACING
// flag = 1 when X(i, n) lies in an excluded region; left untouched otherwise
// (callers clear it first).
void test_zone_exclue(int i, int n, int& flag);
// cur_colour .. cur_pen_width of pattern n from the table its kind of plot uses.
void get_plot_features(int n);
// The mapped position of point i of pattern n in pen_x, pen_y; true when it
// lies inside the frame (its y then clamped to the frame).
bool map_point(int i, int n);
void trace_des_points();
void trace_symbole(int marker, float size, int colour);
void plot_error_bar(float half);
void gestion_parties_cachees(int n);
void trace_3dlines();
void trace_zero_difference();
void trace_ligne_horizontale();
void trace_ligne_verticale();

// FRAME AND GRADUATIONS
// The nice step of a range (max > min): step in {1..10} times a power of ten,
// first the greatest multiple of that power not above min, last = first + n *
// step the first graduation at or above max.
void graduations_automatiques(float min, float max, float& step, int& n, float& first, float& last);
// The same from a given first graduation (two intervals fewer).
void new_graduations_automatiques(float min, float max, float& step, int& n, float first, float& last);
void new_graduations();
// The labels of the graduations first + k * step, k = 0..n: one number of
// decimals for the whole axis.
std::vector<std::string> graduation_labels(float first, float step, int n);
void new_trace_cadre();

// Y SCALES (linear_y_scale .. y_q2_scale are services)
// The linear intensity of a stored value of point i of pattern n under the
// scale in force, and the stored value of an intensity.
float intensity_of(float y, int i, int n);
float y_of_intensity(float v, int i, int n);
// Forgets the linear values kept aside (a read or a treatment replaced the data).
void forget_linear_values();

// LEGENDS
void display_legendes();
void display_file_name();

// REFLECTION TEXTS
// The pattern whose points are the reflections written on the plot.
int reflection_pattern();
// One text over a reflection: its number, where it starts (fractions), the text.
struct reflection_text {
  int reflection = 0;
  float x = 0, y = 0;
  std::string text;
};
// The texts display_reflexion_text draws, in the reflections' order
// (reflections at one position share the first one's text).
std::vector<reflection_text> reflection_texts();
void display_reflexion_text();
// The lines of bragg.hkl and of reflections_positions.lst (refused: the
// kind of data has no positions list; the box was shown).
std::vector<std::string> bragg_hkl_lines();
std::vector<std::string> reflection_position_lines(bool& refused);
// The title of the reflection information window.
std::string reflection_info_title();
// One line appended to the reflection (or osz peak) information window,
// made with its title when it is not open.
void affichage_info_reflexions(std::string_view line);
void affichage_info_reflexions_osz(std::string_view line);

// MOUSE
// Data value to drawing-area fraction on "X" or "Y" (any other axis text
// leaves position unchanged), and back ("X", else Y).
void get_coord_pixel(std::string_view axis, float value, float& position);
void get_position_curseur(std::string_view axis, float position, float& value);
// The two texts of the cursor read-out at a position (fractions).
void coordinate_texts(float x, float y, std::string& x_text, std::string& y_text, bool& y_written);
void affichage_coordonnees_at(float x, float y);
// A pixel point of a window as fractions of its drawing area.
kit::draw::point event_fractions(int win, int px, int py);
// The default mouse procedure of the plot.
void mouse_zoom(const kit::rw::mouse_event& e);
// The left click of the zoom mode at (cx, cy) (fractions; pixel px, py of
// window win): the reflections or points under it listed, selected and
// shown in a pop-up menu.
void identify_click(float cx, float cy, int win, int px, int py);
// The Thompson-Cox-Hastings Gaussian and Lorentzian widths and the integral
// breadths of a pseudo-Voigt peak of FWHM h and mixing eta (0 <= eta <= 1,
// h >= 1.0E-6), as the identification of osz peaks lists them.
struct tch_widths {
  float hg = 0, hl = 0, beta_g = 0, beta_l = 0, beta = 0;
};
tch_widths tch_of(float h, float eta);
// The mouse modes the redraw attaches while their flag is set.
void mouse_background(const kit::rw::mouse_event& e);
void selected_points_proc(const kit::rw::mouse_event& e);
void integration_proc(const kit::rw::mouse_event& e);
void add_peaks_proc(const kit::rw::mouse_event& e);
void remove_peaks_proc(const kit::rw::mouse_event& e);
// Items of the last identification pop-up menu (0: none).
inline int popup_item_count = 0;

// OVERLAYS (drawn over the plot on the screen, without a redraw)
// The area between points i1..i2 of pattern and the straight line from
// (X(i1), yb1) to (X(i2), yb2), filled in the pattern's colour.
void filled_polygone(int pattern, int count, int i1, int i2, float yb1, float yb2);
// Pattern slots first..last drawn again over the plot.
void draw_patterns_over(int first, int last);
// TEXT WINDOWS
// A read-only window (screen fractions) showing a text file, its marked text
// copied to the clipboard; its handle, 0 when none is free.
int show_file(const std::string& path, const std::string& title, double left, double top, double width, double height);
// An empty scrolling window of the same kind; its handle, 0 when none is free.
// follow false: the view stays on the first line (a guide opens at its heading);
// on_top: it stays in front of the other windows.
int open_text_window(const std::string& title, double left, double top, double width, double height, int font = 0,
                     bool follow = true, bool on_top = false);
// Destroys the window of a handle when it exists; the handle becomes 0.
void close_window(int& handle);

// LIST WINDOWS
// The nb background points (background_X, background_Y) in the window
// "Background points:", opened anew; nb_background_points = nb.
void write_background_window(int nb);
// The n peaks (position_pic, intensite_pic, background_pic) appended to
// peaks_window "Automatic peaks search results: ", created when missing.
void write_peaks_window(int n);
// The n selected points (selected_x, selected_y) appended to the same window,
// created as "Points selection:" when missing.
void write_selected_points_window(int n);

}  // namespace vexmira::drawing
