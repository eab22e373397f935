// The keyword structure file writer: its columns, the fields that widen, and
// the round trip through the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "base/units.h"
#include "structure_files/io_formats_detail.h"
#include "text/string_utilities.h"
#include "structure_files_test_support.h"

using sf_test::lines_of;
using sf_test::message;

namespace {

// The whole file write_zkf gives, and what the keyword-file reader makes of it.
struct reread {
  // Kept beside the parsed result so that a failing check can print the text that was read.
  std::string out;
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
};

// Writes to the captured standard unit, so no temporary file is needed, and parses the text at
// once. It asserts nothing itself: the caller has to test err_form before using cell, spg or
// atoms.
reread written_and_read(const crystal_cell& cell, const space_group& spg, const atom_list& atoms) {
  reread r;
  // From here to the call with nullptr, what is written to unit_stdout lands in r.out. Each
  // capture in these tests needs that second call, or later output would go on into the string.
  unit_capture_stdout(&r.out);
  write_zkf(unit_stdout, cell, spg, atoms);
  unit_capture_stdout(nullptr);
  const auto lines = lines_of(r.out);
  // Clears an error left by earlier work, so that err_form afterwards speaks for this read alone.
  init_err_form();
  readn_set_xtal_zkf(lines, sf_test::count(lines), r.cell, r.spg, r.atoms);
  return r;
}

// Gives the atom block as plain strings instead of file_line, so that trailing blanks and exact
// lengths can be checked. Element 0 is the column header, and the first atom's line is element 1.
// With a cell the writer adds comment lines holding the converted anisotropic values.
std::vector<std::string> written_atoms(const atom_list& atoms, const crystal_cell* cell = nullptr) {
  std::string out;
  unit_capture_stdout(&out);
  write_atoms_zkf(atoms, std::nullopt, cell);
  unit_capture_stdout(nullptr);
  std::vector<std::string> r;
  std::size_t a = 0, b;
  // Keeps the text before each newline. For "ab\ncd\n", a = 0 and b = 2 give "ab", a = 3 and b = 5
  // give "cd", and the search from 6 finds nothing. Text after the last newline would be dropped.
  while ((b = out.find('\n', a)) != std::string::npos) {
    r.push_back(out.substr(a, b - a));
    a = b + 1;
  }
  return r;
}

// Sets the five fields that a plain atom line shows. Deviations, charge, moment, multiplicity and
// thermal type keep the defaults of atom_type, and several tests rely on that.
atom_type atom(const char* label, const char* symbol, vec3f x, float biso, float occ) {
  atom_type a;
  a.label = label;
  a.chem_symbol = symbol;
  a.x = x;
  a.biso = biso;
  a.occ = occ;
  return a;
}

// sl and sa are the standard deviations of lengths and angles; left out, they are zero and the
// values are written without parentheses.
crystal_cell cell_of(float a, float b, float c, float al, float be, float ga, vec3f sl = {}, vec3f sa = {}) {
  crystal_cell cell;
  set_crystal_cell(vec3f{{a, b, c}}, vec3f{{al, be, ga}}, cell, 'A', &sl, &sa);
  return cell;
}

}  // namespace

TEST(WriteZkf, AtomLineColumns) {
  atom_list atoms;
  allocate_atom_list(1, atoms);
  atoms(1) = atom("O1", "O", {{0.25f, 0.5f, 0.125f}}, 0.5f, 1.0f);
  const auto l = written_atoms(atoms);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "!     Atom   Type       x/a           y/b           z/c           Biso          Occ");
  EXPECT_EQ(l[1], "Atom   O1     O       0.25000       0.50000       0.12500       0.50000       1.00000      ");
  // The length counts trailing blanks, so the padding of the last field is part of the format too.
  EXPECT_EQ(l[1].size(), 91u);
  atom_list none;
  // An empty list still gives the header line.
  EXPECT_EQ(written_atoms(none).size(), 1u);
}

