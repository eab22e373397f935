// Answers the requests of conversions_oracle.py on stdin, one per line:
//   K a b c al be ga <frame>        -> Cr_Orth_cel and Orth_Cr_cel, 9 values each, row by row
//   CF a b c al be ga <kind> p1 p2 p3 cx cy cz n, then n lines <x y z>
//                                   -> cartesian_to_fractional (frame A cell, In_Crystal,
//                                      Angles_Type kind, Orient p, Centre c): n lines, "BACK",
//                                      then fractional_to_cartesian of the result: n lines
//   GZ x(3) a(3) b(3) c(3)          -> get_z_from_cartesian: d theta phi
//   ZC n, then n lines <d theta phi n1 n2 n3>
//                                   -> zmatrix_to_cartesian: "OK" and n lines, or "ERR <message>"
//   CZ n, then n lines <x y z>      -> cartesian_to_zmatrix with the connectivity search:
//                                      "OK", n lines <label d theta phi n1 n2 n3>, or "ERR <message>"
//   SP n, then n lines <x y z>      -> cartesian_to_spherical: n lines, "BACK", then
//                                      spherical_to_cartesian of the result: n lines
//   RT a b c al be ga <kind> p1 p2 p3 cx cy cz n, then n lines <label x y z>
//                                   -> a placed Cartesian molecule taken to fractional
//                                      coordinates by every route: per route "ROUTE <name>"
//                                      and n lines <label x y z>, or "ROUTE <name> ERR <message>"
//   FM n <symbol>...                -> empiric_formula_molec: <formula> <weight>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "molecules/molecular_crystals.h"

namespace {

std::string g(float v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(v));
  return b;
}

void put3(const vec3f& x) { std::cout << g(x[0]) << ' ' << g(x[1]) << ' ' << g(x[2]); }

vec3f read3(std::istream& in) {
  vec3f x;
  in >> x[0] >> x[1] >> x[2];
  return x;
}

crystal_cell read_cell(std::istream& in, char frame) {
  const vec3f lengths = read3(in), angles = read3(in);
  crystal_cell cell;
  set_crystal_cell(lengths, angles, cell, frame);
  return cell;
}

// A placed molecule: kind, angles, centre and n, then n lines of coordinates
// (with a label first when labelled).
molecule read_placed(std::istream& in, bool labelled) {
  std::string kind;
  in >> kind;
  const vec3f orient = read3(in), centre = read3(in);
  int n = 0;
  in >> n;
  molecule m;
  init_molecule(m, n);
  m.Molecule_Name = "oracle";
  m.Coordinates_Type = "C";
  m.In_Crystal = true;
  m.Angles_Type = kind;
  m.Orient = orient;
  m.Centre = centre;
  std::string line;
  for (int i = 0; i < n; ++i) {
    std::getline(std::cin, line);
    std::istringstream a(line);
    std::string label = "A" + std::to_string(i + 1);
    if (labelled) a >> label;
    m.AtName[static_cast<std::size_t>(i)] = label;
    m.AtSymb[static_cast<std::size_t>(i)] = "C";
    m.I_coor[static_cast<std::size_t>(i)] = read3(a);
  }
  return m;
}

molecule read_plain(int n, char kind, bool with_conn) {
  molecule m;
  init_molecule(m, n);
  m.Coordinates_Type = std::string(1, kind);
  std::string line;
  for (int i = 0; i < n; ++i) {
    std::getline(std::cin, line);
    std::istringstream a(line);
    const auto k = static_cast<std::size_t>(i);
    m.AtName[k] = "A" + std::to_string(i + 1);
    m.AtSymb[k] = "C";
    m.I_coor[k] = read3(a);
    if (with_conn) a >> m.Conn[k][0] >> m.Conn[k][1] >> m.Conn[k][2];
  }
  m.Conn_Set = with_conn;
  return m;
}

void put_atoms(const molecule& m) {
  for (const vec3f& x : m.I_coor) {
    put3(x);
    std::cout << "\n";
  }
}

