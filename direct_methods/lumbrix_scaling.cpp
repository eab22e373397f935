// Wilson scaling of Lumbrix.
#include "direct_methods/lumbrix_scaling.h"

#include <cmath>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "direct_methods/lumbrix_geometry.h"

namespace lumbrix {

// Blank lines are skipped but still counted, so the line number in the error message matches the
// file. On an unreadable line, out keeps the records read before it; use it only after true.
bool read_asu_file(const std::string& path, std::vector<asu_line>& out) {
  out.clear();
  auto lines = read_text_lines(path);
  if (!lines) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot read ", path);
    return false;
  }
  int n = 0;
  for (const auto& line : *lines) {
    ++n;
    if (trim_both(line).empty()) continue;
    asu_line a{};
    if (!read_fields(line, "(3I5,2F12.2)", a.h, a.k, a.l, a.f, a.sigma)) {
      set_error(lumbrix_error, lumbrix_error_message, "Unreadable line ", n, " of ", path);
      return false;
    }
    out.push_back(a);
  }
  return true;
}

// Sums NZCELL times f squared over the atom types at s2 = (sin theta / lambda) squared, then
// divides by NLAT. With one type, NZCELL = 4, f = 6 and NLAT = 2, the result is 4 * 36 / 2 = 72.
float expected_intensity(float s2) {
  std::array<float, max_types> f{};
  fform(sca.NTYPE, s2, enrm.IFFORM, sca.IZAT.data(), f.data());
  float s = 0;
  for (int j = 0; j < sca.NTYPE; ++j) {
    const auto u = static_cast<std::size_t>(j);
    s += static_cast<float>(sca.NZCELL[u]) * f[u] * f[u] / static_cast<float>(xarxa.NLAT);
  }
  return s;
}

