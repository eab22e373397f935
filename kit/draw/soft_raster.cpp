// The kit's own raster: plain pixel buffers, lines, dashes, scan-line fills and
// exclusive-or. It draws no glyphs (texts are kept by the display lists, and an
// opaque text fills its box), which keeps its pictures identical on every machine.
#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "base/parallel_runner.h"
#include "kit/draw/raster.h"

namespace kit::draw {
namespace {

class soft_raster : public raster {
 public:
  void ensure(int id, int w, int h) override {
    buf& b = bufs_[id];
    if (b.w == w && b.h == h && !b.px.empty()) return;
    std::vector<std::uint32_t> n(static_cast<std::size_t>(w) * h, 0xFFFFFF);
    for (int y = 0; y < std::min(h, b.h); ++y)
      for (int x = 0; x < std::min(w, b.w); ++x) n[static_cast<std::size_t>(y) * w + x] = b.px[static_cast<std::size_t>(y) * b.w + x];
    b.w = w, b.h = h, b.px = std::move(n);
  }
  void drop(int id) override { bufs_.erase(id); }

  void draw(int id, const primitive& p) override {
    auto it = bufs_.find(id);
    if (it == bufs_.end()) return;
    // A coordinate that is not a finite number places nothing (and is never
    // turned into a pixel index).
    const auto finite = [](double v) { return std::isfinite(v); };
    if (!finite(p.clip.x1) || !finite(p.clip.y1) || !finite(p.clip.x2) || !finite(p.clip.y2)) return;
    for (const auto* v : {&p.device, &p.stamp})
      for (const point& q : *v)
        if (!finite(q.x) || !finite(q.y)) return;
    b_ = &it->second;
    xor_ = p.exclusive_or;
    cx1_ = 0, cy1_ = 0, cx2_ = b_->w, cy2_ = b_->h;
    if (!p.clip.empty()) {
      cx1_ = std::max(0, static_cast<int>(std::floor(p.clip.x1))), cy1_ = std::max(0, static_cast<int>(std::floor(p.clip.y1)));
      cx2_ = std::min(b_->w, static_cast<int>(std::ceil(p.clip.x2))), cy2_ = std::min(b_->h, static_cast<int>(std::ceil(p.clip.y2)));
    }
    if (is_marker_batch(p)) {
      if (p.filled == fill_kind::solid && !xor_)
        fill_markers(b_->px.data(), b_->w, b_->h, static_cast<std::size_t>(b_->w), p.device, p.stamp, cx1_, cy1_, cx2_,
                     cy2_, static_cast<std::uint32_t>(p.fill));
      else
        draw(id, expanded(p));
      return;
    }
    const auto& d = p.device;
    switch (p.kind) {
      case prim_kind::clear:
        if (d.size() >= 2) {
          const double x1 = std::min(d[0].x, d[1].x), x2 = std::max(d[0].x, d[1].x);
          const double y1 = std::min(d[0].y, d[1].y), y2 = std::max(d[0].y, d[1].y);
          colour_ = static_cast<std::uint32_t>(p.fill);
          fill_poly({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, false);
        }
        break;
      case prim_kind::line:
      case prim_kind::polyline:
        colour_ = static_cast<std::uint32_t>(p.colour);
        if (p.kind == prim_kind::polyline && p.width_px <= 1.5 && p.line_dash == dash::solid && d.size() > 1000)
          stroke(column_runs(d), false, p.width_px, p.line_dash);
        else
          stroke(d, false, p.width_px, p.line_dash);
        break;
      case prim_kind::marker:
        if (p.marker == 225 || p.marker == 226) {
          colour_ = static_cast<std::uint32_t>(p.colour);
          stroke({d[0], d[1]}, false, std::max(1.0, p.width_px), dash::solid);
          stroke({d[3], d[4]}, false, std::max(1.0, p.width_px), dash::solid);
          break;
        }
        [[fallthrough]];
      case prim_kind::polygon:
      case prim_kind::rect:
      case prim_kind::circle:
      case prim_kind::ellipse:
      case prim_kind::arc:
        if (!p.rings.empty() && p.filled == fill_kind::solid && !xor_) {
          fill_rings(b_->px.data(), b_->w, b_->h, static_cast<std::size_t>(b_->w), d.data(), p.rings, cx1_, cy1_, cx2_,
                     cy2_, static_cast<std::uint32_t>(p.fill));
        } else if (!p.rings.empty()) {
          std::size_t at = 0;
          for (int n : p.rings) {
            const std::vector<point> ring(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + n));
            at += static_cast<std::size_t>(n);
            if (p.filled != fill_kind::outline) {
              colour_ = static_cast<std::uint32_t>(p.fill);
              fill_poly(ring, p.filled == fill_kind::hatch);
            } else {
              colour_ = static_cast<std::uint32_t>(p.colour);
              stroke(ring, true, p.width_px, p.line_dash);
            }
            flush_xor();
          }
        } else if (p.filled != fill_kind::outline) {
          colour_ = static_cast<std::uint32_t>(p.fill);
          fill_poly(d, p.filled == fill_kind::hatch);
        } else {
          colour_ = static_cast<std::uint32_t>(p.colour);
          stroke(d, p.kind != prim_kind::arc, p.width_px, p.line_dash);
        }
        break;
      case prim_kind::text:
        if (p.background >= 0 && d.size() == 5) {
          colour_ = static_cast<std::uint32_t>(p.background);
          fill_poly({d[1], d[2], d[3], d[4]}, false);
        }
        break;
      case prim_kind::picture:
        if (p.pixels && !d.empty()) {
          const image& im = *p.pixels;
          const int x0 = static_cast<int>(std::lround(d[0].x)), y0 = static_cast<int>(std::lround(d[0].y));
          for (int y = std::max(cy1_, y0); y < std::min(cy2_, y0 + im.height); ++y)
            for (int x = std::max(cx1_, x0); x < std::min(cx2_, x0 + im.width); ++x)
              b_->px[static_cast<std::size_t>(y) * b_->w + x] = im.pixels[static_cast<std::size_t>(y - y0) * im.width + (x - x0)];
        }
        break;
    }
    flush_xor();
  }

