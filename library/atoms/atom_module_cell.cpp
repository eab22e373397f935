// atom_module: the atoms of the unit cell, the expansion of an asymmetric unit
// and the site multiplicities.
#include <algorithm>
#include <cmath>
#include <string>

#include "atoms/atom_module.h"
#include "base/fortran_format.h"  // ffmt: the position listing of multi
#include "base/units.h"           // unit_write
#include "numerics/math_gen.h"    // modulo_lat

namespace {

// Operators used: those of the primitive part (the reduced set, and its
// inverted half for a centric group: the first multiplicity / centrings
// operators as the group stores them), or every operator of the conventional cell.
int operators_used(const space_group& spg, bool conventional) {
  // A group of 192 operators with 4 centrings gives 192 / 4 = 48 for the primitive part. Raising
  // the divisor to at least 1 covers a num_lattice of 0, which would otherwise divide by zero.
  const int m = conventional ? spg.multiplicity : spg.multiplicity / std::max(spg.num_lattice, 1);
  return std::clamp(m, 0, max_sym_ops);
}

// Operator numbers count from 1. The loops below start at 2 because the given position itself
// stands in for operator 1, so they rely on the identity being stored first.
const sym_oper& op_at(const space_group& spg, int k) { return spg.ops[static_cast<std::size_t>(k - 1)]; }

// Two positions are one site when they differ by a whole translation (0.99999994
// and 0 are one), and in the primitive part also by a centring translation.
bool same_site(const vec3f& a, const vec3f& b, std::string_view lattice) { return lattice_trans(a - b, lattice); }

int count_of(const atom_list& atoms) { return std::min(atoms.natoms, static_cast<int>(atoms.atom.size())); }

}  // namespace

// ---------------------------------------------------------------- atoms_cell

void allocate_atoms_cell(int n_asym, int n_mult, float dmax, atoms_cell& ac) {
  const int n = std::max(n_asym * n_mult, 0);
  const float r = dmax * 0.9090909f;
  const float v = 0.74048f * (r * r * r);
  // The neighbour limit is this rounded estimate or the number of atoms, whichever is larger. With
  // dmax = 4, r is 3.636 and v about 35.6: for n = 20 the limit is 36, for n = 40 it is 40.
  int k = static_cast<int>(std::lround(v));  // halves away from zero
  if (!(v > static_cast<float>(n))) k = n;
  k = std::max(k, 0);
  const std::size_t nn = static_cast<std::size_t>(n);
  // Created anew at the sizes asked: arrays kept from an earlier, smaller
  // record would leave nat beyond their end.
  ac.noms.assign(nn, text<10>());
  ac.xyz.assign(nn, vec3f{});
  ac.charge.assign(nn, 0.0f);
  ac.moment.assign(nn, 0.0f);
  ac.var_free.assign(nn, std::array<float, 10>{});
  ac.neighb.assign(nn, 0);
  ac.neighb_atom.assign(nn, {});
  ac.distance.assign(nn, {});
  ac.trans.assign(nn, {});
  ac.ddist.clear();
  ac.ddlab.clear();
  ac.max_neighb = k;
  // nat starts at the full size, not at the number of atoms stored; a routine that fills the
  // record has to set it to the real count, as atom_list_to_cell and multi do.
  ac.nat = n;
  ac.ndist = 0;
}

void deallocate_atoms_cell(atoms_cell& ac) { ac = atoms_cell{}; }

void atom_list_to_cell(const atom_list& atoms, atoms_cell& ac) {
  const int n = count_of(atoms);
  // The record is not enlarged here: a list that does not fit sets the module error and leaves the
  // record as it was, so allocate_atoms_cell has to come first.
  if (n > ac.capacity()) {
    set_error(err_atmd, err_atmd_message, " atom_list_to_cell: the cell record has room for ", ac.capacity(),
              " atoms, the list holds ", n);
    return;
  }
  ac.nat = n;
  for (int i = 1; i <= n; ++i) {
    const std::size_t s = static_cast<std::size_t>(i - 1);
    ac.noms[s] = atoms(i).label;
    ac.xyz[s] = atoms(i).x;
    ac.var_free[s] = atoms(i).var_free;
  }
}

