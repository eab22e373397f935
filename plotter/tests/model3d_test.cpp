// The OpenGL 3D model: the window's opening and closing by mode, its loop
// (drags, wheel, trackbars, the animation's ticks, the render commands, scale
// and colour dialogs, smoothing, counts, web site), the build of the scene
// (vertices, facets, rods, labels and their placements), the observer and
// light positions with their pictures, the frames rendered off-screen, and
// printing and export.
#include <cmath>

#include "kit/draw/draw.h"
#include "kit/gl/gl.h"
#include "kit/gl/scene3d.h"
#include "plotter/orbst_3dmodel.h"
#include "plotter/orbst_graphics.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
namespace scene3d = kit::scene3d;
using kit::model::script;
using gui::msg_kind;
auto& g = orbst_param_global;
auto& m3 = orbst_3dmodel;

// The point (x, y, z) under a recorded transformation (column-major).
std::array<double, 3> apply(const std::array<double, 16>& m, double x, double y, double z) {
  return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], m[2] * x + m[6] * y + m[10] * z + m[14]};
}

// The centre of a circle drawn (its outline's bounding box).
draw::point centre(const draw::primitive& p) {
  double x1 = 1e30, x2 = -1e30, y1 = 1e30, y2 = -1e30;
  for (const draw::point& q : p.user) x1 = std::min(x1, q.x), x2 = std::max(x2, q.x), y1 = std::min(y1, q.y), y2 = std::max(y2, q.y);
  return {(x1 + x2) / 2, (y1 + y2) / 2};
}

class model3d : public plotter_test {
 protected:
  void SetUp() override {
    plotter_test::SetUp();
    m3 = model3d_rec{};
  }
  // n profiles of pts points over 10, 10.5, ...; y = 100 + i k; the main
  // window in multi mode (single for one profile).
  void ready(int n, int pts = 12) {
    open_window();
    init_val();
    set_mode_none();
    g.os_name = "UNIX";
    for (int i = 1; i <= n; ++i)
      put_profile(i, pts, 10, 0.5f, [i](int k) { return 100 + i * k + (k % 3) * 7; }, "p" + std::to_string(i) + ".dat");
    g.number_of_profiles = n;
    plot_remake();
  }
  // A matrix of nx columns over x0..x1 and ny profiles without the window.
  static void matrix(int nx, int ny, float x0 = 10, float x1 = 90, float flat = -1) {
    g.matrix_x.resize(nx);
    for (int i = 0; i < nx; ++i) g.matrix_x[i] = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nx - 1);
    g.matrix_y.resize(ny);
    for (int j = 0; j < ny; ++j) g.matrix_y[j] = static_cast<float>(j + 1);
    g.matrix_z.resize(static_cast<std::size_t>(nx) * ny);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) g.matrix_z[i + nx * j] = flat >= 0 ? flat : static_cast<float>(i * i + 3 * j);
    g.matrix_ylabel = "Pattern";
    g.xaxis_label = "2Theta";
    g.number_of_profiles = ny;
  }
  static void open_model(script& s) { s.command(40022); }
  // A left-button drag on the main window as the user makes it: the release
  // comes after the program saw the press (it switches release reports on).
  static script& drag(script& s, int x1, int y1, int x2, int y2, int moves = 4) {
    s.mouse(0, msg_kind::mouse_down, 1, x1, y1);
    for (int i = 1; i <= moves; ++i) s.mouse(0, msg_kind::mouse_move, 0, x1 + (x2 - x1) * i / moves, y1 + (y2 - y1) * i / moves);
    return s.mouse(0, msg_kind::mouse_up, 1, x2, y2);
  }
  // Closes the model and leaves the program.
  static void leave(script& s) {
    s.command(40041);
    run_to_exit(s);
  }
};

TEST_F(model3d, opening_gives_the_window_its_menu_observer_light_and_controls) {
  script s;
  ready(4);
  open_model(s);
  s.then([] {
    const gui::window_rec* w = gui::window(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->spec.menu, menu_model3d);
    EXPECT_TRUE(w->spec.toolbars.empty());
    EXPECT_EQ(gui::status_text(0, 5), "Model 3D");
    EXPECT_EQ(gui::status_text(0, 3), " Rotation :   -45.00");
    EXPECT_EQ(gui::status_text(0, 4), " Elevation :    22.50");
    EXPECT_FALSE(gui::command(40051).enabled);
    EXPECT_FALSE(gui::command(40055).enabled);
    EXPECT_TRUE(gui::command(40054).checked);
    EXPECT_EQ(m3.render_method, 4);
    // Observer and light where the opening puts them.
    EXPECT_NEAR(m3.obs_pos[0], -13.07, 0.005);
    EXPECT_NEAR(m3.obs_pos[1], 7.65, 0.005);
    EXPECT_NEAR(m3.obs_pos[2], 13.07, 0.005);
    EXPECT_NEAR(m3.light_pos[0], 0, 1e-6);
    EXPECT_NEAR(m3.light_pos[1], 8.49, 0.005);
    EXPECT_NEAR(m3.light_pos[2], 8.49, 0.005);
    EXPECT_EQ(gui::get_text(dialog_observer, 1268), "  -13.07");
    EXPECT_EQ(gui::get_text(dialog_observer, 1269), "    7.65");
    EXPECT_EQ(gui::get_text(dialog_observer, 1270), "   13.07");
    EXPECT_EQ(gui::get_text(dialog_light, 1272), "    8.49");
    // Truncated toward zero: 22.5 shows 22.
    EXPECT_EQ(gui::get_bar(dialog_observer, 1265), -45);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1263), 22);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1262), 20);
    EXPECT_EQ(gui::get_bar(dialog_light, 1258), 45);
    EXPECT_EQ(gui::get_bar(dialog_light, 1259), 0);
    // Loaded, not shown; captioned with the program's name.
    ASSERT_NE(gui::dialog(dialog_observer), nullptr);
    EXPECT_FALSE(gui::dialog(dialog_observer)->shown);
    EXPECT_EQ(gui::dialog(dialog_observer)->title, std::string(g.program_name.trimmed()) + " 3D Obs. Control");
    EXPECT_EQ(gui::dialog(dialog_light)->title, std::string(g.program_name.trimmed()) + " 3D Light Control");
    EXPECT_TRUE(gui::messages_enabled(msg_kind::field_changed));
  });
  leave(s);
}

