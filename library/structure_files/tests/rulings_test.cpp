// What real files do to the readers, one small file each, read through the
// front as a user's file is: tabs, unknown values, operator texts, the
// current symbols and dotted names, the lines the messages name, the marks
// of other programs and formats, and the warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <functional>
#include <vector>
#include <string>

#include "structure_files/io_formats_detail.h"
#include "structure_files_test_support.h"
#include "text/string_utilities.h"

using sf_test::message;

namespace {

// What one read fills in: the reader gets the three members by reference and a row's check sees
// them together. The table test makes a new one for each row, whereas the test of a list read
// again passes the same one twice on purpose.
struct read_result {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
};

// One row of the table. With an error text, the parts of the message are compared and nothing else
// of the row is used. Without one, the read must succeed, the warnings are compared and then the
// check runs. A null warning demands that there be no warnings at all, while a given text must be
// found but does not forbid others beside it.
struct ruling {
  const char* name;
  const char* mode;     // "CIF", "SHX" or "ZKF"
  // A std::string and not a pointer, because the PNG row holds zero bytes that would end a C
  // string early.
  std::string text;     // the file
  const char* error;    // texts of the message ("a|b": both), nullptr: no error
  const char* warning;  // a text of one warning, nullptr: none expected
  std::function<void(const read_result&)> check = nullptr;
};

const std::string cif_cell =
    "data_t\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";  // lines 1 to 7
const std::string p1 = "_symmetry_space_group_name_H-M 'P 1'\n";           // line 8
const std::string xyz_loop =
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
const std::string iso_loop = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                             "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
// Equal a and b with gamma 120, the metric that threefold and sixfold axes along c need.
const std::string hex_cell =
    "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 7\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n";  // lines 1 to 7
// The long edges make the rounding of coordinates count: 0.333 in place of 1/3 is 0.01 A along an
// edge of 30 A.
const std::string hex_cell16 =
    "data_t\n_cell_length_a 30\n_cell_length_b 30\n_cell_length_c 16\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n";
// Equal a and b at right angles, for the rows with fourfold axes.
const std::string cif_cell5 =
    "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 7\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
const std::string cubic_cell =
    "data_t\n_cell_length_a 8\n_cell_length_b 8\n_cell_length_c 8\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
const std::string shx_head = "TITL t\nCELL 0.71073 5 6 7 90 90 90\nZERR 2 0.001 0.001 0.001 0 0 0\nLATT -1\n";

// The group of a symbol.
space_group group_of(const char* symbol) {
  // Gives the rows a group to compare with without listing its operators. The error state is not
  // looked at here, so a symbol passed in has to be one that the tables know.
  space_group g;
  set_spacegroup(symbol, g);
  return g;
}

// The group of a Hall symbol read as one.
space_group hall_group(const char* symbol) {
  // The mode is needed because one text can mean two groups: C 2 as a Hall symbol has its axis
  // along c, as a Hermann-Mauguin symbol along b.
  space_group g;
  set_spacegroup(symbol, g, "HAL");
  return g;
}

// Equal edges and equal angles other than 90 and 120: the primitive rhombohedral axes, on which R
// groups have a third of the operators they have on hexagonal axes.
const std::string rhombohedral_cell =
    "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
    "_cell_angle_alpha 80\n_cell_angle_beta 80\n_cell_angle_gamma 80\n";

// The label, element and coordinates of atom i.
void expect_atom(const read_result& r, int i, const char* label, const char* element, std::array<float, 3> x) {
  // Atoms are numbered from 1. The assertion keeps the access below within the list, but it leaves
  // only this helper: the caller goes on after it.
  ASSERT_GE(r.atoms.natoms, i);
  const atom_type& a = r.atoms(i);
  EXPECT_EQ(a.label.trimmed(), label);
  EXPECT_EQ(a.chem_symbol.trimmed(), element);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(a.x[k], x[static_cast<std::size_t>(k)]) << k;
}

// Each row is a name, a mode, the text of a file, an error, a warning and a check. Most texts are
// a plain file with one departure from it, so a failing row points to one rule. Expected line
// numbers are those of the assembled text and have to be counted again when a row's text changes.
const std::vector<ruling>& rulings() {
  // Built at the first call, when the namespace-level strings it joins already exist, and kept to
  // the end of the program, which is why a reference can be returned.
  static const std::vector<ruling> table = {
      // 1. Tabs separate words wherever blanks do.
      {"shelx atom line of tabs", "SHX",
       shx_head + "SFAC C O\nUNIT 2 2\nO1\t2\t0.1\t0.2\t0.3\t11\t0.02\nEND\n", nullptr, nullptr,
       [](const read_result& r) {
         // A fatal failure here returns from the lambda only, so the rows after this one are still
         // tried.
         ASSERT_EQ(r.atoms.natoms, 1);
         expect_atom(r, 1, "O1", "O", {0.1f, 0.2f, 0.3f});
         // SHELX gives U and the list holds B = 8 pi^2 U: 0.02 * 78.95683 = 1.579.
         EXPECT_NEAR(r.atoms(1).biso, 0.02f * 78.95683f, 1e-4f);
       }},
      {"shelx cell of tabs", "SHX", "TITL t\nCELL\t0.71073\t5\t6\t7\t90\t90\t90\nLATT\t-1\nSFAC C\nC1 1 0 0 0\nEND\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_FLOAT_EQ(r.cell.cell_lengths[2], 7.0f); }},
      {"keyword atom line of tabs", "ZKF",
       "Cell 5 6 7 90 90 90\nSpgr\tP 1\nAtom\tO1\tO\t 0.5 0.5 -0.025 0.4 1.0\n", nullptr, nullptr,
       [](const read_result& r) {
         // A tab with a blank behind it is one separator: the x coordinate does not slip by an
         // empty word.
         expect_atom(r, 1, "O1", "O", {0.5f, 0.5f, -0.025f});
         // The keyword file gives B itself, so 0.4 is stored without the factor that the SHELX
         // value gets.
         EXPECT_FLOAT_EQ(r.atoms(1).biso, 0.4f);
       }},
      // 2. Unknown values: a coordinate is an error, a displacement value a warning.
      {"unknown coordinate", "CIF", cif_cell + p1 + xyz_loop + "N1 0.4321(3) ? 0.2222(2)\n",
       " Line 14 of the CIF file", nullptr,
       [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 0); }},
      {"unknown U iso", "CIF", cif_cell + p1 + iso_loop + "N1 N 0.1 0.2 0.3 ?\n", nullptr,
       "Line 16: the atom N1 has an unknown isotropic displacement value, taken as 0",
       [](const read_result& r) { EXPECT_EQ(r.atoms(1).biso, 0.0f); }},
      {"unknown U 11", "CIF",
       cif_cell + p1 + iso_loop + "N1 N 0.1 0.2 0.3 0.01\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n"
       "_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
       "_atom_site_aniso_U_23\nN1 . 0.01 0.01 0 0 0\n",
       nullptr, "Line 25: the atom N1 has an unknown _atom_site_aniso_u_11, taken as 0",
       [](const read_result& r) { EXPECT_EQ(r.atoms(1).u[0], 0.0f); }},
      // 3. An operator's translation is the sum of its terms.
      {"translation z+1/2+1", "CIF",
       cif_cell + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,z+1/2+1'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         // 1/2 + 1 is 3/2, which is 1/2 within the cell: a twofold screw along c. Its square is a
         // whole cell, so the group closes at two operators and no centring appears.
         EXPECT_EQ(r.spg.multiplicity, 2);
         EXPECT_EQ(r.spg.lattice_letter.trimmed(), "P");
       }},
      {"translation z+1/6+1", "CIF",
       "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 7\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
       "_cell_angle_gamma 120\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'x-y,x,z+1/6+1'\n" +
           xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         // The file lists two operators. The products of the second, a rotation by 60 degrees,
         // supply the other four, so the count shows that the group was completed.
         EXPECT_EQ(r.spg.multiplicity, 6);
         EXPECT_EQ(r.spg.lattice_letter.trimmed(), "P");
         // P 61: the sixfold screw keeps its 1/6 along c.
         bool screw = false;
         // The order of the operators is not assumed, so the whole list is searched. Taking off
         // the floor brings the translation into the cell: 7/6 and 1/6 both leave 0.1667.
         for (int k = 0; k < r.spg.multiplicity; ++k) {
           const float t = r.spg.ops[static_cast<std::size_t>(k)].translation[2];
           screw = screw || std::fabs(t - std::floor(t) - 1.0f / 6) < 1e-4f;
         }
         EXPECT_TRUE(screw);
       }},
      {"translation of no space group", "CIF",
       cif_cell + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'x,y+1/5,z'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       "The operator x,y+1/5,z (line 11) has a translation of no space group", nullptr},
      // 4. Betas in the anisotropic loop.
      {"aniso beta", "CIF",
       cif_cell + p1 + iso_loop + "N1 N 0.1 0.2 0.3 ?\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_beta_11\n"
       "_atom_site_aniso_beta_22\n_atom_site_aniso_beta_33\n_atom_site_aniso_beta_12\n_atom_site_aniso_beta_13\n"
       "_atom_site_aniso_beta_23\nN1 0.004 0.003 0.002 0.0001 0 0\n",
       nullptr, nullptr, [](const read_result& r) {
         // The isotropic value of this atom is unknown, yet the row expects no warning, since the
         // anisotropic values replace it. The betas are stored as written, with their kind beside
         // them, and are not turned into U.
         const atom_type& a = r.atoms(1);
         EXPECT_EQ(a.th_type.trimmed(), "aniso");
         EXPECT_EQ(a.u_type.trimmed(), "beta");
         EXPECT_FLOAT_EQ(a.u[0], 0.004f);
         EXPECT_FLOAT_EQ(a.u[3], 0.0001f);
         // U11 = beta11 / (2 pi^2 a*^2) = 0.004 * 25 / 19.739
         const float u11 = 0.004f * 25.0f / 19.7392088f, u22 = 0.003f * 36.0f / 19.7392088f,
                     u33 = 0.002f * 49.0f / 19.7392088f;
         EXPECT_NEAR(a.u_eq, (u11 + u22 + u33) / 3.0f, 1e-5f);
       }},
      {"aniso loop without a complete set", "CIF",
       cif_cell + p1 + iso_loop + "N1 N 0.1 0.2 0.3 0.01\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n"
       "_atom_site_aniso_U_22\nN1 0.01 0.01\n",
       nullptr, "Line 17: the anisotropic loop has no complete set of U, B or beta values",
       [](const read_result& r) { EXPECT_EQ(r.atoms(1).th_type.trimmed(), "isotr"); }},
      // 5. DDL2 names of two categories that fold to one text are two items.
      {"dotted names of two categories", "CIF",
       cif_cell + p1 + "_diffrn_radiation.wavelength_id 1\n_diffrn_radiation_wavelength.id 1\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 1); }},
      {"one item in both spellings", "CIF",
       cif_cell + p1 + "_cell.length_a 5\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       "the item _cell.length_a is given twice (first at line 2)", nullptr},
      // 6. The current symbols with the e glide.
      {"C m c e", "CIF", cif_cell + "_space_group_name_H-M_alt 'C m c e'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) {
         // C m c e is the current name of C m c a. The class mmm has 8 operators and the C
         // centring doubles them to 16.
         EXPECT_EQ(r.spg.number, 64);
         EXPECT_EQ(r.spg.multiplicity, 16);
       }},
      {"Aea2", "CIF", cif_cell + "_space_group_name_H-M_alt 'Aea2'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.number, 41); }},
      {"C c c e :1", "CIF", cif_cell + "_space_group_name_H-M_alt 'C c c e :1'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         // The symbol carries an origin choice as well as the e glide, so the suffix has to be
         // split off before the glide is understood.
         EXPECT_EQ(r.spg.number, 68);
         EXPECT_EQ(r.spg.multiplicity, 16);
       }},
      // 7. The line of the fault is named.
      {"operator that does not read", "CIF",
       cif_cell + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,z'\n'x,y,-z'\n'-x,-y,q'\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       "The operator -x,-y,q (line 13) does not read", nullptr},
      {"SYMM that does not read", "SHX",
       "TITL t\nCELL 0.71073 5 6 7 90 90 90\nLATT -1\nSYMM -X, -Y, Z\nSYMM -X, -Y, Q\nSFAC C\nC1 1 0 0 0\nEND\n",
       "(SYMM at line 5)", nullptr},
      {"CELL without a wavelength", "SHX", "TITL t\nCELL 5 6 7 90 90 90\nLATT -1\nSFAC C\nC1 1 0 0 0\nEND\n",
       " Line 2 of the SHELX file", nullptr},
      // 8. Marks of other programs and formats.
      {"byte-order mark", "CIF", "\xEF\xBB\xBF" + cif_cell + p1 + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr, nullptr,
       [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 1); }},
      {"byte-order mark, keyword file", "ZKF", "\xEF\xBB\xBF" "Cell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0 0 0\n",
       nullptr, "Line 3: the atom O1 has no B and no occupancy, taken as 0 and 1",
       [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 1); }},
      {"CIF 2.0", "CIF", "#\\#CIF_2.0\n" + cif_cell + "_x [1 2]\n" + p1 + xyz_loop + "O1 0.1 0.2 0.3\n",
       "the file is CIF 2.0", nullptr},
      {"Ctrl-Z", "CIF", cif_cell + p1 + xyz_loop + "O1 0.1 0.2 0.3\n\x1a", " Line 15 of the CIF file", nullptr},
      {"magnetic CIF", "CIF",
       cif_cell + "_space_group_magn.name_BNS 'P 1'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       " Line 8 of the CIF file", nullptr},
      {"superspace CIF", "CIF", cif_cell + p1 + "_cell_modulation_dimension 1\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       "makes it a superspace CIF", nullptr},
      {"no data_ line", "CIF", cif_cell.substr(7) + p1 + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       "The file has no data_ line"},
      {"long line read whole", "CIF",
       cif_cell + p1 + xyz_loop + "O1 0.1 0.2" + std::string(3000, ' ') + "0.3\nO2 0.4 0.5 0.6\n", nullptr, nullptr,
       [](const read_result& r) {
         // The z of O1 stands behind 3000 blanks. A line cut at a fixed length would lose it, and
         // the rest could be taken for a line of its own.
         EXPECT_EQ(r.atoms.natoms, 2);
         expect_atom(r, 1, "O1", "O", {0.1f, 0.2f, 0.3f});
       }},
      {"SHELX line past 80 characters", "SHX",
       shx_head + "SFAC C O\nUNIT 2 2\nO1 2 0.1 0.2" + std::string(70, ' ') + "0.3\nEND\n", "is longer than 80 characters",
       nullptr},
      {"SHELX comment past 80 characters", "SHX",
       shx_head + "SFAC C O\nUNIT 2 2\nO1 2 0.1 0.2 0.3 ! " + std::string(90, 'x') + "\nEND\n", nullptr, nullptr,
       [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 1); }},
      {"keyword line past 132 characters", "ZKF",
       "Cell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0.1 0.2" + std::string(130, ' ') + "0.3\n", " Line 3 of the file",
       nullptr},
      {"unknown H-M symbol", "CIF", cif_cell + "_symmetry_space_group_name_H-M 'P 21/q'\n" + xyz_loop + "O1 0 0 0\n",
       "cannot be built: no Hermann-Mauguin symbol", nullptr},
      {"H-M symbol read as Hall", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 4 4 4'\n" + xyz_loop + "O1 0 0 0\n",
       "cannot be built: no Hermann-Mauguin symbol", nullptr},
      // 10. Warnings, each naming its line.
      {"two operator loops that disagree", "CIF",
       cif_cell + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\nloop_\n_space_group_symop_operation_xyz\n"
       "'x,y,z'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, "Line 12: the operators of this loop are not those of the loop of line 8; the first loop is used",
       [](const read_result& r) { EXPECT_EQ(r.spg.multiplicity, 2); }},
      {"repeated label", "CIF", cif_cell + p1 + xyz_loop + "O1 0.1 0.2 0.3\nO1 0.4 0.5 0.6\n", nullptr,
       "Line 15: the atom O1 has the label of the atom of line 14",
       [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 2); }},
      {"dummy atom", "CIF",
       cif_cell + p1 + xyz_loop + "_atom_site_calc_flag\nO1 0.1 0.2 0.3 d\nX1 0.4 0.5 0.6 dum\n", nullptr,
       "Line 16: the atom X1 is a dummy atom", [](const read_result& r) {
         // The flag d marks a measured atom and dum a dummy one, so the flag has to be compared as
         // a whole word: a test of its first letter would drop O1 too.
         ASSERT_EQ(r.atoms.natoms, 1);
         EXPECT_EQ(r.atoms(1).label.trimmed(), "O1");
       }},
      {"occupancy above 1", "CIF",
       cif_cell + p1 + xyz_loop + "_atom_site_occupancy\nO1 0.1 0.2 0.3 1.2\n", nullptr,
       "Line 15: the atom O1 has the occupancy 1.2, outside 0 to 1"},
      {"negative U iso", "CIF", cif_cell + p1 + iso_loop + "O1 O 0.1 0.2 0.3 -0.01\n", nullptr,
       "Line 16: the atom O1 has a negative isotropic displacement value"},
      {"element from Wat1", "CIF", cif_cell + p1 + xyz_loop + "Wat1 0.1 0.2 0.3\n", nullptr,
       "Line 14: the atom Wat1 is taken as W, guessed from its label"},
      {"element from CA1", "CIF", cif_cell + p1 + xyz_loop + "CA1 0.1 0.2 0.3\n", nullptr,
       "Line 14: the atom CA1 is taken as Ca, guessed from its label"},
      {"symbol that does not read beside a number", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 21/q'\n_space_group_IT_number 14\n" + xyz_loop + "O1 0 0 0\n",
       nullptr, "Line 8: the space group P 21/q does not read", [](const read_result& r) {
         // The number builds the group when the symbol beside it does not read, and the fault is
         // then a warning and not an error.
         EXPECT_EQ(r.spg.number, 14);
       }},
      // 11. Translations written in decimals are the twelfths they stand for.
      {"R 3 with its centring in decimals", "CIF",
       hex_cell + "_symmetry_space_group_name_H-M 'R 3'\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-y,x-y,z'\n"
       "'-x+y,-x,z'\n'0.6667+x,0.3333+y,0.3333+z'\n'0.6667-y,0.3333+x-y,0.3333+z'\n'0.6667-x+y,0.3333-x,0.3333+z'\n"
       "'0.3333+x,0.6667+y,0.6667+z'\n'0.3333-y,0.6667+x-y,0.6667+z'\n'0.3333-x+y,0.6667-x,0.6667+z'\n" +
           xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         // Three rotations times three centring vectors. The written 0.3333 + 0.3333 is 0.6666 and
         // not the 0.6667 of the other line, so products close exactly only after the decimals
         // have become thirds.
         EXPECT_EQ(r.spg.multiplicity, 9);
         EXPECT_EQ(r.spg.number, 146);
       }},
      {"P 31 by operators of four decimals", "CIF",
       hex_cell + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-y,x-y,z+0.3333'\n'-x+y,-x,z+0.6667'\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         // The loop below reads three operators, so the count has to be sure first.
         ASSERT_EQ(r.spg.multiplicity, 3);
         // The screw's translation is a third, not the 0.3333 written.
         bool third = false;
         for (int k = 0; k < 3; ++k) {
           const float t = r.spg.ops[static_cast<std::size_t>(k)].translation[2];
           // The tolerance decides this test: 0.3333 is 3.3e-5 away from 1/3 and fails at 1e-6,
           // though it would pass at the 1e-4 used for the sixfold screw above.
           third = third || std::fabs(t - std::floor(t) - 1.0f / 3) < 1e-6f;
         }
         EXPECT_TRUE(third);
       }},
      {"P 61 by operators of three decimals", "CIF",
       hex_cell + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'x-y,x,z+0.167'\n'-y,x-y,z+0.333'\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.multiplicity, 6); }},
      {"SHELX SYMM in decimals", "SHX",
       "TITL t\nCELL 0.71073 5 5 7 90 90 120\nLATT -1\nSYMM -Y, X-Y, 0.3333+Z\nSYMM -X+Y, -X, 0.6667+Z\nSFAC C\n"
       "C1 1 0.1 0.2 0.3\nEND\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.multiplicity, 3); }},
      {"keyword Symm lines in decimals", "ZKF",
       "Cell 5 5 7 90 90 120\nSymm x,y,z\nSymm -y,x-y,z+0.333\nSymm -x+y,-x,z+0.667\nAtom C1 C 0.1 0.2 0.3 0.5 1\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.multiplicity, 3); }},
      {"operators of no group beside a symbol", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P -1'\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'x+1/12,y,z'\n"
       "'x,y+1/12,z'\n'x,y,z+1/12'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, "do not build a space group", [](const read_result& r) {
         // The two operators are those of P -1. The loop's translations of 1/12 along three axes
         // would make 12 * 12 * 12 = 1728 lattice points in the cell, so the symbol has to carry
         // the group.
         EXPECT_EQ(r.spg.multiplicity, 2);
         // The comparison in the test would accept further warnings beside the expected one, so
         // the count is checked here.
         ASSERT_EQ(io_formats_warnings.size(), 1u);
         EXPECT_NE(io_formats_warnings[0].find("Line 14: the operators of line 9"), std::string::npos) << io_formats_warnings[0];
         EXPECT_NE(io_formats_warnings[0].find("the space group P -1 of line 8 is used"), std::string::npos);
       }},
      // 12. A site counts as one the images closer than 0.2 A, in every reader.
      {"three decimals on a special position", "CIF",
       hex_cell16 + "_symmetry_space_group_name_H-M 'P 63/m m c'\n" + iso_loop + "_atom_site_occupancy\n"
       "O1 O 0.333 0.667 0.25 0.01 1\n",
       nullptr, nullptr, [](const read_result& r) {
         // 0.333, 0.667 misses 1/3, 2/3 by 0.017 A in this cell, and the threefold images lie 0.03
         // A apart. They count as one, so the site has 2 positions and not 6.
         EXPECT_EQ(r.atoms(1).mult, 2);
         // The stored occupancy is the chemical one times the site's multiplicity over that of the
         // general position: 1 * 2 / 24.
         EXPECT_FLOAT_EQ(r.atoms(1).occ, 2.0f / 24.0f);
       }},
      {"split sites beside a mirror", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 1 m 1'\n" + xyz_loop +
           "O1 0.1 0.028 0.3\nO2 0.1 0.01 0.3\nO3 0.1 0.5292 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         // The distance to a mirror image is twice that to the mirror: 2 * 0.028 * 6 = 0.336 A for
         // O1, 2 * 0.01 * 6 = 0.12 A for O2. The limit of 0.2 A lies between them.
         EXPECT_EQ(r.atoms(1).mult, 2);  // 0.34 A from its image across y = 0: two sites
         EXPECT_EQ(r.atoms(2).mult, 1);  // 0.12 A from its image: on the mirror
         EXPECT_EQ(r.atoms(3).mult, 2);  // 0.35 A from its image across y = 1/2
       }},
      {"near a fourfold axis", "CIF",
       cif_cell5 + "_symmetry_space_group_name_H-M 'P 4'\n" + xyz_loop + "O1 0.024 0 0.3\nO2 0.03 0 0.3\n", nullptr,
       nullptr, [](const read_result& r) {
         // O1: its fourfold images 0.17 A away, its twofold image 0.24 A: the
         // twofold is the fourfold's square, so the site is on the axis (as
         // cctbx says).
         EXPECT_EQ(r.atoms(1).mult, 1);
         // O2 is 0.15 A from the axis: its fourfold images are 0.15 * 1.414 = 0.21 A away and its
         // twofold image 0.3 A. No image is within 0.2 A, so there is nothing to complete and the
         // four positions stay.
         EXPECT_EQ(r.atoms(2).mult, 4);
       }},
      {"three decimals in a keyword file", "ZKF",
       "Cell 30 30 40 90 90 120\nSpgr P 63/m m c\nAtom O1 O 0.333 0.667 0.25 0.5 1\n", nullptr, nullptr,
       [](const read_result& r) { EXPECT_EQ(r.atoms(1).mult, 2); }},
      {"three decimals in a SHELX file", "SHX",
       "TITL t\nCELL 0.71073 30 30 40 90 90 120\nLATT 1\nSYMM -Y, X-Y, Z\nSYMM -X+Y, -X, Z\nSFAC O\n"
       "O1 1 0.333 0.667 0.1 10.33333 0.02\nEND\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.atoms(1).mult, 2); }},
      // 13. SHELX: Q peaks are no atoms; nothing past END is read.
      {"SHELX Q peaks", "SHX",
       shx_head + "SFAC C O\nUNIT 2 2\nO1 2 0.1 0.2 0.3 11 0.02\nQ1 1 0.6 0.2 0.3 11 0.05 1.23\n"
       "Q2 1 0.2 0.7 0.3 11 0.05 1.01\nHKLF 4\nEND\n",
       nullptr, "Line 8: 2 Q peaks (difference-density peaks, not atoms) are left out", [](const read_result& r) {
         // The peaks are left out of the list and share one warning, which gives their number and
         // the line of the first.
         ASSERT_EQ(r.atoms.natoms, 1);
         EXPECT_EQ(r.atoms(1).label.trimmed(), "O1");
       }},
      {"SHELX Q peak", "SHX", shx_head + "SFAC C O\nUNIT 2 2\nQ1 1 0.6 0.2 0.3 11 0.05 1.23\nO1 2 0.1 0.2 0.3 11 0.02\nEND\n",
       nullptr, "Line 7: 1 Q peak (a difference-density peak, not an atom) is left out",
       [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 1); }},
      {"SHELX text after END", "SHX",
       shx_head + "SFAC C O\nUNIT 2 2\nO1 2 0.1 0.2 0.3 11 0.02\nEND\n" + std::string(90, 'x') + "\nC9 1 0 0 0\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.atoms.natoms, 1); }},
      // 14. Keyword files: atom lines indented as any keyword line; what is
      // left out of an atom line, and the lines of the errors.
      {"indented keyword atom lines", "ZKF",
       "Cell 5 6 7 90 90 90\n Spgr P 1\n  Atom O1 O 0.1 0.2 0.3 0.5 1\n\tAtom O2 O 0.4 0.5 0.6 0.5 1\n", nullptr,
       nullptr, [](const read_result& r) {
         // One atom line stands behind two blanks, the other behind a tab, and the symbol line is
         // indented as well.
         ASSERT_EQ(r.atoms.natoms, 2);
         expect_atom(r, 2, "O2", "O", {0.4f, 0.5f, 0.6f});
       }},
      {"keyword atom without B and occupancy", "ZKF", "Cell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3\n",
       nullptr, "Line 3: the atom O1 has no B and no occupancy, taken as 0 and 1", [](const read_result& r) {
         // In P 1 the general position has multiplicity 1, so the occupancy taken as 1 is stored
         // unchanged.
         EXPECT_EQ(r.atoms(1).occ, 1.0f);
         EXPECT_EQ(r.atoms(1).biso, 0.0f);
       }},
      {"keyword atom without occupancy", "ZKF", "Cell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 0.7\n",
       nullptr, "Line 3: the atom O1 has no occupancy, taken as 1", [](const read_result& r) {
         EXPECT_EQ(r.atoms(1).occ, 1.0f);
         // The single number after the coordinates is the B and not the occupancy: what is missing
         // is missing from the end.
         EXPECT_FLOAT_EQ(r.atoms(1).biso, 0.7f);
       }},
      {"keyword cell that does not read", "ZKF", "Title t\nCell 5 6 7 90 90\nSpgr P 1\nAtom O1 O 0 0 0 0.5 1\n",
       "Bad Cell Parameters... (line 2)", nullptr},
      {"keyword atom that does not read", "ZKF", "Cell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0.1 0.2\n",
       "Error reading Coordinates of atom:O1 (line 3)", nullptr},
      // 15. Symbol items that name different groups are said; database
      // suffixes are settings.
      {"H-M items that disagree", "CIF",
       cif_cell + p1 + "_space_group_name_H-M_alt 'P 1 21/c 1'\n_space_group_name_Hall '-P 2ybc'\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       nullptr, "Line 9: the space group P 1 21/c 1 is not the group P 1 of line 8; the group of line 8 is used",
       [](const read_result& r) {
         // The first symbol item that builds a group decides. P 1 21/c 1 would have given 4
         // operators.
         EXPECT_EQ(r.spg.multiplicity, 1);
         EXPECT_EQ(io_formats_warnings.size(), 2u);  // the Hall item too
       }},
      {"H-M beside the number of another group", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 21/c'\n_space_group_IT_number 15\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, "Line 9: the group number 15 is not the group P 21/c of line 8; the group of line 8 is used",
       [](const read_result& r) { EXPECT_EQ(r.spg.number, 14); }},
      {"H-M beside the number of its group in another setting", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 1 1 21/b'\n_space_group_IT_number 14\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.number, 14); }},
      {"origin choice 1 by S", "CIF",
       cubic_cell + "_symmetry_space_group_name_H-M 'F d -3 m S'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr, nullptr,
       [](const read_result& r) {
         EXPECT_EQ(r.spg.number, 227);
         // This code tells the origin choices apart, which the group number cannot: it is 0 here
         // and 2 for the same symbol with Z in the next row.
         EXPECT_EQ(r.spg.centric_code, 0);  // the centre off the origin
       }},
      {"origin choice 2 by Z", "CIF",
       cubic_cell + "_symmetry_space_group_name_H-M 'F d -3 m Z'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr, nullptr,
       [](const read_result& r) { EXPECT_EQ(r.spg.centric_code, 2); }},
      {"one origin and S", "CIF", cif_cell + "_symmetry_space_group_name_H-M 'P 21/c S'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.number, 14); }},
      {"hexagonal axes by H", "CIF", hex_cell + "_symmetry_space_group_name_H-M 'R -3 m H'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         EXPECT_EQ(r.spg.number, 166);
         // Twelve operators of -3 m times the three lattice points of the hexagonal cell. The same
         // group on rhombohedral axes has 12.
         EXPECT_EQ(r.spg.multiplicity, 36);
       }},
      // 16. The e glide of the b axis: the setting cctbx builds.
      {"B m e m", "CIF", cif_cell + "_space_group_name_H-M_alt 'B m e m'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, group_of("B m c m"))); }},
      {"Bbeb", "CIF", cif_cell + "_space_group_name_H-M_alt 'Bbeb'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, group_of("B b c b"))); }},
      // 17. Charges, binary files, full and bracketed symbols.
      {"charge with decimals", "CIF", cif_cell + p1 + iso_loop + "Fe1 Fe2.5+ 0.1 0.2 0.3 0.01\n", nullptr,
       "Line 16: the atom Fe1 of type Fe2.5+ takes the scattering factor of neutral Fe (its charge 2.5 is kept)",
       [](const read_result& r) {
         // The charge is taken off the element symbol and kept apart with its decimals, so it is
         // neither rounded nor lost when the neutral scattering factor is used.
         EXPECT_EQ(r.atoms(1).chem_symbol.trimmed(), "Fe");
         EXPECT_FLOAT_EQ(r.atoms(1).charge, 2.5f);
       }},
      {"PNG opened as a CIF", "CIF", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20) + "\n",
       "is not a text file (line 3)", nullptr},
      {"full H-M symbol", "CIF", cif_cell + "_symmetry_space_group_name_H-M 'C 2/m 2/c 21/a'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.number, 64); }},
      {"bracketed screw", "CIF", cif_cell + "_symmetry_space_group_name_H-M 'P2(1)/c'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.number, 14); }},
      // 18. A symbol is read for what it is: a full symbol of any system as
      // the group of its short symbol, a Hall item as a Hall symbol only.
      {"full cubic symbol with its origin", "ZKF",
       "Cell 8 8 8 90 90 90\nSpgr F 41/d -3 2/m :1\nAtom Fe1 Fe 0 0 0 0.5 1\n", nullptr, nullptr,
       [](const read_result& r) {
         EXPECT_EQ(r.spg.number, 227);
         // The number 227 would hold for both origin choices, so the whole group is compared with
         // that of the short symbol in the same setting.
         EXPECT_TRUE(spgr_equal(r.spg, group_of("F d -3 m :1")));
         EXPECT_EQ(r.spg.centric_code, 0);  // origin choice 1: the centre off the origin
         // At origin choice 1 the point 0,0,0 has a site symmetry of order 24, and 192 / 24 = 8.
         // At choice 2 it would have 16 positions, so the multiplicity confirms the setting as
         // well.
         EXPECT_EQ(r.atoms(1).mult, 8);
       }},
      {"full tetragonal symbol", "ZKF", "Cell 5 5 7 90 90 90\nSpgr P 4/m 2/m 2/m\nAtom O1 O 0.1 0.2 0.3 0.5 1\n",
       nullptr, nullptr, [](const read_result& r) {
         EXPECT_EQ(r.spg.number, 123);
         // 4/m m m has 16 operators and a P lattice adds none.
         EXPECT_EQ(r.spg.multiplicity, 16);
       }},
      {"full symbol on rhombohedral axes", "CIF",
       rhombohedral_cell + "_symmetry_space_group_name_H-M 'R -3 2/m :R'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) {
         EXPECT_EQ(r.spg.number, 166);
         // With the suffix :R the cell is primitive, so the 12 operators are not multiplied by a
         // centring.
         EXPECT_EQ(r.spg.multiplicity, 12);
       }},
      {"full trigonal symbol, compact", "CIF", hex_cell + "_symmetry_space_group_name_H-M 'P-312/m'\n" + xyz_loop +
       "O1 0.1 0.2 0.3\n", nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.number, 162); }},
      {"full hexagonal symbol", "ZKF", "Cell 5 5 7 90 90 120\nSpgr P 63/m 2/m 2/c\nAtom O1 O 0.1 0.2 0.3 0.5 1\n",
       nullptr, nullptr, [](const read_result& r) {
         EXPECT_EQ(r.spg.number, 194);
         // The full symbol must give the operators of the short one, not just its number.
         EXPECT_TRUE(spgr_equal(r.spg, group_of("P 63/m m c")));
       }},
      {"full symbol of axes its group lacks", "ZKF", "Cell 5 5 7 90 90 90\nSpgr P 4/m 21/m 2/m\nAtom O1 O 0 0 0 0.5 1\n",
       " Line 2: the space group P 4/m 21/m 2/m cannot be built: The axes of the full symbol", nullptr},
      {"setting the tables do not know", "ZKF", "Cell 8 8 8 90 90 90\nSpgr F d -3 m :3\nAtom O1 O 0 0 0 0.5 1\n",
       " Line 2: the space group F d -3 m :3 cannot be built: the tables know no such setting", nullptr},
      {"setting the tables do not know, CIF", "CIF",
       cif_cell5 + "_symmetry_space_group_name_H-M 'P 4/m m m :R'\n" + xyz_loop + "O1 0 0 0\n",
       "cannot be built: no Hermann-Mauguin symbol", nullptr},
      {"Hall P 2", "CIF", cif_cell + "_symmetry_space_group_name_Hall 'P 2'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) {
         // In a Hall symbol a first rotation without an axis letter points along c. The
         // Hermann-Mauguin symbol P 2 means the axis along b, so reading this item as one would
         // give another setting of the same number.
         EXPECT_TRUE(spgr_equal(r.spg, group_of("P 1 1 2")));
         // The operator texts are indexed from 0, unlike the atoms, so this is the second
         // operator, the twofold itself.
         EXPECT_EQ(r.spg.op_texts[1].trimmed(), "-x,-y,z");
       }},
      {"Hall P 2 after a blank", "CIF", cif_cell + "_symmetry_space_group_name_Hall ' P 2'\n" + xyz_loop +
       "O1 0.1 0.2 0.3\n", nullptr, nullptr,
       [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, group_of("P 1 1 2"))); }},
      {"Hall A 2, DDL2 name", "CIF", cif_cell + "_space_group.name_Hall 'A 2'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, group_of("A 1 1 2"))); }},
      {"Hall I 2", "CIF", cif_cell + "_symmetry_space_group_name_Hall 'I 2'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, group_of("I 1 1 2"))); }},
      {"Hall C 2", "CIF", cif_cell + "_space_group_name_Hall 'C 2'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       nullptr, [](const read_result& r) {
         // The expected group is built from the same text in Hall mode. The line below then shows
         // that the two readings of it really differ, without which this comparison would prove
         // little.
         EXPECT_TRUE(spgr_equal(r.spg, hall_group("C 2")));
         EXPECT_FALSE(spgr_equal(r.spg, group_of("C 2")));  // the H-M C 2 is C 1 2 1
       }},
      {"Hall P 2 beside its H-M symbol", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 1 1 2'\n_symmetry_space_group_name_Hall 'P 2'\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, group_of("P 1 1 2"))); }},
      {"Hall P 2 beside P 1 2 1", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 1 2 1'\n_symmetry_space_group_name_Hall 'P 2'\n" + xyz_loop +
           "O1 0.1 0.2 0.3\n",
       nullptr, "Line 9: the space group P 2 is not the group P 1 2 1 of line 8; the group of line 8 is used"},
      {"B b m b", "CIF", cif_cell + "_symmetry_space_group_name_H-M 'B b m b'\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, nullptr, [](const read_result& r) {
         EXPECT_EQ(r.spg.number, 66);
         // The number 66 is shared by the other settings of the group, so the Hall symbol pins
         // down which axes the letters belong to.
         EXPECT_TRUE(spgr_equal(r.spg, hall_group("-B 2b 2b")));
       }},
      {"Bbmb", "ZKF", "Cell 5 6 7 90 90 90\nSpgr Bbmb\nAtom O1 O 0.1 0.2 0.3 0.5 1\n", nullptr, nullptr,
       [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, hall_group("-B 2b 2b"))); }},
      {"B A M B of older files", "ZKF", "Cell 5 6 7 90 90 90\nSpgr B A M B\nAtom O1 O 0.1 0.2 0.3 0.5 1\n", nullptr,
       nullptr, [](const read_result& r) { EXPECT_TRUE(spgr_equal(r.spg, hall_group("-B 2b 2b"))); }},
      // 19. The number alone of a group of two origins or two sets of axes:
      // the keyword file keeps the table's first row, the CIF origin 2; the
      // setting used is said. SHELX files give their operators, never a number.
      {"number alone of two origins, keyword file", "ZKF", "Cell 8 8 8 90 90 90\nSpgr 227\nAtom Fe1 Fe 0 0 0 0.5 1\n",
       nullptr, "Line 2: the space group number 227 does not say its origin choice; origin choice 1 (F D -3 M:1) is used",
       [](const read_result& r) {
         // For a bare number the keyword file takes origin choice 1: the code is 0, and 0,0,0 has
         // 8 positions.
         EXPECT_EQ(r.spg.centric_code, 0);
         EXPECT_EQ(r.atoms(1).mult, 8);
       }},
      {"number alone of two origins, CIF", "CIF",
       cubic_cell + "_symmetry_Int_Tables_number 227\n" + xyz_loop + "Fe1 0 0 0\n", nullptr,
       "Line 8: the space group number 227 does not say its origin choice; origin choice 2 (F D -3 M) is used",
       [](const read_result& r) {
         // The CIF takes origin choice 2 for the same number: the centre lies at the origin, so
         // the code is 2.
         EXPECT_EQ(r.spg.centric_code, 2);
         // Here 0,0,0 has a site symmetry of order 12, and 192 / 12 = 16, twice what the keyword
         // file gives for the same atom line.
         EXPECT_EQ(r.atoms(1).mult, 16);
       }},
      {"number alone of an orthorhombic group of two origins, CIF", "CIF",
       cif_cell + "_space_group_IT_number 48\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       "Line 8: the space group number 48 does not say its origin choice; origin choice 2 (P N N N) is used"},
      {"number alone of two origins, keyword file, tetragonal", "ZKF",
       "Cell 5 5 7 90 90 90\nSpgr 141\nAtom O1 O 0.1 0.2 0.3 0.5 1\n", nullptr,
       "Line 2: the space group number 141 does not say its origin choice; origin choice 1 (I 41/A M D:1) is used"},
      {"number alone of two sets of axes, keyword file", "ZKF",
       "Cell 5 5 7 90 90 120\nSpgr 166\nAtom O1 O 0.1 0.2 0.3 0.5 1\n", nullptr,
       "Line 2: the space group number 166 does not say its axes; hexagonal axes (R -3 M) are used"},
      {"number alone of two sets of axes, CIF, hexagonal cell", "CIF",
       hex_cell + "_symmetry_Int_Tables_number 166\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       "Line 8: the space group number 166 does not say its axes; hexagonal axes (R -3 M) are used"},
      {"number alone of two sets of axes, CIF, rhombohedral cell", "CIF",
       rhombohedral_cell + "_symmetry_Int_Tables_number 146\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       "Line 8: the space group number 146 does not say its axes; rhombohedral axes (R 3:R) are used",
       [](const read_result& r) { EXPECT_EQ(r.spg.multiplicity, 3); }},
      {"number alone of one setting", "ZKF", "Cell 5 6 7 90 100 90\nSpgr 14\nAtom O1 O 0.1 0.2 0.3 0.5 1\n", nullptr,
       nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.number, 14); }},
      {"number beside a symbol of two origins", "CIF",
       cubic_cell + "_symmetry_space_group_name_H-M 'F d -3 m :1'\n_symmetry_Int_Tables_number 227\n" + xyz_loop +
           "Fe1 0 0 0\n",
       nullptr, nullptr, [](const read_result& r) { EXPECT_EQ(r.spg.centric_code, 0); }},
      // 20. A cell that spans no volume is refused with its line, in every reader.
      {"CIF cell 120 120 120", "CIF",
       "data_t\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 120\n_cell_angle_beta 120\n"
       "_cell_angle_gamma 120\n" + p1 + xyz_loop + "O1 0.1 0.2 0.3\n",
       "Line 7 of the CIF file |.cif: the cell 5 6 7 120 120 120 spans no volume", nullptr},
      {"CIF cell 179 1 90", "CIF",
       "data_t\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 179\n_cell_angle_beta 1\n"
       "_cell_angle_gamma 90\n" + p1 + xyz_loop + "O1 0.1 0.2 0.3\n",
       "Line 7 of the CIF file |.cif: the cell 5 6 7 179 1 90 spans no volume", nullptr},
      {"CIF cell c 1e-5", "CIF",
       "data_t\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 1e-5\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
       "_cell_angle_gamma 90\n" + p1 + xyz_loop + "O1 0.1 0.2 0.3\n",
       "Line 4 of the CIF file |.cif: the cell 5 6 1e-05 90 90 90 spans no volume", nullptr},
      {"CIF cell a 0.1", "CIF",
       "data_t\n_cell_length_a 0.1\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
       "_cell_angle_gamma 90\n" + p1 + xyz_loop + "O1 0.1 0.2 0.3\n",
       "Line 2 of the CIF file |.cif: the cell 0.1 6 7 90 90 90 spans no volume", nullptr},
      {"SHELX CELL 120 120 120", "SHX",
       "TITL t\nCELL 0.71 10 10 10 120 120 120\nLATT -1\nSFAC C\nUNIT 1\nC1 1 0.1 0.2 0.3 11 0.02\nEND\n",
       "Line 2 of the SHELX file |.res: the cell 10 10 10 120 120 120 spans no volume", nullptr},
      {"keyword file Cell 179 1 90", "ZKF", "Title t\nCell 10 10 10 179 1 90\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 1 1\n",
       "The cell 10 10 10 179 1 90 spans no volume|(line 2)", nullptr},
      // 21. An atom that the file marks as one of its own images keeps its
      // images: half occupied 0.084 A off the mirror of P 1 21/m 1 (4), on it
      // (2); fully occupied off it, the 0.2 A rule (2); a negative disorder
      // group 0.02 A off a two-fold of I a -3 (48), fully occupied (48),
      // without the group (24).
      {"half occupied near a mirror", "CIF",
       "data_t\n_cell_length_a 7.5\n_cell_length_b 9.8\n_cell_length_c 6.2\n_cell_angle_alpha 90\n"
       "_cell_angle_beta 105\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1 21/m 1'\n" + xyz_loop +
           "_atom_site_occupancy\nH2B 0.1 0.25857 0.3 0.50\nH9 0.1 0.25 0.3 0.50\nH3 0.1 0.25857 0.3 1\n"
           "H4 0.1 0.25857 0.3 0.6\n",
       nullptr, nullptr, [](const read_result& r) {
         // The mirror lies at y = 1/4, so y = 0.25857 is 0.00857 * 9.8 = 0.084 A off it and 0.168
         // A from its image. That is within 0.2 A, so distance alone would merge the two.
         ASSERT_EQ(r.atoms.natoms, 4);
         // Half occupied and off the mirror, the atom and its image share one place, so both are
         // kept: 4 of 4 positions, and the occupancy stays 0.5 * 4 / 4.
         EXPECT_EQ(r.atoms(1).mult, 4);
         EXPECT_FLOAT_EQ(r.atoms(1).occ, 0.5f);
         // Exactly on the mirror the image is the same point, so an occupancy of a half does not
         // double it.
         EXPECT_EQ(r.atoms(2).mult, 2);
         EXPECT_EQ(r.atoms(3).mult, 2);
         // An occupancy of 0.6 does not mark the atom as one of two images, since the two would
         // add up to 1.2.
         EXPECT_EQ(r.atoms(4).mult, 2);
       }},
      {"negative disorder group near a two-fold", "CIF",
       "data_t\n_cell_length_a 15\n_cell_length_b 15\n_cell_length_c 15\n_cell_angle_alpha 90\n"
       "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'I a -3'\n" + xyz_loop +
           "_atom_site_occupancy\n_atom_site_disorder_group\nC20 0.1234 0.00133 0.25 0.25 -1\n"
           "C21 0.1234 0.00133 0.25 1 -1\nC22 0.1234 0.00133 0.25 1 .\nC23 0.1234 0.00133 0.25 1 1\n"
           "C24 0.1234 0.00133 0.25 1 12\nC25 0.1234 0.00133 0.25 1 -0\nC26 0.1234 0.00133 0.25 1 -12\n",
       nullptr, nullptr, [](const read_result& r) {
         // The atoms share a position 0.00133 * 15 = 0.02 A off the axis, 0.04 A from its image,
         // so the multiplicities below depend on occupancy and disorder group alone.
         ASSERT_EQ(r.atoms.natoms, 7);
         // Group 12 is positive and changes nothing.
         EXPECT_EQ(r.atoms(5).mult, 24);
         // The group -0 has a minus sign but is no negative number, so it is treated as no
         // negative group.
         EXPECT_EQ(r.atoms(6).mult, 24);
         // A negative group of two digits works like -1.
         EXPECT_EQ(r.atoms(7).mult, 48);
         EXPECT_EQ(r.atoms(1).mult, 48);
         EXPECT_FLOAT_EQ(r.atoms(1).occ, 0.25f);
         EXPECT_EQ(r.atoms(2).mult, 48);
         // The dot means no group, so the distance rule holds, as it does for the positive group 1
         // in the next line.
         EXPECT_EQ(r.atoms(3).mult, 24);
         EXPECT_EQ(r.atoms(4).mult, 24);
       }},
      {"PART -1 near a mirror", "SHX",
       "TITL t\nCELL 0.71 7.5 9.8 6.2 90 105 90\nLATT 1\nSYMM -X, 1/2+Y, -Z\nSFAC H\nUNIT 4\nPART -1\n"
       "H2B 1 0.1 0.25857 0.3 10.5 0.02\nPART 0\nH3 1 0.1 0.25857 0.3 10.5 0.02\nEND\n",
       nullptr, nullptr, [](const read_result& r) {
         // Both atoms have the same coordinates and the same sof, 10.5, which is 0.5 held fixed.
         // Only the PART lines tell them apart.
         ASSERT_EQ(r.atoms.natoms, 2);
         EXPECT_EQ(r.atoms(1).mult, 4);
         // In PART 0 a sof of 0.5 is what a fully occupied atom on the mirror has in SHELX, 2 of 4
         // positions, so it is not taken as a sign of disorder.
         EXPECT_EQ(r.atoms(2).mult, 2);
       }},
      // 22. PART's sof goes to the atoms under it that give none of their own.
      {"PART 1 41", "SHX",
       shx_head + "SFAC C O\nUNIT 2 2\nFVAR 1.0 0.5 0.5 0.8906\nPART 1 41\nC1 1 0.1 0.2 0.3\nO1 2 0.2 0.3 0.4 11 0.02\n"
                  "O2 2 0.25 0.3 0.4 21 0.02\nPART 0\nO3 2 0.3 0.3 0.4\nEND\n",
       nullptr, nullptr, [](const read_result& r) {
         ASSERT_EQ(r.atoms.natoms, 4);
         // C1 has no sof of its own and takes 41 from PART: the fourth FVAR value, 0.8906, times
         // 1.
         EXPECT_FLOAT_EQ(r.atoms(1).occ, 0.8906f);
         // A sof written on the atom wins over that of PART: 11 is 1 held fixed.
         EXPECT_FLOAT_EQ(r.atoms(2).occ, 1.0f);
         // 21 is the second FVAR value, 0.5, times 1.
         EXPECT_FLOAT_EQ(r.atoms(3).occ, 0.5f);
         // PART 0 ends the part and its sof, so O3 falls back to 1.
         EXPECT_FLOAT_EQ(r.atoms(4).occ, 1.0f);
       }},
      {"PART that does not read", "SHX",
       "TITL t\nCELL 0.71 7.5 9.8 6.2 90 105 90\nLATT 1\nSYMM -X, 1/2+Y, -Z\nSFAC H\nUNIT 4\nFVAR 1 0.5\n"
       "PART -1 21\nH1 1 0.1 0.25857 0.3\nPART one\nH2 1 0.1 0.25857 0.3\nEND\n",
       nullptr, "Line 10: PART takes a whole part number and a sof; the atoms after it are read as in no part",
       [](const read_result& r) {
         ASSERT_EQ(r.atoms.natoms, 2);
         // The negative part keeps the image 0.168 A away as a position of its own.
         EXPECT_EQ(r.atoms(1).mult, 4);
         // The 21 on the PART line is the second FVAR value, 0.5, taken by H1 because its line
         // ends after the coordinates.
         EXPECT_FLOAT_EQ(r.atoms(1).occ, 0.5f);
         // A PART line that does not read also ends the part before it. Were PART -1 still in
         // force, H2 would have 4 positions and an occupancy of 0.5.
         EXPECT_EQ(r.atoms(2).mult, 2);
         EXPECT_FLOAT_EQ(r.atoms(2).occ, 1.0f);
       }},
      // 23. What the readers pass over is said, with its line: an
      // anisotropic line after a blank or comment line, a symbol item that
      // does not read after one that built the group, an operator that does
      // not read beside a symbol that builds the group.
      {"anisotropic line after a comment", "ZKF",
       "Title t\nCell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 1 1\n! the tensor\n"
       "U_ij 0.01 0.02 0.03 0 0 0\n",
       nullptr, "Line 6: the anisotropic line (U_IJ) does not follow an atom line; it is ignored",
       [](const read_result& r) { EXPECT_EQ(r.atoms(1).th_type.trimmed(), "isotr"); }},
      {"anisotropic line after a blank line", "ZKF",
       "Title t\nCell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 1 1\n\nB_ij 0.01 0.02 0.03 0 0 0\n",
       nullptr, "Line 6: the anisotropic line (B_IJ) does not follow an atom line; it is ignored"},
      {"anisotropic line first in the file", "ZKF",
       "U_ij 0.01 0.02 0.03 0 0 0\nCell 5 6 7 90 90 90\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 1 1\n", nullptr,
       "Line 1: the anisotropic line (U_IJ) does not follow an atom line; it is ignored"},
      {"Hall item xyz after the H-M item", "CIF",
       cif_cell + p1 + "_symmetry_space_group_name_Hall 'xyz'\n" + xyz_loop + "O1 0.1 0.2 0.3\n", nullptr,
       "Line 9: the space group xyz does not read (", [](const read_result& r) { EXPECT_EQ(r.spg.number, 1); }},
      {"operator typo beside the symbol", "CIF",
       cif_cell + "_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n"
                  "-x,y+1/2,-z+1/2\n-x,-y.-z\nx,-y+1/2,z+1/2\n" + xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, "Line 13: the operator does not read (", [](const read_result& r) {
         // The symbol builds the group, so the operator with a point in place of a comma costs a
         // warning only.
         EXPECT_EQ(r.spg.number, 14);
         // All four operators of P 1 21/c 1 are in use, the one the loop failed to give included.
         EXPECT_EQ(r.atoms(1).mult, 4);
       }},
      {"operator of infinite order beside the symbol", "CIF",
       cif_cell5 + "_symmetry_space_group_name_H-M 'P 4'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\ny,x+y,z\n" +
           xyz_loop + "O1 0.1 0.2 0.3\n",
       nullptr, "Line 12: the operator does not read (", [](const read_result& r) { EXPECT_EQ(r.spg.number, 75); }},
  };
  return table;
}

