// lumbrix_centre: the centrosymmetric origin of a refined phase set.
#pragma once
#include <array>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Searches one eighth of the cell on the map grid (NX, NY, NZ) for the origin
// shift that brings the NLARGE strong phases of eref closest to 0 or 180
// degrees (the first shift in scan order among equal sums), applies it,
// rounds every strong phase to 0 or 180, and gives the deviation from a
// centrosymmetric set in degrees (0 when the strong E sum to zero).
void centre(float& cendev);

// The shift the last centre applied, in fractions of the cell.
inline std::array<float, 3> centre_shift{};

}  // namespace lumbrix
