// Seraphy: indexing of a powder pattern by zones of the reciprocal lattice.
// Reads SERAPHY_INP.DAT of the current folder and writes SERAPHY_SUM.LST,
// SERAPHY_DOC.LST and SERAPHY_OUT.LST beside it; the window shows progress.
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
  return seraphy::seraphy_window_main(".");
}
