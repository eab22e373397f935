// The assembly of a keyword structure file (phases, cell, group, atoms), the
// molecule blocks and the two whole-file entry points.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <cmath>

#include "structure_files_test_support.h"
#include "text/string_utilities.h"

using sf_test::lines_of;
using sf_test::message;
using sf_test::temp_file;

namespace {

struct phase_result {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  bool failed = false;
  std::string error;
};

phase_result read_phase(const std::string& file, std::optional<int> phase = std::nullopt, job_info* job = nullptr) {
  phase_result r;
  const auto lines = lines_of(file);
  init_err_form();
  readn_set_xtal_zkf(lines, sf_test::count(lines), r.cell, r.spg, r.atoms, phase, job);
  r.failed = err_form;
  r.error = message();
  return r;
}

const char* const two_phases =
    "TITLE two salts\n"
    "CELL 9 9 9 90 90 90\n"
    "SPGR P 1\n"
    "ATOM X0 X 0 0 0\n"
    "PHASE_1 NaCl\n"
    "CELL 5.64 5.64 5.64 90 90 90\n"
    "SPGR F m -3 m\n"
    "ATOM Na1 Na+ 0 0 0\n"
    "ATOM Cl1 Cl- 0.5 0.5 0.5\n"
    "PHASE_2 Corundum\n"
    "CELL 4.759 4.759 12.99 90 90 120\n"
    "SPGR R -3 c\n"
    "ATOM Al1 Al 0 0 0.3523\n"
    "ATOM O1 O 0.3064 0 0.25\n"
    "ATOM O2 O 0.1 0.2 0.3\n";

}  // namespace

TEST(ZkfAssembly, PhasesChooseTheirBlocks) {
  phase_result p1 = read_phase(two_phases, 1);
  ASSERT_FALSE(p1.failed) << p1.error;
  EXPECT_FLOAT_EQ(p1.cell.cell_lengths[0], 5.64f);  // the lines before PHASE_1 are no phase
  EXPECT_EQ(p1.spg.multiplicity, 192);
  EXPECT_EQ(p1.atoms.natoms, 2);
  EXPECT_EQ(p1.atoms.atom.size(), 6u);  // room for every atom line of the file
  EXPECT_EQ(p1.atoms(1).label, "Na1");
  EXPECT_EQ(p1.atoms(1).mult, 4);  // special positions get their own multiplicity
  EXPECT_EQ(p1.atoms(2).mult, 4);
  EXPECT_FLOAT_EQ(p1.atoms(2).charge, -1.0f);
  EXPECT_FLOAT_EQ(p1.atoms(1).occ, 1.0f);  // no occupancy: fully occupied, as in a CIF

  phase_result p2 = read_phase(two_phases, 2);
  ASSERT_FALSE(p2.failed) << p2.error;
  EXPECT_FLOAT_EQ(p2.cell.cell_angles[2], 120.0f);
  EXPECT_EQ(p2.spg.multiplicity, 36);
  ASSERT_EQ(p2.atoms.natoms, 3);
  EXPECT_EQ(p2.atoms(1).mult, 12);
  EXPECT_EQ(p2.atoms(2).mult, 18);
  EXPECT_EQ(p2.atoms(3).mult, 36);

  // Beyond the phases: the last line alone, which holds no cell.
  phase_result p3 = read_phase(two_phases, 3);
  EXPECT_TRUE(p3.failed);
  EXPECT_EQ(p3.error, " Bad Cell Parameters... (no Cell line in line 15)");
  EXPECT_EQ(p3.atoms.natoms, 6);  // allocated, reset records
}

TEST(ZkfAssembly, FileWithoutPhaseLines) {
  const std::string file = "CELL 4 4 4 90 90 90\nSPGR P m -3 m\nATOM Cs1 Cs 0 0 0\n ATOM Cl1 Cl 0.5 0.5 0.5\n";
  phase_result p = read_phase(file);
  ASSERT_FALSE(p.failed) << p.error;
  EXPECT_EQ(p.atoms.natoms, 2);  // the indented ATOM line is read as any other
  EXPECT_EQ(p.atoms.atom.size(), 2u);
  phase_result p2 = read_phase(file, 2);
  EXPECT_EQ(p2.error, " Bad Cell Parameters... (no Cell line in line 4)");
  phase_result no_atoms = read_phase("CELL 4 4 4 90 90 90\nSPGR P 1\n");
  EXPECT_FALSE(no_atoms.failed);
  EXPECT_EQ(no_atoms.atoms.natoms, 0);
  EXPECT_TRUE(no_atoms.atoms.atom.empty());
  phase_result no_group = read_phase("CELL 4 4 4 90 90 90\nATOM C1 C 0 0 0\n");
  EXPECT_EQ(no_group.error, " Problems reading the Space Group symbol/number (no Spgr line in lines 1 to 2)");
  EXPECT_FLOAT_EQ(no_group.cell.cell_lengths[0], 4.0f);
  EXPECT_EQ(no_group.atoms.natoms, 1);
}

