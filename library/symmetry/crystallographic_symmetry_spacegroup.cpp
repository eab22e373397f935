// crystallographic_symmetry: the space-group constructor and the
// multiplication table of a group.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "numerics/math_gen.h"  // modulo_lat
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"  // the space-group, generator and Wyckoff tables
#include "text/string_utilities.h"     // u_case, getnum

namespace {

// Rows of the table that the Hermann-Mauguin rules put in another origin or
// setting: P N M 21, P 21 N M, P M 21 N, B B M B, C 4 2 21, C -4 B 2, F -4 D 2.
constexpr int hall_built_rows[] = {211, 213, 215, 375, 429, 457, 463};

// Generators (inversion and centring excluded) of a standard group by number.
int generators_of_number(int n) {
  if (n <= 2) return 0;
  if (n <= 15) return 1;
  if (n <= 74) return 2;
  if (n <= 88) return 1;
  if (n <= 142) return 2;
  if (n <= 148) return 1;
  if (n <= 167) return 2;
  if (n <= 176) return 1;
  if (n <= 194) return 2;
  return 3;
}

std::string left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

// The first row whose symbol is the first 12 characters of the working
// symbol (left-adjusted and upper-cased already). The table was just filled
// from the built-in rows, so their sorted index answers.
int row_by_hm(const text<20>& work) {
  const std::string_view key = work.view().substr(0, 12);
  if (trim_right(key).empty()) return 0;
  return find_spgr_hm(key);
}

// A symbol outside the table that only the Hermann-Mauguin reading can mean:
// one with an origin or axes choice ("R 3 2:H", "P N N N:2"; no Hall symbol
// holds a colon), one with a plane after an axis ("P 4/m 21/m 2/m"; nor a
// slash) or with a "1" among its fields ("C 1 1 2"; Hall's notation
// has no use for a generator of order 1 beside others, and would take the
// last "2" along a).
bool hermann_mauguin_form(std::string_view work) {
  if (work.find(':') != std::string_view::npos || work.find('/') != std::string_view::npos) return true;
  std::size_t i = 0;
  int field = 0;
  while (i < work.size()) {
    while (i < work.size() && work[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < work.size() && work[i] != ' ') ++i;
    if (i == start) break;
    if (field++ > 0 && work.substr(start, i - start) == "1") return true;
  }
  return false;
}

// The first row whose Hall symbol, upper-cased, is the working symbol.
int row_by_hall(const text<20>& work) { return find_spgr_hall(work.view()); }

// The row of a number for a build from the tabulated generators, which are
// those of origin choice 2 where a group has two origins: an origin-choice-1
// row is passed over for the next row of the same number.
int row_for_generators(int number) {
  int row = find_spgr_number(number);
  while (row > 0 && row < spgr_info_rows_count && spgr_table_row(row).setting_note == "1" &&
         spgr_table_row(row + 1).number == number)
    ++row;
  return row;
}

// A number in free format at the start of the text ("14", " 14,3"); false
// when the first word is not an integer.
bool read_free_integer(std::string_view s, int& n) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  const std::size_t digits = j;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
  if (j == digits || j - digits > 6) return false;
  if (j < s.size() && s[j] != ' ' && s[j] != ',') return false;
  n = std::stoi(std::string(s.substr(i, j - i)));
  return true;
}

// A symbol without blanks or underscores, upper-cased ("P21/C", "P63/MMC",
// "FD-3M:1"): the form in which compact symbols are compared with the table.
std::string compact_of(std::string_view s) {
  std::string c;
  for (const char ch : s)
    if (ch != ' ' && ch != '_' && ch != '\t') c += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return c;
}

// The first row whose symbol, written compactly, is the compact text; 0 when none.
int row_by_compact(std::string_view compact) {
  if (compact.empty()) return 0;
  for (int i = 1; i <= spgr_info_rows_count; ++i)
    if (compact_of(spgr_table_row(i).hm.view()) == compact) return i;
  return 0;
}

// The row a Hermann-Mauguin symbol names, as written with the table's blanks
// or compactly; 0 when none.
int row_of_hm_text(std::string_view s) {
  const int row = find_spgr_hm(s);
  if (row > 0 && compact_of(spgr_table_row(row).hm.view()) == compact_of(s)) return row;
  return row_by_compact(compact_of(s));
}

// A Hermann-Mauguin symbol as the table writes it: a setting suffix joined to
// its symbol whatever the blanks ("F d -3 m :1" is "F D -3 M:1"), ":2" and
// ":H" the table's rows without a suffix ("P n n n :2" is "P N N N"), a
// compact symbol given the blanks of its row ("P21/c" is "P 21/C", "Fd-3m:1"
// "F D -3 M:1"). Any other text (a Hall symbol, a number, a symbol outside
// the table) comes back as given, trimmed, with the blanks around a colon
// taken out.
// The symbol with its e glide (the double glide of International Tables
// since 2002: "C m c e", "Cmce", "A e a 2", "C c c e :1") written with the
// glide letter of the older name of the same group ("C m c a", "A b a 2",
// "C c c a:1"): of the two axes in the plane, the one whose symbol the table
// lists first. Any other symbol comes back unchanged.
std::string without_e_glide(std::string_view symbol) {
  std::string s(trim_both(symbol));
  const std::size_t colon = s.find(':');
  const std::string suffix = colon == std::string::npos ? std::string() : s.substr(colon);
  std::string base(trim_both(std::string_view(s).substr(0, colon == std::string::npos ? s.size() : colon)));
  if (base.size() < 4 || std::string_view("ABCabc").find(base[0]) == std::string_view::npos) return s;
  // The three fields after the lattice letter: words, or in a compact symbol
  // an axis ("2", "21", "2/m", "21/e") or a plane letter each.
  std::vector<std::pair<std::size_t, std::size_t>> fields;  // where each field's plane letter stands, its length
  std::size_t i = 1;
  const bool blanks = base.find(' ') != std::string::npos;
  while (i < base.size()) {
    while (i < base.size() && base[i] == ' ') ++i;
    if (i >= base.size()) break;
    const std::size_t start = i;
    if (blanks) {
      while (i < base.size() && base[i] != ' ') ++i;
    } else if (base[i] >= '0' && base[i] <= '9') {
      while (i < base.size() && base[i] >= '0' && base[i] <= '9') ++i;
      if (i + 1 < base.size() && base[i] == '/') i += 2;
    } else {
      ++i;
    }
    fields.emplace_back(start, i - start);
  }
  if (fields.size() != 3) return s;
  for (std::size_t k = 0; k < 3; ++k) {
    const auto [at, length] = fields[k];
    const std::size_t e = at + length - 1;
    if (base[e] != 'e' && base[e] != 'E') continue;
    if (length > 1 && base[e - 1] != '/') return s;
    // The glide lies in the plane normal to axis k: a glide along either
    // of its two axes.
    // Where the table lists both (B m c m and B m a m, two origins of one
    // symbol B m e m), the setting it lists first, as International Tables
    // order them (abc, ba-c, cab, -cba, bca, a-cb).
    static constexpr char axes[3][2] = {{'b', 'c'}, {'a', 'c'}, {'a', 'b'}};
    std::string first, best;
    int best_row = 0;
    for (const char letter : axes[k]) {
      std::string t = base;
      t[e] = base[e] == 'E' ? static_cast<char>(std::toupper(letter)) : letter;
      if (first.empty()) first = t;
      int row = row_of_hm_text(t + suffix);
      if (row <= 0) row = row_of_hm_text(t);
      if (row > 0 && (best_row == 0 || row < best_row)) {
        best_row = row;
        best = t;
      }
    }
    return (best_row > 0 ? best : first) + suffix;
  }
  return s;
}

// A screw axis written with its subscript in brackets, as some programs
// write it ("P2(1)/c", "P 4(2)/n b c"), written as the tables write it
// ("P21/c"). A bracket of anything else (a Hall symbol's change of basis)
// stays.
std::string without_subscript_brackets(std::string_view symbol) {
  std::string s(symbol);
  for (std::size_t i = 1; i + 2 < s.size(); ++i)
    if (s[i] == '(' && s[i + 2] == ')' && s[i - 1] >= '2' && s[i - 1] <= '6' && s[i + 1] >= '1' &&
        s[i + 1] < s[i - 1]) {
      s.erase(i + 2, 1);
      s.erase(i, 1);
    }
  return s;
}

// The fields after the lattice letter of a Hermann-Mauguin symbol: its words,
// or in a compact symbol ("F41/d-32/m", "P4/m2/m2/m", "P-312/m") an axis
// ("4", "41", "-3", "2/m", "21/c") or a plane letter each. False when the
// text is no symbol of that shape.
bool hm_fields(std::string_view base, char& letter, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t i = 0;
  while (i < base.size() && base[i] == ' ') ++i;
  if (i >= base.size() || std::string_view("PABCFIRpabcfir").find(base[i]) == std::string_view::npos) return false;
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
  ++i;
  const bool blanks = base.find(' ', i) != std::string_view::npos;
  if (blanks) {
    if (i < base.size() && base[i] != ' ') return false;
    while (i < base.size()) {
      while (i < base.size() && base[i] == ' ') ++i;
      const std::size_t start = i;
      while (i < base.size() && base[i] != ' ') ++i;
      if (i > start) fields.emplace_back(base.substr(start, i - start));
    }
  } else {
    auto digit = [&](std::size_t k) { return k < base.size() && base[k] >= '1' && base[k] <= '6'; };
    while (i < base.size()) {
      const std::size_t start = i;
      if (base[i] == '-') {
        if (!digit(i + 1)) return false;
        i += 2;
      } else if (digit(i)) {
        ++i;
        // A screw: a second digit below the first ("21", "42", "63"); a
        // threefold axis is never written before a plane, so in "32/m" the
        // 2 begins the next field.
        if (digit(i) && base[i] < base[i - 1] && !(base[i - 1] == '3' && i + 1 < base.size() && base[i + 1] == '/')) ++i;
        if (i + 1 < base.size() && base[i] == '/') i += 2;
      } else if (std::isalpha(static_cast<unsigned char>(base[i]))) {
        ++i;
      } else {
        return false;
      }
      fields.emplace_back(base.substr(start, i - start));
    }
  }
  return !fields.empty() && fields.size() <= 3;
}

// The full Hermann-Mauguin symbol of a group, spaced or compact, with or
// without its setting suffix ("C 2/m 2/c 21/a", "P 4/m 2/m 2/m",
// "I 41/a 2/m 2/d", "P -3 1 2/m", "R -3 2/m :R", "P 63/m 2/m 2/c",
// "F 41/d -3 2/m :1", "P 2/m -3", "F41/d-32/m"), as its short symbol
// ("C m c a", "P 4/m m m", "I 41/a m d", "P -3 1 m", "R -3 m :R",
// "P 63/m m c", "F d -3 m :1", "P m -3", "F d -3 m"): the axes written
// before the planes of the symmetry directions are taken out, those of the
// first direction only where the short symbol takes them out too (an
// orthorhombic symbol, the first field of a cubic one; "P 4/m", "P 63/m"
// and "P 21/c" keep theirs). A symbol the table knows as it is written (the
// full monoclinic symbols "P 1 21/c 1") and one whose short form names no
// row of the table come back unchanged. The axes taken out, with the field
// each stood in (0 to 2), go to *axes when given.
std::string short_of_full(std::string_view symbol, std::vector<std::pair<int, std::string>>* axes = nullptr) {
  if (axes) axes->clear();
  const std::string s(trim_both(symbol));
  const std::size_t colon = s.find(':');
  const std::string base(trim_both(std::string_view(s).substr(0, colon == std::string::npos ? s.size() : colon)));
  const std::string suffix = colon == std::string::npos ? std::string() : " " + s.substr(colon);
  if (base.find('/') == std::string::npos || row_of_hm_text(base) > 0) return s;
  char letter = 0;
  std::vector<std::string> fields;
  if (!hm_fields(base, letter, fields)) return s;
  // The unique axis of a monoclinic symbol ("C 1 1 2/m") is its only field.
  if (std::count(fields.begin(), fields.end(), "1") >= 2) return s;
  const bool cubic = fields.size() >= 2 && (fields[1] == "3" || fields[1] == "-3");
  auto axis_and_plane = [](const std::string& f, bool twofold_only) {
    const std::size_t slash = f.find('/');
    if (slash == std::string::npos || slash + 2 != f.size() || slash == 0 || slash > 2) return false;
    if (std::string_view("abcdmneABCDMNE").find(f.back()) == std::string_view::npos) return false;
    const std::string axis = f.substr(0, slash);
    if (twofold_only) return axis == "2" || axis == "21";
    return axis == "2" || axis == "21" || axis == "4" || axis == "41" || axis == "42" || axis == "43";
  };
  // An orthorhombic symbol writes twofold axes and planes only; some of its
  // planes may stand with their axes and some without ("F 21/d d d").
  const bool orthorhombic = fields.size() == 3 && std::all_of(fields.begin(), fields.end(), [&](const std::string& f) {
                              return axis_and_plane(f, true) || f == "2" || f == "21" ||
                                     (f.size() == 1 && std::isalpha(static_cast<unsigned char>(f[0])));
                            });
  std::string out(1, letter);
  std::vector<std::pair<int, std::string>> taken;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    std::string f = fields[k];
    if ((k > 0 || orthorhombic || cubic) && axis_and_plane(f, k > 0 && !cubic)) {
      taken.emplace_back(static_cast<int>(k), f.substr(0, f.find('/')));
      f = f.substr(f.find('/') + 1);
    }
    out += ' ';
    out += f;
  }
  if (taken.empty()) return s;
  // The older cubic short symbols without the bar ("P m 3 m") are rows too.
  const std::string e_free = without_e_glide(out);
  if (row_of_hm_text(e_free) <= 0) return s;
  if (axes) *axes = std::move(taken);
  return out + suffix;
}

