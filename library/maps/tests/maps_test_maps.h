// Small maps for the tests: periodic Gaussians on a grid.
#pragma once
#include <array>
#include <cmath>
#include <vector>

#include "maps/maps_calculations.h"

struct test_map {
  int nx, ny, nz;
  std::vector<float> v;
  test_map(int x, int y, int z) : nx(x), ny(y), nz(z), v(static_cast<std::size_t>(x) * y * z, 0.0f) {}
  float& operator()(int i, int j, int k) { return grid_view<float>(v.data(), nx, ny, nz)(i, j, k); }
  float operator()(int i, int j, int k) const { return grid().operator()(i, j, k); }
  density_grid grid() const { return density_grid(v.data(), nx, ny, nz); }

  // Adds height * exp(-d^2 / (2 w^2)) per axis, d the periodic distance in
  // grid steps from the centre (given in grid steps from index 1).
  void add_gaussian(const std::array<double, 3>& centre, double height, const std::array<double, 3>& width) {
    const int n[3] = {nx, ny, nz};
    for (int k = 1; k <= nz; ++k)
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i) {
          const int at[3] = {i - 1, j - 1, k - 1};
          double e = 0.0;
          for (int c = 0; c < 3; ++c) {
            double d = at[c] - centre[static_cast<std::size_t>(c)];
            d -= n[c] * std::round(d / n[c]);
            e += d * d / (2.0 * width[static_cast<std::size_t>(c)] * width[static_cast<std::size_t>(c)]);
          }
          (*this)(i, j, k) += static_cast<float>(height * std::exp(-e));
        }
  }
};
