// dunsolo_dump: answers dunsolo_oracle.py. Each mode sets the map store and
// the plot state from its arguments, runs the workbench's own procedure and
// writes what it made:
//
//   dunsolo_dump resample <rho.f32> nx ny nz xlo xhi ylo yhi zlo zhi <out.f32>
//       proc_carga over the limits (steps (hi - lo) / n); rho_ext, x fastest.
//   dunsolo_dump frame a b c alpha beta gamma
//       the cell's Cartesian frame (row by row) and frac2orth/orth2frac of a point.
//   dunsolo_dump section <rho.f32> nx ny nz a b c alpha beta gamma view layer
//                        n_sum from1 to1 from2 to2 nlevels <out>
//       draw_plot_pg of kind 1 on limits 0 to 1: <out>.f32 the section (its
//       two sizes as int32 first), <out>.txt the sec_cart box and each
//       level's value and contour lines as the drawing recorded them,
//       <out>.asc its ASCII export.
//
//   dunsolo_dump write <out.bin> nx ny nz
//       a map of a P 1 cell (rho = i + 10 j + 100 k, two peaks) in Dunsil's layout.
//   dunsolo_dump load <in.bin> <out.f32>
//       the map read through the four loading steps: its title, grid, atoms,
//       merged list and statistics printed, its rho written; a refused file
//       prints its box's text and ends with 3.
//   dunsolo_dump iso <rho.f32> nx ny nz a b c level <out.f32>
//       iso_mesh_rebuild of an orthorhombic cell at `level` (mean 0, sigma 1):
//       the point count and the cut flag (int32), iso_centre, then x, y, z
//       and code of every point (angstrom about the centre).
//   dunsolo_dump turn polar azimuth theta px py pz
//       rota_ox, rota_oy, rota_oz of P by theta, then rotad and rotai of P by
//       the plane's angles, a line each.
//   dunsolo_dump overlay <symbol> a b c alpha beta gamma nz layer x1 y1 z1 [x2 y2 z2 ...]
//       the atom overlay of layer `layer` of view 1 (a 4 x 4 x nz map, the
//       whole cell) with the atoms given: the centre (x, y) of every circle
//       drawn, a line each.
//   dunsolo_dump fragment <symbol> a b c alpha beta gamma <code> x1 y1 z1 [...]
//       the bond fragment <code>.enl of the current folder over the atoms
//       given: the group's operators (x,y,z texts, in their numbering), each
//       entry's mol_cart, then iso_centre, a line each.
//   dunsolo_dump textmap <in.map> <out.f32>
//       the text map converted into <in.map>.bin (map2bin), that binary map
//       loaded; its rho written.
//
// rho files hold nx ny nz float32 values, x fastest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_calc/dnslrecords.h"
#include "map_workbench/dunsolo_sections.h"
#include "map_workbench/menu_plot.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

namespace draw = kit::draw;
using dunsolo::maps;
using dunsolo::plot;

namespace {

char** args;
int nargs;
float real(int i) { return i < nargs ? std::strtof(args[i], nullptr) : 0.0f; }
int integer(int i) { return i < nargs ? std::atoi(args[i]) : 0; }

bool read_rho(const char* path, int nx, int ny, int nz) {
  maps.ngrid = {nx, ny, nz};
  maps.rho.assign(static_cast<std::size_t>(nx) * ny * nz, 0.0f);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(maps.rho.data()), static_cast<std::streamsize>(maps.rho.size() * sizeof(float)));
  maps.rho_ext.assign(static_cast<std::size_t>(nx + 1) * (ny + 1) * (nz + 1), 0.0f);
  return static_cast<bool>(in);
}

bool write_floats(const std::string& path, const std::vector<float>& v, const std::vector<std::int32_t>& head = {}) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size() * sizeof(std::int32_t)));
  out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
  return static_cast<bool>(out);
}

void set_cell(int i) {
  set_crystal_cell({real(i), real(i + 1), real(i + 2)}, {real(i + 3), real(i + 4), real(i + 5)}, dunsolo::job.job_cell);
}

