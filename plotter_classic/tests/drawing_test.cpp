// The plot: graduations, limits, the display lists of the curves, frame and
// legends, the Y scales and the zoom by the mouse, on the model back end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/draw/raster.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace dr = vexmira::drawing;
namespace d = kit::draw;
using vexmira::vexmira_params;

namespace {

// Fixture for the plot tests that need a window. Each test fills the global parameters, calls a
// drawing function and then reads back what was recorded for the main window. The script member s
// supplies the clicks, drags and box answers, so no person is needed.
class drawing : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  // The order matters: both kit layers are reset and the menu module is emptied before rw_main
  // runs, so no window number of an earlier test survives. The store has to be sized before load
  // writes into it. command_line_loading is raised for the length of rw_main alone and then put
  // back to 0.
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    d::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    p.Max_Refl = 10;
    vexmira_test::small_store(6, 4000, 6);
    vx::init_param();
    p.settings_file = (dir / "none.set").string();
    vx::read_vexmira_set(0);
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.log_file = (dir / "vexmira.log").string();
    p.command_line_loading = 1;
    vx::rw_main();
    p.command_line_loading = 0;
    vx::general_status_bar();
    // The Y scales keep the linear intensities aside, outside vexmira_params. Without this call a
    // test could get back values kept by the test before it.
    dr::forget_linear_values();
    p.write_file_names = 0;   // the file-name test shows them
  }
  // Pattern n from its points (shown, a solid line without markers unless said).
  static void load(int n, const std::vector<float>& xs, const std::vector<float>& ys, int marker = 0,
                   float size = 0, int style = 1, int colour = 255) {
    // The store counts points and patterns from 1, the vectors from 0, hence the + 1. ys must be
    // at least as long as xs, because the loop runs over xs alone.
    auto& p = vexmira_params;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      p.X(static_cast<int>(i) + 1, n) = xs[i];
      p.Y(static_cast<int>(i) + 1, n) = ys[i];
    }
    p.nombre_de_points(n) = static_cast<int>(xs.size());
    p.trace_pattern(n) = 1;
    // The order is colour, marker, marker size, line style, pen width. The same values go into
    // both tables, because which one a curve reads depends on the user flags; a test that wants
    // them to differ changes one of them afterwards.
    p.pattern_features_in_setting_file(n) = {colour, marker, size, style, 1};
    p.pattern_features(n) = p.pattern_features_in_setting_file(n);
    p.data_file_features(n).name = "pattern" + std::to_string(n) + ".xy";
    // The count grows and never shrinks here: loading pattern 2 makes it 2, and reloading pattern
    // 1 leaves it at 2. Tests that want fewer patterns lower it themselves.
    p.nb_patterns = std::max(p.nb_patterns, n);
    p.read_ok = 1;
  }
  static const d::display_list& list() { return d::recorded(d::window(vx::menu_module.main_window)); }
  // The pointers lead into the recorded list itself, so they hold until the window is drawn again.
  // Call this afresh after each dessin instead of keeping an old result.
  static std::vector<const d::primitive*> of_colour(d::prim_kind k, int c) {
    std::vector<const d::primitive*> out;
    for (const auto& q : list().items)
      if (q.kind == k && q.colour == c) out.push_back(&q);
    return out;
  }
  static int main_win() { return vx::menu_module.main_window; }
  // A window pixel of a drawing-area fraction.
  static int px(double f) { return static_cast<int>(f * d::target_size(d::window(main_win())).width); }
  // The cast cuts off the fraction, so a box edge can land up to a pixel away from the value it
  // was computed from. The zoom tests therefore compare the limits with wide tolerances.
  static int py(double f) { return static_cast<int>(f * d::target_size(d::window(main_win())).height); }
};

// Each value is computed from its index and not by adding the step to the last one, so rounding
// does not build up over long ramps. ramp(5, 1, 1) gives 1 to 5, the last value being a + (n - 1)
// * step.
std::vector<float> ramp(int n, float a, float step) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(a + step * static_cast<float>(i));
  return v;
}

// ---------------------------------------------------------------- graduations

TEST(graduations, TheNiceStepsOfTheTable) {
  // First is the minimum rounded down to the step's power of ten, and last is the first whole
  // number of steps from there that reaches the maximum. For 12.3 .. 87.1 a tenth of the range is
  // 7.48, so the step is 8 and first is 12; nine steps reach 84, short of 87.1, so n is 10 and
  // last 92. For 3 .. 27 eight steps of 3 land on the maximum exactly.
  struct row {
    float min, max, step, first, last;
    int n;
  } rows[] = {{12.3f, 87.1f, 8, 12, 92, 10}, {0, 1000, 100, 0, 1000, 10}, {-3.2f, 5, 0.9f, -3.2f, 5.8f, 10},
              {0, 1, 0.1f, 0, 1, 10},       {10, 100, 9, 10, 100, 10},
              // The rule's own steps of 3, 7 and 8 (a tenth of the range
              // rounded up to a whole multiple of its power of ten).
              {3, 27, 3, 3, 27, 8},         {10, 75, 7, 10, 80, 10},       {5, 85, 8, 5, 85, 10}};
  for (const auto& r : rows) {
    float step = 0, first = 0, last = 0;
    int n = 0;
    dr::graduations_automatiques(r.min, r.max, step, n, first, last);
    SCOPED_TRACE(std::to_string(r.min) + " .. " + std::to_string(r.max));
    EXPECT_NEAR(step, r.step, 1e-5 * r.step);
    // The tolerance is relative, but never below 1e-5: an expected graduation of 0 would otherwise
    // ask for exact equality.
    EXPECT_NEAR(first, r.first, 1e-5 * std::max(1.0f, std::fabs(r.first)));
    EXPECT_NEAR(last, r.last, 1e-5 * std::max(1.0f, std::fabs(r.last)));
    EXPECT_EQ(n, r.n);
  }
}

TEST(graduations, RandomRangesGiveAStepOfOneToTenTimesAPowerOfTenThatCoversTheRange) {
  // The fixed seed repeats the same sequence on each run, so a failing range can be found again
  // from the trace text.
  std::mt19937 rng(20261228);
  std::uniform_real_distribution<float> u(-1, 1);
  std::uniform_int_distribution<int> e(-6, 7);
  for (int t = 0; t < 3000; ++t) {
    const float scale = std::pow(10.0f, static_cast<float>(e(rng)));
    // The added thousandth of the scale keeps b above a even when the second draw is almost 0, so
    // a range without width does not reach the rule here. Such windows have their own test.
    float a = u(rng) * scale, b = a + std::fabs(u(rng)) * scale + 1.0e-3f * scale;
    float step = 0, first = 0, last = 0;
    int n = 0;
    dr::graduations_automatiques(a, b, step, n, first, last);
    SCOPED_TRACE(std::to_string(a) + " .. " + std::to_string(b));
    ASSERT_GT(step, 0);
    // Divides the step by its power of ten to get the leading digit. The 1e-6 keeps a step stored
    // a hair below a power of ten from being read as ten times the power below it.
    const double mant = step / std::pow(10.0, std::floor(std::log10(step) + 1e-6));
    EXPECT_NEAR(mant, std::round(mant), 1e-3 * mant);
    EXPECT_GE(std::round(mant), 1);
    EXPECT_LE(std::round(mant), 10);
    EXPECT_GE(step, 0.1f * (b - a) * (1 - 1e-4f));
    EXPECT_LE(first, a + 1e-4f * std::fabs(step));
    EXPECT_GE(last, b - 1e-4f * std::fabs(step));
    // A step is at least a tenth of the range, so ten would do if first were the minimum itself.
    // Rounding first down can cost one more: 12.3 .. 92.2 has step 8 and first 12, ten steps end
    // at 92, and an eleventh is needed.
    EXPECT_LE(n, 11);
  }
}

