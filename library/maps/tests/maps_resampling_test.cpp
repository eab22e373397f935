// Map statistics, the extended map and sections.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "maps/maps_calculations.h"
#include "maps_test_maps.h"

namespace {

// rho(i, j, k) = 100 i + 10 j + k: every value tells its grid point.
test_map labelled(int nx, int ny, int nz) {
  // The label reads as digits while ny and nz stay below 10: point (2, 3, 1) holds 231. A swapped
  // axis or a shifted index therefore shows directly in the failing value.
  test_map m(nx, ny, nz);
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) m(i, j, k) = static_cast<float>(100 * i + 10 * j + k);
  return m;
}

TEST(StatisticMap, ConstantSmallUnitsAndEmpty) {
  struct {
    // Eight values fill the 2 x 2 x 2 grid. For 1 to 8 the mean square deviation is 42 / 8 = 5.25
    // and sigma 2.2913; dividing by 7 would give 2.4495.
    std::vector<float> values;
    float max, min, mean, sigma;
  } cases[] = {
      {std::vector<float>(8, 2.5f), 2.5f, 2.5f, 2.5f, 0.0f},
      {std::vector<float>(8, 0.1f), 0.1f, 0.1f, 0.1f, 0.0f},
      {{0, 0, 0, 0, 0.01f, 0.01f, 0.01f, 0.01f}, 0.01f, 0.0f, 0.005f, 0.005f},  // sigma no longer 0
      {{1, 2, 3, 4, 5, 6, 7, 8}, 8.0f, 1.0f, 4.5f, 2.2912878f},                 // population, not n - 1
      {{-3e-3f, 1e-3f, 1e-3f, 1e-3f, 1e-3f, 1e-3f, 1e-3f, -3e-3f}, 1e-3f, -3e-3f, 0.0f, 1.7320508e-3f},
  };
  for (const auto& cs : cases) {
    // The starting values match no expected result, so an output left unset is noticed.
    float mx = -1, mn = -1, av = -1, sg = -1;
    statistic_map(density_grid(cs.values.data(), 2, 2, 2), mx, mn, av, sg);
    EXPECT_FALSE(err_maps);
    EXPECT_FLOAT_EQ(mx, cs.max);
    EXPECT_FLOAT_EQ(mn, cs.min);
    // The absolute part of the tolerance is needed for the last case, whose mean is 0.
    EXPECT_NEAR(av, cs.mean, 1e-7f + 1e-6f * std::fabs(cs.mean));
    EXPECT_NEAR(sg, cs.sigma, 1e-6f * cs.sigma + 1e-9f);
  }
  std::vector<float> none;
  // Each axis is zero in turn. The vector has no elements, so the refusal has to come before any
  // value is read.
  for (const auto& ext : {std::array<int, 3>{0, 2, 2}, std::array<int, 3>{2, 0, 2}, std::array<int, 3>{2, 2, 0}}) {
    // Four different values show that no output is touched or exchanged when the map is refused.
    float mx = 11, mn = 12, av = 13, sg = 14;
    statistic_map(density_grid(none.data(), ext[0], ext[1], ext[2]), mx, mn, av, sg);
    EXPECT_TRUE(err_maps);
    EXPECT_EQ(err_maps_message.trimmed(), "Some dimension on Rho is zero");
    EXPECT_EQ(mx, 11);
    EXPECT_EQ(mn, 12);
    EXPECT_EQ(av, 13);
    EXPECT_EQ(sg, 14);
  }
  std::vector<float> one{3.0f};
  // Left without values because the call sets them; this also shows that a good call after a
  // refused one resets the error.
  float mx, mn, av, sg;
  statistic_map(density_grid(one.data(), 1, 1, 1), mx, mn, av, sg);  // clears the error state
  EXPECT_FALSE(err_maps);
  EXPECT_EQ(sg, 0.0f);
}

TEST(LoadExtendedMap, WholeCellRepeatsTheFirstPlane) {
  const test_map m = labelled(3, 4, 5);
  // One plane more than the grid on each axis: 3 x 4 x 5 needs 4 x 5 x 6.
  std::vector<float> out(4 * 5 * 6, -1.0f);
  grid_view<float> e(out.data(), 4, 5, 6);
  // Limits within 0.00005 of 0 and 1 must count as the whole cell, which copies values without
  // interpolation. Interpolating from x = 0.00005 would move 0.00015 of a step and add about 0.015
  // to the label, which the exact comparison would show.
  load_extendedmap(m.grid(), {3, 4, 5}, {0.00005f, 1.0f, 0.0f, 0.99995f, -0.00005f, 1.0f}, e);
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= 5; ++j)
      for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(e(i, j, k), 100 * (i == 4 ? 1 : i) + 10 * (j == 5 ? 1 : j) + (k == 6 ? 1 : k)) << i << j << k;
}

