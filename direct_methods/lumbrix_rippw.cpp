// lumbrix_rippw: the peak-model structure factors of the powder refinement.
#include "direct_methods/lumbrix_rippw.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumbrix {

namespace {

// In C++ % keeps the sign of the dividend, so a second modulo is needed: wrap(-1, 48) is 47.
// Neighbours across a cell face and negative reflection indices both rely on it.
int wrap(int v, int n) { return ((v % n) + n) % n; }

float value(const coef_grid& g, int i, int j, int k) {
  return g(wrap(i, g.NX), wrap(j, g.NY), wrap(k, g.NZ)).real();
}

// Shift of the vertex of the parabola through (-1, a), (0, b), (1, c).
float vertex(float a, float b, float c) {
  // At a grid peak b is not below a or c, so the shift stays within half a step. For example a =
  // 1, b = 4, c = 3 gives den = -4 and a shift of 0.25 towards c.
  const float den = a - 2.0f * b + c;
  if (den == 0.0f) return 0.0f;
  return (a - c) / (2.0f * den);
}

// A coordinate (index + shift) / n + 1 brought into 0..1.
float reduce(float v) {
  // Truncation leaves a negative fraction negative; adding 40 lifts it above 0 before the second
  // cut. For example -0.25 becomes 39.75, then 0.75.
  v -= std::trunc(v);
  v += 40.0f;
  v -= std::trunc(v);
  return v;
}

bool is_peak(const coef_grid& g, int i, int j, int k, float rho) {
  // Reads ROSIG, so the statistics of this map must be stored first. The threshold applies to the
  // density itself, not to its height above the mean.
  if (rho < srch.ROSIG) return false;
  for (int dk = -1; dk <= 1; ++dk)
    for (int dj = -1; dj <= 1; ++dj)
      for (int di = -1; di <= 1; ++di) {
        if (di == 0 && dj == 0 && dk == 0) continue;
        // Only a strictly higher neighbour rejects the point, so two equal adjacent maxima both
        // count as peaks.
        if (value(g, i + di, j + dj, k + dk) > rho) return false;
      }
  return true;
}

int height_class(float rho) {
  // Class 0 is the highest. With ROAVE = 0 and ROMAX = 1000, a height of 750.5 gives c = 750 and
  // class 250. Heights below the average, and every height of a flat map, fall in class 1000.
  const float span = (srch.ROMAX - srch.ROAVE) * 0.001f;
  const int c = span > 0.0f ? static_cast<int>(std::trunc((rho - srch.ROAVE) / span)) : 0;
  const int ib = c <= 1000 ? 1000 - c : 0;
  return std::min(ib, 1000);
}

}  // namespace

peak_model rippw_peaks(const coef_grid& g) {
  peak_model m;
  const int nx = g.NX, ny = g.NY, nz = g.NZ;
  float romax = -1.0E37f, sum = 0.0f, sum2 = 0.0f;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const float r = g(i, j, k).real();
        romax = std::max(romax, r);
        sum += r;
        sum2 += r * r;
      }
  const float npt = static_cast<float>(nx) * static_cast<float>(ny) * static_cast<float>(nz);
  srch.ROMAX = romax;
  srch.ROAVE = sum / npt;
  // Rounding can make the variance a hair below 0 on a flat map.
  srch.ROSIG = std::sqrt(std::max(0.0f, sum2 / npt - srch.ROAVE * srch.ROAVE));

  // A counting sort in two scans: the first counts the peaks of each class, the second puts each
  // peak straight into its final position.
  std::array<int, 1001> count{}, slot{};
  int p = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const float r = g(i, j, k).real();
        if (!is_peak(g, i, j, k, r)) continue;
        ++count[static_cast<std::size_t>(height_class(r))];
        ++p;
      }
  // A negative NCELL keeps no peaks.
  const int nmax = std::max(0, std::min(srch.NCELL, p));
  // slot[ib] becomes the number of peaks in higher classes. Counts of 2, 0, 3 in classes 0 to 2
  // give starts of 0, 2, 2.
  for (int ib = 1; ib <= 1000; ++ib)
    slot[static_cast<std::size_t>(ib)] = slot[static_cast<std::size_t>(ib - 1)] + count[static_cast<std::size_t>(ib - 1)];
  m.XPK.resize(static_cast<std::size_t>(nmax));
  m.YPK.resize(static_cast<std::size_t>(nmax));
  m.ZPK.resize(static_cast<std::size_t>(nmax));
  m.HPK.resize(static_cast<std::size_t>(nmax));
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const float r = g(i, j, k).real();
        // The test and the class must give the same answers as in the first scan, or the positions
        // would not match the counts; the map and the statistics therefore stay unchanged between
        // the scans.
        if (!is_peak(g, i, j, k, r)) continue;
        auto& s = slot[static_cast<std::size_t>(height_class(r))];
        ++s;
        // When the limit falls inside a class, its later peaks in scan order are dropped, even if
        // slightly higher than those kept.
        if (s > nmax) continue;
        const auto at = static_cast<std::size_t>(s - 1);
        m.HPK[at] = r;
        const float dx = vertex(value(g, i - 1, j, k), r, value(g, i + 1, j, k));
        const float dy = vertex(value(g, i, j - 1, k), r, value(g, i, j + 1, k));
        const float dz = vertex(value(g, i, j, k - 1), r, value(g, i, j, k + 1));
        m.XPK[at] = reduce((static_cast<float>(i) + dx) / static_cast<float>(nx) + 1.0f);
        m.YPK[at] = reduce((static_cast<float>(j) + dy) / static_cast<float>(ny) + 1.0f);
        m.ZPK[at] = reduce((static_cast<float>(k) + dz) / static_cast<float>(nz) + 1.0f);
      }
  m.nmax = nmax;
  return m;
}

