// Tests of math_3d: 3x3 algebra, coordinate systems, Jacobi eigen-decomposition
// and the general solution of small integer systems.
#include "numerics/math_3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/math_gen.h"

namespace {

constexpr double pi = 3.141592653589793;

// The tolerance eps is shared state. A test that changes it declares this guard first, so the
// default returns however the scope ends and later tests keep their thresholds.
struct eps_guard {
  ~eps_guard() { set_eps_default(); }
};

// from_rows takes the elements in reading order, whereas a directly braced matrix is filled by
// columns; mixing the two transposes the matrix without any error.
mat3f rows_f(std::array<float, 9> r) { return mat3f::from_rows(r); }
mat3i rows_i(std::array<int, 9> r) { return mat3i::from_rows(r); }

void expect_vec_near(const vec3f& a, const vec3f& b, double tol) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i), b(i), tol) << "component " << i;
}

TEST(math3d_state, reset_and_tolerance) {
  // An error is raised first so that the reset has something to clear.
  set_error(math3d_error, math3d_error_message, "x");
  init_err_math3d();
  EXPECT_FALSE(math3d_error);
  EXPECT_TRUE(math3d_error_message.blank());
  eps_guard g;
  set_eps(0.01f);
  EXPECT_EQ(eps, 0.01f);
  set_eps_default();
  EXPECT_EQ(eps, 1.0e-5f);
}

TEST(products_3d, cross_and_determinants) {
  EXPECT_EQ(cross_product_sp({{1, 0, 0}}, {{0, 1, 0}}), (vec3f{{0, 0, 1}}));
  EXPECT_EQ(cross_product_sp({{0, 1, 0}}, {{1, 0, 0}}), (vec3f{{0, 0, -1}}));
  // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
  EXPECT_EQ(cross_product_dp({{1, 2, 3}}, {{4, 5, 6}}), (vec3d{{-3, 6, -3}}));

  const mat3i m = rows_i({2, 1, 0, 1, 1, 0, 0, 0, 1});
  EXPECT_EQ(determ_a_i(m), 1);
  // Expanded along the first row: 2*(3*2 - 2*1) + 1*(1*1 - 3*1) = 8 - 2 = 6. The same rows serve
  // the float determinant and the triple product below.
  EXPECT_EQ(determ_a_i(rows_i({2, 0, 1, 1, 3, 2, 1, 1, 2})), 6);
  EXPECT_EQ(determ_a_i(rows_i({1, 2, 3, 4, 5, 6, 7, 8, 9})), 0);
  EXPECT_EQ(determ_a_i(rows_i({0, -1, 0, 1, -1, 0, 0, 0, 1})), 1);  // three-fold, hexagonal axes
  EXPECT_FLOAT_EQ(determ_a_r(rows_f({2, 0, 1, 1, 3, 2, 1, 1, 2})), 6.0f);
  EXPECT_FLOAT_EQ(determ_a_r(rows_f({0.5f, 0, 0, 0, 4, 0, 0, 0, -2})), -4.0f);
  // The triple product of the rows equals the determinant.
  EXPECT_EQ(determ_v_i({{2, 0, 1}}, {{1, 3, 2}}, {{1, 1, 2}}), 6);
  EXPECT_FLOAT_EQ(determ_v_r({{1, 0, 0}}, {{0, 2, 0}}, {{0, 0, 3}}), 6.0f);
  EXPECT_FLOAT_EQ(determ_v_r({{0, 1, 0}}, {{1, 0, 0}}, {{0, 0, 1}}), -1.0f);
}