int resample() {
  const int nx = integer(3), ny = integer(4), nz = integer(5);
  if (nargs < 13 || !read_rho(args[2], nx, ny, nz)) return 2;
  set_crystal_cell({5, 5, 5}, {90, 90, 90}, dunsolo::job.job_cell);
  maps.xlim = {real(6), real(7)};
  maps.ylim = {real(8), real(9)};
  maps.zlim = {real(10), real(11)};
  maps.map_step = {(maps.xlim[1] - maps.xlim[0]) / static_cast<float>(nx),
                   (maps.ylim[1] - maps.ylim[0]) / static_cast<float>(ny),
                   (maps.zlim[1] - maps.zlim[0]) / static_cast<float>(nz)};
  dunsolo::proc_carga();
  return write_floats(args[12], maps.rho_ext) ? 0 : 2;
}

int frame() {
  if (nargs < 8) return 2;
  set_cell(2);
  const mat3f& m = dunsolo::job.job_cell.Cr_Orth_cel;
  for (int i = 0; i < 3; ++i)
    std::printf("%.7g %.7g %.7g\n", m.a[static_cast<std::size_t>(i)], m.a[static_cast<std::size_t>(i + 3)],
                m.a[static_cast<std::size_t>(i + 6)]);
  float X, Y, Z, x, y, z;
  dunsolo::frac2orth(0.1f, 0.7f, -0.4f, X, Y, Z);
  dunsolo::orth2frac(X, Y, Z, x, y, z);
  std::printf("%.7g %.7g %.7g\n%.7g %.7g %.7g\n", X, Y, Z, x, y, z);
  return 0;
}

int section() {
  const int nx = integer(3), ny = integer(4), nz = integer(5);
  if (nargs < 20 || !read_rho(args[2], nx, ny, nz)) return 2;
  set_cell(6);
  maps.xlim = maps.ylim = maps.zlim = {0, 1};
  maps.map_step = {1.0f / static_cast<float>(nx), 1.0f / static_cast<float>(ny), 1.0f / static_cast<float>(nz)};
  dunsolo::init_var_graf();  // clears the oblique flags, as a load does first
  dunsolo::proc_carga();
  for (int i = 0; i < dunsolo::n_levels_max; ++i)
    plot.level_style[static_cast<std::size_t>(i)] = dunsolo::level_style_t{dunsolo::level_palette_first + i, 0, 1};
  dunsolo::load_level_palette();
  plot.view_dir = integer(12);
  const std::size_t la = plot.view_dir == 2 ? 0 : plot.view_dir == 3 ? 1 : 2;
  plot.layer[la] = integer(13);
  plot.n_sum = integer(14);
  plot.sum_on = plot.n_sum > 0 ? 1 : 0;
  plot.sum_from = {real(15), real(17)};
  plot.sum_to = {real(16), real(18)};
  plot.nlevels = integer(19);
  plot.back_colour = 0;
  plot.fore_colour = 0xFFFFFF;
  plot.plot_bmp = draw::bitmap_create(800, 600);
  dunsolo::draw_plot_pg();
  const std::string out = nargs > 20 ? args[20] : "section";
  if (!write_floats(out + ".f32", plot.section, {plot.section_h, plot.section_v})) return 2;
  dunsolo::job.asc_name = out + ".asc";  // the ASCII export of the same section
  dunsolo::fourier_masciisave();
  if (dunsolo::job.job_error) return 2;
  std::ofstream txt(out + ".txt");
  const auto& c = plot.sec_cart;
  txt.precision(9);
  txt << "sec_cart " << c[0] << ' ' << c[1] << ' ' << c[2] << ' ' << c[3] << ' ' << c[4] << ' ' << c[5] << '\n';
  txt << "sec_min " << plot.sec_min[0] << ' ' << plot.sec_min[1] << ' ' << plot.sec_min[2] << '\n';
  txt << "sec_max " << plot.sec_max[0] << ' ' << plot.sec_max[1] << ' ' << plot.sec_max[2] << '\n';
  const dunsolo::plot_geometry& g = dunsolo::last_geometry();
  txt << "oblique " << (g.oblique ? 1 : 0) << '\n';
  const draw::display_list& list = draw::recorded(draw::bitmap(plot.plot_bmp));
  for (int i = 0; i < plot.nlevels; ++i) {
    txt << "level " << g.levels[static_cast<std::size_t>(i)] << '\n';
    for (const auto* p : list.lines_of(draw::palette(dunsolo::level_palette_first + i))) {
      if (p->kind != draw::prim_kind::polyline) continue;
      txt << "line";
      for (const draw::point& q : p->user) txt << ' ' << q.x << ' ' << q.y;
      txt << '\n';
    }
  }
  return txt ? 0 : 2;
}

