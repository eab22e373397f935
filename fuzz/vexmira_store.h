// Vexmira's fuzz targets: the user-less back end installed once, and an empty
// store of 6 patterns of 8 points (4 reflections) for each input, so that the
// readers' growth and refusals are reached with short inputs.
#pragma once

#include <cmath>
#include <cstdlib>

#include "kit/gui/backend.h"
#include "no_user.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace fuzz {

// The store emptied and made again for patterns of points, with
// sigma_columns sigma columns, loading as from the command line.
inline vexmira::params& empty_vexmira_store(int patterns, int points, int sigma_columns) {
  auto& p = vexmira::vexmira_params;
  vexmira::deallocate_arrays();
  p = vexmira::params{};
  p.Max_Patterns = patterns;
  p.Max_Points = points;
  p.Max_Refl = 4;
  vexmira::allocate_arrays();
  p.sigY.allocate(p.Max_Points, sigma_columns);
  p.sigma.allocate(p.Max_Patterns);
  p.raw_sigma.allocate(p.Max_Patterns);
  p.command_line_loading = 1;  // no reading box
  return p;
}

inline vexmira::params& vexmira_small_store() {
  static no_user user;
  static const bool ready = (kit::gui::install_backend(&user), true);
  (void)ready;
  return empty_vexmira_store(6, 8, 1);
}

// A read that succeeded holds finite points only: X, Y and the sigmas of
// the patterns it made (the dispatcher refuses any other).
inline void abort_on_points_not_finite() {
  auto& p = vexmira::vexmira_params;
  if (p.read_ok != 1) return;
  for (int n = 1; n <= p.nb_patterns && n <= p.X.columns(); ++n)
    for (int i = 1; i <= p.nombre_de_points(n) && i <= p.X.rows(); ++i) {
      if (!std::isfinite(p.X(i, n)) || !std::isfinite(p.Y(i, n))) std::abort();
      if (p.sigY.columns() >= n && p.sigY.rows() >= i && !std::isfinite(p.sigY(i, n))) std::abort();
    }
}

}  // namespace fuzz
