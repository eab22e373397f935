// lumbrix_centre: the centrosymmetric origin of a refined phase set.
#pragma once
#include <array>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Searches the map grid (NX, NY, NZ) for the origin shift that brings the
// NLARGE strong phases of eref closest to 0 or 180 degrees (the first shift in
// scan order among equal sums, x outermost, z innermost), applies it,
// rounds every strong phase to 0 or 180, and gives the deviation from a
// centrosymmetric set in degrees (0 when the strong E sum to zero).
// Only shifts that keep the stored operators in place are tried (see
// origin_shift_keeps_operators); along an axis where half a cell is such a
// shift, the first half of the axis is scanned, else all of it; along an axis
// where the shifts are discrete, the twelfths of the cell that miss the grid
// are tried too, in order of value. With no operators (or P1) this is the
// eighth of the cell on the grid.
void centre(float& cendev);

// Whether moving the origin by d (fractions of the cell) keeps every stored
// operator of sca: (R - I) d is a lattice vector (an integer vector plus one
// of the NLAT lattice points).
bool origin_shift_keeps_operators(const std::array<double, 3>& d);

// The shift the last centre applied, in fractions of the cell.
inline std::array<float, 3> centre_shift{};

}  // namespace lumbrix
