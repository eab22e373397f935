// Tests of the scalar functions, comparisons, searches and swaps of math_gen.
#include "numerics/math_gen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// Used on the radian side of the comparisons, so the expected values come from the standard
// library and this constant.
constexpr double pi = 3.141592653589793;

// Restores the default tolerance after a test that changes it.
struct tolerance_guard {
  // epsg is shared state that outlives a test. Restoring it in a destructor also covers a test
  // body that is left early, where a plain call at the end would be skipped and later tolerance
  // checks would run with a changed limit.
  ~tolerance_guard() { set_epsg_default(); }
};

TEST(math_gen_state, reset_and_tolerance) {
  set_error(mathgen_error, mathgen_error_message, " some failure");
  init_err_mathgen();
  EXPECT_FALSE(mathgen_error);
  EXPECT_TRUE(mathgen_error_message.blank());
  // Blank does not mean empty here: the message has a fixed width, and its view keeps the full 150
  // characters after the reset.
  EXPECT_EQ(mathgen_error_message.view().size(), 150u);

  tolerance_guard guard;
  EXPECT_EQ(epsg, 1.0e-5f);
  EXPECT_TRUE(negligibler(1.0e-5f));  // equality counts as negligible
  EXPECT_FALSE(negligibler(1.1e-5f));
  EXPECT_TRUE(negligiblec({3.0e-6f, 4.0e-6f}));
  EXPECT_FALSE(negligiblec({3.0e-5f, 4.0e-6f}));
  set_epsg(0.001f);
  EXPECT_TRUE(negligibler(5.0e-4f));
  // The integer test follows epsg too: 2.9995 is 5e-4 away from 3, inside 0.001 but far outside
  // the default 1e-5.
  EXPECT_TRUE(zbelongn(2.9995f));
  set_epsg(-1.0f);  // stored as given
  EXPECT_EQ(epsg, -1.0f);
  set_epsg_default();
  EXPECT_EQ(epsg, 1.0e-5f);
  // The same 5e-4 passed under 0.001, so this shows that the reset reaches the comparison and not
  // just the variable.
  EXPECT_FALSE(negligibler(5.0e-4f));
}

TEST(degree_trigonometry, clamps_and_exact_values) {
  // The literal rounds to the next float above 1 (about 1.00000012), where std::acos would give
  // NaN. Rounding in a cosine can easily produce such a value, so it must clamp to 0 degrees.
  EXPECT_EQ(acosd_sp(1.0000001f), 0.0f);
  EXPECT_EQ(acosd_dp(-1.5), 180.0);
  EXPECT_EQ(acosd_dp(1.0), 0.0);
  EXPECT_EQ(acosd_dp(-1.0), 180.0);  // +-1 go through acos
  EXPECT_EQ(asind_sp(2.0f), 90.0f);
  EXPECT_EQ(asind_dp(-2.0), -90.0);
  EXPECT_EQ(asind_dp(1.0), 90.0);
  EXPECT_EQ(atan2d_dp(0.0, -1.0), 180.0);
  EXPECT_EQ(atan2d_dp(1.0, 0.0), 90.0);
  EXPECT_NEAR(cosd_dp(90.0), 6.123233995736766e-17, 1e-30);  // no special case at 90
  // The double nearest to pi/2 falls short of it by about 6.1e-17, so the tangent is near 1.6e16,
  // large but finite.
  EXPECT_GT(tand_dp(90.0), 1.0e16);
  EXPECT_TRUE(std::isfinite(tand_dp(90.0)));
}

