// math_gen, second half: dense linear algebra, eigenvalues, sorting and
// splines, rank and linear dependence, singular value decomposition.
//
// Matrices are strided column-major views. The O(n^3) kernels are written so
// that their inner loops run down columns; when the row stride is 1 (the usual
// case) the compiler sees a unit stride and vectorises them.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <vector>

#include "numerics/math_gen.h"

namespace {

using cfloat = std::complex<float>;
using idx = std::ptrdiff_t;

// ----------------------------------------------------------------------------
// Dense linear algebra
// ----------------------------------------------------------------------------

constexpr float lu_tiny = 1.0E-20f;       // row maximum or pivot that makes a matrix singular
// Compared as a logarithm in invert_core: ln(1e-30) is about -69.08, so an equilibrated matrix
// with determinant 1e-31 (logarithm about -71.4) is turned down even though each of its pivots
// passed the lu_tiny test.
constexpr double inv_det_limit = 1.0E-30;  // determinant of the row-equilibrated matrix

// LU decomposition as lu_decomp describes it. record (1-based entries) may be
// null. log_scales, when given, receives the sum of ln(row maximum) in double.
void lu_core(mat_view<float> a, float& parity, bool& singular, int* record, double* log_scales) {
  singular = false;
  parity = 1.0f;
  const int n = a.rows;
  const int nc = a.cols;
  // s holds the largest magnitude of each row and later its reciprocal, so pivot candidates are
  // compared relative to their own row. In column 1 a row (1, 1000) scores 0.001 and a row (0.5,
  // 0.5) scores 1, so the second row becomes the pivot although its entry is smaller.
  std::vector<float> s(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    float big = 0.0f;
    for (int k = 1; k <= nc; ++k) big = std::max(big, std::fabs(a(i, k)));
    s[i - 1] = big;
  }
  // This test comes before any write to a: a matrix with a zero row is returned unchanged with
  // parity 1, and neither record nor log_scales has been filled.
  for (int i = 1; i <= n; ++i) {
    if (s[i - 1] <= lu_tiny) {
      singular = true;
      return;
    }
  }
  // The logarithms must be summed before s is inverted on the next step. Subtracting this sum from
  // the logarithm of the determinant gives that of the matrix with each row divided by its
  // maximum.
  if (log_scales) {
    double ls = 0.0;
    for (int i = 0; i < n; ++i) ls += std::log(static_cast<double>(s[i]));
    *log_scales = ls;
  }
  for (int i = 0; i < n; ++i) s[i] = 1.0f / s[i];

  // Step j fixes row j of U and column j of L, then updates the whole trailing block. L has an
  // implied unit diagonal, its multipliers are stored below the diagonal, and U occupies the
  // diagonal and above.
  const idx rs = a.s1, cs = a.s2;
  for (int j = 1; j <= n; ++j) {
    // Pivot: largest scaled magnitude, ties to the lowest row.
    int p = j;
    float best = s[j - 1] * std::fabs(a(j, j));
    for (int i = j + 1; i <= n; ++i) {
      const float v = s[i - 1] * std::fabs(a(i, j));
      if (v > best) {
        best = v;
        p = i;
      }
    }
    // The exchange covers all columns, including multipliers already stored to the left of j. The
    // finished factors therefore belong to the fully permuted matrix, which lets invert_core apply
    // all interchanges to a right-hand side before it starts substituting.
    if (p != j) {
      for (int k = 1; k <= nc; ++k) std::swap(a(p, k), a(j, k));
      parity = -parity;
      // The old row j now sits at position p, so its scale moves with it. The entry for j itself
      // is not needed again, because later steps look at rows below j.
      s[p - 1] = s[j - 1];
    }
    if (record) record[j - 1] = p;
    // Stopping here leaves a partly factored: columns after j still hold trailing-block values,
    // and record entries beyond j keep what the caller put there.
    if (std::fabs(a(j, j)) <= lu_tiny) {
      a(j, j) = lu_tiny;
      singular = true;
      return;
    }
    const float r = 1.0f / a(j, j);
    // With cj at the diagonal, offset i is row j + i, and ck below is the same row in column k.
    // ck[0] is thus the U entry of row j, and the multipliers in cj[1..len] eliminate beneath it.
    float* cj = &a(j, j);  // column j from the diagonal down
    const int len = n - j;
    if (rs == 1) {
      for (int i = 1; i <= len; ++i) cj[i] *= r;
      for (int k = j + 1; k <= n; ++k) {
        float* ck = cj + (k - j) * cs;
        const float f = ck[0];
        if (f != 0.0f)
          for (int i = 1; i <= len; ++i) ck[i] -= cj[i] * f;
      }
    } else {
      for (int i = 1; i <= len; ++i) cj[i * rs] *= r;
      for (int k = j + 1; k <= n; ++k) {
        float* ck = cj + (k - j) * cs;
        const float f = ck[0];
        if (f != 0.0f)
          for (int i = 1; i <= len; ++i) ck[i * rs] -= cj[i * rs] * f;
      }
    }
  }
}

// Sign and natural logarithm (double) of the product of the pivots of an LU factor.
void log_det(mat_view<const float> lu, int n, float parity, float& sign, double& logsum) {
  // Adding logarithms keeps intermediate products in range: pivots 1e30, 1e30 and 1e-30 would pass
  // 1e60, beyond single precision, while their logarithms add up to about 69.08, which is 1e30
  // again. Row exchanges enter through parity, negative pivots by flipping the sign.
  sign = parity;
  logsum = 0.0;
  for (int i = 1; i <= n; ++i) {
    const float u = lu(i, i);
    if (u < 0.0f) sign = -sign;
    logsum += std::log(std::fabs(static_cast<double>(u)));
  }
}

// det = sign * exp(logsum), rounded once to single precision.
float det_from_log(float sign, double logsum) { return static_cast<float>(sign * std::exp(logsum)); }

// Copy of a(1:n,1:n) into a contiguous work matrix.
template <class T>
matrix<std::remove_const_t<T>> copy_block(mat_view<T> a, int n) {
  // The views passed in may be strided or larger than n x n. The copy is contiguous with order n,
  // so the factorisation can destroy it and the caller's matrix stays intact.
  matrix<std::remove_const_t<T>> w(n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) w(i, j) = a(i, j);
  return w;
}

// Factors w in place, so its contents are lost. A matrix that lu_core calls singular gives exactly
// 0, and the placeholder pivot stored on that exit does not enter the product.
float determinant_of_work(matrix<float>& w) {
  const int n = w.rows;
  float parity = 1.0f;
  bool singular = false;
  lu_core(w.view(), parity, singular, nullptr, nullptr);
  if (singular) return 0.0f;
  float sign = 1.0f;
  double logsum = 0.0;
  log_det(w.view(), n, parity, sign, logsum);
  return det_from_log(sign, logsum);
}

// Factors a copy of a, judges singularity, then solves for the inverse one column at a time. On
// either singular exit inverse receives the work matrix as the factorisation left it, so callers
// must test singular before using the result.
void invert_core(mat_view<const float> a, mat_view<float> inverse, bool& singular, vec_view<int>* pivot_rows) {
  const int n = a.rows;
  matrix<float> w = copy_block(a, n);
  std::vector<int> record(static_cast<std::size_t>(n), 0);
  // Starting from the identity (row i exchanged with itself) keeps record meaningful when lu_core
  // stops early and leaves the remaining entries untouched.
  for (int i = 0; i < n; ++i) record[i] = i + 1;
  float parity = 1.0f;
  double log_scales = 0.0;
  lu_core(w.view(), parity, singular, record.data(), &log_scales);
  if (pivot_rows)
    for (int i = 1; i <= n; ++i) (*pivot_rows)(i) = record[i - 1];
  auto copy_work = [&] {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) inverse(i, j) = w(i, j);
  };
  if (singular) {
    copy_work();
    return;
  }
  // Singularity is judged on the determinant of the row-equilibrated matrix
  // (rows divided by their largest magnitude), with the logarithms in double:
  // scaling the matrix by any factor does not change the verdict.
  float sign = 1.0f;
  double logsum = 0.0;
  log_det(w.view(), n, parity, sign, logsum);
  if (logsum - log_scales <= std::log(inv_det_limit)) {
    singular = true;
    copy_work();
    return;
  }
  // The solve below writes an n x n block; clearing the full extent first leaves zeros in any
  // further rows and columns of inverse.
  for (int j = 1; j <= inverse.cols; ++j)
    for (int i = 1; i <= inverse.rows; ++i) inverse(i, j) = 0.0f;
  // Column i of the inverse solves A x = e(i): permute, then forward and
  // backward substitution in column (axpy) form, accumulated in double.
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int c = 1; c <= n; ++c) {
    std::fill(x.begin(), x.end(), 0.0);
    x[c - 1] = 1.0;
    // The interchanges are replayed in the order they were made, which turns e(c) into the
    // matching column of the permutation. All of them may go first because lu_core moved the
    // stored multipliers together with their rows.
    for (int i = 1; i <= n; ++i) std::swap(x[i - 1], x[record[i - 1] - 1]);
    // A permuted unit vector has a single 1, and forward substitution leaves everything above it
    // at zero. Starting at that element skips work without altering the result: with the 1 in row
    // 4, steps 1 to 3 would subtract nothing.
    int first = 1;
    while (first <= n && x[first - 1] == 0.0) ++first;
    for (int k = first; k <= n; ++k) {
      const double f = x[k - 1];
      if (f == 0.0) continue;
      const float* lk = &w(1, k);
      for (int i = k + 1; i <= n; ++i) x[i - 1] -= f * lk[i - 1];
    }
    // Backward substitution: x(k) is final once divided by the diagonal of U, and its contribution
    // is then removed from the rows above. The divisor exceeds lu_tiny in magnitude, since smaller
    // pivots left through the singular exit.
    for (int k = n; k >= 1; --k) {
      const float* uk = &w(1, k);
      const double f = x[k - 1] / uk[k - 1];
      x[k - 1] = f;
      if (f == 0.0) continue;
      for (int i = 1; i < k; ++i) x[i - 1] -= f * uk[i - 1];
    }
    for (int i = 1; i <= n; ++i) inverse(i, c) = static_cast<float>(x[i - 1]);
  }
}

}  // namespace

