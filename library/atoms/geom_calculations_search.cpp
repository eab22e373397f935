// geom_calculations: the distance and angle searches with symmetry, with
// standard deviations and the restraint help file, the P1 search of a cell's
// atoms, the coordination tables and the distance listing.
//
// Every search visits, around each centre, the images of each parent atom
// under each operator, lattice translation and centring vector, and keeps an
// image when it passes, in order, the plane-spacing box test, the duplicate
// test against the centre and the images of the same parent kept so far, and
// the distance test. Which images are visited and in which order is the whole
// contract. Few images in a wide cell are visited all, in that order, with
// the one lattice translation that can bring each within the box. Otherwise
// the images are binned on a grid over the cell once per call; a centre
// visits only the bins within the box, the candidates found there are sorted
// into the visiting order (parent, operator, t1, t2, t3, centring). Only then
// do they go through the duplicate test against the images kept and the
// capacity test, so the result is the one of the plain nested loops (the
// duplicate test against the centre depends on no order: it is made with the
// box and distance tests). Every lattice translation that can bring an
// image within the limit is visited, whatever the coordinates as stored.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <span>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "atoms/atom_module.h"         // atom_list, atoms_cell, wrt_lab, equiv_atm
#include "atoms/geom_calculations.h"
#include "base/fortran_format.h"       // ffmt: every listing line
#include "base/units.h"                // unit_open, unit_write, unit_close
#include "numerics/math_gen.h"         // acosd_sp
#include "text/string_utilities.h"     // frac_trans_1dig, setnum_std

namespace {

// ---------------------------------------------------------------- the candidate search

struct image {
  int parent;  // 1-based position of the parent in its list
  int op;      // 1-based operator number
  int c;       // 0-based centring vector
  vec3f y;     // image of the parent under the operator, not reduced
  vec3i shift; // floor of y + centring: y + centring = reduced + shift
};

struct candidate {
  int parent, op;
  vec3i l;
  int c;
  vec3f x1;
  float d;
  std::uint64_t key;  // the visiting order packed in one number, when it fits (visit_key)
};

// (parent, operator, t1, t2, t3, centring) packed so that the keys sort as
// visit_order does: 20 bits for the parent, 8 for the operator, 9 for each
// translation (-256 to 255) and 3 for the centring. No key (0) outside that.
inline std::uint64_t visit_key(int parent, int op, const vec3i& l, int c) {
  if (parent < 1 || parent >= (1 << 20) || op < 0 || op > 255 || c < 0 || c > 7) return 0;
  std::uint64_t k = (static_cast<std::uint64_t>(parent) << 8) | static_cast<std::uint64_t>(op);
  for (int m = 0; m < 3; ++m) {
    const int t = l[static_cast<std::size_t>(m)];
    if (t < -256 || t > 255) return 0;
    k = (k << 9) | static_cast<std::uint64_t>(t + 256);
  }
  return (k << 3) | static_cast<std::uint64_t>(c);
}

bool visit_order(const candidate& a, const candidate& b) {
  if (a.parent != b.parent) return a.parent < b.parent;
  if (a.op != b.op) return a.op < b.op;
  if (a.l[0] != b.l[0]) return a.l[0] < b.l[0];
  if (a.l[1] != b.l[1]) return a.l[1] < b.l[1];
  if (a.l[2] != b.l[2]) return a.l[2] < b.l[2];
  return a.c < b.c;
}

long floor_div(long a, long b) {
  long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The pre-test of one run of images q0 <= q < q1: the squared distance of
// the Cartesian position (cx, cy, cz)[q] from p at most limit2 (a NaN
// passes). The numbers of the images that pass are written to out from n on;
// returns the new count. The numbers of a group's lanes that passed are
// written side by side from a table by their mask (put_lanes4, put_lanes8),
// so the test takes no branch. The positions hold room for a group
// read past the run's end (the lanes beyond it are masked off), and out room
// for the run's length and a group more. Both forms make the same operations
// in the same order, so the same images pass.
using scan_fn = std::size_t (*)(const float*, const float*, const float*, int, int, const float*, float, int*,
                                std::size_t);

constexpr int scan_pad = 8;  // the positions' and the numbers' room beyond the end

#if defined(__SSE2__)
// The lanes set in a mask of four or eight, in order, as lane numbers: the
// numbers of the lanes that passed are written side by side in one store.
struct lane_tables {
  alignas(16) std::int32_t four[16][4] = {};
  alignas(16) std::uint8_t eight[256][8] = {};
  std::uint8_t count[256] = {};
  constexpr lane_tables() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int k = 0; k < 8; ++k)
        if ((m >> k) & 1) {
          if (m < 16) four[m][n] = k;
          eight[m][n] = static_cast<std::uint8_t>(k);
          ++n;
        }
      count[m] = static_cast<std::uint8_t>(n);
    }
  }
};
constexpr lane_tables lanes_of;

// Writes q + the lane numbers set in keep (four lanes) to out from n on; out
// has room for four beyond.
inline std::size_t put_lanes4(unsigned keep, int q, int* out, std::size_t n) {
  const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes_of.four[keep]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_add_epi32(k, _mm_set1_epi32(q)));
  return n + lanes_of.count[keep];
}

// The same for eight lanes, in one store; out has room for eight beyond.
__attribute__((target("avx2"))) inline std::size_t put_lanes8(unsigned keep, int q, int* out, std::size_t n) {
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes_of.eight[keep]));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), _mm256_add_epi32(_mm256_cvtepu8_epi32(b), _mm256_set1_epi32(q)));
  return n + lanes_of.count[keep];
}

std::size_t scan_sse(const float* cx, const float* cy, const float* cz, int q0, int q1, const float* p, float limit2,
                     int* out, std::size_t n) {
  const __m128 v0 = _mm_set1_ps(p[0]), v1 = _mm_set1_ps(p[1]), v2 = _mm_set1_ps(p[2]);
  const __m128 lim = _mm_set1_ps(limit2);
  for (int q = q0; q < q1; q += 4) {
    const __m128 d0 = _mm_sub_ps(_mm_loadu_ps(cx + q), v0);
    const __m128 d1 = _mm_sub_ps(_mm_loadu_ps(cy + q), v1);
    const __m128 d2 = _mm_sub_ps(_mm_loadu_ps(cz + q), v2);
    const __m128 r2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(d0, d0), _mm_mul_ps(d1, d1)), _mm_mul_ps(d2, d2));
    const unsigned lanes = q1 - q >= 4 ? 15u : (1u << (q1 - q)) - 1u;
    const unsigned keep = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(r2, lim))) & lanes;
    n = put_lanes4(keep, q, out, n);
  }
  return n;
}

__attribute__((target("avx2"))) std::size_t scan_avx(const float* cx, const float* cy, const float* cz, int q0, int q1,
                                                      const float* p, float limit2, int* out, std::size_t n) {
  const __m256 v0 = _mm256_set1_ps(p[0]), v1 = _mm256_set1_ps(p[1]), v2 = _mm256_set1_ps(p[2]);
  const __m256 lim = _mm256_set1_ps(limit2);
  for (int q = q0; q < q1; q += 8) {
    const __m256 d0 = _mm256_sub_ps(_mm256_loadu_ps(cx + q), v0);
    const __m256 d1 = _mm256_sub_ps(_mm256_loadu_ps(cy + q), v1);
    const __m256 d2 = _mm256_sub_ps(_mm256_loadu_ps(cz + q), v2);
    const __m256 r2 =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(d0, d0), _mm256_mul_ps(d1, d1)), _mm256_mul_ps(d2, d2));
    const unsigned lanes = q1 - q >= 8 ? 255u : (1u << (q1 - q)) - 1u;
    const unsigned keep = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(r2, lim, _CMP_NGT_UQ))) & lanes;
    n = put_lanes8(keep, q, out, n);
  }
  return n;
}
#else
std::size_t scan_plain(const float* cx, const float* cy, const float* cz, int q0, int q1, const float* p,
                       float limit2, int* out, std::size_t n) {
  for (int q = q0; q < q1; ++q) {
    const float d0 = cx[q] - p[0], d1 = cy[q] - p[1], d2 = cz[q] - p[2];
    out[n] = q;
    n += d0 * d0 + d1 * d1 + d2 * d2 > limit2 ? 0 : 1;
  }
  return n;
}
#endif

// Set by the tests to run the SSE forms on a processor with AVX2.
std::atomic<bool> sse_kernels_only{false};

#if defined(__SSE2__)
// The AVX form (AVX2: eight lanes' numbers in one store) where this
// processor runs it, else the SSE one.
bool processor_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

template <class F>
F widest(F avx, F sse) {
  return processor_has_avx2() && !sse_kernels_only.load(std::memory_order_relaxed) ? avx : sse;
}
#endif

// The widest form this processor runs.
scan_fn scan_form() {
#if defined(__SSE2__)
  return widest(scan_avx, scan_sse);
#else
  return scan_plain;
#endif
}

// The direct pre-test of one centre x0 over the images' positions (px, py,
// pz)[q], q < count (y + centring, in the visiting order): the nearest lattice
// translation l = round(x0 - p) along each axis, and the squared Cartesian
// length of m (x0 - p - l) at most limit2 (m, by rows, an upper triangular
// matrix of the cell's metric: its entries below the diagonal are not read
// by the vector forms). The numbers of the images that pass are written to out; returns
// their count. As in the binned scan, the numbers are written by the lanes'
// mask, the positions hold room for a group read past the end, and out for
// count and a group more.
using direct_fn = std::size_t (*)(const float*, const float*, const float*, int, const float*, const float*, float,
                                  int*);

#if defined(__SSE2__)
std::size_t direct_sse(const float* px, const float* py, const float* pz, int count, const float* x0, const float* m,
                       float limit2, int* out) {
  const __m128 v0 = _mm_set1_ps(x0[0]), v1 = _mm_set1_ps(x0[1]), v2 = _mm_set1_ps(x0[2]);
  const __m128 lim = _mm_set1_ps(limit2);
  __m128 mv[9];
  for (int k = 0; k < 9; ++k) mv[k] = _mm_set1_ps(m[k]);
  std::size_t n = 0;
  for (int q = 0; q < count; q += 4) {
    __m128 f0 = _mm_sub_ps(v0, _mm_loadu_ps(px + q));
    __m128 f1 = _mm_sub_ps(v1, _mm_loadu_ps(py + q));
    __m128 f2 = _mm_sub_ps(v2, _mm_loadu_ps(pz + q));
    f0 = _mm_sub_ps(f0, _mm_cvtepi32_ps(_mm_cvtps_epi32(f0)));
    f1 = _mm_sub_ps(f1, _mm_cvtepi32_ps(_mm_cvtps_epi32(f1)));
    f2 = _mm_sub_ps(f2, _mm_cvtepi32_ps(_mm_cvtps_epi32(f2)));
    __m128 c[3];
    c[0] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(mv[0], f0), _mm_mul_ps(mv[1], f1)), _mm_mul_ps(mv[2], f2));
    c[1] = _mm_add_ps(_mm_mul_ps(mv[4], f1), _mm_mul_ps(mv[5], f2));
    c[2] = _mm_mul_ps(mv[8], f2);
    const __m128 r2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], c[0]), _mm_mul_ps(c[1], c[1])), _mm_mul_ps(c[2], c[2]));
    const unsigned lanes = count - q >= 4 ? 15u : (1u << (count - q)) - 1u;
    const unsigned keep = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(r2, lim))) & lanes;
    n = put_lanes4(keep, q, out, n);
  }
  return n;
}

