// The time-of-flight fit model: the job, the parameter names, the model
// routine, the sub-profiles and the background.
#include "plotter_classic/fit_tof/tof_diffraction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_tof/tof_profiles.h"

namespace vexmira::fit_tof::tof_diffraction {

namespace {
constexpr float fwhm_of_sigma = 2.35482f;  // 2 sqrt(2 ln 2)
constexpr float two_ln2 = 1.38629436f;

// What one pass keeps between its points: the working values of all
// parameters, the refined ones' indices and the derivative work vector.
struct pass_data {
  // Element 0 is unused, so that p and der can be indexed by the parameter numbers of the header.
  std::vector<float> p;      // p[1..np]
  std::vector<int> refined;  // indices of the refined parameters, in order
  std::vector<float> der;    // der[1..np]
  int peaks = 0;
};
// One record shared by all calls, so the points of two passes must not be interleaved.
pass_data& pass() {
  static pass_data d;
  return d;
}

// A zero eta that is being refined still needs the Lorentzian part, or its derivative would give
// the fit nothing to move it by.
bool eta_refined_or_set(float value, int code) { return std::fabs(value) > 1.0e-5f || code == 1; }

// Spreads the packed vector of refined values over the full parameter list and takes the fixed
// ones from the job. With codes 1, 0, 1 the first value goes to p[1], the second to p[3], p[2]
// comes from the job and refined holds 1 and 3.
void set_up_pass(vec_view<const float> values, bool want) {
  job_record& j = job();
  pass_data& d = pass();
  const int np = j.tof_state.param_count;
  d.p.assign(static_cast<std::size_t>(np) + 1, 0.0f);
  d.der.assign(static_cast<std::size_t>(np) + 1, 0.0f);
  d.refined.clear();
  int next = 1;
  for (int i = 1; i <= np; ++i) {
    if (j.tof_state.param_codes[i - 1] == 0) {
      d.p[i] = j.tof_state.param_values[i - 1];
    } else {
      d.p[i] = next <= values.size() ? values(next) : j.tof_state.param_values[i - 1];
      ++next;
      d.refined.push_back(i);
    }
  }
  j.first_peak_par = j.n_bkg + 7;
  // The per-peak arrays of the job hold max_peaks entries; peaks beyond that are left out of the
  // model.
  d.peaks = std::min(peaks_held(), max_peaks);
  int& lorentz = tof_profiles::lorentz_on();
  // A reference to the switch the profile routine shares: it is decided anew in every pass from
  // the global eta, and one peak with its own eta shift turns it on for all.
  lorentz = np >= 6 && eta_refined_or_set(d.p[6], j.tof_state.param_codes[5]) ? 1 : 0;
  for (int i = 1; i <= d.peaks; ++i) {
    const int k = peak_param(i);
    // p counts from 1 and param_codes from 0, so p[k + 5] and param_codes[k + 4] are the same
    // parameter.
    if (eta_refined_or_set(d.p[k + 5], j.tof_state.param_codes[k + 4])) lorentz = 1;
    j.peak_int(i) = d.p[k + 1];
    const float dd = j.dtt1 != 0 ? d.p[k] / j.dtt1 : 0.0f;
    j.d_work = dd;
    const float d2 = dd * dd;
    // At d = 2 this is 16 Sig-2 + 4 Sig-1 + Sig-0. The peak's own shift is added later, in
    // shape_at.
    j.peak_sigma2(i) = (d.p[3] * d2 + d.p[4]) * d2 + d.p[5];
    // Refreshed only if the first point of the pass asks for derivatives, so a caller that wants
    // them must do so from point 1 on.
    if (want) {
      const bool wide = j.peak_sigma2(i) > 1.0e-4f;
      j.dvar_dsig2(i) = wide ? d2 * d2 : 0.0f;
      j.dvar_dsig1(i) = wide ? d2 : 0.0f;
      j.dvar_dsig0(i) = wide ? 1.0f : 0.0f;
    }
  }
}

// Width, rates and mixing of peak i from working values p; false when the
// point x lies beyond the peak's reach (or the peak has no width).
struct peak_shape {
  float fwhm = 0, alpha = 0, beta = 0, eta = 0, sign = 1;
};
bool shape_at(const float* p, int k, float sigma2, float x, peak_shape& s) {
  const float var = sigma2 + p[k + 2];
  s.sign = var < 0 ? -1.0f : 1.0f;
  s.fwhm = fwhm_of_sigma * std::sqrt(std::fabs(var));
  s.alpha = p[1] + p[k + 3];
  s.beta = p[2] + p[k + 4];
  s.eta = p[6] + p[k + 5];
  const float delta = x - p[k];
  // The reach differs on the two sides, alpha ruling before the peak and beta after it. With alpha
  // 0.5 and a FWHM of 10, w is 2.77 and the peak is followed for 15 * 12.77, about 192, below its
  // position.
  const float w = x <= p[k] ? two_ln2 / s.alpha : two_ln2 / s.beta;
  // A peak of no width has no shape (sigma^2 + shift exactly 0).
  return s.fwhm > 0 && !(std::fabs(delta) > 15.0f * (w + s.fwhm));
}

float background(const float* p, float x, float* der) {
  const job_record& j = job();
  if (j.n_bkg >= 2) {
    int k;
    float t;
    // k is the 1-based interval and t the fraction across it. Heights 100 and 200 with t = 0.25
    // give 125, with derivatives 0.75 and 0.25 by the two heights.
    fit_cw::cw_diffraction_pv::background_interval(&j.bkg_pos.v[0], j.n_bkg, x, k, t);
    if (der != nullptr) {
      der[6 + k] = 1.0f - t;
      der[7 + k] = t;
    }
    return p[6 + k] + (p[7 + k] - p[6 + k]) * t;
  }
  if (j.n_bkg == 1) {
    if (der != nullptr) der[7] = 1;
    return p[7];
  }
  return 0;
}
}  // namespace

job_record& job() {
  static job_record j;
  return j;
}

int peaks_held() {
  const job_record& j = job();
  // A count of 26 with 2 background heights gives 18 / 6 = 3 peaks. An incomplete group of six is
  // dropped, and a vector too short for the globals gives 0.
  return std::max((j.tof_state.param_count - j.n_bkg - 6) / 6, 0);
}

void set_nampar(int n_bkg, int n_peaks) {
  lsq_state_vector& v = job().tof_state;
  for (auto& n : v.param_names) n.clear();
  static const char* const globals[6] = {"Global-alpha", "Global-beta", "Global-Sig-2",
                                         "Global-Sig-1", "Global-Sig-0", "Global-eta"};
  for (int i = 0; i < 6; ++i) v.param_names[i] = globals[i];
  auto number = [](int k) { return k >= 100 ? std::string("**") : std::to_string(k); };
  // Here at counts from 0, one less than the parameter number; each write tests it against
  // lsq_max_params, so a long list loses its last names instead of running over.
  int at = 6;
  for (int k = 1; k <= n_bkg && at < lsq_max_params; ++k) v.param_names[at++] = "background_" + number(k);
  static const char* const per_peak[5] = {"Bragg_Pos_", "Intensity_", "Shf_Sigma_", "Shf_Alpha_", "Shf__Beta_"};
  for (int i = 1; i <= n_peaks; ++i) {
    for (int m = 0; m < 5 && at < lsq_max_params; ++m) v.param_names[at++] = std::string(per_peak[m]) + number(i);
    ++at;  // the sixth name stays blank
  }
}

// Works from the heights stored in the job, not from the working values of a pass, so it can be
// called without one.
float backa_tof(float x) {
  const job_record& j = job();
  const auto& pv = j.tof_state.param_values;
  if (j.n_bkg < 1) return 0;
  if (j.n_bkg == 1) return pv[6];
  int k;
  float t;
  fit_cw::cw_diffraction_pv::background_interval(&j.bkg_pos.v[0], j.n_bkg, x, k, t);
  const float hk = pv[6 + k - 1], hk1 = pv[6 + k];
  return hk + t * (hk1 - hk);
}

void sum_jorgensen_vondreele_peaks(int point_index, float x, float& y_calc, vec_view<const float> values,
                                   vec_view<float>* derivs) {
  job_record& j = job();
  pass_data& d = pass();
  const bool want = derivs != nullptr;
  // Later points reuse what point 1 unpacked and do not look at values again; a new parameter set
  // takes effect only with a new pass from point 1.
  if (point_index == 1 || d.p.empty()) set_up_pass(values, want);
  const float* p = d.p.data();
  // Most terms below are added up over the peaks, so what the previous point left must go first.
  if (want) std::fill(d.der.begin(), d.der.end(), 0.0f);
  float* der = want ? d.der.data() : nullptr;

  const float b = background(p, x, der);
  float sum = 0;
  for (int i = 1; i <= d.peaks; ++i) {
    const int k = peak_param(i);
    peak_shape s;
    if (!shape_at(p, k, j.peak_sigma2(i), x, s)) continue;
    float om = 0, dv[6] = {};
    tof_profiles::tof_jorgensen_vondreele(x - p[k], s.alpha, s.beta, s.fwhm, s.eta, om, want ? dv : nullptr);
    const float in = j.peak_int(i);
    sum += in * om;
    if (want) {
      // The width is |sigma^2 + shift|: its derivative changes sign with it.
      const float dvar = s.sign * dv[3];
      // The global and the shift of one peak enter as a sum and share a derivative: the global
      // collects it over all peaks, the shift only from its own.
      der[1] += in * dv[0];
      der[2] += in * dv[1];
      der[3] += in * dvar * j.dvar_dsig2(i);
      der[4] += in * dvar * j.dvar_dsig1(i);
      der[5] += in * dvar * j.dvar_dsig0(i);
      der[6] += in * dv[5];
      // The profile takes x - position, so moving the peak up has the opposite sign to moving x.
      der[k] -= in * dv[2];
      der[k + 1] = om;
      der[k + 2] += in * dvar;
      der[k + 3] += in * dv[0];
      der[k + 4] += in * dv[1];
      der[k + 5] += in * dv[5];
    }
  }
  y_calc = b + sum;
  if (want) {
    const int n = std::min(static_cast<int>(d.refined.size()), derivs->size());
    // Packs in the order of refined: with parameters 1 and 3 refined, derivs 1 and 2 receive
    // der[1] and der[3].
    for (int m = 1; m <= n; ++m) (*derivs)(m) = d.der[d.refined[m - 1]];
  }
}

// Relies on an earlier model pass for peak_int, peak_sigma2 and the Lorentzian switch. Each curve
// includes the background, so the curves do not add up to the full pattern.
void tof_sub_profile_jorgensen_vondreele(int n_points, const float* x, int n_sub, float* sub_profiles) {
  job_record& j = job();
  const int np = j.tof_state.param_count;
  std::vector<float> p(static_cast<std::size_t>(np) + 1, 0.0f);
  for (int i = 1; i <= np; ++i) p[i] = j.tof_state.param_values[i - 1];
  j.first_peak_par = j.n_bkg + 7;
  // Columns beyond this count are not written and keep what the caller had in them.
  const int peaks = std::min({n_sub, peaks_held(), max_peaks});
  for (int k = 1; k <= peaks; ++k) {
    const int first = peak_param(k);
    for (int i = 0; i < n_points; ++i) {
      const float xi = x[i];
      float y = background(p.data(), xi, nullptr);
      peak_shape s;
      if (shape_at(p.data(), first, j.peak_sigma2(k), xi, s)) {
        float om = 0;
        tof_profiles::tof_jorgensen_vondreele(xi - p[first], s.alpha, s.beta, s.fwhm, s.eta, om);
        y += j.peak_int(k) * om;
      }
      sub_profiles[static_cast<std::size_t>(k - 1) * n_points + i] = y;
    }
  }
}

}  // namespace vexmira::fit_tof::tof_diffraction
