// The drawing layer on Qt's raster, off-screen: pixels of a drawn picture at
// chosen points, the window showing its bitmap on every paint, exclusive-or,
// texts with real glyphs, and BMP and PNG files that Qt reads back too.
// Before Qt's headers: they make "slots" a keyword.
#include "base/parallel_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"

namespace gui = kit::gui;
namespace draw = kit::draw;
namespace fs = std::filesystem;
const kit::res::embedded& fields_resources();

namespace {

int g_argc = 1;
char g_arg0[] = "kit_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

constexpr draw::rgb white = 0xFFFFFF, red = draw::colour_of(255, 0, 0), blue = draw::colour_of(0, 0, 255),
                    frame_green = draw::colour_of(150, 200, 150);

class qt_draw : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::qt::install(g_argc, g_argv);
    ASSERT_TRUE(gui::start(fields_resources())) << gui::start_error();
    gui::window_spec w;
    w.title = "Plot";
    w.width = 320, w.height = 240;
    gui::open_root(w);
    for (int i = 0; i < 5; ++i) gui::pump();
  }
  void TearDown() override { kit::qt::uninstall(); }
  static draw::size client() { return draw::target_size(draw::window(0)); }
};

// The picture of the newer plotter's protocol: a bitmap of the client size,
// background, plot area, a thick red curve, a blue box, a label; put into the window.
int draw_picture() {
  const draw::size z = draw::target_size(draw::window(0));
  const int bmp = draw::bitmap_create(z.width, z.height);
  draw::select(draw::bitmap(bmp));
  draw::palette(0, frame_green);
  draw::clear();
  draw::colour(white);
  draw::fill(draw::fill_kind::solid);
  draw::rect({180, 120}, {1020, 680});
  draw::fill(draw::fill_kind::outline);
  draw::colour(red);
  draw::pen(5);
  draw::line({180, 400}, {1020, 400});
  draw::colour(blue);
  draw::fill(draw::fill_kind::solid);
  draw::rect({900, 600}, {1000, 660});
  draw::colour(0);
  draw::text_style st;
  st.height = 0.08;
  draw::font(st);
  draw::text({200, 140}, "2q (\xB0)");
  draw::select(draw::window(0));
  draw::bitmap_put(bmp, draw::window(0));
  return bmp;
}

TEST_F(qt_draw, a_picture_has_its_colours_at_chosen_points) {
  const int bmp = draw_picture();
  const draw::size z = client();
  const draw::image im = draw::pixels(draw::window(0));
  ASSERT_EQ(im.width, z.width);
  auto at = [&](double ux, double uy) {
    const draw::point p = draw::to_pixels(draw::mapping{0, 0, 1, 1, 0, 0, 1200, 800, draw::axis::up, z.width, z.height}, {ux, uy});
    return im.at(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  EXPECT_EQ(at(50, 50), frame_green);      // outside the plot area
  EXPECT_EQ(at(600, 250), white);          // inside it
  EXPECT_EQ(at(600, 400), red);            // on the curve
  EXPECT_EQ(at(950, 630), blue);           // in the box
  // The label has dark glyph pixels in its box, and only there.
  const draw::primitive& label = draw::recorded(draw::window(0)).items.back();
  ASSERT_EQ(label.kind, draw::prim_kind::text);
  EXPECT_EQ(label.utf8, "2q (\xC2\xB0)");
  int dark = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      if (const draw::rgb c = im.at(x, y); c != white && c != frame_green && c != red && c != blue &&
          !(draw::red_of(c) > draw::green_of(c) + 20 && draw::red_of(c) > draw::blue_of(c) + 20)) {  // the curve's smoothed edge
        ++dark;
        EXPECT_GE(x, label.device[1].x - 1);
        EXPECT_LE(y, label.device[0].y + 1);
      }
  EXPECT_GT(dark, 10);
  // The window's widget shows the same picture on a paint, without the program.
  QMainWindow* w = kit::qt::window_widget(0);
  ASSERT_TRUE(w);
  QWidget* c = kit::qt::canvas_widget(0);
  ASSERT_TRUE(c);
  const QImage shot = c->grab().toImage();
  const QPoint p(static_cast<int>(950.0 / 1200 * z.width), static_cast<int>((1 - 630.0 / 800) * z.height));
  EXPECT_EQ(QColor(shot.pixel(p)), QColor(0, 0, 255));
  draw::bitmap_destroy(bmp);
  EXPECT_EQ(QColor(c->grab().toImage().pixel(p)), QColor(0, 0, 255));  // the window keeps its copy
}

TEST_F(qt_draw, lines_are_smoothed_as_texts_are) {
  const int bmp = draw::bitmap_create(100, 100);
  draw::select(draw::bitmap(bmp));
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 100, 100);
  draw::clear(white);
  draw::colour(0);
  draw::pen(1);
  draw::line({5, 10}, {95, 40});  // a shallow slope: its pixels are shared between rows
  const draw::image im = draw::pixels(draw::bitmap(bmp));
  int grey = 0, black = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x)
      if (im.at(x, y) == 0) ++black;
      else if (im.at(x, y) != white) ++grey;
  EXPECT_GT(grey, 90);   // at least one shaded pixel a column
  EXPECT_LT(black, 45);   // a line in whole pixels has a black one in every column
  draw::bitmap_destroy(bmp);
}

