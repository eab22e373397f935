// Fuzz target: Seraphy's input file (SERAPHY_INP.DAT): card images of any
// number of problems, run through the card reader, the line reduction and the
// zone search on one thread.
#include <string>

#include "fuzz_input.h"
#include "indexing/zones/seraphy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::write_file(fuzz::scratch() / "SERAPHY_INP.DAT", fuzz::as_text(data, size));
  (void)seraphy::seraphy_run(fuzz::scratch().string(), false, 1);
  return 0;
}
