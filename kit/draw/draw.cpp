/*
 * Turns drawing calls into primitives that are painted on a raster and recorded in a display list
 * for each target. A caller selects a target, sets area and then units, and draws; cur() fetches
 * the selected state at its current size, base() gives a new primitive the present look, and
 * emit() works out pixels, paints and records. With nothing selected, drawing calls do nothing.
 * The shared state sits behind st() and no lock is taken here, so calls belong on one thread;
 * markers() alone spreads work over others, to fill arrays sized beforehand.
 */
#include "kit/draw/draw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <emmintrin.h>
#include <map>

#include "base/parallel_runner.h"
#include "base/utf8.h"
#include "kit/draw/raster.h"
#include "kit/gui/gui.h"

namespace kit::draw {
namespace {

constexpr double pi = 3.14159265358979323846;
// Bound for both bitmaps and the page: a side of 16384 still passes, 16385 is refused.
constexpr int max_bitmap_side = 16384;
constexpr int picture_width = 400, picture_height = 300;  // pixels of a picture field's drawing

// What one target remembers between calls. Selecting another target leaves it alone, so coming
// back finds the same units, pen and font. The mapping also carries the pixel size last seen,
// which cur() compares with the real one.
struct tstate {
  mapping m;
  // colour() sets both of these and fill_colour() only the second, so a separate fill colour has
  // to be set after colour().
  rgb colour = 0, fill_col = 0;
  double pen_width = 1;
  width_unit pen_unit = width_unit::pixels;
  dash pen_dash = dash::solid;
  fill_kind fill = fill_kind::outline;
  plot_mode mode = plot_mode::normal;
  bool clip = false;
  // The current point in user units, as given; a later change of units does not convert it.
  point cur;
  text_style font;
  rgb text_bg = 0xFFFFFF;
  bool opaque = false;
  display_list list;
};

// References into a std::map stay valid while other keys are added. bitmap_put() relies on this
// when it holds one target's state and looks up another.
struct state {
  std::map<int, tstate> targets;       // by raster id
  std::map<int, size> bitmaps;
  // Entries stay until reset(), and have to: id_of() numbers a new picture by the map's size, so
  // removing one would hand out an id still in use.
  std::map<std::pair<int, int>, int> pictures;  // (dialog, control) -> id
  // Rewound only by reset(), so a destroyed bitmap's handle is not given to a later one, and 0
  // stays free to mean failure.
  int next_bitmap = 1;
  target sel;
  // -1 while nothing is selected; it changes together with sel.
  int sel_id = -1;
  rgb pal[256];
  bool pal_set = false;
  // Not owned: nothing here deletes it. Null means own_raster() is used.
  raster* installed = nullptr;
  size page;                           // the hard-copy page while open (0 x 0: none)
  // The points and ring sizes of the lists a clear emptied (large ones
  // only), kept for the primitives drawn after it: the redraw of a large
  // picture (a pattern of a million points) takes the pages of the one
  // before instead of giving them back to the system and faulting new ones
  // in. What a target's redraw did not take is given back at its next clear.
  template <class T>
  struct spare {
    // Vectors with room for fewer than 16384 elements are not kept; they are freed with their
    // primitive.
    static constexpr std::size_t least = std::size_t{1} << 14;
    std::vector<std::pair<int, std::vector<T>>> kept;  // by target
    // Takes over v's storage, emptied but with its capacity intact. v is left moved-from, so its
    // primitive must not be used afterwards.
    void keep(int id, std::vector<T>& v) {
      if (v.capacity() < least) return;
      v.clear();
      kept.emplace_back(id, std::move(v));
    }
    // An empty vector with room for n: the smallest kept that holds them, or a new one.
    std::vector<T> take(std::size_t n) {
      // end() stands for nothing found yet. With capacities 20000, 50000 and 30000 kept and n =
      // 25000, the scan passes the first, settles on 50000 and then improves to 30000.
      auto best = kept.end();
      if (n >= least)
        for (auto it = kept.begin(); it != kept.end(); ++it)
          if (it->second.capacity() >= n && (best == kept.end() || it->second.capacity() < best->second.capacity()))
            best = it;
      std::vector<T> v;
      if (best != kept.end()) {
        // The entry goes once its storage has moved out, so one buffer is not offered twice.
        v = std::move(best->second);
        kept.erase(best);
      } else {
        v.reserve(n);
      }
      return v;
    }
  };
  spare<point> spare_points;
  spare<int> spare_rings;
};
// The single state object, built on first use. While pal_set is false the palette is filled with a
// grey ramp falling from white, so index 55 gets 255 - 55 = 200 in each channel; 0 and 120 are
// then set to white and black.
state& st() {
  static state s;
  if (!s.pal_set) {
    for (int i = 0; i < 256; ++i) {
      const int g = 255 - i;
      s.pal[i] = colour_of(g, g, g);
    }
    s.pal[0] = colour_of(255, 255, 255);
    s.pal[120] = colour_of(0, 0, 0);
    s.pal_set = true;
  }
  return s;
}

// A list's large vectors kept for the next primitives, those of the
// target's earlier clear left untaken given back.
void keep_spare(int id, std::vector<primitive>& items) {
  state& s = st();
  // Leftovers have to go before the loop below, or they would take the newly kept vectors with
  // them.
  std::erase_if(s.spare_points.kept, [id](const auto& e) { return e.first == id; });
  std::erase_if(s.spare_rings.kept, [id](const auto& e) { return e.first == id; });
  // The vectors are moved out of the primitives, so the caller has to empty the list next, as
  // clear() does.
  for (primitive& p : items) {
    s.spare_points.keep(id, p.user);
    s.spare_points.keep(id, p.device);
    s.spare_rings.keep(id, p.rings);
  }
}
std::vector<point> points_for(std::size_t n) { return st().spare_points.take(n); }

// The key of a target in `targets` and in the raster, -1 when it has none. A window's id is its
// own number, held below bitmap_id_base so that it cannot meet a bitmap's. Whether the window
// exists is not asked here; that is for exists(). `make` matters to pictures alone, which get
// their id on first use.
int id_of(target t, bool make) {
  switch (t.kind) {
    case target_kind::hardcopy: return st().page.width > 0 ? page_id : -1;
    case target_kind::window: return t.a >= 0 && t.a < bitmap_id_base ? t.a : -1;
    case target_kind::bitmap: return st().bitmaps.count(t.a) ? bitmap_id_base + t.a : -1;
    case target_kind::picture: {
      auto it = st().pictures.find({t.a, t.b});
      if (it != st().pictures.end()) return it->second;
      if (!make) return -1;
      const int id = picture_id_base + static_cast<int>(st().pictures.size());
      st().pictures[{t.a, t.b}] = id;
      return id;
    }
    default: return -1;
  }
}

// Windows and dialog fields are looked up in the gui at each call instead of being remembered, so
// one that has closed is noticed at the next use.
bool exists(target t) {
  switch (t.kind) {
    case target_kind::hardcopy: return st().page.width > 0;
    case target_kind::window: return gui::window_exists(t.a);
    case target_kind::bitmap: return st().bitmaps.count(t.a) != 0;
    case target_kind::picture: {
      const gui::dialog_rec* d = gui::dialog(t.a);
      const gui::field_rec* f = d ? d->find(t.b) : nullptr;
      return f && f->spec.kind == res::control_kind::picture;
    }
    default: return false;
  }
}

// 0 x 0 for a target that does not exist. A window's client area counts as at least 1 x 1, which
// keeps divisions by its size off zero.
size size_of(target t) {
  if (!exists(t)) return {};
  switch (t.kind) {
    case target_kind::window: {
      const gui::window_rec* w = gui::window(t.a);
      return {std::max(1, w->client.width), std::max(1, w->client.height)};
    }
    case target_kind::bitmap: return st().bitmaps[t.a];
    case target_kind::picture: return {picture_width, picture_height};
    case target_kind::hardcopy: return st().page;
    default: return {};
  }
}

// Hands the gui a window's mapping so that the pointer reads in the same units. It has to follow a
// change of area or units, or the pointer would go on in the old ones.
void push_pointer_units(const target& t, const mapping& m) {
  if (t.kind != target_kind::window) return;
  gui::pointer_units u;
  u.ax1 = m.ax1, u.ay1 = m.ay1, u.ax2 = m.ax2, u.ay2 = m.ay2;
  u.ux1 = m.ux1, u.uy1 = m.uy1, u.ux2 = m.ux2, u.uy2 = m.uy2;
  u.y_up = m.sense == axis::up;
  gui::set_pointer_units(t.a, u);
}

// The selected target's state, brought to its current size; nullptr when none.
tstate* cur() {
  state& s = st();
  if (s.sel_id < 0) return nullptr;
  // A target can vanish while it is selected. The selection is then dropped, and callers see
  // nullptr and draw nothing.
  if (!exists(s.sel)) {
    s.sel = {};
    s.sel_id = -1;
    return nullptr;
  }
  tstate& t = s.targets[s.sel_id];
  const size z = size_of(s.sel);
  // The area is held in fractions and the units are the caller's, so a resize needs only the new
  // pixel size here and in the raster. Primitives already recorded keep the pixels they were made
  // with.
  if (t.m.width != z.width || t.m.height != z.height) {
    t.m.width = z.width;
    t.m.height = z.height;
    current_raster().ensure(s.sel_id, z.width, z.height);
  }
  return &t;
}

// Pen width in pixels. A fraction is taken of the mean of width and height: 0.01 on a 400 x 300
// target is 0.01 * 0.5 * 700 = 3.5 pixels.
double pen_px(const tstate& t) {
  const double w = t.pen_unit == width_unit::fraction ? t.pen_width * 0.5 * (t.m.width + t.m.height) : t.pen_width;
  return std::max(w, 0.0);
}

bool same_shape(const primitive& a, const primitive& b) { return a == b; }

// p.device, when the caller has not made it already, from p.user.
void emit(tstate& t, primitive p) {
  if (p.device.empty() && !p.user.empty()) {
    p.device = points_for(p.user.size());
    for (const point& u : p.user) p.device.push_back(to_pixels(t.m, u));
  }
  p.exclusive_or = t.mode == plot_mode::exclusive_or;
  // Pixel rows count from the top, so the upper edge comes from ay2: an area from 0.15 to 0.85 on
  // 300 rows runs from row 45 to row 255. The box is fixed at this moment; a later area() does not
  // move it.
  if (t.clip) p.clip = {t.m.ax1 * t.m.width, (1 - t.m.ay2) * t.m.height, t.m.ax2 * t.m.width, (1 - t.m.ay1) * t.m.height};
  // Painting comes before the list is touched. In exclusive-or the second drawing still has to
  // reach the raster to undo the first, even though the list then loses an entry.
  current_raster().draw(st().sel_id, p);
  current_raster().changed(st().sel_id);
  auto& items = t.list.items;
  if (p.exclusive_or) {
    // The same shape drawn again in exclusive-or takes the first away.
    for (auto it = items.rbegin(); it != items.rend() && it->exclusive_or; ++it)
      if (same_shape(*it, p)) {
        // base() of a reverse iterator points one past its element, so stepping to the next one
        // makes it land on the match itself.
        items.erase(std::next(it).base());
        return;
      }
  }
  items.push_back(std::move(p));
}

// A primitive with the target's present look. Callers then override what their shape needs, as
// clear() and markers() do with the fill kind; plot mode, clip box and missing pixels are added by
// emit().
primitive base(const tstate& t, prim_kind k) {
  primitive p;
  p.kind = k;
  p.colour = t.colour;
  p.fill = t.fill_col;
  p.width_px = pen_px(t);
  p.line_dash = t.pen_dash;
  p.filled = t.fill;
  return p;
}

// The outline of an ellipse or arc in user units, fine enough for the pixels.
std::vector<point> curve(const tstate& t, point c, double rx_user, double ratio, double a0, double sweep, bool close_to_centre) {
  // Pixels per user unit on each axis, positive for reversed units too. The ratio is applied in
  // pixels, so a circle stays round when the axes differ in scale: with 2 pixels per x unit, 4 per
  // y unit and a radius of 10, rx_px is 20 and ry_user is 20 / 4 = 5.
  const double sx = std::abs((t.m.ax2 - t.m.ax1) * t.m.width / (t.m.ux2 - t.m.ux1));
  const double sy = std::abs((t.m.ay2 - t.m.ay1) * t.m.height / (t.m.uy2 - t.m.uy1));
  const double rx_px = std::abs(rx_user) * sx, ry_px = rx_px * ratio;
  const double ry_user = sy > 0 ? ry_px / sy : 0;
  // About one segment for three pixels of the curve: a full circle of 30 pixels radius gives 2 *
  // pi * 30 / 3 = 62.8, so 63. Small curves still get 8 segments, and large ones stop at 720.
  const int n = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / 360.0 * 2 * pi * std::max(rx_px, ry_px) / 3)), 8, 720);
  std::vector<point> v;
  if (close_to_centre) v.push_back(c);
  // Both ends are included, which makes n + 1 points; a full turn ends where it began, to
  // rounding.
  for (int i = 0; i <= n; ++i) {
    const double a = (a0 + sweep * i / n) * pi / 180;
    // With units that increase, positive angles turn anticlockwise on the screen in either sense:
    // where y counts downward, going up means a smaller y.
    v.push_back({c.x + std::abs(rx_user) * std::cos(a), c.y + ry_user * std::sin(a) * (t.m.sense == axis::up ? 1 : -1)});
  }
  return v;
}

}  // namespace

