// UXD files as xylib's uxd reader reads them: the measured files of
// shared/data read in place (one scan each), a multi-scan file made in a
// temporary folder by joining their scans (a block a range), and the X Y file
// a command file writes, read back by xylib's text reader.
#include <gtest/gtest.h>
#include <xylib/xylib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "library/patterns/tests/shared_data.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace fs = std::filesystem;
using vexmira::vexmira_params;

namespace {

// Holds one scan's columns: x[i] and y[i] are the same point. Indices start at 0 here but at 1 in
// the plotter's store, hence the i - 1 in the comparisons.
struct block {
  std::vector<double> x, y;
};

// Reads the file through xylib alone, as the reference for the plotter's own reader. A file xylib
// cannot load gives an empty vector, so the tests assert the size before they index the result.
std::vector<block> xylib_blocks(const std::string& path, const char* format) {
  std::vector<block> out;
  void* ds = xylib_load_file(path.c_str(), format, nullptr);
  if (!ds) return out;
  const int blocks = static_cast<const xylib::DataSet*>(ds)->get_block_count();
  for (int b = 0; b < blocks; ++b) {
    void* blk = xylib_get_block(ds, b);
    block c;
    // xylib's column 0 is the point index, so X is column 1 and Y is column 2; the length of the Y
    // column sets how many points are copied.
    const int n = xylib_count_rows(blk, 2);
    for (int i = 0; i < n; ++i) {
      c.x.push_back(xylib_get_data(blk, 1, i));
      c.y.push_back(xylib_get_data(blk, 2, i));
    }
    out.push_back(std::move(c));
  }
  // The block pointers belong to the data set, so it is freed only after their numbers have been
  // copied out.
  xylib_free_dataset(ds);
  return out;
}

class scans_xylib : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    vexmira_test::small_store(6, 5000, 1);
    vexmira_params.command_line_loading = 1;
  }
  void TearDown() override {
    vx::readers::close_unit(1);
    folder_fixture::TearDown();
  }
  // Path and format go in, and the result comes out, through the global parameters. A second read
  // in the same test adds a pattern: the first file stays as pattern 1 and the next becomes
  // pattern 2.
  int read(const std::string& path, int format) {
    auto& p = vexmira_params;
    p.data_file_name = path;
    p.data_file_format = format;
    vx::readers::lecture_fichier();
    return p.read_ok;
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The count is checked
  // first so that ref is never indexed past its end.
  static void same_as(const block& ref, int n) {
    const auto& p = vexmira_params;
    ASSERT_EQ(p.nombre_de_points(n), static_cast<int>(ref.y.size()));
    for (int i = 1; i <= p.nombre_de_points(n); ++i) {
      // The reference is narrowed to float before the comparison, which lets Y be compared exactly
      // instead of within a tolerance.
      ASSERT_EQ(p.Y(i, n), static_cast<float>(ref.y[static_cast<std::size_t>(i - 1)])) << "point " << i;
      // xylib takes X from a 2theta column where there is one (two or three
      // decimals); the plotter from the start and step.
      ASSERT_NEAR(p.X(i, n), ref.x[static_cast<std::size_t>(i - 1)], 0.006) << "point " << i;
    }
  }
};

