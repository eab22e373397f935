// The measurements on the shown pattern (centroid, integration, crystallinity
// rate, linear fit of a microstructure plot), the background points and their
// subtraction, and the files of background and selected points, on the model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/export/point_lists.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vx = vexmira;
namespace tr = vexmira::treatment;
namespace ex = vexmira::exports;
using vexmira::vexmira_params;
namespace fs = std::filesystem;

namespace {
constexpr int dlg = kit::rw::first_dialog_id;

// Holds the scripted user and the helpers that write patterns straight into the global
// vexmira_params. That state outlives a test, so SetUp rebuilds it before each one.
class measurements : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    // The base class goes first, because the paths set below are built on its folder.
    folder_fixture::SetUp();
    kit::rw::reset();
    kit::draw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    p.Max_Refl = 60;
    vexmira_test::small_store(5, 3000, 5);
    vx::init_param();
    p.settings_file = (dir / "none.set").string();
    vx::read_vexmira_set(0);
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.log_file = (dir / "vexmira.log").string();
    // The flag is raised for the call of rw_main only and lowered again, so the tests run as in an
    // interactive session.
    p.command_line_loading = 1;
    vx::rw_main();
    p.command_line_loading = 0;
    p.trace_pattern.fill(0);
    p.working_directory = dir.string() + "/";
  }
  // Puts a pattern into slot n as if a file had been read. The arrays count from 1, hence the + 1
  // on the indices. nb_patterns can only grow here, so a test that wants fewer has to lower it
  // itself.
  static void load(int n, const std::vector<float>& xs, const std::vector<float>& ys, const std::string& name = {}) {
    auto& p = vexmira_params;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      p.X(static_cast<int>(i) + 1, n) = xs[i];
      p.Y(static_cast<int>(i) + 1, n) = ys[i];
    }
    p.nombre_de_points(n) = static_cast<int>(xs.size());
    p.trace_pattern(n) = 1;
    p.data_file_features(n).name = name.empty() ? "pattern" + std::to_string(n) + ".dat" : name;
    // The path is made from the current folder, while the test of the .BGR file expects it under
    // dir, so the two must be the same folder while a test runs.
    p.data_file_features(n).path = (fs::current_path() / p.data_file_features(n).name.str()).string();
    p.data_file_features(n).format = 1;
    p.longueur_d_onde(n) = 1.5406f;
    p.nb_patterns = std::max(p.nb_patterns, n);
    p.nb_patterns_shown = 0;
    // The number of shown patterns is counted again from all the flags, so loading one slot twice
    // does not count it twice.
    for (int k = 1; k <= p.nb_patterns; ++k) p.nb_patterns_shown += p.trace_pattern(k) != 0;
    // Whatever n is, pattern 1 becomes the current one; a test that works on another slot sets
    // current_pattern after this call.
    p.current_pattern = 1;
    p.data_loaded = 1;
  }
  // The step may be negative: ramp(11, 11, -1) runs from 11 down to 1.
  static std::vector<float> ramp(int n, float first, float step) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + step * static_cast<float>(i);
    return v;
  }
  // Points clicked in a selection mode: the slot after the patterns.
  static void clicked(const std::vector<float>& xs, const std::vector<float>& ys) {
    auto& p = vexmira_params;
    const int s = p.nb_patterns + 1;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      p.X(static_cast<int>(i) + 1, s) = xs[i];
      p.Y(static_cast<int>(i) + 1, s) = ys[i];
    }
    p.nombre_de_points(s) = static_cast<int>(xs.size());
    p.nb_patterns = s;
  }
  std::string log_text() { return vexmira_test::read_all(dir / "vexmira.log"); }
};

// ---- Centroid ----

