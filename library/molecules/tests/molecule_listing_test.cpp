// The listings of molecules and free atoms, checked line by line.
#include <gtest/gtest.h>

#include <sstream>

#include "base/units.h"
#include "molecules/molecular_crystals.h"
#include "molecules_test_support.h"

namespace {

std::vector<std::string> listing(const molecule& m) {
  std::string out;
  // Output is collected in a string from here until the null call ends the capture. That call has
  // to come before the text is read, and before a failing check could print into it.
  unit_capture_stdout(&out);
  write_molecule(m);
  unit_capture_stdout(nullptr);
  std::vector<std::string> r;
  std::istringstream in(out);
  std::string l;
  while (std::getline(in, l)) r.push_back(l);
  return r;
}

molecule sample(bool in_crystal, const char* kind) {
  // DU and ZE are there for the geometrical centre, which leaves out one or the other depending on
  // the kind of coordinates. Their positions lie far from the first two atoms, so a wrong choice
  // changes the result clearly.
  molecule m = cartesian({"C", "O", "DU", "ZE"},
                         {vec3f{{1, 2, 3}}, vec3f{{3, 2, 1}}, vec3f{{100, 100, 100}}, vec3f{{-50, 0, 0}}});
  m.Molecule_Name = "sample";
  m.Coordinates_Type = kind;
  m.In_Crystal = in_crystal;
  m.Angles_Type = "E";
  m.Thermal_Type = "T S";
  m.Centre = vec3f{{0.25f, 0.5f, 0.75f}};
  m.Orient = vec3f{{90, 0, 45}};
  m.T_Tensor = {1, 2, 3, 4, 5, 6};
  m.S_Tensor(2, 1) = 7;
  m.mS_Tensor(2, 3) = 8;
  m.Euler_Mat = mat3f::identity();
  for (int i = 0; i < 4; ++i) {
    m.biso[static_cast<std::size_t>(i)] = 0.5f;
    m.occ[static_cast<std::size_t>(i)] = 1.0f;
  }
  m.Conn[1] = vec3i{{1, 0, 0}};
  // The two small codes test when an atom gets a second line: 2.0e-5 on A2 is enough for one,
  // while 1.0e-5 on A3 is not.
  m.mocc[1] = 2.0e-5f;
  m.mbiso[2] = 1.0e-5f;
  return m;
}

TEST(WriteMolecule, InCrystal) {
  const auto l = listing(sample(true, "C"));
  // For cartesian coordinates the centre leaves out ZE and includes DU: x is (1 + 3 + 100) / 3 =
  // 34.66667. Each S-tensor line has the values on the left and their codes on the right, so the 7
  // of S(2,1) and the 8 of mS(2,3) share a line.
  const std::vector<std::string> expect = {
      "",
      "",
      " =>  MOLECULE of name :  sample",
      "            Type of Molecular description: CARTESIAN COORDINATES",
      "                          Number of atoms:   4",
      "         Fractional coordinates of centre:     0.25000    0.50000    0.75000",
      "                         Refinement codes:     0.00000    0.00000    0.00000",
      "   Orientation EULER angles (alp,bet,gam):    90.00000    0.00000   45.00000 (radians:  1.57080  0.00000  "
      "0.78540)",
      "                         Refinement codes:     0.00000    0.00000    0.00000",
      "       T-tensor (T11,T22,T33,T12,T13,T23):     1.00000    2.00000    3.00000    4.00000    5.00000    6.00000",
      "                         Refinement codes:     0.00000    0.00000    0.00000    0.00000    0.00000    0.00000",
      "       S-tensor             (S11,S12,S13):     0.00000    0.00000    0.00000         0.00000    0.00000    "
      "0.00000",
      "     + Refinement codes     (S21,S22,S23):     7.00000    0.00000    0.00000         0.00000    0.00000    "
      "8.00000",
      "                            (S31,S32,S33):     0.00000    0.00000    0.00000         0.00000    0.00000    "
      "0.00000",
      "                            Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
      "                            A1      C        1.00000     2.00000     3.00000   0   0   0     0.50000     "
      "1.00000",
      "                            A2      O        3.00000     2.00000     1.00000   1   0   0     0.50000     "
      "1.00000",
      "                                             0.00000     0.00000     0.00000                 0.00000     0.00002",
      "                            A3      DU     100.00000   100.00000   100.00000   0   0   0     0.50000     "
      "1.00000",
      "                            A4      ZE     -50.00000     0.00000     0.00000   0   0   0     0.50000     "
      "1.00000",
      "",
      "",
      "  => Geometrical centre of molecule ( sample ):  34.66667  34.66667  34.66667",
      "",
      "  => Euler Matrix of molecule ( sample ):",
      "                               1.00000   0.00000   0.00000",
      "                               0.00000   1.00000   0.00000",
      "                               0.00000   0.00000   1.00000",
  };
  EXPECT_EQ(l, expect);
}

TEST(WriteMolecule, NotInCrystalAndKinds) {
  const auto l = listing(sample(false, "f"));
  // The fixed indices below would read past the end of a shorter listing, so the test stops here
  // if lines are missing.
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(l[3], "            Type of Molecular description: FRACTIONAL COORDINATES");
  // Outside a crystal the placement block is gone and the atom table ends with the connections,
  // without Biso and Occ.
  EXPECT_EQ(l[5], "                            Atom    Type        X           Y           Z     N1  N2  N3 ");
  EXPECT_EQ(l[6], "                            A1      C        1.00000     2.00000     3.00000   0   0   0");
  // DU left out of the sum and of the divisor; ZE summed
  EXPECT_EQ(l[12], "  => Geometrical centre of molecule ( sample ): -15.33333   1.33333   1.33333");
  struct c {
    const char* kind;
    const char* line;
    bool centre;
  };
  // Lower case letters are accepted for the kind, and an unknown one is listed as such. A centre
  // is printed for cartesian and not for the other kinds here, whose numbers are not positions
  // that can be averaged.
  for (const c& k : {c{"S", "            Type of Molecular description: SPHERICAL COORDINATES", false},
                     c{"z", "            Type of Molecular description: Z-MATRIX", false},
                     c{"Q", "            Type of Molecular description: UNKNOWN ", false},
                     c{"c", "            Type of Molecular description: CARTESIAN COORDINATES", true}}) {
    const auto t = listing(sample(false, k.kind));
    EXPECT_EQ(t[3], k.line);
    bool has_centre = false;
    for (const auto& s : t) has_centre = has_centre || s.find("Geometrical centre") != std::string::npos;
    EXPECT_EQ(has_centre, k.centre) << k.kind;
    // A row of the Euler matrix begins with 31 blanks, while an atom line has its name after 28,
    // so this shows that the listing still ends with the matrix.
    EXPECT_EQ(t.back().substr(0, 31), "                               ");
  }
}

TEST(WriteMolecule, AnglesThermalAndOverflow) {
  molecule m = sample(true, "C");
  // Only a capital E is listed as Euler angles; the lower case letter falls to the polar heading,
  // as it does in set_euler_matrix.
  m.Angles_Type = "e";
  // In lower case the thermal type matches no tensor, so the atom table heading moves up to
  // directly after the orientation codes.
  m.Thermal_Type = "tls";
  m.I_coor[0] = vec3f{{1.0e7f, 0, 0}};
  auto l = listing(m);
  EXPECT_EQ(l[7].substr(0, 43), "   Orientation POLAR angles (PHI,THE,CHI): ");
  EXPECT_EQ(l[9].substr(0, 36), "                            Atom    ");  // no tensor lines
  // With five decimals this coordinate takes 14 characters and its column has 12, so the column is
  // filled with stars and the ones after it stay aligned.
  EXPECT_EQ(l[10].substr(40, 12), "************");
  m.N_Atoms = 1000;  // count field only: the atom loop needs the arrays
  m.In_Crystal = false;
  init_molecule(m, 1000);
  // The kind has to be set after init_molecule, which blanks it along with the other fields.
  m.Coordinates_Type = "Z";
  l = listing(m);
  // The count has three places, so four digits turn into stars.
  EXPECT_EQ(l[4], "                          Number of atoms: ***");
}

TEST(WriteFreeAtoms, Lines) {
  std::vector<atom_type> atoms(2);
  atoms[0].label = "Fe1";
  atoms[0].chem_symbol = "Fe";
  atoms[0].x = vec3f{{0.1f, 0.2f, 0.3f}};
  atoms[0].occ = 0.5f;
  atoms[0].biso = 1.25f;
  std::string out;
  unit_capture_stdout(&out);
  // The count decides how many atoms are listed, not the size of the vector: of two atoms only the
  // first appears. A count of zero still prints the heading, as the second call shows.
  write_free_atoms(atoms, 1);
  write_free_atoms(atoms, 0);
  unit_capture_stdout(nullptr);
  const std::string one =
      " \n"
      " => Number of Free Atoms:    1\n"
      " \n"
      "     Atom      Chem        x/a        y/b        z/c       Occ     Biso\n"
      "    " + std::string(68, '=') + "\n"
      "    Fe1        Fe        0.1000     0.2000     0.3000     0.5000     1.2500\n";
  const std::string none =
      " \n"
      " => Number of Free Atoms:    0\n"
      " \n"
      "     Atom      Chem        x/a        y/b        z/c       Occ     Biso\n"
      "    " + std::string(68, '=') + "\n";
  EXPECT_EQ(out, one + none);
}

TEST(WriteMolecularCrystal, Blocks) {
  molecular_crystal c;
  set_crystal_cell(vec3f{{5, 6, 7}}, vec3f{{90, 90, 90}}, c.cell);
  set_spacegroup("P 1", c.spg);
  std::string out;
  unit_capture_stdout(&out);
  write_molecular_crystal(c);
  unit_capture_stdout(nullptr);
  EXPECT_EQ(out.substr(0, 79), "\n\n      Molecular Crystal Information  \n      ----------------------------- \n \n");
  EXPECT_NE(out.find("        Metric information:"), std::string::npos);
  EXPECT_NE(out.find("        Information on Space Group: "), std::string::npos);
  // Without atoms or molecules their blocks are missing altogether, unlike a direct call of
  // write_free_atoms, which prints a heading even for none.
  EXPECT_EQ(out.find("Number of Free Atoms"), std::string::npos);
  EXPECT_EQ(out.find("MOLECULE of name"), std::string::npos);
  c.atm_count = 1;
  c.Atm.resize(1);
  c.mol_count = 2;
  c.Mol = {sample(true, "C"), sample(false, "Z")};
  // Emptied so that the searches below cannot find text of the first listing.
  out.clear();
  unit_capture_stdout(&out);
  write_molecular_crystal(c);
  unit_capture_stdout(nullptr);
  EXPECT_NE(out.find(" \n \n => Number of Free Atoms:    1\n"), std::string::npos);
  const auto first = out.find("MOLECULE of name");
  ASSERT_NE(first, std::string::npos);
  // Searching from one past the first match finds the second molecule; starting at the match
  // itself would return the same one again.
  EXPECT_NE(out.find("MOLECULE of name", first + 1), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 3), "\n \n");
}

}  // namespace
