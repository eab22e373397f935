// The centrosymmetric origin of Lumbrix's phase sets.
//
// The refined set has the symmetry of the stored operators (the proper half
// of the group) about the conventional origin, so only shifts that keep those
// operators where they are can move its origin: d with (R - I) d a lattice
// vector for every operator. Any other inversion centre of the structure
// (such as 1/4,1/4,0 in C2/c) would put the origin where the operators no
// longer hold and spoil every later map. The search therefore scans the grid
// points of such shifts, over half of an axis where half a cell along it is
// itself such a shift and over the whole axis otherwise (P-1 keeps the
// eighth of the cell), and the twelfths of the cell off the grid along the
// axes where the shifts are discrete.
#include "direct_methods/lumbrix_centre.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace lumbrix {

namespace {

// nint(360 (h x + k y + l z)) in single precision.
int shift_phase(std::size_t i, float x, float y, float z) {
  return nint(360.0f * (static_cast<float>(eref.IHR[i]) * x + static_cast<float>(eref.IKR[i]) * y +
                        static_cast<float>(eref.ILR[i]) * z));
}

// Whether v is a lattice vector (an integer vector plus a lattice point).
bool lattice_vector(const std::array<double, 3>& v) {
  const int points = std::max(xarxa.NLAT, 1);
  for (int m = 0; m < points; ++m) {
    const auto& t = xarxa.TLAT[static_cast<std::size_t>(m)];
    bool on = true;
    for (int a = 0; a < 3 && on; ++a) {
      const double r = v[static_cast<std::size_t>(a)] - t[static_cast<std::size_t>(a)];  // TLAT[0] is 0,0,0
      on = std::fabs(r - std::round(r)) < 1e-4;
    }
    if (on) return true;
  }
  return false;
}

}  // namespace

bool origin_shift_keeps_operators(const std::array<double, 3>& d) {
  for (int n = 0; n < sca.NSYM; ++n) {
    const auto& r = sca.IROT[static_cast<std::size_t>(n)];
    std::array<double, 3> v{};
    for (std::size_t i = 0; i < 3; ++i)
      v[i] = r[i][0] * d[0] + r[i][1] * d[1] + r[i][2] * d[2] - d[i];
    if (!lattice_vector(v)) return false;
  }
  return true;
}

void centre(float& cendev) {
  const auto n = static_cast<std::size_t>(ftag.NLARGE);
  const int grid[3] = {srch.NX, srch.NY, srch.NZ};
  // The trial values of each axis: the grid points below 1/2 when half a cell
  // along the axis keeps the operators, else below 1; along an axis where no
  // small shift keeps them, also the twelfths off the grid (1/3 on a grid of
  // 20 points, say), where the operators may put the only centres there are.
  std::array<std::vector<float>, 3> values;
  for (int a = 0; a < 3; ++a) {
    std::array<double, 3> half{}, small{};
    half[static_cast<std::size_t>(a)] = 0.5;
    small[static_cast<std::size_t>(a)] = 1.0e-3;
    const int upto = origin_shift_keeps_operators(half) ? grid[a] / 2 : grid[a];
    std::vector<std::pair<int, int>> fractions;  // numerator, denominator
    for (int i = 0; i < upto; ++i) fractions.emplace_back(i, grid[a]);
    if (!origin_shift_keeps_operators(small))
      for (int k = 0; k < (upto == grid[a] ? 12 : 6); ++k)
        if (k * grid[a] % 12 != 0) fractions.emplace_back(k, 12);
    std::stable_sort(fractions.begin(), fractions.end(), [](const auto& p, const auto& q) {
      return static_cast<long>(p.first) * q.second < static_cast<long>(q.first) * p.second;
    });
    for (const auto& [num, den] : fractions) values[static_cast<std::size_t>(a)].push_back(static_cast<float>(num) / static_cast<float>(den));
  }
  float smin = 1.0e24f;
  float x0 = 0, y0 = 0, z0 = 0;
  for (float x : values[0])
    for (float y : values[1])
      for (float z : values[2]) {
        if (!origin_shift_keeps_operators({x, y, z})) continue;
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