TEST_F(measurements, TheCentroidOfFramedPeaks) {
  auto& p = vexmira_params;
  struct row {
    const char* what;
    std::vector<float> x, y;
    float xa, xb;
    float xc, ic, sum, fwhm;   // NaN: not checked
    float b1;
  };
  const float nan = std::nanf("");
  std::vector<float> gx, gy;   // a Gaussian of sigma 0.2 at 30 on zero background, sampled densely
  for (int i = 0; i <= 400; ++i) {
    const float x = 28.0f + 0.01f * static_cast<float>(i);
    gx.push_back(x), gy.push_back(1000.0f * std::exp(-0.5f * (x - 30.0f) * (x - 30.0f) / 0.04f));
  }
  // For the triangle, the heights above the background are 10, 20, 40, 20, 10, with a variance of
  // 120 / 100 = 1.2, and 2.3548 * sqrt(1.2) = 2.5796. The 150 is the sum of the same five points
  // with their background: 20 + 30 + 50 + 30 + 20.
  const std::vector<row> rows = {
      // a triangle of height 40 on a flat background of 10, centred in the frame
      {"triangle", ramp(11, 1, 1), {10, 10, 10, 20, 30, 50, 30, 20, 10, 10, 10}, 1, 11, 6, 40, 150, 2.5796f, 10},
      {"gaussian", gx, gy, 28, 32, 30, 1000, nan, 2.3548f * 0.2f, nan},
      // limits on points: both ends inclusive (a frame from 3 to 9 keeps 7 points)
      {"inclusive", ramp(11, 1, 1), {0, 0, 10, 10, 10, 50, 10, 10, 10, 0, 0}, 3, 9, 6, 40, nan, nan, 10},
      // cutting into the peak lifts the background (the means of the three first points)
      {"cut", ramp(11, 1, 1), {10, 10, 10, 20, 30, 50, 30, 20, 10, 10, 10}, 4, 8, 6, nan, nan, nan, 100.0f / 3},
  };
  for (const auto& r : rows) {
    load(1, r.x, r.y);
    // The frame is nothing more than the limits of the X axis; centroid_of_frame takes no argument
    // and reads them, with the pattern, from the global state.
    p.axis_x_origin = r.xa, p.axis_x_end = r.xb;
    const tr::centroid_result c = tr::centroid_of_frame();
    ASSERT_TRUE(c.ok) << r.what;
    EXPECT_NEAR(c.xc, r.xc, 2e-3f) << r.what;
    // A NaN compares unequal to everything, itself included, so the unchecked columns need isnan
    // and not a comparison.
    if (!std::isnan(r.ic)) EXPECT_NEAR(c.ic, r.ic, 0.5f) << r.what;
    if (!std::isnan(r.sum)) EXPECT_NEAR(c.sum, r.sum, 1e-3f) << r.what;
    if (!std::isnan(r.fwhm)) EXPECT_NEAR(c.fwhm, r.fwhm, 2e-3f) << r.what;
    if (!std::isnan(r.b1)) EXPECT_NEAR(c.b1, r.b1, 1e-4f) << r.what;
  }
  // d spacing: X falls along the pattern, Ic still between the bracketing points
  load(1, ramp(11, 11, -1), {10, 10, 10, 20, 30, 50, 30, 20, 10, 10, 10});
  // The pattern now runs from 11 down to 1 while the frame still goes from 1 to 11, so the
  // selection may not rely on rising X.
  p.x_space = 3;
  p.axis_x_origin = 1, p.axis_x_end = 11;
  const tr::centroid_result d = tr::centroid_of_frame();
  ASSERT_TRUE(d.ok);
  EXPECT_NEAR(d.xc, 6, 1e-4f);
  EXPECT_NEAR(d.ic, 40, 1e-3f);
  // Undefined frames: two points only, nothing above 1e-9, a zero net sum.
  p.x_space = 1;
  // The first frame, 1.5 to 3.5, holds only the points at 2 and 3. In the last one the constant 5
  // is all background, so nothing is left to weight the positions with.
  for (const auto& [xs, ys, xa, xb] : std::vector<std::tuple<std::vector<float>, std::vector<float>, float, float>>{
           {ramp(5, 1, 1), {1, 2, 3, 2, 1}, 1.5f, 3.5f},
           {ramp(5, 1, 1), {0, 0, 0, 0, 0}, 1, 5},
           {ramp(7, 1, 1), {5, 5, 5, 5, 5, 5, 5}, 1, 7}}) {
    load(1, xs, ys);
    p.axis_x_origin = xa, p.axis_x_end = xb;
    EXPECT_FALSE(tr::centroid_of_frame().ok);
  }
}

TEST_F(measurements, TheCentroidWindowAndLog) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, ramp(11, 1, 1), {10, 10, 10, 20, 30, 50, 30, 20, 10, 10, 10}, "sample.dat");
  p.axis_x_origin = 1, p.axis_x_end = 11;
  tr::calcul_centroide();
  // The two blocks use different heights: the centroid's intensity of 40 is already above the
  // background, whereas the maximum of 50 is the raw value and its net height follows two lines
  // below.
  const std::vector<std::string> want = {"",
                                         "=> CENTROID:",
                                         "   . position             =     6.0000",
                                         "   . intensity            =        40.",
                                         "   . integrated intensity =       150.",
                                         "   . estimated FWHM       =     2.5796",
                                         "",
                                         "=> MAX. INTENSITY:",
                                         "   . position   =     6.0000",
                                         "   . intensity  =        50.",
                                         "   . background =        10.",
                                         "   . Int. - BG  =        40."};
  const int w = p.centroid_window;
  ASSERT_TRUE(kit::rw::window_exists(w));
  EXPECT_EQ(kit::rw::scroll_lines(w), want);
  EXPECT_NE(log_text().find("   . estimated FWHM       =     2.5796\n"), std::string::npos) << log_text();
  // A second run replaces the window (its lines are not added to the first's).
  const std::size_t open = kit::gui::windows().size();
  tr::calcul_centroide();
  EXPECT_EQ(kit::gui::windows().size(), open);
  // The window is looked up again through centroid_window, since the second run may have given it
  // another number.
  EXPECT_EQ(kit::rw::scroll_lines(p.centroid_window), want);
}

// ---- Integration ----

