// fft_harm: power-of-two FFTs and the convolution of peak functions.
//
// One engine serves every transform: a batch of B lines of one length N is
// gathered into a small work block (row r holds element r of every line, real
// and imaginary parts apart), transformed there by radix-4 decimation-in-
// frequency passes (one radix-2 pass closes an odd power of two) with the
// arithmetic running across the B lines at once, and scattered back in natural
// order (the passes leave the rows bit-reversed). The radix-4 butterfly is the
// radix-2^2 form (He and Torkelson, 1996), which keeps the plain bit-reversed
// order of radix-2 decimation in frequency.
//   3-D: one batch pass per dimension, in place when the grid is contiguous;
//        a strided section is read by the first pass into one contiguous
//        work copy and written back by the last (two grids at most). Planes
//        of the first two dimensions that fit in a core's cache get both of
//        their passes at once. The blocks of every pass are spread over the
//        suite's parallel runner (base/parallel_runner.h); each block is
//        computed as on one thread, so the result is bit for bit the same for
//        any number of threads.
//   1-D: n = n1*n2 split of the four-step method (Bailey, 1990): n1-strided
//        transforms of length n2, the twiddle w_n^(k1*j2) (from a table laid
//        out for the blocks, applied as they are written out), then
//        transforms of length n1 written straight to their natural positions.
//        One thread.
// Tables of roots of unity are built once per length and thread and kept; they
// hold values only, so results never depend on earlier calls.
#include "numerics/fft_harm.h"

#include "base/parallel_runner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// FIXED VALUES
constexpr int hfft_min_log2 = 3;
constexpr int max_log2 = 20;
constexpr int sfft_min_log2 = 1;
constexpr int direct_max_log2 = 8;  // 1-D lengths up to 256 run as one line
constexpr int short_max_log2 = 12;  // contiguous lines up to 4096 stay in two work blocks
// Floats between the short form's work arrays (a multiple of 8, for the
// aligned loads): 40 measured best in bench/fft_bench at 2^12 (0, 16, 24, 40,
// 72 and 136 tried).
constexpr int short_block_gap = 40;
// Planes of the first two dimensions up to this size are transformed whole
// while they stay in a core's cache.
constexpr std::size_t plane_cache_bytes = 512 * 1024;

// log2 of a power of two n.
constexpr int log2_of(int n) { return n > 1 ? 1 + log2_of(n / 2) : 0; }

// Exponent m with n = 2^m and lo <= m <= hi, else -1.
int power_of_two(long long n, int lo, int hi) {
  for (int m = lo; m <= hi; ++m)
    if (n == (1LL << m)) return m;
  return -1;
}

// ROOTS OF UNITY AND BIT REVERSAL
struct roots {
  int n = 0;
  std::vector<float> re, im;  // exp(-2 pi i k/n), k = 0..n-1
  std::vector<int> rev;       // bit reversal of k in log2(n) bits (identity for mixed lengths)
  std::vector<int> radices;   // the passes of a mixed length; empty for powers of two
};

std::unique_ptr<roots> make_roots(int n, int m) {
  auto w = std::make_unique<roots>();
  w->n = n;
  w->re.resize(n);
  w->im.resize(n);
  w->rev.resize(n);
  // One octant from the library functions in double precision, the rest by
  // exact symmetries, so equal angles give equal factors.
  if (n >= 8) {
    const double step = 2.0 * 3.14159265358979323846 / n;
    for (int k = 0; k <= n / 8; ++k) {
      const double c = std::cos(step * k), s = std::sin(step * k);
      w->re[k] = static_cast<float>(c);
      w->im[k] = static_cast<float>(-s);
      w->re[n / 4 - k] = static_cast<float>(s);
      w->im[n / 4 - k] = static_cast<float>(-c);
    }
  } else {
    w->re[0] = 1;
    w->im[0] = 0;
    if (n == 4) {
      w->re[1] = 0;
      w->im[1] = -1;
    }
  }
  if (n >= 4) {
    for (int k = n / 4; k < n; ++k) {  // w^(k) = w^(k - n/4) * (-i)
      w->re[k] = w->im[k - n / 4];
      w->im[k] = -w->re[k - n / 4];
    }
  } else if (n == 2) {
    w->re[1] = -1;
    w->im[1] = 0;
  }
  for (int k = 0; k < n; ++k) {
    int r = 0;
    for (int b = 0; b < m; ++b) r |= ((k >> b) & 1) << (m - 1 - b);
    w->rev[k] = r;
  }
  return w;
}

// Tables of one length, built on first use by this thread.
const roots& roots_of(int m) {
  thread_local std::array<std::unique_ptr<roots>, max_log2 + 1> cache;
  if (!cache[m]) cache[m] = make_roots(1 << m, m);
  return *cache[m];
}

// Radices of n (4s first, then 2, 3, 5, 7), or empty when n has another factor.
std::vector<int> radices_of(int n) {
  std::vector<int> r;
  while (n % 4 == 0) {
    r.push_back(4);
    n /= 4;
  }
  for (int p : {2, 3, 5, 7})
    while (n % p == 0) {
      r.push_back(p);
      n /= p;
    }
  if (n != 1) r.clear();
  return r;
}

// Whether hfft takes extent n: a power of two from 8 to 2^20 (the radix-4
// engine), or a product of the primes 2, 3, 5 and 7 from 4 to 2^20 (the
// mixed-radix passes).
bool mixed_length(long long n) {
  return n >= 4 && n <= (1LL << max_log2) && power_of_two(n, hfft_min_log2, max_log2) < 0 &&
         !radices_of(static_cast<int>(n)).empty();
}

// Tables of a mixed length, built on first use by this thread: every root from
// the library functions in double precision.
const roots& roots_of_length(int n) {
  struct entry {
    int n;
    std::unique_ptr<roots> w;
  };
  thread_local std::vector<entry> cache;
  for (const entry& e : cache)
    if (e.n == n) return *e.w;
  auto w = std::make_unique<roots>();
  w->n = n;
  w->re.resize(n);
  w->im.resize(n);
  w->rev.resize(n);
  const double step = 2.0 * 3.14159265358979323846 / n;
  for (int k = 0; k < n; ++k) {
    w->re[k] = static_cast<float>(std::cos(step * k));
    w->im[k] = static_cast<float>(-std::sin(step * k));
    w->rev[k] = k;
  }
  w->radices = radices_of(n);
  cache.push_back(entry{n, std::move(w)});
  return *cache.back().w;
}

// Factors w_n^(k1*j2) of the four-step split of n = 2^m = n1*n2, at
// [j2*n1 + k1], so that a block of neighbouring k1 reads them contiguously.
struct step_factors {
  std::vector<float> re, im;
};

const step_factors& step_factors_of(int m) {
  thread_local std::array<std::unique_ptr<step_factors>, max_log2 + 1> cache;
  if (!cache[m]) {
    const roots& w = roots_of(m);
    const int n1 = 1 << (m / 2), n2 = 1 << (m - m / 2);
    auto f = std::make_unique<step_factors>();
    f->re.resize(static_cast<std::size_t>(n1) * n2);
    f->im.resize(static_cast<std::size_t>(n1) * n2);
    for (int j2 = 0; j2 < n2; ++j2)
      for (int k1 = 0; k1 < n1; ++k1) {
        const std::size_t at = static_cast<std::size_t>(j2) * n1 + k1;
        f->re[at] = w.re[static_cast<std::size_t>(k1) * j2];
        f->im[at] = w.im[static_cast<std::size_t>(k1) * j2];
      }
    cache[m] = std::move(f);
  }
  return *cache[m];
}

