// crystallographic_symmetry: space groups from generators (closure) and from a
// complete list of operators (kept as given).
#include <array>
#include <cstdlib>
#include <vector>

#include "numerics/math_3d.h"   // determ_a_i
#include "numerics/math_gen.h"  // modulo_lat
#include "symmetry/crystallographic_symmetry.h"

using symmetry_detail::op12;
using symmetry_detail::reduce_twelfths;
using symmetry_detail::twelfths_of;

namespace {

constexpr int max_centring = max_lattice_vectors - 1;

// Centring translations in twelfths and their lattice types (A, B, C, I, R, R).
constexpr int centring_rows[6][3] = {{0, 6, 6}, {6, 0, 6}, {6, 6, 0}, {6, 6, 6}, {8, 4, 4}, {4, 8, 8}};
constexpr int centring_types[6] = {2, 3, 4, 5, 6, 6};
constexpr char lattice_letters[] = "PABCIRFZ";

vec3i twelfths(const vec3f& t) { return {{twelfths_of(t(1)), twelfths_of(t(2)), twelfths_of(t(3))}}; }
vec3i reduced(const vec3i& k) { return {{reduce_twelfths(k(1)), reduce_twelfths(k(2)), reduce_twelfths(k(3))}}; }
bool zero_mod_cell(const vec3i& k) { return reduced(k) == vec3i{}; }

// Row of the centring table that a translation (reduced into the cell) names, -1 for none.
int centring_row(const vec3i& k) {
  const vec3i r = reduced(k);
  for (int row = 0; row < 6; ++row)
    if (r == vec3i{{centring_rows[row][0], centring_rows[row][1], centring_rows[row][2]}}) return row;
  return -1;
}

// Lattice type from the marks: F for two of A, B, C, then the last of P, A, B,
// C, I, R, F, Z that is marked.
int lattice_from_marks(std::array<bool, 9>& mark) {
  if (static_cast<int>(mark[2]) + static_cast<int>(mark[3]) + static_cast<int>(mark[4]) >= 2) {
    mark[1] = mark[2] = mark[3] = mark[4] = mark[5] = false;
    mark[7] = true;
  }
  int type = 1;
  for (int t = 1; t <= 8; ++t)
    if (mark[static_cast<std::size_t>(t)]) type = t;
  return type;
}

// A conventional letter whose lattice lacks one of the translations found
// (A with I, C with R ...) names the wrong lattice: the translations then
// span an unconventional one.
int checked_lattice(int type, int count, const std::array<vec3f, max_centring>& list) {
  if (type == 8 || type == 1) return count > 0 && type == 1 ? 8 : type;
  const std::string letter(1, lattice_letters[type - 1]);
  for (int k = 0; k < count; ++k)
    if (!lattice_trans(list[static_cast<std::size_t>(k)], letter)) return 8;
  return type;
}

}  // namespace

// True for a crystallographic rotation: determinant +1 or -1 and, for the
// order its trace gives, (det R)^order = I.
bool symmetry_detail::finite_rotation(const mat3i& r) {
  for (int v : r.a)
    if (v > symmetry_detail::max_rotation_entry || v < -symmetry_detail::max_rotation_entry) return false;
  const int order = std::abs(axes_rotation(r));
  if (order == 0) return false;
  const long long det = determ_a_i(r);
  std::array<long long, 9> p{1, 0, 0, 0, 1, 0, 0, 0, 1}, q{};
  for (int k = 0; k < order; ++k) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        long long sum = 0;
        for (int m = 0; m < 3; ++m) sum += p[static_cast<std::size_t>(i + 3 * m)] * det * r(m + 1, j + 1);
        if (sum > 1000000 || sum < -1000000) return false;
        q[static_cast<std::size_t>(i + 3 * j)] = sum;
      }
    p = q;
  }
  return p == std::array<long long, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
}

