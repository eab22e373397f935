// Values with deviations and small fractions written as text.
#include <gtest/gtest.h>

#include <string>

#include "numerics/math_gen.h"
#include "text/string_utilities.h"

namespace {

// The deviation decides the decimals: 0.005 gives one digit at the third decimal, hence 1.234(5),
// while 0.0012 begins with 1 and keeps two digits, hence 1.2345(12). A positive value has a blank
// in the sign's column.
TEST(SetnumStd, TableOfValues) {
  struct row {
    float value, deviation;
    const char* text;
  };
  const row rows[] = {
      {2.0f, 0.0f, " 2.00000"},
      {1.5f, 0.0f, " 1.50000"},
      {-1.5f, 5.0e-8f, "-1.50000"},      // below 1.0E-7: no deviation
      {999999.0f, 0.0f, " 999999.00000"},
      {1.2345f, 0.0012f, " 1.2345(12)"},
      {1.234f, 0.005f, " 1.234(5)"},
      {-1.234f, 0.005f, "-1.234(5)"},
      {12.0f, 3.0f, " 12(3)"},
      {10.0f, 0.5f, " 10.0(5)"},
      {1.0f, 0.0019f, " 1.0000(19)"},    // leading digit 1: two digits
      {100.0f, 25.0f, " 100(25)"},
      {-0.5f, 0.01f, "-0.500(10)"},
      {0.25f, 0.00015f, " 0.25000(15)"},
      {1234.6f, 1234.0f, " 1235(1234)"},  // no decimals: the value is rounded
      {1234567.0f, 0.0f, " 1234567.0"},    // beyond 999999: free format
      // A negative deviation counts by its magnitude (it used to loop for ever).
      {1.234f, -0.005f, " 1.234(5)"},
      // The value gets the columns it needs, never asterisks.
      {1234567.0f, 0.0001f, " 1234567.00000(10)"},
      {1.5f, 0.0012f, " 1.5000(12)"},
  };
  for (const row& r : rows) {
    std::string s;
    setnum_std(r.value, r.deviation, s);
    EXPECT_EQ(s, r.text) << r.value << " " << r.deviation;
  }
  // A std::string takes the full 11 characters, but a fixed text keeps just its own length, so the
  // deviation is lost here without a sign of it in the text.
  text<8> t;
  setnum_std(1.2345f, 0.0012f, t);
  EXPECT_EQ(t.view(), " 1.2345(");
}

// Asterisks stand for a value with no fraction of one-digit parts: 0.1 needs the denominator 10,
// and 5.5 is 11/2. The match has a tolerance: -0.33333 misses -1/3 by about 3e-6 and passes,
// 1.00002 misses 1 by 2e-5 and does not.
TEST(Fractions, OneDigit) {
  struct row {
    float v;
    const char* text;
  };
  const row rows[] = {
      {0.5f, "+1/2"},  {-0.33333f, "-1/3"}, {0.0f, " 0"},    {1.0f, "+1"},      {0.1f, "**/*"},
      {1.5f, "+3/2"},  {5.5f, "**/*"},      {10.0f, "+*"},   {-10.0f, "**"},    {-3.0f, "-3"},
      {0.666667f, "+2/3"}, {-0.875f, "-7/8"}, {9.0f, "+9"}, {1.00002f, "**/*"},
  };
  for (const row& r : rows) EXPECT_EQ(get_fraction_1dig(r.v), r.text) << r.v;
}

TEST(Fractions, TwoDigits) {
  struct row {
    float v;
    const char* text;
  };
  const row rows[] = {
      {0.1f, "+1/10"},  {-0.083333f, "-1/12"}, {-12.0f, "-12"}, {12.0f, "+12"},  {-13.0f / 24.0f, "-13/24"},
      {5.0f / 6.0f, "+5/6"}, {0.01f, "***/**"}, {100.0f, "+**"}, {-100.0f, "***"}, {0.0f, " 0"},
      {-5.0f, "-5"},    {0.5f, "+1/2"},
  };
  for (const row& r : rows) EXPECT_EQ(get_fraction_2dig(r.v), r.text) << r.v;
}

// 0.3334 lies about 7e-5 from 1/3, inside the widened tolerance but outside the default one.
TEST(Fractions, FollowTheLibraryTolerance) {
  set_epsg(1.0e-3f);
  EXPECT_EQ(get_fraction_1dig(0.3334f), "+1/3");
  EXPECT_EQ(get_fraction_1dig(2.0005f), "+2");
  // The tolerance is shared state of the library, so it must be restored or later tests in the
  // process would match too loosely.
  set_epsg_default();
  EXPECT_EQ(get_fraction_1dig(0.3334f), "**/*");
}

TEST(FracTrans, FixedAndPackedColumns) {
  EXPECT_EQ(frac_trans_1dig(vec3f{{0.5f, -1.0f / 3.0f, 0.0f}}), "( 1/2,-1/3, 0  )");
  EXPECT_EQ(frac_trans_1dig(vec3f{{1.0f, 0.0f, -1.0f}}), "( 1  , 0  ,-1  )");
  EXPECT_EQ(frac_trans_1dig(vec3f{{0.1f, 0.25f, 0.75f}}), "(**/*, 1/4, 3/4)");
  EXPECT_EQ(frac_trans_2dig(vec3f{{0.5f, -1.0f / 3.0f, 0.0f}}), "(1/2,-1/3,0)");
  EXPECT_EQ(frac_trans_2dig(vec3f{{0.25f, 0.5f, 0.75f}}), "(1/4,1/2,3/4)");
  EXPECT_EQ(frac_trans_2dig(vec3f{{1.0f / 12.0f, -13.0f / 24.0f, 1.0f}}), "(1/12,-13/24,1)");
  const float v[3] = {0.5f, 0.5f, 0.0f};
  text<40> t(frac_trans_1dig(std::span<const float, 3>(v)));
  // The text from frac_trans_1dig has 16 characters; the 17th is the blank padding of the fixed
  // text.
  EXPECT_EQ(t.view().substr(0, 17), "( 1/2, 1/2, 0  ) ");
}

}  // namespace
