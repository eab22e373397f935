// The incremental dependence test decides as linear_dependentc on every call.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

#include "numerics/incremental_dependence.h"
#include "numerics/math_gen.h"

namespace {

using cf = std::complex<float>;

// Runs the candidates through both tests; the kept sets grow alike. Returns the
// number of candidates that needed the full decomposition.
int compare(const std::vector<std::vector<cf>>& candidates, int dim) {
  // One state object serves the whole run: dependence_start prepares it for vectors of length dim,
  // and each dependence_test call below builds on the vectors accepted before it.
  incremental_dependence d;
  dependence_start(d, dim);
  std::vector<cf> kept;
  int k = 0;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const auto& v = candidates[c];
    bool full = true;
    // The kept vectors lie end to end in one array, so each is a column of the dim x k matrix. On
    // the first pass k is 0 and the matrix has no columns.
    linear_dependentc(vec_view<const cf>(v.data(), dim), dim, mat_view<const cf>(kept.data(), dim, k), dim, k, full);
    const bool inc = dependence_test(d, vec_view<const cf>(v.data(), dim));
    EXPECT_EQ(inc, full) << "candidate " << c << " with " << k << " kept";
    // The full test decides what is kept. There is no separate call to add a vector to d, so
    // dependence_test must store an independent candidate itself; the check of d.count after the
    // loop confirms it.
    if (!full) {
      kept.insert(kept.end(), v.begin(), v.end());
      ++k;
    }
    // After a disagreement the two kept sets differ, and later verdicts would no longer answer the
    // same question.
    if (inc != full) break;
  }
  EXPECT_EQ(d.count, k);
  return d.full_tests;
}

std::vector<cf> random_vector(std::mt19937& g, int dim) {
  std::normal_distribution<float> n(0, 1);
  std::vector<cf> v(static_cast<std::size_t>(dim));
  for (auto& x : v) x = cf(n(g), n(g));
  return v;
}

}  // namespace

TEST(IncrementalDependence, RandomVectors) {
  std::mt19937 g(11);
  for (int dim : {1, 3, 12, 36}) {
    std::vector<std::vector<cf>> c;
    for (int i = 0; i < dim + 4; ++i) c.push_back(random_vector(g, dim));
    c.push_back(std::vector<cf>(static_cast<std::size_t>(dim)));  // the zero vector
    // The extra vectors beyond dim, at least four, and the zero vector are clearly dependent, so
    // none of them should need the full decomposition.
    EXPECT_EQ(compare(c, dim), 0);  // never near the tolerance
  }
}

TEST(IncrementalDependence, NearlyDependentVectors) {
  std::mt19937 g(12);
  std::uniform_real_distribution<float> u(-1, 1);
  int full = 0;
  // The perturbations crowd around 1e-6 and reach well to both sides of it, so that both verdicts
  // and the doubtful zone between them occur.
  for (float eps : {1e-8f, 5e-7f, 9.9e-7f, 1e-6f, 1.01e-6f, 1.5e-6f, 3e-6f, 1e-5f}) {
    for (int trial = 0; trial < 6; ++trial) {
      const int dim = 8 + trial;
      std::vector<std::vector<cf>> c;
      for (int i = 0; i < 4; ++i) c.push_back(random_vector(g, dim));
      for (int i = 0; i < 6; ++i) {
        std::vector<cf> v(static_cast<std::size_t>(dim));
        for (int j = 0; j < 4; ++j) {
          const cf a(u(g), u(g));
          // Without the perturbation added below, v would lie exactly in the span of the first
          // four vectors; eps sets how far it leaves that span.
          for (int p = 0; p < dim; ++p) v[static_cast<std::size_t>(p)] += a * c[static_cast<std::size_t>(j)][static_cast<std::size_t>(p)];
        }
        const auto w = random_vector(g, dim);
        for (int p = 0; p < dim; ++p) v[static_cast<std::size_t>(p)] += eps * w[static_cast<std::size_t>(p)];
        c.push_back(v);
      }
      full += compare(c, dim);
    }
  }
  EXPECT_GT(full, 0);  // the band around the tolerance was reached
}

TEST(IncrementalDependence, SparseBasisLikeVectors) {
  // Vectors of basis-function shape: entries 0, +-1, +-i, +-1/2 over atoms and
  // axes, with exact combinations among them.
  std::mt19937 g(13);
  const cf vals[] = {cf(0, 0), cf(1, 0), cf(-1, 0), cf(0, 1), cf(0, -1), cf(0.5f, 0), cf(0, -0.5f)};
  for (int trial = 0; trial < 20; ++trial) {
    const int dim = 3 * (2 + trial % 6);
    std::vector<std::vector<cf>> c;
    for (int i = 0; i < dim + 2; ++i) {
      std::vector<cf> v(static_cast<std::size_t>(dim));
      // Candidates 2, 5, 8 and so on are the previous one minus i times the one before. Multiples
      // of 1/2 make this exact in float, and the dependence holds even if those two were
      // themselves rejected.
      if (i % 3 == 2 && c.size() >= 2) {
        for (int p = 0; p < dim; ++p)
          v[static_cast<std::size_t>(p)] = c[c.size() - 1][static_cast<std::size_t>(p)] -
                                           cf(0, 1) * c[c.size() - 2][static_cast<std::size_t>(p)];
      } else {
        for (auto& x : v) x = vals[g() % 7];
      }
      c.push_back(v);
    }
    // The count of full tests is ignored here: exact combinations may or may not need the
    // fallback, and only equal verdicts matter.
    compare(c, dim);
  }
}
