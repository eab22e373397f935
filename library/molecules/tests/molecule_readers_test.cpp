// The MOLE/MOLEX readers (from a unit and from lines in memory) and the
// free-atom reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/units.h"
#include "molecules/molecular_crystals.h"
#include "molecules_test_support.h"

namespace {

std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) r.push_back(l);
  return r;
}

// Opens a unit on a temporary file holding the text.
struct temp_unit {
  std::string path;
  int unit;
  explicit temp_unit(const std::string& text) {
    path = (std::filesystem::temp_directory_path() /
            ("molecules_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt"))
               .string();
    std::ofstream(path) << text;
    unit = unit_find_free(20);
    EXPECT_TRUE(unit_open(unit, path, unit_mode::read));
  }
  ~temp_unit() {
    unit_close(unit);
    std::filesystem::remove(path);
  }
};

struct both {
  molecule file, var;
  std::string file_error, var_error;
  bool file_failed = false, var_failed = false;
  int first = 0;
};

both read_both(const std::string& text) {
  both r;
  {
    temp_unit u(text);
    read_molecule_in_file(u.unit, r.file);
    r.file_failed = molec_error;
    r.file_error = error_text();
  }
  const auto lines = split_lines(text);
  r.first = 1;
  read_molecule_in_var(lines, r.first, static_cast<int>(lines.size()), r.var);
  r.var_failed = molec_error;
  r.var_error = error_text();
  return r;
}

void expect_same(const molecule& a, const molecule& b) {
  EXPECT_EQ(a.Molecule_Name, b.Molecule_Name);
  EXPECT_EQ(a.N_Atoms, b.N_Atoms);
  EXPECT_EQ(a.Coordinates_Type, b.Coordinates_Type);
  EXPECT_EQ(a.In_Crystal, b.In_Crystal);
  EXPECT_EQ(a.Conn_Set, b.Conn_Set);
  EXPECT_EQ(a.Centre, b.Centre);
  EXPECT_EQ(a.Orient, b.Orient);
  EXPECT_EQ(a.Euler_Mat, b.Euler_Mat);
  EXPECT_EQ(a.I_coor, b.I_coor);
  EXPECT_EQ(a.Conn, b.Conn);
  EXPECT_EQ(a.biso, b.biso);
  EXPECT_EQ(a.occ, b.occ);
  EXPECT_EQ(a.mI_Coor, b.mI_Coor);
}

const char* const molex_block =
    "TITLE something\n"
    "! MOLE 3 commented C\n"
    "MOLEX 3 water cartesian  ! a comment\n"
    "  0.25 0.5 0.75 10 20 30 e TLS\n"
    "  1 2 3 4 5 6\n"
    "! tensors follow\n"
    "  0.1 0.2 0.3 0.4 0.5 0.6\n"
    "  11 12 13 14 15 16\n"
    "  1.1 1.2 1.3 1.4 1.5 1.6\n"
    "  21 22 23 24 25 26\n"
    "  1 2 3 4 5 6 7 8 9\n"
    "  31 32 33 34 35 36 37 38 39\n"
    "O1 O 0 0 0 0 0 0 1.5 0.9 VARY\n"
    "  1 2 3 4 5   ! codes\n"
    "H1 H 0.96 0 0 1 0 0\n"
    "H2 H -0.24 0.93 0 1 2 0 2.0 1.0 vary\n"
    "  7 8 9\n"
    "AFTER\n";

