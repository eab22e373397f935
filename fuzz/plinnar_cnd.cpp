// Fuzz target: Plinnar's condensed listing read back for the exports (the
// refined block by its labels, the stage heading searched backwards).
#include <cstdint>

#include "base/paths.h"
#include "fuzz_input.h"
#include "indexing/trial/plinnar_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plinnar::cnd_solution s;
  std::string problem;
  plinnar::read_cnd_lines(split_lines(fuzz::as_text(data, size)), s, problem);
  return 0;
}
