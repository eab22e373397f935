// The constant-wavelength fit model's names, background and guards, and
// the width helpers' edge cases. The shapes and the model's numbers are
// checked against numpy and scipy in fit_cw_oracle_check.py.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_output_files.h"
#include "plotter_classic/fit_cw/prof_finger.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/tests/vexmira_fixture.h"

// Runs the constant-wavelength fit code against small jobs with known answers, from profile shapes
// and background up to result files, dialogs and resolution curves. The tests work on shared
// global state: a helper fills the job record and the plotter's parameters, a model pass computes
// widths and etas into that record, and the output routines then read them back. Dialog input and
// message-box answers are queued in a script before the call that consumes them, and done() tells
// whether the queue was used up. Expected texts are compared by column, so a change of one field
// width shows up here.
const kit::res::embedded& vexmira_resources();

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
namespace pf = vexmira::fit_cw::prof_finger;
namespace tr = vexmira::treatment;

// A job of one wavelength or two, background points at 20, 30, 40 and the
// given peaks (position, intensity); nothing refined.
void small_job(int mode, const std::vector<std::pair<float, float>>& peaks) {
  pf::init_prof_val();
  cw::job_record& j = cw::job();
  // The record is global and outlives a test. Assigning a fresh one drops codes, sigmas and shifts
  // left by an earlier job; the code below sets only positions and intensities for the peaks.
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
  // Indices 3, 4, 5 are U, V, W, 6 is Z, 7 is Eta0 and 8 is X. At 30 degrees these give H^2 =
  // 0.01*0.0718 - 0.005*0.268 + 0.01 = 0.00938, a FWHM of about 0.097.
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

// Tests change global state, so the window toolkit is reset and read_ok cleared before each one; a
// read_ok of 1 seen later was therefore set by the code under test.
class FitCw : public ::testing::Test {
 protected:
  kit::model::script s;  // a box nobody expects fails the test
  void SetUp() override {
    kit::rw::reset();
    vexmira::vexmira_params.read_ok = 0;
  }
};

TEST_F(FitCw, NamesCarryOneDigitUpToNineAndTwoFromTenWithStarsFrom100) {
  // 9 globals and 11 background points put the first peak name at 20, and peak 10 at 20 + 4*9 =
  // 56. The last used index is 67, and the entry after it must be blank.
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
  // With 2 background points peak 100 starts at 11 + 4*99 = 407. Its number does not fit two
  // digits, so the name ends in two stars.
  EXPECT_EQ(n[11 + 4 * 99].str(), "Bragg_Pos_**");
}

TEST_F(FitCw, BackgroundOnAnInnerPointTakesTheLowerIntervalAndEndsExtend) {
  small_job(2, {});
  int k;
  float t;
  // 30 is the end of interval 1 and the start of interval 2. The lower one is chosen, with the
  // fraction t = 1, so the value is wholly that of background point 2.
  cw::background_interval(30, k, t);
  EXPECT_EQ(k, 1);
  EXPECT_FLOAT_EQ(t, 1);
  EXPECT_FLOAT_EQ(cw::backa_cwl(30), 200);
  // Linear between the points: halfway from 200 to 50 is 125. Outside, the end interval's slope
  // goes on: at 45 the fraction is 1.5, so 200 - 1.5*150 = -25, and at 15 it is -0.5, so 100 -
  // 0.5*100 = 50. Nothing clamps the background at zero.
  EXPECT_FLOAT_EQ(cw::backa_cwl(35), 125);
  EXPECT_FLOAT_EQ(cw::backa_cwl(45), -25);  // the last interval extended
  EXPECT_FLOAT_EQ(cw::backa_cwl(15), 50);   // the first one
  std::vector<float> d;
  EXPECT_FLOAT_EQ(model_at(30, &d), 200);
  // The derivatives by the background heights are the interpolation weights 1 - t and t, here 0
  // and 1 because 30 lies on the second point.
  EXPECT_FLOAT_EQ(d[9], 0);  // background 1
  EXPECT_FLOAT_EQ(d[10], 1);
}

TEST_F(FitCw, OneWavelengthHasNoSecondComponentAndNoRatioDerivative) {
  small_job(2, {{30, 1000}});
  std::vector<float> d;
  // Bragg's law for the same d-spacing at the second wavelength: sin(theta2) = lambda2/lambda1 *
  // sin(15 degrees). The Kalpha2 line falls 0.076 degrees above Kalpha1, less than one FWHM, so
  // the two overlap and the test measures at the Kalpha2 position.
  const float th2 = 2 * std::asin(1.54439f / 1.54056f * std::sin(15 * 0.0174532924f)) * 57.2957802f;
  EXPECT_NEAR(th2, 30.0763f, 1e-3);
  const float with_one = model_at(th2, &d) - cw::backa_cwl(th2);
  // In mode 2 the ratio parameter has no effect on the curve. Its derivative must be exactly 0 and
  // no Kalpha2 width is stored, although lambda2 and the ratio are still filled in.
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
  // These parameters enter through a square root or as a factor whose derivative would divide by
  // zero here, so the derivatives are expected as exact zeros, while the one by the FWHM shift
  // stays alive.
  pv[6] = 0;
  pv[14] = 0.05f;  // the width then comes from the shift alone
  std::vector<float> d;
  model_at(30.01f, &d);
  for (int k : {3, 4, 5, 6}) EXPECT_EQ(d[k], 0) << k;
  EXPECT_NE(d[14], 0);
  // A Caglioti sum below 0 is no width (not NaN).
  pv[5] = -0.01f;
  // U and V are still 0, so the sum is W = -0.01 and its square root would be NaN. One such value
  // would spread through the whole sum, hence the test for a finite result.
  EXPECT_TRUE(std::isfinite(model_at(30.01f)));
  // eta computed negative: Kalpha1 takes 1e-6, a pure Gaussian.
  pv[5] = 0.01f;
  pv[7] = -0.5f;
  // Taken at the peak centre with the background subtracted, the model leaves only the Kalpha1
  // profile, which can be compared with a plain Gaussian of the same width.
  float y = model_at(30.0f) - cw::backa_cwl(30);
  float dx0, dg, de, v;
  pf::gaussian(30, 30, cw::job().fwhm_ka1(1), dx0, dg, v);
  // The share is 1/1.5 even with a single wavelength, so the expected height is about 667 times
  // the normalised Gaussian, not 1000 times. The tolerance is relative and leaves room for the
  // 1e-6 Lorentzian part.
  EXPECT_NEAR(y, cw::job().ka1_share * 1000 * v, 1e-3 * y);  // s = 1/(1 + r) in any mode
  // The stored eta keeps the computed value -0.5. Only the shape uses the limited one, so a reader
  // of eta_ka1 must be ready for values outside 0 to 1.
  EXPECT_FLOAT_EQ(cw::job().eta_ka1(1), -0.5f);
  (void)de;
}

TEST_F(FitCw, SubProfilesAreBackgroundPlusOnePeakEach) {
  small_job(1, {{25, 1000}, {35, 500}});
  // The model pass comes first because it computes the per-peak widths and etas of the new job.
  model_at(25);
  const std::vector<float> x{24.9f, 25.0f, 35.0f};
  std::vector<float> sub(6);
  // The output runs peak by peak, three points each: sub[0] to sub[2] belong to the peak at 25 and
  // sub[3] to sub[5] to the one at 35. Five peaks are asked for but the buffer holds two, so the
  // count must be limited to the peaks in the job.
  cw::cwl_sub_profile(3, x.data(), 5, sub.data());  // no further than the peaks held
  EXPECT_GT(sub[1], cw::backa_cwl(25) + 100);
  EXPECT_FLOAT_EQ(sub[2], cw::backa_cwl(35));  // peak 1 is 40 widths from 35
  EXPECT_GT(sub[5], cw::backa_cwl(35) + 100);
  EXPECT_FLOAT_EQ(sub[3], cw::backa_cwl(24.9f));
}

TEST_F(FitCw, ProfValIsTheSymmetricShapeWithoutAsymmetry) {
  pf::init_prof_val();
  float a[6], b[4];
  // a[0] receives the value and a[1] to a[5] the derivatives. The last argument switches the
  // asymmetry off, so the two asymmetry numbers are ignored and their derivatives, a[4] and a[5],
  // must be 0.
  pf::prof_val(0.3f, 0.1f, 0.02f, 0.01f, 30.02f, 30, a[1], a[2], a[3], a[4], a[5], a[0], false);
  pf::psvoigtian(30.02f, 30, 0.3f, 0.1f, b[1], b[2], b[3], b[0]);
  // Compared for exact equality: without asymmetry the result must be the same floats as the plain
  // pseudo-Voigt, not just close ones.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]);
  EXPECT_EQ(a[4], 0);
  EXPECT_EQ(a[5], 0);
  // 6.5 widths away: the Gaussian part is 0, the Lorentzian is not.
  float g[3], l[3];
  // exp(-4 ln 2 * 6.5^2) is about 1e-51, under the smallest number a float can hold, while the
  // Lorentzian has only dropped to 1/(1 + 4*6.5^2) = 1/170 of its top.
  pf::gaussian(30.65f, 30, 0.1f, g[1], g[2], g[0]);
  pf::lorentzian(30.65f, 30, 0.1f, l[1], l[2], l[0]);
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[1], 0);
  EXPECT_GT(l[0], 0);
  // The back-reflection side: the lowest angle is above the peak; the
  // extent either side sets the rule, and the profile leans to high angles.
  float lo, hi, d[5];
  // The two points lie 0.05 degrees below and above a peak at 150. A symmetric shape would give
  // equal values, so hi > lo shows the direction of the tail. Below 90 degrees the tail goes the
  // other way.
  pf::prof_val(0.3f, 0.1f, 0.03f, 0.01f, 149.95f, 150, d[0], d[1], d[2], d[3], d[4], lo, true);
  pf::prof_val(0.3f, 0.1f, 0.03f, 0.01f, 150.05f, 150, d[0], d[1], d[2], d[3], d[4], hi, true);
  EXPECT_GT(hi, lo);
  EXPECT_GT(pf::rule_for_extent(150, 150.3f), 5);
}

