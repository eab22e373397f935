// The free-format reader on a file of list-directed lines (commas, tabs, a
// value on the next line, repeat counts, null values, a slash, D exponents,
// words after the values) against what gfortran's read(unit,*) x, y read
// from it in REAL*4 (free_format_oracle.f90, run by the test into
// FORTRAN_ORACLE_DIR).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

using vexmira::vexmira_params;

TEST(free_format_oracle, LinesAsGfortranReadsThem) {
  const char* dir = std::getenv("FORTRAN_ORACLE_DIR");
  ASSERT_NE(dir, nullptr) << "FORTRAN_ORACLE_DIR is not set: run through the oracle test";
  std::ifstream in(std::string(dir) + "/read.txt");
  ASSERT_TRUE(in) << "read.txt missing in " << dir;
  std::vector<float> xs, ys;
  for (float x = 0, y = 0; in >> x >> y;) xs.push_back(x), ys.push_back(y);
  ASSERT_GT(xs.size(), 10u);

  kit::model::script s;
  auto& p = vexmira_params;
  vexmira_test::small_store(2, 100, 1);
  const std::string path = std::string(dir) + "/lines.xy";
  ASSERT_EQ(vexmira_test::read_free_format(path), 1);
  ASSERT_EQ(p.nombre_de_points(1), static_cast<int>(xs.size()));
  for (int i = 1; i <= p.nombre_de_points(1); ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    EXPECT_EQ(p.X(i, 1), xs[u]) << "X of point " << i;
    EXPECT_EQ(p.Y(i, 1), ys[u]) << "Y of point " << i;
  }
  vexmira::deallocate_arrays();
}
