// crystallographic_symmetry: special Wyckoff positions, expanded from their
// representative texts over a group, and their report.
#include <algorithm>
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

bool listed(std::span<const text<40>> positions, int count, const std::string& t) {
  for (int k = 0; k < count; ++k)
    if (positions[static_cast<std::size_t>(k)] == t) return true;
  return false;
}

}  // namespace

void wyckoff_orbit(const space_group& g, std::string_view representative, int& count, std::span<text<40>> positions) {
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

  mat3f m0f;
  for (int e = 0; e < 9; ++e) m0f.a[static_cast<std::size_t>(e)] = static_cast<float>(m0.a[static_cast<std::size_t>(e)]);
  const int nl = std::max(g.num_lattice, 1);
  const int last = std::min(g.multiplicity / nl, max_sym_ops);
  for (int j = 2; j <= last; ++j) {
    const sym_oper& op = g.ops[static_cast<std::size_t>(j - 1)];
    mat3f r;
    for (int e = 0; e < 9; ++e) r.a[static_cast<std::size_t>(e)] = static_cast<float>(op.rotation.a[static_cast<std::size_t>(e)]);
    const mat3f m = r * m0f;
    vec3f t = applyso(op, t0);
    for (int i = 1; i <= 3; ++i) t(i) = reduce_into_cell(t(i));
    const std::string text = position_text(m, t);
    if (listed(positions, count, text)) continue;
    bool seen = false;
    for (int l = 2; l <= std::min(nl, max_lattice_vectors) && !seen; ++l) {
      vec3f tl = g.lattice_vectors[static_cast<std::size_t>(l - 1)] + t;
      for (int i = 1; i <= 3; ++i) tl(i) = reduce_into_cell(tl(i));
      seen = listed(positions, count, position_text(m, tl));
    }
    if (seen) continue;
    if (count >= static_cast<int>(positions.size())) return;  // the orbit fills the array
    positions[static_cast<std::size_t>(count)] = text;
    ++count;
  }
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
