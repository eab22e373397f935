// Cell geometry, lattice points, epsilon factor, multiplicity, scattering
// factors and grid lengths of Lumbrix.
#include "direct_methods/lumbrix_geometry.h"

#include <cmath>

namespace lumbrix {

// Supplies the cell and symmetry quantities that the normalisation and the map grid are built on:
// the inverse metric and volume, lattice points, reflection weights, scattering factors and
// allowed grid lengths. The routines work on shared state, so the cell parameters, lattice type
// and operators must be set before a call. Bad lattice types and grid sizes come back as false
// with the error state set; the other routines check nothing and rely on valid input.
void recip(std::array<float, 6>& g) {
  const auto& p = cella.CELPAR;
  const float a = p[0], b = p[1], c = p[2];
  const float g12 = a * b * std::cos(p[5] * deg_to_rad);
  const float g13 = a * c * std::cos(p[4] * deg_to_rad);
  const float g23 = b * c * std::cos(p[3] * deg_to_rad);
  const float a2 = a * a, b2 = b * b, c2 = c * c;
  // Determinant of the metric, the square of the volume. It must be positive, so the three angles
  // have to form a real cell. Edges 5, 10 and 20 at right angles give 1000000, hence g[0] = 0.04
  // and a volume of 1000.
  const float d = a2 * (b2 * c2 - g23 * g23) - g12 * (g12 * c2 - g23 * g13) + g13 * (g12 * g23 - b2 * g13);
  g[0] = (b2 * c2 - g23 * g23) / d;
  g[1] = (a2 * c2 - g13 * g13) / d;
  g[2] = (a2 * b2 - g12 * g12) / d;
  g[3] = (g13 * g23 - c2 * g12) / d;
  g[4] = (g12 * g23 - b2 * g13) / d;
  g[5] = (g12 * g13 - a2 * g23) / d;
  cella.VOL = std::sqrt(d);
}

bool cell() {
  static const int counts[7] = {1, 2, 2, 2, 4, 2, 3};
  static const float points[7][4][3] = {
      {{0, 0, 0}},
      {{0, 0, 0}, {0, 0.5f, 0.5f}},
      {{0, 0, 0}, {0.5f, 0, 0.5f}},
      {{0, 0, 0}, {0.5f, 0.5f, 0}},
      {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}},
      {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
      {{0, 0, 0}, {0.666667f, 0.333333f, 0.333333f}, {0.333333f, 0.666667f, 0.666667f}}};
  // The sign must be off before the call, since a negative type fails here.
  const int t = xarxa.LATT;
  if (t < 1 || t > 7) {
    set_error(lumbrix_error, lumbrix_error_message, "Lattice type LATT must be 1 to 7 (or -1 to -7), not ", t);
    return false;
  }
  xarxa.NLAT = counts[t - 1];
  // Cleared so that no points of an earlier type with more of them remain.
  xarxa.TLAT = {};
  for (int k = 0; k < xarxa.NLAT; ++k)
    for (int i = 0; i < 3; ++i) xarxa.TLAT[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = points[t - 1][k][i];
  return true;
}

// For a twofold axis along b and icent 2, (h, 0, l) gets 2: the identity keeps it and the axis
// turns it into its opposite.
float epslon(int icent, int n, int h, int k, int l) {
  int eps = 0;
  for (int s = 0; s < n; ++s) {
    const auto m = apply_rotation(s, h, k, l);
    if (m[0] == h && m[1] == k && m[2] == l) ++eps;
    if (icent == 2 && m[0] == -h && m[1] == -k && m[2] == -l) ++eps;
  }
  return static_cast<float>(eps);
}

// With a twofold axis along b, (1, 2, 3) gives 2 images, but (1, 0, 3) gives 1, because its image
// is its own opposite.
int amult(int h, int k, int l) {
  std::array<std::array<int, 3>, max_operators> seen{};
  int m = 0;
  for (int s = 0; s < sca.NSYM; ++s) {
    const auto t = apply_rotation(s, h, k, l);
    bool found = false;
    for (int j = 0; j < m && !found; ++j) {
      const auto& u = seen[static_cast<std::size_t>(j)];
      found = (u[0] == t[0] && u[1] == t[1] && u[2] == t[2]) || (u[0] == -t[0] && u[1] == -t[1] && u[2] == -t[2]);
    }
    if (!found) seen[static_cast<std::size_t>(m++)] = t;
  }
  return m;
}

void fform(int n, float s2, int option, const int* z, float* f) {
  for (int j = 0; j < n; ++j) {
    const auto& r = form_factor_rows[static_cast<std::size_t>(form_factor_row_of_z[static_cast<std::size_t>(z[j] - 1)] - 1)];
    const float f0 = r.a1 * std::exp(-r.b1 * s2) + r.a2 * std::exp(-r.b2 * s2) + r.c;
    const float zj = static_cast<float>(z[j]);
    // Dividing by the sum of the coefficients makes f equal to the atomic number at s2 = 0.
    f[j] = zj * f0 / (r.a1 + r.a2 + r.c);
    // Divides by s2, so option 1 must not be used at s2 = 0.
    if (option == 1) f[j] = 0.023934f * (zj - f[j]) / s2;
  }
}

bool fprmt(int& n, int& p, int& q) {
  const int i = nint(static_cast<float>(n) / 4.0f);
  if (i < 1 || i > 86) {
    set_error(lumbrix_error, lumbrix_error_message, "Grid of ", n,
              " points along an axis is outside the transform lengths (4 to 324)");
    return false;
  }
  // The row number need not equal v: n = 344 reaches row 86, although no length exceeds 324.
  const auto& r = grid_length_rows[static_cast<std::size_t>(i - 1)];
  n = 4 * r.v;
  p = r.p;
  q = r.q;
  return true;
}

}  // namespace lumbrix
