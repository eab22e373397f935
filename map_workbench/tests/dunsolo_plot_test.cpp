// The plot window on the scripted model: entering and leaving it, each of its
// commands (kinds, view, layers, simulation, adding layers, reset, legend, the
// level, colour, line-type and frame-colour dialogs), the section drawn and
// its geometry, the frame, the oblique mask and the legend.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "dunsolo_test_util.h"
#include "fuzz/tests/bad_file_kinds.h"
#include "kit/draw/draw.h"
#include "map_workbench/dunsolo.h"
#include "map_workbench/dunsolo_contours.h"
#include "map_workbench/dunsolo_sections.h"
#include "map_workbench/menu_plot.h"
#include "text/string_utilities.h"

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

// A map of the given cell and grid: rho = 10 i + j + 0.1 k at grid point
// (i, j, k) from 1.
dnsloperations::binary_map grid_map(std::array<int, 3> n, std::array<float, 3> angles = {90, 90, 90}) {
  dnsloperations::binary_map m = small_map();
  set_crystal_cell({5, 6, 7}, {angles[0], angles[1], angles[2]}, m.cell);
  m.ngrid = n;
  m.step = {1.0f / static_cast<float>(n[0]), 1.0f / static_cast<float>(n[1]), 1.0f / static_cast<float>(n[2])};
  m.rho.assign(static_cast<std::size_t>(n[0]) * n[1] * n[2], 0.0f);
  for (int k = 1; k <= n[2]; ++k)
    for (int j = 1; j <= n[1]; ++j)
      for (int i = 1; i <= n[0]; ++i)
        m.rho[static_cast<std::size_t>((i - 1) + n[0] * (j - 1) + n[0] * n[1] * (k - 1))] = 10.0f * i + j + 0.1f * k;
  m.rho_min = 11.1f;
  m.rho_max = 10.0f * n[0] + n[1] + 0.1f * n[2];
  return m;
}

class plot_window : public workbench {
 protected:
  std::string map_path;
  void write_map(const dnsloperations::binary_map& m) {
    map_path = dir / "maps/m.bin";
    write_file(map_path, bytes_text(dnsloperations::write_binary_map(m)));
  }
  void SetUp() override {
    workbench::SetUp();
    write_map(small_map());
  }
  // Runs the workbench on the map: the plot window opens at once; the script
  // given does its part, then the user leaves the window and closes the main
  // window, answering No to what is asked at the exit.
  void run(script& s, bool settings_question = false) {
    s.command(pc::exit).close(0);
    if (settings_question) s.answer(2, "Do you want to save the present settings?");
    EXPECT_EQ(dunsolo::run_dunsolo(map_path), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
  }
};

}  // namespace

TEST_F(plot_window, entering_sets_the_window_up_and_leaving_puts_the_main_window_back) {
  script s;
  s.then([] {
     const gui::window_rec* w = gui::window(0);
     EXPECT_EQ(w->spec.menu, 0);
     EXPECT_EQ(w->spec.toolbars, (std::vector<int>{30102, 30103}));
     EXPECT_EQ(w->spec.title, "Dunsolo Program: A small map" + std::string(80 - 11, ' '));
     EXPECT_TRUE(gui::command(pc::contour_2d).pressed);
     for (int c : {pc::fill_2d, pc::contour_3d, pc::isosurface}) EXPECT_FALSE(gui::command(c).pressed) << c;
     EXPECT_FALSE(enabled(pc::perspective));
     EXPECT_EQ(draw::palette(0), 0);
     EXPECT_EQ(draw::palette(120), 0xFFFFFF);
     // The main menu's states as they were: a map opened, so Dunsil Program too.
     EXPECT_EQ(maps.saved_menu_states, (std::array<int, 4>{1, 1, 1, 1}));
     // Drawn at once: layer 1 of view 1 with its labels, on the black ground.
     EXPECT_TRUE(shown().has_text("x/a"));
     EXPECT_TRUE(shown().has_text("y/b"));
     EXPECT_GT(shown().count(draw::prim_kind::polyline), 0u);
     EXPECT_EQ(draw::pixels(draw::window(0)).at(2, 2), 0);
   })
      // A colour chosen in this visit does not survive leaving.
      .command(pc::background)
      .pick_colour(0x0000FF)
      .then([] {
        EXPECT_EQ(draw::palette(0), 0x0000FF);
        EXPECT_EQ(job.settings_changed, 1);
        EXPECT_EQ(draw::pixels(draw::window(0)).at(2, 2), 0x0000FF);
      })
      .command(pc::view_xyz)
      .command(pc::fill_2d)
      // Commands of the main window do nothing here.
      .command(dunsolo::cmd::calc_dunsil)
      .command(pc::exit)
      .then([] {
        const gui::window_rec* w = gui::window(0);
        EXPECT_EQ(w->spec.menu, dunsolo::menu_main);
        EXPECT_EQ(w->spec.toolbars, std::vector<int>{dunsolo::toolbar_main});
        EXPECT_EQ(w->spec.title, "Dunsolo Program");
        EXPECT_EQ(gui::status_text(0, 1), std::string(14, ' '));
        EXPECT_EQ(plot.plot_bmp, 0);
        for (int c : {dunsolo::cmd::plot, dunsolo::cmd::file_save, dunsolo::cmd::file_print, dunsolo::cmd::calc_dunsil})
          EXPECT_TRUE(enabled(c)) << c;
      })
      .command(dunsolo::cmd::plot)
      .then([] {
        // Black and white again; the view and the kind kept.
        EXPECT_EQ(draw::palette(0), 0);
        EXPECT_EQ(plot.back_colour, 0);
        EXPECT_EQ(plot.view_dir, 2);
        EXPECT_EQ(plot.plot_kind, 2);
        EXPECT_TRUE(gui::command(pc::fill_2d).pressed);
        EXPECT_TRUE(shown().has_text("z/c"));
      })
      // A close request of the main window leaves the plot window only.
      .close(0)
      .then([] { EXPECT_EQ(gui::window(0)->spec.menu, dunsolo::menu_main); })
      .command(dunsolo::cmd::plot);
  run(s, true);
}

TEST_F(plot_window, the_listing_viewers_close_request_closes_the_viewer_alone) {
  script s;
  int viewer = 0;
  s.then([&] {
     gui::window_spec spec;
     spec.title = "Output";
     viewer = gui::open_child(spec);
     job.listing_window = viewer;
     ASSERT_EQ(viewer, 1);  // the first child's handle
   })
      .close(1)
      .then([&] {
        EXPECT_FALSE(gui::window_exists(viewer));
        EXPECT_EQ(job.listing_window, -1);
        EXPECT_EQ(gui::window(0)->spec.menu, 0);
      });
  run(s);
}

TEST_F(plot_window, kinds_switch_once_and_set_the_read_out_and_the_drag) {
  script s;
  s.then([] { plot.section = {42}; })
      .command(pc::contour_2d)  // the kind on show: not even a redraw
      .then([] {
        EXPECT_EQ(plot.section, std::vector<float>{42});
        plot.section.clear();
      })
      .command(pc::fill_2d)
      .then([] {
        EXPECT_EQ(plot.plot_kind, 2);
        EXPECT_TRUE(gui::command(pc::fill_2d).checked);
        EXPECT_FALSE(gui::command(pc::contour_2d).checked);
        EXPECT_TRUE(enabled(pc::pointer));
        EXPECT_GT(shown().count(draw::prim_kind::polygon), 0u);
        EXPECT_FALSE(plot.section.empty());
      })
      .command(pc::contour_3d)
      .then([] {
        EXPECT_EQ(plot.plot_kind, 3);
        EXPECT_FALSE(enabled(pc::pointer));
        EXPECT_TRUE(gui::messages_enabled(gui::msg_kind::mouse_move));
        EXPECT_TRUE(gui::messages_enabled(gui::msg_kind::mouse_up));
        // The surface of view 1 is the transposed section: y/b across, x/a in depth.
        EXPECT_TRUE(shown().has_text("y/b"));
        EXPECT_TRUE(shown().has_text("x/a"));
        EXPECT_TRUE(shown().has_text("Density"));
        // One facet a cell of the 6 x 5 transposed section.
        EXPECT_EQ(shown().count(draw::prim_kind::polygon), 5u * 4u);
      })
      .command(pc::contour_2d)
      .then([] {
        EXPECT_FALSE(gui::messages_enabled(gui::msg_kind::mouse_move));
        EXPECT_TRUE(enabled(pc::pointer));
      })
      // The isosurface, and back: the drag's events stay for kind 4 only.
      .command(pc::isosurface)
      .then([] {
        EXPECT_EQ(plot.plot_kind, 4);
        EXPECT_TRUE(gui::messages_enabled(gui::msg_kind::mouse_move));
      })
      .command(pc::contour_2d)
      .then([] { EXPECT_FALSE(gui::messages_enabled(gui::msg_kind::mouse_move)); });
  run(s);
}

TEST_F(plot_window, layers_step_within_the_grid_and_the_view_cycles) {
  script s;
  s.command(pc::layer_down)
      .then([] { EXPECT_EQ(plot.layer[2], 1); });
  for (int i = 0; i < 7; ++i) s.command(pc::layer_up);
  s.then([] {
     // Layer n + 1 (the face at z = 1) is the last one.
     EXPECT_EQ(plot.layer[2], 7);
     EXPECT_NEAR(plot.section[0], 10 + 1 + 0.1f, 1e-5);  // the same density as layer 1
     plot.sum_on = 1;
     plot.plane_on = 1;
   })
      .command(pc::view_xyz)
      .then([] {
        EXPECT_EQ(plot.view_dir, 2);
        EXPECT_EQ(plot.sum_on, 0);
        EXPECT_EQ(plot.plane_on, 0);
        EXPECT_EQ(plot.section_h, 6);  // y: 5 + 1
        EXPECT_EQ(plot.section_v, 7);  // z: 6 + 1
      })
      .command(pc::layer_up)
      .then([] { EXPECT_EQ(plot.layer, (std::array<int, 3>{2, 1, 7})); })
      .command(pc::view_xyz)
      .command(pc::layer_up)
      .then([] {
        EXPECT_EQ(plot.view_dir, 3);
        EXPECT_EQ(plot.layer, (std::array<int, 3>{2, 2, 7}));
        EXPECT_TRUE(shown().has_text("z/c"));
        EXPECT_TRUE(shown().has_text("x/a"));
      })
      .command(pc::view_xyz)
      .then([] { EXPECT_EQ(plot.view_dir, 1); })
      // The simulation runs through every layer and stays on the last.
      .then([] {
        plot.legends_on = 1;
        plot.layer[2] = 3;
      })
      .command(pc::simulation)
      .then([] {
        EXPECT_EQ(plot.layer[2], 7);
        EXPECT_EQ(plot.legends_on, 0);
        EXPECT_FALSE(gui::command(pc::legends).checked);
      })
      // An oriented plane moves by 0.1 angstrom, unbounded, and its simulation
      // restores the offset.
      .then([] {
        plot.plane_on = 1;
        plot.plane_shift = 0;
        plot.plane_box = {0, 5, 0, 5};
      })
      .command(pc::layer_down)
      .command(pc::layer_down)
      .then([] { EXPECT_NEAR(plot.plane_shift, -0.2f, 1e-6); })
      .command(pc::simulation)
      .then([] {
        EXPECT_NEAR(plot.plane_shift, -0.2f, 1e-6);
        EXPECT_EQ(plot.section_h, 50);
        plot.plane_on = 0;
      });
  run(s);
}

