// crystallographic_symmetry: the reduced operator set of a Hall symbol.
//
// Hall's explicit-generator notation (S. R. Hall, Acta Cryst. A37 (1981) 517;
// International Tables for Crystallography Vol. B, section 1.4): a lattice
// symbol with an optional leading "-" for a centre at the origin, up to four
// rotation generators with their axis and translation symbols, an optional
// centre suffix "-1t" and an optional origin shift "(a b c)" in twelfths.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"  // u_case

using symmetry_detail::op12;

namespace {

constexpr int axis_a = 1, axis_b = 2, axis_c = 3, axis_face1 = 4, axis_face2 = 5, axis_body = 6;

mat3i rows(std::array<int, 9> r) { return mat3i::from_rows(r); }

vec3i translation_letter(char c) {
  switch (c) {
    case 'A': return {{6, 0, 0}};
    case 'B': return {{0, 6, 0}};
    case 'C': return {{0, 0, 6}};
    case 'N': return {{6, 6, 6}};
    case 'U': return {{3, 0, 0}};
    case 'V': return {{0, 3, 0}};
    case 'W': return {{0, 0, 3}};
    case 'D': return {{3, 3, 3}};
    default: return {{0, 0, 0}};
  }
}

bool is_translation_letter(char c) { return std::string_view("ABCNUVWD").find(c) != std::string_view::npos; }

// Rotation of order n (1, 2, 3, 4, 6) about axis; false for the combinations
// that Hall's notation does not define.
bool hall_rotation(int order, int axis, int first_axis, mat3i& r) {
  switch (order) {
    case 1:
      if (axis > axis_c) return false;
      r = mat3i::identity();
      return true;
    case 2:
      if (axis == axis_a) r = rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
      else if (axis == axis_b) r = rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
      else if (axis == axis_c) r = rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
      else if (axis == axis_body) return false;
      else if (first_axis == axis_a) r = axis == axis_face1 ? rows({-1, 0, 0, 0, 0, -1, 0, -1, 0}) : rows({-1, 0, 0, 0, 0, 1, 0, 1, 0});
      else if (first_axis == axis_b) r = axis == axis_face1 ? rows({0, 0, -1, 0, -1, 0, -1, 0, 0}) : rows({0, 0, 1, 0, -1, 0, 1, 0, 0});
      else if (first_axis == axis_c) r = axis == axis_face1 ? rows({0, -1, 0, -1, 0, 0, 0, 0, -1}) : rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
      else if (first_axis == axis_body && axis == axis_face1) r = rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
      else return false;
      return true;
    case 3:
      if (axis == axis_a) r = rows({1, 0, 0, 0, 0, -1, 0, 1, -1});
      else if (axis == axis_b) r = rows({-1, 0, 1, 0, 1, 0, -1, 0, 0});
      else if (axis == axis_c) r = rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
      else if (axis == axis_body) r = rows({0, 0, 1, 1, 0, 0, 0, 1, 0});
      else return false;
      return true;
    case 4:
      if (axis == axis_a) r = rows({1, 0, 0, 0, 0, -1, 0, 1, 0});
      else if (axis == axis_b) r = rows({0, 0, 1, 0, 1, 0, -1, 0, 0});
      else if (axis == axis_c) r = rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
      else return false;
      return true;
    case 6:
      if (axis == axis_a) r = rows({1, 0, 0, 0, 1, -1, 0, 1, 0});
      else if (axis == axis_b) r = rows({0, 0, 1, 0, 1, 0, -1, 0, 1});
      else if (axis == axis_c) r = rows({1, -1, 0, 1, 0, 0, 0, 0, 1});
      else return false;
      return true;
    default: return false;
  }
}

// Hall's default axes: the first generator along c; the second along a, or
// along the first face diagonal for a twofold after a three- or sixfold; the
// third along a, or along the body diagonal for a threefold; the fourth along a.
int default_axis(int index, int order, int first_order) {
  if (index == 1) return axis_c;
  if (index == 2) return (order == 2 && (first_order == 3 || first_order == 6)) ? axis_face1 : axis_a;
  if (index == 3) return order == 3 ? axis_body : axis_a;
  return axis_a;
}

std::vector<std::string> split_blanks(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Components of an origin shift "a b c" (twelfths, signed integers separated by
// blanks or commas); false when a component is no integer.
bool read_shift(std::string_view inside, vec3i& v) {
  v = vec3i{};
  std::string t(inside);
  for (char& c : t)
    if (c == ',') c = ' ';
  const std::vector<std::string> parts = split_blanks(t);
  if (parts.empty()) return false;
  for (std::size_t k = 0; k < parts.size() && k < 3; ++k) {
    const std::string& p = parts[k];
    std::size_t i = 0;
    int sign = 1;
    if (p[0] == '-' || p[0] == '+') {
      sign = p[0] == '-' ? -1 : 1;
      i = 1;
    }
    if (i >= p.size() || p.size() - i > 3) return false;
    int value = 0;
    for (; i < p.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
      value = 10 * value + (p[i] - '0');
    }
    v(static_cast<int>(k) + 1) = sign * value;
  }
  return true;
}

mat3i negated(mat3i m) {
  for (int& e : m.a) e = -e;
  return m;
}

// Whether the reduced set (its first n entries, with their images by the
// centre when the set leaves the inversion out) and the lattice of the module
// (latsym) form a space group holding every generator: the closure compares
// translations by the patterns of the lattice letter, which let through
// generators that do not fit the lattice ("C 2 2 2a", "F 2 2 2a", or "R 3 2"
// with the twofold axes of P 3 1 2). Exact: a translation belongs to the
// lattice only as one of its vectors.
bool names_a_group(const std::vector<op12>& table, int n, int centric_code, const vec3f& centre,
                   const std::vector<op12>& generators) {
  std::vector<vec3i> lattice = symmetry_detail::current_lattice_twelfths();
  lattice.push_back(vec3i{});
  auto in_lattice = [&](const vec3i& t) {
    vec3i r;
    for (int i = 1; i <= 3; ++i) r(i) = symmetry_detail::reduce_twelfths(t(i));
    for (const vec3i& v : lattice)
      if (v == r) return true;
    return false;
  };
  const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(n), table.size());
  std::vector<op12> all(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(listed));
  // The centre (-1, tau) applied after each operator: (-R, tau - t).
  op12 centre_op;
  centre_op.r = negated(mat3i::identity());
  for (int i = 1; i <= 3; ++i)
    centre_op.t(i) = symmetry_detail::reduce_twelfths(static_cast<int>(std::lround(centre(i) * 24.0f)));
  const vec3i& tau = centre_op.t;
  const bool inversion_listed =
      std::any_of(all.begin(), all.end(), [&](const op12& o) { return o.r == centre_op.r; });
  if (centric_code != 1 && !inversion_listed) {
    const std::size_t m = all.size();
    for (std::size_t k = 0; k < m; ++k) {
      op12 o;
      o.r = negated(all[k].r);
      for (int i = 1; i <= 3; ++i) o.t(i) = symmetry_detail::reduce_twelfths(tau(i) - all[k].t(i));
      all.push_back(o);
    }
  }
  // Entries by their rotation, sorted for the lookups of the products.
  auto code = [](const mat3i& r) {
    std::uint64_t h = 0;
    for (int v : r.a) h = h * 64u + static_cast<std::uint64_t>(v + 32);
    return h;
  };
  std::vector<std::pair<std::uint64_t, std::size_t>> index;
  for (std::size_t a = 0; a < all.size(); ++a) index.emplace_back(code(all[a].r), a);
  std::sort(index.begin(), index.end());
  for (std::size_t a = 1; a < index.size(); ++a)
    if (all[index[a].second].r == all[index[a - 1].second].r) return false;  // two operators of one rotation
  auto member = [&](const op12& p) {
    const auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(code(p.r), std::size_t{0}));
    if (it == index.end() || it->first != code(p.r) || !(all[it->second].r == p.r)) return false;
    return in_lattice(p.t - all[it->second].t);
  };
  for (const op12& e : all)
    for (const vec3i& v : lattice)
      if (!in_lattice(e.r * v)) return false;
  // The set holds the identity and every entry is a product of the
  // generators (and the centre): closed under multiplication by them, it is
  // the group they generate.
  for (const op12& x : all)
    for (const op12& g : generators)
      if (!member(symmetry_detail::op12_product(x, g))) return false;
  if (centric_code != 1)
    for (const op12& x : all)
      if (!member(symmetry_detail::op12_product(x, centre_op))) return false;
  return true;
}

}  // namespace

