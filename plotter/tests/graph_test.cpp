// The redraw cycle and the 2D graph, by what lands in the display lists: the
// banner, the ranges and the refinement band, the X-space commands, the data
// styles, the legend, excluded points, the hidden negative numbers, the tick
// rows, the overlays on the window only, Focus, and the thinning of long
// curves (same pixels, a marker once per pixel).
#include <algorithm>
#include <cmath>
#include <set>

#include "kit/draw/raster.h"
#include "plotter/orbst_graphics.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
auto& g = orbst_param_global;

// Fixture for the drawing tests. A test sets up profiles and settings in the global state, runs a
// plot function, then reads back the primitives recorded for the window or the picture bitmap, so
// most checks need no image comparison.
class graph : public plotter_test {
 protected:
  void SetUp() override {
    plotter_test::SetUp();
  }
  // Each test calls this after declaring its script, so that a dialog raised from here on meets a
  // scripted model. It leaves no profiles loaded and no view or calculation mode set.
  void ready() {
    open_window();
    init_val();
    set_mode_none();
  }
  // Markers drawn: single ones and the rings of the many-marker polygons.
  static std::size_t marker_count(const draw::display_list& l, int kind = 0) {
    // Markers reach the list in two forms: one primitive each, or one polygon whose rings are a
    // marker apiece. A polygon with 40 rings therefore adds 40, and one without rings adds 1.
    std::size_t n = 0;
    for (const auto& p : l.items) {
      // Kind 0 takes markers of every kind.
      if (kind != 0 && p.marker != kind) continue;
      if (p.kind == draw::prim_kind::marker) ++n;
      if (p.kind == draw::prim_kind::polygon && p.marker != 0) n += p.rings.empty() ? 1 : p.rings.size();
    }
    return n;
  }
  const draw::display_list& window_list() { return draw::recorded(draw::window(0)); }
  // The bitmap number is looked up at each call, so the list read is that of the current picture
  // even when a redraw has replaced the bitmap.
  const draw::display_list& picture_list() { return draw::recorded(draw::bitmap(g.plot_bitmap)); }
  std::size_t count_colour(const draw::display_list& l, int colour, draw::prim_kind k) {
    std::size_t n = 0;
    for (const auto& p : l.items)
      if (p.kind == k && p.colour == colour) ++n;
    return n;
  }
  // A refinement profile with its calculated curve and reflections.
  void prf_profile(int i, int phases, int refl_per_phase, std::string_view kind = "PRF") {
    // The profile number i counts from 1 while the arrays count from 0. The points run from x = 10
    // to 60 in steps of 0.5, with y between about 50 and 150.
    put_profile(i, 101, 10, 0.5f, [](int k) { return 100 + 50 * std::sin(0.3 * k); }, "job.prf", kind);
    typebas& b = g.bas[i - 1];
    b.ycalc = b.y;
    // Lifting the calculated curve by 1 everywhere keeps it distinct from the data, and the
    // difference between the two has the same size at every point.
    for (float& v : b.ycalc) v += 1;
    b.has_ycalc = true;
    typeadd& a = g.add[i - 1];
    a.nphases = phases;
    a.nrefl = phases * refl_per_phase;
    // Every phase gets the same positions, 15, 20, 25 and so on, so the tick rows differ only in
    // height. The entries are appended phase by phase, nphases x refl_per_phase in all.
    for (int p = 1; p <= phases; ++p)
      for (int r = 0; r < refl_per_phase; ++r) {
        a.ReflNPhase.push_back(p);
        a.ReflXpos.push_back(15.0f + 5.0f * r);
      }
  }
};

TEST_F(graph, without_profiles_every_redraw_shows_the_banner) {
  kit::model::script s;
  ready();
  plot_remake();
  EXPECT_TRUE(window_list().has_text("Vexmira-2006"));
  EXPECT_TRUE(window_list().has_text("a Powder Diffraction graphic tool"));
  EXPECT_TRUE(window_list().has_text("for Windows, Linux and MacOS"));
  draw::reset();
  // Zeroed along with the drawing reset, so the redraw has to bring up the banner without a
  // picture number left from before.
  g.plot_bitmap = 0;
  plot_redraw();
  EXPECT_TRUE(window_list().has_text("Version: 0.40b  February - 2007"));
}

TEST_F(graph, the_ranges_and_the_band_of_a_flat_profile_collapse_on_its_value) {
  kit::model::script s;
  ready();
  // Twenty points at x = 1 to 20, all at y = 7. The Y range is 0, and the band, being a fraction
  // of that range, is 0 too; no margin is added to a flat profile.
  put_profile(1, 20, 1, 1, [](int) { return 7; });
  g.number_of_profiles = 1;
  plot_remake();
  EXPECT_EQ(win_ymin, 7.0f);
  EXPECT_EQ(win_ymax, 7.0f);
  EXPECT_EQ(g.ydif_base, 7.0f);
  EXPECT_EQ(g.prf_ybottom, 7.0f);
  EXPECT_EQ(win_xmin, 1.0f);
  EXPECT_EQ(win_xmax, 20.0f);
  EXPECT_EQ(g.plot_mode, "single");
  EXPECT_EQ(g.contour_pmax, 1);
}