TEST(adding_layers, the_ranges_of_from_and_to) {
  struct row {
    float from, to;
    int n;
    std::array<float, 2> a, b;
    const char* message;
  };
  const row rows[] = {
      {0.8f, 1.2f, 2, {0.8f, 1.0f}, {0.0f, 0.2f}, ""},
      {-0.2f, 0.3f, 2, {0.0f, 0.3f}, {0.8f, 1.0f}, ""},
      {1.5f, 1.7f, 1, {0.5f, 0.7f}, {0, 0}, ""},
      {-0.5f, -0.3f, 1, {0.5f, 0.7f}, {0, 0}, ""},
      {0.7f, 0.2f, 1, {0.2f, 0.7f}, {0, 0}, ""},
      {0.0f, 1.0f, 1, {0.0f, 1.0f}, {0, 0}, ""},  // the dialog's own values: the whole cell
      {0.0f, 0.5f, 1, {0.0f, 0.5f}, {0, 0}, ""},
      {1.0f, 1.0f, 1, {1.0f, 1.0f}, {0, 0}, ""},  // neither exceeds 1: the face at 1 alone
      {-1.0f, 1.5f, 0, {0, 0}, {0, 0}, "Interval exceedes 2 units"},
      {-0.5f, 1.2f, 0, {0, 0}, {0, 0}, "Upper conditions exceedes the unit"},
  };
  for (const row& r : rows) {
    plot = dunsolo::plot_state{};
    EXPECT_EQ(dunsolo::sum_ranges(r.from, r.to), r.message) << r.from << " " << r.to;
    if (*r.message) {
      EXPECT_EQ(plot.sum_from, (std::array<float, 2>{0, 0}));
      continue;
    }
    EXPECT_EQ(plot.n_sum, r.n) << r.from << " " << r.to;
    EXPECT_NEAR(plot.sum_from[0], r.a[0], 1e-6) << r.from;
    EXPECT_NEAR(plot.sum_to[0], r.a[1], 1e-6) << r.from;
    if (r.n == 2) {
      EXPECT_NEAR(plot.sum_from[1], r.b[0], 1e-6) << r.from;
      EXPECT_NEAR(plot.sum_to[1], r.b[1], 1e-6) << r.from;
    }
  }
}

TEST_F(plot_window, adding_layers_sums_the_layers_of_each_range) {
  write_map(grid_map({4, 5, 20}));
  script s;
  s.command(pc::add_layers)
      .then([] {
        EXPECT_EQ(gui::get_text(dunsolo::dlg_add_layers, 1115), "0.0000");
        EXPECT_EQ(gui::get_text(dunsolo::dlg_add_layers, 1173), "1.0000");
      })
      .type(dunsolo::dlg_add_layers, 1115, "0.8")
      .type(dunsolo::dlg_add_layers, 1173, "x")  // not a number: the dialog again
      .button(dunsolo::dlg_add_layers, 1)
      .type(dunsolo::dlg_add_layers, 1173, "1.0")
      .button(dunsolo::dlg_add_layers, 1)
      .then([] {
        EXPECT_EQ(plot.sum_on, 1);
        // [0.8, 1.0] of 20 layers: layers 17 to 21 (21 is the face z = 1).
        EXPECT_EQ(dunsolo::last_geometry().first[0], 17);
        EXPECT_EQ(dunsolo::last_geometry().last[0], 21);
        float want = 0;
        for (int k : {17, 18, 19, 20, 1}) want += 10 + 1 + 0.1f * k;
        EXPECT_NEAR(plot.section[0], want, 1e-4);
        // Levels over the summed section's own range.
        float lo = 0, hi = 0;
        dunsolo::contour_range(lo, hi);
        EXPECT_NEAR(lo, want, 1e-4);
      })
      // Two ranges: [0.9, 1.0] and [0.0, 0.1].
      .command(pc::add_layers)
      .type(dunsolo::dlg_add_layers, 1115, "0.9")
      .type(dunsolo::dlg_add_layers, 1173, "1.1")
      .button(dunsolo::dlg_add_layers, 1)
      .then([] {
        EXPECT_EQ(plot.n_sum, 2);
        EXPECT_EQ(dunsolo::last_geometry().first, (std::array<int, 2>{19, 1}));
        EXPECT_EQ(dunsolo::last_geometry().last, (std::array<int, 2>{21, 3}));
        plot.section = {42};
      })
      // A refused range: its message, the summing on, no redraw.
      .command(pc::add_layers)
      .type(dunsolo::dlg_add_layers, 1115, "-0.5")
      .type(dunsolo::dlg_add_layers, 1173, "1.2")
      .button(dunsolo::dlg_add_layers, 1)
      .answer(1, "Upper conditions exceedes the unit")
      .then([] {
        EXPECT_EQ(plot.sum_on, 1);
        EXPECT_EQ(plot.section, std::vector<float>{42});
      })
      // Cancel ends the summing without a redraw.
      .command(pc::add_layers)
      .button(dunsolo::dlg_add_layers, 2)
      .then([] {
        EXPECT_EQ(plot.sum_on, 0);
        EXPECT_EQ(plot.n_sum, 1);
        EXPECT_EQ(plot.section, std::vector<float>{42});
        EXPECT_FALSE(gui::dialog_loaded(dunsolo::dlg_add_layers));
      })
      .command(pc::layer_up)
      .then([] { EXPECT_NEAR(plot.section[0], 10 + 1 + 0.2f, 1e-5); });
  run(s);
}

TEST_F(plot_window, reset_restores_the_parameters_the_limits_and_ends_the_read_out) {
  script s;
  s.then([] {
     plot.layer = {3, 4, 5};
     plot.legends_on = plot.atoms_on = plot.levels_user = 1;
     plot.pointer_on = 1;
     gui::command_check(pc::pointer, true);
     plot.surf_rotation = 10;
     // Limits of the whole cell: nothing is resampled.
     maps.rho_ext[0] = -99;
   })
      .command(pc::reset)
      .then([] {
        EXPECT_EQ(plot.layer, (std::array<int, 3>{1, 1, 1}));
        EXPECT_EQ(plot.legends_on + plot.atoms_on + plot.levels_user + plot.pointer_on, 0);
        EXPECT_FALSE(gui::command(pc::pointer).checked);
        EXPECT_FLOAT_EQ(plot.surf_rotation, -90);
        EXPECT_FLOAT_EQ(plot.surf_elevation, 22.5f);
        EXPECT_EQ(maps.rho_ext[0], -99);
        // Other limits come back to the cell, resampled.
        maps.xlim = {-0.5f, 0.5f};
        maps.map_step[0] = 0.1f;
        dunsolo::proc_carga();
      })
      .command(pc::layer_up)
      .then([] {
        // The layer drawn over its limits: the lines in those units, the
        // frame's corners at -0.5 and 0.5.
        double xmin = 1e9;
        for (const auto& p : shown().items)
          if (p.kind == draw::prim_kind::polyline && p.colour != 0xFFFFFF)
            for (const auto& q : p.user) xmin = std::min(xmin, q.x);
        EXPECT_LT(xmin, -0.1);
        EXPECT_GE(xmin, -0.5 - 1e-6);
        EXPECT_FLOAT_EQ(plot.sec_min[0], -0.5f);
      })
      .command(pc::reset)
      .then([] {
        EXPECT_EQ(maps.xlim, (std::array<float, 2>{0, 1}));
        EXPECT_FLOAT_EQ(maps.map_step[0], 0.25f);
        EXPECT_FLOAT_EQ(maps.rho_ext[0], 11.1f);
        EXPECT_FLOAT_EQ(maps.rho_ext[4], 11.1f);  // x = 1 is x = 0
      });
  run(s);
}

// The section's geometry: one scale in both directions, the legend's room,
// upright and oblique sections by the cell's angles.
TEST_F(plot_window, the_plot_area_keeps_the_cells_proportions) {
  write_map(grid_map({24, 24, 24}));
  script s;
  s.then([] {
     const auto& g = dunsolo::last_geometry();
     EXPECT_EQ(g.n_h, 25);
     EXPECT_EQ(g.n_v, 25);
     const gui::size c = gui::window(0)->client;
     // a : b = 5 : 6 on the screen.
     EXPECT_NEAR((g.area[2] - g.area[0]) * c.width / ((g.area[3] - g.area[1]) * c.height), 5.0 / 6.0, 1e-6);
     EXPECT_NEAR(0.5 * (g.area[0] + g.area[2]), 0.5, 1e-9);
     EXPECT_LE(g.area[2] - g.area[0], 0.75 + 1e-9);
     EXPECT_LE(g.area[3] - g.area[1], 0.68 + 1e-9);
   })
      .command(pc::legends)
      .then([] {
        const auto& g = dunsolo::last_geometry();
        EXPECT_NEAR(0.5 * (g.area[0] + g.area[2]), 0.45, 1e-9);
        EXPECT_TRUE(gui::command(pc::legends).checked);
      })
      .command(pc::legends)
      .then([] { EXPECT_FALSE(gui::command(pc::legends).checked); });
  run(s);
}

TEST_F(plot_window, a_monoclinic_cell_shows_view_3_as_an_oblique_section) {
  write_map(grid_map({4, 5, 6}, {90, 110, 90}));
  script s;
  s.then([] {
     EXPECT_FALSE(dunsolo::last_geometry().oblique);
     EXPECT_EQ(plot.section_h, 5);
   })
      .command(pc::view_xyz)
      .then([] { EXPECT_FALSE(dunsolo::last_geometry().oblique); })
      .command(pc::view_xyz)
      .then([] {
        const auto& g = dunsolo::last_geometry();
        EXPECT_TRUE(g.oblique);
        EXPECT_EQ(plot.section_h, 2 * 6 + 1);
        EXPECT_EQ(plot.section_v, 2 * 4 + 1);
        // The Cartesian box of the section (z along c): across, from a cos(beta)
        // (the corner x = 1, z = 0) to c; up, a sin(beta).
        EXPECT_NEAR(g.bbox[1] - g.bbox[0], 7 - 5 * std::cos(110 * M_PI / 180), 1e-3);
        EXPECT_NEAR(g.bbox[3] - g.bbox[2], 5 * std::sin(110 * M_PI / 180), 1e-3);
        EXPECT_EQ(g.skew, 2);  // the lower edge (along z) is level
        EXPECT_NEAR(plot.sec_cart[1], (g.bbox[1] - g.bbox[0]) / 12, 1e-5);
        // The frame's limits at the corners in F4.1, two masks in the ground colour.
        EXPECT_TRUE(shown().has_text("0.0"));
        EXPECT_TRUE(shown().has_text("1.0"));
        std::size_t masks = 0;
        for (const auto& p : shown().items)
          if (p.kind == draw::prim_kind::polygon && p.filled == draw::fill_kind::solid && p.colour == 0 &&
              p.user.size() == 3)
            ++masks;
        EXPECT_EQ(masks, 2u);
      });
  run(s);
}

TEST_F(plot_window, an_orthogonal_section_is_never_masked) {
  script s;
  s.then([] {
    for (const auto& p : shown().items)
      EXPECT_FALSE(p.kind == draw::prim_kind::polygon && p.user.size() == 3 && p.filled == draw::fill_kind::solid);
  });
  run(s);
}

