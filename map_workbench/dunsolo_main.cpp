// Dunsolo, the Fourier-map workbench: builds and edits Fourier jobs, runs
// Dunsil on them and shows the maps. `dunsolo [file]`: a control file (.inp)
// is run through Dunsil, a map (.bin, .asc, .map) is shown.
#include "kit/os/os.h"
#include "map_workbench/dunsolo.h"
#include "text/command_line.h"
#ifdef DUNSOLO_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef DUNSOLO_QT
  kit::qt::install(argc, argv);
#endif
  return dunsolo::run_dunsolo(kit::os::arg(1));
}
