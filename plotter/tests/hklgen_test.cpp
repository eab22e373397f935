// The hkl generator: the space-group dialog (157), the window (156) with its
// Start, sliders, Fine boxes, Stop, Change and Close, and the markers.
#include <cmath>
#include <random>

#include "kit/draw/hardcopy.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_win_hklgen.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
auto& g = orbst_param_global;

class hkl_gen : public plotter_test {
 protected:
  void SetUp() override {
    plotter_test::SetUp();
    hklgen = hklgen_state{};
  }
  // One 2theta profile 10..90 at 1.5406 A, shown 10..90.
  void ready(const char* xspace = "2theta") {
    open_window();
    init_val();
    set_mode_none();
    put_profile(1, 801, 10, 0.1f, [](int k) { return 100 + k; }, "si.dat");
    g.bas[0].conv_coef = {1.5406f, 1.5444f, 0.5f};
    g.bas[0].scat_var = xspace;
    g.current_xspace = xspace;
    g.number_of_profiles = 1;
    plot_remake();
    win_xmin = 10;
    win_xmax = 90;
  }
  static double d_of(float two_theta) { return 1.5406 / (2 * std::sin(two_theta * M_PI / 360)); }
};

TEST_F(hkl_gen, default_group_markers_inside_the_window) {
  script s;
  ready();
  s.command(40154)
      .then([] {
        EXPECT_EQ(gui::get_text(157, 1424), "P b m n");
        EXPECT_EQ(gui::get_radio(157, 1020), 1020);
        EXPECT_EQ(gui::get_state(157, 1422), gui::field_state::disabled);
        EXPECT_NEAR(gui::get_real(157, 1421).value_or(0), 1.5406, 1e-6);
      })
      .button(157, 1);
  s.then([] {
    EXPECT_EQ(g.hklgen_open, 1);
    EXPECT_EQ(g.calculation_kind, 4);
    EXPECT_EQ(gui::get_text(156, 1440), "Orthorhombic");
    EXPECT_EQ(gui::get_state(156, 1427), gui::field_state::enabled);   // c is free
    EXPECT_EQ(gui::get_state(156, 1429), gui::field_state::disabled);  // alpha is not
    EXPECT_EQ(gui::get_state(156, 1438), gui::field_state::disabled);
    EXPECT_EQ(g.calc_num_reflections, 0);
  });
  s.button(156, 1437);
  s.then([] {
    ASSERT_GT(g.calc_num_reflections, 10);
    for (int k = 0; k < g.calc_num_reflections; ++k) {
      const hkl_marker& m = g.calc_reflections[k];
      EXPECT_GE(m.x, 10.0f);
      EXPECT_LE(m.x, 90.0f);
      if (k > 0) EXPECT_GE(m.x, g.calc_reflections[k - 1].x);
    }
    // The first: (0 0 1) at d = 5 ((1 0 0) and (0 1 0) are absent by the n and b glides).
    EXPECT_NEAR(d_of(g.calc_reflections[0].x), 5, 1e-3);
    EXPECT_EQ(std::string(g.calc_reflections[0].label.trimmed()), " 0 0 1");
    EXPECT_EQ(std::string(g.calc_reflections[0].label.trimmed()).front(), ' ');
    // Y: profile 1 at the point just below the marker.
    const float x = g.calc_reflections[0].x;
    EXPECT_FLOAT_EQ(g.calc_reflections[0].y, 100 + std::floor((x - 10) / 0.1f + 1e-4f));
    EXPECT_EQ(gui::get_state(156, 1437), gui::field_state::disabled);
    EXPECT_EQ(gui::get_state(156, 1438), gui::field_state::enabled);
    EXPECT_EQ(gui::get_state(156, 1441), gui::field_state::disabled);
    EXPECT_EQ(gui::get_state(156, 1426), gui::field_state::enabled);
    EXPECT_EQ(gui::get_state(156, 1431), gui::field_state::disabled);
    EXPECT_EQ(gui::get_state(156, 1423), gui::field_state::disabled);
  });
  // Stop: the fields editable again; Close: back to single mode.
  s.button(156, 1438).then([] { EXPECT_EQ(gui::get_state(156, 1423), gui::field_state::enabled); });
  s.button(156, 2);
  s.then([] {
    EXPECT_EQ(g.hklgen_open, 0);
    EXPECT_FALSE(gui::dialog_loaded(156));
    EXPECT_EQ(std::string(g.plot_mode.trimmed()), "single");
  });
  run_to_exit(s);
}