  void copy(int from, int to, int px, int py) override {
    auto f = bufs_.find(from), t = bufs_.find(to);
    if (f == bufs_.end() || t == bufs_.end()) return;
    const buf& a = f->second;
    buf& b = t->second;
    for (int y = 0; y < a.h; ++y) {
      const int ty = y + py;
      if (ty < 0 || ty >= b.h) continue;
      for (int x = 0; x < a.w; ++x) {
        const int tx = x + px;
        if (tx >= 0 && tx < b.w) b.px[static_cast<std::size_t>(ty) * b.w + tx] = a.px[static_cast<std::size_t>(y) * a.w + x];
      }
    }
  }

  image read(int id) override {
    image im;
    auto it = bufs_.find(id);
    if (it == bufs_.end()) return im;
    im.width = it->second.w, im.height = it->second.h, im.pixels = it->second.px;
    return im;
  }

 private:
  struct buf {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
  };
  std::map<int, buf> bufs_;
  buf* b_ = nullptr;
  bool xor_ = false;
  int cx1_ = 0, cy1_ = 0, cx2_ = 0, cy2_ = 0;  // the clip box, pixels [x1, x2) x [y1, y2)
  std::uint32_t colour_ = 0;
  std::vector<std::uint8_t> mark_;       // exclusive-or: pixels of this primitive
  std::vector<std::size_t> touched_;

  void plot(int x, int y) {
    if (x < cx1_ || y < cy1_ || x >= cx2_ || y >= cy2_) return;
    const std::size_t i = static_cast<std::size_t>(y) * b_->w + x;
    if (!xor_) {
      b_->px[i] = colour_;
      return;
    }
    // Each pixel is inverted once per primitive, however often it is covered.
    if (mark_.size() < b_->px.size()) mark_.assign(b_->px.size(), 0);
    if (!mark_[i]) mark_[i] = 1, touched_.push_back(i);
  }
  void flush_xor() {
    for (std::size_t i : touched_) {
      b_->px[i] ^= colour_;
      mark_[i] = 0;
    }
    touched_.clear();
  }

