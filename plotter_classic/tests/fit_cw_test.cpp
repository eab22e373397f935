// The constant-wavelength fit model's names, background and guards, and
// the width helpers' edge cases. The shapes and the model's numbers are
// checked against numpy and scipy in fit_cw_oracle_check.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/prof_finger.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
namespace pf = vexmira::fit_cw::prof_finger;
namespace tr = vexmira::treatment;

// A job of one wavelength or two, background points at 20, 30, 40 and the
// given peaks (position, intensity); nothing refined.
void small_job(int mode, const std::vector<std::pair<float, float>>& peaks) {
  pf::init_prof_val();
  cw::job_record& j = cw::job();
  j = cw::job_record{};
  j.job_mode = mode;
  j.lambda1 = 1.54056f;
  j.lambda2 = 1.54439f;
  j.n_bkg = 3;
  j.bkg_pos(1) = 20;
  j.bkg_pos(2) = 30;
  j.bkg_pos(3) = 40;
  j.n_peaks = static_cast<int>(peaks.size());
  auto& v = j.cw_state;
  v.param_count = 9 + 3 + 4 * j.n_peaks;
  const float globals[9] = {0.5f, 0, 0, 0.01f, -0.005f, 0.01f, 0, 0.4f, 0};
  for (int i = 0; i < 9; ++i) v.param_values[i] = globals[i];
  v.param_values[9] = 100;
  v.param_values[10] = 200;
  v.param_values[11] = 50;
  for (int i = 0; i < j.n_peaks; ++i) {
    v.param_values[12 + 4 * i] = peaks[i].first;
    v.param_values[13 + 4 * i] = peaks[i].second;
  }
  cw::set_nampar(j.n_bkg, j.n_peaks);
}

// The model at x with every parameter refined: value and all derivatives.
float model_at(float x, std::vector<float>* der = nullptr) {
  cw::job_record& j = cw::job();
  std::vector<float> a;
  for (int i = 0; i < j.cw_state.param_count; ++i) {
    j.cw_state.param_codes[i] = 1;
    a.push_back(j.cw_state.param_values[i]);
  }
  std::vector<float> d(a.size());
  vec_view<float> dv(d);
  float y;
  cw::sum_pv_peaks(1, x, y, vec_view<const float>(a), &dv);
  if (der) *der = d;
  return y;
}

class FitCw : public ::testing::Test {
 protected:
  kit::model::script s;  // a box nobody expects fails the test
  void SetUp() override {
    kit::rw::reset();
    vexmira::vexmira_params.read_ok = 0;
  }
};

TEST_F(FitCw, NamesCarryOneDigitUpToNineAndTwoFromTenWithStarsFrom100) {
  cw::set_nampar(11, 12);
  const auto& n = cw::job().cw_state.param_names;
  EXPECT_EQ(n[0].str(), "Ka2/Ka1-ratio");
  EXPECT_EQ(n[8].str(), "X-PV");
  EXPECT_EQ(n[9].str(), "background_1");
  EXPECT_EQ(n[18].str(), "background_10");
  EXPECT_EQ(n[19].str(), "background_11");
  EXPECT_EQ(n[20].str(), "Bragg_Pos_1");
  EXPECT_EQ(n[23].str(), "Shf_EtaPV_1");
  EXPECT_EQ(n[20 + 4 * 9].str(), "Bragg_Pos_10");
  EXPECT_EQ(n[67].str(), "Shf_EtaPV_12");  // np = 9 + 11 + 48 = 68
  EXPECT_TRUE(n[68].blank());
  cw::set_nampar(2, 100);
  EXPECT_EQ(n[11 + 4 * 99].str(), "Bragg_Pos_**");
}

TEST_F(FitCw, BackgroundOnAnInnerPointTakesTheLowerIntervalAndEndsExtend) {
  small_job(2, {});
  int k;
  float t;
  cw::background_interval(30, k, t);
  EXPECT_EQ(k, 1);
  EXPECT_FLOAT_EQ(t, 1);
  EXPECT_FLOAT_EQ(cw::backa_cwl(30), 200);
  EXPECT_FLOAT_EQ(cw::backa_cwl(35), 125);
  EXPECT_FLOAT_EQ(cw::backa_cwl(45), -25);  // the last interval extended
  EXPECT_FLOAT_EQ(cw::backa_cwl(15), 50);   // the first one
  std::vector<float> d;
  EXPECT_FLOAT_EQ(model_at(30, &d), 200);
  EXPECT_FLOAT_EQ(d[9], 0);  // background 1
  EXPECT_FLOAT_EQ(d[10], 1);
}

TEST_F(FitCw, OneWavelengthHasNoSecondComponentAndNoRatioDerivative) {
  small_job(2, {{30, 1000}});
  std::vector<float> d;
  const float th2 = 2 * std::asin(1.54439f / 1.54056f * std::sin(15 * 0.0174532924f)) * 57.2957802f;
  EXPECT_NEAR(th2, 30.0763f, 1e-3);
  const float with_one = model_at(th2, &d) - cw::backa_cwl(th2);
  EXPECT_FLOAT_EQ(d[0], 0);
  EXPECT_FLOAT_EQ(cw::job().fwhm_ka2(1), 0);
  small_job(1, {{30, 1000}});
  const float with_two = model_at(th2, &d) - cw::backa_cwl(th2);
  EXPECT_GT(with_two, 2 * with_one / 3);  // the Kalpha2 peak is there
  EXPECT_NE(d[0], 0);
  // The intensity is shared: s = 1/(1 + r) for Kalpha1.
  EXPECT_FLOAT_EQ(cw::job().ka1_share, 1 / 1.5f);
}