TEST(graduations, LabelsOfAnAxisShareTheirDecimals) {
  // The last argument counts intervals, so 3 gives four labels. The decimals come from what the
  // values need together: a step of 0.5 turns the first label into 0.0, and 0.25 gives 0.50 two
  // decimals.
  EXPECT_EQ(dr::graduation_labels(0, 0.5f, 3), (std::vector<std::string>{"0.0", "0.5", "1.0", "1.5"}));
  EXPECT_EQ(dr::graduation_labels(0, 100, 2), (std::vector<std::string>{"0", "100", "200"}));
  EXPECT_EQ(dr::graduation_labels(-3.2f, 0.9f, 2), (std::vector<std::string>{"-3.2", "-2.3", "-1.4"}));
  EXPECT_EQ(dr::graduation_labels(0, 0.25f, 2), (std::vector<std::string>{"0.00", "0.25", "0.50"}));
}

TEST_F(drawing, WindowsWithoutWidthAreOrderedAndWidenedBeforeTheGraduations) {
  auto& p = vexmira_params;
  // The rows cover a reversed pair, equal limits of several sizes, values that are not finite, and
  // widths beyond the float range: 3.4e38 less -3.4e38 overflows. At 1.0e9 neighbouring floats lie
  // 64 apart, so widening by a fixed 1 would change nothing.
  struct row {
    float a, b;
  } rows[] = {{5, 1}, {3, 3}, {-5, -5}, {0, 0}, {1.0e9f, 1.0e9f}, {NAN, 2}, {-2, INFINITY}, {1.0e-30f, 1.0e-30f},
              {3.39e38f, -6.7e-9f}, {-3.4e38f, 3.4e38f}};
  for (const auto& r : rows) {
    p.plot_x_min = p.plot_y_min = r.a;
    p.plot_x_max = p.plot_y_max = r.b;
    dr::order_plot_window();
    SCOPED_TRACE(std::to_string(r.a) + " " + std::to_string(r.b));
    // Comparisons with NaN are false, so the strict test also proves that no NaN is left in either
    // limit. It must hold before frame_geometry and new_graduations, which work from this window.
    EXPECT_LT(p.plot_x_min, p.plot_x_max);
    EXPECT_LT(p.plot_y_min, p.plot_y_max);
    dr::frame_geometry();
    dr::new_graduations();
    EXPECT_GT(p.x_scale, 0);
    EXPECT_GT(p.y_scale, 0);
    EXPECT_LE(p.nb_major_x_intervals, 12);
  }
}

TEST_F(drawing, HeldLimitsWithAnInvertedYPairStillDraw) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3}, {5, 6, 7});
  p.keep_plot_limits = 1;
  p.plot_x_min = 0, p.plot_x_max = 4;
  // With keep_plot_limits set, dessin takes this window instead of computing one from the data.
  // Once the pair is put in order, the intensities 5, 6 and 7 lie inside it and the curve can be
  // drawn.
  p.plot_y_min = 10, p.plot_y_max = -10;
  dr::dessin();
  EXPECT_LT(p.plot_y_min, p.plot_y_max);
  EXPECT_GT(list().count(d::prim_kind::polyline), 0u);
}

// --------------------------------------------------------------------- limits

TEST_F(drawing, LimitsCountShownPatternsAndPointsOutsideExcludedRegions) {
  auto& p = vexmira_params;
  load(1, {10, 20, 30, 40}, {1, 100, 3, 4});
  load(2, {0, 50}, {-50, 500});
  // Pattern 2 reaches further than pattern 1 on all four sides, so if hiding it had no effect each
  // of the limits below would change.
  p.trace_pattern(2) = 0;
  // dessin sets the drawing order by itself; a test that calls the limit functions directly has to
  // do it first.
  dr::set_drawing_order();
  dr::calcul_extrema();
  EXPECT_EQ(p.auto_x_min, 10);
  EXPECT_EQ(p.auto_x_max, 40);
  EXPECT_EQ(p.auto_y_max, 100);
  EXPECT_EQ(p.plot_y_min, 1);
  p.nb_excluded_regions = 1;
  // The upper bound falls exactly on the point (20, 100). As bounds belong to the region, that
  // point drops out and the intensities 1, 3 and 4 remain, so the maximum becomes 4.
  p.angle_min_zone_exclue(1) = 15, p.angle_max_zone_exclue(1) = 20;   // bounds inclusive
  dr::calcul_extrema();
  EXPECT_EQ(p.auto_y_max, 4);
  // Regions that are shown count in the limits again, so the 100 comes back although the region is
  // still defined.
  dr::show_excluded_regions = 1;
  dr::calcul_extrema();
  EXPECT_EQ(p.auto_y_max, 100);
  // Pattern 2 is already hidden, so nothing is shown any more. The X limits then fall back to the
  // fixed window -10 .. 130 and do not keep the values of the last call.
  p.trace_pattern(1) = 0;
  dr::calcul_extrema();
  EXPECT_EQ(p.auto_x_min, -10);
  EXPECT_EQ(p.auto_x_max, 130);
}

TEST_F(drawing, ErrorBarsWidenTheYWindowBySigmaThenTenPerCent) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3}, {0, 50, 100});
  // The sigmas are 2, 4 and 6. The bottom before the margin is 0 - 6 and not 0 - 2, so the 6 of
  // the third point widens both ends of the window, not just the end it belongs to.
  for (int i = 1; i <= 3; ++i) p.sigY(i, 1) = 2.0f * static_cast<float>(i);
  p.sigma(1) = 1;
  dr::error_bars = 1;
  dr::sigma_arrays = 1;
  dr::dessin();
  // -6 .. 106, then 10 % of 112 below (-17.2) and 10 % of 123.2 above.
  EXPECT_FLOAT_EQ(p.auto_y_min, -17.2f);
  // The upper margin is computed after the lower one has moved the bottom, so the two differ: 11.2
  // below and 12.32 above, which puts the top at 118.32.
  EXPECT_FLOAT_EQ(p.auto_y_max, 106 + 0.1f * (106 + 17.2f));
  EXPECT_EQ(p.plot_y_min, p.auto_y_min);
}

TEST_F(drawing, YRangeInsideTheWindowLeavesOutPointsOnItsEdges) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3, 4}, {100, 5, 6, 200});
  dr::set_drawing_order();
  // The points at X = 1 and X = 4 sit exactly on the window's limits. Their intensities 100 and
  // 200 are left out, and the range comes from 5 and 6 alone.
  p.plot_x_min = 1, p.plot_x_max = 4;
  dr::calcul_yextrema_range();
  EXPECT_EQ(p.plot_y_min, 5);
  EXPECT_EQ(p.plot_y_max, 6);
}

// -------------------------------------------------------------------- tracing

