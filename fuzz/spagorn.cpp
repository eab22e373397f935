// Fuzz target: Spagorn's reflection files. The first line picks the layout
// (0 Shelx, 1 free, 2 CIF, p powder, anything else every one); the rest is the
// file. Also the header values of Browse (those of a CIF through a scratch
// file for the structure reader), the good reflections and their listing.
#include <cstdint>
#include <string>

#include "base/paths.h"
#include "fuzz_input.h"
#include "sg_check/spagorn_check.h"
#include "symmetry/symmetry_tables.h"

namespace {

void read_one(const std::vector<std::string>& lines, bool powder, int format) {
  spagorn::layout_choice c;
  c.powder = powder;
  c.data_format = format;
  spagorn::reflection_set r;
  spagorn::read_reflections(lines, c, r);
  if (r.n_ref > 2000) return;  // the listing is linear; keep the turns short
  spagorn::mark_good(r, powder, 3.0f, 1.5f);
  spagorn::reflection_listing(r, powder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool table = (set_spgr_info(), true);
  (void)table;
  std::string_view text = fuzz::as_text(data, size);
  const std::string_view pick = fuzz::first_line(text);
  const std::vector<std::string> lines = split_lines(text);
  if (pick == "0" || pick == "1" || pick == "2") {
    read_one(lines, false, pick[0] - '0');
  } else if (pick == "p") {
    read_one(lines, true, 0);
  } else {
    for (int f = 0; f < 3; ++f) read_one(lines, false, f);
    read_one(lines, true, 0);
  }
  int two_line = 0;
  spagorn::read_lines_before_hkl(lines, two_line);
  std::string v;
  spagorn::read_cif_file(lines, "wave", v);
  spagorn::read_cif_file(lines, "symmetry", v);
  spagorn::cif_system_entry(v);
  spagorn::read_hkl_header(lines);
  if (pick == "cif") spagorn::read_cif_header(fuzz::write_file(fuzz::scratch() / "in.cif", text), lines);
  return 0;
}
