// The peak search: refinement of a peak's position, the visiting order and the
// bands, the holes switch, the symmetry-independent list and its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "maps/maps_calculations.h"
#include "maps_test_maps.h"

namespace {

// Checks the peak search at three depths: the fit of one peak's position on an integer map, the
// list that takes or refuses a candidate, and the whole search over a density map. Tests build a
// periodic map from Gaussians, then either round it to integers for the position fit or pass it
// with a group and a cell to the search. The search takes the wanted count and returns the found
// count in the same variable. A slow, literal version of the search serves as reference for the
// last comparison, which demands identical tables.
space_group group(const char* symbol) {
  space_group g;
  set_spacegroup(symbol, g);
  return g;
}

// Lengths come first, then angles, which default to 90, so three arguments give an orthogonal cell
// where a fractional difference times the edge is a distance.
crystal_cell cell(float a, float b, float c, float alpha = 90, float beta = 90, float gamma = 90) {
  crystal_cell cl;
  set_crystal_cell({{a, b, c}}, {{alpha, beta, gamma}}, cl);
  return cl;
}

// Brings the map to the integer scale the position fit works on: the largest absolute value
// becomes 1000 or -1000. With a top of 4.0 the factor is 250, so 1.0 becomes 250. The map must
// hold a non-zero value, since the top is the divisor.
std::vector<int> scaled(const test_map& m) {
  float top = 0;
  for (float v : m.v) top = std::max(top, std::fabs(v));
  std::vector<int> s(m.v.size());
  for (std::size_t n = 0; n < s.size(); ++n) s[n] = static_cast<int>(std::lround(m.v[n] * (1000.0f / top)));
  return s;
}

// The count is passed by reference, so it holds the wanted number before the call and the found
// number after it.
struct search_result {
  int found;
  matrix<float> table;
};

// Runs the search on a table prefilled with -7, so that a cell the search leaves alone can be told
// from one it sets to zero. At least one column is allocated even when nothing is wanted.
search_result search(const test_map& m, const space_group& g, const crystal_cell& c, int wanted, int rows = 4,
                     std::optional<int> abs_switch = std::nullopt) {
  // The wanted count itself goes into the result unchanged; only the table width is raised to 1.
  search_result r{wanted, matrix<float>(rows, std::max(wanted, 1), -7.0f)};
  search_peaks(m.grid(), g, c, r.found, r.table.view(), abs_switch);
  return r;
}

TEST(PeakPosition, GaussianLocatedBelowTheGridStep) {
  // Centre 0.2, -0.1 and 0.3 steps from grid point (5, 7, 9) of 20 x 30 x 40.
  struct {
    // Offsets are in grid steps from the grid point, expected values are cell fractions: (4 + 0.2)
    // / 20 = 0.21, (6 - 0.1) / 30 = 0.196667 and (8 + 0.3) / 40 = 0.2075.
    std::array<double, 3> offset;
    std::array<float, 3> expected;
  } cases[] = {
      {{0.2, -0.1, 0.3}, {0.21f, 0.196667f, 0.2075f}},
      {{1.2, 0.0, 0.0}, {0.2f, 0.2f, 0.2f}},  // more than one step away: the grid point itself
      {{-0.45, 0.45, -0.3}, {0.1775f, 0.215f, 0.1925f}},
  };
  for (const auto& cs : cases) {
    test_map m(20, 30, 40);
    m.add_gaussian({4 + cs.offset[0], 6 + cs.offset[1], 8 + cs.offset[2]}, 1000.0, {1.1, 0.9, 1.0});
    const std::vector<int> s = scaled(m);
    // Indices start at 1, so point (5, 7, 9) sits 4, 6 and 8 steps from the origin, the same
    // numbers the centre is built from.
    const vec3f x = peak_position(grid_view<const int>(s.data(), 20, 30, 40), 5, 7, 9);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(x[c], cs.expected[c], 1e-4f) << c << " offset " << cs.offset[0];
  }
}

TEST(PeakPosition, OrientedGaussianIsExact) {
  // log of a Gaussian with cross terms is still a quadratic: the fit finds the centre.
  test_map m(24, 24, 24);
  // The centre is in steps from index 1. Its nearest grid point is 10, 12 and 12 steps out, which
  // is the index (11, 13, 13) given to the fit below.
  const double cx = 10.3, cy = 11.6, cz = 12.2;
  for (int k = 1; k <= 24; ++k)
    for (int j = 1; j <= 24; ++j)
      for (int i = 1; i <= 24; ++i) {
        const double u = i - 1 - cx, v = j - 1 - cy, w = k - 1 - cz;
        // The u*v, u*w and v*w terms tilt the Gaussian against the axes. A fit along each axis
        // alone would miss the centre, so this needs the cross terms too.
        const double q = 0.6 * u * u + 0.5 * v * v + 0.7 * w * w + 0.3 * u * v - 0.2 * u * w + 0.25 * v * w;
        m(i, j, k) = static_cast<float>(5.0 * std::exp(-q));
      }
  const std::vector<int> s = scaled(m);
  const vec3f x = peak_position(grid_view<const int>(s.data(), 24, 24, 24), 11, 13, 13);
  // The result is a cell fraction; times 24 it is back in grid steps. The tolerance leaves room
  // for the rounding of the map to integers.
  EXPECT_NEAR(x[0] * 24, cx, 5e-3);
  EXPECT_NEAR(x[1] * 24, cy, 5e-3);
  EXPECT_NEAR(x[2] * 24, cz, 5e-3);
}

TEST(PeakPosition, CoordinatesNearACellFaceSnapToZero) {
  struct {
    double below;  // grid steps below index 1
    // On 20 points, 0.01 steps is a fraction of 0.0005 and snaps to 0 from either side, while 0.03
    // steps is 0.0015 and is kept. Below the face it wraps to 1 - 0.0015 = 0.9985.
    float x;
  } cases[] = {{0.01, 0.0f}, {0.03, 0.9985f}, {-0.01, 0.0f}, {-0.03, 0.0015f}};
  for (const auto& cs : cases) {
    test_map m(20, 20, 20);
    m.add_gaussian({-cs.below, 10, 10}, 1000.0, {1.0, 1.0, 1.0});
    const std::vector<int> s = scaled(m);
    const vec3f x = peak_position(grid_view<const int>(s.data(), 20, 20, 20), 1, 11, 11);
    EXPECT_NEAR(x[0], cs.x, 2e-5f) << cs.below;
    if (cs.x == 0.0f) {
      // The tolerance above would also accept a tiny leftover, so a snapped coordinate is compared
      // with zero exactly.
      EXPECT_EQ(x[0], 0.0f);
    }
  }
}

TEST(PeakPosition, FlatTopStaysOnTheGridPoint) {
  // All values are equal, so the fit has no curvature to work with and must fall back on the grid
  // point: 2/8, 3/8 and 4/8.
  std::vector<int> s(8 * 8 * 8, 50);
  const vec3f x = peak_position(grid_view<const int>(s.data(), 8, 8, 8), 3, 4, 5);
  EXPECT_FLOAT_EQ(x[0], 0.25f);
  EXPECT_FLOAT_EQ(x[1], 0.375f);
  EXPECT_FLOAT_EQ(x[2], 0.5f);
}

TEST(SearchPeaks, FindsSeparatedPeaksHighestBandFirst) {
  // The peaks are added in the order 10, 6, 8 but must come out as 10, 8, 6. At their grid points
  // they scale to about 1000, 822 and 597, which are different bands.
  test_map m(32, 32, 32);
  m.add_gaussian({5.2, 6.1, 7.3}, 10.0, {1, 1, 1});
  m.add_gaussian({20.4, 12.0, 25.8}, 6.0, {1.2, 1, 1});
  m.add_gaussian({14.0, 27.3, 3.1}, 8.0, {1, 1.1, 0.9});
  const auto r = search(m, group("P 1"), cell(8, 8, 8), 5);
  ASSERT_EQ(r.found, 3);
  // Rows 1 to 3 of the table are the fractional coordinates and row 4 is the density; times 32 the
  // coordinates compare with the centres in grid steps.
  EXPECT_NEAR(r.table(1, 1) * 32, 5.2, 5e-3);
  EXPECT_NEAR(r.table(2, 1) * 32, 6.1, 5e-3);
  EXPECT_NEAR(r.table(3, 1) * 32, 7.3, 5e-3);
  EXPECT_NEAR(r.table(1, 2) * 32, 14.0, 5e-3);
  EXPECT_NEAR(r.table(1, 3) * 32, 20.4, 5e-3);
  EXPECT_FLOAT_EQ(r.table(4, 1), m(6, 7, 8));  // the density at the grid point, unscaled
  for (int q = 4; q <= 5; ++q)
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(r.table(row, q), 0.0f);  // zeroed beyond the peaks found
}

TEST(SearchPeaks, OnePeakWantedTakesTheFirstOfTheHighestBand) {
  // Heights 995 and 1000 share the band 991..1000: the one visited first (lower k) wins.
  test_map m(24, 24, 24);
  // The centres lie on grid points, so the scaled heights are 995, 1000 and 980 and the bands
  // follow directly from them.
  m.add_gaussian({15, 15, 3}, 995.0, {1, 1, 1});
  m.add_gaussian({5, 5, 15}, 1000.0, {1, 1, 1});
  m.add_gaussian({10, 10, 1}, 980.0, {1, 1, 1});  // lower band, visited before both
  const auto r = search(m, group("P 1"), cell(10, 10, 10), 1);
  ASSERT_EQ(r.found, 1);
  EXPECT_NEAR(r.table(4, 1), 995.0f, 0.5f);
  EXPECT_NEAR(r.table(3, 1) * 24, 3.0, 1e-3);
  // With room for all three, the order inside the top band is still the visiting order: 995, then
  // 1000, and 980 last from its lower band.
  const auto all = search(m, group("P 1"), cell(10, 10, 10), 3);
  ASSERT_EQ(all.found, 3);
  EXPECT_NEAR(all.table(4, 2), 1000.0f, 0.5f);
  EXPECT_NEAR(all.table(4, 3), 980.0f, 0.5f);
}

TEST(SearchPeaks, EqualAdjacentMaximaGiveOneCandidate) {
  test_map m(10, 10, 10);
  // A point must exceed its neighbour on the lower-index side but may equal the one on the upper
  // side. So (5, 5, 5) passes against (6, 5, 5), and (6, 5, 5) fails against (5, 5, 5). With a
  // strict test on both sides the pair would give no peak at all.
  m(5, 5, 5) = 3.0f;
  m(6, 5, 5) = 3.0f;
  m(5, 5, 6) = 1.0f;
  const auto r = search(m, group("P 1"), cell(10, 10, 10), 4);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.table(4, 1), 3.0f);
  test_map t(10, 10, 10);
  t(5, 5, 5) = 3.0f;
  t(5, 5, 6) = 3.0f;  // equal on the k + 1 side: (5, 5, 5) is visited first and kept
  const auto r2 = search(t, group("P 1"), cell(10, 10, 10), 4);
  ASSERT_EQ(r2.found, 1);
  // Plane 5 is at 4/10 and plane 6 at 5/10, hence the two limits.
  EXPECT_GT(r2.table(3, 1), 0.4f);  // the fit puts it between the two planes
  EXPECT_LT(r2.table(3, 1), 0.5f);
}

