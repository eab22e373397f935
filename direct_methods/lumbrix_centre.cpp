// The centrosymmetric origin of Lumbrix's phase sets.
#include "direct_methods/lumbrix_centre.h"

#include <cmath>

namespace lumbrix {

namespace {

// nint(360 (h x + k y + l z)) in single precision.
int shift_phase(std::size_t i, float x, float y, float z) {
  return nint(360.0f * (static_cast<float>(eref.IHR[i]) * x + static_cast<float>(eref.IKR[i]) * y +
                        static_cast<float>(eref.ILR[i]) * z));
}

}  // namespace

void centre(float& cendev) {
  const auto n = static_cast<std::size_t>(ftag.NLARGE);
  float smin = 1.0e24f;
  float x0 = 0, y0 = 0, z0 = 0;
  for (int ix = 0; ix < srch.NX / 2; ++ix)
    for (int iy = 0; iy < srch.NY / 2; ++iy)
      for (int iz = 0; iz < srch.NZ / 2; ++iz) {
        const float x = static_cast<float>(ix) / static_cast<float>(srch.NX);
        const float y = static_cast<float>(iy) / static_cast<float>(srch.NY);
        const float z = static_cast<float>(iz) / static_cast<float>(srch.NZ);
        float s = 0;
        for (std::size_t i = 0; i < n; ++i)
          s += eref.ER[i] * std::fabs(sctab.sin_deg((eref.IPHR[i] - shift_phase(i, x, y, z)) % 360));
        if (s < smin) {
          smin = s;
          x0 = x;
          y0 = y;
          z0 = z;
        }
      }
  float esum = 0;
  for (std::size_t i = 0; i < n; ++i) esum += eref.ER[i];
  cendev = esum > 0 ? 57.3f * std::asin(std::min(1.0f, smin / esum)) : 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const int p = (eref.IPHR[i] - shift_phase(i, x0, y0, z0)) % 360;
    eref.IPHR[i] = static_cast<std::int16_t>(sctab.cos_deg(p) < 0 ? 180 : 0);
  }
  centre_shift = {x0, y0, z0};
}

}  // namespace lumbrix
