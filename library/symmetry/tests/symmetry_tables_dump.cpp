// Prints the built-in tables as tab-separated lines for the oracle scripts:
//   S row number hm hall laue_code pg_code asu1..asu6 setting_note
//   G number symbol generator-list
//   W row hm spgr_row text1 ... (the representatives)
//   E number schoenflies ml ko bc za
// Texts are written without their trailing blanks; leading blanks are kept.
#include <cstdio>
#include <string>

#include "symmetry/symmetry_tables.h"

namespace {
std::string t(std::string_view s) { return std::string(trim_right(s)); }
}  // namespace

int main() {
  for (int i = 1; i <= spgr_info_rows_count; ++i) {
    const spgr_info_row& r = spgr_table_row(i);
    std::printf("S\t%d\t%d\t%s\t%s\t%d\t%d", i, r.number, t(r.hm.view()).c_str(), t(r.hall.view()).c_str(),
                r.laue_code, r.pg_code);
    for (int a : r.asu) std::printf("\t%d", a);
    std::printf("\t%s\n", t(r.setting_note.view()).c_str());
  }
  for (int n = 1; n <= it_gen_rows_count; ++n) {
    text<130> list;
    get_generators(std::to_string(n), list);
    std::printf("G\t%d\t%s\t%s\n", n, t(it_gen_table[static_cast<std::size_t>(n - 1)].sub(1, 10)).c_str(),
                t(list.view()).c_str());
  }
  for (int i = 1; i <= wyckoff_info_rows_count; ++i) {
    const wyckoff_info_row& w = wyckoff_table_row(i);
    std::printf("W\t%d\t%s\t%d", i, t(w.hm.view()).c_str(), find_spgr_hm(w.hm.view()));
    for (int k = 0; k < w.orbit_count; ++k) std::printf("\t%s", t(w.orbit_rep[static_cast<std::size_t>(k)].view()).c_str());
    std::printf("\n");
  }
  set_system_equiv();
  for (int k = 1; k <= system_equiv_rows_count; ++k) {
    const system_equiv_row& e = system_equiv(k);
    std::printf("E\t%d\t%s\t%s\t%s\t%s\t%s\n", k, t(e.schoenflies.view()).c_str(), t(e.ml.view()).c_str(),
                t(e.ko.view()).c_str(), t(e.bc.view()).c_str(), t(e.za.view()).c_str());
  }
  return 0;
}
