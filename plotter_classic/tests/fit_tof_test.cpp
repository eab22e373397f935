// The time-of-flight shapes' guards and symmetries, the model's names,
// Lorentzian switch, reach and background. The numbers themselves are
// checked against scipy in fit_tof_oracle_check.py.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_profiles.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace tp = vexmira::fit_tof::tof_profiles;
namespace td = vexmira::fit_tof::tof_diffraction;

// Background points at 9000, 11000, 14000 (heights 50, 40, 30); dtt1 5000;
// the given peaks (position, intensity) with no shifts; alpha 0.25,
// beta 0.03, Sig-1 60, Sig-0 20, eta0 given; nothing refined.
void small_job(const std::vector<std::pair<float, float>>& peaks, float eta0 = 0) {
  td::job_record& j = td::job();
  j = td::job_record{};
  j.dtt1 = 5000;
  j.n_bkg = 3;
  j.bkg_pos(1) = 9000;
  j.bkg_pos(2) = 11000;
  j.bkg_pos(3) = 14000;
  j.n_peaks = static_cast<int>(peaks.size());
  auto& v = j.tof_state;
  v.param_count = 6 + 3 + 6 * j.n_peaks;
  const float globals[9] = {0.25f, 0.03f, 0, 60, 20, eta0, 50, 40, 30};
  for (int i = 0; i < 9; ++i) v.param_values[i] = globals[i];
  for (int i = 0; i < j.n_peaks; ++i) {
    v.param_values[9 + 6 * i] = peaks[i].first;
    v.param_values[10 + 6 * i] = peaks[i].second;
  }
  td::set_nampar(j.n_bkg, j.n_peaks);
}

// The model at x with the parameters of the given codes refined (all when
// codes is empty): value and packed derivatives.
float model_at(float x, std::vector<float>* der = nullptr, std::vector<int> codes = {}) {
  td::job_record& j = td::job();
  std::vector<float> a;
  for (int i = 0; i < j.tof_state.param_count; ++i) {
    j.tof_state.param_codes[i] = codes.empty() ? 1 : codes[static_cast<std::size_t>(i)];
    if (j.tof_state.param_codes[i] != 0) a.push_back(j.tof_state.param_values[i]);
  }
  std::vector<float> d(a.size());
  vec_view<float> dv(d);
  float y;
  td::sum_jorgensen_vondreele_peaks(1, x, y, vec_view<const float>(a), &dv);
  if (der) *der = d;
  return y;
}

class FitTof : public ::testing::Test {
 protected:
  kit::model::script s;  // a box nobody expects fails the test
  void SetUp() override {
    kit::rw::reset();
    tp::lorentz_on() = 0;
  }
};

TEST_F(FitTof, ShapesAreSymmetricForEqualRatesAndErfcIsOddAboutOne) {
  float a, b, d[6], e[6];
  tp::tof_jorgensen(7.5f, 0.4f, 0.4f, 30, a, d);
  tp::tof_jorgensen(-7.5f, 0.4f, 0.4f, 30, b, e);
  EXPECT_FLOAT_EQ(a, b);
  EXPECT_FLOAT_EQ(d[2], -e[2]);
  tp::tof_jorgensen(0, 0.4f, 0.4f, 30, a, d);
  EXPECT_NEAR(d[2], 0, 1e-12);
  tp::lorentz_on() = 1;
  tp::tof_jorgensen_vondreele(0, 0.4f, 0.4f, 12, 0.6f, a, d);
  EXPECT_NEAR(d[2], 0, 1e-9);
  for (double x : {0.3, 1.7, 4.0, 9.0}) EXPECT_DOUBLE_EQ(tp::derfcc(-x), 2 - tp::derfcc(x)) << x;
  EXPECT_EQ(tp::expi_e1({0, 0}), std::complex<double>(1.0e300, 0));
}