TEST_F(graph, a_refinement_profile_sets_the_band_and_its_tick_rows) {
  kit::model::script s;
  ready();
  prf_profile(1, 0, 0);
  g.number_of_profiles = 1;
  plot_remake();
  EXPECT_EQ(g.prf_loaded, 1);
  EXPECT_EQ(g.prf_index, 1);
  // With no phases there are no tick rows to make room for, so the step is 0 and the window ends
  // at the profile's own bottom.
  EXPECT_EQ(win_ymin, g.prf_ybottom);
  EXPECT_EQ(g.refl_step, 0.0f);
  // Two phases: rows 8 steps apart, the first 10 to 17 steps below the data.
  prf_profile(1, 2, 3);
  plot_remake();
  // The band is 36 steps high and ydif_base lies one whole band below the data. For a range of 100
  // the band is 14 and a step 0.389, so the first row spans 3.89 to 6.61 below the lowest point.
  const float r = g.data_ymax - g.data_ymin;
  EXPECT_FLOAT_EQ(g.refl_band, 0.14f * r);
  EXPECT_FLOAT_EQ(g.refl_step, g.refl_band / 36);
  EXPECT_FLOAT_EQ(g.ydif_base + g.refl_tick_high[0], g.data_ymin - 10 * g.refl_step);
  EXPECT_FLOAT_EQ(g.ydif_base + g.refl_tick_low[0], g.data_ymin - 17 * g.refl_step);
  EXPECT_FLOAT_EQ(g.refl_tick_low[1] - g.refl_tick_low[0], -8 * g.refl_step);
  // Measured up from ydif_base, the first row's low end is at 36 - 17 = 19 steps and the second's
  // at 19 - 8 = 11.
  EXPECT_NEAR(g.refl_tick_low[1], 11 * g.refl_step, 1e-4);
  // The ticks: one line per reflection in the reflections' colour; the
  // calculated curve in black, the difference curve in blue.
  EXPECT_EQ(count_colour(picture_list(), g.reflections_colour, draw::prim_kind::line), 6u);
  EXPECT_EQ(count_colour(picture_list(), draw::colour_of(0, 0, 255), draw::prim_kind::polyline), 1u);
  // Only a lower bound, so other black polylines in the picture do not upset the check.
  EXPECT_GE(count_colour(picture_list(), 0, draw::prim_kind::polyline), 1u);
  // With the profile fitting and background commands greyed for a .prf.
  for (int c : {40024, 40095, 40099, 40120, 40138, 40139, 40154}) EXPECT_FALSE(gui::command(c).enabled) << c;
}

TEST_F(graph, integrated_intensities_draw_markers_only) {
  kit::model::script s;
  ready();
  prf_profile(1, 1, 2, "MONO");
  g.number_of_profiles = 1;
  plot_remake();
  EXPECT_EQ(picture_list().count(draw::prim_kind::polyline), 0u);
  // Marker type 2 is the circle: every marker drawn is one.
  EXPECT_GT(marker_count(picture_list()), 0u);
  // The count for kind 222 equals the count of all kinds, so no marker of another kind was drawn.
  // The check above it rules out a match of 0 with 0.
  EXPECT_EQ(marker_count(picture_list(), 222), marker_count(picture_list()));
}

TEST_F(graph, the_x_space_commands_follow_the_profiles_x_spaces) {
  kit::model::script s;
  ready();
  put_profile(1, 10, 1, 1, [](int k) { return k; });
  put_profile(2, 10, 1, 1, [](int k) { return k; });
  g.number_of_profiles = 2;
  plot_remake();
  EXPECT_EQ(g.mixed_scat_var, 0);
  EXPECT_TRUE(gui::command(40042).enabled);
  EXPECT_FALSE(gui::command(40043).enabled);
  // Changing the variable of one profile does nothing by itself; the commands are set again by the
  // next remake. While the two profiles differ both commands are greyed, and once both are TOF the
  // second one is enabled.
  g.bas[1].scat_var = "TOF";
  plot_remake();
  EXPECT_EQ(g.mixed_scat_var, 1);
  EXPECT_FALSE(gui::command(40042).enabled);
  EXPECT_FALSE(gui::command(40043).enabled);
  g.bas[0].scat_var = "TOF";
  plot_remake();
  EXPECT_TRUE(gui::command(40043).enabled);
  EXPECT_FALSE(gui::command(40042).enabled);
  EXPECT_EQ(g.plot_mode, "multi");
}

