// The atom listing: title, the two layouts, the anisotropic section and the
// principal axes, column for column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atoms/atom_module.h"
#include "atoms_test_support.h"

using namespace atoms_test;

namespace {

// These four lines open each listing. An unknown level such as 7 writes them and nothing more, so
// the trailing blank belongs to the title and not to the table that follows.
const std::vector<std::string> title = {"", "        Atoms information:", "        ------------------", ""};
const std::string head0 = "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult";
const std::string head1 =
    "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult";
const std::string aniso_head =
    "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23";

// Takes a by value, so the shared title constant is copied and stays unchanged while the table
// lines are appended.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The kind goes into u_type, which tells how the six values of u are to be read: beta, u_ij, b_ij
// or none. th_type is set to aniso whatever the kind, so a test can pair an anisotropic atom with
// the kind "none".
atom_type aniso(std::string_view label, std::string_view kind, const adp6& u) {
  atom_type a = atom(label, 0.25f, 0.5f, 0.125f);
  a.chem_symbol = "Fe";
  a.u_type = kind;
  a.th_type = "aniso";
  a.u = u;
  return a;
}

}  // namespace

TEST(write_atom_list, empty_list_and_levels) {
  atom_list none;
  EXPECT_EQ(lines_written([&](int u) { write_atom_list(none, 0, u); }),
            join(title, {head0, "    " + std::string(75, '=')}));
  EXPECT_EQ(lines_written([&](int u) { write_atom_list(none, 1, u); }),
            join(title, {head1, "    " + std::string(102, '=')}));
  // A level other than 0 and 1 has no atom table, so neither column heads nor a rule follow the
  // title.
  EXPECT_EQ(lines_written([&](int u) { write_atom_list(none, 7, u); }), title);
}

TEST(write_atom_list, atom_lines_of_both_layouts) {
  atom_type a = atom("O1", 0.25f, 0.5f, 0.125f);
  a.chem_symbol = "O";
  a.biso = 0.5f;
  a.mult = 4;
  a.moment = 2.5f;
  a.charge = -2;
  atom_type off = a;
  off.label = "O2";
  off.active = false;
  const atom_list l = list_of({a, off});
  // No level given selects the same layout as level 0. The eight lines are four of title, the
  // column heads, the rule and one per atom, which puts the first atom at index 6.
  const auto l0 = lines_written([&](int u) { write_atom_list(l, std::nullopt, u); });
  ASSERT_EQ(l0.size(), 8u);
  EXPECT_EQ(l0[6], "    O1         O        0.2500    0.5000    0.1250    0.5000    1.0000        4");
  EXPECT_EQ(l0[7], "    O2         O        0.2500    0.5000    0.1250    0.5000    1.0000        4");  // no marker
  const auto l1 = lines_written([&](int u) { write_atom_list(l, 1, u); });
  ASSERT_EQ(l1.size(), 8u);
  EXPECT_EQ(l1[6],
            "    O1         O        0.2500    0.5000    0.1250    0.5000    1.0000    2.5000   -2.0000" +
                std::string(6, ' ') + "        4");
  // In layout 1 the charge ends at column 90 and six characters hold the activity flag, blank for
  // an active atom. Index 95 is the last of them, and the multiplicity takes nine more, giving 105
  // characters with or without the marker.
  EXPECT_EQ(l1[7].substr(95, 1), "-");
  EXPECT_EQ(l1[7].size(), 105u);
}

TEST(write_atom_list, anisotropic_values_without_cell) {
  atom_type iso = atom("Iso", 0.1f, 0.1f, 0.1f);
  const atom_list l = list_of({iso, aniso("Fe1", "beta", {0.001f, 0.002f, 0.003f, 0, 0, 0}),
                               aniso("Fe2", "u_ij", {0.01f, 0.02f, 0.03f, 0.001f, 0, 0}),
                               aniso("Fe3", "b_ij", {0.7895684f, 0, 0, 0, 0, 0}),
                               aniso("Fe4", "none", {1, 1, 1, 0, 0, 0})});
  // Level 2: no atom table, the anisotropic section all the same.
  const auto got = lines_written([&](int u) { write_atom_list(l, 2, u); });
  const std::vector<std::string> want = join(
      title, {"", "", aniso_head, "    " + std::string(85, '='),
              "    Fe1        beta    0.001000    0.002000    0.003000    0.000000    0.000000    0.000000",
              "    Fe2        u_ij    0.010000    0.020000    0.030000    0.001000    0.000000    0.000000",
              "               B_ij    0.789568    1.579137    2.368705    0.078957    0.000000    0.000000",
              "    Fe3        b_ij    0.789568    0.000000    0.000000    0.000000    0.000000    0.000000",
              "               U_ij    0.010000    0.000000    0.000000    0.000000    0.000000    0.000000"});
  EXPECT_EQ(got, want);
}