TEST_F(FitTof, LargeExponentsAreStepwiseAndTheUnderflowingSideIsKept) {
  // u = 1000 where erfc(y) is representable: three steps of e^(1000/3).
  const auto t = tp::erfc_times_exp(20, 1000);
  EXPECT_EQ(t.steps, 3);
  EXPECT_TRUE(std::isfinite(t.value));
  EXPECT_NEAR(t.value / (tp::derfcc(20) * std::exp(500.0) * std::exp(500.0)), 1, 1e-12);
  EXPECT_EQ(tp::erfc_times_exp(1, 400).steps, 1);
  EXPECT_EQ(tp::erfc_times_exp(1, 500).steps, 2);  // nint(1.5) away from zero
  // y = 40: erfc underflows, yet erfc(y) e^u is e^(u - y^2) erfcx(y).
  const auto s = tp::erfc_times_exp(40, 1700);
  EXPECT_GT(s.value, 0);
  EXPECT_NEAR(s.value, tp::derfcc_scaled(40) * std::exp(100.0), 1e-12 * s.value);
  // alpha 2, beta 0.05, sigma 30: the rising side holds about 3 % of the
  // top (0.010362 by quadrature; 0.01005 without it).
  float om;
  tp::tof_jorgensen(0, 2, 0.05f, 900, om);
  EXPECT_NEAR(om, 0.0103623f, 2e-7f);
}

TEST_F(FitTof, WithoutLorentzOnTheMixedShapeIsTheJorgensenOne) {
  const float h = 20, s2 = h * h * 0.18033688f;
  float g, jv, dg[5], dj[6];
  tp::tof_jorgensen(6, 0.3f, 0.03f, s2, g, dg);
  tp::tof_jorgensen_vondreele(6, 0.3f, 0.03f, h, 0.5f, jv, dj);
  EXPECT_FLOAT_EQ(jv, g);
  EXPECT_EQ(dj[5], 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(dj[k], dg[k], 1e-6f * std::fabs(dg[k]) + 1e-12f) << k;
  EXPECT_NEAR(dj[4], dg[4], 1e-5f * std::fabs(dg[4]));
  // Far below the peak the Gaussian part vanishes: its derivatives are 0.
  tp::tof_jorgensen(-5000, 0.3f, 0.03f, s2, g, dg);
  for (float v : dg) EXPECT_EQ(v, 0);
}

// Every derivative of both shapes against central differences of the value,
// on each branch: the Gaussian form near and away from the peak, the scaled
// erfc of a steep side (y > 26) on one side and on both, the exponential in
// two steps, and the Lorentzian part by the series and by the continued
// fraction of E1 (on either side of the peak).
TEST_F(FitTof, DerivativesAgreeWithDifferencesOnEveryBranch) {
  struct shape_case {
    const char* what;
    bool mixed, lorentz;
    float delta, alpha, beta, width, eta;  // width: sigma^2, or the FWHM of the mixed shape
  };
  const shape_case cases[] = {
      {"Gaussian, rising side", false, false, -12, 0.3f, 0.03f, 100, 0},
      {"Gaussian, at the top", false, false, 0.5f, 0.3f, 0.03f, 100, 0},
      {"Gaussian, decaying side", false, false, 40, 0.3f, 0.03f, 100, 0},
      {"steep rise, scaled erfc on one side", false, false, 1, 40, 0.5f, 1, 0},
      {"steep on both sides, scaled erfc twice", false, false, -1, 40, 40, 1, 0},
      {"exponential in two steps", false, false, 10, 10, 0.03f, 10, 0},
      {"mixed shape, Gaussian part only", true, false, 6, 0.3f, 0.03f, 20, 0.4f},
      {"mixed shape, E1 by its series", true, true, 5, 0.3f, 0.03f, 20, 0.4f},
      {"mixed shape, E1 by its fraction after the top", true, true, 40, 0.3f, 0.03f, 20, 0.6f},
      {"mixed shape, E1 by its fraction before the top", true, true, -50, 0.3f, 0.5f, 20, 0.6f},
  };
  // The parameters in order delta, alpha, beta, width, eta; the derivative of
  // each in the packed results.
  const int jorgensen_slot[] = {2, 0, 1, 3}, mixed_slot[] = {2, 0, 1, 4, 5};
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.what);
    tp::lorentz_on() = c.lorentz ? 1 : 0;
    auto omega = [&](const std::array<float, 5>& p, float* d) {
      float om = 0;
      if (c.mixed) tp::tof_jorgensen_vondreele(p[0], p[1], p[2], p[3], p[4], om, d);
      else tp::tof_jorgensen(p[0], p[1], p[2], p[3], om, d);
      return static_cast<double>(om);
    };
    const std::array<float, 5> at{c.delta, c.alpha, c.beta, c.width, c.eta};
    float d[6] = {};
    const double om = omega(at, d);
    ASSERT_GT(om, 1e-6);
    const double sigma = c.mixed ? c.width / 2.35482 : std::sqrt(c.width);
    // The natural size of each parameter: a step of 1 % of it.
    const double scale[] = {sigma, c.alpha, c.beta, c.width, 1};
    const int n = c.mixed ? 5 : 4;
    for (int k = 0; k < n; ++k) {
      std::array<float, 5> up = at, down = at;
      up[static_cast<std::size_t>(k)] += static_cast<float>(0.01 * scale[k]);
      down[static_cast<std::size_t>(k)] -= static_cast<float>(0.01 * scale[k]);
      const double h = static_cast<double>(up[static_cast<std::size_t>(k)]) - down[static_cast<std::size_t>(k)];
      const double fd = (omega(up, nullptr) - omega(down, nullptr)) / h;
      const double analytic = d[c.mixed ? mixed_slot[k] : jorgensen_slot[k]];
      EXPECT_NEAR(analytic, fd, 3e-3 * std::fabs(fd) + 1e-3 * om / scale[k]) << "parameter " << k;
    }
  }
}

