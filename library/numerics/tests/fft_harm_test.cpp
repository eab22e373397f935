#include "numerics/fft_harm.h"

#include "base/parallel_runner.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace {

using cd = std::complex<double>;
using cvec = std::vector<complex_sp>;
constexpr double two_pi = 6.283185307179586476925;

cvec random_values(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  cvec v(n);
  for (auto& e : v) e = complex_sp(u(gen), u(gen));
  return v;
}

// Plain DFT in double precision: sum_k x(k) exp(sign 2 pi i j k/n), times scale.
std::vector<cd> naive_dft(const std::vector<cd>& x, int sign, double scale) {
  const std::size_t n = x.size();
  std::vector<cd> r(n);
  for (std::size_t j = 0; j < n; ++j) {
    cd s = 0;
    for (std::size_t k = 0; k < n; ++k) s += x[k] * std::polar(1.0, sign * two_pi * double((j * k) % n) / double(n));
    r[j] = s * scale;
  }
  return r;
}

// Separable 3-D DFT of contiguous data (first index fastest), double precision.
std::vector<cd> naive_dft3(const cvec& a, int n1, int n2, int n3, int sign, double scale) {
  std::vector<cd> x(a.begin(), a.end());
  const int n[3] = {n1, n2, n3};
  const std::size_t s[3] = {1, std::size_t(n1), std::size_t(n1) * n2};
  for (int ax = 0; ax < 3; ++ax) {
    const int o1 = ax == 0 ? 1 : 0, o2 = ax == 2 ? 1 : 2;
    for (int i = 0; i < n[o1]; ++i)
      for (int k = 0; k < n[o2]; ++k) {
        std::vector<cd> line(n[ax]);
        const std::size_t base = i * s[o1] + k * s[o2];
        for (int r = 0; r < n[ax]; ++r) line[r] = x[base + r * s[ax]];
        line = naive_dft(line, sign, 1.0);
        for (int r = 0; r < n[ax]; ++r) x[base + r * s[ax]] = line[r];
      }
  }
  for (auto& e : x) e *= scale;
  return x;
}

// Largest error relative to the largest magnitude of the reference.
template <class Ref>
double relative_error(const cvec& got, const Ref& ref) {
  double err = 0, big = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const cd r(ref[i].real(), ref[i].imag());
    err = std::max(err, std::abs(cd(got[i].real(), got[i].imag()) - r));
    big = std::max(big, std::abs(r));
  }
  return big > 0 ? err / big : err;
}

bool same_bits(const cvec& a, const cvec& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](complex_sp x, complex_sp y) {
           return std::memcmp(&x, &y, sizeof x) == 0;
         });
}

}  // namespace

// THREE-DIMENSIONAL TRANSFORM

TEST(hfft, matches_a_double_precision_dft_for_both_options) {
  struct shape { int n1, n2, n3; };
  for (const shape& s : {shape{8, 8, 8}, shape{16, 8, 32}, shape{8, 64, 8}, shape{32, 16, 8}, shape{128, 8, 16}}) {
    for (int option : {1, -1}) {
      SCOPED_TRACE(::testing::Message() << s.n1 << "x" << s.n2 << "x" << s.n3 << " option " << option);
      const std::size_t total = std::size_t(s.n1) * s.n2 * s.n3;
      cvec a = random_values(total, 7 + s.n1);
      const auto ref = naive_dft3(a, s.n1, s.n2, s.n3, option, option == 1 ? 1.0 : 1.0 / double(total));
      int ierr = -1;
      hfft(grid_view_c(a.data(), s.n1, s.n2, s.n3), option, ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(relative_error(a, ref), 2e-6);
    }
  }
}

TEST(hfft, delta_roundtrip_and_sign_convention) {
  cvec a(512, 0.0f);
  a[0] = 1.0f;
  int ierr = -1;
  hfft(grid_view_c(a.data(), 8, 8, 8), 1, ierr);
  ASSERT_EQ(ierr, 0);
  for (auto v : a) EXPECT_EQ(v, complex_sp(1.0f, 0.0f));
  std::fill(a.begin(), a.end(), 0.0f);
  a[0] = 1.0f;
  hfft(grid_view_c(a.data(), 8, 8, 8), -1, ierr);
  for (auto v : a) EXPECT_EQ(v, complex_sp(1.0f / 512, 0.0f));

  // option 1 then -1 gives the start back.
  const cvec start = random_values(16 * 32 * 8, 3);
  a = start;
  hfft(grid_view_c(a.data(), 16, 32, 8), 1, ierr);
  hfft(grid_view_c(a.data(), 16, 32, 8), -1, ierr);
  EXPECT_LT(relative_error(a, start), 1e-6);

  // The positive exponent: exp(+2 pi i k1/N1) transforms into N at j = (N1-1, 0, 0).
  const int n1 = 16, n2 = 8, n3 = 8;
  a.assign(n1 * n2 * n3, 0.0f);
  for (int k3 = 0; k3 < n3; ++k3)
    for (int k2 = 0; k2 < n2; ++k2)
      for (int k1 = 0; k1 < n1; ++k1)
        a[k1 + n1 * (k2 + n2 * k3)] = std::polar(1.0, two_pi * k1 / n1);
  hfft(grid_view_c(a.data(), n1, n2, n3), 1, ierr);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const float want = i == std::size_t(n1 - 1) ? float(n1 * n2 * n3) : 0.0f;
    EXPECT_NEAR(std::abs(a[i] - complex_sp(want, 0.0f)), 0.0f, 2e-3f) << i;
  }
}

