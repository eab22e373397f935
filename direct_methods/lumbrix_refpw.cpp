// The phase refinement of one powder set.
#include "direct_methods/lumbrix_refpw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/fortran_format.h"
#include "base/units.h"
#include "base/memory_guard.h"
#include "direct_methods/lumbrix_centre.h"
#include "direct_methods/lumbrix_epow.h"
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_recycle.h"
#include "direct_methods/lumbrix_refine.h"
#include "direct_methods/lumbrix_rippw.h"
#include "direct_methods/lumbrix_wfoupw.h"

namespace lumbrix {

namespace {

std::string trim(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

// A known phase outside the sine table's -359..360 is brought into 0..359.
int reduce_phase(int p) { return p < -359 || p > 360 ? ((p % 360) + 360) % 360 : p; }

void clear(coef_grid& g) { std::fill(g.c.begin(), g.c.end(), std::complex<float>(0.0f, 0.0f)); }

struct counts {
  int nl, nlw, nlwo, ntot;
};
counts class_counts() {
  const int nl = ftag.NLARGE, nlw = nl + ftag.NWEAK, nlwo = nlw + powd.NOVL;
  return {nl, nlw, nlwo, nlwo + powd.NMED};
}

// The structure factor DV (A, -B) that the refinement reads at reflection i.
std::complex<float> read_back(const coef_grid& g, std::size_t i, long double dv) {
  const auto w = wrapped(g, eref.IHR[i], eref.IKR[i], eref.ILR[i]);
  return {static_cast<float>(dv * w.real()), static_cast<float>(-dv * w.imag())};
}

int phase_of(std::complex<float> f) { return nint(57.3f * std::atan2(f.imag(), f.real())); }

}  // namespace

bool refpw_read(refpw_arrays& a) {
  const counts c = class_counts();
  if (c.ntot < 1 || c.ntot > max_sorted || ftag.NLARGE < 0 || ftag.NWEAK < 0 || powd.NOVL < 0 || powd.NMED < 0) {
    set_error(lumbrix_error, lumbrix_error_message, " The powder class lists hold ", c.ntot,
              " reflections: the phase refinement takes 1 to ", max_sorted);
    return false;
  }
  std::vector<epow_record> recs;
  if (!read_epow_file("ESORT.TMP", recs, true)) return false;
  if (static_cast<int>(recs.size()) < c.ntot) {
    set_error(lumbrix_error, lumbrix_error_message, " ESORT.TMP holds ", recs.size(), " reflections, ", c.ntot,
              " expected");
    return false;
  }
  const auto n = static_cast<std::size_t>(c.ntot);
  for (std::size_t i = 0; i < n; ++i)
    if (recs[i].g < 1 || recs[i].g > max_sorted) {
      set_error(lumbrix_error, lumbrix_error_message, " Reflection ", recs[i].h, " ", recs[i].k, " ", recs[i].l,
                " of ESORT.TMP has the group number ", recs[i].g, ", not within 1..8000");
      return false;
    }
  eref.IHR.assign(n, 0);
  eref.IKR.assign(n, 0);
  eref.ILR.assign(n, 0);
  eref.ER.assign(n, 0.0f);
  eref.IPHR.assign(n, 0);
  a.EHINI.assign(n, 0.0f);
  a.HEPS.assign(n, 0.0f);
  a.NMULT.assign(n, 0);
  a.NVEI.assign(n, 0);
  a.NGRUP.assign(n, 0);
  a.DOBS.assign(n, 0.0f);
  a.WU.assign(n, 0.0f);
  a.FJ2.assign(n, 0.0f);
  a.IFIX.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const epow_record& r = recs[i];
    eref.IHR[i] = static_cast<std::int16_t>(r.h);
    eref.IKR[i] = static_cast<std::int16_t>(r.k);
    eref.ILR[i] = static_cast<std::int16_t>(r.l);
    eref.ER[i] = r.e;
    a.EHINI[i] = r.e;
    a.HEPS[i] = r.eps;
    a.NMULT[i] = r.m;
    a.NVEI[i] = r.n;
    a.NGRUP[i] = r.g;
    a.DOBS[i] = r.fabs;
    a.WU[i] = r.s2;
    a.FJ2[i] = r.fj2;
  }
  return true;
}

void refpw_start_phases(refpw_arrays& a, float seed) {
  const counts c = class_counts();
  phase_generator gen(seed);
  std::array<float, max_types> zf{};
  for (int t = 0; t < sca.NTYPE; ++t)
    zf[static_cast<std::size_t>(t)] = static_cast<float>(sca.IZAT[static_cast<std::size_t>(t)]);
  // The powder rule counts to the nearest whole number, that number included
  // (the single-crystal path stops below the truncated product).
  const int karle = nint(ftag.FKARLE * static_cast<float>(c.nl));
  for (int i = 0; i < c.nlwo; ++i) {
    const auto u = static_cast<std::size_t>(i);
    a.IFIX[u] = 0;
    int p = gen.next();
    if (posi.NAT != 0 && i + 1 <= karle) {
      float f2 = 0;
      int centric = 0;
      gcalc(eref.IHR[u], eref.IKR[u], eref.ILR[u], zf.data(), p, f2, centric);
    }
    for (int j = 0; j < msk.NMASK; ++j) {
      const auto v = static_cast<std::size_t>(j);
      if (msk.IHMSK[v] == eref.IHR[u] && msk.IKMSK[v] == eref.IKR[u] && msk.ILMSK[v] == eref.ILR[u]) {
        p = reduce_phase(msk.IPMSK[v]);
        a.IFIX[u] = 1;
      }
    }
    eref.IPHR[u] = static_cast<std::int16_t>(p);
  }
}

float refpw_truncate(coef_grid& g) {
  const int nx = g.NX, ny = g.NY, nz = g.NZ;
  const int nlat = std::max(xarxa.NLAT, 1);
  const float inv_lat = 1.0f / static_cast<float>(nlat);
  float sum = 0.0f, sum2 = 0.0f;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        float s = g(i, j, k).real();
        if (nlat > 1) {
          s = 0.0f;
          const float x = static_cast<float>(i) / nx, y = static_cast<float>(j) / ny, z = static_cast<float>(k) / nz;
          for (int m = 0; m < nlat; ++m) {
            const auto& t = xarxa.TLAT[static_cast<std::size_t>(m)];
            s += g(nint((x + t[0] + 40.0f) * nx) % nx, nint((y + t[1] + 40.0f) * ny) % ny,
                   nint((z + t[2] + 40.0f) * nz) % nz)
                     .real();
          }
          s *= inv_lat;
        }
        g(i, j, k).imag(s);
        sum += s;
        sum2 += s * s;
      }
  const float npt = static_cast<float>(nx) * static_cast<float>(ny) * static_cast<float>(nz);
  const float mean = sum / npt;
  // Rounding can make the variance of a flat map a hair below 0.
  const float sigma = std::sqrt(std::max(0.0f, sum2 / npt - mean * mean));
  if (powd.IRODM > 0) {
    const float lo = powd.ROCUTL * sigma, hi = powd.ROCUTH * sigma;
    for (auto& v : g.c) {
      if (v.imag() < lo)
        v.imag(0.0f);
      else if (v.imag() > hi)
        v.imag(hi);
    }
  }
  return sigma;
}