void lu_decomp(mat_view<float> a, float& parity, bool& singular) { lu_core(a, parity, singular, nullptr, nullptr); }

// record is loaded from pivot_rows and written back, so when the factorisation stops early the
// entries it did not reach return with the values they had on entry.
void lu_decomp(mat_view<float> a, float& parity, bool& singular, vec_view<int> pivot_rows) {
  const int n = a.rows;
  std::vector<int> record(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) record[i - 1] = pivot_rows(i);
  lu_core(a, parity, singular, record.data(), nullptr);
  for (int i = 1; i <= n; ++i) pivot_rows(i) = record[i - 1];
}

// Solves in place with the factors and row record of lu_decomp: rhs enters as the right-hand side
// and leaves as the solution. lu and pivot_rows are not changed, so one factorisation serves many
// right-hand sides.
void lu_backsub(mat_view<const float> lu, vec_view<const int> pivot_rows, vec_view<float> rhs) {
  const int n = lu.rows;
  // Index of the first non-zero element met so far, 0 while there is none. Until then the products
  // with earlier elements are all zero and the inner loop is skipped, which saves work for
  // right-hand sides such as unit vectors.
  int first = 0;
  for (int i = 1; i <= n; ++i) {
    // The interchange is done on the way: element p is taken out, element i fills its place, and
    // the reduced sum lands in i. Recorded rows satisfy p >= i, so elements already solved are not
    // disturbed.
    const int p = pivot_rows(i);
    double sum = rhs(p);
    rhs(p) = rhs(i);
    if (first != 0) {
      for (int k = first; k <= i - 1; ++k) sum -= static_cast<double>(lu(i, k)) * rhs(k);
    } else if (sum != 0.0) {
      first = i;
    }
    rhs(i) = static_cast<float>(sum);
  }
  for (int i = n; i >= 1; --i) {
    double sum = rhs(i);
    for (int k = i + 1; k <= n; ++k) sum -= static_cast<double>(lu(i, k)) * rhs(k);
    rhs(i) = static_cast<float>(sum / lu(i, i));
  }
}

void determinant_r(mat_view<const float> a, int n, float& det) {
  matrix<float> w = copy_block(a, n);
  det = determinant_of_work(w);
}

// Works on the real matrix [Re -Im; Im Re] of order 2n, whose determinant is the squared modulus
// of the complex one. For n = 1 and a = 3+4i it is [3 -4; 4 3]: rows are exchanged, the pivots are
// 4 and -6.25, and with parity -1 det becomes 25.
void determinant_c(mat_view<const cfloat> a, int n, float& det) {
  matrix<float> m(2 * n, 2 * n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const cfloat z = a(i, j);
      m(i, j) = z.real();
      m(n + i, j) = z.imag();
      m(i, n + j) = -z.imag();
      m(n + i, n + j) = z.real();
    }
  det = determinant_of_work(m);
}

void invert_matrix(mat_view<const float> a, mat_view<float> inverse, bool& singular) {
  invert_core(a, inverse, singular, nullptr);
}

void invert_matrix(mat_view<const float> a, mat_view<float> inverse, bool& singular, vec_view<int> pivot_rows) {
  invert_core(a, inverse, singular, &pivot_rows);
}

// Gauss-Jordan inversion in place with full pivoting. Each step k turns row and column k into part
// of the inverse, so no second matrix is needed; prow and pcol (used from index 1) remember the
// exchanges, which the last loop undoes.
void matinv(mat_view<float> a, int n) {
  std::vector<int> prow(static_cast<std::size_t>(std::max(n, 0)) + 1), pcol(prow.size());
  for (int k = 1; k <= n; ++k) {
    // Largest magnitude in the remaining block; ties go to the last element
    // in row-major order (rows outer, columns inner), scanned by columns here.
    float amax = a(k, k);
    int pi = k, pj = k;
    for (int j = k; j <= n; ++j)
      for (int i = k; i <= n; ++i) {
        const float v = std::fabs(a(i, j)), b = std::fabs(amax);
        // The tie rule makes the choice independent of the scan direction. If a(1,2) and a(2,1)
        // both have the largest magnitude, the scan meets a(2,1) first and keeps it, because
        // a(1,2) lies in an earlier row.
        if (v > b || (v == b && (i > pi || (i == pi && j > pj)))) {
          amax = a(i, j);
          pi = i;
          pj = j;
        }
      }
    prow[k] = pi;
    pcol[k] = pj;
    // The exchange negates the row that moves down, which makes it a rotation with determinant +1
    // instead of a plain swap. The closing loop carries the matching minus signs, so the signs in
    // both places must be kept together.
    if (pi > k)
      for (int j = 1; j <= n; ++j) {
        const float t = a(k, j);
        a(k, j) = a(pi, j);
        a(pi, j) = -t;
      }
    if (pj > k)
      for (int i = 1; i <= n; ++i) {
        const float t = a(i, k);
        a(i, k) = a(i, pj);
        a(i, pj) = -t;
      }
    // Column k is scaled first because the updates below use a(i,k) as the negated multiplier,
    // hence the additions. Row k must keep its unscaled values until these updates are done and is
    // divided by the pivot afterwards.
    for (int i = 1; i <= n; ++i)
      if (i != k) a(i, k) = -a(i, k) / amax;
    for (int j = 1; j <= n; ++j) {
      if (j == k) continue;
      const float f = a(k, j);
      if (f == 0.0f) continue;  // adds nothing
      if (a.s1 == 1) {
        float* cj = &a(1, j);  // unit-stride columns, 0-based
        const float* ck = &a(1, k);
        // Row k is left out by splitting the range: offsets 0 to k-2 are rows 1 to k-1, and
        // offsets k to n-1 are rows k+1 to n. Updating row k here would spoil f for the pivot row.
        for (int i = 0; i < k - 1; ++i) cj[i] = cj[i] + ck[i] * f;
        for (int i = k; i < n; ++i) cj[i] = cj[i] + ck[i] * f;
      } else {
        for (int i = 1; i < k; ++i) a(i, j) = a(i, j) + a(i, k) * f;
        for (int i = k + 1; i <= n; ++i) a(i, j) = a(i, j) + a(i, k) * f;
      }
    }
    for (int j = 1; j <= n; ++j)
      if (j != k) a(k, j) = a(k, j) / amax;
    a(k, k) = 1.0f / amax;
  }
  // Exchanges are undone in reverse order with the roles swapped: exchanging rows of a matrix
  // exchanges columns of its inverse. So the row record prow drives a column exchange and pcol a
  // row exchange.
  for (int k = n; k >= 1; --k) {
    if (prow[k] > k)
      for (int i = 1; i <= n; ++i) {
        const float t = a(i, k);
        a(i, k) = -a(i, prow[k]);
        a(i, prow[k]) = t;
      }
    if (pcol[k] > k)
      for (int j = 1; j <= n; ++j) {
        const float t = a(k, j);
        a(k, j) = -a(pcol[k], j);
        a(pcol[k], j) = t;
      }
  }
}

// ----------------------------------------------------------------------------
// Eigenvalues and eigenvectors (Householder reduction, implicit-shift QL)
// ----------------------------------------------------------------------------