TEST_F(FitCw, BrentReturnsAnExactEndAndFlagsAMissingBracketOnce) {
  // feta is zero where the TCH polynomial equals eta_work. For eta 0 the root is the lower end of
  // the bracket itself, and it must come back as exactly 0 without a box.
  cw::job().eta_work = 0;
  EXPECT_EQ(tr::zbrent(tr::feta, 0, 1, 1e-6f), 0.0f);
  EXPECT_EQ(vexmira::vexmira_params.read_ok, 1);
  // The polynomial runs from 0 to 1 over the bracket, so an eta of 2 is not reached and both ends
  // have the same sign. That gives one box, clears read_ok and still returns a finite number, so a
  // caller has to look at read_ok and not at the result.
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
  // 7 and 3 are marker values unlike any width computed here, so an overwrite of the fitter's work
  // fields is noticed below.
  cw::job().fwhm_work = 7;
  cw::job().hl_work = 3;
  float hg = 0, hl = 0;
  tr::calcul_hg_hl(40, hg, hl);
  const float t = std::tan(20 * 3.14159265f / 180);
  // The angle passed is 2theta, so 40 means tan(20 degrees) = 0.364. H^2 = 0.00053 - 0.00109 +
  // 0.002 = 0.00144 and H is about 0.038, all of it Gaussian since eta is 0.
  EXPECT_FLOAT_EQ(hg, std::sqrt(0.004f * t * t - 0.003f * t + 0.002f));
  EXPECT_EQ(hl, 0);
  EXPECT_EQ(p.read_ok, 1);
  // The fitter's own H and HL are left as they were.
  EXPECT_EQ(cw::job().fwhm_work, 7);
  EXPECT_EQ(cw::job().hl_work, 3);
  // A negative square: the box and -0.1.
  s.answer(1, "! Square of H negative: check your U,V,W parameters !");
  // With W = -1 the square is negative at this angle. The -0.1 is a marker that callers can tell
  // from a width, since a real width is not negative.
  p.w_inst = -1;
  tr::calcul_hg_hl(40, hg, hl);
  EXPECT_FLOAT_EQ(hg, -0.1f);
  EXPECT_TRUE(s.done());
  float beta;
  // When the first part is 0 the second must pass through unchanged, bit for bit.
  tr::calcul_beta(0, 0.25f, beta);
  EXPECT_EQ(beta, 0.25f);
}

}  // namespace

