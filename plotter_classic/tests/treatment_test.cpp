// The treatments and their dialogs on the model back end: the math module,
// the X spaces, the arithmetic, shifts, smoothing, derivative, Fourier
// filter, normalisation and wavelength change, each command from its
// command number through its dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment.h"

namespace vx = vexmira;
namespace tr = vexmira::treatment;
namespace dl = vexmira::dialogs;
using vexmira::vexmira_params;
namespace fs = std::filesystem;

namespace {
constexpr int dlg = kit::rw::first_dialog_id;

// ---- The math module ----

TEST(math_module, TheSplineKeepsLinesAndTheThreePointExample) {
  const std::vector<float> x{0, 1, 2.5f, 4}, y{1, 3, 6, 9};
  std::vector<float> y2(4, 7.0f);
  vx::math::derivee_seconde(x.data(), y.data(), 4, y2.data());
  for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-5f);
  // the line holds outside the data too
  for (float at : {-2.0f, 0.5f, 3.0f, 7.0f}) {
    float v = 0;
    vx::math::splint(x.data(), y.data(), 4, y2.data(), at, v);
    EXPECT_NEAR(v, 1 + 2 * at, 1e-4f) << at;
  }
  const std::vector<float> a{0, 1, 2}, b{0, 1, 0};
  std::vector<float> c(3);
  vx::math::derivee_seconde(a.data(), b.data(), 3, c.data());
  EXPECT_FLOAT_EQ(c[0], 2);
  EXPECT_FLOAT_EQ(c[1], -4);
  EXPECT_FLOAT_EQ(c[2], 2);
  float at_knot = 0;
  vx::math::interpolation_cubic_spline(a.data(), b.data(), 3, 1.0f, at_knot);
  EXPECT_FLOAT_EQ(at_knot, 1);
}

TEST(math_module, ADegenerateIntervalLeavesTheResultAlone) {
  const std::vector<float> x{0, 1, 1.0000005f, 3}, y{0, 1, 2, 3}, y2(4, 0.0f);
  float v = -42;
  vx::math::splint(x.data(), y.data(), 4, y2.data(), 1.0000002f, v);
  EXPECT_EQ(v, -42);
  vx::math::splint(x.data(), y.data(), 4, y2.data(), 2.0f, v);
  EXPECT_NE(v, -42);
}

TEST(math_module, TheDerivativeOfALineIsItsSlope) {
  std::vector<float> x(20), y(20), y2(20), dy(20, -1);
  for (int i = 0; i < 20; ++i) x[i] = 0.3f * i * (1 + 0.01f * i), y[i] = 4 - 2.5f * x[i];
  vx::math::derivee_seconde(x.data(), y.data(), 20, y2.data());
  vx::math::derivee_premiere(x.data(), y.data(), 19, dy.data(), y2.data());
  for (int i = 0; i < 19; ++i) EXPECT_NEAR(dy[i], -2.5f, 1e-3f) << i;
  EXPECT_EQ(dy[19], -1);   // only the n points asked for
}

TEST(math_module, TheSortFollowsTheExchangeOrder) {
  struct row {
    std::vector<float> x;
    std::vector<int> want;   // the original positions, in sorted order
  };
  const std::vector<row> rows = {
      {{3, 1, 2}, {1, 2, 0}},
      {{2, 2, 1}, {2, 1, 0}},              // 1 C, 2 B, 2 A
      {{5}, {0}},
      {{1, 1, 1, 0}, {3, 1, 2, 0}},
      {{2, 1, 2, 1, 2}, {1, 3, 2, 0, 4}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(vx::math::exchange_order(r.x.data(), static_cast<int>(r.x.size())), r.want);
    EXPECT_EQ(vx::math::literal_exchange_order(r.x.data(), static_cast<int>(r.x.size())), r.want);
  }
  // Random lists with and without ties: the same order as the exchanges.
  std::mt19937 g(3);
  for (int k = 0; k < 40; ++k) {
    const int n = 1 + static_cast<int>(g() % 300);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (auto& v : x) v = k % 2 == 0 ? static_cast<float>(g() % 20) : static_cast<float>(g()) * 1e-3f;
    EXPECT_EQ(vx::math::exchange_order(x.data(), n), vx::math::literal_exchange_order(x.data(), n)) << k;
  }
  // The carried arrays follow.
  std::vector<float> x{3, 1, 2}, y{30, 10, 20};
  std::vector<::text<64>> tags{::text<64>("A"), ::text<64>("B"), ::text<64>("C")};
  std::vector<int> a{7, 8, 9};
  std::vector<float> b{0.3f, 0.1f, 0.2f};
  vx::math::classement_par_ordre_croissant(x.data(), y.data(), 3, tags.data(), a.data(), b.data());
  EXPECT_EQ(x, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(y, (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(tags[0].str(), "B");
  EXPECT_EQ(a, (std::vector<int>{8, 9, 7}));
  EXPECT_EQ(b, (std::vector<float>{0.1f, 0.2f, 0.3f}));
  int* none = nullptr;
  vx::math::classement_par_ordre_croissant(x.data(), y.data(), 3, none);   // a skipped array
}

TEST(math_module, SmoothingKeepsConstantsAndMovesASpikeAway) {
  std::vector<float> c(12, 7.0f);
  vx::math::smoothing_proc(c.data(), 12, 1);
  for (float v : c) EXPECT_NEAR(v, 7.0f, 1e-5f);
  std::vector<float> s(20, 0.0f);
  s[9] = 320;
  vx::math::smoothing_proc(s.data(), 20, 1);
  const float want[7] = {10, 50, 100, 0, 100, 50, 10};
  for (int k = -3; k <= 3; ++k) EXPECT_FLOAT_EQ(s[9 + k], want[k + 3]) << k;
  std::vector<float> few{1, 9, 1, 9, 1};
  vx::math::smoothing_proc(few.data(), 5, 3);
  EXPECT_EQ(few, (std::vector<float>{1, 9, 1, 9, 1}));
}

TEST(fourier_filter, AForwardAndInverseTransformGiveHalfTheLengthTimesTheData) {
  std::vector<float> d{1, -2, 3, 0.5f, 4, -1, 2, 7}, e = d;
  tr::realft(e.data(), 8, 1);
  float sum = 0;
  for (float v : d) sum += v;
  EXPECT_NEAR(e[0], sum, 1e-4f);
  tr::realft(e.data(), 8, -1);
  for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(e[i], 4 * d[i], 1e-4f);
}

// ---- The commands on the model ----

class treatment : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    kit::draw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    p.Max_Refl = 60;
    vexmira_test::small_store(4, 3000, 4);
    vx::init_param();
    p.settings_file = (dir / "none.set").string();
    vx::read_vexmira_set(0);
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.log_file = (dir / "vexmira.log").string();
    p.command_line_loading = 1;
    vx::rw_main();
    p.command_line_loading = 0;
    p.trace_pattern.fill(0);   // only the patterns a test loads are shown
    tr::points_in_window = 0;
  }
  // Pattern n shown, from its points.
  static void load(int n, const std::vector<float>& xs, const std::vector<float>& ys, const std::string& name = {}) {
    auto& p = vexmira_params;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      p.X(static_cast<int>(i) + 1, n) = xs[i];
      p.Y(static_cast<int>(i) + 1, n) = ys[i];
    }
    p.nombre_de_points(n) = static_cast<int>(xs.size());
    p.trace_pattern(n) = 1;
    p.data_file_features(n).name = name.empty() ? "pattern" + std::to_string(n) + ".dat" : name;
    p.data_file_features(n).path = (fs::current_path() / p.data_file_features(n).name.str()).string();
    p.longueur_d_onde(n) = 1.5406f;
    p.nb_patterns = std::max(p.nb_patterns, n);
    p.nb_patterns_shown = 0;
    for (int k = 1; k <= p.nb_patterns; ++k) p.nb_patterns_shown += p.trace_pattern(k) != 0;
    p.current_pattern = 1;
    p.data_loaded = 1;
  }
  static std::vector<float> ramp(int n, float first, float step) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = first + step * static_cast<float>(i);
    return v;
  }
  static std::vector<float> column(int slot, bool y) {
    auto& p = vexmira_params;
    const float* c = y ? p.Y.column(slot) : p.X.column(slot);
    return std::vector<float>(c, c + p.nombre_de_points(slot));
  }
  std::string log_text() { return vexmira_test::read_all(dir / "vexmira.log"); }
  // The store full: a fourth pattern in the four columns.
  void fill_store() {
    for (int n = 2; n <= 4; ++n) load(n, ramp(10, 10, 1), ramp(10, 1, 1));
    vexmira_params.trace_pattern(2) = vexmira_params.trace_pattern(3) = vexmira_params.trace_pattern(4) = 0;
    vexmira_params.nb_patterns_shown = 1;
  }
};

