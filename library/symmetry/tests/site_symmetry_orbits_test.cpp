// Orbits, multiplicities, site symmetry and suborbits.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "symmetry/crystallographic_symmetry.h"
#include "site_symmetry_groups.h"

namespace {

using site_test::make_group;

// C 2/m (unique axis b), 8 operators in the cell.
space_group c2m() { return make_group('C', 2, {"x,y,z", "-x,y,-z"}); }

TEST(Orbits, FirstPointUnreducedLaterPointsReduced) {
  const space_group g = make_group('P', 2, {"x,y,z"});
  std::array<vec3f, max_sym_ops> orbit{};
  std::array<int, max_sym_ops> from{}, site{};
  int count = 0;
  get_orbit(vec3f{{1.25f, 0.1f, 0.2f}}, g, count, orbit, from, site);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(orbit[0], (vec3f{{1.25f, 0.1f, 0.2f}}));
  EXPECT_NEAR(orbit[1](1), 0.75f, 1e-6f);
  EXPECT_NEAR(orbit[1](2), 0.9f, 1e-6f);
  EXPECT_EQ(from[0], 1);
  EXPECT_EQ(from[1], 2);
  EXPECT_EQ(site[0], 1);
  EXPECT_EQ(site[1], 0);
}

TEST(Orbits, CentredGroupConventionalAndPrimitive) {
  const space_group g = c2m();
  ASSERT_EQ(g.multiplicity, 8);
  const vec3f general{{0.1f, 0.2f, 0.3f}};
  std::array<vec3f, max_sym_ops> orbit{};
  int count = 0;
  get_orbit(general, g, count, orbit);
  EXPECT_EQ(count, 8);
  get_orbit(general, g, count, orbit, {}, {}, orbit_cell::primitive);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(get_multip_pos(general, g), 8);
  EXPECT_FLOAT_EQ(get_occ_site(general, g), 1.0f);
  // 4i (x,0,z): mirror; 2a (0,0,0): 2/m.
  EXPECT_EQ(get_multip_pos(vec3f{{0.1f, 0.0f, 0.3f}}, g), 4);
  EXPECT_EQ(get_multip_pos(vec3f{{0, 0, 0}}, g), 2);
  EXPECT_FLOAT_EQ(get_occ_site(vec3f{{0, 0, 0}}, g), 0.25f);
  // 4e (1/4,1/4,0): the inversion centre away from the lattice points of P.
  std::array<int, max_sym_ops> site{};
  get_orbit(vec3f{{0.25f, 0.25f, 0.0f}}, g, count, orbit, {}, site);
  EXPECT_EQ(count, 4);
  // The inversion and the centring copies of both (modulo C they fix the point).
  EXPECT_EQ(site[0], 1);
  EXPECT_EQ(site[1], 3);
  EXPECT_EQ(site[2], 5);
  EXPECT_EQ(site[3], 7);
  EXPECT_EQ(site[4], 0);
}

TEST(Orbits, InversionCentreOfPMinus1) {
  const space_group g = make_group('P', 2, {"x,y,z"});
  const vec3f origin{{0, 0, 0}};
  EXPECT_EQ(get_multip_pos(origin, g), 1);
  EXPECT_FLOAT_EQ(get_occ_site(origin, g), 0.5f);
  std::array<int, 8> ops{};
  int order = 0;
  get_stabilizer(origin, g, order, ops);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(ops[0], 1);
  EXPECT_EQ(ops[1], 2);
  get_stabilizer(vec3f{{0.1f, 0.2f, 0.3f}}, g, order, ops);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(ops, (std::array<int, 8>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Orbits, DuplicateToleranceIsTenToTheMinusFive) {
  const space_group g = make_group('P', 2, {"x,y,z"});
  // -x of 0.500004 lies within 1e-5 of it; -x of 0.50005 is 1e-4 away.
  EXPECT_EQ(get_multip_pos(vec3f{{0.500004f, 0.0f, 0.0f}}, g), 1);
  EXPECT_EQ(get_multip_pos(vec3f{{0.50005f, 0.0f, 0.0f}}, g), 2);
}

TEST(Orbits, ShortOutputsAreReported) {
  const space_group g = c2m();
  std::array<vec3f, 3> orbit{};
  int count = -1;
  get_orbit(vec3f{{0.1f, 0.2f, 0.3f}}, g, count, orbit);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(count, 3);
  init_err_symm();
  std::array<int, 1> ops{};
  int order = 0;
  get_stabilizer(vec3f{{0, 0, 0}}, g, order, ops);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(order, 1);
  init_err_symm();
}

TEST(Orbits, StabilizerReadsNoFurtherThanTheListIsFilled) {
  // A record with a full list and centric_code 2 but no inverted half behind
  // it: the empty entries must not count as site symmetry.
  space_group g = make_group('P', 1, {"x,y,z", "-x,-y,-z"});
  g.centric_code = 2;
  g.num_ops = 2;
  std::array<int, 8> ops{};
  int order = 0;
  get_stabilizer(vec3f{{0, 0, 0}}, g, order, ops);
  EXPECT_EQ(order, 2);
}

TEST(Orbits, UnfilledEntriesOfALargeRecordAreSkipped) {
  space_group g = make_group('P', 1, {"x,y,z", "-x,-y,z"});
  g.multiplicity = 400;  // more than is stored: the loops stop at 192 and skip empty entries
  EXPECT_EQ(get_multip_pos(vec3f{{0.1f, 0.2f, 0.3f}}, g), 2);
}

TEST(Suborbits, IdentityAloneAndTheWholeGroup) {
  // P 4: the general orbit has 4 points.
  const space_group g = make_group('P', 1, {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"});
  std::array<vec3f, max_sym_ops> orbit{};
  std::array<int, max_sym_ops> sub{};
  int count = 0;
  const vec3f x{{0.1f, 0.2f, 0.3f}};
  get_suborbits(x, g, std::array<int, 2>{1, 0}, count, orbit, sub);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(sub[0], 1);
  EXPECT_EQ(sub[1], 2);
  EXPECT_EQ(sub[2], 3);
  EXPECT_EQ(sub[3], 4);
  get_suborbits(x, g, std::array<int, 4>{1, 2, 3, 4}, count, orbit, sub);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sub[static_cast<std::size_t>(i)], 1);
  // The twofold subgroup {1, 3} splits the orbit in two.
  get_suborbits(x, g, std::array<int, 3>{1, 3, 0}, count, orbit, sub);
  EXPECT_EQ(sub[0], 1);
  EXPECT_EQ(sub[1], 2);
  EXPECT_EQ(sub[2], 1);
  EXPECT_EQ(sub[3], 2);
}

TEST(Suborbits, CentringCopiesCountOnlyInTheConventionalCell) {
  const space_group g = c2m();
  std::array<vec3f, max_sym_ops> orbit{};
  std::array<int, max_sym_ops> sub{};
  int count = 0;
  get_suborbits(vec3f{{0.1f, 0.2f, 0.3f}}, g, std::array<int, 2>{1, 0}, count, orbit, sub);
  EXPECT_EQ(count, 4);
  get_suborbits(vec3f{{0.1f, 0.2f, 0.3f}}, g, std::array<int, 2>{1, 0}, count, orbit, sub, orbit_cell::conventional);
  EXPECT_EQ(count, 8);
}

}  // namespace