__attribute__((target("avx2"))) std::size_t direct_avx(const float* px, const float* py, const float* pz, int count,
                                                        const float* x0, const float* m, float limit2, int* out) {
  const __m256 v0 = _mm256_set1_ps(x0[0]), v1 = _mm256_set1_ps(x0[1]), v2 = _mm256_set1_ps(x0[2]);
  const __m256 lim = _mm256_set1_ps(limit2);
  // The matrix in registers (the compiler does not hoist its loads past the
  // stores of the numbers).
  __m256 mv[9];
  for (int k = 0; k < 9; ++k) mv[k] = _mm256_set1_ps(m[k]);
  std::size_t n = 0;
  for (int q = 0; q < count; q += 8) {
    __m256 f0 = _mm256_sub_ps(v0, _mm256_loadu_ps(px + q));
    __m256 f1 = _mm256_sub_ps(v1, _mm256_loadu_ps(py + q));
    __m256 f2 = _mm256_sub_ps(v2, _mm256_loadu_ps(pz + q));
    f0 = _mm256_sub_ps(f0, _mm256_round_ps(f0, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    f1 = _mm256_sub_ps(f1, _mm256_round_ps(f1, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    f2 = _mm256_sub_ps(f2, _mm256_round_ps(f2, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
    __m256 c[3];
    c[0] = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(mv[0], f0), _mm256_mul_ps(mv[1], f1)), _mm256_mul_ps(mv[2], f2));
    c[1] = _mm256_add_ps(_mm256_mul_ps(mv[4], f1), _mm256_mul_ps(mv[5], f2));
    c[2] = _mm256_mul_ps(mv[8], f2);
    const __m256 r2 =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c[0], c[0]), _mm256_mul_ps(c[1], c[1])), _mm256_mul_ps(c[2], c[2]));
    const unsigned lanes = count - q >= 8 ? 255u : (1u << (count - q)) - 1u;
    const unsigned keep = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(r2, lim, _CMP_NGT_UQ))) & lanes;
    n = put_lanes8(keep, q, out, n);
  }
  return n;
}
#else
std::size_t direct_plain(const float* px, const float* py, const float* pz, int count, const float* x0, const float* m,
                         float limit2, int* out) {
  std::size_t n = 0;
  for (int q = 0; q < count; ++q) {
    float f[3] = {x0[0] - px[q], x0[1] - py[q], x0[2] - pz[q]};
    for (float& v : f) v -= std::nearbyint(v);
    float r2 = 0;
    for (int r = 0; r < 3; ++r) {
      const float c = m[3 * r] * f[0] + m[3 * r + 1] * f[1] + m[3 * r + 2] * f[2];
      r2 += c * c;
    }
    out[n] = q;
    n += r2 > limit2 ? 0 : 1;
  }
  return n;
}
#endif

direct_fn direct_form() {
#if defined(__SSE2__)
  return widest(direct_avx, direct_sse);
#else
  return direct_plain;
#endif
}

// The nearest integer to v, as the direct pre-test rounds it.
inline int nearest(float v) {
#if defined(__SSE2__)
  return _mm_cvtss_si32(_mm_set_ss(v));
#else
  return static_cast<int>(std::nearbyint(v));
#endif
}

// The work arrays of a search's grid: its images, bins, positions and the
// scratch of its centres. They are kept on each thread from search to
// search (one spare set: a search within a search takes a new one), so that
// a search repeated on structures of the same size writes into storage it
// already has instead of faulting in fresh pages for every image. Every
// array is written before it is read; what a search leaves behind is never
// read by the next.
struct grid_store {
  struct run {
    vec3i u;
    std::size_t end;
  };
  std::vector<image> images, bimages, staging;
  std::vector<long> bin_of;
  std::vector<std::array<float, 3>> entry;
  std::vector<int> start, fill, kept;
  std::vector<float> px, py, pz, cx, cy, cz, roots, xs, ys, zs;
  std::vector<candidate> buffer, sorted;
  std::vector<std::uint8_t> pass;
  std::vector<run> runs;

  std::size_t bytes() const {
    const auto b = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return b(images) + b(bimages) + b(staging) + b(bin_of) + b(entry) + b(start) + b(fill) + b(kept) + b(px) +
           b(py) + b(pz) + b(cx) + b(cy) + b(cz) + b(roots) + b(xs) + b(ys) + b(zs) + b(buffer) + b(sorted) +
           b(pass) + b(runs);
  }
};

using grid_store_ptr = std::unique_ptr<grid_store>;

// A thread's spare stores, and the most it keeps: a set grown beyond
// spare_bytes (a search over millions of images) is freed at the end of its
// search, and so is a second one. kept_limit: the bytes in force (negative:
// spare_bytes).
constexpr std::size_t spare_bytes = std::size_t{256} << 20;
constexpr std::size_t spare_stores = 1;
thread_local std::vector<grid_store_ptr> spare_grid_stores;
std::atomic<long long> kept_limit{-1};

std::size_t kept_limit_bytes() {
  const long long limit = kept_limit.load(std::memory_order_relaxed);
  return limit < 0 ? spare_bytes : static_cast<std::size_t>(limit);
}

grid_store_ptr take_grid_store() {
  if (spare_grid_stores.empty()) return std::make_unique<grid_store>();
  grid_store_ptr s = std::move(spare_grid_stores.back());
  spare_grid_stores.pop_back();
  return s;
}

void give_back_grid_store(grid_store_ptr s) {
  if (s && spare_grid_stores.size() < spare_stores && s->bytes() <= kept_limit_bytes())
    spare_grid_stores.push_back(std::move(s));
}

// Searches over at most this many images visit them all directly (see image_grid).
std::atomic<int> direct_limit{-1};
constexpr int direct_limit_default = 448;

// The images of a search, ready for the centres. Two ways of visiting them
// give the same images in the same order:
// - Directly, when the images are few and the box narrower than half a cell
//   along every axis: then each image has at most one lattice translation
//   that can bring it within the box, the nearest one, and one squared
//   Cartesian distance of every image, in the visiting order, drops those
//   clearly beyond the limit.
// - Binned by their reduced position otherwise. Beside each binned image the
//   grid keeps the Cartesian position of its reduced form, so a centre first
//   drops, by one squared distance, the images that lie clearly beyond the
//   limit.
// The box and distance tests proper then run, as in the plain loops, on the
// few left. The margin of that first test is far above the rounding of either
// computation, so it drops nothing the tests keep.
class image_grid {
 public:
  // half[m]: the half-width of the box along axis m, in cell fractions.
  // store: a thread's work arrays (take_grid_store), the images in
  // store->images; they go back to the thread's spares with the grid.
  image_grid(grid_store_ptr store, const std::vector<vec3f>& centring, const std::array<double, 3>& half,
             const crystal_cell& cell, float dmax)
      : store_(std::move(store)), centring_(centring), half_(half) {
    exchange();
    for (int m = 0; m < 3; ++m)
      for (int k = 0; k < 3; ++k) orth_[m][k] = static_cast<double>(cell.Cr_Orth_cel(m + 1, k + 1));
    const double reach = static_cast<double>(std::max(dmax, 0.0f));
    const double span = std::max({std::fabs(orth_[0][0]) + std::fabs(orth_[0][1]) + std::fabs(orth_[0][2]),
                                  std::fabs(orth_[1][0]) + std::fabs(orth_[1][1]) + std::fabs(orth_[1][2]),
                                  std::fabs(orth_[2][0]) + std::fabs(orth_[2][1]) + std::fabs(orth_[2][2])});
    reach_ = reach * (1.0 + 1.0e-4);
    span_ = 1.0e-5 * (1.0 + span);
    bool finite = true;
    for (const image& im : images_) {
      const vec3f yc = im.y + centring_[static_cast<std::size_t>(im.c)];
      for (int m = 0; m < 3; ++m) {
        const double v = yc[static_cast<std::size_t>(m)];
        finite = finite && std::isfinite(v);
        magnitude_ = std::max(magnitude_, std::fabs(v));
      }
    }
    // The direct way needs a unique nearest translation along each axis
    // (the box well under half a cell wide, the coordinates small enough for
    // their rounding to stay far below the rest of the half cell).
    direct_ = static_cast<long>(images_.size()) <= neighbour_search_direct_limit() && finite &&
              magnitude_ <= direct_magnitude && std::max({half[0], half[1], half[2]}) <= direct_half;
    if (!direct_) {
      bin();
      return;
    }
    const std::size_t room = images_.size() + scan_pad;
    px_.assign(room, 0.0f);
    py_.assign(room, 0.0f);
    pz_.assign(room, 0.0f);
    for (std::size_t n = 0; n < images_.size(); ++n) {
      const vec3f yc = images_[n].y + centring_[static_cast<std::size_t>(images_[n].c)];
      px_[n] = yc[0];
      py_[n] = yc[1];
      pz_[n] = yc[2];
    }
    // The pre-test's matrix: the upper triangular factor r of the metric
    // (r^T r = orth^T orth), which gives the same lengths in a frame with
    // its first axis along a, in fewer operations.
    double g[3][3];
    for (int m = 0; m < 3; ++m)
      for (int k = 0; k < 3; ++k)
        g[m][k] = orth_[0][m] * orth_[0][k] + orth_[1][m] * orth_[1][k] + orth_[2][m] * orth_[2][k];
    const double r00 = std::sqrt(g[0][0]);
    const double r01 = g[0][1] / r00, r02 = g[0][2] / r00;
    const double r11 = std::sqrt(g[1][1] - r01 * r01);
    const double r12 = (g[1][2] - r01 * r02) / r11;
    const double r22 = std::sqrt(g[2][2] - r02 * r02 - r12 * r12);
    const double r[9] = {r00, r01, r02, 0.0, r11, r12, 0.0, 0.0, r22};
    for (int k = 0; k < 9; ++k) m_[k] = static_cast<float>(r[k]);
  }

  // Calls fn(image, l) for every image and lattice translation l whose
  // translated position y + l + centring may lie in the box around x0 and
  // within the limit of it (margins beyond both cover rounding), in the
  // visiting order (the direct way: the result is true) or in another order
  // the caller sorts (false). Before the first call, room(n) tells how many
  // calls there will be, and whether they come in order (as `around` returns).
  template <class Room, class Fn>
  bool around(const vec3f& x0, const std::array<double, 3>& half, Room&& room, Fn&& fn) const {
    const float top = std::max({std::fabs(x0[0]), std::fabs(x0[1]), std::fabs(x0[2])});
    if (direct_ && top <= direct_magnitude) {
      visit_all(x0, room, fn);
      return true;
    }
    if (!binned_) bin();  // a centre far from the cell (or not a number): the binned way
    around_binned(x0, half, room, fn);
    return false;
  }

