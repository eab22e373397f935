// The Qt raster of kit::draw: one QImage per target, drawn with QPainter, lines
// antialiased as the texts are (exclusive-or and fills in whole pixels), texts in the system's
// fonts. Windows show their image on every paint; picture fields as a pixmap.
// Before Qt's headers: they make "slots" a keyword.
#include "base/parallel_runner.h"

#include <QApplication>
#include <algorithm>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPageSize>
#include <string>
#include <QPolygonF>
#include <cmath>
#include <QWidget>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "kit/draw/raster.h"
#include "kit/qt/qt_internal.h"

namespace kit::qt {
namespace draw = kit::draw;

namespace {

QColor qcolour(draw::rgb c) { return QColor(draw::red_of(c), draw::green_of(c), draw::blue_of(c)); }

QFont qfont(const draw::text_style& s, double height_px) {
  QFont f;
  switch (s.family) {
    case 101: f.setFamily("DejaVu Sans Mono"); f.setStyleHint(QFont::TypeWriter); break;
    case 103: f.setFamily("DejaVu Serif"); f.setStyleHint(QFont::Serif); break;
    default: f.setFamily("DejaVu Sans"); f.setStyleHint(QFont::SansSerif); break;
  }
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(height_px))));
  f.setBold(s.flags & draw::style_bold);
  f.setItalic(s.flags & draw::style_italic);
  f.setUnderline(s.flags & draw::style_underline);
  return f;
}

double text_height_px(const draw::text_style& s, double target_height) {
  return s.points > 0 ? s.points * 96.0 / 72.0 : s.height * target_height;
}


// STRIPS
// A long solid polyline whose x runs one way (a pattern's profile) is stroked
// in vertical strips on the runner's threads. Strip [x0, x1) strokes only the
// points whose segments, joins and ends can reach it (found by binary search
// on x and widened by the pen's reach on each side), into the shared pixels
// under a clip of exactly its columns: the strips are disjoint, every pixel is
// drawn by one thread from the same segments in the same order as when the
// polyline is stroked whole, and Qt's antialiased strokes give each pixel the
// same value either way (tested on whole pictures).

// Pixels past a segment's ends that its stroke can reach: the pen's half
// width, a miter join's length, and a pixel or two of antialiasing.
double stroke_reach(const QPen& pen) {
  const double w = pen.widthF() <= 0 ? 1.0 : pen.widthF();
  return w * (0.5 + std::max(0.5, pen.miterLimit())) + 3;
}

// Whether the points are finite and their x never decreases (rising) or
// never increases.
bool one_way_in_x(const QPolygonF& line, bool& rising) {
  const qsizetype n = line.size();
  if (n < 2) return false;
  for (qsizetype i = 0; i < n; ++i)
    if (!std::isfinite(line[i].x()) || !std::isfinite(line[i].y())) return false;
  rising = line[n - 1].x() >= line[0].x();
  for (qsizetype i = 1; i < n; ++i)
    if (rising ? line[i].x() < line[i - 1].x() : line[i].x() > line[i - 1].x()) return false;
  return true;
}

// The points a..b of a line one way in x whose segments can reach columns
// [x0, x1): from the last point before x0 - reach to the first point at or
// past x1 + reach (for a falling line the other way about). False when none.
bool part_reaching(const QPolygonF& line, bool rising, double reach, int x0, int x1, qsizetype& a, qsizetype& b) {
  const qsizetype n = line.size();
  const auto* begin = line.constData();
  // The first point at or past x in the line's order (n when none).
  auto first_past = [&](double x) -> qsizetype {
    if (rising) return std::lower_bound(begin, begin + n, x, [](const QPointF& p, double v) { return p.x() < v; }) - begin;
    return std::lower_bound(begin, begin + n, x, [](const QPointF& p, double v) { return p.x() > v; }) - begin;
  };
  if (rising) {
    a = std::max<qsizetype>(0, first_past(x0 - reach) - 1);
    b = std::min<qsizetype>(n - 1, first_past(x1 + reach));
  } else {
    a = std::max<qsizetype>(0, first_past(x1 + reach) - 1);
    b = std::min<qsizetype>(n - 1, first_past(x0 - reach));
  }
  return b > a;
}

