// The SHELX instruction readers and the assembly of a SHELX file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "structure_files_test_support.h"

using sf_test::count;
using sf_test::lines_of;
using sf_test::message;

namespace {

// Runs SHELX text through the instruction readers, first one reader at a time and then as a whole
// assembly, and checks the cell, group, atoms and error messages that result. It also writes SHELX
// and CIF templates to temporary files and searches them for the expected lines. Errors are not
// returned: they stay in the shared err_form and message() until cleared, so a test must read them
// before its next call. Readers called one by one share a 1-based start line that carries the
// position from one to the next. The monoclinic sample here serves both the reader chain and the
// atom decoding test.
const char* const p21c =
    "TITL test in P2(1)/c\n"
    "CELL 0.71073 7.5 8.25 10.1 90 101.5 90\n"
    "ZERR 4 0.001 0.002 0.003 0 0.01 0\n"
    "LATT 1\n"
    "SYMM -X, 0.5+Y, 0.5-Z\n"
    "SFAC C H N\n"
    "SFAC O\n"
    "UNIT 24 40 4 8\n"
    "L.S. 10\n"
    "FVAR 1.0 0.6\n"
    "REM O9 4 0.1 0.2 0.3 is a remark\n"
    "O1 4 0.1 0.2 0.3 11.0 0.02 0.03 0.04 =\n"
    "   0.001 0.002 0.003\n"
    "H0 2 0.1 0.1 0.1 11.0 0.03\n"
    "H1 2 0.6 0.7 0.8 -21.0 -1.5 ! riding on O1\n"
    "C1LONG 1 10.5 -10.25 21.0 21.0 10.025\n"
    "N1 3 0.5 0.0 0.5 10.5\n"
    "C2 1 0.2 0.2 0.2\n"
    "HKLF 4\n"
    "END\n"
    "Q1 1 0.1 0.1 0.1 11.0 0.05 1.2\n";

struct assembled {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
};

// Parses text held in memory, with no file involved. The error state is cleared first, so err_form
// and message() afterwards speak of this text alone; a second call wipes them, so check them
// before assembling again.
assembled assemble(const std::string& text) {
  assembled r;
  const auto l = lines_of(text);
  init_err_form();
  readn_set_xtal_shx(l, count(l), r.cell, r.spg, r.atoms);
  return r;
}

// The calls follow the order of the instructions in the sample, because each reader searches from
// the start left by the one before it.
TEST(ShxReaders, CellZerrLattSymmInTheirChain) {
  const auto l = lines_of(p21c);
  int start = 1;
  std::string title;
  read_shx_titl(l, start, count(l), title);
  EXPECT_EQ(title, "test in P2(1)/c");
  std::array<float, 6> c{}, s{};
  float lambda = 0;
  int z = 0;
  // One call reads two instructions: CELL fills c and lambda, and ZERR fills z and s. ZERR's first
  // value, 4, is Z, so the six deviations begin after it and s[4] = 0.01 belongs to beta.
  read_shx_cell(l, start, count(l), c, &s, &lambda, &z);
  EXPECT_FLOAT_EQ(lambda, 0.71073f);
  EXPECT_FLOAT_EQ(c[1], 8.25f);
  EXPECT_FLOAT_EQ(c[4], 101.5f);
  EXPECT_EQ(z, 4);
  EXPECT_FLOAT_EQ(s[4], 0.01f);
  EXPECT_EQ(start, 3);
  int latt = 0;
  read_shx_latt(l, start, count(l), latt);
  EXPECT_EQ(latt, 1);
  int n = 0;
  std::vector<std::string> ops;
  read_shx_symm(l, start, count(l), n, ops);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(ops[0], "-X, 0.5+Y, 0.5-Z");
  EXPECT_EQ(start, 6);
  std::vector<std::string> elem;
  std::vector<float> counts;
  read_shx_cont(l, start, count(l), n, elem, &counts);
  ASSERT_EQ(n, 4);  // two SFAC lines add up
  EXPECT_EQ(elem[3], "O");
  ASSERT_EQ(counts.size(), 4u);
  // UNIT is matched by position to the joined SFAC list C H N O, so index 1 is the 40 of H.
  EXPECT_FLOAT_EQ(counts[1], 40.0f);
  std::vector<float> fv;
  read_shx_fvar(l, start, count(l), n, fv);
  ASSERT_EQ(n, 2);
  // SHELX numbers its free variables from 1, so fv[1] is free variable 2, the one that codes such
  // as 21.0 refer to.
  EXPECT_FLOAT_EQ(fv[1], 0.6f);
}

TEST(ShxReaders, DefaultsAndTheCellWithoutWavelength) {
  const auto l = lines_of("TITL x\nCELL 7.5 8 9 90 90 90\nSFAC C\nC1 1 0 0 0\nEND\n");
  int start = 1;
  // The ones, and the 9 in z below, are there to be overwritten: zeros afterwards show that the
  // reader resets its outputs when CELL falls short. Here CELL has six numbers, so with 7.5 in the
  // wavelength's place only five are left for the cell.
  std::array<float, 6> c{1, 1, 1, 1, 1, 1};
  std::array<float, 6> s{};
  int z = 9;
  read_shx_cell(l, start, count(l), c, &s, nullptr, &z);
  EXPECT_EQ(c, (std::array<float, 6>{}));
  EXPECT_EQ(z, 0);
  int latt = 0, n = 0;
  read_shx_latt(l, start, count(l), latt);
  // Without a LATT line the code is 1, centric and primitive, and not the 0 passed in. In the same
  // way a missing FVAR still gives one variable of 1.0.
  EXPECT_EQ(latt, 1);
  std::vector<float> fv;
  read_shx_fvar(l, start, count(l), n, fv);
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(fv[0], 1.0f);
  init_err_form();
  const assembled r = assemble("CELL 7.5 8 9 90 90 90\nSFAC C\nC1 1 0 0 0\nEND\n");
  EXPECT_TRUE(err_form);
  EXPECT_NE(message().find("CELL"), std::string::npos);
}

TEST(ShxReaders, AtomsDecodeTheirCodes) {
  const assembled r = assemble(p21c);
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(r.atoms.natoms, 6);  // not the remark, not the Q peak after END
  const atom_type& o1 = r.atoms(1);
  EXPECT_EQ(o1.label.str(), "O1");
  EXPECT_EQ(o1.chem_symbol.str(), "O");
  EXPECT_EQ(o1.th_type.str(), "aniso");
  EXPECT_EQ(o1.u_type.str(), "beta");
  EXPECT_FLOAT_EQ(o1.occ, 1.0f);
  const float o1_ueq = o1.u_eq;
  // The mean of 0.02, 0.03 and 0.04 is 0.03, but the axes are oblique: with beta 101.5 and U13
  // 0.002 the equivalent value is about 0.0305, hence the wide tolerance.
  EXPECT_NEAR(o1_ueq, 0.03f, 0.002f);
  // U23 U13 U12 = 0.001 0.002 0.003 land on beta 23, 13, 12.
  EXPECT_GT(o1.u[3], o1.u[4]);
  // The list u holds 12, 13, 23 after the diagonal terms, while the file gives 23, 13, 12. Copied
  // without the swap, the values would rise along the list and both comparisons would fail.
  EXPECT_GT(o1.u[4], o1.u[5]);
  const atom_type& h1 = r.atoms(3);
  EXPECT_NEAR(h1.occ, 0.4f, 1e-6f);               // -21: 1 - fv(2)
  // A U of -1.5 means 1.5 times the equivalent U of the last atom that is not hydrogen. From O1
  // that is about 0.0458; from H0, with its 0.03, it would be 0.045, well outside the tolerance.
  EXPECT_NEAR(h1.u_eq, 1.5f * o1_ueq, 1e-6f);      // H0 before it does not count
  // The factor is 8 pi squared, which turns U into B.
  EXPECT_NEAR(h1.biso, 78.95683f * h1.u_eq, 1e-5f);
  const atom_type& c1 = r.atoms(4);
  EXPECT_EQ(c1.label.str(), "C1LO");
  EXPECT_NEAR(c1.x[0], 0.5f, 1e-6f);
  EXPECT_NEAR(c1.x[1], -0.25f, 1e-6f);
  EXPECT_NEAR(c1.x[2], 0.6f, 1e-6f);
  EXPECT_NEAR(c1.occ, 0.6f, 1e-6f);
  EXPECT_NEAR(c1.u_eq, 0.025f, 1e-6f);
  // N1 on an inversion centre: its sof 0.5 stands as the file gives it.
  const atom_type& n1 = r.atoms(5);
  // The group has 4 operators and the inversion centre maps the atom onto itself, so 4 / 2 = 2
  // images remain. The 0.5 already carries that halving and must not be scaled by it again.
  EXPECT_EQ(n1.mult, 2);
  EXPECT_FLOAT_EQ(n1.occ, 0.5f);
  const atom_type& c2 = r.atoms(6);
  EXPECT_FLOAT_EQ(c2.occ, 1.0f);
  // C2 ends after its coordinates, so the occupancy defaults to 1 and U to 0.05; B is then
  // 78.95683 times 0.05, or 3.94784.
  EXPECT_FLOAT_EQ(c2.u_eq, 0.05f);
  EXPECT_NEAR(c2.biso, 3.9478416f, 1e-5f);
  EXPECT_EQ(r.spg.multiplicity, 4);
}

TEST(ShxReaders, LatticeCodesGiveTheirGroups) {
  struct row {
    const char* latt;
    int multiplicity;
  };
  // The identity and the one SYMM make 2 operators. The lattice multiplies them by its number of
  // points (1 for P, 2 for I, A and C, 4 for F), and a positive code doubles them again for the
  // centre. So LATT 7 gives 2 x 2 x 2 = 8 and LATT -4 gives 2 x 4 = 8.
  const row rows[] = {{"LATT 1\n", 4}, {"", 4}, {"LATT -1\n", 2}, {"LATT -4\n", 8},
                      {"LATT -5\n", 4}, {"LATT -2\n", 4}, {"LATT 7\n", 8}};
  for (const row& w : rows) {
    const std::string text = std::string("CELL 1 7 8 9 90 100 90\n") + w.latt +
                             "SYMM -X, 1/2+Y, -Z\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02\nEND\n";
    const assembled r = assemble(text);
    ASSERT_FALSE(err_form) << w.latt << message();
    EXPECT_EQ(r.spg.multiplicity, w.multiplicity) << w.latt;
  }
  // R-3 on hexagonal axes.
  const assembled rh = assemble("CELL 1 5 5 7 90 90 120\nLATT 3\nSYMM -Y, X-Y, Z\nSYMM -X+Y, -X, Z\nEND\n");
  ASSERT_FALSE(err_form) << message();
  // Three operators with the identity, times 3 for the R centring, times 2 for the centre.
  EXPECT_EQ(rh.spg.multiplicity, 18);
  // LATT before CELL is not seen: the code stays 1 (centric).
  const assembled r = assemble("LATT -1\nCELL 1 7 8 9 90 100 90\nSYMM -X, 1/2+Y, -Z\nEND\n");
  ASSERT_FALSE(err_form) << message();
  // Had LATT -1 been taken, the group would have 2 operators; the default centre makes it 4.
  EXPECT_EQ(r.spg.multiplicity, 4);
}

TEST(ShxReaders, BadInputNamesTheLine) {
  struct row {
    const char* body;
    const char* part;
  };
  const row rows[] = {
      {"SFAC C\nC1 5 0.1 0.2 0.3\nEND\n", "Line 3"},          // species beyond SFAC
      {"SFAC C\nC1 1 0.1 0.2\nEND\n", "Line 3"},              // no z
      {"SFAC C\nC1 1 0.1 0.2 0.3 11 0.1 0.1 0.1\nEND\n", "Line 3"},  // truncated Uij
      {"SFAC C\nC1 1 0.1 x 0.3\nEND\n", "Line 3"},
      {"SFAC C\nC1 1 0.1 0.2 0.3 31.0\nEND\n", "Line 3"},     // fv(3) not defined
      {"LATT 9\nSFAC C\nEND\n", "LATT 9"},
  };
  for (const row& w : rows) {
    const assembled r = assemble(std::string("CELL 1 7 8 9 90 90 90\n") + w.body);
    EXPECT_TRUE(err_form) << w.body;
    EXPECT_NE(message().find(w.part), std::string::npos) << message();
  }
  {
    const auto l = lines_of("SFAC C\nUNIT 1 two\n");
    int start = 1, n = 0;
    std::vector<std::string> elem;
    std::vector<float> counts;
    // The loop above ends with an error set. Without this reset the check of err_form below would
    // pass on that old error.
    init_err_form();
    read_shx_cont(l, start, count(l), n, elem, &counts);
    EXPECT_TRUE(err_form);
    EXPECT_NE(message().find("Line 2"), std::string::npos) << message();
  }
  // Species 0 gives a blank symbol; a FVAR with four values is no atom.
  const assembled r = assemble("CELL 1 7 8 9 90 90 90\nSFAC C\nFVAR 1 0.5 0.5 0.5\nX1 0 0.1 0.2 0.3\nEND\n");
  ASSERT_FALSE(err_form) << message();
  // FVAR 1 0.5 0.5 0.5 has the shape of an atom line: a name, a species number and three
  // coordinates. A count of 2 would mean it had been taken for one.
  ASSERT_EQ(r.atoms.natoms, 1);
  EXPECT_EQ(r.atoms(1).chem_symbol.str(), "");
}

// Hostile files: each an error naming its line (or what is missing), never a
// crash, a runaway closure or a shorter structure.
TEST(ShxReaders, HostileFilesAreErrors) {
  struct row {
    const char* text;
    const char* error;
  };
  // The errors are compared whole, leading blank included, so a change of wording in the readers
  // must be made here too. On the operators: X+Y,Y,Z applied n times gives X+nY,Y,Z, which never
  // returns to the identity, so a closure would go on finding new ones. -Y,X,Z swaps a and b,
  // which are 7 and 8 in that cell.
  const row rows[] = {
      // "=" alone continues into nothing (the two bytes of this file once
      // indexed an empty word list).
      {"=\n", " Line 1 of the SHELX file: the line ends with \"=\" but no line follows it"},
      {"CELL 1 7 8 9 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3 11 =\n",
       " Line 3 of the SHELX file: the line ends with \"=\" but no line follows it"},
      // Cut in LATT, or anywhere before END: no shorter file.
      {"TITL x\nCELL 1 7 8 9 90 90 90\nZERR 4 0 0 0 0 0 0\nLATT",
       " The SHELX file has no END instruction: it is cut short"},
      {"TITL x\nCELL 1 7 8 9 90 90 90\nLATT 1\nSFAC C\nC1 1 0.1 0.2 0.3\n",
       " The SHELX file has no END instruction: it is cut short"},
      // Operators of infinite order are refused before the closure, with their line.
      {"CELL 1 7 7 7 90 90 90\nLATT -1\nSYMM Y,X+Y,Z\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n",
       " The SYMM and LATT instructions (SYMM at line 3) cannot build a group:  The operator Y,X+Y,Z "
       "(line 3) is not of finite order"},
      {"CELL 1 7 7 7 90 90 90\nLATT 1\nSYMM -X,-Y,Z\nSYMM X+Y,Y,Z\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n",
       " The SYMM and LATT instructions (SYMM at line 4) cannot build a group:  The operator X+Y,Y,Z "
       "(line 4) is not of finite order"},
      // A bad LATT names its line; operators that do not fit the cell are an error.
      {"TITL x\nCELL 1 7 7 7 90 90 90\nLATT 9\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n",
       " Line 3 of the SHELX file: LATT 9 is not a SHELX lattice code (1 to 7, with its sign)"},
      {"CELL 1 7 8 9 90 90 90\nLATT -1\nSYMM -Y,X,Z\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n",
       " The CELL does not fit the SYMM and LATT instructions (SYMM from line 3, LATT at line 2): the operator -y,x,z "
       "changes its metric"},
      // A Z far beyond any count (once cast to int out of its range).
      {"TITL x\nCELL 1 7 8 9 90 90 90\nZERR 8555555555555555575 0 0 0 0 0 0\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n",
       " Line 3 of the SHELX file: ZERR's first value, Z, is no count of formula units"},
      // A cell value that is no number is no cell.
      {"CELL 1 nan 8 9 90 90 90\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n",
       " Line 1 of the SHELX file: CELL needs a wavelength and six cell values, all numbers"},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.text);
    const assembled r = assemble(w.text);
    EXPECT_TRUE(err_form);
    EXPECT_EQ(message(), w.error);
    // Several of these texts hold a well-formed C1 line, so zero atoms shows that an error leaves
    // no partial structure behind.
    EXPECT_EQ(r.atoms.natoms, 0);
  }
  // Blank lines are passed over; a "=" right after a number still parts it
  // from the next line's first.
  {
    const assembled ok = assemble("\nCELL 1 7 8 9 90 90 90\n\n   \nSFAC C\nC1 1 0.1 0.2=\n0.3\n\nEND\n");
    ASSERT_FALSE(err_form) << message();
    ASSERT_EQ(ok.atoms.natoms, 1);
    // Joined without a gap, the two lines would read 0.20.3, and neither y nor z could be told.
    EXPECT_FLOAT_EQ(ok.atoms(1).x[1], 0.2f);
    EXPECT_FLOAT_EQ(ok.atoms(1).x[2], 0.3f);
  }
  // An atom whose value is no number names its line.
  const assembled r = assemble("CELL 1 7 8 9 90 90 90\nSFAC C\nC1 1 0.1 nan 0.3\nEND\n");
  EXPECT_TRUE(err_form);
  EXPECT_NE(message().find("Line 3 of the SHELX file"), std::string::npos) << message();
  // Through the front end the file is named.
  sf_test::temp_file f("=\n", ".res");
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  readn_set_xtal_structure_split(f.path, cell, spg, atoms, "SHX");
  EXPECT_TRUE(err_form);
  // The message gives the file's name without its folder.
  EXPECT_EQ(message(), " Line 1 of the SHELX file " + std::filesystem::path(f.path).filename().string() +
                           ": the line ends with \"=\" but no line follows it");
  sf_test::temp_file no_cell("TITL x\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n", ".res");
  readn_set_xtal_structure_split(no_cell.path, cell, spg, atoms, "SHX");
  // No reset comes before this second read, so the front end itself has to replace the first
  // file's message.
  EXPECT_EQ(message(), " The SHELX file " + std::filesystem::path(no_cell.path).filename().string() +
                           " has no CELL instruction with a wavelength and six cell values");
  // The error state outlives the test, so the error provoked here is cleared for whatever runs
  // next.
  init_err_form();
}

