// Answers the peak oracle script: reads commands from standard input, one a
// line, and prints what the script compares, one record a line.
//   cdr PATH             reads the control file and its namelist: "ok" or "error MESSAGE"
//   set NAME VALUE       sets a namelist item: "ok" or "error"
//   map JOB              the map step on JOB.FAS (FOU.TMP in the current folder, kept):
//                        "map NX NY NZ ROMAX ROAVE ROSIG"
//   search IHEAVY        the peak search on FOU.TMP: "found NFOUND NAT", "cand h x y z" per
//                        candidate, "peak type x y z ocp hp" per peak, or "error MESSAGE"
//   peaks x y z o h ...  the peak list from groups of five numbers (type 1): "ok"
//   connec               moves the peaks: "peak type x y z ocp hp" per peak
//   neighbours N         "nb j dist code dx dy dz ta tb tc" per neighbour of peak N, then "end"
//   entorn PATH          the environment listing into PATH: "ok ILAST"
//   cdrplot JOB PATH     the control-file echo into PATH: "ok" or "error MESSAGE"
//   output JOB           JOB.MAP from FOU.TMP: "ok" or "error MESSAGE"
//   vistalon JOB         JOB.ZVT: "ok" or "error MESSAGE"
//   symbol Z             "symbol [XX]"
//   scapow DMIN          the Wilson plot of LUMXASI.POW: "shell slo shi x C O N Nov" per shell and
//                        "wilson SK BO", or "error MESSAGE"
//   epow                 the powder normalisation: "epow NLARGE NWEAK NOVL NMED NGROUP SK DMIN EW ERATIO
//                        EAVE E2AVE IHMAX IKMAX ILMAX NCICLE",
//                        then "e h k l E eps m n g Fabs s2 fj2" per record of E.TMP and "s ..." of ESORT.TMP
//   xecpow JOB           the powder input of JOB.POW to LUMXASI.POW: "dmin D LAUE" or "error MESSAGE"
//   refpw SEED           the powder phase refinement of ESORT.TMP: "refpw CC NCYCLE NEGD CENDEV NX NY NZ",
//                        "cycle CC PEAK" per cycle, "p h k l E phase" per reflection of the lists and
//                        "t h k l E' s2 dobs n g m fj2 eps" per record of E.TMP, or "error MESSAGE"
//   refpw_model NCYCLE x y z w ...  one update of the powder refinement from the point atoms (groups of
//                        four numbers) after reading ESORT.TMP: "f h k l A B E phase" per reflection of
//                        the first three lists as the refinement reads it, then "cc CC DV"
//   atoms t x y z o ...  the peak list from groups of five numbers (type, coordinates,
//                        occupancy; height 1): "ok"
//   wfoupw ETRUNC        the R values of the peak list against E.TMP: "wfoupw RVAL RALL NSTRONG
//                        DEFINED" (DEFINED 1 when both had a denominator) or "error MESSAGE"
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "base/units.h"
#include "direct_methods/lumbrix_cdrplot.h"
#include "direct_methods/lumbrix_connec.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_entorn.h"
#include "direct_methods/lumbrix_map.h"
#include "direct_methods/lumbrix_output.h"
#include "direct_methods/lumbrix_search.h"
#include "direct_methods/lumbrix_vistalon.h"
#include "direct_methods/lumbrix_reflections.h"
#include "direct_methods/lumbrix_epow.h"
#include "direct_methods/lumbrix_scapow.h"
#include "direct_methods/lumbrix_xecpow.h"
#include "direct_methods/lumbrix_refpw.h"
#include "direct_methods/lumbrix_rippw.h"
#include "direct_methods/lumbrix_wfoupw.h"

using namespace lumbrix;

