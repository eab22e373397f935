// Vistalon on the Qt back end, off-screen: the program starts on a scene,
// the drawing field fills the control panel, a drag on it turns the view,
// Save writes the view, Exit ends the run; the dialogs keep the kit's layout
// rules.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "kit/gl/gl.h"
#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "kit/tests/qt_layout_rules.h"
#include "viewer/glimor_display.h"
#include "viewer/wvistalon.h"

namespace fs = std::filesystem;
namespace gui = kit::gui;
namespace wv = wvistalon;

namespace {
int g_argc = 1;
char g_arg0[] = "vistalon_qt_tests";
char* g_argv[] = {g_arg0, nullptr};
fs::path g_dir;
int g_frames_at_start = 0;
int g_field_height = 0, g_panel_height = 0;

void act() {
  g_frames_at_start = wv::frames;
  const kit::draw::size z = kit::gl::size_px(glimor_display::current_surface);
  const int x = z.width / 2, y = z.height / 2;
  g_field_height = z.height;
  g_panel_height = kit::qt::window_widget(0)->centralWidget()->height();
  gui::user_field_mouse(101, 1001, gui::msg_kind::mouse_down, 1, x, y);
  for (int i = 1; i <= 5; ++i) gui::user_field_mouse(101, 1001, gui::msg_kind::mouse_move, 0, x + 4 * i, y - 2 * i);
  gui::user_field_mouse(101, 1001, gui::msg_kind::mouse_up, 1, x + 20, y - 10);
  gui::user_command(0, 40004);  // Save: the view is written, Exit has nothing to ask
  gui::user_command(0, 40007);
}
}  // namespace

TEST(vistalon_qt, starts_on_a_scene_and_a_drag_turns_it) {
  g_dir = fs::temp_directory_path() / ("vistalon_qt_" + std::to_string(::getpid()));
  fs::create_directories(g_dir);
  const fs::path scene = g_dir / "s.zvt";
  std::ofstream(scene) << "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0.5 0.5 0.5 RADIUS 1\n";
  kit::qt::install(g_argc, g_argv);
  wv::scene_file_name = scene.string();
  wv::view_quaternion = {1, 0, 0, 0};
  wv::after_start = act;
  EXPECT_EQ(wv::vistalon_program(), 0);
  wv::after_start = nullptr;
  EXPECT_GT(wv::frames, g_frames_at_start + 5) << "a frame per mouse message";
  EXPECT_GT(g_field_height, g_panel_height / 2) << "the drawing field fills the panel";
  EXPECT_GT(std::fabs(wv::view_quaternion[1]) + std::fabs(wv::view_quaternion[2]), 0.01f);
  std::ifstream in(scene);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.substr(0, 3), "BKG") << "saved";
  kit::qt::uninstall();
  fs::remove_all(g_dir);
}

const kit::res::embedded& vistalon_resources();

// Every dialog the program loads, and its tab pages, by the kit's layout
// rules; each fits a 1280 x 1024 screen unscrolled.
TEST(vistalon_qt_layout, the_dialogs_keep_the_kits_layout_rules) {
  kit::qt::install(g_argc, g_argv);
  ASSERT_TRUE(gui::start(vistalon_resources())) << gui::start_error();
  for (int id : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 119, 120})
    kit::qt_layout::check_dialog(id, kit::qt_layout::big_screen(), true);
  // Every tool-bar button has its picture in its bar's strip; the start-up
  // picture is one.
  for (int bar : {30102, 30101}) {
    const auto& tb = gui::resources().toolbars.at(bar);
    QImage strip;
    ASSERT_TRUE(strip.loadFromData(gui::resources().bitmaps.at(tb.strip).bytes.data(),
                                   static_cast<int>(gui::resources().bitmaps.at(tb.strip).bytes.size())));
    int n = 0;
    for (const auto& b : tb.buttons)
      if (!b.separator) EXPECT_EQ(b.image, n++) << "command " << b.id;
    EXPECT_EQ(strip.width(), 16 * n);
    EXPECT_EQ(strip.height(), 16);
  }
  QImage splash;
  EXPECT_TRUE(splash.loadFromData(gui::resources().bitmaps.at(1199).bytes.data(),
                                  static_cast<int>(gui::resources().bitmaps.at(1199).bytes.size())));
  gui::stop();
  kit::qt::uninstall();
}
