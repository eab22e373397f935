// Listings of molecules, free atoms and crystals of molecules.
#include <array>
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "molecules/molecular_crystals.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

namespace {

// Builds the text listing of a molecule, of a set of free atoms, or of a whole crystal, with
// Fortran-style formats through ffmt, and hands it to an output unit. The crystal writer sends
// cell, space group, free atoms and molecules to the unit in that order, using the other two
// writers for the last two. Those two gather their text in one string and pass it on in a single
// call at the end. The first letter of Coordinates_Type, in either case, picks the description
// line and the column heads. The structures are only read.
const char* kind_line(char c) {
  switch (c) {
    case 'C': case 'c': return "            Type of Molecular description: CARTESIAN COORDINATES";
    case 'F': case 'f': return "            Type of Molecular description: FRACTIONAL COORDINATES";
    case 'S': case 's': return "            Type of Molecular description: SPHERICAL COORDINATES";
    case 'Z': case 'z': return "            Type of Molecular description: Z-MATRIX";
    default: return "            Type of Molecular description: UNKNOWN ";
  }
}

// The heads start at column 29 like the atom rows, so spacing here has to change together with the
// 3f12.5,3i4 row formats in write_molecule.
const char* coordinate_heads(char c) {
  switch (c) {
    case 'C': case 'c': return "Atom    Type        XC          YC          ZC    N1  N2  N3 ";
    case 'F': case 'f': return "Atom    Type        X           Y           Z     N1  N2  N3 ";
    case 'S': case 's': return "Atom    Type    distance      Theta       Phi     N1  N2  N3 ";
    case 'Z': case 'z': return "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ";
    default: return "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ";
  }
}

}  // namespace

void write_molecule(const molecule& M, int unit) {
  std::string out;
  const std::string name(M.Molecule_Name.trimmed());
  const char kind = M.Coordinates_Type[0];
  out += "\n\n";
  out += ffmt("(a,a)", " =>  MOLECULE of name :  ", name);
  out += ffmt("(a)", kind_line(kind));
  out += ffmt("(a,i3)", "                          Number of atoms: ", M.N_Atoms);
  const std::string heads = coordinate_heads(kind);
  // Placement, orientation, thermal tensors and refinement codes are listed only for a molecule in
  // a crystal; otherwise the column heads follow directly.
  if (M.In_Crystal) {
    out += ffmt("(a,3f11.5)", "         Fractional coordinates of centre: ", M.Centre);
    out += ffmt("(a,3f11.5)", "                         Refinement codes: ", M.mCentre);
    std::array<double, 3> rad{};
    // Orient is held in degrees and the factor is pi/180, so 90 is listed as 1.57080 radians.
    for (int j = 0; j < 3; ++j) rad[static_cast<std::size_t>(j)] = static_cast<double>(M.Orient[static_cast<std::size_t>(j)]) * 0.017453292519943295;
    // Only a capital E gives the Euler label; any other first letter gives the polar one.
    out += ffmt("(a,3f11.5,a,3f9.5,a)",
                M.Angles_Type[0] == 'E' ? "   Orientation EULER angles (alp,bet,gam): "
                                        : "   Orientation POLAR angles (PHI,THE,CHI): ",
                M.Orient, " (radians:", rad, ")");
    out += ffmt("(a,3f11.5)", "                         Refinement codes: ", M.mOrient);
    // Thermal_Type is read by position, T first, L second, S third: "TLS" lists all three tensors,
    // while a T followed by blanks lists only the first.
    if (M.Thermal_Type[0] == 'T') {
      out += ffmt("(a,6f11.5)", "       T-tensor (T11,T22,T33,T12,T13,T23): ", M.T_Tensor);
      out += ffmt("(a,6f11.5)", "                         Refinement codes: ", M.mT_Tensor);
    }
    if (M.Thermal_Type[1] == 'L') {
      out += ffmt("(a,6f11.5)", "       L-tensor (L11,L22,L33,L12,L13,L23): ", M.L_Tensor);
      out += ffmt("(a,6f11.5)", "                         Refinement codes: ", M.mL_Tensor);
    }
    if (M.Thermal_Type[2] == 'S') {
      static const char* labels[3] = {"       S-tensor             (S11,S12,S13): ",
                                      "     + Refinement codes     (S21,S22,S23): ",
                                      "                            (S31,S32,S33): "};
      // Each row holds three tensor values and then, after five blanks, their three codes. The
      // tensors are indexed from 1 and the labels from 0.
      for (int i = 1; i <= 3; ++i)
        out += ffmt("(a,3f11.5,5x,3f11.5)", labels[i - 1], M.S_Tensor(i, 1), M.S_Tensor(i, 2), M.S_Tensor(i, 3),
                    M.mS_Tensor(i, 1), M.mS_Tensor(i, 2), M.mS_Tensor(i, 3));
    }
    out += ffmt("(t29,a)", heads + "     Biso        Occ ");
  } else {
    out += ffmt("(t29,a)", heads);
  }
  // Without atom arrays n becomes 0, so both atom loops are skipped and no array is indexed; the
  // N_Atoms line above is printed all the same.
  const bool sized = M.has_atoms();
  const int n = sized ? M.N_Atoms : 0;
  for (int i = 1; i <= n; ++i) {
    const auto a = static_cast<std::size_t>(i - 1);
    if (M.In_Crystal) {
      out += ffmt("(t29,a,2x,a,3f12.5,3i4,2f12.5)", M.AtName[a], M.AtSymb[a], M.I_coor[a], M.Conn[a], M.biso[a],
                  M.occ[a]);
      const vec3f& c = M.mI_Coor[a];
      // The second row appears only if at least one of the five codes differs from zero by more
      // than 1e-5. Its 12x steps over the width of the three Conn columns (3i4), which keeps the
      // last two codes under Biso and Occ.
      if (std::fabs(c[0]) > 1.0e-5f || std::fabs(c[1]) > 1.0e-5f || std::fabs(c[2]) > 1.0e-5f ||
          std::fabs(M.mbiso[a]) > 1.0e-5f || std::fabs(M.mocc[a]) > 1.0e-5f)
        out += ffmt("(t41,3f12.5,12x,2f12.5)", c, M.mbiso[a], M.mocc[a]);
    } else {
      out += ffmt("(t29,a,2x,a,3f12.5,3i4)", M.AtName[a], M.AtSymb[a], M.I_coor[a], M.Conn[a]);
    }
  }
  // Spherical and Z-matrix entries are distances and angles, whose mean is not a point, so no
  // centre is listed for them.
  if (kind == 'C' || kind == 'c' || kind == 'F' || kind == 'f') {
    // Centre of the atoms summed; dummy atoms ("ZE" in the crystal, "DU"
    // otherwise) are left out of the sum and of the divisor.
    const char* excluded = M.In_Crystal ? "ZE  " : "DU  ";
    vec3f s{};
    int summed = 0;
    for (int i = 1; i <= n; ++i) {
      const auto a = static_cast<std::size_t>(i - 1);
      // The literals carry two trailing blanks because the comparison takes in the padding of the
      // symbol field; it is also case-sensitive.
      if (M.AtSymb[a].view() == excluded) continue;
      s = s + M.I_coor[a];
      ++summed;
    }
    // With nothing summed the centre stays at zero instead of becoming 0/0. Three atoms with x of
    // 0, 1.5 and 3 give 4.5 / 3 = 1.5.
    if (summed > 0)
      for (int j = 0; j < 3; ++j) s[static_cast<std::size_t>(j)] = s[static_cast<std::size_t>(j)] / static_cast<float>(summed);
    out += "\n\n";
    out += ffmt("(a,3f10.5)", "  => Geometrical centre of molecule ( " + name + " ):", s);
  }
  out += "\n";
  out += ffmt("(a)", "  => Euler Matrix of molecule ( " + name + " ):");
  for (int i = 1; i <= 3; ++i)
    out += ffmt("(t29,3f10.5)", M.Euler_Mat(i, 1), M.Euler_Mat(i, 2), M.Euler_Mat(i, 3));
  unit_write(unit, out);
}