// WORK BLOCKS
using v4sf = float __attribute__((vector_size(16)));

// Aligned, uninitialised float storage released at scope exit.
struct float_block {
  float* p = nullptr;
  explicit float_block(std::size_t count)
      : p(static_cast<float*>(::operator new(count * sizeof(float), std::align_val_t{64}))) {}
  ~float_block() { ::operator delete(p, std::align_val_t{64}); }
  float_block(const float_block&) = delete;
  float_block& operator=(const float_block&) = delete;
};

// The twiddles of butterfly j of a radix-4 pass with table stride st (w^j,
// w^2j, w^3j), the imaginary parts negated when Pos.
struct twiddles4 {
  float w1r, w1i, w2r, w2i, w3r, w3i;
};

template <bool Pos>
[[gnu::always_inline]] inline twiddles4 twiddles_of(const float* wr, const float* wi, int j, int st) {
  return {wr[j * st], Pos ? -wi[j * st] : wi[j * st], wr[2 * j * st], Pos ? -wi[2 * j * st] : wi[2 * j * st],
          wr[3 * j * st], Pos ? -wi[3 * j * st] : wi[3 * j * st]};
}

// One radix-2^2 butterfly on values of four rows, in place: without
// twiddles when Plain (the first butterfly of a group), else times t.
template <class V, bool Pos, bool Plain>
[[gnu::always_inline]] inline void butterfly4(V& r0, V& i0, V& r1, V& i1, V& r2, V& i2, V& r3, V& i3,
                                              const twiddles4& t) {
  const V t0r = r0 + r2, t0i = i0 + i2;
  const V t1r = r0 - r2, t1i = i0 - i2;
  const V t2r = r1 + r3, t2i = i1 + i3;
  const V t3r = r1 - r3, t3i = i1 - i3;
  r0 = t0r + t2r;
  i0 = t0i + t2i;
  const V u1r = t0r - t2r, u1i = t0i - t2i;
  V u2r, u2i, u3r, u3i;
  if constexpr (Pos) {
    u2r = t1r - t3i;
    u2i = t1i + t3r;
    u3r = t1r + t3i;
    u3i = t1i - t3r;
  } else {
    u2r = t1r + t3i;
    u2i = t1i - t3r;
    u3r = t1r - t3i;
    u3i = t1i + t3r;
  }
  if constexpr (Plain) {
    r1 = u1r;
    i1 = u1i;
    r2 = u2r;
    i2 = u2i;
    r3 = u3r;
    i3 = u3i;
  } else {
    r1 = u1r * t.w2r - u1i * t.w2i;
    i1 = u1r * t.w2i + u1i * t.w2r;
    r2 = u2r * t.w1r - u2i * t.w1i;
    i2 = u2r * t.w1i + u2i * t.w1r;
    r3 = u3r * t.w3r - u3i * t.w3i;
    i3 = u3r * t.w3i + u3i * t.w3r;
  }
}

// Transforms the N rows of a block in place, each row being K values of type V
// (one float, or K vectors of four lines). Pos selects the exponent's sign
// (true: exp(+2 pi i jk/N)). Rows are left in bit-reversed order. The passes
// may start at length from (the earlier ones made by the caller), on the
// first `rows` rows only (a multiple of from: groups that the earlier passes
// left independent), and make only those of lengths above stop (the caller
// makes the others).
template <class V, int K, bool Pos>
[[gnu::always_inline]] inline void fft_rows(V* __restrict re, V* __restrict im, const roots& w, int from = 0,
                                            int stop = 0, int rows = 0) {
  const int n = w.n;
  const float* wr = w.re.data();
  const float* wi = w.im.data();
  const int end = rows > 0 ? rows : n;
  int len = from > 0 ? from : n;
  for (; len >= 4 && len > stop; len /= 4) {
    const int q = len / 4, st = n / len;
    for (int base = 0; base < end; base += len) {
      for (int j = 0; j < q; ++j) {
        V* r0 = re + static_cast<std::ptrdiff_t>(base + j) * K;
        V* i0 = im + static_cast<std::ptrdiff_t>(base + j) * K;
        V* r1 = r0 + q * K;
        V* i1 = i0 + q * K;
        V* r2 = r1 + q * K;
        V* i2 = i1 + q * K;
        V* r3 = r2 + q * K;
        V* i3 = i2 + q * K;
        if (j == 0) {
          for (int k = 0; k < K; ++k)
            butterfly4<V, Pos, true>(r0[k], i0[k], r1[k], i1[k], r2[k], i2[k], r3[k], i3[k], {});
          continue;
        }
        const twiddles4 t = twiddles_of<Pos>(wr, wi, j, st);
        for (int k = 0; k < K; ++k)
          butterfly4<V, Pos, false>(r0[k], i0[k], r1[k], i1[k], r2[k], i2[k], r3[k], i3[k], t);
      }
    }
  }
  if (len == 2 && len > stop) {
    for (int r = 0; r < end; r += 2) {
      V* r0 = re + static_cast<std::ptrdiff_t>(r) * K;
      V* i0 = im + static_cast<std::ptrdiff_t>(r) * K;
      for (int k = 0; k < K; ++k) {
        const V ar = r0[k], ai = i0[k], br = r0[k + K], bi = i0[k + K];
        r0[k] = ar + br;
        i0[k] = ai + bi;
        r0[k + K] = ar - br;
        i0[k + K] = ai - bi;
      }
    }
  }
}