// Cuts the text at each c and copies the pieces, so they do not depend on the text afterwards.
// There is one piece more than there are separators: "a|b" gives a and b, and a text without a
// separator comes back whole as a single piece.
std::vector<std::string> split_on(std::string_view t, char c) {
  std::vector<std::string> out;
  // The loop has no condition of its own: it ends by the return once no further separator is
  // found, after the last piece has been stored.
  for (std::size_t at = 0;;) {
    const std::size_t end = t.find(c, at);
    out.emplace_back(t.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return out;
    at = end + 1;
  }
}

std::string extension(const char* mode) {
  // A std::string makes the comparisons below compare characters, where two const char pointers
  // would compare addresses.
  const std::string m = mode;
  // A mode that is neither CIF nor SHX gets the extension of the keyword file.
  return m == "CIF" ? ".cif" : m == "SHX" ? ".res" : ".zkf";
}

}  // namespace

// Writes each row to a file of its own, reads it by the mode the row gives and compares the
// outcome in the order error, warnings, contents.
TEST(StructureFileRulings, TableOfSmallFiles) {
  for (const ruling& r : rulings()) {
    // Adds the row's name to any failure below, the ones inside the check functions included.
    SCOPED_TRACE(r.name);
    // A named object, so that it outlives the read that uses its path.
    sf_test::temp_file file(r.text, extension(r.mode));
    // Made anew for each row, so no atom or operator of an earlier row can satisfy a check.
    read_result out;
    readn_set_xtal_structure_split(file.path, out.cell, out.spg, out.atoms, r.mode);
    const std::string m = message();
    if (r.error) {
      EXPECT_TRUE(err_form) << m;
      for (const std::string& part : split_on(r.error, '|')) EXPECT_NE(m.find(part), std::string::npos) << m;
      // After an expected error neither the warnings nor the contents are compared.
      continue;
    }
    if (err_form) {  // every row is tried: one that fails hides no other
      ADD_FAILURE() << m;
      continue;
    }
    // The warnings are joined with newlines, so an expected text, which holds none, can match only
    // within a single warning. The joined text is also what a failure prints.
    std::string all;
    for (const std::string& w : io_formats_warnings) all += w + "\n";
    if (r.warning)
      EXPECT_NE(all.find(r.warning), std::string::npos) << all;
    else
      EXPECT_TRUE(io_formats_warnings.empty()) << all;
    // Rows that leave the check out hold an empty std::function, which tests as false and must not
    // be called.
    if (r.check) r.check(out);
  }
}

