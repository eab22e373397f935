// molecular_crystals: molecules handled as rigid bodies.
//
// A molecule is a named group of atoms: labels, symbols, three coordinates per
// atom in one of four descriptions (Cartesian "C", fractional "F", spherical
// "S", Z-matrix "Z"), displacement parameters, occupancies and the Z-matrix
// connectivity, and, once placed in a crystal, its centre, orientation angles
// with the matrix built from them, and its T, L and S tensors, each value with
// the refinement code written in the input.
//
// The module reads molecules from MOLE/MOLEX blocks (from an open unit or from
// lines in memory) and free atoms from an ATOM block, prints them, builds the
// connectivity of a Cartesian molecule from its distances, reorders the atoms
// of a molecule and puts it into its own internal frame.
//
// Failures are reported through molec_error and molec_error_text (256
// characters, blank-padded). The readers and fix_order clear them on entry;
// every other operation only sets them, so a caller that needs to know about
// one call clears them first (init_err_molec).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "atoms/atom_module.h"                   // atom_type, atom_list: free atoms and atom lists
#include "base/fixed_text.h"                     // text<N>
#include "base/small_matrix.h"                   // vec3f, vec3i, mat3f, mat3i
#include "symmetry/crystallographic_symmetry.h"  // space_group
#include "text/crystal_types.h"                  // crystal_cell

// ==== THE MOLECULE RECORD ====

// One molecule. The 17 per-atom arrays (AtName ... Conn) either all hold
// N_Atoms entries (entry i - 1 is atom i) or are all empty with N_Atoms 0.
// Copying a record copies its arrays.
struct molecule {
  text<80> Molecule_Name;
  int N_Atoms = 0;
  bool In_Crystal = false;  // Centre, Orient and their codes are meaningful
  bool Euler_Set = false;   // Euler_Mat was built from Angles_Type and Orient
  bool Conn_Set = false;    // Conn is complete and valid
  text<1> Angles_Type;      // "E" Euler angles, "P" polar angles
  text<1> Coordinates_Type; // "C", "F", "S" or "Z"
  text<3> Thermal_Type;     // "T", "L", "S" in their places when the tensor is given
  vec3f Centre{};           // fractional position of the centre in the crystal
  vec3f mCentre{};
  vec3i lCentre{};
  vec3f Orient{};           // orientation angles, degrees
  vec3f mOrient{};
  vec3i lOrient{};
  std::array<float, 6> T_Tensor{};  // T11, T22, T33, T12, T13, T23
  std::array<float, 6> mT_Tensor{};
  std::array<int, 6> lT_Tensor{};
  std::array<float, 6> L_Tensor{};  // L11, L22, L33, L12, L13, L23
  std::array<float, 6> mL_Tensor{};
  std::array<int, 6> lL_Tensor{};
  mat3f S_Tensor{};                 // S(i, j) = Sij
  mat3f mS_Tensor{};
  mat3i lS_Tensor{};
  mat3f Euler_Mat{};                // orientation matrix (zero until set_euler_matrix)
  // Per-atom arrays.
  std::vector<text<6>> AtName;                // label
  std::vector<text<4>> AtSymb;                // chemical (scattering) symbol
  std::vector<int> AtZ;                       // atomic number
  std::vector<std::array<int, 2>> Ptr;        // two table indices
  std::vector<vec3f> I_coor;                  // coordinates in the Coordinates_Type description
  std::vector<vec3f> mI_Coor;                 // their refinement codes as written
  std::vector<vec3i> lI_coor;
  std::vector<float> biso;
  std::vector<float> mbiso;
  std::vector<int> lbiso;
  std::vector<float> occ;
  std::vector<float> mocc;
  std::vector<int> locc;
  std::vector<int> Nb;                        // number of bonded neighbours (at most 10)
  std::vector<std::array<int, 10>> INb;       // their positions
  std::vector<std::array<std::int32_t, 10>> Tb;  // one 32-bit value per neighbour slot
  std::vector<vec3i> Conn;                    // N1, N2, N3: reference atoms of the Z-matrix

