// crystallographic_symmetry: symmetry operators, space groups and their texts.
//
// Operators act on column vectors of fractional coordinates, x' = R x + t, in
// single precision; the product A.B applies B first. Texts are fixed-length and
// blank-padded (text<N>); procedures that write a text of the caller's length
// return a std::string, which an assignment to a text<N> cuts or pads.
//
// Module state (error state, current lattice, hexagonal-axes flag) is kept in
// named variables because programs outside the library read and set them.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<N>: symbols, operator texts, messages
#include "base/small_matrix.h"  // mat3i, mat3f, vec3f, vec3i: rotations and translations

// ==== ERROR STATE ====

inline thread_local bool symm_error = false;
inline thread_local text<150> symm_error_message;

// symm_error = false, symm_error_message = 150 blanks.
void init_err_symm();

// ==== RECORDS ====

// One symmetry operator (a Seitz pair); a reset operator is all zeros.
struct sym_oper {
  mat3i rotation{};     // element (i, j): row i, column j
  vec3f translation{};  // cell fractions, not reduced unless the producer says so
};

inline constexpr int max_sym_ops = 192;      // operators of a group in the cell
inline constexpr int max_reduced_ops = 48;   // reduced set
inline constexpr int max_lattice_vectors = 12;
inline constexpr int max_wyckoff_orbits = 26;
inline constexpr int max_orbit_positions = 48;

// Centring translations, column k in element k-1; column 1 the zero vector.
using lattice_vector_set = std::array<vec3f, max_lattice_vectors>;

// One special Wyckoff orbit (centring translations excluded from positions).
struct wyckoff_site {
  int multiplicity = 0;  // num_positions x the group's num_lattice
  text<6> site_label;
  int num_positions = 0;
  text<40> representative;
  std::array<text<40>, max_orbit_positions> positions;
};

// The special Wyckoff positions of a group.
struct wyckoff_list {
  int num_orbits = 0;
  std::array<wyckoff_site, max_wyckoff_orbits> orbits;
};

namespace symmetry_detail {
inline std::array<text<40>, max_sym_ops> unset_op_texts() {
  std::array<text<40>, max_sym_ops> t;
  t.fill(text<40>("?"));
  return t;
}
}  // namespace symmetry_detail

// One space group in one setting. The member initialisers are the reset values
// that the constructor writes before it builds anything, so space_group{} is a
// reset record.
struct space_group {
  int number = 0;
  text<20> hm_symbol{"unknown"};
  text<16> hall_symbol{"unknown"};
  text<12> crystal_system{"unknown"};
  text<5> laue_class{"?"};
  text<5> point_group{"?"};
  text<5> table_setting{"?"};
  text<80> setting_text{"?"};
  bool hexagonal = false;
  text<1> lattice_letter{"?"};
  text<2> lattice_symbol{"?"};
  int num_lattice = 0;
  lattice_vector_set lattice_vectors{};
  text<51> bravais_text{"?"};
  text<80> centre_text{"?"};
  int centric_code = -1;  // 0 centric off the origin, 1 acentric, 2 centric at the origin
  vec3f inversion_centre{};
  int num_ops = 0;        // reduced set
  int multiplicity = 0;   // operators in the cell
  int num_gen = 0;
  std::array<sym_oper, max_sym_ops> ops{};
  std::array<text<40>, max_sym_ops> op_texts = symmetry_detail::unset_op_texts();
  wyckoff_list wyckoff{};
  std::array<vec3f, 2> asym_unit{{{{0.0f, 0.0f, 0.0f}}, {{1.0f, 1.0f, 1.0f}}}};  // [0] lower, [1] upper bounds
};

// ==== MODULE STATE ====
// Set by latsym (the lattice) and by the constructor (current_hexagonal); read
// by the symbol routines and the lattice tests. One thread at a time.

inline bool current_hexagonal = false;  // hexagonal family of reference rotations in use
inline int current_lattice_type = 0;    // 1-8: P, A, B, C, I, R, F, Z
inline text<1> current_lattice_letter;
inline lattice_vector_set current_lattice_vectors{};
inline int current_num_lattice = 0;
inline text<20> symbol_buffer;          // for callers; the module never touches it

// The eight centring descriptions by lattice type 1-8 (lattice_centring_texts
// of symmetry_tables); a blank text outside 1-8.
text<51> bravais_text_of(int lattice_type);

// ==== OPERATOR ALGEBRA ====

