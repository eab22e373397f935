// Spagorn: the space-group checker. `spagorn [control file]`: the control file
// (".zkf" when the name has no dot) presets the dialog; each Run writes the
// report <code>.spg and its account in the Info Window.
#include "kit/os/os.h"
#include "sg_check/spagorn_param.h"
#include "text/command_line.h"
#ifdef SPAGORN_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef SPAGORN_QT
  kit::qt::install(argc, argv);
#endif
  return spagorn_param::spagorn_program();
}
