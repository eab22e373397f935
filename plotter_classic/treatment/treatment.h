// treatment: what the plotter does to the patterns it holds: the X-space
// conversions, the sum, difference, average and scaling, the shifts and
// offsets and the profile-plot layout, the smoothing, derivative and Fourier
// filter, the normalisation and the change of wavelength; and the menu
// commands that run them. All work on the global state in place; a curve
// made from the shown pattern goes to the column after the loaded patterns
// (calc_pattern_flag 1), a new pattern is counted in nb_patterns. When that
// column does not exist the command shows a box and writes nothing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::treatment {

// ---- Shared pieces ----
// The slots the treatments visit: 1 .. nb_patterns + calc_pattern_flag,
// within the store.
int slots_held();
// The title of pattern i in its dialogs: I2, "- ", the file name.
std::string pattern_title(int i);
// The column nb_patterns + 1 for a result, or 0 after the box "! No room for
// another pattern in the store !" (caption as given; its log copy).
int result_slot(std::string_view caption);
// The calculated curve in slot: the X of pattern from, the m values y, the
// file name; calc_pattern_flag 1; the wavelength and p1 of from, so that it
// converts with its pattern.
void store_calculated_curve(int slot, int from, const float* y, int m, const char* name);
void take_constants(int slot, int from);
// The menu updates and search state after a calculated curve was made:
// the curve drawn, the plot redrawn, "&Select files" and "save Sup file"
// available.
void show_calculated_curve();

// ---- X spaces ----
// sin(theta) -> 2theta in degrees, single precision; s^2 >= 1 gives 180.
void bragg_get_2theta(float s, float& two_theta);
// The members: each converts the X of every loaded slot with points, the
// excluded regions and the plot window from one space to the next; false
// (nothing changed) when a wavelength or constant dialog was refused.
bool passage_2theta_q();
bool passage_q_2theta();
bool passage_2theta_d();
bool passage_d_2theta();
bool passage_d_q_q_d();
bool passage_q_s();
bool passage_s_q();
bool passage_s_d_d_s();
bool passage_q_energy();
bool passage_energy_q();
bool passage_energy_d_d_energy();
bool passage_d_tof();
bool passage_tof_d();
bool multiplication_x(float factor);
// The chain from x_space to space target (1 base space .. 5 s = 1/d); true
// when it ran to its end. The legend text of the space reached.
bool convert_to_space(int target);
std::string space_legend(int space);
// Commands 502 to 506 (target 1 to 5): the chain, then legend, space,
// redraw and the reflexions-list menu item.
void x_space_command(int target);
// Around the reading of a new file while x_space is not 1: the patterns
// held go back to the base space (the space they were in, 0 when a dialog
// was refused and nothing may be read), and after the read every pattern
// goes to that space again with its legend.
int base_space_before_read();
void space_again_after_read(int space);
// Command 501: the wavelengths of the plotted patterns.
void enter_wavelengths();

// ---- Arithmetic ----
void addition();
void soustraction();
void moyenne();
void enter_coef(int i);

// ---- Shifts, offsets, profile-plot helpers ----
void shift_calc(std::string_view axis, float step);
void offset_calc(std::string_view axis, float value, int i);
void position_y3y4();
void decalage_angulaire(float tth, float& shift);
void calcul_tof(float tof, float& t_lin, float& d);

// ---- Smoothing, derivative, Fourier filter ----
// The window of the Fourier filter, kept between commands.
inline int points_in_window = 0;
void calcul_derivative();
void calcul_smoothing();
void calcul_fourier_filtering();
// The low-pass filter of y(1..n) (y holds at least nmax values, zero beyond
// n) with a window of pts points; false, y unchanged, after the box
// " M is too big! ..." when the power of two exceeds nmax.
bool smooft(float* y, int n, float pts, int nmax);
// Real FFT of n values (a power of two) in place, packed: data[0] the zero
// frequency, data[1] the highest, then real and imaginary parts; isign 1
// forward, -1 inverse (n/2 times the data).
void realft(float* data, int n, int isign);
// Complex FFT of nn values (2 nn interleaved reals) in place, exponent
// sign isign, unscaled.
void fourier(float* data, int nn, int isign);

