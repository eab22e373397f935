// Fuzz target: SHELX instruction and result files, through the assembly and
// the chain of instruction readers.
#include "fuzz_input.h"
#include "structure_files/io_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_read_shx(data, size);
  return 0;
}
