// Test fixture: table groups from the constructor, and space_group records of
// no table row made from operator texts, laid out as the constructor lays
// them out (reduced set, inverted half, centring copies). The closure is a
// plain product closure modulo lattice translations; the oracle script also
// uses it to build every table row from cctbx's operators.
#pragma once
#include <array>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"

namespace fixture {

inline float frac(float v) {
  float f = v - std::floor(v);
  if (f > 0.99999f) f = 0.0f;
  if (f < 0.00001f) f = 0.0f;
  return f;
}

inline vec3f frac3(const vec3f& t) { return {{frac(t(1)), frac(t(2)), frac(t(3))}}; }

inline bool same_t(const vec3f& a, const vec3f& b) {
  for (int i = 1; i <= 3; ++i) {
    float d = a(i) - b(i);
    d -= std::round(d);
    if (std::fabs(d) > 1e-4f) return false;
  }
  return true;
}

inline bool same_op(const sym_oper& a, const sym_oper& b) {
  return a.rotation == b.rotation && same_t(a.translation, b.translation);
}

inline sym_oper mul(const sym_oper& a, const sym_oper& b) {
  sym_oper r;
  r.rotation = a.rotation * b.rotation;
  vec3f t;
  for (int i = 1; i <= 3; ++i)
    t(i) = a.rotation(i, 1) * b.translation(1) + a.rotation(i, 2) * b.translation(2) +
           a.rotation(i, 3) * b.translation(3) + a.translation(i);
  r.translation = frac3(t);
  return r;
}

inline std::vector<std::string> split_ops(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ';') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  std::vector<std::string> kept;
  for (auto& t : out)
    if (t.find_first_not_of(' ') != std::string::npos) kept.push_back(t);
  return kept;
}

inline sym_oper parse_op(const std::string& text) {
  sym_oper op;
  read_xsym(text, 1, op.rotation, op.translation);
  if (symm_error) throw std::runtime_error("bad operator " + text);
  op.translation = frac3(op.translation);
  return op;
}

// The closure of the operators, identity first, in order of discovery.
inline std::vector<sym_oper> closure(const std::vector<sym_oper>& gens) {
  std::vector<sym_oper> g;
  // Positions in g of the operators found so far, by rotation: a new product
  // is compared only with those of its own rotation.
  std::map<std::array<int, 9>, std::vector<std::size_t>> by_rotation;
  auto add = [&](const sym_oper& o) {
    std::vector<std::size_t>& same = by_rotation[o.rotation.a];
    for (std::size_t i : same)
      if (same_t(g[i].translation, o.translation)) return;
    same.push_back(g.size());
    g.push_back(o);
  };
  sym_oper e;
  e.rotation = mat3i::identity();
  add(e);
  for (const auto& o : gens) add(o);
  for (std::size_t i = 0; i < g.size(); ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      add(mul(g[i], g[j]));
      add(mul(g[j], g[i]));
      if (g.size() > 192) throw std::runtime_error("closure above 192 operators");
    }
  return g;
}

inline const char* system_of(int number) {
  if (number <= 2) return "Triclinic";
  if (number <= 15) return "Monoclinic";
  if (number <= 74) return "Orthorhombic";
  if (number <= 142) return "Tetragonal";
  if (number <= 167) return "Rhombohedral";
  if (number <= 194) return "Hexagonal";
  return "Cubic";
}

inline char family_of(int number) {
  if (number <= 2) return 'a';
  if (number <= 15) return 'm';
  if (number <= 74) return 'o';
  if (number <= 142) return 't';
  if (number <= 194) return 'h';
  return 'c';
}

