// reflections_utilities: reflection lists up to a resolution limit, and their listing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "numerics/math_gen.h"  // sort_r: the index sort that fixes the order of equal s
#include "reflections/reflections_utilities.h"
#include "reflections/reflections_utilities_internal.h"

using refl_detail::asu_rule;

namespace {

// Index ranges of a scan, both ends included.
struct box {
  int h0, h1, k0, k1, l0, l1;
};

int nint_sp(float v) { return static_cast<int>(std::lround(v)); }

// Upper bounds from the cell edges; extra is 1 for the unsorted generators.
void upper_bounds(const crystal_cell& cell, float smax, float extra, box& b) {
  // An index obeys |h| <= 2 a s, because 1/d = 2s. With a = 5 and s = 0.5 the bound is 5, or 6
  // with extra 1. Rounding to nearest never goes below the integer part, so 5.4 becoming 5 loses
  // no index.
  b.h1 = nint_sp(2.0f * cell.cell_lengths(1) * smax + extra);
  b.k1 = nint_sp(2.0f * cell.cell_lengths(2) * smax + extra);
  b.l1 = nint_sp(2.0f * cell.cell_lengths(3) * smax + extra);
}

// Lower bounds: the part of the box in which the group's asymmetric unit lies.
void lower_bounds(const space_group& g, bool strip_setting_blanks, box& b) {
  const int n = g.number;
  const asu_rule rule = refl_detail::rule_of(g, strip_setting_blanks);
  // Starts from the octant of non-negative indices and opens it below where a rule accepts
  // negative ones. The negative bounds mirror h1, k1 and l1, so upper_bounds must run first.
  b.h0 = 0;
  b.k0 = 0;
  b.l0 = 0;
  // The general rule is caught before the tests on the number: a group on rhombohedral axes has a
  // number from 143 to 167 but needs this wider box.
  if (n < 1 || n > 230 || rule == asu_rule::general || n <= 2) {
    b.h0 = -b.h1;  // a half of the box: the general rule's members have l >= 0
    b.k0 = -b.k1;
  } else if (n <= 15) {
    // The region for axis a leaves the sign of k open, those for axes b and c the sign of h.
    if (rule == asu_rule::mono_a)
      b.k0 = -b.k1;
    else
      b.h0 = -b.h1;
  } else if (n >= 143 && n <= 148) {
    // rule_3 asks only for h + k > 0 when l > 0, so it accepts 2 -1 1.
    b.k0 = -b.k1;
  } else if (rule == asu_rule::tri31m) {
    // rule_31m accepts either sign of l when h >= k > 0, for example 2 1 -3.
    b.l0 = -b.l1;
  }
}

// Limits in sin(theta)/lambda from the two values (d-spacings when code says so).
void limits(float v1, float v2, std::string_view code, bool sorted, float& smin, float& smax) {
  const float lo = std::min(v1, v2), hi = std::max(v1, v2);
  // The code counts only for the sorted generators. As s = 1/(2d), the larger spacing gives the
  // lower limit: 1 and 10 become smin 0.05 and smax 0.5.
  if (sorted && !code.empty() && (code[0] == 'r' || code[0] == 'R')) {
    if (!(lo > 0.0f)) {  // a d-spacing of 0 or less has no reflection
      // A lower limit above the upper one makes scan_unique return without a reflection.
      smin = 1.0f;
      smax = 0.0f;
      return;
    }
    smin = static_cast<float>(1.0 / (2.0 * static_cast<double>(hi)));
    smax = static_cast<float>(1.0 / (2.0 * static_cast<double>(lo)));
  } else {
    smin = lo;
    smax = hi;
  }
}

void report_full(int capacity) {
  set_error(refl_error, refl_error_message, " Reflection list full: more reflections than the ", capacity,
            " places given");
}

// Scans the box in generation order and hands each reflection of the
// asymmetric unit to keep(h, s); stops when keep returns false.
template <class Keep>
void scan_unique(const crystal_cell& cell, const space_group& g, float smin, float smax, const box& b, Keep keep) {
  const asu_rule rule = refl_detail::rule_of(g, true);
  // Written as a negation so that a NaN limit ends the scan too.
  if (rule == asu_rule::none || !(smax >= smin)) return;
  for (int h = b.h0; h <= b.h1; ++h)
    for (int k = b.k0; k <= b.k1; ++k)
      for (int l = b.l0; l <= b.l1; ++l) {
        const vec3i t{{h, k, l}};
        if (h == 0 && k == 0 && l == 0) continue;
        const float s = hs_i(t, cell);
        if (s < smin || s > smax) continue;
        if (hkl_absenti(t, g)) continue;
        // asu_hkl gives back an accepted index, possibly with its sign changed, or zero. Requiring
        // equality keeps one of h and -h: in a triclinic group -1 0 0 comes back as 1 0 0 and is
        // dropped.
        if (asu_hkl(t, g) != t) continue;
        if (!keep(t, s)) return;
      }
}

// Collects the unique reflections (at most capacity) into the work arrays and
// returns the permutation that sorts them by s.
struct collected {
  // The arrays hkl, mult and s run in parallel: entry j of each belongs to the same reflection.
  std::vector<vec3i> hkl;
  std::vector<int> mult;
  std::vector<float> s;
  // Positions counted from 1; entry i names the collected reflection that goes to place i of the
  // sorted list.
  std::vector<int> order;
  bool full = false;
};

collected collect_sorted(const crystal_cell& cell, const space_group& g, bool friedel, float v1, float v2,
                         std::string_view code, int capacity) {
  collected c;
  float smin = 0, smax = 0;
  limits(v1, v2, code, true, smin, smax);
  box b{};
  upper_bounds(cell, smax, 0.0f, b);
  // The unique-axis letter with leading blanks removed, as asu_hkl reads it:
  // a box chosen from the letter as stored could miss the asymmetric unit.
  lower_bounds(g, true, b);
  // A negative capacity counts as 0, so the first reflection found already makes the list full.
  capacity = std::max(capacity, 0);
  scan_unique(cell, g, smin, smax, b, [&](const vec3i& h, float s) {
    // Full means that one more reflection turned up, so a list that ends exactly at capacity is no
    // error. The cut falls in generation order, before the sort, so a full list need not hold the
    // reflections of lowest s.
    if (static_cast<int>(c.hkl.size()) >= capacity) {
      c.full = true;
      return false;
    }
    c.hkl.push_back(h);
    c.mult.push_back(hkl_multi(h, g, friedel));
    c.s.push_back(s);
    return true;
  });
  const int n = static_cast<int>(c.s.size());
  c.order.assign(static_cast<std::size_t>(n), 0);
  if (n > 0) sort_r(vec_view<const float>(c.s), n, vec_view<int>(c.order));
  if (c.full) report_full(capacity);
  return c;
}

// Sets hkl, mult and s of each record and leaves its other fields alone. The span must have room
// for all collected reflections; the callers ensure this through the capacity or by sizing the
// list first.
template <class Rec>
void copy_sorted(const collected& c, std::span<Rec> out, int& num_ref) {
  num_ref = static_cast<int>(c.hkl.size());
  for (int i = 0; i < num_ref; ++i) {
    const std::size_t j = static_cast<std::size_t>(c.order[static_cast<std::size_t>(i)] - 1);
    Rec& r = out[static_cast<std::size_t>(i)];
    r.hkl = c.hkl[j];
    r.mult = c.mult[j];
    r.s = c.s[j];
  }
}

// Every reflection of the full box with s <= smax that is not absent.
template <class Keep>
void scan_sxtal(const crystal_cell& cell, const space_group& g, float smax, Keep keep) {
  box b{};
  upper_bounds(cell, smax, 1.0f, b);
  // Both signs of all three indices are scanned, since no asymmetric unit is applied and
  // equivalents are listed one by one.
  for (int h = -b.h1; h <= b.h1; ++h)
    for (int k = -b.k1; k <= b.k1; ++k)
      for (int l = -b.l1; l <= b.l1; ++l) {
        const vec3i t{{h, k, l}};
        if (h == 0 && k == 0 && l == 0) continue;
        const float s = hs_i(t, cell);
        if (s > smax) continue;
        if (hkl_absenti(t, g)) continue;
        if (!keep(t, s)) return;
      }
}

}  // namespace

