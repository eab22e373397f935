// crystallographic_symmetry: special Wyckoff positions, expanded from their
// representative texts over a group, and their report.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"  // ffmt
#include "base/units.h"           // unit_write
#include "numerics/math_gen.h"    // sort_i
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"  // get_fraction_2dig

namespace {

float reduce_into_cell(float u) {
  const float v = u + 10.0f;
  return v - std::trunc(v);
}

std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> f;
  std::string cur;
  for (char c : s) {
    if (c == ',') {
      f.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  f.push_back(cur);
  return f;
}

// The text of a point family (rows of m: coefficients, t: constants) as the
// operator writer gives it, except that a constant that one-digit fractions
// cannot express (1/12, 5/12 in the sixfold screw groups) is written with two
// digits, so that every text reads back.
std::string position_text(const mat3f& m, const vec3f& t) {
  const std::string text = get_symsymbr(m, t);
  if (text.find('*') == std::string::npos) return text;
  vec3f no_constants{};
  std::vector<std::string> fields = split_commas(get_symsymbr(m, no_constants));
  std::vector<std::string> written = split_commas(text);
  if (fields.size() != 3 || written.size() != 3) return text;
  for (int i = 0; i < 3; ++i) {
    if (written[static_cast<std::size_t>(i)].find('*') == std::string::npos) continue;
    std::string c = get_fraction_2dig(t(i + 1));
    std::string constant;
    for (char ch : c)
      if (ch != ' ') constant += ch;
    const bool no_variable = std::fabs(m(i + 1, 1)) + std::fabs(m(i + 1, 2)) + std::fabs(m(i + 1, 3)) <= 0.0006f;
    if (no_variable) {
      if (!constant.empty() && constant[0] == '+') constant.erase(0, 1);
      written[static_cast<std::size_t>(i)] = constant;
    } else {
      written[static_cast<std::size_t>(i)] = fields[static_cast<std::size_t>(i)] + constant;
    }
  }
  return written[0] + "," + written[1] + "," + written[2];
}

// A point family as one number: the coefficients (whole numbers, as those of
// the representative and of the rotation are, each within -8..7) in four bits
// each, and the constants in 240ths of the cell edge (every fraction of a
// position, 1/8, 1/6 or 1/12, is a whole number of 240ths) in eight bits each.
// Two images are the same position when their keys are equal.
using family_key = std::uint64_t;

int nearest(float v) { return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f); }
int in_240ths(float u) { return nearest(240.0f * u); }
int reduced_240(int v) {
  v %= 240;
  return v < 0 ? v + 240 : v;
}

family_key key_of(const mat3i& m, const vec3i& t) {
  family_key k = 0;
  for (int v : m.a) k = (k << 4) | static_cast<family_key>((v + 8) & 15);
  for (int i = 1; i <= 3; ++i) k = (k << 8) | static_cast<family_key>(reduced_240(t(i)));
  return k;
}

bool listed(const std::vector<family_key>& keys, family_key k) {
  return std::find(keys.begin(), keys.end(), k) != keys.end();
}

}  // namespace

