// reflections_utilities: reflections in reciprocal space for a space group:
// equality, images, equivalence, multiplicity and systematic absence of Miller
// indices, sin(theta)/lambda, reciprocal asymmetric units, sorted reflection
// lists up to a resolution limit, and the reflection conditions of a group.
//
// Miller indices are row vectors acted on from the right: the image of h under
// an operator with rotation R is h.R, component j = sum_i h(i) R(i, j). The
// translation t enters only through h.t. Each index operation exists for
// integer indices (suffix i) and for real indices shifted by a propagation
// vector (suffix r); the real members compare with a tolerance of 0.0001 per
// component. Generic overloads without the suffix choose by the index type.
//
// The group is a space_group as the constructor of crystallographic_symmetry
// leaves it: the reduced set in ops 1..num_ops, then (centric groups) the
// inverted operators, then the centring-translated copies; multiplicity counts
// them all. Loops over the operators never go past the 192 entries of ops.
#pragma once
#include <array>
#include <atomic>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error_state.h"                    // set_error: the module error state
#include "base/fixed_text.h"                     // text<N>: the message, the condition texts
#include "base/small_matrix.h"                   // vec3i, vec3f, mat3i: indices and rotations
#include "symmetry/crystallographic_symmetry.h"  // space_group, sym_oper
#include "text/crystal_types.h"                  // crystal_cell: GR, Cr_Orth_cel, cell edges

// ==== ERROR STATE ====
// Set by write_asu (unknown Laue class) and by the list generators when their
// output is full while reflections remain; cleared only by init_err_refl.

inline thread_local bool refl_error = false;
inline thread_local text<150> refl_error_message;

// refl_error = false, refl_error_message = 150 blanks.
void init_err_refl();

// ==== RECORDS ====

// Short reflection record.
struct reflect {
  vec3i hkl{};
  int mult = 0;   // multiplicity in its group
  float s = 0.0f; // sin(theta)/lambda = 1/(2d)
};

// Full reflection record of a structure-factor list.
struct reflection {
  vec3i hkl{};
  int mult = 0;
  float fobs = 0.0f;        // |F| observed
  float fcalc = 0.0f;       // |F| calculated
  float sigma_fobs = 0.0f;  // standard deviation of fobs
  float s = 0.0f;           // sin(theta)/lambda
  std::array<float, 6> reserved{};  // read by no operation; zero in every record created here
};

// A list of reflections: records 1..count are refs[0..count-1].
struct reflection_list {
  int count = 0;
  std::vector<reflection> refs;  // empty until init_reflist or a list generator fills it
};

// count = n (0 when absent); for n > 0 refs becomes exactly n all-zero records,
// otherwise refs is released.
void init_reflist(reflection_list& list, std::optional<int> n = std::nullopt);

// ==== INDEX OPERATIONS ====

// Equal components (integer); every component within 0.0001 (real, inclusive).
bool hkl_equali(const vec3i& h, const vec3i& k);
bool hkl_equalr(const vec3f& h, const vec3f& k);
// h.R.
vec3i hr_i(const vec3i& h, const mat3i& rotation);
vec3f hr_r(const vec3f& h, const mat3i& rotation);
// sin(theta)/lambda = sqrt(h GR h^T) / 2 from the reciprocal metric of the cell.
float hs_i(const vec3i& h, const crystal_cell& cell);
float hs_r(const vec3f& h, const crystal_cell& cell);
// Cartesian unit vector along the reciprocal-lattice vector h (h must not be 0).
vec3f unit_cart_hkli(const vec3i& h, const crystal_cell& cell);
vec3f unit_cart_hklr(const vec3f& h, const crystal_cell& cell);
// True when some operator of the full list maps h onto itself with a phase h.t
// farther than 0.0001 from an integer.
bool hkl_absenti(const vec3i& h, const space_group& group);
bool hkl_absentr(const vec3f& h, const space_group& group);
// True when k = h.R for an operator of the reduced set, or of the inverted half
// of a centric group, or (friedel true) when -k is such an image.
bool hkl_equivi(const vec3i& h, const vec3i& k, const space_group& group, bool friedel = false);
bool hkl_equivr(const vec3f& h, const vec3f& k, const space_group& group, bool friedel = false);
// Number of reflections equivalent to h (h counted): the distinct images under
// the reduced set, with h and -h identified and the count doubled for a centric
// group or when friedel is true. (0,0,0) gives 1, or 2 when doubled.
int hkl_multi(const vec3i& h, const space_group& group, bool friedel);
int hkl_multr(const vec3f& h, const space_group& group, bool friedel);
// The equivalents of h as hkl_multi counts them: h first, then the new images in
// operator order, then (when doubled) their negatives in the same order. mult is
// their number; list entries beyond mult are zeroed; entries that do not fit in
// the list are not written (mult still counts them; 2 x num_ops always fit).
void hkl_equiv_listi(const vec3i& h, const space_group& group, bool friedel, int& mult, std::span<vec3i> list);
void hkl_equiv_listr(const vec3f& h, const space_group& group, bool friedel, int& mult, std::span<vec3f> list);
// Image h.R of h and the phase of a structure factor after the operator:
// phase - 360 h.t reduced into [0, 360) degrees.
void hkl_rpi(const vec3i& h, float phase, const sym_oper& op, vec3i& h_out, float& phase_out);
void hkl_rpr(const vec3f& h, float phase, const sym_oper& op, vec3f& h_out, float& phase_out);

