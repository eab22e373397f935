// lumbrix_search: the peak search of a Fourier map. The highest local maxima
// of the map in FOU.TMP are ranked by height class, placed by a parabola
// through their neighbours along each axis, and merged over the symmetry of
// the cell: the unique peaks go to the peak list posi.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "direct_methods/lumbrix_map.h"
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Two positions are equivalent when some operator (R, t), lattice point c and
// sign s (-1 only in a centrosymmetric group) bring q within tol of p on every
// axis, modulo whole cells: |frac(p - s (R q + t) - c)| < tol or > 1 - tol.
// The tolerance is a box, PEQ divided by each cell edge.
bool peaks_equivalent(const std::array<float, 3>& p, const std::array<float, 3>& q, const std::array<float, 3>& tol);

// The number of operator, lattice point and sign combinations (the identity
// among them) that bring p onto itself within tol: the multiplicity m of the
// site, 1 in a general position.
int peak_multiplicity(const std::array<float, 3>& p, const std::array<float, 3>& tol);

// What search leaves for the tests: the candidate maxima in rank order
// (height 1000 rho / ROMAX and position), before the merging.
struct peak_candidate {
  float h = 0;
  std::array<float, 3> x{};
};
inline std::vector<peak_candidate> search_candidates;

// Searches the map of fou_path (FOU.TMP as fft3d writes it, for the grid
// srch.NX, NY, NZ, with the map's ROMAX, ROAVE and ROSIG in srch): keeps the
// highest min(trunc(EXFAC NCELL), number of maxima above ROSIG) local maxima
// (NFOUND), merges the equivalent ones and fills posi with the unique peaks:
// type IHEAVY, position in [0, 1), occupancy 1/m and height relative to the
// first peak. The file stays. False (lumbrix_error raised, posi emptied) when
// the map file cannot be read or EXFAC NCELL exceeds the 3000 peaks of posi.
bool search(int IHEAVY, int& NFOUND, const std::string& fou_path = fou_file);

}  // namespace lumbrix
