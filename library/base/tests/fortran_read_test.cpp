// The readers' own contract: failure reports, texts, continuation lines. The
// numeric rules themselves are checked against gfortran by base_fortran_oracle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fortran_read.h"

namespace {

TEST(FortranRead, LayoutReadsFieldsByColumn) {
  int h = 0, k = 0, l = 0;
  double f = 0;
  float s = 0;
  std::string name;
  EXPECT_TRUE(read_fields("  1 -2  3   12345   0.5 Fe3+", "(3I3,F8.3,F6.1,1X,A)", h, k, l, f, s, name));
  EXPECT_EQ(h, 1);
  EXPECT_EQ(k, -2);
  EXPECT_EQ(l, 3);
  EXPECT_DOUBLE_EQ(f, 12.345);
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_EQ(name, "Fe3+");  // A alone into a std::string: the rest of the line
  // Without outer parentheses, with groups, positioning and a short line.
  int a = 9, b = 9;
  EXPECT_TRUE(read_fields("abc 12", "T5,2(I1)", a, b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(read_fields("", "(2I4)", a, b));  // padded with blanks: zeros
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

TEST(FortranRead, TextFields) {
  std::string t;
  EXPECT_TRUE(read_fields("abcdef", "(A3)", t));
  EXPECT_EQ(t, "abc");
  EXPECT_TRUE(read_fields("ab", "(A4)", t));
  EXPECT_EQ(t, "ab  ");  // the field as read, padded like the line
  // A destination with a declared length follows the Fortran rules.
  std::string u;
  ritem it(u);
  it.len = 3;
  const ritem items[] = {it};
  EXPECT_TRUE(read_layout("abcdef", "(A5)", items));
  EXPECT_EQ(u, "cde");  // field longer than the text: its rightmost characters
  EXPECT_TRUE(read_layout("abcdef", "(A)", items));
  EXPECT_EQ(u, "abc");  // A alone: the destination's length
  EXPECT_TRUE(read_layout("ab", "(A2)", items));
  EXPECT_EQ(u, "ab ");
}

TEST(FortranRead, FailuresGiveTheColumnAndKeepTheItem) {
  struct row {
    const char* line;
    const char* layout;
    int column;
  };
  const row rows[] = {
      {"   12  x3", "(I4,I5)", 5},   // the second field starts at column 5
      {" 1.5", "(I4)", 1},          // a point in an integer field
      {"1.2.3", "(F5.1)", 1},
      {"  1E ", "(F5.1)", 1},       // an exponent without digits
      {"12 3000000000", "(I2,I12)", 3},
      {"1", "(I1", 0},              // malformed layout
      {"1", "('a',I1)", 0},         // a text in an input layout
      {"1", "(I1,/,I1)", 0},
      {"12", "(I1)", 0},            // more items than fields on the line
  };
  for (const row& r : rows) {
    int a = -7, b = -7;
    int col = -1;
    const ritem items[] = {a, b};
    EXPECT_FALSE(read_layout(r.line, r.layout, items, &col)) << r.layout << " '" << r.line << "'";
    EXPECT_EQ(col, r.column) << r.layout << " '" << r.line << "'";
    EXPECT_EQ(b, -7) << r.layout;
  }
  int i = 5;
  EXPECT_FALSE(read_fields("x", "(I1)", i));
  EXPECT_EQ(i, 5);
  float f = 2;
  EXPECT_FALSE(read_fields("1.5", "(I3)", f));  // an I field into a real reads an integer
  EXPECT_EQ(f, 2.0f);
  EXPECT_TRUE(read_fields(" 15", "(I3)", f));
  EXPECT_EQ(f, 15.0f);
  int n = 3;
  EXPECT_FALSE(read_fields("1.5", "(F3.1)", n));  // a real field into an integer
  EXPECT_EQ(n, 3);
}

TEST(FortranRead, ListContinuesOverLines) {
  const std::vector<std::string> rest = {"", "  3,4", "5*6.5 /", "never read"};
  std::size_t taken = 0;
  const line_source more = [&](std::string& s) {
    if (taken >= rest.size()) return false;
    s = rest[taken++];
    return true;
  };
  double v[9] = {0, 0, 0, 0, 0, 0, 0, 0, -1};
  std::vector<ritem> items;
  for (double& x : v) items.emplace_back(x);
  EXPECT_EQ(read_list("1\t2", more, items), list_status::ok);
  EXPECT_EQ(taken, 3u);
  const double want[9] = {1, 2, 3, 4, 6.5, 6.5, 6.5, 6.5, 6.5};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(v[j], want[j]) << j;
  EXPECT_EQ(v[8], 6.5);
  // Without a source the first line is all there is.
  int k[3] = {0, 0, 9};
  EXPECT_EQ(read_list_ints("1 2", k), list_status::end_of_input);
  EXPECT_EQ(k[0], 1);
  EXPECT_EQ(k[1], 2);
  EXPECT_EQ(k[2], 9);
}

TEST(FortranRead, ListValuesAndErrors) {
  float f[4] = {-1, -1, -1, -1};
  EXPECT_EQ(read_list_reals("1.5D2, 2E-1 ,, -3\r", f), list_status::ok);
  EXPECT_EQ(f[0], 150.0f);
  EXPECT_EQ(f[1], 0.2f);
  EXPECT_EQ(f[2], -1.0f);
  EXPECT_EQ(f[3], -3.0f);
  double d[2] = {0, 0};
  EXPECT_EQ(read_list_reals("0.1 E5", d), list_status::bad_value);  // no digits before the exponent
  EXPECT_EQ(d[0], 0.1);
  int i[2] = {0, 0};
  EXPECT_EQ(read_list_ints("0*3 1", i), list_status::bad_value);
  EXPECT_EQ(read_list_ints("- 1", i), list_status::bad_value);
  // Texts: quoted (doubled quotes inside, separators kept) or up to a separator.
  std::string a, b, c;
  int n = 0;
  const ritem items[] = {a, n, b, c};
  EXPECT_EQ(read_list("'it''s, ok' 4 plain,\"x y\"", line_source(), items), list_status::ok);
  EXPECT_EQ(a, "it's, ok");
  EXPECT_EQ(n, 4);
  EXPECT_EQ(b, "plain");
  EXPECT_EQ(c, "x y");
}

}  // namespace
