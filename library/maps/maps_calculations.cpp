// maps_calculations: the map's statistics, the extended map and sections.
#include "maps/maps_calculations.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float node_tolerance = 1.0E-4f;

// The two nodes and the fraction of one point along an axis.
struct axis_node {
  int lower = 1, upper = 1;
  float t = 0.0f;
};

// The grid may be smaller than the storage of rho but not larger, and needs at least one point per
// axis.
bool grid_fits(density_grid rho, const std::array<int, 3>& grid) {
  return grid[0] >= 1 && grid[1] >= 1 && grid[2] >= 1 && grid[0] <= rho.nx && grid[1] <= rho.ny && grid[2] <= rho.nz;
}

// Node index mod (n + 1), 0 taken as 1: node n + 1 is node 1.
int periodic_node(int m, int n) {
  // With n = 10, node 10 stays 10, while node 11 leaves remainder 0 and becomes 1.
  const int r = m % (n + 1);
  return r == 0 ? 1 : r;
}

// Point i = 1..n + 1 of one axis of the resampled box: its nodes and fraction.
axis_node box_node(float start, float end, int n, int i) {
  const float fn = static_cast<float>(n);
  const float step = std::fabs(end - start) / fn;
  float x = start + step * static_cast<float>(i - 1);
  // Values close to 0 or 1 are snapped before the shifts below, so that rounding just past a
  // border does not move a point to the other end of the cell.
  if (std::fabs(x) <= node_tolerance) {
    x = 0.0f;
  } else if (std::fabs(x - 1.0f) <= node_tolerance) {
    x = 1.0f;
  } else {
    if (x < 0.0f) x += 1.0f;
    if (x > 1.0f) x -= 1.0f;
  }
  axis_node a;
  int m = 0;
  for (int c = 1; c <= n; ++c) {
    const float lo = static_cast<float>(c - 1) / fn, hi = static_cast<float>(c) / fn;
    // A point on a node may match as the upper end of one interval or the lower end of the next.
    // For x = 0.3 and n = 10 that means t near 1 in interval 3 or t near 0 in interval 4, and both
    // pick node 4.
    if (std::fabs(lo - x) <= node_tolerance || (lo < x && x <= hi)) {
      m = c;
      break;
    }
  }
  if (m == 0) {
    // With both nodes equal the two weights fall on the same value and add up to 1, whatever t is.
    a.lower = a.upper = 1;
  } else {
    a.lower = periodic_node(m, n);
    a.upper = periodic_node(m + 1, n);
  }
  // Converts the distance from the lower node into grid steps. At x = 1 with n = 10 the nodes are
  // 10 and 1 and t is 1, so node 1 supplies the value.
  a.t = fn * (x - static_cast<float>(a.lower - 1) / fn);
  if (std::fabs(a.t) <= node_tolerance) a.t = 0.0f;
  return a;
}

// A section coordinate, already in [0, 1), on an axis of n points.
axis_node section_node(float c, int n) {
  const float d = 1.0f / static_cast<float>(n);
  int m = n;  // the last interval holds what rounding leaves above every node
  for (int q = 1; q <= n; ++q) {
    const float lo = d * static_cast<float>(q - 1), hi = lo + d;
    if (std::fabs(lo - c) <= node_tolerance || (lo < c && c <= hi)) {
      m = q;
      break;
    }
  }
  const float lo = d * static_cast<float>(m - 1), hi = lo + d;
  axis_node a;
  a.lower = m;
  // The last interval closes the period, with node 1 as its upper end.
  a.upper = m + 1 == n + 1 ? 1 : m + 1;
  a.t = (c - lo) / (hi - lo);
  return a;
}

float reduce_cell(float c) {
  // The shift makes truncation act as rounding down for negative input: -0.25 becomes 9.75 and
  // then 0.75. It holds for c of -10 or more; below that the result can be negative.
  const float t = c + 10.0f;
  return t - std::trunc(t);
}

}  // namespace