  image_grid(const image_grid&) = delete;
  image_grid& operator=(const image_grid&) = delete;
  ~image_grid() {
    exchange();
    give_back_grid_store(std::move(store_));
  }

  // The number of centring vectors.
  std::size_t centrings() const { return centring_.size(); }

  const vec3f& centring(int c) const { return centring_[static_cast<std::size_t>(c)]; }

  // The candidates of one centre and their distances, reused from centre to
  // centre.
  std::vector<candidate>& buffer() const { return buffer_; }
  std::vector<float>& roots() const { return roots_; }
  // The candidates' positions and whether they passed the tests.
  std::vector<float>& xs() const { return xs_; }
  std::vector<float>& ys() const { return ys_; }
  std::vector<float>& zs() const { return zs_; }
  std::vector<std::uint8_t>& pass() const { return pass_; }
  // The binned way's candidates put in the visiting order.
  std::vector<candidate>& sorted() const { return sorted_; }

 private:
  // Coordinates and box half-widths (in cell fractions) of the direct way.
  static constexpr double direct_magnitude = 1024.0;
  static constexpr double direct_half = 0.45;

  double limit_of(const vec3f& x0) const {
    // Rounding grows with the coordinates' size (those as stored may lie
    // far outside the cell) and with the cell's.
    const double size = 2.0 + magnitude_ + std::max({std::fabs(static_cast<double>(x0[0])),
                                                     std::fabs(static_cast<double>(x0[1])),
                                                     std::fabs(static_cast<double>(x0[2]))});
    const double r = reach_ + span_ * size;
    return r * r;
  }

  template <class Room, class Fn>
  void visit_all(const vec3f& x0, Room& room, Fn& fn) const {
    const int count = static_cast<int>(images_.size());
    if (kept_.size() < images_.size() + scan_pad) kept_.resize(images_.size() + scan_pad);
    const std::size_t n = direct_form()(px_.data(), py_.data(), pz_.data(), count, x0.data(), m_,
                                        static_cast<float>(limit_of(x0)), kept_.data());
    room(n, true);
    const image* const images = images_.data();
    const float *const px = px_.data(), *const py = py_.data(), *const pz = pz_.data();
    const int* const numbers = kept_.data();
    for (std::size_t k = 0; k < n; ++k) {
      const auto q = static_cast<std::size_t>(numbers[k]);
      fn(images[q], vec3i{{nearest(x0[0] - px[q]), nearest(x0[1] - py[q]), nearest(x0[2] - pz[q])}});
    }
  }

  // The bins, built on first use. The binned images are a copy in bin order
  // of the images in the visiting order: of the images themselves when there
  // is no direct way (nothing reads them after), else of a copy in the
  // store's staging, the direct way still reading them. Two sets of images
  // at most, so that a store kept for the next search does not grow.
  void bin() const {
    binned_ = true;
    if (direct_) store_->staging = images_;
    const std::array<double, 3>& half = half_;
    // Along the first two axes, bins of at least 1.7 box half-widths (a
    // centre visits 2 or 3 along each): with the pre-test eight or four
    // images at a time, fewer and longer runs cost less than a tighter box
    // (measured in bench/atoms_bench from 1/3 to 4 half-widths; 1.7 was
    // best). Along the third axis a centre's bins of one cell are one run
    // whatever their number, so there they are a quarter of a half-width
    // (measured from 1.7 down to 1/8: a quarter was best), and the run
    // covers little more than the box.
    std::vector<image>& images = direct_ ? store_->staging : images_;
    double want[3];
    for (int m = 0; m < 3; ++m) {
      const double w = std::max(half[static_cast<std::size_t>(m)], 1.0e-6);
      want[m] = std::clamp(std::floor((m == 2 ? 4.0 : 0.6) / w), 1.0, 2048.0);
    }
    const double cap = 4.0 * static_cast<double>(images.size()) + 64.0;
    const double total = want[0] * want[1] * want[2];
    const double f = total > cap ? std::cbrt(cap / total) : 1.0;
    for (int m = 0; m < 3; ++m) nb_[m] = static_cast<long>(std::max(1.0, std::floor(want[m] * f)));
    std::vector<long>& bin_of = store_->bin_of;
    std::vector<std::array<float, 3>>& entry = store_->entry;
    bin_of.resize(images.size());
    entry.resize(images.size());
    start_.assign(static_cast<std::size_t>(nb_[0] * nb_[1] * nb_[2] + 1), 0);
    for (std::size_t n = 0; n < images.size(); ++n) {
      image& im = images[n];
      const vec3f yc = im.y + centring_[static_cast<std::size_t>(im.c)];
      long b[3];
      for (int m = 0; m < 3; ++m) {
        const double v = yc[static_cast<std::size_t>(m)];
        const double fl = std::floor(v);
        im.shift[static_cast<std::size_t>(m)] = static_cast<int>(fl);
        entry[n][static_cast<std::size_t>(m)] = v - fl;
        b[m] = std::min(static_cast<long>((v - fl) * static_cast<double>(nb_[m])), nb_[m] - 1);
      }
      bin_of[n] = (b[0] * nb_[1] + b[1]) * nb_[2] + b[2];
      ++start_[static_cast<std::size_t>(bin_of[n]) + 1];
    }
    for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
    // The Cartesian positions of the images, with their numbers, in bin order.
    // The images themselves are stored in the same order, so that a run of
    // bins reads both in sequence.
    // Room beyond the images for the last group read at a run's end.
    cx_.assign(images.size() + scan_pad, 0.0f);
    cy_.assign(images.size() + scan_pad, 0.0f);
    cz_.assign(images.size() + scan_pad, 0.0f);
    bimages_.assign(images.size(), image{});
    std::vector<int>& fill = store_->fill;
    fill.assign(start_.begin(), start_.end() - 1);
    for (std::size_t n = 0; n < images.size(); ++n) {
      const std::array<float, 3>& e = entry[n];
      const std::array<float, 3> c = cartesian(e[0], e[1], e[2]);
      const auto at = static_cast<std::size_t>(fill[static_cast<std::size_t>(bin_of[n])]++);
      cx_[at] = c[0];
      cy_[at] = c[1];
      cz_[at] = c[2];
      bimages_[at] = images[n];
    }
  }

  template <class Room, class Fn>
  void around_binned(const vec3f& x0, const std::array<double, 3>& half, Room& room, Fn& fn) const {
    long lo[3], hi[3];
    for (int m = 0; m < 3; ++m) {
      const double w = half[static_cast<std::size_t>(m)] + 1.0e-4;
      lo[m] = static_cast<long>(std::floor((x0[static_cast<std::size_t>(m)] - w) * static_cast<double>(nb_[m])));
      hi[m] = static_cast<long>(std::floor((x0[static_cast<std::size_t>(m)] + w) * static_cast<double>(nb_[m])));
    }
    const float limit2 = static_cast<float>(limit_of(x0));
    // Bin b along an axis: cell u = floor(b / nb), bin w = b - u nb within it.
    // Along the third axis the bins of one cell follow each other in store,
    // so their images are visited as one run.
    const long u1_0 = floor_div(lo[0], nb_[0]), u2_0 = floor_div(lo[1], nb_[1]), u3_0 = floor_div(lo[2], nb_[2]);
    const long w3_0 = lo[2] - u3_0 * nb_[2];
    // First the runs are scanned and the numbers of the images that pass
    // the pre-test written down without a branch on the test (a lane's
    // number is stored always and kept when it passed); then fn is called
    // for them in the same order as a test image by image would.
    std::vector<int>& kept = kept_;
    std::vector<run>& runs = runs_;
    runs.clear();
    const scan_fn scan = scan_form();
    // Read through plain pointers: runs and kept grow in the loop, which
    // would make the compiler fetch these anew each time.
    const int* const start = start_.data();
    const float *const cx = cx_.data(), *const cy = cy_.data(), *const cz = cz_.data();
    std::size_t n = 0;
    long u1 = u1_0, w1 = lo[0] - u1_0 * nb_[0];
    for (long b1 = lo[0]; b1 <= hi[0]; ++b1, ++w1 == nb_[0] ? (w1 = 0, ++u1) : 0) {
      long u2 = u2_0, w2 = lo[1] - u2_0 * nb_[1];
      for (long b2 = lo[1]; b2 <= hi[1]; ++b2, ++w2 == nb_[1] ? (w2 = 0, ++u2) : 0) {
        const long row = (w1 * nb_[1] + w2) * nb_[2];
        long u3 = u3_0, w3 = w3_0;
        for (long b3 = lo[2]; b3 <= hi[2]; b3 = (u3 + 1) * nb_[2], ++u3, w3 = 0) {
          const long last = std::min(hi[2], (u3 + 1) * nb_[2] - 1);
          const int q0 = start[row + w3];
          const int q1 = start[row + w3 + (last - b3) + 1];
          if (q0 == q1) continue;
          if (kept.size() < n + static_cast<std::size_t>(q1 - q0) + scan_pad)
            kept.resize(2 * (n + static_cast<std::size_t>(q1 - q0)) + 64);
          // The centre seen from the bins' cell: x0 - u, in Cartesian.
          const std::array<float, 3> p = cartesian(static_cast<double>(x0[0]) - static_cast<double>(u1),
                                                   static_cast<double>(x0[1]) - static_cast<double>(u2),
                                                   static_cast<double>(x0[2]) - static_cast<double>(u3));
          n = scan(cx, cy, cz, q0, q1, p.data(), limit2, kept.data(), n);
          runs.push_back({vec3i{{static_cast<int>(u1), static_cast<int>(u2), static_cast<int>(u3)}}, n});
        }
      }
    }
    room(n, false);
    // The arrays read through plain pointers: fn writes into the store's
    // other vectors, which would make the compiler fetch these anew each time.
    const image* const bimages = bimages_.data();
    const int* const numbers = kept.data();
    std::size_t k = 0;
    for (const run& r : runs)
      for (; k < r.end; ++k) {
        const image& im = bimages[numbers[k]];
        fn(im, r.u - im.shift);
      }
  }

  // Swaps the vectors of the grid with those of its store: at the start the
  // grid takes the storage the thread kept, at its end gives it back.
  void exchange() {
    store_->images.swap(images_);
    store_->px.swap(px_);
    store_->py.swap(py_);
    store_->pz.swap(pz_);
    store_->bimages.swap(bimages_);
    store_->start.swap(start_);
    store_->cx.swap(cx_);
    store_->cy.swap(cy_);
    store_->cz.swap(cz_);
    store_->buffer.swap(buffer_);
    store_->roots.swap(roots_);
    store_->xs.swap(xs_);
    store_->ys.swap(ys_);
    store_->zs.swap(zs_);
    store_->pass.swap(pass_);
    store_->sorted.swap(sorted_);
    store_->kept.swap(kept_);
    store_->runs.swap(runs_);
  }

  std::array<float, 3> cartesian(double a, double b, double c) const {
    return {static_cast<float>(orth_[0][0] * a + orth_[0][1] * b + orth_[0][2] * c),
            static_cast<float>(orth_[1][0] * a + orth_[1][1] * b + orth_[1][2] * c),
            static_cast<float>(orth_[2][0] * a + orth_[2][1] * b + orth_[2][2] * c)};
  }

