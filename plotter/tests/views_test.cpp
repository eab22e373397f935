// The stacked 3D, surface and contour views: the intensity matrix's checks and
// contents, the custom fill's levels, key and clamps, what each picture draws,
// the commands that open them, and the mouse on them (read-out, zoom with its
// clamps and fallback, the right press, the turns of one degree a move).
#include <cmath>

#include "kit/draw/chart.h"

#include "plotter/orbst_graphics.h"
#include "plotter/orbst_mousebehavior.h"
#include "plotter/orbst_win_root.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
using kit::model::script;
using gui::msg_kind;
// The program keeps its state in one global object. The helpers write profiles and settings into
// it, and the commands and drawing routines work from it, so what one step leaves behind is still
// set in the next.
auto& g = orbst_param_global;

// Fixture for the picture tests. A test that draws calls ready() first; after a drawing call,
// picture() gives the recorded primitives, pixel_of() finds where to point on a contour, and
// mouse() hands one message to the handler.
class views : public plotter_test {
 protected:
  // n profiles of `pts` points over 10, 10.5, ..., y = 100 + i k.
  void ready(int n, int pts = 41) {
    open_window();
    init_val();
    set_mode_none();
    reset_mouse_state();
    load(n, pts);
  }
  // Writes profiles 1 to n anew, which undoes what a test did to them before. Of 41 points,
  // profile 2 covers X 10..30 and has y = 100 + 2 * 3 = 106 at k = 3. The count is set before
  // plot_remake(), so the remake already works with n profiles.
  static void load(int n, int pts = 41) {
    for (int i = 1; i <= n; ++i)
      put_profile(i, pts, 10, 0.5f, [i](int k) { return 100 + i * k; }, "p" + std::to_string(i) + ".dat");
    g.number_of_profiles = n;
    plot_remake();
  }
  // Profile i: 4000 points over 10..~50, y = k (a ramp along X).
  static void load_ramp(int i) {
    // Neither the profile count nor plot_remake() is touched here, so ready() with as many
    // profiles has to come first. Since y depends on k alone, the rows of the matrix are equal and
    // a level boundary stands at a single X.
    put_profile(i, 4000, 10, 0.01f, [](int k) { return k; }, "ramp" + std::to_string(i) + ".dat");
  }
  // The bitmap is looked up at the moment of the call, so call this after the drawing that is to
  // be checked, and again after the next one.
  static const draw::display_list& picture() { return draw::recorded(draw::bitmap(g.plot_bitmap)); }
  // Joins the texts in drawing order with nothing between them, so a title that was drawn in
  // pieces can still be searched for as one string.
  static std::string joined_texts(const draw::display_list& l) {
    std::string s;
    for (const std::string& t : l.texts()) s += t;
    return s;
  }
  // One mouse message handled by the routine of the current mode, at pixel (px, py).
  static void mouse(msg_kind k, int button, int px, int py) {
    // Clearing the whole message first keeps fields of the previous one, such as its button or
    // position, from leaking into this one.
    g.message = {};
    g.message.kind = k;
    g.message.v1 = button;
    g.message.px = px;
    g.message.py = py;
    // The contour has its own handler; any other mode goes to the 3D handler, which serves both
    // graph3d and graph3dsurf. The mode is trimmed because the stored name may carry trailing
    // blanks.
    if (g.plot_mode.trimmed() == "graph2dcontour")
      mousemovement_graph2dcontour();
    else
      mousemovement_graph3d();
  }
  // The pixel of plot point (x, y) of the last contour picture (window 800 x
  // 600, graphics 1200 x 800, the plot area 0.15..0.85 each way).
  static std::pair<int, int> pixel_of(float x, float y) {
    // The four units are X min, X max, Y min and Y max of the contour drawn last. A pixel is
    // therefore valid only until the next contour with other limits, and has to be computed again
    // after a zoom.
    const std::array<float, 4> u = contour_picture_units();
    // Plot units go to graphics units first: X min lands on 1200 * 0.15 = 180 and X max on 1200 *
    // 0.85 = 1020. Points beyond the limits are extrapolated, which lets a test point outside the
    // plot area.
    const gpoint gp{static_cast<float>(1200 * (0.15 + 0.7 * (x - u[0]) / (u[1] - u[0]))),
                    static_cast<float>(800 * (0.15 + 0.7 * (y - u[2]) / (u[3] - u[2])))};
    // Graphics X is divided by 1200 / 800 = 1.5, so 180 becomes pixel 120 and 1020 becomes 680. Y
    // is turned over because pixels count downwards: graphics 120, the bottom of the area, is
    // pixel 510, and 680, the top, is pixel 90.
    return {static_cast<int>(std::lround(gp.x / 1.5)), static_cast<int>(std::lround(600.0 * (1.0 - gp.y / 800.0)))};
  }
};

