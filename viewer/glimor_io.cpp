/*
 * Reads a scene file in two passes and writes the scene back. read_zvt_file first judges the lines
 * with bad_statement and bad_option and returns at the first fault, while the scene lists are
 * still untouched; then it empties them and lets a reader walk the same lines, pushing atoms,
 * bonds, polyhedra and magnetic atoms. Both passes split lines through line_t, so they agree on
 * what a statement is. The reader carries colour, radius, the open block and a pending magnetic
 * atom from line to line, so the order of lines matters. write_zvt_file prints the lists in the
 * same syntax and puts the file in place through a temporary.
 */
#include "viewer/glimor_io.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/long_lines.h"
#include "base/paths.h"
#include "text/crystal_types.h"
#include "text/string_utilities.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_atomic_table.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_geometry.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_poly_tree.h"
#include "viewer/glimor_scene_list.h"

namespace glimor_io {
namespace {

using glimor_matom_tree::component;
using rgba = std::array<float, 4>;

// Limits of one read (the surplus of a run is dropped).
constexpr std::size_t max_generators = 192, max_k = 24, max_symm = 192, max_msym = 24, max_components = 24;

// The statements, longest first where one begins another.
const char* const statements[] = {"ARROW_DISP", "LATTICE", "SPACEG", "ROTXYZ", "MATOM", "ROTAX", "SPHER", "GENR",
                                  "VIEW",       "CELL",    "ATOM",   "BOND",   "CONN",  "POLY",  "SYMM",  "MSYM",
                                  "BKG",        "BOX",     "SKP",    "K",      "{",     "}"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A comma parts words but is no blank: rest() strips leading blanks only, so a comma there stays
// in the text.
bool is_sep(char c) { return is_space(c) || c == ','; }

// The value words of s: blank or comma separated, a slash ends them.
std::vector<std::string> words_of(std::string_view s) {
  // Runs of separators collapse, so "1,,2" gives two words and no empty one. A slash ends the list
  // even inside a word: "0.5 1/2" gives "0.5" and "1".
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_sep(s[i])) ++i;
    if (i >= s.size() || s[i] == '/') break;
    std::size_t j = i;
    while (j < s.size() && !is_sep(s[j]) && s[j] != '/') ++j;
    w.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// Takes Fortran exponents as well: "1.5D+3" becomes "1.5e+3" and reads as 1500. v is written on
// success only.
bool to_real(const std::string& w, float& v) {
  std::string t = w;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  const char* b = t.c_str();
  char* e = nullptr;
  const float x = std::strtof(b, &e);
  // The whole word must be used up, so "12abc" fails. The finite test turns away "nan", "inf" and
  // a number such as 1e50, for which strtof gives infinity.
  if (e == b || *e != '\0' || !std::isfinite(x)) return false;
  v = x;
  return true;
}

// Colours are red, green, blue and alpha from 0 to 1.
bool colour_value(float x) { return x >= 0.0f && x <= 1.0f; }

// "3.0" is no integer here, since the point is left over. The range test also catches strtol's
// overflow values and keeps the cast to int within range.
bool to_int(const std::string& w, int& v) {
  const char* b = w.c_str();
  char* e = nullptr;
  const long x = std::strtol(b, &e, 10);
  if (e == b || *e != '\0' || x < -1000000 || x > 1000000) return false;
  v = static_cast<int>(x);
  return true;
}

// n reals from the words; false (out untouched) when they are not there.
template <std::size_t N>
bool reals(const std::vector<std::string>& w, std::size_t from, std::array<float, N>& out) {
  // Words beyond from + N are not looked at, so options may follow the numbers on the same line.
  if (w.size() < from + N) return false;
  std::array<float, N> r{};
  for (std::size_t i = 0; i < N; ++i)
    if (!to_real(w[from + i], r[i])) return false;
  // Copied only when all N have been read, so a caller may ignore the result and keep the default
  // it put in out.
  out = r;
  return true;
}

// One line of the file: its text (256 characters at most), its upper-case
// copy, its words and the upper-case words.
struct line_t {
  std::string text, upper;
  std::vector<std::string> words, upper_words;
  std::string key;           // the statement
  std::size_t values_at = 0; // where the statement's values begin

  explicit line_t(std::string_view raw) {
    text = std::string(raw.substr(0, std::min<std::size_t>(256, raw.size())));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    upper = u_case(text);
    words = words_of(text);
    // Same positions as words: after() finds an option here and takes its values from words by the
    // same index.
    upper_words = words_of(upper);
    key = statement_of(text, values_at);
  }
  // The mark must be the very first character. With a blank before it, it is an ordinary first
  // word.
  bool comment() const { return !text.empty() && (text[0] == '!' || text[0] == '#'); }
  // The option word o anywhere on the line, as a whole word.
  bool has(std::string_view o) const {
    // Words after a slash are not in the list, so an option written there does not count.
    return std::find(upper_words.begin(), upper_words.end(), o) != upper_words.end();
  }
  // The words after the first option word o.
  std::vector<std::string> after(std::string_view o) const {
    auto it = std::find(upper_words.begin(), upper_words.end(), o);
    if (it == upper_words.end()) return {};
    return {words.begin() + (it - upper_words.begin()) + 1, words.end()};
  }
  // The statement's value words.
  std::vector<std::string> values() const { return words_of(std::string_view(text).substr(values_at)); }
  // The rest of the line after the statement, leading blanks removed, cut to 80.
  std::string rest() const {
    // Cut from the text and not joined from words: a symbol such as "P 21/c" holds a blank and a
    // slash, at which words_of would part or end it.
    std::string_view r = std::string_view(text).substr(values_at);
    while (!r.empty() && is_space(r.front())) r.remove_prefix(1);
    return std::string(r.substr(0, std::min<std::size_t>(80, r.size())));
  }
};

// The rotation that turns the z axis onto d: theta is the angle between them and (-v[1], v[0], 0)
// is z cross v, the axis of the turn. For d = (1, 0, 0) theta is 90 degrees, the axis is y and the
// result (0.7071, 0, 0.7071, 0). When d or the axis is too short to be normalised, q comes back
// unchanged.
quaternion q_view(const vec3f& d, const quaternion& q) {
  const float n = glimor_geometry::vect_norm_3d(d);
  if (n <= 1e-5f) return q;
  const vec3f v{{d[0] / n, d[1] / n, d[2] / n}};
  // Rounding can leave v[2] a little above 1, where acos would give NaN.
  const float theta = std::acos(std::clamp(v[2], -1.0f, 1.0f));
  vec3f a{{-v[1], v[0], 0.0f}};
  const float an = glimor_geometry::vect_norm_3d(a);
  if (an <= 1e-5f) return q;
  const float s = std::sin(theta / 2);
  return {std::cos(theta / 2), s * a[0] / an, s * a[1] / an, s * a[2] / an};
}

float sind(float a) { return std::sin(a * 3.14159265358979f / 180.0f); }
float cosd(float a) { return std::cos(a * 3.14159265358979f / 180.0f); }

// The working state of one read.
struct reader {
  quaternion* q = nullptr;
  // Stays in force from line to line. Atoms, bonds and polyhedra use it only when their own line
  // has COLOR; the components of a magnetic atom take it as it stands.
  rgba C{1, 1, 1, 1};
  // R is likewise used only by a line that names RADIUS. S holds for one magnetic atom and is set
  // back to 1 once that atom is pushed.
  float R = 1.0f, S = 1.0f;
  int G = 0;
  bool in_block = false, first_matom_seen = false, generators_allowed = true;
  std::string lattice;
  std::vector<vec3f> k;
  std::vector<std::string> symm;
  // One row for each entry of symm, added together with it, so that back() is the row of the last
  // SYMM line.
  std::vector<std::vector<std::string>> msym;
  // the pending magnetic atom
  bool pending = false;
  std::string plabel, psymbol;
  vec3f pxf{};
  int phidden = 0;

  void options(const line_t& l) {
    // read_zvt_file sets -0.5 before the reader starts, so 0 tells write_zvt_file that the option
    // was present.
    if (l.has("ARROW_DISP")) glimor_objects_definition::arrow_start = 0.0f;
    if (l.has("GROUP")) G = 1;
    if (l.has("COLOR")) reals(l.after("COLOR"), 0, C);
    if (l.has("RADIUS")) {
      std::array<float, 1> r{R};
      if (reals(l.after("RADIUS"), 0, r)) R = r[0];
    }
    // Outside the braces SCALE has no effect, as only magnetic atoms use S.
    if (in_block && l.has("SCALE")) {
      std::array<float, 1> s{S};
      if (reals(l.after("SCALE"), 0, s)) S = s[0];
    }
  }

  void view(const line_t& l) {
    const auto v = l.values();
    if (l.key == "VIEW") {
      std::array<float, 3> d{};
      if (reals(v, 0, d)) *q = q_view({{d[0], d[1], d[2]}}, *q);
    } else if (l.key == "ROTXYZ") {
      std::array<float, 3> a{};
      if (reals(v, 0, a)) {
        // Each quaternion takes half its angle. ROTXYZ 90 0 0 gives qx = (0.7071, 0.7071, 0, 0),
        // while qy and qz are (1, 0, 0, 0) and change nothing. Rotations do not commute, so the
        // order of the product matters.
        const quaternion qx{cosd(a[0] / 2), sind(a[0] / 2), 0, 0}, qy{cosd(a[1] / 2), 0, sind(a[1] / 2), 0},
            qz{cosd(a[2] / 2), 0, 0, sind(a[2] / 2)};
        *q = glimor_quaternion::q_mult_q(glimor_quaternion::q_mult_q(qz, qy), qx);
      }
    } else if (l.key == "ROTAX") {
      std::array<float, 4> a{};
      // The angle comes first and the axis after it, the order in which write_zvt_file prints
      // them.
      if (reals(v, 0, a)) *q = glimor_quaternion::q_from_rot(a[0], {{a[1], a[2], a[3]}});
    } else if (l.key == "SPHER") {
      std::array<float, 2> a{};
      // The first angle is measured from z, the second from x in the xy plane: SPHER 90 0 looks
      // along (1, 0, 0).
      if (reals(v, 0, a))
        *q = q_view({{sind(a[0]) * cosd(a[1]), sind(a[0]) * sind(a[1]), cosd(a[0])}}, *q);
    }
  }

  void define_phase() {
    // The phase is fixed at the first MATOM line. LATTICE, K, SYMM and MSYM lines must therefore
    // come before it; later ones are still collected but no longer handed on.
    if (first_matom_seen) return;
    first_matom_seen = true;
    std::vector<std::vector<std::string>> m = msym;
    // The last row sets the count for all: rows of 2, 2 and 1 texts are each cut to 1.
    // define_magnetic_phase needs one number for the whole phase.
    std::size_t nmsym = m.empty() ? 0 : m.back().size();
    for (auto& s : m) s.resize(nmsym);  // every SYMM line carries as many as the last
    glimor_matom_tree::define_magnetic_phase(lattice.empty() ? " " : lattice, k, symm, m, static_cast<int>(k.size()),
                                             static_cast<int>(symm.size()), static_cast<int>(nmsym));
  }

  // One component of an SKP line; false when its values do not read.
  static bool component_of(const line_t& l, const rgba& c, component& out) {
    // Static and without side effects, so that bad_statement can test an SKP line with the very
    // code that later reads it.
    const auto v = l.values();
    if (v.size() < 9) return false;
    component r;
    std::array<float, 7> x{};
    if (!to_int(v[0], r.ik) || !to_int(v[1], r.im) || !reals(v, 2, x)) return false;
    // The line gives three real parts, then three imaginary parts, then the phase: "1 1 1 2 3 0 0
    // 4 0.5" has k 1 and operator set 1, Sk = (1, 2, 3+4i) and phase 0.5.
    r.Sk = {{{x[0], x[3]}, {x[1], x[4]}, {x[2], x[5]}}};
    r.phase = x[6];
    r.color = c;
    out = r;
    return true;
  }

  // Processes the lines from i; returns the index of the next line to process.
  std::size_t line(const std::vector<std::string>& lines, std::size_t i) {
    const line_t l(lines[i]);
    if (l.comment()) return i + 1;
    // Runs before the keyword is looked at, so a line that holds nothing but COLOR and its values
    // still sets C.
    options(l);
    const int H = l.has("NODISPLAY") ? 1 : 0, M = l.has("MULTIPLE") ? 1 : 0;
    const std::string& key = l.key;
    const auto v = l.values();
    using namespace glimor_metrix;
    if (key.empty()) return i + 1;
    // Without q the view statements match no later branch either and are passed over.
    if (q && (key == "VIEW" || key == "ROTXYZ" || key == "ROTAX" || key == "SPHER")) {
      view(l);
    } else if (key == "SPACEG") {
      // Takes the rest of the line and not its words, since a symbol may hold blanks.
      define_spacegroup(l.rest());
    } else if (key == "GENR") {
      std::size_t j = i + 1;
      if (generators_allowed) {
        std::vector<std::string> ops{l.rest()};
        for (; j < lines.size(); ++j) {
          const line_t n(lines[j]);
          // A comment line ends the run too. read_zvt_file cuts its runs in the same way, so the
          // operators it tested are the ones used here.
          if (n.comment() || n.key != "GENR") break;
          if (ops.size() < max_generators) ops.push_back(n.rest());
        }
        define_spacegroup(" ", ops, static_cast<int>(ops.size()));
        // For a later run the loop above is skipped and j stays i + 1, so its lines are passed one
        // at a time without touching the group.
        generators_allowed = false;
      }
      return j;
    } else if (key == "{") {
      in_block = true;
    } else if (key == "}") {
      in_block = false;
    } else if (key == "BKG") {
      reals(v, 0, glimor_display::background_color);
    } else if (key == "BOX") {
      // Its numbers read and lie within -50 to 50 (bad_statement).
      std::array<float, 6> b{};
      if (reals(v, 0, b)) define_box(b[0], b[1], b[2], b[3], b[4], b[5]);
    } else if (key == "CELL") {
      std::array<float, 6> c{};
      if (reals(v, 0, c)) {
        define_cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]});
        // Set after define_cell, because these fields belong to the cell it has just put in place.
        if (current_cell) {
          current_cell->hidden = H;
          current_cell->several_cells = M;
          // C may still hold the colour of an earlier line, so it is not used here. Without COLOR,
          // after() gives no words, reals fails and the cell keeps the colour it has.
          std::array<float, 4> col{};
          if (reals(l.after("COLOR"), 0, col)) current_cell->color = col;
        }
      } else {
        define_cell({10, 10, 10}, {90, 90, 90});
      }
    } else if (key == "ATOM" && !in_block) {
      std::array<float, 3> x{};
      // Label and symbol are words 0 and 1; the coordinates start at word 2.
      if (v.size() >= 5 && reals(v, 2, x)) {
        // An R left by an earlier line does not count: without RADIUS on this line the radius
        // comes from the element table.
        const float radius = l.has("RADIUS") ? R : glimor_atomic_table::get_radius_from_symbol(v[1].substr(0, 2));
        glimor_atom_tree::push_atom(v[0].substr(0, 10), v[1].substr(0, 2), {{x[0], x[1], x[2]}}, radius, H,
                                    l.has("COLOR") ? &C : nullptr);
      }
    } else if (key == "BOND" || key == "CONN") {
      // BOND names labels, cut to 10 characters, and CONN symbols, cut to 2. ATOM cuts its own
      // names to the same lengths, so long names still match.
      std::array<float, 2> d{};
      if (v.size() >= 4 && reals(v, 2, d)) {
        const float radius = l.has("RADIUS") ? R : 1.0f;
        const rgba* c = l.has("COLOR") ? &C : nullptr;
        if (key == "BOND")
          glimor_bond_tree::push_bond_by_label(v[0].substr(0, 10), v[1].substr(0, 10), d[0], d[1], radius, H, c);
        else
          glimor_bond_tree::push_bond_by_symbol(v[0].substr(0, 2), v[1].substr(0, 2), d[0], d[1], radius, H, c);
      }
    } else if (key == "POLY") {
      if (!v.empty()) {
        std::array<float, 3> ec{0, 0, 0};
        reals(l.after("EDGECOL"), 0, ec);
        std::array<float, 1> w{1.0f};
        reals(l.after("RADIUS"), 0, w);
        // EDGECOL alone is enough to turn the edges on. Without it they are black.
        const int edge = l.has("EDGE") || l.has("EDGECOL") ? 1 : 0;
        glimor_poly_tree::push_poly(v[0].substr(0, 10), H, l.has("COLOR") ? &C : nullptr, edge, ec, w[0]);
      }
    } else if (!in_block) {
      // The statements below describe the magnetic phase and count only between the braces.
      return i + 1;
    } else if (key == "LATTICE") {
      if (!v.empty()) lattice = v[0].substr(0, 1);
    } else if (key == "K") {
      std::size_t j = i;
      // Starts at i itself, and the j > i test keeps the first line from ending its own run. At
      // least one line is thus always used up; otherwise the loop in read_zvt_file would never
      // move on.
      for (; j < lines.size(); ++j) {
        const line_t n(lines[j]);
        if (j > i && (n.comment() || n.key != "K")) break;
        std::array<float, 3> x{};
        if (reals(n.values(), 0, x) && k.size() < max_k) k.push_back({{x[0], x[1], x[2]}});
      }
      return j;
    } else if (key == "SYMM") {
      // Both lists grow together, so that operator s and row s of msym stay a pair.
      if (symm.size() < max_symm) {
        symm.push_back(l.rest());
        msym.emplace_back();
      }
    } else if (key == "MSYM") {
      std::size_t j = i;
      for (; j < lines.size(); ++j) {
        const line_t n(lines[j]);
        if (j > i && (n.comment() || n.key != "MSYM")) break;
        // the text from the keyword on
        std::string_view t = n.text;
        while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
        // An MSYM line before the first SYMM has no row to go to and is dropped. The keyword stays
        // in the text, because write_magnetic_structure prints these rows without adding one.
        if (!msym.empty() && msym.back().size() < max_msym)
          msym.back().emplace_back(t.substr(0, std::min<std::size_t>(80, t.size())));
      }
      return j;
    } else if (key == "MATOM") {
      // Has to come before the atom is pushed, as push_matom reads the lattice, operators and k
      // vectors of the phase.
      define_phase();
      std::array<float, 3> x{};
      if (v.size() >= 5 && reals(v, 2, x)) {
        pending = true;
        plabel = v[0].substr(0, 10);
        psymbol = v[1].substr(0, 2);
        pxf = {{x[0], x[1], x[2]}};
        phidden = H;
        // Keeps the colour of the previous atom's components from passing to this atom.
        if (!l.has("COLOR")) C = glimor_atomic_table::get_color_from_symbol(psymbol);
      }
    } else if (key == "SKP" && pending) {
      std::vector<component> comps;
      std::size_t j = i;
      for (; j < lines.size(); ++j) {
        const line_t n(lines[j]);
        if (j > i) {
          if (n.comment()) break;
          // COLOR is not in the statement table, so such a line has an empty key and is known by
          // its first word. It colours the SKP lines after it.
          if (n.key == "COLOR" || (n.key.empty() && !n.upper_words.empty() && n.upper_words[0] == "COLOR")) {
            reals(n.after("COLOR"), 0, C);
            continue;
          }
          if (n.key != "SKP") break;
          // The first line's COLOR was already taken by options(). The colour then holds for the
          // following components until another is given.
          if (n.has("COLOR")) reals(n.after("COLOR"), 0, C);
        }
        component c;
        // c is filled by component_of before the count is tested; components above the limit are
        // dropped.
        if (component_of(n, C, c) && comps.size() < max_components) comps.push_back(c);
      }
      glimor_matom_tree::push_matom(plabel, psymbol, pxf, comps, S, phidden, G);
      // GROUP and SCALE hold for one magnetic atom, so both return to their defaults before the
      // next.
      G = 0;
      S = 1.0f;
      pending = false;
      return j;
    }
    return i + 1;
  }
};