namespace {
namespace vf = vexmira::fit_cw;

// One peak at 30 degrees on a two-point background, as a finished fit.
void finished_job(const std::string& data_path) {
  small_job(1, {{30, 1000}});
  cw::job_record& j = cw::job();
  j.n_bkg = 2;
  j.bkg_pos(1) = 20;
  j.bkg_pos(2) = 40;
  auto& v = j.cw_state;
  v.param_count = 15;
  const float values[15] = {0.5f, 0, 0, 0.01f, -0.005f, 0.01f, 0, 0.4f, 0, 100, 50, 30, 1000, 0.001f, -0.02f};
  const int codes[15] = {0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0};
  for (int i = 0; i < 15; ++i) {
    v.param_values[i] = values[i];
    v.param_codes[i] = codes[i];
  }
  j.n_peaks = 1;
  j.xmin = 20;
  j.xmax = 40;
  j.data_format = 1;
  j.cw_conditions.cycle_count = 20;
  j.cw_conditions.corr_limit = 20;
  j.cw_conditions.apply_limit = true;
  j.cw_conditions.limit_percent = 2.5f;
  auto& p = vexmira::vexmira_params;
  p.fit_data_file = data_path;
  p.fit_from_file = 0;
  p.irf_output = 0;
  p.main_legend = "Silicon at 295 K";
  p.current_format = 1;
  std::vector<float> d(v.param_count);
  float y;
  // The list handed over is empty and no derivatives are asked for. y is not looked at either; the
  // call is made for the widths and etas it leaves in the job record.
  std::vector<float> a;
  cw::sum_pv_peaks(1, 30, y, vec_view<const float>(a), nullptr);  // the pass the files read
}

// Only the last extension of the file name is cut, so "a.b.xy" keeps "a.b" and the dot in "run.2"
// does not count. A name without an extension is replaced by "vmzr" in the same folder.
TEST_F(FitCw, JobCodesKeepTheWholePathAndIgnoreDotsInFolders) {
  const std::string long_dir(120, 'd');
  const struct {
    std::string path, code;
  } cases[] = {
      {"/data/sample.dat", "/data/sample"},
      {"/data/sample_PF.dat", "/data/sample_PF"},
      {"/data/scan", "/data/vmzr"},
      {"scan", "vmzr"},
      {"/data/run.2/scan", "/data/run.2/vmzr"},
      {"/data/run.2/a.b.xy", "/data/run.2/a.b"},
      {"/" + long_dir + "/s.dat", "/" + long_dir + "/s"},  // not cut at 80 characters
  };
  for (const auto& c : cases) EXPECT_EQ(vf::job_code_of(c.path), c.code) << c.path;
}

TEST_F(FitCw, TheRefinedInputFileHasTheReadersLayout) {
  finished_job("/data/sample.dat");
  // With fit_from_file at 0 the title of this file is the data file's name without its folder,
  // whereas the profile file below takes the main legend.
  const auto lines = vexmira_test::lines_of(vf::pf_new_text(1.25f));
  ASSERT_EQ(lines.size(), 22u);  // 5 + 9 + 2 + 2 + 2 + 1 + 1
  EXPECT_EQ(lines[0], " => TITLE: sample.dat");
  EXPECT_EQ(lines[2], "   20.0000   40.0000     2     1    20     0     1     1     0     0    20      1        3     0");
  EXPECT_EQ(lines[3], "    1.540560    1.544390  <=  Lambda1 & Lambda2");
  EXPECT_EQ(lines[5], "        0.500000     0      <= Kalph2/Kalph1 ratio      &  Flag ");
  EXPECT_EQ(lines[8], "        0.010000     1      <= Parameter  U             &    \"  ");
  EXPECT_EQ(lines[9], "       -0.005000     1      <= Parameter  V             &    \"  ");
  EXPECT_EQ(lines[16], "       20.0000      100.0000     1");
  EXPECT_EQ(lines[19], "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ");
  // The peak line carries its four values first and then the four flags in the same order: here
  // position and intensity are refined, the two shifts are not.
  EXPECT_EQ(lines[20], "     30.000000       1000.00      0.001000     -0.020000  1  1  0  0");
  EXPECT_EQ(lines[21], "!  Chi2 =    1.25000    ");
}

TEST_F(FitCw, TheProfileFileListsPeaksOnTheFirstPointLines) {
  finished_job("/data/sample.dat");
  const float x[3] = {29.9f, 30.0f, 30.1f}, yo[3] = {300, 900, 100}, yc[3] = {310, 880, 120};
  const auto lines = vexmira_test::lines_of(vf::pf_osz_text(3, x, yo, yc));
  // Seven heading lines and one line per data point. The single peak is put to the right of the
  // first point, so the other point lines end after the background.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], " => TITLE: Silicon at 295 K");
  EXPECT_EQ(lines[1], " => Data file name: /data/sample.dat");
  EXPECT_EQ(lines[2], " => Instrm        :    1");
  EXPECT_EQ(lines[3], " => Lambda(1&2)   :   1.54056  1.54439");
  EXPECT_EQ(lines[4], " => Numb.of.points:         3");
  // D = 100 - 0.2*800 = -60, T = 100 - 0.1*800 = 20; background 75 at 30.
  EXPECT_EQ(lines[8].substr(0, 70), "   30.0000    900.00    880.00    -40.00     75.00");
  // The difference column is D + (observed - calculated): -60 - 10 = -70 here, -60 + 20 = -40 at
  // 30 and -60 - 20 = -80 at 30.1. The background falls from 100 at 20 to 50 at 40, that is 2.5
  // per degree, hence 75.25.
  EXPECT_EQ(lines[7].substr(0, 50), "   29.9000    300.00    310.00    -70.00     75.25");
  // From column 50 on: peak position, the height T at which its mark is drawn, and the intensity.
  EXPECT_EQ(lines[7].substr(50, 31), "   30.0000     20.00    1000.00");
  EXPECT_EQ(lines[9], "   30.1000    100.00    120.00    -80.00     74.75");
  // A flat pattern: D = T = ymin. A title with "=> TITLE::" is kept alone.
  auto& p = vexmira::vexmira_params;
  p.fit_from_file = 1;
  cw::job().job_title = " => TITLE:: from a file";
  // With equal values the span ymax - ymin is 0, so both offsets vanish and the difference curve
  // and the peak marks lie at ymin = 5.
  const float flat[3] = {5, 5, 5};
  const auto l2 = vexmira_test::lines_of(vf::pf_osz_text(3, x, flat, flat));
  EXPECT_EQ(l2[0], " => TITLE:: from a file");
  EXPECT_EQ(l2[7].substr(30, 10), "      5.00");
  EXPECT_EQ(l2[7].substr(60, 10), "      5.00");
}

TEST_F(FitCw, TheFilesGoBesideTheDataAndAFailureIsABox) {
  // The process number in the folder name keeps test programs running at the same time out of each
  // other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("vexmira_fit_cw_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  finished_job((dir / "scan").string());
  const float x[2] = {29.9f, 30.0f}, y[2] = {1, 2};
  EXPECT_TRUE(vf::cwl_output_files(2, x, y, y, 7, 1.0f));
  EXPECT_TRUE(std::filesystem::exists(dir / "vmzr_PF.new"));
  EXPECT_TRUE(std::filesystem::exists(dir / "vmzr_PF.OSZ"));
  // The job came in with format 1; the 7 passed to the call replaces it. The job code is stored
  // too, with "vmzr" because "scan" has no extension.
  EXPECT_EQ(cw::job().data_format, 7);
  EXPECT_EQ(cw::job().job_code, (dir / "vmzr").string());
  finished_job((dir / "missing" / "a.dat").string());
  // The folder "missing" is not created, so the first file cannot be opened. One box is queued,
  // which means the routine must stop there and not report the second file as well.
  s.answer(1, "! Problem writing " + (dir / "missing" / "a_PF.new").string() + " !");
  EXPECT_FALSE(vf::cwl_output_files(2, x, y, y, 1, 1.0f));
  EXPECT_TRUE(s.done());
  std::filesystem::remove_all(dir);
}

TEST_F(FitCw, PeakLinesOfTheAppendedFiles) {
  vf::peak_result r;
  r.position = 30;
  r.sigma_position = 0.001f;
  r.intensity = 1000;
  r.sigma_intensity = 10;
  r.fwhm = 0.1f;
  // An eta above 1 has no split into Gaussian and Lorentzian widths, so those columns are stars
  // while the rest of the line is still written.
  r.eta = 1.02f;
  r.imax = 500;
  EXPECT_EQ(vf::irf_line(r, 0.02f, 0.01f), "    30.000000     ******    ******    0.020000    0.010000\n");
  // The integral breadth is intensity over peak height, 1000/500 = 2, and needs no split, so it is
  // printed even for this peak.
  EXPECT_EQ(vf::ref_line(r).substr(98), "    ******    ******    ******    ******    2.000000        500.0\n");
  // The third column is the d-spacing, 1.54056/(2 sin 15 degrees) = 2.97613. Without a wavelength
  // it cannot be computed and the column is left out, not filled with zero.
  EXPECT_EQ(vf::rst_line(r, 1.54056f), "   30.000000    0.001000     2.97613     1000.00       10.00\n");
  EXPECT_EQ(vf::rst_line(r, 0), "   30.000000    0.001000     1000.00       10.00\n");
}

}  // namespace

