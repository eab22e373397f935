// Reads linear-algebra tasks from standard input and prints the results of the
// math_gen procedures, for the numpy/scipy oracle script oracle_linear.py.
//
// Each task is a keyword and its sizes on one line, followed by its numbers
// (matrices column by column, complex values as real and imaginary parts).
// Each result is printed as "<keyword>" and then lines of numbers.
#include <complex>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "numerics/math_gen.h"

namespace {

using cfloat = std::complex<float>;

std::vector<float> read_f(int count) {
  std::vector<float> v(static_cast<std::size_t>(count));
  for (auto& x : v) std::cin >> x;
  return v;
}
std::vector<double> read_d(int count) {
  std::vector<double> v(static_cast<std::size_t>(count));
  for (auto& x : v) std::cin >> x;
  return v;
}
std::vector<cfloat> read_c(int count) {
  std::vector<cfloat> v(static_cast<std::size_t>(count));
  for (auto& z : v) {
    float re = 0, im = 0;
    std::cin >> re >> im;
    z = cfloat(re, im);
  }
  return v;
}
void put(const std::vector<float>& v) {
  for (float x : v) std::printf(" %.9g", static_cast<double>(x));
  std::printf("\n");
}
void put(const std::vector<double>& v) {
  for (double x : v) std::printf(" %.17g", x);
  std::printf("\n");
}
void put(const std::vector<cfloat>& v) {
  for (cfloat z : v) std::printf(" %.9g %.9g", static_cast<double>(z.real()), static_cast<double>(z.imag()));
  std::printf("\n");
}
void put(const std::vector<int>& v) {
  for (int x : v) std::printf(" %d", x);
  std::printf("\n");
}

}  // namespace