void get_so_from_gener(int& crystal_system, int& centric_code, int& lattice_type, int& num_ops,
                       std::span<mat3i> rotations, std::span<vec3f> translations, text<2>& lattice_symbol,
                       vec3f& inversion_centre, int& num_gen, text<1>& lattice_letter) {
  lattice_type = 0;
  centric_code = 1;
  crystal_system = 0;
  inversion_centre = vec3f{};
  lattice_symbol.clear();
  lattice_letter.clear();
  num_gen = 0;

  const int cap = static_cast<int>(std::min(rotations.size(), translations.size()));
  const int n = std::max(0, std::min(num_ops, cap));
  std::vector<mat3i> rot(rotations.begin(), rotations.begin() + n);
  std::vector<vec3f> tra(translations.begin(), translations.begin() + n);
  // Only rotations of finite order generate a finite group: the table of any
  // other matrix (x,y,8z; x+y,y,z) never closes, and its powers grow until
  // their products overflow. Refused before the closure, as such a table.
  for (int i = 0; i < n; ++i)
    if (!symmetry_detail::finite_rotation(rot[static_cast<std::size_t>(i)])) {
      set_error(symm_error, symm_error_message, " Dimension of Table exceeded (II)");
      return;
    }
  const mat3i id = mat3i::identity(), inv = symmetry_detail::negative_identity(), zero{};
  auto removed = [&](int i) { return rot[static_cast<std::size_t>(i)] == zero; };
  auto remove = [&](int i) {
    rot[static_cast<std::size_t>(i)] = zero;
    tra[static_cast<std::size_t>(i)] = vec3f{};
  };
  auto special = [&](int i) {
    const mat3i& r = rot[static_cast<std::size_t>(i)];
    return r == zero || r == id || r == inv;
  };
  auto from_twelfths = [](const vec3i& k) {
    vec3f t;
    for (int i = 1; i <= 3; ++i) t(i) = symmetry_detail::fraction_of_twelfths(k(i));
    return t;
  };

  // Pairs with the same rotation imply the pure translation t_j - t_i; pairs
  // with opposite rotations imply the inversion (-1, t_i + t_j), centred at
  // (t_i + t_j)/2.
  for (int i = 0; i < n; ++i) {
    if (special(i)) continue;
    for (int j = i + 1; j < n; ++j) {
      if (special(j)) continue;
      const vec3i a = twelfths(tra[static_cast<std::size_t>(i)]), b = twelfths(tra[static_cast<std::size_t>(j)]);
      const mat3i& ri = rot[static_cast<std::size_t>(i)];
      mat3i neg = ri;
      for (int& e : neg.a) e = -e;
      if (rot[static_cast<std::size_t>(j)] == ri) {
        if (zero_mod_cell(b - a)) {
          remove(j);
        } else {
          rot[static_cast<std::size_t>(j)] = id;
          tra[static_cast<std::size_t>(j)] = from_twelfths(reduced(b - a));
        }
      } else if (rot[static_cast<std::size_t>(j)] == neg) {
        rot[static_cast<std::size_t>(j)] = inv;
        tra[static_cast<std::size_t>(j)] = from_twelfths(reduced(a + b));
      }
    }
  }

  // Two inversions imply the pure translation between them.
  for (int i = 0; i < n; ++i) {
    if (!(rot[static_cast<std::size_t>(i)] == inv)) continue;
    for (int j = i + 1; j < n; ++j) {
      if (!(rot[static_cast<std::size_t>(j)] == inv)) continue;
      const vec3i a = twelfths(tra[static_cast<std::size_t>(i)]), b = twelfths(tra[static_cast<std::size_t>(j)]);
      if (zero_mod_cell(b - a)) {
        remove(j);
      } else {
        rot[static_cast<std::size_t>(j)] = id;
        tra[static_cast<std::size_t>(j)] = from_twelfths(reduced(b - a));
      }
    }
  }

  // Pure translations become the centring.
  std::array<vec3f, max_centring> list{};
  int count = 0;
  for (int i = 0; i < n; ++i) {
    if (!(rot[static_cast<std::size_t>(i)] == id)) continue;
    const vec3i k = twelfths(tra[static_cast<std::size_t>(i)]);
    if (zero_mod_cell(k)) {
      remove(i);
      continue;
    }
    const vec3f t = modulo_lat(tra[static_cast<std::size_t>(i)]);
    bool listed = false;
    for (int c = 0; c < count; ++c) listed = listed || twelfths(list[static_cast<std::size_t>(c)]) == reduced(k);
    if (!listed) {
      if (count >= max_centring) {
        set_error(symm_error, symm_error_message, " Too many centring translations among the generators");
        return;
      }
      list[static_cast<std::size_t>(count++)] = t;
    }
    remove(i);
  }
  auto set_lattice = [&]() {
    std::array<bool, 9> m{};
    m[1] = true;
    for (int c = 0; c < count; ++c) {
      const int row = centring_row(twelfths(list[static_cast<std::size_t>(c)]));
      m[static_cast<std::size_t>(row >= 0 ? centring_types[row] : 8)] = true;
    }
    lattice_type = checked_lattice(lattice_from_marks(m), count, list);
    lattice_letter = std::string(1, lattice_letters[lattice_type - 1]);
    if (lattice_type == 8) get_centring_vectors(count, std::span<vec3f>(list));
    latsym(lattice_letter.view(), count, std::span<const vec3f>(list.data(), static_cast<std::size_t>(count)));
  };
  set_lattice();

  // Inversions become the centre.
  vec3i tau{};
  for (int i = 0; i < n; ++i) {
    if (!(rot[static_cast<std::size_t>(i)] == inv)) continue;
    const vec3f& t = tra[static_cast<std::size_t>(i)];
    if (twelfths(t) == vec3i{}) {
      centric_code = 2;
    } else {
      centric_code = 0;
      inversion_centre = 0.5f * t;
    }
    tau = reduced(twelfths(t));
    remove(i);
  }

  // Compaction: the kept generators, in the caller's order.
  std::vector<op12> kept;
  for (int i = 0; i < n; ++i)
    if (!removed(i)) kept.push_back(symmetry_detail::op12_of(rot[static_cast<std::size_t>(i)], tra[static_cast<std::size_t>(i)]));
  for (int i = 0; i < n; ++i) {
    if (i < static_cast<int>(kept.size())) {
      rotations[static_cast<std::size_t>(i)] = kept[static_cast<std::size_t>(i)].r;
      translations[static_cast<std::size_t>(i)] = from_twelfths(kept[static_cast<std::size_t>(i)].t);
    } else {
      rotations[static_cast<std::size_t>(i)] = zero;
      translations[static_cast<std::size_t>(i)] = vec3f{};
    }
  }
  num_gen = static_cast<int>(kept.size());
  if (num_gen > max_closure_ops - 1) {
    set_error(symm_error, symm_error_message, " Dimension of Table exceeded (I)");
    return;
  }

  // Products of the generators can imply centring translations that none of
  // them gives (three twofold screws of a B-centred group): each one found
  // joins the lattice and the closure starts again. The search may hold
  // every operator of a 12-fold lattice before the translation shows.
  std::vector<op12> table;
  for (;;) {
    table.assign(1, op12{id, vec3i{}});
    table.insert(table.end(), kept.begin(), kept.end());
    vec3i extra;
    if (!symmetry_detail::close_by_products(table, lattice_type, max_closure_ops * max_lattice_vectors, &extra))
      return;
    if (extra == vec3i{} && centric_code != 1) {
      // The inversion (-1, tau) given as a generator and an operator (R, t)
      // imply the pure translation (R - 1) tau + 2 t.
      const std::vector<vec3i> z = lattice_type == 8 ? symmetry_detail::current_lattice_twelfths() : std::vector<vec3i>{};
      for (const op12& e : table) {
        op12 d{id, vec3i{}};
        const vec3i rt = e.r * tau;
        for (int i = 1; i <= 3; ++i) d.t(i) = reduce_twelfths(rt(i) - tau(i) + 2 * e.t(i));
        if (!symmetry_detail::op12_equivalent(op12{id, vec3i{}}, d, lattice_type, z)) {
          extra = d.t;
          break;
        }
        // An operator f of the table with the rotation -R must be (-1, tau).e
        // up to the centring: otherwise their quotient is a translation too.
        mat3i neg = e.r;
        for (int& v : neg.a) v = -v;
        for (const op12& f : table) {
          if (!(f.r == neg)) continue;
          for (int i = 1; i <= 3; ++i) d.t(i) = reduce_twelfths(f.t(i) - tau(i) + e.t(i));
          if (!symmetry_detail::op12_equivalent(op12{id, vec3i{}}, d, lattice_type, z)) extra = d.t;
        }
        if (!(extra == vec3i{})) break;
      }
    }
    if (extra == vec3i{}) break;
    if (count >= max_centring) {
      set_error(symm_error, symm_error_message, " Too many centring translations among the generators");
      return;
    }
    list[static_cast<std::size_t>(count++)] = from_twelfths(extra);
    set_lattice();
  }
  // When the inversion arises from the products, only the half kept after the
  // split below is the reduced set, and that half must fit.
  bool implied_inversion = false;
  for (const op12& e : table) implied_inversion = implied_inversion || e.r == inv;
  if (static_cast<int>(table.size()) > (implied_inversion ? 2 : 1) * max_closure_ops) {
    set_error(symm_error, symm_error_message, " Dimension of Table exceeded (II)");
    return;
  }

  int result = static_cast<int>(table.size());
  const int half = symmetry_detail::split_by_inversion(table, lattice_type);
  if (half > 0) {
    result = half;
    if (centric_code == 1) {
      const op12& i_op = table[static_cast<std::size_t>(half)];  // partner of the identity
      if (i_op.t == vec3i{}) {
        centric_code = 2;
      } else {
        centric_code = 0;
        inversion_centre = 0.5f * from_twelfths(i_op.t);
      }
    }
  }
  if (static_cast<int>(table.size()) > cap) {
    set_error(symm_error, symm_error_message, " Dimension of Table exceeded (II)");
    return;
  }
  for (std::size_t e = 0; e < table.size(); ++e) {
    rotations[e] = table[e].r;
    translations[e] = from_twelfths(table[e].t);
  }
  num_ops = result;
  text<1> family;
  get_crystal_system_r_op(num_ops, rotations.first(static_cast<std::size_t>(num_ops)), crystal_system, family);
  lattice_symbol = std::string(1, family[0]) + lattice_letter[0];
}