namespace {
namespace dl = vexmira::dialogs;
// One dialog at a time is open in these tests, so each of them is reached under this first id. Ids
// from 1001 on count the items inside it.
constexpr int dlg = kit::rw::first_dialog_id;

// A reversed range, or one as narrow as 30 to 30.5, is replaced by the full 0 to 179. Otherwise
// each end is limited on its own: -200 becomes 0 and 90 stays.
TEST_F(FitCw, TheRangeRuleOfTheResolutionDialogs) {
  const struct {
    float lo, hi, want_lo, want_hi;
  } cases[] = {{30, 30.5f, 0, 179}, {20, 10, 0, 179}, {-200, 90, 0, 90}, {10, 200, 10, 179}, {10, 150, 10, 150}};
  for (const auto& c : cases) {
    float lo = c.lo, hi = c.hi;
    dl::resolution_range_rule(lo, hi);
    EXPECT_EQ(lo, c.want_lo) << c.lo << " " << c.hi;
    EXPECT_EQ(hi, c.want_hi) << c.lo << " " << c.hi;
  }
}

TEST_F(FitCw, DiffractometerPresetsAndOwnWidths) {
  auto& p = vexmira::vexmira_params;
  vexmira_test::small_store(2, 10, 1);
  p.current_pattern = 1;
  p.log_file_on = 0;
  auto& pv = cw::job().cw_state.param_values;
  // Preset 2 (the second radio button, item 3) takes U = 0.015.
  s.radio(dlg, 1003).button(dlg, 1);
  dl::dialog_box_diffractometer();
  EXPECT_FLOAT_EQ(pv[3], 0.015f);
  EXPECT_FLOAT_EQ(pv[4], -0.01f);
  EXPECT_EQ(p.my_diffracto(1), 2);
  // Cancel clears the pattern's preset.
  s.button(dlg, 2);
  dl::dialog_box_diffractometer();
  EXPECT_EQ(p.my_diffracto(1), 0);
  // The last choice asks for U, V, W, Z: all "0.0" makes W 0.05 ...
  s.radio(dlg, 1012).button(dlg, 1);
  s.type(dlg, 1004, "0.0").type(dlg, 1006, "").type(dlg, 1008, "0.0").type(dlg, 1010, "0.0");
  s.button(dlg, 1);
  dl::dialog_box_diffractometer();
  EXPECT_EQ(p.my_diffracto(1), 8);
  EXPECT_FLOAT_EQ(pv[5], 0.05f);
  EXPECT_FLOAT_EQ(p.w_inst, 0.05f);
  EXPECT_TRUE(s.done());
}

TEST_F(FitCw, OwnWidthsTypedAsZeroStayZeroAndALetterStops) {
  auto& p = vexmira::vexmira_params;
  auto& pv = cw::job().cw_state.param_values;
  // The widths dialog is called on its own here with a plain "0" in each field, and W ends at 0,
  // where "0.0" and a blank in the test above ended at 0.05.
  s.type(dlg, 1004, "0").type(dlg, 1006, "0").type(dlg, 1008, "0").type(dlg, 1010, "0").button(dlg, 1);
  dl::dialog_box_u_v_w();
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_EQ(pv[5], 0);
  // Fields are read in order and each is stored at once, so a bad V leaves the new U in place.
  // Callers must check dialog_ok before using the set.
  s.type(dlg, 1004, "0.2").type(dlg, 1006, "x").button(dlg, 1);
  dl::dialog_box_u_v_w();
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_FLOAT_EQ(pv[3], 0.2f);  // read before the failing field
  EXPECT_TRUE(s.done());
}

TEST_F(FitCw, CagliotiParametersWithTheirRange) {
  auto& p = vexmira::vexmira_params;
  float lo = 10, hi = 150;
  s.type(dlg, 1004, "0.01").type(dlg, 1006, "-0.005").type(dlg, 1008, "0.01").type(dlg, 1010, "0");
  // The range 30 to 30.5 goes through the same rule as above and comes back as 0 to 179, written
  // into the caller's two variables.
  s.type(dlg, 1012, "30").type(dlg, 1014, "30.5").button(dlg, 1);
  dl::dialog_box_caglioti_params(lo, hi);
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 179);
  EXPECT_FLOAT_EQ(p.u_inst, 0.01f);
  // A blank upper end counts as 179, not as 0 and not as the earlier value.
  s.type(dlg, 1012, "12").type(dlg, 1014, "").button(dlg, 1);
  dl::dialog_box_caglioti_params(lo, hi);
  EXPECT_EQ(lo, 12);
  EXPECT_EQ(hi, 179);
  s.button(dlg, 2);
  dl::dialog_box_caglioti_params(lo, hi);
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_TRUE(s.done());
}

}  // namespace

// The result window, its decomposition and agreement factors, the appended
// result files and the intrinsic-profile block.
#include "plotter_classic/fit_cw/cwl_osz_output_window.h"

