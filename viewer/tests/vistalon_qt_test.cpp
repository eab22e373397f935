// Vistalon on the Qt back end, off-screen: the program starts on a scene,
// a drag on the drawing field turns the view, a picture of the field is
// written, Exit ends the run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "kit/gl/gl.h"
#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_start.h"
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

void act() {
  g_frames_at_start = wv::frames;
  const kit::draw::size z = kit::gl::size_px(glimor_display::current_surface);
  const int x = z.width / 2, y = z.height / 2;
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
  EXPECT_GT(std::fabs(wv::view_quaternion[1]) + std::fabs(wv::view_quaternion[2]), 0.01f);
  std::ifstream in(scene);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.substr(0, 3), "BKG") << "saved";
  kit::qt::uninstall();
  fs::remove_all(g_dir);
}
