// Wilson plot of powder data.
#include "direct_methods/lumbrix_scapow.h"

#include <cmath>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "direct_methods/lumbrix_geometry.h"

namespace lumbrix {

// Turns a powder work file into a scale factor and an overall temperature factor. scapow loads the
// records through read_lumxasi_pow, sorts them into the shells of scapow_last and compares the
// observed sums with those built from xray_intensity. A least-squares line through the logarithms
// of the ratios gives sca.SK and sca.BO, which stay untouched on failure. Cell content, symmetry
// and NSHELL must already be in sca.
bool read_lumxasi_pow(const std::string& path, std::vector<pow_record>& out) {
  out.clear();
  const auto lines = read_text_lines(path);
  if (!lines) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot read the work file ", path);
    return false;
  }
  for (std::size_t i = 0; i < lines->size(); ++i) {
    pow_record r;
    // A d of zero or less, or NaN, is refused because scapow divides by it; out then keeps the
    // records read before the bad line.
    if (!read_fields((*lines)[i], "(3I4,F16.4,2I3,I5,F8.3,F11.5)", r.h, r.k, r.l, r.f, r.m, r.n, r.g, r.x, r.d) ||
        !(r.d > 0)) {
      set_error(lumbrix_error, lumbrix_error_message, " ", path, ", line ", i + 1, ": not a powder line");
      return false;
    }
    out.push_back(r);
  }
  return true;
}

float xray_intensity(float s2) {
  std::array<float, max_types> f{};
  fform(sca.NTYPE, s2, 0, sca.IZAT.data(), f.data());
  float s = 0;
  for (int j = 0; j < sca.NTYPE; ++j) {
    const auto u = static_cast<std::size_t>(j);
    s += static_cast<float>(sca.NZCELL[u]) * f[u] * f[u] / static_cast<float>(std::max(xarxa.NLAT, 1));
  }
  return s;
}

bool scapow(float DMIN) {
  const int ns = sca.NSHELL;
  // One shell gives a single point, for which the denominator of the slope would be zero.
  if (ns < 2) {
    set_error(lumbrix_error, lumbrix_error_message, " The Wilson plot needs NSHELL of at least 2 (it is ", ns, ")");
    return false;
  }
  std::vector<pow_record> recs;
  if (!read_lumxasi_pow(lumxasi_pow, recs)) return false;

  scapow_shells& sh = scapow_last;
  sh = {};
  const auto u = [](int j) { return static_cast<std::size_t>(j); };
  const float smax = 1.0f / (2.0f * DMIN);
  const float v = 4.1887898f * smax * smax * smax / static_cast<float>(ns);
  for (int j = 1; j <= ns; ++j) {
    // The factor 0.2387324 is 3/(4 pi) and undoes the sphere volume in v, leaving the cube root of
    // smax^3 (j - 1) / ns. With DMIN = 1 and 8 shells, smax is 0.5 and the first shell ends near s
    // = 0.25, which is d = 2.
    sh.slo.push_back(std::pow(0.2387324f * v * static_cast<float>(j - 1), 0.3333f));
    sh.shi.push_back(std::pow(0.2387324f * v * static_cast<float>(j), 0.3333f));
    const float mid = std::pow(0.2387324f * v * (static_cast<float>(j) - 0.5f), 0.3333f);
    sh.x.push_back(mid * mid);
  }
  sh.sumc.assign(u(ns), 0.0f);
  sh.sumo.assign(u(ns), 0.0f);
  sh.nref.assign(u(ns), 0);
  sh.nover.assign(u(ns), 0);
  int c = 0;
  for (const pow_record& r : recs) {
    ++c;
    const float s = 1.0f / (2.0f * r.d);
    // The first shell that holds s; beyond the outermost one, the outermost.
    int j = ns - 1;
    for (int t = 0; t < ns; ++t)
      if (sh.slo[u(t)] < s && s <= sh.shi[u(t)]) {
        j = t;
        break;
      }
    sh.nref[u(j)] += r.m;
    if (std::abs(r.n) > 1) sh.nover[u(j)] += r.m;
    const float eps = epslon(sca.ICENT, sca.NSYM, r.h, r.k, r.l);
    sh.sumc[u(j)] += xray_intensity(s * s) * eps * static_cast<float>(r.m);
    // The observed F of a group is taken once, from its last line: with n = 3 or -3 the third line
    // adds f^2 to its own shell and restarts the count, while the calculated part is added line by
    // line.
    if (c == std::abs(r.n)) {
      sh.sumo[u(j)] += r.f * r.f;
      c = 0;
    }
  }
  // Zero or NaN sums must stop here, before the division and the logarithm.
  for (int j = 0; j < ns; ++j)
    if (!(sh.sumo[u(j)] > 0.0f) || !(sh.sumc[u(j)] > 0.0f)) {
      set_error(lumbrix_error, lumbrix_error_message, " Wilson plot: shell ", j + 1, " of ", ns,
                " holds no powder group (fewer shells, NSHELL, may do)");
      return false;
    }
  float sx = 0, sy = 0, sxy = 0, sx2 = 0;
  for (int j = 0; j < ns; ++j) {
    sh.ratio.push_back(sh.sumc[u(j)] / sh.sumo[u(j)]);
    const float y = std::log(sh.ratio.back());
    sx += sh.x[u(j)];
    sy += y;
    sxy += sh.x[u(j)] * y;
    sx2 += sh.x[u(j)] * sh.x[u(j)];
  }
  const float fn = static_cast<float>(ns);
  const float b = (sxy - sx * sy / fn) / (sx2 - sx * sx / fn);
  const float a = (sy - b * sx) / fn;
  sca.BO = b / 2.0f;
  // The intercept a is ln(C/O) at s = 0, so C/O = 4 there gives SK = 0.5.
  sca.SK = std::sqrt(1.0f / std::exp(a));
  std::string text = ffmt("(/,70('-'),/,/,4X,'WILSON PLOT:',/,/,1X,'SHELL  DMEAN  DINF   SFC2/SFO2  [SFC2/SFO2]est Nref/Shell',' %_OVERL',/)");
  for (int j = 0; j < ns; ++j) {
    sh.fitted.push_back(std::exp(a) * std::exp(b * sh.x[u(j)]));
    const float over = sh.nref[u(j)] > 0 ? 100.0f * static_cast<float>(sh.nover[u(j)]) / static_cast<float>(sh.nref[u(j)]) : 0.0f;
    text += ffmt("(I4,F9.2,F6.2,1X,2F12.5,I10,F11.2)", j + 1, 0.5f / std::sqrt(sh.x[u(j)]), 0.5f / sh.shi[u(j)],
                 sh.ratio[u(j)], sh.fitted.back(), sh.nref[u(j)], over);
  }
  text += ffmt("(/,1X,' SCALE FACTOR: ',F12.4,/,1X,' B OVERALL   : ',F12.4,/,1X,' DSMIN OF DATA:',F12.4,/)", sca.SK,
               sca.BO, DMIN);
  lpt(text);
  return true;
}

}  // namespace lumbrix
