// tof_profiles: the peak shapes of the time-of-flight fit. The Jorgensen
// function (back-to-back exponentials, rising with rate alpha and decaying
// with rate beta, convoluted with a Gaussian) and the Jorgensen-Von Dreele
// function, which mixes it with the same exponentials convoluted with a
// Lorentzian through eta. The variable is delta = t - t_peak (microseconds);
// arguments and results single precision, the inner arithmetic double.
#pragma once
#include <complex>

namespace vexmira::fit_tof::tof_profiles {

// 0: the Jorgensen-Von Dreele function is its Gaussian part alone. The fit
// model rewrites it at the start of every pass.
int& lorentz_on();

// erfc(x) by the Chebyshev fit (fractional error below 1.2e-7) and its
// derivative -(2/sqrt(pi)) exp(-x^2).
double derfcc(double x);
double derfccp(double x);
// erfc(x) exp(x^2) for x >= 0 by the same fit (no underflow at large x).
double derfcc_scaled(double x);

// e^z E1(z) of complex z: the power series for |z| <= 10 (or Re z <= 0 and
// |z| < 20), else the continued fraction; (1e300, 0) at z = 0.
std::complex<double> expi_e1(std::complex<double> z);

// erfc(y) e^u for the rising (or decaying) side of the Gaussian form, and
// the same with the derivative of erfc. Where erfc(y) is representable the
// exponential is applied in n = nint(0.003 u) (at least 1) equal steps, so
// e^u never overflows; beyond y = 26, where erfc(y) underflows, the scaled
// form erfc(y) e^(y^2) e^(u - y^2) keeps the term.
struct side_term {
  double value = 0, derivative = 0;
  int steps = 1;
};
side_term erfc_times_exp(double y, double u);

// Omega and, when d is not null, d[0..4] = dOmega/dalpha, /dbeta, /ddelta,
// /dsigma^2, /dH (H the Gaussian FWHM).
void tof_jorgensen(float delta, float alpha, float beta, float sigma2, float& omega, float* d = nullptr);
// Omega and, when d is not null, d[0..5] = dOmega/dalpha, /dbeta, /ddelta,
// /dsigma^2, /dH, /deta.
void tof_jorgensen_vondreele(float delta, float alpha, float beta, float fwhm, float eta, float& omega,
                             float* d = nullptr);

}  // namespace vexmira::fit_tof::tof_profiles
