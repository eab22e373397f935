// The automatic peak and background search of one profile (the window, the
// result files, the failures) and the two detection commands with their
// dialogs through the main window.
#include <cmath>

#include "plotter/orbst_graphics.h"
#include "plotter/orbst_peaks.h"
#include "plotter_classic/treatment/peak_search.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
auto& g = orbst_param_global;

// One Gaussian to add to a pattern: centre and sigma in x units, height counted above the sloping
// base, so the expected intensity is base plus height.
struct peak {
  double at, height, sigma;
};

// A profile of Gaussian peaks on a slope: x = x0 + k step.
typebas pattern(int n, double x0, double step, const std::vector<peak>& peaks, double base = 100, double slope = -0.1) {
  typebas b;
  b.npts = n;
  b.x.resize(n);
  b.y.resize(n);
  for (int k = 0; k < n; ++k) {
    // Each x comes from k, not from a running sum, so rounding does not build up and the tests can
    // work out which points lie in a window.
    const double x = x0 + step * k;
    double y = base + slope * (x - x0);
    for (const peak& p : peaks) y += p.height * std::exp(-0.5 * (x - p.at) * (x - p.at) / (p.sigma * p.sigma));
    b.x[k] = static_cast<float>(x);
    b.y[k] = static_cast<float>(y);
  }
  b.file_name = "/data/si.dat";
  b.format_id = "  0  - Free format";
  b.scat_var = "2theta";
  return b;
}

// A decaying background without any peak: d1 < 0 everywhere.
typebas decay(int n) {
  typebas b = pattern(n, 10, 0.1, {});
  // Overwrites the default slope: 1000 at x = 10, falling to about 6.8 at x = 49.9 when n is 400.
  for (int k = 0; k < n; ++k) b.y[k] = static_cast<float>(1000 * std::exp(-(b.x[k] - 10) / 8.0));
  return b;
}

// Calls the search directly, without the window or dialogs; the result comes back in a pkb_list
// and in a file in the working directory.
class peaks : public plotter_test {
 protected:
  void SetUp() override {
    plotter_test::SetUp();
    // search_points is global and holds thresholds, passes and the last error, so without this
    // reset a test would inherit what an earlier one had set.
    search_points = search_settings{};
  }
};

TEST_F(peaks, three_peaks_found_and_their_file_written) {
  const typebas b = pattern(1000, 10, 0.05, {{20, 1000, 0.1}, {30, 500, 0.12}, {45, 2000, 0.1}});
  pkb_list r;
  // The blank mode word asks for peaks. Points run from 10 to 59.95, so the window 10 to 60 takes
  // in the whole profile.
  automatic_pkb_search(b, 10, 60, " ", r);
  ASSERT_FALSE(search_points.search_error) << search_points.search_error_message.view();
  ASSERT_EQ(r.n, 3);
  const double at[] = {20, 30, 45}, height[] = {1000, 500, 2000};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r.x[k], at[k], 0.05) << k;   // within one step
    // The slope under each peak: 99 at 20, 98 at 30 and 96.5 at 45. The returned intensity
    // includes this base, it is not the net height.
    const double base = 100 - 0.1 * (at[k] - 10);
    EXPECT_NEAR(r.y[k], base + height[k], 0.02 * height[k]) << k;
    EXPECT_NEAR(r.bkg[k], base, 2.0) << k;
  }
  const auto lines = read_lines("peak.aps");
  // Three header lines and one line a peak, so lines[4] below is the second peak, r.x[1].
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "! Data file: /data/si.dat");
  EXPECT_EQ(lines[1], "! Format:      0  - Free format");
  EXPECT_EQ(lines[2], "! peak_position   peak_intensity   background");
  char want[64];
  std::snprintf(want, sizeof want, "%15.5f%15.5f%15.5f", r.x[1], r.y[1], r.bkg[1]);
  EXPECT_EQ(lines[4], want);
  EXPECT_FALSE(fs::exists("background.xy"));
}

TEST_F(peaks, the_window_limits_the_points_searched) {
  const typebas b = pattern(1000, 10, 0.05, {{20, 1000, 0.1}, {30, 500, 0.12}, {45, 2000, 0.1}});
  pkb_list r;
  // The limits are x values, not point indices; the peak at 20 falls outside and the results start
  // at index 0 with the peak at 30.
  automatic_pkb_search(b, 25, 50, " ", r);
  ASSERT_FALSE(search_points.search_error);
  ASSERT_EQ(r.n, 2);
  EXPECT_NEAR(r.x[0], 30, 0.05);
  EXPECT_NEAR(r.x[1], 45, 0.05);
}

