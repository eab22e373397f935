// Satellite jobs made from known propagation vectors, for the tests of both
// k searches (Zandrel's and Muldex's).
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace satellite_jobs {

// A satellite job made from a known structure: the parent cell, a known k,
// and the lowest satellite positions |H +- k| (and |H +- n k| for a harmonic)
// that fall on no parent reflection.
struct job {
  std::array<double, 6> cell{4, 5, 6, 90, 90, 90};
  char lattice = 'P';
  std::array<double, 3> k{0.275, 0, 0.35};
  int harmonic = 0;
  int n_sat = 10;
  bool tof = false;
  double lambda = 1.5406, tol = 0.03;     // CW: degrees
  double dtt1 = 6000, tof_tol = 4.0;      // TOF: microseconds
  int k_div = 40;
  std::string extra;                      // further keyword lines
};

inline bool allowed(char lat, int h, int k, int l) {
  switch (lat) {
    case 'C': return (h + k) % 2 == 0;
    case 'A': return (k + l) % 2 == 0;
    case 'B': return (h + l) % 2 == 0;
    case 'I': return (h + k + l) % 2 == 0;
    case 'F': return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    default: return true;
  }
}

inline double dstar(const std::array<double, 6>& c, double x, double y, double z) {
  const double d2r = M_PI / 180;
  const double ca = std::cos(c[3] * d2r), cb = std::cos(c[4] * d2r), cg = std::cos(c[5] * d2r);
  const double sa = std::sin(c[3] * d2r), sb = std::sin(c[4] * d2r), sg = std::sin(c[5] * d2r);
  const double f = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
  const double q = sa * sa / (c[0] * c[0] * f) * x * x + sb * sb / (c[1] * c[1] * f) * y * y +
                   sg * sg / (c[2] * c[2] * f) * z * z + 2 * (ca * cb - cg) / (c[0] * c[1] * f) * x * y +
                   2 * (ca * cg - cb) / (c[0] * c[2] * f) * x * z + 2 * (cb * cg - ca) / (c[1] * c[2] * f) * y * z;
  return std::sqrt(q);
}

inline std::vector<double> satellites(const job& j) {
  std::vector<double> parents, sats;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        if (!allowed(j.lattice, h, k, l)) continue;
        parents.push_back(dstar(j.cell, h, k, l));
        for (int n : {1, j.harmonic})
          if (n != 0)
            for (int s : {1, -1})
              sats.push_back(dstar(j.cell, h + s * n * j.k[0], k + s * n * j.k[1], l + s * n * j.k[2]));
      }
  std::sort(sats.begin(), sats.end());
  std::vector<double> out;
  for (double s : sats) {
    if (s < 0.05) continue;
    if (!j.tof && j.lambda * s / 2 > 0.9) break;  // beyond the reach of the wavelength
    bool on_parent = false;
    for (double p : parents) on_parent = on_parent || std::fabs(p - s) < 0.003;
    bool seen = false;
    for (double o : out) seen = seen || std::fabs(o - s) < 0.003;
    if (on_parent || seen) continue;
    out.push_back(s);
    if (static_cast<int>(out.size()) == j.n_sat) break;
  }
  return out;
}

}  // namespace satellite_jobs
