// Irvanta: representation analysis of magnetic and displacement modes.
#include <string>

#include "base/fixed_text.h"
#include "base/units.h"
#include "irreps/mod_irvanta.h"
#include "text/command_line.h"

// Sets up the command line and interrupts, then hands the first argument, if given, to
// run_irvanta, whose result becomes the exit code.
int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  text<250> arg;
  int length = 0, status = 0;
  if (command_argument_count() >= 1) get_command_argument(1, arg, &length, &status);
  return mod_irvanta::run_irvanta(arg.trimmed());
}