int write() {
  if (nargs < 6) return 2;
  dnsloperations::binary_map m;
  m.title = "Written for the scipy round trip";
  set_crystal_cell({4, 5, 6}, {90, 95, 90}, m.cell);
  m.spg_symbol = "P 1";
  set_spacegroup("P 1", m.spg);
  allocate_atom_list(1, m.atoms);
  m.atoms(1).label = text<10>("O1");
  m.file_inp = "rt.inp";
  m.file_bin = "rt.bin";
  const int nx = integer(3), ny = integer(4), nz = integer(5);
  m.ngrid = {nx, ny, nz};
  m.xlim = m.ylim = m.zlim = {0, 1};
  m.step = {1.0f / static_cast<float>(nx), 1.0f / static_cast<float>(ny), 1.0f / static_cast<float>(nz)};
  m.rho.resize(static_cast<std::size_t>(nx) * ny * nz);
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        m.rho[static_cast<std::size_t>(i + nx * (j + ny * k))] = static_cast<float>(i + 10 * j + 100 * k);
  m.npeaks = 2;
  allocate_atom_list(3, m.merged);
  m.merged(1) = m.atoms(1);
  m.merged(2).label = text<10>("Pk_1");
  m.merged(3).label = text<10>("Pk_2");
  const std::vector<std::uint8_t> b = dnsloperations::write_binary_map(m);
  std::ofstream out(args[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return out ? 0 : 2;
}

int load() {
  if (nargs < 4) return 2;
  dunsolo::job.job_error = 0;
  try {
    dunsolo::load_binary_map(args[2], true);
  } catch (const std::exception& e) {  // the error box, on the kit's model without a script
    std::printf("refused %s\n", e.what());
    return 3;
  }
  if (dunsolo::job.job_error) return 3;
  std::printf("title %s\n", dunsolo::job.job_title.c_str());
  std::printf("grid %d %d %d\n", maps.ngrid[0], maps.ngrid[1], maps.ngrid[2]);
  std::printf("atoms %d merged %d\n", dunsolo::job.job_atoms.natoms, maps.map_atoms.natoms);
  std::printf("stats %.7g %.7g\n", maps.rho_mean, maps.rho_sigma);
  std::printf("cell %.7g %.7g %.7g %.7g %.7g %.7g\n", dunsolo::job.job_cell.cell_lengths[0],
              dunsolo::job.job_cell.cell_lengths[1], dunsolo::job.job_cell.cell_lengths[2],
              dunsolo::job.job_cell.cell_angles[0], dunsolo::job.job_cell.cell_angles[1],
              dunsolo::job.job_cell.cell_angles[2]);
  return write_floats(args[3], maps.rho) ? 0 : 2;
}

int iso() {
  const int nx = integer(3), ny = integer(4), nz = integer(5);
  if (nargs < 11 || !read_rho(args[2], nx, ny, nz)) return 2;
  set_crystal_cell({real(6), real(7), real(8)}, {90, 90, 90}, dunsolo::job.job_cell);
  maps.rho_mean = 0;
  maps.rho_sigma = 1;
  plot.iso_level = real(9);
  plot.iso_box_on = 0;
  plot.molecular_view = 0;
  dunsolo::iso_mesh_rebuild();
  std::vector<float> v(plot.iso_centre.begin(), plot.iso_centre.end());
  v.insert(v.end(), plot.iso_points.begin(), plot.iso_points.begin() + 4 * static_cast<std::ptrdiff_t>(plot.iso_npoints));
  return write_floats(args[10], v, {plot.iso_npoints, plot.iso_truncated ? 1 : 0}) ? 0 : 2;
}

int overlay() {
  if (nargs < 14 || (nargs - 11) % 3 != 0) return 2;
  set_spacegroup(args[2], dunsolo::job.job_spg);
  set_cell(3);
  const int nz = integer(9);
  maps.ngrid = {4, 4, nz};
  maps.rho.assign(static_cast<std::size_t>(16 * nz), 1.0f);
  maps.rho_ext.assign(static_cast<std::size_t>(25 * (nz + 1)), 1.0f);
  maps.xlim = maps.ylim = maps.zlim = {0, 1};
  maps.map_step = {0.25f, 0.25f, 1.0f / static_cast<float>(nz)};
  dunsolo::init_var_graf();
  dunsolo::proc_carga();
  const int n = (nargs - 11) / 3;
  allocate_atom_list(n, maps.map_atoms);
  for (int i = 1; i <= n; ++i) {
    maps.map_atoms(i).x = {real(11 + 3 * (i - 1)), real(12 + 3 * (i - 1)), real(13 + 3 * (i - 1))};
    maps.map_atoms(i).label = text<10>("At" + std::to_string(i));
  }
  plot.layer[2] = integer(10);
  plot.atoms_on = 1;
  plot.peaks_on = 1;
  plot.cell_atoms_made = false;
  plot.back_colour = 0;
  plot.fore_colour = 0xFFFFFF;
  plot.plot_bmp = draw::bitmap_create(800, 800);
  dunsolo::draw_plot_pg();
  // Each circle is labelled at its centre.
  for (const draw::primitive& c : draw::recorded(draw::bitmap(plot.plot_bmp)).items)
    if (c.kind == draw::prim_kind::text && c.text.rfind("At", 0) == 0) std::printf("%.7g %.7g\n", c.user[0].x, c.user[0].y);
  return 0;
}

int fragment() {
  if (nargs < 13 || (nargs - 10) % 3 != 0) return 2;
  set_spacegroup(args[2], dunsolo::job.job_spg);
  set_cell(3);
  dunsolo::job.code_name = args[9];
  const int n = (nargs - 10) / 3;
  allocate_atom_list(n, maps.map_atoms);
  for (int i = 1; i <= n; ++i)
    maps.map_atoms(i).x = {real(10 + 3 * (i - 1)), real(11 + 3 * (i - 1)), real(12 + 3 * (i - 1))};
  dunsolo::calculate_bonds();
  if (!plot.molecular_view) return 3;
  for (int k = 0; k < dunsolo::job.job_spg.multiplicity; ++k)
    std::printf("op %s\n", get_symsymbi(dunsolo::job.job_spg.ops[static_cast<std::size_t>(k)].rotation, dunsolo::job.job_spg.ops[static_cast<std::size_t>(k)].translation).c_str());
  for (const auto& c : plot.mol_cart) std::printf("cart %.7g %.7g %.7g\n", c[0], c[1], c[2]);
  std::printf("centre %.7g %.7g %.7g\n", plot.iso_centre[0], plot.iso_centre[1], plot.iso_centre[2]);
  return 0;
}

int textmap() {
  if (nargs < 4) return 2;
  dunsolo::job.job_error = 0;
  dunsolo::job.asc_name = args[2];
  dunsolo::job.bin_name = std::string(args[2]) + ".bin";
  try {
    dunsolo::map2bin();
    if (!dunsolo::job.job_error) dunsolo::load_binary_map(dunsolo::job.bin_name, true);
  } catch (const std::exception& e) {  // the error box, on the kit's model without a script
    std::printf("refused %s\n", e.what());
    return 3;
  }
  if (dunsolo::job.job_error) return 3;
  std::printf("grid %d %d %d\n", maps.ngrid[0], maps.ngrid[1], maps.ngrid[2]);
  return write_floats(args[3], maps.rho) ? 0 : 2;
}

int turn() {
  if (nargs < 8) return 2;
  plot.plane_angles = {real(2), real(3)};
  const dunsolo::vec3 p{real(5), real(6), real(7)};
  for (const dunsolo::vec3& r : {dunsolo::rota_ox(p, real(4)), dunsolo::rota_oy(p, real(4)), dunsolo::rota_oz(p, real(4)),
                                 dunsolo::rotad(p), dunsolo::rotai(p)})
    std::printf("%.8g %.8g %.8g\n", r[0], r[1], r[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  args = argv;
  nargs = argc;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "resample") return resample();
  if (mode == "frame") return frame();
  if (mode == "section") return section();
  if (mode == "write") return write();
  if (mode == "load") return load();
  if (mode == "iso") return iso();
  if (mode == "turn") return turn();
  if (mode == "overlay") return overlay();
  if (mode == "fragment") return fragment();
  if (mode == "textmap") return textmap();
  std::fprintf(stderr, "usage: dunsolo_dump resample|frame|section|write|load|iso|turn|overlay|fragment|textmap ...\n");
  return 2;
}
