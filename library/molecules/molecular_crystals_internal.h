// Helpers shared by the sources of molecular_crystals.
#pragma once
#include <utility>
#include <vector>

#include "base/error_state.h"
#include "molecules/molecular_crystals.h"

namespace molecular_crystals_detail {

// Raises the module error with the message made of the parts.
template <class... Parts>
void molec_fail(const Parts&... parts) {
  set_error(molec_error, molec_error_text, parts...);
}

// The 17 per-atom arrays resized to n atoms (N_Atoms = n): entries kept up
// to n, new ones as init_molecule makes them.
void resize_atoms(molecule& m, int n);

// Puts the atom of old position order[i - 1] at position i, in all 17 per-atom
// arrays; order is a permutation of 1..N_Atoms. Conn and INb keep their values.
void permute_atoms(molecule& m, const std::vector<int>& order);

// The bonded pairs (i < j, positions from 1) of a molecule with the window
// dmin <= d <= dmax, H-H pairs left out: what the connectivity search uses.
std::vector<std::pair<int, int>> bonded_pairs(const molecule& m, float dmin, float dmax);

// A unit vector perpendicular to the unit vector x: the coordinate axis least
// along x, with its part along x taken off.
vec3f fixed_perpendicular(const vec3f& x);

}  // namespace molecular_crystals_detail