namespace {
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
namespace vf = vexmira::fit_cw;

std::string slurp(const std::filesystem::path& p) { return vexmira_test::read_all(p); }
// The search goes on one character after each hit, so overlapping matches would be counted as
// well.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two-peak job at 30 and 35; the eta shift of the second is given.
void two_peak_job(const std::string& data_path, float second_eta_shift) {
  small_job(1, {{30, 1000}, {35, 800}});
  cw::job_record& j = cw::job();
  auto& v = j.cw_state;
  v.param_values[19] = second_eta_shift;
  for (int k = 0; k < v.param_count; ++k) {
    v.param_codes[k] = k >= 9 ? 1 : 0;
    v.param_sigmas[k] = 0.01f;
  }
  j.n_peaks = 2;
  j.xmin = 20, j.xmax = 40;
  j.cw_conditions.refined_count = 11;
  auto& p = vexmira::vexmira_params;
  p.fit_data_file = data_path;
  p.fit_from_file = 0;
  p.current_file_name = "scan.dat";
  p.current_data_file = data_path;
  p.irf_output = 1;
  p.ipc_output = 0;
  p.irf_loaded = 0;
  p.x_space = 1;
  p.lambda1 = 1.54056f;
  p.lambda2 = 1.54439f;
  p.fit_done = 0;
}

// Adds an empty folder to the base fixture. The fit code remembers the blocks it wrote last so
// that it can replace them; forgetting them in SetUp keeps one test's blocks from being looked for
// in another test's files.
struct WindowFiles : FitCw {
  std::filesystem::path dir;
  void SetUp() override {
    FitCw::SetUp();
    dir = std::filesystem::temp_directory_path() / ("vexmira_osz_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    vf::forget_result_blocks();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Takes at most 5 points, the length of the arrays. The default of 3 is fewer than the refined
  // parameters of the two-peak job, the case in which Rexp is not defined.
  bool run(int n = 3) {
    const float yo[5] = {10, 10, 10, 10, 10}, yc[5] = {9, 11, 10, 10, 10}, w[5] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    return vf::cwl_osz_output_window(1.5f, n, yo, yc, w);
  }
  std::vector<std::string> window() {
    return kit::rw::scroll_lines(vexmira::vexmira_params.fit_output_window);
  }
};

TEST(FitCwAgreement, FactorsAndStarsWhenPointsDoNotExceedParameters) {
  const float yo[5] = {10, 10, 10, 10, 10}, yc[5] = {9, 11, 10, 10, 10}, w[5] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
  struct row {
    int n, refined;
    double rp, rwp, rexp;
  };
  // First row: the differences 1 and -1 over a sum of 50 give Rp = 4 %. Rwp is sqrt(0.2/50) =
  // 6.325 % and Rexp is sqrt((5 - 2)/50) = 24.49 %. When points do not exceed parameters, Rexp is
  // -1, which the window prints as stars.
  const row rows[] = {{5, 2, 4.0, 6.32456, 24.4949}, {5, 5, 4.0, 6.32456, -1}, {2, 3, 10.0, 10.0, -1}};
  for (const row& r : rows) {
    const auto a = vf::agreement_factors(r.n, yo, yc, w, r.refined);
    EXPECT_NEAR(a.rp, r.rp, 1e-4) << r.n << " " << r.refined;
    EXPECT_NEAR(a.rwp, r.rwp, 1e-4) << r.n << " " << r.refined;
    EXPECT_NEAR(a.rexp, r.rexp, 1e-4) << r.n << " " << r.refined;
  }
}

TEST_F(WindowFiles, StarredPeakSeparatorAndRepeatedFitReplacingItsBlock) {
  const std::string data = (dir / "scan.dat").string();
  two_peak_job(data, 0.62f);  // second peak eta = 1.02: not decomposed
  ASSERT_TRUE(run());
  auto lines = window();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[1], " Data file            : " + data);
  int starred = 0, separators = 0;
  for (const auto& l : lines) {
    // The comparison adds 1 for a line with exactly four starred fields, the mark of a peak that
    // could not be split.
    starred += count_of(l, "    ******") == 4;
    separators += l == std::string(120, '-');
  }
  EXPECT_EQ(starred, 1);
  EXPECT_EQ(separators, 0);
  // The starred peak: sigma(H) from the width derivatives, beta = I/Imax.
  for (const auto& l : lines) {
    if (count_of(l, "    ******") != 4) continue;
    std::istringstream f(l);
    std::vector<std::string> t;
    for (std::string x; f >> x;) t.push_back(x);
    ASSERT_EQ(t.size(), 18u) << l;
    const auto& j = cw::job();
    const auto sq = [](double a) { return a * a; };
    // Error propagation with each sigma at 0.01: the FWHM shift enters with derivative 1, U, V, W
    // and Z with the derivatives stored for peak 2 by the model pass.
    const double sh = std::sqrt(sq(0.01) + sq(0.01 * j.dfwhm1_du(2)) + sq(0.01 * j.dfwhm1_dv(2)) +
                                sq(0.01 * j.dfwhm1_dw(2)) + sq(0.01 * j.dfwhm1_dz(2)));
    EXPECT_NEAR(std::stod(t[9]), sh, 2e-6);
    // Eta0 and the shift both have derivative 1, hence the factor 2; X adds its own term.
    EXPECT_NEAR(std::stod(t[11]), std::sqrt(2 * sq(0.01) + sq(0.01 * j.deta1_dx(2))), 2e-6);
    const double imax = std::stod(t[17]);
    EXPECT_GT(imax, 100);
    EXPECT_NEAR(std::stod(t[16]), 800 / imax, 2e-6);
  }
  // 3 points, 11 refined: Rexp is stars.
  bool stars = false;
  // The factors stand on the line below their heading, so the loop stops one line early to keep i
  // + 1 in range.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("!     Rp(%)", 0) == 0) stars = lines[i + 1].find("**********") != std::string::npos;
  EXPECT_TRUE(stars);
  EXPECT_EQ(lines.back(), "    . scan_PF.IRF:  instrumental resolution file");

  const auto ref = dir / "scan_PF.REF", irf = dir / "scan_PF.IRF", rst = dir / "scan_PF.RST";
  const std::string first_ref = slurp(ref);
  EXPECT_EQ(count_of(first_ref, " => TITLE: scan.dat"), 2);
  EXPECT_EQ(count_of(slurp(irf), "! <<== include number of points"), 1);
  EXPECT_EQ(count_of(slurp(irf), "    ******    ******"), 1);
  EXPECT_EQ(count_of(slurp(rst), "! Vexmira profile fitting results:"), 1);

  // Fitted again in the same mode: the block is replaced, not added.
  cw::job().cw_state.param_values[12] = 30.01f;
  vexmira::vexmira_params.fit_done = 1;
  ASSERT_TRUE(run());
  const std::string second_ref = slurp(ref);
  EXPECT_EQ(count_of(second_ref, " => TITLE: scan.dat"), 2);
  EXPECT_EQ(second_ref.find("   30.000000"), std::string::npos);
  EXPECT_NE(second_ref.find("   30.010000"), std::string::npos);
  EXPECT_EQ(count_of(slurp(irf), "\n"), 4);
  EXPECT_EQ(count_of(slurp(rst), "   30.010000"), 1);
  EXPECT_EQ(count_of(slurp(rst), "   30.000000"), 0);
  int after = 0;
  for (const auto& l : window()) after += l == std::string(120, '-');
  // The window, unlike the files, keeps the earlier result and puts one dashed line between the
  // two.
  EXPECT_EQ(after, 1);

  // A new fitting mode: a second block after the first.
  vf::forget_result_blocks();
  vexmira::vexmira_params.fit_done = 0;
  ASSERT_TRUE(run());
  EXPECT_EQ(count_of(slurp(ref), " => TITLE: scan.dat"), 4);
  EXPECT_EQ(count_of(slurp(irf), "\n"), 6);
}

TEST_F(WindowFiles, PureShapesSplitIntoOneWidth) {
  // eta 0 (Eta0 0.4 shifted by -0.4): HL 0, HG = H; eta 1: HG 0.
  const std::string data = (dir / "scan.dat").string();
  two_peak_job(data, 0.6f);
  // Index 15 is the first peak's eta shift: 0.4 - 0.4 = 0. The second peak has 0.4 + 0.6 = 1, so
  // the two ends of the allowed eta range are tested in one file.
  cw::job().cw_state.param_values[15] = -0.4f;
  vexmira::vexmira_params.irf_output = 0;
  ASSERT_TRUE(run());
  const std::string ref = slurp(dir / "scan_PF.REF");
  std::istringstream in(ref);
  std::string line;
  std::vector<std::vector<float>> rows;
  while (std::getline(in, line)) {
    // Comment and title lines are skipped, which leaves one row of 15 numbers per peak: column 4
    // is H, 6 is eta, 9 is HG and 10 is HL.
    if (line.empty() || line[0] == '!' || line.find("TITLE") != std::string::npos) continue;
    std::istringstream f(line);
    std::vector<float> v;
    for (float x; f >> x;) v.push_back(x);
    rows.push_back(v);
  }
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 15u);
  ASSERT_EQ(rows[1].size(), 15u);
  EXPECT_NEAR(rows[0][6], 0, 1e-6);              // eta
  EXPECT_NEAR(rows[0][9], rows[0][4], 2e-6);     // HG = H
  EXPECT_NEAR(rows[0][10], 0, 1e-6);             // HL
  EXPECT_NEAR(rows[1][6], 1, 1e-6);
  EXPECT_NEAR(rows[1][9], 0, 2e-6);              // HG
  EXPECT_NEAR(rows[1][10], rows[1][4], 2e-5);    // HL = H
}

TEST_F(WindowFiles, IntrinsicBlockAveragesOverPeaksWithAResult) {
  const std::string data = (dir / "scan.dat").string();
  small_job(1, {{30, 1000}, {35, 800}, {40, 600}});
  two_peak_job(data, 0);
  // two_peak_job is called for the plotter parameters and paths it sets, but it also replaces the
  // job by its own two peaks, so the three-peak job has to be built again after it.
  small_job(1, {{30, 1000}, {35, 800}, {40, 600}});
  auto& j = cw::job();
  j.n_peaks = 3;
  auto& v = j.cw_state;
  for (int k = 0; k < v.param_count; ++k) v.param_codes[k] = k >= 9 ? 1 : 0;
  // 12 + 2*4 + 3 = 23 is the third peak's eta shift. Its eta of 1.1 rules out a split, and its
  // line becomes a "non Voigtian" note.
  v.param_values[23] = 0.7f;  // third peak: eta 1.1
  j.cw_conditions.refined_count = 3;
  auto& p = vexmira::vexmira_params;
  p.irf_output = 0;
  p.irf_loaded = 1;
  p.ipc_output = 1;
  p.ireso = 1;
  p.u_inst = p.v_inst = p.x_inst = p.y_inst = p.z_inst = 0;
  // With the other terms at 0 the instrument's FWHM is sqrt(0.001) = 0.032 at any angle, well
  // below the peak's 0.097, so a sample width remains after the correction.
  p.w_inst = 0.001f;
  const std::string ipc = (dir / "scan_PF.IPC").string();
  s.answer(1, (dir / "scan").string() + "_PF.IPC FILE has been created");
  ASSERT_TRUE(run(5));
  EXPECT_TRUE(s.done());
  const std::string text = slurp(ipc);
  EXPECT_EQ(text.rfind("!\n! => Data file name: " + data + "\n!\n!---", 0), 0u);
  EXPECT_EQ(count_of(text, "   <<< problem: non Voigtian profile !"), 1);
  // The two peaks with a result give the mean; the third does not count.
  std::istringstream in(text);
  std::string line;
  std::vector<double> sizes;
  double mean = -1;
  while (std::getline(in, line)) {
    // The mean is taken from the summary line before the filter below, which skips lines with
    // ">>", notes and comments and leaves only the rows of numbers.
    if (line.rfind("   >> Average apparent size", 0) == 0) mean = std::stod(line.substr(line.find(':') + 1));
    if (line.empty() || line[0] == '!' || line[0] != ' ' || line.find("problem") != std::string::npos ||
        line.find(">>") != std::string::npos)
      continue;
    std::istringstream f(line);
    std::vector<double> t;
    for (double x; f >> x;) t.push_back(x);
    ASSERT_EQ(t.size(), 19u) << line;
    sizes.push_back(t[17]);
    EXPECT_NEAR(t[17], 1000 / t[14], 0.01 + 1e-3 * t[17]);  // size = 1/beta*
    EXPECT_NEAR(t[18], 0.5 * t[14] / t[1], 1e-3);           // strain = beta*/(2 d*)
  }
  ASSERT_EQ(sizes.size(), 2u);
  // Both sides are rounded as printed, hence the tolerance of about one unit in the second
  // decimal.
  EXPECT_NEAR(mean, (sizes[0] + sizes[1]) / 2, 0.011);
  bool ireso_line = false;
  for (const auto& l : window()) ireso_line = ireso_line || l == "!  IRESO = 1";
  EXPECT_TRUE(ireso_line);

  // Not angular data: the box instead of the block.
  p.x_space = 2;
  s.answer(1, "!! Data are not angular dispersive: IRF corrections can not be performed !!");
  ASSERT_TRUE(run(5));
  EXPECT_TRUE(s.done());
}

// The instrumental widths of the intrinsic-profile line for each kind of
// resolution: the pseudo-Voigt one (-1) splits its own FWHM at its own eta
// (Eta0 + X 2theta + Y 2theta^2), not at the fitted peak's eta; the tables
// (4, 8) are interpolated; a table of one point gives no instrumental width;
// a type without widths takes none. The one-digit IRESO field shows a star
// for a negative type. One peak: no average lines.
// The result window shows the plotter's icon (the resources' icon bitmap),
// is created once and reused, and the text marked in it goes to the clipboard
// through the plotter's drag call-back.
TEST_F(WindowFiles, TheResultWindowHasTheIconAndCopiesMarkedText) {
  two_peak_job((dir / "scan.dat").string(), 0);
  ASSERT_TRUE(run());
  const int win = vexmira::vexmira_params.fit_output_window;
  const kit::gui::window_rec* w = kit::gui::window(win);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->spec.title, "Constant wavelength data profile refinement:");
  EXPECT_EQ(w->spec.icon, vexmira::vexmira_icon);
  kit::res::bundle b;
  std::string error;
  ASSERT_TRUE(kit::res::load(vexmira_resources(), b, error)) << error;
  EXPECT_EQ(b.icon, vexmira::vexmira_icon);
  // Text marking works through a mouse call-back attached to this window; without it the mark
  // below would not reach the clipboard.
  EXPECT_EQ(kit::rw::captured_mouse(win), kit::rw::mouse_text_mark);
  const std::string text = kit::gui::editor_text(win);
  // The mark runs from position 2 up to but not including 20, so 18 characters are copied. After
  // the copy the mark is cleared.
  s.mark_text(win, 2, 20);
  EXPECT_TRUE(kit::rw::dispatch(kit::gui::wait_message()));  // the mark reaches the window's procedure
  EXPECT_EQ(kit::rw::clipboard_text(), text.substr(2, 18));
  EXPECT_EQ(kit::rw::marked_text(win), "");
  // A repeated fit must write into the window already open, so the id stays the same.
  vexmira::vexmira_params.fit_done = 1;
  ASSERT_TRUE(run());
  EXPECT_EQ(vexmira::vexmira_params.fit_output_window, win);
}

