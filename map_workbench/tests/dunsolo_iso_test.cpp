// The isosurface view on the scripted model: entering it, the mesh and its
// picture (codes, depth colours, extents), the drags, the level dialog, the
// isosurface box of the limits command, the reset, the bond fragment drawn
// with it, an empty and a cut mesh, and the way back to the sections.
#include <algorithm>
#include <cmath>
#include <random>

#include "dunsolo_test_util.h"
#include "kit/draw/draw.h"
#include "map_workbench/dunsolo.h"
#include "map_workbench/dunsolo_sections.h"
#include "map_workbench/menu_plot.h"
#include "maps/iso_surfaces.h"

namespace {

using namespace dunsolo_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
namespace pc = dunsolo::plot_cmd;
using dunsolo::job;
using dunsolo::maps;
using dunsolo::plot;
using kit::model::script;

bool enabled(int c) { return gui::command(c).enabled; }
const draw::display_list& shown() { return draw::recorded(draw::window(0)); }

// A 10 A cubic P 1 cell on an n^3 grid holding a Gaussian atom of height 10 and
// width 1.5 A at (0.5, 0.5, 0.5); mean 0 and sigma 1 as stored, so that level
// L sigmas is density L. The atom's sphere at 1.5 has a radius of 2.92 A.
dnsloperations::binary_map blob_map(int n = 16) {
  dnsloperations::binary_map m = small_map();
  set_crystal_cell({10, 10, 10}, {90, 90, 90}, m.cell);
  m.ngrid = {n, n, n};
  m.step = {1.0f / n, 1.0f / n, 1.0f / n};
  m.rho.assign(static_cast<std::size_t>(n) * n * n, 0.0f);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double dx = 10.0 * i / n - 5, dy = 10.0 * j / n - 5, dz = 10.0 * k / n - 5;
        m.rho[static_cast<std::size_t>(i + n * (j + n * k))] =
            static_cast<float>(10 * std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * 1.5 * 1.5)));
      }
  m.rho_min = 0;
  m.rho_max = 10;
  m.rho_mean = 0;
  m.rho_sigma = 1;
  m.atoms(1).x = {0.5f, 0.5f, 0.5f};
  return m;
}

class iso_window : public workbench {
 protected:
  std::string map_path;
  void write_map(const dnsloperations::binary_map& m) {
    map_path = dir / "m.bin";
    write_file(map_path, bytes_text(dnsloperations::write_binary_map(m)));
  }
  void SetUp() override {
    workbench::SetUp();
    write_map(blob_map());
  }
  void run(script& s) {
    s.command(pc::exit).close(0);
    EXPECT_EQ(dunsolo::run_dunsolo(map_path), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
  }
};

std::array<float, 3> at(int i) {
  const float* q = plot.iso_points.data() + 4 * static_cast<std::size_t>(i);
  return {q[0], q[1], q[2]};
}

// The n points of the mesh, as they stand.
std::vector<std::array<float, 3>> mesh() {
  std::vector<std::array<float, 3>> v;
  for (int i = 0; i < plot.iso_npoints; ++i) v.push_back(at(i));
  return v;
}

// My(theta) and Mx(theta) of the view's turns (rows listed).
std::array<float, 3> turned_y(const std::array<float, 3>& p, double t) {
  const double c = std::cos(t * M_PI / 180), s = std::sin(t * M_PI / 180);
  return {static_cast<float>(c * p[0] - s * p[2]), p[1], static_cast<float>(s * p[0] + c * p[2])};
}

}  // namespace