// The numbers of a CIF are read at once in their common form: whatever the
// form, a value and its deviation are those getnum_std gives.
TEST(StructureFileRulings, CifNumbersAreThoseOfGetnumStd) {
  // The words cover signs, zeros with a minus, a missing digit before or after the point,
  // exponents in both cases, leading zeros, more digits than a float holds and values near the
  // ends of its range.
  const char* const words[] = {"5.4309(2)", "-0.0000", "-0", ".5", "-.25(3)", "5.", "12", "1e3", "1.5E-2(4)",
                               "2.5e-07", "0.1234567890123", "123456789012345678", "3.4E38", "1E-31", "1e5(12)",
                               "007.100(10)", "1.0(0)", "0.33333333"};
  for (const char* w : words) {
    SCOPED_TRACE(w);
    // A file of two lines with a alone. The other cell items are absent, so only the first element
    // of each array is compared.
    const std::vector<std::string> lines = {"data_x", std::string("_cell_length_a ") + w};
    int first = 1;
    std::array<float, 6> cell{}, sigma{};
    read_cif_cell(lines, first, 2, cell, &sigma);
    std::array<float, 2> v{}, s{};
    // n receives how many numbers were found. Anything but one would make v[0] and s[0]
    // meaningless for the comparison.
    int n = 0;
    getnum_std(w, std::span<float>(v), std::span<float>(s), n);
    ASSERT_EQ(n, 1);
    // Words such as -0, -.25(3) and 1e5(12) fall outside these bounds and end here, after the
    // check that they read as one number.
    const bool length = v[0] > 0.0f && v[0] < 1.0e4f;
    if (!length) continue;  // not a cell length: the cell keeps its default
    // Compared for exact equality: the quick way must reach the same float, down to the last bit,
    // for the value and for its deviation.
    EXPECT_EQ(cell[0], v[0]);
    EXPECT_EQ(sigma[0], s[0]);
    EXPECT_FALSE(std::signbit(cell[0]));
  }
}

