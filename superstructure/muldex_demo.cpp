// muldex_demo: Muldex in its window for the demo, with the user's lines
// scripted. `muldex_demo <code> <picture.png> [typed line...]` runs the job
// code.sat in the window "Muldex"; each time the program waits for a typed
// line the window is written to the picture, then the next scripted line (an
// empty one when none is left) is taken as typed. Exit status 1 when the
// picture cannot be written.
#include <string>
#include <vector>

#include "kit/qt/qt_start.h"
#include "superstructure/muldex_window.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::qt::install(argc, argv);
  if (argc < 3) return 2;
  const std::string code = argv[1], picture = argv[2];
  std::vector<std::string> typed(argv + 3, argv + argc);
  int win = 0;
  muldex_io io = muldex_window_io(&win);
  bool written = true;
  std::size_t next = 0;
  io.read_line = [&]() -> std::optional<std::string> {
    written = kit::qt::save_window_picture(win, picture);
    return next < typed.size() ? typed[next++] : std::string();
  };
  muldex_program(io, code);
  return written ? 0 : 1;
}