  // True when N_Atoms >= 1 and every per-atom array holds N_Atoms entries.
  bool has_atoms() const;
};

// A crystal of free atoms and molecules (filled by the structure-file readers).
struct molecular_crystal {
  int atm_count = 0;        // free atoms in Atm
  int mol_count = 0;        // molecules in Mol
  int reserved_count1 = 0;  // two further counts, at the callers' disposal
  int reserved_count2 = 0;
  crystal_cell cell;
  space_group spg;
  std::vector<atom_type> Atm;
  std::vector<molecule> Mol;
};

// ==== ERROR STATE ====

namespace molecular_crystals_detail {
inline text<256> zero_text() {
  text<256> t;
  t.c.fill('\0');
  return t;
}
}  // namespace molecular_crystals_detail

inline thread_local bool molec_error = false;
// Empty (zero characters) until the first init_err_molec.
inline thread_local text<256> molec_error_text = molecular_crystals_detail::zero_text();

// molec_error false, molec_error_text 256 blanks.
void init_err_molec();

// Resets every field to its default and releases the per-atom arrays; with
// n >= 1, N_Atoms = n and the 17 arrays are created for n atoms (blank texts,
// zeros). The error state is not touched.
void init_molecule(molecule& Molecule, std::optional<int> n = std::nullopt);

// Releases the per-atom arrays and sets N_Atoms to 0; other fields stay.
void release_atoms(molecule& Molecule);

// ==== READERS ====

// Reads the next MOLE or MOLEX block from an open unit. On success the unit
// stands after the block's last line.
void read_molecule_in_file(int unit, molecule& Molecule);

// Reads the next MOLE or MOLEX block from lines[first - 1] .. lines[last - 1].
// On return first is the index of the last line used (last + 1 when no header
// was found).
void read_molecule_in_var(std::span<const std::string> lines, int& first, int last, molecule& Molecule);

// Reads an ATOM block of free atoms from an open unit into atoms (atom k into
// atoms[k - 1]); count is the count of the header. A count beyond atoms.size()
// is an error.
void read_free_atoms(int unit, std::span<atom_type> atoms, int& count);

// ==== LISTINGS ====

void write_molecule(const molecule& Molecule, int unit = 6);
void write_free_atoms(std::span<const atom_type> atoms, int n, int unit = 6);
void write_molecular_crystal(const molecular_crystal& Molcrys, int unit = 6);

// ==== CONNECTIVITY, ORIENTATION AND ORDER ====

// Builds Conn of a Cartesian molecule from its distances (bond window Dmin to
// Dmax, defaults 0.6 and 3.0; never H-H). The atoms may be reordered so that
// every atom after the first has a bonded atom before it. A failed call leaves
// the molecule as it was.
void create_connectivity_cartesian(molecule& Molecule, std::optional<float> Dmin = std::nullopt,
                                   std::optional<float> Dmax = std::nullopt);

// The orientation matrix Rz(phi) Ry(theta) Rz(chi) of the angles in degrees;
// Angle_Kind "E" takes the Euler angles (phi + 90, theta, chi - 90).
void set_euler_matrix(char Angle_Kind, float Ang1, float Ang2, float Ang3, mat3f& Rot_Mat);
inline void set_euler_matrix(const text<1>& Angle_Kind, float Ang1, float Ang2, float Ang3, mat3f& Rot_Mat) {
  set_euler_matrix(Angle_Kind[0], Ang1, Ang2, Ang3, Rot_Mat);
}