// TARGETS

target window(int win) { return {target_kind::window, win, 0}; }
// Only names a target, like its neighbours; whether there is such a bitmap is settled by select().
target bitmap(int bmp) { return {target_kind::bitmap, bmp, 0}; }
target picture(int dlg, int ctl) { return {target_kind::picture, dlg, ctl}; }

// While a page is open, a request for any other target is led to the page, so the same drawing
// code serves for a hard copy. A target that does not exist clears the selection instead of
// leaving the previous one, and drawing then has no effect until the next successful select().
bool select(target t) {
  state& s = st();
  if (s.page.width > 0 && t.kind != target_kind::none) t = page();
  if (!exists(t)) {
    s.sel = {};
    s.sel_id = -1;
    return false;
  }
  s.sel = t;
  s.sel_id = id_of(t, true);
  tstate* ts = cur();
  if (ts) push_pointer_units(t, ts->m);
  return true;
}
target selected() { return st().sel; }
size target_size(target t) { return size_of(t); }

// AREA AND UNITS

void area(double x1, double y1, double x2, double y2) {
  tstate* t = cur();
  if (!t) return;
  // The ends may come in either order and are cut to the target.
  t->m.ax1 = std::clamp(std::min(x1, x2), 0.0, 1.0);
  t->m.ax2 = std::clamp(std::max(x1, x2), 0.0, 1.0);
  t->m.ay1 = std::clamp(std::min(y1, y2), 0.0, 1.0);
  t->m.ay2 = std::clamp(std::max(y1, y2), 0.0, 1.0);
  // A new area replaces the earlier units with 1200 x 800, y up, so units() has to come after
  // area().
  t->m.ux1 = 0, t->m.uy1 = 0, t->m.ux2 = 1200, t->m.uy2 = 800;
  t->m.sense = axis::up;
  push_pointer_units(st().sel, t->m);
}