// The smoothing command: the passes' dialog with its bound, the comment, and
// the refusals.
TEST_F(treatment, SmoothingMakesTheCalculatedCurve) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  std::vector<float> y(40, 0.0f);
  y[19] = 320;
  load(1, ramp(40, 10, 0.1f), y, "sample.dat");
  struct row {
    std::string typed;
    int passes;        // stored in nb_iterations_smoothing
    int dialog_ok;
    bool curve;
  };
  const std::vector<row> rows = {{"3", 3, 1, true}, {"150", 100, 1, true}, {" ", 0, 1, false}, {"abc", 100, 0, false}};
  for (const auto& r : rows) {
    p.calc_pattern_flag = 0;
    p.nb_iterations_smoothing = 1;
    if (r.typed == "abc") p.nb_iterations_smoothing = 100;
    s.type(dlg, 1002, r.typed).button(dlg, 1);
    vx::rw_control(606);
    EXPECT_EQ(p.nb_iterations_smoothing, r.passes) << r.typed;
    EXPECT_EQ(p.dialog_ok, r.dialog_ok) << r.typed;
    EXPECT_EQ(p.calc_pattern_flag, r.curve ? 1 : 0) << r.typed;
  }
  EXPECT_TRUE(s.done());
  // One pass: the spike leaves its own point.
  s.type(dlg, 1002, "1").button(dlg, 1);
  vx::rw_control(606);
  EXPECT_EQ(p.calc_comment.str(), "! sample.dat smoothed_curve with  1 iterations:");
  EXPECT_EQ(p.nombre_de_points(2), 40);
  EXPECT_EQ(p.data_file_features(2).name.str(), "smoothed_curve");
  EXPECT_EQ(p.trace_pattern(2), 1);
  EXPECT_FLOAT_EQ(p.Y(20, 2), 0);
  EXPECT_FLOAT_EQ(p.Y(21, 2), 100);
  EXPECT_FLOAT_EQ(p.X(21, 2), p.X(21, 1));
  EXPECT_EQ(p.nb_patterns, 1);   // not counted
  EXPECT_NE(log_text().find(" > Plot smoothed curve\n           ! sample.dat smoothed_curve with  1 iterations:\n"),
            std::string::npos)
      << log_text();
  // 100 passes print as ** in the I2 field.
  s.type(dlg, 1002, "100").button(dlg, 1);
  vx::rw_control(606);
  EXPECT_EQ(p.calc_comment.str(), "! sample.dat smoothed_curve with ** iterations:");
  // Cancel: nothing.
  p.calc_pattern_flag = 0;
  s.button(dlg, 2);
  vx::rw_control(606);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, SmoothingRefusesShortPatternsAndAFullStore) {
  auto& p = vexmira_params;
  load(1, ramp(5, 10, 1), ramp(5, 1, 1));
  s.type(dlg, 1002, "2").button(dlg, 1).answer(1, "! At least 6 points are needed for the smoothing !");
  vx::rw_control(606);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  load(1, ramp(10, 10, 1), ramp(10, 1, 1));
  fill_store();
  const float before = p.Y(1, 4);
  s.type(dlg, 1002, "2").button(dlg, 1).answer(1, "! No room for another pattern in the store !");
  vx::rw_control(606);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  EXPECT_EQ(p.Y(1, 4), before);
  EXPECT_EQ(p.nombre_de_points(4), 10);
  // Two patterns shown: the command does nothing.
  p.trace_pattern(2) = 1;
  p.nb_patterns_shown = 2;
  vx::rw_control(606);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, TheDerivativeHasOnePointFewer) {
  auto& p = vexmira_params;
  const auto x = ramp(30, 5, 0.02f);
  std::vector<float> y(30);
  for (int i = 0; i < 30; ++i) y[i] = 3 * x[i] - 1;
  load(1, x, y, "line.dat");
  vx::rw_control(605);
  ASSERT_EQ(p.calc_pattern_flag, 1);
  EXPECT_EQ(p.nombre_de_points(2), 29);
  for (int i = 1; i <= 29; ++i) EXPECT_NEAR(p.Y(i, 2), 3.0f, 2e-3f) << i;
  EXPECT_EQ(p.data_file_features(2).name.str(), "derivative_curve");
  // The curve converts with its pattern's wavelength: no question.
  vx::rw_control(504);
  EXPECT_EQ(p.x_space, 3);
  EXPECT_FLOAT_EQ(p.X(5, 2), p.X(5, 1));
  vx::rw_control(502);
  // A parabola: the slope at each point, the ends within the spline's
  // end-chord condition.
  std::vector<float> q(30);
  for (int i = 0; i < 30; ++i) q[i] = x[i] * x[i];
  load(1, x, q);
  vx::rw_control(605);
  for (int i = 3; i <= 26; ++i) EXPECT_NEAR(p.Y(i, 2), 2 * x[i - 1], 2e-3f) << i;
  EXPECT_NEAR(p.Y(1, 2), 2 * x[0], 0.03f);
  EXPECT_NEAR(p.Y(29, 2), 2 * x[28], 0.03f);
  // Under 3 points, a box.
  load(1, {1, 2}, {3, 4});
  p.calc_pattern_flag = 0;
  s.answer(1, "! At least 3 points are needed for the derivative !");
  vx::rw_control(605);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, TheFourierFilterTakesOrdinaryLengths) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  std::vector<float> y(1000);
  for (int i = 0; i < 1000; ++i) y[i] = 500 + 100 * std::sin(0.02f * i) + (i % 2 == 0 ? 30.0f : -30.0f);
  load(1, ramp(1000, 10, 0.01f), y, "noisy.dat");
  // 1000 points with a window of 25 (refused by a capacity of 4n before).
  s.type(dlg, 1002, "25").button(dlg, 1);
  vx::rw_control(607);
  ASSERT_EQ(p.calc_pattern_flag, 1);
  EXPECT_EQ(tr::points_in_window, 25);
  EXPECT_EQ(p.nombre_de_points(2), 1000);
  EXPECT_EQ(p.data_file_features(2).name.str(), "Fourier_smoothed_curve");
  EXPECT_EQ(p.calc_comment.str(), "! noisy.dat smoothed_curve with a window of 25 points");
  // The alternation of period 2 is gone, the slow wave kept.
  for (int i = 300; i < 700; ++i) EXPECT_NEAR(p.Y(i, 2), 500 + 100 * std::sin(0.02f * (i - 1)), 3.0f) << i;
  // 2000 points asked: 1000 used, the I2 field full.
  s.type(dlg, 1002, "2000").button(dlg, 1);
  vx::rw_control(607);
  EXPECT_EQ(tr::points_in_window, 1000);
  EXPECT_EQ(p.calc_comment.str(), "! noisy.dat smoothed_curve with a window of ** points");
  // 0 points: no curve.
  p.calc_pattern_flag = 0;
  s.type(dlg, 1002, "0").button(dlg, 1);
  vx::rw_control(607);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  EXPECT_TRUE(s.done());
  // Beyond 2^20 the filter refuses and says so.
  std::vector<float> w(16, 1.0f);
  s.answer(1, " M is too big! ....m =      128  Maximun:       16");
  EXPECT_FALSE(tr::smooft(w.data(), 8, 50, 16));
  EXPECT_EQ(w[0], 1.0f);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, SumAndAverageUseTheReferenceGrid) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, ramp(5, 10, 1), {1, 2, 3, 4, 5}, "a.dat");
  load(2, ramp(5, 10, 1), {10, 20, 30, 40, 50}, "b.dat");
  load(3, ramp(5, 10.01f, 1), {100, 100, 100, 100, 100}, "c.dat");
  vx::rw_control(601);
  ASSERT_EQ(p.calc_pattern_flag, 1);
  EXPECT_EQ(column(4, true), (std::vector<float>{11, 22, 33, 44, 55}));
  EXPECT_EQ(column(4, false), column(1, false));
  EXPECT_EQ(p.data_file_features(4).name.str(), "summed_curve");
  EXPECT_EQ(p.trace_pattern(4), 1);
  p.calc_pattern_flag = 0;   // the store has no fifth column: the curve's column is free again
  vx::rw_control(603);
  ASSERT_EQ(p.calc_pattern_flag, 1);
  EXPECT_FLOAT_EQ(p.Y(1, 4), 11.0f / 3);
  EXPECT_EQ(p.calc_comment.str(), "! Average curve: a.dat \\ b.dat \\ c.dat \\");
  EXPECT_EQ(p.data_file_features(4).name.str(), "averaged_curve");
  // Different point counts: the message, no curve.
  p.calc_pattern_flag = 0;
  p.trace_pattern(3) = 0;
  p.nombre_de_points(2) = 4;
  s.answer(1, "! X values are not identical !");
  vx::rw_control(601);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  EXPECT_NE(log_text().find(" => WARNING: X values are not identical !"), std::string::npos);
  // Only the last pattern plotted: it is the reference, alone.
  p.trace_pattern.fill(0);
  p.trace_pattern(3) = 1;
  s.answer(1, "! X values are not identical !");
  vx::rw_control(601);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  // Nothing plotted: nothing built.
  p.trace_pattern.fill(0);
  vx::rw_control(603);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, TheDifferenceSearchesItsPartnerAmongTheSecondPatternsPoints) {
  auto& p = vexmira_params;
  load(1, ramp(6, 10, 1), {5, 5, 5, 5, 5, 5}, "a.dat");
  load(2, ramp(6, 10.1f, 1), {1, 2, 3, 4, 5, 6}, "b.dat");
  // grids a tenth of a step apart: point by point, a's X
  s.then([] {
     const auto& it = *kit::rw::current_dialog_items();
     EXPECT_EQ(it[0].caption, "a.dat - b.dat");
     EXPECT_EQ(it[1].caption, "b.dat - a.dat");
     EXPECT_TRUE(it[0].on);
   })
      .button(dlg, 1);
  vx::rw_control(602);
  ASSERT_EQ(p.calc_pattern_flag, 1);
  EXPECT_EQ(column(3, true), (std::vector<float>{4, 3, 2, 1, 0, -1}));
  EXPECT_EQ(column(3, false), column(1, false));
  EXPECT_EQ(p.calc_comment.str(), "! a.dat - b.dat");
  // the second button: b - a
  s.radio(dlg, 1002).button(dlg, 1);
  vx::rw_control(602);
  EXPECT_EQ(p.calc_comment.str(), "! b.dat - a.dat");
  EXPECT_FLOAT_EQ(p.Y(1, 3), -4);
  // Every second point of a missing against the full b: b's X.
  load(1, {10, 12, 14}, {9, 9, 9}, "a.dat");
  load(2, ramp(6, 10, 1), {1, 2, 3, 4, 5, 6}, "b.dat");
  s.button(dlg, 1);
  vx::rw_control(602);
  EXPECT_EQ(column(3, false), (std::vector<float>{10, 12, 14}));
  EXPECT_EQ(column(3, true), (std::vector<float>{8, 6, 4}));
  // Stale values beyond b's own count are never taken.
  load(1, {10, 11, 12, 13}, {9, 9, 9, 9}, "a.dat");
  load(2, {20, 21}, {1, 1}, "b.dat");
  p.X(3, 2) = 12, p.X(4, 2) = 13;   // left by an earlier, longer pattern
  s.button(dlg, 1).answer(1, "! X values are not identical !");
  vx::rw_control(602);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  // Cancel: no curve.
  s.button(dlg, 2);
  vx::rw_control(602);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, MultiplyingXAndY) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, {1, 2}, {10, 20});
  load(3, {1, 2}, {10, 20});
  p.sigma(1) = 1, p.sigma_arrays_on = 1, p.sigY(1, 1) = 2;
  struct row {
    std::string x, y;
    float fx, fy;
  };
  const std::vector<row> rows = {{"2", "0.5", 2, 0.5f}, {"-1", "", 1, 1}, {"0", "3", 1, 3}};
  for (const auto& r : rows) {
    load(1, {1, 2}, {10, 20});
    p.sigY(1, 1) = 2;
    s.type(dlg, 1002, r.x).type(dlg, 1004, r.y).button(dlg, 1).button(dlg, 2);
    vx::rw_control(604);
    EXPECT_FLOAT_EQ(p.X(2, 1), 2 * r.fx) << r.x;
    EXPECT_FLOAT_EQ(p.Y(2, 1), 20 * r.fy) << r.y;
    EXPECT_FLOAT_EQ(p.sigY(1, 1), 2 * r.fy) << r.y;
  }
  EXPECT_EQ(p.dialog_ok, 0);   // the second pattern's dialog was cancelled
  EXPECT_FLOAT_EQ(p.X(2, 3), 2);
  EXPECT_NE(log_text().find("            1  2.0000  0.5000"), std::string::npos);
  // A field that does not read leaves the pattern; the next one is asked.
  load(1, {1, 2}, {10, 20});
  s.type(dlg, 1002, "x").button(dlg, 1).type(dlg, 1004, "2").button(dlg, 1);
  vx::rw_control(604);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 20);
  EXPECT_FLOAT_EQ(p.Y(2, 3), 40);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, ShiftsOffsetsAndTheProfileLayout) {
  auto& p = vexmira_params;
  for (int n = 1; n <= 4; ++n) load(n, {1, 2}, {0, 0});
  tr::shift_calc("Y", 10);
  for (int n = 1; n <= 4; ++n) EXPECT_FLOAT_EQ(p.Y(1, n), 10.0f * (n - 1)) << n;
  p.trace_pattern(2) = 0;
  tr::shift_calc("X", 1);
  EXPECT_FLOAT_EQ(p.X(1, 2), 1);      // hidden
  EXPECT_FLOAT_EQ(p.X(1, 3), 3);      // two steps: its number less one
  tr::shift_calc("Z", 1);
  EXPECT_FLOAT_EQ(p.X(1, 3), 3);
  tr::offset_calc("Y", -2.5f, 1);
  EXPECT_FLOAT_EQ(p.Y(2, 1), -2.5f);
  // The Rietveld layout: observed 100..1100 inside the window, one phase.
  load(1, {1, 2, 3, 50}, {100, 1100, 600, 5000});
  load(2, {1, 2, 3, 50}, {150, 1000, 500, 0});
  load(4, {2, 3}, {0, 0});
  p.H_ref(1).i[2] = 1, p.H_ref(2).i[2] = 2;
  p.nb_phases = 1;
  p.plot_x_min = 0.5f, p.plot_x_max = 10;
  tr::position_y3y4();
  EXPECT_FLOAT_EQ(p.difference_zero, -137.5f);
  EXPECT_FLOAT_EQ(p.Y(1, 3), 100 - 150 - 137.5f);
  EXPECT_FLOAT_EQ(p.Y(1, 4), 50);
  EXPECT_FLOAT_EQ(p.Y(2, 4), 0);
  // The window on the ends of two points, none strictly inside: every point
  // counts (else the curve lies near 1.0E9); a Debvin or sin(theta)/lambda
  // profile keeps the tick heights it was read with.
  struct layout_row {
    const char* what;
    int debvin, sintheta;
    float zero, tick;
  };
  const std::vector<layout_row> layouts = {{"no point inside the window", 0, 0, -137.5f, 50},
                                           {"Debvin", 1, 0, -137.5f, 7},
                                           {"sin(theta)/lambda", 0, 1, -137.5f, 7}};
  for (const auto& r : layouts) {
    load(1, {1, 2}, {100, 1100});
    load(2, {1, 2}, {150, 1000});
    load(4, {2}, {7});
    p.H_ref(1).i[2] = 1;
    p.plot_x_min = 1, p.plot_x_max = 2;
    p.fmt_debvin = r.debvin, p.single_crystal_prf = r.sintheta;
    tr::position_y3y4();
    EXPECT_FLOAT_EQ(p.difference_zero, r.zero) << r.what;
    EXPECT_FLOAT_EQ(p.Y(2, 3), 100 + r.zero) << r.what;
    EXPECT_FLOAT_EQ(p.Y(1, 4), r.tick) << r.what;
  }
  p.fmt_debvin = p.single_crystal_prf = 0;
  // Calibration helpers.
  p.GLB1 = 0.1f, p.GLB8 = 0.2f, p.GLB9 = 0.3f;
  float shift = 0;
  tr::decalage_angulaire(60, shift);
  EXPECT_NEAR(shift, 0.1f + 0.2f * std::cos(0.5235988f) + 0.3f * std::sin(1.0471976f), 1e-6f);
  struct tof_row {
    float zero, c1, c2, tof, d, t_lin;
  };
  const std::vector<tof_row> rows = {{10, 5000, 0, 5010, 1, 5000},   // linear
                                     {10, 5000, 0, 0.05f, 0, 0},     // below 0.1
                                     {0, 0, 2, 8, 2, 8},             // no linear constant: the time less its zero
                                     {1, 0, 0, 8, 0, 7}};
  for (const auto& r : rows) {
    p.GLB1 = r.zero, p.GLB8 = r.c1, p.GLB9 = r.c2;
    float t = -1, d = -1;
    tr::calcul_tof(r.tof, t, d);
    EXPECT_FLOAT_EQ(d, r.d) << r.tof;
    EXPECT_FLOAT_EQ(t, r.t_lin) << r.tof;
  }
}

