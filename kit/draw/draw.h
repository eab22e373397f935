// draw: 2D drawing into windows, off-screen bitmaps and dialog picture fields.
//
// One target is selected at a time; each target keeps its own drawing state
// (area, units, colours, pen, fill, font, plot mode, current point) and a
// display list of everything drawn on it, in user units and in pixels of the
// target. The display list is what tests look at and what hard copies replay;
// a raster (the kit's own, or the Qt back end's) turns the same primitives into
// pixels, so a bitmap can be put into a window and saved as BMP or PNG.
//
// Two coordinate styles share the calls:
//   - user units with y up on a drawing area given as fractions of the target
//     (area(), units(); the default is 0..1200 x 0..800 on the whole target);
//   - fractions of the target with y down (use_fractions(), the autopaint
//     calls of the call-back style).
// Colours are packed red + 256 green + 65536 blue. Texts are Latin-1 bytes.
// Single-threaded, like the rest of the kit.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::draw {

using rgb = int;
constexpr rgb colour_of(int r, int g, int b) { return (r & 255) + 256 * (g & 255) + 65536 * (b & 255); }
constexpr int red_of(rgb c) { return c & 255; }
constexpr int green_of(rgb c) { return (c >> 8) & 255; }
constexpr int blue_of(rgb c) { return (c >> 16) & 255; }

struct point {
  double x = 0, y = 0;
  bool operator==(const point&) const = default;
};

// TARGETS
enum class target_kind { none, window, bitmap, picture, hardcopy };
struct target {
  target_kind kind = target_kind::none;
  int a = 0, b = 0;              // window handle; bitmap handle; dialog and control
  bool operator==(const target&) const = default;
};
target window(int win);
target bitmap(int bmp);
target picture(int dlg, int ctl);
// Later drawing goes to t. A window that is not open, a bitmap that does not
// exist or a field that is not a picture leaves no target selected (and every
// drawing call is then ignored); false in that case.
bool select(target t);
target selected();
// Size of a target in pixels (0 x 0 when it does not exist).
struct size {
  int width = 0, height = 0;
  bool operator==(const size&) const = default;
};
size target_size(target t);

// AREA AND UNITS (of the selected target)
enum class axis { up, down };
// The drawing area as fractions of the target, (x1, y1) lower left and (x2, y2)
// upper right, y counted from the bottom. Resets the units to the area's
// default (0..1200 x 0..800, y up).
void area(double x1, double y1, double x2, double y2);
// User units over the drawing area: y up, (x1, y1) at the lower left corner and
// (x2, y2) at the upper right; y down, (x1, y1) at the upper left and (x2, y2)
// at the lower right. Equal ends on an axis are refused (the units stay).
bool units(double x1, double y1, double x2, double y2, axis y = axis::up);
// The whole target in fractions, y down (the call-back style).
void use_fractions();
struct mapping {
  double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;   // area, fractions, y from the bottom
  double ux1 = 0, uy1 = 0, ux2 = 1200, uy2 = 800;
  axis sense = axis::up;
  int width = 0, height = 0;                 // pixels of the target
};
mapping current_mapping();
// Conversions on the selected target: user units to pixels (y down from the
// top edge of the target) and back, and to fractions of the whole target with
// y down (the call-back style's positions).
point to_pixels(point user);
point from_pixels(double px, double py);
point pixels_to_fractions(double px, double py);
point fractions_to_pixels(double fx, double fy);
// The same for any mapping.
inline point to_pixels(const mapping& m, point u) {
  const double fx = m.ax1 + (u.x - m.ux1) / (m.ux2 - m.ux1) * (m.ax2 - m.ax1);
  double fy_top;  // fraction of the target from its top edge
  if (m.sense == axis::up)
    fy_top = 1 - (m.ay1 + (u.y - m.uy1) / (m.uy2 - m.uy1) * (m.ay2 - m.ay1));
  else
    fy_top = (1 - m.ay2) + (u.y - m.uy1) / (m.uy2 - m.uy1) * (m.ay2 - m.ay1);
  return {fx * m.width, fy_top * m.height};
}
// to_pixels of n points (x[i], y[i]) at once, two at a time: the same
// operations in the same order, so every pixel position has the same bits as
// to_pixels(m, {x[i], y[i]}) gives; px and py take n values.
void to_pixels(const mapping& m, const float* x, const float* y, std::size_t n, double* px, double* py);
inline point from_pixels(const mapping& m, double px, double py) {
  const double w = m.width > 1 ? m.width : 1, h = m.height > 1 ? m.height : 1;
  const double fx = px / w, fy_top = py / h;
  point u;
  u.x = m.ux1 + (fx - m.ax1) / (m.ax2 - m.ax1) * (m.ux2 - m.ux1);
  if (m.sense == axis::up)
    u.y = m.uy1 + ((1 - fy_top) - m.ay1) / (m.ay2 - m.ay1) * (m.uy2 - m.uy1);
  else
    u.y = m.uy1 + (fy_top - (1 - m.ay2)) / (m.ay2 - m.ay1) * (m.uy2 - m.uy1);
  return u;
}