// What is wrong with a statement whose values do not read, or "" when they
// read (or the line is no statement).
std::string bad_statement(const line_t& l) {
  // The tests ask for the same word counts and positions as the branches of reader::line, so a
  // line that passes here also reads there. Change the two together.
  if (l.comment() || l.key.empty()) return {};
  const auto v = l.values();
  const std::string& k = l.key;
  std::array<float, 6> r{};
  std::array<float, 4> r4{};
  std::array<float, 3> r3{};
  std::array<float, 2> r2{};
  component c;
  const auto the = [&](const char* what) { return "a " + k + " line " + what; };
  if ((k == "ATOM" || k == "MATOM") && !(v.size() >= 5 && reals(v, 2, r3)))
    return the("without a label, a symbol and three coordinates that are numbers");
  if ((k == "BOND" || k == "CONN") && !(v.size() >= 4 && reals(v, 2, r2)))
    return the("without two names and two distances that are numbers");
  // Must stand before the cell and box tests below, which use the six numbers it leaves in r.
  if ((k == "CELL" || k == "BOX") && !reals(v, 0, r)) return the("without six numbers");
  if (k == "CELL" && !cell_has_volume(r))
    return the("whose cell has no volume (edges above 0, angles between 0 and 180 degrees)");
  if (k == "CELL" && std::any_of(r.begin(), r.begin() + 3, [](float e) { return e > longest_cell_edge; }))
    return the("with an edge beyond 1000000 angstroms");
  // The box dialog's range: the lists repeat every object over each cell of the box.
  if (k == "BOX" && !std::all_of(r.begin(), r.end(), [](float x) { return std::fabs(x) <= 50; }))
    return the("with a limit beyond -50 to 50");
  if (k == "BKG" && !reals(v, 0, r3)) return the("without three numbers");
  if (k == "BKG") {
    // Three numbers are required and a fourth is optional: "BKG 0 0 0 1.5" is refused, while a
    // fourth word that is no number is left alone.
    for (std::size_t i = 0; i < std::min<std::size_t>(4, v.size()); ++i)
      if (float x = 0; to_real(v[i], x) && !colour_value(x)) return the("with a colour beyond 0 to 1");
  }
  // Builds from the same text that the reader will pass to define_spacegroup.
  if (k == "SPACEG" && !glimor_metrix::spacegroup_builds(l.rest())) return the("whose symbol gives no space group");
  if ((k == "VIEW" || k == "ROTXYZ" || k == "K") && !reals(v, 0, r3)) return the("without three numbers");
  if (k == "ROTAX" && !reals(v, 0, r4)) return the("without four numbers");
  if (k == "SPHER" && !reals(v, 0, r2)) return the("without two numbers");
  if (k == "SKP" && !reader::component_of(l, rgba{}, c)) return the("without two integers and seven numbers");
  return {};
}

