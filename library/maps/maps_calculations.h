// maps_calculations: calculations on density maps held in the caller's arrays:
// the symmetry-independent peaks of a map with their positions refined below
// the grid step, the map's statistics, its periodic extension or trilinear
// resampling over a box, and bilinear sections parallel to a cell face.
//
// A density grid rho(nx, ny, nz) covers one unit cell, the first index
// fastest; index i (from 1) stands for the fractional coordinate (i - 1)/nx,
// and the map is periodic (index 0 is nx, index nx + 1 is 1), likewise along
// y and z. A peak table has one column per peak: rows 1-3 the fractional x, y,
// z of the peak's image in the asymmetric unit (each in [0, 1)), row 4 the
// density at the grid point where it was found; further rows are the caller's.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <optional>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<150>: the message
#include "base/small_matrix.h"  // vec3f
#include "base/views.h"         // mat_view: peak tables and sections
#include "symmetry/crystallographic_symmetry.h"  // space_group, applyso
#include "text/crystal_types.h"                  // crystal_cell

// ==== GRIDS ====

// A three-dimensional column-major view, 1-based as every view of the library.
template <class T>
struct grid_view {
  T* p = nullptr;
  int nx = 0, ny = 0, nz = 0;

  constexpr grid_view() = default;
  constexpr grid_view(T* data, int n1, int n2, int n3) : p(data), nx(n1), ny(n2), nz(n3) {}
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  constexpr grid_view(const grid_view<U>& o) : p(o.p), nx(o.nx), ny(o.ny), nz(o.nz) {}  // NOLINT: to const

  constexpr std::size_t size() const {
    return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
  }
  constexpr T& operator()(int i, int j, int k) const {
    assert(i >= 1 && i <= nx && j >= 1 && j <= ny && k >= 1 && k <= nz);
    return p[static_cast<std::size_t>(i - 1) +
             static_cast<std::size_t>(nx) * (static_cast<std::size_t>(j - 1) +
                                             static_cast<std::size_t>(ny) * static_cast<std::size_t>(k - 1))];
  }
};

using density_grid = grid_view<const float>;  // the map, read only
using peak_table = mat_view<float>;           // rows x, y, z, density (and the caller's), one column per peak

// ==== ERROR STATE ====
// Set only by statistic_map; cleared on entry by search_peaks and statistic_map.

inline thread_local bool err_maps = false;
inline thread_local text<150> err_maps_message;

void init_err_maps();

// ==== PEAK SEARCH ====

// Finds up to npeaks (in: wanted; out: found) symmetry-independent maxima of
// rho inside the asymmetric unit of the group, highest first in bands of one
// hundredth of the largest absolute density, and writes them into columns
// 1..npeaks of the table, which is zeroed first. With abs_switch non-zero the
// search runs on |rho|, so that holes are listed too (row 4 keeps the sign).
// The search stops when the table's columns are full; a table of fewer than
// four rows, a request below 1 or a map of zeros gives no peaks.
void search_peaks(density_grid rho, const space_group& g, const crystal_cell& cell, int& npeaks, peak_table table,
                  std::optional<int> abs_switch = std::nullopt);

// The refined fractional position of the local maximum at grid point (i, j, k)
// of the scaled grid: the stationary point of a quadratic fitted by least
// squares to the logarithms of the 19 values around it (exact for a Gaussian).
// An offset beyond one grid step, or a singular fit, gives the grid point.
vec3f peak_position(grid_view<const int> m, int i, int j, int k);

// Appends the asymmetric-unit image of peak (x, y, z, density) to the table
// as column count + 1, unless some listed peak has a symmetry image within
// 0.25 A of it (nearest lattice image); then nothing changes. A full table
// (count equal to its columns) takes no more peaks.
void peak_list(const std::array<float, 4>& peak, const space_group& g, const crystal_cell& cell, int& count,
               peak_table table);

// ==== STATISTICS ====

// Largest, smallest and mean value of rho and its population standard
// deviation. An empty grid raises "Some dimension on Rho is zero" and leaves
// the four results as they were.
void statistic_map(density_grid rho, float& maximum, float& minimum, float& average, float& sigma);

// ==== EXTENDED MAPS AND SECTIONS ====

// The map on grid (nx, ny, nz) with one more point per axis. Limits (x start,
// x end, y start, y end, z start, z end) of 0 and 1 copy rho and repeat its
// first plane at the far end of each axis; other limits resample trilinearly
// n + 1 points from each start upwards with step |end - start|/n. Refused,
// leaving extended as it was: limits outside [-1, 2] or points beyond 2
// (falling limits run upwards from the start), a grid larger than rho
// or below 1 point, an extended array smaller than nx + 1, ny + 1, nz + 1.
void load_extendedmap(density_grid rho, const std::array<int, 3>& grid, const std::array<float, 6>& limits,
                      grid_view<float> extended);

// The section of rho perpendicular to z (plane 1), x (2) or y (3) at grid
// plane section_index (0 and n + 1 are plane 1), resampled bilinearly on
// na x nb points from (a start, b start) to (a end, b end) along the section's
// axes (x, y), (y, z) or (z, x). The section is zeroed first; another plane
// code leaves it zero. Refused, leaving section as it was: na or nb below 2, a
// negative section_index, a grid larger than rho or below 1 point, a section
// array smaller than na x nb.
void load_section(density_grid rho, const std::array<int, 3>& grid, int plane, int section_index,
                  const std::array<float, 4>& limits, const std::array<int, 2>& points, mat_view<float> section);