TEST_F(model3d, closing_gives_the_main_window_back_in_its_mode) {
  struct way {
    const char* name;
    int command;         // the view entered before the model; 0: multi
    const char* mode;
    std::vector<int> toolbars;
    bool close_box;
  };
  const way ways[] = {
      {"multi by Exit", 0, "multi", {toolbar_multi, toolbar_navigation}, false},
      {"multi by the close box", 0, "multi", {toolbar_multi, toolbar_navigation}, true},
      {"surface", 40125, "graph3dsurf", {toolbar_multi}, false},
      {"stacked", 40028, "graph3d", {toolbar_multi}, false},
      {"contour", 40031, "graph2dcontour", {toolbar_multi}, false},
  };
  for (const way& w : ways) {
    script s;
    ready(5);
    if (w.command != 0) s.command(w.command);
    open_model(s);
    s.command(40047).then([] { EXPECT_TRUE(gui::dialog(dialog_observer)->shown); });
    if (w.close_box) s.close(0);
    else s.command(40041);
    s.then([&w] {
      const gui::window_rec* win = gui::window(0);
      EXPECT_EQ(win->spec.menu, menu_main) << w.name;
      EXPECT_EQ(win->spec.toolbars, w.toolbars) << w.name;
      EXPECT_EQ(g.plot_mode.trimmed(), w.mode) << w.name;
      EXPECT_EQ(gui::status_text(0, 5), w.mode) << w.name;
      EXPECT_FALSE(gui::dialog(dialog_observer)->shown) << w.name;
      EXPECT_TRUE(gui::dialog_loaded(dialog_observer)) << w.name;
      EXPECT_FALSE(gui::timer_running(model3d_timer)) << w.name;
      EXPECT_FALSE(gui::messages_enabled(msg_kind::field_changed)) << w.name;
      EXPECT_FALSE(m3.surface) << w.name;
    });
    run_to_exit(s);
  }
}

TEST_F(model3d, a_matrix_that_cannot_be_built_keeps_the_model_closed) {
  script s;
  ready(3);   // three profiles: fewer than four rows
  s.command(40022).answer(1, "ERROR: Data points along Y < 4").then([] {
    EXPECT_EQ(gui::window(0)->spec.menu, menu_main);
    EXPECT_EQ(g.plot_mode.trimmed(), "multi");
  });
  run_to_exit(s);
}

TEST_F(model3d, drags_turn_the_view_and_clamp_the_elevation) {
  script s;
  ready(4);
  open_model(s);
  // Window 800 x 600 pixels, graphics units 1200 x 800: the whole width turns by 180.
  drag(s, 0, 300, 800, 300).then([] {
    EXPECT_NEAR(m3.obs_rotation, 135, 1e-3);   // -45 - 180 = -225, back into -180..180
    EXPECT_NEAR(m3.obs_elevation, 22.5, 1e-3);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1265), 135);
    EXPECT_EQ(m3.dragging, 0);
    EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up));
    EXPECT_EQ(gui::status_text(0, 3), " Rotation :   135.00");
  });
  // From the right edge back: past +180 it goes on at -180 + the excess.
  drag(s, 800, 300, 0, 300).then([] { EXPECT_NEAR(m3.obs_rotation, -45, 1e-3); });
  drag(s, 600, 300, 0, 300).then([] { EXPECT_NEAR(m3.obs_rotation, 90, 1e-3); });
  drag(s, 400, 300, 0, 300).then([] { EXPECT_NEAR(m3.obs_rotation, 180, 1e-3); });
  // Up the whole height lowers the view; twice: -89.9. Down twice: 89.9.
  drag(s, 100, 599, 100, 0);
  drag(s, 100, 599, 100, 0).then([] {
    EXPECT_FLOAT_EQ(m3.obs_elevation, -89.9f);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1263), -89);
  });
  drag(s, 100, 0, 100, 599);
  drag(s, 100, 0, 100, 599).then([] {
    EXPECT_FLOAT_EQ(m3.obs_elevation, 89.9f);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1263), 89);
  });
  // A move without the button held turns nothing.
  s.mouse(0, msg_kind::mouse_move, 0, 400, 100).then([] { EXPECT_FLOAT_EQ(m3.obs_elevation, 89.9f); });
  // Truncation toward zero of a negative angle: a drag of 6 units to the
  // right from -44.8 gives -45.7, shown as -45.
  s.then([] { m3.obs_rotation = -44.8f; });
  drag(s, 0, 300, 4, 300, 1).then([] {
    EXPECT_NEAR(m3.obs_rotation, -45.7, 1e-4);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1265), -45);
  });
  leave(s);
}

TEST_F(model3d, the_wheel_moves_the_observer_between_2_and_30) {
  script s;
  ready(4);
  open_model(s);
  s.mouse(0, msg_kind::mouse_down, 4, 100, 100).then([] {
    EXPECT_FLOAT_EQ(m3.obs_distance, 21);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1262), 21);
    EXPECT_NEAR(std::hypot(m3.obs_pos[0], m3.obs_pos[1], m3.obs_pos[2]), 21, 1e-4);
  });
  for (int k = 0; k < 10; ++k) s.mouse(0, msg_kind::mouse_down, 4, 100, 100);
  s.then([] {
    EXPECT_FLOAT_EQ(m3.obs_distance, 30);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1262), 30);
  });
  for (int k = 0; k < 30; ++k) s.mouse(0, msg_kind::mouse_down, 5, 100, 100);
  s.then([] {
    EXPECT_FLOAT_EQ(m3.obs_distance, 2);
    EXPECT_EQ(gui::get_bar(dialog_observer, 1262), 2);
    // The distance leaves the observer's picture as it was.
  });
  leave(s);
}

