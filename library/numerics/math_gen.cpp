// math_gen: module state, scalar functions, comparisons, searches and swaps.
#include "numerics/math_gen.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double to_rad = 0.017453292519943295;  // pi/180
constexpr double to_deg = 57.29577951308232;     // 180/pi

// Threshold of the Bessel and rtan dead zones: a single-precision literal, also
// where the work is in double.
constexpr float small_arg = 1.0e-5f;

// Nearest integer, halves away from zero (Fortran NINT).
inline float nint_f(float v) { return std::round(v); }

// The squares are formed in double, where no finite float overflows or underflows, and the root is
// then rounded to single. That rounding lets a value sitting exactly on a single-precision
// tolerance compare as equal to it.
inline double modulus(std::complex<float> z) {
  const double re = z.real(), im = z.imag();
  return static_cast<float>(std::sqrt(re * re + im * im));
}

// Bisection that keeps the answer between jl and ju. The starting bounds 0 and n + 1 are sentinels
// and are never read, because jm always lies strictly between them.
template <class T>
int locate(vec_view<const T> xx, int n, T x) {
  if (n <= 0) return 0;
  // A table of one element, or one whose ends are equal, follows the descending rule.
  const bool ascending = xx(n) > xx(1);
  int jl = 0, ju = n + 1;
  while (ju - jl > 1) {
    const int jm = (ju + jl) / 2;
    // One test serves both directions, but a tie goes to different sides. With 10, 20, 30 and x =
    // 20, ju becomes 2, then jl becomes 1, and the result is 1. With 30, 20, 10 and x = 20, jl
    // becomes 2 and the result is 2.
    if (ascending == (x > xx(jm)))
      jl = jm;
    else
      ju = jm;
  }
  return jl;
}

// Scan from the last element to the first, the candidate replaced on ties, so
// that ties go to the lowest position.
template <class T, class Better>
int extreme_loc(vec_view<const T> a, T start, Better better_or_equal) {
  // Stays 0 when no element is accepted, as for an empty vector. A NaN fails both >= and <=, so it
  // is passed over.
  int pos = 0;
  T best = start;
  // For a maximum over 3, 7, 7 the scan takes position 3, replaces it with 2 on the tie, rejects
  // the 3 and returns 2.
  for (int i = a.size(); i >= 1; --i) {
    if (better_or_equal(a(i), best)) {
      best = a(i);
      pos = i;
    }
  }
  return pos;
}

template <class T>
T trace(mat_view<const T> a) {
  T s{};
  const int m = a.rows < a.cols ? a.rows : a.cols;
  for (int i = 1; i <= m; ++i) s += a(i, i);
  return s;
}

// The extent of a alone drives the loop, so b must be at least as long.
template <class T>
void swap_vec(vec_view<T> a, vec_view<T> b) {
  for (int i = 1; i <= a.size(); ++i) {
    const T t = a(i);
    a(i) = b(i);
    b(i) = t;
  }
}

template <class T>
void swap_mat(mat_view<T> a, mat_view<T> b) {
  for (int j = 1; j <= a.cols; ++j)
    for (int i = 1; i <= a.rows; ++i) {
      const T t = a(i, j);
      a(i, j) = b(i, j);
      b(i, j) = t;
    }
}

