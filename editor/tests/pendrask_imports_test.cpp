// CIF -> PCR and INS -> PCR on the scripted model: the job a structure file
// gives (title, cell, group, atoms with their occupancies, displacement
// values and labels), the operators winning over the symbol, SHELX lattice
// codes, the file read as chosen with the job code blank until Save, a real
// CIF, and what leaves the job as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/pendrask_initialize.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"
#include "library/patterns/tests/shared_data.h"

namespace {

using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using pendrask_test::write_text;
using script = kit::model::script;

constexpr int cif_cmd = 40015, ins_cmd = 40017, save = 40008, exit_cmd = 40005;

const char* const cubic_cif = R"(data_test
_publ_section_title 'Iron oxide test structure with a title that goes on and on well past eighty characters of text'
_cell_length_a 4.0
_cell_length_b 4.0
_cell_length_c 4.0
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'P m -3 m'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
_atom_site_U_iso_or_equiv
_atom_site_adp_type
Fe1a2 Fe 0 0 0 1.0 0.01 Uiso
O1 O 0.5 0 0 1.0 0.02 Uani
Q1 O 0.123 0.234 0.345 0.5 0.01 Uiso
loop_
_atom_site_aniso_label
_atom_site_aniso_U_11
_atom_site_aniso_U_22
_atom_site_aniso_U_33
_atom_site_aniso_U_12
_atom_site_aniso_U_13
_atom_site_aniso_U_23
O1 0.016 0.016 0.016 0 0 0
)";

// The symbol says P 1, the operators make P -1: the operators win.
const char* const triclinic_cif = R"(data_t
_cell_length_a 5
_cell_length_b 6
_cell_length_c 7
_cell_angle_alpha 80
_cell_angle_beta 85
_cell_angle_gamma 95
_symmetry_space_group_name_H-M 'P 1'
loop_
_symmetry_equiv_pos_as_xyz
x,y,z
-x,-y,-z
loop_
_atom_site_label
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
C1 0.1 0.2 0.3
)";

std::string shelx(int latt) {
  return "TITL shelx test\nCELL 0.71073 5.0 5.0 5.0 90 90 90\nZERR 4 0.001 0.001 0.001 0 0 0\nLATT " +
         std::to_string(latt) +
         "\nSYMM -X,-Y,Z\nSFAC Na Cl\nUNIT 4 4\nFVAR 1.0\nNa1 1 0.0 0.0 0.0 10.25 0.02\n"
         "Cl1 2 0.5 0.5 0.5 10.25 0.015 0.015 0.015 0 0 0\nHKLF 4\nEND\n";
}

class imports : public pendrask_session {
 protected:
  // Imports the file by the command, then Save (a name asked: out) + Exit.
  // The job saved and read back; pcr_job as the import left it in `left`.
  void import(int cmd, const std::string& file, const std::string& out = "imported.pcr") {
    script s;
    s.command(40006)
        .then([] { data_file(7) = "left_over"; })  // a data file name of the job before
        .command(cmd)
        .pick_file(file.front() == '/' ? file : dir + "/" + file)
        .button(213, 2)  // the template after the import, cancelled
        .then([this] {
      for (int p = 1; p <= 7; ++p) EXPECT_EQ(std::string(data_file(p).trimmed()), "") << p;
      code_after = std::string(job_code.trimmed());
      left_nat = job.phase(1).Nat;
      for (int i = 1; i <= left_nat; ++i) atoms.push_back(job.atom(i));
      left = job.phase(1);
      title = std::string(job.title.trimmed());
      lambda = job.pattern(1).lambda1;
      lambda2 = job.pattern(1).Lambda2;
      ratio = job.pattern(1).Ratio;
      npatt = job.NPATT;
    });
    s.command(save).pick_file(dir + "/" + out).command(exit_cmd);
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    back = read_pcr_file(out);
  }
  std::string code_after, title;
  int left_nat = 0, npatt = 0;
  float lambda = 0, lambda2 = 0, ratio = 0;
  std::vector<pcr_atom> atoms;
  pcr_phase left;
  pendrask_test::saved_job back;
};