TEST(LoadExtendedMap, BoxResampledTrilinearly) {
  // Along x with nx = 4 only (y and z run over the whole cell and fall on nodes).
  test_map m = labelled(4, 3, 3);
  struct {
    float start, end;
    // Five points make four intervals, so limits 0.25 to 0.75 step by 0.125. For falling limits
    // the end is raised by 1: 0.75 to 1.25, and the points from 1.0 on wrap to 0, 0.125 and 0.25.
    std::array<float, 5> x;  // the five points along x
  } cases[] = {
      {0.25f, 0.75f, {0.25f, 0.375f, 0.5f, 0.625f, 0.75f}},
      {0.75f, 0.25f, {0.75f, 0.875f, 0.0f, 0.125f, 0.25f}},  // falling limits run upwards and wrap
      {-0.25f, 0.25f, {0.75f, 0.875f, 0.0f, 0.125f, 0.25f}},
      {1.25f, 1.75f, {0.25f, 0.375f, 0.5f, 0.625f, 0.75f}},
  };
  auto along_x = [&](float x, int j, int k) {  // periodic linear interpolation of the labels along x
    // For x = 0.375 the position is 1.5 steps, so lo is 1, t is 0.5 and the nodes are 2 and 3. The
    // remainder needs x at or above 0, which is why the cases list wrapped positions.
    const float g = x * 4;
    const int lo = static_cast<int>(std::floor(g));
    const float t = g - static_cast<float>(lo);
    const int a = lo % 4 + 1, b = (lo + 1) % 4 + 1;
    return (1 - t) * m(a, j, k) + t * m(b, j, k);
  };
  for (const auto& cs : cases) {
    std::vector<float> out(5 * 4 * 4, -1.0f);
    grid_view<float> e(out.data(), 5, 4, 4);
    load_extendedmap(m.grid(), {4, 3, 3}, {cs.start, cs.end, 0.0f, 1.0f, 0.0f, 1.0f}, e);
    for (int i = 1; i <= 5; ++i)
      for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 4; ++j) {
          // The fourth point on y and z is the repeated first plane.
          const int jj = j == 4 ? 1 : j, kk = k == 4 ? 1 : k;
          EXPECT_NEAR(e(i, j, k), along_x(cs.x[static_cast<std::size_t>(i - 1)], jj, kk), 2e-3f)
              << cs.start << " i " << i << " j " << j << " k " << k;
        }
  }
  // The point at 0.375 is the mean of nodes 2 and 3.
  std::vector<float> out(5 * 4 * 4);
  load_extendedmap(m.grid(), {4, 3, 3}, {0.25f, 0.75f, 0.0f, 1.0f, 0.0f, 1.0f}, grid_view<float>(out.data(), 5, 4, 4));
  EXPECT_FLOAT_EQ(grid_view<float>(out.data(), 5, 4, 4)(2, 1, 1), 0.5f * (m(2, 1, 1) + m(3, 1, 1)));
}

TEST(LoadExtendedMap, RefusedInputsLeaveTheOutput) {
  const test_map m = labelled(4, 4, 4);
  struct {
    // Each row breaks one rule: limits must be numbers and stay within -1 to 2, the grid must be
    // positive and no larger than the map, and the output needs one point more than the grid on
    // each axis.
    std::array<int, 3> grid;
    std::array<float, 6> limits;
    int ext;
  } cases[] = {
      {{4, 4, 4}, {-1.5f, 0.5f, 0, 1, 0, 1}, 5},
      {{4, 4, 4}, {0, 2.5f, 0, 1, 0, 1}, 5},
      {{4, 4, 4}, {0, 1, 0, 1, 0, NAN}, 5},
      {{4, 4, 4}, {0, 1, 1.5f, 0.5f, 0, 1}, 5},  // falling: runs from 1.5 up to 2.5
      {{5, 4, 4}, {0, 1, 0, 1, 0, 1}, 6},  // larger than rho
      {{0, 4, 4}, {0, 1, 0, 1, 0, 1}, 5},
      {{4, 4, 4}, {0, 1, 0, 1, 0, 1}, 4},  // no room for the extra plane
  };
  for (const auto& cs : cases) {
    std::vector<float> out(static_cast<std::size_t>(cs.ext * cs.ext * cs.ext), -1.0f);
    load_extendedmap(m.grid(), cs.grid, cs.limits, grid_view<float>(out.data(), cs.ext, cs.ext, cs.ext));
    // The values must be untouched, so all checks have to precede the first write.
    for (float v : out) ASSERT_EQ(v, -1.0f);
  }
  // The ends of the accepted range still interpolate.
  std::vector<float> out(125, -1.0f);
  // The limits -1 and 2 themselves are accepted; only values beyond them are refused.
  load_extendedmap(m.grid(), {4, 4, 4}, {-1.0f, 2.0f, 0, 1, 0, 1}, grid_view<float>(out.data(), 5, 5, 5));
  EXPECT_NE(out[0], -1.0f);
}