// True when the group holds every axis that a full symbol writes before its
// planes ("21" in "P 4/m 21/m 2/m" along a, "41" in "F 41/d -3 2/m" along
// a): an operator of that rotation whose screw part, the mean of its
// translation over the rotation's powers, is the axis's (a translation of
// the lattice along the axis apart). Parallel axes of one direction may be
// of two kinds (the twofold and 21 axes along [110] of a P cell), so every
// lattice shift of an operator counts. Symbols on rhombohedral axes are not
// checked.
bool written_axes_hold(const std::vector<std::pair<int, std::string>>& axes, const space_group& g, bool rhombohedral) {
  if (axes.empty() || rhombohedral || g.number < 16) return true;
  const int n = g.number;
  const int system = n <= 74 ? 0 : n <= 142 ? 1 : n <= 194 ? 2 : 3;  // orthorhombic, tetragonal, hexagonal, cubic
  struct direction {
    std::array<int, 9> rotation;
    vec3f axis;
  };
  const direction a2{{1, 0, 0, 0, -1, 0, 0, 0, -1}, vec3f{{1, 0, 0}}};
  const direction b2{{-1, 0, 0, 0, 1, 0, 0, 0, -1}, vec3f{{0, 1, 0}}};
  const direction c2{{-1, 0, 0, 0, -1, 0, 0, 0, 1}, vec3f{{0, 0, 1}}};
  const direction ab2{{0, 1, 0, 1, 0, 0, 0, 0, -1}, vec3f{{1, 1, 0}}};
  const direction hex_a2{{1, -1, 0, 0, -1, 0, 0, 0, -1}, vec3f{{1, 0, 0}}};
  const direction hex_ab2{{0, -1, 0, -1, 0, 0, 0, 0, -1}, vec3f{{1, -1, 0}}};
  const direction a4{{1, 0, 0, 0, 0, -1, 0, 1, 0}, vec3f{{1, 0, 0}}};
  for (const auto& [field, written] : axes) {
    const int order = written[0] - '0';
    const int screw = written.size() > 1 ? written[1] - '0' : 0;
    const direction* d = nullptr;
    if (system == 0) d = field == 0 ? &a2 : field == 1 ? &b2 : &c2;
    else if (system == 1) d = field == 1 ? &a2 : &ab2;
    else if (system == 2) d = field == 1 ? &hex_a2 : &hex_ab2;
    else d = field == 0 ? (order == 4 ? &a4 : &a2) : &ab2;
    const mat3i r = mat3i::from_rows(d->rotation);
    const float want = static_cast<float>(screw) / static_cast<float>(order);
    const float norm = d->axis[0] * d->axis[0] + d->axis[1] * d->axis[1] + d->axis[2] * d->axis[2];
    bool found = false;
    for (int k = 0; k < std::min(g.multiplicity, max_sym_ops) && !found; ++k) {
      const sym_oper& op = g.ops[static_cast<std::size_t>(k)];
      if (!(op.rotation == r)) continue;
      for (int shift = 0; shift < 27 && !found; ++shift) {
        vec3f cur{{op.translation[0] + static_cast<float>(shift % 3 - 1),
                   op.translation[1] + static_cast<float>(shift / 3 % 3 - 1),
                   op.translation[2] + static_cast<float>(shift / 9 - 1)}};
        vec3f total{};
        for (int p = 0; p < order; ++p) {
          for (int i = 0; i < 3; ++i) total[i] += cur[i];
          vec3f next{};
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) next[i] += static_cast<float>(r(i + 1, j + 1)) * cur[j];
          cur = next;
        }
        const float along = (total[0] * d->axis[0] + total[1] * d->axis[1] + total[2] * d->axis[2]) /
                            (static_cast<float>(order) * norm);
        const float off = along - want - std::round(along - want);
        found = std::fabs(off) < 1.0e-3f;
      }
    }
    if (!found) return false;
  }
  return true;
}

