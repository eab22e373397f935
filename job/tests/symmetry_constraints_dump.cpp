// Answers the requests of symmetry_constraints_oracle.py on stdin, one per line:
//   G <n> then n operator lines   -> phase 1's group built from those
//                                    generators: "ok <multiplicity>" or "error <message>"
//   R <row>                        -> phase 1's group built from the Hall symbol of
//                                    a table row: "<number>|<laue>|<table setting>|<error>"
//   P <x> <y> <z>                  -> X, Y, Z coded 1.0 with N = 0 (get_atompos_ctr):
//                                    "<N> <order> <X code> <Y code> <Z code>", then the
//                                    site's rotations, one per line (9 integers)
//   B <x> <y> <z> <b1> ... <b6>    -> six betas coded 1.0 with N = 0 (get_atombet_ctr):
//                                    "<N> <6 codes> <6 values>", then the landed
//                                    relations: "<6 indices> <6 factors>"
//   C <a> <b> <c> <al> <be> <ga>   -> cell_const on phase 1 in pattern 1: with the
//                                    counter on codes 11..61 (N = 6) and on codes 1.0
//                                    (N = 0), then without it on that cell:
//                                    "<6 codes>|<N> <6 codes>|<6 cell values> <6 coefficients>"
//   I <a> <b> <c> <al> <be> <ga> <B> -> the cell kept for phase 1, then
//                                    get_betas_from_biso with B coded 21.0 and 0:
//                                    "<6 betas> <6 codes>|<6 codes>"
//   E <job>                        -> one of the end-to-end jobs after
//                                    set_symmetryconstraints and mod_codes: per phase
//                                    "phase <hall>", its cell's numbers and
//                                    multipliers, then per atom a line of position,
//                                    numbers and multipliers, betas likewise, and the
//                                    number of Biso
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "job/quorvel_codes.h"
#include "job/quorvel_params.h"
#include "symmetry/symmetry_tables.h"
#include "symmetry_test_jobs.h"

namespace {

void print_floats(const float* v, int n) {
  char buf[40];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v[i]));
    std::cout << buf;
  }
}

void end_to_end(const std::string& name) {
  if (!symmetry_jobs::build(name)) {
    std::cout << "error unknown job\n";
    return;
  }
  set_symmetryconstraints(0);
  mod_codes();
  int offset = 0;
  for (int i = 1; i <= job.Nph; ++i) {
    pcr_phase& ph = job.phase(i);
    std::cout << "phase " << symmetry_jobs::hall_of(name, i) << '\n';
    for (int p = 1; p <= job.NPATT; ++p) {
      std::cout << "cell";
      for (int k = 6; k <= 11; ++k) std::cout << ' ' << ph.pat(p).profile_param(k);
      print_floats(&ph.pat(p).profile_code(6), 6);
      std::cout << '\n';
    }
    for (int a = offset + 1; a <= offset + ph.Nat; ++a) {
      const pcr_atom& at = job.atom(a);
      std::cout << "atom " << at.Atom.trimmed() << ' ' << at.N_t;
      print_floats(&at.value(1), 3);
      for (int k = 1; k <= 3; ++k) std::cout << ' ' << at.param(k);
      print_floats(&at.code(1), 3);
      std::cout << " |";
      print_floats(&at.value(13), 6);
      for (int k = 13; k <= 18; ++k) std::cout << ' ' << at.param(k);
      print_floats(&at.code(13), 6);
      std::cout << " | " << at.param(4) << '\n';
    }
    offset += ph.Nat;
  }
  std::cout << "end\n";
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  symmetry_jobs::fresh_job();
  pcr_phase& ph = job.phase(1);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const char kind = line[0];
    std::istringstream in(line.substr(1));
    if (kind == 'G') {
      int n = 0;
      in >> n;
      std::vector<std::string> gens(static_cast<std::size_t>(n));
      for (auto& t : gens) std::getline(std::cin, t);
      set_spacegroup(" ", ph.spg, gens, n, std::string_view("GEN"));
      if (symm_error)
        std::cout << "error " << symm_error_message.trimmed() << '\n';
      else
        std::cout << "ok " << ph.spg.multiplicity << '\n';
    } else if (kind == 'R') {
      int row = 0;
      in >> row;
      set_spacegroup(spgr_table_row(row).hall.view(), ph.spg, std::string_view("HAL"));
      std::cout << ph.spg.number << '|' << ph.spg.laue_class.trimmed() << '|' << ph.spg.table_setting.trimmed() << '|'
                << (symm_error ? symm_error_message.trimmed() : "") << '\n';
    } else if (kind == 'P') {
      vec3f x, codes{{1.0f, 1.0f, 1.0f}};
      in >> x(1) >> x(2) >> x(3);
      std::array<int, max_reduced_ops> site{};
      int order = 0, n = 0;
      get_stabilizer(x, ph.spg, order, site);
      get_atompos_ctr(x, ph.spg, n, codes);
      std::cout << n << ' ' << order;
      print_floats(&codes(1), 3);
      std::cout << '\n';
      for (int k = 0; k < order; ++k) {
        const mat3i& r = ph.spg.ops[static_cast<std::size_t>(site[static_cast<std::size_t>(k)] - 1)].rotation;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) std::cout << r(i, j) << (i == 3 && j == 3 ? '\n' : ' ');
      }
    } else if (kind == 'B') {
      vec3f x;
      beta6 b{}, codes;
      codes.fill(1.0f);
      in >> x(1) >> x(2) >> x(3);
      for (float& v : b) in >> v;
      int n = 0;
      get_atombet_ctr(x, b, ph.spg, n, codes);
      std::cout << n;
      print_floats(codes.data(), 6);
      print_floats(b.data(), 6);
      std::cout << '\n';
      b_relation_codes rc{};
      b_relation_factors rf{};
      get_site_b_relations(x, ph.spg, rc, rf);
      for (int v : rc) std::cout << v << ' ';
      print_floats(rf.data(), 6);
      std::cout << '\n';
    } else if (kind == 'C') {
      job_array<float, 6> cell{};
      for (int k = 1; k <= 6; ++k) in >> cell(k);
      auto& w = ph.pat(1).profile_code;
      for (int k = 6; k <= 11; ++k) w(k) = static_cast<float>(10 * (k - 5) + 1);
      int n = 6;
      cellx.cell = cell;
      cell_const(1, 1, n);
      print_floats(&w(6), 6);
      for (int k = 6; k <= 11; ++k) w(k) = 1.0f;
      n = 0;
      cell_const(1, 1, n);
      std::cout << '|' << n;
      print_floats(&w(6), 6);
      cellx.cell = cell;
      cell_const(1, 1);
      std::cout << '|';
      print_floats(&cellx.cell(1), 6);
      print_floats(&cellx.derived(1), 6);
      std::cout << '\n';
    } else if (kind == 'I') {
      job_array<float, 6> cell{};
      for (int k = 1; k <= 6; ++k) in >> cell(k);
      float biso = 0;
      in >> biso;
      cellx.cell = cell;
      ph.cell_kept = 0;
      cell_const(1, 1);
      beta6 b{}, c{};
      get_betas_from_biso(1, biso, 21.0f, b, c);
      print_floats(b.data(), 6);
      print_floats(c.data(), 6);
      get_betas_from_biso(1, biso, 0.0f, b, c);
      std::cout << '|';
      print_floats(c.data(), 6);
      std::cout << '\n';
    } else if (kind == 'E') {
      std::string name;
      in >> name;
      end_to_end(name);
      symmetry_jobs::fresh_job();
    } else {
      std::cout << "?\n";
    }
  }
  return 0;
}
