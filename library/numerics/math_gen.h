// math_gen: general maths of the numerical library.
#pragma once
#include <complex>

#include "base/error_state.h"  // set_error: the module error state
#include "base/fixed_text.h"   // text<150>: the module message
#include "base/views.h"        // vec_view, mat_view: arrays passed as strided views

// ==== STATE, SCALAR FUNCTIONS, COMPARISONS, SEARCHES AND SWAPS ====
#include <string_view>
#include <vector>

#include "base/small_matrix.h"  // vec3f, mat3f, vec3i, mat3i: the fixed-size overloads

// -- Module state --

// Raised by the failing procedures of the module (linear algebra, sorting,
// rank, SVD); the message begins with a blank. Cleared by init_err_mathgen.
inline thread_local bool mathgen_error = false;
inline thread_local text<150> mathgen_error_message;
// The comparison tolerance of every tolerance test of the module: a difference
// or modulus at or below it counts as zero. Process-wide, like the programs
// that set it.
inline float epsg = 1.0e-5f;

// Clears mathgen_error and blanks mathgen_error_message.
void init_err_mathgen();
// epsg = eps as given (zero and negative values are not rejected).
void set_epsg(float eps);
// epsg = 1.0E-5.
void set_epsg_default();

// -- Degree trigonometry --
// Arc cosine and arc sine outside [-1, 1] give the limit angle of the sign of x
// (acosd: 0 or 180, asind: 90 or -90). No special cases at multiples of 90.

float acosd_sp(float x);
double acosd_dp(double x);
float asind_sp(float x);
double asind_dp(double x);
float atan2d_sp(float y, float x);  // y first
double atan2d_dp(double y, double x);
float atand_sp(float x);
double atand_dp(double x);
float cosd_sp(float angle);
double cosd_dp(double angle);
float sind_sp(float angle);
double sind_dp(double angle);
float tand_sp(float angle);
double tand_dp(double angle);

// Generic names, chosen by the precision of the argument.
inline float acosd(float x) { return acosd_sp(x); }
inline double acosd(double x) { return acosd_dp(x); }
inline float asind(float x) { return asind_sp(x); }
inline double asind(double x) { return asind_dp(x); }
inline float atan2d(float y, float x) { return atan2d_sp(y, x); }
inline double atan2d(double y, double x) { return atan2d_dp(y, x); }
inline float atand(float x) { return atand_sp(x); }
inline double atand(double x) { return atand_dp(x); }
inline float cosd(float angle) { return cosd_sp(angle); }
inline double cosd(double angle) { return cosd_dp(angle); }
inline float sind(float angle) { return sind_sp(angle); }
inline double sind(double angle) { return sind_dp(angle); }
inline float tand(float angle) { return tand_sp(angle); }
inline double tand(double angle) { return tand_dp(angle); }

// -- Bessel functions of the first kind, integer order --
// Rational and asymptotic approximations of J0 and J1 and the recurrences of
// Jn (Press et al., Numerical Recipes, 2nd ed., section 6.5); absolute accuracy
// about 1e-7. A negative order gives J(-n)(x) = (-1)^n Jn(x).

float bessj0(float x);
float bessj1(float x);
float bessj(int n, float x);

// -- Integers --

// n! for abs(n) (so 0! = 1 and (-4)! = 24); 0 when the result exceeds 32 bits.
int factorial(int n);
// Greatest common divisor, never negative: pgcd(a, 0) = abs(a), pgcd(0, 0) = 0.
// 0 when the result (2^31) does not fit.
int pgcd(int a, int b);
// Least common multiple, never negative; 0 when an argument is 0 or when the
// result exceeds 32 bits.
int ppcm(int a, int b);

// -- Hypotenuse, negligibility, full-circle arc tangent --

// sqrt(a^2 + b^2) without overflow or destructive underflow.
float pythag_sp(float a, float b);
double pythag_dp(double a, double b);
inline float pythag(float a, float b) { return pythag_sp(a, b); }
inline double pythag(double a, double b) { return pythag_dp(a, b); }
// abs(x) <= epsg.
bool negligibler(float x);
// The modulus of z, rounded to single, <= epsg.
bool negligiblec(std::complex<float> z);
// ang = the angle of the point (x, y) in radians, in (-pi, pi]; 0 when both
// coordinates are below 1e-5 in magnitude, pi/2 or -pi/2 when only x is. The
// overloads with degree_flag give degrees: only the presence of the flag
// counts, its text is not read (callers pass "d").
void rtan_sp(float y, float x, float& ang);
void rtan_sp(float y, float x, float& ang, std::string_view degree_flag);
void rtan_dp(double y, double x, double& ang);
void rtan_dp(double y, double x, double& ang, std::string_view degree_flag);

