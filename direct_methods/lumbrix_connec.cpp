// Connected fragments of a peak list.
#include "direct_methods/lumbrix_connec.h"

#include <cmath>

#include "direct_methods/lumbrix_geometry.h"

namespace lumbrix {

// Compares images of peak j under the operators, lattice points and, for ICENT 2, the inversion
// with peak i, and overwrites XP, YP and ZP in place when one is near. cell_distance2 gives the
// squared length for that test, and connec holds it against SEPMAX squared, so no root is taken.
// Moves take effect at once, so later comparisons start from the moved positions and the order of
// the peak list affects the result.
float cell_distance2(float dx, float dy, float dz) {
  const auto& p = cella.CELPAR;
  const float ca = std::cos(p[3] * deg_to_rad), cb = std::cos(p[4] * deg_to_rad), cg = std::cos(p[5] * deg_to_rad);
  return p[0] * p[0] * dx * dx + p[1] * p[1] * dy * dy + p[2] * p[2] * dz * dz + 2.0f * p[0] * p[1] * cg * dx * dy +
         2.0f * p[0] * p[2] * cb * dx * dz + 2.0f * p[1] * p[2] * ca * dy * dz;
}

void connec() {
  const float sepmax2 = geom.SEPMAX * geom.SEPMAX;
  const int nlat = xarxa.NLAT > 0 ? xarxa.NLAT : 1;
  const int nsign = sca.ICENT == 2 ? 2 : 1;
  auto& xp = posi.XP;
  auto& yp = posi.YP;
  auto& zp = posi.ZP;
  for (int i = 0; i < posi.NAT; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    for (int j = i == 0 ? 0 : i - 1; j < posi.NAT; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      for (int n = 0; n < sca.NSYM; ++n) {
        const auto& r = sca.IROT[static_cast<std::size_t>(n)];
        const auto& t = sca.TRANS[static_cast<std::size_t>(n)];
        // Peak j as this operator finds it.
        const float pj[3] = {xp[uj], yp[uj], zp[uj]};
        float rp[3];
        for (std::size_t a = 0; a < 3; ++a)
          rp[a] = static_cast<float>(r[a][0]) * pj[0] + static_cast<float>(r[a][1]) * pj[1] +
                  static_cast<float>(r[a][2]) * pj[2] + t[a];
        for (int l = 0; l < nlat; ++l) {
          const auto& c = xarxa.TLAT[static_cast<std::size_t>(l)];
          for (int s = 0; s < nsign; ++s) {
            const float sg = s == 0 ? 1.0f : -1.0f;
            const float dx = c[0] + sg * rp[0] - xp[ui];
            const float dy = c[1] + sg * rp[1] - yp[ui];
            const float dz = c[2] + sg * rp[2] - zp[ui];
            for (int u = -2; u <= 2; ++u)
              for (int v = -2; v <= 2; ++v)
                for (int w = -2; w <= 2; ++w) {
                  const float ex = dx + static_cast<float>(u), ey = dy + static_cast<float>(v),
                              ez = dz + static_cast<float>(w);
                  if (cell_distance2(ex, ey, ez) < sepmax2) {
                    // The new position is counted from peak i and may leave the cell: with peak i
                    // at x = 0.95 and the image at 0.05, dx is -0.90, u = 1 makes ex 0.10, and
                    // peak j goes to 1.05.
                    xp[uj] = xp[ui] + ex;
                    yp[uj] = yp[ui] + ey;
                    zp[uj] = zp[ui] + ez;
                  }
                }
          }
        }
      }
    }
  }
}

}  // namespace lumbrix