// On a screen of pixel ratio k (QT_SCALE_FACTOR=2 in the high-DPI run) the
// window's picture holds k times its pixels, drawn there, not doubled; the kit
// still reads pictures of its own size.
TEST_F(qt_draw, pictures_are_drawn_at_the_device_pixel_ratio) {
  const qreal k = qApp->devicePixelRatio();
  const draw::size z = client();
  draw::select(draw::window(0));
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 100, 100);
  draw::clear(white);
  draw::colour(0);
  draw::pen(1);
  draw::line({5, 10}, {95, 40});
  const QImage* im = kit::qt::target_image(0);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->devicePixelRatio(), k);
  EXPECT_EQ(im->width(), static_cast<int>(std::lround(z.width * k)));
  const draw::image read = draw::pixels(draw::window(0));
  EXPECT_EQ(read.width, z.width);
  EXPECT_EQ(read.height, z.height);
  if (k < 2) return;
  int mixed = 0;  // 2 x 2 blocks of differing pixels: none in a doubled picture
  for (int y = 0; y + 1 < im->height(); y += 2)
    for (int x = 0; x + 1 < im->width(); x += 2) {
      const QRgb a = im->pixel(x, y);
      if (im->pixel(x + 1, y) != a || im->pixel(x, y + 1) != a || im->pixel(x + 1, y + 1) != a) ++mixed;
    }
  EXPECT_GT(mixed, 20);
}

TEST_F(qt_draw, exclusive_or_twice_restores_the_pixels) {
  draw_picture();
  const draw::image before = draw::pixels(draw::window(0));
  draw::rubber_band(0, 10, 10, 200, 150);
  const draw::image during = draw::pixels(draw::window(0));
  EXPECT_NE(during.pixels, before.pixels);
  EXPECT_EQ(during.at(10, 80), white ^ frame_green);   // the band's left edge, on the background
  draw::rubber_band(0, 10, 10, 200, 150);
  EXPECT_EQ(draw::pixels(draw::window(0)).pixels, before.pixels);
  EXPECT_EQ(draw::recorded(draw::window(0)).count(draw::prim_kind::rect), 2u);  // the picture's own two
}

TEST_F(qt_draw, text_extents_are_measured_with_the_font) {
  draw::select(draw::window(0));
  draw::text_style st;
  st.height = 0.1;
  draw::font(st);
  const draw::extent one = draw::text_extent("W");
  const draw::extent five = draw::text_extent("WWWWW");
  EXPECT_GT(one.width_px, 3);
  EXPECT_NEAR(five.width_px, 5 * one.width_px, 1.0);   // the Courier family is fixed width
  EXPECT_GE(one.height_px, 0.1 * client().height - 1);
  st.flags = draw::style_bold;
  st.family = 102;
  draw::font(st);
  EXPECT_NE(draw::text_extent("Wil").width_px, 3 * draw::text_extent("W").width_px);
}