TEST(degree_trigonometry, against_radian_functions) {
  const double angles[] = {-270.0, -135.5, -30.0, 0.0, 1.0e-3, 45.0, 60.0, 89.9, 123.4, 359.0};
  for (const double a : angles) {
    SCOPED_TRACE(a);
    const double r = a * pi / 180.0;
    EXPECT_NEAR(sind_dp(a), std::sin(r), 1e-15);
    EXPECT_NEAR(cosd_dp(a), std::cos(r), 1e-15);
    EXPECT_NEAR(sind_sp(static_cast<float>(a)), std::sin(r), 2e-7);
    EXPECT_NEAR(cosd_sp(static_cast<float>(a)), std::cos(r), 2e-7);
    // The slope of the tangent is 1/cos², which magnifies the rounding of the angle to float. At
    // 89.9 degrees an angle error near 7e-8 rad can grow to about 0.02, so -270 and 89.9 are left
    // out of the 1e-5 check.
    if (std::fabs(std::cos(r)) > 0.1) {
      EXPECT_NEAR(tand_sp(static_cast<float>(a)), std::tan(r), 1e-5);
    }
  }
  const double xs[] = {-1.0, -0.7, -0.1, 0.0, 0.3, 0.99, 1.0};
  for (const double x : xs) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(acosd_dp(x), std::acos(x) * 180.0 / pi, 1e-12);
    EXPECT_NEAR(asind_sp(static_cast<float>(x)), std::asin(x) * 180.0 / pi, 2e-5);
    EXPECT_NEAR(atand_sp(static_cast<float>(x)), std::atan(x) * 180.0 / pi, 1e-5);
    // The negative second argument puts the points left of the y axis, where a plain arctangent of
    // the quotient would land in the wrong quadrant.
    EXPECT_NEAR(atan2d_sp(static_cast<float>(x), -0.5f), std::atan2(x, -0.5) * 180.0 / pi, 2e-5);
  }
}

TEST(degree_trigonometry, generic_names_keep_the_precision) {
  // Checked at compile time: a float argument must select the float overload and not be promoted
  // to double.
  static_assert(std::is_same_v<decltype(sind(1.0f)), float>);
  static_assert(std::is_same_v<decltype(sind(1.0)), double>);
  static_assert(std::is_same_v<decltype(atan2d(1.0f, 2.0f)), float>);
  EXPECT_EQ(sind(30.0f), sind_sp(30.0f));
  EXPECT_EQ(cosd(30.0), cosd_dp(30.0));
  EXPECT_EQ(atan2d(1.0, -1.0), atan2d_dp(1.0, -1.0));
  EXPECT_EQ(acosd(0.5f), acosd_sp(0.5f));
  EXPECT_EQ(pythag(3.0, 4.0), 5.0);
}

TEST(bessel_functions, edges_and_symmetry) {
  EXPECT_EQ(bessj0(0.0f), 1.0f);
  // J0 is 1 - x²/4 near zero. At 9.9e-6 the difference from 1 is about 2.5e-11, below float
  // resolution, so exact equality is the right expectation.
  EXPECT_EQ(bessj0(9.9e-6f), 1.0f);
  EXPECT_EQ(bessj1(0.0f), 0.0f);
  EXPECT_EQ(bessj(2, 0.0f), 0.0f);
  for (const float x : {0.5f, 3.0f, 7.9f, 8.0f, 25.0f}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(bessj1(-x), -bessj1(x));
    EXPECT_EQ(bessj0(-x), bessj0(x));
    // Exact equality: at orders 0 and 1 the general routine must give the same value as the
    // dedicated functions, not just a close one.
    EXPECT_EQ(bessj(0, x), bessj0(x));
    EXPECT_EQ(bessj(1, x), bessj1(x));
  }
  // Odd order: upward recurrence (x = 10) and downward recurrence (x = 2).
  EXPECT_EQ(bessj(3, -10.0f), -bessj(3, 10.0f));
  EXPECT_EQ(bessj(3, -2.0f), -bessj(3, 2.0f));
  EXPECT_EQ(bessj(4, -2.0f), bessj(4, 2.0f));
  EXPECT_NEAR(bessj(3, 10.0f), 0.05837937930518673, 1e-6);  // scipy.special.jv(3, 10)
  EXPECT_NEAR(bessj(3, 2.0f), 0.12894324947440208, 1e-6);   // scipy.special.jv(3, 2)
  // A negative order: J(-n) = (-1)^n Jn.
  EXPECT_EQ(bessj(-3, 2.0f), -bessj(3, 2.0f));
  EXPECT_EQ(bessj(-2, 2.0f), bessj(2, 2.0f));
}

