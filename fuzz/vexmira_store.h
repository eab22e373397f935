// Vexmira's fuzz targets: the user-less back end installed once, and an empty
// store of 6 patterns of 8 points (4 reflections) for each input, so that the
// readers' growth and refusals are reached with short inputs.
#pragma once

#include "kit/gui/backend.h"
#include "no_user.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace fuzz {

inline vexmira::params& vexmira_small_store() {
  static no_user user;
  static const bool ready = (kit::gui::install_backend(&user), true);
  (void)ready;
  auto& p = vexmira::vexmira_params;
  vexmira::deallocate_arrays();
  p = vexmira::params{};
  p.Max_Patterns = 6;
  p.Max_Points = 8;
  p.Max_Refl = 4;
  vexmira::allocate_arrays();
  p.sigY.allocate(p.Max_Points, 1);
  p.sigma.allocate(p.Max_Patterns);
  p.raw_sigma.allocate(p.Max_Patterns);
  p.command_line_loading = 1;  // no reading box
  return p;
}

}  // namespace fuzz
