// The .prf readers on the fixtures of tools/gen_prf_fixtures.py against what
// gfortran read from them with the record formats (prf_oracle.f90, run by the
// test into FORTRAN_ORACLE_DIR): every value equal in REAL*4.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace rd = vexmira::readers;
using vexmira::vexmira_params;

namespace {

// An unset variable gives an empty string, which SetUp turns into a failure before a test body
// runs.
std::string oracle_dir() {
  const char* dir = std::getenv("FORTRAN_ORACLE_DIR");
  return dir != nullptr ? dir : "";
}

// Splits each line into words at white space, so a row's first word is its record tag and the
// others are numbers still in text form. Blank lines are dropped, which lets callers read r[0]
// unchecked. A file that cannot be opened records a failure and yields no rows.
std::vector<std::vector<std::string>> dump(const std::string& name) {
  std::ifstream in(oracle_dir() + "/" + name);
  EXPECT_TRUE(in) << name << " missing in " << oracle_dir();
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::vector<std::string> row;
    for (std::string w; s >> w;) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}
// Parses straight to float, the precision of REAL*4, so the tests can compare with EXPECT_EQ and
// no tolerance.
float f(const std::string& s) { return std::strtof(s.c_str(), nullptr); }
int n(const std::string& s) { return std::atoi(s.c_str()); }

// Each test works on the global vexmira_params, so the store is set up anew before each one and
// the reader's state is put back after it.
class prf_oracle : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, but TearDown still runs.
    ASSERT_FALSE(oracle_dir().empty()) << "FORTRAN_ORACLE_DIR is not set: run through the oracle test";
    vexmira_test::small_store(6, 10, 1);
    vexmira_params.eps = 1.0e-6f;
  }
  void TearDown() override {
    // Undoes the flag that the single-crystal test sets, so that it does not carry over into the
    // next test.
    rd::keep_single_crystal_plot_type(false);
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
  void read(const std::string& name) {
    auto& p = vexmira_params;
    // Zeroed before each load because the layout test reads two files in a row and looks for both
    // in pattern 1.
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.data_file_name = oracle_dir() + "/../" + name;  // the fixtures, beside the folder of the dump
    p.data_file_format = 101;
    rd::lecture_rietveld_file();
    // ASSERT leaves only this helper: after a failed read the calling test still goes on to its
    // comparisons.
    ASSERT_EQ(p.read_ok, 1) << name;
  }
};

// "(" h k l ")" in I3 fields: a value too wide (below -99) is written "***".
std::string label(int h, int k, int l) {
  // For example 1, -2, 10 gives "(  1 -2 10)", while -100 takes four characters and becomes "***".
  std::string s = "(";
  for (int v : {h, k, l}) {
    char b[16];
    std::snprintf(b, sizeof b, "%3d", v);
    s += std::string(b).size() > 3 ? "***" : b;
  }
  return s + ")";
}

TEST_F(prf_oracle, Layouts3AndMinus3ReadAsGfortranReadsThem) {
  auto& p = vexmira_params;
  for (const char* base : {"layout3", "layout_minus3"}) {
    SCOPED_TRACE(base);
    read(std::string(base) + ".prf");
    int points = 0, refs = 0;
    for (const auto& r : dump(std::string(base) + ".txt")) {
      if (r[0] == "E") {
        EXPECT_EQ(p.angle_min_zone_exclue(1), f(r[1]));
        EXPECT_EQ(p.angle_max_zone_exclue(1), f(r[2]));
      } else if (r[0] == "P") {
        const int i = n(r[1]);
        ++points;
        EXPECT_EQ(p.X(i, 1), f(r[2])) << i;
        EXPECT_EQ(p.Y(i, 1), f(r[3])) << i;
        EXPECT_EQ(p.Y(i, 2), f(r[4])) << i;
      } else if (r[0] == "R") {
        const int j = n(r[1]);
        ++refs;
        EXPECT_EQ(p.X(j, 4), f(r[2])) << j;
        EXPECT_EQ(p.H_ref(j).label.trimmed(), label(n(r[4]), n(r[5]), n(r[6]))) << j;
        EXPECT_EQ(rd::ref::kvec_number(p.H_ref(j)), n(r[7])) << j;
        // the higher tick level is phase 1
        EXPECT_EQ(rd::ref::phase_number(p.H_ref(j)), f(r[3]) > 4.0f ? 1 : 2) << j;
        if (r.size() > 8) EXPECT_EQ(rd::ref::wave_id(p.H_ref(j)), n(r[8])) << j;
      }
    }
    // Catches points the reader has beyond those in the dump, which the row-by-row comparison
    // cannot see.
    EXPECT_EQ(p.nombre_de_points(1), points);
    EXPECT_EQ(p.nombre_de_points(4), refs);
    // Only the first 15 characters are compared, up to the closing parenthesis of the vector.
    EXPECT_EQ(p.vecteur_k(1, 1).trimmed().substr(0, 15), "[ k = (1/2 0 0)");
  }
  EXPECT_TRUE(s.done());
}

