// The line readers of keyword structure files: ATOM and anisotropic lines,
// the range readers of CELL, SPGR, WAVE, RNGSL and TRANS, atom and point lists.
#include <gtest/gtest.h>

#include <cmath>

#include "structure_files_test_support.h"

using sf_test::lines_of;
using sf_test::message;

namespace {

// One case of AtomLines. The three texts are compared on failing rows too, so they also tell how
// far the reader came before it gave up: "ATOM O1 O" fails but leaves label and species set, while
// a bare "ATOM" leaves them blank.
struct atom_row {
  const char* line;
  const char* error;  // nullptr: reads
  const char* label;
  const char* chem;
  const char* scatt;
  int numbers;  // x y z biso occ moment charge given (3..7)
  // Compared on rows that read. A value the line doesn't give is expected as 0, occ included,
  // except a charge that the species supplies.
  float biso, occ, moment, charge;
};

}  // namespace

// Runs read_atom on one line per row with a fresh atom, so nothing carries over from the row
// before. Short keywords, trailing comments, surplus numbers and non-finite values are told apart
// by the exact message and by the fields left behind.
TEST(ZkfReaders, AtomLines) {
  const atom_row rows[] = {
      {"Atom O1 O 0.1 0.2 0.3", nullptr, "O1", "O", "O", 3, 0, 0, 0, 0},
      {"ATOM O1 O 0.1 0.2 0.3 0.5 1.0 ! oxygen", nullptr, "O1", "O", "O", 5, 0.5f, 1.0f, 0, 0},
      {"ATOMS O1 O 0.1 0.2 0.3", nullptr, "O1", "O", "O", 3, 0, 0, 0, 0},
      // Labels keep ten characters; the species its first five.
      {"ATOM Oxygen12 O 0 0 0", nullptr, "Oxygen12", "O", "O", 3, 0, 0, 0, 0},
      {"ATOM Fe1_10 Fe3+abc 0 0 0", nullptr, "Fe1_10", "Fe", "Fe3+", 3, 0, 0, 0, 3},
      {"ATOM ABCDEFGHIJKLM C 0 0 0", nullptr, "ABCDEFGHIJ", "C", "C", 3, 0, 0, 0, 0},
      {"ATOM Na1 Na1+ 0 0 0 1.0 1.0 0.0 2.0", nullptr, "Na1", "Na", "Na1+", 7, 1, 1, 0, 2},
      {"ATOM Na1 Na1+ 0 0 0", nullptr, "Na1", "Na", "Na1+", 3, 0, 0, 0, 1},
      {"ATOM Mn1 Mn 0 0 0 0.3 1 4.5", nullptr, "Mn1", "Mn", "Mn", 6, 0.3f, 1, 4.5f, 0},
      // An eleventh and twelfth number are ignored, nothing written past the store.
      {"ATOM C1 C 1 2 3 4 5 6 7 8 9 10 11 12", nullptr, "C1", "C", "C", 7, 4, 5, 6, 7},
      {"ATOM O1 O", "Error reading parameters of atom:O1", "O1", "O", "O", 0, 0, 0, 0, 0},
      {"ATOM O1 O 0.25(3) 1/2 0", "Error reading Coordinates of atom:O1", "O1", "O", "O", 0, 0, 0, 0, 0},
      {"ATOM O1 O 0.1 0.2", "Error reading Coordinates of atom:O1", "O1", "O", "O", 0, 0, 0, 0, 0},
      {"ATOM", "Error reading parameters of atom:", "", "", "", 0, 0, 0, 0, 0},
      {"ATMO O1 O 0 0 0", " Error reading the ATOM keyword", "", "", "", 0, 0, 0, 0, 0},
      // A value that is no finite number is no parameter: never 0 in its place.
      {"ATOM O1 O nan 0.2 0.3", "Error reading parameters of atom:O1", "O1", "O", "O", 0, 0, 0, 0, 0},
      {"ATOM O1 O 0.1 0.2 0.3 0.5 nan", "Error reading parameters of atom:O1", "O1", "O", "O", 0, 0, 0, 0, 0},
      {"ATOM O1 O 0.1 0.2 0.3 inf 1", "Error reading parameters of atom:O1", "O1", "O", "O", 0, 0, 0, 0, 0},
      {"ATOM O1 O 0.1 0.2 0.3 0.5 1E39", "Error reading parameters of atom:O1", "O1", "O", "O", 0, 0, 0, 0, 0},
  };
  for (const atom_row& r : rows) {
    SCOPED_TRACE(r.line);
    atom_type a;
    err_form = true;  // each reader clears the state first
    read_atom(r.line, a);
    // The flag was true before the call, so a row that reads also shows that the reader set it
    // back to false.
    EXPECT_EQ(err_form, r.error != nullptr);
    if (r.error) {
      EXPECT_EQ(message(), r.error);
    } else {
      // Success must leave no old text either, since callers may print the message without asking
      // the flag.
      EXPECT_TRUE(err_form_mess.blank());
    }
    EXPECT_EQ(a.label.trimmed(), r.label);
    EXPECT_EQ(a.chem_symbol.trimmed(), r.chem);
    EXPECT_EQ(a.scatt_symbol.trimmed(), r.scatt);
    // The numbers and type fields are promised just for lines that read, so a failing row stops
    // here.
    if (r.error) continue;
    EXPECT_FLOAT_EQ(a.biso, r.biso);
    EXPECT_FLOAT_EQ(a.occ, r.occ);
    EXPECT_FLOAT_EQ(a.moment, r.moment);
    EXPECT_FLOAT_EQ(a.charge, r.charge);
    // A plain atom line carries no tensor: the atom stays isotropic with u_type "none" until
    // read_uvals gives it one.
    EXPECT_EQ(a.u_type, "none");
    EXPECT_EQ(a.th_type, "isotr");
    EXPECT_EQ(a.mult, 1);
  }
}

