// The whole-degree one-dimensional transform of Lumbrix.
#include "direct_methods/lumbrix_transforms.h"

#include <array>

namespace lumbrix {

namespace {

// The table's sine and cosine of an angle rounded to whole degrees, reduced into 0..359.
inline void twiddle(float theta, float& c, float& s) {
  int a = nint(theta) % 360;
  if (a < 0) a += 360;
  s = sctab.sin_deg(a);
  c = sctab.cos_deg(a);
}

}  // namespace

bool otrf(int p, int q, float* xr, float* xi) {
  if (p < 1 || p > 9 || q < 1 || q > 9) return false;
  const int pq = p * q;
  std::array<float, max_line> wr{}, wi{}, vr{}, vi{};
  // First stage: the sums over m for each r, j, q.
  for (int r = 0; r < q; ++r) {
    const float step = 360.0f * static_cast<float>(r) / static_cast<float>(q);
    for (int j = 0; j < p; ++j)
      for (int qq = 0; qq < 4; ++qq) {
        const float theta0 = 360.0f * static_cast<float>(r) * static_cast<float>(j) / static_cast<float>(pq) +
                             360.0f * static_cast<float>(r) * static_cast<float>(qq) / static_cast<float>(4 * pq);
        float theta = theta0, sr = 0, si = 0;
        for (int m = 0; m < q; ++m) {
          float c = 0, s = 0;
          twiddle(theta, c, s);
          const int k = 4 * j + qq + 4 * p * m;
          sr += xr[k] * c + xi[k] * s;
          si += xi[k] * c - xr[k] * s;
          theta += step;
        }
        const auto w = static_cast<std::size_t>(r + q * j + pq * qq);
        wr[w] = sr;
        wi[w] = si;
      }
  }
  // Second stage: the sums over p for each j', q, r.
  for (int jp = 0; jp < p; ++jp) {
    const float step = 360.0f * static_cast<float>(jp) / static_cast<float>(p);
    for (int qq = 0; qq < 4; ++qq) {
      const float theta0 = 360.0f * static_cast<float>(jp) * static_cast<float>(qq) / static_cast<float>(4 * p);
      for (int r = 0; r < q; ++r) {
        float theta = theta0, sr = 0, si = 0;
        for (int pp = 0; pp < p; ++pp) {
          float c = 0, s = 0;
          twiddle(theta, c, s);
          const auto w = static_cast<std::size_t>(r + q * pp + pq * qq);
          sr += wr[w] * c + wi[w] * s;
          si += wi[w] * c - wr[w] * s;
          theta += step;
        }
        const auto v = static_cast<std::size_t>(r + q * jp + pq * qq);
        vr[v] = sr;
        vi[v] = si;
      }
    }
  }
  // Third stage: the radix-4 butterflies, the factors +-1, +-i applied exactly.
  for (int r = 0; r < q; ++r)
    for (int jp = 0; jp < p; ++jp) {
      const int e = r + q * jp;
      const float r0 = vr[static_cast<std::size_t>(e)], i0 = vi[static_cast<std::size_t>(e)];
      const float r1 = vr[static_cast<std::size_t>(e + pq)], i1 = vi[static_cast<std::size_t>(e + pq)];
      const float r2 = vr[static_cast<std::size_t>(e + 2 * pq)], i2 = vi[static_cast<std::size_t>(e + 2 * pq)];
      const float r3 = vr[static_cast<std::size_t>(e + 3 * pq)], i3 = vi[static_cast<std::size_t>(e + 3 * pq)];
      // s = 0: V0 + V1 + V2 + V3
      xr[e] = r0 + r1 + r2 + r3;
      xi[e] = i0 + i1 + i2 + i3;
      // s = 1: V0 - i V1 - V2 + i V3
      xr[e + pq] = r0 + i1 - r2 - i3;
      xi[e + pq] = i0 - r1 - i2 + r3;
      // s = 2: V0 - V1 + V2 - V3
      xr[e + 2 * pq] = r0 - r1 + r2 - r3;
      xi[e + 2 * pq] = i0 - i1 + i2 - i3;
      // s = 3: V0 + i V1 - V2 - i V3
      xr[e + 3 * pq] = r0 - i1 - r2 + i3;
      xi[e + 3 * pq] = i0 + r1 - i2 - r3;
    }
  return true;
}

}  // namespace lumbrix
