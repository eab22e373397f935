// geom_calculations: point lists, their orbits and their images in a transformed cell.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "atoms/geom_calculations.h"
#include "numerics/math_3d.h"   // matrix_inverse
#include "numerics/math_gen.h"  // modulo_lat, epsg

// On success the three arrays have the same length n while np stays 0: n is the capacity, and the
// caller raises np as entries are filled.
void allocate_point_list(int n, point_list& pl, int& ier) {
  ier = 0;
  if (n <= 0) {
    ier = 1;
    return;
  }
  // Created anew at the size asked: arrays kept at an earlier, smaller size
  // would let the caller write past their end.
  try {
    const std::size_t s = static_cast<std::size_t>(n);
    pl.nam.assign(s, text<12>());
    pl.p.assign(s, 0);
    pl.x.assign(s, vec3f{});
  } catch (const std::bad_alloc&) {
    // An allocation may fail after some arrays have already been resized, so the whole list is
    // emptied rather than left with arrays of different lengths.
    pl = point_list{};
    ier = 2;
    // assign throws length_error instead of bad_alloc when n exceeds the vector's maximum size;
    // both end the same way.
    return;
  } catch (const std::length_error&) {
    pl = point_list{};
    ier = 2;
    return;
  }
  pl.np = 0;
}

void deallocate_point_list(point_list& pl) { pl = point_list{}; }

// Tag 0 means "no orbit yet", so old tags are cleared first. Each point still untagged opens an
// orbit, and its images claim the untagged points they meet. If points 1 and 3 are equivalent and
// 2 is not, p becomes 1, 2, 1.
void set_orbits_inlist(const space_group& spg, point_list& pl) {
  std::fill(pl.p.begin(), pl.p.end(), 0);
  const int np = std::clamp(pl.np, 0, std::min({pl.capacity(), static_cast<int>(pl.p.size())}));
  const int nops = std::clamp(spg.multiplicity, 0, max_sym_ops);
  int orbit = 0;
  for (int i = 1; i <= np; ++i) {
    if (pl.p[static_cast<std::size_t>(i - 1)] != 0) continue;
    pl.p[static_cast<std::size_t>(i - 1)] = ++orbit;
    for (int j = 1; j <= nops; ++j) {
      const vec3f y = modulo_lat(applyso(spg.ops[static_cast<std::size_t>(j - 1)], pl.x[static_cast<std::size_t>(i - 1)]));
      for (int k = 1; k <= np; ++k) {
        int& tag = pl.p[static_cast<std::size_t>(k - 1)];
        // Testing the difference for a lattice vector lets the stored coordinates lie outside [0,
        // 1). A point already tagged keeps its first orbit.
        if (tag == 0 && lattice_trans(pl.x[static_cast<std::size_t>(k - 1)] - y, spg.lattice_letter.view())) tag = orbit;
      }
    }
  }
}

// ---------------------------------------------------------------- transformed cell

namespace {

long nint_away(float v) { return std::lround(v); }

// Reduced positions already stored, bucketed on a grid at least as coarse as
// the comparison tolerance, so that a duplicate is looked for among the
// points of 27 neighbouring buckets (the grid wraps, as the cell does) instead
// of every point stored.
class position_index {
 public:
  explicit position_index(float tol) {
    const double h = std::max(static_cast<double>(tol), 1.0e-3);
    // The bucket width 1/cells_ is never below tol, so two points within tol along an axis lie in
    // the same or adjacent buckets. A tol of 0.001 or less gives 1000 buckets per axis.
    cells_ = static_cast<long>(std::floor(1.0 / h));
    // With two buckets the neighbours -1 and +1 would wrap to the same one; a single bucket
    // searched with reach 0 avoids that.
    if (cells_ < 3) cells_ = 1;
  }

  // True when a stored point differs from x by a whole vector within tol.
  bool contains(const std::vector<vec3f>& stored, const vec3f& x) const {
    long q[3];
    for (int i = 0; i < 3; ++i) q[i] = bucket(x[static_cast<std::size_t>(i)]);
    const int reach = cells_ == 1 ? 0 : 1;
    for (int a = -reach; a <= reach; ++a)
      for (int b = -reach; b <= reach; ++b)
        for (int c = -reach; c <= reach; ++c) {
          const auto it = map_.find(key(q[0] + a, q[1] + b, q[2] + c));
          if (it == map_.end()) continue;
          for (int j : it->second)
            if (lattice_trans(stored[static_cast<std::size_t>(j)] - x, "P")) return true;
        }
    return false;
  }

