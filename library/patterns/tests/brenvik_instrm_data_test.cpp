// Tests of brenvik_instrm_data: data directories, orientation, the default
// instrument, the instrument description file and numor files.
#include "patterns/brenvik_instrm_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "base/units.h"
#include "numerics/math_3d.h"

namespace fs = std::filesystem;

namespace {

// SUITE_TEST_DIR comes from the build. The tests only read or copy these files; what they write
// goes below root.
const fs::path fixtures = fs::path(SUITE_TEST_DIR) / "data" / "instrument";

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// text is flushed and closed before the call returns.
void spit(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

// Relative names of files and folders alike, in sorted order, so that two snapshots of a tree
// compare with ==.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) names.insert(fs::relative(e.path(), root).string());
  return names;
}

// Largest absolute difference over the nine elements, for matrices that went through an inversion,
// a product or decimal text.
float max_diff(const mat3f& a, const mat3f& b) {
  float d = 0;
  for (std::size_t k = 0; k < 9; ++k) d = std::max(d, std::fabs(a.a[k] - b.a[k]));
  return d;
}

mat3f rows(std::array<float, 9> r) { return mat3f::from_rows(r); }

// Every test starts from the program-start state in a scratch data tree of its
// own, named by the environment variable Brenvik_data.
class Instrm : public ::testing::Test {
 protected:
  fs::path root;

  // The module keeps its state in globals that outlive a test, so they are put back by hand. A
  // global added to that state needs a line here too, or results come to depend on the order of
  // the tests.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name keep test programs that run side by side out of each other's
    // folders.
    root = fs::temp_directory_path() /
           ("brenvik_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root);
    setenv("Brenvik_data", root.c_str(), 1);
    data_root = "c:\\diffraction_Windows\\brenvikdata\\";
    instrm_directory.clear();
    instrm_directory_set = false;
    current_instrm_set = false;
    Current_Orient = crystal_orientation{};
    Current_Instrm = diffractometer{};
    instrm_error = false;
    instrm_message.clear();
  }
  // Runs also after a failed ASSERT, so neither the variable nor the folder outlives the test.
  void TearDown() override {
    unsetenv("Brenvik_data");
    fs::remove_all(root);
  }
  // Directory names are stored with a closing slash, and the expected texts are built from this
  // form.
  std::string root_text() const { return root.string() + "/"; }
};

}  // namespace

// ==== DIRECTORIES ====

TEST_F(Instrm, DataRootFromTheEnvironmentGetsOneSeparator) {
  // Without an argument the root comes from Brenvik_data, which SetUp gives no closing separator.
  set_brenvik_data_directory();
  EXPECT_FALSE(instrm_error) << instrm_message.str();
  EXPECT_EQ(data_root.str(), root_text());
  set_brenvik_data_directory(root_text());  // already ending with the separator
  EXPECT_EQ(data_root.str(), root_text());
  // A root given with Windows separators is the same folder.
  set_brenvik_data_directory(root.string() + "\\");
  EXPECT_FALSE(instrm_error);
}

TEST_F(Instrm, MissingOrBlankRoots) {
  // With the variable gone the built-in root stays in place, and the call reports that this folder
  // is absent.
  unsetenv("Brenvik_data");
  set_brenvik_data_directory();
  EXPECT_TRUE(instrm_error);
  EXPECT_EQ(data_root.str(), "c:\\diffraction_Windows\\brenvikdata\\");
  EXPECT_EQ(instrm_message.str(), "The Brenvik directory: 'c:\\diffraction_Windows\\brenvikdata\\' doesn't exist");
  // A blank variable leaves the root unchanged, whereas a blank argument is taken as given: the
  // root becomes blank and no error is raised.
  setenv("Brenvik_data", "   ", 1);
  set_brenvik_data_directory();
  EXPECT_EQ(data_root.str(), "c:\\diffraction_Windows\\brenvikdata\\");
  set_brenvik_data_directory("  ");
  EXPECT_TRUE(data_root.blank());
  EXPECT_FALSE(instrm_error);
}

TEST_F(Instrm, InstrumentDirectoryIsMarkedSetEvenWhenMissing) {
  set_brenvik_data_directory();
  // The folder d19 was not created: the call reports it and still records the directory as set.
  set_instrm_directory("d19");
  EXPECT_TRUE(instrm_error);
  EXPECT_TRUE(instrm_directory_set);
  EXPECT_EQ(instrm_message.str(), "The INSTRM directory: '" + root_text() + "d19/' doesn't exist");
  // A later successful call clears the stale error.
  fs::create_directories(root / "J2");
  set_instrm_directory("J2");
  EXPECT_FALSE(instrm_error);
  EXPECT_EQ(instrm_directory.str(), root_text() + "J2/");
}

// ==== ORIENTATION AND DEFAULT INSTRUMENT ====