TEST(integer_functions, factorial_gcd_lcm) {
  struct fcase { int n, f; };
  // A negative argument counts by its magnitude, so -4 gives 24. 12! is the largest factorial that
  // fits in 32 bits; 13! = 6227020800 does not, and the result is then 0.
  for (const auto c : {fcase{0, 1}, {1, 1}, {-1, 1}, {-4, 24}, {5, 120}, {12, 479001600}, {13, 0}, {-20, 0}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(factorial(c.n), c.f);
  }
  struct gcase { int a, b, gcd, lcm; };
  // Signs are dropped from both results. With one zero the gcd is the magnitude of the other
  // number and the lcm is 0; two zeros give 0 for both.
  const gcase cases[] = {
      {12, 18, 6, 36}, {17, 5, 1, 85}, {7, 0, 7, 0}, {0, 0, 0, 0}, {4, 6, 2, 12}, {2, 3, 1, 6},
      {7, 7, 7, 7},    {7, 1, 1, 7},   {5, 0, 5, 0}, {-3, 4, 1, 12}, {-4, -6, 2, 12}, {0, -9, 9, 0},
      {65536, 65537, 1, 0},  // the lcm does not fit in 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
    EXPECT_EQ(pgcd(c.a, c.b), c.gcd);
    EXPECT_EQ(ppcm(c.a, c.b), c.lcm);
  }
}

TEST(integer_functions, gcd_lcm_against_definition) {
  for (int a = -12; a <= 12; ++a)
    for (int b = -12; b <= 12; ++b) {
      const int g = pgcd(a, b), l = ppcm(a, b);
      ASSERT_GE(g, 0);
      // The gcd of 0 and 0 is 0, so the remainders below would divide by zero.
      if (a == 0 && b == 0) continue;
      ASSERT_EQ(a % g, 0);
      ASSERT_EQ(b % g, 0);
      if (a != 0 && b != 0) {
        // The product of gcd and lcm equals |a b|: for -12 and 8 that is 4 * 24 = 96. With a zero
        // factor the pair is left out.
        ASSERT_EQ(static_cast<long>(g) * l, std::labs(static_cast<long>(a) * b));
      }
    }
}

TEST(hypotenuse, scaled_form) {
  EXPECT_EQ(pythag_sp(3.0f, 4.0f), 5.0f);
  EXPECT_EQ(pythag_sp(4.0f, -3.0f), 5.0f);
  EXPECT_EQ(pythag_sp(0.0f, 0.0f), 0.0f);
  // Dividing by the larger magnitude would be 0/0 here, so the zero case must return 0 and not
  // NaN.
  EXPECT_EQ(pythag_dp(0.0, 0.0), 0.0);
  // Squaring 1e30 gives 1e60, beyond the float maximum of about 3.4e38, so a direct sum of squares
  // would be infinite. The next line does the same for double.
  EXPECT_NEAR(pythag_sp(1.0e30f, 1.0e30f), 1.41421356e30f, 1.0e24f);
  EXPECT_NEAR(pythag_dp(3.0e300, 4.0e300), 5.0e300, 1.0e286);
  // The opposite end: squares near 1e-59 underflow to 0 in float, and a direct formula would lose
  // the result entirely.
  EXPECT_NEAR(pythag_sp(3.0e-30f, 4.0e-30f), 5.0e-30f, 1.0e-36f);
}

TEST(rtan, quadrants_and_dead_zone) {
  struct rcase { double y, x, ang; };
  // Components of 5e-6 count as zero: (1, 5e-6) gives exactly pi/2, and (5e-6, 5e-6) gives 0
  // instead of pi/4. A negative zero y with negative x gives +pi, where std::atan2 would return
  // -pi.
  const rcase cases[] = {
      {0, 0, 0},         {1, 0, pi / 2},           {-1, 0, -pi / 2},          {0, -1, pi},
      {-1, -1, -0.75 * pi}, {1, 5.0e-6, pi / 2},   {5.0e-6, 5.0e-6, 0},       {1, 1, pi / 4},
      {-0.0, -1, pi},    {2, -1, pi - std::atan(2.0)}, {-3, 1, -std::atan(3.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.x);
    // Preset to a value outside the range of angles, so a call that leaves its output unwritten
    // fails.
    double a = 99;
    rtan_dp(c.y, c.x, a);
    EXPECT_NEAR(a, c.ang, 1e-14);
    float af = 99;
    rtan_sp(static_cast<float>(c.y), static_cast<float>(c.x), af);
    EXPECT_NEAR(af, c.ang, 1e-6);
  }
  double d = 0;
  rtan_dp(1.0, 1.0, d, "d");
  EXPECT_NEAR(d, 45.0, 1e-12);
  float f = 0;
  rtan_sp(-1.0f, -1.0f, f, "");  // only the presence of the flag counts
  EXPECT_NEAR(f, -135.0f, 1e-4);
}

TEST(co_linearity, integer_real_complex) {
  const std::vector<int> a{2, 4, 6}, b{1, 2, 3}, c{0, 2, 4}, z{0, 0, 0};
  EXPECT_TRUE(co_linear_i(a, b, 3));
  EXPECT_FALSE(co_linear_i(c, b, 3));  // first non-zero elements at different positions
  EXPECT_FALSE(co_linear_i(std::vector<int>{2, 4, 7}, b, 3));
  EXPECT_TRUE(co_linear_i(std::vector<int>{2, 4, 7}, b, 2));  // only n elements take part
  // Two null vectors count as collinear, but a null vector against a non-null one does not, as the
  // next check shows.
  EXPECT_TRUE(co_linear_i(z, z, 3));
  EXPECT_FALSE(co_linear_i(z, b, 3));

  const std::vector<float> r1{1.0f, 2.0f}, r2{2.0f, 4.00001f}, r3{2.0f, 4.1f};
  EXPECT_TRUE(co_linear_r(r1, r2, 2));  // difference 5e-6 within epsg
  EXPECT_FALSE(co_linear_r(r1, r3, 2));

  using cf = std::complex<float>;
  const std::vector<cf> c1{{1, 1}, {0, 2}}, c2{{0, 2}, {-2, 2}}, c3{{0, 2}, {2, 2}};
  EXPECT_TRUE(co_linear_c(c1, c2, 2));  // c2 = (1+i) c1
  // The first elements give the factor 1+i, and (1+i) * 2i = -2+2i. The second element of c3 is
  // 2+2i, with the same modulus but another phase, so comparing moduli would not be enough.
  EXPECT_FALSE(co_linear_c(c1, c3, 2));
}

TEST(equality_tests, tolerance_and_extent) {
  const std::vector<float> a{1.0f, 2.0f}, b{1.0f, 2.000005f}, c{1.0f, 2.00002f};
  EXPECT_TRUE(equal_vector_r(a, b, 2));
  EXPECT_FALSE(equal_vector_r(a, c, 2));
  EXPECT_TRUE(equal_vector_r(a, c, 1));
  // With an extent of 0 nothing is compared, so even differing vectors are equal.
  EXPECT_TRUE(equal_vector_r(a, c, 0));
  EXPECT_TRUE(equal_vector_i(std::vector<int>{1, 2}, std::vector<int>{1, 3}, 1));
  EXPECT_FALSE(equal_vector_i(std::vector<int>{1, 2}, std::vector<int>{1, 3}, 2));

  mat3i m = mat3i::identity(), n = mat3i::identity();
  n(3, 1) = 5;  // row 3 differs
  EXPECT_TRUE(equal_matrix_i(m, n, 2));
  EXPECT_FALSE(equal_matrix_i(m, n, 3));
  EXPECT_TRUE(equal_matrix_i(m, n, 0));
  mat3f p = mat3f::identity(), q = mat3f::identity();
  // The element was 0, so the difference is exactly epsg without rounding, and a difference equal
  // to the tolerance still passes.
  q(2, 3) = 1.0e-5f;
  EXPECT_TRUE(equal_matrix_r(p, q, 3));
  q(2, 3) = 2.0e-5f;
  EXPECT_FALSE(equal_matrix_r(p, q, 3));
}

TEST(lattice_tests, zbelong) {
  EXPECT_TRUE(zbelongn(2.999995f));
  EXPECT_FALSE(zbelongn(2.9998f));
  EXPECT_TRUE(zbelongn(-3.000004f));
  EXPECT_FALSE(zbelongn(0.5f));  // a half is as far as it gets
  // An empty view has no element that could fail, so it passes; the empty matrix view below
  // behaves alike.
  EXPECT_TRUE(zbelongv(vec_view<const float>()));
  EXPECT_TRUE(zbelongv(vec3f{{1.0f, -2.000001f, 0.0f}}));
  EXPECT_FALSE(zbelongv(vec3f{{1.0f, 0.25f, 0.0f}}));
  mat3f m = mat3f::identity();
  EXPECT_TRUE(zbelongm(m));
  m(1, 3) = 0.5f;
  EXPECT_FALSE(zbelongm(m));
  EXPECT_TRUE(zbelongm(mat_view<const float>()));
  // Every element counts, those of the last row and column too.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      mat3f one = mat3f::identity();
      one(i, j) += 0.25f;
      EXPECT_FALSE(zbelongm(one)) << i << " " << j;
    }
  EXPECT_FALSE(zbelongv(vec3f{{1.0f, 2.0f, 0.25f}}));
}

TEST(lattice_tests, modulo_lat_reduces_into_the_cell) {
  struct mcase { float u, r; };
  // Values under -10 matter because u + 10 is still negative there: -12.25 gives -2.25, whose
  // truncated remainder -0.25 must be lifted to 0.75. Floats near 10 are about 1e-6 apart, so a
  // shift of 1e-7 is lost and the result is 0.
  const mcase cases[] = {
      {0.5f, 0.5f},   {-0.25f, 0.75f}, {1.0f, 0.0f},    {-1.0f, 0.0f},   {2.75f, 0.75f},
      {-10.0f, 0.0f}, {-10.5f, 0.5f},  {-12.25f, 0.75f}, {-11.0f, 0.0f}, {1.0e-7f, 0.0f},
      {-1.0e-7f, 0.0f},  // within half a unit of u + 10 of an integer: reduced to 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    const std::vector<float> in{c.u};
    const std::vector<float> out = modulo_lat(in);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0], c.r, 1e-6);
    EXPECT_GE(out[0], 0.0f);
    EXPECT_LT(out[0], 1.0f);
    // Negative zero would pass the >= 0 check above, so the sign bit is tested separately.
    EXPECT_FALSE(std::signbit(out[0]));
  }
  const std::vector<float> out = modulo_lat(std::vector<float>{0.99999f});
  EXPECT_NEAR(out[0], 0.99999f, 2e-6);  // no tolerance: not moved to 0
  const vec3f v = modulo_lat(vec3f{{0.5f, -0.25f, 1.0f}});
  EXPECT_EQ(v, (vec3f{{0.5f, 0.75f, 0.0f}}));
}