  void span(int y, double xa, double xb) {
    // Pixels whose centres lie in [xa, xb).
    const int x0 = std::max(cx1_, static_cast<int>(std::ceil(xa - 0.5)));
    const int x1 = std::min(cx2_ - 1, static_cast<int>(std::ceil(xb - 0.5)) - 1);
    if (x1 < x0 || y < cy1_ || y >= cy2_) return;
    if (!xor_) {
      std::uint32_t* row = b_->px.data() + static_cast<std::size_t>(y) * b_->w;
      std::fill(row + x0, row + x1 + 1, colour_);
      return;
    }
    for (int x = x0; x <= x1; ++x) plot(x, y);
  }

  // Even-odd fill sampled at the pixel centres; hatch keeps one diagonal in eight.
  void fill_poly(const std::vector<point>& v, bool hatch) {
    if (v.size() < 3) return;
    if (!hatch && !xor_) {
      scan_fill(b_->px.data(), b_->w, b_->h, static_cast<std::size_t>(b_->w), v.data(), v.size(), cx1_, cy1_, cx2_, cy2_, colour_);
      return;
    }
    double ymin = v[0].y, ymax = v[0].y;
    for (const auto& q : v) ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
    const int y0 = std::max(0, static_cast<int>(std::floor(ymin))), y1 = std::min(b_->h - 1, static_cast<int>(std::ceil(ymax)));
    std::vector<double> xs;
    for (int y = y0; y <= y1; ++y) {
      const double yc = y + 0.5;
      xs.clear();
      for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const point& a = v[j];
        const point& b = v[i];
        if ((a.y <= yc) != (b.y <= yc)) xs.push_back(a.x + (yc - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        if (!hatch) {
          span(y, xs[k], xs[k + 1]);
          continue;
        }
        const int x0 = std::max(0, static_cast<int>(std::ceil(xs[k] - 0.5)));
        const int x1 = std::min(b_->w - 1, static_cast<int>(std::ceil(xs[k + 1] - 0.5)) - 1);
        for (int x = x0; x <= x1; ++x)
          if ((x + y) % 8 == 0) plot(x, y);
      }
    }
  }

  void thin(point a, point b) {
    int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    const int x1 = static_cast<int>(std::floor(b.x)), y1 = static_cast<int>(std::floor(b.y));
    // Far outside the target: clip the run so a wild coordinate costs nothing.
    const long long lim = 4LL * (b_->w + b_->h) + 16;
    if (std::abs(static_cast<long long>(x0)) > lim || std::abs(static_cast<long long>(y0)) > lim ||
        std::abs(static_cast<long long>(x1)) > lim || std::abs(static_cast<long long>(y1)) > lim) {
      if ((a.x < 0 && b.x < 0) || (a.y < 0 && b.y < 0) || (a.x >= b_->w && b.x >= b_->w) || (a.y >= b_->h && b.y >= b_->h)) return;
      // Cut the segment to a box around the target, then draw.
      const double box[4] = {-2.0, -2.0, b_->w + 2.0, b_->h + 2.0};
      double t0 = 0, t1 = 1;
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - box[0], box[2] - a.x, a.y - box[1], box[3] - a.y};
      for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
          if (q[i] < 0) return;
          continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
      }
      if (t0 > t1) return;
      thin({a.x + t0 * dx, a.y + t0 * dy}, {a.x + t1 * dx, a.y + t1 * dy});
      return;
    }
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      plot(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }

  void piece(point a, point b, double w) {
    if (w <= 1.5) {
      thin(a, b);
      return;
    }
    // A thin line at v lights pixel floor(v), whose centre is v + 0.5: wide
    // lines are centred the same way.
    a.x += 0.5, a.y += 0.5, b.x += 0.5, b.y += 0.5;
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    const double h = 0.5 * w;
    if (len == 0) {
      fill_poly({{a.x - h, a.y - h}, {a.x + h, a.y - h}, {a.x + h, a.y + h}, {a.x - h, a.y + h}}, false);
      return;
    }
    // A quad widened by half the pen at both ends, so joints close.
    const double ux = dx / len * h, uy = dy / len * h;
    fill_poly({{a.x - ux - uy, a.y - uy + ux}, {b.x + ux - uy, b.y + uy + ux}, {b.x + ux + uy, b.y + uy - ux}, {a.x - ux + uy, a.y - uy - ux}}, false);
  }