// The list stays in generation order, with l running fastest, and the two limits are taken as s in
// either order. When the places run out the error is set and the reflections already stored
// remain.
void hkl_gen(const crystal_cell& cell, const space_group& g, bool friedel, float v1, float v2, int& num_ref,
             std::span<reflect> refs) {
  float smin = 0, smax = 0;
  limits(v1, v2, {}, false, smin, smax);
  box b{};
  upper_bounds(cell, smax, 1.0f, b);
  lower_bounds(g, true, b);
  num_ref = 0;
  const int capacity = static_cast<int>(refs.size());
  scan_unique(cell, g, smin, smax, b, [&](const vec3i& h, float s) {
    if (num_ref >= capacity) {
      report_full(capacity);
      return false;
    }
    reflect& r = refs[static_cast<std::size_t>(num_ref++)];
    r.hkl = h;
    r.mult = hkl_multi(h, g, friedel);
    r.s = s;
    return true;
  });
}

void hkl_uni_reflect(const crystal_cell& cell, const space_group& g, bool friedel, float v1, float v2,
                     std::string_view code, int& num_ref, std::span<reflect> refs) {
  const collected c = collect_sorted(cell, g, friedel, v1, v2, code, static_cast<int>(refs.size()));
  copy_sorted(c, refs, num_ref);
}

