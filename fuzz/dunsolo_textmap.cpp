// Fuzz target: the workbench's reader of text maps ("MAP format"), the cell,
// the grid and the density values, refusals naming the line.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.h"
#include "map_workbench/menu_plot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(fuzz::as_text(data, size))};
  dunsolo::text_map m;
  const std::string wrong = dunsolo::parse_text_map(in, m);
  if (wrong.empty() && m.rho.size() != static_cast<std::size_t>(m.ngrid[0]) * m.ngrid[1] * m.ngrid[2]) __builtin_trap();
  return 0;
}
