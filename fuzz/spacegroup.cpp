// Fuzz target: space-group symbols. Each line is given to the constructor as a
// Hermann-Mauguin symbol, a Hall symbol, a number, and undecided, and as a
// Wyckoff representative ("x,1/4,z").
#include <array>
#include <string>

#include "fuzz_input.h"
#include "symmetry/crystallographic_symmetry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each line also as a Wyckoff representative in a group of 192 operators.
  static const space_group fd3m = [] {
    space_group g;
    set_spacegroup("F d -3 m", g);
    return g;
  }();
  std::string_view rest = fuzz::as_text(data, size);
  for (int k = 0; k < 3 && !rest.empty(); ++k) {
    const std::string_view line = fuzz::first_line(rest);
    space_group g;
    set_spacegroup(line, g);
    set_spacegroup(line, g, "HMS");
    set_spacegroup(line, g, "HAL");
    set_spacegroup(line, g, "ITC");
    set_spacegroup(line, g, force_hall);
    (void)get_laue_num(line);
    (void)get_pointgroup_num(line);
    std::array<text<40>, 192> positions;
    int count = 0;
    wyckoff_orbit(fd3m, line, count, positions);
    init_err_symm();
  }
  return 0;
}
