// The control-file echo of the listing.
#include "direct_methods/lumbrix_cdrplot.h"

#include "base/fortran_format.h"
#include "base/paths.h"

namespace lumbrix {

bool cdrplot(const std::string& code) {
  std::size_t e = code.size();
  while (e > 0 && code[e - 1] == ' ') --e;
  const std::string base = code.substr(0, e);
  const std::string path = find_file_any_case(base + ".CDR").value_or(base + ".CDR");
  const auto lines = read_text_lines(path);
  if (!lines) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot read the control file ", path);
    return false;
  }
  std::string s = ffmt("(78('-'),/,/,'  COPY OF FILE.CDR:',/,'  ==== == =======',/)");
  for (std::size_t i = 0; i < lines->size(); ++i) {
    std::string line = (*lines)[i];
    // The title is copied whatever it says; the partial-structure and mask
    // blocks (from the first MODE line on) are not.
    if (i > 0 && line.compare(0, 4, "MODE") == 0) break;
    line.resize(80, ' ');
    s += ffmt("(A)", line);
  }
  lpt(s);
  return true;
}

}  // namespace lumbrix
