// Quorbar: the suite's tool bar, which starts the suite's programs with the
// working file. `quorbar [working file [second name]]`.
#include <string>
#include <vector>

#include "kit/os/os.h"
#include "text/command_line.h"
#include "toolbar/quorbar_parameters.h"
#ifdef QUORBAR_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef QUORBAR_QT
  kit::qt::install(argc, argv);
#endif
  std::vector<std::string> args;
  for (int k = 1; k <= kit::os::arg_count(); ++k) args.push_back(kit::os::arg(k));
  return quorbar_parameters::quorbar_program(args, quorbar_parameters::current_system());
}
