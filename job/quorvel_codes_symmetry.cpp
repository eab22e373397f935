// quorvel_codes: the symmetry constraints of the code words (cell, positions,
// displacement parameters) and their driver set_symmetryconstraints.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "job/quorvel_code_limits.h"
#include "job/quorvel_codes.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "numerics/math_gen.h"
#include "text/crystal_types.h"

namespace {

constexpr int channel_symmetry_trace = 98;

// Bounds a count taken from the job to 0..hi before it is used for indexing: a negative count
// becomes 0, one above hi becomes hi.
int clamp_count(int n, int hi) { return n < 0 ? 0 : n > hi ? hi : n; }

// Parameter number of a code word cut toward zero: trunc(w / 10), sign kept.
int trunc_param(float w) { return static_cast<int>(static_cast<double>(w) / 10.0); }

// sign(p) * (10 |p| + m), sign(0) = +1.
float compose(int p, float m) {
  // The sign of the whole word travels in p, so m is expected to be non-negative here. p = -2 with
  // m = 1 gives -(20 + 1) = -21, and get_atompos_ctr takes that word apart again into p = -2, m =
  // 1. With p = 0 the word is just m.
  const float s = p < 0 ? -1.0f : 1.0f;
  return s * (10.0f * static_cast<float>(std::abs(p)) + m);
}

// ---- Cell ----

void number_cell_code(float& w, int& n) {
  // A word counts as unnumbered when it is below 10 in size; one that carries a number already is
  // left alone, so a user's numbering survives. With n = 7 a code of 1.0 becomes 81 and n becomes
  // 8; whatever multiplier stood there is replaced by 1.
  if (trunc_param(w) == 0 && std::fabs(w) >= cell_refined_limit) {
    ++n;
    w = static_cast<float>(10 * n + 1);
  }
}

// The unique axis of a monoclinic table setting ("b", "-b1", "c"): the first
// character, or the second after a '-'.
char unique_axis(const space_group& g) {
  // An empty setting gives a blank, which matches no case in cell_rules, so a monoclinic phase
  // without a readable axis keeps its angles and codes.
  const std::string_view s = g.table_setting.view();
  return s.size() >= 2 && s[0] == '-' ? s[1] : s.empty() ? ' ' : s[0];
}

// Serves both cell_const calls. The class rules change cellx.cell and the code words in either
// mode; n decides what surrounds them. Given n, missing numbers are handed out and the function
// stops after the rules. With a null n nothing is numbered, and the cell is built from the
// constrained values.
void cell_rules(int phase, int pattern, int* n) {
  pcr_phase& ph = job.phase(phase);
  auto& w = ph.pat(pattern).profile_code;  // 6..11: a, b, c, alpha, beta, gamma
  auto& c = cellx.cell;
  // Must come before the class rules: they copy the whole word of a to b and c, so a number given
  // later would not reach the copies.
  if (n) number_cell_code(w(6), *n);
  // The phase's Laue class as read (a phase given by its operators states it),
  // else the one of its space group.
  switch (ph.Laue >= 1 && ph.Laue <= 14 ? ph.Laue : get_laue_num(ph.spg.laue_class.view())) {
    case 2:
      switch (unique_axis(ph.spg)) {
        // With b unique, alpha and gamma are forced to 90 and their codes cleared, while the code
        // of beta stays as it was. The other two axes work the same way with their own free angle.
        case 'b': c(4) = 90.0f; c(6) = 90.0f; w(9) = 0; w(11) = 0; break;
        case 'c': c(4) = 90.0f; c(5) = 90.0f; w(9) = 0; w(10) = 0; break;
        case 'a': c(5) = 90.0f; c(6) = 90.0f; w(10) = 0; w(11) = 0; break;
        default: break;
      }
      break;
    case 3:
      c(4) = c(5) = c(6) = 90.0f;
      w(9) = w(10) = w(11) = 0;
      break;
    case 4:
    case 5:
      c(2) = c(1);
      c(4) = c(5) = c(6) = 90.0f;
      // Copying the whole code word gives b the parameter number and multiplier of a, so one
      // refined parameter moves both lengths and they stay equal.
      w(7) = w(6);
      w(9) = w(10) = w(11) = 0;
      break;
    case 6:
    case 7:
      // As with a, alpha needs its number before its word is copied to beta and gamma below.
      if (n) number_cell_code(w(9), *n);
      c(2) = c(1);
      c(3) = c(1);
      c(5) = c(4);
      c(6) = c(4);
      w(7) = w(8) = w(6);
      w(10) = w(11) = w(9);
      break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      c(2) = c(1);
      c(4) = c(5) = 90.0f;
      c(6) = 120.0f;
      w(7) = w(6);
      w(9) = w(10) = w(11) = 0;
      break;
    case 13:
    case 14:
      c(2) = c(1);
      c(3) = c(1);
      c(4) = c(5) = c(6) = 90.0f;
      w(7) = w(8) = w(6);
      w(9) = w(10) = w(11) = 0;
      break;
    default: break;  // triclinic, or a class not in the list
  }
  // The numbering call ends here: the reciprocal coefficients and the phase's kept cell are left
  // untouched.
  if (n) return;
  // Cleared before the cell is built, so that the early return on crys_error leaves zeros and not
  // the coefficients of an earlier cell.
  cellx.derived = {};
  crystal_cell cell;
  set_crystal_cell(vec3f{{c(1), c(2), c(3)}}, vec3f{{c(4), c(5), c(6)}}, cell, 'A');
  if (crys_error) return;
  const mat3f& g = cell.GR;
  cellx.derived(1) = g(1, 1);
  cellx.derived(2) = g(2, 2);
  cellx.derived(3) = g(3, 3);
  // The mixed terms are doubled so that 1/d^2 is the plain sum d1 h^2 + d2 k^2 + d3 l^2 + d4 kl +
  // d5 hl + d6 hk, without factors of 2 at the point of use.
  cellx.derived(4) = 2.0f * g(2, 3);
  cellx.derived(5) = 2.0f * g(1, 3);
  cellx.derived(6) = 2.0f * g(1, 2);
  // Later patterns of the same phase still refresh cellx.derived, but do not replace the cell that
  // get_betas_from_biso works with.
  if (ph.cell_kept == 0) {
    ph.cell = cell;
    ph.cell_kept = 1;
  }
}

// ---- Positions ----

// A 40-character symbol and its 1-based characters.
struct symbol40 {
  std::string s;
  // Pads or cuts to exactly 40 characters, which makes the fixed bound 40 in the searches valid
  // for a text of any length.
  explicit symbol40(std::string t) : s(std::move(t)) { s.resize(40, ' '); }
  // A position outside 1..40 reads as a blank. This lets callers look at the character before a
  // letter (q - 1) without a check for the start of the text.
  char at(int i) const { return i >= 1 && i <= 40 ? s[static_cast<std::size_t>(i - 1)] : ' '; }
  // First position of ch in from..to, 0 when none.
  int find(char ch, int from, int to) const {
    // The bounds are clamped, so a caller may pass a start of 0 or one past the end; an empty
    // range finds nothing.
    for (int i = std::max(from, 1); i <= std::min(to, 40); ++i)
      if (at(i) == ch) return i;
    return 0;
  }
};

// The three components of the location of a symmetry element: s..k1,
// k1..k2, k2..40 (each bound taken as 1 when it comes out 0).
struct location_parts {
  int s = 1, k1 = 1, k2 = 1;
};

// Finds the bounds of the components by their separators. In "m x,x,z" the blank is at 2 and the
// commas at 4 and 6, so s = 2, k1 = 4 and k2 = 6: the first x is found at 3, the second at 5 and z
// at 7. The ranges may include their separators, because the searches look for letters.
location_parts split_location(const symbol40& sym) {
  location_parts l;
  // A rotoinversion fixes only its inversion point, written after ';'.
  const int semi = sym.find(';', 1, 40);
  // Everything up to the ';' or ')' is skipped, so that commas inside a parenthesised part of the
  // symbol are not taken for the separators of the location.
  const int t = semi ? semi : sym.find(')', 1, 40);
  const int b = sym.find(' ', t + 1, 40);
  const int c1 = sym.find(',', t + 1, 40);
  l.s = b ? b : t;
  l.k1 = c1 ? c1 : t;
  const int c2 = sym.find(',', l.k1 + 1, 40);
  l.k2 = c2 ? c2 : l.k1;
  if (l.s == 0) l.s = 1;
  if (l.k1 == 0) l.k1 = 1;
  if (l.k2 == 0) l.k2 = 1;
  return l;
}

// One coordinate: its parameter number (signed) and multiplier, and whether
// it is still its own free parameter.
struct coordinate {
  // The sign of the code word is kept in p and m is its size. Once own is false, a later operator
  // cannot tie the coordinate to another leader, although it can still fix it.
  int p = 0;
  float m = 0;
  bool own = true;
  void fix() {
    p = 0;
    m = 0;
    own = false;
  }
};

// The coordinate `follower` made to follow `leader` by the letter at position
// q of the follower's component; lead_factor2 when the leader's component
// has '2' right before its letter. (The location texts of the symmetry
// library never put a sign before the letter of the first component.)
void follow(coordinate& follower, const coordinate& leader, const symbol40& sym, int q, bool lead_factor2) {
  // A leader that is not refined, or was fixed by an operator, has no usable multiplier, so the
  // follower is fixed with it. Hence a FIX on x also holds a y that symmetry ties to x.
  if (!(leader.m > position_refined_limit)) {
    follower.fix();
    return;
  }
  const char before = sym.at(q - 1);
  int p = leader.p;
  float m = leader.m;
  // The minus goes into the parameter number: a leader with code 31 (p = 3, m = 1) gives the
  // follower p = -3, which compose writes as -31, an opposite shift of the same parameter.
  if (before == '-') {
    p = -p;
  } else if (before == ',') {
    // A comma right before the letter means a factor of 1 in the follower's own component. If the
    // leader's component reads 2x, the follower moves half as far: a leader code of 31 gives 30.5.
    if (lead_factor2) m = leader.m / 2.0f;
  } else if (before == '2') {
    m = 2.0f * leader.m;
  } else {
    // With another character before the letter no relation is taken: the follower keeps its own
    // number and stays open to the next operator.
    return;
  }
  follower.p = p;
  follower.m = m;
  follower.own = false;
}

// ---- Displacement parameters ----

struct beta_relation {
  // Under one operator beta i equals factor[i] times beta index[i], with index counted from 1. The
  // integer keys let pairs of factors be compared exactly, without floating-point noise: 0.5
  // becomes 5 and -1 becomes -10.
  b_relation_codes index{};
  b_relation_factors factor{};
  std::array<int, 6> key{};  // 10 * factor rounded
};

// ---- The phase commands ----

bool is_digit_char(char c) { return c >= '0' && c <= '9'; }

// A list-directed integer item: an optional sign and digits.
bool parse_int_item(std::string_view t, int& v) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Refuses an empty item or a bare sign. The empty case does occur, since next_item returns an
  // empty item between two commas.
  if (i == t.size()) return false;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!is_digit_char(t[k])) return false;
  const long long x = std::strtoll(std::string(t).c_str(), nullptr, 10);
  // strtoll saturates on overflow, so an overlong row of digits also lands outside this range and
  // is refused. The range is symmetric: -2147483648 is refused too.
  if (x > 2147483647LL || x < -2147483647LL) return false;
  v = static_cast<int>(x);
  return true;
}

