// structure_files: a 10 MB CIF with a 100,000-row atom loop, parsed once
// (cif_parse) and read whole through the front (parse, cell, group, atoms with
// their multiplicities), beside gemmi.cif.read on the same file
// (structure_files_peer.py, system Python) in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::remove(cif_path().c_str());
  return 0;
}
