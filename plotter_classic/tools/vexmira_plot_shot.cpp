// vexmira_plot_shot: Vexmira's start-up as the program runs it, one X,Y file
// read into the store and drawn in the main window, then the window's
// picture as a PNG file, the same redraw as a PostScript page, and the plot
// after a box zoom on the strongest peak dragged with the mouse (the demo
// runs it off-screen).
//
//   vexmira_plot_shot <pattern file> <plot.png> <plot.ps> <zoom.png>
//
// Exit status 1 when the file does not read or a picture cannot be written.
#include <cstdio>
#include <string>

#include "kit/draw/draw.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vexmira_plot_shot <pattern file> <plot.png> <plot.ps> <zoom.png>\n");
    return 2;
  }
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  namespace d = kit::draw;
  if (!vexmira::shots::read_pattern(argv[1])) return 1;
  const int win = vexmira::menu_module.main_window;
  vexmira::general_status_bar();
  vexmira::show_status_bar();
  vexmira::drawing::dessin();
  kit::gui::pump();
  bool ok = d::save_png(d::pixels(d::window(win)), argv[2]);
  std::printf("vexmira: %d points of %s drawn, X %g to %g\n", p.nombre_de_points(1), argv[1], p.plot_x_min,
              p.plot_x_max);
  if (kit::hardcopy::begin(kit::hardcopy::driver::postscript, argv[3])) {
    vexmira::drawing::dessin();
    ok = kit::hardcopy::end() && ok;
  } else {
    ok = false;
  }
  // A box from just left of the strongest peak to just right of it, from the
  // frame's bottom to above the peak, as the mouse reports it.
  int top = 1;
  for (int i = 1; i <= p.nombre_de_points(1); ++i)
    if (p.Y(i, 1) > p.Y(top, 1)) top = i;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  vexmira::drawing::get_coord_pixel("X", p.X(top, 1) - 1.5f, x1);
  vexmira::drawing::get_coord_pixel("X", p.X(top, 1) + 1.5f, x2);
  vexmira::drawing::get_coord_pixel("Y", p.Y(top, 1) * 1.05f, y1);
  y2 = p.frame_bottom;
  const d::size s = d::target_size(d::window(win));
  kit::rw::mouse_event e;
  e.event = kit::rw::mouse_box_drag, e.win = win;
  e.left = static_cast<int>(x1 * s.width), e.right = static_cast<int>(x2 * s.width);
  e.top = static_cast<int>(y1 * s.height), e.bottom = static_cast<int>(y2 * s.height);
  vexmira::drawing::mouse_zoom(e);
  kit::rw::mouse_event m;
  m.event = kit::rw::mouse_move, m.win = win;
  m.x1 = (e.left + e.right) / 2, m.y1 = (e.top + e.bottom) / 2;
  vexmira::drawing::mouse_zoom(m);
  kit::gui::pump();
  ok = d::save_png(d::pixels(d::window(win)), argv[4]) && ok;
  std::printf("vexmira: zoomed to X %g to %g, Y %g to %g; %s\n", p.plot_x_min, p.plot_x_max, p.plot_y_min,
              p.plot_y_max, vexmira::menu_module.status_fields[4].text.c_str());
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