TEST(MoleculeReaders, MolexBlockBothReaders) {
  both r = read_both(molex_block);
  ASSERT_FALSE(r.file_failed) << r.file_error;
  ASSERT_FALSE(r.var_failed) << r.var_error;
  expect_same(r.file, r.var);
  const molecule& m = r.var;
  EXPECT_EQ(r.first, 17);
  EXPECT_EQ(m.Molecule_Name.trimmed(), "water");
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_TRUE(m.In_Crystal);
  EXPECT_TRUE(m.Euler_Set);
  EXPECT_TRUE(m.Conn_Set);
  EXPECT_EQ(m.Angles_Type, "E");
  EXPECT_EQ(m.Thermal_Type.view(), "TLS");
  EXPECT_EQ(m.Centre, (vec3f{{0.25f, 0.5f, 0.75f}}));
  EXPECT_EQ(m.Orient, (vec3f{{10, 20, 30}}));
  EXPECT_EQ(m.mOrient, (vec3f{{4, 5, 6}}));
  mat3f e;
  set_euler_matrix('E', 10, 20, 30, e);
  EXPECT_EQ(m.Euler_Mat, e);
  EXPECT_EQ(m.T_Tensor[5], 0.6f);
  EXPECT_EQ(m.mL_Tensor[0], 21.0f);
  EXPECT_EQ(m.S_Tensor(1, 2), 2.0f);
  EXPECT_EQ(m.S_Tensor(2, 1), 4.0f);
  EXPECT_EQ(m.S_Tensor(3, 3), 9.0f);
  EXPECT_EQ(m.mS_Tensor(2, 3), 36.0f);
  EXPECT_EQ(m.AtName[0].trimmed(), "O1");
  EXPECT_EQ(m.biso[0], 1.5f);
  EXPECT_EQ(m.occ[0], 0.9f);
  EXPECT_EQ(m.mI_Coor[0], (vec3f{{1, 2, 3}}));
  EXPECT_EQ(m.mbiso[0], 4.0f);
  EXPECT_EQ(m.mocc[0], 5.0f);
  EXPECT_EQ(m.biso[1], 0.5f);
  EXPECT_EQ(m.occ[1], 1.0f);
  EXPECT_EQ(m.Conn[2], (vec3i{{1, 2, 0}}));
  EXPECT_EQ(m.mI_Coor[2], (vec3f{{7, 8, 9}}));
  EXPECT_EQ(m.mbiso[2], 0.0f);
}