namespace {

// Being absolute, this tolerance does not follow the size of the matrix: elements at or below
// 1e-12 count as zero whatever the magnitude of the others.
constexpr double eig_tol = 1.0E-12;  // fixed absolute tolerance of the reduction and of QL
constexpr int ql_max_iterations = 40;

// Reduces a symmetric matrix to tridiagonal form, from the last row upwards, reading its lower
// triangle and diagonal. d receives the diagonal and e(2..n) the subdiagonal. With WithQ the
// accumulated orthogonal matrix replaces a; without it the lower triangle is left as scratch.
template <bool WithQ>
void tred_core(mat_view<float> a, int n, vec_view<float> d, vec_view<float> e) {
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    double h = 0.0;
    if (l > 1) {
      double scale = 0.0;
      for (int k = 1; k <= l; ++k) scale += std::fabs(static_cast<double>(a(i, k)));
      // Nothing worth eliminating: the row is taken as already tridiagonal. h stays 0 and goes
      // into d(i), which later tells the accumulation that this row has no reflection.
      if (scale <= eig_tol) {
        e(i) = a(i, l);
      } else {
        for (int k = 1; k <= l; ++k) {
          a(i, k) = static_cast<float>(a(i, k) / scale);
          h += static_cast<double>(a(i, k)) * a(i, k);
        }
        double f = a(i, l);
        // g0 takes the sign opposite to f so that f - g0 adds magnitudes and loses no digits. For
        // a row (3, 4) the scale is 7, h is 25/49, f is 4/7 and g0 is -5/7, so e(i) becomes -5,
        // the row's length with the sign turned.
        const double g0 = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e(i) = static_cast<float>(scale * g0);
        // After this h is half the squared length of the reflection vector u, now stored in row i,
        // and the reflection is I - u*u'/h.
        h -= f * g0;
        a(i, l) = static_cast<float>(f - g0);
        f = 0.0;
        for (int j = 1; j <= l; ++j) {
          // The upper triangle is free here, so column i keeps u/h for the accumulation of Q. The
          // two sums that follow form a*u from the lower triangle alone, switching from row to
          // column at the diagonal.
          if (WithQ) a(j, i) = static_cast<float>(a(i, j) / h);
          double g = 0.0;
          for (int k = 1; k <= j; ++k) g += static_cast<double>(a(j, k)) * a(i, k);
          for (int k = j + 1; k <= l; ++k) g += static_cast<double>(a(k, j)) * a(i, k);
          e(j) = static_cast<float>(g / h);
          f += static_cast<double>(e(j)) * a(i, j);
        }
        // Elements e(1..l) serve as workspace until their own rows are reached. They hold p =
        // a*u/h, then q = p - hh*u, and the block is updated as a - u*q' - q*u', which keeps it
        // symmetric, so half of it suffices.
        const double hh = f / (h + h);
        for (int j = 1; j <= l; ++j) {
          const double fj = a(i, j);
          const double g = e(j) - hh * fj;
          e(j) = static_cast<float>(g);
          for (int k = 1; k <= j; ++k)
            a(j, k) = static_cast<float>(a(j, k) - fj * static_cast<double>(e(k)) - g * a(i, k));
        }
      }
    } else {
      e(i) = a(i, l);
    }
    d(i) = static_cast<float>(h);
  }
  // Builds Q from the top left: before step i the leading block of order i-1 holds the product so
  // far, and the reflection in row i (u) and column i (u/h) is applied to it. The true diagonal is
  // saved to d(i) before row and column i become those of the identity.
  if (WithQ) {
    d(1) = 0.0f;
    e(1) = 0.0f;
    for (int i = 1; i <= n; ++i) {
      const int l = i - 1;
      if (std::fabs(static_cast<double>(d(i))) > eig_tol && l >= 1) {
        for (int j = 1; j <= l; ++j) {
          double g = 0.0;
          for (int k = 1; k <= l; ++k) g += static_cast<double>(a(i, k)) * a(k, j);
          for (int k = 1; k <= l; ++k) a(k, j) = static_cast<float>(a(k, j) - g * a(k, i));
        }
      }
      d(i) = a(i, i);
      a(i, i) = 1.0f;
      for (int j = 1; j <= l; ++j) {
        a(i, j) = 0.0f;
        a(j, i) = 0.0f;
      }
    }
  } else {
    e(1) = 0.0f;
    for (int i = 1; i <= n; ++i) d(i) = a(i, i);
  }
}

// Finds the eigenvalues of the tridiagonal matrix from tred_core by QL sweeps with implicit
// shifts, leaving them unsorted in d and destroying e. With WithZ the rotations are applied to z,
// which must enter as that Q, or as the identity for the tridiagonal matrix itself.
template <bool WithZ>
void tqli_core(vec_view<float> d, vec_view<float> e, int n, mat_view<float> z) {
  init_err_mathgen();
  // e is shifted down by one so that e(i) couples d(i) and d(i+1). e(n) becomes the zero that ends
  // the last block.
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0f;
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    for (;;) {
      // Looks for the first negligible coupling at or after l; m is the end of the block that
      // splits off, or n if there is none. m == l means that d(l) has converged.
      int m = l;
      for (; m <= n - 1; ++m) {
        const double dd = std::fabs(static_cast<double>(d(m))) + std::fabs(static_cast<double>(d(m + 1)));
        if (std::fabs((std::fabs(static_cast<double>(e(m))) + dd) - dd) <= eig_tol) break;
      }
      if (m == l) break;
      // On failure the error is raised and d(l) keeps its last approximation, but the remaining
      // values are still processed. Callers must look at mathgen_error, as the sweep continues to
      // the end.
      if (iter == ql_max_iterations) {
        set_error(mathgen_error, mathgen_error_message,
                  WithZ ? " Too many iterations in TQLI2" : " Too many iterations in TQLI1");
        break;
      }
      ++iter;
      // The shift comes from the 2 x 2 block at l, with the sign chosen so that the denominator
      // cannot cancel. For d = (0, 0) and e(1) = 1, g becomes 1, the single rotation has s = c =
      // 0.7071 and p = 1, and d ends as (-1, 1) with e(1) = 0.
      double g = (static_cast<double>(d(l + 1)) - d(l)) / (2.0 * e(l));
      double r = std::sqrt(g * g + 1.0);
      g = static_cast<double>(d(m)) - d(l) + e(l) / (g + (g >= 0.0 ? r : -r));
      double s = 1.0, c = 1.0, p = 0.0;
      bool restart = false;
      for (int i = m - 1; i >= l; --i) {
        double f = s * e(i);
        const double b = c * e(i);
        r = std::sqrt(f * f + g * g);
        e(i + 1) = static_cast<float>(r);
        // A vanishing rotation radius means the block has split in mid-sweep. The pending shift p
        // is taken off d(i+1), e(m) is cleared, and the search for m starts again; the closing
        // updates of d(l) and e(l) must be skipped in that case.
        if (std::fabs(r) <= eig_tol) {
          d(i + 1) = static_cast<float>(d(i + 1) - p);
          e(m) = 0.0f;
          restart = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0 * c * b;
        p = s * r;
        d(i + 1) = static_cast<float>(g + p);
        g = c * r - b;
        if constexpr (WithZ) {
          // Addresses in z are formed in the WithZ version alone, so tqli1 can pass an empty view.
          float* zi = &z(1, i);
          float* zi1 = &z(1, i + 1);
          const idx rs = z.s1;
          for (int k = 0; k < n; ++k) {
            const double fz = zi1[k * rs];
            zi1[k * rs] = static_cast<float>(s * zi[k * rs] + c * fz);
            zi[k * rs] = static_cast<float>(c * zi[k * rs] - s * fz);
          }
        }
      }
      if (restart) continue;
      d(l) = static_cast<float>(d(l) - p);
      e(l) = static_cast<float>(g);
      e(m) = 0.0f;
    }
  }
}

