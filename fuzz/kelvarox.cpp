// Fuzz target: the job files Kelvarox reads. First line "cif": the body is
// imported as a CIF into a keyword file, which is then read as a job; else the
// body is read as a job (keyword file), written back and read again.
#include <fstream>
#include <string>

#include "bond_gui/kelvaro_procedures.h"
#include "fuzz_input.h"

namespace kp = kelvaro_procedures;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  const std::string_view kind = fuzz::first_line(text);
  const std::string in = (fuzz::scratch() / (kind == "cif" ? "fuzz.cif" : "fuzz.zkf")).string();
  std::ofstream(in, std::ios::binary) << text;
  const std::string job = (fuzz::scratch() / "fuzz_job.zkf").string();
  std::string message;
  kp::kelvaro_job j;
  kp::init_values(j);
  if (kind == "cif") {
    if (!kp::import_cif(j, in, "fuzz.cif", job, message)) return 0;
  } else {
    if (!kp::read_zkf_file(j, in, message)) return 0;
    if (!kp::save_zkf_file(j, job, message)) return 0;
  }
  kp::kelvaro_job again;
  kp::init_values(again);
  kp::read_zkf_file(again, job, message);
  return 0;
}
