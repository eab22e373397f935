// dnsloperations: the binary map file and the stored forms of its records.
//
// Records are framed as Fortran's unformatted sequential files frame them: a
// 4-byte little-endian byte count before and after each record.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "atoms/atom_module.h"
#include "base/paths.h"
#include "base/units.h"
#include "map_calc/dnsloperations.h"
#include "map_calc/dnslrecords.h"
#include "map_calc/dnslparametros.h"
#include "map_calc/dnslpeaks.h"
#include "text/io_messages.h"

namespace dnsloperations {

using namespace dnslparametros;

// Writes ten header records, then one density record per x, y pair, then two records with the
// merged atoms when there are peaks. Nothing in the file names a record: binmap_reader knows each
// by its place and least size, so order and widths must change together here, in the reader and in
// write_binary_map. The file stays staged until commit_results, and err_dnsl set here tells only
// of a failed open.
void generate_filebin() {
  err_dnsl = false;
  const std::string name(file_bin.trimmed());
  // Through a temporary, renamed into place with the peak file once both are whole.
  if (!unit_open_staged(lun_bin, normal_path(name))) {
    const std::string m = "Opening the Binary File " + name + ": " + unit_failure().reason;
    error_message(m, lun_out);
    error_message(m);
    err_dnsl = true;
    return;
  }
  auto record = [&](const std::vector<std::uint8_t>& b) {
    record_bytes m;
    m.i32(static_cast<std::int32_t>(b.size()));
    const std::string_view count(reinterpret_cast<const char*>(m.b.data()), 4);
    unit_write(lun_bin, count);
    // An empty vector may have a null data pointer, so only its two zero counts are written. A job
    // without atoms still gets its atom record this way, which keeps the later records in their
    // places.
    if (!b.empty()) unit_write(lun_bin, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    unit_write(lun_bin, count);
  };
  auto atom_records = [](const atom_list& list) {
    record_bytes r;
    for (int i = 1; i <= list.natoms; ++i) {
      const atom_record a = write_atom_record(list(i));
      r.raw(a.data(), a.size());
    }
    return r.b;
  };

  record_bytes r1;
  r1.txt(title.view(), 80);
  record(r1.b);
  record_bytes r2;
  r2.txt(version_text.view(), 5);
  record(r2.b);
  record(write_cell_record(cell));
  record_bytes r4;
  r4.txt(spg_symbol.view(), 20);
  const std::vector<std::uint8_t> g = write_space_group_record(spg);
  r4.raw(g.data(), g.size());
  record(r4.b);
  record_bytes r5;
  r5.i32(atoms.natoms);
  record(r5.b);
  record(atom_records(atoms));
  // Four names of 150 bytes, nine columns, the list mode and two limits: 600 + 36 + 12 = 648
  // bytes, the size read_head asks for.
  record_bytes r7;
  r7.txt(file_inp.view(), 150);
  r7.txt(file_bin.view(), 150);
  r7.txt(file_fou.view(), 150);
  r7.txt(file_atm.view(), 150);
  for (int c : col_pos) r7.i32(c);
  r7.i32(list_mode);
  r7.f32(dmin);
  r7.f32(dmax);
  record(r7.b);
  record_bytes r8;
  r8.f32(f000);
  r8.f32(scale);
  r8.i32(fou_type);
  r8.f32(smin);
  r8.f32(smax);
  r8.f32(sig_cut);
  // read_peaks looks for merged atoms only when this number is above zero, so it must follow the
  // same test as the last block below. With npeaks_req 50 but npeaks 0, the file gets 0.
  r8.i32(npeaks > 0 ? npeaks_req : 0);
  record(r8.b);
  record_bytes r9;
  for (int n : ngrid) r9.i32(n);
  r9.f32(rho_min);
  r9.f32(rho_max);
  for (float v : xlim) r9.f32(v);
  for (float v : ylim) r9.f32(v);
  for (float v : zlim) r9.f32(v);
  for (float v : step) r9.f32(v);
  record(r9.b);
  record_bytes r10;
  r10.f32(rho_mean);
  r10.f32(rho_sigma);
  record(r10.b);

  const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
  std::vector<std::uint8_t> column(static_cast<std::size_t>(nz) * 4);
  const std::size_t plane = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      for (int k = 0; k < nz; ++k) {
        // rho runs fastest along x, a record along z. With nx = ny = 8, the point i = 1, j = 2, k
        // = 3 is rho[1 + 16 + 192] = rho[209] and fills bytes 12 to 15 of its column.
        const float v = rho[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j) +
                            plane * static_cast<std::size_t>(k)];
        std::memcpy(&column[4 * static_cast<std::size_t>(k)], &v, 4);
      }
      record(column);
    }

  if (npeaks > 0) {
    const std::vector<float> cols = dnslpeaks::peak_columns();
    atom_list merged;
    merge_atoms_peaks(cell, atoms, npeaks, mat_view<const float>(cols.data(), 4, npeaks), spg, merged);
    record_bytes n;
    n.i32(merged.natoms);
    record(n.b);
    record(atom_records(merged));
  }
}

// Only units still connected take part, so a run may bring two result files, one or none; an empty
// set counts as success.
void commit_results() {
  std::vector<int> set;
  for (const int u : {lun_pks, lun_bin})
    if (unit_connected(u)) set.push_back(u);
  // The listing written so far must be whole too before the results replace earlier ones.
  if (!unit_written(lun_out)) {
    const std::string m = "Writing the Output File " + std::string(file_out.trimmed()) + ": " + unit_failure().reason;
    // The console alone gets this message, because the listing is the file that failed. The staged
    // units are then closed without reaching unit_commit_set.
    error_message(m);
    for (const int u : set) unit_close(u);
    err_dnsl = true;
    return;
  }
  if (set.empty() || unit_commit_set(set)) return;
  const std::string m = "Writing the result file " + unit_failure().path + ": " + unit_failure().reason +
                        " (the results of an earlier run are kept)";
  error_message(m, lun_out);
  error_message(m);
  err_dnsl = true;
}

}  // namespace dnsloperations