// Eigenvectors of the Hermitian matrix from the eigenvectors W of its real
// image of order 2n (columns sorted with their values d, descending). Each
// eigenvalue of a appears twice in d. For a simple eigenvalue column 2j-1
// gives the eigenvector; for a group of k equal eigenvalues the 2k columns
// span the complex eigenspace k times over, so k orthonormal vectors are
// chosen among them by pivoted Gram-Schmidt in complex arithmetic.
void herm_vectors(const matrix<float>& w, const std::vector<float>& d, int n, mat_view<cfloat> vectors) {
  // Equality is judged relative to the largest eigenvalue magnitude, since the pairs come from
  // single-precision iterations and agree only to rounding.
  double big = 0.0;
  for (int i = 0; i < 2 * n; ++i) big = std::max(big, std::fabs(static_cast<double>(d[i])));
  const double tol = 1.0E-5 * big;
  using cd = std::complex<double>;
  int j1 = 1;
  while (j1 <= n) {
    // Grows the group while neighbouring pairs are within tol. With d = 5,5,5,5,2,2 and n = 3,
    // pairs 1 and 2 differ by 0 and pair 3 by 3, so the first group has k = 2 and draws on four
    // columns.
    int j2 = j1;
    while (j2 < n && static_cast<double>(d[2 * j2 - 2]) - d[2 * j2] <= tol) ++j2;
    const int k = j2 - j1 + 1;
    if (k == 1) {
      // The upper half of a real column is the real part and the lower half the imaginary part.
      // The companion column represents the same vector times a phase factor, so it adds nothing
      // new.
      for (int i = 1; i <= n; ++i) vectors(i, j1) = cfloat(w(i, 2 * j1 - 1), w(n + i, 2 * j1 - 1));
    } else {
      const int nc = 2 * k;
      std::vector<cd> r(static_cast<std::size_t>(nc) * n);  // residual candidates
      std::vector<bool> used(static_cast<std::size_t>(nc), false);
      for (int c = 0; c < nc; ++c)
        for (int i = 1; i <= n; ++i) r[c * n + i - 1] = cd(w(i, 2 * j1 - 1 + c), w(n + i, 2 * j1 - 1 + c));
      std::vector<cd> q(static_cast<std::size_t>(k) * n);
      for (int t = 0; t < k; ++t) {
        int pick = 0;
        // The first pick is column 0; afterwards the candidate with the largest remaining norm is
        // taken. Columns that are complex multiples of chosen ones have a residual near zero and
        // are passed over, since normalising them would amplify rounding noise.
        if (t > 0) {
          double best = -1.0;
          for (int c = 0; c < nc; ++c) {
            if (used[c]) continue;
            double nn = 0.0;
            for (int i = 0; i < n; ++i) nn += std::norm(r[c * n + i]);
            if (nn > best) {
              best = nn;
              pick = c;
            }
          }
        }
        used[pick] = true;
        cd* qt = &q[static_cast<std::size_t>(t) * n];
        for (int i = 0; i < n; ++i) qt[i] = r[pick * n + i];
        // A second orthogonalisation against the chosen vectors keeps them
        // orthonormal to rounding.
        for (int s = 0; s < t; ++s) {
          const cd* qs = &q[static_cast<std::size_t>(s) * n];
          cd dot = 0.0;
          for (int i = 0; i < n; ++i) dot += std::conj(qs[i]) * qt[i];
          for (int i = 0; i < n; ++i) qt[i] -= dot * qs[i];
        }
        double nn = 0.0;
        for (int i = 0; i < n; ++i) nn += std::norm(qt[i]);
        // A zero residual yields a zero vector instead of a division by zero.
        const double inv = nn > 0.0 ? 1.0 / std::sqrt(nn) : 0.0;
        for (int i = 0; i < n; ++i) qt[i] *= inv;
        // The new vector is removed from all unused candidates at once, so the norms compared in
        // the next round measure what is still missing from the span.
        for (int c = 0; c < nc; ++c) {
          if (used[c]) continue;
          cd* rc = &r[static_cast<std::size_t>(c) * n];
          cd dot = 0.0;
          for (int i = 0; i < n; ++i) dot += std::conj(qt[i]) * rc[i];
          for (int i = 0; i < n; ++i) rc[i] -= dot * qt[i];
        }
        for (int i = 1; i <= n; ++i)
          vectors(i, j1 + t) = cfloat(static_cast<float>(qt[i - 1].real()), static_cast<float>(qt[i - 1].imag()));
      }
    }
    j1 = j2 + 1;
  }
}

// The common start of the drivers: values zeroed, error cleared. False when
// there is nothing to diagonalise (n < 1) or the matrix is smaller than n
// (then message is raised).
bool driver_start(int rows, int cols, int n, vec_view<float> values, const char* message) {
  // All of values is cleared, not just the first n elements, so after a false return the caller
  // finds zeros there. n < 1 returns false without raising an error.
  for (int i = 1; i <= values.size(); ++i) values(i) = 0.0f;
  init_err_mathgen();
  if (n > rows || n > cols) {
    set_error(mathgen_error, mathgen_error_message, message);
    return false;
  }
  return n >= 1;
}

// Eigenvalues of the symmetric m x m w into d, sorted in decreasing order
// (Householder reduction, then QL iterations); with vectors the eigenvectors
// are left in the columns of w. e is workspace of m values.
void symmetric_eigen(mat_view<float> w, int m, vec_view<float> d, vec_view<float> e, bool vectors) {
  // The order of calls matters: tqli_core expects the d and e left by tred_core and, with vectors,
  // the Q left in w. eigsrt comes last and moves the columns together with their values.
  if (vectors) {
    tred_core<true>(w, m, d, e);
    tqli_core<true>(d, e, m, w);
    eigsrt(d, w, m, 1);
  } else {
    tred_core<false>(w, m, d, e);
    tqli_core<false>(d, e, m, w);
    eigsrt(d, w, m, 0);
  }
}

void symm_driver(mat_view<const float> a, int n, vec_view<float> values, mat_view<float>* vectors) {
  if (!driver_start(a.rows, a.cols, n, values,
                    " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n"))
    return;
  // Reduction and rotations overwrite their matrix, hence the copy. Errors from the QL stage stay
  // in the module state, and values and vectors are filled all the same.
  matrix<float> w = copy_block(a, n);
  std::vector<float> e(static_cast<std::size_t>(n));
  vec_view<float> ev(e);
  symmetric_eigen(w.view(), n, values, ev, vectors != nullptr);
  if (vectors)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) (*vectors)(i, j) = w(i, j);
}

void herm_driver(mat_view<const cfloat> a, int n, vec_view<float> values, mat_view<cfloat>* vectors) {
  if (!driver_start(a.rows, a.cols, n, values,
                    " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n"))
    return;
  // The Hermitian matrix is replaced by the real symmetric [Re -Im; Im Re] of order 2n, in which
  // each eigenvalue occurs twice. This doubles the order but lets the real routines do the whole
  // job.
  const int nn = 2 * n;
  matrix<float> w(nn, nn);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const cfloat z = a(i, j);
      w(i, j) = w(n + i, n + j) = z.real();
      w(n + i, j) = z.imag();
      w(i, n + j) = -z.imag();
    }
  std::vector<float> d(static_cast<std::size_t>(nn)), e(static_cast<std::size_t>(nn));
  vec_view<float> dv(d), ev(e);
  symmetric_eigen(w.view(), nn, dv, ev, vectors != nullptr);
  if (vectors) herm_vectors(w, d, n, *vectors);
  // Descending order puts the two copies of a value side by side, so elements 0, 2, 4 and so on
  // give each eigenvalue once.
  for (int j = 1; j <= n; ++j) values(j) = d[2 * j - 2];
}

}  // namespace

void tred2(mat_view<float> a, int n, vec_view<float> d, vec_view<float> e) { tred_core<true>(a, n, d, e); }
void tred1(mat_view<float> a, int n, vec_view<float> d, vec_view<float> e) { tred_core<false>(a, n, d, e); }
void tqli2(vec_view<float> d, vec_view<float> e, int n, mat_view<float> z) { tqli_core<true>(d, e, n, z); }
void tqli1(vec_view<float> d, vec_view<float> e, int n) { tqli_core<false>(d, e, n, mat_view<float>()); }

// Selection sort into decreasing order, which needs at most n-1 exchanges of whole columns.
// Columns of v are exchanged when flag is 1; for other values v is not accessed.
void eigsrt(vec_view<float> d, mat_view<float> v, int n, int flag) {
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    float p = d(i);
    for (int j = i + 1; j <= n; ++j)
      if (d(j) >= p) {
        k = j;
        p = d(j);
      }
    if (k != i) {
      d(k) = d(i);
      d(i) = p;
      if (flag == 1)
        for (int r = 1; r <= n; ++r) std::swap(v(r, i), v(r, k));
    }
  }
}

void diagonalize_symm(mat_view<const float> a, int n, vec_view<float> values) { symm_driver(a, n, values, nullptr); }
void diagonalize_symm(mat_view<const float> a, int n, vec_view<float> values, mat_view<float> vectors) {
  symm_driver(a, n, values, &vectors);
}
void diagonalize_herm(mat_view<const cfloat> a, int n, vec_view<float> values) { herm_driver(a, n, values, nullptr); }
void diagonalize_herm(mat_view<const cfloat> a, int n, vec_view<float> values, mat_view<cfloat> vectors) {
  herm_driver(a, n, values, &vectors);
}

// ----------------------------------------------------------------------------
// Index sorts, splines, derivatives and smoothing
// ----------------------------------------------------------------------------

