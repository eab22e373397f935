// Irvantex: the window front end of the representation analysis.
// `irvantex [file.smb]`: the file named is loaded into the dialog.
#include <string>
#include <vector>

#include "irreps/irvantex.h"
#include "kit/os/os.h"
#include "text/command_line.h"
#ifdef IRVANTEX_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef IRVANTEX_QT
  kit::qt::install(argc, argv);
#endif
  std::vector<std::string> args;
  if (kit::os::arg_count() >= 1) args.push_back(kit::os::arg(1));
  return irvanta_procedures::irvantex_program(args);
}
