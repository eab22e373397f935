// Reference rotations, searchop, and the Kovalev, Seitz and magnetic symbols.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "symmetry/crystallographic_symmetry.h"

namespace {

// Follows a rotation matrix from the table of 36 reference rotations through the signed number
// found by searchop to the texts looked up with it. Numbers 1 to 24 form the cubic family and 25
// to 36 the hexagonal one, and a negative number stands for the negated matrix. Expected matrices
// are often parsed from "x,y,z" texts, so these tests also rely on read_xsym. The global
// current_hexagonal selects the table for some texts, and each test that changes it does so
// through a guard object.
mat3i rows(std::array<int, 9> r) { return mat3i::from_rows(r); }
// Takes its argument by value, so the reference matrix stays as it was. Negating all nine elements
// turns a proper rotation into its improper partner.
mat3i neg(mat3i r) {
  for (auto& e : r.a) e = -e;
  return r;
}
// Parses from the first character and drops any translation. It does not look at symm_error, which
// read_xsym sets, so the texts passed in must be valid.
mat3i xyz(std::string_view s) {
  mat3i r;
  read_xsym(s, 1, r);
  return r;
}

// Sets current_hexagonal for one test and restores it.
struct hexagonal_axes {
  // The member initializer runs before the constructor body, so this holds the old value when the
  // body overwrites the global.
  bool saved = current_hexagonal;
  explicit hexagonal_axes(bool on) { current_hexagonal = on; }
  // Runs on every way out of the scope, so a failed check cannot leak the setting into the next
  // test.
  ~hexagonal_axes() { current_hexagonal = saved; }
};

// The pairs 1/25, 2/28, 13/31 and 14/34 are equal, which leaves 32 distinct matrices among the 36.
// Numbers outside 1 to 36 give the zero matrix.
TEST(reference_rotations, families_share_four_matrices) {
  EXPECT_EQ(reference_rotation(1), rows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(reference_rotation(25), reference_rotation(1));
  EXPECT_EQ(reference_rotation(28), reference_rotation(2));
  EXPECT_EQ(reference_rotation(31), reference_rotation(13));
  EXPECT_EQ(reference_rotation(34), reference_rotation(14));
  EXPECT_EQ(reference_rotation(26), xyz("-y,x-y,z"));
  EXPECT_EQ(reference_rotation(16), xyz("-y,x,z"));
  EXPECT_EQ(reference_rotation(0), mat3i{});
  EXPECT_EQ(reference_rotation(37), mat3i{});
  // Every reference rotation is proper, and no other pair is equal.
  for (int n = 1; n <= 36; ++n) {
    // A positive order means determinant 1; an undefined matrix would give 0.
    EXPECT_GT(axes_rotation(reference_rotation(n)), 0) << n;
    for (int m = 1; m < n; ++m) {
      // m is the smaller number in this loop, so each pair needs testing in one order only.
      const bool shared = (m == 1 && n == 25) || (m == 2 && n == 28) || (m == 13 && n == 31) || (m == 14 && n == 34);
      EXPECT_EQ(reference_rotation(m) == reference_rotation(n), shared) << m << " " << n;
    }
  }
}

TEST(reference_rotations, searchop_ranges) {
  struct c {
    std::string_view rot;
    int first, last, number;
  };
  // The lowest matching number in the range wins: "x,y,z" gives 1 over 1 to 36 but 25 over 25 to
  // 36. "x,y,-z" is the negative of rotation 2 and gives -2.
  const c cases[] = {
      {"-x,-y,-z", 1, 24, -1}, {"-y,x-y,z", 25, 36, 26}, {"x,y,z", 25, 36, 25}, {"x,y,z", 1, 36, 1},
      {"-x,-y,z", 1, 36, 2},   {"y,x,z", 25, 36, -34},   {"-z,-y,-x", 1, 24, 24}, {"x,y,-z", 1, 24, -2},
      {"x-y,x,z", 1, 36, 30},  {"-x+y,-x,-z", 25, 36, -30},
  };
  for (const auto& k : cases) {
    // 99 is no possible result, so a number left unwritten would show.
    int n = 99;
    symm_error = true;
    searchop(xyz(k.rot), k.first, k.last, n);
    EXPECT_EQ(n, k.number) << k.rot;
    EXPECT_FALSE(symm_error);
  }
}

TEST(reference_rotations, searchop_failures_name_the_range) {
  const std::string head = " Try to re-write your S.O. using a rotational part";
  struct c {
    mat3i rot;
    int first, last;
    std::string tail;
  };
  // Ranges 1 to 24 and 25 to 36 name their own space group. The range 3 to 30 is neither family,
  // and its message names both, as for 1 to 36.
  const c cases[] = {
      {xyz("-y,x-y,z"), 1, 24, " identical to a S.O. of the space group P m -3 m"},
      {xyz("z,x,y"), 25, 36, " identical to a S.O. of the space group P 6/m m m"},
      {rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), 1, 36, " identical to a S.O. of the space group P m -3 m or P 6/m m m"},
      {rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), 3, 30, " identical to a S.O. of the space group P m -3 m or P 6/m m m"},
  };
  for (const auto& k : cases) {
    int n = 99;
    searchop(k.rot, k.first, k.last, n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(symm_error);
    EXPECT_EQ(symm_error_message, head + k.tail);
  }
}

// Maps signed numbers to table positions. Cubic negatives follow the 24 positives, so -16 gives 16
// + 24 = 40; hexagonal numbers lose 24, or 12 when negative, so 26 gives 2 and -34 gives 22.
TEST(reference_rotations, symbol_index) {
  EXPECT_EQ(symbol_index_of(16), 16);
  EXPECT_EQ(symbol_index_of(-16), 40);
  EXPECT_EQ(symbol_index_of(26), 2);
  EXPECT_EQ(symbol_index_of(-34), 22);
  EXPECT_EQ(symbol_index_of(0), 0);
}

TEST(reference_rotations, get_symkov) {
  struct c {
    bool hexagonal;
    std::string_view rot;
    std::string_view text;
  };
  const c cases[] = {
      {false, "-y,x,z", " 4+ ( 0, 0, z) -> h14"},
      {false, "-x,-y,-z", " -1            -> h25"},
      {false, "x,y,z", "  1            ->  h1"},
      {false, "-y,-z,-x", "-3- ( x, x, x) -> h29"},
      {false, "z,y,x", "  m ( x, y, x) -> h45"},
      {true, "x-y,x,z", " 6+ ( 0, 0, z) ->  h2"},
      {true, "-x+y,y,z", "  m ( x,2x, z) -> h21"},
      {true, "x,x-y,-z", "  2 (2x, x, 0) -> h10"},
  };
  for (const auto& k : cases) {
    hexagonal_axes axes(k.hexagonal);
    EXPECT_EQ(get_symkov(xyz(k.rot)), k.text) << k.rot;
    EXPECT_FALSE(symm_error);
  }
  hexagonal_axes axes(false);
  // A hexagonal rotation has no match under the cubic setting, which leaves an empty text and a
  // raised error.
  EXPECT_EQ(get_symkov(xyz("-y,x-y,z")), "");
  EXPECT_TRUE(symm_error);
  // A text of ten characters keeps the first ten of the result.
  text<10> cut = get_symkov(xyz("-y,x,z"));
  EXPECT_EQ(cut.view(), " 4+ ( 0, 0");
}

TEST(reference_rotations, get_seitz) {
  struct c {
    bool hexagonal;
    int index;
    std::array<float, 3> t;
    std::string_view text;
  };
  // The index selects a different rotation in each setting: 2 is -x,-y,z or -y,x-y,z. Each written
  // translation takes four columns, so leaving out 0.1 shortens the text by four and moves the
  // others left.
  const c cases[] = {
      {false, 2, {0, 0, 0.5f}, "{-x,-y, z|  0   0  1/2}"},
      {true, 2, {0, 0, 1.0f / 3}, "{  -y, x-y, z|  0   0  1/3}"},
      {false, 25, {-0.25f, 0, 0}, "{-x,-y,-z|-1/4  0   0 }"},
      {false, 5, {0.1f, 0.75f, 1.0f}, "{ z, x, y| 3/4 1  }"},      // 0.1 is left out
      {true, 3, {5.0f / 6, -1, 4}, "{-x+y,-x  , z| 5/6-1   4  }"},
      {false, 1, {0.125f, 0.375f, 0.625f}, "{ x, y, z| 1/8 3/8 5/8}"},
  };
  for (const auto& k : cases) {
    hexagonal_axes axes(k.hexagonal);
    EXPECT_EQ(get_seitz(k.index, vec3f{{k.t[0], k.t[1], k.t[2]}}), k.text);
  }
  // Written over the start of the caller's text, the rest kept.
  hexagonal_axes axes(false);
  // The result has 23 characters, so seven of the 30 dots must survive.
  text<30> out("..............................");
  get_seitz(2, vec3f{{0, 0, 0.5f}}, out);
  EXPECT_EQ(out.view(), "{-x,-y, z|  0   0  1/2}.......");
}

TEST(reference_rotations, decodmatmag) {
  struct c {
    bool hexagonal;
    std::string_view rot;
    std::string_view text;
  };
  // The matched number and not the current setting decides the layout: "x,y,z" matches 1 before 25
  // and stays cubic even with hexagonal axes on. The cubic layout is padded with six blanks to the
  // common width of 19.
  const c cases[] = {
      {false, "-y,x,z", "(-My, Mx, Mz)      "},
      {true, "x-y,x,z", "( Mx-My, Mx   , Mz)"},
      {true, "x,y,z", "( Mx, My, Mz)      "},        // common to both families: cubic layout
      {true, "-y,-x,-z", "(-My,-Mx,-Mz)      "},
      {true, "-x+y,y,z", "(-Mx+My,    My, Mz)"},    // negative of rotation 35
      {false, "-y,x-y,z", "(   -My, Mx-My, Mz)"},    // hexagonal family only: its own layout
      {false, "z,-y,-x", "( Mz,-My,-Mx)      "},
  };
  for (const auto& k : cases) {
    hexagonal_axes axes(k.hexagonal);
    const std::string t = decodmatmag(xyz(k.rot));
    EXPECT_EQ(t, k.text) << k.rot;
    EXPECT_EQ(t.size(), 19u);
  }
  EXPECT_EQ(decodmatmag(rows({2, 0, 0, 0, 1, 0, 0, 0, 1})), "");
  EXPECT_TRUE(symm_error);
}

TEST(reference_rotations, symbol_tables_agree_with_the_matrices) {
  // The Seitz rotation text of each symbol index reads back as its reference
  // rotation (or the negative), and the element text names its order.
  for (int hex = 0; hex <= 1; ++hex) {
    const int count = hex ? 24 : 48;
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE(std::to_string(hex) + " " + std::to_string(k));
      const int half = count / 2;
      // Undoes symbol_index_of: hexagonal k = 2 gives 26, and k = 22 gives 34, which is negated
      // below because it lies in the second half.
      const int n = hex ? (k <= half ? k + 24 : k + 12) : (k <= half ? k : k - 24);
      const mat3i expect = k <= half ? reference_rotation(n) : neg(reference_rotation(n));
      EXPECT_EQ(xyz(seitz_rotation_text(hex, k)), expect);
      int found = 0;
      // The search stays within one family; over 1 to 36 the hexagonal identity would come back as
      // 1 instead of 25.
      searchop(expect, hex ? 25 : 1, hex ? 36 : 24, found);
      EXPECT_EQ(symbol_index_of(found), k);
      const int order = axes_rotation(expect);
      const std::string_view el = element_text(hex, k).substr(0, 3);
      // Order -2 is written as m. The blanks in front are stripped before the search, so only the
      // symbol itself must occur in the first three characters.
      const std::string want = order == -2 ? "  m" : (order == 1 || order == -1) ? (order == 1 ? "  1" : " -1")
                                                                                 : std::to_string(order);
      EXPECT_NE(el.find(want.substr(want.find_first_not_of(' '))), std::string_view::npos) << el;
      // The magnetic texts are in one table, with the hexagonal ones after the 48 cubic ones, at
      // 49 to 72.
      EXPECT_EQ(magnetic_text(hex ? 48 + k : k).size(), 19u);
    }
  }
  EXPECT_TRUE(magnetic_text(0).empty());
  EXPECT_TRUE(magnetic_text(73).empty());
  EXPECT_TRUE(element_text(false, 49).empty());
  EXPECT_TRUE(kovalev_text(true, 25).empty());
}

}  // namespace