TEST(plot_frame, the_border_has_eleven_ticks_a_side_and_the_limits_at_its_corners) {
  fresh_job();
  draw::reset();
  const int bmp = draw::bitmap_create(400, 300);
  ASSERT_TRUE(draw::select(draw::bitmap(bmp)));
  draw::palette(120, 0x00FF00);
  draw::area(0.1, 0.1, 0.9, 0.9);
  draw::units(0, 0, 10, 10);
  plot.sec_min = {0, 0, 0};
  plot.sec_max = {1, 0.5f, 1};
  // A slanted outline (gamma 120 degrees).
  const draw::mapping mp = draw::current_mapping();
  dunsolo::m_border({0, 0, -2.5f, 4.33f, 2.5f, 4.33f, 5, 0});
  const draw::display_list& l = draw::recorded(draw::bitmap(bmp));
  std::size_t ticks = 0;
  for (const auto* p : l.lines_of(0x00FF00))
    if (p->kind == draw::prim_kind::line) {
      ++ticks;
      const double dx = p->device[1].x - p->device[0].x, dy = p->device[1].y - p->device[0].y;
      EXPECT_NEAR(std::hypot(dx, dy), 4, 1e-9);
    }
  EXPECT_EQ(ticks, 22u);
  // Every tick starts on the lower edge (P1 to P4) or the left edge (P1 to P2).
  const draw::point g1 = draw::to_pixels(mp, {0, 0}), g2 = draw::to_pixels(mp, {-2.5, 4.33}),
                    g4 = draw::to_pixels(mp, {5, 0});
  auto off_line = [](draw::point p, draw::point a, draw::point b) {
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return std::fabs(cross) / std::hypot(b.x - a.x, b.y - a.y);
  };
  std::size_t lower = 0, left = 0;
  for (const auto* p : l.lines_of(0x00FF00))
    if (p->kind == draw::prim_kind::line) {
      if (off_line(p->device[0], g1, g4) < 1e-3) ++lower;
      else if (off_line(p->device[0], g1, g2) < 1e-3) ++left;
    }
  EXPECT_EQ(lower, 11u + 1);  // the left edge's tick at the corner counted here
  EXPECT_EQ(left, 10u);
  EXPECT_EQ(l.count(draw::prim_kind::polyline), 1u);
  for (const char* t : {"0.0", "1.0", "0.5"}) EXPECT_TRUE(l.has_text(t)) << t;
  // An oriented plane's frame has ticks and no numbers.
  draw::clear();
  plot.plane_on = 1;
  dunsolo::m_border({0, 0, 0, 10, 10, 10, 10, 0});
  EXPECT_TRUE(draw::recorded(draw::bitmap(bmp)).texts().empty());
  plot.plane_on = 0;
}

TEST_F(plot_window, the_legend_writes_the_title_and_each_level_in_f10_3) {
  script s;
  s.then([] { plot.nlevels = 5; })
      .command(pc::legends)
      .then([] {
        // Levels of 11.1 .. 45.6 in six steps.
        for (const char* t : {"    16.850", "    22.600", "    28.350", "    34.100", "    39.850"})
          EXPECT_TRUE(shown().has_text(t)) << t;
        EXPECT_TRUE(shown().has_text("A small map"));
        // The key lies in x 0.85 .. 0.98 and y 0.1 .. 0.9 of the window.
        const gui::size c = gui::window(0)->client;
        for (const auto& p : shown().items)
          if (p.kind == draw::prim_kind::text && p.text.find(".850") != std::string::npos) {
            EXPECT_GE(p.device[0].x, 0.85 * c.width - 1);
            EXPECT_LE(p.device[0].x, 0.98 * c.width);
            EXPECT_GE(p.device[0].y, 0.1 * c.height);
            EXPECT_LE(p.device[0].y, 0.9 * c.height);
          }
        EXPECT_NEAR(dunsolo::last_geometry().levels[0], 16.85f, 1e-4);
      });
  run(s);
}

TEST_F(plot_window, the_level_dialog_keeps_its_ranges_and_cancel_puts_them_back) {
  script s;
  s.command(pc::levels)
      .then([] {
        // First use: the map's range, 20 levels.
        EXPECT_EQ(gui::get_integer(dunsolo::dlg_levels, 1088), 20);
        EXPECT_NEAR(*gui::get_real(dunsolo::dlg_levels, 1089), 11.1, 1e-4);
        EXPECT_NEAR(*gui::get_real(dunsolo::dlg_levels, 1090), 45.6, 1e-4);
        EXPECT_NEAR(*gui::get_real(dunsolo::dlg_levels, 1183), 34.5 / 20, 1e-4);
        EXPECT_EQ(gui::get_radio(dunsolo::dlg_levels, 1179), 1179);
        EXPECT_EQ(gui::get_state(dunsolo::dlg_levels, 1244), gui::field_state::enabled);
      })
      .type(dunsolo::dlg_levels, 1089, "0")
      .button(dunsolo::dlg_levels, 2)
      .then([] {
        EXPECT_EQ(plot.levels_user, 0);
        EXPECT_FLOAT_EQ(plot.level_range[0], 11.1f);
        EXPECT_FALSE(gui::dialog_loaded(dunsolo::dlg_levels));
      })
      .command(pc::levels)
      .type(dunsolo::dlg_levels, 1088, "4")
      .radio(dunsolo::dlg_levels, 1180)
      .focus(dunsolo::dlg_levels, 1179, 1180)
      .then([] {
        // The stored pair in sigma units (sigma 11.6), the stored count.
        EXPECT_EQ(gui::get_integer(dunsolo::dlg_levels, 1088), 20);
        EXPECT_NEAR(*gui::get_real(dunsolo::dlg_levels, 1089), 11.1 / 11.6, 1e-4);
      })
      .type(dunsolo::dlg_levels, 1088, "4")
      .type(dunsolo::dlg_levels, 1089, "1")
      .type(dunsolo::dlg_levels, 1090, "2")
      .button(dunsolo::dlg_levels, 1)
      .then([] {
        EXPECT_EQ(plot.nlevels, 4);
        EXPECT_EQ(plot.levels_sigma, 1);
        EXPECT_EQ(plot.levels_user, 1);
        EXPECT_NEAR(plot.level_range_sig[0], 11.6f, 1e-4);
        EXPECT_NEAR(plot.level_range_sig[1], 23.2f, 1e-4);
        // The drawing's levels divide 11.6 .. 23.2 in five.
        EXPECT_NEAR(dunsolo::last_geometry().levels[0], 11.6f + 11.6f / 5, 1e-4);
      })
      // The reset clears the user range: the map's own range again.
      .command(pc::reset)
      .then([] { EXPECT_NEAR(dunsolo::last_geometry().levels[0], 11.1f + 34.5f / 5, 1e-4); })
      .command(pc::fill_2d)
      .command(pc::levels)
      .then([] { EXPECT_EQ(gui::get_state(dunsolo::dlg_levels, 1244), gui::field_state::disabled); })
      .button(dunsolo::dlg_levels, 2);
  run(s);
}

TEST_F(plot_window, sigma_units_are_offered_only_for_a_map_with_a_spread) {
  dnsloperations::binary_map m = small_map();
  m.rho_sigma = 0;
  write_map(m);
  script s;
  s.command(pc::levels)
      .then([] { EXPECT_EQ(gui::get_state(dunsolo::dlg_levels, 1180), gui::field_state::disabled); })
      .button(dunsolo::dlg_levels, 2);
  run(s);
}

TEST_F(plot_window, level_colours_and_line_types_from_their_dialogs) {
  script s;
  s.command(pc::levels)
      .button(dunsolo::dlg_levels, 1243)
      .then([] { EXPECT_EQ(gui::get_radio(dunsolo::dlg_colours, 1198), 1198); })
      .button(dunsolo::dlg_colours, 1222)  // set #1 chosen: a swatch does nothing
      .radio(dunsolo::dlg_colours, 1242)
      .button(dunsolo::dlg_colours, 1224)
      .pick_colour(0x123456)
      .then([] { EXPECT_EQ(gui::dialog(dunsolo::dlg_colours)->find(1224)->bg, 0x123456); })
      .button(dunsolo::dlg_colours, 1)
      .then([] {
        EXPECT_EQ(plot.level_colour_set, 3);
        EXPECT_EQ(plot.user_colours_on, 1);
        EXPECT_EQ(job.settings_changed, 1);
        EXPECT_EQ(draw::palette(199), 0x123456);
        EXPECT_EQ(draw::palette(197), 0);  // the working copy starts black
        EXPECT_EQ(plot.level_red[2], 0x56);
        EXPECT_EQ(plot.level_blue[2], 0x12);
      })
      .button(dunsolo::dlg_levels, 1244)
      .type(dunsolo::dlg_line_types, 1246, "3")
      .type(dunsolo::dlg_line_types, 1245, "2")
      .radio(dunsolo::dlg_line_types, 1248)
      .button(dunsolo::dlg_line_types, 1)
      .type(dunsolo::dlg_line_types, 1246, "5")
      .type(dunsolo::dlg_line_types, 1245, "3")
      .radio(dunsolo::dlg_line_types, 1249)
      .button(dunsolo::dlg_line_types, 1)
      .type(dunsolo::dlg_line_types, 1246, "6")
      .type(dunsolo::dlg_line_types, 1245, "4")
      .button(dunsolo::dlg_line_types, 2)  // level 6 never confirmed
      .then([] {
        EXPECT_EQ(plot.level_style[2].width, 2);
        EXPECT_EQ(plot.level_style[2].type, 2);
        EXPECT_EQ(plot.level_style[4].width, 3);
        EXPECT_EQ(plot.level_style[4].type, 3);
        EXPECT_EQ(plot.level_style[5].width, 1);
        EXPECT_EQ(plot.level_style[5].type, 0);
      })
      .button(dunsolo::dlg_levels, 1)
      .then([] {
        // Level 3's lines drawn dotted, two pixels wide, in its new colour.
        const auto lines = shown().lines_of(0x123456);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front()->line_dash, draw::dash::dot);
        EXPECT_EQ(lines.front()->width_px, 2);
      });
  run(s, true);
}

TEST_F(plot_window, the_foreground_colour_draws_the_frame) {
  script s;
  s.command(pc::foreground)
      .pick_colour(0x00FFFF)
      .then([] {
        EXPECT_EQ(draw::palette(120), 0x00FFFF);
        EXPECT_FALSE(shown().lines_of(0x00FFFF).empty());
      })
      .command(pc::background)
      .cancel()
      .then([] { EXPECT_EQ(draw::palette(0), 0); });
  run(s, true);
}

// The resampling shows its box with the bar and the busy cursor; the bar moves
// once per percent (no more), to each percent in turn, and both are gone at
// the end.
TEST_F(plot_window, the_loading_box_moves_once_per_percent) {
  script s;
  int before = 0;
  std::vector<int> bar;  // what the bar shows at each repaint of the work
  s.then([&] {
     before = s.paints();
     maps.xlim = {-0.5f, 0.5f};
     maps.map_step[0] = 0.25f;
     dunsolo::proc_carga();
     // 5 x 6 x 7 points: 100 percentages after 0.
     EXPECT_EQ(s.paints() - before, 100);
     EXPECT_FALSE(gui::dialog_loaded(dunsolo::dlg_loading));
     EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
   });
  for (int k = 0; k < 100; ++k)
    s.then([&] {
       EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::busy);
       bar.push_back(gui::get_bar(dunsolo::dlg_loading, 1048));
     }).in_work();
  run(s);
  std::vector<int> percents(100);
  for (int k = 0; k < 100; ++k) percents[static_cast<std::size_t>(k)] = k + 1;
  EXPECT_EQ(bar, percents);
}

