// Displacement constraints of single rotations and of site-symmetry groups.
#include <gtest/gtest.h>

#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "site_symmetry_groups.h"

namespace {

struct relation_case {
  std::vector<const char*> ops;  // the rotations of the site (translations ignored)
  b_relation_codes codes;
  b_relation_factors factors;
};

// B11 B22 B33 B12 B13 B23; code = own number and 1 free, own number and 0 zero.
const relation_case relation_cases[] = {
    {{"x,y,z"}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
    {{"-x,-y,-z"}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
    {{"-x,-y,z"}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
    {{"x,y,-z"}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
    // The fourfold alone makes B13 and B23 zero (its square is the twofold).
    {{"-y,x,z"}, {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
    {{"z,x,y"}, {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, 1, 1}},
    // Hexagonal axes: B22 = B11, B12 = B11/2 on a threefold.
    {{"-y,x-y,z"}, {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
    // Twofold along [100] in hexagonal axes: B12 = B22/2, B23 = 2 B13.
    {{"x-y,-y,-z"}, {1, 2, 3, 2, 5, 5}, {1, 1, 1, 0.5f, 1, 2}},
    {{"y,x,-z"}, {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}},
    // A site of symmetry 4mm: the joint constraint.
    {{"-y,x,z", "-x,y,z"}, {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
    // -3m in hexagonal axes.
    {{"-y,x-y,z", "-x,-y,-z", "y,x,-z"}, {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
    // Cubic 23: isotropic.
    {{"z,x,y", "-x,-y,z"}, {1, 1, 1, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
};

TEST(DisplacementConstraints, SingleRotationsAndSiteGroups) {
  for (const auto& c : relation_cases) {
    std::vector<mat3i> rotations;
    for (const char* t : c.ops) {
      mat3i r;
      read_xsym(t, 1, r);
      ASSERT_FALSE(symm_error) << t;
      rotations.push_back(r);
    }
    b_relation_codes codes{};
    b_relation_factors factors{};
    if (rotations.size() == 1)
      sym_b_relations_op(rotations[0], codes, factors);
    else
      sym_b_relations_set(rotations, codes, factors);
    EXPECT_FALSE(symm_error) << c.ops[0];
    EXPECT_EQ(codes, c.codes) << c.ops[0];
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(factors[i], c.factors[i]) << c.ops[0] << " component " << i + 1;
  }
}

TEST(DisplacementConstraints, TextsAreReadAndBadTextsAreErrors) {
  b_relation_codes codes{};
  b_relation_factors factors{};
  sym_b_relations_st("-y+1/2,x,z+1/4", codes, factors);
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(codes, (b_relation_codes{1, 1, 3, 4, 5, 6}));
  sym_b_relations_st("-y,x,w", codes, factors);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(codes, (b_relation_codes{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(factors, (b_relation_factors{0, 0, 0, 0, 0, 0}));
}

TEST(DisplacementConstraints, ComponentTiedToTwoFreeOnesIsAnError) {
  mat3i r;
  read_xsym("-x-y-z,-y,x+y", 1, r);
  b_relation_codes codes{};
  b_relation_factors factors{};
  sym_b_relations_op(r, codes, factors);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, "Symmetry relations in B Factors are wrong!");
  int unresolved = 0;
  for (int c : codes) unresolved += c == -1;
  EXPECT_GT(unresolved, 0);
  // A later good call clears the state.
  sym_b_relations_op(mat3i::identity(), codes, factors);
  EXPECT_FALSE(symm_error);
}

TEST(DisplacementConstraints, SiteOfAGroup) {
  // P 4/m: the origin has symmetry 4/m, a general point none.
  const space_group g = site_test::make_group('P', 2, {"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"});
  b_relation_codes codes{};
  b_relation_factors factors{};
  get_site_b_relations(vec3f{{0, 0, 0.5f}}, g, codes, factors);
  EXPECT_EQ(codes, (b_relation_codes{1, 1, 3, 4, 5, 6}));
  EXPECT_EQ(factors, (b_relation_factors{1, 1, 1, 0, 0, 0}));
  get_site_b_relations(vec3f{{0.1f, 0.2f, 0.3f}}, g, codes, factors);
  EXPECT_EQ(codes, (b_relation_codes{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(factors, (b_relation_factors{1, 1, 1, 1, 1, 1}));
}

}  // namespace