TEST_F(qt_draw, bmp_and_png_files_read_back_in_both_readers) {
  const int bmp = draw_picture();
  const fs::path dir = fs::temp_directory_path() / ("kit_qt_draw_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const draw::image im = draw::pixels(draw::bitmap(bmp));
  for (const char* name : {"plot.png", "plot.bmp"}) {
    const std::string path = (dir / name).string();
    ASSERT_TRUE(name[5] == 'p' ? draw::save_png(bmp, path) : draw::save_bmp(bmp, path));
    const auto ours = draw::load_image(path);
    ASSERT_TRUE(ours) << draw::image_error();
    EXPECT_EQ(ours->pixels, im.pixels) << name;
    const QImage q(QString::fromStdString(path));
    ASSERT_FALSE(q.isNull()) << name;
    ASSERT_EQ(q.width(), im.width);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{im.width / 2, im.height / 2}, std::pair{im.width - 1, im.height - 1}})
      EXPECT_EQ(static_cast<draw::rgb>(draw::colour_of(qRed(q.pixel(x, y)), qGreen(q.pixel(x, y)), qBlue(q.pixel(x, y)))), im.at(x, y))
          << name << " " << x << "," << y;
  }
  fs::remove_all(dir);
}

TEST_F(qt_draw, a_picture_field_shows_what_is_drawn_on_it) {
  ASSERT_TRUE(gui::load_dialog(110));
  gui::show_dialog(110, gui::show_mode::modeless);
  ASSERT_TRUE(draw::select(draw::picture(110, 1018)));
  draw::clear(blue);
  draw::end_autopaint();
  auto* l = qobject_cast<QLabel*>(kit::qt::field_widget(110, 1018));
  ASSERT_TRUE(l);
  const QImage shown = l->pixmap().toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(0, 0, 255));
}

TEST_F(qt_draw, the_printer_writes_a_pdf_page_of_the_picture) {
  const fs::path dir = fs::temp_directory_path() / ("kit_qt_pdf_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "plot.pdf").string();
  ASSERT_TRUE(kit::hardcopy::begin(kit::hardcopy::driver::printer, path));
  draw_picture();
  ASSERT_TRUE(kit::hardcopy::end()) << kit::hardcopy::message();
  std::ifstream f(path, std::ios::binary);
  std::string head(5, ' ');
  f.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  EXPECT_GT(fs::file_size(path), 500u);
  fs::remove_all(dir);
}

TEST_F(qt_draw, text_marked_with_the_mouse_reaches_the_kit) {
  gui::window_spec w;
  w.title = "Info";
  const int win = gui::open_child(w);
  gui::text_view v;
  v.open = true;
  ASSERT_TRUE(gui::open_editor(win, v));
  gui::editor_append(win, "  2theta   I\r\n 10.50 \xC5 120\r\n");
  gui::pump();
  auto* e = kit::qt::window_widget(win)->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(e);
  // The user marks "10.50 \xC5" (the second line's characters 1..7) and lets the button go.
  QTextCursor c(e->document());
  c.setPosition(13 + 1);
  c.setPosition(13 + 8, QTextCursor::KeepAnchor);
  e->setTextCursor(c);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(e->viewport(), &up);
  std::optional<gui::msg> m;
  while ((m = gui::poll_message()) && m->kind != gui::msg_kind::marked) {
  }
  ASSERT_TRUE(m);   // exposes of the new window may come first
  EXPECT_EQ(m->source, win);
  EXPECT_EQ(gui::editor_marked(win), "10.50 \xC5");
  gui::editor_unmark(win);
  EXPECT_FALSE(e->textCursor().hasSelection());
  EXPECT_EQ(gui::editor_marked(win), "");
}

}  // namespace

namespace {

// A background of every colour, so that any blend that differs shows.
QImage patterned(int w, int h) {
  QImage im(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) im.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 5) % 256, (x + 3 * y) % 256));
  return im;
}

// "" when the pictures are equal, else how many pixels differ and where the first one is.
std::string differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return "sizes or formats differ";
  long n = 0;
  std::ostringstream first;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if (ra[x] != rb[x] && n++ == 0)
        first << " first at (" << x << ", " << y << "): " << std::hex << ra[x] << " against " << rb[x] << std::dec;
  }
  return n == 0 ? "" : std::to_string(n) + " pixels differ," + first.str();
}