// Gives the fractional part of u in [0, 1): 2.25 becomes 12.25 and gives 0.25, while -0.25 becomes
// 9.75 and gives 0.75. A tiny negative such as -1e-7 is absorbed by the addition, giving exactly
// 10 and so 0 rather than a value just under 1.
float reduce_component(float u) {
  const float t = u + 10.0f;  // rounded to single on purpose: near-integers reduce to 0
  float r = t - std::trunc(t);
  // The truncation goes towards zero, so a negative t leaves a negative remainder: u = -12.25
  // gives t = -2.25 and r = -0.25, which the added 1 turns into 0.75.
  if (r < 0.0f) {  // u below -10
    r += 1.0f;
    // Keeps the interval half open: 1 is the same lattice position as 0.
    if (r >= 1.0f) r = 0.0f;
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------- module state

void init_err_mathgen() { clear_error(mathgen_error, mathgen_error_message); }
// Zero makes the equality tests exact. With a negative value even two identical elements count as
// different, since no magnitude is at or below it.
void set_epsg(float eps) { epsg = eps; }
// Repeats the initial value given at the declaration of epsg; the two have to change together.
void set_epsg_default() { epsg = 1.0e-5f; }

// ---------------------------------------------------------------- degree trigonometry

float acosd_sp(float x) {
  // Rounding can push a cosine slightly past 1, for example to 1.0000001, where std::acos would
  // return NaN. A NaN argument fails this test and comes out as NaN.
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
  // The arc cosine is taken in single precision; only the conversion to degrees runs in double, so
  // that step is rounded once.
  return static_cast<float>(static_cast<double>(std::acos(x)) * to_deg);
}
double acosd_dp(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
  return std::acos(x) * to_deg;
}
float asind_sp(float x) {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
  return static_cast<float>(static_cast<double>(std::asin(x)) * to_deg);
}
double asind_dp(double x) {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
  return std::asin(x) * to_deg;
}
// Unlike rtan_sp there is no dead zone: however small the coordinates, their signs and ratio
// decide the angle. y = 1, x = -1 gives 135.
float atan2d_sp(float y, float x) { return static_cast<float>(static_cast<double>(std::atan2(y, x)) * to_deg); }
double atan2d_dp(double y, double x) { return std::atan2(y, x) * to_deg; }
float atand_sp(float x) { return static_cast<float>(static_cast<double>(std::atan(x)) * to_deg); }
double atand_dp(double x) { return std::atan(x) * to_deg; }
// The angle is converted to radians in double before the cosine is taken. Since pi/2 has no exact
// double value, 90 degrees gives a tiny non-zero number, not 0.
float cosd_sp(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle) * to_rad)); }
double cosd_dp(double angle) { return std::cos(angle * to_rad); }
float sind_sp(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle) * to_rad)); }
double sind_dp(double angle) { return std::sin(angle * to_rad); }
// For the same reason 90 degrees gives a very large finite number, not infinity.
float tand_sp(float angle) { return static_cast<float>(std::tan(static_cast<double>(angle) * to_rad)); }
double tand_dp(double angle) { return std::tan(angle * to_rad); }

// ---------------------------------------------------------------- Bessel functions
// Coefficients: Numerical Recipes, 2nd ed., bessj0 and bessj1.

float bessj0(float x) {
  // J0 differs from 1 by about x^2/4, here at most 2.5e-11, which single precision cannot show
  // next to 1.
  if (std::fabs(x) < small_arg) return 1.0f;
  if (std::fabs(x) < 8.0f) {
    // J0 is even, so working with x^2 makes the sign of x irrelevant.
    const double y = static_cast<double>(x) * static_cast<double>(x);
    const double p = 57568490574.0 +
                     y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    const double q = 57568490411.0 +
                     y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y * 1.0))));
    return static_cast<float>(p / q);
  }
  // From 8 upwards a damped cosine and sine are used, with correction series in z = 8/ax. z never
  // exceeds 1 here, which keeps the polynomials within their range.
  const float ax = std::fabs(x);
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z) * static_cast<double>(z);
  const float xx = ax - 0.785398164f;
  const double p = 1.0 + y * (-0.1098628627e-2 + y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
  const double q = -0.1562499995e-1 +
                   y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 + y * (-0.934945152e-7))));
  const float root = std::sqrt(0.636619772f / ax);
  return static_cast<float>(static_cast<double>(root) * (static_cast<double>(std::cos(xx)) * p -
                                                         static_cast<double>(z) * static_cast<double>(std::sin(xx)) * q));
}

float bessj1(float x) {
  if (std::fabs(x) < small_arg) return 0.0f;
  if (std::fabs(x) < 8.0f) {
    const double y = static_cast<double>(x) * static_cast<double>(x);
    const double r = 72362614232.0 +
                     y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.4826 + y * (-30.16036606)))));
    const double s = 144725228442.0 +
                     y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y * 1.0))));
    // The factor x carries the sign, as J1 is odd while r and s depend on x^2 only.
    return static_cast<float>(static_cast<double>(x) * r / s);
  }
  const float ax = std::fabs(x);
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z) * static_cast<double>(z);
  const float xx = ax - 2.356194491f;
  const double p = 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
  const double q = 0.04687499995 +
                   y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
  const float root = std::sqrt(0.636619772f / ax);
  double ans = static_cast<double>(root) * (static_cast<double>(std::cos(xx)) * p -
                                            static_cast<double>(z) * static_cast<double>(std::sin(xx)) * q);
  // The asymptotic form was evaluated for the magnitude of x, so the odd symmetry is restored
  // here.
  if (x < 0.0f) ans = -ans;
  return static_cast<float>(ans);
}