TEST(ZkfAssembly, PhaseNumbersOutsideTheTable) {
  std::string file;
  for (int k = 1; k <= 25; ++k)
    file += "PHASE_" + std::to_string(k) + "\nCELL " + std::to_string(k) + " 5 5 90 90 90\nSPGR P 1\n";
  for (int j : {0, -3, 21, 99}) {
    SCOPED_TRACE(j);
    phase_result p = read_phase(file, j);
    EXPECT_TRUE(p.failed);
    EXPECT_EQ(p.error, " The phase number " + std::to_string(j) + " is outside the range 1 to 20");
  }
  // More phase lines than the table holds: phase 20 still reads its block.
  phase_result p20 = read_phase(file, 20);
  ASSERT_FALSE(p20.failed) << p20.error;
  EXPECT_FLOAT_EQ(p20.cell.cell_lengths[0], 20.0f);
}

TEST(ZkfAssembly, AnisotropicValuesBecomeBetasWithTheirDeviations) {
  const std::string file =
      "CELL 5 6 7 90 90 90\nSPGR P 1\n"
      "ATOM C1 C 0.1 0.2 0.3\nU_IJ 0.01(1) 0.02(2) 0.03(3) 0.001(1) 0.002(2) 0.003(3)\n"
      "ATOM C2 C 0.1 0.2 0.3\nB_IJ 0.8(1) 0.8(1) 0.8(1) 0 0 0\n"
      "ATOM C3 C 0.1 0.2 0.3\nBETA 0.001(1) 0.002 0.003 0 0 0\n";
  phase_result p = read_phase(file);
  ASSERT_FALSE(p.failed) << p.error;
  ASSERT_EQ(p.atoms.natoms, 3);
  constexpr double two_pi2 = 2.0 * M_PI * M_PI;
  const double ra[3] = {1.0 / 5, 1.0 / 6, 1.0 / 7};
  const atom_type& c1 = p.atoms(1);
  EXPECT_EQ(c1.u_type, "beta");
  EXPECT_EQ(c1.th_type, "aniso");
  EXPECT_NEAR(c1.u[0], two_pi2 * 0.01 * ra[0] * ra[0], 1e-7);
  EXPECT_NEAR(c1.u[3], two_pi2 * 0.001 * ra[0] * ra[1], 1e-7);
  EXPECT_NEAR(c1.u[5], two_pi2 * 0.003 * ra[1] * ra[2], 1e-7);
  EXPECT_NEAR(c1.u_sigma[0], two_pi2 * 0.01 * ra[0] * ra[0], 1e-7);
  EXPECT_NEAR(c1.u_sigma[2], two_pi2 * 0.03 * ra[2] * ra[2], 1e-7);
  const atom_type& c2 = p.atoms(2);
  EXPECT_EQ(c2.u_type, "beta");
  EXPECT_NEAR(c2.u[1], 0.25 * 0.8 * ra[1] * ra[1], 1e-7);
  EXPECT_NEAR(c2.u_sigma[1], 0.25 * 0.1 * ra[1] * ra[1], 1e-8);
  const atom_type& c3 = p.atoms(3);
  EXPECT_EQ(c3.u_type, "beta");
  EXPECT_FLOAT_EQ(c3.u[0], 0.001f);
  EXPECT_FLOAT_EQ(c3.u_sigma[0], 0.001f);
}

TEST(ZkfAssembly, AFailingAtomEndsThePhase) {
  const std::string file =
      "CELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C 0 0 0\nU_IJ 1 2 3\nATOM C2 C 0.1 0.1 0.1\nATOM C3 C 0.2 0.2 0.2\n";
  phase_result p = read_phase(file);
  EXPECT_TRUE(p.failed);
  EXPECT_EQ(p.error, "  Error reading the anisotropic thermal parameters of atom:C1 (line 4)");
  EXPECT_EQ(p.atoms.natoms, 0);
}