// One field of a Hermann-Mauguin symbol read for what it puts along its
// direction: an axis of order 1 to 6, rotoinversion when barred (a screw's
// subscript kept apart), and a plane normal to the direction. False for a
// field of no such shape ("4/4", "2/", "mm", "32" with a subscript not below
// its order).
struct hm_field {
  int order = 0;  // 0: no axis written
  int screw = 0;
  bool bar = false, plane = false;
  char glide = 0;  // the plane's letter, upper-cased
};

bool read_hm_field(std::string_view f, hm_field& out) {
  out = hm_field{};
  std::size_t i = 0;
  auto plane_letter = [](char c) { return std::string_view("abcdemnABCDEMN").find(c) != std::string_view::npos; };
  if (i < f.size() && f[i] == '-') {
    out.bar = true;
    ++i;
  }
  if (i < f.size() && f[i] >= '1' && f[i] <= '6' && f[i] != '5') {
    out.order = f[i++] - '0';
    if (i < f.size() && f[i] >= '1' && f[i] <= '5') {
      if (out.bar || f[i] - '0' >= out.order) return false;
      out.screw = f[i++] - '0';
    }
    if (i < f.size() && f[i] == '/') {
      if (out.bar || out.order == 1 || out.order == 3 || i + 2 != f.size() || !plane_letter(f[i + 1])) return false;
      out.plane = true;
      out.glide = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i + 1])));
      return true;
    }
    return i == f.size();
  }
  if (out.bar) return false;
  out.plane = i + 1 == f.size() && plane_letter(f[i]);
  if (out.plane) out.glide = static_cast<char>(std::toupper(static_cast<unsigned char>(f[i])));
  return out.plane;
}

// The rotations (proper and improper) a field puts along a direction: the
// axis of its order about the direction's n-fold rotation `turn` (whose
// powers give the lower orders), rotoinversion for a bar, the mirror.
void add_field_rotations(const hm_field& f, const mat3i& twofold, const mat3i& turn, int turn_order,
                         std::vector<mat3i>& gens) {
  auto neg = [](mat3i m) {
    for (int& e : m.a) e = -e;
    return m;
  };
  if (f.order >= 2) {
    mat3i r = f.order == 2 ? twofold : mat3i::identity();
    if (f.order != 2)
      for (int k = 0; k < turn_order / f.order; ++k) r = r * turn;
    gens.push_back(f.bar ? neg(r) : r);
  } else if (f.order == 1 && f.bar) {
    gens.push_back(neg(mat3i::identity()));
  }
  if (f.plane) gens.push_back(neg(twofold));
}

