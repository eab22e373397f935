// lumbrix_transforms: the one-dimensional transform of Lumbrix's grids, on
// lengths N = 4 P Q (P, Q at most 9), with twiddle factors read from the
// whole-degree sine table.
#pragma once
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The longest line the transform takes.
inline constexpr int max_line = 344;

// In place on xr, xi (N = 4 p q values each):
// X(n) = sum_k x(k) exp(-2 pi i k n / N), unscaled, every twiddle angle
// rounded to whole degrees (halves away from zero) and read from
// sctab.SINTAB (filled by fill_sintab). Exact to single precision when N
// divides 360. False (nothing changed) when p or q lies outside 1..9.
bool otrf(int p, int q, float* xr, float* xi);

}  // namespace lumbrix