TEST(ZkfAssembly, BadPatternLineEndsTheAssembly) {
  job_info job;
  phase_result p =
      read_phase("TITLE x\nPATT_1 XRAY_2THETA 1.54\nCELL 5 5 5 90 90 90\nSPGR P 1\nATOM C1 C 0 0 0\n", 1, &job);
  EXPECT_TRUE(p.failed);
  EXPECT_EQ(p.error, " Error reading the pattern of line 2: PATT_1 XRAY_2THETA 1.54");
  EXPECT_EQ(p.atoms.natoms, 1);  // allocated, not read
  // Read with the job block, a good file gives both.
  phase_result q = read_phase(std::string(two_phases), 1, &job);
  ASSERT_FALSE(q.failed) << q.error;
  EXPECT_EQ(job.n_phas, 2);  // the range ends on the phase line of phase 2
  EXPECT_EQ(job.Phas_nam[0].trimmed(), " NaCl");
  EXPECT_EQ(job.Phas_nam[1].trimmed(), " Corundum");
  EXPECT_EQ(job.title, " General Job: Talvanor");  // the title before PHASE_1 is not seen
}

// ---- Molecules ----

namespace {

const char* const water_block =
    "MOLE 3 water C\n"
    "O1 O 0 0 0\n"
    "H1 H 0.96 0 0\n"
    "H2 H -0.24 0.93 0\n";

struct molcr_result {
  molecular_crystal mc;
  bool failed = false;
  std::string error;
};

molcr_result read_molcr(const std::string& file) {
  temp_file f(file);
  molcr_result r;
  readn_set_xtal_structure_molcr(f.path, r.mc);
  r.failed = err_form;
  r.error = message();
  return r;
}

const std::string crystal_head = "CELL 6 7 8 90 90 90\nSPGR P 21 21 21\nATOM Na1 Na 0.1 0.2 0.3\n";

}  // namespace

TEST(ZkfMolecules, FrameLinePlacesTheMolecule) {
  molcr_result r = read_molcr(crystal_head + water_block + "XYZ_FRAME 0.2 0 0, 0 0.2 0, 0.1 0.1 0.1\n");
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_EQ(r.mc.atm_count, 1);
  ASSERT_EQ(r.mc.Atm.size(), 1u);
  EXPECT_EQ(r.mc.Atm[0].label, "Na1");
  EXPECT_EQ(r.mc.spg.multiplicity, 4);
  ASSERT_EQ(r.mc.mol_count, 1);
  const molecule& m = r.mc.Mol[0];
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_TRUE(m.In_Crystal);
  EXPECT_TRUE(m.Euler_Set);
  EXPECT_EQ(m.Centre, (vec3f{{0.1f, 0.1f, 0.1f}}));
  // The matrix is that of the angles found.
  mat3f expect{};
  set_euler_matrix(m.Angles_Type, m.Orient[0], m.Orient[1], m.Orient[2], expect);
  EXPECT_EQ(m.Euler_Mat, expect);
}

TEST(ZkfMolecules, FrameLinesThatDoNotCount) {
  struct row {
    std::string tail;
    bool framed;
  };
  const row rows[] = {
      {std::string(water_block) + "XYZ_FRAME 0.2 0 0 0 0.2 0 0.1 0.1\n", false},  // eight numbers
      {"XYZ_FRAME 0.2 0 0 0 0.2 0 0.1 0.1 0.1\n" + std::string(water_block), false},  // before its block
      {std::string(water_block) + "XYZ_FRAME 0.2 0 0 0 0.2 0 0.1 0.1 0.1\nXYZ_FRAME 0.3 0 0 0 0.3 0 0.2 0.2 0.2\n",
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.tail);
    molcr_result m = read_molcr(crystal_head + r.tail);
    ASSERT_FALSE(m.failed) << m.error;
    ASSERT_EQ(m.mc.mol_count, 1);
    EXPECT_EQ(m.mc.Mol[0].Euler_Set, r.framed);
    if (r.framed) EXPECT_EQ(m.mc.Mol[0].Centre, (vec3f{{0.1f, 0.1f, 0.1f}}));  // only the first frame
  }
}

