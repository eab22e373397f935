// Sorvanex: the window front end of the single-crystal data reduction.
// `sorvanex [control file]`: the control file (.red), with or without a folder.
#include <string>
#include <vector>

#include "kit/os/os.h"
#include "reduction/data_proc.h"
#include "text/command_line.h"
#ifdef SORVANEX_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef SORVANEX_QT
  kit::qt::install(argc, argv);
#endif
  std::vector<std::string> args;
  if (kit::os::arg_count() >= 1) args.push_back(kit::os::arg(1));
  return data_proc::sorvanex_program(args);
}
