// Sections of the map: frames, the oblique section and the read-out, on small
// analytic maps whose values are known at every point.
#include <cmath>

#include "dunsolo_test_util.h"
#include "map_workbench/dunsolo_sections.h"

using namespace dunsolo_test;
using dunsolo::job;
using dunsolo::maps;
using dunsolo::plot;

namespace {

class sections : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_job();
    dunsolo::init_var_graf();
  }
  // A map of n^3 points with rho = f(i, j, k) (from 1) on the given cell.
  template <class F>
  void make_map(int n, const vec3f& len, const vec3f& ang, F f) {
    set_crystal_cell(len, ang, job.job_cell);
    maps.ngrid = {n, n, n};
    maps.rho.assign(static_cast<std::size_t>(n) * n * n, 0.0f);
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
          maps.rho[static_cast<std::size_t>((i - 1) + n * (j - 1) + n * n * (k - 1))] = f(i, j, k);
  }
  float sec(int a, int b) const {
    return plot.section[static_cast<std::size_t>((a - 1) + plot.section_h * (b - 1))];
  }
};

}  // namespace

TEST_F(sections, frames_between_fractional_and_cartesian) {
  set_crystal_cell({10, 10, 10}, {90, 90, 90}, job.job_cell);
  float X, Y, Z;
  dunsolo::frac2orth(0.5f, 0, 0, X, Y, Z);
  EXPECT_FLOAT_EQ(X, 5);
  EXPECT_EQ(Y, 0);
  EXPECT_EQ(Z, 0);
  dunsolo::frac2orth(0.000004f, 0.25f, 1, X, Y, Z);  // 0.00004 A is 0
  EXPECT_EQ(X, 0);
  EXPECT_FLOAT_EQ(Y, 2.5f);
  // Hexagonal: there and back.
  set_crystal_cell({4.913f, 4.913f, 5.405f}, {90, 90, 120}, job.job_cell);
  float x, y, z;
  dunsolo::frac2orth(0.3f, 0.7f, 0.2f, X, Y, Z);
  EXPECT_NEAR(std::hypot(X, Y), 4.913f * std::sqrt(0.09f + 0.49f - 0.21f), 1e-4f);
  dunsolo::orth2frac(X, Y, Z, x, y, z);
  EXPECT_NEAR(x, 0.3f, 1e-5f);
  EXPECT_NEAR(y, 0.7f, 1e-5f);
  EXPECT_NEAR(z, 0.2f, 1e-5f);
}

// On a square cell the Cartesian grid at half the map's spacing reproduces
// the map at its points and the bilinear mean between them; the section adds.
TEST_F(sections, oblique_section_samples_and_adds_layers) {
  make_map(20, {10, 10, 10}, {90, 90, 90}, [](int i, int j, int k) { return float(i + 100 * j + 10000 * k); });
  plot.view_dir = 1;
  plot.sec_min = {0, 0, 0};
  plot.sec_step = {0.05f, 0.05f, 0.05f};
  plot.sec_cart = {0, 0.25f, 10, 0, 0.25f, 10};
  int mh = 0, mv = 0;
  plot.section.assign(41 * 41, 0.0f);
  dunsolo::carga_seccion_rec(1, mh, mv);
  EXPECT_EQ(mh, 41);
  EXPECT_EQ(mv, 41);
  EXPECT_FLOAT_EQ(sec(1, 1), 1 + 100 + 10000);
  EXPECT_FLOAT_EQ(sec(3, 5), 2 + 300 + 10000);
  EXPECT_FLOAT_EQ(sec(2, 1), 1.5f + 100 + 10000);
  // x = 10 A is the cell's edge again.
  EXPECT_FLOAT_EQ(sec(41, 1), 1 + 100 + 10000);
  dunsolo::carga_seccion_rec(2, mh, mv);
  EXPECT_FLOAT_EQ(sec(3, 5), 2 * (2 + 300) + 10000 + 20000);
  // Layer n + 1 is layer 1.
  plot.section.assign(41 * 41, 0.0f);
  dunsolo::carga_seccion_rec(21, mh, mv);
  EXPECT_FLOAT_EQ(sec(3, 5), 2 + 300 + 10000);
  // A point at fractional -0.25 is sampled at 0.75.
  plot.sec_cart = {-2.5f, 0.25f, 7.5f, 0, 0.25f, 10};
  plot.section.assign(41 * 41, 0.0f);
  dunsolo::carga_seccion_rec(1, mh, mv);
  EXPECT_FLOAT_EQ(sec(1, 1), 16 + 100 + 10000);
  // Views 2 and 3 take their axes in turn: (y, z | x) and (z, x | y).
  plot.sec_cart = {0, 0.25f, 10, 0, 0.25f, 10};
  for (int view : {2, 3}) {
    plot.view_dir = view;
    plot.section.assign(41 * 41, 0.0f);
    dunsolo::carga_seccion_rec(4, mh, mv);
    const float want = view == 2 ? 4 + 100 * 2 + 10000 * 3 : 3 + 100 * 4 + 10000 * 2;
    EXPECT_NEAR(sec(3, 5), want, 5e-6f * want) << view;  // single precision through the Cartesian frame
  }
}

