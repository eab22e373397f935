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
#include "plotter_classic/tests/fit_dump.h"

namespace {
namespace tp = vexmira::fit_tof::tof_profiles;
namespace td = vexmira::fit_tof::tof_diffraction;

void print(const std::vector<double>& v) {
  for (std::size_t i = 0; i < v.size(); ++i) std::printf(i == 0 ? "%.17g" : " %.17g", v[i]);
  std::printf("\n");
}
using fit_dump::print;

void read_job(std::istringstream& in) {
  td::job_record& j = td::job();
  j = td::job_record{};
  in >> j.dtt1 >> j.n_bkg;
  for (int k = 1; k <= j.n_bkg; ++k) in >> j.bkg_pos(k);
  fit_dump::read_state(in, j.tof_state);
  j.n_peaks = td::peaks_held();
  td::set_nampar(j.n_bkg, j.n_peaks);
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
      std::vector<float> x;
      const auto rows = fit_dump::model_rows(in, td::sum_jorgensen_vondreele_peaks, td::job().tof_state, x);
      const int n = static_cast<int>(x.size());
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
      print(fit_dump::fit(in, td::sum_jorgensen_vondreele_peaks, td::job().tof_conditions, td::job().tof_state));
    } else if (!what.empty()) {
      std::fprintf(stderr, "unknown request %s\n", what.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
