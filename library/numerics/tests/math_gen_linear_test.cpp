// Tests of the linear algebra, eigen solvers, sorting, splines, smoothing,
// rank, dependence and SVD of math_gen. Comparisons with numpy and scipy on
// random matrices are in oracle_linear.py; these are the telling fixed cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "numerics/math_gen.h"

namespace {

using cfloat = std::complex<float>;

// Column-major matrix from rows written as in the text.
template <class T>
matrix<T> from_rows(std::initializer_list<std::initializer_list<T>> rows) {
  // The column count comes from the first row alone, so each row must have that length. The test
  // for m keeps an empty list from reading a first row that is not there and gives a 0 x 0 matrix.
  const int m = static_cast<int>(rows.size());
  const int n = m ? static_cast<int>(rows.begin()->size()) : 0;
  matrix<T> a(m, n);
  int i = 1;
  // Matrix subscripts start at 1, so both counters do too. Storage runs down the columns: {{1, 2},
  // {3, 4}} ends up in a.a as 1, 3, 2, 4, which matters wherever a test compares a.a directly.
  for (auto& r : rows) {
    int j = 1;
    for (T x : r) a(i, j++) = x;
    ++i;
  }
  return a;
}

// The fixed seed makes a failure repeatable. The entries lie between -1 and 1, and diag is added
// to the diagonal afterwards so that a test can ask for a matrix well away from singular. With n =
// 0 the result is an empty matrix.
matrix<float> random_matrix(int n, unsigned seed, float diag = 0.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  matrix<float> a(n, n);
  for (auto& x : a.a) x = u(gen);
  for (int i = 1; i <= n; ++i) a(i, i) += diag;
  return a;
}

// max |A B - I| for square A, B.
template <class M1, class M2>
double identity_error(const M1& a, const M2& b, int n) {
  // The products are summed in double, so the error measured is that of the float matrices and not
  // of this check. For n = 0 no loop runs and the error is 0, which lets the order-0 case pass.
  double e = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += static_cast<double>(a(i, k)) * b(k, j);
      e = std::max(e, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return e;
}

// ---------------------------------------------------------------------------
// LU, determinants, inversion
// ---------------------------------------------------------------------------

TEST(LuDecomp, ExchangeMatrixSwapsRowsAndFlipsParity) {
  // Column 1 has 0 on the diagonal, so step 1 exchanges rows 1 and 2 and parity turns to -1; step
  // 2 keeps row 2. The record {2, 2} therefore names the row taken at each step and is not a
  // permutation of the rows.
  auto a = from_rows<float>({{0, 1}, {1, 0}});
  std::vector<int> piv(2, 0);
  float parity = 0;
  // The flag starts with the value the test does not expect, so a call that forgets to write it
  // fails. Other tests here preset their outputs for the same reason.
  bool singular = true;
  lu_decomp(a, parity, singular, vec_view<int>(piv));
  EXPECT_FALSE(singular);
  EXPECT_EQ(parity, -1.0f);
  EXPECT_EQ(piv, (std::vector<int>{2, 2}));
  float det = 0;
  // The decomposition has overwritten a with its factors, so the determinant gets a freshly built
  // matrix. The product of the pivots is 1 and the one exchange makes it -1.
  determinant_r(from_rows<float>({{0, 1}, {1, 0}}), 2, det);
  EXPECT_EQ(det, -1.0f);
}

TEST(LuDecomp, ZeroRowIsSingularAtOnceAndLeavesMatrixAndRecord) {
  auto a = from_rows<float>({{1, 2, 3}, {0, 0, 0}, {4, 5, 7}});
  const auto before = a.a;
  // The values 7, 8, 9 are no valid record for this matrix. Finding them afterwards shows that the
  // zero row was noticed before the first pivot was chosen, although parity had already been set
  // to 1.
  std::vector<int> piv{7, 8, 9};
  float parity = 0;
  bool singular = false;
  lu_decomp(a, parity, singular, vec_view<int>(piv));
  EXPECT_TRUE(singular);
  EXPECT_EQ(parity, 1.0f);
  EXPECT_EQ(a.a, before);
  EXPECT_EQ(piv, (std::vector<int>{7, 8, 9}));
  // The matrix is still the original one, as checked above, so it can be passed on. Starting det
  // at 1 shows that the 0 is really written.
  float det = 1;
  determinant_r(a, 3, det);
  EXPECT_EQ(det, 0.0f);
}

TEST(LuDecomp, ZeroPivotStopsWithTinyPivot) {
  // Rows 1 and 2 are equal: the second pivot vanishes exactly.
  auto a = from_rows<float>({{1, 2, 3}, {1, 2, 3}, {0, 1, 5}});
  float parity = 0;
  bool singular = false;
  std::vector<int> piv(3, 0);
  lu_decomp(a, parity, singular, vec_view<int>(piv));
  ASSERT_TRUE(singular);
  // Elimination turns one of the equal rows into zeros, while (0, 1, 5) still offers a pivot in
  // column 2, so the zero row may be exchanged down to row 3. The test accepts a stop at either
  // place and requires the tiny pivot there.
  const int stopped = std::fabs(a(2, 2)) == 1.0E-20f ? 2 : 3;
  EXPECT_EQ(a(stopped, stopped), 1.0E-20f);
}

TEST(LuDecomp, StridedSectionGivesTheSameFactorsAsAContiguousCopy) {
  // The 4x4 matrix lives in every second row and column of an 8x8 array.
  auto src = random_matrix(4, 3, 2.0f);
  // The filler -99 lies outside the range of the source entries, so a write that misses the
  // section shows up.
  matrix<float> big(8, 8, -99.0f);
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i) big(2 * i - 1, 2 * j - 1) = src(i, j);
  // The strides are 2 between rows and 16 between columns, that is two columns of 8. For example
  // section(2, 3) is element 2 + 32 = 34 from the start, the same element as big(3, 5).
  mat_view<float> section(big.a.data(), 4, 4, 2, 16);
  float p1 = 0, p2 = 0;
  bool s1 = true, s2 = true;
  std::vector<int> r1(4), r2(4);
  lu_decomp(src, p1, s1, vec_view<int>(r1));
  lu_decomp(section, p2, s2, vec_view<int>(r2));
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(r1, r2);
  // The comparison is exact: the strides may change where a number is stored but not the
  // arithmetic or its order.
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(section(i, j), src(i, j));
  EXPECT_EQ(big(2, 1), -99.0f);  // rows between the section's rows untouched
}

TEST(LuBacksub, SolvesAndKeepsAZeroRightHandSideZero) {
  auto a = from_rows<float>({{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}});
  std::vector<int> piv(3);
  float parity = 0;
  bool singular = true;
  lu_decomp(a, parity, singular, vec_view<int>(piv));
  ASSERT_FALSE(singular);
  // Check of the solution: 2 + 1 + 2 = 5, 4 - 6 = -2 and -2 + 7 + 4 = 9. The factors in a and the
  // record in piv belong together, and lu_backsub replaces b by the solution.
  std::vector<float> b{5, -2, 9};  // solution (1, 1, 2)
  lu_backsub(a, piv, vec_view<float>(b));
  EXPECT_NEAR(b[0], 1.0f, 1e-6f);
  EXPECT_NEAR(b[1], 1.0f, 1e-6f);
  EXPECT_NEAR(b[2], 2.0f, 1e-6f);
  // The same factors serve a second right-hand side without a new decomposition. With zeros on the
  // right every product is zero, so the result can be compared exactly.
  std::vector<float> z(3, 0.0f);
  lu_backsub(a, piv, vec_view<float>(z));
  EXPECT_EQ(z, (std::vector<float>(3, 0.0f)));
}

TEST(Determinant, Table) {
  struct Case {
    const char* name;
    matrix<float> a;
    float det;
  };
  // The 3x3 value by the first row: 2 * (-12) - 1 * 8 + 1 * 16 = -16. Order 0 gives 1, the empty
  // product.
  const Case cases[] = {
      {"diag(3, 7)", from_rows<float>({{3, 0}, {0, 7}}), 21.0f},
      {"negative pivot", from_rows<float>({{-2, 0}, {0, 5}}), -10.0f},
      {"general 3x3", from_rows<float>({{2, 1, 1}, {4, -6, 0}, {-2, 7, 2}}), -16.0f},
      {"order 0", matrix<float>(0, 0), 1.0f},
  };
  for (const auto& c : cases) {
    float det = 0;
    determinant_r(c.a, c.a.rows, det);
    // The tolerance is relative to the expected value, so a case with an expected determinant of 0
    // would have to match exactly.
    EXPECT_NEAR(det, c.det, 4e-6f * std::fabs(c.det)) << c.name;
  }
}

TEST(Determinant, ComplexGivesSquaredModulus) {
  // The result is a real number, |det|^2, so the phase is lost: the 1x1 matrix (i) has determinant
  // i and gives 1.
  matrix<cfloat> i1(1, 1);
  i1(1, 1) = cfloat(0, 1);
  float det = 0;
  determinant_c(i1, 1, det);
  EXPECT_NEAR(det, 1.0f, 1e-6f);
  // Zero imaginary parts: the square of the real determinant.
  matrix<cfloat> r(2, 2);
  r(1, 1) = 3;
  r(1, 2) = 1;
  r(2, 1) = 2;
  r(2, 2) = 4;  // det 10
  determinant_c(r, 2, det);
  EXPECT_NEAR(det, 100.0f, 1e-4f);
  // [[1, i], [i, 1]]: det = 1 - i^2 = 2, |det|^2 = 4.
  matrix<cfloat> c(2, 2);
  c(1, 1) = c(2, 2) = 1;
  c(1, 2) = c(2, 1) = cfloat(0, 1);
  determinant_c(c, 2, det);
  EXPECT_NEAR(det, 4.0f, 1e-5f);
}

TEST(InvertMatrix, SmallEntriesAreNotSingular) {
  // A well-conditioned matrix with small entries has a determinant far below
  // 1e-30; singularity is judged relative to the matrix's scale.
  for (float scale : {1.0E-8f, 1.0E-15f, 1.0E15f}) {
    // The determinant is scale^4: 1e-32 for 1e-8, while 1e-60 and 1e60 do not even fit in a float.
    // A test on the plain determinant would call these diagonal matrices singular, though their
    // inverse entries 1/scale are ordinary floats.
    matrix<float> a(4, 4);
    for (int i = 1; i <= 4; ++i) a(i, i) = scale;
    matrix<float> inv(4, 4);
    bool singular = true;
    invert_matrix(a, inv, singular);
    EXPECT_FALSE(singular) << scale;
    for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(inv(i, i), 1.0f / scale) << scale;
  }
}

TEST(InvertMatrix, SingularCasesReportAndLeaveTheWorkMatrix) {
  // Exactly dependent rows: a pivot of zero.
  auto a = from_rows<float>({{1, 2}, {2, 4}});
  // The inverse argument serves as the work matrix, so after a singular result it holds a partial
  // decomposition and not an inverse. The filler 5 shows that the checked entry was written.
  matrix<float> inv(2, 2, 5.0f);
  std::vector<int> piv(2, 0);
  bool singular = false;
  // Row 1 scaled by its largest entry gives 1/2 and row 2 gives 2/4, which is a tie. Eliminating
  // with factor 2 leaves 4 - 2 * 2 = 0 as the second pivot, which is replaced by 1e-20.
  invert_matrix(a, inv, singular, vec_view<int>(piv));
  EXPECT_TRUE(singular);
  EXPECT_EQ(piv, (std::vector<int>{1, 2}));  // scaled magnitudes tie: the lower row stays
  EXPECT_EQ(inv(2, 2), 1.0E-20f);             // the offending pivot, as the decomposition left it
  // Dependent to rounding: the Hilbert matrix of order 12 (condition 1e16)
  // has an equilibrated determinant far below 1e-30, whatever its scale.
  for (float scale : {1.0f, 1.0E-10f}) {
    matrix<float> h(12, 12);
    for (int i = 1; i <= 12; ++i)
      for (int j = 1; j <= 12; ++j) h(i, j) = scale / static_cast<float>(i + j - 1);
    bool s2 = false;
    matrix<float> inv2(12, 12);
    invert_matrix(h, inv2, s2);
    EXPECT_TRUE(s2) << scale;
  }
}

TEST(InvertMatrix, InPlaceAndOnLargerMatrices) {
  for (int n : {0, 1, 5, 64}) {
    auto a = random_matrix(n, 11 + n, 2.0f + 0.5f * n);  // diagonally dominant: well conditioned
    // The inversion below overwrites a, so the product check needs this copy of the input.
    const auto orig = a;
    bool singular = true;
    // Input and output share their storage here. The procedure must therefore have taken what it
    // needs from the input before it writes the result.
    invert_matrix(a, a, singular);  // one matrix as both arguments
    EXPECT_FALSE(singular) << n;
    EXPECT_LT(identity_error(orig, a, n), 1e-5) << n;
  }
}

TEST(Matinv, InvertsAndPivotsOnTheLastOfEqualMagnitudes) {
  auto a = random_matrix(30, 5, 1.5f);
  auto inv = a;
  matinv(inv, 30);
  EXPECT_LT(identity_error(a, inv, 30), 1e-5);
  // All entries of equal magnitude in the first step: the pivot is the last
  // element in row-major order, a(3,3) = 2; the result is the inverse still.
  auto t = from_rows<float>({{2, -2, 2}, {2, 2, -2}, {-2, 2, 2}});
  auto tinv = t;
  matinv(tinv, 3);
  EXPECT_LT(identity_error(t, tinv, 3), 1e-6);
  // The determinant is 32 and the cofactor of element (1,1) is 2 * 2 + 2 * 2 = 8, so the entry is
  // 8/32 = 0.25. The cofactor for entry (1,3) is 4 - 4 = 0.
  EXPECT_FLOAT_EQ(tinv(1, 1), 0.25f);
  EXPECT_NEAR(tinv(1, 3), 0.0f, 1e-7f);
}

// ---------------------------------------------------------------------------
// Eigenvalues and eigenvectors
// ---------------------------------------------------------------------------

TEST(DiagonalizeSymm, Table) {
  // The values are listed from the largest to the smallest, and column j of vectors belongs to
  // value j. For diag(1,3,2) the order 3, 2, 1 thus puts the unit vectors 2, 3, 1 into the
  // columns.
  struct Case {
    const char* name;
    matrix<float> a;
    std::vector<float> values;
    matrix<float> vectors;  // exact columns, or empty to skip
  };
  const float r = 0.70710678f;
  // In the last case only the lower triangle may be read: with a(2,1) = 1 the values are 2 + 1 and
  // 2 - 1, whereas the 99 above the diagonal would change them completely.
  const Case cases[] = {
      {"1x1", from_rows<float>({{4}}), {4}, from_rows<float>({{1}})},
      {"unit 2x2: columns exchanged", from_rows<float>({{1, 0}, {0, 1}}), {1, 1}, from_rows<float>({{0, 1}, {1, 0}})},
      {"diag(1,3,2)", from_rows<float>({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}), {3, 2, 1},
       from_rows<float>({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}})},
      {"[[2,1],[1,2]]", from_rows<float>({{2, 1}, {1, 2}}), {3, 1}, from_rows<float>({{r, r}, {r, -r}})},
      {"upper triangle ignored", from_rows<float>({{2, 99}, {1, 2}}), {3, 1}, from_rows<float>({{r, r}, {r, -r}})},
  };
  for (const auto& c : cases) {
    const int n = c.a.rows;
    std::vector<float> w(n), w2(n);
    matrix<float> v(n, n);
    diagonalize_symm(c.a, n, vec_view<float>(w), v);
    // The error flag is shared by the math_gen procedures and set anew by the next call, so it has
    // to be read before the run without vectors.
    EXPECT_FALSE(mathgen_error) << c.name;
    diagonalize_symm(c.a, n, vec_view<float>(w2));
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(w[j], c.values[j], 1e-6f) << c.name;
      EXPECT_FLOAT_EQ(w2[j], w[j]) << c.name << " without vectors";
    }
    for (int j = 1; j <= n; ++j) {
      // The sign of a column is free; compare up to it.
      float dot = 0;
      for (int i = 1; i <= n; ++i) dot += v(i, j) * c.vectors(i, j);
      const float s = dot < 0 ? -1.0f : 1.0f;
      for (int i = 1; i <= n; ++i) EXPECT_NEAR(s * v(i, j), c.vectors(i, j), 1e-6f) << c.name << " col " << j;
    }
  }
}