TEST(hfft, rejected_extents_and_options_leave_the_grid_unchanged) {
  struct bad { int n1, n2, n3, option, ierr; };
  const bad cases[] = {
      {2, 8, 8, 1, 1},     // below 4
      {8, 22, 8, -1, 1},   // a factor 11
      {8, 8, 13, 1, 1},    // prime
      {8, 8, 0, 1, 1},     // empty
      {8, 8, 8, 2, 2},     // would skip its tables
      {8, 8, 8, -3, 2},
  };
  for (const bad& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n1 << "x" << c.n2 << "x" << c.n3 << " option " << c.option);
    const cvec start = random_values(std::size_t(std::max(c.n1, 1)) * std::max(c.n2, 1) * std::max(c.n3, 1), 5);
    cvec a = start;
    int ierr = 0;
    hfft(grid_view_c(a.data(), c.n1, c.n2, c.n3), c.option, ierr);
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_TRUE(fft_harm_error);
    EXPECT_TRUE(same_bits(a, start));
  }
  // option 0 on valid extents: nothing happens, no error.
  const cvec start = random_values(8 * 16 * 8, 6);
  cvec a = start;
  int ierr = -1;
  hfft(grid_view_c(a.data(), 8, 16, 8), 0, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FALSE(fft_harm_error);
  EXPECT_TRUE(same_bits(a, start));
}

TEST(hfft, strided_sections_transform_like_contiguous_grids) {
  // A 16x8x8 section of a 20x9x11 array, and the same grid stored with its
  // first index slowest; both must give the contiguous result bit for bit and
  // leave every element outside the section alone.
  const int n1 = 16, n2 = 8, n3 = 8, e1 = 20, e2 = 9, e3 = 11;
  const cvec dense = random_values(n1 * n2 * n3, 11);
  for (int option : {1, -1}) {
    SCOPED_TRACE(option);
    cvec want = dense;
    int ierr = -1;
    hfft(grid_view_c(want.data(), n1, n2, n3), option, ierr);

    cvec big = random_values(e1 * e2 * e3, 12);
    const std::size_t off = 2 + e1 * (1 + e2 * 3);
    grid_view_c sec(big.data() + off, n1, n2, n3, 1, e1, std::ptrdiff_t(e1) * e2);
    for (int k = 1; k <= n3; ++k)
      for (int j = 1; j <= n2; ++j)
        for (int i = 1; i <= n1; ++i) sec(i, j, k) = dense[(i - 1) + n1 * ((j - 1) + n2 * (k - 1))];
    cvec inside = big;
    hfft(sec, option, ierr);
    ASSERT_EQ(ierr, 0);
    cvec got(n1 * n2 * n3);
    for (int k = 1; k <= n3; ++k)
      for (int j = 1; j <= n2; ++j)
        for (int i = 1; i <= n1; ++i) {
          got[(i - 1) + n1 * ((j - 1) + n2 * (k - 1))] = sec(i, j, k);
          sec(i, j, k) = inside[&sec(i, j, k) - big.data()];
        }
    EXPECT_TRUE(same_bits(got, want));
    EXPECT_TRUE(same_bits(big, inside));  // outside the section: untouched

    cvec t(n1 * n2 * n3);
    grid_view_c tv(t.data(), n1, n2, n3, std::ptrdiff_t(n2) * n3, n3, 1);
    for (int k = 1; k <= n3; ++k)
      for (int j = 1; j <= n2; ++j)
        for (int i = 1; i <= n1; ++i) tv(i, j, k) = dense[(i - 1) + n1 * ((j - 1) + n2 * (k - 1))];
    hfft(tv, option, ierr);
    for (int k = 1; k <= n3; ++k)
      for (int j = 1; j <= n2; ++j)
        for (int i = 1; i <= n1; ++i) got[(i - 1) + n1 * ((j - 1) + n2 * (k - 1))] = tv(i, j, k);
    EXPECT_TRUE(same_bits(got, want));
  }
}