float bessj(int n, float x) {
  if (n < 0) {
    // The most negative int has no positive counterpart, so it must return before -n is formed.
    if (n == std::numeric_limits<int>::min()) return 0.0f;  // far below any representable value
    const float r = bessj(-n, x);
    // The remainder of a negative odd n is -1, hence the test against 0 and not against 1.
    return (n % 2 != 0) ? -r : r;
  }
  if (n == 0) return bessj0(x);
  if (n == 1) return bessj1(x);
  const float ax = std::fabs(x);
  // Every order from 2 up vanishes at 0, and the division for tox just below needs a non-zero ax.
  if (ax == 0.0f) return 0.0f;
  const double tox = 2.0 / static_cast<double>(ax);
  double ans = 0.0;
  if (ax > static_cast<float>(n)) {
    // Upward recurrence is stable above the order.
    double bjm = bessj0(ax);
    double bj = bessj1(ax);
    // Each pass applies J(j+1) = (2j/x) J(j) - J(j-1). For n = 3, j = 1 yields J2 and j = 2 yields
    // J3.
    for (int j = 1; j <= n - 1; ++j) {
      const double bjp = j * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    ans = bj;
  } else {
    // Miller's downward recurrence, normalised by J0 + 2 J2 + 2 J4 + ... = 1.
    constexpr double bigno = 1.0e10, bigni = 1.0e-10;
    // The start must lie above n so that the arbitrary starting values have died out by order n,
    // and it must be even for the jsum alternation to pick even orders. For n = 2 the root
    // truncates to 8, so m = 10; for n = 10, m = 30.
    const int m = 2 * ((n + static_cast<int>(std::sqrt(40.0f * static_cast<float>(n)))) / 2);
    // The values 1 and 0 are arbitrary: all terms share one unknown scale, which the final
    // division by sum removes.
    double bj = 1.0, bjp = 0.0, sum = 0.0;
    bool jsum = false;
    for (int j = m; j >= 1; --j) {
      const double bjm = j * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      // The terms grow quickly on the way down. All four quantities are scaled together, because
      // ans and sum must keep the same factor for their ratio to be right.
      if (std::fabs(bj) > bigno) {
        bj *= bigni;
        bjp *= bigni;
        ans *= bigni;
        sum *= bigni;
      }
      // After the step bj has order j - 1. The first pass gives the odd order m - 1 and is
      // skipped, the next is added, and the last pass adds J0.
      if (jsum) sum += bj;
      jsum = !jsum;
      // bjp now holds order j, so this captures the unnormalised Jn. The loop must still run down
      // to J0 to complete the sum.
      if (j == n) ans = bjp;
    }
    // sum holds J0 + J2 + J4 + ..., so doubling it counts J0 twice; bj is J0 at this point and is
    // taken off once.
    sum = 2.0 * sum - bj;
    ans /= sum;
  }
  if (x < 0.0f && (n % 2) == 1) ans = -ans;
  return static_cast<float>(ans);
}

// ---------------------------------------------------------------- integers

int factorial(int n) {
  // Widening before the negation keeps the most negative int representable.
  const std::int64_t m = n < 0 ? -static_cast<std::int64_t>(n) : n;
  std::int64_t f = 1;
  for (std::int64_t i = 2; i <= m; ++i) {
    f *= i;
    // Testing after every product also keeps f far from the 64-bit limit: 12! = 479001600 passes,
    // 13! = 6227020800 returns 0, so the loop ends early however large n is.
    if (f > std::numeric_limits<int>::max()) return 0;
  }
  return static_cast<int>(f);
}

int pgcd(int a, int b) {
  std::int64_t u = a < 0 ? -static_cast<std::int64_t>(a) : a;
  std::int64_t v = b < 0 ? -static_cast<std::int64_t>(b) : b;
  // Euclid's algorithm; arguments in the wrong order are exchanged by the first pass. 12 and 18 go
  // through (18, 12), (12, 6) and (6, 0), giving 6.
  while (v != 0) {
    const std::int64_t r = u % v;
    u = v;
    v = r;
  }
  return u > std::numeric_limits<int>::max() ? 0 : static_cast<int>(u);
}

int ppcm(int a, int b) {
  if (a == 0 || b == 0) return 0;
  const std::int64_t u = a < 0 ? -static_cast<std::int64_t>(a) : a;
  const std::int64_t v = b < 0 ? -static_cast<std::int64_t>(b) : b;
  // The divisor is found here in 64 bits. Calling pgcd would give 0 when both magnitudes are 2^31,
  // and the division below would then be by zero.
  std::int64_t g = u, h = v;
  while (h != 0) {
    const std::int64_t r = g % h;
    g = h;
    h = r;
  }
  // Dividing first is exact and keeps the product within 2^62. For 4 and 6, g = 2 and the result
  // is 2 * 6 = 12.
  const std::int64_t l = u / g * v;
  return l > std::numeric_limits<int>::max() ? 0 : static_cast<int>(l);
}

// ---------------------------------------------------------------- hypotenuse, negligibility, rtan

namespace {
// sqrt(a^2 + b^2) scaled by the larger magnitude, so that neither square
// overflows nor underflows.
template <class T>
T pythag_work(T a, T b) {
  const T aa = std::fabs(a), ab = std::fabs(b);
  // Dividing the smaller by the larger keeps r at most 1, so its square cannot overflow. For 3 and
  // 4 the other branch gives r = 0.75 and 4 * 1.25 = 5.
  if (aa > ab) {
    const T r = ab / aa;
    return aa * std::sqrt(T(1) + r * r);
  }
  // Here ab is the larger magnitude, so both are zero or subnormal. Returning 0 also avoids 0/0.
  if (ab < std::numeric_limits<T>::min()) return T(0);
  const T r = aa / ab;
  return ab * std::sqrt(T(1) + r * r);
}
}  // namespace

float pythag_sp(float a, float b) { return pythag_work(a, b); }
double pythag_dp(double a, double b) { return pythag_work(a, b); }

bool negligibler(float x) { return std::fabs(x) <= epsg; }
bool negligiblec(std::complex<float> z) { return modulus(z) <= epsg; }

namespace {
template <class T>
void rtan_work(T y, T x, T& ang, bool degrees) {
  constexpr T e = static_cast<T>(small_arg);
  constexpr T half_pi = static_cast<T>(1.5707963267948966);
  constexpr T pi = static_cast<T>(3.141592653589793);
  // The double version uses the same threshold, so a point with both coordinates of 1e-6 has angle
  // 0 there too.
  if (std::fabs(x) < e && std::fabs(y) < e) {
    ang = T(0);
    return;
  }
  if (std::fabs(x) < e)
    ang = half_pi;
  else {
    // The smaller magnitude is always divided by the larger, so the quotient stays at most 1. This
    // is the first-quadrant angle; the signs are applied afterwards. For x = -1, y = 1 it is pi/4,
    // which the reflection turns into 3 pi/4.
    ang = std::fabs(y) < std::fabs(x) ? std::atan(std::fabs(y) / std::fabs(x))
                                      : half_pi - std::atan(std::fabs(x) / std::fabs(y));
    if (x < T(0)) ang = pi - ang;
  }
  // This also sets the sign of the half_pi case. Negative zero is not below 0, so x = -1 with y =
  // -0.0 gives pi, where std::atan2 gives -pi.
  if (y < T(0)) ang = -ang;
  if (degrees) ang = static_cast<T>(static_cast<double>(ang) * to_deg);
}
}  // namespace

void rtan_sp(float y, float x, float& ang) { rtan_work(y, x, ang, false); }
void rtan_sp(float y, float x, float& ang, std::string_view) { rtan_work(y, x, ang, true); }
void rtan_dp(double y, double x, double& ang) { rtan_work(y, x, ang, false); }
void rtan_dp(double y, double x, double& ang, std::string_view) { rtan_work(y, x, ang, true); }

// ---------------------------------------------------------------- co-linearity

bool co_linear_c(vec_view<const std::complex<float>> a, vec_view<const std::complex<float>> b, int n) {
  if (n <= 0) return true;
  int ka = 0, kb = 0;
  for (int i = 1; i <= n && ka == 0; ++i)
    if (modulus(a(i)) > epsg) ka = i;
  for (int i = 1; i <= n && kb == 0; ++i)
    if (modulus(b(i)) > epsg) kb = i;
  // Covers the case where only one vector is negligible, as one index is then 0 and the other is
  // not.
  if (ka != kb) return false;
  if (ka == 0) return true;
  // The ratio comes from the first significant pair, e.g. (0, 2, 4) against (0, 1, 2) gives c = 2
  // at position 2. The tolerance below is absolute and in the units of a, so exchanging a and b
  // can change the answer.
  const std::complex<float> c = a(ka) / b(kb);
  for (int i = 1; i <= n; ++i)
    if (modulus(a(i) - c * b(i)) > epsg) return false;
  return true;
}

bool co_linear_i(vec_view<const int> a, vec_view<const int> b, int n) {
  if (n <= 0) return true;
  int ka = 0, kb = 0;
  for (int i = 1; i <= n && ka == 0; ++i)
    if (a(i) != 0) ka = i;
  for (int i = 1; i <= n && kb == 0; ++i)
    if (b(i) != 0) kb = i;
  if (ka != kb) return false;
  if (ka == 0) return true;
  const float c = static_cast<float>(a(ka)) / static_cast<float>(b(kb));
  // The ratio is generally inexact, so each product is rounded back to an integer: (2, 4, 6)
  // against (3, 6, 9) has c near 0.6667, and c * 9 rounds to 6. The comparison is in double, which
  // holds both an int and a float exactly.
  for (int i = 1; i <= n; ++i)
    if (static_cast<double>(a(i)) != static_cast<double>(nint_f(c * static_cast<float>(b(i))))) return false;
  return true;
}

bool co_linear_r(vec_view<const float> a, vec_view<const float> b, int n) {
  if (n <= 0) return true;
  int ka = 0, kb = 0;
  for (int i = 1; i <= n && ka == 0; ++i)
    if (std::fabs(a(i)) > epsg) ka = i;
  for (int i = 1; i <= n && kb == 0; ++i)
    if (std::fabs(b(i)) > epsg) kb = i;
  if (ka != kb) return false;
  if (ka == 0) return true;
  const float c = a(ka) / b(kb);
  for (int i = 1; i <= n; ++i)
    if (std::fabs(a(i) - c * b(i)) > epsg) return false;
  return true;
}

// ---------------------------------------------------------------- equality

bool equal_matrix_i(mat_view<const int> a, mat_view<const int> b, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      if (a(i, j) != b(i, j)) return false;
  return true;
}
// The test is a negated <= so that a NaN difference counts as unequal; a plain > would accept it.
// Two equal infinities also compare unequal, because their difference is NaN.
bool equal_matrix_r(mat_view<const float> a, mat_view<const float> b, int n) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      if (!(std::fabs(a(i, j) - b(i, j)) <= epsg)) return false;
  return true;
}
bool equal_vector_i(vec_view<const int> a, vec_view<const int> b, int n) {
  for (int i = 1; i <= n; ++i)
    if (a(i) != b(i)) return false;
  return true;
}
bool equal_vector_r(vec_view<const float> a, vec_view<const float> b, int n) {
  for (int i = 1; i <= n; ++i)
    if (!(std::fabs(a(i) - b(i)) <= epsg)) return false;
  return true;
}