TEST_F(FitCw, GuardsOfTheWidthDerivativesAndOfEta) {
  small_job(2, {{30, 1000}});
  auto& pv = cw::job().cw_state.param_values;
  // Z = 0: no Z derivative; a Caglioti sum of nothing: no U, V, W ones.
  pv[3] = pv[4] = pv[5] = 0;
  pv[6] = 0;
  pv[14] = 0.05f;  // the width then comes from the shift alone
  std::vector<float> d;
  model_at(30.01f, &d);
  for (int k : {3, 4, 5, 6}) EXPECT_EQ(d[k], 0) << k;
  EXPECT_NE(d[14], 0);
  // A Caglioti sum below 0 is no width (not NaN).
  pv[5] = -0.01f;
  EXPECT_TRUE(std::isfinite(model_at(30.01f)));
  // eta computed negative: Kalpha1 takes 1e-6, a pure Gaussian.
  pv[5] = 0.01f;
  pv[7] = -0.5f;
  float y = model_at(30.0f) - cw::backa_cwl(30);
  float dx0, dg, de, v;
  pf::gaussian(30, 30, cw::job().fwhm_ka1(1), dx0, dg, v);
  EXPECT_NEAR(y, cw::job().ka1_share * 1000 * v, 1e-3 * y);  // s = 1/(1 + r) in any mode
  EXPECT_FLOAT_EQ(cw::job().eta_ka1(1), -0.5f);
  (void)de;
}

TEST_F(FitCw, SubProfilesAreBackgroundPlusOnePeakEach) {
  small_job(1, {{25, 1000}, {35, 500}});
  model_at(25);
  const std::vector<float> x{24.9f, 25.0f, 35.0f};
  std::vector<float> sub(6);
  cw::cwl_sub_profile(3, x.data(), 5, sub.data());  // no further than the peaks held
  EXPECT_GT(sub[1], cw::backa_cwl(25) + 100);
  EXPECT_FLOAT_EQ(sub[2], cw::backa_cwl(35));  // peak 1 is 40 widths from 35
  EXPECT_GT(sub[5], cw::backa_cwl(35) + 100);
  EXPECT_FLOAT_EQ(sub[3], cw::backa_cwl(24.9f));
}

TEST_F(FitCw, ProfValIsTheSymmetricShapeWithoutAsymmetry) {
  pf::init_prof_val();
  float a[6], b[4];
  pf::prof_val(0.3f, 0.1f, 0.02f, 0.01f, 30.02f, 30, a[1], a[2], a[3], a[4], a[5], a[0], false);
  pf::psvoigtian(30.02f, 30, 0.3f, 0.1f, b[1], b[2], b[3], b[0]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]);
  EXPECT_EQ(a[4], 0);
  EXPECT_EQ(a[5], 0);
  // 6.5 widths away: the Gaussian part is 0, the Lorentzian is not.
  float g[3], l[3];
  pf::gaussian(30.65f, 30, 0.1f, g[1], g[2], g[0]);
  pf::lorentzian(30.65f, 30, 0.1f, l[1], l[2], l[0]);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[1], 0);
  EXPECT_GT(l[0], 0);
  // The back-reflection side: the lowest angle is above the peak; the
  // extent either side sets the rule, and the profile leans to high angles.
  float lo, hi, d[5];
  pf::prof_val(0.3f, 0.1f, 0.03f, 0.01f, 149.95f, 150, d[0], d[1], d[2], d[3], d[4], lo, true);
  pf::prof_val(0.3f, 0.1f, 0.03f, 0.01f, 150.05f, 150, d[0], d[1], d[2], d[3], d[4], hi, true);
  EXPECT_GT(hi, lo);
  EXPECT_GT(pf::rule_for_extent(150, 150.3f), 5);
}

TEST_F(FitCw, BrentReturnsAnExactEndAndFlagsAMissingBracketOnce) {
  cw::job().eta_work = 0;
  EXPECT_EQ(tr::zbrent(tr::feta, 0, 1, 1e-6f), 0.0f);
  EXPECT_EQ(vexmira::vexmira_params.read_ok, 1);
  cw::job().eta_work = 2;
  s.answer(1, " Wrong values to apply T.C.H. formulae !!");
  const float r = tr::zbrent(tr::feta, 0, 1, 1e-6f);
  EXPECT_EQ(vexmira::vexmira_params.read_ok, 0);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_TRUE(s.done());
}

TEST_F(FitCw, PseudoVoigtResolutionSplitsPureShapesWithoutABox) {
  auto& p = vexmira::vexmira_params;
  p.ireso = -1;
  p.u_inst = 0.004f;
  p.v_inst = -0.003f;
  p.w_inst = 0.002f;
  cw::job().eta_work = 0;
  cw::job().fwhm_work = 7;
  cw::job().hl_work = 3;
  float hg = 0, hl = 0;
  tr::calcul_hg_hl(40, hg, hl);
  const float t = std::tan(20 * 3.14159265f / 180);
  EXPECT_FLOAT_EQ(hg, std::sqrt(0.004f * t * t - 0.003f * t + 0.002f));
  EXPECT_EQ(hl, 0);
  EXPECT_EQ(p.read_ok, 1);
  // The fitter's own H and HL are left as they were.
  EXPECT_EQ(cw::job().fwhm_work, 7);
  EXPECT_EQ(cw::job().hl_work, 3);
  // A negative square: the box and -0.1.
  s.answer(1, "! Square of H negative: check your U,V,W parameters !");
  p.w_inst = -1;
  tr::calcul_hg_hl(40, hg, hl);
  EXPECT_FLOAT_EQ(hg, -0.1f);
  EXPECT_TRUE(s.done());
  float beta;
  tr::calcul_beta(0, 0.25f, beta);
  EXPECT_EQ(beta, 0.25f);
}

}  // namespace
