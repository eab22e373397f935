// The drawing layer on Qt's raster, off-screen: pixels of a drawn picture at
// chosen points, the window showing its bitmap on every paint, exclusive-or,
// texts with real glyphs, and BMP and PNG files that Qt reads back too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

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
