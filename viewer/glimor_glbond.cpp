#include "viewer/glimor_glbond.h"

#include <algorithm>
#include <cmath>

#include "viewer/glimor_geometry.h"
#include "viewer/glimor_metrix.h"

namespace glimor_glbond {

namespace {

// The distances between lattice planes normal to a*, b*, c* (1 without a
// cell): a vector whose fractional component i is u has a length of at least
// |u| times spacing i, which rules out most translations before any distance
// is computed.
std::array<double, 3> plane_spacings() {
  if (!glimor_metrix::current_cell) return {1, 1, 1};
  const mat3f& m = glimor_metrix::current_cell->orth_matrix;
  std::array<double, 3> col[3];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) col[j][static_cast<std::size_t>(i)] = m(i + 1, j + 1);
  auto cross_norm = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
    return std::sqrt(x * x + y * y + z * z);
  };
  const double vol = std::fabs(col[0][0] * (col[1][1] * col[2][2] - col[1][2] * col[2][1]) -
                               col[1][0] * (col[0][1] * col[2][2] - col[0][2] * col[2][1]) +
                               col[2][0] * (col[0][1] * col[1][2] - col[0][2] * col[1][1]));
  return {vol / cross_norm(col[1], col[2]), vol / cross_norm(col[2], col[0]), vol / cross_norm(col[0], col[1])};
}

}  // namespace

void new_gl_bonds(std::span<const gl_atom> list1, std::span<const gl_atom> list2, float dmin, float dmax,
                  std::vector<gl_bond>& bonds, int by_symbol, const rgba* color) {
  bonds.clear();
  if (list1.empty() || list2.empty()) return;
  const bool same = by_symbol == 0 ? list1[0].label == list2[0].label.view() : list1[0].symbol == list2[0].symbol.view();
  const std::array<double, 3> spacing = plane_spacings();
  // The largest fractional component a kept vector may have on each axis,
  // with room for the rounding of the single-precision distance.
  std::array<double, 3> reach;
  for (int i = 0; i < 3; ++i) reach[static_cast<std::size_t>(i)] = (double(dmax) * 1.001 + 1e-4) / spacing[static_cast<std::size_t>(i)];
  std::array<std::vector<int>, 27> candidates;
  for (std::size_t i = 0; i < list1.size(); ++i) {
    const std::size_t nj = same ? i + 1 : list2.size();
    for (std::size_t j = 0; j < nj; ++j) {
      const gl_atom& a = list1[i];
      const gl_atom& b = list2[j];
      gl_bond rec;
      const vec3f dxf = a.xf - b.xf;
      const bool one_atom = glimor_geometry::vect_norm_3d(dxf) <= 0.01f;
      for (int ea = 0; ea < a.n_eq; ++ea) {
        const vec3f& pa = a.xf_eq[static_cast<std::size_t>(ea)];
        // One atom: only B's positions up to eA, and only those B has (two
        // atoms within 0.01 may differ in their count near a special position).
        const int m = one_atom ? std::min(ea + 1, b.n_eq) : b.n_eq;
        // The translations each eB can need, kept in eB order.
        for (auto& c : candidates) c.clear();
        for (int eb = 0; eb < m; ++eb) {
          const vec3f v0 = pa - b.xf_eq[static_cast<std::size_t>(eb)];
          unsigned allowed[3] = {0, 0, 0};
          for (int ax = 0; ax < 3; ++ax)
            for (int t = -1; t <= 1; ++t)
              if (std::fabs(double(v0[static_cast<std::size_t>(ax)]) - t) <= reach[static_cast<std::size_t>(ax)])
                allowed[ax] |= 1u << (t + 1);
          if (!allowed[0] || !allowed[1] || !allowed[2]) continue;
          for (int tx = 0; tx < 3; ++tx)
            if (allowed[0] >> tx & 1u)
              for (int ty = 0; ty < 3; ++ty)
                if (allowed[1] >> ty & 1u)
                  for (int tz = 0; tz < 3; ++tz)
                    if (allowed[2] >> tz & 1u) candidates[static_cast<std::size_t>(tx * 9 + ty * 3 + tz)].push_back(eb);
        }
        for (int t = 0; t < 27; ++t) {
          const vec3f tv{{float(t / 9 - 1), float(t / 3 % 3 - 1), float(t % 3 - 1)}};
          for (const int eb : candidates[static_cast<std::size_t>(t)]) {
            const vec3f& pb = b.xf_eq[static_cast<std::size_t>(eb)];
            const vec3f v = pa - pb - tv;
            const float d = glimor_geometry::vect_norm_3d(glimor_metrix::f2c_r(v));
            if (d <= dmax && d >= dmin && d > 0.01f) {
              const vec3f e = pb + tv;
              rec.xf.push_back({pa[0], pa[1], pa[2], e[0], e[1], e[2]});
            }
          }
        }
      }
      if (rec.xf.empty()) rec.xf.push_back({0, 0, 0, 0, 0, 0});
      if (color) {
        rec.color1 = rec.color2 = *color;
      } else {
        rec.color1 = a.color;
        rec.color2 = b.color;
      }
      bonds.push_back(std::move(rec));
    }
  }
}

}  // namespace glimor_glbond
