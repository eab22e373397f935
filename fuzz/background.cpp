// Fuzz target: the background points file. The first line is the mode ("POL"
// or "INT"); the rest is the file, read for a pattern of 200 points from 10 to
// 110 degrees (constant step when the mode line ends in "C").
#include <string>

#include "fuzz_input.h"
#include "patterns/diffraction_patterns_mod.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  const std::string mode(fuzz::first_line(body));
  const std::string file = fuzz::write_file(fuzz::scratch() / "background.bgr", body);
  diffraction_pattern pat;
  allocate_diffraction_pattern(pat, 200);
  pat.xmin = 10;
  pat.step = 0.5f;
  pat.xmax = 10 + 199 * 0.5f;
  pat.const_step = !mode.empty() && mode.back() == 'C';
  for (int i = 0; i < pat.npts; ++i) pat.x[static_cast<std::size_t>(i)] = 10 + 0.5f * static_cast<float>(i);
  read_background_file(file, mode, pat);
  return 0;
}
