// lumbrix_geometry: Lumbrix's small shared routines: the reciprocal metric
// and the cell volume, the lattice points of a lattice type, the epsilon
// factor and the multiplicity of a reflection, the scattering factors of the
// cell's atom types, the rounding of a grid size to a transform length, and
// the index rule of the operators.
#pragma once
#include <array>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// One row of the scattering-factor table: a1 exp(-b1 s2) + a2 exp(-b2 s2) + c.
struct form_factor_row {
  float a1, b1, a2, b2, c;
};
// One row of the grid rounding: the length 4 v, v = P x Q.
struct grid_length_row {
  int v, p, q;
};
extern const std::array<form_factor_row, 52> form_factor_rows;
extern const std::array<int, 92> form_factor_row_of_z;  // row 1..52 of Z = 1..92
extern const std::array<grid_length_row, 86> grid_length_rows;

// pi / 180 as the program forms it.
inline const float deg_to_rad = 3.1415927f * 0.0055555557f;

// The six elements 11, 22, 33, 12, 13, 23 of the inverse metric of
// cella.CELPAR into g; sets cella.VOL.
void recip(std::array<float, 6>& g);

// (sin(theta)/lambda)^2 of h, k, l with the reciprocal metric g.
inline float stl2(const std::array<float, 6>& g, int h, int k, int l) {
  return 0.25f * (static_cast<float>(h * h) * g[0] + static_cast<float>(k * k) * g[1] +
                  static_cast<float>(l * l) * g[2]) +
         0.5f * (static_cast<float>(h * k) * g[3] + static_cast<float>(h * l) * g[4] +
                 static_cast<float>(k * l) * g[5]);
}
inline float stl2(int h, int k, int l) { return stl2(sca.GSTAR, h, k, l); }

// The indices of h, k, l under operator n (0-based): the index row vector
// times the rotation.
inline std::array<int, 3> apply_rotation(int n, int h, int k, int l) {
  const auto& r = sca.IROT[static_cast<std::size_t>(n)];
  return {h * r[0][0] + k * r[1][0] + l * r[2][0], h * r[0][1] + k * r[1][1] + l * r[2][1],
          h * r[0][2] + k * r[1][2] + l * r[2][2]};
}

// NLAT and TLAT of xarxa.LATT; false (with the error state) outside 1..7.
bool cell();

// The epsilon factor of h, k, l: the operators 1..n whose rotation maps the
// indices onto themselves, and, when icent is 2 (the inversion is implied),
// those that map them onto their negatives.
float epslon(int icent, int n, int h, int k, int l);

// Number of distinct images of h, k, l under the operators, a triple and its
// negative counting as one.
int amult(int h, int k, int l);

// Scattering factors at s2 of n atom types with atomic numbers z into f;
// option 1 gives electron scattering factors. Atomic numbers must lie in 1..92.
void fform(int n, float s2, int option, const int* z, float* f);

// Rounds n to the nearest allowed transform length 4 P Q and gives P and Q;
// false (n unchanged) when NINT(n / 4) lies outside 1..86.
bool fprmt(int& n, int& p, int& q);

}  // namespace lumbrix