// MIXED-RADIX PASSES
// Self-sorting (Stockham) decimation in frequency over the radices of w: a
// pass of radix P on the current length L = P*m with stride s reads element
// q + s*(j + t*m) and writes element q + s*(P*j + u), times w_L^(j*u); the
// passes alternate between (re, im) and (ar, ai) and the result ends in
// natural order, copied back into (re, im). Rows hold K values of type V.
template <class V, int K, bool Pos, int P>
[[gnu::always_inline]] inline void radix_pass(const V* __restrict xr, const V* __restrict xi, V* __restrict yr,
                                              V* __restrict yi, int len, int s, const roots& w) {
  const int m = len / P, n = w.n;
  // cos and sin of 2 pi t u/P for the odd radices.
  constexpr int h = (P - 1) / 2;
  float c[h + 1][h + 1] = {}, sn[h + 1][h + 1] = {};
  if constexpr (P == 3 || P == 5 || P == 7) {
    for (int t = 1; t <= h; ++t)
      for (int u = 1; u <= h; ++u) {
        const int at = (t * u % P) * (n / P);
        c[t][u] = w.re[at];
        sn[t][u] = -w.im[at];  // sin(2 pi t u/P)
      }
  }
  for (int j = 0; j < m; ++j) {
    float tr[P], ti[P];
    for (int u = 0; u < P; ++u) {
      const long long at = static_cast<long long>(j) * u * s % n;
      tr[u] = w.re[at];
      ti[u] = Pos ? -w.im[at] : w.im[at];
    }
    for (int q = 0; q < s; ++q) {
      const V* ar = xr + static_cast<std::ptrdiff_t>(q + s * j) * K;
      const V* ai = xi + static_cast<std::ptrdiff_t>(q + s * j) * K;
      const std::ptrdiff_t in = static_cast<std::ptrdiff_t>(s) * m * K;
      V* br = yr + static_cast<std::ptrdiff_t>(q + s * P * j) * K;
      V* bi = yi + static_cast<std::ptrdiff_t>(q + s * P * j) * K;
      const std::ptrdiff_t out = static_cast<std::ptrdiff_t>(s) * K;
      for (int k = 0; k < K; ++k) {
        V zr[P], zi[P];
        if constexpr (P == 2) {
          zr[0] = ar[k] + ar[k + in];
          zi[0] = ai[k] + ai[k + in];
          zr[1] = ar[k] - ar[k + in];
          zi[1] = ai[k] - ai[k + in];
        } else if constexpr (P == 4) {
          const V t0r = ar[k] + ar[k + 2 * in], t0i = ai[k] + ai[k + 2 * in];
          const V t1r = ar[k] - ar[k + 2 * in], t1i = ai[k] - ai[k + 2 * in];
          const V t2r = ar[k + in] + ar[k + 3 * in], t2i = ai[k + in] + ai[k + 3 * in];
          const V t3r = ar[k + in] - ar[k + 3 * in], t3i = ai[k + in] - ai[k + 3 * in];
          zr[0] = t0r + t2r;
          zi[0] = t0i + t2i;
          zr[2] = t0r - t2r;
          zi[2] = t0i - t2i;
          const int a = Pos ? 3 : 1, b = Pos ? 1 : 3;
          zr[a] = t1r + t3i;
          zi[a] = t1i - t3r;
          zr[b] = t1r - t3i;
          zi[b] = t1i + t3r;
        } else {
          // Pairs t, P-t: sums and differences.
          V sr[h + 1], si[h + 1], dr[h + 1], di[h + 1];
          const V a0r = ar[k], a0i = ai[k];
          V totr = a0r, toti = a0i;
          for (int t = 1; t <= h; ++t) {
            sr[t] = ar[k + t * in] + ar[k + (P - t) * in];
            si[t] = ai[k + t * in] + ai[k + (P - t) * in];
            dr[t] = ar[k + t * in] - ar[k + (P - t) * in];
            di[t] = ai[k + t * in] - ai[k + (P - t) * in];
            totr += sr[t];
            toti += si[t];
          }
          zr[0] = totr;
          zi[0] = toti;
          for (int u = 1; u <= h; ++u) {
            V cr = a0r, ci = a0i, er = dr[1] * sn[1][u], ei = di[1] * sn[1][u];
            cr += sr[1] * c[1][u];
            ci += si[1] * c[1][u];
            for (int t = 2; t <= h; ++t) {
              cr += sr[t] * c[t][u];
              ci += si[t] * c[t][u];
              er += dr[t] * sn[t][u];
              ei += di[t] * sn[t][u];
            }
            // exp(-i theta): C - i E at u, C + i E at P-u (swapped for the + sign).
            const int a = Pos ? P - u : u, b = Pos ? u : P - u;
            zr[a] = cr + ei;
            zi[a] = ci - er;
            zr[b] = cr - ei;
            zi[b] = ci + er;
          }
        }
        br[k] = zr[0];
        bi[k] = zi[0];
        for (int u = 1; u < P; ++u) {
          br[k + u * out] = zr[u] * tr[u] - zi[u] * ti[u];
          bi[k + u * out] = zr[u] * ti[u] + zi[u] * tr[u];
        }
      }
    }
  }
}

template <class V, int K, bool Pos>
[[gnu::always_inline]] inline void mixed_rows(V* re, V* im, V* ar, V* ai, const roots& w) {
  V *xr = re, *xi = im, *yr = ar, *yi = ai;
  int len = w.n, s = 1;
  for (int p : w.radices) {
    switch (p) {
      case 2: radix_pass<V, K, Pos, 2>(xr, xi, yr, yi, len, s, w); break;
      case 3: radix_pass<V, K, Pos, 3>(xr, xi, yr, yi, len, s, w); break;
      case 4: radix_pass<V, K, Pos, 4>(xr, xi, yr, yi, len, s, w); break;
      case 5: radix_pass<V, K, Pos, 5>(xr, xi, yr, yi, len, s, w); break;
      default: radix_pass<V, K, Pos, 7>(xr, xi, yr, yi, len, s, w); break;
    }
    len /= p;
    s *= p;
    std::swap(xr, yr);
    std::swap(xi, yi);
  }
  if (xr != re) {
    const std::size_t count = static_cast<std::size_t>(w.n) * K;
    std::copy(xr, xr + count, re);
    std::copy(xi, xi + count, im);
  }
}

// A batch of lines in complex storage: element r of lane b is at
// p[r*row + b*lane] (strides in complex elements).
struct lines {
  float* p;  // interleaved real and imaginary parts
  std::ptrdiff_t row, lane;
};

// Block of B lanes in rows of B floats: re[r*B + b], im[r*B + b].
template <int B>
void gather(const lines& src, int n, float* re, float* im) {
#if defined(__SSE2__)
  if constexpr (B % 4 == 0) {
    if (src.row == 1 && n % 2 == 0) {
      // Four lines at a time, two elements each: a 4x4 transpose.
      for (int b = 0; b < B; b += 4) {
        const float* s0 = src.p + 2 * b * src.lane;
        const float* s1 = s0 + 2 * src.lane;
        const float* s2 = s1 + 2 * src.lane;
        const float* s3 = s2 + 2 * src.lane;
        for (int r = 0; r < n; r += 2) {
          __m128 v0 = _mm_loadu_ps(s0 + 2 * r), v1 = _mm_loadu_ps(s1 + 2 * r);
          __m128 v2 = _mm_loadu_ps(s2 + 2 * r), v3 = _mm_loadu_ps(s3 + 2 * r);
          _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
          _mm_store_ps(re + r * B + b, v0);
          _mm_store_ps(im + r * B + b, v1);
          _mm_store_ps(re + (r + 1) * B + b, v2);
          _mm_store_ps(im + (r + 1) * B + b, v3);
        }
      }
      return;
    }
    if (src.lane == 1) {
      // Neighbouring lines: split real and imaginary parts of each row.
      for (int r = 0; r < n; ++r) {
        const float* s = src.p + 2 * r * src.row;
        for (int b = 0; b < B; b += 4) {
          const __m128 v0 = _mm_loadu_ps(s + 2 * b), v1 = _mm_loadu_ps(s + 2 * b + 4);
          _mm_store_ps(re + r * B + b, _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0)));
          _mm_store_ps(im + r * B + b, _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1)));
        }
      }
      return;
    }
  }
