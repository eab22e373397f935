// Bextral: indexing of a powder pattern by the dichotomy method, in its window.
// `bextral [file.BXR]`: without an argument a chooser asks for the input file.
// The listing .ind and the condensed results .ucp go beside the input, with
// the export files the settings (bextral.ini) and the answers ask for.
#include <string>
#include <vector>

#include "indexing/dichotomy/bextral_subs.h"
#include "kit/os/os.h"
#include "text/command_line.h"
#ifdef BEXTRAL_QT
#include "kit/qt/qt_start.h"
#endif

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
#ifdef BEXTRAL_QT
  kit::qt::install(argc, argv);
#endif
  std::vector<std::string> args;
  if (kit::os::arg_count() >= 1) args.push_back(kit::os::arg(1));
  auto f = bextral::new_bextral_front();
  return bextral::bextral_program(*f, args);
}
