// Vexmira-2006, the newer plotter: `vexmira-2006 [job.prf]`.
#include "kit/os/os.h"
#include "plotter/orbst_main.h"
#include "text/command_line.h"
#ifdef VEXMIRA2006_QT
#include "kit/qt/qt_start.h"
#endif

// The command line is stored and the platform layer started before MAIN runs; its status is held
// while the Qt layer is removed.
int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef VEXMIRA2006_QT
  kit::qt::install(argc, argv);
#endif
  const int status = vexmira2006::MAIN();
#ifdef VEXMIRA2006_QT
  kit::qt::uninstall();
#endif
  return status;
}