// The mapping divides by the difference of the ends, so equal or non-finite ends are refused and
// the earlier units stay. Reversed ends are accepted and turn that axis round.
bool units(double x1, double y1, double x2, double y2, axis y) {
  tstate* t = cur();
  if (!t || x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2))
    return false;
  t->m.ux1 = x1, t->m.uy1 = y1, t->m.ux2 = x2, t->m.uy2 = y2;
  t->m.sense = y;
  push_pointer_units(st().sel, t->m);
  return true;
}

// The whole target as 0..1 with y counted from the top: on 400 x 300 pixels, (0.5, 0.25) is pixel
// (200, 75).
void use_fractions() {
  tstate* t = cur();
  if (!t) return;
  t->m.ax1 = 0, t->m.ay1 = 0, t->m.ax2 = 1, t->m.ay2 = 1;
  units(0, 0, 1, 1, axis::down);
}

// Returns a copy, so changing it does not affect the target; a default mapping when nothing is
// selected.
mapping current_mapping() {
  tstate* t = cur();
  return t ? t->m : mapping{};
}

point to_pixels(point user) { return to_pixels(current_mapping(), user); }
point from_pixels(double px, double py) { return from_pixels(current_mapping(), px, py); }
// A plain division by the target's size: y stays counted from the top, and area and units play no
// part. The lower bound of 1 guards against a zero size.
point pixels_to_fractions(double px, double py) {
  const mapping m = current_mapping();
  return {px / std::max(1, m.width), py / std::max(1, m.height)};
}
point fractions_to_pixels(double fx, double fy) {
  const mapping m = current_mapping();
  return {fx * m.width, fy * m.height};
}

// COLOURS

void palette(int index, rgb c) {
  if (index >= 0 && index < 256) st().pal[index] = c & 0xFFFFFF;
}
rgb palette(int index) { return index >= 0 && index < 256 ? st().pal[index] : 0; }
void colour(rgb c) {
  if (tstate* t = cur()) t->colour = t->fill_col = c & 0xFFFFFF;
}
// Takes the entry's value now; changing the palette later does not alter the colour already set.
void colour_index(int index) { colour(palette(index)); }
void fill_colour(rgb c) {
  if (tstate* t = cur()) t->fill_col = c & 0xFFFFFF;
}
void text_background(rgb c, bool opaque) {
  if (tstate* t = cur()) t->text_bg = c & 0xFFFFFF, t->opaque = opaque;
}

void pen(double width, width_unit unit, dash d) {
  if (tstate* t = cur()) t->pen_width = std::max(0.0, width), t->pen_unit = unit, t->pen_dash = d;
}
void fill(fill_kind f) {
  if (tstate* t = cur()) t->fill = f;
}
void mode(plot_mode m) {
  if (tstate* t = cur()) t->mode = m;
}
void clip(bool on) {
  if (tstate* t = cur()) t->clip = on;
}
bool operator==(const box& a, const box& b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }

// PRIMITIVES

void clear() { clear(palette(0)); }
// Covers the area, which need not be the whole target. Only when it spans everything are the
// earlier items dropped, since none of them can still show; a partial clear is recorded as one
// more primitive after them.
void clear(rgb c) {
  tstate* t = cur();
  if (!t) return;
  primitive p = base(*t, prim_kind::clear);
  p.colour = p.fill = c & 0xFFFFFF;
  p.filled = fill_kind::solid;
  const bool whole = t->m.ax1 <= 0 && t->m.ay1 <= 0 && t->m.ax2 >= 1 && t->m.ay2 >= 1;
  // The area's corners in user units, whatever the units' sense.
  const mapping& m = t->m;
  p.user = {from_pixels(m, m.ax1 * m.width, (1 - m.ay2) * m.height), from_pixels(m, m.ax2 * m.width, (1 - m.ay1) * m.height)};
  // Exclusive-or would combine the colour with what is there instead of covering it, so the mode
  // is normal for this one primitive and is then put back.
  const plot_mode keep = t->mode;
  t->mode = plot_mode::normal;
  if (whole) {
    // The large vectors are set aside before the list is emptied; the other way round they would
    // already be freed.
    keep_spare(st().sel_id, t->list.items);
    t->list.items.clear();
  }
  emit(*t, std::move(p));
  t->mode = keep;
}