// A list-directed real item: [sign] digits [. digits] [E|D [sign] digits],
// with at least one digit in the mantissa.
bool parse_real_item(std::string_view t, float& v) {
  std::string s(t);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  while (i < s.size() && is_digit_char(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit_char(s[i])) ++i, ++digits;
  }
  // "5." and ".5" pass, "." and a bare sign do not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    // strtod does not know the Fortran exponent letter D, so it is rewritten: "1.5D2" is read as
    // 150.
    s[i] = 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int e = 0;
    while (i < s.size() && is_digit_char(s[i])) ++i, ++e;
    if (e == 0) return false;
  }
  // The item must be used up entirely; trailing characters such as those in "0.5abc" make it
  // unreadable instead of being dropped.
  if (i != s.size()) return false;
  const double x = std::strtod(s.c_str(), nullptr);
  // Checked in double precision first, because converting a value beyond the float range is
  // undefined.
  if (!std::isfinite(x) || std::fabs(x) > 3.4e38) return false;
  v = static_cast<float>(x);
  return true;
}

// The next list-directed item of s from position i: blanks and one comma
// separate items; a slash ends the list (no item).
bool next_item(std::string_view s, std::size_t& i, std::string_view& item) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  // Takes a single comma, so "1,,2" yields an empty second item, which both parsers refuse. A
  // comma before the first item is skipped in the same way.
  if (i < s.size() && s[i] == ',') {
    ++i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  if (i >= s.size() || s[i] == '/') return false;
  const std::size_t b = i;
  while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != ',' && s[i] != '/') ++i;
  item = s.substr(b, i - b);
  return true;
}

