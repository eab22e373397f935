// The pseudo-Voigt peak shape and its axial-divergence asymmetry.
#include "plotter_classic/fit_cw/prof_finger.h"

#include <cmath>

namespace vexmira::fit_cw::prof_finger {

namespace {
constexpr float to_rad = 0.0174532924f;
constexpr float to_deg = 57.2957802f;

// P_n(x) and P_{n-1}(x) by the three-term recurrence.
void legendre(int n, double x, double& pn, double& pn1) {
  double p0 = 1, p1 = x;
  for (int j = 2; j <= n; ++j) {
    const double p2 = ((2.0 * j - 1) * x * p1 - (j - 1.0) * p0) / j;
    p0 = p1;
    p1 = p2;
  }
  pn = p1;
  pn1 = p0;
}

// Positive nodes (ascending), weights and 1 - node of the n-point
// Gauss-Legendre rule by Newton's method on P_n in double precision.
void legendre_rule(int n, float* nodes, float* weights, float* complements) {
  const int half = n / 2;
  for (int i = 0; i < half; ++i) {
    // Root i of the positive half, counted from the largest.
    double x = std::cos(M_PI * (i + 0.75) / (n + 0.5));
    double pn = 0, pn1 = 0, dp = 0;
    for (int it = 0; it < 100; ++it) {
      legendre(n, x, pn, pn1);
      dp = n * (x * pn - pn1) / (x * x - 1);
      const double dx = pn / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-16) break;
    }
    legendre(n, x, pn, pn1);
    dp = n * (x * pn - pn1) / (x * x - 1);
    // Ascending order: the largest root goes last.
    nodes[half - 1 - i] = static_cast<float>(x);
    complements[half - 1 - i] = static_cast<float>(1.0 - x);
    weights[half - 1 - i] = static_cast<float>(2.0 / ((1 - x * x) * dp * dp));
  }
}
}  // namespace

module_state& state() {
  static module_state s;
  return s;
}

void init_prof_val() {
  module_state& s = state();
  s.gl_nodes.fill(0);
  s.gl_weights.fill(0);
  s.gl_complements.fill(0);
  for (int k = 0; k < gl_groups; ++k)
    legendre_rule(gl_counts[k], &s.gl_nodes[gl_offsets[k] + 1], &s.gl_weights[gl_offsets[k] + 1],
                  &s.gl_complements[gl_offsets[k] + 1]);
  s.tables_ready = true;
}

void gaussian(float x, float x0, float fwhm, float& d_dx0, float& d_dfwhm, float& value) {
  const float d = x - x0;
  if (std::fabs(d) / fwhm > 6.0f) {
    d_dx0 = d_dfwhm = value = 0;
    return;
  }
  const float u = 1.66510928f * d / fwhm;
  const float e = std::exp(-u * u);
  value = 0.93943727f * e / fwhm;
  d_dfwhm = (2.0f * u * u - 1.0f) * value / fwhm;
  d_dx0 = value * 5.54517794f * d / (fwhm * fwhm);
}

void lorentzian(float x, float x0, float fwhm, float& d_dx0, float& d_dfwhm, float& value) {
  const float d = x - x0;
  const float s = fwhm * fwhm + 4.0f * d * d;
  value = 0.636619747f * fwhm / s;
  d_dx0 = 5.09295797f * d * fwhm / (s * s);
  d_dfwhm = 0.636619747f * (4.0f * d * d - fwhm * fwhm) / (s * s);
}

void psvoigtian(float x, float x0, float eta, float fwhm, float& d_dx0, float& d_dfwhm, float& d_deta, float& value) {
  float gx0, gfw, g, lx0, lfw, l;
  gaussian(x, x0, fwhm, gx0, gfw, g);
  lorentzian(x, x0, fwhm, lx0, lfw, l);
  value = eta * l + (1.0f - eta) * g;
  d_dx0 = eta * lx0 + (1.0f - eta) * gx0;
  d_dfwhm = eta * lfw + (1.0f - eta) * gfw;
  d_deta = l - g;
  module_state& s = state();
  s.gauss = g;
  s.lorentz = l;
  s.pseudo_voigt = value;
}

int rule_for_extent(float x0, float phi_m) {
  // The extent either side: beyond 90 degrees the lowest angle lies above
  // the peak, and a signed count would always take the 6-point rule.
  const int n = static_cast<int>(std::fabs(x0 - phi_m) * 1000.0f);
  for (int k = 0; k < gl_groups - 1; ++k)
    if (gl_counts[k] >= n) return k;
  return gl_groups - 1;
}