void atoms_cell_to_list(const atoms_cell& ac, atom_list& atoms) {
  const int n = std::min(ac.nat, ac.capacity());
  if (n > static_cast<int>(atoms.atom.size())) {
    set_error(err_atmd, err_atmd_message, " atoms_cell_to_list: the atom list has room for ",
              static_cast<int>(atoms.atom.size()), " atoms, the cell record holds ", n);
    return;
  }
  atoms.natoms = n;
  for (int i = 1; i <= n; ++i) {
    const std::size_t s = static_cast<std::size_t>(i - 1);
    atom_type& a = atoms(i);
    a.label = ac.noms[s];
    a.chem_symbol = ac.noms[s].sub(1, 2);
    a.x = ac.xyz[s];
    // These values are not taken from the cell record but reset to neutral ones. Fields not
    // assigned here, such as active, keep what the list held before.
    a.occ = 1.0f;
    a.biso = 0.0f;
    a.mult = 1;
    a.z = 0;
    a.var_free = ac.var_free[s];
    a.charge = ac.charge[s];
    a.moment = ac.moment[s];
  }
}

// ---------------------------------------------------------------- expansion

void atlist1_extencell_atlist2(const space_group& spg, const atom_list& atoms, atom_list& expanded,
                               bool conventional) {
  // Emptied before atoms is read, so the two arguments must be different lists; one list passed as
  // both would expand to nothing.
  deallocate_atom_list(expanded);
  const int m = operators_used(spg, conventional);
  // The letter P makes same_site accept whole translations only, because centred copies count as
  // separate sites in the conventional cell. The primitive part passes the group's own letter,
  // which folds centred copies into one site.
  const std::string_view lattice = conventional ? std::string_view("P") : spg.lattice_letter.view();
  std::vector<atom_type> work;
  std::vector<vec3f> sites;  // distinct positions of the current atom
  for (int i = 1; i <= count_of(atoms); ++i) {
    const atom_type& in = atoms(i);
    if (!in.active) continue;
    const vec3f x0 = modulo_lat(in.x);
    // Index in work of this atom's first site. sites and work grow together from here, so site p
    // of this atom is work[first + p].
    const std::size_t first = work.size();
    work.push_back(in);
    work.back().x = x0;
    sites.assign(1, x0);
    for (int k = 2; k <= m; ++k) {
      const vec3f y = modulo_lat(applyso(op_at(spg, k), x0));
      std::size_t match = sites.size();
      for (std::size_t p = 0; p < sites.size(); ++p)
        if (same_site(sites[p], y, lattice)) {
          match = p;
          break;
        }
      if (match < sites.size()) {
        // An operator that maps the atom onto a site already found adds its occupancy there. An
        // atom on an inversion centre with occ 0.5, in a group of two operators, ends as one site
        // with occ 0.5 + 0.5 = 1.
        work[first + match].occ += in.occ;
        continue;
      }
      sites.push_back(y);
      atom_type a = in;
      const std::string_view lab = in.label.trimmed();
      std::string name(lab);
      // The new site is already in sites, so the second one gets _2 while the first keeps the
      // plain label. A label that fills all 10 characters stays without a suffix.
      if (name.size() < 10) name += "_" + std::to_string(sites.size());
      a.label = name;  // cut to 10 characters
      a.x = y;
      a.active = true;
      a.mult = 1;
      work.push_back(a);
    }
  }
  allocate_atom_list(static_cast<int>(work.size()), expanded);
  if (expanded.natoms != static_cast<int>(work.size())) return;
  for (std::size_t c = 0; c < work.size(); ++c) expanded.atom[c] = work[c];
}

// ---------------------------------------------------------------- pair labels

namespace {

// The part of a name before its first "_" (the whole name without one), cut to 4.
std::string_view name_part(std::string_view name, bool& has_underscore) {
  const std::size_t u = name.find('_');
  has_underscore = u != std::string_view::npos;
  return name.substr(0, std::min<std::size_t>(has_underscore ? u : name.size(), 4));
}

}  // namespace