int main() {
  std::string op;
  while (std::cin >> op) {
    std::printf("%s\n", op.c_str());
    if (op == "det") {  // n, A
      int n = 0;
      std::cin >> n;
      auto a = read_f(n * n);
      float det = 0;
      determinant_r(mat_view<const float>(a.data(), n, n), n, det);
      put(std::vector<float>{det});
    } else if (op == "detc") {  // n, complex A
      int n = 0;
      std::cin >> n;
      auto a = read_c(n * n);
      float det = 0;
      determinant_c(mat_view<const cfloat>(a.data(), n, n), n, det);
      put(std::vector<float>{det});
    } else if (op == "inv") {  // n, A: singular flag, inverse by LU, inverse by Gauss-Jordan
      int n = 0;
      std::cin >> n;
      auto a = read_f(n * n);
      std::vector<float> inv(a.size()), gj = a;
      bool singular = false;
      invert_matrix(mat_view<const float>(a.data(), n, n), mat_view<float>(inv.data(), n, n), singular);
      matinv(mat_view<float>(gj.data(), n, n), n);
      put(std::vector<int>{singular ? 1 : 0});
      put(inv);
      put(gj);
    } else if (op == "solve") {  // n, A, b: x from lu_decomp and lu_backsub
      int n = 0;
      std::cin >> n;
      auto a = read_f(n * n);
      auto b = read_f(n);
      std::vector<int> piv(static_cast<std::size_t>(n));
      float parity = 0;
      bool singular = false;
      lu_decomp(mat_view<float>(a.data(), n, n), parity, singular, vec_view<int>(piv));
      lu_backsub(mat_view<const float>(a.data(), n, n), vec_view<const int>(piv), vec_view<float>(b));
      put(std::vector<int>{singular ? 1 : 0});
      put(b);
    } else if (op == "eigs") {  // n, symmetric A: values, vectors
      int n = 0;
      std::cin >> n;
      auto a = read_f(n * n);
      std::vector<float> w(static_cast<std::size_t>(n)), v(a.size());
      diagonalize_symm(mat_view<const float>(a.data(), n, n), n, vec_view<float>(w), mat_view<float>(v.data(), n, n));
      put(std::vector<int>{mathgen_error ? 1 : 0});
      put(w);
      put(v);
    } else if (op == "eigh") {  // n, Hermitian A: values, vectors
      int n = 0;
      std::cin >> n;
      auto a = read_c(n * n);
      std::vector<float> w(static_cast<std::size_t>(n));
      std::vector<cfloat> v(a.size());
      diagonalize_herm(mat_view<const cfloat>(a.data(), n, n), n, vec_view<float>(w),
                       mat_view<cfloat>(v.data(), n, n));
      put(std::vector<int>{mathgen_error ? 1 : 0});
      put(w);
      put(v);
    } else if (op == "svds" || op == "svdd") {  // m, n, A: error flag, w, U, V
      int m = 0, n = 0;
      std::cin >> m >> n;
      if (op == "svds") {
        auto a = read_f(m * n);
        std::vector<float> w(static_cast<std::size_t>(n)), v(static_cast<std::size_t>(n) * n);
        svdcmp_sp(mat_view<float>(a.data(), m, n), vec_view<float>(w), mat_view<float>(v.data(), n, n));
        put(std::vector<int>{mathgen_error ? 1 : 0});
        put(w);
        put(a);
        put(v);
      } else {
        auto a = read_d(m * n);
        std::vector<double> w(static_cast<std::size_t>(n)), v(static_cast<std::size_t>(n) * n);
        svdcmp_dp(mat_view<double>(a.data(), m, n), vec_view<double>(w), mat_view<double>(v.data(), n, n));
        put(std::vector<int>{mathgen_error ? 1 : 0});
        put(w);
        put(a);
        put(v);
      }
    } else if (op == "rank") {  // m, n, tol, A (double)
      int m = 0, n = 0;
      double tol = 0;
      std::cin >> m >> n >> tol;
      auto a = read_d(m * n);
      int r = -1;
      rank_dp(mat_view<const double>(a.data(), m, n), tol, r);
      put(std::vector<int>{r});
    } else if (op == "ldc") {  // nvec, nrows, ncols, vec, complex B
      int nvec = 0, nrows = 0, ncols = 0;
      std::cin >> nvec >> nrows >> ncols;
      auto v = read_c(nvec);
      auto b = read_c(nrows * ncols);
      bool dep = false;
      linear_dependentc(vec_view<const cfloat>(v), nvec, mat_view<const cfloat>(b.data(), nrows, ncols), nrows, ncols,
                        dep);
      put(std::vector<int>{dep ? 1 : 0, mathgen_error ? 1 : 0});
    } else if (op == "ldr") {  // nvec, nrows, ncols, vec, real B
      int nvec = 0, nrows = 0, ncols = 0;
      std::cin >> nvec >> nrows >> ncols;
      auto v = read_f(nvec);
      auto b = read_f(nrows * ncols);
      bool dep = false;
      linear_dependentr(vec_view<const float>(v), nvec, mat_view<const float>(b.data(), nrows, ncols), nrows, ncols,
                        dep);
      put(std::vector<int>{dep ? 1 : 0, mathgen_error ? 1 : 0});
    } else if (op == "spline") {  // n, q, yp1, ypn, x, y, queries: y2, values at the queries, first derivatives
      int n = 0, q = 0;
      float yp1 = 0, ypn = 0;
      std::cin >> n >> q >> yp1 >> ypn;
      auto x = read_f(n);
      auto y = read_f(n);
      auto t = read_f(q);
      std::vector<float> y2(static_cast<std::size_t>(n)), val(static_cast<std::size_t>(q)), d1(y2.size());
      spline(x, y, n, yp1, ypn, vec_view<float>(y2));
      for (int i = 0; i < q; ++i) splint(x, y, y2, n, t[i], val[i]);
      first_derivative(x, y, n, y2, vec_view<float>(d1));
      put(y2);
      put(val);
      put(d1);
    } else if (op == "smooth") {  // n, passes, y
      int n = 0, passes = 0;
      std::cin >> n >> passes;
      auto y = read_f(n);
      smoothing_proc(vec_view<float>(y), n, passes);
      put(y);
    } else if (op == "sort") {  // n, keys: index
      int n = 0;
      std::cin >> n;
      auto k = read_f(n);
      std::vector<int> idx(static_cast<std::size_t>(n));
      sort_r(k, n, vec_view<int>(idx));
      put(idx);
    } else {
      std::fprintf(stderr, "unknown task %s\n", op.c_str());
      return 2;
    }
  }
  return 0;
}
