// The CIF parser, the CIF item readers and the assembly of a data block.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "base/units.h"
#include "structure_files_test_support.h"

using sf_test::message;

namespace {

std::vector<std::string> cif_lines(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) r.push_back(l);
  return r;
}

int n_of(const std::vector<std::string>& l) { return static_cast<int>(l.size()); }

struct block_result {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  bool failed = false;
  std::string error;
};

block_result read_block(const std::string& text, std::optional<int> block = std::nullopt) {
  const auto lines = cif_lines(text);
  block_result r;
  init_err_form();
  readn_set_xtal_cif(lines, n_of(lines), r.cell, r.spg, r.atoms, block);
  r.failed = err_form;
  r.error = message();
  return r;
}

const char* const rutile =
    "data_rutile\n"
    "_cell_length_a 4.5937(2)\n"
    "_cell_length_b 4.5937(2)\n"
    "_cell_length_c 2.9587(3)\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_symmetry_space_group_name_H-M 'P 42/m n m'\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
    "Ti1 Ti4+ 0 0 0 0.0063(2) 1\n"
    "O1 O2- 0.3048(4) 0.3048(4) 0 0.0075 1.0\n";

}  // namespace

TEST(CifParser, SyntaxOfValues) {
  const auto lines = cif_lines(
      "# a comment\r\n"
      "data_one\r\n"
      "_a 'it''s'  # quote closes only before white space\n"
      "_b \"say \"hi\"now\"\n"
      "_c\n"
      ";first line\n"
      " second line\n"
      ";\n"
      "_d ?  _e .  _f '?'\n"
      "save_frame\n_g 1\nloop_ _h 1 2\nsave_\n"
      "loop_ _x _y\n 1 2\n 3\n 4\n"
      "_z\tvalue\n");
  cif_document doc;
  cif_parse(lines, 1, n_of(lines), doc);
  ASSERT_TRUE(doc.ok) << doc.error;
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].name, "one");
  EXPECT_EQ(doc.blocks[0].line, 2);
  ASSERT_EQ(doc.items.size(), 7u);  // the save frame is passed over
  EXPECT_EQ(doc.items[0].value.text, "it''s");
  EXPECT_EQ(doc.items[1].value.text, "say \"hi\"now");
  EXPECT_EQ(doc.items[2].value.text, "first line\n second line");
  EXPECT_TRUE(doc.items[2].value.text_field);
  EXPECT_EQ(doc.items[2].value.line, 6);
  EXPECT_TRUE(doc.items[3].value.is_null());
  EXPECT_TRUE(doc.items[4].value.is_null());
  EXPECT_FALSE(doc.items[5].value.is_null());  // quoted: a text
  EXPECT_EQ(doc.items[6].name, "_z");
  EXPECT_EQ(doc.items[6].value.text, "value");
  ASSERT_EQ(doc.loops.size(), 1u);
  EXPECT_EQ(doc.loops[0].rows(), 2);
  EXPECT_EQ(doc.loops[0].at(1, 1).text, "4");
  EXPECT_EQ(doc.loops[0].last_line, 17);
}

TEST(CifParser, SyntaxErrorsNameTheLine) {
  const std::pair<const char*, const char*> rows[] = {
      {"data_x\n_a 'open\n", "Unterminated quoted value at line 2"},
      {"data_x\n_a 'it's\n", "Unterminated quoted value at line 2"},
      {"data_x\n_a\n;text\nmore\n", "Unterminated text field starting at line 3"},
      {"data_x\nloop_\n_p\n_q\n1 2 3\n_r 1\n", "The loop at line 2 has 3 values for 2 names"},
      {"data_x\n_a 1\nstray\n", "A value where an item name is due at line 3: stray"},
      {"data_x\n_a\n_b 1\n", "The item _a at line 2 has no value"},
      {"data_x\n_a 1\n_b\n", "The item _b at line 3 has no value"},
      {"data_x\nloop_\n1 2\n", "The loop at line 2 has no names"},
  };
  for (const auto& [text, error] : rows) {
    SCOPED_TRACE(text);
    const auto lines = cif_lines(text);
    cif_document doc;
    cif_parse(lines, 1, n_of(lines), doc);
    EXPECT_FALSE(doc.ok);
    EXPECT_EQ(doc.error, error);
    block_result r = read_block(text);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, std::string(" ") + error);
  }
}

// A cell value that is there but no number, or none a cell can have, is an
// error naming its line and item: never the default taken in its place.
TEST(CifReaders, CellValuesThatAreNoNumbers) {
  struct bad_case {
    const char* line;
    const char* message;
  };
  const bad_case cases[] = {
      {"_cell_length_b 5.4309x", "_cell_length_b is not a number: 5.4309x"},
      {"_cell_length_b nan", "_cell_length_b is not a number: nan"},
      {"_cell_length_b 1e39", "_cell_length_b is not a number: 1e39"},
      {"_cell_length_b -3.2", "_cell_length_b is not a cell length: -3.2"},
      {"_cell_angle_beta 180", "_cell_angle_beta is not a cell angle: 180"},
      {"_cell_length_b 0", "_cell_length_b is not a cell length: 0"},
      {"_cell_length_b 20000", "_cell_length_b is not a cell length: 20000"},
      {"_cell_angle_beta 0", "_cell_angle_beta is not a cell angle: 0"},
      // The text shown is cut at 24 characters.
      {"_cell_length_b 1234567890123456789012345678x", "_cell_length_b is not a number: 123456789012345678901234"},
  };
  for (const bad_case& b : cases) {
    SCOPED_TRACE(b.line);
    const auto lines = cif_lines(std::string("data_x\n_cell_length_a 5.4309(2)\n") + b.line + "\n");
    int first = 1;
    std::array<float, 6> c{}, s{};
    init_err_form();
    read_cif_cell(lines, first, n_of(lines), c, &s);
    EXPECT_TRUE(err_form);
    EXPECT_EQ(message(), std::string(" Line 3 of the CIF file: ") + b.message);
  }
  init_err_form();
}

TEST(CifReaders, CellLambdaZ) {
  const auto lines = cif_lines(
      "data_x\n_cell_length_a 5.4309(2)\n_cell_length_b .\n_cell_length_c ?\n"
      "_cell_angle_beta 101.25(3)\n_cell_angle_gamma 90\n_diffrn_radiation_wavelength 1.5406\n"
      "_cell_formula_units_Z 4\n");
  int first = 1;
  std::array<float, 6> c{}, s{};
  read_cif_cell(lines, first, n_of(lines), c, &s);
  EXPECT_FLOAT_EQ(c[0], 5.4309f);
  EXPECT_NEAR(s[0], 0.0002f, 1e-9f);
  EXPECT_FLOAT_EQ(c[1], 1.0f);  // ".": the default stays
  EXPECT_FLOAT_EQ(c[2], 1.0f);  // "?"
  EXPECT_FLOAT_EQ(c[3], 90.0f);
  EXPECT_FLOAT_EQ(c[4], 101.25f);
  EXPECT_NEAR(s[4], 0.03f, 1e-8f);
  EXPECT_EQ(first, 6);  // the line of _cell_angle_gamma
  float lambda = 0, z = 0;
  first = 1;
  read_cif_lambda(lines, first, n_of(lines), lambda);
  EXPECT_FLOAT_EQ(lambda, 1.5406f);
  EXPECT_EQ(first, 7);
  first = 1;
  read_cif_z(lines, first, n_of(lines), z);
  EXPECT_FLOAT_EQ(z, 4.0f);
  const auto none = cif_lines("data_x\n_cell_length_a 3\n");
  first = 1;
  read_cif_lambda(none, first, 2, lambda);
  EXPECT_FLOAT_EQ(lambda, 0.71073f);
  read_cif_z(none, first, 2, z);
  EXPECT_FLOAT_EQ(z, 0.0f);
  // The range limits the search.
  first = 3;
  read_cif_cell(lines, first, n_of(lines), c, &s);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  // The first of an item and a loop of the same name wins, whichever it is.
  const auto both = cif_lines("data_x\n_diffrn_radiation_wavelength 1.54\nloop_\n_diffrn_radiation_wavelength\n0.7\n");
  first = 1;
  read_cif_lambda(both, first, n_of(both), lambda);
  EXPECT_FLOAT_EQ(lambda, 1.54f);
  const auto loop_first = cif_lines("data_x\nloop_\n_diffrn_radiation_wavelength\n0.7\n_diffrn_radiation_wavelength 1.54\n");
  first = 1;
  read_cif_lambda(loop_first, first, n_of(loop_first), lambda);
  EXPECT_FLOAT_EQ(lambda, 0.7f);
  EXPECT_EQ(first, 2);
}

