// Instrumental widths at one angle: the Caglioti formula, the Gaussian and
// Lorentzian widths of a resolution function, the Voigt integral breadth and
// the Thompson-Cox-Hastings split by Brent's root search.
#include <cmath>

#include "kit/gui/realwin.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::treatment {

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
constexpr float to_rad = 3.14159265f / 180.0f;

void show(const char* text) { vexmira_params.message_answer = kit::rw::message_box(text); }
}  // namespace

void caglioti_formula(float two_theta, float& fwhm) {
  const auto& pv = cw::job().cw_state.param_values;
  const float th = two_theta * 0.5f * to_rad;
  const float t = std::tan(th);
  const float sq = pv[3] * t * t + pv[4] * t + pv[5] + pv[6] / std::cos(th);
  if (sq < 0) {
    show("! Square of FWHM negative: check your U,V,W,Z parameters !");
    fwhm = -0.1f;
    return;
  }
  fwhm = std::sqrt(sq);
}

float tch_fwhm(float g, float l) {
  // Without a Lorentzian part the width is the Gaussian one exactly (the
  // fifth root of g^5 is not g in single precision, and the split of a pure
  // Gaussian would then show the no-bracket box).
  if (l == 0) return g;
  const float h5 = g * g * g * g * g + 2.69269f * g * g * g * g * l + 2.42843f * g * g * g * l * l +
                   4.47163f * g * g * l * l * l + 0.07842f * g * l * l * l * l + l * l * l * l * l;
  return std::pow(h5, 0.2f);
}

float feta(float q) {
  const float eta = cw::job().eta_work;
  return eta - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

float fgau(float g) {
  const auto& j = cw::job();
  return j.fwhm_work - tch_fwhm(g, j.hl_work);
}

void calcul_beta(float beta_g, float beta_l, float& beta) {
  if (beta_g == 0) {
    // A pure Lorentzian (eta = 1, or equal observed and instrumental
    // Gaussian parts): its breadth is the Lorentzian one.
    beta = beta_l;
    return;
  }
  const float sqpi = std::sqrt(3.14159265f);
  const float k = beta_l / (sqpi * beta_g);
  beta = beta_g / (0.5f * (std::sqrt(3.14159265f * k * k + 4.0f) - sqpi * k) - 0.234f * k * std::exp(-2.176f * k));
}

void calcul_hg_hl(float two_theta, float& hg, float& hl) {
  auto& p = vexmira_params;
  const float th = two_theta * 0.5f * to_rad;
  const float t = std::tan(th);
  const float c = std::cos(th);
  if (p.ireso == -2 || p.ireso == 1) {
    float sq = p.u_inst * t * t + p.v_inst * t + p.w_inst;
    if (p.ireso == -2) {
      sq += p.z_inst / c;
      hl = 0;
    } else {
      hl = p.x_inst * t + p.y_inst / c + p.z_inst;
    }
    if (sq < 0) {
      show("! Square of HG negative: check U,V,W parameters !");
      hg = -0.1f;
      return;
    }
    hg = std::sqrt(sq);
    return;
  }
  if (p.ireso != -1) return;
  const float sq = p.u_inst * t * t + p.v_inst * t + p.w_inst;
  if (sq < 0) {
    show("! Square of H negative: check your U,V,W parameters !");
    hg = -0.1f;
    return;
  }
  auto& j = cw::job();
  const float h = std::sqrt(sq);
  const float q = zbrent(feta, 0.0f, 1.0f, 1.0e-6f);
  j.q_work = q;
  if (p.read_ok == 0) {
    show("! Problem to solve the TCH equations !");
    hg = -0.1f;
    return;
  }
  hl = q * h;
  // The split of this angle's H; the fitter's own H and HL are put back.
  const float keep_h = j.fwhm_work, keep_hl = j.hl_work;
  j.fwhm_work = h;
  j.hl_work = hl;
  hg = zbrent(fgau, 0.0f, h, 1.0e-6f);
  j.fwhm_work = keep_h;
  j.hl_work = keep_hl;
}

float zbrent(real_function f, float x1, float x2, float tol) {
  constexpr int itmax = 100;
  constexpr float eps = 3.0e-8f;
  auto& p = vexmira_params;
  float a = x1, b = x2, c = x2, d = 0, e = 0;
  float fa = f(a), fb = f(b);
  if ((fa > 0 && fb > 0) || (fa < 0 && fb < 0)) {
    show(" Wrong values to apply T.C.H. formulae !!");
    p.read_ok = 0;
  } else {
    p.read_ok = 1;
  }
  float fc = fb;
  for (int iter = 0; iter < itmax; ++iter) {
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    if (std::fabs(fc) < std::fabs(fb)) {
      a = b;
      b = c;
      c = a;
      fa = fb;
      fb = fc;
      fc = fa;
    }
    const float tol1 = 2.0f * eps * std::fabs(b) + 0.5f * tol;
    const float xm = 0.5f * (c - b);
    if (std::fabs(xm) <= tol1 || std::fabs(fb) < eps) return b;
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = fb / fa;
      float pp, q;
      if (a == c) {
        pp = 2.0f * xm * s;
        q = 1.0f - s;
      } else {
        const float qa = fa / fc, r = fb / fc;
        pp = s * (2.0f * xm * qa * (qa - r) - (b - a) * (r - 1.0f));
        q = (qa - 1.0f) * (r - 1.0f) * (s - 1.0f);
      }
      if (pp > 0) q = -q;
      pp = std::fabs(pp);
      const float min1 = 3.0f * xm * q - std::fabs(tol1 * q);
      const float min2 = std::fabs(e * q);
      if (2.0f * pp < (min1 < min2 ? min1 : min2)) {
        e = d;
        d = pp / q;
      } else {
        d = xm;
        e = d;
      }
    } else {
      d = xm;
      e = d;
    }
    a = b;
    fa = fb;
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
  }
  return b;
}

}  // namespace vexmira::treatment
