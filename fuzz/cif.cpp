// Fuzz target: CIF files, through the parser, the nine item readers and the
// assembly of the first data blocks.
#include "fuzz_input.h"
#include "structure_files/io_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_read_cif(data, size);
  return 0;
}
