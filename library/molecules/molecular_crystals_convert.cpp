// The twelve coordinate converters of a molecule and the Z-matrix geometry of
// one atom.
//
// Every converter runs the same frame: the output molecule loses its atoms,
// the kind and the atoms of the input are checked, the work is done on a
// private copy, and the copy is delivered into the output molecule or over the
// input. The error state is only ever raised here, never cleared.
#include <cmath>
#include <string_view>

#include "atoms/geom_calculations.h"
#include "molecules/molecular_crystals.h"
#include "molecules/molecular_crystals_internal.h"
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"

#include "molecules/molecular_crystals_messages.inc"

namespace msg = molecular_crystals_messages;
using molecular_crystals_detail::molec_fail;

namespace {

// Texts of the refusals that guard the Z-matrix geometry.
constexpr std::string_view c_to_z_degenerate = "Error in Cartesian_to_Zmatrix: coinciding or collinear atoms for atom: ";
constexpr std::string_view z_to_c_connectivity = "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: ";
constexpr std::string_view z_to_c_degenerate =
    "Error in Zmatrix_to_Cartesian: coinciding or collinear reference atoms for atom: ";
constexpr std::string_view z_to_f_step1 = "Error in Zmatrix_to_Fractional: Intermediate procedure fail (I)!";
constexpr std::string_view z_to_f_step2 = "Error in Zmatrix_to_Fractional: Intermediate procedure fail (II)!";

// Relative tolerance below which three points count as one line.
constexpr float collinear_eps = 1.0e-5f;

float dot(const vec3f& a, const vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float norm(const vec3f& v) { return std::sqrt(dot(v, v)); }
vec3f unit(const vec3f& v) { return v * (1.0f / norm(v)); }
bool finite(const vec3f& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The saved error state of the module, put back after a step whose own
// outcome is judged on a cleared state.
struct saved_error {
  bool flag = molec_error;
  text<256> message = molec_error_text;
  void restore() const {
    molec_error = flag;
    molec_error_text = message;
  }
};

// Frame steps 1 to 3. An output molecule that is the input itself is taken as
// absent. False (the error raised) when the kind or the atoms are wrong.
bool frame_checks(const molecule& Molecule, molecule*& NewMolecule, char from, std::string_view kind_message,
                  std::string_view none_message) {
  if (NewMolecule == &Molecule) NewMolecule = nullptr;
  if (NewMolecule) release_atoms(*NewMolecule);
  if (Molecule.Coordinates_Type[0] != from) {
    molec_fail(kind_message);
    return false;
  }
  if (!Molecule.has_atoms()) {
    molec_fail(none_message);
    return false;
  }
  return true;
}

void deliver(molecule& Molecule, molecule* NewMolecule, molecule& Newmol) {
  if (NewMolecule)
    *NewMolecule = std::move(Newmol);
  else
    Molecule = std::move(Newmol);
}

// The orientation matrix: Euler_Mat when set, else built from Angles_Type and
// Orient and stored with Euler_Set raised.
mat3f orientation(molecule& m) {
  if (!m.Euler_Set) {
    set_euler_matrix(m.Angles_Type, m.Orient[0], m.Orient[1], m.Orient[2], m.Euler_Mat);
    m.Euler_Set = true;
  }
  return m.Euler_Mat;
}

// Two converters run back to back on a private copy; a step that leaves the
// flag set is reported with the message of the step.
template <class Step1, class Step2>
void through_cartesian(molecule& Molecule, molecule* NewMolecule, char from, std::string_view kind_message,
                       std::string_view none_message, std::string_view step1_message,
                       std::string_view step2_message, Step1 step1, Step2 step2) {
  if (!frame_checks(Molecule, NewMolecule, from, kind_message, none_message)) return;
  molecule Newmol = Molecule;
  step1(Newmol);
  if (molec_error) return molec_fail(step1_message);
  step2(Newmol);
  if (molec_error) return molec_fail(step2_message);
  deliver(Molecule, NewMolecule, Newmol);
}

// True when b - a or c - b vanishes or the three points lie on one line.
bool degenerate(const vec3f& a, const vec3f& b, const vec3f& c) {
  const vec3f u = b - a, v = c - b;
  const float lu = norm(u), lv = norm(v), lc = norm(cross_product_sp(u, v));
  return !(lu > 0.0f) || !(lv > 0.0f) || !(lc > collinear_eps * lu * lv) || !std::isfinite(lc);
}

// The references of atom i (>= 4): each in 1..i-1, the three distinct.
bool references_ok(const vec3i& c, int i) {
  for (int k = 0; k < 3; ++k)
    if (c[static_cast<std::size_t>(k)] < 1 || c[static_cast<std::size_t>(k)] >= i) return false;
  return c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
}

// Orientation angles of a rotation matrix in the convention of the angle
// kind: polar angles as get_phithechi gives them, Euler angles (kind "E")
// as (phi - 90, theta, chi + 90), so that set_euler_matrix rebuilds the matrix.
// Left alone when the matrix is not orthogonal.
void store_orientation(molecule& m, const mat3f& rot) {
  const bool geom_flag = err_geom;
  const auto geom_message = err_geom_message;
  err_geom = false;
  float phi = 0, theta = 0, chi = 0;
  get_phithechi(rot, phi, theta, chi, 'D');
  const bool refused = err_geom;
  err_geom = geom_flag;
  err_geom_message = geom_message;
  if (refused) return;
  if (m.Angles_Type[0] == 'E') {
    phi -= 90.0f;
    chi += 90.0f;
  }
  m.Orient = vec3f{{phi, theta, chi}};
}

}  // namespace

// ==== PER-ATOM Z-MATRIX GEOMETRY ====

void get_z_from_cartesian(vec3f& zmat, const vec3f& x, const vec3f& a, const vec3f& b, const vec3f& c) {
  const vec3f u = x - a, v = b - a;
  const float d = norm(u), dv = norm(v);
  const float cosine = dot(u, v) / (d * dv);
  const float theta = acosd_sp(cosine);
  float phi = angle_dihedral_ijkn(x, a, b, c);
  if (std::fabs(phi + 180.0f) <= 0.001f) phi = 180.0f;
  zmat = vec3f{{d, theta, phi}};
}

void get_cartesian_from_z(const vec3f& zmat, vec3f& x, const vec3f& a, const vec3f& b, const vec3f& c) {
  const float d = zmat[0], theta = zmat[1], phi = zmat[2];
  const float ct = cosd_sp(theta);
  const float st = std::sqrt(std::fabs(1.0f - ct * ct));
  const float cp = cosd_sp(phi);
  const float p1 = d * ct, p2 = d * st * cp;
  float p3 = d * std::sqrt(std::fabs(1.0f - ct * ct - st * st * cp * cp));
  // The side of the plane follows sin(phi): 270 lies where -90 does.
  if (sind_sp(phi) < 0.0f) p3 = -p3;
  const vec3f e1 = unit(b - a);
  const vec3f e3 = unit(cross_product_sp(b - a, c - b));
  const vec3f e2 = cross_product_sp(e3, e1);
  x = a + e1 * p1 + e2 * p2 + e3 * p3;
}

// ==== CARTESIAN AND FRACTIONAL ====

void cartesian_to_fractional(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule) {
  if (!frame_checks(Molecule, NewMolecule, 'C', msg::cartesian_to_fractional_kind, msg::cartesian_to_fractional_none))
    return;
  if (!Molecule.In_Crystal) return molec_fail(msg::cartesian_to_fractional_no_crystal);
  molecule Newmol = Molecule;
  const mat3f e = orientation(Newmol);
  for (vec3f& x : Newmol.I_coor) x = Cell.Orth_Cr_cel * (e * x) + Newmol.Centre;
  Newmol.Coordinates_Type = "F";
  deliver(Molecule, NewMolecule, Newmol);
}

void fractional_to_cartesian(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule) {
  if (!frame_checks(Molecule, NewMolecule, 'F', msg::fractional_to_cartesian_kind, msg::fractional_to_cartesian_none))
    return;
  molecule Newmol = Molecule;
  if (Newmol.In_Crystal) {
    const mat3f et = orientation(Newmol).transposed();
    for (vec3f& x : Newmol.I_coor) x = et * (Cell.Cr_Orth_cel * (x - Newmol.Centre));
  } else {
    for (vec3f& x : Newmol.I_coor) x = Cell.Cr_Orth_cel * x;
    // The re-orientation clears the error state on its way; an earlier
    // failure is put back when it succeeds.
    const saved_error before;
    fix_orient_cartesian(Newmol);
    if (molec_error) return;
    before.restore();
  }
  Newmol.Coordinates_Type = "C";
  deliver(Molecule, NewMolecule, Newmol);
}

// ==== CARTESIAN AND Z-MATRIX ====

void cartesian_to_zmatrix(molecule& Molecule, molecule* NewMolecule, const crystal_cell* Cell,
                          std::optional<float> Dmin, std::optional<float> Dmax) {
  if (!frame_checks(Molecule, NewMolecule, 'C', msg::cartesian_to_zmatrix_kind, msg::cartesian_to_zmatrix_none)) return;
  const int n = Molecule.N_Atoms;
  if (n < 3) return molec_fail(msg::cartesian_to_zmatrix_few_atoms);

  // The connectivity is built on a copy, which becomes the input only when
  // the whole conversion succeeds. The search is judged by its own outcome.
  molecule connected;
  const bool build = !Molecule.Conn_Set;
  if (build) {
    connected = Molecule;
    const saved_error before;
    init_err_molec();
    create_connectivity_cartesian(connected, Dmin, Dmax);
    const bool refused = molec_error;
    before.restore();
    if (refused) return molec_fail(msg::cartesian_to_zmatrix_connectivity);
    connected.Conn_Set = true;
  }
  const molecule& src = build ? connected : Molecule;
  auto r = [&](int i) -> const vec3f& { return src.I_coor[static_cast<std::size_t>(i - 1)]; };
  auto name = [&](int i) { return src.AtName[static_cast<std::size_t>(i - 1)].view(); };

  molecule Newmol = src;
  auto z = [&](int i) -> vec3f& { return Newmol.I_coor[static_cast<std::size_t>(i - 1)]; };
  auto conn = [&](int i) -> vec3i& { return Newmol.Conn[static_cast<std::size_t>(i - 1)]; };

  // Atoms 1 to 3: the fixed rows.
  const float d2 = norm(r(2) - r(1));
  if (!(d2 > 0.0f) || !std::isfinite(d2)) return molec_fail(c_to_z_degenerate, name(2));
  vec3f u, v;
  if (conn(3)[0] == 1) {
    conn(3) = vec3i{{1, 2, 0}};
    u = r(3) - r(1);
    v = r(2) - r(1);
  } else {
    conn(3) = vec3i{{2, 1, 0}};
    u = r(3) - r(2);
    v = r(1) - r(2);
  }
  const float d3 = norm(u);
  if (!(d3 > 0.0f) || !std::isfinite(d3)) return molec_fail(c_to_z_degenerate, name(3));
  const vec3f row3{{d3, acosd_sp(dot(u, v) / (d3 * d2)), 0.0f}};

  if (src.In_Crystal) {
    const mat3f e = orientation(Newmol);
    // The frame of atoms 1 to 3 seen from the molecule's frame; a molecule
    // whose first three atoms lie on one line takes a fixed perpendicular.
    const vec3f e1 = unit(r(2) - r(1));
    const vec3f w = cross_product_sp(e1, r(3) - r(1));
    vec3f e2, e3;
    if (norm(w) > collinear_eps * norm(r(3) - r(1))) {
      e3 = unit(w);
      e2 = cross_product_sp(e3, e1);
    } else {
      e2 = molecular_crystals_detail::fixed_perpendicular(e1);
      e3 = cross_product_sp(e1, e2);
    }
    mat3f m;
    for (int k = 1; k <= 3; ++k) {
      m(k, 1) = e1(k);
      m(k, 2) = e2(k);
      m(k, 3) = e3(k);
    }
    if (Cell) {
      Newmol.Centre = Newmol.Centre + Cell->Orth_Cr_cel * (e * r(1));
    } else if (dot(r(1), r(1)) > 1.0e-5f) {
      return molec_fail(msg::cartesian_to_zmatrix_origin);
    }
    Newmol.Euler_Mat = e * m;
    store_orientation(Newmol, Newmol.Euler_Mat);
  }

  for (int i = 4; i <= n; ++i) {
    const vec3i c = conn(i);
    if (!references_ok(c, i)) return molec_fail(msg::cartesian_to_zmatrix_atom_connectivity, name(i));
    const vec3f &a = r(c[0]), &b = r(c[1]), &t = r(c[2]);
    if (degenerate(a, b, t) || !(norm(r(i) - a) > 0.0f)) return molec_fail(c_to_z_degenerate, name(i));
    get_z_from_cartesian(z(i), r(i), a, b, t);
    if (!finite(z(i))) return molec_fail(c_to_z_degenerate, name(i));
  }
  z(1) = vec3f{};
  conn(1) = vec3i{};
  z(2) = vec3f{{d2, 0.0f, 0.0f}};
  conn(2) = vec3i{{1, 0, 0}};
  z(3) = row3;
  Newmol.Coordinates_Type = "Z";

  if (NewMolecule) {
    *NewMolecule = std::move(Newmol);
    if (build) Molecule = std::move(connected);
  } else {
    Molecule = std::move(Newmol);
  }
}

void zmatrix_to_cartesian(molecule& Molecule, molecule* NewMolecule) {
  if (!frame_checks(Molecule, NewMolecule, 'Z', msg::zmatrix_to_cartesian_kind, msg::zmatrix_to_cartesian_none)) return;
  const int n = Molecule.N_Atoms;
  molecule Newmol = Molecule;
  auto x = [&](int i) -> vec3f& { return Newmol.I_coor[static_cast<std::size_t>(i - 1)]; };
  auto conn = [&](int i) -> vec3i& { return Newmol.Conn[static_cast<std::size_t>(i - 1)]; };
  auto name = [&](int i) { return Newmol.AtName[static_cast<std::size_t>(i - 1)].view(); };

  x(1) = vec3f{};
  conn(1) = vec3i{};
  if (n >= 2) {
    x(2) = vec3f{{x(2)[0], 0.0f, 0.0f}};
    conn(2) = vec3i{{1, 0, 0}};
    if (!finite(x(2))) return molec_fail(z_to_c_degenerate, name(2));
  }
  if (n >= 3) {
    const float d2 = x(2)[0], d3 = x(3)[0], t3 = x(3)[1];
    if (conn(3)[0] == 1) {
      conn(3) = vec3i{{1, 2, 0}};
      x(3) = vec3f{{d3 * cosd_sp(t3), d3 * sind_sp(t3), 0.0f}};
    } else {
      conn(3) = vec3i{{2, 1, 0}};
      x(3) = vec3f{{d2 + d3 * cosd_sp(180.0f - t3), d3 * sind_sp(180.0f - t3), 0.0f}};
    }
    if (!finite(x(3))) return molec_fail(z_to_c_degenerate, name(3));
  }
  for (int i = 4; i <= n; ++i) {
    const vec3i c = conn(i);
    if (!references_ok(c, i)) return molec_fail(z_to_c_connectivity, name(i));
    const vec3f a = x(c[0]), b = x(c[1]), t = x(c[2]);
    if (degenerate(a, b, t)) return molec_fail(z_to_c_degenerate, name(i));
    const vec3f values = x(i);
    get_cartesian_from_z(values, x(i), a, b, t);
    if (!finite(x(i))) return molec_fail(z_to_c_degenerate, name(i));
  }
  Newmol.Coordinates_Type = "C";
  deliver(Molecule, NewMolecule, Newmol);
}

// ==== SPHERICAL ====

void cartesian_to_spherical(molecule& Molecule, molecule* NewMolecule) {
  if (!frame_checks(Molecule, NewMolecule, 'C', msg::cartesian_to_spherical_kind, msg::cartesian_to_spherical_none))
    return;
  molecule Newmol = Molecule;
  for (vec3f& x : Newmol.I_coor) {
    float r = 0, theta = 0, phi = 0;
    get_spheric_coord_sp(x, r, theta, phi, "D");
    x = vec3f{{r, theta, phi}};
  }
  Newmol.Coordinates_Type = "S";
  deliver(Molecule, NewMolecule, Newmol);
}

void spherical_to_cartesian(molecule& Molecule, molecule* NewMolecule) {
  if (!frame_checks(Molecule, NewMolecule, 'S', msg::spherical_to_cartesian_kind, msg::spherical_to_cartesian_none))
    return;
  molecule Newmol = Molecule;
  for (vec3f& s : Newmol.I_coor) {
    const float r = s[0], st = sind_sp(s[1]), ct = cosd_sp(s[1]);
    s = vec3f{{r * st * cosd_sp(s[2]), r * st * sind_sp(s[2]), r * ct}};
  }
  Newmol.Coordinates_Type = "C";
  deliver(Molecule, NewMolecule, Newmol);
}

void spherical_to_fractional(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule) {
  through_cartesian(
      Molecule, NewMolecule, 'S', msg::spherical_to_fractional_kind, msg::spherical_to_fractional_none,
      msg::spherical_to_fractional_step1, msg::spherical_to_fractional_step2,
      [](molecule& m) { spherical_to_cartesian(m); }, [&](molecule& m) { cartesian_to_fractional(m, Cell); });
}

void fractional_to_spherical(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule) {
  through_cartesian(
      Molecule, NewMolecule, 'F', msg::fractional_to_spherical_kind, msg::fractional_to_spherical_none,
      msg::fractional_to_spherical_step1, msg::fractional_to_spherical_step2,
      [&](molecule& m) { fractional_to_cartesian(m, Cell); }, [](molecule& m) { cartesian_to_spherical(m); });
}

// ==== Z-MATRIX THROUGH CARTESIAN ====

void fractional_to_zmatrix(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule) {
  through_cartesian(
      Molecule, NewMolecule, 'F', msg::fractional_to_zmatrix_kind, msg::fractional_to_zmatrix_none,
      msg::fractional_to_zmatrix_step1, msg::fractional_to_zmatrix_step2,
      [&](molecule& m) { fractional_to_cartesian(m, Cell); }, [&](molecule& m) { cartesian_to_zmatrix(m, nullptr, &Cell); });
}

void spherical_to_zmatrix(molecule& Molecule, molecule* NewMolecule, const crystal_cell* Cell) {
  through_cartesian(
      Molecule, NewMolecule, 'S', msg::spherical_to_zmatrix_kind, msg::spherical_to_zmatrix_none,
      msg::spherical_to_zmatrix_step1, msg::spherical_to_zmatrix_step2,
      [](molecule& m) { spherical_to_cartesian(m); }, [&](molecule& m) { cartesian_to_zmatrix(m, nullptr, Cell); });
}

void zmatrix_to_fractional(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule) {
  through_cartesian(
      Molecule, NewMolecule, 'Z', msg::zmatrix_to_fractional_kind, msg::zmatrix_to_fractional_none, z_to_f_step1,
      z_to_f_step2, [](molecule& m) { zmatrix_to_cartesian(m); }, [&](molecule& m) { cartesian_to_fractional(m, Cell); });
}

void zmatrix_to_spherical(molecule& Molecule, molecule* NewMolecule) {
  through_cartesian(
      Molecule, NewMolecule, 'Z', msg::zmatrix_to_spherical_kind, msg::zmatrix_to_spherical_none,
      msg::zmatrix_to_spherical_step1, msg::zmatrix_to_spherical_step2,
      [](molecule& m) { zmatrix_to_cartesian(m); }, [](molecule& m) { cartesian_to_spherical(m); });
}
