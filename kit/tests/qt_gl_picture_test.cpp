// The Qt back end's GL surfaces on a real X server (run under Xvfb): the
// example scene drawn into the main window, then a screenshot of the screen
// shows it lit and depth-correct, as the read-back does; a dialog's GL field;
// the window's canvas back after the surface is released.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWindow>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include "kit/gl/gl.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "kit/tools/gl_example.h"

namespace gl = kit::gl;
namespace gui = kit::gui;
namespace ex = kit_gl_example;

const kit::res::embedded& gl3d_resources();

namespace {

struct rgb {
  int r, g, b;
};

void settle() {
  for (int i = 0; i < 20; ++i) {
    gui::pump();
    QThread::msleep(20);
  }
}

class qt_gl : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "kit_qt_gl_tests";
    static char* argv[] = {name, nullptr};
    kit::qt::install(argc, argv);
    ASSERT_TRUE(gui::start(gl3d_resources())) << gui::start_error();
  }
  void TearDown() override { kit::qt::uninstall(); }
};

TEST_F(qt_gl, a_screenshot_of_the_example_scene_is_lit_and_depth_correct) {
  gui::window_spec w;
  w.title = "GL example";
  w.width = 640, w.height = 480;
  w.x = 20, w.y = 20;
  gui::open_root(w);
  settle();
  const gl::surface s = gl::in_window(0);
  ASSERT_TRUE(s) << gl::error();
  settle();
  const kit::draw::size z = gl::size_px(s);
  ASSERT_GT(z.width, 100);
  ASSERT_GT(z.height, 100);
  // Expose and resize now come from the GL window, as they did from the canvas.
  EXPECT_EQ(gui::window(0)->client.width, z.width);
  ASSERT_TRUE(gl::make_current(s));
  ex::draw_scene(z.width, z.height);
  const std::vector<std::uint8_t> frame = gl::read_rgba(s);  // before the swap
  gl::swap(s);
  settle();

  QMainWindow* mw = kit::qt::window_widget(0);
  ASSERT_NE(mw, nullptr);
  QWidget* client = mw->centralWidget();
  ASSERT_NE(client, nullptr);
  const QPoint origin = client->mapToGlobal(QPoint(0, 0));
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  shot.save("qt_gl_screenshot.png");  // kept in the build folder for a look
  auto screen_at = [&](double x, double y) {
    int px = 0, py = 0;
    ex::to_pixel(z.width, z.height, x, y, px, py);
    const QRgb c = shot.pixel(origin.x() + px, origin.y() + py);
    return rgb{qRed(c), qGreen(c), qBlue(c)};
  };
  auto frame_at = [&](double x, double y) {
    int px = 0, py = 0;
    ex::to_pixel(z.width, z.height, x, y, px, py);
    const std::size_t i = (static_cast<std::size_t>(py) * z.width + px) * 4;
    return rgb{frame[i], frame[i + 1], frame[i + 2]};
  };
  // The background.
  const rgb bg = screen_at(2.8, 2.8);
  EXPECT_NEAR(bg.r, 217, 3);
  EXPECT_NEAR(bg.g, 224, 3);
  EXPECT_NEAR(bg.b, 235, 3);
  // Lit from the upper left: the red atom's upper left is brighter than its lower right.
  const rgb lit = screen_at(ex::red_atom.x - 0.5, 0.5), dark = screen_at(ex::red_atom.x + 0.3, -0.8);
  EXPECT_GT(lit.r, dark.r + 60);
  EXPECT_GT(lit.r, lit.b + 60);
  EXPECT_GT(dark.r, dark.b);
  // Where the two atoms overlap the nearer red one is in front, though it was drawn first.
  const rgb overlap = screen_at(0.3, 0.3);
  EXPECT_GT(overlap.r, overlap.b + 40);
  // Right of the red atom only the blue one.
  const rgb blue = screen_at(1.2, 0.6);
  EXPECT_GT(blue.b, blue.r + 60);
  EXPECT_GT(blue.b, blue.g + 30);
  // The screen shows what the read-back gave.
  for (const auto& [x, y] : {std::pair{2.8, 2.8}, {-1.1, 0.5}, {0.3, 0.3}, {1.2, 0.6}}) {
    const rgb a = screen_at(x, y), b = frame_at(x, y);
    EXPECT_NEAR(a.r, b.r, 3) << x << "," << y;
    EXPECT_NEAR(a.g, b.g, 3) << x << "," << y;
    EXPECT_NEAR(a.b, b.b, 3) << x << "," << y;
  }
  // After the swap the read-back gives the frame shown.
  EXPECT_EQ(gl::read_rgba(s), frame);
  // The window's picture holds the scene too, not the empty canvas behind it.
  ASSERT_TRUE(kit::qt::save_window_picture(0, "qt_gl_window.png"));
  const QImage saved = QImage("qt_gl_window.png").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(saved.isNull());
  const QPoint inside = client->mapTo(mw, QPoint(0, 0));
  for (const auto& [x, y] : {std::pair{2.8, 2.8}, {-1.1, 0.5}, {0.3, 0.3}, {1.2, 0.6}}) {
    int px = 0, py = 0;
    ex::to_pixel(z.width, z.height, x, y, px, py);
    const QRgb c = saved.pixel(inside.x() + px, inside.y() + py);
    const rgb b = frame_at(x, y);
    EXPECT_NEAR(qRed(c), b.r, 3) << x << "," << y;
    EXPECT_NEAR(qGreen(c), b.g, 3) << x << "," << y;
    EXPECT_NEAR(qBlue(c), b.b, 3) << x << "," << y;
  }

  gl::release(s);
  settle();
  EXPECT_NE(kit::qt::canvas_widget(0), nullptr);
  gui::close_window(0);
}