TEST_F(FitTof, NamesSixPerPeakWithTheSixthBlank) {
  small_job({{10000, 1000}, {12500, 800}});
  const auto& n = td::job().tof_state.param_names;
  EXPECT_EQ(td::job().tof_state.param_count, 21);
  const char* want[21] = {"Global-alpha", "Global-beta", "Global-Sig-2", "Global-Sig-1", "Global-Sig-0",
                          "Global-eta",   "background_1", "background_2", "background_3", "Bragg_Pos_1",
                          "Intensity_1",  "Shf_Sigma_1", "Shf_Alpha_1", "Shf__Beta_1", "",
                          "Bragg_Pos_2",  "Intensity_2", "Shf_Sigma_2", "Shf_Alpha_2", "Shf__Beta_2", ""};
  for (int i = 0; i < 21; ++i) EXPECT_EQ(n[i].trimmed(), want[i]) << i + 1;
  EXPECT_EQ(td::peak_param(1), 10);
  EXPECT_EQ(td::peak_param(2), 16);
  EXPECT_EQ(td::peaks_held(), 2);
  td::set_nampar(12, 1);
  EXPECT_EQ(n[6 + 9].trimmed(), "background_10");
  EXPECT_EQ(n[6 + 12].trimmed(), "Bragg_Pos_1");
  EXPECT_TRUE(n[6 + 12 + 5].blank());
}