  void stroke(std::vector<point> v, bool closed, double w, dash d) {
    if (v.empty() || w <= 0) return;
    if (closed && v.size() > 2) v.push_back(v.front());
    static const std::vector<double> patterns[] = {{}, {6, 4}, {1, 3}, {6, 3, 1, 3}, {6, 3, 1, 3, 1, 3}};
    const std::vector<double>& pat = patterns[static_cast<int>(d)];
    if (pat.empty()) {
      for (std::size_t i = 0; i + 1 < v.size(); ++i) piece(v[i], v[i + 1], w);
      return;
    }
    const double scale = std::max(1.0, w);
    std::size_t k = 0;
    double left = pat[0] * scale;  // of the current dash or gap
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      point a = v[i];
      const point b = v[i + 1];
      double len = std::hypot(b.x - a.x, b.y - a.y);
      while (len > 0) {
        const double step = std::min(left, len);
        const point e{a.x + (b.x - a.x) * step / len, a.y + (b.y - a.y) * step / len};
        if (k % 2 == 0) piece(a, e, w);
        a = e;
        len -= step;
        left -= step;
        if (left <= 0) {
          k = (k + 1) % pat.size();
          left = pat[k] * scale;
        }
      }
    }
  }
};

}  // namespace

void scan_fill(std::uint32_t* pixels, int w, int h, std::size_t stride, const point* v, std::size_t n, int x1, int y1,
               int x2, int y2, std::uint32_t value) {
  if (n < 3) return;
  x1 = std::max(0, x1), y1 = std::max(0, y1), x2 = std::min(w, x2), y2 = std::min(h, y2);
  double ymin = v[0].y, ymax = v[0].y;
  for (std::size_t i = 1; i < n; ++i) ymin = std::min(ymin, v[i].y), ymax = std::max(ymax, v[i].y);
  const int r0 = std::max(y1, static_cast<int>(std::floor(ymin))), r1 = std::min(y2 - 1, static_cast<int>(std::ceil(ymax)));
  double xs[64];
  std::vector<double> many;
  for (int y = r0; y <= r1; ++y) {
    const double yc = y + 0.5;
    std::size_t k = 0;
    many.clear();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const point& a = v[j];
      const point& b = v[i];
      if ((a.y <= yc) != (b.y <= yc)) {
        const double x = a.x + (yc - a.y) / (b.y - a.y) * (b.x - a.x);
        if (k < 64) xs[k++] = x;
        else many.push_back(x);
      }
    }
    double* list = xs;
    if (!many.empty()) {
      many.insert(many.begin(), xs, xs + k);
      list = many.data();
      k = many.size();
    }
    std::sort(list, list + k);
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
    for (std::size_t q = 0; q + 1 < k; q += 2) {
      const int a = std::max(x1, static_cast<int>(std::ceil(list[q] - 0.5)));
      const int b = std::min(x2 - 1, static_cast<int>(std::ceil(list[q + 1] - 0.5)) - 1);
      if (b >= a) std::fill(row + a, row + b + 1, value);
    }
  }
}

namespace {
// Masks of one ring at the 64 phases (eighths of a pixel in x and y), made
// when first needed: per row, the spans [a, b] of lit pixels in the mask's frame.
class ring_stamps {
 public:
  ring_stamps(const point* ring, std::size_t n) : ring_(ring, ring + n) {
    double xmin = ring[0].x, xmax = ring[0].x, ymin = ring[0].y, ymax = ring[0].y;
    for (std::size_t i = 1; i < n; ++i) {
      xmin = std::min(xmin, ring[i].x), xmax = std::max(xmax, ring[i].x);
      ymin = std::min(ymin, ring[i].y), ymax = std::max(ymax, ring[i].y);
    }
    x0_ = static_cast<int>(std::floor(xmin)) - 1, y0_ = static_cast<int>(std::floor(ymin)) - 1;
    w_ = static_cast<int>(std::ceil(xmax)) - x0_ + 3, h_ = static_cast<int>(std::ceil(ymax)) - y0_ + 3;
  }
  bool small() const { return w_ <= 80 && h_ <= 80; }