// The text of s from 1-based position pos on (empty past the end).
std::string_view from_pos(std::string_view s, std::size_t pos) {
  // Gives an empty view instead of letting substr throw when a keyword stands at the very end of
  // the text; the number readers then report a missing item.
  return pos >= 1 && pos <= s.size() ? s.substr(pos - 1) : std::string_view{};
}

// 1-based position of key in s from 1-based position from on; 0 when none.
std::size_t find_from(std::string_view s, std::string_view key, std::size_t from) {
  if (from < 1) from = 1;
  if (from > s.size()) return 0;
  const std::size_t q = s.find(key, from - 1);
  // Converts to 1-based positions, which leaves 0 free to mean "not found" and lets callers use
  // the result as a condition.
  return q == std::string_view::npos ? 0 : q + 1;
}

std::string_view left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return trim_right(s.substr(i));
}

// DLIM occurrences of text from its first at `first` on (the next searched
// five characters after the start of the previous one).
void read_dlims(std::string_view text, std::size_t first, phase_commands& c, pcr_phase& ph) {
  for (std::size_t q = first; q != 0; q = find_from(text, "DLIM", q + 5)) {
    int pattern = 0;
    float limit = 0;
    // q + 5 skips the four letters of DLIM and one separator. In "DLIM 1 0.5" the values start at
    // position 6 and give pattern 1, limit 0.5. If the read fails, both variables keep their 0,
    // and that is what the message below shows.
    const bool ok = read_free_int_real(from_pos(text, q + 5), pattern, limit);
    mess_cons(std::string(" Values of n_pat and dlim: ") + std::to_string(pattern) + " " + std::to_string(limit));
    // The range is tested before ph.pat is indexed. A later DLIM for the same pattern overwrites
    // the earlier limit, while c.dlim records both.
    if (ok && pattern >= 1 && pattern <= clamp_count(job.NPATT, max_patterns)) {
      ph.pat(pattern).DLIM = limit;
      c.dlim.push_back({static_cast<float>(pattern), limit});
    } else {
      mess_cons(" => W A R N I N G: Dlim not applied!");
      ++c.dlim_refused;
    }
  }
}

// The multiplier after a keyword ending at position q (1-based, last
// character): read from the second character after it, 1.0 when unreadable.
float multiplier_after(std::string_view text, std::size_t last) {
  float r = 0;
  // In "VARY xyz 0.5" the z is character 8, so reading starts at 10 and gives 0.5. In "VARY xyz b"
  // the next item is no number and the multiplier is 1.0.
  return read_free_real(from_pos(text, last + 2), r) ? r : 1.0f;
}

// The blank in " z_" keeps it from matching the end of "xyz_"; a z_ selector therefore needs a
// blank before it. The order matters: entries 1 to 3 line up with the code slots of x, y and z in
// the driver.
constexpr std::string_view selector_words[5] = {"xyz_", "x_", "y_", " z_", "b_"};

void add_selectors(std::string_view line, std::array<std::vector<text<4>>, 5>& lists) {
  for (int k = 0; k < 5; ++k) {
    const std::string_view word = selector_words[k];
    for (std::size_t q = find_from(line, word, 1); q != 0; q = find_from(line, word, q + 1)) {
      // A label is at most four characters and ends earlier at a blank: "xyz_Fe1 x_O2" gives Fe1
      // for the first list and O2 for the second.
      std::string_view label = from_pos(line, q + word.size()).substr(0, 4);
      const std::size_t blank = label.find(' ');
      if (blank != std::string_view::npos) label = label.substr(0, blank);
      // Labels past the 48th of a list are dropped without a message.
      if (lists[static_cast<std::size_t>(k)].size() < 48) lists[static_cast<std::size_t>(k)].push_back(text<4>(label));
    }
  }
}

