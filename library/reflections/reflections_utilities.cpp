// reflections_utilities: records, index operations and the size estimate.
#include "reflections/reflections_utilities.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "reflections/reflections_utilities_internal.h"

namespace refl_detail {

int scanned_inverted_count(const space_group& g) {
  const bool centric = g.centric_code == 0 || g.centric_code == 2;
  int n = centric ? 2 * g.num_ops : g.num_ops;
  // A list given operator by operator holds exactly multiplicity entries.
  n = std::min(n, std::max(g.multiplicity, g.num_ops));
  return std::clamp(n, 0, max_sym_ops);
}

int reduced_count(const space_group& g) { return std::clamp(g.num_ops, 0, max_sym_ops); }

int full_count(const space_group& g) { return std::clamp(g.multiplicity, 0, max_sym_ops); }

bool is_centric(const space_group& g) { return g.centric_code == 0 || g.centric_code == 2; }

}  // namespace refl_detail

using namespace refl_detail;

void init_err_refl() { clear_error(refl_error, refl_error_message); }

void init_reflist(reflection_list& list, std::optional<int> n) {
  list.count = n.value_or(0);
  list.refs.clear();
  list.refs.shrink_to_fit();
  if (list.count > 0) list.refs.assign(static_cast<std::size_t>(list.count), reflection{});
}

// ---- equality and images ----

bool hkl_equali(const vec3i& h, const vec3i& k) { return h == k; }

bool hkl_equalr(const vec3f& h, const vec3f& k) {
  constexpr float tol = 0.0001f;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(h[i] - k[i]) > tol) return false;
  return true;
}

vec3i hr_i(const vec3i& h, const mat3i& r) {
  vec3i o;
  for (int j = 1; j <= 3; ++j) o(j) = h(1) * r(1, j) + h(2) * r(2, j) + h(3) * r(3, j);
  return o;
}

vec3f hr_r(const vec3f& h, const mat3i& r) {
  vec3f o;
  for (int j = 1; j <= 3; ++j)
    o(j) = h(1) * static_cast<float>(r(1, j)) + h(2) * static_cast<float>(r(2, j)) + h(3) * static_cast<float>(r(3, j));
  return o;
}

// ---- sin(theta)/lambda and directions ----

float hs_i(const vec3i& h, const crystal_cell& cell) {
  const mat3f& g = cell.GR;
  // Index products in 64-bit integers: an int product overflows from |h| = 46341
  // (and 2 h k from 32768 on).
  const auto p = [&](int i, int j) { return static_cast<double>(static_cast<long long>(h(i)) * h(j)); };
  const double q = p(1, 1) * g(1, 1) + p(2, 2) * g(2, 2) + p(3, 3) * g(3, 3) + 2.0 * p(1, 2) * g(1, 2) +
                   2.0 * p(1, 3) * g(1, 3) + 2.0 * p(2, 3) * g(2, 3);
  return 0.5f * static_cast<float>(std::sqrt(q));
}

float hs_r(const vec3f& h, const crystal_cell& cell) {
  const mat3f& g = cell.GR;
  const double h1 = h(1), h2 = h(2), h3 = h(3);
  const double q = h1 * h1 * g(1, 1) + h2 * h2 * g(2, 2) + h3 * h3 * g(3, 3) + 2.0 * h1 * h2 * g(1, 2) +
                   2.0 * h1 * h3 * g(1, 3) + 2.0 * h2 * h3 * g(2, 3);
  return 0.5f * static_cast<float>(std::sqrt(q));
}

namespace {
vec3f unit_cart(const vec3f& h, const crystal_cell& cell) {
  const vec3f v = cell.GR * h;
  const vec3f c = cell.Cr_Orth_cel * v;
  const float f = 1.0f / std::sqrt(c(3) * c(3) + c(2) * c(2) + c(1) * c(1));
  return c * f;
}

vec3f to_real(const vec3i& h) {
  return {{static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))}};
}

// True when the phase h.t of an invariant reflection is not integral.
template <class V>
bool phase_not_integral(const V& h, const vec3f& t) {
  const double r = static_cast<double>(h(1)) * t(1) + static_cast<double>(h(2)) * t(2) +
                   static_cast<double>(h(3)) * t(3);
  const double n = std::round(static_cast<float>(r));  // halves away from zero
  return std::fabs(r - n) > 0.0001;
}
}  // namespace

