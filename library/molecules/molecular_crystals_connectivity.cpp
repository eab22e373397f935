// Z-matrix connectivity of a Cartesian molecule from its interatomic distances.
//
// Two atoms are bonded when Dmin <= d <= Dmax, unless both are hydrogen. The
// bonds are found through a grid of cells of edge Dmax and kept per atom,
// sorted by partner; the choices below follow the dense bond table B in which
// B(a, b) = B(b, a) = min(a, b) for a bonded pair, and D(a, b) its distance.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "atoms/geom_calculations.h"
#include "molecules/molecular_crystals.h"
#include "molecules/molecular_crystals_internal.h"

using molecular_crystals_detail::molec_fail;

namespace {

struct bond {
  int k;    // partner position
  float d;  // distance
};

using bond_lists = std::vector<std::vector<bond>>;  // entry a - 1: partners of atom a, ascending

bool hydrogen(const text<4>& s) { return trim_both(s.view()) == "H"; }

// All bonded pairs, per atom, partners ascending.
bond_lists find_bonds(const molecule& m, float dmin, float dmax) {
  const int n = m.N_Atoms;
  bond_lists b(static_cast<std::size_t>(n));
  if (n < 2) return b;
  // Cell edge: a little above Dmax so that every pair within Dmax after
  // rounding lies in neighbouring cells; bounded below so that the cell
  // indices stay small integers.
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  std::vector<char> finite(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const vec3f& x = m.I_coor[static_cast<std::size_t>(i)];
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || !std::isfinite(x[2])) continue;
    finite[static_cast<std::size_t>(i)] = 1;
    for (int j = 0; j < 3; ++j) {
      lo[j] = std::min(lo[j], x[static_cast<std::size_t>(j)]);
      hi[j] = std::max(hi[j], x[static_cast<std::size_t>(j)]);
    }
  }
  double extent = 0;
  for (int j = 0; j < 3; ++j)
    if (hi[j] >= lo[j]) extent = std::max(extent, static_cast<double>(hi[j]) - lo[j]);
  double edge = dmax > 0 ? static_cast<double>(dmax) * (1.0 + 1.0e-5) + 1.0e-30 : 1.0;
  edge = std::max({edge, extent * 1.0e-6, 1.0e-30});
  if (!std::isfinite(edge)) edge = std::max(extent, 1.0) * 2.0;
  auto cell_of = [&](const vec3f& x) {
    std::array<std::int64_t, 3> c{};
    for (int j = 0; j < 3; ++j)
      c[static_cast<std::size_t>(j)] =
          static_cast<std::int64_t>(std::floor((static_cast<double>(x[static_cast<std::size_t>(j)]) - lo[j]) / edge));
    return c;
  };
  auto key = [](std::int64_t a, std::int64_t b2, std::int64_t c) {
    return (static_cast<std::uint64_t>(a) * 73856093u) ^ (static_cast<std::uint64_t>(b2) * 19349663u) ^
           (static_cast<std::uint64_t>(c) * 83492791u);
  };
  struct cell_atoms {
    std::array<std::int64_t, 3> c;
    std::vector<int> atoms;
  };
  std::unordered_map<std::uint64_t, std::vector<cell_atoms>> grid;
  grid.reserve(static_cast<std::size_t>(n));
  std::vector<std::array<std::int64_t, 3>> where(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (!finite[static_cast<std::size_t>(i)]) continue;
    const auto c = cell_of(m.I_coor[static_cast<std::size_t>(i)]);
    where[static_cast<std::size_t>(i)] = c;
    auto& bucket = grid[key(c[0], c[1], c[2])];
    auto it = std::find_if(bucket.begin(), bucket.end(), [&](const cell_atoms& e) { return e.c == c; });
    if (it == bucket.end()) {
      bucket.push_back({c, {}});
      it = bucket.end() - 1;
    }
    it->atoms.push_back(i);
  }
  std::vector<char> is_h(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) is_h[static_cast<std::size_t>(i)] = hydrogen(m.AtSymb[static_cast<std::size_t>(i)]);
  for (int i = 0; i < n; ++i) {
    if (!finite[static_cast<std::size_t>(i)]) continue;
    const auto c = where[static_cast<std::size_t>(i)];
    for (std::int64_t dx = -1; dx <= 1; ++dx)
      for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dz = -1; dz <= 1; ++dz) {
          const std::array<std::int64_t, 3> cc{c[0] + dx, c[1] + dy, c[2] + dz};
          const auto g = grid.find(key(cc[0], cc[1], cc[2]));
          if (g == grid.end()) continue;
          for (const cell_atoms& e : g->second) {
            if (e.c != cc) continue;
            for (int j : e.atoms) {
              if (j <= i) continue;
              if (is_h[static_cast<std::size_t>(i)] && is_h[static_cast<std::size_t>(j)]) continue;
              const float d = distance_sc(m.I_coor[static_cast<std::size_t>(i)], m.I_coor[static_cast<std::size_t>(j)]);
              if (dmin <= d && d <= dmax) {
                b[static_cast<std::size_t>(i)].push_back({j + 1, d});
                b[static_cast<std::size_t>(j)].push_back({i + 1, d});
              }
            }
          }
        }
  }
  for (auto& l : b) std::sort(l.begin(), l.end(), [](const bond& x, const bond& y) { return x.k < y.k; });
  return b;
}