// Label and following blank normally share seven columns. "Oxygen1" fills all seven, so a blank is
// added and the species moves from offset 14 to 15; "Fe1_10" just fits and leaves it at 14;
// "Ca12345678" pushes the rest further. The reader has to find the words by their order, not by
// their column.
TEST(WriteZkf, FieldsWidenInsteadOfCutting) {
  atom_list atoms;
  allocate_atom_list(3, atoms);
  atoms(1) = atom("Oxygen1", "O", {{0.1f, 0.2f, 0.3f}}, 0.5f, 1.0f);
  atoms(2) = atom("Fe1_10", "Fe", {{0.1f, 0.2f, 0.3f}}, 0.5f, 1.0f);
  // When set, the scattering symbol takes the species field in place of the chemical symbol; the
  // reader recovers both, "Fe3+" and "Fe".
  atoms(2).scatt_symbol = "Fe3+";
  atoms(2).moment = 4.5f;
  atoms(3) = atom("Ca12345678", "Ca", {{-0.12345f, 0.2f, 0.3f}}, 0.5f, 1.0f);
  // With five decimals 0.00012 is 12 units of the last place, hence -0.12345(12) below.
  atoms(3).x_sigma = {{0.00012f, 0, 0}};
  atoms(3).charge = 2.0f;
  const auto l = written_atoms(atoms);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1].substr(0, 24), "Atom   Oxygen1 O       0");
  EXPECT_EQ(l[2].substr(0, 22), "Atom   Fe1_10 Fe3+    ");
  EXPECT_EQ(l[3].substr(0, 39), "Atom   Ca12345678 Ca     -0.12345(12)  ");
  // Read back, every word is where it was.
  const auto lines = lines_of(l[1] + "\n" + l[2] + "\n" + l[3] + "\n");
  atom_list back;
  allocate_atom_list(3, back);
  read_file_atomlist(lines, 1, 3, back);
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(back.natoms, 3);
  EXPECT_EQ(back(1).label, "Oxygen1");
  EXPECT_FLOAT_EQ(back(1).x[0], 0.1f);
  EXPECT_EQ(back(2).label, "Fe1_10");
  EXPECT_EQ(back(2).scatt_symbol, "Fe3+");
  EXPECT_EQ(back(2).chem_symbol, "Fe");
  EXPECT_FLOAT_EQ(back(2).moment, 4.5f);
  EXPECT_FLOAT_EQ(back(2).charge, 3.0f);  // no charge written: from the species
  EXPECT_EQ(back(3).label, "Ca12345678");
  EXPECT_FLOAT_EQ(back(3).x[0], -0.12345f);
  EXPECT_NEAR(back(3).x_sigma[0], 0.00012f, 1e-9f);
  // The species "Ca" carries no charge, so 2.0 can only have come from the written value.
  EXPECT_FLOAT_EQ(back(3).charge, 2.0f);
}

// One atom for each of the three anisotropic forms and one isotropic atom. Each form is written as
// given, and with a cell a comment line beginning with "!" repeats it converted.
TEST(WriteZkf, AnisotropicLines) {
  const crystal_cell cell = cell_of(5, 6, 7, 90, 90, 90);
  atom_list atoms;
  allocate_atom_list(4, atoms);
  for (int i = 1; i <= 4; ++i) atoms(i) = atom("C1", "C", {{0, 0, 0}}, 0, 1);
  atoms(1).th_type = "aniso";
  atoms(1).u_type = "beta";
  atoms(1).u = {0.001f, 0.002f, 0.003f, 0.0f, 0.0f, 0.0f};
  atoms(2).th_type = "aniso";
  atoms(2).u_type = "u_ij";
  atoms(2).u = {0.01f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f};
  atoms(3).th_type = "aniso";
  atoms(3).u_type = "b_ij";
  atoms(3).u = {0.8f, 0.9f, 1.0f, 0.0f, 0.0f, 0.0f};
  atoms(4).u_type = "u_ij";  // isotropic: no line
  auto l = written_atoms(atoms, &cell);
  // The header, three lines for each of the three anisotropic atoms (atom, values, comment) and
  // one for the isotropic atom: 1 + 9 + 1 = 11.
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[2].substr(0, 21), "Beta    0.00100      ");
  EXPECT_EQ(l[2].size(), 91u);
  EXPECT_EQ(l[3].substr(0, 7), "!U_ij  ");
  EXPECT_EQ(l[5].substr(0, 20), "U_ij   0.01000      ");
  // One less than the Beta line's 91, because the keyword and its blanks take 7 columns here and 8
  // there.
  EXPECT_EQ(l[5].size(), 90u);
  EXPECT_EQ(l[6].substr(0, 7), "!Beta  ");
  EXPECT_EQ(l[8].substr(0, 20), "B_ij   0.80000      ");
  EXPECT_EQ(l[10].substr(0, 5), "Atom ");
  l = written_atoms(atoms);
  // Conversion needs the cell, so the three comment lines go and 11 becomes 8.
  EXPECT_EQ(l.size(), 8u);  // no comment lines without a cell
}