TEST_F(WindowFiles, IntrinsicBlockTakesTheInstrumentalWidthsOfEachResolutionType) {
  // The TCH split of a total width h at mixing eta, in double, by bisection.
  auto split = [](double h, double eta, double& hg, double& hl) {
    auto bisect = [](auto f, double lo, double hi) {
      // The end whose sign matches the midpoint moves, so the root stays enclosed. 200 halvings
      // are far more than a double can resolve.
      for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        ((f(lo) > 0) == (f(mid) > 0) ? lo : hi) = mid;
      }
      return 0.5 * (lo + hi);
    };
    const double q = bisect([&](double x) { return eta - (1.36603 * x - 0.47719 * x * x + 0.11116 * x * x * x); }, 0, 1);
    hl = q * h;
    hg = bisect(
        [&](double g) {
          return h - std::pow(std::pow(g, 5) + 2.69269 * std::pow(g, 4) * hl + 2.42843 * std::pow(g, 3) * hl * hl +
                                  4.47163 * g * g * std::pow(hl, 3) + 0.07842 * g * std::pow(hl, 4) + std::pow(hl, 5),
                              0.2);
        },
        0, h);
  };
  struct row {
    int ireso;
    int table_points;         // 4 and 8: points of the table 20/30/40 -> HG 0.01/0.02/0.03, HL half of it
    float w_inst, eta0, x_inst;  // -1: H^2 = W, eta = Eta0 + X 2theta (x_inst, y_inst)
    const char* ireso_line;
    double hgi, hli;          // < 0: the resolution's own split
    bool problem;             // the "HG_sample negative" line
  };
  const row rows[] = {
      {-1, 0, 0.0016f, 0.06f, 0.004f, "!  IRESO = *", -1, -1, false},  // eta 0.2 at 35 degrees
      {4, 3, 0, 0, 0, "!  IRESO = 4", 0.025, 0.0125, false},
      {8, 3, 0, 0, 0, "!  IRESO = 8", 0.025, 0.0125, false},
      {4, 1, 0, 0, 0, "!  IRESO = 4", 0, 0, true},
      {2, 0, 0, 0, 0, "!  IRESO = 2", 0, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.ireso_line + std::string(" points ") + std::to_string(r.table_points));
    kit::rw::reset();
    vf::forget_result_blocks();
    // The name is made from the type and the number of table points, so each row writes its own
    // files; adding 2 keeps a minus sign out of it. The first row gives "res10.dat".
    const std::string data = (dir / ("res" + std::to_string(r.ireso + 2) + std::to_string(r.table_points) + ".dat")).string();
    two_peak_job(data, 0);
    small_job(1, {{35, 1000}});
    auto& j = cw::job();
    auto& v = j.cw_state;
    for (int k = 0; k < v.param_count; ++k) v.param_codes[k] = k >= 9 ? 1 : 0, v.param_sigmas[k] = 0.01f;
    j.xmin = 20, j.xmax = 40;
    j.cw_conditions.refined_count = 3;
    auto& p = vexmira::vexmira_params;
    p.irf_output = 0, p.irf_loaded = 1, p.ipc_output = 1;
    p.irf_file = "";
    p.ireso = r.ireso;
    p.u_inst = p.v_inst = p.z_inst = 0;
    // For type -1 x_inst holds Eta0 and y_inst holds the coefficient of 2theta, one place along
    // from the row's field names. The first row gives eta = 0.06 + 35*0.004 = 0.2 and H =
    // sqrt(0.0016) = 0.04.
    p.w_inst = r.w_inst, p.x_inst = r.eta0, p.y_inst = r.x_inst;
    p.irf_table_points = r.table_points;
    p.irf_table_2theta.allocate(100), p.irf_table_hg.allocate(100), p.irf_table_hl.allocate(100);
    // The table gives HG 0.02 at 30 and 0.03 at 40, so the peak at 35 gets 0.025, and HL half of
    // that. With one table point only the count is lowered; the other entries are there but must
    // not be used.
    for (int k = 1; k <= 3; ++k)
      p.irf_table_2theta(k) = 10.0f + 10 * k, p.irf_table_hg(k) = 0.01f * k, p.irf_table_hl(k) = 0.005f * k;
    const std::string code = data.substr(0, data.size() - 4);
    s.answer(1, code + "_PF.IPC FILE has been created");
    ASSERT_TRUE(run(5));
    EXPECT_TRUE(s.done());
    // The fitted peak's own mixing stays as the fit left it.
    EXPECT_NEAR(j.eta_work, 0.4f, 1e-6f);
    const auto shown = window();
    EXPECT_NE(std::find(shown.begin(), shown.end(), r.ireso_line), shown.end());
    const std::string text = slurp(code + "_PF.IPC");
    EXPECT_EQ(count_of(text, ">> Average"), 0);
    if (r.problem) {
      EXPECT_EQ(count_of(text, "   35.0000   <<< problem: HG_sample negative !!"), 1);
      continue;
    }
    std::vector<double> t;
    for (const auto& line : vexmira_test::lines_of(text))
      if (!line.empty() && line[0] == ' ') {
        std::istringstream f(line);
        for (double x; f >> x;) t.push_back(x);
      }
    // One peak gives one row, so the numbers gathered from the block must be exactly its 19
    // columns.
    ASSERT_EQ(t.size(), 19u) << text;
    double hgi = r.hgi, hli = r.hli;
    if (hgi < 0) split(std::sqrt(r.w_inst), r.eta0 + 35.0 * r.x_inst, hgi, hli);
    EXPECT_NEAR(t[3], hgi, 6e-5);
    EXPECT_NEAR(t[6], hli, 6e-5);
    // Columns 2, 3, 4 are the observed, instrumental and sample HG, and 5, 6, 7 the same for HL.
    // Gaussian widths subtract as squares and Lorentzian ones directly.
    EXPECT_NEAR(t[4], std::sqrt(t[2] * t[2] - t[3] * t[3]), 2e-4);  // HG in quadrature
    EXPECT_NEAR(t[7], t[5] - t[6], 2e-4);                            // HL linearly
  }
}

}  // namespace

