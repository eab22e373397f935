// The single-peak and Kalpha-doublet fits of the peak the plot window
// frames (start values from the data, then the fitter without its dialog);
// and the simulated pattern of the fitter's peak list.
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/fit_cw_services.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::treatment {

namespace {
namespace cw = fit_cw::cw_diffraction_pv;
// Parameters are numbered from 1 here and stored from 0, so pv(1) is the first element; code(k)
// follows the same numbering.
float& pv(int k) { return cw::job().cw_state.param_values[static_cast<std::size_t>(k - 1)]; }
int& code(int k) { return cw::job().cw_state.param_codes[static_cast<std::size_t>(k - 1)]; }
}  // namespace

// Estimates the start values from the points framed by the window: a straight line through the two
// end points is the background, and what stands above it gives height and width. Returns false,
// with the last three arguments untouched, when fewer than three points remain or the net sum
// cannot be used.
bool single_peak_start(int& i_s, int& i_e, float& position, float& height, float& width) {
  auto& p = vexmira_params;
  const int cur = p.current_pattern;
  const int n = cur >= 1 && cur <= p.nombre_de_points.size() ? p.nombre_de_points(cur) : 0;
  i_s = 0, i_e = 0;
  for (int i = 1; i <= n; ++i)
    if (p.X(i, cur) > p.plot_x_min) {
      i_s = i;
      break;
    }
  for (int i = 1; i <= n && p.X(i, cur) < p.plot_x_max; ++i) i_e = i - 1;
  if (i_s == 0 || i_e - i_s + 1 < 3) return false;
  const float xs = p.X(i_s, cur), ys = p.Y(i_s, cur), xe = p.X(i_e, cur), ye = p.Y(i_e, cur);
  const float s = (ye - ys) / (xe - xs);
  const float c = ys - s * xs;
  float ymax = 1.0e-9f, xmax = xs;
  // The maximum is sought in the raw intensities, background included; the line is subtracted only
  // when the height is formed.
  for (int i = i_s; i <= i_e; ++i)
    if (p.Y(i, cur) > ymax) ymax = p.Y(i, cur), xmax = p.X(i, cur);
  float a = 0, b = 0;
  for (int i = i_s; i <= i_e; ++i) {
    const float x = p.X(i, cur), net = p.Y(i, cur) - (s * x + c);
    // Second moment of the net profile about the highest point, not about the centroid; b is the
    // net sum that normalises it.
    a += net * (x - xmax) * (x - xmax);
    b += net;
  }
  if (b == 0 || !std::isfinite(a / b)) return false;
  position = xmax;
  height = ymax - (s * xmax + c);
  // The moment ratio may be negative on noisy data, hence the absolute value. The factor is
  // 1.1774, so a root mean square deviation of 0.1 gives a width of 0.1177.
  width = std::sqrt(2.0f * std::log(2.0f)) * std::sqrt(std::fabs(a / b));
  return true;
}

void fit_single_peak_procedure(std::string_view mode) {
  auto& p = vexmira_params;
  auto& j = cw::job();
  j.n_bkg = 2;
  int i_s = 0, i_e = 0;
  float position = 0, height = 0, width = 0;
  if (!single_peak_start(i_s, i_e, position, height, width)) {
    p.message_answer = kit::rw::message_box(
        "! The plot window must frame a peak: at least 3 points and a net profile above the background !", "Vexmira");
    return;
  }
  const int cur = p.current_pattern;
  j.xmin = p.X(i_s, cur), j.xmax = p.X(i_e, cur);
  j.bkg_pos(1) = j.xmin, j.bkg_pos(2) = j.xmax;
  pv(10) = p.Y(i_s, cur), pv(11) = p.Y(i_e, cur);
  const int k = cw::peak_param(1);
  pv(k) = position;
  pv(k + 2) = width;
  j.fwhm_ka1(1) = width;
  // The parameter after the position is an area, since calcul_pv_function has unit area; height
  // times width is a sufficient start.
  pv(k + 1) = height * width;
  // This is the constant under the root in calcul_fwhm; at zero it adds nothing to the start width
  // held in pv(k + 2).
  pv(6) = 0;
  p.fit_peak_count = 1;
  p.nb_fit_peaks = 1;
  p.fit_entry_active = 0;
  if (mode.empty() || mode == "CMD") {
    j.job_mode = 2;
    j.lambda_ratio = 1.0f;
  } else {
    // Only the last two letters of the mode name the anode; with any other ending the wavelengths
    // already in the job are kept.
    const std::string anode = macros::u_case(mode.size() >= 2 ? mode.substr(mode.size() - 2) : mode);
    if (anode == "CU") j.lambda1 = 1.5406f, j.lambda2 = 1.5444f;
    else if (anode == "MO") j.lambda1 = 0.70932f, j.lambda2 = 0.71361f;
    else if (anode == "CO") j.lambda1 = 1.789f, j.lambda2 = 1.7929f;
    j.job_mode = 1;
    pv(1) = 0.5f, code(1) = 1;
    // The job's ratio is that of the wavelengths (about 1.0025 for CU), while the shared field of
    // the same name on the next line receives 0.5, the start value of pv(1).
    j.lambda_ratio = j.lambda2 / j.lambda1;
    p.lambda1 = j.lambda1, p.lambda2 = j.lambda2, p.lambda_ratio = 0.5f;
  }
  fit_cw::cwl_ostrel_procedure("fit_auto_single_peak");
}

// ---- Simulation ----

void calcul_fwhm(float x, int k, float& h) {
  // x is 2theta in degrees, so it is halved before conversion. k is the peak's first parameter
  // index, and pv(k + 2) is its own addition to the common width.
  const float theta = x / 2 * static_cast<float>(3.14159265358979323846 / 180.0);
  const float t = std::tan(theta), c = std::cos(theta);
  const float sq = pv(4) * t * t + pv(5) * t + pv(6);
  h = std::sqrt(sq) + pv(7) / c + pv(k + 2);
}

void calcul_eta(float x, int k, float& eta) { eta = pv(8) + pv(9) * x + pv(k + 3); }

// Pseudo-Voigt of unit area centred on pv(k), with eta the Lorentzian share. For h = 1 the centre
// values are 0.939 for the Gaussian and 0.637 for the Lorentzian.
void calcul_pv_function(float x, int k, float h, float eta, float& value) {
  const float ln2 = std::log(2.0f);
  const double pi = 3.14159265358979323846;
  const float d = x - pv(k);
  const float g = (2 / h) * std::sqrt(ln2 / static_cast<float>(pi)) * std::exp(-4 * ln2 * d * d / (h * h));
  const float l = static_cast<float>(2 / (pi * h)) / (1 + 4 * d * d / (h * h));
  value = eta * l + (1 - eta) * g;
}

void determination_nombre_de_points(int& n) {
  const auto& j = cw::job();
  float hmin = 999999.0f;
  for (int i = 1; i <= vexmira_params.fit_peak_count; ++i) {
    float h = 0;
    calcul_fwhm(pv(cw::peak_param(i)), cw::peak_param(i), h);
    hmin = std::min(hmin, h);
  }
  // An unusable width gives no point count (the caller refuses it).
  if (!(hmin > 0)) {
    n = -1;
    return;
  }
  // Twenty points per narrowest width: a range of 10 with hmin = 0.3 gives 33 whole widths and 660
  // points. The product is kept in double so that a count beyond the int range is seen before the
  // cast and returned as -2.
  const double count = 20.0 * std::trunc((j.xmax - j.xmin) / hmin);
  n = count > 2.0e9 ? -2 : static_cast<int>(count);
}

bool cwl_profile_simulation() {
  auto& p = vexmira_params;
  auto& j = cw::job();
  const int N = p.fit_peak_count;
  int n = 0;
  determination_nombre_de_points(n);
  auto refuse = [&](const std::string& m) {
    p.message_answer = kit::rw::message_box(m, "Vexmira");
    return false;
  };
  if (n == -1) return refuse("! Simulation: a peak has a FWHM <= 0: check U, V, W, Z and the FWHM shifts !");
  if (n < 0 || n > 1000000)
    return refuse("! Simulation: " + (n < 0 ? std::string("too many") : std::to_string(n)) +
                  " points asked, 1000000 at most: narrow the range !");
  std::string total;
  std::vector<std::string> per(static_cast<std::size_t>(N > 1 ? N : 0));
  // Dividing by n - 1 puts the last point on xmax. A range shorter than one width gives n = 0: the
  // loop does not run and the files are written empty.
  const float step = n > 1 ? (j.xmax - j.xmin) / static_cast<float>(n - 1) : 0.0f;
  for (int i = 1; i <= n; ++i) {
    const float x = j.xmin + static_cast<float>(i - 1) * step;
    const float b = cw::backa_cwl(x);
    float sum = 0;
    for (int k = 1; k <= N; ++k) {
      const int at = cw::peak_param(k);
      float h = 0, eta = 0, value = 0;
      calcul_fwhm(x, at, h);
      calcul_eta(x, at, eta);
      j.fwhm_work = h, j.eta_work = eta;
      calcul_pv_function(x, at, h, eta, value);
      const float c = pv(at + 1) * value;
      sum += c;
      if (N > 1) per[static_cast<std::size_t>(k - 1)] += ffmt("(2f15.5)", x, b + c);
    }
    total += ffmt("(2f15.5)", x, b + sum);
  }
  bool ok = kit::os::replace_file("profile.som", total);
  // The write stands before "&& ok", so the remaining peak files are attempted even after one has
  // failed.
  for (int k = 1; k <= N && N > 1; ++k)
    ok = kit::os::replace_file("profile_" + std::to_string(k) + ".sim", per[static_cast<std::size_t>(k - 1)]) && ok;
  if (!ok) return refuse("! Problem writing the simulated profile files !");
  return true;
}

}  // namespace vexmira::treatment
