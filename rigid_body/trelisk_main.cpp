// Trelisk: turns the molecules of a keyword structure file into rigid-body
// blocks for the refinement program's control file.
#include "base/units.h"
#include "rigid_body/mol_param.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  return mol_param::run_trelisk();
}