  // Stamps the ring moved by (dx, dy) pixels from the first.
  void stamp(std::uint32_t* pixels, std::size_t stride, double dx, double dy, int x1, int y1, int x2, int y2,
             std::uint32_t value) {
    long ox = 0, oy = 0;
    const mask& m = placed(dx, dy, ox, oy);
    for (const span& s : m.spans) {
      const long y = y0_ + oy + s.row;
      if (y < y1 || y >= y2) continue;
      const long a = std::max<long>(x1, x0_ + ox + s.a), b = std::min<long>(x2 - 1, x0_ + ox + s.b);
      if (b >= a) std::fill(pixels + static_cast<std::size_t>(y) * stride + a, pixels + static_cast<std::size_t>(y) * stride + b + 1, value);
    }
  }
  // The pixels stamp() would fill, as bits of a cover of the clip box
  // [x1, x2) x [y1, y2): bit x - x1 of row y - y1, rows of `words` words.
  // Rows marked widen [low, high].
  void mark(std::uint64_t* cover, std::size_t words, double dx, double dy, int x1, int y1, int x2, int y2, long& low,
            long& high) {
    long ox = 0, oy = 0;
    const mask& m = placed(dx, dy, ox, oy);
    if (m.row2 < m.row1) return;
    const long top = y0_ + oy, left = x0_ + ox - x1;
    if (m.narrow && top + m.row1 >= y1 && top + m.row2 < y2 && left + m.a >= 0 && left + m.b < x2 - x1) {
      // Wholly inside the box: each span's bits shifted into one word or two.
      low = std::min(low, top + m.row1), high = std::max(high, top + m.row2);
      std::uint64_t* const base = cover + static_cast<std::size_t>(top - y1) * words;
      if (!m.row_bits.empty()) {
        // A mask of 64 columns or fewer: each row's spans as one word from
        // its first column, shifted in once.
        const long c = left + m.a;
        const int sh = static_cast<int>(c & 63);
        std::uint64_t* row = base + static_cast<std::size_t>(m.row1) * words + static_cast<std::size_t>(c >> 6);
        for (const std::uint64_t bits : m.row_bits) {
          row[0] |= bits << sh;
          if (sh != 0 && (bits >> (64 - sh)) != 0) row[1] |= bits >> (64 - sh);
          row += words;
        }
        return;
      }
      for (const span& s : m.spans) {
        const long c = left + s.a;
        std::uint64_t* row = base + static_cast<std::size_t>(s.row) * words + static_cast<std::size_t>(c >> 6);
        const int sh = static_cast<int>(c & 63);
        row[0] |= s.bits << sh;
        if (sh != 0 && (s.bits >> (64 - sh)) != 0) row[1] |= s.bits >> (64 - sh);
      }
      return;
    }
    for (const span& s : m.spans) {
      const long y = y0_ + oy + s.row;
      if (y < y1 || y >= y2) continue;
      low = std::min(low, y), high = std::max(high, y);
      const long a = std::max<long>(x1, x0_ + ox + s.a) - x1, b = std::min<long>(x2 - 1, x0_ + ox + s.b) - x1;
      if (b < a) continue;
      std::uint64_t* row = cover + static_cast<std::size_t>(y - y1) * words;
      const long wa = a >> 6, wb = b >> 6;
      const std::uint64_t from_a = ~std::uint64_t{0} << (a & 63), to_b = ~std::uint64_t{0} >> (63 - (b & 63));
      if (wa == wb) {
        row[wa] |= from_a & to_b;
        continue;
      }
      row[wa] |= from_a;
      for (long k = wa + 1; k < wb; ++k) row[k] = ~std::uint64_t{0};
      row[wb] |= to_b;
    }
  }

