// Fuzz target: Plinnar's input file (.inp): header, title, observed lines and
// the keyword cards, every problem of the file.
#include <cstdint>

#include "fuzz_input.h"
#include "indexing/trial/plinnar_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)plinnar::fuzz_read_input(fuzz::as_text(data, size));
  return 0;
}
