// The bond-valence job's files: the keyword file read into the job (texts,
// program keywords, the shown DMAX and TOL), written back line by line through
// a temporary, and a CIF imported into a new keyword file.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "bond_gui/kelvaro_procedures.h"

namespace kp = kelvaro_procedures;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

const std::string structure =
    "Title  Cubic test\n"
    "Cell   3.905(1) 3.905 3.905 90 90 90\n"
    "Spgr  P m -3 m\n"
    "Atom Sr  Sr   0.5 0.5 0.5 0.50 1.0\n"
    "Atom Ti  Ti   0.0 0.0 0.0 0.30 1.0\n"
    "Atom O   O    0.5 0.0 0.0 0.60 3.0\n";

class kelvaro_files : public ::testing::Test {
 protected:
  fs::path home, dir;
  void SetUp() override {
    home = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("kelvaro_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
};

TEST(kelvaro_values, the_defaults_keep_the_suite_and_working_directories) {
  kp::kelvaro_job j;
  j.suite_dir = "/opt/suite";
  j.work_dir = "/data";
  j.file_code = "ab12";
  j.n_atoms = 3;
  j.atom_lines.resize(3);
  j.distance_flag = true;
  j.input_error = true;
  j.tol_text = "5";
  kp::init_values(j);
  EXPECT_TRUE(j.file_code.blank());
  EXPECT_EQ(j.n_atoms, 0);
  EXPECT_TRUE(j.atom_lines.empty());
  EXPECT_FALSE(j.distance_flag);
  EXPECT_FALSE(j.input_error);
  EXPECT_EQ(j.dmax_text.str(), "  3.200  0.000");
  EXPECT_EQ(j.tol_text.str(), "   20.00");
  EXPECT_EQ(j.suite_dir.str(), "/opt/suite");
  EXPECT_EQ(j.work_dir.str(), "/data");
}

// Shown in their fields and kept apart: a value too wide for its field, or
// one that would run into the value before it, takes the narrowest field with
// a blank before it; a line without its numbers shows nothing.
TEST(kelvaro_values, dmax_and_tol_are_shown_again_in_their_formats) {
  const struct {
    std::string line;
    std::optional<std::string> shown;
  } dmax[] = {{"DMAX 3.0 12", " 3.000 12.000"},
              {"DMAX 3.1 11", " 3.100 11.000"},
              {"DMAX 3.0 120", " 3.000 120.000"},      // too wide for F6.3: kept, not asterisks,
              {"DMAX   2.85  0.0   9", " 2.850 0.000"},  // further numbers are not read
              {"DMAX  3.2 0.0", " 3.200 0.000"},
              {"DMAX 3.0", std::nullopt},                // one number cannot be read as two
              {"DMAX", std::nullopt},
              {"DMAX abc 1", std::nullopt},
              {"DMAX 1E70 1", std::nullopt},             // not a single-precision value
              {"DMAX -10 1", " -10.000 1.000"},
              {"DMAX1 2", " 1.000 2.000"}};             // from the fifth character on
  for (const auto& r : dmax) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(kp::dmax_shown(r.line), r.shown);
  }
  const struct {
    std::string line;
    std::optional<std::string> shown;
  } tol[] = {{"TOL  15", "  15.000"},   {"TOL 2.5 7", "   2.500"}, {"TOL ", std::nullopt}, {"TOL x", std::nullopt},
             {"TOL 1E70", std::nullopt}, {"TOL 123456", " 123456.000"}, {"TOL -1234.5", " -1234.500"}};
  for (const auto& r : tol) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(kp::tol_shown(r.line), r.shown);
  }
}

