// The constant-wavelength fit model: the job, the parameter names, the
// model routine, the sub-profiles and the background.
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plotter_classic/fit_cw/prof_finger.h"

namespace vexmira::fit_cw::cw_diffraction_pv {

namespace {
// Every angle here is in degrees of 2theta, so each use also halves it: pos * 0.5 * to_rad is
// theta in radians.
constexpr float to_rad = 0.0174532924f;

// What one pass keeps between its points: the working values of all
// parameters, the refined ones' indices, and per peak the component
// intensities, the Kalpha2 position and its derivative by the Kalpha1 one.
struct pass_data {
  // Element 0 is unused, so p[k] is parameter k of the header's list, while param_values counts
  // from 0 and holds the same parameter at k - 1.
  std::vector<float> p;          // p[1..np]
  std::vector<int> refined;      // indices of the refined parameters, in order
  // Filled for all parameters, refined or not, and packed down only at the end of each point.
  std::vector<float> der;        // derivative work vector, der[1..np]
  int peaks = 0;
  // i1 and i2 share out one refined intensity: with ratio 0.5 and intensity 300 they are 200 and
  // 100.
  fixed<float, max_peaks> i1, i2, pos2, dpos2;
};
// One static record serves the whole program, so two passes must not be interleaved.
// cwl_sub_profile relies on what the last pass left here.
pass_data& pass() {
  static pass_data d;
  return d;
}

// Widths, mixing and derivatives of one component at 2theta pos.
void component_widths(const std::vector<float>& p, float pos, float shift_fwhm, float shift_eta, float& fwhm,
                      float& eta, float& du, float& dv, float& dw, float& dz, float& dx, float& h) {
  const float th = pos * 0.5f * to_rad;
  const float t = std::tan(th);
  const float c = std::cos(th);
  // A negative Caglioti sum has no width: it is taken as 0.
  const float sum = std::max(p[4] * t * t + p[5] * t + p[6], 0.0f);
  h = std::sqrt(sum);
  fwhm = h + p[7] / c + shift_fwhm;
  eta = p[8] + p[9] * pos + shift_eta;
  // The derivatives are those of the root, such as dH/dW = 1/(2H): W = 0.01 alone gives H = 0.1
  // and dw = 5. Near H = 0 they would blow up, so they are set to 0 and the peak then has no pull
  // on U, V and W.
  if (h > 1.0e-4f) {
    du = 0.5f * t * t / h;
    dv = 0.5f * t / h;
    dw = 0.5f / h;
  } else {
    du = dv = dw = 0;
  }
  dz = p[7] > 1.0e-6f ? 1.0f / c : 0.0f;
  dx = pos;
}

bool two_wavelengths(int mode) { return mode == 1 || mode == 3; }

// The pass set-up: working values, widths, intensities, Kalpha2 positions.
void set_up_pass(vec_view<const float> values) {
  job_record& j = job();
  pass_data& d = pass();
  const int np = j.cw_state.param_count;
  d.p.assign(static_cast<std::size_t>(np) + 1, 0.0f);
  d.der.assign(static_cast<std::size_t>(np) + 1, 0.0f);
  d.refined.clear();
  int next = 1;
  for (int i = 1; i <= np; ++i) {
    // A code of 0 means fixed, and the value comes from the job. The others take the next packed
    // value: with codes set on 1, 6 and 8, values(2) goes to p[6] and refined becomes {1, 6, 8}.
    // If the packed view is too short, the job's value stands in.
    if (j.cw_state.param_codes[i - 1] == 0) {
      d.p[i] = j.cw_state.param_values[i - 1];
    } else {
      d.p[i] = next <= values.size() ? values(next) : j.cw_state.param_values[i - 1];
      ++next;
      d.refined.push_back(i);
    }
  }
  const float r = np >= 1 ? d.p[1] : 0.0f;
  const float s = 1.0f / (1.0f + r);
  j.ka1_share = s;
  // The per-peak arrays hold max_peaks entries, so further peaks in the vector are left out of the
  // model.
  d.peaks = std::min(peaks_held(), max_peaks);
  const float ratio = j.lambda1 > 0 ? j.lambda2 / j.lambda1 : 1.0f;
  for (int i = 1; i <= d.peaks; ++i) {
    const int k = peak_param(i);
    const float pos = d.p[k], inten = d.p[k + 1], sg = d.p[k + 2], se = d.p[k + 3];
    d.i1(i) = s * inten;
    component_widths(d.p, pos, sg, se, j.fwhm_ka1(i), j.eta_ka1(i), j.dfwhm1_du(i), j.dfwhm1_dv(i), j.dfwhm1_dw(i),
                     j.dfwhm1_dz(i), j.deta1_dx(i), j.fwhm_work);
    if (two_wavelengths(j.job_mode)) {
      // Both lines come from the same lattice spacing, so by Bragg's law sin(th2) = ratio *
      // sin(th1). With ratio 1.0025 and Kalpha1 at 60 degrees, the sine goes from 0.5 to 0.50125
      // and Kalpha2 lies near 60.17.
      const float th1 = pos * 0.5f * to_rad;
      // Beyond 180 degrees there is no Kalpha2 line: it is held at 180.
      const float sn = std::min(ratio * std::sin(th1), 1.0f);
      const float th2 = std::asin(sn);
      d.pos2(i) = th2 * 114.59156f;
      const float root = std::sqrt(std::max(1.0f - sn * sn, 0.0f));
      // Differentiating Bragg's law gives ratio * cos(th1) / cos(th2), and root is cos(th2). At
      // the 180 degree limit root is 0, so the derivative is set to 0 instead of dividing.
      d.dpos2(i) = root > 0 ? ratio * std::cos(th1) / root : 0.0f;
      d.i2(i) = r * d.i1(i);
      float h2;
      // Kalpha2 gets the widths of its own angle but shares the peak's two shifts. Its root goes
      // to h2, so fwhm_work keeps the Kalpha1 value.
      component_widths(d.p, d.pos2(i), sg, se, j.fwhm_ka2(i), j.eta_ka2(i), j.dfwhm2_du(i), j.dfwhm2_dv(i),
                       j.dfwhm2_dw(i), j.dfwhm2_dz(i), j.deta2_dx(i), h2);
    } else {
      // Neutral values replace whatever an earlier two-wavelength pass left in these arrays.
      d.pos2(i) = pos;
      d.i2(i) = 0;
      d.dpos2(i) = 1;
      j.fwhm_ka2(i) = 0;
      j.eta_ka2(i) = j.eta_ka1(i);
      j.dfwhm2_du(i) = j.dfwhm2_dv(i) = j.dfwhm2_dw(i) = j.dfwhm2_dz(i) = j.deta2_dx(i) = 0;
    }
  }
}
}  // namespace

job_record& job() {
  static job_record j;
  return j;
}

int peaks_held() {
  const job_record& j = job();
  // The division drops an incomplete last peak, and a vector not yet filled gives 0 rather than a
  // negative count. With 19 parameters and 2 background points there are 2 peaks.
  return std::max((j.cw_state.param_count - j.n_bkg - 9) / 4, 0);
}

// The names must follow the order peak_param counts in: with two background points, Bragg_Pos_1
// lands at index 11, which is parameter 12. Names past lsq_max_params are dropped.
void set_nampar(int n_bkg, int n_peaks) {
  lsq_state_vector& v = job().cw_state;
  for (auto& n : v.param_names) n.clear();
  static const char* const globals[9] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)", "U-Caglioti", "V-Caglioti",
                                         "W-Caglioti",    "Z-parameter", "Eta0-PV",     "X-PV"};
  for (int i = 0; i < 9; ++i) v.param_names[i] = globals[i];
  auto number = [](int k) {
    char b[8];
    if (k >= 100) return std::string("**");
    std::snprintf(b, sizeof b, "%d", k);
    return std::string(b);
  };
  int at = 9;
  for (int k = 1; k <= n_bkg && at < lsq_max_params; ++k) v.param_names[at++] = "background_" + number(k);
  static const char* const per_peak[4] = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
  for (int i = 1; i <= n_peaks; ++i)
    for (int m = 0; m < 4 && at < lsq_max_params; ++m) v.param_names[at++] = std::string(per_peak[m]) + number(i);
}