 private:
  struct span {
    int row, a, b;
    std::uint64_t bits;  // b - a + 1 low bits set (all 64 for longer spans)
  };
  struct mask {
    std::atomic<bool> made{false};  // threads sharing the stamps make each mask once
    std::mutex making;
    std::vector<span> spans;
    int row1 = 0, row2 = -1, a = 0, b = -1;  // the rows and columns lit
    bool narrow = true;                       // every span within 64 pixels
    // Rows row1 .. row2 as bits from column a, when the columns lit are 64 or fewer.
    std::vector<std::uint64_t> row_bits;
  };
  // The mask of a move of (dx, dy) pixels: the move to the nearest eighth,
  // split into whole pixels (ox, oy) and the phase.
  const mask& placed(double dx, double dy, long& ox, long& oy) {
    const long qx = nearest(dx * 8), qy = nearest(dy * 8);
    ox = qx >> 3, oy = qy >> 3;  // floor division by 8 (arithmetic shift)
    return mask_of(static_cast<int>((qy - 8 * oy) * 8 + (qx - 8 * ox)));
  }
  // std::lround: halves away from zero. Below 2^52 the truncation and the
  // remainder are exact, so this is the same number without the call.
  static long nearest(double v) {
    if (!(std::fabs(v) < 0x1p52)) return std::lround(v);
    const long t = static_cast<long>(v);
    const double r = v - static_cast<double>(t);
    return t + static_cast<long>(r >= 0.5) - static_cast<long>(r <= -0.5);
  }
  const mask& mask_of(int phase) {
    mask& m = masks_[static_cast<std::size_t>(phase)];
    if (!m.made.load(std::memory_order_acquire)) {
      std::lock_guard<std::mutex> hold(m.making);
      if (!m.made.load(std::memory_order_relaxed)) {
        make(m, phase);
        m.made.store(true, std::memory_order_release);
      }
    }
    return m;
  }
  void make(mask& m, int phase) const {
    const double fx = (phase % 8) / 8.0, fy = (phase / 8) / 8.0;
    std::vector<point> v(ring_.size());
    for (std::size_t i = 0; i < ring_.size(); ++i) v[i] = {ring_[i].x - x0_ + fx, ring_[i].y - y0_ + fy};
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), 0);
    scan_fill(px.data(), w_, h_, static_cast<std::size_t>(w_), v.data(), v.size(), 0, 0, w_, h_, 1);
    for (int r = 0; r < h_; ++r)
      for (int c = 0; c < w_; ++c) {
        if (!px[static_cast<std::size_t>(r) * w_ + c]) continue;
        int e = c;
        while (e + 1 < w_ && px[static_cast<std::size_t>(r) * w_ + e + 1]) ++e;
        const int n = e - c + 1;
        m.spans.push_back({r, c, e, n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1});
        if (m.row2 < m.row1) m.row1 = r, m.a = c, m.b = e;
        m.row2 = r, m.a = std::min(m.a, c), m.b = std::max(m.b, e);
        m.narrow = m.narrow && n <= 64;
        c = e;
      }
    if (m.row2 >= m.row1 && m.b - m.a < 64) {
      m.row_bits.assign(static_cast<std::size_t>(m.row2 - m.row1 + 1), 0);
      for (const span& sp : m.spans) m.row_bits[static_cast<std::size_t>(sp.row - m.row1)] |= sp.bits << (sp.a - m.a);
    }
  }
  std::vector<point> ring_;
  int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
  std::array<mask, 64> masks_;
};

// Whether ring b is ring a moved by b[0] - a[0], to well under a pixel's
// thousandth at every point.
bool moved_copy(const point* a, const point* b, std::size_t n) {
  const double dx = b[0].x - a[0].x, dy = b[0].y - a[0].y;
  for (std::size_t i = 1; i < n; ++i)
    if (std::fabs(b[i].x - a[i].x - dx) > 1e-6 || std::fabs(b[i].y - a[i].y - dy) > 1e-6) return false;
  return true;
}
}  // namespace

void fill_rings(std::uint32_t* pixels, int w, int h, std::size_t stride, const point* d, std::span<const int> rings,
                int x1, int y1, int x2, int y2, std::uint32_t value) {
  // A few rings, or rings of different sizes: each filled in turn.
  const bool same = rings.size() >= 16 && rings[0] >= 3 &&
                    std::all_of(rings.begin(), rings.end(), [&](int n) { return n == rings[0]; });
  std::optional<ring_stamps> stamps;
  if (same) {
    stamps.emplace(d, static_cast<std::size_t>(rings[0]));
    if (!stamps->small()) stamps.reset();
  }
  const int cx1 = std::max(0, x1), cy1 = std::max(0, y1), cx2 = std::min(w, x2), cy2 = std::min(h, y2);
  std::size_t at = 0;
  for (int n : rings) {
    const point* r = d + at;
    if (stamps && moved_copy(d, r, static_cast<std::size_t>(n)))
      stamps->stamp(pixels, stride, r[0].x - d[0].x, r[0].y - d[0].y, cx1, cy1, cx2, cy2, value);
    else
      scan_fill(pixels, w, h, stride, r, static_cast<std::size_t>(n), x1, y1, x2, y2, value);
    at += static_cast<std::size_t>(n);
  }
}