TEST_F(measurements, IntegrationByTrapezoids) {
  auto& p = vexmira_params;
  // a triangle of height 8 and base 8, marks on the data at height 0
  load(1, ramp(9, 0, 1), {0, 2, 4, 6, 8, 6, 4, 2, 0});
  struct row {
    int i1, i2;
    float yb1, yb2;
    float integral, positive, negative;
  };
  // The full triangle has the area 8 * 8 / 2 = 32. Marks at 10 take away 10 * 8 = 80 and leave
  // -48. Between points 3 and 7 the data cover 24 and the background 4 * 4 = 16, which leaves 8.
  const std::vector<row> rows = {
      {1, 9, 0, 0, 32, 32, 0},
      {9, 1, 0, 0, 32, 32, 0},         // clicked right to left: the same line
      {1, 9, 10, 10, -48, 0, -48},     // marks above the data
      {3, 7, 4, 4, 8, 8, 0},           // on the flanks
  };
  for (const auto& r : rows) {
    // The limits and mark heights are passed by reference and may come back exchanged, so each row
    // works on copies.
    int i1 = r.i1, i2 = r.i2;
    float a = r.yb1, b = r.yb2;
    const tr::integration_result v = tr::integration_between(i1, i2, a, b);
    ASSERT_TRUE(v.ok);
    // On return the limits are in rising order, whichever side was clicked first.
    EXPECT_LT(i1, i2);
    EXPECT_FLOAT_EQ(v.integral, r.integral) << r.i1 << " " << r.i2 << " " << r.yb1;
    EXPECT_FLOAT_EQ(v.positive, r.positive);
    EXPECT_FLOAT_EQ(v.negative, r.negative);
    EXPECT_FALSE(v.with_error);
  }
  // A sloped background through the marks, exchanged with their points.
  int i1 = 9, i2 = 1;
  float a = 2, b = 0;   // the mark at point 9 is 2 high, at point 1 zero
  const tr::integration_result v = tr::integration_between(i1, i2, a, b);
  // The heights have to move with their points: without the exchange the background would slope
  // the other way, and as the triangle is symmetric the integral would still be 24 and hide it.
  EXPECT_FLOAT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, 2);
  EXPECT_FLOAT_EQ(v.integral, 32 - 8);
  // The maximum is the height of the data, not the 7 left above the background at X = 4, so the
  // breadth is 24 / 8 = 3.
  EXPECT_FLOAT_EQ(v.maximum, 8);
  EXPECT_FLOAT_EQ(v.breadth, 24.0f / 8);
  // With standard deviations: sigma 2 everywhere gives E = sum of h/2 sqrt(16) = 2 * width.
  p.sigY_available = 1;
  // One sigma for each of the nine points of pattern 1; the error is reported only once
  // sigY_available is set as well.
  for (int k = 1; k <= 9; ++k) p.sigY(k, 1) = 2;
  i1 = 1, i2 = 9, a = b = 0;
  const tr::integration_result e = tr::integration_between(i1, i2, a, b);
  EXPECT_TRUE(e.with_error);
  EXPECT_FLOAT_EQ(e.error, 16);
  EXPECT_FLOAT_EQ(e.centroid, 4);
}

TEST_F(measurements, TheIntegrationModeWritesItsResultsFile) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, ramp(9, 0, 1), {0, 2, 4, 6, 8, 6, 4, 2, 0}, "sample.dat");
  EXPECT_EQ(tr::integration_file_name(), "sample_INT");
  // The start returns 0 when the results file could be written and 1 when it could not.
  EXPECT_EQ(tr::integration_start(std::string(p.working_directory.trimmed())), 0);
  ASSERT_EQ(tr::integration_results_file(), dir.string() + "/sample_INT");
  clicked({8, 0}, {0, 0});   // the marks, right limit first
  // clicked() counted the marks as a pattern. The count goes back to 1, but the marks stay in slot
  // 2, where the integration finds them.
  p.calc_pattern_flag = 1, p.nb_patterns = 1;
  int i1 = 9, i2 = 1;
  tr::calcul_integration(i1, i2);
  EXPECT_EQ(i1, 1);
  EXPECT_EQ(i2, 9);
  // The right limit was clicked first, so slot 2 began with X = 8; a 0 here shows that the stored
  // marks were exchanged and not just the two indices.
  EXPECT_FLOAT_EQ(p.X(1, 2), 0);   // the marks went with their points
  const std::vector<std::string> lines = kit::rw::scroll_lines(p.integration_window);
  ASSERT_EQ(lines.size(), 16u);   // no "+/-" line without standard deviations
  EXPECT_EQ(lines[1], " INTEGRATION:");
  EXPECT_EQ(lines[3], "   . low limit            =       0.0000");
  EXPECT_EQ(lines[7], "   . integrated intensity =        32.00");
  EXPECT_EQ(lines[15], "   . Estimated integral breath =   4.0000");
  // The end of the mode must close exactly one window and also clear its number, so that nothing
  // refers to a closed window afterwards.
  const std::size_t open = kit::gui::windows().size();
  tr::integration_end();
  EXPECT_EQ(p.integration_window, 0);
  EXPECT_EQ(kit::gui::windows().size(), open - 1);
  // A start and an end with no integration between them add a header and no result, which makes
  // three lines in the file.
  tr::integration_start(std::string(p.working_directory.trimmed()));
  tr::integration_end();
  const std::vector<std::string> file = vexmira_test::lines_of(vexmira_test::read_all(dir / "sample_INT"));
  const std::string header =
      "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part";
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[0], header);
  EXPECT_EQ(file[1], "      0.00      8.00      4.00      0.00      0.00          32.00          32.00           0.00");
  EXPECT_EQ(file[2], header);   // a new start appends its header
  // A folder that cannot be written: the mode runs without its file.
  p.working_directory = "/proc/no/such/";
  EXPECT_EQ(tr::integration_start(std::string(p.working_directory.trimmed())), 1);
  // An empty file name marks the mode that runs without a file; the integration below must still
  // open its window.
  EXPECT_TRUE(tr::integration_results_file().empty());
  i1 = 1, i2 = 9;
  tr::calcul_integration(i1, i2);
  EXPECT_TRUE(kit::rw::window_exists(p.integration_window));
}