TEST(MoleculeReaders, HeaderAndKinds) {
  struct c {
    std::string text;
    const char* file_msg;
    const char* var_msg;
    std::string name;
    const char* kind;
    bool molex;
  };
  const std::vector<c> cases = {
      {"molecule 1 benzene cartesian\nC1 C 0 0 0\n", nullptr, nullptr, "benzene", "C", false},
      {"MOLEX 1 frac f\n 0 0 0 0 0 0 x NON\n 0 0 0 0 0 0\nC1 C 0 0 0\n", nullptr, nullptr, "frac", "F", true},
      {"MOLE 1 abcdefghijklmnopqrstuvwxy s\nC1 C 1 2 3\n", nullptr, nullptr, "abcdefghijklmnopqrst", "S", false},
      {"MOLE 1 z Z ! comment words\nC1 C\n", nullptr, nullptr, "z", "Z", false},
      {"MOLE 3 x C extra\n", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!",
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!", "", "", false},
      {"MOLE 3 x\n", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!",
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!", "", "", false},
      {"MOLE 0 x C\n", "Error reading the number of atoms in a molecule: MOLE 0 x C",
       "Error reading the number of atoms in a molecule: MOLE 0 x C", "", "", false},
      {"MOLE -2 x C\n", "Error reading the number of atoms in a molecule: MOLE -2 x C",
       "Error reading the number of atoms in a molecule: MOLE -2 x C", "", "", false},
      {"MOLE name x C\n", "Error reading the number of atoms in a molecule: MOLE name x C",
       "Error reading the number of atoms in a molecule: MOLE name x C", "", "", false},
      {"MOLE 3.5 x C\n", "Error reading the number of atoms in a molecule: MOLE 3.5 x C",
       "Error reading the number of atoms in a molecule: MOLE 3.5 x C", "", "", false},
      {"MOLE 99999999999 x C\n", "Error reading the number of atoms in a molecule: MOLE 99999999999 x C",
       "Error reading the number of atoms in a molecule: MOLE 99999999999 x C", "", "", false},
      {"MOLE 2 x Q\n", "Coordinates Type for Molecule Unknown!", "Coordinates Type for Molecule Unknown!", "x", "",
       false},
      {"nothing here\n! MOLE 1 x C\n", "Molecule not found in file!", "Not found Molecule", "", "", false},
      {"", "Molecule not found in file!", "Not found Molecule", "", "", false},
      {"MOLE 2 x C\nC1 C 0 0 0\n", "Error reading Molecule information!", "Error reading Molecule information!", "x",
       "C", false},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.text);
    both r = read_both(k.text);
    EXPECT_EQ(r.file_failed, k.file_msg != nullptr);
    EXPECT_EQ(r.var_failed, k.var_msg != nullptr);
    if (k.file_msg) { EXPECT_EQ(r.file_error, k.file_msg); }
    if (k.var_msg) { EXPECT_EQ(r.var_error, k.var_msg); }
    EXPECT_EQ(r.var.Molecule_Name.trimmed(), k.name);
    EXPECT_EQ(r.var.Coordinates_Type.trimmed(), k.kind);
    EXPECT_EQ(r.var.In_Crystal, k.molex);
    expect_same(r.file, r.var);
  }
}

TEST(MoleculeReaders, AtomLines) {
  struct c {
    std::string text;
    const char* msg;  // nullptr: success
  };
  const std::string head = "MOLE 1 m C\n";
  const std::vector<c> cases = {
      {head + "C1 C 1 2 3 1 2 3 1.5 0.5 VARY\n 1 2 3 4\n",
       "Error reading the refinement codes of atoms in the molecule: m"},
      {head + "C1 C 1 2 3 VARY\n", "Error reading the refinement codes of atoms in the molecule: m"},
      {head + "C1 C VARY\n 1 2 3\n", "Error reading Molecule information (II)!"},
      {head + "C1 C 1 2 3 4 5 6 7 8 9\n", "Error reading the atoms in the molecule: m"},
      {head + "C1 C +0.25 0.1 0.3\n", "Error reading the atoms in the molecule: m, not a number in: +0.25 0.1 0.3"},
      {head + "C1 C 0.25\t0.1 0.3\n", nullptr},  // a tab separates numbers as a blank does
      {head + "\n", "Error reading the atoms in the molecule: m, blank line for atom 1"},
      {head + "! only a comment\nC1 C 1 2 3 ! trailing words\n", nullptr},
      // Three coordinates at least: a line cut short is no atom at the origin.
      {head + "C1 C\n", "Error reading the atoms in the molecule: m, fewer than 3 coordinates for atom 1 in: C1 C"},
      {head + "C1 C 1 2\n",
       "Error reading the atoms in the molecule: m, fewer than 3 coordinates for atom 1 in: C1 C 1 2"},
      {head + "C1 C 1 2 ! z\n",
       "Error reading the atoms in the molecule: m, fewer than 3 coordinates for atom 1 in: C1 C 1 2"},
      {head + "C1 C 1 2 0.\n", nullptr},
      // A Z-matrix atom has the values its place gives it: none for the
      // first, a distance for the second, two for the third, three after.
      {"MOLE 4 z Z\nA1 C\nA2 C 1.5\nA3 C 1.5 109 0 2 1\nA4 C 1.5 109\n",
       "Error reading the atoms in the molecule: z, fewer than 3 coordinates for atom 4 in: A4 C 1.5 109"},
      {"MOLE 3 z Z\nA1 C\nA2 C 1.5\nA3 C 1.5\n",
       "Error reading the atoms in the molecule: z, fewer than 2 coordinates for atom 3 in: A3 C 1.5"},
      // A header count above the atoms given: the keyword line after them is
      // no atom, whatever numbers it carries.
      {head + "XYZ_Frame  0.35 0.20 0.43  0.30 0.01 0.18  0.21 0.11\n",
       "Error reading the atoms in the molecule: m, no chemical symbol for atom 1 (the molecule has fewer atoms than "
       "its header says?): XYZ_Frame  0.35 0.20 0.43  0.30 0.01 0.18  0.21 0.11"},
      {head + "C1\n",
       "Error reading the atoms in the molecule: m, no chemical symbol for atom 1 (the molecule has fewer atoms than "
       "its header says?): C1"},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.text);
    both r = read_both(k.text);
    EXPECT_EQ(r.file_failed, k.msg != nullptr);
    EXPECT_EQ(r.var_failed, k.msg != nullptr);
    if (k.msg) {
      EXPECT_EQ(r.file_error, k.msg);
      EXPECT_EQ(r.var_error, k.msg);
      EXPECT_GE(r.var.N_Atoms, 1);  // the header was read: the arrays exist
    }
  }
  both r = read_both(head + "C1 C 1 2 3\n");
  EXPECT_EQ(r.var.I_coor[0], (vec3f{{1, 2, 3}}));
  EXPECT_EQ(r.var.Conn[0], vec3i{});
  EXPECT_EQ(r.var.biso[0], 0.5f);
  EXPECT_EQ(r.var.occ[0], 1.0f);
}

