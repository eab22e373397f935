// Fuzz target: Bextral's input file (.bxr): title, control lines, constants
// and the observed lines.
#include <memory>
#include <string>

#include "base/units.h"
#include "fuzz_input.h"
#include "indexing/dichotomy/bextral.h"
#include "indexing/dichotomy/bxt_main.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::write_file(fuzz::scratch() / "input.bxr", fuzz::as_text(data, size));
  std::string console;
  unit_capture_stdout(&console);
  auto st = std::make_unique<bextral::dichotomy_state>();
  bextral::bxr_input in;
  (void)bextral::read_input(*st, file, in);
  unit_capture_stdout(nullptr);
  return 0;
}
