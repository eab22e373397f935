// Fuzz target: the resolution files Pendrask's resolution-file editor loads:
// the kind its title line carries, and the lines read as a file of that kind
// and of each kind that reads D2TOF differently, held to the dialog's limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editor/pendrask_templates.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const int kind = pendrask::irf_kind_of(text.substr(0, text.find('\n')));
  for (int k : {kind, 5, 6}) {
    pendrask::resolution_buffer b;
    pendrask::read_irf_text(text, k, b);
    if (b.points < 0 || b.points > pendrask::max_irf_points || b.points_read < 0 ||
        b.points_read > pendrask::max_irf_points || b.rows < 0 || b.rows > pendrask::max_irf_rows ||
        b.title.size() > 150)
      std::abort();
  }
  return 0;
}