  // The thread's work arrays: between the grid's construction and its end
  // the vectors below hold their storage (exchange), so that the loops read
  // them as the grid's own members.
  grid_store_ptr store_;
  mutable std::vector<image> images_;  // in the visiting order (the direct way)
  std::vector<vec3f> centring_;
  std::array<double, 3> half_;
  double orth_[3][3] = {};
  double reach_ = 0, span_ = 0, magnitude_ = 0;
  bool direct_ = false;
  // The direct way: the images' positions y + centring, and the
  // orthogonalisation matrix by rows.
  std::vector<float> px_;
  std::vector<float> py_;
  std::vector<float> pz_;
  float m_[9] = {};
  // The binned way, built on first use: the images in bin order, the bins'
  // starts and the images' reduced positions in Cartesian, in bin order.
  mutable bool binned_ = false;
  mutable std::vector<image> bimages_;
  mutable long nb_[3] = {1, 1, 1};
  mutable std::vector<int> start_;
  mutable std::vector<float> cx_;
  mutable std::vector<float> cy_;
  mutable std::vector<float> cz_;
  mutable std::vector<candidate> buffer_;
  mutable std::vector<float> roots_;
  mutable std::vector<float> xs_;
  mutable std::vector<float> ys_;
  mutable std::vector<float> zs_;
  mutable std::vector<std::uint8_t> pass_;
  mutable std::vector<candidate> sorted_;
  // The scan's scratch, reused from centre to centre: the numbers of the
  // images that passed the pre-test, and per run its cell and the end of
  // its numbers.
  using run = grid_store::run;
  mutable std::vector<int> kept_;
  mutable std::vector<run> runs_;
};

// Half-widths of the box test |x1 - x0| * (1 / a*) <= dmax, in cell fractions.
std::array<double, 3> box_half(const crystal_cell& cell, float dmax) {
  std::array<double, 3> h{};
  for (int m = 0; m < 3; ++m)
    h[static_cast<std::size_t>(m)] = static_cast<double>(dmax) * cell.recip_lengths[static_cast<std::size_t>(m)];
  return h;
}

// distance_fr's distance of its square s (the squared length of
// Cr_Orth_cel (x1 - x0), summed in double).
inline float root_of(double s) { return static_cast<float>(std::sqrt(s)); }

// The largest square s >= 0 whose distance root_of(s) is at most v (-1 when
// there is none, +inf when every one is, a NaN v included: then no distance
// exceeds it). root_of rises with s, so the distance test d > v is s > this,
// the test d < v' is s <= this of the float below v', to the last bit.
double largest_square_within(float v) {
  if (std::isnan(v)) return HUGE_VAL;
  if (root_of(0.0) > v) return -1.0;
  if (root_of(HUGE_VAL) <= v) return HUGE_VAL;
  const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
  // root_of(lo) <= v < root_of(hi); the squares of v and of the float above
  // it bracket the answer where they hold (and the search stays short).
  std::uint64_t lo = 0, hi = bits(HUGE_VAL);
  const float up = std::nextafter(v, HUGE_VALF);
  const double a = static_cast<double>(v) * v, b = static_cast<double>(up) * up;
  if (a >= 0.0 && root_of(a) <= v) lo = bits(a);
  if (b > a && b < HUGE_VAL && root_of(b) > v) hi = bits(b);
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (root_of(std::bit_cast<double>(mid)) <= v ? lo : hi) = mid;
  }
  return std::bit_cast<double>(lo);
}

// The distance test of the searches, d > dmax or d < 0.001, made on the
// square: a candidate is dropped when s > above or s <= below. The bounds of
// the last cut-off are kept (a search seldom changes it).
struct square_bounds {
  float dmax;
  double above, below;
};

const square_bounds& bounds_of(float dmax) {
  static const double below = largest_square_within(std::nextafter(0.001f, 0.0f));
  thread_local square_bounds last{0.0f, largest_square_within(0.0f), below};
  if (!(std::bit_cast<std::uint32_t>(last.dmax) == std::bit_cast<std::uint32_t>(dmax)))
    last = {dmax, largest_square_within(dmax), below};
  return last;
}

// The box and distance tests of n candidates at (xs, ys, zs)[k] around
// x0, as the plain loops make them, and the duplicate test against the
// centre: the box |x1 - x0| * qd <= dmax along every axis, x1 not on x0
// (|x1 - x0| summed over the axes above on_centre_limit), and the distance
// (distance_fr's operations in the same order, the same result to the last
// bit) written to roots[k], tested on its square (square_bounds). pass[k] is
// 1 where the candidate passes them all, else 0.
// The forms take four or eight candidates at a time, lane by lane the same
// operations as the plain one (the vector roots are the same, correctly
// rounded ones); the positions hold room for a group read past the end,
// roots and pass for a group written past it.
constexpr float on_centre_limit = 0.001f;

struct exact_tests {
  float x0[3], qd[3], dmax;
  float orth[9];  // Cr_Orth_cel by rows
  double above, below;
};

using tests_fn = void (*)(const float*, const float*, const float*, std::size_t, const exact_tests&, float*,
                          std::uint8_t*);

// The bytes 0 or 1 of the bits of a mask of eight, in order.
struct pass_table {
  std::uint64_t bytes[256] = {};
  constexpr pass_table() {
    for (int m = 0; m < 256; ++m)
      for (int k = 0; k < 8; ++k)
        if ((m >> k) & 1) bytes[m] |= std::uint64_t{1} << (8 * k);
  }
};
constexpr pass_table pass_of;

#if defined(__SSE2__)
void tests_sse(const float* xs, const float* ys, const float* zs, std::size_t n, const exact_tests& t,
               float* roots, std::uint8_t* pass) {
  const __m128 x0 = _mm_set1_ps(t.x0[0]), y0 = _mm_set1_ps(t.x0[1]), z0 = _mm_set1_ps(t.x0[2]);
  const __m128 q0 = _mm_set1_ps(t.qd[0]), q1 = _mm_set1_ps(t.qd[1]), q2 = _mm_set1_ps(t.qd[2]);
  const __m128 dmax = _mm_set1_ps(t.dmax);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 on_centre = _mm_set1_ps(on_centre_limit);
  __m128 o[9];
  for (int k = 0; k < 9; ++k) o[k] = _mm_set1_ps(t.orth[k]);
  const __m128d above = _mm_set1_pd(t.above), below = _mm_set1_pd(t.below);
  for (std::size_t k = 0; k < n; k += 4) {
    const __m128 d0 = _mm_sub_ps(_mm_loadu_ps(xs + k), x0);
    const __m128 d1 = _mm_sub_ps(_mm_loadu_ps(ys + k), y0);
    const __m128 d2 = _mm_sub_ps(_mm_loadu_ps(zs + k), z0);
    const __m128 a0 = _mm_and_ps(d0, magnitude), a1 = _mm_and_ps(d1, magnitude), a2 = _mm_and_ps(d2, magnitude);
    const __m128 box = _mm_or_ps(_mm_or_ps(_mm_cmpgt_ps(_mm_mul_ps(a0, q0), dmax), _mm_cmpgt_ps(_mm_mul_ps(a1, q1), dmax)),
                                 _mm_or_ps(_mm_cmpgt_ps(_mm_mul_ps(a2, q2), dmax),
                                           _mm_cmple_ps(_mm_add_ps(_mm_add_ps(a0, a1), a2), on_centre)));
    __m128 v[3];
    for (int r = 0; r < 3; ++r)
      v[r] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(o[3 * r], d0), _mm_mul_ps(o[3 * r + 1], d1)), _mm_mul_ps(o[3 * r + 2], d2));
    int out = _mm_movemask_ps(box);
    for (int h = 0; h < 2; ++h) {
      __m128d w[3];
      for (int r = 0; r < 3; ++r) w[r] = _mm_cvtps_pd(h == 0 ? v[r] : _mm_movehl_ps(v[r], v[r]));
      const __m128d s2 =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(w[0], w[0]), _mm_mul_pd(w[1], w[1])), _mm_mul_pd(w[2], w[2]));
      const __m128 d = _mm_cvtpd_ps(_mm_sqrt_pd(s2));
      _mm_storel_pi(reinterpret_cast<__m64*>(roots + k + 2 * h), d);
      out |= _mm_movemask_pd(_mm_or_pd(_mm_cmpgt_pd(s2, above), _mm_cmple_pd(s2, below))) << (2 * h);
    }
    const auto bytes = static_cast<std::uint32_t>(pass_of.bytes[~out & 15]);
    std::memcpy(pass + k, &bytes, 4);
  }
}

__attribute__((target("avx2"))) void tests_avx(const float* xs, const float* ys, const float* zs, std::size_t n,
                                               const exact_tests& t, float* roots, std::uint8_t* pass) {
  const __m256 x0 = _mm256_set1_ps(t.x0[0]), y0 = _mm256_set1_ps(t.x0[1]), z0 = _mm256_set1_ps(t.x0[2]);
  const __m256 q0 = _mm256_set1_ps(t.qd[0]), q1 = _mm256_set1_ps(t.qd[1]), q2 = _mm256_set1_ps(t.qd[2]);
  const __m256 dmax = _mm256_set1_ps(t.dmax);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 on_centre = _mm256_set1_ps(on_centre_limit);
  __m256 o[9];
  for (int k = 0; k < 9; ++k) o[k] = _mm256_set1_ps(t.orth[k]);
  const __m256d above = _mm256_set1_pd(t.above), below = _mm256_set1_pd(t.below);
  for (std::size_t k = 0; k < n; k += 8) {
    const __m256 d0 = _mm256_sub_ps(_mm256_loadu_ps(xs + k), x0);
    const __m256 d1 = _mm256_sub_ps(_mm256_loadu_ps(ys + k), y0);
    const __m256 d2 = _mm256_sub_ps(_mm256_loadu_ps(zs + k), z0);
    const __m256 a0 = _mm256_and_ps(d0, magnitude), a1 = _mm256_and_ps(d1, magnitude);
    const __m256 a2 = _mm256_and_ps(d2, magnitude);
    const __m256 box = _mm256_or_ps(
        _mm256_or_ps(_mm256_cmp_ps(_mm256_mul_ps(a0, q0), dmax, _CMP_GT_OQ),
                     _mm256_cmp_ps(_mm256_mul_ps(a1, q1), dmax, _CMP_GT_OQ)),
        _mm256_or_ps(_mm256_cmp_ps(_mm256_mul_ps(a2, q2), dmax, _CMP_GT_OQ),
                     _mm256_cmp_ps(_mm256_add_ps(_mm256_add_ps(a0, a1), a2), on_centre, _CMP_LE_OQ)));
    __m256 v[3];
    for (int r = 0; r < 3; ++r)
      v[r] = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(o[3 * r], d0), _mm256_mul_ps(o[3 * r + 1], d1)),
                           _mm256_mul_ps(o[3 * r + 2], d2));
    int out = _mm256_movemask_ps(box);
    for (int h = 0; h < 2; ++h) {
      __m256d w[3];
      for (int r = 0; r < 3; ++r)
        w[r] = _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(v[r]) : _mm256_extractf128_ps(v[r], 1));
      const __m256d s2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w[0], w[0]), _mm256_mul_pd(w[1], w[1])),
                                       _mm256_mul_pd(w[2], w[2]));
      _mm_storeu_ps(roots + k + 4 * h, _mm256_cvtpd_ps(_mm256_sqrt_pd(s2)));
      out |= _mm256_movemask_pd(
                 _mm256_or_pd(_mm256_cmp_pd(s2, above, _CMP_GT_OQ), _mm256_cmp_pd(s2, below, _CMP_LE_OQ)))
             << (4 * h);
    }
    const std::uint64_t bytes = pass_of.bytes[~out & 255];
    std::memcpy(pass + k, &bytes, 8);
  }
}
#else
void tests_plain(const float* xs, const float* ys, const float* zs, std::size_t n, const exact_tests& t,
                 float* roots, std::uint8_t* pass) {
  for (std::size_t k = 0; k < n; ++k) {
    const float d[3] = {xs[k] - t.x0[0], ys[k] - t.x0[1], zs[k] - t.x0[2]};
    bool out = std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) <= on_centre_limit;
    for (int m = 0; m < 3; ++m) out = out || std::fabs(d[m]) * t.qd[m] > t.dmax;
    float v[3];
    for (int r = 0; r < 3; ++r) v[r] = t.orth[3 * r] * d[0] + t.orth[3 * r + 1] * d[1] + t.orth[3 * r + 2] * d[2];
    const double s2 = static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] + static_cast<double>(v[2]) * v[2];
    roots[k] = root_of(s2);
    pass[k] = out || s2 > t.above || s2 <= t.below ? 0 : 1;
  }
}
#endif