TEST(SearchPeaks, HolesOnlyWithTheAbsoluteSwitch) {
  test_map m(20, 20, 20);
  m.add_gaussian({6.3, 8.2, 11.7}, -4.0, {1, 1, 1});
  // An omitted switch and a switch of 0 must act alike: the hole scales to negative values, which
  // lie above no level.
  EXPECT_EQ(search(m, group("P 1"), cell(9, 9, 9), 3).found, 0);
  EXPECT_EQ(search(m, group("P 1"), cell(9, 9, 9), 3, 4, 0).found, 0);
  // Five rows are asked for here so that the row beyond the density can be checked as well.
  const auto r = search(m, group("P 1"), cell(9, 9, 9), 3, 5, 1);
  ASSERT_EQ(r.found, 1);
  // The point lies 0.3, 0.2 and 0.3 steps from the centre, so the exponent is (0.09 + 0.04 + 0.09)
  // / 2 = 0.11. The density keeps its sign although the search ranks the hole by its absolute
  // value.
  EXPECT_NEAR(r.table(4, 1), -4.0f * std::exp(-0.11f), 1e-4f);  // at the grid point (7, 9, 13)
  EXPECT_NEAR(r.table(1, 1) * 20, 6.3, 2e-3);
  EXPECT_EQ(r.table(5, 1), 0.0f);  // the caller's rows are zeroed
}

