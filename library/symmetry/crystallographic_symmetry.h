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
#include <optional>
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
// operator is wrong: " + text, " Zero denominator in Sym. Op.: " + text) and
// the outputs hold what was read before it; callers must test symm_error.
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

// Generated tables read by the module's sources
// (crystallographic_symmetry_rotations_data.cpp).
namespace symmetry_detail {
struct axes_order_row {
  int trace, proper, improper;  // rotation order for determinant +1 and -1
};
struct centring_ref_row {
  int twelfths[3];
  char letter;
};
struct seitz_value_row {
  float value;
  const char* text;  // 3 characters
};
extern const axes_order_row axes_order_rows[7];
extern const centring_ref_row centring_ref_rows[6];
extern const seitz_value_row seitz_value_rows[16];
}  // namespace symmetry_detail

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
// Completes count translations (zero vector not listed) with the multiples and
// sums of the first three, reduced into the cell, up to the capacity of
// vectors; count becomes the number listed.
void get_centring_vectors(int& count, std::span<vec3f> vectors);
// Crystal-system code 1-7 and family letter (a m o t h h c) of a reduced set
// (rotations equal up to sign count once, so a full list gives the same).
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
// Clears the error state; Laue class and point group of ops 1..num_ops of g
// (a reduced set; rotations equal up to sign count once), read with its
// centric_code and hexagonal flag. Blank outputs when the operators are no
// point group it knows; on failure the error state is set and both are blank.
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
// "a'=a, b'=b, c'=c  -> Origin: (0,0,0)": the matrix (transposed when kind
// begins with "it" or "IT") and the origin shift as text.
std::string get_setting_info(const mat3f& matrix, const vec3f& origin, std::string_view kind = {});
template <std::size_t N>
void get_setting_info(const mat3f& matrix, const vec3f& origin, text<N>& out, std::string_view kind = {}) {
  out = get_setting_info(matrix, origin, kind);
}

// ==== ORBITS, SITE SYMMETRY, SETTINGS AND SUBGROUPS ====
// Orbits, site symmetry, symmetry-element symbols, displacement constraints,
// changes of setting, t-subgroups and the Hall symbol of a group. They read a
// complete space_group; loops over its operators stop at min(multiplicity, 192).

// Which points of an orbit count as one: conventional keeps images that differ
// by a centring translation apart, primitive identifies them.
enum class orbit_cell { conventional, primitive };

// Orbit of point: orbit[0] = point unreduced, later images reduced into [0, 1),
// in the order of the first operator producing each. generators (when given)
// receives the operator number (1-based) of each orbit point, site_ops every
// operator fixing point modulo the group's centring (identity first); both
// are zeroed over their extent first. When an output is shorter than the
// orbit or the site group needs, the error state gets " Orbit array too small"
// and count is the number of points stored.
void get_orbit(const vec3f& point, const space_group& g, int& count, std::span<vec3f> orbit,
               std::span<int> generators = {}, std::span<int> site_ops = {},
               orbit_cell cell = orbit_cell::conventional);
// Positions of the site in the conventional cell (multiplicity for a general point).
int get_multip_pos(const vec3f& point, const space_group& g);
// get_multip_pos / multiplicity (0 for a group without operators).
float get_occ_site(const vec3f& point, const space_group& g);
// Site-symmetry operators among the operators of the cell modulo centring
// (numbers, identity first), order their count; ops is zeroed first. An ops
// too short: " Orbit array too small", order = entries stored.
void get_stabilizer(const vec3f& point, const space_group& g, int& order, std::span<int> ops);
// Orbit of point (cell as for get_orbit, primitive by default) split into the
// suborbits of the subgroup whose operator numbers sub_ops lists (up to its
// first 0): suborbit[i] numbers the suborbit of orbit point i from 1, 0 for a
// point no subgroup operator reaches. Short outputs as get_orbit.
void get_suborbits(const vec3f& point, const space_group& g, std::span<const int> sub_ops, int& count,
                   std::span<vec3f> orbit, std::span<int> suborbit, orbit_cell cell = orbit_cell::primitive);