TEST_F(model3d, trackbars_set_their_angles_and_distance) {
  script s;
  ready(4);
  open_model(s);
  s.command(40047).command(40046);
  struct bar_case {
    int dlg, bar, value;
    float model3d_rec::*field;
    float expected;
  };
  const bar_case cases[] = {
      {dialog_observer, 1262, 7, &model3d_rec::obs_distance, 7},
      {dialog_observer, 1263, 89, &model3d_rec::obs_elevation, 89},
      {dialog_observer, 1263, -89, &model3d_rec::obs_elevation, -89},
      {dialog_observer, 1265, 170, &model3d_rec::obs_rotation, 170},
      {dialog_light, 1258, -30, &model3d_rec::light_elevation, -30},
      {dialog_light, 1259, 90, &model3d_rec::light_rotation, 90},
  };
  for (const bar_case& c : cases)
    s.slide(c.dlg, c.bar, c.value).then([c] { EXPECT_FLOAT_EQ(m3.*c.field, c.expected) << c.bar << " " << c.value; });
  s.then([] {
    // Light rotation 90 at elevation -30: on the +X side, below.
    EXPECT_NEAR(m3.light_pos[0], 12 * std::cos(-30 * 0.0174533), 1e-3);
    EXPECT_NEAR(m3.light_pos[1], -6, 1e-3);
    EXPECT_NEAR(m3.light_pos[2], 0, 1e-3);
    EXPECT_EQ(gui::get_text(dialog_light, 1271), "   10.39");
    // The observer: distance 7, elevation -89, rotation 170.
    EXPECT_NEAR(m3.obs_pos[1], -7 * std::sin(89 * 0.0174533), 1e-3);
    EXPECT_EQ(gui::status_text(0, 4), " Elevation :   -89.00");
  });
  // Their close buttons hide them; they stay loaded.
  s.button(dialog_observer, 1257).button(dialog_light, 1257).then([] {
    EXPECT_FALSE(gui::dialog(dialog_observer)->shown);
    EXPECT_FALSE(gui::dialog(dialog_light)->shown);
    EXPECT_TRUE(gui::dialog_loaded(dialog_light));
  });
  leave(s);
}

TEST_F(model3d, the_animation_turns_by_its_step_and_restarts_past_the_end) {
  script s;
  ready(4);
  open_model(s);
  s.command(40047).slide(dialog_observer, 1265, 178);
  s.command(40040).advance(30).then([] {
    EXPECT_TRUE(gui::timer_running(model3d_timer));
    EXPECT_FLOAT_EQ(m3.spin_step, 5);
    EXPECT_FLOAT_EQ(m3.obs_rotation, -175);   // 178 + 5 > 180: 5 - 180
    EXPECT_EQ(gui::get_bar(dialog_observer, 1265), -175);
  });
  s.advance(90).then([] { EXPECT_FLOAT_EQ(m3.obs_rotation, -160); });
  // Anti clockwise, then Medium: clockwise again with step 2.
  s.command(40074).then([] { EXPECT_FLOAT_EQ(m3.spin_step, -5); });
  s.advance(30).then([] { EXPECT_FLOAT_EQ(m3.obs_rotation, -165); });
  s.command(40060).then([] { EXPECT_FLOAT_EQ(m3.spin_step, 2); });
  s.advance(30).then([] { EXPECT_FLOAT_EQ(m3.obs_rotation, -163); });
  // Past -180 anti clockwise: step + 180.
  s.command(40071).command(40074).slide(dialog_observer, 1265, -180).advance(30).then([] {
    EXPECT_FLOAT_EQ(m3.obs_rotation, 179);   // -181 < -180: -1 + 180
  });
  // A direction command alone does not start the timer.
  s.command(40059).then([] { EXPECT_FALSE(gui::timer_running(model3d_timer)); });
  s.command(40073).advance(300).then([] {
    EXPECT_FALSE(gui::timer_running(model3d_timer));
    EXPECT_FLOAT_EQ(m3.spin_step, 1);
    EXPECT_FLOAT_EQ(m3.obs_rotation, 179);
  });
  leave(s);
}

TEST_F(model3d, render_commands_check_their_item_and_keep_the_scene) {
  script s;
  ready(4);
  open_model(s);
  const int methods[] = {40050, 40052, 40053, 40054};
  for (int c : methods)
    s.command(c).then([c] {
      EXPECT_EQ(m3.render_method, c - 40050);
      for (int k = 40050; k <= 40055; ++k) EXPECT_EQ(gui::command(k).checked, k == c) << c << " " << k;
      EXPECT_FALSE(gui::command(40051).enabled);
      EXPECT_FALSE(gui::command(40055).enabled);
    });
  leave(s);
}

