// vexmira_open_shot: Vexmira started on Qt with a file and its format on the
// command line, as `vexmira <file> <format>` starts: the settings, the
// command-line read, the main window and the plot, then instead of the event
// loop a line of what was read (the open tests run it off-screen).
//
//   vexmira_open_shot [--answer <text>] <file> <format> <points> [<picture.png>]
//
// Exit status 1 when the file is missing or does not read into a pattern of that many points
// or the picture cannot be written. With --answer, the read is to show one box
// holding <text>: it is answered OK as a person does, and a read without that
// box fails; without it, a box would wait (the tests' timeout fails them).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  std::string answer;
  if (argc >= 3 && std::string(argv[1]) == "--answer") {
    answer = argv[2];
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: vexmira_open_shot [--answer <text>] <file> <format> <points> [<picture.png>]\n");
    return 2;
  }
  // A missing file would stop the read at a box nobody answers: say so at once.
  std::error_code ec;
  if (!std::filesystem::exists(argv[1], ec)) {
    std::fprintf(stderr, "vexmira_open_shot: no file %s (for the shared data: ../shared beside the project)\n",
                 argv[1]);
    return 1;
  }
  const int want = std::atoi(argv[3]);
  // The program sees the file and the format as its two arguments.
  char* program_args[] = {argv[0], argv[1], argv[2], nullptr};
  init_command_line(3, program_args);
  kit::os::init(3, program_args);
  kit::qt::install(argc, argv);
  if (!answer.empty()) kit::qt::demo::drive({[&] { return kit::qt::demo::answer_box(answer, 1); }});
  auto& p = vexmira::vexmira_params;
  vexmira::initialize_realwin();
  vexmira::read_dimensions();
  vexmira::allocate_arrays();
  vexmira::allocate_tmp_arrays();
  vexmira::init_param();
  vexmira::read_vexmira_set(1);
  vexmira::definition_couleurs();
  // The read ends in the message loop: asked to end at once, it returns.
  kit::rw::quit();
  vexmira::ligne_commande();  // reads the file, shows the window, draws
  kit::gui::pump();
  const int points = p.nb_patterns >= 1 ? p.nombre_de_points(1) : 0;
  bool ok = p.command_line_loading == 1 && p.read_ok == 1 && points == want;
  if (!answer.empty() && !kit::qt::demo::done()) {
    std::printf("vexmira: no box holding \"%s\" was shown\n", answer.c_str());
    ok = false;
  }
  std::printf("vexmira: %s as format %s: %d pattern(s), %d points in the first", argv[1], argv[2], p.nb_patterns,
              points);
  if (points > 0) std::printf(", X %g to %g", p.X(1, 1), p.X(points, 1));
  std::printf("\n");
  if (ok && argc == 5) {
    ok = kit::draw::save_png(kit::draw::pixels(kit::draw::window(vexmira::menu_module.main_window)), argv[4]);
    if (!ok) std::printf("vexmira: cannot write %s\n", argv[4]);
  }
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