TEST_F(imports, a_cif_becomes_a_one_phase_job) {
  write_text("fe.CIF", cubic_cif);  // the extension's case does not matter
  import(cif_cmd, "fe.CIF");
  EXPECT_EQ(code_after, "");  // blank until saved
  EXPECT_EQ(npatt, 1);
  EXPECT_EQ(title, "COMM Iron oxide test structure with a title that goes on and on well past eighty");
  EXPECT_EQ(std::string(left.name.trimmed()),
            "Iron oxide test structure with a title that goes on and on well past eighty char");
  EXPECT_EQ(std::string(left.spg_symbol.trimmed()), "P M -3 M");  // the symbol of the group built
  EXPECT_EQ(left.pat(1).contrib, 1);
  EXPECT_FLOAT_EQ(left.pat(1).pattern_cell(1), 4.0f);
  ASSERT_EQ(left_nat, 3);
  EXPECT_EQ(std::string(atoms[0].Atom.trimmed()), "Fe1a");
  EXPECT_EQ(std::string(atoms[0].Typ.trimmed()), "Fe");
  EXPECT_NEAR(atoms[0].value(5), 1.0f / 48.0f, 1e-6f);  // multiplicity 1 of 48
  EXPECT_NEAR(atoms[0].value(4), 8.0f * 3.14159265f * 3.14159265f * 0.01f, 1e-4f);
  EXPECT_EQ(atoms[0].N_t, 0);
  EXPECT_NEAR(atoms[1].value(5), 3.0f / 48.0f, 1e-6f);
  EXPECT_EQ(atoms[1].N_t, 2);
  EXPECT_EQ(atoms[1].value(4), 0.0f);
  // U11 0.016 on a = 4: beta11 = 2 pi^2 U11 / a^2.
  EXPECT_NEAR(atoms[1].value(13), 2.0f * 3.14159265f * 3.14159265f * 0.016f / 16.0f, 1e-5f);
  EXPECT_NEAR(atoms[2].value(5), 0.5f, 1e-6f);  // a general position
  for (int i = 0; i < 3; ++i)
    for (int k = 1; k <= 64; ++k) EXPECT_EQ(atoms[static_cast<std::size_t>(i)].code(k), 0.0f);
  ASSERT_EQ(back.failure, "");
  const pcr_job& j = pendrask::snapshot_job(back.job);
  EXPECT_EQ(j.phase(1).Nat, 3);
  EXPECT_EQ(std::string(j.phase(1).spg_symbol.trimmed()), "P M -3 M");
}

TEST_F(imports, the_operators_win_over_the_symbol) {
  write_text("t.cif", triclinic_cif);
  import(cif_cmd, "t.cif");
  EXPECT_EQ(left.Cen, 2);
  EXPECT_EQ(left.Nsym, 1);
  ASSERT_EQ(back.failure, "");
  EXPECT_EQ(pendrask::snapshot_job(back.job).phase(1).Cen, 2);
}

// The sites of 1517474.cif as the job holds them: label, type, x, y, z, Occ
// (occupancy x site multiplicity / general multiplicity), Biso (8 pi^2 Uiso).
// Checked against gemmi by oracle_import_table.py.
struct real_site {
  const char* label;
  const char* type;
  float x, y, z, occ, biso;
};
const real_site real_sites[] = {
    {"Zn1", "Zn", 0.3833f, 0.3534f, 0.1394f, 1.0f, 1.6581f},  {"O1", "O", 0.3305f, 0.2968f, 0.3816f, 1.0f, 1.1370f},
    {"O2", "O", 0.2999f, 0.2273f, 0.6027f, 1.0f, 1.1370f},    {"O3", "O", 0.3541f, 0.2723f, 0.0013f, 1.0f, 1.1370f},
    {"C1", "C", 0.3166f, 0.2450f, 0.4287f, 1.0f, 1.1528f},    {"C2", "C", 0.3267f, 0.2058f, 0.2859f, 1.0f, 1.1528f},
    {"C3", "C", 0.3441f, 0.2235f, 0.0940f, 1.0f, 1.1528f},    {"C4", "C", 0.3521f, 0.1845f, -0.0294f, 1.0f, 1.1528f},
    {"H", "H", 0.3651f, 0.1942f, -0.1580f, 1.0f, 4.1058f},
};