TEST_F(FitTof, TheLorentzianPartIsOnWhenAnyEtaIsSetOrRefinedWithCodeOne) {
  struct row {
    float eta0;
    int code_eta0;
    float eta_shift;
    int code_shift;
    int lorentz;
  } rows[] = {
      {0, 0, 0, 0, 0},        {0, 1, 0, 0, 1},      {0, 2, 0, 0, 0},       {2.0e-5f, 0, 0, 0, 1},
      {-2.0e-5f, 0, 0, 0, 1}, {9.0e-6f, 0, 0, 0, 0}, {0, 0, 2.0e-5f, 0, 1}, {0, 0, 0, 1, 1},
      {0, 2, 0, 2, 0},
  };
  for (const auto& r : rows) {
    small_job({{10000, 1000}}, r.eta0);
    td::job().tof_state.param_values[9 + 5] = r.eta_shift;
    std::vector<int> codes(15, 0);
    codes[5] = r.code_eta0;
    codes[14] = r.code_shift;
    std::vector<float> der;
    model_at(10010, &der, codes);
    EXPECT_EQ(tp::lorentz_on(), r.lorentz) << r.eta0 << " " << r.code_eta0 << " " << r.eta_shift << " "
                                           << r.code_shift;
    if (r.lorentz == 0)
      for (float v : der) EXPECT_EQ(v, 0);  // the eta derivatives are 0 without the Lorentzian part
  }
}

TEST_F(FitTof, APeakOutOfReachAddsNothingAndItsSubProfileIsTheBackground) {
  small_job({{10000, 1000}});
  // sigma^2 = 60 d^2 + 20 at d = 2: 260, H = 37.97; the rising reach 2 ln 2/0.25.
  const float h = 2.35482f * std::sqrt(260.0f);
  const float x = 10000 - 16 * (1.38629436f / 0.25f + h);
  std::vector<float> der;
  const float y = model_at(x, &der);
  EXPECT_FLOAT_EQ(y, td::backa_tof(x));
  for (int k : {0, 1, 3, 4, 5, 9, 10, 11, 12, 13, 14}) EXPECT_EQ(der[static_cast<std::size_t>(k)], 0) << k + 1;
  float sub = 0;
  td::tof_sub_profile_jorgensen_vondreele(1, &x, 1, &sub);
  EXPECT_FLOAT_EQ(sub, td::backa_tof(x));
  // Inside the reach it does contribute.
  const float in = 10000 - (1.38629436f / 0.25f + h);
  EXPECT_GT(model_at(in), td::backa_tof(in));
}

TEST_F(FitTof, ANegativeVarianceIsTakenByItsSizeWithTheDerivativeTurned) {
  small_job({{10000, 1000}});
  auto& pv = td::job().tof_state.param_values;
  pv[9 + 2] = 100;  // 260 + 100
  std::vector<float> up, down;
  const float a = model_at(10020, &up);
  pv[9 + 2] = -620;  // 260 - 620 = -360
  const float b = model_at(10020, &down);
  EXPECT_FLOAT_EQ(a, b);
  EXPECT_FLOAT_EQ(up[11], -down[11]);  // the shift's derivative
  EXPECT_FLOAT_EQ(up[4], -down[4]);    // and Sig-0's
  float sub = 0;
  const float x = 10020;
  td::tof_sub_profile_jorgensen_vondreele(1, &x, 1, &sub);
  EXPECT_FLOAT_EQ(sub, b);
}

TEST_F(FitTof, BackgroundIsLinearBetweenItsPointsAndExtendsPastTheEnds) {
  small_job({});
  struct {
    float x, y;
  } rows[] = {{9000, 50}, {10000, 45}, {11000, 40}, {12500, 35}, {14000, 30}, {8000, 55}, {15500, 25}};
  for (const auto& r : rows) {
    EXPECT_FLOAT_EQ(td::backa_tof(r.x), r.y) << r.x;
    std::vector<float> der;
    EXPECT_FLOAT_EQ(model_at(r.x, &der), r.y) << r.x;
  }
  std::vector<float> der;
  model_at(11000, &der);  // on an inner point: the lower interval, t = 1
  EXPECT_FLOAT_EQ(der[6], 0);
  EXPECT_FLOAT_EQ(der[7], 1);
  EXPECT_FLOAT_EQ(der[8], 0);
}

}  // namespace

// The result files and the result window.
#include <filesystem>
#include <sstream>

