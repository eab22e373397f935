// The pattern readers against xylib (an independent reader of the same
// formats) on measured sample files and small fixtures: same number of
// points, same abscissae and intensities.
#include <gtest/gtest.h>
#include <xylib/xylib.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "patterns/diffraction_patterns_mod.h"
#include "shared_data.h"
#include "library/patterns/tests/shared_data.h"

namespace {

const std::string data_dir = std::string(SUITE_TEST_DIR) + "/data/";

struct xy_points {
  bool ok = false;
  std::vector<double> x, y;
};

// Block 0 of the file as xylib reads it (column 1 the abscissa, 2 the counts).
xy_points xylib_read(const std::string& path, const char* format) {
  xy_points r;
  void* ds = xylib_load_file(path.c_str(), format, nullptr);
  if (!ds) return r;
  void* b = xylib_get_block(ds, 0);
  const int n = b ? xylib_count_rows(b, 2) : 0;
  for (int i = 0; i < n; ++i) {
    r.x.push_back(xylib_get_data(b, 1, i));
    r.y.push_back(xylib_get_data(b, 2, i));
  }
  xylib_free_dataset(ds);
  r.ok = n > 0;
  return r;
}

struct cross_case {
  const char* file;  // a measured sample (shared/data/samples) or a fixture of ours (data/)
  bool sample;
  const char* mode;
  const char* xylib_format;
  double x_tolerance;  // our grids are start + (i-1) step in single precision
};

class XylibCross : public ::testing::TestWithParam<cross_case> {};

TEST_P(XylibCross, SamePoints) {
  const cross_case& c = GetParam();
  if (c.sample) SHARED_DATA_OR_SKIP("samples");
  const std::string path = c.sample ? shared_data::sample(c.file) : data_dir + c.file;
  const xy_points ref = xylib_read(path, c.xylib_format);
  ASSERT_TRUE(ref.ok) << "xylib cannot read " << path;
  diffraction_pattern pat;
  read_pattern_one(path, pat, c.mode);
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  ASSERT_EQ(pat.npts, static_cast<int>(ref.x.size()));
  for (int i = 0; i < pat.npts; ++i) {
    const auto u = static_cast<std::size_t>(i);
    ASSERT_NEAR(pat.x[u], ref.x[u], c.x_tolerance) << "point " << i + 1;
    ASSERT_NEAR(pat.y[u], ref.y[u], 1e-6 * std::fabs(ref.y[u]) + 1e-6) << "point " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, XylibCross,
    ::testing::Values(
        // Measured files (xylib's own samples).
        // UXD: our grid from _2THETA and _STEPSIZE against the angles as written
        // (2 or 3 decimals, from a step known to 6): within half a step.
        cross_case{"BT86_.UXD", true, "SOCABIM", "uxd", 0.0078},
        cross_case{"empyrean.xrdml", true, "PANALYTICAL", "xrdml", 1e-4},
        cross_case{"PSI_DMC.dat", true, "DMC", "riet7", 1e-3},
        cross_case{"xy_text.txt", true, "XYSIGMA", "text", 1e-5},
        cross_case{"with_sigma.txt", true, "XYSIGMA", "text", 1e-5},
        // Small fixtures written for the readers.
        cross_case{"small.udf", false, "PANALYTICAL", "philips_udf", 1e-5},
        cross_case{"counts_blank.uxd", false, "SOCABIM", "uxd", 2e-3}),
    [](const ::testing::TestParamInfo<cross_case>& i) {
      std::string s = i.param.file;
      for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

// The standard deviations of a three-column file are the square roots of the
// stored variances.
TEST(XylibCrossSigma, ThirdColumnIsDeviation) {
  SHARED_DATA_OR_SKIP("samples");
  const std::string path = shared_data::sample("with_sigma.txt");
  void* ds = xylib_load_file(path.c_str(), "text", nullptr);
  ASSERT_NE(ds, nullptr);
  void* b = xylib_get_block(ds, 0);
  ASSERT_EQ(xylib_count_columns(b), 3);
  diffraction_pattern pat;
  read_pattern_one(path, pat, "XYSIGMA");
  ASSERT_FALSE(diffpatt_error);
  for (int i = 0; i < pat.npts; ++i)
    EXPECT_NEAR(std::sqrt(pat.sigma[static_cast<std::size_t>(i)]), xylib_get_data(b, 3, i), 1e-6);
  xylib_free_dataset(ds);
}

}  // namespace

namespace {

std::string scratch_file(const std::string& name, const std::string& text) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("xylib_cross_" + std::to_string(::getpid()) + "_" + name)).string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path;
}

std::string xrdml_scan(const std::string& start, const std::string& end) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
         "<xrdMeasurement measurementType=\"Scan\">\n<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"Omega\">\n"
         "<dataPoints>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>" + start + "</startPosition>\n"
         "<endPosition>" + end + "</endPosition>\n</positions>\n<positions axis=\"Omega\" unit=\"deg\">\n"
         "<startPosition>10.0</startPosition>\n<endPosition>11.0</endPosition>\n</positions>\n"
         "<intensities unit=\"counts\">5 7 9</intensities>\n</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
}

// A scan whose 2Theta stays at one angle (an omega or rocking-curve scan):
// xylib gives every count at that one angle, no 2theta pattern, and we
// refuse it; the same scan moving 2Theta both read alike.
TEST(XylibCrossRefusals, XrdmlScanThatDoesNotMoveTwoTheta) {
  const std::string still = scratch_file("still.xrdml", xrdml_scan("20.0000", "20.0000"));
  const xy_points one_angle = xylib_read(still, "xrdml");
  if (one_angle.ok) {
    ASSERT_EQ(one_angle.x.size(), 3u);
    EXPECT_EQ(one_angle.x.front(), one_angle.x.back()) << "xylib's abscissae of a scan that stays at one 2theta";
  }
  diffraction_pattern pat;
  read_pattern_one(still, pat, "PANALYTICAL");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(pat.npts, 0);

  const std::string moving = scratch_file("moving.xrdml", xrdml_scan("20.0000", "20.0400"));
  const xy_points ref = xylib_read(moving, "xrdml");
  ASSERT_TRUE(ref.ok);
  read_pattern_one(moving, pat, "PANALYTICAL");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
  ASSERT_EQ(pat.npts, static_cast<int>(ref.x.size()));
  for (int i = 0; i < pat.npts; ++i) {
    EXPECT_NEAR(pat.x[static_cast<std::size_t>(i)], ref.x[static_cast<std::size_t>(i)], 1e-5);
    EXPECT_EQ(pat.y[static_cast<std::size_t>(i)], ref.y[static_cast<std::size_t>(i)]);
  }
  std::filesystem::remove(still);
  std::filesystem::remove(moving);
}

// A UXD range whose _STEPCOUNT disagrees with the counts it holds: the
// counts both readers keep, and our warning naming both numbers.
TEST(XylibCrossRefusals, UxdStepCountAgainstTheCounts) {
  const struct {
    int announced, held;
  } rows[] = {{5, 3}, {2, 3}, {3, 3}};
  for (const auto& r : rows) {
    std::string text = "_FILEVERSION=1\n; (Data for Range number 1)\n_DRIVE='COUPLED'\n_STEPTIME=2.000000\n"
                       "_STEPSIZE=0.020000\n_2THETA=10.000000\n_STEPCOUNT=" +
                       std::to_string(r.announced) + "\n_2THETACOUNTS\n";
    for (int k = 1; k <= r.held; ++k)
      text += "   " + std::to_string(10.0 + 0.02 * (k - 1)) + "   " + std::to_string(100 + k) + "\n";
    const std::string path = scratch_file("count.uxd", text);
    const xy_points ref = xylib_read(path, "uxd");
    diffraction_pattern pat;
    read_pattern_one(path, pat, "SOCABIM");
    ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
    const int kept = std::min(r.announced, r.held);
    EXPECT_EQ(pat.npts, kept);
    ASSERT_TRUE(ref.ok) << r.announced << " announced, " << r.held << " held";
    // xylib keeps every count held; ours are the first of them (no more
    // than announced), on the same grid.
    ASSERT_EQ(static_cast<int>(ref.x.size()), r.held);
    for (int i = 0; i < kept; ++i) {
      EXPECT_NEAR(pat.x[static_cast<std::size_t>(i)], ref.x[static_cast<std::size_t>(i)], 1e-4);
      EXPECT_EQ(pat.y[static_cast<std::size_t>(i)], ref.y[static_cast<std::size_t>(i)]);
    }
    const std::string said(diffpatt_message.trimmed());
    if (r.announced == r.held) {
      EXPECT_TRUE(said.empty()) << said;
    } else {
      EXPECT_NE(said.find("announces " + std::to_string(r.announced) + " points (_STEPCOUNT) and holds " +
                          std::to_string(r.held)),
                std::string::npos)
          << said;
    }
    std::filesystem::remove(path);
  }
}

}  // namespace
