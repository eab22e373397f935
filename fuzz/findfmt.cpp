// Fuzz target: findfmt. The first line is the field template ("IIFF4"); the
// rest is a data file read through a unit, line by line, each line checked
// against the template and then read with the layout built for it.
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "base/units.h"
#include "fuzz_input.h"
#include "text/string_utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  const std::string tmpl(fuzz::first_line(body));
  const std::string file = fuzz::write_file(fuzz::scratch() / "findfmt.dat", body);
  const int unit = 40;
  if (!unit_open(unit, file, unit_mode::read)) return 0;
  init_findfmt();
  for (int k = 0; k < 200; ++k) {
    std::string line, layout;
    findfmt(unit, line, tmpl, layout);
    if (findfmt_error == -1) break;
    if (findfmt_error != 0) continue;
    int i1 = 0, i2 = 0, i3 = 0;
    float f1 = 0, f2 = 0, f3 = 0;
    std::string s1, s2;
    const std::vector<ritem> items{i1, f1, s1, i2, f2, s2, i3, f3};
    (void)read_layout(line, layout, items);
  }
  unit_close(unit);
  // The same template on a text handed in.
  std::string line(body.substr(0, body.find('\n'))), layout;
  findfmt(0, line, tmpl, layout);
  return 0;
}