// -- Co-linearity and equality tests --
// Vectors and matrices pass as views; only the leading n elements, or the
// leading n x n block, take part (n must not exceed the extents).

// Whether a(1:n) is a multiple of b(1:n): both must have their first
// non-negligible element at the same position and every element must follow
// the ratio there within epsg (exactly, after rounding, for integers). True
// when n <= 0 or when neither vector has a non-negligible element; false when
// only one of them has none.
bool co_linear_c(vec_view<const std::complex<float>> a, vec_view<const std::complex<float>> b, int n);
bool co_linear_i(vec_view<const int> a, vec_view<const int> b, int n);
bool co_linear_r(vec_view<const float> a, vec_view<const float> b, int n);

// Element-wise equality of the leading n (x n) elements; the real members
// accept differences up to epsg. True for n <= 0.
bool equal_matrix_i(mat_view<const int> a, mat_view<const int> b, int n);
bool equal_matrix_r(mat_view<const float> a, mat_view<const float> b, int n);
bool equal_vector_i(vec_view<const int> a, vec_view<const int> b, int n);
bool equal_vector_r(vec_view<const float> a, vec_view<const float> b, int n);
inline bool equal_matrix_i(const mat3i& a, const mat3i& b, int n) { return equal_matrix_i(a.view(), b.view(), n); }
inline bool equal_matrix_r(const mat3f& a, const mat3f& b, int n) { return equal_matrix_r(a.view(), b.view(), n); }
inline bool equal_vector_i(const vec3i& a, const vec3i& b, int n) { return equal_vector_i(a.view(), b.view(), n); }
inline bool equal_vector_r(const vec3f& a, const vec3f& b, int n) { return equal_vector_r(a.view(), b.view(), n); }

// -- Integer-lattice tests --
// True when every element v has abs(nint(v) - v) <= epsg (nint rounds halves
// away from zero); an empty vector or matrix gives true.

bool zbelongn(float a);
bool zbelongv(vec_view<const float> a);
bool zbelongm(mat_view<const float> a);
inline bool zbelongv(const vec3f& a) { return zbelongv(a.view()); }
inline bool zbelongm(const mat3f& a) { return zbelongm(a.view()); }

// -- Reduction into the cell --
// Each component u becomes t - trunc(t) with t = u + 10 rounded to single, so
// that components within about 5e-7 of an integer reduce to 0; components
// below -10 are brought into [0, 1) too. The result lies in [0, 1).

std::vector<float> modulo_lat(vec_view<const float> u);
vec3f modulo_lat(const vec3f& u);

// -- Searches --

// Bisection in the monotonic table xx(1:n): j with xx(j) < x <= xx(j+1) for an
// ascending table (xx(n) > xx(1)), xx(j) >= x > xx(j+1) otherwise; 0 before the
// first element, n after the last, 0 for n <= 0.
int locate_i(vec_view<const int> xx, int n, int x);
int locate_r(vec_view<const float> xx, int n, float x);
// Position of the first largest (imaxloc) or smallest (iminloc) element; 0 for
// an empty vector.
int imaxloc_i(vec_view<const int> a);
int imaxloc_r(vec_view<const float> a);
int iminloc_i(vec_view<const int> a);
int iminloc_r(vec_view<const float> a);

// -- Outer product and trace --

// The size(a) x size(b) matrix of a(i)*b(j).
matrix<float> outerprod_sp(vec_view<const float> a, vec_view<const float> b);
matrix<double> outerprod_dp(vec_view<const double> a, vec_view<const double> b);
// Sum of a(i,i) for i = 1..min(rows, columns); 0 for an empty matrix.
std::complex<float> traza_c(mat_view<const std::complex<float>> a);
int traza_i(mat_view<const int> a);
float traza_r(mat_view<const float> a);
inline int traza_i(const mat3i& a) { return traza_i(a.view()); }
inline float traza_r(const mat3f& a) { return traza_r(a.view()); }

// -- Swaps --
// a and b exchange their contents; the views must have the same shape and must
// not overlap (a view swapped with itself is left as it was). The masked
// members exchange only where mask is true (mask of the shape of a).