TEST_F(drawing, ALineJumpsOverPointsOutsideTheFrameAndClampsToItsTop) {
  auto& p = vexmira_params;
  load(1, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4});
  p.keep_plot_limits = 1;
  // The limits have to be held, or dessin would replace this window by one that fits all five
  // points and nothing would be outside.
  p.plot_x_min = 1, p.plot_x_max = 3, p.plot_y_min = 0, p.plot_y_max = 2;
  dr::dessin();
  const auto lines = of_colour(d::prim_kind::polyline, 255);
  ASSERT_EQ(lines.size(), 1u);
  // Points on the left and right edges of the window belong to the curve, unlike in
  // calcul_yextrema_range. X = 0 and X = 4 give no vertex at all, while Y = 3 at X = 3 is kept and
  // pulled down to the frame's top.
  ASSERT_EQ(lines[0]->user.size(), 3u);   // X = 1, 2, 3
  EXPECT_NEAR(lines[0]->user[0].x, p.frame_left, 1e-6);
  EXPECT_NEAR(lines[0]->user[2].y, p.frame_top, 1e-6);   // Y = 3 above the window
}

TEST_F(drawing, ExcludedPointsAndTheirSegmentsTakeTheBackgroundOrTheRegionColour) {
  auto& p = vexmira_params;
  p.plot_background_colour = d::colour_of(255, 255, 255);
  p.excluded_region_colour = d::colour_of(192, 192, 192);
  load(1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 2, 1, 2}, 0, 0, 2);
  p.nb_excluded_regions = 1;
  // Only X = 3 is inside the region. A segment takes the region's treatment when either of its
  // ends is excluded, so both neighbours of the point are affected and the curve falls into three
  // pieces.
  p.angle_min_zone_exclue(1) = 2.5f, p.angle_max_zone_exclue(1) = 3.5f;
  dr::show_excluded_regions = 1;   // the point stays in the limits
  dr::dessin();
  const auto grey = of_colour(d::prim_kind::polyline, p.excluded_region_colour);
  ASSERT_EQ(grey.size(), 1u);
  EXPECT_EQ(grey[0]->user.size(), 3u);   // 2-3 and 3-4 in the region colour
  EXPECT_EQ(grey[0]->line_dash, d::dash::dash);
  std::size_t red = 0;
  // Counts the vertices over all the red pieces. The points 2 and 4 end a red piece and also
  // belong to the grey one, so the totals add up to more than six.
  for (const auto* q : of_colour(d::prim_kind::polyline, 255)) red += q->user.size();
  EXPECT_EQ(red, 2u + 3u);   // 1-2, then 4-5-6
  dr::show_excluded_regions = 0;
  dr::dessin();
  EXPECT_EQ(of_colour(d::prim_kind::polyline, p.excluded_region_colour).size(), 0u);
  // With the regions not shown, the same stretch is still recorded, as one polyline in the
  // background colour, and does not simply go missing from the list.
  EXPECT_EQ(of_colour(d::prim_kind::polyline, p.plot_background_colour).size(), 1u);
}

TEST_F(drawing, MarkersSticksAndFilledAreas) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3}, {1, 3, 2}, 4, 2.0f, 0, 255);
  dr::dessin();
  // The three open circles as one batch about the mapped points: a batch is
  // filled alone, so each is the band of the pen's width inside its outline
  // (marker 228), filled in the pattern's colour.
  auto circles = [] {
    std::vector<const d::primitive*> out;
    for (const auto* q : of_colour(d::prim_kind::polygon, 255))
      if (d::is_marker_batch(*q) && q->marker == 228) out.push_back(q);
    return out;
  };
  ASSERT_EQ(circles().size(), 1u);
  EXPECT_EQ(circles()[0]->device.size(), 3u);
  EXPECT_EQ(circles()[0]->fill, 255);
  EXPECT_EQ(of_colour(d::prim_kind::polyline, 255).size(), 0u);   // style 0: points only
  // Changing the settings table is enough here, because the curves read that one as long as the
  // user has changed no colours, markers or styles.
  p.pattern_features_in_setting_file(1) = {255, 4, 0.0f, 1, 1};     // size 0: the line alone
  dr::dessin();
  EXPECT_EQ(circles().size(), 0u);
  EXPECT_EQ(of_colour(d::prim_kind::polyline, 255).size(), 1u);
  p.pattern_features_in_setting_file(1) = {255, 0, 0.0f, 4, 1};     // sticks from the frame's bottom
  dr::dessin();
  const auto sticks = of_colour(d::prim_kind::line, 255);
  ASSERT_EQ(sticks.size(), 3u);
  EXPECT_NEAR(sticks[0]->user[0].y, p.frame_bottom, 1e-6);
  p.pattern_features_in_setting_file(1) = {255, 0, 0.0f, 5, 1};     // filled: count + 3 vertices
  dr::dessin();
  const auto fills = of_colour(d::prim_kind::polygon, 255);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->user.size(), 6u);
}

// Circles and squares reach the kit as batches of one pen and one brush: a
// circle's radius is 0.002 * size of the width, a square's half-height the
// same of the height; filled ones take the point's colour (the region's
// colour inside an excluded region), open ones the background; a negative
// size draws none.
TEST_F(drawing, CirclesAndSquaresGoAsBatchesOfOnePenAndBrush) {
  auto& p = vexmira_params;
  p.plot_background_colour = d::colour_of(255, 255, 255);
  p.excluded_region_colour = d::colour_of(192, 192, 192);
  // The points 3 and 4 fall into the region 2.5 .. 4.5 set below, which splits the six circles
  // into runs of two by colour.
  load(1, {1, 2, 3, 4, 5, 6}, {1, 3, 2, 3, 1, 2}, 5, 3.0f, 0, 255);
  p.nb_excluded_regions = 1;
  p.angle_min_zone_exclue(1) = 2.5f, p.angle_max_zone_exclue(1) = 4.5f;
  dr::show_excluded_regions = 1;
  dr::dessin();
  const d::size win = d::target_size(d::window(main_win()));
  std::vector<const d::primitive*> batches;
  for (const auto& q : list().items)
    if (d::is_marker_batch(q)) batches.push_back(&q);
  // Batches join neighbouring points only. The first and the last have the same pen and brush, but
  // the grey one lies between them, and merging them would change the order of drawing.
  ASSERT_EQ(batches.size(), 3u);   // 1-2 red, 3-4 grey, 5-6 red
  EXPECT_EQ(batches[0]->device.size(), 2u);
  EXPECT_EQ(batches[1]->fill, p.excluded_region_colour);
  EXPECT_EQ(batches[1]->colour, p.excluded_region_colour);
  EXPECT_EQ(batches[2]->fill, 255);
  double r = 0;
  // The stamp holds the marker's outline as offsets from its centre, so the largest distance is
  // the radius: size 3 times 0.002 is 0.006 of the window's width. Half a pixel is allowed for
  // rounding.
  for (const auto& o : batches[0]->stamp) r = std::max(r, std::hypot(o.x, o.y));
  EXPECT_NEAR(r, 0.006 * win.width, 0.5);
  for (int k = 0; k < 2; ++k) {
    // map_point takes the point number from 1 and leaves the position as window fractions in pen_x
    // and pen_y, so these have to be read before the next call.
    dr::map_point(k + 1, 1);
    const d::point c = d::fractions_to_pixels(p.pen_x, p.pen_y);
    EXPECT_NEAR(batches[0]->device[static_cast<std::size_t>(k)].x, c.x, 1e-9);
    EXPECT_NEAR(batches[0]->device[static_cast<std::size_t>(k)].y, c.y, 1e-9);
  }
  // Squares: half-height 0.006 of the height.
  p.nb_excluded_regions = 0;
  p.pattern_features_in_setting_file(1) = {255, 6, 3.0f, 0, 1};
  dr::dessin();
  // The pointers collected above belong to the list that dessin has just recorded over, so they
  // are dropped before the new search.
  batches.clear();
  for (const auto& q : list().items)
    if (d::is_marker_batch(q)) batches.push_back(&q);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]->marker, 229);   // open squares: their bands in red
  EXPECT_EQ(batches[0]->fill, 255);
  double hy = 0;
  for (const auto& o : batches[0]->stamp) hy = std::max(hy, std::abs(o.y));
  EXPECT_NEAR(hy, 0.006 * win.height, 0.5);
  // Style 0 draws no line and the negative size no marker, so the curve leaves no marker batch
  // behind.
  p.pattern_features_in_setting_file(1) = {255, 7, -3.0f, 0, 1};
  dr::dessin();
  for (const auto& q : list().items) EXPECT_FALSE(d::is_marker_batch(q));
}

