// The reflection texts over the plot, bragg.hkl and the reflection positions
// list, on a profile store filled here, and the menu commands that show them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace dr = vexmira::drawing;
namespace ref = vexmira::readers::ref;
using vexmira::vexmira_params;

namespace {

// One reflection as the tests write it. The label is a borrowed pointer, so its text must live at
// least until reflections() has run.
struct refl {
  float x;
  int phase, wave, kvec;
  const char* label;
};

// Fills the store as a profile plot: patterns 1 and 2 hold two curves, pattern 4 holds the
// reflection positions, and H_ref holds the details of each reflection under the same index as its
// point in pattern 4. The tests change switches or axes in vexmira_params and compare the texts
// and lists that the drawing code builds from them.
class reflection_texts : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    vexmira_test::small_store(6, 50, 1);
    auto& p = vexmira_params;
    // Room for 50 reflections, which is the upper limit for a list given to reflections().
    p.H_ref.allocate(50);
    p.nb_patterns = p.nb_patterns_shown = 4;
    p.fmt_prf = p.profile_plot = 1;
    p.nb_phases = 2;
    // Pattern 1 and 2 from 10 to 20 by 1; the frame maps 10..20 to 0.1..0.9
    // and Y 0..1000 to 0.9..0.1.
    p.nombre_de_points(1) = p.nombre_de_points(2) = 11;
    // Curve 2 lies 50 above curve 1 at every point, so the higher of the two is known in advance:
    // at X 13, point 4, they are 400 and 450.
    for (int i = 1; i <= 11; ++i) {
      p.X(i, 1) = p.X(i, 2) = 9.0f + static_cast<float>(i);
      p.Y(i, 1) = 100.0f * static_cast<float>(i);
      p.Y(i, 2) = 100.0f * static_cast<float>(i) + 50.0f;
    }
    p.frame_left = 0.1f, p.frame_right = 0.9f, p.frame_top = 0.1f, p.frame_bottom = 0.9f;
    // The scales are frame size over axis range: 0.8 / 10 = 0.08 in x and 0.8 / 1000 = 0.0008 in
    // y. A test that moves an axis end has to change the scale with it.
    p.axis_x_origin = 10, p.axis_x_end = 20, p.x_scale = 0.08f;
    p.axis_ymin = 0, p.y_scale = 0.0008f;
    p.display_indices.fill(1);
    p.display_position.fill(0);
    p.write_indices_reflexion = 1;
    p.write_positions = 0;
    p.vecteur_k(1, 12) = "[ k12 = (1/3 1/3 0)]";
  }
  // Replaces the current list by resetting the length of pattern 4; older entries past the new end
  // stay in the arrays but are no longer counted. Wave 2 gets the wavelength 1.5444, any other
  // value 1.5406.
  static void reflections(const std::vector<refl>& list) {
    auto& p = vexmira_params;
    p.nombre_de_points(4) = static_cast<int>(list.size());
    for (std::size_t j = 0; j < list.size(); ++j) {
      const int i = static_cast<int>(j) + 1;
      p.X(i, 4) = list[j].x;
      auto& h = p.H_ref(i);
      ref::phase_number(h) = list[j].phase;
      ref::wave_id(h) = list[j].wave;
      ref::kvec_number(h) = list[j].kvec;
      ref::wavelength(h) = list[j].wave == 2 ? 1.5444f : 1.5406f;
      h.label = list[j].label;
    }
  }
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& t : dr::reflection_texts()) out.push_back(t.text);
    return out;
  }
};

TEST_F(reflection_texts, LabelsArePlacedOverTheHigherCurve) {
  reflections({{12.5f, 1, 1, 0, "(  1  1  1)"}, {25.0f, 1, 1, 0, "(  9  9  9)"}, {20.5f, 1, 1, 0, "(  2  0  0)"}});
  const auto t = dr::reflection_texts();
  ASSERT_EQ(t.size(), 1u);  // 25 and 20.5 lie right of the frame
  EXPECT_EQ(t[0].text, "(  1  1  1)");
  // x over 12.5; the curve after it is point 13 (X 13): max(400, 450).
  EXPECT_FLOAT_EQ(t[0].x, 0.1f + 2.5f * 0.08f - 0.01f);
  EXPECT_FLOAT_EQ(t[0].y, 0.9f - 450.0f * 0.0008f - 0.025f);
  auto& p = vexmira_params;
  // A curve above the frame: the text at 1.2 times the frame's top.
  p.Y(4, 2) = 5000;
  const auto high = dr::reflection_texts();
  ASSERT_EQ(high.size(), 1u);
  EXPECT_FLOAT_EQ(high[0].y, 0.1f * 1.2f - 0.025f);
  // Beyond the last observed point the height is the last point's.
  p.axis_x_end = 30, p.x_scale = 0.04f, p.frame_right = 0.9f;
  reflections({{19.5f, 1, 1, 0, "a"}, {19.9f, 1, 1, 0, "b"}});
  p.nombre_de_points(1) = p.nombre_de_points(2) = 10;  // the last X is 19
  // At the old scale the last point, 1050, would reach 0.9 - 0.84 = 0.06, above the frame top, and
  // the limit tested before would hide the result. Halved, it gives 0.9 - 0.42 = 0.48, less 0.025.
  p.y_scale = 0.0004f;
  const auto last = dr::reflection_texts();
  ASSERT_EQ(last.size(), 2u);
  EXPECT_FLOAT_EQ(last[1].y, 0.9f - 1050.0f * 0.0004f - 0.025f);
}