TEST(MoleculeReaders, ZMatrixConnectivity) {
  struct c {
    std::string atoms;
    const char* msg;
  };
  const std::vector<c> cases = {
      {"A1 C 0 0 0 1 0 0\n", "The Z-matrix connectivity is wrong: 0 0 0 1 0 0"},
      {"A1 C\nA2 C 1.5\nA3 C 1.5 109 0 1 0 0\n", "The Z-matrix connectivity is wrong: 1.5 109 0 1 0 0"},
      {"A1 C\nA2 C 1.5\nA3 C 1.5 109 0 0 1 0\n", "The Z-matrix connectivity is wrong: 1.5 109 0 0 1 0"},
      {"A1 C\nA2 C 1.5\nA3 C 1.5 109 0 2 1 0\nA4 C 1.5 109 60 3 2 0\n",
       "The Z-matrix connectivity is wrong: 1.5 109 60 3 2 0"},
      {"A1 C\nA2 C 1.5\nA3 C 1.5 109 0 2 1 0\nA4 C 1.5 109 60 3 2 1\nA5 C 1.5 109 60 5 2 1 VARY\n",
       "The Z-matrix connectivity is wrong: 1.5 109 60 5 2 1"},
      {"A1 C\nA2 C 1.5\nA3 C 1.5 109 0 2 1 0\nA4 C 1.5 109 60 3 2 1\nA5 C 1.5 109 60 4 6 1\n",
       "The Z-matrix connectivity is wrong: 1.5 109 60 4 6 1"},
      {"A1 C\nA2 C 1.5\nA3 C 1.5 109 0 2 1 0\nA4 C 1.5 109 60 3 2 1\nA5 C 1.5 109 60 4 3 2\n", nullptr},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.atoms);
    const int n = static_cast<int>(std::count(k.atoms.begin(), k.atoms.end(), '\n'));
    both r = read_both("MOLE " + std::to_string(n) + " zm Z\n" + k.atoms);
    EXPECT_EQ(r.var_failed, k.msg != nullptr);
    if (k.msg) {
      EXPECT_EQ(r.var_error, k.msg);
      EXPECT_EQ(r.file_error, k.msg);
    } else {
      EXPECT_TRUE(r.var.Conn_Set);
      EXPECT_EQ(r.var.Conn[1], (vec3i{{1, 0, 0}}));
    }
  }
  // Not a Z-matrix: a wrong connectivity only clears Conn_Set.
  both r = read_both("MOLE 3 c C\nA1 C 0 0 0\nA2 C 1 0 0\nA3 C 0 1 0\n");
  EXPECT_FALSE(r.var_failed);
  EXPECT_FALSE(r.var.Conn_Set);
  EXPECT_EQ(r.var.Conn[1], vec3i{});
  r = read_both("MOLE 2 c C\nA1 C 0 0 0\nA2 C 1 0 0\n");
  EXPECT_TRUE(r.var.Conn_Set);
}

