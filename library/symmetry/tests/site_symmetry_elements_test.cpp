// Symmetry-element symbols of single operators.
#include <gtest/gtest.h>

#include "symmetry/crystallographic_symmetry.h"

namespace {

// Checks the symbol text of single operators by comparing whole strings, so spacing, signs and
// fractions all count. Tabulated operator texts go through symmetry_symbol_xyz, while matrices
// with an explicit translation go through symmetry_symbol_str. Failures show up in the global
// symm_error, which is read right after the call it belongs to. The element-text test also depends
// on the global current_hexagonal, so it sets that flag before each lookup.
struct symbol_case {
  const char* op;
  const char* symbol;
};

// One case per kind of element, with the translation and location rules.
const symbol_case symbol_cases[] = {
    {"x,y,z", "1"},
    {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
    {"-x+1/2,-y+1/2,-z+1/2", "-1 1/4,1/4,1/4"},
    {"-x,-y,-z", "-1 0,0,0"},
    {"x,y,-z+1/2", "m x,y,1/4"},
    {"-x,y,z", "m 0,y,z"},
    {"-y,-x,z", "m x,-x,z"},
    {"x+1/2,y,-z", "a x,y,0"},
    {"x,-y,z+1/2", "c x,0,z"},
    {"x+1/2,y+1/2,-z+1/2", "n (1/2,1/2,0) x,y,1/4"},
    {"x+1/4,y+1/4,-z", "d (1/4,1/4,0) x,y,0"},
    {"x+1/3,y,-z", "g (1/3,0,0) x,y,0"},
    {"-x,-y,z", "2 0,0,z"},
    {"-x,-y,z+1/2", "2 (0,0,1/2) 0,0,z"},
    {"-x+1/2,-y,z+1/2", "2 (0,0,1/2) 1/4,0,z"},
    {"y,x,-z", "2 x,x,0"},
    {"-y,x,z", "4+ 0,0,z"},
    {"y,-x,z", "4- 0,0,z"},
    {"-y,x,z+1/4", "4+ (0,0,1/4) 0,0,z"},
    {"-y,x-y,z", "3+ 0,0,z"},
    {"-x+y,-x,z", "3- 0,0,z"},
    {"z,x,y", "3+ x,x,x"},
    {"x-y,x,z+1/6", "6+ (0,0,1/6) 0,0,z"},
    {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},
    {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
    {"y,-x+y,-z", "-3+ 0,0,z; 0,0,0"},
    {"-x+y,-x,-z+1/2", "-6+ 0,0,z; 0,0,1/4"},
};

TEST(SymmetryElementSymbols, KindsTranslationsAndLocations) {
  for (const auto& c : symbol_cases) {
    EXPECT_EQ(symmetry_symbol_xyz(c.op), c.symbol) << c.op;
    EXPECT_FALSE(symm_error) << c.op;
  }
}

TEST(SymmetryElementSymbols, IdentityTranslationsAsPassedIn) {
  const mat3i one = mat3i::identity();
  // The test for "1" uses the sum of the translation as passed in, the text the reduced one.
  EXPECT_EQ(symmetry_symbol_str(one, vec3f{{0.0001f, 0.0002f, 0.0002f}}), "1");
  // The passed sum is 1, so this is no longer the identity "1", yet reduction into the cell leaves
  // 0 in each printed component.
  EXPECT_EQ(symmetry_symbol_str(one, vec3f{{1.0f, 0.0f, 0.0f}}), "t (0,0,0)");
  // A glide given with a translation outside the cell is named from the reduced one.
  mat3i r = mat3i::identity();
  r(3, 3) = -1;
  // The shift -1/2 along x reduces to 1/2, which makes the mirror an a glide.
  EXPECT_EQ(symmetry_symbol_str(r, vec3f{{-0.5f, 0.0f, 0.0f}}), "a x,y,0");
}

TEST(SymmetryElementSymbols, SenseIsOppositeForInverseRotations) {
  const char* pairs[][2] = {{"-y,x,z", "y,-x,z"}, {"z,x,y", "y,z,x"}, {"x-y,x,z", "y,-x+y,z"}, {"y,-x,-z", "-y,x,-z"}};
  for (const auto& p : pairs) {
    const std::string a = symmetry_symbol_xyz(p[0]), b = symmetry_symbol_xyz(p[1]);
    ASSERT_GE(a.size(), 3u);
    ASSERT_GE(b.size(), 3u);
    // The sense sign follows the order digit: index 1 in "4+ ...", index 2 in "-4+ ...".
    const std::size_t k = a[0] == '-' ? 2 : 1;
    EXPECT_NE(a[k], b[k]) << a << " / " << b;
  }
}

TEST(SymmetryElementSymbols, NoCrystallographicRotationIsBlank) {
  mat3i shear = mat3i::identity();
  shear(1, 2) = 1;
  shear(1, 1) = 2;  // trace 4
  EXPECT_EQ(symmetry_symbol_str(shear, vec3f{}), "");
  // Its trace 0 equals that of a threefold, but its determinant is 0 and not 1 or -1.
  EXPECT_EQ(symmetry_symbol_str(mat3i{}, vec3f{}), "");
}

TEST(SymmetryElementSymbols, UnreadableTextIsAnErrorAndBlank) {
  const std::string s = symmetry_symbol_xyz("-x,y,q");
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(s, "");
  // Starting from a filled text shows that the failing call really blanks its output.
  text<20> out("previous");
  symmetry_symbol_xyz("x,y", out);
  EXPECT_TRUE(symm_error);
  EXPECT_TRUE(out.blank());
}

TEST(SymmetryElementSymbols, TextOutputIsCutToItsLength) {
  text<5> out;
  symmetry_symbol_xyz("x+1/2,y+1/2,-z+1/2", out);
  EXPECT_EQ(out, "n (1/");
}

TEST(SymmetryElementSymbols, ElementTextOfReferenceRotations) {
  const bool saved = current_hexagonal;
  mat3i r;
  read_xsym("-y,x,z", 1, r);
  current_hexagonal = false;
  EXPECT_EQ(trim_both(get_symel(r)), "4+ ( 0, 0, z)");
  read_xsym("-y,x-y,z", 1, r);
  current_hexagonal = true;
  EXPECT_EQ(trim_both(get_symel(r)), "3+ ( 0, 0, z)");
  // r still holds the threefold; only the flag changes, so the failure comes from the choice of
  // axes.
  current_hexagonal = false;
  EXPECT_EQ(get_symel(r), "");  // no cubic reference rotation
  EXPECT_TRUE(symm_error);
  // The flag outlives this test, so the entry value is put back for whatever runs next.
  current_hexagonal = saved;
}

}  // namespace
