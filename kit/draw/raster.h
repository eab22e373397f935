// raster: what kit::draw asks of the code that turns primitives into pixels.
// The kit has its own (plain pixel buffers, no glyphs: texts stay in the
// display list only); the Qt back end installs one on QImage with real fonts.
// Targets are numbered: windows by their handle (0..99), bitmaps 1000 + handle,
// picture fields from 100000 up, the hard-copy page 900000.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "kit/draw/draw.h"

namespace kit::draw {

constexpr int bitmap_id_base = 1000, picture_id_base = 100000, page_id = 900000;

class raster {
 public:
  virtual ~raster() = default;
  // Makes the pixels of a target, or resizes them keeping what fits (new
  // pixels white).
  virtual void ensure(int id, int width, int height) = 0;
  virtual void drop(int id) = 0;
  // Draws one primitive by its device positions.
  virtual void draw(int id, const primitive& p) = 0;
  // Copies the pixels of `from` into `to` with the upper left corner at (px, py).
  virtual void copy(int from, int to, int px, int py) = 0;
  virtual image read(int id) = 0;
  // Width and height in pixels of a text in a style whose character height is
  // height_px (nullopt: the kit's own estimate).
  virtual std::optional<point> measure(std::string_view utf8, const text_style& s, double height_px) {
    (void)utf8, (void)s, (void)height_px;
    return std::nullopt;
  }
  // Writes a display list as a one-page PDF file; false when this raster
  // cannot (the kit's own has no PDF writer).
  virtual bool print_pdf(const display_list& list, int w, int h, const std::string& path) {
    (void)list, (void)w, (void)h, (void)path;
    return false;
  }
  // The picture of a window or picture field changed: show it.
  virtual void changed(int id) { (void)id; }
};

// The points of a thin solid polyline that draw the same picture: runs of
// points inside one pixel column become their first, lowest, highest and last
// point (a 100,000-point pattern across 1,500 columns keeps about 6,000). The
// rasters draw long thin polylines so; display lists keep every point.
std::vector<point> column_runs(const std::vector<point>& device);
// The same rule as indices into the points (increasing), for callers that
// thin their own data before drawing it.
std::vector<std::size_t> column_run_indices(std::span<const point> device);
// The same for n points that at(i) gives one after the other (each asked for
// once), so a caller need not hold a million device points to thin them;
// the indices are appended to out.
template <class At>
void column_run_indices(std::size_t n, At&& at, std::vector<std::size_t>& out) {
  if (n == 0) return;
  std::size_t i = 0;
  point first = at(std::size_t{0});
  while (i < n) {
    const double col = std::floor(first.x);
    // floor(v) == col is col <= v < col + 1 while col + 1 is exact.
    const bool finite = std::abs(col) < 0x1p52;
    const double col_end = col + 1;
    std::size_t j = i, lo = i, hi = i;
    double ylo = first.y, yhi = first.y;
    point next{};
    bool more = false;
    while (j + 1 < n) {
      next = at(j + 1);
      if (finite ? !(next.x >= col && next.x < col_end) : std::floor(next.x) != col) {
        more = true;
        break;
      }
      ++j;
      if (next.y < ylo) lo = j, ylo = next.y;
      if (next.y > yhi) hi = j, yhi = next.y;
    }
    out.push_back(i);
    // The extremes in the order they were drawn, then the run's last point.
    const std::size_t a = std::min(lo, hi), b = std::max(lo, hi);
    if (a != i && a != j) out.push_back(a);
    if (b != i && b != j && b != a) out.push_back(b);
    if (j != i) out.push_back(j);
    i = j + 1;
    if (!more) break;
    first = next;
  }
}

// Fills a polygon (even-odd, pixel centres inside) with one value in a buffer
// of w x h pixels (rows of `stride` values), inside the clip box [x1, x2) x [y1, y2).
void scan_fill(std::uint32_t* pixels, int w, int h, std::size_t stride, const point* v, std::size_t n,
               int x1, int y1, int x2, int y2, std::uint32_t value);

// Fills each ring of d (rings[k] points each) as scan_fill does. Rings that
// are one outline moved about (a batch of markers) are stamped from masks of
// the first ring drawn at eighths of a pixel: a ring lands within a
// sixteenth of a pixel of where it lies.
void fill_rings(std::uint32_t* pixels, int w, int h, std::size_t stride, const point* d, std::span<const int> rings,
                int x1, int y1, int x2, int y2, std::uint32_t value);

// Fills a batch of markers (is_marker_batch: the outline about each centre)
// pixel for pixel as fill_rings fills the same batch laid out in full.
void fill_markers(std::uint32_t* pixels, int w, int h, std::size_t stride, std::span<const point> centres,
                  std::span<const point> outline, int x1, int y1, int x2, int y2, std::uint32_t value);

// A batch of markers prepared to be filled a box of columns at a time, from
// several threads at once (boxes of disjoint columns write disjoint pixels).
// Usable for batches of at least column_markers markers whose centres' x runs
// one way, filled as the union of one stamp moved about; fill() then writes
// in the box the pixels that fill_markers writes there. The centres and the
// outline are not copied: they must outlive it.
class marker_columns {
 public:
  static constexpr std::size_t column_markers = 2048;
  marker_columns(std::span<const point> centres, std::span<const point> outline);
  ~marker_columns();
  marker_columns(const marker_columns&) = delete;
  marker_columns& operator=(const marker_columns&) = delete;
  bool usable() const;
  // The box lies within the picture and within the clip box.
  void fill(std::uint32_t* pixels, std::size_t stride, int x1, int y1, int x2, int y2, std::uint32_t value);

  struct impl;

 private:
  std::unique_ptr<impl> p_;
  friend void fill_markers(std::uint32_t*, int, int, std::size_t, std::span<const point>, std::span<const point>, int,
                           int, int, int, std::uint32_t);
};

// nullptr: the kit's own raster. The caller keeps r alive; installing moves no
// pixels (install before drawing).
void install_raster(raster* r);
raster& current_raster();
// The kit's own raster.
raster& own_raster();
// The picture field behind a picture target id (false when id is none).
bool picture_of(int id, int& dlg, int& ctl);

}  // namespace kit::draw
