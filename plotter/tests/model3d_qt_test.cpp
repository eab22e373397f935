// Vexmira-2006's OpenGL 3D model on the Qt back end (off-screen, and on a
// real X server under Xvfb): five profiles on one grid opened as the model
// from the main window's command; the frames the window shows read back (the
// lit surface on its grey, then solid and unlit in the material's colour), a
// screenshot of the window, the wheel and a render command through the
// user's messages, and Exit giving the window back in its mode.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "kit/draw/draw.h"
#include "kit/gl/gl.h"
#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "plotter/orbst_3dmodel.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_main.h"
#include "plotter/tests/qt_start_in.h"
#include "plotter/orbst_win_root.h"
#include "text/command_line.h"

namespace {

namespace fs = std::filesystem;
namespace gui = kit::gui;
using namespace vexmira2006;
auto& g = orbst_param_global;

std::size_t count(const std::vector<std::uint8_t>& f, int r, int gg, int b) {
  std::size_t n = 0;
  for (std::size_t k = 0; k + 3 < f.size(); k += 4) n += f[k] == r && f[k + 1] == gg && f[k + 2] == b;
  return n;
}

// The window as the screen shows it (on an X server the kit reads the GL
// window's pixels from the screen).
bool screenshot(const std::string& path) {
  QCoreApplication::processEvents();
  return kit::qt::save_window_picture(0, path);
}

TEST(vexmira2006_model3d_qt, the_model_shown_turned_and_closed) {
  const fs::path dir = fs::temp_directory_path() / ("vexmira2006_model3d_qt_" + std::to_string(::getpid()));
  const std::string old = start_in(dir);
  for (int i = 1; i <= 5; ++i) {
    typebas& p = g.bas[i - 1];
    p = {};
    p.npts = 400;
    p.x.resize(400), p.y.resize(400);
    for (int k = 0; k < 400; ++k) {
      p.x[k] = 10 + 0.1f * k;
      p.y[k] = 100 + 900 * std::exp(-0.5f * std::pow((p.x[k] - 20 - i) / 1.5f, 2.0f));
    }
    p.has_x = p.has_y = p.use_y = true;
    p.xmin = 10, p.xmax = p.x[399], p.ymin = 100, p.ymax = 1000;
    p.scat_var = "2theta";
    g.add[i - 1] = {};
    g.add[i - 1].file_name = "run" + std::to_string(i) + ".dat";
    g.add[i - 1].profile_type = "DATA";
  }
  g.number_of_profiles = 5;
  plot_remake();
  ASSERT_EQ(g.plot_mode, "multi");

  std::vector<std::uint8_t> lit, solid;
  int step = 0;
  bool picture = false;
  const std::string shot = (dir / "model3d.png").string();
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [&] {
    if (!gui::waiting_for_input() || !orbst_3dmodel.surface) return;
    switch (step++) {
      case 0:
        EXPECT_EQ(gui::window(0)->spec.menu, menu_model3d);
        lit = kit::gl::read_rgba(orbst_3dmodel.surface);
        gui::user_mouse(0, gui::msg_kind::mouse_down, 4, 50, 50);   // the wheel away: one farther
        break;
      case 1:
        EXPECT_FLOAT_EQ(orbst_3dmodel.obs_distance, 21);
        gui::user_command(0, 40052);   // Solid / unlit
        break;
      case 2:
        solid = kit::gl::read_rgba(orbst_3dmodel.surface);
        picture = screenshot(shot);
        gui::user_command(0, 40041);   // Exit
        break;
      default:
        t->stop();
        t->deleteLater();
    }
  });
  t->start(10);
  g.message = {};
  g.message.kind = gui::msg_kind::command;
  g.message.v1 = 40022;
  ihand_winroot();   // returns when the model is closed

  EXPECT_EQ(gui::window(0)->spec.menu, menu_main);
  EXPECT_EQ(g.plot_mode, "multi");
  EXPECT_EQ(gui::window(0)->spec.toolbars, (std::vector<int>{toolbar_multi, toolbar_navigation}));
  ASSERT_FALSE(lit.empty());
  ASSERT_FALSE(solid.empty());
  EXPECT_GT(count(lit, 192, 192, 192), lit.size() / 4 / 4);    // the grey around the model
  EXPECT_GT(count(solid, 160, 50, 192), 5000u);                // the surface in its own colour, unlit
  EXPECT_LT(count(lit, 160, 50, 192), count(solid, 160, 50, 192) / 10);
  // The screenshot shows the model: grey around it, the surface in its colour.
  ASSERT_TRUE(picture);
  const auto im = kit::draw::load_image(shot);
  ASSERT_TRUE(im.has_value()) << kit::draw::image_error();
  std::size_t grey = 0, purple = 0;
  for (std::uint32_t p : im->pixels) {
    const int c = static_cast<int>(p & 0xFFFFFF), r = kit::draw::red_of(c), gg = kit::draw::green_of(c), b = kit::draw::blue_of(c);
    grey += r == 192 && gg == 192 && b == 192;
    purple += std::abs(r - 160) <= 2 && std::abs(gg - 50) <= 2 && std::abs(b - 192) <= 2;
  }
  EXPECT_GT(grey, im->pixels.size() / 4);
  EXPECT_GT(purple, 5000u);
  kit::qt::uninstall();
  kit::os::change_dir(old);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
