// Runs the time-of-flight peak shapes, model and fit on requests read from
// standard input (one a line, words separated by blanks) and prints the
// results, for the Python oracles (fit_tof_oracle_check.py and
// fit_tof_fit_check.py). Requests:
//   erfc x                                   -> derfcc derfccp
//   e1 re im                                 -> re im of e^z E1(z)
//   jorg delta alpha beta sigma2             -> omega d(1..5)
//   jvd lorentz delta alpha beta fwhm eta    -> omega d(1..6)
//   model <job> npts x...                    -> per point: y and the packed derivatives
//   sub <job> npts x...                      -> per point: the sub-profiles (after one pass)
//   fit <job> cycles npts x... y... w...     -> chi2 converged, values, sigmas, then y_calc
// <job> = dtt1 nbkg bkg_pos... np values... codes...
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/no_user.h"
#include "kit/gui/gui.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_profiles.h"

namespace {
namespace tp = vexmira::fit_tof::tof_profiles;
namespace td = vexmira::fit_tof::tof_diffraction;

void print(const std::vector<double>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) std::printf(i == 0 ? "%.17g" : " %.17g", v[i]);
  std::printf("\n");
}
void print(const std::vector<float>& v) { print(std::vector<double>(v.begin(), v.end())); }

std::vector<float> take(std::istringstream& in, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (auto& e : v) in >> e;
  return v;
}

void read_job(std::istringstream& in) {
  td::job_record& j = td::job();
  j = td::job_record{};
  in >> j.dtt1 >> j.n_bkg;
  for (int k = 1; k <= j.n_bkg; ++k) in >> j.bkg_pos(k);
  int np = 0;
  in >> np;
  j.tof_state.param_count = np;
  for (int i = 0; i < np; ++i) in >> j.tof_state.param_values[i];
  for (int i = 0; i < np; ++i) in >> j.tof_state.param_codes[i];
  j.n_peaks = td::peaks_held();
  td::set_nampar(j.n_bkg, j.n_peaks);
}

std::vector<float> packed_values() {
  const td::job_record& j = td::job();
  std::vector<float> a;
  for (int i = 0; i < j.tof_state.param_count; ++i)
    if (j.tof_state.param_codes[i] != 0) a.push_back(j.tof_state.param_values[i]);
  return a;
}
}  // namespace

int main() {
  static fuzz::no_user no_one;  // every box confirmed
  kit::gui::install_backend(&no_one);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "erfc") {
      double x;
      in >> x;
      print(std::vector<double>{tp::derfcc(x), tp::derfccp(x)});
    } else if (what == "e1") {
      double re, im;
      in >> re >> im;
      const auto r = tp::expi_e1({re, im});
      print(std::vector<double>{r.real(), r.imag()});
    } else if (what == "jorg") {
      float dl, a, b, s2, om, d[5];
      in >> dl >> a >> b >> s2;
      tp::tof_jorgensen(dl, a, b, s2, om, d);
      print(std::vector<float>{om, d[0], d[1], d[2], d[3], d[4]});
    } else if (what == "jvd") {
      float dl, a, b, h, eta, om, d[6];
      in >> tp::lorentz_on() >> dl >> a >> b >> h >> eta;
      tp::tof_jorgensen_vondreele(dl, a, b, h, eta, om, d);
      print(std::vector<float>{om, d[0], d[1], d[2], d[3], d[4], d[5]});
    } else if (what == "model" || what == "sub") {
      read_job(in);
      int n;
      in >> n;
      const auto x = take(in, n);
      auto a = packed_values();
      std::vector<float> der(a.size());
      std::vector<std::vector<float>> rows;
      for (int i = 1; i <= n; ++i) {
        float y;
        vec_view<float> dv(der);
        td::sum_jorgensen_vondreele_peaks(i, x[static_cast<std::size_t>(i - 1)], y, vec_view<const float>(a), &dv);
        std::vector<float> out{y};
        out.insert(out.end(), der.begin(), der.end());
        rows.push_back(out);
      }
      if (what == "model") {
        for (const auto& r : rows) print(r);
      } else {
        const int m = td::job().n_peaks;
        std::vector<float> sub(static_cast<std::size_t>(n * m));
        td::tof_sub_profile_jorgensen_vondreele(n, x.data(), m, sub.data());
        for (int i = 0; i < n; ++i) {
          std::vector<float> r;
          for (int k = 0; k < m; ++k) r.push_back(sub[static_cast<std::size_t>(k * n + i)]);
          print(r);
        }
      }
    } else if (what == "fit") {
      read_job(in);
      int cycles, n;
      in >> cycles >> n;
      auto x = take(in, n), y = take(in, n), w = take(in, n);
      std::vector<float> yc(static_cast<std::size_t>(n));
      td::job_record& j = td::job();
      j.tof_conditions = lsq_conditions{};
      j.tof_conditions.cycle_count = cycles;
      j.tof_conditions.corr_limit = 100;
      float chi2 = 0;
      marquardt_fit(td::sum_jorgensen_vondreele_peaks, vec_view<const float>(x), vec_view<const float>(y),
                    vec_view<float>(w), vec_view<float>(yc), n, j.tof_conditions, j.tof_state, 77, chi2);
      print(std::vector<float>{chi2, j.tof_conditions.converged ? 1.0f : 0.0f});
      const int np = j.tof_state.param_count;
      print(std::vector<float>(j.tof_state.param_values.begin(), j.tof_state.param_values.begin() + np));
      print(std::vector<float>(j.tof_state.param_sigmas.begin(), j.tof_state.param_sigmas.begin() + np));
      print(yc);
    } else if (!what.empty()) {
      std::fprintf(stderr, "unknown request %s\n", what.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