// "xyz", "b" and "cell" of a command line (VARY with multipliers and the
// '_' rule; FIX without multipliers).
void line_flags(std::string_view line, bool vary, phase_commands& c) {
  const std::size_t x = find_from(line, "xyz", 1);
  // An underscore after the word marks an atom selector, which add_selectors handles, and not a
  // flag for the whole phase. x is 1-based and line is indexed from 0, so line[x + 2] is the
  // character after the z. The first occurrence in the line decides.
  if (x != 0 && !(x + 3 <= line.size() && line[x + 2] == '_')) {
    if (vary) {
      c.vary_xyz = true;
      c.xyz_mult = multiplier_after(line, x + 2);
    } else {
      c.fix_xyz = true;
    }
  }
  const std::size_t b = find_from(line, "b", 1);
  // Same rule as for xyz: line[b] is the character after the b.
  if (b != 0 && !(b + 1 <= line.size() && line[b] == '_')) {
    if (vary) {
      c.vary_b = true;
      c.b_mult = multiplier_after(line, b);
    } else {
      c.fix_b = true;
    }
  }
  if (find_from(line, "cell", 1) != 0) (vary ? c.vary_cell : c.fix_cell) = true;
}

bool in_list(const std::vector<text<4>>& list, const text<4>& label) {
  return std::find(list.begin(), list.end(), label) != list.end();
}

// ---- The trace ----

struct trace_file {
  bool on = false;
  void line(const std::string& s) const {
    // Does nothing while the trace is off, so callers need no test of their own; the driver tests
    // on only to avoid building the longer texts.
    if (on) unit_write_line(channel_symmetry_trace, s);
  }
};

std::string codes_text(const float* w, int n) {
  std::string s;
  // w must point at n code words lying next to each other. The cut to 10 characters keeps the
  // field and drops the line end that the formatter adds.
  for (int i = 0; i < n; ++i) s += ffmt("(F10.2)", w[i]).substr(0, 10);
  return s;
}

// A line of the formatter without its line end.
std::string fline(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

bool atoms_of_phase_treated(int jbt) { return jbt == 0 || jbt == 10 || jbt == -10; }

}  // namespace

// ==== Number readers ====

bool read_free_int_real(std::string_view s, int& i, float& r) {
  std::size_t pos = 0;
  std::string_view a, b;
  int iv = 0;
  float rv = 0;
  if (!next_item(s, pos, a) || !parse_int_item(a, iv)) return false;
  if (!next_item(s, pos, b) || !parse_real_item(b, rv)) return false;
  // Both items are parsed into locals first, so a good integer followed by a bad real does not
  // leave the caller with half a result.
  i = iv;
  r = rv;
  return true;
}

bool read_free_real(std::string_view s, float& r) {
  std::size_t pos = 0;
  std::string_view a;
  float rv = 0;
  if (!next_item(s, pos, a) || !parse_real_item(a, rv)) return false;
  r = rv;
  return true;
}

// ==== Cell ====

void cell_const(int phase, int pattern) { cell_rules(phase, pattern, nullptr); }
void cell_const(int phase, int pattern, int& n) { cell_rules(phase, pattern, &n); }

// ==== Positions ====

void get_atompos_ctr(const vec3f& x, const space_group& g, int& n, vec3f& codes, int order, std::span<const int> ops) {
  // Splits the three words into number and multiplier, lets each site operator fix or tie
  // coordinates, then joins them again. With n = 4, codes (1, 1, 1) and the operator "m x,x,z",
  // the numbers 5, 6 and 7 are given, Y then follows X, and the result is 51, 51, 71 with n = 7.
  std::array<int, max_reduced_ops> found{};
  if (ops.empty()) {
    get_stabilizer(x, g, order, found);
    ops = std::span<const int>(found.data(), static_cast<std::size_t>(clamp_count(order, max_reduced_ops)));
  }
  // When ops is passed in, order must be passed with it: it sets how many operators are applied,
  // and the default of 0 applies none. The clamp keeps the loop inside the span.
  order = clamp_count(order, static_cast<int>(ops.size()));
  std::array<coordinate, 3> c;
  for (int i = 0; i < 3; ++i) {
    const float w = codes(i + 1);
    c[i].p = trunc_param(w);
    c[i].m = std::fabs(w) - 10.0f * static_cast<float>(std::abs(c[i].p));
    // Numbers are given before symmetry is looked at, so a coordinate fixed or tied further down
    // has used one up and the sequence may have gaps.
    if (c[i].p == 0 && c[i].m > position_refined_limit) c[i].p = ++n;
  }
  coordinate &X = c[0], &Y = c[1], &Z = c[2];
  // Starts at 1 because entry 0 is the identity, which constrains nothing.
  for (int k = 1; k < order; ++k) {
    const int j = ops[static_cast<std::size_t>(k)];
    if (j < 1 || j > max_sym_ops) continue;
    const symbol40 sym(symmetry_symbol_op(g.ops[static_cast<std::size_t>(j - 1)]));
    const location_parts l = split_location(sym);
    const int x1 = sym.find('x', l.s, l.k1);
    const int x2 = sym.find('x', l.k1 + 1, l.k2), y2 = sym.find('y', l.k1, l.k2);
    const int x3 = sym.find('x', l.k2 + 1, 40), y3 = sym.find('y', l.k2 + 1, 40), z3 = sym.find('z', l.k2, 40);
    // Fixing.
    if (x1 == 0) X.fix();
    // A component without a letter is a constant, so the coordinate cannot move off it: for
    // "0,y,z" X is fixed and the others stay free.
    if (sym.find('x', l.k1, l.k2) == 0 && y2 == 0) Y.fix();
    if (sym.find('x', l.k2, 40) == 0 && y3 == 0 && z3 == 0) Z.fix();
    const bool x_factor2 = x1 > 0 && sym.at(x1 - 1) == '2';
    // Y following X, Z following X, Z following Y.
    if (Y.own && x2 != 0) follow(Y, X, sym, x2, x_factor2);
    // X is tried before Y as the leader of Z, and follow clears own on success, so a Z tied to X
    // is not tied again to Y.
    if (Z.own && x3 != 0) follow(Z, X, sym, x3, x_factor2);
    if (Z.own && y3 != 0) {
      const bool y_factor2 = y2 > 0 && sym.at(y2 - 1) == '2';
      follow(Z, Y, sym, y3, y_factor2);
    }
  }
  // Words that no rule touched come back with the number and multiplier they had, or with the new
  // number.
  for (int i = 0; i < 3; ++i) codes(i + 1) = compose(c[i].p, c[i].m);
}

