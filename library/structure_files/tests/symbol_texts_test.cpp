// A space-group symbol read the same way by the CIF reader's H-M item and by
// the keyword file's Spgr line: the fields written compactly after the
// lattice letter are the compact symbol, and a text whose axes or planes its
// group lacks, or that only a Hall reading of its letters builds, is refused
// naming its line and text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "structure_files_test_support.h"

using sf_test::message;

namespace {

struct read_result {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
};

// A cell of one crystal family, as a keyword file's Cell line and as the
// cell items of a CIF (lines 2 to 7).
struct cell_text {
  const char* words;
  std::string cif() const {
    static const char* const names[] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    std::string out;
    std::istringstream in(words);
    for (const char* n : names) {
      std::string w;
      in >> w;
      out += std::string("_cell_") + n + " " + w + "\n";
    }
    return out;
  }
};

// The text as a CIF's H-M item (line 8) or a keyword file's Spgr line (line 3).
read_result read_symbol(const std::string& symbol, bool cif, const cell_text& cell) {
  const std::string text =
      cif ? "data_t\n" + cell.cif() + "_symmetry_space_group_name_H-M '" + symbol +
                "'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                "O1 0.1234 0.2345 0.3456\n"
          : "Title t\nCell " + std::string(cell.words) + "\nSpgr " + symbol + "\nAtom O1 O 0.1234 0.2345 0.3456 0.5 1\n";
  sf_test::temp_file file(text, cif ? ".cif" : ".zkf");
  read_result r;
  readn_set_xtal_structure_split(file.path, r.cell, r.spg, r.atoms, cif ? "CIF" : "ZKF");
  return r;
}

const cell_text cubic{"10 10 10 90 90 90"}, hexagonal{"10 10 14 90 90 120"}, rhombohedral{"7 7 7 80 80 80"};

TEST(StructureFileSymbols, FieldsWrittenCompactlyAfterTheLetter) {
  struct c {
    const char* symbol;
    int number, multiplicity;
    const cell_text& cell;
  } cases[] = {{"R 32", 155, 18, hexagonal},   {"R 3m", 160, 18, hexagonal},  {"R -3m", 166, 36, hexagonal},
               {"R -3c", 167, 36, hexagonal},  {"P 4mm", 99, 8, cubic},       {"P 4322", 95, 8, cubic},
               {"P 622", 177, 12, hexagonal},  {"P 6322", 182, 12, hexagonal}, {"R32", 155, 18, hexagonal}};
  for (const c& k : cases)
    for (const bool cif : {true, false}) {
      SCOPED_TRACE(std::string(k.symbol) + (cif ? " in a CIF" : " in a keyword file"));
      const read_result r = read_symbol(k.symbol, cif, k.cell);
      ASSERT_FALSE(err_form) << message();
      EXPECT_EQ(r.spg.number, k.number);
      EXPECT_EQ(r.spg.multiplicity, k.multiplicity);
    }
}

TEST(StructureFileSymbols, TextsOfNoGroupAreRefusedNamingTheirLine) {
  struct c {
    const char* symbol;
    const char* named;  // the symbol as the message names it
    const cell_text& cell;
  } cases[] = {
      {"P 21/b m m", "P 21/b m m", cubic}, {"I 41/a d m", "I 41/a d m", cubic}, {"C 43/a m m", "C 43/a m m", cubic},
      {"P 4 3 2/m", "P 4 3 2/m", cubic},   {"R 3 2/m :R", "R 3 2/m", rhombohedral},
      // Hermann-Mauguin fields that only a Hall reading of their letters builds.
      {"P -4 2 2", "P -4 2 2", cubic},     {"P 2 4 2", "P 2 4 2", cubic}};
  for (const c& k : cases)
    for (const bool cif : {true, false}) {
      SCOPED_TRACE(std::string(k.symbol) + (cif ? " in a CIF" : " in a keyword file"));
      read_symbol(k.symbol, cif, k.cell);
      EXPECT_TRUE(err_form);
      const std::string m = message();
      EXPECT_NE(m.find(cif ? "Line 8" : "Line 3"), std::string::npos) << m;
      EXPECT_NE(m.find(k.named), std::string::npos) << m;
    }
  // The same fields where a Hall symbol of the tables spells them: its group.
  for (const bool cif : {true, false}) {
    const read_result r = read_symbol("P 4 2 3", cif, cubic);
    ASSERT_FALSE(err_form) << message();
    EXPECT_EQ(r.spg.number, 207);
  }
}

}  // namespace