// The bond lists of the atoms after the reordering order (old position of
// new atom i at order[i - 1]).
bond_lists relabel(const bond_lists& b, const std::vector<int>& order) {
  const std::size_t n = order.size();
  std::vector<int> pos(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) pos[static_cast<std::size_t>(order[i])] = static_cast<int>(i) + 1;
  bond_lists r(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (const bond& e : b[static_cast<std::size_t>(order[i] - 1)]) r[i].push_back({pos[static_cast<std::size_t>(e.k)], e.d});
    std::sort(r[i].begin(), r[i].end(), [](const bond& x, const bond& y) { return x.k < y.k; });
  }
  return r;
}

// Every atom after the first has a bonded atom at a lower position.
bool order_ok(const bond_lists& b) {
  for (std::size_t m = 1; m < b.size(); ++m)
    if (b[m].empty() || b[m].front().k > static_cast<int>(m)) return false;
  return true;
}

// The reference atoms of every atom; false when some atom i >= 2 has no
// bonded earlier atom at a positive distance.
bool references(const bond_lists& b, std::vector<vec3i>& conn) {
  const int n = static_cast<int>(b.size());
  conn.assign(static_cast<std::size_t>(n), vec3i{});
  for (int i = 2; i <= n; ++i) {
    auto excluded = [](int v, int e1, int e2) { return v == e1 || v == e2; };
    // nearest(r, {e1, e2}): the partner k < i of r, k not excluded, with the
    // smallest positive distance, the lowest k on ties; 0 when none.
    auto nearest = [&](int r, int e1, int e2) {
      int best = 0;
      float bd = 0;
      for (const bond& e : b[static_cast<std::size_t>(r - 1)]) {
        if (e.k >= i) break;
        if (!(e.d > 0) || excluded(e.k, e1, e2)) continue;
        if (best == 0 || e.d < bd) {
          best = e.k;
          bd = e.d;
        }
      }
      return best;
    };
    // count(r, {e1, e2}): partners k < i of r whose table value min(r, k) is
    // not excluded.
    auto count = [&](int r, int e1, int e2) {
      int c = 0;
      for (const bond& e : b[static_cast<std::size_t>(r - 1)]) {
        if (e.k >= i) break;
        if (!excluded(std::min(r, e.k), e1, e2)) ++c;
      }
      return c;
    };
    auto lowest_other = [&](int e1, int e2) {
      for (int k = 1; k < i; ++k)
        if (k != e1 && k != e2) return k;
      return 0;
    };
    const int n1 = nearest(i, 0, 0);
    if (n1 == 0) return false;
    int n2 = 0, n3 = 0;
    if (i >= 3) {
      if (count(n1, n1, n1) >= 1)
        n2 = nearest(n1, n1, n1);
      else if (count(i, n1, n1) >= 1)
        n2 = nearest(i, n1, n1);
      if (n2 == 0) n2 = lowest_other(n1, n1);
    }
    if (i >= 4) {
      if (count(n2, n1, n2) >= 1)
        n3 = nearest(n2, n1, n2);
      else if (count(n1, n1, n2) >= 1)
        n3 = nearest(n1, n1, n2);
      else if (count(i, n1, n2) >= 1)
        n3 = nearest(i, n1, n2);
      if (n3 == 0) n3 = lowest_other(n1, n2);
    }
    conn[static_cast<std::size_t>(i - 1)] = vec3i{{n1, n2, n3}};
  }
  return true;
}