tests_fn tests_form() {
#if defined(__SSE2__)
  return widest(tests_avx, tests_sse);
#else
  return tests_plain;
#endif
}

vec3f as_real(const vec3i& l) {
  return {{static_cast<float>(l[0]), static_cast<float>(l[1]), static_cast<float>(l[2])}};
}

// Up to this many candidates of a centre are put in order by their ranks.
constexpr std::size_t rank_sort_limit = 32;

// The search around one centre: the candidates that pass the box and the
// distance tests, in the visiting order. The list lives in the
// grid until the next centre.
std::span<const candidate> candidates_around(const image_grid& grid, const vec3f& x0, const crystal_cell& cell,
                                             float dmax, const std::array<double, 3>& half) {
  exact_tests tests{};
  for (int m = 0; m < 3; ++m) {
    tests.x0[m] = x0[static_cast<std::size_t>(m)];
    tests.qd[m] = 1.0f / cell.recip_lengths[static_cast<std::size_t>(m)];
    for (int k = 0; k < 3; ++k) tests.orth[3 * m + k] = cell.Cr_Orth_cel(m + 1, k + 1);
  }
  tests.dmax = dmax;
  const square_bounds& within = bounds_of(dmax);
  tests.above = within.above;
  tests.below = within.below;
  std::vector<candidate>& buf = grid.buffer();
  std::vector<float>& roots = grid.roots();
  std::vector<float>& xs = grid.xs();
  std::vector<float>& ys = grid.ys();
  std::vector<float>& zs = grid.zs();
  std::vector<std::uint8_t>& pass = grid.pass();
  std::size_t count = 0;
  bool ordered = false;
  // Each image visited is written in place as a candidate, its position
  // beside; the box and distance tests follow for all at once, then the
  // candidates that passed are closed up with their distances. In the
  // visiting order no key is needed.
  const bool in_order = grid.around(
      x0, half,
      [&](std::size_t n, bool o) {
        if (buf.size() < n) {
          // Grown by half again at least, from 64: a few times a call at most.
          const std::size_t size = std::max({n, buf.size() + buf.size() / 2, std::size_t{64}});
          buf.resize(size);
          const std::size_t room = size + scan_pad;
          roots.resize(room);
          xs.resize(room);
          ys.resize(room);
          zs.resize(room);
          pass.resize(room);
        }
        ordered = o;
      },
      [&](const image& im, const vec3i& l) {
        const vec3f t = as_real(l) + grid.centring(im.c);
        const vec3f x1 = im.y + t;
        xs[count] = x1[0];
        ys[count] = x1[1];
        zs[count] = x1[2];
        candidate& c = buf[count++];
        c.parent = im.parent;
        c.op = im.op;
        c.l = l;
        c.c = im.c;
        c.x1 = x1;
        c.key = ordered ? 0 : visit_key(im.parent, im.op, l, im.c);
      });
  tests_form()(xs.data(), ys.data(), zs.data(), count, tests, roots.data(), pass.data());
  std::size_t kept = 0;
  for (std::size_t k = 0; k < count; ++k) {
    buf[kept] = buf[k];
    buf[kept].d = roots[k];
    kept += pass[k];
  }
  count = kept;
  const std::span<candidate> out(buf.data(), count);
  const auto by_visit = [](const candidate& a, const candidate& b) { return visit_order(a, b); };
  if (in_order) {
    // One image per parent and operator comes once, so only where centring
    // vectors with different translations of one image meet may the order
    // need mending.
    if (grid.centrings() > 1 && !std::is_sorted(out.begin(), out.end(), by_visit))
      std::sort(out.begin(), out.end(), by_visit);
    return out;
  }
  bool keyed = true;
  for (const candidate& c : out) keyed = keyed && c.key != 0;
  if (keyed && count <= rank_sort_limit) {
    // A few candidates: each goes to its rank among the keys (distinct),
    // counted without a branch; a sort's comparisons of keys in no order
    // mispredict about every other time.
    std::vector<candidate>& sorted = grid.sorted();
    if (sorted.size() < count) sorted.resize(count);
    std::uint64_t keys[rank_sort_limit];
    for (std::size_t k = 0; k < count; ++k) keys[k] = out[k].key;
    for (std::size_t k = 0; k < count; ++k) {
      std::size_t rank = 0;
      for (std::size_t j = 0; j < count; ++j) rank += keys[j] < keys[k] ? 1 : 0;
      sorted[rank] = out[k];
    }
    return {sorted.data(), count};
  }
  if (keyed)
    std::sort(out.begin(), out.end(), [](const candidate& a, const candidate& b) { return a.key < b.key; });
  else
    std::sort(out.begin(), out.end(), by_visit);
  return out;
}

// Duplicate test against the images of the current parent kept so far (the
// test against the centre is made with the box and distance tests: no
// candidate lies on its centre). The caller appends each image it keeps to
// kept; the candidates come parent by parent, so those of the current parent
// are the last ones, from `from` on.
struct pair_list {
  int parent = 0;
  std::size_t from = 0;
  std::vector<vec3f> kept;

  pair_list() { kept.reserve(32); }

  // Ready for the next centre, the storage kept.
  void reset() {
    parent = 0;
    from = 0;
    kept.clear();
  }

  static bool near(const vec3f& a, const vec3f& u) {
    return std::fabs(a[0] - u[0]) + std::fabs(a[1] - u[1]) + std::fabs(a[2] - u[2]) <= on_centre_limit;
  }

  bool duplicate(const candidate& c) {
    if (c.parent != parent) {
      parent = c.parent;
      from = kept.size();
    }
    for (std::size_t k = from; k < kept.size(); ++k)
      if (near(c.x1, kept[k])) return true;
    return false;
  }
};

std::vector<vec3f> centring_of(const space_group& spg, bool loop) {
  std::vector<vec3f> c;
  const int n = loop ? std::clamp(spg.num_lattice, 1, max_lattice_vectors) : 1;
  for (int k = 0; k < n; ++k) c.push_back(loop ? spg.lattice_vectors[static_cast<std::size_t>(k)] : vec3f{});
  return c;
}

// The images of a search, in a thread's work arrays for its grid.
grid_store_ptr images_of(const atom_list& atoms, const space_group& spg, int nops, int ncentring) {
  grid_store_ptr store = take_grid_store();
  std::vector<image>& v = store->images;
  v.clear();
  const int n = std::min(atoms.natoms, static_cast<int>(atoms.atom.size()));
  v.reserve(static_cast<std::size_t>(std::max(n, 0)) * static_cast<std::size_t>(nops * ncentring));
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= nops; ++j) {
      const vec3f y = applyso(spg.ops[static_cast<std::size_t>(j - 1)], atoms(k).x);
      for (int c = 0; c < ncentring; ++c) {
        // Field by field: a whole record built beside and copied in stalls
        // on its own fresh stores.
        image& im = v.emplace_back();
        im.parent = k;
        im.op = j;
        im.c = c;
        im.y = y;
      }
    }
  return store;
}

int list_count(const atom_list& atoms) { return std::max(0, std::min(atoms.natoms, static_cast<int>(atoms.atom.size()))); }

// Operators of the primitive part: the reduced set and, for a centric group,
// its inverted half (the first multiplicity / centrings operators).
int primitive_ops(const space_group& spg) {
  return std::clamp(spg.multiplicity / std::max(spg.num_lattice, 1), 0, max_sym_ops);
}

// ---------------------------------------------------------------- listing pieces

void put(int lun, const std::string& s) { unit_write(lun, s); }

std::string lab5(const text<10>& label) { return padded(label.sub(1, 5), 5); }

// 5-character label form of the search with deviations: a 1-character label
// centred, a 2- or 3-character one after one blank.
std::string label_form(const text<10>& label) {
  const std::string_view s = trim_right(label.sub(1, 5));
  if (s.size() == 1) return "  " + std::string(s) + "  ";
  if (s.size() == 2 || s.size() == 3) return padded(" " + std::string(s), 5);
  return padded(label.sub(1, 5), 5);
}

// The operators combined with the inversion centre, two to a line of 80
// characters, at most 12 lines.
void operator_lines(int lun, const space_group& spg) {
  std::vector<std::string> lines(12, std::string(80, ' '));
  const int n0 = spg.num_ops;
  std::size_t cur = 0;
  for (int i = n0 + 1; i <= 2 * n0 && i <= max_sym_ops; ++i) {
    const std::string entry = ffmt("(' => SYMM(',i2,'): ',a)", i, spg.op_texts[static_cast<std::size_t>(i - 1)].trimmed());
    const std::string e = entry.substr(0, entry.size() - 1);  // without the line end
    if (cur < 12) {
      if (i % 2 == 1)
        lines[cur].replace(0, 34, padded(e, 34));
      else
        lines[cur].replace(35, 35, padded(e, 35));
    }
    if (i % 2 == 0) ++cur;
  }
  const std::size_t last = std::min<std::size_t>(cur + 1, 12);
  for (std::size_t k = 0; k < last; ++k) put(lun, lines[k] + "\n");
}

void centre_header(int lun, float dmax, const std::string& label, const vec3f& x, std::string_view head,
                   std::string_view label_layout = "a5") {
  const std::string rule = "    " + std::string(67, '-') + "\n";
  put(lun, "\n\n" + rule);
  put(lun, ffmt("('    Distances less than',f8.4,'  to atom: '," + std::string(label_layout) + ",3f8.4)", dmax, label,
                x(1), x(2), x(3)));
  put(lun, rule + "\n\n\n\n" + std::string(head) + "\n\n\n");
}

