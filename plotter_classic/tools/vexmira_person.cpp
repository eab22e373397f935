// vexmira_person: Vexmira as a person uses it on the Qt back end. The program
// starts with its own loop; the user opens a pattern file from the File menu
// (the format dialog, then the file chooser), the pattern is drawn, the user
// drags a box around the strongest peak and the plot zooms to it; then the
// loop ends. Writes the window after the open and
// after the zoom.
//
//   vexmira_person <pattern file> <opened.png> <zoomed.png>
//
// Exit status 0 when every step was done and the zoom narrowed the window.
#include <cstdio>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/backend.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vexmira_person <pattern file> <opened.png> <zoomed.png>\n");
    return 2;
  }
  init_command_line(1, argv);
  kit::os::init(1, argv);
  kit::qt::install(argc, argv);
  namespace demo = kit::qt::demo;
  auto& p = vexmira::vexmira_params;
  const std::string file = argv[1], opened = argv[2], zoomed = argv[3];
  const int dlg = kit::rw::first_dialog_id;
  float wide = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
  demo::drive({
      [] { return demo::window_shown(0); },
      [dlg, polls = 0]() mutable {
        // File > Open pattern file, given again when a busy start-up let
        // the first go by (every 2 s) until the format dialog shows.
        if (demo::dialog_shown(dlg)) return true;
        if (polls++ % 40 == 0) demo::command(101);
        return false;
      },
      [dlg] {
        demo::button(dlg, 1);   // the first format: X,Y data
        return true;
      },
      [&file] { return demo::answer_file(file); },
      // The pattern read and drawn: the program waits for input again (the
      // count of patterns goes up when the read begins, and the steps also
      // run inside the read's own pumps).
      [&] { return p.nb_patterns == 1 && demo::window_shown(0) && kit::gui::waiting_for_input(); },
      [&] {
        if (!kit::gui::waiting_for_input()) return false;
        wide = p.plot_x_max - p.plot_x_min;
        std::fprintf(stderr, "person: opened, X %g to %g\n", p.plot_x_min, p.plot_x_max);
        return demo::save_window(0, opened);
      },
      [&, polls = 0, tries = 0]() mutable {
        // A box from just left of the strongest peak to just right of it,
        // from above the peak to the frame's bottom, dragged while the
        // program waits for input with its zoom procedure on the window
        // (a person's drag during drawing is dropped). Given again every
        // 3 s until the plot zooms; each go is told on the error stream.
        if (p.plot_x_max - p.plot_x_min < 0.5f * wide) return demo::window_shown(0);
        if (polls++ % 60 != 0) return false;
        const int w = vexmira::menu_module.main_window;
        const int mask = kit::rw::captured_mouse(w);
        if (!kit::gui::waiting_for_input() || (mask & kit::rw::mouse_box_drag) == 0 ||
            !kit::gui::messages_enabled(kit::gui::msg_kind::mouse_move) ||
            !kit::gui::messages_enabled(kit::gui::msg_kind::mouse_up)) {
          std::fprintf(stderr, "person: not ready for the drag (waiting %d, mouse mask %d)\n",
                       kit::gui::waiting_for_input() ? 1 : 0, mask);
          polls = 1;  // looked at again at the next poll
          return false;
        }
        int peak = 1;
        for (int i = 1; i <= p.nombre_de_points(1); ++i)
          if (p.Y(i, 1) > p.Y(peak, 1)) peak = i;
        float x1 = 0, x2 = 0, y1 = 0;
        vexmira::drawing::get_coord_pixel("X", p.X(peak, 1) - 1.5f, x1);
        vexmira::drawing::get_coord_pixel("X", p.X(peak, 1) + 1.5f, x2);
        vexmira::drawing::get_coord_pixel("Y", p.Y(peak, 1) * 1.05f, y1);
        const auto s = kit::draw::target_size(kit::draw::window(w));
        left = static_cast<int>(x1 * s.width), right = static_cast<int>(x2 * s.width);
        top = static_cast<int>(y1 * s.height), bottom = static_cast<int>(p.frame_bottom * s.height);
        std::fprintf(stderr, "person: drag %d on a %dx%d picture, box (%d,%d)-(%d,%d), X %g to %g\n", ++tries,
                     s.width, s.height, left, top, right, bottom, p.plot_x_min, p.plot_x_max);
        kit::gui::user_mouse(w, kit::gui::msg_kind::mouse_down, 1, left, top);
        for (int k = 1; k <= 4; ++k)
          kit::gui::user_mouse(w, kit::gui::msg_kind::mouse_move, 1, left + (right - left) * k / 4,
                               top + (bottom - top) * k / 4);
        kit::gui::user_mouse(w, kit::gui::msg_kind::mouse_up, 1, right, bottom);
        return false;
      },
      [&] { return demo::save_window(0, zoomed); },
      [] {
        // The loop ends at its next message: a move of the mouse.
        kit::rw::quit();
        kit::gui::user_mouse(vexmira::menu_module.main_window, kit::gui::msg_kind::mouse_move, 0, 10, 10);
        return true;
      },
  });
  try {
    vexmira::main_program();
  } catch (...) {
  }
  std::printf("vexmira: %s opened and zoomed by a box (%d,%d)-(%d,%d) to X %g to %g\n", file.c_str(), left, top, right,
              bottom, p.plot_x_min, p.plot_x_max);
  const bool ok = demo::done();
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