TEST_F(qt_gl, a_dialog_field_holds_a_gl_surface) {
  ASSERT_TRUE(gui::load_dialog(120));
  gui::show_dialog(120, gui::show_mode::modeless);
  settle();
  const gl::surface s = gl::in_field(120, 1001);
  ASSERT_TRUE(s) << gl::error();
  settle();
  const kit::draw::size z = gl::size_px(s);
  ASSERT_GT(z.width, 10);
  ASSERT_TRUE(gl::make_current(s));
  glViewport(0, 0, z.width, z.height);
  glClearColor(1, 0.5f, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  gl::swap(s);
  const kit::draw::image im = gl::read_image(s);
  ASSERT_EQ(im.width, z.width);
  EXPECT_EQ(kit::draw::red_of(im.at(z.width / 2, z.height / 2)), 255);
  EXPECT_NEAR(kit::draw::green_of(im.at(z.width / 2, z.height / 2)), 128, 1);
  gl::release(s);
  gui::unload_dialog(120);
}

// A press and a move on a dialog's GL field come to the program as the
// field's messages, with the dialog as their source.
TEST_F(qt_gl, a_dialog_field_reports_the_mouse) {
  ASSERT_TRUE(gui::load_dialog(120));
  gui::show_dialog(120, gui::show_mode::modeless);
  settle();
  const gl::surface s = gl::in_field(120, 1001);
  ASSERT_TRUE(s) << gl::error();
  settle();
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  while (gui::poll_message()) {
  }
  QWidget* host = kit::qt::field_widget(120, 1001);
  ASSERT_NE(host, nullptr);
  std::optional<gui::msg> got;
  // The canvas is a widget in the field, or (with OpenGL) a window embedded there.
  QList<QObject*> targets;
  targets.append(host);
  for (QWidget* w : host->findChildren<QWidget*>()) targets.append(w);
  for (QWindow* w : QGuiApplication::allWindows())
    if (!w->isTopLevel()) targets.append(w);
  for (QObject* w : targets) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), QPointF(12, 7), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    while (auto m = gui::poll_message())
      if (m->kind == gui::msg_kind::mouse_down) got = m;
    if (got) break;
  }
  ASSERT_TRUE(got) << "no mouse message from the field";
  EXPECT_EQ(got->source, 120);
  EXPECT_EQ(got->field, 1001);
  EXPECT_EQ(got->v1, 1);
  EXPECT_EQ(got->px, 12);
  EXPECT_EQ(got->py, 7);
  gl::release(s);
  gui::unload_dialog(120);
}