// Markers sharing a pixel column are drawn as the one reaching highest: the
// window's pixels are those of every marker line drawn one by one. Piles of
// markers in a few columns, equal heights, markers on column edges, below the
// window's bottom (lines going down), above its top and beside the window.
TEST_F(hkl_gen, markers_drawn_once_a_column_leave_the_same_pixels) {
  ready();
  std::mt19937 gen(97);
  std::uniform_real_distribution<float> x(5, 95), y(40, 890);
  g.calc_reflections.clear();
  // The first marker is the only one of its column reaching the top.
  g.calc_reflections.push_back({70.0f, 5000.0f, {}});
  g.calc_reflections.push_back({70.0f, 200.0f, {}});
  for (int k = 0; k < 4000; ++k) g.calc_reflections.push_back({x(gen), k % 7 == 0 ? 300.0f : y(gen), {}});
  for (int k = 0; k < 200; ++k) g.calc_reflections.push_back({50.0f + 0.0001f * static_cast<float>(k % 5), y(gen), {}});
  for (const float at : {10.0f, 90.0f, 30.0f, 30.0f, -5000.0f, 5000.0f})
    for (const float h : {50.0f, 99.0f, 100.0f, 100.5f, 2000.0f, 1e9f}) g.calc_reflections.push_back({at, h, {}});
  g.calc_num_reflections = static_cast<int>(g.calc_reflections.size()) - 3;  // the last three not shown
  const float xmin = 10, xmax = 90, ymin = 100, ymax = 900;
  namespace draw = kit::draw;
  auto blank = [] {
    draw::select(draw::window(0));
    draw::clear(draw::colour_of(255, 255, 255));
  };
  blank();
  plot_hklgen_refle(xmin, xmax, ymin, ymax);
  const draw::image merged = draw::pixels(draw::window(0));
  const std::size_t drawn = draw::recorded(draw::window(0)).lines_of(draw::colour_of(0, 128, 0)).size();
  blank();
  draw::area(g.plot_area[0], g.plot_area[1], g.plot_area[2], g.plot_area[3]);
  draw::units(xmin, ymin, xmax, ymax);
  draw::clip(true);
  draw::colour(draw::colour_of(0, 128, 0));
  draw::pen(1);
  for (int k = 0; k < g.calc_num_reflections; ++k)
    draw::line({g.calc_reflections[k].x, ymin}, {g.calc_reflections[k].x, g.calc_reflections[k].y});
  draw::clip(false);
  const draw::image each = draw::pixels(draw::window(0));
  ASSERT_EQ(merged.width, each.width);
  ASSERT_EQ(merged.height, each.height);
  int differ = 0, green = 0;
  for (std::size_t i = 0; i < each.pixels.size(); ++i) {
    differ += merged.pixels[i] != each.pixels[i];
    green += each.pixels[i] == static_cast<std::uint32_t>(draw::colour_of(0, 128, 0));
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(green, 10000);
  EXPECT_LT(drawn, 1500u);  // of 4235 markers shown
  // A hard copy is drawn as lines, not pixels: every marker is kept on it.
  ASSERT_TRUE(kit::hardcopy::begin(kit::hardcopy::driver::svg, "markers.svg"));
  plot_hklgen_refle(xmin, xmax, ymin, ymax);
  EXPECT_EQ(draw::recorded(draw::selected()).lines_of(draw::colour_of(0, 128, 0)).size(),
            static_cast<std::size_t>(g.calc_num_reflections));
  kit::hardcopy::cancel();
  // A single marker is drawn too.
  g.calc_num_reflections = 1;
  auto green_lines = [] { return draw::recorded(draw::window(0)).lines_of(draw::colour_of(0, 128, 0)).size(); };
  const std::size_t before = green_lines();
  plot_hklgen_refle(xmin, xmax, ymin, ymax);
  EXPECT_EQ(green_lines(), before + 1);
}

TEST_F(hkl_gen, a_cubic_cell_on_its_slider) {
  script s;
  ready();
  s.command(40154).type(157, 1424, "F d -3 m").button(157, 1);
  s.then([] {
    EXPECT_EQ(std::string(g.crystal_system.trimmed()), "Cubic");
    EXPECT_EQ(gui::get_state(156, 1425), gui::field_state::disabled);
  });
  s.type(156, 1423, "5.4309").button(156, 1437);
  int before = 0;
  s.then([&before] {
    before = g.calc_num_reflections;
    // Si: (1 1 1) at 28.44 degrees.
    EXPECT_NEAR(g.calc_reflections[0].x, 28.44, 0.02);
    EXPECT_EQ(std::string(g.calc_reflections[0].label.trimmed()), " 1 1 1");
    EXPECT_EQ(gui::get_state(156, 1428), gui::field_state::disabled);   // only a's slider
  });
  s.slide(156, 1426, 100);
  s.then([&before] {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(hklgen.hkl_cell[k], 5.4309 * 1.5, 1e-4) << k;
    EXPECT_NEAR(gui::get_real(156, 1427).value_or(0), 5.4309 * 1.5, 1e-4);
    EXPECT_EQ(gui::get_bar(156, 1430), 100);
    EXPECT_GT(g.calc_num_reflections, before);
    EXPECT_NEAR(g.calc_reflections[0].x, 2 * std::asin(1.5406 * std::sqrt(3.0) / (2 * 5.4309 * 1.5)) * 180 / M_PI, 0.01);
  });
  // Fine: +100 is +1 %.
  s.check(156, 1507, true).then([] {
    EXPECT_EQ(hklgen.slider_divisor[0], 10000.0f);
    EXPECT_EQ(gui::get_text(156, 1513), "-1%");
    EXPECT_EQ(gui::get_bar(156, 1426), 0);
  });
  s.slide(156, 1426, 100).then([] {
    EXPECT_NEAR(hklgen.hkl_cell[0], 5.4309 * 1.5 * 1.01, 1e-3);
    EXPECT_EQ(gui::get_state(156, 1434), gui::field_state::disabled);   // beta's slider
    EXPECT_EQ(gui::get_state(156, 1511), gui::field_state::disabled);   // and its Fine box
  });
  // Stop, then Start again: the sliders back at 0 on the cell reached; the
  // coarse slider ends at -100 (-50 %).
  s.button(156, 1438).then([] { EXPECT_EQ(gui::get_state(156, 1432), gui::field_state::disabled); });
  s.button(156, 1437).then([] {
    EXPECT_EQ(gui::get_bar(156, 1426), 0);
    EXPECT_EQ(gui::get_bar(156, 1430), 0);
  });
  s.check(156, 1507, false);
  s.slide(156, 1426, -150).then([] {
    EXPECT_EQ(gui::get_bar(156, 1426), -100);
    EXPECT_NEAR(hklgen.hkl_cell[2], 5.4309 * 1.5 * 1.01 * 0.5, 1e-3);
  });
  s.button(156, 2);
  run_to_exit(s);
}

TEST_F(hkl_gen, fine_on_gamma_and_refusals) {
  script s;
  ready();
  s.command(40154).type(157, 1424, "P -1").button(157, 1);
  s.button(156, 1437);
  s.check(156, 1512, true).then([] {
    EXPECT_EQ(hklgen.slider_divisor[5], 2000.0f);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(hklgen.slider_divisor[k], 200.0f) << k;
    EXPECT_EQ(gui::get_text(156, 1524), "+5%");
  });
  s.button(156, 1438);
  // A symbol that names no group keeps the old one.
  s.button(156, 1441).type(157, 1424, "Q 9 z").button(157, 1).answer(1, "Bad SPGR, unknow CrystalSys");
  s.then([] {
    EXPECT_EQ(std::string(g.hkl_spacegroup.trimmed()), "P -1");
    EXPECT_EQ(std::string(g.crystal_system.trimmed()), "Triclinic");
  });
  s.button(156, 1441).type(157, 1424, "").button(157, 1).answer(1, "Empty SPGR field");
  s.button(156, 1441).button(157, 2);
  // Window limits from 0, a negative cell: the markers stay.
  int n = 0;
  s.then([&n] {
    n = g.calc_num_reflections;
    win_xmin = 0;
  });
  s.button(156, 1437).answer(1, "Bad window limits");
  s.then([&n] {
    EXPECT_EQ(g.calc_num_reflections, n);
    win_xmin = 10;
  });
  s.type(156, 1423, "-5").button(156, 1437).answer(1, "Wrong cell parameters");
  s.type(156, 1423, "5").button(156, 2);
  // A wavelength of 0 is refused.
  s.command(40154).type(157, 1421, "0").button(157, 1).answer(1, "Bad wavelength");
  run_to_exit(s);
}

TEST_F(hkl_gen, other_x_spaces) {
  {
    script s;
    ready("TOF");
    g.bas[0].conv_coef = {0, 0, 0};
    s.command(40154)
        .then([] { EXPECT_EQ(gui::get_state(157, 1421), gui::field_state::disabled); })
        .button(157, 1)
        .answer(1, "Error: if dtt2=0 then dtt1 must be > 0");
    s.then([] { EXPECT_EQ(g.hklgen_open, 0); });
    // TOF with DTT1 5000: d = t / 5000 over 5000..20000 us: d 1..4.
    s.then([] {
      win_xmin = 5000;
      win_xmax = 20000;
    });
    s.command(40154).type(157, 1422, "5000").button(157, 1).button(156, 1437);
    s.then([] {
      ASSERT_GT(g.calc_num_reflections, 0);
      for (int k = 0; k < g.calc_num_reflections; ++k) {
        EXPECT_GE(g.calc_reflections[k].x, 5000 - 0.5f);
        EXPECT_LE(g.calc_reflections[k].x, 20000 + 0.5f);
      }
    });
    run_to_exit(s);
  }
  {
    script s;
    ready("d-space");
    win_xmin = 1;
    win_xmax = 4;
    s.command(40154).button(157, 1).button(156, 1437);
    s.then([] {
      ASSERT_GT(g.calc_num_reflections, 0);
      // By increasing s: d decreasing, from (1 0 1) at 5 / sqrt 2.
      EXPECT_NEAR(g.calc_reflections.front().x, 5 / std::sqrt(2.0), 1e-4);
      for (const hkl_marker& m : g.calc_reflections) {
        EXPECT_GE(m.x, 1 - 1e-5f);
        EXPECT_LE(m.x, 4 + 1e-5f);
      }
    });
    run_to_exit(s);
  }
  {
    script s;
    ready("mono");
    s.command(40154).answer(1, "xspace not permitted for this operation");
    run_to_exit(s);
  }
}

}  // namespace