TEST(inverses_3d, regular_matrices) {
  const mat3f a = rows_f({4, 1, 0.5f, 0, 3, 1, 2, 0, 5});
  const mat3f inv = invert_sp(a);
  const mat3f p = a * inv;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(p(i, j), i == j ? 1.0f : 0.0f, 1e-6);
  // The same matrix as a, written by columns because no from_rows is involved: the first three
  // numbers 4, 0, 2 are its first column.
  const mat3d ad = {{4, 0, 2, 1, 3, 0, 0.5, 1, 5}};
  const mat3d pd = ad * invert_dp(ad);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(pd(i, j), i == j ? 1.0 : 0.0, 1e-15);

  mat3f m;
  // The value 7 is neither of the expected codes 0 and 1, so a call that forgot to set ierr would
  // show up.
  int ierr = 7;
  set_error(math3d_error, math3d_error_message, "stale");
  matrix_inverse(a, m, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FALSE(math3d_error);  // cleared on entry
  for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(m.a[k], inv.a[k], 1e-7);
}

TEST(inverses_3d, singular_matrices) {
  const mat3f a = rows_f({1, 2, 3, 1, 2, 3, 0, 1, 4});  // two equal rows
  init_err_math3d();
  // A zero matrix is the only sign of failure here, so a caller has to compare the result with it;
  // no valid inverse is zero.
  EXPECT_EQ(invert_sp(a), mat3f{});
  EXPECT_FALSE(math3d_error);  // invert_sp reports only through the zero matrix
  EXPECT_EQ(invert_dp(mat3d{}), mat3d{});

  mat3f m;
  int ierr = 0;
  matrix_inverse(a, m, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_TRUE(math3d_error);
  EXPECT_EQ(math3d_error_message, "Singular Matrix: inversion impossible");
  // The adjugate is left, not divided: rows (5, -5, 0), (-4, 4, 0), (1, -1, 0).
  EXPECT_EQ(m, rows_f({5, -5, 0, -4, 4, 0, 1, -1, 0}));

  // A matrix of not-a-numbers (an impossible cell) is singular, not a success.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  mat3f bad = mat3f::identity();
  // Ordered comparisons with a not-a-number are false, so a check of the form "determinant below
  // the limit" would let this matrix through as regular. Both inversion routines have to catch it.
  bad(2, 2) = nan;
  matrix_inverse(bad, m, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(invert_sp(bad), mat3f{});
  // Tiny but regular: 1e-21 is singular for matrix_inverse, not for invert_sp.
  const mat3f tiny = rows_f({1e-7f, 0, 0, 0, 1e-7f, 0, 0, 0, 1e-7f});
  matrix_inverse(tiny, m, ierr);
  EXPECT_EQ(ierr, 1);
  // Neighbouring floats near 1e7 are 1 apart, so the tolerance of 1 allows a single rounding step.
  EXPECT_NEAR(invert_sp(tiny)(1, 1), 1e7f, 1.0f);
}

TEST(rotations_3d, sense_and_length) {
  const vec3f z = rotate_oz({{1, 0, 0}}, 90.0f);
  // The cosine of 90 degrees need not come out as an exact zero in float, so the component is
  // compared with what cosd_sp returns instead of with 0.
  EXPECT_EQ(z(1), cosd_sp(90.0f));
  EXPECT_EQ(z(2), 1.0f);
  EXPECT_EQ(z(3), 0.0f);
  // Together with the turn about z these fix the right-handed sense: x goes to y about z, y to z
  // about x, and z to x about y.
  expect_vec_near(rotate_ox({{0, 1, 0}}, 90.0f), {{0, 0, 1}}, 1e-7);
  expect_vec_near(rotate_oy({{0, 0, 1}}, 90.0f), {{1, 0, 0}}, 1e-7);
  // The vector (1, 1) has length sqrt(2) and stands at 45 degrees, so turning it by -45 degrees
  // puts it on the x axis; the component along the rotation axis stays 5.
  expect_vec_near(rotate_oz({{1, 1, 5}}, -45.0f), {{std::sqrt(2.0f), 0, 5}}, 1e-6);
  expect_vec_near(rotate_ox({{3, 1, 2}}, 360.0f), {{3, 1, 2}}, 1e-6);

  const mat3f cart = rows_f({5, 0, 0, 0, 6, 0, 0, 0, 7});
  // Fractions become lengths along the axes first: 0.6 * 5 = 3 and 0.5 * 6 = 3, which gives sqrt(9
  // + 9).
  EXPECT_FLOAT_EQ(veclength(cart, {{0.6f, 0.5f, 0}}), std::sqrt(9.0f + 9.0f));
  EXPECT_FLOAT_EQ(veclength(mat3f::identity(), {{3, 4, 0}}), 5.0f);
}

TEST(coordinate_systems, cylindrical) {
  float rho, phi, zeta;
  get_cylindr_coord_sp({{1.0e-6f, -1.0e-6f, 2.0f}}, rho, phi, zeta);
  EXPECT_EQ(phi, 0.0f);  // both components within eps
  EXPECT_FLOAT_EQ(rho, std::sqrt(2.0f) * 1.0e-6f);
  EXPECT_EQ(zeta, 2.0f);
  get_cylindr_coord_sp({{-1, 0, 0}}, rho, phi, zeta, "D");
  EXPECT_FLOAT_EQ(phi, 180.0f);  // (-180, 180]
  // The strings "D", "d" and "degrees" all select degrees, while "rad" or no string at all gives
  // radians.
  get_cylindr_coord_sp({{0, -2, 1}}, rho, phi, zeta, "degrees");
  EXPECT_FLOAT_EQ(phi, -90.0f);
  EXPECT_FLOAT_EQ(rho, 2.0f);
  get_cylindr_coord_sp({{0, -2, 1}}, rho, phi, zeta, "rad");
  EXPECT_FLOAT_EQ(phi, static_cast<float>(-pi / 2));
  {
    eps_guard g;
    // With the tolerance raised to 0.01 both components of 0.005 count as zero, so the angle
    // becomes 0 instead of 45 degrees.
    set_eps(0.01f);
    get_cylindr_coord_sp({{0.005f, 0.005f, 0}}, rho, phi, zeta);
    EXPECT_EQ(phi, 0.0f);
  }
  vec3f xyz;
  get_cart_from_cylin_sp(2.0f, 30.0f, -1.0f, xyz, "d");
  expect_vec_near(xyz, {{std::sqrt(3.0f), 1.0f, -1.0f}}, 1e-6);
  vec3d xd;
  get_cart_from_cylin_dp(2.0, pi / 2, 3.0, xd);
  // In double the cosine of pi/2 is about 6e-17 and not 0, hence a tolerance instead of equality.
  EXPECT_NEAR(xd(1), 0.0, 1e-15);
  EXPECT_NEAR(xd(2), 2.0, 1e-15);
  double r, p, zz;
  get_cylindr_coord_dp({{-1, -1, 4}}, r, p, zz, "D");
  // Both components are negative, so the angle lies in the third quadrant. An arctangent of y/x
  // alone would give 45 degrees.
  EXPECT_NEAR(p, -135.0, 1e-12);
}

TEST(coordinate_systems, spherical) {
  float r, theta, phi;
  get_spheric_coord_sp({{0, 0, -5}}, r, theta, phi);
  EXPECT_EQ(r, 5.0f);
  // On the negative z axis the polar angle is pi, and the azimuth, which has no meaning there, is
  // set to 0.
  EXPECT_FLOAT_EQ(theta, static_cast<float>(pi));
  EXPECT_EQ(phi, 0.0f);
  get_spheric_coord_sp({{0, 0, -5}}, r, theta, phi, "D");
  EXPECT_FLOAT_EQ(theta, 180.0f);
  // At the origin neither angle is defined; all three results must be plain zeros and not the
  // outcome of 0/0.
  get_spheric_coord_sp({{0, 0, 0}}, r, theta, phi, "D");
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_EQ(phi, 0.0f);
  // The components 1e-7 are below the default tolerance 1e-5, so the azimuth is 0 although their
  // ratio would give 45 degrees.
  get_spheric_coord_sp({{1.0e-7f, 1.0e-7f, 3}}, r, theta, phi);
  EXPECT_EQ(phi, 0.0f);  // on the axis
  get_spheric_coord_sp({{0, 1, 0}}, r, theta, phi, "d");
  EXPECT_FLOAT_EQ(theta, 90.0f);
  EXPECT_FLOAT_EQ(phi, 90.0f);

  // Round trips in both precisions.
  const vec3d pts[] = {{{1, 2, 3}}, {{-1, 0.5, -2}}, {{0, -3, 0.1}}, {{-4, -4, 0}}};
  for (const auto& pt : pts) {
    double rr, th, ph;
    get_spheric_coord_dp(pt, rr, th, ph, "D");
    vec3d back;
    get_cart_from_spher_dp(rr, th, ph, back, "D");
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back(i), pt(i), 1e-12);
    const vec3f pf{{static_cast<float>(pt(1)), static_cast<float>(pt(2)), static_cast<float>(pt(3))}};
    float rf, tf, pf2;
    // The single precision trip runs in radians and the double one in degrees, so between them
    // both unit conventions are covered in each direction.
    get_spheric_coord_sp(pf, rf, tf, pf2);
    vec3f bf;
    get_cart_from_spher_sp(rf, tf, pf2, bf);
    expect_vec_near(bf, pf, 2e-6);
  }
}

TEST(planes_3d, through_three_points) {
  float a, b, c, d;
  // The differences (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), and d = -1 puts the
  // plane at z = 1.
  get_plane_from_points({{0, 0, 1}}, {{1, 0, 1}}, {{0, 1, 1}}, a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(d, -1.0f);
  const vec3f p1{{1, 2, 3}}, p2{{-1, 0, 2}}, p3{{4, 4, -1}};
  get_plane_from_points(p1, p2, p3, a, b, c, d);
  for (const vec3f& p : {p1, p2, p3}) EXPECT_NEAR(a * p(1) + b * p(2) + c * p(3) + d, 0.0f, 1e-5);
  // The points are collinear, so the cross product of their differences vanishes. All four
  // coefficients are zero, which is how a caller can tell that no plane exists.
  get_plane_from_points({{0, 0, 0}}, {{1, 1, 1}}, {{2, 2, 2}}, a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 0.0f);
  EXPECT_EQ(d, 0.0f);
  // Since -0.0f compares equal to 0.0f, the check above cannot see a negative zero; only the sign
  // bit shows it.
  EXPECT_FALSE(std::signbit(d));
}

// ---------------------------------------------------------------- eigen-decomposition

void expect_eigen_pairs(const mat3f& a, const vec3f& values, const mat3f& vectors, double tol) {
  // Eigenvector k is column k of vectors and belongs to values(k). The sums run in double so that
  // the check adds hardly any rounding of its own.
  for (int k = 1; k <= 3; ++k) {
    for (int i = 1; i <= 3; ++i) {
      double av = 0;
      for (int j = 1; j <= 3; ++j) av += static_cast<double>(a(i, j)) * vectors(j, k);
      EXPECT_NEAR(av, static_cast<double>(values(k)) * vectors(i, k), tol) << "pair " << k << " row " << i;
    }
    // The columns must also be orthonormal: a product of 1 for a column with itself and 0 for two
    // different ones. Without this, zero vectors would pass the test above.
    for (int l = 1; l <= 3; ++l) {
      double dot = 0;
      for (int i = 1; i <= 3; ++i) dot += static_cast<double>(vectors(i, k)) * vectors(i, l);
      EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-6) << "columns " << k << ", " << l;
    }
  }
}

TEST(diageigen, diagonal_identity_zero) {
  vec3f values;
  mat3f vectors;
  matrix_diageigen(rows_f({2, 0, 0, 0, 1, 0, 0, 0, 3}), values, vectors);
  EXPECT_FALSE(math3d_error);
  EXPECT_EQ(values, (vec3f{{2, 1, 3}}));  // not sorted
  EXPECT_EQ(vectors, mat3f::identity());

  // Equal diagonal elements are turned by 45 degrees even without coupling.
  matrix_diageigen(mat3f::identity(), values, vectors);
  EXPECT_FALSE(math3d_error);
  expect_vec_near(values, {{1, 1, 1}}, 1e-6);
  // Every orthonormal basis diagonalizes the identity, so the particular vectors are not compared
  // with fixed numbers; expect_eigen_pairs checks what must hold for them.
  EXPECT_NE(vectors, mat3f::identity());
  expect_eigen_pairs(mat3f::identity(), values, vectors, 1e-6);

  // A zero displacement tensor is a valid input.
  set_error(math3d_error, math3d_error_message, "stale");
  matrix_diageigen(mat3f{}, values, vectors);
  EXPECT_FALSE(math3d_error) << math3d_error_message.str();
  EXPECT_EQ(values, vec3f{});
  expect_eigen_pairs(mat3f{}, values, vectors, 1e-7);
}

TEST(diageigen, general_symmetric_and_upper_triangle) {
  const mat3f a = rows_f({4, 1, -2, 1, 2, 0.5f, -2, 0.5f, 3});
  vec3f values;
  mat3f vectors;
  matrix_diageigen(a, values, vectors);
  EXPECT_FALSE(math3d_error);
  expect_eigen_pairs(a, values, vectors, 2e-5);
  // A similarity transformation keeps the trace, so the eigenvalues must add up to 4 + 2 + 3 = 9.
  EXPECT_NEAR(values(1) + values(2) + values(3), 9.0f, 1e-5);

  // Only the upper triangle is read.
  mat3f b = a;
  // The three lower elements now contradict the upper ones. The results are compared for equality,
  // without a tolerance, since none of these values may enter the calculation at all.
  b(2, 1) = 100;
  b(3, 1) = -7;
  b(3, 2) = 0;
  vec3f vb;
  mat3f wb;
  matrix_diageigen(b, vb, wb);
  EXPECT_EQ(vb, values);
  EXPECT_EQ(wb, vectors);

  // Not-a-number on the diagonal never converges.
  mat3f n = a;
  n(1, 1) = std::numeric_limits<float>::quiet_NaN();
  matrix_diageigen(n, vb, wb);
  EXPECT_TRUE(math3d_error);
  // The leading blank belongs to the message and has to match.
  EXPECT_EQ(math3d_error_message, " Convergence not reached in diagonalization");
}

// ---------------------------------------------------------------- integer systems

struct result3 {
  // The solution reads x(k) = c(k) + f(k) * x(v(k)) + f2(k) * (second free unknown). Indices in v
  // count from 1: v(k) = 0 means that x(k) is the constant c(k), and v(k) = k that it is free,
  // with c = 0 and f = 1.
  vec3f c, f, f2;
  vec3i v;
};

// With two_params false the solver gets a null pointer for the second factor, so a plane that
// needs it cannot be expressed. The outcome is also in math3d_error, which has to be read before
// the next solver call replaces it.
result3 solve3(const mat3i& w, const vec3f& t, bool two_params = true) {
  result3 r;
  resolv_sist_3x3(w, t, r.c, r.f, r.v, two_params ? &r.f2 : nullptr);
  return r;
}

TEST(integer_systems, documented_cases) {
  {
    const int w[2] = {0, 2};
    float c[2], f[2];
    int v[2];
    resolv_sist_1x2(vec_view<const int>(w, 2), 1.0f, {c, 2}, {f, 2}, {v, 2});
    // The equation 0x + 2y = 1 leaves x free, with index 1 and factor 1, and fixes y at 0.5 with
    // index 0 and factor 0.
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 0.0f);
  }
  {
    const int w[3] = {0, 1, -1};
    float c[3], f[3];
    int v[3];
    resolv_sist_1x3(vec_view<const int>(w, 3), 0.5f, {c, 3}, {f, 3}, {v, 3});
    EXPECT_FALSE(math3d_error);
    // The equation y - z = 0.5 does not involve x, which is free. With y free as well, z = y - 0.5
    // refers to unknown 2 with constant -0.5 and factor 1.
    EXPECT_EQ((std::array<int, 3>{v[0], v[1], v[2]}), (std::array<int, 3>{1, 2, 2}));
    EXPECT_EQ((std::array<float, 3>{c[0], c[1], c[2]}), (std::array<float, 3>{0, 0, -0.5f}));
    EXPECT_EQ((std::array<float, 3>{f[0], f[1], f[2]}), (std::array<float, 3>{1, 1, 1}));
  }
  // Two-fold axis along z.
  result3 r = solve3(rows_i({-2, 0, 0, 0, -2, 0, 0, 0, 0}), {{0, 0, 0}});
  EXPECT_EQ(r.v, (vec3i{{0, 0, 3}}));
  EXPECT_EQ(r.c, (vec3f{{0, 0, 0}}));
  EXPECT_EQ(r.f, (vec3f{{0, 0, 1}}));
  // Three-fold axis along the body diagonal: x, x, 1/2 + x.
  r = solve3(rows_i({-1, 0, 1, 1, -1, 0, 0, 1, -1}), {{0.5f, 0, -0.5f}});
  EXPECT_FALSE(math3d_error);
  // The rows read z - x = 1/2, x = y and y - z = -1/2. One parameter remains, so y and z both
  // refer to unknown 1, and only z carries a constant.
  EXPECT_EQ(r.v, (vec3i{{1, 1, 1}}));
  EXPECT_EQ(r.c, (vec3f{{0, 0, 0.5f}}));
  EXPECT_EQ(r.f, (vec3f{{1, 1, 1}}));
  // Invertible: Cramer's rule.
  r = solve3(rows_i({2, 0, 1, 1, 3, 2, 1, 1, 2}), {{3, 6, 4}});
  // The solution (1, 1, 1) checks by rows: 2 + 1 = 3, 1 + 3 + 2 = 6 and 1 + 1 + 2 = 4. No unknown
  // is free, so all indices and factors are 0.
  EXPECT_EQ(r.v, (vec3i{{0, 0, 0}}));
  expect_vec_near(r.c, {{1, 1, 1}}, 1e-6);
  EXPECT_EQ(r.f, (vec3f{{0, 0, 0}}));
}

TEST(integer_systems, screw_and_glide_components_are_tolerated) {
  // 2_1 along z: (-x, -y, z+1/2); W = R - I, right-hand side -t. The zero row
  // carries -1/2 and is not tested: the axis 0, 0, z.
  result3 r = solve3(rows_i({-2, 0, 0, 0, -2, 0, 0, 0, 0}), {{0, 0, -0.5f}});
  EXPECT_FALSE(math3d_error);
  EXPECT_EQ(r.v, (vec3i{{0, 0, 3}}));
  // c glide (x, -y, z+1/2) with its plane at y = 1/4: rows (0,0,0),(0,-2,0),(0,0,0).
  r = solve3(rows_i({0, 0, 0, 0, -2, 0, 0, 0, 0}), {{0, -0.5f, -0.5f}});
  EXPECT_FALSE(math3d_error);
  EXPECT_EQ(r.v, (vec3i{{1, 0, 3}}));
  // The middle row gives -2y = -0.5, so y = 0.25; the zero rows leave x and z free despite the
  // -0.5 in the third.
  EXPECT_EQ(r.c(2), 0.25f);
  // The second equation of a singular 2x2 is not tested.
  const int w[4] = {1, 2, 2, 4};  // rows (1, 2), (2, 4), column-major
  const float t[2] = {1.0f, 5.0f};
  float c[2], f[2];
  int v[2];
  resolv_sist_2x2(mat_view<const int>(w, 2, 2), vec_view<const float>(t, 2), {c, 2}, {f, 2}, {v, 2});
  EXPECT_FALSE(math3d_error);
  // The first equation x + 2y = 1 gives y = 0.5 - 0.5x. The second would then need a right-hand
  // side of 2, yet its 5 raises no error: a caller that needs consistency has to check it
  // separately.
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(c[1], 0.5f);
  EXPECT_EQ(f[1], -0.5f);
}

// With all coefficients zero the system holds only if the right-hand side is zero within eps. The
// limit itself is treated differently: 1x2, 1x3 and 3x3 reject t = eps, while 2x2 and 2x3 accept
// it.
TEST(integer_systems, inconsistent_zero_systems_and_boundaries) {
  const float e = eps;
  const int z2[2] = {0, 0}, z3[3] = {0, 0, 0}, z22[4] = {}, z23[6] = {};
  float c[3], f[3];
  int v[3];
  struct ecase {
    const char* name;
    float t;
    const char* message;  // nullptr: accepted
  };
  // The name picks the solver, and only the first right-hand side is nonzero. The results go to
  // the shared c, f and v, so that one loop can check all the sizes.
  auto run = [&](const std::string& which, float t) {
    const float tt[3] = {t, 0.0f, 0.0f};
    if (which == "1x2") resolv_sist_1x2(vec_view<const int>(z2, 2), t, {c, 2}, {f, 2}, {v, 2});
    if (which == "1x3") resolv_sist_1x3(vec_view<const int>(z3, 3), t, {c, 3}, {f, 3}, {v, 3});
    if (which == "2x2") resolv_sist_2x2(mat_view<const int>(z22, 2, 2), {tt, 2}, {c, 2}, {f, 2}, {v, 2});
    if (which == "2x3") resolv_sist_2x3(mat_view<const int>(z23, 2, 3), {tt, 2}, {c, 3}, {f, 3}, {v, 3});
    if (which == "3x3") {
      vec3f c3, f3;
      vec3i v3;
      resolv_sist_3x3(mat3i{}, vec3f{{t, 0, 0}}, c3, f3, v3);
      for (std::size_t i = 0; i < 3; ++i) {
        // Square brackets count from 0 here, while the parentheses used elsewhere count from 1.
        c[i] = c3[i];
        f[i] = f3[i];
        v[i] = v3[i];
      }
    }
  };
  const ecase cases[] = {
      {"1x2", 0.5f, "Inconsistent solution (1x2)"},    {"1x2", e, "Inconsistent solution (1x2)"},
      {"1x2", 0.9f * e, nullptr},                       {"1x3", 0.5f, "Inconsistent solution (1 x 3)"},
      {"1x3", e, "Inconsistent solution (1 x 3)"},     {"2x2", 0.5f, "Inconsistent solution (2x2)"},
      {"2x2", e, nullptr},                              {"2x3", 0.5f, "Inconsistent solution in (2x3)"},
      {"2x3", e, nullptr},                              {"3x3", 0.5f, "Inconsistent system (3 x 3)"},
      {"3x3", e, "Inconsistent system (3 x 3)"},       {"3x3", 0.0f, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.name << " t=" << k.t);
    run(k.name, k.t);
    // Accepted and rejected cases alternate, so this also shows that an error does not survive
    // into the next successful call.
    EXPECT_EQ(math3d_error, k.message != nullptr);
    // The third character of the name is the number of unknowns: "1x2" gives 2 and "2x3" gives 3.
    // Elements beyond n are not written by the two-unknown solvers and must not be compared.
    const int n = k.name[2] == '2' ? 2 : 3;
    if (k.message) {
      EXPECT_EQ(math3d_error_message, k.message);
      // A rejected system leaves f = 1 and v = 0, a pair that no accepted solution in these tests
      // has, so a caller must look at the flag before using the arrays.
      for (int i = 0; i < n; ++i) {  // initial values
        EXPECT_EQ(c[i], 0.0f);
        EXPECT_EQ(f[i], 1.0f);
        EXPECT_EQ(v[i], 0);
      }
    } else {
      for (int i = 0; i < n; ++i) EXPECT_EQ(v[i], i + 1);  // all free
    }
  }
}

TEST(integer_systems, planes_without_zero_coefficient) {
  // x + y + z = 1: x and y free, z = 1 - x - y.
  const int w[3] = {1, 1, 1};
  float c[3], f[3], f2[3];
  int v[3];
  resolv_sist_1x3(vec_view<const int>(w, 3), 1.0f, {c, 3}, {f, 3}, {v, 3}, {f2, 3});
  EXPECT_FALSE(math3d_error);
  // The third unknown points to x through its index, and y enters through the second factor: z = 1
  // - 1*x - 1*y, with c = 1, f = -1 and f2 = -1.
  EXPECT_EQ((std::array<int, 3>{v[0], v[1], v[2]}), (std::array<int, 3>{1, 2, 1}));
  EXPECT_EQ(c[2], 1.0f);
  EXPECT_EQ(f[2], -1.0f);
  EXPECT_EQ((std::array<float, 3>{f2[0], f2[1], f2[2]}), (std::array<float, 3>{0, 0, -1}));
  // Without the second factor the plane cannot be written: a failure, not a
  // wrong line.
  resolv_sist_1x3(vec_view<const int>(w, 3), 1.0f, {c, 3}, {f, 3}, {v, 3});
  EXPECT_TRUE(math3d_error);
  EXPECT_EQ(math3d_error_message, "Inconsistent case ax+by+cz=t (1x3)");
  // The index is back at its initial 0, so no half-written solution is left behind.
  EXPECT_EQ(v[0], 0);
  // The same plane as a rank-one 3x3 system (a mirror in an unusual setting).
  result3 r = solve3(rows_i({1, 1, 1, 2, 2, 2, -1, -1, -1}), {{0.5f, 1.0f, -0.5f}});
  EXPECT_FALSE(math3d_error);
  // Rows 2 and 3 are 2 and -1 times the first, and so are their right-hand sides. What remains is
  // x + y + z = 0.5, solved like the single equation above.
  EXPECT_EQ(r.v, (vec3i{{1, 2, 1}}));
  EXPECT_EQ(r.c(3), 0.5f);
  EXPECT_EQ(r.f2, (vec3f{{0, 0, -1}}));
  r = solve3(rows_i({1, 1, 1, 2, 2, 2, -1, -1, -1}), {{0.5f, 1.0f, -0.5f}}, false);
  EXPECT_TRUE(math3d_error);
}

// Checks that the general solution (c, f, v, f2) satisfies w . x = t for
// random values of its free parameters and has 3 - rank(w) of them.
int rank_of(const std::vector<std::array<int, 3>>& w) {
  // The rank is found by elimination in double, independently of the solvers, so that a shared
  // mistake cannot hide in both.
  std::vector<std::array<double, 3>> a;
  for (const auto& r : w) a.push_back({double(r[0]), double(r[1]), double(r[2])});
  int rank = 0;
  for (int col = 0; col < 3 && rank < static_cast<int>(a.size()); ++col) {
    int piv = -1;
    // The last usable row becomes the pivot; its size does not matter for such small integers,
    // where rounding residues stay far below 1e-9 and true nonzeros far above.
    for (int i = rank; i < static_cast<int>(a.size()); ++i)
      if (std::fabs(a[static_cast<std::size_t>(i)][static_cast<std::size_t>(col)]) > 1e-9) piv = i;
    // A column without a pivot uses up no row, so the next column is tried at the same rank.
    if (piv < 0) continue;
    std::swap(a[static_cast<std::size_t>(piv)], a[static_cast<std::size_t>(rank)]);
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
      if (i == rank) continue;
      const double m = a[static_cast<std::size_t>(i)][static_cast<std::size_t>(col)] /
                       a[static_cast<std::size_t>(rank)][static_cast<std::size_t>(col)];
      for (std::size_t k = 0; k < 3; ++k)
        a[static_cast<std::size_t>(i)][k] -= m * a[static_cast<std::size_t>(rank)][k];
    }
    ++rank;
  }
  return rank;
}

