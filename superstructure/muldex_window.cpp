/*
 * Joins the Muldex program to a scrolling window. The window is opened first, and its handle is
 * then bound into callbacks for showing and reading lines; file choice, clock, event handling and
 * error boxes go straight to the kit. The main function builds this set, passes it to the program
 * and returns the program's status.
 */
#include "superstructure/muldex_window.h"

#include "kit/gui/realwin.h"
#include "kit/os/os.h"

// The program's resources (resources/<program>/: its window icon).
const kit::res::embedded& muldex_resources();

muldex_io muldex_window_io(int* window_handle) {
  namespace rw = kit::rw;
  if (!kit::gui::started()) kit::gui::start(muldex_resources());  // its icon; the rest is built in code
  rw::initialize();
  rw::font_spec f;
  f.face = "Courier New";
  f.size = 9;
  rw::window_spec w;
  w.title = "Muldex";
  w.left = 0.1;
  w.top = 0.05;
  w.width = 0.6;
  w.height = 0.7;
  w.font = rw::select_font(f);
  w.scroll_text = true;
  const int win = rw::create_main_window(w);
  if (window_handle) *window_handle = win;
  muldex_io io;
  // The handle is captured by value, so this callback and the reader stay usable after the
  // function has returned.
  io.show = [win](std::string_view l) { rw::write_scroll_line(win, l); };
  io.read_line = [win] { return rw::read_scroll_line(win); };
  io.choose_file = [](std::string_view title, std::string_view dir, std::string_view name, std::string_view patterns) {
    return rw::get_open_file_name(title, dir, {rw::filter{std::string(name), std::string(patterns)}});
  };
  io.cpu_seconds = [] { return kit::os::cpu_seconds(); };
  io.keep_alive = [] { rw::keep_alive(); };
  io.error_box = [](std::string_view text) { rw::message_box(text, "Muldex", 16); };
  return io;
}

int muldex_window_main(std::string_view argument) {
  muldex_io io = muldex_window_io();
  return muldex_program(io, argument);
}