TEST(ZkfReaders, CoordinatesAndDeviations) {
  atom_type a;
  read_atom("ATOM Si1 Si 0.2512(4) -0.125(12) 1.5E-1 0.45(3) 0.98(2) 1.2(5) 3(1)", a);
  // Stops the test here on failure, because the fields below would say nothing about the
  // deviations.
  ASSERT_FALSE(err_form);
  EXPECT_FLOAT_EQ(a.x[0], 0.2512f);
  EXPECT_FLOAT_EQ(a.x[1], -0.125f);
  EXPECT_FLOAT_EQ(a.x[2], 0.15f);
  // Scaling a digit count by a power of ten rounds in single precision, hence a tolerance and no
  // exact comparison.
  EXPECT_NEAR(a.x_sigma[0], 0.0004f, 1e-8f);
  EXPECT_NEAR(a.x_sigma[1], 0.012f, 1e-8f);
  // A number without parentheses gets a deviation of exactly zero, also when it is written with an
  // exponent.
  EXPECT_EQ(a.x_sigma[2], 0.0f);
  EXPECT_FLOAT_EQ(a.biso, 0.45f);
  EXPECT_NEAR(a.biso_sigma, 0.03f, 1e-8f);
  EXPECT_FLOAT_EQ(a.occ, 0.98f);
  EXPECT_NEAR(a.occ_sigma, 0.02f, 1e-8f);
  EXPECT_FLOAT_EQ(a.moment, 1.2f);  // the deviations of moment and charge are dropped
  EXPECT_FLOAT_EQ(a.charge, 3.0f);
}

TEST(ZkfReaders, ChargeFromTheSpecies) {
  // The sign and the digit beside it; a sign alone means one.
  const std::pair<const char*, float> rows[] = {
      {"Fe3+", 3},  {"O2-", -2},  {"Fe+3", 3}, {"Cl-1", -1}, {"K+", 1},   {"Cl-", -1}, {"Na+", 1},
      {"Mn4+", 4},  {"Cu", 0},    {"+Na", 0},  {"Na+a", 0},  {"Fe2+3", 2}, {"Cu2+", 2}, {"Abcd+", 0},
      {"S6+", 6},   {"O-", -1},   {"Ba2+x", 2}, {"N3-", -3},
  };
  // When digits stand on both sides the one before the sign wins, so "Fe2+3" gives 2, while "Fe+3"
  // takes the 3 behind it. A sign in front of the element, or one followed by a letter without a
  // digit before it, gives 0.
  for (const auto& [species, charge] : rows) {
    SCOPED_TRACE(species);
    atom_type a;
    // Three numbers only, so the line gives no charge and the species has to supply it.
    read_atom(std::string("ATOM X1 ") + species + " 0 0 0", a);
    ASSERT_FALSE(err_form);
    EXPECT_FLOAT_EQ(a.charge, charge);
  }
  // A charge given as 0 is taken from the species; one given is kept.
  atom_type a;
  // The charge is the seventh number, so biso, occ and moment must be written out before it. Here
  // it is 0 and Fe3+ supplies 3.
  read_atom("ATOM Fe1 Fe3+ 0 0 0 0 1 0 0", a);
  EXPECT_FLOAT_EQ(a.charge, 3.0f);
  // The same atom is read again: the 2 on the line must replace the 3 left by the call before, and
  // the species must not override it.
  read_atom("ATOM Fe1 Fe3+ 0 0 0 0 1 0 2", a);
  EXPECT_FLOAT_EQ(a.charge, 2.0f);
}

