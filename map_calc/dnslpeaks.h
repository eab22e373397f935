// dnslpeaks: the peak search of Dunsil and its peak file.
#pragma once
#include <vector>

#include "base/small_matrix.h"  // vec3f

namespace dnslpeaks {

// Searches the map for the strongest npeaks_req maxima (holes compete by their
// size), gives each its site occupancy and writes the peak file.
void searching_peaks();

// 1 / the order of the site symmetry of x, images within tolerance (A) of x
// counting as x itself.
float peak_occupancy(const vec3f& x, float tolerance);

// The peaks as the atom routines take them: one column per peak, rows x, y,
// z and the density (four floats per peak, column after column).
std::vector<float> peak_columns();

}  // namespace dnslpeaks