// ---- X spaces ----

TEST_F(treatment, TheGuardsOfTheConversions) {
  auto& p = vexmira_params;
  const float l = 1.5406f;
  load(1, {0, 0.05f, 30, 90}, {1, 1, 1, 1});
  p.plot_x_min = 0, p.plot_x_max = 90;
  vx::rw_control(503);   // Q
  EXPECT_EQ(p.x_space, 2);
  EXPECT_EQ(p.x_legend.str(), "Q (\xC5-1)");
  EXPECT_FLOAT_EQ(p.X(1, 1), 0);
  EXPECT_NEAR(p.X(4, 1), 4 * 3.14159265f * std::sin(0.785398f) / l, 1e-5f);
  vx::rw_control(504);   // d: Q = 0 gives 99
  EXPECT_FLOAT_EQ(p.X(1, 1), 99);
  vx::rw_control(502);   // back to 2theta: 99 gives a small angle, not 0
  EXPECT_GT(p.X(1, 1), 0);
  EXPECT_LT(p.X(1, 1), 1);
  EXPECT_NEAR(p.X(4, 1), 90, 1e-3f);
  EXPECT_EQ(p.x_legend.str(), "2 Theta (deg.)");
  // 2theta -> d: 2theta of 0.1 or less gives 99.
  load(1, {0, 0.05f, 30}, {1, 1, 1});
  vx::rw_control(504);
  EXPECT_FLOAT_EQ(p.X(1, 1), 99);
  EXPECT_FLOAT_EQ(p.X(2, 1), 99);
  vx::rw_control(505);   // d -> sin(theta)/lambda -> s twice
  vx::rw_control(506);
  const auto once = column(1, false);
  vx::rw_control(506);
  EXPECT_EQ(column(1, false), once);
  // Q beyond 4 pi / lambda: 180.
  vx::rw_control(503);
  p.X(3, 1) = 10;
  vx::rw_control(502);
  EXPECT_FLOAT_EQ(p.X(3, 1), 180);
  // Q = 0 through Q -> sin(theta)/lambda stays 0; 0 in s -> d is 99.
  load(1, {0, 30}, {1, 1});
  vx::rw_control(505);
  EXPECT_FLOAT_EQ(p.X(1, 1), 0);
  vx::rw_control(504);
  EXPECT_FLOAT_EQ(p.X(1, 1), 99);
}

