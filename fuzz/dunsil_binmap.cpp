// Fuzz target: the binary map file as Dunsolo reads it: head, density and the
// merged list of atoms and peaks, with every count the file gives. The corpus
// holds a whole 2 x 2 x 2 map with one peak.
#include <sstream>
#include <string>

#include "map_calc/dnslrecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  dnsloperations::binary_map m;
  (void)dnsloperations::read_binary_map(in, m);
  return 0;
}
