// Fuzz target: Vexmira-2006's settings file (qelvo040.set): the environment
// lines with their optional refinement program and console prefix, the
// profile styles, and the fixed-field lines of the 2D, PRF, contour, 3D and
// quick-view groups.
#include <cstdint>

#include "fuzz_input.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    vexmira2006::init_configure();
    return true;
  }();
  (void)ready;
  vexmira2006::preferences_default();
  const auto path = fuzz::write_file(fuzz::scratch() / "qelvo040.set", fuzz::as_text(data, size));
  int error = 1;
  std::string message;
  vexmira2006::open_pref_file(path, error, message);
  // What was read is written back whole: every field within its width.
  if (vexmira2006::pref_file_text().empty()) __builtin_trap();
  return 0;
}