TEST_F(iso_window, entering_builds_the_mesh_and_draws_it_once) {
  script s;
  std::size_t items = 0;
  s.command(pc::isosurface)
      .then([&] {
        EXPECT_EQ(plot.plot_kind, 4);
        EXPECT_TRUE(gui::command(pc::isosurface).pressed);
        EXPECT_TRUE(gui::command(pc::isosurface).checked);
        EXPECT_FALSE(gui::command(pc::contour_2d).checked);
        for (int c : {pc::view_xyz, pc::layer_up, pc::layer_down, pc::add_layers, pc::simulation, pc::pointer, pc::atoms,
                      pc::ascii, pc::legends, pc::plane, pc::foreground})
          EXPECT_FALSE(enabled(c)) << c;
        EXPECT_TRUE(enabled(pc::limits));
        EXPECT_TRUE(enabled(pc::levels));
        EXPECT_TRUE(gui::messages_enabled(gui::msg_kind::mouse_move));
        EXPECT_EQ(gui::status_text(0, 1), "");
        ASSERT_GT(plot.iso_npoints, 100);
        EXPECT_FALSE(plot.iso_truncated);
        // Centred on the mesh's mean, which is the atom's place.
        std::array<double, 3> mean{};
        float r_min = 1e9f, r_max = 0;
        for (const auto& p : mesh()) {
          for (std::size_t k = 0; k < 3; ++k) mean[k] += p[k] / plot.iso_npoints;
          const float r = std::hypot(p[0], p[1], p[2]);
          r_min = std::min(r_min, r), r_max = std::max(r_max, r);
        }
        for (double m : mean) EXPECT_NEAR(m, 0, 1e-3);
        for (float c : plot.iso_centre) EXPECT_NEAR(c, 5.0f, 0.01f);
        // Edge midpoints lie within half a grid step (0.625 A) of the sphere.
        EXPECT_GT(r_min, 2.92f - 0.63f);
        EXPECT_LT(r_max, 2.92f + 0.63f);
        EXPECT_EQ(plot.iso_rot, (std::array<std::array<float, 3>, 3>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
        // The picture: the mesh's x and y range, a fifth wider each side.
        float x0 = 1e9f, x1 = -1e9f;
        for (const auto& p : mesh()) x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
        EXPECT_NEAR(plot.sec_cart[0], x0 - 0.2f * (x1 - x0), 1e-4);
        EXPECT_NEAR(plot.sec_cart[2], x1 + 0.2f * (x1 - x0), 1e-4);
        items = shown().items.size();
      })
      .command(pc::isosurface)  // shown already: not even drawn
      .then([&] { EXPECT_EQ(shown().items.size(), items); })
      .resize(0, 700, 500)  // a resize draws the isosurface, not a section
      .then([] {
        const draw::display_list& b = draw::recorded(draw::bitmap(plot.plot_bmp));
        EXPECT_GT(b.count(draw::prim_kind::polygon), 0u);
        EXPECT_FALSE(b.has_text("x/a"));
      });
  run(s);
}

// One scale in every direction: the atom's sphere is as wide as it is high
// on the screen, within a pixel, in a wide window and in a tall one.
TEST_F(iso_window, a_sphere_is_round_in_a_wide_and_in_a_tall_window) {
  script s;
  auto round = [](int width, int height) {
    return [width, height] {
      ASSERT_EQ(draw::target_size(draw::bitmap(plot.plot_bmp)), (draw::size{width, height}));
      const draw::box b = draw::recorded(draw::bitmap(plot.plot_bmp)).bounds(draw::prim_kind::polygon);
      ASSERT_FALSE(b.empty());
      EXPECT_NEAR(b.x2 - b.x1, b.y2 - b.y1, 1.0) << width << " x " << height;
      EXPECT_GT(b.x2 - b.x1, 0.3 * std::min(width, height));
      // Within the field, the right way up: the picture's box fills the
      // field along one direction and is centred along the other.
      EXPECT_GE(b.x1, 0);
      EXPECT_GE(b.y1, 0);
      EXPECT_LE(b.x2, width);
      EXPECT_LE(b.y2, height);
      ASSERT_TRUE(draw::select(draw::bitmap(plot.plot_bmp)));
      const draw::mapping m = draw::current_mapping();
      const double x0 = plot.sec_cart[0], x1 = plot.sec_cart[2], y0 = plot.sec_cart[3], y1 = plot.sec_cart[5];
      EXPECT_LT(m.ux1, m.ux2);
      EXPECT_LT(m.uy1, m.uy2);
      const bool fills_x = std::abs(m.ux1 - x0) < 1e-4 && std::abs(m.ux2 - x1) < 1e-4;
      const bool fills_y = std::abs(m.uy1 - y0) < 1e-4 && std::abs(m.uy2 - y1) < 1e-4;
      EXPECT_TRUE(width > height ? fills_y : fills_x) << m.ux1 << " " << m.ux2 << " " << m.uy1 << " " << m.uy2;
      EXPECT_NEAR(m.ux1 + m.ux2, x0 + x1, 1e-4);
      EXPECT_NEAR(m.uy1 + m.uy2, y0 + y1, 1e-4);
    };
  };
  s.command(pc::isosurface).resize(0, 900, 400).then(round(900, 400)).resize(0, 400, 900).then(round(400, 900));
  run(s);
}

TEST_F(iso_window, the_picture_has_one_outline_a_polygon_and_depth_colours_83_to_95) {
  script s;
  s.command(pc::isosurface).then([] {
    const draw::display_list& b = draw::recorded(draw::bitmap(plot.plot_bmp));
    // Rings per code: 1 and 5 one, 2 one, 3 two, 4 three, 6 two.
    const int rings_of[7] = {0, 1, 1, 2, 3, 1, 2};
    int rings = 0, closing = 0;
    for (int i = 0; i < plot.iso_npoints;) {
      const int code = static_cast<int>(std::lround(plot.iso_points[4 * static_cast<std::size_t>(i) + 3]));
      ASSERT_GE(code, 1);
      ASSERT_LE(code, 6);
      rings += rings_of[code];
      closing += code >= 5;
      i += cube_group_points[static_cast<std::size_t>(code)];
    }
    int drawn = 0, lines = 0;
    std::size_t corners = 0;
    std::vector<int> colours;
    for (const draw::primitive& p : b.items) {
      if (p.kind == draw::prim_kind::polygon) {
        EXPECT_EQ(p.filled, draw::fill_kind::outline);
        drawn += p.rings.empty() ? 1 : static_cast<int>(p.rings.size());
        corners += p.user.size();
        colours.push_back(p.colour);
      }
      if (p.kind == draw::prim_kind::line) ++lines;
    }
    EXPECT_EQ(drawn, rings);
    // Every point but the closing points of codes 5 and 6 is a corner.
    EXPECT_EQ(corners, static_cast<std::size_t>(plot.iso_npoints - closing));
    EXPECT_EQ(lines, closing);
    // One polygon primitive a colour, every one a palette entry 83 to 95, and
    // both ends of the depth range met.
    std::vector<int> ramp;
    for (int c = 83; c <= 95; ++c) ramp.push_back(draw::palette(c));
    for (int c : colours) EXPECT_NE(std::find(ramp.begin(), ramp.end(), c), ramp.end()) << c;
    EXPECT_LE(colours.size(), 13u);
    EXPECT_NE(std::find(colours.begin(), colours.end(), draw::palette(95)), colours.end());
    EXPECT_NE(std::find(colours.begin(), colours.end(), draw::palette(83)), colours.end());
  });
  run(s);
}

TEST_F(iso_window, drags_turn_and_zoom_the_mesh_and_the_views_rotation) {
  script s;
  std::vector<std::array<float, 3>> before;
  s.command(pc::isosurface)
      .then([&] { before = mesh(); })
      // A left drag across: a turn about y by 45 degrees a window width.
      .mouse(0, gui::msg_kind::mouse_down, 1, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 1, 340, 300)
      .mouse(0, gui::msg_kind::mouse_up, 1, 340, 300)
      .then([&] {
        const double t = 45.0 * 40 / gui::window(0)->client.width;
        const auto r = turned_y({1, 0, 0}, t);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(plot.iso_rot[0][k], r[k], 1e-5) << k;
        EXPECT_EQ(plot.drag_button, 0);
        const auto now = mesh();
        for (std::size_t i = 0; i < now.size(); i += 97) {
          const auto e = turned_y(before[i], t);
          for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(now[i][k], e[k], 1e-4);
        }
        before = now;
      })
      // Up: a turn about x by 45 degrees a window height (the pointer's y
      // runs down, plot units up: -ay with ay = -45 dy / height).
      .then([&] { before = mesh(); })
      .mouse(0, gui::msg_kind::mouse_down, 1, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 1, 300, 280)
      .mouse(0, gui::msg_kind::mouse_up, 1, 300, 280)
      .then([&] {
        const double t = -45.0 * 20 / gui::window(0)->client.height * M_PI / 180;  // -ay
        const auto now = mesh();
        // Mx(t): y' = c y + s z.
        EXPECT_NEAR(now[7][1], std::cos(t) * before[7][1] + std::sin(t) * before[7][2], 1e-4);
        EXPECT_NEAR(now[7][0], before[7][0], 1e-5);
        EXPECT_NEAR(plot.iso_rot[1][1], std::cos(t), 1e-5);
        before = now;
      })
      // A right drag up: two zooms by 1.05 and no turn of the view's rotation.
      .mouse(0, gui::msg_kind::mouse_down, 3, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 3, 300, 290)
      .mouse(0, gui::msg_kind::mouse_move, 3, 300, 280)
      .mouse(0, gui::msg_kind::mouse_up, 3, 300, 280)
      .then([&] {
        const auto now = mesh();
        for (std::size_t i = 0; i < now.size(); i += 89)
          for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(now[i][k], before[i][k] * 1.05f * 1.05f, 1e-4);
        // The codes stay whole, and the store past the mesh is not touched.
        for (int i = 0; i < plot.iso_npoints; ++i) {
          const float code = plot.iso_points[4 * static_cast<std::size_t>(i) + 3];
          ASSERT_EQ(code, std::round(code)) << i;
        }
        EXPECT_EQ(at(plot.iso_npoints), (std::array<float, 3>{0, 0, 0}));
        before = now;
      })
      // Down: 0.95; across: a turn about the viewing axis.
      .mouse(0, gui::msg_kind::mouse_down, 3, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 3, 300, 301)
      .mouse(0, gui::msg_kind::mouse_up, 3, 300, 301)
      .then([&] {
        const auto now = mesh();
        EXPECT_NEAR(now[5][0], before[5][0] * 0.95f, 1e-4);
        before = now;
      })
      .mouse(0, gui::msg_kind::mouse_down, 3, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 3, 310, 300)
      .mouse(0, gui::msg_kind::mouse_up, 3, 310, 300)
      .then([&] {
        const double t = -45.0 * 10 / gui::window(0)->client.width * M_PI / 180;
        const auto now = mesh();
        EXPECT_NEAR(now[3][0], std::cos(t) * before[3][0] + std::sin(t) * before[3][1], 1e-4);
        EXPECT_NEAR(now[3][2], before[3][2], 1e-5);
        before = now;
      })
      // The middle button does nothing.
      .mouse(0, gui::msg_kind::mouse_down, 2, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 2, 350, 250)
      .mouse(0, gui::msg_kind::mouse_up, 2, 350, 250)
      .then([&] { EXPECT_EQ(mesh(), before); });
  run(s);
}

TEST_F(iso_window, the_level_dialog_rebuilds_with_the_turn_and_without_the_zoom) {
  script s;
  std::vector<std::array<float, 3>> zoomed;
  s.command(pc::isosurface)
      .mouse(0, gui::msg_kind::mouse_down, 1, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 1, 330, 310)
      .mouse(0, gui::msg_kind::mouse_up, 1, 330, 310)
      .mouse(0, gui::msg_kind::mouse_down, 3, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 3, 300, 290)
      .mouse(0, gui::msg_kind::mouse_up, 3, 300, 290)
      .then([&] { zoomed = mesh(); })
      .command(pc::levels)
      .then([] { EXPECT_EQ(gui::get_text(dunsolo::dlg_iso_level, 1256), "1.5"); })
      .button(dunsolo::dlg_iso_level, 2)  // Cancel: nothing
      .then([&] { EXPECT_EQ(mesh(), zoomed); })
      .command(pc::levels)
      .type(dunsolo::dlg_iso_level, 1256, "1.50004")  // under 1e-4 away: nothing
      .button(dunsolo::dlg_iso_level, 1)
      .then([&] {
        EXPECT_EQ(mesh(), zoomed);
        EXPECT_FLOAT_EQ(plot.iso_level, 1.5f);
      })
      .command(pc::levels)
      .type(dunsolo::dlg_iso_level, 1256, "x")  // does not read: asked again
      .button(dunsolo::dlg_iso_level, 1)
      .then([] { EXPECT_TRUE(gui::dialog(dunsolo::dlg_iso_level)->shown); })
      .type(dunsolo::dlg_iso_level, 1256, "3.0")
      .button(dunsolo::dlg_iso_level, 1)
      .then([] {
        EXPECT_FLOAT_EQ(plot.iso_level, 3.0f);
        // The smaller sphere (r = 2.33 A), turned as the view is, unzoomed.
        const auto rot = plot.iso_rot;
        const auto now = mesh();
        plot.iso_rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        dunsolo::iso_mesh_rebuild();
        const auto plain = mesh();
        ASSERT_EQ(plain.size(), now.size());
        for (std::size_t i = 0; i < now.size(); i += 31)
          for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(now[i][k], rot[0][k] * plain[i][0] + rot[1][k] * plain[i][1] + rot[2][k] * plain[i][2], 1e-4);
        plot.iso_rot = rot;
        for (const auto& p : plain) EXPECT_LT(std::hypot(p[0], p[1], p[2]), 2.33f + 0.63f);
      });
  run(s);
}

TEST_F(iso_window, the_limits_set_a_box_about_a_centre_and_cancel_changes_nothing) {
  script s;
  s.command(pc::isosurface)
      .command(pc::limits)
      .then([] {
        EXPECT_EQ(gui::get_text(dunsolo::dlg_iso_box, 1261), "0.0000");
        EXPECT_EQ(gui::get_text(dunsolo::dlg_iso_box, 1260), "3.00");
      })
      .button(dunsolo::dlg_iso_box, 2)
      .then([] { EXPECT_EQ(plot.iso_box_on, 0); })
      .command(pc::limits)
      .type(dunsolo::dlg_iso_box, 1261, "0.5")
      .type(dunsolo::dlg_iso_box, 1262, "0.5")
      .type(dunsolo::dlg_iso_box, 1263, "0.5")
      .button(dunsolo::dlg_iso_box, 1)
      .then([] {
        EXPECT_EQ(plot.iso_box_on, 1);
        for (std::size_t k = 0; k < 3; ++k) {
          EXPECT_NEAR(plot.iso_box[2 * k], 0.35f, 1e-6);
          EXPECT_NEAR(plot.iso_box[2 * k + 1], 0.65f, 1e-6);
        }
        ASSERT_GT(plot.iso_npoints, 0);
        // Every vertex inside the box and the mesher's margin of a cube and
        // a half beyond it.
        float x0 = 1e9f, x1 = -1e9f;
        for (const auto& p : mesh()) {
          for (std::size_t k = 0; k < 3; ++k) {
            const float f = (p[k] + plot.iso_centre[k]) / 10;
            EXPECT_GE(f, 0.35f - 2.0f / 16);
            EXPECT_LE(f, 0.65f + 2.0f / 16);
          }
          x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
        }
        // The window: the mesh's range without a margin.
        EXPECT_FLOAT_EQ(plot.sec_cart[0], x0);
        EXPECT_FLOAT_EQ(plot.sec_cart[2], x1);
      })
      // The reset leaves the box and builds the whole cell again.
      .command(pc::reset)
      .then([] {
        EXPECT_EQ(plot.iso_box_on, 0);
        EXPECT_EQ(plot.plot_kind, 4);
        EXPECT_EQ(plot.iso_rot, (std::array<std::array<float, 3>, 3>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
        float r_max = 0;
        for (const auto& p : mesh()) r_max = std::max(r_max, std::hypot(p[0], p[1], p[2]));
        EXPECT_GT(r_max, 2.92f);
      });
  run(s);
}

// An atom on the cell's corner (a 5 A cubic cell on a 20^3 grid, a Gaussian
// of height 10 and width 0.6 A about the origin and its periodic images): at
// 1.5 its sphere has a radius of 1.17 A, and the mesh about the origin is
// whole on every side, not cut flat by a box ending two grid steps (0.5 A)
// before the cell.
TEST_F(iso_window, an_atom_on_the_cells_corner_is_whole) {
  dnsloperations::binary_map m = blob_map(20);
  set_crystal_cell({5, 5, 5}, {90, 90, 90}, m.cell);
  const int n = 20;
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        auto fold = [n](int g) { return 5.0 * std::min(g, n - g) / n; };
        const double dx = fold(i), dy = fold(j), dz = fold(k);
        m.rho[static_cast<std::size_t>(i + n * (j + n * k))] =
            static_cast<float>(10 * std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * 0.6 * 0.6)));
      }
  m.atoms(1).x = {0, 0, 0};
  write_map(m);
  script s;
  s.command(pc::isosurface).then([] {
    ASSERT_GT(plot.iso_npoints, 100);
    // The points within 2 A of the origin, back in the cell's frame.
    std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    int near = 0;
    for (const auto& q : mesh()) {
      const std::array<float, 3> c{q[0] + plot.iso_centre[0], q[1] + plot.iso_centre[1], q[2] + plot.iso_centre[2]};
      if (std::hypot(c[0], c[1], c[2]) > 2) continue;
      ++near;
      for (std::size_t k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    ASSERT_GT(near, 20);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_LT(lo[k], -1.17f + 0.2f) << k;
      EXPECT_GT(hi[k], 1.17f - 0.2f) << k;
    }
  });
  run(s);
}

// The level is the mean plus iso_level sigmas: a map whose mean is 1 and
// sigma 1 at level 1.5 is cut at 2.5, where the blob's sphere has a radius
// of 1.5 sqrt(2 ln 4) = 2.50 A (the mean taken away, 0.5, would give 3.67 A).
TEST_F(iso_window, the_level_adds_the_maps_mean) {
  dnsloperations::binary_map m = blob_map();
  m.rho_mean = 1;
  m.rho_sigma = 1;
  write_map(m);
  script s;
  s.command(pc::isosurface).then([] {
    ASSERT_GT(plot.iso_npoints, 100);
    float r_min = 1e9f, r_max = 0;
    for (const auto& p : mesh()) {
      const float r = std::hypot(p[0], p[1], p[2]);
      r_min = std::min(r_min, r), r_max = std::max(r_max, r);
    }
    EXPECT_GT(r_min, 2.50f - 0.63f);
    EXPECT_LT(r_max, 2.50f + 0.63f);
  });
  run(s);
}

TEST_F(iso_window, an_empty_mesh_and_a_cut_mesh_say_so_in_the_status) {
  script s;
  s.command(pc::isosurface)
      .command(pc::levels)
      .type(dunsolo::dlg_iso_level, 1256, "12.0")  // above the map's top
      .button(dunsolo::dlg_iso_level, 1)
      .then([] {
        EXPECT_EQ(plot.iso_npoints, 0);
        EXPECT_EQ(gui::status_text(0, 1), " Isosurface: no point of the map reaches this level");
        // Drawn without a mesh: no polygon.
        EXPECT_EQ(draw::recorded(draw::bitmap(plot.plot_bmp)).count(draw::prim_kind::polygon), 0u);
      });
  run(s);

  // A 48^3 map of noise at its mean has far more than 150000 points.
  dnsloperations::binary_map m = blob_map(48);
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-1, 1);
  for (float& v : m.rho) v = u(gen);
  write_map(m);
  script t;
  t.then([] { plot.iso_level = 0; })
      .command(pc::isosurface)
      .then([] {
        EXPECT_TRUE(plot.iso_truncated);
        EXPECT_LE(plot.iso_npoints, iso_max_points);
        EXPECT_GT(plot.iso_npoints, iso_max_points - 10);
        EXPECT_EQ(gui::status_text(0, 1), " Isosurface incomplete: the mesh holds only its first 150000 points");
      });
  run(t);
}

TEST_F(iso_window, a_bond_fragment_is_drawn_and_sets_the_picture) {
  // The atom twice, the first entry bonded to the second.
  write_file(dir / "m.enl", "! two atoms\n1 1 1 2\n1 1 0\n");
  script s;
  s.then([] { ASSERT_EQ(job.code_name, "m"); })
      .command(pc::isosurface)
      .then([] {
        EXPECT_EQ(plot.molecular_view, 1);
        // A point box (both entries on the atom): the extents stay the
        // fragment's, not the mesh's.
        EXPECT_FLOAT_EQ(plot.sec_cart[0], plot.sec_cart[2]);
        for (float c : plot.iso_centre) EXPECT_NEAR(c, 5.0f, 1e-4);
        const draw::display_list& b = draw::recorded(draw::bitmap(plot.plot_bmp));
        EXPECT_EQ(b.lines_of(draw::palette(120)).size(), 1u);  // the one bond, drawn once
      })
      // The limits' box with a fragment: the fragment about the new centre,
      // the mesh over the fragment's extent, the picture the fragment's.
      .command(pc::limits)
      .type(dunsolo::dlg_iso_box, 1261, "0.5")
      .type(dunsolo::dlg_iso_box, 1262, "0.3")
      .type(dunsolo::dlg_iso_box, 1263, "0.6")
      .button(dunsolo::dlg_iso_box, 1)
      .then([] {
        EXPECT_EQ(plot.iso_centre, (std::array<float, 3>{5, 3, 6}));
        for (const auto& c : plot.mol_cart) {
          EXPECT_NEAR(c[0], 0, 1e-5);
          EXPECT_NEAR(c[1], 2, 1e-5);
          EXPECT_NEAR(c[2], -1, 1e-5);
        }
        for (std::size_t k = 0; k < 3; ++k) {
          EXPECT_FLOAT_EQ(plot.iso_box[2 * k], 0.5f);
          EXPECT_FLOAT_EQ(plot.iso_box[2 * k + 1], 0.5f);
        }
        EXPECT_FLOAT_EQ(plot.sec_cart[3], 2);
        EXPECT_FLOAT_EQ(plot.sec_cart[5], 2);
      });
  run(s);
}

TEST_F(iso_window, postscript_draws_the_isosurface) {
  script s;
  s.command(pc::isosurface)
      .command(pc::postscript)
      .pick_file(dir / "iso.ps")
      .then([&] {
        const std::string ps = read_file(dir / "iso.ps");
        EXPECT_NE(ps.find("%!PS"), std::string::npos);
        // A closed path for each polygon of the mesh.
        std::size_t closed = 0;
        for (std::size_t at = ps.find("closepath"); at != std::string::npos; at = ps.find("closepath", at + 1)) ++closed;
        EXPECT_GT(closed, 100u);
        EXPECT_EQ(ps.find("x/a"), std::string::npos);
      });
  run(s);
}

TEST_F(iso_window, leaving_for_a_section_gives_the_commands_back) {
  script s;
  s.command(pc::contour_2d)
      .command(pc::pointer)  // the read-out on ends when the view is entered
      .command(pc::isosurface)
      .then([] {
        EXPECT_EQ(plot.pointer_on, 0);
        EXPECT_FALSE(gui::command(pc::pointer).checked);
      })
      .command(pc::fill_2d)
      .then([] {
        EXPECT_EQ(plot.plot_kind, 2);
        for (int c : {pc::view_xyz, pc::layer_up, pc::layer_down, pc::add_layers, pc::simulation, pc::atoms, pc::ascii,
                      pc::legends, pc::plane, pc::foreground, pc::pointer})
          EXPECT_TRUE(enabled(c)) << c;
        EXPECT_FALSE(gui::messages_enabled(gui::msg_kind::mouse_move));
        EXPECT_TRUE(shown().items.size() > 0);
      });
  run(s);
}

TEST(iso_drawing, codes_five_and_six_close_from_the_last_triangles_first_point_and_a_bad_code_skips_one) {
  start_kit();
  gui::window_spec spec;
  gui::open_root(spec);
  plot = dunsolo::plot_state{};
  plot.plot_bmp = draw::bitmap_create(200, 200);
  plot.sec_cart = {-2, 0, 2, -2, 0, 2};
  plot.iso_points.assign(4 * static_cast<std::size_t>(iso_max_points), 0.0f);
  // A bad code (9), a code 5 group and a code 6 group.
  const std::vector<std::array<float, 4>> pts = {
      {0, 0, 0, 9},                                                                  // skipped
      {0, 0, 0, 5}, {1, 0, 0, 5}, {1, 1, 0, 5}, {0, 1, 0, 5},                        // triangle, line 1 -> 4
      {0, 0, 1, 6}, {-1, 0, 1, 6}, {-1, -1, 1, 6}, {0, -1, 1, 6}, {1, -1, 1, 6}, {1, 1, 1, 6}, {-1, 1, 1, 6}};
  for (std::size_t i = 0; i < pts.size(); ++i)
    for (std::size_t k = 0; k < 4; ++k) plot.iso_points[4 * i + k] = pts[i][k];
  plot.iso_npoints = static_cast<int>(pts.size());
  dunsolo::draw_isosurface();
  const draw::display_list& b = draw::recorded(draw::bitmap(plot.plot_bmp));
  std::vector<const draw::primitive*> lines;
  int rings = 0;
  for (const draw::primitive& p : b.items) {
    if (p.kind == draw::prim_kind::line) lines.push_back(&p);
    if (p.kind == draw::prim_kind::polygon) rings += p.rings.empty() ? 1 : static_cast<int>(p.rings.size());
  }
  EXPECT_EQ(rings, 3);
  ASSERT_EQ(lines.size(), 2u);
  // Code 5 at depth 0 (farthest, 95), code 6 at depth 1 (nearest, 83): the
  // farther colour is drawn first.
  EXPECT_EQ(lines[0]->user, (std::vector<draw::point>{{0, 0}, {0, 1}}));
  EXPECT_EQ(lines[0]->colour, draw::palette(95));
  EXPECT_EQ(lines[1]->user, (std::vector<draw::point>{{0, -1}, {-1, 1}}));
  EXPECT_EQ(lines[1]->colour, draw::palette(83));
  gui::stop();
  draw::reset();
}

TEST(iso_drawing, oriented_view_turns_the_mesh_and_only_a_shown_fragment) {
  plot = dunsolo::plot_state{};
  plot.iso_points.assign(8, 0.0f);
  plot.iso_points[0] = 1, plot.iso_points[3] = 1;
  plot.iso_points[5] = 2, plot.iso_points[7] = 1;
  plot.iso_npoints = 2;
  plot.mol_cart = {{1, 0, 0}};
  dunsolo::oriented_view();  // the identity
  EXPECT_EQ(plot.iso_points, (std::vector<float>{1, 0, 0, 1, 0, 2, 0, 1}));
  // A quarter turn about z: x goes to -y (Mz's rows (c, s, 0; -s, c, 0)).
  for (std::size_t j = 0; j < 3; ++j) plot.iso_rot[j] = dunsolo::rota_oz({j == 0 ? 1.0f : 0, j == 1 ? 1.0f : 0, j == 2 ? 1.0f : 0}, 90);
  dunsolo::oriented_view();
  EXPECT_NEAR(plot.iso_points[0], 0, 1e-6);
  EXPECT_NEAR(plot.iso_points[1], -1, 1e-6);
  EXPECT_NEAR(plot.iso_points[4], 2, 1e-6);  // (0, 2, 0) to (2, 0, 0)
  EXPECT_FLOAT_EQ(plot.iso_points[3], 1);   // the codes stay
  EXPECT_EQ(plot.mol_cart[0], (std::array<float, 3>{1, 0, 0}));  // no fragment shown
  plot.molecular_view = 1;
  dunsolo::oriented_view();
  EXPECT_NEAR(plot.mol_cart[0][1], -1, 1e-6);
}