void angle_header(int lun, const std::string& label, const vec3f& x) {
  const std::string rule = "   " + std::string(55, '-') + "\n";
  put(lun, "\n\n" + rule);
  put(lun, ffmt("('   -  Angles around atom: ',a5,3f8.4)", label, x(1), x(2), x(3)));
  put(lun, rule + "\n");
}

// Angles of the triangle centre - first arm - second arm from its three sides.
void triangle(float dj, float dk, float djk, float& at_centre, float& at_second, float& at_first) {
  at_centre = acosd_sp(0.5f * (dj / dk + dk / dj - djk * djk / (dj * dk)));
  // Coincident arms: no triangle, the angle at the second arm is taken as 0.
  at_second = djk > 0.0f ? acosd_sp(0.5f * (djk / dk + dk / djk - dj * dj / (dk * djk))) : 0.0f;
  at_first = 180.0f - at_second - at_centre;
}

const char* const head_symm =
    " Orig. extr. p.equiv.           Distance     tx   ty   tz       x_ext   y_ext   z_ext";

void too_many(const text<10>& label_or_form, bool form) {
  set_error(err_geom, err_geom_message, " => Too many distances around atom: ",
            form ? label_form(label_or_form) : lab5(label_or_form));
}

}  // namespace

// ---------------------------------------------------------------- the direct way's limit

int neighbour_search_direct_limit() {
  const int limit = direct_limit.load(std::memory_order_relaxed);
  return limit < 0 ? direct_limit_default : limit;
}

void set_neighbour_search_direct_limit(int images) { direct_limit.store(std::max(images, -1), std::memory_order_relaxed); }

void set_neighbour_search_sse_kernels(bool sse_only) { sse_kernels_only.store(sse_only, std::memory_order_relaxed); }

void set_neighbour_search_kept_limit(long long bytes) { kept_limit.store(std::max(bytes, -1LL), std::memory_order_relaxed); }

std::size_t neighbour_search_kept_limit() { return kept_limit_bytes(); }

std::size_t neighbour_search_kept_bytes() {
  std::size_t n = 0;
  for (const grid_store_ptr& s : spare_grid_stores) n += s->bytes();
  return n;
}

bool neighbour_search_runs_avx2() {
#if defined(__SSE2__)
  return processor_has_avx2();
#else
  return false;
#endif
}

// ---------------------------------------------------------------- calc_dist_angle

void calc_dist_angle(float dmax, float dangl, const crystal_cell& cell, const space_group& spg, const atom_list& atoms,
                     std::optional<int> lun) {
  init_err_geom();
  const int n = list_count(atoms);
  int max_coor = 0;
  allocate_coordination_type(n, spg.multiplicity, dmax, max_coor);
  const bool print = lun && *lun > 0;
  const int u = print ? *lun : 0;
  if (print && spg.centric_code == 2) {
    put(u, "\n => Symmetry operators combined with inversion centre:\n");
    operator_lines(u, spg);
  }
  const std::vector<vec3f> centring = centring_of(spg, true);
  const int nops = primitive_ops(spg);
  const auto half = box_half(cell, dmax);
  const image_grid grid(images_of(atoms, spg, nops, static_cast<int>(centring.size())), centring, half, cell, dmax);
  coordination_type& ci = coord_info;
  pair_list pairs;
  const std::vector<vec3f>& bcoo = pairs.kept;  // the images kept, in order
  for (int i = 1; i <= n; ++i) {
    const vec3f x0 = atoms(i).x;
    const std::string li = print ? lab5(atoms(i).label) : std::string();
    if (print) centre_header(u, dmax, li, x0, head_symm);
    const std::size_t s = static_cast<std::size_t>(i - 1);
    ci.Coord_Num[s] = 0;
    pairs.reset();
    const auto& cands = candidates_around(grid, x0, cell, dmax, half);
    // Dist and N_Cooatm are filled as the images are kept, the other four
    // lists written once at the end (or when the capacity runs out, with
    // what was kept before).
    // Both are sized for every candidate and cut to the images kept.
    std::vector<float>& dist = ci.Dist[s];
    std::vector<int>& parent = ci.N_Cooatm[s];
    dist.resize(cands.size());
    parent.resize(cands.size());
    float* const dk = dist.data();
    int* const pk = parent.data();
    std::size_t k = 0;
    const auto store = [&]() {
      dist.resize(k);
      parent.resize(k);
      ci.Coord_Num[s] = static_cast<int>(k);
      ci.N_Sym[s].assign(k, 0);
      ci.S_Dist[s].assign(k, 0.0f);
      ci.Tr_coo[s].assign(k, vec3f{});
    };
    for (std::size_t q = 0; q < cands.size(); ++q) {
      const candidate& c = cands[q];
      if (pairs.duplicate(c)) continue;
      if (static_cast<int>(k) >= max_coor) {
        store();
        too_many(atoms(i).label, false);
        return;
      }
      pairs.kept.push_back(c.x1);
      dk[k] = c.d;
      pk[k] = c.parent;
      ++k;
      if (print) {
        const vec3f t = as_real(c.l) + centring[static_cast<std::size_t>(c.c)];
        put(u, ffmt("(1x,3i4,'  (',a5,')-(',a5,'):',f9.4,3x,a16,2x,3f8.4)", i, c.parent, c.op, li,
                    lab5(atoms(c.parent).label), c.d, frac_trans_1dig(t), c.x1(1), c.x1(2), c.x1(3)));
      }
    }
    store();
    if (!(dangl > 0.001f)) continue;
    if (print) angle_header(u, li, x0);
    const int nc = ci.Coord_Num[s];
    for (int f = 1; f <= nc; ++f) {
      const float dj = ci.Dist[s][static_cast<std::size_t>(f - 1)];
      if (dj < 0.001f || dj > dangl) continue;
      for (int g = f + 1; g <= nc; ++g) {
        const float dk = ci.Dist[s][static_cast<std::size_t>(g - 1)];
        if (dk < 0.001f || dk > dangl) continue;
        const vec3f& bf = bcoo[static_cast<std::size_t>(f - 1)];
        const vec3f& bg = bcoo[static_cast<std::size_t>(g - 1)];
        const float djk = distance_fr(bf, bg, cell);
        float ai, ak, aj;
        triangle(dj, dk, djk, ai, ak, aj);
        if (!print) continue;
        const std::string lj = lab5(atoms(ci.N_Cooatm[s][static_cast<std::size_t>(f - 1)]).label);
        const std::string lk = lab5(atoms(ci.N_Cooatm[s][static_cast<std::size_t>(g - 1)]).label);
        put(u, ffmt("(/,'     Atm-1   Atm-2   Atm-3            d12 =',f8.4,'  d23 =',f8.4,'   d13 =',f8.4)", dj, dk,
                    djk));
        put(u, ffmt("('    (',a5,')-(',a5,')-(',a5,'):',f8.3)", lj, li, lk, ai));
        put(u, ffmt("('    (',a5,')-(',a5,')-(',a5,'):',f8.3)", li, lk, lj, ak));
        put(u, ffmt("('    (',a5,')-(',a5,')-(',a5,'):',f8.3)", li, lj, lk, aj));
        put(u, ffmt("('         (',a5,') :',3f8.4,'  (',a5,') :',3f8.4)", lj, bf(1), bf(2), bf(3), lk, bg(1), bg(2),
                    bg(3)));
      }
    }
  }
}

// ---------------------------------------------------------------- calc_dist_angle_sigma

namespace {

const char* const restraint_file = "Talv_Restraints.tpcr";

std::string line132(std::string s) {
  s.resize(132, ' ');
  return s;
}

std::string sigma_text(float v, float s) {
  std::string t;
  setnum_std(v, s, t);
  return padded(t, 20);
}

}  // namespace