#endif
  if (std::abs(src.row) <= std::abs(src.lane)) {
    for (int b = 0; b < B; ++b) {
      const float* s = src.p + 2 * b * src.lane;
      for (int r = 0; r < n; ++r) {
        re[r * B + b] = s[2 * r * src.row];
        im[r * B + b] = s[2 * r * src.row + 1];
      }
    }
  } else {
    for (int r = 0; r < n; ++r) {
      const float* s = src.p + 2 * r * src.row;
      for (int b = 0; b < B; ++b) {
        re[r * B + b] = s[2 * b * src.lane];
        im[r * B + b] = s[2 * b * src.lane + 1];
      }
    }
  }
}

// Writes buffer row rev[d] to position d of every lane, times scale.
template <int B>
void scatter(const float* re, const float* im, int n, const int* rev, float scale, const lines& dst) {
#if defined(__SSE2__)
  if constexpr (B % 4 == 0) {
    const __m128 sc = _mm_set1_ps(scale);
    if (dst.row == 1 && n % 2 == 0) {
      for (int b = 0; b < B; b += 4) {
        float* s0 = dst.p + 2 * b * dst.lane;
        float* s1 = s0 + 2 * dst.lane;
        float* s2 = s1 + 2 * dst.lane;
        float* s3 = s2 + 2 * dst.lane;
        for (int d = 0; d < n; d += 2) {
          const int r0 = rev[d], r1 = rev[d + 1];
          __m128 v0 = _mm_mul_ps(_mm_load_ps(re + r0 * B + b), sc);
          __m128 v1 = _mm_mul_ps(_mm_load_ps(im + r0 * B + b), sc);
          __m128 v2 = _mm_mul_ps(_mm_load_ps(re + r1 * B + b), sc);
          __m128 v3 = _mm_mul_ps(_mm_load_ps(im + r1 * B + b), sc);
          _MM_TRANSPOSE4_PS(v0, v1, v2, v3);
          _mm_storeu_ps(s0 + 2 * d, v0);
          _mm_storeu_ps(s1 + 2 * d, v1);
          _mm_storeu_ps(s2 + 2 * d, v2);
          _mm_storeu_ps(s3 + 2 * d, v3);
        }
      }
      return;
    }
    if (dst.lane == 1) {
      for (int d = 0; d < n; ++d) {
        const int r = rev[d];
        float* s = dst.p + 2 * d * dst.row;
        for (int b = 0; b < B; b += 4) {
          const __m128 vr = _mm_mul_ps(_mm_load_ps(re + r * B + b), sc);
          const __m128 vi = _mm_mul_ps(_mm_load_ps(im + r * B + b), sc);
          _mm_storeu_ps(s + 2 * b, _mm_unpacklo_ps(vr, vi));
          _mm_storeu_ps(s + 2 * b + 4, _mm_unpackhi_ps(vr, vi));
        }
      }
      return;
    }
  }
#endif
  if (std::abs(dst.row) <= std::abs(dst.lane)) {
    for (int b = 0; b < B; ++b) {
      float* s = dst.p + 2 * b * dst.lane;
      for (int d = 0; d < n; ++d) {
        const int r = rev[d];
        s[2 * d * dst.row] = re[r * B + b] * scale;
        s[2 * d * dst.row + 1] = im[r * B + b] * scale;
      }
    }
  } else {
    for (int d = 0; d < n; ++d) {
      const int r = rev[d];
      float* s = dst.p + 2 * d * dst.row;
      for (int b = 0; b < B; ++b) {
        s[2 * b * dst.lane] = re[r * B + b] * scale;
        s[2 * b * dst.lane + 1] = im[r * B + b] * scale;
      }
    }
  }
}