TEST(DiagonalizeSymm, DimensionErrorZeroesAllValues) {
  matrix<float> a(3, 3, 1.0f);
  // The array is longer than n = 4, and all five values must come back as zero: the error path
  // clears the whole view and not just the first n elements.
  std::vector<float> w(5, 7.0f);
  diagonalize_symm(a, 4, vec_view<float>(w));
  EXPECT_TRUE(mathgen_error);
  EXPECT_EQ(mathgen_error_message, " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n");
  EXPECT_EQ(w, std::vector<float>(5, 0.0f));
  // Order 0 is valid input and not an error. The call also shows that the flag left by the failed
  // call before it is cleared.
  diagonalize_symm(a, 0, vec_view<float>(w));
  EXPECT_FALSE(mathgen_error);
}

// Residual and orthonormality of complex eigenvectors.
void expect_hermitian_eigensystem(const matrix<cfloat>& a, const std::vector<float>& w, const matrix<cfloat>& v,
                                  double tol, const std::string& name) {
  // Two properties are checked in double precision: A v = w v for each component, and inner
  // products of 1 for equal and 0 for different columns. Neither depends on the phase of a column,
  // so any correct set of vectors passes, also within a repeated eigenvalue.
  const int n = a.rows;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) {
      std::complex<double> s = 0;
      for (int k = 1; k <= n; ++k) s += std::complex<double>(a(i, k)) * std::complex<double>(v(k, j));
      EXPECT_LT(std::abs(s - static_cast<double>(w[j - 1]) * std::complex<double>(v(i, j))), tol) << name;
    }
    for (int k = 1; k <= n; ++k) {
      std::complex<double> d = 0;
      // The left factor must be conjugated. Without that the unit vector (1, i)/sqrt(2) would give
      // (1 - 1)/2 = 0 instead of 1.
      for (int i = 1; i <= n; ++i) d += std::conj(std::complex<double>(v(i, j))) * std::complex<double>(v(i, k));
      EXPECT_LT(std::abs(d - (j == k ? 1.0 : 0.0)), tol) << name << " columns " << j << "," << k;
    }
  }
}