TEST_F(kelvaro_files, a_keyword_file_fills_the_job_by_its_first_four_letters) {
  write("ab12.zkf", structure +
                        "DISTANCE\n"
                        "restraints\n"
                        "bvparm  sr+2 o-2 2.118 0.37\n"
                        "BVPARM Ti+4  O-2 1.815 0.37\n"
                        "DMAX 3.1 11\n"
                        "TOL  12\n");
  kp::kelvaro_job j;
  std::string message;
  ASSERT_TRUE(kp::read_zkf_file(j, "ab12.zkf", message)) << message;
  EXPECT_EQ(j.job_title.str(), "Cubic test");
  EXPECT_EQ(j.cell_text.str(), "3.905(1) 3.905 3.905 90 90 90");
  EXPECT_EQ(j.spg_text.str(), "P m -3 m");
  ASSERT_EQ(j.n_atoms, 3);
  ASSERT_EQ(j.atom_lines.size(), 3u);
  EXPECT_EQ(j.atom_lines[0].str(), "Sr  Sr   0.5 0.5 0.5 0.50 1.0");
  EXPECT_EQ(j.atom_lines[2].str(), "O   O    0.5 0.0 0.0 0.60 3.0");
  EXPECT_TRUE(j.distance_flag);
  EXPECT_TRUE(j.restraints_flag);
  ASSERT_EQ(j.n_bvpar, 2);
  EXPECT_EQ(j.bvpar_lines[0].str(), "SR+2 O-2 2.118 0.37");  // upper-cased
  EXPECT_EQ(j.bvpar_lines[1].str(), "TI+4  O-2 1.815 0.37");
  EXPECT_EQ(j.dmax_text.str(), " 3.100 11.000");
  EXPECT_EQ(j.tol_text.str(), "  12.000");
  EXPECT_EQ(j.job_lines.nlines, 12);
}

TEST_F(kelvaro_files, keywords_are_taken_as_the_front_end_spells_them) {
  const struct {
    std::string extra;
    std::string title, tol, dmax;
    bool distance;
  } rows[] = {
      {"TITLE Spelt out\n", "Spelt out", "   20.00", "  3.200  0.000", false},
      {"TOLERANCE 5\n", "Cubic test", "   20.00", "  3.200  0.000", false},  // read as TOLE
      {"TOL 5\n", "Cubic test", "   5.000", "  3.200  0.000", false},
      {" DISTANCE\n", "Cubic test", "   20.00", "  3.200  0.000", false},   // indented: not seen
      {"Dist\n", "Cubic test", "   20.00", "  3.200  0.000", true},
      {"TITLxyz title\n", "yz title", "   20.00", "  3.200  0.000", false},  // from the sixth character
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.extra);
    // The title of the structure comes first; a later TITLE line replaces it.
    write("k.zkf", structure + r.extra);
    kp::kelvaro_job j;
    std::string message;
    ASSERT_TRUE(kp::read_zkf_file(j, "k.zkf", message)) << message;
    EXPECT_EQ(j.job_title.str(), r.title);
    EXPECT_EQ(j.tol_text.str(), r.tol);
    EXPECT_EQ(j.dmax_text.str(), r.dmax);
    EXPECT_EQ(j.distance_flag, r.distance);
  }
}