TEST_F(Instrm, OrientationWithAndWithoutSetting) {
  const mat3f ub = rows({0.1f, 0.02f, 0, -0.01f, 0.2f, 0.03f, 0, 0.01f, 0.15f});
  const mat3f s = rows({0, 1, 0, -1, 0, 0, 0, 0, 1});
  set_current_orient(1.2f, ub, &s);
  EXPECT_FALSE(instrm_error);
  EXPECT_EQ(Current_Orient.wave, 1.2f);
  // The setting multiplies from the left: row 1 of the stored matrix is row 2 of ub, (-0.01, 0.2,
  // 0.03). The inverse belongs to this product, not to ub alone.
  EXPECT_EQ(Current_Orient.ub, s * ub);
  EXPECT_EQ(Current_Orient.conv, s);
  EXPECT_LT(max_diff(Current_Orient.ubinv * Current_Orient.ub, mat3f::identity()), 1e-5f);
  // Leaving the setting out resets conv to the identity; the one from the call before is not
  // carried over.
  set_current_orient(0.9f, ub);
  EXPECT_EQ(Current_Orient.conv, mat3f::identity());
  EXPECT_EQ(Current_Orient.ub, ub);
}

TEST_F(Instrm, SingularOrientationLeavesEverythingConsistent) {
  const mat3f good = rows({0.2f, 0, 0, 0, 0.2f, 0, 0, 0, 0.2f});
  set_current_orient(1.0f, good);
  const crystal_orientation before = Current_Orient;
  // det = 0.5E-5 is refused, 2.0E-5 accepted.
  const mat3f s = rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
  const mat3f small = rows({0.5e-5f, 0, 0, 0, 1, 0, 0, 0, 1});
  // The refused call brings another wavelength, matrix and setting, so storing just one of them
  // would show in the comparisons with before.
  set_current_orient(2.0f, small, &s);
  EXPECT_TRUE(instrm_error);
  EXPECT_EQ(instrm_message.str(), "Singular UB or Setting Matrix");
  EXPECT_EQ(Current_Orient.wave, before.wave);
  EXPECT_EQ(Current_Orient.ub, before.ub);
  EXPECT_EQ(Current_Orient.conv, before.conv);  // the setting of the refused call is not kept
  set_current_orient(2.0f, rows({2.0e-5f, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_FALSE(instrm_error);
  EXPECT_EQ(Current_Orient.wave, 2.0f);
}

TEST_F(Instrm, DefaultInstrument) {
  set_instrm_directory("missing");  // leaves an error behind
  ASSERT_TRUE(instrm_error);
  set_default_instrument();
  EXPECT_FALSE(instrm_error);
  EXPECT_TRUE(current_instrm_set);
  const diffractometer& d = Current_Instrm;
  EXPECT_EQ(d.name.str(), "4C-Diff");
  EXPECT_EQ(d.info.str(), "Default 4-cercles diffractrometer");
  // Code 2 selects the branch of calang with chi = 180 - c, and the chi limit of 202 checked below
  // lets that function return angles beyond 180.
  EXPECT_EQ(d.igeom, 2);
  EXPECT_EQ(d.ipsd, 2);
  EXPECT_EQ(d.num_ang, 4);
  EXPECT_EQ(d.ang_names[2].str(), "Chi");
  EXPECT_EQ(d.ang_limits[2][1], 202.0f);
  EXPECT_EQ(d.alphas.rows, 32);
  EXPECT_EQ(d.alphas.cols, 32);
  for (float a : d.alphas.a) ASSERT_EQ(a, 1.0f);
  EXPECT_EQ(Current_Orient.wave, 0.71f);
  EXPECT_EQ(Current_Orient.ub(1, 3), -0.1588914f);
  EXPECT_EQ(Current_Orient.ub(3, 2), -0.0642365f);
  EXPECT_LT(max_diff(Current_Orient.ubinv * Current_Orient.ub, mat3f::identity()), 1e-5f);
}

// ==== INSTRUMENT DESCRIPTION FILE ====

TEST_F(Instrm, ReadsTheFixture) {
  read_current_instrm((fixtures / "test_4circle.geom").string());
  ASSERT_FALSE(instrm_error) << instrm_message.str();
  const diffractometer& d = Current_Instrm;
  EXPECT_EQ(d.info.str(), "Test four-circle, rotated setting, 4 x 3 detector");
  EXPECT_EQ(d.name.str(), "D9-test");
  EXPECT_EQ(d.igeom, 1);
  EXPECT_EQ(d.geom.str(), "Eulerian bisect");  // cut to 15
  EXPECT_EQ(d.det_type.str(), "Cylindrical ipsd 1");
  EXPECT_EQ(d.ipsd, 1);
  EXPECT_EQ(d.dist_samp_detr, 350.5f);
  EXPECT_EQ(d.horiz_size, 40.0f);
  EXPECT_EQ(d.vert_size, 30.0f);
  // The 4 by 3 detector is not square, so swapped axes would show here and in the shape of alphas.
  EXPECT_EQ(d.np_horiz, 4);
  EXPECT_EQ(d.np_vert, 3);
  EXPECT_EQ(d.anode_gap, 2.5f);
  EXPECT_EQ(d.cathode_gap, 3.5f);
  EXPECT_EQ(d.num_ang, 3);
  EXPECT_EQ(d.ang_names[1].str(), "Omega");
  EXPECT_EQ(d.ang_limits[1][0], -60.0f);
  EXPECT_EQ(d.ang_offsets[0], 0.125f);
  EXPECT_EQ(d.num_disp, 1);
  EXPECT_EQ(d.disp_names[0].str(), "Height");
  EXPECT_EQ(d.disp_offsets[0], 0.25f);
  EXPECT_EQ(d.det_offsets, (vec3f{{0.5f, -1.0f, 2.0f}}));
  EXPECT_EQ(d.e2, (vec3f{{-1, 0, 0}}));
  // Line j is detector row j; value k its horizontal pixel k.
  ASSERT_EQ(d.alphas.rows, 4);
  ASSERT_EQ(d.alphas.cols, 3);
  // The first index is the horizontal pixel, so (4,1) is the last value of the first line and
  // (1,3) the first value of the third.
  EXPECT_EQ(d.alphas(4, 1), 1.3f);
  EXPECT_EQ(d.alphas(1, 3), 3.0f);
  EXPECT_EQ(d.alphas(2, 2), 2.1f);
  // The file holds the matrix before the setting is applied and the reader stores s * ub. With
  // this s, the new row 1 is row 2 negated and the new row 2 is the old row 1.
  const mat3f s = rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
  const mat3f ub = rows({0.1234567f, -0.0123456f, 0.0345678f, -0.0456789f, 0.1567890f, 0.0056789f, 0.0067890f,
                         -0.0078901f, 0.0989012f});
  EXPECT_EQ(Current_Orient.wave, 0.8405f);
  EXPECT_EQ(Current_Orient.conv, s);
  EXPECT_LT(max_diff(Current_Orient.ub, s * ub), 1e-7f);
  EXPECT_TRUE(current_instrm_set);
}

TEST_F(Instrm, FileFormRoundTrips) {
  // The fixture (rotated setting, non-square detector) and the default
  // instrument (32 efficiencies per line, 256 characters) both read back.
  for (int which = 0; which < 2; ++which) {
    if (which == 0)
      read_current_instrm((fixtures / "test_4circle.geom").string());
    else
      set_default_instrument();
    ASSERT_FALSE(instrm_error) << instrm_message.str();
    const diffractometer first = Current_Instrm;
    const crystal_orientation orient = Current_Orient;
    const fs::path file = root / "written.geom";
    ASSERT_TRUE(unit_open(20, file.string(), unit_mode::write));
    // With a unit and true the writer gives the keyword form that the reader takes; without
    // arguments it gives the listing tested further down.
    write_current_instrm_data(20, true);
    unit_close(20);
    const std::string written = slurp(file);
    if (which == 1) {  // efficiency lines of 32 values: 256 characters
      std::string ones;
      for (int k = 0; k < 32; ++k) ones += "  1.0000";
      EXPECT_NE(written.find("DET_ALPHAS\n" + ones + "\n"), std::string::npos);
    }

    // Cleared so that a keyword left out of the written file cannot pass on values still in
    // memory.
    Current_Instrm = diffractometer{};
    Current_Orient = crystal_orientation{};
    read_current_instrm(file.string());
    ASSERT_FALSE(instrm_error) << which << ": " << instrm_message.str();
    const diffractometer& d = Current_Instrm;
    EXPECT_EQ(d.info, first.info);
    EXPECT_EQ(d.name, first.name);
    EXPECT_EQ(d.geom, first.geom) << which;
    EXPECT_EQ(d.igeom, first.igeom);
    EXPECT_EQ(d.ipsd, first.ipsd);
    EXPECT_EQ(d.dist_samp_detr, first.dist_samp_detr);
    EXPECT_EQ(d.np_horiz, first.np_horiz);
    EXPECT_EQ(d.np_vert, first.np_vert);
    EXPECT_EQ(d.anode_gap, first.anode_gap);
    EXPECT_EQ(d.cathode_gap, first.cathode_gap);
    EXPECT_EQ(d.num_ang, first.num_ang);
    EXPECT_EQ(d.num_disp, first.num_disp);
    for (std::size_t i = 0; i < 15; ++i) {
      EXPECT_EQ(d.ang_names[i], first.ang_names[i]);
      EXPECT_EQ(d.ang_limits[i], first.ang_limits[i]);
    }
    EXPECT_EQ(d.disp_limits, first.disp_limits);
    EXPECT_EQ(d.det_offsets, first.det_offsets);
    EXPECT_EQ(d.e1, first.e1);
    EXPECT_EQ(d.e2, first.e2);
    EXPECT_EQ(d.e3, first.e3);
    EXPECT_EQ(d.alphas.rows, first.alphas.rows);
    EXPECT_EQ(d.alphas.a, first.alphas.a);
    // Decimal text loses digits: the bound is half a unit of the fifth decimal. The setting must
    // return exactly, and the matrix must be written without it, or reading would apply it twice.
    EXPECT_NEAR(Current_Orient.wave, orient.wave, 5e-6f);
    EXPECT_LT(max_diff(Current_Orient.ub, orient.ub), 2e-7f) << which;
    EXPECT_EQ(Current_Orient.conv, orient.conv);
    // Writing what was read gives the same file again.
    ASSERT_TRUE(unit_open(20, file.string(), unit_mode::write));
    write_current_instrm_data(20, true);
    unit_close(20);
    EXPECT_EQ(slurp(file), written) << which;
  }
}

TEST_F(Instrm, ReaderFailures) {
  // One motor of each kind, so that the two limit cases fail on their motor lines and not on a
  // missing count.
  const std::string head = "NUM_ANG 1\nNUM_DISP 1\n";
  // Each body lacks a value or has a word where a number belongs. The DET_ALPHAS case has 4
  // horizontal pixels, and its second line holds only 3 values. tail is the message text after the
  // file name.
  const struct {
    std::string body, tail;
  } cases[] = {
      {"DET_TYPE Flat_rect ipsd\n", ", reading the type of detector (ipsd)"},
      {"DIST_DET far\n", ", reading the distance sample-detector"},
      {"WAVE x\n", ", reading the wavelength"},
      {"DIM_XY 64 64 32\n", ", reading the dimensions of the detector (DIM_XY)"},
      {"GAPS_DET 2\n", ", reading the gaps between anodes and between cathodes"},
      {"UBMAT\n1 0 0\n0 1\n0 0 1\n", ", reading the UB-matrix"},
      {"SETTING 1 0 0 0 1 0 0 0\n", ", reading the setting vectors"},
      {"ANG_LIMITS\n  Omega 1 2\n", ", reading the angular limits"},
      {"DISP_LIMITS\n", ", reading the displacement limits"},
      {"DET_OFF 1 2\n", ", reading the detector offsets"},
      {"DIM_XY 8 6 4 3\nDET_ALPHAS\n1 1 1 1\n1 1 1\n1 1 1 1\n", ", reading the efficiency of 2D-detector"},
      {"GEOM High-Ch\n", ", reading the geometry code (GEOM)"},
  };
  const fs::path file = root / "bad.geom";
  for (const auto& c : cases) {
    spit(file, head + c.body);
    read_current_instrm(file.string());
    EXPECT_TRUE(instrm_error) << c.body;
    EXPECT_EQ(instrm_message.str(), "Error in file: " + file.string() + c.tail) << c.body;
    // Still false from SetUp: a failed reading does not mark the instrument as set.
    EXPECT_FALSE(current_instrm_set);
  }
  // These bodies go without head, so the count is absent, zero or one above the limit of 15
  // angular and 10 displacement motors.
  const struct {
    std::string body, tail;
  } counts[] = {
      {"ANG_LIMITS\n", ", Number of angular motors missing!"},
      {"NUM_ANG 0\nANG_LIMITS\n", ", Number of angular motors missing!"},
      {"DISP_LIMITS\n", ", Number of displacement motors missing!"},
      {"NUM_ANG 16\n", ", Number of angular motors above 15!"},
      {"NUM_DISP 11\n", ", Number of displacement motors above 10!"},
  };
  for (const auto& c : counts) {
    spit(file, c.body);
    read_current_instrm(file.string());
    EXPECT_EQ(instrm_message.str(), "Error in file: " + file.string() + c.tail) << c.body;
  }
  read_current_instrm((root / "none.geom").string());
  EXPECT_EQ(instrm_message.str(), "Error opening the file: " + (root / "none.geom").string());
  // A negative count reads no motor line; the next line is a keyword again.
  spit(file, "NUM_ANG -1\nANG_LIMITS\nDIST_DET 100\n");
  // No orientation exists in this test, which is an error of its own, so only the distance is
  // checked.
  read_current_instrm(file.string());
  EXPECT_EQ(Current_Instrm.dist_samp_detr, 100.0f);
}

TEST_F(Instrm, DetectorTypeCode) {
  // The number after the first ipsd counts and a later one is ignored; without the word the code
  // is 2, the flat plate of j47amd.
  const struct {
    std::string value;
    int ipsd;
  } cases[] = {{"Flat_rect ipsd 3", 3}, {"Flat_rect", 2}, {"Banana ipsd 1 (ipsd 2 ignored)", 1}};
  const fs::path file = root / "t.geom";
  for (const auto& c : cases) {
    // The UBMAT block is needed here: with no orientation at all the reader reports an error.
    spit(file, "DET_TYPE " + c.value + "\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n");
    read_current_instrm(file.string());
    EXPECT_FALSE(instrm_error) << instrm_message.str();
    // The text is kept to 30 characters. The longest case has exactly 30, so substr cuts nothing
    // here.
    EXPECT_EQ(Current_Instrm.det_type.str(), c.value.substr(0, 30));
    EXPECT_EQ(Current_Instrm.ipsd, c.ipsd);
  }
}

TEST_F(Instrm, FileWithoutOrientationKeepsTheCurrentOne) {
  const fs::path file = root / "no_ub.geom";
  spit(file, "! no matrix\n\n# and blanks\nNAME D19\n");
  read_current_instrm(file.string());
  EXPECT_TRUE(instrm_error);  // no orientation was ever set
  EXPECT_EQ(instrm_message.str(), "Singular UB or Setting Matrix");
  // The instrument part is accepted all the same, so the flag is true next to the error.
  EXPECT_TRUE(current_instrm_set);
  EXPECT_EQ(Current_Instrm.alphas.rows, 32);
  for (float a : Current_Instrm.alphas.a) ASSERT_EQ(a, 1.0f);

  // Values of an earlier file do not come back: the orientation set since then stays.
  read_current_instrm((fixtures / "test_4circle.geom").string());
  const mat3f other = rows({0.3f, 0, 0, 0, 0.3f, 0, 0, 0, 0.3f});
  // Differs from the matrix and wavelength of the fixture, so the next reading shows which of the
  // two it keeps.
  set_current_orient(1.5f, other);
  read_current_instrm(file.string());
  EXPECT_FALSE(instrm_error) << instrm_message.str();
  EXPECT_EQ(Current_Orient.wave, 1.5f);
  EXPECT_EQ(Current_Orient.ub, other);
  // A matrix without WAVE keeps the current wavelength.
  spit(file, "UBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n");
  read_current_instrm(file.string());
  EXPECT_EQ(Current_Orient.wave, 1.5f);
  EXPECT_EQ(Current_Orient.ub(1, 1), 0.1f);
}

TEST_F(Instrm, Listing) {
  set_default_instrument();
  std::string out;
  unit_capture_stdout(&out);
  write_current_instrm_data();
  unit_capture_stdout(nullptr);
  // Column positions are part of the check: each entry is matched with its spaces and its line
  // end.
  const char* lines[] = {
      " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---\n",
      "        NAME: 4C-Diff   \n",
      "  DIST_SDETR:  488.000 mm  \n",
      "  HORIZ_PXEL:    32\n",
      "         2Theta          2.000  130.000    0.000\n",
      "  DET_OFFSET:     0.00    0.00    0.00\n",
      "   e1_COMPNT:    1.000   0.000   0.000\n",
      "   e2_COMPNT:    0.000   1.000   0.000\n",
      "   e3_COMPNT:    0.000   0.000   1.000\n",
      "  WAVELENGTH:  0.7100 angstroms\n",
  };
  for (const char* l : lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
  EXPECT_EQ(out.find("NUMBER_DISP"), std::string::npos);
}

TEST_F(Instrm, UpdateRewritesWaveAndMatrixOnly) {
  const fs::path file = root / "inst.geom";
  std::string text = slurp(fixtures / "test_4circle.geom");
  text += "INFO " + std::string(150, 'x') + "\n";  // a line longer than 120 characters stays whole
  spit(file, text);
  // SetUp left no instrument, so the call is refused and the file stays as it is, as the backup
  // checked below confirms.
  update_current_instrm_ub(file.string(), mat3f::identity(), 1.0f);
  EXPECT_EQ(instrm_message.str(), " Current Instrument not set! (call subroutine: Read_Current_Instrm)");

  read_current_instrm(file.string());
  const mat3f ub = rows({0.11f, 0.01f, 0, 0, 0.12f, -0.02f, 0.03f, 0, 0.13f});
  update_current_instrm_ub(file.string(), ub, 1.2345f);
  ASSERT_FALSE(instrm_error) << instrm_message.str();
  // The backup holds the text from before the update, byte for byte.
  EXPECT_EQ(slurp(file.string() + ".bak"), text);
  const std::string now = slurp(file);
  // Five decimals for the wavelength and seven for the matrix. The rows in the file are those of
  // ub itself, without the setting.
  EXPECT_NE(now.find("\nWAVE    1.23450\n"), std::string::npos) << now;
  EXPECT_NE(now.find("\nUBMAT\n   0.1100000   0.0100000   0.0000000\n   0.0000000   0.1200000  -0.0200000\n"),
            std::string::npos);
  EXPECT_NE(now.find(std::string(150, 'x') + "\n"), std::string::npos);
  // Same setting as in the fixture. Memory holds s * ub, whose first row is (0, -0.12, 0.02),
  // while the file has the plain rows.
  const mat3f s = rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_LT(max_diff(Current_Orient.ub, s * ub), 1e-7f);
  // Reading the updated file gives the same orientation.
  Current_Orient = crystal_orientation{};
  read_current_instrm(file.string());
  EXPECT_LT(max_diff(Current_Orient.ub, s * ub), 1e-7f);
  EXPECT_EQ(Current_Orient.wave, 1.2345f);

  // A file without a UBMAT block is refused and left unchanged.
  const fs::path bare = root / "bare.geom";
  spit(bare, "WAVE 1.0\nNAME x\n");
  // WAVE stands first in this file, so its unchanged value shows that the refusal leaves no
  // half-made update behind.
  update_current_instrm_ub(bare.string(), ub, 1.5f);
  EXPECT_EQ(instrm_message.str(), "Error in file: " + bare.string() + ", reading the UB-matrix");
  EXPECT_EQ(slurp(bare), "WAVE 1.0\nNAME x\n");
  update_current_instrm_ub((root / "none.geom").string(), ub, 1.5f);
  EXPECT_EQ(instrm_message.str(), "Error opening the file: " + (root / "none.geom").string() + " => ZERO lines found!");
}

// ==== NUMOR FILES ====

TEST_F(Instrm, NumorPaths) {
  set_brenvik_data_directory();
  // Set directly, since numor_path only builds a name: the folder x does not exist.
  instrm_directory = root_text() + "x/";
  const std::string dir = root_text() + "x/";
  // j2 and j47 keep their runs in subfolders by ten thousands, 12345 / 10000 = 1 giving j47_1; j31
  // and j8 use the directory itself. File names have six digits. An empty path is a refusal:
  // 100000 would need a group 10, 1000000 a seventh digit, and d19 is not known.
  const struct {
    int numor;
    const char* instrument;
    std::string path;
  } cases[] = {{4521, "j2", dir + "j2_0/004521"},  {12345, "j47", dir + "j47_1/012345"},
               {4521, "j31", dir + "004521"},      {4521, "j8", dir + "004521"},
               {99999, "j2", dir + "j2_9/099999"}, {100000, "j2", ""},
               {1000000, "j31", ""},               {-1, "j31", ""},
               {5, "d19", ""}};
  for (const auto& c : cases) EXPECT_EQ(numor_path(c.numor, c.instrument), c.path) << c.numor << c.instrument;
}

namespace {
// Shared by the plain and the compressed test, so both must give the same run.
void expect_fixture_run(const sxtal_numor& n) {
  EXPECT_EQ(n.numor, 4521);
  EXPECT_EQ(n.header.str(), "D9 test crystal 4521 header txt");
  EXPECT_EQ(n.title.str(), "Title of run 4521 for testing ok");
  EXPECT_EQ(n.scantype.str(), "omega");
  EXPECT_EQ(n.principal_angle, 2);
  EXPECT_EQ(n.calc_angle_type, 1);
  EXPECT_EQ(n.nangles, 2);
  EXPECT_EQ(n.nframes, 2);
  EXPECT_EQ(n.npix, 12);
  EXPECT_EQ(n.icontrol, (std::array<int, 7>{101, 102, 103, 104, 105, 106, 107}));
  EXPECT_EQ(n.hmin, (vec3f{{1, 2, 3}}));
  // The order is the one get_z1_from_pixel reads: phi, chi, omega, gamma. 30.125 is the omega that
  // the listing prints.
  EXPECT_EQ(n.angles, (std::array<float, 5>{10.5f, 20.25f, 30.125f, 60.25f, 0}));
  EXPECT_EQ(n.ub(1, 2), 0.01f);
  EXPECT_EQ(n.ub(2, 1), -0.03f);
  EXPECT_EQ(n.ub(3, 3), 0.3f);
  EXPECT_EQ(n.wave, 1.1f);
  EXPECT_EQ(n.hmax, (vec3f{{4, 5, 6}}));
  EXPECT_EQ(n.dh(3), 0.3f);
  EXPECT_EQ(n.scans, (vec3f{{1.5f, 0.05f, 3.0f}}));
  EXPECT_EQ(n.preset, 10000.0f);
  EXPECT_EQ(n.cpl_fact, 1.25f);
  EXPECT_EQ(n.conditions[2], 292.5f);
  // One column per frame and 5 rows, whatever further values the file has for a frame.
  ASSERT_EQ(n.tmc_ang.rows, 5);
  ASSERT_EQ(n.tmc_ang.cols, 2);
  EXPECT_EQ(n.tmc_ang(2, 1), 5000.0f);
  EXPECT_EQ(n.tmc_ang(3, 2), 456.0f);
  EXPECT_FLOAT_EQ(n.tmc_ang(4, 1), 30.125f);  // thousandths
  EXPECT_FLOAT_EQ(n.tmc_ang(5, 2), 60.25f);   // the sixth value of frame 2 has no row
  ASSERT_EQ(n.counts.rows, 12);
  // The counts run on from 1 to 24 over the two frames, so a reading that starts one value early
  // or late shows at once.
  for (int k = 1; k <= 12; ++k) {
    EXPECT_EQ(n.counts(k, 1), static_cast<float>(k));
    EXPECT_EQ(n.counts(k, 2), static_cast<float>(12 + k));  // the 13th count is not stored
  }
}
}  // namespace

TEST_F(Instrm, ReadsAPlainRun) {
  // 4521 / 10000 = 0 selects the subfolder j2_0.
  fs::create_directories(root / "j2" / "j2_0");
  fs::copy_file(fixtures / "004521", root / "j2" / "j2_0" / "004521");
  set_brenvik_data_directory();
  sxtal_numor n;
  read_sxtal_numor(4521, "  J2", n);  // upper case and leading blanks as the plotter passes them
  ASSERT_FALSE(instrm_error) << instrm_message.str();
  // No directory was set beforehand: the reader has set it from the instrument name.
  EXPECT_TRUE(instrm_directory_set);
  expect_fixture_run(n);
}

TEST_F(Instrm, ReadsACompressedRunWithoutWritingTheTree) {
  fs::create_directories(root / "j2" / "j2_0");
  fs::copy_file(fixtures / "004521.Z", root / "j2" / "j2_0" / "004521.Z");
  // Only the compressed file is present. Comparing the tree after the reading shows that no
  // expanded copy is left beside it.
  const auto before = tree(root);
  const std::string packed = slurp(root / "j2" / "j2_0" / "004521.Z");
  set_brenvik_data_directory();
  sxtal_numor n;
  read_sxtal_numor(4521, "j2", n);
  ASSERT_FALSE(instrm_error) << instrm_message.str();
  expect_fixture_run(n);
  EXPECT_EQ(tree(root), before);
  EXPECT_EQ(slurp(root / "j2" / "j2_0" / "004521.Z"), packed);

  // A damaged copy is reported as such.
  std::string broken = packed.substr(0, 40) + std::string(20, '\xff');
  // The first 40 bytes are genuine, so the header is accepted and the damage lies in the codes
  // behind it.
  spit(root / "j2" / "j2_0" / "004522.Z", broken);
  read_sxtal_numor(4522, "j2", n);
  EXPECT_TRUE(instrm_error);
  // rfind from position 0 is a prefix test: the reason after the comma is left open.
  EXPECT_EQ(instrm_message.str().rfind("Error expanding the file: " + root_text() + "j2/j2_0/004522.Z, ", 0), 0u)
      << instrm_message.str();
}

TEST_F(Instrm, RunFailures) {
  fs::create_directories(root / "j8");
  fs::copy_file(fixtures / "004521", root / "j8" / "004521");
  const std::string full = slurp(fixtures / "004521");
  set_brenvik_data_directory();
  sxtal_numor n;
  // numor_path gives a name for j8 and the file is there, yet the reader does not take this
  // instrument.
  read_sxtal_numor(4521, "j8", n);
  EXPECT_EQ(instrm_message.str(), "Error in file: " + root_text() + "j8/004521, Incorrect Instrument name: j8");

  // From here on every instrument reads the directory set first (here j8).
  read_sxtal_numor(77, "j31", n);
  EXPECT_EQ(instrm_message.str(), "The file: " + root_text() + "j8/000077, doesn't exist!");
  read_sxtal_numor(5, "d19", n);
  EXPECT_EQ(instrm_message.str(), "Incorrect Instrument name: d19");
  read_sxtal_numor(123456, "j2", n);
  EXPECT_EQ(instrm_message.str(), "Numor 123456 out of range for instrument: j2");

  // Cut files: in the frames, in the real block, in the integer block.
  const auto cut_after_lines = [&](int k) {
    std::size_t at = 0;
    // Moves past the k-th line end. The file must have at least k lines, since a failed find would
    // send the offset back to 0.
    for (int i = 0; i < k; ++i) at = full.find('\n', at) + 1;
    return full.substr(0, at);
  };
  // The file has the integer block, then the real block, then the frames. A cut after 18 lines
  // therefore ends in the integers, one after 38 in the reals and one after 62 in the second
  // frame.
  const struct {
    int lines;
    std::string tail;
  } cases[] = {{62, ", reading counts at frame #   2"},
               {50, ", reading counts at frame #   1"},
               {38, ", reading real control values"},
               {18, ", reading integer control values"}};
  for (const auto& c : cases) {
    // The same numor is rewritten for each cut; j31 reads it from the j8 folder set above.
    spit(root / "j8" / "000100", cut_after_lines(c.lines));
    read_sxtal_numor(100, "j31", n);
    EXPECT_EQ(instrm_message.str(), "Error in file: " + root_text() + "j8/000100" + c.tail) << c.lines;
  }
}

TEST_F(Instrm, RunListing) {
  // The listing takes the name 4C-Diff from the current instrument, although the run is read as
  // j31.
  set_default_instrument();
  fs::create_directories(root / "j31");
  fs::copy_file(fixtures / "004521", root / "j31" / "004521");
  set_brenvik_data_directory();
  sxtal_numor n;
  read_sxtal_numor(4521, "j31", n);
  ASSERT_FALSE(instrm_error) << instrm_message.str();
  std::string out;
  unit_capture_stdout(&out);
  write_sxtal_numor(n);
  unit_capture_stdout(nullptr);
  // In the profile the last number is the sum of the counts of the frame: 1 + ... + 12 = 78 and 13
  // + ... + 24 = 222. The number before it is row 3 of tmc_ang, and the angles are rounded, 30.125
  // to 30.13.
  const char* lines[] = {
      " ---  Information about the NUMOR:   4521 of instrument 4C-Diff   \n",
      "      SCAN_TYPE: omega   \n",
      "      HKL(Min.):    1.000   2.000   3.000\n",
      "    ANGLE_OMEGA:         30.125 deg \n",
      "     SCAN_STEP :          0.050 deg \n",
      "    Temp-SAMPLE:        292.500 Kelvin\n",
      "    0.1000000   0.0100000   0.0200000\n",
      "  Number of pixels:     12\n",
      "  Profile with all counts in detector: \n        1.00     5000.00       30.13       60.25     123      78\n",
      "        2.00     5001.00       30.23       60.25     456     222\n",
  };
  for (const char* l : lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;

  // A run without frames must end with the profile heading and print no row below it.
  sxtal_numor empty;
  out.clear();
  unit_capture_stdout(&out);
  write_sxtal_numor(empty);
  unit_capture_stdout(nullptr);
  const std::string tail = "  Profile with all counts in detector: \n";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(Instrm, SingleFrameLayouts) {
  set_default_instrument();
  Current_Instrm.np_horiz = 4;
  Current_Instrm.np_vert = 3;
  Current_Instrm.alphas = matrix<float>(4, 3, 2.0f);
  std::vector<sxtal_numor> runs;
  allocate_sxtal_numors(1, 12, 5, 2, runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].counts.rows, 12);
  EXPECT_EQ(runs[0].tmc_ang.rows, 5);
  sxtal_numor& n = runs[0];
  // Only frame 2 is filled, so taking the other frame would show.
  for (int k = 1; k <= 12; ++k) n.counts(k, 2) = static_cast<float>(k);
  // Count k lands on pixel (i,j) of a 4 by 3 image. The three probes fit k = i + 4(j - 1) for
  // layouts 1 and 2, j + 3(4 - i) for layout 3 and 13 - i - 4(j - 1) for layout 4; pixel (4,1) is
  // then 4, 1 and 9.
  const struct {
    int layout;
    float at11, at41, at13;  // image(1,1), image(4,1), image(1,3)
  } cases[] = {{1, 1, 4, 9}, {2, 1, 4, 9}, {3, 10, 1, 12}, {4, 12, 9, 4}};
  for (const auto& c : cases) {
    // -1 marks pixels that were not written. No efficiency flag is passed here, so the alphas of 2
    // have no effect and layout 1 gives 1 at (1,1), not 2.
    matrix<float> img(4, 3, -1.0f);
    get_single_frame_2d(2, c.layout, n, img.view());
    EXPECT_EQ(img(1, 1), c.at11) << c.layout;
    EXPECT_EQ(img(4, 1), c.at41) << c.layout;
    EXPECT_EQ(img(1, 3), c.at13) << c.layout;
  }
  matrix<float> img(4, 3, -1.0f);
  // Layout 5 copies no count, so the flag multiplies what is already in the image: -1 * 2 = -2.
  get_single_frame_2d(2, 5, n, img.view(), true);  // no layout: only the efficiency product
  for (float v : img.a) EXPECT_EQ(v, -2.0f);
  // The run has 2 frames; asking for the third leaves the image as it was, still at -2.
  get_single_frame_2d(3, 1, n, img.view());  // no such frame
  for (float v : img.a) EXPECT_EQ(v, -2.0f);
  // Asking for no runs empties the vector of the earlier one.
  allocate_sxtal_numors(0, 12, 5, 2, runs);
  EXPECT_TRUE(runs.empty());
}

// ==== COMPRESSED DATA ====

TEST(Lzw, RefusesWhatIsNotCompressData) {
  // Each case gets further than the one before: no usable header, a header with a refused width,
  // and at last a code that the table cannot hold yet after a single literal.
  const struct {
    std::string data;
    const char* why;
  } cases[] = {
      {"", "not in the compress (.Z) format"},
      {"\x1f\x8b\x08", "not in the compress (.Z) format"},  // gzip
      {std::string("\x1f\x9d\x88", 3), "unsupported largest code width"},
      {std::string("\x1f\x9d\x90\x41\x06\x02", 6), "damaged compressed data"},  // 'A', then code 259
  };
  for (const auto& c : cases) {
    std::string out, why;
    EXPECT_FALSE(uncompress_lzw(c.data, out, &why));
    EXPECT_EQ(why, c.why);
  }
  std::string out;
  // A header without codes is valid and expands to nothing. The argument for the reason may be
  // left out.
  EXPECT_TRUE(uncompress_lzw(std::string("\x1f\x9d\x90", 3), out));
  EXPECT_TRUE(out.empty());
}

TEST(Lzw, FixtureExpandsToItsPlainTwin) {
  std::string out, why;
  // The run ends this way in a comparison with a whole file, beyond the few bytes of the cases
  // above; ASSERT stops before comparing when the expansion itself fails.
  ASSERT_TRUE(uncompress_lzw(slurp(fixtures / "004521.Z"), out, &why)) << why;
  EXPECT_EQ(out, slurp(fixtures / "004521"));
}