TEST_F(treatment, EveryPatternUsesItsOwnWavelengthAndHiddenOnesConvertToo) {
  auto& p = vexmira_params;
  load(1, {20, 40}, {1, 1});
  load(2, {20, 40}, {1, 1});
  load(3, {20, 40}, {1, 1});
  p.longueur_d_onde(2) = 0.7093f;
  p.trace_pattern(3) = 0;   // hidden
  p.nb_excluded_regions = 1;
  p.angle_min_zone_exclue(1) = 25, p.angle_max_zone_exclue(1) = 30;
  p.plot_x_min = 20, p.plot_x_max = 40;
  vx::rw_control(504);
  auto d = [](float t, float l) { return l / (2 * std::sin(t * 3.14159265f / 360)); };
  EXPECT_NEAR(p.X(1, 1), d(20, 1.5406f), 1e-5f);
  EXPECT_NEAR(p.X(1, 2), d(20, 0.7093f), 1e-5f);
  EXPECT_NEAR(p.X(1, 3), d(20, 1.5406f), 1e-5f);   // the hidden pattern is in d as well
  // the region with pattern 1's wavelength, its limits exchanged
  EXPECT_NEAR(p.angle_min_zone_exclue(1), d(30, 1.5406f), 1e-5f);
  EXPECT_NEAR(p.angle_max_zone_exclue(1), d(25, 1.5406f), 1e-5f);
  EXPECT_NEAR(p.data_xmin, p.plot_x_min, 1e-6f);
  // back: the window with the smallest wavelength
  p.plot_x_min = d(40, 1.5406f), p.plot_x_max = d(20, 1.5406f);
  tr::passage_d_2theta();
  EXPECT_NEAR(p.X(1, 3), 20, 1e-3f);
  EXPECT_NEAR(p.X(2, 2), 40, 1e-3f);
  float lo = 0;
  tr::bragg_get_2theta(0.7093f / (2 * d(20, 1.5406f)), lo);
  EXPECT_NEAR(p.plot_x_min, lo, 1e-3f);
}