TEST_F(views, the_matrix_refuses_what_it_cannot_build_and_keeps_the_last_one) {
  script s;
  ready(5);
  int failed = 0;
  std::string message;
  prep_zmatrix(9, 40, 1, 5, failed, message);
  ASSERT_EQ(failed, 0) << message;
  // One refusal: a change made to freshly loaded profiles, then the profile range and X window
  // asked for, and the exact message expected.
  struct refusal {
    const char* what;
    std::function<void()> change;
    int pfirst, plast;
    float xmin, xmax;
    const char* message;
  };
  // The sizes case lowers npts alone and leaves the arrays as they are. In the next one a shift of
  // 0.0001 in a single X is already enough for a refusal. Profiles 2..4 give three rows where four
  // are needed.
  const refusal cases[] = {
      {"d space", [] { g.bas[0].scat_var = "d-space"; }, 1, 5, 9, 40, "Graphic type not permitted in present xspace"},
      {"sizes", [] { g.bas[3].npts = 40; }, 1, 5, 9, 40, "X Size mismatch data"},
      {"one x", [] { g.bas[4].x[7] += 1e-4f; }, 1, 5, 9, 40, "X-values of different patterns are not equal "},
      // every profile is compared, also outside the range asked
      {"outside range", [] { g.bas[4].x[0] -= 1; }, 1, 4, 9, 40, "X-values of different patterns are not equal "},
      {"3 rows", [] {}, 2, 4, 9, 40, "Data points along Y < 4"},
      // 9 points strictly inside (10, 15): 10.5 .. 14.5
      {"9 columns", [] {}, 1, 5, 10, 15, "Data points along X < 10"},
      // a window below or above all the data
      {"below", [] {}, 1, 5, 0, 5, "Data points along X < 10"},
      {"above", [] {}, 1, 5, 50, 60, "Data points along X < 10"},
  };
  for (const refusal& c : cases) {
    // Fresh profiles for each case; otherwise the change of the case before would still be there
    // and its message would come first.
    load(5);
    prep_zmatrix(9, 40, 1, 5, failed, message);
    // A copy, taken after a build that succeeds with 41 columns and 5 rows. A refused call must
    // leave these 205 values alone, so the comparison below fails if the matrix is cleared or
    // partly filled before the checks are done.
    const std::vector<float> before = g.matrix_z;
    c.change();
    prep_zmatrix(c.xmin, c.xmax, c.pfirst, c.plast, failed, message);
    EXPECT_EQ(failed, 1) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_EQ(g.matrix_z, before) << c.what;
  }
  // Ten points strictly inside (10, 15.5) are enough.
  load(5);
  // The counterpart of the nine-column case: both window ends are excluded, so 10.5 to 15.0 in
  // steps of 0.5 makes exactly ten columns.
  prep_zmatrix(10, 15.5f, 1, 5, failed, message);
  EXPECT_EQ(failed, 0) << message;
  EXPECT_EQ(g.matrix_x.size(), 10u);
}