namespace {

// Each pending subrange takes two integers, so the 50 entries hold 25 ranges. Because the larger
// part is postponed and the smaller one split next, the depth grows with log2(n) and not with n.
constexpr int sort_stack_size = 50;  // integers: bounds of at most 25 pending subranges
constexpr int sort_insertion_span = 7;

// Index quicksort with a median-of-three pivot; keys are read through the index.
template <class T>
void index_sort(vec_view<const T> key, int n, vec_view<int> index) {
  init_err_mathgen();
  if (n < 1) return;
  // index starts as the identity and is changed by exchanges and shifts alone, so it remains a
  // permutation of 1..n; the keys are not moved. Equal keys may end up in any order.
  for (int j = 1; j <= n; ++j) index(j) = j;
  auto k = [&](int pos) { return key(index(pos)); };
  int stack[sort_stack_size];
  int top = 0;
  int l = 1, r = n;
  for (;;) {
    // Ranges of up to seven elements are finished by insertion. The inner loop may run down to
    // position 1, but it stops at the range's left edge because earlier partitions put no larger
    // key there.
    if (r - l < sort_insertion_span) {
      for (int j = l + 1; j <= r; ++j) {
        const int t = index(j);
        const T a = key(t);
        int i = j - 1;
        for (; i >= 1; --i) {
          if (!(key(index(i)) > a)) break;
          index(i + 1) = index(i);
        }
        index(i + 1) = t;
      }
      if (top == 0) return;
      // The bounds are popped in the reverse of the order they were pushed: r first, then l.
      r = stack[--top];
      l = stack[--top];
    } else {
      // After these exchanges key(l+1) <= key(l) <= key(r), with the median at l as the pivot. The
      // elements at l+1 and r act as sentinels, so the two scans below need no bounds tests.
      const int mid = (l + r) / 2;
      std::swap(index(mid), index(l + 1));
      if (k(l + 1) > k(r)) std::swap(index(l + 1), index(r));
      if (k(l) > k(r)) std::swap(index(l), index(r));
      if (k(l + 1) > k(l)) std::swap(index(l + 1), index(l));
      int i = l + 1, j = r;
      const int t = index(l);
      const T p = key(t);
      for (;;) {
        // Both scans stop on keys equal to the pivot. That causes some needless exchanges but
        // keeps the split balanced when many keys are equal.
        do ++i; while (key(index(i)) < p);
        do --j; while (key(index(j)) > p);
        if (j < i) break;
        std::swap(index(i), index(j));
      }
      // j is the last position whose key does not exceed the pivot, so the pivot goes there and is
      // final; the parts left to sort are l..j-1 and i..r.
      index(l) = index(j);
      index(j) = t;
      if (top + 2 > sort_stack_size) {
        set_error(mathgen_error, mathgen_error_message, " NSTACK too small in SORT");
        return;
      }
      // r-i+1 is the size of the right part and j-l that of the left. The larger goes on the
      // stack. With l = 1, r = 20, j = 5 and i = 6, the 15 elements on the right wait while the 4
      // on the left are handled.
      if (r - i + 1 >= j - l) {
        stack[top++] = i;
        stack[top++] = r;
        r = j - 1;
      } else {
        stack[top++] = l;
        stack[top++] = j - 1;
        l = i;
      }
    }
  }
}

// Checks a spline table; raises the module error (message names the routine) on failure.
bool spline_table_ok(const char* routine, vec_view<const float> x, vec_view<const float> y, int n,
                     vec_view<const float> out) {
  if (n < 2) {
    set_error(mathgen_error, mathgen_error_message, " ", routine, ": at least 2 points are needed");
    return false;
  }
  if (n > x.size() || n > y.size() || n > out.size()) {
    set_error(mathgen_error, mathgen_error_message, " ", routine, ": arrays shorter than the number of points");
    return false;
  }
  // Written as a negated comparison so that a NaN abscissa is rejected too. Strict increase
  // guarantees that no interval width used as a divisor is zero.
  for (int i = 1; i < n; ++i)
    if (!(x(i + 1) > x(i))) {
      set_error(mathgen_error, mathgen_error_message, " ", routine, ": abscissae not strictly increasing at point ",
                i + 1);
      return false;
    }
  return true;
}

// The spline recurrence for a checked table; a slope above 1e30 makes its end natural.
void spline_core(vec_view<const float> x, vec_view<const float> y, int n, float yp1, float ypn,
                 vec_view<float> y2) {
  // Tridiagonal solve in two sweeps. Going forward, y2 holds the elimination factors and u the
  // reduced right-hand sides; going back, y2 is overwritten with the second derivatives.
  std::vector<float> u(static_cast<std::size_t>(n));
  if (yp1 > 1.0E30f) {
    y2(1) = 0.0f;
    u[0] = 0.0f;
  } else {
    y2(1) = -0.5f;
    u[0] = (3.0f / (x(2) - x(1))) * ((y(2) - y(1)) / (x(2) - x(1)) - yp1);
  }
  for (int i = 2; i <= n - 1; ++i) {
    // For x = 0, 1, 2 and y = 0, 1, 0 with natural ends, i = 2 gives sig = 0.5, p = 2, y2(2) =
    // -0.25 and u = -3. The backward sweep starts from y2(3) = 0 and yields y2(2) = -3.
    const float sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
    const float p = sig * y2(i - 1) + 2.0f;
    y2(i) = (sig - 1.0f) / p;
    u[i - 1] = (6.0f * ((y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1))) /
                    (x(i + 1) - x(i - 1)) -
                sig * u[i - 2]) /
               p;
  }
  float qn = 0.0f, un = 0.0f;
  if (!(ypn > 1.0E30f)) {
    qn = 0.5f;
    un = (3.0f / (x(n) - x(n - 1))) * (ypn - (y(n) - y(n - 1)) / (x(n) - x(n - 1)));
  }
  y2(n) = (un - qn * u[n - 2]) / (qn * y2(n - 1) + 1.0f);
  for (int k = n - 1; k >= 1; --k) y2(k) = y2(k) * y2(k + 1) + u[k - 1];
}

// Spline value for a table whose bracketing interval has non-zero width (h != 0 checked by the caller).
float splint_core(vec_view<const float> xa, vec_view<const float> ya, vec_view<const float> y2a, int n, float x,
                  bool& ok) {
  // Bisection keeps xa(klo) <= x < xa(khi) for x within the table. An x outside it ends in the
  // first or last interval, whose cubic is then extended beyond the end point.
  int klo = 1, khi = n;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xa(k) > x)
      khi = k;
    else
      klo = k;
  }
  const float h = xa(khi) - xa(klo);
  if (h == 0.0f) {
    ok = false;
    return 0.0f;
  }
  ok = true;
  // a and b are linear weights with sum 1, and the cubic term vanishes at both ends of the
  // interval. With x = 0, 1, 2, y = 0, 1, 0 and y2 = 0, -3, 0, the argument 0.5 gives a = b = 0.5
  // and 0.5 + (-0.375 * -3) / 6 = 0.6875.
  const float a = (xa(khi) - x) / h;
  const float b = (x - xa(klo)) / h;
  return a * ya(klo) + b * ya(khi) + ((a * a * a - a) * y2a(klo) + (b * b * b - b) * y2a(khi)) * (h * h) / 6.0f;
}

// One pass of the 1-5-10 filter from y into s (n >= 6).
void smooth_pass(const float* y, float* s, int n) {
  // Each factor is the reciprocal of the weights present: 2*(1+5+10) = 32 inside, and 31, 26 and
  // 16 as neighbours drop out towards the ends. Constant data therefore pass through unchanged.
  // The point itself has no weight, so an isolated spike vanishes at its own position and spreads
  // to its neighbours.
  constexpr float r16 = 1.0f / 16.0f, r26 = 1.0f / 26.0f, r31 = 1.0f / 31.0f, r32 = 1.0f / 32.0f;
  auto Y = [&](int i) { return y[i - 1]; };
  s[0] = (10.0f * Y(2) + 5.0f * Y(3) + Y(4)) * r16;
  s[1] = (10.0f * (Y(1) + Y(3)) + 5.0f * Y(4) + Y(5)) * r26;
  s[2] = (5.0f * (Y(1) + Y(5)) + 10.0f * (Y(2) + Y(4)) + Y(6)) * r31;
  for (int i = 4; i <= n - 3; ++i)
    s[i - 1] = (Y(i - 3) + Y(i + 3) + 5.0f * (Y(i - 2) + Y(i + 2)) + 10.0f * (Y(i - 1) + Y(i + 1))) * r32;
  s[n - 3] = (Y(n - 5) + 5.0f * (Y(n - 4) + Y(n)) + 10.0f * (Y(n - 3) + Y(n - 1))) * r31;
  s[n - 2] = (Y(n - 4) + 5.0f * Y(n - 3) + 10.0f * (Y(n - 2) + Y(n))) * r26;
  s[n - 1] = (Y(n - 3) + 5.0f * Y(n - 2) + 10.0f * Y(n - 1)) * r16;
}

