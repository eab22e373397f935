// Fuzz target: the instrument description file. The input is the file; it is
// read twice: on the built-in instrument, and again after a sound file, so
// that a re-read is tried too. The instrument read is then listed.
#include <string>

#include "base/units.h"
#include "fuzz_input.h"
#include "patterns/brenvik_instrm_data.h"

namespace {
const char sound[] =
    "INFO  fuzz instrument\nNAME  D19\nGEOM  1  Bisecting\nDIST_DET 100.0\nWAVE 1.5\n"
    "DIM_XY 100 100 4 4\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\nNUM_ANG 2\nANG_LIMITS\n"
    "gamma -10 120 0\nomega -180 180 0\nDET_ALPHAS\n1 1 1 1\n1 1 1 1\n1 1 1 1\n1 1 1 1\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string good = fuzz::write_file(fuzz::scratch() / "sound.geom", sound);
  static const bool sink = unit_open(41, "/dev/null", unit_mode::write);
  const std::string file = fuzz::write_file(fuzz::scratch() / "instrument.geom", fuzz::as_text(data, size));
  set_default_instrument();
  read_current_instrm(file);
  if (!instrm_error && sink) {
    write_current_instrm_data(41, false);
    write_current_instrm_data(41, true);
  }
  read_current_instrm(good);
  read_current_instrm(file);
  return 0;
}
