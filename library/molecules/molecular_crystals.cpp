// The molecule record, the error state, the atom reordering and the
// orientation frame.
#include <algorithm>
#include <cmath>

#include "molecules/molecular_crystals.h"
#include "molecules/molecular_crystals_internal.h"
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"

// Manages a molecule held as parallel per-atom arrays: creation, release, reordering by atom
// number and placement in an orthogonal frame built from three atoms. Atom numbers start at 1,
// array positions at 0. The frame step first calls the reordering, so the three defining atoms
// always become atoms 1 to 3, then shifts, builds axes and projects. Both work on a copy and write
// the result to a separate record if given, else back to the input. Errors go to one shared state
// that the reordering clears on entry, so it has to be read right after a call.
void init_err_molec() {
  molec_error = false;
  molec_error_text.clear();
}

// Empties the arrays and asks for their memory back. The other members of the record keep their
// values, unlike after init_molecule. A new per-atom array has to be added here and in has_atoms,
// resize_atoms and permute_atoms alike.
void release_atoms(molecule& m) {
  m.N_Atoms = 0;
  m.AtName.clear(); m.AtName.shrink_to_fit();
  m.AtSymb.clear(); m.AtSymb.shrink_to_fit();
  m.AtZ.clear(); m.AtZ.shrink_to_fit();
  m.Ptr.clear(); m.Ptr.shrink_to_fit();
  m.I_coor.clear(); m.I_coor.shrink_to_fit();
  m.mI_Coor.clear(); m.mI_Coor.shrink_to_fit();
  m.lI_coor.clear(); m.lI_coor.shrink_to_fit();
  m.biso.clear(); m.biso.shrink_to_fit();
  m.mbiso.clear(); m.mbiso.shrink_to_fit();
  m.lbiso.clear(); m.lbiso.shrink_to_fit();
  m.occ.clear(); m.occ.shrink_to_fit();
  m.mocc.clear(); m.mocc.shrink_to_fit();
  m.locc.clear(); m.locc.shrink_to_fit();
  m.Nb.clear(); m.Nb.shrink_to_fit();
  m.INb.clear(); m.INb.shrink_to_fit();
  m.Tb.clear(); m.Tb.shrink_to_fit();
  m.Conn.clear(); m.Conn.shrink_to_fit();
}

// True only if every array has exactly N_Atoms entries, so callers may index them all without
// further checks.
bool molecule::has_atoms() const {
  if (N_Atoms < 1) return false;
  const auto n = static_cast<std::size_t>(N_Atoms);
  return AtName.size() == n && AtSymb.size() == n && AtZ.size() == n && Ptr.size() == n && I_coor.size() == n &&
         mI_Coor.size() == n && lI_coor.size() == n && biso.size() == n && mbiso.size() == n && lbiso.size() == n &&
         occ.size() == n && mocc.size() == n && locc.size() == n && Nb.size() == n && INb.size() == n &&
         Tb.size() == n && Conn.size() == n;
}

// Resets the whole record before sizing, so nothing of the old contents survives. Without a count,
// or with one below 1, the record stays empty.
void init_molecule(molecule& m, std::optional<int> n) {
  m = molecule{};
  if (!n || *n < 1) return;
  molecular_crystals_detail::resize_atoms(m, *n);
}

// A negative count is taken as 0. Entries that already exist keep their values; the defaults given
// here fill only the added ones.
void molecular_crystals_detail::resize_atoms(molecule& m, int n) {
  const auto k = static_cast<std::size_t>(std::max(n, 0));
  m.N_Atoms = static_cast<int>(k);
  m.AtName.resize(k, text<6>());
  m.AtSymb.resize(k, text<4>());
  m.AtZ.resize(k, 0);
  m.Ptr.resize(k, {});
  m.I_coor.resize(k, {});
  m.mI_Coor.resize(k, {});
  m.lI_coor.resize(k, {});
  m.biso.resize(k, 0.0f);
  m.mbiso.resize(k, 0.0f);
  m.lbiso.resize(k, 0);
  m.occ.resize(k, 0.0f);
  m.mocc.resize(k, 0.0f);
  m.locc.resize(k, 0);
  m.Nb.resize(k, 0);
  m.INb.resize(k, {});
  m.Tb.resize(k, {});
  m.Conn.resize(k, {});
}

namespace molecular_crystals_detail {

// The entry at position i comes from atom order[i]: order 3, 1, 2 turns a, b, c into c, a, b. The
// numbers must lie within 1 to the array size, as they are not checked here.
template <class V>
void permute_one(V& v, const std::vector<int>& order) {
  V out;
  out.reserve(order.size());
  for (int o : order) out.push_back(v[static_cast<std::size_t>(o - 1)]);
  v = std::move(out);
}

// All arrays take the same order, which keeps each atom's data together. Atom numbers stored
// inside Conn are only moved, not renumbered; fix_order does that afterwards.
void permute_atoms(molecule& m, const std::vector<int>& order) {
  permute_one(m.AtName, order);
  permute_one(m.AtSymb, order);
  permute_one(m.AtZ, order);
  permute_one(m.Ptr, order);
  permute_one(m.I_coor, order);
  permute_one(m.mI_Coor, order);
  permute_one(m.lI_coor, order);
  permute_one(m.biso, order);
  permute_one(m.mbiso, order);
  permute_one(m.lbiso, order);
  permute_one(m.occ, order);
  permute_one(m.mocc, order);
  permute_one(m.locc, order);
  permute_one(m.Nb, order);
  permute_one(m.INb, order);
  permute_one(m.Tb, order);
  permute_one(m.Conn, order);
}

}  // namespace molecular_crystals_detail