TEST_F(views, the_matrix_holds_the_rows_of_the_range_and_the_points_inside_the_window) {
  script s;
  ready(5);
  // Starts at 1 so that the assertion below passes only if the call itself writes 0.
  int failed = 1;
  std::string message;
  prep_zmatrix(11, 16.5f, 2, 5, failed, message);
  ASSERT_EQ(failed, 0) << message;
  const std::size_t nx = 10;  // 11.5 .. 16.0
  ASSERT_EQ(g.matrix_x.size(), nx);
  EXPECT_FLOAT_EQ(g.matrix_x.front(), 11.5f);
  EXPECT_FLOAT_EQ(g.matrix_x.back(), 16.0f);
  ASSERT_EQ(g.matrix_y.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    EXPECT_FLOAT_EQ(g.matrix_y[j], static_cast<float>(j + 2));
    // Columns run fastest: element (i, j) is at i + nx * j. Column 0 is X 11.5, which is point 3
    // of the profile, and row 0 is profile 2, so the first value is 100 + 2 * 3 = 106 and the
    // first of the next row, at index 10, is 100 + 3 * 3 = 109.
    for (std::size_t i = 0; i < nx; ++i)
      EXPECT_FLOAT_EQ(g.matrix_z[i + nx * j], 100.0f + static_cast<float>((j + 2) * (i + 3))) << i << "," << j;
  }
  EXPECT_EQ(g.matrix_ylabel.trimmed(), "Pattern");
}

TEST_F(views, temperatures_label_the_rows_only_when_they_run_one_way) {
  struct temps {
    std::vector<float> t;
    bool used;
  };
  // Falling and rising series both count. In the third case 250 to 260 breaks a falling series,
  // and one equal pair at either end is enough to go back to profile numbers.
  const temps cases[] = {
      {{300, 250, 200, 150}, true},
      {{100, 150, 200, 250}, true},
      {{300, 250, 260, 200}, false},
      {{300, 300, 250, 200}, false},  // equal neighbours are not monotonic
      {{100, 150, 200, 200}, false},
  };
  script s;
  ready(4);
  for (const temps& c : cases) {
    load(4);
    // Temperatures are set after load(), which writes the profiles anew, and before the matrix is
    // built, because its rows are labelled during the build.
    for (int k = 0; k < 4; ++k) g.bas[k].t_sample = c.t[k];
    int failed = 1;
    std::string message;
    prep_zmatrix(9, 40, 1, 4, failed, message);
    ASSERT_EQ(failed, 0) << message;
    EXPECT_EQ(g.matrix_ylabel.trimmed(), c.used ? "Temperature" : "Pattern") << c.t[2];
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(g.matrix_y[k], c.used ? c.t[k] : static_cast<float>(k + 1));
  }
}

TEST_F(views, the_custom_fill_clamps_its_settings_and_labels_its_key) {
  struct clamp_case {
    int levels, granularity, want_levels, want_granularity;
  };
  // The expected levels are multiples of four from 4 to 20, rounded down: 13 gives 12 and 19 gives
  // 16, while 2 is raised to 4 and 30 cut to 20. Granularity is just held within 3..50.
  for (const clamp_case& c : {clamp_case{13, 30, 12, 30}, {2, 2, 4, 3}, {30, 60, 20, 50}, {8, 3, 8, 3}, {19, 50, 16, 50}}) {
    fill_levels = c.levels;
    fill_granularity = c.granularity;
    clamp_fill_settings();
    EXPECT_EQ(fill_levels, c.want_levels) << c.levels;
    EXPECT_EQ(fill_granularity, c.want_granularity) << c.granularity;
  }
  EXPECT_EQ(custom_fill_key(4), (std::vector<std::string>{"1 Min", "2", "3", "4 Max"}));
  EXPECT_EQ(custom_fill_key(12).back(), "12 Max");
  // The list holds the upper boundary of each band, not the minimum itself: with a step of (180 -
  // 100) / 8 = 10 it starts at 110 and ends at the maximum, 180.
  const std::vector<double> l = custom_fill_levels(100, 180, 8);
  ASSERT_EQ(l.size(), 8u);
  for (int k = 1; k <= 8; ++k) EXPECT_DOUBLE_EQ(l[k - 1], 100 + 10.0 * k);
  EXPECT_EQ(surface_style_flags(1), 2065);
  EXPECT_EQ(surface_style_flags(2), 513);
  EXPECT_EQ(surface_style_flags(3), 33);
  EXPECT_EQ(surface_style_flags(4), 17);
  EXPECT_EQ(surface_style_flags(5), 5);
}