// A file read while the plot is in d: old and new patterns meet in 2theta
// and both go to d after the read.
TEST_F(treatment, ANewFileMeetsThePatternsInTheBaseSpace) {
  auto& p = vexmira_params;
  load(1, {20, 40}, {1, 1});
  vx::rw_control(504);
  const float d20 = p.X(1, 1);
  EXPECT_EQ(tr::base_space_before_read(), 3);
  EXPECT_EQ(p.x_space, 1);
  EXPECT_NEAR(p.X(1, 1), 20, 1e-3f);
  load(2, {20, 30}, {1, 1});   // the reader's new pattern, in 2theta
  tr::space_again_after_read(3);
  EXPECT_EQ(p.x_space, 3);
  EXPECT_EQ(p.x_legend.str(), "d (\xC5)");
  EXPECT_NEAR(p.X(1, 1), d20, 1e-4f);
  EXPECT_NEAR(p.X(1, 2), d20, 1e-4f);
  // a refused wavelength: nothing may be read
  p.longueur_d_onde(2) = 0;
  s.button(dlg, 2);
  EXPECT_EQ(tr::base_space_before_read(), 0);
  EXPECT_EQ(p.x_space, 3);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, AFixedWindowGoesToDAndBack) {
  auto& p = vexmira_params;
  load(1, ramp(50, 5, 1), std::vector<float>(50, 1));
  p.plot_x_min = 10, p.plot_x_max = 20;
  tr::passage_2theta_d();
  auto d = [](float t) { return 1.5406f / (2 * std::sin(t * 3.14159265f / 360)); };
  EXPECT_NEAR(p.plot_x_min, d(20), 1e-5f);
  EXPECT_NEAR(p.plot_x_max, d(10), 1e-5f);
  tr::passage_d_2theta();
  EXPECT_NEAR(p.plot_x_min, 10, 1e-3f);
  EXPECT_NEAR(p.plot_x_max, 20, 1e-3f);
}

TEST_F(treatment, AMissingWavelengthIsAskedAndARefusalChangesNothing) {
  auto& p = vexmira_params;
  load(1, {20, 40}, {1, 1});
  p.longueur_d_onde(1) = 0;
  // 0.05 A is refused: the conversion stops, nothing changed.
  s.type(dlg, 1002, "0.05").button(dlg, 1);
  vx::rw_control(503);
  EXPECT_EQ(p.x_space, 1);
  EXPECT_FLOAT_EQ(p.X(1, 1), 20);
  EXPECT_EQ(p.wavelength_known, 0);
  s.then([] {
     const auto* items = kit::rw::current_dialog_items();
     ASSERT_NE(items, nullptr);
     EXPECT_EQ((*items)[0].caption, " Enter wavelength (Å): ");
     EXPECT_EQ((*items)[1].text, "0");
   })
      .type(dlg, 1002, "1.54").button(dlg, 1);
  vx::rw_control(503);
  EXPECT_EQ(p.x_space, 2);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.54f);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, TheEnergyAndTimeOfFlightConstants) {
  auto& p = vexmira_params;
  load(1, {-1, 0, 20, 40}, {1, 1, 1, 1});
  p.data_2theta = 0, p.data_in_energy = 1;
  // a negative p1 is stored but refused
  s.type(dlg, 1002, "-3").button(dlg, 1);
  vx::rw_control(504);
  EXPECT_FLOAT_EQ(p.p1(1), -3);
  EXPECT_EQ(p.coefficient_ok, 0);
  EXPECT_EQ(p.x_space, 1);
  s.type(dlg, 1002, "60").button(dlg, 1);
  vx::rw_control(504);
  EXPECT_EQ(p.x_space, 3);
  EXPECT_FLOAT_EQ(p.GLB8, 60);
  EXPECT_FLOAT_EQ(p.X(1, 1), -1);   // X <= 0 kept
  EXPECT_FLOAT_EQ(p.X(2, 1), 0);
  EXPECT_FLOAT_EQ(p.X(3, 1), 3);
  vx::rw_control(502);   // the constant is known: no question
  EXPECT_FLOAT_EQ(p.X(3, 1), 20);
  EXPECT_EQ(p.x_legend.str(), "Energy (Kev)");
  // Time of flight: asked for every pattern without one.
  load(1, {1000, 2000}, {1, 1});
  p.data_in_energy = 0, p.data_in_tof = 1, p.p1(1) = 0, p.coefficient_ok = 0;
  s.then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[0].caption, "Enter p1 coefficient: t.o.f. = p1 . d(Å):"); })
      .type(dlg, 1002, "1000")
      .button(dlg, 1);
  vx::rw_control(503);
  EXPECT_NEAR(p.X(1, 1), 2 * 3.14159265f, 1e-5f);
  vx::rw_control(502);
  EXPECT_NEAR(p.X(2, 1), 2000, 1e-2f);
  EXPECT_TRUE(s.done());
}

