// Distances, angles, reductions, standard deviations, the error state, rotation
// matrices and orientation angles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "atoms/geom_calculations.h"
#include "atoms_test_support.h"

using namespace atoms_test;

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Indices are 1-based. The checks are non-fatal, so one call reports every element that differs,
// each with its row and column.
void expect_matrix_near(const mat3f& a, const mat3f& b, float tol = 2e-6f) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << "(" << i << "," << j << ")";
}

}  // namespace

TEST(angles, between_vectors_with_and_without_metric) {
  const vec3f x{{1, 0, 0}}, y{{0, 1, 0}};
  EXPECT_NEAR(angle_uv(x, y), 90.0f, 1e-5f);
  // Metric of a cell with unit a and b at 120 degrees. x and y keep length 1 and their product
  // becomes -0.5, whose arc cosine is 120 degrees.
  const mat3f hex = mat3f::from_rows({1, -0.5f, 0, -0.5f, 1, 0, 0, 0, 1});
  EXPECT_NEAR(angle_uv(x, y, hex), 120.0f, 1e-4f);
  EXPECT_NEAR(angle_uv(vec3i{{1, 1, 0}}, vec3i{{1, 0, 0}}), 45.0f, 1e-5f);
  EXPECT_EQ(angle_uv(vec3i{{1, 0, 0}}, vec3i{{-1, 0, 0}}), 180.0f);
  EXPECT_EQ(angle_uv(vec3f{}, x), 0.0f);
  EXPECT_EQ(angle_uv(vec3f{{1e-6f, 0, 0}}, x), 0.0f);
  // Any length n; the moduli are rounded to single precision before the quotient.
  const float u4[] = {1, 2, 3, 4}, v4[] = {2, -1, 0, 0};
  // The arc cosine is steep near 1: a quotient just 6e-8 below 1 already gives about 0.02 degrees,
  // hence the wide tolerance for a vector against itself.
  EXPECT_NEAR(angle_uvr(vec_view<const float>(u4, 4), vec_view<const float>(u4, 4)), 0.0f, 0.03f);
  EXPECT_NEAR(angle_uvr(vec_view<const float>(u4, 4), vec_view<const float>(v4, 4)), 90.0f, 1e-5f);
}

// The integer form: every component counts (the last ones too), the metric
// is used, and a zero vector gives 0.
TEST(angles, between_integer_vectors) {
  const mat3f hex = mat3f::from_rows({1, -0.5f, 0, -0.5f, 1, 0, 0, 0, 1});
  const int x[] = {1, 0, 0}, y[] = {0, 1, 0}, z[] = {0, 0, 1}, xz[] = {1, 0, 1}, o[] = {0, 0, 0};
  auto v3 = [](const int* a) { return vec_view<const int>(a, 3); };
  // z and xz share only their last component, so leaving it out would lose the 45 degrees. The
  // four-component pair a4, b4 below does the same for n = 4.
  EXPECT_NEAR(angle_uvi(v3(z), v3(xz)), 45.0f, 1e-4f);
  EXPECT_NEAR(angle_uvi(v3(x), v3(y), hex.view()), 120.0f, 1e-4f);
  EXPECT_NEAR(angle_uvi(v3(x), v3(xz), hex.view()), 45.0f, 1e-4f);
  EXPECT_EQ(angle_uvi(v3(o), v3(x)), 0.0f);
  EXPECT_EQ(angle_uvi(v3(x), v3(o), hex.view()), 0.0f);
  const int a4[] = {0, 0, 0, 1}, b4[] = {0, 0, 1, 1}, c4[] = {1, 2, 3, 4}, d4[] = {2, -1, 0, 0};
  EXPECT_NEAR(angle_uvi(vec_view<const int>(a4, 4), vec_view<const int>(b4, 4)), 45.0f, 1e-4f);
  EXPECT_NEAR(angle_uvi(vec_view<const int>(c4, 4), vec_view<const int>(d4, 4)), 90.0f, 1e-5f);
}