TEST(LoadSection, PlanesAxesAndIndices) {
  const test_map m = labelled(4, 5, 6);
  struct {
    int plane, index;
    // An index of 0 or one past the last plane gives plane 1. Plane code 1 fixes z out of 6, code
    // 2 fixes x out of 4 and code 3 fixes y out of 5, so 7, 5 and 6 are the indices just past the
    // end.
    int p;  // the grid plane taken
  } cases[] = {{1, 3, 3}, {1, 0, 1}, {1, 7, 1}, {1, 6, 6}, {2, 2, 2}, {2, 5, 1}, {3, 4, 4}, {3, 0, 1}, {3, 6, 1}};
  for (const auto& cs : cases) {
    // Limits on the nodes: a from 0 to (na - 1)/n over na = n points.
    const int na = cs.plane == 1 ? 4 : cs.plane == 2 ? 5 : 6;
    // The two section axes follow in cyclic order: x and y, then y and z, then z and x.
    const int nb = cs.plane == 1 ? 5 : cs.plane == 2 ? 6 : 4;
    matrix<float> s(na, nb, -1.0f);
    // Limits are given as a0, b0, a1, b1. For 4 points the end is 0.75, so the step is 0.25 and
    // each point falls on a node.
    load_section(m.grid(), {4, 5, 6}, cs.plane, cs.index,
                 {0.0f, 0.0f, static_cast<float>(na - 1) / na, static_cast<float>(nb - 1) / nb}, {na, nb}, s.view());
    for (int i = 1; i <= na; ++i)
      for (int j = 1; j <= nb; ++j) {
        // For code 3 the first section index runs along z and the second along x, hence the
        // swapped i and j.
        const float want = cs.plane == 1 ? m(i, j, cs.p) : cs.plane == 2 ? m(cs.p, i, j) : m(j, cs.p, i);
        EXPECT_NEAR(s(i, j), want, 1e-3f) << "plane " << cs.plane << " index " << cs.index << " " << i << "," << j;
      }
  }
}

TEST(LoadSection, BilinearBetweenNodesAndWrapped) {
  const test_map m = labelled(4, 4, 3);
  matrix<float> s(3, 3, -1.0f);
  // a from 0.125 to 1.125 (wraps to 0.125), b from 0.875 to 0.375.
  load_section(m.grid(), {4, 4, 3}, 1, 2, {0.125f, 0.875f, 1.125f, 0.375f}, {3, 3}, s.view());
  auto bilinear = [&](float a, float b) {
    // For b = 0.875 the position is 3.5, so the nodes are 3 and 4 steps out; the remainder turns 4
    // into index 1, the wrap across the cell face.
    const int ia = static_cast<int>(std::floor(a * 4)), ib = static_cast<int>(std::floor(b * 4));
    const float sa = a * 4 - ia, sb = b * 4 - ib;
    auto v = [&](int x, int y) { return m(x % 4 + 1, y % 4 + 1, 2); };
    return (1 - sa) * (1 - sb) * v(ia, ib) + sa * (1 - sb) * v(ia + 1, ib) + (1 - sa) * sb * v(ia, ib + 1) +
           sa * sb * v(ia + 1, ib + 1);
  };
  // Three points over a range of 1 step by 0.5, and the last a of 1.125 is written wrapped as
  // 0.125. The b values fall by 0.25, since a section may run downwards.
  const float as[3] = {0.125f, 0.625f, 0.125f}, bs[3] = {0.875f, 0.625f, 0.375f};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(s(i, j), bilinear(as[i - 1], bs[j - 1]), 2e-3f) << i << "," << j;
}

TEST(LoadSection, OtherPlaneCodesAndRefusals) {
  const test_map m = labelled(4, 4, 4);
  matrix<float> big(5, 6, -1.0f);
  // An unknown plane code is not refused like the inputs below: the whole output is zeroed.
  load_section(m.grid(), {4, 4, 4}, 4, 1, {0, 0, 0.5f, 0.5f}, {3, 3}, big.view());
  for (float v : big.a) EXPECT_EQ(v, 0.0f);  // zeroed, no axes
  load_section(m.grid(), {4, 4, 4}, 1, 1, {0, 0, 0.5f, 0.5f}, {3, 3}, big.view());
  EXPECT_EQ(big(4, 4), 0.0f);  // beyond na x nb: zero
  EXPECT_EQ(big(1, 1), m(1, 1, 1));

  struct {
    int index;
    // In turn: one point along a, one along b, a negative index, a grid larger than the map, and
    // an output short of a row or a column.
    std::array<int, 2> points;
    std::array<int, 3> grid;
    int rows, cols;
  } refused[] = {
      {1, {1, 3}, {4, 4, 4}, 3, 3}, {1, {3, 1}, {4, 4, 4}, 3, 3}, {-1, {3, 3}, {4, 4, 4}, 3, 3},
      {1, {3, 3}, {4, 4, 5}, 3, 3}, {1, {3, 3}, {4, 4, 4}, 2, 3}, {1, {3, 3}, {4, 4, 4}, 3, 2},
  };
  for (const auto& cs : refused) {
    matrix<float> s(cs.rows, cs.cols, -1.0f);
    load_section(m.grid(), cs.grid, 1, cs.index, {0, 0, 0.5f, 0.5f}, cs.points, s.view());
    // The -1 values remain, so the refusal comes before the output is zeroed.
    for (float v : s.a) EXPECT_EQ(v, -1.0f);
  }
}

}  // namespace