// A tensor line needs exactly six numbers. A seventh is an error here, whereas read_atom ignores
// surplus numbers.
TEST(ZkfReaders, AnisotropicLines) {
  struct row {
    const char* line;
    bool ok;
  };
  const row rows[] = {
      {"U_ij 0.01(2) 0.02 0.03 0.001 -0.002 0.003(5)", true},
      {"U_ij 0.01 0.02 0.03 0.001 -0.002 0.003 ! a comment", true},
      {"U_ij 0.01 0.02 0.03 0.001 -0.002", false},
      {"U_ij 0.01 0.02 0.03 0.001 -0.002 0.003 0.004", false},
      {"U_ij", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    atom_type a;
    // A tensor line names no atom, so the error message takes the label from the atom passed in.
    a.label = "C7";
    read_uvals(r.line, a, "u_ij");
    // The third argument is stored in u_type even when the line fails, so u_type alone does not
    // prove that a tensor was read; th_type does.
    EXPECT_EQ(a.u_type, "u_ij");
    EXPECT_EQ(err_form, !r.ok);
    if (!r.ok) {
      EXPECT_EQ(message(), "  Error reading the anisotropic thermal parameters of atom:C7");
      EXPECT_EQ(a.th_type, "isotr");
      // The five good numbers of a short line must not reach the atom: the tensor is stored whole
      // or not at all.
      EXPECT_EQ(a.u[0], 0.0f);
      continue;
    }
    EXPECT_EQ(a.th_type, "aniso");
    EXPECT_FLOAT_EQ(a.u[0], 0.01f);
    EXPECT_FLOAT_EQ(a.u[4], -0.002f);
    EXPECT_FLOAT_EQ(a.u[5], 0.003f);
  }
  atom_type a;
  // 0.01(2) has two decimals and gives 0.02; 0.003(5) has three and gives 0.005.
  read_uvals("U_ij 0.01(2) 0.02 0.03 0.001 -0.002 0.003(5)", a, "u_ij");
  EXPECT_NEAR(a.u_sigma[0], 0.02f, 1e-8f);
  EXPECT_NEAR(a.u_sigma[5], 0.005f, 1e-8f);
  EXPECT_EQ(a.u_sigma[1], 0.0f);
}

// Both range readers search for the first line that starts with the keyword in either case, and
// want exactly six finite numbers on it. Comment lines and titles are passed over.
TEST(ZkfReaders, CellLines) {
  struct row {
    const char* file;
    bool ok;
    // First cell length, which tells which line was taken when a file holds several; not compared
    // on failing rows.
    float a;
  };
  const row rows[] = {
      {"CELL 5.4309(2) 5.4309 5.4309 90 90 90\n", true, 5.4309f},
      {"  cell 4 5 6 90 100.5 90 ! monoclinic\n", true, 4.0f},
      // A title holding the word cell is no cell line: keywords start a line.
      {"Title my cell\nCell 7 8 9 90 90 120\n", true, 7.0f},
      {"! cell 1 1 1 90 90 90\n# cell 2 2 2 90 90 90\nCELL 3 3 3 90 90 90\n", true, 3.0f},
      {"CELL 1 2 3 90 90\n", false, 0},
      {"CELL 1 2 3 90 90 90 90\n", false, 0},  // a seventh number is refused
      {"CELL 1 2 3 90 1/2 90\n", false, 0},
      {"CELL nan 2 3 90 90 90\n", false, 0},
      {"CELL 1 1E39 3 90 90 90\n", false, 0},
      {"SPGR P 1\n", false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    const auto lines = lines_of(r.file);
    crystal_cell cell;
    // Line numbers count from 1 and the last one is included.
    read_file_cellt(lines, 1, sf_test::count(lines), cell);
    EXPECT_EQ(err_form, !r.ok);
    if (!r.ok) {
      EXPECT_EQ(message(), " Bad Cell Parameters...");
      std::array<float, 6> c{};
      // The variant that fills a plain array must refuse the same files with the same message as
      // the one that fills a crystal_cell.
      read_file_cellc(lines, 1, sf_test::count(lines), c);
      EXPECT_EQ(message(), " Bad Cell Parameters...");
      continue;
    }
    EXPECT_FLOAT_EQ(cell.cell_lengths[0], r.a);
    EXPECT_EQ(cell.cart_frame, 'A');
  }
  // Lengths and angles use the same parentheses rule: 6.1(1) gives 0.1 and 101.25(3) gives 0.03,
  // while the bare 7 gives 0.
  const auto lines = lines_of("CELL 5.4309(2) 6.1(1) 7 90 101.25(3) 90\n");
  crystal_cell cell;
  read_file_cellt(lines, 1, 1, cell);
  EXPECT_NEAR(cell.sigma_lengths[0], 0.0002f, 1e-9f);
  EXPECT_NEAR(cell.sigma_lengths[1], 0.1f, 1e-7f);
  EXPECT_EQ(cell.sigma_lengths[2], 0.0f);
  EXPECT_NEAR(cell.sigma_angles[1], 0.03f, 1e-7f);
  EXPECT_FLOAT_EQ(cell.cell_angles[1], 101.25f);
  std::array<float, 6> c{};
  read_file_cellc(lines_of("CELL 1 2 3 90 91 92\n"), 1, 1, c);
  EXPECT_EQ(c, (std::array<float, 6>{1, 2, 3, 90, 91, 92}));
  // The range limits the search.
  const auto two = lines_of("CELL 1 1 1 90 90 90\nCELL 2 2 2 90 90 90\n");
  read_file_cellt(two, 2, 2, cell);
  EXPECT_FLOAT_EQ(cell.cell_lengths[0], 2.0f);
  // A range wholly past the two lines finds no cell and reports an error.
  read_file_cellt(two, 3, 9, cell);
  EXPECT_TRUE(err_form);
}

// read_cell takes one line instead of a range, and its messages tell a wrong keyword from a wrong
// count of numbers, which the range readers do not.
TEST(ZkfReaders, SingleCellLine) {
  std::array<float, 6> c{};
  read_cell("Cell 1 2 3 90 91 92", c);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(c, (std::array<float, 6>{1, 2, 3, 90, 91, 92}));
  read_cell("CEL 1 2 3 90 90 90", c);
  EXPECT_EQ(message(), " Error reading the CELL keyword");
  read_cell("CELL 1 2 3 90 90", c);
  EXPECT_EQ(message(), " Error reading the Cell Parameters");
  read_cell("CELL 1 2 3 90 90 90 90", c);
  EXPECT_EQ(message(), " Error reading the Cell Parameters");
  // The three failed reads above must have left the values of the first one untouched.
  EXPECT_EQ(c, (std::array<float, 6>{1, 2, 3, 90, 91, 92}));
}

TEST(ZkfReaders, SpaceGroupLines) {
  struct row {
    const char* file;
    // Selects the keyword: SUBG when true, SPGR when false. With true a file holding only SPGR is
    // an error, with no fallback to it.
    bool sub;
    const char* symbol;  // nullptr: error
  };
  const row rows[] = {
      {"SPGR P 21/c\n", false, "P 21/c"},
      {"  Spgr  F m -3 m   ! cubic\n", false, "F m -3 m   ! cubic"},
      // A commented SPGR line is passed over.
      {"! Spgr P 1\nSPGR I 41/a m d\n", false, "I 41/a m d"},
      {"# spgr P 1\nspgr 225\n", false, "225"},
      {"SPGR\n", false, nullptr},
      {"CELL 1 1 1 90 90 90\n", false, nullptr},
      {"SPGR P 1\nSUBG P -1\n", true, "P -1"},
      {"SPGR P 1\n", true, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    const auto lines = lines_of(r.file);
    // Starts filled, so that a failing row shows the reader blanking the symbol.
    text<20> symbol("junk");
    read_file_spg(lines, 1, sf_test::count(lines), symbol, r.sub);
    EXPECT_EQ(err_form, r.symbol == nullptr);
    if (r.symbol) {
      // The symbol is the rest of the line after the keyword, a trailing comment included, cut to
      // the twenty characters that text<20> holds.
      EXPECT_EQ(symbol.trimmed(), std::string(r.symbol).substr(0, 20));
    } else {
      EXPECT_EQ(message(), " Problems reading the Space Group symbol/number");
      EXPECT_TRUE(symbol.blank());
    }
  }
}

// These readers treat absence differently: WAVE and RNGSL fall back to default values, while TRANS
// has none and reports an error.
TEST(ZkfReaders, WavelengthsRangesAndTransformation) {
  struct wave_row {
    const char* file;
    float v1, v2, v3;
  };
  const wave_row waves[] = {
      {"WAVE 1.5406 1.5444\n", 1.5406f, 1.5444f, 0.5f},
      {"CELL 1 1 1 90 90 90\n", 1.54056f, 1.54056f, 0.0f},
      {"wave 0.7093\n", 0.7093f, 0.7093f, 0.0f},
      {"WAVE 1.5406 1.5444 0.48\n", 1.5406f, 1.5444f, 0.48f},
      {"WAVE 1 2 3 4 5\n", 1, 2, 3},
      {"WAVE lambda\n", 1.54056f, 1.54056f, 0.0f},
  };
  for (const wave_row& r : waves) {
    SCOPED_TRACE(r.file);
    // -1 is no expected result, so an output the reader forgot to write would show.
    float v1 = -1, v2 = -1, v3 = -1;
    // The range may end beyond the file: 5 is asked for although the rows hold a single line of
    // text. One number is used for v1 and v2 with v3 zero; two numbers give v3 its default of 0.5.
    read_file_lambda(lines_of(r.file), 1, 5, v1, v2, v3);
    // A missing or unreadable WAVE line is no error: the defaults stand in for it.
    EXPECT_FALSE(err_form);
    EXPECT_FLOAT_EQ(v1, r.v1);
    EXPECT_FLOAT_EQ(v2, r.v2);
    EXPECT_FLOAT_EQ(v3, r.v3);
  }
  const std::tuple<const char*, float, float> ranges[] = {
      {"RNGSL 0.6\n", 0.0f, 0.6f},
      {"RNGSL 0.1 0.6\n", 0.1f, 0.6f},
      {"\n", 0.0f, 1.0f},
      {"RNGSL 0.1 0.6 0.9\n", 0.1f, 0.6f},
  };
  // A single number is the upper limit with 0 below it, so "RNGSL 0.6" gives 0 to 0.6. Without the
  // line the range is 0 to 1, and a third number is ignored.
  for (const auto& [file, lo, hi] : ranges) {
    SCOPED_TRACE(file);
    float v1 = -1, v2 = -1;
    read_file_rngsintl(lines_of(file), 1, 5, v1, v2);
    EXPECT_FLOAT_EQ(v1, lo);
    EXPECT_FLOAT_EQ(v2, hi);
  }
  mat3f m{};
  vec3f o{};
  read_file_transf(lines_of("TRANS 1 2 3 4 5 6 7 8 9 0.5 0.25 -0.125\n"), 1, 1, m, o);
  ASSERT_FALSE(err_form);
  // The first nine numbers fill the matrix row by row and the last three are the origin, so 1 2 3
  // is the first row.
  EXPECT_EQ(m, mat3f::from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(o, (vec3f{{0.5f, 0.25f, -0.125f}}));
  // Eleven numbers, thirteen numbers and no TRANS line at all: exactly twelve are needed.
  for (const char* bad : {"TRANS 1 2 3 4 5 6 7 8 9 0.5 0.25\n", "TRANS 1 2 3 4 5 6 7 8 9 0.5 0.25 0 1\n", "\n"}) {
    SCOPED_TRACE(bad);
    // Starts as the identity, so a matrix partly written before the failure would be noticed
    // below.
    mat3f m2 = mat3f::identity();
    read_file_transf(lines_of(bad), 1, 1, m2, o);
    EXPECT_EQ(message(), " Bad matrix/origin setting...");
    EXPECT_EQ(m2, mat3f::identity());
  }
}

TEST(ZkfReaders, AtomListWithAnisotropicLines) {
  const auto lines = lines_of(
      "CELL 5 5 5 90 90 90\n"
      "ATOM C1 C 0.1 0.2 0.3 0.5 1\n"
      "   u_ij 0.01 0.02 0.03 0 0 0\n"
      "  ATOM C2 C 0 0 0\n"  // indented: an atom line as any other
      "ATOM C3 C 0.5 0.5 0.5\n"
      "\n"
      "BETA 1 2 3 4 5 6\n"  // not right after its atom: ignored
      "ATOM C4 C 0.3 0.3 0.3\n"
      "B_IJ 1 2 3 0 0 0\n");
  atom_list atoms;
  // Room for five with four atoms in the text, so natoms must come from the lines read and not
  // from the capacity.
  allocate_atom_list(5, atoms);
  // The U line after the last atom of the range is read even past the range.
  read_file_atomlist(lines, 1, 8, atoms);
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(atoms.natoms, 4);
  // The call operator counts atoms from 1, unlike the plain arrays of the point list.
  EXPECT_EQ(atoms(1).label, "C1");
  EXPECT_EQ(atoms(1).u_type, "u_ij");
  EXPECT_EQ(atoms(1).th_type, "aniso");
  EXPECT_FLOAT_EQ(atoms(1).u[2], 0.03f);
  EXPECT_EQ(atoms(2).label, "C2");
  EXPECT_EQ(atoms(3).label, "C3");
  // The blank line parts C3 from the BETA line, so C3 must stay isotropic.
  EXPECT_EQ(atoms(3).th_type, "isotr");
  EXPECT_EQ(atoms(4).label, "C4");
  // The type is stored in lower case however the keyword is written.
  EXPECT_EQ(atoms(4).u_type, "b_ij");
}

TEST(ZkfReaders, AFailingLineEndsTheAtomList) {
  // An atom that does not read is never dropped in silence: its message ends
  // the list, whatever follows.
  struct row {
    const char* file;
    // Atoms kept before the failure. An atom whose own tensor line fails is not counted: the
    // second row leaves 0 although C1 itself read, and the third leaves 1 because C3 is taken out.
    int natoms;
    // The list reader adds " (line n)" to the message of read_atom or read_uvals, with n the line
    // that failed and not that of its atom.
    const char* error;
  };
  const row rows[] = {
      {"ATOM C1 C 0 0 0\nATOM C2 C 0 0\nATOM C3 C 0 0 0\n", 1, "Error reading Coordinates of atom:C2 (line 2)"},
      {"ATOM C1 C 0 0 0\nU_IJ 1 2 3 4 5\nATOM C3 C 0 0 0\n", 0,
       "  Error reading the anisotropic thermal parameters of atom:C1 (line 2)"},
      {"ATOM C1 C 0 0 0\nATOM C3 C 0 0 0\nU_IJ 1 2 3 4 5\n", 1,
       "  Error reading the anisotropic thermal parameters of atom:C3 (line 3)"},
      {"ATOM C1 C 0 0 0\nATOM\n", 1, "Error reading parameters of atom: (line 2)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    const auto lines = lines_of(r.file);
    atom_list atoms;
    // Room for three atoms, enough for each row, so a full list cannot be what ends the reading.
    allocate_atom_list(3, atoms);
    read_file_atomlist(lines, 1, sf_test::count(lines), atoms);
    EXPECT_TRUE(err_form);
    EXPECT_EQ(message(), r.error);
    EXPECT_EQ(atoms.natoms, r.natoms);
  }
  // A list without room for every atom line stops with a message, never past its end.
  const auto lines = lines_of("ATOM C1 C 0 0 0\nATOM C2 C 0 0 0\n");
  atom_list small;
  // Room for one atom against two atom lines: the first is kept and the second raises the error.
  allocate_atom_list(1, small);
  read_file_atomlist(lines, 1, 2, small);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(small.natoms, 1);
}

// The point reader takes name and position from atom lines and passes over the tensor line between
// them, so three lines give two points.
TEST(ZkfReaders, PointList) {
  const auto lines = lines_of("ATOM Fe1 Fe 0.1 0.2 0.3\nU_IJ 1 2 3 4 5 6\nATOM O1 O 0.5 0 0.25\n");
  point_list pl;
  int ier = 0;
  allocate_point_list(4, pl, ier);
  // A value left from earlier use, which the reader must set back to 0 for the points it fills.
  pl.p[0] = 7;
  read_file_pointlist(lines, 1, 3, pl);
  ASSERT_FALSE(err_form);
  ASSERT_EQ(pl.np, 2);
  EXPECT_EQ(pl.nam[0], "Fe1");
  EXPECT_EQ(pl.x[1], (vec3f{{0.5f, 0.0f, 0.25f}}));
  EXPECT_EQ(pl.p[0], 0);
  // The same list is used again: a failed read must drop the count from 2 to 0, so that old points
  // are not taken for new ones. Unlike the atom list, the message carries no line number.
  read_file_pointlist(lines_of("ATOM Fe1 Fe 0.1\n"), 1, 1, pl);
  EXPECT_EQ(message(), "Error reading Coordinates of atom:Fe1");
  EXPECT_EQ(pl.np, 0);
}
