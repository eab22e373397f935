// linear_bench: the dense linear algebra, SVD, rank, dependence test and
// eigen solvers of math_gen on the orders the representation analysis meets
// (up to about 600). Inputs are rebuilt outside the timed region where a
// procedure works in place.
#include <benchmark/benchmark.h>

#include <complex>
#include <random>
#include <vector>

#include "numerics/incremental_dependence.h"
#include "numerics/math_gen.h"

namespace {

// A fixed seed gives the same matrix on every run. diag is added after the fill, so 4.0 moves the
// diagonal entries from -1..1 to 3..5; stopping at min(m, n) keeps rectangular shapes in bounds.
matrix<float> random_f(int m, int n, unsigned seed, float diag = 0.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  matrix<float> a(m, n);
  for (auto& x : a.a) x = u(gen);
  for (int i = 1; i <= std::min(m, n); ++i) a(i, i) += diag;
  return a;
}

matrix<double> random_d(int m, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  matrix<double> a(m, n);
  for (auto& x : a.a) x = u(gen);
  return a;
}

void BM_invert_matrix(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const auto a = random_f(n, n, 1, 4.0f);
  matrix<float> inv(n, n);
  bool singular = false;
  for (auto _ : st) {
    // The input is const and the inverse goes to its own matrix, so no copy is needed between
    // iterations.
    invert_matrix(a, inv, singular);
    benchmark::DoNotOptimize(inv.a.data());
  }
}
BENCHMARK(BM_invert_matrix)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_determinant_r(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const auto a = random_f(n, n, 2, 4.0f);
  float det = 0;
  for (auto _ : st) {
    determinant_r(a, n, det);
    benchmark::DoNotOptimize(det);
  }
}
BENCHMARK(BM_determinant_r)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_matinv(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const auto a = random_f(n, n, 3, 4.0f);
  for (auto _ : st) {
    st.PauseTiming();
    // The fresh copy keeps every iteration on the same problem; without it the second pass would
    // invert the inverse left by the first. The copy is made with the clock stopped.
    auto w = a;
    st.ResumeTiming();
    matinv(w, n);
    benchmark::DoNotOptimize(w.a.data());
  }
}
BENCHMARK(BM_matinv)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_svdcmp_dp(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const auto a = random_d(n, n, 4);
  std::vector<double> w(n);
  matrix<double> v(n, n);
  for (auto _ : st) {
    st.PauseTiming();
    // u is both input and output, so it is refilled from a before each decomposition, again off
    // the clock.
    auto u = a;
    st.ResumeTiming();
    svdcmp_dp(u, vec_view<double>(w), v);
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_svdcmp_dp)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_rank_dp(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  const auto a = random_d(n, n, 5);
  int r = 0;
  for (auto _ : st) {
    rank_dp(a, 1e-6, r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_rank_dp)->Arg(600)->Unit(benchmark::kMillisecond);

// One test of the representation analysis: a vector of `dim` complex
// components against `nbas` accepted basis vectors (columns).
void BM_linear_dependentc(benchmark::State& st) {
  const int dim = static_cast<int>(st.range(0)), nbas = static_cast<int>(st.range(1));
  // One column more than the basis: columns 1 to nbas become the basis and column nbas + 1 the
  // candidate. Separate seeds keep the real and imaginary parts from being equal.
  const auto re = random_f(dim, nbas + 1, 6), im = random_f(dim, nbas + 1, 7);
  matrix<std::complex<float>> b(dim, nbas);
  std::vector<std::complex<float>> v(dim);
  for (int j = 1; j <= nbas; ++j)
    for (int i = 1; i <= dim; ++i) b(i, j) = {re(i, j), im(i, j)};
  // The matrices count from 1 and the std::vector from 0, hence i - 1.
  for (int i = 1; i <= dim; ++i) v[i - 1] = {re(i, nbas + 1), im(i, nbas + 1)};
  bool dep = false;
  for (auto _ : st) {
    linear_dependentc(v, dim, b, dim, nbas, dep);
    benchmark::DoNotOptimize(dep);
  }
}
BENCHMARK(BM_linear_dependentc)->Args({600, 20})->Args({600, 100})->Args({600, 300})->Unit(benchmark::kMillisecond);

// A candidate sequence as the projection loop makes it for `nat` atoms (3 nat
// components): every third candidate new (unit length), the others
// combinations of three vectors kept so far, until the space is full. Arg 1 = 0: linear_dependentc
// on every candidate; 1: the incremental test.
std::vector<std::vector<std::complex<float>>> candidate_sequence(int dim) {
  std::mt19937 g(21);
  std::normal_distribution<float> n(0, 1);
  std::vector<std::vector<std::complex<float>>> seq, fresh;
  while (static_cast<int>(fresh.size()) < dim) {
    std::vector<std::complex<float>> v(static_cast<std::size_t>(dim));
    // Position 0 always takes this branch, so fresh is not empty when the other branch draws an
    // index modulo its size.
    if (seq.size() % 3 == 0 || fresh.empty()) {
      float norm = 0;
      for (auto& x : v) x = {n(g), n(g)}, norm += std::norm(x);
      for (auto& x : v) x /= std::sqrt(norm);
      fresh.push_back(v);
    } else {
      for (int t = 0; t < 3; ++t) {
        // The same vector may be drawn more than once; the sum still lies in the span of fresh, so
        // the candidate stays dependent apart from rounding.
        const auto& f = fresh[g() % fresh.size()];
        const std::complex<float> a(n(g), n(g));
        for (int i = 0; i < dim; ++i) v[static_cast<std::size_t>(i)] += a * f[static_cast<std::size_t>(i)];
      }
    }
    seq.push_back(v);
  }
  return seq;
}

void BM_dependence_loop(benchmark::State& st) {
  // Three components per atom: 16 atoms give 48 components and 142 candidates, 48 atoms give 144
  // and 430.
  const int dim = 3 * static_cast<int>(st.range(0));
  const bool incremental = st.range(1) != 0;
  const auto seq = candidate_sequence(dim);
  for (auto _ : st) {
    int kept_n = 0;
    if (incremental) {
      incremental_dependence d;
      // The test object is created and started inside the iteration, so each pass begins with no
      // accepted vectors and its setup is part of the measured time.
      dependence_start(d, dim);
      // A true result means dependent, so only independent candidates add to the count.
      for (const auto& v : seq) kept_n += dependence_test(d, vec_view<const std::complex<float>>(v.data(), dim)) ? 0 : 1;
    } else {
      std::vector<std::complex<float>> kept;
      for (const auto& v : seq) {
        // Starting at true means a candidate is kept only if the call clears the flag.
        bool dep = true;
        // kept is one flat block in which each accepted vector fills the next dim values, that is,
        // one column. The view is rebuilt for every candidate because an insert can move the
        // storage and adds a column.
        linear_dependentc(vec_view<const std::complex<float>>(v.data(), dim), dim,
                          mat_view<const std::complex<float>>(kept.data(), dim, kept_n), dim, kept_n, dep);
        if (!dep) {
          kept.insert(kept.end(), v.begin(), v.end());
          ++kept_n;
        }
      }
    }
    benchmark::DoNotOptimize(kept_n);
  }
}
BENCHMARK(BM_dependence_loop)->Args({16, 0})->Args({16, 1})->Args({48, 0})->Args({48, 1})->Unit(benchmark::kMillisecond);

void BM_diagonalize_symm(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  // The random fill is not symmetric, so the loops below copy the lower triangle onto the upper
  // one before the solver sees the matrix.
  auto a = random_f(n, n, 8);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i < j; ++i) a(i, j) = a(j, i);
  std::vector<float> w(n);
  matrix<float> v(n, n);
  for (auto _ : st) {
    diagonalize_symm(a, n, vec_view<float>(w), v);
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_diagonalize_symm)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
