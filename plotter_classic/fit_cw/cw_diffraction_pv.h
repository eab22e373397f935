// cw_diffraction_pv: one constant-wavelength profile-fitting job of the
// plotter and the model the least-squares routine fits: pseudo-Voigt peaks
// (a Kalpha1 and an optional Kalpha2 component each) on a background
// interpolated linearly between fixed points whose heights are refined;
// Caglioti widths with a Z/cos(theta) term, eta linear in 2theta, the axial
// asymmetry of prof_finger. Angles in degrees of 2theta, reals single
// precision.
//
// Parameter order of cw_state: 1 Ka2/Ka1 ratio, 2 S_L, 3 D_L, 4 U, 5 V, 6 W,
// 7 Z, 8 Eta0, 9 X, then the n_bkg background heights, then four per peak
// (position, intensity, FWHM shift, eta shift): peak i starts at
// 10 + n_bkg + 4(i - 1).
#pragma once
#include <string>

#include "base/fixed_text.h"
#include "base/views.h"
#include "numerics/optimization_lsq.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::fit_cw::cw_diffraction_pv {

inline constexpr int max_peaks = 100;
inline constexpr int max_bkg = 100;

// The job (the module's data), kept for the whole run of the plotter: the
// mouse entry, the dialog and the peak-list reader fill it, the run refines
// it, the result files and windows read it, the next job overwrites it.
struct job_record {
  // Per peak, set by every model pass: widths and mixing of both components
  // and their derivatives by U, V, W, Z and by X.
  fixed<float, max_peaks> fwhm_ka1, fwhm_ka2, eta_ka1, eta_ka2;
  fixed<float, max_peaks> dfwhm1_du, dfwhm1_dv, dfwhm1_dw, dfwhm1_dz, deta1_dx;
  fixed<float, max_peaks> dfwhm2_du, dfwhm2_dv, dfwhm2_dw, dfwhm2_dz, deta2_dx;
  fixed<float, max_bkg> bkg_pos;  // 2theta of the background points, ascending
  int pik_flag = 0;               // carried through from the .pik header
  int data_format = 0;            // format code of the pattern named in the .pik header
  int job_mode = 1;               // 1 fit Ka1+Ka2, 2 fit one wavelength, 3/4 the same simulated
  int next_job = 0;               // the .pik file holds a further job
  int n_peaks = 0;
  int n_bkg = 0;
  float lambda1 = 0, lambda2 = 0;
  float lambda_ratio = 1;         // lambda2/lambda1; 1 for one wavelength
  float xmin = 0, xmax = 0;       // fitted range
  float ka1_share = 1;            // 1/(1 + ratio), set by every pass
  ::text<132> job_title;
  // The base name of the job's files: the whole path of the data file up to
  // its last "." (not cut at 80 characters: a cut path names another folder).
  std::string job_code;
  // Work values shared with the width calculations of the treatments: the
  // Caglioti root H (fwhm_work), the Gaussian and Lorentzian widths, eta
  // and the Lorentzian fraction q = HL/H.
  float fwhm_work = 0, hg_work = 0, hl_work = 0, eta_work = 0, q_work = 0;
  lsq_state_vector cw_state;
  lsq_conditions cw_conditions;
  bool use_asym = false;  // set when S_L or D_L > 1.0E-6; never cleared
};
job_record& job();

// Index of the first parameter of peak i.
inline int peak_param(int i) { return 10 + job().n_bkg + 4 * (i - 1); }
// Peaks the parameter vector holds: (np - n_bkg - 9)/4.
int peaks_held();

// Names of cw_state: all blank, then the fixed nine, "background_k",
// "Bragg_Pos_i", "Intensity_i", "Shf_Gamma_i", "Shf_EtaPV_i" (k and i in
// one digit up to 9, two from 10 on, "**" from 100 on).
void set_nampar(int n_bkg, int n_peaks);

// The model at one abscissa, on marquardt_fit's contract: values are the
// refined parameters packed in vector order, read at point_index 1 (which
// refreshes everything that does not depend on x); derivs, when not null,
// receives the packed derivatives.
void sum_pv_peaks(int point_index, float x, float& y_calc, vec_view<const float> values, vec_view<float>* derivs);

// Background plus peak k alone at every x, for the first n_sub peaks, from
// the final parameter vector and the widths of the last pass:
// sub_profiles(i, k) in a column-major n_points x n_sub array.
void cwl_sub_profile(int n_points, const float* x, int n_sub, float* sub_profiles);

// The background at x from the background points and the heights of cw_state.
float backa_cwl(float x);

// The interval of the background points used at x (1 .. n_bkg - 1) and the
// fraction t in it. Outside their span the end interval is extended.
void background_interval(float x, int& k, float& t);
// The same rule on any n ascending positions pos[0 .. n - 1] (the
// time-of-flight model's background points too).
void background_interval(const float* pos, int n, float x, int& k, float& t);

}  // namespace vexmira::fit_cw::cw_diffraction_pv
