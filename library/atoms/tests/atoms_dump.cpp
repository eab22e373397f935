// Answers the requests of atoms_oracle.py on stdin, one per line:
//   R <label>;<chem>;<scatt>;<u_type>;<th_type>;<numbers of the record in field order>
//        -> the stored record in hex, then the hex of the record read back and stored again
//   U <a b c al be ga> <u11 u22 u33 u12 u13 u23>  -> u_eq of atom_uequi_list
//   D <cell 6> <x0 3> <x1 3>                      -> distance_fr
//   A <cell 6> <u 3> <v 3>                        -> angle_uv with the direct metric
//   S <cell 6> <sigmas 6> <frame> <x0> <x1> <s0> <s1> -> distance and sigma
//   H <p1> <p2> <p3> <p4>                         -> angle_dihedral_ijkn
//   M <phi theta chi>                             -> matrix_phithechi, 9 values row by row
//   P <m 9, row by row>                           -> get_phithechi: phi theta chi error-flag
//   G <number>                                    -> builds the group: multiplicity, then its operator texts
//   X <x y z>                                     -> with the group of G: counts of the conventional and
//                                                    primitive expansion and of multi in both modes, then
//                                                    the conventional expansion (x y z occ) and the
//                                                    positions of multi in the conventional mode
//   O <n> then n lines "x y z"                    -> set_orbits_inlist tags with the group of G
//   T <t 9 row by row> <n> then n lines "x y z"   -> get_transf_list: count, then the points
//   N <number> <dmax> <frame> <n>, then a line <cell 6> <cell sigmas 6>, then n lines <x y z sx sy sz>
//        -> the group (as G), then per atom "<count> <distances>" of calc_dist_angle, then per atom
//           "<count> <distance sigma ...>" of calc_dist_angle_sigma, then per atom "<count> <distances>"
//           of set_tdist_coordination
//   W as N                                       -> the listing of calc_dist_angle with angles up to dmax,
//                                                    then a line "END"
//   Q <dmax> <n>, then a line <cell 6>, then n lines <x y z>  -> p1_dist in P1: per atom "<count> <distances>"
//   E <cell 6> <beta 6>                           -> write_atom_list of one "beta" atom with the cell
//                                                    (built with x along a),
//                                                    then a line "END"
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "atoms/atom_module.h"
#include "atoms/geom_calculations.h"
#include "base/units.h"

namespace {

std::string hex(const atom_record& r) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char b : r) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

crystal_cell read_cell(std::istream& in, std::optional<char> frame = std::nullopt, const vec3f* sl = nullptr,
                       const vec3f* sa = nullptr) {
  vec3f l, a;
  in >> l(1) >> l(2) >> l(3) >> a(1) >> a(2) >> a(3);
  crystal_cell c;
  set_crystal_cell(l, a, c, frame, sl, sa);
  return c;
}

vec3f read3(std::istream& in) {
  vec3f v;
  in >> v(1) >> v(2) >> v(3);
  return v;
}

mat3f read_rows(std::istream& in) {
  std::array<float, 9> r{};
  for (float& v : r) in >> v;
  return mat3f::from_rows(r);
}

std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == c) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

void print_vec(const vec3f& v) { std::printf("%.9g %.9g %.9g", v(1), v(2), v(3)); }

}  // namespace