TEST(DiagonalizeHerm, SmallCases) {
  matrix<cfloat> one(1, 1);
  one(1, 1) = 2;
  std::vector<float> w(1);
  matrix<cfloat> v(1, 1);
  diagonalize_herm(one, 1, vec_view<float>(w), v);
  EXPECT_FLOAT_EQ(w[0], 2.0f);
  // Any number of modulus 1 would be a valid eigenvector here; this check is stricter and pins the
  // very phase that the solver returns.
  EXPECT_NEAR(std::abs(v(1, 1) - cfloat(0, 1)), 0.0f, 1e-6f);  // the imaginary unit, as the sort leaves it

  // The matrix is [[2, i], [-i, 2]] with trace 4 and determinant 4 - 1 = 3, hence the values 3 and
  // 1.
  matrix<cfloat> a(2, 2);
  a(1, 1) = a(2, 2) = 2;
  a(1, 2) = cfloat(0, 1);
  a(2, 1) = cfloat(0, -1);
  std::vector<float> w2(2), w3(2);
  matrix<cfloat> v2(2, 2);
  diagonalize_herm(a, 2, vec_view<float>(w2), v2);
  diagonalize_herm(a, 2, vec_view<float>(w3));
  EXPECT_NEAR(w2[0], 3.0f, 1e-6f);
  EXPECT_NEAR(w2[1], 1.0f, 1e-6f);
  // The values must agree bit for bit with and without vectors, so asking for vectors may not
  // alter the way the values are computed.
  EXPECT_EQ(w2, w3);
  expect_hermitian_eigensystem(a, w2, v2, 1e-6, "[[2,i],[-i,2]]");

  // The order 4 exceeds the 3x3 matrix, and w2 holds only two values. The error path must go by
  // the extent of the view and not by n.
  matrix<cfloat> small(3, 3);
  diagonalize_herm(small, 4, vec_view<float>(w2));
  EXPECT_EQ(mathgen_error_message, " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n");
}

