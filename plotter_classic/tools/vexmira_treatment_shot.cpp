// vexmira_treatment_shot: Vexmira's start-up as the program runs it, one X,Y
// file read and drawn, then two menu commands through the dispatcher: the
// derivative ("&Derivative data", drawn over the pattern as the calculated
// curve) and the d space ("&d (Å)"); the window's picture as a PNG file.
//
//   vexmira_treatment_shot <pattern file> <treated.png>
//
// Exit status 1 when the file does not read, a command did not do its work
// or the picture cannot be written.
#include <cstdio>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_treatment_shot <pattern file> <treated.png>\n");
    return 2;
  }
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  namespace d = kit::draw;
  if (!vexmira::shots::read_pattern(argv[1])) return 1;
  p.command_line_loading = 0;
  // The file gives no wavelength: copper's, so that the d space asks nothing.
  if (p.longueur_d_onde(1) < 0.1f) p.longueur_d_onde(1) = 1.5406f;
  const int win = vexmira::menu_module.main_window;
  vexmira::general_status_bar();
  vexmira::drawing::dessin();
  vexmira::modification_menus();
  vexmira::rw_control(605);
  vexmira::rw_control(504);
  kit::gui::pump();
  const bool done = p.calc_pattern_flag == 1 && p.x_space == 3 && p.nombre_de_points(2) == p.nombre_de_points(1) - 1;
  const bool ok = d::save_png(d::pixels(d::window(win)), argv[2]);
  std::printf("vexmira: derivative of %d points drawn in d space, X %g to %g (%s)\n", p.nombre_de_points(1),
              p.plot_x_min, p.plot_x_max, p.x_legend.trimmed().data());
  kit::qt::uninstall();
  return ok && done ? 0 : 1;
}
