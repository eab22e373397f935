// crystallographic_symmetry: orbits of a point, site multiplicity and
// occupancy, site-symmetry operators and suborbits under a subgroup.
#include <algorithm>
#include <array>

#include "numerics/math_gen.h"  // modulo_lat, zbelongv
#include "symmetry/crystallographic_symmetry.h"

namespace {

// Operators that the loops may read: the multiplicity, within the stored 192.
int usable_ops(const space_group& g) { return std::clamp(g.multiplicity, 0, max_sym_ops); }

// Whether d is a lattice translation of the group: integral, or integral after
// removing one of the group's own centring translations (cell primitive). The
// group's vectors are used rather than the current lattice, so that a Z group
// built before another one still has its own centring.
bool group_translation(const vec3f& d, const space_group& g, orbit_cell cell) {
  if (zbelongv(d)) return true;
  if (cell == orbit_cell::conventional) return false;
  const char letter = g.lattice_letter[0];
  if (letter != 'Z' && letter != 'z') return lattice_trans(d, g.lattice_letter.view());
  const int n = std::clamp(g.num_lattice, 1, max_lattice_vectors);
  for (int k = 2; k <= n; ++k)
    if (zbelongv(g.lattice_vectors[static_cast<std::size_t>(k - 1)] - d)) return true;
  return false;
}

// An entry that no build filled (a zero rotation), as behind a record whose
// multiplicity counts more centring copies than are stored.
bool unfilled(const sym_oper& op) { return op.rotation == mat3i{}; }

void too_small() { set_error(symm_error, symm_error_message, " Orbit array too small"); }

// The orbit of point under every operator of the cell. site receives, when not
// null, the operators whose image coincides with point modulo the group's
// centring. Returns false when an output ran out of room.
struct orbit_build {
  std::array<vec3f, max_sym_ops> points{};
  std::array<int, max_sym_ops> from{};
  std::array<int, max_sym_ops> site{};
  int count = 0;
  int site_count = 0;
};

void build_orbit(const vec3f& point, const space_group& g, orbit_cell cell, orbit_build& b) {
  b.points[0] = point;
  b.from[0] = 1;
  b.site[0] = 1;
  b.count = 1;
  b.site_count = 1;
  const int m = usable_ops(g);
  for (int j = 2; j <= m; ++j) {
    const sym_oper& op = g.ops[static_cast<std::size_t>(j - 1)];
    if (unfilled(op)) continue;
    const vec3f image = modulo_lat(applyso(op, point));
    if (group_translation(image - point, g, orbit_cell::primitive)) b.site[static_cast<std::size_t>(b.site_count++)] = j;
    bool seen = false;
    for (int i = 0; i < b.count && !seen; ++i) seen = group_translation(image - b.points[static_cast<std::size_t>(i)], g, cell);
    if (seen) continue;
    b.points[static_cast<std::size_t>(b.count)] = image;
    b.from[static_cast<std::size_t>(b.count)] = j;
    ++b.count;
  }
}

}  // namespace

void get_orbit(const vec3f& point, const space_group& g, int& count, std::span<vec3f> orbit, std::span<int> generators,
               std::span<int> site_ops, orbit_cell cell) {
  std::fill(generators.begin(), generators.end(), 0);
  std::fill(site_ops.begin(), site_ops.end(), 0);
  orbit_build b;
  build_orbit(point, g, cell, b);
  const std::size_t n = static_cast<std::size_t>(b.count);
  std::size_t stored = std::min(n, orbit.size());
  if (!generators.empty()) stored = std::min(stored, generators.size());
  std::copy_n(b.points.begin(), stored, orbit.begin());
  if (!generators.empty()) std::copy_n(b.from.begin(), stored, generators.begin());
  count = static_cast<int>(stored);
  bool short_output = stored < n;
  if (!site_ops.empty()) {
    const std::size_t s = std::min(static_cast<std::size_t>(b.site_count), site_ops.size());
    std::copy_n(b.site.begin(), s, site_ops.begin());
    short_output = short_output || s < static_cast<std::size_t>(b.site_count);
  }
  if (short_output) too_small();
}

int get_multip_pos(const vec3f& point, const space_group& g) {
  orbit_build b;
  build_orbit(point, g, orbit_cell::primitive, b);
  return b.count * std::max(g.num_lattice, 1);
}

float get_occ_site(const vec3f& point, const space_group& g) {
  if (g.multiplicity <= 0) return 0.0f;
  return static_cast<float>(get_multip_pos(point, g)) / static_cast<float>(g.multiplicity);
}

void get_stabilizer(const vec3f& point, const space_group& g, int& order, std::span<int> ops) {
  std::fill(ops.begin(), ops.end(), 0);
  order = 0;
  if (ops.empty()) {
    too_small();
    return;
  }
  ops[0] = 1;
  order = 1;
  // The operators modulo centring; a list given in full (no centric half
  // behind the reduced set) is read no further than it is filled.
  const int n = std::min(g.centric_code == 1 ? g.num_ops : 2 * g.num_ops, usable_ops(g));
  for (int j = 2; j <= n; ++j) {
    if (unfilled(g.ops[static_cast<std::size_t>(j - 1)])) continue;
    const vec3f y = applyso(g.ops[static_cast<std::size_t>(j - 1)], point);
    if (!group_translation(y - point, g, orbit_cell::primitive)) continue;
    if (static_cast<std::size_t>(order) >= ops.size()) {
      too_small();
      return;
    }
    ops[static_cast<std::size_t>(order++)] = j;
  }
}

void get_suborbits(const vec3f& point, const space_group& g, std::span<const int> sub_ops, int& count,
                   std::span<vec3f> orbit, std::span<int> suborbit, orbit_cell cell) {
  std::fill(suborbit.begin(), suborbit.end(), 0);
  orbit_build b;
  build_orbit(point, g, cell, b);
  const std::size_t stored = std::min({static_cast<std::size_t>(b.count), orbit.size(), suborbit.size()});
  std::copy_n(b.points.begin(), stored, orbit.begin());
  count = static_cast<int>(stored);
  if (stored < static_cast<std::size_t>(b.count)) too_small();
  const int m = usable_ops(g);
  int s = 1;
  for (std::size_t i = 0; i < stored; ++i) {
    if (suborbit[i] != 0) continue;
    for (std::size_t k = 0; k < sub_ops.size() && k < static_cast<std::size_t>(m); ++k) {
      const int p = sub_ops[k];
      if (p == 0) break;
      if (p < 1 || p > m || unfilled(g.ops[static_cast<std::size_t>(p - 1)])) continue;
      const vec3f image = modulo_lat(applyso(g.ops[static_cast<std::size_t>(p - 1)], orbit[i]));
      for (std::size_t q = 0; q < stored; ++q) {
        if (suborbit[q] == 0 && group_translation(image - orbit[q], g, cell)) {
          suborbit[q] = s;
          break;
        }
      }
    }
    ++s;
  }
}