// The row scan: from (1), for every row i and every partner k ascending, k is
// appended when not yet listed. Empty when it does not reach every atom.
std::vector<int> row_scan_order(const bond_lists& b) {
  const std::size_t n = b.size();
  std::vector<int> order{1};
  std::vector<bool> listed(n + 1, false);
  listed[1] = true;
  for (std::size_t i = 0; i < n; ++i)
    for (const bond& e : b[i])
      if (!listed[static_cast<std::size_t>(e.k)]) {
        listed[static_cast<std::size_t>(e.k)] = true;
        order.push_back(e.k);
      }
  if (order.size() != n) order.clear();
  return order;
}

// Breadth-first from atom 1, partners ascending. Empty when it does not reach
// every atom.
std::vector<int> breadth_first_order(const bond_lists& b) {
  const std::size_t n = b.size();
  std::vector<int> order{1};
  std::vector<bool> listed(n + 1, false);
  listed[1] = true;
  for (std::size_t h = 0; h < order.size(); ++h)
    for (const bond& e : b[static_cast<std::size_t>(order[h] - 1)])
      if (!listed[static_cast<std::size_t>(e.k)]) {
        listed[static_cast<std::size_t>(e.k)] = true;
        order.push_back(e.k);
      }
  if (order.size() != n) order.clear();
  return order;
}

}  // namespace

std::vector<std::pair<int, int>> molecular_crystals_detail::bonded_pairs(const molecule& m, float dmin, float dmax) {
  std::vector<std::pair<int, int>> r;
  if (!m.has_atoms()) return r;
  const bond_lists b = find_bonds(m, dmin, dmax);
  for (std::size_t i = 0; i < b.size(); ++i)
    for (const bond& e : b[i])
      if (e.k > static_cast<int>(i) + 1) r.emplace_back(static_cast<int>(i) + 1, e.k);
  return r;
}

void create_connectivity_cartesian(molecule& Molecule, std::optional<float> Dmin, std::optional<float> Dmax) {
  if (Molecule.Coordinates_Type[0] != 'C')
    return molec_fail("Error in Connectivity: the input molecule is not in Cartesian coordinates");
  if (!Molecule.has_atoms()) return;
  const float dmin = Dmin.value_or(0.6f), dmax = Dmax.value_or(3.0f);
  const bond_lists bonds = find_bonds(Molecule, dmin, dmax);
  std::vector<vec3i> conn;
  if (order_ok(bonds)) {
    if (!references(bonds, conn)) return molec_fail("Error in Connectivity: Some Index are zeros");
  } else {
    // Reorder once: the row scan of the bond table first; when that order
    // leaves an atom without a bonded earlier atom, breadth-first from atom 1.
    // Neither reaches an atom without bonds.
    std::vector<int> order = row_scan_order(bonds);
    bool done = !order.empty() && references(relabel(bonds, order), conn);
    if (!done) {
      order = breadth_first_order(bonds);
      done = !order.empty() && references(relabel(bonds, order), conn);
    }
    if (!done) return molec_fail("Error in Connectivity: Some Index are zeros");
    molecular_crystals_detail::permute_atoms(Molecule, order);
  }
  Molecule.Conn = std::move(conn);
}