#include "plotter_classic/fit_cw/cwl_osz_output_window.h"
#include "plotter_classic/fit_tof/tof_osz_output_window.h"
#include "plotter_classic/fit_tof/tof_output_files.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace {
namespace vt = vexmira::fit_tof;
namespace fs = std::filesystem;

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct TofFiles : vexmira_test::folder_fixture {
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    vexmira::fit_cw::forget_result_blocks();
    small_job({{10000, 3000}, {12500, 2000}, {13000, 500}});
    auto& j = td::job();
    j.xmin = 9000, j.xmax = 14000;
    j.next_job = 0;
    auto& v = j.tof_state;
    for (int k = 0; k < v.param_count; ++k) {
      v.param_codes[k] = k >= 6 ? 1 : 0;
      v.param_sigmas[k] = 0.5f;
    }
    j.tof_conditions.cycle_count = 30;
    j.tof_conditions.limit_percent = 2.5f;
    j.tof_conditions.apply_limit = true;
    j.tof_conditions.refined_count = 21;
    auto& p = vexmira::vexmira_params;
    p.fit_data_file = (dir / "bank1.dat").string();
    p.current_file_name = "bank1.dat";
    p.fit_from_file = 0;
    p.fit_done = 0;
  }
  std::vector<std::string> window() { return kit::rw::scroll_lines(vexmira::vexmira_params.fit_output_window); }
  bool run_window(int n = 30) {
    std::vector<float> yo(static_cast<std::size_t>(n), 10), yc(static_cast<std::size_t>(n), 10),
        w(static_cast<std::size_t>(n), 0.1f);
    yc[0] = 9;
    return vt::tof_osz_output_window(1.25f, n, yo.data(), yc.data(), w.data());
  }
};