TEST_F(graph, excluded_regions_at_the_sides_narrow_the_x_range) {
  kit::model::script s;
  ready();
  put_profile(1, 91, 10, 1, [](int k) { return k; });   // 10..100
  g.number_of_profiles = 1;
  // The X range is narrowed with this setting on. What matters is whether a region covers an end
  // of the data: 5..20 covers the start at 10 and moves it to 20, and 90..120 covers the end at
  // 100 and moves it to 90.
  g.exclreg_ignore_sides = 1;
  typeadd& a = g.add[0];
  struct side_case {
    const char* what;
    std::vector<std::pair<float, float>> regions;
    float xmin, xmax;
  };
  // In the last case the region covers both ends and would leave no range at all, so the full 10
  // to 100 is kept.
  const side_case cases[] = {
      {"both ends", {{5, 20}, {90, 120}}, 20, 90},
      {"a region starting at zero moves the start", {{0, 30}}, 30, 100},
      {"a region inside changes nothing", {{40, 50}}, 10, 100},
      {"the whole profile: the plain range", {{0, 200}}, 10, 100},
  };
  for (const side_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the first nexcl regions count. The first case leaves 90..120 in the second slot, and
    // the next case, with one region, must still end at 100.
    a.nexcl = static_cast<int>(c.regions.size());
    for (int k = 0; k < a.nexcl; ++k) a.excl_min[k] = c.regions[k].first, a.excl_max[k] = c.regions[k].second;
    calc_xmaxmin();
    EXPECT_EQ(data_xmin, c.xmin);
    EXPECT_EQ(data_xmax, c.xmax);
    EXPECT_EQ(win_xmin, c.xmin);
  }
}

TEST_F(graph, one_profile_ends_the_calculation_tool_and_empties_its_lists) {
  kit::model::script s;
  ready();
  put_profile(1, 10, 1, 1, [](int k) { return k; });
  g.number_of_profiles = 1;
  plot_remake();
  set_mode_calculation(2);
  g.peak_list_count = 3, g.background_list_count = 4, g.calc_num_reflections = 5;
  // Only the mode name is put back by hand. The tool's kind and the three counts stay as they are,
  // so the remake itself has to clear them.
  g.plot_mode = "single";
  plot_remake();
  EXPECT_EQ(g.calculation_kind, 0);
  EXPECT_EQ(g.plot_mode, "single");
  // No count goes below zero, so a sum of 0 means that all three lists are empty.
  EXPECT_EQ(g.peak_list_count + g.background_list_count + g.calc_num_reflections, 0);
}

TEST_F(graph, remake_in_a_view_mode_is_a_fault_of_the_caller) {
  kit::model::script s;
  ready();
  set_mode_graph3d();
  // The answer is queued before the call because the message comes up inside plot_remake, which
  // then ends in program_stop instead of returning. The last check confirms that the message was
  // really shown and answered.
  s.answer(1, "Fault /orbst_graphics/Plot_ReMake/02 mode invalid por this subroutine");
  EXPECT_THROW(plot_remake(), program_stop);
  EXPECT_TRUE(s.done());
}

TEST_F(graph, the_legend_lists_every_profile_up_to_32_in_its_style) {
  kit::model::script s;
  ready();
  for (int i = 1; i <= 13; ++i) put_profile(i, 10, 1, 1, [i](int k) { return i + k; }, "f" + std::to_string(i) + ".dat");
  g.number_of_profiles = 13;
  // Index 4 is profile 5. Hiding a profile takes away its curve but not its legend entry.
  g.profile_shown[4] = 0;   // hidden, still listed
  plot_remake();
  for (int i = 1; i <= 13; ++i) EXPECT_TRUE(picture_list().has_text("f" + std::to_string(i) + ".dat")) << i;
  EXPECT_TRUE(picture_list().has_text("Plot multi file"));
  // Profile 13 takes profile 1's style (and style 7 repeats its colour): red curves 1, 7 and 13.
  EXPECT_EQ(count_colour(picture_list(), g.profile_styles[0].line_colour, draw::prim_kind::polyline), 3u);
  // Styles repeat after twelve profiles: (13 - 1) % 12 = 0, the entry of profile 1.
  EXPECT_EQ(g.profile_styles[0].line_style, g.profile_styles[(13 - 1) % 12].line_style);
  // The hidden profile 5 draws no curve: only its legend key in its colour.
  EXPECT_EQ(count_colour(picture_list(), g.profile_styles[4].line_colour, draw::prim_kind::polyline), 1u);  // profile 11
  for (int i = 14; i <= 33; ++i) put_profile(i, 10, 1, 1, [](int k) { return k; }, "f" + std::to_string(i) + ".dat");
  // One profile more than the legend takes drops the whole legend, not just the last entry; going
  // back to 32 brings it back with f32.dat as its last name.
  g.number_of_profiles = 33;
  plot_remake();
  EXPECT_FALSE(picture_list().has_text("f1.dat"));
  g.number_of_profiles = 32;
  plot_remake();
  EXPECT_TRUE(picture_list().has_text("f32.dat"));
}

