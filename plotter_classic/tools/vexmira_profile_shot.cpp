// vexmira_profile_shot: Vexmira's start-up as the program runs it, one .prf
// profile read (observed, calculated, difference and the reflection ticks)
// and drawn with the reflections' (hkl) labels on; the window's picture as a
// PNG file.
//
//   vexmira_profile_shot <profile.prf> <profile.png>
//
// Exit status 1 when the file does not read, no reflection was read or the
// picture cannot be written.
#include <cstdio>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_profile_shot <profile.prf> <profile.png>\n");
    return 2;
  }
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  namespace d = kit::draw;
  p.data_file_format = 101;
  p.data_file_name = argv[1];
  vexmira::readers::lecture_rietveld_file();
  if (p.read_ok != 1 || p.nombre_de_points(4) < 1) {
    std::fprintf(stderr, "vexmira: %s does not read as a profile with reflections\n", argv[1]);
    kit::qt::uninstall();
    return 1;
  }
  p.command_line_loading = 0;
  p.write_indices_reflexion = 1;
  p.display_indices.fill(1);
  const int win = vexmira::menu_module.main_window;
  vexmira::general_status_bar();
  vexmira::drawing::dessin();
  vexmira::modification_menus();
  kit::gui::pump();
  const bool ok = d::save_png(d::pixels(d::window(win)), argv[2]);
  std::printf("vexmira: profile of %d points, %d reflections, %d phases drawn, difference zero %g\n",
              p.nombre_de_points(1), p.nombre_de_points(4), p.nb_phases, p.difference_zero);
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