TEST_F(TofFiles, TheRefinedJobHasTheReadersLayout) {
  td::job().next_job = 4;
  td::job().tof_conditions.weight_mode = 1;
  td::job().tof_conditions.corr_limit = 50;
  const auto l = vexmira_test::lines_of(vt::tof_pf_new_text());
  ASSERT_EQ(l.size(), 4u + 1 + 6 + 2 + 3 + 2 + 3);
  EXPECT_EQ(l[0], "TITLE: bank1.dat");
  EXPECT_EQ(l[1], "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  EXPECT_EQ(l[1].size(), 95u);
  // Jobt always 1, Constr always 0, the percentage rounded half away from 0.
  EXPECT_EQ(l[2], "      9000.0000     14000.0000     3     3    30     0     1     4     1    50     0     3");
  EXPECT_EQ(l[3], "   5000.000000  <=  d to T.O.F. coefficient");
  EXPECT_EQ(l[4], "!  Global Profile Parameters:");
  EXPECT_EQ(l[5], "        0.2500     0      <= Global-Alpha &  Flag  ");
  EXPECT_EQ(l[8], "       60.0000     0      <= Sig-1        &   ''   ");
  EXPECT_EQ(l[10], "        0.0000     0      <= Global-Eta   &   ''   ");
  EXPECT_EQ(l[11], "!  Background Parameters:");
  EXPECT_EQ(l[12], "!       TOF        Background   Flag ");
  EXPECT_EQ(l[13], "     9000.0000       50.0000     1");
  EXPECT_EQ(l[16], "!  Reflection Parameters:");
  EXPECT_EQ(l[18], "    10000.0000     3000.0000        0.0000        0.0000        0.0000        0.0000   1 1 1 1 1 1");
  td::job().tof_conditions.limit_percent = -2.5f;
  EXPECT_NE(vt::tof_pf_new_text().find("     0    -3\n"), std::string::npos);
}

TEST_F(TofFiles, TheProfileFileIsTabSeparatedWithDecimalsFromTheLargestCount) {
  struct row {
    float ymin, ymax;
    int decimals, ticks;
  } rows[] = {{0.5f, 10.5f, 4, 0},  {10, 99.99f, 4, 1},   {10, 100, 3, 1},       {10, 1000, 2, -89},
              {10, 9999, 2, -988}, {10, 10000, 1, -989}, {10, 100000, 0, -9989}, {10, 250000, 0, -24989}};
  for (const row& r : rows) {
    const float x[4] = {9500, 9600, 9700, 9800}, yo[4] = {r.ymin, r.ymax, r.ymin, r.ymin}, yc[4] = {1, 2, 3, 4};
    const auto l = vexmira_test::lines_of(vt::tof_prf_text(4, x, yo, yc));
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[1], "  1      4     1.00000     1.00000     0.00000  5000.00000     0.00000    1");
    EXPECT_EQ(l[2], "    3    0    0");
    EXPECT_EQ(l[3], " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK");
    std::vector<std::string> f;
    std::istringstream in(l[4]);
    for (std::string w; std::getline(in, w, '\t');) f.push_back(w);
    ASSERT_EQ(f.size(), 9u) << l[4];
    EXPECT_EQ(f[0], "   9500.0000");
    EXPECT_EQ(f[1].size(), 8u);
    const auto dot = f[1].find('.');
    EXPECT_EQ(dot == std::string::npos ? 0 : static_cast<int>(f[1].size() - dot - 1), r.decimals) << f[1];
    EXPECT_EQ(f[5], "  10000.0000");
    EXPECT_EQ(std::stoi(f[6]), r.ticks) << r.ymin << " " << r.ymax;
    EXPECT_EQ(f[7], "(  0  0  0)");
    EXPECT_EQ(f[8], "  0");
    // The difference is offset by ymin - 0.2 (ymax - ymin).
    EXPECT_NEAR(std::stod(f[3]), r.ymin - 1 + r.ymin - 0.2 * (r.ymax - r.ymin), 0.6 * std::pow(10.0, -r.decimals) + 1e-3);
    // Peak lines for the three peaks; the fourth point is a short line.
    EXPECT_EQ(count_of(l[6], "\t"), 8);
    EXPECT_EQ(count_of(l[7], "\t"), 4);
    std::vector<std::string> g;
    std::istringstream short_line(l[7]);
    for (std::string w; std::getline(short_line, w, '\t');) g.push_back(w);
    ASSERT_EQ(g.size(), 5u) << l[7];
    const double tol = 0.6 * std::pow(10.0, -r.decimals) + 1e-3;
    EXPECT_NEAR(std::stod(g[3]), r.ymin - 4 + r.ymin - 0.2 * (r.ymax - r.ymin), tol);
    EXPECT_NEAR(std::stod(g[4]), 46, tol);  // the background at 9800: 50 to 40 over 9000 to 11000
  }
  // As many peaks as points or more: every line a peak line.
  const float x[2] = {9500, 9600}, y[2] = {5, 6};
  const auto l = vexmira_test::lines_of(vt::tof_prf_text(2, x, y, y));
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(count_of(l[5], "\t"), 8);
}

TEST_F(TofFiles, JobCodesTheFilesBesideTheDataAndTheProfileInAnyCase) {
  struct {
    const char *path, *code;
  } rows[] = {{"/data/bank1.dat", "/data/bank1"}, {"/data/run.2/bank1", "/data/run.2/bank1"},
              {"bank", "bank"},                    {"a.b.gsa", "a.b"}};
  for (const auto& r : rows) EXPECT_EQ(vt::tof_job_code_of(r.path), r.code) << r.path;
  const float x[3] = {9500, 9600, 9700}, y[3] = {5, 6, 7};
  ASSERT_TRUE(vt::tof_output_files(3, x, y, y));
  EXPECT_TRUE(fs::exists(dir / "bank1_PF.new"));
  EXPECT_TRUE(fs::exists(dir / "bank1_TOF.prf"));
  EXPECT_EQ(td::job().job_code, (dir / "bank1").string());
  EXPECT_EQ(vt::tof_profile_file_of((dir / "bank1").string()), (dir / "bank1_TOF.prf").string());
  vexmira_test::put(dir / "other_TOF.PRF", "x");
  EXPECT_EQ(vt::tof_profile_file_of((dir / "other").string()), (dir / "other_TOF.PRF").string());
  // A folder that cannot be written: the box, false.
  vexmira::vexmira_params.fit_data_file = (dir / "missing" / "bank1.dat").string();
  s.answer(1, "! Problem writing " + (dir / "missing" / "bank1_PF.new").string() + " !");
  EXPECT_FALSE(vt::tof_output_files(3, x, y, y));
  EXPECT_TRUE(s.done());
}

