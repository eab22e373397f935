// Fuzz target: keyword structure files, through the reading front (the file
// with its molecules and job block) and the assembly of every phase on the
// lines in memory.
#include "fuzz_input.h"
#include "structure_files/io_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_read_zkf(data, size);
  const std::string path = fuzz::write_file(fuzz::scratch() / "input.zkf", fuzz::as_text(data, size));
  molecular_crystal mc;
  job_info job;
  file_list lines;
  readn_set_xtal_structure_molcr(path, mc, "zkf", 1, &job, &lines);
  return 0;
}
