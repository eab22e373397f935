// dunsolo_map_store: the map store: the binary map file's four reading steps,
// the resampling over the limits and the main menu's states around the plot
// window.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "kit/gui/gui.h"
#include "map_calc/dnslrecords.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "text/io_messages.h"

namespace dunsolo {

namespace gui = kit::gui;
using dnsloperations::binmap_part;

namespace {

// The binary map file being read by the four steps.
struct open_map {
  // Declared before the reader that works on it: members are destroyed in reverse order, so the
  // stream outlives the reader.
  std::ifstream in;
  std::unique_ptr<dnsloperations::binmap_reader> reader;
  // Filled step by step; the density and peak steps carry on with the record that the head step
  // began.
  dnsloperations::binary_map m;
};
// Null while no file is open. One file is read at a time, and opening another replaces it.
std::unique_ptr<open_map> current;

// The statistics record ends in the default branch with an empty text, which fail does not show.
const char* part_message(binmap_part p) {
  switch (p) {
    case binmap_part::title: return "Error reading the binary file...(Title)";
    case binmap_part::version: return "Not found version of Dunsil-Dunsolo in the binary file";
    case binmap_part::cell: return "Error reading the binary file...(Cell...)";
    case binmap_part::symmetry: return "Error reading the binary file...(Symmetry...)";
    case binmap_part::atom_count: return "Error reading the binary file...(Number of Atoms ...)";
    case binmap_part::atoms: return "Error reading the binary file...(Atoms information...)";
    case binmap_part::files: return "Error reading the binary file...(Files...)";
    case binmap_part::variables: return "Error reading the binary file...(Variables...)";
    case binmap_part::grid: return "Error reading the binary file...(Grid size of FFT...)";
    case binmap_part::density: return "Error reading the binary file...(Density Map...)";
    case binmap_part::peak_count: return "Error reading the binary file...(Number of Peaks ...)";
    case binmap_part::peaks: return "Error reading the binary file...(Peaks information...)";
    default: return "";
  }
}

// Sets the error flag, with the record's message (the statistics record has none).
void fail(binmap_part p) {
  if (p != binmap_part::statistics) error_message(part_message(p));
  job.job_error = 1;
}

// The first grid interval m (from 1) holding fractional x in a grid of n.
int grid_interval(float x, int n) {
  constexpr float eps = 0.0001f;
  for (int m = 1; m <= n; ++m) {
    const float lo = static_cast<float>(m - 1) / static_cast<float>(n);
    const float hi = static_cast<float>(m) / static_cast<float>(n);
    // A point belongs to the interval it closes: with n = 4, x = 0.25 gives m = 1, and its
    // fraction of 1 then selects the upper corner. The tolerance lets 0 itself, and values just
    // above a lower bound, into the interval that starts there.
    if (std::fabs(x - lo) <= eps || (lo < x && x <= hi)) return m;
  }
  return 0;  // beyond one cell of folding: both corners at index 1
}

// Brings x into 0 to 1 by one cell at most: -0.25 becomes 0.75 and 1.25 becomes 0.25, but 2.5 ends
// at 1.5, for which grid_interval returns 0. Values within the tolerance of 0 or 1 are snapped to
// them first, so rounding noise does not send them to the far side of the cell.
float fold(float x) {
  constexpr float eps = 0.0001f;
  if (std::fabs(x) <= eps) return 0.0f;
  if (std::fabs(x - 1.0f) <= eps) return 1.0f;
  if (x < 0) x += 1.0f;
  if (x > 1) x -= 1.0f;
  return x;
}

}  // namespace

// On failure current is left null, which read_filebin_head checks for.
bool open_binary_map(const std::string& path) {
  current = std::make_unique<open_map>();
  current->in.open(path, std::ios::binary);
  if (!current->in) {
    current.reset();
    return false;
  }
  current->reader = std::make_unique<dnsloperations::binmap_reader>(current->in);
  return true;
}

void close_binary_map() { current.reset(); }

void read_filebin_head() {
  if (job.job_error) return;
  if (!current) {
    error_message("Error opening the binary file");
    job.job_error = 1;
    return;
  }
  dnsloperations::binary_map& m = current->m;
  // Gives the first part that could not be read, or none. The tests below take p > part to mean
  // that this part was read, so they rely on binmap_part listing its values in file order. A
  // failure at the atoms, for instance, still delivers title, cell and space group.
  const binmap_part p = current->reader->read_head(m);
  // The records read before a failure are in place.
  job_state& j = job;
  j.job_title = m.title;
  if (p == binmap_part::none || p > binmap_part::cell) j.job_cell = m.cell;
  if (p == binmap_part::none || p > binmap_part::symmetry) {
    j.job_spg_symbol = m.spg_symbol;
    j.job_spg = m.spg;
  }
  if (p == binmap_part::none || p > binmap_part::atoms) j.job_atoms = m.atoms;
  if (p == binmap_part::none || p > binmap_part::files) {
    j.inp_name = m.file_inp;
    j.bin_name = m.file_bin;
    j.refl_name = m.file_fou;
    j.atm_name = m.file_atm;
    j.col_pos = m.col_pos;
    j.list_mode = m.list_mode;
    j.dmin = m.dmin;
    j.dmax = m.dmax;
  }
  if (p == binmap_part::none || p > binmap_part::variables) {
    j.f000 = m.f000;
    j.scale = m.scale;
    j.fou_type = m.fou_type;
    j.smin = m.smin;
    j.smax = m.smax;
    j.sig_cut = m.sig_cut;
    j.n_peaks = m.npeaks;
  }
  if (p == binmap_part::none || p > binmap_part::grid) {
    // This grid size sets the arrays in memory_maps and the count that read_filebin_rho reads, so
    // the head must be read before both.
    maps.ngrid = m.ngrid;
    maps.rho_min = m.rho_min;
    maps.rho_max = m.rho_max;
    maps.xlim = m.xlim;
    maps.ylim = m.ylim;
    maps.zlim = m.zlim;
    maps.map_step = m.step;
  }
  if (p == binmap_part::none) {
    maps.rho_mean = m.rho_mean;
    maps.rho_sigma = m.rho_sigma;
  }
  // Comes last, so that the values read before the failure are already in the job when the flag
  // goes up.
  if (p != binmap_part::none) fail(p);
}

// Sizes two arrays: the cell as stored in the file, and the resampled one with a closing point
// more along each axis. A 4 x 4 x 4 grid needs 64 and 125 points.
void memory_maps() {
  if (job.job_error) return;
  const auto [nx, ny, nz] = maps.ngrid;
  // Widened before multiplying: a grid of 2000 x 2000 x 2000 has 8000000000 points, more than a
  // 32-bit int holds.
  const std::int64_t points = static_cast<std::int64_t>(nx) * ny * nz;
  const std::int64_t ext =
      (static_cast<std::int64_t>(nx) + 1) * (static_cast<std::int64_t>(ny) + 1) * (static_cast<std::int64_t>(nz) + 1);
  // A grid that cannot be a map is refused before anything is allocated.
  if (nx < 1 || ny < 1 || nz < 1 || ext > dnsloperations::max_map_points || points > dnsloperations::max_map_points) {
    fail(binmap_part::grid);
    return;
  }
  try {
    // An array that already has the right size is kept, as every value is replaced in the steps
    // that follow.
    if (maps.rho.size() != static_cast<std::size_t>(points)) maps.rho.assign(static_cast<std::size_t>(points), 0.0f);
    if (maps.rho_ext.size() != static_cast<std::size_t>(ext)) maps.rho_ext.assign(static_cast<std::size_t>(ext), 0.0f);
  } catch (const std::bad_alloc&) {
    job.job_error = 1;
  }
}

void read_filebin_rho() {
  if (job.job_error) return;
  dnsloperations::binary_map& m = current->m;
  m.ngrid = maps.ngrid;
  m.rho.swap(maps.rho);  // reuse the store's array
  const binmap_part p = current->reader->read_rho(m);
  // Swapped back before the result is looked at, so the store gets its array back on failure too.
  m.rho.swap(maps.rho);
  // Stays down until the new density has passed the checks; the cell range below would otherwise
  // be that of an earlier map.
  maps.rho_range_held = false;
  // A density that is not a finite number would make every level NaN.
  const bool finite = std::all_of(maps.rho.begin(), maps.rho.end(), [](float v) { return std::isfinite(v); });
  if (p != binmap_part::none || !finite) {
    fail(p != binmap_part::none ? p : binmap_part::density);
    return;
  }
  if (!maps.rho.empty()) {
    // The range of the stored cell, kept apart from rho_min and rho_max, which proc_carga takes
    // over the resampled limits.
    const auto [lo, hi] = std::minmax_element(maps.rho.begin(), maps.rho.end());
    maps.rho_cell_min = *lo;
    maps.rho_cell_max = *hi;
    maps.rho_range_held = true;
  }
  proc_carga();
}

// The map shows the job's own atoms unless the file has peaks; then the merged list replaces them.
// Without peaks the record is not read at all.
void read_filebin_atm_pks() {
  if (job.job_error) return;
  dnsloperations::binary_map& m = current->m;
  maps.map_atoms = job.job_atoms;
  if (job.n_peaks <= 0) return;
  const binmap_part p = current->reader->read_peaks(m);
  if (p != binmap_part::none) {
    fail(p);
    return;
  }
  maps.map_atoms = m.merged;
}

// Fills rho_ext with the density at (nx+1)(ny+1)(nz+1) points spread over the map limits. When the
// limits are the whole cell the stored points are copied; otherwise each value is interpolated
// between the eight grid points around it. Needs rho to be loaded for the current grid.
void proc_carga() {
  constexpr float eps = 0.0001f;
  // Plain names, not a structured binding: lambdas below take them.
  const int nx = maps.ngrid[0], ny = maps.ngrid[1], nz = maps.ngrid[2];
  if (nx < 1 || ny < 1 || nz < 1) return;
  const std::size_t ex = static_cast<std::size_t>(nx) + 1, ey = static_cast<std::size_t>(ny) + 1,
                    ez = static_cast<std::size_t>(nz) + 1;
  maps.rho_ext.resize(ex * ey * ez);
  // The x index runs fastest: on a 4 x 4 x 4 grid (2,1,1) is element 1, (1,2,1) element 4 and
  // (1,1,2) element 16.
  auto rho = [&](int i, int j, int k) {  // from 1
    return maps.rho[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j - 1) +
                    static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(k - 1)];
  };
  auto whole = [&](const std::array<float, 2>& l) {
    return std::fabs(l[0]) <= eps && std::fabs(l[1] - 1.0f) <= eps;
  };
  // Limits of 0 to 1 on all three axes put each point on a stored one, so no interpolation is
  // needed.
  const bool cell = whole(maps.xlim) && whole(maps.ylim) && whole(maps.zlim);
  // The busy cursor and the "Loading..." box with its bar while it runs; the
  // bar moves (and the windows are served) each time its percentage changes.
  const bool shown = gui::started() && gui::window_exists(0);
  if (shown) {
    gui::set_cursor(0, gui::cursor_shape::busy);
    gui::load_dialog(dlg_loading);
    gui::bar_range(dlg_loading, 1048, 0, 100);
    gui::put_bar(dlg_loading, 1048, 0);
    gui::show_dialog(dlg_loading, gui::show_mode::own_loop);
  }
  // Each coordinate depends on its own index only: its grid interval and
  // fraction, found once per plane along each axis.
  struct corner {
    int lo = 1, hi = 1;
    float f = 0;
  };
  std::array<std::vector<corner>, 3> along;
  if (!cell) {
    const std::array<float, 3> first{maps.xlim[0], maps.ylim[0], maps.zlim[0]};
    for (std::size_t a = 0; a < 3; ++a) {
      const int n = maps.ngrid[a];
      along[a].resize(static_cast<std::size_t>(n) + 1);
      for (int i = 1; i <= n + 1; ++i) {
        // With n = 4, a limit starting at 0.5 and a step of 0.25, the five points are 0.5, 0.75,
        // 1, 0.25 and 0.5, the last two folded back from 1.25 and 1.5.
        const float p = fold(first[a] + static_cast<float>(i - 1) * maps.map_step[a]);
        const int m = grid_interval(p, n);
        corner& c = along[a][static_cast<std::size_t>(i - 1)];
        if (m == 0) continue;  // beyond one cell of folding: both corners at index 1
        c.lo = m;
        // The cell repeats, so the point after the last one is the first.
        c.hi = m == n ? 1 : m + 1;
        // How far p lies between the two corners, from 0 to 1: n = 4 and p = 0.3 give m = 2 and 4
        // * (0.3 - 0.25) = 0.2.
        float fr = static_cast<float>(n) * (p - static_cast<float>(m - 1) / static_cast<float>(n));
        if (std::fabs(fr) <= eps) fr = 0;
        c.f = fr;
      }
    }
  }
  const double total = static_cast<double>(ex) * static_cast<double>(ey) * static_cast<double>(ez);
  double done = 0;
  int percent = 0;
  for (std::size_t k = 1; k <= ez; ++k)
    for (std::size_t j = 1; j <= ey; ++j)
      for (std::size_t i = 1; i <= ex; ++i) {
        if (shown) {
          done += 1;
          const int now = static_cast<int>(std::floor(100.0 * done / total + 0.5));
          // Drawing and serving events at each point would slow the loop; this limits it to about
          // a hundred times.
          if (now != percent) {
            percent = now;
            gui::put_bar(dlg_loading, 1048, percent);
            gui::pump();
          }
        }
        float v = 0;
        if (cell) {
          // The closing index nx + 1 wraps to 1, and likewise in y and z.
          v = rho(i <= static_cast<std::size_t>(nx) ? static_cast<int>(i) : 1,
                  j <= static_cast<std::size_t>(ny) ? static_cast<int>(j) : 1,
                  k <= static_cast<std::size_t>(nz) ? static_cast<int>(k) : 1);
        } else {
          const corner& x = along[0][i - 1];
          const corner& y = along[1][j - 1];
          const corner& z = along[2][k - 1];
          // The bits of c choose the lower or upper corner in x, y and z: c = 5 takes upper x,
          // lower y and upper z. The eight weights add up to 1.
          for (int c = 0; c < 8; ++c) {
            const bool ux = c & 1, uy = c & 2, uz = c & 4;
            const float w = (ux ? x.f : 1 - x.f) * (uy ? y.f : 1 - y.f) * (uz ? z.f : 1 - z.f);
            v += w * rho(ux ? x.hi : x.lo, uy ? y.hi : y.lo, uz ? z.hi : z.lo);
          }
        }
        maps.rho_ext[(i - 1) + ex * (j - 1) + ex * ey * (k - 1)] = v;
      }
  // Starting from the opposite ends of the float range lets the first value replace both.
  maps.rho_min = 3.40282E+38f;
  maps.rho_max = -3.40282E+38f;
  for (float v : maps.rho_ext) {
    maps.rho_min = std::min(maps.rho_min, v);
    maps.rho_max = std::max(maps.rho_max, v);
  }
  if (shown) {
    gui::unload_dialog(dlg_loading);
    gui::set_cursor(0, gui::cursor_shape::arrow);
  }
  const vec3f& ang = job.job_cell.cell_angles;
  // Flag 0 goes with angle [2], flag 1 with [0] and flag 2 with [1].
  if (std::fabs(ang[2] - 90.0f) > eps) maps.oblique_view[0] = 1;
  if (std::fabs(ang[0] - 90.0f) > eps) maps.oblique_view[1] = 1;
  if (std::fabs(ang[1] - 90.0f) > eps) maps.oblique_view[2] = 1;
}