// ==== Conversion of Biso ====

void get_betas_from_biso(int phase, float biso, float biso_code, beta6& betas, beta6& codes) {
  // Relies on the cell kept in the phase, which the call of cell_const without n stores; the betas
  // follow that cell and not the current cellx.cell.
  const mat3f& m = job.phase(phase).cell.Orth_Cr_cel;
  auto g = [&](int i, int j) {
    // Product of two rows of the matrix, that is element (i, j) of the reciprocal metric. For a
    // cubic cell of edge 5 the diagonal is 1/25 = 0.04, so a biso of 1 gives 0.01 for the first
    // three betas and 0 for the mixed ones.
    return m(i, 1) * m(j, 1) + m(i, 2) * m(j, 2) + m(i, 3) * m(j, 3);
  };
  const float q = biso / 4.0f;
  betas = {q * g(1, 1), q * g(2, 2), q * g(3, 3), q * g(1, 2), q * g(1, 3), q * g(2, 3)};
  // A bare 1.0 means refined but not yet numbered: get_atombet_ctr then gives these betas numbers
  // of their own or ties them to another by symmetry.
  const float rest = std::fabs(biso_code) < code_zero_limit ? 0.0f : 1.0f;
  codes = {biso_code, rest, rest, rest, rest, rest};
}

// ==== Displacement parameters ====

void get_atombet_ctr(const vec3f& x, beta6& betas, const space_group& g, int& n, beta6& codes, int order,
                     std::span<const int> ops) {
  float sum = 0;
  for (float w : codes) sum += std::fabs(w);
  if (sum < beta_refined_limit) return;  // nothing refined: left as it is
  std::array<int, max_reduced_ops> found{};
  if (ops.empty()) {
    get_stabilizer(x, g, order, found);
    ops = std::span<const int>(found.data(), static_cast<std::size_t>(clamp_count(order, max_reduced_ops)));
  }
  order = clamp_count(order, static_cast<int>(ops.size()));
  // The relations of every operator after the identity; one that cannot be
  // built leaves the atom's betas alone.
  std::vector<beta_relation> rel;
  for (int k = 1; k < order; ++k) {
    const int j = ops[static_cast<std::size_t>(k)];
    if (j < 1 || j > max_sym_ops) return;
    beta_relation r;
    sym_b_relations_st(g.op_texts[static_cast<std::size_t>(j - 1)].view(), r.index, r.factor);
    for (int i = 0; i < 6; ++i) {
      // The relations are all built before the first number is given, so that leaving here changes
      // neither n nor the betas and codes.
      if (r.index[i] < 1 || r.index[i] > 6) return;
      r.key[i] = static_cast<int>(std::lround(10.0f * r.factor[i]));
    }
    rel.push_back(r);
  }
  // 1. Decoding and numbering.
  std::array<int, 6> p{};
  std::array<float, 6> m{}, factor{};
  for (int i = 0; i < 6; ++i) {
    const float w = codes[i];
    // Unlike in get_atompos_ctr, p is unsigned here and the sign stays with m: -21 splits into p =
    // 2 and m = -1.
    p[i] = static_cast<int>(std::fabs(static_cast<double>(w)) / 10.0);
    m[i] = w - 10.0f * static_cast<float>(trunc_param(w));
    if (p[i] == 0 && std::fabs(m[i]) > beta_refined_limit) p[i] = ++n;
  }
  // 2. Labels a..f, the reference labels, factors from the multipliers.
  std::array<char, 6> label = {'a', 'b', 'c', 'd', 'e', 'f'};
  std::array<char, 6> ref = label;
  // Without symmetry beyond the identity the entry multipliers go straight back into the code
  // words. With more operators they are replaced by symmetry factors, and m then serves just to
  // tell which betas were refined on entry.
  factor = m;
  if (order > 1) {
    // 3. Each operator ties the labels. Under it beta i is factor x beta(index),
    // and beta(index) is its own factor times the beta of its label: the
    // factors compose.
    std::array<float, 6> ref_factor;
    ref_factor.fill(1.0f);
    factor = ref_factor;
    for (const beta_relation& r : rel) {
      for (int i = 0; i < 6; ++i) {
        const std::size_t j = static_cast<std::size_t>(r.index[i] - 1);
        // A zero factor means the operator makes this beta vanish. The label '0' is lasting: later
        // operators skip such a beta, and one tied to it takes over its '0' and its zero factor.
        if (std::fabs(r.factor[i]) <= beta_refined_limit) {
          label[i] = '0';
          factor[i] = 0;
        } else if (label[i] != '0') {
          label[i] = ref[j];
          // Example: if an earlier operator made beta j equal to 0.5 times its reference and this
          // one makes beta i equal to -1 times beta j, beta i ends as -0.5 times that reference.
          factor[i] = r.factor[i] * ref_factor[j];
        }
      }
      // ref and ref_factor change after all six betas are done, so that within one operator each
      // beta is tied to the state the previous operators left, whatever the loop order.
      ref = label;
      ref_factor = factor;
    }
    // 4. Clean-up of pairs.
    auto pair_keys = [&](int a, int b) {
      if (label[a] != label[b]) return;
      int count = 0, first = 0;
      bool differ = false;
      for (const beta_relation& r : rel) {
        if (r.index[a] != r.index[b]) continue;
        // Joins the two factors into one number. Factors (1, 1) give 10*10 + 10 = 110 and (1, -1)
        // give 90, so two operators that demand equal and opposite values for the pair produce
        // different keys.
        const int key = 10 * r.key[a] + r.key[b];
        if (count == 0) first = key;
        differ = differ || key != first;
        ++count;
      }
      // Contradictory relations can hold only at zero. Clearing the factors here is a mark; the
      // loop below turns it into the label '0' for both betas and for others sharing their label.
      if (count > 1 && differ) factor[a] = factor[b] = 0;
    };
    // The pairs are beta12 with beta13 and beta13 with beta23.
    pair_keys(3, 4);
    pair_keys(4, 5);
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j)
        if (label[i] == label[j] && (std::fabs(factor[i]) < beta_refined_limit || std::fabs(factor[j]) < beta_refined_limit)) {
          label[i] = label[j] = '0';
          factor[i] = factor[j] = 0;
          p[i] = p[j] = 0;
        }
    // 5. Values.
    for (int i = 1; i < 6; ++i) {
      if (label[i] == '0') {
        p[i] = 0;
        betas[i] = 0;
      } else {
        const int s = label[i] - 'a';
        // Label letters count from 'a', so s is the index of the reference beta; sharing its
        // number makes both move together.
        p[i] = p[s];
        betas[i] = factor[i] * betas[s];
      }
    }
  }
  // 6. Code words: fixed when the beta is '0' or the beta it follows was
  // not refined on entry.
  for (int i = 0; i < 6; ++i) {
    const int s = label[i] == '0' ? -1 : label[i] - 'a';
    // The test uses the entry multiplier of the reference beta and not that of beta i: a beta
    // whose own code was 0 becomes refined when its reference was, and one that was refined is
    // fixed when its reference was not.
    if (s < 0 || std::fabs(m[s]) < beta_refined_limit) {
      codes[i] = 0;
    } else {
      const float f = factor[i];
      // The symmetry factor becomes the multiplier and its sign the sign of the word: number 8
      // gives 80.5 for a factor of 0.5 and -81 for a factor of -1.
      codes[i] = (f < 0 ? -1.0f : 1.0f) * (10.0f * static_cast<float>(std::abs(p[i])) + std::fabs(f));
    }
  }
}

