// dnslpeaks: peak search and peak file.
#include "map_calc/dnslpeaks.h"

#include <new>
#include <string>

#include "base/paths.h"
#include "base/units.h"
#include "maps/maps_calculations.h"
#include "map_calc/dnslinfo.h"
#include "map_calc/dnslparametros.h"
#include "text/io_messages.h"

namespace dnslpeaks {

using namespace dnslparametros;

void searching_peaks() {
  err_dnsl = false;
  pks.clear();
  npeaks = 0;
  if (npeaks_req <= 0) {
    error_message("Number of peaks to found is zero", lun_out);
    err_dnsl = true;
    return;
  }
  std::vector<float> table;
  try {
    table.assign(static_cast<std::size_t>(npeaks_req) * 4, 0.0f);
  } catch (const std::bad_alloc&) {
    error_message("Allocating memory for PEAKS", lun_out);
    err_dnsl = true;
    return;
  }
  int found = npeaks_req;
  search_peaks(density_grid(rho.data(), ngrid[0], ngrid[1], ngrid[2]), spg, cell, found,
               peak_table(table.data(), 4, npeaks_req), 1);
  npeaks_req = found;
  npeaks = found;
  pks.resize(static_cast<std::size_t>(found));
  for (int p = 0; p < found; ++p) {
    const float* c = &table[static_cast<std::size_t>(p) * 4];
    pks[p] = {c[0], c[1], c[2], get_occ_site(vec3f{{c[0], c[1], c[2]}}, spg), c[3]};
  }
  const std::string name(file_pks.trimmed());
  if (!unit_open_file(lun_pks, normal_path(name), unit_status::replace, unit_action::write)) {
    error_message("Opening the Peaks Information File: " + name);
    err_dnsl = true;
    return;
  }
  dnslinfo::write_peaks_info(lun_pks);
  unit_close(lun_pks);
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
