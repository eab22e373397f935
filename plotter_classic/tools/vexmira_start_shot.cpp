// vexmira_start_shot: Vexmira's start-up as the program runs it, up to the main
// window with its start screen, then the window's picture as a PNG file
// instead of the event loop (the demo runs it off-screen).
//
//   vexmira_start_shot <picture.png>
//
// Exit status 1 when the picture cannot be written.
#include <cstdio>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexmira_start_shot <picture.png>\n");
    return 2;
  }
  const std::string path = argv[1];
  vexmira::shots::start(argc, argv);
  vexmira::introduction_proc(vexmira::menu_module.main_window);
  kit::gui::pump();
  const bool ok = kit::draw::save_png(kit::draw::pixels(kit::draw::window(vexmira::menu_module.main_window)), path);
  std::printf("vexmira: %s %s\n", ok ? "start screen in" : "cannot write", path.c_str());
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