TEST(WriteZkf, WholeFileAndLongCellValues) {
  const crystal_cell cell =
      cell_of(103.4567f, 5.4321f, 7.0f, 90, 101.25f, 90, {{0.0012f, 0.0005f, 0}}, {{0, 0.03f, 0}});
  space_group spg;
  set_spacegroup("P 21/c", spg);
  atom_list none;
  std::string out;
  unit_capture_stdout(&out);
  write_zkf(unit_stdout, cell, spg, none);
  unit_capture_stdout(nullptr);
  const auto l = lines_of(out);
  // Two comment lines, Cell, Spgr and the atom header, which stays although the list is empty.
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "!  Automatically generated ZKF file (Write_ZKF)");
  EXPECT_EQ(l[1].trimmed(), "!");
  // A deviation sets the number of decimals: 0.0012 gives four, as 103.4567(12), and 0.03 gives
  // two, as 101.25(3). Values without one get five decimals, as 7.00000.
  EXPECT_EQ(l[2].trimmed(), "Cell  103.4567(12)  5.4321(5)   7.00000     90.00000    101.25(3)   90.00000");
  // The keyword and its blanks take 6 characters and the symbol's view the other 20, blanks
  // included.
  EXPECT_EQ(l[3].view().substr(0, 26), "Spgr  " + std::string(spg.hm_symbol.view()));
  crystal_cell back;
  // The range covers the whole file, so the reader has to find the Cell line among the others by
  // itself.
  read_file_cellt(l, 1, 5, back);
  ASSERT_FALSE(err_form) << message();
  EXPECT_FLOAT_EQ(back.cell_lengths[0], 103.4567f);
  EXPECT_NEAR(back.sigma_lengths[0], 0.0012f, 1e-8f);
  EXPECT_NEAR(back.sigma_angles[1], 0.03f, 1e-7f);
}