TEST(CifReaders, TitlesAndSymbols) {
  struct row {
    const char* text;
    const char* title;
    const char* hm;
    const char* hall;
  };
  const row rows[] = {
      {"data_x\n_publ_section_title\n;\n'Quartz at 300 K'\n;\n_symmetry_space_group_name_H-M 'P 21/c'\n", "Quartz at 300 K",
       "P 21/c", ""},
      {"data_x\n_publ_section_title 'It''s'\n_symmetry_space_group_name_H-M P21/c\n", "It''s", "P21/c", ""},
      {"data_x\n_publ_section_title\n;\n?\n;\n_space_group_name_H-M_alt 'F d -3 m Z'\n", "?", "F d -3 m:2", ""},
      {"data_x\n_publ_section_title ?\n_symmetry_space_group_name_H-M 'P n n n S1'\n", "", "P n n n:1", ""},
      {"data_x\n_symmetry_space_group_name_H-M 'R -3 m R'\n_symmetry_space_group_name_Hall '-R 3 2\"'\n", "",
       "R -3 m:R", "-R 3 2\""},
      {"data_x\n_symmetry_space_group_name_H-M 'R -3 m H'\n_space_group_name_Hall ?\n", "", "R -3 m:H", ""},
      {"data_x\n_space_group_name_H-M_alt 'R 3 2 :R'\n_space_group_name_Hall  \"-P 2ybc\"\n", "", "R 3 2:R", "-P 2ybc"},
      {"data_x\n_symmetry_space_group_name_H-M ?\n", "", "", ""},
      {"data_x\n_publ_section_title\n;\n  The 'Quartz' phase\n;\n", "Quartz", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const auto lines = cif_lines(r.text);
    std::string title = "x", hm = "x", hall = "x";
    int first = 1;
    read_cif_title(lines, first, n_of(lines), title);
    first = 1;
    read_cif_hm(lines, first, n_of(lines), hm);
    first = 1;
    read_cif_hall(lines, first, n_of(lines), hall);
    EXPECT_EQ(title, std::string(r.title) == "?" ? "" : r.title);
    EXPECT_EQ(hm, r.hm);
    EXPECT_EQ(hall, r.hall);
  }
}

TEST(CifReaders, OperatorsAndFormula) {
  const auto lines = cif_lines(
      "data_x\nloop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n"
      "1 'x, y, z'\n2 -x,-y,-z\n3 \"-x+1/2,y+1/2,-z+1/2\"\n"
      "_chemical_formula_sum 'C12 H22 O11 Cl Fe2.5'\n");
  int first = 1, n = 0;
  std::array<std::string, 192> ops;
  read_cif_symm(lines, first, n_of(lines), n, ops);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(ops[0], "x, y, z");
  EXPECT_EQ(ops[1], "-x,-y,-z");
  EXPECT_EQ(ops[2], "-x+1/2,y+1/2,-z+1/2");
  EXPECT_EQ(first, 2);
  std::array<std::string, 2> two;
  first = 1;
  read_cif_symm(lines, first, n_of(lines), n, two);
  EXPECT_EQ(n, 2);  // up to the caller's array
  std::array<std::string, 15> elem;
  std::array<float, 15> counts{};
  first = 1;
  read_cif_cont(lines, first, n_of(lines), n, elem, counts);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(elem[0], "C");
  EXPECT_FLOAT_EQ(counts[0], 12.0f);
  EXPECT_EQ(elem[2], "O");
  EXPECT_FLOAT_EQ(counts[2], 11.0f);
  EXPECT_EQ(elem[3], "Cl");
  EXPECT_FLOAT_EQ(counts[3], 1.0f);
  EXPECT_EQ(elem[4], "Fe");
  EXPECT_FLOAT_EQ(counts[4], 2.5f);
  // Nothing found: the start line stays.
  const auto none = cif_lines("data_x\n_cell_length_a 5\n");
  first = 2;
  read_cif_symm(none, first, n_of(none), n, ops);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(first, 2);
  read_cif_cont(none, first, n_of(none), n, elem, counts);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(first, 2);
  const auto old = cif_lines("data_x\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\n\nloop_\n_a\n1\n");
  first = 1;
  read_cif_symm(old, first, n_of(old), n, ops);
  EXPECT_EQ(n, 2);
}

TEST(CifReaders, AtomSiteLoops) {
  const auto lines = cif_lines(
      "data_x\nloop_\n_atom_site_fract_z\n_atom_site_label\n_atom_site_fract_x\n_atom_site_extra\n"
      "_atom_site_fract_y\n_atom_site_U_iso_or_equiv\n"
      "0.3 O1 0.1 junk 0.2 0.0123(4)\n"
      "# a comment between records\n"
      "0.5 Cu2\n 0.4 'two words' 0.6 .\n"
      "0 C101 0 ? 0 0.01\n0 C1011 0.5 ? 0.5 0.02\n"
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
      "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
      "C1011 0.011 0.022 0.033(3) 0 0 0\nC101 0.1 0.2 0.3 0 0 0\nZZ9 1 1 1 1 1 1\n");
  int first = 1, n = 0;
  atom_list atoms;
  init_err_form();  // the caller clears the state
  read_cif_atom(lines, first, n_of(lines), n, atoms);
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(n, 4);
  ASSERT_EQ(atoms.natoms, 4);
  ASSERT_EQ(atoms.atom.size(), 4u);  // sized from the loop
  const atom_type& o1 = atoms(1);
  EXPECT_EQ(o1.label, "O1");
  EXPECT_EQ(o1.chem_symbol, "O");
  EXPECT_FLOAT_EQ(o1.x[0], 0.1f);
  EXPECT_FLOAT_EQ(o1.x[1], 0.2f);
  EXPECT_FLOAT_EQ(o1.x[2], 0.3f);
  EXPECT_FLOAT_EQ(o1.occ, 1.0f);
  EXPECT_FLOAT_EQ(o1.u_eq, 0.0123f);
  EXPECT_FLOAT_EQ(o1.biso, 78.95683f * 0.0123f);
  EXPECT_NEAR(o1.biso_sigma, 78.95683f * 0.0004f, 1e-6f);
  EXPECT_EQ(o1.u_type, "u_ij");
  EXPECT_EQ(atoms(2).label, "Cu2");
  EXPECT_EQ(atoms(2).chem_symbol, "Cu");
  EXPECT_FLOAT_EQ(atoms(2).x[0], 0.4f);
  EXPECT_EQ(atoms(2).u_eq, 0.0f);
  // Anisotropic records go to the atom of the same label.
  EXPECT_EQ(atoms(3).label, "C101");
  EXPECT_EQ(atoms(3).th_type, "aniso");
  EXPECT_FLOAT_EQ(atoms(3).u[0], 0.1f);
  EXPECT_EQ(atoms(3).biso, 0.0f);
  EXPECT_FLOAT_EQ(atoms(4).u[0], 0.011f);
  EXPECT_NEAR(atoms(4).u_sigma[2], 0.003f, 1e-9f);
  EXPECT_EQ(first, 15);  // the anisotropic loop's line

  const auto no_y = cif_lines("data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_z\nO1 0 0\n");
  first = 1;
  read_cif_atom(no_y, first, n_of(no_y), n, atoms);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(message(), " Error reading atoms: the atom loop of line 2 has no _atom_site_fract_y");
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(atoms.atom.empty());
  // B forms beside the U forms.
  const auto bforms = cif_lines(
      "data_x\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_B_iso_or_equiv\nNa1 0 0 0 1.5\nCl1 0.5 0.5 0.5 1.2\n"
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_B_11\n_atom_site_aniso_B_22\n_atom_site_aniso_B_33\n"
      "_atom_site_aniso_B_12\n_atom_site_aniso_B_13\n_atom_site_aniso_B_23\nCl1 1 1 1 0 0 0\n");
  first = 1;
  init_err_form();
  read_cif_atom(bforms, first, n_of(bforms), n, atoms);
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(atoms(1).biso, 1.5f);
  EXPECT_EQ(atoms(2).u_type, "b_ij");
  EXPECT_EQ(atoms(2).th_type, "aniso");
}

TEST(CifAssembly, RutileAndItsOccupancies) {
  block_result r = read_block(rutile);
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_FLOAT_EQ(r.cell.cell_lengths[2], 2.9587f);
  EXPECT_NEAR(r.cell.sigma_lengths[2], 0.0003f, 1e-9f);
  EXPECT_EQ(r.spg.multiplicity, 16);
  ASSERT_EQ(r.atoms.natoms, 2);
  EXPECT_EQ(r.atoms(1).mult, 2);
  EXPECT_FLOAT_EQ(r.atoms(1).occ, 2.0f / 16.0f);  // occupancy x multiplicity / general multiplicity
  EXPECT_EQ(r.atoms(2).mult, 4);
  EXPECT_FLOAT_EQ(r.atoms(2).occ, 4.0f / 16.0f);
  EXPECT_FLOAT_EQ(r.atoms(1).biso, 78.95683f * 0.0063f);
}

TEST(CifAssembly, BlocksAndGlobal) {
  const std::string two = std::string("data_global\n_publ_section_title 'Two'\n") + rutile +
                          "data_second\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                          "_symmetry_space_group_name_Hall '-P 2ybc'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                          "_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n";
  block_result b1 = read_block(two);
  ASSERT_FALSE(b1.failed) << b1.error;
  EXPECT_EQ(b1.spg.multiplicity, 16);  // the first block not named global
  block_result b2 = read_block(two, 2);
  ASSERT_FALSE(b2.failed) << b2.error;
  EXPECT_EQ(b2.spg.multiplicity, 4);
  EXPECT_FLOAT_EQ(b2.cell.cell_angles[0], 90.0f);
  for (int b : {0, 3, 50}) {
    block_result bad = read_block(two, b);
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.error, " The block number " + std::to_string(b) + " is outside the 2 data blocks of this file");
  }
  // Without any data_ line the file is one block; many blocks are fine.
  std::string body = std::string(rutile).substr(std::string(rutile).find('\n') + 1);
  block_result plain = read_block(body);
  ASSERT_FALSE(plain.failed) << plain.error;
  EXPECT_EQ(plain.atoms.natoms, 2);
  std::string many;
  for (int k = 1; k <= 25; ++k) many += "data_rutile" + std::to_string(k) + std::string(rutile).substr(11);
  block_result b25 = read_block(many, 25);
  ASSERT_FALSE(b25.failed) << b25.error;
  EXPECT_EQ(b25.atoms.natoms, 2);
}