// The excluded regions and the window follow the energy and time-of-flight
// steps with pattern 1's constant; a refused constant changes nothing.
TEST_F(treatment, RegionsAndWindowFollowTheConstants) {
  auto& p = vexmira_params;
  struct row {
    int data;      // 2 energy, 3 time of flight
    int target;    // the space asked for
    float lo, hi;  // the region [20, 30] (energy) or [1000, 2000] (tof) after it
    float wlo, whi;
  };
  const float two_pi = 2 * 3.14159265f;
  const std::vector<row> rows = {
      {2, 3, 2, 3, 1.5f, 6},                                                   // d = 60 / E, exchanged
      {2, 2, two_pi * 20 / 60, two_pi * 30 / 60, two_pi * 10 / 60, two_pi * 40 / 60},   // Q = 2 pi E / p1
      {3, 3, 1, 2, 0.5f, 4},                                                   // d = tof / 1000
      {3, 2, two_pi / 2, two_pi, two_pi / 4, two_pi / 0.5f},                   // then Q = 2 pi / d
  };
  for (const auto& r : rows) {
    load(1, {15, 25}, {1, 1});
    load(2, {15, 25}, {1, 1});
    p.x_space = 1, p.data_2theta = 0;
    p.data_in_energy = r.data == 2, p.data_in_tof = r.data == 3;
    p.p1(1) = r.data == 2 ? 60.0f : 1000.0f;
    p.p1(2) = 2 * p.p1(1);
    p.coefficient_ok = 1;
    p.nb_excluded_regions = 1;
    p.angle_min_zone_exclue(1) = r.data == 2 ? 20 : 1000, p.angle_max_zone_exclue(1) = r.data == 2 ? 30 : 2000;
    p.plot_x_min = r.data == 2 ? 10 : 500, p.plot_x_max = r.data == 2 ? 40 : 4000;
    ASSERT_TRUE(tr::convert_to_space(r.target)) << r.data << r.target;
    EXPECT_NEAR(p.angle_min_zone_exclue(1), r.lo, 1e-4f) << r.data << r.target;
    EXPECT_NEAR(p.angle_max_zone_exclue(1), r.hi, 1e-4f) << r.data << r.target;
    EXPECT_NEAR(p.plot_x_min, r.wlo, 1e-4f) << r.data << r.target;
    EXPECT_NEAR(p.plot_x_max, r.whi, 1e-4f) << r.data << r.target;
    // each pattern with its own constant
    EXPECT_NEAR(p.X(1, 2) / p.X(1, 1), (r.data == 2) == (r.target == 3) ? 2.0f : 0.5f, 1e-5f) << r.data << r.target;
  }
  // A time-of-flight constant refused: nothing moves.
  load(1, {1000, 2000}, {1, 1});
  p.p1(1) = 0;
  s.button(dlg, 2);
  vx::rw_control(504);
  EXPECT_EQ(p.x_space, 1);
  EXPECT_FLOAT_EQ(p.X(1, 1), 1000);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, TheBaseSpaceQuestionAndTheWavelengthCommand) {
  auto& p = vexmira_params;
  load(1, {20, 40}, {1, 1});
  load(2, {20, 40}, {1, 1});
  p.data_2theta = 0;
  s.radio(dlg, 1002).button(dlg, 1);
  vx::rw_control(502);
  EXPECT_EQ(p.data_in_tof, 1);
  EXPECT_EQ(p.x_legend.str(), "t.o.f. (microsec.)");
  // the buttons kept their state
  s.then([] { EXPECT_TRUE((*kit::rw::current_dialog_items())[1].on); }).button(dlg, 2);
  p.data_in_tof = 0;
  vx::rw_control(502);
  EXPECT_EQ(p.data_in_tof, 0);
  // Command 501: one wavelength for both.
  p.data_2theta = 1;
  s.button(dlg, 1).type(dlg, 1002, "2.2897").button(dlg, 1);
  vx::rw_control(501);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(2), 2.2897f);
  // one at a time, the first cancelled
  s.radio(dlg, 1002).button(dlg, 1).button(dlg, 2).type(dlg, 1002, "0.5").button(dlg, 1);
  vx::rw_control(501);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 2.2897f);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(2), 0.5f);
  // the question cancelled: nothing more
  s.button(dlg, 2);
  vx::rw_control(501);
  EXPECT_TRUE(s.done());
}

// ---- Normalisation and wavelength change ----