TEST(DiagonalizeHerm, RepeatedEigenvaluesGiveOrthonormalVectors) {
  // The unit matrix: the real image has four equal values whose first and
  // third columns are multiples of one complex vector; both (1,0) and (0,1)
  // directions must come out.
  matrix<cfloat> id(2, 2);
  id(1, 1) = id(2, 2) = 1;
  std::vector<float> w(2);
  matrix<cfloat> v(2, 2);
  diagonalize_herm(id, 2, vec_view<float>(w), v);
  EXPECT_FLOAT_EQ(w[0], 1.0f);
  EXPECT_FLOAT_EQ(w[1], 1.0f);
  expect_hermitian_eigensystem(id, w, v, 1e-6, "unit 2x2");

  // U diag(4, 4, 4, -1, -1) U^H with a fixed unitary U (a Householder
  // reflector built from a complex vector).
  const int n = 5;
  std::vector<cfloat> u{{1, 2}, {-1, 0.5f}, {0.3f, -1}, {2, 1}, {0, -0.7f}};
  // The sum is |u|^2 = 5 + 1.25 + 1.09 + 5 + 0.49 = 12.83. The reflector I - (2/|u|^2) u u^H is
  // unitary only with this divisor; with another one the eigenvalues of a would no longer be those
  // in lam.
  double nn = 0;
  for (auto z : u) nn += std::norm(z);
  matrix<cfloat> h(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      h(i, j) = (i == j ? 1.0f : 0.0f) - static_cast<float>(2.0 / nn) * u[i - 1] * std::conj(u[j - 1]);
  // The values must be listed in descending order, because they are compared with the solver's
  // output position by position. The groups of three and of two equal values test the choice of
  // independent vectors.
  const float lam[n] = {4, 4, 4, -1, -1};
  matrix<cfloat> a(n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      cfloat s = 0;
      // This is element (i, j) of H diag(lam) H^H, with the conjugate on the second factor so that
      // a comes out Hermitian up to rounding.
      for (int k = 1; k <= n; ++k) s += h(i, k) * lam[k - 1] * std::conj(h(j, k));
      a(i, j) = s;
    }
  std::vector<float> wa(n);
  matrix<cfloat> va(n, n);
  diagonalize_herm(a, n, vec_view<float>(wa), va);
  EXPECT_FALSE(mathgen_error);
  for (int j = 0; j < n; ++j) EXPECT_NEAR(wa[j], lam[j], 1e-5f);
  expect_hermitian_eigensystem(a, wa, va, 2e-5, "U diag(4,4,4,-1,-1) U^H");
}

TEST(Eigsrt, EqualValuesExchangeTheirColumnsAndFlagGuardsVectors) {
  std::vector<float> d{1, 1};
  auto v = from_rows<float>({{1, 0}, {0, 1}});
  // Equal values count as needing an exchange, so the two unit columns change places. The unit 2x2
  // case of the DiagonalizeSymm table expects the same swapped columns, so a strict comparison in
  // the sort would change results there too.
  eigsrt(vec_view<float>(d), v, 2, 1);
  EXPECT_EQ(v(1, 1), 0.0f);
  EXPECT_EQ(v(2, 1), 1.0f);
  std::vector<float> d2{1, 5, 3};
  auto v2 = from_rows<float>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const auto before = v2.a;
  // With the last argument 0 the values are sorted but the columns stay, so afterwards value j no
  // longer belongs to column j.
  eigsrt(vec_view<float>(d2), v2, 3, 0);
  EXPECT_EQ(d2, (std::vector<float>{5, 3, 1}));
  EXPECT_EQ(v2.a, before);
}

TEST(Tqli, TridiagonalInputWithUnitZ) {
  // tridiag(-1, 2, -1) of order 4: eigenvalues 2 - 2 cos(k pi / 5).
  std::vector<float> d{2, 2, 2, 2}, e{0, -1, -1, -1};
  // The matrix handed in is the transformation that led to the tridiagonal form. The input is
  // tridiagonal from the start, so that is the unit matrix.
  matrix<float> z(4, 4);
  for (int i = 1; i <= 4; ++i) z(i, i) = 1;
  tqli2(vec_view<float>(d), vec_view<float>(e), 4, z);
  EXPECT_FALSE(mathgen_error);
  // The test does not rely on the order in which tqli2 leaves the values. Sorted upwards they
  // match the formula for k = 1 to 4, from about 0.382 to 3.618.
  std::sort(d.begin(), d.end());
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(d[k - 1], 2 - 2 * std::cos(k * std::numbers::pi / 5), 1e-6);
}

// ---------------------------------------------------------------------------
// Index sorts and string sort
// ---------------------------------------------------------------------------

TEST(SortR, SmallCaseAndEmptyInput) {
  std::vector<float> k{3, 1, 2};
  std::vector<int> idx(3);
  sort_r(k, 3, vec_view<int>(idx));
  // The result holds positions counted from 1 and the keys stay in place: the smallest key is
  // number 2, then number 3, then number 1.
  EXPECT_EQ(idx, (std::vector<int>{2, 3, 1}));
  // With n = 0 nothing may be written, so 42 survives. With n = 1 the only position, 1, has to be
  // written even though there is nothing to compare.
  std::vector<int> untouched{42};
  sort_r(k, 0, vec_view<int>(untouched));
  EXPECT_EQ(untouched[0], 42);
  sort_r(k, 1, vec_view<int>(untouched));
  EXPECT_EQ(untouched[0], 1);
  EXPECT_FALSE(mathgen_error);
}

TEST(SortI, OrdersEveryKindOfInput) {
  struct Case {
    const char* name;
    std::vector<int> keys;
  };
  // The shapes are those that trouble partitioning sorts: ordered, reversed, all equal, and rising
  // then falling (0 up to 150 and back to 0). The 2000 random keys are drawn from 0 to 99, so
  // duplicates are certain.
  std::vector<int> random(2000), sorted(300), reversed(300), equal(300, 5), organ(301);
  std::mt19937 gen(7);
  for (auto& x : random) x = static_cast<int>(gen() % 100);
  std::iota(sorted.begin(), sorted.end(), -10);
  // Filling through reverse iterators puts 0 at the end and 299 at the front, which gives a
  // descending array.
  std::iota(reversed.rbegin(), reversed.rend(), 0);
  for (int i = 0; i < 301; ++i) organ[i] = std::min(i, 300 - i);
  const Case cases[] = {{"random", random}, {"sorted", sorted}, {"reversed", reversed},
                        {"equal", equal},   {"organ pipe", organ}, {"eight", {5, 3, 8, 1, 9, 2, 7, 4}}};
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.keys.size());
    std::vector<int> idx(n);
    sort_i(c.keys, n, vec_view<int>(idx));
    EXPECT_FALSE(mathgen_error) << c.name;
    // First the index must be a permutation of 1 to n. ASSERT ends the test otherwise, so the key
    // lookups after it cannot use a position outside the array.
    std::vector<int> seen = idx;
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(seen[i], i + 1) << c.name;
    // Both the index array and the keys are C++ vectors counted from 0 while the stored positions
    // count from 1, hence the two shifts by one.
    for (int i = 1; i < n; ++i) ASSERT_LE(c.keys[idx[i - 1] - 1], c.keys[idx[i] - 1]) << c.name;
  }
}