// A list read again keeps its room, never its atoms: an anisotropic atom of
// the first file leaves nothing in the isotropic atom of the second.
TEST(StructureFileRulings, ListReadAgainHoldsOnlyTheNewAtoms) {
  // Two atoms, the first with a tensor: it fills the place that the single atom of the second file
  // will take.
  const std::string aniso =
      cif_cell + p1 + iso_loop + "N1 N 0.1 0.2 0.3 0.01\nO2 O 0.4 0.5 0.6 0.02\nloop_\n_atom_site_aniso_label\n"
      "_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n"
      "_atom_site_aniso_U_13\n_atom_site_aniso_U_23\nN1 0.01 0.02 0.03 0 0 0\n";
  sf_test::temp_file first(aniso, ".cif"), second(cif_cell + p1 + xyz_loop + "C1 0.7 0.8 0.9\n", ".cif");
  // One object for both reads, since what the first leaves behind is what is tested.
  read_result r;
  readn_set_xtal_structure_split(first.path, r.cell, r.spg, r.atoms, "CIF");
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(r.atoms.natoms, 2);
  EXPECT_EQ(r.atoms(1).th_type.trimmed(), "aniso");
  readn_set_xtal_structure_split(second.path, r.cell, r.spg, r.atoms, "CIF");
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(r.atoms.natoms, 1);
  // The vector itself must have shrunk to one element, not just the counter beside it.
  EXPECT_EQ(r.atoms.atom.size(), 1u);
  expect_atom(r, 1, "C1", "C", {0.7f, 0.8f, 0.9f});
  // The second file gives no displacement values, so the three fields below can differ from their
  // defaults only by something left over from N1.
  EXPECT_EQ(r.atoms(1).th_type.trimmed(), "isotr");
  EXPECT_EQ(r.atoms(1).u[0], 0.0f);
  EXPECT_EQ(r.atoms(1).biso, 0.0f);
}