// Both ends of an interval count as inside and the first match wins, so an inner point belongs to
// the interval on its left. With points 10, 50, 90: x = 50 gives k = 1, t = 1, and x = 100 gives k
// = 2, t = 1.25, which extends the last line.
void background_interval(const float* pos, int n, float x, int& k, float& t) {
  k = 0;
  for (int i = 1; i <= n - 1; ++i)
    if (pos[i - 1] <= x && x <= pos[i]) {
      k = i;
      break;
    }
  if (k == 0) {
    // Outside the span (or points out of order): the end interval nearest x.
    k = (n >= 2 && x > pos[n - 1]) ? n - 1 : 1;
  }
  // With fewer than two points there is no pos[k] to read, so this must return before the width is
  // taken.
  if (n < 2) {
    t = 0;
    return;
  }
  const float width = pos[k] - pos[k - 1];
  t = width != 0 ? (x - pos[k - 1]) / width : 0.0f;
}

void background_interval(float x, int& k, float& t) {
  const job_record& j = job();
  background_interval(&j.bkg_pos.v[0], j.n_bkg, x, k, t);
}

// Reads the heights stored in the job, whereas sum_pv_peaks uses the pass's working copy. No
// points give 0, and a single point gives a constant level.
float backa_cwl(float x) {
  const job_record& j = job();
  if (j.n_bkg < 1) return 0;
  if (j.n_bkg == 1) return j.cw_state.param_values[9];
  int k;
  float t;
  background_interval(x, k, t);
  const float hk = j.cw_state.param_values[9 + k - 1], hk1 = j.cw_state.param_values[9 + k];
  return hk + t * (hk1 - hk);
}

