// crystallographic_symmetry: closure of a set of operators by products, with
// translations counted in twelfths of the cell so that every comparison is exact.
// Shared by the Hall-symbol reader and the generator closure.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"

namespace symmetry_detail {

int twelfths_of(float u) {
  // A translation far outside the cell is the same operator taken back by
  // whole cells: so reduced, no count of twelfths (nor their sums) overflows.
  if (!std::isfinite(u)) return 0;
  if (std::fabs(u) > 1000.0f) u -= std::floor(u);
  return static_cast<int>(std::lround(12.0f * u));
}

int reduce_twelfths(int k) {
  int r = (k + 48) % 12;
  if (r < 0) r += 12;  // below -48: still land in 0 to 11
  return r;
}

mat3i negative_identity() {
  mat3i m;
  m(1, 1) = m(2, 2) = m(3, 3) = -1;
  return m;
}

float fraction_of_twelfths(int k) { return static_cast<float>(k) * (1.0f / 12.0f); }

op12 op12_of(const mat3i& rotation, const vec3f& translation) {
  op12 o;
  o.r = rotation;
  for (int i = 1; i <= 3; ++i) o.t(i) = reduce_twelfths(twelfths_of(translation(i)));
  return o;
}

op12 op12_product(const op12& a, const op12& b) {
  op12 p;
  p.r = a.r * b.r;
  for (int i = 1; i <= 3; ++i) {
    int s = a.t(i);
    for (int k = 1; k <= 3; ++k) s += a.r(i, k) * b.t(k);
    p.t(i) = reduce_twelfths(s);
  }
  return p;
}

// The centring representative of a translation. Lattice vectors are
// subtracted, never taken as remainders: for R the remainder of 9 by 4 is 1,
// which would name a translation outside the coset.
void reduce_by_centring(vec3i& t, int lattice_type) {
  auto pair = [&](int i, int j) {
    if (t(i) >= 6 && t(j) >= 6) {
      t(i) -= 6;
      t(j) -= 6;
      return true;
    }
    return false;
  };
  switch (lattice_type) {
    case 2: pair(2, 3); break;
    case 3: pair(1, 3); break;
    case 4: pair(1, 2); break;
    case 5:
      if (t(1) >= 6 && t(2) >= 6 && t(3) >= 6)
        for (int i = 1; i <= 3; ++i) t(i) -= 6;
      break;
    case 6:
      if (t(1) >= 8 && t(2) >= 4 && t(3) >= 4) {
        t(1) -= 8;
        t(2) -= 4;
        t(3) -= 4;
      } else if (t(1) >= 4 && t(2) >= 8 && t(3) >= 8) {
        t(1) -= 4;
        t(2) -= 8;
        t(3) -= 8;
      }
      break;
    case 7:
      if (!pair(2, 3) && !pair(1, 3)) pair(1, 2);
      break;
    default: break;
  }
}

namespace {

bool fits_pattern(const vec3i& x, int lattice_type, const std::vector<vec3i>& z_vectors) {
  auto both = [&](int i, int j, int v) { return x(i) == v && x(j) == v; };
  auto pair_ok = [&](int i, int j) { return both(i, j, 6) || both(i, j, 0); };
  switch (lattice_type) {
    case 2: return pair_ok(2, 3);
    case 3: return pair_ok(1, 3);
    case 4: return pair_ok(1, 2);
    case 5: return x == vec3i{{6, 6, 6}} || x == vec3i{{0, 0, 0}};
    case 6: return x == vec3i{{8, 4, 4}} || x == vec3i{{4, 8, 8}} || x == vec3i{{0, 0, 0}};
    case 7: return pair_ok(2, 3) || pair_ok(1, 3) || pair_ok(1, 2);
    case 8:
      // Unconventional centring: the translations that the lattice holds.
      for (const vec3i& v : z_vectors)
        if (v == x) return true;
      return false;
    default: return false;
  }
}

}  // namespace

bool op12_equivalent(const op12& a, const op12& b, int lattice_type, const std::vector<vec3i>& z_vectors) {
  if (a.r == b.r && a.t == b.t) return true;
  if (!(a.r == b.r)) return false;
  vec3i s, d;
  for (int i = 1; i <= 3; ++i) {
    s(i) = (a.t(i) + b.t(i)) % 12;
    d(i) = (b.t(i) - a.t(i) + 48) % 12;
  }
  return fits_pattern(s, lattice_type, z_vectors) || fits_pattern(d, lattice_type, z_vectors);
}

std::vector<vec3i> current_lattice_twelfths() {
  std::vector<vec3i> v;
  const int n = std::min(std::max(current_num_lattice, 1), max_lattice_vectors);
  for (int k = 1; k <= n; ++k) {
    vec3i t;
    for (int i = 1; i <= 3; ++i) t(i) = reduce_twelfths(twelfths_of(current_lattice_vectors[static_cast<std::size_t>(k - 1)](i)));
    v.push_back(t);
  }
  return v;
}

namespace {

// A number of a rotation matrix: equal matrices have equal numbers, so an
// entry whose number differs cannot be equivalent and is passed over.
std::uint32_t rotation_code(const mat3i& r) {
  std::uint32_t h = 0;
  for (int v : r.a) h = h * 31u + static_cast<std::uint32_t>(v + 8);
  return h;
}

}  // namespace

bool close_by_products(std::vector<op12>& table, int lattice_type, int capacity, vec3i* translation) {
  for (const op12& o : table)
    for (int v : o.r.a)
      if (v > max_rotation_entry || v < -max_rotation_entry) {
        set_error(symm_error, symm_error_message, " Dimension of Table exceeded (II)");
        return false;
      }
  const std::vector<vec3i> z = lattice_type == 8 ? current_lattice_twelfths() : std::vector<vec3i>{};
  if (translation != nullptr) *translation = vec3i{};
  if (table.size() <= 1) return true;
  std::vector<std::uint32_t> codes;
  codes.reserve(table.size() * 4);
  for (const op12& e : table) codes.push_back(rotation_code(e.r));
  for (;;) {
    const std::size_t old = table.size();
    bool added = false;
    for (std::size_t i = 0; i < old; ++i)
      for (std::size_t j = i; j < old; ++j) {
        op12 p = op12_product(table[i], table[j]);
        // Products of rotations that generate no finite group grow without
        // end (each generator may still have a finite order): stopped while
        // their entries are small enough that the next product cannot overflow.
        for (int v : p.r.a)
          if (v > max_rotation_entry || v < -max_rotation_entry) {
            set_error(symm_error, symm_error_message, " Dimension of Table exceeded (II)");
            return false;
          }
        reduce_by_centring(p.t, lattice_type);
        const std::uint32_t code = rotation_code(p.r);
        bool found = false;
        for (std::size_t e = 0; e < table.size(); ++e)
          if (codes[e] == code && op12_equivalent(table[e], p, lattice_type, z)) {
            found = true;
            break;
          }
        if (found) continue;
        if (translation != nullptr && p.r == mat3i::identity()) {
          *translation = p.t;
          return true;
        }
        if (table.size() >= static_cast<std::size_t>(capacity)) {
          set_error(symm_error, symm_error_message, " Dimension of Table exceeded (II)");
          return false;
        }
        table.push_back(p);
        codes.push_back(code);
        added = true;
      }
    if (!added) return true;
  }
}

int split_by_inversion(std::vector<op12>& table, int lattice_type) {
  int q = -1;
  for (std::size_t e = 0; e < table.size(); ++e)
    if (table[e].r == negative_identity()) {
      q = static_cast<int>(e);
      break;
    }
  if (q < 0) return -1;
  const std::vector<vec3i> z = lattice_type == 8 ? current_lattice_twelfths() : std::vector<vec3i>{};
  const op12 inv = table[static_cast<std::size_t>(q)];
  // Keep the first member of each {g, -1.g} pair, in table order; the partners
  // follow in the order of the members they pair with. Cutting the list in
  // half by position would lose whole cosets when the inversion comes late.
  std::vector<op12> kept, partners;
  std::vector<bool> used(table.size(), false);
  for (std::size_t e = 0; e < table.size(); ++e) {
    if (used[e]) continue;
    used[e] = true;
    op12 partner = op12_product(inv, table[e]);
    reduce_by_centring(partner.t, lattice_type);
    std::size_t f = table.size();
    for (std::size_t k = 0; k < table.size(); ++k)
      if (!used[k] && op12_equivalent(table[k], partner, lattice_type, z)) {
        f = k;
        break;
      }
    kept.push_back(table[e]);
    if (f < table.size()) {
      used[f] = true;
      partners.push_back(table[f]);
    }
  }
  table = kept;
  table.insert(table.end(), partners.begin(), partners.end());
  return static_cast<int>(kept.size());
}

}  // namespace symmetry_detail
