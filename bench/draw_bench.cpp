// draw_bench: one plot redrawn into a 1600 x 1200 bitmap through kit::draw (a
// 100,000-point polyline, a frame with ticks, 200 texts), on Qt's raster and on
// the kit's own, beside the same picture painted straight with QPainter into a
// QImage: the peer whose time the layer's cost is measured against. The goal
// is under 20 ms a redraw on Qt's raster. Also a filled contour map and the
// pattern written as PostScript and SVG.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>
#include <string>
#include <vector>

#include "kit/draw/chart.h"
#include "kit/draw/draw.h"
#include "kit/draw/hardcopy.h"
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

// A 256 x 256 map filled at 20 levels into a 1600 x 1200 bitmap (goal: under 50 ms).
kit::chart::grid map256() {
  kit::chart::grid g;
  g.nx = g.ny = 256;
  g.x0 = g.y0 = 0, g.x1 = g.y1 = 1;
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) {
      const double x = i / 255.0, y = j / 255.0;
      g.z.push_back(std::sin(9 * x) * std::cos(7 * y) + 0.5 * std::exp(-40 * ((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6))));
    }
  return g;
}

void filled_map(benchmark::State& state) {
  const kit::chart::grid g = map256();
  std::vector<double> levels;
  std::vector<draw::rgb> colours;
  for (int k = 0; k < 20; ++k) levels.push_back(-1.2 + 2.6 * k / 19);
  for (int k = 0; k <= 20; ++k) colours.push_back(kit::chart::blend(0x800000, 0x00FFFF, k / 20.0));
  const int bmp = draw::bitmap_create(width, height);
  for (auto _ : state) {
    draw::select(draw::bitmap(bmp));
    draw::area(0, 0, 1, 1);
    draw::clear();
    kit::chart::frame f;
    kit::chart::begin(f);
    kit::chart::filled_contour(g, levels, colours, 1);
  }
  draw::bitmap_destroy(bmp);
}
void BM_filled_contour_on_qt(benchmark::State& state) {
  init_qt();
  filled_map(state);
}
BENCHMARK(BM_filled_contour_on_qt)->Unit(benchmark::kMillisecond);
void BM_filled_contour_on_own_raster(benchmark::State& state) {
  draw::install_raster(nullptr);
  filled_map(state);
  init_qt();
}
BENCHMARK(BM_filled_contour_on_own_raster)->Unit(benchmark::kMillisecond);

// The geometry alone: the band polygons of the same map.
void BM_filled_contour_geometry(benchmark::State& state) {
  const kit::chart::grid g = map256();
  std::size_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (int k = 0; k <= 20; ++k) n += kit::chart::band_polygons(g, -1.2 + 2.6 * (k - 1) / 19, -1.2 + 2.6 * k / 19).size();
  }
  state.counters["polygons"] = static_cast<double>(n);
}
BENCHMARK(BM_filled_contour_geometry)->Unit(benchmark::kMillisecond);

// The 100,000-point pattern to PostScript, from its display list (goal: under
// 100 ms), beside the same list to SVG.
void BM_pattern_to_postscript(benchmark::State& state) {
  draw::install_raster(nullptr);
  const int bmp = draw::bitmap_create(width, height);
  redraw(bmp, labels());
  const draw::display_list list = draw::recorded(draw::bitmap(bmp));
  std::size_t bytes = 0;
  for (auto _ : state) bytes = kit::hardcopy::postscript(list, width, height).size();
  state.counters["bytes"] = static_cast<double>(bytes);
  draw::bitmap_destroy(bmp);
  init_qt();
}
BENCHMARK(BM_pattern_to_postscript)->Unit(benchmark::kMillisecond);
void BM_pattern_to_svg(benchmark::State& state) {
  draw::install_raster(nullptr);
  const int bmp = draw::bitmap_create(width, height);
  redraw(bmp, labels());
  const draw::display_list list = draw::recorded(draw::bitmap(bmp));
  for (auto _ : state) benchmark::DoNotOptimize(kit::hardcopy::svg(list, width, height).size());
  draw::bitmap_destroy(bmp);
  init_qt();
}
BENCHMARK(BM_pattern_to_svg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