// ---------------------------------------------------------------- integer lattice

bool zbelongn(float a) { return std::fabs(nint_f(a) - a) <= epsg; }
bool zbelongv(vec_view<const float> a) {
  for (int i = 1; i <= a.size(); ++i)
    if (!zbelongn(a(i))) return false;
  return true;
}
bool zbelongm(mat_view<const float> a) {
  for (int j = 1; j <= a.cols; ++j)
    for (int i = 1; i <= a.rows; ++i)
      if (!zbelongn(a(i, j))) return false;
  return true;
}

std::vector<float> modulo_lat(vec_view<const float> u) {
  std::vector<float> r(static_cast<std::size_t>(u.size()));
  // The view counts from 1 and the vector from 0, hence the shift.
  for (int i = 1; i <= u.size(); ++i) r[static_cast<std::size_t>(i - 1)] = reduce_component(u(i));
  return r;
}
vec3f modulo_lat(const vec3f& u) { return {{reduce_component(u[0]), reduce_component(u[1]), reduce_component(u[2])}}; }

// ---------------------------------------------------------------- searches

int locate_i(vec_view<const int> xx, int n, int x) { return locate(xx, n, x); }
int locate_r(vec_view<const float> xx, int n, float x) { return locate(xx, n, x); }

int imaxloc_i(vec_view<const int> a) {
  return extreme_loc(a, std::numeric_limits<int>::min(), [](int v, int best) { return v >= best; });
}
int imaxloc_r(vec_view<const float> a) {
  // Starting from minus infinity, with ties accepted, lets a vector holding nothing but minus
  // infinity still give position 1.
  return extreme_loc(a, -std::numeric_limits<float>::infinity(), [](float v, float best) { return v >= best; });
}
int iminloc_i(vec_view<const int> a) {
  return extreme_loc(a, std::numeric_limits<int>::max(), [](int v, int best) { return v <= best; });
}
int iminloc_r(vec_view<const float> a) {
  return extreme_loc(a, std::numeric_limits<float>::infinity(), [](float v, float best) { return v <= best; });
}