TEST_F(graph, one_profile_takes_its_own_title_when_the_setting_is_short) {
  kit::model::script s;
  ready();
  put_profile(1, 10, 1, 1, [](int k) { return k; });
  g.bas[0].title = "Y2O3 at 300 K";
  g.number_of_profiles = 1;
  plot_remake();
  EXPECT_TRUE(picture_list().has_text("Y2O3 at 300 K"));
  // A filled-in setting wins over the profile's own title. A redraw is enough for the change to
  // show, with no need to remake the ranges.
  g.title_single = "My plot";
  plot_redraw();
  EXPECT_TRUE(picture_list().has_text("My plot"));
  EXPECT_FALSE(picture_list().has_text("Y2O3 at 300 K"));
}

TEST_F(graph, excluded_points_are_painted_over_in_their_colour) {
  kit::model::script s;
  ready();
  put_profile(1, 11, 0, 1, [](int k) { return k; });   // x = 0..10
  g.number_of_profiles = 1;
  typeadd& a = g.add[0];
  // Three regions but a single polyline in the picture: a line needs two points, so the region
  // holding one point draws as little as the one holding none.
  a.nexcl = 3;
  a.excl_min = {2, 4.2f, 7.9f};    // 2..5 holds four points, 4.2..4.8 none, 7.9..8.1 one
  a.excl_max = {5, 4.8f, 8.1f};
  plot_remake();
  EXPECT_EQ(count_colour(picture_list(), g.exclreg_colour, draw::prim_kind::polyline), 1u);
  int empty = 0;
  // Profile and region both count from 1, and the next two values are the X window. The points
  // found are left in g.excl_x and g.excl_y is not looked at here; both ends of the region belong
  // to it, so 2 and 5 are in the list.
  exclregallocate(1, 1, 0, 10, empty);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(g.excl_x, (std::vector<float>{2, 3, 4, 5}));
  for (int k : {2, 3}) {
    exclregallocate(1, k, 0, 10, empty);
    EXPECT_EQ(empty, 1) << k;
  }
  // A region outside the window draws nothing either.
  exclregallocate(1, 1, 6, 10, empty);
  // The region 2..5 lies wholly left of the window 6..10, so it counts as empty although it holds
  // four points.
  EXPECT_EQ(empty, 1);
}

TEST_F(graph, negative_numbers_are_covered_only_when_the_window_goes_below_zero) {
  kit::model::script s;
  ready();
  prf_profile(1, 1, 2);
  g.number_of_profiles = 1;
  // The cover is recognised as a solid rectangle in the frame's background colour, painted over
  // the axis numbers.
  auto covers = [&] {
    for (const auto& p : picture_list().items)
      if (p.kind == draw::prim_kind::rect && p.filled == draw::fill_kind::solid && p.colour == g.frame_background)
        return true;
    return false;
  };
  plot_remake();   // the data lie near 100: the window stays above zero
  EXPECT_FALSE(covers());
  // Moving the data down by 120 puts them at about -70 to 30, so the window now reaches below
  // zero.
  for (float& y : g.bas[0].y) y -= 120;
  for (float& y : g.bas[0].ycalc) y -= 120;
  // The profile's limits are stored apart from its points and have to be moved with them, or they
  // would still describe the old heights.
  g.bas[0].ymin -= 120, g.bas[0].ymax -= 120;
  plot_remake();
  EXPECT_TRUE(covers());
  g.hide_negative = 0;
  plot_redraw();
  EXPECT_FALSE(covers());
}