TEST_F(model3d, the_scale_dialog_takes_factors_within_its_range_only) {
  script s;
  ready(4);
  open_model(s);
  // Both ends are accepted; the floor follows the height's factor.
  s.command(40062).type(dialog_scale, 1308, "0.2").type(dialog_scale, 1309, "2").type(dialog_scale, 1310, "5.0").button(dialog_scale, 1);
  s.then([] {
    EXPECT_FLOAT_EQ(m3.scale_x, 0.2f);
    EXPECT_FLOAT_EQ(m3.scale_y, 2);
    EXPECT_FLOAT_EQ(m3.scale_z, 5);
    EXPECT_NEAR(m3.floor_offset, 1.6667, 1e-4);
    EXPECT_NEAR(*std::min_element(m3.vert_y.begin(), m3.vert_y.end()), -1.6667, 1e-4);
    EXPECT_FALSE(gui::dialog_loaded(dialog_scale));
  });
  // One factor outside refuses all three, and the scene stays.
  struct refusal {
    const char *x, *y, *z;
  };
  const refusal refusals[] = {{"0.19", "1", "1"}, {"1", "5.01", "1"}, {"1", "1", "0"}, {"1", "1", "abc"}};
  for (const refusal& r : refusals) {
    s.command(40062).type(dialog_scale, 1308, r.x).type(dialog_scale, 1309, r.y).type(dialog_scale, 1310, r.z);
    s.button(dialog_scale, 1).answer(1, "Invalid value. Try again.").then([] {
      EXPECT_FLOAT_EQ(m3.scale_x, 0.2f);
      EXPECT_FLOAT_EQ(m3.scale_y, 2);
      EXPECT_FLOAT_EQ(m3.scale_z, 5);
      EXPECT_FALSE(gui::dialog_loaded(dialog_scale));
    });
  }
  // Cancel changes nothing.
  s.command(40062).type(dialog_scale, 1308, "3").button(dialog_scale, 2).then([] { EXPECT_FLOAT_EQ(m3.scale_x, 0.2f); });
  // The factors start at 1 at every opening.
  s.command(40041);
  open_model(s);
  s.then([] {
    EXPECT_FLOAT_EQ(m3.scale_x, 1);
    EXPECT_FLOAT_EQ(m3.scale_y, 1);
    EXPECT_FLOAT_EQ(m3.scale_z, 1);
  });
  leave(s);
}

TEST_F(model3d, colours_are_chosen_kept_and_built_into_the_scene) {
  script s;
  ready(4);
  open_model(s);
  s.command(40063).pick_colour(draw::colour_of(10, 200, 30)).then([] {
    EXPECT_EQ(m3.material_colour, draw::colour_of(10, 200, 30));
    EXPECT_EQ(scene3d::material_colour(1), draw::colour_of(10, 200, 30));
  });
  s.command(40048).pick_colour(draw::colour_of(255, 255, 0)).then([] {
    EXPECT_EQ(m3.edge_colour, draw::colour_of(255, 255, 0));
    EXPECT_EQ(scene3d::scene_facets().front().edge, draw::colour_of(255, 255, 0));
  });
  s.command(40063).cancel().then([] { EXPECT_EQ(m3.material_colour, draw::colour_of(10, 200, 30)); });
  // Kept over a new opening.
  s.command(40041);
  open_model(s);
  s.then([] {
    EXPECT_EQ(m3.material_colour, draw::colour_of(10, 200, 30));
    EXPECT_EQ(m3.edge_colour, draw::colour_of(255, 255, 0));
  });
  leave(s);
}

TEST_F(model3d, the_low_pass_filter_smooths_the_shared_matrix_each_time) {
  script s;
  ready(6, 14);
  std::vector<float> built;
  s.then([&built] {
    int failed = 0;
    std::string message;
    prep_zmatrix(win_xmin, win_xmax, 1, 6, failed, message);
    built = g.matrix_z;
  });
  open_model(s);
  auto smoothed = [&built](int times) {
    std::vector<float> z = built;
    const int nx = static_cast<int>(g.matrix_x.size()), ny = static_cast<int>(g.matrix_y.size());
    auto pass = [](std::vector<float>& v) {
      const std::vector<float> w = v;
      for (std::size_t j = 2; j + 2 < v.size(); ++j)
        v[j] = (-3.0f * w[j - 2] + 12.0f * w[j - 1] + 17.0f * w[j] + 12.0f * w[j + 1] - 3.0f * w[j + 2]) / 35.0f;
    };
    for (int t = 0; t < times; ++t) {
      for (int j = 0; j < ny; ++j) {
        std::vector<float> c(z.begin() + j * nx, z.begin() + (j + 1) * nx);
        pass(c);
        std::copy(c.begin(), c.end(), z.begin() + j * nx);
      }
      for (int i = 0; i < nx; ++i) {
        std::vector<float> r(ny);
        for (int j = 0; j < ny; ++j) r[j] = z[i + nx * j];
        pass(r);
        for (int j = 0; j < ny; ++j) z[i + nx * j] = r[j];
      }
    }
    return z;
  };
  s.then([&] { EXPECT_EQ(g.matrix_z, smoothed(1)); });
  s.command(40061).command(40061).command(40061).then([&] {
    EXPECT_EQ(g.matrix_z, smoothed(4));
    // The surface is built from the matrix as it is now.
    const auto [lo, hi] = std::minmax_element(g.matrix_z.begin(), g.matrix_z.end());
    const std::size_t k = 3 + g.matrix_x.size() * 2;
    EXPECT_NEAR(m3.vert_y[k], (g.matrix_z[k] - *lo) * 2.5f / (*hi - *lo) - 2.5f / 3, 1e-5);
  });
  leave(s);
}

TEST_F(model3d, smoothing_four_profiles_leaves_the_profile_direction_and_the_ends) {
  matrix(12, 4);
  const std::vector<float> before = g.matrix_z;
  model3d_smooth();
  for (int j = 0; j < 4; ++j) {
    // Along X the two first and two last points stay; the profile direction
    // (4 values) is not touched, so the column smoothing alone is seen.
    for (int i : {0, 1, 10, 11}) EXPECT_EQ(g.matrix_z[i + 12 * j], before[i + 12 * j]) << i << " " << j;
    const float inner = (-3.0f * before[0 + 12 * j] + 12.0f * before[1 + 12 * j] + 17.0f * before[2 + 12 * j] +
                         12.0f * before[3 + 12 * j] - 3.0f * before[4 + 12 * j]) / 35.0f;
    EXPECT_EQ(g.matrix_z[2 + 12 * j], inner);
  }
}

