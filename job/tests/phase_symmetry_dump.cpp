// Answers phase_symmetry_oracle.py on stdin, one request per line:
//   T                 -> the 36 reference rotations, one a line (rows, 9 integers)
//   S <laue> <9 ints> -> the signed index searchop gives the rotation (rows)
//                        in the part of the table a phase of that class uses
//   L                 -> the rows of the space-group table, "<HM>|<Hall>" a line
//   Y <symbol>        -> "ok" when a space group is built from the symbol
//                        (Hermann-Mauguin; "HALL <symbol>" for a Hall symbol)
//   R <path>          -> the control file read (in its folder): per phase a
//                        line "P kind Nsym Cen Laue", the operators of its
//                        group, "O" and 12 numbers (rows, translation), and
//                        its centring vectors but the first, "C" and 3, or
//                        "error <code>" and the message lines
// Every answer ends with a NUL line.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"
#include "text/string_utilities.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const char what = line[0];
    const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
    if (what == 'T') {
      for (int n = 1; n <= 36; ++n) {
        const mat3i& r = reference_rotation(n);
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) std::cout << r(i, j) << (i == 3 && j == 3 ? '\n' : ' ');
      }
    } else if (what == 'S') {
      std::istringstream in(rest);
      int laue = 0;
      in >> laue;
      mat3i r{};
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> r(i, j);
      int first = 0, last = 0, v = 0;
      phase_rotation_range(laue, first, last);
      searchop(r, first, last, v);
      std::cout << v << '\n';
    } else if (what == 'L') {
      for (int i = 1; i <= spgr_info_rows_count; ++i) {
        const spgr_info_row& r = spgr_table_row(i);
        std::cout << r.hm.trimmed() << '|' << r.hall.trimmed() << '\n';
      }
    } else if (what == 'Y') {
      space_group g;
      if (rest.rfind("HALL ", 0) == 0) set_spacegroup(rest.substr(5), g, "HAL");
      else set_spacegroup(rest, g);
      std::cout << (symm_error ? "error" : "ok") << '\n';
    } else if (what == 'R') {
      const std::filesystem::path path(rest);
      std::filesystem::current_path(path.parent_path());
      job_code = path.stem().string();
      for (int p = 1; p <= 7; ++p) data_file(p) = "";
      if (!unit_open_file(channel_pcr, path.string(), unit_status::old_file, unit_action::read)) {
        std::cout << "error cannot open\n";
      } else {
        read_pcr();
        unit_close(channel_pcr);
        if (findfmt_error != 0 || error_flag != 0) {
          std::cout << "error " << findfmt_error << ' ' << error_text.trimmed() << '\n';
          for (int k = 0; k < findfmt_message.line_count; ++k) std::cout << findfmt_message.lines[k].trimmed() << '\n';
        } else {
          for (int k = 1; k <= job.Nph; ++k) {
            const pcr_phase& ph = job.phase(k);
            std::cout << "P " << ph.symbol_kind << ' ' << ph.Nsym << ' ' << ph.Cen << ' ' << ph.Laue << '\n';
            for (int j = 0; j < ph.spg.multiplicity; ++j) {
              const sym_oper& o = ph.spg.ops[static_cast<std::size_t>(j)];
              std::cout << 'O';
              for (int i = 1; i <= 3; ++i)
                for (int c = 1; c <= 3; ++c) std::cout << ' ' << o.rotation(i, c);
              char b[64];
              std::snprintf(b, sizeof b, " %.6f %.6f %.6f\n", o.translation(1), o.translation(2), o.translation(3));
              std::cout << b;
            }
            for (int c = 2; c <= ph.spg.num_lattice && c <= max_lattice_vectors; ++c) {
              const vec3f& v = ph.spg.lattice_vectors[static_cast<std::size_t>(c - 1)];
              char b[64];
              std::snprintf(b, sizeof b, "C %.6f %.6f %.6f\n", v(1), v(2), v(3));
              std::cout << b;
            }
          }
        }
      }
    }
    std::cout << '\0' << '\n';
    std::cout.flush();
  }
  return 0;
}