void refpw_model_hand(coef_grid& g) {
  for (auto& v : g.c) v.imag(-v.imag());
}

bool refpw_peak_cycle(int ncycle) {
  return powd.IPICUP != 0 && (ncycle >= ftag.NCICLE || ncycle % powd.IPICUP == 0);
}

float refpw_update(const coef_grid& g, refpw_arrays& a, int ncycle, long double dv) {
  const counts c = class_counts();
  const auto nlwo = static_cast<std::size_t>(c.nlwo);
  std::fill(a.DCALC2.begin(), a.DCALC2.end(), 0.0f);
  std::vector<std::complex<float>> f(nlwo);
  for (std::size_t i = 0; i < nlwo; ++i) {
    f[i] = read_back(g, i, dv);
    const float g2 = f[i].real() * f[i].real() + f[i].imag() * f[i].imag();
    a.DCALC2[static_cast<std::size_t>(a.NGRUP[i])] += a.HEPS[i] * static_cast<float>(a.NMULT[i]) * a.FJ2[i] * g2;
  }
  float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
  for (std::size_t i = 0; i < nlwo; ++i) {
    const float g2 = f[i].real() * f[i].real() + f[i].imag() * f[i].imag();
    const float gm = std::sqrt(g2);
    if (!a.IFIX[i]) eref.IPHR[i] = static_cast<std::int16_t>(phase_of(f[i]));
    const float grp = a.DCALC2[static_cast<std::size_t>(a.NGRUP[i])];
    if (static_cast<int>(i) < c.nl && a.NVEI[i] < 1) {
      // A strong member of a systematically coincident group counts through
      // the group; a count of 0 (never written by the input) as a group of one.
      const float w = static_cast<float>(std::max(1, std::abs(a.NVEI[i])));
      const float d = std::sqrt(grp);
      s1 += d * a.DOBS[i] / w;
      s2 += a.DOBS[i] * a.DOBS[i] / w;
      s3 += d * d / w;
    } else {
      if (static_cast<int>(i) >= c.nlw && ncycle > powd.ICMIN)
        eref.ER[i] = grp > 0.0f ? gm * a.DOBS[i] / std::sqrt(grp) : a.EHINI[i];
      s1 += gm * eref.ER[i];
      s2 += eref.ER[i] * eref.ER[i];
      s3 += g2;
    }
  }
  // Vanishing sums leave CC undefined: 0, so the set is not recycled.
  return s2 * s3 > 0.0f ? std::sqrt(s1 * s1 / (s2 * s3)) : 0.0f;
}

