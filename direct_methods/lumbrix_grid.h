// lumbrix_grid: the coefficient grid of Lumbrix's maps, the symmetry expansion
// of a reflection into it, and the two grid transforms between coefficients
// and map.
//
// The grid holds NX x NY x NZ complex values, i fastest, then j, then k; the
// real part is the map (or the real part of the coefficients), the imaginary
// part its companion. The coefficient of (h, k, l) sits at grid point
// (h + NX/2, k + NY/2, l + NZ/2), so index 0 is in the middle of the grid.
#pragma once
#include <complex>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

struct coef_grid {
  int NX = 0, NY = 0, NZ = 0;
  std::vector<std::complex<float>> c;  // NX*NY*NZ values

  std::size_t at(int i, int j, int k) const {
    return static_cast<std::size_t>(i) + static_cast<std::size_t>(NX) * (static_cast<std::size_t>(j) +
                                                                         static_cast<std::size_t>(NY) * k);
  }
  std::complex<float>& operator()(int i, int j, int k) { return c[at(i, j, k)]; }
  std::complex<float> operator()(int i, int j, int k) const { return c[at(i, j, k)]; }
};

// The largest grid axis: 4 P Q with P, Q at most 9.
inline constexpr int max_grid_axis = 324;

// A cleared grid of nx x ny x nz points. False (lumbrix_error raised, grid
// left empty) when an axis is not one of the 32 grid lengths of fprmt.
bool make_grid(coef_grid& g, int nx, int ny, int nz);

// The map grid of the cell: nint(edge / GRID) rounded by fprmt to 4 P Q for
// each of a, b, c. False (lumbrix_error raised) when an edge needs more than
// the largest grid.
bool map_grid(int& nx, int& ny, int& nz);

// An equivalent of the expansion: its index and its phase shift in whole
// degrees (-359..359).
struct equivalent {
  int h = 0, k = 0, l = 0;
  int shift = 0;
};

// The unique equivalents of (h, k, l) under the NSYM operators of sca, in
// operator order; an operator giving an index or its opposite already listed
// is skipped. The shift is mod(nint(360 tau), 360) with the sign of 360 tau.
int equivalents(int h, int k, int l, std::array<equivalent, max_operators>& list);

// Stores F at phase phi - s (whole degrees, from sctab) at the grid point of
// every equivalent of (h, k, l); the Friedel mates get nothing. With
// skip_outside, equivalents outside -NX/2 .. NX/2 - 1 (or k', l') are left out
// (without, the caller guarantees they fit). Returns the entries stored.
int expand_reflection(coef_grid& g, int h, int k, int l, float f, int phi, bool skip_outside);

// Coefficients to map: grid point (p, q, r) becomes the sum over the stored
// coefficients of c(h, k, l) exp(-2 pi i (h p/NX + k q/NY + l r/NZ)); the real
// part is half the Fourier synthesis of the Friedel-complete set.
void fftsc(coef_grid& g);

// Map to coefficients: the grid becomes sum over points of f(x)
// exp(-2 pi i h.x) at wrapped index h (h mod NX, ...). The structure factor of
// the map is A = DV R, B = -DV I with DV = 2/(NX NY NZ).
void ifftsc(coef_grid& g);

// The value at wrapped index (h, k, l) after ifftsc.
inline std::complex<float> wrapped(const coef_grid& g, int h, int k, int l) {
  const auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
  return g(wrap(h, g.NX), wrap(k, g.NY), wrap(l, g.NZ));
}

}  // namespace lumbrix
