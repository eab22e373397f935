// atom_module: the printed atom listing with the anisotropic section and the
// principal axes of the displacement ellipsoids.
#include <cmath>
#include <string>

#include "atoms/atom_module.h"
#include "base/fortran_format.h"  // ffmt: every line of the listing
#include "base/units.h"           // unit_write
#include "numerics/math_3d.h"     // matrix_diageigen

namespace {

constexpr float two_pi2 = 19.7392088f;        // 2 pi^2
constexpr float eight_pi2 = 78.9568352f;      // 8 pi^2

void put(int lun, const std::string& s) { unit_write(lun, s); }

void six_values(int lun, std::string_view word, const adp6& v) {
  put(lun, ffmt("(15x,a4,6f12.6)", word, v[0], v[1], v[2], v[3], v[4], v[5]));
}

// Principal axes of the Cartesian tensor M (beta / 2 pi^2) M^T.
void principal_axes(int lun, const adp6& beta, const crystal_cell& cell) {
  // The six values run 11, 22, 33, 12, 13, 23, so the first row is beta[0], beta[3], beta[4], and
  // each off-diagonal term is placed twice to keep the matrix symmetric.
  const mat3f b = mat3f::from_rows({beta[0], beta[3], beta[4], beta[3], beta[1], beta[5], beta[4], beta[5], beta[2]});
  mat3f us;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) us(i, j) = b(i, j) / two_pi2;
  const mat3f& m = cell.Cr_Orth_cel;
  // Dividing by 2 pi^2 leaves the tensor in fractional coordinates; M on both sides carries it to
  // the orthonormal axes. Only there are the eigenvalues mean square displacements in A^2 and the
  // eigenvectors true directions.
  const mat3f u_cart = m * us * m.transposed();
  vec3f values;
  mat3f vectors;
  matrix_diageigen(u_cart, values, vectors);
  put(lun, "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)\n");
  for (int k = 1; k <= 3; ++k) {
    const float lam = values(k);
    // The root mean square displacement exists only for a non-negative eigenvalue, so a negative
    // one is printed with a warning in place of its square root.
    if (lam >= 0.0f)
      put(lun, ffmt("(15x,f10.5,'          ---(',3(1x,f10.5),')',f14.5)", lam, vectors(1, k), vectors(2, k),
                    vectors(3, k), std::sqrt(lam)));
    else
      put(lun, ffmt("(15x,f10.5,'          --- ',3(1x,f10.5),'   -> Matrix U non-positive definite!')", lam,
                    vectors(1, k), vectors(2, k), vectors(3, k)));
  }
  // The trace does not depend on the axes, so the mean of the eigenvalues is Uequiv: 0.01, 0.02
  // and 0.03 give 0.02, and Bequiv is 78.9568 * 0.02 = 1.579.
  const float ueq = (values(1) + values(2) + values(3)) / 3.0f;
  put(lun, ffmt("('               Isotropic temperature factor Uequiv(A**2): ',f8.4)", ueq));
  put(lun, ffmt("('               Isotropic temperature factor Bequiv(A**2): ',f8.4,/)", eight_pi2 * ueq));
}

}  // namespace

void write_atom_list(const atom_list& atoms, std::optional<int> level, std::optional<int> lun,
                     const crystal_cell* cell) {
  const int lv = level.value_or(0);
  const int u = lun.value_or(unit_stdout);
  const int n = std::min(atoms.natoms, static_cast<int>(atoms.atom.size()));
  put(u, "\n        Atoms information:\n        ------------------\n\n");
  if (lv == 0) {
    put(u, "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult\n");
    put(u, "    " + std::string(75, '=') + "\n");
  } else if (lv == 1) {
    put(u,
        "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   Mult\n");
    put(u, "    " + std::string(102, '=') + "\n");
  }
  bool any_aniso = false;
  for (int i = 1; i <= n; ++i) {
    const atom_type& a = atoms(i);
    // Collected at every level, so with a level other than 0 and 1 no atom table is printed but
    // the anisotropic section still is.
    any_aniso = any_aniso || a.th_type == "aniso";
    if (lv == 0)
      put(u, ffmt("(4x,a10,1x,a2,3x,5f10.4,i9)", a.label, a.chem_symbol, a.x(1), a.x(2), a.x(3), a.biso, a.occ,
                  a.mult));
    else if (lv == 1)
      put(u, ffmt("(4x,a10,1x,a2,3x,7f10.4,5x,a1,i9)", a.label, a.chem_symbol, a.x(1), a.x(2), a.x(3), a.biso,
                  a.occ, a.moment, a.charge, a.active ? " " : "-", a.mult));
  }
  if (!any_aniso) return;
  put(u, "\n\n    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23\n");
  put(u, "    " + std::string(85, '=') + "\n");
  for (int i = 1; i <= n; ++i) {
    const atom_type& a = atoms(i);
    if (!(a.th_type == "aniso")) continue;
    const adp6& v = a.u;
    // Stays zero when a U or B tensor comes without a cell. Nothing prints it then, since the uses
    // of beta below also need the cell.
    adp6 beta{};
    if (a.u_type == "beta") {
      beta = v;
    } else if (a.u_type == "u_ij") {
      if (cell) beta = convert_u_betas(v, *cell);
    } else if (a.u_type == "b_ij") {
      if (cell) beta = convert_b_betas(v, *cell);
    } else {
      // An unknown u_type leaves the atom out of this section entirely, with no row of its own.
      continue;
    }
    put(u, ffmt("(4x,a10,1x,a4,6f12.6)", a.label, a.u_type, v[0], v[1], v[2], v[3], v[4], v[5]));
    if (a.u_type == "beta") {
      if (cell) {
        six_values(u, "U_ij", convert_betas_u(v, *cell));
        six_values(u, "B_ij", convert_betas_b(v, *cell));
      }
    } else if (a.u_type == "u_ij") {
      // U and B differ by the constant 8 pi^2 alone, so this conversion needs no cell, unlike
      // those to and from beta, which depend on the reciprocal lengths.
      six_values(u, "B_ij", convert_u_b(v));
      if (cell) six_values(u, "Beta", beta);
    } else {
      six_values(u, "U_ij", convert_b_u(v));
      if (cell) six_values(u, "Beta", beta);
    }
    if (cell) principal_axes(u, beta, *cell);
  }
}
