// Answers the requests of crystallographic_symmetry_oracle.py, one per line on
// stdin, one answer line each on stdout (fields separated by "|"):
//   rows                      -> 612 lines: row|number|hm|hall|laue code|point-group code
//   parse|TEXT                -> ok|r11 .. r33|t1 t2 t3|get_symsymbi text   or   err|message
//   class|CENTRIC|OP;OP;...   -> ok|crystal code|family letter|laue|point group|hexagonal   or   err|message
//   refs                      -> 72 lines: family|symbol index|r11 .. r33|element text|Kovalev|Seitz rotation
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"

namespace {

// Writes the nine elements row by row; the test on s.empty() puts a blank before each element but
// the first, so the field has no leading blank.
std::string ints(const mat3i& r) {
  std::string s;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += (s.empty() ? "" : " ") + std::to_string(r(i, j));
  return s;
}

std::string reals(const vec3f& t) {
  char buf[64];
  // Nine significant digits are enough to tell neighbouring float values apart; three such numbers
  // with sign and exponent and two blanks stay below the 64 characters.
  std::snprintf(buf, sizeof buf, "%.9g %.9g %.9g", static_cast<double>(t(1)), static_cast<double>(t(2)),
                static_cast<double>(t(3)));
  return buf;
}

void parse(const std::string& text) {
  mat3i r;
  vec3f t;
  read_xsym(text, 1, r, t);
  // Failure is reported through the global flag and not by a return value, so it is tested before
  // r and t are used.
  if (symm_error) {
    std::cout << "err|" << symm_error_message.str() << "\n";
    return;
  }
  std::cout << "ok|" << ints(r) << "|" << reals(t) << "|" << get_symsymbi(r, t) << "\n";
}

void classify(const std::string& centric, const std::string& list) {
  static space_group g;
  // g is static and keeps the operators of the previous request; without this reset num_ops would
  // go on counting from there.
  g = space_group{};
  std::size_t p = 0;
  // Splits at ";". For "x,y,z;-x,-y,-z" (14 characters) q is 5, then 14, and p becomes 15, which
  // ends the loop. An empty list still gives one empty text to read, and operators beyond
  // max_reduced_ops are not taken.
  while (p <= list.size() && g.num_ops < max_reduced_ops) {
    const std::size_t q = std::min(list.find(';', p), list.size());
    sym_oper& o = g.ops[static_cast<std::size_t>(g.num_ops++)];
    read_xsym(list.substr(p, q - p), 1, o.rotation, o.translation);
    if (symm_error) {
      std::cout << "err|" << symm_error_message.str() << "\n";
      return;
    }
    p = q + 1;
  }
  g.centric_code = std::stoi(centric);
  g.hexagonal = is_hexa(g.num_ops, std::span<const sym_oper>(g.ops));
  // get_crystal_system_r_op takes bare rotations, so they are copied out of the operators without
  // their translations.
  std::vector<mat3i> rot;
  for (int k = 0; k < g.num_ops; ++k) rot.push_back(g.ops[static_cast<std::size_t>(k)].rotation);
  int code = 0;
  text<1> letter;
  init_err_symm();
  get_crystal_system_r_op(g.num_ops, rot, code, letter);
  if (symm_error) {
    std::cout << "err|" << symm_error_message.str() << "\n";
    return;
  }
  text<5> laue, pg;
  get_laue_pg(g, laue, pg);
  if (symm_error) {
    std::cout << "err|" << symm_error_message.str() << "\n";
    return;
  }
  std::cout << "ok|" << code << "|" << letter.str() << "|" << laue.str() << "|" << pg.str() << "|"
            << (g.hexagonal ? 1 : 0) << "\n";
}

void refs() {
  for (int hex = 0; hex <= 1; ++hex) {
    const int count = hex ? 24 : 48;
    for (int k = 1; k <= count; ++k) {
      const int half = count / 2;
      // reference_rotation numbers the cubic rotations 1 to 24 and the hexagonal ones 25 to 36.
      // The second half of each family reuses the first with the sign changed: cubic k = 25 gives
      // n = 1, hexagonal k = 13 gives n = 25.
      const int n = hex ? (k <= half ? k + 24 : k + 12) : (k <= half ? k : k - 24);
      mat3i r = reference_rotation(n);
      if (k > half)
        for (auto& e : r.a) e = -e;
      std::cout << (hex ? "h" : "c") << "|" << k << "|" << ints(r) << "|" << element_text(hex, k) << "|"
                << kovalev_text(hex, k) << "|" << seitz_rotation_text(hex, k) << "\n";
    }
  }
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "rows") {
      for (int i = 1; i <= spgr_info_rows_count; ++i) {
        const spgr_info_row& r = spgr_table_row(i);
        std::cout << i << "|" << r.number << "|" << r.hm.str() << "|" << r.hall.str() << "|" << r.laue_code << "|"
                  << r.pg_code << "\n";
      }
    } else if (line == "refs") {
      refs();
    } else if (line.rfind("parse|", 0) == 0) {
      parse(line.substr(6));
    } else if (line.rfind("class|", 0) == 0) {
      // Without a second bar, bar - 6 is still a huge count, so substr takes the rest of the line
      // as the centric field and the list is empty.
      const std::size_t bar = line.find('|', 6);
      classify(line.substr(6, bar - 6), bar == std::string::npos ? std::string() : line.substr(bar + 1));
    } else {
      std::cout << "err|unknown request\n";
    }
  }
  std::cout.flush();
  return 0;
}