// Strokes points [from, to] of the line into the pixels of im under the clip
// (when given) and the columns [x0, x1).
void stroke_part(uchar* bits, const QImage& im, const QPolygonF& line, qsizetype from, qsizetype to, const QPen& pen,
                 const QRectF* clip, int x0, int x1) {
  // A view of the same pixels: each thread's painter has its own engine.
  QImage view(bits, im.width(), im.height(), im.bytesPerLine(), im.format());
  QPainter q(&view);
  q.setRenderHint(QPainter::Antialiasing, true);
  // The clip as one pass sets it, then the strip's columns within it.
  if (clip) q.setClipRect(*clip);
  q.setClipRect(QRect(x0, 0, x1 - x0, im.height()), clip ? Qt::IntersectClip : Qt::ReplaceClip);
  q.setPen(pen);
  q.drawPolyline(line.constData() + from, static_cast<int>(to - from + 1));
}

}  // namespace

bool stroke_in_strips(QImage& im, const QPolygonF& line, const QPen& pen, const QRectF* clip, const std::vector<int>& edges) {
  if (pen.style() != Qt::SolidLine || im.devicePixelRatio() != 1 || im.format() != QImage::Format_RGB32) return false;
  bool rising = true;
  if (!one_way_in_x(line, rising)) return false;
  // The strips: the image's columns cut at the edges inside it; none wholly
  // left or right of the clip.
  int left = 0, right = im.width();
  if (clip) {
    const QRectF c = clip->normalized();
    if (!(c.left() < c.right()) || !(c.top() < c.bottom())) return false;
    if (c.left() > left) left = static_cast<int>(std::min<double>(right, std::floor(c.left()) - 1));
    if (c.right() < right) right = static_cast<int>(std::max<double>(left, std::ceil(c.right()) + 1));
    left = std::max(0, left), right = std::min(im.width(), right);
  }
  if (left >= right) return false;
  std::vector<int> cuts{left};
  for (int e : edges)
    if (e > cuts.back() && e < right) cuts.push_back(e);
  cuts.push_back(right);
  const double reach = stroke_reach(pen);
  uchar* bits = im.bits();  // detached here, once, before the threads share the pixels
  const long long strips = static_cast<long long>(cuts.size()) - 1;
  parallel_for(strips, 1, [&](long long first, long long last, int) {
    for (long long k = first; k < last; ++k) {
      const int x0 = cuts[static_cast<std::size_t>(k)], x1 = cuts[static_cast<std::size_t>(k) + 1];
      qsizetype a = 0, b = 0;
      if (part_reaching(line, rising, reach, x0, x1, a, b)) stroke_part(bits, im, line, a, b, pen, clip, x0, x1);
    }
  });
  return true;
}

namespace {

class qt_raster : public draw::raster {
 public:
  std::map<int, QImage> images;
  QImage* image_ = nullptr;  // the image being painted, when it is one of ours
  bool page_ = false;        // painting a PDF page

  // Images hold the device's pixels (the screen's pixel ratio times the
  // target's size in pixels of the kit); painters and readers use the kit's.
  static qreal ratio() {
    const qreal r = qApp ? qApp->devicePixelRatio() : 1;
    return r > 1 ? r : 1;
  }
  static int logical_width(const QImage& im) { return static_cast<int>(std::lround(im.width() / im.devicePixelRatio())); }
  static int logical_height(const QImage& im) { return static_cast<int>(std::lround(im.height() / im.devicePixelRatio())); }

  void ensure(int id, int w, int h) override {
    flush();
    QImage& im = images[id];
    const qreal k = ratio();
    if (!im.isNull() && logical_width(im) == w && logical_height(im) == h && im.devicePixelRatio() == k) return;
    QImage n(static_cast<int>(std::lround(w * k)), static_cast<int>(std::lround(h * k)), QImage::Format_RGB32);
    n.setDevicePixelRatio(k);
    n.fill(Qt::white);
    if (!im.isNull()) {
      QPainter p(&n);
      p.drawImage(0, 0, im);
    }
    im = std::move(n);
  }
  void drop(int id) override {
    flush();
    images.erase(id);
  }

  void draw(int id, const draw::primitive& pr) override {
    auto it = images.find(id);
    if (it == images.end()) return;
    QImage& im = it->second;
    if (queue_id_ != id) flush();
    if (defer(id, im, pr)) return;
    flush();
    QPainter p(&im);
    // Lines are smoothed as the texts are; exclusive-or (rubber bands) and
    // fills keep whole pixels.
    const bool smooth = !pr.exclusive_or && (pr.kind == draw::prim_kind::line || pr.kind == draw::prim_kind::polyline);
    p.setRenderHint(QPainter::Antialiasing, smooth);
    image_ = &im;
    paint(p, pr, logical_height(im));
    image_ = nullptr;
  }