  // j is the 0-based position of x in the vector later passed to contains, so that vector must
  // already hold x when contains is next called.
  void add(const vec3f& x, int j) {
    map_[key(bucket(x[0]), bucket(x[1]), bucket(x[2]))].push_back(j);
  }

 private:
  long bucket(float v) const {
    long q = static_cast<long>(std::floor(static_cast<double>(v) * cells_));
    return wrap(q);
  }
  // The % operator keeps the sign of its left operand, so cells_ is added back: with 1000 buckets,
  // -1 becomes 999, next to bucket 0 across the cell face.
  long wrap(long q) const { return ((q % cells_) + cells_) % cells_; }
  std::uint64_t key(long a, long b, long c) const {
    const auto u = [&](long v) { return static_cast<std::uint64_t>(wrap(v)); };
    return (u(a) * static_cast<std::uint64_t>(cells_) + u(b)) * static_cast<std::uint64_t>(cells_) + u(c);
  }

  long cells_ = 1;
  std::unordered_map<std::uint64_t, std::vector<int>> map_;
};

}  // namespace

void get_transf_list(const mat3f& t, const vec3f& o, const point_list& in, point_list& out, int& ifail) {
  ifail = 0;
  mat3f inv;
  int singular = 0;
  matrix_inverse(t, inv, singular);
  if (singular != 0) {
    ifail = 1;
    return;
  }
  // Old and new coordinates are related by x = T^T x' + o, hence x' = (T^T)^-1 (x - o).
  const mat3f w = inv.transposed();  // (T^T)^-1
  int low[3], high[3];
  // Column k of T gives the new cell's corners along old axis k, and their extremes bound the
  // translations to try. A column (1, -1, 0) gives low = -1 and high = 1; low never exceeds 0 and
  // high is at least 1.
  for (int k = 1; k <= 3; ++k) {
    const float c1 = t(1, k), c2 = t(2, k), c3 = t(3, k);
    const float corners[7] = {c1, c2, c3, c1 + c2, c1 + c3, c2 + c3, c1 + c2 + c3};
    low[k - 1] = 1000;
    high[k - 1] = -1000;
    for (float v : corners) {
      if (v < static_cast<float>(low[k - 1])) low[k - 1] = static_cast<int>(nint_away(std::min(v, 0.0f)));
      if (v > static_cast<float>(high[k - 1])) high[k - 1] = static_cast<int>(nint_away(std::max(v, 1.0f)));
    }
  }
  const int room = std::min({out.capacity(), static_cast<int>(out.nam.size())});
  const int np = std::clamp(in.np, 0, std::min(in.capacity(), static_cast<int>(in.nam.size())));
  position_index index(epsg);
  std::vector<vec3f> stored;
  int n = 0;
  for (int i = 1; i <= np; ++i) {
    const vec3f xi = in.x[static_cast<std::size_t>(i - 1)];
    const std::string_view name = in.nam[static_cast<std::size_t>(i - 1)].trimmed();
    for (int l1 = low[0]; l1 <= high[0]; ++l1)
      for (int l2 = low[1]; l2 <= high[1]; ++l2)
        for (int l3 = low[2]; l3 <= high[2]; ++l3) {
          const vec3f y = xi + vec3f{{static_cast<float>(l1), static_cast<float>(l2), static_cast<float>(l3)}};
          const vec3f xn = modulo_lat(w * (y - o));
          if (index.contains(stored, xn)) continue;
          // Checked after the duplicate test, so a full output fails only when another distinct
          // point turns up.
          if (n >= room) {
            out.np = n;
            ifail = 2;
            return;
          }
          ++n;
          stored.push_back(xn);
          index.add(xn, n - 1);
          out.x[static_cast<std::size_t>(n - 1)] = xn;
          const std::string suffix = "_" + std::to_string(n);
          // For point 100 the suffix "_100" leaves 8 characters, so ABCDEFGHIJKL becomes
          // ABCDEFGH_100.
          const std::size_t keep = std::min(name.size(), 12 - std::min<std::size_t>(suffix.size(), 12));
          out.nam[static_cast<std::size_t>(n - 1)] = std::string(name.substr(0, keep)) + suffix;
        }
  }
  out.np = n;
}
