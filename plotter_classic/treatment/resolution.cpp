// Instrumental widths at one angle: the Caglioti formula, the Gaussian and
// Lorentzian widths of a resolution function, the Voigt integral breadth and
// the Thompson-Cox-Hastings split by Brent's root search.
#include <cmath>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment_services.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::treatment {

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
// Turns degrees into radians. The angles passed in are 2theta, so each user halves them first.
constexpr float to_rad = 3.14159265f / 180.0f;

void show(const char* text) { vexmira_params.message_answer = kit::rw::message_box(text); }
}  // namespace

// Returns the width through fwhm, with -0.1 as the mark of a negative square; fwhm_calculation
// tests for fwhm < 0 to end its curve. At 2theta = 90 the tangent is 1 and 1/cos(theta) is 1.4142,
// so the square is pv[3] + pv[4] + pv[5] + 1.4142 pv[6].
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

// Combines a Gaussian and a Lorentzian width into the total one, as the fifth root of a polynomial
// in both. With g = l = 1 the sum is 11.671 and the width 1.635, less than the plain sum of 2.
float tch_fwhm(float g, float l) {
  // Without a Lorentzian part the width is the Gaussian one exactly (the
  // fifth root of g^5 is not g in single precision, and the split of a pure
  // Gaussian would then show the no-bracket box).
  if (l == 0) return g;
  const float h5 = g * g * g * g * g + 2.69269f * g * g * g * g * l + 2.42843f * g * g * g * l * l +
                   4.47163f * g * g * l * l * l + 0.07842f * g * l * l * l * l + l * l * l * l * l;
  return std::pow(h5, 0.2f);
}

// Zero where q = HL/H reproduces the mixing parameter in eta_work, which must be set before the
// search. The coefficients add up to 1, so the function runs from eta at q = 0 to eta - 1 at q =
// 1: an eta between 0 and 1 is bracketed by these ends, one outside is not.
float feta(float q) {
  const float eta = cw::job().eta_work;
  return eta - (1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q);
}

// Zero at the Gaussian width that, joined with hl_work, gives the total width fwhm_work. Both
// fields are inputs that zbrent cannot pass, so they have to be in place before it runs.
float fgau(float g) {
  const auto& j = cw::job();
  return j.fwhm_work - tch_fwhm(g, j.hl_work);
}

// Integral breadth of a Voigt profile from those of its two parts, by an approximation in k. With
// beta_l = 0, k is 0, the divisor is 0.5 * 2 = 1 and beta equals beta_g.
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