// The lines of each pass are spread over the runner's threads: the grid must
// come out bit for bit the same on any number of them, contiguous or strided,
// for shapes where the blocks of lines divide unevenly among the threads.
TEST(hfft, results_are_bit_identical_on_any_number_of_threads) {
  struct shape { int n1, n2, n3; };
  for (const shape& s : {shape{32, 16, 64}, shape{128, 8, 8}, shape{8, 128, 32}, shape{16, 8, 1024}, shape{1024, 128, 8},
                         shape{60, 36, 20}, shape{21, 100, 12}, shape{324, 6, 10}}) {
    const std::size_t total = std::size_t(s.n1) * s.n2 * s.n3;
    const cvec start = random_values(total, 21);
    for (int option : {1, -1}) {
      SCOPED_TRACE(testing::Message() << s.n1 << "x" << s.n2 << "x" << s.n3 << " option " << option);
      set_runner_threads(1);
      cvec one = start;
      int ierr = -1;
      hfft(grid_view_c(one.data(), s.n1, s.n2, s.n3), option, ierr);
      ASSERT_EQ(ierr, 0);
      // The same grid as a section of a larger array (one work copy).
      const int e1 = s.n1 + 3;
      cvec big_one(std::size_t(e1) * s.n2 * s.n3);
      for (std::size_t i = 0; i < total; ++i)
        big_one[(i % s.n1) + e1 * (i / s.n1)] = start[i];
      const cvec big_start = big_one;
      hfft(grid_view_c(big_one.data(), s.n1, s.n2, s.n3, 1, e1, std::ptrdiff_t(e1) * s.n2), option, ierr);
      for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        set_runner_threads(threads);
        cvec many = start;
        hfft(grid_view_c(many.data(), s.n1, s.n2, s.n3), option, ierr);
        EXPECT_TRUE(same_bits(many, one));
        cvec big_many = big_start;
        hfft(grid_view_c(big_many.data(), s.n1, s.n2, s.n3, 1, e1, std::ptrdiff_t(e1) * s.n2), option, ierr);
        EXPECT_TRUE(same_bits(big_many, big_one));
      }
    }
  }
  set_runner_threads(0);
}