TEST_F(model3d, the_build_places_the_surface_rods_and_counts) {
  matrix(10, 4);
  m3 = model3d_rec{};
  model3d_buildmodel();
  const scene3d::counts_rec n = scene3d::counts();
  // 40 surface vertices and 27 facets, then two rods of 20 x 8 vertices and 19 x 8 facets.
  EXPECT_EQ(n.vertices, 40 + 2 * 160);
  EXPECT_EQ(n.facets, 27 + 2 * 152);
  EXPECT_EQ(n.vertex_capacity, 50000);
  EXPECT_EQ(n.facet_capacity, 150000);
  EXPECT_EQ(n.option, 30);
  const auto& v = scene3d::scene_vertices();
  const auto& f = scene3d::scene_facets();
  // The surface: X -1.5..1.5, Z -1 (first profile, back)..1, heights -0.8333..1.6667.
  EXPECT_FLOAT_EQ(v[0].x, -1.5f);
  EXPECT_FLOAT_EQ(v[9].x, 1.5f);
  EXPECT_FLOAT_EQ(v[0].z, -1);
  EXPECT_FLOAT_EQ(v[39].z, 1);
  EXPECT_NEAR(v[0].y, -0.83333, 1e-5);        // the matrix's minimum (0) at i = 1, j = 1
  EXPECT_NEAR(v[39].y, 1.66667, 1e-5);        // its maximum at the last corner
  EXPECT_NEAR(m3.floor_offset, 0.83333, 1e-5);
  // Facet k: k, k + 1, k + 1 + nx, k + nx, row by row; the normal points down.
  EXPECT_EQ(f[0].corners, (std::vector<int>{0, 1, 11, 10}));
  EXPECT_EQ(f[9].corners, (std::vector<int>{10, 11, 21, 20}));
  for (int k = 0; k < 27; ++k) {
    EXPECT_EQ(f[k].material, 1);
    const auto& a = v[f[k].corners[0]];
    const auto& b = v[f[k].corners[1]];
    const auto& c = v[f[k].corners[3]];
    // (b - a) x (c - a): its Y part has the sign of the normal's.
    const double ny = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
    EXPECT_LT(ny, 0) << k;
  }
  // The X rod along X at height -floor_offset and Z = 1.1, from -1.5 to 1.5;
  // the Z rod along Z at X = -1.65 from -1 to 1.
  auto extent = [&v](int first) {
    std::array<float, 6> e{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f};
    for (int k = first; k < first + 160; ++k) {
      e[0] = std::min(e[0], v[k].x), e[1] = std::max(e[1], v[k].x);
      e[2] = std::min(e[2], v[k].y), e[3] = std::max(e[3], v[k].y);
      e[4] = std::min(e[4], v[k].z), e[5] = std::max(e[5], v[k].z);
    }
    return e;
  };
  const auto xr = extent(40), zr = extent(200);
  EXPECT_NEAR(xr[0], -1.5, 1e-5);
  EXPECT_NEAR(xr[1], 1.5, 1e-5);
  EXPECT_NEAR((xr[2] + xr[3]) / 2, -0.83333, 1e-5);
  EXPECT_NEAR((xr[4] + xr[5]) / 2, 1.1, 1e-5);
  EXPECT_NEAR(xr[3] - xr[2], 0.05, 1e-4);      // the tick rings' diameter
  EXPECT_NEAR(zr[4], -1, 1e-5);
  EXPECT_NEAR(zr[5], 1, 1e-5);
  EXPECT_NEAR((zr[0] + zr[1]) / 2, -1.65, 1e-5);
  EXPECT_NEAR((zr[2] + zr[3]) / 2, -0.83333, 1e-5);
  EXPECT_EQ(f[27].material, 6);
  EXPECT_EQ(scene3d::material_colour(1), draw::colour_of(160, 50, 192));
  EXPECT_EQ(scene3d::material_colour(6), 0);
}

TEST_F(model3d, the_rod_profile_has_five_rings) {
  const auto p = axis_rod_profile(3);
  const float radius[20] = {0, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f,
                            0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0};
  const float position[20] = {-1.5f, -1.5f, -1.495f, -1.495f, -0.75f, -0.75f, -0.745f, -0.745f, -0.0025f, -0.0025f,
                              0.0025f, 0.0025f, 0.75f, 0.75f, 0.745f, 0.745f, 1.5f, 1.5f, 1.495f, 1.495f};
  for (int k = 0; k < 20; ++k) {
    EXPECT_FLOAT_EQ(p[0][k], radius[k]) << k;
    EXPECT_FLOAT_EQ(p[1][k], position[k]) << k;
  }
}