void routes(const molecule& c, const crystal_cell& cell) {
  using step = std::function<void(molecule&)>;
  const std::vector<std::pair<std::string, std::vector<step>>> list = {
      {"C-F", {[&](molecule& m) { cartesian_to_fractional(m, cell); }}},
      {"C-S-F",
       {[](molecule& m) { cartesian_to_spherical(m); }, [&](molecule& m) { spherical_to_fractional(m, cell); }}},
      {"C-Z-F",
       {[&](molecule& m) { cartesian_to_zmatrix(m, nullptr, &cell); },
        [&](molecule& m) { zmatrix_to_fractional(m, cell); }}},
      {"C-Z-C-F",
       {[&](molecule& m) { cartesian_to_zmatrix(m, nullptr, &cell); }, [](molecule& m) { zmatrix_to_cartesian(m); },
        [&](molecule& m) { cartesian_to_fractional(m, cell); }}},
      {"C-Z-S-F",
       {[&](molecule& m) { cartesian_to_zmatrix(m, nullptr, &cell); }, [](molecule& m) { zmatrix_to_spherical(m); },
        [&](molecule& m) { spherical_to_fractional(m, cell); }}},
      {"C-S-Z-F",
       {[](molecule& m) { cartesian_to_spherical(m); }, [&](molecule& m) { spherical_to_zmatrix(m, nullptr, &cell); },
        [&](molecule& m) { zmatrix_to_fractional(m, cell); }}},
      {"C-F-C-F",
       {[&](molecule& m) { cartesian_to_fractional(m, cell); }, [&](molecule& m) { fractional_to_cartesian(m, cell); },
        [&](molecule& m) { cartesian_to_fractional(m, cell); }}},
      {"C-F-S-F",
       {[&](molecule& m) { cartesian_to_fractional(m, cell); }, [&](molecule& m) { fractional_to_spherical(m, cell); },
        [&](molecule& m) { spherical_to_fractional(m, cell); }}},
      {"C-F-Z-F",
       {[&](molecule& m) { cartesian_to_fractional(m, cell); }, [&](molecule& m) { fractional_to_zmatrix(m, cell); },
        [&](molecule& m) { zmatrix_to_fractional(m, cell); }}},
      {"C-F-Z-S-F",
       {[&](molecule& m) { cartesian_to_fractional(m, cell); }, [&](molecule& m) { fractional_to_zmatrix(m, cell); },
        [](molecule& m) { zmatrix_to_spherical(m); }, [&](molecule& m) { spherical_to_fractional(m, cell); }}},
  };
  for (const auto& [name, steps] : list) {
    molecule m = c, out;
    init_err_molec();
    for (const step& s : steps) {
      s(m);
      if (molec_error) break;
    }
    std::cout << "ROUTE " << name;
    if (molec_error) {
      std::cout << " ERR " << molec_error_text.trimmed() << "\n";
      continue;
    }
    std::cout << "\n";
    for (int i = 0; i < m.N_Atoms; ++i) {
      std::cout << m.AtName[static_cast<std::size_t>(i)].trimmed() << ' ';
      put3(m.I_coor[static_cast<std::size_t>(i)]);
      std::cout << "\n";
    }
    // The atom list of the Z-matrix form, in fractional coordinates.
  }
  molecule z = c;
  init_err_molec();
  cartesian_to_zmatrix(z, nullptr, &cell);
  atom_list atoms;
  if (!molec_error) molec_to_atomlist(z, atoms, "F", &cell);
  std::cout << "ROUTE Z-atomlist";
  if (molec_error) {
    std::cout << " ERR " << molec_error_text.trimmed() << "\n";
    return;
  }
  std::cout << "\n";
  for (int i = 1; i <= atoms.natoms; ++i) {
    std::cout << atoms(i).label.trimmed() << ' ';
    put3(atoms(i).x);
    std::cout << "\n";
  }
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "K") {
      const vec3f lengths = read3(in), angles = read3(in);
      std::string frame;
      in >> frame;
      crystal_cell cell;
      set_crystal_cell(lengths, angles, cell, frame[0]);
      for (const mat3f* m : {&cell.Cr_Orth_cel, &cell.Orth_Cr_cel}) {
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) std::cout << g((*m)(i, j)) << (i * j == 9 ? "\n" : " ");
      }
    } else if (op == "CF") {
      const crystal_cell cell = read_cell(in, 'A');
      molecule m = read_placed(in, false);
      init_err_molec();
      cartesian_to_fractional(m, cell);
      put_atoms(m);
      std::cout << "BACK\n";
      fractional_to_cartesian(m, cell);
      put_atoms(m);
      if (molec_error) std::cout << "ERR " << molec_error_text.trimmed() << "\n";
    } else if (op == "GZ") {
      const vec3f x = read3(in), a = read3(in), b = read3(in), c = read3(in);
      vec3f z;
      get_z_from_cartesian(z, x, a, b, c);
      put3(z);
      std::cout << "\n";
    } else if (op == "ZC" || op == "CZ" || op == "SP") {
      int n = 0;
      in >> n;
      molecule m = read_plain(n, op == "ZC" ? 'Z' : 'C', op == "ZC");
      init_err_molec();
      if (op == "SP") {
        cartesian_to_spherical(m);
        put_atoms(m);
        std::cout << "BACK\n";
        spherical_to_cartesian(m);
        put_atoms(m);
        continue;
      }
      if (op == "ZC")
        zmatrix_to_cartesian(m);
      else
        cartesian_to_zmatrix(m);
      if (molec_error) {
        std::cout << "ERR " << molec_error_text.trimmed() << "\n";
        continue;
      }
      std::cout << "OK\n";
      for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (op == "CZ") std::cout << m.AtName[k].trimmed() << ' ';
        put3(m.I_coor[k]);
        if (op == "CZ") std::cout << ' ' << m.Conn[k][0] << ' ' << m.Conn[k][1] << ' ' << m.Conn[k][2];
        std::cout << "\n";
      }
    } else if (op == "RT") {
      const crystal_cell cell = read_cell(in, 'A');
      const molecule m = read_placed(in, true);
      routes(m, cell);
      std::cout << "END\n";
    } else if (op == "FM") {
      int n = 0;
      in >> n;
      molecule m;
      init_molecule(m, n);
      for (int i = 0; i < n; ++i) {
        std::string s;
        in >> s;
        m.AtSymb[static_cast<std::size_t>(i)] = s;
      }
      text<200> f;
      float w = 0;
      empiric_formula_molec(m, f, &w);
      std::cout << f.trimmed() << ' ' << g(w) << "\n";
    }
    std::cout << std::flush;
  }
  return 0;
}
