// vexmira_window_driver: Vexmira as a person's desktop runs it, on the Qt back
// end in a real window (the display of the environment), with the settings
// of the folder VEXMIRA names and the program's own message loop: a pattern
// file read and drawn until its picture is on the screen (open); a box
// dragged with the mouse over a fifth of the pattern in the middle, the
// press, the moves and the release given to the window through Qt's event
// delivery, timed from the release to the end of the window's last paint
// once the zoomed plot is on the screen (zoom); the whole pattern drawn again
// until on the screen (whole); each `rounds` times. Prints the minima in
// milliseconds, as vexmira_window_bench reads them:
//
//   vexmira_window_driver <pattern file> <rounds>
//   -> "window open_ms A zoom_ms B whole_ms C points N"
//
// With VEXMIRA_WINDOW_PICTURES naming a folder, the plot's pixels of the
// first round are written there once each is on the screen (open.png,
// zoom.png, whole.png; and the whole window after the zoom, its tool bars
// with it, zoom_window.png), so two builds' pictures can be compared.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/tools/shot_start.h"
#include "window_driver.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_window_driver <pattern file> <rounds>\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[2]));
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  namespace d = kit::draw;
  namespace demo = kit::qt::demo;
  using demo::gui_mouse;
  const int win = vexmira::menu_module.main_window;
  double open = 1e30, zoom = 1e30, whole = 1e30;
  bool failed = false;
  std::chrono::steady_clock::time_point t0;
  float fifth = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
  // The program waits for the mouse with its box-drag procedure on the window.
  auto ready = [&] {
    const int mask = kit::rw::captured_mouse(win);
    return kit::gui::waiting_for_input() && (mask & kit::rw::mouse_box_drag) != 0 &&
           kit::gui::messages_enabled(kit::gui::msg_kind::mouse_up);
  };
  // The plot's pixels as the window's raster holds them, in the first round.
  const char* pictures = std::getenv("VEXMIRA_WINDOW_PICTURES");
  auto picture = [&](int round, const char* name) {
    if (pictures && round == 0 && !d::save_png(d::pixels(d::window(win)), std::string(pictures) + "/" + name)) failed = true;
  };
  std::vector<demo::step> steps;
  for (int r = 0; r < rounds; ++r) {
    steps.push_back([&, r] {
      // File > Open: the store emptied, the file read, the plot on the screen.
      t0 = std::chrono::steady_clock::now();
      p.nb_patterns = p.nb_patterns_shown = 0;
      vexmira::init_grad();
      if (!vexmira::shots::read_pattern(argv[1])) std::exit(1);
      vexmira::general_status_bar();
      vexmira::drawing::dessin();
      kit::gui::pump();
      demo::on_screen(win);
      open = std::min(open, ms_since(t0));
      picture(r, "open.png");
      return true;
    });
    steps.push_back([&] {
      if (!ready()) return false;
      // A box over the middle fifth of the pattern, from the frame's top to
      // its bottom: the press and the moves.
      fifth = (p.plot_x_max - p.plot_x_min) / 5;
      const float a = p.plot_x_min + 2 * fifth;
      float x1 = 0, x2 = 0;
      vexmira::drawing::get_coord_pixel("X", a, x1);
      vexmira::drawing::get_coord_pixel("X", a + fifth, x2);
      const d::size s = d::target_size(d::window(win));
      left = static_cast<int>(x1 * s.width), right = static_cast<int>(x2 * s.width);
      top = static_cast<int>(p.frame_top * s.height) + 2, bottom = static_cast<int>(p.frame_bottom * s.height) - 2;
      demo::mouse(win, gui_mouse::mouse_down, 1, left, top);
      for (int k = 1; k <= 4; ++k)
        demo::mouse(win, gui_mouse::mouse_move, 1, left + (right - left) * k / 4, top + (bottom - top) * k / 4);
      return true;
    });
    steps.push_back([&] {
      if (!kit::gui::waiting_for_input()) return false;
      // The release: the clock starts as the person lets the button go.
      demo::record_paints(win);
      t0 = std::chrono::steady_clock::now();
      demo::mouse(win, gui_mouse::mouse_up, 1, right, bottom);
      return true;
    });
    steps.push_back([&, r] {
      if (!kit::gui::waiting_for_input() || !(p.plot_x_max - p.plot_x_min < 2 * fifth)) return false;
      const double ms = ms_to_last_paint(win, t0, "vexmira_window_driver");
      if (ms < 0) failed = true;
      zoom = std::min(zoom, ms);
      picture(r, "zoom.png");
      if (pictures && r == 0 && !demo::save_window(win, std::string(pictures) + "/zoom_window.png")) failed = true;
      return true;
    });
    steps.push_back([&, r] {
      // Back to the whole pattern.
      t0 = std::chrono::steady_clock::now();
      vexmira::init_grad();
      vexmira::drawing::dessin();
      kit::gui::pump();
      demo::on_screen(win);
      whole = std::min(whole, ms_since(t0));
      picture(r, "whole.png");
      return true;
    });
  }
  steps.push_back([&] {
    // The loop ends at its next message: a move of the mouse.
    kit::rw::quit();
    kit::gui::user_mouse(win, kit::gui::msg_kind::mouse_move, 0, 10, 10);
    return true;
  });
  p.command_line_loading = 0;
  demo::drive(std::move(steps), 600000);
  kit::rw::loop();
  if (!demo::done() || failed) {
    std::fprintf(stderr, "vexmira_window_driver: the route did not end\n");
    kit::qt::uninstall();
    return 1;
  }
  std::printf("window open_ms %.3f zoom_ms %.3f whole_ms %.3f points %d\n", open, zoom, whole, p.nombre_de_points(1));
  kit::qt::uninstall();
  return 0;
}
