// The formatter's own rules. Agreement with gfortran over a large table of
// layouts and values is checked by the base_fortran_oracle test; these cases
// cover what gfortran cannot show: layouts without parentheses, malformed
// layouts, item kinds, ranges of items and the list-directed dialect.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/small_matrix.h"
#include "base/views.h"

namespace {

TEST(FortranFormat, CommonLayouts) {
  struct row {
    std::string got, want;
  };
  const text<8> sg("P21/c");
  const row rows[] = {
      {ffmt("(1x,'Cell:',3F10.4,2x,A)", 1.0f), " Cell:    1.0000\n"},
      {ffmt("(1x,A,3F10.4)", "Cell:", 5.4321f, 10.0, -7.25f), " Cell:    5.4321   10.0000   -7.2500\n"},
      {ffmt("I5,F8.3", 42, 1.5), "   42   1.500\n"},
      {ffmt("  ( I5 , F8.3 )  ", 42, 1.5), "   42   1.500\n"},
      {ffmt("(78('+'))"), std::string(78, '+') + "\n"},
      {ffmt("(/,' Total',I8)", 12), "\n Total      12\n"},
      {ffmt("(A8,'|')", sg), "P21/c   |\n"},  // a text<N> item keeps its blanks
      {ffmt("(A,'|')", sg.trimmed()), "P21/c|\n"},
      {ffmt("(3I4)", std::array<int, 5>{1, 2, 3, 4, 5}), "   1   2   3\n   4   5\n"},
      {ffmt("(A,3F6.2)", "v", std::vector<double>{1, 2, 3}), "v  1.00  2.00  3.00\n"},
      {ffmt("(I3,F6.2)", 7, 2), "  7  2.00\n"},  // an integer item in a real field is converted
      {ffmt("(F6.2,I3,A2,L2)", "ab", 1.5, 3, 4), "*************\n"},  // items of the wrong kind
      {ffmt("(3Habc,I2)", 5), "abc 5\n"},
      {ffmt("(2'ab',I2)", 5), "abab 5\n"},
      {ffmt("(Z4,1X,B4,1X,O3)", 255, 5, 8), "  FF  101  10\n"},
  };
  for (const row& r : rows) EXPECT_EQ(r.got, r.want);
}

// Numbers kept apart: a field that would be asterisks or would run into the
// number before it is widened to the narrowest field with a blank before it;
// fields that fit, and numbers laid out after a text, are written as ffmt writes them.
TEST(FortranFormat, NumbersKeptApartWidenOnlyTheFieldsThatDoNotFit) {
  struct row {
    std::string got, want;
  };
  const row rows[] = {
      {ffmt_apart("(2X,3F9.5)", 1.395f, 120.0f, 0.0f), "    1.39500 120.00000  0.00000\n"},
      {ffmt_apart("(2X,3F9.5)", 1.395f, -120.0f, 0.0f), "    1.39500 -120.00000  0.00000\n"},
      {ffmt_apart("(2X,3F9.5)", 120.0f, 1.0f, 2.0f), "  120.00000  1.00000  2.00000\n"},  // 2X keeps it apart
      {ffmt_apart("(2F6.3)", 3.1f, 11.0f), " 3.100 11.000\n"},
      {ffmt_apart("(2F6.3)", 3.1f, 1.5f), " 3.100 1.500\n"},
      {ffmt_apart("(2F6.3)", 3.1f, 1.5f), ffmt("(2F6.3)", 3.1f, 1.5f)},
      {ffmt_apart("(F6.3)", 123.0f), " 123.000\n"},  // the first field of a line widens only when starred
      {ffmt_apart("(F7.3)", 123.0f), "123.000\n"},
      {ffmt_apart("(A,I5)", "Max_Points", 1000000), "Max_Points 1000000\n"},
      {ffmt_apart("(I5,I5)", 12345, -12345), "12345 -12345\n"},
      {ffmt_apart("(A4,F8.3)", "ABCD", -1234.5f), "ABCD -1234.500\n"},
      {ffmt_apart("(A4,F8.3)", "AB  ", -1234.5f), "AB   -1234.500\n"},  // widened: a blank of its own
      {ffmt_apart("(I3,A)", 1234, "x"), " 1234x\n"},  // a text after a number is not a number's field
      {ffmt_apart("(E10.3,E10.3)", 1.0e30f, -1.0e-30f), " 0.100E+31 -0.100E-29\n"},
      {ffmt_apart("(2E9.3)", 1.0e30f, -1.0e-30f), "0.100E+31 -0.100E-29\n"},
      {ffmt_apart("(G10.3,A)", 2.0f, "|"), "  2.00    |\n"},
      {ffmt_apart("(A2,3I2)", "ab", 1, 22, 333), "ab 1 22 333\n"},
      {ffmt_apart("(A,I2,A)", "(1-", 15, ")"), "(1-15)\n"},  // a number laid out after a text
      {ffmt_apart("(A,I2,A)", "(1-", 100, ")"), "(1- 100)\n"},
      {ffmt_apart("(F5.1,'/',F5.1)", 100.0f, 200.0f), "100.0/200.0\n"},
      {ffmt_apart("(A4,F9.5)", "ABCD", 123.45f), "ABCD 123.45000\n"},  // a label's field
      {ffmt_apart("(A4,F9.5)", "AB", 123.45f), "  AB 123.45000\n"},    // right-aligned in its field
      {ffmt_apart("(A,F9.5)", "ABCD", 123.45f), "ABCD123.45000\n"},    // a text as long as it is
      {ffmt_apart("(I3,I3)", 1.5, 7), "***  7\n"},  // a real in an integer field stays as asterisks
      {ffmt_apart("(A3,I2)", 7, 1), "*** 1\n"},     // and a number in a text field
      {ffmt_apart("(I1,I1)", 1, 23), "1 23\n"},
      {ffmt_apart("(I5,T2,I1)", 12345, 99), "1*345\n"},  // written over: as ffmt writes it
      {ffmt_apart("(2ES9.2)", 1.5e30, -1.5e30), " 1.50E+30 -1.50E+30\n"},
      {ffmt_apart("(2EN10.2)", 150.0e30, -150.0e30), "150.00E+30 -150.00E+30\n"},
      {ffmt_apart("(2D9.2)", 1.5e30, -1.5e30), " 0.15D+31 -0.15D+31\n"},
      {ffmt_apart("(2G9.2)", 1.5e30, -1.5e30), " 0.15E+31 -0.15E+31\n"},
  };
  for (const row& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(FortranFormat, ArraysOfTheLibraryExpandAsFortranArrays) {
  const vec3f cell{{5.5f, 6.5f, 7.5f}};
  mat3i m;
  for (int k = 0; k < 9; ++k) m.a[static_cast<std::size_t>(k)] = k + 1;  // column-major storage
  matrix<double> x(2, 2);
  x(1, 2) = 3;
  std::vector<float> raw{1, 2, 3, 4};
  const vec_view<float> every_other(raw.data(), 2, 2);
  EXPECT_EQ(ffmt("(3F5.1)", cell), "  5.5  6.5  7.5\n");
  EXPECT_EQ(ffmt("(9I2)", m), " 1 2 3 4 5 6 7 8 9\n");
  EXPECT_EQ(ffmt("(4F4.0)", x), "  0.  0.  3.  0.\n");
  EXPECT_EQ(ffmt("(2F4.0)", every_other), "  1.  3.\n");
}

TEST(FortranFormat, MalformedLayoutsShowInTheOutput) {
  for (const char* layout : {"(I5", "(I5))", "(Q5)", "(F8)", "(E10)", "('abc)", "(0I5)", "(T0)", "(2:)", "(-2I5)", "(G0)", "(E0.3)", "(A0)"})
    EXPECT_EQ(ffmt(layout, 1), std::string("<bad layout: ") + layout + ">\n") << layout;
}

TEST(FortranFormat, LayoutCacheSurvivesManyLayouts) {
  // More distinct layouts than the cache holds, then the first ones again.
  for (int round = 0; round < 2; ++round)
    for (int w = 1; w <= 60; ++w) {
      const std::string layout = "(I" + std::to_string(w) + ")";
      EXPECT_EQ(ffmt(layout, 7), std::string(static_cast<std::size_t>(w - 1), ' ') + "7\n");
    }
}

TEST(FortranFormat, LeftTabIntoSkippedColumns) {
  // gfortran 12 clamps a left move into columns only skipped by X; the
  // library follows the language rule and lands where it was told.
  EXPECT_EQ(ffmt("(A,10X,TL5,A)", "ab", "cd"), "ab     cd\n");
  EXPECT_EQ(ffmt("(A,10X,T5,A)", "ab", "cd"), "ab  cd\n");
}

TEST(FortranFormat, LayoutWithoutDataDescriptorsIgnoresItems) {
  EXPECT_EQ(ffmt("('abc')", 1, 2), "abc\n");
  EXPECT_EQ(ffmt("(I2,('x'))", 1, 2), " 1x\n");
}

TEST(FortranFormat, FreeFormatDialect) {
  struct row {
    std::string got, want;
  };
  const row rows[] = {
      {free_fmt(1, -2, 3.5, "abc "), " 1 -2 3.5 abc \n"},
      {free_fmt(true, false), " T F\n"},
      {free_fmt(), " \n"},
      {free_fmt(0.1f, 0.1), " 0.1 0.1\n"},
      {free_fmt(1.0 / 3.0), " 0.3333333333333333\n"},
      {free_fmt(1.0f / 3.0f), " 0.33333334\n"},
      {free_fmt(1.0, 100.0f, -0.0), " 1.0 100.0 -0.0\n"},
      {free_fmt(1e-4f, 1e-4, 9.9e-5), " 0.0001 0.0001 9.9E-05\n"},
      {free_fmt(123456789.0, 1e9, 1.5e-7f), " 123456789.0 1.0E+09 1.5E-07\n"},
      {free_fmt(123456789.0f), " 123456790.0\n"},  // the float's shortest digits
      {free_fmt(1.5e300, -2.5e-300), " 1.5E+300 -2.5E-300\n"},
      {free_fmt(std::numeric_limits<double>::infinity(), -std::numeric_limits<float>::infinity(), std::nan("")),
       " Infinity -Infinity NaN\n"},
      {free_fmt(std::vector<int>{4, 5}), " 4 5\n"},
  };
  for (const row& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(FortranFormat, ShortestRealReadsBack) {
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0e-20, 6.02214076e23, 5e-324, 1.7976931348623157e308, 12345.678}) {
    const std::string s = shortest_real(v, false);
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_EQ(back, v) << s;
  }
  for (float v : {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1e-45f, 16777216.0f, 0.0001f, 99999.99f}) {
    const std::string s = shortest_real(v, true);
    float back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_EQ(back, v) << s;
  }
}

}  // namespace