TEST(ZkfMolecules, CountsAndFailures) {
  // Two blocks, each with its frame; a title naming molecules is no block.
  molcr_result two = read_molcr("TITLE molecular salt\n" + crystal_head + water_block +
                                "XYZ_FRAME 0.2 0 0 0 0.2 0 0.1 0.1 0.1\n" +
                                "MOLEX 1 ion C\n 0 0 0 0 0 0 x NON\n 0 0 0 0 0 0\nK1 K 0 0 0\n" +
                                "XYZ_FRAME 0.2 0 0 0 0.2 0 0.3 0.3 0.3\n");
  ASSERT_FALSE(two.failed) << two.error;
  ASSERT_EQ(two.mc.mol_count, 2);
  ASSERT_EQ(two.mc.Mol.size(), 2u);
  EXPECT_EQ(two.mc.Mol[1].Molecule_Name.trimmed(), "ion");
  EXPECT_EQ(two.mc.Mol[1].Centre, (vec3f{{0.3f, 0.3f, 0.3f}}));

  molcr_result none = read_molcr(crystal_head);
  EXPECT_FALSE(none.failed);
  EXPECT_EQ(none.mc.mol_count, 0);
  EXPECT_EQ(none.mc.atm_count, 1);

  // A block that does not read: its message, the molecules before it.
  molcr_result bad = read_molcr(crystal_head + water_block + "MOLE 0 x C\n");
  EXPECT_TRUE(bad.failed);
  EXPECT_EQ(bad.error, "Error reading the number of atoms in a molecule: MOLE 0 x C");
  EXPECT_EQ(bad.mc.mol_count, 1);
  EXPECT_EQ(bad.mc.atm_count, 0);

  // A crystal pass that failed is not replaced by the molecules' success.
  molcr_result no_cell = read_molcr("SPGR P 1\nATOM Na1 Na 0 0 0\n" + std::string(water_block));
  EXPECT_TRUE(no_cell.failed);
  EXPECT_EQ(no_cell.error, " Bad Cell Parameters... (no Cell line in lines 1 to 6)");
  EXPECT_EQ(no_cell.mc.mol_count, 0);
  EXPECT_EQ(no_cell.mc.atm_count, 0);

  // A cell whose c is 0 spans no volume: refused with its line, no molecules.
  molcr_result flat = read_molcr("CELL 6 7 0 90 90 90\nSPGR P 1\n" + std::string(water_block));
  EXPECT_TRUE(flat.failed);
  EXPECT_NE(flat.error.find("The cell 6 7 0 90 90 90 spans no volume"), std::string::npos) << flat.error;
  EXPECT_NE(flat.error.find("(line 1)"), std::string::npos) << flat.error;
  EXPECT_EQ(flat.mc.mol_count, 0);
}

// ---- The entry points ----

TEST(ZkfFront, MissingAndEmptyFiles) {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  allocate_atom_list(3, atoms);
  file_list fl;
  fl.nlines = 4;
  fl.line.resize(4);
  readn_set_xtal_structure_split("/nonexistent/dir/none.zkf", cell, spg, atoms, std::nullopt, std::nullopt,
                                 nullptr, &fl);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(message(), "The file /nonexistent/dir/none.zkf does not exist");
  EXPECT_EQ(atoms.natoms, 0);
  EXPECT_EQ(fl.nlines, 0);
  EXPECT_TRUE(fl.line.empty());
  temp_file empty("");
  readn_set_xtal_structure_split(empty.path + "   ", cell, spg, atoms);
  EXPECT_EQ(message(), "The file " + empty.path + " contains nothing");
  // A fault an earlier reading left behind does not make an empty file unreadable.
  string_error = true;
  readn_set_xtal_structure_split(empty.path, cell, spg, atoms);
  EXPECT_EQ(message(), "The file " + empty.path + " contains nothing");
  // A folder is said to be one, not an empty file.
  const std::string folder = ::testing::TempDir() + "zkf_front_folder.zkf";
  std::filesystem::create_directories(folder);
  readn_set_xtal_structure_split(folder, cell, spg, atoms);
  EXPECT_EQ(message(), folder + " is a folder, not a file");
  std::filesystem::remove(folder);
  // A FIFO (nothing writes into it) is said to be one, never opened.
  const std::string fifo = ::testing::TempDir() + "zkf_front_fifo_" + std::to_string(::getpid()) + ".zkf";
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  readn_set_xtal_structure_split(fifo, cell, spg, atoms, std::nullopt, std::nullopt, nullptr, &fl);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(message(), fifo + " is a FIFO (named pipe), not a file");
  EXPECT_EQ(atoms.natoms, 0);
  std::filesystem::remove(fifo);
  // A long name: the message is cut at 150 characters.
  const std::string name = "/nonexistent/" + std::string(147, 'x');
  ASSERT_EQ(name.size(), 160u);
  readn_set_xtal_structure_split(name, cell, spg, atoms);
  EXPECT_EQ(err_form_mess.view(), "The file " + name.substr(0, 141));
  molecular_crystal mc;
  mc.atm_count = 2;
  mc.Atm.resize(2);
  readn_set_xtal_structure_molcr("/nonexistent/none.zkf", mc);
  EXPECT_EQ(message(), "The file /nonexistent/none.zkf does not exist");
  EXPECT_EQ(mc.atm_count, 0);
  EXPECT_TRUE(mc.Atm.empty());
}