using molecular_crystals_detail::molec_fail;

// ==== ATOM REORDERING ====

void fix_order(molecule& Molecule, molecule* NewMolecule, std::optional<int> N1, std::optional<int> N2,
               std::optional<int> N3) {
  // Done before the checks, so that after a failure the output is empty and not left from an
  // earlier call. If input and output are the same record, releasing it would destroy the input.
  if (NewMolecule && NewMolecule != &Molecule) release_atoms(*NewMolecule);
  const int n1 = N1.value_or(1), n2 = N2.value_or(2), n3 = N3.value_or(3);
  init_err_molec();
  if (n2 == n1) return molec_fail("The atom defining origin and X axis is the same");
  if (n3 == n1 || n3 == n2)
    return molec_fail("The atom defining the Plane XY is equal to the origin or that define the X axis");
  // A record whose arrays do not match its count is treated as having no atoms.
  const int n = Molecule.has_atoms() ? Molecule.N_Atoms : 0;
  // An index may name position k itself (no move) even beyond the atoms, as
  // the defaults do for a molecule of one or two atoms; any other index must
  // name an atom.
  const int idx[3] = {n1, n2, n3};
  for (int k = 1; k <= 3; ++k) {
    const int v = idx[k - 1];
    // With two atoms the default third index 3 passes because it names its own position, while 3
    // given as the first index is refused.
    if (v < 1 || (v > n && v != k))
      return molec_fail("Error in Fix_Order: atom index ", v, " outside 1 to ", n);
  }
  // The changes go to a copy, so the input stays whole until the result is complete.
  molecule Newmol = Molecule;
  if (n > 0 && (n1 != 1 || n2 != 2 || n3 != 3)) {
    // The atoms named go first, in their order; the others follow in theirs.
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<char> taken(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k <= 3; ++k) {
      const int v = idx[k - 1];
      // Skips a default index beyond the last atom, which has no data to move.
      if (v <= n) {
        order.push_back(v);
        taken[static_cast<std::size_t>(v)] = 1;
      }
    }
    // For five atoms and the indices 4, 2, 1 the order becomes 4, 2, 1, 3, 5.
    for (int i = 1; i <= n; ++i)
      if (!taken[static_cast<std::size_t>(i)]) order.push_back(i);
    molecular_crystals_detail::permute_atoms(Newmol, order);
    if (Newmol.Conn_Set) {
      // Every reference follows its atom, in every column.
      std::vector<int> pos(static_cast<std::size_t>(n) + 1, 0);
      // Inverts the order, from old number to new: in the example above old atom 4 becomes 1 and
      // old atom 1 becomes 3.
      for (int i = 1; i <= n; ++i) pos[static_cast<std::size_t>(order[static_cast<std::size_t>(i - 1)])] = i;
      for (vec3i& c : Newmol.Conn)
        for (int r = 0; r < 3; ++r)
          if (c[static_cast<std::size_t>(r)] >= 1 && c[static_cast<std::size_t>(r)] <= n)
            c[static_cast<std::size_t>(r)] = pos[static_cast<std::size_t>(c[static_cast<std::size_t>(r)])];
    }
  }
  if (NewMolecule) {
    // When the output is the input record this wipes it, which does no harm because Newmol already
    // holds the result.
    init_molecule(*NewMolecule, Newmol.N_Atoms);
    if (NewMolecule->N_Atoms <= 0)
      return molec_fail("Error in Fix_Order: The optional variable was not dimensioned!");
    *NewMolecule = std::move(Newmol);
  } else {
    Molecule = std::move(Newmol);
  }
}

// ==== ORIENTATION ====

void set_euler_matrix(char Angle_Kind, float Ang1, float Ang2, float Ang3, mat3f& Rot_Mat) {
  float phi = Ang1, theta = Ang2, chi = Ang3;
  // The kind 'E' is reduced to the other convention by shifting the first and third angle. The
  // shifts cancel at zero tilt: angles 0, 0, 0 become 90, 0, -90, which gives the identity up to
  // rounding.
  if (Angle_Kind == 'E') {
    phi = Ang1 + 90.0f;
    chi = Ang3 - 90.0f;
  }
  const float cp = cosd_sp(phi), sp = sind_sp(phi);
  const float ct = cosd_sp(theta), st = sind_sp(theta);
  const float cc = cosd_sp(chi), sc = sind_sp(chi);
  // The elements are the product of a rotation by phi about z, by theta about y and by chi about
  // z, with chi applied first.
  Rot_Mat(1, 1) = cp * ct * cc - sp * sc;
  Rot_Mat(2, 1) = sp * ct * cc + cp * sc;
  Rot_Mat(3, 1) = -st * cc;
  Rot_Mat(1, 2) = -cp * ct * sc - sp * cc;
  Rot_Mat(2, 2) = cp * cc - sp * ct * sc;
  Rot_Mat(3, 2) = st * sc;
  // The third column is where the z axis goes; it does not depend on chi.
  Rot_Mat(1, 3) = cp * st;
  Rot_Mat(2, 3) = sp * st;
  Rot_Mat(3, 3) = ct;
}