// Writes buffer row rev[d], times the factors fr[d*n1 + b] + i fi[d*n1 + b]
// (conjugated when Pos), to row d of dst: B neighbouring complex values at
// dst + 2*d*n1.
template <int B, bool Pos>
void scatter_factors(const float* re, const float* im, int n, const int* rev, const float* fr, const float* fi,
                     int n1, float* dst) {
#if defined(__SSE2__)
  if constexpr (B % 4 == 0) {
    const __m128 sign = _mm_set1_ps(Pos ? -0.0f : 0.0f);
    for (int d = 0; d < n; ++d) {
      const int r = rev[d];
      const std::size_t at = static_cast<std::size_t>(d) * n1;
      float* s = dst + 2 * at;
      for (int b = 0; b < B; b += 4) {
        const __m128 vr = _mm_load_ps(re + r * B + b), vi = _mm_load_ps(im + r * B + b);
        const __m128 cr = _mm_loadu_ps(fr + at + b), ci = _mm_xor_ps(_mm_loadu_ps(fi + at + b), sign);
        const __m128 pr = _mm_sub_ps(_mm_mul_ps(vr, cr), _mm_mul_ps(vi, ci));
        const __m128 pi = _mm_add_ps(_mm_mul_ps(vr, ci), _mm_mul_ps(vi, cr));
        _mm_storeu_ps(s + 2 * b, _mm_unpacklo_ps(pr, pi));
        _mm_storeu_ps(s + 2 * b + 4, _mm_unpackhi_ps(pr, pi));
      }
    }
    return;
  }
#endif
  for (int d = 0; d < n; ++d) {
    const int r = rev[d];
    const std::size_t at = static_cast<std::size_t>(d) * n1;
    float* s = dst + 2 * at;
    for (int b = 0; b < B; ++b) {
      const float cr = fr[at + b], ci = Pos ? -fi[at + b] : fi[at + b];
      const float vr = re[r * B + b], vi = im[r * B + b];
      s[2 * b] = vr * cr - vi * ci;
      s[2 * b + 1] = vr * ci + vi * cr;
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same passes eight lines at a time where the processor has AVX; the
// operations are the same IEEE additions and multiplications, so the results
// are bit for bit those of the four-line form.
using v8sf = float __attribute__((vector_size(32)));

template <int K, bool Pos>
__attribute__((target("avx"))) void fft_rows_avx(v8sf* re, v8sf* im, const roots& w) {
  fft_rows<v8sf, K, Pos>(re, im, w);
}

template <int K, bool Pos>
__attribute__((target("avx"))) void mixed_rows_avx(v8sf* re, v8sf* im, v8sf* ar, v8sf* ai, const roots& w) {
  mixed_rows<v8sf, K, Pos>(re, im, ar, ai, w);
}

bool have_avx() {
  static const bool yes = __builtin_cpu_supports("avx");
  return yes;
}

// An 8x8 transpose of the rows v[0..7].
__attribute__((target("avx"))) inline void transpose8(__m256* v) {
  const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
  const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
  const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
  const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  v[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  v[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  v[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  v[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  v[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  v[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  v[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  v[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}
#endif

// Mixed lengths need alt: room for two more rows of n*B values.
template <int B, bool Pos>
void transform_block(float* re, float* im, const roots& w, float* alt = nullptr) {
  if (!w.radices.empty()) {
    float* ar = alt;
    float* ai = alt + static_cast<std::size_t>(w.n) * B;
    if constexpr (B == 1) {
      mixed_rows<float, 1, Pos>(re, im, ar, ai, w);
    } else {
#if defined(__x86_64__) || defined(__i386__)
      if constexpr (B % 8 == 0) {
        if (have_avx()) {
          mixed_rows_avx<B / 8, Pos>(reinterpret_cast<v8sf*>(re), reinterpret_cast<v8sf*>(im),
                                     reinterpret_cast<v8sf*>(ar), reinterpret_cast<v8sf*>(ai), w);
          return;
        }
      }
#endif
      mixed_rows<v4sf, B / 4, Pos>(reinterpret_cast<v4sf*>(re), reinterpret_cast<v4sf*>(im),
                                   reinterpret_cast<v4sf*>(ar), reinterpret_cast<v4sf*>(ai), w);
    }
    return;
  }
  if constexpr (B == 1) {
    fft_rows<float, 1, Pos>(re, im, w);
  } else {
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (B % 8 == 0) {
      if (have_avx()) {
        fft_rows_avx<B / 8, Pos>(reinterpret_cast<v8sf*>(re), reinterpret_cast<v8sf*>(im), w);
        return;
      }
    }
#endif
    fft_rows<v4sf, B / 4, Pos>(reinterpret_cast<v4sf*>(re), reinterpret_cast<v4sf*>(im), w);
  }
}

// GRID TRANSFORM
// Geometry of a grid in complex elements.
struct grid {
  float* p;
  std::array<std::ptrdiff_t, 3> s;
};

// One pass of a grid transform: dimension ax of src (extents n) into dst,
// which may be the same storage, in blocks of B lines that are neighbours
// along dimension la; oa is the third dimension.
struct axis_pass {
  grid src, dst;
  std::array<int, 3> n;
  int ax, la, oa;
  const roots* w;
  float scale;
  bool wide;  // blocks of 16 lines, else 8

  long long per_plane() const {
    const int b = wide ? 16 : 8;
    return (n[la] + b - 1) / b;
  }
  long long blocks() const { return per_plane() * n[oa]; }
};

axis_pass make_pass(const grid& src, const grid& dst, const std::array<int, 3>& n, int ax, const roots& w,
                    float scale) {
  const int la = ax == 0 ? 1 : 0;
  return axis_pass{src, dst, n, ax, la, 3 - ax - la, &w, scale, n[la] >= 16 && n[ax] <= 4096};
}

// The last block of a plane when the lines do not fill it: nb of B lanes
// are read (the others set to zero) and written.
template <int B>
void gather_part(const lines& src, int n, int nb, float* re, float* im) {
  for (int r = 0; r < n; ++r) {
    const float* s = src.p + 2 * r * src.row;
    for (int b = 0; b < B; ++b) {
      re[r * B + b] = b < nb ? s[2 * b * src.lane] : 0.0f;
      im[r * B + b] = b < nb ? s[2 * b * src.lane + 1] : 0.0f;
    }
  }
}

template <int B>
void scatter_part(const float* re, const float* im, int n, int nb, const int* rev, float scale, const lines& dst) {
  for (int d = 0; d < n; ++d) {
    const int r = rev[d];
    float* s = dst.p + 2 * d * dst.row;
    for (int b = 0; b < nb; ++b) {
      s[2 * b * dst.lane] = re[r * B + b] * scale;
      s[2 * b * dst.lane + 1] = im[r * B + b] * scale;
    }
  }
}

// Blocks first .. last-1 of the pass (block b: plane b / per_plane of
// dimension oa). Every block reads its lines before writing them; re and im
// hold n[ax] * 16 values each, alt twice as many (mixed lengths).
template <int B, bool Pos>
void pass_blocks(const axis_pass& p, long long first, long long last, float* re, float* im, float* alt) {
  const int len = p.n[p.ax];
  const long long per_plane = (p.n[p.la] + B - 1) / B;
  for (long long b = first; b < last; ++b) {
    const std::ptrdiff_t io = b / per_plane, l0 = (b % per_plane) * B;
    const int nb = static_cast<int>(std::min<std::ptrdiff_t>(B, p.n[p.la] - l0));
    const lines s{p.src.p + 2 * (io * p.src.s[p.oa] + l0 * p.src.s[p.la]), p.src.s[p.ax], p.src.s[p.la]};
    const lines d{p.dst.p + 2 * (io * p.dst.s[p.oa] + l0 * p.dst.s[p.la]), p.dst.s[p.ax], p.dst.s[p.la]};
    if (nb == B)
      gather<B>(s, len, re, im);
    else
      gather_part<B>(s, len, nb, re, im);
    transform_block<B, Pos>(re, im, *p.w, alt);
    if (nb == B)
      scatter<B>(re, im, len, p.w->rev.data(), p.scale, d);
    else
      scatter_part<B>(re, im, len, nb, p.w->rev.data(), p.scale, d);
  }
}

template <bool Pos>
void run_blocks(const axis_pass& p, long long first, long long last, float* re, float* im, float* alt) {
  if (p.wide)
    pass_blocks<16, Pos>(p, first, last, re, im, alt);
  else
    pass_blocks<8, Pos>(p, first, last, re, im, alt);
}

// Per-thread work blocks of a transform, made on first use by each worker.
struct scratch_blocks {
  std::size_t size;
  std::vector<std::unique_ptr<float_block>> of;
  float* get(int worker) {
    auto& b = of[static_cast<std::size_t>(worker)];
    if (!b) b = std::make_unique<float_block>(size);
    return b->p;
  }
};

// The whole transform. The blocks of a pass are independent and are spread
// over the runner's threads, each computed exactly as on one thread, so the
// result does not depend on their number. Where a plane of the first two
// dimensions fits in a core's cache, each thread takes whole planes and runs
// both of their passes while the plane is there (the passes of one plane
// read only that plane), and the third pass follows: two sweeps through
// memory instead of three.
template <bool Pos>
void grid_transform(const grid& view, const grid& work, const std::array<int, 3>& n, const std::array<int, 3>& m,
                    float scale) {
  const auto table = [&](int d) -> const roots& { return m[d] < 0 ? roots_of_length(n[d]) : roots_of(m[d]); };
  const std::array<axis_pass, 3> pass{make_pass(view, work, n, 0, table(0), 1.0f),
                                      make_pass(work, work, n, 1, table(1), 1.0f),
                                      make_pass(work, view, n, 2, table(2), scale)};
  const int threads = runner_threads();
  const int longest = std::max({n[0], n[1], n[2]});
  const std::size_t half = static_cast<std::size_t>(longest) * 16;
  scratch_blocks scratch{(m[0] < 0 || m[1] < 0 || m[2] < 0 ? 4 : 2) * half,
                         std::vector<std::unique_ptr<float_block>>(static_cast<std::size_t>(threads))};
  const std::size_t plane_bytes = static_cast<std::size_t>(n[0]) * n[1] * sizeof(complex_sp);
  int first_pass = 0;
  if (plane_bytes <= plane_cache_bytes) {
    const long long b0 = pass[0].per_plane(), b1 = pass[1].per_plane();
    parallel_for(
        n[2], 1,
        [&](long long first, long long last, int worker) {
          float* re = scratch.get(worker);
          for (long long k = first; k < last; ++k) {
            run_blocks<Pos>(pass[0], k * b0, (k + 1) * b0, re, re + half, re + 2 * half);
            run_blocks<Pos>(pass[1], k * b1, (k + 1) * b1, re, re + half, re + 2 * half);
          }
        },
        threads);
    first_pass = 2;
  }
  for (int ax = first_pass; ax < 3; ++ax) {
    const axis_pass& p = pass[static_cast<std::size_t>(ax)];
    const long long blocks = p.blocks();
    const long long values = static_cast<long long>(n[ax]) * (p.wide ? 16 : 8);
    // Chunks of at least 16384 values where the pass has enough of them, and
    // about eight chunks per thread otherwise.
    const long long chunk = std::max<long long>(1, std::min<long long>(16384 / values, blocks / (8LL * threads)));
    parallel_for(
        blocks, chunk,
        [&](long long first, long long last, int worker) {
          float* re = scratch.get(worker);
          run_blocks<Pos>(p, first, last, re, re + half, re + 2 * half);
        },
        threads);
  }
}

// LINE TRANSFORM
// A thread's work space for line transforms, kept from call to call: the
// short transforms of a profile take a few microseconds, of which two
// allocations were a third. A line transform calls no other, so one block
// per thread serves.
float* line_scratch(std::size_t count) {
  thread_local std::unique_ptr<float_block> block;
  thread_local std::size_t size = 0;
  if (size < count) {
    block = std::make_unique<float_block>(count);
    size = count;
  }
  return block->p;
}

// Transforms n = 2^m values at x (stride in complex elements) in place.
// The four-step passes with blocks of B lines (the lines of length n2 are
// n1-strided in x, those of length n1 are the rows of the work copy).
template <int B, bool Pos>
void four_step(float* x, std::ptrdiff_t stride, int m, float scale);

#if defined(__x86_64__) || defined(__i386__)
// The four-step split for the short lengths of a contiguous line (n1, n2 from
// 16 to 64): the whole line stays in two split blocks, so the strided
// gathers and the interleaved middle copy of the general form become one
// contiguous read, one 8x8 transpose that applies the factors, and one
// contiguous write. The arithmetic is that of the general form, operation for
// operation, so the results are bit for bit the same.
template <int N1, int N2, bool Pos>
__attribute__((target("avx"))) void short_four_step(float* x, int m, float scale) {
  const int m1 = m / 2, m2 = m - m1;
  const step_factors& f = step_factors_of(m);
  const roots& w1 = roots_of(m1);
  const roots& w2 = roots_of(m2);
  // The four arrays a little apart: at whole multiples of 4 KB from each
  // other, the same element of each falls in one cache set and its loads
  // wait on the stores to the others.
  constexpr int gap = short_block_gap;
  float* const a_re = line_scratch(4 * (static_cast<std::size_t>(N1) * N2 + gap));
  float* const a_im = a_re + N1 * N2 + gap;
  float* const b_re = a_im + N1 * N2 + gap;
  float* const b_im = b_re + N1 * N2 + gap;
  // Row k2 of block a holds x[k1 + N1*k2], k1 = 0..N1-1. In a block that
  // stays in a core's cache the rows are read, then transformed; in a larger
  // one (2^12 values) the first pass over k2 (rows j + q*u, u = 0..3) is made
  // as they are read, and the others group by group of N2/4 rows, each while
  // it stays in the cache (at 2^10 the first form measured faster, at 2^12
  // the second, in bench/fft_bench).
  if constexpr (N1 * N2 < 4096) {
    for (int at = 0; at < N1 * N2; at += 8) {
      const __m256 u = _mm256_loadu_ps(x + 2 * at), v = _mm256_loadu_ps(x + 2 * at + 8);
      const __m256 lo = _mm256_permute2f128_ps(u, v, 0x20), hi = _mm256_permute2f128_ps(u, v, 0x31);
      _mm256_store_ps(a_re + at, _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm256_store_ps(a_im + at, _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    fft_rows<v8sf, N1 / 8, Pos>(reinterpret_cast<v8sf*>(a_re), reinterpret_cast<v8sf*>(a_im), w2);
  } else {
    constexpr int q = N2 / 4;
    for (int j = 0; j < q; ++j) {
      const twiddles4 t = twiddles_of<Pos>(w2.re.data(), w2.im.data(), j, 1);
      for (int k1 = 0; k1 < N1; k1 += 8) {
        v8sf r[4], i[4];
        for (int u = 0; u < 4; ++u) {
          const float* from = x + 2 * ((j + u * q) * N1 + k1);
          const __m256 a = _mm256_loadu_ps(from), b = _mm256_loadu_ps(from + 8);
          const __m256 lo = _mm256_permute2f128_ps(a, b, 0x20), hi = _mm256_permute2f128_ps(a, b, 0x31);
          r[u] = static_cast<v8sf>(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
          i[u] = static_cast<v8sf>(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
        }
        if (j == 0)
          butterfly4<v8sf, Pos, true>(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3], t);
        else
          butterfly4<v8sf, Pos, false>(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3], t);
        for (int u = 0; u < 4; ++u) {
          _mm256_store_ps(a_re + (j + u * q) * N1 + k1, static_cast<__m256>(r[u]));
          _mm256_store_ps(a_im + (j + u * q) * N1 + k1, static_cast<__m256>(i[u]));
        }
      }
    }
    for (int g = 0; g < N2; g += N2 / 4)
      fft_rows<v8sf, N1 / 8, Pos>(reinterpret_cast<v8sf*>(a_re + g * N1), reinterpret_cast<v8sf*>(a_im + g * N1), w2,
                                  N2 / 4, 0, N2 / 4);
  }
  // Row k1 of block b, lane j2: row rev(j2) of block a at k1, times w_n^(k1*j2).
  const int* rev2 = w2.rev.data();
  const __m256 sign = _mm256_set1_ps(Pos ? -0.0f : 0.0f);
  for (int j2 = 0; j2 < N2; j2 += 8)
    for (int k1 = 0; k1 < N1; k1 += 8) {
      __m256 r[8], i[8];
      for (int t = 0; t < 8; ++t) {
        const int row = rev2[j2 + t];
        const __m256 vr = _mm256_load_ps(a_re + row * N1 + k1), vi = _mm256_load_ps(a_im + row * N1 + k1);
        const std::size_t fa = static_cast<std::size_t>(j2 + t) * N1 + k1;
        const __m256 cr = _mm256_loadu_ps(f.re.data() + fa);
        const __m256 ci = _mm256_xor_ps(_mm256_loadu_ps(f.im.data() + fa), sign);
        r[t] = _mm256_sub_ps(_mm256_mul_ps(vr, cr), _mm256_mul_ps(vi, ci));
        i[t] = _mm256_add_ps(_mm256_mul_ps(vr, ci), _mm256_mul_ps(vi, cr));
      }
      transpose8(r);
      transpose8(i);
      for (int t = 0; t < 8; ++t) {
        _mm256_store_ps(b_re + (k1 + t) * N2 + j2, r[t]);
        _mm256_store_ps(b_im + (k1 + t) * N2 + j2, i[t]);
      }
    }
  // Result j1 of lane j2 (row rev(j1) of block b) goes to position
  // j2 + N2*j1. In a block that stays in a core's cache the rows are
  // transformed, then written; in a larger one the first pass over k1 is
  // made, then group by group of N1/4 rows the others, the last of them
  // (groups of G neighbouring rows) as the rows are written (row r to
  // j1 = rev(r), the bit reversal its own inverse).
  const int* rev1 = w1.rev.data();
  const __m256 sc = _mm256_set1_ps(scale);
  if constexpr (N1 * N2 < 4096) {
    fft_rows<v8sf, N2 / 8, Pos>(reinterpret_cast<v8sf*>(b_re), reinterpret_cast<v8sf*>(b_im), w1);
    for (int j1 = 0; j1 < N1; ++j1) {
      const float* sr = b_re + rev1[j1] * N2;
      const float* si = b_im + rev1[j1] * N2;
      float* d = x + 2 * static_cast<std::ptrdiff_t>(j1) * N2;
      for (int j2 = 0; j2 < N2; j2 += 8) {
        const __m256 vr = _mm256_mul_ps(_mm256_load_ps(sr + j2), sc);
        const __m256 vi = _mm256_mul_ps(_mm256_load_ps(si + j2), sc);
        const __m256 lo = _mm256_unpacklo_ps(vr, vi), hi = _mm256_unpackhi_ps(vr, vi);
        _mm256_storeu_ps(d + 2 * j2, _mm256_permute2f128_ps(lo, hi, 0x20));
        _mm256_storeu_ps(d + 2 * j2 + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
      }
    }
    return;
  }
  constexpr int G = (log2_of(N1) % 2 == 0) ? 4 : 2;
  fft_rows<v8sf, N2 / 8, Pos>(reinterpret_cast<v8sf*>(b_re), reinterpret_cast<v8sf*>(b_im), w1, N1, N1 / 4, N1);
  for (int g = 0; g < N1; g += N1 / 4) {
    fft_rows<v8sf, N2 / 8, Pos>(reinterpret_cast<v8sf*>(b_re + g * N2), reinterpret_cast<v8sf*>(b_im + g * N2), w1,
                                N1 / 4, G, N1 / 4);
    for (int row = g; row < g + N1 / 4; row += G)
      for (int j2 = 0; j2 < N2; j2 += 8) {
        v8sf r[G], i[G];
        for (int u = 0; u < G; ++u) {
          r[u] = static_cast<v8sf>(_mm256_load_ps(b_re + (row + u) * N2 + j2));
          i[u] = static_cast<v8sf>(_mm256_load_ps(b_im + (row + u) * N2 + j2));
        }
        if constexpr (G == 4) {
          butterfly4<v8sf, Pos, true>(r[0], i[0], r[1], i[1], r[2], i[2], r[3], i[3], {});
        } else {
          const v8sf ar = r[0], ai = i[0], br = r[1], bi = i[1];
          r[0] = ar + br;
          i[0] = ai + bi;
          r[1] = ar - br;
          i[1] = ai - bi;
        }
        for (int u = 0; u < G; ++u) {
          const __m256 vr = _mm256_mul_ps(static_cast<__m256>(r[u]), sc);
          const __m256 vi = _mm256_mul_ps(static_cast<__m256>(i[u]), sc);
          const __m256 lo = _mm256_unpacklo_ps(vr, vi), hi = _mm256_unpackhi_ps(vr, vi);
          float* d = x + 2 * (static_cast<std::ptrdiff_t>(rev1[row + u]) * N2 + j2);
          _mm256_storeu_ps(d, _mm256_permute2f128_ps(lo, hi, 0x20));
          _mm256_storeu_ps(d + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
        }
      }
  }
}

// Whether the short form takes a line of 2^m values at this stride.
template <bool Pos>
bool short_line_transform(float* x, std::ptrdiff_t stride, int m, float scale) {
  if (stride != 1 || m < 9 || m > short_max_log2 || !have_avx()) return false;
  switch (m) {
    case 9: short_four_step<16, 32, Pos>(x, m, scale); break;
    case 10: short_four_step<32, 32, Pos>(x, m, scale); break;
    case 11: short_four_step<32, 64, Pos>(x, m, scale); break;
    case 12: short_four_step<64, 64, Pos>(x, m, scale); break;
    default: return false;
  }
  return true;
}
#else
template <bool Pos>
bool short_line_transform(float*, std::ptrdiff_t, int, float) { return false; }
#endif

template <bool Pos>
void line_transform(float* x, std::ptrdiff_t stride, int m, float scale) {
  const int n = 1 << m;
  if (m > direct_max_log2) {
    if (short_line_transform<Pos>(x, stride, m, scale)) return;
    // Blocks of 16 lines: two whole cache lines of each strided row (blocks
    // of 8 lines, though smaller, measured slower from 2^17 up).
    four_step<16, Pos>(x, stride, m, scale);
    return;
  }
  {
    const roots& w = roots_of(m);
    float* re = line_scratch(2 * static_cast<std::size_t>(n));
    float* im = re + n;
    gather<1>(lines{x, stride, 0}, n, re, im);
    transform_block<1, Pos>(re, im, w);
    scatter<1>(re, im, n, w.rev.data(), scale, lines{x, stride, 0});
  }
}

template <int B, bool Pos>
void four_step(float* x, std::ptrdiff_t stride, int m, float scale) {
  const int n = 1 << m;
  const int m1 = m / 2, m2 = m - m1;
  const int n1 = 1 << m1, n2 = 1 << m2;
  const step_factors& f = step_factors_of(m);
  const roots& w1 = roots_of(m1);
  const roots& w2 = roots_of(m2);
  float* const work = line_scratch(2 * static_cast<std::size_t>(n) + 2 * static_cast<std::size_t>(n2) * B);
  float* re = work + 2 * static_cast<std::size_t>(n);
  float* im = re + static_cast<std::size_t>(n2) * B;
  // Position k = k1 + n1*k2: transforms over k2, then the factor w_n^(k1*j2).
  for (int k1 = 0; k1 < n1; k1 += B) {
    gather<B>(lines{x + 2 * k1 * stride, n1 * stride, stride}, n2, re, im);
    transform_block<B, Pos>(re, im, w2);
    scatter_factors<B, Pos>(re, im, n2, w2.rev.data(), f.re.data() + k1, f.im.data() + k1, n1, work + 2 * k1);
  }
  // Transforms over k1 of each j2; result j1 goes to position j2 + n2*j1.
  for (int j2 = 0; j2 < n2; j2 += B) {
    gather<B>(lines{work + 2 * static_cast<std::ptrdiff_t>(j2) * n1, 1, n1}, n1, re, im);
    transform_block<B, Pos>(re, im, w1);
    scatter<B>(re, im, n1, w1.rev.data(), scale, lines{x + 2 * j2 * stride, n2 * stride, stride});
  }
}

// "INV", trailing blanks ignored, capitals only.
bool inverse_mode(std::string_view mode) { return trim_right(mode) == "INV"; }

}  // namespace

void init_err_fft_harm() { clear_error(fft_harm_error, fft_harm_error_message); }

void hfft(grid_view_c a, int option, int& ierr) {
  init_err_fft_harm();
  ierr = 0;
  const std::array<int, 3> n{a.n1, a.n2, a.n3};
  std::array<int, 3> m{};
  for (int d = 0; d < 3; ++d) {
    m[d] = power_of_two(n[d], hfft_min_log2, max_log2);
    if (m[d] < 0 && !mixed_length(n[d])) {
      ierr = 1;
      set_error(fft_harm_error, fft_harm_error_message, " hfft: extent ", n[d], " of dimension ", d + 1,
                " is not a product of 2, 3, 5 and 7 from 4 to 1048576");
      return;
    }
  }
  if (option < -1 || option > 1) {
    ierr = 2;
    set_error(fft_harm_error, fft_harm_error_message, " hfft: option ", option, " is not -1, 0 or 1");
    return;
  }
  if (option == 0) return;
  const std::size_t total = static_cast<std::size_t>(n[0]) * n[1] * n[2];
  const grid view{reinterpret_cast<float*>(a.p), {a.s1, a.s2, a.s3}};
  const bool contiguous = a.s1 == 1 && a.s2 == n[0] && a.s3 == static_cast<std::ptrdiff_t>(n[0]) * n[1];
  std::unique_ptr<float_block> copy;
  grid work = view;
  if (!contiguous) {
    copy = std::make_unique<float_block>(2 * total);
    work = grid{copy->p, {1, n[0], static_cast<std::ptrdiff_t>(n[0]) * n[1]}};
  }
  if (option == 1)
    grid_transform<true>(view, work, n, m, 1.0f);
  else
    grid_transform<false>(view, work, n, m, 1.0f / static_cast<float>(total));
}

void sfft(vec_view<complex_sp> a, std::string_view mode, int* ierr) {
  init_err_fft_harm();
  if (ierr) *ierr = 0;
  const int m = power_of_two(a.n, sfft_min_log2, max_log2);
  if (m < 0) {
    if (ierr) *ierr = 1;
    set_error(fft_harm_error, fft_harm_error_message, " sfft: length ", a.n,
              " is not a power of two from 2 to 1048576");
    return;
  }
  float* x = reinterpret_cast<float*>(a.p);
  if (inverse_mode(mode))
    line_transform<true>(x, a.stride, m, 1.0f / static_cast<float>(a.n));
  else
    line_transform<false>(x, a.stride, m, 1.0f);
}

void sfft(vec_view<complex_sp> a, std::string_view mode, int& ierr) { sfft(a, mode, &ierr); }

std::vector<complex_sp> f_fft(vec_view<const complex_sp> a, std::string_view mode) {
  init_err_fft_harm();
  if (power_of_two(a.n, sfft_min_log2, max_log2) < 0) {
    set_error(fft_harm_error, fft_harm_error_message, " f_fft: length ", a.n,
              " is not a power of two from 2 to 1048576");
    return {};
  }
  std::vector<complex_sp> r(static_cast<std::size_t>(a.n));
  for (int i = 1; i <= a.n; ++i) r[i - 1] = a(i);
  sfft(vec_view<complex_sp>(r), mode);
  return r;
}

namespace {

// Samples f (rotated by half the length, so that the middle sample comes
// first) and g at the abscissae x, and returns the inverse transform of the
// product of their forward transforms.
std::vector<complex_sp> convolve_samples(peak_function f, vec_view<const float> f_params, peak_function g,
                                         vec_view<const float> g_params, const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  const int nh = n / 2;
  std::vector<complex_sp> fs(n), gs(n);
  for (int i = 1; i <= n; ++i) {
    const float fv = f(x[i - 1], f_params);
    const float gv = g(x[i - 1], g_params);
    if (i <= nh)
      fs[nh + i - 1] = complex_sp(fv, 0.0f);
    else
      fs[i - nh - 1] = complex_sp(fv, 0.0f);
    gs[i - 1] = complex_sp(gv, 0.0f);
  }
  sfft(vec_view<complex_sp>(fs));
  sfft(vec_view<complex_sp>(gs));
  for (int i = 0; i < n; ++i) fs[i] *= gs[i];
  sfft(vec_view<complex_sp>(fs), "INV");
  return fs;
}

}  // namespace

std::vector<float> convol(peak_function f, vec_view<const float> f_params, peak_function g,
                          vec_view<const float> g_params, const sampling_interval& interval) {
  init_err_fft_harm();
  const int n = interval.point_count;
  if (power_of_two(n, sfft_min_log2, max_log2) < 0) {
    set_error(fft_harm_error, fft_harm_error_message, " convol: point count ", n,
              " is not a power of two from 2 to 1048576");
    return {};
  }
  const float h = (interval.last_x - interval.first_x) / static_cast<float>(n - 1);
  std::vector<float> x(n);
  for (int i = 1; i <= n; ++i) x[i - 1] = interval.first_x + h * static_cast<float>(i - 1);
  const std::vector<complex_sp> c = convolve_samples(f, f_params, g, g_params, x);
  std::vector<float> y(n);
  y[0] = c[0].real();
  for (int i = 1; i < n; ++i) y[i] = 0.5f * (c[i].real() + c[i - 1].real());
  float s = 0;
  for (float v : y) s += v;
  const float factor = 1.0f / (h * s);
  for (float& v : y) v *= factor;
  return y;
}

std::vector<float> convol_peaks(peak_function f, vec_view<const float> f_params, peak_function g,
                                vec_view<const float> g_params, float half_widths, int point_count) {
  init_err_fft_harm();
  if (point_count < 1 || f_params.n < 1) {
    set_error(fft_harm_error, fft_harm_error_message, " convol_peaks: point count ", point_count,
              " below 1 or no width in the first parameter array");
    return {};
  }
  int n = 2;
  while (n < point_count && n < (1 << max_log2)) n *= 2;
  const float first_x = -f_params(1) * half_widths;
  const float last_x = f_params(1) * half_widths;
  const float h = (last_x - first_x) / static_cast<float>(n - 1);
  std::vector<float> x(n);
  for (int i = 1; i <= n; ++i) x[i - 1] = first_x + h * static_cast<float>(i - 1);
  const std::vector<complex_sp> c = convolve_samples(f, f_params, g, g_params, x);
  std::vector<complex_sp> v(n);
  v[0] = c[0];
  for (int i = 1; i < n; ++i) v[i] = 0.5f * (c[i] + c[i - 1]);
  float s = 0;
  for (const complex_sp& e : v) s += e.real();
  const float factor = 1.0f / (h * s);
  for (complex_sp& e : v) e *= factor;

  std::vector<float> y(point_count);
  if (n == point_count) {
    for (int i = 0; i < n; ++i) y[i] = v[i].real();
    return y;
  }
  y[point_count - 1] = v[n - 1].real();
  const float step = point_count > 1 ? (last_x - first_x) / static_cast<float>(point_count - 1) : 0.0f;
  int i = 0;  // samples i and i+1 bracket the abscissa
  for (int j = 1; j < point_count; ++j) {
    const float xj = first_x + static_cast<float>(j - 1) * step;
    while (i + 2 < n && x[i + 1] <= xj) ++i;
    if (xj == x[i]) {
      y[j - 1] = v[i].real();
    } else {
      const float t = (xj - x[i]) / (x[i + 1] - x[i]);
      y[j - 1] = v[i].real() + t * (v[i + 1].real() - v[i].real());
    }
  }
  return y;
}