void sum_pv_peaks(int point_index, float x, float& y_calc, vec_view<const float> values, vec_view<float>* derivs) {
  job_record& j = job();
  pass_data& d = pass();
  // Everything independent of x is computed at point 1 only. A new set of values is therefore
  // ignored until a call with point_index 1.
  if (point_index == 1 || d.p.empty()) set_up_pass(values);
  const std::vector<float>& p = d.p;
  const bool want = derivs != nullptr;
  if (want) std::fill(d.der.begin(), d.der.end(), 0.0f);

  // Background.
  float b = 0;
  if (j.n_bkg >= 2) {
    int k;
    float t;
    background_interval(x, k, t);
    // Heights 100 and 200 with t = 0.25 give 125, and the derivatives by the two heights are the
    // weights 0.75 and 0.25.
    b = p[9 + k] + (p[10 + k] - p[9 + k]) * t;
    if (want) {
      d.der[9 + k] = 1.0f - t;
      d.der[10 + k] = t;
    }
  } else if (j.n_bkg == 1) {
    b = p[10];
    if (want) d.der[10] = 1;
  }

  const float s_l = p[2], d_l = p[3];
  const float r = p[1], s = j.ka1_share;
  const bool ka2 = two_wavelengths(j.job_mode);
  float sum = 0;
  for (int i = 1; i <= d.peaks; ++i) {
    const int k = peak_param(i);
    const float pos1 = p[k];
    float p1 = 0, p2 = 0;
    float dx0, dg, de, ds, dd;
    const float g1 = j.fwhm_ka1(i);
    // The profile is cut off 40 full widths from its centre, 4 degrees for a width of 0.1.
    // Outside, p1 stays 0 and so does its part of the intensity derivative below.
    if (std::fabs(2.0f * (x - pos1) / g1) < 80.0f) {
      prof_finger::prof_val(std::max(j.eta_ka1(i), 1.0e-6f), g1, s_l, d_l, x, pos1, dx0, dg, de, ds, dd, p1,
                            j.use_asym);
      const float in = d.i1(i);
      sum += in * p1;
      // Chain rule: the profile's derivatives by width and eta are multiplied by those of the
      // width and eta laws. Entries 2 to 9 are shared and gather a share from each peak; those
      // from k on belong to this peak alone.
      if (want) {
        d.der[2] += in * ds;
        d.der[3] += in * dd;
        d.der[4] += in * dg * j.dfwhm1_du(i);
        d.der[5] += in * dg * j.dfwhm1_dv(i);
        d.der[6] += in * dg * j.dfwhm1_dw(i);
        d.der[7] += in * dg * j.dfwhm1_dz(i);
        d.der[8] += in * de;
        d.der[9] += in * de * j.deta1_dx(i);
        d.der[k] += in * dx0;
        d.der[k + 2] += in * dg;
        d.der[k + 3] += in * de;
      }
    }
    if (ka2) {
      const float g2 = j.fwhm_ka2(i);
      const float pos2 = d.pos2(i);
      if (std::fabs(2.0f * (x - pos2) / g2) <= 80.0f) {
        prof_finger::prof_val(j.eta_ka2(i), g2, s_l, d_l, x, pos2, dx0, dg, de, ds, dd, p2, j.use_asym);
        const float in = d.i2(i);
        sum += in * p2;
        if (want) {
          d.der[2] += in * ds;
          d.der[3] += in * dd;
          d.der[4] += in * dg * j.dfwhm2_du(i);
          d.der[5] += in * dg * j.dfwhm2_dv(i);
          d.der[6] += in * dg * j.dfwhm2_dw(i);
          d.der[7] += in * dg * j.dfwhm2_dz(i);
          d.der[8] += in * de;
          d.der[9] += in * de * j.deta2_dx(i);
          // Kalpha2 is not placed freely but moves with the refined Kalpha1 position, hence the
          // factor dpos2.
          d.der[k] += in * dx0 * d.dpos2(i);
          d.der[k + 2] += in * dg;
          d.der[k + 3] += in * de;
        }
      }
      if (want) d.der[1] += s * s * p[k + 1] * (p2 - p1);
    }
    if (want) d.der[k + 1] = s * p1 + r * s * p2;
  }
  y_calc = b + sum;
  if (want) {
    const int n = std::min(static_cast<int>(d.refined.size()), derivs->size());
    // Packed in the order the values were read, so derivs(m) belongs to values(m).
    for (int m = 1; m <= n; ++m) (*derivs)(m) = d.der[d.refined[m - 1]];
  }
}

