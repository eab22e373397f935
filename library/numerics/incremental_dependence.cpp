/*
 * Tests one candidate vector at a time against a kept set, working in double although the vectors
 * are single. dependence_start must run first, because it sets the dimension by which the arrays
 * are sized and indexed. dependence_test orthogonalises the candidate, tries two cheap bounds, and
 * leaves the cases between them to linear_dependentc. An accepted vector extends q, rinv and kept
 * together, so that their columns keep describing the same set.
 */
#include "numerics/incremental_dependence.h"

#include <algorithm>
#include <cmath>

#include "numerics/math_gen.h"

namespace {

using cd = std::complex<double>;
// The rank tolerance of linear_dependentc and the margin around it inside
// which the bounds do not decide.
constexpr double tol = 1.0E-6;
constexpr double margin = 1.0E-6;

}  // namespace

void dependence_start(incremental_dependence& d, int dim) {
  d = incremental_dependence{};
  d.dim = dim;
}

bool dependence_test(incremental_dependence& d, vec_view<const std::complex<float>> v, bool keep) {
  const int n = d.dim, k = d.count;
  if (k + 1 > n) return true;  // more vectors than components
  std::vector<cd> r(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r[static_cast<std::size_t>(i)] = cd(v(i + 1));
  std::vector<cd> c(static_cast<std::size_t>(k), cd(0));
  // The second pass removes what rounding left of the kept directions; c sums both passes and so
  // becomes the new column of R.
  for (int pass = 0; pass < 2; ++pass)
    for (int j = 0; j < k; ++j) {
      const cd* qj = d.q.data() + static_cast<std::size_t>(j) * n;
      cd s = 0;
      for (int i = 0; i < n; ++i) s += std::conj(qj[i]) * r[static_cast<std::size_t>(i)];
      for (int i = 0; i < n; ++i) r[static_cast<std::size_t>(i)] -= s * qj[i];
      c[static_cast<std::size_t>(j)] += s;
    }
  double rho2 = 0;
  for (const cd& x : r) rho2 += std::norm(x);
  const double rho = std::sqrt(rho2);
  // y = R^-1 c, for the bound and the update of R^-1.
  std::vector<cd> y(static_cast<std::size_t>(k), cd(0));
  for (int i = 0; i < k; ++i) {
    cd s = 0;
    // R^-1 is upper triangular, so the sum starts at the diagonal.
    for (int j = i; j < k; ++j)
      s += d.rinv[static_cast<std::size_t>(i + j * d.capacity)] * c[static_cast<std::size_t>(j)];
    y[static_cast<std::size_t>(i)] = s;
  }
  bool dependent;
  if (rho <= tol * (1 - margin)) {
    dependent = true;
  } else {
    double y2 = 0;
    for (const cd& x : y) y2 += std::norm(x);
    // rho is above the tolerance region here, so the division is by a non-zero number.
    const double frob2 = d.rinv_frob2 + (y2 + 1) / rho2;
    const double lower = 1 / std::sqrt(frob2);
    if (lower >= tol * (1 + margin)) {
      dependent = false;
    } else {
      // Between the bounds: the full decomposition decides.
      d.full_tests += 1;
      const mat_view<const std::complex<float>> kept(d.kept.data(), n, k);
      linear_dependentc(v, n, kept, n, k, dependent);
    }
  }
  if (dependent || !keep) return dependent;
  // Keep v: Q gains r / rho, R^-1 gains the column (-y / rho; 1 / rho).
  if (k + 1 > d.capacity) {
    // The first kept vector gives a capacity of 8, the ninth 2 * 9 = 18. The capacity is also the
    // column stride, hence the copy element by element.
    const int cap = std::max(8, 2 * (k + 1));
    std::vector<cd> grown(static_cast<std::size_t>(cap) * cap, cd(0));
    for (int j = 0; j < k; ++j)
      for (int i = 0; i <= j; ++i)
        grown[static_cast<std::size_t>(i + j * cap)] = d.rinv[static_cast<std::size_t>(i + j * d.capacity)];
    d.rinv.swap(grown);
    d.capacity = cap;
  }
  for (int i = 0; i < k; ++i) d.rinv[static_cast<std::size_t>(i + k * d.capacity)] = -y[static_cast<std::size_t>(i)] / rho;
  d.rinv[static_cast<std::size_t>(k + k * d.capacity)] = 1 / rho;
  double y2 = 0;
  for (const cd& x : y) y2 += std::norm(x);
  d.rinv_frob2 += (y2 + 1) / rho2;
  for (int i = 0; i < n; ++i) d.q.push_back(r[static_cast<std::size_t>(i)] / rho);
  for (int i = 0; i < n; ++i) d.kept.push_back(v(i + 1));
  d.count = k + 1;
  return false;
}
