// The command line: until its reader is built, a program started with
// arguments says "Command not yet implemented" and opens its window empty.
#include <string>
#include <vector>

#include "kit/os/os.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/seams.h"

namespace vexmira {

void ligne_commande() {
  if (kit::os::arg_count() == 0) return;
  std::vector<std::string> args;
  for (int i = 1; i <= kit::os::arg_count() && i <= 3; ++i) args.push_back(kit::os::arg(i));
  seam::pending("ligne_commande", args);
}

}  // namespace vexmira