// Upper bound of the number of reflections with smin <= sin(theta)/lambda <=
// smax in a cell of that volume (smin 0 when absent), or, with mult (the
// group's multiplicity), of the number of classes of equivalent reflections
// among them, for sizing the arrays given to the list generators. The bound
// holds for cells whose shortest lattice vector is at least a quarter of the
// cube root of the volume (edge ratios up to about 10).
int get_maxnumref(float smax, float volume, std::optional<float> smin = std::nullopt,
                  std::optional<int> mult = std::nullopt);

inline bool hkl_equal(const vec3i& h, const vec3i& k) { return hkl_equali(h, k); }
inline bool hkl_equal(const vec3f& h, const vec3f& k) { return hkl_equalr(h, k); }
inline vec3i hr(const vec3i& h, const mat3i& r) { return hr_i(h, r); }
inline vec3f hr(const vec3f& h, const mat3i& r) { return hr_r(h, r); }
inline float hs(const vec3i& h, const crystal_cell& c) { return hs_i(h, c); }
inline float hs(const vec3f& h, const crystal_cell& c) { return hs_r(h, c); }
inline vec3f unit_cart_hkl(const vec3i& h, const crystal_cell& c) { return unit_cart_hkli(h, c); }
inline vec3f unit_cart_hkl(const vec3f& h, const crystal_cell& c) { return unit_cart_hklr(h, c); }
inline bool hkl_absent(const vec3i& h, const space_group& g) { return hkl_absenti(h, g); }
inline bool hkl_absent(const vec3f& h, const space_group& g) { return hkl_absentr(h, g); }
inline bool hkl_equiv(const vec3i& h, const vec3i& k, const space_group& g, bool f = false) { return hkl_equivi(h, k, g, f); }
inline bool hkl_equiv(const vec3f& h, const vec3f& k, const space_group& g, bool f = false) { return hkl_equivr(h, k, g, f); }
inline int hkl_mult(const vec3i& h, const space_group& g, bool f) { return hkl_multi(h, g, f); }
inline int hkl_mult(const vec3f& h, const space_group& g, bool f) { return hkl_multr(h, g, f); }
inline void hkl_equiv_list(const vec3i& h, const space_group& g, bool f, int& m, std::span<vec3i> l) { hkl_equiv_listi(h, g, f, m, l); }
inline void hkl_equiv_list(const vec3f& h, const space_group& g, bool f, int& m, std::span<vec3f> l) { hkl_equiv_listr(h, g, f, m, l); }
inline void hkl_rp(const vec3i& h, float p, const sym_oper& op, vec3i& ho, float& po) { hkl_rpi(h, p, op, ho, po); }
inline void hkl_rp(const vec3f& h, float p, const sym_oper& op, vec3f& ho, float& po) { hkl_rpr(h, p, op, ho, po); }

// ==== RECIPROCAL ASYMMETRIC UNITS ====
// Each rule answers h or -h when that one lies in the asymmetric unit of its
// Laue class, else (0,0,0); a class of equivalent reflections has exactly one
// member that a rule accepts. Laue texts: leading blanks removed, lower case.

// The rule of the group: chosen by number (unique axis of monoclinic groups
// from table_setting), or by laue_class for groups of no table row; groups whose
// operators are not in the orientation of that rule (rhombohedral axes, other
// settings built from generators or lists) use asu_hkl_general.
vec3i asu_hkl(const vec3i& h, const space_group& group);
vec3i asu_hkl_triclinic(const vec3i& h);
// axis: "a", "b" or "c" (first character; blank or absent is b); any other
// letter gives (0,0,0).
vec3i asu_hkl_monoclinic(const vec3i& h, std::string_view axis = {});
vec3i asu_hkl_orthorhombic(const vec3i& h);
vec3i asu_hkl_tetragonal(const vec3i& h, std::string_view laue);  // "4/m", "4/mmm"
vec3i asu_hkl_hexagonal(const vec3i& h, std::string_view laue);   // "6/m", "6/mmm"
vec3i asu_hkl_trigonal(const vec3i& h, std::string_view laue);    // "-3", "-3m", "-31m"
vec3i asu_hkl_cubic(const vec3i& h, std::string_view laue);       // "m-3", "m-3m"
// Rule for any group: h (or -h) when it is the member of its class under the
// Laue group (the rotations +-R of the reduced set) that is greatest in the
// order of (l, h, k); such a member has l >= 0.
vec3i asu_hkl_general(const vec3i& h, const space_group& group);
// An equivalent of h that lies in the asymmetric unit (h.R of the first
// operator of the reduced set whose image the rule accepts, or its negative).
vec3i get_hequiv_asu(const vec3i& h, const space_group& group);
// Writes " => Reciprocal Asymmetric Unit " and the description of the unit.
// A group whose Laue class has no description: refl_error with " SpaceGroup
// Laue Wrong" and nothing written.
void write_asu(const space_group& group, std::optional<int> unit = std::nullopt);

