// Lumbrix: solves crystal structures by direct methods from a control file
// named by its job code.
#include <string>

#include "base/units.h"
#include "direct_methods/lumbrix_run.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  text<256> job;
  int length = 0, status = 0;
  get_command(job, &length, &status);
  return lumbrix::lumbrix_run(length > 0 ? std::string(job.trimmed()) : std::string());
}