void move(double x, double y) {
  if (tstate* t = cur()) t->cur = {x, y};
}
// line() moves the current point to its end, so successive calls chain into a path.
void line_to(double x, double y) {
  tstate* t = cur();
  if (!t) return;
  line(t->cur, {x, y});
}
void line(point a, point b) {
  tstate* t = cur();
  if (!t) return;
  primitive p = base(*t, prim_kind::line);
  p.user = {a, b};
  emit(*t, std::move(p));
  t->cur = b;
}
void polyline(std::span<const point> pts) {
  tstate* t = cur();
  if (!t || pts.size() < 2) return;
  primitive p = base(*t, prim_kind::polyline);
  // May bring back a large buffer kept by the last clear. It has room for all the points, so
  // assign() fills it without allocating.
  p.user = points_for(pts.size());
  p.user.assign(pts.begin(), pts.end());
  emit(*t, std::move(p));
  t->cur = pts.back();
}
void polygon(std::span<const point> pts) {
  tstate* t = cur();
  if (!t || pts.size() < 3) return;
  primitive p = base(*t, prim_kind::polygon);
  p.user = points_for(pts.size());
  p.user.assign(pts.begin(), pts.end());
  emit(*t, std::move(p));
}
// Rings are laid end to end in `user` with their lengths in `rings`: rings of 4 and 3 points give
// 7 points and {4, 3}. A ring of fewer than three points is left out of both, which keeps them in
// step.
void polygons(std::span<const std::vector<point>> rings) {
  tstate* t = cur();
  if (!t) return;
  primitive p = base(*t, prim_kind::polygon);
  for (const auto& r : rings) {
    if (r.size() < 3) continue;
    p.user.insert(p.user.end(), r.begin(), r.end());
    p.rings.push_back(static_cast<int>(r.size()));
  }
  if (p.rings.empty()) return;
  // A single ring is stored as polygon() would store it, without sizes.
  if (p.rings.size() == 1) p.rings.clear();
  emit(*t, std::move(p));
}
void rect(point a, point b) {
  tstate* t = cur();
  if (!t) return;
  primitive p = base(*t, prim_kind::rect);
  // The corners in order round the shape; a and b may be either pair of opposite ones.
  p.user = {a, {b.x, a.y}, b, {a.x, b.y}};
  emit(*t, std::move(p));
}
void circle(point c, double r) { ellipse(c, r, 1); }
void ellipse(point c, double r, double ratio) {
  tstate* t = cur();
  // Written as !(r > 0) so that NaN is turned away along with zero and negative values.
  if (!t || !(r > 0) || !(ratio > 0)) return;
  primitive p = base(*t, ratio == 1 ? prim_kind::circle : prim_kind::ellipse);
  p.user = curve(*t, c, r, ratio, 0, 360, false);
  p.radius = r, p.ratio = ratio;
  emit(*t, std::move(p));
}
void arc(point c, double r, double start, double sweep) {
  tstate* t = cur();
  if (!t || !(r > 0) || sweep == 0) return;
  primitive p = base(*t, prim_kind::arc);
  // A filled arc starts at its centre, which makes the closed shape a slice; an outline holds the
  // curve alone.
  p.user = curve(*t, c, r, 1, start, sweep, t->fill != fill_kind::outline);
  p.radius = r, p.start = start, p.sweep = sweep;
  emit(*t, std::move(p));
}
void square(point c, double half) {
  tstate* t = cur();
  if (!t || !(half > 0)) return;
  // The half width in x units that gives as many pixels as the half height.
  const double sy = std::abs((t->m.ay2 - t->m.ay1) * t->m.height / (t->m.uy2 - t->m.uy1));
  const double sx = std::abs((t->m.ax2 - t->m.ax1) * t->m.width / (t->m.ux2 - t->m.ux1));
  // `half` is in y units. With 4 pixels per y unit and 2 per x unit, half = 5 gives hx = 5 * 4 / 2
  // = 10, and both come to 20 pixels.
  const double hx = sx > 0 ? half * sy / sx : half;
  primitive p = base(*t, prim_kind::rect);
  p.user = {{c.x - hx, c.y - half}, {c.x + hx, c.y - half}, {c.x + hx, c.y + half}, {c.x - hx, c.y + half}};
  emit(*t, std::move(p));
}

namespace {
// The outline of a marker in pixels about its centre c, of half-height r.
// circle_sides: the sides of the circle (24 for a single marker; a batch of
// small ones takes as few as keep them round on the pixels).
std::vector<point> marker_outline(point c, int kind, double r, int circle_sides = 24, double pen = 1) {
  std::vector<point> d;
  if (kind == 228 || kind == 229) {
    // The open circle or square: its outline, then the outline a pen's width
    // inside it the other way round, one ring whose inside (even-odd, or by
    // the winding) is the band between them; no inside left: the whole.
    d = marker_outline(c, kind == 228 ? 222 : 221, r, circle_sides);
    // The band is at least a pixel wide: r = 6 with a pen of 2 leaves an inner outline of 4.
    const double inner = r - std::max(1.0, pen);
    if (inner < 0.5) return d;
    std::vector<point> in = marker_outline(c, kind == 228 ? 222 : 221, inner, circle_sides);
    // The step in to the inner outline and the closing edge back out run along the same line, so
    // they enclose nothing of their own.
    d.push_back(d.front());
    d.push_back(in.front());
    // The test compares before it decrements, so i runs from size - 1 down to 1; in[0] is added on
    // either side of the loop.
    for (std::size_t i = in.size(); i-- > 1;) d.push_back(in[i]);
    d.push_back(in.front());
    return d;
  }
  // The sine is subtracted because pixel rows count downward; a phase of pi / 2 therefore puts the
  // first corner straight above the centre.
  auto ring = [&](int n, double phase, double rad) {
    for (int i = 0; i < n; ++i) {
      const double a = phase + 2 * pi * i / n;
      d.push_back({c.x + rad * std::cos(a), c.y - rad * std::sin(a)});
    }
  };
  switch (kind) {
    case 221: d = {{c.x - r, c.y - r}, {c.x + r, c.y - r}, {c.x + r, c.y + r}, {c.x - r, c.y + r}}; break;
    case 222: ring(circle_sides, 0, r); break;
    case 223: ring(3, pi / 2, r); break;
    case 224: ring(4, 0, r); break;
    // Two strokes as one open path, which returns to the centre to reach the second. It has no
    // inside to fill, so marker() makes this kind and the next outlines.
    case 225: d = {{c.x - r, c.y}, {c.x + r, c.y}, {c.x, c.y}, {c.x, c.y - r}, {c.x, c.y + r}}; break;
    case 226: d = {{c.x - r, c.y - r}, {c.x + r, c.y + r}, {c.x, c.y}, {c.x + r, c.y - r}, {c.x - r, c.y + r}}; break;
    case 227:
      // Ten corners 36 degrees apart, alternately at r and 0.4 * r, the first pointing up.
      for (int i = 0; i < 10; ++i) {
        const double a = pi / 2 + pi * i / 5, rad = i % 2 ? 0.4 * r : r;
        d.push_back({c.x + rad * std::cos(a), c.y - rad * std::sin(a)});
      }
      break;
  }
  return d;
}
}  // namespace