// The central bond runs along +x with the first atom at +y. Seen along the bond, a last atom on
// the +z side lies a quarter turn clockwise, +90 by IUPAC, and the expected value is -90. The
// trans case is fixed at -180, not +180.
TEST(angles, dihedral_sign_is_the_opposite_of_iupac) {
  const vec3f ti{{0, 1, 0}}, tj{{0, 0, 0}}, tk{{1, 0, 0}};
  struct c {
    vec3f tn;
    float want;
  } cases[] = {{{{1, 0, 1}}, -90}, {{{1, 0, -1}}, 90}, {{{1, 1, 0}}, 0}, {{{1, -1, 0}}, -180}};
  for (const c& e : cases) {
    SCOPED_TRACE(e.want);
    const float d = angle_dihedral(ti, tj, tk, e.tn);
    EXPECT_NEAR(d, e.want, 1e-4f);
    // -0 compares equal to 0, so the check above cannot tell them apart; only the sign bit can.
    EXPECT_FALSE(std::signbit(d) && e.want == 0);  // cis is 0, not -0
  }
  // Parallel u and v span no plane, so the dihedral is undefined and 0 is returned.
  EXPECT_EQ(angle_dihedral(vec3f{{1, 0, 0}}, vec3f{{2, 0, 0}}, vec3f{{0, 1, 0}}), 0.0f);  // u parallel to v
}

TEST(angles, reductions) {
  EXPECT_NEAR(angle_modn(1.5f * pi), -0.5f * pi, 1e-6f);
  EXPECT_NEAR(angle_modn(7.0f), 0.7168147f, 1e-6f);
  EXPECT_NEAR(angle_modn(2 * pi), 0.0f, 1e-6f);
  // The result is the input plus 6 pi, and a negative remainder is left as it is.
  EXPECT_NEAR(angle_modn(-7.5f * pi), -1.5f * pi, 1e-5f);  // below -6 pi: not fully reduced
  EXPECT_TRUE(angle_modv(vec_view<const float>()).empty());
  const float a[] = {1.5f * pi, 7.0f};
  const auto r = angle_mod(vec_view<const float>(a, 2));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[1], 0.7168147f, 1e-6f);
  EXPECT_EQ(coord_modn(-0.25f), 0.75f);
  EXPECT_EQ(coord_modn(1.0f), 0.0f);
  // -10.5 comes back 10 higher, as -0.5, so the range 0 to 1 seen for -0.25 does not hold this far
  // down.
  EXPECT_EQ(coord_modn(-10.5f), -0.5f);
  const float x[] = {-0.25f, 1.0f, 2.5f};
  EXPECT_EQ(coord_mod(vec_view<const float>(x, 3)), (std::vector<float>{0.75f, 0.0f, 0.5f}));
}

TEST(distances, fractional_cartesian_and_spherical) {
  EXPECT_NEAR(distance_sc(vec3f{{1, 90, 0}}, vec3f{{1, 90, 90}}, 'S'), 1.4142135f, 1e-6f);
  EXPECT_NEAR(distance_sc(vec3f{{1, 90, 0}}, vec3f{{1, 90, 90}}, 's'), 1.4142135f, 1e-6f);
  EXPECT_EQ(distance_sc(vec3f{}, vec3f{{3, 4, 0}}, 'c'), 5.0f);
  EXPECT_EQ(distance(vec3f{}, vec3f{{3, 4, 0}}), 5.0f);
  // The same points are 5 apart with 'c'. With 'D' or 'x' the result is 0, so a zero does not
  // prove that the points coincide.
  EXPECT_EQ(distance_sc(vec3f{}, vec3f{{3, 4, 0}}, 'D'), 0.0f);
  EXPECT_EQ(distance_sc(vec3f{}, vec3f{{3, 4, 0}}, 'x'), 0.0f);
  const crystal_cell k = cell(4, 4, 4);
  EXPECT_NEAR(distance(vec3f{}, vec3f{{0.5f, 0.5f, 0}}, k), 2.8284271f, 1e-6f);
}

