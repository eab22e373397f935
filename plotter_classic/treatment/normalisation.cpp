// The normalisation of the plotted patterns to a chosen highest intensity
// and the recomputation of a 2theta pattern for another wavelength.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
// The stored point count is held between 0 and the rows of X, so loops that run from 1 to it stay
// inside the column.
int count_of(int i) { return std::clamp(P().nombre_de_points(i), 0, P().X.rows()); }
// The copy follows calcul_extrema because the plot limits are taken from the data limits as they
// stand after that call.
void extrema_to_plot() {
  auto& p = P();
  drawing::calcul_extrema();
  p.plot_y_min = p.data_ymin, p.plot_y_max = p.data_ymax;
}
}  // namespace

// dialog_ok turns 1 only when the scaling has run. Cancel still resets the plot limits, while an
// unreadable rate sets io_status and returns with the plot limits as they were.
void data_normalization() {
  using item = kit::rw::dialog_item;
  auto& p = P();
  float rate = 100.0f;
  std::vector<item> items(4);
  items[0].caption = "Enter normalization rate: [100]:";
  items[1].kind = item::edit, items[1].text = macros::transf_variable_text_formate(rate), items[1].length = 16;
  items[2].kind = item::ok, items[2].caption = "OK";
  items[3].kind = item::cancel, items[3].caption = "Cancel";
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(items, "") != 1) {
    extrema_to_plot();
    return;
  }
  // A blank field is the rate the prompt shows.
  if (items[1].text.find_first_not_of(" \t") != std::string::npos) {
    // Infinity and NaN are refused along with unreadable text, since the factor made from the rate
    // multiplies each point of the column.
    float v = 0;
    if (read_list_reals(items[1].text, std::span<float>(&v, 1)) != list_status::ok || !std::isfinite(v)) {
      p.io_status = 1;
      return;
    }
    rate = v;
  }
  p.io_status = 0;
  // With a positive eps this turns zero and negative entries into 100, so the scaling can't
  // flatten a pattern or turn it upside down.
  if (rate < p.eps) rate = 100.0f;
  for (int k = 1; k <= slots_held(); ++k) {
    if (p.trace_pattern(k) == 0) continue;
    const int n = count_of(k);
    if (n <= 0) continue;
    const float* y = p.Y.column(k);
    // The maximum is copied before the loop overwrites the column. With a rate of 100 and a
    // maximum of 2500 the factor is 0.04, and a point of 500 becomes 20.
    const float m = *std::max_element(y, y + n);
    if (!(m > 0.0f)) continue;   // no positive maximum: the pattern is left as it is
    const float f = rate / m;
    for (int i = 1; i <= n; ++i) p.Y(i, k) *= f;
    // The uncertainties take the same factor, which keeps their ratio to the intensities.
    if (k <= p.sigma.size() && p.sigma(k) != 0 && p.sigma_arrays_on != 0 && k <= p.sigY.columns())
      for (int i = 1; i <= n; ++i) p.sigY(i, k) *= f;
  }
  if (p.log_file_on == 1) write_log_file(macros::line_of(ffmt("(10X,A,F10.4)", " ===> normalization_rate: ", rate)));
  p.dialog_ok = 1;
  extrema_to_plot();
}

// The lattice spacing stays fixed, so the sine of theta scales by l2 / l1. From 60 degrees, l1 = 1
// and l2 = 1.5 give 0.5 * 1.5 = 0.75, or about 97.18 degrees; l2 = 2.5 gives 1.25 and returns
// false with out untouched.
bool new_bragg_angle(float two_theta, float l1, float l2, float& out) {
  constexpr float pi = 3.14159265f;
  const float s = std::sin(two_theta * pi / 360.0f) * l2 / l1;
  if (s * s >= 1.0f) return false;
  // This is the arcsine written through the arctangent; the test above keeps the root away from
  // zero.
  out = 2.0f * std::atan(s / std::sqrt(1.0f - s * s)) * 180.0f / pi;
  return true;
}