// The resolution curves and their dialogs.
#include "plotter_classic/treatment/treatment_services.h"

namespace {
namespace dl = vexmira::dialogs;
namespace tr = vexmira::treatment;

// The curve files are opened by bare name. The base SetUp runs first, then the toolkit and the job
// record are cleared so that no fitted widths of an earlier test reach a curve.
struct Curves : vexmira_test::folder_fixture {
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    cw::job() = cw::job_record{};
    vexmira_test::small_store(4, 200, 1);
  }
  std::vector<std::string> data_lines(const char* name) {
    std::vector<std::string> out;
    for (const auto& l : vexmira_test::lines_of(vexmira_test::read_all(name)))
      if (!l.empty() && l[0] != '!') out.push_back(l);
    return out;
  }
};

TEST_F(Curves, CagliotiCurveOverTheDefaultRangeAndItsProblemLine) {
  auto& p = vexmira::vexmira_params;
  s.type(dlg, 1004, "0").type(dlg, 1006, "0").type(dlg, 1008, "0.01").type(dlg, 1010, "0");
  s.type(dlg, 1012, "10").type(dlg, 1014, "150").button(dlg, 1);
  s.answer(1, "Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file");
  tr::fwhm_calculation();
  const auto all = vexmira_test::lines_of(vexmira_test::read_all("caglioti.xy"));
  // Three comment lines and 141 points, one per degree from 10 to 150 with both ends. U and V are
  // 0, so the width is sqrt(0.01) = 0.1 throughout.
  ASSERT_EQ(all.size(), 144u);
  EXPECT_EQ(all[0], "! Instrumental resolution fonction: U =  0.0000 V =  0.0000 W =  0.0100 Z =  0.0000");
  EXPECT_EQ(all[2], "!   10.0   1.0 150.0");
  EXPECT_EQ(all[3], "  10.00   0.1000");
  EXPECT_EQ(all[143], " 150.00   0.1000");
  EXPECT_EQ(p.caglioti_curve_shown, 1);
  EXPECT_EQ(p.y_legend.trimmed(), "Fwhm (deg.)");  // the curve is a width, not an intensity

  s.type(dlg, 1008, "-0.01").button(dlg, 1);
  s.answer(1, "! Square of FWHM negative: check your U,V,W,Z parameters !");
  s.answer(1, "Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file");
  s.answer(1, "Error reading X and Y data\n Line 4 of the file");  // the reader meets "problem"
  tr::fwhm_calculation();
  const auto lines = data_lines("caglioti.xy");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "  10.00 problem");

  // Cancel: nothing written.
  std::filesystem::remove("caglioti.xy");
  s.button(dlg, 2);
  tr::fwhm_calculation();
  EXPECT_FALSE(std::filesystem::exists("caglioti.xy"));
  EXPECT_TRUE(s.done());

  // A preset for the first pattern: no dialog, 10 to 150 whatever the last
  // dialog ended with.
  ASSERT_GE(p.my_diffracto.size(), 1);
  // With a preset the widths come from the job's own parameters: W = 0.04 gives sqrt(0.04) = 0.2.
  // dialog_ok is set to 0 as a cancelled dialog leaves it, which must not stop this path.
  p.my_diffracto(1) = 3;
  cw::job().cw_state.param_values[5] = 0.04f;
  p.dialog_ok = 0;
  s.answer(1, "Resolution fonction FWHM = f(theta) is stored in the \"caglioti.xy\" file");
  tr::fwhm_calculation();
  const auto preset = data_lines("caglioti.xy");
  ASSERT_EQ(preset.size(), 141u);
  EXPECT_EQ(preset[0], "  10.00   0.2000");
  EXPECT_TRUE(s.done());
}