TEST_F(views, the_stacked_view_draws_the_common_points_of_each_profile_in_its_colour) {
  script s;
  ready(2, 10);
  // Profile 1 gets 200 points more than profile 2. Both curves must come out with 800 points, so
  // the longer one is cut to what the two have in common.
  put_profile(1, 1000, 10, 0.01f, [](int k) { return 100 + k % 7; });
  put_profile(2, 800, 10, 0.01f, [](int k) { return 120 + k % 5; });
  // Two colours that differ from each other and from the black of the axes let the curves be
  // picked out of the recorded lines.
  g.profile_styles[0].line_colour = draw::colour_of(200, 0, 0);
  g.profile_styles[1].line_colour = draw::colour_of(0, 0, 200);
  plot_remake();
  plot_data_3d(2, data_xmin, data_xmax, g.data_ymin, g.data_ymax, 0, 22);
  const draw::display_list& l = picture();
  for (draw::rgb c : {draw::colour_of(200, 0, 0), draw::colour_of(0, 0, 200)}) {
    std::size_t curves = 0;
    for (const draw::primitive* p : l.lines_of(c))
      if (p->kind == draw::prim_kind::polyline) {
        ++curves;
        EXPECT_EQ(p->user.size(), 800u);
      }
    EXPECT_EQ(curves, 1u) << c;
  }
  EXPECT_TRUE(l.has_text("Plot 3D multi file"));
  EXPECT_TRUE(l.has_text("Patterns"));
  // Axes and texts in colour number 1, black: readable on the view's background.
  for (const draw::primitive& p : l.items)
    if (p.kind == draw::prim_kind::text) EXPECT_EQ(p.colour, draw::colour_of(0, 0, 0)) << p.text;
  EXPECT_NE(joined_texts(l).find("Intensity(arb.units)"), std::string::npos);
  // The background is the view's own.
  EXPECT_EQ(l.items.front().kind, draw::prim_kind::clear);
  // The clear has to be the first item, since anything drawn before it would be wiped out.
  EXPECT_EQ(l.items.front().colour, graph3d_background);
}

TEST_F(views, the_contour_draws_by_its_type) {
  script s;
  ready(5);
  int failed = 1;
  std::string message;
  // The contour is drawn from the matrix, not from the profiles, so it has to be built before the
  // first plot call. One build serves all five types.
  prep_zmatrix(9, 40, 1, 5, failed, message);
  ASSERT_EQ(failed, 0);
  for (int type = 1; type <= 5; ++type) {
    g.contour_type = type;
    // Set again on every turn: 13 is not a permitted number of levels, so the type 5 turn has
    // something to clamp and must leave 12.
    fill_levels = 13;
    plot_graph2dcontour(5, 9, 40, 1, 5);
    const draw::display_list& l = picture();
    EXPECT_TRUE(l.has_text("Plot 2D contour multi file")) << type;
    EXPECT_TRUE(l.has_text("Pattern")) << type;
    EXPECT_EQ(g.drawn_pmin, 1);
    EXPECT_EQ(g.drawn_pmax, 5);
    std::size_t zmin_lines = 0, solid_fill = 0, key_min = 0;
    for (const draw::primitive& p : l.items) {
      if (p.kind == draw::prim_kind::polyline && p.colour == contour_zmin_colour) ++zmin_lines;
      if (p.kind == draw::prim_kind::polygon && p.filled == draw::fill_kind::solid) ++solid_fill;
      if (p.kind == draw::prim_kind::text && p.text == "1 Min") ++key_min;
    }
    // Types 1 and 2 draw lines and no key; types 3 to 5 must show solid polygons. The key texts
    // are required for type 5, where the last entry is built from the clamped number.
    if (type <= 2) {
      EXPECT_GT(zmin_lines, 0u) << type;
      EXPECT_EQ(key_min, 0u);
    } else {
      EXPECT_GT(solid_fill, 0u) << type;
    }
    if (type == 5) {
      EXPECT_EQ(key_min, 1u);
      EXPECT_TRUE(l.has_text("12 Max"));
      EXPECT_EQ(fill_levels, 12);
    }
  }
}

