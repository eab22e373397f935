/*
 * Computes pseudo-Voigt peak shapes and converts between one width with a mixing parameter and
 * separate Gaussian and Lorentzian widths. The width and derivative functions share the polynomial
 * helpers, whose constants must be changed together or the derivatives no longer match the widths.
 * The derivative calls need the H that a width call gave for the same Hg and Hl. No state is kept
 * between calls.
 */
#include "job/pseudo_voigt_mod.h"

#include <cmath>

namespace {

// Thompson, Cox and Hastings (1987), J. Appl. Cryst. 20, 79.
constexpr float w1 = 2.69269f, w2 = 2.42843f, w3 = 4.47163f, w4 = 0.07842f;
constexpr float e1 = 1.36603f, e2 = 0.47719f, e3 = 0.11116f;
constexpr float dg1 = 10.77076f, dg2 = 7.28529f, dg3 = 8.94326f;
constexpr float dl1 = 4.85686f, dl2 = 13.41489f, dl3 = 0.31368f;
constexpr float de1 = 0.95438f, de2 = 0.33348f;
constexpr float fifth = 0.2f;
constexpr float eta_floor = 1.0E-6f;
constexpr float two_over_pi = 0.63661975f;   // Lorentzian peak at unit width
constexpr float gauss_peak = 0.93943727f;    // 2 sqrt(ln2/pi)
constexpr float four_ln2 = 2.7725887f;
constexpr float eight_over_pi = 2.5464790f;
constexpr float gauss_dpeak = 2.6046731f;    // 4 ln2 * 2 sqrt(ln2/pi)
constexpr float one_over_pi = 0.31830987f;
constexpr float sqrt_ln2_pi = 0.46971864f;
// de Keijser, Langford, Mittemeijer and Vogels (1982), J. Appl. Cryst. 15, 308.
constexpr float kl0 = 2.0207f, kl1 = -0.4803f, kl2 = -1.7756f;
constexpr float kg0 = 0.6420f, kg1 = 1.4187f, kg2 = -2.2043f, kg3 = 1.8706f;

float width_poly(float hg, float hl) {
  const float hg2 = hg * hg, hl2 = hl * hl;
  return hg2 * hg2 * hg + w1 * hg2 * hg2 * hl + w2 * hg2 * hg * hl2 + w3 * hg2 * hl2 * hl + w4 * hg * hl2 * hl2 +
         hl2 * hl2 * hl;
}

float mixing(float q) {
  float eta = (e1 - e2 * q) * q + e3 * q * q * q;
  // A pure Gaussian has q = 0 and is lifted from 0 to 1.0E-6. At q = 1 the cubic gives 1.36603 -
  // 0.47719 + 0.11116 = 1.
  if (eta <= eta_floor) eta = eta_floor;
  return eta;
}

void width_derivatives(float hg, float hl, float h, float& dg, float& dl) {
  const float h2 = h * h;
  // H is the fifth root of the polynomial P, so its derivative is P' / (5 H^4); H must not be 0.
  const float t = fifth / (h2 * h2);
  const float hg2 = hg * hg, hl2 = hl * hl;
  dg = t * (5.0f * hg2 * hg2 + dg1 * hg2 * hg * hl + dg2 * hg2 * hl2 + dg3 * hg * hl2 * hl + w4 * hl2 * hl2);
  dl = t * (w1 * hg2 * hg2 + dl1 * hg2 * hg * hl + dl2 * hg2 * hl2 + dl3 * hg * hl2 * hl + 5.0f * hl2 * hl2);
}

float mixing_slope(float q) { return e1 - (de1 - de2 * q) * q; }

// exp and the fifth root are taken in double precision and rounded once, so
// that the single-precision results do not hang on one library's expf/powf.
float gauss(float x2) {
  const float arg = -four_ln2 * x2;
  return static_cast<float>(std::exp(static_cast<double>(arg)));
}
float fifth_root(float p) { return static_cast<float>(std::pow(static_cast<double>(p), static_cast<double>(fifth))); }

}  // namespace

void g_tch(int mode, float hg, float hl, float& h, float& q, float* eta, float* dh_dhg, float* dh_dhl,
           float* deta_dq) {
  switch (mode) {
    case 0:
      // The absolute value keeps the root defined when a negative width makes the polynomial
      // negative. Two zero widths give H = 0 and leave q without a value.
      h = fifth_root(std::fabs(width_poly(hg, hl)));
      q = hl / h;
      if (eta) *eta = mixing(q);
      break;
    case 1:
      if (dh_dhg && dh_dhl) width_derivatives(hg, hl, h, *dh_dhg, *dh_dhl);
      break;
    case 2:
      if (deta_dq) *deta_dq = mixing_slope(q);
      break;
    default: break;
  }
}

void tch(float hg, float hl, float& h, float& eta) {
  h = fifth_root(width_poly(hg, hl));
  eta = mixing(hl / h);
}

void dtch(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg, float& deta_dhl) {
  width_derivatives(hg, hl, h, dh_dhg, dh_dhl);
  const float q = hl / h;
  const float d = mixing_slope(q);
  // Chain rule through q = Hl / H: Hg acts on q through H alone, Hl also directly, hence the 1 in
  // the next line.
  deta_dhg = -d * q * dh_dhg / h;
  deta_dhl = d * (1.0f - q * dh_dhl) / h;
}

float pv_w1(float eta, float x2) {
  const float e = gauss(x2);
  // At x2 = 0.25, half a width from the centre, both parts fall to half their peak: 1 / (1 + 1)
  // and exp(-ln 2).
  return two_over_pi * eta / (1.0f + 4.0f * x2) + gauss_peak * (1.0f - eta) * e;
}

float dpv_x(float eta, float x2) {
  const float e = gauss(x2);
  const float l = 1.0f + 4.0f * x2;
  return eight_over_pi * eta / (l * l) + gauss_dpeak * (1.0f - eta) * e;
}

float dpv_e(float x2) { return two_over_pi / (1.0f + 4.0f * x2) - gauss_peak * gauss(x2); }

float pv_nn(float eta, float x2) { return eta / (1.0f + 4.0f * x2) + (1.0f - eta) * gauss(x2); }

float dpv_enn(float x2) { return 1.0f / (1.0f + 4.0f * x2) - gauss(x2); }

void keijser(float h, float eta, float& hg, float& hl) {
  // phi is the width divided by the integral breadth: about 0.9394 for eta = 0 and 0.6366 for eta
  // = 1. The test on it below also keeps the square root from a negative argument.
  const float phi = 2.0f * (one_over_pi * eta + sqrt_ln2_pi * (1.0f - eta));
  const float beta = h / phi;
  float beta_g, beta_l;
  if (phi < two_over_pi) {
    // More Lorentzian than a Lorentzian: the nearest split is all Lorentzian.
    beta_g = 0.0f;
    beta_l = beta;
  } else {
    beta_l = beta * (kl0 + kl1 * phi + kl2 * phi * phi);
    beta_g = beta * (kg0 + kg1 * std::sqrt(phi - two_over_pi) + kg2 * phi + kg3 * phi * phi);
  }
  // Turns the integral breadths back into full widths at half maximum.
  hg = 2.0f * sqrt_ln2_pi * beta_g;
  hl = two_over_pi * beta_l;
}