struct strip_line {
  const char* name;
  QPolygonF points;
};

std::vector<strip_line> strip_lines() {
  std::vector<strip_line> out;
  auto make = [&](const char* name, int n, auto&& at) {
    QPolygonF p;
    for (int i = 0; i < n; ++i) p << at(i);
    out.push_back({name, p});
  };
  // x creeps, y swings over the whole height from point to point
  make("steep", 1500, [](int i) { return QPointF(12.25 + 0.14 * i, 100 + 92 * std::sin(1.3 * i)); });
  make("flat", 400, [](int i) { return QPointF(0.3 + 0.8 * i, 90.4 + 0.013 * i); });
  // many points to a pixel column, as a long profile seen whole
  make("crowded", 6000, [](int i) {
    return QPointF(20 + 0.0463 * i, 150 - 60 * std::exp(-std::pow((i - 2700) / 120.0, 2)) - (i * 7919 % 97) * 0.2);
  });
  // out of the picture above and below, and beyond both sides
  make("leaving and coming back", 900, [](int i) { return QPointF(-40.5 + 0.43 * i, 100 + 400 * std::sin(0.05 * i)); });
  // few points: segments across many strips, every slope
  make("long segments", 14, [](int i) { return QPointF(-7.3 + 25.1 * i, i % 2 ? 20.7 + 13 * i : 190.2 - 9 * i); });
  make("falling x", 2500, [](int i) { return QPointF(305.6 - 0.11 * i, 60 + 40 * std::cos(0.9 * i) + 0.02 * i); });
  // runs of points on one x (column runs), repeated points and nearly upright segments
  make("upright runs", 1200, [](int i) {
    const int c = i / 6;
    return QPointF(30.5 + c * 1.5 + (i % 6 == 5 ? 0.9 : 0.0), i % 3 == 0 ? 40.0 + (i % 23) : 160.25 - (i % 17));
  });
  make("repeated points", 600, [](int i) { return QPointF(50 + (i / 3) * 0.9, 100 + ((i / 3) % 7) * 9.5); });
  return out;
}

}  // namespace

// Stroked in strips, a polyline whose x runs one way is its one-pass picture:
// every line, pen width and clip of the table, strips one column wide (an
// edge at every column), strips of five columns at two phases, one strip,
// and edges at and past the clip's, compared pixel for pixel.
TEST(qt_strips, a_polyline_stroked_in_strips_is_its_one_pass_picture) {
  constexpr int w = 320, h = 200;
  set_runner_threads(4);
  set_runner_serial_limit_ns(0);
  const QRectF clip_area(QPointF(27.4, 18.6), QPointF(291.7, 171.2));
  const std::vector<double> widths = {0, 2.5, 7};
  std::vector<std::vector<int>> edge_sets;
  std::vector<int> every;
  for (int x = 1; x < w; ++x) every.push_back(x);
  edge_sets.push_back(every);
  for (int phase : {0, 2}) {
    std::vector<int> e;
    for (int x = phase; x < w; x += 5) e.push_back(x);
    edge_sets.push_back(e);
  }
  edge_sets.push_back({});                     // one strip
  edge_sets.push_back({-5, 28, 29, 160, 400});  // at and past the clip's edges
  const QImage background = patterned(w, h);
  for (const auto& line : strip_lines())
    for (double width : widths)
      for (const QRectF* clip : {static_cast<const QRectF*>(nullptr), &clip_area})
        for (std::size_t e = 0; e < edge_sets.size(); ++e) {
          if (e == 0 && width > 3) continue;  // one-column strips under a wide pen: the test's time, nothing new
          QPen pen(QColor(20, 90, 200));
          pen.setWidthF(width);
          pen.setCapStyle(Qt::FlatCap);
          pen.setJoinStyle(Qt::MiterJoin);
          QImage whole = background.copy(), strips = background.copy();
          {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing, true);
            if (clip) p.setClipRect(*clip);
            p.setPen(pen);
            p.drawPolyline(line.points);
          }
          ASSERT_TRUE(kit::qt::stroke_in_strips(strips, line.points, pen, clip, edge_sets[e]));
          const std::string d = differences(whole, strips);
          EXPECT_EQ(d, "") << line.name << ", width " << width << (clip ? ", clipped" : "") << ", edge set " << e;
          if (!d.empty()) break;
        }
  set_runner_serial_limit_ns(-1);
  set_runner_threads(0);
}

