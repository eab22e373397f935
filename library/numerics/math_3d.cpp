// math_3d: 3-vector and 3x3 algebra, coordinate systems, small integer systems.
#include "numerics/math_3d.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "numerics/math_gen.h"  // cosd_sp, sind_sp: the rotations

namespace {

constexpr double to_rad = 0.017453292519943295;  // pi/180
constexpr double to_deg = 57.29577951308232;     // 180/pi
constexpr double pi = 3.141592653589793;

// Only the first character counts: "D" and "deg" both select degrees, while an empty mode or
// another first letter means radians.
bool degree_mode(std::string_view mode) { return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd'); }

// Cross product with the products formed in double, so that for single-precision input the
// subtraction of nearly equal products does not lose digits already rounded away.
template <class T>
vec3<T> cross(const vec3<T>& u, const vec3<T>& v) {
  const double u1 = u(1), u2 = u(2), u3 = u(3), v1 = v(1), v2 = v(2), v3 = v(3);
  return {{static_cast<T>(u2 * v3 - u3 * v2), static_cast<T>(u3 * v1 - u1 * v3), static_cast<T>(u1 * v2 - u2 * v1)}};
}

// Adjugate (transposed cofactors) of a, in double, and the determinant
// a(1,1)*B(1,1) + a(1,2)*B(2,1) + a(1,3)*B(3,1).
template <class T>
double adjugate(const mat3<T>& a, std::array<double, 9>& b) {
  auto e = [&](int i, int j) { return static_cast<double>(a(i, j)); };
  // b is filled column by column, B(2, 3) being b[1 + 3 * 2] = b[7]. The callers copy b straight
  // into the array of a mat3, so this order must match the one used there.
  auto B = [&](int i, int j) -> double& { return b[static_cast<std::size_t>((i - 1) + 3 * (j - 1))]; };
  B(1, 1) = e(2, 2) * e(3, 3) - e(2, 3) * e(3, 2);
  B(2, 1) = -(e(2, 1) * e(3, 3) - e(2, 3) * e(3, 1));
  B(3, 1) = e(2, 1) * e(3, 2) - e(2, 2) * e(3, 1);
  B(1, 2) = -(e(1, 2) * e(3, 3) - e(1, 3) * e(3, 2));
  B(2, 2) = e(1, 1) * e(3, 3) - e(1, 3) * e(3, 1);
  B(3, 2) = -(e(1, 1) * e(3, 2) - e(1, 2) * e(3, 1));
  B(1, 3) = e(1, 2) * e(2, 3) - e(1, 3) * e(2, 2);
  B(2, 3) = -(e(1, 1) * e(2, 3) - e(1, 3) * e(2, 1));
  B(3, 3) = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
  return e(1, 1) * B(1, 1) + e(1, 2) * B(2, 1) + e(1, 3) * B(3, 1);
}

// Inverse as adjugate over determinant. A singular matrix gives the zero matrix and raises no
// error here, unlike matrix_inverse, which reports it through ierr and the error state.
template <class T>
mat3<T> invert(const mat3<T>& a) {
  std::array<double, 9> b{};
  const double det = adjugate(a, b);
  mat3<T> r;  // zeros
  // The determinant is judged in the precision of the result: for float, 1e-39 lies below the
  // smallest normal number and counts as singular, although double still holds it well. The
  // division itself uses the double value.
  const T det_t = static_cast<T>(det);
  if (std::fabs(det_t) > std::numeric_limits<T>::min()) {  // false for NaN too
    const double inv = 1.0 / det;
    for (std::size_t k = 0; k < 9; ++k) r.a[k] = static_cast<T>(b[k] * inv);
  }
  return r;
}

// Cylindrical to Cartesian. The angle is widened before it is converted to radians, so the
// conversion adds no single-precision rounding; zeta passes through unchanged.
template <class T>
void cart_from_cylin(T rho, T phi, T zeta, vec3<T>& xyz, std::string_view mode) {
  const double ph = degree_mode(mode) ? static_cast<double>(phi) * to_rad : static_cast<double>(phi);
  xyz = {{static_cast<T>(rho * std::cos(ph)), static_cast<T>(rho * std::sin(ph)), zeta}};
}

// Cartesian to cylindrical. atan2 puts phi between -180 and 180 degrees, so a point on the
// negative y axis gets -90, not 270.
template <class T>
void cylindr_coord(const vec3<T>& xyz, T& rho, T& phi, T& zeta, std::string_view mode) {
  const double x = xyz(1), y = xyz(2);
  zeta = xyz(3);
  double ph = 0.0;
  // Within eps of the axis in both x and y the direction is mostly noise, so phi stays 0; rho is
  // still computed from the actual x and y.
  if (std::fabs(y) > eps || std::fabs(x) > eps) ph = std::atan2(y, x);
  rho = static_cast<T>(std::sqrt(x * x + y * y));
  if (degree_mode(mode)) ph *= to_deg;
  phi = static_cast<T>(ph);
}

// theta is measured from the z axis and phi in the xy plane from x: theta = 0 gives (0, 0, r)
// whatever phi is.
template <class T>
void cart_from_spher(T r, T theta, T phi, vec3<T>& xyz, std::string_view mode) {
  double th = theta, ph = phi;
  if (degree_mode(mode)) {
    th *= to_rad;
    ph *= to_rad;
  }
  xyz = {{static_cast<T>(r * std::sin(th) * std::cos(ph)), static_cast<T>(r * std::sin(th) * std::sin(ph)),
          static_cast<T>(r * std::cos(th))}};
}

// Cartesian to spherical. The zero vector gives 0 for the radius and both angles, since the
// division by rr is then skipped.
template <class T>
void spheric_coord(const vec3<T>& xyz, T& r, T& theta, T& phi, std::string_view mode) {
  const double x = xyz(1), y = xyz(2), z = xyz(3);
  const double rr = std::sqrt(x * x + y * y + z * z);
  double th = 0.0, ph = 0.0;
  if (rr > 0.0) {
    double q = z / rr;
    // Rounding can carry z / rr just past 1 in magnitude, where acos would return NaN.
    if (std::fabs(q) > 1.0) q = q >= 0.0 ? 1.0 : -1.0;
    th = std::acos(q);
    // On the z axis, in either direction, phi is undefined and stays 0. The test compares radians,
    // so it has to come before the conversion to degrees.
    if (!(th < eps || std::fabs(th - pi) < eps)) ph = std::atan2(y, x);
  }
  if (degree_mode(mode)) {
    th *= to_deg;
    ph *= to_deg;
  }
  r = static_cast<T>(rr);
  theta = static_cast<T>(th);
  phi = static_cast<T>(ph);
}

// ------------------------------------------------ integer systems: working form
// Unknown k (1-based) is stored at index k-1; free-parameter numbers are 1-based.

struct solution {
  // An unknown reads c + f * (parameter v), plus f2 * (second parameter) in the two-parameter
  // plane. With these defaults, setting v to the unknown's own number is enough to make it free: 0
  // + 1 * itself.
  std::array<float, 3> c{0.0f, 0.0f, 0.0f};   // constant part
  std::array<float, 3> f{1.0f, 1.0f, 1.0f};   // factor of the free parameter
  std::array<float, 3> f2{0.0f, 0.0f, 0.0f};  // factor of the second free parameter
  std::array<int, 3> v{0, 0, 0};               // number of the free parameter, 0 when fixed
};

using row3 = std::array<int, 3>;

// Only records the message; control returns to the solver, which then hands back its solution
// still at the default values with v = 0. A caller has to look at the error state to tell this
// from a real answer.
void fail(const char* message) { set_error(math3d_error, math3d_error_message, message); }

// Copies the two-unknown solution s2 to unknowns i and j (0-based) of s,
// renumbering its free parameters 1 and 2 to i+1 and j+1.
void map_pair(const solution& s2, int i, int j, solution& s) {
  // With i = 0 and j = 2, parameter 1 of the pair becomes 1 and parameter 2 becomes 3, the numbers
  // of x and z in the full system. The f2 entries are left alone, because the two-unknown solvers
  // never set them.
  const int idx[2] = {i, j};
  for (int m = 0; m < 2; ++m) {
    const int k = idx[m];
    s.c[static_cast<std::size_t>(k)] = s2.c[static_cast<std::size_t>(m)];
    s.f[static_cast<std::size_t>(k)] = s2.f[static_cast<std::size_t>(m)];
    const int p = s2.v[static_cast<std::size_t>(m)];
    s.v[static_cast<std::size_t>(k)] = p == 0 ? 0 : idx[p - 1] + 1;
  }
}

// Solves w1 x + w2 y = t. When both coefficients are non-zero x is the parameter and y follows: 2x
// + 4y = 8 gives y = 2 - 0.5 x, that is c[1] = 2 and f[1] = -0.5. A zero coefficient leaves its
// unknown free and fixes the other.
solution solve_1x2(int w1, int w2, float t) {
  init_err_math3d();
  solution s;
  if (w1 == 0 && w2 == 0) {
    // With no unknown left, the equation holds only for a right-hand side of zero, taken within
    // eps.
    if (std::fabs(t) < eps)
      s.v = {1, 2, 0};
    else
      fail("Inconsistent solution (1x2)");
  } else if (w1 == 0) {
    s.v = {1, 0, 0};
    s.c[1] = t / static_cast<float>(w2);
    s.f[1] = 0.0f;
  } else if (w2 == 0) {
    s.v = {0, 2, 0};
    s.c[0] = t / static_cast<float>(w1);
    s.f[0] = 0.0f;
  } else {
    s.v = {1, 1, 0};
    s.c[1] = t / static_cast<float>(w2);
    s.f[1] = -(static_cast<float>(w1) / static_cast<float>(w2));
  }
  return s;
}

// Solves one equation in three unknowns by the number of zero coefficients. two_params tells
// whether the caller can receive a second factor; without it an equation with three non-zero
// coefficients is reported as an error.
solution solve_1x3(const row3& w, float t, bool two_params) {
  init_err_math3d();
  solution s;
  int zeros = 0;
  for (int k = 0; k < 3; ++k) zeros += w[static_cast<std::size_t>(k)] == 0;
  if (zeros == 3) {
    if (std::fabs(t) < eps)
      s.v = {1, 2, 3};
    else
      fail("Inconsistent solution (1 x 3)");
  } else if (zeros == 2) {
    // One unknown is fixed at t / w; the two with zero coefficients are each their own parameter.
    for (int k = 0; k < 3; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      if (w[uk] != 0) {
        s.c[uk] = t / static_cast<float>(w[uk]);
        s.f[uk] = 0.0f;
      } else {
        s.v[uk] = k + 1;
      }
    }
  } else if (zeros == 1) {
    // p is the unknown missing from the equation, i < j the two present. For 2y + 4z = 8, p = 0,
    // and the pair (y, z) gives z = 2 - 0.5 y, with parameter number 2 after map_pair. x then
    // becomes a free parameter of its own.
    const int p = w[0] == 0 ? 0 : (w[1] == 0 ? 1 : 2);
    const int i = p == 0 ? 1 : 0, j = p == 2 ? 1 : 2;
    const solution s2 = solve_1x2(w[static_cast<std::size_t>(i)], w[static_cast<std::size_t>(j)], t);
    map_pair(s2, i, j, s);
    s.v[static_cast<std::size_t>(p)] = p + 1;
  } else if (two_params) {
    // A general plane: x and y free, z on both.
    const float w3 = static_cast<float>(w[2]);
    // v has room for one parameter per unknown, so z names x there, and its dependence on y is
    // carried by f2 alone.
    s.v = {1, 2, 1};
    s.c[2] = t / w3;
    s.f[2] = -(static_cast<float>(w[0]) / w3);
    s.f2[2] = -(static_cast<float>(w[1]) / w3);
  } else {
    fail("Inconsistent case ax+by+cz=t (1x3)");
  }
  return s;
}

// Solves two equations in two unknowns: Cramer's rule for a non-zero determinant, otherwise a
// reduction to one equation or one unknown.
solution solve_2x2(const std::array<std::array<int, 2>, 2>& w, const std::array<float, 2>& t) {
  init_err_math3d();
  solution s;
  // The determinant is formed in int so that the test against zero is exact; the coefficients must
  // be small enough for the products to fit.
  const int det = w[0][0] * w[1][1] - w[1][0] * w[0][1];
  if (det != 0) {
    const float d = static_cast<float>(det);
    // For 2x + y = 5 and x + 3y = 10 the determinant is 5, x = (5 * 3 - 10 * 1) / 5 = 1 and y =
    // (10 * 2 - 5 * 1) / 5 = 3.
    s.c[0] = (t[0] * static_cast<float>(w[1][1]) - t[1] * static_cast<float>(w[0][1])) / d;
    s.c[1] = (t[1] * static_cast<float>(w[0][0]) - t[0] * static_cast<float>(w[1][0])) / d;
    s.f = {0.0f, 0.0f, 1.0f};
    return s;
  }
  const bool zero_row0 = w[0][0] == 0 && w[0][1] == 0;
  const bool zero_row1 = w[1][0] == 0 && w[1][1] == 0;
  if (zero_row0 && zero_row1) {
    if (std::fabs(t[0]) <= eps && std::fabs(t[1]) <= eps)
      s.v = {1, 2, 0};
    else
      fail("Inconsistent solution (2x2)");
    return s;
  }
  if (zero_row0) return solve_1x2(w[1][0], w[1][1], t[1]);
  if (zero_row1) return solve_1x2(w[0][0], w[0][1], t[0]);
  const bool zero_col0 = w[0][0] == 0 && w[1][0] == 0;
  const bool zero_col1 = w[0][1] == 0 && w[1][1] == 0;
  // With a zero determinant and neither a zero row nor a zero column the rows are proportional, so
  // the first one alone describes the line.
  if (!zero_col0 && !zero_col1) return solve_1x2(w[0][0], w[0][1], t[0]);
  // One zero column (two would make a zero row): the other unknown is fixed.
  const int z = zero_col0 ? 0 : 1, k = 1 - z;
  const auto uk = static_cast<std::size_t>(k);
  // The fixed unknown comes from the first row in which it has a non-zero coefficient; the unknown
  // of the zero column is free.
  s.c[uk] = w[0][uk] != 0 ? t[0] / static_cast<float>(w[0][uk]) : t[1] / static_cast<float>(w[1][uk]);
  s.f[uk] = 0.0f;
  s.v[static_cast<std::size_t>(z)] = z + 1;
  return s;
}

// Integer cross product. Its being exactly zero is the test used below for two proportional rows,
// and its components are the direction of the line in which two planes meet.
row3 cross_i(const row3& a, const row3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
bool is_zero(const row3& a) { return a[0] == 0 && a[1] == 0 && a[2] == 0; }

// The line of two independent equations: the lowest unknown k that varies
// along it is the parameter; the other two follow by Cramer's rule.
solution solve_line(const row3& r1, const row3& r2, float t1, float t2) {
  solution s;
  const row3 d = cross_i(r1, r2);
  // d[k] is non-zero for the chosen k, and det below equals d[k] up to sign, so the divisions are
  // defined once the caller has excluded proportional rows.
  const int k = d[0] != 0 ? 0 : (d[1] != 0 ? 1 : 2);
  const int i = k == 0 ? 1 : 0, j = k == 2 ? 1 : 2;
  const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j), uk = static_cast<std::size_t>(k);
  const float det = static_cast<float>(r1[ui] * r2[uj] - r1[uj] * r2[ui]);
  s.v[uk] = k + 1;
  const int fi = r2[uk] * r1[uj] - r1[uk] * r2[uj];
  const int fj = r2[ui] * r1[uk] - r1[ui] * r2[uk];
  // Example: x + y + z = 6 and x + 2y + 3z = 14 give d = (1, -2, 1), so x is the parameter and det
  // = 1. Then fi = -2 and fj = 1, the constants are 4 and 2, and the line is y = 4 - 2x, z = 2 +
  // x.
  s.c[ui] = (t1 * static_cast<float>(r2[uj]) - t2 * static_cast<float>(r1[uj])) / det;
  s.c[uj] = (t2 * static_cast<float>(r1[ui]) - t1 * static_cast<float>(r2[ui])) / det;
  s.f[ui] = static_cast<float>(fi) / det;
  s.f[uj] = static_cast<float>(fj) / det;
  s.v[ui] = fi == 0 ? 0 : k + 1;
  s.v[uj] = fj == 0 ? 0 : k + 1;
  // An integer 0 divided by a negative det would leave a negative zero in the factor; the unknown
  // is constant along the line, so a plain 0 is stored.
  if (fi == 0) s.f[ui] = 0.0f;
  if (fj == 0) s.f[uj] = 0.0f;
  return s;
}

// Row 1 has its one zero at p1, row 2 none.
solution solve_table_a(const row3& r1, const row3& r2, float t1, float t2, int p1) {
  solution s;
  const float a1 = static_cast<float>(r1[0]), b1 = static_cast<float>(r1[1]), c1 = static_cast<float>(r1[2]);
  const float a2 = static_cast<float>(r2[0]), b2 = static_cast<float>(r2[1]), c2 = static_cast<float>(r2[2]);
  if (p1 == 0) {
    // Eliminate z with integer multiples of both rows, exact for every c1.
    const solution s2 = solve_1x2(r1[2] * r2[0], r1[2] * r2[1] - r2[2] * r1[1], c1 * t2 - c2 * t1);
    map_pair(s2, 0, 1, s);
    if (s.v[1] == 0) {  // y fixed: so is z
      // Row 1 holds only y and z here, so z = (t1 - b1 y) / c1 with the fixed y put in.
      s.c[2] = t1 / c1 - s.c[1] * b1 / c1;
      s.f[2] = 0.0f;
    } else if (s.v[1] == 2) {  // x fixed, y free: z on y
      // The y coefficient cancelled in the elimination. For y + 2z = 4 and 3x + 2y + 4z = 11 the
      // reduced equation is 6x = 6, so x = 1, y is free and z = 2 - 0.5 y.
      s.v[2] = 2;
      s.c[2] = t1 / c1;
      s.f[2] = -(b1 / c1);
    } else {  // y on x: z on x
      s.v[2] = 1;
      s.c[2] = t1 / c1 - (b1 / c1) * s.c[1];
      s.f[2] = -(b1 / c1) * s.f[1];
    }
  } else if (p1 == 1) {
    // Row 1 holds x and z, giving z on x; put into row 2, that gives y. For x + 2z = 4 and x + y +
    // z = 5: z = 2 - 0.5 x and y = 3 - 0.5 x.
    s.v = {1, 1, 1};
    s.c[1] = (t2 - t1 * c2 / c1) / b2;
    s.f[1] = (a1 * c2 / c1 - a2) / b2;
    s.c[2] = t1 / c1;
    s.f[2] = -(a1 / c1);
  } else {
    // The same with y and z exchanged: row 1 gives y on x, and row 2 then gives z.
    s.v = {1, 1, 1};
    s.c[1] = t1 / b1;
    s.f[1] = -(a1 / b1);
    s.c[2] = (t2 - t1 * b2 / b1) / c2;
    s.f[2] = (b2 * a1 / b1 - a2) / c2;
  }
  return s;
}

// Row 1 has its one zero at p1, row 2 at p2 != p1; q is in both rows.
solution solve_table_b(const row3& r1, const row3& r2, float t1, float t2, int p1, int p2) {
  solution s;
  // The three indices add up to 3, so the zeros at 0 and 2 leave q = 1 as the unknown common to
  // both rows.
  const int q = 3 - p1 - p2;
  const auto uq = static_cast<std::size_t>(q);
  const int w1q = r1[uq], w2q = r2[uq];
  if (q == 0) {
    // x in both rows: x is the parameter, y and z each from its own row.
    s.v = {1, 1, 1};
    // Each row lacks either y or z, so the row with a non-zero y coefficient serves y and the
    // other one serves z, with its own right-hand side.
    const row3& ry = r1[1] != 0 ? r1 : r2;
    const float ty = r1[1] != 0 ? t1 : t2;
    const row3& rz = r1[2] != 0 ? r1 : r2;
    const float tz = r1[2] != 0 ? t1 : t2;
    s.c[1] = ty / static_cast<float>(ry[1]);
    s.f[1] = -static_cast<float>(ry[0]) / static_cast<float>(ry[1]);
    s.c[2] = tz / static_cast<float>(rz[2]);
    s.f[2] = -static_cast<float>(rz[0]) / static_cast<float>(rz[2]);
    return s;
  }
  // Eliminate q with integer multiples of both rows; the unknown at p2 occurs
  // only in row 1, the one at p1 only in row 2, so both reduced coefficients
  // are non-zero: the lower unknown (x) is free and the higher depends on it.
  std::array<int, 3> k{0, 0, 0};
  // For y + z = 5 and x + z = 4, q is z, and the reduced equation is -x + y = 1, so y = 1 + x. Row
  // 2 holds x and gives z = 4 - x.
  k[static_cast<std::size_t>(p2)] = r1[static_cast<std::size_t>(p2)] * w2q;
  k[static_cast<std::size_t>(p1)] = -r2[static_cast<std::size_t>(p1)] * w1q;
  const float rhs = t1 * static_cast<float>(w2q) - t2 * static_cast<float>(w1q);
  const int lo = p1 < p2 ? p1 : p2, hi = p1 < p2 ? p2 : p1;
  const solution s2 = solve_1x2(k[static_cast<std::size_t>(lo)], k[static_cast<std::size_t>(hi)], rhs);
  map_pair(s2, lo, hi, s);
  // q from the row that holds x (lo = 0 here).
  const bool x_in_row1 = p2 == 0;
  const float tq = x_in_row1 ? t1 : t2;
  const float wq = static_cast<float>(x_in_row1 ? w1q : w2q);
  const float wx = static_cast<float>(x_in_row1 ? r1[0] : r2[0]);
  s.v[uq] = 1;
  s.c[uq] = tq / wq;
  s.f[uq] = -wx / wq;
  return s;
}

// Solves two equations in three unknowns. Zero columns and zero rows are taken out first, because
// the later cases rely on their absence; what remains is sorted by the number of zeros in each
// row.
solution solve_2x3(const row3& w1, const row3& w2, float t1, float t2, bool two_params) {
  init_err_math3d();
  solution s;
  int zero_cols = 0;
  std::array<bool, 3> zc{};
  for (std::size_t k = 0; k < 3; ++k) {
    zc[k] = w1[k] == 0 && w2[k] == 0;
    zero_cols += zc[k];
  }
  if (zero_cols == 3) {
    if (std::fabs(t1) <= eps && std::fabs(t2) <= eps)
      s.v = {1, 2, 3};
    else
      fail("Inconsistent solution in (2x3)");
    return s;
  }
  if (zero_cols == 2) {
    for (int k = 0; k < 3; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      if (zc[uk]) {
        s.v[uk] = k + 1;
      } else {
        // Just one unknown occurs in the equations; it is taken from the first row that contains
        // it.
        s.c[uk] = w1[uk] != 0 ? t1 / static_cast<float>(w1[uk]) : t2 / static_cast<float>(w2[uk]);
        s.f[uk] = 0.0f;
      }
    }
    return s;
  }
  if (zero_cols == 1) {
    const int p = zc[0] ? 0 : (zc[1] ? 1 : 2);
    const int i = p == 0 ? 1 : 0, j = p == 2 ? 1 : 2;
    const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
    // The zero column drops out, leaving two equations in the unknowns i < j. The dropped unknown
    // is then free under its own number.
    const solution s2 = solve_2x2({{{w1[ui], w1[uj]}, {w2[ui], w2[uj]}}}, {t1, t2});
    map_pair(s2, i, j, s);
    s.v[static_cast<std::size_t>(p)] = p + 1;
    return s;
  }
  // No column is zero at this point, so when one row is zero the other has three non-zero
  // coefficients. This is therefore the general plane, which solve_1x3 accepts only with
  // two_params.
  if (is_zero(w1)) return solve_1x3(w2, t2, two_params);
  if (is_zero(w2)) return solve_1x3(w1, t1, two_params);

  auto zeros = [](const row3& r) { return (r[0] == 0) + (r[1] == 0) + (r[2] == 0); };
  row3 r1 = w1, r2 = w2;
  float u1 = t1, u2 = t2;
  // Puts the row with more zeros first, so that fewer patterns need handling below. The right-hand
  // sides must be swapped with their rows.
  if (zeros(r1) < zeros(r2)) {
    std::swap(r1, r2);
    std::swap(u1, u2);
  }
  const int m1 = zeros(r1), m2 = zeros(r2);
  auto zero_at = [](const row3& r) { return r[0] == 0 ? 0 : (r[1] == 0 ? 1 : 2); };
  if (m1 == 0) {
    // No zero coefficient anywhere: a line, or a plane when the rows are
    // proportional (the second right-hand side then goes untested).
    if (is_zero(cross_i(r1, r2))) return solve_1x3(r1, u1, two_params);
    return solve_line(r1, r2, u1, u2);
  }
  // Row 1 fixes one unknown, which is put into row 2. As no column is zero, row 2 has both other
  // coefficients non-zero. From 3y = 6 and x + 2y + 4z = 12: y = 2, then x + 4z = 8, so z = 2 -
  // 0.25 x.
  if (m1 == 2) {
    const int k = r1[0] != 0 ? 0 : (r1[1] != 0 ? 1 : 2);
    const auto uk = static_cast<std::size_t>(k);
    s.c[uk] = u1 / static_cast<float>(r1[uk]);
    s.f[uk] = 0.0f;
    const int i = k == 0 ? 1 : 0, j = k == 2 ? 1 : 2;
    const solution s2 = solve_1x2(r2[static_cast<std::size_t>(i)], r2[static_cast<std::size_t>(j)],
                                  u2 - s.c[uk] * static_cast<float>(r2[uk]));
    map_pair(s2, i, j, s);
    return s;
  }
  // Row 1 has exactly one zero from here on. If row 2 has one as well, it stands at another
  // position, since a shared one would be a zero column; solve_table_b depends on that.
  if (m2 == 0) return solve_table_a(r1, r2, u1, u2, zero_at(r1));
  return solve_table_b(r1, r2, u1, u2, zero_at(r1), zero_at(r2));
}

// Solves three equations in three unknowns: a unique solution by Cramer's rule, or else a choice
// of rows that describe the same line or plane, passed on to the smaller solvers.
solution solve_3x3(const std::array<row3, 3>& w0, const std::array<float, 3>& t0, bool two_params) {
  init_err_math3d();
  solution s;
  mat3i wm;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) wm(i, j) = w0[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
  const int det = determ_a_i(wm);
  if (det != 0) {
    mat3f wr;
    for (std::size_t k = 0; k < 9; ++k) wr.a[k] = static_cast<float>(wm.a[k]);
    for (int k = 1; k <= 3; ++k) {
      // Cramer's rule: column k is replaced by the right-hand side in a fresh copy, so that the
      // earlier replacement does not carry over. v stays 0 for the three unknowns, which marks
      // them as fixed.
      mat3f wk = wr;
      for (int i = 1; i <= 3; ++i) wk(i, k) = t0[static_cast<std::size_t>(i - 1)];
      s.c[static_cast<std::size_t>(k - 1)] = determ_a_r(wk) / static_cast<float>(det);
    }
    s.f = {0.0f, 0.0f, 0.0f};
    return s;
  }
  int zero_rows = 0;
  for (const row3& r : w0) zero_rows += is_zero(r);
  if (zero_rows == 3) {
    if (std::fabs(t0[0]) < eps && std::fabs(t0[1]) < eps && std::fabs(t0[2]) < eps)
      s.v = {1, 2, 3};
    else
      fail("Inconsistent system (3 x 3)");
    return s;
  }
  if (zero_rows == 2) {
    // The single non-zero row is passed on with its own right-hand side; the loop always finds it,
    // as the count above shows exactly one.
    for (std::size_t i = 0; i < 3; ++i)
      if (!is_zero(w0[i])) return solve_1x3(w0[i], t0[i], two_params);
  }
  if (zero_rows == 1) {
    std::array<std::size_t, 2> rows{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < 3; ++i)
      if (!is_zero(w0[i])) rows[n++] = i;
    return solve_2x3(w0[rows[0]], w0[rows[1]], t0[rows[0]], t0[rows[1]], two_params);
  }
  // Rows that are integer multiples of each other are made equal (the larger
  // replaced by the smaller, right-hand side included, unchecked).
  std::array<row3, 3> w = w0;
  std::array<float, 3> t = t0;
  auto scaled_equals = [](const row3& a, int q, const row3& b) {
    return a[0] * q == b[0] && a[1] * q == b[1] && a[2] * q == b[2];
  };
  const std::size_t pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  // Goes through the row pairs in turn, so a replacement made for one pair is seen by the next.
  // The rows (2, 4, 6) and (1, 2, 3) give q = 2 and both become (1, 2, 3).
  for (const auto& pr : pairs) {
    const std::size_t i = pr[0], j = pr[1];
    for (std::size_t c = 0; c < 3; ++c) {
      const int a = w[i][c], b = w[j][c];
      if (std::abs(b) < std::abs(a)) {
        // The integer quotient is only a candidate, since division truncates; scaled_equals
        // confirms it on the whole row. A negative q works too, as the right-hand side is copied
        // along with the row.
        const int q = b == 0 ? 0 : a / b;
        if (q != 0 && scaled_equals(w[j], q, w[i])) {
          w[i] = w[j];
          t[i] = t[j];
          break;
        }
      } else {
        const int q = a == 0 ? 0 : b / a;
        if (q != 0 && scaled_equals(w[i], q, w[j])) {
          w[j] = w[i];
          t[j] = t[i];
          break;
        }
      }
    }
  }
  // Equal rows count once: three equal rows leave one equation, two equal ones leave that row and
  // the third.
  if (w[0] == w[1]) {
    if (w[2] == w[0]) return solve_1x3(w[0], t[0], two_params);
    return solve_2x3(w[1], w[2], t[1], t[2], two_params);
  }
  // Rows 1 and 2 differ; when they are still dependent (a ratio that is not an
  // integer) the independent row 3 must take the place of row 2.
  if (is_zero(cross_i(w[0], w[1])) && !is_zero(cross_i(w[0], w[2])))
    return solve_2x3(w[0], w[2], t[0], t[2], two_params);
  // When rows 1 and 2 are independent, the zero determinant makes row 3 a combination of them, so
  // it narrows the solution no further.
  return solve_2x3(w[0], w[1], t[0], t[1], two_params);
}

// Copies the first n unknowns to the caller's 1-based views. The second factors are written only
// as far as their view reaches, which makes that output optional.
void store(const solution& s, int n, vec_view<float> sol_const, vec_view<float> sol_factor, vec_view<int> sol_free,
           vec_view<float> sol_factor2) {
  assert(sol_const.size() >= n && sol_factor.size() >= n && sol_free.size() >= n);
  for (int k = 1; k <= n; ++k) {
    const auto uk = static_cast<std::size_t>(k - 1);
    sol_const(k) = s.c[uk];
    sol_factor(k) = s.f[uk];
    sol_free(k) = s.v[uk];
    if (sol_factor2.size() >= k) sol_factor2(k) = s.f2[uk];
  }
}

row3 row_of(mat_view<const int> w, int i) { return {w(i, 1), w(i, 2), w(i, 3)}; }

}  // namespace

// ---------------------------------------------------------------- state

void init_err_math3d() { clear_error(math3d_error, math3d_error_message); }
// eps decides both when a right-hand side counts as zero in the integer systems and when a point
// counts as lying on the axis in the coordinate conversions, so a new value shifts both.
void set_eps(float new_eps) { eps = new_eps; }
void set_eps_default() { eps = 1.0e-5f; }

// ---------------------------------------------------------------- products, determinants, inverses

vec3f cross_product_sp(const vec3f& u, const vec3f& v) { return cross(u, v); }
vec3d cross_product_dp(const vec3d& u, const vec3d& v) { return cross(u, v); }

// Exact as long as the int products and their sum fit; solve_3x3 relies on that when it compares
// the result with 0.
int determ_a_i(const mat3i& a) {
  return a(1, 1) * a(2, 2) * a(3, 3) + a(2, 1) * a(3, 2) * a(1, 3) + a(1, 2) * a(2, 3) * a(3, 1) -
         a(3, 1) * a(2, 2) * a(1, 3) - a(3, 2) * a(2, 3) * a(1, 1) - a(2, 1) * a(1, 2) * a(3, 3);
}

// The terms are formed and summed in double and rounded to single once at the end. solve_3x3 takes
// the numerators of Cramer's rule from here.
float determ_a_r(const mat3f& m) {
  auto a = [&](int i, int j) { return static_cast<double>(m(i, j)); };
  return static_cast<float>(a(1, 1) * a(2, 2) * a(3, 3) + a(2, 1) * a(3, 2) * a(1, 3) + a(1, 2) * a(2, 3) * a(3, 1) -
                            a(3, 1) * a(2, 2) * a(1, 3) - a(3, 2) * a(2, 3) * a(1, 1) - a(2, 1) * a(1, 2) * a(3, 3));
}

// The triple product a . (b x c), which equals the determinant with the three vectors as rows; it
// changes sign when two of them are swapped.
int determ_v_i(const vec3i& a, const vec3i& b, const vec3i& c) {
  return a(1) * (b(2) * c(3) - b(3) * c(2)) + a(2) * (c(1) * b(3) - c(3) * b(1)) + a(3) * (b(1) * c(2) - c(1) * b(2));
}

float determ_v_r(const vec3f& a, const vec3f& b, const vec3f& c) {
  auto d = [](float x) { return static_cast<double>(x); };
  return static_cast<float>(d(a(1)) * (d(b(2)) * d(c(3)) - d(b(3)) * d(c(2))) +
                            d(a(2)) * (d(c(1)) * d(b(3)) - d(c(3)) * d(b(1))) +
                            d(a(3)) * (d(b(1)) * d(c(2)) - d(c(1)) * d(b(2))));
}

mat3f invert_sp(const mat3f& a) { return invert(a); }
mat3d invert_dp(const mat3d& a) { return invert(a); }

// Both outcomes are written from b after a has been read, so a and inverse may be the same matrix.
// For a singular matrix inverse receives the undivided adjugate.
void matrix_inverse(const mat3f& a, mat3f& inverse, int& ierr) {
  ierr = 0;
  init_err_math3d();
  std::array<double, 9> b{};
  const double det = adjugate(a, b);
  // The limit applies to the determinant itself, not to a scaled one: 1e-7 times the unit matrix
  // has a determinant of about 1e-21 and is rejected, though it is perfectly regular.
  if (!(std::fabs(det) >= static_cast<double>(1.0e-20f))) {  // NaN counts as singular
    ierr = 1;
    set_error(math3d_error, math3d_error_message, "Singular Matrix: inversion impossible");
    for (std::size_t k = 0; k < 9; ++k) inverse.a[k] = static_cast<float>(b[k]);
    return;
  }
  const double inv = 1.0 / det;
  for (std::size_t k = 0; k < 9; ++k) inverse.a[k] = static_cast<float>(b[k] * inv);
}

// ---------------------------------------------------------------- rotations, lengths

vec3f rotate_ox(const vec3f& x, float angle) {
  const float c = cosd_sp(angle), s = sind_sp(angle);
  return {{x(1), c * x(2) - s * x(3), s * x(2) + c * x(3)}};
}
// Turns z towards x, which puts the minus sign in the last row: with c = 0 and s = 1, (0, 0, 1)
// becomes (1, 0, 0).
vec3f rotate_oy(const vec3f& x, float angle) {
  const float c = cosd_sp(angle), s = sind_sp(angle);
  return {{c * x(1) + s * x(3), x(2), -s * x(1) + c * x(3)}};
}
// Turns x towards y: with c = 0 and s = 1, (1, 0, 0) becomes (0, 1, 0).
vec3f rotate_oz(const vec3f& x, float angle) {
  const float c = cosd_sp(angle), s = sind_sp(angle);
  return {{c * x(1) - s * x(2), s * x(1) + c * x(2), x(3)}};
}

// Length of the product a b, accumulated in double and rounded once on return.
float veclength(const mat3f& a, const vec3f& b) {
  double sum = 0.0;
  for (int i = 1; i <= 3; ++i) {
    const double y = static_cast<double>(a(i, 1)) * b(1) + static_cast<double>(a(i, 2)) * b(2) +
                     static_cast<double>(a(i, 3)) * b(3);
    sum += y * y;
  }
  return static_cast<float>(std::sqrt(sum));
}

// ---------------------------------------------------------------- coordinate systems

void get_cart_from_cylin_sp(float rho, float phi, float zeta, vec3f& xyz, std::string_view mode) {
  cart_from_cylin(rho, phi, zeta, xyz, mode);
}
void get_cart_from_cylin_dp(double rho, double phi, double zeta, vec3d& xyz, std::string_view mode) {
  cart_from_cylin(rho, phi, zeta, xyz, mode);
}
void get_cylindr_coord_sp(const vec3f& xyz, float& rho, float& phi, float& zeta, std::string_view mode) {
  cylindr_coord(xyz, rho, phi, zeta, mode);
}
void get_cylindr_coord_dp(const vec3d& xyz, double& rho, double& phi, double& zeta, std::string_view mode) {
  cylindr_coord(xyz, rho, phi, zeta, mode);
}
void get_cart_from_spher_sp(float r, float theta, float phi, vec3f& xyz, std::string_view mode) {
  cart_from_spher(r, theta, phi, xyz, mode);
}
void get_cart_from_spher_dp(double r, double theta, double phi, vec3d& xyz, std::string_view mode) {
  cart_from_spher(r, theta, phi, xyz, mode);
}
void get_spheric_coord_sp(const vec3f& xyz, float& r, float& theta, float& phi, std::string_view mode) {
  spheric_coord(xyz, r, theta, phi, mode);
}
void get_spheric_coord_dp(const vec3d& xyz, double& r, double& theta, double& phi, std::string_view mode) {
  spheric_coord(xyz, r, theta, phi, mode);
}

// Coefficients of pa x + pb y + pc z + pd = 0. The normal is not scaled to unit length: (0, 0, 2),
// (1, 0, 2) and (0, 1, 2) give (0, 0, 1) and pd = -2. Collinear points give four zeros.
void get_plane_from_points(const vec3f& p1, const vec3f& p2, const vec3f& p3, float& pa, float& pb, float& pc,
                           float& pd) {
  const vec3f n = cross_product_sp(p2 - p1, p3 - p1);
  pa = n(1);
  pb = n(2);
  pc = n(3);
  pd = -(pa * p2(1) + pb * p2(2) + pc * p2(3)) + 0.0f;  // + 0: no negative zero for collinear points
}

// ---------------------------------------------------------------- eigen-decomposition
// Cyclic Jacobi on the upper triangle with the symmetric reflection-rotation
// R = [[co, s], [s, -co]] on each pair; the work is in double.

void matrix_diageigen(const mat3f& a, vec3f& values, mat3f& vectors) {
  init_err_math3d();
  constexpr double tiny = static_cast<double>(1.0e-7f);
  constexpr int max_sweeps = 50;
  double e[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) e[i][j] = e[j][i] = a(i + 1, j + 1);
  double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double s_prev = 0.0;
  for (int i = 0; i < 3; ++i) {
    s_prev += e[i][i] * e[i][i];
    for (int j = i + 1; j < 3; ++j) s_prev += e[i][j] * e[i][j];
  }
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  bool converged = false;
  for (int sweep = 1; sweep <= max_sweeps && !converged; ++sweep) {
    for (const auto& pr : pairs) {
      const int i = pr[0], j = pr[1];
      const double d = e[i][i] - e[j][j];
      double co = 0.0, s = 0.0;
      if (std::fabs(d) > tiny) {
        if (std::fabs(e[i][j]) > tiny) {
          // Chooses the angle that cancels e[i][j]. For diagonal entries 4 and 1 with 2 between
          // them, d = 3 and h = 5, so co is about 0.894 and s about 0.447, and the diagonal
          // becomes 5 and 0. co is at least 0.707, so the division by it is defined.
          const double h = std::sqrt(d * d + 4.0 * e[i][j] * e[i][j]);
          co = std::sqrt((1.0 + std::fabs(d) / h) * 0.5);
          s = 2.0 * e[i][j] * (d >= 0.0 ? 1.0 : -1.0) / (2.0 * co * h);
        } else {
          e[i][j] = e[j][i] = 0.0;
          continue;
        }
      } else {
        // Nearly equal diagonal entries call for a turn of 45 degrees: entries 2 and 2 with 1
        // between them become 3 and 1.
        co = s = 1.0 / std::sqrt(2.0);
      }
      double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      r[i][i] = co;
      r[i][j] = r[j][i] = s;
      r[j][j] = -co;
      // Applies the same R to the columns of v, so that column k of v stays the vector belonging
      // to e[k][k].
      for (int k = 0; k < 3; ++k) {
        const double vi = v[k][i], vj = v[k][j];
        v[k][i] = co * vi + s * vj;
        v[k][j] = s * vi - co * vj;
      }
      // Forms R^T e R in full and copies back its upper triangle to both halves, which keeps e
      // exactly symmetric despite rounding.
      double er[3][3], rer[3][3];
      for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n) er[m][n] = e[m][0] * r[0][n] + e[m][1] * r[1][n] + e[m][2] * r[2][n];
      for (int m = 0; m < 3; ++m)
        for (int n = 0; n < 3; ++n) rer[m][n] = r[0][m] * er[0][n] + r[1][m] * er[1][n] + r[2][m] * er[2][n];
      for (int m = 0; m < 3; ++m)
        for (int n = m; n < 3; ++n) e[m][n] = e[n][m] = rer[m][n];
      // The rotation cancels this element in theory; storing 0 removes the rounding residue.
      e[i][j] = e[j][i] = 0.0;
    }
    // As off-diagonal weight moves onto the diagonal, the sum of its squares grows towards a
    // limit; the sweeps end once the relative gain is no more than tiny.
    const double sum = e[0][0] * e[0][0] + e[1][1] * e[1][1] + e[2][2] * e[2][2];
    // The zero matrix stays zero: 0/0 counts as no change.
    converged = (sum == 0.0 && s_prev == 0.0) || 1.0 - s_prev / sum <= tiny;
    s_prev = sum;
  }
  // The values keep the order of the diagonal and are not sorted; column k of vectors belongs to
  // value k. They are written even when the sweeps ran out, in which case the error state is
  // raised as well.
  for (int k = 0; k < 3; ++k) {
    values(k + 1) = static_cast<float>(e[k][k]);
    for (int m = 0; m < 3; ++m) vectors(m + 1, k + 1) = static_cast<float>(v[m][k]);
  }
  if (!converged)
    set_error(math3d_error, math3d_error_message, " Convergence not reached in diagonalization");
}

