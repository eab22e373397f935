// The result files of a constant-wavelength fit.
#include "plotter_classic/fit_cw/cwl_output_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::fit_cw {

namespace {
namespace cw = cw_diffraction_pv;

// Name without directory, and the directory with its separator.
void split(std::string_view path, std::string& name, std::string& dir) {
  // The separator stays with the folder, so dir + name gives the path back: "/d/run.dat" splits
  // into "run.dat" and "/d/".
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) {
    name = std::string(path);
    dir.clear();
  } else {
    name = std::string(path.substr(slash + 1));
    dir = std::string(path.substr(0, slash + 1));
  }
}

std::string trimmed(std::string_view s) { return std::string(trim_right(s)); }

// A failed write shows its box at once and stores the answer, so callers only pass the false on.
bool write_or_say(const std::string& path, const std::string& text) {
  if (kit::os::replace_file(path, text)) return true;
  vexmira_params.message_answer = kit::rw::message_box("! Problem writing " + path + " !", "Profile fitting");
  return false;
}
}  // namespace

// Only the last extension goes: "/a/s.1.dat" gives "/a/s.1". In "/a.b/run" the last dot (index 2)
// lies before the last slash (index 4), so it belongs to the folder and the result is "/a.b/vmzr".
std::string job_code_of(std::string_view data_path) {
  const std::string_view path = trim_right(data_path);
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    // No extension: vmzr beside the data (the current folder for a bare name).
    return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1)) + "vmzr";
  }
  return std::string(path.substr(0, dot));
}

// The line order must match read_pik_job: title, 14 header values, wavelengths, nine global
// parameters, background points, peaks. Captions start with "!" because that reader skips such
// lines.
std::string pf_new_text(float chi2) {
  const cw::job_record& j = cw::job();
  const auto& p = vexmira_params;
  const auto& v = j.cw_state;
  const auto& c = j.cw_conditions;
  std::string name, dir;
  split(p.fit_data_file.trimmed(), name, dir);
  std::string t;
  t += ffmt("(a,a)", " => TITLE: ", trimmed(name));
  t += ffmt("(a)", "! Ang_init   Ang_fin  Nbac Npeak  Ncyc  Inte  Inst  Jobt  Cont Weight Corr Constr  Percent   IRF");
  // The percentage is rounded to a whole number for its i6 field, so 12.4 is written as 12 and
  // reads back as 12.
  const int percent = static_cast<int>(std::lround(c.limit_percent));
  t += ffmt("(2f10.4,9i6,1x,i6,3x,i6,i6)", j.xmin, j.xmax, j.n_bkg, j.n_peaks, c.cycle_count, j.pik_flag,
            j.data_format, j.job_mode, j.next_job, c.weight_mode, c.corr_limit, c.apply_limit ? 1 : 0, percent,
            p.irf_output != 0 ? 1 : 0);
  t += ffmt("(2f12.6,a)", j.lambda1, j.lambda2, "  <=  Lambda1 & Lambda2");
  t += ffmt("(a)", "!  Global Profile Parameters:");
  static const char* const names[8] = {"Asymmetry parameter(S_L)", "Asymmetry parameter(D_L)", "Parameter  U",
                                       "Parameter  V", "Parameter  W", "Parameter  Z", "Parameter Eta0",
                                       "Parameter  X"};
  // The label follows the numbers on the line; the reader takes the first two fields and ignores
  // the rest. Parameter 1 has its own label, so parameters 2 to 9 use names[0] to names[7].
  for (int k = 1; k <= 9; ++k) {
    std::string label = " <= Kalph2/Kalph1 ratio      &  Flag ";
    if (k > 1) {
      std::string n = names[k - 2];
      n.resize(25, ' ');
      label = " <= " + n + "&    \"  ";
    }
    t += ffmt("(f16.6,4x,i2,5x,a)", v.param_values[k - 1], v.param_codes[k - 1], label);
  }
  t += ffmt("(a)", "!  Background Parameters:");
  t += ffmt("(a)", "!    2Theta/TOF/Energy   Background    Flag");
  // Background point k is parameter 9 + k counted from 1, hence index 8 + k in the arrays counted
  // from 0.
  for (int k = 1; k <= j.n_bkg; ++k)
    t += ffmt("(2f14.4,i6)", j.bkg_pos(k), v.param_values[8 + k], v.param_codes[8 + k]);
  t += ffmt("(a)", "!  Reflection Parameters:");
  t += ffmt("(a)", "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ");
  for (int i = 1; i <= j.n_peaks; ++i) {
    // peak_param counts from 1, so one is taken off for the array index. The four values from
    // there are position, intensity, width shift and mixing shift.
    const int k = cw::peak_param(i) - 1;
    t += ffmt("(f14.6,f14.2,2f14.6,4i3)", v.param_values[k], v.param_values[k + 1], v.param_values[k + 2],
              v.param_values[k + 3], v.param_codes[k], v.param_codes[k + 1], v.param_codes[k + 2],
              v.param_codes[k + 3]);
  }
  // The leading "!" keeps this line out of the data when the file is read again.
  t += ffmt("(a,g14.6)", "!  Chi2 = ", chi2);
  return t;
}

