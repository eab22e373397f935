// vexmira_window_driver: Vexmira as a person's desktop runs it, on the Qt back
// end in a real window (the display of the environment), with the settings
// of the folder VEXMIRA names: the program's start-up, then a pattern file
// read and drawn until the window has painted it (open), a box dragged over
// a tenth of the pattern in the middle and the zoomed plot painted (zoom), and
// the whole pattern drawn again (whole), each `rounds` times. Prints the
// minima in milliseconds, as vexmira_window_bench reads them:
//
//   vexmira_window_driver <pattern file> <rounds>
//   -> "window open_ms A zoom_ms B whole_ms C points N"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "kit/draw/draw.h"
#include "window_driver.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_window_driver <pattern file> <rounds>\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[2]));
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  namespace d = kit::draw;
  const int win = vexmira::menu_module.main_window;
  double open = 1e30, zoom = 1e30, whole = 1e30;
  for (int r = 0; r < rounds; ++r) {
    // File > Open: the store emptied, the file read, the plot drawn and painted.
    auto t0 = std::chrono::steady_clock::now();
    p.nb_patterns = p.nb_patterns_shown = 0;
    vexmira::init_grad();
    if (!vexmira::shots::read_pattern(argv[1])) return 1;
    vexmira::drawing::dessin();
    kit::gui::pump();
    open = std::min(open, ms_since(t0));
    // A box over the middle tenth of the pattern, from the frame's top to
    // its bottom, as the mouse reports the drag.
    const float w = (p.plot_x_max - p.plot_x_min) / 10, a = p.plot_x_min + 4.5f * w;
    float x1 = 0, x2 = 0;
    vexmira::drawing::get_coord_pixel("X", a, x1);
    vexmira::drawing::get_coord_pixel("X", a + w, x2);
    const d::size s = d::target_size(d::window(win));
    kit::rw::mouse_event e;
    e.event = kit::rw::mouse_box_drag, e.win = win;
    e.left = static_cast<int>(x1 * s.width), e.right = static_cast<int>(x2 * s.width);
    e.top = static_cast<int>(p.frame_top * s.height) + 2, e.bottom = static_cast<int>(p.frame_bottom * s.height) - 2;
    t0 = std::chrono::steady_clock::now();
    vexmira::drawing::mouse_zoom(e);
    kit::gui::pump();
    zoom = std::min(zoom, ms_since(t0));
    if (!(p.plot_x_max - p.plot_x_min < 2 * w)) {
      std::fprintf(stderr, "vexmira_window_driver: the drag did not zoom (X %g to %g)\n", p.plot_x_min, p.plot_x_max);
      kit::qt::uninstall();
      return 1;
    }
    // Back to the whole pattern.
    t0 = std::chrono::steady_clock::now();
    vexmira::init_grad();
    vexmira::drawing::dessin();
    kit::gui::pump();
    whole = std::min(whole, ms_since(t0));
  }
  std::printf("window open_ms %.3f zoom_ms %.3f whole_ms %.3f points %d\n", open, zoom, whole, p.nombre_de_points(1));
  kit::qt::uninstall();
  return 0;
}
