// Fuzz target: Pendrask's settings file (.pendrask_set, pendrask.set): the
// program settings and at most ten user tools, whatever the lines hold.
#include <cstdint>
#include <cstdlib>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pendrask::win = pendrask::par_win{};
  pendrask::read_settings(fuzz::as_text(data, size));
  if (pendrask::win.ntools < 0 || pendrask::win.ntools > pendrask::max_tools) std::abort();
  return 0;
}