TEST_F(kelvaro_files, a_file_without_atoms_or_unreadable_is_refused_and_the_job_kept) {
  write("none.zkf", "Title  x\nCell 3 3 3 90 90 90\nSpgr P 1\n");
  write("empty.zkf", "");
  // An atom line cut short: refused, never one of the two atoms kept.
  write("cut.zkf", "Title  x\nCell 3 3 3 90 90 90\nSpgr P 1\nAtom Sr  Sr   0.5 0.5 0.5 0.50 1.0\nAtom Ti\nDMAX 3.1 11\n");
  fs::create_directories("folder.zkf");
  const struct {
    std::string file, message;
  } rows[] = {{"empty.zkf", "The file empty.zkf contains nothing"},
              {"folder.zkf", "folder.zkf is a folder, not a file"},
              {"missing.zkf", "The file missing.zkf does not exist"},
              {"none.zkf", kp::zero_atoms_text},
              {"cut.zkf", "Error reading parameters of atom:Ti (line 5)"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    kp::kelvaro_job j;
    j.job_title = "kept";
    j.n_atoms = 1;
    j.atom_lines.resize(1);
    std::string message;
    EXPECT_FALSE(kp::read_zkf_file(j, r.file, message));
    EXPECT_EQ(message, r.message);
    EXPECT_EQ(j.job_title.str(), "kept");
    EXPECT_EQ(j.n_atoms, 1);
  }
}

// The end of a file: its last atom line without a line end is a cut file
// only when it holds fewer than the seven items of an atom; a short atom
// line that the file ends after is the writer's choice.
TEST_F(kelvaro_files, a_last_atom_line_without_its_line_end_reads_only_when_whole) {
  const std::string head = "Title  x\nCell 3 3 3 90 90 90\nSpgr P 1\n";
  const struct {
    std::string text;
    bool reads;
  } rows[] = {
      {head + "Atom Sr  Sr   0.5 0.5 0.5 0.50 1.0", true},
      {head + "Atom Sr  Sr   0.5 0.5 0.5 0.50 1.0\n", true},
      {head + "Atom Sr  Sr   0.5 0.5 0.5\n", true},
      {head + "Atom Sr  Sr   0.5 0.5 0.5 0.50", false},
      {head + "Atom Sr  Sr   0.5 0.5 0.5 0.50 1.0\nAtom Ti  Ti   0.0 0.0 0.0", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    write("k.zkf", r.text);
    kp::kelvaro_job j;
    std::string message;
    EXPECT_EQ(kp::read_zkf_file(j, "k.zkf", message), r.reads) << message;
    if (!r.reads) EXPECT_EQ(message.rfind("The file k.zkf ends inside the atom line ", 0), 0u) << message;
  }
}

TEST_F(kelvaro_files, the_saved_file_holds_the_layout_and_ends_with_padded_limits) {
  kp::kelvaro_job j;
  kp::init_values(j);
  j.job_title = "Cubic test";
  j.cell_text = "3.905 3.905 3.905 90 90 90";
  j.spg_text = "P m -3 m";
  j.n_atoms = 2;
  j.atom_lines = {"Sr  Sr  0.5 0.5 0.5 0.5 1", "Ti  Ti  0 0 0 0.3 1"};
  j.distance_flag = true;
  j.restraints_flag = true;
  j.n_bvpar = 1;
  j.bvpar_lines = {"SR+2 O-2 2.118 0.37"};
  std::string message;
  ASSERT_TRUE(kp::save_zkf_file(j, "ab12.zkf", message)) << message;
  EXPECT_FALSE(fs::exists("ab12.zkf.tmp"));
  const auto l = lines_of(slurp("ab12.zkf"));
  const std::vector<std::string> head = {
      "Title Cubic test",
      "!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma",
      "Cell  3.905 3.905 3.905 90 90 90",
      "!     Space Group",
      "Spgr  P m -3 m",
      "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]",
      "Atom Sr  Sr  0.5 0.5 0.5 0.5 1",
      "Atom Ti  Ti  0 0 0 0.3 1",
      "!   Kelvaro instructions ",
      "DISTANCE ",
      "RESTRAINTS ",
      "BVPARM SR+2 O-2 2.118 0.37"};
  ASSERT_EQ(l.size(), head.size() + 2);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(l[i], head[i]) << i;
  EXPECT_EQ(l[12].size(), 135u);
  EXPECT_EQ(l[12].substr(0, 19), "DMAX   3.200  0.000");
  EXPECT_EQ(l[13].size(), 135u);
  EXPECT_EQ(l[13].substr(0, 13), "TOL     20.00");

  // The count at 0: no atom comment and no atom lines, whatever the array holds.
  j.n_atoms = 0;
  j.distance_flag = j.restraints_flag = false;
  j.n_bvpar = 0;
  const auto z = kp::zkf_lines(j);
  ASSERT_EQ(z.size(), 8u);
  EXPECT_EQ(z[5], "!   Kelvaro instructions ");
  EXPECT_EQ(z[6].substr(0, 5), "DMAX ");
}

TEST_F(kelvaro_files, a_saved_job_reads_back_the_same) {
  write("in.zkf", structure + "DISTANCE\nBVPARM Sr+2 O-2 2.118 0.37\nDMAX 2.9 100\nTOL  15\n");
  kp::kelvaro_job a, b;
  std::string message;
  ASSERT_TRUE(kp::read_zkf_file(a, "in.zkf", message)) << message;
  ASSERT_TRUE(kp::save_zkf_file(a, "out.zkf", message)) << message;
  ASSERT_TRUE(kp::read_zkf_file(b, "out.zkf", message)) << message;
  EXPECT_EQ(kp::zkf_lines(a), kp::zkf_lines(b));
}

// The numbers of a shown DMAX or TOL text, as the keyword file's reader takes them.
std::vector<float> numbers_of(const std::string& shown, std::size_t n) {
  std::vector<float> v(n);
  if (read_list_reals(shown, v) != list_status::ok) return {};
  return v;
}

// Extreme DMAX and TOL values (negative, wider than their fields, the largest
// single-precision value) written by Save are read back as the same numbers,
// and saving the job read back gives the same file.
TEST_F(kelvaro_files, dmax_and_tol_values_are_saved_so_that_they_read_back_equal) {
  const struct {
    std::string dmax, tol;
    std::vector<float> limits;
    float tolerance;
  } rows[] = {
      {"3.1 11", "12", {3.1f, 11.0f}, 12.0f},
      {"-120 -180", "-180", {-120.0f, -180.0f}, -180.0f},
      {"180.0 120", "100000", {180.0f, 120.0f}, 100000.0f},
      {"99999.999 -0.0005", "0.0004", {99999.999f, -0.0005f}, 0.0004f},
      {"3.4028235E38 -3.4028235E38", "3.4028235E38", {3.4028235e38f, -3.4028235e38f}, 3.4028235e38f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.dmax);
    write("in.zkf", structure + "DMAX " + r.dmax + "\nTOL  " + r.tol + "\n");
    kp::kelvaro_job a, b;
    std::string message;
    ASSERT_TRUE(kp::read_zkf_file(a, "in.zkf", message)) << message;
    ASSERT_TRUE(kp::save_zkf_file(a, "out.zkf", message)) << message;
    ASSERT_TRUE(kp::read_zkf_file(b, "out.zkf", message)) << message << slurp("out.zkf");
    for (const kp::kelvaro_job* j : {&a, &b}) {
      const std::vector<float> limits = numbers_of(j->dmax_text.str(), 2), tol = numbers_of(j->tol_text.str(), 1);
      ASSERT_EQ(limits.size(), 2u) << j->dmax_text.str();
      ASSERT_EQ(tol.size(), 1u) << j->tol_text.str();
      // Three decimals: the values are those with three decimals.
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(limits[k], r.limits[k], 0.0005 + 1e-7 * std::fabs(r.limits[k]));
      EXPECT_NEAR(tol[0], r.tolerance, 0.0005 + 1e-7 * std::fabs(r.tolerance));
    }
    EXPECT_EQ(numbers_of(a.dmax_text.str(), 2), numbers_of(b.dmax_text.str(), 2));
    EXPECT_EQ(kp::zkf_lines(a), kp::zkf_lines(b));
  }
}

// A DMAX or TOL line without its numbers is refused with the file and the
// line, never read as the defaults; the job keeps what it had.
TEST_F(kelvaro_files, a_dmax_or_tol_line_that_does_not_read_is_refused_with_its_line) {
  const struct {
    std::string extra, message;
  } rows[] = {
      {"DMAX 2.5\n", "The DMAX line (line 7 of k.zkf) cannot be read, two numbers are wanted: DMAX 2.5"},
      {"DMAX 3.10011.000\n", "The DMAX line (line 7 of k.zkf) cannot be read, two numbers are wanted: DMAX 3.10011.000"},
      {"DISTANCE\nDMAX x 1\n", "The DMAX line (line 8 of k.zkf) cannot be read, two numbers are wanted: DMAX x 1"},
      {"TOL  1E70\n", "The TOL line (line 7 of k.zkf) cannot be read, a number is wanted: TOL  1E70"},
      {"tol  abc\n", "The TOL line (line 7 of k.zkf) cannot be read, a number is wanted: tol  abc"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.extra);
    write("k.zkf", structure + r.extra);
    kp::kelvaro_job j;
    j.job_title = "kept";
    std::string message;
    EXPECT_FALSE(kp::read_zkf_file(j, "k.zkf", message));
    EXPECT_EQ(message, r.message);
    EXPECT_EQ(j.job_title.str(), "kept");
    EXPECT_EQ(j.n_atoms, 0);
    EXPECT_EQ(j.dmax_text.str(), "  3.200  0.000");
  }
}

TEST_F(kelvaro_files, a_save_that_cannot_be_written_leaves_the_old_file) {
  write("ab12.zkf", "old\n");
  kp::kelvaro_job j;
  std::string message;
  EXPECT_FALSE(kp::save_zkf_file(j, (dir / "no_such_folder" / "ab12.zkf").string(), message));
  EXPECT_NE(message.find("cannot be written (No such file or directory)"), std::string::npos) << message;
  // A folder in the way of the temporary.
  fs::create_directories("ab12.zkf.tmp/x");
  EXPECT_FALSE(kp::save_zkf_file(j, "ab12.zkf", message));
  EXPECT_EQ(slurp("ab12.zkf"), "old\n");
  // A folder of the job's name: the temporary is written but cannot replace it.
  fs::create_directories("job.zkf/x");
  message.clear();
  EXPECT_FALSE(kp::save_zkf_file(j, "job.zkf", message));
  EXPECT_EQ(message, "The file job.zkf cannot be written (Is a directory)");  // the system's reason
  EXPECT_FALSE(fs::exists("job.zkf.tmp"));
}

const char* const small_cif =
    "data_abc\n"
    "_cell_length_a 3.905(2)\n_cell_length_b 3.905\n_cell_length_c 3.905\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_symmetry_space_group_name_H-M 'P m -3 m'\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n_atom_site_occupancy\n"
    "Sr1 Sr 0.5 0.5 0.5 0.5 1\nTi1 Ti 0 0 0 0.3 1\nO1 O 0.5 0 0 0.6 1\n";

TEST_F(kelvaro_files, an_imported_cif_becomes_a_keyword_file_that_reads_back) {
  write("abc.cif", small_cif);
  kp::kelvaro_job j;
  std::string message;
  ASSERT_TRUE(kp::import_cif(j, "abc.cif", "abc.cif", "abc_zkf.zkf", message)) << message;
  EXPECT_FALSE(fs::exists("abc_zkf.zkf.tmp"));
  const auto l = lines_of(slurp("abc_zkf.zkf"));
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "Title   ZKF-file imported from CIF-file:abc.cif");
  EXPECT_EQ(l[1], "!  Automatically generated ZKF file (Write_ZKF)");
  EXPECT_EQ(l[l.size() - 2], "DISTANCE");
  EXPECT_EQ(l.back(), "DMAX   3.200  0.000");
  kp::kelvaro_job back;
  ASSERT_TRUE(kp::read_zkf_file(back, "abc_zkf.zkf", message)) << message;
  EXPECT_EQ(back.n_atoms, 3);
  EXPECT_EQ(back.job_title.str(), "ZKF-file imported from CIF-file:abc.cif");
  EXPECT_TRUE(back.distance_flag);
  EXPECT_EQ(back.dmax_text.str(), " 3.200 0.000");
  EXPECT_EQ(back.atoms(1).label.str(), "Sr1");
  EXPECT_NEAR(back.atoms(3).x(1), 0.5f, 1e-6f);
  EXPECT_NEAR(back.cell.cell_lengths(1), 3.905f, 1e-5f);
  EXPECT_EQ(back.spg.multiplicity, 48);
}

// Ions keep their charges: the species of the keyword file are the CIF's
// type symbols, the elements read from them.
TEST_F(kelvaro_files, an_imported_cif_keeps_the_charges_of_its_species) {
  std::string cif = small_cif;
  for (const auto& [from, to] : {std::pair{"Sr1 Sr ", "Sr1 Sr2+ "}, {"Ti1 Ti ", "Ti1 Ti4+ "}, {"O1 O ", "O1 O2- "}})
    cif.replace(cif.find(from), std::string(from).size(), to);
  write("ion.cif", cif);
  kp::kelvaro_job j;
  std::string message;
  ASSERT_TRUE(kp::import_cif(j, "ion.cif", "ion.cif", "ion_zkf.zkf", message)) << message;
  const std::string text = slurp("ion_zkf.zkf");
  for (const char* atom : {"Atom   Sr1    Sr2+", "Atom   Ti1    Ti4+", "Atom   O1     O2-"})
    EXPECT_NE(text.find(atom), std::string::npos) << atom << "\n" << text;
  kp::kelvaro_job back;
  ASSERT_TRUE(kp::read_zkf_file(back, "ion_zkf.zkf", message)) << message;
  ASSERT_EQ(back.n_atoms, 3);
  const char* elements[] = {"Sr", "Ti", "O"};
  const char* species[] = {"Sr2+", "Ti4+", "O2-"};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(back.atoms(i).chem_symbol.trimmed(), elements[i - 1]);
    EXPECT_EQ(back.atoms(i).scatt_symbol.trimmed(), species[i - 1]);
  }
}