TEST_F(views, a_fill_of_more_columns_than_pixels_keeps_its_level_boundaries) {
  script s;
  // 4000 points of y = k on a window 800 pixels wide: the fill is drawn at
  // the area's pixels, its bands where the full matrix has them.
  ready(4, 4000);
  for (int i = 1; i <= 4; ++i) load_ramp(i);
  int failed = 1;
  std::string message;
  prep_zmatrix(9, 100, 1, 4, failed, message);
  ASSERT_EQ(failed, 0) << message;
  g.contour_type = 5;
  fill_levels = 4;
  fill_granularity = 3;
  // The red parts are 1, 11, 21 and 31, so every level has a colour of its own and none of them is
  // plain black.
  for (int k = 0; k < 4; ++k) fill_colours[k] = draw::colour_of(10 * k + 1, 0, 0);
  // The limits are read from the matrix because load_ramp() does not renew the data limits; those
  // from ready() belong to profiles with a step of 0.5.
  const auto [x0, x1] = std::minmax_element(g.matrix_x.begin(), g.matrix_x.end());
  const auto [z0, z1] = std::minmax_element(g.matrix_z.begin(), g.matrix_z.end());
  plot_graph2dcontour(4, *x0, *x1, 1, 4);
  // One pixel of the area in X units: 39.99 / 560, about 0.071. The bounds below may be off by two
  // of these.
  const double pixel = (*x1 - *x0) / (800 * 0.7);
  std::size_t points = 0;
  for (int k = 0; k < 4; ++k) {
    double lo = 1e30, hi = -1e30;
    for (const draw::primitive& p : picture().items)
      if (p.kind == draw::prim_kind::polygon && p.filled == draw::fill_kind::solid && p.colour == fill_colours[k] &&
          p.text.empty()) {
        // Takes the outermost vertices of the level over all its polygons. If no polygon matches,
        // lo and hi keep their huge start values and the checks below fail.
        for (const draw::point& q : p.user) lo = std::min(lo, q.x), hi = std::max(hi, q.x);
        points += p.user.size();
      }
    // Level k + 1 lies between the boundaries zmin + k (zmax - zmin) / 4 and the next (z = column).
    const double want_lo = *x0 + (*x1 - *x0) * k / 4.0, want_hi = *x0 + (*x1 - *x0) * (k + 1) / 4.0;
    // As z rises evenly with X, each level covers a quarter of the range: level 2 (k = 1) runs
    // from about 20.0 to 30.0.
    EXPECT_NEAR(lo, want_lo, 2 * pixel) << k;
    EXPECT_NEAR(hi, want_hi, 2 * pixel) << k;
  }
  (void)z0, (void)z1;
  EXPECT_LT(points, 60000u);  // at the area's pixels, not at 4000 x 3 columns
}

TEST_F(views, the_line_contours_lie_on_their_levels_in_their_styles) {
  script s;
  ready(4, 400);
  for (int i = 1; i <= 4; ++i)
    put_profile(i, 400, 10, 0.1f, [](int k) { return 100 + k; }, "ramp" + std::to_string(i) + ".dat");
  int failed = 1;
  std::string message;
  prep_zmatrix(9, 100, 1, 4, failed, message);
  ASSERT_EQ(failed, 0) << message;
  const float x0 = g.matrix_x.front(), x1 = g.matrix_x.back();
  for (const auto [type, style] : {std::pair{1, 16}, {2, 2064}}) {
    g.contour_type = type;
    plot_graph2dcontour(4, x0, x1, 1, 4);
    // Level 1 in the lowest colour, level 2 in the highest: on a ramp along X
    // the lines stand at 1/11 and 2/11 of the X range.
    for (const auto [colour, k] : {std::pair{contour_zmin_colour, 1}, {contour_zmax_colour, 2}}) {
      // Counted because the checks in the loop would pass unnoticed if no line of this colour were
      // drawn.
      std::size_t lines = 0;
      for (const draw::primitive& p : picture().items) {
        if (p.kind != draw::prim_kind::polyline || p.colour != colour) continue;
        ++lines;
        EXPECT_EQ(p.line_dash, kit::chart::contour_dash(style)) << type;
        // The X range is 10..49.9, so the lines stand at about 13.63 and 17.25. The tolerance is a
        // fifth of the column step of 0.1, so a line snapped to the nearest column would fail.
        for (const draw::point& q : p.user) EXPECT_NEAR(q.x, x0 + (x1 - x0) * k / 11.0, 0.02) << type << " " << k;
      }
      EXPECT_GT(lines, 0u) << type << " " << k;
    }
  }
  // A flat matrix draws no levels, and the custom fill's settings are clamped all the same.
  for (int i = 1; i <= 4; ++i) put_profile(i, 400, 10, 0.1f, [](int) { return 5; });
  // With every value 5 the minimum equals the maximum. The build still succeeds; it is the drawing
  // that has to cope with a range of zero.
  prep_zmatrix(9, 100, 1, 4, failed, message);
  ASSERT_EQ(failed, 0);
  g.contour_type = 5;
  fill_levels = 13;
  plot_graph2dcontour(4, x0, x1, 1, 4);
  EXPECT_EQ(fill_levels, 12);
  EXPECT_FALSE(picture().has_text("1 Min"));
}