TEST_F(treatment, NormalisationScalesThePlottedPatterns) {
  auto& p = vexmira_params;
  p.sigY.allocate(3000, 4);   // one sigma column a pattern
  p.log_file_on = 1;
  struct row {
    std::string typed;
    float factor;   // on a pattern whose highest point is 250
  };
  const std::vector<row> rows = {{"100", 0.4f}, {"", 0.4f}, {"0", 0.4f}, {"1e-7", 0.4f}, {"50", 0.2f}};
  for (const auto& r : rows) {
    load(1, {1, 2, 3}, {50, 250, 100});
    load(2, {1, 2, 3}, {50, 250, 100});
    load(3, {1, 2, 3}, {0, -5, 0});   // no positive maximum: left as it is
    p.trace_pattern(2) = 0;
    load(4, {1, 2}, {10, 100});
    p.sigma_arrays_on = 1;
    p.sigma(1) = 1, p.sigma(4) = 0;
    p.sigY(2, 1) = 5, p.sigY(2, 4) = 5;
    s.type(dlg, 1002, r.typed).button(dlg, 1);
    vx::rw_control(608);
    EXPECT_FLOAT_EQ(p.sigY(2, 1), 5 * r.factor) << r.typed;   // with the intensities
    EXPECT_FLOAT_EQ(p.sigY(2, 4), 5) << r.typed;              // a pattern without sigmas
    EXPECT_FLOAT_EQ(p.Y(2, 1), 250 * r.factor) << r.typed;
    EXPECT_FLOAT_EQ(p.Y(1, 1), 50 * r.factor) << r.typed;
    EXPECT_FLOAT_EQ(p.Y(2, 2), 250) << r.typed;
    EXPECT_FLOAT_EQ(p.Y(2, 3), -5) << r.typed;
    EXPECT_EQ(p.dialog_ok, 1);
  }
  // twice the same rate: no change the second time
  s.type(dlg, 1002, "50").button(dlg, 1);
  vx::rw_control(608);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 50);
  EXPECT_NE(log_text().find("           ===> normalization_rate:    50.0000"), std::string::npos);
  s.then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[1].text, "100"); }).type(dlg, 1002, "abc").button(dlg, 1);
  vx::rw_control(608);
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 50);
  // Cancel: only the Y range of the plot is taken from the data again.
  p.plot_y_max = 1e6f;
  s.button(dlg, 2);
  vx::rw_control(608);
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_FLOAT_EQ(p.plot_y_max, 50);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 50);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, AnotherWavelengthMakesANewPatternAndItsFile) {
  auto& p = vexmira_params;
  load(1, {30, 90, 150}, {10, 20, 30}, "si.dat");
  s.type(dlg, 1002, "0.7093").button(dlg, 1).answer(1, "si.NWL has been created");
  vx::rw_control(511);
  ASSERT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nombre_de_points(2), 3);
  EXPECT_NEAR(p.X(2, 2), 37.998f, 1e-3f);
  EXPECT_EQ(p.Y(3, 2), 30);
  EXPECT_EQ(p.data_file_features(2).name.str(), "new_wave_length");
  EXPECT_EQ(p.data_file_features(2).format, 1);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(p.changing_wavelength, 0);
  const std::string f = vexmira_test::read_all(dir / "si.NWL");
  EXPECT_EQ(f.substr(0, f.find('\n') + 1), "! Powder Diffraction Pattern calculated from : " + (dir / "si.dat").string() + "\n");
  EXPECT_NE(f.find("! Old wavelength:    1.54060 \xC5\n! New wavelength:    0.70930 \xC5\n"), std::string::npos);
  EXPECT_NE(f.find("\n       37.998"), std::string::npos) << f;   // 37.99847 in single precision
  EXPECT_NE(f.find("       13.68744       10.00000\n       37.99847       20.00000\n"), std::string::npos) << f;
  EXPECT_FALSE(fs::exists(dir / "si.NWL.tmp"));
  // A longer wavelength drops the high angles; a pattern without one asks
  // both, the second prompt saying "new".
  load(1, {30, 90, 150}, {10, 20, 30}, "si.dat");
  p.nb_patterns = 1;
  p.longueur_d_onde(1) = 0;
  s.type(dlg, 1002, "1.5406").button(dlg, 1)
      .then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[0].caption, " Enter new wavelength (Å): "); })
      .type(dlg, 1002, "2.2897").button(dlg, 1).answer(1, "has been created");
  vx::rw_control(511);
  EXPECT_EQ(p.nombre_de_points(2), 1);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, TheWavelengthChangeRefusesWhatItCannotDo) {
  auto& p = vexmira_params;
  load(1, {30, 90}, {10, 20}, "si.dat");
  // not in 2theta space
  p.x_space = 3;
  s.answer(1, "! The wavelength can be changed in 2Theta space only !");
  vx::rw_control(511);
  EXPECT_EQ(p.nb_patterns, 1);
  p.x_space = 1;
  // the second wavelength cancelled
  s.button(dlg, 2);
  vx::rw_control(511);
  EXPECT_EQ(p.nb_patterns, 1);
  // a file that cannot be written is reported, not said created
  p.data_file_features(1).path = (dir / "no such folder" / "si.dat").string();
  s.type(dlg, 1002, "0.7").button(dlg, 1).answer(1, "! Problem writing ");
  vx::rw_control(511);
  EXPECT_EQ(p.nb_patterns, 2);
  // a path without a dot
  p.nb_patterns = 1;
  p.data_file_features(1).path = (dir / "raw").string();
  s.type(dlg, 1002, "0.7").button(dlg, 1).answer(1, "raw.NWL has been created");
  vx::rw_control(511);
  EXPECT_TRUE(fs::exists(dir / "raw.NWL"));
  // no free column: a box, nothing written
  fill_store();
  s.answer(1, "! No room for another pattern in the store !");
  vx::rw_control(511);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_TRUE(s.done());
}

// ---- Attribute dialogs ----