void statistic_map(density_grid rho, float& maximum, float& minimum, float& average, float& sigma) {
  init_err_maps();
  const std::size_t n = rho.size();
  // An empty map would lead to a division by zero. The error is set and the four results keep
  // their former values.
  if (n == 0) {
    set_error(err_maps, err_maps_message, "Some dimension on Rho is zero");
    return;
  }
  float hi = -3.4028235E38f, lo = 3.4028235E38f;
  double s1 = 0.0;
  for (std::size_t q = 0; q < n; ++q) {
    hi = std::max(hi, rho.p[q]);
    lo = std::min(lo, rho.p[q]);
    s1 += rho.p[q];
  }
  const double mean = s1 / static_cast<double>(n);
  // The population variance from the deviations about the mean: as exact as
  // the double sums allow, and 0 for a constant map.
  double s2 = 0.0;
  // A second pass is needed because the mean must be known first. The values 1 and 3 give mean 2,
  // variance 1 and sigma 1, dividing by n and not by n - 1.
  for (std::size_t q = 0; q < n; ++q) {
    const double d = rho.p[q] - mean;
    s2 += d * d;
  }
  const double variance = s2 / static_cast<double>(n);
  maximum = hi;
  minimum = lo;
  average = static_cast<float>(mean);
  sigma = static_cast<float>(std::sqrt(std::max(variance, 0.0)));
}

void load_extendedmap(density_grid rho, const std::array<int, 3>& grid, const std::array<float, 6>& limits,
                      grid_view<float> extended) {
  if (!grid_fits(rho, grid)) return;
  const int nx = grid[0], ny = grid[1], nz = grid[2];
  // The output holds one node more per axis than the grid, for the closing border. A view that is
  // too small is left unchanged.
  if (extended.nx < nx + 1 || extended.ny < ny + 1 || extended.nz < nz + 1) return;
  // One shift each way brings [-1, 2] into the cell; the points run from each
  // start upwards over |end - start|, so the last must stay within it too.
  for (float c : limits)
    if (!(c >= -1.0f && c <= 2.0f)) return;
  // Reversed limits also run upwards from the first value: 1.5 and 0.5 would reach 2.5, so they
  // are refused.
  for (std::size_t a = 0; a < 3; ++a)
    if (limits[2 * a] + std::fabs(limits[2 * a + 1] - limits[2 * a]) > 2.0f + node_tolerance) return;

  bool whole = true;
  for (std::size_t a = 0; a < 3; ++a)
    if (!(std::fabs(limits[2 * a]) <= node_tolerance && std::fabs(limits[2 * a + 1] - 1.0f) <= node_tolerance))
      whole = false;
  // For the whole cell the points fall on grid nodes, so values are copied without interpolation
  // and the extra border node repeats node 1.
  if (whole) {
    for (int k = 1; k <= nz + 1; ++k)
      for (int j = 1; j <= ny + 1; ++j)
        for (int i = 1; i <= nx + 1; ++i)
          extended(i, j, k) = rho(periodic_node(i, nx), periodic_node(j, ny), periodic_node(k, nz));
    return;
  }

  // Nodes and fractions once per axis point.
  std::vector<axis_node> ax(static_cast<std::size_t>(nx + 1)), ay(static_cast<std::size_t>(ny + 1)),
      az(static_cast<std::size_t>(nz + 1));
  for (int i = 1; i <= nx + 1; ++i) ax[static_cast<std::size_t>(i - 1)] = box_node(limits[0], limits[1], nx, i);
  for (int j = 1; j <= ny + 1; ++j) ay[static_cast<std::size_t>(j - 1)] = box_node(limits[2], limits[3], ny, j);
  for (int k = 1; k <= nz + 1; ++k) az[static_cast<std::size_t>(k - 1)] = box_node(limits[4], limits[5], nz, k);

  for (int k = 1; k <= nz + 1; ++k) {
    const axis_node& z = az[static_cast<std::size_t>(k - 1)];
    for (int j = 1; j <= ny + 1; ++j) {
      const axis_node& y = ay[static_cast<std::size_t>(j - 1)];
      for (int i = 1; i <= nx + 1; ++i) {
        const axis_node& x = ax[static_cast<std::size_t>(i - 1)];
        // The two weights of an axis add up to 1, so the eight products do too and a constant map
        // stays constant. With fractions 0.25, 0.5 and 0, the lowest corner weighs 0.75 * 0.5 * 1
        // = 0.375.
        const float wx[2] = {1.0f - x.t, x.t}, wy[2] = {1.0f - y.t, y.t}, wz[2] = {1.0f - z.t, z.t};
        const int ix[2] = {x.lower, x.upper}, iy[2] = {y.lower, y.upper}, iz[2] = {z.lower, z.upper};
        float v = 0.0f;
        for (int c = 0; c < 2; ++c)
          for (int b = 0; b < 2; ++b)
            for (int a = 0; a < 2; ++a) v += rho(ix[a], iy[b], iz[c]) * wx[a] * wy[b] * wz[c];
        extended(i, j, k) = v;
      }
    }
  }
}