// Fits sumo = SK^2 * sumc * exp(-2 * BO * s^2) over resolution shells, with d the smallest spacing
// used. The shell sums stay in scala_last, while SK, BO and possibly ISK are updated in sca.
bool scala(float d) {
  const int ns = sca.NSHELL;
  if (ns < 1) {
    set_error(lumbrix_error, lumbrix_error_message, "NSHELL must be at least 1 (it is ", ns, ")");
    return false;
  }
  std::vector<asu_line> refl;
  if (!read_asu_file("LUMXASI.HKL", refl)) return false;
  const float smax = 1.0f / (2.0f * d);
  // The shells have equal volume in s: 4.1887898 is 4 pi / 3 and 0.23873244 its inverse. With 8
  // shells, the first ends at about smax / 2, because (1/8)^(1/3) = 0.5.
  const float vsh = smax * smax * smax * 4.1887898f / static_cast<float>(ns);
  auto& sh = scala_last;
  sh = {};
  const auto n = static_cast<std::size_t>(ns);
  sh.slow.resize(n);
  sh.shigh.resize(n);
  sh.smid2.resize(n);
  sh.sumc.assign(n, 0);
  sh.sumo.assign(n, 0);
  sh.rat.assign(n, 0);
  sh.crat.assign(n, 0);
  sh.nref.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const float fi = static_cast<float>(i + 1);
    sh.slow[i] = std::pow((fi - 1.0f) * vsh * 0.23873244f, 0.3333f);
    sh.shigh[i] = std::pow(fi * vsh * 0.23873244f, 0.3333f);
    const float m = std::pow((fi - 0.5f) * vsh * 0.23873244f, 0.3333f);
    sh.smid2[i] = m * m;
  }
  float wk = 0;
  if (sca.ISK == 0 && sca.IBO == 0) wk = 1.0f / (sca.SK * sca.SK);
  // The line fit yields scale and B together, so a request for B alone also turns on the scale.
  if (sca.ISK == 0 && sca.IBO == 1) sca.ISK = 1;
  for (const auto& r : refl) {
    const float s2 = stl2(r.h, r.k, r.l);
    const float s = std::sqrt(s2);
    // The negated test also drops NaN, besides the reflection at s = 0 and those beyond d.
    if (!(s > 0 && s <= smax)) continue;
    float f = std::fabs(r.f);
    // With IHKL = 1 the input is an intensity; fabs comes first so that the root is defined. An
    // input of 9 gives f = 3, and f * f restores 9 in sumo.
    if (enrm.IHKL == 1) f = std::sqrt(f);
    const int m = amult(r.h, r.k, r.l);
    std::size_t shell = n - 1;  // s beyond the last bound (the 0.3333 exponent) goes to the last shell
    for (std::size_t i = 0; i < n; ++i)
      if (sh.slow[i] < s && s <= sh.shigh[i]) {
        shell = i;
        break;
      }
    // Counts by multiplicity, matching the weights of both sums: one unique reflection with m = 4
    // adds 4.
    sh.nref[shell] += m;
    const float expected = expected_intensity(s2);
    const float eps = epslon(sca.ICENT, sca.NSYM, r.h, r.k, r.l);
    sh.sumc[shell] += expected * eps * static_cast<float>(m);
    sh.sumo[shell] += static_cast<float>(m) * f * f;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // Must precede the ratio and its logarithm, which need a positive sumo.
    if (sh.nref[i] == 0 || !(sh.sumo[i] > 0)) {
      set_error(lumbrix_error, lumbrix_error_message, "Wilson plot: shell ", i + 1, " of ", ns,
                " holds no observed intensity; give fewer shells (NSHELL) or more data");
      return false;
    }
    sh.rat[i] = sh.sumc[i] / sh.sumo[i];
  }
  if (sca.ISK == 1) {
    if (sca.IBO == 1) {
      if (ns < 2) {
        set_error(lumbrix_error, lumbrix_error_message,
                  "Wilson plot: K and B need at least two shells (NSHELL is ", ns, ")");
        return false;
      }
      float sx = 0, sy = 0, sxy = 0, sx2 = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const float x = sh.smid2[i], y = std::log(sh.rat[i]);
        sx += x;
        sy += y;
        sxy += x * y;
        sx2 += x * x;
      }
      const float nn = static_cast<float>(ns);
      // Least squares of ln(rat) = ln(wk) + 2 * BO * s^2. A slope of 6 gives BO = 3; an intercept
      // of ln 4 gives wk = 4, hence SK = 0.5.
      const float slope = (sxy - sx * sy / nn) / (sx2 - sx * sx / nn);
      const float a = (sy - slope * sx) / nn;
      wk = std::exp(a);
      sca.BO = slope / 2.0f;
    } else {
      float s1 = 0, s2 = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const float r = sh.rat[i] * std::exp(-2.0f * sca.BO * sh.smid2[i]);
        s1 += r * r;
        s2 += r;
      }
      // A mean weighted by the ratios themselves: 1 and 3 give 10 / 4 = 2.5, not 2.
      wk = s1 / s2;
    }
  }
  // What remains of each ratio after scale and B; a shell lying on the fitted curve gives 1.
  for (std::size_t i = 0; i < n; ++i) sh.crat[i] = sh.rat[i] * std::exp(-2.0f * sca.BO * sh.smid2[i]) / wk;
  sca.SK = std::sqrt(1.0f / wk);
  std::string s = ffmt("(/,78('-'),/,/,5X,A,/,5X,12('='),/,/,6X,A,/)", "DATA SCALING:",
                       "SHELL  DMEAN  DINF   SFC2/SFO2  Nref/Shell    <FO2>  ");
  // Spacings come from d = 1 / (2 s), so s = 0.25 prints as 2.00.
  for (std::size_t i = 0; i < n; ++i)
    s += ffmt("(5X,I4,F9.2,F6.2,1X,F12.5,I10,F11.2)", static_cast<int>(i + 1), 0.5f / std::sqrt(sh.smid2[i]),
              0.5f / sh.shigh[i], sh.crat[i], sh.nref[i], sh.sumo[i] / static_cast<float>(sh.nref[i]));
  s += ffmt("(/,5X,A,F12.4,/,5X,A,F12.4,/,5X,A,F12.4)", " SCALE FACTOR: ", sca.SK, " B OVERALL   : ", sca.BO,
            " DSMIN OF DATA:", d);
  lpt(s);
  return true;
}

}  // namespace lumbrix
