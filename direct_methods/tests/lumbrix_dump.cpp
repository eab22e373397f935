// Answers the oracle script: reads commands from standard input, one a line,
// and prints what the script compares, one record a line.
//   op TEXT              the operator: "rot r11..r33 trans t1 t2 t3" or "refused MESSAGE"
//   cdr PATH             control file to its namelist: "gstar g1..g6 vol V nlat N" and "tlat x y z" lines, or "error"
//   namelist PATH        the control file, then every namelist item: "item NAME VALUE", or "error MESSAGE"
//   hkl h k l            with the last control file: "hkl s2 amult eps"
//   fform OPTION S2 Z    "f VALUE"
//   fprmt N              "grid N P Q" or "error"
//   otrf P Q x...        the transform of x0r x0i x1r x1i ...: "X r i r i ..."
//   centre NX NY NZ r... strong reflections "h k l E phase" in a row: "centre CENDEV x y z" and "phase" lines
//   phases SEED N        the first N start phases of the refinement's generator: "phases p1 .. pN"
//   map JOB              the map step on JOB.FAS with the last control file (FOU.TMP in the current folder,
//                        removed after): "map NX NY NZ ROMAX ROAVE ROSIG", then "rho" and the values
//                        i fastest, then j, then k, and "border OK" when every border point is an exact copy
//   refine JOB NSET      the data steps, then NSET sets refined with the run's seeds: "set K CC NCYCLE
//                        NEGD CENDEV SEED" and "phase h k l E phi phi0" for each strong reflection (phi0 before the sign test and the centre)
//   peaks t x y z occ .. the peak list (type, position, weight; height 1): "peaks NAT"
//   gcalc h k l f1..f7   the peak list's structure factor: "gcalc F2 PHASE CENTRIC" (PHASE 999 when left)
//   weight FC FO T SF SP A   the recycling weight (A 1 acentric): "weight W"
//   wfc012 ETRUNC JOB    the recycling step on E.TMP: "wfc R NREF NZERO" and "fas ROW" per line of JOB.FAS
//   prepare JOB          the data steps on JOB (in the current folder): "state NAME VALUE" lines and
//                        "e h k l E eps s2 F" for every record of E.TMP, "s h k l E" for ESORT.TMP, or "error"
#include <iostream>
#include <sstream>
#include <string>

#include "base/fortran_format.h"
#include "direct_methods/lumbrix_centre.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_map.h"
#include "direct_methods/lumbrix_recycle.h"
#include "direct_methods/lumbrix_refine.h"
#include <fstream>
#include <cstdio>
#include <cstring>
#include <vector>
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_reflections.h"
#include "direct_methods/lumbrix_run.h"
#include "direct_methods/lumbrix_scaling.h"
#include "direct_methods/lumbrix_symmetry.h"
#include "direct_methods/lumbrix_transforms.h"

using namespace lumbrix;

