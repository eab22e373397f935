// dnslpeaks: peak search and peak file.
#include "map_calc/dnslpeaks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "base/memory_guard.h"
#include "base/paths.h"
#include "base/units.h"
#include "maps/maps_calculations.h"
#include "map_calc/dnslinfo.h"
#include "map_calc/dnslparametros.h"
#include "text/io_messages.h"

namespace dnslpeaks {

using namespace dnslparametros;

// Site occupancy of a peak: 1 / the order of its site symmetry, an operator
// counting when it maps the peak within tolerance (angstroms) of itself,
// nearest lattice image taken. A peak found half a grid step off a symmetry
// element is on it.
float peak_occupancy(const vec3f& x, float tolerance) {
  if (spg.multiplicity <= 0) return 0.0f;
  int order = 0;
  for (int k = 0; k < spg.multiplicity; ++k) {
    const vec3f y = applyso(spg.ops[static_cast<std::size_t>(k)], x);
    vec3f d{};
    for (int i = 0; i < 3; ++i) d[i] = y[i] - x[i] - std::round(y[i] - x[i]);
    float len2 = 0;
    for (int i = 1; i <= 3; ++i) {
      float c = 0;
      for (int j = 1; j <= 3; ++j) c += cell.Cr_Orth_cel(i, j) * d(j);
      len2 += c * c;
    }
    if (len2 <= tolerance * tolerance) ++order;
  }
  return order > 0 ? 1.0f / static_cast<float>(order) : 1.0f;
}

void searching_peaks() {
  err_dnsl = false;
  pks.clear();
  npeaks = 0;
  if (npeaks_req <= 0) {
    // An input error: in the listing and on the console.
    error_message("Number of peaks to found is zero", lun_out);
    error_message("Number of peaks to found is zero");
    err_dnsl = true;
    return;
  }
  // No more peaks than grid points.
  const long long points = static_cast<long long>(ngrid[0]) * ngrid[1] * ngrid[2];
  if (npeaks_req > points) npeaks_req = static_cast<int>(points);
  std::vector<float> table;
  try {
    table.assign(static_cast<std::size_t>(npeaks_req) * 4, 0.0f);
  } catch (const std::bad_alloc&) {
    const std::string m = "Allocating memory for PEAKS: " +
                          memory_size_text(static_cast<double>(npeaks_req) * 4 * sizeof(float)) + " cannot be allocated";
    error_message(m, lun_out);
    error_message(m);
    err_dnsl = true;
    return;
  }
  int found = npeaks_req;
  search_peaks(density_grid(rho.data(), ngrid[0], ngrid[1], ngrid[2]), spg, cell, found,
               peak_table(table.data(), 4, npeaks_req), 1);
  npeaks_req = found;
  npeaks = found;
  pks.resize(static_cast<std::size_t>(found));
  float grid_step = 0;
  for (int i = 0; i < 3; ++i)
    grid_step = std::max(grid_step, cell.cell_lengths[i] / static_cast<float>(ngrid[i]));
  for (int p = 0; p < found; ++p) {
    const float* c = &table[static_cast<std::size_t>(p) * 4];
    pks[p] = {c[0], c[1], c[2], peak_occupancy(vec3f{{c[0], c[1], c[2]}}, 0.5f * grid_step), c[3]};
  }
  const std::string name(file_pks.trimmed());
  // Through a temporary: the peaks of an earlier run stay until the run's
  // results are whole (the run renames them into place together).
  if (!unit_open_staged(lun_pks, normal_path(name))) {
    error_message("Opening the Peaks Information File: " + name + ": " + unit_failure().reason);
    err_dnsl = true;
    return;
  }
  dnslinfo::write_peaks_info(lun_pks);
}

std::vector<float> peak_columns() {
  std::vector<float> t(static_cast<std::size_t>(npeaks) * 4);
  for (int p = 0; p < npeaks; ++p) {
    t[4 * p] = pks[p][0];
    t[4 * p + 1] = pks[p][1];
    t[4 * p + 2] = pks[p][2];
    t[4 * p + 3] = pks[p][4];
  }
  return t;
}

}  // namespace dnslpeaks