void hkl_uni_reflection(const crystal_cell& cell, const space_group& g, bool friedel, float v1, float v2,
                        std::string_view code, int& num_ref, std::span<reflection> refs) {
  const collected c = collect_sorted(cell, g, friedel, v1, v2, code, static_cast<int>(refs.size()));
  copy_sorted(c, refs, num_ref);
}

// max_ref only caps the search; the list is sized to the number found. That sizing must precede
// the copy, which writes through a span over list.refs.
void hkl_uni_refllist(const crystal_cell& cell, const space_group& g, bool friedel, float v1, float v2,
                      std::string_view code, int max_ref, reflection_list& list) {
  const collected c = collect_sorted(cell, g, friedel, v1, v2, code, max_ref);
  init_reflist(list, static_cast<int>(c.hkl.size()));
  int n = 0;
  copy_sorted(c, std::span<reflection>(list.refs), n);
}

void hkl_gen_sxtal_reflection(const crystal_cell& cell, const space_group& g, float smax, int& num_ref,
                              std::span<reflect> refs) {
  num_ref = 0;
  const int capacity = static_cast<int>(refs.size());
  scan_sxtal(cell, g, smax, [&](const vec3i& h, float s) {
    if (num_ref >= capacity) {
      report_full(capacity);
      return false;
    }
    reflect& r = refs[static_cast<std::size_t>(num_ref++)];
    r.hkl = h;
    // Each equivalent has its own entry here, so the multiplicity is 1.
    r.mult = 1;
    r.s = s;
    return true;
  });
}

// Has no capacity and so never reports a full list.
void hkl_gen_sxtal_list(const crystal_cell& cell, const space_group& g, float smax, int& num_ref,
                        reflection_list& list) {
  // Only the reflections found are held (not the whole box).
  std::vector<reflection> work;
  scan_sxtal(cell, g, smax, [&](const vec3i& h, float s) {
    reflection r;
    r.hkl = h;
    r.mult = 1;
    r.s = s;
    work.push_back(r);
    return true;
  });
  // The count is read before the move, which gives the storage of work away.
  num_ref = static_cast<int>(work.size());
  list.count = num_ref;
  list.refs = std::move(work);
}

void write_reflist_info(const reflection_list& list, std::optional<int> unit, std::optional<std::string_view> mode) {
  const int u = unit.value_or(unit_stdout);
  std::string out;
  // Only the first three characters count, all upper or all lower case; any other mode gets the
  // X-ray title.
  const bool neutrons = mode && mode->size() >= 3 && (mode->substr(0, 3) == "NUC" || mode->substr(0, 3) == "nuc");
  if (mode) out += "\n\n";
  if (neutrons) {
    out += "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)\n";
    out += "    ===================================================\n";
  } else {
    out += "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)\n";
    out += "    =================================================\n";
  }
  out += "\n   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta\n\n";
  // The smaller of the two sizes keeps the loop inside refs when count is larger.
  const int n = std::min(list.count, static_cast<int>(list.refs.size()));
  for (int i = 0; i < n; ++i) {
    const reflection& r = list.refs[static_cast<std::size_t>(i)];
    out += ffmt("(3i4,i5,5f12.5)", r.hkl(1), r.hkl(2), r.hkl(3), r.mult, r.s, r.fobs, r.sigma_fobs, r.fcalc,
                r.fobs - r.fcalc);
  }
  vec3i hi{}, lo{};
  if (!list.refs.empty()) {
    // The extremes start from the first reflection, not from 0, so a list with h from 2 to 5
    // reports H_min 2. An empty list prints zeros.
    hi = lo = list.refs.front().hkl;
    for (const reflection& r : list.refs)
      for (int j = 1; j <= 3; ++j) {
        hi(j) = std::max(hi(j), r.hkl(j));
        lo(j) = std::min(lo(j), r.hkl(j));
      }
  }
  out += " \n \n";
  out += ffmt("(' => Number of Reflections: ',i6)", list.count);
  out += ffmt("(' => H_max: ',i4,3x,' K_max: ',i4,3x,' L_max: ',i4)", hi(1), hi(2), hi(3));
  out += ffmt("(' => H_min: ',i4,3x,' K_min: ',i4,3x,' L_min: ',i4)", lo(1), lo(2), lo(3));
  out += " \n";
  unit_write(u, out);
}
