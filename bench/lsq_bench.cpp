// lsq_bench: a profile fit of the size the plotters run: 20 pseudo-Voigt peaks
// (height, position, FWHM, eta) on a 20-term Chebyshev background, 100 refined
// parameters over 5000 points, 20 cycles, listing to the null device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/units.h"
#include "numerics/optimization_lsq.h"

namespace {

// npar is 4 * 20 + 20 = 100. The background terms come first, so peak j starts at index 20 + 4 *
// j.
constexpr int peaks = 20, bkg_terms = 20, npar = 4 * peaks + bkg_terms, npts = 5000;
constexpr double x0 = 10.0, x1 = 110.0;

// Background Chebyshev terms, then four values per peak.
double profile(double x, const float* p, float* dp) {
  // Maps x0..x1 onto -1..1, the range of the Chebyshev polynomials; x = 60 gives t = 0.
  const double t = (2 * x - x0 - x1) / (x1 - x0);
  double tm = 1, tc = t, v = 0;
  for (int k = 0; k < bkg_terms; ++k) {
    // Recurrence T(k) = 2 t T(k-1) - T(k-2). tm and tc already hold T(0) and T(1), so they shift
    // only from k = 2. For t = 0.5, T(2) = 2 * 0.5 * 0.5 - 1 = -0.5.
    const double tk = k == 0 ? 1 : (k == 1 ? t : 2 * t * tc - tm);
    if (k >= 2) tm = tc, tc = tk;
    v += p[k] * tk;
    if (dp) dp[k] = static_cast<float>(tk);
  }
  // With this factor the Gaussian is 0.5 at u = 0.5, as is the Lorentzian 1 / (1 + 1), so q[2] is
  // the full width at half maximum for both shapes.
  const double c4 = 4 * std::log(2.0);
  for (int j = 0; j < peaks; ++j) {
    const float* q = p + bkg_terms + 4 * j;
    const double u = (x - q[1]) / q[2], g = std::exp(-c4 * u * u), l = 1 / (1 + 4 * u * u);
    const double s = q[3] * l + (1 - q[3]) * g;
    v += q[0] * s;
    if (dp) {
      float* d = dp + bkg_terms + 4 * j;
      // Slope of the mixed shape in u. The chain rule then gives -1 / q[2] for the position and -u
      // / q[2] for the width. These must follow any change to the shape above.
      const double dsdu = q[3] * (-8 * u * l * l) + (1 - q[3]) * (-2 * c4 * u * g);
      d[0] = static_cast<float>(s);
      d[1] = static_cast<float>(q[0] * dsdu * (-1 / q[2]));
      d[2] = static_cast<float>(q[0] * dsdu * (-u / q[2]));
      d[3] = static_cast<float>(q[0] * (l - g));
    }
  }
  return v;
}

void model(int /*i*/, float x, float& ycalc, vec_view<const float> a, vec_view<float>* der) {
  float p[npar];
  for (int k = 0; k < npar; ++k) p[k] = a(k + 1);  // every parameter is refined
  float d[npar];
  ycalc = static_cast<float>(profile(x, p, der ? d : nullptr));
  if (der)
    for (int k = 0; k < npar; ++k) (*der)(k + 1) = d[k];
}

void marquardt_fit_100_parameters(benchmark::State& state) {
  std::vector<float> truth(npar), start(npar);
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  // k = 0 is split off to avoid dividing by zero. The other terms sum to less than 8, so the
  // background stays above 42 and the Poisson mean and 1 / m stay valid.
  for (int k = 0; k < bkg_terms; ++k) truth[k] = k == 0 ? 50.0f : 5.0f / (k * k);
  for (int j = 0; j < peaks; ++j) {
    float* q = truth.data() + bkg_terms + 4 * j;
    q[0] = 200 + 800 * u(gen);
    // Centres run from 15 to 105, about 4.7 apart, against widths of at most 0.7.
    q[1] = static_cast<float>(x0 + 5 + j * (x1 - x0 - 10) / (peaks - 1));
    q[2] = 0.3f + 0.4f * u(gen);
    q[3] = 0.2f + 0.6f * u(gen);
  }
  std::vector<float> x(npts), y(npts), w(npts), yc(npts);
  for (int i = 0; i < npts; ++i) {
    x[i] = static_cast<float>(x0 + (x1 - x0) * i / (npts - 1));
    const double m = profile(x[i], truth.data(), nullptr);
    std::poisson_distribution<int> counts(m);
    y[i] = static_cast<float>(counts(gen));
    // A Poisson count has variance equal to its mean, so this is the inverse variance, taken from
    // the exact profile rather than the noisy count.
    w[i] = static_cast<float>(1 / m);
  }
  for (int k = 0; k < npar; ++k) start[k] = truth[k];
  for (int j = 0; j < peaks; ++j) {
    float* q = start.data() + bkg_terms + 4 * j;
    // Only height, position and width are displaced; the mixing value and the background start at
    // the truth.
    q[0] *= 0.9f;
    q[1] += 0.05f;
    q[2] *= 1.1f;
  }
  const int unit = unit_find_free(60);
  unit_open(unit, "/dev/null", unit_mode::write);
  bool converged = false;
  for (auto _ : state) {
    // Rebuilt each iteration so that every fit begins from the same start values, not from the
    // previous result.
    lsq_state_vector r;
    r.param_count = npar;
    for (int k = 0; k < npar; ++k) {
      r.param_values[k] = start[k];
      r.param_codes[k] = 1;
      std::string name = "p";
      name += std::to_string(k + 1);
      r.param_names[k] = name;
    }
    lsq_conditions c;
    c.cycle_count = 20;
    c.corr_limit = 80;
    float chi2 = 0;
    marquardt_fit(model, x, y, w, yc, npts, c, r, unit, chi2);
    benchmark::DoNotOptimize(chi2);
    converged = c.converged;
    state.counters["chi2"] = chi2;
  }
  state.counters["converged"] = converged ? 1 : 0;
  unit_close(unit);
}

}  // namespace

BENCHMARK(marquardt_fit_100_parameters)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
