// Small jobs built in memory for the symmetry constraints: known structures
// whose atoms sit on general and special positions, each coordinate coded
// 1.0 and the betas (or Biso) refined without numbers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "job/quorvel_codes.h"
#include "job/quorvel_init.h"
#include "job/quorvel_params.h"

namespace symmetry_jobs {

// A new empty job: work arrays for 500 parameters, defaults, Aut 1.
inline void fresh_job(int patterns = 1) {
  deallocate_all();
  job.dims = {10, 10, 500, 10};
  job.NPATT = patterns;
  allocate_arrays();
  init_val();
  job.Nph = 0;
  job.Aut = 1;
  job.Cry = 0;
  job.domain_sets = {};
  for (int n = 1; n <= max_phases; ++n) {
    job.phase(n).domain_set = 0;
    job.phase(n).Nvk_sign = "N";
  }
  for (int p = 1; p <= patterns; ++p) job.pattern(p).refine_flag = 1;
  for (int n = 1; n <= max_phases; ++n)
    for (int p = 1; p <= max_patterns; ++p) {
      job.phase(n).pat(p).profile_value = {};
      job.phase(n).pat(p).profile_code = {};
    }
}

struct atom_spec {
  const char* label;
  float x, y, z;
  int N_t;      // 0 Biso, 2 betas, -2 Biso to betas
  float biso;   // Biso, or the scale of the betas
};

struct phase_spec {
  const char* symbol;  // as the library reads it (Hall symbol)
  const char* cctbx;   // the same group for cctbx
  float cell[6];
  std::vector<atom_spec> atoms;
};

// Appends a phase: its group, its cell read in (cellx and cell_const as the
// reader does) for every pattern, cell codes a..gamma 1.0 and atoms with
// X, Y, Z coded 1.0, Biso coded 1.0 (N_t 0, -2) or six betas coded 1.0 (N_t 2)
// with values biso * (1.0, 0.9, 0.8, 0.1, 0.2, 0.3) / 100.
inline void add_phase(const phase_spec& s) {
  const int i = ++job.Nph;
  pcr_phase& ph = job.phase(i);
  ph.name = "phase";
  ph.Jbt = 0;
  set_spacegroup(s.symbol, ph.spg, std::string_view("HAL"));
  for (int p = 1; p <= job.NPATT; ++p) {
    ph.pat(p).contrib = 1;
    for (int k = 1; k <= 6; ++k) {
      ph.pat(p).pattern_cell(k) = s.cell[k - 1];
      cellx.cell(k) = s.cell[k - 1];
    }
    cell_const(i, p);
    for (int k = 6; k <= 11; ++k) ph.pat(p).profile_code(k) = 1.0f;
  }
  int offset = 0;
  for (int j = 1; j < i; ++j) offset += job.phase(j).Nat;
  ph.Nat = static_cast<int>(s.atoms.size());
  for (std::size_t k = 0; k < s.atoms.size(); ++k) {
    const atom_spec& a = s.atoms[k];
    pcr_atom& at = job.atom(offset + static_cast<int>(k) + 1);
    at.Atom = a.label;
    at.Typ = a.label;
    at.N_t = a.N_t;
    at.value(1) = a.x;
    at.value(2) = a.y;
    at.value(3) = a.z;
    at.value(5) = 1.0f;
    for (int c = 1; c <= 3; ++c) at.code(c) = 1.0f;
    if (a.N_t == 2) {
      const float f[6] = {1.0f, 0.9f, 0.8f, 0.1f, 0.2f, 0.3f};
      for (int c = 0; c < 6; ++c) {
        at.value(13 + c) = a.biso * f[c] / 100.0f;
        at.code(13 + c) = 1.0f;
      }
    } else {
      at.value(4) = a.biso;
      at.code(4) = 1.0f;
    }
  }
}

inline std::vector<phase_spec> phases_of(std::string_view name) {
  if (name == "rutile")
    return {{"-P 4n 2n", "P 42/m n m", {4.594f, 4.594f, 2.959f, 90, 90, 90},
             {{"Ti", 0, 0, 0, 2, 0.4f}, {"O", 0.3049f, 0.3049f, 0, -2, 0.6f}}}};
  if (name == "corundum")
    return {{"-R 3 2\"c", "R -3 c :H", {4.759f, 4.759f, 12.99f, 90, 90, 120},
             {{"Al", 0, 0, 0.3523f, 2, 0.3f}, {"O", 0.3064f, 0, 0.25f, 2, 0.4f}}}};
  if (name == "spinel")
    return {{"-F 4vw 2vw 3", "F d -3 m :2", {8.08f, 8.08f, 8.08f, 90, 90, 90},
             {{"Mg", 0.125f, 0.125f, 0.125f, 2, 0.5f}, {"Al", 0.5f, 0.5f, 0.5f, 2, 0.4f},
              {"O", 0.2624f, 0.2624f, 0.2624f, 2, 0.6f}}}};
  if (name == "p21c")
    return {{"-P 2ybc", "P 1 21/c 1", {5.1f, 7.2f, 8.3f, 90, 103.5f, 90},
             {{"C1", 0.12f, 0.34f, 0.56f, 2, 0.5f}, {"Fe", 0, 0, 0, 0, 0.7f}, {"O2", 0.5f, 0, 0.5f, 2, 0.5f},
              {"N3", 0.71f, 0.23f, 0.08f, -2, 0.9f}}}};
  if (name == "p1121b")
    return {{"-P 2bc", "P 1 1 21/b", {5.1f, 7.2f, 8.3f, 90, 90, 97.0f},
             {{"C1", 0.12f, 0.34f, 0.56f, 2, 0.5f}, {"Fe", 0, 0.5f, 0, 2, 0.7f}, {"N2", 0.31f, 0.77f, 0.41f, -2, 0.9f}}}};
  if (name == "threefold")
    return {{" P 2ac 2ab 3", "P 21 3", {6.0f, 6.0f, 6.0f, 90, 90, 90},
             {{"Si", 0.2f, 0.2f, 0.2f, 2, 0.5f}, {"O1", 0.87f, 0.87f, 0.87f, -2, 0.6f},
              {"O2", 0.11f, 0.23f, 0.37f, 2, 0.7f}}}};
  return {};
}

inline const std::vector<std::string>& job_names() {
  static const std::vector<std::string> names = {"rutile", "corundum", "spinel", "p21c", "p1121b", "threefold", "all"};
  return names;
}

// Builds one of the jobs above ("all": every phase in one job, over two
// patterns). False for an unknown name.
inline bool build(std::string_view name) {
  std::vector<phase_spec> list;
  if (name == "all") {
    for (const std::string& n : job_names())
      if (n != "all")
        for (const phase_spec& s : phases_of(n)) list.push_back(s);
  } else {
    list = phases_of(name);
  }
  if (list.empty()) return false;
  fresh_job(name == "all" ? 2 : 1);
  for (const phase_spec& s : list) add_phase(s);
  return true;
}

// The cctbx symbol of phase i of a job.
inline std::string hall_of(std::string_view name, int i) {
  std::vector<phase_spec> list;
  if (name == "all") {
    for (const std::string& n : job_names())
      if (n != "all")
        for (const phase_spec& s : phases_of(n)) list.push_back(s);
  } else {
    list = phases_of(name);
  }
  return i >= 1 && i <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i - 1)].cctbx : "";
}

}  // namespace symmetry_jobs