// Smooths y(1:n) by niter passes into out; false (module error raised) when too short.
bool smooth(vec_view<const float> y, int n, int niter, vec_view<float> out) {
  init_err_mathgen();
  // With no passes requested out is not written, so a separate output array keeps its former
  // contents.
  if (niter <= 0) return true;
  if (n < 6) {
    set_error(mathgen_error, mathgen_error_message, " Smoothing_Proc: at least 6 points are needed, got ", n);
    return false;
  }
  if (n > y.size() || n > out.size()) {
    set_error(mathgen_error, mathgen_error_message, " Smoothing_Proc: array shorter than the number of points");
    return false;
  }
  // Two private buffers take turns, so each pass reads values of the previous pass alone. It also
  // permits y and out to be the same array, as the in-place smoothing_proc does.
  std::vector<float> cur(static_cast<std::size_t>(n)), next(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) cur[i - 1] = y(i);
  for (int it = 0; it < niter; ++it) {
    smooth_pass(cur.data(), next.data(), n);
    cur.swap(next);
  }
  for (int i = 1; i <= n; ++i) out(i) = cur[i - 1];
  return true;
}

}  // namespace

void sort_i(vec_view<const int> keys, int n, vec_view<int> index) { index_sort(keys, n, index); }
void sort_r(vec_view<const float> keys, int n, vec_view<int> index) { index_sort(keys, n, index); }

// Checks the table before y2 is touched; after an error y2 holds its old contents.
void spline(vec_view<const float> x, vec_view<const float> y, int n, float yp1, float ypn, vec_view<float> y2) {
  init_err_mathgen();
  if (!spline_table_ok("Spline", x, y, n, y2)) return;
  spline_core(x, y, n, yp1, ypn, y2);
}

// Leaves y at 0 when an error is raised. The abscissae must be increasing, as Spline demands: here
// only a zero-width bracket around x is detected, not the order of the whole table.
void splint(vec_view<const float> xa, vec_view<const float> ya, vec_view<const float> y2a, int n, float x,
            float& y) {
  init_err_mathgen();
  y = 0.0f;
  if (n < 2 || n > xa.size() || n > ya.size() || n > y2a.size()) {
    set_error(mathgen_error, mathgen_error_message, " Splint: at least 2 points are needed, within the arrays");
    return;
  }
  bool ok = true;
  const float v = splint_core(xa, ya, y2a, n, x, ok);
  if (!ok) {
    set_error(mathgen_error, mathgen_error_message, " Splint: two equal abscissae around x = ", x);
    return;
  }
  y = v;
}

void second_derivative(vec_view<const float> x, vec_view<const float> y, int n, vec_view<float> y2) {
  init_err_mathgen();
  if (!spline_table_ok("Second_Derivative", x, y, n, y2)) return;
  // The end slopes are those of the first and last chords, so the spline is clamped and not
  // natural. The right-hand sides at both ends then reduce to zero, unless a slope above 1e30
  // selects the natural end.
  const float yp1 = (y(2) - y(1)) / (x(2) - x(1));
  const float ypn = (y(n) - y(n - 1)) / (x(n) - x(n - 1));
  spline_core(x, y, n, yp1, ypn, y2);
}

void first_derivative(vec_view<const float> x, vec_view<const float> y, int n, vec_view<const float> y2,
                      vec_view<float> d1) {
  init_err_mathgen();
  if (!spline_table_ok("First_Derivative", x, y, n, d1)) return;
  // spline_table_ok checks one array besides x and y, here d1, so y2 needs its own test.
  if (n > y2.size()) {
    set_error(mathgen_error, mathgen_error_message, " First_Derivative: arrays shorter than the number of points");
    return;
  }
  float step = 0.0f;
  bool ok = true;
  for (int i = 1; i <= n; ++i) {
    // The derivative is a difference quotient of the spline over one interval width centred on
    // x(i); the last point reuses the preceding width. For x = 0, 1, 3 the second point uses
    // values at 2 and 0. At the ends one of the two arguments lies half a step outside the table.
    if (i < n) step = x(i + 1) - x(i);
    const float hi = splint_core(x, y, y2, n, x(i) + step / 2.0f, ok);
    const float lo = splint_core(x, y, y2, n, x(i) - step / 2.0f, ok);
    d1(i) = (hi - lo) / step;
  }
}

void smoothing_proc(vec_view<float> y, int n, int niter) { smooth(y, n, niter, y); }
void smoothing_proc(vec_view<const float> y, int n, int niter, vec_view<float> ys) { smooth(y, n, niter, ys); }

// ----------------------------------------------------------------------------
// Singular value decomposition (Golub-Reinsch), rank and linear dependence
// ----------------------------------------------------------------------------

namespace {

// Limit per singular value, not for the whole decomposition.
constexpr int svd_max_passes = 500;

template <class T>
struct svd_names;
template <>
struct svd_names<float> {
  static constexpr const char* dims = " => Physical dimensions of arguments in SVDcmp_sp are not compatible";
  static constexpr const char* conv = " => SVDcmp_sp: convergence not reached !";
};
template <>
struct svd_names<double> {
  static constexpr const char* dims = " => Physical dimensions of arguments in SVDcmp_dp are not compatible";
  static constexpr const char* conv = " => SVDcmp_dp: convergence not reached !";
};

// Plane rotation of columns j and i (length len, row stride rs) of a strided array:
// col_j = col_j*c + col_i*s, col_i = -col_j*s + col_i*c.
template <class T, bool Unit>
inline void rotate_cols(T* cj, T* ci, int len, idx rs_in, double c, double s) {
  // In the Unit version the stride is a compile-time 1, which lets the loop be vectorised. Both
  // elements are read before either is written, as each result depends on both.
  const idx rs = Unit ? 1 : rs_in;
  for (int r = 0; r < len; ++r) {
    const double y = cj[r * rs], z = ci[r * rs];
    cj[r * rs] = static_cast<T>(y * c + z * s);
    ci[r * rs] = static_cast<T>(z * c - y * s);
  }
}

// The decomposition on a (m x n, row stride 1 when Unit). w has n elements
// (stride ws); v (n x n) is used only when Vectors. Scalars are double in both
// precisions. Returns false (module error raised) when a value does not converge.
template <class T, bool Unit, bool Vectors>
bool svd_core(mat_view<T> a, vec_view<T> w, mat_view<T> v) {
  const int m = a.rows, n = a.cols;
  const idx rs = Unit ? 1 : a.s1, cs = a.s2;
  // Smallest normal number of T: norms and divisors at or below it count as zero, which keeps the
  // divisions from overflowing.
  const double tiny = std::numeric_limits<T>::min();
  auto col = [&](int j) { return a.p + static_cast<idx>(j - 1) * cs; };  // column j, row 1
  auto A = [&](int i, int j) -> T& { return col(j)[static_cast<idx>(i - 1) * rs]; };
  std::vector<T> rv1(static_cast<std::size_t>(n) + 1);
  // t serves two purposes: row sums with index up to m during the reduction, and a gathered row
  // with index up to n when v is built. Hence the larger of the two sizes.
  std::vector<double> t(static_cast<std::size_t>(std::max(m, n)) + 1);
  auto RV = [&](int i) -> T& { return rv1[i]; };

  double g = 0.0, scale = 0.0, anorm = 0.0;
  // Householder reduction to bidiagonal form, alternating a column step and a row step. w receives
  // the diagonal and RV the element above it; RV(i) is stored one turn late, from the scale and g
  // left by the previous row step, so RV(1) is 0.
  for (int i = 1; i <= n; ++i) {
    const int l = i + 1;
    RV(i) = static_cast<T>(scale * g);
    g = 0.0;
    scale = 0.0;
    if (i <= m) {
      T* ci = col(i);
      for (int k = i; k <= m; ++k) scale += std::fabs(static_cast<double>(ci[(k - 1) * rs]));
      if (scale > tiny) {
        double s = 0.0;
        for (int k = i; k <= m; ++k) {
          T& x = ci[(k - 1) * rs];
          x = static_cast<T>(x / scale);
          s += static_cast<double>(x) * x;
        }
        const double f = A(i, i);
        g = f >= 0.0 ? -std::sqrt(s) : std::sqrt(s);
        // h is negative, minus half the squared length of the reflection vector, which is why the
        // column updates add the product. For a column (3, 4), scale = 7, s = 25/49 and g = -5/7,
        // so w(i) becomes -5; negative values are turned positive at convergence.
        const double h = f * g - s;
        A(i, i) = static_cast<T>(f - g);
        for (int j = l; j <= n; ++j) {
          T* cj = col(j);
          double sum = 0.0;
          for (int k = i; k <= m; ++k) sum += static_cast<double>(ci[(k - 1) * rs]) * cj[(k - 1) * rs];
          const double tj = sum / h;
          if (tj != 0.0)
            for (int k = i; k <= m; ++k)
              cj[(k - 1) * rs] = static_cast<T>(cj[(k - 1) * rs] + ci[(k - 1) * rs] * tj);
        }
        for (int k = i; k <= m; ++k) ci[(k - 1) * rs] = static_cast<T>(ci[(k - 1) * rs] * scale);
      }
    }
    w(i) = static_cast<T>(scale * g);
    g = 0.0;
    scale = 0.0;
    // The last column has nothing to its right and gets no row step.
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale += std::fabs(static_cast<double>(A(i, k)));
      if (scale > tiny) {
        double s = 0.0;
        for (int k = l; k <= n; ++k) {
          T& x = A(i, k);
          x = static_cast<T>(x / scale);
          s += static_cast<double>(x) * x;
        }
        const double f = A(i, l);
        g = f >= 0.0 ? -std::sqrt(s) : std::sqrt(s);
        const double h = f * g - s;
        A(i, l) = static_cast<T>(f - g);
        // RV(l..n) is borrowed for the scaled row. This does no harm, because those elements
        // receive their final values in later turns.
        for (int k = l; k <= n; ++k) RV(k) = static_cast<T>(A(i, k) / h);
        // The products of the remaining rows with row i are gathered in t column by column, then
        // applied column by column. A direct row-by-row version would give the same numbers but
        // stride across the matrix.
        for (int j = l; j <= m; ++j) t[j] = 0.0;
        for (int k = l; k <= n; ++k) {
          const double aik = A(i, k);
          if (aik == 0.0) continue;
          const T* ck = col(k);
          for (int j = l; j <= m; ++j) t[j] += static_cast<double>(ck[(j - 1) * rs]) * aik;
        }
        for (int k = l; k <= n; ++k) {
          const double rk = RV(k);
          if (rk == 0.0) continue;
          T* ck = col(k);
          for (int j = l; j <= m; ++j) ck[(j - 1) * rs] = static_cast<T>(ck[(j - 1) * rs] + t[j] * rk);
        }
        for (int k = l; k <= n; ++k) A(i, k) = static_cast<T>(A(i, k) * scale);
      }
    }
  }
  for (int i = 1; i <= n; ++i)
    anorm = std::max(anorm, std::fabs(static_cast<double>(w(i))) + std::fabs(static_cast<double>(RV(i))));