// Symbol of the symmetry element of (rotation, translation): "1", "t (1/2,1/2,0)",
// "-1 1/4,1/4,1/4", "m x,y,1/4", "c x,0,z", "n (1/2,1/2,0) x,y,1/4",
// "2 (0,0,1/2) 1/4,0,z", "4+ 0,0,z", "-4+ 0,0,z; 0,0,0". Blank for a matrix that
// is no crystallographic rotation. Never sets the error state.
std::string symmetry_symbol_str(const mat3i& rotation, const vec3f& translation);
inline std::string symmetry_symbol_op(const sym_oper& op) { return symmetry_symbol_str(op.rotation, op.translation); }
// The same of an "x,y,z" text; a text that does not read leaves the error
// state of read_xsym and gives a blank symbol.
std::string symmetry_symbol_xyz(std::string_view op_text);
template <std::size_t N>
void symmetry_symbol_str(const mat3i& rotation, const vec3f& translation, text<N>& out) {
  out = symmetry_symbol_str(rotation, translation);
}
template <std::size_t N>
void symmetry_symbol_op(const sym_oper& op, text<N>& out) { out = symmetry_symbol_op(op); }
template <std::size_t N>
void symmetry_symbol_xyz(std::string_view op_text, text<N>& out) { out = symmetry_symbol_xyz(op_text); }
// Element text (" 4+ ( 0, 0, z)") of a rotation in the family of
// current_hexagonal; blank, with the error state of searchop, when not found.
std::string get_symel(const mat3i& rotation);
template <std::size_t N>
void get_symel(const mat3i& rotation, text<N>& out) { out = get_symel(rotation); }

// Displacement constraints, components 1-6 = B11, B22, B33, B12, B13, B23 (the
// tensor of exp(-h B h^T), invariant as R B R^T = B). Component i (element
// i-1): codes = i and multiplier 1 free; codes = i and multiplier 0 zero;
// codes = j < i and multiplier m: B_i = m B_j, B_j free. The lowest-numbered
// components of each tie are the free ones.
using b_relation_codes = std::array<int, 6>;
using b_relation_factors = std::array<float, 6>;
// Clears the error state; the whole constraint of one rotation. A constraint
// that ties a component to two free ones: "Symmetry relations in B Factors are
// wrong!", code -1 for those components.
void sym_b_relations_op(const mat3i& rotation, b_relation_codes& codes, b_relation_factors& multipliers);
// The same of an "x,y,z" text (translation not used). A text that does not read
// keeps the error state of read_xsym, codes -1 and multipliers 0.
void sym_b_relations_st(std::string_view op_text, b_relation_codes& codes, b_relation_factors& multipliers);
// The joint constraint of all rotations (a site's symmetry), as above.
void sym_b_relations_set(std::span<const mat3i> rotations, b_relation_codes& codes, b_relation_factors& multipliers);
// The joint constraint of the site symmetry of point in g (get_stabilizer).
void get_site_b_relations(const vec3f& point, const space_group& g, b_relation_codes& codes,
                          b_relation_factors& multipliers);

// Hall symbol of a complete group (reduced set, centring, centre) into
// hall_symbol (a leading blank unless it begins with "-"); when the group is
// that of a table row (the same operators, however the row's Hall symbol is
// spelled: "A 2 -2b" is the row "A 2 -2c"), number, hm_symbol, laue_class,
// point_group, table_setting and asym_unit come from the first such row. The symbol is read back and must give the
// group's operators; otherwise, and for more than four generators (" Error in
// generators"), the error state is set and g and out are unchanged. out, when
// given, receives the 20-character working text.
void get_hallsymb_from_gener(space_group& g, std::string* out = nullptr);
template <std::size_t N>
void get_hallsymb_from_gener(space_group& g, text<N>& out) {
  std::string s;
  get_hallsymb_from_gener(g, &s);
  if (!symm_error) out = s;
}

// Clears the error state; re-expresses the group (number 1-230, in the default
// setting of its number) between the settings "IT", "ML", "KO", "BC", "ZA"
// (case ignored): every operator and its text, the centring and the inversion
// centre; setting_text "Changed from IT to ML". first and second receive the
// transformation texts. Blank, unknown or unavailable options, a group in
// another setting, or a singular transformation: error, g unchanged.
void setting_change(std::string_view from, std::string_view to, space_group& g, text<35>& first, text<35>& second);
// The group in the basis and origin x = P x' + p (P = M for kind "IT"/"it",
// its transpose otherwise), built with set_spacegroup from the transformed
// generators; lattice, when given, names the new centring letter. A singular
// P: "Inversion Matrix Failed on: similar_SG", out unchanged.
void similar_transf_sg(const mat3f& m, const vec3f& origin, const space_group& g, space_group& out,
                       std::string_view kind = {}, std::string_view lattice = {});
// t-subgroups generated by the centring, one or two operators and, for a
// centric group, the centre; each distinct and successfully built, with its
// Hall symbol. More than subgroups.size(): " Subgroup list full", count = size.
void get_t_subgroups(const space_group& g, std::span<space_group> subgroups, int& count);

// ==== END OF ORBITS, SITE SYMMETRY, SETTINGS AND SUBGROUPS ====

// ==== SPACE-GROUP CONSTRUCTION ====
// The constructor set_spacegroup, the four interpreters it hands a symbol or
// operator list to, the multiplication table, Wyckoff positions and the
// report of a group. The interpreters fill reduced-set arrays of at least
// max_reduced_ops entries (rotations and translations) and set the current
// lattice through latsym.

