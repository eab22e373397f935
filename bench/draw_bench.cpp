// draw_bench: one plot redrawn into a 1600 x 1200 bitmap through kit::draw (a
// 100,000-point polyline, a frame with ticks, 200 texts), on Qt's raster and on
// the kit's own, beside the same picture painted straight with QPainter into a
// QImage: the peer whose time the layer's cost is measured against. The goal
// is under 20 ms a redraw on Qt's raster.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/draw/raster.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"

namespace draw = kit::draw;

namespace {

constexpr int width = 1600, height = 1200, points = 100000, texts = 200;

const std::vector<draw::point>& pattern() {
  static const std::vector<draw::point> p = [] {
    std::vector<draw::point> v(points);
    for (int i = 0; i < points; ++i) {
      const double x = 10 + 100.0 * i / points;
      v[i] = {x, 50 + 40 * std::sin(0.7 * x) + 900 * std::exp(-std::pow((x - 43) / 0.2, 2)) + (i * 7919 % 97) * 0.3};
    }
    return v;
  }();
  return p;
}

std::vector<std::string> labels() {
  std::vector<std::string> v;
  for (int i = 0; i < texts; ++i) v.push_back(std::to_string(10 + i * 0.5));
  return v;
}

void redraw(int bmp, const std::vector<std::string>& text) {
  draw::select(draw::bitmap(bmp));
  draw::clear();
  draw::area(0.1, 0.1, 0.95, 0.9);
  draw::units(10, 0, 110, 1000);
  draw::colour(draw::colour_of(200, 30, 30));
  draw::polyline(pattern());
  draw::colour(0);
  draw::pen(2);
  draw::rect({10, 0}, {110, 1000});
  draw::pen(1);
  for (int i = 0; i < texts; ++i) {
    const double x = 10 + i * 0.5;
    draw::line({x, 0}, {x, 10});
    draw::text({x, -15}, text[i]);
  }
}

void init_qt() {
  static int argc = 1;
  static char arg0[] = "draw_bench";
  static char* argv[] = {arg0, nullptr};
  kit::qt::install(argc, argv);
}

void BM_kit_draw_on_qt(benchmark::State& state) {
  init_qt();
  const int bmp = draw::bitmap_create(width, height);
  const auto text = labels();
  for (auto _ : state) redraw(bmp, text);
  draw::bitmap_destroy(bmp);
}
BENCHMARK(BM_kit_draw_on_qt)->Unit(benchmark::kMillisecond);

void BM_kit_draw_on_own_raster(benchmark::State& state) {
  draw::install_raster(nullptr);
  const int bmp = draw::bitmap_create(width, height);
  const auto text = labels();
  for (auto _ : state) redraw(bmp, text);
  draw::bitmap_destroy(bmp);
  init_qt();
}
BENCHMARK(BM_kit_draw_on_own_raster)->Unit(benchmark::kMillisecond);

// The peer: the same picture with QPainter alone.
void BM_qpainter_direct(benchmark::State& state) {
  init_qt();
  QImage im(width, height, QImage::Format_RGB32);
  const auto text = labels();
  const double x0 = 0.1 * width, sx = 0.85 * width / 100, y0 = 0.9 * height, sy = 0.8 * height / 1000;
  for (auto _ : state) {
    im.fill(Qt::white);
    QPainter p(&im);
    QPolygonF poly;
    poly.reserve(points);
    for (const auto& q : pattern()) poly << QPointF(x0 + (q.x - 10) * sx, y0 - q.y * sy);
    p.setPen(QPen(QColor(200, 30, 30), 0));
    p.drawPolyline(poly);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRectF(x0, 0.1 * height, 0.85 * width, 0.8 * height));
    p.setPen(QPen(Qt::black, 0));
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(36);
    p.setFont(f);
    for (int i = 0; i < texts; ++i) {
      const double x = x0 + i * 0.5 * sx;
      p.drawLine(QPointF(x, y0), QPointF(x, y0 - 10 * sy));
      p.drawText(QPointF(x, y0 + 15 * sy + 30), QString::fromStdString(text[i]));
    }
  }
}
BENCHMARK(BM_qpainter_direct)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
