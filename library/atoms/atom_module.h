// atom_module: atom records and atom lists, their stored form, the atoms of the
// unit cell, site multiplicities, merging with map peaks and the atom listing.
//
// Conventions of the module:
//   - Atom lists index their atoms from 1 (list(i), i = 1..natoms); the vector
//     behind them is 0-based. A list whose vector is empty has no atoms.
//   - Every release (deallocate_*) leaves its count 0, so a freed list never
//     shows a count over no array.
//   - Coordinates are fractional, 32-bit; displacement values are six reals in
//     the order 11, 22, 33, 12, 13, 23.
//   - Listings are written to a text unit (base/units.h) that the caller opened.
//   - A routine that would write past the room its caller gave sets err_atmd
//     and stops; nothing else in the module sets the error state.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<N>: labels, symbols and kinds
#include "base/small_matrix.h"  // vec3f, vec3i: coordinates and refinement codes
#include "base/views.h"         // mat_view: the peak table
#include "symmetry/crystallographic_symmetry.h"  // space_group, applyso
#include "text/crystal_types.h"                  // crystal_cell, u_equiv, the displacement conversions

// ==== ERROR STATE ====

inline thread_local bool err_atmd = false;
inline thread_local text<150> err_atmd_message;

// err_atmd = false, err_atmd_message = 150 blanks.
void init_err_atmd();

// ==== ATOM RECORDS AND ATOM LISTS ====

// One atom of a crystal structure. The field order is that of the stored form
// (write_atom_record); the member initialisers are the values init_atom_type sets.
struct atom_type {
  text<10> label;        // atom label
  text<2> chem_symbol;   // chemical symbol of the element
  text<4> scatt_symbol;  // species symbol that chooses the scattering factor ("Fe3+")
  bool active = true;    // takes part in the expansion to the cell
  int z = 0;             // atomic number
  int mult = 1;          // site multiplicity
  vec3f x{};             // fractional coordinates
  vec3f x_sigma{};       // their standard deviations
  vec3f x_mul{};         // refinement multipliers of the coordinates
  vec3i x_refcode{};     // refinement parameter numbers of the coordinates
  float occ = 0;         // occupancy
  float occ_sigma = 0;
  float occ_mul = 0;
  int occ_refcode = 0;
  float biso = 0;        // isotropic B, A^2
  float biso_sigma = 0;
  float biso_mul = 0;
  int biso_refcode = 0;
  text<4> u_type{"none"};   // kind of u: "none", "beta", "u_ij" (A^2), "b_ij" (A^2)
  text<5> th_type{"isotr"}; // "isotr", or "aniso" when u holds six values
  std::array<float, 6> u{};        // 11, 22, 33, 12, 13, 23, of the kind u_type names
  std::array<float, 6> u_sigma{};
  float u_eq = 0;                  // equivalent isotropic U, A^2
  std::array<float, 6> u_mul{};
  std::array<int, 6> u_refcode{};
  float charge = 0;                // formal charge
  float moment = 0;                // magnetic moment
  std::array<int, 5> aux_index{};  // at the caller's disposal
  int n_var = 0;                   // precedes the free values
  std::array<float, 10> var_free{};// at the caller's disposal
};

// A list of atoms; atom(i) is atom[i - 1].
struct atom_list {
  int natoms = 0;
  std::vector<atom_type> atom;

  atom_type& operator()(int i) { return atom[static_cast<std::size_t>(i - 1)]; }
  const atom_type& operator()(int i) const { return atom[static_cast<std::size_t>(i - 1)]; }
};

// A magnetic atom: every field of atom_type, then a magnetic block that the
// suite only resets (all zero after init_matom_type).
struct matom_type : atom_type {
  int mag_count = 0;                                      // one count
  std::array<int, 12> mag_index{};                        // indices
  std::array<std::array<std::array<float, 3>, 12>, 6> mag_vectors{};    // six arrays 3 x 12
  std::array<std::array<float, 12>, 3> mag_values{};                     // three arrays of 12
  std::array<std::array<std::array<float, 12>, 12>, 3> mag_matrices{};  // three arrays 12 x 12
};

struct matom_list {
  int natoms = 0;
  std::vector<matom_type> atom;

  matom_type& operator()(int i) { return atom[static_cast<std::size_t>(i - 1)]; }
  const matom_type& operator()(int i) const { return atom[static_cast<std::size_t>(i - 1)]; }
};

// Resets every field to its initial value.
void init_atom_type(atom_type& atom);
void init_matom_type(matom_type& atom);

