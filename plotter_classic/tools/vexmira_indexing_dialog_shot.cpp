// vexmira_indexing_dialog_shot: Vexmira on the Qt back end with its own
// message loop, one X,Y file read and drawn; the user runs Points Selection >
// Automatic peak search, then Save points for Bextral, and looks at the
// dialog: it must lie on the screen with every control seen whole, nothing
// to scroll to. The dialog's picture goes to the PNG; the dialog is cancelled.
//
//   vexmira_indexing_dialog_shot <pattern file> <dialog.png>
//
// Exit status 0 when the dialog fits the screen.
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
    std::fprintf(stderr, "usage: vexmira_indexing_dialog_shot <pattern file> <dialog.png>\n");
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
  demo::dialog_view view;
  auto until_dialog = [dlg](int command) {
    return [dlg, command, polls = 0]() mutable {
      if (demo::dialog_shown(dlg)) return true;
      if (polls++ % 40 == 0 && kit::gui::waiting_for_input()) demo::command(command);
      return false;
    };
  };
  demo::drive({
      [] { return demo::window_shown(0); },
      until_dialog(401),
      [dlg] {
        demo::button(dlg, 1);   // the thresholds as they are
        return true;
      },
      [] { return demo::answer_box("peaks have been found", 1); },
      until_dialog(410),
      [&] {
        view = demo::dialog_on_screen(dlg);
        return demo::save_dialog(dlg, png);
      },
      [dlg] {
        demo::button(dlg, 2);
        return true;
      },
      [] {
        if (!kit::gui::waiting_for_input()) return false;
        kit::rw::quit();
        kit::gui::user_mouse(vexmira::menu_module.main_window, kit::gui::msg_kind::mouse_move, 0, 10, 10);
        return true;
      },
  });
  kit::rw::loop();
  std::printf("vexmira: the Bextral dialog %d x %d on a room of %d x %d, %zu controls not seen whole\n", view.width,
              view.height, view.room_width, view.room_height, view.unseen.size());
  for (int id : view.unseen) std::printf("  not seen whole: control %d\n", id);
  const bool fits = view.width > 0 && view.width <= view.room_width && view.height <= view.room_height &&
                    view.unseen.empty();
  const bool ok = demo::done() && fits;
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
