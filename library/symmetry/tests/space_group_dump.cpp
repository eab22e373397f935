// Answers the requests of space_group_oracle.py, one per line on stdin, one
// answer line each on stdout (fields separated by "|"):
//   rows                         -> 612 lines: row|number|hm|hall|setting note
//   build|MODE|SYMBOL|G1;G2;...  -> ok|FIELDS   or   err|message
//       MODE "-" for none; generators only for GEN and FIX (count = their number).
//       FIELDS: number|hm|hall|crystal system|laue|point group|lattice letter|
//               lattice symbol|num_lattice|centric code|centre x y z|num_ops|
//               multiplicity|num_gen|setting text|op texts joined by ";"|
//               Wyckoff orbits "mult:pos&pos&..." joined by ";"
//   hms|SYMBOL                   -> the same for the Hermann-Mauguin rules alone
//                                   (mode HMS, so the seven Hall-built rows too)
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string real(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

void answer(const space_group& g) {
  if (symm_error) {
    std::cout << "err|" << symm_error_message.str() << "\n";
    return;
  }
  std::cout << "ok|" << g.number << "|" << g.hm_symbol.str() << "|" << g.hall_symbol.str() << "|"
            << g.crystal_system.str() << "|" << g.laue_class.str() << "|" << g.point_group.str() << "|"
            << g.lattice_letter.str() << "|" << g.lattice_symbol.str() << "|" << g.num_lattice << "|"
            << g.centric_code << "|" << real(g.inversion_centre(1)) << " " << real(g.inversion_centre(2)) << " "
            << real(g.inversion_centre(3)) << "|" << g.num_ops << "|" << g.multiplicity << "|" << g.num_gen << "|"
            << g.setting_text.str() << "|";
  for (int i = 0; i < std::min(g.multiplicity, max_sym_ops); ++i)
    std::cout << (i ? ";" : "") << g.op_texts[static_cast<std::size_t>(i)].str();
  std::cout << "|";
  for (int k = 0; k < g.wyckoff.num_orbits; ++k) {
    const wyckoff_site& w = g.wyckoff.orbits[static_cast<std::size_t>(k)];
    std::cout << (k ? ";" : "") << w.multiplicity << ":";
    for (int p = 0; p < w.num_positions; ++p) std::cout << (p ? "&" : "") << w.positions[static_cast<std::size_t>(p)].str();
  }
  std::cout << "\n";
}

}  // namespace

int main() {
  std::string line;
  space_group g;
  while (std::getline(std::cin, line)) {
    if (line == "rows") {
      for (int i = 1; i <= spgr_info_rows_count; ++i) {
        const spgr_info_row& r = spgr_table_row(i);
        std::cout << i << "|" << r.number << "|" << r.hm.str() << "|" << r.hall.str() << "|" << r.setting_note.str()
                  << "\n";
      }
    } else if (line.rfind("build|", 0) == 0) {
      const std::vector<std::string> f = split(line, '|');
      const std::string mode = f.size() > 1 ? f[1] : "-";
      const std::string symbol = f.size() > 2 ? f[2] : "";
      std::vector<std::string> gens;
      if (f.size() > 3 && !f[3].empty()) gens = split(f[3], ';');
      if (mode == "GEN" || mode == "FIX") set_spacegroup(symbol, g, gens, static_cast<int>(gens.size()), mode);
      else if (mode == "-") set_spacegroup(symbol, g);
      else set_spacegroup(symbol, g, mode);
      answer(g);
    } else if (line.rfind("hms|", 0) == 0) {
      // The Hermann-Mauguin rules alone, completed as the constructor completes them.
      const std::string symbol = line.substr(4);
      int cs = 0, cc = 0, lt = 0, n = 0;
      std::array<mat3i, max_reduced_ops> r{};
      std::array<vec3f, max_reduced_ops> t{};
      text<2> ls;
      get_so_from_hms(cs, cc, lt, n, r, t, ls, symbol);
      if (symm_error) {
        std::cout << "err|" << symm_error_message.str() << "\n";
        continue;
      }
      std::vector<std::string> gens;
      for (int k = 0; k < n; ++k) gens.push_back(get_symsymbi(r[static_cast<std::size_t>(k)], t[static_cast<std::size_t>(k)]));
      if (cc == 2) gens.emplace_back("-x,-y,-z");
      for (int k = 2; k <= current_num_lattice; ++k) {
        mat3i id = mat3i::identity();
        gens.push_back(get_symsymbi(id, current_lattice_vectors[static_cast<std::size_t>(k - 1)]));
      }
      std::cout << n << "|" << cc << "|" << ls.str() << "|";
      for (std::size_t k = 0; k < gens.size(); ++k) std::cout << (k ? ";" : "") << gens[k];
      std::cout << "\n";
    } else {
      std::cout << "err|unknown request\n";
    }
  }
  return 0;
}
