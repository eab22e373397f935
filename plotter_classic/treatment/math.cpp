// The spline, smoothing and sort helpers on the numerical library's spline
// and smoothing routines; the rules of this plotter where they differ (an
// evaluation in a degenerate interval writes nothing; the sort's tie order).
#include "plotter_classic/treatment/math.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numerics/math_gen.h"

namespace vexmira::math {
namespace {
vec_view<const float> cv(const float* p, int n) { return vec_view<const float>(p, n); }
vec_view<float> mv(float* p, int n) { return vec_view<float>(p, n); }
}  // namespace

void derivee_seconde(const float* x, const float* y, int n, float* y2) {
  if (n < 2) return;
  second_derivative(cv(x, n), cv(y, n), n, mv(y2, n));
}

void splint(const float* xa, const float* ya, int n, const float* y2a, float x, float& y) {
  if (n < 2) return;
  // The bracketing interval first: a degenerate one leaves y untouched.
  int klo = 1, khi = n;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xa[k - 1] > x)
      khi = k;
    else
      klo = k;
  }
  if (std::fabs(xa[khi - 1] - xa[klo - 1]) <= 1.0e-6f) return;
  float v = y;
  ::splint(cv(xa, n), cv(ya, n), cv(y2a, n), n, x, v);
  if (!mathgen_error) y = v;
}

void interpolation_cubic_spline(const float* x, const float* y, int n, float xv, float& yv) {
  if (n < 2) return;
  std::vector<float> y2(static_cast<std::size_t>(n), 0.0f);
  derivee_seconde(x, y, n, y2.data());
  splint(x, y, n, y2.data(), xv, yv);
}

void derivee_premiere(const float* x, const float* y, int n, float* dy, const float* y2) {
  if (n < 2) return;
  first_derivative(cv(x, n), cv(y, n), n, cv(y2, n), mv(dy, n));
}

void smoothing_proc(float* y, int n, int niter) {
  if (n < 6 || niter <= 0) return;
  ::smoothing_proc(mv(y, n), n, niter);
}

std::vector<int> literal_exchange_order(const float* x, int n) {
  std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
  std::iota(order.begin(), order.end(), 0);
  std::vector<float> key(x, x + std::max(n, 0));
  for (int i = 0; i + 1 < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (key[static_cast<std::size_t>(i)] > key[static_cast<std::size_t>(j)]) {
        std::swap(key[static_cast<std::size_t>(i)], key[static_cast<std::size_t>(j)]);
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
      }
  return order;
}

std::vector<int> exchange_order(const float* x, int n) {
  if (n <= 0) return {};
  for (int i = 0; i < n; ++i)
    if (std::isnan(x[i])) return literal_exchange_order(x, n);
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [x](int a, int b) { return x[a] < x[b]; });
  for (int k = 1; k < n; ++k)
    if (x[order[static_cast<std::size_t>(k)]] == x[order[static_cast<std::size_t>(k - 1)]])
      return literal_exchange_order(x, n);   // equal keys: their order is the exchanges' own
  return order;
}

}  // namespace vexmira::math
