// reflections_utilities: the reciprocal asymmetric units of the Laue classes.
//
// Each rule first makes the first non-zero component of h (in the rule's
// order) positive, then tests the region. The regions are fundamental domains
// of the Laue groups in their standard orientation (International Tables for
// Crystallography Vol. B, reciprocal-space asymmetric units), chosen so that
// they lie in the index boxes that the list generators scan.
#include <algorithm>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "reflections/reflections_utilities.h"
#include "reflections/reflections_utilities_internal.h"

using refl_detail::asu_rule;

namespace {

constexpr vec3i zero{};

// h or -h, whichever has the first non-zero of components a, b, c (1-based) positive.
vec3i normalised(const vec3i& h, int a, int b, int c) {
  for (int i : {a, b, c}) {
    if (h(i) > 0) return h;
    if (h(i) < 0) return -h;
  }
  return h;
}

vec3i accept(const vec3i& h, bool ok) { return ok ? h : zero; }

vec3i rule_triclinic(const vec3i& h) { return normalised(h, 3, 1, 2); }

vec3i rule_mono_b(const vec3i& h0) {
  const vec3i h = normalised(h0, 3, 2, 1);
  return accept(h, h(3) == 0 ? h(1) >= 0 : (h(2) >= 0 && h(3) >= 0));
}

vec3i rule_mono_c(const vec3i& h0) {
  const vec3i h = normalised(h0, 3, 2, 1);
  return accept(h, h(2) == 0 ? h(1) >= 0 : (h(2) >= 0 && h(3) >= 0));
}

// Unique axis a: the 2-fold maps (h,k,l) to (h,-k,-l), the mirror to (-h,k,l).
// Region h >= 0, l >= 0, with k >= 0 on the plane l = 0.
vec3i rule_mono_a(const vec3i& h0) {
  const vec3i h = normalised(h0, 3, 1, 2);
  return accept(h, h(3) == 0 ? (h(1) >= 0 && h(2) >= 0) : (h(1) >= 0 && h(3) >= 0));
}

vec3i rule_ortho(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, h(1) >= 0 && h(2) >= 0 && h(3) >= 0);
}

vec3i rule_4m(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, (h(1) == 0 && h(2) >= 0 && h(3) >= 0) || (h(1) > 0 && h(2) > 0 && h(3) >= 0));
}

vec3i rule_4mmm(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, h(1) >= 0 && h(2) >= 0 && h(3) >= 0 && h(2) <= h(1));
}

vec3i rule_6m(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, (h(1) > 0 && h(2) > 0 && h(3) >= 0) || (h(1) == 0 && h(2) >= 0 && h(3) >= 0));
}

vec3i rule_6mmm(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, h(2) >= 0 && h(2) <= h(1) && h(3) >= 0);
}

vec3i rule_3(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, (h(1) == 0 && h(2) == 0 && h(3) > 0) || (h(1) + h(2) > 0 && h(3) > 0) ||
                       (h(1) > 0 && h(2) >= 0 && h(3) == 0));
}

// -3m1: above the plane l = 0 the 60-degree sector between the mirror lines
// h = 0 and k = 0; on the plane, where the 2-folds along hh0 act too, the
// 30-degree sector h >= k >= 0.
vec3i rule_3m(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, (h(3) > 0 && h(1) >= 0 && h(2) >= 0) || (h(3) == 0 && h(2) >= 0 && h(2) <= h(1)));
}

vec3i rule_31m(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, (h(1) >= h(2) && h(2) > 0) || (h(1) >= 0 && h(2) == 0 && h(3) >= 0));
}

vec3i rule_m3(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, h(3) >= 0 && ((h(1) >= h(3) && h(2) == h(3)) || (h(1) > h(3) && h(2) > h(3))));
}

vec3i rule_m3m(const vec3i& h0) {
  const vec3i h = normalised(h0, 1, 2, 3);
  return accept(h, h(1) >= h(2) && h(2) >= h(3) && h(3) >= 0);
}

// Greater in the order of (l, h, k).
bool greater_lhk(const vec3i& a, const vec3i& b) {
  if (a(3) != b(3)) return a(3) > b(3);
  if (a(1) != b(1)) return a(1) > b(1);
  return a(2) > b(2);
}

