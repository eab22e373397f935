// lumbrix_entorn: the environment of each peak of a solution in the listing:
// the neighbours within the bond limits, their distances, positions and the
// symmetry that makes them, and optionally the angles between neighbours.
#pragma once
#include <array>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// One neighbour of a central peak.
struct neighbour {
  int j = 0;                     // peak number, 1-based
  std::array<float, 3> d{};      // difference from the central peak (fractional)
  float dist = 0;                // its length (A)
  int code = 0;                  // operator number, negative with the sign -1
  std::array<float, 3> t{};      // whole-cell translation added to s (R p_j + t)
};

// The neighbours of peak n (1-based) with SEPMIN < d < SEPMAX, first found
// first (peaks, then signs, lattice points and operators, then cell shifts),
// the same position reached twice (within 0.1 A per axis) once, at most 50.
std::vector<neighbour> peak_neighbours(int n);

// With IDIST not 0: sets ILAST to NAT when it is 0 or beyond NAT and lists the
// environment of the peaks IFIRST .. ILAST (and with IANG = 1 the angles at
// each of them) on the listing.
void entorn();

}  // namespace lumbrix
