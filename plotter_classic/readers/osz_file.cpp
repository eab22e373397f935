// The profile file of the plotter's own constant-wavelength fitter (.OSZ,
// profile format 100): observed, calculated, difference and background in
// patterns 1 to 4, the fitted peaks' positions in pattern 5 with their
// intensity, FWHM and eta in Profile_parameter.
#include <algorithm>
#include <string>

#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/readers/readers.h"

namespace vexmira::readers {
namespace {
// The integer after the first ":" of a header line; false when there is no
// ":" or no integer there.
bool count_after_colon(const std::string& line, int& n) {
  const auto c = line.find(':');
  if (c == std::string::npos) return false;
  int v = 0;
  if (read_list_ints(line.substr(c + 1), std::span<int>(&v, 1)) != list_status::ok) return false;
  n = v;
  return true;
}
}  // namespace

void lecture_fichier_osz() {
  auto& p = vexmira_params;
  std::string line;
  if (!header_line(line, "Error reading line 1")) return;
  p.main_legend = line;
  if (!header_line(line, "Error reading line 2: filename") || !header_line(line, "Error reading line 3: format") ||
      !header_line(line, "Error reading line 4: wavelength") ||
      !header_line(line, "Error reading line 5: number of points"))
    return;
  int N = 0, P = 0;
  if (line.find(':') == std::string::npos) {
    p.message_answer = kit::rw::message_box("! Erroneous format !", "");
    p.read_ok = 0;
    return;
  }
  if (!count_after_colon(line, N) || N < 0) return report_read_error("Error reading line 5: number of points", 5);
  if (!header_line(line, "Error reading line 6: number of peaks")) return;
  if (!count_after_colon(line, P) || P < 0) return report_read_error("Error reading line 6: number of peaks", 6);
  if (!header_line(line, "Error reading line 7")) return;
  if (p.X.columns() < 5) return refuse_more_patterns("curves", p.data_file_name.str());
  // At most the store's points and peaks.
  const int rows = std::min(p.Max_Points, p.X.rows());
  if (N > rows || P > rows) increase_maxpoints();
  const int n = std::min(N, rows), peaks = std::min(std::min(P, N), rows);
  p.Profile_parameter.deallocate();
  p.Profile_parameter.allocate(peaks);
  for (int i = 1; i <= n; ++i) {
    if (!read_unit_line_whole(1, line)) return report_read_error(" ! The file ends before its points !", line_number(1) + 1);
    float v[10] = {};
    const bool long_line = i <= peaks;
    const ritem items[] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
    const bool ok = long_line ? read_layout(line, "(F10.4,4F10.2,F10.4,F10.2,1X,F10.2,2F8.4)", items)
                              : read_layout(line, "(F10.4,4F10.2)", std::span<const ritem>(items, 5));
    if (!ok || first_not_finite(std::span<const ritem>(items, long_line ? 10 : 5)) >= 0)
      return report_read_error(" ! Error reading the data values !", line_number(1));
    for (int k = 1; k <= 4; ++k) {
      p.X(i, k) = v[0];
      p.Y(i, k) = v[k];
    }
    if (long_line) {
      p.X(i, 5) = v[5];
      p.Y(i, 5) = v[6];
      p.Profile_parameter(i)(1) = v[7];
      p.Profile_parameter(i)(2) = v[8];
      p.Profile_parameter(i)(3) = v[9];
    }
  }
  for (int k = 1; k <= 4; ++k) p.nombre_de_points(k) = n;
  p.nombre_de_points(5) = peaks;
  p.read_ok = 1;
}

}  // namespace vexmira::readers