TEST(CifAssembly, GroupSources) {
  const std::string cell = "data_x\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 100\n";
  const std::string atoms = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                            "C1 0.1 0.2 0.3\nC2 0 0 0\n";
  struct row {
    std::string symmetry;
    int mult;
    const char* error;
  };
  const row rows[] = {
      {"_symmetry_space_group_name_H-M 'P 1 21/c 1'\n", 4, nullptr},
      {"_symmetry_space_group_name_H-M P21/c\n_symmetry_space_group_name_Hall '-P 2ybc'\n", 4, nullptr},
      {"_space_group_name_Hall '-P 2yn'\n", 4, nullptr},
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n", 2, nullptr},
      {"loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 x,y,z\n2 '-x, y+1/2, -z+1/2'\n", 2,
       nullptr},
      // The symbol names another group than the operators: the operators hold.
      {"_symmetry_space_group_name_H-M 'P 1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n", 2, nullptr},
      {"", 0, " => No Space Group/No Symmetry information in this file"},
      {"_symmetry_space_group_name_H-M 'Q 7 7'\n", 0, "cannot be built"},
      // Operators that are no crystallographic operators are refused, unmultiplied.
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n1977326743x,y,z\n-y,x,z\n", 0,
       " Line 9 of the CIF file: The operator 1977326743x,y,z (line 9) is not of finite order"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.symmetry);
    block_result b = read_block(cell + r.symmetry + atoms);
    if (r.error) {
      EXPECT_TRUE(b.failed);
      EXPECT_NE(b.error.find(r.error), std::string::npos) << b.error;
      continue;
    }
    ASSERT_FALSE(b.failed) << b.error;
    EXPECT_EQ(b.spg.multiplicity, r.mult);
    EXPECT_EQ(b.atoms(1).mult, r.mult);
  }
}