// The member of the Laue class of h greatest in (l, h, k).
vec3i laue_representative(const vec3i& h, const space_group& g) {
  vec3i best = greater_lhk(-h, h) ? -h : h;
  const int n = refl_detail::reduced_count(g);
  for (int i = 1; i < n; ++i) {
    const vec3i k = hr_i(h, g.ops[static_cast<std::size_t>(i)].rotation);
    if (greater_lhk(k, best)) best = k;
    if (greater_lhk(-k, best)) best = -k;
  }
  return best;
}

vec3i apply_rule(asu_rule r, const vec3i& h, const space_group& g) {
  switch (r) {
    case asu_rule::none: return zero;
    case asu_rule::triclinic: return rule_triclinic(h);
    case asu_rule::mono_a: return rule_mono_a(h);
    case asu_rule::mono_b: return rule_mono_b(h);
    case asu_rule::mono_c: return rule_mono_c(h);
    case asu_rule::ortho: return rule_ortho(h);
    case asu_rule::t4m: return rule_4m(h);
    case asu_rule::t4mmm: return rule_4mmm(h);
    case asu_rule::tri3: return rule_3(h);
    case asu_rule::tri3m: return rule_3m(h);
    case asu_rule::tri31m: return rule_31m(h);
    case asu_rule::h6m: return rule_6m(h);
    case asu_rule::h6mmm: return rule_6mmm(h);
    case asu_rule::c_m3: return rule_m3(h);
    case asu_rule::c_m3m: return rule_m3m(h);
    case asu_rule::general: return asu_hkl_general(h, g);
  }
  return zero;
}

// The text with leading blanks removed, lower-cased, cut to n characters.
std::string laue_key(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string t(s.substr(i, n));
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Unique-axis letter of a monoclinic table setting: of its first two
// characters (leading blanks removed when asked), the first, or the second
// when the first is "-".
char setting_letter(const space_group& g, bool strip) {
  std::string two(g.table_setting.sub(1, 2));
  if (strip) {
    std::size_t i = 0;
    while (i < two.size() && two[i] == ' ') ++i;
    two = two.substr(i);
  }
  if (two.empty()) return ' ';
  if (two[0] == '-') return two.size() > 1 ? two[1] : ' ';
  return two[0];
}

}  // namespace

namespace refl_detail {

asu_rule rule_of(const space_group& g, bool strip_setting_blanks) {
  const int n = g.number;
  if (n < 1 || n > 230) return g.num_ops >= 1 ? asu_rule::general : asu_rule::none;
  if (n <= 2) return asu_rule::triclinic;
  if (n <= 15) {
    const char c = setting_letter(g, strip_setting_blanks);
    return c == 'a' ? asu_rule::mono_a : c == 'c' ? asu_rule::mono_c : asu_rule::mono_b;
  }
  if (n <= 74) return asu_rule::ortho;
  if (n <= 88) return asu_rule::t4m;
  if (n <= 142) return asu_rule::t4mmm;
  if (n <= 167) {
    // Rhombohedral axes: the hexagonal-axes rules do not apply.
    if (setting_letter(g, true) == 'R') return asu_rule::general;
    if (n <= 148) return asu_rule::tri3;
    switch (n) {
      case 149: case 151: case 153: case 157: case 159: case 162: case 163: return asu_rule::tri31m;
      default: return asu_rule::tri3m;
    }
  }
  if (n <= 176) return asu_rule::h6m;
  if (n <= 194) return asu_rule::h6mmm;
  if (n <= 206) return asu_rule::c_m3;
  return asu_rule::c_m3m;
}

}  // namespace refl_detail

vec3i asu_hkl(const vec3i& h, const space_group& g) { return apply_rule(refl_detail::rule_of(g, true), h, g); }

vec3i asu_hkl_triclinic(const vec3i& h) { return rule_triclinic(h); }

vec3i asu_hkl_monoclinic(const vec3i& h, std::string_view axis) {
  const std::string a = laue_key(axis, 1);
  if (a.empty() || a == "b") return rule_mono_b(h);
  if (a == "c") return rule_mono_c(h);
  if (a == "a") return rule_mono_a(h);
  return zero;
}

