// crystallographic_symmetry: the Hall symbol of a group built from operators.
//
// Hall notation: S. R. Hall, Acta Cryst. A37 (1981) 517-525, and International
// Tables for Crystallography Vol. B, 1.4. Generators are chosen per crystal
// family from the reduced set, written with the default-axis omissions, and the
// symbol is read back to make sure that it gives the group's operators.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "numerics/math_gen.h"  // modulo_lat
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"  // find_spgr_hall_exact, spgr_table_row

namespace {

// One generator of the symbol under construction.
struct hall_generator {
  int order = 0;               // signed order as axes_rotation gives it
  char axis_symbol = ' ';      // x y z ' " *
  char reference_axis = ' ';   // x y z for a prime or double-prime twofold
  std::string translation_symbols;  // a screw digit or up to three letters
};

struct axis_row {
  int order;
  char axis;
  char reference;
  std::array<int, 9> rows;  // rotation rows as read: coefficients of x, y, z
};

// The axis rotations of the Hall notation (one sense of each 3-, 4-, 6-fold).
constexpr axis_row axis_table[] = {
    {2, 'x', ' ', {1, 0, 0, 0, -1, 0, 0, 0, -1}},   {2, 'y', ' ', {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {2, 'z', ' ', {-1, 0, 0, 0, -1, 0, 0, 0, 1}},   {3, 'x', ' ', {1, 0, 0, 0, 0, -1, 0, 1, -1}},
    {3, 'y', ' ', {-1, 0, 1, 0, 1, 0, -1, 0, 0}},   {3, 'z', ' ', {0, -1, 0, 1, -1, 0, 0, 0, 1}},
    {4, 'x', ' ', {1, 0, 0, 0, 0, -1, 0, 1, 0}},    {4, 'y', ' ', {0, 0, 1, 0, 1, 0, -1, 0, 0}},
    {4, 'z', ' ', {0, -1, 0, 1, 0, 0, 0, 0, 1}},    {6, 'x', ' ', {1, 0, 0, 0, 1, -1, 0, 1, 0}},
    {6, 'y', ' ', {0, 0, 1, 0, 1, 0, -1, 0, 1}},    {6, 'z', ' ', {1, -1, 0, 1, 0, 0, 0, 0, 1}},
    {2, '\'', 'x', {-1, 0, 0, 0, 0, -1, 0, -1, 0}}, {2, '\'', 'y', {0, 0, -1, 0, -1, 0, -1, 0, 0}},
    {2, '\'', 'z', {0, -1, 0, -1, 0, 0, 0, 0, -1}}, {2, '"', 'x', {-1, 0, 0, 0, 0, 1, 0, 1, 0}},
    {2, '"', 'y', {0, 0, 1, 0, -1, 0, 1, 0, 0}},    {2, '"', 'z', {0, 1, 0, 1, 0, 0, 0, 0, -1}},
    {3, '*', ' ', {0, 0, 1, 1, 0, 0, 0, 1, 0}},
};
static_assert(std::size(axis_table) == 19, "nineteen Hall axis rotations");

struct letter_row {
  char letter;
  vec3i t;
};
constexpr letter_row letter_table[] = {{'n', {{6, 6, 6}}}, {'a', {{6, 0, 0}}}, {'b', {{0, 6, 0}}}, {'c', {{0, 0, 6}}},
                                       {'d', {{3, 3, 3}}}, {'u', {{3, 0, 0}}}, {'v', {{0, 3, 0}}}, {'w', {{0, 0, 3}}}};
static_assert(std::size(letter_table) == 8, "eight translation letters");

mat3i matrix_of(const std::array<int, 9>& rows) { return mat3i::from_rows(rows); }

mat3i negated(mat3i r) {
  for (auto& x : r.a) x = -x;
  return r;
}

int twelfths(float u) { return static_cast<int>(std::lround(12.0f * u)); }
int reduced(int k) { return ((k + 48) % 12 + 12) % 12; }
vec3i reduced(const vec3i& t) { return vec3i{{reduced(t(1)), reduced(t(2)), reduced(t(3))}}; }
int sum(const vec3i& t) { return t(1) + t(2) + t(3); }

// The centring vectors of a letter, in twelfths, in the order they are tried.
std::vector<vec3i> centring_of(char letter) {
  switch (letter) {
    case 'A': return {vec3i{{0, 6, 6}}};
    case 'B': return {vec3i{{6, 0, 6}}};
    case 'C': return {vec3i{{6, 6, 0}}};
    case 'I': return {vec3i{{6, 6, 6}}};
    case 'R': return {vec3i{{8, 4, 4}}, vec3i{{4, 8, 8}}};
    case 'F': return {vec3i{{6, 6, 0}}, vec3i{{6, 0, 6}}, vec3i{{0, 6, 6}}};
    default: return {};
  }
}

// Shortening by centring vectors: the candidate with the smallest sum wins.
vec3i shortened(const vec3i& t, char letter) {
  vec3i best = t;
  for (const vec3i& v : centring_of(letter)) {
    const vec3i c = reduced(t - v);
    if (sum(c) < sum(best)) best = c;
  }
  return best;
}

// Translation letters, at most three, from the first free position of out.
void add_letters(vec3i t, std::string& out) {
  for (int pass = 0; pass < 3; ++pass) {
    if (t == vec3i{}) return;
    for (const letter_row& l : letter_table) {
      const vec3i d = t - l.t;
      if (d(1) >= 0 && d(2) >= 0 && d(3) >= 0) {
        out += l.letter;
        t = d;
        break;
      }
    }
  }
}

// The screw digit of a 3- or 6-fold about x, y or z, or 0.
int screw_digit(int order, char axis, const vec3i& t) {
  const int k = axis == 'x' ? 1 : axis == 'y' ? 2 : axis == 'z' ? 3 : 0;
  if (k == 0) return 0;
  for (int j = 1; j <= 3; ++j)
    if (j != k && t(j) != 0) return 0;
  const int v = t(k);
  if (order == 3) return v == 4 ? 1 : v == 8 ? 2 : 0;
  if (order == 6) return v == 2 ? 1 : v == 4 ? 2 : v == 8 ? 4 : v == 10 ? 5 : 0;
  return 0;
}

const axis_row* axis_of(const mat3i& r, int signed_order) {
  const mat3i m = signed_order < 0 ? negated(r) : r;
  const int o = std::abs(signed_order);
  for (const axis_row& row : axis_table)
    if (row.order == o && matrix_of(row.rows) == m) return &row;
  return nullptr;
}

bool usable(const mat3i& r) {
  for (const axis_row& row : axis_table) {
    const mat3i m = matrix_of(row.rows);
    if (r == m || r == negated(m)) return true;
  }
  return false;
}

// The operators of the cell as a set of (rotation, translation in 24ths).
using op_key = std::tuple<std::array<int, 9>, int, int, int>;

op_key key_of(const mat3i& r, const vec3f& t) {
  const vec3f u = modulo_lat(t);
  auto k = [](float x) { return static_cast<int>(std::lround(24.0f * x)) % 24; };
  return {r.a, k(u(1)), k(u(2)), k(u(3))};
}

std::set<op_key> cell_ops(const space_group& g) {
  std::set<op_key> s;
  const int m = std::clamp(g.multiplicity, 0, max_sym_ops);
  for (int i = 0; i < m; ++i) s.insert(key_of(g.ops[static_cast<std::size_t>(i)].rotation, g.ops[static_cast<std::size_t>(i)].translation));
  return s;
}

// The operators of the cell that a Hall symbol gives, as cell_ops writes
// them; false when the symbol does not read. The reader's side effects on the
// module state (error state, current lattice) are undone.
bool hall_cell_ops(std::string_view symbol, std::set<op_key>& built) {
  const bool saved_error = symm_error;
  const text<150> saved_message = symm_error_message;
  const int saved_type = current_lattice_type;
  const text<1> saved_letter = current_lattice_letter;
  const lattice_vector_set saved_vectors = current_lattice_vectors;
  const int saved_count = current_num_lattice;

  int system = 0, code = 0, type = 0, n = 0, num_gen = 0;
  std::array<mat3i, max_reduced_ops> rot{};
  std::array<vec3f, max_reduced_ops> tr{};
  text<2> lattice_symbol;
  vec3f centre{};
  get_so_from_hall(system, code, type, n, rot, tr, lattice_symbol, centre, num_gen, symbol);
  const bool ok = !symm_error && n >= 1 && n <= max_reduced_ops;
  built.clear();
  if (ok) {
    std::vector<sym_oper> ops;
    for (int i = 0; i < n; ++i) ops.push_back(sym_oper{rot[static_cast<std::size_t>(i)], tr[static_cast<std::size_t>(i)]});
    if (code == 0 || code == 2)
      for (int i = 0; i < n; ++i)
        ops.push_back(sym_oper{negated(rot[static_cast<std::size_t>(i)]),
                               code == 0 ? 2.0f * centre - tr[static_cast<std::size_t>(i)] : -tr[static_cast<std::size_t>(i)]});
    const int lattice_count = std::clamp(current_num_lattice, 1, max_lattice_vectors);
    for (int k = 0; k < lattice_count; ++k)
      for (const sym_oper& op : ops)
        built.insert(key_of(op.rotation, op.translation + current_lattice_vectors[static_cast<std::size_t>(k)]));
  }
  symm_error = saved_error;
  symm_error_message = saved_message;
  current_lattice_type = saved_type;
  current_lattice_letter = saved_letter;
  current_lattice_vectors = saved_vectors;
  current_num_lattice = saved_count;
  return ok;
}

// Whether the Hall symbol gives the operators of g.
bool rebuilds(std::string_view symbol, const space_group& g) {
  std::set<op_key> built;
  return hall_cell_ops(symbol, built) && built == cell_ops(g);
}

// A fingerprint of a set of cell operators (order-free, as the set is sorted).
std::uint64_t fingerprint(const std::set<op_key>& s) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int v) {
    h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
    h *= 1099511628211ull;
  };
  for (const op_key& k : s) {
    for (int v : std::get<0>(k)) mix(v);
    mix(std::get<1>(k));
    mix(std::get<2>(k));
    mix(std::get<3>(k));
  }
  mix(static_cast<int>(s.size()));
  return h;
}

// The first row of the space-group table whose Hall symbol gives exactly the
// operators of g (the same group in the same axes and origin), 0 for none.
// Two spellings of one Hall symbol ("A 2 -2b" and "A 2 -2c") name one group:
// the group is known by its operators, not by the text of its symbol.
int row_of_operators(const space_group& g) {
  static const std::vector<std::uint64_t> row_fingerprints = [] {
    std::vector<std::uint64_t> f(static_cast<std::size_t>(spgr_info_rows_count) + 1, 0);
    std::set<op_key> built;
    for (int i = 1; i <= spgr_info_rows_count; ++i)
      if (hall_cell_ops(spgr_table_row(i).hall.view(), built)) f[static_cast<std::size_t>(i)] = fingerprint(built);
    return f;
  }();
  const std::set<op_key> ops = cell_ops(g);
  const std::uint64_t f = fingerprint(ops);
  std::set<op_key> built;
  for (int i = 1; i <= spgr_info_rows_count; ++i)
    if (row_fingerprints[static_cast<std::size_t>(i)] == f && hall_cell_ops(spgr_table_row(i).hall.view(), built) &&
        built == ops)
      return i;
  return 0;
}

// What the symbol is derived from: centring, centre and the reduced set.
struct hall_input {
  char letter = 'P';
  int centric_code = 1;
  vec3f inversion_centre{};
  std::vector<sym_oper> ops;
};

// The input with its origin moved by v: (R, t) becomes (R, t - (I - R) v), the
// group that the reader's shift (v) brings back.
hall_input shifted(const hall_input& in, const vec3f& v) {
  hall_input s = in;
  for (sym_oper& op : s.ops) op.translation = modulo_lat(op.translation - (v - applyso(sym_oper{op.rotation, {}}, v)));
  if (in.centric_code != 1) {
    const vec3f c = modulo_lat(in.centric_code == 0 ? in.inversion_centre - v : -v);
    const vec3f twice = 2.0f * c;
    bool at_origin = true;
    for (int k = 1; k <= 3; ++k) at_origin = at_origin && std::fabs(twice(k) - std::round(twice(k))) < 1.0e-4f;
    s.centric_code = at_origin ? 2 : 0;
    s.inversion_centre = at_origin ? vec3f{} : c;
  }
  return s;
}

// The 20-character symbol, or false with " Error in generators" when more than
// four generators are selected.
bool derive(const hall_input& in, std::string& text) {
  const char letter = in.letter;
  text = in.centric_code == 2 ? std::string("-") + letter : std::string(1, letter);
  std::vector<hall_generator> list;

  // An inversion centre away from the origin: "-1" with the letters of 2c.
  if (in.centric_code == 0) {
    vec3i t;
    for (int k = 1; k <= 3; ++k) t(k) = static_cast<int>(std::lround(24.0f * in.inversion_centre(k)));
    hall_generator inv;
    inv.order = -1;
    inv.axis_symbol = 'z';
    add_letters(shortened(t, letter), inv.translation_symbols);
    list.push_back(inv);
  }

  // Usable operators. In a centric group an improper operator is written as
  // its proper partner (times the inversion), so that the centre is written
  // once, as the leading "-" or the "-1" generator.
  std::vector<sym_oper> work = in.ops;
  const int n = static_cast<int>(work.size());
  for (sym_oper& op : work) {
    if (!usable(op.rotation)) {
      op.rotation = mat3i{};
      continue;
    }
    if (in.centric_code != 1 && axes_rotation(op.rotation) < 0) {
      op.rotation = negated(op.rotation);
      op.translation = (in.centric_code == 0 ? 2.0f * in.inversion_centre : vec3f{}) - op.translation;
    }
  }
  // Sorted by absolute order: 6-folds, 4-folds, 3-folds, 2-folds.
  int k = 0;
  for (int o = 6; o >= 1; --o)
    for (int j = 0; j < n; ++j) {
      if (work[static_cast<std::size_t>(j)].rotation == mat3i{}) continue;
      if (std::abs(axes_rotation(work[static_cast<std::size_t>(j)].rotation)) != o) continue;
      std::swap(work[static_cast<std::size_t>(j)], work[static_cast<std::size_t>(k)]);
      ++k;
    }
  if (k == 0) {
    hall_generator one;
    one.order = 1;
    one.axis_symbol = 'z';
    list.push_back(one);
  }
  std::array<int, 7> count{};
  for (int i = 0; i < k; ++i) ++count[static_cast<std::size_t>(std::abs(axes_rotation(work[static_cast<std::size_t>(i)].rotation)))];
  if (count[6] > 0) count[3] = 0;
  // Rhombohedral axes (a 3-fold along [111], no twofold along z): the reader
  // takes the twofold after "3*" as the prime one about z, so only that one is
  // written.
  bool star = false, twofold_z = false;
  for (int i = 0; i < k; ++i) {
    const sym_oper& op = work[static_cast<std::size_t>(i)];
    const axis_row* row = axis_of(op.rotation, axes_rotation(op.rotation));
    if (row == nullptr) continue;
    star = star || (row->order == 3 && row->axis == '*');
    twofold_z = twofold_z || (row->order == 2 && row->axis == 'z');
  }
  const bool rhombohedral = star && !twofold_z;

  for (int i = 0; i < k; ++i) {
    const sym_oper& op = work[static_cast<std::size_t>(i)];
    const int signed_order = axes_rotation(op.rotation);
    const int o = std::abs(signed_order);
    if (count[static_cast<std::size_t>(o)] == 0) continue;
    const axis_row* row = axis_of(op.rotation, signed_order);
    if (row == nullptr) continue;
    vec3i t{{reduced(twelfths(op.translation(1))), reduced(twelfths(op.translation(2))), reduced(twelfths(op.translation(3)))}};
    t = shortened(t, letter);
    hall_generator gen;
    gen.order = signed_order;
    gen.axis_symbol = row->axis;
    if ((o == 3 || o == 6)) {
      const int digit = screw_digit(o, row->axis, t);
      if (digit != 0) {
        gen.translation_symbols = std::to_string(digit);
        t = vec3i{};
      }
    }
    add_letters(t, gen.translation_symbols);
    const char a = row->axis;
    const bool prime = a == '\'' || a == '"';
    bool take = false, with_reference = false;
    if (k == 1) {
      take = true;
    } else if (count[6] > 0) {
      take = (o == 6 && a == 'z') || (o == 2 && prime && row->reference == 'z');
      with_reference = o == 2;
    } else if (count[4] > 0) {
      take = (o == 4 && a == 'z') || (o == 3 && a == '*') || (o == 2 && a == 'x');
    } else if (count[3] > 0) {
      take = (o == 3 && (a == 'z' || a == '*')) ||
             (o == 2 && (rhombohedral ? (a == '\'' && row->reference == 'z') : (a == 'z' || a == 'x' || prime)));
      with_reference = o == 2;
    } else if (count[2] > 0 && o == 2) {
      take = a == 'z' || a == 'x';
    }
    if (!take) continue;
    if (with_reference) gen.reference_axis = row->reference;
    if (list.size() >= 4) return false;
    list.push_back(gen);
  }

  // A prime and a double-prime twofold together: one of them goes.
  if (list.size() > 1) {
    int last_prime = -1, last_double = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].axis_symbol == '\'') last_prime = static_cast<int>(i);
      if (list[i].axis_symbol == '"') last_double = static_cast<int>(i);
    }
    if (last_prime >= 0 && last_double >= 0) {
      const int drop = list[static_cast<std::size_t>(last_prime)].reference_axis == 'z' ? last_double : last_prime;
      list.erase(list.begin() + drop);
    }
  }

  // Order of the generators.
  auto move_to = [&](std::size_t from, std::size_t to) {
    const hall_generator g0 = list[from];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), g0);
  };
  auto exchange_test = [&]() {
    const int a = std::abs(list[0].order), b = std::abs(list[1].order);
    if (a < b || (a == b && list[1].axis_symbol == 'z')) std::swap(list[0], list[1]);
  };
  if (list.size() == 2) {
    exchange_test();
  } else if (list.size() == 3) {
    for (std::size_t p = 0; p < 3; ++p) {
      const int a = std::abs(list[p].order);
      if (a == 1 || a == 3) move_to(p, 2);
    }
    exchange_test();
  } else if (list.size() == 4) {
    for (std::size_t p = 0; p < 4; ++p)
      if (std::abs(list[p].order) == 1) move_to(p, 3);
    for (std::size_t p = 0; p < 3; ++p)
      if (std::abs(list[p].order) == 3) move_to(p, 2);
    exchange_test();
  }

  // Writing, with the default axes left out.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const hall_generator& gen = list[i];
    const int o = std::abs(gen.order);
    bool write_axis = true;
    if (i == 0) {
      write_axis = gen.axis_symbol != 'z';
    } else if (i == 1) {
      const int first = std::abs(list[0].order);
      if (o == 2) {
        if (first == 1) write_axis = false;
        else if (gen.axis_symbol == 'x' && (first == 2 || first == 4)) write_axis = false;
        else if (gen.axis_symbol == '\'' && (first == 3 || first == 6)) write_axis = false;
      } else if (o == 1) {
        write_axis = false;
      }
    } else if (i == 2) {
      write_axis = !(o == 3 || o == 1);
    } else {
      write_axis = false;
    }
    text += ' ';
    if (gen.order < 0) text += '-';
    text += static_cast<char>('0' + o);
    if (write_axis) text += gen.axis_symbol;
    text += gen.translation_symbols;
  }
  text = padded(text, 20);
  return true;
}

}  // namespace