namespace {

std::string f9(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

void print_error() { std::cout << "error " << lumbrix_error_message.trimmed() << "\n"; }

void print_peaks() {
  for (int i = 0; i < posi.NAT; ++i) {
    const auto u = static_cast<std::size_t>(i);
    std::cout << "peak " << posi.IPTYP[u] << " " << f9(posi.XP[u]) << " " << f9(posi.YP[u]) << " " << f9(posi.ZP[u])
              << " " << f9(posi.OCP[u]) << " " << f9(posi.HP[u]) << "\n";
  }
}

// Runs a listing step with the listing open at path.
template <class F>
bool with_listing(const std::string& path, F&& step) {
  const int lun = unit_find_free(10);
  if (lun < 0 || !unit_open_file(lun, path, unit_status::replace, unit_action::write)) return false;
  lpt_unit = lun;
  const bool ok = step();
  unit_close(lun);
  lpt_unit = 0;
  return ok;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    clear_error(lumbrix_error, lumbrix_error_message);
    if (cmd == "cdr") {
      std::string path;
      in >> path;
      reset_records();
      if (open_cdr(path) && infile(1) && read_namelist())
        std::cout << "ok\n";
      else
        print_error();
    } else if (cmd == "set") {
      std::string name;
      double v = 0;
      in >> name >> v;
      const namelist_target t = namelist_item(name);
      if (t.i)
        *t.i = static_cast<int>(v);
      else if (t.r)
        *t.r = static_cast<float>(v);
      std::cout << (t.i || t.r ? "ok" : "error") << "\n";
    } else if (cmd == "map") {
      std::string job;
      in >> job;
      std::remove(fou_file.c_str());
      if (!fft3d(job)) {
        print_error();
        continue;
      }
      std::cout << "map " << srch.NX << " " << srch.NY << " " << srch.NZ << " " << f9(srch.ROMAX) << " "
                << f9(srch.ROAVE) << " " << f9(srch.ROSIG) << "\n";
    } else if (cmd == "search") {
      int heavy = 1, found = 0;
      in >> heavy;
      if (!search(heavy, found)) {
        print_error();
        continue;
      }
      std::cout << "found " << found << " " << posi.NAT << "\n";
      for (const auto& c : search_candidates)
        std::cout << "cand " << f9(c.h) << " " << f9(c.x[0]) << " " << f9(c.x[1]) << " " << f9(c.x[2]) << "\n";
      print_peaks();
    } else if (cmd == "peaks") {
      posi.NAT = 0;
      float x, y, z, o, h;
      while (in >> x >> y >> z >> o >> h && posi.NAT < max_peaks) {
        const auto u = static_cast<std::size_t>(posi.NAT++);
        posi.IPTYP[u] = 1;
        posi.XP[u] = x;
        posi.YP[u] = y;
        posi.ZP[u] = z;
        posi.OCP[u] = o;
        posi.HP[u] = h;
      }
      std::cout << "ok\n";
    } else if (cmd == "connec") {
      connec();
      print_peaks();
    } else if (cmd == "neighbours") {
      int n = 0;
      in >> n;
      for (const neighbour& e : peak_neighbours(n))
        std::cout << "nb " << e.j << " " << f9(e.dist) << " " << e.code << " " << f9(e.d[0]) << " " << f9(e.d[1])
                  << " " << f9(e.d[2]) << " " << f9(e.t[0]) << " " << f9(e.t[1]) << " " << f9(e.t[2]) << "\n";
      std::cout << "end\n";
    } else if (cmd == "entorn") {
      std::string path;
      in >> path;
      if (with_listing(path, [] {
            entorn();
            return true;
          }))
        std::cout << "ok " << geom.ILAST << "\n";
      else
        std::cout << "error listing\n";
    } else if (cmd == "cdrplot") {
      std::string job, path;
      in >> job >> path;
      if (with_listing(path, [&] { return cdrplot(job); }))
        std::cout << "ok\n";
      else
        print_error();
    } else if (cmd == "output" || cmd == "vistalon") {
      std::string job;
      in >> job;
      if (cmd == "output" ? output(job) : vistalon(job))
        std::cout << "ok\n";
      else
        print_error();
    } else if (cmd == "symbol") {
      int z = 0;
      in >> z;
      std::cout << "symbol [" << element_symbol(z) << "]\n";
    } else if (cmd == "xecpow") {
      std::string job;
      in >> job;
      float dmin = 0;
      int lc = 0, h0 = 0, k0 = 0, l0 = 0;
      if (xecpow(job, dmin) && laue(lc, 10, 10, 10, h0, k0, l0))
        std::cout << "dmin " << f9(dmin) << " " << lc << "\n";
      else
        print_error();
    } else if (cmd == "scapow") {
      float dmin = 0;
      in >> dmin;
      if (!scapow(dmin)) {
        print_error();
        continue;
      }
      const auto& sh = scapow_last;
      for (std::size_t j = 0; j < sh.x.size(); ++j)
        std::cout << "shell " << f9(sh.slo[j]) << " " << f9(sh.shi[j]) << " " << f9(sh.x[j]) << " " << f9(sh.sumc[j])
                  << " " << f9(sh.sumo[j]) << " " << sh.nref[j] << " " << sh.nover[j] << "\n";
      std::cout << "wilson " << f9(sca.SK) << " " << f9(sca.BO) << "\n";
    } else if (cmd == "epow") {
      if (!epow()) {
        print_error();
        continue;
      }
      std::cout << "epow " << ftag.NLARGE << " " << ftag.NWEAK << " " << powd.NOVL << " " << powd.NMED << " "
                << powd.NGROUP << " " << f9(sca.SK) << " " << f9(enrm.DMIN) << " " << f9(epow_last.ew) << " "
                << f9(ftag.ERATIO) << " " << f9(enrm.EAVE) << " " << f9(enrm.E2AVE) << " " << enrm.IHMAX << " "
                << enrm.IKMAX << " " << enrm.ILMAX << " " << ftag.NCICLE << "\n";
      for (const char* file : {"E.TMP", "ESORT.TMP"}) {
        std::vector<epow_record> recs;
        const bool sorted = file[1] == 'S';
        if (!read_epow_file(file, recs, sorted)) {
          print_error();
          continue;
        }
        for (const auto& r : recs)
          std::cout << (sorted ? "s " : "e ") << r.h << " " << r.k << " " << r.l << " " << f9(r.e) << " " << f9(r.eps)
                    << " " << r.m << " " << r.n << " " << r.g << " " << f9(r.fabs) << " " << f9(r.s2) << " "
                    << f9(r.fj2) << "\n";
      }
    } else if (cmd == "refpw") {
      float seed = 0.2f, cc = 0, negd = 0, cendev = 0;
      int ncycle = 0;
      in >> seed;
      std::vector<refpw_record> recs;
      if (!refpw("W", seed, cc, ncycle, 1, negd, cendev) || !read_refpw_file("E.TMP", recs)) {
        print_error();
        continue;
      }
      std::cout << "refpw " << f9(cc) << " " << ncycle << " " << f9(negd) << " " << f9(cendev) << " " << srch.NX
                << " " << srch.NY << " " << srch.NZ << "\n";
      for (std::size_t i = 0; i < refpw_history.size(); ++i)
        std::cout << "cycle " << f9(refpw_history[i]) << " " << int(refpw_peak_cycles[i]) << "\n";
      for (std::size_t i = 0; i < eref.ER.size(); ++i)
        std::cout << "p " << eref.IHR[i] << " " << eref.IKR[i] << " " << eref.ILR[i] << " " << f9(eref.ER[i]) << " "
                  << eref.IPHR[i] << "\n";
      for (const auto& r : recs)
        std::cout << "t " << r.h << " " << r.k << " " << r.l << " " << f9(r.ep) << " " << f9(r.wu) << " "
                  << f9(r.dobs) << " " << r.nvei << " " << r.ngrup << " " << r.nmult << " " << f9(r.fj2) << " "
                  << f9(r.heps) << "\n";
    } else if (cmd == "refpw_model") {
      int ncycle = 1;
      in >> ncycle;
      peak_model m;
      float x, y, z, w;
      while (in >> x >> y >> z >> w) {
        m.XPK.push_back(x);
        m.YPK.push_back(y);
        m.ZPK.push_back(z);
        m.HPK.push_back(w);
      }
      m.nmax = m.npk();
      int nx = 0, ny = 0, nz = 0;
      coef_grid g;
      refpw_arrays a;
      if (!map_grid(nx, ny, nz) || !make_grid(g, nx, ny, nz) || !refpw_read(a)) {
        print_error();
        continue;
      }
      const int nlwo = ftag.NLARGE + ftag.NWEAK + powd.NOVL;
      rippw_factors(g, m, nlwo);
      refpw_model_hand(g);
      const long double dv = 2.0L / (static_cast<long double>(nx) * ny * nz);
      const float cc = refpw_update(g, a, ncycle, dv);
      for (int i = 0; i < nlwo; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const auto c = wrapped(g, eref.IHR[u], eref.IKR[u], eref.ILR[u]);
        std::cout << "f " << eref.IHR[u] << " " << eref.IKR[u] << " " << eref.ILR[u] << " "
                  << f9(static_cast<double>(dv * c.real())) << " " << f9(static_cast<double>(-dv * c.imag())) << " "
                  << f9(eref.ER[u]) << " " << eref.IPHR[u] << "\n";
      }
      std::cout << "cc " << f9(cc) << " " << f9(static_cast<double>(dv)) << "\n";
    } else if (cmd == "atoms") {
      posi.NAT = 0;
      int t = 0;
      float x, y, z, o;
      while (in >> t >> x >> y >> z >> o && posi.NAT < max_peaks) {
        const auto u = static_cast<std::size_t>(posi.NAT++);
        posi.IPTYP[u] = t;
        posi.XP[u] = x;
        posi.YP[u] = y;
        posi.ZP[u] = z;
        posi.OCP[u] = o;
        posi.HP[u] = 1.0f;
      }
      std::cout << "ok\n";
    } else if (cmd == "wfoupw") {
      float etrunc = 0, rval = 0, rall = 0;
      in >> etrunc;
      if (wfoupw(rval, etrunc, rall, "JOB"))
        std::cout << "wfoupw " << f9(rval) << " " << f9(rall) << " " << wfoupw_last.nstrong << " "
                  << (wfoupw_last.rval_defined && wfoupw_last.rall_defined ? 1 : 0) << "\n";
      else
        print_error();
    } else if (!cmd.empty()) {
      std::cout << "unknown " << cmd << "\n";
    }
    std::cout.flush();
  }
  return 0;
}