TEST(hfft, agrees_with_fftw_on_larger_and_flat_grids) {
  struct shape { int n1, n2, n3; };
  for (const shape& s : {shape{64, 64, 64}, shape{256, 8, 16}, shape{8, 16, 512}, shape{2048, 8, 8}, shape{8, 8, 8192},
                         shape{1024, 128, 8}}) {  // the last: planes too large to be kept in cache
    for (int option : {1, -1}) {
      SCOPED_TRACE(::testing::Message() << s.n1 << "x" << s.n2 << "x" << s.n3 << " option " << option);
      const std::size_t total = std::size_t(s.n1) * s.n2 * s.n3;
      cvec a = random_values(total, 21);
      cvec ref(total);
      // FFTW counts its last index fastest; its BACKWARD sign is exp(+...).
      fftwf_plan p = fftwf_plan_dft_3d(s.n3, s.n2, s.n1, reinterpret_cast<fftwf_complex*>(a.data()),
                                       reinterpret_cast<fftwf_complex*>(ref.data()),
                                       option == 1 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
      fftwf_execute(p);
      fftwf_destroy_plan(p);
      if (option == -1)
        for (auto& e : ref) e /= float(total);
      int ierr = -1;
      hfft(grid_view_c(a.data(), s.n1, s.n2, s.n3), option, ierr);
      ASSERT_EQ(ierr, 0);
      EXPECT_LT(relative_error(a, ref), 2e-6);
    }
  }
}

// The grid lengths of the direct-methods maps (4 p q, p and q up to 9) along
// each dimension in turn, beside small mixed extents that leave the blocks of
// lines partly filled, against FFTW and a double-precision DFT.
TEST(hfft, mixed_lengths_agree_with_fftw_along_every_dimension) {
  const int lengths[] = {4,   8,   12,  16,  24,  32,  36,  40,  48,  60,  64,  72,  80,  84,  96,  100,
                         112, 120, 128, 140, 144, 160, 168, 180, 192, 196, 216, 224, 252, 256, 288, 324};
  ASSERT_EQ(std::size(lengths), 32u);
  for (int n : lengths) {
    struct shape { int n1, n2, n3; };
    for (const shape& s : {shape{n, 12, 5}, shape{6, n, 9}, shape{20, 7, n}}) {
      for (int option : {1, -1}) {
        SCOPED_TRACE(::testing::Message() << s.n1 << "x" << s.n2 << "x" << s.n3 << " option " << option);
        const std::size_t total = std::size_t(s.n1) * s.n2 * s.n3;
        cvec a = random_values(total, 31 + n);
        cvec ref(total);
        fftwf_plan p = fftwf_plan_dft_3d(s.n3, s.n2, s.n1, reinterpret_cast<fftwf_complex*>(a.data()),
                                         reinterpret_cast<fftwf_complex*>(ref.data()),
                                         option == 1 ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
        fftwf_execute(p);
        fftwf_destroy_plan(p);
        if (option == -1)
          for (auto& e : ref) e /= float(total);
        int ierr = -1;
        hfft(grid_view_c(a.data(), s.n1, s.n2, s.n3), option, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_FALSE(fft_harm_error);
        EXPECT_LT(relative_error(a, ref), 3e-6);
      }
    }
  }
  // Every radix and a prime extent of each, against the double DFT.
  struct shape { int n1, n2, n3; };
  for (const shape& s : {shape{7, 5, 6}, shape{49, 4, 25}, shape{27, 14, 6}, shape{4, 4, 4}}) {
    for (int option : {1, -1}) {
      SCOPED_TRACE(::testing::Message() << s.n1 << "x" << s.n2 << "x" << s.n3 << " option " << option);
      const std::size_t total = std::size_t(s.n1) * s.n2 * s.n3;
      cvec a = random_values(total, 41 + s.n1);
      const auto ref = naive_dft3(a, s.n1, s.n2, s.n3, option, option == 1 ? 1.0 : 1.0 / double(total));
      int ierr = -1;
      hfft(grid_view_c(a.data(), s.n1, s.n2, s.n3), option, ierr);
      ASSERT_EQ(ierr, 0);
      EXPECT_LT(relative_error(a, ref), 2e-6);
    }
  }
  // A mixed grid as a strided section: the same bits as contiguous.
  const int n1 = 12, n2 = 20, n3 = 9, e1 = 15;
  const cvec dense = random_values(n1 * n2 * n3, 9);
  cvec want = dense;
  int ierr = -1;
  hfft(grid_view_c(want.data(), n1, n2, n3), -1, ierr);
  cvec big(std::size_t(e1) * n2 * n3, complex_sp(5.0f, 5.0f));
  for (int i = 0; i < n1 * n2 * n3; ++i) big[(i % n1) + e1 * (i / n1)] = dense[i];
  hfft(grid_view_c(big.data(), n1, n2, n3, 1, e1, std::ptrdiff_t(e1) * n2), -1, ierr);
  cvec got(n1 * n2 * n3);
  for (int i = 0; i < n1 * n2 * n3; ++i) got[i] = big[(i % n1) + e1 * (i / n1)];
  EXPECT_TRUE(same_bits(got, want));
  for (std::size_t i = 0; i < big.size(); ++i)
    if (int(i % e1) >= n1) {
      EXPECT_EQ(big[i], complex_sp(5.0f, 5.0f));
    }
}

// ONE-DIMENSIONAL TRANSFORMS

TEST(sfft, matches_a_double_precision_dft_at_every_length_to_4096) {
  for (int m = 1; m <= 12; ++m) {
    const int n = 1 << m;
    for (bool inv : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << (inv ? " INV" : ""));
      cvec a = random_values(n, m);
      const auto ref = naive_dft(std::vector<cd>(a.begin(), a.end()), inv ? 1 : -1, inv ? 1.0 / n : 1.0);
      int ierr = -1;
      sfft(vec_view<complex_sp>(a), inv ? "INV" : "", ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_LT(relative_error(a, ref), 2e-6);
    }
  }
}

TEST(sfft, agrees_with_fftw_on_profile_lengths) {
  for (int m : {13, 14, 16, 17, 20}) {
    const int n = 1 << m;
    SCOPED_TRACE(n);
    cvec a = random_values(n, m);
    cvec ref(n);
    fftwf_plan p = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(a.data()),
                                     reinterpret_cast<fftwf_complex*>(ref.data()), FFTW_FORWARD, FFTW_ESTIMATE);
    fftwf_execute(p);
    fftwf_destroy_plan(p);
    sfft(vec_view<complex_sp>(a));
    EXPECT_LT(relative_error(a, ref), 3e-6);
  }
}

TEST(sfft, modes_signs_and_strided_views) {
  // Only "INV" with trailing blanks selects the inverse.
  struct mode_case { const char* mode; bool inverse; };
  const mode_case modes[] = {{"INV", true}, {"INV  ", true}, {"inv", false}, {" INV", false}, {"", false}, {"FWD", false}};
  const cvec start = random_values(512, 2);
  cvec fwd = start, inv = start;
  sfft(vec_view<complex_sp>(fwd));
  sfft(vec_view<complex_sp>(inv), "INV");
  for (const mode_case& c : modes) {
    SCOPED_TRACE(c.mode);
    cvec a = start;
    sfft(vec_view<complex_sp>(a), c.mode);
    EXPECT_TRUE(same_bits(a, c.inverse ? inv : fwd));
  }
  // Forward has the negative exponent: exp(+2 pi i k/n) puts n at j = 1.
  const int n = 64;
  cvec e(n);
  for (int k = 0; k < n; ++k) e[k] = std::polar(1.0, two_pi * k / n);
  sfft(vec_view<complex_sp>(e));
  for (int j = 0; j < n; ++j) EXPECT_NEAR(std::abs(e[j] - complex_sp(j == 1 ? n : 0, 0)), 0, 1e-4) << j;
  // Length 2: (a0 + a1, a0 - a1).
  cvec two{complex_sp(3, 1), complex_sp(1, -2)};
  sfft(vec_view<complex_sp>(two));
  EXPECT_EQ(two[0], complex_sp(4, -1));
  EXPECT_EQ(two[1], complex_sp(2, 3));
  // Every third element of a longer array, small and four-step lengths alike:
  // a strided line takes the general four-step form, a contiguous one of 512
  // to 4096 values the short form, and both give the same bits.
  for (int len : {128, 512, 1024, 2048, 4096, 8192})
    for (const char* mode : {"INV", ""}) {
      SCOPED_TRACE(::testing::Message() << len << " " << mode);
      const cvec dense = random_values(len, 9);
      cvec want = dense;
      sfft(vec_view<complex_sp>(want), mode);
      cvec big = random_values(3 * len, 10);
      for (int i = 0; i < len; ++i) big[3 * i + 1] = dense[i];
      cvec before = big;
      sfft(vec_view<complex_sp>(big.data() + 1, len, 3), mode);
      for (int i = 0; i < 3 * len; ++i) {
        if (i % 3 == 1)
          EXPECT_EQ(std::memcmp(&big[i], &want[i / 3], sizeof(complex_sp)), 0) << i;
        else
          EXPECT_EQ(std::memcmp(&big[i], &before[i], sizeof(complex_sp)), 0) << i;
      }
    }
}

TEST(sfft, rejected_lengths_leave_the_array_unchanged) {
  for (int n : {0, 1, 6, 12, 3 << 10, (1 << 20) * 2}) {
    SCOPED_TRACE(n);
    const cvec start = random_values(std::max(n, 1), 4);
    cvec a = start;
    int ierr = 0;
    sfft(vec_view<complex_sp>(a.data(), n), "", ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(same_bits(a, start));
    // Without the error argument the flag tells.
    sfft(vec_view<complex_sp>(a.data(), n), "INV");
    EXPECT_TRUE(fft_harm_error);
    EXPECT_TRUE(same_bits(a, start));
    EXPECT_TRUE(f_fft(vec_view<const complex_sp>(a.data(), n)).empty());
    EXPECT_TRUE(fft_harm_error);
  }
}

TEST(f_fft, returns_the_transform_and_keeps_its_argument) {
  const cvec start = random_values(1024, 8);
  const cvec a = start;
  cvec want = start;
  sfft(vec_view<complex_sp>(want), "INV");
  const cvec got = f_fft(vec_view<const complex_sp>(a), "INV");
  EXPECT_TRUE(same_bits(got, want));
  EXPECT_TRUE(same_bits(a, start));
  EXPECT_FALSE(fft_harm_error);
}

// CONVOLUTION

namespace {
// Unit-area Gaussian of standard deviation p(1) centred at p(2) (0 when absent).
float gauss(float x, vec_view<const float> p) {
  const double s = p(1), c = p.n > 1 ? p(2) : 0.0;
  return float(std::exp(-0.5 * (x - c) * (x - c) / (s * s)) / (s * std::sqrt(two_pi)));
}
}  // namespace

TEST(convol, two_gaussians_give_a_symmetric_unit_area_peak) {
  const std::vector<float> pf{0.3f}, pg{0.4f};
  const sampling_interval iv{64, -3.0f, 3.0f};
  const std::vector<float> y = convol(gauss, pf, gauss, pg, iv);
  ASSERT_EQ(y.size(), 64u);
  const double h = 6.0 / 63;
  double s = 0;
  for (float v : y) s += v;
  EXPECT_NEAR(h * s, 1.0, 1e-5);
  // Symmetric about the middle: the two middle values are equal and largest.
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(y[i], y[63 - i], 1e-5) << i;
  EXPECT_NEAR(y[31], y[32], 1e-6);
  EXPECT_GE(y[31], *std::max_element(y.begin(), y.end()));
  // Close to the Gaussian of variance 0.3^2 + 0.4^2 = 0.5^2 (the half-sample
  // origin of f and the neighbour average cancel).
  for (int i = 1; i <= 64; ++i) {
    const double x = -3.0 + h * (i - 1);
    const double g = std::exp(-0.5 * x * x / 0.25) / (0.5 * std::sqrt(two_pi));
    EXPECT_NEAR(y[i - 1], g, 0.005) << i;
  }
  // A point count that is not a power of two is refused.
  EXPECT_TRUE(convol(gauss, pf, gauss, pg, sampling_interval{100, -3.0f, 3.0f}).empty());
  EXPECT_TRUE(fft_harm_error);
  EXPECT_TRUE(convol(gauss, pf, gauss, pg, sampling_interval{1, -3.0f, 3.0f}).empty());
}

TEST(convol_peaks, computes_on_the_next_power_of_two_and_resamples) {
  const std::vector<float> pf{0.2f}, pg{0.1f, 0.05f};
  const std::vector<float> y256 = convol_peaks(gauss, pf, gauss, pg, 4.0f, 256);
  ASSERT_EQ(y256.size(), 256u);
  const float first = -0.8f, last = 0.8f, h = (last - first) / 255;
  double s = 0;
  for (float v : y256) s += v;
  EXPECT_NEAR(h * s, 1.0, 1e-5);

  // 200 points are interpolated from the same 256.
  const std::vector<float> y200 = convol_peaks(gauss, pf, gauss, pg, 4.0f, 200);
  ASSERT_EQ(y200.size(), 200u);
  EXPECT_EQ(y200[199], y256[255]);
  for (int j = 1; j < 200; ++j) {
    const float xj = first + float(j - 1) * ((last - first) / 199);
    int i = 0;
    while (i + 2 < 256 && first + h * float(i + 1) <= xj) ++i;
    const float xi = first + h * float(i), xi1 = first + h * float(i + 1);
    const float want = y256[i] + (xj - xi) / (xi1 - xi) * (y256[i + 1] - y256[i]);
    EXPECT_NEAR(y200[j - 1], want, 1e-4f * *std::max_element(y256.begin(), y256.end())) << j;
  }

  // One point: the second of the two values computed on n = 2.
  const std::vector<float> y2 = convol_peaks(gauss, pf, gauss, pg, 4.0f, 2);
  const std::vector<float> y1 = convol_peaks(gauss, pf, gauss, pg, 4.0f, 1);
  ASSERT_EQ(y1.size(), 1u);
  EXPECT_EQ(y1[0], y2[1]);

  // No points, or no width, is refused.
  EXPECT_TRUE(convol_peaks(gauss, pf, gauss, pg, 4.0f, 0).empty());
  EXPECT_TRUE(fft_harm_error);
  EXPECT_TRUE(convol_peaks(gauss, std::vector<float>{}, gauss, pg, 4.0f, 16).empty());
}