TEST(ZkfFront, ModeWordsAndFileLines) {
  const std::string long_tail(200 - 20, 'q');
  temp_file f("CELL 4 4 4 90 90 90\r\nSPGR P 1\r\nATOM C1 C 0.1 0.2 0.3 " + long_tail + "\r\n");
  struct row {
    std::optional<std::string_view> mode;
    const char* branch;  // "zkf", "cif", "shx"
  };
  const row rows[] = {
      {std::nullopt, "zkf"}, {"ZKF", "zkf"}, {"", "zkf"}, {"SHELX", "zkf"}, {"cif", "cif"},
      {"CIF", "cif"},        {"CiFile", "cif"}, {"shx", "shx"}, {"ShXl", "shx"}, {"ci", "zkf"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.mode ? std::string(*r.mode) : "none");
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    file_list fl;
    readn_set_xtal_structure_split(f.path, cell, spg, atoms, r.mode, std::nullopt, nullptr, &fl);
    // The lines come back whatever the branch made of them, cut to 132.
    ASSERT_EQ(fl.nlines, 3);
    EXPECT_EQ(fl(1).trimmed(), "CELL 4 4 4 90 90 90");
    EXPECT_EQ(fl(3).view(), ("ATOM C1 C 0.1 0.2 0.3 " + long_tail).substr(0, 132));
    const std::string name = std::filesystem::path(f.path).filename().string();
    if (std::string_view(r.branch) != "cif") {
      // A data line past the 132 characters these readers hold is an error
      // naming it, not a line cut without a word.
      EXPECT_TRUE(err_form);
      EXPECT_EQ(message(), " Line 3 of the file " + name + " is longer than 132 characters, the most this reader takes");
    } else {
      EXPECT_TRUE(err_form);
      // The CIF parser refuses a keyword file at its first line, naming the file.
      EXPECT_EQ(message(), " " + name + ": A value where an item name is due at line 1: CELL");
    }
  }
}

TEST(ZkfFront, JobBlockThroughTheFront) {
  temp_file f("TITLE Silicon\nPATT_1 NEUT_2THE 1.54 0 0 10 150\nCELL 5.43 5.43 5.43 90 90 90\nSPGR F m -3 m\n"
              "ATOM Si1 Si 0.25 0.25 0.25 0.4 1\n");
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  job_info job;
  readn_set_xtal_structure_split(f.path, cell, spg, atoms, "zkf", 1, &job);
  ASSERT_FALSE(err_form) << message();
  EXPECT_EQ(job.title.trimmed(), "SILICON");
  EXPECT_EQ(job.Phas_nam[0].trimmed(), "SILICON");
  EXPECT_EQ(job.Patt_typ[0].trimmed(), "NEUT_2THE");
  EXPECT_EQ(atoms(1).mult, 8);
}

