// Kelvarox: the window front end of the bond-valence program Kelvaro.
// `kelvarox [job file]`: the job (.zkf), with or without a folder.
#include <string>
#include <vector>

#include "bond_gui/kelvarox.h"
#include "kit/os/os.h"
#include "text/command_line.h"
#ifdef KELVAROX_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef KELVAROX_QT
  kit::qt::install(argc, argv);
#endif
  std::vector<std::string> args;
  if (kit::os::arg_count() >= 1) args.push_back(kit::os::arg(1));
  return kelvaro_procedures::kelvarox_program(args);
}
