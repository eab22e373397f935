// bextral_run: Bextral's indexing run from the console, for scripts and tests:
// `bextral_run file.BXR` writes file.ind and file.ucp beside the input and
// shows the window lines on standard output.
#include <string>

#include "base/fixed_text.h"
#include "base/units.h"
#include "indexing/dichotomy/bxt_main.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  if (command_argument_count() != 1) {
    std::fputs("usage: bextral_run file.BXR\n", stderr);
    return 2;
  }
  text<256> arg;
  int length = 0, status = 0;
  get_command_argument(1, arg, &length, &status);
  return bextral::bextral_run(std::string(arg.trimmed()));
}