void calc_dist_angle_sigma(float dmax, float dangl, const crystal_cell& cell, const space_group& spg,
                           const atom_list& atoms, std::optional<int> lun, std::optional<int> restraint_unit) {
  init_err_geom();
  const int n = list_count(atoms);
  int max_coor = 0;
  allocate_coordination_type(n, spg.multiplicity, dmax, max_coor);
  const bool print = lun && *lun > 0;
  const int u = print ? *lun : 0;
  orth_derivatives deriv;
  get_deriv_orth_cell(cell, deriv, cell.cart_frame);  // the frame of the cell's own Cr_Orth_cel
  const bool file = restraint_unit.has_value();
  const int ru = file ? *restraint_unit : 0;
  const int nops = std::clamp(spg.multiplicity, 0, max_sym_ops);
  std::vector<int> op_index;
  std::vector<std::string> const_text, dist_text, angl_text;
  if (file) {
    if (!unit_open(ru, restraint_file, unit_mode::write)) {
      set_error(err_geom, err_geom_message, " => The restraint file ", restraint_file, " cannot be written");
      return;
    }
    put(ru,
        " FILE with lines for soft distance and angle constraints (restraints).\n"
        " It is intended to help editing PCR files with restraints by pasting, \n"
        " after correcting the values as wished, to the appropriate lines.  \n"
        " Lines with repeated identical distances have been excluded because symmetry \n"
        " already force a hard constraint.\n"
        " Accidental coincidences have also been excluded, check that in list of distances! \n"
        "\n"
        " Warning! \n"
        " Symmetry constrained angles have not been eliminated,\n"
        " this has to be performed by hand!\n"
        "\n");
    for (int k = 1; k <= nops; ++k) {
      int idx = 0;
      if (spg.hexagonal)
        searchop(spg.ops[static_cast<std::size_t>(k - 1)].rotation, 25, 36, idx);
      else
        searchop(spg.ops[static_cast<std::size_t>(k - 1)].rotation, 1, 24, idx);
      op_index.push_back(idx);
    }
  }
  auto close_file = [&]() {
    if (file) unit_close(ru);
  };
  const std::vector<vec3f> centring = centring_of(spg, false);
  const auto half = box_half(cell, dmax);
  const image_grid grid(images_of(atoms, spg, nops, 1), centring, half, cell, dmax);
  coordination_type& ci = coord_info;
  for (int i = 1; i <= n; ++i) {
    const atom_type& ai_atom = atoms(i);
    const vec3f x0 = ai_atom.x, s0 = ai_atom.x_sigma;
    const std::string fi = label_form(ai_atom.label);
    if (print)
      centre_header(u, dmax, fi, x0,
                    " Orig. extr. p.equiv.           Distance       tx   ty   tz        x_ext    y_ext    z_ext");
    const std::size_t s = static_cast<std::size_t>(i - 1);
    ci.Coord_Num[s] = 0;
    std::vector<vec3f> bcoo, sbcoo, trcoo;
    pair_list pairs;
    // The distance of distance_and_sigma is that of distance_fr; its deviation
    // is taken for the images kept.
    const auto& cands = candidates_around(grid, x0, cell, dmax, half);
    for (const candidate& c : cands) {
      if (pairs.duplicate(c)) continue;
      const atom_type& ak = atoms(c.parent);
      float d = 0, sd = 0;
      distance_and_sigma(cell, deriv, x0, c.x1, s0, ak.x_sigma, d, sd);
      if (ci.Coord_Num[s] >= max_coor) {
        too_many(ai_atom.label, true);
        close_file();  // with what it has so far: its header and the angle records written
        return;
      }
      pairs.kept.push_back(c.x1);
      ++ci.Coord_Num[s];
      ci.Dist[s].push_back(d);
      ci.S_Dist[s].push_back(sd);
      ci.N_Cooatm[s].push_back(c.parent);
      ci.N_Sym[s].push_back(c.op);
      ci.Tr_coo[s].push_back(vec3f{});
      bcoo.push_back(c.x1);
      sbcoo.push_back(ak.x_sigma);
      const vec3f l = as_real(c.l);
      trcoo.push_back(l);
      const std::string fk = label_form(ak.label);
      if (print)
        put(u, ffmt("(1x,3i4,'  (',a5,')-(',a5,'):',a12,3x,a16,2x,3f9.5)", i, c.parent, c.op, fi, fk,
                    sigma_text(d, sd).substr(0, 12), frac_trans_1dig(l), c.x1(1), c.x1(2), c.x1(3)));
      if (file) {
        const vec3f t = l + spg.ops[static_cast<std::size_t>(c.op - 1)].translation;
        const std::string lt = line132(ffmt("(a4,2x,a4,i5,3f10.5,5x,2f7.4)", ai_atom.label.sub(1, 4), ak.label.sub(1, 4),
                                            op_index[static_cast<std::size_t>(c.op - 1)], t(1), t(2), t(3), d, sd)
                                           .substr(0, 64));
        const std::string dt = line132(ffmt("('DFIX ',2f9.5)", d, sd).substr(0, 23) + "  " + std::string(ai_atom.label.trimmed()) +
                                       "  " + std::string(ak.label.trimmed()) +
                                       std::string(trim_right(padded(write_symtrans_code(c.op, l), 8))));
        bool repeat = false;
        for (const std::string& old : const_text) {
          const bool same_pair = (old.compare(0, 4, lt, 0, 4) == 0 && old.compare(6, 4, lt, 6, 4) == 0) ||
                                 (old.compare(0, 4, lt, 6, 4) == 0 && old.compare(6, 4, lt, 0, 4) == 0);
          if (same_pair && old.compare(50, 82, lt, 50, 82) == 0) {
            repeat = true;
            break;
          }
        }
        if (!repeat) {
          const_text.push_back(lt);
          dist_text.push_back(dt);
        }
      }
    }
    if (!(dangl > 0.001f)) continue;
    if (print) angle_header(u, fi, x0);
    if (file) put(ru, "=> Help for possible angle restraints around atom " + std::string(ai_atom.label.view()) + "\n");
    const int nc = ci.Coord_Num[s];
    for (int f = 1; f <= nc; ++f) {
      const std::size_t sf = static_cast<std::size_t>(f - 1);
      const float dj = ci.Dist[s][sf], sj = ci.S_Dist[s][sf];
      if (dj < 0.001f || dj > dangl) continue;
      for (int g = f + 1; g <= nc; ++g) {
        const std::size_t sg = static_cast<std::size_t>(g - 1);
        const float dk = ci.Dist[s][sg], sk = ci.S_Dist[s][sg];
        if (dk < 0.001f || dk > dangl) continue;
        float djk = 0, sjk = 0;
        distance_and_sigma(cell, deriv, bcoo[sg], bcoo[sf], sbcoo[sg], sbcoo[sf], djk, sjk);
        if (djk < 0.0001f) continue;
        float ai, ak, aj;
        triangle(dj, dk, djk, ai, ak, aj);
        const auto root = [](double v) { return static_cast<float>(std::sqrt(v)); };
        const double rj = sj / dj, rk = sk / dk, rjk = sjk / djk;
        const float si = static_cast<float>(57.29577951308232 *
                                            root(rj * rj + rk * rk + std::pow(djk * sjk / (dj * dk), 2)));
        const float sk_ = static_cast<float>(57.29577951308232 *
                                             root(rk * rk + rjk * rjk + std::pow(dj * sj / (dk * djk), 2)));
        const float sj_ = static_cast<float>(57.29577951308232 *
                                             root(rj * rj + rjk * rjk + std::pow(dk * sk / (dj * djk), 2)));
        const int pf = ci.N_Cooatm[s][sf], pg = ci.N_Cooatm[s][sg];
        const std::string fj = label_form(atoms(pf).label), fk = label_form(atoms(pg).label);
        if (print) {
          put(u, "\n     Atm-1   Atm-2   Atm-3           " + padded(" d12 =" + sigma_text(dj, sj).substr(0, 15), 21) +
                     padded("  d23 =" + sigma_text(dk, sk).substr(0, 14), 21) +
                     padded("   d13 =" + sigma_text(djk, sjk).substr(0, 13), 21) + "\n");
          put(u, "    (" + fj + ")-(" + fi + ")-(" + fk + "):" + sigma_text(ai, si).substr(0, 12) + "\n");
          put(u, "    (" + fi + ")-(" + fk + ")-(" + fj + "):" + sigma_text(ak, sk_).substr(0, 12) + "\n");
          put(u, "    (" + fi + ")-(" + fj + ")-(" + fk + "):" + sigma_text(aj, sj_).substr(0, 12) + "\n");
          put(u, ffmt("('         (',a5,') :',3f9.5,'  (',a5,') :',3f9.5)", fj, bcoo[sf](1), bcoo[sf](2), bcoo[sf](3), fk,
                      bcoo[sg](1), bcoo[sg](2), bcoo[sg](3)));
        }
        if (file) {
          const int of = ci.N_Sym[s][sf], og = ci.N_Sym[s][sg];
          const vec3f t1 = trcoo[sf] + spg.ops[static_cast<std::size_t>(of - 1)].translation;
          const vec3f t2 = trcoo[sg] + spg.ops[static_cast<std::size_t>(og - 1)].translation;
          put(ru, ffmt("(a4,1x,a4,1x,a4,1x,i3,i4,1x,3f8.4,1x,3f8.4,2f7.2)", ai_atom.label.sub(1, 4), fj.substr(0, 4),
                       fk.substr(0, 4), op_index[static_cast<std::size_t>(of - 1)],
                       op_index[static_cast<std::size_t>(og - 1)], t1(1), t1(2), t1(3), t2(1), t2(2), t2(3), aj, sj_));
          const std::string al =
              line132(ffmt("('AFIX ',2f9.3)", aj, sj_).substr(0, 23) + "  " + std::string(ai_atom.label.trimmed()) + " " +
                      std::string(trim_right(fj)) + std::string(trim_right(padded(write_symtrans_code(of, trcoo[sf]), 8))) +
                      " " + std::string(trim_right(fk)) +
                      std::string(trim_right(padded(write_symtrans_code(og, trcoo[sg]), 8))));
          // The first p characters, the first "_" included, decide a repeat.
          std::size_t p = al.find('_');
          p = p == std::string::npos ? len_trim(al) : p + 1;
          bool repeat = false;
          for (const std::string& old : angl_text)
            if (old.compare(0, p, al, 0, p) == 0) {
              repeat = true;
              break;
            }
          if (!repeat) angl_text.push_back(al);
        }
      }
    }
  }
  if (file) {
    const int d = static_cast<int>(const_text.size()), a = static_cast<int>(angl_text.size());
    put(ru, ffmt("(/,'=> Total number of independent distances: ',i5)", d));
    put(ru, "   List of possible restraints: \n\n");
    put(ru, " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA\n");
    for (const std::string& l : const_text) put(ru, "  " + l + "\n");
    put(ru, "\n   ========================================= \n   List of possible restraints in ZKF format \n"
            "   ========================================= \n\n");
    put(ru, ffmt("(/,'=> Total number of independent distance restraints: ',i5)", d));
    for (const std::string& l : dist_text) put(ru, l + "\n");
    put(ru, ffmt("(/,'=> Total number of possible angle restraints: ',i5)", a));
    for (const std::string& l : angl_text) put(ru, l + "\n");
  }
  close_file();
}

// ---------------------------------------------------------------- p1_dist

namespace {

bool has_us(std::string_view name) { return name.find('_') != std::string_view::npos; }

// A name part the prefix index serves: not empty and without blanks.
bool plain_part(std::string_view p) { return !p.empty() && p.find(' ') == std::string_view::npos; }

// The part of a name before its first "_", cut to 4 characters (as equiv_atm takes it).
std::string_view part4(std::string_view name) {
  const std::size_t u = name.find('_');
  return name.substr(0, std::min<std::size_t>(u == std::string_view::npos ? name.size() : u, 4));
}

// (distance bucket, first part, second part), the parts packed 4 bytes each.
struct pair_key_t {
  long bucket;
  std::uint64_t parts;
  bool operator==(const pair_key_t&) const = default;
};
struct pair_key_hash {
  std::size_t operator()(const pair_key_t& k) const {
    // splitmix64's finaliser: every bit of the key reaches the low bits the table uses.
    std::uint64_t z = k.parts ^ (static_cast<std::uint64_t>(k.bucket) * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(z ^ (z >> 31));
  }
};

// Open-addressing table from pair keys to the last entry of each key.
class pair_heads {
 public:
  int* find(const pair_key_t& k) {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = pair_key_hash()(k) & mask_;; i = (i + 1) & mask_) {
      if (!slots_[i].used) return nullptr;
      if (slots_[i].key == k) return &slots_[i].head;
    }
  }
  // The head of k, created as -1 when absent.
  int& at(const pair_key_t& k) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    std::size_t i = pair_key_hash()(k) & mask_;
    for (; slots_[i].used; i = (i + 1) & mask_)
      if (slots_[i].key == k) return slots_[i].head;
    slots_[i] = {k, -1, true};
    ++count_;
    return slots_[i].head;
  }

 private:
  struct slot {
    pair_key_t key{};
    int head = -1;
    bool used = false;
  };
  void grow() {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), slot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const slot& e : old)
      if (e.used) at(e.key) = e.head;
  }
  std::vector<slot> slots_;
  std::size_t mask_ = 0, count_ = 0;
};

pair_key_t pair_key_ids(long bucket, int a, int b) {
  return {bucket, (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b)};
}


}  // namespace