TEST(SortR, NotANumberKeysStayInBounds) {
  // No order is defined for NaN keys, but the scans must stay inside the range.
  std::vector<float> k(60);
  // Every third key is NaN, which makes 20 of 60, and the others repeat values from 0 to 10.
  // Comparisons with NaN are false, so a scan that waits for one to become true needs its own
  // bound.
  for (int i = 0; i < 60; ++i) k[i] = (i % 3 == 0) ? std::nanf("") : static_cast<float>((i * 37) % 11);
  std::vector<int> idx(60);
  sort_r(k, 60, vec_view<int>(idx));
  // Only the presence of each position is checked, so the index may be sorted in place.
  std::sort(idx.begin(), idx.end());
  for (int i = 0; i < 60; ++i) EXPECT_EQ(idx[i], i + 1);
}

TEST(SortStrings, ByteOrderAndDegenerateArrays) {
  std::vector<text<4>> s{"b", "B", "a", "AB", "A", "ab"};
  sort_strings(vec_view<text<4>>(s));
  // Capitals have smaller codes than small letters, so "B" comes before "a", and a string comes
  // before a longer one that starts with it.
  const char* want[] = {"A", "AB", "B", "a", "ab", "b"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s[i], want[i]) << i;
  std::vector<text<3>> one{"zz"};
  sort_strings(vec_view<text<3>>(one));
  EXPECT_EQ(one[0], "zz");
  std::vector<text<3>> same(9, text<3>("x"));
  sort_strings(vec_view<text<3>>(same));
  for (auto& t : same) EXPECT_EQ(t, "x");
  // High bytes sort after ASCII.
  std::vector<text<1>> hi{"\xe9", "z"};
  // As an unsigned byte 0xE9 is 233 and follows "z" at 122. Compared as a signed char it would be
  // -23 and come first.
  sort_strings(vec_view<text<1>>(hi));
  EXPECT_EQ(hi[0], "z");
}

// ---------------------------------------------------------------------------
// Splines, derivatives, smoothing
// ---------------------------------------------------------------------------

TEST(Spline, SlopeThresholdAndStraightLines) {
  const std::vector<float> x{0, 1, 2.5f, 4}, y{1, 3, 6, 9};  // y = 1 + 2x
  std::vector<float> y2(4);
  // A given slope equal to the chord slope: all second derivatives zero.
  spline(x, y, 4, 2.0f, 2.0f, vec_view<float>(y2));
  for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-6f);
  // Natural ends (above 1e30) on a straight line: zero as well.
  spline(x, y, 4, 2.0E30f, 2.0E30f, vec_view<float>(y2));
  for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-6f);
  // Exactly 1e30 is a slope, not the natural end: y2(1) far from 0.
  spline(x, y, 4, 1.0E30f, 2.0E30f, vec_view<float>(y2));
  // At the first point h/3 * y2(1) + h/6 * y2(2) equals the chord slope minus the given slope,
  // here about -1e30. So y2(1) is of the order 1e30 if the slope was used, and 0 if the end was
  // taken as natural.
  EXPECT_GT(std::fabs(y2[0]), 1e29f);
  // No end slopes are passed here. The call must also replace the huge numbers left in y2 by the
  // previous spline.
  second_derivative(x, y, 4, vec_view<float>(y2));
  for (float v : y2) EXPECT_NEAR(v, 0.0f, 1e-6f);
  // The points -1 and 6 lie outside the table, where splint continues the cubic of the end
  // interval; on this line that gives -1 and 13. The knots 0, 2.5 and 4 are included as interval
  // borders.
  for (float t : {-1.0f, 0.0f, 0.5f, 2.5f, 3.9f, 4.0f, 6.0f}) {
    float v = 0;
    splint(x, y, y2, 4, t, v);
    EXPECT_NEAR(v, 1 + 2 * t, 1e-5f) << t;
  }
  std::vector<float> d1(4);
  // The derivatives are built from y2, so y2 must already hold the second derivatives for the same
  // x and y.
  first_derivative(x, y, 4, y2, vec_view<float>(d1));
  for (float v : d1) EXPECT_NEAR(v, 2.0f, 1e-5f);
  EXPECT_FALSE(mathgen_error);
}