// The three-fold operator -Y, X-Y takes 0.3333 0.6667 to 0.3333 0.6666 after a lattice shift. That
// is 0.0001 of a 5 A edge away, so the images must count as one and the site keeps multiplicity 1,
// while C2 in a general position has all 3.
TEST(ShxReaders, FourDecimalSpecialPositions) {
  const assembled r = assemble(
      "CELL 1 5 5 7 90 90 120\nLATT -1\nSYMM -Y, X-Y, Z\nSYMM -X+Y, -X, Z\nSFAC C\n"
      "C1 1 0.3333 0.6667 0.1 10.3333 0.02\nC2 1 0.1 0.2 0.3 11 0.02\nEND\n");
  ASSERT_FALSE(err_form) << message();
  EXPECT_EQ(r.atoms(1).mult, 1);
  EXPECT_EQ(r.atoms(2).mult, 3);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string and no error, so a check that some text is
// absent proves something only beside a check that other text is present.
std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ShxTemplate, LatticeCodesAtomsAndTheCentreOffTheOrigin) {
  crystal_cell cell;
  set_crystal_cell(vec3f{{7.5f, 8.25f, 10.1f}}, vec3f{{90.0f, 101.5f, 90.0f}}, cell);
  atom_list atoms;
  allocate_atom_list(1, atoms);
  atoms(1).label = "CARBON";
  atoms(1).x = vec3f{{0.1f, 0.2f, 0.3f}};
  atoms(1).occ = 1.0f;
  atoms.natoms = 1;
  struct row {
    const char* symbol;
    const char* latt;
    float beta;  // the orthorhombic group in a cell that fits it
    const char* cell_line;
  };
  // A positive LATT code promises a centre at the origin. P n n n in its first origin choice has
  // its centre elsewhere, so it is written as LATT -1, and all of its operators except the
  // identity must then come from SYMM lines for the text to read back with the same multiplicity.
  const row rows[] = {
      {"C 1 2/c 1", "LATT  7\n", 101.5f, "CELL  0.71073  7.5000  8.2500 10.1000 90.000 101.500 90.000\n"},
      {"C 1 c 1", "LATT -7\n", 101.5f, "CELL  0.71073  7.5000  8.2500 10.1000 90.000 101.500 90.000\n"},
      {"P n n n:1", "LATT -1\n", 90.0f, "CELL  0.71073  7.5000  8.2500 10.1000 90.000 90.000 90.000\n"}};
  for (const row& w : rows) {
    set_crystal_cell(vec3f{{7.5f, 8.25f, 10.1f}}, vec3f{{90.0f, w.beta, 90.0f}}, cell);
    space_group spg;
    init_err_symm();
    set_spacegroup(w.symbol, spg);
    ASSERT_FALSE(symm_error) << w.symbol;
    sf_test::temp_file f("", ".ins");
    write_shx_template(f.path, 2, "t  ", 0.71073f, 4, cell, spg, atoms);
    ASSERT_FALSE(err_form) << message();
    const std::string text = read_all(f.path);
    EXPECT_NE(text.find(w.latt), std::string::npos) << text;
    // The title was passed with two trailing blanks; the newline straight after the t shows that
    // they are dropped.
    EXPECT_NE(text.find("TITL t\n"), std::string::npos);
    EXPECT_NE(text.find(w.cell_line), std::string::npos) << text;
    // The label is cut to four characters, and the occupancy of 1 is written as the fixed code 11.
    // The atom was given no chemical symbol, and its species number is 0.
    EXPECT_NE(text.find("CARB  0    0.10000    0.20000    0.30000   11.00000\n"), std::string::npos) << text;
    // These are the last 12 characters, newlines and the blank after END included, so nothing may
    // follow END.
    EXPECT_EQ(text.substr(text.size() - 12), "HKLF 4\nEND \n");
    // The file reads back as the group written.
    const assembled r = assemble(text);
    ASSERT_FALSE(err_form) << message();
    EXPECT_EQ(r.spg.multiplicity, spg.multiplicity) << w.symbol;
  }
  space_group spg;
  set_spacegroup("P 1", spg);
  write_shx_template("/nonexistent-folder/x.ins", 0, "t", 1.0f, 1, cell, spg, atoms);
  EXPECT_TRUE(err_form);
  EXPECT_NE(message().find("/nonexistent-folder/x.ins"), std::string::npos);
}

}  // namespace