// A window's control panel with a drawing field: the field takes the room
// the other controls leave, and grows with the window (off-screen).
TEST_F(qt_gl, without_opengl_a_panel_field_fills_its_panel) {
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  gui::window_spec w;
  w.width = 640, w.height = 480;
  w.client_dialog = 121;
  gui::open_root(w);
  settle();
  const gl::surface s = gl::in_field(121, 1001);
  ASSERT_TRUE(s) << gl::error();
  settle();
  QWidget* panel = kit::qt::window_widget(0)->centralWidget();
  QWidget* field = kit::qt::field_widget(121, 1001);
  QWidget* status = kit::qt::field_widget(121, 1006);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(status, nullptr);
  const int others = kit::qt::field_widget(121, 1002)->height() + status->height();
  EXPECT_GE(field->height(), panel->height() - others - 60) << "panel " << panel->height();
  EXPECT_GE(field->width(), panel->width() - 40);
  EXPECT_LT(field->mapTo(panel, QPoint(0, 0)).y(), status->mapTo(panel, QPoint(0, 0)).y());
  EXPECT_EQ(gl::size_px(s).height, field->height());
  const int before = field->height();
  kit::qt::window_widget(0)->resize(640, 680);
  settle();
  EXPECT_GE(field->height(), before + 150);
  EXPECT_EQ(gl::size_px(s).height, field->height());
  gl::release(s);
  gui::close_window(0);
}

// Run on the off-screen platform, which has no OpenGL: the surface draws in
// an off-screen Mesa context and the window shows each frame swapped.
TEST_F(qt_gl, without_opengl_the_surface_draws_offscreen_and_shows_its_frames) {
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  gui::window_spec w;
  w.width = 400, w.height = 300;
  gui::open_root(w);
  settle();
  const gl::surface s = gl::in_window(0);
  ASSERT_TRUE(s) << gl::error();
  settle();
  const kit::draw::size z = gl::size_px(s);
  QWidget* face = kit::qt::window_widget(0)->centralWidget();
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(z.width, face->width());
  EXPECT_EQ(z.height, face->height());
  ASSERT_TRUE(gl::make_current(s));
  ex::draw_scene(z.width, z.height);
  gl::swap(s);
  settle();
  const QImage shown = face->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const kit::draw::image frame = gl::read_image(s);
  ASSERT_EQ(frame.width, z.width);
  for (const auto& [x, y] : {std::pair{2.8, 2.8}, {-1.1, 0.5}, {0.3, 0.3}, {1.2, 0.6}}) {
    int px = 0, py = 0;
    ex::to_pixel(z.width, z.height, x, y, px, py);
    const QRgb c = shown.pixel(px, py);
    EXPECT_EQ(kit::draw::colour_of(qRed(c), qGreen(c), qBlue(c)), frame.at(px, py)) << x << "," << y;
  }
  int px = 0, py = 0;
  ex::to_pixel(z.width, z.height, 0.3, 0.3, px, py);
  EXPECT_GT(kit::draw::red_of(frame.at(px, py)), kit::draw::blue_of(frame.at(px, py)) + 40);  // depth: the near red atom
  // A larger window: the next frame has its size.
  kit::qt::window_widget(0)->resize(600, 450);
  settle();
  const kit::draw::size z2 = gl::size_px(s);
  EXPECT_GT(z2.width, z.width);
  ASSERT_TRUE(gl::make_current(s));
  ex::draw_scene(z2.width, z2.height);
  gl::swap(s);
  EXPECT_EQ(gl::read_image(s).width, z2.width);
  gl::release(s);
  settle();
  EXPECT_NE(kit::qt::canvas_widget(0), nullptr);
  gui::close_window(0);
}

}  // namespace