TEST_F(peaks, background_mode_writes_its_file_and_keeps_bkg) {
  const typebas b = pattern(900, 10, 0.05, {{20, 1000, 0.1}});
  pkb_list r;
  // A marker value: the background search fills x and y, and must leave bkg as the caller had it.
  r.bkg = {7.0f};
  // The mode word is padded with blanks here and is still recognised; the limits may reach past
  // the data on both sides.
  automatic_pkb_search(b, 0, 100, "background      ", r);
  ASSERT_FALSE(search_points.search_error);
  // At most trunc(sqrt(900)) = 30 points, on the slope.
  ASSERT_GE(r.n, 2);
  EXPECT_LE(r.n, 30);
  for (int k = 0; k < r.n; ++k) EXPECT_NEAR(r.y[k], 100 - 0.1 * (r.x[k] - 10), 0.5) << k;
  ASSERT_EQ(r.bkg.size(), 1u);
  EXPECT_EQ(r.bkg[0], 7.0f);
  const auto lines = read_lines("background.xy");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(3 + r.n));
  EXPECT_EQ(lines[2], "! position      background_value");
  // Two columns of 15 characters, the same width as the three columns of the peak file.
  EXPECT_EQ(lines[3].size(), 30u);
  EXPECT_FALSE(fs::exists("peak.aps"));
}

TEST_F(peaks, failures_leave_the_result_and_the_next_search_starts_clear) {
  const std::string few = " The number of determined background points is too low, peak search impossible!";
  struct row {
    const char* what;
    typebas b;
    float lo, hi;
  };
  const typebas flat = pattern(100, 10, 0.1, {}, 0, 0);
  // Each row leads to the same message. In "three points" the step of 0.1 puts 10, 10.1 and 10.2
  // below the limit 10.25, one point short of the minimum of four.
  const std::vector<row> rows = {
      {"flat window", flat, 0, 100},
      {"three points", pattern(100, 10, 0.1, {{12, 100, 0.3}}), 10, 10.25f},
      {"window beyond the data", pattern(100, 10, 0.1, {{12, 100, 0.3}}), 30, 40},
      {"window below the data", pattern(100, 10, 0.1, {{12, 100, 0.3}}), 0, 5},
      {"empty profile", typebas{}, 0, 100},
  };
  for (const row& c : rows) {
    pkb_list r;
    // Marker count: a failed search must return without touching the caller's result.
    r.n = 9;
    automatic_pkb_search(c.b, c.lo, c.hi, " ", r);
    EXPECT_TRUE(search_points.search_error) << c.what;
    EXPECT_EQ(std::string(search_points.search_error_message.trimmed()), few) << c.what;
    // The message is a fixed-length text of 120 characters filled up with blanks, which is why the
    // comparisons trim it first.
    EXPECT_EQ(search_points.search_error_message.view().size(), 120u);
    EXPECT_EQ(r.n, 9) << c.what;
  }
  // The flat window's limit is 0 (a spline through zeros is exactly 0).
  const typebas zero = pattern(100, 10, 0.1, {}, 0, 0);
  pkb_list z;
  automatic_pkb_search(zero, 0, 100, "background", z);
  EXPECT_EQ(std::string(search_points.search_error_message.trimmed()), few);
  // A decay without peaks: background found, no peak candidate.
  pkb_list r;
  automatic_pkb_search(decay(400), 0, 100, " ", r);
  EXPECT_TRUE(search_points.search_error);
  EXPECT_EQ(std::string(search_points.search_error_message.trimmed()), " ! No peak detected !");
  // A good search straight after a failed one: both the flag and the message must be cleared, or
  // the old failure would be reported again.
  automatic_pkb_search(pattern(400, 10, 0.1, {{25, 500, 0.2}}), 0, 100, " ", r);
  EXPECT_FALSE(search_points.search_error);
  EXPECT_TRUE(search_points.search_error_message.blank());
  EXPECT_EQ(r.n, 1);
}