// ---- Normalisation and wavelength change ----
void data_normalization();
void change_wave_length();
// The 2theta (degrees) at wavelength l2 of a reflection seen at two_theta
// with l1; false when sin(theta) l2 / l1 reaches 1 (no reflection).
bool new_bragg_angle(float two_theta, float l1, float l2, float& out);

// ---- Instrumental resolution curves and width helpers ----
// FWHM (degrees) of the modified Caglioti formula with the fitter's U, V,
// W, Z at two_theta; -0.1 after the box "! Square of FWHM negative: ...".
void caglioti_formula(float two_theta, float& fwhm);
// Instrumental Gaussian and Lorentzian FWHM at two_theta for the
// resolution type ireso (-2, -1, 1); HG = -0.1 after a negative square or
// a failed split. Type -1 uses the fitter's eta (eta_work) and stores
// q = HL/H in q_work; the fitter's H and HL are left as they were.
void calcul_hg_hl(float two_theta, float& hg, float& hl);
// Integral breadth of the Voigt profile of Gaussian and Lorentzian breadths
// beta_g, beta_l (de Keijser). beta_g = 0 is the pure Lorentzian: beta_l.
void calcul_beta(float beta_g, float beta_l, float& beta);
// The TCH residuals: eta_work - eta(q), and fwhm_work - H(g, hl_work).
float feta(float q);
float fgau(float g);
// The TCH total width of a Gaussian and a Lorentzian FWHM.
float tch_fwhm(float hg, float hl);
// Brent's root of f in [x1, x2] (at most 100 iterations, precision
// 3.0E-8). read_ok 1 when f(x1), f(x2) bracket a root; otherwise the box
// " Wrong values to apply T.C.H. formulae !!", read_ok 0, and it iterates
// all the same; the last estimate is returned.
using real_function = float (*)(float);
float zbrent(real_function f, float x1, float x2, float tol);

// ---- Background points and subtraction ----
// The two choice dialogs: type 1 or 2 after OK (dialog_ok 1), dialog_ok 0 after Cancel.
void background_type_box(int& type);
void interpolation_type_box(int& type);
// The background under each of the n X values from the points (bx, by) in
// increasing X: type 1 linear (constant beyond the end points), type 2 the
// spline of the points (its end cubics continued).
std::vector<float> background_under(const std::vector<float>& bx, const std::vector<float>& by, const float* x, int n,
                                    int type);
// Slot nb_patterns becomes the background curve under the current pattern
// (the pending points no longer pending); slot nb_patterns + 1 the pattern
// minus it, as the calculated curve.
void interpolate_background_points(int type);
void data_moins_background();