TEST_F(model3d, labels_and_titles_lie_on_the_floor_where_they_belong) {
  struct build_case {
    int ny;
    float sx, sy, sz;
    std::vector<std::string> z_labels;   // front to back
  };
  const build_case cases[] = {
      {4, 1, 1, 1, {"4.0", "", "", "", "1.0"}},
      {5, 1, 1, 1, {"5.0", "3.0", "2.0", "1.0", "1.0"}},
      {8, 2, 2, 0.5f, {"8.0", "6.0", "4.0", "2.0", "1.0"}},
  };
  for (const build_case& c : cases) {
    matrix(10, c.ny);
    m3 = model3d_rec{};
    m3.scale_x = c.sx, m3.scale_y = c.sy, m3.scale_z = c.sz;
    model3d_buildmodel();
    const auto& t = scene3d::scene_texts();
    ASSERT_EQ(t.size(), 12u) << c.ny;
    const double fo = 2.5 * c.sy / 3;
    // X labels: one decimal, centred under the rings, at Z = 1.25 sz, reading along +X, up toward -Z.
    const char* xl[5] = {"10.0", "30.0", "50.0", "70.0", "90.0"};
    for (int m = 0; m < 5; ++m) {
      EXPECT_EQ(t[m].text, xl[m]);
      EXPECT_EQ(t[m].justify, 1);
      EXPECT_EQ(t[m].font, 102);
      EXPECT_EQ(t[m].material, 6);
      const auto o = apply(t[m].m, 0, 0, 0);
      EXPECT_NEAR(o[0], c.sx * (-1.5 + 0.75 * m), 1e-4) << c.ny << " " << m;
      EXPECT_NEAR(o[1], -fo, 1e-4);
      EXPECT_NEAR(o[2], 1.25 * c.sz, 1e-4);
      const auto along = apply(t[m].m, 1, 0, 0), up = apply(t[m].m, 0, 1, 0);
      EXPECT_GT(along[0] - o[0], 0);
      EXPECT_LT(up[2] - o[2], 0);
      EXPECT_NEAR(up[1] - o[1], 0, 1e-6);
    }
    // X title centred on X = 0 at Z = 1.4 sz.
    EXPECT_EQ(t[5].text, "2Theta");
    const auto xt = apply(t[5].m, 0, 0, 0);
    EXPECT_NEAR(xt[0], 0, 1e-5);
    EXPECT_NEAR(xt[1], -fo, 1e-4);
    EXPECT_NEAR(xt[2], 1.4 * c.sz, 1e-4);
    // Z labels end at X = -1.68 sx, Z = +1 .. -1 (times sz).
    for (int m = 0; m < 5; ++m) {
      EXPECT_EQ(t[6 + m].text, c.z_labels[m]) << c.ny << " " << m;
      EXPECT_EQ(t[6 + m].justify, 2);
      const auto o = apply(t[6 + m].m, 0, 0, 0);
      EXPECT_NEAR(o[0], -1.68 * c.sx, 1e-4);
      EXPECT_NEAR(o[1], -fo, 1e-4);
      EXPECT_NEAR(o[2], c.sz * (1 - 0.5 * m), 1e-4);
    }
    // Z title at X = -2.1 sx, centred on Z = 0, reading along +Z.
    EXPECT_EQ(t[11].text, "Pattern");
    EXPECT_EQ(t[11].justify, 1);
    const auto zt = apply(t[11].m, 0, 0, 0), za = apply(t[11].m, 1, 0, 0);
    EXPECT_NEAR(zt[0], -2.1 * c.sx, 1e-4);
    EXPECT_NEAR(zt[1], -fo, 1e-4);
    EXPECT_NEAR(zt[2], 0, 1e-5);
    EXPECT_GT(za[2] - zt[2], 0);
  }
}

TEST_F(model3d, a_flat_matrix_lies_on_the_floor) {
  matrix(10, 4, 10, 90, 7);
  model3d_buildmodel();
  for (int k = 0; k < 40; ++k) {
    EXPECT_TRUE(std::isfinite(m3.vert_y[k]));
    EXPECT_FLOAT_EQ(m3.vert_y[k], -m3.floor_offset) << k;
  }
}

TEST_F(model3d, positions_and_pictures_of_the_observer_and_the_light) {
  struct pos_case {
    float e, r, d;
    float x, y, z;
    float top_x, top_y, side_x, side_y;
  };
  const pos_case cases[] = {
      {0, 0, 20, 0, 0, 20, 75, 10, 265, 50},
      {0, 90, 20, 20, 0, 0, 115, 50, 265, 50},
      {90, 0, 20, 0, 20, 0, 75, 10, 225, 90},
      {-90, 0, 20, 0, -20, 0, 75, 10, 225, 10},
      {22.5f, -45, 20, -13.0656f, 7.65367f, 13.0656f, 75 - 28.2843f, 50 - 28.2843f, 225 + 36.9552f, 50 + 15.3073f},
  };
  script s;
  open_window();
  for (const pos_case& c : cases) {
    gui::load_dialog(dialog_observer);
    gui::load_dialog(dialog_light);
    m3.obs_elevation = c.e, m3.obs_rotation = c.r, m3.obs_distance = c.d;
    m3.light_elevation = c.e, m3.light_rotation = c.r, m3.light_distance = c.d;
    model3d_obscalcpos();
    model3d_litcalcpos();
    for (const auto& p : {m3.obs_pos, m3.light_pos}) {
      EXPECT_NEAR(p[0], c.x, 2e-4) << c.e << " " << c.r;
      EXPECT_NEAR(p[1], c.y, 2e-4) << c.e << " " << c.r;
      EXPECT_NEAR(p[2], c.z, 2e-4) << c.e << " " << c.r;
    }
    model3d_obscontrolupdate();
    model3d_litcontrolupdate();
    for (int bmp : {m3.obs_picture, m3.light_picture}) {
      const draw::display_list& l = draw::recorded(draw::bitmap(bmp));
      std::vector<const draw::primitive*> circles;
      for (const auto& p : l.items)
        if (p.kind == draw::prim_kind::circle && p.radius == 5) circles.push_back(&p);
      // Each marker filled, then outlined in black.
      ASSERT_EQ(circles.size(), 4u);
      EXPECT_NEAR(centre(*circles[0]).x, c.top_x, 0.15);
      EXPECT_NEAR(centre(*circles[0]).y, c.top_y, 0.15);
      EXPECT_NEAR(centre(*circles[2]).x, c.side_x, 0.15);
      EXPECT_NEAR(centre(*circles[2]).y, c.side_y, 0.15);
      EXPECT_EQ(centre(*circles[1]), centre(*circles[0]));
      EXPECT_EQ(circles[1]->colour, 0);
      EXPECT_EQ(circles[1]->filled, draw::fill_kind::outline);
      EXPECT_EQ(circles[0]->filled, draw::fill_kind::solid);
    }
  }
  // Colours of the two pictures; the texts; the picture fields hold them.
  const draw::display_list& obs = draw::recorded(draw::bitmap(m3.obs_picture));
  const draw::display_list& lit = draw::recorded(draw::bitmap(m3.light_picture));
  auto marker_colour = [](const draw::display_list& l) {
    for (const auto& p : l.items)
      if (p.kind == draw::prim_kind::circle && p.radius == 5) return p.colour;
    return -1;
  };
  EXPECT_EQ(marker_colour(obs), draw::colour_of(255, 50, 50));
  EXPECT_EQ(marker_colour(lit), draw::colour_of(220, 220, 220));
  EXPECT_EQ(draw::pixels(draw::bitmap(m3.obs_picture)).at(290, 5), draw::colour_of(194, 162, 156));
  EXPECT_EQ(draw::pixels(draw::bitmap(m3.light_picture)).at(290, 5), draw::colour_of(100, 162, 80));
  EXPECT_EQ(obs.texts(), (std::vector<std::string>{"+X", "+Z", "+Y", "-Y"}));
  EXPECT_FALSE(draw::recorded(draw::picture(dialog_observer, 1311)).items.empty());
  // One bitmap a dialog: the old one is gone.
  const int before = m3.obs_picture;
  model3d_obscontrolupdate();
  EXPECT_FALSE(draw::bitmap_exists(before) && before != m3.obs_picture);
  // The distance does not enter the picture.
  const draw::display_list was = draw::recorded(draw::bitmap(m3.obs_picture));
  m3.obs_distance = 5;
  model3d_obscalcpos();
  model3d_obscontrolupdate();
  EXPECT_EQ(draw::recorded(draw::bitmap(m3.obs_picture)).items.size(), was.items.size());
  EXPECT_EQ(draw::recorded(draw::bitmap(m3.obs_picture)).items.back().user, was.items.back().user);
}

