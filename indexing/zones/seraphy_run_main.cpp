// seraphy_run: Seraphy from the console, for scripts and tests:
// `seraphy_run [folder]` runs the folder's SERAPHY_INP.DAT (default: the
// current folder) without waiting for RETURN and shows the window lines on
// standard output.
#include <cstdio>
#include <string>

#include "base/fixed_text.h"
#include "base/units.h"
#include "indexing/zones/seraphy.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  if (command_argument_count() > 1) {
    std::fputs("usage: seraphy_run [folder]\n", stderr);
    return 2;
  }
  std::string dir = ".";
  if (command_argument_count() == 1) {
    text<1024> arg;
    int length = 0, status = 0;
    get_command_argument(1, arg, &length, &status);
    dir = std::string(arg.trimmed());
  }
  return seraphy::seraphy_run(dir);
}
