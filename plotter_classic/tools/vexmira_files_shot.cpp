// vexmira_files_shot: Vexmira's start-up as the program runs it, one X,Y file
// read and drawn, the plot saved as the plot description file the program
// writes when it quits (last.vzf in the installation folder), then that file
// opened again as the open command reads it (the demo runs it off-screen).
//
//   vexmira_files_shot <pattern file>
//
// Exit status 1 when the file does not read, or the plot file is not written
// or does not read back with the same points.
#include <cstdio>
#include <string>

#include "kit/gui/gui.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexmira_files_shot <pattern file>\n");
    return 2;
  }
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  if (!vexmira::shots::read_pattern(argv[1])) return 1;
  vexmira::drawing::dessin();
  kit::gui::pump();
  const int points = p.nombre_de_points(1);
  const float first = p.X(1, 1), last = p.X(points, 1);
  vexmira::exports::save_as_vzf("last");
  const std::string file = vexmira::macros::join_path(p.vexmira_directory.trimmed(), "last.vzf");
  vexmira::reinitialisation();
  p.plot_file_name = file;
  vexmira::exports::lecture_fichier_vzf("VZF");
  const bool ok = p.read_ok == 1 && p.nb_patterns == 1 && p.nombre_de_points(1) == points && p.X(1, 1) == first &&
                  p.X(points, 1) == last;
  std::printf("vexmira: %s written and read again: %d pattern of %d points, X %g to %g\n", file.c_str(), p.nb_patterns,
              p.nombre_de_points(1), p.X(1, 1), p.X(p.nombre_de_points(1), 1));
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