// The fixed part of a control picture: frames, cross, circle and half circle,
// the model's squares and the axis texts, in the picture's units.
TEST_F(model3d, a_control_picture_holds_the_two_views_in_their_places) {
  script s;
  open_window();
  gui::load_dialog(dialog_observer);
  model3d_obscalcpos();
  model3d_obscontrolupdate();
  const draw::display_list& l = draw::recorded(draw::bitmap(m3.obs_picture));
  std::vector<std::vector<draw::point>> rects, lines;
  std::vector<std::pair<draw::point, draw::point>> texts;
  const draw::primitive* circle = nullptr;
  const draw::primitive* half = nullptr;
  for (const auto& p : l.items) {
    if (p.kind == draw::prim_kind::rect) rects.push_back({p.user[0], p.user[2]});   // two opposite corners
    if (p.kind == draw::prim_kind::line) lines.push_back(p.user);
    if (p.kind == draw::prim_kind::circle && p.radius == 40) circle = &p;
    if (p.kind == draw::prim_kind::arc) half = &p;
    if (p.kind == draw::prim_kind::text) texts.push_back({p.user.front(), {p.style.width, p.style.height}});
  }
  using pts = std::vector<draw::point>;
  ASSERT_EQ(rects.size(), 6u);   // two frames, then each square filled and outlined
  EXPECT_EQ(rects[0], (pts{{0, 0}, {150, 100}}));
  EXPECT_EQ(rects[1], (pts{{150, 0}, {300, 100}}));
  EXPECT_EQ(rects[2], (pts{{69, 46}, {81, 54}}));
  EXPECT_EQ(rects[4], (pts{{219, 46}, {231, 54}}));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (pts{{75, 5}, {75, 95}}));
  EXPECT_EQ(lines[1], (pts{{20, 50}, {130, 50}}));
  ASSERT_TRUE(circle && half);
  EXPECT_NEAR(centre(*circle).x, 75, 0.2);
  EXPECT_NEAR(centre(*circle).y, 50, 0.2);
  EXPECT_EQ(half->start, 270);
  EXPECT_EQ(half->sweep, 180);
  // The right half of a circle about (225, 50): from the bottom through the right to the top.
  EXPECT_NEAR(half->user.front().x, 225, 1e-6);
  EXPECT_NEAR(half->user.front().y, 10, 1e-6);
  EXPECT_NEAR(half->user.back().y, 90, 1e-6);
  for (const auto& q : half->user) EXPECT_GE(q.x, 225 - 1e-6);
  const draw::point at[4] = {{135, 60}, {100, 10}, {205, 90}, {205, 10}};
  ASSERT_EQ(texts.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(texts[k].first, at[k]) << k;
    EXPECT_EQ(texts[k].second, (draw::point{0.04, 0.16})) << k;
  }
}

TEST_F(model3d, information_web_site_and_about) {
  script s;
  ready(4);
  g.browser_program = "firefox";
  s.program("firefox", [](const std::vector<std::string>&, const std::string&) { return 0; });
  open_model(s);
  s.command(40078).then([] {
    EXPECT_EQ(gui::get_integer(dialog_info, 1246), 40 + 320);
    EXPECT_EQ(gui::get_integer(dialog_info, 1261), 27 + 304);
    EXPECT_EQ(gui::get_integer(dialog_info, 1312), 50000);
    EXPECT_EQ(gui::get_integer(dialog_info, 1313), 150000);
  });
  s.button(dialog_info, 1).then([] { EXPECT_FALSE(gui::dialog_loaded(dialog_info)); });
  s.command(40065).then([&s] {
    ASSERT_EQ(s.starts().size(), 1u);
    EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"firefox", std::string(g.home_page_address.trimmed())}));
    EXPECT_FALSE(s.starts()[0].wait);
  });
  s.command(40066).then([] {
    EXPECT_EQ(gui::get_text(103, 1001), g.program_name.trimmed());
    EXPECT_EQ(gui::get_text(103, 1002), text<60>(g.version_text.str() + g.date_text.str()).trimmed());
  });
  s.button(103, 1);
  // Empty does nothing.
  s.command(40036).then([] { EXPECT_EQ(gui::window(0)->spec.menu, menu_model3d); });
  leave(s);
}

