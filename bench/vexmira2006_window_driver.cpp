// vexmira2006_window_driver: Vexmira-2006 as a person's desktop runs it, on
// the Qt back end in a real window (the display of the environment), with the
// settings of the suite folder QUORVEL names: the program's start-up, then a
// pattern file of X Y columns read as its data-file reader reads it and drawn
// until the window has painted it (open), a left drag over a tenth of the
// plot in the middle as the mouse gives it and the zoomed plot painted
// (zoom), and the whole pattern drawn again (whole), each `rounds` times.
// Prints the minima in milliseconds, as vexmira_window_bench reads them:
//
//   vexmira2006_window_driver <pattern file> <rounds>
//   -> "window open_ms A zoom_ms B whole_ms C points N"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window_driver.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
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
  auto& g = vexmira2006::orbst_param_global;
  vexmira2006::startup();
  kit::gui::pump();
  vexmira2006::typebas& b = g.bas[0];
  const std::string path = argv[1];
  double open = 1e30, zoom = 1e30, whole = 1e30;
  const auto mouse = [&](kit::gui::msg_kind k, int button, double fx, double fy) {
    const kit::gui::window_rec* w = kit::gui::window(0);
    const int wd = w != nullptr ? w->client.width : 800, ht = w != nullptr ? w->client.height : 600;
    g.message = {};
    g.message.kind = k;
    g.message.v1 = button;
    g.message.px = static_cast<int>(fx * wd);
    g.message.py = static_cast<int>(fy * ht);
    vexmira2006::mousemovement_normal();
  };
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    read_pattern_one(path, b, "XYSIGMA");
    if (diffpatt_error) {
      std::fprintf(stderr, "vexmira2006_window_driver: %s\n", diffpatt_message.str().c_str());
      kit::qt::uninstall();
      return 1;
    }
    purge_diffraction_pattern(b, "DATA");
    g.add[0] = {};
    g.add[0].file_name = path.substr(path.find_last_of('/') + 1);
    g.add[0].profile_type = "DATA";
    g.add[0].format_label = "XYSIGMA";
    g.number_of_profiles = 1;
    vexmira2006::plot_remake();
    kit::gui::pump();
    open = std::min(open, ms_since(t0));
    // A left drag over the middle tenth of the window, top to bottom.
    t0 = std::chrono::steady_clock::now();
    mouse(kit::gui::msg_kind::mouse_down, 1, 0.45, 0.2);
    mouse(kit::gui::msg_kind::mouse_move, 0, 0.5, 0.5);
    mouse(kit::gui::msg_kind::mouse_move, 0, 0.55, 0.8);
    const float wide = vexmira2006::win_xmax - vexmira2006::win_xmin;
    mouse(kit::gui::msg_kind::mouse_up, 1, 0.55, 0.8);
    kit::gui::pump();
    zoom = std::min(zoom, ms_since(t0));
    if (!(vexmira2006::win_xmax - vexmira2006::win_xmin < 0.5f * wide)) {
      std::fprintf(stderr, "vexmira2006_window_driver: the drag did not zoom\n");
      kit::qt::uninstall();
      return 1;
    }
    t0 = std::chrono::steady_clock::now();
    vexmira2006::plot_remake();
    kit::gui::pump();
    whole = std::min(whole, ms_since(t0));
  }
  std::printf("window open_ms %.3f zoom_ms %.3f whole_ms %.3f points %d\n", open, zoom, whole, b.npts);
  kit::qt::uninstall();
  return 0;
}