namespace {
// Each point's pixels (to_pixels) and the user position of those pixels
// (from_pixels), the two coordinates of a point in one register: the two
// functions' operations in their order, so the same values.
void round_trip(const mapping& m, std::span<const point> at, point* device, point* user) {
  const bool up = m.sense == axis::up;
  const __m128d one = _mm_set1_pd(1);
  const __m128d u1 = _mm_setr_pd(m.ux1, m.uy1), du = _mm_setr_pd(m.ux2 - m.ux1, m.uy2 - m.uy1);
  const __m128d da = _mm_setr_pd(m.ax2 - m.ax1, m.ay2 - m.ay1);
  // The area's edge each fraction starts from: x's left; y's lower edge
  // (counted from the bottom) or its top (counted from the top).
  const __m128d a1 = _mm_setr_pd(m.ax1, up ? m.ay1 : 1 - m.ay2);
  const __m128d size = _mm_setr_pd(m.width, m.height);
  const __m128d clamped = _mm_setr_pd(m.width > 1 ? m.width : 1, m.height > 1 ? m.height : 1);
  for (std::size_t i = 0; i < at.size(); ++i) {
    // Reads x and y as one pair, which needs `point` to hold two adjacent doubles, x first.
    const __m128d u = _mm_loadu_pd(&at[i].x);
    const __m128d t = _mm_add_pd(a1, _mm_mul_pd(_mm_div_pd(_mm_sub_pd(u, u1), du), da));
    // _mm_move_sd takes the low half, x, from its second argument and the high half, y, from its
    // first, so only y is turned over.
    const __m128d f = up ? _mm_move_sd(_mm_sub_pd(one, t), t) : t;  // y: from the top
    const __m128d d = _mm_mul_pd(f, size);
    _mm_storeu_pd(&device[i].x, d);
    const __m128d g = _mm_div_pd(d, clamped);
    const __m128d v = up ? _mm_move_sd(_mm_sub_pd(one, g), g) : g;  // y: from the bottom
    _mm_storeu_pd(&user[i].x, _mm_add_pd(u1, _mm_mul_pd(_mm_div_pd(_mm_sub_pd(v, a1), da), du)));
  }
}
}  // namespace

void marker(point at, int kind, double size) {
  tstate* t = cur();
  if (!t || kind < 221 || kind > 229) return;
  // A size of 0 or less falls back to the font's height. Both are fractions of the target's height
  // and stand for the full marker height: 0.04 on 300 rows is 12 pixels, so r = 6. r does not go
  // below one pixel.
  const double h_px = (size > 0 ? size : t->font.height) * t->m.height;
  const double r = std::max(1.0, 0.5 * h_px);
  primitive p = base(*t, prim_kind::marker);
  p.marker = kind;
  p.radius = size;
  // The outline in pixels about the centre, then back to user units.
  const std::vector<point> d = marker_outline(to_pixels(t->m, at), kind, r, 24, pen_px(*t));
  for (const point& q : d) p.user.push_back(from_pixels(t->m, q.x, q.y));
  if (kind == 225 || kind == 226) p.filled = fill_kind::outline;
  emit(*t, std::move(p));
}

// Records many markers as one primitive, the centres plus one shared outline. The two stroke kinds
// cannot be filled as polygons, so they go through marker() one by one, as does a lone point.
void markers(std::span<const point> at, int kind, double size) {
  tstate* t = cur();
  if (!t || kind < 221 || kind > 229 || at.empty()) return;
  if (kind == 225 || kind == 226 || at.size() == 1) {
    for (const point& q : at) marker(q, kind, size);
    return;
  }
  const double h_px = (size > 0 ? size : t->font.height) * t->m.height;
  const double r = std::max(1.0, 0.5 * h_px);
  primitive p = base(*t, prim_kind::polygon);
  p.marker = kind;
  p.radius = size;
  p.filled = fill_kind::solid;
  // Small circles get fewer sides: r = 3 asks for 6 and gets 8, r = 7.2 gets 15, and above r =
  // 11.5 it is 24.
  const int sides = std::clamp(static_cast<int>(std::ceil(2 * r)), 8, 24);
  // Every marker of the batch is the one outline about another centre: the
  // outline's offsets are taken once (those of a centre at the origin, so the
  // same values as each marker's own), then added to each centre.
  // The pixels are those offsets about each centre's pixel, so every marker
  // is exactly the first moved.
  // The user positions likewise: the mapping is linear, so each outline
  // point is the centre's position plus its offset in user units.
  const std::vector<point> unit = marker_outline({0, 0}, kind, r, sides, pen_px(*t));
  // from_pixels() gives positions; subtracting where pixel (0, 0) lands leaves a pure offset.
  const point origin = from_pixels(t->m, 0, 0);
  std::vector<point> unit_user;
  for (const point& e : unit) {
    const point u = from_pixels(t->m, e.x, e.y);
    unit_user.push_back({u.x - origin.x, u.y - origin.y});
  }
  // Kept as the centres and the one outline (expanded() lays them out).
  p.user = points_for(at.size());
  p.device = points_for(at.size());
  // Both arrays get their full size before the threads start, so no vector moves while they write
  // and each chunk touches only its own elements.
  p.user.resize(at.size());
  p.device.resize(at.size());
  // In chunks on the runner's threads: each point's values are its own.
  const mapping& m = t->m;
  parallel_for(static_cast<long long>(at.size()), 16384, [&](long long from, long long to, int) {
    const auto a = static_cast<std::size_t>(from);
    round_trip(m, at.subspan(a, static_cast<std::size_t>(to - from)), p.device.data() + a, p.user.data() + a);
  });
  // One size per centre, all alike: three squares give {4, 4, 4}. expanded() leaves these as they
  // are, and they then describe the points it lays out.
  p.rings = st().spare_rings.take(at.size());
  p.rings.assign(at.size(), static_cast<int>(unit.size()));
  p.stamp = unit;
  p.stamp_user = std::move(unit_user);
  emit(*t, std::move(p));
}

// Lays a marker batch out as an ordinary polygon of rings: 3 centres and a 4-point outline become
// 12 points, marker by marker. Any other primitive comes back as a plain copy.
primitive expanded(const primitive& p) {
  if (!is_marker_batch(p)) return p;
  primitive e = p;
  e.stamp.clear();
  e.stamp_user.clear();
  e.device.clear();
  e.user.clear();
  const std::size_t k = p.stamp.size();
  e.device.reserve(k * p.device.size());
  e.user.reserve(k * p.user.size());
  for (const point& c : p.device)
    for (const point& o : p.stamp) e.device.push_back({c.x + o.x, c.y + o.y});
  // Without a user offset for each outline point, `user` stays empty while `device` is still
  // complete.
  if (p.stamp_user.size() == k)
    for (const point& c : p.user)
      for (const point& o : p.stamp_user) e.user.push_back({c.x + o.x, c.y + o.y});
  return e;
}

// TEXT

std::string to_utf8(std::string_view latin1, int family) {
  std::string out;
  out.reserve(latin1.size() + 8);
  for (unsigned char c : latin1) {
    // A Latin-1 byte is its own Unicode code point, so only the Symbol family needs a table.
    unsigned cp = c;
    if (family == 104) {
      // The Symbol family's letters: the Greek ones of the same key.
      static const char* latin = "abgdezhqiklmnxoprstufcyw";
      // Entry i belongs to letter i of `latin`, so the two have to be changed together.
      static const unsigned lower[] = {0x3B1, 0x3B2, 0x3B3, 0x3B4, 0x3B5, 0x3B6, 0x3B7, 0x3B8, 0x3B9, 0x3BA, 0x3BB, 0x3BC,
                                       0x3BD, 0x3BE, 0x3BF, 0x3C0, 0x3C1, 0x3C3, 0x3C4, 0x3C5, 0x3C6, 0x3C7, 0x3C8, 0x3C9};
      const char lc = static_cast<char>(std::tolower(c));
      // Greek capitals lie 0x20 below the small letters: 'G' finds 0x3B3 and becomes 0x393. The
      // letters j and v are not in the list and pass through unchanged.
      for (int i = 0; latin[i]; ++i)
        if (latin[i] == lc && std::isalpha(c)) cp = std::isupper(c) ? lower[i] - 0x20 : lower[i];
    }
    append_utf8(out, cp);
  }
  return out;
}