TEST_F(drawing, AThinLineReachesTheKitAsColumnRunsWithTheSamePixels) {
  auto& p = vexmira_params;
  std::vector<float> xs, ys;
  for (int i = 0; i < 3000; ++i) {
    xs.push_back(static_cast<float>(i));
    // The sine and the sawtooth make neighbouring points jump far up and down, so many points of
    // different height share one pixel column. A reduction that lost a column's highest or lowest
    // point would show in the pixels.
    ys.push_back(static_cast<float>(std::sin(i * 0.7) * 100 + (i % 7) * 13));
  }
  load(1, xs, ys);
  dr::dessin();
  const auto lines = of_colour(d::prim_kind::polyline, 255);
  ASSERT_EQ(lines.size(), 1u);
  const d::size win = d::target_size(d::window(main_win()));
  // The bound is four vertices for each pixel column that the frame covers, with 8 to spare. It
  // depends on the window's width and not on the 3000 points.
  EXPECT_LE(lines[0]->user.size(), static_cast<std::size_t>(4 * p.frame_width * win.width + 8));
  // The full line drawn on a bitmap of the same size gives the same pixels.
  const d::size sz = d::target_size(d::window(main_win()));
  // Both bitmaps have the window's size, so the same fractions fall on the same pixels as in the
  // window. Target, units, colour and pen are then set alike for both, which leaves the vertices
  // as the only difference.
  const int a = d::bitmap_create(sz.width, sz.height), b = d::bitmap_create(sz.width, sz.height);
  std::vector<d::point> full;
  for (int i = 1; i <= 3000; ++i) {
    dr::map_point(i, 1);
    full.push_back({p.pen_x, p.pen_y});
  }
  d::select(d::bitmap(a));
  d::use_fractions();
  d::colour(255);
  d::pen(1);
  d::polyline(full);
  d::select(d::bitmap(b));
  d::use_fractions();
  d::colour(255);
  d::pen(1);
  d::polyline(lines[0]->user);
  EXPECT_EQ(d::pixels(d::bitmap(a)).pixels, d::pixels(d::bitmap(b)).pixels);
}

TEST_F(drawing, ErrorBarsOnTheLogScaleRunFromTheLogOfYMinusSigmaToYPlusSigma) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3}, {100, 1000, 100});
  for (int i = 1; i <= 3; ++i) p.sigY(i, 1) = 10;
  p.sigma(1) = 1;
  // The bars take their colour from this table while the curve still reads 255 from the settings
  // table. The two colours let the test pick out the bars.
  p.pattern_features(1).colour = d::colour_of(0, 128, 0);
  dr::sigma_arrays = 1;
  dr::error_bars = 1;
  // The scale function draws the plot itself, so no dessin follows.
  dr::log_y_scale();
  const auto bars = of_colour(d::prim_kind::line, d::colour_of(0, 128, 0));
  ASSERT_EQ(bars.size(), 9u);   // three lines each
  float lo = 0, hi = 0;
  dr::get_coord_pixel("Y", std::log(1000.0f - 10), lo);
  dr::get_coord_pixel("Y", std::log(1000.0f + 10), hi);
  // Index 3 is the first line of the second point, the one at 1000. Its ends are ln 990 = 6.8977
  // and ln 1010 = 6.9177, which are not equally far from ln 1000; a sigma applied after the
  // logarithm would miss them.
  EXPECT_NEAR(bars[3]->user[0].y, lo, 1e-5);
  EXPECT_NEAR(bars[3]->user[1].y, hi, 1e-5);
}

TEST_F(drawing, EachKindOfPlotTakesItsFeatureTable) {
  auto& p = vexmira_params;
  // The hundreds of a colour tell the table and the units the pattern, so an expected 205 reads as
  // pattern 5 of the settings table. The other fields repeat the table's digit, which the marker
  // checks at the end rely on.
  for (int n = 1; n <= 6; ++n) {
    p.pattern_features(n) = {100 + n, 1, 1, 1, 1};
    p.pattern_features_in_setting_file(n) = {200 + n, 2, 2, 2, 2};
    p.MIC_pattern_features(n) = {400 + n, 4, 4, 4, 4};
  }
  // These two tables have their own lengths, so the loops ask for the size and do not assume six
  // patterns.
  for (int n = 1; n <= p.PRF_attern_features.size(); ++n) p.PRF_attern_features(n) = {300 + n, 3, 3, 3, 3};
  for (int n = 1; n <= p.OSZ_attern_features.size(); ++n) p.OSZ_attern_features(n) = {500 + n, 5, 5, 5, 5};
  struct row {
    const char* what;
    std::function<void()> set;
    int n, colour;
  } rows[] = {
      {"settings table while nothing was changed", [] {}, 2, 202},
      {"the user's colours", [] { dr::user_colours = 1; }, 2, 102},
      {"a .prf, patterns 1-4", [] { vexmira_params.fmt_prf = 1; }, 4, 304},
      {"a .prf, pattern 5", [] { vexmira_params.fmt_prf = 1; }, 5, 205},
      {"a Debvin file, patterns 1-3", [] { vexmira_params.fmt_debvin = 1; }, 3, 303},
      {"an osz file, patterns 1-5", [] { dr::osz_plot = 1; }, 5, 505},
      {"an osz file, pattern 6", [] { dr::osz_plot = 1; }, 6, 206},
      {"a microstructure plot", [] { dr::microstructure_plot = 1; }, 6, 406},
      {"reverse order: the data table", [] {
         vexmira_params.fmt_prf = 1;
         vexmira_params.draw_step = -1;
       }, 2, 202},
      {"a selection pattern appended", [] { vexmira_params.extra_pattern = 1; }, 2, 102},
  };
  for (const auto& r : rows) {
    // Each row sets just its own flags. All of them are cleared first, or a .prf row would still
    // decide the tables of the rows after it.
    p.fmt_prf = p.fmt_debvin = 0, dr::osz_plot = dr::microstructure_plot = 0, dr::user_colours = 0;
    p.extra_pattern = 0, p.draw_step = 1;
    r.set();
    dr::get_plot_features(r.n);
    EXPECT_EQ(p.cur_colour, r.colour) << r.what;
  }
  // A single-crystal profile shows points: styles 0 and open circles for its
  // first three curves only.
  p.single_crystal_prf = 1;
  p.extra_pattern = 0, p.draw_step = 1;
  // Writes the point style into the profile table itself. Pattern 4 keeps the 3 it was filled
  // with, which shows that the change stops after the third curve.
  dr::trace_des_points();
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(p.PRF_attern_features(n).style, 0) << n;
    EXPECT_EQ(p.PRF_attern_features(n).marker, 4) << n;
    EXPECT_FLOAT_EQ(p.PRF_attern_features(n).size, 2.5f) << n;
  }
  EXPECT_EQ(p.PRF_attern_features(4).style, 3);
  p.single_crystal_prf = 0;
  // The marker pair and the pen width follow their own flags.
  p.fmt_prf = 0, dr::user_colours = 0;
  // This flag moves the marker and its size to the user's table (the 1s), while style and pen
  // width stay with the settings table (the 2s).
  dr::user_markers = 1;
  dr::get_plot_features(1);
  EXPECT_EQ(p.cur_marker, 1);
  EXPECT_EQ(p.cur_marker_size, 1);
  EXPECT_EQ(p.cur_style, 2);
  EXPECT_EQ(p.cur_pen_width, 2);
}