// Closure tables hold at most this many operators (one per coset of the
// centring and, when the inversion is a generator, of the inversion).
inline constexpr int max_closure_ops = 24;

namespace symmetry_detail {
// An operator with its translation in twelfths of the cell, 0 to 11.
struct op12 {
  mat3i r{};
  vec3i t{};
};
// nint(12 u), halves away from zero, of the single-precision product.
int twelfths_of(float u);
// (k + 48) mod 12, in 0 to 11 for every k.
int reduce_twelfths(int k);
float fraction_of_twelfths(int k);
mat3i negative_identity();
op12 op12_of(const mat3i& rotation, const vec3f& translation);
// a.b (b first), translation reduced into 0 to 11.
op12 op12_product(const op12& a, const op12& b);
// Subtracts a centring vector of lattice type 1-8 when every component allows it.
void reduce_by_centring(vec3i& t, int lattice_type);
// Equal, or same rotation with translations equivalent under the centring of
// the type (for Z, the vectors listed in twelfths).
bool op12_equivalent(const op12& a, const op12& b, int lattice_type, const std::vector<vec3i>& z_vectors);
// The current lattice's translations in twelfths, the zero vector first.
std::vector<vec3i> current_lattice_twelfths();
// Largest entry of a rotation in a table: no setting of a group comes near, and
// products of such rotations stay far from the int range.
inline constexpr int max_rotation_entry = 1000;
// True for the rotation of an operator of finite order: entries within
// max_rotation_entry, determinant +1 or -1 and (det R)^order = I for the order
// its trace gives ("y,x+y,z" in a cubic cell is none).
bool finite_rotation(const mat3i& r);
// Appends products, pass by pass, until the table is closed modulo the
// centring. More than capacity entries, or a rotation with an entry beyond
// max_rotation_entry (the group is not finite): " Dimension of Table exceeded
// (II)" and false. With translation given, stops (true) at the first product that
// is a pure translation outside the centring and stores it there (zero when
// none was met).
bool close_by_products(std::vector<op12>& table, int lattice_type, int capacity = max_closure_ops,
                       vec3i* translation = nullptr);
// When the table holds the negative identity, reorders it so that its first
// half holds one member of each {g, -1.g} pair (table order kept) and the
// second half their partners; returns the size of that half, -1 without an
// inversion.
int split_by_inversion(std::vector<op12>& table, int lattice_type);
}  // namespace symmetry_detail

// Validates a Hermann-Mauguin symbol grid (3 fields x 4 positions, character
// of field i at position j in element (j-1)*3 + i-1). Clears the error state;
// the first violation sets it (" The symbol: c is not allowed", " The fivefold
// axis is not allowed", repetitions, axis/plane adjacency, " There is more
// than one plane within the same symmetry direction", " Screw axis: a b not allowed").
void check_symbol_hm(const std::array<char, 12>& grid);

// Reduced set of a Hermann-Mauguin symbol ("P 1 21/c 1", "I 41/a m d",
// "P 63/m m c"), built from its letters by fixed rules (conventional origin,
// inversion at the origin for centric groups). Clears the error state. On
// failure (" Wrong space-group symbol: ...", a check_symbol_hm message, or " The
// symbol does not describe a space group: ..." when the operators are not
// closed) the outputs are partly filled.
void get_so_from_hms(int& crystal_system, int& centric_code, int& lattice_type, int& num_ops,
                     std::span<mat3i> rotations, std::span<vec3f> translations, text<2>& lattice_symbol,
                     std::string_view symbol);

// Reduced set of a Hall symbol ("-P 2ac 2n", "P 61 2 (0 0 -1)", "F 4d 2 3 -1d").
// Clears the error state. inversion_centre is set for a centre off the origin;
// num_gen counts the generator tokens. Errors: " IBRAVL is Equal Zero", " Wrong
// rotation order in Hall symbol: ...", " Wrong axis in Hall symbol: ...",
// " Dimension of Table exceeded (II)"; outputs partly filled.
void get_so_from_hall(int& crystal_system, int& centric_code, int& lattice_type, int& num_ops,
                      std::span<mat3i> rotations, std::span<vec3f> translations, text<2>& lattice_symbol,
                      vec3f& inversion_centre, int& num_gen, std::string_view symbol);

// Closure of num_ops generators (in: the generators; out: the reduced set, one
// operator per coset of the centring and of the inversion). Pure translations
// become the lattice, inversions the centre. On failure (" Dimension of Table
// exceeded (I)" / "(II)", " Too many centring translations among the
// generators") num_ops is unchanged and the arrays hold the cleaned generators.
void get_so_from_gener(int& crystal_system, int& centric_code, int& lattice_type, int& num_ops,
                       std::span<mat3i> rotations, std::span<vec3f> translations, text<2>& lattice_symbol,
                       vec3f& inversion_centre, int& num_gen, text<1>& lattice_letter);