// natoms = n and n fresh records (none for n <= 0); the old atoms are lost.
// ier (when given) = 0, or 1 when the memory cannot be had: then natoms = 0
// and the list is empty.
void allocate_atom_list(int n, atom_list& list, int* ier = nullptr);
inline void allocate_atom_list(int n, atom_list& list, int& ier) { allocate_atom_list(n, list, &ier); }
// Frees the atoms; natoms = 0.
void deallocate_atom_list(atom_list& list);
// As allocate_atom_list, without a status (a failure leaves natoms 0).
void allocate_matom_list(int n, matom_list& list);
void deallocate_matom_list(matom_list& list);

// u_eq of every atom = u_equiv(cell, u), the six values taken as U whatever
// u_type and th_type say.
void atom_uequi_list(const crystal_cell& cell, atom_list& list);

// ---- Stored form: 292 bytes, little-endian ----
// offset field           offset field            offset field
//   0   label      10      76   occ         4      120  u         24
//  10   chem_symbol 2      80   occ_sigma   4      144  u_sigma   24
//  12   scatt_symbol 4     84   occ_mul     4      168  u_eq       4
//  16   active (int32)     88   occ_refcode 4      172  u_mul     24
//  20   z           4      92   biso        4      196  u_refcode 24
//  24   mult        4      96   biso_sigma  4      220  charge     4
//  28   x          12     100   biso_mul    4      224  moment     4
//  40   x_sigma    12     104   biso_refcode 4     228  aux_index 20
//  52   x_mul      12     108   u_type      4      248  n_var      4
//  64   x_refcode  12     112   th_type     5      252  var_free  40
//                         117   3 padding bytes (written as zeros, ignored)
// Reals are IEEE single precision, integers 32-bit two's complement, texts
// blank-padded without terminator; a logical is 1 or 0 and reads true when
// non-zero. This is the form of the atom records in the binary map file.

inline constexpr std::size_t atom_record_bytes = 292;
using atom_record = std::array<unsigned char, atom_record_bytes>;

void write_atom_record(const atom_type& atom, atom_record& out);
atom_record write_atom_record(const atom_type& atom);
// Fills every field of atom from the record (the padding is not read).
void read_atom_record(const atom_record& in, atom_type& atom);
// Entry point for a fuzz target: reads size / 292 records from data (the tail
// that is no whole record is ignored). Returns the number read.
int read_atom_records(const std::uint8_t* data, std::size_t size, atom_list& list);

// ==== ATOMS OF THE UNIT CELL ====

// Every atom of a cell, with the neighbour tables of the P1 distance search.
// N (the room for atoms) and K (the room for neighbours per atom) are fixed
// by allocate_atoms_cell; K is kept in max_neighb. Per-atom tables index
// atoms from 1 through the accessors; the neighbour lists of an atom grow as
// the search fills them (at most K entries), so a large cell never holds
// N x K slots.
struct atoms_cell {
  int nat = 0;                                // atoms in the cell
  std::vector<text<10>> noms;                 // labels, N
  std::vector<vec3f> xyz;                     // fractional coordinates, N
  std::vector<float> charge;                  // N
  std::vector<float> moment;                  // N
  std::vector<std::array<float, 10>> var_free;// N
  std::vector<int> neighb;                    // neighbours stored per atom, N
  std::vector<std::vector<int>> neighb_atom;  // [atom-1][slot-1]: neighbour's atom index
  std::vector<std::vector<float>> distance;   // [atom-1][slot-1]: distance, A
  std::vector<std::vector<vec3f>> trans;      // [atom-1][slot-1]: translation applied to the neighbour
  int ndist = 0;                              // entries of ddist and ddlab in use
  std::vector<float> ddist;                   // independent distances (room N*K)
  std::vector<text<8>> ddlab;                 // their pair labels
  int max_neighb = 0;                         // K

  // Room for atoms (N).
  int capacity() const { return static_cast<int>(noms.size()); }
};