// The map's range is found once when the density is read: paging through
// layers draws every layer at the same levels without scanning the map again.
TEST_F(plot_window, the_levels_come_from_the_range_found_at_the_load) {
  script s;
  s.then([] {
     EXPECT_TRUE(maps.rho_range_held);
     EXPECT_FLOAT_EQ(maps.rho_cell_min, 11.1f);
     EXPECT_FLOAT_EQ(maps.rho_cell_max, 45.6f);
     maps.rho[5] = -1000;  // not seen again until the next load
   })
      .command(pc::layer_up)
      .then([] { EXPECT_NEAR(dunsolo::last_geometry().levels[0], 11.1f + 34.5f / 21, 1e-4); });
  run(s);
}

// ---- The limits command ----

TEST_F(plot_window, limits_set_the_steps_and_the_resampling_and_start_at_layer_1) {
  write_map(grid_map({24, 5, 6}));
  script s;
  s.then([] { plot.layer = {3, 3, 3}; })
      .command(pc::limits)
      .then([] {
        EXPECT_EQ(plot.layer, (std::array<int, 3>{1, 1, 1}));
        EXPECT_EQ(gui::get_text(dunsolo::dlg_limits, 1071), "0.000");
        EXPECT_EQ(gui::get_text(dunsolo::dlg_limits, 1076), "1.000");
      })
      .type(dunsolo::dlg_limits, 1071, "-0.5")
      .type(dunsolo::dlg_limits, 1074, "1.5")
      .type(dunsolo::dlg_limits, 1073, "0.25")
      .type(dunsolo::dlg_limits, 1076, "0.25")
      .button(dunsolo::dlg_limits, 1)
      .then([] {
        EXPECT_EQ(maps.xlim, (std::array<float, 2>{-0.5f, 1.5f}));
        EXPECT_FLOAT_EQ(maps.map_step[0], 2.0f / 24);
        EXPECT_FLOAT_EQ(maps.map_step[2], 1.0f);  // no extent along z
        // x = -0.5 shows the density at x = 0.5 (grid point 13 of 24), z = 0.25.
        EXPECT_NEAR(maps.rho_ext[0], 10 * 13 + 1 + 0.1f * 2.5f, 1e-4);
        EXPECT_FLOAT_EQ(plot.sec_min[0], -0.5f);
        EXPECT_FALSE(gui::dialog_loaded(dunsolo::dlg_limits));
      });
  run(s);
}

TEST_F(plot_window, limits_that_do_not_read_show_the_dialog_again_and_cancel_keeps_the_old) {
  script s;
  s.then([] { plot.layer = {2, 2, 2}; })
      .command(pc::limits)
      .type(dunsolo::dlg_limits, 1071, "x")
      .type(dunsolo::dlg_limits, 1074, "0.6")
      .button(dunsolo::dlg_limits, 1)
      .then([] {
        // Shown again with what did read.
        ASSERT_TRUE(gui::dialog(dunsolo::dlg_limits)->shown);
        EXPECT_EQ(gui::get_text(dunsolo::dlg_limits, 1074), "0.600");
        EXPECT_EQ(gui::get_text(dunsolo::dlg_limits, 1071), "0.000");
      })
      .type(dunsolo::dlg_limits, 1072, "2.5")  // beyond two cells
      .button(dunsolo::dlg_limits, 1)
      .then([] { EXPECT_EQ(maps.ylim, (std::array<float, 2>{0, 1})); })
      .button(dunsolo::dlg_limits, 2)
      .then([] {
        // Cancel: the limits as they were, the layers still reset, redrawn.
        EXPECT_EQ(maps.xlim, (std::array<float, 2>{0, 1}));
        EXPECT_EQ(plot.layer, (std::array<int, 3>{1, 1, 1}));
        EXPECT_NEAR(plot.section[0], 10 + 1 + 0.1f, 1e-5);
      });
  run(s);
}

// ---- The pointer read-out, the surface's drag and the status text ----

namespace {
// The pixel of a point in plot units of the section on show.
std::array<int, 2> pixel_of(double x, double y) {
  const auto& g = dunsolo::last_geometry();
  const double fx = g.area[0] + (x - g.units[0]) / (g.units[1] - g.units[0]) * (g.area[2] - g.area[0]);
  const double fy = g.area[1] + (y - g.units[2]) / (g.units[3] - g.units[2]) * (g.area[3] - g.area[1]);
  return {static_cast<int>(fx * g.width), static_cast<int>((1 - fy) * g.height)};
}
// The four numbers of the read-out text.
std::vector<double> read_out() {
  std::vector<double> v;
  const std::string t = gui::status_text(0, 1);
  for (const char* key : {"X:", "Y:", "Z:", "Density:"}) {
    const std::size_t at = t.find(key);
    v.push_back(at == std::string::npos ? -999 : std::atof(t.c_str() + at + std::strlen(key)));
  }
  return v;
}
}  // namespace

TEST_F(plot_window, the_status_shows_the_layer_drawn_and_the_summed_range) {
  write_map(grid_map({4, 5, 48}));
  script s;
  s.then([] { EXPECT_EQ(gui::status_text(0, 1), " Layer Z:   1/ 49           Z:  0.0000"); })
      .then([] { plot.layer[2] = 49; })
      .command(pc::layer_up)
      .then([] { EXPECT_EQ(gui::status_text(0, 1), " Layer Z:  49/ 49           Z:  1.0000"); })
      .command(pc::view_xyz)
      .command(pc::layer_up)
      .then([] { EXPECT_EQ(gui::status_text(0, 1), " Layer X:   2/  5           X:  0.2500"); })
      .command(pc::add_layers)
      .type(dunsolo::dlg_add_layers, 1115, "0.2")
      .type(dunsolo::dlg_add_layers, 1173, "0.7")
      .button(dunsolo::dlg_add_layers, 1)
      .then([] {
        EXPECT_EQ(gui::status_text(0, 1), " Add Layers X            0.2000 <-> 0.7000");
        // An oriented plane's equation, each piece after the last.
        plot.sum_on = 0;
        plot.plane_on = 1;
        plot.plane_eq = {0.5f, -0.25f, 1, -2};
        EXPECT_EQ(dunsolo::message_bar_text(), "Plane      0.500 X     -0.250 Y +      1.000 Z       -2.000  = 0");
        plot.sum_on = 1;
        EXPECT_EQ(dunsolo::message_bar_text(), "");
        plot.sum_on = plot.plane_on = 0;
      });
  run(s);
}

TEST_F(plot_window, the_read_out_gives_the_point_and_its_density_and_stays_silent_outside) {
  script s;
  int px = 0, py = 0;
  s.command(pc::pointer)
      .then([&] {
        EXPECT_EQ(plot.pointer_on, 1);
        EXPECT_TRUE(gui::command(pc::pointer).checked);
        EXPECT_FALSE(enabled(pc::contour_3d));
        EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::cross);
        EXPECT_TRUE(gui::messages_enabled(gui::msg_kind::mouse_move));
        const auto p = pixel_of(0.5, 0.4);
        px = p[0], py = p[1];
      })
      .mouse(0, gui::msg_kind::mouse_move, 0, 0, 0)  // the margin: the layer text
      .then([&] {
        EXPECT_EQ(gui::status_text(0, 1).rfind(" Layer Z:", 0), 0u);
        // The grid point (0.5, 0.4) of layer 1: 10 * 3 + 3 + 0.1.
        dunsolo::proc_mousemove(px, py);
        const std::vector<double> v = read_out();
        EXPECT_NEAR(v[0], 0.5, 0.01);
        EXPECT_NEAR(v[1], 0.4, 0.01);
        EXPECT_NEAR(v[2], 0.0, 1e-9);
        EXPECT_NEAR(v[3], 10 * (1 + 4 * v[0]) + 1 + 5 * v[1] + 0.1, 0.01);
      })
      .command(pc::view_xyz)
      .command(pc::view_xyz)
      .then([] {
        // View 3: horizontal z, vertical x; the read-out's X is the vertical one.
        const auto p = pixel_of(0.5, 0.25);
        dunsolo::proc_mousemove(p[0], p[1]);
        const std::vector<double> v = read_out();
        EXPECT_NEAR(v[0], 0.25, 0.01);
        EXPECT_NEAR(v[1], 0.0, 1e-9);
        EXPECT_NEAR(v[2], 0.5, 0.01);
      })
      .command(pc::pointer)
      .then([] {
        EXPECT_EQ(plot.pointer_on, 0);
        EXPECT_TRUE(enabled(pc::contour_3d));
        EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
        EXPECT_FALSE(gui::messages_enabled(gui::msg_kind::mouse_move));
      })
      // The reset ends a read-out that is on.
      .command(pc::pointer)
      .command(pc::reset)
      .then([] {
        EXPECT_EQ(plot.pointer_on, 0);
        EXPECT_FALSE(gui::command(pc::pointer).checked);
        EXPECT_TRUE(enabled(pc::contour_3d));
        EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
      });
  run(s);
}

TEST_F(plot_window, an_oblique_read_out_turns_angstrom_into_fractions) {
  write_map(grid_map({4, 5, 6}, {90, 90, 120}));
  script s;
  s.command(pc::pointer).then([] {
    // The Cartesian point of fractions (0.5, 0.4) on layer 1.
    float X, Y, Z;
    dunsolo::frac2orth(0.5f, 0.4f, 0, X, Y, Z);
    const auto p = pixel_of(X, Y);
    dunsolo::proc_mousemove(p[0], p[1]);
    const std::vector<double> v = read_out();
    EXPECT_NEAR(v[0], 0.5, 0.01);
    EXPECT_NEAR(v[1], 0.4, 0.01);
    EXPECT_NEAR(v[3], 10 * (1 + 4 * v[0]) + 1 + 5 * v[1] + 0.1, 0.05);
  });
  run(s);
}

TEST_F(plot_window, a_left_drag_turns_and_tilts_the_surface_a_step_an_event) {
  script s;
  s.command(pc::contour_3d)
      .drag(0, 300, 300, 310, 290, 2)  // right and up, two moves
      .then([] {
        EXPECT_FLOAT_EQ(plot.surf_rotation, -88);
        EXPECT_FLOAT_EQ(plot.surf_elevation, 24);
      })
      // Left then right by one step each: the turn comes back, the tilt goes
      // down twice (no vertical move counts as down).
      .mouse(0, gui::msg_kind::mouse_down, 1, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 1, 299, 300)
      .mouse(0, gui::msg_kind::mouse_move, 1, 300, 300)
      .mouse(0, gui::msg_kind::mouse_up, 1, 300, 300)
      .then([] {
        EXPECT_FLOAT_EQ(plot.surf_rotation, -88);
        EXPECT_FLOAT_EQ(plot.surf_elevation, 22.5f);
        plot.surf_elevation = 0.3f;
      })
      .drag(0, 300, 300, 300, 320, 3)  // straight down: no horizontal move turns it back
      .then([] {
        EXPECT_FLOAT_EQ(plot.surf_elevation, 0);
        EXPECT_FLOAT_EQ(plot.surf_rotation, -91);
      })
      // Another button does not turn it.
      .mouse(0, gui::msg_kind::mouse_down, 3, 300, 300)
      .mouse(0, gui::msg_kind::mouse_move, 3, 320, 300)
      .mouse(0, gui::msg_kind::mouse_up, 3, 320, 300)
      .then([] { EXPECT_FLOAT_EQ(plot.surf_rotation, -91); });
  run(s);
}