vec3i asu_hkl_orthorhombic(const vec3i& h) { return rule_ortho(h); }

vec3i asu_hkl_tetragonal(const vec3i& h, std::string_view laue) {
  const std::string a = laue_key(laue, 5);
  if (a == "4/m") return rule_4m(h);
  if (a == "4/mmm") return rule_4mmm(h);
  return zero;
}

vec3i asu_hkl_hexagonal(const vec3i& h, std::string_view laue) {
  const std::string a = laue_key(laue, 5);
  if (a == "6/m") return rule_6m(h);
  if (a == "6/mmm") return rule_6mmm(h);
  return zero;
}

vec3i asu_hkl_trigonal(const vec3i& h, std::string_view laue) {
  const std::string a = laue_key(laue, 4);
  if (a == "-3") return rule_3(h);
  if (a == "-3m") return rule_3m(h);
  if (a == "-31m") return rule_31m(h);
  return zero;
}

vec3i asu_hkl_cubic(const vec3i& h, std::string_view laue) {
  const std::string a = laue_key(laue, 4);
  if (a == "m-3") return rule_m3(h);
  if (a == "m-3m") return rule_m3m(h);
  return zero;
}

vec3i asu_hkl_general(const vec3i& h, const space_group& g) {
  if (h == zero) return zero;
  const vec3i r = laue_representative(h, g);
  return (r == h || r == -h) ? r : zero;
}

vec3i get_hequiv_asu(const vec3i& h, const space_group& g) {
  const asu_rule rule = refl_detail::rule_of(g, true);
  if (rule == asu_rule::general) return h == zero ? zero : laue_representative(h, g);
  const int n = refl_detail::reduced_count(g);
  vec3i k = h;
  for (int i = 0; i < n; ++i) {
    k = hr_i(h, g.ops[static_cast<std::size_t>(i)].rotation);
    const vec3i r = apply_rule(rule, k, g);
    if (r != zero) return r;
  }
  return k;
}

void write_asu(const space_group& g, std::optional<int> unit) {
  using refl_detail::asu_texts;
  const char* text = nullptr;
  switch (refl_detail::rule_of(g, true)) {
    case asu_rule::none: break;
    case asu_rule::triclinic: text = asu_texts[0]; break;
    case asu_rule::mono_b: text = asu_texts[1]; break;
    case asu_rule::mono_c: text = asu_texts[2]; break;
    // The table's text for axis a ("0kl: l >=0") names the wrong plane.
    case asu_rule::mono_a: text = "hkl: h >=0, l >=0   hk0: k >=0"; break;
    case asu_rule::ortho: text = asu_texts[4]; break;
    case asu_rule::t4m: text = asu_texts[5]; break;
    case asu_rule::t4mmm: text = asu_texts[6]; break;
    case asu_rule::tri3: text = asu_texts[7]; break;
    case asu_rule::tri31m: text = asu_texts[8]; break;
    // The table's text for -3m ("hkl: h >=0  h >=k ...") names another region
    // than the one rule_3m accepts (the 60-degree sector h, k >= 0 for l > 0).
    case asu_rule::tri3m: text = "hkl: h >=0, k >=0, l >0   and  hk0: h >=k >=0"; break;
    case asu_rule::h6m: text = asu_texts[10]; break;
    case asu_rule::h6mmm: text = asu_texts[11]; break;
    case asu_rule::c_m3: text = asu_texts[12]; break;
    case asu_rule::c_m3m: text = asu_texts[13]; break;
    case asu_rule::general: text = "hkl: l >=0, the member of its class first in decreasing (l, h, k)"; break;
  }
  if (!text) {
    set_error(refl_error, refl_error_message, " SpaceGroup Laue Wrong");
    return;
  }
  const int u = unit.value_or(unit_stdout);
  unit_write(u, " => Reciprocal Asymmetric Unit \n");
  unit_write(u, ffmt("(9x,'[',a5,']',2x,a)", g.laue_class, padded(text, 110)));
}
