// Fuzz target: Vexmira-2006's efficiency file: free-format records of a
// profile number, an X shift and an efficiency, for a store of 1 to 16
// profiles (the first byte).
#include <cmath>
#include <cstdint>

#include "fuzz_input.h"
#include "plotter/orbst_math.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int n = 1 + data[0] % 16;
  std::vector<float> shift, eff;
  vexmira2006::read_efficiency_records(fuzz::as_text(data + 1, size - 1), n, shift, eff);
  if (shift.size() != static_cast<std::size_t>(n) || eff.size() != static_cast<std::size_t>(n)) __builtin_trap();
  // Every efficiency divides: none below 1E-4 (nor NaN) is left.
  for (const float e : eff)
    if (!(e >= 1.0E-4f)) __builtin_trap();
  return 0;
}