// ==== The phase commands ====

phase_commands read_phase_commands(int i) {
  phase_commands c;
  pcr_phase& ph = job.phase(i);
  const std::string_view name = ph.name.view();
  // DLIM in the name.
  if (const std::size_t q = find_from(name, "DLIM", 1)) read_dlims(name, q, c, ph);
  // VARY and FIX in the name.
  const std::size_t vary = find_from(name, "VARY", 1), fix = find_from(name, "FIX", 1);
  if (vary != 0) {
    // In the name the VARY clause ends where FIX begins, so words after FIX do not count as
    // varied. If FIX stands before VARY the clause is empty and sets nothing.
    const std::size_t end = fix != 0 ? fix : name.size() + 1;
    const std::string_view clause = end > vary ? name.substr(vary - 1, end - vary) : std::string_view{};
    if (const std::size_t x = find_from(clause, "xyz", 1)) {
      c.vary_xyz = true;
      // Converts the position within the clause to one in the name and moves on to the z, the last
      // letter of the keyword, as multiplier_after expects.
      c.xyz_mult = multiplier_after(name, vary - 1 + x + 2);
    }
    if (const std::size_t b = find_from(clause, "b", 1)) {
      c.vary_b = true;
      c.b_mult = multiplier_after(name, vary - 1 + b);
    }
    if (find_from(clause, "cell", 1) != 0) c.vary_cell = true;
  }
  if (fix != 0) {
    const std::string_view clause = name.substr(fix - 1);
    if (find_from(clause, "xyz", 1) != 0) c.fix_xyz = true;
    if (find_from(clause, "b", 1) != 0) c.fix_b = true;
    if (find_from(clause, "cell", 1) != 0) c.fix_cell = true;
  }
  // The command lines.
  for (int k = 1; k <= clamp_count(ph.n_commands, max_command_lines); ++k) {
    // Command lines add to what the name has set: flags stay on, selectors pile up, and a later
    // multiplier replaces an earlier one.
    const std::string_view line = left_adjusted(ph.commands(k).view());
    const std::string_view head = line.substr(0, 4);
    if (head == "DLIM") {
      read_dlims(line, 1, c, ph);
    } else if (head == "VARY") {
      line_flags(line, true, c);
      add_selectors(line, c.lists[0]);
    } else if (line.substr(0, 4) == "FIX " || line == "FIX") {
      line_flags(line, false, c);
      add_selectors(line, c.lists[1]);
    }
  }
  return c;
}

// ==== The driver ====

