// Answers the requests of site_symmetry_oracle.py on stdin, one per line:
//   S <x,y,z text>              -> the symmetry-element symbol
//   G <L> <code> <cx> <cy> <cz> <n> then n lines of the reduced set
//                               -> builds the group record ("ok <multiplicity>")
//   P <x> <y> <z>               -> "<multiplicity> <stabilizer order> <orbit count>"
//                                  then "<codes...> <factors...>", then the
//                                  orbit points, one per line
//   R <row>                     -> the table row's group rebuilt from its
//                                  generators and named: "<Hall>|<error>|<number>"
//   B <hall>|m11 m12 ... m33 p1 p2 p3 -> similar_transf_sg (kind "IT"): "<n>" and n operator texts, or "error <message>"
//   C <number> <from> <to>      -> setting_change: "<n>" and n operator texts, or "error <message>"
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/math_gen.h"
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"
#include "site_symmetry_groups.h"  // make_group: a record laid out as the constructor does

#include <memory>


int main() {
  std::ios::sync_with_stdio(false);
  space_group g;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const char kind = line[0];
    std::istringstream in(line.substr(1));
    if (kind == 'S') {
      std::string text;
      in >> text;
      std::cout << symmetry_symbol_xyz(text) << '\n';
    } else if (kind == 'G') {
      char letter = 'P';
      int code = 1, n = 0;
      vec3f c;
      in >> letter >> code >> c(1) >> c(2) >> c(3) >> n;
      std::vector<std::string> reduced(static_cast<std::size_t>(n));
      for (auto& t : reduced) std::getline(std::cin, t);
      g = site_test::make_group(letter, code, std::vector<std::string_view>(reduced.begin(), reduced.end()), c);
      std::cout << "ok " << g.multiplicity << '\n';
    } else if (kind == 'P') {
      vec3f x;
      in >> x(1) >> x(2) >> x(3);
      std::vector<int> stab(max_sym_ops);
      int order = 0, count = 0;
      get_stabilizer(x, g, order, stab);
      std::vector<vec3f> orbit(max_sym_ops);
      get_orbit(x, g, count, orbit);
      b_relation_codes codes{};
      b_relation_factors factors{};
      get_site_b_relations(x, g, codes, factors);
      std::cout << get_multip_pos(x, g) << ' ' << order << ' ' << count << ' ' << (symm_error ? 1 : 0) << '\n';
      for (int v : codes) std::cout << v << ' ';
      for (float v : factors) std::cout << v << ' ';
      std::cout << '\n';
      char buf[80];
      for (int i = 0; i < count; ++i) {
        const vec3f& p = orbit[static_cast<std::size_t>(i)];
        std::snprintf(buf, sizeof buf, "%.7f %.7f %.7f\n", p(1), p(2), p(3));
        std::cout << buf;
      }
    } else if (kind == 'R') {
      int row = 0;
      in >> row;
      auto t = std::make_unique<space_group>();
      set_spacegroup(spgr_table_row(row).hall.view(), *t, std::string_view("HAL"));
      std::vector<std::string> gens;
      for (int i = 0; i < t->num_ops; ++i) gens.push_back(t->op_texts[static_cast<std::size_t>(i)].str());
      if (t->centric_code != 1) gens.push_back(t->op_texts[static_cast<std::size_t>(t->num_ops)].str());
      const int block = t->centric_code == 1 ? t->num_ops : 2 * t->num_ops;
      for (int l = 1; l < t->num_lattice; ++l) gens.push_back(t->op_texts[static_cast<std::size_t>(block * l)].str());
      auto h = std::make_unique<space_group>();
      set_spacegroup(" ", *h, gens, static_cast<int>(gens.size()), std::string_view("GEN"));
      if (!symm_error) get_hallsymb_from_gener(*h);
      std::cout << h->hall_symbol.str() << '|' << (symm_error ? symm_error_message.str() : "") << '|' << h->number << '\n';
    } else if (kind == 'B' || kind == 'C') {
      auto t = std::make_unique<space_group>();
      auto out = std::make_unique<space_group>();
      if (kind == 'B') {
        const std::string rest = line.substr(2);
        const std::size_t bar = rest.find('|');
        std::istringstream nums(rest.substr(bar + 1));
        mat3f m;
        vec3f p;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) nums >> m(i, j);
        nums >> p(1) >> p(2) >> p(3);
        set_spacegroup(rest.substr(0, bar), *t, std::string_view("HAL"));
        if (!symm_error) similar_transf_sg(m, p, *t, *out, "IT");
      } else {
        std::string number, from, to;
        in >> number >> from >> to;
        set_spacegroup(number, *t);
        text<35> t1, t2;
        if (!symm_error) setting_change(from, to, *t, t1, t2);
        *out = *t;
      }
      if (symm_error) {
        std::cout << "error " << symm_error_message.str() << '\n';
      } else {
        std::cout << out->multiplicity << '\n';
        for (int i = 0; i < out->multiplicity && i < max_sym_ops; ++i)
          std::cout << get_symsymbi(out->ops[static_cast<std::size_t>(i)].rotation, out->ops[static_cast<std::size_t>(i)].translation) << '\n';
      }
    } else {
      std::cout << "?\n";
    }
  }
  return 0;
}