// Puts a Cartesian molecule into its internal frame: atoms N1, N2, N3 (default
// 1, 2, 3) become atoms 1, 2, 3; atom 1 at the origin, atom 2 on +x, atom 3 in
// the xy plane with y > 0. Axes_Mat receives the new axes as columns. With one
// or two atoms, or atoms 1 to 3 on one line, y is a fixed perpendicular to x.
// Atom 2 on atom 1 is refused. The result goes to NewMolecule when given, else
// replaces Molecule.
void fix_orient_cartesian(molecule& Molecule, molecule* NewMolecule = nullptr, std::optional<int> N1 = std::nullopt,
                          std::optional<int> N2 = std::nullopt, std::optional<int> N3 = std::nullopt,
                          mat3f* Axes_Mat = nullptr);

// Moves atoms N1, N2, N3 (default 1, 2, 3) to positions 1, 2, 3, the others
// following in their old order; with Conn_Set, Conn is renumbered in every
// column. Clears the error state on entry. The result goes to NewMolecule when
// given, else replaces Molecule.
void fix_order(molecule& Molecule, molecule* NewMolecule = nullptr, std::optional<int> N1 = std::nullopt,
               std::optional<int> N2 = std::nullopt, std::optional<int> N3 = std::nullopt);

// ==== COORDINATE CONVERSIONS ====
// Twelve converters, one for each ordered pair of the kinds C, F, S and Z.
// Each checks the input's Coordinates_Type (the capital letter only) and its
// atoms, converts a private copy and delivers it into NewMolecule when one is
// given (Molecule then stays as it was), else over Molecule. NewMolecule loses
// its atoms on entry (N_Atoms 0), so a refused call leaves it empty; a
// refused call never changes Molecule. No converter clears the error state:
// a caller that needs to know about one call clears it first (init_err_molec).
// A converter that goes through Cartesian coordinates reports a refused step
// with its own message (I) or (II).
//
// Placement in the crystal: the fractional position of an atom of Cartesian
// coordinates r is Centre + Orth_Cr_cel (Euler_Mat r); Euler_Mat is built
// from Angles_Type and Orient (and Euler_Set raised) when Euler_Set is false.

// "C" to "F"; needs In_Crystal.
void cartesian_to_fractional(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule = nullptr);
// "F" to "C". With In_Crystal: Euler_Mat^T Cr_Orth_cel (x - Centre). Without:
// Cr_Orth_cel x, then the molecule is put into its own frame (atom 1 at the
// origin, atom 2 on +x, atom 3 in the xy plane); its place in the cell is lost.
void fractional_to_cartesian(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule = nullptr);

// "C" to "Z", at least three atoms. Without Conn_Set the connectivity is built
// first (Dmin, Dmax as create_connectivity_cartesian takes them); on success
// Molecule keeps it, with Conn_Set and the atom order the search chose, even
// when NewMolecule is given. Every reference of atom i >= 4 must lie in
// 1..i-1, the three distinct, and the atoms must not coincide nor lie on one
// line. With In_Crystal the orientation becomes Euler_Mat (E M, M the frame of
// atoms 1 to 3) with Orient in the molecule's Angles_Type convention, and the
// centre moves to atom 1: with Cell, Centre + Orth_Cr_cel (E r1); without, atom 1
// must lie at the origin. So every atom keeps its fractional position.
void cartesian_to_zmatrix(molecule& Molecule, molecule* NewMolecule = nullptr, const crystal_cell* Cell = nullptr,
                          std::optional<float> Dmin = std::nullopt, std::optional<float> Dmax = std::nullopt);
// "Z" to "C": atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane, the
// others from their references (which must precede them, distinct and not on
// one line). One or two atoms convert as far as they go. Centre and the
// orientation stay.
void zmatrix_to_cartesian(molecule& Molecule, molecule* NewMolecule = nullptr);