// The rotation parts of the point group that a Hermann-Mauguin symbol states:
// each field read along the symmetry direction its place has in the crystal
// system the fields show (monoclinic by the field that is not 1; tetragonal
// c, a, a-b, the last two swapped in the C and F cells on axes a-b, a+b;
// trigonal and hexagonal c, a, a-b; cubic a, a+b+c, a-b), closed under
// products. False when the fields fit no crystal system ("P 1 1 1",
// "P 2/m 2/m", "P 6/m -3 2/m", "P 4/n 4/n 4/n" among them), or a glide
// runs along the normal of its own plane ("P 2/c 2/c 2/c": a c glide
// normal to c; the first cubic field and the principal axis stand for the
// plane normal to c), or in a monoclinic or orthorhombic symbol a glide is
// written that the cell's centring makes a mirror.
bool stated_point_group(std::string_view symbol, std::vector<mat3i>& group) {
  group.clear();
  const std::size_t colon = symbol.find(':');
  const std::string base(trim_both(symbol.substr(0, colon == std::string_view::npos ? symbol.size() : colon)));
  char letter = 0;
  std::vector<std::string> texts;
  if (!hm_fields(base, letter, texts)) return false;
  std::vector<hm_field> f(texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (!read_hm_field(texts[k], f[k])) return false;
  auto one = [](const hm_field& x) { return x.order == 1 && !x.bar && !x.plane; };
  auto twofold_kind = [](const hm_field& x) { return !x.bar && (x.order == 2 || (x.order == 0 && x.plane)); };
  auto order_of = [](const hm_field& x) { return x.order; };
  // A glide along a vector normal to its plane: "A" normal to a, "A" or "B"
  // normal to a-b.
  auto across = [](const hm_field& x, std::string_view letters) {
    return x.glide != 0 && letters.find(x.glide) != std::string_view::npos;
  };
  const mat3i id = mat3i::identity();
  const mat3i a2 = mat3i::from_rows({1, 0, 0, 0, -1, 0, 0, 0, -1}), b2 = mat3i::from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}),
              c2 = mat3i::from_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
  const mat3i ab2 = mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1}), a_b2 = mat3i::from_rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
  // A glide that a centring of the cell makes a mirror ("I n n n", "A n n n":
  // the plane's symbol is m); d glides are not checked.
  auto centred_mirror = [letter](const hm_field& x, std::size_t normal) {
    if (x.glide == 0 || x.glide == 'M' || x.glide == 'D' || x.glide == 'E') return false;
    std::array<int, 3> glide{};  // in halves
    for (std::size_t i = 0; i < 3; ++i)
      if (i != normal && (x.glide == 'N' || x.glide == "ABC"[i])) glide[i] = 1;
    static constexpr std::array<std::array<int, 3>, 3> abc = {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}};
    std::vector<std::array<int, 3>> centring;
    if (letter == 'A' || letter == 'B' || letter == 'C') centring.push_back(abc[static_cast<std::size_t>(letter - 'A')]);
    if (letter == 'I') centring.push_back({1, 1, 1});
    if (letter == 'F') centring.assign(abc.begin(), abc.end());
    for (const auto& l : centring) {
      bool mirror = true;
      for (std::size_t i = 0; i < 3; ++i)
        if (i != normal && (glide[i] + l[i]) % 2 != 0) mirror = false;
      if (mirror) return true;
    }
    return false;
  };
  std::vector<mat3i> gens;
  const std::size_t n = f.size();
  const bool cubic = n >= 2 && order_of(f[1]) == 3 && !f[1].plane;
  const int principal = order_of(f[0]);
  if (cubic) {
    // a: 2, 4 or a plane; a+b+c: 3 or -3; a-b: 2 or a plane.
    if (!(twofold_kind(f[0]) || principal == 4) || f[1].screw != 0) return false;
    if (n == 3 && !twofold_kind(f[2])) return false;
    if (across(f[0], "C") || (n == 3 && across(f[2], "AB"))) return false;
    add_field_rotations(f[0], a2, mat3i::from_rows({1, 0, 0, 0, 0, -1, 0, 1, 0}), 4, gens);
    add_field_rotations(f[1], id, mat3i::from_rows({0, 0, 1, 1, 0, 0, 0, 1, 0}), 3, gens);
    if (n == 3) add_field_rotations(f[2], a_b2, id, 1, gens);
  } else if (principal == 4 || principal == 3 || principal == 6) {
    const bool tetragonal = principal == 4;
    if (n == 2 && (tetragonal || principal == 6)) return false;
    const mat3i turn = tetragonal ? mat3i::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1})
                                  : mat3i::from_rows({1, -1, 0, 1, 0, 0, 0, 0, 1});
    add_field_rotations(f[0], c2, turn, tetragonal ? 4 : 6, gens);
    // A field of order 1 stands only beside a threefold principal axis
    // ("P 3 1 2", "P -3 m 1"); the others are twofold axes or planes.
    for (std::size_t k = 1; k < n; ++k)
      if (!(twofold_kind(f[k]) || (principal == 3 && one(f[k])))) return false;
    if (principal == 3 && n == 3 && one(f[1]) && one(f[2])) return false;
    const bool swapped = tetragonal && (letter == 'C' || letter == 'F');
    if (across(f[0], "C") || (!swapped && n >= 2 && across(f[1], tetragonal ? "A" : "AB")) ||
        (!swapped && n == 3 && across(f[2], "AB")))
      return false;
    const mat3i first = tetragonal ? (swapped ? ab2 : a2) : mat3i::from_rows({1, -1, 0, 0, -1, 0, 0, 0, -1});
    const mat3i second = tetragonal ? (swapped ? a2 : a_b2) : a_b2;
    if (n >= 2) add_field_rotations(f[1], first, id, 1, gens);
    if (n == 3) add_field_rotations(f[2], second, id, 1, gens);
  } else if (n == 1) {
    // "P 1", "P -1"; any other single field is monoclinic, unique axis b.
    if (!(one(f[0]) || (f[0].order == 1 && f[0].bar) || twofold_kind(f[0])) || across(f[0], "B")) return false;
    add_field_rotations(f[0], b2, id, 1, gens);
  } else if (n == 3) {
    const int ones = static_cast<int>(std::count_if(f.begin(), f.end(), one));
    if (ones == 1 || ones == 3) return false;
    const mat3i axes[3] = {a2, b2, c2};
    for (std::size_t k = 0; k < 3; ++k) {
      if (one(f[k])) continue;
      if (!twofold_kind(f[k]) || across(f[k], std::string_view("ABC").substr(k, 1)) || centred_mirror(f[k], k))
        return false;
      add_field_rotations(f[k], axes[k], id, 1, gens);
    }
  } else {
    return false;
  }
  group.push_back(id);
  for (std::size_t i = 0; i < group.size(); ++i)
    for (const mat3i& g : gens) {
      const mat3i p = group[i] * g;
      if (std::find(group.begin(), group.end(), p) == group.end()) group.push_back(p);
      if (group.size() > 48) return false;
    }
  return true;
}

// True when the rotation parts of the group's operators are those of the
// point group its Hermann-Mauguin symbol states.
bool builds_stated_point_group(std::string_view symbol, const space_group& g) {
  std::vector<mat3i> stated;
  if (!stated_point_group(symbol, stated)) return false;
  std::vector<mat3i> built;
  for (int k = 0; k < std::min(g.multiplicity, max_sym_ops); ++k) {
    const mat3i& r = g.ops[static_cast<std::size_t>(k)].rotation;
    if (std::find(built.begin(), built.end(), r) == built.end()) built.push_back(r);
  }
  if (built.size() != stated.size()) return false;
  for (const mat3i& r : built)
    if (std::find(stated.begin(), stated.end(), r) == stated.end()) return false;
  return true;
}

// What one field of a Hermann-Mauguin symbol writes, looked for in a built
// group: the symmetry direction of the field (a lattice vector), the basis of
// the lattice vectors in the plane normal to it (for the glide letters n and
// d), and the group's operators in the cell with its centring vectors.
struct field_direction {
  vec3i d, u, v;
};

struct element_search {
  const space_group& g;
  bool rhombohedral = false;

  int count() const { return std::min(g.multiplicity, max_sym_ops); }

  static int det(const mat3i& m) {
    return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
           m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  }
  static bool near_integer(double x) { return std::fabs(x - std::round(x)) < 1.0e-3; }
  static vec3d real(const vec3i& a) { return vec3d{{double(a[0]), double(a[1]), double(a[2])}}; }
  static vec3d times(const mat3i& m, const vec3d& x) {
    vec3d r{};
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * x(1) + m(i, 2) * x(2) + m(i, 3) * x(3);
    return r;
  }
  static bool integral(const vec3d& x) { return near_integer(x[0]) && near_integer(x[1]) && near_integer(x[2]); }

  // The order of a proper rotation p about d (p d = d), rotating the right way
  // round d where `sense` asks it (a 41 axis is not a 43 one); 0 when p is
  // no rotation about d.
  static int order_about(const mat3i& p, const vec3i& d, bool sense) {
    if (p == mat3i::identity() || !(p * d == d)) return 0;
    int order = 1;
    for (mat3i q = p; !(q == mat3i::identity()); q = q * p)
      if (++order > 6) return 0;
    if (sense && order > 2) {
      // det[e, p e, d] > 0 for a cell axis e off the axis: anticlockwise seen
      // from the tip of d.
      for (int k = 0; k < 3; ++k) {
        vec3i e{};
        e[static_cast<std::size_t>(k)] = 1;
        const vec3i pe = p * e;
        mat3i m = mat3i::from_rows({e[0], pe[0], d[0], e[1], pe[1], d[1], e[2], pe[2], d[2]});
        if (const int s = det(m); s != 0) return s > 0 ? order : 0;
      }
    }
    return order;
  }