::testing::AssertionResult satisfies(const std::vector<std::array<int, 3>>& w, const std::vector<float>& t,
                                     const result3& r, std::mt19937& gen) {
  // The flag still belongs to the solve that produced r, so this function has to be called before
  // any other math_3d routine that sets it.
  if (math3d_error) return ::testing::AssertionFailure() << "error: " << math3d_error_message.str();
  int free_count = 0, second = 0;
  for (int k = 1; k <= 3; ++k) {
    const int p = r.v(k);
    if (p == k) {
      ++free_count;
      if (r.c(k) != 0.0f || r.f(k) != 1.0f) return ::testing::AssertionFailure() << "free unknown " << k << " form";
      // After the loop this is the last free unknown. For v = (1, 2, 1) it is 2, so the third
      // unknown takes its first parameter from x and its second from y.
      second = k;
    } else if (p != 0 && r.v(p) != p) {
      // A dependent unknown must refer directly to a free one; a chain of references would leave
      // its value undetermined in the evaluation below.
      return ::testing::AssertionFailure() << "unknown " << k << " depends on non-free " << p;
    }
  }
  // Substitution alone would not notice a solution that is too narrow: a line inside the right
  // plane satisfies every equation. The count of free unknowns must therefore be 3 minus the rank.
  const int expected_free = 3 - rank_of(w);
  if (free_count != expected_free)
    return ::testing::AssertionFailure() << free_count << " free unknowns, rank says " << expected_free;
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 3; ++trial) {
    // Element 0 keeps the indices counting from 1, and its value 0 serves when second is 0 because
    // nothing is free.
    double par[4] = {0, u(gen), u(gen), u(gen)};
    double x[3];
    for (int k = 1; k <= 3; ++k) {
      const int p = r.v(k);
      // The three cases are a constant, a free parameter and a combination. When p and second are
      // the same unknown, a nonzero f2 would count that parameter twice and the equations would
      // fail.
      x[k - 1] = p == 0 ? r.c(k) : (p == k ? par[k] : r.c(k) + r.f(k) * par[p] + r.f2(k) * par[second]);
    }
    for (std::size_t i = 0; i < w.size(); ++i) {
      const double lhs = w[i][0] * x[0] + w[i][1] * x[1] + w[i][2] * x[2];
      // The bound grows with the right-hand side and allows for the float results: for t = 0 it is
      // 2e-5 * 19 = 3.8e-4.
      if (std::fabs(lhs - t[i]) > 2e-5 * (1.0 + std::fabs(t[i]) + 6.0 * 3.0))
        return ::testing::AssertionFailure() << "equation " << i + 1 << ": " << lhs << " != " << t[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// A failing system is printed by rows with its right-hand side, for instance (1,1,1|0.500000), so
// that it can be copied into a test of its own.
std::string describe(const std::vector<std::array<int, 3>>& w, const std::vector<float>& t) {
  std::string s;
  for (std::size_t i = 0; i < w.size(); ++i)
    s += "(" + std::to_string(w[i][0]) + "," + std::to_string(w[i][1]) + "," + std::to_string(w[i][2]) + "|" +
         std::to_string(t[i]) + ") ";
  return s;
}

// Consistent right-hand sides t = w . x0: every equation must hold, including
// those that the solvers leave untested.
TEST(integer_systems, consistent_systems_are_solved_exactly) {
  // The fixed seed makes a failing system come back on every run with the same standard library.
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> pick(0, 23);
  auto point = [&] {
    // Coordinates are multiples of 1/12 from -1 to 11/12, which include halves, thirds, quarters
    // and sixths.
    return std::array<double, 3>{pick(gen) / 12.0 - 1.0, pick(gen) / 12.0 - 1.0, pick(gen) / 12.0 - 1.0};
  };
  auto rhs = [](const std::vector<std::array<int, 3>>& w, const std::array<double, 3>& x0) {
    std::vector<float> t;
    // The right-hand side is formed in double from a known point and rounded once to float, so
    // each system has a solution up to that rounding, whatever its rank.
    for (const auto& r : w) t.push_back(static_cast<float>(r[0] * x0[0] + r[1] * x0[1] + r[2] * x0[2]));
    return t;
  };
  int failures = 0;
  // Every 3x3 matrix with entries -1, 0, 1 (the rotations minus the identity
  // of standard settings are among them), then random ones with -3..3.
  std::uniform_int_distribution<int> big(-3, 3);
  // There are 3^9 = 19683 matrices with these entries; the 20000 after them are random. Ten
  // failures end the loops, so that a broken solver does not flood the log.
  for (int m = 0; m < 19683 + 20000 && failures < 10; ++m) {
    std::vector<std::array<int, 3>> w(3);
    int code = m;
    for (int k = 0; k < 9; ++k) {
      int e = 0;
      if (m < 19683) {
        // The digits of m in base 3 give the entries row by row, with 0, 1, 2 standing for -1, 0,
        // 1. Thus m = 0 is the matrix of all -1.
        e = code % 3 - 1;
        code /= 3;
      } else {
        e = big(gen);
      }
      w[static_cast<std::size_t>(k / 3)][static_cast<std::size_t>(k % 3)] = e;
    }
    const std::vector<float> t = rhs(w, point());
    mat3i wm;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) wm(i, j) = w[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
    const result3 r = solve3(wm, {{t[0], t[1], t[2]}});
    const auto ok = satisfies(w, t, r, gen);
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "3x3 " << describe(w, t) << ok.message();
    }
  }
  // Two equations in three unknowns, entries -2..2.
  for (int m = 0; m < 15625 && failures < 10; ++m) {
    std::vector<std::array<int, 3>> w(2);
    int code = m;
    for (int k = 0; k < 6; ++k) {
      // Here the digits are in base 5, and 5^6 = 15625 values of m cover every pair of rows once.
      w[static_cast<std::size_t>(k / 3)][static_cast<std::size_t>(k % 3)] = code % 5 - 2;
      code /= 5;
    }
    const std::vector<float> t = rhs(w, point());
    // The view reads by columns, so the two elements of each column stand together. In row order
    // the solver would get another system than the one satisfies checks.
    const int wv[6] = {w[0][0], w[1][0], w[0][1], w[1][1], w[0][2], w[1][2]};  // column-major
    result3 r;
    resolv_sist_2x3(mat_view<const int>(wv, 2, 3), vec_view<const float>(t.data(), 2), r.c.view(), r.f.view(),
                    r.v.view(), r.f2.view());
    const auto ok = satisfies(w, t, r, gen);
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "2x3 " << describe(w, t) << ok.message();
    }
  }
  // One equation in three unknowns, entries -3..3.
  for (int m = 0; m < 343 && failures < 10; ++m) {
    // The 7^3 = 343 values of m run through all the triples: m = 0 gives (-3, -3, -3), and m = 171
    // gives (0, 0, 0), where all three unknowns must come out free.
    std::vector<std::array<int, 3>> w{{m % 7 - 3, (m / 7) % 7 - 3, m / 49 - 3}};
    const std::vector<float> t = rhs(w, point());
    result3 r;
    resolv_sist_1x3(vec_view<const int>(w[0].data(), 3), t[0], r.c.view(), r.f.view(), r.v.view(), r.f2.view());
    const auto ok = satisfies(w, t, r, gen);
    if (!ok) {
      ++failures;
      ADD_FAILURE() << "1x3 " << describe(w, t) << ok.message();
    }
  }
}

// Integer division would turn 1/2 into 0 and 3/2 into 1, and the elimination would then leave a
// term behind. These systems fail if a quotient is truncated.
TEST(integer_systems, reductions_with_inexact_integer_quotients) {
  // Row 1 (0, 1, 2), row 2 without zeros: the elimination of z needs 1/2.
  const std::vector<std::array<int, 3>> wa{{0, 1, 2}, {1, 1, 1}};
  // Each row one zero, the common unknown with coefficients 2 and 3.
  const std::vector<std::array<int, 3>> wb{{1, 0, 2}, {0, 1, 3}};
  // Rows 1 and 2 proportional with the ratio 3/2, row 3 independent.
  const std::vector<std::array<int, 3>> wc{{2, 2, 0}, {3, 3, 0}, {0, 1, 1}};
  std::mt19937 gen(7);
  for (const auto* w : {&wa, &wb, &wc}) {
    std::vector<float> t;
    // The known solution is (0.25, -0.5, 0.125). All products and sums are exact in float; the
    // first system gets -0.25 and -0.125.
    for (const auto& r : *w) t.push_back(static_cast<float>(0.25 * r[0] - 0.5 * r[1] + 0.125 * r[2]));
    result3 r;
    const std::size_t n = w->size();
    std::vector<int> wv;
    // The outer loop runs over the columns to give the storage order of the view: the first system
    // becomes 0, 1, 1, 1, 2, 1.
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t i = 0; i < n; ++i) wv.push_back((*w)[i][j]);
    mat_view<const int> wm(wv.data(), static_cast<int>(n), 3);
    if (n == 2)
      resolv_sist_2x3(wm, vec_view<const float>(t.data(), 2), r.c.view(), r.f.view(), r.v.view(), r.f2.view());
    else
      resolv_sist_3x3(wm, vec_view<const float>(t.data(), 3), r.c.view(), r.f.view(), r.v.view(), r.f2.view());
    EXPECT_TRUE(satisfies(*w, t, r, gen)) << describe(*w, t);
  }
}

}  // namespace
