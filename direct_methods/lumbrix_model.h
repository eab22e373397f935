// lumbrix_model: the blocks after the namelist: a partial structure (MODE)
// or a list of fixed phases (MASK).
#pragma once
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Reads the next block of the control file and lists it: MODE fills the
// record atom and adds to the scattering power of the partial structures
// read in this run; MASK fills the record msk. A block of any other key is
// read over. False (error state naming the line) when the block is missing,
// unreadable, longer than 3000 atoms or 500 kept phases, or names an atom
// type outside the cell content.
bool model();

// The counts per atom type and the two sums of the scattering power, kept
// over the calls of one run (reset_records clears them).
struct model_sums {
  std::array<int, max_types> count{};
  float num = 0.0f;
  float den = 0.0f;
};
inline model_sums model_state;

}  // namespace lumbrix