void write_free_atoms(std::span<const atom_type> atoms, int n, int unit) {
  std::string out;
  // The count is cut to the span before it is printed, so asking for 10 of 6 atoms reports and
  // lists 6. A zero count leaves just the headings.
  if (n > static_cast<int>(atoms.size())) n = static_cast<int>(atoms.size());
  out += " \n";
  out += ffmt("(a,i4)", " => Number of Free Atoms: ", n);
  out += " \n";
  out += ffmt("(t5,a)", " Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  out += ffmt("(t5,a)", std::string(68, '='));
  for (int i = 0; i < n; ++i) {
    const atom_type& a = atoms[static_cast<std::size_t>(i)];
    out += ffmt("(t5,a,t16,a,t21,5f11.4)", a.label, a.chem_symbol, a.x, a.occ, a.biso);
  }
  unit_write(unit, out);
}

void write_molecular_crystal(const molecular_crystal& C, int unit) {
  unit_write(unit, "\n\n      Molecular Crystal Information  \n      ----------------------------- \n \n");
  write_crystal_cell(C.cell, unit);
  unit_write(unit, " \n \n");
  write_spacegroup(C.spg, unit);
  unit_write(unit, " \n");
  if (C.atm_count > 0) {
    unit_write(unit, " \n");
    write_free_atoms(C.Atm, C.atm_count, unit);
    unit_write(unit, " \n");
  }
  // Both limits matter: entries of Mol beyond mol_count are not listed, and a mol_count larger
  // than the vector does not index past its end.
  const int nm = std::min(C.mol_count, static_cast<int>(C.Mol.size()));
  for (int k = 0; k < nm; ++k) {
    unit_write(unit, " \n");
    write_molecule(C.Mol[static_cast<std::size_t>(k)], unit);
    unit_write(unit, " \n");
  }
}