// The SHELX template writer is checked by its reader: what it writes builds
// the group it was given, a centring no LATT code names included (R on
// reverse axes, a supercell's (0,0,1/2)).
TEST(StructureFileRulings, ShelxTemplateReadsBackAsItsGroup) {
  // A group given by generators, with the number of operators that it must have when complete.
  struct group_case {
    const char* name;
    std::vector<std::string> generators;
    std::array<float, 6> cell;
    int multiplicity;
  };
  // The multiplicities follow from the lattices. The reverse setting has its centring at
  // 1/3,2/3,1/3 where the obverse one has 2/3,1/3,1/3. In the I 4/m m m row the vectors
  // 1/2,1/2,1/2 and 0,0,1/2 also give 1/2,1/2,0, so there are four lattice points and 16 * 4 = 64
  // operators.
  const group_case cases[] = {
      {"R 3 reverse", {"-y,x-y,z", "x+1/3,y+2/3,z+1/3"}, {5, 5, 7, 90, 90, 120}, 9},
      {"R -3 m reverse", {"-y,x-y,z", "y,x,-z", "-x,-y,-z", "x+1/3,y+2/3,z+1/3"}, {5, 5, 7, 90, 90, 120}, 36},
      {"I 4/m m m with (0,0,1/2)", {"-y,x,z", "x,-y,-z", "-x,-y,-z", "x+1/2,y+1/2,z+1/2", "x,y,z+1/2"},
       {5, 5, 7, 90, 90, 90}, 64},
      {"R 3 obverse", {"-y,x-y,z", "x+2/3,y+1/3,z+1/3"}, {5, 5, 7, 90, 90, 120}, 9},
      {"C 2/c", {"-x,y,-z+1/2", "-x,-y,-z", "x+1/2,y+1/2,z"}, {5, 6, 7, 90, 100, 90}, 8},
  };
  for (const group_case& c : cases) {
    SCOPED_TRACE(c.name);
    crystal_cell cell;
    set_crystal_cell(vec3f{{c.cell[0], c.cell[1], c.cell[2]}}, vec3f{{c.cell[3], c.cell[4], c.cell[5]}}, cell);
    space_group given;
    // Closes the generators into a full group. A failure ends the test with the symmetry message,
    // as there would be nothing to write.
    ASSERT_TRUE(io_formats_detail::group_from_operators(c.generators, given)) << symm_error_message.trimmed();
    // Checked before writing, so that a wrong list of generators is not mistaken for a fault of
    // the writer or the reader.
    ASSERT_EQ(given.multiplicity, c.multiplicity);
    atom_list atoms;
    allocate_atom_list(1, atoms);
    atoms(1).label = "C1";
    atoms(1).x = vec3f{{0.1f, 0.2f, 0.3f}};
    atoms(1).occ = 1.0f;
    // Made empty just to have a path; the writer fills it.
    sf_test::temp_file file("", ".res");
    write_shx_template(file.path, 2, "t", 0.71073f, 4, cell, given, atoms);
    ASSERT_FALSE(err_form) << message();
    read_result back;
    readn_set_xtal_structure_split(file.path, back.cell, back.spg, back.atoms, "SHX");
    ASSERT_FALSE(err_form) << message();
    // Says by a plain number how a group that comes back wrong differs; the line below compares
    // the groups themselves.
    EXPECT_EQ(back.spg.multiplicity, c.multiplicity);
    EXPECT_TRUE(spgr_equal(back.spg, given));
  }
}