TEST_F(imports, a_real_cif_in_r_minus_3) {
  SHARED_DATA_OR_SKIP("realfiles");
  // Read in place from shared/data beside the project root.
  const std::filesystem::path real = shared_data::realfile("1517474.cif");
  ASSERT_TRUE(std::filesystem::exists(real)) << "the measured file is missing: " << real;
  import(cif_cmd, real.string());
  EXPECT_EQ(std::string(left.spg_symbol.trimmed()).substr(0, 4), "R -3");
  EXPECT_EQ(left.Cen, 2);
  ASSERT_EQ(left_nat, 9);
  for (std::size_t i = 0; i < 9; ++i) {
    const real_site& r = real_sites[i];
    SCOPED_TRACE(r.label);
    EXPECT_EQ(std::string(atoms[i].Atom.trimmed()), r.label);
    EXPECT_EQ(std::string(atoms[i].Typ.trimmed()), r.type);
    EXPECT_NEAR(atoms[i].value(1), r.x, 1e-4f);
    EXPECT_NEAR(atoms[i].value(2), r.y, 1e-4f);
    EXPECT_NEAR(atoms[i].value(3), r.z, 1e-4f);
    EXPECT_NEAR(atoms[i].value(5), r.occ, 1e-5f);
    EXPECT_NEAR(atoms[i].value(4), r.biso, 1e-3f);
  }
  EXPECT_EQ(back.failure, "");
}

TEST_F(imports, shelx_lattice_codes) {
  struct row {
    int latt;
    int cen;
    const char* letter;
    float occ;
  };
  for (const row& r : {row{4, 2, "F", 0.25f}, row{-1, 1, "P", 0.25f}, row{2, 2, "I", 0.25f}}) {
    SCOPED_TRACE(r.latt);
    atoms.clear();
    write_text("x.ins", shelx(r.latt));
    import(ins_cmd, "x.ins", "out" + std::to_string(r.latt + 10) + ".pcr");
    EXPECT_EQ(std::string(left.spg.lattice_letter.view()), r.letter);
    EXPECT_EQ(left.Cen == 1, r.cen == 1);
    EXPECT_EQ(title, "COMM shelx test");
    EXPECT_FLOAT_EQ(lambda, 0.71073f);
    EXPECT_FLOAT_EQ(lambda2, 0.71073f);
    EXPECT_FLOAT_EQ(ratio, 1.0f);
    ASSERT_EQ(left_nat, 2);
    EXPECT_NEAR(atoms[0].value(5), r.occ, 1e-6f);  // the sof as written
    EXPECT_NEAR(atoms[0].value(4), 8.0f * 3.14159265f * 3.14159265f * 0.02f, 1e-4f);
    EXPECT_EQ(atoms[1].N_t, 2);
    EXPECT_EQ(atoms[1].value(4), 0.0f);
    EXPECT_EQ(back.failure, "");
  }
}

// Every SHELX lattice code with the SYMM cards of its row, in the cell of its
// row, as the job holds the group: the reduced operators, the centre (2 at the
// origin, 1 none), the lattice letter, the operators in the cell, and
// B = 8 pi^2 Uiso of Na1 (Uiso 0.02). Checked against iotbx.shelx and
// adptbx.u_as_b by oracle_shelx_table.py, which writes the same files.
struct shelx_lattice {
  int latt;
  const char* cell;
  const char* symm;  // cards separated by "|"
  int nsym, cen;
  const char* letter;
  int multiplicity;
  float b;
};
const shelx_lattice shelx_lattices[] = {
    {1, "5 5 5 90 90 90", "-X,-Y,Z", 2, 2, "P", 4, 1.57914f},
    {-1, "5 5 5 90 90 90", "-X,-Y,Z", 2, 1, "P", 2, 1.57914f},
    {2, "5 5 5 90 90 90", "-X,-Y,Z", 2, 2, "I", 8, 1.57914f},
    {-2, "5 5 5 90 90 90", "-X,-Y,Z", 2, 1, "I", 4, 1.57914f},
    {3, "5 5 5 90 90 120", "-Y,X-Y,Z|-X+Y,-X,Z", 3, 2, "R", 18, 1.57914f},
    {-3, "5 5 5 90 90 120", "-Y,X-Y,Z|-X+Y,-X,Z", 3, 1, "R", 9, 1.57914f},
    {4, "5 5 5 90 90 90", "-X,-Y,Z", 2, 2, "F", 16, 1.57914f},
    {-4, "5 5 5 90 90 90", "-X,-Y,Z", 2, 1, "F", 8, 1.57914f},
    {5, "5 5 5 90 90 90", "-X,-Y,Z", 2, 2, "A", 8, 1.57914f},
    {-5, "5 5 5 90 90 90", "-X,-Y,Z", 2, 1, "A", 4, 1.57914f},
    {6, "5 5 5 90 90 90", "-X,-Y,Z", 2, 2, "B", 8, 1.57914f},
    {-6, "5 5 5 90 90 90", "-X,-Y,Z", 2, 1, "B", 4, 1.57914f},
    {7, "5 5 5 90 90 90", "-X,-Y,Z", 2, 2, "C", 8, 1.57914f},
    {-7, "5 5 5 90 90 90", "-X,-Y,Z", 2, 1, "C", 4, 1.57914f},
};