void set_symmetryconstraints(int trace) {
  trace_file tr;
  if (trace != 0) {
    tr.on = unit_open(channel_symmetry_trace, std::string(trim_right(job_code.view())) + "_debug.inf", unit_mode::write);
  }
  int n = 0;
  // New numbers start above every number the code words carry, so they cannot collide with one in
  // use. The same n then runs on through all phases.
  get_code_max(n);
  tr.line(fline(ffmt("(A,I6)", " => Automatic symmetry constraints; highest parameter number in use: ", n)));
  // Widens a shared tolerance used in comparing positions. It is put back at the end of the
  // function, so an early return added in between would leave it in force for later callers.
  set_epsg(shared_site_tolerance);
  const int nph = clamp_count(job.Nph, max_phases);
  const int npatt = clamp_count(job.NPATT, max_patterns);
  int offset = 0;
  for (int i = 1; i <= nph; ++i) {
    pcr_phase& ph = job.phase(i);
    // The count is limited to the atoms left in the job's table. The inner min keeps that
    // remainder from going negative when the offset has already passed the end.
    const int nat = clamp_count(ph.Nat, max_atoms - std::min(offset, max_atoms));
    const int first_atom = offset;
    // Advances by the stated count and not the clamped one, since atoms of all phases share one
    // numbering and the next phase starts after the stated count.
    offset += ph.Nat < 0 ? 0 : ph.Nat;
    tr.line(" => Phase " + std::to_string(i) + ": " + std::string(trim_right(ph.name.view())));
    // 2. Opposite propagation vectors.
    if (ph.Nvk_sign == text<1>("Y")) {
      const int nvk = clamp_count(ph.Nvk, max_prop_vectors);
      for (int k = 1; k <= nvk; ++k)
        for (int j = 1; j <= 3; ++j) {
          float& w = ph.kvec_code(k)(j);
          // Numbers are given before the vectors are copied, so that a vector and its opposite
          // share them. Sign and multiplier are kept: a code of -1 as the tenth number becomes
          // -101.
          if (std::fabs(w) < 10.0f && std::fabs(w) > vector_refined_limit && job.Aut != 0) {
            ++n;
            w = (w < 0 ? -1.0f : 1.0f) * (10.0f * static_cast<float>(n) + std::fabs(w));
          }
        }
      // The opposites go into slots nvk + 1 .. 2 nvk, so doubling is done only if that range fits
      // the table.
      if (nvk > 0 && 2 * nvk <= max_prop_vectors) {
        for (int k = 1; k <= nvk; ++k)
          for (int j = 1; j <= 3; ++j) {
            ph.kvec(nvk + k)(j) = -ph.kvec(k)(j);
            // The negated code word keeps the number and turns the sign of the multiplier, so the
            // opposite vector stays exactly opposite during refinement.
            ph.kvec_code(nvk + k)(j) = -ph.kvec_code(k)(j);
          }
        ph.Nvk = 2 * nvk;
        tr.line("    Opposite propagation vectors added; Nvk = " + std::to_string(ph.Nvk));
      } else if (nvk > 0) {
        mess_cons(" => W A R N I N G: too many propagation vectors to add their opposites!");
        tr.line("    More than 24 propagation vectors: their opposites are not added");
      }
    }
    // 3, 5, 6. DLIM, VARY and FIX.
    const phase_commands c = read_phase_commands(i);
    for (const auto& d : c.dlim)
      tr.line(fline(ffmt("(A,I2,A,F10.4)", "    Dlim of pattern ", static_cast<int>(d[0]), ": ", d[1])));
    if (c.dlim_refused != 0) tr.line("    Dlim not applied: " + std::to_string(c.dlim_refused));
    // 4. The gate.
    if (job.Cry == 3 || job.Aut == 0) continue;
    if (tr.on) {
      std::string f = "    Commands:";
      // The cut at 17 is the 9 characters of the label plus the 8 of the number; it drops the line
      // end. The same holds for 15 below.
      if (c.vary_xyz) f += ffmt("(A,F8.4)", " VARY xyz", c.xyz_mult).substr(0, 17);
      if (c.vary_b) f += ffmt("(A,F8.4)", " VARY b", c.b_mult).substr(0, 15);
      if (c.vary_cell) f += " VARY cell";
      if (c.fix_xyz) f += " FIX xyz";
      if (c.fix_b) f += " FIX b";
      if (c.fix_cell) f += " FIX cell";
      tr.line(f);
      for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 5; ++k) {
          const auto& list = c.lists[static_cast<std::size_t>(v)][static_cast<std::size_t>(k)];
          if (list.empty()) continue;
          std::string s = std::string(v == 0 ? "    VARY " : "    FIX ") + std::string(trim_both(selector_words[k])) + ":";
          for (const auto& l : list) s += " " + std::string(trim_right(l.view()));
          tr.line(s);
        }
    }
    // 7. Cell.
    for (int p = 1; p <= npatt; ++p) {
      auto& w = ph.pat(p).profile_code;
      if (c.vary_cell)
        for (int k = 6; k <= 11; ++k)
          if (std::fabs(w(k)) < code_zero_limit) w(k) = 1.0f;
      // After VARY, so FIX wins when both name the cell. Both come before cell_const, which
      // numbers the bare 1.0 of a and copies its word where the class ties the axes.
      if (c.fix_cell)
        for (int k = 6; k <= 11; ++k) w(k) = 0;
      cell_const(i, p, n);
      tr.line("    Cell codes of pattern " + std::to_string(p) + ":" + codes_text(&w(6), 6));
    }
    // 8. Atoms.
    if (!atoms_of_phase_treated(ph.Jbt)) continue;
    latsym(ph.spg.lattice_letter.view());
    tr.line("    Lattice " + std::string(ph.spg.lattice_letter.view()) + ", Laue class " +
            std::string(trim_right(ph.spg.laue_class.view())));
    const auto& vary_lists = c.lists[0];
    const auto& fix_lists = c.lists[1];
    for (int a = first_atom + 1; a <= first_atom + nat; ++a) {
      pcr_atom& at = job.atom(a);
      const vec3f xa{{at.value(1), at.value(2), at.value(3)}};
      // 1. Shared site.
      int partner = 0;
      // Searches back to the nearest earlier atom of the same phase with the same N_t. Earlier
      // atoms have been treated already, so the words copied from the partner carry their final
      // numbers.
      for (int b = a - 1; b > first_atom; --b) {
        const pcr_atom& o = job.atom(b);
        if (o.N_t == at.N_t && equal_vector_r(vec3f{{o.value(1), o.value(2), o.value(3)}}, xa, 3)) {
          partner = b;
          break;
        }
      }
      if (partner != 0) {
        const pcr_atom& o = job.atom(partner);
        for (int k = 1; k <= 3; ++k) {
          at.code(k) = o.code(k);
          // The values are copied as well as the codes: the two positions may differ within the
          // tolerance, and equal shifts would keep that difference.
          at.value(k) = o.value(k);
        }
        if (o.N_t != 0)
          for (int k = 13; k <= 18; ++k) at.code(k) = o.code(k);
        else
          at.code(4) = o.code(4);
        tr.line("    " + std::string(at.Atom.view()) + " shares the site of " + std::string(trim_right(o.Atom.view())));
        // The remaining steps are skipped for this atom; its coordinate codes come from the
        // partner, whose own selectors, FIX flags and site rules have shaped them.
        continue;
      }
      // 2. Conversion of Biso.
      if (at.N_t == -2 || at.N_t == -5) {
        // The positive N_t records that the atom now holds betas. It has to be set before six is
        // computed, so that the steps below use slots 13..18.
        at.N_t = -at.N_t;
        beta6 b{}, bc{};
        get_betas_from_biso(i, at.value(4), at.code(4), b, bc);
        for (int k = 0; k < 6; ++k) {
          at.value(13 + k) = b[static_cast<std::size_t>(k)];
          at.code(13 + k) = bc[static_cast<std::size_t>(k)];
        }
        // The displacement now lives in the betas, so Biso and its code are cleared to keep it
        // from being held and refined twice.
        at.value(4) = 0;
        at.code(4) = 0;
      }
      const bool six = at.N_t == 2 || at.N_t == 5;
      // 3. Site symmetry.
      std::array<int, max_reduced_ops> site{};
      int order = 0;
      // Found once and handed to both the position and the beta rules, which would otherwise
      // search for the operators again.
      get_stabilizer(xa, ph.spg, order, site);
      order = clamp_count(order, max_reduced_ops);
      // 4, 5. VARY: only zero code words change.
      auto vary_code = [](float& w, float to) {
        // An existing number or multiplier is not overwritten. The selectors run before the phase
        // flags, so with "VARY xyz 0.5 x_Fe1" the x of Fe1 gets 1.0 and its zero y and z get 0.5.
        if (std::fabs(w) < code_zero_limit) w = to;
      };
      auto vary_b = [&](float to) {
        if (six)
          for (int k = 13; k <= 18; ++k) vary_code(at.code(k), to);
        else
          vary_code(at.code(4), to);
      };
      if (in_list(vary_lists[0], at.Atom))
        for (int k = 1; k <= 3; ++k) vary_code(at.code(k), 1.0f);
      for (int k = 1; k <= 3; ++k)
        if (in_list(vary_lists[static_cast<std::size_t>(k)], at.Atom)) vary_code(at.code(k), 1.0f);
      if (in_list(vary_lists[4], at.Atom)) vary_b(1.0f);
      if (c.vary_xyz)
        for (int k = 1; k <= 3; ++k) vary_code(at.code(k), c.xyz_mult);
      if (c.vary_b) vary_b(c.b_mult);
      // 6, 7. FIX: code words := 0.
      if (in_list(fix_lists[0], at.Atom))
        for (int k = 1; k <= 3; ++k) at.code(k) = 0;
      // The FIX steps follow the VARY steps, so an atom named in both ends up fixed.
      for (int k = 1; k <= 3; ++k)
        if (in_list(fix_lists[static_cast<std::size_t>(k)], at.Atom)) at.code(k) = 0;
      if (in_list(fix_lists[4], at.Atom)) {
        if (at.N_t == 2 || std::abs(at.N_t) == 5)
          for (int k = 13; k <= 18; ++k) at.code(k) = 0;
        else
          at.code(4) = 0;
      }
      if (c.fix_xyz)
        for (int k = 1; k <= 3; ++k) at.code(k) = 0;
      if (c.fix_b) {
        at.code(4) = 0;
        if (six)
          for (int k = 13; k <= 18; ++k) at.code(k) = 0;
      }
      // 8. Positions.
      vec3f pc{{at.code(1), at.code(2), at.code(3)}};
      // Runs after VARY and FIX, so that freshly varied coordinates get numbers, those the site
      // does not allow to move are cleared, and a coordinate tied to a fixed one is fixed too.
      get_atompos_ctr(xa, ph.spg, n, pc, order, std::span<const int>(site.data(), static_cast<std::size_t>(order)));
      for (int k = 1; k <= 3; ++k) at.code(k) = pc(k);
      // 9. Betas.
      if (six) {
        beta6 b{}, bc{};
        for (int k = 0; k < 6; ++k) {
          b[static_cast<std::size_t>(k)] = at.value(13 + k);
          bc[static_cast<std::size_t>(k)] = at.code(13 + k);
        }
        get_atombet_ctr(xa, b, ph.spg, n, bc, order, std::span<const int>(site.data(), static_cast<std::size_t>(order)));
        for (int k = 0; k < 6; ++k) {
          // The values go back together with the codes, because the site rules may have set a beta
          // to 0 or to a multiple of another.
          at.value(13 + k) = b[static_cast<std::size_t>(k)];
          at.code(13 + k) = bc[static_cast<std::size_t>(k)];
        }
      }
      if (tr.on) {
        std::string s = "    " + std::string(at.Atom.view()) + " site order " + std::to_string(order) + ":" +
                        codes_text(&at.code(1), 3);
        if (six) s += " betas:" + codes_text(&at.code(13), 6);
        else s += " Biso:" + codes_text(&at.code(4), 1);
        tr.line(s);
      }
    }
  }
  // Pairs with set_epsg near the top of the function.
  set_epsg_default();
  // Holds the last number given, including numbers whose coordinate was then fixed or tied, so it
  // can exceed the count of parameters in use.
  highest_param = n;
  tr.line(fline(ffmt("(A,I6)", " => Highest parameter number given: ", n)));
  if (tr.on) unit_close(channel_symmetry_trace);
}
