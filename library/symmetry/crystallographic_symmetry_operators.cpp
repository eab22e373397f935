// crystallographic_symmetry: error state, operator algebra and the symbol and
// axis predicates.
#include <cmath>
#include <cstdlib>

#include "numerics/math_3d.h"         // determ_a_i, matrix_inverse
#include "numerics/math_gen.h"        // modulo_lat, traza_i
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"  // lattice_centring_texts
#include "text/string_utilities.h"     // equal_sets_text

namespace {
// Tolerance on each translation component when operators are compared.
constexpr float op_tolerance = 0.0002f;
}  // namespace

// ==== ERROR STATE ====

void init_err_symm() { clear_error(symm_error, symm_error_message); }

// Codes run from 1 and the table from 0, so code 1 reads entry 0; a code outside 1 to 8 gives an
// empty text.
text<51> bravais_text_of(int lattice_type) {
  if (lattice_type < 1 || lattice_type > 8) return {};
  return lattice_centring_texts[static_cast<std::size_t>(lattice_type - 1)];
}

// ==== OPERATOR ALGEBRA ====

vec3f applyso(const sym_oper& op, const vec3f& point) {
  vec3f r;
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += static_cast<float>(op.rotation(i, j)) * point(j);
    // The image is left unreduced: a point at 0.75 moved by 0.5 gives 1.25, and callers such as
    // build_orbit apply modulo_lat themselves.
    r(i) = s + op.translation(i);
  }
  return r;
}

// The determinant must be 1 or -1, then the trace selects a row and the determinant's sign selects
// its column. A twofold axis along z, diagonal (-1, -1, 1), has determinant 1 and trace -1, so it
// takes the proper value of the row for -1. Zero means that no order was found.
int axes_rotation(const mat3i& rotation) {
  const int det = determ_a_i(rotation);
  if (det != 1 && det != -1) return 0;
  const int tr = traza_i(rotation);
  for (const auto& row : symmetry_detail::axes_order_rows)
    if (row.trace == tr) return det == 1 ? row.proper : row.improper;
  return 0;
}

// Translations are compared as they stand, not modulo the lattice, so 0 and 1 count as different;
// reduce both operators first if they should match. Rotations are integers and must agree exactly.
bool equal_symop(const sym_oper& a, const sym_oper& b) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(a.translation(i) - b.translation(i)) > op_tolerance) return false;
  return a.rotation == b.rotation;
}

bool is_new_op(const sym_oper& op, int n, std::span<const sym_oper> list) {
  const int m = std::min<int>(n, static_cast<int>(list.size()));
  for (int k = 0; k < m; ++k)
    if (equal_symop(op, list[static_cast<std::size_t>(k)])) return false;
  return true;
}

// The product applies b first and then a, so the order of arguments matters: the translation is
// a's rotation times b's translation, plus a's translation. A twofold screw along z with shift
// 1/2, multiplied by itself, gives shift 1, which sym_prod can reduce.
sym_oper product_symop(const sym_oper& a, const sym_oper& b) {
  sym_oper c;
  c.rotation = a.rotation * b.rotation;
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += static_cast<float>(a.rotation(i, j)) * b.translation(j);
    c.translation(i) = s + a.translation(i);
  }
  return c;
}

sym_oper sym_prod(const sym_oper& a, const sym_oper& b, bool reduce) {
  sym_oper c = product_symop(a, b);
  if (reduce) c.translation = modulo_lat(c.translation);
  return c;
}

// The outputs are cleared before the inputs are read, so they must not be the same objects as the
// inputs. After a failed inversion they stay zero and symm_error is set.
void inverse_symm(const mat3i& rotation, const vec3f& translation, mat3i& inv_rotation, vec3f& inv_translation) {
  init_err_symm();
  inv_rotation = mat3i{};
  inv_translation = vec3f{};
  mat3f r;
  for (std::size_t k = 0; k < 9; ++k) r.a[k] = static_cast<float>(rotation.a[k]);
  mat3f inv;
  int ierr = 0;
  matrix_inverse(r, inv, ierr);
  if (ierr != 0) {
    set_error(symm_error, symm_error_message, "Inversion Matrix Failed");
    return;
  }
  // Rounding is needed because a float inverse may hold 0.9999999, which a plain cast would turn
  // into 0.
  for (std::size_t k = 0; k < 9; ++k) inv_rotation.a[k] = static_cast<int>(std::lround(inv.a[k]));
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 3; ++j) s += inv(i, j) * translation(j);
    // Solving x' = Rx + t for x gives the translation as minus the inverse rotation times t. For
    // an inversion with t = 1/2 the sum is -1/2, so the result is 1/2 again.
    inv_translation(i) = -s;
  }
}

void mod_trans(int n, int inversion_flag, std::span<vec3f> translations, int* centring_code) {
  const int m = std::min<int>(n, static_cast<int>(translations.size()));
  for (int k = 0; k < m; ++k) translations[static_cast<std::size_t>(k)] = modulo_lat(translations[static_cast<std::size_t>(k)]);
  if (centring_code != nullptr) *centring_code = 2 - inversion_flag;
}

bool spgr_equal(const space_group& a, const space_group& b) {
  const int m1 = a.multiplicity, m2 = b.multiplicity;
  // A group with no operators equals nothing, not even itself.
  if (m1 <= 0 || m2 <= 0 || m1 != m2) return false;
  // A record whose multiplicity exceeds its text array compares what it holds.
  const int m = std::min(m1, max_sym_ops);
  return equal_sets_text(a.op_texts, m, b.op_texts, m);
}

// ==== SYMBOL AND AXIS PREDICATES ====

namespace {
// The whole text, trailing blanks ignored, is one of the characters of list.
bool one_of(std::string_view s, std::string_view list) {
  const std::string_view t = trim_right(s);
  // The length test comes first, so t[0] is never read from a blank text and "21" is not accepted
  // as an axis.
  return t.size() == 1 && list.find(t[0]) != std::string_view::npos;
}
}  // namespace

bool is_axis(std::string_view s) { return one_of(s, "123456"); }
bool is_plane(std::string_view s) { return one_of(s, "ABCDMN"); }
bool is_xyz(std::string_view s) { return one_of(s, "xXyYzZ"); }
bool is_digit(std::string_view s) {
  const std::string_view t = trim_right(s);
  return !t.empty() && std::string_view("0123456789").find(t) != std::string_view::npos;
}

bool is_hexa(int n, std::span<const mat3i> rotations) {
  const int m = std::min<int>(n, static_cast<int>(rotations.size()));
  // The search starts at the second entry, taking the first to be the identity. A column with more
  // than one nonzero entry marks hexagonal axes: the threefold (-y, x-y, z) has -1 twice in column
  // 2, sum 2, while a signed permutation of axes gives 1 in each column.
  for (int k = 1; k < m; ++k) {
    const mat3i& r = rotations[static_cast<std::size_t>(k)];
    for (int j = 1; j <= 2; ++j)
      if (std::abs(r(1, j)) + std::abs(r(2, j)) + std::abs(r(3, j)) > 1) return true;
  }
  return false;
}

bool is_hexa(int n, std::span<const sym_oper> ops) {
  const int m = std::min<int>(n, static_cast<int>(ops.size()));
  for (int k = 1; k < m; ++k) {
    const mat3i& r = ops[static_cast<std::size_t>(k)].rotation;
    for (int j = 1; j <= 2; ++j)
      if (std::abs(r(1, j)) + std::abs(r(2, j)) + std::abs(r(3, j)) > 1) return true;
  }
  return false;
}