// What is wrong with the values of an option on a statement's line (or a
// COLOR line of a moment's run), or "" when they read: the reader would keep
// the earlier value in their place, and the next save write it over what the
// file said.
std::string bad_option(const line_t& l) {
  // Of the lines without a statement, only those that begin with COLOR are checked, the form a run
  // of SKP lines may hold.
  if (l.comment() || (l.key.empty() && (l.upper_words.empty() || l.upper_words[0] != "COLOR"))) return {};
  const auto colour = [&](const char* o, std::size_t n) {
    const auto w = l.after(o);
    if (w.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (float x = 0; !to_real(w[i], x) || !colour_value(x)) return false;
    return true;
  };
  const auto number = [&](const char* o, bool not_negative) {
    const auto w = l.after(o);
    float x = 0;
    // RADIUS must be 0 or more; a SCALE may be negative.
    return !w.empty() && to_real(w[0], x) && (!not_negative || x >= 0);
  };
  if (l.has("COLOR") && !colour("COLOR", 4)) return "a COLOR option without four numbers from 0 to 1";
  if (l.has("EDGECOL") && !colour("EDGECOL", 3)) return "an EDGECOL option without three numbers from 0 to 1";
  if (l.has("RADIUS") && !number("RADIUS", true)) return "a RADIUS option without a number of 0 or more";
  if (l.has("SCALE") && !number("SCALE", false)) return "a SCALE option without a number";
  return {};
}

}  // namespace

