// The profile fitters' input files written from their confirmed starts:
// old_ostrel_CWL.pik and old_ostrel_TOF.pik in the current directory.
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"

namespace vexmira::exports {

namespace {
namespace cw = fit_cw::cw_diffraction_pv;
std::string title_line() {
  return "TITLE: " + vexmira_params.current_file_name.str() + "\n";
}
// Takes the format code of the last pattern, since ZQP_Format is numbered from 1. With no pattern
// loaded, or a count past the end of the table, the code is 0.
int instrument_code() {
  const auto& p = vexmira_params;
  const int n = p.nb_patterns;
  return n >= 1 && n <= p.ZQP_Format.size() ? p.ZQP_Format(n) : 0;
}
}  // namespace

std::string ostrel_cwl_text() {
  const auto& p = vexmira_params;
  const auto& j = cw::job();
  // Parameters are numbered from 1 and the vectors from 0, so v(4) is param_values[3]. c() reads
  // the code under the same number, which lets a value and its code share one k.
  auto v = [&](int k) { return j.cw_state.param_values[static_cast<std::size_t>(k - 1)]; };
  auto c = [&](int k) { return j.cw_state.param_codes[static_cast<std::size_t>(k - 1)]; };
  const int n = p.fit_peak_count;
  // The mean FWHM of the peaks: the Caglioti width at each position plus
  // that peak's own shift.
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    const int k = cw::peak_param(i);
    const float theta = v(k) / 2 * 0.0174532924f;
    const float t = std::tan(theta);
    // The polynomial in tan(theta) can fall below zero, and the clamp in the next line keeps a NaN
    // out of the mean. A peak at 60 degrees has theta 30 and t * t 0.333; with 0.03, -0.03 and
    // 0.02 in v(4) to v(6), sq is 0.01 - 0.0173 + 0.02 = 0.0127 and its root 0.113.
    const float sq = v(4) * t * t + v(5) * t + v(6);
    sum += std::sqrt(std::max(sq, 0.0f)) + v(7) / std::cos(theta) + v(k + 2);
  }
  const float mean = n > 0 ? static_cast<float>(sum / n) : 0.0f;
  std::string s = title_line();
  s += ffmt("(2f10.4,8i6)", j.xmin, j.xmax, n, j.cw_conditions.cycle_count, 1, j.pik_flag, instrument_code(),
            j.job_mode, j.next_job, 0);
  s += ffmt("(8f12.6)", j.lambda1, j.lambda2, v(10), v(11), v(2), v(3), mean, v(8));
  // The 24 blanks stand under the two 12-wide wavelengths, which have no codes. The fixed 1 takes
  // the place of the mean width, which is computed here and is not a parameter.
  s += ffmt("(24x,2i10,4i8)", c(10), c(11), c(2), c(3), 1, c(8));
  for (int i = 1; i <= n; ++i) {
    const int k = cw::peak_param(i);
    s += ffmt("(f14.6,f14.2,2f14.6,4i3)", v(k), v(k + 1), v(k + 2), v(k + 3), c(k), c(k + 1), c(k + 2), c(k + 3));
  }
  return s;
}

void save_as_ostrel_cwl_file() { write_whole_file("old_ostrel_CWL.pik", ostrel_cwl_text()); }

std::string ostrel_tof_text() {
  namespace td = fit_tof::tof_diffraction;
  const auto& j = td::job();
  auto v = [&](int k) { return j.tof_state.param_values[static_cast<std::size_t>(k - 1)]; };
  auto c = [&](int k) { return j.tof_state.param_codes[static_cast<std::size_t>(k - 1)]; };
  const int nbac = j.n_bkg;
  const int npeak = vexmira_params.fit_peak_count;
  const auto& cond = j.tof_conditions;
  std::string s = title_line();
  s += "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent \n";
  // The ten integers follow the order of the names in the heading line above. The percentage is
  // rounded to a whole number, 2.5 giving 3.
  s += ffmt("(2f15.4,11i6)", j.xmin, j.xmax, nbac, npeak, cond.cycle_count, instrument_code(), 1, 0, cond.weight_mode,
            cond.corr_limit, 0, static_cast<int>(std::lround(cond.limit_percent)));
  s += ffmt("(f14.6,a)", j.dtt1, "  <=  d to T.O.F. coefficient");
  s += "!  Global Profile Parameters:\n";
  static const char* labels[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ", " <= Sig-2        &   ''   ",
                                  " <= Sig-1        &   ''   ", " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
  for (int k = 1; k <= 6; ++k) s += ffmt("(f14.4,4x,i2,5x,a)", v(k), c(k), labels[k - 1]);
  s += "!  Background Parameters:\n";
  s += "!       TOF        Background   Flag \n";
  // The background values come straight after the six global ones: with nbac = 3 they are
  // parameters 7, 8 and 9.
  for (int i = 1; i <= nbac; ++i) s += ffmt("(2f14.4,i6)", j.bkg_pos(i), v(6 + i), c(6 + i));
  s += "!  Reflection Parameters:\n";
  s += "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta     Shift-Eta   Flags\n";
  for (int i = 1; i <= npeak; ++i) {
    const int k = td::peak_param(i);
    s += ffmt("(6f14.4,2x,6i2)", v(k), v(k + 1), v(k + 2), v(k + 3), v(k + 4), v(k + 5), c(k), c(k + 1), c(k + 2),
              c(k + 3), c(k + 4), c(k + 5));
  }
  return s;
}

void save_as_ostrel_tof_file() { write_whole_file("old_ostrel_TOF.pik", ostrel_tof_text()); }

}  // namespace vexmira::exports
