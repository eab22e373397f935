// Muldex: finds the supercell (or the propagation vector) that explains
// superstructure peaks. `muldex [code]`: reads code.sat and writes code.sup;
// without a code a file chooser asks for the input.
#include "superstructure/muldex_window.h"
#include "text/command_line.h"
#ifdef MULDEX_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
#ifdef MULDEX_QT
  kit::qt::install(argc, argv);
#endif
  text<256> arg;
  int length = 0, status = 0;
  if (command_argument_count() >= 1) get_command_argument(1, arg, &length, &status);
  return muldex_window_main(arg.trimmed());
}