  // The shortest lattice vector along d, the centring vectors counted.
  vec3d period(const vec3i& d) const {
    for (int j = 1; j < 12; ++j) {
      const vec3d w = (double(j) / 12.0) * real(d);
      for (int k = 0; k < std::max(g.num_lattice, 1); ++k) {
        const vec3f& l = g.lattice_vectors[static_cast<std::size_t>(k)];
        if (integral(w - vec3d{{double(l[0]), double(l[1]), double(l[2])}})) return w;
      }
    }
    return real(d);
  }

  // An axis of the given order along d, proper (its screw part, the mean of
  // its translation over its powers, `screw`/order of the period along d, a
  // lattice vector along d apart) or barred (a rotoinversion, which has a
  // fixed point). Every shift of an operator by a cell vector counts: the
  // twofold axes along [110] of a P cell lie beside 21 axes.
  bool axis(const vec3i& d, int order, int screw, bool bar) const {
    const vec3d want = (double(screw) / double(order)) * period(d);
    for (int k = 0; k < count(); ++k) {
      const sym_oper& op = g.ops[static_cast<std::size_t>(k)];
      const int s = det(op.rotation);
      if ((s < 0) != bar) continue;
      mat3i p = op.rotation;
      if (bar)
        for (int& e : p.a) e = -e;
      if (order == 1) {
        if (bar && p == mat3i::identity()) return true;  // -1: the inversion
        continue;
      }
      if (order_about(p, d, !bar) != order) continue;
      if (bar) return true;
      for (int shift = 0; shift < order * order * order; ++shift) {
        vec3d x{{op.translation[0] + double(shift % order), op.translation[1] + double(shift / order % order),
                 op.translation[2] + double(shift / (order * order))}};
        vec3d mean{};
        for (int q = 0; q < order; ++q) {
          mean = mean + x;
          x = times(p, x);
        }
        if (integral((1.0 / double(order)) * mean - want)) return true;
      }
    }
    return false;
  }

  // A reflection across the plane normal to d whose glide (the mean of its
  // translation over its two powers) is one of `glides`, a cell vector
  // apart; with no glides given, any plane normal to d.
  bool plane(const vec3i& d, const std::vector<vec3d>& glides, bool any) const {
    for (int k = 0; k < count(); ++k) {
      const sym_oper& op = g.ops[static_cast<std::size_t>(k)];
      if (det(op.rotation) > 0) continue;
      mat3i p = op.rotation;
      for (int& e : p.a) e = -e;
      if (order_about(p, d, false) != 2) continue;
      if (any) return true;
      for (int shift = 0; shift < 8; ++shift) {
        const vec3d x{{op.translation[0] + double(shift & 1), op.translation[1] + double(shift >> 1 & 1),
                       op.translation[2] + double(shift >> 2)}};
        const vec3d glide = 0.5 * (x + times(op.rotation, x));
        for (const vec3d& w : glides)
          if (integral(glide - w)) return true;
      }
    }
    return false;
  }

  // The glide a plane letter writes in the plane normal to f.d: m none; a, b,
  // c half a cell axis in that plane (on rhombohedral axes c is half the
  // threefold axis [111]); n half the diagonal u + v of the plane's lattice;
  // d a quarter of a diagonal; e two axial glides of the plane at once.
  bool plane_letter(const field_direction& f, char letter) const {
    const vec3i normal{{f.u[1] * f.v[2] - f.u[2] * f.v[1], f.u[2] * f.v[0] - f.u[0] * f.v[2],
                        f.u[0] * f.v[1] - f.u[1] * f.v[0]}};
    auto axial = [&](int k) {
      vec3d w{};
      w[static_cast<std::size_t>(k)] = 0.5;
      return normal[static_cast<std::size_t>(k)] == 0 && plane(f.d, {w}, false);
    };
    switch (letter) {
      case 'M': return plane(f.d, {vec3d{}}, false);
      case 'A': return axial(0);
      case 'B': return axial(1);
      case 'C':
        if (rhombohedral) return plane(f.d, {vec3d{{0.5, 0.5, 0.5}}}, false);
        return axial(2);
      case 'N': return plane(f.d, {0.5 * (real(f.u) + real(f.v))}, false);
      case 'D':
        return plane(f.d,
                     {0.25 * (real(f.u) + real(f.v)), 0.25 * (real(f.u) - real(f.v)), 0.25 * (real(f.v) - real(f.u)),
                      -0.25 * (real(f.u) + real(f.v))},
                     false);
      case 'E': return (axial(0) ? 1 : 0) + (axial(1) ? 1 : 0) + (axial(2) ? 1 : 0) >= 2;
      default: return false;
    }
  }
};

std::string direction_text(const vec3i& d) {
  std::string s = "[";
  for (const int c : {d[0], d[1], d[2]}) s += c < 0 ? "-" + std::to_string(-c) : std::to_string(c);
  return s + "]";
}

// Whether every axis and every plane a Hermann-Mauguin text writes is an
// element of the group built from it, along (axes) or normal to (planes) the
// symmetry direction of its field: c, a, a-b in the tetragonal, trigonal and
// hexagonal systems (on rhombohedral axes [111], [1-10], [1-21]); c (for the
// three cell axes: "P a -3" glides along a across c), a+b+c, a-b in the cubic
// one; a, b, c in the orthorhombic and monoclinic ones (the short monoclinic
// symbol along b). An axis written alone states that no
// plane stands normal to it (a plane is never left out of a symbol, short or
// full): "P 4 3 2/m" names no group. A text of no symbol's shape is left to
// the other checks. On failure *what says which element is missing.
bool written_elements_hold(std::string_view text, const space_group& g, std::string* what) {
  std::string s;
  for (const char c : text)
    if (c != '_') s += c;
  const std::size_t colon = s.find(':');
  const std::string base(trim_both(std::string_view(s).substr(0, colon == std::string::npos ? s.size() : colon)));
  char letter = 0;
  std::vector<std::string> texts;
  if (!hm_fields(base, letter, texts)) return true;
  std::vector<hm_field> f(texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k)
    if (!read_hm_field(texts[k], f[k])) return true;
  element_search search{g, g.table_setting.view().starts_with("R")};
  const vec3i x{{1, 0, 0}}, y{{0, 1, 0}}, z{{0, 0, 1}};
  const field_direction along_a{x, y, z}, along_b{y, z, x}, along_c{z, x, y};
  const field_direction diagonal{vec3i{{1, -1, 0}}, vec3i{{1, 1, 0}}, z};
  std::vector<field_direction> dirs;
  const std::size_t n = f.size();
  const int principal = f[0].order;
  if (n >= 2 && f[1].order == 3 && !f[1].plane) {
    dirs = {along_c, {vec3i{{1, 1, 1}}, vec3i{{1, -1, 0}}, vec3i{{0, 1, -1}}}, diagonal};
  } else if (principal == 4) {
    dirs = {along_c, along_a, diagonal};
  } else if ((principal == 3 || principal == 6) && search.rhombohedral) {
    dirs = {{vec3i{{1, 1, 1}}, vec3i{{1, -1, 0}}, vec3i{{0, 1, -1}}}, diagonal,
            {vec3i{{1, -2, 1}}, vec3i{{1, 0, -1}}, vec3i{{1, 1, 1}}}};
  } else if (principal == 3 || principal == 6) {
    dirs = {along_c, {x, vec3i{{1, 2, 0}}, z}, diagonal};
  } else if (n == 1) {
    dirs = {along_b};
  } else if (n == 3) {
    dirs = {along_a, along_b, along_c};
  } else {
    if (what) *what = "its fields fit no crystal system";
    return false;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const hm_field& h = f[k];
    const field_direction& dir = dirs[k];
    const std::string where = direction_text(dir.d);
    if ((h.order >= 2 || h.bar) && !search.axis(dir.d, h.order, h.screw, h.bar)) {
      if (what) *what = "no " + std::string(texts[k].substr(0, texts[k].find('/'))) + " axis along " + where;
      return false;
    }
    if (h.plane && !search.plane_letter(dir, h.glide)) {
      if (what) *what = std::string("no ") + static_cast<char>(std::tolower(static_cast<unsigned char>(h.glide))) +
                        " plane normal to " + where;
      return false;
    }
    if (h.order >= 2 && !h.bar && !h.plane && search.plane(dir.d, {}, true)) {
      if (what) *what = "a plane normal to " + where + " that the symbol does not write";
      return false;
    }
  }
  return true;
}

