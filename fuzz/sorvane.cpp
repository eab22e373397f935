// Fuzz target: Sorvane's readers (the control file, the front end's reader and
// the nine kinds of reflection file), through the entry point the reduction
// core keeps for it: the first byte picks the kind of reflection file.
#include "fuzz_input.h"
#include "reduction/sorvane_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sorvane_fuzz_one(fuzz::as_text(data, size));
  return 0;
}