TEST_F(peaks, a_window_of_four_points_is_searched) {
  // The core refuses fewer than its minimum; this plotter's minimum is 4.
  const float x[] = {1, 2, 3, 4}, y[] = {5, 1, 9, 2};
  vexmira::peak_search::parameters p;
  EXPECT_EQ(vexmira::peak_search::search(x, y, 4, p, true).status, vexmira::peak_search::outcome::too_few_points);
  p.minimum_window = 4;
  // Rules out the refusal for size alone; four points may still end with another outcome.
  EXPECT_NE(vexmira::peak_search::search(x, y, 4, p, true).status, vexmira::peak_search::outcome::too_few_points);
  // A setting below the core's own floor does not help: three points are refused even when the
  // minimum asked for is 2.
  p.minimum_window = 2;
  EXPECT_EQ(vexmira::peak_search::search(x, y, 3, p, true).status, vexmira::peak_search::outcome::too_few_points);
}

TEST_F(peaks, peaks_all_lost_to_the_intensity_check_give_an_empty_result) {
  // One peak left of every background point: its background is -1.
  const typebas b = pattern(100, 10, 0.1, {{10.3, 500, 0.1}}, 100, -1.0);
  pkb_list r;
  // Unlike a failure, which keeps the old count, this search succeeds and must replace the 4 with
  // 0, without writing a file.
  r.n = 4;
  automatic_pkb_search(b, 0, 100, " ", r);
  EXPECT_FALSE(search_points.search_error) << search_points.search_error_message.view();
  EXPECT_EQ(r.n, 0);
  EXPECT_FALSE(fs::exists("peak.aps"));
}

TEST_F(peaks, an_unwritable_result_file_is_a_failure) {
  // A directory holding the name makes opening the file fail whatever rights the user running the
  // test has.
  fs::create_directory("peak.aps");
  const typebas b = pattern(400, 10, 0.1, {{25, 500, 0.2}});
  pkb_list r;
  automatic_pkb_search(b, 0, 100, " ", r);
  EXPECT_TRUE(search_points.search_error);
  EXPECT_EQ(std::string(search_points.search_error_message.trimmed()),
            " Problem opening the 'peak.aps' file: please check the file properties.");
  // The peak at 25 is not handed over when its file cannot be written.
  EXPECT_EQ(r.n, 0);
  fs::create_directory("background.xy");
  automatic_pkb_search(b, 0, 100, "background", r);
  EXPECT_EQ(std::string(search_points.search_error_message.trimmed()), " Problem opening the 'background.xy' file");
}

// The commands: dialogs, settings kept, profile 1 only, the window shown, limits.
class detection : public peaks {
 protected:
  // Puts the given profile first and a flat one with the same x grid second; the flat one has no
  // peaks, so any found come from profile 1. The profile needs at least two points, as the step is
  // taken from them.
  void ready(const typebas& first, float lo, float hi) {
    open_window();
    init_val();
    set_mode_none();
    g.bas[0] = first;
    g.add[0].file_name = "si.dat";
    g.add[0].profile_type = "DATA";
    g.bas[1] = pattern(first.npts, first.x.front(), first.x[1] - first.x[0], {}, 10, 0);
    g.add[1].file_name = "flat.dat";
    g.add[1].profile_type = "DATA";
    g.number_of_profiles = 2;
    plot_remake();
    // Set after the plot is remade, so that the commands search exactly this range.
    win_xmin = lo;
    win_xmax = hi;
  }
};

TEST_F(detection, peak_command_fills_the_list_and_keeps_the_settings) {
  script s;
  ready(pattern(1000, 10, 0.05, {{20, 1000, 0.1}, {30, 500, 0.12}, {45, 2000, 0.1}}), 25, 60);
  // Marker count, to show that leaving the dialog with button 2 changes nothing.
  g.peak_list_count = 5;
  s.command(40096).command(40092)
      .then([] {
        EXPECT_EQ(gui::get_text(148, 1356), "0.0200");
        EXPECT_EQ(gui::get_text(148, 1357), "2.0000");
        EXPECT_EQ(gui::get_text(148, 1358), "0.0500");
        EXPECT_EQ(gui::get_integer(148, 1359).value_or(0), 3);
        EXPECT_EQ(gui::get_radio(148, 1020), 1020);
      })
      .button(148, 2);
  s.then([] {
    EXPECT_EQ(g.peak_list_count, 5);
    EXPECT_FALSE(gui::dialog_loaded(148));
  });
  // Radio 1022, the third of the group starting at 1020, is stored as peak type 3.
  s.command(40092).type(148, 1356, "0.05").type(148, 1359, "2").radio(148, 1022).button(148, 1);
  s.then([] {
    EXPECT_FLOAT_EQ(search_points.peak_threshold, 0.05f);
    EXPECT_EQ(search_points.iterations, 2);
    EXPECT_EQ(search_points.peak_type, 3);
    // Profile 1 over the window 25..60: the peaks at 30 and 45.
    ASSERT_EQ(g.peak_list_count, 2);
    EXPECT_NEAR(g.peak_list[0].x, 30, 0.05);
    EXPECT_NEAR(g.peak_list[1].x, 45, 0.05);
    EXPECT_NEAR(g.peak_list[1].bgr, 100 - 0.1 * 35, 2);
  });
  s.command(40092).then([] { EXPECT_EQ(gui::get_radio(148, 1020), 1022); }).button(148, 2);
  run_to_exit(s);
  EXPECT_EQ(s.boxes().size(), 1u);   // the Exit question
}