TEST(SearchPeaks, SymmetryEquivalentMaximaGiveOnePeak) {
  // In P-1, maxima at x and -x: one peak, the higher one's density.
  test_map m(30, 30, 30);
  // On 30 points the inverse of (6.0, 9.3, 12.1) is (24.0, 20.7, 17.9), the centre of the second
  // Gaussian. The inversion thus makes the two one peak, and the visiting order by height decides
  // which density is listed.
  m.add_gaussian({6.0, 9.3, 12.1}, 10.0, {1, 1, 1});
  m.add_gaussian({24.0, 20.7, 17.9}, 9.0, {1, 1, 1});
  const auto r = search(m, group("P -1"), cell(7, 8, 9, 80, 95, 100), 4);
  ASSERT_EQ(r.found, 1);
  EXPECT_NEAR(r.table(4, 1), 10.0f * std::exp(-0.05f), 1e-4f);  // the higher one, at its grid point
}

TEST(SearchPeaks, DegenerateInputsGiveNoPeak) {
  const crystal_cell c = cell(10, 10, 10);
  const space_group p1 = group("P 1");
  test_map zeros(8, 8, 8);
  auto r = search(zeros, p1, c, 3);  // no scale: no division by zero
  EXPECT_EQ(r.found, 0);
  for (float v : r.table.a) EXPECT_EQ(v, 0.0f);

  // With one point along x both x neighbours are the point itself, and no value exceeds itself, so
  // the strict side of the comparison refuses every point.
  test_map thin(1, 12, 12);  // each point is its own neighbour along x
  thin.add_gaussian({0, 5.2, 6.1}, 10, {1, 1, 1});
  EXPECT_EQ(search(thin, p1, c, 3).found, 0);

  test_map one(12, 12, 12);
  one.add_gaussian({5, 5, 5}, 10, {1, 1, 1});
  EXPECT_EQ(search(one, p1, c, 0).found, 0);      // nothing wanted
  EXPECT_EQ(search(one, p1, c, 3, 3).found, 0);   // no density row
  // The same map with four rows does give its peak, so the zeros above come from the arguments and
  // not from the map.
  EXPECT_EQ(search(one, p1, c, 3, 4).found, 1);
}