TEST_F(TofFiles, WindowAndReferenceBlockGoOnPastAPeakWithoutDecomposition) {
  auto& v = td::job().tof_state.param_values;
  v[5] = 0.3f;                 // eta0
  v[9 + 6 + 5] = 0.75f;        // second peak: eta 1.05
  v[9 + 12 + 2] = -5000.0f;    // third peak: a negative variance
  ASSERT_TRUE(run_window());
  const auto lines = window();
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], " Data file            : " + (dir / "bank1.dat").string());
  EXPECT_EQ(lines[1], "");  // a line of one blank, shown trimmed
  EXPECT_EQ(lines[2], " => TITLE: bank1.dat");
  EXPECT_EQ(lines[3], "! TOF(init)    TOF(fin)    No. of Peaks");
  EXPECT_EQ(lines[4], "   9000.0000  14000.0000        3");
  const std::string ref = vexmira_test::read_all(dir / "bank1_PF.REF");
  const auto r = vexmira_test::lines_of(ref);
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[1], " => TITLE: " + std::string("bank1.dat") + std::string(256 - 9, ' '));
  EXPECT_EQ(r[2].rfind("!    TOF-Bragg          d(A)     Intensity      Variance          FWHM         Alpha", 0), 0u);
  EXPECT_EQ(r[2].substr(r[2].size() - 14), "         beta*");
  EXPECT_EQ(count_of(r[3], "******"), 0);
  EXPECT_EQ(count_of(r[5], "******"), 6);  // eta 1.05: no decomposition, the rest kept
  EXPECT_EQ(count_of(r[7], "******"), 7);  // negative variance: no width either
  EXPECT_EQ(r[4], "        0.5000                      0.5000");
  // The first peak's numbers: d 2, V 260, H from 8 ln 2 V, alpha, beta, eta.
  std::istringstream in(r[3]);
  std::vector<double> f;
  for (double d; in >> d;) f.push_back(d);
  ASSERT_EQ(f.size(), 14u);
  const double h = std::sqrt(8 * std::log(2.0) * 260);
  EXPECT_NEAR(f[1], 2, 1e-4);
  EXPECT_NEAR(f[3], 260, 1e-4);
  EXPECT_NEAR(f[4], h, 1e-3);
  EXPECT_NEAR(f[7], 0.3, 1e-4);
  EXPECT_NEAR(f[12], 0.5 * M_PI * f[10], 1e-3);                              // beta_L
  EXPECT_NEAR(f[11], 0.5 * f[9] * std::sqrt(M_PI / std::log(2.0)), 1e-3);   // beta_G
  EXPECT_NEAR(f[13], 0.5 * M_PI * h / (0.3 + 0.7 * std::sqrt(M_PI * std::log(2.0))), 1e-3);
  // The report goes on: agreement factors and the file list.
  bool factors = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("!     Rp(%)", 0) == 0) {
      factors = true;
      // 30 points, 21 refined, one off by 1 in 10: Rp 1/300, Rwp sqrt(1/3000),
      // Rexp sqrt(9/300).
      EXPECT_EQ(lines[i + 1].substr(0, 34), "       0.3       1.8     17.3205  ");
    }
  EXPECT_TRUE(factors);
  EXPECT_EQ(lines.back(), "    . bank1_PF.ref:  refined profile parameters (positions, intensities, H ... )");
  // A repeated fit: two empty lines in the window, a second block in the file.
  vexmira::vexmira_params.fit_done = 1;
  const std::size_t before = window().size();
  ASSERT_TRUE(run_window());
  const auto again = window();
  EXPECT_EQ(again[before], "");
  EXPECT_EQ(again[before + 1], "");
  EXPECT_EQ(count_of(vexmira_test::read_all(dir / "bank1_PF.REF"), " => TITLE: bank1.dat"), 2);
}