// Lines that strips do not draw are left to one pass, untouched.
TEST(qt_strips, lines_not_for_strips_are_refused_untouched) {
  QPolygonF rising;
  for (int i = 0; i < 50; ++i) rising << QPointF(2.0 * i, 10 + i % 5);
  QPolygonF back_and_forth = rising;
  back_and_forth << QPointF(20, 30);
  QPolygonF with_nan = rising;
  with_nan[7].setY(std::nan(""));
  QPen solid(Qt::black), dashed(Qt::black);
  dashed.setStyle(Qt::DashLine);
  const QRectF no_area(QPointF(10, 10), QPointF(10, 40));
  struct refusal {
    const char* name;
    QImage::Format format;
    const QPolygonF& line;
    const QPen& pen;
    const QRectF* clip;
  } cases[] = {
      {"dashed", QImage::Format_RGB32, rising, dashed, nullptr},
      {"x back and forth", QImage::Format_RGB32, back_and_forth, solid, nullptr},
      {"a point not finite", QImage::Format_RGB32, with_nan, solid, nullptr},
      {"a clip of no width", QImage::Format_RGB32, rising, solid, &no_area},
      {"another format", QImage::Format_ARGB32, rising, solid, nullptr},
  };
  for (const auto& c : cases) {
    QImage im(120, 40, c.format);
    im.fill(Qt::white);
    const QImage before = im;
    EXPECT_FALSE(kit::qt::stroke_in_strips(im, c.line, c.pen, c.clip, {30, 60})) << c.name;
    EXPECT_TRUE(im == before) << c.name;
  }
}

// A plot of many profiles drawn through the kit (markers, long thin lines
// thinned to column runs, thick lines, a dashed one, inside a clipped area)
// is the same picture on one thread and on several.
TEST_F(qt_draw, a_plot_of_many_profiles_is_the_same_picture_on_any_number_of_threads) {
  auto plot = [] {
    const int bmp = draw::bitmap_create(640, 420);
    draw::select(draw::bitmap(bmp));
    draw::clear(white);
    draw::area(0.08, 0.1, 0.95, 0.92);
    draw::units(0, -50, 100, 1050);
    draw::clip(true);
    for (int k = 0; k < 6; ++k) {
      std::vector<draw::point> pts;
      const int n = k == 5 ? 1500 : 6000;
      for (int i = 0; i < n; ++i) {
        const double x = -3 + 106.0 * i / n;
        pts.push_back({x, 60 * k + 50 + 40 * std::sin(0.7 * x + k) + 900 * std::exp(-std::pow((x - 43 - 5 * k) / 0.4, 2)) +
                              (i * 7919 % 97) * 0.3});
      }
      draw::colour(draw::colour_of(40 * k, 200 - 30 * k, 90));
      draw::fill(draw::fill_kind::solid);
      draw::markers(pts, 222 + k % 3, 0.012);
      draw::fill(draw::fill_kind::outline);
      draw::colour(draw::colour_of(200 - 30 * k, 30 * k, 160));
      draw::pen(k == 3 ? 3 : 1, draw::width_unit::pixels, k == 4 ? draw::dash::dash : draw::dash::solid);
      draw::polyline(pts);
    }
    draw::clip(false);
    const draw::image im = draw::pixels(draw::bitmap(bmp));
    draw::bitmap_destroy(bmp);
    return im;
  };
  set_runner_threads(1);
  const draw::image one = plot();
  set_runner_serial_limit_ns(0);
  for (int threads : {2, 3, 8}) {
    set_runner_threads(threads);
    const draw::image many = plot();
    ASSERT_EQ(many.width, one.width);
    long differ = 0;
    for (std::size_t i = 0; i < one.pixels.size(); ++i) differ += one.pixels[i] != many.pixels[i];
    EXPECT_EQ(differ, 0) << threads << " threads";
  }
  set_runner_serial_limit_ns(-1);
  set_runner_threads(0);
}