// The search for a site's symmetry takes shortcuts (the identity without a
// test, a bound on the distance from the spacing of the lattice planes
// before the shifts are tried): it gives what the plain search gives, every
// operator tried at every shift, for points on, near and off the elements of
// groups of every family in oblique and right-angled cells, at the readers'
// distance and at the images' distance.
TEST(StructureFileRulings, SiteMultiplicityIsThatOfThePlainSearch) {
  // The plain search: the operators that bring the point within the distance
  // of itself at any shift of -1, 0, 1 cells, with their products.
  auto plain = [](const vec3f& x, const space_group& g, const crystal_cell& cell, float distance) {
    // Squared in double, so the distances can be compared without taking roots.
    const double limit = static_cast<double>(distance) * distance;
    auto close = [&](const vec3f& y) {
      for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
          for (int c = -1; c <= 1; ++c) {
            double d[3];
            for (int i = 0; i < 3; ++i) {
              const double e = static_cast<double>(y[i]) - x[i];
              // Rounding brings the difference to within half a cell on each axis, but in an
              // oblique cell this is not yet the shortest. With a = b = 1 and gamma 120 the
              // difference 0.5,-0.5 has the squared length 0.75, and one cell less along a,
              // -0.5,-0.5, has 0.25. Hence the 27 shifts.
              d[i] = e - std::round(e) + (i == 0 ? a : i == 1 ? b : c);
            }
            double q = 0;
            // The squared length by the metric tensor, whose indices start at 1.
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 3; ++j) q += d[i] * cell.GD(i + 1, j + 1) * d[j];
            if (q < limit) return true;
          }
      return false;
    };
    std::vector<int> site;
    // The identity moves the point by nothing, so it is found for any distance above 0.
    for (int k = 0; k < g.multiplicity; ++k)
      if (close(applyso(g.ops[static_cast<std::size_t>(k)], x))) site.push_back(k);
    // Keeps the remainder below from dividing by zero.
    if (site.empty()) return g.multiplicity;
    // Finds a product among the operators of the group. The rotations must be equal, while the
    // translations may differ by whole cells, within 1e-4, because a product can leave the cell.
    // The result is -1 when no operator matches.
    auto index_of = [&](const sym_oper& p) {
      for (int k = 0; k < g.multiplicity; ++k) {
        const sym_oper& q = g.ops[static_cast<std::size_t>(k)];
        bool same = p.rotation == q.rotation;
        for (int i = 0; i < 3 && same; ++i) {
          const float t = p.translation[i] - q.translation[i];
          same = std::fabs(t - std::round(t)) <= 1.0e-4f;
        }
        if (same) return k;
      }
      return -1;
    };
    // Completes the set under products. The list grows while it is walked, so the size is read
    // again at each step and new members are multiplied as well. Example: the fourfold images of a
    // point are near but its twofold image is not; the square of the fourfold adds the twofold and
    // the set has 4 members. It ends because an index is added once and there are finitely many.
    for (std::size_t i = 0; i < site.size(); ++i)
      for (std::size_t j = 0; j <= i; ++j)
        for (const auto& [p, q] : {std::pair{site[i], site[j]}, std::pair{site[j], site[i]}}) {
          // p and q are copies taken before the loop body, so the push_back below can move the
          // list without harm. Both orders are tried because the product of two operators depends
          // on the order.
          const int k = index_of(sym_prod(g.ops[static_cast<std::size_t>(p)], g.ops[static_cast<std::size_t>(q)]));
          if (k >= 0 && std::find(site.begin(), site.end(), k) == site.end()) site.push_back(k);
        }
    const int order = static_cast<int>(site.size());
    // The number of positions is the order of the group over that of the site: 24 operators and 12
    // on the site leave 2. A set whose size does not divide the order cannot be a subgroup, and
    // the point is then counted as general.
    return g.multiplicity % order == 0 ? g.multiplicity / order : g.multiplicity;
  };
  // Each of the 18 groups is tried in each of the 7 cells, whether or not the cell suits it. Both
  // searches get the same pair, so their results must agree even where a cell lacks the symmetry
  // of the group.
  const char* const symbols[] = {"P 1",    "P -1",     "P 1 2/m 1", "C 1 2/c 1", "P 21/c",   "P m m m",  "F d d d",
                                 "I 41/a", "P 4/m m m", "R -3 m",   "R -3 c:R", "P 63/m m c", "P m -3 m", "I a -3",
                                 "F m -3 m", "F d -3 m", "P 6/m m m", "I 4/m m m"};
  // The oblique cells matter most for the bound from the lattice planes, as there the spacing of
  // the planes is well below the edge.
  const std::array<float, 6> cells[] = {{7.1f, 8.3f, 9.7f, 90, 90, 90},     {7.1f, 8.3f, 9.7f, 90, 104.5f, 90},
                                        {6.0f, 6.0f, 6.0f, 72, 72, 72},     {5.0f, 5.0f, 14.0f, 90, 90, 120},
                                        {4.2f, 11.0f, 30.0f, 63, 117, 101}, {25.0f, 25.0f, 25.0f, 90, 90, 90},
                                        {4.0f, 9.0f, 5.0f, 62, 90, 90}};
  // A fixed seed gives the same points in each run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto uniform = [&seed]() {
    // Unsigned arithmetic wraps at 2^32, so the overflow is part of the generator.
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits over 2^24. A float holds any 24-bit integer exactly, so the result lies
    // from 0 up to but not including 1.
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int points = 0, special = 0;
  for (const char* symbol : symbols) {
    SCOPED_TRACE(symbol);
    const space_group g = group_of(symbol);
    // A symbol that failed to build would leave no operators, and the index below would divide by
    // zero.
    ASSERT_GT(g.multiplicity, 0);
    for (const auto& c : cells) {
      crystal_cell cell;
      set_crystal_cell(vec3f{{c[0], c[1], c[2]}}, vec3f{{c[3], c[4], c[5]}}, cell);
      for (int n = 0; n < 24; ++n) {
        // Elements in braces are evaluated from left to right, so the three draws go to x, y and z
        // in a fixed order.
        vec3f x{{uniform(), uniform(), uniform()}};
        // Half the points on an element (midway to an image of order two or
        // more), then pushed off it by up to 0.3 A along a random direction.
        if (n % 2 == 0) {
          // n / 2 runs from 0 to 11, so up to twelve operators from the start of the list get a
          // point; smaller groups go round again.
          const sym_oper& op = g.ops[static_cast<std::size_t>(n / 2 % g.multiplicity)];
          const vec3f y = applyso(op, x);
          // The midpoint to the image nearest along each axis. For -x and x = 0.9 the image is
          // 0.1, the rounded difference -1, and the midpoint 0.5 * (0.9 + 0.1 + 1) = 1.0, which is
          // the centre at a lattice point.
          for (int i = 0; i < 3; ++i) x[i] = 0.5f * (x[i] + y[i] - std::round(y[i] - x[i]));
          // n is even here, so n % 4 is 0 or 2: half of these points stay exactly where they are,
          // and the others get a push below 0.2.
          const float push = 0.3f * uniform() * static_cast<float>(n % 4) / 3.0f;
          // Dividing by the edge turns angstroms into fractions of the cell, so the push has the
          // same size in a cell of 4 A as in one of 30 A.
          for (int i = 0; i < 3; ++i) x[i] += push * (uniform() - 0.5f) / c[static_cast<std::size_t>(i)];
        }
        // The same point is tried at both limits, since a shortcut could hold at one distance and
        // fail at the other.
        for (const float distance : {io_formats_detail::site_distance, io_formats_detail::image_distance}) {
          const int want = plain(x, g, cell, distance);
          EXPECT_EQ(io_formats_detail::site_multiplicity(x, g, cell, distance), want)
              << x[0] << " " << x[1] << " " << x[2] << " cell " << c[4] << " distance " << distance;
          // Counts the results below the general multiplicity, one for each distance, so a point
          // can add up to two.
          special += want < g.multiplicity ? 1 : 0;
        }
        ++points;
      }
    }
  }
  // Guards the test itself: there are 18 * 7 * 24 = 3024 points, and if nearly all were general,
  // the two searches would agree without the shortcuts having been put to any use.
  EXPECT_GT(special, points / 4);  // the points meet elements, not only general positions
}

// Labels are cut between characters of UTF-8: the longest head within the
// bytes that ends where a character ends; bytes that begin no character
// (a file of another encoding) are left out with the rest.
TEST(StructureFileRulings, LabelsCutBetweenCharacters) {
  // max counts bytes, not characters: the Greek letter takes 2, the euro sign 3 and the last
  // symbol 4.
  struct row {
    std::string text;
    std::size_t max;
    std::string kept;
  } rows[] = {
      {"C12\u03b1\u03b1", 4, "C12"},
      {"C12\u03b1\u03b1", 5, "C12\u03b1"},
      {"C12\u03b1\u03b1", 7, "C12\u03b1\u03b1"},
      {"\u20ac\u20ac", 5, "\u20ac"},
      {"\U0001F600", 3, ""},
      {"\x80\x80\x80\x80", 2, ""},
      {"abc", 10, "abc"},
  };
  // The text of 7 bytes shows the cut: 4 bytes would split the first Greek letter and leave C12, 5
  // take it in, 7 keep the whole. A first character larger than the limit leaves an empty label,
  // as do the bytes 0x80, which only continue a character.
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(io_formats_detail::cut_label(r.text, r.max), r.kept);
  }
}