TEST_F(views, the_commands_open_the_views_or_say_why_not) {
  script s;
  ready(3);
  // Three profiles: too few rows for the contour and the surface; the mode stays.
  s.command(40031).answer(1, "ERROR: Data points along Y < 4");
  // These calls just queue steps; nothing runs before run_to_exit(). The answer must directly
  // follow the command whose message box it closes.
  s.command(40125).answer(1, "ERROR: Data points along Y < 4");
  s.then([] {
    // Both refusals must leave the old mode in force. The rotation is then set to 40 so that the
    // zero found after the next command shows that opening the stacked view resets it.
    EXPECT_EQ(g.plot_mode.trimmed(), "multi");
    rot3d = 40;
  });
  s.command(40028);
  s.then([] {
    EXPECT_EQ(g.plot_mode.trimmed(), "graph3d");
    EXPECT_FLOAT_EQ(rot3d, 0);
    EXPECT_FLOAT_EQ(elev3d, 22);
    EXPECT_EQ(gui::status_text(0, 3), " Rotation :     0.00");
    EXPECT_EQ(gui::status_text(0, 4), " Elevation :    22.00");
    EXPECT_TRUE(picture().has_text("Plot 3D multi file"));
  });
  run_to_exit(s);
}

TEST_F(views, the_contour_and_surface_commands_enter_their_modes) {
  script s;
  ready(5);
  s.command(40031);
  s.then([] {
    EXPECT_EQ(g.plot_mode.trimmed(), "graph2dcontour");
    EXPECT_TRUE(picture().has_text("Plot 2D contour multi file"));
    // With the recordings dropped and the bitmap handle cleared, the title can be found again only
    // if plot_redraw() draws the contour of the current mode anew.
    draw::reset();
    g.plot_bitmap = 0;
    plot_redraw();
    EXPECT_TRUE(picture().has_text("Plot 2D contour multi file"));
  });
  s.command(40125);
  s.then([] {
    EXPECT_EQ(g.plot_mode.trimmed(), "graph3dsurf");
    EXPECT_TRUE(picture().has_text("Plot 3D surface multi file"));
    EXPECT_TRUE(picture().has_text("Pattern"));
    EXPECT_EQ(gui::status_text(0, 4), " Elevation :    22.00");
  });
  run_to_exit(s);
}