TEST(distances, standard_deviation) {
  crystal_cell k;
  const vec3f sl{{0.01f, 0, 0}}, sa{};
  set_crystal_cell(vec3f{{4, 4, 4}}, vec3f{{90, 90, 90}}, k, std::nullopt, &sl, &sa);
  orth_derivatives d;
  // The derivatives are taken from the finished cell, so this call must follow set_crystal_cell
  // and use the cell's own frame.
  get_deriv_orth_cell(k, d, k.cart_frame);
  float dis = -1, s = -1;
  distance_and_sigma(k, d, vec3f{}, vec3f{{0.5f, 0, 0}}, vec3f{}, vec3f{}, dis, s);
  EXPECT_NEAR(dis, 2.0f, 1e-6f);
  // Only a has a deviation here: 0.5 * 0.01 = 0.005.
  EXPECT_NEAR(s, 0.005f, 1e-7f);
  distance_and_sigma(k, d, vec3f{}, vec3f{{0.5f, 0, 0}}, vec3f{}, vec3f{{0.001f, 0, 0}}, dis, s);
  // The position adds 4 * 0.001 = 0.004, combined in quadrature: sqrt(0.005^2 + 0.004^2) =
  // 0.0064031.
  EXPECT_NEAR(s, 0.0064031f, 1e-7f);
  // Coincident points: distance 0 and deviation 0, not a division by zero.
  distance_and_sigma(k, d, vec3f{{0.3f, 0.3f, 0.3f}}, vec3f{{0.3f, 0.3f, 0.3f}}, vec3f{{0.01f, 0, 0}},
                     vec3f{{0.01f, 0, 0}}, dis, s);
  EXPECT_EQ(dis, 0.0f);
  EXPECT_EQ(s, 0.0f);
}

TEST(geometry_error_state, set_by_get_phithechi_and_cleared) {
  init_err_geom();
  EXPECT_FALSE(err_geom);
  // The cleared message is 150 blanks in view(), while str() below compares without the padding.
  EXPECT_EQ(err_geom_message.view(), std::string(150, ' '));
  float p = 1, t = 2, c = 3;
  get_phithechi(mat3f::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1.001f}), p, t, c);
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(err_geom_message.str(), " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
  EXPECT_EQ(p, 1.0f);
  EXPECT_EQ(t, 2.0f);
  EXPECT_EQ(c, 3.0f);
  // A success does not clear it.
  get_phithechi(mat3f::identity(), p, t, c);
  // The flag is sticky, so a caller must run init_err_geom before a call whose outcome it wants to
  // read from err_geom.
  EXPECT_TRUE(err_geom);
  init_err_geom();
  EXPECT_FALSE(err_geom);
  EXPECT_TRUE(err_geom_message.blank());
}

TEST(rotations, builders) {
  expect_matrix_near(matrix_rz(90, 'D'), mat3f::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1}));
  // Without a unit letter the angle is in radians. Near 5157 degrees neighbouring floats are about
  // 0.0005 degrees apart, or 8.5e-6 radians, which is more than the default tolerance allows.
  expect_matrix_near(matrix_rz(90), matrix_rz(90.0f * 180.0f / pi, 'd'), 2e-4f);  // 90 radians
  expect_matrix_near(matrix_rx(90, 'D'), mat3f::from_rows({1, 0, 0, 0, 0, -1, 0, 1, 0}));
  expect_matrix_near(matrix_ry(90, 'D'), mat3f::from_rows({0, 0, 1, 0, 1, 0, -1, 0, 0}));
  expect_matrix_near(matrix_phithechi(0, 0, 0), mat3f::identity());
  expect_matrix_near(matrix_phithechi(0, 90, 0, 'd'), mat3f::from_rows({0, 0, 1, 0, 1, 0, -1, 0, 0}));
  expect_matrix_near(matrix_phithechi(0.3f, 1.1f, -0.7f), matrix_rz(0.3f) * matrix_ry(1.1f) * matrix_rz(-0.7f));
}