  if constexpr (Vectors) {
    // Right-hand transformations into v.
    int l = n + 1;
    // Works backwards so that the block of v already built is the only part each reflection
    // touches. g carries RV(l) from the previous turn; when it is tiny there was no reflection,
    // and row and column i are just set to the identity.
    for (int i = n; i >= 1; --i) {
      if (i < n) {
        if (std::fabs(g) > tiny) {
          const double ail = A(i, l);
          // Dividing in two stages avoids forming the product ail * g, which could underflow.
          for (int j = l; j <= n; ++j) v(j, i) = static_cast<T>((A(i, j) / ail) / g);
          for (int k = l; k <= n; ++k) t[k] = A(i, k);  // row i, gathered once
          const idx vr = v.s1;
          const T* vi = &v(1, i);
          for (int j = l; j <= n; ++j) {
            T* vj = &v(1, j);
            double sum = 0.0;
            if (vr == 1) {
              for (int k = l; k <= n; ++k) sum += t[k] * vj[k - 1];
              if (sum != 0.0)
                for (int k = l; k <= n; ++k) vj[k - 1] = static_cast<T>(vj[k - 1] + vi[k - 1] * sum);
            } else {
              for (int k = l; k <= n; ++k) sum += t[k] * vj[(k - 1) * vr];
              if (sum != 0.0)
                for (int k = l; k <= n; ++k) vj[(k - 1) * vr] = static_cast<T>(vj[(k - 1) * vr] + vi[(k - 1) * vr] * sum);
            }
          }
        }
        for (int j = l; j <= n; ++j) {
          v(i, j) = T(0);
          v(j, i) = T(0);
        }
      }
      v(i, i) = T(1);
      g = RV(i);
      l = i;
    }
    // Left-hand transformations, in place in a.
    for (int i = std::min(m, n); i >= 1; --i) {
      const int l2 = i + 1;
      // gi is the diagonal element of this step. If it is tiny, column i is cleared and the
      // closing addition of 1 leaves a unit vector there.
      double gi = w(i);
      for (int j = l2; j <= n; ++j) A(i, j) = T(0);
      T* ci = col(i);
      if (std::fabs(gi) > tiny) {
        gi = 1.0 / gi;
        const double aii = A(i, i);
        for (int j = l2; j <= n; ++j) {
          T* cj = col(j);
          double sum = 0.0;
          for (int k = l2; k <= m; ++k) sum += static_cast<double>(ci[(k - 1) * rs]) * cj[(k - 1) * rs];
          const double tj = (sum / aii) * gi;
          if (tj != 0.0)
            for (int k = i; k <= m; ++k)
              cj[(k - 1) * rs] = static_cast<T>(cj[(k - 1) * rs] + ci[(k - 1) * rs] * tj);
        }
        for (int k = i; k <= m; ++k) ci[(k - 1) * rs] = static_cast<T>(ci[(k - 1) * rs] * gi);
      } else {
        for (int k = i; k <= m; ++k) ci[(k - 1) * rs] = T(0);
      }
      A(i, i) = static_cast<T>(A(i, i) + T(1));
    }
  }

  // Diagonalisation of the bidiagonal form.
  auto negligible = [&](double x) { return std::fabs(x) + anorm == anorm; };
  // Values are settled from the last to the first. Each pass finds the unreduced block l..k, and
  // either accepts w(k) when l == k or performs one shifted QR sweep on the block.
  for (int k = n; k >= 1; --k) {
    for (int pass = 1;; ++pass) {
      int l = k;
      bool cancel = false;
      for (; l >= 1; --l) {
        // rv1(1) is always 0; stopping at l = 1 also keeps NaN input in bounds.
        if (l == 1 || negligible(RV(l))) break;
        // A negligible w(l-1) also splits the matrix, but the element RV(l) beside it must first
        // be rotated away.
        if (negligible(w(l - 1))) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        const int nm = l - 1;
        // Rotations of column nm with columns l, l+1 and so on push RV(l) to the right until what
        // remains is negligible. f is not negligible when h is formed, so h is not zero.
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * RV(i);
          RV(i) = static_cast<T>(c * RV(i));
          if (negligible(f)) break;
          const double gg = w(i);
          const double h = pythag_dp(f, gg);
          w(i) = static_cast<T>(h);
          c = gg / h;
          s = -f / h;
          if constexpr (Vectors) rotate_cols<T, Unit>(col(nm), col(i), m, rs, c, s);
        }
      }
      double z = w(k);
      if (l == k) {
        // Singular values are made non-negative by turning the sign of the matching column of v,
        // which leaves the product U*W*V' unchanged. The values are not sorted.
        if (z < 0.0) {
          w(k) = static_cast<T>(-z);
          if constexpr (Vectors)
            for (int r = 1; r <= n; ++r) v(r, k) = -v(r, k);
        }
        break;
      }
      // Tested after the convergence check, so a value that has settled by the last permitted pass
      // is still accepted. On failure a, w and v are left in an intermediate state.
      if (pass == svd_max_passes) {
        set_error(mathgen_error, mathgen_error_message, svd_names<T>::conv);
        return false;
      }
      // The shift is computed from the trailing 2 x 2 part of the block, written with sums and
      // differences as factors to limit cancellation and overflow.
      double x = w(l);
      const int nm = k - 1;
      double y = w(nm);
      double gg = RV(nm);
      double h = RV(k);
      double f = ((y - z) * (y + z) + (gg - h) * (gg + h)) / (2.0 * h * y);
      gg = pythag_dp(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + (f >= 0.0 ? gg : -gg))) - h)) / x;
      double c = 1.0, s = 1.0;
      // Each turn applies two rotations: one on the right, which mixes columns j and i of v, and
      // one on the left, which mixes those of a. Together they push the unwanted element one place
      // down until it leaves the block at k.
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        gg = RV(i);
        y = w(i);
        h = s * gg;
        gg = c * gg;
        z = pythag_dp(f, h);
        RV(j) = static_cast<T>(z);
        c = f / z;
        s = h / z;
        f = x * c + gg * s;
        gg = gg * c - x * s;
        h = y * s;
        y = y * c;
        if constexpr (Vectors) {
          // v has a stride of its own, so Unit, which describes a, cannot be used for it.
          if (v.s1 == 1)
            rotate_cols<T, true>(&v(1, j), &v(1, i), n, 1, c, s);
          else
            rotate_cols<T, false>(&v(1, j), &v(1, i), n, v.s1, c, s);
        }
        z = pythag_dp(f, h);
        w(j) = static_cast<T>(z);
        // With z zero any angle will do, and c and s keep the values of the first rotation.
        if (std::fabs(z) > tiny) {
          c = f / z;
          s = h / z;
        }
        f = c * gg + s * y;
        x = c * y - s * gg;
        if constexpr (Vectors) rotate_cols<T, Unit>(col(j), col(i), m, rs, c, s);
      }
      RV(l) = T(0);
      RV(k) = static_cast<T>(f);
      w(k) = static_cast<T>(x);
    }
  }
  return true;
}

