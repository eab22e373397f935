// Fuzz target: every powder-pattern reader. The first line is the mode word
// ("GSAS", "DMC", "PANALYTICAL.csv" with the extension the file must carry,
// "ISIS" for the several-bank reader, anything else the free format); the rest
// is the file. A pattern read is written back as an XYSIGMA file; a read that
// succeeds with a point that is not finite (x, y or variance) aborts.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "patterns/diffraction_patterns_mod.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  std::string mode(fuzz::first_line(body));
  std::string ext = ".dat";
  if (const std::size_t dot = mode.find('.'); dot != std::string::npos) {
    ext = mode.substr(dot);
    mode.resize(dot);
  }
  if (ext.size() > 8 || ext.find('/') != std::string::npos) ext = ".dat";
  const std::string file = fuzz::write_file(fuzz::scratch() / ("pattern" + ext), body);
  if (mode == "ISIS") {
    std::array<diffraction_pattern, 4> pats;
    read_pattern_mult(file, pats, 4, mode);
    for (const diffraction_pattern& p : pats)
      if (!diffpatt_error && diffpatt_detail::first_point_not_finite(p) != 0) std::abort();
    return 0;
  }
  diffraction_pattern pat;
  read_pattern_one(file, pat, mode);
  if (!diffpatt_error && diffpatt_detail::first_point_not_finite(pat) != 0) std::abort();
  if (!diffpatt_error && pat.npts > 0 && pat.npts < 100000) {
    write_pattern_xysig((fuzz::scratch() / "out.xys").string(), pat);
    purge_diffraction_pattern(pat, "RIETV");
  }
  return 0;
}