void font(const text_style& s) {
  if (tstate* t = cur()) t->font = s;
}
text_style font() {
  tstate* t = cur();
  return t ? t->font : text_style{};
}

namespace {
// Size of a text in pixels; text() turns the box by the font's angle afterwards. A size in points
// wins over the fractional height, at 96 pixels to the inch: 12 points are 12 * 96 / 72 = 16
// pixels. The raster's own measure is preferred to the estimate.
point measure_px(const tstate& t, std::string_view latin1) {
  const double h = t.font.points > 0 ? t.font.points * 96.0 / 72.0 : t.font.height * t.m.height;
  const std::string u = to_utf8(latin1, t.font.family);
  if (auto m = current_raster().measure(u, t.font, h)) return *m;
  // The kit's estimate: fixed advance of the character width (or 0.6 of the height).
  const double w = t.font.points > 0 || t.font.width <= 0 ? 0.6 * h : t.font.width * t.m.width;
  std::size_t n = 0;
  // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
  // skipped.
  for (unsigned char c : u)
    if ((c & 0xC0) != 0x80) ++n;
  return {w * static_cast<double>(n), h};
}
}  // namespace

void text(point p, std::string_view latin1) {
  tstate* t = cur();
  if (!t || latin1.empty()) return;
  primitive q = base(*t, prim_kind::text);
  q.text = latin1;
  q.utf8 = to_utf8(latin1, t->font.family);
  q.style = t->font;
  if (t->opaque || (t->font.flags & style_opaque)) q.background = t->text_bg;
  // user[0]: the position; user[1..4]: the text's box in user units.
  const point e = measure_px(*t, latin1);
  const point o = to_pixels(t->m, p);
  // The offset from the position to the box's top left corner. A 40 x 16 box with 'C' and 'M' gets
  // (-20, -8); codes not tested here mean left and bottom.
  const double dx = t->font.justify == 'C' ? -0.5 * e.x : t->font.justify == 'R' ? -e.x : 0;
  const double dy = t->font.vertical == 'T' ? 0 : t->font.vertical == 'M' ? -0.5 * e.y : -e.y;  // top edge below the position
  // Negated because pixel rows count downward, so that a positive angle turns the text
  // anticlockwise.
  const double a = -t->font.angle * pi / 180, ca = std::cos(a), sa = std::sin(a);
  q.user.push_back(p);
  for (const point& c : {point{dx, dy}, point{dx + e.x, dy}, point{dx + e.x, dy + e.y}, point{dx, dy + e.y}})
    q.user.push_back(from_pixels(t->m, o.x + c.x * ca - c.y * sa, o.y + c.x * sa + c.y * ca));
  emit(*t, std::move(q));
}

extent text_extent(std::string_view latin1) {
  tstate* t = cur();
  if (!t) return {};
  const point e = measure_px(*t, latin1);
  extent r;
  r.width_px = e.x, r.height_px = e.y;
  const double sx = (t->m.ax2 - t->m.ax1) * t->m.width, sy = (t->m.ay2 - t->m.ay1) * t->m.height;
  // Pixels times units per pixel: a text 60 pixels wide, in an area of 600 pixels and 1200 units,
  // is 120 units wide. An area without width gives 0 instead of a division by zero.
  r.width = sx > 0 ? e.x / sx * std::abs(t->m.ux2 - t->m.ux1) : 0;
  r.height = sy > 0 ? e.y / sy * std::abs(t->m.uy2 - t->m.uy1) : 0;
  return r;
}

// AUTOPAINT

bool restart_autopaint(int win) {
  // Leaves the picture and its list in place; start_autopaint() is the one that clears.
  if (!select(window(win))) return false;
  use_fractions();
  return true;
}
// With the whole target as the area, clear() also empties the display list, so the list does not
// grow from one repaint to the next.
bool start_autopaint(int win) {
  if (!restart_autopaint(win)) return false;
  clear();
  return true;
}
void end_autopaint() {
  if (st().sel_id >= 0) current_raster().changed(st().sel_id);
}

// Draws a rectangle in exclusive-or over what the window shows. A second call with the same
// corners, with nothing drawn between, takes it off again, since emit() finds the matching item.
// The caller's selection and the window's settings are as before on return.
void rubber_band(int win, int x1, int y1, int x2, int y2) {
  state& s = st();
  if (s.page.width > 0) return;  // a hard copy is being drawn: no band on it
  const target keep_sel = s.sel;
  const int keep_id = s.sel_id;
  if (!select(window(win))) {
    // The failed select() has cleared the selection, so the caller's is put back by hand.
    s.sel = keep_sel, s.sel_id = keep_id;
    return;
  }
  tstate* t = cur();
  // The program's state on this window, all but its display list (a pattern's
  // list may hold millions of points; the band's rectangle joins it or leaves
  // it where it lies).
  display_list list = std::move(t->list);
  const tstate keep = *t;
  t->list = std::move(list);
  // One user unit is one pixel here, counted from the top. The mapping is written directly and not
  // through units(), so the gui does not hear of it.
  t->m.ax1 = 0, t->m.ay1 = 0, t->m.ax2 = 1, t->m.ay2 = 1;
  t->m.ux1 = 0, t->m.uy1 = 0, t->m.ux2 = t->m.width, t->m.uy2 = t->m.height;
  t->m.sense = axis::down;
  t->mode = plot_mode::exclusive_or;
  t->colour = t->fill_col = 0xFFFFFF;
  t->pen_width = 1, t->pen_unit = width_unit::pixels, t->pen_dash = dash::solid;
  t->fill = fill_kind::outline;
  // The added 0.5 puts the corners at pixel centres.
  rect({x1 + 0.5, y1 + 0.5}, {x2 + 0.5, y2 + 0.5});
  // The list is lifted out again before the saved state is assigned, because `keep` holds an empty
  // one.
  list = std::move(t->list);
  *t = keep;
  t->list = std::move(list);
  s.sel = keep_sel, s.sel_id = keep_id;
  if (keep_id >= 0 && keep_sel.kind == target_kind::window) push_pointer_units(keep_sel, s.targets[keep_id].m);
}

// POSITIONS IN BULK