// On success a is replaced by the left vectors, w holds the singular values and v the right
// vectors, not their transpose. Incompatible sizes raise the error before anything is written.
template <class T>
void svdcmp(mat_view<T> a, vec_view<T> w, mat_view<T> v) {
  init_err_mathgen();
  const int n = a.cols;
  if (v.rows != n || v.cols != n || w.size() != n) {
    set_error(mathgen_error, mathgen_error_message, svd_names<T>::dims);
    return;
  }
  if (a.s1 == 1)
    svd_core<T, true, true>(a, w, v);
  else
    svd_core<T, false, true>(a, w, v);
}

// Number of singular values above tol of the contiguous work matrix u, which
// is destroyed. Only the values are computed: they do not depend on whether
// U and V are accumulated. 0 when the decomposition fails.
template <class T>
int rank_of_work(matrix<T>& u, T tol) {
  // tol is an absolute bound and the comparison is strict. The empty view stands in for v, which
  // the version without vectors does not access.
  std::vector<T> w(static_cast<std::size_t>(u.cols));
  if (!svd_core<T, true, false>(u.view(), vec_view<T>(w), mat_view<T>())) return 0;
  int r = 0;
  for (T x : w)
    if (x > tol) ++r;
  return r;
}

// Copies a (m x n) into a contiguous work matrix with at least as many rows as
// columns (the transpose when m < n): the rank is the same and the
// decomposition of the taller form is the cheaper one.
template <class T>
matrix<std::remove_const_t<T>> tall_copy(mat_view<T> a) {
  // A 2 x 5 matrix becomes 5 x 2, so two singular values are computed instead of five, three of
  // which would be zero apart from rounding.
  const int m = a.rows, n = a.cols;
  if (m >= n) {
    matrix<std::remove_const_t<T>> u(m, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= m; ++i) u(i, j) = a(i, j);
    return u;
  }
  matrix<std::remove_const_t<T>> u(n, m);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) u(j, i) = a(i, j);
  return u;
}

// The caller's matrix is preserved by the copy. A rank of 0 can mean failure as well as a zero
// matrix; mathgen_error tells them apart.
template <class T>
void rank_impl(mat_view<const T> a, T tol, int& rank) {
  init_err_mathgen();
  matrix<T> u = tall_copy(a);
  rank = rank_of_work(u, tol);
}

// Absolute bound on the singular values of the unnormalised vectors, so their length counts: a set
// containing (1e-7, 0, 0) has a singular value of at most 1e-7 and is reported as dependent.
constexpr double dependence_tol = 1.0E-6;

// Error texts of one entry point: dims for sizes outside the arrays, orient for a vector length
// that matches neither dimension of the matrix.
struct dependence_names {
  const char* dims;
  const char* orient;
};
constexpr dependence_names names_r{" Linear_DependentR: Error in dimension of input matrix or vector",
                                   " Linear_DependentR: input dimension of vector incompatible with matrix"};
constexpr dependence_names names_i{" Linear_DependentI: Error in dimension of input matrix or vector",
                                   " Linear_DependentI: input dimension of vector incompatible with matrix"};
constexpr dependence_names names_c{" Linear_DependentC: Error in dimension of input matrix or vector",
                                   " Linear_DependentC: input dimension of vector incompatible with matrix"};

// The set of the k given vectors and vec, each of dimension dim, stacked as the
// columns of a real work matrix of dim (2 dim for complex) rows. The square
// work matrix of order max(nrows, ncols) + 1 (twice that for complex) differs
// from it only by zero rows and columns, which change no singular value above
// zero, so its rank is computed on the used block alone.
template <class T>
void dependence_impl(vec_view<const T> vec, int nvec, mat_view<const T> vectors, int nrows, int ncols,
                     bool& dependent, const dependence_names& names) {
  constexpr bool cplx = std::is_same_v<T, cfloat>;
  // Dependent is the answer until full rank is proved, so every early return, including the error
  // exits, leaves it true.
  dependent = true;
  init_err_mathgen();
  if (nrows < 0 || ncols < 0 || nvec < 0 || nrows > vectors.rows || ncols > vectors.cols || nvec > vec.size()) {
    set_error(mathgen_error, mathgen_error_message, names.dims);
    return;
  }
  bool rows_form;
  // The length of vec decides whether the given vectors are rows or columns. When nrows equals
  // ncols both would fit and rows are taken, though the test on k + 1 then ends the routine
  // anyway.
  if (nvec == ncols)
    rows_form = true;
  else if (nvec == nrows)
    rows_form = false;
  else {
    set_error(mathgen_error, mathgen_error_message, names.orient);
    return;
  }
  const int k = rows_form ? nrows : ncols;
  const int dim = rows_form ? ncols : nrows;
  // More vectors than dimensions are dependent without any computation: three given vectors and
  // vec in a space of dimension 3 make four. Past this point the work matrix has at least as many
  // rows as columns.
  if (k + 1 > dim) return;
  // component c (1..dim) of given vector q (1..k)
  auto comp = [&](int q, int c) -> T { return rows_form ? vectors(q, c) : vectors(c, q); };
  if constexpr (cplx) {
    // x + iy contributes the real vectors (x, y) and (-y, x).
    matrix<double> u(2 * dim, 2 * (k + 1));
    auto put = [&](int col, auto get) {
      for (int c = 1; c <= dim; ++c) {
        const cfloat z = get(c);
        u(c, col) = z.real();
        u(dim + c, col) = z.imag();
        u(c, col + 1) = -z.imag();
        u(dim + c, col + 1) = z.real();
      }
    };
    for (int q = 1; q <= k; ++q) put(2 * q - 1, [&](int c) { return comp(q, c); });
    put(2 * k + 1, [&](int c) { return vec(c); });
    const int r = rank_of_work(u, dependence_tol);
    if (!mathgen_error && r == 2 * (k + 1)) dependent = false;
  } else {
    // Conversion to double is exact for float and int components. For (1,0,0), (0,1,0) and vec =
    // (1,1,0) the 3 x 3 matrix has rank 2, less than k + 1 = 3, so dependent stays true.
    matrix<double> u(dim, k + 1);
    for (int q = 1; q <= k; ++q)
      for (int c = 1; c <= dim; ++c) u(c, q) = static_cast<double>(comp(q, c));
    for (int c = 1; c <= dim; ++c) u(c, k + 1) = static_cast<double>(vec(c));
    const int r = rank_of_work(u, dependence_tol);
    if (!mathgen_error && r == k + 1) dependent = false;
  }
}

}  // namespace

void svdcmp_sp(mat_view<float> a, vec_view<float> w, mat_view<float> v) { svdcmp(a, w, v); }
void svdcmp_dp(mat_view<double> a, vec_view<double> w, mat_view<double> v) { svdcmp(a, w, v); }

void rank_sp(mat_view<const float> a, float tol, int& rank) { rank_impl(a, tol, rank); }
void rank_dp(mat_view<const double> a, double tol, int& rank) { rank_impl(a, tol, rank); }

void linear_dependentr(vec_view<const float> vec, int nvec, mat_view<const float> vectors, int nrows, int ncols,
                       bool& dependent) {
  dependence_impl(vec, nvec, vectors, nrows, ncols, dependent, names_r);
}
void linear_dependenti(vec_view<const int> vec, int nvec, mat_view<const int> vectors, int nrows, int ncols,
                       bool& dependent) {
  dependence_impl(vec, nvec, vectors, nrows, ncols, dependent, names_i);
}
void linear_dependentc(vec_view<const cfloat> vec, int nvec, mat_view<const cfloat> vectors, int nrows, int ncols,
                       bool& dependent) {
  dependence_impl(vec, nvec, vectors, nrows, ncols, dependent, names_c);
}