TEST(write_atom_list, principal_axes_with_a_cell) {
  const crystal_cell k = cell(10, 10, 10);
  // For a right-angled cell beta11 = 2 pi^2 a*^2 U11. With a = 10 the factor a*^2 is 0.01, so U11
  // = 0.01 gives 19.7392088 x 0.0001 = 0.001974, and the listing has to arrive back at U = 0.01.
  const float b = 19.7392088f * 0.0001f;  // 2 pi^2 x 0.0001
  const atom_list l = list_of({aniso("Fe1", "beta", {b, b, b, 0, 0, 0})});
  const auto got = lines_written([&](int u) { write_atom_list(l, 0, u, &k); });
  // The last twelve lines are the heads, the rule, three tensor lines, the title of the axes,
  // three axes, the two equivalent factors and a closing blank. Counting from the end keeps the
  // indices independent of the atom table above.
  const std::vector<std::string> tail(got.end() - 12, got.end());
  EXPECT_EQ(tail[0], aniso_head);
  const std::vector<std::string> want = {
      "    Fe1        beta    0.001974    0.001974    0.001974    0.000000    0.000000    0.000000",
      "               U_ij    0.010000    0.010000    0.010000    0.000000    0.000000    0.000000",
      "               B_ij    0.789568    0.789568    0.789568    0.000000    0.000000    0.000000",
      "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)"};
  EXPECT_EQ(std::vector<std::string>(tail.begin() + 2, tail.begin() + 6), want);
  // Three equal eigenvalues: any orthonormal triple is an eigensystem, so only
  // the values, the frame of the line and the unit length of each vector count.
  for (int k = 6; k <= 8; ++k) {
    // Inside this loop k is a line index and hides the cell of the same name. The line is 39
    // characters of frame, three components of 11 each up to column 72, and 15 closing characters:
    // 87 in all. The closing value is the root of the eigenvalue, sqrt(0.01) = 0.1.
    const std::string& s = tail[static_cast<std::size_t>(k)];
    ASSERT_EQ(s.size(), 87u) << s;
    EXPECT_EQ(s.substr(0, 39), "                  0.01000          ---(");
    EXPECT_EQ(s.substr(72), ")       0.10000");
    float n2 = 0;
    for (int c = 0; c < 3; ++c) {
      const float v = std::stof(s.substr(static_cast<std::size_t>(39 + 11 * c), 11));
      n2 += v * v;
    }
    // The components are read back from five printed decimals, so the squared length can miss 1 by
    // a little rounding.
    EXPECT_NEAR(n2, 1.0f, 1e-4f);
  }
  // With right angles Uequiv is the mean of the three diagonal U values, and Bequiv is 8 pi^2
  // times that: 78.95684 x 0.01 = 0.7896.
  EXPECT_EQ(tail[9], "               Isotropic temperature factor Uequiv(A**2):   0.0100");
  EXPECT_EQ(tail[10], "               Isotropic temperature factor Bequiv(A**2):   0.7896");
  EXPECT_EQ(tail[11], "");

  // A tensor with distinct eigenvalues along the cell axes.
  const atom_list ld = list_of({aniso("Fe3", "beta", {b, 2 * b, 3 * b, 0, 0, 0})});
  const auto gd = lines_written([&](int u) { write_atom_list(ld, 0, u, &k); });
  // The axes sit just before the two equivalent factors and the closing blank. Eigenvalues 0.01,
  // 0.02 and 0.03 come in ascending order, with roots 0.1, 0.14142 and 0.17321.
  const std::vector<std::string> axes(gd.end() - 6, gd.end() - 3);
  EXPECT_EQ(axes, (std::vector<std::string>{
                      "                  0.01000          ---(    1.00000    0.00000    0.00000)       0.10000",
                      "                  0.02000          ---(    0.00000    1.00000    0.00000)       0.14142",
                      "                  0.03000          ---(    0.00000    0.00000    1.00000)       0.17321"}));

  // u_ij with a cell: U, B, then beta, then the axes.
  const atom_list lu = list_of({aniso("Fe2", "u_ij", {0.01f, 0.01f, 0.01f, 0, 0, 0})});
  const auto gu = lines_written([&](int u) { write_atom_list(lu, 0, u, &k); });
  // Guards the fixed indices up to 15. Six lines of title and heads, one atom, two blanks, the
  // anisotropic heads and their rule fill 0 to 10. The u_ij line is then 11, B is 12, beta 13, the
  // title of the axes 14 and the first axis 15.
  ASSERT_GE(gu.size(), 16u);
  EXPECT_EQ(gu[12], "               B_ij    0.789568    0.789568    0.789568    0.000000    0.000000    0.000000");
  EXPECT_EQ(gu[13], "               Beta    0.001974    0.001974    0.001974    0.000000    0.000000    0.000000");
  EXPECT_EQ(gu[15].substr(0, 39), "                  0.01000          ---(");
  EXPECT_EQ(gu[15].substr(72), ")       0.10000");
  EXPECT_EQ(gu[14], "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  //          ---(    1.00000    0.00000    0.00000)       0.10000");
}

TEST(write_atom_list, a_tensor_that_is_not_positive_definite) {
  const crystal_cell k = cell(10, 10, 10);
  const float b = 19.7392088f * 0.0001f;
  const atom_list l = list_of({aniso("Fe1", "beta", {-b, b, b, 0, 0, 0})});
  const auto got = lines_written([&](int u) { write_atom_list(l, 0, u, &k); });
  bool negative = false;
  for (const std::string& s : got)
    if (s.find("non-positive") != std::string::npos) {
      // U11 is -0.01, which has no real root, so the line drops the parentheses and the R.M.S.
      // value and ends in the warning instead. This eigenvalue occurs once, so its axis is fixed
      // and can be compared in full.
      EXPECT_EQ(s, "                 -0.01000          ---     1.00000    0.00000    0.00000"
                   "   -> Matrix U non-positive definite!");
      negative = true;
    }
  // Without this flag the loop would pass even if no warning line had been written.
  EXPECT_TRUE(negative);
  // The equivalent value is still printed for such a tensor: (-0.01 + 0.01 + 0.01) / 3 = 0.0033.
  EXPECT_EQ(got[got.size() - 3], "               Isotropic temperature factor Uequiv(A**2):   0.0033");
}