// ---------------------------------------------------------------- outer product, trace

namespace {
template <class T>
matrix<T> outerprod_work(vec_view<const T> a, vec_view<const T> b) {
  // The length of a sets the rows and that of b the columns: (1, 2) with (3, 4, 5) gives a 2 x 3
  // matrix whose element (2, 3) is 10.
  matrix<T> m(a.size(), b.size());
  for (int j = 1; j <= b.size(); ++j)
    for (int i = 1; i <= a.size(); ++i) m(i, j) = a(i) * b(j);
  return m;
}
}  // namespace

matrix<float> outerprod_sp(vec_view<const float> a, vec_view<const float> b) { return outerprod_work(a, b); }
matrix<double> outerprod_dp(vec_view<const double> a, vec_view<const double> b) { return outerprod_work(a, b); }

std::complex<float> traza_c(mat_view<const std::complex<float>> a) { return trace(a); }
int traza_i(mat_view<const int> a) { return trace(a); }
float traza_r(mat_view<const float> a) { return trace(a); }

// ---------------------------------------------------------------- swaps

void swap_c(std::complex<float>& a, std::complex<float>& b) {
  const std::complex<float> t = a;
  a = b;
  b = t;
}
void swap_cv(vec_view<std::complex<float>> a, vec_view<std::complex<float>> b) { swap_vec(a, b); }
void swap_cm(mat_view<std::complex<float>> a, mat_view<std::complex<float>> b) { swap_mat(a, b); }
void swap_i(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}
void swap_iv(vec_view<int> a, vec_view<int> b) { swap_vec(a, b); }
void swap_im(mat_view<int> a, mat_view<int> b) { swap_mat(a, b); }
void swap_r(float& a, float& b) {
  const float t = a;
  a = b;
  b = t;
}
void swap_rv(vec_view<float> a, vec_view<float> b) { swap_vec(a, b); }
void swap_rm(mat_view<float> a, mat_view<float> b) { swap_mat(a, b); }

void masked_swap_r(float& a, float& b, bool mask) {
  if (mask) swap_r(a, b);
}
void masked_swap_rv(vec_view<float> a, vec_view<float> b, vec_view<const bool> mask) {
  // The mask sets the range, so a and b must cover its extent; elements beyond it are left alone.
  for (int i = 1; i <= mask.size(); ++i)
    if (mask(i)) swap_r(a(i), b(i));
}
void masked_swap_rm(mat_view<float> a, mat_view<float> b, mat_view<const bool> mask) {
  for (int j = 1; j <= mask.cols; ++j)
    for (int i = 1; i <= mask.rows; ++i)
      if (mask(i, j)) swap_r(a(i, j), b(i, j));
}
