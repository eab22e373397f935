// The phase refinement of one set.
#include "direct_methods/lumbrix_refine.h"

#include "base/fortran_format.h"
#include "base/units.h"
#include "base/memory_guard.h"
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_centre.h"
#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_normalise.h"
#include "direct_methods/lumbrix_recycle.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace lumbrix {

namespace {

// pi rounded to single precision (40490FDB).
constexpr long double pi_sp = static_cast<long double>(3.14159274101257324f);

std::string trim(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

// Phases from -359 to 360 pass unchanged; others are brought into 0..359, so 725 becomes 5 and
// -400 becomes -40 and then 320.
int reduce_phase(int p) { return p < -359 || p > 360 ? ((p % 360) + 360) % 360 : p; }

// Clears the grid and stores the coefficients (amplitude e[i] - sub) of
// reflections 0 .. count-1 at their phases.
void fill(coef_grid& g, int count, float sub) {
  // The grid still holds the previous transform, and cells that no reflection reaches must be zero
  // before the next synthesis.
  std::fill(g.c.begin(), g.c.end(), std::complex<float>(0.0f, 0.0f));
  for (int i = 0; i < count; ++i) {
    const auto u = static_cast<std::size_t>(i);
    expand_reflection(g, eref.IHR[u], eref.IKR[u], eref.ILR[u], eref.ER[u] - sub, eref.IPHR[u], false);
  }
}

}  // namespace

// The state is carried from draw to draw, so one seed repeats the same sequence. From x = 0 the
// fifth power is about 306.0197, the fraction 0.0197, and the phase 7.
int phase_generator::next() {
  const long double t = x + pi_sp;
  const long double t2 = t * t;
  x = t2 * t2 * t;
  x -= std::trunc(x);
  return nint(static_cast<float>(360.0L * x));
}

file_ptr open_work_map(const coef_grid& g, std::vector<float>& ro) {
  const std::size_t points = g.c.size();
  ro.resize(points);
  for (int i = 0, r = 0; i < g.NX; ++i)
    for (int j = 0; j < g.NY; ++j)
      for (int k = 0; k < g.NZ; ++k) ro[static_cast<std::size_t>(r++)] = g(i, j, k).imag();
  // The x in the mode makes the open fail if RO.TMP already exists. That is why a finished cycle
  // has to remove the file, and why a failed open removes nothing: the file present then was not
  // created here.
  file_ptr f(std::fopen(ro_file.c_str(), "w+bx"));
  if (!f || std::fwrite(ro.data(), sizeof(float), points, f.get()) != points) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot create the work file ", ro_file, write_reason());
    if (f) {
      f.reset();
      std::remove(ro_file.c_str());
    }
  }
  return f;
}

bool reread_work_map(file_ptr& f, std::vector<float>& ro) {
  // A stream opened for update must be repositioned between writing and reading. The length read
  // is that of ro, which open_work_map has set to the number of grid points.
  std::rewind(f.get());
  if (std::fread(ro.data(), sizeof(float), ro.size(), f.get()) == ro.size()) return true;
  set_error(lumbrix_error, lumbrix_error_message, " Cannot read back the work file ", ro_file);
  f.reset();
  std::remove(ro_file.c_str());
  return false;
}

float multiply_work_map(coef_grid& g, const std::vector<float>& ro) {
  long long negative = 0;
  for (int i = 0, r = 0; i < g.NX; ++i)
    for (int j = 0; j < g.NY; ++j)
      for (int k = 0; k < g.NZ; ++k) {
        // The loops must run in the order used by open_work_map, since r is the only link between
        // a value in ro and its grid point.
        const float v = ro[static_cast<std::size_t>(r++)] * g(i, j, k).real();
        if (v < 0.0f) ++negative;
        // The imaginary part is cleared because the product goes into the inverse transform as a
        // real map.
        g(i, j, k) = {v, 0.0f};
      }
  return static_cast<float>(negative) / static_cast<float>(ro.size());
}