TEST_F(graph, the_overlays_go_on_the_window_and_not_into_the_picture) {
  kit::model::script s;
  ready();
  put_profile(1, 41, 0, 1, [](int k) { return k; });
  g.number_of_profiles = 1;
  plot_remake();
  // Kind 3 makes the redraw show the background points over the curve; the line joining them needs
  // at least two.
  set_mode_calculation(3);
  const int blue = draw::colour_of(0, 0, 255);
  g.background_list_count = 1;
  g.background_list[0] = {5, 5};
  plot_redraw();
  EXPECT_EQ(count_colour(window_list(), blue, draw::prim_kind::line), 0u);   // one point: nothing
  g.background_list_count = 2;
  g.background_list[1] = {20, 10};
  plot_redraw();
  EXPECT_EQ(count_colour(window_list(), blue, draw::prim_kind::line), 1u);
  EXPECT_EQ(window_list().count(draw::prim_kind::ellipse), 4u);   // two markers of two ellipses
  // The overlay's line is on the window only, so the stored picture can be copied back without a
  // stale overlay in it.
  EXPECT_EQ(count_colour(picture_list(), blue, draw::prim_kind::line), 0u);
  // The repaint copies the picture and draws the overlay again.
  plot_expose();
  EXPECT_EQ(count_colour(window_list(), blue, draw::prim_kind::line), 1u);
  // A fitted peak with its top and no half-width point: a marker and its line.
  set_mode_calculation(1);
  g.fit_background = {2, 1, 1, 30, 4, 1};
  g.fit_peaks[0].values = {10, 20, 1, 0, 0, 0, 0};
  // This peak has every value filled in, yet nothing of it may appear: the six ellipses checked
  // below are three markers of two, taken up by the two ends and the first peak's top.
  g.fit_peaks[1].values = {15, 20, 1, 13, 10, 1, 4};
  plot_redraw();
  EXPECT_EQ(count_colour(window_list(), blue, draw::prim_kind::line), 1u);
  EXPECT_EQ(window_list().count(draw::prim_kind::ellipse), 6u);   // two ends and one top
}

TEST_F(graph, focus_fits_the_y_window_to_every_profile_in_the_x_window) {
  kit::model::script s;
  ready();
  put_profile(1, 101, 0, 1, [](int k) { return k; });
  put_profile(2, 101, 0, 1, [](int k) { return 2 * k; });
  g.number_of_profiles = 2;
  // The hidden profile still counts: the highest value, 38 at x = 19, comes from profile 2.
  g.profile_shown[1] = 0;
  plot_remake();
  // The window's limits are left out, so the lowest y is 11 and the highest 38. The margin is 5 %
  // of 27, or 1.35 at each side, giving a window of 9.65 to 39.35.
  win_xmin = 10, win_xmax = 20;   // strictly inside: 11..19
  calcfocus();
  EXPECT_FLOAT_EQ(win_ymin, 11 - 0.05f * 27);
  EXPECT_FLOAT_EQ(win_ymax, 38 + 0.05f * 27);
  // A window without points changes nothing.
  win_xmin = 200, win_xmax = 300;
  calcfocus();
  EXPECT_FLOAT_EQ(win_ymax, 38 + 0.05f * 27);
}

TEST_F(graph, long_curves_keep_their_pixels_with_a_marker_per_pixel) {
  kit::model::script s;
  ready();
  const int n = 200000;
  // The slow sine gives the curve its shape and the k % 7 part makes it jump between neighbouring
  // points. Many points then share a pixel column, and dropping a column's extreme would change
  // the pixels.
  put_profile(1, n, 0, 0.001f, [](int k) { return 1000 + 800 * std::sin(0.002 * k) + (k % 7) * 20; });
  g.number_of_profiles = 1;
  plot_remake();
  const auto& l = picture_list();
  ASSERT_EQ(l.count(draw::prim_kind::polyline), 1u);
  const draw::primitive* line = nullptr;
  for (const auto& p : l.items)
    if (p.kind == draw::prim_kind::polyline) line = &p;
  const std::size_t markers = marker_count(l);
  // The recorded line must hold fewer than 6000 of the 200000 points, which shows that the
  // thinning took place before the polyline was recorded.
  EXPECT_LT(line->user.size(), 6000u);
  EXPECT_LE(markers, 800u * 600u);
  EXPECT_LT(markers, static_cast<std::size_t>(n) / 3);
  // The thinned line and the whole one give the same pixels.
  draw::select(draw::window(0));
  const int a = draw::bitmap_create(800, 600), b = draw::bitmap_create(800, 600);
  const typebas& p = g.bas[0];
  // Both bitmaps get the same size, area, units and colour, so the choice of points is the only
  // difference. The first takes every point, the second those kept by curve_line_points.
  for (int bmp : {a, b}) {
    draw::select(draw::bitmap(bmp));
    draw::area(0.15, 0.15, 0.85, 0.85);
    draw::units(win_xmin, win_ymin, win_xmax, win_ymax);
    const draw::mapping m = draw::current_mapping();
    std::vector<draw::point> pts;
    if (bmp == a) {
      for (int k = 0; k < n; ++k) pts.push_back({p.x[k], p.y[k]});
    } else {
      for (std::size_t k : curve_line_points(p.x, p.y, m, win_xmin, win_xmax)) pts.push_back({p.x[k], p.y[k]});
    }
    draw::colour(0);
    draw::polyline(pts);
  }
  EXPECT_EQ(draw::pixels(draw::bitmap(a)).pixels, draw::pixels(draw::bitmap(b)).pixels);
  // Zoomed to a tenth: only the points in (and next to) the window are drawn.
  draw::select(draw::bitmap(a));
  const draw::mapping m = draw::current_mapping();
  const auto keep = curve_line_points(p.x, p.y, m, 50, 70);
  // Points just outside the window may be kept so that the line runs on to its edge. The 0.002
  // allows for two steps of 0.001 beyond a small rounding margin.
  EXPECT_GE(p.x[keep.front()], 49.99f - 0.002f);
  EXPECT_LE(p.x[keep.back()], 70.01f + 0.002f);
  const auto marks = curve_marker_points(p.x, p.y, m, 50, 70, win_ymin, win_ymax);
  std::set<std::pair<int, int>> pixels;
  for (std::size_t k : marks) {
    const draw::point d = draw::to_pixels(m, {p.x[k], p.y[k]});
    // The insertion fails when the pixel already holds a marker, so two markers on one pixel fail
    // the test.
    EXPECT_TRUE(pixels.insert({static_cast<int>(std::floor(d.x)), static_cast<int>(std::floor(d.y))}).second);
  }
}