vec3f unit_cart_hkli(const vec3i& h, const crystal_cell& cell) { return unit_cart(to_real(h), cell); }
vec3f unit_cart_hklr(const vec3f& h, const crystal_cell& cell) { return unit_cart(h, cell); }

// ---- absence, equivalence, multiplicity ----

namespace {
// h.R == h, component by component (most operators fail on the first).
bool invariant(const vec3i& h, const mat3i& r) {
  for (int j = 1; j <= 3; ++j)
    if (h(1) * r(1, j) + h(2) * r(2, j) + h(3) * r(3, j) != h(j)) return false;
  return true;
}
}  // namespace

bool hkl_absenti(const vec3i& h, const space_group& g) {
  const int n = full_count(g);
  for (int i = 0; i < n; ++i) {
    const sym_oper& op = g.ops[static_cast<std::size_t>(i)];
    if (invariant(h, op.rotation) && phase_not_integral(h, op.translation)) return true;
  }
  return false;
}

bool hkl_absentr(const vec3f& h, const space_group& g) {
  const int n = full_count(g);
  for (int i = 0; i < n; ++i) {
    const sym_oper& op = g.ops[static_cast<std::size_t>(i)];
    if (hkl_equalr(hr_r(h, op.rotation), h) && phase_not_integral(h, op.translation)) return true;
  }
  return false;
}

namespace {
bool equal(const vec3i& a, const vec3i& b) { return hkl_equali(a, b); }
bool equal(const vec3f& a, const vec3f& b) { return hkl_equalr(a, b); }

template <class V>
bool equiv(const V& h, const V& k, const space_group& g, bool friedel) {
  const int n = scanned_inverted_count(g);
  for (int i = 0; i < n; ++i) {
    const V kk = hr(h, g.ops[static_cast<std::size_t>(i)].rotation);
    if (equal(kk, k)) return true;
    if (friedel && equal(-kk, k)) return true;
  }
  return false;
}

// The distinct images of h under the reduced set, h first. With an acentric
// group and no Friedel law an image is new when it differs from every entry;
// otherwise h' and -h' count once (the caller doubles the count).
template <class V>
int distinct_images(const V& h, const space_group& g, bool friedel, std::array<V, max_sym_ops>& work) {
  const bool pairs = friedel || is_centric(g);
  const int n = reduced_count(g);
  int m = 1;
  work[0] = h;
  for (int i = 1; i < n; ++i) {
    const V k = hr(h, g.ops[static_cast<std::size_t>(i)].rotation);
    bool found = false;
    for (int j = 0; j < m && !found; ++j)
      found = equal(k, work[static_cast<std::size_t>(j)]) || (pairs && equal(-k, work[static_cast<std::size_t>(j)]));
    if (!found) work[static_cast<std::size_t>(m++)] = k;
  }
  return m;
}

template <class V>
int mult(const V& h, const space_group& g, bool friedel) {
  std::array<V, max_sym_ops> work;
  const int n = distinct_images(h, g, friedel, work);
  return (friedel || is_centric(g)) ? 2 * n : n;
}

template <class V>
void equiv_list(const V& h, const space_group& g, bool friedel, int& m, std::span<V> list) {
  std::array<V, max_sym_ops> work;
  const int n = distinct_images(h, g, friedel, work);
  std::fill(list.begin(), list.end(), V{});
  const std::size_t cap = list.size();
  for (int i = 0; i < n; ++i)
    if (static_cast<std::size_t>(i) < cap) list[static_cast<std::size_t>(i)] = work[static_cast<std::size_t>(i)];
  m = n;
  if (friedel || is_centric(g)) {
    for (int i = 0; i < n; ++i)
      if (static_cast<std::size_t>(n + i) < cap) list[static_cast<std::size_t>(n + i)] = -work[static_cast<std::size_t>(i)];
    m = 2 * n;
  }
}

template <class V>
void rp(const V& h, float phase, const sym_oper& op, V& h_out, float& phase_out) {
  const vec3f& t = op.translation;
  const double ht = static_cast<double>(h(1)) * t(1) + static_cast<double>(h(2)) * t(2) + static_cast<double>(h(3)) * t(3);
  const double x = static_cast<double>(phase) - 360.0 * ht + 3600.0;
  const float q = static_cast<float>(x / 360.0);
  // floor, not truncation: a phase shift of more than ten turns stays in range.
  float p = static_cast<float>(x - 360.0 * std::floor(q));
  if (p < 0.0f) p += 360.0f;
  if (p >= 360.0f) p -= 360.0f;
  h_out = hr(h, op.rotation);
  phase_out = p;
}
}  // namespace