TEST_F(detection, failures_are_shown_and_leave_the_list) {
  script s;
  ready(decay(400), 0, 100);
  g.peak_list_count = 2;
  g.background_list_count = 3;
  s.command(40096).command(40092).button(148, 1).answer(1, " ! No peak detected !");
  s.then([] {
    EXPECT_EQ(g.peak_list_count, 2);
    // Swapped while the script runs, after the first message is answered, so the background
    // command that follows meets an all-zero profile.
    g.bas[0] = pattern(100, 10, 0.1, {}, 0, 0);
  });
  s.command(40097).command(40138).command(40159).button(149, 1).answer(1, " The number of determined background points is too low, peak search impossible!");
  s.then([] { EXPECT_EQ(g.background_list_count, 3); });
  s.command(40159).button(149, 2);
  run_to_exit(s);
  // The two failure messages and the Exit question; leaving dialog 149 with button 2 adds none.
  EXPECT_EQ(s.boxes().size(), 3u);
}

TEST_F(detection, background_command_fills_its_list) {
  script s;
  ready(pattern(900, 10, 0.05, {{20, 1000, 0.1}}), 0, 100);
  s.command(40138).command(40159)
      .then([] {
        EXPECT_EQ(gui::get_text(149, 1358), "0.0500");
        EXPECT_EQ(gui::get_integer(149, 1359).value_or(0), 3);
      })
      .type(149, 1358, "0.1")
      .type(149, 1359, "2")
      .button(149, 1);
  s.then([] {
    EXPECT_FLOAT_EQ(search_points.bkg_threshold, 0.1f);
    EXPECT_EQ(search_points.iterations, 2);
    EXPECT_GE(g.background_list_count, 2);
    // The same bound as in the direct search: trunc(sqrt(900)) = 30.
    EXPECT_LE(g.background_list_count, 30);
    for (int k = 0; k < g.background_list_count; ++k)
      EXPECT_NEAR(g.background_list[k].y, 100 - 0.1 * (g.background_list[k].x - 10), 0.5);
  });
  run_to_exit(s);
}

// 200 peaks are taken, 201 refused with the old list kept.
TEST_F(detection, at_most_two_hundred_peaks) {
  // The search itself has no limit at 200 and returns both counts; the refusal belongs to the
  // command tested below.
  for (const int count : {200, 201}) {
    std::vector<peak> ps;
    // Centres lie 0.5 apart, over twelve sigmas, so neighbours do not merge. With 201 peaks the
    // last is at 111 and the data end at 111.49.
    for (int k = 0; k < count; ++k) ps.push_back({11 + 0.5 * k, 1000, 0.04});
    const typebas b = pattern(count * 50 + 100, 10, 0.01, ps, 100, 0);
    pkb_list r;
    automatic_pkb_search(b, 0, 1000, " ", r);
    ASSERT_EQ(r.n, count) << search_points.search_error_message.view();
  }
  script s;
  std::vector<peak> ps;
  for (int k = 0; k < 201; ++k) ps.push_back({11 + 0.5 * k, 1000, 0.04});
  ready(pattern(201 * 50 + 100, 10, 0.01, ps, 100, 0), 0, 1000);
  g.peak_list_count = 1;
  s.command(40096).command(40092).button(148, 1).answer(1, "Max num. peaks");
  s.then([] {
    EXPECT_EQ(g.peak_list_count, 1);
    // Cut to 10100 points, the data end at 110.99, just before the last centre at 111, which
    // leaves 200 peaks. npts, x and y must be shortened together.
    g.bas[0].npts = 200 * 50 + 100;
    g.bas[0].x.resize(200 * 50 + 100);
    g.bas[0].y.resize(200 * 50 + 100);
  });
  s.command(40092).button(148, 1);
  s.then([] { EXPECT_EQ(g.peak_list_count, 200); });
  run_to_exit(s);
}

}  // namespace