bool refsc(const std::string& code, float seed, float& cc, int& ncycle, int /*set_number*/, float& negd,
           float& cendev) {
  refsc_history.clear();
  const int nl = ftag.NLARGE, total = ftag.NLARGE + ftag.NWEAK;
  if (total > max_sorted) {
    set_error(lumbrix_error, lumbrix_error_message, " NLARGE + NWEAK = ", total,
              " reflections: the phase refinement takes at most ", max_sorted);
    return false;
  }
  int nx = 0, ny = 0, nz = 0;
  if (!map_grid(nx, ny, nz)) return false;
  coef_grid g;
  if (!make_grid(g, nx, ny, nz)) return false;
  srch.NX = nx;
  srch.NY = ny;
  srch.NZ = nz;

  // The partial structure goes to the peak list.
  posi.NAT = atom.NATOM;
  for (int i = 0; i < atom.NATOM; ++i) {
    const auto u = static_cast<std::size_t>(i);
    posi.IPTYP[u] = atom.IATYP[u];
    posi.XP[u] = atom.XA[u];
    posi.YP[u] = atom.YA[u];
    posi.ZP[u] = atom.ZA[u];
    posi.OCP[u] = atom.OCA[u];
  }

  std::vector<e_record> sorted;
  if (!read_e_file("ESORT.TMP", sorted)) return false;
  // A longer file is accepted; only its first NLARGE + NWEAK records are used, and their order
  // decides which count as strong.
  if (static_cast<int>(sorted.size()) < total) {
    set_error(lumbrix_error, lumbrix_error_message, " ESORT.TMP holds ", sorted.size(), " reflections, ", total,
              " expected");
    return false;
  }
  const auto n = static_cast<std::size_t>(total);
  eref.IHR.assign(n, 0);
  eref.IKR.assign(n, 0);
  eref.ILR.assign(n, 0);
  eref.ER.assign(n, 0.0f);
  eref.IPHR.assign(n, 0);
  std::vector<char> ifix(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    eref.IHR[i] = sorted[i].h;
    eref.IKR[i] = sorted[i].k;
    eref.ILR[i] = sorted[i].l;
    eref.ER[i] = sorted[i].e;
  }

  // Start phases of the strong reflections.
  phase_generator gen(seed);
  // Partial-structure phases for the first reflections: their scattering
  // powers are the atomic numbers.
  std::array<float, max_types> zf{};
  for (int t = 0; t < sca.NTYPE; ++t) zf[static_cast<std::size_t>(t)] = static_cast<float>(sca.IZAT[static_cast<std::size_t>(t)]);
  // The test below is i + 1 < karle, so the count is one short of karle: FKARLE 0.1 with 95 strong
  // reflections gives karle = 9 and model phases for the first 8.
  const int karle = static_cast<int>(std::trunc(ftag.FKARLE * static_cast<float>(nl)));
  for (int i = 0; i < nl; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // A number is drawn even if a model or mask phase replaces it, so the start phases of the
    // other reflections do not depend on those choices. The draw also survives when gcalc finds no
    // structure factor, as it then leaves p alone.
    int p = gen.next();
    if (posi.NAT != 0 && i + 1 < karle) {
      float f2 = 0;
      int centric = 0;
      gcalc(eref.IHR[u], eref.IKR[u], eref.ILR[u], zf.data(), p, f2, centric);
    }
    for (int j = 0; j < msk.NMASK; ++j) {
      const auto v = static_cast<std::size_t>(j);
      // Indices are compared as they stand, without symmetry equivalents. The search does not stop
      // at a match, so the last of several masks for one reflection wins, and a mask overrides a
      // model phase.
      if (msk.IHMSK[v] == eref.IHR[u] && msk.IKMSK[v] == eref.IKR[u] && msk.ILMSK[v] == eref.ILR[u]) {
        p = reduce_phase(msk.IPMSK[v]);
        ifix[u] = 1;
      }
    }
    eref.IPHR[u] = static_cast<std::int16_t>(p);
  }

  // The first factor is long double, so the product of the three axes is not formed in int.
  const long double dv = 2.0L / (static_cast<long double>(nx) * ny * nz);
  const std::size_t points = g.c.size();
  std::array<float, 4> h{};
  ncycle = 1;
  std::vector<float> ro;
  assign_or_throw(ro, points, 0.0f, "the density map (" + std::to_string(points) + " points)");
  // New phase of reflection i from the transform in the grid; G^2 returned.
  const auto take_phase = [&](std::size_t i) {
    const auto w = wrapped(g, eref.IHR[i], eref.IKR[i], eref.ILR[i]);
    const float a = static_cast<float>(dv * w.real()), b = static_cast<float>(-dv * w.imag());
    // A fixed reflection keeps its phase, but its G^2 is still returned and enters the correlation
    // sums.
    if (!ifix[i]) eref.IPHR[i] = static_cast<std::int16_t>(nint(57.3f * std::atan2(b, a)));
    return a * a + b * b;
  };
  for (int cycle = 1; cycle <= ftag.NCICLE; ++cycle) {
    // The E-map of the strong reflections, averaged over the centring.
    fill(g, nl, 0.0f);
    fftsc(g);
    const float inv_lat = 1.0f / static_cast<float>(std::max(xarxa.NLAT, 1));
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          float s = g(i, j, k).real();
          if (xarxa.NLAT > 1) {
            s = 0.0f;
            const float x = static_cast<float>(i) / nx, y = static_cast<float>(j) / ny, z = static_cast<float>(k) / nz;
            for (int m = 0; m < xarxa.NLAT; ++m) {
              const auto& t = xarxa.TLAT[static_cast<std::size_t>(m)];
              // Adding 40 keeps the coordinate positive before the remainder wraps it into the
              // cell. With nx = 48, i = 40 and a shift of 0.5 the argument is 1984, which wraps to
              // 16.
              s += g(nint((x + t[0] + 40.0f) * nx) % nx, nint((y + t[1] + 40.0f) * ny) % ny,
                     nint((z + t[2] + 40.0f) * nz) % nz)
                       .real();
            }
            s *= inv_lat;
          }
          // The average goes into the imaginary part because later points still read the
          // unaveraged real parts of this one.
          g(i, j, k).imag(s);
        }
    // RO.TMP: the averaged map, i outermost, k innermost, in one block.
    {
      // The averaged map has to be saved before the next line, which overwrites the imaginary
      // parts it is taken from.
      file_ptr f = open_work_map(g, ro);
      if (!f) return false;
      for (auto& v : g.c) v = {v.imag() * v.imag(), 0.0f};
      // The squared map back to phases of every reflection.
      ifftsc(g);
      // This call is made for the new phases alone; the returned G^2 is not used until the second
      // pass of the cycle.
      for (std::size_t i = 0; i < n; ++i) take_phase(i);
      // The map of E - <E> with these phases, times the averaged map.
      fill(g, total, enrm.EAVE);
      fftsc(g);
      if (!reread_work_map(f, ro)) return false;
    }
    // The block above has closed the file by now. It must be gone before the next cycle, whose
    // exclusive open would otherwise fail.
    std::remove(ro_file.c_str());
    negd = multiply_work_map(g, ro);
    ifftsc(g);
    float s1 = 0, s2 = 0, s3 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const float g2 = take_phase(i);
      s1 += eref.ER[i] * std::sqrt(g2);
      s2 += eref.ER[i] * eref.ER[i];
      s3 += g2;
    }
    // Vanishing sums leave CC undefined: 0, so the set is not recycled.
    cc = s2 * s3 > 0.0f ? std::sqrt(s1 * s1 / (s2 * s3)) : 0.0f;
    refsc_history.push_back(cc);
    // The newest value goes in front, and the right side is built from the old entries before h
    // changes. Cycles not yet run count as 0.
    h = {cc, h[0], h[1], h[2]};
    unit_write(unit_stdout, free_fmt(ncycle, cc, negd, std::fabs(seed)));
    // Each value is compared with the one two cycles earlier, so a CC that alternates between two
    // levels counts as settled, and the last condition stops on the higher one. With DELSF 0.001,
    // the run 0.7000, 0.6500, 0.7005, 0.6502 goes on, and 0.7004 then ends it.
    if (std::fabs(h[0] - h[2]) < ftag.DELSF && std::fabs(h[1] - h[3]) < ftag.DELSF && h[0] > h[1]) break;
    // A break skips this step, so ncycle is then the number of the settling cycle; running through
    // all cycles leaves NCICLE + 1.
    ++ncycle;
  }

  refsc_cycle_phases.assign(eref.IPHR.begin(), eref.IPHR.begin() + nl);
  // Sign of the set; fixed phases stay.
  if (negd > 0.6f)
    for (int i = 0; i < nl; ++i) {
      const auto u = static_cast<std::size_t>(i);
      // Cycle phases lie in -180..180, so the sum is never negative and the result falls in
      // 0..359: -90 becomes 90 and 180 becomes 0.
      if (!ifix[u]) eref.IPHR[u] = static_cast<std::int16_t>((eref.IPHR[u] + 180) % 360);
    }
  if (sca.ICENT == 2) centre(cendev);

  // The phase file of the set: written to a temporary and renamed.
  const std::string fas = trim(code) + ".FAS";
  std::string text;
  for (int i = 0; i < nl; ++i) {
    const auto u = static_cast<std::size_t>(i);
    text += ffmt("(3I4,F10.2,I5)", int(eref.IHR[u]), int(eref.IKR[u]), int(eref.ILR[u]), eref.ER[u],
                 int(eref.IPHR[u]));
  }
  if (!replace_file(fas, text)) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot write the phase file ", fas, write_reason());
    return false;
  }
  return true;
}

}  // namespace lumbrix