// The two lists made in one pass are those made one at a time: patterns
// going up (whole, zoomed, panned past the end, a Y window cutting the peaks),
// going down, with NaN inside, and of 0, 1, 2 points.
TEST_F(graph, line_and_markers_in_one_pass_are_those_made_apart) {
  kit::model::script s;
  ready();
  const int bmp = draw::bitmap_create(800, 600);
  // The mapping is read from the selected target, so the bitmap has to be selected and its area
  // and units set first.
  draw::select(draw::bitmap(bmp));
  draw::area(0.15, 0.15, 0.85, 0.85);
  draw::units(10, 0, 110, 1000);
  const draw::mapping m = draw::current_mapping();
  auto pattern = [](int n, float x0, float step) {
    std::pair<std::vector<float>, std::vector<float>> p;
    for (int k = 0; k < n; ++k) {
      p.first.push_back(x0 + step * static_cast<float>(k));
      // The remainder gives repeatable noise of 0 to 96, and the peaks reach up to 1046, above the
      // window's top of 1000. The product k * 7919 fits an int for the 200000 points used here;
      // beyond about 271000 points it would overflow.
      p.second.push_back(500 + 450 * std::sin(0.01f * static_cast<float>(k)) + static_cast<float>((k * 7919) % 97));
    }
    return p;
  };
  struct curve_case {
    const char* what;
    std::pair<std::vector<float>, std::vector<float>> xy;
    float xmin, xmax, ymin, ymax;
  };
  std::vector<curve_case> cases = {
      {"whole", pattern(200000, 10, 0.0005f), 10, 110, 0, 1000},
      {"zoomed", pattern(200000, 10, 0.0005f), 50, 60, 0, 1000},
      {"past the end", pattern(200000, 10, 0.0005f), 100, 140, 0, 1000},
      {"Y window cuts", pattern(200000, 10, 0.0005f), 10, 110, 200, 700},
      {"going down", pattern(50000, 110, -0.002f), 20, 90, 0, 1000},
      {"none", pattern(0, 10, 1), 10, 110, 0, 1000},
      {"one", pattern(1, 50, 1), 10, 110, 0, 1000},
      {"two", pattern(2, 50, 1), 10, 110, 0, 1000},
  };
  curve_case with_nan{"NaN inside", pattern(30000, 10, 0.003f), 30, 70, 0, 1000};
  // Thirty X values become NaN, at 100, 1097, 2094 and so on, so the X values are no longer in
  // order throughout.
  for (int k = 100; k < 30000; k += 997) with_nan.xy.first[static_cast<std::size_t>(k)] = std::nanf("");
  cases.push_back(with_nan);
  for (const curve_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& [x, y] = c.xy;
    std::vector<std::size_t> line, marks;
    // Both lists are asked for at once. The Y limits matter to the markers only; curve_line_points
    // takes none, since a line may cross the window between points outside it.
    curve_points(x, y, m, c.xmin, c.xmax, c.ymin, c.ymax, &line, &marks);
    EXPECT_EQ(line, curve_line_points(x, y, m, c.xmin, c.xmax));
    EXPECT_EQ(marks, curve_marker_points(x, y, m, c.xmin, c.xmax, c.ymin, c.ymax));
    // Apart, they are what they were: every point's pixel checked in turn.
    std::set<std::pair<int, int>> seen;
    std::vector<std::size_t> first_of_pixel;
    for (std::size_t k = 0; k < std::min(x.size(), y.size()); ++k) {
      // Written as a negated "inside" test on purpose: every comparison with NaN is false, so a
      // NaN point is skipped. Testing for "outside" with < and > would let it through.
      if (!(x[k] >= c.xmin && x[k] <= c.xmax && y[k] >= c.ymin && y[k] <= c.ymax)) continue;
      const draw::point d = draw::to_pixels(m, {x[k], y[k]});
      // A point exactly on the far edge would fall on pixel 800 or 600; the clamp puts it in the
      // last column or row.
      const int px = static_cast<int>(std::clamp(std::floor(d.x), 0.0, 799.0));
      const int py = static_cast<int>(std::clamp(std::floor(d.y), 0.0, 599.0));
      // The first point to land on a pixel keeps the marker, and the indices stay in the order of
      // the data.
      if (seen.insert({px, py}).second) first_of_pixel.push_back(k);
    }
    EXPECT_EQ(marks, first_of_pixel);
    // Whenever there are points, the line keeps at least one, even for a pattern of a single
    // point.
    if (!x.empty()) EXPECT_FALSE(line.empty());
  }
}