std::string statement_of(std::string_view line, std::size_t& values_at) {
  values_at = 0;
  std::size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  std::size_t j = i;
  while (j < line.size() && !is_sep(line[j])) ++j;
  const std::string word = u_case(line.substr(i, j - i));
  // A whole-word match puts the values right after the word. Otherwise the word must be a keyword
  // followed at once by a digit, a sign or a point: "ATOM1000" is ATOM, "ATOMS" is nothing. K and
  // the braces take no glued text.
  for (const char* s : statements) {
    const std::string_view k(s);
    if (word == k) {
      values_at = j;
      return std::string(k);
    }
    // A number glued to the keyword ("ATOM1000"), but not a longer word.
    if (k != "K" && k != "{" && k != "}" && word.size() > k.size() && word.compare(0, k.size(), k) == 0) {
      const char c = word[k.size()];
      if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        // Counted in the line as given, leading blanks included: for "  ATOM1000" i is 2 and the
        // values begin at 6, the digit 1.
        values_at = i + k.size();
        return std::string(k);
      }
    }
  }
  // "{" or "}" glued to what follows ("{LATTICE" is no statement).
  return {};
}

std::string read_zvt_file(std::string_view file_name, quaternion* q) {
  const std::string name(trim_right(file_name));
  // Nothing changes until the whole file is known to read.
  const auto refuse = [&](const std::string& what) {
    // The box message is cut to 80 characters; the caller gets the full text.
    io_error = 1;
    io_message = what.substr(0, 80);
    return what;
  };
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) return refuse(" The scene file " + name + " is a folder");
  // A FIFO or a device is told for what it is, never opened (a FIFO would
  // hold the open up).
  if (const std::string what = describe_non_regular_file(name); !what.empty())
    return refuse(" The scene file " + name + " is " + what + ", not a file");
  // Lines end at LF, CR LF or a lone CR, as in every reader of the suite.
  long_line_said_here stop;  // a line over any input's: said in this reader's box
  // stop has to exist before this call. A line number above 0 in it means that the read failed on
  // an overlong line and not on opening the file.
  auto text = read_text_lines(name);
  if (!text) return refuse(stop.line() > 0 ? " " + long_line_text(name, stop.line()) : " Error opening the file " + name);
  std::vector<std::string>& lines = *text;
  const auto at_line = [&](std::size_t i, const std::string& what) {
    return refuse(" Error in the scene file " + name + ", line " + std::to_string(i + 1) + ": " + what);
  };
  bool any = false;
  std::vector<std::string> warnings, passed_over;
  std::size_t block_at = 0;  // the line of the "{" still open (from 1), 0 when none
  // Each run of GENR lines is one set of operators, as the reader takes it:
  // the first gives the group, a later one counts for nothing, and either
  // must build a group.
  std::vector<std::string> generators;
  std::size_t generators_at = 0;
  const auto generators_end = [&] {
    // With no run open there is nothing to judge, so it can be called at every line that is no
    // GENR.
    if (generators.empty()) return true;
    const bool builds = glimor_metrix::spacegroup_builds(" ", generators);
    generators.clear();
    return builds;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find('\0') != std::string::npos) return at_line(i, "a NUL byte (not a text file)");
    const line_t l(lines[i]);
    if (l.comment() || l.key != "GENR") {
      if (!generators_end()) return at_line(generators_at, "a GENR run whose operators give no space group");
    } else {
      // Remembers where the run began: its fault shows only at the end, but the message names the
      // first line.
      if (generators.empty()) generators_at = i;
      if (generators.size() < max_generators) generators.push_back(l.rest());
    }
    std::string bad = bad_statement(l);
    if (bad.empty()) bad = bad_option(l);
    if (!bad.empty()) return at_line(i, bad);
    any = any || (!l.comment() && !l.key.empty());
    if (l.key == "{") block_at = i + 1;
    if (l.key == "}") block_at = 0;
    // A first word that is neither a statement nor an option (a misspelt
    // ATOM or CELL, a keyword cut short) is passed over by the reader: said.
    static const char* const options[] = {"COLOR", "RADIUS", "NODISPLAY", "MULTIPLE", "GROUP",
                                          "SCALE", "EDGE",   "EDGECOL",   "ARROW_DISP"};
    if (!l.comment() && l.key.empty() && !l.upper_words.empty() &&
        std::find(std::begin(options), std::end(options), l.upper_words[0]) == std::end(options)) {
      warnings.push_back("Line " + std::to_string(i + 1) + " of the file " + name + ": " + l.words[0] +
                         " is no statement of a scene file (passed over; Save keeps it): " +
                         std::string(trim_both(l.text)));
      // The raw line is kept, as l.text is cut at 256 characters and a later save would shorten
      // it.
      passed_over.push_back(lines[i]);
    }
  }
  // A run that reaches the end of the file has had no following line to close it.
  if (!generators_end()) return at_line(generators_at, "a GENR run whose operators give no space group");
  if (!any) return refuse(" The file " + name + " holds no statement of a scene file");
  if (block_at > 0)
    warnings.push_back("The magnetic block opened at line " + std::to_string(block_at) + " of the file " + name +
                       " is not closed: the file may be cut short inside it");
  if (!lines.empty() && !file_ends_with_line_end(name)) warnings.push_back(unended_last_line(name, lines.size()));
  // Past the last refusal, so a file that is turned away leaves the warnings and kept lines of the
  // earlier read in place.
  read_warnings = std::move(warnings);
  passed_over_lines = std::move(passed_over);

  // From here on the scene changes. The defaults go in first, so a file without SPACEG, for
  // instance, ends up in P 1 and not in the group of the scene before it.
  glimor_objects_definition::arrow_start = -0.5f;
  glimor_metrix::define_spacegroup("P 1");
  glimor_metrix::init_box();
  glimor_atom_tree::empty_atom_list();
  glimor_bond_tree::empty_bond_list();
  glimor_matom_tree::empty_matom_list();
  glimor_poly_tree::empty_poly_list();
  glimor_matom_tree::erase_magnetic_phase();
  if (q) *q = {1, 0, 0, 0};
  reader r;
  r.q = q;
  // No step in the loop head: line() returns the next index, which lies several lines on after a
  // run.
  for (std::size_t i = 0; i < lines.size();) i = r.line(lines, i);
  return {};
}