// ---- Crystallinity ----

TEST_F(measurements, TheCrystallinityRate) {
  const std::vector<float> x = ramp(11, 0, 1);
  const std::vector<float> y = {4, 4, 4, 8, 12, 8, 4, 4, 4, 4, 4};   // mean of points 1..9 strictly inside: see below
  struct row {
    const char* what;
    std::vector<float> bx, by;
    float rate;
  };
  // points strictly between 0 and 10: x = 1..9, y sum 52; a flat line at 2: A = 18
  const std::vector<row> rows = {
      {"flat", {0, 10}, {2, 2}, 1 - 18.0f / 52},
      {"reversed", {10, 0}, {2, 2}, 1 - 18.0f / 52},
      {"follows", x, y, 1},   // every point on a knot: left out, no value (checked below)
      {"outside", {2, 6}, {4, 4}, 1 - 12.0f / 28},   // only 3, 4, 5 inside
  };
  for (const auto& r : rows) {
    float rate = -1;
    const bool ok = tr::crystallinity_of(r.bx.data(), r.by.data(), static_cast<int>(r.bx.size()), x.data(), y.data(),
                                         11, rate);
    // With every point left out both sums are empty and there is nothing to divide by, so the
    // function must refuse; the rate in that row is never compared.
    if (std::string(r.what) == "follows") {
      EXPECT_FALSE(ok);   // a pattern point on a background point's X is left out of both sums
      continue;
    }
    ASSERT_TRUE(ok) << r.what;
    EXPECT_NEAR(rate, r.rate, 1e-6f) << r.what;
  }
  // Background points on the pattern between the knots: the rate is 0.
  const std::vector<float> kx = {0.5f, 3.5f, 4.5f, 9.5f}, ky = {4, 10, 10, 4};
  // The points keep clear of the knots at 0.5, 3.5, 4.5 and 9.5, otherwise they would drop out of
  // the sums. Their heights come from the same segments: up by 6 over 3, level at 10, then down by
  // 6 over 5.
  std::vector<float> px = {1, 2, 3, 4, 6, 7, 8, 9}, py(8);
  for (int i = 0; i < 8; ++i) {
    const float v = px[i];
    py[i] = v < 3.5f ? 4 + (v - 0.5f) * 2 : v < 4.5f ? 10 : 10 - (v - 4.5f) * 6 / 5;
  }
  float rate = -1;
  ASSERT_TRUE(tr::crystallinity_of(kx.data(), ky.data(), 4, px.data(), py.data(), 8, rate));
  EXPECT_NEAR(rate, 0, 1e-6f);
  float none = -1;
  // A single background point spans no interval, so no rate can be given.
  EXPECT_FALSE(tr::crystallinity_of(kx.data(), ky.data(), 1, px.data(), py.data(), 8, none));
}

TEST_F(measurements, TheCrystallinityBoxAfterTheBackgroundMode) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, ramp(11, 0, 1), {4, 4, 4, 8, 12, 8, 4, 4, 4, 4, 4});
  // The procedure only opens the background mode and remembers what it is for; the rate is worked
  // out later, once the points have been clicked.
  tr::crystallinity_procedure();
  EXPECT_EQ(p.mode_background, 1);
  EXPECT_EQ(p.mode_crystallinity, 1);
  EXPECT_NE(log_text().find("   . background points selection\n"), std::string::npos);
  clicked({0, 10}, {2, 2});
  // The flat background at 2 under the nine inner points gives 1 - 18 / 52 = 0.654, shown as 0.65.
  s.answer(1, " > Estimated crystallinity rate of polymer:   0.65");
  tr::crystallinity_rate();
  EXPECT_EQ(p.mode_crystallinity, 0);
  // The shown pattern counts, not pattern 1.
  p.nb_patterns = 1;
  load(2, ramp(11, 0, 1), std::vector<float>(11, 4.0f));
  p.trace_pattern(1) = 0;
  // This has to follow load(), which makes pattern 1 current. The two patterns give different
  // rates, 1 - 18 / 36 = 0.50 here against 0.65, so the text of the box shows which one was used.
  p.current_pattern = 2;
  clicked({0, 10}, {2, 2});
  s.answer(1, " > Estimated crystallinity rate of polymer:   0.50");
  tr::crystallinity_rate();
  // Holds only if every scripted answer was used, that is, if both boxes really opened.
  EXPECT_TRUE(s.done());
}

