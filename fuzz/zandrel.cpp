// Fuzz target: Zandrel's input file (keywords, the cell, the lists of
// satellite positions).
#include <string>

#include "base/units.h"
#include "fuzz_input.h"
#include "superstructure/zandrel_var.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string console;
  unit_capture_stdout(&console);
  const std::string file = fuzz::write_file(fuzz::scratch() / "input.zkf", fuzz::as_text(data, size));
  std::string header;
  (void)zandrel_var::read_inputfile(file, header);
  unit_capture_stdout(nullptr);
  return 0;
}
