// Dunsil: computes a Fourier, difference or Patterson map of one unit cell
// from a Fourier control file; writes a listing, a peak file and a binary map.
#include "base/memory_guard.h"
#include "base/units.h"
#include "map_calc/dnsloperations.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  try {
    return dnsloperations::run_dunsil();
  } catch (const std::bad_alloc& e) {
    return memory_failure_end(e);
  }
}