// ---- Printing and export ----

TEST(plot_export, names_take_the_extension_after_the_file_names_first_dot) {
  EXPECT_EQ(dunsolo::export_name("/w/map", "wmf"), "/w/map.wmf");
  EXPECT_EQ(dunsolo::export_name("/w/map.old.emf", "wmf"), "/w/map.wmf");
  EXPECT_EQ(dunsolo::export_name("/w/v1.2/map", "ps"), "/w/v1.2/map.ps");  // a folder's dot does not count
  EXPECT_EQ(dunsolo::export_name("/w/v1.2/map.x", "asc"), "/w/v1.2/map.asc");
}

namespace {
int run_program(const std::vector<std::string>& argv) {
  kit::os::set_process_runner({});
  kit::os::start_options o;
  o.wait = true;
  const auto r = kit::os::start(argv, o);
  EXPECT_TRUE(r.started) << argv[0] << ": " << r.error;
  return r.started ? r.exit_code : -1;
}
}  // namespace

TEST_F(plot_window, postscript_keeps_the_aspect_and_prints_a_dark_ground_light) {
  script s;
  const std::string ps = dir / "out/layer.ps";
  fs::create_directories(dir / "out");
  s.command(pc::postscript)
      .pick_file(dir / "out/layer.old.eps")
      .then([&] {
        EXPECT_EQ(job.ps_name, ps);
        ASSERT_TRUE(fs::exists(ps));
        const std::string text = read_file(ps);
        const gui::size c = gui::window(0)->client;
        // The window's pixels at 0.75 point each.
        const auto pt = [](int px) { return std::to_string(static_cast<int>(std::ceil(px * 0.75))); };
        EXPECT_NE(text.find("%%BoundingBox: 0 0 " + pt(c.width) + " " + pt(c.height)), std::string::npos);
      })
      // Cancel writes nothing; the offered name is the job code's.
      .command(pc::postscript)
      .cancel()
      .command(pc::metafile)
      .pick_file(dir / "out/layer")
      .answer(1, "not available");
  run(s);
  ASSERT_EQ(s.choosers().size(), 3u);
  EXPECT_EQ(fs::path(s.choosers()[1].request.initial).filename(), job.code_name.empty() ? "dunsolo.ps" : job.code_name + ".ps");
  EXPECT_EQ(s.choosers()[1].request.title, "Graphics File");
  EXPECT_EQ(job.wmf_name, dir / "out/layer.wmf");
  EXPECT_FALSE(fs::exists(dir / "out/layer.wmf"));
  // Ghostscript reads it; the black ground of the window comes out white.
  const std::string png = dir / "out/layer.png";
  ASSERT_EQ(run_program({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + png, ps}), 0);
  const auto im = draw::load_image(png);
  ASSERT_TRUE(im.has_value()) << draw::image_error();
  EXPECT_EQ(im->at(3, 3), 0xFFFFFF);
}

TEST_F(plot_window, the_ascii_map_holds_the_section_on_show) {
  script s;
  const std::string asc = dir / "layer.asc";
  s.command(pc::view_xyz)
      .command(pc::view_xyz)
      .command(pc::layer_up)
      .command(pc::ascii)
      .pick_file(dir / "layer")
      .then([&] {
        EXPECT_EQ(job.asc_name, asc);
        const std::vector<std::string> l = read_lines(asc);
        // View 3: z outer, x inner; 7 x 5 points and the heading.
        ASSERT_EQ(l.size(), 3u + 7 * 5);
        EXPECT_EQ(l[0], " Title: A small map");
        EXPECT_EQ(l[2], " Section: layer Y 2 of 6, fractions z/c and x/a");
        // (z, x) = (1/6, 0.25) on layer y 2: grid point (2, 2, 2) from 1.
        EXPECT_EQ(l[3 + 5 * 1 + 1], "    0.1667    0.2500            22.200");
      })
      .command(pc::add_layers)
      .type(dunsolo::dlg_add_layers, 1115, "0.0")
      .type(dunsolo::dlg_add_layers, 1173, "0.2")
      .button(dunsolo::dlg_add_layers, 1)
      .command(pc::ascii)
      .pick_file(asc)
      .then([&] {
        const std::vector<std::string> l = read_lines(asc);
        EXPECT_EQ(l[2], " Section: layers added along Y ( 0.0000 <-> 0.2000), fractions z/c and x/a");
        // Layers 1 and 2 along y at (z, x) = (0, 0): 11.1 + 12.1.
        EXPECT_EQ(l[3], "    0.0000    0.0000            23.200");
      });
  run(s);
  EXPECT_FALSE(fs::exists(asc + ".tmp"));
}

TEST_F(plot_window, a_tall_window_prints_tall_within_the_pages_shorter_side) {
  script s;
  const std::string ps = dir / "print.ps";
  s.resize(0, 400, 800)
      .command(pc::print)
      .pick_file(ps)
      .then([&] {
        // s = min(595 / 400, 595 / 800): 298 x 595 pixels, at 0.75 point each.
        const std::string text = read_file(ps);
        EXPECT_NE(text.find("%%BoundingBox: 0 0 224 447"), std::string::npos) << text.substr(0, 200);
      });
  run(s);
}

// ---- Rotations, the oriented plane ----

TEST(rotations, turn_about_each_axis_and_into_the_planes_frame_and_back) {
  auto near = [](const dunsolo::vec3& a, const dunsolo::vec3& b) {
    for (int i = 0; i < 3; ++i)
      if (std::fabs(a[static_cast<std::size_t>(i)] - b[static_cast<std::size_t>(i)]) > 1e-6f) return false;
    return true;
  };
  EXPECT_TRUE(near(dunsolo::rota_oz({1, 0, 0}, 90), {0, -1, 0}));
  EXPECT_TRUE(near(dunsolo::rota_ox({0, 1, 0}, 90), {0, 0, -1}));
  EXPECT_TRUE(near(dunsolo::rota_oy({1, 0, 0}, 90), {0, 0, 1}));
  plot = dunsolo::plot_state{};
  EXPECT_TRUE(near(dunsolo::rotad({1, 2, 3}), {1, 2, 3}));
  for (const std::array<float, 2> a : {std::array<float, 2>{30, 200}, {120, 45}, {179, 359}}) {
    plot.plane_angles = a;
    const dunsolo::vec3 p{1.5f, -2.0f, 0.25f};
    const dunsolo::vec3 b = dunsolo::rotai(dunsolo::rotad(p));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(i)], 1e-5);
  }
  EXPECT_EQ(dunsolo::icol(0, 0, 12), 95);
  EXPECT_EQ(dunsolo::icol(6, 0, 12), 89);
  EXPECT_EQ(dunsolo::icol(12, 0, 12), 83);
  EXPECT_EQ(dunsolo::icol(-3, 0, 12), 95);
  EXPECT_EQ(dunsolo::icol(15, 0, 12), 80);
}

TEST_F(plot_window, a_plane_through_three_points_is_drawn_and_refused_when_flat_or_a_line) {
  write_map(grid_map({10, 12, 14}));
  script s;
  s.command(pc::plane)
      .then([] { EXPECT_EQ(gui::get_text(dunsolo::dlg_plane, 1059), "5.00"); })
      .type(dunsolo::dlg_plane, 1095, "0 0 0")
      .type(dunsolo::dlg_plane, 1096, "1 0 0")
      .type(dunsolo::dlg_plane, 1097, "0 1")  // two numbers: the dialog again
      .button(dunsolo::dlg_plane, 1)
      .type(dunsolo::dlg_plane, 1097, "0 1 0.5")
      .type(dunsolo::dlg_plane, 1059, "2")
      .button(dunsolo::dlg_plane, 1)
      .then([] {
        EXPECT_EQ(plot.plane_on, 1);
        EXPECT_EQ(plot.plane_points[0], "0.0000   0.0000   0.0000" + std::string(16, ' '));
        EXPECT_EQ(plot.plane_points[2], "0.0000   1.0000   0.5000" + std::string(16, ' '));
        // The normal (Q2 - Q1) x (Q3 - Q1) of a = 5, b = 6, c = 7: (0, -17.5, 30).
        EXPECT_NEAR(plot.plane_eq[0], 0, 1e-4);
        EXPECT_NEAR(plot.plane_eq[1], -17.5f, 1e-3);
        EXPECT_NEAR(plot.plane_eq[2], 30, 1e-3);
        EXPECT_NEAR(plot.plane_eq[3], 0, 1e-4);  // through the origin
        EXPECT_NEAR(plot.plane_box[1] - plot.plane_box[0], 4, 1e-5);
        EXPECT_EQ(plot.section_h, 50);
        // Every point of the section lies on the plane: the density there is
        // the map's at the plane's fractional points.
        const dunsolo::vec3 c = dunsolo::rotai({plot.plane_box[0], plot.plane_box[2], plot.plane_shift});
        EXPECT_NEAR(plot.plane_eq[0] * c[0] + plot.plane_eq[1] * c[1] + plot.plane_eq[2] * c[2] + plot.plane_eq[3], 0, 1e-2);
        EXPECT_TRUE(gui::status_text(0, 1).rfind("Plane ", 0) == 0);
        // rho is linear inside the cell (10 i + j + 0.1 k), so the trilinear
        // value at a point of the plane is that line's value there.
        int checked = 0;
        for (int a = 0; a < 50; a += 7)
          for (int b = 0; b < 50; b += 7) {
            const float u = plot.plane_box[0] + a * (plot.plane_box[1] - plot.plane_box[0]) / 49;
            const float v = plot.plane_box[2] + b * (plot.plane_box[3] - plot.plane_box[2]) / 49;
            const dunsolo::vec3 q = dunsolo::rotai({u, v, plot.plane_shift});
            float fx, fy, fz;
            dunsolo::orth2frac(q[0], q[1], q[2], fx, fy, fz);
            if (fx < 0.01f || fx > 0.89f || fy < 0.01f || fy > 0.9f || fz < 0.01f || fz > 0.92f) continue;
            ++checked;
            EXPECT_NEAR(plot.section[static_cast<std::size_t>(a + 50 * b)], 10 * (1 + 10 * fx) + 1 + 12 * fy + 0.1f * (1 + 14 * fz), 2e-3);
          }
        EXPECT_GT(checked, 3);
      })
      .command(pc::plane)
      .type(dunsolo::dlg_plane, 1095, "0 0 0.5")
      .type(dunsolo::dlg_plane, 1096, "1 0 0.5")
      .type(dunsolo::dlg_plane, 1097, "0 1 0.5")
      .button(dunsolo::dlg_plane, 1)
      .answer(1, "For these points you don´t need define a plane")
      .command(pc::plane)
      .type(dunsolo::dlg_plane, 1095, "0 0 0")
      .type(dunsolo::dlg_plane, 1096, "0.5 0.5 0.5")
      .type(dunsolo::dlg_plane, 1097, "1 1 1")
      .button(dunsolo::dlg_plane, 1)
      .answer(1, "The points aren´t defining a plane")
      .then([] {
        EXPECT_NEAR(plot.plane_eq[1], -17.5f, 1e-3);  // the plane as it was
        EXPECT_EQ(plot.plane_on, 1);
      })
      .command(pc::plane)
      .button(dunsolo::dlg_plane, 2)
      .command(pc::view_xyz)
      .then([] { EXPECT_EQ(plot.plane_on, 0); });
  run(s);
}