TEST(MoleculeReaders, MolexLines) {
  struct c {
    std::string position;
    std::string rest;
    const char* msg;
    const char* angles;
  };
  const std::string atom = "C1 C 0 0 0\n";
  const std::vector<c> cases = {
      {"0 0 0 1 2 3 x NONE", "0 0 0 0 0 0\n" + atom, nullptr, "P"},
      {"0 0 0 1 2 3 euler T", "0 0 0 0 0 0\n1 2 3 4 5 6\n1 2 3 4 5 6\n" + atom, nullptr, "E"},
      {"0 0 0 1 2 3 P TL", "0 0 0 0 0 0\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 1 1 1 1 1\n2 2 2 2 2 2\n" + atom, nullptr, "P"},
      {"0 0 0 1 2 3 P XXS", "0 0 0 0 0 0\n1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n" + atom, nullptr, "P"},
      {"0 0 0 1 2 3 P", "0 0 0 0 0 0\n" + atom, "Error reading the position and angles of the molecule: m", ""},
      {"0 0 a 1 2 3 P N", "0 0 0 0 0 0\n" + atom, "Error reading the position and angles of the molecule: m", ""},
      {"0 0 0 1 2 3 P N", "0 0 0 0 0\n" + atom, "Error reading the position and angles of the molecule: m", ""},
      {"0 0 0 1 2 3 P T", "0 0 0 0 0 0\n1 2 3 4 5\n", "Error reading the tensor T of the molecule: m", ""},
      {"0 0 0 1 2 3 P T", "0 0 0 0 0 0\n1 2 3 4 5 6\n1 2\n", "Error reading the codes of tensor T of the molecule: m", ""},
      {"0 0 0 1 2 3 P xL", "0 0 0 0 0 0\n1 2 3 4 5\n", "Error reading the tensor L of the molecule: m", ""},
      {"0 0 0 1 2 3 P xL", "0 0 0 0 0 0\n1 2 3 4 5 6\n1\n", "Error reading the codes of the tensor L of the molecule: m", ""},
      {"0 0 0 1 2 3 P xxS", "0 0 0 0 0 0\n1 2 3 4 5 6\n", "Error reading the tensor S of the molecule: m", ""},
      {"0 0 0 1 2 3 P xxS", "0 0 0 0 0 0\n1 2 3 4 5 6 7 8 9\n1\n", "Error reading the code of tensor S of the molecule: m", ""},
      {"0 0 0 1 2 3 P T", "0 0 0 0 0 0\n", "Error reading Molecule information!", ""},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.position + " / " + k.rest);
    both r = read_both("MOLEX 1 m C\n" + k.position + "\n" + k.rest);
    EXPECT_EQ(r.var_failed, k.msg != nullptr) << r.var_error;
    EXPECT_EQ(r.file_failed, k.msg != nullptr) << r.file_error;
    if (k.msg) {
      EXPECT_EQ(r.var_error, k.msg);
      EXPECT_EQ(r.file_error, k.msg);
    } else {
      EXPECT_EQ(r.var.Angles_Type, k.angles);
      EXPECT_EQ(r.var.Orient, (vec3f{{1, 2, 3}}));
    }
  }
}