void rippw_bridges(peak_model& m) {
  const int limit = 4 * std::max(0, srch.NCELL);
  const int first = frame.IPRIM;
  const int last = std::min(frame.IDARR != -1 ? frame.IDARR : m.nmax, m.nmax);
  // Peak numbers are 1-based here, so an IPRIM of 0 also ends the step; past this point the mean
  // has at least one term.
  if (first < 1 || first > last) return;
  float wsum = 0.0f;
  for (int p = first; p <= last; ++p) wsum += m.HPK[static_cast<std::size_t>(p - 1)];
  const float wbar = wsum / static_cast<float>(last - first + 1);
  const auto& c = cella.CELPAR;
  constexpr double rad = 3.14159265358979323846 / 180.0;
  const float a = c[0], b = c[1], cc = c[2];
  const auto ca = static_cast<float>(std::cos(c[3] * rad));
  const auto cb = static_cast<float>(std::cos(c[4] * rad));
  const auto cg = static_cast<float>(std::cos(c[5] * rad));
  const float lo = frame.BNDMIN * frame.BNDMIN, hi = frame.BNDMAX * frame.BNDMAX;
  if (m.npk() >= limit) return;
  for (int p = first; p <= last; ++p) {
    const auto ip = static_cast<std::size_t>(p - 1);
    for (int q = p + 1; q <= last; ++q) {
      const auto iq = static_cast<std::size_t>(q - 1);
      bool added = false;
      for (int sx = -1; sx <= 1 && !added; ++sx)
        for (int sy = -1; sy <= 1 && !added; ++sy)
          for (int sz = -1; sz <= 1 && !added; ++sz) {
            const float xq = m.XPK[iq] + static_cast<float>(sx);
            const float yq = m.YPK[iq] + static_cast<float>(sy);
            const float zq = m.ZPK[iq] + static_cast<float>(sz);
            const float dx = xq - m.XPK[ip], dy = yq - m.YPK[ip], dz = zq - m.ZPK[ip];
            // Squared distance from the cell metric, cross terms included for oblique axes; it is
            // compared with squared bounds, so no root is needed.
            const float d2 = a * a * dx * dx + b * b * dy * dy + cc * cc * dz * dz + 2.0f * a * b * cg * dx * dy +
                             2.0f * a * cc * cb * dx * dz + 2.0f * b * cc * ca * dy * dz;
            if (!(lo < d2 && d2 < hi)) continue;
            // The midpoint is not reduced and may leave 0..1. With integer indices, a whole-cell
            // shift changes the phase only by multiples of 360 degrees.
            m.XPK.push_back((xq + m.XPK[ip]) * 0.5f);
            m.YPK.push_back((yq + m.YPK[ip]) * 0.5f);
            m.ZPK.push_back((zq + m.ZPK[ip]) * 0.5f);
            m.HPK.push_back(frame.HBRID * wbar);
            added = true;
          }
      // A pair adds at most one atom, so testing after each pair stops exactly at the limit. Added
      // atoms lie beyond last and are never paired themselves.
      if (added && m.npk() >= limit) return;
    }
  }
}

void rippw_factors(coef_grid& g, const peak_model& m, int nlwo) {
  // This destroys the map, so the peaks must have been extracted before.
  std::fill(g.c.begin(), g.c.end(), std::complex<float>(0.0f, 0.0f));
  for (int n = 0; n < nlwo; ++n) {
    const auto in = static_cast<std::size_t>(n);
    const int h = eref.IHR[in], k = eref.IKR[in], l = eref.ILR[in];
    float sa = 0.0f, sb = 0.0f;
    for (int at = 0; at < m.npk(); ++at) {
      const auto ia = static_cast<std::size_t>(at);
      const float arg = 360.0f * (static_cast<float>(h) * m.XPK[ia] + static_cast<float>(k) * m.YPK[ia] +
                                  static_cast<float>(l) * m.ZPK[ia]);
      // The remainder keeps its sign and lies in -359..359, which the sine table covers.
      const int t = nint(arg) % 360;
      sa += m.HPK[ia] * sctab.cos_deg(t);
      sb += m.HPK[ia] * sctab.sin_deg(t);
    }
    // A negative index goes to the far end of its axis: h = -3 with NX = 48 is stored at 45.
    g(wrap(h, g.NX), wrap(k, g.NY), wrap(l, g.NZ)) = {sa, sb};
  }
}

void rippw(coef_grid& g, int nlwo) {
  peak_model m = rippw_peaks(g);
  if (frame.IZEO == 1) rippw_bridges(m);
  rippw_factors(g, m, nlwo);
}

}  // namespace lumbrix
