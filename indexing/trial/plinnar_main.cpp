// Plinnar: indexing of a powder pattern by trial and error. The input file is
// the command line's argument or is chosen in an open dialog; the listings
// <prefix>.out and <prefix>.cnd go beside it; the windows show the progress.
#include <optional>
#include <string>

#include "base/fixed_text.h"
#include "indexing/trial/plinnar_window.h"
#include "text/command_line.h"
#ifdef PLINNAR_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
#ifdef PLINNAR_QT
  kit::qt::install(argc, argv);
#endif
  std::optional<std::string> path;
  if (command_argument_count() >= 1) {
    text<256> arg;
    int length = 0, status = 0;
    get_command_argument(1, arg, &length, &status);
    if (!arg.trimmed().empty()) path = std::string(arg.trimmed());
  }
  return plinnar::plinnar_window_main(path);
}