// A Spgr line that builds no group is an error naming its line, never a group
// of no operators; positions written with four decimals are special here as
// in the CIF and SHELX readers.
TEST(ZkfAssembly, GroupLineAndSpecialPositions) {
  phase_result bad = read_phase("TITLE x\nCELL 5 5 5 90 90 90\n! a comment\nSPGR Q 9 9\nATOM C1 C 0 0 0\n");
  EXPECT_TRUE(bad.failed);
  EXPECT_NE(bad.error.find("Line 4: the space group Q 9 9 cannot be built"), std::string::npos) << bad.error;
  EXPECT_EQ(bad.atoms.natoms, 0);
  phase_result hex = read_phase("CELL 5 5 7 90 90 120\nSPGR P 63/m m c\nATOM C1 C 0.3333 0.6667 0.25\n");
  ASSERT_FALSE(hex.failed) << hex.error;
  EXPECT_EQ(hex.atoms(1).mult, 2);
}

// A species whose charge the line does not give ("Fe2.5", "Fe+++") is read
// as the neutral atom with a warning naming the line, a charge of 0 ("Fe0")
// without one; a long label is cut between characters of UTF-8.
TEST(ZkfAssembly, SpeciesChargesAndLongLabels) {
  struct row {
    const char* atom;
    const char* label;
    float charge;
    const char* warning;  // nullptr: none
  } rows[] = {
      {"ATOM Fe1 Fe2.5 0.1 0.2 0.3 0.5 1", "Fe1", 0,
       "Line 3: the atom Fe1 of species Fe2.5 is read as neutral Fe: its charge or oxidation state is none"},
      {"ATOM Fe1 Fe+++ 0.1 0.2 0.3 0.5 1", "Fe1", 0, "Line 3: the atom Fe1 of species Fe+++ is read as neutral Fe"},
      {"ATOM Fe1 Fe3+ 0.1 0.2 0.3 0.5 1", "Fe1", 3, nullptr},
      {"ATOM Fe1 Fe2.5 0.1 0.2 0.3 0.5 1 0 2.5", "Fe1", 2.5f, nullptr},
      {"ATOM Fe1 Fe 0.1 0.2 0.3 0.5 1", "Fe1", 0, nullptr},
      {"ATOM Fe1 Fe0 0.1 0.2 0.3 0.5 1", "Fe1", 0, nullptr},
      {"ATOM C1 C0 0.1 0.2 0.3 0.5 1", "C1", 0, nullptr},
      {"ATOM Ce1 Ce0 0.1 0.2 0.3 0.5 1", "Ce1", 0, nullptr},
      {"ATOM C12\u03b1\u03b1\u03b1\u03b1\u03b1 C 0.1 0.2 0.3 0.5 1", "C12\u03b1\u03b1\u03b1", 0, nullptr},
      {"ATOM N\u20ac\u20ac\u20ac\u20ac N 0.1 0.2 0.3 0.5 1", "N\u20ac\u20ac\u20ac", 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.atom);
    const phase_result p = read_phase(std::string("CELL 5 6 7 90 90 90\nSPGR P 1\n") + r.atom + "\n");
    ASSERT_FALSE(p.failed) << p.error;
    ASSERT_EQ(p.atoms.natoms, 1);
    EXPECT_EQ(p.atoms(1).label.trimmed(), r.label);
    EXPECT_FLOAT_EQ(p.atoms(1).charge, r.charge);
    std::string w;
    for (const std::string& s : io_formats_warnings) w += s + "\n";
    if (r.warning) EXPECT_NE(w.find(r.warning), std::string::npos) << w;
    else EXPECT_EQ(w.find("neutral"), std::string::npos) << w;
  }
}