// Splits the instrumental width at one angle according to ireso: -2 is purely Gaussian, 1 has
// separate formulas for both parts, -1 solves for them from a total width and eta. Other values
// leave hg and hl as the caller set them. A negative hg reports failure. For -1 the caller must
// first store this angle's eta in the job's eta_work.
void calcul_hg_hl(float two_theta, float& hg, float& hl) {
  auto& p = vexmira_params;
  const float th = two_theta * 0.5f * to_rad;
  const float t = std::tan(th);
  const float c = std::cos(th);
  if (p.ireso == -2 || p.ireso == 1) {
    float sq = p.u_inst * t * t + p.v_inst * t + p.w_inst;
    // z_inst changes its role with ireso: here it is divided by cos(theta) inside the square,
    // while for ireso 1 it is the constant term of HL.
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
  // zbrent reports a missing bracket through read_ok only, so it is tested before q is used and
  // before the second search overwrites it.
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
  // With q between 0 and 1, fgau is h - hl >= 0 at g = 0 and not above zero at g = h, so the root
  // lies between. For eta = 0, q and hl are 0 and tch_fwhm returns g itself, which makes g = h the
  // exact root.
  hg = zbrent(fgau, 0.0f, h, 1.0e-6f);
  j.fwhm_work = keep_h;
  j.hl_work = keep_hl;
}

// Brent's method: b is the best estimate, a the previous one and c the end on the other side of
// the root. Interpolation is tried first and bisection takes over when it converges poorly. The
// outcome of the bracket test is left in the shared read_ok, replacing what was there.
float zbrent(real_function f, float x1, float x2, float tol) {
  constexpr int itmax = 100;
  constexpr float eps = 3.0e-8f;
  auto& p = vexmira_params;
  float a = x1, b = x2, c = x2, d = 0, e = 0;
  float fa = f(a), fb = f(b);
  // The comparisons are strict, so a root lying exactly on x1 or x2 counts as bracketed.
  if ((fa > 0 && fb > 0) || (fa < 0 && fb < 0)) {
    show(" Wrong values to apply T.C.H. formulae !!");
    p.read_ok = 0;
  } else {
    p.read_ok = 1;
  }
  float fc = fb;
  for (int iter = 0; iter < itmax; ++iter) {
    // When b and c have residuals of the same sign, the root is between a and b, so c is moved
    // back to a to keep the bracket.
    if ((fb > 0 && fc > 0) || (fb < 0 && fc < 0)) {
      c = a;
      fc = fa;
      d = b - a;
      e = d;
    }
    // Exchanges the ends so that b has the smaller residual; the convergence test and the returned
    // value rely on that.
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
    // Interpolation is worth trying only if the step before last was not already tiny and the last
    // one reduced the residual.
    if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
      const float s = fb / fa;
      float pp, q;
      // With only two distinct points this is a secant step; with three it is inverse quadratic
      // interpolation.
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
      // The step pp / q is taken only if it stays within about three quarters of the way to c and
      // is less than half the step before last; otherwise the interval is bisected.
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
    // Moves by at least tol1 towards c, so that the search cannot stall on steps too small to
    // change b.
    b += std::fabs(d) > tol1 ? d : std::copysign(tol1, xm);
    fb = f(b);
  }
  return b;
}

namespace {
// A curve file written whole; false (and a box) when it cannot be.
bool write_curve(const char* name, const std::string& text) {
  if (kit::os::replace_file(name, text)) return true;
  show((std::string("! Problem writing ") + name + " !").c_str());
  return false;
}
std::string range_line(float tmin, float tmax) { return ffmt("(a,3f6.1)", "! ", tmin, 1.0f, tmax); }
bool no_preset() {
  const auto& p = vexmira_params;
  return p.my_diffracto.size() < 1 || p.my_diffracto(1) == 0;
}
// Whole angles from trunc(tmin) to trunc(tmax).
int first_angle(float tmin) { return static_cast<int>(std::trunc(tmin)); }
int last_angle(float tmax) { return static_cast<int>(std::trunc(tmax)); }
// The reader takes its file from the shared format and name fields, so these are set anew for each
// curve.
void load_curves(std::initializer_list<const char*> names) {
  auto& p = vexmira_params;
  for (const char* n : names) {
    p.data_file_format = 1;
    p.data_file_name = n;
    readers::lecture_fichier();
  }
  if (p.read_ok != 0) {
    drawing::dessin();
    modification_menus();
  }
}
}  // namespace

void fwhm_calculation() {
  auto& p = vexmira_params;
  // With a preset there is no dialog: the default range, and no earlier
  // dialog's outcome decides.
  float tmin = 10, tmax = 150;
  if (no_preset()) {
    dialogs::dialog_box_caglioti_params(tmin, tmax);
    if (p.dialog_ok == 0) return;
  }
  const auto& pv = cw::job().cw_state.param_values;
  std::string t = ffmt("(4(a,f7.4))", "! Instrumental resolution fonction: U = ", pv[3], " V = ", pv[4], " W = ", pv[5],
                       " Z = ", pv[6]);
  t += "! Modified Caglioti formula: (FWHM)2 = U*TAN2(theta) + V.TAN(theta) + W +Z/cos(theta)\n";
  t += range_line(tmin, tmax);
  // The first angle with a negative square gets a "problem" row and ends the table; the file is
  // still written with the rows so far.
  for (int a = first_angle(tmin); a <= last_angle(tmax); ++a) {
    float fwhm = 0;
    caglioti_formula(static_cast<float>(a), fwhm);
    if (fwhm < 0) {
      t += ffmt("(1x,f6.2,1x,a)", static_cast<float>(a), "problem");
      break;
    }
    t += ffmt("(1x,f6.2,1x,f8.4)", static_cast<float>(a), fwhm);
  }
  if (!write_curve("caglioti.xy", t)) return;
  show("Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file");
  p.caglioti_curve_shown = 1;
  load_curves({"caglioti.xy"});
}

void irf_calculation() {
  auto& p = vexmira_params;
  float tmin = 10, tmax = 150;  // with a preset, as for the Caglioti curve
  const int type = p.ireso;
  if (no_preset()) {
    if (type == 1 || type == -1) dialogs::dialog_box_irf_hg_hl(tmin, tmax, type);
    else if (type == 4 || type == 8) dialogs::dialog_box_irf_ireso_4(tmin, tmax);
    else p.dialog_ok = 0;
    if (p.dialog_ok == 0) return;
  }
  const std::string dashes = "!  " + std::string(65, '-') + "\n";
  std::string hg_text = "!  GAUSSIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" + dashes;
  std::string hl_text = "!  LORENTZIAN PART OF THE VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" + dashes;
  std::string h_text = "!  VOIGT PROFILE FONCTION USED FOR THE I.R.F.\n" + dashes;
  for (std::string* s : {&hg_text, &hl_text, &h_text}) *s += "!  Instrumental resolution fonction:\n";
  if (type == 1) {
    hg_text += "!   HG**2 = U.tan**2(theta) + V.tan(theta) + W\n!   (HL    = X.tan(theta) + Y/cos(theta) + Z)\n";
    hl_text += "!   (HG**2 = U.tan**2(theta) + V.tan(theta) + W)\n!   HL    = X.tan(theta) + Y/cos(theta) + Z\n";
    h_text += "!   HG**2 = U.tan**2(theta) + V.tan(theta) + W\n!   HL    = X.tan(theta) + Y/cos(theta) + Z\n";
  } else if (type == -1) {
    hg_text += "!   FWHM**2 = U.tan**2(theta) + V.tan(theta) + W\n!   (ETA     = Eta_0 + X.2theta  + Y.2theta**2)\n";
    hl_text += "!   (FWHM**2 = U.tan**2(theta) + V.tan(theta) + W)\n!   ETA     = Eta_0 + X.2theta  + Y.2theta**2\n";
    h_text += "!   FWHM**2 = U.tan**2(theta) + V.tan(theta) + W\n!   ETA     = Eta_0 + X.2theta  + Y.2theta**2\n";
  }
  if (type == 1 || type == -1)
    hg_text += ffmt("(3(a,f7.4))", "!      U = ", p.u_inst, ";  V = ", p.v_inst, ";  W = ", p.w_inst);
  hl_text += ffmt("(3(a,f7.4))", "!      X = ", p.x_inst, ";  Y = ", p.y_inst, ";  Z = ", p.z_inst);
  h_text += "!   T.C.H.: H = f(HG; HL)\n";
  for (std::string* s : {&hg_text, &hl_text, &h_text}) *s += range_line(tmin, tmax);
  auto& j = cw::job();
  const int n = p.irf_table_points;
  const bool table = (type == 4 || type == 8) && n >= 2 && p.irf_table_2theta.size() >= n;
  for (int a = first_angle(tmin); a <= last_angle(tmax); ++a) {
    const float t = static_cast<float>(a);
    float hg = 0, hl = 0;
    if (type == 1 || type == -1) {
      // For type -1 the three constants describe eta, not HL: 0.1, 0.005 and 0 give eta = 0.4 at
      // 60 degrees. It must be stored before calcul_hg_hl, whose root search reads it.
      if (type == -1) j.eta_work = p.x_inst + p.y_inst * t + p.z_inst * t * t;
      calcul_hg_hl(t, hg, hl);
      if (hg < 0) {
        hg_text += ffmt("(1x,f6.2,1x,a)", t, "problem");
        break;
      }
    } else if (table) {
      math::interpolation_cubic_spline(&p.irf_table_2theta(1), &p.irf_table_hg(1), n, t, hg);
      math::interpolation_cubic_spline(&p.irf_table_2theta(1), &p.irf_table_hl(1), n, t, hl);
    } else {
      break;  // no curve: a table of fewer than two points, or no type
    }
    hg_text += ffmt("(1x,f6.2,1x,f8.4)", t, hg);
    hl_text += ffmt("(1x,f6.2,1x,f8.4)", t, hl);
    h_text += ffmt("(1x,f6.2,1x,f8.4)", t, tch_fwhm(hg, hl));
  }
  // The tests stop at the first failure: later files are not written, those already written stay,
  // and nothing is loaded.
  if (!write_curve("IRF_HG.xy", hg_text) || !write_curve("IRF_HL.xy", hl_text) || !write_curve("IRF_Hpv.xy", h_text))
    return;
  show("\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created");
  p.irf_curves_shown = 1;
  p.intrinsic_profile = 1;
  load_curves({"IRF_HG.xy", "IRF_HL.xy", "IRF_Hpv.xy"});
}

}  // namespace vexmira::treatment