// R p + t, not reduced into the cell.
vec3f applyso(const sym_oper& op, const vec3f& point);
// Rotation order from trace and determinant: 1, 2, 3, 4, 6; -1 inversion, -2
// mirror, -3, -4, -6; 0 for no crystallographic rotation.
int axes_rotation(const mat3i& rotation);
// Same rotation, and translations equal within 0.0002 per component (as stored).
bool equal_symop(const sym_oper& a, const sym_oper& b);
// True when none of list[0..n-1] equals op (true for n <= 0); n is clipped to
// the list.
bool is_new_op(const sym_oper& op, int n, std::span<const sym_oper> list);
// A.B, translation not reduced.
sym_oper product_symop(const sym_oper& a, const sym_oper& b);
// A.B, translation reduced into [0, 1) unless reduce is false.
sym_oper sym_prod(const sym_oper& a, const sym_oper& b, bool reduce = true);
// Clears the error state. The inverse (rotation rounded, translation -R^-1 t,
// not reduced). A singular rotation: "Inversion Matrix Failed", both outputs zero.
void inverse_symm(const mat3i& rotation, const vec3f& translation, mat3i& inv_rotation, vec3f& inv_translation);
// Reduces translations 1..n (clipped to the span) into [0, 1) in place; when
// centring_code is given it receives 2 - inversion_flag.
void mod_trans(int n, int inversion_flag, std::span<vec3f> translations, int* centring_code = nullptr);
// Same non-zero multiplicity and the same operator texts in some order.
bool spgr_equal(const space_group& a, const space_group& b);

// ==== SYMBOL AND AXIS PREDICATES ====

bool is_axis(std::string_view s);   // "1".."6"
bool is_plane(std::string_view s);  // "A", "B", "C", "D", "M", "N"
bool is_xyz(std::string_view s);    // x, y, z in either case
bool is_digit(std::string_view s);  // a substring of "0123456789" (one digit)
// True when a rotation 2..n (the first, the identity, skipped) has a column 1
// or 2 with absolute sum above 1 (hexagonal axes). n is clipped to the span.
bool is_hexa(int n, std::span<const mat3i> rotations);
bool is_hexa(int n, std::span<const sym_oper> ops);

// ==== OPERATOR TEXTS: READING ====

// Clears the error state, then reads three fields of "x,y,z" form from
// position start (1-based): rotation and, when translation is given, the
// translation as written (not reduced). On failure the error state is set
// (" Invalid character... c in Sym. Op.", " Blank operator field", " The above
// operator is wrong: " + text, " Fraction with a zero denominator", " Number
// too long in Sym. Op.") and the outputs hold what was read before it.
void read_xsym(std::string_view text, int start, mat3i& rotation, vec3f* translation = nullptr);
inline void read_xsym(std::string_view text, int start, mat3i& rotation, vec3f& translation) {
  read_xsym(text, start, rotation, &translation);
}
// Clears the error state, then reads a magnetic operator "u,v,w,phase"
// (optionally after "msym " or "dsym "): rotation and phase (0 when
// unreadable). On failure the error state is set and rotation holds what was read.
void read_msymm(std::string_view text, mat3i& rotation, float& phase);
// A symmetry code "_n.abc" back into the operator number and the lattice
// translation (digit - 5 each). A blank or unreadable code gives 1 and zero.
// The error state is not touched.
void read_symtrans_code(std::string_view code, int& number, vec3f& translation);

// ==== OPERATOR TEXTS: WRITING ====

// "x,y,z" text of an integer rotation and a translation ("-x+1/2,y,-z+1/4").
std::string get_symsymbi(const mat3i& rotation, const vec3f& translation);
// The same for a real matrix, fractions around the letter ("x/2", "-3x/2").
std::string get_symsymbr(const mat3f& matrix, const vec3f& translation);
// "_n" or "_n.abc" (digit = rounded component + 5); blank for number <= 0 and
// for operator 1 without translation.
std::string write_symtrans_code(int number, const vec3f& translation);
// Text of the product (first text).(second text), reduced into the cell unless
// reduce is false. When the first text does not parse, the error state tells
// so and the result is blank; otherwise the state is that of the second parse
// (blank result on its failure).
std::string sym_prod_st(std::string_view first, std::string_view second, bool reduce = true);
// Point-set text: coordinate i is t(i) + c(i) * (x, y or z for v(i) = 1, 2, 3).
std::string get_string_resolv(const vec3f& t, const vec3f& c, const vec3i& v);

template <std::size_t N>
void get_symsymbi(const mat3i& rotation, const vec3f& translation, text<N>& out) {
  out = get_symsymbi(rotation, translation);
}
template <std::size_t N>
void get_symsymbr(const mat3f& matrix, const vec3f& translation, text<N>& out) {
  out = get_symsymbr(matrix, translation);
}

// ==== REFERENCE ROTATIONS, KOVALEV AND SEITZ SYMBOLS ====
// Reference rotations 1-24: the proper rotations of m-3m in cubic axes; 25-36:
// those of 6/mmm in hexagonal axes. Symbol index: cubic n and n + 24 for -n
// (1-48); hexagonal n - 24 and n - 12 for -n (1-24). Magnetic entries: cubic
// 1-48, then hexagonal 49-72.

// Element and location texts of the cubic symbol indices 1-48 (generated; the
// hexagonal ones are hexagonal_element_texts of symmetry_tables).
extern const text<14> cubic_element_texts_data[];