// Labels and positions are the switches for the whole plot, indices and shown_positions those of
// phases 1 and 2. A part of a text appears only when both its plot switch and its phase switch are
// on.
struct text_case {
  const char* what;
  std::vector<refl> list;
  int labels, positions;
  std::vector<int> indices, shown_positions;  // phases 1, 2
  std::vector<std::string> texts;
};

TEST_F(reflection_texts, TextsFollowTheSwitchesOfEachPhase) {
  // The blanks in the expected texts count. A position alone takes 12 characters; with labels on
  // for the plot it has two more blanks in front, even where its own phase shows no label, as for
  // 14.0000 in the third case.
  const text_case cases[] = {
      {"two phases at one position: one text",
       {{12.0f, 1, 1, 0, "(  1  0  0)"}, {12.000001f, 2, 1, 0, "(  2  2  0)"}, {13.0f, 1, 1, 0, "(  1  1  0)"}},
       1, 0, {1, 1}, {0, 0}, {"(  1  0  0)  (  2  2  0)", "(  1  1  0)"}},
      {"the second wavelength is never written",
       {{12.0f, 1, 1, 0, "(  1  0  0)"}, {12.1f, 1, 2, 0, "(  1  0  0)"}}, 1, 1, {1, 1}, {1, 1},
       {"(  1  0  0)       12.0000"}},
      {"phase 2 with positions only",
       {{12.0f, 1, 1, 0, "(  1  0  0)"}, {14.0f, 2, 1, 0, "(  3  1  1)"}}, 1, 1, {1, 0}, {0, 1},
       {"(  1  0  0)", "       14.0000"}},
      {"phase 2 with both off is passed over",
       {{12.0f, 1, 1, 0, "(  1  0  0)"}, {14.0f, 2, 1, 0, "(  3  1  1)"}}, 1, 0, {1, 0}, {0, 0}, {"(  1  0  0)"}},
      {"a satellite of vector 12", {{12.0f, 1, 1, 12, "(  1  0  0)"}}, 1, 0, {1, 1}, {0, 0}, {"(  1  0  0) + k12"}},
      {"positions alone", {{12.0f, 1, 1, 0, "(  1  0  0)"}}, 0, 1, {1, 1}, {1, 1}, {"     12.0000"}},
      // a merged reflection hidden by its phase still counts in the skip
      {"a hidden phase at the same position",
       {{12.0f, 1, 1, 0, "(  1  0  0)"}, {12.0f, 2, 1, 0, "(  2  0  0)"}, {15.0f, 1, 1, 0, "(  3  0  0)"}}, 1, 0, {1, 0},
       {0, 0}, {"(  1  0  0)", "(  3  0  0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = vexmira_params;
    // Each case replaces the list and sets both plot switches and the switches of both phases, so
    // the order of the cases does not matter.
    reflections(c.list);
    p.write_indices_reflexion = c.labels;
    p.write_positions = c.positions;
    for (int k = 1; k <= 2; ++k) {
      p.display_indices(k) = c.indices[static_cast<std::size_t>(k - 1)];
      p.display_position(k) = c.shown_positions[static_cast<std::size_t>(k - 1)];
    }
    EXPECT_EQ(texts(), c.texts);
  }
}

TEST_F(reflection_texts, AnExcludedReflectionIsNeitherWrittenNorListed) {
  auto& p = vexmira_params;
  reflections({{12.0f, 1, 1, 0, "(  1  0  0)"}, {14.0f, 1, 1, 0, "(  1  1  0)"}});
  p.nb_excluded_regions = 1;
  // The region 13.5 to 14.5 holds only the second reflection, at 14. The same exclusion must act
  // on the plot texts and on the bragg.hkl lines.
  p.angle_min_zone_exclue(1) = 13.5f;
  p.angle_max_zone_exclue(1) = 14.5f;
  EXPECT_EQ(texts(), std::vector<std::string>{"(  1  0  0)"});
  EXPECT_EQ(dr::bragg_hkl_lines().size(), 1u);
}

// The grouping by a sorted index equals the quadratic comparison of every
// later reflection (as the skip counter uses it), on many positions with ties.
TEST_F(reflection_texts, GroupingEqualsThePairwiseBuild) {
  auto& p = vexmira_params;
  std::vector<refl> list;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same list on every
  // run.
  unsigned seed = 7;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  // Sized before the loop because the list keeps c_str() pointers into these strings; growing the
  // vector later could move them and leave the pointers dangling.
  std::vector<std::string> labels(400);
  for (int i = 0; i < 40; ++i) {
    labels[static_cast<std::size_t>(i)] = "r" + std::to_string(i);
    list.push_back({10.0f + static_cast<float>(next() % 20) * 0.5f, static_cast<int>(next() % 2) + 1, 1, 0,
                    labels[static_cast<std::size_t>(i)].c_str()});
  }
  reflections(list);
  p.display_indices(2) = 0;
  // The pairwise build, written from the rule.
  std::vector<std::string> expected;
  int skip = 0;
  const int n = static_cast<int>(list.size());
  for (int i = 0; i < n; ++i) {
    if (list[static_cast<std::size_t>(i)].phase == 2) continue;  // labels and positions off
    if (skip > 0) {
      --skip;
      continue;
    }
    std::string label = list[static_cast<std::size_t>(i)].label;
    for (int j = i + 1; j < n; ++j)
      if (std::fabs(list[static_cast<std::size_t>(j)].x - list[static_cast<std::size_t>(i)].x) < 1e-5f &&
          list[static_cast<std::size_t>(j)].phase == 1) {
        label += "  " + std::string(list[static_cast<std::size_t>(j)].label);
        ++skip;
      }
    expected.push_back(label);
  }
  EXPECT_EQ(texts(), expected);
}

TEST_F(reflection_texts, BraggHklHasItsFixedColumns) {
  auto& p = vexmira_params;
  reflections({{12.0f, 1, 1, 0, "(  1  0  0)"}, {13.25f, 1, 1, 12, "(  1  1  0) and a very long tail"},
               {19999.0f, 2, 1, 0, "x"}});
  p.axis_x_end = 1.0e6f;
  // With four decimals this number needs 14 characters, and the field has 12, so asterisks fill
  // it. The axis end is raised past it because a reflection outside the axis range is left out.
  p.X(3, 4) = 123456789.0f;  // too wide for F12.4
  p.axis_x_end = 2.0e8f;
  const auto lines = dr::bragg_hkl_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "      1      12.0000   (  1  0  0)               1");
  // The label column is 24 characters wide and cuts a longer label; the phase follows in three
  // columns. The text of the propagation vector is added only for a reflection that has a vector
  // number, here 12.
  EXPECT_EQ(lines[1], "      2      13.2500   (  1  1  0) and a very l  1    [ k12 = (1/3 1/3 0)]");
  EXPECT_EQ(lines[2], "      3 ************   x                         2");
}

TEST_F(reflection_texts, SingleCrystalBraggHklAndRefusedPositionList) {
  auto& p = vexmira_params;
  p.single_crystal_prf = 1;
  p.plot_flipping = 1;
  p.nombre_de_points(1) = 1;
  p.X(1, 1) = 1;
  // In single crystal mode the line takes its three numbers from the first point: X of pattern 1,
  // then Y of patterns 1 and 2.
  p.Y(1, 1) = 1.25f;
  p.Y(1, 2) = 1.5f;
  p.H_ref(1).label = "(  1  0  0)";
  ref::phase_number(p.H_ref(1)) = 1;
  // Moves the start of the axis from 10 to 0, so that X = 1 lies within the plotted range.
  p.axis_x_origin = 0;
  EXPECT_EQ(dr::bragg_hkl_lines(), std::vector<std::string>{"        1.0000       1.2500       1.5000   (  1  0  0)               1"});
  // Starts as false so that true can only come from the call; the next test starts it as true for
  // the opposite reason. A refusal still returns two lines.
  bool refused = false;
  s.answer(1, "! Option not available with single crystal data !");
  const auto lines = dr::reflection_position_lines(refused);
  EXPECT_TRUE(refused);
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_TRUE(s.done());
}

TEST_F(reflection_texts, PositionListsGiveDQSinThetaOverLambda) {
  auto& p = vexmira_params;
  p.longueur_d_onde.fill(1.5406f);
  p.trace_pattern.fill(1);
  p.current_pattern = 1;
  reflections({{12.0f, 1, 1, 0, "a"}, {15.5f, 1, 2, 0, "b"}});
  bool refused = true;
  const auto lines = dr::reflection_position_lines(refused);
  EXPECT_FALSE(refused);
  ASSERT_EQ(lines.size(), 4u);
  // \xC5 is the single Latin-1 byte for the angstrom sign. The character after it must not be a
  // hex digit, or the compiler would take it into the escape.
  EXPECT_EQ(lines[0], " number  2Theta(deg.)             d(\xC5)           Q(\xC5-1)   sin_Th/l (A-1)        1/d (A-1)        wave");
  EXPECT_EQ(lines[1], std::string(110, '-'));
  // The values, as written, from the wavelength of each reflection.
  for (int k = 0; k < 2; ++k) {
    // The second reflection has wave 2 and is computed with 1.5444. Unlike the texts on the plot,
    // this list keeps reflections of the second wavelength.
    const double two_theta = k == 0 ? 12.0 : 15.5, lambda = k == 0 ? 1.5406 : 1.5444;
    // The position is 2theta in degrees, so pi / 360 turns it into theta in radians. For 12
    // degrees sin(6 deg) is 0.10453, d = 1.5406 / 0.20906 = 7.369 and Q = 0.8526.
    const double sn = std::sin(two_theta * M_PI / 360.0), d = lambda / (2 * sn);
    double v[7];
    ASSERT_EQ(std::sscanf(lines[static_cast<std::size_t>(k) + 2].c_str(), "%lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2],
                          &v[3], &v[4], &v[5], &v[6]),
              7);
    EXPECT_EQ(v[0], k + 1);
    EXPECT_NEAR(v[2], d, 2e-5);
    EXPECT_NEAR(v[3], 4 * M_PI * sn / lambda, 2e-5);
    EXPECT_NEAR(v[4], sn / lambda, 1e-5);
    EXPECT_NEAR(v[5], 1 / d, 1e-5);
    EXPECT_NEAR(v[6], lambda, 1e-5);
  }
  // Time of flight (no wavelength): number, position, intensity; a number
  // beyond I3 as asterisks.
  vexmira_test::small_store(6, 1000, 1);
  p.fmt_prf = 0;
  p.peaks_searched = 1;
  p.nb_patterns = 4;
  // With no wavelength d and Q cannot be computed, so the list falls back to position and
  // intensity, here from X and Y of pattern 4.
  p.longueur_d_onde.fill(0);
  p.nombre_de_points(4) = 1000;
  for (int i = 1; i <= 1000; ++i) p.X(i, 4) = 15.0f, p.Y(i, 4) = 7.0f;
  const auto tof = dr::reflection_position_lines(refused);
  EXPECT_EQ(tof[0], " number  2Theta(deg.)        intensity");
  EXPECT_EQ(tof[2], "   1         15.00000          7.00000");
  // Two heading lines come first, so entry n is at index n + 1. Entry 1000 needs four digits in a
  // field of three.
  EXPECT_EQ(tof[1001], " ***         15.00000          7.00000");
}

TEST_F(reflection_texts, TheListCommandsWriteTheirFilesAndWindows) {
  auto& p = vexmira_params;
  p.longueur_d_onde.fill(1.5406f);
  p.trace_pattern.fill(1);
  reflections({{12.0f, 1, 1, 0, "(  1  0  0)"}});
  // Command 701 writes bragg.hkl and opens a window with the same lines; 802 below does this for
  // the position list and also reports the file name in a box, which needs a scripted reply.
  vx::rw_control(701, 0, 0, 0);
  EXPECT_EQ(vexmira_test::read_all(dir / "bragg.hkl"), "      1      12.0000   (  1  0  0)               1\n");
  ASSERT_TRUE(kit::rw::window_exists(p.hkl_list_window));
  EXPECT_EQ(kit::rw::scroll_lines(p.hkl_list_window).front(), "      1      12.0000   (  1  0  0)               1");
  s.answer(1, "! Position list is stored in the \"reflections_positions.lst\" file");
  vx::rw_control(802, 0, 0, 0);
  EXPECT_TRUE(s.done());
  ASSERT_TRUE(kit::rw::window_exists(p.positions_list_window));
  // Two heading lines and the one reflection.
  EXPECT_EQ(kit::rw::scroll_lines(p.positions_list_window).size(), 3u);
  EXPECT_EQ(vexmira_test::read_all(dir / "reflections_positions.lst").substr(0, 8), " number ");
  // The information window: made once with its title, a line each call.
  dr::affichage_info_reflexions("   1   12.0000");
  // The second call must add to the window the first one made; a new window would hold one line
  // instead of two.
  dr::affichage_info_reflexions("   2   13.0000");
  EXPECT_EQ(kit::rw::scroll_lines(p.info_reflexions_window).size(), 2u);
  EXPECT_EQ(dr::reflection_info_title(), " number  Bragg position     (h k l)       phase    kx  ky  kz     wave_id");
}

}  // namespace