namespace {

std::string f9(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

void print_error() { std::cout << "error " << lumbrix_error_message.trimmed() << "\n"; }

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::string rest;
    std::getline(in, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (cmd == "op") {
      clear_error(lumbrix_error, lumbrix_error_message);
      sca.NSYM = 0;
      if (!symmat(rest, "input, line 1")) {
        std::cout << "refused " << lumbrix_error_message.trimmed() << "\n";
        continue;
      }
      std::cout << "rot";
      for (const auto& row : sca.IROT[0])
        for (int v : row) std::cout << " " << v;
      std::cout << " trans";
      for (float t : sca.TRANS[0]) std::cout << " " << f9(t);
      std::cout << "\n";
    } else if (cmd == "cdr" || cmd == "namelist") {
      reset_records();
      if (!open_cdr(rest) || !infile(1) || (cmd == "namelist" && !read_namelist())) {
        print_error();
        continue;
      }
      if (cmd == "cdr") {
        std::cout << "gstar";
        for (float g : sca.GSTAR) std::cout << " " << f9(g);
        std::cout << " vol " << f9(cella.VOL) << " nlat " << xarxa.NLAT << " nsym " << sca.NSYM << " icent "
                  << sca.ICENT << "\n";
        for (int k = 0; k < xarxa.NLAT; ++k) {
          const auto& t = xarxa.TLAT[static_cast<std::size_t>(k)];
          std::cout << "tlat " << f9(t[0]) << " " << f9(t[1]) << " " << f9(t[2]) << "\n";
        }
      } else {
        for (const auto& row : namelist_item_rows) {
          const namelist_target t = namelist_item(row.name);
          std::cout << "item " << row.name << " " << (t.i ? std::to_string(*t.i) : f9(*t.r)) << "\n";
        }
      }
    } else if (cmd == "hkl") {
      int h = 0, k = 0, l = 0;
      std::istringstream(rest) >> h >> k >> l;
      std::cout << "hkl " << f9(stl2(h, k, l)) << " " << amult(h, k, l) << " "
                << f9(epslon(sca.ICENT, sca.NSYM, h, k, l)) << "\n";
    } else if (cmd == "fform") {
      int option = 0, z = 0;
      float s2 = 0, f = 0;
      std::istringstream(rest) >> option >> s2 >> z;
      fform(1, s2, option, &z, &f);
      std::cout << "f " << f9(f) << "\n";
    } else if (cmd == "fprmt") {
      int n = 0, p = 0, q = 0;
      std::istringstream(rest) >> n;
      if (fprmt(n, p, q))
        std::cout << "grid " << n << " " << p << " " << q << "\n";
      else
        print_error();
    } else if (cmd == "phases") {
      float seed = 0;
      int n = 0;
      std::istringstream(rest) >> seed >> n;
      phase_generator g(seed);
      std::cout << "phases";
      for (int i = 0; i < n; ++i) std::cout << " " << g.next();
      std::cout << "\n";
    } else if (cmd == "map") {
      fill_sintab();
      std::remove(fou_file.c_str());
      if (!fft3d(rest)) {
        print_error();
        continue;
      }
      const int nx = srch.NX, ny = srch.NY, nz = srch.NZ;
      std::cout << "map " << nx << " " << ny << " " << nz << " " << f9(srch.ROMAX) << " " << f9(srch.ROAVE) << " "
                << f9(srch.ROSIG) << "\n";
      std::vector<std::vector<float>> sec;
      for (int k = -1; k <= nz; ++k) sec.push_back(fou_section(fou_file, nx, ny, nz, k));
      std::remove(fou_file.c_str());
      const auto at = [&](int i, int j, int k) -> const float& {
        return sec[static_cast<std::size_t>(k + 1)][static_cast<std::size_t>((i + 1) + (nx + 2) * (j + 1))];
      };
      std::cout << "rho";
      for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
          for (int i = 0; i < nx; ++i) std::cout << " " << f9(at(i, j, k));
      std::cout << "\n";
      bool same = true;
      for (int k = -1; k <= nz; ++k)
        for (int j = -1; j <= ny; ++j)
          for (int i = -1; i <= nx; ++i)
            same = same && std::memcmp(&at(i, j, k), &at((i + nx) % nx, (j + ny) % ny, (k + nz) % nz), 4) == 0;
      std::cout << "border " << (same ? "OK" : "DIFFERENT") << "\n";
    } else if (cmd == "otrf") {
      std::istringstream v(rest);
      int p = 0, q = 0;
      v >> p >> q;
      std::vector<float> xr(static_cast<std::size_t>(4 * p * q)), xi(xr.size());
      for (std::size_t k = 0; k < xr.size(); ++k) v >> xr[k] >> xi[k];
      fill_sintab();
      if (!otrf(p, q, xr.data(), xi.data())) {
        std::cout << "error\n";
        continue;
      }
      std::cout << "X";
      for (std::size_t k = 0; k < xr.size(); ++k) std::cout << " " << f9(xr[k]) << " " << f9(xi[k]);
      std::cout << "\n";
    } else if (cmd == "centre") {
      std::istringstream v(rest);
      v >> srch.NX >> srch.NY >> srch.NZ;
      eref = {};
      int h, k, l, phi;
      float e;
      while (v >> h >> k >> l >> e >> phi) {
        eref.IHR.push_back(static_cast<std::int16_t>(h));
        eref.IKR.push_back(static_cast<std::int16_t>(k));
        eref.ILR.push_back(static_cast<std::int16_t>(l));
        eref.ER.push_back(e);
        eref.IPHR.push_back(static_cast<std::int16_t>(phi));
      }
      ftag.NLARGE = static_cast<int>(eref.ER.size());
      fill_sintab();
      float cendev = 0;
      centre(cendev);
      std::cout << "centre " << f9(cendev) << " " << f9(centre_shift[0]) << " " << f9(centre_shift[1]) << " "
                << f9(centre_shift[2]) << "\n";
      for (auto ph : eref.IPHR) std::cout << "phase " << ph << "\n";
    } else if (cmd == "prepare") {
      reset_records();
      bool go_on = true;
      if (!run_data_steps(rest, go_on)) {
        print_error();
        continue;
      }
      std::cout << "state SK " << f9(sca.SK) << "\nstate BO " << f9(sca.BO) << "\nstate E2DM " << f9(enrm.E2DM)
                << "\nstate NLARGE " << ftag.NLARGE << "\nstate NWEAK " << ftag.NWEAK << "\nstate NX " << srch.NX
                << "\nstate NY " << srch.NY << "\nstate NZ " << srch.NZ << "\nstate DSDM " << f9(enrm.DSDM)
                << "\nstate DSFOU " << f9(enrm.DSFOU) << "\nstate ICENT " << sca.ICENT << "\n";
      for (int z = 0; z < 4; ++z) std::cout << "state zone" << z << " " << f9(enorm_last.zone[static_cast<std::size_t>(z)]) << "\n";
      for (int p = 0; p < 8; ++p)
        std::cout << "parity " << p << " " << f9(enorm_last.parity[static_cast<std::size_t>(p)]) << " "
                  << enorm_last.parity_count[static_cast<std::size_t>(p)] << "\n";
      for (std::size_t i = 0; i < scala_last.rat.size(); ++i)
        std::cout << "shell " << f9(scala_last.smid2[i]) << " " << f9(scala_last.rat[i]) << " " << scala_last.nref[i]
                  << "\n";
      std::vector<e_record> e;
      if (read_e_file("E.TMP", e))
        for (const auto& r : e)
          std::cout << "e " << r.h << " " << r.k << " " << r.l << " " << f9(r.e) << " " << f9(r.eps) << " " << f9(r.s2)
                    << " " << f9(r.f) << "\n";
      if (read_e_file("ESORT.TMP", e))
        for (const auto& r : e) std::cout << "s " << r.h << " " << r.k << " " << r.l << " " << f9(r.e) << "\n";
      std::cout << "counts " << xecref_last.read << " " << xecref_last.binned << " " << xecref_last.used << " "
                << xecref_last.unique << " " << xecref_last.absent << " " << xecref_last.laue_class << " "
                << xecref_last.unique_axis << "\n";
    } else if (cmd == "refine") {
      // The data steps, then NSET phase sets as the run sequence seeds them.
      std::istringstream v(rest);
      std::string job;
      int nset = 0;
      v >> job >> nset;
      reset_records();
      bool go_on = true;
      if (!run_data_steps(job, go_on) || !go_on) {
        print_error();
        continue;
      }
      ftag.NSET = nset;
      float x = ftag.BINIT == 0 ? 1.0f / static_cast<float>(nset + 1) : ftag.BINIT;
      for (int kset = 1; kset <= nset; ++kset, x += 1.0f / static_cast<float>(nset + 1)) {
        const float seed = static_cast<float>(nint(x * 1000000.0f)) * 0.000001f;
        float cc = 0, negd = 0, cendev = 0;
        int ncycle = 0;
        if (!refsc(job, seed, cc, ncycle, kset, negd, cendev)) {
          print_error();
          break;
        }
        std::cout << "set " << kset << " " << f9(cc) << " " << ncycle << " " << f9(negd) << " " << f9(cendev) << " "
                  << f9(seed) << "\n";
        for (int i = 0; i < ftag.NLARGE; ++i) {
          const auto u = static_cast<std::size_t>(i);
          std::cout << "phase " << eref.IHR[u] << " " << eref.IKR[u] << " " << eref.ILR[u] << " " << f9(eref.ER[u])
                    << " " << eref.IPHR[u] << " " << refsc_cycle_phases[u] << "\n";
        }
      }
    } else if (cmd == "peaks") {
      std::istringstream v(rest);
      posi.NAT = 0;
      int t = 0;
      float x, y, z, occ;
      while (v >> t >> x >> y >> z >> occ) {
        const auto u = static_cast<std::size_t>(posi.NAT++);
        posi.IPTYP[u] = t;
        posi.XP[u] = x;
        posi.YP[u] = y;
        posi.ZP[u] = z;
        posi.OCP[u] = occ;
        posi.HP[u] = 1.0f;
      }
      std::cout << "peaks " << posi.NAT << "\n";
    } else if (cmd == "gcalc") {
      std::istringstream v(rest);
      int h = 0, k = 0, l = 0;
      v >> h >> k >> l;
      std::array<float, max_types> f{};
      for (auto& x : f) v >> x;
      int phase = 999, centric = -1;
      float f2 = -1;
      gcalc(h, k, l, f.data(), phase, f2, centric);
      std::cout << "gcalc " << f9(f2) << " " << phase << " " << centric << "\n";
    } else if (cmd == "weight") {
      std::istringstream v(rest);
      float fc, fo, t, sf, sp;
      int acentric = 0;
      v >> fc >> fo >> t >> sf >> sp >> acentric;
      std::cout << "weight " << f9(recycling_weight(fc, fo, t, sf, sp, acentric != 0)) << "\n";
    } else if (cmd == "wfc012") {
      std::istringstream v(rest);
      float etrunc = 0;
      std::string job;
      v >> etrunc >> job;
      float r = 0;
      int nref = 0;
      if (!wfc012(r, etrunc, nref, job)) {
        print_error();
        continue;
      }
      std::cout << "wfc " << f9(r) << " " << nref << " " << wfc012_last.zero << "\n";
      std::ifstream fas(job + ".FAS");
      for (std::string row; std::getline(fas, row);) std::cout << "fas " << row << "\n";
    } else if (!cmd.empty()) {
      std::cout << "unknown " << cmd << "\n";
    }
    std::cout.flush();
  }
  return 0;
}