// Sites whose species names no atom (a ring centroid, a difference-density
// peak, a dummy) are passed over with the CIF reader's words, with their
// anisotropic lines, and the atoms after them keep their own lines (the
// precision of their coordinates).
TEST(ZkfAssembly, SpeciesThatNameNoAtomArePassedOver) {
  struct row {
    const char* atom;
    const char* warning;
  } rows[] = {
      {"ATOM Cg1 Cg 0.1 0.2 0.3 0.5 1", "Line 3: the atom Cg1 names a ring centroid (type Cg), no atom: not read"},
      {"ATOM X2 Cg2 0.1 0.2 0.3 0.5 1", "Line 3: the atom X2 names a ring centroid (type Cg2), no atom: not read"},
      {"ATOM Q1 Q 0.1 0.2 0.3 0.5 1", "Line 3: the atom Q1 names a difference-density peak (type Q), no atom: not read"},
      {"ATOM Q7 Q7 0.1 0.2 0.3 0.5 1",
       "Line 3: the atom Q7 names a difference-density peak (type Q7), no atom: not read"},
      {"ATOM D1 Du 0.1 0.2 0.3 0.5 1", "Line 3: the atom D1 names a dummy site (type Du), no atom: not read"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.atom);
    // The oxygen after the site, on the mirror x = y and 0.25 A from the
    // three-fold axis, written to four decimals: on x,x,z (24 images) by its
    // own precision, on x,x,x (8) by the one decimal of the site's line.
    const phase_result p = read_phase(std::string("CELL 30 30 30 90 90 90\nSPGR P m -3 m\n") + r.atom +
                                      "\nU_IJ 0.01 0.01 0.01 0 0 0\nATOM O1 O 0.1000 0.1000 0.1060 0.5 1\n");
    ASSERT_FALSE(p.failed) << p.error;
    ASSERT_EQ(p.atoms.natoms, 1);
    EXPECT_EQ(p.atoms(1).label.trimmed(), "O1");
    EXPECT_EQ(p.atoms(1).th_type.trimmed(), "isotr");
    EXPECT_EQ(p.atoms(1).mult, 24);
    std::string w;
    for (const std::string& s : io_formats_warnings) w += s + "\n";
    EXPECT_NE(w.find(r.warning), std::string::npos) << w;
  }
  // A carbon, a copper and a deuterium are atoms.
  for (const char* atom : {"ATOM C1 C 0.1 0.2 0.3 0.5 1", "ATOM Cu1 Cu 0.1 0.2 0.3 0.5 1", "ATOM D1 D 0.1 0.2 0.3 0.5 1"}) {
    SCOPED_TRACE(atom);
    const phase_result p = read_phase(std::string("CELL 5 6 7 90 90 90\nSPGR P 1\n") + atom + "\n");
    ASSERT_FALSE(p.failed) << p.error;
    EXPECT_EQ(p.atoms.natoms, 1);
  }
}