TEST_F(drawing, ReverseOrderDrawsTheFirstPatternLast) {
  auto& p = vexmira_params;
  load(1, {1, 2}, {1, 2}, 0, 0, 1, 255);
  load(2, {1, 2}, {2, 1}, 0, 0, 1, 65280);
  // What is drawn last lies on top, so reverse order puts pattern 1 over the others. The recorded
  // list keeps the drawing order, and the colours show it.
  p.forward_order = 0;
  dr::dessin();
  std::vector<int> order;
  for (const auto& q : list().items)
    if (q.kind == d::prim_kind::polyline) order.push_back(q.colour);
  EXPECT_EQ(order, (std::vector<int>{65280, 255}));
}

// ------------------------------------------------------------------- frame

TEST_F(drawing, TheFrameDrawsTicksGridAndLabels) {
  auto& p = vexmira_params;
  load(1, {0, 1000}, {-50, 50});
  dr::dessin();
  const auto texts = list().texts();
  for (const char* t : {"0", "100", "1000", "50"}) EXPECT_TRUE(list().has_text(t)) << t;
  // Negative Y labels are not written by default (their ticks are).
  auto written = [] {
    std::vector<std::string> t;
    // Picks out the Y labels by position: left of the frame and above its bottom edge. Y grows
    // downwards, so above means smaller; the X labels lie below the bottom and are left out.
    for (const auto& q : list().items)
      if (q.kind == d::prim_kind::text && q.user[0].x < vexmira_params.frame_left &&
          q.user[0].y < vexmira_params.frame_bottom)
        t.push_back(q.text);
    return t;
  };
  EXPECT_EQ(written(), (std::vector<std::string>{"0", "10", "20", "30", "40", "50"}));
  p.write_Y_negative_graduations = 1;
  dr::dessin();
  EXPECT_EQ(written().front(), "-50");
  // The range -50 .. 50 has a step of 10, which gives eleven labels. The list runs from the bottom
  // up, so the lowest value comes first.
  EXPECT_EQ(written().size(), 11u);
  // Grid: the major X ticks span the whole frame height.
  p.x_grid = 1;
  dr::dessin();
  int full = 0;
  for (const auto& q : list().items)
    if (q.kind == d::prim_kind::line && std::fabs(q.user[0].x - q.user[1].x) < 1e-9 &&
        std::fabs(std::fabs(q.user[0].y - q.user[1].y) - p.frame_height) < 1e-6)
      ++full;
  EXPECT_EQ(full, 11 + 2);   // the eleven ticks and the frame's two sides
}

TEST_F(drawing, AGivenFirstGraduationTakesTwoIntervalsFewerAndTheFrameStartsAtTheWindow) {
  auto& p = vexmira_params;
  load(1, {12.3f, 87.1f}, {0, 100});
  p.auto_first_x_graduation = 0;
  // The step of 8 still comes from the range 12.3 .. 87.1, which alone would give ten intervals.
  // With a given start there are eight, so the last graduation is 10 + 8 * 8 = 74, and the axis
  // ends there while it starts at the window's own 12.3.
  p.first_x_graduation = 10;
  dr::dessin();
  EXPECT_FLOAT_EQ(p.x_graduation_step, 8);
  EXPECT_EQ(p.nb_major_x_intervals, 8);
  EXPECT_FLOAT_EQ(dr::x_first_graduation, 10);
  EXPECT_FLOAT_EQ(dr::x_last_graduation, 74);
  EXPECT_FLOAT_EQ(p.axis_x_origin, 12.3f);
  EXPECT_FLOAT_EQ(p.axis_x_end, 74);
}

TEST_F(drawing, LabelsSitUnderTheirTicksAndLeftOfTheFrameAndTheFramePenFollowsTheTarget) {
  auto& p = vexmira_params;
  load(1, {0, 1000}, {0, 50});
  dr::dessin();
  const d::size sz = d::target_size(d::window(main_win()));
  bool x_seen = false, y_seen = false;
  for (const auto& q : list().items) {
    if (q.kind != d::prim_kind::text) continue;
    d::select(d::window(main_win()));
    // The width of a text depends on the current target and font, so both are set to those of the
    // recorded label before it is measured.
    d::font(q.style);
    const double w = d::text_extent(q.text).width;
    if (q.text == "500") {   // the X label of the middle tick
      x_seen = true;
      // X labels are centred on their tick, so half the width is added to the left end. Y labels
      // are set against the frame from the left, so below it is the right end, the full width
      // further on, that must sit 0.01 from the frame.
      EXPECT_NEAR(q.user[0].x + 0.5 * w, p.frame_left + 0.5 * p.frame_width, 1e-4);
      EXPECT_NEAR(q.user[0].y, p.frame_bottom + 0.02, 1e-6);
    }
    if (q.text == "25") {   // the Y label of the middle tick
      y_seen = true;
      EXPECT_NEAR(q.user[0].x + w, p.frame_left - 0.01, 1e-4);
      EXPECT_NEAR(q.user[0].y, p.frame_bottom - 0.5 * p.frame_height - 0.015, 1e-5);
    }
  }
  EXPECT_TRUE(x_seen);
  EXPECT_TRUE(y_seen);
  // The outline: 0.001 of the target's mean size per unit of thickness.
  int outline = 0;
  for (const auto& q : list().items)
    if (q.kind == d::prim_kind::line && q.colour == p.plot_frame_color && q.user.size() == 2 &&
        std::fabs(q.user[0].y - p.frame_top) < 1e-6 && std::fabs(q.user[1].y - p.frame_top) < 1e-6 &&
        std::fabs(std::fabs(q.user[1].x - q.user[0].x) - p.frame_width) < 1e-6) {   // the top side
      EXPECT_NEAR(q.width_px, 0.001 * p.frame_line_thickness * 0.5 * (sz.width + sz.height), 1e-6);
      ++outline;
    }
  EXPECT_EQ(outline, 1);
}

// -------------------------------------------------------------------- legends