std::string pf_osz_text(int n, const float* x, const float* yobs, const float* ycalc) {
  const cw::job_record& j = cw::job();
  const auto& p = vexmira_params;
  const auto& v = j.cw_state;
  std::string name, dir;
  split(p.fit_data_file.trimmed(), name, dir);
  std::string t;
  if (p.fit_from_file != 0) {
    const std::string title = j.job_title.str();
    t += title.find("=> TITLE::") != std::string::npos ? ffmt("(a)", title) : ffmt("(a,a)", " => TITLE: ", title);
  } else {
    t += ffmt("(a,a)", " => TITLE: ", p.main_legend.str());
  }
  // find_pattern reads the second and third lines of this file back by position, taking what
  // follows the first colon as data path and format. Moving these lines or adding a colon to their
  // labels would break a repeated fit.
  t += ffmt("(a,a)", " => Data file name: ", trimmed(dir) + trimmed(name));
  t += ffmt("(a,i4)", " => Instrm        : ", p.current_format);
  t += ffmt("(a,2f9.5)", " => Lambda(1&2)   : ", j.lambda1, j.lambda2);
  t += ffmt("(a,i9)", " => Numb.of.points: ", n);
  t += ffmt("(a,i9)", " => Numb.of.peaks : ", j.n_peaks);
  t += ffmt("(a)", "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta");
  float ymin = 1.0e9f, ymax = -1.0e9f;
  for (int i = 0; i < n; ++i) {
    ymin = std::min(ymin, yobs[i]);
    ymax = std::max(ymax, yobs[i]);
  }
  // The difference curve and the peak marks are placed below the lowest observed point. With
  // observed values from 100 to 1100 the difference is drawn around -100 and the marks at 0.
  const float offset = ymin - 0.2f * (ymax - ymin);
  const float ticks = ymin - 0.1f * (ymax - ymin);
  for (int i = 1; i <= n; ++i) {
    const float xi = x[i - 1], yo = yobs[i - 1], yc = ycalc[i - 1];
    // The peak columns share the rows of the first points only to save space: row i holds point i
    // and peak i, which are otherwise unrelated.
    if (i <= j.n_peaks) {
      const int k = cw::peak_param(i) - 1;
      t += ffmt("(f10.4,4f10.2,f10.4,f10.2,1x,f10.2,2f8.4)", xi, yo, yc, yo - yc + offset, cw::backa_cwl(xi),
                v.param_values[k], ticks, v.param_values[k + 1], j.fwhm_ka1(i), j.eta_ka1(i));
    } else {
      t += ffmt("(f10.4,4f10.2)", xi, yo, yc, yo - yc + offset, cw::backa_cwl(xi));
    }
  }
  return t;
}

bool cwl_output_files(int n, const float* x, const float* yobs, const float* ycalc, int data_format, float chi2) {
  cw::job_record& j = cw::job();
  // The format goes into the job first because pf_new_text prints it from there. If the _PF.new
  // file fails, the _PF.OSZ file is not attempted.
  j.data_format = data_format;
  const std::string data = vexmira_params.fit_data_file.str();
  const std::string code = job_code_of(data);
  j.job_code = code;
  if (!write_or_say(code + "_PF.new", pf_new_text(chi2))) return false;
  return write_or_say(code + "_PF.OSZ", pf_osz_text(n, x, yobs, ycalc));
}

std::string ref_line(const peak_result& r) {
  if (r.decomposed)
    return ffmt("(2f12.6,1x,2f12.2,1x,10f12.6,f12.2)", r.position, r.sigma_position, r.intensity, r.sigma_intensity,
                r.fwhm, r.sigma_fwhm, r.eta, r.sigma_eta, r.hg2, r.hg, r.hl, r.beta_g, r.beta_l, r.beta, r.imax);
  // Without a decomposition the integral breadth is area over height, so intensity 500 and maximum
  // 250 give 2. A zero maximum gives 0 instead of a division by zero.
  const float beta = r.imax != 0 ? r.intensity / r.imax : 0.0f;
  return ffmt("(2f12.6,1x,2f12.2,1x,4f12.6,4a,f12.6,1x,f12.1)", r.position, r.sigma_position, r.intensity,
              r.sigma_intensity, r.fwhm, r.sigma_fwhm, r.eta, r.sigma_eta, "    ******", "    ******", "    ******",
              "    ******", beta, r.imax);
}

std::string irf_line(const peak_result& r, float s_l, float d_l) {
  if (r.decomposed) return ffmt("(1x,f12.6,1x,4f12.6)", r.position, r.hg, r.hl, s_l, d_l);
  return ffmt("(1x,f12.6,1x,2a,2f12.6)", r.position, "    ******", "    ******", s_l, d_l);
}

std::string rst_line(const peak_result& r, float wavelength) {
  if (wavelength > 1.0e-6f) {
    // Bragg's law, with the position as 2Theta in degrees: halved, then turned into radians. A
    // wavelength of 1.5406 and a position of 30 give d = 1.5406 / (2 sin 15) = 2.976. Without a
    // usable wavelength the d column is left out.
    const float d = wavelength / (2.0f * std::sin(r.position * 0.5f * 0.0174532924f));
    return ffmt("(2f12.6,f12.5,2f12.2)", r.position, r.sigma_position, d, r.intensity, r.sigma_intensity);
  }
  return ffmt("(2f12.6,2f12.2)", r.position, r.sigma_position, r.intensity, r.sigma_intensity);
}

}  // namespace vexmira::fit_cw