void to_pixels(const mapping& m, const float* x, const float* y, std::size_t n, double* px, double* py) {
  // Does two points at a time in double precision and hands an odd last one to the single-point
  // version: n = 5 is two pairs and one left over.
  const double dux = m.ux2 - m.ux1, dax = m.ax2 - m.ax1, duy = m.uy2 - m.uy1, day = m.ay2 - m.ay1;
  const double w = m.width, h = m.height, top = 1 - m.ay2;
  const bool up = m.sense == axis::up;
  std::size_t i = 0;
  const __m128d ux1 = _mm_set1_pd(m.ux1), uy1 = _mm_set1_pd(m.uy1), ax1 = _mm_set1_pd(m.ax1), ay1 = _mm_set1_pd(m.ay1);
  const __m128d vdux = _mm_set1_pd(dux), vdax = _mm_set1_pd(dax), vduy = _mm_set1_pd(duy), vday = _mm_set1_pd(day);
  const __m128d vw = _mm_set1_pd(w), vh = _mm_set1_pd(h), one = _mm_set1_pd(1), vtop = _mm_set1_pd(top);
  for (; i + 2 <= n; i += 2) {
    // Loads exactly two floats, 8 bytes, so the last pair does not read past the end of the array.
    const __m128d ux = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + i))));
    const __m128d uy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + i))));
    const __m128d fx = _mm_add_pd(ax1, _mm_mul_pd(_mm_div_pd(_mm_sub_pd(ux, ux1), vdux), vdax));
    const __m128d ty = _mm_mul_pd(_mm_div_pd(_mm_sub_pd(uy, uy1), vduy), vday);
    const __m128d fy = up ? _mm_sub_pd(one, _mm_add_pd(ay1, ty)) : _mm_add_pd(vtop, ty);
    _mm_storeu_pd(px + i, _mm_mul_pd(fx, vw));
    _mm_storeu_pd(py + i, _mm_mul_pd(fy, vh));
  }
  for (; i < n; ++i) {
    const point p = to_pixels(m, {x[i], y[i]});
    px[i] = p.x, py[i] = p.y;
  }
}

// BITMAPS

int bitmap_create(int w, int h) {
  // 0 reports a refused size; handles start at 1.
  if (w <= 0 || h <= 0 || w > max_bitmap_side || h > max_bitmap_side) return 0;
  state& s = st();
  const int handle = s.next_bitmap++;
  s.bitmaps[handle] = {w, h};
  tstate& t = s.targets[bitmap_id_base + handle];
  t = tstate{};
  t.m.width = w, t.m.height = h;
  current_raster().ensure(bitmap_id_base + handle, w, h);
  return handle;
}

// Unknown handles are ignored. A selected bitmap is deselected first, then its state, its display
// list and its pixels go together.
void bitmap_destroy(int bmp) {
  state& s = st();
  if (!s.bitmaps.count(bmp)) return;
  const int id = bitmap_id_base + bmp;
  if (s.sel_id == id) s.sel = {}, s.sel_id = -1;
  s.bitmaps.erase(bmp);
  s.targets.erase(id);
  current_raster().drop(id);
}
bool bitmap_exists(int bmp) { return st().bitmaps.count(bmp) != 0; }

// Puts both the picture and its record on the destination: the raster copies the pixels, then the
// bitmap's primitives are appended to the destination's list, moved by (px, py).
void bitmap_put(int bmp, target dest, int px, int py) {
  state& s = st();
  if (s.page.width > 0) return;  // the picture was drawn on the page itself
  if (!s.bitmaps.count(bmp) || !exists(dest)) return;
  const int from = bitmap_id_base + bmp, to = id_of(dest, true);
  if (from == to) return;
  tstate& d = s.targets[to];
  const size z = size_of(dest);
  if (d.m.width != z.width || d.m.height != z.height) {
    d.m.width = z.width, d.m.height = z.height;
    current_raster().ensure(to, z.width, z.height);
  }
  current_raster().copy(from, to, px, py);
  const size bz = s.bitmaps[bmp];
  // A bitmap 400 wide at px = -10 reaches 390 and so covers a window 380 wide, given enough
  // height. What the destination recorded before is then hidden and dropped; otherwise it stays
  // ahead of the new items.
  const bool covers = px <= 0 && py <= 0 && px + bz.width >= z.width && py + bz.height >= z.height;
  if (covers) {
    // The window shows the bitmap's picture: its pointer reads the picture's units.
    d.list.items.clear();
    // The units are taken over only for an exact fit; under a shifted or larger bitmap they would
    // belong to other pixels.
    if (px == 0 && py == 0 && bz.width == z.width && bz.height == z.height) {
      const mapping& bm = s.targets[from].m;
      d.m.ax1 = bm.ax1, d.m.ay1 = bm.ay1, d.m.ax2 = bm.ax2, d.m.ay2 = bm.ay2;
      d.m.ux1 = bm.ux1, d.m.uy1 = bm.uy1, d.m.ux2 = bm.ux2, d.m.uy2 = bm.uy2, d.m.sense = bm.sense;
      push_pointer_units(dest, d.m);
    }
  }
  // The user positions follow the destination's units; a bitmap put whole
  // on a target of its units keeps them as they are.
  const mapping& fm = s.targets[from].m;
  const bool same_units = px == 0 && py == 0 && fm.ax1 == d.m.ax1 && fm.ay1 == d.m.ay1 && fm.ax2 == d.m.ax2 &&
                          fm.ay2 == d.m.ay2 && fm.ux1 == d.m.ux1 && fm.uy1 == d.m.uy1 && fm.ux2 == d.m.ux2 &&
                          fm.uy2 == d.m.uy2 && fm.sense == d.m.sense && fm.width == d.m.width && fm.height == d.m.height;
  d.list.items.reserve(d.list.items.size() + s.targets[from].list.items.size());
  for (const primitive& from_p : s.targets[from].list.items) {
    d.list.items.push_back(from_p);
    primitive& p = d.list.items.back();
    if (same_units) continue;
    // Pixels move by the offset first, and the user positions are then worked out from the moved
    // pixels.
    for (point& q : p.device) q.x += px, q.y += py;
    for (std::size_t i = 0; i < p.user.size() && i < p.device.size(); ++i) p.user[i] = from_pixels(d.m, p.device[i].x, p.device[i].y);
    if (is_marker_batch(p)) {
      // The outline about a centre in the destination's units.
      const point origin = from_pixels(d.m, 0, 0);
      p.stamp_user.resize(p.stamp.size());
      for (std::size_t i = 0; i < p.stamp.size(); ++i) {
        const point u = from_pixels(d.m, p.stamp[i].x, p.stamp[i].y);
        p.stamp_user[i] = {u.x - origin.x, u.y - origin.y};
      }
    }
  }
  current_raster().changed(to);
}

// Asks for the id without making one, so a picture that has not been selected or drawn on gives an
// empty image. The raster is brought to the current size before it is read.
image pixels(target t) {
  const int id = id_of(t, false);
  if (id < 0 || !exists(t)) return {};
  const size z = size_of(t);
  tstate& ts = st().targets[id];
  if (ts.m.width != z.width || ts.m.height != z.height) {
    ts.m.width = z.width, ts.m.height = z.height;
    current_raster().ensure(id, z.width, z.height);
  }
  return current_raster().read(id);
}