namespace {

float length_sp(const vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Takes the length from the caller, who has usually tested it already; it must not be zero.
vec3f scaled(const vec3f& v, float len) {
  const float r = 1.0f / len;
  return vec3f{{v[0] * r, v[1] * r, v[2] * r}};
}

float dot_sp(const vec3f& a, const vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

// Starts from the coordinate axis along which x is smallest and removes its part along x. For a
// unit x that component is at most 0.577, so the remainder is at least 0.816 long and the division
// is well defined. For x = (1, 0, 0) the result is (0, 1, 0), as ties go to the lower axis.
vec3f molecular_crystals_detail::fixed_perpendicular(const vec3f& x) {
  int k = 0;
  for (int j = 1; j < 3; ++j)
    if (std::fabs(x[static_cast<std::size_t>(j)]) < std::fabs(x[static_cast<std::size_t>(k)])) k = j;
  vec3f e{};
  e[static_cast<std::size_t>(k)] = 1.0f;
  const float p = x[static_cast<std::size_t>(k)];
  vec3f y{{e[0] - p * x[0], e[1] - p * x[1], e[2] - p * x[2]}};
  return scaled(y, length_sp(y));
}

void fix_orient_cartesian(molecule& Molecule, molecule* NewMolecule, std::optional<int> N1, std::optional<int> N2,
                          std::optional<int> N3, mat3f* Axes_Mat) {
  if (NewMolecule && NewMolecule != &Molecule) release_atoms(*NewMolecule);
  molecule work;
  if (Molecule.N_Atoms >= 1) init_molecule(work, Molecule.N_Atoms);
  // The result goes to the work record, so a failure here or below leaves the input untouched.
  fix_order(Molecule, &work, N1, N2, N3);
  if (molec_error) return;
  const int n = work.N_Atoms;
  auto r = [&](int i) -> vec3f& { return work.I_coor[static_cast<std::size_t>(i - 1)]; };
  // A copy, because the shift must use the old position of atom 1 throughout.
  const vec3f origin = r(1);
  for (int i = 2; i <= n; ++i) r(i) = r(i) - origin;
  r(1) = vec3f{};
  // A molecule of one atom keeps these axes and is only moved to the origin.
  vec3f x{{1.0f, 0.0f, 0.0f}}, y{{0.0f, 1.0f, 0.0f}}, z{{0.0f, 0.0f, 1.0f}};
  if (n >= 2) {
    const float d = length_sp(r(2));
    // Written as a negated comparison so that a NaN distance is refused as well.
    if (!(d > 0.0f) || !std::isfinite(d))
      return molec_fail("Error in Fix_Orient_Cartesian: the atom defining the X axis is at the origin");
    x = scaled(r(2), d);
    bool on_line = true;
    if (n >= 3) {
      const vec3f c = cross_product_sp(x, r(3));
      const float lc = length_sp(c), l3 = length_sp(r(3));
      // The cross product over the length is the sine of the angle at atom 1, so the test does not
      // depend on the size of the molecule. A third atom at the origin also counts as on the line,
      // since 0 is not above 0.
      on_line = !(lc > 1.0e-5f * l3) || !std::isfinite(lc);
      if (!on_line) z = scaled(c, lc);
    }
    if (on_line) {
      // Atoms 1 to 3 on one line (or fewer than three atoms): y is a fixed
      // perpendicular to x.
      y = molecular_crystals_detail::fixed_perpendicular(x);
      z = cross_product_sp(x, y);
    } else {
      // This order puts atom 3 at positive y: for x = (1, 0, 0) and atom 3 at (0, 2, 0), z is (0,
      // 0, 1) and y is (0, 1, 0).
      y = cross_product_sp(z, x);
    }
  }
  for (int i = 2; i <= n; ++i) {
    // Copied first, because r(i) is overwritten while all three products still need the old
    // vector.
    const vec3f p = r(i);
    r(i) = vec3f{{dot_sp(x, p), dot_sp(y, p), dot_sp(z, p)}};
  }
  // The axes are the columns, so this matrix times a new coordinate gives back the shifted old
  // one. The origin shift itself is not returned.
  if (Axes_Mat) {
    for (int k = 1; k <= 3; ++k) {
      (*Axes_Mat)(k, 1) = x(k);
      (*Axes_Mat)(k, 2) = y(k);
      (*Axes_Mat)(k, 3) = z(k);
    }
  }
  if (NewMolecule)
    *NewMolecule = std::move(work);
  else
    Molecule = std::move(work);
}
