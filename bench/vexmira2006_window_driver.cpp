// vexmira2006_window_driver: Vexmira-2006 as a person's desktop runs it, on
// the Qt back end in a real window (the display of the environment), with the
// settings of the suite folder QUORVEL names and the program's own message
// loop: a pattern file of X Y columns read as its data-file reader reads it
// and drawn until its picture is on the screen (open); a left drag over a
// fifth of the plot in the middle, the press, the moves and the release given
// to the window through Qt's event delivery, timed from the release to the
// end of the window's last paint once the zoomed plot is on the screen
// (zoom); the whole pattern drawn again until on the screen (whole); each
// `rounds` times; then File > Exit. Prints the minima in milliseconds, as
// vexmira_window_bench reads them:
//
//   vexmira2006_window_driver <pattern file> <rounds>
//   -> "window open_ms A zoom_ms B whole_ms C points N"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window_driver.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "patterns/diffraction_patterns_mod.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_mousebehavior.h"
#include "plotter/orbst_param_global.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira2006_window_driver <pattern file> <rounds>\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[2]));
  init_command_line(1, argv);
  kit::os::init(1, argv);
  kit::qt::install(argc, argv);
  namespace demo = kit::qt::demo;
  using demo::gui_mouse;
  auto& g = vexmira2006::orbst_param_global;
  vexmira2006::startup();
  kit::gui::pump();
  vexmira2006::typebas& b = g.bas[0];
  const std::string path = argv[1];
  double open = 1e30, zoom = 1e30, whole = 1e30;
  bool failed = false;
  std::chrono::steady_clock::time_point t0;
  float wide = 0;
  auto at = [](double fx, double fy) {
    const kit::gui::window_rec* w = kit::gui::window(0);
    const int wd = w != nullptr ? w->client.width : 800, ht = w != nullptr ? w->client.height : 600;
    return std::pair<int, int>{static_cast<int>(fx * wd), static_cast<int>(fy * ht)};
  };
  std::vector<demo::step> steps;
  for (int r = 0; r < rounds; ++r) {
    steps.push_back([&] {
      if (!kit::gui::waiting_for_input()) return false;
      t0 = std::chrono::steady_clock::now();
      read_pattern_one(path, b, "XYSIGMA");
      if (diffpatt_error) {
        std::fprintf(stderr, "vexmira2006_window_driver: %s\n", diffpatt_message.str().c_str());
        std::_Exit(1);
      }
      purge_diffraction_pattern(b, "DATA");
      g.add[0] = {};
      g.add[0].file_name = path.substr(path.find_last_of('/') + 1);
      g.add[0].profile_type = "DATA";
      g.add[0].format_label = "XYSIGMA";
      g.number_of_profiles = 1;
      vexmira2006::plot_remake();
      kit::gui::pump();
      demo::on_screen(0);
      open = std::min(open, ms_since(t0));
      return true;
    });
    steps.push_back([&] {
      if (!kit::gui::waiting_for_input()) return false;
      // A left drag over the middle fifth of the window, top to bottom: the
      // press and the moves.
      wide = vexmira2006::win_xmax - vexmira2006::win_xmin;
      const auto [x0, y0] = at(0.4, 0.2);
      demo::mouse(0, gui_mouse::mouse_down, 1, x0, y0);
      for (int k = 1; k <= 4; ++k) {
        const auto [x, y] = at(0.4 + 0.05 * k, 0.2 + 0.15 * k);
        demo::mouse(0, gui_mouse::mouse_move, 1, x, y);
      }
      return true;
    });
    steps.push_back([&] {
      if (!kit::gui::waiting_for_input()) return false;
      demo::record_paints(0);
      t0 = std::chrono::steady_clock::now();
      const auto [x, y] = at(0.6, 0.8);
      demo::mouse(0, gui_mouse::mouse_up, 1, x, y);
      return true;
    });
    steps.push_back([&] {
      if (!kit::gui::waiting_for_input() || !(vexmira2006::win_xmax - vexmira2006::win_xmin < 0.5f * wide)) return false;
      const double ms = ms_to_last_paint(0, t0, "vexmira2006_window_driver");
      if (ms < 0) failed = true;
      zoom = std::min(zoom, ms);
      return true;
    });
    steps.push_back([&] {
      t0 = std::chrono::steady_clock::now();
      vexmira2006::plot_remake();
      kit::gui::pump();
      demo::on_screen(0);
      whole = std::min(whole, ms_since(t0));
      return true;
    });
  }
  // File > Exit, answered Yes.
  steps.push_back([] {
    if (!kit::gui::waiting_for_input()) return false;
    demo::command(40005);
    return true;
  });
  steps.push_back([] { return demo::answer_box("Are you sure?", 1); });
  demo::drive(std::move(steps), 600000);
  vexmira2006::message_loop();
  if (!demo::done() || failed) {
    std::fprintf(stderr, "vexmira2006_window_driver: the route did not end\n");
    kit::qt::uninstall();
    return 1;
  }
  std::printf("window open_ms %.3f zoom_ms %.3f whole_ms %.3f points %d\n", open, zoom, whole, b.npts);
  kit::qt::uninstall();
  return 0;
}
