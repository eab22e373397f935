// Contour levels and lines of a section, checked on analytic sections whose
// level lines are known: a plane (straight lines) and a cone (circles).
#include <cmath>

#include "dunsolo_test_util.h"
#include "kit/draw/chart.h"
#include "kit/draw/draw.h"
#include "map_workbench/dunsolo_contours.h"

using namespace dunsolo_test;
using dunsolo::maps;
using dunsolo::plot;
namespace draw = kit::draw;

namespace {

class contours : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_job();
    dunsolo::init_var_graf();
    dunsolo::init_graf();
  }
  // A section of n x n points over (0, 1) x (0, 1): z = f(u, v).
  template <class F>
  void make_section(int n, F f) {
    plot.view_dir = 1;
    plot.sec_min = {0, 0, 0};
    plot.sec_max = {1, 1, 1};
    plot.section_h = plot.section_v = n;
    plot.section.assign(static_cast<std::size_t>(n) * n, 0.0f);
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a)
        plot.section[static_cast<std::size_t>(a + n * b)] = f(float(a) / float(n - 1), float(b) / float(n - 1));
  }
};

}  // namespace

TEST_F(contours, levels_divide_the_range_without_its_ends) {
  const std::vector<float> l = dunsolo::contour_levels(-2, 19, 20);
  ASSERT_EQ(l.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(l[static_cast<std::size_t>(i)], float(i - 1)) << i;
  EXPECT_EQ(dunsolo::contour_levels(0, 10, 1), std::vector<float>{5});

  // The range: the whole map, the user's, or the summed section's.
  maps.rho = {-2, 3, 19, 7};
  plot.section = {100, 200};
  float lo, hi;
  dunsolo::contour_range(lo, hi);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 19);
  plot.levels_user = 1;
  plot.level_range = {1, 2};
  plot.level_range_sig = {3, 4};
  dunsolo::contour_range(lo, hi);
  EXPECT_EQ(lo, 1);
  plot.levels_sigma = 1;
  dunsolo::contour_range(lo, hi);
  EXPECT_EQ(hi, 4);
  plot.sum_on = 1;
  dunsolo::contour_range(lo, hi);
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(hi, 200);
  dunsolo::init_var_graf();  // a reset clears the user's range
  dunsolo::contour_range(lo, hi);
  EXPECT_EQ(lo, -2);
}

// On the plane z = u the level z = c is the line u = c; on the cone z = r the
// level c is the circle of radius c: every drawn point lies on it.
TEST_F(contours, lines_cross_where_the_levels_are) {
  const int bmp = draw::bitmap_create(600, 600);
  ASSERT_TRUE(draw::select(draw::bitmap(bmp)));
  maps.rho = {0, 1};  // the range 0..1: levels 0.25, 0.5, 0.75
  plot.nlevels = 3;
  make_section(21, [](float u, float) { return u; });
  dunsolo::draw_contour_lines();
  const draw::display_list& list = draw::recorded(draw::bitmap(bmp));
  int lines = 0;
  for (int i = 0; i < 3; ++i) {
    const draw::rgb c = draw::palette(plot.level_style[static_cast<std::size_t>(i)].colour);
    const auto prims = list.lines_of(c);
    ASSERT_FALSE(prims.empty()) << i;
    for (const draw::primitive* p : prims)
      for (const draw::point& q : p->user) {
        EXPECT_NEAR(q.x, 0.25 * (i + 1), 1e-6) << i;
        ++lines;
      }
  }
  EXPECT_GT(lines, 0);
  draw::bitmap_destroy(bmp);

  const int b2 = draw::bitmap_create(600, 600);
  ASSERT_TRUE(draw::select(draw::bitmap(b2)));
  maps.rho = {0, 0.8f};  // levels 0.2, 0.4, 0.6
  make_section(81, [](float u, float v) { return std::hypot(u - 0.5f, v - 0.5f); });
  dunsolo::draw_contour_lines();
  const draw::display_list& l2 = draw::recorded(draw::bitmap(b2));
  for (int i = 0; i < 3; ++i) {
    const draw::rgb c = draw::palette(plot.level_style[static_cast<std::size_t>(i)].colour);
    double worst = 0;
    std::size_t points = 0;
    for (const draw::primitive* p : l2.lines_of(c))
      for (const draw::point& q : p->user) {
        worst = std::max(worst, std::fabs(std::hypot(q.x - 0.5, q.y - 0.5) - 0.2 * (i + 1)));
        ++points;
      }
    EXPECT_GT(points, 8u) << i;
    EXPECT_LT(worst, 2e-3) << i;  // linear interpolation across a grid of 1/80
  }
  draw::bitmap_destroy(b2);
}