// The four atoms share out the optional fields: a charged species, moment and occupancy deviation
// on the first, an explicit charge, coordinate deviations and U values on the second, betas on the
// third and B values on the fourth.
TEST(WriteZkf, RoundTripThroughTheReaders) {
  const crystal_cell cell =
      cell_of(7.1234f, 8.2f, 9.3f, 90, 104.5f, 90, {{0.0012f, 0.003f, 0.0004f}}, {{0, 0.02f, 0}});
  space_group spg;
  set_spacegroup("P 21/c", spg);
  atom_list atoms;
  allocate_atom_list(4, atoms);
  atoms(1) = atom("Fe1", "Fe", {{0.0f, 0.0f, 0.0f}}, 0.45f, 0.5f);
  atoms(1).scatt_symbol = "Fe3+";
  atoms(1).moment = 4.2f;
  atoms(1).occ_sigma = 0.01f;
  atoms(2) = atom("O1_10", "O", {{0.2512f, 0.1234f, 0.3456f}}, 0.6f, 1.0f);
  atoms(2).x_sigma = {{0.0004f, 0.0012f, 0.0002f}};
  atoms(2).biso_sigma = 0.05f;
  atoms(2).charge = -2.0f;
  atoms(2).th_type = "aniso";
  atoms(2).u_type = "u_ij";
  atoms(2).u = {0.0123f, 0.0234f, 0.0145f, 0.0012f, -0.0021f, 0.0008f};
  atoms(2).u_sigma = {0.0004f, 0.0005f, 0.0006f, 0.0002f, 0.0003f, 0.0001f};
  atoms(3) = atom("O1_11", "O", {{0.7f, 0.6f, 0.5f}}, 0.7f, 1.0f);
  atoms(3).th_type = "aniso";
  atoms(3).u_type = "beta";
  atoms(3).u = {0.00123f, 0.00234f, 0.00145f, 0.00012f, -0.00021f, 0.00008f};
  atoms(3).u_sigma = {0.00004f, 0.00005f, 0.00006f, 0.00002f, 0.00003f, 0.00001f};
  atoms(4) = atom("Na1", "Na", {{0.5f, 0.0f, 0.5f}}, 1.1f, 0.25f);
  atoms(4).th_type = "aniso";
  atoms(4).u_type = "b_ij";
  atoms(4).u = {0.8f, 0.9f, 1.0f, 0.1f, 0.0f, -0.05f};
  atoms(4).u_sigma = {0.02f, 0.03f, 0.04f, 0.01f, 0.0f, 0.01f};

  const reread r = written_and_read(cell, spg, atoms);
  const std::string& out = r.out;
  const crystal_cell& c2 = r.cell;
  const space_group& g2 = r.spg;
  const atom_list& a2 = r.atoms;
  ASSERT_FALSE(err_form) << message() << "\n" << out;
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(c2.cell_lengths[k], cell.cell_lengths[k]);
    EXPECT_FLOAT_EQ(c2.cell_angles[k], cell.cell_angles[k]);
    EXPECT_NEAR(c2.sigma_lengths[k], cell.sigma_lengths[k], 1e-8f);
    EXPECT_NEAR(c2.sigma_angles[k], cell.sigma_angles[k], 1e-8f);
  }
  EXPECT_EQ(g2.multiplicity, spg.multiplicity);
  EXPECT_EQ(g2.hall_symbol, spg.hall_symbol);
  ASSERT_EQ(a2.natoms, 4);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(atoms(i).label.str());
    // Within this loop r is the atom read back and hides the reread of the same name; w is the
    // atom as written.
    const atom_type &w = atoms(i), &r = a2(i);
    EXPECT_EQ(r.label, w.label);
    EXPECT_EQ(r.chem_symbol, w.chem_symbol);
    for (int k = 0; k < 3; ++k) {
      // Half a unit of the fifth decimal, the most that rounding to five decimals can change a
      // value.
      EXPECT_NEAR(r.x[k], w.x[k], 5e-6f);
      EXPECT_NEAR(r.x_sigma[k], w.x_sigma[k], 1e-8f);
    }
    EXPECT_NEAR(r.biso, w.biso, 5e-6f);
    EXPECT_NEAR(r.biso_sigma, w.biso_sigma, 1e-8f);
    EXPECT_NEAR(r.occ, w.occ, 5e-6f);
    EXPECT_NEAR(r.occ_sigma, w.occ_sigma, 1e-8f);
    EXPECT_NEAR(r.moment, w.moment, 5e-6f);
    EXPECT_EQ(r.th_type, w.th_type);
  }
  EXPECT_EQ(a2(1).scatt_symbol, "Fe3+");
  // No charge was set for this atom, so 3 is derived from the species "Fe3+"; the next line's -2
  // was set explicitly, as the species "O" implies none.
  EXPECT_FLOAT_EQ(a2(1).charge, 3.0f);
  EXPECT_FLOAT_EQ(a2(2).charge, -2.0f);
  // The writer's atoms have no multiplicity set, so the reader works it out. The first atom lies
  // on an inversion centre of P 21/c, which maps it onto itself, so 2 of the 4 images are
  // distinct; the second is in a general position and has all 4.
  EXPECT_EQ(a2(1).mult, 2);
  EXPECT_EQ(a2(2).mult, 4);
  // Anisotropic values come back as betas, deviations too.
  const adp6 b2 = convert_u_betas(atoms(2).u, cell), s2 = convert_u_betas(atoms(2).u_sigma, cell);
  const adp6 b4 = convert_b_betas(atoms(4).u, cell), s4 = convert_b_betas(atoms(4).u_sigma, cell);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(a2(2).u_type, "beta");
    // The tolerance is relative because the components differ in size; the small constant covers
    // those that are zero, such as the fifth of atom 4.
    EXPECT_NEAR(a2(2).u[k], b2[k], 1e-4f * std::fabs(b2[k]) + 1e-9f);
    EXPECT_NEAR(a2(2).u_sigma[k], s2[k], 1e-4f * std::fabs(s2[k]) + 1e-9f);
    // Betas are written as they are, without a conversion, so a much tighter bound holds than for
    // atoms 2 and 4.
    EXPECT_NEAR(a2(3).u[k], atoms(3).u[k], 1e-9f);
    EXPECT_NEAR(a2(3).u_sigma[k], atoms(3).u_sigma[k], 1e-9f);
    EXPECT_NEAR(a2(4).u[k], b4[k], 1e-4f * std::fabs(b4[k]) + 1e-9f);
    EXPECT_NEAR(a2(4).u_sigma[k], s4[k], 1e-4f * std::fabs(s4[k]) + 1e-9f);
  }
  // The "!U_ij" comment of a beta atom holds U values and U deviations.
  std::string beta_comment;
  for (const auto& l : lines_of(out))
    if (l.view().substr(0, 5) == "!U_ij") beta_comment = l.str();
  const adp6 u3 = convert_betas_u(atoms(3).u, cell);
  std::array<float, 6> v{}, s{};
  int n = 0;
  // Skips the seven columns of the keyword. A value with its deviation in parentheses counts as
  // one number, so n is 6: the values go to v and the deviations to s.
  getnum_std(beta_comment.substr(7), v, s, n);
  ASSERT_EQ(n, 6);
  EXPECT_NEAR(v[0], u3[0], 1e-4f);
}