TEST(rotations, orientation_angles_keep_the_sense_at_the_poles) {
  float p = 0, t = 0, c = 0;
  init_err_geom();
  get_phithechi(matrix_phithechi(0.3f, 1.1f, -0.7f), p, t, c);
  EXPECT_NEAR(p, 0.3f, 2e-6f);
  EXPECT_NEAR(t, 1.1f, 2e-6f);
  EXPECT_NEAR(c, -0.7f, 2e-6f);
  get_phithechi(matrix_phithechi(0.3f, 1.1f, -0.7f), p, t, c, 'D');
  EXPECT_NEAR(p, 17.18873f, 2e-4f);
  EXPECT_NEAR(t, 63.02536f, 2e-4f);
  EXPECT_NEAR(c, -40.10704f, 2e-4f);
  // At the poles only a combination of phi and chi is defined, so phi is set to 0 and chi takes it
  // all. At theta 0 they add: 1.0 + 0.5 = 1.5. At theta pi phi counts negatively: 0.5 - 1.0 =
  // -0.5.
  struct c_ {
    mat3f m;
    float theta, chi;
  } cases[] = {
      {matrix_rz(1.0f) * matrix_rz(0.5f), 0, 1.5f},
      {matrix_rz(-0.5f), 0, -0.5f},  // the arc cosine gave +0.5
      {matrix_rz(1.0f) * matrix_ry(pi) * matrix_rz(0.5f), pi, -0.5f},  // gave +0.5
      {matrix_ry(pi) * matrix_rz(0.5f), pi, 0.5f},
  };
  for (const c_& e : cases) {
    SCOPED_TRACE(e.chi);
    get_phithechi(e.m, p, t, c);
    EXPECT_EQ(p, 0.0f);
    EXPECT_NEAR(t, e.theta, 1e-6f);
    EXPECT_NEAR(c, e.chi, 2e-6f);
    // Rebuilding the matrix proves the sign of chi independently of the table.
    expect_matrix_near(matrix_phithechi(p, t, c), e.m, 5e-6f);
  }
  // Rounding just past 1 on the diagonal: no NaN.
  mat3f m = mat3f::identity();
  // The orthogonality test has to accept this rounding error, although it rejects 1.001.
  m(1, 1) = 1.0000001f;
  get_phithechi(m, p, t, c);
  EXPECT_FALSE(std::isnan(c));
  EXPECT_FALSE(err_geom);
}

TEST(rotations, frame_of_three_points) {
  const mat3f mt = mat3f::from_rows({10, 0, 0, 0, 10, 0, 0, 0, 10});
  float p = 9, t = 9, c = 9;
  mat3f e;
  init_err_geom();
  get_euler_from_fract(vec3f{{0, 0, 0.1f}}, vec3f{{0.1f, 0, 0}}, vec3f{}, mt, p, t, c, &e);
  expect_matrix_near(e, mat3f::identity());
  EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(t, 0.0f);
  EXPECT_NEAR(c, 0.0f, 1e-6f);
  get_euler_from_fract(vec3f{{0.1f, 0, 0}}, vec3f{{0, 0.1f, 0}}, vec3f{}, mt, p, t, c, &e, 'D');
  // Column 3 is the direction from xo to x1, column 1 here the direction to x3, and column 2 their
  // cross product, x cross y = z.
  expect_matrix_near(e, mat3f::from_rows({0, 0, 1, 1, 0, 0, 0, 1, 0}));
  EXPECT_NEAR(p, 0.0f, 1e-4f);
  EXPECT_NEAR(t, 90.0f, 1e-4f);
  EXPECT_NEAR(c, 90.0f, 1e-4f);
  EXPECT_FALSE(err_geom);
  // Coincident and collinear points: an error, the outputs untouched (no NaN).
  struct bad {
    vec3f x1, x3, xo;
  } cases[] = {{{{0, 0, 0}}, {{0.1f, 0, 0}}, {{0, 0, 0}}},
               {{{0.1f, 0, 0}}, {{0.2f, 0.2f, 0.2f}}, {{0.2f, 0.2f, 0.2f}}},
               {{{0.1f, 0, 0}}, {{0.3f, 0, 0}}, {{0, 0, 0}}}};
  for (const bad& b : cases) {
    init_err_geom();
    // The value 7 and the identity are markers that show whether a failed call wrote to its
    // outputs.
    p = t = c = 7;
    e = mat3f::identity();
    get_euler_from_fract(b.x1, b.x3, b.xo, mt, p, t, c, &e);
    EXPECT_TRUE(err_geom);
    EXPECT_EQ(p, 7.0f);
    EXPECT_EQ(t, 7.0f);
    EXPECT_EQ(c, 7.0f);
    EXPECT_EQ(e, mat3f::identity());
  }
  // err_geom is shared state, so the error raised by the last case is cleared before other tests
  // run in this process.
  init_err_geom();
}