TEST_F(drawing, FixedXLegendsWriteTheirGreekLetters) {
  auto& p = vexmira_params;
  load(1, {1, 2}, {1, 2});
  p.x_legend = "2 Theta (deg.)";
  dr::dessin();
  bool greek = false;
  for (const auto& q : list().items)
    if (q.kind == d::prim_kind::text && q.text == "2q (\xb0)") greek = q.style.family == 104;
  EXPECT_TRUE(greek);
  p.x_legend = "t.o.f. (microsec.)";
  dr::dessin();
  // The legend is written in pieces, because the Greek letter between these two needs another
  // font. Searching for the whole legend as one text would fail.
  EXPECT_TRUE(list().has_text("t.o.f. ("));
  EXPECT_TRUE(list().has_text("sec.)"));
  p.x_legend = "My own legend";
  p.main_legend = "Title";
  // A negative position asks for a centred title: the recorded text is justified about 0.5 of the
  // width.
  p.main_legend_x = -1;
  dr::dessin();
  for (const auto& q : list().items)
    if (q.kind == d::prim_kind::text && q.text == "Title") {
      EXPECT_EQ(q.style.justify, 'C');
      EXPECT_NEAR(q.user[0].x, 0.5, 1e-9);
    }
  EXPECT_TRUE(list().has_text("My own legend"));
}

TEST_F(drawing, FileNamesListShownPatternsAndKeepTheLineOfABlankName) {
  auto& p = vexmira_params;
  load(1, {1, 2}, {1, 2});
  load(2, {1, 2}, {1, 2});
  load(3, {1, 2}, {1, 2});
  load(4, {1, 2}, {1, 2});
  p.trace_pattern(2) = 0;
  p.data_file_features(3).name = "_";
  p.write_file_names = 1;
  dr::dessin();
  double y1 = -1, y4 = -1;
  for (const auto& q : list().items) {
    if (q.kind != d::prim_kind::text) continue;
    if (q.text == "pattern1.xy") y1 = q.user[0].y;
    if (q.text == "pattern4.xy") y4 = q.user[0].y;
    EXPECT_NE(q.text, "pattern2.xy");
  }
  EXPECT_NEAR(y1, p.file_names_y, 1e-6);
  // The hidden pattern 2 takes no line, while pattern 3 with its blank name keeps one. Pattern 4
  // is therefore on the third line, two spacings of 0.035 below the first.
  EXPECT_NEAR(y4, p.file_names_y + 2 * 0.035, 1e-6);
  // More than 17 patterns: no names.
  p.nb_patterns = 18;
  dr::dessin();
  EXPECT_FALSE(list().has_text("pattern1.xy"));
}

// -------------------------------------------------------------------- Y scales

TEST_F(drawing, ScalesComeBackToTheLinearValuesExactly) {
  auto& p = vexmira_params;
  // Squaring a rounded float root does not in general give back the same float, and 0 has no
  // logarithm. The exact comparisons further down hold because the linear values are kept and put
  // back, not recomputed.
  const std::vector<float> ys = {0, 1.0e-6f, 3.3f, 12345.678f, 7};
  load(1, ramp(5, 1, 1), ys);
  load(2, ramp(5, 1, 1), {-4, -1, 0, 1, 4});
  p.trace_pattern(2) = 0;   // hidden, transformed all the same
  dr::sqrt_y_scale();
  // The root keeps the sign of the intensity: -4 becomes -2, so negative values do not turn into
  // NaN.
  EXPECT_EQ(p.Y(1, 2), -2);
  EXPECT_EQ(p.Y(5, 2), 2);
  EXPECT_EQ(std::string(dr::y_legend_text.trimmed()), "SQRT[Intensity (arb. units)]");
  dr::linear_y_scale();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(p.Y(i, 1), ys[static_cast<std::size_t>(i - 1)]);
  EXPECT_EQ(p.Y(1, 2), -4);
  // Log after sqrt is refused: the hidden pattern holds negative intensities.
  dr::sqrt_y_scale();
  // The answer has to be queued before the call, because the box opens inside log_y_scale. After
  // the refusal the square root scale and its values are still in place.
  s.answer(1, "LOG(Y) can not be calculated");
  dr::log_y_scale();
  EXPECT_EQ(p.y_scale_sqrt, 1);
  EXPECT_EQ(p.Y(5, 2), 2);
  // Takes the hidden pattern with its negative values out of the check, so the same request now
  // goes through.
  p.nb_patterns = 1;
  dr::log_y_scale();   // the sqrt undone first, then ln
  EXPECT_EQ(p.y_scale_log, 1);
  EXPECT_FLOAT_EQ(p.Y(4, 1), std::log(12345.678f));
  // The logarithm of the intensity 0 is stored as 0 and not as minus infinity.
  EXPECT_EQ(p.Y(1, 1), 0);
  dr::log_y_scale();   // asked again: no second transform
  EXPECT_FLOAT_EQ(p.Y(4, 1), std::log(12345.678f));
  dr::linear_y_scale();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(p.Y(i, 1), ys[static_cast<std::size_t>(i - 1)]);
}

TEST_F(drawing, ATreatedValueComesBackByTheInverseTransform) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3}, {4, 9, 16}, 0, 0, 1);
  p.x_space = 2;
  dr::y_q2_scale();
  // With x_space at 2 the factor is X squared: 9 at X = 2 gives 9 * 4 = 36.
  EXPECT_EQ(p.Y(2, 1), 36);
  // The third value was 16 * 9 = 144. As it no longer is what the transform left, the kept 16 is
  // out of date and the way back divides instead: 18 / 9 = 2. The second value is unchanged and
  // returns to its kept 9.
  p.Y(3, 1) = 18;   // a treatment changed it meanwhile
  dr::linear_y_scale();
  EXPECT_EQ(p.Y(2, 1), 9);
  EXPECT_EQ(p.Y(3, 1), 2);
}

TEST_F(drawing, TheSelectionPatternAfterTheLastIsTransformedToo) {
  auto& p = vexmira_params;
  load(1, {1, 2}, {4, 9});
  load(2, {1, 2}, {16, 25});
  p.nb_patterns = 1;
  // Makes the pattern after the last one, number 2 here, count as held. The flag is read at each
  // change of scale, so once it is cleared below the pattern is passed over and keeps its square
  // roots.
  p.extra_pattern = 1;
  dr::sqrt_y_scale();
  EXPECT_EQ(p.Y(2, 1), 3);
  EXPECT_EQ(p.Y(2, 2), 5);
  p.extra_pattern = 0;
  p.Y(1, 3) = 7;   // beyond the patterns held: untouched
  dr::linear_y_scale();
  EXPECT_EQ(p.Y(2, 2), 5);   // no longer held: left as it was
  EXPECT_EQ(p.Y(2, 1), 9);
  EXPECT_EQ(p.Y(1, 3), 7);
}

TEST_F(drawing, LogRefusalChecksEveryPatternNotThePlotLimits) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3}, {0.5f, 2, 3});
  // The lowest intensity is 0.5, so a sigma of 5 takes the limits below zero while all the
  // intensities stay positive. The ASSERT on auto_y_min makes sure that this situation really
  // exists before the scale is asked for.
  for (int i = 1; i <= 3; ++i) p.sigY(i, 1) = 5;   // error bars take the limits below zero
  p.sigma(1) = 1;
  dr::error_bars = 1;
  dr::sigma_arrays = 1;
  dr::dessin();
  ASSERT_LT(p.auto_y_min, 0);
  dr::log_y_scale();
  EXPECT_EQ(p.y_scale_log, 1);
  EXPECT_TRUE(s.boxes().empty());
}

// ---------------------------------------------------------------------- mouse