// ---- Linear fit ----

TEST_F(measurements, TheLinearFitAndItsReport) {
  auto& p = vexmira_params;
  const std::vector<float> x = ramp(6, 0.1f, 0.1f);
  std::vector<float> y(6);
  // The points lie exactly on y = 2x + 3, so the fit must return these coefficients with a Chi2 of
  // zero.
  for (int i = 0; i < 6; ++i) y[i] = 2 * x[i] + 3;
  load(1, x, y, "ws.mic");
  p.plot_file_name = "/data/ws.mic";
  s.button(dlg, 6);   // Fit all points ?  Yes
  tr::linear_fit();
  const std::vector<std::string> lines = kit::rw::scroll_lines(p.linear_fit_window);
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[1], " Microstructural data: linear fit");
  EXPECT_EQ(lines[4], "    Data file: /data/ws.mic");
  // In the report a is the slope and b the intercept; line_fit, tested further down, returns them
  // the other way round, with a0 the intercept.
  EXPECT_EQ(lines[8], "      a =    2.00000");
  EXPECT_EQ(lines[9], "      b =    3.00000");
  EXPECT_EQ(lines[11], "   Chi2 =   0.000000");
  // the line as the calculated curve, one point more: its value at X = 0
  EXPECT_EQ(p.calc_pattern_flag, 1);
  // Six points were fitted; the seventh sits at X = 0 and so holds the intercept, 3.
  EXPECT_EQ(p.nombre_de_points(2), 7);
  EXPECT_NEAR(p.Y(3, 2), 2 * p.X(3, 1) + 3, 1e-5f);
  EXPECT_FLOAT_EQ(p.Y(7, 2), 3);
  // 255 is pure red, since red is the low byte of a colour.
  EXPECT_EQ(p.pattern_features(2).colour, 255);
  EXPECT_EQ(p.data_file_features(2).name.str(), "linear fit");
  EXPECT_EQ(p.linear_fit_shown, 1);
  EXPECT_TRUE(s.done());
  // A point taken out: not fitted, still drawn.
  p.calc_pattern_flag = 0;
  // The outlier shows whether the choice of points is obeyed: had it been fitted, the line would
  // have left 2x + 3 and the check of Y(2, 2) would fail.
  p.Y(2, 1) = 100;
  // The answer No leads to a second dialog with a tick for each point; control 1002 belongs to
  // point 2, whose fit_point becomes 0.
  s.button(dlg, 7).check(dlg, 1002, false).button(dlg, 1);
  tr::linear_fit();
  EXPECT_EQ(p.fit_point(2), 0);
  EXPECT_NEAR(p.Y(2, 2), 2 * p.X(2, 1) + 3, 1e-4f);
  EXPECT_TRUE(s.done());
}

TEST_F(measurements, TheHalderWagnerLines) {
  auto& p = vexmira_params;
  p.ass_plot = 1;
  struct row {
    float slope, intercept;
    std::string size, strain;
  };
  // A slope of 4 gives the size 1000 / 4 = 250. A negative slope or a zero intercept has no
  // meaningful size or strain, and a sentence takes the place of the number.
  const std::vector<row> rows = {
      {4.0f, 0.0004f, " ===> Apparent size (A) = 1000./a   :   250.00", " ===> Apparent strain   = 2.sqrt(b) :     0.04 E-04"},
      {-0.5f, 0.0f, " ===> Apparent size is not calculated: no size broadening",
       " ===> Apparent strain   = 2.sqrt(b) : not calculated !"},
  };
  for (const auto& r : rows) {
    // The report of the previous row is closed and its number cleared, so the lines read below can
    // only come from this call.
    if (p.linear_fit_window > 0) kit::rw::destroy_window(p.linear_fit_window);
    p.linear_fit_window = 0;
    tr::affichage_info_linear_fit(r.slope, r.intercept, 0.0f);
    const std::vector<std::string> lines = kit::rw::scroll_lines(p.linear_fit_window);
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[16], r.size);
    EXPECT_EQ(lines[17], r.strain);
  }
  // The weighted line: weights 1/sig^2, sigmas unscaled.
  const std::vector<float> x{1, 2, 3, 4}, y{1.1f, 1.9f, 3.2f, 3.9f}, sig{0.1f, 0.2f, 0.1f, 0.4f};
  p.fit_point.allocate(0);
  float a0 = 0, b0 = 0, sa = 0, sb = 0, c2 = 0;
  tr::line_fit(x.data(), y.data(), sig.data(), 4, 1, a0, b0, sa, sb, c2);
  // numpy: polyfit(x, y, 1, w=1/sig) -> slope 1.03253012, intercept 0.04939759
  EXPECT_NEAR(b0, 1.03253f, 1e-5f);
  EXPECT_NEAR(a0, 0.0493976f, 1e-5f);
}