// ==== REFLECTION LISTS ====
// value1, value2: the limits in either order, sin(theta)/lambda, or d-spacings
// when code begins with "r" or "R". Both limits are inclusive; (0,0,0) is never
// listed. A full output keeps the first reflections in scan order, sets
// num_ref to the capacity and raises refl_error (" Reflection list full: ...").

// The reflections of the asymmetric unit in scan order (h outermost, l
// innermost, ascending), with their multiplicities.
void hkl_gen(const crystal_cell& cell, const space_group& group, bool friedel, float value1, float value2,
             int& num_ref, std::span<reflect> refs);
// The same selection sorted by increasing sin(theta)/lambda (sort_r order).
void hkl_uni_reflect(const crystal_cell& cell, const space_group& group, bool friedel, float value1, float value2,
                     std::string_view code, int& num_ref, std::span<reflect> refs);
// As hkl_uni_reflect; only hkl, mult and s of each record are written.
void hkl_uni_reflection(const crystal_cell& cell, const space_group& group, bool friedel, float value1,
                        float value2, std::string_view code, int& num_ref, std::span<reflection> refs);
// As hkl_uni_reflect into a new list of exactly count records (capacity max_ref).
void hkl_uni_refllist(const crystal_cell& cell, const space_group& group, bool friedel, float value1, float value2,
                      std::string_view code, int max_ref, reflection_list& list);
// Every reflection of the full index box with s <= smax that is not absent,
// mult 1, in scan order (a reflection and its negative both listed).
void hkl_gen_sxtal_reflection(const crystal_cell& cell, const space_group& group, float smax, int& num_ref,
                              std::span<reflect> refs);
void hkl_gen_sxtal_list(const crystal_cell& cell, const space_group& group, float smax, int& num_ref,
                        reflection_list& list);
// Listing of a list with its structure factors; mode beginning "NUC"/"nuc"
// gives the neutron title. Unit 6 when absent.
void write_reflist_info(const reflection_list& list, std::optional<int> unit = std::nullopt,
                        std::optional<std::string_view> mode = std::nullopt);

// ==== REFLECTION CONDITIONS ====

inline constexpr int num_ref_conditions = 58;
// The 58 condition texts, filled by init_ref_cond on the first search_extinctions.
inline std::array<text<80>, num_ref_conditions> ref_cond_texts;
inline std::atomic<bool> ref_cond_ready{false};

// Copies the constant texts into ref_cond_texts.
void init_ref_cond();
// Writes the integral, zonal and serial reflection conditions that the
// absences of the group satisfy (each condition holds when all its test
// reflections are absent). Unit absent: nothing is written.
void search_extinctions(const space_group& group, std::optional<int> unit = std::nullopt);
void integral_conditions(const space_group& group, std::optional<int> unit = std::nullopt);
void glide_planes_conditions(const space_group& group, std::optional<int> unit = std::nullopt);
void screw_axis_conditions(const space_group& group, std::optional<int> unit = std::nullopt);

// The numbers (1-58) of the conditions that hold for the group, in report
// order, whatever the unit (the report lists exactly these).
std::vector<int> reflection_conditions_found(const space_group& group);

// One condition of the catalogue (reflections_utilities_tables_data.cpp).
struct ref_condition {
  int number;       // 1-58
  int section;      // 1 integral, 2 zonal, 3 serial
  int zone[3][3];   // index j = sum over letters s (h, k, l) of zone[j][s] * letter s
  int free[3];      // 1 when letter h, k, l runs from -6 to 6, 0 when it is fixed at 0
  int form[3];      // test form over the letters
  int modulus;      // absent when form is not a multiple of it; 0: mixed parity (F)
  int gate;         // ref_gate
  int count;        // size of the test set
  int shares;       // number of the condition whose test this one repeats, 0 for its own
  const char* text; // 80 characters at most
};
enum ref_gate { gate_g0, gate_g1, gate_g2, gate_g3, gate_g4, gate_g5, gate_h, gate_h6 };
extern const ref_condition ref_condition_table[num_ref_conditions];
