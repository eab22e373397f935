// tof_diffraction: one time-of-flight profile-fitting job of the plotter and
// the model the least-squares routine fits: Jorgensen-Von Dreele peaks on a
// background interpolated linearly between fixed points whose heights are
// refined. Widths follow sigma^2 = Sig-2 d^4 + Sig-1 d^2 + Sig-0 of the
// peak's d = t/dtt1; alpha, beta and eta are global with a shift per peak.
// The abscissa is the time of flight (microseconds); reals single precision.
//
// Parameter order of tof_state: 1 Global-alpha, 2 Global-beta, 3 Sig-2,
// 4 Sig-1, 5 Sig-0, 6 Global-eta, then the n_bkg background heights, then
// six per peak (position, intensity, shifts of sigma^2, alpha, beta, eta):
// peak i starts at 7 + n_bkg + 6(i - 1).
#pragma once
#include <string>

#include "base/fixed_text.h"
#include "base/views.h"
#include "numerics/optimization_lsq.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::fit_tof::tof_diffraction {

inline constexpr int max_peaks = 81;
inline constexpr int max_bkg = 60;

// The job, kept for the whole run of the plotter (as the constant-wavelength
// one): the mouse entry, the dialog and the peak-list reader fill it, the run
// refines it, the result files read it, the next job overwrites it.
struct job_record {
  // Per peak, set by every model pass: the intensity, sigma^2 from the global
  // law (without the peak's shift) and its derivatives by Sig-2, Sig-1,
  // Sig-0 (d^4, d^2, 1; all 0 when sigma^2 <= 1.0E-4).
  fixed<float, max_peaks> peak_int, peak_sigma2, dvar_dsig2, dvar_dsig1, dvar_dsig0;
  fixed<float, max_bkg> bkg_pos;  // times of flight of the background points, ascending
  int data_format = 0;            // header integers of the .pik
  int job_mode = 1;
  int next_job = 0;
  int n_peaks = 0;
  int n_bkg = 0;
  int first_peak_par = 0;         // n_bkg + 7
  ::text<132> job_title;
  // The base name of the job's files: the data path up to its last "."
  // (empty when the file name has none). Not cut at 80 characters.
  std::string job_code;
  float d_work = 0;               // d of the peak being set up
  float dtt1 = 0;                 // t = dtt1 * d
  float xmin = 0, xmax = 0;       // fitted range
  lsq_state_vector tof_state;
  lsq_conditions tof_conditions;
};
job_record& job();

// Index of the first parameter of peak i.
inline int peak_param(int i) { return 7 + job().n_bkg + 6 * (i - 1); }
// Peaks the parameter vector holds: (np - n_bkg - 6)/6.
int peaks_held();

// Names of tof_state: all blank, then the six globals, "background_k",
// "Bragg_Pos_i", "Intensity_i", "Shf_Sigma_i", "Shf_Alpha_i", "Shf__Beta_i"
// and a blank sixth name per peak.
void set_nampar(int n_bkg, int n_peaks);

// The model at one abscissa, on marquardt_fit's contract (as the
// constant-wavelength model): point_index 1 sets the pass up (lorentz_on,
// intensities, the sigma^2 law), derivs when not null gets the packed
// derivatives of the refined parameters.
void sum_jorgensen_vondreele_peaks(int point_index, float x, float& y_calc, vec_view<const float> values,
                                   vec_view<float>* derivs);

// Background plus peak k alone at every x, for the first n_sub peaks, from
// the final parameter vector and the intensities and sigma^2 of the last
// pass: sub_profiles(i, k) in a column-major n_points x n_sub array.
void tof_sub_profile_jorgensen_vondreele(int n_points, const float* x, int n_sub, float* sub_profiles);

// The background at x from the background points and the heights of tof_state.
float backa_tof(float x);

}  // namespace vexmira::fit_tof::tof_diffraction
