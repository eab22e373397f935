// Vexmira, the older plotter: `vexmira [file [format]]`, `vexmira last`,
// `vexmira commands.cmd`, `vexmira list.buf`.
#include "kit/os/os.h"
#include "plotter_classic/shell/startup.h"
#include "text/command_line.h"
#ifdef VEXMIRA_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef VEXMIRA_QT
  kit::qt::install(argc, argv);
#endif
  return vexmira::main_program();
}
