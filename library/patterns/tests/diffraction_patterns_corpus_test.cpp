// The pattern readers on the corpus of measured files in shared/data/realfiles
// (written by instruments and other programs; each file's origin is in its
// SOURCES.md). Every file a reader of ours accepts is in the table below with
// what it holds; each is checked against xylib where xylib reads the format,
// and against the other exports of the same scan where the lab wrote several.
// Every other file of the folder is in the table of refusals, with the start
// of the message that refuses it. A file of the folder in neither table fails.
#include <gtest/gtest.h>

#include <iomanip>
#include <xylib/xylib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "patterns/diffraction_patterns_mod.h"
#include "shared_data.h"
#include "library/patterns/tests/shared_data.h"

namespace {

struct corpus_row {
  const char* file;
  const char* mode;
  int npts;
  double first_x, last_x;
  double sum_y;        // sum of the intensities as read (single precision)
  bool sigma;          // the file gives the deviations (not counting statistics)
  const char* xylib;   // xylib's name of the format, or "" where xylib cannot read it
  double x_tolerance;  // against xylib's abscissae: ours on a grid of start + i step
};

// What our readers read in each file. The counts, ends and sums were checked
// against xylib (the rows that name its format) and against the other
// exports of the same scan (the groups below) when they were written.
const corpus_row corpus[] = {
    // GSAS files (xylib has no GSAS reader): first bank.
    {"11BM_NAC.fxye", "GSAS", 59497, 0.5, 59.9883003, 40944016.642044067, true, "", 0},
    {"11bmb_6231.fxye", "GSAS", 49497, 0.5, 49.9959984, 13629449.937982559, true, "", 0},
    {"Er2Ge2O7_2K.gss", "GSAS", 2459, 2.02499986, 124.924995, 785603.74010467529, true, "", 0},
    {"LaMnO3_50k.gsas", "GSAS", 3296, 3, 167.749985, 1410261, true, "", 0},
    {"NIST660CBI.gsas", "GSAS", 8378, 15.0066004, 124.999123, 6749509, false, "", 0},
    {"PG3_17541.gsa", "GSAS", 6825, 6777.08154, 103815.516, 2947975.34375, true, "", 0},
    {"gem05984.gss", "GSAS", 2719, 2554.46875, 22452.3125, 365254.52370834351, true, "", 0},
    {"sf6_190gsas_3banks.gss", "GSAS", 2719, 2580.78125, 22683.5938, 2562026.0060424805, true, "", 0},
    {"garnet_std.raw", "GSAS", 2679, 24, 157.899994, 623436, true, "", 0},
    // Columns of x, y and maybe sigma.
    {"x3lactos.xye", "XYSIGMA", 4776, 3, 26.875, 4930667, true, "text", 1e-5},
    {"Ba6Co6.xye", "XYSIGMA", 3120, 4, 159.949997, 247613, false, "text", 1e-5},
    {"PG3_20255-4_10K.xye", "XYSIGMA", 2572, 25984.0078, 203037.453, 154405.39685320854, true, "text", 0.01},
    {"Cr2WO6_T4K.dat", "XYSIGMA", 1749, 8, 128.694, 153173.21712875366, true, "text", 1e-5},
    {"7059.xy", "XYSIGMA", 1428, 5.02626038, 79.9739075, 2159854, false, "text", 1e-5},
    {"La2O3junio3.xy", "XYSIGMA", 3046, 10.0234299, 89.9868469, 3054358, false, "text", 1e-5},
    {"LA_P37cd_Thermo_25C.xy", "XYSIGMA", 6474, 5.00116491, 89.9934845, 1007835, false, "text", 1e-5},
    {"xy_text.txt", "XYSIGMA", 4001, 20, 100, 171142, false, "text", 1e-5},
    {"with_sigma.txt", "XYSIGMA", 3, 20, 20.0400009, 119, true, "text", 1e-5},
    {"pesa.txt", "XYSIGMA", 41, 4.19999981, 6.19999981, 73.90000097615814, false, "text", 1e-5},  // CR line ends; a 0 read as 1.0E-6
    {"LA_P-37cd_EtOH.xyd", "XYSIGMA", 2704, 5, 45.5449982, 6154015, false, "text", 1e-5},
    {"Panalytical.ASC", "XYSIGMA", 1731, 5.01300001, 49.993, 10493770, false, "text", 1e-5},
    {"PD-01-02_1.dat", "XYSIGMA", 3945, 20, 84.9000015, 16755093, false, "text", 1e-5},  // NUL-padded title
    // PANalytical exports.
    {"7059.csv", "PANALYTICAL", 1428, 5.02626038, 79.9739075, 2159854, false, "", 0},  // xylib throws on it
    {"7059.udf", "PANALYTICAL", 1428, 5.0262599, 79.9739075, 2159854, false, "philips_udf", 1e-4},
    {"La2O3junio3.udf", "PANALYTICAL", 3046, 10.0234299, 89.9868469, 3054358, false, "philips_udf", 1e-4},
    {"7059.xrdml", "PANALYTICAL", 1428, 5.02626038, 79.9739075, 2159854, false, "xrdml", 1e-4},
    {"La2O3junio3.xrdml", "PANALYTICAL", 3046, 10.0234299, 89.9868469, 3054358, false, "xrdml", 1e-4},
    {"LA_P37cd_Thermo_25C.xrdml", "PANALYTICAL", 6474, 5.00116491, 89.9934845, 1007835, false, "", 0},
    {"XRD-918-16_10.xrdml", "PANALYTICAL", 5027, 4.00656509, 69.9993591, 3643728, false, "xrdml", 1e-4},
    {"empyrean.xrdml", "PANALYTICAL", 196, 30.0499992, 41.75, 1814, false, "xrdml", 1e-4},
    {"m54313_om2th_10.xrdml", "PANALYTICAL", 1800, 26.0249996, 79.9950027, 65529, false, "", 0},
    {"Panalytical.XRDML", "PANALYTICAL", 1731, 5.01300001, 49.993, 10493770, false, "xrdml", 1e-4},
    // Bruker UXD (angles as written, 2 or 3 decimals, against our grid: half a step).
    {"BT86_.UXD", "SOCABIM", 2374, 3, 39.9998169, 918372, false, "uxd", 0.0078},
    {"PD-01-02_2.UXD", "SOCABIM", 3945, 20, 84.8985214, 16783667, false, "uxd", 0.0085},
    // PSI DMC with its block of deviations.
    {"PSI_DMC.dat", "DMC", 3200, 2.94799995, 162.897995, 26992221, true, "riet7", 1e-3},
};

// Exports of one scan: the same points in every file of the group (x to the
// precision written, y exactly). The binary siblings are read by xylib.
const std::vector<std::vector<const char*>> same_scan = {
    {"La2O3junio3.udf", "La2O3junio3.xrdml", "La2O3junio3.xy"},
    {"7059.csv", "7059.udf", "7059.xrdml", "7059.xy"},
    {"LA_P37cd_Thermo_25C.xrdml", "LA_P37cd_Thermo_25C.xy"},
    {"Panalytical.XRDML", "Panalytical.ASC"},
};
struct binary_sibling {
  const char* text_file;
  const char* binary_file;
  const char* xylib;
  double x_tolerance;
};
const binary_sibling binary_siblings[] = {
    {"BT86_.UXD", "BT86.raw", "bruker_raw", 0.0078},
    {"PD-01-02_2.UXD", "PD-01-02_2.raw", "bruker_raw", 0.0085},
};

struct refusal_row {
  const char* file;
  const char* mode;
  const char* message_start;  // the message then names the file
};

const refusal_row refusals[] = {
    // Bruker and Philips binary files: our readers read text.
    {"BT86.raw", "XYSIGMA", " The file "},
    {"Cu3Au-1.raw", "XYSIGMA", " The file "},
    {"LA_P-37cd_EtOH.raw", "XYSIGMA", " The file "},
    {"PD-01-02_2.raw", "XYSIGMA", " The file "},
    {"TwoTheta_scan_scrambled.raw", "XYSIGMA", " The file "},
    {"format1.raw", "XYSIGMA", " The file "},
    {"7059.rd", "PANALYTICAL", " The file "},
    {"La2O3junio3.rd", "PANALYTICAL", " The file "},
    // Text files in layouts no reader of ours takes.
    {"La2O3junio3.csv", "PANALYTICAL", " PANalytical CSV file without its \"[Scan points]\" line"},
    {"m82762_mesh_list.xrdml", "PANALYTICAL", "XRDML positions given as a list are not read: "},
    {"1517474.cif", "XYSIGMA", " Error reading X,Y, Sigma in profile DATA file: line 138 is not x y [sigma] of "},
};

struct points {
  std::vector<double> x, y, s;
};

// Block 0 of a file as xylib reads it; empty when it cannot.
points xylib_points(const std::string& path, const char* format) {
  points r;
  try {
    void* ds = xylib_load_file(path.c_str(), format, nullptr);
    if (!ds) return r;
    void* b = xylib_get_block(ds, 0);
    const int n = b ? xylib_count_rows(b, 2) : 0;
    const int columns = b ? xylib_count_columns(b) : 0;
    for (int i = 0; i < n; ++i) {
      r.x.push_back(xylib_get_data(b, 1, i));
      r.y.push_back(xylib_get_data(b, 2, i));
      if (columns >= 3) r.s.push_back(xylib_get_data(b, 3, i));
    }
    xylib_free_dataset(ds);
  } catch (...) {
    r = points{};
  }
  return r;
}

diffraction_pattern ours(const char* file, const char* mode) {
  diffraction_pattern pat;
  read_pattern_one(shared_data::realfile(file), pat, mode);
  return pat;
}

const corpus_row& row_of(const std::string& file) {
  for (const corpus_row& r : corpus)
    if (file == r.file) return r;
  ADD_FAILURE() << file << " is not in the corpus table";
  return corpus[0];
}

std::string test_name(const char* file) {
  std::string s = file;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

class Corpus : public ::testing::TestWithParam<corpus_row> {
 protected:
  void SetUp() override { SHARED_DATA_OR_SKIP("realfiles"); }
};

TEST_P(Corpus, WhatTheFileHolds) {
  const corpus_row& c = GetParam();
  const diffraction_pattern p = ours(c.file, c.mode);
  ASSERT_FALSE(diffpatt_error) << c.file << ": " << diffpatt_message.trimmed();
  ASSERT_EQ(p.npts, c.npts);
  ASSERT_EQ(p.x.size(), static_cast<std::size_t>(c.npts));
  EXPECT_FLOAT_EQ(p.x.front(), static_cast<float>(c.first_x));
  EXPECT_FLOAT_EQ(p.x.back(), static_cast<float>(c.last_x));
  double sum = 0;
  bool from_file = false;
  for (int i = 0; i < p.npts; ++i) {
    const auto u = static_cast<std::size_t>(i);
    sum += p.y[u];
    // Counting statistics: the variance is the intensity (a zero one, 1; an
    // XYSIGMA intensity raised to 1.0E-6 keeps that as its variance).
    const float counting = std::fabs(p.y[u]) < 1.0e-5f ? 1.0f : std::fabs(p.y[u]);
    if (std::fabs(p.sigma[u] - counting) > 1.0e-3f * counting && p.sigma[u] != p.y[u]) from_file = true;
  }
  EXPECT_NEAR(sum, c.sum_y, 1e-12 * std::fabs(c.sum_y)) << std::setprecision(17) << sum;
  EXPECT_EQ(from_file, c.sigma) << "deviations given by the file";
  EXPECT_FLOAT_EQ(p.ymin, *std::min_element(p.y.begin(), p.y.end()));
  EXPECT_FLOAT_EQ(p.ymax, *std::max_element(p.y.begin(), p.y.end()));
}

TEST_P(Corpus, SamePointsAsXylib) {
  const corpus_row& c = GetParam();
  if (*c.xylib == '\0') return;  // xylib does not read this file (see the table)
  const points ref = xylib_points(shared_data::realfile(c.file), c.xylib);
  ASSERT_FALSE(ref.x.empty()) << "xylib cannot read " << c.file << " as " << c.xylib;
  const diffraction_pattern p = ours(c.file, c.mode);
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  ASSERT_EQ(static_cast<std::size_t>(p.npts), ref.x.size());
  for (std::size_t i = 0; i < ref.x.size(); ++i) {
    ASSERT_NEAR(p.x[i], ref.x[i], c.x_tolerance) << "point " << i + 1;
    ASSERT_NEAR(p.y[i], ref.y[i], 1e-6 * std::fabs(ref.y[i]) + 1e-6) << "point " << i + 1;
    // The third column is the deviation: ours keep its square (a zero one becomes 1).
    if (c.sigma && !ref.s.empty() && ref.s[i] > 1e-3)
      ASSERT_NEAR(std::sqrt(p.sigma[i]), ref.s[i], 1e-6 * ref.s[i] + 1e-6) << "point " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, Corpus, ::testing::ValuesIn(corpus),
                         [](const ::testing::TestParamInfo<corpus_row>& i) { return test_name(i.param.file); });

TEST(CorpusScans, ExportsOfOneScanGiveTheSamePoints) {
  SHARED_DATA_OR_SKIP("realfiles");
  for (const auto& group : same_scan) {
    const diffraction_pattern first = ours(group[0], row_of(group[0]).mode);
    ASSERT_FALSE(diffpatt_error) << group[0] << ": " << diffpatt_message.trimmed();
    for (std::size_t g = 1; g < group.size(); ++g) {
      const diffraction_pattern p = ours(group[g], row_of(group[g]).mode);
      ASSERT_FALSE(diffpatt_error) << group[g] << ": " << diffpatt_message.trimmed();
      ASSERT_EQ(p.npts, first.npts) << group[g] << " against " << group[0];
      for (int i = 0; i < p.npts; ++i) {
        const auto u = static_cast<std::size_t>(i);
        ASSERT_NEAR(p.x[u], first.x[u], 1e-4) << group[g] << " point " << i + 1;
        ASSERT_EQ(p.y[u], first.y[u]) << group[g] << " point " << i + 1;
      }
    }
  }
  for (const binary_sibling& b : binary_siblings) {
    const diffraction_pattern p = ours(b.text_file, row_of(b.text_file).mode);
    ASSERT_FALSE(diffpatt_error) << b.text_file << ": " << diffpatt_message.trimmed();
    const points ref = xylib_points(shared_data::realfile(b.binary_file), b.xylib);
    ASSERT_EQ(ref.x.size(), static_cast<std::size_t>(p.npts)) << b.binary_file << " as xylib reads it";
    for (std::size_t i = 0; i < ref.x.size(); ++i) {
      ASSERT_NEAR(p.x[i], ref.x[i], b.x_tolerance) << b.text_file << " point " << i + 1;
      ASSERT_EQ(p.y[i], ref.y[i]) << b.text_file << " point " << i + 1;
    }
  }
}

TEST(CorpusRefusals, FilesNoReaderTakesAreRefusedByName) {
  SHARED_DATA_OR_SKIP("realfiles");
  for (const refusal_row& r : refusals) {
    const std::string path = shared_data::realfile(r.file);
    diffraction_pattern p;
    read_pattern_one(path, p, r.mode);
    EXPECT_TRUE(diffpatt_error) << r.file;
    const std::string m = diffpatt_message.str();
    EXPECT_EQ(m.substr(0, std::string(r.message_start).size()), r.message_start) << m;
    // The message names the file (as far as its 150 characters allow).
    EXPECT_NE(m.find(path.substr(0, std::min<std::size_t>(path.size(), 40))), std::string::npos) << m;
  }
}

// A file added to the folder must be put in one of the tables.
TEST(CorpusRefusals, EveryFileOfTheFolderIsInATable) {
  SHARED_DATA_OR_SKIP("realfiles");
  std::set<std::string> known = {"SOURCES.md"};
  for (const corpus_row& r : corpus) EXPECT_TRUE(known.insert(r.file).second) << r.file << " twice";
  for (const refusal_row& r : refusals) EXPECT_TRUE(known.insert(r.file).second) << r.file << " twice";
  const std::string dir = shared_data::folder("realfiles");
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << "The shared data folder " << dir << " is missing";
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    ++files;
    EXPECT_TRUE(known.count(e.path().filename().string())) << e.path().filename() << " is in no table";
  }
  EXPECT_EQ(files, static_cast<int>(known.size()));
}

}  // namespace
