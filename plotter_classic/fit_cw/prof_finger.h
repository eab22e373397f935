// prof_finger: the peak shape of the constant-wavelength fit: a normalised
// pseudo-Voigt in 2theta (degrees), made asymmetric by axial divergence
// (Finger, Cox and Jephcoat: the pseudo-Voigt convoluted with the axial
// weight function by half-range Gauss-Legendre quadrature), with its
// derivatives by the peak position, the FWHM, eta and the two divergence
// parameters S_L and D_L. Single precision throughout; nothing is reported,
// degenerate values are clamped quietly.
#pragma once
#include <array>

namespace vexmira::fit_cw::prof_finger {

inline constexpr int gl_groups = 14;
inline constexpr int gl_size = 1884;  // indices 0 .. 1883; element 0 is 0

// Orders of the 14 rules and where each group of N/2 positive nodes begins
// (group k holds indices gl_offsets[k] + 1 .. gl_offsets[k] + N/2).
inline constexpr std::array<int, gl_groups> gl_counts{6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
inline constexpr std::array<int, gl_groups> gl_offsets{0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};

// Module state: the tables (positive nodes ascending, weights of the rule on
// [-1, 1]), whether they were filled, and the work values of the last call.
struct module_state {
  std::array<float, gl_size> gl_nodes{};
  std::array<float, gl_size> gl_weights{};
  // 1 - node, from the double-precision node: near 1 the difference of the
  // single-precision node loses the digits the end of the weight function needs.
  std::array<float, gl_size> gl_complements{};
  bool tables_ready = false;
  float cos_2theta0 = 0;          // cos of the peak's 2theta in the last prof_val
  float gauss = 0, lorentz = 0;   // the parts of the last psvoigtian
  float pseudo_voigt = 0;         // its value
  int forced_rule = -1;           // tests: a rule index (0..13) used whatever the extent
};
module_state& state();

// Fills the quadrature tables (computed in double, stored rounded to single
// precision) and sets tables_ready. prof_val does not test the flag.
void init_prof_val();

// Normalised Gaussian / Lorentzian of full width fwhm centred at x0, at x;
// d_dx0 is the derivative by the position x0. The Gaussian is 0 beyond six
// widths; the Lorentzian has no cut-off.
void gaussian(float x, float x0, float fwhm, float& d_dx0, float& d_dfwhm, float& value);
void lorentzian(float x, float x0, float fwhm, float& d_dx0, float& d_dfwhm, float& value);
// eta*L + (1 - eta)*G with one width for both parts.
void psvoigtian(float x, float x0, float eta, float fwhm, float& d_dx0, float& d_dfwhm, float& d_deta, float& value);

// The asymmetric pseudo-Voigt at x for a peak at x0 and its five derivatives.
// Symmetric (psvoigtian exactly, d_ds = d_dd = 0) when asymmetry_on is false
// or s_l + d_l < 1.0E-5. d_ds and d_dd are the derivatives of the value as
// computed here.
void prof_val(float eta, float fwhm, float s_l, float d_l, float x, float x0, float& d_dx0, float& d_dfwhm,
              float& d_deta, float& d_ds, float& d_dd, float& value, bool asymmetry_on);

// The rule prof_val takes for a peak at x0 whose lowest angle is phi_m:
// the index k (0-based) into gl_counts.
int rule_for_extent(float x0, float phi_m);

}  // namespace vexmira::fit_cw::prof_finger