// The file of a row (oracle_shelx_table.py writes the same).
std::string shelx_of(const shelx_lattice& r) {
  std::string t = "TITL lattice\nCELL 0.71073 " + std::string(r.cell) + "\nZERR 4 0.001 0.001 0.001 0 0 0\nLATT " +
                  std::to_string(r.latt) + "\n";
  std::string cards = r.symm;
  for (std::size_t at = 0; at <= cards.size();) {
    std::size_t bar = cards.find('|', at);
    if (bar == std::string::npos) bar = cards.size();
    t += "SYMM " + cards.substr(at, bar - at) + "\n";
    at = bar + 1;
  }
  return t + "SFAC Na Cl\nUNIT 4 4\nFVAR 1.0\nNa1 1 0.1 0.2 0.3 11.0 0.02\nCl1 2 0.3 0.2 0.1 11.0 0.03\nHKLF 4\nEND\n";
}

TEST_F(imports, every_shelx_lattice_code_with_its_operators) {
  for (const shelx_lattice& r : shelx_lattices) {
    SCOPED_TRACE(r.latt);
    atoms.clear();
    write_text("l.ins", shelx_of(r));
    import(ins_cmd, "l.ins", "l" + std::to_string(r.latt + 10) + ".pcr");
    EXPECT_EQ(left.Nsym, r.nsym);
    EXPECT_EQ(left.Cen, r.cen);
    EXPECT_EQ(std::string(left.spg.lattice_letter.view()), r.letter);
    EXPECT_EQ(left.spg.multiplicity, r.multiplicity);
    ASSERT_EQ(left_nat, 2);
    EXPECT_NEAR(atoms[0].value(4), r.b, 1e-4f);
    EXPECT_NEAR(atoms[0].value(5), 1.0f, 1e-6f);  // the sof 11.0 as written
  }
}

// Anisotropic U of a CIF become the job's betas (beta11 beta22 beta33 beta12
// beta13 beta23) in cells of three systems. Checked against adptbx
// (u_cif_as_u_star, then u_star_as_beta) by oracle_beta_table.py.
struct beta_case {
  float cell[6], u[6], beta[6];
};
const beta_case beta_cases[] = {
    {{5, 6, 7, 80, 85, 95}, {0.01f, 0.02f, 0.03f, 0.001f, -0.002f, 0.003f},
     {0.008043562f, 0.01143145f, 0.01259793f, 0.0006780472f, -0.001162367f, 0.001469758f}},
    {{5.1f, 7.2f, 9.3f, 90, 101.5f, 90}, {0.011f, 0.012f, 0.013f, 0, 0.004f, 0},
     {0.00869354f, 0.004569261f, 0.003089739f, 0, 0.001733609f, 0}},
    {{4, 4, 6, 90, 90, 120}, {0.01f, 0.01f, 0.02f, 0.005f, 0, 0}, {0.01644934f, 0.01644934f, 0.01096623f, 0.00822467f, 0, 0}},
};

