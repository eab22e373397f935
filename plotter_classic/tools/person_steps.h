// The steps of a person using Vexmira on the Qt back end, shared by the
// person programs: each step is told on the error stream ("person: ...") when
// it begins, so that a run that stops says where; the mouse is used only
// while the program waits for input with the procedure of the mode on the
// main window, and every step waits for a state, never for a time.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_demo.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/startup.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "text/command_line.h"

namespace vexmira::person {

namespace demo = kit::qt::demo;

inline void say_list(const char* head, const char* format, std::va_list a) {
  std::fputs(head, stderr);
  std::vfprintf(stderr, format, a);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
inline void say(const char* format, ...) {
  std::va_list a;
  va_start(a, format);
  say_list("person: ", format, a);
  va_end(a);
}

// A step told once, when it is first polled.
inline demo::step told(std::string what, demo::step s) {
  return [what = std::move(what), s = std::move(s), first = true]() mutable {
    if (first) say("%s", what.c_str());
    first = false;
    return s();
  };
}

// A check of a step's effect: a wrong one ends the run at once (status 1)
// with the reason, as the driver ends it at a step not reached in time.
inline bool expect(bool ok, const char* format, ...) {
  if (ok) return true;
  std::va_list a;
  va_start(a, format);
  say_list("person: WRONG: ", format, a);
  va_end(a);
  std::_Exit(1);
}

inline int main_window() { return menu_module.main_window; }

// The program waits for input and the main window's mouse procedure takes
// the events of `mask`.
inline bool ready(int mask) {
  return kit::gui::waiting_for_input() && (kit::rw::captured_mouse(main_window()) & mask) == mask;
}

// The main window's pixel of a point in data units.
inline std::pair<int, int> pixel(float x, float y) {
  float fx = 0, fy = 0;
  drawing::get_coord_pixel("X", x, fx);
  drawing::get_coord_pixel("Y", y, fy);
  const auto s = kit::draw::target_size(kit::draw::window(main_window()));
  return {static_cast<int>(fx * s.width), static_cast<int>(fy * s.height)};
}

// A click of a button (1 left, 3 right) at a pixel of the main window, and
// at a point in data units.
inline void click_pixel(std::pair<int, int> at, int button) {
  kit::gui::user_mouse(main_window(), kit::gui::msg_kind::mouse_down, button, at.first, at.second);
  kit::gui::user_mouse(main_window(), kit::gui::msg_kind::mouse_up, button, at.first, at.second);
}
inline void click(float x, float y, int button) { click_pixel(pixel(x, y), button); }

// A click repeated until `done` holds: given only while the mode's procedure
// waits for it, then looked at again after ten polls (a click the program
// dropped, as it drops a person's click while it draws, is given again).
// The pixel is looked up when the click is given (the pattern read by then).
inline demo::step click_until(std::string what, std::function<std::pair<int, int>()> at, int button,
                              std::function<bool()> done) {
  return told(std::move(what), [=, polls = 0]() mutable {
    if (done()) return true;
    if (polls++ % 10 != 0) return false;
    if (!ready(button == 1 ? kit::rw::mouse_left_click : kit::rw::mouse_right_click)) {
      polls = 1;
      return false;
    }
    click_pixel(at(), button);
    return false;
  });
}
// A left click at a point of the pattern: X, and Y as the pattern has it there.
inline demo::step left_click_until(std::string what, float x, std::function<float()> y, std::function<bool()> done) {
  return click_until(std::move(what), [x, y] { return pixel(x, y()); }, 1, std::move(done));
}
// A right click in the middle of the frame.
inline demo::step right_click_until(std::string what, std::function<bool()> done) {
  return click_until(
      std::move(what),
      [] {
        const auto& p = vexmira_params;
        const auto s = kit::draw::target_size(kit::draw::window(main_window()));
        return std::pair<int, int>{static_cast<int>(0.5f * (p.frame_left + p.frame_right) * s.width),
                                   static_cast<int>(0.5f * (p.frame_top + p.frame_bottom) * s.height)};
      },
      3, std::move(done));
}

// A menu command given when the program waits, and again every 2 s until
// `done` holds (a command that comes while the program works is dropped).
inline demo::step command_until(std::string what, int cmd, std::function<bool()> done) {
  return told(std::move(what), [=, polls = 0]() mutable {
    if (done()) return true;
    if (polls++ % 40 != 0) return false;
    if (!kit::gui::waiting_for_input()) {
      polls = 1;
      return false;
    }
    demo::command(cmd);
    return false;
  });
}

// The program waits for input again after a step's work.
inline demo::step idle(std::string what, std::function<bool()> also = [] { return true; }) {
  return told(std::move(what), [also] { return kit::gui::waiting_for_input() && demo::window_shown(0) && also(); });
}

// The program's start on the Qt back end, before its main procedure.
inline void start(int argc, char** argv) {
  init_command_line(1, argv);
  kit::os::init(1, argv);
  kit::qt::install(argc, argv);
}

// File > Open pattern file, X,Y data, the file chosen (then the read begins).
inline std::vector<demo::step> open_pattern(const std::string& file) {
  const int dlg = kit::rw::first_dialog_id;
  return {
      told("the main window", [] { return demo::window_shown(0); }),
      command_until("File > Open pattern file", 101, [dlg] { return demo::dialog_shown(dlg); }),
      told("the format dialog: X,Y data", [dlg] {
        demo::button(dlg, 1);
        return true;
      }),
      told("the file chooser", [file] { return demo::answer_file(file); }),
  };
}

// The program's own loop runs the steps; true when every one was done.
inline bool run() {
  try {
    main_program();
  } catch (...) {
  }
  return demo::done();
}

// The loop ends at its next message: a move of the mouse.
inline demo::step quit() {
  return told("quit", [] {
    kit::rw::quit();
    kit::gui::user_mouse(main_window(), kit::gui::msg_kind::mouse_move, 0, 10, 10);
    return true;
  });
}

}  // namespace vexmira::person