TEST(WriteZkf, ValuesWithoutDeviationKeepTheirDigits) {
  // Five decimals unless they would change the value: thirds stay on their
  // special positions, small betas keep their digits.
  atom_list atoms;
  allocate_atom_list(1, atoms);
  atoms(1) = atom("Si1", "Si", {{1.0f / 3.0f, 2.0f / 3.0f, 0.25f}}, 0.5f, 1.0f);
  atoms(1).th_type = "aniso";
  atoms(1).u_type = "beta";
  // At five decimals the first beta would become 0.00067, about 0.4 percent off, so it is written
  // with eight.
  atoms(1).u = {0.00067277f, 0.0012f, 0.0f, -0.000123456f, 0.0f, 0.0f};
  const auto l = written_atoms(atoms);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[1].substr(0, 63), "Atom   Si1    Si      0.3333333     0.666667      0.25000      ");
  const auto lines = lines_of(l[1] + "\n" + l[2] + "\n");
  atom_list back;
  allocate_atom_list(1, back);
  // The Beta line has to follow its atom line within the range read: it has no label of its own,
  // and its values belong to the atom before it.
  read_file_atomlist(lines, 1, 2, back);
  ASSERT_FALSE(err_form) << message();
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(back(1).u[k], atoms(1).u[k], 1e-6f * std::fabs(atoms(1).u[k]) + 1e-12f);
  EXPECT_EQ(l[2].substr(0, 21), "Beta    0.00067277   ");
}