TEST_F(imports, anisotropic_u_become_the_betas_of_the_cell) {
  int n = 0;
  for (const beta_case& c : beta_cases) {
    SCOPED_TRACE(n);
    atoms.clear();
    std::string cif = "data_b\n";
    const char* cell_items[] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    for (int k = 0; k < 6; ++k) cif += std::string("_cell_") + cell_items[k] + " " + std::to_string(c.cell[k]) + "\n";
    cif += "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\n_atom_site_adp_type\nC1 0.1 0.2 0.3 Uani\nloop_\n_atom_site_aniso_label\n";
    for (const char* u : {"11", "22", "33", "12", "13", "23"}) cif += std::string("_atom_site_aniso_U_") + u + "\n";
    cif += "C1";
    for (float u : c.u) cif += " " + std::to_string(u);
    cif += "\n";
    write_text("b.cif", cif);
    import(cif_cmd, "b.cif", "b" + std::to_string(n++) + ".pcr");
    ASSERT_EQ(left_nat, 1);
    EXPECT_EQ(atoms[0].N_t, 2);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(atoms[0].value(13 + k), c.beta[k], 2e-7f) << "beta " << k + 1;
  }
}

TEST_F(imports, the_file_chosen_is_read_and_a_cancel_or_a_bad_file_changes_nothing) {
  write_text("x.ins", shelx(1));
  write_text("x.res", shelx(4));
  import(ins_cmd, "x.res");
  EXPECT_EQ(std::string(left.spg.lattice_letter.view()), "F");
  // Cancelled, a missing file, a file without END: the job in memory stays.
  write_text("cut.ins", "TITL cut\nCELL 0.71 5 5 5 90 90 90\nLATT 1\n");
  script s;
  s.command(40006)
      .then([] { job.NCY = 42; })
      .command(ins_cmd)
      .answer(2, "Save the changes")  // asked before the import: No
      .cancel()  // no template after an import that read nothing
      .then([] { EXPECT_EQ(job.NCY, 42); })
      .command(ins_cmd)
      .answer(2, "Save the changes")
      .pick_file(dir + "/cut.ins")
      .answer(1, "cut short")
      .then([] { EXPECT_EQ(job.NCY, 42); })
      .command(exit_cmd)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
}

TEST_F(imports, a_keyword_structure_file) {
  write_text("k.txt",
             "title Test\ncell 5 5 5 90 90 90\nspgr P m -3 m\natom Fe1 Fe 0 0 0\natom O1 O 0.5 0 0 0.8 0.5\n"
             "atom Fe1a2 Fe 0.1 0.2 0.3 0.4 0.333\natom X1 X 0.1 0.2\n");
  write_text("nocell.txt", "title Only a title\ncell 5 5 5\nspgr P 1\natom C1 C 0 0 0\n");
  script s;
  s.command(40006)
      .then([] {
        ASSERT_TRUE(pendrask::read_asciifile("k.txt"));
        EXPECT_EQ(std::string(job.title.trimmed()), "COMM Test");
        EXPECT_EQ(std::string(job.phase(1).name.trimmed()), "");
        EXPECT_EQ(std::string(job.phase(1).spg_symbol.trimmed()), "P m -3 m");
        EXPECT_EQ(job.phase(1).Nsym, 24);
        EXPECT_FLOAT_EQ(job.phase(1).pat(1).pattern_cell(4), 90.0f);
        ASSERT_EQ(job.phase(1).Nat, 3);  // the line with two numbers adds none
        EXPECT_EQ(job.atom(1).value(4), 1.0f);
        EXPECT_EQ(job.atom(1).value(5), 1.0f);
        EXPECT_FLOAT_EQ(job.atom(2).value(4), 0.8f);
        EXPECT_FLOAT_EQ(job.atom(2).value(5), 0.5f);
        EXPECT_EQ(std::string(job.atom(3).Atom.trimmed()), "Fe1a");
        EXPECT_FLOAT_EQ(job.atom(3).value(5), 0.333f);  // the occupancy as written
        ASSERT_TRUE(pendrask::read_asciifile("nocell.txt"));
      })
      .answer(1, "Cannot read Cell parameters!")
      .then([] {
        EXPECT_EQ(std::string(job.title.trimmed()), "COMM Only a title");
        EXPECT_EQ(job.phase(1).Nat, 0);
        EXPECT_EQ(std::string(job.phase(1).spg_symbol.trimmed()), "");
        EXPECT_FALSE(pendrask::read_asciifile("missing.txt"));
      })
      .answer(1, "No lines could be read")
      .command(exit_cmd)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
}

}  // namespace
