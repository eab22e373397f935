// The settings file's fixed-field lines against gfortran's (settings_oracle.f90
// wrote them into FORTRAN_ORACLE_DIR/lines.txt): the defaults, then a style
// row of negative and nine-digit values.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plotter/orbst_initialize.h"
#include "plotter/orbst_io_files.h"

namespace {

std::vector<std::string> lines(std::istream& in) {
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

TEST(settings_against_gfortran, the_i10_and_l3_lines_are_written_as_fortran_writes_them) {
  const char* dir = std::getenv("FORTRAN_ORACLE_DIR");
  ASSERT_NE(dir, nullptr);
  std::ifstream f(std::string(dir) + "/lines.txt");
  ASSERT_TRUE(f) << "gfortran's lines are missing";
  const std::vector<std::string> want = lines(f);
  ASSERT_EQ(want.size(), 14u);
  using namespace vexmira2006;
  init_configure();
  preferences_default();
  std::istringstream ours_text(pref_file_text());
  std::vector<std::string> ours = lines(ours_text);
  ASSERT_EQ(ours.size(), 56u);
  // Settings-file line numbers (1-based) of gfortran's lines 1..13.
  const int at[] = {4, 14, 28, 29, 30, 33, 38, 39, 40, 44, 45, 48, 55};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(ours[at[k] - 1], want[k]) << "line " << at[k];
  orbst_param_global.profile_styles[0] = {-1, 123456789, -123456789, 0, 8, 20, 0};
  std::istringstream again(pref_file_text());
  ours = lines(again);
  EXPECT_EQ(ours[13], want[13]);
}

}  // namespace