// ---- The atom overlay ----

TEST_F(plot_window, atoms_near_the_layer_are_drawn_by_their_side_and_peaks_on_request) {
  dnsloperations::binary_map m = grid_map({4, 5, 10});
  m.npeaks = 1;
  allocate_atom_list(2, m.merged);
  m.merged(1) = m.atoms(1);  // O1 at (0.1, 0.2, 0.3)
  m.merged(2).label = text<10>("Pk_1");
  m.merged(2).x = {0.0f, 0.5f, 0.3f};
  write_map(m);
  auto circles = [](int entry) {
    std::size_t n = 0;
    for (const auto& p : shown().items)
      if (p.kind == draw::prim_kind::circle && p.colour == draw::palette(entry)) ++n;
    return n;
  };
  auto labels = [](const char* t) {
    std::size_t n = 0;
    for (const auto& p : shown().items)
      if (p.kind == draw::prim_kind::text && p.text == t) ++n;
    return n;
  };
  script s;
  s.command(pc::atoms)
      .answer(2, "Do you want plot also Peaks? ")
      .then([&] {
        EXPECT_EQ(plot.atoms_on, 1);
        EXPECT_EQ(plot.peaks_on, 0);
        EXPECT_TRUE(gui::command(pc::atoms).checked);
        EXPECT_FALSE(enabled(pc::contour_3d));
        EXPECT_EQ(labels("O1"), 0u);  // z = 0.3 is beyond layer 1's slab
      })
      .command(pc::layer_up)
      .command(pc::layer_up)
      .command(pc::layer_up)
      .then([&] {
        // Layer 4 is z = 0.3: O1 on it, the peak left out.
        EXPECT_EQ(labels("O1"), 1u);
        EXPECT_EQ(circles(16), 1u);
        EXPECT_EQ(labels("Pk_1"), 0u);
      })
      .command(pc::layer_up)
      .then([&] {
        EXPECT_EQ(labels("O1"), 1u);
        EXPECT_EQ(circles(128), 1u);  // short of layer 5 along z
      })
      .command(pc::atoms)
      .then([&] {
        EXPECT_EQ(plot.atoms_on, 0);
        EXPECT_TRUE(enabled(pc::contour_3d));
        EXPECT_EQ(labels("O1"), 0u);
      })
      .command(pc::atoms)
      .answer(1, "Do you want plot also Peaks? ")
      .command(pc::layer_down)
      .then([&] {
        // The peak at x = 0 shows at both edges of the cell.
        EXPECT_EQ(labels("Pk_1"), 2u);
        EXPECT_EQ(circles(16), 3u);
      });
  run(s);
  EXPECT_FALSE(plot.cell_atoms_made);  // left with the window
}

// ---- Text maps ----

namespace {
// A text map of nx x ny x nz values v(i, j, k) = i + 10 j + 100 k (from 0),
// written without decimal points (four implied decimals), eight a line.
std::string text_map_file(int nx, int ny, int nz, const std::string& cell = "5.0 6.0 7.0 90 90 90") {
  std::string t = "MAP file\nA text map\n" + cell + "\n" + std::to_string(nx) + ", " + std::to_string(ny) + "  " +
                  std::to_string(nz) + "\n 0 0 0 0 0 0\n";
  for (int k = 0; k < nz; ++k) {
    int on_line = 0;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        char f[16];
        std::snprintf(f, sizeof f, "%10d", (i + 10 * j + 100 * k) * 10000);
        t += f;
        if (++on_line == 8) {
          t += "\n";
          on_line = 0;
        }
      }
    if (on_line) t += "\n";
  }
  return t;
}
std::string parse(const std::string& text, dunsolo::text_map& m) {
  std::istringstream in(text);
  return dunsolo::parse_text_map(in, m);
}
}  // namespace

TEST(text_maps, values_grids_and_their_refusals) {
  dunsolo::text_map m;
  EXPECT_EQ(parse(text_map_file(10, 3, 2), m), "");
  EXPECT_EQ(m.title, "A text map");
  EXPECT_EQ(m.ngrid, (std::array<int, 3>{10, 3, 2}));
  ASSERT_EQ(m.rho.size(), 60u);
  EXPECT_FLOAT_EQ(m.rho[9 + 10 * 2 + 30 * 1], 9 + 20 + 100);
  // Fields: four implied decimals without a point, exponents, blanks.
  EXPECT_EQ(parse("x\nt\n1 1 1 90 90 90\n2 1 1 0 0 0 0 0 0\n     12345    12.345\n", m), "");
  EXPECT_FLOAT_EQ(m.rho[0], 1.2345f);
  EXPECT_FLOAT_EQ(m.rho[1], 12.345f);
  EXPECT_EQ(parse("x\nt\n1 1 1 90 90 90\n3 1 1 0 0 0 0 0 0\n   1.5E+02              -2.0\n", m), "");
  EXPECT_EQ(m.rho, (std::vector<float>{150, 0, -2}));
  // What follows the nine grid numbers on their line is not read.
  EXPECT_EQ(parse("x\nt\n1 1 1 90 90 90\n2 1 1 0 0 0 0 0 0 note\n       1.0       2.0\n", m), "");
  EXPECT_EQ(m.ngrid, (std::array<int, 3>{2, 1, 1}));
  // An error of an earlier reading does not stay on the cell line.
  string_error = true;
  EXPECT_EQ(parse(text_map_file(2, 1, 1), m), "");
  string_error = false;
  struct row {
    std::string text, message;
  };
  const std::string no_cell = "A cell of no volume in the MAP File (edges above 0, angles between 0 and 180 degrees), line 3";
  const row rows[] = {
      {"x\nt\n5 6 7 90 90\n1 1 1 0 0 0 0 0 0\n1.0\n", "Not found the Cell Parameters in the MAP File!, line 3"},
      // Cells that make no volume: it opened as a dot.
      {"x\nt\n0 0 0 90 90 90\n1 1 1 0 0 0 0 0 0\n1.0\n", no_cell},
      {"x\nt\n5 6 0 90 90 90\n1 1 1 0 0 0 0 0 0\n1.0\n", no_cell},
      {"x\nt\n5 6 7 90 90 180\n1 1 1 0 0 0 0 0 0\n1.0\n", no_cell},
      {"x\nt\n5 6 7 60 60 120\n1 1 1 0 0 0 0 0 0\n1.0\n", no_cell},
      {"x\nt\n5 6 7 90 -90 90\n1 1 1 0 0 0 0 0 0\n1.0\n", no_cell},
      {"x\nt\n5 6 7 0 90 90\n1 1 1 0 0 0 0 0 0\n1.0\n", no_cell},
      // A first dimension beyond the points a map holds, alone or in the product.
      {"x\nt\n5 6 7 90 90 90\n2147483648 1 1 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n2147483647 2 1 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n1 2 2147483647 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90 1\n1 1 1 0 0 0 0 0 0\n1.0\n", "Not found the Cell Parameters in the MAP File!, line 3"},
      {"x\nt\n2e9 6 7 90 90 90\n1 1 1 0 0 0 0 0 0\n1.0\n", "A cell edge beyond 1000000 angstroms in the MAP File, line 3"},
      {"x\nt\n5 6 7 90 90 90\n0 1 1 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n2048 2048\n1024 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 5"},
      {"x\nt\n5 6 7 90 90 90\n2 1 1 0 0 0 0 0 x\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n2 1 1 0 0 0 0 0 1x\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n2 0 1 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n2 1 0 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n2 1 -1 0 0 0 0 0 0\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n", "Opening the Ascii File in MAP format (Grid Dimensions), line 4"},
      {"x\nt\n5 6 7 90 90 90\n2 1 1 0 0 0 0 0 0\n       1.0       abc\n",
       "Opening the Ascii File in MAP format (Density values), line 5"},
      {"x\nt\n5 6 7 90 90 90\n2 1 2 0 0 0 0 0 0\n       1.0       2.0\n",
       "Opening the Ascii File in MAP format (Density values): the file ends, line 6"},
  };
  for (const row& r : rows) {
    dunsolo::text_map t;
    EXPECT_EQ(parse(r.text, t), r.message) << r.text;
  }
}

TEST_F(plot_window, a_text_map_opened_becomes_a_binary_map_and_is_drawn) {
  write_file(dir / "maps/cell.map", text_map_file(4, 5, 6));
  script s;
  s.command(pc::exit)  // the first map's window
      .command(dunsolo::cmd::file_open)
      .pick_file(dir / "maps/cell.map")
      .then([&] {
        EXPECT_EQ(job.bin_name, "cell.bin");
        EXPECT_EQ(job.job_title, "A text map");
        EXPECT_EQ(job.job_spg_symbol, "P 1");
        EXPECT_EQ(maps.ngrid, (std::array<int, 3>{4, 5, 6}));
        EXPECT_NEAR(maps.rho[3 + 4 * 2 + 20 * 5], 3 + 20 + 500, 1e-3);
        EXPECT_EQ(gui::window(0)->spec.menu, 0);  // the plot window on it
        EXPECT_TRUE(fs::exists(dir / "maps/cell.bin"));
        EXPECT_FALSE(fs::exists(dir / "maps/cell.bin.tmp"));
        std::ifstream in(dir / "maps/cell.bin", std::ios::binary);
        dnsloperations::binary_map m;
        EXPECT_EQ(dnsloperations::read_binary_map(in, m), dnsloperations::binmap_part::none);
        EXPECT_EQ(m.version, "04.0");
        EXPECT_EQ(m.npeaks, 0);
        EXPECT_EQ(m.atoms.natoms, 0);
        EXPECT_EQ(m.fou_type, 1);
        EXPECT_EQ(m.f000, 0);
        EXPECT_EQ(m.scale, 1);
        EXPECT_EQ(m.zlim, (std::array<float, 2>{0, 1}));
        EXPECT_FLOAT_EQ(m.step[1], 1.0f / 5);
        EXPECT_FLOAT_EQ(m.step[2], 1.0f / 6);
        EXPECT_FLOAT_EQ(m.rho_max, 3 + 40 + 500);
        EXPECT_GT(m.rho_sigma, 100);
      })
      // Its first layer exported as an ASCII map, read back below.
      .command(pc::ascii)
      .pick_file(dir / "maps/layer")
      .command(pc::exit)
      // A text map that does not read: its box, no plot window.
      .then([&] { write_file(dir / "maps/bad.map", "MAP\nt\n5 6 7 90 90\n"); })
      .command(dunsolo::cmd::file_open)
      .pick_file(dir / "maps/bad.map")
      .answer(1, "Not found the Cell Parameters in the MAP File!, line 3")
      .then([] {
        EXPECT_EQ(job.job_error, 1);
        EXPECT_EQ(gui::window(0)->spec.menu, dunsolo::menu_main);
      })
      // An ASCII map is converted into the binary map of its name: an older
      // binary map beside it is replaced, never shown in its place.
      .then([&] {
        fs::copy_file(dir / "maps/cell.bin", dir / "maps/layer.bin");
        fs::copy_file(dir / "maps/cell.bin", dir / "maps/cut.bin");
        write_file(dir / "maps/cut.asc", " Title: x\n");
      })
      .command(dunsolo::cmd::file_open)
      .pick_file(dir / "maps/cut.asc")
      .answer(1, "Not found the Cell Parameters in the ASCII map, line 2 of " + (dir / "maps/cut.asc"))
      .then([&] {
        EXPECT_EQ(job.job_error, 1);
        EXPECT_FALSE(maps.map_loaded);
        EXPECT_EQ(gui::window(0)->spec.menu, dunsolo::menu_main);
        EXPECT_EQ(read_file(dir / "maps/cut.bin"), read_file(dir / "maps/cell.bin"));
      })
      .command(dunsolo::cmd::file_open)
      .pick_file(dir / "maps/layer.asc")
      .then([&] {
        EXPECT_EQ(gui::window(0)->spec.menu, 0);
        EXPECT_EQ(job.job_title, "A text map");
        EXPECT_FLOAT_EQ(job.job_cell.cell_lengths[1], 6.0f);
        // The layer alone, without the edge the export repeats.
        EXPECT_EQ(maps.ngrid, (std::array<int, 3>{4, 5, 1}));
        EXPECT_NEAR(maps.rho[3 + 4 * 2], 3 + 20, 1e-3);
        EXPECT_NEAR(maps.rho[1 + 4 * 4], 1 + 40, 1e-3);
        EXPECT_FALSE(fs::exists(dir / "maps/layer.bin.tmp"));
      });
  run(s);
}