void load_section(density_grid rho, const std::array<int, 3>& grid, int plane, int section_index,
                  const std::array<float, 4>& limits, const std::array<int, 2>& points, mat_view<float> section) {
  const int na = points[0], nb = points[1];
  // At least two points are needed each way, because the spacing below divides by the count less
  // one.
  if (na < 2 || nb < 2 || section_index < 0 || !grid_fits(rho, grid)) return;
  if (section.rows < na || section.cols < nb) return;
  // Clears the whole view, including any part beyond na by nb. Calls refused above leave it
  // untouched.
  for (int j = 1; j <= section.cols; ++j)
    for (int i = 1; i <= section.rows; ++i) section(i, j) = 0.0f;

  int n_a = 0, n_b = 0, n_perp = 0;
  // The axes follow in cyclic order: x and y, y and z, z and x, with the remaining axis
  // perpendicular. The lambda below must keep the same order.
  switch (plane) {
    case 1: n_a = grid[0], n_b = grid[1], n_perp = grid[2]; break;
    case 2: n_a = grid[1], n_b = grid[2], n_perp = grid[0]; break;
    case 3: n_a = grid[2], n_b = grid[0], n_perp = grid[1]; break;
    default: return;  // no axes: the section stays zero
  }
  // Index 0 and index n_perp + 1 both select plane 1.
  const int p = periodic_node(section_index, n_perp);
  auto value = [&](int ia, int ib) {
    switch (plane) {
      case 1: return rho(ia, ib, p);
      case 2: return rho(p, ia, ib);
      default: return rho(ib, p, ia);
    }
  };

  std::vector<axis_node> along_a(static_cast<std::size_t>(na)), along_b(static_cast<std::size_t>(nb));
  for (int i = 1; i <= na; ++i) {
    // The limits hold both starts first and then both ends, not pairs per axis. From 0 to 1 in 5
    // points the spacing is 0.25, and the last point, 1, is reduced to 0 and so repeats the first.
    const float a = limits[0] + (limits[2] - limits[0]) * static_cast<float>(i - 1) / static_cast<float>(na - 1);
    along_a[static_cast<std::size_t>(i - 1)] = section_node(reduce_cell(a), n_a);
  }
  for (int j = 1; j <= nb; ++j) {
    const float b = limits[1] + (limits[3] - limits[1]) * static_cast<float>(j - 1) / static_cast<float>(nb - 1);
    along_b[static_cast<std::size_t>(j - 1)] = section_node(reduce_cell(b), n_b);
  }
  for (int i = 1; i <= na; ++i) {
    const axis_node& a = along_a[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= nb; ++j) {
      const axis_node& b = along_b[static_cast<std::size_t>(j - 1)];
      const float f00 = value(a.lower, b.lower), f10 = value(a.upper, b.lower);
      const float f01 = value(a.lower, b.upper), f11 = value(a.upper, b.upper);
      // Bilinear interpolation: with both fractions 0 it gives f00, and with both 1 the other
      // terms cancel and leave f11.
      section(i, j) += f00 + (f10 - f00) * a.t + (f01 - f00) * b.t + (f00 - f10 - f01 + f11) * a.t * b.t;
    }
  }
}