// Each peak line takes the whole sigma law (Sig-2 d^4 too), its own alpha
// and beta (global plus shift), and a peak narrower than one microsecond is
// decomposed like any other. A fit from an input file names that file
// before the title.
TEST_F(TofFiles, PeakLinesTakeTheWholeSigmaLawTheirOwnRatesAndNarrowWidths) {
  auto& v = td::job().tof_state.param_values;
  v[2] = 4;                   // Sig-2
  v[9 + 3] = 0.05f;           // first peak: alpha shift
  v[9 + 4] = 0.01f;           // first peak: beta shift
  v[9 + 6 + 2] = -551.15f;    // second peak (d 2.5): variance 0.1
  auto& p = vexmira::vexmira_params;
  p.fit_from_file = 1;
  p.fit_input_file = "job.pik";
  ASSERT_TRUE(run_window());
  const auto lines = window();
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[1], " Input parameters file: job.pik");
  EXPECT_EQ(lines[2], "");  // a line of one blank, shown trimmed
  EXPECT_EQ(lines[3], " => TITLE: bank1.dat");
  const auto r = vexmira_test::lines_of(vexmira_test::read_all(dir / "bank1_PF.REF"));
  ASSERT_GE(r.size(), 7u);
  auto numbers = [](const std::string& l) {
    std::istringstream in(l);
    std::vector<double> f;
    for (double d; in >> d;) f.push_back(d);
    return f;
  };
  const auto first = numbers(r[3]), second = numbers(r[5]);
  ASSERT_EQ(first.size(), 14u) << r[3];
  ASSERT_EQ(second.size(), 14u) << r[5];
  EXPECT_NEAR(first[3], 4 * 16 + 60 * 4 + 20, 1e-3);  // Sig-2 d^4 + Sig-1 d^2 + Sig-0 at d 2
  EXPECT_NEAR(first[4], std::sqrt(8 * std::log(2.0) * 324), 1e-3);
  EXPECT_NEAR(first[5], 0.30, 1e-4);  // alpha 0.25 + 0.05
  EXPECT_NEAR(first[6], 0.04, 1e-4);  // beta 0.03 + 0.01
  EXPECT_NEAR(second[3], 0.1, 2e-3);
  EXPECT_NEAR(second[4], std::sqrt(8 * std::log(2.0) * 0.1), 3e-3);
  EXPECT_NEAR(second[9], second[4], 2e-4);  // eta 0: HG = H
}

TEST_F(TofFiles, PureShapesSplitIntoOneWidth) {
  auto& v = td::job().tof_state.param_values;
  v[5] = 0;
  v[9 + 6 + 5] = 1;  // second peak eta 1
  ASSERT_TRUE(run_window());
  const auto r = vexmira_test::lines_of(vexmira_test::read_all(dir / "bank1_PF.REF"));
  auto row = [&](int line) {
    std::istringstream in(r[static_cast<std::size_t>(line)]);
    std::vector<double> f;
    for (double d; in >> d;) f.push_back(d);
    return f;
  };
  const auto a = row(3), b = row(5);
  ASSERT_EQ(a.size(), 14u);
  ASSERT_EQ(b.size(), 14u);
  EXPECT_NEAR(a[9], a[4], 1e-3);  // eta 0: HG = H
  EXPECT_EQ(a[10], 0);            // HL 0
  EXPECT_NEAR(b[9], 0, 1e-3);     // eta 1: HG 0
  EXPECT_NEAR(b[10], b[4], 1e-3); // HL = H
}

}  // namespace
