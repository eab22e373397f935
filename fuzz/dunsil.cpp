// Fuzz target: Dunsil's readers: the Fourier control file, the reflections
// file and the atoms file. The input holds the three texts separated by lines
// "====" (control, reflections, atoms); they are written as job.inp, job.fou
// and job.atm in the scratch folder, where the control file names them.
#include <filesystem>
#include <fstream>
#include <string>

#include "base/units.h"
#include "fuzz_input.h"
#include "map_calc/dnsloperations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    std::filesystem::current_path(fuzz::scratch());
    return true;
  }();
  (void)ready;
  std::string_view text = fuzz::as_text(data, size);
  std::string parts[3];
  int part = 0;
  while (!text.empty()) {
    const std::string_view line = fuzz::first_line(text);
    if (line == "====" && part < 2) {
      ++part;
      continue;
    }
    parts[part] += std::string(line) + "\n";
  }
  std::ofstream("job.inp", std::ios::binary) << parts[0];
  std::ofstream("job.fou", std::ios::binary) << parts[1];
  std::ofstream("job.atm", std::ios::binary) << parts[2];
  std::string console;
  unit_capture_stdout(&console);
  (void)dnsloperations::read_job_files("job.inp");
  unit_capture_stdout(nullptr);
  return 0;
}
