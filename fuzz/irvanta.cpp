// Fuzz target: Irvanta's input file (.smb): read by the front end's reader,
// then run as the program runs it (the irreps of each KVEC, the sites of the
// ATOM lines and their basis functions), listing and block file in the
// scratch folder.
#include <string>

#include "base/units.h"
#include "fuzz_input.h"
#include "irreps/irvanta_procedures.h"
#include "irreps/mod_irvanta.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::write_file(fuzz::scratch() / "fuzz.smb", fuzz::as_text(data, size));
  std::string console;
  unit_capture_stdout(&console);
  {
    const int unit = unit_find_free(30);
    if (unit >= 0 && unit_open(unit, file, unit_mode::read)) {
      irvanta_procedures::irvanta_parameters p;
      std::string message;
      (void)irvanta_procedures::read_smb_file(unit, p, message);
      unit_close(unit);
    }
  }
  (void)mod_irvanta::run_irvanta(file);
  unit_capture_stdout(nullptr);
  return 0;
}