// ---- Background points and subtraction ----

TEST_F(measurements, BackgroundUnderThePattern) {
  const std::vector<float> bx{2, 4, 8}, by{10, 20, 0};
  const std::vector<float> x{0, 2, 3, 4, 6, 8, 9};
  const std::vector<float> lin = tr::background_under(bx, by, x.data(), 7, 1);
  // Between the points the line is interpolated, 15 at X = 3 halfway from 10 to 20. Outside them
  // the value of the nearest end point is held: 10 at X = 0 and 0 at X = 9.
  EXPECT_EQ(lin, (std::vector<float>{10, 10, 15, 20, 10, 0, 0}));
  // Collinear points: the spline is the line, also beyond the ends.
  const std::vector<float> cy{1, 3, 7};
  // The spline goes on beyond the ends where the straight segments hold their last value: at X = 0
  // the expected result is -1, not 1.
  const std::vector<float> sp = tr::background_under(bx, cy, x.data(), 7, 2);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(sp[i], 1 + (x[i] - 2), 1e-4f) << x[i];
}

TEST_F(measurements, ClickedBackgroundPointsBecomeACurveAndTheDifference) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, ramp(9, 0, 1), {5, 5, 5, 9, 15, 9, 5, 5, 5}, "sample.dat");
  p.data_xmin = 0, p.data_xmax = 8, p.data_ymin = 5, p.data_ymax = 15;
  // The plot starts zoomed in, so that the return to the full range of the data can be seen after
  // the subtraction.
  p.plot_x_min = 3;
  clicked({8, 0, 2}, {5, 5, 5});   // in the order of the clicks
  p.nb_background_points = 3;
  p.mode_background = 1;
  tr::background_points_selection();   // points pending: nothing
  EXPECT_TRUE(s.done());
  // The order is that of the user: choose the second type of interpolation, then accept the
  // dialog.
  s.radio(dlg, 1002).button(dlg, 1);   // spline interpolation
  tr::remove_background_contribution();
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.nb_background_points, 0);
  EXPECT_EQ(p.mode_background, 0);
  EXPECT_FLOAT_EQ(p.plot_x_min, 0);
  // The curve takes over slot 2, where the clicked points were, and the difference goes into slot
  // 3.
  EXPECT_EQ(p.data_file_features(2).name.str(), "background (spline interpol.)");
  EXPECT_EQ(p.data_file_features(3).name.str(), "data - background");
  // 32768 = 128 * 256 is a half green and 8388608 = 128 * 65536 a half blue.
  EXPECT_EQ(p.pattern_features_in_setting_file(2).colour, 32768);
  EXPECT_EQ(p.pattern_features_in_setting_file(3).colour, 8388608);
  EXPECT_EQ(p.nombre_de_points(2), 9);
  EXPECT_EQ(p.nombre_de_points(3), 9);
  // All three clicked points are 5 high, so the background is 5 everywhere and the difference is
  // the data less 5. The clicks came as 8, 0, 2, and interpolation needs them in order of X.
  for (int i = 1; i <= 9; ++i) {
    EXPECT_NEAR(p.Y(i, 2), 5, 1e-4f);
    EXPECT_NEAR(p.Y(i, 3), p.Y(i, 1) - 5, 1e-4f);
  }
  EXPECT_EQ(p.calc_comment.str(), "! data - background");
  EXPECT_EQ(p.calc_pattern_flag, 1);
  const std::string log = log_text();
  EXPECT_NE(log.find("   . background points determination by Spline interpolation\n"), std::string::npos);
  EXPECT_NE(log.find("   . data - background calculation\n"), std::string::npos);
}

TEST_F(measurements, TheBackgroundCommandsRefuseAndCancel) {
  auto& p = vexmira_params;
  // Too few points for any search: no points, the box.
  load(1, ramp(4, 0, 1), {5, 6, 5, 6});
  // Two boxes follow each other: the search gives up on four points, and the subtraction then
  // finds that there is still no background.
  s.answer(1, "Not enough data points").answer(1, " You have to select background points before !");
  tr::remove_background_contribution();
  EXPECT_TRUE(s.done());
  // The type dialog cancelled; the mouse; the automatic one with its thresholds cancelled.
  p.nb_background_points = 0;
  s.button(dlg, 2);
  tr::background_points_selection();
  EXPECT_EQ(p.mode_background, 0);
  // In this dialog the second choice is the selection by mouse. The mode opens and the search
  // counts as done, although no point exists yet.
  s.radio(dlg, 1002).button(dlg, 1);
  tr::background_points_selection();
  EXPECT_EQ(p.mode_background, 1);
  EXPECT_EQ(p.background_search_done, 1);
  EXPECT_EQ(p.background_points_shown, 0);
  // The mode is left by hand before the automatic choice is tried; otherwise its flag from the
  // mouse selection would still be set.
  p.mode_background = 0;
  // The first button accepts the type dialog with its default choice, the automatic search; the
  // second cancels the thresholds that follow.
  s.button(dlg, 1).button(dlg, 2);
  tr::background_points_selection();
  EXPECT_EQ(p.background_search_done, 0);
  EXPECT_EQ(p.background_points_shown, 0);
  EXPECT_TRUE(s.done());
}