TEST(text_maps, ascii_maps_and_values_beyond_single_precision) {
  dunsolo::text_map m;
  auto ascii = [&](const std::string& text) {
    std::istringstream in(text);
    return dunsolo::parse_ascii_map(in, m);
  };
  const std::string head = " Title: two by three\n Cell:    5.0000    6.0000    7.0000    90.000    90.000   120.000\n";
  // Three columns by two rows, with the repeated edge of the cell in both directions.
  std::string pts;
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 2; ++j) {
      char l[64];
      std::snprintf(l, sizeof l, "%10.4f%10.4f   %15.3f\n", i / 3.0, j / 2.0, (i % 3) + 10.0 * (j % 2));
      pts += l;
    }
  EXPECT_EQ(ascii(head + " Section: layer Z 1 of 2, fractions x/a and y/b\n" + pts), "");
  EXPECT_EQ(m.title, "two by three");
  EXPECT_FLOAT_EQ(m.cell[5], 120.0f);
  EXPECT_EQ(m.ngrid, (std::array<int, 3>{3, 2, 1}));
  EXPECT_EQ(m.rho, (std::vector<float>{0, 1, 2, 10, 11, 12}));
  // A section that does not reach the far edge is kept whole.
  EXPECT_EQ(ascii(head + "    0.1000    0.2000    1.0\n    0.1000    0.3000    2.0\n"
                         "    0.2000    0.2000    3.0\n    0.2000    0.3000    4.0\n"),
            "");
  EXPECT_EQ(m.ngrid, (std::array<int, 3>{2, 2, 1}));
  struct row {
    std::string text, message;
  };
  const row rows[] = {
      {"", "Not found the Title of the ASCII map, line 1"},
      {" Title: t\n Cell: 5 6 7 90 90\n", "Not found the Cell Parameters in the ASCII map, line 2"},
      {" Title: t\n Cell: 0 0 0 90 90 90\n0 0 1\n",
       "A cell of no volume in the ASCII map (edges above 0, angles between 0 and 180 degrees), line 2"},
      {head, "Reading the ASCII map (no point in it), line 3"},
      {head + "0 0 1\n0 0.5 nan\n", "Reading the ASCII map (a point that is not three numbers), line 4"},
      {head + "0 0 1\n0 0.5 1.5E+42\n", "Reading the ASCII map (a point that is not three numbers), line 4"},
      {head + "0 0 1\n0 0.5 2\n0.5 0 3\n", "Reading the ASCII map: the file ends within a row, line 6"},
      // One column (a file cut inside its first), or one row: no section.
      {head + "0 0 1\n0 0.5 2\n",
       "Reading the ASCII map: one column of points, a section holds two at least: the file ends, line 5"},
      {head + "0 0 1\n0.5 0 2\n",
       "Reading the ASCII map: one row of points, a section holds two at least: the file ends, line 5"},
      {" Title: t\n Cell: 2e9 5 5 90 90 90\n0 0 1\n", "A cell edge beyond 1000000 angstroms in the ASCII map, line 2"},
      {" Title: t\n Cell: 5 1000001 5 90 90 90\n0 0 1\n", "A cell edge beyond 1000000 angstroms in the ASCII map, line 2"},
      {" Title: t\n Cell: 5 5 2e9 90 90 90\n0 0 1\n", "A cell edge beyond 1000000 angstroms in the ASCII map, line 2"},
      {head + "0 0 1\n0 0.5 2\n0.5 0 3\n0.5 0.7 4\n", "Reading the ASCII map (rows of unequal length), line 6"},
      {head + "0 0 1\n0 0.5 2\n0.5 0 3\n0.5 0.5 4\n0.5 0.9 4\n", "Reading the ASCII map (rows of unequal length), line 7"},
  };
  for (const row& r : rows) EXPECT_EQ(ascii(r.text), r.message) << r.text;
  // An edge of 1000000 angstroms is the longest a cell has.
  EXPECT_EQ(ascii(" Title: t\n Cell: 1000000 1000000 1000000 90 90 90\n0 0 1\n0 0.5 2\n0.5 0 3\n0.5 0.5 4\n"), "");
  // A text map's value that overflows single precision is refused at its line
  // (it became infinite and every level NaN).
  dunsolo::text_map t;
  EXPECT_EQ(parse("x\nt\n1 1 1 90 90 90\n2 1 1 0 0 0 0 0 0\n       1.0   1.5E+42\n", t),
            "Opening the Ascii File in MAP format (Density values), line 5");
  EXPECT_EQ(parse("x\nt\n1 1 1 90 90 90\n1 1 1 0 0 0 0 0 0\n   15E+200\n", t),
            "Opening the Ascii File in MAP format (Density values), line 5");
}

// The read-out of oblique layers of each view, away from layer 1, and silence
// past every edge of the section.
TEST_F(plot_window, oblique_read_outs_of_each_view_give_the_points_fractions) {
  struct row {
    std::array<float, 3> angles;
    int view, steps;                // view, layer-up presses
    std::array<float, 3> point;     // fractional x, y, z on that layer
  };
  const row rows[] = {
      {{90, 90, 120}, 1, 2, {0.5f, 0.4f, 2.0f / 6}},
      {{100, 90, 90}, 2, 1, {0.25f, 0.6f, 0.5f}},
      {{90, 110, 90}, 3, 3, {0.75f, 0.6f, 0.5f}},
  };
  for (const row& r : rows) {
    fresh_job();
    write_map(grid_map({4, 5, 6}, r.angles));
    script s;
    for (int v = 1; v < r.view; ++v) s.command(pc::view_xyz);
    for (int k = 0; k < r.steps; ++k) s.command(pc::layer_up);
    s.command(pc::pointer).then([&] {
      ASSERT_TRUE(dunsolo::last_geometry().oblique) << r.view;
      dunsolo::vec3 c{};
      dunsolo::frac2orth(r.point[0], r.point[1], r.point[2], c[0], c[1], c[2]);
      const int ah = r.view - 1, av = r.view % 3;
      const auto p = pixel_of(c[static_cast<std::size_t>(ah)], c[static_cast<std::size_t>(av)]);
      dunsolo::proc_mousemove(p[0], p[1]);
      const std::vector<double> v = read_out();
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[static_cast<std::size_t>(i)], r.point[static_cast<std::size_t>(i)], 0.02) << r.view << " " << i;
      // Past each edge of the box: the layer text.
      const auto& g = dunsolo::last_geometry();
      for (const std::array<double, 2> out : {std::array<double, 2>{g.area[0] - 0.02, 0.5 * (g.area[1] + g.area[3])},
                                              {g.area[2] + 0.02, 0.5 * (g.area[1] + g.area[3])},
                                              {0.5 * (g.area[0] + g.area[2]), g.area[1] - 0.02},
                                              {0.5 * (g.area[0] + g.area[2]), g.area[3] + 0.02}}) {
        dunsolo::proc_mousemove(static_cast<int>(out[0] * g.width), static_cast<int>((1 - out[1]) * g.height));
        EXPECT_EQ(gui::status_text(0, 1).rfind(" Layer ", 0), 0u) << r.view << " " << out[0] << " " << out[1];
      }
    });
    run(s);
  }
}

// ---- The bond fragment ----

TEST(bond_fragment, entries_bonds_and_refusals_naming_the_line) {
  std::vector<dunsolo::bond_entry> e;
  std::istringstream chain("! a chain\n1 1 1 2\n\n2 1 2 1 3\n! a comment inside\n3 1 1 2\n");
  EXPECT_EQ(dunsolo::read_bond_fragment(chain, 3, 4, e), "");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[1].bonded, (std::vector<int>{1, 3}));
  struct row {
    const char* text;
    const char* message;
  };
  const row rows[] = {
      {"!\n4 1 0\n", "Atom number out of the map's atom list on line 2"},
      {"!\n1 5 0\n", "Operator number out of the space group on line 2"},
      {"!\n1 1 1 2\n", "Bonded entry out of the fragment on line 2"},
      {"!\n1 1 11 1 1 1 1 1 1 1 1 1 1 1\n", "More than 10 bonds (or fewer than none) on line 2"},
      {"!\n1 1 2 1\n", "Fewer bonded entries than the bond count on line 2"},
      {"!\n1 1 0\n1 x 0\n", "The bond fragment holds a word that is not a whole number on line 3"},
      {"!\n1 1\n", "A bond-fragment entry needs an atom, an operator and a bond count on line 2"},
  };
  for (const row& r : rows) {
    std::istringstream in(r.text);
    EXPECT_EQ(dunsolo::read_bond_fragment(in, 3, 4, e), r.message) << r.text;
  }
}