void get_so_from_hall(int& crystal_system, int& centric_code, int& lattice_type, int& num_ops,
                      std::span<mat3i> rotations, std::span<vec3f> translations, text<2>& lattice_symbol,
                      vec3f& inversion_centre, int& num_gen, std::string_view symbol) {
  crystal_system = 0;
  centric_code = 1;
  lattice_type = 0;
  num_ops = 0;
  for (mat3i& r : rotations) r = mat3i{};
  for (vec3f& t : translations) t = vec3f{};
  lattice_symbol.clear();
  inversion_centre = vec3f{};
  num_gen = 1;
  init_err_symm();

  const std::string work = std::string(trim_both(u_case(symbol)));
  std::string_view rest = work;
  bool leading_minus = false;
  if (!rest.empty() && rest[0] == '-') {
    leading_minus = true;
    centric_code = 2;
    rest.remove_prefix(1);
  }
  // The origin shift stands in parentheses after the generators.
  std::string_view shift_text;
  bool has_shift = false;
  if (const std::size_t open = rest.find('('); open != std::string_view::npos) {
    has_shift = true;
    std::size_t close = rest.find(')', open);
    shift_text = rest.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    rest = rest.substr(0, open);
  }
  std::vector<std::string> tokens = split_blanks(rest);

  static constexpr std::string_view letters = "PABCIRF";
  if (tokens.empty() || tokens[0].size() != 1 || letters.find(tokens[0][0]) == std::string_view::npos) {
    set_error(symm_error, symm_error_message, " IBRAVL is Equal Zero");
    return;
  }
  lattice_type = static_cast<int>(letters.find(tokens[0][0])) + 1;
  const char lattice_letter = tokens[0][0];
  tokens.erase(tokens.begin());

  // Centre suffix "-1t": a centre at t/2. It is taken out of the generator
  // list, except as the only token ("P -1"), where it is the group's one
  // generator of order 1.
  if (!leading_minus && !tokens.empty() && tokens.back().size() >= 2 && tokens.back().compare(0, 2, "-1") == 0) {
    vec3i sum{};
    for (std::size_t k = 2; k < tokens.back().size(); ++k) sum = sum + translation_letter(tokens.back()[k]);
    for (int i = 1; i <= 3; ++i) sum(i) %= 12;
    // A centring translation away from the origin leaves the centre there
    // ("B 2ab 2c -1ac").
    symmetry_detail::reduce_by_centring(sum, lattice_type);
    const bool at_origin = sum == vec3i{};
    if (at_origin) {
      centric_code = 2;
    } else {
      centric_code = 0;
      for (int i = 1; i <= 3; ++i) inversion_centre(i) = symmetry_detail::fraction_of_twelfths(sum(i)) * 0.5f;
    }
    if (!(at_origin && tokens.size() == 1)) tokens.pop_back();
  }
  if (tokens.size() > 4) {
    set_error(symm_error, symm_error_message, " Too many generators in Hall symbol: ", trim_right(work));
    return;
  }

  std::vector<op12> gens;
  std::vector<int> orders;
  int first_axis = 0, first_order = 0;
  for (std::size_t g = 0; g < tokens.size(); ++g) {
    const std::string& tok = tokens[g];
    std::size_t k = 0;
    int sign = 1;
    if (tok[k] == '-') {
      sign = -1;
      ++k;
    }
    int order = 0;
    if (k < tok.size()) {
      const char o = tok[k];
      if (o == '1' || o == '2' || o == '3' || o == '4' || o == '6') order = o - '0';
    }
    if (order == 0) {
      set_error(symm_error, symm_error_message, " Wrong rotation order in Hall symbol: ", trim_right(work));
      return;
    }
    ++k;
    const int index = static_cast<int>(g) + 1;
    int axis = 0;
    vec3i acc{};
    for (; k < tok.size(); ++k) {
      const char c = tok[k];
      if (c == 'X') axis = axis_a;
      else if (c == 'Y') axis = axis_b;
      else if (c == 'Z') axis = axis_c;
      else if (c == '\'') axis = axis_face1;
      else if (c == '"') axis = axis_face2;
      else if (c == '*') axis = axis_body;
      else if (is_translation_letter(c)) acc = acc + translation_letter(c);
      else if (c >= '1' && c <= '5') {
        if (order <= 2) {
          set_error(symm_error, symm_error_message, " Screw subscript on a one- or twofold axis in Hall symbol: ",
                    trim_right(work));
          return;
        }
        const int d = c - '0';
        const int screw = order == 6 ? 2 * d : 12 * d / order;
        const int a = axis != 0 ? axis : default_axis(index, order, first_order);
        acc = vec3i{};
        if (a <= axis_c) acc(a) = screw;
      }
      // Any other character is ignored.
    }
    if (axis == 0) axis = default_axis(index, order, first_order);
    if (index == 1) {
      first_axis = axis;
      first_order = order;
    }
    op12 op;
    if (!hall_rotation(order, axis, first_axis, op.r)) {
      set_error(symm_error, symm_error_message, " Wrong axis in Hall symbol: ", trim_right(work));
      return;
    }
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) op.r(i, j) *= sign;
    op.t = acc;
    gens.push_back(op);
    orders.push_back(order);
  }
  num_gen = static_cast<int>(gens.size());

  if (has_shift) {
    vec3i v;
    if (!read_shift(shift_text, v)) {
      set_error(symm_error, symm_error_message, " Wrong origin shift in Hall symbol: ", trim_right(work));
      return;
    }
    // Generators in the shifted origin: V G V^-1 with V = [I | v].
    for (op12& g : gens) {
      const vec3i rv = g.r * v;
      g.t = g.t + v - rv;
    }
    if (leading_minus) {
      // The centre moves with the origin: (-1, 2v), at v.
      vec3i tau;
      for (int i = 1; i <= 3; ++i) tau(i) = symmetry_detail::reduce_twelfths(2 * v(i));
      if (!(tau == vec3i{})) {
        centric_code = 0;
        for (int i = 1; i <= 3; ++i) inversion_centre(i) = symmetry_detail::fraction_of_twelfths(tau(i)) * 0.5f;
      }
    }
  }

  std::vector<op12> table;
  table.push_back(op12{mat3i::identity(), vec3i{}});
  const bool lone_identity = gens.size() == 1 && orders[0] == 1;
  if (!lone_identity) {
    const std::vector<vec3i> none;
    for (op12 g : gens) {
      for (int i = 1; i <= 3; ++i) g.t(i) = symmetry_detail::reduce_twelfths(g.t(i));
      bool listed = false;
      for (const op12& e : table) listed = listed || symmetry_detail::op12_equivalent(e, g, lattice_type, none);
      if (!listed) table.push_back(g);
    }
  }
  if (!symmetry_detail::close_by_products(table, lattice_type)) return;

  // A symbol whose generators imply the inversion (as "P 2 -2z") gives a
  // centric group: its reduced set holds one member of each {g, -1.g} pair.
  int count = static_cast<int>(table.size());
  const int half = symmetry_detail::split_by_inversion(table, lattice_type);
  if (half > 0) {
    count = half;
    if (centric_code == 1) {
      const op12& inv = table[static_cast<std::size_t>(half)];  // partner of the identity
      if (inv.t == vec3i{}) {
        centric_code = 2;
      } else {
        centric_code = 0;
        for (int i = 1; i <= 3; ++i) inversion_centre(i) = symmetry_detail::fraction_of_twelfths(inv.t(i)) * 0.5f;
      }
    }
  }

  latsym(std::string(1, lattice_letter));
  if (!names_a_group(table, half > 0 ? static_cast<int>(table.size()) : count, centric_code, inversion_centre, gens)) {
    set_error(symm_error, symm_error_message, " The Hall symbol does not describe a space group: ", trim_right(work));
    return;
  }

  const std::size_t cap = std::min(rotations.size(), translations.size());
  const int stored = std::min<int>(static_cast<int>(table.size()), static_cast<int>(cap));
  for (int e = 0; e < stored; ++e) {
    rotations[static_cast<std::size_t>(e)] = table[static_cast<std::size_t>(e)].r;
    for (int i = 1; i <= 3; ++i)
      translations[static_cast<std::size_t>(e)](i) =
          symmetry_detail::fraction_of_twelfths(table[static_cast<std::size_t>(e)].t(i));
  }
  num_ops = std::min(count, stored);
  text<1> family;
  get_crystal_system_r_op(num_ops, rotations.first(static_cast<std::size_t>(num_ops)), crystal_system, family);
  lattice_symbol = std::string(1, family[0]) + lattice_letter;
}
