// Answers the requests of molecules_oracle.py on stdin, one per line:
//   E <kind> <a1> <a2> <a3>         -> set_euler_matrix, 9 values row by row
//   O <n>, then n lines <x y z>     -> fix_orient_cartesian with the defaults: n lines of
//                                      coordinates, then the axes row by row, or "ERR <message>"
//   M <path>                        -> every molecule of the file by read_molecule_in_file, then
//                                      by read_molecule_in_var: per molecule "MOL", its record
//                                      (see put) and "END"; then "FILEEND" or "VAREND" with the
//                                      message of the call that stopped
//   L <path>                        -> the first molecule of the file: its record, then
//                                      "LISTING", the listing of write_molecule, "END"
//   B <n> <dmin> <dmax>, then n lines <symbol x y z>
//                                   -> the bonded pairs "i j", "END", then the connectivity:
//                                      "OK" and n lines "<old position> N1 N2 N3", or "ERR <message>"
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "molecules/molecular_crystals.h"
#include "molecules/molecular_crystals_internal.h"

namespace {

std::string g(float v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  return b;
}

void put(const molecule& m) {
  std::cout << "name " << m.Molecule_Name.trimmed() << "\n";
  std::cout << "n " << m.N_Atoms << " kind " << m.Coordinates_Type.view() << " incrystal " << m.In_Crystal
            << " euler " << m.Euler_Set << " conn " << m.Conn_Set << " angles [" << m.Angles_Type.view()
            << "] thermal [" << m.Thermal_Type.view() << "]\n";
  auto vals = [](const char* key, const auto& range) {
    std::cout << key;
    for (float v : range) std::cout << ' ' << g(v);
    std::cout << "\n";
  };
  vals("centre", m.Centre.v);
  vals("mcentre", m.mCentre.v);
  vals("orient", m.Orient.v);
  vals("morient", m.mOrient.v);
  vals("t", m.T_Tensor);
  vals("mt", m.mT_Tensor);
  vals("l", m.L_Tensor);
  vals("ml", m.mL_Tensor);
  std::vector<float> s, ms, e;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      s.push_back(m.S_Tensor(i, j));
      ms.push_back(m.mS_Tensor(i, j));
      e.push_back(m.Euler_Mat(i, j));
    }
  vals("s", s);
  vals("ms", ms);
  vals("euler_mat", e);
  if (!m.has_atoms()) return;
  for (int i = 0; i < m.N_Atoms; ++i) {
    const auto a = static_cast<std::size_t>(i);
    std::cout << "atom [" << m.AtName[a].view() << "] [" << m.AtSymb[a].view() << "]";
    for (float v : m.I_coor[a].v) std::cout << ' ' << g(v);
    for (int v : m.Conn[a].v) std::cout << ' ' << v;
    std::cout << ' ' << g(m.biso[a]) << ' ' << g(m.occ[a]);
    for (float v : m.mI_Coor[a].v) std::cout << ' ' << g(v);
    std::cout << ' ' << g(m.mbiso[a]) << ' ' << g(m.mocc[a]) << "\n";
  }
}

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> r;
  std::ifstream in(path);
  std::string l;
  while (std::getline(in, l)) r.push_back(l);
  return r;
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "E") {
      std::string kind;
      float a, b, c;
      in >> kind >> a >> b >> c;
      mat3f r;
      set_euler_matrix(kind[0], a, b, c, r);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) std::cout << g(r(i, j)) << (i * j == 9 ? "\n" : " ");
    } else if (op == "O") {
      int n;
      in >> n;
      molecule m;
      init_molecule(m, n);
      m.Coordinates_Type = "C";
      for (int i = 0; i < n; ++i) {
        std::getline(std::cin, line);
        std::istringstream a(line);
        vec3f& x = m.I_coor[static_cast<std::size_t>(i)];
        a >> x[0] >> x[1] >> x[2];
        m.AtName[static_cast<std::size_t>(i)] = "A" + std::to_string(i + 1);
      }
      mat3f axes;
      fix_orient_cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &axes);
      if (molec_error) {
        std::cout << "ERR " << molec_error_text.trimmed() << "\n";
        continue;
      }
      for (const vec3f& x : m.I_coor) std::cout << g(x[0]) << ' ' << g(x[1]) << ' ' << g(x[2]) << "\n";
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) std::cout << g(axes(i, j)) << (i * j == 9 ? "\n" : " ");
    } else if (op == "M" || op == "L") {
      std::string path;
      in >> path;
      const int unit = unit_find_free(10);
      if (!unit_open(unit, path, unit_mode::read)) {
        std::cout << "CANNOT OPEN\n";
        continue;
      }
      molecule m;
      if (op == "L") {
        read_molecule_in_file(unit, m);
        unit_close(unit);
        put(m);
        std::cout << "LISTING\n" << std::flush;
        write_molecule(m);
        unit_flush(6);
        std::cout << "END\n";
        continue;
      }
      for (;;) {
        read_molecule_in_file(unit, m);
        if (molec_error) break;
        std::cout << "MOL\n";
        put(m);
        std::cout << "END\n";
      }
      std::cout << "FILEEND " << molec_error_text.trimmed() << "\n";
      unit_close(unit);
      const auto lines = file_lines(path);
      int first = 1;
      const int last = static_cast<int>(lines.size());
      for (;;) {
        read_molecule_in_var(lines, first, last, m);
        if (molec_error) break;
        std::cout << "MOL\n";
        put(m);
        std::cout << "END\n";
        ++first;
      }
      std::cout << "VAREND " << molec_error_text.trimmed() << "\n";
    } else if (op == "B") {
      int n;
      float dmin, dmax;
      in >> n >> dmin >> dmax;
      molecule m;
      init_molecule(m, n);
      m.Coordinates_Type = "C";
      for (int i = 0; i < n; ++i) {
        std::getline(std::cin, line);
        std::istringstream a(line);
        std::string sym;
        vec3f& x = m.I_coor[static_cast<std::size_t>(i)];
        a >> sym >> x[0] >> x[1] >> x[2];
        m.AtSymb[static_cast<std::size_t>(i)] = sym;
        m.AtZ[static_cast<std::size_t>(i)] = i + 1;  // carries the old position
      }
      for (const auto& p : molecular_crystals_detail::bonded_pairs(m, dmin, dmax))
        std::cout << p.first << ' ' << p.second << "\n";
      std::cout << "END\n";
      init_err_molec();
      create_connectivity_cartesian(m, dmin, dmax);
      if (molec_error) {
        std::cout << "ERR " << molec_error_text.trimmed() << "\n";
        continue;
      }
      std::cout << "OK\n";
      for (int i = 0; i < n; ++i) {
        const auto a = static_cast<std::size_t>(i);
        std::cout << m.AtZ[a] << ' ' << m.Conn[a][0] << ' ' << m.Conn[a][1] << ' ' << m.Conn[a][2] << "\n";
      }
    }
    std::cout << std::flush;
  }
  return 0;
}