// ---- Measurements ----
// The centroid of the peak framed by the plot's X range: a straight
// background through the means of the three first and three last framed
// points, the net intensities above it. ok is false for a frame of fewer
// than three points, no point above 1.0E-9, a zero net sum or a centroid
// outside the framed points.
struct centroid_result {
  bool ok = false;
  int i1 = 0, i2 = 0;
  float ymax = 0, xmax = 0, bmax = 0, b1 = 0, b2 = 0, slope = 0, intercept = 0;
  float xc = 0, ic = 0, sum = 0, fwhm = 0;
};
centroid_result centroid_of_frame();
// Inside a redraw asked by the Centroid command: the marks on the plot being
// drawn and the result window (an earlier one replaced), the lines logged.
void calcul_centroide();
// The integration between points i1 and i2 of the current pattern over the
// straight background through (X(i1), yb1) and (X(i2), yb2); the indices
// (and heights with them) in increasing order on return.
struct integration_result {
  bool ok = false, with_error = false;
  float integral = 0, positive = 0, negative = 0, error = 0, centroid = 0, maximum = 0, breadth = 0;
};
integration_result integration_between(int& i1, int& i2, float& yb1, float& yb2);
// The integration mode's results file: the name (the pattern's file name up
// to its first "." and "_INT"; for raw data whose name has no ".", the last
// part of the record's extra text and "_INT"; else vmzr_integration.int), its
// opening in `folder` for appending with the header line at the start of the
// mode (0; 1 when it cannot be opened, 2 when the header cannot be written,
// and the results file's name is then empty), its closing with the result
// window at the end.
std::string integration_file_name();
int integration_start(const std::string& folder);
void integration_end();
const std::string& integration_results_file();
// After the second click: the marks of slot nb_patterns + 1 are the
// background heights; the area filled, the result window, the log, and the
// result line appended to the results file.
void calcul_integration(int& i1, int& i2);
// The crystallinity rate 1 - A/T of the points (x, y) under the polyline of
// the nb background points (taken in increasing X); false when it has no
// value (fewer than two points, no pattern point strictly inside a segment).
bool crystallinity_of(const float* xb, const float* yb, int nb, const float* x, const float* y, int n, float& rate);
// Called by the background mode when it ends in its crystallinity variant:
// the rate of the shown (current) pattern under the points of slot
// nb_patterns, in a box.
void crystallinity_rate();
// The least-squares line through the points with fit_point set (all when
// fit_point is shorter): a0 intercept, b0 slope, their sigmas, chi2; mwt 0
// unweighted (sigmas scaled by sqrt(chi2 / (m - 2))), else weights 1/sig^2.
void line_fit(const float* x, const float* y, const float* sig, int n, int mwt, float& a0, float& b0, float& siga,
              float& sigb, float& chi2);
void affichage_info_linear_fit(float b0, float a0, float chi2);

// ---- Automatic peak and background searches ----
// The slot the last search added (0 none): the next search takes it back
// only while it is still the last slot, so a loaded pattern is never dropped.
inline int last_search_slot = 0;
// Takes back the slot of the previous search when it is still the last one.
void release_search_slot();
// The constant-wavelength fitter's job from a peak list: the range, the
// background points (the lowest of each group of five beyond ten points,
// else the first and last), the nine fixed globals, four values per peak
// (the net intensity refined), the radiation of the kind of peaks.
void fitter_start_values(float x_first, float x_last, const std::vector<float>& bx, const std::vector<float>& by,
                         const std::vector<float>& position, const std::vector<float>& intensity,
                         const std::vector<float>& background, int peak_kind);
// Commands 401 (Automatic peak search) and 404 (Automatic background).
void register_search_commands();

// ---- Resolution files ----
// The type dialog "Select IRESO value:" (ireso, the kind of data, dialog_ok).
void select_ireso_value();
// Reads irf_file for the type ireso; mode "yes" shows the report, "no"
// hides it, any other keeps the last choice. read_ok 1 on success; a file
// that cannot be opened, a line that does not read or a table of more than
// 100 rows is a box and read_ok 0.
void read_irf_file(std::string_view mode);
void write_irf_info();
// The wavelengths after WAVE: one, two or three numbers.
void read_wave(std::string_view text);

// ---- Single peak and simulation ----
// The start values of the peak the plot window frames (the indices of its
// first and last points, the highest point, its net height and a width from
// the spread of the net profile); false when the window holds fewer than 3
// points or a net sum of zero.
bool single_peak_start(int& i_s, int& i_e, float& position, float& height, float& width);
// Width, mixing and area-normalised pseudo-Voigt at x of the peak whose
// position is parameter k of the fitter.
void calcul_fwhm(float x, int k, float& h);
void calcul_eta(float x, int k, float& eta);
void calcul_pv_function(float x, int k, float h, float eta, float& value);
// Points of the simulated pattern: 20 per narrowest FWHM; -1 when a width
// is not positive, -2 beyond the integers.
void determination_nombre_de_points(int& n);
// profile.som (and profile_k.sim per peak for more than one) in the current
// directory; false after a box for a width <= 0, more than 10^6 points or a
// file that cannot be written.
bool cwl_profile_simulation();

// ---- The menu commands ----
// Registers the X-space, calculation and pattern-attribute commands with the
// dispatcher.
void register_treatment_commands();

}  // namespace vexmira::treatment
