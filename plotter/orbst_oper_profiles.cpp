// orbst_oper_profiles: the store's record operations.
#include "plotter/orbst_oper_profiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace vexmira2006 {

namespace {
// Clears, copies, swaps, trims and sorts the paired records of the profile store, and works out
// the number for the next profile. A sort starts in sorting_types, which turns the keys into a
// permutation, and ends in reorder_profiles, which moves bas, add and profile_shown together and
// then renumbers prf_index. These two and next_profile_number work on orbst_param_global; the
// functions that take records touch only those passed in. Storage is 0-based and profile numbers
// are 1-based, so permutation entry p stands for profile p + 1.
template <class T>
void release(std::vector<T>& v) {
  // Swapping with an empty temporary frees the old buffer at once, where clear() would keep its
  // capacity.
  std::vector<T>().swap(v);
}
}  // namespace

void flush_typebas(typebas& rec) {
  rec.title.clear();
  rec.scat_var.clear();
  rec.xmin = rec.xmax = rec.ymin = rec.ymax = 0;
  rec.npts = 0;
  rec.conv_coef = {0, 0, 0};
  // These are the record's own allocation marks, which resize_typebas tests; typebas_fields::has_y
  // is a different field, use_y.
  rec.has_x = rec.has_y = rec.has_ycalc = false;
  release(rec.x);
  release(rec.y);
  release(rec.ycalc);
}

void flush_typeadd(typeadd& rec) {
  rec.file_name.clear();
  rec.file_folder.clear();
  rec.profile_type.clear();
  rec.format_label.clear();
  rec.nphases = rec.nrefl = rec.nexcl = 0;
  rec.total_x_shift = 0;
  // A multiplier is neutral at 1, not 0.
  rec.total_y_multiplier = 1;
  rec.excl_min.fill(0);
  rec.excl_max.fill(0);
  release(rec.Nvk);
  release(rec.Vk);
  rec.Vk_n1 = rec.Vk_n2 = rec.Vk_n3 = 0;
  release(rec.ReflCode);
  release(rec.ReflPropagV);
  release(rec.ReflNPhase);
  release(rec.ReflXpos);
  release(rec.ReflIndiceText);
  rec.alloc_Nvk = rec.alloc_Vk = rec.alloc_ReflCode = rec.alloc_ReflPropagV = rec.alloc_ReflNPhase =
      rec.alloc_ReflXpos = rec.alloc_ReflIndiceText = false;
}

void profile_ranges(typebas& t) {
  float xlo = std::numeric_limits<float>::max(), xhi = -std::numeric_limits<float>::max();
  float ylo = xlo, yhi = xhi;
  // A NaN coordinate fails both comparisons and leaves the limits alone. With no points the
  // starting values remain, so xmin ends above xmax.
  for (int k = 0; k < t.npts && k < static_cast<int>(std::min(t.x.size(), t.y.size())); ++k) {
    xlo = std::min(xlo, t.x[k]), xhi = std::max(xhi, t.x[k]);
    ylo = std::min(ylo, t.y[k]), yhi = std::max(yhi, t.y[k]);
  }
  t.xmin = xlo, t.xmax = xhi, t.ymin = ylo, t.ymax = yhi;
}

// The records own their arrays by value: a copy is deep, and an array that is
// not allocated in the source is empty and unmarked in the destination.
void copy_typebas(const typebas& src, typebas& dst) {
  if (&src != &dst) dst = src;
}
void copy_typeadd(const typeadd& src, typeadd& dst) {
  if (&src != &dst) dst = src;
}

// The effect of the three deep copies through a temporary: each record ends
// with exactly the other's arrays. Moving them gives the same records.
void swap_typebas(typebas& a, typebas& b) { std::swap(a, b); }
void swap_typeadd(typeadd& a, typeadd& b) { std::swap(a, b); }

void resize_typebas(typebas& rec) {
  const std::size_t n = static_cast<std::size_t>(std::max(rec.npts, 0));
  auto cut = [n](std::vector<float>& v, bool allocated) {
    if (!allocated) return;
    // With npts 3, five values keep their first three; with npts 5, three values gain two zeros at
    // the end.
    std::vector<float> t(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
    t.resize(n);
    v.swap(t);
  };
  cut(rec.x, rec.has_x);
  cut(rec.y, rec.has_y);
  cut(rec.ycalc, rec.has_ycalc);
}

void reorder_profiles(const std::vector<int>& perm) {
  auto& g = orbst_param_global;
  const int n = static_cast<int>(perm.size());
  // All records go through temporaries, because writing straight into the store would overwrite
  // profiles still to be moved. perm must hold each of 0..n-1 once, since a moved record cannot be
  // taken twice.
  std::vector<typebas> bas(static_cast<std::size_t>(n));
  std::vector<typeadd> add(static_cast<std::size_t>(n));
  std::vector<int> shown(static_cast<std::size_t>(n));
  int prf = g.prf_index;
  for (int i = 0; i < n; ++i) {
    bas[i] = std::move(g.bas[perm[i]]);
    add[i] = std::move(g.add[perm[i]]);
    shown[i] = g.profile_shown[perm[i]];
    // The new number waits in prf so that later turns still compare with the old one. With perm
    // {2, 0, 1} and prf_index 3, i = 0 matches and prf becomes 1; an index that matches nothing is
    // kept.
    if (g.prf_index == perm[i] + 1) prf = i + 1;
  }
  for (int i = 0; i < n; ++i) {
    g.bas[i] = std::move(bas[i]);
    g.add[i] = std::move(add[i]);
    g.profile_shown[i] = shown[i];
  }
  g.prf_index = prf;
}

void sorting_types(int order, std::span<float> keys) {
  if (order != 1 && order != 2) return;
  auto& g = orbst_param_global;
  const int n = std::min<int>(g.number_of_profiles, static_cast<int>(keys.size()));
  if (n < 2) return;
  // The exchange sort never swaps across a NaN key: the NaNs stay where they
  // are and split the profiles into runs sorted each on its own, stably.
  std::vector<int> perm(static_cast<std::size_t>(n));
  std::iota(perm.begin(), perm.end(), 0);
  auto before = [&](int a, int b) { return order == 1 ? keys[a] < keys[b] : keys[a] > keys[b]; };
  int start = 0;
  // Running to i == n closes the last run, and testing i == n first avoids reading past the keys.
  // Ascending keys {3, 1, NaN, 2, 0} give perm {1, 0, 2, 4, 3}.
  for (int i = 0; i <= n; ++i) {
    if (i == n || std::isnan(keys[i])) {
      std::stable_sort(perm.begin() + start, perm.begin() + i, before);
      start = i + 1;
    }
  }
  std::vector<float> k(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) k[i] = keys[perm[i]];
  for (int i = 0; i < n; ++i) keys[i] = k[i];
  reorder_profiles(perm);
}

}  // namespace vexmira2006

namespace vexmira2006 {
int next_profile_number(std::string& message) {
  if (orbst_param_global.number_of_profiles >= MAX_PROFILES) {
    message = "The maximum number of profiles has been attained!";
    return 0;
  }
  // Nothing is reserved here: the number repeats until number_of_profiles is raised.
  return orbst_param_global.number_of_profiles + 1;
}
void sort_by_increasing_order(std::span<float> x, std::span<float> y, std::vector<float>* z) {
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (x[j] < x[i]) {
        std::swap(x[i], x[j]);
        std::swap(y[i], y[j]);
        // Since i < j, testing j alone keeps both indices inside z.
        if (z != nullptr && j < z->size()) std::swap((*z)[i], (*z)[j]);
      }
}

}  // namespace vexmira2006