// Stores by position; load_menu_options must list the same items in the same order, or states
// would go to the wrong commands.
void save_menu_options() {
  const std::array<int, 4> items{cmd::plot, cmd::file_save, cmd::file_print, cmd::calc_dunsil};
  for (std::size_t k = 0; k < 4; ++k) maps.saved_menu_states[k] = gui::command(items[k]).enabled ? 1 : 0;
}

void load_menu_options() {
  const std::array<int, 4> items{cmd::plot, cmd::file_save, cmd::file_print, cmd::calc_dunsil};
  for (std::size_t k = 0; k < 4; ++k) gui::command_enable(items[k], maps.saved_menu_states[k] != 0);
}

// Each step returns at once when job_error is set, so the chain needs no checks between steps. The
// caller must therefore clear job_error first: an old error would make every step do nothing.
void load_binary_map(const std::string& path, bool with_peaks) {
  maps.map_loaded = false;
  if (!open_binary_map(path)) {
    error_message("Error opening the binary file");
    job.job_error = 1;
    return;
  }
  read_filebin_head();
  memory_maps();
  read_filebin_rho();
  if (with_peaks) read_filebin_atm_pks();
  // Reached after a failed step as well, so the file does not stay open.
  close_binary_map();
  maps.map_loaded = job.job_error == 0;
}

// Kind 2 is converted by asc2bin, any other by map2bin; prep_plotting keeps kinds 0 and 1 away
// from here.
void convert_text_map(int kind) {
  if (kind == 2)
    asc2bin();
  else
    map2bin();
}

}  // namespace dunsolo
