// Runs the constant-wavelength peak shapes, model, fit and width helpers on
// requests read from standard input (one a line, words separated by blanks)
// and prints the results, for the Python oracles (fit_cw_oracle_check.py and
// fit_cw_fit_check.py). Requests:
//   tables                                   -> nodes line, weights line
//   shape g|l|pv x x0 eta fwhm               -> value d_dx0 d_dfwhm [d_deta]
//   prof eta fwhm s_l d_l x x0 rule          -> value d_dx0 d_dfwhm d_deta d_ds d_dd (rule -1: the extent's)
//   extent x0 phi_m                          -> the rule index
//   model <job> npts x...                    -> per point: y and the packed derivatives
//   fit <job> cycles npts x... y... w...     -> chi2 converged, values, sigmas
//   brent_eta eta | brent_gau h hl           -> root read_ok
//   beta bg bl                               -> beta
//   hghl ireso u v w x y z eta tth           -> hg hl read_ok
// <job> = mode lambda1 lambda2 asym nbkg bkg_pos... np values... codes...
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/no_user.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/prof_finger.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tests/fit_dump.h"
#include "plotter_classic/treatment/treatment.h"

namespace {
namespace pf = vexmira::fit_cw::prof_finger;
namespace cw = vexmira::fit_cw::cw_diffraction_pv;
namespace tr = vexmira::treatment;

using fit_dump::print;

void read_job(std::istringstream& in) {
  cw::job_record& j = cw::job();
  j = cw::job_record{};
  int asym = 0;
  in >> j.job_mode >> j.lambda1 >> j.lambda2 >> asym >> j.n_bkg;
  j.use_asym = asym != 0;
  for (int k = 1; k <= j.n_bkg; ++k) in >> j.bkg_pos(k);
  fit_dump::read_state(in, j.cw_state);
  j.n_peaks = cw::peaks_held();
  cw::set_nampar(j.n_bkg, j.n_peaks);
}
}  // namespace

int main() {
  static fuzz::no_user no_one;  // every box confirmed
  kit::gui::install_backend(&no_one);

  pf::init_prof_val();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "tables") {
      const auto& s = pf::state();
      print(std::vector<float>(s.gl_nodes.begin(), s.gl_nodes.end()));
      print(std::vector<float>(s.gl_weights.begin(), s.gl_weights.end()));
    } else if (what == "shape") {
      std::string kind;
      float x, x0, eta, fwhm, a, b, c, v;
      in >> kind >> x >> x0 >> eta >> fwhm;
      if (kind == "g") {
        pf::gaussian(x, x0, fwhm, a, b, v);
        print({v, a, b});
      } else if (kind == "l") {
        pf::lorentzian(x, x0, fwhm, a, b, v);
        print({v, a, b});
      } else {
        pf::psvoigtian(x, x0, eta, fwhm, a, b, c, v);
        print({v, a, b, c});
      }
    } else if (what == "prof") {
      float eta, fwhm, sl, dl, x, x0, a, b, c, d, e, v;
      int rule;
      in >> eta >> fwhm >> sl >> dl >> x >> x0 >> rule;
      pf::state().forced_rule = rule;
      pf::prof_val(eta, fwhm, sl, dl, x, x0, a, b, c, d, e, v, true);
      pf::state().forced_rule = -1;
      print({v, a, b, c, d, e});
    } else if (what == "extent") {
      float x0, phi;
      in >> x0 >> phi;
      std::printf("%d\n", pf::rule_for_extent(x0, phi));
    } else if (what == "model") {
      read_job(in);
      std::vector<float> x;
      for (const auto& r : fit_dump::model_rows(in, cw::sum_pv_peaks, cw::job().cw_state, x)) print(r);
    } else if (what == "fit") {
      read_job(in);
      fit_dump::fit(in, cw::sum_pv_peaks, cw::job().cw_conditions, cw::job().cw_state);
    } else if (what == "brent_eta" || what == "brent_gau") {
      cw::job_record& j = cw::job();
      float r;
      if (what == "brent_eta") {
        in >> j.eta_work;
        r = tr::zbrent(tr::feta, 0.0f, 1.0f, 1.0e-6f);
      } else {
        in >> j.fwhm_work >> j.hl_work;
        r = tr::zbrent(tr::fgau, 0.0f, j.fwhm_work, 1.0e-6f);
      }
      print({r, static_cast<float>(vexmira::vexmira_params.read_ok)});
    } else if (what == "beta") {
      float bg, bl, b;
      in >> bg >> bl;
      tr::calcul_beta(bg, bl, b);
      print({b});
    } else if (what == "hghl") {
      auto& p = vexmira::vexmira_params;
      float tth, hg = 0, hl = 0;
      in >> p.ireso >> p.u_inst >> p.v_inst >> p.w_inst >> p.x_inst >> p.y_inst >> p.z_inst >> cw::job().eta_work >>
          tth;
      tr::calcul_hg_hl(tth, hg, hl);
      print({hg, hl, static_cast<float>(p.read_ok)});
    } else if (!what.empty()) {
      std::fprintf(stderr, "unknown request %s\n", what.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