TEST_F(scans_xylib, TheMeasuredFilesAsXylibReadsThem) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  const std::string bt86 = shared_data::realfile("BT86_.UXD");
  const auto ref = xylib_blocks(bt86, "uxd");
  ASSERT_EQ(ref.size(), 1u) << "xylib cannot read " << bt86;
  ASSERT_EQ(read(bt86, 9), 1);
  ASSERT_EQ(p.nombre_de_points(1), 2374);
  same_as(ref[0], 1);
  EXPECT_FLOAT_EQ(p.Moniteur(1), 0.5f);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.5406f);
  // X = 3.0 + 0.015592 (i - 1) lies within 0.006 of the file's own 2theta
  // column (written with two or three decimals).
  std::ifstream f(bt86);
  std::string line;
  // The rfind with position 0 tests whether the line starts with the keyword. The loop consumes
  // the header line itself, so the next line read is the first data line.
  while (std::getline(f, line) && line.rfind("_2THETACOUNTS", 0) != 0) {
  }
  int i = 0;
  while (std::getline(f, line)) {
    // A blank line in a file with CRLF endings arrives as a lone carriage return, because getline
    // removes only the line feed.
    if (line.empty() || line[0] == ';' || line[0] == '\r') continue;
    ++i;
    // Stops before p.X is asked for a point beyond those loaded.
    ASSERT_LE(i, 2374);
    // strtod stops after the first number, so only the 2theta column of the line is used.
    EXPECT_NEAR(p.X(i, 1), std::strtod(line.c_str(), nullptr), 0.006) << "point " << i;
    // For the last point, i = 2374, this gives 3.0 + 0.015592 * 2373 = 39.999816.
    EXPECT_FLOAT_EQ(p.X(i, 1), 3.0f + 0.015592f * static_cast<float>(i - 1));
  }
  EXPECT_EQ(i, 2374);

  const std::string pd = shared_data::realfile("PD-01-02_2.UXD");
  const auto ref2 = xylib_blocks(pd, "uxd");
  ASSERT_EQ(ref2.size(), 1u);
  ASSERT_EQ(read(pd, 9), 1);
  same_as(ref2[0], 2);
  EXPECT_FLOAT_EQ(p.X(1, 2), 20.0f);
}

TEST_F(scans_xylib, AJoinedMultiScanFileGivesAPatternABlock) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  auto text = [](const std::string& path) { return vexmira_test::read_all(path); };
  const std::string bt86 = text(shared_data::realfile("BT86_.UXD"));
  const std::string pd = text(shared_data::realfile("PD-01-02_2.UXD"));
  const auto range = pd.find("; (Data for Range");
  ASSERT_NE(range, std::string::npos);
  std::string joined = bt86;
  // Keeps the next range's comment line from being glued to the last data line.
  if (joined.back() != '\n') joined += "\n";
  // Each added piece starts at its range comment, so the joined file has one file header and three
  // ranges: BT86, PD, then BT86 again.
  joined += pd.substr(range) + bt86.substr(bt86.find("; (Data for Range"));
  const fs::path path = dir / "joined.uxd";
  vexmira_test::put(path, joined);
  const auto ref = xylib_blocks(path.string(), "uxd");
  ASSERT_EQ(ref.size(), 3u);
  // Format 56 takes every range of the file, where the single-scan files above are read with
  // format 9.
  ASSERT_EQ(read(path.string(), 56), 1);
  ASSERT_EQ(p.nb_patterns, 3);
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    same_as(ref[static_cast<std::size_t>(k - 1)], k);
    EXPECT_EQ(p.data_file_features(k).name.trimmed(), "scan_#" + std::to_string(k));
  }
  EXPECT_FLOAT_EQ(p.Moniteur(2), 738.065979f);
}

TEST_F(scans_xylib, ACommandFileWritesAnXYFileThatXylibReads) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  // A UXD file in the temporary folder, made from the measured one.
  vexmira_test::put(dir / "bt86.uxd", vexmira_test::read_all(shared_data::realfile("BT86_.UXD")));
  vexmira_test::put(dir / "run.cmd", "FILE bt86.uxd 9\nSAVE_AS_XY\n");
  p.command_file_mode = 1;
  vx::run_command_file("run.cmd");
  EXPECT_TRUE(s.done());
  // The output name keeps the data file's extension, with its dot turned into an underscore:
  // bt86.uxd gives bt86_uxd.XY.
  ASSERT_TRUE(fs::exists(dir / "bt86_uxd.XY"));
  const auto ref = xylib_blocks((dir / "bt86_uxd.XY").string(), "text");
  ASSERT_EQ(ref.size(), 1u);
  ASSERT_EQ(ref[0].y.size(), 2374u);
  for (std::size_t i = 0; i < ref[0].y.size(); ++i) {
    // The numbers have passed through decimal text, so they are compared within a tolerance;
    // xylib's point i is the plotter's point i + 1.
    ASSERT_NEAR(ref[0].y[i], p.Y(static_cast<int>(i) + 1, 1), 1e-3) << i;
    ASSERT_NEAR(ref[0].x[i], p.X(static_cast<int>(i) + 1, 1), 1e-4) << i;
  }
}

}  // namespace
