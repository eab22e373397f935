// Fuzz target: Trelisk's input file (molecule blocks, XYZ_Frame and cell
// lines), read and converted as the program does.
#include "fuzz_input.h"
#include "rigid_body/mol_param.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)mol_param::fuzz_trelisk_input(fuzz::as_text(data, size));
  return 0;
}