TEST_F(views, a_drag_turns_the_3d_views_one_degree_a_move_within_the_limits) {
  script s;
  ready(5);
  for (const char* mode : {"graph3d", "graph3dsurf"}) {
    int failed = 1;
    std::string message;
    // Built directly because no command is run here, and the surface needs the matrix as soon as a
    // move redraws it.
    prep_zmatrix(9, 40, 1, 5, failed, message);
    g.plot_mode = mode;
    rot3d = 0, elev3d = 22;
    mouse(msg_kind::mouse_move, 0, 300, 300);  // no press: nothing
    EXPECT_FLOAT_EQ(rot3d, 0);
    // A press arms the drag and switches on the release message, which is off again once the drag
    // has ended.
    mouse(msg_kind::mouse_down, 2, 300, 300);
    EXPECT_TRUE(gui::messages_enabled(msg_kind::mouse_up));
    mouse(msg_kind::mouse_move, 0, 500, 100);  // far right and up: one degree each
    EXPECT_FLOAT_EQ(rot3d, 1);
    EXPECT_FLOAT_EQ(elev3d, 23);
    // The direction is taken from the comparison with the last position, and a difference of zero
    // counts as left and down, so each angle falls by one.
    mouse(msg_kind::mouse_move, 0, 500, 100);  // no motion: both lower
    EXPECT_FLOAT_EQ(rot3d, 0);
    EXPECT_FLOAT_EQ(elev3d, 22);
    EXPECT_EQ(gui::status_text(0, 3), " Rotation :     0.00");
    EXPECT_EQ(gui::status_text(0, 4), " Elevation :    22.00");
    rot3d = 180, elev3d = 45;
    // Right and up by one pixel would give 181 and 46; the limits hold the angles at 180 and 45.
    // The next move, back by one pixel, does the same at -180 and 0.
    mouse(msg_kind::mouse_move, 0, 501, 99);
    EXPECT_FLOAT_EQ(rot3d, 180);
    EXPECT_FLOAT_EQ(elev3d, 45);
    rot3d = -180, elev3d = 0;
    mouse(msg_kind::mouse_move, 0, 500, 100);
    EXPECT_FLOAT_EQ(rot3d, -180);
    EXPECT_FLOAT_EQ(elev3d, 0);
    // Each move redraws the view of the mode.
    EXPECT_TRUE(picture().has_text(std::string(mode) == "graph3d" ? "Plot 3D multi file" : "Plot 3D surface multi file"));
    // The release carries another button number than the press and ends the drag all the same. The
    // later move to the right would otherwise turn the view to -179.
    mouse(msg_kind::mouse_up, 1, 500, 100);
    EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up));
    mouse(msg_kind::mouse_move, 0, 600, 50);
    EXPECT_FLOAT_EQ(rot3d, -180);
  }
}

TEST_F(views, the_contour_reads_out_x_and_the_rounded_profile) {
  script s;
  ready(5);
  s.command(40031);
  s.then([this] {
    struct readout {
      float x, y;
      std::string f3, f4;
    };
    // Pixels are coarse: the read-out is checked on the pixel's own plot point.
    for (const readout& c : {readout{20, 2.2f, "", " Pattern:   2"}, readout{20, 2.8f, "", " Pattern:   3"},
                             readout{20, 0.6f, " ", " "}, readout{20, 5.4f, " ", " "}, readout{9, 2.2f, " ", " "},
                             readout{31, 2.2f, " ", " "}}) {
      // Heights 0.6 and 5.4 would round to the existing profiles 1 and 5, yet both must read
      // blank, because the point itself lies outside the drawn range. X 9 and 31 lie beyond the
      // data, which cover 10..30.
      const auto [px, py] = pixel_of(c.x, c.y);
      mouse(msg_kind::mouse_move, 0, px, py);
      if (c.f3 == " ") {
        EXPECT_EQ(gui::status_text(0, 3), " ");
        EXPECT_EQ(gui::status_text(0, 4), " ");
      } else {
        // Just the start of the X text is compared, since rounding to a whole pixel shifts the
        // digits a little.
        EXPECT_EQ(gui::status_text(0, 3).substr(0, 4), " X= ");
        EXPECT_EQ(gui::status_text(0, 4), c.f4) << c.y;
      }
    }
  });
  run_to_exit(s);
  // Halves round up, and the result is not held within the existing profiles: 0.4 gives 0, so
  // range checks are left to the caller.
  EXPECT_EQ(profile_number_of(2.49f), 2);
  EXPECT_EQ(profile_number_of(2.5f), 3);
  EXPECT_EQ(profile_number_of(0.4f), 0);
}