TEST_F(drawing, CoordinateConversionsAndTheirAxisTexts) {
  auto& p = vexmira_params;
  load(1, {0, 100}, {0, 1000});
  dr::dessin();
  float pos = 0.123f;
  // The axis name is compared with its case: a small x is no axis, and the position keeps the
  // value it had.
  dr::get_coord_pixel("x", 50, pos);
  EXPECT_EQ(pos, 0.123f);
  dr::get_coord_pixel("X", 50, pos);
  float back = 0;
  dr::get_position_curseur("X", pos, back);
  EXPECT_NEAR(back, 50, 1e-4);
  // This direction is less strict: the name here is not X, and the position is read on the Y axis.
  dr::get_position_curseur("anything", p.frame_bottom, back);
  EXPECT_NEAR(back, p.axis_ymin, 1e-4);
  std::string xt, yt;
  bool yw = true;
  // A position exactly on the left edge counts as outside the frame, so both texts keep their
  // heads and are filled with blanks. The X text stays 48 characters long either way, which lets a
  // new text cover the old one.
  dr::coordinate_texts(p.frame_left, 0.5f, xt, yt, yw);   // on the left edge
  EXPECT_EQ(xt, std::string("X = ") + std::string(44, ' '));
  EXPECT_EQ(yt.substr(0, 4), "Y = ");
  EXPECT_EQ(yt.find_first_not_of(' ', 4), std::string::npos);
  float x = 0, y = 0;
  dr::get_coord_pixel("X", 25, x);
  dr::get_coord_pixel("Y", 2, y);
  // The flags are changed without transforming the data, so the plotted 2 is simply taken as a
  // logarithm, and the text must show exp(2) = 7.3891 as the intensity. Under the square root flag
  // the plotted 3 gives 9.
  p.y_scale_linear = 0, p.y_scale_log = 1;
  dr::coordinate_texts(x, y, xt, yt, yw);
  EXPECT_EQ(xt.size(), 48u);
  EXPECT_NE(xt.find("25.00000"), std::string::npos) << xt;
  EXPECT_NE(yt.find("2.0000"), std::string::npos) << yt;
  // The position carries the value to a few units of the last place.
  auto intensity = [](const std::string& t) {
    const std::size_t at = t.find(" / Intensity = ");
    return at == std::string::npos ? -1.0 : std::stod(t.substr(at + 15, 12));
  };
  EXPECT_EQ(yt.substr(0, 16), "Y =   2.0000    ");
  EXPECT_NEAR(intensity(yt), 7.3891, 2e-4) << yt;
  dr::get_coord_pixel("Y", 3, y);
  p.y_scale_log = 0, p.y_scale_sqrt = 1;
  dr::coordinate_texts(x, y, xt, yt, yw);
  EXPECT_NEAR(intensity(yt), 9.0, 2e-4) << yt;
  p.y_scale_sqrt = 0, p.y_scale_iq2 = 1;
  dr::coordinate_texts(x, y, xt, yt, yw);
  // On this scale the function reports through its last argument that the Y text is not to be
  // written.
  EXPECT_FALSE(yw);
}

TEST_F(drawing, ABoxZoomHoldsItsWindowAndARightClickGoesBackToTheWholePattern) {
  auto& p = vexmira_params;
  load(1, ramp(101, 0, 1), ramp(101, 0, 10));
  dr::dessin();
  float l = 0, r = 0, t = 0, b = 0;
  dr::get_coord_pixel("X", 20, l);
  dr::get_coord_pixel("X", 40, r);
  dr::get_coord_pixel("Y", 600, t);
  dr::get_coord_pixel("Y", 100, b);
  kit::rw::mouse_event e;
  // The event is handed straight to mouse_zoom, without the message loop. Its corners are window
  // pixels, which is why the fractions go through px and py.
  e.event = kit::rw::mouse_box_drag, e.win = main_win();
  e.left = px(l), e.right = px(r), e.top = py(t), e.bottom = py(b);
  dr::mouse_zoom(e);
  EXPECT_EQ(p.keep_plot_limits, 1);
  EXPECT_NEAR(p.plot_x_min, 20, 1.0);
  EXPECT_NEAR(p.plot_x_max, 40, 1.0);
  EXPECT_NEAR(p.plot_y_min, 100, 10.0);
  EXPECT_NEAR(p.plot_y_max, 600, 10.0);
  const float held = p.plot_x_min;
  dr::dessin();   // a later redraw keeps the window
  EXPECT_EQ(p.plot_x_min, held);
  // A second zoom, then the right click: the whole pattern again.
  dr::mouse_zoom(e);
  kit::rw::mouse_event rc;
  rc.event = kit::rw::mouse_right_click, rc.win = main_win();
  dr::mouse_zoom(rc);
  EXPECT_EQ(p.keep_plot_limits, 0);
  EXPECT_EQ(p.plot_x_min, 0);
  EXPECT_EQ(p.plot_x_max, 100);
}

TEST_F(drawing, AnF2PlotZoomsToOneSquareWindow) {
  auto& p = vexmira_params;
  // The curve is green so that the one red line found below can be no other than the diagonal.
  load(1, ramp(41, 0, 1), ramp(41, 0, 1), 0, 0, 1, 65280);
  p.single_crystal_prf = 1, p.plot_f2 = 1;
  dr::dessin();
  EXPECT_FLOAT_EQ(p.frame_width, 0.5f);
  EXPECT_EQ(list().lines_of(255).size(), 1u);   // the red diagonal
  float l = 0, r = 0, t = 0, b = 0;
  dr::get_coord_pixel("X", 10, l);
  dr::get_coord_pixel("X", 20, r);
  dr::get_coord_pixel("Y", 30, t);
  dr::get_coord_pixel("Y", 5, b);
  kit::rw::mouse_event e;
  e.event = kit::rw::mouse_box_drag, e.win = main_win();
  e.left = px(l), e.right = px(r), e.top = py(t), e.bottom = py(b);
  dr::mouse_zoom(e);
  // The box spans 10 .. 20 in X and 5 .. 30 in Y. Both axes get the smallest range that holds the
  // two, 5 .. 30, so the diagonal stays the line of equal values.
  EXPECT_NEAR(p.plot_x_min, 5, 0.2);
  EXPECT_NEAR(p.plot_x_max, 30, 0.2);
  EXPECT_EQ(p.plot_x_min, p.plot_y_min);
  EXPECT_EQ(p.plot_x_max, p.plot_y_max);
}

TEST_F(drawing, MovesWriteTheCoordinatesInTheStatusFieldsOfTheLayout) {
  auto& p = vexmira_params;
  load(1, {0, 100}, {0, 1000});
  dr::dessin();
  float x = 0, y = 0;
  dr::get_coord_pixel("X", 50, x);
  dr::get_coord_pixel("Y", 500, y);
  kit::rw::mouse_event m;
  m.event = kit::rw::mouse_move, m.win = main_win(), m.x1 = px(x), m.y1 = py(y);
  dr::mouse_zoom(m);
  EXPECT_EQ(kit::gui::status_text(main_win(), 5).substr(0, 4), "X = ");
  EXPECT_NE(kit::gui::status_text(main_win(), 5).find("50."), std::string::npos);
  EXPECT_EQ(kit::gui::status_text(main_win(), 6).substr(0, 4), "Y = ");
  // The other status bar layout keeps the coordinates in fields 2 and 3 instead of 5 and 6. The
  // same move is sent again to show that the fields are chosen at each event.
  vx::new_status();
  vx::show_status_bar();
  dr::mouse_zoom(m);
  EXPECT_EQ(kit::gui::status_text(main_win(), 2).substr(0, 4), "X = ");
  EXPECT_EQ(kit::gui::status_text(main_win(), 3).substr(0, 4), "Y = ");
  (void)p;
}