void refpw_sign(const refpw_arrays& a, float negd) {
  if (!(negd > 0.6f)) return;
  const int nlwo = class_counts().nlwo;
  for (int i = 0; i < nlwo; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // A known phase stays as the user gave it.
    if (!a.IFIX[u]) eref.IPHR[u] = static_cast<std::int16_t>((eref.IPHR[u] + 180) % 360);
  }
}

bool refpw(const std::string& code, float seed, float& cc, int& ncycle, int /*set_number*/, float& negd,
           float& cendev) {
  refpw_history.clear();
  refpw_peak_cycles.clear();
  int nx = 0, ny = 0, nz = 0;
  if (!map_grid(nx, ny, nz)) return false;
  coef_grid g;
  if (!make_grid(g, nx, ny, nz)) return false;
  srch.NX = nx;
  srch.NY = ny;
  srch.NZ = nz;
  refpw_arrays a;
  if (!refpw_read(a)) return false;
  const counts c = class_counts();

  // The partial structure goes to the peak list, with no height.
  posi.NAT = atom.NATOM;
  for (int i = 0; i < atom.NATOM; ++i) {
    const auto u = static_cast<std::size_t>(i);
    posi.IPTYP[u] = atom.IATYP[u];
    posi.XP[u] = atom.XA[u];
    posi.YP[u] = atom.YA[u];
    posi.ZP[u] = atom.ZA[u];
    posi.OCP[u] = atom.OCA[u];
    posi.HP[u] = 0.0f;
  }
  refpw_start_phases(a, seed);

  const long double dv = 2.0L / (static_cast<long double>(nx) * ny * nz);
  const std::size_t points = g.c.size();
  std::vector<float> ro;
  assign_or_throw(ro, points, 0.0f, "the density map (" + std::to_string(points) + " points)");
  std::array<float, 4> h{};
  ncycle = 1;
  const int cycles = powd.NFOCUS + ftag.NCICLE;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    // The E-map: with a partial structure the first cycle takes the strong
    // reflections only; every reflection below ELIM is left out. The powder
    // lists are not cut to the grid, so an equivalent beyond it is left out
    // of both syntheses.
    clear(g);
    const int first = cycle == 1 && posi.NAT != 0 ? c.nl : c.nlwo;
    for (int i = 0; i < first; ++i) {
      const auto u = static_cast<std::size_t>(i);
      if (eref.ER[u] >= ftag.ELIM)
        expand_reflection(g, eref.IHR[u], eref.IKR[u], eref.ILR[u], eref.ER[u], eref.IPHR[u], true);
    }
    fftpw(g);
    refpw_truncate(g);
    // RO.TMP: the truncated averaged map, i outermost, k innermost.
    {
      file_ptr f = open_work_map(g, ro);
      if (!f) return false;
      // The squared map back to phases of the strong and weak reflections.
      for (auto& v : g.c) v = {v.imag() * v.imag(), 0.0f};
      ifftpw(g);
      for (std::size_t i = 0; i < static_cast<std::size_t>(c.nlw); ++i)
        if (!a.IFIX[i]) eref.IPHR[i] = static_cast<std::int16_t>(phase_of(read_back(g, i, dv)));
      // The map of E - <E> with these phases, times the averaged map.
      clear(g);
      for (int i = 0; i < c.nlw; ++i) {
        const auto u = static_cast<std::size_t>(i);
        expand_reflection(g, eref.IHR[u], eref.IKR[u], eref.ILR[u], eref.ER[u] - enrm.EAVE, eref.IPHR[u], true);
      }
      fftpw(g);
      if (!reread_work_map(f, ro)) return false;
    }
    std::remove(ro_file.c_str());
    negd = multiply_work_map(g, ro);
    // New structure factors: the peak model of the product map, or its transform.
    const bool peak = refpw_peak_cycle(ncycle);
    if (peak)
    {
      rippw(g, c.nlwo);
      refpw_model_hand(g);
    }
    else
      ifftpw(g);
    cc = refpw_update(g, a, ncycle, dv);
    refpw_history.push_back(cc);
    refpw_peak_cycles.push_back(peak);
    h = {cc, h[0], h[1], h[2]};
    unit_write(unit_stdout, free_fmt(ncycle, cc, negd, std::fabs(seed)));
    if (std::fabs(h[0] - h[2]) < ftag.DELSF && std::fabs(h[1] - h[3]) < ftag.DELSF && h[0] > h[1]) break;
    ++ncycle;
  }

  refpw_sign(a, negd);
  if (sca.ICENT == 2) centre(cendev);

  // The phase file of the set and E.TMP, each written to a temporary and renamed.
  const std::string fas = trim(code) + ".FAS";
  std::string text;
  for (int i = 0; i < c.nl; ++i) {
    const auto u = static_cast<std::size_t>(i);
    text += ffmt("(3I4,F10.2,I5)", int(eref.IHR[u]), int(eref.IKR[u]), int(eref.ILR[u]), eref.ER[u],
                 int(eref.IPHR[u]));
  }
  if (!replace_file(fas, text)) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot write the phase file ", fas, write_reason());
    return false;
  }
  std::vector<refpw_record> out(static_cast<std::size_t>(c.ntot));
  for (std::size_t i = 0; i < out.size(); ++i) {
    refpw_record& r = out[i];
    r.h = eref.IHR[i];
    r.k = eref.IKR[i];
    r.l = eref.ILR[i];
    r.ep = eref.ER[i] * std::sqrt(a.HEPS[i]);
    r.wu = a.WU[i];
    r.dobs = a.DOBS[i];
    r.nvei = a.NVEI[i];
    r.ngrup = a.NGRUP[i];
    r.nmult = a.NMULT[i];
    r.fj2 = a.FJ2[i];
    r.heps = a.HEPS[i];
  }
  return write_refpw_file("E.TMP", out);
}

}  // namespace lumbrix