// A block holding fewer atoms than its header announces is cut short, and
// the arrays grow with the atoms read, never sized by the header alone.
TEST(MoleculeReaders, BlocksCutShortAndHugeHeaders) {
  std::string four;
  for (int k = 1; k <= 4; ++k) four += "C" + std::to_string(k) + " C 0." + std::to_string(k) + " 0 0 0 0 0\n";
  const std::string molex = "MOLEX 12 benzene F\n 0 0 0 0 0 0 E NON\n 0 0 0 0 0 0\n" + four;
  both r = read_both(molex);
  EXPECT_TRUE(r.file_failed);
  EXPECT_TRUE(r.var_failed);
  EXPECT_EQ(r.file_error, "Error reading Molecule information!");
  EXPECT_EQ(r.var_error, r.file_error);
  r = read_both("MOLE 999999 huge C\n" + four);
  EXPECT_TRUE(r.var_failed);
  EXPECT_EQ(r.var_error, "Error reading Molecule information!");
  EXPECT_LE(r.var.AtName.capacity(), 256u);
  EXPECT_LE(r.file.I_coor.capacity(), 256u);
  // Past the first room the arrays grow: a block of 600 atoms reads whole.
  std::string big = "MOLE 600 chain C\n";
  for (int k = 1; k <= 600; ++k) big += "C" + std::to_string(k) + " C " + std::to_string(k) + " 0 0\n";
  r = read_both(big);
  ASSERT_FALSE(r.var_failed) << r.var_error;
  ASSERT_FALSE(r.file_failed) << r.file_error;
  expect_same(r.file, r.var);
  EXPECT_EQ(r.var.N_Atoms, 600);
  ASSERT_EQ(r.var.AtName.size(), 600u);
  ASSERT_EQ(r.var.Conn.size(), 600u);
  EXPECT_EQ(r.var.AtName[599].trimmed(), "C600");
  EXPECT_EQ(r.var.I_coor[599], (vec3f{{600, 0, 0}}));
  EXPECT_EQ(r.var.I_coor[256], (vec3f{{257, 0, 0}}));
  EXPECT_EQ(r.var.occ[300], 1.0f);
}

TEST(MoleculeReaders, SuccessiveBlocks) {
  const std::string text = "MOLE 1 one C\nC1 C 1 2 3\nnoise\nMOLE 1 two C\nC1 C 4 5 6 VARY\n 1 1 1\n";
  {
    temp_unit u(text);
    molecule m;
    read_molecule_in_file(u.unit, m);
    EXPECT_EQ(m.Molecule_Name.trimmed(), "one");
    read_molecule_in_file(u.unit, m);
    EXPECT_EQ(m.Molecule_Name.trimmed(), "two");
    read_molecule_in_file(u.unit, m);
    EXPECT_TRUE(molec_error);
    EXPECT_EQ(error_text(), "Molecule not found in file!");
    EXPECT_EQ(m.N_Atoms, 0);
  }
  const auto lines = split_lines(text);
  int first = 1;
  molecule m;
  read_molecule_in_var(lines, first, 6, m);
  EXPECT_EQ(first, 2);
  ++first;
  read_molecule_in_var(lines, first, 6, m);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(m.Molecule_Name.trimmed(), "two");
  ++first;
  read_molecule_in_var(lines, first, 6, m);
  EXPECT_TRUE(molec_error);
  EXPECT_EQ(first, 7);
  first = 5;
  read_molecule_in_var(lines, first, 3, m);
  EXPECT_EQ(error_text(), "Not found Molecule");
  EXPECT_EQ(first, 4);
  // a last beyond the lines held does not read past them
  first = 1;
  read_molecule_in_var(lines, first, 100, m);
  EXPECT_FALSE(molec_error);
}

// ---- free atoms ----

struct free_read {
  std::vector<atom_type> atoms;
  int count = -1;
  bool failed = false;
  std::string msg;
};

free_read read_free(const std::string& text, std::size_t room = 8) {
  free_read r;
  r.atoms.assign(room, atom_type{});
  for (auto& a : r.atoms) a.charge = 7;  // left as the caller had it
  temp_unit u(text);
  read_free_atoms(u.unit, r.atoms, r.count);
  r.failed = molec_error;
  r.msg = error_text();
  return r;
}