// A batch's stamps and the union of the stamps of some of its markers over a
// box of the picture.
struct marker_columns::impl {
  std::span<const point> centres, outline;
  std::vector<point> first;
  std::optional<ring_stamps> stamps;
  bool moved = false;                // every marker is the first ring's stamp moved
  bool rising = true, one_way = false;  // the centres' x never falls (rising) or never rises
  double omin = 0, omax = 0;         // the outline's extent in x

  impl(std::span<const point> c, std::span<const point> o) : centres(c), outline(o) {
    const std::size_t k = outline.size(), n = centres.size();
    if (k == 0 || n == 0) return;
    first.resize(k);
    for (std::size_t i = 0; i < k; ++i) first[i] = {centres[0].x + outline[i].x, centres[0].y + outline[i].y};
    if (n >= 16 && k >= 3) {
      stamps.emplace(first.data(), k);
      if (!stamps->small()) stamps.reset();
    }
    // With every coordinate under 2^26 pixels the laid-out ring is the first
    // moved to well under moved_copy's 1e-6 (a few roundings of 2^-26 each),
    // so the test and the laying out can be left out.
    auto small_value = [](const point& q) { return std::fabs(q.x) < 0x1p26 && std::fabs(q.y) < 0x1p26; };
    moved = stamps && std::all_of(outline.begin(), outline.end(), small_value) &&
            std::all_of(centres.begin(), centres.end(), small_value);
    omin = omax = outline[0].x;
    for (const point& q : outline) omin = std::min(omin, q.x), omax = std::max(omax, q.x);
  }
  void find_direction() {
    rising = centres.back().x >= centres.front().x;
    one_way = std::is_sorted(centres.begin(), centres.end(),
                             [&](const point& a, const point& b) { return rising ? a.x < b.x : a.x > b.x; });
  }

  // Every marker is stamped with the one value and nothing is read back:
  // the picture is the value on the union of the stamps. The union is
  // gathered as bits over the box, then filled run by run, so pixels under
  // many overlapping markers are written once. The cover is kept all zeros
  // between calls: the rows marked are cleared as they are filled.
  void fill_union(std::span<const point> some, std::uint32_t* pixels, std::size_t stride, int bx1, int by1, int bx2,
                  int by2, std::uint32_t value) {
    const std::size_t words = static_cast<std::size_t>(bx2 - bx1 + 63) / 64;
    thread_local std::vector<std::uint64_t> cover;
    if (cover.size() < words * static_cast<std::size_t>(by2 - by1)) cover.assign(words * static_cast<std::size_t>(by2 - by1), 0);
    long low = by2, high = by1 - 1;
    for (const point& c : some) {
      const double r0x = c.x + outline[0].x, r0y = c.y + outline[0].y;
      stamps->mark(cover.data(), words, r0x - first[0].x, r0y - first[0].y, bx1, by1, bx2, by2, low, high);
    }
    for (long y = low; y <= high; ++y) {
      std::uint64_t* row = cover.data() + static_cast<std::size_t>(y - by1) * words;
      std::uint32_t* line = pixels + static_cast<std::size_t>(y) * stride + bx1;
      for (std::size_t q = 0; q < words; ++q) {
        std::uint64_t bits = row[q];
        row[q] = 0;
        while (bits != 0) {
          const int a = __builtin_ctzll(bits);
          const std::uint64_t rest = ~(bits >> a);
          const int run = rest == 0 ? 64 - a : __builtin_ctzll(rest);
          std::fill(line + 64 * q + a, line + 64 * q + a + run, value);
          bits = a + run >= 64 ? 0 : bits & (~std::uint64_t{0} << (a + run));
        }
      }
    }
  }
  // The markers that reach columns [x1, x2): a marker reaches columns within
  // two pixels of its outline's (found by binary search on the centres).
  std::span<const point> reaching(int x1, int x2) const {
    const double lo = x1 - omax - 2, hi = x2 - omin + 2;
    auto first_past = [&](double x) -> std::size_t {
      if (rising)
        return static_cast<std::size_t>(std::lower_bound(centres.begin(), centres.end(), x, [](const point& p, double v) { return p.x < v; }) - centres.begin());
      return static_cast<std::size_t>(std::lower_bound(centres.begin(), centres.end(), x, [](const point& p, double v) { return p.x > v; }) - centres.begin());
    };
    const std::size_t a = rising ? first_past(lo) : first_past(hi), b = rising ? first_past(hi) : first_past(lo);
    return a < b ? centres.subspan(a, b - a) : std::span<const point>{};
  }
};