// ---- Files of background and selected points ----

TEST_F(measurements, TheBackgroundPointsFile) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, ramp(9, 0, 1), ramp(9, 1, 1), "sample.dat");
  // The count returns to 1 before the clicks, so the points land in slot 2 on every call and
  // nb_patterns ends at 2.
  auto pending = [&] {
    p.nb_patterns = 1;
    clicked({1.5f, 7.25f}, {10, 12.5f});
    p.nb_background_points = 2;
    p.background_points_pending = 2;
    p.mode_background = 1;
  };
  // No: the points dropped; a second call does nothing.
  pending();
  s.answer(2, "Save background points ?");
  ex::save_background_points();
  EXPECT_EQ(p.nb_background_points, 0);
  EXPECT_EQ(p.background_points_pending, 0);   // nothing left for the quit to offer
  EXPECT_EQ(p.nb_patterns, 1);
  // No answer is scripted for this call: with the points gone it has to return without asking.
  ex::save_background_points();
  EXPECT_TRUE(s.done());
  // Cancel in the chooser: still pending.
  pending();
  // The question is answered Yes and only the file chooser is cancelled, which must not lose the
  // points as No does.
  s.answer(1, "Save background points ?").cancel();
  ex::save_background_points();
  EXPECT_EQ(p.nb_background_points, 2);
  EXPECT_EQ(p.background_points_pending, 2);
  EXPECT_TRUE(s.done());
  // Saved twice to one name: two blocks; once to another, which reads back
  // as an X,Y pattern.
  for (const char* name : {"bg", "bg", "one"}) {
    pending();
    s.answer(1, "Save background points ?")
        .pick_file((dir / name).string())
        .answer(1, std::string(" The ") + name + ".BGR has been created: it contains     2 background points")
        .answer(2, "Edit background points file ?");
    ex::save_background_points();
    EXPECT_TRUE(s.done());
    EXPECT_EQ(p.nb_background_points, 0);
    EXPECT_EQ(p.background_points_pending, 0);
    EXPECT_EQ(p.nb_patterns, 1);
    EXPECT_EQ(p.mode_background, 0);
  }
  const std::vector<std::string> block = {"! Data file : " + (dir / "sample.dat").string(),
                                          "! Format:       1",
                                          "! Number of background points:      2",
                                          "! background:  positions   intensity: ",
                                          "!--------------------------------------",
                                          "       1.50000      10.00000",
                                          "       7.25000      12.50000"};
  std::vector<std::string> want = block;
  // A second save under the same name appends a whole block, header included, and does not replace
  // the first.
  want.insert(want.end(), block.begin(), block.end());
  EXPECT_EQ(vexmira_test::lines_of(vexmira_test::read_all(dir / "bg.BGR")), want);
  EXPECT_EQ(p.working_directory.str(), dir.string() + "/");
  EXPECT_NE(log_text().find("          ! background file: bg.BGR:     2 background points\n"), std::string::npos)
      << log_text();
  // The file reads back as an X,Y pattern.
  vexmira_params.nb_patterns = 0;
  EXPECT_EQ(vexmira_test::read_free_format((dir / "one.BGR").string()), 1);
  EXPECT_EQ(p.nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(p.X(2, 1), 7.25f);
}