TEST(SearchPeaks, StopsWhenTheTableIsFull) {
  test_map m(24, 24, 24);
  // Heights fall from 10 to 6 along a diagonal, so each peak has its own band and the three
  // columns must take 10, 9 and 8.
  for (int q = 0; q < 5; ++q) m.add_gaussian({2.0 + 4 * q, 3.0 + 4 * q, 4.0 + 4 * q}, 10.0 - q, {1, 1, 1});
  matrix<float> storage(4, 4, -7.0f);
  int n = 10;  // more than the three columns the view gives
  // The view covers columns 1 to 3 of a storage of four. The width of the view, not the count
  // passed in, has to bound the search, and column 4 keeps its -7 as a guard.
  search_peaks(m.grid(), group("P 1"), cell(10, 10, 10), n, storage.view().block(1, 4, 1, 3));
  EXPECT_EQ(n, 3);
  for (int row = 1; row <= 4; ++row) EXPECT_EQ(storage(row, 4), -7.0f);  // never written past its columns
  EXPECT_NEAR(storage(4, 3), 8.0f, 0.05f);
}

TEST(PeakList, NearestLatticeImageAndBounds) {
  const crystal_cell c = cell(10, 10, 10);
  const space_group p1 = group("P 1");
  struct {
    // The cell edge is 10, so a fractional difference times 10 is the distance. The cases at 0.2
    // and 0.3 enclose the limit below which a candidate counts as already listed.
    std::array<float, 4> peak;
    bool kept;
  } cases[] = {
      {{0.001f, 0.5f, 0.5f, 1}, false},  // 0.02 A from (0.999, 0.5, 0.5) across the face
      {{0.5f, 0.5f, 0.5f, 1}, true},
      {{0.999f, 0.52f, 0.5f, 1}, false},  // 0.2 A
      {{0.999f, 0.53f, 0.5f, 1}, true},   // 0.3 A
      {{-0.02f, 0.5f, 0.98f, 1}, true},   // reduced to (0.98, 0.5, 0.98): 4.8 A
      {{1.0f, 0.99f, 0.01f, 1}, true},
  };
  for (const auto& cs : cases) {
    matrix<float> t(4, 3);
    // One peak is already listed just below the upper x face, so that candidates near x = 0 test
    // the distance through the face.
    t(1, 1) = 0.999f, t(2, 1) = 0.5f, t(3, 1) = 0.5f, t(4, 1) = 2;
    int count = 1;
    // The count is the number of columns in use; it goes up by one only when the candidate is
    // taken.
    peak_list(cs.peak, p1, c, count, t.view());
    EXPECT_EQ(count, cs.kept ? 2 : 1) << cs.peak[0] << " " << cs.peak[1] << " " << cs.peak[2];
    if (cs.kept) {
      for (int r = 1; r <= 3; ++r) {
        EXPECT_GE(t(r, 2), 0.0f);
        // One itself is excluded: the case with x = 1.0 must be stored as 0.
        EXPECT_LT(t(r, 2), 1.0f);
      }
      EXPECT_EQ(t(4, 2), 1.0f);
    }
  }
  // A full table takes nothing.
  matrix<float> full(4, 1);
  // The count equals the single column. The candidate is half a cell away from the entry along x,
  // so only the lack of room can refuse it.
  int count = 1;
  full(1, 1) = 0.1f;
  peak_list({{0.6f, 0.6f, 0.6f, 3}}, p1, c, count, full.view());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(full(1, 1), 0.1f);
}