TEST(table_searches, locate_ascending_descending_flat) {
  const std::vector<float> up{1, 2, 3, 4, 5}, down{5, 4, 3, 2, 1}, flat{2, 2, 2};
  struct lcase { const std::vector<float>* t; float x; int j; };
  // In an ascending table the position is the number of elements below x, so x = 2 gives 1. In a
  // descending one it is the number of elements not below x, so x = 5 gives 1. A flat table
  // follows the descending rule: 2 gives 3 and 3 gives 0. Values off either end give 0 or n.
  const lcase cases[] = {
      {&up, 0, 0},   {&up, 1, 0},   {&up, 1.5f, 1}, {&up, 2, 1},     {&up, 5, 4},  {&up, 5.5f, 5},
      {&down, 6, 0}, {&down, 5, 1}, {&down, 4.5f, 1}, {&down, 1, 5}, {&down, 0, 5},
      {&flat, 2, 3}, {&flat, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (*c.t)[0] << " x=" << c.x);
    EXPECT_EQ(locate_r(*c.t, static_cast<int>(c.t->size()), c.x), c.j);
  }
  EXPECT_EQ(locate_r(up, 0, 3.0f), 0);
  EXPECT_EQ(locate_r(up, 3, 10.0f), 3);  // only n elements take part
  const std::vector<int> iu{10, 20, 30};
  EXPECT_EQ(locate_i(iu, 3, 20), 1);
  EXPECT_EQ(locate_i(iu, 3, 21), 2);
  EXPECT_EQ(locate_i(iu, 3, 31), 3);
}