TEST(Spline, EndsOfTheTableReturnTheTabulatedValues) {
  const std::vector<float> x{0, 0.5f, 1.7f, 2, 3}, y{0, 4, -1, 2, 5};
  std::vector<float> y2(5);
  spline(x, y, 5, 2.0E30f, 2.0E30f, vec_view<float>(y2));
  float v = 0;
  splint(x, y, y2, 5, 0.0f, v);
  EXPECT_FLOAT_EQ(v, 0.0f);
  splint(x, y, y2, 5, 3.0f, v);
  EXPECT_FLOAT_EQ(v, 5.0f);
  splint(x, y, y2, 5, 1.7f, v);
  EXPECT_NEAR(v, -1.0f, 1e-6f);
}

TEST(Spline, BadTablesAreErrorsAndLeaveOutputs) {
  // The count n is kept apart from the array so that a case can ask for fewer or more points than
  // x holds.
  struct Case {
    const char* name;
    std::vector<float> x;
    int n;
  };
  const Case cases[] = {
      {"equal abscissae", {0, 1, 1, 2}, 4},
      {"decreasing", {0, 2, 1, 3}, 4},
      {"one point", {0, 1, 2, 3}, 1},
      {"n beyond the arrays", {0, 1, 2, 3}, 5},
  };
  const std::vector<float> y{1, 2, 3, 4};
  for (const auto& c : cases) {
    std::vector<float> out(4, 9.0f);
    spline(c.x, y, c.n, 0.0f, 0.0f, vec_view<float>(out));
    EXPECT_TRUE(mathgen_error) << c.name;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. It fixes the name of the procedure and leaves the rest of the message free.
    EXPECT_EQ(mathgen_error_message.str().rfind(" Spline: ", 0), 0u) << mathgen_error_message.str();
    EXPECT_EQ(out, std::vector<float>(4, 9.0f)) << c.name;
    second_derivative(c.x, y, c.n, vec_view<float>(out));
    EXPECT_TRUE(mathgen_error) << c.name;
    EXPECT_EQ(out, std::vector<float>(4, 9.0f)) << c.name;
    first_derivative(c.x, y, c.n, std::vector<float>(4, 0.0f), vec_view<float>(out));
    EXPECT_TRUE(mathgen_error) << c.name;
    EXPECT_EQ(out, std::vector<float>(4, 9.0f)) << c.name;
  }
  // splint meets a zero-width interval only when the bisection ends on it:
  // here a leading pair of equal abscissae and an x below the table.
  const std::vector<float> x{0, 0, 1, 2}, y2(4, 0.0f);
  float v = 7;
  // The bisection starts with points 1 and 4; x(2) = 0 is above -0.5, so it ends on points 1 and
  // 2, whose distance is 0. The result is set to 0, which is why v starts at 7.
  splint(x, y, y2, 4, -0.5f, v);
  EXPECT_TRUE(mathgen_error);
  EXPECT_EQ(v, 0.0f);
  // Here x(2) = 0 is not above 0.5 but x(3) = 1 is, so points 2 and 3 are used and the equal pair
  // is not divided by. The value is (2 + 3)/2 = 2.5.
  splint(x, y, y2, 4, 0.5f, v);
  EXPECT_FALSE(mathgen_error);
  EXPECT_FLOAT_EQ(v, 2.5f);
}