bool save_bmp(int bmp, const std::string& path) { return bitmap_exists(bmp) && save_bmp(pixels(bitmap(bmp)), path); }
bool save_png(int bmp, const std::string& path) { return bitmap_exists(bmp) && save_png(pixels(bitmap(bmp)), path); }

// DISPLAY LISTS

std::vector<std::string> display_list::texts() const {
  std::vector<std::string> v;
  for (const auto& p : items)
    if (p.kind == prim_kind::text) v.push_back(p.text);
  return v;
}
bool display_list::has_text(std::string_view part) const {
  for (const auto& p : items)
    if (p.kind == prim_kind::text && p.text.find(part) != std::string::npos) return true;
  return false;
}
std::size_t display_list::count(prim_kind k) const {
  return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [k](const primitive& p) { return p.kind == k; }));
}
// Shapes count as lines only when drawn as outlines. The pointers lead into the list and hold only
// until it changes.
std::vector<const primitive*> display_list::lines_of(rgb c) const {
  std::vector<const primitive*> v;
  for (const auto& p : items) {
    const bool lineish = p.kind == prim_kind::line || p.kind == prim_kind::polyline || p.kind == prim_kind::arc ||
                         ((p.kind == prim_kind::rect || p.kind == prim_kind::polygon || p.kind == prim_kind::circle ||
                           p.kind == prim_kind::ellipse) && p.filled == fill_kind::outline);
    if (lineish && p.colour == c) v.push_back(&p);
  }
  return v;
}
box display_list::bounds() const {
  // An empty list returns this box, whose first corner lies beyond its second, so a caller can
  // tell that there was nothing.
  box b{1, 1, 0, 0};
  bool any = false;
  for (const auto& p : items) {
    // A batch of markers: its centres widened by the outline's extent.
    double ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0;
    for (std::size_t i = 0; i < p.stamp.size(); ++i) {
      const point& o = p.stamp[i];
      if (i == 0) ox1 = ox2 = o.x, oy1 = oy2 = o.y;
      ox1 = std::min(ox1, o.x), oy1 = std::min(oy1, o.y), ox2 = std::max(ox2, o.x), oy2 = std::max(oy2, o.y);
    }
    for (const auto& q : p.device) {
      const double x1 = q.x + ox1, y1 = q.y + oy1, x2 = q.x + ox2, y2 = q.y + oy2;
      if (!any) b = {x1, y1, x2, y2}, any = true;
      b.x1 = std::min(b.x1, x1), b.y1 = std::min(b.y1, y1), b.x2 = std::max(b.x2, x2), b.y2 = std::max(b.y2, y2);
    }
  }
  return b;
}
box display_list::bounds(prim_kind k) const {
  display_list only;
  for (const auto& p : items)
    if (p.kind == k) only.items.push_back(p);
  return only.bounds();
}

const display_list& recorded(target t) {
  // Static because it is returned by reference and has to outlive the call. For a target with a
  // state, the reference follows later drawing and ends when that state is erased.
  static const display_list none;
  const int id = id_of(t, false);
  if (id < 0) return none;
  auto it = st().targets.find(id);
  return it == st().targets.end() ? none : it->second.list;
}

void put_image(const image& im, int px, int py) {
  tstate* t = cur();
  // An image whose buffer does not hold exactly width * height pixels is ignored.
  if (!t || im.width < 1 || im.height < 1 || im.pixels.size() != static_cast<std::size_t>(im.width) * im.height) return;
  primitive p = base(*t, prim_kind::picture);
  // One shared constant copy of the caller's image, so copying the primitive into another list, as
  // bitmap_put() does, does not copy the pixels.
  p.pixels = std::make_shared<const image>(im);
  // The corners in pixels, and in user units for the list's readers.
  const point a{static_cast<double>(px), static_cast<double>(py)};
  const point b{static_cast<double>(px + im.width), static_cast<double>(py + im.height)};
  p.user = {from_pixels(t->m, a.x, a.y), from_pixels(t->m, b.x, b.y)};
  const plot_mode keep = t->mode;
  t->mode = plot_mode::normal;
  emit(*t, std::move(p));
  t->mode = keep;
}

// Back to the starting state, with bitmap handles counted from 1 and the default palette refilled
// at the next st(). The rasters are dropped before `targets` is emptied, since the ids come from
// there. An installed raster stays installed.
void reset() {
  state& s = st();
  s.spare_points.kept.clear();
  s.spare_rings.kept.clear();
  for (const auto& [id, t] : s.targets) current_raster().drop(id);
  s.targets.clear();
  s.bitmaps.clear();
  s.pictures.clear();
  s.page = {};
  s.next_bitmap = 1;
  s.sel = {};
  s.sel_id = -1;
  s.pal_set = false;
}

// THE PAGE

target page() { return {target_kind::hardcopy, 1, 0}; }
// One page at a time; a second call fails while the first is open. The selection is left alone, so
// drawing reaches the page from the next select() on.
bool open_page(int width, int height) {
  state& s = st();
  if (s.page.width > 0 || width <= 0 || height <= 0 || width > max_bitmap_side || height > max_bitmap_side) return false;
  s.page = {width, height};
  tstate& t = s.targets[page_id];
  t = tstate{};
  t.m.width = width, t.m.height = height;
  current_raster().ensure(page_id, width, height);
  return true;
}
// The page's pixels and list are gone afterwards, so they have to be read before. If the page was
// selected, nothing is, and the caller has to select again.
void close_page() {
  state& s = st();
  if (s.page.width == 0) return;
  if (s.sel_id == page_id) s.sel = {}, s.sel_id = -1;
  s.page = {};
  s.targets.erase(page_id);
  current_raster().drop(page_id);
}
bool page_open() { return st().page.width > 0; }

// RASTERS

std::vector<std::size_t> column_run_indices(std::span<const point> d) {
  std::vector<std::size_t> out;
  // The result can be much shorter than the input, so the first reservation is capped; past 8192
  // the vector grows as usual.
  out.reserve(std::min<std::size_t>(d.size(), 8192));
  column_run_indices(d.size(), [&](std::size_t k) { return d[k]; }, out);
  return out;
}

std::vector<point> column_runs(const std::vector<point>& d) {
  std::vector<point> out;
  const std::vector<std::size_t> keep = column_run_indices(d);
  out.reserve(keep.size());
  for (std::size_t k : keep) out.push_back(d[k]);
  return out;
}

// Null goes back to the built-in raster. A raster belongs here before targets are used, because
// cur() calls ensure() only when a size changes.
void install_raster(raster* r) { st().installed = r; }
raster& current_raster() { return st().installed ? *st().installed : own_raster(); }
// The reverse of id_of() for pictures, by a search through the map. On false, dlg and ctl are left
// untouched.
bool picture_of(int id, int& dlg, int& ctl) {
  for (const auto& [k, v] : st().pictures)
    if (v == id) {
      dlg = k.first, ctl = k.second;
      return true;
    }
  return false;
}

}  // namespace kit::draw