TEST(WriteZkf, GroupLineRebuildsTheGroup) {
  // A setting whose Hermann-Mauguin text does not rebuild it is written by
  // its Hall symbol; the symmetry module's error state is left alone.
  for (const char* hall : {"P 2yb (0 0 1)", "A -2yab", "-P 2ybc", "F 4d 2 3 -1d"}) {
    SCOPED_TRACE(hall);
    space_group spg;
    set_spacegroup(hall, spg);
    // Checks that the Hall text itself builds a group before the flag is raised on purpose in the
    // next line.
    ASSERT_FALSE(symm_error) << symm_error_message.trimmed();
    // Raised so that a writer which cleared the flag while trying out symbols would be caught
    // below. The next pass of the loop relies on set_spacegroup to lower it again.
    symm_error = true;
    std::string out;
    unit_capture_stdout(&out);
    // The cell need not suit the group, since only the Spgr line is read back here.
    write_zkf(unit_stdout, cell_of(5, 6, 7, 90, 90, 90), spg, atom_list{});
    unit_capture_stdout(nullptr);
    EXPECT_TRUE(symm_error);
    const auto lines = lines_of(out);
    text<20> symbol;
    read_file_spg(lines, 1, sf_test::count(lines), symbol);
    space_group back;
    set_spacegroup(symbol.view(), back);
    // With equal numbers of operators, finding each original operator in the rebuilt group is
    // enough; the reverse search is not needed.
    ASSERT_EQ(back.multiplicity, spg.multiplicity) << symbol.trimmed();
    for (int i = 0; i < spg.multiplicity; ++i) {
      bool found = false;
      for (int j = 0; j < back.multiplicity && !found; ++j) {
        const sym_oper &p = spg.ops[static_cast<std::size_t>(i)], &q = back.ops[static_cast<std::size_t>(j)];
        if (!(p.rotation == q.rotation)) continue;
        // Assumed true, then withdrawn if one translation component differs. The search then goes
        // on, because a centred group has several operators with the same rotation.
        found = true;
        for (int k = 0; k < 3; ++k) {
          const float d = p.translation[k] - q.translation[k];
          // Translations may differ by whole cells: 0.75 against -0.25 gives d = 1 and a remainder
          // of 0, which matches, while 0.5 against 0 leaves 0.5 and does not.
          found = found && std::fabs(d - std::round(d)) < 1e-4f;
        }
      }
      EXPECT_TRUE(found) << "operator " << i + 1 << " of " << hall << " lost by " << symbol.trimmed();
    }
  }
}