// ---------------------------------------------------------------- integer systems

void resolv_sist_1x2(vec_view<const int> w, float t, vec_view<float> sol_const, vec_view<float> sol_factor,
                     vec_view<int> sol_free) {
  assert(w.size() >= 2);
  store(solve_1x2(w(1), w(2), t), 2, sol_const, sol_factor, sol_free, {});
}

void resolv_sist_1x3(vec_view<const int> w, float t, vec_view<float> sol_const, vec_view<float> sol_factor,
                     vec_view<int> sol_free, vec_view<float> sol_factor2) {
  assert(w.size() >= 3);
  // A second-factor view of at least three elements is what permits the two-parameter answer for a
  // general plane.
  store(solve_1x3({w(1), w(2), w(3)}, t, sol_factor2.size() >= 3), 3, sol_const, sol_factor, sol_free, sol_factor2);
}

void resolv_sist_2x2(mat_view<const int> w, vec_view<const float> t, vec_view<float> sol_const,
                     vec_view<float> sol_factor, vec_view<int> sol_free) {
  assert(w.rows >= 2 && w.cols >= 2 && t.size() >= 2);
  store(solve_2x2({{{w(1, 1), w(1, 2)}, {w(2, 1), w(2, 2)}}}, {t(1), t(2)}), 2, sol_const, sol_factor, sol_free, {});
}