TEST_F(measurements, TheSelectedPointsColumns) {
  // The angstrom sign is the single Latin-1 byte C5; in UTF-8 it would take two bytes and the
  // header texts would no longer be equal.
  const std::string A = "\xC5";
  struct row {
    int space, kind;
    float lambda, c, x;
    std::string header;
    std::vector<float> values;   // before the intensity 100
  };
  const float l = 1.5406f;
  // The Bragg law with 2Theta = 90, so Theta is 45 degrees: 1.5406 / (2 * 0.70711) = 1.08937.
  const float d90 = l / (2 * std::sin(static_cast<float>(3.141592653589793 / 4)));
  // For kind 1 the other columns need the wavelength, for kind 2 the constant c: 10000 / 5000
  // gives d = 2, hence Q = 2 pi / 2 and sinTh/l = 1 / 4. Without them the rows in space 1 keep
  // just X and the intensity, and an unknown kind gives neither header nor values.
  const std::vector<row> rows = {
      {1, 1, 0, 0, 90, "#     2Theta(deg.)   intensity", {90}},
      {1, 1, l, 0, 90, "#     2Theta(deg.)        d(" + A + ")       Q(" + A + "-1)      sinTh/l    intensity",
       {90, d90, static_cast<float>(2 * 3.141592653589793) / d90, 0.5f / d90}},
      {1, 2, 0, 5000, 10000, "#    tof(micrsec.)        d(" + A + ")       Q(" + A + "-1)      sinTh/l    intensity",
       {10000, 2, static_cast<float>(3.141592653589793), 0.25f}},
      {1, 2, 0, 0, 10000, "#    tof(micrsec.)   intensity", {10000}},
      {1, 3, 0, 0, 30, "#    Energy (KeV)    intensity", {30}},
      {3, 1, l, 0, d90, "#            d(" + A + ")      Q(" + A + "-1)      sinTh/l 2Theta(deg.) intensity",
       {d90, static_cast<float>(2 * 3.141592653589793) / d90, 0.5f / d90, 90}},
      {3, 2, 0, 0, 2, "#            d(" + A + ")      Q(" + A + "-1)      sinTh/l tof(micrsec) intensity", {2}},
      {2, 3, 0, 0, 3, "#          Q(" + A + "-1)        d(" + A + ")      sinTh/l Energy(Kev)  intensity", {3}},
      {4, 2, 0, 0, 0.25f, "#         sinTh/l      Q(" + A + "-1)         d(" + A + ") tof(micrsec) intensity",
       {0.25f, static_cast<float>(3.141592653589793), 2}},
      {5, 1, l, 0, 0.5f, "#         sinTh/l      Q(" + A + "-1)       1/d(" + A + ") 2Theta(deg.) intensity",
       {0.5f, static_cast<float>(3.141592653589793), 2, 2 * std::asin(l / 4) * 180 / static_cast<float>(3.141592653589793)}},
      {2, 0, 0, 0, 3, "", {}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(ex::pic_header(r.space, r.kind, r.lambda, r.c), r.header) << r.space << " " << r.kind;
    std::vector<float> want = r.values;
    // The unknown kind must return no values at all, not even the intensity.
    if (!want.empty()) want.push_back(100);
    const std::vector<float> got = ex::pic_values(r.space, r.kind, r.x, 100, r.lambda, r.c);
    ASSERT_EQ(got.size(), want.size()) << r.space << " " << r.kind;
    // The tolerance is mostly relative, because the columns range from 0.25 to 10000; the small
    // fixed part covers values near zero.
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 2e-4f * std::fabs(want[k]) + 1e-5f);
  }
}

TEST_F(measurements, TheSelectedPointsFile) {
  auto& p = vexmira_params;
  load(1, ramp(9, 10, 10), ramp(9, 1, 1), "sample.dat");
  p.data_2theta = 1;
  p.x_space = 1;
  // Makes n equal points at 2Theta = 90, so the expected columns are known for any number of them.
  auto pending = [&](int n) {
    p.nb_patterns = 1;
    std::vector<float> xs(static_cast<std::size_t>(n), 90.0f), ys(static_cast<std::size_t>(n), 100.0f);
    clicked(xs, ys);
    p.nb_selected_points = n;
    p.selected_points_pending = n;
    p.mode_selected_points = 1;
  };
  pending(2);
  s.answer(1, "Save selected points ?").pick_file((dir / "pts").string());
  ex::save_selected_points();
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.nb_selected_points, 0);
  EXPECT_EQ(p.selected_points_pending, 0);
  EXPECT_EQ(p.nb_patterns, 1);
  const std::vector<std::string> lines = vexmira_test::lines_of(vexmira_test::read_all(dir / "pts.PIC"));
  // Five lines come before the points, the wave block included, and two points follow.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "#");
  EXPECT_EQ(lines[1], "# Wave (A):         1.54060");
  EXPECT_EQ(lines[3].size(), 128u);
  EXPECT_EQ(lines[4], "#" + std::string(80, '-'));
  // The columns are the number, 2Theta, d = 1.08937, Q = 2 pi / d, sinTh/l = 0.5 / d and the
  // intensity.
  EXPECT_EQ(lines[5], "   1     90.00000      1.08937      5.76773      0.45898    100.00000");
  // Without wavelength: two columns, no wave block; Cancel in the chooser keeps the points.
  p.longueur_d_onde(1) = 0;
  pending(1000);
  s.answer(1, "Save selected points ?").pick_file((dir / "big").string());
  ex::save_selected_points();
  const std::vector<std::string> big = vexmira_test::lines_of(vexmira_test::read_all(dir / "big.PIC"));
  // Without the wave block only the header and the rule come before the 1000 points.
  ASSERT_EQ(big.size(), 1002u);
  EXPECT_EQ(big[0].substr(0, 30), "#     2Theta(deg.)   intensity");
  EXPECT_EQ(big[2], "   1     90.00000    100.00000");
  // The point number has three digits after a blank; 1000 does not fit and is written as stars, as
  // a Fortran field that overflows.
  EXPECT_EQ(big[1001].substr(0, 4), " ***");
  pending(1);
  s.answer(1, "Save selected points ?").cancel();
  ex::save_selected_points();
  EXPECT_EQ(p.nb_selected_points, 1);   // kept pending
  // The slot of the clicked points still counts, so they can be offered again; the No below
  // removes it.
  EXPECT_EQ(p.nb_patterns, 2);
  s.answer(2, "Save selected points ?");
  ex::save_selected_points();            // No drops them
  EXPECT_EQ(p.nb_selected_points, 0);
  EXPECT_EQ(p.selected_points_pending, 0);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_TRUE(s.done());
}

}  // namespace