// A group from generator (or full operator) texts separated by ";". With a
// table row (1-612) the record takes its number, symbols, Laue class and
// setting note; without one it is a group of no table row (number 0).
inline space_group from_operators(std::string_view texts, int table_row = 0, std::string_view laue = "?") {
  std::vector<sym_oper> gens;
  for (const auto& t : split_ops(texts)) gens.push_back(parse_op(t));
  const std::vector<sym_oper> all = closure(gens);

  space_group g;
  // Centring translations.
  std::vector<vec3f> lat;
  for (const auto& o : all)
    if (o.rotation == mat3i::identity()) lat.push_back(o.translation);
  auto is_lattice = [&](const vec3f& t) {
    for (const auto& l : lat)
      if (same_t(l, t)) return true;
    return false;
  };
  mat3i minus_i = mat3i::identity();
  for (auto& v : minus_i.a) v = -v;
  int code = 1;
  vec3f centre{};
  for (const auto& o : all)
    if (o.rotation == minus_i) {
      if (is_lattice(o.translation)) {
        code = 2;
        centre = vec3f{};
        break;
      }
      if (code == 1) {
        code = 0;
        centre = 0.5f * o.translation;
      }
    }
  // Reduced set: one operator per rotation, and per +-rotation for a centric group.
  std::vector<sym_oper> red;
  for (const auto& o : all) {
    bool covered = false;
    for (const auto& r : red) {
      mat3i neg = r.rotation;
      for (auto& v : neg.a) v = -v;
      if (r.rotation == o.rotation || (code != 1 && neg == o.rotation)) covered = true;
    }
    if (!covered) red.push_back(o);
  }
  g.num_ops = static_cast<int>(red.size());
  g.centric_code = code;
  g.inversion_centre = centre;
  g.num_lattice = static_cast<int>(lat.size());
  for (std::size_t i = 0; i < lat.size() && i < g.lattice_vectors.size(); ++i) g.lattice_vectors[i] = lat[i];
  std::vector<sym_oper> ops = red;
  if (code != 1)
    for (const auto& r : red) {
      sym_oper v;
      v.rotation = r.rotation;
      for (auto& x : v.rotation.a) x = -x;
      v.translation = frac3(2.0f * centre - r.translation);
      ops.push_back(v);
    }
  const std::size_t n = ops.size();
  for (std::size_t k = 1; k < lat.size() && k < 4; ++k)
    for (std::size_t i = 0; i < n; ++i) {
      sym_oper v = ops[i];
      v.translation = frac3(v.translation + lat[k]);
      ops.push_back(v);
    }
  if (ops.size() != all.size()) throw std::runtime_error("layout does not cover the group");
  g.multiplicity = static_cast<int>(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    g.ops[i] = ops[i];
    g.op_texts[i] = get_symsymbi(ops[i].rotation, ops[i].translation);
  }
  text<1> letter;
  std::vector<vec3f> nonzero(lat.begin() + 1, lat.end());
  get_lattice_type(static_cast<int>(nonzero.size()), nonzero, letter);
  g.lattice_letter = letter;
  g.hexagonal = is_hexa(g.num_ops, std::span<const sym_oper>(g.ops.data(), static_cast<std::size_t>(g.num_ops)));
  g.laue_class = laue;
  if (table_row > 0) {
    const spgr_info_row& row = spgr_table_row(table_row);
    g.number = row.number;
    g.hm_symbol = row.hm.view();
    g.hall_symbol = row.hall.view();
    g.table_setting = row.setting_note.view();
    g.laue_class = laue_class_list[static_cast<std::size_t>(row.laue_code - 1)];
    g.crystal_system = system_of(row.number);
    g.lattice_symbol = std::string(1, family_of(row.number)) + std::string(g.lattice_letter.trimmed());
  }
  return g;
}

// A table group built by the constructor from its number or symbol.
inline space_group table(std::string_view symbol) {
  space_group g;
  set_spacegroup(symbol, g);
  if (symm_error) throw std::runtime_error("set_spacegroup " + std::string(symbol) + ": " + symm_error_message.str());
  return g;
}

// The default setting of a space-group number.
inline space_group standard(int number) { return table(std::to_string(number)); }

}  // namespace fixture