marker_columns::marker_columns(std::span<const point> centres, std::span<const point> outline)
    : p_(std::make_unique<impl>(centres, outline)) {
  if (p_->moved && p_->centres.size() >= column_markers) p_->find_direction();
}
marker_columns::~marker_columns() = default;
bool marker_columns::usable() const { return p_->moved && p_->one_way; }
void marker_columns::fill(std::uint32_t* pixels, std::size_t stride, int x1, int y1, int x2, int y2, std::uint32_t value) {
  if (!usable() || x2 <= x1 || y2 <= y1) return;
  const std::span<const point> some = p_->reaching(x1, x2);
  if (!some.empty()) p_->fill_union(some, pixels, stride, x1, y1, x2, y2, value);
}

void fill_markers(std::uint32_t* pixels, int w, int h, std::size_t stride, std::span<const point> centres,
                  std::span<const point> outline, int x1, int y1, int x2, int y2, std::uint32_t value) {
  const std::size_t k = outline.size(), n = centres.size();
  if (k == 0 || n == 0) return;
  // Each ring laid out as expanded() lays it out, then filled as fill_rings
  // fills it: stamped from the first when it is that one moved.
  marker_columns batch(centres, outline);
  marker_columns::impl& b = *batch.p_;
  const int cx1 = std::max(0, x1), cy1 = std::max(0, y1), cx2 = std::min(w, x2), cy2 = std::min(h, y2);
  if (b.moved && cx2 > cx1 && cy2 > cy1) {
    // Many markers along x (a profile's): the box cut into strips of columns
    // on the runner's threads, each strip gathering the markers that reach
    // it. The strips' pixels are disjoint and each is the union's, so the
    // picture is the one of a single pass.
    const int threads = runner_threads();
    if (threads < 2 || !batch.usable()) {
      b.fill_union(centres, pixels, stride, cx1, cy1, cx2, cy2, value);
      return;
    }
    const int strips = std::max(1, std::min(4 * threads, (cx2 - cx1) / 32));
    // Cut where the strips hold about as many markers.
    std::vector<double> at;
    for (int s = 1; s < strips; ++s)
      at.push_back(std::floor(centres[n * static_cast<std::size_t>(s) / static_cast<std::size_t>(strips)].x));
    std::sort(at.begin(), at.end());
    std::vector<int> cuts{cx1};
    for (double x : at)
      if (x > cuts.back() && x < cx2) cuts.push_back(static_cast<int>(x));
    cuts.push_back(cx2);
    parallel_for(static_cast<long long>(cuts.size()) - 1, 1, [&](long long from, long long to, int) {
      for (long long s = from; s < to; ++s)
        batch.fill(pixels, stride, cuts[static_cast<std::size_t>(s)], cy1, cuts[static_cast<std::size_t>(s) + 1], cy2, value);
    });
    return;
  }
  std::vector<point> ring(k);
  for (const point& c : centres) {
    if (b.moved) continue;  // an empty clip box
    for (std::size_t i = 0; i < k; ++i) ring[i] = {c.x + outline[i].x, c.y + outline[i].y};
    if (b.stamps && moved_copy(b.first.data(), ring.data(), k))
      b.stamps->stamp(pixels, stride, ring[0].x - b.first[0].x, ring[0].y - b.first[0].y, cx1, cy1, cx2, cy2, value);
    else
      scan_fill(pixels, w, h, stride, ring.data(), k, x1, y1, x2, y2, value);
  }
}

raster& own_raster() {
  static soft_raster r;
  return r;
}

}  // namespace kit::draw