TEST_F(treatment, TheSameForAllQuestion) {
  auto& p = vexmira_params;
  load(1, {1, 2}, {1, 2});
  load(2, {1, 2}, {1, 2});
  s.then([] {
     const auto& it = *kit::rw::current_dialog_items();
     EXPECT_EQ(it[0].caption, "same pen width for all files");
     EXPECT_EQ(it[1].caption, "one file, one pen width");
     EXPECT_TRUE(it[0].on);
   })
      .button(dlg, 1)
      .type(dlg, 1002, "3")
      .button(dlg, 1);
  vx::rw_control(311);
  EXPECT_EQ(p.same_for_all, 1);
  EXPECT_EQ(p.pattern_features(1).pen_width, 3);
  EXPECT_EQ(p.pattern_features(2).pen_width, 3);
  EXPECT_EQ(p.all_patterns_pen_width, 3);
  EXPECT_EQ(p.pen_width_changed, 1);
  // a long word is cut at 32 characters
  s.then([] {
     const auto& it = *kit::rw::current_dialog_items();
     EXPECT_EQ(it[0].caption, "same abcdefghijklmnopqrstuvwxyz0");
   })
      .button(dlg, 2);
  dl::dialog_box_same_for_all("abcdefghijklmnopqrstuvwxyz0123456789");
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, MarkersStylesAndPenWidthsOneAtATime) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  load(1, {1, 2}, {1, 2}, "a.dat");
  load(2, {1, 2}, {1, 2}, "b.dat");
  load(3, {1, 2}, {1, 2}, "c.dat");
  p.trace_pattern(2) = 0;
  p.nb_patterns_shown = 2;
  p.pattern_features(1).marker = 4, p.pattern_features(1).size = 2;
  // one pattern at a time: pattern 1 gets a star of size 0 (blank), 3 keeps its type
  s.radio(dlg, 1002).button(dlg, 1)
      .then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[4].on, true); })
      .radio(dlg, 1004).type(dlg, 1011, "").button(dlg, 1)
      .type(dlg, 1011, "1.5").button(dlg, 1);
  p.pattern_features(3).marker = 0;
  vx::rw_control(309);
  EXPECT_EQ(p.pattern_features(1).marker, 3);
  EXPECT_EQ(p.pattern_features(1).size, 0);
  EXPECT_EQ(p.pattern_features(3).size, 1.5f);
  EXPECT_EQ(p.marker_changed, 1);
  EXPECT_NE(log_text().find("           1" + std::string(20, ' ') + "a.dat" + std::string(12, ' ') + "Star     0.\n"),
            std::string::npos)
      << log_text();
  // styles for all: the plotted ones only
  s.button(dlg, 1).radio(dlg, 1005).button(dlg, 1);
  vx::rw_control(310);
  EXPECT_EQ(p.pattern_features(1).style, 3);
  EXPECT_EQ(p.pattern_features(3).style, 3);
  EXPECT_NE(p.pattern_features(2).style, 3);
  EXPECT_NE(log_text().find("           3" + std::string(20, ' ') + "c.dat" + std::string(13, ' ') + "Dotted line\n"), std::string::npos) << log_text();
  // the pen width field shows 1 whatever the width; a cancelled last dialog: no redraw flag
  p.pattern_features(1).pen_width = 3;
  s.radio(dlg, 1002).button(dlg, 1)
      .then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[1].text, "1"); })
      .type(dlg, 1002, "9").button(dlg, 1).button(dlg, 2);
  vx::rw_control(311);
  EXPECT_EQ(p.pattern_features(1).pen_width, 5);   // the field's range
  EXPECT_EQ(p.pen_width_changed, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, TheAttributeEntryRuleAndTheColours) {
  auto& p = vexmira_params;
  for (int n = 1; n <= 4; ++n) load(n, {1, 2}, {1, 2});
  p.fmt_prf = 1;
  EXPECT_EQ(&dl::attribute_entry(4), &p.PRF_attern_features(4));
  p.fmt_prf = 0, p.osz_file_shown = 1;
  EXPECT_EQ(&dl::attribute_entry(4), &p.OSZ_attern_features(4));
  p.osz_file_shown = 0, p.MIC_plot = 1;
  EXPECT_EQ(&dl::attribute_entry(2), &p.MIC_pattern_features(2));
  p.MIC_plot = 0;
  EXPECT_EQ(&dl::attribute_entry(2), &p.pattern_features(2));
  // colours for all
  p.trace_pattern(4) = 0;
  p.pattern_features(4).colour = 7;
  s.button(dlg, 1).pick_colour(0x00ff00);
  vx::rw_control(308);
  EXPECT_EQ(p.color_changed, 1);
  EXPECT_EQ(p.pattern_features(3).colour, 0x00ff00);
  EXPECT_EQ(p.pattern_features(4).colour, 7);
  EXPECT_EQ(p.all_patterns_color, 0x00ff00);
  // one at a time, all choosers cancelled: the flag stays 0
  s.radio(dlg, 1002).button(dlg, 1).cancel().cancel().cancel();
  vx::rw_control(308);
  EXPECT_EQ(p.color_changed, 0);
  EXPECT_EQ(p.pattern_features(1).colour, 0x00ff00);
  EXPECT_TRUE(s.done());
}

// ---- Whole numbers and fit points ----

TEST_F(treatment, TheWholeNumberDialog) {
  auto& p = vexmira_params;
  struct row {
    std::string word, typed;
    int value, dialog_ok;
    std::string prompt;
  };
  const std::vector<row> rows = {
      {"iterations", "150", 100, 1, "Number of iterations for smoothing procedure:"},
      {"excluded regions", "12", 10, 1, "Number of excluded regions (<10):"},
      {"points in window", "", 0, 1, "Number of points in window for Fourier filtering:"},
      {"points in window", "-4", 0, 1, "Number of points in window for Fourier filtering:"},
      {"iterations", "letters", 5, 0, "Number of iterations for smoothing procedure:"},
  };
  for (const auto& r : rows) {
    int v = 5;
    s.then([r] { EXPECT_EQ((*kit::rw::current_dialog_items())[0].caption, r.prompt); }).type(dlg, 1002, r.typed).button(dlg, 1);
    dl::dialog_box_enter_integer(r.word, v);
    EXPECT_EQ(v, r.value) << r.typed;
    EXPECT_EQ(p.dialog_ok, r.dialog_ok) << r.typed;
  }
  int v = 400;
  s.button(dlg, 2);
  dl::dialog_box_enter_integer("excluded regions", v);
  EXPECT_EQ(v, 10);   // the bound after Cancel too
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(treatment, ThePointsOfTheLinearFit) {
  auto& p = vexmira_params;
  load(1, ramp(10, 1, 1), ramp(10, 1, 1));
  p.H_ref(3).label = "(1 1 1)";
  s.then([] {
     const auto& it = *kit::rw::current_dialog_items();
     EXPECT_EQ(it.size(), 12u);
     EXPECT_EQ(it[2].caption, "3: (1 1 1)");
     EXPECT_EQ(it[0].caption, "1:");
   })
      .check(dlg, 1003, false)
      .check(dlg, 1007, false)
      .button(dlg, 1);
  dl::fit_points_dialog_box();
  std::vector<int> got;
  for (int i = 1; i <= 10; ++i) got.push_back(p.fit_point(i));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 0, 1, 1, 1, 0, 1, 1, 1}));
  // more points than slots: the flags grow with the plot; Cancel keeps all
  load(1, ramp(45, 1, 1), ramp(45, 1, 1));
  s.button(dlg, 2);
  dl::fit_points_dialog_box();
  EXPECT_GE(p.fit_point.size(), 45);
  EXPECT_EQ(p.fit_point(45), 1);
  EXPECT_EQ(p.fit_point(3), 1);
  int all = -1;
  s.button(dlg, 6);
  dl::fit_all_points_dialog_box(all);
  EXPECT_EQ(all, 1);
  s.button(dlg, 7);
  dl::fit_all_points_dialog_box(all);
  EXPECT_EQ(all, 0);
  EXPECT_TRUE(s.done());
}

// A person picks "Conventional Smoothing" in the menu and types the passes.
TEST_F(treatment, ThePersonSmoothsFromTheMenu) {
  auto& p = vexmira_params;
  load(1, ramp(50, 10, 0.1f), std::vector<float>(50, 3.0f));
  vx::modification_menus();
  s.command(606).type(dlg, 1002, "4").button(dlg, 1).then([] { kit::rw::quit(); }).expose(0);
  kit::rw::loop();
  EXPECT_EQ(p.calc_pattern_flag, 1);
  EXPECT_EQ(p.nb_iterations_smoothing, 4);
  EXPECT_FLOAT_EQ(p.Y(25, 2), 3.0f);
}

}  // namespace