// Limits along the normal are honoured: a layer between grid planes is the
// mean of the two planes around it (the grid's own layers otherwise).
TEST_F(sections, oblique_layers_between_grid_planes) {
  make_map(8, {8, 8, 8}, {90, 90, 90}, [](int, int, int k) { return float(k); });
  plot.view_dir = 1;
  plot.sec_min = {0, 0, 0.0625f};
  plot.sec_step = {0.125f, 0.125f, 0.125f};
  plot.sec_cart = {0, 0.5f, 8, 0, 0.5f, 8};
  plot.section.assign(17 * 17, 0.0f);
  int mh, mv;
  dunsolo::carga_seccion_rec(1, mh, mv);
  EXPECT_FLOAT_EQ(sec(5, 5), 1.5f);
  plot.section.assign(17 * 17, 0.0f);
  dunsolo::carga_seccion_rec(8, mh, mv);  // between plane 8 and plane 1
  EXPECT_FLOAT_EQ(sec(5, 5), 4.5f);
}

TEST_F(sections, the_pointer_reads_the_section_on_show) {
  make_map(4, {4, 4, 4}, {90, 90, 90}, [](int i, int j, int) { return float(i + 10 * j); });
  plot.view_dir = 1;
  plot.sec_min = {0, 0, 0};
  plot.sec_step = {0.25f, 0.25f, 0.25f};
  plot.section_h = plot.section_v = 5;
  plot.section.assign(25, 0.0f);
  for (int b = 1; b <= 5; ++b)
    for (int a = 1; a <= 5; ++a) plot.section[static_cast<std::size_t>((a - 1) + 5 * (b - 1))] = float(a + 10 * b);
  float v = -1;
  dunsolo::calc_point_val(0.25f, 0.5f, v);  // grid point (2, 3)
  EXPECT_FLOAT_EQ(v, 32);
  dunsolo::calc_point_val(0.125f, 0.125f, v);  // the mean of four
  EXPECT_FLOAT_EQ(v, (11 + 12 + 21 + 22) / 4.0f);
  dunsolo::calc_point_val(1.0f, 1.0f, v);  // the far corner
  EXPECT_FLOAT_EQ(v, 55);
  // Oblique: the Cartesian grid.
  maps.oblique_view = {1, 0, 0};
  plot.sec_cart = {0, 0.5f, 4, 0, 0.5f, 4};
  plot.section_h = plot.section_v = 9;
  plot.section.assign(81, 0.0f);
  for (int b = 1; b <= 9; ++b)
    for (int a = 1; a <= 9; ++a) plot.section[static_cast<std::size_t>((a - 1) + 9 * (b - 1))] = float(a + 10 * b);
  dunsolo::calc_point_val(1.0f, 0.5f, v);
  EXPECT_FLOAT_EQ(v, 3 + 20);
  // An oriented plane: its 50 by 50 grid over the box.
  plot.plane_on = 1;
  plot.plane_box = {0, 49, 0, 98};
  plot.section_h = plot.section_v = 50;
  plot.section.assign(2500, 0.0f);
  for (int b = 1; b <= 50; ++b)
    for (int a = 1; a <= 50; ++a) plot.section[static_cast<std::size_t>((a - 1) + 50 * (b - 1))] = float(a + 100 * b);
  dunsolo::calc_point_val(10.0f, 20.0f, v);  // (11, 11)
  EXPECT_FLOAT_EQ(v, 11 + 1100);
}