// The cell against the group, as the CIF and SHELX readers check it: a group
// written for another cell or setting is refused naming its line, an R
// symbol (or number) without its axes takes the axes the cell has, and the
// same groups in cells that fit read as before. Symm lines beside a Spgr line
// that are another group are said.
TEST(ZkfAssembly, GroupMustFitTheCell) {
  struct c {
    const char* name;
    std::string file;
    const char* error;    // a text of the message, nullptr: read
    const char* warning;  // a text of the one warning, nullptr: none
    int multiplicity;     // of the group read
  } cases[] = {
      {"tetragonal group, monoclinic cell", "CELL 5 6 7 90 90 100\nSPGR P 4/m m m\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       "The cell does not fit the space group P 4/m m m (line 2): the operator", nullptr, 0},
      {"cubic group, orthorhombic cell", "TITLE t\nCELL 5 6 7 90 90 90\nSPGR F d -3 m\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       "The cell does not fit the space group F d -3 m (line 3)", nullptr, 0},
      {"b unique, gamma not 90", "CELL 5 6 7 90 90 100\nSPGR P 1 2 1\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       "The cell does not fit the space group P 1 2 1 (line 2): the operator -x,y,-z changes its metric", nullptr, 0},
      {"short symbol, c-unique cell", "CELL 5 6 7 90 90 100\nSPGR P 2\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       "The cell does not fit the space group P 2 (line 2)", nullptr, 0},
      {"hexagonal axes named in a rhombohedral cell", "CELL 6 6 6 80 80 80\nSPGR R -3 m :H\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       "The cell does not fit the space group R -3 m :H (line 2)", nullptr, 0},
      {"operator off the metric", "CELL 5 6 7 90 90 90\nSYMM x,y,z\nSYMM -y,x,z\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       "The cell does not fit the Symm operators (line 3): the operator -y,x,z changes its metric", nullptr, 0},
      {"tetragonal group, tetragonal cell", "CELL 5 5 7 90 90 90\nSPGR P 4/m m m\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr,
       nullptr, 16},
      {"cubic group, cubic cell", "CELL 8 8 8 90 90 90\nSPGR F d -3 m\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr, nullptr, 192},
      {"b unique, beta not 90", "CELL 5 6 7 90 100 90\nSPGR P 1 2 1\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr, nullptr, 2},
      {"short symbol, b-unique cell", "CELL 5 6 7 90 100 90\nSPGR P 2\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr, nullptr, 2},
      {"c-unique symbol, c-unique cell", "CELL 5 6 7 90 90 100\nSPGR P 1 1 2\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr,
       nullptr, 2},
      {"operator of the metric", "CELL 5 5 7 90 90 90\nSYMM x,y,z\nSYMM -y,x,z\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr,
       nullptr, 4},
      // The number alone in a rhombohedral cell: rhombohedral axes, said; in
      // a hexagonal cell hexagonal axes, said.
      {"number 166, rhombohedral cell", "CELL 6 6 6 80 80 80\nSPGR 166\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr,
       "Line 2: the space group number 166 does not say its axes; rhombohedral axes (R -3 M:R) are used", 12},
      {"number 166, hexagonal cell", "CELL 6 6 9 90 90 120\nSPGR 166\nATOM C1 C 0.12 0.31 0.07 0.5 1\n", nullptr,
       "Line 2: the space group number 166 does not say its axes; hexagonal axes (R -3 M) are used", 36},
      {"R symbol, rhombohedral cell", "CELL 6 6 6 80 80 80\nSPGR R -3 m\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr, nullptr,
       12},
      // Spgr and Symm lines together: the Spgr line names the group.
      {"Symm lines of another group", "CELL 5 6 7 90 90 90\nSPGR P 1\nSYMM x,y,z\nSYMM -x,-y,-z\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       nullptr, "Line 3: the Symm operators of lines 3 to 4 are not the group P 1 of line 2; the group of line 2 is used",
       1},
      {"Symm lines of the same group", "CELL 5 6 7 90 90 90\nSPGR P -1\nSYMM x,y,z\nSYMM -x,-y,-z\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       nullptr, nullptr, 2},
      {"Symm line that does not read", "CELL 5 6 7 90 90 90\nSPGR P -1\nSYMM -x,-y,q\nATOM C1 C 0.1 0.2 0.3 0.5 1\n", nullptr,
       "Line 3: the Symm operators of line 3 do not build a group (", 2},
      {"only the Symm lines fit", "CELL 5 6 7 90 100 90\nSPGR P 2 2 2\nSYMM x,y,z\nSYMM -x,y,-z\nATOM C1 C 0.1 0.2 0.3 0.5 1\n",
       nullptr, "Line 2: the space group P 2 2 2 does not fit the cell; the Symm operators of lines 3 to 4 are used", 2},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.name);
    phase_result r = read_phase(k.file);
    if (k.error) {
      EXPECT_TRUE(r.failed);
      EXPECT_NE(r.error.find(k.error), std::string::npos) << r.error;
      EXPECT_EQ(r.atoms.natoms, 0);
      continue;
    }
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_EQ(r.spg.multiplicity, k.multiplicity);
    ASSERT_EQ(r.atoms.natoms, 1);
    EXPECT_EQ(r.atoms(1).mult, k.multiplicity);
    if (k.warning) {
      ASSERT_EQ(io_formats_warnings.size(), 1u);
      EXPECT_NE(io_formats_warnings[0].find(k.warning), std::string::npos) << io_formats_warnings[0];
    } else {
      EXPECT_TRUE(io_formats_warnings.empty()) << io_formats_warnings.front();
    }
  }
}

// A symbol no row of the table names whose fields state no point group its
// operators build is refused naming its line, never read as another group.
TEST(ZkfAssembly, SymbolOfNoGroupIsRefused) {
  for (const char* symbol : {"P 1 1 1", "P 1 1", "P 1 1 1 1", "C 1 1 1 1", "P 3 1 1 1", "P 4/n 4/n 4/n",
                             "P 6/m -3 2/m", "P 4/m m m m"}) {
    SCOPED_TRACE(symbol);
    phase_result r = read_phase(std::string("CELL 8 8 8 90 90 90\nSPGR ") + symbol + "\nATOM C1 C 0.1 0.2 0.3 0.5 1\n");
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.error.find(std::string("Line 2: the space group ") + symbol + " cannot be built"), std::string::npos)
        << r.error;
    EXPECT_EQ(r.atoms.natoms, 0);
  }
  phase_result p1 = read_phase("CELL 8 8 8 90 90 90\nSPGR P 1\nATOM C1 C 0.1 0.2 0.3 0.5 1\n");
  ASSERT_FALSE(p1.failed) << p1.error;
  EXPECT_EQ(p1.spg.number, 1);
  EXPECT_EQ(p1.atoms(1).mult, 1);
}
