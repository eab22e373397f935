// The pieces the fit dumps share: numbers out, a job's parameter vector read
// from a request line, its packed values, and the "model" and "fit" requests
// on any model of marquardt_fit's contract.
#pragma once
#include <cstdio>
#include <sstream>
#include <vector>

#include "numerics/optimization_lsq.h"

namespace fit_dump {

inline void print(const std::vector<float>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) std::printf(i == 0 ? "%.9g" : " %.9g", static_cast<double>(v[i]));
  std::printf("\n");
}

inline std::vector<float> take(std::istringstream& in, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (auto& e : v) in >> e;
  return v;
}

// "np values... codes..."
inline void read_state(std::istringstream& in, lsq_state_vector& s) {
  int np = 0;
  in >> np;
  s.param_count = np;
  for (int i = 0; i < np; ++i) in >> s.param_values[static_cast<std::size_t>(i)];
  for (int i = 0; i < np; ++i) in >> s.param_codes[static_cast<std::size_t>(i)];
}

inline std::vector<float> packed_values(const lsq_state_vector& s) {
  std::vector<float> a;
  for (int i = 0; i < s.param_count; ++i)
    if (s.param_codes[static_cast<std::size_t>(i)] != 0) a.push_back(s.param_values[static_cast<std::size_t>(i)]);
  return a;
}

// "npts x...": per point the value and the packed derivatives; x is kept.
inline std::vector<std::vector<float>> model_rows(std::istringstream& in, lsq_model model, const lsq_state_vector& s,
                                                  std::vector<float>& x) {
  int n = 0;
  in >> n;
  x = take(in, n);
  const auto a = packed_values(s);
  std::vector<float> der(a.size());
  std::vector<std::vector<float>> rows;
  for (int i = 1; i <= n; ++i) {
    float y = 0;
    vec_view<float> dv(der);
    model(i, x[static_cast<std::size_t>(i - 1)], y, vec_view<const float>(a), &dv);
    std::vector<float> out{y};
    out.insert(out.end(), der.begin(), der.end());
    rows.push_back(out);
  }
  return rows;
}

// "cycles npts x... y... w...": prints chi2 and converged, the values and the
// sigmas; returns the calculated profile.
inline std::vector<float> fit(std::istringstream& in, lsq_model model, lsq_conditions& c, lsq_state_vector& s) {
  int cycles = 0, n = 0;
  in >> cycles >> n;
  auto x = take(in, n), y = take(in, n), w = take(in, n);
  std::vector<float> yc(static_cast<std::size_t>(n));
  c = lsq_conditions{};
  c.cycle_count = cycles;
  c.corr_limit = 100;
  float chi2 = 0;
  marquardt_fit(model, vec_view<const float>(x), vec_view<const float>(y), vec_view<float>(w), vec_view<float>(yc), n,
                c, s, 77, chi2);  // no listing
  print({chi2, c.converged ? 1.0f : 0.0f});
  const auto np = static_cast<std::ptrdiff_t>(s.param_count);
  print(std::vector<float>(s.param_values.begin(), s.param_values.begin() + np));
  print(std::vector<float>(s.param_sigmas.begin(), s.param_sigmas.begin() + np));
  return yc;
}

}  // namespace fit_dump