TEST(SmoothingProc, ConstantSpikeAndPasses) {
  std::vector<float> c(10, 3.0f);
  smoothing_proc(vec_view<float>(c), 10, 3);
  for (float v : c) EXPECT_NEAR(v, 3.0f, 1e-6f);

  std::vector<float> spike(15, 0.0f);
  spike[7] = 32.0f;  // point 8, at least 7 from both ends
  smoothing_proc(vec_view<float>(spike), 15, 1);
  // The pass spreads the 32 with weights 1, 5, 10, 0, 10, 5, 1 over 32. A point does not enter its
  // own new value, so the peak becomes 0, and the weights sum to 32, so the total is kept.
  const float want[] = {0, 0, 0, 0, 1, 5, 10, 0, 10, 5, 1, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(spike[i], want[i]) << i;

  // With an output array y stays as it was; zero passes write nothing.
  std::vector<float> y{1, 2, 3, 4, 5, 6, 7}, out(7, -1.0f);
  smoothing_proc(y, 7, 0, vec_view<float>(out));
  // Zero passes do not even copy y to the output array, so a caller cannot count on finding the
  // data there.
  EXPECT_EQ(out, std::vector<float>(7, -1.0f));
  smoothing_proc(y, 7, 2, vec_view<float>(out));
  EXPECT_EQ(y, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
  auto twice = y;
  smoothing_proc(vec_view<float>(twice), 7, 2);
  EXPECT_EQ(out, twice);
  // End rows on a ramp: point 1 = (10*2 + 5*3 + 4)/16.
  auto ramp = y;
  smoothing_proc(vec_view<float>(ramp), 7, 1);
  EXPECT_FLOAT_EQ(ramp[0], 39.0f / 16.0f);
  // Near an end only the neighbours that exist are used and the divisor shrinks with them. Point 2
  // has 1 and 3 at weight 10, 4 at weight 5 and 5 at weight 1, so 65/26 = 2.5.
  EXPECT_NEAR(ramp[1], (10.0f * (1 + 3) + 5 * 4 + 5) / 26.0f, 1e-6f);
}

TEST(SmoothingProc, TooShortArraysAreErrors) {
  std::vector<float> y{1, 2, 3, 4, 5};
  smoothing_proc(vec_view<float>(y), 5, 1);
  EXPECT_TRUE(mathgen_error);
  EXPECT_EQ(y, (std::vector<float>{1, 2, 3, 4, 5}));
  std::vector<float> out(8, 0.0f);
  // The output array is long enough for n = 8 but y holds only 5 values, so the extents of both
  // arrays have to be checked.
  smoothing_proc(y, 8, 1, vec_view<float>(out));  // n beyond the array
  EXPECT_TRUE(mathgen_error);
  EXPECT_EQ(out, std::vector<float>(8, 0.0f));
}

// ---------------------------------------------------------------------------
// SVD and rank
// ---------------------------------------------------------------------------

TEST(Svdcmp, Diag12KeepsOrderAndSigns) {
  auto a = from_rows<double>({{1, 0}, {0, 2}});
  std::vector<double> w(2);
  matrix<double> v(2, 2);
  svdcmp_dp(a, vec_view<double>(w), v);
  EXPECT_FALSE(mathgen_error);
  // The singular values come back in the order of the columns and not sorted, so a caller who
  // needs the largest must look for it.
  EXPECT_EQ(w, (std::vector<double>{1, 2}));
  // The matrix is replaced by U. Both U and V are minus the unit matrix here, and the signs cancel
  // in the product: (-1) * 1 * (-1) = 1 and (-1) * 2 * (-1) = 2.
  EXPECT_EQ(a.a, (std::vector<double>{-1, 0, 0, -1}));
  EXPECT_EQ(v.a, (std::vector<double>{-1, 0, 0, -1}));
}

TEST(Svdcmp, WideRowAndZeroRows) {
  auto a = from_rows<float>({{3, 4}});
  std::vector<float> w(2);
  matrix<float> v(2, 2);
  svdcmp_sp(a, vec_view<float>(w), v);
  // There are as many values as columns, even with a single row, so one of them has to be 0. The
  // product -1 * 5 * (-0.6, -0.8) restores the row (3, 4).
  EXPECT_NEAR(w[0], 0.0f, 1e-6f);
  EXPECT_NEAR(w[1], 5.0f, 1e-6f);
  EXPECT_NEAR(a(1, 1), 0.0f, 1e-6f);
  EXPECT_NEAR(a(1, 2), -1.0f, 1e-6f);
  const float vexp[] = {0.8f, -0.6f, -0.6f, -0.8f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v.a[i], vexp[i], 1e-6f) << i;

  matrix<double> none(0, 3);
  std::vector<double> w3(3, 5.0);
  matrix<double> v3(3, 3, 7.0);
  svdcmp_dp(none, vec_view<double>(w3), v3);
  EXPECT_EQ(w3, std::vector<double>(3, 0.0));
  // With no rows there is nothing to decompose, yet the outputs are still defined: zero values and
  // the unit matrix as V.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(v3(i, j), i == j ? 1.0 : 0.0);
}

TEST(Svdcmp, RankTwoMatrixAndDimensionError) {
  auto a = from_rows<float>({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}});
  std::vector<float> w(3);
  matrix<float> v(3, 3);
  svdcmp_sp(a, vec_view<float>(w), v);
  // The order of the values is not fixed, so they are sorted before the comparison. Row 2 is twice
  // row 1, hence the zero; the squares of the other two add up to 72, the sum of the squared
  // entries.
  std::sort(w.begin(), w.end());
  EXPECT_NEAR(w[0], 0.0f, 1e-5f);
  EXPECT_NEAR(w[1], 0.918264f, 1e-5f);
  EXPECT_NEAR(w[2], 8.43545f, 1e-4f);

  auto b = from_rows<double>({{1, 2}, {3, 4}});
  const auto before = b.a;
  // Two columns need exactly two values, so three are refused, and the call must return before it
  // changes the matrix, the values or V.
  std::vector<double> wbad(3, -1.0);
  matrix<double> vb(2, 2, -1.0);
  svdcmp_dp(b, vec_view<double>(wbad), vb);
  EXPECT_TRUE(mathgen_error);
  EXPECT_EQ(mathgen_error_message, " => Physical dimensions of arguments in SVDcmp_dp are not compatible");
  EXPECT_EQ(b.a, before);
  EXPECT_EQ(wbad, std::vector<double>(3, -1.0));
  EXPECT_EQ(vb.a, std::vector<double>(4, -1.0));
  matrix<float> vs(2, 3);
  std::vector<float> ws(3);
  matrix<float> af(2, 3);
  svdcmp_sp(af, vec_view<float>(ws), vs);
  EXPECT_EQ(mathgen_error_message, " => Physical dimensions of arguments in SVDcmp_sp are not compatible");
}

TEST(Svdcmp, TallMatrixOnAStridedViewReconstructs) {
  // 3 x 2 matrix stored transposed in a 2 x 3 array: row stride 2, column stride 1.
  std::vector<float> store{1, 4, 2, 5, 3, 7};  // rows (1,4), (2,5), (3,7)
  mat_view<float> a(store.data(), 3, 2, 2, 1);
  std::vector<float> w(2);
  matrix<float> v(2, 2);
  svdcmp_sp(a, vec_view<float>(w), v);
  ASSERT_FALSE(mathgen_error);
  // The original numbers are written out again because the decomposition replaces the contents of
  // store by U. In the view a(3, 2) is store[4 + 1] = 7.
  const float orig[3][2] = {{1, 4}, {2, 5}, {3, 7}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) {
      double s = 0;
      // This is U diag(w) V^T, with v read as (j, k) for the transpose. The product does not
      // depend on the order of the values or on their signs in U and V, so neither is assumed.
      for (int k = 1; k <= 2; ++k) s += a(i, k) * w[k - 1] * v(j, k);
      EXPECT_NEAR(s, orig[i - 1][j - 1], 1e-5);
    }
}

TEST(Svdcmp, NotANumberFailsWithTheConvergenceMessage) {
  // NaN never passes the split tests: the search must stop at l = 1 and the
  // pass limit end the work, with no read before the first value.
  auto a = from_rows<double>({{1, std::nan("")}, {0, 2}});
  std::vector<double> w(2);
  matrix<double> v(2, 2);
  svdcmp_dp(a, vec_view<double>(w), v);
  EXPECT_TRUE(mathgen_error);
  EXPECT_EQ(mathgen_error_message, " => SVDcmp_dp: convergence not reached !");
  int r = -1;
  rank_sp(from_rows<float>({{1, std::nanf("")}, {0, 2}}), 1e-6f, r);
  // A failed decomposition gives rank 0, the same as a zero matrix. Only the error flag and the
  // message passed on from the SVD tell the two apart.
  EXPECT_EQ(r, 0);
  EXPECT_EQ(mathgen_error_message, " => SVDcmp_sp: convergence not reached !");
}

TEST(Rank, Table) {
  struct Case {
    const char* name;
    matrix<double> a;
    double tol;
    int rank;
  };
  // The rank is the number of singular values strictly above tol: with values 2 and 0.5 and tol
  // 0.5 only the first counts. The number 0.5 is exact in binary, so the comparison is not blurred
  // by rounding.
  const Case cases[] = {
      {"zero", matrix<double>(3, 4), 1e-6, 0},
      {"rank 2", from_rows<double>({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}), 1e-6, 2},
      {"value equal to tol not counted", from_rows<double>({{2, 0}, {0, 0.5}}), 0.5, 1},
      {"wide", from_rows<double>({{1, 0, 0, 1}, {0, 1, 0, 1}}), 1e-6, 2},
      {"no rows", matrix<double>(0, 3), 1e-6, 0},
  };
  for (const auto& c : cases) {
    int r = -1;
    rank_dp(c.a, c.tol, r);
    EXPECT_EQ(r, c.rank) << c.name;
    EXPECT_FALSE(mathgen_error) << c.name;
  }
  int r = -1;
  // Single precision leaves the vanishing value at the size of rounding, so the tolerance is
  // looser than above but still far below the smaller true value of about 0.918.
  rank_sp(from_rows<float>({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}), 1e-4f, r);
  EXPECT_EQ(r, 2);
}

// ---------------------------------------------------------------------------
// Linear dependence
// ---------------------------------------------------------------------------

TEST(LinearDependentR, Table) {
  const auto b = from_rows<float>({{1, 0, 0}, {0, 1, 0}});
  const auto three = from_rows<float>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const auto dep3 = from_rows<float>({{1, 2, 0}, {2, 4, 0}, {0, 0, 1}});
  struct Case {
    const char* name;
    matrix<float> vectors;
    int nrows, ncols, nvec;
    std::vector<float> vec;
    bool dependent;
  };
  // The length nvec decides whether the rows or the columns are the given vectors. Four vectors in
  // three dimensions are dependent whatever their values. The answer concerns the whole set: in
  // the dep3 case (0,0,1) is not in the span of the two rows used, yet the result is true.
  const Case cases[] = {
      {"in the plane", b, 2, 3, 3, {1, 1, 0}, true},
      {"out of the plane", b, 2, 3, 3, {0, 0, 1}, false},
      {"count shortcut", three, 3, 3, 3, {1, 2, 3}, true},
      // The rows (1,2,0) and (2,4,0) are dependent already.
      {"given vectors dependent", dep3, 2, 3, 3, {0, 0, 1}, true},
      {"column form", from_rows<float>({{1}, {1}, {0}}), 3, 1, 3, {1, -1, 0}, false},
      {"no vectors, non-zero", matrix<float>(3, 0), 3, 0, 3, {0, 0, 2}, false},
      {"no vectors, zero", matrix<float>(3, 0), 3, 0, 3, {0, 0, 0}, true},
  };
  for (const auto& c : cases) {
    // The flag starts as the opposite of the expected answer, so the call has to write it in every
    // case.
    bool dep = !c.dependent;
    linear_dependentr(c.vec, c.nvec, c.vectors, c.nrows, c.ncols, dep);
    EXPECT_EQ(dep, c.dependent) << c.name;
    EXPECT_FALSE(mathgen_error) << c.name;
  }
}

TEST(LinearDependent, DimensionErrorsKeepDependentTrue) {
  const auto b = from_rows<float>({{1, 0, 0}, {0, 1, 0}});
  bool dep = false;
  // The count 3 fits the columns of b but the vector holds only two elements. On a dimension error
  // the flag is true, so a caller who ignores mathgen_error sees the vector as dependent.
  linear_dependentr(std::vector<float>{1, 1}, 3, b, 2, 3, dep);  // nvec beyond vec
  EXPECT_TRUE(dep);
  EXPECT_EQ(mathgen_error_message, " Linear_DependentR: Error in dimension of input matrix or vector");
  dep = false;
  // Four elements match neither the 2 rows nor the 3 columns, so neither form applies; this has a
  // message of its own.
  linear_dependentr(std::vector<float>{1, 1, 1, 1}, 4, b, 2, 3, dep);  // neither extent
  EXPECT_TRUE(dep);
  EXPECT_EQ(mathgen_error_message, " Linear_DependentR: input dimension of vector incompatible with matrix");

  matrix<int> bi(2, 3);
  dep = false;
  linear_dependenti(std::vector<int>{1, 0, 0}, 3, bi, 3, 3, dep);  // nrows beyond the matrix
  EXPECT_TRUE(dep);
  EXPECT_EQ(mathgen_error_message, " Linear_DependentI: Error in dimension of input matrix or vector");
  matrix<cfloat> bc(2, 3);
  dep = false;
  linear_dependentc(std::vector<cfloat>(5), 5, bc, 2, 3, dep);
  EXPECT_TRUE(dep);
  EXPECT_EQ(mathgen_error_message, " Linear_DependentC: input dimension of vector incompatible with matrix");
}

TEST(LinearDependentI, IntegerVectors) {
  const auto b = from_rows<int>({{1, 2, 3, 4}, {0, 1, 1, 0}});
  bool dep = false;
  // Check: 2 * (1, 2, 3, 4) + (0, 1, 1, 0) = (2, 5, 7, 8). The vector after it would need factor 0
  // for row 1 by its first element but 1/4 by its last, so it is independent.
  linear_dependenti(std::vector<int>{2, 5, 7, 8}, 4, b, 2, 4, dep);  // 2 row1 + row2
  EXPECT_TRUE(dep);
  linear_dependenti(std::vector<int>{0, 0, 0, 1}, 4, b, 2, 4, dep);
  EXPECT_FALSE(dep);
}

TEST(LinearDependentC, ComplexMultiplesAreDependent) {
  matrix<cfloat> b(1, 2);
  b(1, 1) = 1;
  b(1, 2) = cfloat(0, 1);  // the row vector (1, i)
  bool dep = false;
  // Multiplying (1, i) by i gives (i, -1), so the factor that shows the dependence is itself
  // complex; no real factor would do.
  linear_dependentc(std::vector<cfloat>{cfloat(0, 1), -1.0f}, 2, b, 1, 2, dep);  // i times it
  EXPECT_TRUE(dep);
  // This is the conjugate (1, -i) of the row. The first element asks for factor 1 and the second
  // for -1, so it is no multiple, and a wrong sign in the imaginary parts would be noticed.
  linear_dependentc(std::vector<cfloat>{1.0f, cfloat(0, -1)}, 2, b, 1, 2, dep);
  EXPECT_FALSE(dep);
  EXPECT_FALSE(mathgen_error);
}

}  // namespace
