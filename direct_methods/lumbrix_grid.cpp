// The coefficient grid and its transforms. Both transforms run through the
// library's three-dimensional FFT (numerics/fft_harm.h), whose positive-sign
// form is used on the conjugated grid so that no scale factor enters:
// sum x exp(-i ...) = conj(sum conj(x) exp(+i ...)).
#include "direct_methods/lumbrix_grid.h"

#include "base/memory_guard.h"
#include "direct_methods/lumbrix_geometry.h"
#include "numerics/fft_harm.h"

#include <complex>
#include <cstdlib>
#include <string>

namespace lumbrix {

namespace {

// One of the lengths the grid rounding gives.
bool grid_length(int n) {
  for (const grid_length_row& r : grid_length_rows)
    if (n == 4 * r.v) return true;
  return false;
}

// Unscaled transform with the negative exponent over the whole grid.
void negative_transform(coef_grid& g) {
  // Conjugating before and after turns the positive exponent of the library into a negative one
  // without bringing in a scale factor.
  for (auto& v : g.c) v = std::conj(v);
  int ierr = 0;
  hfft(grid_view_c(g.c.data(), g.NX, g.NY, g.NZ), 1, ierr);
  for (auto& v : g.c) v = std::conj(v);
}

}  // namespace

// The old contents go first, so a refused axis leaves the grid empty. Lengths are refused here,
// not rounded; map_grid gives lengths that pass.
bool make_grid(coef_grid& g, int nx, int ny, int nz) {
  g = coef_grid{};
  for (int n : {nx, ny, nz})
    if (!grid_length(n)) {
      set_error(lumbrix_error, lumbrix_error_message, " Grid axis of ", n,
                " points: not one of the map grid lengths 4 P Q from 4 to 324");
      return false;
    }
  g.NX = nx;
  g.NY = ny;
  g.NZ = nz;
  assign_or_throw(g.c, static_cast<std::size_t>(nx) * ny * nz, std::complex<float>(0.0f, 0.0f),
                  "the map grid (" + std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz) +
                      " points)");
  return true;
}

bool map_grid(int& nx, int& ny, int& nz) {
  int* axis[3] = {&nx, &ny, &nz};
  for (int d = 0; d < 3; ++d) {
    const float edge = cella.CELPAR[static_cast<std::size_t>(d)];
    // An edge of 10 A with GRID 0.25 asks for 40 points, which fprmt then moves to an allowed
    // length. The outputs are set axis by axis, so after a failure on b or c the earlier ones have
    // already changed.
    int n = nint(edge / srch.GRID), p = 0, q = 0;
    if (!fprmt(n, p, q)) {
      set_error(lumbrix_error, lumbrix_error_message, " Cell edge ", edge, " A with GRID ", srch.GRID,
                " needs more than the largest map grid of 324 points");
      return false;
    }
    *axis[d] = n;
  }
  return true;
}

int equivalents(int h, int k, int l, std::array<equivalent, max_operators>& list) {
  int count = 0;
  for (int n = 0; n < sca.NSYM; ++n) {
    const auto& r = sca.IROT[static_cast<std::size_t>(n)];
    const auto& t = sca.TRANS[static_cast<std::size_t>(n)];
    const float tau = static_cast<float>(h) * t[0] + static_cast<float>(k) * t[1] + static_cast<float>(l) * t[2];
    const int hp = h * r[0][0] + k * r[1][0] + l * r[2][0];
    const int kp = h * r[0][1] + k * r[1][1] + l * r[2][1];
    const int lp = h * r[0][2] + k * r[1][2] + l * r[2][2];
    bool seen = false;
    for (int e = 0; e < count && !seen; ++e) {
      const equivalent& q = list[static_cast<std::size_t>(e)];
      // An opposite index counts as seen because it is the Friedel mate, whose coefficient follows
      // from the one already listed.
      seen = (q.h == hp && q.k == kp && q.l == lp) || (q.h == -hp && q.k == -kp && q.l == -lp);
    }
    if (seen) continue;
    // The remainder keeps the sign: tau = 1.5 gives 180 and tau = -0.25 gives -90, so sctab is
    // asked for negative angles too.
    list[static_cast<std::size_t>(count++)] = equivalent{hp, kp, lp, nint(360.0f * tau) % 360};
  }
  return count;
}

int expand_reflection(coef_grid& g, int h, int k, int l, float f, int phi, bool skip_outside) {
  const float a = f * sctab.cos_deg(phi), b = f * sctab.sin_deg(phi);
  std::array<equivalent, max_operators> list{};
  const int count = equivalents(h, k, l, list);
  int stored = 0;
  for (int e = 0; e < count; ++e) {
    const equivalent& q = list[static_cast<std::size_t>(e)];
    // With NX = 40, h may run from -20 to 19, which the offset of 20 turns into grid points 0 to
    // 39.
    if (skip_outside && (q.h < -g.NX / 2 || q.h >= g.NX / 2 || q.k < -g.NY / 2 || q.k >= g.NY / 2 ||
                         q.l < -g.NZ / 2 || q.l >= g.NZ / 2))
      continue;
    const float cs = sctab.cos_deg(q.shift), sn = sctab.sin_deg(q.shift);
    // Product of F exp(i phi) and exp(-i shift). A phase of 90 with a shift of 180 gives (0, -F),
    // a phase of 270. The value is assigned, not added, so storing a reflection again does not
    // double it.
    g(q.h + g.NX / 2, q.k + g.NY / 2, q.l + g.NZ / 2) = {a * cs + b * sn, b * cs - a * sn};
    ++stored;
  }
  return stored;
}

// An offset of N/2 in the index multiplies the result at point p by exp(-i pi p), which is 1 for
// even and -1 for odd p. The inner loop therefore starts at p = 1 when q + r is even and at 0 when
// it is odd, and negates just the points with an odd sum.
void fftsc(coef_grid& g) {
  negative_transform(g);
  // The coefficients sit N/2 from the origin along each axis: (-1)^(p+q+r).
  for (int r = 0; r < g.NZ; ++r)
    for (int q = 0; q < g.NY; ++q)
      for (int p = ((q + r) & 1) ^ 1; p < g.NX; p += 2) g(p, q, r) = -g(p, q, r);
}

// A map starts at point 0, so no signs change here. The coefficients come out at wrapped indices,
// not centred as fftsc expects them, and are to be read through wrapped().
void ifftsc(coef_grid& g) { negative_transform(g); }

}  // namespace lumbrix