TEST(FreeAtoms, Block) {
  free_read r = read_free(
      "TITLE x\nAtom 3 ignored\nFe1 Fe3+ 0.1 0.2 0.3 0.5 0.25 9 vary\n! comment\n 1 2 3 4 5\n"
      "! skipped atom\nO1 O 0.5 0.5 0.5 ! trailing\nLongLabel1 O 0 0 0 1.5 VARY\n 7 8 9\n");
  ASSERT_FALSE(r.failed) << r.msg;
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.atoms[0].label.trimmed(), "Fe1");
  EXPECT_EQ(r.atoms[0].chem_symbol.view(), "Fe");
  EXPECT_EQ(r.atoms[0].x, (vec3f{{0.1f, 0.2f, 0.3f}}));
  EXPECT_EQ(r.atoms[0].biso, 0.5f);
  EXPECT_EQ(r.atoms[0].occ, 0.25f);
  EXPECT_EQ(r.atoms[0].x_mul, (vec3f{{1, 2, 3}}));
  EXPECT_EQ(r.atoms[0].biso_mul, 4.0f);
  EXPECT_EQ(r.atoms[0].occ_mul, 5.0f);
  EXPECT_EQ(r.atoms[0].charge, 7.0f);
  EXPECT_EQ(r.atoms[1].label.trimmed(), "O1");
  EXPECT_EQ(r.atoms[1].biso, 0.0f);
  EXPECT_EQ(r.atoms[1].occ, 1.0f);
  EXPECT_EQ(r.atoms[2].label.trimmed(), "LongLa");
  EXPECT_EQ(r.atoms[2].biso, 1.5f);
  EXPECT_EQ(r.atoms[2].x_mul, (vec3f{{7, 8, 9}}));
  EXPECT_EQ(r.atoms[2].biso_mul, 0.0f);
}

TEST(FreeAtoms, Failures) {
  struct c {
    std::string text;
    std::size_t room;
    const char* msg;
    int count;
  };
  const std::vector<c> cases = {
      {"no atoms\n", 8, "Atoms Information not found in file!", 0},
      {"ATOM\n", 8, "Number of Free atoms not found in file!", 0},
      {"ATOM 2 3\n", 8, "Number of Free atoms not found in file!", 0},
      {"ATOM -2\n", 8, "Number of Free atoms not found in file!", 0},
      {"ATOM 9\n", 8, "Number of Free atoms in file (9) exceeds the room for them (8)", 9},
      {"ATOM 2\nC1 C 0 0 0\n", 8, "Free atoms Information was incomplete", 2},
      {"ATOM 1\nC1 C 0 0 0 VARY\n", 8, "Error reading the refinement codes of free atoms", 1},
      {"ATOM 1\nC1 C 0 0 0 VARY\n1 2 3 4\n", 8, "Error reading the refinement codes of free atoms", 1},
      {"ATOM 1\nC1 C 0.1 0.2\n", 8, "Error reading the free atoms: fewer than three coordinates in: C1 C 0.1 0.2", 1},
      {"ATOM 1\nC1 C +0.1 0.2 0.3\n", 8, "Error reading the free atoms: not a number in: C1 C +0.1 0.2 0.3", 1},
      {"ATOM 1\n\n", 8, "Error reading the free atoms: blank line for atom 1", 1},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.text);
    free_read r = read_free(k.text, k.room);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.msg, k.msg);
    EXPECT_EQ(r.count, k.count);
  }
}

TEST(FreeAtoms, ZeroCountAndRoom) {
  free_read r = read_free("ATOM 0\n", 0);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.count, 0);
  r = read_free("ATOM 2\nA C 0 0 0\nB C 1 1 1\n", 2);
  EXPECT_FALSE(r.failed) << r.msg;
}

TEST(FuzzEntry, Runs) {
  EXPECT_EQ(fuzz_molecule_readers(molex_block), 1);
  EXPECT_EQ(fuzz_molecule_readers("MOLE 1 a C\nC C 1 2 3\nMOLE 1 b C\nC C 1 0 0\n"), 2);
  EXPECT_EQ(fuzz_molecule_readers("MOLE 1 a C\nC C 1 2 3\nMOLE 1 b C\nC C 1\n"), 1);
  EXPECT_EQ(fuzz_molecule_readers(""), 0);
  EXPECT_EQ(fuzz_molecule_readers("MOLE 5 a C\nC C 1 2 3\n"), 0);
}

}  // namespace
