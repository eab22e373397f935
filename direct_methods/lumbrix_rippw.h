// lumbrix_rippw: the peak-model cycle of the powder phase refinement. The
// highest peaks of the product map, completed on request by bridging atoms
// between framework peaks, become a point-atom model whose structure factors
// replace the back-transform of the map.
#pragma once
#include <vector>

#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The point-atom model: fractional coordinates and heights (the weights) of
// the atoms; the first nmax are map peaks, the rest bridging atoms.
struct peak_model {
  std::vector<float> XPK, YPK, ZPK, HPK;
  int nmax = 0;
  int npk() const { return static_cast<int>(HPK.size()); }
};

// Statistics of the map in the real parts of g (ROMAX, ROAVE, ROSIG of srch)
// and its peaks: a point at least ROSIG and at least each of its 26
// neighbours (the grid is periodic). At most NCELL peaks are kept, by height
// class (a thousandth of ROMAX - ROAVE), highest first, within a class in scan
// order (z outermost, x innermost); each is placed by a parabola through its
// neighbours along each axis (no shift where the curvature is 0) and reduced
// into 0..1.
peak_model rippw_peaks(const coef_grid& g);

// Framework completion: for every pair of the peaks IPRIM..L (L = IDARR, or
// every peak when IDARR is -1, never beyond the peaks), the first lattice
// shift (-1, 0, 1 in x, then y, then z) that puts them strictly between
// BNDMIN and BNDMAX apart adds an atom at their midpoint with height HBRID
// times the mean height of the framework peaks. Stops when the model reaches
// 4 NCELL atoms; an empty framework range adds nothing.
void rippw_bridges(peak_model& m);

// Clears g and stores A + iB of the model at the wrapped grid point of each of
// the reflections 1..nlwo of eref: A = sum w cos t, B = sum w sin t,
// t = 360 h.x in whole degrees from the sine table. The caller reads the
// structure factor as DV (A, -B), as after a back-transform.
void rippw_factors(coef_grid& g, const peak_model& m, int nlwo);

// The whole step on the product map in the real parts of g: peaks, bridges
// when IZEO is 1, structure factors of reflections 1..nlwo.
void rippw(coef_grid& g, int nlwo);

}  // namespace lumbrix