// The pseudo-Voigt resolution (-1): its dialog names the fourth to sixth
// fields Eta0, X, Y (defined before the type-1 case below: the first use fixes
// the labels), and each angle splits the FWHM at the resolution's own eta,
// Eta0 + X 2theta + Y 2theta^2, so the Lorentzian part grows with the angle
// while the total width (the Voigt curve) stays the FWHM.
TEST_F(Curves, ResolutionCurvesOfThePseudoVoigtTypeSplitAtItsOwnEta) {
  auto& p = vexmira::vexmira_params;
  p.ireso = -1;
  cw::job().eta_work = 0.9f;  // a fitted peak's mixing: not the resolution's
  const char* values[6] = {"0", "0", "0.0016", "0", "0.01", "0"};
  for (int m = 0; m < 6; ++m) s.type(dlg, 1005 + 2 * m, values[m]);
  std::vector<std::string> texts;
  // Runs while the dialog is open, between the typed fields and the OK press; once the dialog is
  // closed its labels can no longer be read.
  s.then([&] {
    for (const auto& f : kit::gui::dialog(dlg)->fields) texts.push_back(f.text);
  });
  s.type(dlg, 1017, "10").type(dlg, 1019, "20").button(dlg, 1);
  s.answer(1, "\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created");
  tr::irf_calculation();
  EXPECT_TRUE(s.done());
  for (const char* t : {"  FWHM** = U.tan**2(theta) + V.tan(theta) + W", "  ETA    = Eta0 + X.2theta + Y.2theta**",
                        "Eta0:", "X:", "Y:"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Z:"), texts.end());
  EXPECT_FLOAT_EQ(p.w_inst, 0.0016f);
  EXPECT_FLOAT_EQ(p.y_inst, 0.01f);
  const auto hg = data_lines("IRF_HG.xy"), hl = data_lines("IRF_HL.xy"), h = data_lines("IRF_Hpv.xy");
  ASSERT_EQ(hg.size(), 11u);
  ASSERT_EQ(hl.size(), 11u);
  ASSERT_EQ(h.size(), 11u);
  // eta = 0.01 t: at 10 degrees 0.1, at 20 degrees 0.2; H = 0.04 throughout.
  struct expected { std::size_t line; double hg, hl; };
  for (const expected& e : {expected{0, 0.0384, 0.0030}, expected{10, 0.0367, 0.0062}}) {
    EXPECT_NEAR(std::stod(hg[e.line].substr(8)), e.hg, 1e-4) << hg[e.line];
    EXPECT_NEAR(std::stod(hl[e.line].substr(8)), e.hl, 1e-4) << hl[e.line];
  }
  for (const auto& l : h) EXPECT_EQ(l.substr(7), "   0.0400");
  const auto head = vexmira_test::lines_of(vexmira_test::read_all("IRF_HL.xy"));
  EXPECT_EQ(head[3], "!   (FWHM**2 = U.tan**2(theta) + V.tan(theta) + W)");
  EXPECT_EQ(head[4], "!   ETA     = Eta_0 + X.2theta  + Y.2theta**2");
  EXPECT_EQ(p.irf_curves_shown, 1);
  EXPECT_EQ(p.y_legend.trimmed(), "Fwhm (deg.)");
}

TEST_F(Curves, ResolutionCurvesOfTypeOneWithoutLorentzianPart) {
  auto& p = vexmira::vexmira_params;
  p.ireso = 1;
  const char* values[6] = {"0.004", "-0.002", "0.003", "0", "0", "0"};
  for (int m = 0; m < 6; ++m) s.type(dlg, 1005 + 2 * m, values[m]);
  // The limits are cut to whole degrees, 10.7 to 10 and 20.2 to 20, which gives 11 points.
  s.type(dlg, 1017, "10.7").type(dlg, 1019, "20.2").button(dlg, 1);
  s.answer(1, "\"IRF_HG.xy\" (Gaussian part) and \"IRF_HL.xy\" (lorentzian part) files have been created");
  tr::irf_calculation();
  EXPECT_TRUE(s.done());
  const auto hg = data_lines("IRF_HG.xy"), hl = data_lines("IRF_HL.xy"), h = data_lines("IRF_Hpv.xy");
  ASSERT_EQ(hg.size(), 11u);  // 10 to 20
  EXPECT_EQ(hg.front().substr(0, 7), "  10.00");
  EXPECT_EQ(hg.back().substr(0, 7), "  20.00");
  // With X, Y and Z at 0 there is no Lorentzian part, so the total width equals the Gaussian one
  // and the two files agree line by line.
  EXPECT_EQ(h, hg);
  for (const auto& l : hl) EXPECT_EQ(l.substr(7), "   0.0000");
  const auto head = vexmira_test::lines_of(vexmira_test::read_all("IRF_HG.xy"));
  EXPECT_EQ(head[4], "!   (HL    = X.tan(theta) + Y/cos(theta) + Z)");
  EXPECT_EQ(head[5], "!      U =  0.0040;  V = -0.0020;  W =  0.0030");
  EXPECT_EQ(vexmira_test::lines_of(vexmira_test::read_all("IRF_Hpv.xy"))[5], "!   T.C.H.: H = f(HG; HL)");
  EXPECT_EQ(p.irf_curves_shown, 1);
  EXPECT_EQ(p.intrinsic_profile, 1);
}

TEST_F(Curves, TabulatedResolutionRangeDialog) {
  auto& p = vexmira::vexmira_params;
  float lo = 10, hi = 150;
  // This dialog has only the two range fields, so its ids differ from the ones above. -200 is
  // raised to 0, and later a blank upper end becomes 179, as in the other range dialogs.
  s.type(dlg, 1003, "-200").type(dlg, 1005, "90").button(dlg, 1);
  dl::dialog_box_irf_ireso_4(lo, hi);
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 90);
  s.type(dlg, 1005, "").button(dlg, 1);
  dl::dialog_box_irf_ireso_4(lo, hi);
  EXPECT_EQ(hi, 179);
  s.button(dlg, 2);
  dl::dialog_box_irf_ireso_4(lo, hi);
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_TRUE(s.done());
}

}  // namespace
