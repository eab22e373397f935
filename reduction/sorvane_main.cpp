// Sorvane: reduces single-crystal reflection files (merging, absences, twin
// domains, propagation vectors) from a control file named by its code.
#include <string>

#include "base/units.h"
#include "reduction/sorvane_run.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  text<256> arg;
  int length = 0, status = 0;
  if (command_argument_count() >= 1) get_command_argument(1, arg, &length, &status);
  return sorvane_run(length > 0 ? std::string(arg.trimmed()) : std::string());
}
