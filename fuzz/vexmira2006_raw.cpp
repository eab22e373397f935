// Fuzz target: Vexmira-2006's raw 8R5 multi-counter file. A read either
// fails with a message and leaves the profile count, or adds 50 or 20
// profiles of equal length.
#include <cstdint>

#include "fuzz_input.h"
#include "plotter/orbst_format_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::write_file(fuzz::scratch() / "run.8r5", fuzz::as_text(data, size));
  int counters = 50, count = 1990, error = 1;  // near the end of the store
  std::string message;
  vexmira2006::orbst_param_global.raw_efficiency_correction = size % 2;
  vexmira2006::read_format_rawdata_8r5(path, counters, count, error, message);
  if (error != 0) {
    if (count != 1990 || message.empty()) __builtin_trap();
  }
  count = 0;
  vexmira2006::read_format_rawdata_8r5(path, counters, count, error, message);
  if (error != 0) return 0;
  if ((counters != 50 && counters != 20) || count != counters) __builtin_trap();
  const int n = vexmira2006::orbst_param_global.bas[0].npts;
  for (int k = 0; k < counters; ++k) {
    const auto& b = vexmira2006::orbst_param_global.bas[static_cast<std::size_t>(k)];
    if (b.npts != n || b.x.size() != static_cast<std::size_t>(n) || b.y.size() != static_cast<std::size_t>(n))
      __builtin_trap();
  }
  return 0;
}