// N = n_asym * n_mult; K = nint(0.74048 (dmax / 1.1)^3) in single precision,
// or N when that is not greater. Every array is created anew at these sizes
// and reset (blank labels, zeros, no neighbours); nat = N, ndist = 0.
void allocate_atoms_cell(int n_asym, int n_mult, float dmax, atoms_cell& ac);
// Frees every array; nat = ndist = max_neighb = 0.
void deallocate_atoms_cell(atoms_cell& ac);
// nat = natoms; noms, xyz and var_free from each atom. A record with room for
// fewer atoms gets none: err_atmd is set and ac is unchanged.
void atom_list_to_cell(const atom_list& atoms, atoms_cell& ac);
// natoms = nat; each record i gets label, chem_symbol (first two characters of
// the label), x, occ 1, biso 0, mult 1, z 0, var_free, charge and moment; its
// other fields stay. A list with fewer records: err_atmd, the list unchanged.
void atoms_cell_to_list(const atoms_cell& ac, atom_list& atoms);
// Every atom of the cell from the active atoms of an asymmetric unit: the
// primitive part (conventional false: the first multiplicity / centrings
// operators, the reduced set with its inverted half) or the whole conventional
// cell (every operator). Each site gives its first atom (coordinates reduced
// into the cell, every other field as input) and one atom per further
// distinct image, labelled label_j (cut to 10 characters, the "_" only when it
// fits), active, mult 1. Images are one position when they differ by a whole
// translation, and in the primitive part also by a centring translation; the
// occupancy of each position is the input occupancy times the number of
// operators that map the site onto it.
void atlist1_extencell_atlist2(const space_group& spg, const atom_list& atoms, atom_list& expanded,
                               bool conventional);
// Pair label of two atom names: the part of each before its first "_" (the
// whole name without one), cut to 4 characters, at positions 1 and 5.
text<8> wrt_lab(std::string_view name1, std::string_view name2);
// True when both names contain "_" and their parts before it match the two
// halves of pair_label in either order (a part that is a prefix matches).
bool equiv_atm(std::string_view name1, std::string_view name2, std::string_view pair_label);

// ==== SITE MULTIPLICITIES ====

// Every distinct image of each atom (all atoms, active or not) into ac, labelled
// label_1, label_2, ... (cut to 10 characters), the first image unreduced, the
// others reduced into the cell; each atom's mult = its number of images. The
// operators are those of atlist1_extencell_atlist2; in the primitive mode images
// that differ by a centring translation are one. When
// print_it, the positions are listed on lun. An ac without room for every
// position: err_atmd is set and the routine stops, ac holding the entries
// stored (nat their count) and the atoms done their mult.
void multi(int lun, bool print_it, bool conventional, const space_group& spg, atom_list& atoms, atoms_cell& ac);

// ==== MERGING WITH MAP PEAKS ====

// merged = the atoms, those on a peak first (chem_symbol = the peak number in
// two columns), then the others, then one pseudo-atom "Pk_<slot>" (chem_symbol
// "**", x as given, occ = peak row 4, mult = get_multip_pos) per peak that no
// atom took. An atom takes the first (lowest-numbered, strongest) peak that has
// an image within 0.25 A of it, the nearest lattice image counting. peaks: one
// column per peak, rows x, y, z and the density; columns 1..peak_count used.
void merge_atoms_peaks(const crystal_cell& cell, const atom_list& atoms, int peak_count, mat_view<const float> peaks,
                       const space_group& spg, atom_list& merged);

// ==== ATOM LISTING ====

// The atom table (level 0 or 1; another level prints none) and, when an atom is
// anisotropic, its six values in U, B and beta and, with a cell, the principal
// axes of its ellipsoid with Uequiv and Bequiv. On lun, standard output when
// absent.
void write_atom_list(const atom_list& atoms, std::optional<int> level = std::nullopt,
                     std::optional<int> lun = std::nullopt, const crystal_cell* cell = nullptr);

// ==== KEYWORD STRUCTURE FILE WRITER ====
// Each value is written with its deviation (setnum_std) in a field of fixed
// width; a text that does not fit widens its field (nothing is cut) and is
// followed by a blank, so the reader still sees every word.

// Two comment lines, "Cell" with a, b, c, alpha, beta, gamma and their
// deviations, "Spgr" with the Hermann-Mauguin symbol, then write_atoms_zkf.
void write_zkf(int lun, const crystal_cell& cell, const space_group& spg, const atom_list& atoms);
// The header comment and one "Atom" line per atom (label, species: the
// scattering symbol when set, else the chemical symbol; x, y, z, Biso, occ,
// and moment and charge when either is not 0), then the anisotropic line of an
// "aniso" atom: "Beta", "U_ij" or "B_ij" by its u_type, and with a cell the
// values in the other form as a comment. On lun (standard output when absent).
void write_atoms_zkf(const atom_list& atoms, std::optional<int> lun = std::nullopt,
                     const crystal_cell* cell = nullptr);
