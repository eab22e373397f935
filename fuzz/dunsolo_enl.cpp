// Fuzz target: the workbench's reader of bond-fragment files (".enl"), entries
// checked against an atom list of 20 atoms and a group of 8 operators.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.h"
#include "map_workbench/menu_plot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in{std::string(fuzz::as_text(data, size))};
  std::vector<dunsolo::bond_entry> e;
  if (dunsolo::read_bond_fragment(in, 20, 8, e).empty())
    for (const auto& b : e)
      if (b.atom < 1 || b.atom > 20 || b.op < 1 || b.op > 8 || b.bonded.size() > 10) __builtin_trap();
  return 0;
}
