/*
 * Checks the parts of a Lumbrix run one at a time on small inputs written by the tests, with
 * expected values that can be worked out by hand. The routines work on shared global records (sca,
 * xarxa, ftag, enrm, eref and others), so tests clear or reload these before they build on them. A
 * control file passes through load, which puts the text into cdr and runs infile up to the
 * namelist; read_namelist and then model go on from cdr.next, in that order. The reflection steps
 * hand their results on through files with fixed names, such as LUMXASI.HKL, E.TMP and ESORT.TMP,
 * so those tests enter a temporary folder first and read the files back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
#include <unistd.h>
#include <fstream>
#include <set>
#include <sstream>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "base/units.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_model.h"
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_reflections.h"
#include "direct_methods/lumbrix_run.h"
#include "direct_methods/lumbrix_scaling.h"
#include "direct_methods/lumbrix_symmetry.h"
#include "direct_methods/lumbrix_centre.h"
#include "direct_methods/lumbrix_transforms.h"
#include "direct_methods/tests/lumbrix_test_dir.h"

namespace fs = std::filesystem;
using namespace lumbrix;

namespace {

// Each test works in a folder of its own (the program's work files have fixed names).

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// Binary mode keeps the bytes as written, so texts compare exactly. A file that cannot be opened
// reads as an empty string, so a caller cannot tell it from an empty file.
std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Loads a control file from text and runs the reader to its namelist.
bool load(const std::string& text, std::string* listing = nullptr) {
  // The records are cleared first because infile adds to them: symmetry operators, for one, would
  // pile up on those of the load before. The text goes straight into cdr, so no T.CDR is needed on
  // disk; the name is only what error messages quote.
  reset_records();
  cdr.name = "T.CDR";
  cdr.lines = split_lines(text);
  cdr.next = 0;
  // Without a listing wanted, the reader runs with lpt_unit as it stands and no file is made.
  if (!listing) return infile(1);
  write("listing.txt", "");
  const int u = unit_find_free(20);
  unit_open(u, "listing.txt", unit_mode::write);
  lpt_unit = u;
  const bool ok = infile(1);
  // The unit is closed before the text is read back, so that buffered lines are in the file.
  // Setting lpt_unit to 0 keeps later calls from writing to a closed unit.
  unit_close(u);
  lpt_unit = 0;
  *listing = read("listing.txt");
  return ok;
}

// A complete small control file with two operators and LATT -1; the minus sign makes the structure
// centrosymmetric. It ends at its namelist, with no MODE or MASK block after it.
const char* const p21c_cdr =
    "TEST STRUCTURE\nCELL\n 10.0 12.0 14.0 90.0 95.0 90.0\nLATT\n -1\nSYMM\nX,Y,Z\n-X,1/2+Y,-Z\nCONT\n 6 16\n 8 8\n"
    "&CONTROL NSET=10, ELIM=1.4 /\n";

}  // namespace

// symmat appends one operator to sca for each accepted line, so the table is checked through
// sca.IROT, sca.TRANS and the count NSYM. The second argument is the place that a refusal quotes.
TEST(LumbrixOperators, PartsAndRefusals) {
  struct accepted {
    const char* line;
    std::array<int, 9> rot;
    std::array<float, 3> t;
  };
  // The rotation is listed row by row, one row for each part of the line. In "-Y,X-Y,Z+1/3" the
  // parts give the rows (0 -1 0), (1 -1 0) and (0 0 1), and the translation (0, 0, 1/3). A
  // translation may stand before or after the letter and keeps its sign: -1/2 stays -0.5 and is
  // not brought into 0..1.
  const accepted ok[] = {
      {"X,Y,Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}},
      {"-X,1/2+Y,-Z", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5f, 0}},
      {"1/2-X,-Y,1/2+Z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0.5f, 0, 0.5f}},
      {"-Y,X-Y,Z+1/3", {0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 1.0f / 3}},
      {"-1/2+X,Y,Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.5f, 0, 0}},
      {"X-1/2 , Y , Z", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.5f, 0, 0}},
      {"Z+3/4,X+1/4,Y", {0, 0, 1, 1, 0, 0, 0, 1, 0}, {0.75f, 0.25f, 0}},
  };
  for (const auto& c : ok) {
    // Clearing sca makes the operator land at index 0, where the checks below look for it.
    sca = {};
    ASSERT_TRUE(symmat(c.line, "T.CDR, line 1")) << c.line << ": " << lumbrix_error_message.trimmed();
    EXPECT_EQ(sca.NSYM, 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(sca.IROT[0][static_cast<std::size_t>(i / 3)][static_cast<std::size_t>(i % 3)], c.rot[static_cast<std::size_t>(i)]) << c.line;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(sca.TRANS[0][i], c.t[i]) << c.line;
  }
  // Forms the parser would misread silently are refused, naming the line.
  const char* refused[] = {"-x,y+1/2,-z", "X+0.5,Y,Z", "X,Y,Z,X", "X,Y", "X,,Z", "X+1/23,Y,Z", "X+1/0,Y,Z",
                           "X-,Y,Z",      "2X,Y,Z",    "X,Y,Y",   "X+A,Y,Z", "X,Y,Z+1 /2", "--X,Y,Z"};
  for (const char* line : refused) {
    sca = {};
    EXPECT_FALSE(symmat(line, "T.CDR, line 7")) << line;
    EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("line 7"), std::string::npos) << line;
    // A refused line must not be counted, or a half-read operator would take part in all later
    // symmetry work.
    EXPECT_EQ(sca.NSYM, 0);
  }
  sca = {};
  // The table holds 48 operators. Repeats are not refused, so the identity alone can fill it; the
  // 49th call fails and leaves the count at 48.
  for (int i = 0; i < 48; ++i) ASSERT_TRUE(symmat("X,Y,Z", "x"));
  EXPECT_FALSE(symmat("X,Y,Z", "x"));
  EXPECT_EQ(sca.NSYM, 48);
}

// The number of sub-lattice points is the size of the determinant of MSUB, and TSUB is its
// inverse. After a reset MSUB acts as the identity, with one point and TSUB[0][0] = 1.
TEST(LumbrixSublattice, InverseAndPoints) {
  reset_records();
  ASSERT_TRUE(subdata());
  EXPECT_EQ(sublatt.NSUBL, 1);
  EXPECT_EQ(subcell.TSUB[0][0], 1.0f);
  subcell.MSUB = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ASSERT_TRUE(subdata());
  ASSERT_EQ(sublatt.NSUBL, 2);
  // The points go into a set because their order is not part of what is checked.
  std::set<std::array<float, 3>> pts{sublatt.SUBPT[0], sublatt.SUBPT[1]};
  EXPECT_TRUE(pts.count({0, 0, 0}) && pts.count({0.5f, 0, 0}));
  EXPECT_FLOAT_EQ(subcell.TSUB[0][0], 0.5f);
  // Determinant 1*1 - 1*(-1) = 2, hence two points although no axis is simply doubled.
  subcell.MSUB = {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};  // a C-type sub-lattice: 2 points
  ASSERT_TRUE(subdata());
  EXPECT_EQ(sublatt.NSUBL, 2);
  // Two equal rows give determinant 0: there is no inverse, so subdata must refuse.
  subcell.MSUB = {{{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}};
  EXPECT_FALSE(subdata());
  // Determinant 4*4*4 = 64, above the 50 points that there is room for; the message has to name
  // that limit.
  subcell.MSUB = {{{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}};  // 64 points
  EXPECT_FALSE(subdata());
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("50"), std::string::npos);
}

TEST(LumbrixGeometry, LatticeEpsilonMultiplicityGrid) {
  reset_records();
  xarxa.LATT = 7;
  ASSERT_TRUE(cell());
  EXPECT_EQ(xarxa.NLAT, 3);
  // Exact comparison on purpose: the thirds are the six-digit constants 0.333333 and 0.666667,
  // which differ in single precision from 1.0f / 3 and 2.0f / 3.
  EXPECT_EQ(xarxa.TLAT[1][0], 0.666667f);
  EXPECT_EQ(xarxa.TLAT[2][2], 0.666667f);
  EXPECT_EQ(xarxa.TLAT[1][1], 0.333333f);
  xarxa.LATT = 5;
  ASSERT_TRUE(cell());
  EXPECT_EQ(xarxa.NLAT, 4);
  // The valid types run from 1 to 7. A negative LATT is legal in the control file, but the reader
  // has taken the sign off before this point, so cell itself refuses -1.
  for (int bad : {0, 8, -1}) {
    xarxa.LATT = bad;
    EXPECT_FALSE(cell());
  }
  // mmm in one setting.
  for (const char* op : {"X,Y,Z", "-X,-Y,Z", "-X,Y,-Z", "X,-Y,-Z"}) ASSERT_TRUE(symmat(op, "x"));
  // ICENT = 2 stands for an inversion centre that is not in the operator list; it is set by hand
  // as no control file was read.
  sca.ICENT = 2;
  EXPECT_EQ(epslon(2, 4, 1, 2, 3), 1.0f);
  // Two of the four operators keep (0 0 4) and the other two turn it into (0 0 -4). With the
  // inversion those count as well, which gives 4; without it only the first two do, which gives
  // the 2 expected further down.
  EXPECT_EQ(epslon(2, 4, 0, 0, 4), 4.0f);
  // The eight sign variants of (1 2 3) make four Friedel pairs, while (2 0 0) and (-2 0 0) make a
  // single one.
  EXPECT_EQ(amult(1, 2, 3), 4);
  EXPECT_EQ(amult(2, 0, 0), 1);
  // The same operators without the inversion (P222): (0 0 l) is fixed by two of them.
  EXPECT_EQ(epslon(1, 4, 0, 0, 4), 2.0f);
  EXPECT_EQ(epslon(1, 4, 1, 0, 3), 1.0f);
  // P21: h0l is centric but not fixed by the two-fold: epsilon 1.
  sca = {};
  ASSERT_TRUE(symmat("X,Y,Z", "x") && symmat("-X,1/2+Y,-Z", "x"));
  EXPECT_EQ(epslon(1, 2, 3, 0, 1), 1.0f);
  // With the centre the two-fold counts too, since it takes (3 0 1) to (-3 0 -1), its Friedel
  // mate: epsilon goes from 1 to 2.
  EXPECT_EQ(epslon(2, 2, 3, 0, 1), 2.0f);
  EXPECT_EQ(epslon(1, 2, 0, 5, 0), 2.0f);

  struct grid_case {
    int n, out, p, q;
  };
  for (const grid_case& g : {grid_case{30, 32, 4, 2}, {37, 36, 3, 3}, {4, 4, 1, 1}, {2, 4, 1, 1}, {345, 324, 9, 9},
                             {100, 100, 5, 5}, {64, 64, 4, 4}}) {
    // fprmt changes n in place to a length 4 * p * q that the transform can handle, upwards or
    // downwards: 30 becomes 32 = 4 * 4 * 2, and 37 becomes 36 = 4 * 3 * 3. A caller must size its
    // arrays from the n that comes back, not from the one it passed.
    int n = g.n, p = 0, q = 0;
    ASSERT_TRUE(fprmt(n, p, q)) << g.n;
    EXPECT_EQ(n, g.out) << g.n;
    // Both factors are single digits, so p * 10 + q compares the pair in one number: 9 and 9 give
    // 99.
    EXPECT_EQ(p * 10 + q, g.p * 10 + g.q) << g.n;
  }
  // Just outside the accepted range, which ends at 345. A refused n has to stay as it was, so that
  // the caller can still report it.
  for (int bad : {1, 346, 1000}) {
    int n = bad, p = 0, q = 0;
    EXPECT_FALSE(fprmt(n, p, q)) << bad;
    EXPECT_EQ(n, bad);
  }
  float f = 0;
  int z = 6;
  // At zero scattering angle the form factor equals the atomic number, 6 for carbon.
  fform(1, 0.0f, 0, &z, &f);
  EXPECT_FLOAT_EQ(f, 6.0f);
  fform(1, 0.25f, 1, &z, &f);
  EXPECT_GT(f, 0.0f);
}

TEST(LumbrixControl, ReaderAndListing) {
  in_temp_dir d("control");
  std::string listing;
  ASSERT_TRUE(load(p21c_cdr, &listing)) << lumbrix_error_message.trimmed();
  EXPECT_EQ(sca.NSYM, 2);
  // LATT -1 is split in two by the reader: the sign becomes ICENT = 2 and the type is kept as a
  // positive 1.
  EXPECT_EQ(sca.ICENT, 2);
  EXPECT_EQ(xarxa.LATT, 1);
  EXPECT_EQ(sca.NTYPE, 2);
  EXPECT_EQ(sca.IZAT[1], 8);
  EXPECT_EQ(sca.NZCELL[0], 16);
  // infile stops on the namelist line without consuming it. read_namelist depends on this, as it
  // starts at cdr.next; once it is done, next stands at the end of the lines.
  EXPECT_EQ(cdr.lines[cdr.next], "&CONTROL NSET=10, ELIM=1.4 /");
  EXPECT_NE(listing.find("     STRUCTURE TREATED AS     CENTROSYMMETRIC"), std::string::npos);
  EXPECT_NE(listing.find("     A=  10.000      B=  12.000     C=  14.000"), std::string::npos);
  EXPECT_NE(listing.find("  2)   -1    0    0       0    1    0       0    0   -1    0.00   0.50   0.00"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("            6                 16           1"), std::string::npos);
  EXPECT_NE(listing.find("        NR      X         Y         Z\n         1  0.000000  0.000000  0.000000"),
            std::string::npos);
  EXPECT_FLOAT_EQ(sctab.sin_deg(30), 0.5f);
  EXPECT_NEAR(sctab.cos_deg(60), 0.5f, 3e-7f);
  // Equal to the last bit, because cos(60) is looked up as sin(60 + 90) in the same table. The
  // comparison with 0.5 above needs a tolerance, as sin(150) carries single-precision rounding.
  EXPECT_EQ(sctab.cos_deg(60), sctab.sin_deg(150));
  // Negative whole degrees down to -359 can be looked up directly. The expected value is worked
  // out in single precision with a rounded 1/180, so that it rounds as the table does.
  EXPECT_FLOAT_EQ(sctab.sin_deg(-359), std::sin(-359 * 3.1415927f * 0.0055555557f));
  ASSERT_TRUE(read_namelist());
  EXPECT_EQ(ftag.NSET, 10);
  EXPECT_FLOAT_EQ(ftag.ELIM, 1.4f);
  EXPECT_EQ(cdr.next, cdr.lines.size());

  // Two SYMM blocks add up; comment and blank lines are skipped; values on the
  // keyword line are ignored; LATT -5 is F and centrosymmetric.
  ASSERT_TRUE(load("T\n! comment\n\nCELL 1 2 3\n 8 8 8\n 90 90 90\nLATT\n -5\nSYMM\nX,Y,Z\nCELL\n 8 8 8 90 90 90\n"
                   "SYMM\n-X,-Y,Z\nCONT\n 6 32\n&CONTROL /\n",
                   &listing))
      << lumbrix_error_message.trimmed();
  EXPECT_EQ(sca.NSYM, 2);
  // The second operator comes from the second SYMM block, so blocks are joined in file order.
  EXPECT_EQ(sca.IROT[1][0][0], -1);
  EXPECT_EQ(xarxa.NLAT, 4);
  EXPECT_EQ(sca.ICENT, 2);
  EXPECT_EQ(cella.CELPAR[0], 8.0f);
  EXPECT_NE(listing.find("LATTICE TYPE  5 WITH LATTICE POINTS AT:"), std::string::npos);
  EXPECT_NE(listing.find("STRUCTURE TREATED AS     CENTROSYMMETRIC"), std::string::npos);

  // Refusals, each with a message.
  struct bad_case {
    const char* text;
    const char* message_part;
  };
  const bad_case bad[] = {
      {"T\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 6 4\n&CONTROL /\n", "no cell"},
      {"T\nCELL\n 5 5 5 90 90 90\nSYMM\nX,Y,Z\nCONT\n 6 4\n&CONTROL /\n", "no lattice"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 0\nSYMM\nX,Y,Z\nCONT\n 6 4\n&CONTROL /\n", "LATT"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 9\nSYMM\nX,Y,Z\nCONT\n 6 4\n&CONTROL /\n", "LATT"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nCONT\n 6 4\n&CONTROL /\n", "no symmetry"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\n&CONTROL /\n", "no cell content"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nx,y,z\nCONT\n 6 4\n&CONTROL /\n", "T.CDR, line 7"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 1 1\n 2 1\n 3 1\n 4 1\n 5 1\n 6 1\n 7 1\n 8 1\n&CONTROL /\n",
       "More than 7"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 99 1\n&CONTROL /\n", "Atomic number 99"},
      {"T\nCELL\n 5 5 five 90 90 90\n", "line 3"},
      {"T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 6 4\n\n &CONTROL /\n", "ends before the namelist"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(load(b.text)) << b.text;
    EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find(b.message_part), std::string::npos)
        << b.text << " -> " << lumbrix_error_message.trimmed();
  }
}

TEST(LumbrixControl, Namelist) {
  const std::string head = "T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 6 4\n";
  // Every item of the table exists and starts at its initial value.
  reset_records();
  for (const auto& row : namelist_item_rows) {
    // An item is held either as an integer or as a float, and the pointer that is set must agree
    // with the table's real flag. A wrong flag would have the reader parse the value by the rules
    // of the other type.
    const namelist_target t = namelist_item(row.name);
    ASSERT_TRUE(t.i || t.r) << row.name;
    EXPECT_EQ(t.r != nullptr, row.real) << row.name;
    if (t.i) {
      EXPECT_EQ(*t.i, static_cast<int>(row.initial)) << row.name;
    }
    if (t.r) {
      EXPECT_EQ(*t.r, static_cast<float>(row.initial)) << row.name;
    }
  }
  struct nl_case {
    const char* text;
    bool ok;
    int nset;
    float elim;
  };
  // In the accepted cases, -25 and -1.35 are the initial values of NSET and ELIM, seen where an
  // item is not given. "NSET=," is an empty value and leaves the initial one, "1*4" is a repeat
  // count of one and gives 4, and a D exponent reads like an E. For refused cases nset and elim
  // are not looked at.
  const nl_case cases[] = {
      {"&CONTROL NSET=10, ELIM=1.4 /", true, 10, 1.4f},
      {"&CONTROL\n nset = 7\n elim=2 /", true, 7, 2.0f},
      {"&CONTROL NSET=3 ! three sets\n ELIM=1.5E0\n/", true, 3, 1.5f},
      {"&CONTROL NSET=, ELIM=1.4 /", true, -25, 1.4f},
      {"&CONTROL NSET=1*4 &END", true, 4, -1.35f},
      {"&CONTROL ELIM=.5D0, NSET=-2/", true, -2, 0.5f},
      {"&CONTROL NSET=10 ELIMX=1 /", false, 0, 0},
      {"&CONTROL NSET=1.5 /", false, 0, 0},
      {"&CONTROL NSET=4 5 /", false, 0, 0},
      {"&CONTROL NSET=4", false, 0, 0},
      {"&CONTROLS NSET=4 /", false, 0, 0},
      {"&CONTROL NSET 4 /", false, 0, 0},
      {"&CONTROL ELIM=abc /", false, 0, 0},
      // NaN is no value; a count beyond what a run could finish is refused.
      {"&CONTROL ELIM=nan /", false, 0, 0},
      {"&CONTROL ELIM=1E50 /", false, 0, 0},
      {"&CONTROL NSET=10000 /", true, 10000, -1.35f},
      {"&CONTROL NSET=2000000000 /", false, 0, 0},
      {"&CONTROL NCICLE=10001 /", false, 0, 0},
      {"&CONTROL NITER=1001 /", false, 0, 0},
      {"&CONTROL NFOCUS=10001 /", false, 0, 0},
      {"&CONTROL NSET=10001 /", false, 0, 0},
  };
  for (const auto& c : cases) {
    // The load must succeed even for a bad namelist, since infile stops in front of it. The
    // refusal therefore has to come from read_namelist.
    ASSERT_TRUE(load(head + c.text + "\n"));
    EXPECT_EQ(read_namelist(), c.ok) << c.text << " " << lumbrix_error_message.trimmed();
    if (c.ok) {
      EXPECT_EQ(ftag.NSET, c.nset) << c.text;
      EXPECT_FLOAT_EQ(ftag.ELIM, c.elim) << c.text;
    } else {
      EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("T.CDR, line"), std::string::npos) << c.text;
    }
  }
  ASSERT_TRUE(load(head + "&CONTROL NSET=2000000000 /\n"));
  EXPECT_FALSE(read_namelist());
  // A position of 0 means that the message begins with this text, so the item, the value given and
  // the limit all have to be named.
  EXPECT_EQ(std::string(lumbrix_error_message.trimmed()).find(
                "Namelist CONTROL: value above the limit for NSET: 2000000000 (at most 10000 sets) (T.CDR, line"),
            0u)
      << lumbrix_error_message.trimmed();
}

TEST(LumbrixModel, ModeMaskAndScatteringPower) {
  in_temp_dir d("model");
  // NSYM 4, ICENT 2, one lattice point, 16 C and 8 O; one O atom: 47 %.
  const std::string head =
      "T\nCELL\n 5 6 7 90 90 90\nLATT\n -1\nSYMM\nX,Y,Z\n-X,-Y,Z\n-X,Y,-Z\nX,-Y,-Z\nCONT\n 6 16\n 8 8\n&CONTROL /\n";
  std::string listing;
  ASSERT_TRUE(load(head + "MODE\n 3\n 2 0.1 0.2 0.3 1.0\n 0 0.5 0.5 0.5 1.0\n 1 0.25 0.25 0.25 0.5\n"
                          "MASK\n 4\n 1 0 0 100.0 90\n 2 1 0 -5.0 0\n 1 1 1 49.0 180\n 40 40 40 4.0 0\n",
                   &listing));
  ASSERT_TRUE(read_namelist());
  // Set after read_namelist, which could otherwise give IHKL its own value.
  enrm.IHKL = 1;
  write("m.txt", "");
  const int u = unit_find_free(20);
  unit_open(u, "m.txt", unit_mode::write);
  lpt_unit = u;
  // Each successful call of model takes one block from cdr: this one reads MODE, the next one
  // MASK.
  ASSERT_TRUE(model()) << lumbrix_error_message.trimmed();
  EXPECT_EQ(atom.NATOM, 2);  // the type-0 line is read, not kept
  // The third line of the block is stored second, so the skipped type-0 line leaves no gap in the
  // arrays.
  EXPECT_EQ(atom.IATYP[1], 1);
  EXPECT_FLOAT_EQ(atom.OCA[1], 0.5f);
  ASSERT_TRUE(model()) << lumbrix_error_message.trimmed();
  unit_close(u);
  lpt_unit = 0;
  listing = read("m.txt");
  // count(O) = 8, count(C) = 4: (64 * 8 + 36 * 4) / (36 * 16 + 64 * 8) = 60 %.
  EXPECT_NE(listing.find("SCATTERING POWER =   60 %"), std::string::npos) << listing;
  // Negative FH and d below DSMSK (0.25 A) are dropped; IHKL = 1 takes the root.
  EXPECT_EQ(msk.NMASK, 2);
  EXPECT_FLOAT_EQ(msk.FMSK[0], 10.0f);
  EXPECT_FLOAT_EQ(msk.FMSK[1], 7.0f);
  EXPECT_EQ(msk.IPMSK[1], 180);
  EXPECT_NE(listing.find("        1        1   0   0     10.00   90"), std::string::npos) << listing;

  // The documented case: one O atom alone gives 47 %.
  ASSERT_TRUE(load(head + "MODE\n 1\n 2 0.1 0.2 0.3 1.0\n"));
  ASSERT_TRUE(read_namelist());
  write("m.txt", "");
  unit_open(u, "m.txt", unit_mode::write);
  lpt_unit = u;
  ASSERT_TRUE(model());
  unit_close(u);
  lpt_unit = 0;
  // One O atom is repeated 4 * 2 = 8 times by the operators and the centre: 64 * 8 = 512 of a
  // total of 36 * 16 + 64 * 8 = 1088, which is 47 %.
  EXPECT_NE(read("m.txt").find("SCATTERING POWER =   47 %"), std::string::npos);

  // In turn: an atom type beyond the two of CONT, a count larger than the lines that follow, an
  // index that is no number, an index far too large, and no block at all. The last shows that
  // model returns false at the end of the file too, not only on bad data.
  for (const char* block : {"MODE\n 1\n 3 0.1 0.2 0.3 1.0\n", "MODE\n 2\n 1 0.1 0.2 0.3 1.0\n", "MASK\n 1\n 1 0 x 1 0\n",
                            "MASK\n 1\n 2147483647 0 0 1 0\n", ""}) {
    ASSERT_TRUE(load(head + block));
    ASSERT_TRUE(read_namelist());
    EXPECT_FALSE(model()) << block;
  }
  // A fixed phase beyond the whole-degree table is reduced into 0..359.
  ASSERT_TRUE(load(head + "MASK\n 2\n 1 0 0 100.0 -450\n 1 1 1 49.0 1000\n"));
  ASSERT_TRUE(read_namelist());
  ASSERT_TRUE(model());
  ASSERT_EQ(msk.NMASK, 2);
  EXPECT_EQ(msk.IPMSK[0], 270);
  EXPECT_EQ(msk.IPMSK[1], 280);
  // Another key: its two lines are read and nothing else.
  ASSERT_TRUE(load(head + "ATOM\n 2\nMODE\n 1\n 1 0 0 0 1\n"));
  ASSERT_TRUE(read_namelist());
  ASSERT_TRUE(model());
  EXPECT_EQ(atom.NATOM, 0);
  // The call before took only "ATOM" and its count line, so this one finds MODE as the next key.
  ASSERT_TRUE(model());
  EXPECT_EQ(atom.NATOM, 1);
}

namespace {

// LUMXASI.HKL and LUMXEXT.HKL as (h, k, l) -> (F, sigma).
std::map<std::array<int, 3>, std::pair<float, float>> read_out(const std::string& path) {
  // Keyed by index, so a reflection written twice would show up once, with its last values. Sizes
  // taken from the map count distinct indices.
  std::vector<asu_line> lines;
  EXPECT_TRUE(read_asu_file(path, lines));
  std::map<std::array<int, 3>, std::pair<float, float>> m;
  for (const auto& a : lines) m[{a.h, a.k, a.l}] = {a.f, a.sigma};
  return m;
}

}  // namespace

TEST(LumbrixReflections, ReductionCases) {
  in_temp_dir d("xecref");
  ASSERT_TRUE(load("T\nCELL\n 5 6 7 90 100 90\nLATT\n 1\nSYMM\nX,Y,Z\n-X,1/2+Y,-Z\nCONT\n 6 4\n&CONTROL /\n"));
  // Friedel mates average; (0 0 0) is dropped; 0k0 with odd k is absent;
  // sigma is the mean of the sigmas; a short line continues on the next.
  write("J.HKL", " 1 2 3 10.0 1.0\n -1 -2 -3 20.0 3.0 extra\n 0 0 0 5 1\n 0 3 0 7.0 1.0\n 0 2 0\n 8.0 1.0\n"
                 " -1 2 -3 30.0 1.0\n 2 0 1 4 1\n");
  std::vector<hkl_record> recs;
  ASSERT_TRUE(read_hkl("J.HKL", recs));
  ASSERT_EQ(recs.size(), 7u);
  // xecref needs the largest stl2 of the data; it is found from the records because the cell angle
  // makes it depend on the signs of h and l.
  float s2max = 0;
  for (const auto& r : recs) s2max = std::max(s2max, stl2(r.h, r.k, r.l));
  ASSERT_TRUE(xecref("J", s2max, 100)) << lumbrix_error_message.trimmed();
  auto asi = read_out("LUMXASI.HKL");
  auto ext = read_out("LUMXEXT.HKL");
  EXPECT_EQ(xecref_last.laue_class, 2);
  // Axes count from 0, so 1 is b; the c-unique cell further down gives 2.
  EXPECT_EQ(xecref_last.unique_axis, 1);
  ASSERT_EQ(asi.size(), 3u);
  // (1 2 3), (-1 -2 -3) and (-1 2 -3) are one reflection under 2/m: mean 20.
  const auto one = asi.begin()->first;
  (void)one;
  bool found = false;
  // Matched by absolute values, as the choice of which equivalent stands for the group is left
  // open. The amplitude is (10 + 20 + 30) / 3 = 20 and the sigma (1 + 3 + 1) / 3 = 1.67.
  for (const auto& [h, v] : asi)
    if (std::abs(h[0]) == 1 && std::abs(h[1]) == 2 && std::abs(h[2]) == 3) {
      found = true;
      EXPECT_FLOAT_EQ(v.first, 20.0f);
      EXPECT_NEAR(v.second, 5.0f / 3.0f, 0.005f);  // written F12.2
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(ext.size(), 1u);
  EXPECT_TRUE(ext.count({0, 3, 0}));
  EXPECT_TRUE(asi.count({0, 2, 0}));
  // Six of the seven records: only (0 0 0) is left out. The absent (0 3 0) counts as used although
  // it goes to the other file.
  EXPECT_EQ(xecref_last.used, 6);

  // I lattice: (1 0 0) is absent.
  ASSERT_TRUE(load("T\nCELL\n 5 6 7 90 90 90\nLATT\n 6\nSYMM\nX,Y,Z\nCONT\n 6 4\n&CONTROL /\n"));
  write("J.HKL", " 1 0 0 5 1\n 1 1 0 6 1\n");
  ASSERT_TRUE(xecref("J", stl2(1, 1, 0), 100));
  EXPECT_EQ(read_out("LUMXEXT.HKL").count({1, 0, 0}), 1u);
  EXPECT_EQ(read_out("LUMXASI.HKL").count({1, 1, 0}), 1u);

  // A glide of a centrosymmetric group (P21/c): h0l with odd l is absent too.
  ASSERT_TRUE(load("T\nCELL\n 5 6 7 90 100 90\nLATT\n -1\nSYMM\nX,Y,Z\n-X,1/2+Y,1/2-Z\nCONT\n 6 4\n&CONTROL /\n"));
  write("J.HKL", " 1 0 1 5 1\n 1 0 2 6 1\n 0 1 0 3 1\n 0 2 0 3 1\n");
  ASSERT_TRUE(xecref("J", stl2(1, 0, 2), 100));
  ext = read_out("LUMXEXT.HKL");
  // The glide is not in the operator list; it follows from the screw operator combined with the
  // centre. (1 0 1) falls to the glide and (0 1 0) to the screw, while (1 0 2) and (0 2 0) stay.
  EXPECT_EQ(ext.size(), 2u);
  EXPECT_TRUE(ext.count({1, 0, 1}) && ext.count({0, 1, 0}));

  // An operator list of a length outside the class table leaves LUMXASI empty.
  ASSERT_TRUE(load("T\nCELL\n 5 6 7 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\n-X,-Y,Z\n-X,-Y,-Z\n-X,Y,Z\n-X,Y,-Z\nCONT\n 6 4\n&CONTROL /\n"));
  write("J.HKL", " 1 1 1 5 1\n");
  ASSERT_TRUE(xecref("J", stl2(1, 1, 1), 100));
  EXPECT_TRUE(read_out("LUMXASI.HKL").empty());

  // c-unique monoclinic (P 1 1 21): each reflection once.
  ASSERT_TRUE(load("T\nCELL\n 5 6 7 90 90 110\nLATT\n 1\nSYMM\nX,Y,Z\n-X,-Y,1/2+Z\nCONT\n 6 4\n&CONTROL /\n"));
  std::string hkl;
  // All 7 * 7 * 7 - 1 = 342 indices, so every equivalent of a reflection is in the input and a
  // wrong choice of the unique part would let some through twice.
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l)
        if (h || k || l) hkl += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " 10 1\n";
  write("J.HKL", hkl);
  ASSERT_TRUE(read_hkl("J.HKL", recs));
  s2max = 0;
  for (const auto& r : recs) s2max = std::max(s2max, stl2(r.h, r.k, r.l));
  ASSERT_TRUE(xecref("J", s2max, 1000));
  EXPECT_EQ(xecref_last.unique_axis, 2);
  EXPECT_EQ(xecref_last.used, xecref_last.binned);
  std::set<std::array<int, 3>> orbits;
  for (const auto& m : {read_out("LUMXASI.HKL"), read_out("LUMXEXT.HKL")})
    for (const auto& [h, v] : m) {
      // The representative is the smallest of the four equivalents under 2/m with c unique: (1 2
      // 3) becomes (-1 -2 -3). Both output files feed the same set, so a reflection that is in the
      // two of them fails as well.
      std::array<int, 3> rep = h;
      for (std::array<int, 3> e : {h, std::array<int, 3>{-h[0], -h[1], h[2]}, std::array<int, 3>{-h[0], -h[1], -h[2]},
                                   std::array<int, 3>{h[0], h[1], -h[2]}})
        rep = std::min(rep, e);
      EXPECT_TRUE(orbits.insert(rep).second) << h[0] << " " << h[1] << " " << h[2];
    }

  // Bad files and data beyond 0.54 A.
  write("J.HKL", " 1 2 3 4\n");
  EXPECT_FALSE(read_hkl("J.HKL", recs));
  write("J.HKL", " 1 2 3 4 x\n");
  EXPECT_FALSE(read_hkl("J.HKL", recs));
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("line 1"), std::string::npos);
  for (const char* bad : {" 40000 0 0 1 1\n", " 1 0 -32768 1 1\n", " 1 0 0 inf 1\n", " 1 0 0 1 nan\n"}) {
    // A good first line makes sure that the message names the line at fault and not simply the
    // first.
    write("J.HKL", std::string(" 1 1 1 2 1\n") + bad);
    EXPECT_FALSE(read_hkl("J.HKL", recs)) << bad;
    EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("J.HKL, line 2"), std::string::npos) << bad;
  }
  // -32767 is the lowest index accepted; -32768 was refused above.
  write("J.HKL", " 1 0 -32767 1 1\n");
  EXPECT_TRUE(read_hkl("J.HKL", recs));
  EXPECT_FALSE(read_hkl("MISSING.HKL", recs));
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("MISSING.HKL"), std::string::npos);
  // With stl2 = 1 / (4 d^2), 0.54 A corresponds to about 0.857, so 0.9 lies beyond it.
  EXPECT_FALSE(xecref("J", 0.9f, 100));
}

TEST(LumbrixRun, WholeRunRefusalsAndLock) {
  in_temp_dir d("run");
  std::string console;
  const std::string enter = "\n";
  // The capture and the input work through pointers to local strings, so both are unhooked before
  // the test ends. The newline fed in keeps a run from waiting at the terminal for an answer.
  unit_capture_stdout(&console);
  unit_feed_stdin(&enter);
  // No control file: refused, and nothing is removed.
  write("J.LPT", "old listing");
  write("E.TMP", "x");
  EXPECT_EQ(lumbrix_run("J"), 1);
  EXPECT_EQ(read("J.LPT"), "old listing");
  // A control file that does not read: the old results stay.
  write("J.CDR", "T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nx,y,z\nCONT\n 6 4\n&CONTROL /\n");
  write("J.HKL", " 1 0 0 5 1\n");
  console.clear();
  EXPECT_EQ(lumbrix_run("J"), 1);
  EXPECT_EQ(read("J.LPT"), "old listing");
  EXPECT_NE(console.find("J.CDR, line 7"), std::string::npos) << console;
  // No .HKL: the same.
  write("J.CDR", "T\nCELL\n 5 5 5 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 6 4\n&CONTROL /\n");
  fs::remove("J.HKL");
  EXPECT_EQ(lumbrix_run("J"), 1);
  EXPECT_EQ(read("J.LPT"), "old listing");
  // An empty .HKL is refused with a message in the new listing.
  write("J.HKL", "\n");
  // Cleared so that the text searched for can only come from the run that follows.
  console.clear();
  EXPECT_EQ(lumbrix_run("J"), 1);
  EXPECT_NE(console.find("holds no reflection"), std::string::npos) << console;
  // Here the old listing is gone: the control file was read and J.HKL exists, so the run had
  // already started its new listing when it found no data.
  EXPECT_NE(read("J.LPT").find("holds no reflection"), std::string::npos);
  // A second run in the same folder is refused while the first holds the lock.
  directory_lock first = lock_directory();
  ASSERT_TRUE(first.held());
  // A work file that belongs to the run holding the lock. If it is unchanged afterwards, the
  // second run stopped before it touched the folder.
  write("E.TMP", "of the first run");
  console.clear();
  EXPECT_EQ(lumbrix_run("J"), 1);
  EXPECT_NE(console.find("Another Lumbrix run"), std::string::npos);
  EXPECT_EQ(read("E.TMP"), "of the first run");
  unlock_directory(first);
  EXPECT_FALSE(fs::exists("LUMBRIX.LCK"));
  // The prompt: an empty answer gives LUMX.
  const std::string answer = "\n\n";
  // The first newline is the empty answer to the prompt; the second is there for the pause that
  // the named runs above are also given one for.
  unit_feed_stdin(&answer);
  console.clear();
  EXPECT_EQ(lumbrix_run(""), 1);
  EXPECT_NE(console.find(" => Please enter the code of file (<CR>='LUMX'):"), std::string::npos);
  EXPECT_NE(console.find("LUMX.CDR does not exist"), std::string::npos) << console;
  unit_capture_stdout(nullptr);
  unit_feed_stdin(nullptr);
}

TEST(LumbrixRun, DefaultsOfTheMainProgram) {
  in_temp_dir d("defaults");
  write("J.CDR",
        "T\nCELL\n 6 7 8 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 8 16\n 14 8\n 1 12\n&CONTROL IHKL=1, IPROJ=1, NSET=4 /\n");
  std::string hkl;
  // 6 * 11 * 11 - 1 = 725 reflections with varied values that are the same in each run. The C++
  // remainder keeps the sign of its left side, so some are negative: (0 -5 -5) gives -210 % 37 =
  // -25 and 100 - 25 * 40 = -900.
  for (int h = 0; h <= 5; ++h)
    for (int k = -5; k <= 5; ++k)
      for (int l = -5; l <= 5; ++l)
        if (h || k || l) hkl += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " " +
                               std::to_string(100 + ((h * 7 + k * 13 + l * 29) % 37) * 40) + " 2\n";
  write("J.HKL", hkl);
  // run_data_steps is called directly and fills the global records, which may still hold what an
  // earlier test left.
  reset_records();
  std::string console;
  unit_capture_stdout(&console);
  bool go_on = false;
  const bool ok = run_data_steps("J", go_on);
  unit_capture_stdout(nullptr);
  ASSERT_TRUE(ok) << lumbrix_error_message.trimmed();
  EXPECT_TRUE(go_on);
  // 16 O and 8 Si make 24; the 12 H are not counted. IHEAVY is the place of Si in the CONT block,
  // counted from 1.
  EXPECT_EQ(srch.NCELL, 24);
  EXPECT_EQ(mainp.IHEAVY, 2);
  EXPECT_EQ(mainp.NITER, 1);
  EXPECT_FLOAT_EQ(mainp.RVMIN, 0.5f);
  EXPECT_FLOAT_EQ(enrm.FACDF, 4.0f);
  EXPECT_FLOAT_EQ(srch.EXFAC, 1.2f);
  // The namelist leaves an ELIM that is not given at -1.35; the data steps turn it into the
  // working limit 1.35.
  EXPECT_FLOAT_EQ(ftag.ELIM, 1.35f);
  EXPECT_FLOAT_EQ(ftag.BINIT, 0.2f);
  EXPECT_FLOAT_EQ(enrm.DSDM, enrm.DMIN);
  EXPECT_NE(console.find(" GRID (Angs), NX,NY,NZ = "), std::string::npos);
  // The strong and weak lists: disjoint, strong decreasing, weak increasing.
  std::vector<e_record> sorted;
  ASSERT_TRUE(read_e_file("ESORT.TMP", sorted));
  // ESORT.TMP holds the NLARGE strong reflections first and the NWEAK weak ones straight after,
  // with no mark between them. The loops below rely on this layout.
  ASSERT_EQ(static_cast<int>(sorted.size()), ftag.NLARGE + ftag.NWEAK);
  std::set<std::array<int, 3>> seen;
  for (const auto& r : sorted) EXPECT_TRUE(seen.insert({r.h, r.k, r.l}).second);
  // The order is checked on rounded values, E to 0.01 here and to 0.001 for the weak ones, so
  // neighbours closer than that may stand either way round.
  for (int i = 1; i < ftag.NLARGE; ++i)
    EXPECT_GE(nint(100 * sorted[static_cast<std::size_t>(i - 1)].e), nint(100 * sorted[static_cast<std::size_t>(i)].e));
  // Starts one past the first weak reflection, so that it is not compared with the last strong
  // one.
  for (int i = ftag.NLARGE + 1; i < ftag.NLARGE + ftag.NWEAK; ++i)
    EXPECT_LE(nint(1000 * sorted[static_cast<std::size_t>(i - 1)].e), nint(1000 * sorted[static_cast<std::size_t>(i)].e));
  fs::remove("E.TMP");
  fs::remove("ESORT.TMP");
}

TEST(LumbrixNormalise, CountsAndRules) {
  in_temp_dir d("enorm");
  ASSERT_TRUE(load("T\nCELL\n 10 10 10 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\n-X,1/2+Y,1/2-Z\nCONT\n 6 20\n&CONTROL ITEST=1 /\n"));
  ASSERT_TRUE(read_namelist());
  // 100 strong reflections exactly: ERATIO 0.9, NWEAK 90, NCICLE 29. The
  // amplitudes are made to give E = 2 for 100 reflections and 0.5 for 300.
  sca.SK = 1;
  sca.BO = 0;
  std::string asi;
  int n = 0;
  for (int h = 1; h <= 12 && n < 400; ++h)
    for (int k = 0; k <= 11 && n < 400; ++k)
      for (int l = 1; l <= 4 && n < 400; ++l, ++n) {
        // n grows with l, the innermost loop of four, so n % 4 == 0 picks l = 1 and a quarter of
        // the 400 reflections is strong. The next line turns E back into an amplitude; with scale
        // 1 and no temperature factor, enorm must find the same E again.
        const float e = n % 4 == 0 ? 2.0f : 0.5f;
        const float f = e * std::sqrt(expected_intensity(stl2(h, k, l)) * epslon(sca.ICENT, sca.NSYM, h, k, l));
        asi += ffmt("(3I5,2F12.2)", h, k, -l, f, 1.0f);  // negative l comes back negated
      }
  asi += ffmt("(3I5,2F12.2)", 1, 0, 1, -5.0f, 1.0f);  // negative F: skipped
  write("LUMXASI.HKL", asi);
  // A spacing limit in A that is wide enough for the whole set: the highest indices, (8 11 4),
  // have d = 10 / sqrt(201), about 0.71.
  enrm.DSDM = enrm.DSFOU = 0.41f;
  ftag.ELIM = 1.35f;
  write("n.txt", "");
  const int u = unit_find_free(20);
  unit_open(u, "n.txt", unit_mode::write);
  lpt_unit = u;
  std::string console;
  unit_capture_stdout(&console);
  const bool ok = enorm();
  unit_capture_stdout(nullptr);
  unit_close(u);
  lpt_unit = 0;
  ASSERT_TRUE(ok) << lumbrix_error_message.trimmed();
  const std::string listing = read("n.txt");
  const auto& st = enorm_last;
  // The expected lines are built from enorm_last with the listing's own formats, so the printed
  // counts are checked against those the routine kept.
  for (const std::string& line :
       {ffmt("(5X,A,2X,5I8)", "OBSERVED REFLEXIONS", st.hist_observed[0], st.hist_observed[1], st.hist_observed[2],
             st.hist_observed[3], st.hist_observed[4]),
        ffmt("(5X,A,2X,5I8)", "MEASURED REFLEXIONS", st.hist_measured[0], st.hist_measured[1], st.hist_measured[2],
             st.hist_measured[3], st.hist_measured[4]),
        ffmt("(5X,A,3X,6F8.3)", "</E2-1/>", 0.968f, 0.736f, st.zone[0], st.zone[1], st.zone[2], st.zone[3]),
        ffmt("(4X,A,F6.2)", "GRID SPACING IN ANGS.          =", srch.GRID),
        ffmt("(4X,A,I6)", "NUMBER OF WEAK REFLECTIONS     =", 90), std::string("    SMALLEST WEAK E-VALUE          =")})
    EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
  // A product above 0 says that neither count is 0, so the histogram lines compared above are not
  // just rows of zeros.
  EXPECT_GT(st.hist_measured[1] * st.hist_measured[2], 0);
  EXPECT_EQ(enorm_last.input, 400);
  EXPECT_EQ(ftag.NLARGE, 100);
  EXPECT_FLOAT_EQ(ftag.ERATIO, 0.9f);
  EXPECT_EQ(ftag.NWEAK, 90);
  EXPECT_EQ(ftag.NCICLE, 29);
  EXPECT_EQ(ftag.NFREQ, 100);
  std::vector<e_record> e;
  ASSERT_TRUE(read_e_file("E.TMP", e));
  ASSERT_EQ(e.size(), 400u);
  // The four reflections with k = 0 take places 0 to 3, so place 4 is the first with k = 1. All
  // three indices change sign together, which gives the Friedel mate, and E.TMP keeps the order of
  // the input.
  EXPECT_EQ(e[4].l, 1);  // given as 1 1 -1
  EXPECT_EQ(e[4].h, -1);
  EXPECT_EQ(e[4].k, -1);
  // (h 0 l) is centric in P21 with PR 0; (h k l) with k not 0 is not.
  std::vector<e_record> s;
  ASSERT_TRUE(read_e_file("ESORT.TMP", s));
  int centric = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // sorted_centric and sorted_pr run parallel to the records of ESORT.TMP, so one index serves
    // for all three. With k = 0 the screw takes (h 0 l) to (-h 0 -l), which is what makes it
    // centric.
    EXPECT_EQ(enorm_last.sorted_centric[i], s[i].k == 0 ? 1 : 0);
    // The screw's translation 1/2 along z: phases 0/180 (PR 0) for even l, 90/270 (PR 6) for odd l.
    EXPECT_EQ(enorm_last.sorted_pr[i], s[i].k == 0 && s[i].l % 2 != 0 ? 6 : 0) << s[i].h << s[i].k << s[i].l;
    centric += s[i].k == 0;
  }
  // Makes sure that the loop met centric reflections at all; with none, its checks would say
  // little.
  EXPECT_GT(centric, 10);
  // The ITEST list: four entries a line.
  EXPECT_NE(listing.find(" CODE  H  K  L   E  PR M  CODE  H  K  L   E  PR M  CODE"), std::string::npos);
}

// The normalisation refuses a grid step that is not positive, a phase
// refinement limit that leaves no reflection, and an E limit that no
// reflection reaches; each with its message and without going on.
TEST(LumbrixNormalise, ErrorsStopTheNormalisation) {
  in_temp_dir d("enorm_errors");
  struct row {
    const char* what;
    void (*set)();
    const char* message;
  };
  // The functions capture nothing, so they convert to plain pointers, and each spoils one global
  // setting.
  const row rows[] = {
      {"GRID 0", [] { srch.GRID = 0; }, "GRID must be positive (it is "},
      {"GRID -1", [] { srch.GRID = -1; }, "GRID must be positive (it is "},
      {"DSDM 100 A", [] { enrm.DSDM = 100; }, "No reflection lies within the phase-refinement limit DSDM = "},
      {"ELIM 100", [] { ftag.ELIM = 100; }, "No reflection has E >= ELIM = "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Loaded afresh for each row, since the row before has left its bad value in the records.
    ASSERT_TRUE(load("T\nCELL\n 10 10 10 90 90 90\nLATT\n 1\nSYMM\nX,Y,Z\n-X,1/2+Y,1/2-Z\nCONT\n 6 20\n&CONTROL /\n"));
    ASSERT_TRUE(read_namelist());
    sca.SK = 1;
    sca.BO = 0;
    std::string asi;
    for (int h = 1; h <= 4; ++h)
      for (int l = 1; l <= 4; ++l) {
        // All 16 reflections get E = 2, above ELIM = 1.35, so without the change made by the row
        // the data would pass that limit.
        const float f = 2.0f * std::sqrt(expected_intensity(stl2(h, 1, l)) * epslon(sca.ICENT, sca.NSYM, h, 1, l));
        asi += ffmt("(3I5,2F12.2)", h, 1, l, f, 1.0f);
      }
    write("LUMXASI.HKL", asi);
    enrm.DSDM = enrm.DSFOU = 0.41f;
    ftag.ELIM = 1.35f;
    // Must come after the good values set above, which would otherwise cover the bad one.
    r.set();
    // Cleared so that the flag found set afterwards was raised by this call.
    lumbrix_error = false;
    std::string console;
    unit_capture_stdout(&console);
    const bool ok = enorm();
    unit_capture_stdout(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(lumbrix_error);
    EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find(r.message), std::string::npos)
        << lumbrix_error_message.trimmed();
    EXPECT_FALSE(fs::exists("ESORT.TMP"));  // the sorted lists are not written
  }
}

// otrf works in place on 4 * p * q points, with the sign exp(-2 pi i k n / N) and no division by
// N. It takes its sines from the whole-degree table, so fill_sintab has to run first.
TEST(LumbrixTransforms, OneDimensionalTransform) {
  fill_sintab();
  // N = 4: the plain four-point transform.
  float xr[344] = {1, 2, 3, 4}, xi[344] = {0, 1, 0, -1};
  ASSERT_TRUE(otrf(1, 1, xr, xi));
  const std::complex<double> x[4] = {{1, 0}, {2, 1}, {3, 0}, {4, -1}};
  for (int n = 0; n < 4; ++n) {
    std::complex<double> s = 0;
    for (int k = 0; k < 4; ++k) s += x[k] * std::polar(1.0, -2 * M_PI * k * n / 4);
    EXPECT_NEAR(xr[n], s.real(), 1e-6) << n;
    EXPECT_NEAR(xi[n], s.imag(), 1e-6) << n;
  }
  // Every length of the grids against a double-precision transform: at
  // rounding level where N divides 360, within the whole-degree bound elsewhere.
  for (int i = 1; i <= 86; ++i) {
    // fprmt may move n to another length, so the arrays are sized after it and some lengths are
    // tested more than once.
    int n = 4 * i, p = 0, q = 0;
    ASSERT_TRUE(fprmt(n, p, q));
    std::vector<float> ar(static_cast<std::size_t>(n)), ai(static_cast<std::size_t>(n));
    double sum_abs = 0;
    for (int k = 0; k < n; ++k) {
      ar[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(0.37 * k * k + 1.0));
      ai[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(0.11 * k + 0.5 * k * k));
      // The sum of the moduli scales the error bound: an error in a phase factor changes each term
      // by that error times the modulus of the term.
      sum_abs += std::hypot(ar[static_cast<std::size_t>(k)], ai[static_cast<std::size_t>(k)]);
    }
    std::vector<float> br = ar, bi = ai;
    ASSERT_TRUE(otrf(p, q, br.data(), bi.data()));
    double worst = 0;
    for (int m = 0; m < n; ++m) {
      std::complex<double> s = 0;
      for (int k = 0; k < n; ++k)
        s += std::complex<double>(ar[static_cast<std::size_t>(k)], ai[static_cast<std::size_t>(k)]) *
             std::polar(1.0, -2 * M_PI * double(k) * m / n);
      worst = std::max(worst, std::abs(s - std::complex<double>(br[static_cast<std::size_t>(m)], bi[static_cast<std::size_t>(m)])));
    }
    // Where N divides 360 the angles are whole degrees and only rounding is left. Elsewhere an
    // angle can be off by half a degree, 0.0087 rad; the factor 2 leaves room for more than one
    // such step.
    const double bound = 360 % n == 0 ? 2e-6 * sum_abs : 2 * 0.5 * M_PI / 180 * sum_abs;
    EXPECT_LE(worst, bound) << "N = " << n;
  }
  // A constant gives N times it at 0 and zeros elsewhere (N = 84 = 4 x 7 x 3).
  std::vector<float> cr(84, 1.5f), ci(84, 0.0f);
  ASSERT_TRUE(otrf(7, 3, cr.data(), ci.data()));
  EXPECT_NEAR(cr[0], 126.0f, 1e-4f);
  // The bound is that of the loop above: 2 * 0.0087 * 126, about 2.2.
  for (int m = 1; m < 84; ++m) EXPECT_NEAR(std::hypot(cr[static_cast<std::size_t>(m)], ci[static_cast<std::size_t>(m)]), 0.0f, 2.2f) << m;  // whole-degree bound
  // A factor of 10 is refused, although the arrays would have room for 4 * 10 * 1 = 40 points.
  EXPECT_FALSE(otrf(10, 1, cr.data(), ci.data()));
}

TEST(LumbrixCentre, OriginAndDeviation) {
  reset_records();
  fill_sintab();
  // The grid is chosen so that the centre lies on grid points: 1/4 is 4/16 along x and 1/6 is 2/12
  // along y. The shift can then be found without a rounding error.
  srch.NX = 16;
  srch.NY = 12;
  srch.NZ = 8;
  // Phases centrosymmetric about (1/4, 1/6, 0): phi = 360 h.x0 + {0, 180}.
  const int hkl[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {2, 1, 1}, {1, -2, 3}, {3, 0, 1}, {0, 3, 2}, {2, 2, 2}};
  eref = {};
  for (const auto& h : hkl) {
    // For (2 1 1) this is 360 * (0.5 + 1/6) = 240; l is odd, so 180 is added and 420 is stored as
    // 60. Moving the origin to the centre takes the 240 off again and leaves 180.
    const int base = nint(360.0f * (h[0] * 0.25f + h[1] * (1.0f / 6.0f)));
    eref.IHR.push_back(static_cast<std::int16_t>(h[0]));
    eref.IKR.push_back(static_cast<std::int16_t>(h[1]));
    eref.ILR.push_back(static_cast<std::int16_t>(h[2]));
    eref.ER.push_back(1.5f + 0.1f * static_cast<float>(eref.ER.size()));
    eref.IPHR.push_back(static_cast<std::int16_t>((base + (h[2] % 2 ? 180 : 0)) % 360));
  }
  ftag.NLARGE = static_cast<int>(eref.ER.size());
  float cendev = -1;
  // centre shifts the phases in eref in place, returns the deviation through its argument and
  // leaves the shift in centre_shift.
  centre(cendev);
  EXPECT_NEAR(cendev, 0.0f, 1e-4f);  // the table's sin(180) is not exactly 0
  EXPECT_FLOAT_EQ(centre_shift[0], 0.25f);
  EXPECT_FLOAT_EQ(centre_shift[1], 2.0f / 12.0f);
  for (std::size_t i = 0; i < eref.IPHR.size(); ++i) EXPECT_EQ(eref.IPHR[i], hkl[i][2] % 2 ? 180 : 0) << i;
  // Already 0 / 180: the zero shift, unchanged phases; cos p = 0 gives 0.
  eref.IPHR[0] = 90;
  // Works on the phases that the first call left, all 0 or 180 except for the 90 just given to (1
  // 0 0), which has to show as a deviation above 0.
  centre(cendev);
  EXPECT_GT(cendev, 0.0f);
  // No strong reflection: deviation 0.
  ftag.NLARGE = 0;
  // cendev comes in above 0 from the call before, so the 0 found afterwards must have been set by
  // centre and is not a leftover.
  centre(cendev);
  EXPECT_EQ(cendev, 0.0f);
}
