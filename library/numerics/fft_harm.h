// fft_harm: fast Fourier transforms of complex single-precision arrays (3-D on
// extents with the prime factors 2, 3, 5 and 7; 1-D on powers of two) and the numerical convolution of two peak functions.
//
// Sign conventions differ between the two families, on purpose:
//   hfft option  1: A(j) = sum_k a(k) exp(+2 pi i j.k/N), unscaled
//   hfft option -1: A(j) = (1/N) sum_k a(k) exp(-2 pi i j.k/N)
//   sfft forward  : A(j) = sum_k a(k) exp(-2 pi i j k/n), unscaled
//   sfft "INV"    : A(j) = (1/n) sum_k a(k) exp(+2 pi i j k/n)
// Positions k, j count from 0 in these formulas; the views index from 1.
// hfft spreads its passes over the threads of base/parallel_runner.h (see
// TALVANOR_THREADS in the README); its result is bit for bit the same on any
// number of threads. sfft, f_fft and the convolutions run on the calling thread.
#pragma once
#include <complex>
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error_state.h"  // set_error: the module's failure report
#include "base/fixed_text.h"   // text<N>: the error message
#include "base/views.h"        // vec_view: 1-D strided arrays

// ERROR STATE
// Raised by the procedures that have no error argument of their own (sfft
// without ierr, f_fft, convol, convol_peaks) and, with the code, by hfft and
// sfft; every public procedure clears it on entry.
inline thread_local bool fft_harm_error = false;
inline thread_local text<150> fft_harm_error_message;
void init_err_fft_harm();  // clears both

// COMPLEX ARRAYS
using complex_sp = std::complex<float>;

// A three-dimensional view of complex values with an extent and an element
// stride per dimension (column-major by default: first index fastest), so that
// sections of larger grids pass without copying. Indexes from 1.
struct grid_view_c {
  complex_sp* p = nullptr;
  int n1 = 0, n2 = 0, n3 = 0;
  std::ptrdiff_t s1 = 1, s2 = 0, s3 = 0;

  constexpr grid_view_c() = default;
  // Contiguous storage, first index fastest.
  constexpr grid_view_c(complex_sp* data, int e1, int e2, int e3)
      : p(data), n1(e1), n2(e2), n3(e3), s1(1), s2(e1), s3(static_cast<std::ptrdiff_t>(e1) * e2) {}
  constexpr grid_view_c(complex_sp* data, int e1, int e2, int e3, std::ptrdiff_t t1, std::ptrdiff_t t2,
                        std::ptrdiff_t t3)
      : p(data), n1(e1), n2(e2), n3(e3), s1(t1), s2(t2), s3(t3) {}
  constexpr complex_sp& operator()(int i, int j, int k) const {
    return p[(i - 1) * s1 + (j - 1) * s2 + (k - 1) * s3];
  }
};

// TRANSFORMS
// Transforms a in place (conventions above; option 0 transforms nothing).
// ierr = 0 on success; 1 when an extent is not a product of the primes 2, 3,
// 5 and 7 from 4 to 2^20 (powers of two from 8 take the radix-4 engine); 2 when
// |option| >= 2. On failure a is unchanged.
void hfft(grid_view_c a, int option, int& ierr);

// Transforms a in place: forward, or inverse when mode is "INV" (capitals,
// trailing blanks ignored). A length that is not 2^m with 1 <= m <= 20 leaves a
// unchanged, sets ierr = 1 when given, and raises fft_harm_error.
void sfft(vec_view<complex_sp> a, std::string_view mode = {}, int* ierr = nullptr);
void sfft(vec_view<complex_sp> a, std::string_view mode, int& ierr);

// The transform of a as a new array (same conventions as sfft); a is unchanged.
// A length that is not a power of two from 2 to 2^20 gives an empty array and
// raises fft_harm_error.
std::vector<complex_sp> f_fft(vec_view<const complex_sp> a, std::string_view mode = {});

// CONVOLUTION OF PEAK FUNCTIONS
// A peak function of one abscissa and its own parameter array.
using peak_function = float (*)(float x, vec_view<const float> params);

struct sampling_interval {
  int point_count = 0;  // number of samples, a power of two from 2 to 2^20
  float first_x = 0;
  float last_x = 0;
};

// f convolved with g, sampled on the interval (f's sample at the middle of the
// interval taken as its origin), averaged over neighbouring samples and
// normalised to unit area: h * sum(y) = 1. A point_count that is not a power of
// two from 2 to 2^20 gives an empty array and raises fft_harm_error.
std::vector<float> convol(peak_function f, vec_view<const float> f_params, peak_function g,
                          vec_view<const float> g_params, const sampling_interval& interval);

// f convolved with g on +-half_widths * f_params(1) about zero, computed on the
// next power of two (2 to 2^20) of points and resampled linearly onto
// point_count points, normalised to unit area. point_count < 1 or an empty
// f_params gives an empty array and raises fft_harm_error.
std::vector<float> convol_peaks(peak_function f, vec_view<const float> f_params, peak_function g,
                                vec_view<const float> g_params, float half_widths, int point_count);