TEST_F(prf_oracle, Layout1ReadsAsGfortranReadsIt) {
  auto& p = vexmira_params;
  read("layout1.prf");
  float thmin = 0, step = 0;
  int points = 0, refs = 0;
  for (const auto& r : dump("layout1.txt")) {
    if (r[0] == "T") {
      // The T row has to come before the Y rows, whose expected X is computed from these two
      // values.
      thmin = f(r[1]), step = f(r[2]);
    } else if (r[0] == "Y") {
      const int i = n(r[1]);
      ++points;
      EXPECT_EQ(p.Y(i, 1), f(r[2])) << i;
      EXPECT_EQ(p.Y(i, 2), f(r[3])) << i;
      // X is computed here, not taken from the dump, hence the tolerance. Points count from 1:
      // with a start of 10 and a step of 0.5, point 3 is at 10 + 2 x 0.5 = 11.
      EXPECT_NEAR(p.X(i, 1), thmin + static_cast<double>(i - 1) * step, 2e-6) << i;
    } else if (r[0] == "C") {
      const int j = n(r[1]);
      ++refs;
      // The code is compared with its sign, then decoded from its absolute value, since % on a
      // negative number gives a negative remainder in C++.
      const long long c = std::atoll(r[2].c_str());
      EXPECT_EQ(rd::ref::hkl_code(p.H_ref(j)), c) << j;
      // The code decoded with Python-style integers from its definition.
      const long long a = c < 0 ? -c : c;
      // Each index is a base-256 digit stored with 128 added, l lowest. For 1 0 -2 the digits are
      // 129, 128 and 126, so the code is 129 x 65536 + 128 x 256 + 126 = 8487038.
      EXPECT_EQ(p.H_ref(j).label.trimmed(),
                label(static_cast<int>((a / 65536) % 256) - 128, static_cast<int>((a / 256) % 256) - 128,
                      static_cast<int>(a % 256) - 128));
      // The wave number sits just above the three index digits and ranges from 0 to 7.
      EXPECT_EQ(rd::ref::wave_id(p.H_ref(j)), static_cast<int>((a / 16777216) % 8));
      EXPECT_EQ(p.X(j, 4), f(r[3])) << j;
    } else if (r[0] == "E") {
      EXPECT_EQ(p.angle_min_zone_exclue(1), f(r[1]));
      EXPECT_EQ(p.angle_max_zone_exclue(1), f(r[2]));
    }
  }
  EXPECT_EQ(p.nombre_de_points(1), points);
  EXPECT_EQ(p.nombre_de_points(4), refs);
  EXPECT_TRUE(s.done());
}

TEST_F(prf_oracle, SingleCrystalFilesReadAsGfortranReadsThem) {
  auto& p = vexmira_params;
  // Replaces the smaller store made by SetUp, so it has to come before the read.
  vexmira_test::small_store(6, 100, 1);  // single-crystal files are read up to Max_Points records
  p.plot_i_sinthl = 1;
  rd::keep_single_crystal_plot_type(true);
  read("crystal.prf");
  int count = 0;
  // The rows are not told apart by tag here: each one is both a point of curve 1 and a reflection,
  // with the same index for X, Y and H_ref.
  for (const auto& r : dump("crystal.txt")) {
    const int i = n(r[1]);
    ++count;
    EXPECT_EQ(p.X(i, 1), f(r[2])) << i;
    EXPECT_EQ(p.Y(i, 1), f(r[3])) << i;
    EXPECT_EQ(p.Y(i, 2), f(r[4])) << i;
    std::string rest = r.size() > 8 ? r[8] + " " + r[9] : "";
    EXPECT_EQ(p.H_ref(i).label.trimmed(), label(n(r[5]), n(r[6]), n(r[7])) + rest) << i;
  }
  EXPECT_EQ(p.nombre_de_points(1), count);
  EXPECT_TRUE(s.done());
}

}  // namespace