TEST(table_searches, extreme_positions) {
  // Positions count from 1 and a tie goes to the first occurrence, which leaves 0 free to mean an
  // empty view.
  EXPECT_EQ(imaxloc_i(std::vector<int>{3, 7, 7, 1}), 2);
  EXPECT_EQ(iminloc_i(std::vector<int>{3, 7, 1, 1}), 3);
  EXPECT_EQ(iminloc_r(std::vector<float>{3.0f, 1.0f, 1.0f}), 2);
  EXPECT_EQ(imaxloc_r(std::vector<float>{-5.0f, -2.0f, -2.0f}), 2);
  EXPECT_EQ(imaxloc_i(vec_view<const int>()), 0);
  EXPECT_EQ(iminloc_r(vec_view<const float>()), 0);
  const float inf = std::numeric_limits<float>::infinity();
  // A search that starts from -infinity and looks for something strictly greater would find
  // nothing here; the first position is still expected. The next line mirrors this for the
  // minimum.
  EXPECT_EQ(imaxloc_r(std::vector<float>{-inf, -inf}), 1);
  EXPECT_EQ(iminloc_r(std::vector<float>{inf}), 1);
  // Strided view: every second element of 1, 9, 4, 8, 4.
  std::vector<int> s{1, 9, 4, 8, 4};
  // The view holds 1, 4, 4. The position refers to the view, not to the storage, and the skipped 9
  // and 8 must not win.
  EXPECT_EQ(imaxloc_i(vec_view<const int>(s.data(), 3, 2)), 2);
}