void get_hallsymb_from_gener(space_group& g, std::string* out) {
  hall_input in;
  in.letter = g.lattice_letter[0];
  in.centric_code = g.centric_code;
  in.inversion_centre = g.inversion_centre;
  in.ops.assign(g.ops.begin(), g.ops.begin() + std::clamp(g.num_ops, 0, max_sym_ops));
  std::string text;
  if (!derive(in, text)) {
    set_error(symm_error, symm_error_message, " Error in generators");
    return;
  }
  // The symbol must give the group back: otherwise it names another group.
  // A group whose origin the plain notation cannot reach gets an origin shift
  // in twelfths, "(0 0 1)", the smallest that works.
  if (!rebuilds(text, g)) {
    bool found = false;
    std::vector<vec3i> shifts;
    for (int a = -3; a <= 3; ++a)
      for (int b = -3; b <= 3; ++b)
        for (int c = -3; c <= 3; ++c)
          if (a != 0 || b != 0 || c != 0) shifts.push_back(vec3i{{a, b, c}});
    std::stable_sort(shifts.begin(), shifts.end(), [](const vec3i& x, const vec3i& y) {
      return std::abs(x(1)) + std::abs(x(2)) + std::abs(x(3)) < std::abs(y(1)) + std::abs(y(2)) + std::abs(y(3));
    });
    for (const vec3i& v : shifts) {
      const vec3f vf{{static_cast<float>(v(1)) / 12.0f, static_cast<float>(v(2)) / 12.0f, static_cast<float>(v(3)) / 12.0f}};
      std::string candidate;
      if (!derive(shifted(in, vf), candidate)) continue;
      candidate = std::string(trim_right(candidate)) + " (" + std::to_string(v(1)) + " " + std::to_string(v(2)) + " " +
                  std::to_string(v(3)) + ")";
      if (candidate.size() > 20 || !rebuilds(candidate, g)) continue;
      text = padded(candidate, 20);
      found = true;
      break;
    }
    if (!found) {
      set_error(symm_error, symm_error_message, " Hall symbol does not describe the group: ", trim_right(text));
      return;
    }
  }

  int row = find_spgr_hall_exact(std::string_view(text).substr(0, 16));
  if (row == 0) row = row_of_operators(g);
  // A leading blank unless the symbol begins with "-", as long as the symbol
  // still fits the 16 characters of hall_symbol ("P 32 2c (0 0 -1)" does not).
  if (text[0] != '-' && len_trim(text) < 16) text = padded(" " + text, 20);
  g.hall_symbol = text;
  if (row > 0) {
    const spgr_info_row& r = spgr_table_row(row);
    g.number = r.number;
    g.hm_symbol = r.hm.view();
    get_laue_str(r.laue_code, g.laue_class);
    get_pointgroup_str(r.pg_code, g.point_group);
    g.table_setting = r.setting_note;
    for (int c = 0; c < 3; ++c) {
      g.asym_unit[0][static_cast<std::size_t>(c)] = static_cast<float>(r.asu[static_cast<std::size_t>(c)]) / 24.0f;
      g.asym_unit[1][static_cast<std::size_t>(c)] = static_cast<float>(r.asu[static_cast<std::size_t>(c + 3)]) / 24.0f;
    }
  }
  if (out != nullptr) *out = text;
}