TEST(PeakList, ImageInTheAsymmetricUnit) {
  // In P 21/c every listed peak lies in the group's asymmetric-unit box (upper ends + 0.002).
  const space_group g = group("P 1 21/c 1");
  const crystal_cell c = cell(6, 7, 8, 90, 104, 90);
  matrix<float> t(4, 40);
  int count = 0;
  unsigned seed = 7;
  auto rnd = [&] {
    // A fixed seed gives the same points on each run. Unsigned overflow wraps by definition, and
    // the 16 bits kept give values from 0 up to but not including 1.
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
  };
  // The table has a column for each of the 40 points, so a candidate is never refused for lack of
  // room.
  for (int q = 0; q < 40; ++q) peak_list({{rnd(), rnd(), rnd(), 1}}, g, c, count, t.view());
  // Guards the loop below, which would check nothing on an empty list.
  ASSERT_GT(count, 5);
  for (int q = 1; q <= count; ++q)
    for (int r = 1; r <= 3; ++r) {
      EXPECT_GE(t(r, q), g.asym_unit[0][static_cast<std::size_t>(r - 1)]);
      EXPECT_LE(t(r, q), g.asym_unit[1][static_cast<std::size_t>(r - 1)] + 0.002f);
    }
}

// The search as its steps read: 101 falling levels over the box, every local
// maximum offered again at each lower level, the public peak_list.
int literal_search(const test_map& map, const space_group& g, const crystal_cell& c, int wanted, bool use_abs,
                   matrix<float>& table) {
  table = matrix<float>(4, wanted);
  float top = 0;
  // The scale comes from the largest absolute value even without the switch, so a deep hole lowers
  // the levels of all the peaks.
  for (float v : map.v) top = std::max(top, std::fabs(v));
  std::vector<int> s(map.v.size());
  for (std::size_t n = 0; n < s.size(); ++n) {
    s[n] = static_cast<int>(std::lround(map.v[n] * (1000.0f / top)));
    if (use_abs) s[n] = std::abs(s[n]);
  }
  const grid_view<const int> m(s.data(), map.nx, map.ny, map.nz);
  // Turns the group's box into grid indices from 1. For n = 24, limits 0 and 0.5 give 1 to 13, and
  // an upper limit of 1 gives 25, cut to 24. A lower limit of -0.125 gives -3, which is wrapped
  // later to 21.
  auto bounds = [&](int axis, int n) {
    const float lo = g.asym_unit[0][static_cast<std::size_t>(axis)] * n;
    const float hi = g.asym_unit[1][static_cast<std::size_t>(axis)] * n;
    const int l = lo < 0 ? static_cast<int>(std::lround(lo)) : static_cast<int>(std::lround(lo)) + 1;
    return std::pair<int, int>(l, std::min(static_cast<int>(std::lround(hi)) + 1, n));
  };
  const auto [il, iu] = bounds(0, map.nx);
  const auto [jl, ju] = bounds(1, map.ny);
  const auto [kl, ku] = bounds(2, map.nz);
  // Wraps by one period only, which is enough for the box limits and a neighbour one step outside
  // them.
  auto w = [](int i, int n) { return i <= 0 ? i + n : i > n ? i - n : i; };
  int count = 0;
  // Values end at 1000, so the level 1000 finds nothing and 990 takes 991 to 1000. Later levels
  // meet the same maxima again; the list refuses them as too near to their own entry.
  for (int level = 1000; level >= 0; level -= 10)
    for (int kk = kl; kk <= ku; ++kk)
      for (int jj = jl; jj <= ju; ++jj)
        for (int ii = il; ii <= iu; ++ii) {
          const int i = w(ii, map.nx), j = w(jj, map.ny), k = w(kk, map.nz);
          const int v = m(i, j, k);
          if (v <= level) continue;
          auto at = [&](int a, int b, int cc) { return m(w(i + a, map.nx), w(j + b, map.ny), w(k + cc, map.nz)); };
          // Compares with 18 neighbours: 2 along x, 6 in the rows j - 1 and j + 1, and 10 in the
          // planes k - 1 and k + 1. The eight corners are left out. The lower side is strict and
          // the upper side admits equality, so a tied pair gives one candidate.
          bool ok = v > at(-1, 0, 0) && v >= at(1, 0, 0);
          for (int a = -1; a <= 1; ++a) ok = ok && v > at(a, -1, 0) && v >= at(a, 1, 0);
          const int cross[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
          for (const auto& x : cross) ok = ok && v > at(x[0], x[1], -1) && v >= at(x[0], x[1], 1);
          if (!ok) continue;
          const vec3f p = peak_position(m, i, j, k);
          // The position is fitted on the scaled integers, the density is read from the unscaled
          // map, so holes keep their negative value.
          peak_list({{p[0], p[1], p[2], map(i, j, k)}}, g, c, count, table.view());
          // Stopping here, and not at the end of a level, makes the visiting order decide which
          // peaks of a band are kept.
          if (count == wanted) return count;
        }
  return count;
}

TEST(SearchPeaks, SameAsTheLevelByLevelSearch) {
  struct {
    const char* symbol;
    std::array<float, 6> cell;
    std::array<int, 3> grid;
  } cases[] = {
      {"P 1", {7, 8, 9, 80, 95, 100}, {20, 24, 28}},
      {"P -1", {7, 8, 9, 80, 95, 100}, {20, 24, 28}},
      {"P 1 21/c 1", {6, 7, 8, 90, 104, 90}, {24, 24, 30}},
      {"F m -3 m", {8, 8, 8, 90, 90, 90}, {32, 32, 32}},
      {"R -3 m", {5, 5, 13, 90, 90, 120}, {24, 24, 60}},
      {"I a -3 d", {9, 9, 9, 90, 90, 90}, {24, 24, 24}},  // a box below 0: layers that wrap
  };
  unsigned seed = 99;
  auto rnd = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xffff) / 65536.0;
  };
  for (const auto& cs : cases) {
    const space_group g = group(cs.symbol);
    const crystal_cell c = cell(cs.cell[0], cs.cell[1], cs.cell[2], cs.cell[3], cs.cell[4], cs.cell[5]);
    test_map m(cs.grid[0], cs.grid[1], cs.grid[2]);
    // Heights run from -0.6 to 1.4, so the maps hold both peaks and holes and the switch makes a
    // difference.
    for (int b = 0; b < 40; ++b)
      m.add_gaussian({rnd() * cs.grid[0], rnd() * cs.grid[1], rnd() * cs.grid[2]}, rnd() * 2 - 0.6, {1.2, 1.0, 1.1});
    for (float& v : m.v) v += static_cast<float>(0.05 * rnd());
    for (int use_abs = 0; use_abs <= 1; ++use_abs)
      for (int wanted : {1, 7, 30, 400}) {
        matrix<float> want;
        const int n = literal_search(m, g, c, wanted, use_abs != 0, want);
        const auto r = search(m, g, c, wanted, 4, use_abs);
        ASSERT_EQ(r.found, n) << cs.symbol << " wanted " << wanted << " abs " << use_abs;
        // Exact equality is intended: each accepted peak affects which later ones are refused, so
        // a different visiting order would show here as a shifted column.
        for (int q = 1; q <= n; ++q)
          for (int row = 1; row <= 4; ++row)
            ASSERT_EQ(r.table(row, q), want(row, q)) << cs.symbol << " peak " << q << " row " << row;
      }
  }
}

TEST(MapsErrorState, ResetByTheSearch) {
  // Leaves an old error behind on purpose; the search must clear it even on an all-zero map that
  // has no peak to find.
  err_maps = true;
  err_maps_message.assign("old");
  test_map m(4, 4, 4);
  auto r = search(m, group("P 1"), cell(5, 5, 5), 1);
  EXPECT_FALSE(err_maps);
  EXPECT_EQ(err_maps_message.trimmed(), "");
  (void)r;
}

}  // namespace