// COLOURS
// Palette entries 0..255: 0 is the background (white) and 120 the foreground
// (black) until changed; the others start as a grey ramp.
void palette(int index, rgb c);
rgb palette(int index);
// The colour of lines, texts and (unless fill_colour is given after it) fills.
void colour(rgb c);
void colour_index(int index);
void fill_colour(rgb c);       // fills only (the call-back style's brush)
void text_background(rgb c, bool opaque);

// PENS AND FILLS
enum class width_unit { pixels, fraction };  // fraction: of the target's mean size
enum class dash { solid, dash, dot, dash_dot, dash_dot_dot };
void pen(double width, width_unit unit = width_unit::pixels, dash d = dash::solid);
enum class fill_kind { outline, solid, hatch };
void fill(fill_kind f);
// Exclusive-or drawing for rubber bands: the same shape drawn twice leaves the
// target as it was.
enum class plot_mode { normal, exclusive_or };
void mode(plot_mode m);
// Clips later primitives to the drawing area (off: to the target).
void clip(bool on);

// PRIMITIVES (positions in user units)
// Fills the drawing area with palette entry 0; on the whole target it also
// empties the display list.
void clear();
void clear(rgb c);
void move(double x, double y);
void line_to(double x, double y);
void line(point a, point b);
void polyline(std::span<const point> pts);
void polygon(std::span<const point> pts);   // filled or outlined as fill() says
// Several polygons of one colour in one primitive (pieces that do not overlap).
void polygons(std::span<const std::vector<point>> rings);
void rect(point a, point b);
void circle(point centre, double radius);   // radius in x units
// An ellipse of x radius `radius` and y radius ratio * radius, in pixels.
void ellipse(point centre, double radius, double ratio);
// An arc from start degrees counter-clockwise over sweep degrees.
void arc(point centre, double radius, double start, double sweep);
// A square whose height is 2 * half (y units) and whose width follows it on the device.
void square(point centre, double half);
// Markers: 221 square, 222 circle, 223 triangle, 224 diamond, 225 plus,
// 226 cross, 227 star, 228 open circle, 229 open square (the band of the
// pen's width, a pixel at least, inside the circle's or square's outline);
// size as the character height of the font (fraction of the target height),
// filled with fill().
void marker(point p, int kind, double size = 0);
// Many markers of one kind, size and colour as one primitive: a solid polygon
// with one ring a marker (its `marker` field gives the kind), which the rasters
// fill at a fraction of the cost of single markers. The plus and the cross
// (lines, not fills) and a single point are drawn as single markers.
void markers(std::span<const point> at, int kind, double size = 0);

// TEXT
// Font families 101 Courier, 102 Helvetica, 103 Times, 104 Symbol (where the
// Latin letters stand for Greek ones: "q" is theta, "m" mu, "l" lambda).
constexpr int style_bold = 1, style_italic = 2, style_underline = 4, style_opaque = 8;
struct text_style {
  int family = 101;
  double width = 0.01, height = 0.03;   // character width and height, fractions of the target
  double points = 0;                    // > 0: the size in points instead
  int flags = 0;
  double angle = 0;                     // degrees, counter-clockwise
  char justify = 'L';                   // 'L', 'C' or 'R' on the position
  char vertical = 'B';                  // 'B' the position is the base line, 'T' the top, 'M' the middle
  bool operator==(const text_style&) const = default;
};
void font(const text_style& s);
text_style font();
void text(point p, std::string_view latin1);
// The extent of a text in the current font: in pixels and in user units.
struct extent {
  double width_px = 0, height_px = 0;
  double width = 0, height = 0;         // user units (absolute)
};
extent text_extent(std::string_view latin1);
// Latin-1 to UTF-8 as the family shows it (the Symbol family's Greek letters).
std::string to_utf8(std::string_view latin1, int family = 101);

// AUTOPAINT (the call-back style): drawing on a window in fractions, y down.
// start clears the window; restart draws over the picture it holds.
bool start_autopaint(int win);
bool restart_autopaint(int win);
void end_autopaint();