void prof_val(float eta, float fwhm, float s_l, float d_l, float x, float x0, float& d_dx0, float& d_dfwhm,
              float& d_deta, float& d_ds, float& d_dd, float& value, bool asymmetry_on) {
  module_state& st = state();
  const float c0 = std::cos(x0 * to_rad);
  st.cos_2theta0 = c0;
  const float a = s_l + d_l;
  const float b = s_l - d_l;
  if (a < 1.0e-5f || !asymmetry_on) {
    psvoigtian(x, x0, eta, fwhm, d_dx0, d_dfwhm, d_deta, value);
    d_ds = d_dd = 0;
    return;
  }
  // Inflection angle.
  float phi_i;
  {
    const float t = c0 * std::sqrt(1.0f + b * b);
    phi_i = std::fabs(t) > 1.0f ? std::acos(c0) * to_deg : std::acos(t) * to_deg;
    if (s_l <= 1.0e-7f || d_l <= 1.0e-7f) phi_i = x0;
  }
  // Lowest angle and its derivative by A (radians per unit of A).
  float phi_m, r;
  const float q = 1.0f + a * a;
  const float t = c0 * std::sqrt(q);
  if (std::fabs(t) <= 1.0f) {
    phi_m = std::acos(t) * to_deg;
    r = q * (1.0f - q * c0 * c0);
  } else {
    r = 0;
    phi_m = t > 0 ? 0.0f : 180.0f;
  }
  float dphim_da = 0;
  if (r > 0 && std::fabs(t) <= 1.0f) {
    const float sr = std::sqrt(r);
    dphim_da = -a * c0 / sr;
  }
  const int k = st.forced_rule >= 0 ? st.forced_rule : rule_for_extent(x0, phi_m);
  const int half = gl_counts[k] / 2;
  const int off = gl_offsets[k];

  float sum_w = 0, sum_wv = 0, sum_ws = 0, sum_wd = 0, sum_wsv = 0, sum_wdv = 0;
  float sum_wvx0 = 0, sum_wvg = 0, sum_wve = 0, sum_wvdelta = 0;
  const float span_i = std::fabs(phi_i - phi_m);
  const float ac0 = std::fabs(c0);
  for (int j = 1; j <= half; ++j) {
    const float wj = st.gl_weights[off + j];
    const float cj = st.gl_complements[off + j];
    // The distance to the peak is formed directly, and cos^2(delta) -
    // cos^2(x0) as sin(x0 + delta) sin(x0 - delta): near the peak the
    // difference of two nearby cosines would lose every digit.
    const float gap = (x0 - phi_m) * cj;
    const float delta = x0 - gap;
    const float ddelta_da = cj * dphim_da;
    const float dr = delta * to_rad;
    float cd = std::cos(dr);
    const float sd = std::sin(dr);
    const float td = std::tan(dr);
    if (std::fabs(cd) < 1.0e-15f) cd = 1.0e-15f;
    const float rr = 1.0f / cd;
    float f = 0, fp = 0;
    const float diff = std::sin((x0 + delta) * to_rad) * std::sin(gap * to_rad);
    if (diff > 0) {  // cos^2(delta) > cos^2(x0)
      const float rho = std::sqrt(diff);
      f = ac0 / rho;
      fp = cd * c0 * sd * ddelta_da / (rho * rho * rho);
    }
    float w, ws, wd;
    const float p = fp + td * f * ddelta_da;
    if (std::fabs(delta - phi_m) <= span_i) {
      w = (a * f - 1.0f) * rr;
      ws = wd = (f - td * ddelta_da + a * fp + a * f * td * ddelta_da) * rr;
    } else if (s_l > d_l) {
      w = 2.0f * d_l * f * rr;
      ws = 2.0f * d_l * rr * p;
      wd = 2.0f * f * rr + 2.0f * d_l * rr * p;
    } else {
      w = 2.0f * s_l * f * rr;
      ws = 2.0f * f * rr + 2.0f * s_l * rr * p;
      wd = 2.0f * s_l * rr * p;
    }
    const float xp = x + gap;
    psvoigtian(xp, x0, eta, fwhm, d_dx0, d_dfwhm, d_deta, value);
    const float v = value;
    sum_w += wj * w;
    sum_wv += wj * w * v;
    sum_ws += wj * ws;
    sum_wd += wj * wd;
    sum_wsv += wj * ws * v;
    sum_wdv += wj * wd * v;
    sum_wvx0 += wj * w * d_dx0;
    sum_wvg += wj * w * d_dfwhm;
    sum_wve += wj * w * d_deta;
    sum_wvdelta += wj * w * d_dx0 * ddelta_da * to_deg;
  }
  if (std::fabs(sum_w) <= 1.0e-8f) sum_w = 1.0f;
  value = sum_wv / sum_w;
  d_dx0 = sum_wvx0 / sum_w;
  d_dfwhm = sum_wvg / sum_w;
  d_deta = sum_wve / sum_w;
  // The derivatives of the value above: the delta term is in degrees already
  // (it carries the radian-to-degree factor), the weight derivatives are per
  // unit of S_L and D_L.
  d_ds = (sum_wsv + sum_wvdelta) / sum_w - sum_wv * sum_ws / (sum_w * sum_w);
  d_dd = (sum_wdv + sum_wvdelta) / sum_w - sum_wv * sum_wd / (sum_w * sum_w);
}

}  // namespace vexmira::fit_cw::prof_finger