// Frames of the main window's GL surface read back (the scripted model draws
// off-screen at the window's size).
TEST_F(model3d, frames_show_the_lit_model_and_each_method_differs) {
  script s;
  ready(6, 40);
  std::map<int, std::vector<std::uint8_t>> frames;
  open_model(s);
  auto grab = [&frames](int method) {
    return [&frames, method] {
      ASSERT_TRUE(m3.surface);
      const std::vector<std::uint8_t> f = kit::gl::read_rgba(m3.surface);
      const gui::size c = gui::window(0)->client;
      ASSERT_EQ(f.size(), static_cast<std::size_t>(c.width) * c.height * 4);
      frames[method] = f;
    };
  };
  s.then(grab(4));
  s.command(40050).then(grab(0));
  s.command(40052).then(grab(2));
  s.command(40053).then(grab(3));
  leave(s);
  ASSERT_EQ(frames.size(), 4u);
  // The background is grey 192; the unlit solid shows the material colour itself.
  auto count = [](const std::vector<std::uint8_t>& f, auto pred) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < f.size(); k += 4) n += pred(f[k], f[k + 1], f[k + 2]) ? 1 : 0;
    return n;
  };
  auto grey = [](int r, int gg, int b) { return r == 192 && gg == 192 && b == 192; };
  auto material = [](int r, int gg, int b) { return r == 160 && gg == 50 && b == 192; };
  EXPECT_GT(count(frames[2], material), 10000u);
  EXPECT_GT(count(frames[4], grey), 100000u);
  // Lit: shades of the material, not the material itself everywhere.
  EXPECT_LT(count(frames[4], material), count(frames[2], material) / 10);
  EXPECT_NE(frames[4], frames[3]);
  // The wire frame leaves most of the surface's inside grey.
  EXPECT_GT(count(frames[0], grey), count(frames[2], grey));
}

TEST_F(model3d, print_and_export_render_the_scene_with_the_stamp) {
  script s;
  ready(4);
  open_model(s);
  s.command(40052);   // solid / unlit: the hard copy is so too
  const std::string ps = dir / "filename.ps";
  s.command(40039).pick_file(ps).then([&ps, &s] {
    EXPECT_EQ(s.choosers().back().request.initial, "filename.ps");
    const std::string text = read_file(ps);
    EXPECT_EQ(text.rfind("%!PS", 0), 0u);
    // The stamp: the program's name and version.
    EXPECT_NE(text.find("(" + std::string(g.program_name.trimmed()) + " " + std::string(g.version_text.trimmed()) + ")"), std::string::npos);
  });
  // Export: the metafile cannot be chosen on UNIX; PostScript is chosen at first.
  const std::string out = dir / "filename";
  s.command(40032).then([] {
    EXPECT_EQ(gui::get_state(122, 1285), gui::field_state::disabled);
    EXPECT_EQ(gui::get_radio(122, 1020), 1020);
  });
  s.button(122, 1).pick_file(out).then([&out, &s] {
    EXPECT_EQ(s.choosers().back().request.initial, "filename");
    EXPECT_EQ(m3.export_format, 1);
    EXPECT_EQ(read_file(out).rfind("%!PS", 0), 0u);
  });
  const std::string png = dir / "model.png";
  s.command(40032).radio(122, 1022).button(122, 1).pick_file(png).then([&png] {
    EXPECT_EQ(m3.export_format, 3);
    const auto im = draw::load_image(png);
    ASSERT_TRUE(im.has_value());
    // The solid, unlit surface in its own colour on the page.
    std::size_t n = 0;
    for (std::uint32_t p : im->pixels) n += static_cast<int>(p) == draw::colour_of(160, 50, 192) ? 1 : 0;
    EXPECT_GT(n, 1000u);
  });
  const std::string svg = dir / "model.svg";
  s.command(40032).radio(122, 1021).button(122, 1).pick_file(svg).then([&svg] {
    EXPECT_EQ(m3.export_format, 2);
    const std::string t = read_file(svg);
    EXPECT_NE(t.find("<svg"), std::string::npos);
    EXPECT_NE(t.find("<image"), std::string::npos);
  });
  // Formats without a writer: the kit's refusal, no file asked for.
  s.command(40032).radio(122, 1023).button(122, 1).answer(1, "not available").then([] { EXPECT_EQ(m3.export_format, 4); });
  s.command(40032).radio(122, 1024).button(122, 1).answer(1, "not available");
  // Cancel in the format dialog: nothing, no box.
  s.command(40032).button(122, 2);
  // A blank name: "Incorrect Filename", nothing written.
  s.command(40032).button(122, 1).pick_file(dir.path() + "/").answer(1, "Incorrect Filename");
  leave(s);
  // The export does not rebuild the scene: the counts are the build's.
  EXPECT_EQ(scene3d::counts().facets, 27 + 304);
}

// The printed PostScript as Ghostscript draws it: the solid, unlit model in
// its material's colour on the page.
TEST_F(model3d, the_printed_model_reads_back_through_ghostscript) {
  const std::string ps = dir / "filename.ps", png = dir / "page.png";
  {
    script s;
    ready(4);
    open_model(s);
    s.command(40052).command(40039).pick_file(ps);
    leave(s);
  }
  kit::os::start_options o;
  o.wait = true;
  const auto r = kit::os::start({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + png, ps}, o);
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_code, 0);
  const auto im = draw::load_image(png);
  ASSERT_TRUE(im.has_value()) << draw::image_error();
  std::size_t n = 0;
  for (std::uint32_t p : im->pixels) {
    const int c = static_cast<int>(p);
    n += std::abs(draw::red_of(c) - 160) <= 2 && std::abs(draw::green_of(c) - 50) <= 2 && std::abs(draw::blue_of(c) - 192) <= 2;
  }
  EXPECT_GT(n, 1000u);
}

TEST_F(model3d, printing_needs_a_known_system) {
  script s;
  ready(4);
  open_model(s);
  s.then([] { g.os_name = "MACX"; });
  s.command(40039).answer(1, "Error detecting the Operating System");
  s.then([] { g.os_name = "UNIX"; });
  s.command(40039).pick_file(dir.path() + "/").answer(1, "Incorrect Filename");
  // On Windows the printer: the options dialog proposes no name.
  const std::string printed = dir / "printer.ps";
  s.then([] { g.os_name = "WIND"; });
  s.command(40039).pick_file(printed).then([&s, &printed] {
    EXPECT_EQ(s.choosers().back().request.initial, "");
    EXPECT_EQ(read_file(printed).rfind("%!PS", 0), 0u);
  });
  s.then([] { g.os_name = "UNIX"; });
  leave(s);
  EXPECT_FALSE(kit::os::file_exists(dir / "filename.ps"));
}

}  // namespace