// The row that stood in the table under another name: "B A M B", a symbol
// of no group, is B b m b; files written with the old name read as before.
std::string renamed_row(std::string_view symbol) {
  std::string s(symbol);
  const std::size_t colon = s.find(':');
  if (compact_of(std::string_view(s).substr(0, colon == std::string::npos ? s.size() : colon)) == "BAMB")
    return "B B M B" + (colon == std::string::npos ? std::string() : s.substr(colon));
  return s;
}

std::string table_form_of_symbol(std::string_view symbol) {
  std::string s = without_e_glide(short_of_full(renamed_row(without_subscript_brackets(symbol))));
  if (s.empty()) return s;
  const std::size_t colon = s.find(':');
  if (colon == std::string::npos) {
    // Written as the table writes it, or a Hall symbol: unchanged.
    if (find_spgr_hm(s) > 0 || find_spgr_hall(s) > 0) return s;
    // Blanks between the fields, or only after the lattice letter with the
    // fields written compactly ("R 32", "P 4mm", "P 6322": R 3 2, P 4 m m,
    // P 63 2 2, as the compact "R32" is; never a Hall symbol of a smaller
    // group). Blanks inside the fields would join them ("P 42 2" is no
    // P 4 2 2).
    const std::size_t blank = s.find(' ');
    if (blank != std::string::npos && (blank != 1 || s.find(' ', s.find_first_not_of(' ', blank)) != std::string::npos))
      return s;
    const int row = row_by_compact(compact_of(s));
    return row > 0 ? std::string(spgr_table_row(row).hm.trimmed()) : s;
  }
  // A setting suffix, with or without blanks around its colon.
  const std::string base(trim_both(std::string_view(s).substr(0, colon)));
  const std::string suffix = u_case(std::string(trim_both(std::string_view(s).substr(colon + 1))));
  const int with = row_of_hm_text(base + ":" + suffix);
  if (with > 0) return std::string(spgr_table_row(with).hm.trimmed());
  // Another choice of the row the symbol names: the row of the same number
  // whose setting note is the named row's with the suffix for its first
  // character ("P N N N" and ":1" give "P N N N:1", "C C C B" and ":1"
  // "C C C B:1", "F D 3" and ":1" "F D -3:1", "R 3" and ":R" "R 3:R"); ":2"
  // and ":H" are the table's rows without a suffix. An origin choice given
  // to a group of one origin ("P 21/c :1") names that group.
  const int row = row_of_hm_text(base);
  // The row's own setting note as a suffix ("P 1 21/c 1 :b1", "P b n m :cab").
  if (row > 0 && suffix == u_case(std::string(spgr_table_row(row).setting_note.trimmed())))
    return std::string(spgr_table_row(row).hm.trimmed());
  if (row > 0 && suffix.size() == 1) {
    const spgr_info_row& named = spgr_table_row(row);
    const std::string note(named.setting_note.trimmed());
    const bool choices = !note.empty() && std::string_view("12HR").find(note[0]) != std::string_view::npos;
    if (choices) {
      const bool same_kind = (note[0] == '1' || note[0] == '2') == (suffix[0] == '1' || suffix[0] == '2');
      const std::string want = suffix + note.substr(1);
      for (int i = 1; same_kind && i <= spgr_info_rows_count; ++i) {
        const spgr_info_row& r = spgr_table_row(i);
        if (r.number == named.number && r.setting_note.trimmed() == want) return std::string(r.hm.trimmed());
      }
    } else if (suffix == "1" || suffix == "2") {
      return std::string(named.hm.trimmed());
    }
  }
  // Not in the table: the colon joined to the symbol, as the interpreters read it.
  return base + ":" + std::string(trim_both(std::string_view(s).substr(colon + 1)));
}

void fill_from_row(space_group& g, int row) {
  const spgr_info_row& r = spgr_table_row(row);
  g.number = r.number;
  g.hm_symbol = r.hm;
  g.hall_symbol = r.hall;
  get_laue_str(r.laue_code, g.laue_class);
  get_pointgroup_str(r.pg_code, g.point_group);
  g.table_setting = r.setting_note;
  for (int i = 0; i < 3; ++i) {
    g.asym_unit[0][static_cast<std::size_t>(i)] = static_cast<float>(r.asu[static_cast<std::size_t>(i)]) / 24.0f;
    g.asym_unit[1][static_cast<std::size_t>(i)] = static_cast<float>(r.asu[static_cast<std::size_t>(i + 3)]) / 24.0f;
  }
}

// Writes the reset values into every field. The Wyckoff list, 50 of the 68 KB
// of the record, is cleared as far as it was filled: the positions of an orbit
// are filled from the first one on, so they are blank after the first blank.
void reset_record(space_group& g) {
  static const space_group blank{};
  g.number = blank.number;
  g.hm_symbol = blank.hm_symbol;
  g.hall_symbol = blank.hall_symbol;
  g.crystal_system = blank.crystal_system;
  g.laue_class = blank.laue_class;
  g.point_group = blank.point_group;
  g.table_setting = blank.table_setting;
  g.setting_text = blank.setting_text;
  g.hexagonal = blank.hexagonal;
  g.lattice_letter = blank.lattice_letter;
  g.lattice_symbol = blank.lattice_symbol;
  g.num_lattice = blank.num_lattice;
  g.lattice_vectors = blank.lattice_vectors;
  g.bravais_text = blank.bravais_text;
  g.centre_text = blank.centre_text;
  g.centric_code = blank.centric_code;
  g.inversion_centre = blank.inversion_centre;
  g.num_ops = blank.num_ops;
  g.multiplicity = blank.multiplicity;
  g.num_gen = blank.num_gen;
  g.ops = blank.ops;
  g.op_texts = blank.op_texts;
  g.asym_unit = blank.asym_unit;
  g.wyckoff.num_orbits = 0;
  const text<40> no_text;
  for (wyckoff_site& w : g.wyckoff.orbits) {
    w.multiplicity = 0;
    w.site_label = text<6>();
    w.num_positions = 0;
    w.representative = no_text;
    for (text<40>& p : w.positions) {
      if (p.blank()) break;
      p = no_text;
    }
  }
}

// What every interpreter gives back.
struct interpretation {
  int crystal_system = 0, centric_code = 1, lattice_type = 0, num_ops = 0, num_gen = 0;
  text<2> lattice_symbol;
  vec3f centre{};
  std::array<mat3i, max_reduced_ops> rotations{};
  std::array<vec3f, max_reduced_ops> translations{};
};

