// Fuzz target: the background files (.bgr) Pendrask's background points
// dialog imports: lines of a position and a height, with or without a code
// word, comments, anything else; at most 200 points taken.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/pendrask_refinement.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::write_file(fuzz::scratch() / "points.bgr", fuzz::as_text(data, size));
  const pendrask::background_file f = pendrask::read_background_file(file);
  const int n = static_cast<int>(f.points.size());
  if (n > pendrask::max_background_points) std::abort();
  if (f.too_many ? f.n != 0 : (f.n != n && f.n != -n)) std::abort();
  return 0;
}