namespace {

// table_text: the representative is a text of the Wyckoff table (written as
// an image would be, as the table's generator checks) and the positions are
// blank already (a record just reset).
void orbit_of(const space_group& g, std::string_view representative, int& count, std::span<text<40>> positions,
              bool table_text) {
  if (!table_text)
    for (text<40>& p : positions) p.clear();
  count = 0;
  if (len_trim(representative) == 0 || positions.empty()) return;
  count = 1;
  positions[0] = trim_both(representative);

  // A representative with constant coordinates is no operator; the failure of
  // its reading is not the caller's, so the caller's error state is kept.
  const bool saved_error = symm_error;
  const text<150> saved_message = symm_error_message;
  mat3i m0;
  vec3f t0;
  read_xsym(representative, 1, m0, t0);
  symm_error = saved_error;
  symm_error_message = saved_message;
  // A constant no position can have (1e8, nan) is refused: in 240ths of the
  // cell edge it is no int.
  for (int i = 1; i <= 3; ++i)
    if (!(std::fabs(t0(i)) <= 1000.0f)) {
      count = 0;
      positions[0].clear();
      set_error(symm_error, symm_error_message, " The position ", trim_both(representative).substr(0, 40),
                " has a constant outside -1000 to 1000");
      return;
    }

  // The images are compared as numbers (translations in 240ths), which is
  // comparing their texts without writing them: the texts are written only
  // for the positions kept.
  vec3i t0_240;
  for (int i = 1; i <= 3; ++i) t0_240(i) = in_240ths(t0(i));
  const int nl = std::max(g.num_lattice, 1);
  const int nlat = std::min(nl, max_lattice_vectors);
  std::array<vec3i, max_lattice_vectors> lattice_240{};
  for (int l = 2; l <= nlat; ++l)
    for (int i = 1; i <= 3; ++i) lattice_240[static_cast<std::size_t>(l - 1)](i) = in_240ths(g.lattice_vectors[static_cast<std::size_t>(l - 1)](i));
  thread_local std::vector<family_key> keys;
  keys.clear();
  // The representative stands for its numbers only when it is written as an
  // image would be; otherwise ("0, 0, 0") an image equal to it in numbers is
  // another text, and listed.
  {
    mat3f m0f;
    for (int e = 0; e < 9; ++e) m0f.a[static_cast<std::size_t>(e)] = static_cast<float>(m0.a[static_cast<std::size_t>(e)]);
    vec3f r0 = t0;
    for (int i = 1; i <= 3; ++i) r0(i) = reduce_into_cell(r0(i));
    if (table_text || positions[0] == text<40>(position_text(m0f, r0))) keys.push_back(key_of(m0, t0_240));
  }
  const int last = std::min(g.multiplicity / nl, max_sym_ops);
  for (int j = 2; j <= last; ++j) {
    const sym_oper& op = g.ops[static_cast<std::size_t>(j - 1)];
    const mat3i m = op.rotation * m0;
    vec3i t;
    for (int i = 1; i <= 3; ++i) {
      int v = in_240ths(op.translation(i));
      for (int k = 1; k <= 3; ++k) v += op.rotation(i, k) * t0_240(k);
      t(i) = v;
    }
    const family_key key = key_of(m, t);
    if (listed(keys, key)) continue;
    bool seen = false;
    for (int l = 2; l <= nlat && !seen; ++l) seen = listed(keys, key_of(m, t + lattice_240[static_cast<std::size_t>(l - 1)]));
    if (seen) continue;
    if (count >= static_cast<int>(positions.size())) return;  // the orbit fills the array
    mat3f mf;
    for (int e = 0; e < 9; ++e) mf.a[static_cast<std::size_t>(e)] = static_cast<float>(m.a[static_cast<std::size_t>(e)]);
    vec3f tf = applyso(op, t0);
    for (int i = 1; i <= 3; ++i) tf(i) = reduce_into_cell(tf(i));
    positions[static_cast<std::size_t>(count)] = position_text(mf, tf);
    keys.push_back(key);
    ++count;
  }
}

}  // namespace

void wyckoff_orbit(const space_group& g, std::string_view representative, int& count, std::span<text<40>> positions) {
  orbit_of(g, representative, count, positions, false);
}

void symmetry_detail::wyckoff_orbit_of_table_text(const space_group& g, std::string_view representative, int& count,
                                                  std::span<text<40>> positions) {
  orbit_of(g, representative, count, positions, true);
}

void write_wyckoff(const wyckoff_list& list, std::string_view symbol, int unit, bool sort) {
  const int n = std::clamp(list.num_orbits, 0, max_wyckoff_orbits);
  if (n == 0) return;
  std::vector<int> index(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) index[static_cast<std::size_t>(i)] = i + 1;
  if (sort) {
    std::vector<int> keys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = list.orbits[static_cast<std::size_t>(i)].num_positions;
    sort_i(vec_view<const int>(keys.data(), n), n, vec_view<int>(index.data(), n));
  }
  auto line = [&](const std::string& s) {
    // Trailing blanks of the report lines are not written.
    std::string t = s;
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    unit_write(unit, t + "\n");
  };
  line("");
  line(ffmt("(a,a)", " => Special Wyckoff Positions for ", trim_right(symbol)));
  line("");
  line("    Multp     Site        Representative Coordinates (centring translations excluded)");
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  const text<40> blank;
  for (int i = n; i >= 1; --i) {
    const wyckoff_site& w = list.orbits[static_cast<std::size_t>(index[static_cast<std::size_t>(i - 1)] - 1)];
    const int np = std::clamp(w.num_positions, 0, max_orbit_positions);
    const int lines = (np + 2) / 3;
    for (int l = 0; l < lines; ++l) {
      auto pos = [&](int k) { return k < np ? w.positions[static_cast<std::size_t>(k)] : blank; };
      if (l == 0) {
        line(ffmt("(4x,i3,t15,a12,t30,a,t50,a,t70,a)", w.multiplicity,
                  std::string(1, letters[static_cast<std::size_t>(i - 1)]), pos(0), pos(1), pos(2)));
      } else {
        line(ffmt("(t30,a,t50,a,t70,a)", pos(3 * l), pos(3 * l + 1), pos(3 * l + 2)));
      }
    }
    line("");
  }
}