void fill_common(space_group& g, const interpretation& it) {
  g.crystal_system = (it.crystal_system >= 1 && it.crystal_system <= 7)
                         ? crystal_system_list[static_cast<std::size_t>(it.crystal_system - 1)]
                         : text<12>("unknown");
  g.lattice_letter = current_lattice_letter;
  g.lattice_symbol = it.lattice_symbol;
  g.num_lattice = current_num_lattice;
  g.lattice_vectors = current_lattice_vectors;
  g.bravais_text = bravais_text_of(it.lattice_type);
  switch (it.centric_code) {
    case 0: g.centre_text = "Centric (-1 not at origin)"; break;
    case 1: g.centre_text = "Acentric"; break;
    case 2: g.centre_text = "Centric (-1 at origin)"; break;
    default: break;
  }
  g.centric_code = it.centric_code;
  g.inversion_centre = it.centre;
  g.num_ops = it.num_ops;
}

// Reads generator texts 1..count into the reduced-set arrays; the first text
// that does not read fails the build with its message.
bool read_generators(std::span<const std::string_view> texts, int count, interpretation& it) {
  for (int k = 0; k < count; ++k) {
    const std::string_view t = k < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(k)] : std::string_view();
    read_xsym(t, 1, it.rotations[static_cast<std::size_t>(k)], it.translations[static_cast<std::size_t>(k)]);
    if (symm_error) return false;
  }
  return true;
}

void run_hall(interpretation& it, std::string_view symbol) {
  get_so_from_hall(it.crystal_system, it.centric_code, it.lattice_type, it.num_ops, it.rotations, it.translations,
                   it.lattice_symbol, it.centre, it.num_gen, symbol);
}

void run_gener(interpretation& it, int count) {
  text<1> letter;
  it.num_ops = count;
  get_so_from_gener(it.crystal_system, it.centric_code, it.lattice_type, it.num_ops, it.rotations, it.translations,
                    it.lattice_symbol, it.centre, it.num_gen, letter);
}

}  // namespace