void p1_dist(float dmax, const crystal_cell& cell, const space_group& spg, atoms_cell& ac, std::optional<int> lun) {
  init_err_geom();
  const bool print = lun && *lun > 0;
  const int u = print ? *lun : 0;
  const float r = 0.9090909f * dmax;
  const float nv = 0.74048f * (r * r * r);
  const int nlim = static_cast<int>(std::lround(nv));
  const int limit = std::min(3 * nlim, ac.max_neighb);
  const int nat = std::clamp(ac.nat, 0, ac.capacity());
  const std::vector<vec3f> centring = centring_of(spg, true);
  grid_store_ptr store = take_grid_store();
  std::vector<image>& images = store->images;
  images.clear();
  images.reserve(static_cast<std::size_t>(nat) * centring.size());
  for (int j = 1; j <= nat; ++j)
    for (int c = 0; c < static_cast<int>(centring.size()); ++c)
      images.push_back({j, 1, c, ac.xyz[static_cast<std::size_t>(j - 1)], {}});
  const auto half = box_half(cell, dmax);
  const image_grid grid(std::move(store), centring, half, cell, dmax);
  ac.ddist.clear();
  ac.ddlab.clear();
  // Independent distances by distance to 0.001: a repeat is looked for among
  // the stored distances of the neighbouring buckets only.
  // Chains of entries through next_*: the map holds the last entry of each key.
  std::vector<int> by_distance(static_cast<std::size_t>(std::max(0.0f, dmax) / 0.001f) + 4, -1);
  pair_heads by_pair;
  std::vector<int> next_distance, next_pair;
  // The distinct name parts of the cell (-1: a name without "_"), and for
  // each part the parts it is a prefix of.
  std::vector<int> part_id(static_cast<std::size_t>(nat), -1);
  std::vector<std::string> parts;
  {
    std::unordered_map<std::string, int> ids;
    for (int j = 0; j < nat; ++j) {
      const std::string lab = padded(ac.noms[static_cast<std::size_t>(j)].sub(1, 6), 6);
      if (!has_us(lab)) continue;
      const std::string p(part4(lab));
      const auto it = ids.try_emplace(p, static_cast<int>(parts.size())).first;
      if (it->second == static_cast<int>(parts.size())) parts.push_back(p);
      part_id[static_cast<std::size_t>(j)] = it->second;
    }
  }
  std::vector<bool> plain(parts.size());
  std::vector<std::vector<int>> prefix_of(parts.size());
  {
    std::unordered_map<std::string, int> ids;
    for (std::size_t q = 0; q < parts.size(); ++q) ids.emplace(parts[q], static_cast<int>(q));
    for (std::size_t q = 0; q < parts.size(); ++q) {
      plain[q] = plain_part(parts[q]);
      prefix_of[q].push_back(static_cast<int>(q));
    }
    // Each part is a prefix of itself; a longer part also extends each of its prefixes.
    for (std::size_t q = 0; q < parts.size(); ++q)
      for (std::size_t len = 1; len < parts[q].size(); ++len) {
        const auto it = ids.find(parts[q].substr(0, len));
        if (it != ids.end()) prefix_of[static_cast<std::size_t>(it->second)].push_back(static_cast<int>(q));
      }
  }
  std::vector<std::vector<std::pair<int, int>>> matrix(print ? static_cast<std::size_t>(nat) : 0);
  for (int i = 1; i <= nat; ++i) {
    const std::size_t s = static_cast<std::size_t>(i - 1);
    const vec3f xi = ac.xyz[s];
    const std::string li = padded(ac.noms[s].sub(1, 6), 6);
    if (print)
      centre_header(u, dmax, li, xi,
                    " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext", "a6");
    int ni = 0;
    ac.neighb_atom[s].clear();
    ac.distance[s].clear();
    ac.trans[s].clear();
    pair_list pairs;
    const auto& cands = candidates_around(grid, xi, cell, dmax, half);
    for (const candidate& c : cands) {
      if (pairs.duplicate(c)) continue;
      pairs.kept.push_back(c.x1);
      const int j = c.parent;
      const std::string lj = padded(ac.noms[static_cast<std::size_t>(j - 1)].sub(1, 6), 6);
      const vec3f t = as_real(c.l) + centring[static_cast<std::size_t>(c.c)];
      if (print) {
        put(u, ffmt("(1x,2i4,'   (',a6,')-(',a6,'):',f10.4,3x,a16,2x,3f8.4)", i, j, li, lj, c.d, frac_trans_1dig(t),
                    c.x1(1), c.x1(2), c.x1(3)));
        auto& row = matrix[s];
        if (row.empty() || row.back().first != j) row.emplace_back(j, 0);
        ++row.back().second;
      }
      ++ni;
      if (ni > limit) {
        set_error(err_geom, err_geom_message, "Too many connected atoms! in sub. P1_dist");
        return;
      }
      ac.neighb_atom[s].push_back(j);
      ac.distance[s].push_back(c.d);
      ac.trans[s].push_back(t);
      // A repeat has a stored distance within 0.001 and pair-label halves of
      // which the two name parts are prefixes (equiv_atm). Entries are indexed
      // by (distance bucket, part of i, part of j); a part is looked up under
      // every part of the cell it is a prefix of. Parts that are empty or hold
      // a blank are compared entry by entry.
      const long bucket = static_cast<long>(std::floor(c.d / 0.001f));
      const int qi = part_id[static_cast<std::size_t>(i - 1)], qj = part_id[static_cast<std::size_t>(j - 1)];
      bool known = false;
      if (qi >= 0 && qj >= 0) {
        if (plain[static_cast<std::size_t>(qi)] && plain[static_cast<std::size_t>(qj)]) {
          for (long b = bucket - 1; b <= bucket + 1 && !known; ++b)
            for (int order = 0; order < 2 && !known; ++order) {
              const auto& first = prefix_of[static_cast<std::size_t>(order == 0 ? qi : qj)];
              const auto& second = prefix_of[static_cast<std::size_t>(order == 0 ? qj : qi)];
              for (std::size_t x = 0; x < first.size() && !known; ++x)
                for (std::size_t y = 0; y < second.size() && !known; ++y) {
                  const int* head = by_pair.find(pair_key_ids(b, first[x], second[y]));
                  for (int k = head ? *head : -1; k >= 0 && !known; k = next_pair[static_cast<std::size_t>(k)])
                    known = std::fabs(c.d - ac.ddist[static_cast<std::size_t>(k)]) <= 0.001f;
                }
            }
        } else {
          for (long b = bucket - 1; b <= bucket + 1 && !known; ++b) {
            if (b < 0 || b >= static_cast<long>(by_distance.size())) continue;
            for (int k = by_distance[static_cast<std::size_t>(b)]; k >= 0; k = next_distance[static_cast<std::size_t>(k)])
              if (std::fabs(c.d - ac.ddist[static_cast<std::size_t>(k)]) <= 0.001f &&
                  equiv_atm(li, lj, ac.ddlab[static_cast<std::size_t>(k)].view())) {
                known = true;
                break;
              }
          }
        }
      }
      if (!known) {
        const int k = static_cast<int>(ac.ddist.size());
        int& dh = by_distance[static_cast<std::size_t>(std::clamp<long>(bucket, 0, static_cast<long>(by_distance.size()) - 1))];
        next_distance.push_back(dh);
        dh = k;
        int& ph = by_pair.at(pair_key_ids(bucket, std::max(qi, 0), std::max(qj, 0)));
        next_pair.push_back(ph);
        ph = k;
        ac.ddist.push_back(c.d);
        ac.ddlab.push_back(wrt_lab(li, lj));
      }
    }
    ac.neighb[s] = ni;
  }
  ac.ndist = static_cast<int>(ac.ddist.size());
  if (!print) return;
  put(u, "\n\n -------------------\n Neighbouring matrix\n -------------------\n\n");
  // 24 numbers to a line after the 5-column prefix; longer rows go on below.
  auto numbers = [&](const std::string& prefix, const std::vector<int>& v) {
    std::string line = prefix;
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (k > 0 && k % 24 == 0) {
        put(u, line + "\n");
        line = std::string(5, ' ');
      }
      line += ffmt("(i3)", v[k]).substr(0, 3);
    }
    put(u, line + "\n");
  };
  std::vector<int> heading(static_cast<std::size_t>(nat));
  for (int k = 0; k < nat; ++k) heading[static_cast<std::size_t>(k)] = k + 1;
  numbers(std::string(5, ' '), heading);
  put(u, "\n");
  for (int i = 1; i <= nat; ++i) {
    std::vector<int> row(static_cast<std::size_t>(nat), 0);
    for (const auto& [j, count] : matrix[static_cast<std::size_t>(i - 1)]) row[static_cast<std::size_t>(j - 1)] = count;
    numbers(ffmt("(i3)", i).substr(0, 3) + "  ", row);
  }
  put(u, "\n");
}

// ---------------------------------------------------------------- coordination tables and listing

void set_tdist_coordination(int max_coor, float dmax, const crystal_cell& cell, const space_group& spg,
                            const atom_list& atoms) {
  init_err_geom();
  const int n = list_count(atoms);
  coordination_type& ci = coord_info;
  if (static_cast<int>(ci.Coord_Num.size()) < n) {
    set_error(err_geom, err_geom_message, " => set_tdist_coordination: coord_info holds ",
              static_cast<int>(ci.Coord_Num.size()), " atoms, the list ", n);
    return;
  }
  const int nops = std::clamp(spg.multiplicity, 0, max_sym_ops);
  const std::vector<vec3f> centring = centring_of(spg, false);
  const auto half = box_half(cell, dmax);
  const image_grid grid(images_of(atoms, spg, nops, 1), centring, half, cell, dmax);
  for (int i = 1; i <= n; ++i) {
    const std::size_t s = static_cast<std::size_t>(i - 1);
    const vec3f x0 = atoms(i).x;
    ci.Coord_Num[s] = 0;
    ci.N_Cooatm[s].clear();
    ci.N_Sym[s].clear();
    ci.Dist[s].clear();
    pair_list pairs;
    const auto& cands = candidates_around(grid, x0, cell, dmax, half);
    for (const candidate& c : cands) {
      if (pairs.duplicate(c)) continue;
      if (ci.Coord_Num[s] >= max_coor) {
        too_many(atoms(i).label, false);
        break;
      }
      pairs.kept.push_back(c.x1);
      ++ci.Coord_Num[s];
      ci.Dist[s].push_back(c.d);
      ci.N_Cooatm[s].push_back(c.parent);
      ci.N_Sym[s].push_back(c.op);
    }
    // S_Dist and Tr_coo keep their entries; the lists follow the count.
    ci.S_Dist[s].resize(static_cast<std::size_t>(ci.Coord_Num[s]), 0.0f);
    ci.Tr_coo[s].resize(static_cast<std::size_t>(ci.Coord_Num[s]), vec3f{});
    if (err_geom) return;
  }
}

void print_distances(int lun, float dmax, const crystal_cell& cell, const space_group& spg, const atom_list& atoms) {
  const int n = list_count(atoms);
  if (spg.centric_code == 2) {
    put(lun, " => Symmetry operators combined with inversion centre:\n");
    operator_lines(lun, spg);
  }
  const std::vector<vec3f> centring = centring_of(spg, true);
  const int nops = primitive_ops(spg);
  const auto half = box_half(cell, dmax);
  const image_grid grid(images_of(atoms, spg, nops, static_cast<int>(centring.size())), centring, half, cell, dmax);
  for (int i = 1; i <= n; ++i) {
    const vec3f x0 = atoms(i).x;
    const std::string li = lab5(atoms(i).label);
    centre_header(lun, dmax, li, x0, head_symm);
    pair_list pairs;
    const auto& cands = candidates_around(grid, x0, cell, dmax, half);
    for (const candidate& c : cands) {
      if (pairs.duplicate(c)) continue;
      pairs.kept.push_back(c.x1);
      const vec3f t = as_real(c.l) + centring[static_cast<std::size_t>(c.c)];
      put(lun, ffmt("(1x,3i4,'  (',a5,')-(',a5,'):',f9.4,3x,a16,2x,3f8.4)", i, c.parent, c.op, li,
                    lab5(atoms(c.parent).label), c.d, frac_trans_1dig(t), c.x1(1), c.x1(2), c.x1(3)));
    }
  }
}
