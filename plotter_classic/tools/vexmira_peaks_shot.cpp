// vexmira_peaks_shot: Vexmira on the Qt back end with its own message loop,
// one X,Y file read and drawn; the user picks Points Selection > Automatic
// peak search, accepts the thresholds, acknowledges the count of peaks found,
// and the window with the peaks drawn over the pattern is written as a PNG.
//
//   vexmira_peaks_shot <pattern file> <peaks.png>
//
// Exit status 0 when the search found peaks and the picture was written.
#include <cstdio>
#include <string>

#include "kit/gui/backend.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_demo.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/tools/shot_start.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_peaks_shot <pattern file> <peaks.png>\n");
    return 2;
  }
  vexmira::shots::start(argc, argv);
  auto& p = vexmira::vexmira_params;
  if (!vexmira::shots::read_pattern(argv[1])) return 1;
  p.command_line_loading = 0;
  vexmira::general_status_bar();
  vexmira::drawing::dessin();
  vexmira::modification_menus();
  namespace demo = kit::qt::demo;
  const int dlg = kit::rw::first_dialog_id;
  const std::string png = argv[2];
  int found = 0;
  demo::drive({
      [] { return demo::window_shown(0); },
      [dlg, polls = 0]() mutable {
        // Points Selection > Automatic peak search, given again (every 2 s)
        // until its threshold dialog shows.
        if (demo::dialog_shown(dlg)) return true;
        if (polls++ % 40 == 0 && kit::gui::waiting_for_input()) demo::command(401);
        return false;
      },
      [dlg] {
        demo::button(dlg, 1);   // the thresholds as they are
        return true;
      },
      [] { return demo::answer_box("peaks have been found", 1); },
      [&] {
        found = p.peaks_searched != 0 ? p.nb_selected_points : 0;
        return kit::gui::waiting_for_input() && demo::save_window(0, png);
      },
      [] {
        // The loop ends at its next message: a move of the mouse.
        kit::rw::quit();
        kit::gui::user_mouse(vexmira::menu_module.main_window, kit::gui::msg_kind::mouse_move, 0, 10, 10);
        return true;
      },
  });
  kit::rw::loop();
  std::printf("vexmira: %d peaks found in %s\n", found, argv[1]);
  const bool ok = demo::done() && found > 0;
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