void change_wave_length() {
  auto& p = P();
  p.dialog_ok = 0;
  const int c = p.current_pattern;
  if (c < 1 || c > std::min(p.X.columns(), p.nombre_de_points.size())) return;
  // Bragg's law needs the angles: other spaces and other measured variables are refused.
  if (p.x_space != 1 || p.data_2theta != 1 || p.data_in_tof == 1 || p.data_in_energy == 1) {
    p.message_answer = kit::rw::message_box("! The wavelength can be changed in 2Theta space only !", "Change wavelength");
    return;
  }
  const int m = result_slot("Change wavelength");
  if (m == 0) return;
  // A source wavelength below 0.1 counts as not set and is asked for first, because the conversion
  // divides by it.
  if (p.longueur_d_onde(c) < 0.1f) {
    dialogs::select_longueurdonde(c);
    if (p.dialog_ok == 0) return;
  }
  dialogs::select_longueurdonde(m);
  if (p.dialog_ok == 0) return;
  // Both values are read after the dialogs, so that wavelengths entered there are the ones used.
  const float l1 = p.longueur_d_onde(c), l2 = p.longueur_d_onde(m);
  // The new pattern takes the column of a calculated curve.
  p.calc_pattern_flag = 0;
  p.nb_patterns = m;
  int k = 0;
  std::vector<std::string> lines;
  for (int i = 1; i <= count_of(c); ++i) {
    float t = 0;
    if (!new_bragg_angle(p.X(i, c), l1, l2, t)) continue;   // no reflection at the new wavelength
    // k advances for kept points alone, so the new column has no gaps where a point was dropped.
    ++k;
    p.X(k, m) = t;
    p.Y(k, m) = p.Y(i, c);
    lines.push_back(macros::line_of(ffmt("(2F15.5)", t, p.Y(i, c))));
  }
  p.nombre_de_points(m) = k;
  // No uncertainties are carried to the new column, so its sigma flag is cleared.
  if (m <= p.sigma.size()) p.sigma(m) = 0;
  p.trace_pattern(m) = 1;
  p.nb_patterns_shown = p.nb_patterns;
  const std::string source(p.data_file_features(c).path.trimmed());
  const std::string::size_type dot = source.rfind('.');
  const std::string::size_type sep = source.find_last_of("\\/");
  // A dot counts as the start of an extension only after the last separator: "run.1/scan" becomes
  // "run.1/scan.NWL", and "run.1/scan.dat" gives the same name.
  const std::string out =
      (dot != std::string::npos && (sep == std::string::npos || dot > sep) ? source.substr(0, dot) : source) + ".NWL";
  auto& rec = p.data_file_features(m);
  rec.format = 1;
  rec.name = "new_wave_length";
  rec.path = out;
  // Set before the file is written: the pattern in memory stands even when the write fails.
  p.dialog_ok = 1;
  // Written beside the data file through a temporary renamed at the end.
  std::string text = "! Powder Diffraction Pattern calculated from : " + source + "\n";
  // Byte C5 is the angstrom sign in Latin-1, so this text is not UTF-8.
  text += macros::line_of(ffmt("(A,F10.5,A)", "! Old wavelength: ", l1, " \xC5")) + "\n";
  text += macros::line_of(ffmt("(A,F10.5,A)", "! New wavelength: ", l2, " \xC5")) + "\n";
  for (const auto& l : lines) text += l + "\n";
  if (!kit::os::replace_file(out, text)) {
    p.message_answer = kit::rw::message_box("! Problem writing " + out + " !", "Change wavelength");
    if (p.log_file_on == 1) write_log_file(" => ERROR in file  : " + out);
    return;
  }
  p.message_answer = kit::rw::message_box(out + " has been created", "Change wavelength");
}

}  // namespace vexmira::treatment