// Lattice, centre and crystal system of a complete list of n operators, kept
// as given. More than 11 pure translations: " Too many centring translations
// in the operator list" and the lattice is left P.
void get_so_from_fix(int& crystal_system, int& centric_code, int& lattice_type, int num_ops,
                     std::span<const mat3i> rotations, std::span<const vec3f> translations,
                     text<2>& lattice_symbol, vec3f& inversion_centre, text<1>& lattice_letter);

// The one constructor of a space_group. symbol: a number, a Hermann-Mauguin or
// a Hall symbol, or a free label with generators. mode ("HMS", "ITC", "HAL",
// "GEN", "FIX", any case) says how to read it; absent, the constructor decides
// (and builds seven table rows whose Hermann-Mauguin rules give another origin
// from their Hall symbols; an explicit "HMS" keeps the rules for them).
// force_hall: build a table row from its Hall symbol. Clears the error state
// first; on failure the error state is set and g holds the reset values in
// every field the build did not reach (not meaningful: test symm_error).
void set_spacegroup_views(std::string_view symbol, space_group& g, const std::span<const std::string_view>* generators,
                          const int* count, std::optional<std::string_view> mode, bool force_hall);
inline void set_spacegroup(std::string_view symbol, space_group& g) {
  set_spacegroup_views(symbol, g, nullptr, nullptr, std::nullopt, false);
}
inline void set_spacegroup(std::string_view symbol, space_group& g, std::string_view mode) {
  set_spacegroup_views(symbol, g, nullptr, nullptr, mode, false);
}
// The Hall flag of the space-group checker: only its presence counts.
struct force_hall_t {};
inline constexpr force_hall_t force_hall{};
inline void set_spacegroup(std::string_view symbol, space_group& g, force_hall_t) {
  set_spacegroup_views(symbol, g, nullptr, nullptr, std::nullopt, true);
}
// With generator texts (text<N>, std::string or string_view) and their count.
template <class Texts>
void set_spacegroup(std::string_view symbol, space_group& g, const Texts& generators, int count,
                    std::optional<std::string_view> mode = std::nullopt) {
  std::vector<std::string_view> v;
  for (const auto& t : generators) v.push_back(std::string_view(t.data(), t.size()));
  const std::span<const std::string_view> s(v);
  set_spacegroup_views(symbol, g, &s, &count, mode, false);
}

// table(i, j) = k with ops(k) = ops(i).ops(j) up to a centring translation, for
// the reduced set with its inverted half (full: every operator of the cell,
// compared modulo whole cells only). table(i, j) is 1-based; every entry is
// zeroed first. A product
// found nowhere, or a table smaller than the operators: the error state is set
// (" Problems constructing the multiplication Table of the space group: ...").
void set_spg_mult_table(const space_group& g, mat_view<int> table, bool full = false);

// Texts of the orbit of a Wyckoff representative ("x,1/4,z") under g, centring
// copies left out: positions[0] = the representative left-justified, then one
// text per new image. positions is blanked first; a blank representative gives
// count 0. Constants are written with the shortest fraction that reads back
// ("1/12" where one digit does not suffice). A constant outside -1000 to 1000
// (or not finite) is no position: count 0 and the symmetry error state set
// (" The position ... has a constant outside -1000 to 1000"); no other error
// is reported.
void wyckoff_orbit(const space_group& g, std::string_view representative, int& count,
                   std::span<text<40>> positions);
namespace symmetry_detail {
// wyckoff_orbit for a text of the Wyckoff table into positions that are blank
// already (the constructor's freshly reset record).
void wyckoff_orbit_of_table_text(const space_group& g, std::string_view representative, int& count,
                                 std::span<text<40>> positions);
}  // namespace symmetry_detail
// The Wyckoff report (" => Special Wyckoff Positions for ...") on unit (6 when
// not given); sort orders the orbits by number of positions. Nothing for an
// empty list.
void write_wyckoff(const wyckoff_list& list, std::string_view symbol, int unit = 6, bool sort = false);

// The report of a group on unit (6 by default); full (presence counts) adds
// the centring block, every operator with its element symbol and the Wyckoff
// report.
void write_spacegroup(const space_group& g, int unit = 6, std::optional<bool> full = std::nullopt);
// One operator with its element, Kovalev and Seitz symbols; with magnetic,
// a second line with the action on moments and the phase.
void write_sym(int unit, int number, const mat3i& rotation, const vec3f& translation, float phase, bool magnetic);

// ==== END OF SPACE-GROUP CONSTRUCTION ====
