// lumbrix_connec: moves the peaks of a solution to symmetry-equivalent
// positions next to earlier peaks, so that bonded peaks come out as connected
// fragments in the peak file, the listing and the scene file.
#pragma once
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Squared length in the metric of cella.CELPAR of a difference in fractional
// coordinates: a2 dx2 + b2 dy2 + c2 dz2 + 2ab cos(gamma) dx dy + 2ac cos(beta)
// dx dz + 2bc cos(alpha) dy dz.
float cell_distance2(float dx, float dy, float dz);

// For each peak i in list order and each peak j from i - 1 (1 for the first)
// to NAT: every image c + s (R p_j + t) of p_j, moved by whole cells of -2..2
// along each axis, that lies within SEPMAX of peak i becomes the position of
// peak j (the last such image of an operator wins; the next operator starts
// from where peak j then is). The positions are not brought back into the
// cell.
void connec();

}  // namespace lumbrix