TEST_F(workbench, a_fragment_and_its_inverted_copy_lie_about_their_centroid) {
  start_kit();
  job.code_name = "frag";
  set_crystal_cell({5, 6, 7}, {90, 90, 90}, job.job_cell);
  set_spacegroup("P -1", job.job_spg);
  allocate_atom_list(1, maps.map_atoms);
  maps.map_atoms(1).x = {0.1f, 0.2f, 0.3f};
  dunsolo::calculate_bonds();  // no file: nothing
  EXPECT_EQ(plot.molecular_view, 0);
  write_file(dir / "frag.enl", "! the atom and its inverse\n1 1 1 2\n1 2 1 1\n");
  dunsolo::calculate_bonds();
  EXPECT_EQ(plot.molecular_view, 1);
  ASSERT_EQ(plot.mol_cart.size(), 2u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(plot.mol_cart[0][static_cast<std::size_t>(k)], -plot.mol_cart[1][static_cast<std::size_t>(k)], 1e-5);
  EXPECT_NEAR(plot.iso_centre[0], 0, 1e-5);  // (0.1 + -0.1) / 2 of a
  EXPECT_NEAR(plot.sec_cart[2] - plot.sec_cart[0], 1.4f * 2 * 0.5f, 1e-4);  // x extent 1 A and a fifth each side
  // A single entry: at the centroid, a box of a point.
  write_file(dir / "frag.enl", "!\n1 1 0\n");
  dunsolo::calculate_bonds();
  EXPECT_EQ(plot.mol_cart[0], (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(plot.sec_cart[0], plot.sec_cart[2]);
  kit::gui::stop();
}

// Every kind of bad text map and ASCII map, named on the command line and
// chosen with Open: the box names the file and the line, no map is loaded
// (no plot window), and the binary map beside it is neither shown nor
// written over.
TEST_F(plot_window, every_kind_of_bad_text_map_is_refused_with_its_box) {
  namespace bf = bad_files;
  std::string ascii = " Title: t\n Cell: 5 6 7 90 90 90\n";
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j <= 2; ++j)
      ascii += "    " + std::to_string(i) + ".0000    " + std::to_string(j) + ".5000    " + std::to_string(i + j) + ".0\n";
  const auto nul_at = [](std::string t) {
    std::replace(t.begin(), t.end(), '#', '\0');
    return t;
  };
  const struct {
    const char* ext;
    std::string good;
    bf::variants v;
  } formats[] = {
      {"map", text_map_file(4, 5, 2),
       {.nul = nul_at("MAP file\nA text map\n5.0 6.0 7.0 90 90 90\n4, 5  2\n 0 0 0 0 0 0\n     1#000\n"),
        .nan = "MAP file\nA text map\n5.0 6.0 7.0 90 90 90\n4, 5  2\n 0 0 0 0 0 0\n       nan\n",
        .count = "MAP file\nA text map\n5.0 6.0 7.0 90 90 90\n4, 5  2000000000\n 0 0 0 0 0 0\n       1.0\n",
        .huge = bf::with(text_map_file(4, 5, 2), "    100000", "   1.5E+42"),
        .no_volume = text_map_file(4, 5, 2, "0 0 0 90 90 90"),
        .cut_required = bf::cut_inside(text_map_file(4, 5, 2), "5.0 6.0 7.0")}},
      {"asc", ascii,
       {.nul = nul_at(" Title: t\n Cell: 5 6 7 90 90 90\n 0 0.5 1#0\n"),
        .nan = " Title: t\n Cell: 5 6 7 90 90 90\n 0 0.5 nan\n",
        .huge = bf::with(ascii, "0.5000    1.0", "0.5000    1e39"),
        .no_volume = bf::with(ascii, "5 6 7 90 90 90", "5 6 7 90 90 180"),
        .cut_required = bf::cut_inside(ascii, "Cell:")}},
  };
  // The boxes, before " of " and the file's path.
  const std::map<std::string, std::string> boxes = {
      {"map empty", "Not found the Cell Parameters in the MAP File!, line 1"},
      {"map 4 KiB of random bytes", "Not found the Cell Parameters in the MAP File!, line 3"},
      {"map one 50 MB line", "Not found the Cell Parameters in the MAP File!, line 2"},
      {"map UTF-16", "Not found the Cell Parameters in the MAP File!, line 3"},
      {"map a NUL in a number", "Opening the Ascii File in MAP format (Density values), line 6"},
      {"map NaN in a value", "Opening the Ascii File in MAP format (Density values), line 6"},
      {"map a count of 2000000000", "Opening the Ascii File in MAP format (Grid Dimensions), line 5"},
      {"asc empty", "Not found the Title of the ASCII map, line 1"},
      {"asc 4 KiB of random bytes", "Not found the Title of the ASCII map, line 1"},
      {"asc one 50 MB line", "Not found the Title of the ASCII map, line 1"},
      {"asc UTF-16", "Not found the Title of the ASCII map, line 1"},
      {"asc a NUL in a number", "Reading the ASCII map (a point that is not three numbers), line 3"},
      {"asc cut in a line", "Reading the ASCII map (a point that is not three numbers), line 11"},
      {"asc NaN in a value", "Reading the ASCII map (a point that is not three numbers), line 3"},
      // Values that read but make no map: refused at their line, no map drawn.
      {"map a number beyond single precision", "Opening the Ascii File in MAP format (Density values), line 6"},
      {"map a cell of no volume", "A cell of no volume in the MAP File (edges above 0, angles between 0 and 180 degrees), line 3"},
      {"map cut inside a line of a required record", "Not found the Cell Parameters in the MAP File!, line 3"},
      {"asc a number beyond single precision", "Reading the ASCII map (a point that is not three numbers), line 6"},
      {"asc a cell of no volume",
       "A cell of no volume in the ASCII map (edges above 0, angles between 0 and 180 degrees), line 2"},
      {"asc cut inside a line of a required record", "Not found the Cell Parameters in the ASCII map, line 2"},
  };
  {
    // A folder reached as a text map by the conversion itself: its box and the error.
    fs::create_directories(dir / "maps/folder.map");
    script s;
    s.then([&] {
       job.asc_name = dir / "maps/folder.map";
       job.bin_name = "folder.bin";
       job.job_error = 0;
       dunsolo::map2bin();
       EXPECT_EQ(job.job_error, 1);
     }).answer(1, (dir / "maps/folder.map") + " is a folder, not a file");
    run(s);
    EXPECT_FALSE(fs::exists(dir / "maps/folder.bin"));
  }
  for (const auto& f : formats) {
    const fs::path bad = dir / (std::string("maps/bad.") + f.ext);
    // An older binary map of the same name: never shown in its place.
    fs::copy_file(map_path, dir / "maps/bad.bin", fs::copy_options::overwrite_existing);
    const std::string old_bin = read_file(dir / "maps/bad.bin");
    for (bf::kind k : bf::kinds) {
      SCOPED_TRACE(std::string(f.ext) + ": " + bf::name_of(k));
      // The last line of a text map's layer may hold fewer fields (blank
      // fields read as 0): a cut last line is a valid map.
      if (k == bf::kind::cut && std::string(f.ext) == "map") continue;
      if (!bf::put(k, bad, f.good, f.v)) continue;
      const std::string want =
          k == bf::kind::missing ? "Not Found the Input Control File: " + bad.string()
          : k == bf::kind::folder ? bad.string() + " is a folder, not a file"
              : boxes.at(std::string(f.ext) + " " + bf::name_of(k)) + " of " + bad.string();
      // The folder file the program keeps at its exit is no result.
      const auto files = [&] {
        auto e = bf::entries(dir.path());
        e.erase(".dunsolo_dir");
        return e;
      };
      const auto before = files();
      script s;
      s.command(pc::exit)
          .command(dunsolo::cmd::file_open)
          .pick_file(bad)
          .answer(1, want)
          .then([&] {
            EXPECT_EQ(job.job_error, 1);
            EXPECT_FALSE(maps.map_loaded);
            EXPECT_EQ(gui::window(0)->spec.menu, dunsolo::menu_main);
          })
          .close(0);
      if (k == bf::kind::missing) {
        script t;
        t.answer(1, want).close(0);
        EXPECT_EQ(dunsolo::run_dunsolo(bad.string()), 0);
        EXPECT_TRUE(t.done());
        ASSERT_EQ(t.boxes().size(), 1u);
        EXPECT_EQ(t.boxes()[0].request.text, want);
      } else {
        EXPECT_EQ(dunsolo::run_dunsolo(map_path), 0);
        EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
        ASSERT_EQ(s.boxes().size(), 1u);
        EXPECT_EQ(s.boxes()[0].request.text, want);
      }
      EXPECT_EQ(files(), before) << "no file written";
      EXPECT_EQ(read_file(dir / "maps/bad.bin"), old_bin);
    }
  }
  // A FIFO (nothing writes into it) and an endless device chosen as a map or
  // named as the job: said for what they are, never opened, nothing written.
  for (const char* ext : {"map", "inp"}) {
    for (const bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(ext) + (fifo ? ": FIFO" : ": device"));
      const fs::path bad = dir / (std::string("maps/pipe.") + ext);
      ASSERT_TRUE(fifo ? bf::put_fifo(bad) : bf::put_device(bad));
      const std::string want = bad.string() + " is " + (fifo ? "a FIFO (named pipe)" : "a character device") + ", not a file";
      const auto files = [&] {
        auto e = bf::entries(dir.path());
        e.erase(".dunsolo_dir");
        return e;
      };
      const auto before = files();
      script s;
      s.command(pc::exit)
          .command(dunsolo::cmd::file_open)
          .pick_file(bad)
          .answer(1, want)
          .then([&] {
            EXPECT_EQ(job.job_error, 1);
            EXPECT_FALSE(maps.map_loaded);
          })
          .close(0);
      EXPECT_EQ(dunsolo::run_dunsolo(map_path), 0);
      EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
      ASSERT_EQ(s.boxes().size(), 1u);
      EXPECT_EQ(s.boxes()[0].request.text, want);
      EXPECT_EQ(files(), before) << "no file written";
      fs::remove(bad);
    }
  }
}

// ---- Text maps cut short ----

// Every byte cut of a text map (MAP format) and of an ASCII map in the
// layout the plot window exports (a 5 x 5 section over the whole cell, the
// first row and column repeated at the far edge) is refused, or read with
// the warning that its last line has no line end; a cut between the lines of
// the first column leaves a map of one column, refused.
TEST(text_maps, every_cut_of_a_text_map_is_refused_or_warned_of) {
  namespace bf = bad_files;
  std::string ascii = " Title: cut\n Cell:     4.5940    4.5940    2.9590    90.000    90.000    90.000\n"
                      " Section: layer Z 1 of 17, fractions x/a and y/b\n";
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      char l[64];
      std::snprintf(l, sizeof l, "%10.4f%10.4f   %15.3f\n", i / 4.0, j / 4.0, 100.0 * ((i % 4) + 1) + 7.25 * (j % 4));
      ascii += l;
    }
  const std::size_t first_column_end = ascii.find("    0.2500    0.0000");
  const struct {
    const char* name;
    std::string whole;
    std::string (*parse)(std::istream&, dunsolo::text_map&);
  } maps[] = {{"MAP format", text_map_file(4, 5, 2), dunsolo::parse_text_map},
              {"ASCII map", ascii, dunsolo::parse_ascii_map}};
  for (const auto& f : maps) {
    SCOPED_TRACE(f.name);
    dunsolo::text_map m;
    std::istringstream whole(f.whole);
    ASSERT_EQ(f.parse(whole, m), "");
    EXPECT_EQ(m.warning, "");
    const auto t = bf::sweep_cuts(
        f.whole,
        [&](const std::string& cut, bool between_lines) {
          std::istringstream in(cut);
          dunsolo::text_map c;
          if (!f.parse(in, c).empty()) return bf::cut_outcome::refused;
          return !between_lines && c.warning.find("has no line end") != std::string::npos ? bf::cut_outcome::warned
                                                                                          : bf::cut_outcome::opened;
        },
        [&](std::size_t n) { return f.parse == dunsolo::parse_ascii_map && n < first_column_end; });
    EXPECT_EQ(t.opened, std::vector<std::string>{}) << "opened short";
    EXPECT_GT(t.refused, 0);
    EXPECT_GT(t.warned, 0);
  }
}
