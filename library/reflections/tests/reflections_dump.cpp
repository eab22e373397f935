// Answers the oracle script's requests on stdin, one per line:
//   rows                          the 612 table rows: index|number|hm|hall|setting
//   catalogue                     the reflection-condition catalogue
//   group fix <row> <ops>         the current group from the operators ("x,y,z;...")
//   group sg <row>                the current group built by set_spacegroup from the row's symbol
//   box <n>                       h k l absent mult(friedel) mult(no friedel) in_asu rep(3), |h|,|k|,|l| <= n
//   list a b c al be ga smax      hkl_uni_reflect with friedel: h k l mult s
//   cond                          the gate fields and the conditions found
//   est a b c al be ga smax       get_maxnumref with the group's multiplicity, and the
//                                 number of classes that hkl_gen lists
//   count a b c al be ga smax     get_maxnumref without multiplicity, and the number of
//                                 reflections of the cell (group P1) up to smax
// Each answer ends with a line "end".
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "group_fixture.h"
#include "reflections/reflections_utilities.h"

namespace {

crystal_cell cell_of(std::istringstream& in, float& smax) {
  float a, b, c, al, be, ga;
  in >> a >> b >> c >> al >> be >> ga >> smax;
  crystal_cell cell;
  set_crystal_cell(vec3f{{a, b, c}}, vec3f{{al, be, ga}}, cell);
  return cell;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  space_group g;
  std::string line;
  std::vector<reflect> refs(400000);
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    std::ostringstream out;
    if (cmd == "rows") {
      for (int i = 1; i <= spgr_info_rows_count; ++i) {
        const spgr_info_row& r = spgr_table_row(i);
        out << i << '|' << r.number << '|' << r.hm.trimmed() << '|' << r.hall.trimmed() << '|'
            << r.setting_note.trimmed() << '\n';
      }
    } else if (cmd == "catalogue") {
      for (const ref_condition& c : ref_condition_table) {
        out << c.number << ' ' << c.section;
        for (const auto& row : c.zone) out << ' ' << row[0] << ' ' << row[1] << ' ' << row[2];
        out << ' ' << c.free[0] << ' ' << c.free[1] << ' ' << c.free[2] << ' ' << c.form[0] << ' ' << c.form[1] << ' '
            << c.form[2] << ' ' << c.modulus << ' ' << c.gate << ' ' << c.count << ' ' << c.shares << '\n';
      }
    } else if (cmd == "group") {
      std::string mode;
      int row = 0;
      in >> mode >> row;
      try {
        if (mode == "fix") {
          std::string ops;
          std::getline(in, ops);
          g = fixture::from_operators(ops, row);
        } else {
          set_spacegroup(spgr_table_row(row).hm.trimmed(), g);
          if (symm_error) out << "error " << symm_error_message.trimmed() << '\n';
        }
        out << "ok " << g.number << ' ' << g.num_ops << ' ' << g.multiplicity << ' ' << g.centric_code << '\n';
      } catch (const std::exception& e) {
        out << "error " << e.what() << '\n';
      }
    } else if (cmd == "box") {
      int n = 0;
      in >> n;
      for (int h = -n; h <= n; ++h)
        for (int k = -n; k <= n; ++k)
          for (int l = -n; l <= n; ++l) {
            const vec3i t{{h, k, l}};
            if (h == 0 && k == 0 && l == 0) continue;
            const vec3i r = get_hequiv_asu(t, g);
            out << h << ' ' << k << ' ' << l << ' ' << hkl_absenti(t, g) << ' ' << hkl_multi(t, g, true) << ' '
                << hkl_multi(t, g, false) << ' ' << (asu_hkl(t, g) == t) << ' ' << r(1) << ' ' << r(2) << ' ' << r(3)
                << '\n';
          }
    } else if (cmd == "list") {
      float smax = 0;
      const crystal_cell cell = cell_of(in, smax);
      int num = 0;
      init_err_refl();
      hkl_uni_reflect(cell, g, true, 0.0f, smax, "s", num, refs);
      if (refl_error) out << "error full\n";
      for (int i = 0; i < num; ++i) {
        const reflect& r = refs[static_cast<std::size_t>(i)];
        out << r.hkl(1) << ' ' << r.hkl(2) << ' ' << r.hkl(3) << ' ' << r.mult << ' ' << r.s << '\n';
      }
    } else if (cmd == "cond") {
      out << g.crystal_system.trimmed() << '|' << g.lattice_symbol.trimmed() << '|' << g.laue_class.trimmed() << '\n';
      for (int n : reflection_conditions_found(g)) out << n << ' ';
      out << '\n';
    } else if (cmd == "est") {
      float smax = 0;
      const crystal_cell cell = cell_of(in, smax);
      int unique = 0;
      hkl_gen(cell, g, true, 0.0f, smax, unique, refs);
      out << get_maxnumref(smax, cell.direct_volume, std::nullopt, g.multiplicity) << ' ' << unique << '\n';
    } else if (cmd == "count") {
      float smax = 0;
      const crystal_cell cell = cell_of(in, smax);
      int total = 0;
      hkl_gen_sxtal_reflection(cell, fixture::from_operators("x,y,z"), smax, total, refs);
      out << get_maxnumref(smax, cell.direct_volume) << ' ' << total << '\n';
    } else {
      out << "error unknown request " << cmd << '\n';
    }
    out << "end\n";
    std::cout << out.str() << std::flush;
  }
  return 0;
}