// Reference rotation n (1-36); the zero matrix outside.
const mat3i& reference_rotation(int n);
// Clears the error state; number = n of the first reference rotation first..last
// equal to rotation, else -n for its negative, else 0 with the error state set.
void searchop(const mat3i& rotation, int first, int last, int& number);
// Symbol index of a searchop result in its family (cubic for |number| <= 24).
int symbol_index_of(int number);
// Fixed texts of a symbol index (blank outside the family's range): element and
// location (14), Kovalev (3), Seitz rotation (8 cubic, 12 hexagonal).
std::string_view element_text(bool hexagonal, int symbol_index);
std::string_view kovalev_text(bool hexagonal, int symbol_index);
std::string_view seitz_rotation_text(bool hexagonal, int symbol_index);
// Magnetic text of entry 1-72 (19 characters); blank outside.
std::string_view magnetic_text(int entry);
// Element, location and Kovalev symbol (" 4+ ( 0, 0, z) -> h14") in the family
// of current_hexagonal. Not found: blank, error state set by searchop.
std::string get_symkov(const mat3i& rotation);
// Seitz symbol "{-x,-y, z|  0   0  1/2}" of a symbol index in the family of
// current_hexagonal; a component outside the 16 known values is left out.
std::string get_seitz(int symbol_index, const vec3f& translation);
// As above, written over the first characters of out; the rest of out is kept.
template <std::size_t N>
void get_seitz(int symbol_index, const vec3f& translation, text<N>& out) {
  const std::string s = get_seitz(symbol_index, translation);
  for (std::size_t i = 0; i < s.size() && i < N; ++i) out[i] = s[i];
}
// Action on a magnetic moment, "(-My, Mx, Mz)      ". Not found: blank, error
// state set by searchop.
std::string decodmatmag(const mat3i& rotation);

// ==== LATTICE, CENTRING AND CRYSTAL CLASS ====

// Clears the error state; sets the current lattice from the first character of
// symbol that is neither blank nor "-". Z needs the count and the vectors
// (count + 1 translations, at most 12). On failure current_num_lattice = 1 and
// the error state tells why.
void latsym(std::string_view symbol);
void latsym(std::string_view symbol, int count, std::span<const vec3f> vectors);
// Whether t is a lattice translation of the lattice of that letter (Z: the
// current lattice vectors).
bool lattice_trans(const vec3f& t, std::string_view letter);
// Same rotation and translations differing by a lattice translation.
bool equiv_symop(const sym_oper& a, const sym_oper& b, std::string_view letter);
// Centring letter of count translations (zero vector not listed): P, A, B, C,
// I, R, F, or Z for an unknown vector or more than three.
void get_lattice_type(int count, std::span<const vec3f> vectors, text<1>& letter);
// The most centred conventional letter the translations point to (no Z).
void max_conv_lattice_type(int count, std::span<const vec3f> vectors, text<1>& letter);
// Completes count translations (zero vector not listed) into their closure
// modulo the cell, within the capacity of vectors.
void get_centring_vectors(int& count, std::span<vec3f> vectors);
// Crystal-system code 1-7 and family letter (a m o t h h c) of a reduced set.
// A rotation of no known order: " Axes rotation wrong", outputs unset.
void get_crystal_system_r_op(int n, std::span<const mat3i> rotations, int& code, text<1>& letter);
// The same from operator texts (rotations read with read_xsym). A text that
// does not read leaves its error state set, and the outputs unset.
// n is clipped to the list; texts may be text<N>, std::string or string_view.
void get_crystal_system_r_st_views(int n, std::span<const std::string_view> texts, int& code, text<1>& letter);
template <class Texts>
void get_crystal_system_r_st(int n, const Texts& texts, int& code, text<1>& letter) {
  std::vector<std::string_view> v;
  for (const auto& t : texts) v.push_back(std::string_view(t.data(), t.size()));
  get_crystal_system_r_st_views(n, std::span<const std::string_view>(v), code, letter);
}
// Clears the error state; Laue class and point group of the reduced set of g
// (its centric_code and hexagonal flag are read). Blank outputs when no branch
// applies; on failure the error state is set and the outputs are blank.
void get_laue_pg(const space_group& g, text<5>& laue, text<5>& point_group);
// Number 1-14 of a Laue-class symbol ("m3" 13, "m3m" 14); 0 when unknown.
int get_laue_num(std::string_view symbol);
// Clears the error state; the symbol of Laue class 1-16, or " Laue Number
// Incorrect" with out unchanged.
void get_laue_str(int number, text<5>& out);
// Number 1-39 of a point-group symbol; 0 when unknown.
int get_pointgroup_num(std::string_view symbol);
// Clears the error state; the symbol of point group 1-39, or " Point Group
// Number Incorrect" with out unchanged.
void get_pointgroup_str(int number, text<5>& out);
// "a'=a, b'=b, c'=c -> Origin: (0,0,0)": the matrix (transposed when kind
// begins with "it" or "IT") and the origin shift as text.
std::string get_setting_info(const mat3f& matrix, const vec3f& origin, std::string_view kind = {});
template <std::size_t N>
void get_setting_info(const mat3f& matrix, const vec3f& origin, text<N>& out, std::string_view kind = {}) {
  out = get_setting_info(matrix, origin, kind);
}
