// Seraphy: indexing of a powder pattern by zones of the reciprocal lattice.
// `seraphy [folder]` reads SERAPHY_INP.DAT of the folder (the current one by
// default) and writes SERAPHY_SUM.LST,
// SERAPHY_DOC.LST and SERAPHY_OUT.LST beside it; the window shows progress.
#include <string>

#include "base/fixed_text.h"
#include "indexing/zones/seraphy_window.h"
#include "text/command_line.h"
#ifdef SERAPHY_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
#ifdef SERAPHY_QT
  kit::qt::install(argc, argv);
#endif
  // `seraphy [folder]`: the folder of SERAPHY_INP.DAT, the current one by default.
  std::string dir = ".";
  if (command_argument_count() >= 1) {
    text<1024> arg;
    int length = 0, status = 0;
    get_command_argument(1, arg, &length, &status);
    if (!arg.trimmed().empty()) dir = std::string(arg.trimmed());
  }
  return seraphy::seraphy_window_main(dir);
}