TEST_F(graph, the_target_and_the_border) {
  kit::model::script s;
  ready();
  put_profile(1, 10, 1, 1, [](int k) { return k; });
  g.number_of_profiles = 1;
  plot_remake();
  const auto rects = [&] {
    std::size_t n = 0;
    for (const auto& p : picture_list().items)
      if (p.kind == draw::prim_kind::rect && p.colour == 0 && p.filled == draw::fill_kind::outline) ++n;
    return n;
  };
  EXPECT_EQ(rects(), 1u);   // the border
  g.view_target_centre = 1;
  plot_redraw();
  // The target adds two black outlines to the border's one.
  EXPECT_EQ(rects(), 3u);
}

TEST_F(graph, fonts_legend_places_border_and_the_banners_centred_texts) {
  kit::model::script s;
  ready();
  for (const auto& p : window_list().items)
    if (p.kind == draw::prim_kind::text) {
      EXPECT_EQ(p.style.justify, 'C') << p.text;
      EXPECT_EQ(p.style.family, 101) << p.text;
    }
  put_profile(1, 10, 1, 1, [](int k) { return k; }, "one.dat");
  g.bas[0].title = "The title";
  g.number_of_profiles = 1;
  struct font_case {
    int font, family;
  };
  // Settings 3 and 4 give the families 103 and 104, while 0 and 7 both come out as 101, the family
  // used by the banner.
  for (const font_case c : {font_case{3, 103}, font_case{4, 104}, font_case{7, 101}, font_case{0, 101}}) {
    title_font = c.font;
    plot_remake();
    for (const auto& p : picture_list().items) {
      if (p.kind == draw::prim_kind::text && p.text == "The title") {
        EXPECT_EQ(p.style.family, c.family) << c.font;
      }
    }
  }
  // The legend's texts stand at 0.18, 0.7 or 0.87 of the width, beside their keys.
  const draw::size sz = draw::target_size(draw::bitmap(g.plot_bitmap));
  for (const auto& [pos, fraction] : {std::pair{2, 0.18}, std::pair{3, 0.7}, std::pair{4, 0.87}}) {
    legend_pos = pos;
    plot_redraw();
    bool found = false;
    for (const auto& p : picture_list().items)
      if (p.kind == draw::prim_kind::text && p.text == "one.dat") {
        found = true;
        // Fractions of the height count from the bottom and device pixels from the top, hence 1 -
        // 0.8. On an 800 x 600 picture, place 2 puts the text at x = 0.215 x 800 = 172 and y =
        // 120.
        EXPECT_NEAR(p.device[0].x, (fraction + 0.035) * sz.width, 1.0) << pos;
        EXPECT_NEAR(p.device[0].y, (1 - 0.8) * sz.height, 1.0) << pos;
      }
    // Without this flag a missing legend would go unnoticed, as the position checks run only on a
    // text that was found.
    EXPECT_TRUE(found) << pos;
  }
  // The border is the plot area's rectangle.
  const draw::box b = [&] {
    for (const auto& p : picture_list().items)
      if (p.kind == draw::prim_kind::rect && p.colour == 0 && p.filled == draw::fill_kind::outline && p.width_px == 2) {
        // The box starts inside out, so the first corner sets all four sides and the others widen
        // it.
        draw::box r{1e9, 1e9, -1e9, -1e9};
        for (const auto& q : p.device)
          r.x1 = std::min(r.x1, q.x), r.y1 = std::min(r.y1, q.y), r.x2 = std::max(r.x2, q.x), r.y2 = std::max(r.y2, q.y);
        return r;
      }
    return draw::box{};
  }();
  EXPECT_NEAR(b.x1, 0.15 * sz.width, 1.0);
  EXPECT_NEAR(b.x2, 0.85 * sz.width, 1.0);
  EXPECT_NEAR(b.y1, 0.15 * sz.height, 1.0);
  EXPECT_NEAR(b.y2, 0.85 * sz.height, 1.0);
}