// Builds the 8-character pair label as two fields of 4, so that equiv_atm can split it by
// position: Fe1_2 and O2_1 give "Fe1 O2  ".
text<8> wrt_lab(std::string_view name1, std::string_view name2) {
  bool u1 = false, u2 = false;
  std::string s = padded(name_part(name1, u1), 4);
  s += padded(name_part(name2, u2), 4);
  return text<8>(s);
}

bool equiv_atm(std::string_view name1, std::string_view name2, std::string_view pair_label) {
  bool u1 = false, u2 = false;
  const std::string_view p1 = name_part(name1, u1), p2 = name_part(name2, u2);
  if (!u1 || !u2) return false;
  const std::string lab = padded(pair_label, 8);
  const std::string_view first = std::string_view(lab).substr(0, 4), second = std::string_view(lab).substr(4, 4);
  auto starts = [](std::string_view half, std::string_view part) { return half.substr(0, part.size()) == part; };
  return (starts(first, p1) && starts(second, p2)) || (starts(second, p1) && starts(first, p2));
}

// ---------------------------------------------------------------- multi

void multi(int lun, bool print_it, bool conventional, const space_group& spg, atom_list& atoms, atoms_cell& ac) {
  const int m = operators_used(spg, conventional);
  const std::string_view lattice = conventional ? std::string_view("P") : spg.lattice_letter.view();
  auto coincide = [&](const vec3f& p, const vec3f& y) { return same_site(p, y, lattice); };
  const int room = ac.capacity();
  if (print_it) {
    if (conventional)
      unit_write(lun, "\n     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL \n     " + std::string(47, '=') +
                          " \n\n");
    else
      unit_write(lun, "\n     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL \n     " + std::string(43, '=') + " \n\n");
  }
  int n = 0;
  std::vector<vec3f> sites;
  auto store = [&](const atom_type& a, int j, const vec3f& pos) {
    if (n >= room) {
      set_error(err_atmd, err_atmd_message, " multi: the cell record has room for ", room,
                " positions only; stopped at atom ", a.label.trimmed());
      return false;
    }
    ++n;
    const std::size_t s = static_cast<std::size_t>(n - 1);
    ac.noms[s] = std::string(a.label.trimmed()) + "_" + std::to_string(j);
    ac.xyz[s] = pos;
    ac.charge[s] = a.charge;
    ac.moment[s] = a.moment;
    ac.nat = n;
    if (print_it)
      unit_write(lun, ffmt("(7x,a5,2x,3f10.5,'   M = ',f6.3,' Q = ',f6.3)", ac.noms[s].sub(1, 5), pos(1), pos(2),
                           pos(3), a.moment, a.charge));
    return true;
  };
  for (int i = 1; i <= count_of(atoms); ++i) {
    atom_type& a = atoms(i);
    if (print_it) unit_write(lun, "\n => Equivalent positions of atom: " + padded(a.label.sub(1, 5), 5) + "\n");
    // The first position is stored as given, without reduction into the cell; only the images made
    // by the operators pass through modulo_lat.
    const vec3f p1 = a.x;
    sites.assign(1, p1);
    // A full record ends the whole run here: mult of this atom and of the later ones keeps its old
    // value, and nat counts the positions written so far.
    if (!store(a, 1, p1)) return;
    for (int k = 2; k <= m; ++k) {
      const vec3f y = modulo_lat(applyso(op_at(spg, k), p1));
      bool known = false;
      for (const vec3f& p : sites)
        if (coincide(p, y)) {
          known = true;
          break;
        }
      if (known) continue;
      sites.push_back(y);
      if (!store(a, static_cast<int>(sites.size()), y)) return;
    }
    // Counts the distinct sites: at the origin of a group holding only the identity and an
    // inversion, both operators give the same point and mult is 1. Without conventional, centred
    // copies are not counted.
    a.mult = static_cast<int>(sites.size());
  }
  if (print_it) unit_write(lun, "\n\n");
  ac.nat = n;
}