// The kit's rubber band on a window: an exclusive-or rectangle between two
// pixel corners, drawn without touching the program's drawing state. The same
// band drawn again takes it away.
void rubber_band(int win, int x1, int y1, int x2, int y2);

// BITMAPS
// A bitmap of w x h pixels, cleared to white; its handle (1, 2, ...), or 0
// when the size is not positive or too large.
int bitmap_create(int w, int h);
void bitmap_destroy(int bmp);
bool bitmap_exists(int bmp);
// Copies the bitmap's picture into a target with its upper left corner at
// pixel (px, py): its pixels and its display list (which then replaces the
// target's when the bitmap covers it). A window keeps the copy and shows it
// again on every expose without the program redrawing.
void bitmap_put(int bmp, target dest, int px = 0, int py = 0);

// IMAGES (put_image below, with the display lists)
struct image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;    // packed rgb, rows from the top
  rgb at(int x, int y) const { return static_cast<rgb>(pixels[static_cast<std::size_t>(y) * width + x]); }
};
// The pixels of a target as its raster holds them.
image pixels(target t);
// Files; false (with nothing left behind) when the file cannot be written.
bool save_bmp(const image& im, const std::string& path);
bool save_png(const image& im, const std::string& path);
bool save_bmp(int bmp, const std::string& path);
bool save_png(int bmp, const std::string& path);
// Reads an uncompressed 24- or 32-bit BMP, or an 8-bit PNG (grey, grey with
// alpha, RGB, RGBA, palette; no interlace); nullopt with the reason in
// image_error() otherwise.
std::optional<image> read_image(std::span<const std::uint8_t> bytes);
// The PNG file's bytes of a picture (empty when it has no pixels).
std::vector<std::uint8_t> png_bytes(const image& im);
std::optional<image> load_image(const std::string& path);
const std::string& image_error();

// DISPLAY LISTS
struct box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool empty() const { return x2 < x1; }
};
bool operator==(const box& a, const box& b);
enum class prim_kind { clear, line, polyline, polygon, rect, circle, ellipse, arc, marker, text, picture };
struct primitive {
  prim_kind kind = prim_kind::line;
  std::vector<point> user;              // positions as given (polygons of curves: their outline)
  std::vector<point> device;            // the same in pixels of the target
  rgb colour = 0, fill = 0;
  double width_px = 1;
  dash line_dash = dash::solid;
  fill_kind filled = fill_kind::outline;
  bool exclusive_or = false;
  int marker = 0;
  double radius = 0, ratio = 1, start = 0, sweep = 360;  // curves, user units
  std::string text, utf8;               // texts: as given and as shown
  text_style style;
  rgb background = -1;                  // opaque texts
  std::vector<int> rings;               // polygons: the points of each ring, when several
  box clip{1, 1, 0, 0};                 // pixels; empty: none
  std::shared_ptr<const image> pixels;  // pictures: the pixels put (device: upper left, lower right)
  // A batch of markers (markers()) is kept as its centres and one outline:
  // device and user hold the centres, stamp the outline's points in pixels
  // about a centre and stamp_user the same in user units; rings holds the
  // outline's size once a marker. Empty for everything else.
  std::vector<point> stamp, stamp_user;
  bool operator==(const primitive&) const = default;
};
inline bool is_marker_batch(const primitive& p) { return !p.stamp.empty(); }
// A batch of markers with each outline laid out in full (device and user:
// ring after ring, as a polygon of several rings); anything else as it is.
primitive expanded(const primitive& p);
struct display_list {
  std::vector<primitive> items;
  std::vector<std::string> texts() const;          // every text drawn, in order
  bool has_text(std::string_view part) const;      // some text holds part
  std::size_t count(prim_kind k) const;
  // Line, polyline and outline primitives drawn in colour c.
  std::vector<const primitive*> lines_of(rgb c) const;
  // Bounding box of every primitive's device positions (empty: x2 < x1).
  box bounds() const;
  box bounds(prim_kind k) const;
};
const display_list& recorded(target t);
// Puts a picture's pixels on the selected target with its upper left corner
// at pixel (px, py): drawn by the raster and recorded as a picture primitive
// that holds them (hard copies embed it as an image).
void put_image(const image& im, int px = 0, int py = 0);

// THE HARD-COPY PAGE (kit::hardcopy): while a page is open, selecting a
// window, a bitmap or a picture selects the page instead, and bitmap_put does
// nothing, so a program's usual redraw lands whole on the page.
target page();
bool open_page(int width, int height);   // false: a page is open or the size is not usable
void close_page();
bool page_open();

// Forgets every bitmap and every target's state and list (tests; gui::stop
// does not reach it).
void reset();

}  // namespace kit::draw
