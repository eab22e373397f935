// Fuzz target: a refinement control file (.pcr), read whole by read_pcr in the
// process's scratch folder (where its data files p1.dat ... p7.dat exist, so
// that the reader goes past the data-file names).
#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "job/quorvel_inout.h"
#include "job/read_pcr_mod.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    std::filesystem::current_path(fuzz::scratch());
    for (int p = 1; p <= 7; ++p) std::ofstream("p" + std::to_string(p) + ".dat");
    job_code = "fuzz";
    return true;
  }();
  (void)ready;
  fuzz_control_file(data, size);
  return 0;
}