void resolv_sist_2x3(mat_view<const int> w, vec_view<const float> t, vec_view<float> sol_const,
                     vec_view<float> sol_factor, vec_view<int> sol_free, vec_view<float> sol_factor2) {
  assert(w.rows >= 2 && w.cols >= 3 && t.size() >= 2);
  store(solve_2x3(row_of(w, 1), row_of(w, 2), t(1), t(2), sol_factor2.size() >= 3), 3, sol_const, sol_factor,
        sol_free, sol_factor2);
}

void resolv_sist_3x3(mat_view<const int> w, vec_view<const float> t, vec_view<float> sol_const,
                     vec_view<float> sol_factor, vec_view<int> sol_free, vec_view<float> sol_factor2) {
  assert(w.rows >= 3 && w.cols >= 3 && t.size() >= 3);
  store(solve_3x3({row_of(w, 1), row_of(w, 2), row_of(w, 3)}, {t(1), t(2), t(3)}, sol_factor2.size() >= 3), 3,
        sol_const, sol_factor, sol_free, sol_factor2);
}

void resolv_sist_3x3(const mat3i& w, const vec3f& t, vec3f& sol_const, vec3f& sol_factor, vec3i& sol_free,
                     vec3f* sol_factor2) {
  // A null sol_factor2 becomes an empty view, so a general plane is then reported as an error
  // instead of being solved with two parameters.
  resolv_sist_3x3(w.view(), t.view(), sol_const.view(), sol_factor.view(), sol_free.view(),
                  sol_factor2 ? sol_factor2->view() : vec_view<float>{});
}