// "C" to "S": r, theta from +z, phi from +x towards +y (degrees); phi = 0 on
// the z axis, theta = phi = 0 at the origin.
void cartesian_to_spherical(molecule& Molecule, molecule* NewMolecule = nullptr);
// "S" to "C": (r sin theta cos phi, r sin theta sin phi, r cos theta); no range test.
void spherical_to_cartesian(molecule& Molecule, molecule* NewMolecule = nullptr);
// Through Cartesian coordinates.
void spherical_to_fractional(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule = nullptr);
void fractional_to_spherical(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule = nullptr);
void fractional_to_zmatrix(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule = nullptr);
void spherical_to_zmatrix(molecule& Molecule, molecule* NewMolecule = nullptr, const crystal_cell* Cell = nullptr);
void zmatrix_to_fractional(molecule& Molecule, const crystal_cell& Cell, molecule* NewMolecule = nullptr);
void zmatrix_to_spherical(molecule& Molecule, molecule* NewMolecule = nullptr);

// Z-matrix values (d, theta, phi) of the atom at x with the references at a, b,
// c: d = |x - a|, theta the angle at a towards b, phi the torsion of x, a, b, c
// as angle_dihedral_ijkn gives it (in (-180, 180]: -180 is given as 180).
// No check: coinciding or collinear points are the caller's to refuse.
void get_z_from_cartesian(vec3f& zmat, const vec3f& x, const vec3f& a, const vec3f& b, const vec3f& c);
// The inverse: places the atom from (d, theta, phi) and its references; the
// side of the plane (a, b, c) follows the sign of sin(phi). No check.
void get_cartesian_from_z(const vec3f& zmat, vec3f& x, const vec3f& a, const vec3f& b, const vec3f& c);

// ==== FORMULAE AND ATOM LISTS ====
// A formula counts the atoms of each element, in the order of the element
// table with every count written (H2O1); the text is blanked, then filled and
// cut to its length. Form_Weight, when given, receives the formula weight (0
// without atoms). Symbols that are not elements are not counted. The element
// table is loaded for the call and freed again only when it was absent.

void empiric_formula_fatom(const atom_list& Atm, char* Formula, std::size_t Formula_len, float* Form_Weight = nullptr);
void empiric_formula_molec(const molecule& Molecule, char* Formula, std::size_t Formula_len,
                           float* Form_Weight = nullptr);
void empiric_formula_molcrys(const molecular_crystal& Molcrys, char* Formula, std::size_t Formula_len,
                             float* Form_Weight = nullptr);
template <std::size_t N>
void empiric_formula_fatom(const atom_list& Atm, text<N>& Formula, float* Form_Weight = nullptr) {
  empiric_formula_fatom(Atm, Formula.data(), N, Form_Weight);
}
template <std::size_t N>
void empiric_formula_molec(const molecule& Molecule, text<N>& Formula, float* Form_Weight = nullptr) {
  empiric_formula_molec(Molecule, Formula.data(), N, Form_Weight);
}
template <std::size_t N>
void empiric_formula_molcrys(const molecular_crystal& Molcrys, text<N>& Formula, float* Form_Weight = nullptr) {
  empiric_formula_molcrys(Molcrys, Formula.data(), N, Form_Weight);
}

// The atoms of a molecule as an atom list in the kind Type (its first letter
// after leading blanks: C, F, S or Z; F when absent), in the molecule's order.
// Any other letter, lower case included, or a molecule whose own kind is not
// one of them, is refused. A conversion that needs a cell refuses without one.
// On failure the list is empty; the molecule is never changed.
void molec_to_atomlist(const molecule& Molecule, atom_list& Atm, std::optional<std::string_view> Type = std::nullopt,
                       const crystal_cell* Cell = nullptr);
// The free atoms of the crystal, then the atoms of its molecules placed in
// the crystal, in fractional coordinates. Molecules not placed add nothing.
// A refused molecule ends the list with the atoms filled before it.
void molcrys_to_atomlist(const molecular_crystal& Molcrys, atom_list& Atm);

// ==== ENTRY POINTS FOR FUZZING ====

// Runs both molecule readers and the free-atom reader over the text (lines
// separated by LF); returns the number of molecules read.
int fuzz_molecule_readers(std::string_view text);