namespace {
// The count of distinct_images by sorting packed keys of the images (each
// made sign-normalised when h' and -h' count once); the same number.
int distinct_image_count(const vec3i& h, const space_group& g, bool friedel) {
  constexpr int lim = 1 << 18;  // images stay within 3 * lim: 21-bit fields
  for (int j = 0; j < 3; ++j)
    if (h[j] <= -lim || h[j] >= lim) {
      std::array<vec3i, max_sym_ops> work;
      return distinct_images(h, g, friedel, work);
    }
  const bool pairs = friedel || is_centric(g);
  const int n = std::max(reduced_count(g), 1);
  std::array<long long, max_sym_ops> key;
  for (int i = 0; i < n; ++i) {
    vec3i k = i == 0 ? h : hr_i(h, g.ops[static_cast<std::size_t>(i)].rotation);
    if (pairs && (k[0] < 0 || (k[0] == 0 && (k[1] < 0 || (k[1] == 0 && k[2] < 0))))) k = -k;
    constexpr int offset = 4 * lim;
    key[static_cast<std::size_t>(i)] = (static_cast<long long>(k[0] + offset) << 42) |
                                       (static_cast<long long>(k[1] + offset) << 21) |
                                       static_cast<long long>(k[2] + offset);
  }
  std::sort(key.begin(), key.begin() + n);
  return static_cast<int>(std::unique(key.begin(), key.begin() + n) - key.begin());
}
}  // namespace

bool hkl_equivi(const vec3i& h, const vec3i& k, const space_group& g, bool friedel) { return equiv(h, k, g, friedel); }
bool hkl_equivr(const vec3f& h, const vec3f& k, const space_group& g, bool friedel) { return equiv(h, k, g, friedel); }
int hkl_multi(const vec3i& h, const space_group& g, bool friedel) {
  const int n = distinct_image_count(h, g, friedel);
  return (friedel || is_centric(g)) ? 2 * n : n;
}
int hkl_multr(const vec3f& h, const space_group& g, bool friedel) { return mult(h, g, friedel); }

void hkl_equiv_listi(const vec3i& h, const space_group& g, bool friedel, int& m, std::span<vec3i> list) {
  equiv_list(h, g, friedel, m, list);
}
void hkl_equiv_listr(const vec3f& h, const space_group& g, bool friedel, int& m, std::span<vec3f> list) {
  equiv_list(h, g, friedel, m, list);
}

void hkl_rpi(const vec3i& h, float phase, const sym_oper& op, vec3i& h_out, float& phase_out) {
  rp(h, phase, op, h_out, phase_out);
}
void hkl_rpr(const vec3f& h, float phase, const sym_oper& op, vec3f& h_out, float& phase_out) {
  rp(h, phase, op, h_out, phase_out);
}

// ---- size estimate ----
// Lengths in units of c = volume^(1/3), where the ball of radius 2 smax holds
// about (4 pi / 3) x^3 lattice points, x = 2 smax c. Every point's Voronoi cell
// lies in the ball widened by the cell's circumradius (taken as at most 4), so
// (4 pi / 3)(x + 4)^3 bounds the count; a lattice plane through the origin holds
// at most 4 pi (x + 4)^2 of them when its area per point is at least 1/4 (the
// shortest lattice vector at least c/4). By Burnside's lemma the number of
// classes under a group of order m is at most count/m plus the points fixed by
// one non-trivial element, which lie on a plane or a line.
int get_maxnumref(float smax, float volume, std::optional<float> smin, std::optional<int> mult) {
  if (!(smax > 0.0f) || !(volume > 0.0f)) return 0;
  constexpr double ball = 4.0 * std::numbers::pi / 3.0;
  constexpr double widen = 4.0;
  const double c = std::cbrt(static_cast<double>(volume));
  const double x = 2.0 * smax * c;
  double n = ball * std::pow(x + widen, 3);
  if (smin && *smin > 0.0f) {
    const double y = 2.0 * static_cast<double>(*smin) * c - widen;
    if (y > 0.0) n -= ball * y * y * y;  // points certainly inside the inner sphere
  }
  n = std::max(n, 0.0);
  if (mult) n = n / std::max(*mult, 1) + 4.0 * std::numbers::pi * (x + widen) * (x + widen);
  return n >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(std::ceil(n));
}