  // A picture's display list as a PDF page of its size (96 pixels to the inch).
  bool print_pdf(const draw::display_list& list, int w, int h, const std::string& path) override {
    flush();
    QPdfWriter pdf(QString::fromStdString(path));
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(w * 72.0 / 96, h * 72.0 / 96), QPageSize::Point));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    p.setRenderHint(QPainter::Antialiasing, true);
    // No hairlines on paper: a one-pixel line is 0.75 point, as PostScript draws it.
    page_ = true;
    for (const auto& pr : list.items) {
      p.save();
      paint(p, pr, h);
      p.restore();
    }
    page_ = false;
    return p.end();
  }

  // A long polyline on one of our images stroked in strips on the runner's
  // threads (the picture of one pass); false when it is drawn by p instead.
  // The strips are cut where they hold about as many of its points.
  bool in_strips(QPainter& p, const draw::primitive& pr, const QPolygonF& line, const QPen& pen) {
    const int threads = runner_threads();
    if (page_ || !image_ || pr.exclusive_or || threads < 2 || line.size() < strip_points) return false;
    QImage& im = *image_;
    if (pen.style() != Qt::SolidLine || im.devicePixelRatio() != 1 || im.format() != QImage::Format_RGB32) return false;
    const int strips = std::max(1, std::min(strips_per_thread * threads, im.width() / 32));
    std::vector<int> edges;
    edges.reserve(static_cast<std::size_t>(strips));
    for (int s = 1; s < strips; ++s) {
      const double x = line[line.size() * s / strips].x();
      if (std::isfinite(x) && std::abs(x) < 1e9) edges.push_back(static_cast<int>(std::floor(x)));
    }
    std::sort(edges.begin(), edges.end());
    std::optional<QRectF> clip;
    if (!pr.clip.empty()) clip = QRectF(QPointF(pr.clip.x1, pr.clip.y1), QPointF(pr.clip.x2, pr.clip.y2));
    p.end();
    if (stroke_in_strips(im, line, pen, clip ? &*clip : nullptr, edges)) return true;
    // Not a line for strips: the painter as paint() set it up.
    p.begin(&im);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (clip) p.setClipRect(*clip);
    p.setPen(pen);
    return false;
  }
  static constexpr qsizetype strip_points = 1024;

  // A BITMAP'S RUN OF LINES AND MARKERS IN STRIPS
  // Consecutive long lines one way in x and batches of markers one way in x
  // drawn on a bitmap are kept back, then drawn together in strips of columns
  // on the runner's threads: each strip draws every one of them in turn, a
  // line by the points that reach the strip under its clip and the strip's
  // columns, a batch by its stamps in the strip's columns. Each strip's
  // pixels are the one pass's (see stroke_in_strips and marker_columns), and
  // one parallel run serves the whole picture. Anything else drawn on the
  // bitmap, and anything that looks at or copies pixels, draws the run first.
  struct kept {
    QPolygonF line;  // a line: its points, pen and clip
    bool rising = true;
    QPen pen;
    std::optional<QRectF> clip;
    std::vector<draw::point> centres, outline;  // a batch of markers
    std::unique_ptr<draw::marker_columns> batch;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the batch's box
    QRgb value = 0;
  };
  std::vector<std::unique_ptr<kept>> queue_;
  int queue_id_ = -1;

  static QPen pen_of(const draw::primitive& pr) {
    QPen pen(qcolour(pr.colour));
    pen.setWidthF(pr.width_px <= 1 ? 0 : pr.width_px);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
  }

  // Keeps pr back for the bitmap's run when it is one for strips.
  bool defer(int id, const QImage& im, const draw::primitive& pr) {
    if (id < draw::bitmap_id_base || id >= draw::picture_id_base || pr.exclusive_or || runner_threads() < 2 ||
        im.format() != QImage::Format_RGB32 || im.devicePixelRatio() != 1)
      return false;
    const auto& d = pr.device;
    auto item = std::make_unique<kept>();
    if (draw::is_marker_batch(pr)) {
      if (pr.marker == 225 || pr.marker == 226 || pr.filled != draw::fill_kind::solid || pr.rings.empty()) return false;
      int cx1 = 0, cy1 = 0, cx2 = im.width(), cy2 = im.height();
      if (!pr.clip.empty()) {
        cx1 = static_cast<int>(std::floor(pr.clip.x1)), cy1 = static_cast<int>(std::floor(pr.clip.y1));
        cx2 = static_cast<int>(std::ceil(pr.clip.x2)), cy2 = static_cast<int>(std::ceil(pr.clip.y2));
      }
      item->x1 = std::max(0, cx1), item->y1 = std::max(0, cy1);
      item->x2 = std::min(im.width(), cx2), item->y2 = std::min(im.height(), cy2);
      if (item->x2 <= item->x1 || item->y2 <= item->y1) return false;
      item->centres = d;
      item->outline = pr.stamp;
      item->batch = std::make_unique<draw::marker_columns>(item->centres, item->outline);
      if (!item->batch->usable()) return false;
      item->value = qRgb(draw::red_of(pr.fill), draw::green_of(pr.fill), draw::blue_of(pr.fill));
    } else if (pr.kind == draw::prim_kind::polyline && pr.width_px > 0 && pr.line_dash == draw::dash::solid) {
      if (pr.width_px <= 1 && d.size() > 1000) {
        const std::vector<draw::point> runs = draw::column_runs(d);
        item->line.reserve(static_cast<qsizetype>(runs.size()));
        for (const auto& q : runs) item->line << QPointF(q.x, q.y);
      } else {
        item->line.reserve(static_cast<qsizetype>(d.size()));
        for (const auto& q : d) item->line << QPointF(q.x, q.y);
      }
      if (item->line.size() < strip_points || !one_way_in_x(item->line, item->rising)) return false;
      if (!pr.clip.empty()) {
        item->clip = QRectF(QPointF(pr.clip.x1, pr.clip.y1), QPointF(pr.clip.x2, pr.clip.y2));
        const QRectF c = item->clip->normalized();
        if (!(c.left() < c.right()) || !(c.top() < c.bottom())) return false;
      }
      item->pen = pen_of(pr);
    } else {
      return false;
    }
    queue_.push_back(std::move(item));
    queue_id_ = id;
    return true;
  }

  // Draws the bitmap's run kept back.
  void flush() {
    if (queue_.empty()) {
      queue_id_ = -1;
      return;
    }
    auto it = images.find(queue_id_);
    if (it != images.end()) {
      QImage& im = it->second;
      uchar* bits = im.bits();  // detached here, once, before the threads share the pixels
      auto* words = reinterpret_cast<std::uint32_t*>(bits);
      const std::size_t stride = static_cast<std::size_t>(im.bytesPerLine()) / 4;
      const int w = im.width(), strips = std::max(1, std::min(strips_per_thread * runner_threads(), w / 32));
      parallel_for(strips, 1, [&](long long first, long long last, int) {
        for (long long s = first; s < last; ++s) {
          const int x0 = static_cast<int>(w * s / strips), x1 = static_cast<int>(w * (s + 1) / strips);
          QImage view(bits, w, im.height(), im.bytesPerLine(), im.format());
          QPainter q(&view);
          q.setRenderHint(QPainter::Antialiasing, true);
          for (const auto& k : queue_) {
            if (k->batch) {
              const int a = std::max(k->x1, x0), b = std::min(k->x2, x1);
              if (a < b) k->batch->fill(words, stride, a, k->y1, b, k->y2, k->value);
              continue;
            }
            qsizetype a = 0, b = 0;
            if (!part_reaching(k->line, k->rising, stroke_reach(k->pen), x0, x1, a, b)) continue;
            // The clip as one pass sets it, then the strip's columns within it.
            if (k->clip) q.setClipRect(*k->clip);
            q.setClipRect(QRect(x0, 0, x1 - x0, im.height()), k->clip ? Qt::IntersectClip : Qt::ReplaceClip);
            q.setPen(k->pen);
            q.drawPolyline(k->line.constData() + a, static_cast<int>(b - a + 1));
          }
        }
      });
    }
    queue_.clear();
    queue_id_ = -1;
  }
  static constexpr int strips_per_thread = 4;

  void paint(QPainter& p, const draw::primitive& pr, int target_height) {
    if (pr.exclusive_or) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (!pr.clip.empty()) p.setClipRect(QRectF(QPointF(pr.clip.x1, pr.clip.y1), QPointF(pr.clip.x2, pr.clip.y2)));
    const auto& d = pr.device;
    using k = draw::prim_kind;
    // Many solid pieces of one colour go straight into the pixels (below):
    // no polygon of their points is made for them.
    const bool filled_kind = pr.kind == k::polygon || pr.kind == k::rect || pr.kind == k::circle ||
                             pr.kind == k::ellipse || pr.kind == k::arc ||
                             (pr.kind == k::marker && pr.marker != 225 && pr.marker != 226);
    const bool straight = filled_kind && !pr.rings.empty() && pr.filled == draw::fill_kind::solid && !pr.exclusive_or &&
                          image_ && image_->format() == QImage::Format_RGB32 && image_->devicePixelRatio() == 1;
    if (draw::is_marker_batch(pr) && !straight) {
      paint(p, draw::expanded(pr), target_height);
      return;
    }
    // A long thin solid polyline is drawn from its column runs alone.
    const bool by_runs = pr.kind == k::polyline && pr.width_px > 0 && pr.width_px <= 1 &&
                         pr.line_dash == draw::dash::solid && d.size() > 1000;
    QPolygonF poly;
    if (!straight && !by_runs) {
      poly.reserve(static_cast<qsizetype>(d.size()));
      for (const auto& q : d) poly << QPointF(q.x, q.y);
    }
    QPen pen(qcolour(pr.colour));
    if (page_) pen.setWidthF(std::max(1.0, pr.width_px));  // a pixel is 0.75 point on the page
    else pen.setWidthF(pr.width_px <= 1 ? 0 : pr.width_px);  // 0: one pixel, whatever the scale
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    pen.setStyle(styles[static_cast<int>(pr.line_dash)]);
    auto fill_brush = [&] {
      return pr.filled == draw::fill_kind::hatch ? QBrush(qcolour(pr.fill), Qt::BDiagPattern) : QBrush(qcolour(pr.fill));
    };
    switch (pr.kind) {
      case k::clear:
        if (d.size() >= 2) p.fillRect(QRectF(QPointF(d[0].x, d[0].y), QPointF(d[1].x, d[1].y)).normalized(), qcolour(pr.fill));
        break;
      case k::line:
      case k::polyline:
        if (pr.width_px <= 0) break;
        p.setPen(pen);
        if (by_runs) {
          const std::vector<draw::point> runs = draw::column_runs(d);
          QPolygonF few;
          few.reserve(static_cast<qsizetype>(runs.size()));
          for (const auto& q : runs) few << QPointF(q.x, q.y);
          if (!in_strips(p, pr, few, pen)) p.drawPolyline(few);
        } else if (pr.kind != k::polyline || !in_strips(p, pr, poly, pen)) {
          p.drawPolyline(poly);
        }
        break;
      case k::marker:
        if (pr.marker == 225 || pr.marker == 226) {
          pen.setStyle(Qt::SolidLine);
          p.setPen(pen);
          p.drawLine(poly[0], poly[1]);
          p.drawLine(poly[3], poly[4]);
          break;
        }
        [[fallthrough]];
      case k::polygon:
      case k::rect:
      case k::circle:
      case k::ellipse:
      case k::arc:
        if (straight) {
          // Many pieces of one colour straight into the pixels, as QPainter
          // fills them without antialiasing, at a fraction of the cost.
          p.end();
          QImage& im = *image_;
          int cx1 = 0, cy1 = 0, cx2 = im.width(), cy2 = im.height();
          if (!pr.clip.empty()) {
            cx1 = static_cast<int>(std::floor(pr.clip.x1)), cy1 = static_cast<int>(std::floor(pr.clip.y1));
            cx2 = static_cast<int>(std::ceil(pr.clip.x2)), cy2 = static_cast<int>(std::ceil(pr.clip.y2));
          }
          const QRgb value = qRgb(draw::red_of(pr.fill), draw::green_of(pr.fill), draw::blue_of(pr.fill));
          auto* bits = reinterpret_cast<std::uint32_t*>(im.bits());
          const std::size_t stride = static_cast<std::size_t>(im.bytesPerLine()) / 4;
          if (draw::is_marker_batch(pr))
            draw::fill_markers(bits, im.width(), im.height(), stride, d, pr.stamp, cx1, cy1, cx2, cy2, value);
          else
            draw::fill_rings(bits, im.width(), im.height(), stride, d.data(), pr.rings, cx1, cy1, cx2, cy2, value);
        } else if (!pr.rings.empty()) {
          QPainterPath path;
          path.setFillRule(Qt::WindingFill);
          qsizetype at = 0;
          for (int n : pr.rings) {
            path.addPolygon(poly.mid(at, n));
            path.closeSubpath();
            at += n;
          }
          if (pr.filled != draw::fill_kind::outline) {
            p.fillPath(path, fill_brush());
          } else if (pr.width_px > 0) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
          }
        } else if (pr.filled != draw::fill_kind::outline) {
          p.setPen(Qt::NoPen);
          p.setBrush(fill_brush());
          p.drawPolygon(poly);
        } else if (pr.width_px > 0) {
          p.setPen(pen);
          p.setBrush(Qt::NoBrush);
          if (pr.kind == k::arc) p.drawPolyline(poly);
          else p.drawPolygon(poly);
        }
        break;
      case k::text: {
        if (d.empty()) break;
        const double h = text_height_px(pr.style, target_height);
        const QFont f = qfont(pr.style, h);
        const QFontMetricsF fm(f);
        const QString s = QString::fromUtf8(pr.utf8.data(), static_cast<qsizetype>(pr.utf8.size()));
        const double w = fm.horizontalAdvance(s), th = fm.height();
        const double dx = pr.style.justify == 'C' ? -0.5 * w : pr.style.justify == 'R' ? -w : 0;
        const double dy = pr.style.vertical == 'T' ? 0 : pr.style.vertical == 'M' ? -0.5 * th : -th;
        p.translate(d[0].x, d[0].y);
        p.rotate(-pr.style.angle);
        if (pr.background >= 0) p.fillRect(QRectF(dx, dy, w, th), qcolour(pr.background));
        p.setFont(f);
        p.setPen(qcolour(pr.colour));
        p.drawText(QPointF(dx, dy + fm.ascent()), s);
        break;
      }
      case k::picture:
        if (pr.pixels && !d.empty()) {
          const draw::image& im = *pr.pixels;
          const QImage q(reinterpret_cast<const uchar*>(im.pixels.data()), im.width, im.height, im.width * 4, QImage::Format_RGBX8888);
          p.drawImage(QPointF(std::round(d[0].x), std::round(d[0].y)), q);
        }
        break;
    }
  }

  void copy(int from, int to, int px, int py) override {
    flush();
    auto f = images.find(from), t = images.find(to);
    if (f == images.end() || t == images.end()) return;
    QPainter p(&t->second);
    p.drawImage(px, py, f->second);
  }

  draw::image read(int id) override {
    flush();
    draw::image r;
    auto it = images.find(id);
    if (it == images.end()) return r;
    // The kit reads pixels of its own size: a device image is sampled down.
    const QImage im = it->second.devicePixelRatio() == 1
                          ? it->second
                          : it->second.scaled(logical_width(it->second), logical_height(it->second), Qt::IgnoreAspectRatio,
                                              Qt::FastTransformation);
    r.width = im.width(), r.height = im.height();
    r.pixels.resize(static_cast<std::size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(im.constScanLine(y));
      for (int x = 0; x < r.width; ++x)
        r.pixels[static_cast<std::size_t>(y) * r.width + x] = draw::colour_of(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
    }
    return r;
  }

  std::optional<draw::point> measure(std::string_view utf8, const draw::text_style& s, double height_px) override {
    const QFontMetricsF fm(qfont(s, height_px));
    return draw::point{fm.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))), fm.height()};
  }

  void changed(int id) override {
    if (id < draw::bitmap_id_base) {
      if (QWidget* c = canvas_widget(id)) c->update();
      return;
    }
    int dlg = 0, ctl = 0;
    if (id >= draw::picture_id_base && draw::picture_of(id, dlg, ctl))
      if (auto* l = qobject_cast<QLabel*>(field_widget(dlg, ctl))) l->setPixmap(QPixmap::fromImage(images[id]));
  }
};

qt_raster& the_raster() {
  static qt_raster r;
  return r;
}

}  // namespace

void install_raster() { draw::install_raster(&the_raster()); }
void uninstall_raster() {
  the_raster().flush();
  draw::reset();
  draw::install_raster(nullptr);
  the_raster().images.clear();
}
const QImage* target_image(int id) {
  the_raster().flush();
  auto it = the_raster().images.find(id);
  return it == the_raster().images.end() ? nullptr : &it->second;
}

}  // namespace kit::qt
