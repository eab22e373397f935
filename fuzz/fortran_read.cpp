// Fuzz target: the Fortran-style reader. The first line is the layout; the
// next line is read with it into integers, reals and texts, and the lines
// after it are read list-directed (continuing line after line).
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  const std::string_view layout = fuzz::first_line(body);
  const std::string_view line = fuzz::first_line(body);
  int i1 = 0, i2 = 0;
  float f1 = 0, f2 = 0;
  double d1 = 0;
  std::string s1, s2;
  const std::vector<ritem> mixed{i1, f1, s1, d1, i2, f2, s2};
  int bad_column = 0;
  (void)read_layout(line, layout, mixed, &bad_column);
  std::vector<float> reals(8);
  std::vector<ritem> floats(reals.begin(), reals.end());
  (void)read_layout(line, layout, floats, &bad_column);

  std::string_view rest = body;
  const std::string_view first = fuzz::first_line(rest);
  const line_source more = [&rest](std::string& l) {
    if (rest.empty()) return false;
    l.assign(fuzz::first_line(rest));
    return true;
  };
  (void)read_list(first, more, mixed);
  return 0;
}