// Hostile blocks: a value that is no number, a loop cut short, operators that
// never close. Each is an error naming its line, never a shorter structure.
TEST(CifAssembly, HostileBlocksAreErrorsOfTheirLine) {
  const std::string cell = "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n";  // lines 1-4
  const std::string loop = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                           "_atom_site_occupancy\n";  // lines 6-11 after one symmetry line
  struct row {
    std::string body;
    const char* error;
  };
  const row rows[] = {
      {"_symmetry_space_group_name_H-M 'P 1'\n" + loop + "C1 nan 0.2 0.3 1\n",
       " Line 12 of the CIF file: _atom_site_fract_x is not a number: nan"},
      {"_symmetry_space_group_name_H-M 'P 1'\n" + loop + "C1 0.1 0.2 0.3 1\nC2 0.1 0.2 0.3 nan\n",
       " Line 13 of the CIF file: _atom_site_occupancy is not a number: nan"},
      {"_symmetry_space_group_name_H-M 'P 1'\n" + loop + "C1 0.1 1e39 0.3 1\n",
       " Line 12 of the CIF file: _atom_site_fract_y is not a number: 1e39"},
      // Cut inside the loop's names: no atom at all is no structure.
      {"_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\n",
       " Line 6 of the CIF file: the atom loop has no values (the file is cut short)"},
      // Operators of infinite order: refused before any product, named with their line.
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\ny,x+y,z\n" + loop + "C1 0.1 0.2 0.3 1\n",
       " Line 8 of the CIF file: The operator y,x+y,z (line 8) is not of finite order"},
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nx+y,y,z\n" + loop + "C1 0.1 0.2 0.3 1\n",
       " Line 8 of the CIF file: The operator x+y,y,z (line 8) is not of finite order"},
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nxy,x,z\n" + loop + "C1 0.1 0.2 0.3 1\n",
       " Line 8 of the CIF file: The operator xy,x,z (line 8) is not of finite order"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    block_result b = read_block(cell + r.body);
    EXPECT_TRUE(b.failed);
    EXPECT_EQ(b.error, r.error);
  }
  init_err_form();
}

// Read from a file, the messages name it.
TEST(CifAssembly, MessagesNameTheFile) {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  sf_test::temp_file bad_value("data_x\n_cell_length_a nan\n", ".cif");
  const std::string name = std::filesystem::path(bad_value.path).filename().string();
  readn_set_xtal_structure_split(bad_value.path, cell, spg, atoms, "CIF");
  EXPECT_TRUE(err_form);
  EXPECT_EQ(message(), " Line 2 of the CIF file " + name + ": _cell_length_a is not a number: nan");
  sf_test::temp_file bad_syntax("data_x\n_cell_length_a 'open\n", ".cif");
  readn_set_xtal_structure_split(bad_syntax.path, cell, spg, atoms, "CIF");
  EXPECT_TRUE(err_form);
  const std::string prefix = " " + std::filesystem::path(bad_syntax.path).filename().string() + ": ";
  EXPECT_EQ(message().substr(0, prefix.size()), prefix) << message();
  EXPECT_NE(message().find("line 2"), std::string::npos) << message();
  init_err_form();
}

TEST(CifAssembly, FourDecimalPositionsAreSpecial) {
  // 1/3 and 2/3 written as 0.3333 and 0.6667 stay on the threefold axis.
  block_result b = read_block(
      "data_x\n_cell_length_a 3.2\n_cell_length_b 3.2\n_cell_length_c 5.2\n_cell_angle_gamma 120\n"
      "_symmetry_space_group_name_H-M 'P 63 m c'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\nZn1 0.3333 0.6667 0 1\nO1 0.3333 0.6667 0.3821 1\n"
      "C1 0.15 0.4 0.3 1\n");
  ASSERT_FALSE(b.failed) << b.error;
  EXPECT_EQ(b.spg.multiplicity, 12);
  EXPECT_EQ(b.atoms(1).mult, 2);
  EXPECT_FLOAT_EQ(b.atoms(1).occ, 2.0f / 12.0f);
  EXPECT_EQ(b.atoms(2).mult, 2);
  EXPECT_EQ(b.atoms(3).mult, 12);
  EXPECT_FLOAT_EQ(b.atoms(3).occ, 1.0f);
}

TEST(CifAssembly, AnisotropicBetas) {
  block_result b = read_block(std::string(rutile) +
                              "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                              "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
                              "_atom_site_aniso_U_23\nO1 0.0075(3) 0.0075(3) 0.0045(4) -0.0025(3) 0 0\n");
  ASSERT_FALSE(b.failed) << b.error;
  const atom_type& o = b.atoms(2);
  EXPECT_EQ(o.u_type, "beta");
  EXPECT_EQ(o.th_type, "aniso");
  constexpr double two_pi2 = 2.0 * M_PI * M_PI;
  EXPECT_NEAR(o.u[0], two_pi2 * 0.0075 / (4.5937 * 4.5937), 1e-7);
  EXPECT_NEAR(o.u[2], two_pi2 * 0.0045 / (2.9587 * 2.9587), 1e-7);
  EXPECT_NEAR(o.u[3], two_pi2 * -0.0025 / (4.5937 * 4.5937), 1e-7);
  EXPECT_NEAR(o.u_sigma[2], two_pi2 * 0.0004 / (2.9587 * 2.9587), 1e-8);
  EXPECT_EQ(o.biso, 0.0f);
  EXPECT_EQ(b.atoms(1).u_type, "u_ij");  // isotropic atoms keep their kind
}

TEST(CifAssembly, ThroughTheFrontWithLongLines) {
  // A CIF line longer than 132 characters reaches the parser whole.
  std::string text = rutile;
  text += "_publ_section_comment '" + std::string(300, 'w') + "'\n";
  sf_test::temp_file f(text, ".cif");
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  file_list fl;
  readn_set_xtal_structure_split(f.path, cell, spg, atoms, "CIF", std::nullopt, nullptr, &fl);
  ASSERT_FALSE(err_form) << message();
  EXPECT_EQ(atoms.natoms, 2);
  EXPECT_EQ(fl.line.back().view(), ("_publ_section_comment '" + std::string(300, 'w')).substr(0, 132));
  molecular_crystal mc;
  readn_set_xtal_structure_molcr(f.path, mc, "cif");
  ASSERT_FALSE(err_form) << message();
  EXPECT_EQ(mc.atm_count, 2);
  EXPECT_EQ(mc.mol_count, 0);
}

// ==== FILES AS OTHER PROGRAMS WRITE THEM ====

namespace {

// A block with the cell, the symmetry lines and the atom lines given.
std::string block_of(const std::string& cell, const std::string& symmetry, const std::string& atoms) {
  return "data_t\n" + cell + symmetry + atoms;
}

const std::string mono_cell = "_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 100\n";
const std::string p21c = "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n";
const std::string xyz_head = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";

std::string joined_warnings() {
  std::string s;
  for (const std::string& w : io_formats_warnings) s += w + "\n";
  return s;
}

}  // namespace

