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

#include "atoms/atom_module.h"                   // atom_type: free atoms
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

// ==== ENTRY POINTS FOR FUZZING ====

// Runs both molecule readers and the free-atom reader over the text (lines
// separated by LF); returns the number of molecules read.
int fuzz_molecule_readers(std::string_view text);