int main() {
  auto g = std::make_unique<space_group>();
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const char kind = line[0];
    std::istringstream in(line.substr(1));
    if (kind == 'R') {
      const auto f = split(line.substr(2), ';');
      atom_type a;
      a.label = f.at(0);
      a.chem_symbol = f.at(1);
      a.scatt_symbol = f.at(2);
      a.u_type = f.at(3);
      a.th_type = f.at(4);
      std::istringstream v(f.at(5));
      int active = 0;
      v >> active >> a.z >> a.mult;
      a.active = active != 0;
      for (auto* p : {&a.x, &a.x_sigma, &a.x_mul}) *p = read3(v);
      for (int& k : a.x_refcode.v) v >> k;
      v >> a.occ >> a.occ_sigma >> a.occ_mul >> a.occ_refcode >> a.biso >> a.biso_sigma >> a.biso_mul >>
          a.biso_refcode;
      for (float& k : a.u) v >> k;
      for (float& k : a.u_sigma) v >> k;
      v >> a.u_eq;
      for (float& k : a.u_mul) v >> k;
      for (int& k : a.u_refcode) v >> k;
      v >> a.charge >> a.moment;
      for (int& k : a.aux_index) v >> k;
      v >> a.n_var;
      for (float& k : a.var_free) v >> k;
      const atom_record r = write_atom_record(a);
      atom_type b;
      read_atom_record(r, b);
      std::printf("%s\n%s\n", hex(r).c_str(), hex(write_atom_record(b)).c_str());
    } else if (kind == 'U') {
      const crystal_cell c = read_cell(in);
      atom_list l;
      allocate_atom_list(1, l);
      for (float& k : l(1).u) in >> k;
      atom_uequi_list(c, l);
      std::printf("%.9g\n", l(1).u_eq);
    } else if (kind == 'D') {
      const crystal_cell c = read_cell(in);
      const vec3f x0 = read3(in), x1 = read3(in);
      std::printf("%.9g\n", distance_fr(x0, x1, c));
    } else if (kind == 'A') {
      const crystal_cell c = read_cell(in);
      const vec3f u = read3(in), v = read3(in);
      std::printf("%.9g\n", angle_uv(u, v, c.GD));
    } else if (kind == 'S') {
      vec3f l, a;
      in >> l(1) >> l(2) >> l(3) >> a(1) >> a(2) >> a(3);
      const vec3f sl = read3(in), sa = read3(in);
      char frame = 'C';
      in >> frame;
      crystal_cell c;
      set_crystal_cell(l, a, c, frame, &sl, &sa);
      orth_derivatives d;
      get_deriv_orth_cell(c, d, c.cart_frame);
      const vec3f x0 = read3(in), x1 = read3(in), s0 = read3(in), s1 = read3(in);
      float dis = 0, s = 0;
      distance_and_sigma(c, d, x0, x1, s0, s1, dis, s);
      std::printf("%.9g %.9g\n", dis, s);
    } else if (kind == 'H') {
      const vec3f p1 = read3(in), p2 = read3(in), p3 = read3(in), p4 = read3(in);
      std::printf("%.9g\n", angle_dihedral_ijkn(p1, p2, p3, p4));
    } else if (kind == 'M') {
      float p, t, c;
      in >> p >> t >> c;
      const mat3f m = matrix_phithechi(p, t, c);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) std::printf("%.9g ", m(i, j));
      std::printf("\n");
    } else if (kind == 'P') {
      const mat3f m = read_rows(in);
      init_err_geom();
      float p = 99, t = 99, c = 99;
      get_phithechi(m, p, t, c);
      std::printf("%.9g %.9g %.9g %d\n", p, t, c, err_geom ? 1 : 0);
    } else if (kind == 'G') {
      std::string number;
      in >> number;
      set_spacegroup(number, *g);
      std::printf("%d %d\n", symm_error ? -1 : g->multiplicity, g->num_lattice);
      for (int k = 1; k <= g->multiplicity; ++k) std::printf("%s\n", g->op_texts[static_cast<std::size_t>(k - 1)].str().c_str());
    } else if (kind == 'X') {
      atom_type a;
      a.label = "At";
      a.x = read3(in);
      a.occ = 1.0f;
      atom_list l;
      allocate_atom_list(1, l);
      l(1) = a;
      atom_list conv, prim;
      atlist1_extencell_atlist2(*g, l, conv, true);
      atlist1_extencell_atlist2(*g, l, prim, false);
      atoms_cell ac;
      allocate_atoms_cell(1, g->multiplicity, 0.0f, ac);
      multi(0, false, false, *g, l, ac);
      const int mprim = ac.nat, jprim = l(1).mult;
      multi(0, false, true, *g, l, ac);
      std::printf("%d %d %d %d %d %d\n", conv.natoms, prim.natoms, mprim, ac.nat, jprim, l(1).mult);
      for (int i = 1; i <= conv.natoms; ++i) {
        print_vec(conv(i).x);
        std::printf(" %.9g\n", conv(i).occ);
      }
      for (int i = 1; i <= ac.nat; ++i) {
        print_vec(ac.xyz[static_cast<std::size_t>(i - 1)]);
        std::printf("\n");
      }
    } else if (kind == 'O' || kind == 'T') {
      mat3f t;
      if (kind == 'T') t = read_rows(in);
      int n = 0;
      in >> n;
      point_list pl;
      int ier = 0;
      allocate_point_list(n, pl, ier);
      for (int i = 0; i < n; ++i) {
        std::getline(std::cin, line);
        std::istringstream p(line);
        pl.x[static_cast<std::size_t>(i)] = read3(p);
        pl.nam[static_cast<std::size_t>(i)] = "P" + std::to_string(i + 1);
      }
      pl.np = n;
      if (kind == 'O') {
        set_orbits_inlist(*g, pl);
        for (int i = 0; i < n; ++i) std::printf("%d ", pl.p[static_cast<std::size_t>(i)]);
        std::printf("\n");
      } else {
        point_list out;
        allocate_point_list(1000000, out, ier);
        int ifail = 0;
        get_transf_list(t, vec3f{}, pl, out, ifail);
        std::printf("%d %d\n", out.np, ifail);
        for (int i = 0; i < out.np; ++i) {
          print_vec(out.x[static_cast<std::size_t>(i)]);
          std::printf(" %s\n", out.nam[static_cast<std::size_t>(i)].str().c_str());
        }
      }
    } else if (kind == 'N' || kind == 'Q' || kind == 'W') {
      std::string number = "1";
      float dmax = 0;
      char frame = 'C';
      int n = 0;
      if (kind != 'Q')
        in >> number >> dmax >> frame >> n;
      else
        in >> dmax >> n;
      std::getline(std::cin, line);
      std::istringstream cl(line);
      vec3f l = read3(cl), a = read3(cl), sl, sa;
      if (kind != 'Q') {
        sl = read3(cl);
        sa = read3(cl);
      }
      crystal_cell c;
      set_crystal_cell(l, a, c, frame, &sl, &sa);
      set_spacegroup(number, *g);
      atom_list atoms;
      allocate_atom_list(n, atoms);
      for (int i = 1; i <= n; ++i) {
        std::getline(std::cin, line);
        std::istringstream p(line);
        atoms(i).label = "A" + std::to_string(i);
        atoms(i).x = read3(p);
        if (kind != 'Q') atoms(i).x_sigma = read3(p);
      }
      if (kind == 'W') {
        std::fflush(stdout);
        calc_dist_angle(dmax, dmax, c, *g, atoms, unit_stdout);
        unit_write(unit_stdout, "END\n");
        unit_flush(unit_stdout);
      } else if (kind == 'Q') {
        atoms_cell ac;
        allocate_atoms_cell(n, 1, dmax, ac);
        ac.max_neighb = 1 << 20;  // room beyond the rounded volume: the oracle counts every neighbour
        atom_list_to_cell(atoms, ac);
        p1_dist(dmax, c, *g, ac);
        std::printf("%d\n", err_geom ? 1 : 0);
        for (int i = 0; i < n; ++i) {
          std::printf("%d", ac.neighb[static_cast<std::size_t>(i)]);
          for (float d : ac.distance[static_cast<std::size_t>(i)]) std::printf(" %.7g", d);
          std::printf("\n");
        }
      } else {
        std::printf("%d %d\n", g->multiplicity, g->num_lattice);
        for (int k = 1; k <= g->multiplicity; ++k)
          std::printf("%s\n", g->op_texts[static_cast<std::size_t>(k - 1)].str().c_str());
        auto dump_coord = [&](bool with_sigma) {
          for (int i = 0; i < n; ++i) {
            const std::size_t s = static_cast<std::size_t>(i);
            std::printf("%d", coord_info.Coord_Num[s]);
            for (int k = 0; k < coord_info.Coord_Num[s]; ++k) {
              std::printf(" %.7g", coord_info.Dist[s][static_cast<std::size_t>(k)]);
              if (with_sigma) std::printf(" %.7g", coord_info.S_Dist[s][static_cast<std::size_t>(k)]);
            }
            std::printf("\n");
          }
        };
        calc_dist_angle(dmax, 0.0f, c, *g, atoms);
        std::printf("%d\n", err_geom ? 1 : 0);
        dump_coord(false);
        calc_dist_angle_sigma(dmax, 0.0f, c, *g, atoms);
        std::printf("%d\n", err_geom ? 1 : 0);
        dump_coord(true);
        set_tdist_coordination(coord_info.max_coor, dmax, c, *g, atoms);
        std::printf("%d\n", err_geom ? 1 : 0);
        dump_coord(false);
      }
    } else if (kind == 'E') {
      const crystal_cell c = read_cell(in, 'A');
      atom_list l;
      allocate_atom_list(1, l);
      l(1).label = "At";
      l(1).th_type = "aniso";
      l(1).u_type = "beta";
      for (float& k : l(1).u) in >> k;
      std::fflush(stdout);
      write_atom_list(l, 0, unit_stdout, &c);
      unit_write(unit_stdout, "END\n");
      unit_flush(unit_stdout);
    }
    std::fflush(stdout);
  }
  return 0;
}