// Needs a finished pass of sum_pv_peaks: widths, component intensities, Kalpha2 positions and the
// peak count come from there, and before any pass nothing is written.
void cwl_sub_profile(int n_points, const float* x, int n_sub, float* sub_profiles) {
  job_record& j = job();
  const pass_data& d = pass();
  const auto& pv = j.cw_state.param_values;
  j.ka1_share = 1.0f / (1.0f + pv[0]);
  const int peaks = std::min({n_sub, peaks_held(), d.peaks});
  const bool ka2 = two_wavelengths(j.job_mode);
  for (int k = 1; k <= peaks; ++k) {
    const int first = peak_param(k);
    const float pos1 = pv[first - 1];
    for (int i = 0; i < n_points; ++i) {
      const float xi = x[i];
      // Each column carries the full background, so adding columns together would count it more
      // than once.
      float y = backa_cwl(xi);
      float dx0, dg, de, ds, dd, v;
      const float g1 = j.fwhm_ka1(k);
      // The cut is 12.5 full widths here, tighter than the 40 of the fitted model.
      if (std::fabs(2.0f * (xi - pos1) / g1) < 25.0f) {
        prof_finger::prof_val(std::max(j.eta_ka1(k), 1.0e-6f), g1, pv[1], pv[2], xi, pos1, dx0, dg, de, ds, dd, v,
                              j.use_asym);
        y += d.i1(k) * v;
      }
      if (ka2) {
        const float g2 = j.fwhm_ka2(k);
        if (std::fabs(2.0f * (xi - d.pos2(k)) / g2) < 25.0f) {
          prof_finger::prof_val(j.eta_ka2(k), g2, pv[1], pv[2], xi, d.pos2(k), dx0, dg, de, ds, dd, v, j.use_asym);
          y += d.i2(k) * v;
        }
      }
      // Peak 2 of a 1000-point range starts at element 1000. The caller's array must hold n_points
      // values for each of the n_sub columns.
      sub_profiles[static_cast<std::size_t>(k - 1) * n_points + i] = y;
    }
  }
}

}  // namespace vexmira::fit_cw::cw_diffraction_pv