// Values that are not numbers are errors naming item and line; never 0.
TEST(CifWorld, NumbersAndUnknownValues) {
  const std::string head = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                           "_atom_site_fract_z\n_atom_site_occupancy\n";
  struct row {
    const char* atom;
    const char* error;  // nullptr: read
  } rows[] = {
      {"O1 O +0.25 0.1 0.2 1", nullptr},
      {"O1 O 0.3O478(6) 0.1 0.2 1", "Line 14 of the CIF file: _atom_site_fract_x is not a number: 0.3O478(6)"},
      {"O1 O 0.1 0.l09(5) 0.2 1", "Line 14 of the CIF file: _atom_site_fract_y is not a number: 0.l09(5)"},
      {"O1 O 0.1 0.2 0.3x 1", "Line 14 of the CIF file: _atom_site_fract_z is not a number: 0.3x"},
      {"O1 O 0.1 0.2 0.3(x 1", "Line 14 of the CIF file: _atom_site_fract_z is not a number: 0.3(x"},
      {"O1 O 0.1 0.2 0.3 1.0.0", "Line 14 of the CIF file: _atom_site_occupancy is not a number: 1.0.0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.atom);
    block_result b = read_block(block_of(mono_cell, p21c, head + r.atom + "\n"));
    if (!r.error) {
      ASSERT_FALSE(b.failed) << b.error;
      EXPECT_FLOAT_EQ(b.atoms(1).x[0], 0.25f);
      continue;
    }
    EXPECT_TRUE(b.failed);
    EXPECT_NE(b.error.find(r.error), std::string::npos) << b.error;
    EXPECT_EQ(b.atoms.natoms, 0);
  }
  // Occupancy "?" or "." is full; a type symbol "?" falls back to the label.
  block_result q = read_block(block_of(mono_cell, p21c, head + "Cu1 ? 0.1 0.2 0.3 ?\nO2 . 0.2 0.3 0.4 .\n"));
  ASSERT_FALSE(q.failed) << q.error;
  EXPECT_FLOAT_EQ(q.atoms(1).occ, 1.0f);
  EXPECT_FLOAT_EQ(q.atoms(2).occ, 1.0f);
  EXPECT_EQ(q.atoms(1).chem_symbol.trimmed(), "Cu");
  EXPECT_EQ(q.atoms(2).chem_symbol.trimmed(), "O");
}

TEST(CifWorld, ElementsFromLabelsAndTypes) {
  struct row {
    const char* word;
    const char* element;  // nullptr: an error naming the word
  } rows[] = {
      {"C(1)", "C"}, {"H'(C6)", "H"}, {"Wat1", "W"}, {"Oa1", "O"},   {"CL1", "Cl"}, {"Fe2+", "Fe"},
      {"HA1", "H"},  {"Sn1", "Sn"},   {"o1", "O"},   {"D1", "D"},    {"X1", nullptr}, {"1C", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.word);
    // As a label without a type column, and as a type symbol.
    block_result by_label = read_block(block_of(mono_cell, p21c, xyz_head + r.word + " 0.1 0.2 0.3\n"));
    block_result by_type = read_block(block_of(
        mono_cell, p21c,
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "A1 " + std::string(r.word) + " 0.1 0.2 0.3\n"));
    if (r.element) {
      ASSERT_FALSE(by_label.failed) << by_label.error;
      ASSERT_FALSE(by_type.failed) << by_type.error;
      EXPECT_EQ(by_label.atoms(1).chem_symbol.trimmed(), r.element);
      EXPECT_EQ(by_type.atoms(1).chem_symbol.trimmed(), r.element);
    } else {
      EXPECT_TRUE(by_label.failed);
      EXPECT_NE(by_label.error.find(std::string("the label ") + r.word + " names no element"), std::string::npos)
          << by_label.error;
      EXPECT_NE(by_type.error.find(std::string("the type symbol ") + r.word + " names no element"), std::string::npos)
          << by_type.error;
    }
  }
}

// Atom sites as single items; U equivalent from the tensor; occupancy
// deviations scaled with the occupancy; labels longer than the record.
TEST(CifWorld, AtomValues) {
  block_result one = read_block(block_of(mono_cell, p21c,
                                         "_atom_site_label Fe1\n_atom_site_fract_x 0\n_atom_site_fract_y 0\n"
                                         "_atom_site_fract_z 0\n_atom_site_occupancy 0.8(2)\n"
                                         "_atom_site_aniso_label Fe1\n_atom_site_aniso_U_11 0.01\n"
                                         "_atom_site_aniso_U_22 0.02\n_atom_site_aniso_U_33 0.03\n"
                                         "_atom_site_aniso_U_12 0\n_atom_site_aniso_U_13 0\n_atom_site_aniso_U_23 0\n"));
  ASSERT_FALSE(one.failed) << one.error;
  ASSERT_EQ(one.atoms.natoms, 1);
  const atom_type& fe = one.atoms(1);
  EXPECT_EQ(fe.chem_symbol.trimmed(), "Fe");
  EXPECT_EQ(fe.mult, 2);  // the centre of P 21/c
  EXPECT_FLOAT_EQ(fe.occ, 0.8f * 2.0f / 4.0f);
  EXPECT_FLOAT_EQ(fe.occ_sigma, 0.2f * 2.0f / 4.0f);
  EXPECT_EQ(fe.th_type.trimmed(), "aniso");
  // No U_iso column: the equivalent U of the tensor (beta = 100 degrees:
  // a a* = c c* = 1 / sin(beta)).
  const float s2 = std::sin(100.0f * 3.14159265f / 180.0f) * std::sin(100.0f * 3.14159265f / 180.0f);
  const float ueq = (0.01f / s2 + 0.02f + 0.03f / s2) / 3.0f;
  EXPECT_NEAR(fe.u_eq, ueq, 2e-4f);
  EXPECT_NEAR(fe.biso, 78.95683f * fe.u_eq, 1e-5f);

  // Labels longer than ten characters: cut with a warning, or an error when
  // the cut makes two atoms one.
  block_result longer = read_block(block_of(mono_cell, p21c, xyz_head + "C1_long_label_a 0.1 0.2 0.3\nC2 0 0 0\n"));
  ASSERT_FALSE(longer.failed) << longer.error;
  EXPECT_EQ(longer.atoms(1).label.trimmed(), "C1_long_la");
  EXPECT_NE(joined_warnings().find("the label C1_long_label_a is cut to C1_long_la"), std::string::npos);
  for (const char* pair : {"C1_long_label_a 0.1 0.2 0.3\nC1_long_label_b 0 0 0\n",
                           "C1_long_la 0.1 0.2 0.3\nC1_long_label_b 0 0 0\n",
                           "C1_long_label_b 0 0 0\nC1_long_la 0.1 0.2 0.3\n"}) {
    SCOPED_TRACE(pair);
    block_result two = read_block(block_of(mono_cell, p21c, xyz_head + pair));
    EXPECT_TRUE(two.failed);
    EXPECT_NE(two.error.find("C1_long_la"), std::string::npos) << two.error;
    EXPECT_EQ(two.atoms.natoms, 0);
  }
}

// Files that read without a word before and gave a wrong structure.
TEST(CifWorld, BadFilesAreErrors) {
  const std::string atoms = xyz_head + "C1 0.1 0.2 0.3\n";
  struct row {
    std::string text;
    const char* error;
  } rows[] = {
      {block_of("_cell_length_a 5\n_cell_length_b 6\n", p21c, atoms), "No cell: the data block has no _cell_length_c"},
      {block_of(mono_cell + "_cell_length_a 5.1\n", p21c, atoms),
       "Line 6 of the CIF file: the item _cell_length_a is given twice (first at line 2)"},
      {block_of(mono_cell, p21c, atoms + "_cell_angle_beta 100\n"),
       "Line 13 of the CIF file: the item _cell_angle_beta is given twice (first at line 5)"},
      {block_of(mono_cell, p21c, atoms) + block_of(mono_cell, p21c, atoms),
       "Line 13 of the CIF file: the data block name data_t is that of line 1"},
      {block_of(mono_cell, "_symmetry_space_group_name_H-M 'P 4/m m m'\n", atoms),
       "The cell does not fit the space group P 4/m m m (line 6): the operator"},
      {block_of(mono_cell, "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\ny,-x,z\n", atoms),
       "The cell does not fit the operator list of line 6: the operator"},
      {block_of(mono_cell, "_symmetry_space_group_name_H-M 'P 9 9'\n", atoms),
       "Line 6 of the CIF file: the space group P 9 9 cannot be built"},
      {block_of(mono_cell, "", atoms), "No Space Group/No Symmetry information"},
      {block_of(mono_cell, "_space_group_IT_number 231\n", atoms), "_space_group_IT_number is not a space-group number"},
      {mono_cell, "Error reading atoms: no data_ block and no _atom_site_fract_x loop"},
      {block_of(mono_cell, p21c, ""), "Error reading atoms: no _atom_site_fract_x loop"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    block_result b = read_block(r.text);
    EXPECT_TRUE(b.failed);
    EXPECT_NE(b.error.find(r.error), std::string::npos) << b.error;
    // A failed group build leaves no half-assembled atoms.
    EXPECT_EQ(b.atoms.natoms, 0);
  }
}

// The metric test allows what refined cells carry (a tetragonal a and b 0.4 %
// apart), not a cell of another system; a failed read empties a list that
// held atoms before.
TEST(CifWorld, MetricToleranceAndEmptiedLists) {
  const std::string atoms = xyz_head + "C1 0.1 0.2 0.3\n";
  const std::string p4 = "_symmetry_space_group_name_H-M 'P 4'\n";
  block_result near = read_block(block_of("_cell_length_a 5.02\n_cell_length_b 5\n_cell_length_c 50\n", p4, atoms));
  EXPECT_FALSE(near.failed) << near.error;
  block_result far = read_block(block_of("_cell_length_a 5.2\n_cell_length_b 5\n_cell_length_c 50\n", p4, atoms));
  EXPECT_TRUE(far.failed);
  EXPECT_NE(far.error.find("does not fit the space group P 4"), std::string::npos) << far.error;
  const auto lines = cif_lines(rutile);
  const auto bad = cif_lines("data_x\n_cell_length_a 'open\n");
  crystal_cell cell;
  space_group spg;
  atom_list list;
  init_err_form();
  readn_set_xtal_cif(lines, n_of(lines), cell, spg, list);
  ASSERT_EQ(list.natoms, 2);
  init_err_form();
  readn_set_xtal_cif(bad, n_of(bad), cell, spg, list);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(list.natoms, 0);
  // A B_iso column may stand first.
  block_result b_first = read_block(block_of(
      mono_cell, p21c,
      "loop_\n_atom_site_B_iso_or_equiv\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n1.5 C1 0.1 0.2 0.3\n"));
  ASSERT_FALSE(b_first.failed) << b_first.error;
  EXPECT_FLOAT_EQ(b_first.atoms(1).biso, 1.5f);
}

// Read with a warning: the file gives the structure, with something to tell.
TEST(CifWorld, Warnings) {
  const std::string atoms = xyz_head + "C1 0.1 0.2 0.3\n";
  // Symbol and operators disagree: the operators win.
  block_result ops = read_block(block_of(
      mono_cell, "_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,-z\n",
      atoms));
  ASSERT_FALSE(ops.failed) << ops.error;
  EXPECT_EQ(ops.spg.multiplicity, 2);
  EXPECT_NE(joined_warnings().find("Line 6: the space group P 1 21/c 1 is not that of the operators of line 7"),
            std::string::npos)
      << joined_warnings();
  // An anisotropic record for a label that is no atom's.
  block_result an = read_block(block_of(mono_cell, p21c,
                                        atoms + "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n"
                                                "_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n"
                                                "_atom_site_aniso_U_13\n_atom_site_aniso_U_23\nC9 .01 .01 .01 0 0 0\n"));
  ASSERT_FALSE(an.failed) << an.error;
  EXPECT_EQ(an.atoms(1).th_type.trimmed(), "isotr");
  EXPECT_NE(joined_warnings().find("Line 21: an anisotropic record for the unknown label C9"), std::string::npos)
      << joined_warnings();
  // A clean file leaves none, also when symbol and operators agree.
  block_result clean = read_block(rutile);
  ASSERT_FALSE(clean.failed);
  EXPECT_TRUE(io_formats_warnings.empty()) << joined_warnings();
  block_result agree = read_block(block_of(
      mono_cell, p21c + "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,y+1/2,-z+1/2\n-x,-y,-z\nx,-y+1/2,z+1/2\n", atoms));
  ASSERT_FALSE(agree.failed) << agree.error;
  EXPECT_EQ(agree.spg.multiplicity, 4);
  EXPECT_TRUE(io_formats_warnings.empty()) << joined_warnings();
}

// A typo in one operator of a list beside symbol items that give the group
// whole (COD 2005206 writes x,-y,-z among the operators of P 21/c): the
// operators no longer keep the cell's metric, and the symbol's group, which
// does, is read with a warning naming the operator's line. Where the symbol's
// group does not fit either, or there is no symbol, the file is refused.
TEST(CifWorld, OperatorOffTheCellBesideASymbolThatFits) {
  const std::string atoms = xyz_head + "C1 0.1 0.2 0.3\n";
  const std::string typo = "loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,1/2+y,1/2-z\n-x,-y,-z\nx,-y,-z\n";
  struct row {
    const char* name;
    std::string symmetry;
    const char* error;    // nullptr: read as P 1 21/c 1
    const char* warning;
  } rows[] = {
      {"H-M item", "_symmetry_space_group_name_H-M 'P 21/c'\n" + typo, nullptr,
       "Line 12: the operator x,-y,-z of the list of line 7 does not fit the cell (it changes its metric); the space "
       "group P 21/c of line 6 is used"},
      {"Hall item", "_symmetry_space_group_name_Hall '-P 2ybc'\n" + typo, nullptr,
       "Line 12: the operator x,-y,-z of the list of line 7 does not fit the cell"},
      {"number", "_symmetry_Int_Tables_number 14\n" + typo, "The cell does not fit the operator list of line 7", nullptr},
      {"no symbol", typo, "The cell does not fit the operator list of line 6", nullptr},
      {"symbol off the cell too", "_symmetry_space_group_name_H-M 'P 2/m 2/m 2/m'\n" + typo,
       "The cell does not fit the operator list of line 7", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    block_result b = read_block(block_of(mono_cell, r.symmetry, atoms));
    if (r.error) {
      EXPECT_TRUE(b.failed);
      EXPECT_NE(b.error.find(r.error), std::string::npos) << b.error;
      continue;
    }
    ASSERT_FALSE(b.failed) << b.error;
    auto p21c_group = std::make_unique<space_group>();
    set_spacegroup("-P 2ybc", *p21c_group, "HAL");
    EXPECT_TRUE(spgr_equal(b.spg, *p21c_group));
    EXPECT_EQ(b.atoms(1).mult, 4);
    ASSERT_EQ(io_formats_warnings.size(), 1u) << joined_warnings();
    EXPECT_NE(io_formats_warnings[0].find(r.warning), std::string::npos) << io_formats_warnings[0];
  }
}

// Symbols as programs write them; the group is that of the reference text.
TEST(CifWorld, SymbolsSettingsAndNumbers) {
  const std::string cubic = "_cell_length_a 10\n_cell_length_b 10\n_cell_length_c 10\n";
  const std::string rhombo = "_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 80\n"
                             "_cell_angle_beta 80\n_cell_angle_gamma 80\n";
  const std::string hexa = "_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 12\n_cell_angle_gamma 120\n";
  const std::string atoms = xyz_head + "C1 0.1 0.2 0.3\n";
  struct row {
    std::string cell, symmetry, same_as;  // same_as: a symbol for set_spacegroup, "" for an error
    const char* error;
  } rows[] = {
      {cubic, "_symmetry_space_group_name_H-M 'F d -3 m :1'\n", "F 4d 2 3 -1d", nullptr},
      {cubic, "_space_group_name_H-M_alt 'F d -3 m :2'\n", "-F 4vw 2vw 3", nullptr},
      {cubic, "_symmetry_space_group_name_H-M Fd-3m\n", "-F 4vw 2vw 3", nullptr},
      {mono_cell, "_symmetry_space_group_name_H-M P21/c\n", "-P 2ybc", nullptr},
      {mono_cell, "_space_group_IT_number 14\n", "-P 2ybc", nullptr},
      {cubic, "_symmetry_Int_Tables_number 227\n", "-F 4vw 2vw 3", nullptr},
      {rhombo, "_symmetry_space_group_name_H-M 'R -3 m'\n", "-P 3* 2", nullptr},
      {rhombo, "_symmetry_space_group_name_H-M 'R -3 m :R'\n", "-P 3* 2", nullptr},
      {hexa, "_symmetry_space_group_name_H-M 'R -3 m'\n", "-R 3 2\"", nullptr},
      {hexa, "_symmetry_space_group_name_H-M 'R -3 m :H'\n", "-R 3 2\"", nullptr},
      {rhombo, "_symmetry_space_group_name_H-M 'R -3 m :H'\n", "", "does not fit the space group R -3 m:H (line 8)"},
      {hexa, "_symmetry_space_group_name_H-M 'R -3 m :R'\n", "", "does not fit the space group R -3 m:R"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.symmetry);
    block_result b = read_block(block_of(r.cell, r.symmetry, atoms));
    if (r.error) {
      EXPECT_TRUE(b.failed);
      EXPECT_NE(b.error.find(r.error), std::string::npos) << b.error;
      continue;
    }
    ASSERT_FALSE(b.failed) << b.error;
    space_group ref;
    set_spacegroup(r.same_as, ref, "HAL");
    ASSERT_FALSE(symm_error);
    ASSERT_EQ(b.spg.multiplicity, ref.multiplicity);
    for (int i = 0; i < ref.multiplicity; ++i) {
      bool found = false;
      for (int j = 0; j < b.spg.multiplicity && !found; ++j)
        found = b.spg.op_texts[static_cast<std::size_t>(j)] == ref.op_texts[static_cast<std::size_t>(i)];
      EXPECT_TRUE(found) << ref.op_texts[static_cast<std::size_t>(i)].trimmed();
    }
  }
}

// Sites the file names as no atom are passed over with a warning; the rest
// of the loop is read. A type symbol says what a site is over its label:
// "Cg1" of type C is a carbon, "CG1" (a residue's gamma carbon) a carbon.
TEST(CifWorld, SitesNamedAsNoAtomArePassedOver) {
  const std::string typed = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                            "_atom_site_fract_y\n_atom_site_fract_z\n";
  struct row {
    std::string atoms;
    int natoms;             // atoms read: C1 and what else is one
    const char* element;    // of the last atom read
    const char* warning;    // nullptr: none
  } rows[] = {
      {xyz_head + "C1 0.1 0.2 0.3\nCg1 0.21 0.32 0.43\n", 1, "C",
       "Line 13: the atom Cg1 names a ring centroid (its label, no type symbol), no atom: not read"},
      {xyz_head + "C1 0.1 0.2 0.3\nCg 0.21 0.32 0.43\n", 1, "C", "the atom Cg names a ring centroid"},
      {xyz_head + "C1 0.1 0.2 0.3\nCg(2) 0.21 0.32 0.43\n", 1, "C", "the atom Cg(2) names a ring centroid"},
      {xyz_head + "C1 0.1 0.2 0.3\nQ10 0.21 0.32 0.43\n", 1, "C", "the atom Q10 names a difference-density peak"},
      {xyz_head + "C1 0.1 0.2 0.3\nDum1 0.21 0.32 0.43\n", 1, "C", "the atom Dum1 names a dummy site"},
      {typed + "C1 C 0.1 0.2 0.3\nX5 Cg 0.21 0.32 0.43\n", 1, "C",
       "the atom X5 names a ring centroid (type Cg), no atom: not read"},
      {typed + "C1 C 0.1 0.2 0.3\nCg1 C 0.21 0.32 0.43\n", 2, "C", nullptr},
      // The type column first in the loop.
      {"loop_\n_atom_site_type_symbol\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
       "_atom_site_fract_z\nC C1 0.1 0.2 0.3\nCg X5 0.21 0.32 0.43\n",
       1, "C", "the atom X5 names a ring centroid (type Cg)"},
      {xyz_head + "C1 0.1 0.2 0.3\nCG1 0.21 0.32 0.43\n", 2, "C", nullptr},
      {xyz_head + "C1 0.1 0.2 0.3\nCgx1 0.21 0.32 0.43\n", 2, "C", nullptr},
      {xyz_head + "C1 0.1 0.2 0.3\nCga1 0.21 0.32 0.43\n", 2, "C", nullptr},
      {xyz_head + "C1 0.1 0.2 0.3\nDumb1 0.21 0.32 0.43\n", 2, "D", nullptr},
      {xyz_head + "C1 0.1 0.2 0.3\nCd1 0.21 0.32 0.43\n", 2, "Cd", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.atoms);
    const block_result b = read_block(block_of(mono_cell, p21c, r.atoms));
    ASSERT_FALSE(b.failed) << b.error;
    ASSERT_EQ(b.atoms.natoms, r.natoms);
    EXPECT_EQ(b.atoms(1).label.trimmed(), "C1");
    EXPECT_EQ(b.atoms(r.natoms).chem_symbol.trimmed(), r.element);
    const std::string w = joined_warnings();
    if (r.warning) EXPECT_NE(w.find(r.warning), std::string::npos) << w;
    else EXPECT_EQ(w.find("no atom"), std::string::npos) << w;
  }
}

// A charge or oxidation state in a type symbol that the tables cannot use
// is said: the atom is read as the neutral element (or as the ion the
// symbol writes), never without a word. A charge written as signs is the
// ion (Fe+++ is Fe3+); a charge of 0 is the neutral atom, without a word.
TEST(CifWorld, ChargesTheTablesCannotUseAreWarned) {
  const std::string head = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\n";
  struct row {
    const char* type;
    const char* element;
    const char* species;  // the scattering species kept, "" for the neutral atom
    const char* warning;  // nullptr: none
  } rows[] = {
      {"Fe2.5", "Fe", "", "the atom Fe1 of type Fe2.5 is read as neutral Fe: its charge or oxidation state is none"},
      {"Fe+++", "Fe", "Fe3+", nullptr},
      {"O--", "O", "O2-", nullptr},
      {"Fe+++++++++", "Fe", "Fe9+", "the atom Fe1 of type Fe+++++++++: the scattering tables hold no ion Fe9+"},
      {"Fe++++++++++", "Fe", "", "the atom Fe1 of type Fe++++++++++ is read as neutral Fe"},
      {"Cl-", "Cl", "Cl-", nullptr},
      {"C2+1", "C", "", "the atom Fe1 of type C2+1 is read as neutral C"},
      {"Fe+-+", "Fe", "", "the atom Fe1 of type Fe+-+ is read as neutral Fe"},
      {"Fe0", "Fe", "", nullptr},
      {"C0", "C", "", nullptr},
      {"Ce0", "Ce", "", nullptr},
      {"Ce0+", "Ce", "", nullptr},
      {"Fe20", "Fe", "", "the atom Fe1 of type Fe20 is read as neutral Fe"},
      {"Fe2", "Fe", "", "the atom Fe1 of type Fe2 is read as neutral Fe"},
      {"Fe2.5+", "Fe", "", "takes the scattering factor of neutral Fe (its charge 2.5 is kept)"},
      {"Fe7+", "Fe", "Fe7+", "the atom Fe1 of type Fe7+: the scattering tables hold no ion Fe7+"},
      {"Fe3+", "Fe", "Fe3+", nullptr},
      {"Fe+3", "Fe", "Fe+3", nullptr},
      {"O2-", "O", "O2-", nullptr},
      {"Na+", "Na", "Na+", nullptr},
      {"Fe", "Fe", "", nullptr},
      {"Ow", "O", "", nullptr},
      {"Fe.", "Fe", "", nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    const block_result b = read_block(block_of(mono_cell, p21c, head + "Fe1 " + r.type + " 0.1 0.2 0.3\n"));
    ASSERT_FALSE(b.failed) << b.error;
    ASSERT_EQ(b.atoms.natoms, 1);
    EXPECT_EQ(b.atoms(1).chem_symbol.trimmed(), r.element);
    EXPECT_EQ(b.atoms(1).scatt_symbol.trimmed(), r.species);
    const std::string w = joined_warnings();
    if (r.warning) EXPECT_NE(w.find(r.warning), std::string::npos) << w;
    else EXPECT_TRUE(io_formats_warnings.empty()) << w;
  }
}

// A CIF line longer than any line the text readers take (1 MiB) is read:
// the CIF reader holds the file whole, its lines however long.
TEST(CifWorld, LinesLongerThanAMebibyteAreRead) {
  const std::string long_text(std::size_t{3} << 20, 'w');
  struct row {
    const char* what;
    std::string text;
  } rows[] = {
      {"a quoted title", std::string("data_long\n_publ_section_title '") + long_text + "'\n" + (rutile + 12)},
      {"a comment after an atom",
       std::string(rutile) + "O2 O2- 0.6952(4) 0.6952(4) 0 0.0075 1.0 # " + long_text + "\n"},
      {"a line without an end", std::string(rutile) + "# " + long_text},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const sf_test::temp_file f(r.text, ".cif");
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    readn_set_xtal_structure_split(f.path, cell, spg, atoms, "CIF");
    ASSERT_FALSE(err_form) << message();
    EXPECT_EQ(spg.multiplicity, 16);
    EXPECT_GE(atoms.natoms, 2);
    EXPECT_FLOAT_EQ(atoms(2).x[0], 0.3048f);
  }
}

// The CIF as the front finds it: an empty file contains nothing; a file whose
// size the system does not tell (as those of /proc) is read for what it
// holds; a file the program holds open on a unit is read there, a byte that
// no text holds named by its line.
TEST(CifWorld, FilesTheFrontReads) {
  auto read = [](const std::string& path) {
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    readn_set_xtal_structure_split(path, cell, spg, atoms, "CIF");
    return std::pair<int, std::string>(err_form ? -1 : atoms.natoms, message());
  };
  {
    const sf_test::temp_file f("", ".cif");
    EXPECT_NE(read(f.path).second.find(" contains nothing"), std::string::npos) << read(f.path).second;
  }
  if (std::filesystem::exists("/proc/self/status")) {
    const auto [n, m] = read("/proc/self/status");
    EXPECT_EQ(n, -1);
    EXPECT_NE(m.find("A value where an item name is due at line 1"), std::string::npos) << m;
  }
  {
    const sf_test::temp_file f(rutile, ".cif");
    ASSERT_TRUE(unit_open(31, f.path, unit_mode::read));
    EXPECT_EQ(read(f.path).first, 2) << read(f.path).second;
    const sf_test::temp_file bad(std::string("data_x\n_cell_length_a 4\n_cell_length_b 5\x01\n") + (rutile + 12), ".cif");
    ASSERT_TRUE(unit_open(32, bad.path, unit_mode::read));
    EXPECT_NE(read(bad.path).second.find("is not a text file (line 3)"), std::string::npos) << read(bad.path).second;
    unit_close(31);
    unit_close(32);
  }
}

// The loops the assembly does not read (a powder profile) are still read for
// their syntax and their names: an unterminated quote in one, or a name of
// one given twice, is the error it is in any other loop.
TEST(CifWorld, LoopsNotReadKeepTheirSyntaxAndNames) {
  const std::string profile = "loop_\n_pd_meas_intensity_total\n_pd_calc_intensity_total\n5540(160) 833.\n";
  struct row {
    const char* what;
    std::string text;
    const char* error;
  } rows[] = {
      {"an unterminated quote", std::string(rutile) + profile + "4570(140) 'x\n", "Unterminated quoted value at line 23"},
      {"a name given twice", std::string(rutile) + "_pd_calc_intensity_total 1\n" + profile,
       "the item _pd_calc_intensity_total is given twice (first at line 19)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const sf_test::temp_file f(r.text, ".cif");
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    readn_set_xtal_structure_split(f.path, cell, spg, atoms, "CIF");
    EXPECT_TRUE(err_form);
    EXPECT_NE(message().find(r.error), std::string::npos) << message();
  }
}

// A label longer than the record's ten bytes is cut between characters of
// UTF-8: the label kept is valid UTF-8, and the warning says it.
TEST(CifWorld, LongLabelsAreCutBetweenCharacters) {
  struct row {
    const char* label;
    const char* kept;
  } rows[] = {
      {"C12\u03b1\u03b1\u03b1\u03b1\u03b1", "C12\u03b1\u03b1\u03b1"},    // 13 bytes: the fourth alpha left out whole
      {"C1\u03b1\u03b1\u03b1\u03b1\u03b1", "C1\u03b1\u03b1\u03b1\u03b1"},  // 12 bytes: ten kept
      {"O\u20ac\u20ac\u20ac\u20ac", "O\u20ac\u20ac\u20ac"},              // 13 bytes of three-byte characters
      {"N\U0001F600\U0001F600\U0001F600", "N\U0001F600\U0001F600"},      // 13 bytes of four-byte characters
      {"C1_long_label_a", "C1_long_la"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    const block_result b = read_block(block_of(mono_cell, p21c, xyz_head + r.label + " 0.1 0.2 0.3\n"));
    ASSERT_FALSE(b.failed) << b.error;
    ASSERT_EQ(b.atoms.natoms, 1);
    EXPECT_EQ(b.atoms(1).label.trimmed(), r.kept);
    EXPECT_NE(joined_warnings().find(std::string("the label ") + r.label + " is cut to " + r.kept + "\n"),
              std::string::npos)
        << joined_warnings();
  }
  // Ten bytes, of one or of two-byte characters, fit whole: no cut, no word.
  for (const char* label : {"C1234567_9", "O\u03b1\u03b1\u03b1\u03b1a"}) {
    SCOPED_TRACE(label);
    const block_result b = read_block(block_of(mono_cell, p21c, xyz_head + label + " 0.1 0.2 0.3\n"));
    ASSERT_FALSE(b.failed) << b.error;
    EXPECT_EQ(b.atoms(1).label.trimmed(), label);
    EXPECT_TRUE(io_formats_warnings.empty()) << joined_warnings();
  }
}