TEST_F(kelvaro_files, a_cif_that_cannot_be_imported_writes_nothing) {
  write("noatoms.cif", "data_x\n_cell_length_a 3\n_cell_length_b 3\n_cell_length_c 3\n"
                       "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n");
  for (const char* cif : {"noatoms.cif", "missing.cif"}) {
    SCOPED_TRACE(cif);
    kp::kelvaro_job j;
    std::string message;
    EXPECT_FALSE(kp::import_cif(j, cif, cif, "out_zkf.zkf", message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(fs::exists("out_zkf.zkf"));
    EXPECT_FALSE(fs::exists("out_zkf.zkf.tmp"));
  }
}

// A CIF that reads with no atom, one whose reading fails after two atoms and
// a keyword file that cannot take the place of the one named: the import
// fails with its message, the job keeps what it held and no file is left
// beside the one named, nor a temporary.
TEST_F(kelvaro_files, a_failed_import_keeps_the_job_and_leaves_no_file) {
  const std::string cif = small_cif;
  // Dummy atoms only: read, none kept.
  const std::string empty = cif.substr(0, cif.find("Sr1 Sr") - 1) + "\n_atom_site_calc_flag\n" +
                            "Sr1 Sr 0.5 0.5 0.5 0.5 1 dum\nTi1 Ti 0 0 0 0.3 1 dum\n";
  // The atoms read, then no symmetry.
  std::string no_group = cif;
  no_group.erase(no_group.find("_symmetry_space_group_name_H-M"), std::string("_symmetry_space_group_name_H-M 'P m -3 m'\n").size());
  std::string late = cif;
  late.replace(late.find("O1 O 0.5 0 0"), 12, "O1 O 0.5 x 0");
  struct row {
    const char* name;
    std::string text, zkf, message;
  };
  fs::create_directories(dir / "taken.zkf" / "inside");
  const row rows[] = {
      {"no atom", empty, "out_zkf.zkf", kp::zero_atoms_text},
      {"fails after the atoms", no_group, "out_zkf.zkf", " => No Space Group/No Symmetry information in this file"},
      {"fails after two atoms", late, "out_zkf.zkf", " Line 19 of the CIF file in.cif: _atom_site_fract_y is not a number: x"},
      {"a folder in the keyword file's place", cif, "taken.zkf", "The file taken.zkf cannot be written"},
      {"a folder that does not exist", cif, "none/out_zkf.zkf", "The file none/out_zkf.zkf cannot be written"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write("in.cif", r.text);
    kp::kelvaro_job j;
    j.job_title = "kept";
    std::string message;
    EXPECT_FALSE(kp::import_cif(j, "in.cif", "in.cif", r.zkf, message));
    EXPECT_EQ(message, r.message);
    EXPECT_EQ(j.job_title.str(), "kept");
    EXPECT_EQ(j.atoms.natoms, 0);
    EXPECT_EQ(j.job_lines.nlines, 0);
    EXPECT_FALSE(fs::exists(r.zkf + ".tmp"));
    EXPECT_EQ(fs::is_regular_file(r.zkf), false);
  }
}

// The job takes what the import read: the cell, the group, the atoms (one
// is enough) and the keyword file's lines.
TEST_F(kelvaro_files, an_import_gives_the_job_its_structure) {
  std::string one = small_cif;
  one.erase(one.find("Ti1 Ti"));
  write("one.cif", one);
  kp::kelvaro_job j;
  std::string message;
  ASSERT_TRUE(kp::import_cif(j, "one.cif", "one.cif", "one_zkf.zkf", message)) << message;
  EXPECT_EQ(j.atoms.natoms, 1);
  EXPECT_EQ(j.atoms(1).label.str(), "Sr1");
  EXPECT_NEAR(j.cell.cell_lengths(1), 3.905f, 1e-5f);
  EXPECT_EQ(j.spg.multiplicity, 48);
  EXPECT_GT(j.job_lines.nlines, 0);
}

// A keyword file whose writing fails at its end (a file-size limit, as a
// full disk would): the import fails, the earlier file stays as it was and
// no temporary is left.
TEST_F(kelvaro_files, an_import_whose_writing_fails_keeps_the_earlier_file) {
  write("abc.cif", small_cif);
  write("abc_zkf.zkf", "the earlier file\n");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 64;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  kp::kelvaro_job j;
  std::string message;
  const bool ok = kp::import_cif(j, "abc.cif", "abc.cif", "abc_zkf.zkf", message);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "The file abc_zkf.zkf cannot be written");
  EXPECT_EQ(slurp("abc_zkf.zkf"), "the earlier file\n");
  EXPECT_FALSE(fs::exists("abc_zkf.zkf.tmp"));
  EXPECT_EQ(j.atoms.natoms, 0);
}

}  // namespace