TEST(outer_product_trace, outer_product_and_trace) {
  const matrix<float> m = outerprod_sp(std::vector<float>{1, 2}, std::vector<float>{3, 4, 5});
  ASSERT_EQ(m.rows, 2);
  ASSERT_EQ(m.cols, 3);
  EXPECT_EQ(m(1, 1), 3);
  EXPECT_EQ(m(1, 3), 5);
  EXPECT_EQ(m(2, 2), 8);
  EXPECT_EQ(m(2, 3), 10);
  const matrix<double> d = outerprod_dp(std::vector<double>{0.5}, std::vector<double>{2, -4});
  EXPECT_EQ(d.rows, 1);
  EXPECT_EQ(d(1, 2), -2.0);

  const int a23[6] = {1, 4, 2, 5, 3, 6};  // 2 x 3 column-major: rows (1,2,3), (4,5,6)
  // The matrix need not be square: the sum stops at the shorter side, 1 + 5 = 6.
  EXPECT_EQ(traza_i(mat_view<const int>(a23, 2, 3)), 6);
  EXPECT_EQ(traza_i(mat_view<const int>()), 0);
  EXPECT_EQ(traza_r(mat3f::identity()), 3.0f);
  const std::complex<float> c[4] = {{1, 1}, {9, 9}, {9, 9}, {2, -3}};
  EXPECT_EQ(traza_c(mat_view<const std::complex<float>>(c, 2, 2)), std::complex<float>(3, -2));
}

TEST(swap_procedures, plain_and_masked) {
  float x = 1, y = 2;
  swap_r(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  masked_swap_r(x, y, false);
  EXPECT_EQ(x, 2);
  int i = 3, j = 4;
  swap_i(i, j);
  EXPECT_EQ(i, 4);
  std::complex<float> c1{1, 2}, c2{3, 4};
  swap_c(c1, c2);
  EXPECT_EQ(c1, std::complex<float>(3, 4));

  std::vector<float> a{1, 2}, b{3, 4};
  swap_rv(a, b);
  EXPECT_EQ(a, (std::vector<float>{3, 4}));
  EXPECT_EQ(b, (std::vector<float>{1, 2}));
  // A plain array, because std::vector<bool> packs its elements and offers no pointer to bool for
  // the view.
  const bool mask[2] = {true, false};
  masked_swap_rv(a, b, vec_view<const bool>(mask, 2));
  EXPECT_EQ(a, (std::vector<float>{1, 4}));
  EXPECT_EQ(b, (std::vector<float>{3, 2}));

  // Rows 1 and 3 of one matrix, as in a pivot interchange.
  mat3f m = mat3f::from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9});
  // The rows are passed as views, so the exchange takes place in the matrix itself without copying
  // it back.
  swap_rv(m.view().row(1), m.view().row(3));
  EXPECT_EQ(m, mat3f::from_rows({7, 8, 9, 4, 5, 6, 1, 2, 3}));

  matrix<int> p(2, 2, 1), q(2, 2, 2);
  swap_im(p, q);
  EXPECT_EQ(p(2, 2), 2);
  EXPECT_EQ(q(1, 1), 1);
  matrix<float> r(2, 1, 1.0f), s(2, 1, 5.0f);
  // The mask has the shape of the matrices, 2 x 1: row 1 keeps its values and row 2 is exchanged.
  const bool mm[2] = {false, true};
  masked_swap_rm(r, s, mat_view<const bool>(mm, 2, 1));
  EXPECT_EQ(r(1, 1), 1.0f);
  EXPECT_EQ(r(2, 1), 5.0f);
  EXPECT_EQ(s(2, 1), 1.0f);
  std::vector<std::complex<float>> cv{{1, 0}}, cw{{0, 1}};
  swap_cv(cv, cw);
  EXPECT_EQ(cv[0], std::complex<float>(0, 1));
  std::vector<int> iv{1}, iw{2};
  swap_iv(iv, iw);
  EXPECT_EQ(iv[0], 2);
}

}  // namespace