TEST_F(drawing, ThePersonDragsABoxWithTheMouse) {
  auto& p = vexmira_params;
  load(1, ramp(101, 0, 1), ramp(101, 0, 10));
  dr::dessin();
  float l = 0, r = 0, t = 0, b = 0;
  dr::get_coord_pixel("X", 30, l);
  dr::get_coord_pixel("X", 60, r);
  dr::get_coord_pixel("Y", 900, t);
  dr::get_coord_pixel("Y", 200, b);
  // These calls only queue the steps, which are played once the loop runs. The quit after the drag
  // ends the loop, without which the test would not return.
  s.drag(main_win(), px(l), py(t), px(r), py(b)).then([] { kit::rw::quit(); }).expose(main_win());
  kit::rw::loop();
  EXPECT_EQ(p.keep_plot_limits, 1);
  EXPECT_NEAR(p.plot_x_min, 30, 1.0);
  EXPECT_NEAR(p.plot_x_max, 60, 1.0);
}

// A box dragged over a large pattern: the zoomed picture is the one the
// same window draws again, and the one drawn where the points are walked
// one by one (an excluded region beyond the data, or two points beyond the
// box out of order, so X no longer rises): pixels and display lists.
struct zoom_case {
  const char* what;
  int marker;
  float size;
  int style, hidden_parts;
};
class zoom_picture : public drawing, public ::testing::WithParamInterface<zoom_case> {};

TEST_P(zoom_picture, IsTheSameDrawnAgainOrPointByPoint) {
  auto& p = vexmira_params;
  const zoom_case& r = GetParam();
  constexpr int n = 150000;
  // The store of the fixture is made for 4000 points, so it is made anew for 150000 before load
  // writes to it.
  vexmira_test::small_store(6, n, 6);
  std::vector<float> xs = ramp(n, 5, 0.0004f), ys(n);
  // X runs from 5 to just under 65, so the box 20 .. 40 holds about 50000 points, and Y passes it
  // above and below. The product i * 7919 reaches about 1.19e9 and still fits an int; beyond some
  // 271000 points it would overflow.
  for (int i = 0; i < n; ++i)
    ys[static_cast<std::size_t>(i)] =
        200 + 80 * std::sin(0.9f * xs[static_cast<std::size_t>(i)]) + static_cast<float>((i * 7919) % 97);
  load(1, xs, ys, r.marker, r.size, r.style, 16711680);
  p.plot_hidden_parts = r.hidden_parts;
  dr::dessin();
  float l = 0, rt = 0, t = 0, b = 0;
  dr::get_coord_pixel("X", 20, l);
  dr::get_coord_pixel("X", 40, rt);
  dr::get_coord_pixel("Y", 330, t);
  dr::get_coord_pixel("Y", 150, b);
  s.drag(main_win(), px(l), py(t), px(rt), py(b)).then([] { kit::rw::quit(); }).expose(main_win());
  kit::rw::loop();
  ASSERT_EQ(p.keep_plot_limits, 1);
  const d::image zoomed = d::pixels(d::window(main_win()));
  // A copy and not a reference, because the drawings below record over the window's list. The
  // picture is copied for the same reason.
  const d::display_list zoomed_list = list();
  // Makes sure the curve is in the zoomed list at all; otherwise two empty plots would compare
  // equal below.
  EXPECT_FALSE(of_colour(r.style == 0 ? d::prim_kind::polygon : d::prim_kind::polyline, 16711680).empty());
  auto same = [&](const char* how) {
    const d::image again = d::pixels(d::window(main_win()));
    EXPECT_EQ(again.pixels, zoomed.pixels) << how;
    EXPECT_TRUE(list().items == zoomed_list.items) << how;
  };
  dr::dessin();
  same("drawn again");
  p.nb_excluded_regions = 1;
  // The data end near X = 65, so no point is excluded, and any difference can come only from the
  // way the points are walked.
  p.angle_min_zone_exclue(1) = 500, p.angle_max_zone_exclue(1) = 600;
  dr::dessin();
  same("an excluded region beyond the data");
  p.nb_excluded_regions = 0;
  // Exchanges the last two points, both near X = 65 and far right of the box. The order breaks,
  // but nothing inside the window changes.
  std::swap(p.X(n - 1, 1), p.X(n, 1));
  dr::dessin();
  same("X out of order beyond the box");
}
INSTANTIATE_TEST_SUITE_P(drawing, zoom_picture,
                         ::testing::Values(zoom_case{"open circles and a line", 4, 1.5f, 1, 1},
                                           zoom_case{"a line alone", 0, 0, 1, 1},
                                           zoom_case{"filled circles alone", 5, 2, 0, 1},
                                           zoom_case{"open squares and a line, hidden parts masked", 6, 1, 1, 0}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The window shows the plot it holds on every expose: the plot is drawn
// again only when the window's size is no longer the one it was drawn at.
TEST_F(drawing, AnExposeAtTheSameSizeKeepsThePictureAndAResizeRedraws) {
  load(1, ramp(101, 0, 1), ramp(101, 0, 10));
  vx::plot_on_screen();
  dr::dessin();
  d::select(d::window(main_win()));
  // This text is not part of the plot, so it serves as a mark: it survives as long as nobody
  // redraws and is gone after a dessin.
  d::text({0.5, 0.05}, "drawn over the plot");
  const std::size_t items = list().items.size();
  s.expose(main_win())
      .then([items] {
        EXPECT_EQ(list().items.size(), items);
        EXPECT_TRUE(list().has_text("drawn over the plot"));
      })
      .resize(main_win(), 640, 480)  // then its expose, as the window system sends it
      .expose(main_win())
      .then([] {
        EXPECT_FALSE(list().has_text("drawn over the plot"));
        ASSERT_FALSE(list().items.empty());
        EXPECT_EQ(list().items.front().kind, d::prim_kind::clear);
        const d::size sz = d::target_size(d::window(main_win()));
        // The first item of a redraw clears the whole window, and its far corner must be at the
        // new size. A plot redrawn at the old size would fail here.
        EXPECT_EQ(list().items.front().device[1], (d::point{static_cast<double>(sz.width), static_cast<double>(sz.height)}));
        EXPECT_FALSE(list().lines_of(255).empty());
        kit::rw::quit();
      })
      .expose(main_win());
  kit::rw::loop();
  // The checks sit inside the script's steps, so the test has to make sure that all of them were
  // played; a loop that ended early would skip them without a sound.
  EXPECT_TRUE(s.done());
}

TEST_F(drawing, TheMarkedTextOfAWindowGoesToTheClipboard) {
  kit::rw::window_spec w;
  w.title = "list";
  const int win = kit::rw::create_window(w);
  kit::rw::write_scroll_line(win, "h k l  2theta");
  kit::rw::write_scroll_line(win, "1 1 1  28.44");
  s.mark_text(win, 0, 5).then([win] {
    // Handling the mark copies the marked text, here the first five characters of the first line,
    // to the clipboard and then removes the mark from the window, as the last check shows.
    dr::drag_proc(kit::rw::mouse_text_mark, 0, 0, win);
    kit::rw::quit();
  }).expose(0);
  kit::rw::loop();
  EXPECT_EQ(kit::rw::clipboard_text(), "h k l");
  EXPECT_EQ(kit::rw::marked_text(win), "");
}

}  // namespace