TEST_F(views, a_contour_drag_zooms_clamped_falls_back_on_a_refusal_and_a_click_redraws) {
  script s;
  ready(8);
  s.command(40031);
  s.then([this] {
    // A drag over x 15..25 and beyond the profiles above: clamped to 1..8.
    auto [ax, ay] = pixel_of(15, 0.5f);
    auto [bx, by] = pixel_of(25, 9.4f);
    mouse(msg_kind::mouse_down, 1, ax, ay);
    // The rubber band: yellow, two pixels, exclusive-or.
    const draw::primitive& band = draw::recorded(draw::window(0)).items.back();
    EXPECT_TRUE(band.exclusive_or);
    EXPECT_EQ(band.kind, draw::prim_kind::rect);
    EXPECT_EQ(band.width_px, 2);
    EXPECT_EQ(band.colour, draw::colour_of(255, 255, 0));
    EXPECT_TRUE(gui::messages_enabled(msg_kind::mouse_up));
    mouse(msg_kind::mouse_move, 0, bx, by);
    mouse(msg_kind::mouse_up, 1, bx, by);
    EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up));
    // A pixel is about 20 / 560 = 0.036 wide in X, so the limits found from the mouse can miss 15
    // and 25 slightly.
    EXPECT_NEAR(win_xmin, 15, 0.1);
    EXPECT_NEAR(win_xmax, 25, 0.1);
    EXPECT_EQ(g.contour_pmin, 1);
    EXPECT_EQ(g.contour_pmax, 8);
    EXPECT_EQ(g.drawn_pmax, 8);
    EXPECT_NEAR(g.drawn_xmin, 15, 0.1);
    // Profiles 3..5 only: refused, the drawn view comes back.
    std::tie(ax, ay) = pixel_of(16, 3.2f);
    // Heights 3.2 and 5.2 round to profiles 3 and 5, three rows where four are needed. Both pixels
    // are computed from the zoomed picture, now the last one drawn.
    std::tie(bx, by) = pixel_of(24, 5.2f);
    mouse(msg_kind::mouse_down, 1, ax, ay);
    mouse(msg_kind::mouse_up, 1, bx, by);
  });
  s.answer(1, "ERROR: Data points along Y < 4");
  s.then([this] {
    // The refused range must not remain in the settings: profile range and X window go back to
    // those of the view still on show.
    EXPECT_EQ(g.contour_pmin, 1);
    EXPECT_EQ(g.contour_pmax, 8);
    EXPECT_NEAR(win_xmin, 15, 0.1);
    // A click: the same view again.
    const float x0 = win_xmin, x1 = win_xmax;
    auto [ax, ay] = pixel_of(20, 3);
    mouse(msg_kind::mouse_down, 1, ax, ay);
    // The release is 30 pixels lower but in the same column. A drag without width counts as a
    // click, so no zoom follows.
    mouse(msg_kind::mouse_up, 1, ax, ay + 30);
    EXPECT_FLOAT_EQ(win_xmin, x0);
    EXPECT_FLOAT_EQ(win_xmax, x1);
    EXPECT_EQ(g.contour_pmin, 1);
    EXPECT_EQ(g.contour_pmax, 8);
    // A zoom to profiles 3..7, then the right press shows everything.
    std::tie(ax, ay) = pixel_of(16, 3.2f);
    const auto [bx, by] = pixel_of(24, 7.2f);
    mouse(msg_kind::mouse_down, 1, ax, ay);
    mouse(msg_kind::mouse_up, 1, bx, by);
    EXPECT_EQ(g.contour_pmin, 3);
    EXPECT_EQ(g.contour_pmax, 7);
    // This button acts on the press, with no release needed. Profile range, window and drawn
    // limits all return to the full data.
    mouse(msg_kind::mouse_down, 3, ax, ay);
    EXPECT_EQ(g.contour_pmin, 1);
    EXPECT_EQ(g.contour_pmax, 8);
    EXPECT_FLOAT_EQ(win_xmin, data_xmin);
    EXPECT_FLOAT_EQ(win_xmax, data_xmax);
    EXPECT_FLOAT_EQ(g.drawn_xmax, data_xmax);
  });
  run_to_exit(s);
}

}  // namespace