TEST_F(graph, a_region_below_one_but_above_the_start_leaves_the_start) {
  kit::model::script s;
  ready();
  put_profile(1, 50, 0.2f, 0.1f, [](int k) { return k; });   // 0.2 .. 5.1
  g.number_of_profiles = 1;
  g.add[0].nexcl = 1;
  g.add[0].excl_min[0] = 0.5f;
  g.add[0].excl_max[0] = 3;
  float lo = 0, hi = 0;
  // Set to 1, with both limits at 0, so the checks pass only if the call writes its results.
  int failed = 1;
  // The start, 0.2, lies outside the region 0.5..3, so nothing is cut off. Only a region that
  // covers the start may move it.
  adjustxwithoutexclreg(lo, hi, failed);
  EXPECT_EQ(failed, 0);
  EXPECT_FLOAT_EQ(lo, 0.2f);
}

TEST_F(graph, a_fitted_peak_with_its_half_width_and_the_markers_colours) {
  kit::model::script s;
  ready();
  put_profile(1, 41, 0, 1, [](int k) { return k; });
  g.number_of_profiles = 1;
  plot_remake();
  set_mode_calculation(1);
  g.fit_background = {2, 1, 1, 30, 4, 1};
  // The peak stands at x = 10 with its top at 20, and its half-width point is (8, 12). The mirror
  // lies as far to the other side: 2 x 10 - 8 = 12, at the same height.
  g.fit_peaks[0].values = {10, 20, 1, 8, 12, 1, 4};
  plot_redraw();
  std::vector<draw::point> centres;
  int outer = 0, inner = 0;
  for (const auto& p : window_list().items) {
    if (p.kind != draw::prim_kind::ellipse) continue;
    if (p.colour == draw::colour_of(128, 128, 0)) ++outer;
    if (p.colour == draw::colour_of(0, 0, 200)) {
      ++inner;
      // The mean of an ellipse's outline points gives its centre in the units of the data. Centres
      // are kept in drawing order, so the half-width point and its mirror are entries 3 and 4.
      double x = 0, y = 0;
      for (const auto& q : p.user) x += q.x, y += q.y;
      centres.push_back({x / p.user.size(), y / p.user.size()});
    }
  }
  EXPECT_EQ(outer, 5);   // two ends, the top, the half-width point and its mirror
  EXPECT_EQ(inner, 5);
  ASSERT_EQ(centres.size(), 5u);
  EXPECT_NEAR(centres[3].x, 8, 0.05);
  EXPECT_NEAR(centres[4].x, 12, 0.05);   // 2 x 10 - 8
  EXPECT_NEAR(centres[4].y, 12, 0.05);
  // The half-width line joins the point and its mirror.
  const auto blue = window_list().lines_of(draw::colour_of(0, 0, 255));
  // The half-width line is the second of the two blue lines, so the index below depends on the
  // drawing order.
  ASSERT_EQ(blue.size(), 2u);
  EXPECT_NEAR(blue[1]->user[0].x, 8, 1e-4);
  EXPECT_NEAR(blue[1]->user[1].x, 12, 1e-4);
}

TEST_F(graph, focus_on_a_refinement_profile_moves_its_band) {
  kit::model::script s;
  ready();
  prf_profile(1, 2, 2);
  g.number_of_profiles = 1;
  plot_remake();
  win_xmin = 11, win_xmax = 40;
  // With the difference curve off, the window ends at the last tick row instead of leaving room
  // below it.
  g.show_difference = 0;
  calcfocus();
  // Y window of the points, then the band below it and the last phase's ticks as the bottom.
  float lo = 1e9, hi = -1e9;
  // Only the measured y values are searched. The calculated curve lies 1 higher, so counting it in
  // would raise the expected top.
  for (int j = 0; j < g.bas[0].npts; ++j)
    if (g.bas[0].x[j] > 11 && g.bas[0].x[j] < 40) lo = std::min(lo, g.bas[0].y[j]), hi = std::max(hi, g.bas[0].y[j]);
  const float top = hi + 0.05f * (hi - lo), bottom = lo - 0.05f * (hi - lo);
  // The same shares as after a remake, 0.14 and 36 steps, but taken from the Y window with its
  // margins and not from the data's range. The second row's low end is then 25 steps below that
  // window, which becomes win_ymin.
  const float f = 0.14f * (top - bottom);
  EXPECT_FLOAT_EQ(win_ymax, top);
  EXPECT_FLOAT_EQ(g.ydif_base, bottom - f);
  EXPECT_FLOAT_EQ(g.refl_step, f / 36);
  EXPECT_FLOAT_EQ(g.refl_tick_high[0], f - 10 * g.refl_step);
  EXPECT_FLOAT_EQ(g.refl_tick_low[1], f - 25 * g.refl_step);
  EXPECT_FLOAT_EQ(win_ymin, g.ydif_base + g.refl_tick_low[1]);
}

}  // namespace
