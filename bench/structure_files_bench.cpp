// structure_files: a 10 MB CIF with a 100,000-row atom loop, parsed once
// (cif_parse) and read whole through the front (parse, cell, group, atoms with
// their multiplicities), beside gemmi.cif.read on the same file
// (structure_files_peer.py, system Python) in the same run. Then P 1 CIFs of
// 25,000 and 50,000 atoms, half of them anisotropic, read whole through the
// front beside gemmi.cif.read + make_small_structure_from_block on the same
// files (structure_files_peer.py --structure): the ratio to gemmi, and the
// growth from 25,000 to 50,000 atoms (2 for a linear reader). Last,
// isotropic CIFs of 1,000 to 64,000 atoms beside gemmi's structure reading,
// and that of 16,000 atoms read once in a fresh process, both sides. Then
// CIFs of many data blocks, one of a structure and 300,000 reflections and a
// measured powder profile (shared data), in this process and in fresh ones,
// with the peak memory of each side. And sites of high symmetry (2,000 atoms
// at 0,0,0 in F m -3 m, 134 sites of F -4 3 m) beside gemmi's read with its
// sites in the cell.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/paths.h"
#include "bench_peer.h"
#include "structure_files/io_formats.h"


namespace {

constexpr int rows = 100000;

// The CIF text: a monoclinic cell, its operators and the atom loop.
const std::string& the_cif() {
  static const std::string text = [] {
    std::string s =
        "data_big\n_cell_length_a 25.1234(5)\n_cell_length_b 30.2345(6)\n_cell_length_c 35.3456(7)\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 101.23(2)\n_cell_angle_gamma 90\n"
        "_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n"
        "'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n'x, -y+1/2, z+1/2'\n"
        "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n_atom_site_occupancy\n"
        "_atom_site_calc_flag\n_atom_site_refinement_flags\n_atom_site_symmetry_multiplicity\n";
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    char line[160];
    for (int i = 0; i < rows; ++i) {
      std::snprintf(line, sizeof line, "C%-7d C %9.5f(%d) %9.5f(%d) %9.5f(%d) %8.5f(%d) Uani %6.4f d . 4   # row %d\n",
                    i + 1, u(gen), 1 + i % 9, u(gen), 1 + i % 7, u(gen), 1 + i % 5, 0.01 + 0.05 * u(gen), 1 + i % 3,
                    0.5 + 0.5 * u(gen), i + 1);
      s += line;
    }
    return s;
  }();
  return text;
}

const std::string& cif_path() {
  static const std::string path = [] {
    const std::string p = "/tmp/structure_files_bench_" + std::to_string(getpid()) + ".cif";
    std::ofstream(p, std::ios::binary) << the_cif();
    return p;
  }();
  return path;
}

// The peer's seconds, or -1.
double gemmi_seconds(int& rows_read) {
  const std::string script = std::string(SUITE_BENCH_DIR) + "/structure_files_peer.py";
  std::string out;
  const bool ok = run_peer({script, cif_path()}, out);
  double t = -1;
  if (!ok || std::sscanf(out.c_str(), "%lf %d", &t, &rows_read) != 2) return -1;
  return t;
}

void BM_cif_parse_100k_rows(benchmark::State& state) {
  const std::vector<std::string> lines = split_lines(the_cif());
  double best = 1e30;
  int n_rows = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    cif_document doc;
    cif_parse(lines, 1, static_cast<int>(lines.size()), doc);
    n_rows = doc.loops.empty() ? 0 : doc.loops.back().rows();
    benchmark::DoNotOptimize(doc.loops.data());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  int peer_rows = 0;
  const double peer = gemmi_seconds(peer_rows);
  state.counters["MB"] = static_cast<double>(the_cif().size()) / 1.0e6;
  state.counters["rows"] = n_rows;
  state.counters["ours_s"] = best;
  state.counters["gemmi_s"] = peer;
  state.counters["gemmi_rows"] = peer_rows;
  state.counters["ratio"] = peer > 0 ? best / peer : -1;
  if (peer < 0) state.SetLabel("gemmi peer failed");
}
BENCHMARK(BM_cif_parse_100k_rows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_cif_read_structure_100k_atoms(benchmark::State& state) {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  for (auto _ : state) {
    readn_set_xtal_structure_split(cif_path(), cell, spg, atoms, "CIF");
    benchmark::DoNotOptimize(atoms.atom.data());
  }
  state.counters["atoms"] = atoms.natoms;
  if (err_form) state.SetLabel(std::string(err_form_mess.trimmed()));
}
BENCHMARK(BM_cif_read_structure_100k_atoms)->Unit(benchmark::kMillisecond)->Iterations(3);

// A P 1 CIF of the atoms, every second one with an anisotropic row.
std::string p1_cif(int atoms) {
  std::string s =
      "data_p1\n_cell_length_a 40.123(2)\n_cell_length_b 45.234(3)\n_cell_length_c 50.345(4)\n"
      "_cell_angle_alpha 88.1(1)\n_cell_angle_beta 95.2(1)\n_cell_angle_gamma 101.3(1)\n"
      "_space_group_name_H-M_alt 'P 1'\nloop_\n_space_group_symop_operation_xyz\n'x, y, z'\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  static const char* const elements[] = {"C", "N", "O", "S", "Fe"};
  char line[200];
  for (int i = 0; i < atoms; ++i) {
    const char* e = elements[i % 5];
    std::snprintf(line, sizeof line, "%s%d %s %8.5f(%d) %8.5f(%d) %8.5f(%d) %7.5f(%d) 1\n", e, i + 1, e, u(gen),
                  1 + i % 9, u(gen), 1 + i % 7, u(gen), 1 + i % 5, 0.01 + 0.03 * u(gen), 1 + i % 4);
    s += line;
  }
  s += "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
       "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
  // In another order than the atom loop, so that a scan from the start
  // would cost what a label index saves.
  for (int i = atoms - 2; i >= 0; i -= 2) {
    std::snprintf(line, sizeof line, "%s%d %7.5f(4) %7.5f(4) %7.5f(4) %8.5f(3) %8.5f(3) %8.5f(3)\n", elements[i % 5],
                  i + 1, 0.01 + 0.02 * u(gen), 0.01 + 0.02 * u(gen), 0.01 + 0.02 * u(gen), 0.002 * u(gen),
                  0.002 * u(gen), 0.002 * u(gen));
    s += line;
  }
  return s;
}

// The file of p1_cif(atoms) in the temporary folder, written once.
const std::string& p1_path(int atoms) {
  static std::string paths[2];
  std::string& p = paths[atoms == 50000 ? 1 : 0];
  if (p.empty()) {
    p = "/tmp/structure_files_bench_p1_" + std::to_string(atoms) + "_" + std::to_string(getpid()) + ".cif";
    std::ofstream(p, std::ios::binary) << p1_cif(atoms);
  }
  return p;
}

// Best of three reads of the file through the front, in seconds.
double our_structure_seconds(const std::string& path, int& natoms, int& naniso) {
  double best = 1e30;
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  for (int k = 0; k < 3; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    readn_set_xtal_structure_split(path, cell, spg, atoms, "CIF");
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  natoms = err_form ? -1 : atoms.natoms;
  naniso = 0;
  for (int i = 1; i <= atoms.natoms; ++i) naniso += atoms(i).th_type == "aniso" ? 1 : 0;
  return best;
}

// gemmi's seconds for the structure of the file (cif.read +
// make_small_structure_from_block, best of three), or -1.
double gemmi_structure_seconds(const std::string& path, int& atoms, int& aniso) {
  std::string out;
  double t = -1;
  const std::string script = std::string(SUITE_BENCH_DIR) + "/structure_files_peer.py";
  if (!run_peer({script, "--structure", path}, out) || std::sscanf(out.c_str(), "%lf %d %d", &t, &atoms, &aniso) != 3)
    return -1;
  return t;
}

void BM_cif_p1_structure_50k_atoms_half_aniso(benchmark::State& state) {
  double ours50 = 0, ours25 = 0;
  int n50 = 0, a50 = 0, n25 = 0, a25 = 0;
  for (auto _ : state) {
    ours50 = our_structure_seconds(p1_path(50000), n50, a50);
    ours25 = our_structure_seconds(p1_path(25000), n25, a25);
  }
  int peer_atoms = 0, peer_aniso = 0;
  const double peer50 = gemmi_structure_seconds(p1_path(50000), peer_atoms, peer_aniso);
  state.counters["atoms"] = n50;
  state.counters["aniso"] = a50;
  state.counters["ours_s"] = ours50;
  state.counters["gemmi_s"] = peer50;
  state.counters["gemmi_atoms"] = peer_atoms;
  state.counters["gemmi_aniso"] = peer_aniso;
  state.counters["ratio"] = peer50 > 0 ? ours50 / peer50 : -1;
  state.counters["growth_25k_to_50k"] = ours25 > 0 ? ours50 / ours25 : -1;
  if (peer50 < 0) state.SetLabel("gemmi peer failed");
  else if (n50 != 50000 || a50 != 25000) state.SetLabel("the structure was not read whole");
}
BENCHMARK(BM_cif_p1_structure_50k_atoms_half_aniso)->Unit(benchmark::kMillisecond)->Iterations(1);

// An isotropic CIF of the atoms as a refinement program writes it: a
// monoclinic cell with deviations, the group as H-M and Hall symbols, its
// operators, and an atom loop of eleven columns.
std::string iso_cif(int atoms) {
  std::string s =
      "data_iso\n_cell_length_a 25.1234(5)\n_cell_length_b 30.2345(6)\n_cell_length_c 35.3456(7)\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 101.23(2)\n_cell_angle_gamma 90\n"
      "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n_symmetry_space_group_name_Hall '-P 2ybc'\n"
      "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n'x, -y+1/2, z+1/2'\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n_atom_site_occupancy\n"
      "_atom_site_symmetry_multiplicity\n_atom_site_calc_flag\n_atom_site_refinement_flags\n";
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  static const char* const elements[] = {"C", "N", "O", "S", "Fe", "H"};
  char line[200];
  for (int i = 0; i < atoms; ++i) {
    const char* e = elements[i % 6];
    std::snprintf(line, sizeof line, "%s%d %s %.5f(%d) %.5f(%d) %.5f(%d) %.4f(%d) Uiso 1 4 d .\n", e, i + 1, e,
                  u(gen), 1 + i % 9, u(gen), 1 + i % 7, u(gen), 1 + i % 5, 0.01 + 0.03 * u(gen), 1 + i % 4);
    s += line;
  }
  return s;
}

// Isotropic CIFs of 1,000 to 64,000 atoms read whole through the front (the
// file loaded, cell, group, atoms with their multiplicities) beside gemmi's
// cif.read + make_small_structure_from_block on the same file, in the same
// run: ratio = ours / gemmi's, each the best of five rounds of three.
void BM_cif_isotropic_structure(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path =
      "/tmp/structure_files_bench_iso_" + std::to_string(n) + "_" + std::to_string(getpid()) + ".cif";
  std::ofstream(path, std::ios::binary) << iso_cif(n);
  // Five rounds, ours then gemmi's in each, the minimum of each side: a
  // load that comes and goes on a shared machine meets both alike.
  double ours = 1e30, peer = 1e30;
  int natoms = 0, naniso = 0, peer_atoms = 0, peer_aniso = 0;
  for (auto _ : state)
    for (int round = 0; round < 5 && peer > 0; ++round) {
      ours = std::min(ours, our_structure_seconds(path, natoms, naniso));
      peer = std::min(peer, gemmi_structure_seconds(path, peer_atoms, peer_aniso));
    }
  std::remove(path.c_str());
  state.counters["atoms"] = natoms;
  state.counters["ours_s"] = ours;
  state.counters["gemmi_s"] = peer;
  state.counters["gemmi_atoms"] = peer_atoms;
  state.counters["ratio"] = peer > 0 ? ours / peer : -1;
  if (peer < 0) state.SetLabel("gemmi peer failed");
  else if (natoms != n || peer_atoms != n) state.SetLabel("the structure was not read whole");
}
BENCHMARK(BM_cif_isotropic_structure)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Sites of high symmetry, where the search for each site's symmetry meets
// most operators of the group: 2,000 atoms at 0,0,0 in F m -3 m (192
// operators, 48 of them the site's), and a 134-site structure of F -4 3 m
// with atoms on every kind of its Wyckoff positions (as COD 2104374 has).
std::string high_symmetry_cif(int kind) {
  std::string s = std::string("data_sites\n_cell_length_a ") + (kind == 0 ? "4.05" : "18.4312(3)") +
                  "\n_cell_length_b " + (kind == 0 ? "4.05" : "18.4312(3)") + "\n_cell_length_c " +
                  (kind == 0 ? "4.05" : "18.4312(3)") +
                  "\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                  "_symmetry_space_group_name_H-M '" + (kind == 0 ? "F m -3 m" : "F -4 3 m") +
                  "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                  "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n";
  char line[200];
  if (kind == 0) {
    for (int i = 0; i < 2000; ++i) {
      std::snprintf(line, sizeof line, "Al%d Al 0 0 0 0.0080(2) 1\n", i + 1);
      s += line;
    }
    return s;
  }
  std::mt19937 gen(2104374);
  std::uniform_real_distribution<double> u(0.02, 0.48);
  // The points 4a-4d, then x,x,x (16e), x,0,0 (24f), x,1/4,1/4 (24g),
  // x,x,z (48h) and general atoms, some partially occupied.
  const char* const fixed[] = {"0 0 0", "0.5 0.5 0.5", "0.25 0.25 0.25", "0.75 0.75 0.75"};
  for (int i = 0; i < 134; ++i) {
    char xyz[80];
    const double a = u(gen), b = u(gen), c = u(gen);
    switch (i < 4 ? 0 : i % 5) {
      case 0:
        if (i < 4) {
          std::snprintf(xyz, sizeof xyz, "%s", fixed[i]);
          break;
        }
        [[fallthrough]];
      case 1: std::snprintf(xyz, sizeof xyz, "%.5f(3) %.5f(3) %.5f(3)", a, a, a); break;
      case 2: std::snprintf(xyz, sizeof xyz, "%.5f(4) 0 0", a); break;
      case 3: std::snprintf(xyz, sizeof xyz, "%.5f(4) 0.25 0.25", a); break;
      default:
        if (i % 2 == 0) std::snprintf(xyz, sizeof xyz, "%.5f(3) %.5f(3) %.5f(4)", a, a, c);
        else std::snprintf(xyz, sizeof xyz, "%.5f(3) %.5f(3) %.5f(4)", a, b, c);
    }
    std::snprintf(line, sizeof line, "O%d O %s 0.0%d1(2) %s\n", i + 1, xyz, 1 + i % 8, i % 7 == 0 ? "0.5" : "1");
    s += line;
  }
  return s;
}

// The high-symmetry files read through the front (best of 20 reads of
// 2,000 atoms at the origin, of 200 of the 134 sites) beside gemmi's
// structure read with its sites in the cell (cif.read +
// make_small_structure_from_block + get_all_unit_cell_sites, the peer with
// --sites) in the same run: ratio = ours / gemmi's.
void BM_cif_high_symmetry_sites(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string path =
      "/tmp/structure_files_bench_sym_" + std::to_string(kind) + "_" + std::to_string(getpid()) + ".cif";
  std::ofstream(path, std::ios::binary) << high_symmetry_cif(kind);
  double ours = 1e30;
  int natoms = 0;
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  long images = 0;
  for (auto _ : state)
    for (int k = 0; k < (kind == 0 ? 20 : 200); ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      readn_set_xtal_structure_split(path, cell, spg, atoms, "CIF");
      ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  natoms = err_form ? -1 : atoms.natoms;
  for (int i = 1; i <= atoms.natoms; ++i) images += atoms(i).mult;
  std::string out;
  double peer = -1;
  int peer_atoms = 0, peer_aniso = 0;
  const std::string script = std::string(SUITE_BENCH_DIR) + "/structure_files_peer.py";
  if (!run_peer({script, "--structure", "--sites", path}, out) ||
      std::sscanf(out.c_str(), "%lf %d %d", &peer, &peer_atoms, &peer_aniso) != 3)
    peer = -1;
  std::remove(path.c_str());
  state.counters["atoms"] = natoms;
  state.counters["images"] = static_cast<double>(images);
  state.counters["ours_s"] = ours;
  state.counters["gemmi_s"] = peer;
  state.counters["ratio"] = peer > 0 ? ours / peer : -1;
  if (peer < 0) state.SetLabel("gemmi peer failed");
  else if (natoms != (kind == 0 ? 2000 : 134)) state.SetLabel("the structure was not read whole");
}
BENCHMARK(BM_cif_high_symmetry_sites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// One read of the file in this process, as a program that opens one file
// does: "<seconds> <atoms>" on the standard output.
int read_once(const char* path) {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  const auto t0 = std::chrono::steady_clock::now();
  readn_set_xtal_structure_split(path, cell, spg, atoms, "CIF");
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The peak resident memory of the process, in kB.
  long peak_kb = -1;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, "VmHWM:", 6) == 0) peak_kb = std::atol(line + 6);
    std::fclose(f);
  }
  std::printf("%.6f %d %ld\n", t, err_form ? -1 : atoms.natoms, peak_kb);
  return 0;
}

// Our read and gemmi's of the file, each once in a fresh process, turn
// about, five times: the best seconds of each side, and the peak resident
// memory of each process (gemmi's in a Python interpreter with gemmi
// loaded) in MB.
struct fresh_reads {
  double ours = 1e30, peer = 1e30;
  double ours_mb = -1, peer_mb = -1;
  int natoms = 0, peer_atoms = 0;
};
fresh_reads read_fresh(const std::string& path) {
  fresh_reads r;
  char self[4096] = {0};
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) r.ours = -1;
  for (int round = 0; round < 5 && r.peer > 0 && r.ours > 0; ++round) {
    std::string out;
    double t = -1;
    long kb = -1;
    if (!run_program({std::string(self, static_cast<std::size_t>(len)), "--read-once", path}, out) ||
        std::sscanf(out.c_str(), "%lf %d %ld", &t, &r.natoms, &kb) != 3)
      t = -1;
    r.ours = t < 0 ? -1 : std::min(r.ours, t);
    r.ours_mb = std::max(r.ours_mb, static_cast<double>(kb) / 1024.0);
    std::string pout;
    double pt = -1;
    int aniso = 0;
    long pkb = -1;
    const std::string script = std::string(SUITE_BENCH_DIR) + "/structure_files_peer.py";
    if (!run_peer({script, "--structure", "--once", path}, pout) ||
        std::sscanf(pout.c_str(), "%lf %d %d %ld", &pt, &r.peer_atoms, &aniso, &pkb) != 4)
      pt = -1;
    r.peer = pt < 0 ? -1 : std::min(r.peer, pt);
    r.peer_mb = std::max(r.peer_mb, static_cast<double>(pkb) / 1024.0);
  }
  return r;
}

// The isotropic CIF of 16,000 atoms read once in a fresh process, ours (this
// program started again) and gemmi's (the peer with --once), turn about:
// ratio = ours / gemmi's, each the best of five processes. The first read
// meets a cold heap: the pages of the atom list and of the file's lines.
void BM_cif_isotropic_structure_fresh_process(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path =
      "/tmp/structure_files_bench_fresh_" + std::to_string(n) + "_" + std::to_string(getpid()) + ".cif";
  std::ofstream(path, std::ios::binary) << iso_cif(n);
  char self[4096] = {0};
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  double ours = 1e30, peer = 1e30;
  int natoms = 0, peer_atoms = 0, peer_aniso = 0;
  for (auto _ : state)
    for (int round = 0; round < 5 && len > 0 && peer > 0 && ours > 0; ++round) {
      std::string out;
      double t = -1;
      if (!run_program({std::string(self, static_cast<std::size_t>(len)), "--read-once", path}, out) ||
          std::sscanf(out.c_str(), "%lf %d", &t, &natoms) != 2)
        t = -1;
      ours = t < 0 ? -1 : std::min(ours, t);
      std::string pout;
      double pt = -1;
      const std::string script = std::string(SUITE_BENCH_DIR) + "/structure_files_peer.py";
      if (!run_peer({script, "--structure", "--once", path}, pout) ||
          std::sscanf(pout.c_str(), "%lf %d %d", &pt, &peer_atoms, &peer_aniso) != 3)
        pt = -1;
      peer = pt < 0 ? -1 : std::min(peer, pt);
    }
  std::remove(path.c_str());
  state.counters["atoms"] = natoms;
  state.counters["ours_s"] = ours;
  state.counters["gemmi_s"] = peer;
  state.counters["gemmi_atoms"] = peer_atoms;
  state.counters["ratio"] = peer > 0 && ours > 0 ? ours / peer : -1;
  if (peer < 0 || ours < 0) state.SetLabel(ours < 0 ? "our fresh process failed" : "gemmi peer failed");
  else if (natoms != n || peer_atoms != n) state.SetLabel("the structure was not read whole");
}
BENCHMARK(BM_cif_isotropic_structure_fresh_process)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A series of data blocks (a temperature or pressure series, a paper's
// compounds): each a P 21/c cell, its operators, the atoms with U_ij, and
// the bonds and angles between neighbours.
std::string series_cif(int blocks, int atoms) {
  std::mt19937 gen(13);
  std::uniform_real_distribution<double> u(0.05, 0.45);
  std::string s;
  char line[256];
  for (int b = 1; b <= blocks; ++b) {
    std::snprintf(line, sizeof line,
                  "data_t%d\n_diffrn_ambient_temperature %d\n_cell_length_a %.4f(3)\n_cell_length_b 9.8765(4)\n"
                  "_cell_length_c 11.2233(5)\n_cell_angle_alpha 90\n_cell_angle_beta 101.25(2)\n"
                  "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1 21/c 1'\n",
                  b, 100 + b % 200, 7.1 + 0.0001 * b);
    s += line;
    s += "loop_\n_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n'-x, -y, -z'\n'x, -y+1/2, z+1/2'\n";
    s += "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n_atom_site_occupancy\n";
    for (int i = 1; i <= atoms; ++i) {
      std::snprintf(line, sizeof line, "C%d C %.5f(3) %.5f(3) %.5f(4) 0.0%d(2) Uani 1\n", i, u(gen), u(gen), u(gen),
                    21 + i % 50);
      s += line;
    }
    s += "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
         "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
    for (int i = 1; i <= atoms; ++i) {
      std::snprintf(line, sizeof line, "C%d 0.0231(4) 0.0254(4) 0.0219(4) 0.0012(3) 0.0045(3) -0.0008(3)\n", i);
      s += line;
    }
    s += "loop_\n_geom_bond_atom_site_label_1\n_geom_bond_atom_site_label_2\n_geom_bond_distance\n";
    for (int i = 1; i < atoms; ++i) {
      std::snprintf(line, sizeof line, "C%d C%d 1.%03d(2)\n", i, i + 1, 380 + i % 100);
      s += line;
    }
    s += "loop_\n_geom_angle_atom_site_label_1\n_geom_angle_atom_site_label_2\n_geom_angle_atom_site_label_3\n"
         "_geom_angle\n";
    for (int i = 1; i + 1 < atoms; ++i) {
      std::snprintf(line, sizeof line, "C%d C%d C%d 1%02d.%d(2)\n", i, i + 1, i + 2, 5 + i % 20, i % 10);
      s += line;
    }
  }
  return s;
}

// One structure of 40 atoms followed by its reflections, as a refinement
// program writes them: a loop of six columns and the rows at the file's end.
std::string reflections_cif(int rows) {
  std::string s = series_cif(1, 40);
  s += "loop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n_refln_F_squared_sigma\n"
       "_refln_observed_status\n";
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  char line[128];
  for (int r = 0; r < rows; ++r) {
    std::snprintf(line, sizeof line, "%d %d %d %.2f %.2f o\n", r % 41 - 20, r / 41 % 37 - 18, r / 1517 % 31,
                  1000.0 * u(gen), 3.0 + u(gen));
    s += line;
  }
  return s;
}

// Many data blocks (50 of 40 atoms, 3,000 of 10) and a structure followed by
// 300,000 reflections, the first block read through the front beside
// gemmi's cif.read + make_small_structure_from_block of the first block,
// first in this process (best of five rounds of three, ratio = ours /
// gemmi's), then once in fresh processes (fresh_ratio, and the peak
// resident memory of each process). A reader that reserves what the rest of
// the file could hold for every loop grows with the square of the blocks.
void file_beside_gemmi(benchmark::State& state, const std::string& path, int want);

void structure_beside_gemmi(benchmark::State& state, const std::string& text, const std::string& name, int want) {
  const std::string path = "/tmp/structure_files_bench_" + name + "_" + std::to_string(getpid()) + ".cif";
  std::ofstream(path, std::ios::binary) << text;
  file_beside_gemmi(state, path, want);
  std::remove(path.c_str());
}

void file_beside_gemmi(benchmark::State& state, const std::string& path, int want) {
  double ours = 1e30, peer = 1e30;
  int natoms = 0, naniso = 0, peer_atoms = 0, peer_aniso = 0;
  fresh_reads fresh;
  for (auto _ : state) {
    for (int round = 0; round < 5 && peer > 0; ++round) {
      ours = std::min(ours, our_structure_seconds(path, natoms, naniso));
      peer = std::min(peer, gemmi_structure_seconds(path, peer_atoms, peer_aniso));
    }
    fresh = read_fresh(path);
  }
  std::error_code ec;
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1.0e6;
  state.counters["atoms"] = natoms;
  state.counters["ours_s"] = ours;
  state.counters["gemmi_s"] = peer;
  state.counters["gemmi_atoms"] = peer_atoms;
  state.counters["ratio"] = peer > 0 ? ours / peer : -1;
  state.counters["fresh_ours_s"] = fresh.ours;
  state.counters["fresh_gemmi_s"] = fresh.peer;
  state.counters["fresh_ratio"] = fresh.peer > 0 && fresh.ours > 0 ? fresh.ours / fresh.peer : -1;
  state.counters["ours_peak_MB"] = fresh.ours_mb;
  state.counters["gemmi_peak_MB"] = fresh.peer_mb;
  if (peer < 0 || fresh.peer < 0) state.SetLabel("gemmi peer failed");
  else if (fresh.ours < 0) state.SetLabel("our fresh process failed");
  else if (natoms != want || peer_atoms != want || fresh.natoms != want) state.SetLabel("the structure was not read whole");
}

void BM_cif_many_blocks(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0)), atoms = static_cast<int>(state.range(1));
  structure_beside_gemmi(state, series_cif(blocks, atoms), "blocks_" + std::to_string(blocks), atoms);
}
BENCHMARK(BM_cif_many_blocks)->Args({50, 40})->Args({3000, 10})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_cif_structure_and_reflections(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  structure_beside_gemmi(state, reflections_cif(rows), "refln_" + std::to_string(rows), 40);
}
BENCHMARK(BM_cif_structure_and_reflections)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A measured powder profile: COD 1517474 (9 sites and a profile loop of
// about 4,000 points), read in place from the shared data beside the project.
void BM_cif_measured_powder_profile(benchmark::State& state) {
  const std::string folder = std::string(SUITE_BENCH_DIR) + "/../../shared/data/realfiles";
  const std::string path = folder + "/1517474.cif";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    for (auto _ : state) {
    }
    state.SetLabel("no " + folder);
    return;
  }
  file_beside_gemmi(state, path, 9);
}
BENCHMARK(BM_cif_measured_powder_profile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--read-once") return read_once(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::remove(cif_path().c_str());
  for (int n : {25000, 50000}) std::remove(p1_path(n).c_str());
  return 0;
}