void get_so_from_fix(int& crystal_system, int& centric_code, int& lattice_type, int num_ops,
                     std::span<const mat3i> rotations, std::span<const vec3f> translations,
                     text<2>& lattice_symbol, vec3f& inversion_centre, text<1>& lattice_letter) {
  crystal_system = 0;
  centric_code = 1;
  lattice_type = 0;
  lattice_symbol.clear();
  inversion_centre = vec3f{};
  lattice_letter.clear();
  const int n = std::max(0, std::min<int>(num_ops, static_cast<int>(std::min(rotations.size(), translations.size()))));
  const mat3i id = mat3i::identity(), inv = symmetry_detail::negative_identity();

  std::array<bool, 9> mark{};
  mark[1] = true;
  std::array<vec3f, max_centring> list{};
  int count = 0;
  for (int k = 0; k < n; ++k) {
    if (!(rotations[static_cast<std::size_t>(k)] == id)) continue;
    const vec3i t12 = twelfths(translations[static_cast<std::size_t>(k)]);
    if (zero_mod_cell(t12)) continue;
    if (count >= max_centring) {
      // The lattice table has room for 11 translations besides the zero vector.
      lattice_type = 1;
      lattice_letter = "P";
      latsym("P");
      set_error(symm_error, symm_error_message, " Too many centring translations in the operator list");
      return;
    }
    list[static_cast<std::size_t>(count++)] = translations[static_cast<std::size_t>(k)];
    const int row = centring_row(t12);
    mark[static_cast<std::size_t>(row >= 0 ? centring_types[row] : 8)] = true;
  }
  lattice_type = lattice_from_marks(mark);
  lattice_letter = std::string(1, lattice_letters[lattice_type - 1]);
  latsym(lattice_letter.view(), count, std::span<const vec3f>(list.data(), static_cast<std::size_t>(count)));

  // A centre at the origin, when the list has one, is named whatever other
  // inversions (its centring copies) follow it; otherwise the last one decides.
  bool at_origin = false;
  for (int k = 0; k < n; ++k) {
    if (!(rotations[static_cast<std::size_t>(k)] == inv)) continue;
    const vec3f& t = translations[static_cast<std::size_t>(k)];
    if (zero_mod_cell(twelfths(t))) {
      at_origin = true;
    } else if (!at_origin) {
      centric_code = 0;
      inversion_centre = 0.5f * t;
    }
  }
  if (at_origin) {
    centric_code = 2;
    inversion_centre = vec3f{};
  }
  text<1> family;
  get_crystal_system_r_op(n, rotations.first(static_cast<std::size_t>(n)), crystal_system, family);
  lattice_symbol = std::string(1, family[0]) + lattice_letter[0];
}
