// Tests of the group of k, the star of k and the equivalence of k-vectors.
#include "reflections/propagation_vectors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/units.h"
#include "group_fixture.h"
#include "reflections/reflections_utilities.h"

namespace {

vec3f K(float a, float b, float c) { return vec3f{{a, b, c}}; }

// Each letter is tried in upper case and then, with a leading blank, in lower case, so the lookup
// must ignore both differences.
TEST(KEquivalence, CentringConditions) {
  const char* letters = "PABCIRF";
  const bool half_a[] = {true, true, false, false, false, false, false};
  for (int i = 0; i < 7; ++i) {
    const std::string l(1, letters[i]);
    EXPECT_EQ(k_equiv(K(0.5f, 0, 0), K(-0.5f, 0, 0), l), half_a[i]) << l;
    // Adding 32 turns an ASCII capital into its small letter.
    EXPECT_EQ(k_equiv(K(0.5f, 0, 0), K(-0.5f, 0, 0), " " + std::string(1, letters[i] + 32)), half_a[i]) << l;
  }
  EXPECT_TRUE(k_equiv(K(0, 0, 0.5f), K(0, 0, -0.5f), "P"));
  EXPECT_TRUE(k_equiv_minus_k(K(0, 0, 0.5f), "P"));
  EXPECT_FALSE(k_equiv_minus_k(K(0.25f, 0, 0), "P"));
  // For a letter without a rule the comparison by letter rejects even identical vectors. The
  // comparison with -k still accepts (1/2, 0, 0), where 2k = (1, 0, 0) is integral.
  EXPECT_FALSE(k_equiv(K(0.3f, 0, 0), K(0.3f, 0, 0), "Z"));
  EXPECT_TRUE(k_equiv_minus_k(K(0.5f, 0, 0), "Z"));
  // The tolerance lies between the two deviations tried here, 0.000005 and 0.00002.
  EXPECT_TRUE(k_equiv(K(1.000005f, 0, 0), K(0, 0, 0), "P"));
  EXPECT_FALSE(k_equiv(K(1.00002f, 0, 0), K(0, 0, 0), "P"));
  // The reciprocal lattice of each centring: which integral differences count.
  const vec3f d[] = {K(1, 0, 0), K(0, 1, 1), K(1, 0, 1), K(1, 1, 0), K(1, 1, 1), K(0, 1, 2)};
  // The flags follow the order of d. For R the rule -h+k+l = 3n gives -1, 2, 0, 0, 1 and 3, so the
  // third, fourth and sixth differences count.
  const struct {
    const char* letter;
    bool lattice[6];
  } conditions[] = {
      {"P", {true, true, true, true, true, true}},      {"A", {true, true, false, false, true, false}},
      {"B", {false, false, true, false, true, true}},   {"C", {false, false, false, true, true, false}},
      {"I", {false, true, true, true, false, false}},   {"R", {false, false, true, true, false, true}},
      {"F", {false, false, false, false, true, false}},
  };
  for (const auto& c : conditions)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(k_equiv(d[i], K(0, 0, 0), c.letter), c.lattice[i]) << c.letter << " " << i;
  // By translations: the C centring (1/2, 1/2, 0).
  const vec3f c_vectors[] = {K(0, 0, 0), K(0.5f, 0.5f, 0)};
  EXPECT_TRUE(k_equiv(K(1, 1, 0), K(0, 0, 0), c_vectors));
  EXPECT_FALSE(k_equiv(K(1, 0, 0), K(0, 0, 0), c_vectors));
  EXPECT_TRUE(k_equiv(K(0, 0, 1), K(0, 0, 0), c_vectors));
}

// Little groups and stars at special points (Bradley and Cracknell, The
// Mathematical Theory of Symmetry in Solids, Table 3.6), in the reciprocal
// basis of the conventional cell.
struct star_case {
  int number;
  const char* point;
  vec3f k;
  // The product of arms and order is the number of rotations in the point group, for instance 6 *
  // 8 = 48 for W of 225. A new row must keep to this.
  int arms, order;
};

// The lattice decides the counts, not the coordinates alone. The same k = (1/2, 1/2, 1/2) differs
// from -k by (1, 1, 1), which is a reciprocal vector for F (L of 225) but not for I (P of 229),
// where the sum 3 is odd.
const star_case stars[] = {
    {225, "Gamma", K(0, 0, 0), 1, 48},      {225, "X", K(0, 1, 0), 3, 16},
    {225, "L", K(0.5f, 0.5f, 0.5f), 4, 12}, {225, "W", K(1, 0.5f, 0), 6, 8},
    {225, "K", K(0.75f, 0.75f, 0), 12, 4},  {229, "H", K(0, 0, 1), 1, 48},
    {229, "N", K(0.5f, 0.5f, 0), 6, 8},     {229, "P", K(0.5f, 0.5f, 0.5f), 2, 24},
    {221, "X", K(0, 0.5f, 0), 3, 16},       {221, "M", K(0.5f, 0.5f, 0), 3, 16},
    {221, "R", K(0.5f, 0.5f, 0.5f), 1, 48}, {191, "M", K(0.5f, 0, 0), 3, 8},
    {191, "K", K(1.f / 3, 1.f / 3, 0), 2, 12}, {191, "A", K(0, 0, 0.5f), 1, 24},
    {191, "H", K(1.f / 3, 1.f / 3, 0.5f), 2, 12}, {191, "L", K(0.5f, 0, 0.5f), 3, 8},
    {123, "X", K(0, 0.5f, 0), 2, 8},        {123, "M", K(0.5f, 0.5f, 0), 1, 16},
    {123, "Z", K(0, 0, 0.5f), 1, 16},       {123, "R", K(0, 0.5f, 0.5f), 2, 8},
    {123, "A", K(0.5f, 0.5f, 0.5f), 1, 16}, {47, "general", K(0.1f, 0.2f, 0.3f), 8, 1},
    {75, "general", K(0.1f, 0.2f, 0.3f), 4, 1},
};

class StarOfK : public ::testing::TestWithParam<star_case> {};

// The array gk.gk is read from both ends: the operators of the little group from index 1 upwards,
// the representatives of the arms from 192 downwards, arm j at 193 - j. For X of 225 entries 1 to
// 16 hold the group and 192, 191 and 190 the representatives.
TEST_P(StarOfK, MatchesThePublishedTablesAndIsACosetDecomposition) {
  const star_case& c = GetParam();
  const space_group g = fixture::standard(c.number);
  group_k gk;
  k_star(c.k, g, gk);
  EXPECT_EQ(gk.num_arms, c.arms);
  EXPECT_EQ(gk.num_gk, c.order);
  EXPECT_EQ(gk.gk(1), 1);
  EXPECT_EQ(gk.gk(192), 1);
  const std::string lat(g.lattice_letter.trimmed());
  // G_k leaves k invariant modulo the reciprocal lattice, in increasing order.
  for (int i = 1; i <= gk.num_gk; ++i) {
    // Operator numbers start at 1 and g.ops at 0, hence the subtraction.
    EXPECT_TRUE(k_equiv(hr_r(c.k, g.ops[static_cast<std::size_t>(gk.gk(i) - 1)].rotation), c.k, lat));
    if (i > 1) {
      EXPECT_LT(gk.gk(i - 1), gk.gk(i));
    }
    EXPECT_EQ(gk.coset(i, 1), gk.gk(i));
  }
  // Each column maps k onto its arm, the representative first; the columns
  // share no operator and together hold every scanned operator.
  std::set<int> all;
  for (int j = 1; j <= gk.num_arms; ++j) {
    const vec3f& arm = gk.arms[static_cast<std::size_t>(j - 1)];
    EXPECT_EQ(gk.coset(1, j), gk.gk(193 - j));
    // The representative must give the arm itself, within the tolerance of hkl_equalr. The other
    // operators of the column may differ from it by a reciprocal lattice vector.
    EXPECT_TRUE(hkl_equalr(hr_r(c.k, g.ops[static_cast<std::size_t>(gk.gk(193 - j) - 1)].rotation), arm));
    int rows = 0;
    // A zero ends a column shorter than 48 rows. A full column, as for Gamma of 225, has no such
    // mark, so the row limit must be tested before the read.
    for (int r = 1; r <= 48 && gk.coset(r, j) != 0; ++r, ++rows) {
      EXPECT_TRUE(k_equiv(hr_r(c.k, g.ops[static_cast<std::size_t>(gk.coset(r, j) - 1)].rotation), arm, lat));
      EXPECT_TRUE(all.insert(gk.coset(r, j)).second);
    }
    EXPECT_EQ(rows, gk.num_gk);
    for (int i = 1; i < j; ++i) EXPECT_FALSE(k_equiv(arm, gk.arms[static_cast<std::size_t>(i - 1)], lat));
  }
  // A centric_code other than 1 means a centre of symmetry, and the operators are then scanned
  // together with their inverted copies: 24 listed operators of 225 make 48.
  EXPECT_EQ(static_cast<int>(all.size()), g.centric_code == 1 ? g.num_ops : 2 * g.num_ops);
}

// The number is part of the name because a point label alone repeats: X occurs for 225, 221 and
// 123, and test names must be unique.
INSTANTIATE_TEST_SUITE_P(SpecialPoints, StarOfK, ::testing::ValuesIn(stars), [](const auto& info) {
  return "sg" + std::to_string(info.param.number) + "_" + info.param.point;
});

TEST(GroupOfK, MinusKAndZeroVector) {
  group_k gk;
  k_star(K(0, 0, 0), fixture::standard(12), gk);
  EXPECT_TRUE(gk.minus_k_equiv);
  EXPECT_EQ(gk.num_gk, 4);
  EXPECT_EQ(gk.num_arms, 1);
  // The same record is filled again, so a flag left from the first call would show here. Twice
  // this k is (0.2, 0.4, 0.6), not a lattice vector.
  k_star(K(0.1f, 0.2f, 0.3f), fixture::standard(75), gk);
  EXPECT_FALSE(gk.minus_k_equiv);
}

// A Z lattice compares vectors through its centring translations: the same
// little group as the C-centred record it copies.
TEST(GroupOfK, UnconventionalLatticeLetterUsesTheTranslations) {
  space_group c2m = fixture::standard(12);
  space_group z = c2m;
  // Comparison by letter fails for Z even on equal vectors, so a search that used the letter would
  // not find the identity in the little group.
  z.lattice_letter = "Z";
  // The vectors cover different outcomes. The last one lies in the mirror plane, so the mirror
  // keeps it and the twofold axis reverses it, which gives two operators and two arms.
  for (const vec3f& k : {K(1, 0, 0), K(0.5f, 0.5f, 0), K(0, 0, 0.5f), K(0.2f, 0, 0.1f)}) {
    group_k a, b;
    k_star(k, c2m, a);
    k_star(k, z, b);
    EXPECT_EQ(a.num_gk, b.num_gk);
    EXPECT_EQ(a.num_arms, b.num_arms);
    EXPECT_EQ(a.minus_k_equiv, b.minus_k_equiv);
  }
}

// A group given as its full list (every operator with its centring copies,
// multiplicity = num_ops) gives the same star, within the capacities.
TEST(GroupOfK, FullOperatorListStaysWithinCapacities) {
  space_group g = fixture::standard(225);
  // The list now repeats each rotation four times, once per F translation. The counts must still
  // be those of the table, so repeated rotations may not be counted again.
  g.num_ops = g.multiplicity;  // 192 operators, as a list read in full
  for (const star_case& c : stars) {
    if (c.number != 225) continue;
    group_k gk;
    k_star(c.k, g, gk);
    EXPECT_EQ(gk.num_arms, c.arms) << c.point;
    EXPECT_EQ(gk.num_gk, c.order) << c.point;
  }
}

TEST(GroupOfK, EquivalenceOfShiftedReflections) {
  const space_group g = fixture::standard(75);  // P4, acentric
  group_k gk;
  k_star(K(0, 0, 0.5f), g, gk);
  ASSERT_EQ(gk.num_gk, 4);
  ASSERT_TRUE(gk.minus_k_equiv);
  // The rotations about c keep l = 1/2, so the image stays in this plane. The vector (1, 1, 1/2)
  // is longer and cannot be an image, and -img has l = -1/2, which is reached only when the last
  // argument admits the negatives.
  const vec3f h = K(1, 0, 0.5f);
  const vec3f img = hr_r(h, g.ops[static_cast<std::size_t>(gk.gk(2) - 1)].rotation);
  EXPECT_TRUE(hk_equiv(h, img, gk));
  EXPECT_FALSE(hk_equiv(h, K(1, 1, 0.5f), gk));
  EXPECT_FALSE(hk_equiv(h, -img, gk));
  EXPECT_TRUE(hk_equiv(h, -img, gk, true));
}

// The whole report of a centric group, line by line: the coset rows carry the
// operator texts in the width of the longest text of the group.
TEST(GroupOfK, WholeReportOfACentricGroup) {
  group_k gk;
  // The group is a temporary that is gone when the report is written, so gk must hold the operator
  // texts itself. Since k_y = 0, operator 4 keeps K, while 2 and 3 give -K. The difference 2K =
  // (1, 0, 1/2) is not integral, so -K is a second arm.
  k_star(K(0.5f, 0, 0.25f), fixture::standard(14), gk);  // P 1 21/c 1
  std::string s;
  unit_capture_stdout(&s);
  write_group_k(gk, unit_stdout);
  unit_capture_stdout(nullptr);
  // Further operators of an arm start in the column of "Op:" of its first line, after 49
  // characters. Their texts are padded to 15, the length of -x,y+1/2,-z+1/2, before two blanks and
  // the arrow.
  const std::string pad(49, ' ');
  EXPECT_EQ(s,
            "\n"
            "      PROPAGATION VECTOR GROUP INFORMATION\n"
            "      ====================================\n"
            "\n"
            " => The input propagation vector is: K=(  0.5000  0.0000  0.2500 )\n"
            " => K .. IS NOT .. equivalent to -K \n"
            " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n"
            "    The list of equivalent k-vectors are also given on the right of operators.\n"
            " => The star of K is formed by the following   2 vectors:\n"
            "\n"
            "\n"
            "           k_1  = (  0.5000  0.0000  0.2500 )    Op: (  1) x,y,z\n" +
                pad + "Op: (  4) x,-y+1/2,z+1/2   -> (   0.5000  0.0000  0.2500 )\n"
            "\n"
            "  Eqv. -K: k_2  = ( -0.5000  0.0000 -0.2500 )    Op: (  2) -x,y+1/2,-z+1/2\n" +
                pad + "Op: (  3) -x,-y,-z         -> (  -0.5000  0.0000 -0.2500 )\n"
            "\n"
            " => G_k has the following symmetry operators: \n"
            "\n"
            "      1 SYMM(  1) = x,y,z\n"
            "      2 SYMM(  4) = x,-y+1/2,z+1/2\n");
}

TEST(GroupOfK, Report) {
  const space_group g = fixture::standard(75);
  group_k gk;
  k_star(K(0.1f, 0.2f, 0.3f), g, gk);
  std::string s;
  unit_capture_stdout(&s);
  write_group_k(gk);
  unit_capture_stdout(nullptr);
  // A search from the back limited to position 0 succeeds only when the report begins with this
  // text.
  EXPECT_EQ(s.rfind("\n      PROPAGATION VECTOR GROUP INFORMATION\n      ====================================\n\n"
                    " => The input propagation vector is: K=(", 0), 0u);
  EXPECT_NE(s.find(" => The input propagation vector is: K=(  0.1000  0.2000  0.3000 )\n"), std::string::npos);
  EXPECT_NE(s.find(" => K .. IS NOT .. equivalent to -K \n"), std::string::npos);
  EXPECT_NE(s.find(" => The star of K is formed by the following   4 vectors:\n"), std::string::npos);
  EXPECT_NE(s.find("\n           k_1  = (  0.1000  0.2000  0.3000 )    Op: (  1) x,y,z\n"), std::string::npos);
  EXPECT_NE(s.find("\n      1 SYMM(  1) = x,y,z\n"), std::string::npos);
  EXPECT_NE(s.find(" => The original space group is non-centrosymmetric and K is not equivalent to -K\n"
                   "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n"
                   "    vector k=-K should be included in applications where final vector components have \n"
                   "    to be real values.\n\n"),
            std::string::npos);
  // A single arm that is equivalent to its own negative carries the "Eqv. -K" mark on k_1, and the
  // centre makes the closing advice on k=-K needless.
  k_star(K(0.5f, 0, 0), fixture::standard(2), gk);
  // The first report contains the words whose absence is checked below, so it must be gone.
  s.clear();
  unit_capture_stdout(&s);
  write_group_k(gk);
  unit_capture_stdout(nullptr);
  EXPECT_EQ(s.find("non-centrosymmetric"), std::string::npos);
  EXPECT_NE(s.find("\n  Eqv. -K: k_1  = (  0.5000  0.0000  0.0000 )    Op: (  1) x,y,z\n"), std::string::npos);
  EXPECT_NE(s.find(std::string(49, ' ') + "Op: (  2) -x,-y,-z  -> ( "), std::string::npos);
}

}  // namespace