void set_spacegroup_views(std::string_view symbol, space_group& g, const std::span<const std::string_view>* generators,
                          const int* count, std::optional<std::string_view> mode_text, bool force_hall) {
  init_err_symm();
  reset_record(g);
  // A setting suffix written with blanks ("F d -3 m :1", "R -3 m :R") or a
  // compact symbol ("P21/c", "Fm-3m", "P6_3/mmc") names the table's row.
  const std::string table_symbol = table_form_of_symbol(symbol);
  // A full symbol ("P 4/m 2/m 2/m") is read as its short one; the axes it
  // writes before its planes must then be the group's.
  std::vector<std::pair<int, std::string>> written_axes;
  const std::string given(trim_both(symbol));
  if (generators == nullptr && !(mode_text.has_value() && u_case(left_adjusted(*mode_text)).substr(0, 3) == "HAL")) {
    short_of_full(renamed_row(without_subscript_brackets(symbol)), &written_axes);
    symbol = table_symbol;
  }
  // The tables are made available to the callers; the build itself reads the
  // built-in rows, so refilling 150 KB of rows at every build (to undo a
  // caller's change to a row) is not needed.
  if (Spgr_Info.empty()) set_spgr_info();
  if (Wyckoff_Info.empty()) set_wyckoff_info();

  text<20> work(u_case(left_adjusted(symbol)));
  std::string mode;
  int row = -1;
  bool read_as_hm = false;  // the text was read as a Hermann-Mauguin symbol

  if (mode_text.has_value()) {
    mode = u_case(left_adjusted(*mode_text)).substr(0, 3);
    if (mode == "HMS") {
      row = row_by_hm(work);
    } else if (mode == "ITC") {
      int n = 0;
      if (read_free_integer(work.view().substr(0, 12), n)) row = row_for_generators(n);
      else row = row_by_hm(work);
    } else if (mode == "HAL") {
      row = row_by_hall(work);
    }
    read_as_hm = mode == "HMS" || (mode == "ITC" && row > 0 && row_by_hm(work) == row);
    if (row == 0) row = -1;
  } else {
    std::array<float, 10> reals{};
    std::array<int, 10> ints{};
    int n = 0;
    getnum(work.view(), reals, ints, n);
    if (n == 1) {
      const int number = ints[0];
      if (number < 1 || number > 230) {
        set_error(symm_error, symm_error_message, " Number of Space Group out of limits");
        return;
      }
      row = find_spgr_number(number);
      mode = "HAL";
      work = spgr_table_row(row).hall;
    } else {
      row = row_by_hm(work);
      if (row > 0) {
        read_as_hm = true;
        mode = "HMS";
        if (force_hall) {
          mode = "HAL";
          work = spgr_table_row(row).hall;
        }
        if (mode == "HMS" && std::find(std::begin(hall_built_rows), std::end(hall_built_rows), row) != std::end(hall_built_rows)) {
          mode = "HAL";
          work = spgr_table_row(row).hall;
        }
      } else {
        row = row_by_hall(work);
        if (row > 0) mode = "HAL";
        else if (generators != nullptr) mode = "GEN";
        else mode = hermann_mauguin_form(work.view()) ? "HMS" : "HAL";
        read_as_hm = mode == "HMS";
        if (row == 0) row = -1;
      }
    }
  }

  interpretation it;
  auto with_generators = [&](const char* message) {
    if (generators == nullptr || count == nullptr) {
      set_error(symm_error, symm_error_message, message);
      return false;
    }
    if (*count > max_reduced_ops || *count < 0) {
      set_error(symm_error, symm_error_message, " Number of generators out of limits (0 to 48)");
      return false;
    }
    return read_generators(*generators, *count, it);
  };

  if (mode == "FIX") {
    if (!with_generators(" Generators should be provided if FIX option is Used")) return;
    it.num_ops = *count;
    text<1> letter;
    get_so_from_fix(it.crystal_system, it.centric_code, it.lattice_type, it.num_ops, it.rotations, it.translations,
                    it.lattice_symbol, it.centre, letter);
    if (symm_error) return;
    g.num_gen = std::max(*count - 1, 0);
    g.setting_text = "Non-Conventional (user-given operators)";
  } else if (mode == "GEN") {
    if (!with_generators(" Generators should be provided in GEN calling Set_SpaceGroup")) return;
    run_gener(it, *count);
    if (symm_error) return;
    g.num_gen = std::max(it.num_gen, 0);
    g.setting_text = "Non-Conventional (user-given operators)";
  } else if (mode == "HAL") {
    run_hall(it, work.view());
    if (symm_error) return;
    if (row > 0) fill_from_row(g, row);
    else g.hall_symbol = work.view().substr(0, 16);
    g.setting_text = "Generated from Hall symbol";
    g.num_gen = std::max(it.num_gen, 0);
  } else if (mode == "HMS") {
    const std::size_t colon = symbol.find(':');
    if (colon != std::string_view::npos && row > 0) {
      run_hall(it, spgr_table_row(row).hall.view());
    } else if (colon != std::string_view::npos) {
      get_so_from_hms(it.crystal_system, it.centric_code, it.lattice_type, it.num_ops, it.rotations, it.translations,
                      it.lattice_symbol, symbol.substr(0, colon));
    } else {
      get_so_from_hms(it.crystal_system, it.centric_code, it.lattice_type, it.num_ops, it.rotations, it.translations,
                      it.lattice_symbol, symbol);
    }
    if (symm_error) return;
    if (row > 0) {
      fill_from_row(g, row);
    } else {
      g.hm_symbol = symbol;
      g.num_gen = 0;
    }
    if (colon != std::string_view::npos && row > 0) {
      g.setting_text = "Generated from Hall symbol";
      g.num_gen = std::max(it.num_gen, 0);
    } else {
      g.setting_text = "IT (Generated from Hermann-Mauguin symbol)";
      if (row > 0) g.num_gen = generators_of_number(g.number);
    }
  } else if (mode == "ITC") {
    std::string list(130, ' ');
    get_generators(work.view(), list.data(), list.size());
    if (symmetry_tables_error) {
      set_error(symm_error, symm_error_message, " Problems in SpaceGroup: ", work.trimmed(),
                " => the HM symbol or the number is incorrect");
      return;
    }
    const std::string_view l = trim_right(list);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
      const std::size_t semi = l.find(';', start);
      std::string piece(l.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
      pieces.push_back(left_adjusted(piece).substr(0, 20));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
    if (pieces.size() > static_cast<std::size_t>(max_reduced_ops)) pieces.resize(max_reduced_ops);
    std::vector<std::string_view> views(pieces.begin(), pieces.end());
    if (!read_generators(views, static_cast<int>(views.size()), it)) return;
    run_gener(it, static_cast<int>(views.size()));
    if (symm_error) return;
    if (row > 0) {
      fill_from_row(g, row);
      g.setting_text = "Generated from explicit IT generators";
    } else {
      g.hm_symbol = symbol;
    }
    g.num_gen = std::max(it.num_gen, 0);
  } else {
    set_error(symm_error, symm_error_message, " Problems in SpaceGroup");
    return;
  }
  // The row's Laue class and point group were looked up after the interpreter
  // (they reset the error state); the interpreter's failure was tested before.
  fill_common(g, it);

  g.hexagonal = is_hexa(g.num_ops, std::span<const mat3i>(it.rotations.data(), static_cast<std::size_t>(g.num_ops)));
  current_hexagonal = g.hexagonal;

  for (int i = 0; i < g.num_ops; ++i)
    g.ops[static_cast<std::size_t>(i)] = sym_oper{it.rotations[static_cast<std::size_t>(i)], it.translations[static_cast<std::size_t>(i)]};

  if (mode == "FIX") {
    g.multiplicity = g.num_ops;
  } else {
    const int centric_factor = g.centric_code == 1 ? 1 : 2;
    const int n_lat = std::max(g.num_lattice, 1);
    const long total = static_cast<long>(g.num_ops) * centric_factor * n_lat;
    if (total > max_sym_ops) {
      // Every centring translation is combined, so the record must hold them all.
      set_error(symm_error, symm_error_message, " Too many operators in the cell: ", total, " (at most 192)");
      return;
    }
    int n = g.num_ops;
    if (g.centric_code != 1) {
      for (int i = 0; i < g.num_ops; ++i) {
        const sym_oper& o = g.ops[static_cast<std::size_t>(i)];
        sym_oper& v = g.ops[static_cast<std::size_t>(g.num_ops + i)];
        for (int e = 0; e < 9; ++e) v.rotation.a[static_cast<std::size_t>(e)] = -o.rotation.a[static_cast<std::size_t>(e)];
        v.translation = g.centric_code == 0 ? modulo_lat(2.0f * g.inversion_centre - o.translation) : modulo_lat(-o.translation);
      }
      n = 2 * g.num_ops;
    }
    for (int k = 2; k <= n_lat; ++k) {
      const vec3f& lk = g.lattice_vectors[static_cast<std::size_t>(k - 1)];
      for (int i = 0; i < n; ++i) {
        const sym_oper& o = g.ops[static_cast<std::size_t>(i)];
        sym_oper& c = g.ops[static_cast<std::size_t>((k - 1) * n + i)];
        c.rotation = o.rotation;
        c.translation = modulo_lat(lk + o.translation);
      }
    }
    g.multiplicity = static_cast<int>(total);
  }
  if (!written_axes_hold(written_axes, g, g.table_setting.view().starts_with("R"))) {
    const std::string hm(g.hm_symbol.trimmed());
    reset_record(g);  // no group is built
    set_error(symm_error, symm_error_message, " The axes of the full symbol ", given, " are not those of its group ",
              hm);
    return;
  }
  // A symbol no row of the table names is read by the Hermann-Mauguin rules
  // alone, which build something from almost any letters ("P 1 1 1" a
  // mirror, "P 4/n 4/n 4/n" P 4/n n c): the group must be of the point group
  // the symbol's fields state, or the symbol names none.
  if (mode == "HMS" && row <= 0 && !builds_stated_point_group(symbol, g)) {
    reset_record(g);
    set_error(symm_error, symm_error_message, " The symbol ", given,
              " names no space group: its fields state no point group that its operators build");
    return;
  }

  // Every axis and plane the text writes must be the group's, in its place;
  // the table's own name of a row, spaced or compact, names that row (the
  // fields of "P4212" are the table's "P 4 21 2").
  const std::string written = renamed_row(without_subscript_brackets(given));
  const bool table_name = row > 0 && compact_of(spgr_table_row(row).hm.view()) == compact_of(written);
  if (std::string missing; read_as_hm && generators == nullptr && !table_name &&
                           !written_elements_hold(written, g, &missing)) {
    reset_record(g);
    set_error(symm_error, symm_error_message, " The symbol ", given, " names no space group: ", missing);
    return;
  }
  for (int i = 0; i < std::min(g.multiplicity, max_sym_ops); ++i)
    g.op_texts[static_cast<std::size_t>(i)] =
        get_symsymbi(g.ops[static_cast<std::size_t>(i)].rotation, g.ops[static_cast<std::size_t>(i)].translation);

  if (row <= 0) get_laue_pg(g, g.laue_class, g.point_group);

  if (g.centric_code == 0) {
    g.centre_text = std::string(g.centre_text.trimmed()) + "  Gen(-1):" +
                    std::string(g.op_texts[static_cast<std::size_t>(g.num_ops)].trimmed());
  }

  // Special positions: the Wyckoff row of the table row (settings with the
  // same Hall symbol share one), else the row keyed by the symbol.
  if (!g.hm_symbol.blank()) {
    const int wrow = row > 0 ? find_wyckoff_of_spgr(row) : find_wyckoff_hm(g.hm_symbol.view().substr(0, 12));
    if (wrow > 0) {
      const wyckoff_info_row& w = wyckoff_table_row(wrow);
      g.wyckoff.num_orbits = std::clamp(w.orbit_count, 0, max_wyckoff_orbits);
      for (int k = 0; k < g.wyckoff.num_orbits; ++k) {
        wyckoff_site& s = g.wyckoff.orbits[static_cast<std::size_t>(k)];
        symmetry_detail::wyckoff_orbit_of_table_text(g, w.orbit_rep[static_cast<std::size_t>(k)].view(), s.num_positions,
                                                     s.positions);
        s.multiplicity = s.num_positions * g.num_lattice;
      }
    }
  }
}

void set_spg_mult_table(const space_group& g, mat_view<int> table, bool full) {
  for (int j = 1; j <= table.cols; ++j)
    for (int i = 1; i <= table.rows; ++i) table(i, j) = 0;
  int n = g.centric_code == 1 ? g.num_ops : 2 * g.num_ops;
  std::string letter(g.lattice_letter.trimmed());
  if (full) {
    n = g.multiplicity;
    letter = "P";
  }
  n = std::min(n, max_sym_ops);
  if (table.rows < n || table.cols < n) {
    set_error(symm_error, symm_error_message, " Multiplication table too small for the group: ", g.hm_symbol.trimmed());
    return;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const sym_oper p = product_symop(g.ops[static_cast<std::size_t>(i - 1)], g.ops[static_cast<std::size_t>(j - 1)]);
      int found = 0;
      for (int k = 1; k <= n && found == 0; ++k)
        if (equiv_symop(p, g.ops[static_cast<std::size_t>(k - 1)], letter)) found = k;
      if (found == 0) {
        set_error(symm_error, symm_error_message,
                  " Problems constructing the multiplication Table of the space group: ", g.hm_symbol.trimmed());
        return;
      }
      table(i, j) = found;
    }
}