void write_zvt_file(std::string_view file_name, const quaternion& q) {
  const std::string name(trim_right(file_name));
  if (files_in_edit.count(name)) {
    io_error = 1;
    io_message = " The file is being edited! Please close the file before saving!";
    return;
  }
  using glimor_scene_list::real_field;
  // The whole text is built in memory first, so the disk is not touched before everything has been
  // formatted.
  std::ostringstream out;
  const auto& bkg = glimor_display::background_color;
  out << "BKG";
  for (float v : bkg) out << real_field(v, 7, 3);
  out << "\n";
  using namespace glimor_metrix;
  if (current_cell) {
    out << "CELL ";
    for (float v : current_cell->lengths) out << real_field(v, 10, 4);
    for (float v : current_cell->angles) out << real_field(v, 10, 4);
    out << " COLOR";
    for (float v : current_cell->color) out << real_field(v, 7, 3);
    // Blanks of equal width stand in for an absent option, which keeps the columns aligned.
    out << (current_cell->several_cells != 0 ? " MULTIPLE" : "         ")
        << (current_cell->hidden != 0 ? " NODISPLAY" : "          ") << "\n";
  }
  if (current_box) {
    out << "BOX";
    for (float v : *current_box) out << real_field(v, 8, 3);
    out << "\n";
  }
  float angle = 0;
  vec3f axis{};
  glimor_quaternion::rot_from_q(q, angle, axis);
  out << "ROTAX " << real_field(angle, 9, 3) << real_field(axis[0], 9, 5) << real_field(axis[1], 9, 5)
      << real_field(axis[2], 9, 5) << "\n";
  if (current_space_group) {
    const space_group& g = *current_space_group;
    // A group known only by its operators has no symbol to write, so each operator becomes a GENR
    // line and the reader rebuilds the group from that run.
    if (equal_text(g.hm_symbol.view(), "unknown")) {
      for (int i = 0; i < g.multiplicity; ++i) out << "GENR " << g.op_texts[i].trimmed() << "\n";
    } else {
      out << "SPACEG " << g.hm_symbol.view() << "\n";
    }
  }
  glimor_atom_tree::write_atom_list(out);
  glimor_bond_tree::write_bond_list(out);
  glimor_matom_tree::write_magnetic_structure(out);
  glimor_poly_tree::write_poly_list(out);
  // The exact comparison holds because options() stores this very value.
  if (glimor_objects_definition::arrow_start == 0.0f) out << "ARROW_DISP\n";
  for (const std::string& l : passed_over_lines) out << l << "\n";

  namespace fs = std::filesystem;
  fs::path target(name);
  fs::path temp = target;
  // Beside the target and so in the same folder, which lets the rename replace the file without
  // copying between file systems.
  temp += ".tmp~";
  auto fail = [&] {
    io_error = 1;
    io_message = (" Error opening the file " + name).substr(0, 80);
  };
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return fail();
    f << out.str();
    // Closed before the test, since a full disk may show only when the last buffered bytes are
    // written out.
    f.close();
    if (!f) {
      std::error_code ec;
      fs::remove(temp, ec);
      return fail();
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    fail();
  }
}

}  // namespace glimor_io