void swap_c(std::complex<float>& a, std::complex<float>& b);
void swap_cv(vec_view<std::complex<float>> a, vec_view<std::complex<float>> b);
void swap_cm(mat_view<std::complex<float>> a, mat_view<std::complex<float>> b);
void swap_i(int& a, int& b);
void swap_iv(vec_view<int> a, vec_view<int> b);
void swap_im(mat_view<int> a, mat_view<int> b);
void swap_r(float& a, float& b);
void swap_rv(vec_view<float> a, vec_view<float> b);
void swap_rm(mat_view<float> a, mat_view<float> b);
void masked_swap_r(float& a, float& b, bool mask);
void masked_swap_rv(vec_view<float> a, vec_view<float> b, vec_view<const bool> mask);
void masked_swap_rm(mat_view<float> a, mat_view<float> b, mat_view<const bool> mask);

// ==== END OF SCALAR FUNCTIONS ====

// ==== LINEAR ALGEBRA, EIGENVALUES, SORTING AND SPLINES, RANK, SVD ====
// Square and rectangular matrices arrive as strided column-major views; work
// arrays live only for one call.

// -- Dense linear algebra --

// LU factors of the square matrix a (order = its first extent), scaled partial
// pivoting. parity is +1 or -1; pivot_rows(j) is the row exchanged with row j.
// A row of largest magnitude <= 1e-20 sets singular and leaves a untouched; a
// pivot <= 1e-20 is replaced by 1e-20, sets singular and stops at that column.
void lu_decomp(mat_view<float> a, float& parity, bool& singular);
void lu_decomp(mat_view<float> a, float& parity, bool& singular, vec_view<int> pivot_rows);
// Solves A x = rhs from the factors and pivot record of lu_decomp; rhs receives x.
void lu_backsub(mat_view<const float> lu, vec_view<const int> pivot_rows, vec_view<float> rhs);
// Determinant of a(1:n,1:n); 0 for a matrix that lu_decomp finds singular.
void determinant_r(mat_view<const float> a, int n, float& det);
// |det a(1:n,1:n)|^2, through the real matrix of order 2n; 0 when singular.
void determinant_c(mat_view<const std::complex<float>> a, int n, float& det);
// Inverse of the square matrix a by LU; a and inverse may be the same matrix.
// On singular, inverse holds the (partly) decomposed work matrix.
void invert_matrix(mat_view<const float> a, mat_view<float> inverse, bool& singular);
void invert_matrix(mat_view<const float> a, mat_view<float> inverse, bool& singular, vec_view<int> pivot_rows);
// Replaces a(1:n,1:n) by its inverse (Gauss-Jordan, full pivoting); no singularity test.
void matinv(mat_view<float> a, int n);

// -- Eigenvalues and eigenvectors --

// Eigenvalues (descending) and optionally unit eigenvectors (columns) of the
// symmetric matrix formed from the lower triangle of a(1:n,1:n). Sets the
// module error on a too small a (values all zero) or on QL non-convergence.
void diagonalize_symm(mat_view<const float> a, int n, vec_view<float> values);
void diagonalize_symm(mat_view<const float> a, int n, vec_view<float> values, mat_view<float> vectors);
// The same for a Hermitian matrix; the eigenvectors of a repeated eigenvalue
// are made orthonormal.
void diagonalize_herm(mat_view<const std::complex<float>> a, int n, vec_view<float> values);
void diagonalize_herm(mat_view<const std::complex<float>> a, int n, vec_view<float> values,
                      mat_view<std::complex<float>> vectors);
// Householder tridiagonalisation (d diagonal, e(2:n) subdiagonal, e(1) = 0);
// tred2 leaves the orthogonal matrix of the reduction in a.
void tred2(mat_view<float> a, int n, vec_view<float> d, vec_view<float> e);
void tred1(mat_view<float> a, int n, vec_view<float> d, vec_view<float> e);
// Implicit-shift QL on (d, e); tqli2 also rotates the columns of z. e is destroyed.
void tqli2(vec_view<float> d, vec_view<float> e, int n, mat_view<float> z);
void tqli1(vec_view<float> d, vec_view<float> e, int n);
// Sorts d(1:n) descending; with flag 1 the columns of v follow their values.
void eigsrt(vec_view<float> d, mat_view<float> v, int n, int flag);

// -- Sorting, splines, derivatives and smoothing --