// A group built from operators alone (a CIF's symmetry loop, SHELX SYMM
// lines) has no symbol of its own: the Spgr line still rebuilds it, whatever
// the setting ("P 1 1 2", whose Hall "P 2" is also the short H-M of P 1 2 1).
TEST(WriteZkf, GroupFromOperatorsRebuildsItself) {
  const std::vector<std::vector<std::string>> lists = {
      {"x,y,z", "-x,-y,z"},                                            // P 1 1 2
      {"x,y,z", "-x,-y,z", "x,y+1/2,z+1/2"},                           // A 1 1 2
      {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"},      // P 1 21/c 1
      {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x+2/3,y+1/3,z+1/3"},         // R 3, hexagonal axes
      {"x,y,z", "z,x,y", "y,z,x", "-x,-y,-z"},                         // R -3, rhombohedral axes
  };
  for (const auto& ops : lists) {
    SCOPED_TRACE(ops[1]);
    space_group spg;
    // The lists may hold generators alone, which are completed to the full group: the last one has
    // four operators, while R -3 on rhombohedral axes has six.
    ASSERT_TRUE(io_formats_detail::group_from_operators(ops, spg));
    std::string out;
    unit_capture_stdout(&out);
    write_zkf(unit_stdout, cell_of(5, 5, 5, 90, 90, 90), spg, atom_list{});
    unit_capture_stdout(nullptr);
    const auto lines = lines_of(out);
    text<20> symbol;
    read_file_spg(lines, 1, sf_test::count(lines), symbol);
    space_group back;
    set_spacegroup(symbol.view(), back);
    ASSERT_FALSE(symm_error) << symbol.trimmed();
    ASSERT_EQ(back.multiplicity, spg.multiplicity) << symbol.trimmed();
    // Sets, because the rebuilt group may list its operators in another order. The texts must
    // agree exactly, so here a translation that differs by a whole cell would count as a
    // difference.
    std::set<std::string> a, b;
    for (int i = 0; i < spg.multiplicity; ++i) {
      a.insert(std::string(spg.op_texts[static_cast<std::size_t>(i)].trimmed()));
      b.insert(std::string(back.op_texts[static_cast<std::size_t>(i)].trimmed()));
    }
    EXPECT_EQ(a, b) << symbol.trimmed();
  }
}

// A group that no symbol rebuilds is written as its operators (Symm lines)
// and read back as the same group, never as "Spgr unknown".
TEST(WriteZkf, GroupWithoutSymbolIsWrittenAsItsOperators) {
  const std::vector<std::vector<std::string>> lists = {
      // R 3 on hexagonal axes, reverse setting.
      {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "x+1/3,y+2/3,z+1/3"},
      // A supercell along c: the (0,0,1/2) centring beside a twofold axis.
      {"x,y,z", "-x,-y,z", "x,y,z+1/2"},
  };
  for (const auto& ops : lists) {
    // The last operator names the case, as the centring translation is what sets these groups
    // apart from the ordinary settings.
    SCOPED_TRACE(ops.back());
    space_group spg;
    ASSERT_TRUE(io_formats_detail::group_from_operators(ops, spg));
    atom_list atoms;
    allocate_atom_list(1, atoms);
    atoms(1) = atom("O1", "O", {{0.1f, 0.2f, 0.3f}}, 0.5f, 1.0f);
    // Angles of 90, 90 and 120 suit the hexagonal axes of the first list.
    const reread r = written_and_read(cell_of(5, 5, 7, 90, 90, 120), spg, atoms);
    const std::string& out = r.out;
    const space_group& back = r.spg;
    const atom_list& read = r.atoms;
    // Neither a symbol nor a placeholder may appear, as a Spgr line would give the reader a group
    // other than the operators'.
    EXPECT_EQ(out.find("Spgr"), std::string::npos) << out;
    EXPECT_NE(out.find("Symm  "), std::string::npos) << out;
    ASSERT_FALSE(err_form) << message() << "\n" << out;
    ASSERT_EQ(back.multiplicity, spg.multiplicity);
    std::set<std::string> a, b;
    for (int i = 0; i < spg.multiplicity; ++i) {
      a.insert(std::string(spg.op_texts[static_cast<std::size_t>(i)].trimmed()));
      b.insert(std::string(back.op_texts[static_cast<std::size_t>(i)].trimmed()));
    }
    EXPECT_EQ(a, b);
    // The atom line after the Symm lines has to be read as well, not taken for part of the
    // symmetry.
    EXPECT_EQ(read.natoms, 1);
  }
  // An operator of a Symm line that does not read is named by its line.
  const auto bad = lines_of("Cell 5 5 7 90 90 90\nSymm x,y,z\nSymm -x,-y,q\nAtom O1 O 0 0 0\n");
  crystal_cell cell;
  space_group g;
  atom_list read;
  init_err_form();
  readn_set_xtal_zkf(bad, sf_test::count(bad), cell, g, read);
  EXPECT_TRUE(err_form);
  EXPECT_NE(message().find(" Line 3: the Symm operators"), std::string::npos) << message();
}

// An atom without a species keeps its columns: the letters of its label
// stand in the species field.
TEST(WriteZkf, AtomWithoutSpeciesKeepsItsColumns) {
  atom_list atoms;
  allocate_atom_list(2, atoms);
  atoms(1) = atom("Fe1", "", {{0.25f, 0.5f, 0.125f}}, 0.5f, 1.0f);
  // A label without letters offers nothing for the species field, so "X" fills it.
  atoms(2) = atom("17", "", {{0.5f, 0.5f, 0.5f}}, 0.5f, 1.0f);
  const auto l = written_atoms(atoms);
  ASSERT_EQ(l.size(), 3u);
  // Element 0 of l is the header, so the line of atom k is l[k].
  for (int k : {1, 2}) {
    atom_type a;
    read_atom(l[static_cast<std::size_t>(k)], a);
    ASSERT_FALSE(err_form) << message();
    // The position, Biso and occupancy show that no word is missing: with an empty species field
    // each number would be taken for the one before it.
    EXPECT_FLOAT_EQ(a.x[0], atoms(k).x[0]);
    EXPECT_FLOAT_EQ(a.biso, 0.5f);
    EXPECT_FLOAT_EQ(a.occ, 1.0f);
  }
  EXPECT_NE(l[1].find("Fe1    Fe "), std::string::npos) << l[1];
  EXPECT_NE(l[2].find("17     X "), std::string::npos) << l[2];
}