namespace {

TEST(CifTemplate, KindsAndTheProfileBlock) {
  struct row {
    int kind;
    const char* code;
    std::vector<std::string> has, lacks;
  };
  // The lacks lists keep the kinds apart: kind 0 must hold no powder items, kind 1 no
  // _diffrn_reflns_ items, and kind 2 neither powder items nor numbered headings. A blank code
  // gives data_? as the block name.
  const row rows[] = {
      {0, "  ", {"data_?\n", "# 6. CRYSTAL DATA\n", "_diffrn_standard_refln_index_h", "_cell_measurement_theta_min"},
       {"_pd_", "data_abc"}},
      {1, "abc", {"data_abc\n", "# 6. POWDER SPECIMEN AND CRYSTAL DATA\n", "_pd_spec_size_axial", "_pd_meas_scan_method"},
       {"_diffrn_reflns_", "# 6. CRYSTAL DATA"}},
      {2, "x", {"_cell_length_a", "_geom_torsion_atom_site_label_4"}, {"# 6.", "_pd_", "_diffrn_reflns_number"}},
  };
  for (const row& w : rows) {
    sf_test::temp_file f("", ".cif");
    write_cif_template(f.path, w.kind, w.code);
    ASSERT_FALSE(err_form) << message();
    const std::string text = read_all(f.path);
    for (const std::string& h : w.has) EXPECT_NE(text.find(h), std::string::npos) << w.kind << " " << h;
    for (const std::string& h : w.lacks) EXPECT_EQ(text.find(h), std::string::npos) << w.kind << " " << h;
    // The "?" of an item in column 38, of a _chemical_ item in 35.
    EXPECT_NE(text.find("\n_cell_length_a                       ?"), std::string::npos);
    // The newline at the front ties the item to the start of its line, so the blanks fix the
    // column: 21 characters and 13 blanks put the ? in 35, as 14 and 23 put it in 38 above.
    EXPECT_NE(text.find("\n_chemical_formula_sum             ?"), std::string::npos);
  }
  sf_test::temp_file f("", ".cif");
  write_cif_powder_profile(f.path, 3);
  EXPECT_NE(read_all(f.path).find("\n_pd_block_id         3\n"), std::string::npos) << read_all(f.path);
  // Number 0 gives a ? for the block id, where 3 was written as it is. The padding differs between
  // the two, so the searches differ in their blanks.
  write_cif_powder_profile(f.path, 0);
  EXPECT_NE(read_all(f.path).find("\n_pd_block_id      ?\n"), std::string::npos);
  write_cif_template("/nonexistent-folder/x.cif", 0, "");
  EXPECT_TRUE(err_form);
}

}  // namespace

// Labels of more than four bytes are cut to four between characters of
// UTF-8, never inside one.
TEST(ShxReaders, LabelsAreCutBetweenCharacters) {
  // The limit counts bytes: a Greek letter takes two and the euro sign three. Alpha and beta fill
  // the four exactly, as do N and the euro sign, so only the 1 is lost; after O and alpha one byte
  // is left, too little for beta.
  const std::pair<const char*, const char*> rows[] = {
      {"O\u03b1\u03b2", "O\u03b1"},  // five bytes: the beta left out whole
      {"\u03b1\u03b21", "\u03b1\u03b2"},
      {"N\u20ac1", "N\u20ac"},
      {"C1LONG", "C1LO"},
  };
  for (const auto& [label, kept] : rows) {
    SCOPED_TRACE(label);
    const assembled r = assemble(std::string("TITL t\nCELL 0.71073 7.5 8.25 10.1 90 90 90\nLATT -1\nSFAC O N C\n") +
                                 label + " 1 0.1 0.2 0.3 11.0 0.02\nHKLF 4\nEND\n");
    ASSERT_FALSE(err_form) << message();
    ASSERT_EQ(r.atoms.natoms, 1);
    EXPECT_EQ(r.atoms(1).label.trimmed(), kept);
  }
}