// index(1:n) = the permutation that orders keys(1:n) ascending (not stable).
void sort_i(vec_view<const int> keys, int n, vec_view<int> index);
void sort_r(vec_view<const float> keys, int n, vec_view<int> index);

// Partition step of sort_strings: elements before split are <= those from split on.
template <std::size_t N>
void partition(vec_view<text<N>> a, int& split) {
  auto less = [](const text<N>& x, const text<N>& y) {
    for (std::size_t k = 0; k < N; ++k) {
      const auto cx = static_cast<unsigned char>(x[k]), cy = static_cast<unsigned char>(y[k]);
      if (cx != cy) return cx < cy;
    }
    return false;
  };
  const text<N> pivot = a(1);
  int i = 0, j = a.size() + 1;
  for (;;) {
    do --j; while (less(pivot, a(j)));
    do ++i; while (less(a(i), pivot));
    if (i < j) {
      const text<N> t = a(i);
      a(i) = a(j);
      a(j) = t;
    } else {
      split = (i == j) ? i + 1 : i;
      return;
    }
  }
}
// Sorts the whole array in place, ascending by unsigned byte values. The
// smaller side is sorted by recursion and the larger one by the loop, so the
// depth stays logarithmic even for already sorted input.
template <std::size_t N>
void sort_strings(vec_view<text<N>> a) {
  while (a.size() >= 2) {
    int split = 0;
    partition(a, split);
    const vec_view<text<N>> left = a.section(1, split - 1), right = a.section(split, a.size());
    if (left.size() < right.size()) {
      sort_strings(left);
      a = right;
    } else {
      sort_strings(right);
      a = left;
    }
  }
}

// Second derivatives y2(1:n) of the cubic spline through (x, y); an end slope
// above 1e30 makes that end natural. Fewer than 2 points or abscissae that do
// not strictly increase raise the module error and leave y2 untouched.
void spline(vec_view<const float> x, vec_view<const float> y, int n, float yp1, float ypn, vec_view<float> y2);
// Spline value at x (extrapolated outside the table). A bracketing interval of
// zero width, or n < 2, raises the module error and gives y = 0.
void splint(vec_view<const float> xa, vec_view<const float> ya, vec_view<const float> y2a, int n, float x,
            float& y);
// Spline second derivatives with both end slopes taken from the end chords;
// fails as spline does.
void second_derivative(vec_view<const float> x, vec_view<const float> y, int n, vec_view<float> y2);
// First derivative at every tabulated point from the spline (x, y, y2); fails
// as spline does, leaving d1 untouched.
void first_derivative(vec_view<const float> x, vec_view<const float> y, int n, vec_view<const float> y2,
                      vec_view<float> d1);
// niter passes of the 1-5-10 smoothing filter, in y or into ys (y then
// unchanged). Fewer than 6 points raise the module error and change nothing.
void smoothing_proc(vec_view<float> y, int n, int niter);
void smoothing_proc(vec_view<const float> y, int n, int niter, vec_view<float> ys);

// -- Rank and linear dependence --

// Number of singular values of a above tol; 0 (with the SVD's message) when
// the decomposition fails.
void rank_sp(mat_view<const float> a, float tol, int& rank);
void rank_dp(mat_view<const double> a, double tol, int& rank);
// Whether vec(1:nvec) together with the rows (nvec = ncols) or columns
// (nvec = nrows) of vectors(1:nrows,1:ncols) is linearly dependent. On a
// dimension error the module error is set and dependent stays true.
void linear_dependentr(vec_view<const float> vec, int nvec, mat_view<const float> vectors, int nrows, int ncols,
                       bool& dependent);
void linear_dependenti(vec_view<const int> vec, int nvec, mat_view<const int> vectors, int nrows, int ncols,
                       bool& dependent);
void linear_dependentc(vec_view<const std::complex<float>> vec, int nvec,
                       mat_view<const std::complex<float>> vectors, int nrows, int ncols, bool& dependent);

// -- Singular value decomposition --

// a (m x n) = U diag(w) V^T: a is replaced by U, v receives V; w unsorted,
// non-negative. w or v of the wrong size: module error, nothing changed; no
// convergence: module error, results intermediate.
void svdcmp_sp(mat_view<float> a, vec_view<float> w, mat_view<float> v);
void svdcmp_dp(mat_view<double> a, vec_view<double> w, mat_view<double> v);

// ==== END OF LINEAR ALGEBRA ====
