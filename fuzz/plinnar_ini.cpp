// Fuzz target: Plinnar's settings file (plinnar.ini): the window place and
// size with their bounds, the export switches and the EXPO values.
#include <cstdint>

#include "base/paths.h"
#include "fuzz_input.h"
#include "indexing/trial/plinnar_window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plinnar::plinnar_settings s;
  plinnar::settings_from_lines(s, split_lines(fuzz::as_text(data, size)));
  return 0;
}
