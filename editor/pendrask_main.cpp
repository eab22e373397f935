// Pendrask: the editor of the refinement program's control files (.pcr).
// `pendrask [job.pcr]`: without an argument the editor starts with no job.
#include <string>
#include <vector>

#include "editor/pendrask_initialize.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  kit::os::init(argc, argv);
  kit::qt::install(argc, argv);
  std::vector<std::string> args;
  if (kit::os::arg_count() >= 1) args.push_back(kit::os::arg(1));
  const int rc = pendrask::pendrask_program(args);
  kit::qt::uninstall();
  return rc;
}
