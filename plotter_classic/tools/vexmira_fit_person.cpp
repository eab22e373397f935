// vexmira_fit_person: a person fits a peak with Vexmira on the Qt back end.
// The program starts with its own loop; the user opens a pattern file from
// the File menu, enters the fitting mode, clicks the two background points,
// the top of the strongest peak and a point of its flank at half height,
// ends the entry with the right button, presses OK in the parameter dialog
// and answers the boxes; the final plot is drawn. Writes the window after
// the fit.
//
//   vexmira_fit_person <pattern file> <fitted.png>
//
// Exit status 0 when every step was done and the fit left its plot.
#include <cstdio>
#include <string>

#include "kit/draw/draw.h"
#include "kit/gui/backend.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_demo.h"
#include "kit/qt/qt_start.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_fit_person <pattern file> <fitted.png>\n");
    return 2;
  }
  init_command_line(1, argv);
  kit::os::init(1, argv);
  kit::qt::install(argc, argv);
  namespace demo = kit::qt::demo;
  auto& p = vexmira::vexmira_params;
  const std::string file = argv[1], fitted = argv[2];
  const int dlg = kit::rw::first_dialog_id;
  int peak = 1;
  // The clicks in data units: background left and right, top, half height.
  float cx[4] = {}, cy[4] = {};
  int clicked = 0;
  auto ready = [](int event) {
    const int w = vexmira::menu_module.main_window;
    return kit::gui::waiting_for_input() && (kit::rw::captured_mouse(w) & event) != 0;
  };
  auto press = [](float x, float y, int button) {
    const int w = vexmira::menu_module.main_window;
    float fx = 0, fy = 0;
    vexmira::drawing::get_coord_pixel("X", x, fx);
    vexmira::drawing::get_coord_pixel("Y", y, fy);
    const auto s = kit::draw::target_size(kit::draw::window(w));
    const int px = static_cast<int>(fx * s.width), py = static_cast<int>(fy * s.height);
    kit::gui::user_mouse(w, kit::gui::msg_kind::mouse_down, button, px, py);
    kit::gui::user_mouse(w, kit::gui::msg_kind::mouse_up, button, px, py);
  };
  demo::drive(
      {
          [] { return demo::window_shown(0); },
          [dlg, polls = 0]() mutable {
            if (demo::dialog_shown(dlg)) return true;
            if (polls++ % 40 == 0) demo::command(101);
            return false;
          },
          [dlg] {
            demo::button(dlg, 1);  // X,Y data
            return true;
          },
          [&file] { return demo::answer_file(file); },
          // Read and drawn: the program waits for input again (the count goes
          // up when the read begins, and steps also run in the read's pumps).
          [&] { return p.nb_patterns == 1 && demo::window_shown(0) && kit::gui::waiting_for_input(); },
          [&] {
            // The fitting mode as the menu command enters it; no resolution
            // file is asked for.
            for (int i = 1; i <= p.nombre_de_points(1); ++i)
              if (p.Y(i, 1) > p.Y(peak, 1)) peak = i;
            const float xp = p.X(peak, 1), yp = p.Y(peak, 1);
            int l = peak, r = peak;
            while (l > 1 && p.X(l, 1) > xp - 0.5f) --l;
            while (r < p.nombre_de_points(1) && p.X(r, 1) < xp + 0.5f) ++r;
            int h = peak;
            const float half = 0.5f * (yp + 0.5f * (p.Y(l, 1) + p.Y(r, 1)));
            while (h < r && p.Y(h, 1) > half) ++h;
            cx[0] = p.X(l, 1), cy[0] = p.Y(l, 1);
            cx[1] = p.X(r, 1), cy[1] = p.Y(r, 1);
            cx[2] = xp, cy[2] = 0.98f * yp;  // just below the frame's top
            cx[3] = p.X(h, 1), cy[3] = half;
            p.irf_file = "none";
            p.fit_peak_count = p.click_count = 0;
            p.fit_entry_active = 1;
            vexmira::drawing::dessin();
            return true;
          },
          [&, polls = 0]() mutable {
            // Four left clicks, each while the program waits with the fit's
            // mouse procedure on the window.
            if (clicked == 4) return true;
            if (polls++ % 10 != 0 || !ready(kit::rw::mouse_left_click)) return false;
            if (p.click_count == clicked) {
              std::fprintf(stderr, "person: click %d at X %g Y %g\n", clicked + 1, cx[clicked], cy[clicked]);
              press(cx[clicked], cy[clicked], 1);
            } else {
              ++clicked;
            }
            return false;
          },
          [&, polls = 0]() mutable {
            if (p.fit_peak_count < 1) return false;
            if (polls++ % 10 != 0 || !ready(kit::rw::mouse_right_click)) return false;
            press(cx[2], cy[2], 3);  // the right button
            return true;
          },
          [dlg] { return demo::dialog_shown(dlg); },
          [dlg] {
            demo::button(dlg, 1);
            return true;
          },
          [&] {
            // "Continue ?" while it has not converged, then the convergence box.
            demo::answer_box("Continue ?", 1);
            return demo::answer_box("Convergence Reached", 1) || p.fit_done == 1;
          },
          [&] { return p.fit_done == 1 && p.fit_entry_active == 0 && demo::window_shown(0); },
          [&] { return demo::save_window(0, fitted); },
          [] {
            kit::rw::quit();
            kit::gui::user_mouse(vexmira::menu_module.main_window, kit::gui::msg_kind::mouse_move, 0, 10, 10);
            return true;
          },
      },
      180000);
  try {
    vexmira::main_program();
  } catch (...) {
  }
  std::printf("vexmira: %s, the peak at %g fitted: %d patterns on the plot\n", file.c_str(), cx[2], p.nb_patterns);
  const bool ok = demo::done();
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
