// The time-of-flight peak shapes: erfc, the scaled exponential integral,
// the Jorgensen and Jorgensen-Von Dreele functions with their derivatives.
#include "plotter_classic/fit_tof/tof_profiles.h"

#include <cmath>

namespace vexmira::fit_tof::tof_profiles {

namespace {
constexpr double two_over_sqrt_pi = 1.128379167096;
constexpr double two_over_pi = 0.63661977236758138;
constexpr double inv_8ln2 = 0.18033688011112042;  // 1/(8 ln 2)
constexpr double inv_4ln2 = 0.36067376022224085;  // 1/(4 ln 2)
constexpr double euler_gamma = 0.5772156649015328;
constexpr double pi = 3.14159265358979323846;
// Beyond this argument erfc underflows in double precision (its value near
// 1e-296 at 26) and the scaled form is taken.
constexpr double erfc_scaled_from = 26.0;

// t exp(poly(t)) with t = 1/(1 + z/2), z >= 0: erfc(z) exp(z^2).
double scaled_positive(double z) {
  // The fit has a relative error of about 1.2e-7. Leaving out the factor exp(-z^2) keeps the
  // result in range for large z, where erfc itself would vanish.
  const double t = 1.0 / (1.0 + 0.5 * z);
  const double poly =
      -1.26551223 +
      t * (1.00002368 +
           t * (0.37409196 +
                t * (0.09678418 +
                     t * (-0.18628806 +
                          t * (0.27886807 + t * (-1.13520398 + t * (1.48851587 + t * (-0.82215223 + t * 0.17087277))))))));
  return t * std::exp(poly);
}

// Splits exp(u) into equal factors that stay below the overflow of a double (near exp(709)). Up to
// u = 499 one step is enough; u = 1000 takes 3 steps of exp(333.3). Negative u gives one step.
int exp_steps(double u) {
  const long n = std::lround(0.003 * u);
  return n < 1 ? 1 : static_cast<int>(n);
}

// What the Gaussian form of one call keeps for its derivatives.
struct gaussian_form {
  double n = 0, s = 0, r = 0, y = 0, z = 0, k1 = 0, k2 = 0;
  side_term t1, t2;
  double value = 0;
};

// Needs sigma2 > 0 and alpha + beta different from 0. Both u - y^2 and v - z^2 reduce to -delta^2
// / (2 sigma2), so each product of exp and erfc stays bounded even when its exponential alone
// would overflow.
gaussian_form gaussian(double delta, double alpha, double beta, double sigma2) {
  gaussian_form g;
  const double u = 0.5 * alpha * (alpha * sigma2 + 2.0 * delta);
  const double v = 0.5 * beta * (beta * sigma2 - 2.0 * delta);
  g.n = alpha * beta / (2.0 * (alpha + beta));
  g.s = std::sqrt(2.0 * sigma2);
  g.r = 1.0 / g.s;
  g.y = (alpha * sigma2 + delta) * g.r;
  g.z = (beta * sigma2 - delta) * g.r;
  g.t1 = erfc_times_exp(g.y, u);
  g.t2 = erfc_times_exp(g.z, v);
  g.value = g.n * (g.t1.value + g.t2.value);
  const double r3 = g.r * g.r * g.r;
  // k1 and k2 are twice the derivatives of y and z by sigma2. The missing half is put in where
  // width_sum is used.
  g.k1 = 2.0 * r3 * (alpha * sigma2 - delta);
  g.k2 = 2.0 * r3 * (beta * sigma2 + delta);
  return g;
}

// The sum alpha^2 T1 + beta^2 T2 + K1 T1' + K2 T2' of the width derivatives.
double width_sum(const gaussian_form& g, double alpha, double beta) {
  return alpha * alpha * g.t1.value + beta * beta * g.t2.value + g.k1 * g.t1.derivative + g.k2 * g.t2.derivative;
}
}  // namespace

// One flag shared by all calls, handed out by reference so that it can be read and set. It starts
// at 0, the purely Gaussian form.
int& lorentz_on() {
  static int flag = 0;
  return flag;
}

double derfcc(double x) {
  const double z = std::fabs(x);
  const double e = scaled_positive(z) * std::exp(-z * z);
  // Uses erfc(-x) = 2 - erfc(x): at x = -1 this is 2 - 0.1573 = 1.8427.
  return x >= 0 ? e : 2.0 - e;
}

double derfccp(double x) { return -two_over_sqrt_pi * std::exp(-x * x); }

double derfcc_scaled(double x) {
  if (x >= 0) return scaled_positive(x);
  // The same reflection multiplied by exp(x^2). This side grows without bound and overflows for x
  // below about -26.6.
  return 2.0 * std::exp(x * x) - scaled_positive(-x);
}

std::complex<double> expi_e1(std::complex<double> z) {
  const double a = std::abs(z);
  // The logarithm diverges at 0, so a huge finite value is returned in place of an infinity.
  if (a == 0) return {1.0e300, 0.0};
  const double x = z.real(), y = z.imag();
  // The power series serves small arguments and reaches further out in the left half plane, where
  // the continued fraction converges poorly near the negative real axis.
  if (a <= 10.0 || (x <= 0 && a < 20.0)) {
    std::complex<double> s = 1.0, c = 1.0;
    for (int k = 1; k <= 150; ++k) {
      const double kk = k;
      // Each term follows from the last, giving 1 - z/4 + z^2/18 - ...; the loop stops once a term
      // no longer changes the sum in double precision.
      c = -c * kk * z / ((kk + 1.0) * (kk + 1.0));
      s += c;
      if (std::abs(c) <= 1.0e-15 * std::abs(s)) break;
    }
    const std::complex<double> e1 = -euler_gamma - std::log(z) + z * s;
    return std::exp(z) * e1;
  }
  std::complex<double> t = 0.0;
  // The continued fraction is evaluated from its innermost level outwards, at a fixed depth of
  // 120.
  for (int k = 120; k >= 1; --k) {
    const double kk = k;
    t = kk / (1.0 + kk / (z + t));
  }
  std::complex<double> r = 1.0 / (z + t);
  // The negative real axis is the branch cut. The added term gives the value approached from
  // above, which is also what the logarithm in the series branch gives for a zero imaginary part.
  if (x <= 0 && std::fabs(y) <= 1.0e-9) r -= std::complex<double>(0.0, pi) * std::exp(z);
  return r;
}

side_term erfc_times_exp(double y, double u) {
  side_term t;
  t.steps = exp_steps(u);
  // Here erfc would underflow while exp(u) may overflow. Joining the exponents first, as u - y^2,
  // avoids a product of zero and infinity.
  if (y > erfc_scaled_from) {
    const double e = std::exp(u - y * y);
    t.value = derfcc_scaled(y) * e;
    t.derivative = -two_over_sqrt_pi * e;
    return t;
  }
  const double e = std::exp(u / t.steps);
  t.value = derfcc(y);
  t.derivative = derfccp(y);
  // The factors are applied one at a time to a value that is already small, so exp(u) is never
  // formed as a whole.
  for (int k = 0; k < t.steps; ++k) {
    t.value *= e;
    t.derivative *= e;
  }
  return t;
}

void tof_jorgensen(float delta, float alpha, float beta, float sigma2, float& omega, float* d) {
  const double a = alpha, b = beta, s2 = sigma2;
  const gaussian_form g = gaussian(delta, a, b, s2);
  omega = static_cast<float>(g.value);
  if (d == nullptr) return;
  // Where the profile is negligible its five derivatives are set to 0; omega has been stored
  // already.
  if (g.value <= 1.0e-30) {
    for (int k = 0; k < 5; ++k) d[k] = 0;
    return;
  }
  const double om = g.value;
  // The first term comes from the factor n, whose derivative by alpha is 2 n^2 / alpha^2. The
  // others come from the exponent, with derivative s y, and from the erfc argument, with
  // derivative s / 2. The next line mirrors this for beta.
  d[0] = static_cast<float>(g.n * (2.0 * om / (a * a) + g.s * (g.y * g.t1.value + 0.5 * g.t1.derivative)));
  d[1] = static_cast<float>(g.n * (2.0 * om / (b * b) + g.s * (g.z * g.t2.value + 0.5 * g.t2.derivative)));
  d[2] = static_cast<float>(
      g.n * (a * g.t1.value - b * g.t2.value + g.r * (g.t1.derivative - g.t2.derivative)));
  d[3] = static_cast<float>(0.5 * g.n * width_sum(g, a, b));
  // Chain rule from variance to width: sigma2 = H^2 / (8 ln 2), so its derivative by H is 2 H / (8
  // ln 2), written here in terms of sigma2.
  d[4] = static_cast<float>(2.0 * static_cast<double>(d[3]) * std::sqrt(s2 * inv_8ln2));
}

void tof_jorgensen_vondreele(float delta, float alpha, float beta, float fwhm, float eta, float& omega, float* d) {
  const double a = alpha, b = beta, h = fwhm, dl = delta, et = eta;
  // The width given is a full width at half maximum: 2.3548 corresponds to a variance of 1.
  const double s2 = h * h * inv_8ln2;
  const gaussian_form g = gaussian(dl, a, b, s2);
  const bool lorentz = lorentz_on() != 0;
  double lp = 0, lq = 0, rp = 0, rq = 0, l = 0;
  if (lorentz) {
    // The imaginary parts of the two scaled integrals build the Lorentzian side of the profile;
    // the real parts are kept only for its derivatives.
    const std::complex<double> ep = expi_e1({a * dl, 0.5 * a * h});
    const std::complex<double> eq = expi_e1({-b * dl, 0.5 * b * h});
    lp = -two_over_pi * ep.imag();
    lq = -two_over_pi * eq.imag();
    rp = -two_over_pi * ep.real();
    rq = -two_over_pi * eq.real();
    l = g.n * (lp + lq);
    omega = static_cast<float>((1.0 - et) * g.value + et * l);
  } else {
    // With the Lorentzian off, eta has no influence on the profile, and its derivative d[5] is 0
    // below.
    omega = static_cast<float>(g.value);
  }
  if (d == nullptr) return;
  // These stay 0 where the Gaussian part is negligible. The Lorentzian terms are still added
  // there, since their tails reach much further.
  double ga = 0, gb = 0, gd = 0, gh = 0;
  if (g.value > 1.0e-30) {
    const double om = g.value;
    ga = g.n * (2.0 * om / (a * a) + g.s * (g.y * g.t1.value + 0.5 * g.t1.derivative));
    gb = g.n * (2.0 * om / (b * b) + g.s * (g.z * g.t2.value + 0.5 * g.t2.derivative));
    gd = g.n * (a * g.t1.value - b * g.t2.value + g.r * (g.t1.derivative - g.t2.derivative));
    gh = g.n * (h * inv_8ln2) * width_sum(g, a, b);
  }
  if (lorentz) {
    const double la = g.n * (2.0 * l / (a * a) + dl * lp + 0.5 * h * rp);
    const double lb = g.n * (2.0 * l / (b * b) - dl * lq + 0.5 * h * rq);
    const double ld = g.n * (a * lp - b * lq);
    const double lh = 0.5 * g.n * (a * rp + b * rq);
    d[0] = static_cast<float>(et * la + (1.0 - et) * ga);
    d[1] = static_cast<float>(et * lb + (1.0 - et) * gb);
    d[2] = static_cast<float>((1.0 - et) * gd + et * ld);
    d[4] = static_cast<float>((1.0 - et) * gh + et * lh);
    d[5] = static_cast<float>(l - g.value);
  } else {
    d[0] = static_cast<float>(ga);
    d[1] = static_cast<float>(gb);
    d[2] = static_cast<float>(gd);
    d[4] = static_cast<float>(gh);
    d[5] = 0;
  }
  // Derived from d[4], so it must come last: the derivative of the variance by the width is h / (4
  // ln 2). The width must not be 0.
  d[3] = static_cast<float>(static_cast<double>(d[4]) / (h * inv_4ln2));
}

}  // namespace vexmira::fit_tof::tof_profiles
