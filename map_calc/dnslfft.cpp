// dnslfft: coefficients, spreading over the symmetry images and the FFT.
#include "map_calc/dnslfft.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <complex>
#include <memory>
#include <new>
#include <vector>

#include "base/memory_guard.h"
#include "base/parallel_runner.h"
#include "maps/maps_calculations.h"
#include "map_calc/dnslparametros.h"
#include "numerics/fft_harm.h"
#include "text/io_messages.h"

namespace dnslfft {

using namespace dnslparametros;

const char* synthesis_name(int kind) {
  switch (kind) {
    case 1: return "Fourier Fo";
    case 2: return "Fourier Fc";
    case 3: return "Differ. (Fo-Fc)";
    case 4: return "Patterson (Fo)";
    case 5: return "Patterson (Fc)";
    default: return "Fourier (A,B)";
  }
}

void init_load_fft() {
  constexpr float deg = static_cast<float>(M_PI / 180.0);
  for (map_reflection& r : reflections) {
    const float c = std::cos(r.phase * deg), s = std::sin(r.phase * deg);
    switch (fou_type) {
      case 1: r.aa = r.fo * c; r.bb = r.fo * s; break;
      case 2: r.aa = r.fc * c; r.bb = r.fc * s; break;
      case 3: r.aa = (r.fo - r.fc) * c; r.bb = (r.fo - r.fc) * s; break;
      case 4: r.aa = r.fo * r.fo; r.bb = 0; break;
      case 5: r.aa = r.fc * r.fc; r.bb = 0; break;
      default: r.aa = r.a; r.bb = r.b; break;
    }
  }
}

int lmod(int i, int n) {
  const int m = i % n;
  return m < 0 ? m + n : m;
}

namespace {

// One image of a reflection: its place on the grid and its value.
struct image {
  std::size_t index;
  std::complex<float> value;
};

// exp(-2 pi i x), the argument reduced into [0, 1) first (in double, so that
// large indices keep their phase); multiples of 1/24, which every translation
// of a space group gives, come from a table.
std::complex<float> phase_factor(double x) {
  static const std::array<std::complex<float>, 24> table = [] {
    std::array<std::complex<float>, 24> t{};
    for (int k = 0; k < 24; ++k) {
      const double a = -2.0 * M_PI * k / 24.0;
      t[static_cast<std::size_t>(k)] = std::complex<float>(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    }
    return t;
  }();
  x -= std::floor(x);
  const double k = x * 24.0;
  const double kr = std::round(k);
  if (std::abs(k - kr) < 1e-9) return table[static_cast<std::size_t>(static_cast<int>(kr) % 24)];
  const double a = -2.0 * M_PI * x;
  return std::complex<float>(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
}

// Stores the images of one reflection: an index reached more than once takes
// the mean of the values that reach it.
void store_images(std::vector<image>& images, std::vector<complex_sp>& w) {
  const std::size_t n = images.size();
  if (n <= 32) {
    // Few images: group them by a direct comparison.
    for (std::size_t i = 0; i < n; ++i) {
      if (images[i].index == SIZE_MAX) continue;
      std::complex<float> sum = images[i].value;
      int count = 1;
      for (std::size_t j = i + 1; j < n; ++j)
        if (images[j].index == images[i].index) {
          sum += images[j].value;
          images[j].index = SIZE_MAX;
          ++count;
        }
      w[images[i].index] = count == 1 ? sum : sum / static_cast<float>(count);
    }
    return;
  }
  std::sort(images.begin(), images.end(), [](const image& a, const image& b) { return a.index < b.index; });
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    std::complex<float> sum(0, 0);
    while (j < n && images[j].index == images[i].index) sum += images[j++].value;
    w[images[i].index] = sum / static_cast<float>(j - i);
    i = j;
  }
}

}  // namespace

void do_fft() {
  err_dnsl = false;
  const int nx = ngrid[0], ny = ngrid[1], nz = ngrid[2];
  xlim = ylim = zlim = {0, 1};
  step = {1.0f / static_cast<float>(nx), 1.0f / static_cast<float>(ny), 1.0f / static_cast<float>(nz)};
  n_used = 0;
  init_load_fft();

  const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
  rho.clear();
  // More points than an index of the transform can address are refused as
  // memory that cannot be had.
  constexpr std::size_t max_points = std::size_t{1} << 31;
  const std::string grid = std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz) + " points";
  // In the listing and on the console: a run that cannot have its map says so where it was started.
  auto no_memory = [&](const char* array, double bytes) {
    const std::string m =
        std::string(array) + " (" + grid + "): " + memory_size_text(bytes) + " cannot be allocated";
    error_message(m, lun_out);
    error_message(m);
    err_dnsl = true;
  };
  try {
    if (n > max_points) throw std::bad_alloc();
    rho.assign(n, 0.0f);
  } catch (const std::bad_alloc&) {
    rho.clear();
    no_memory("Allocating memory for RHO array", static_cast<double>(n) * sizeof(float));
    return;
  }
  // The coefficients of one half of reciprocal space, l = 0 .. nz/2 (the
  // other half are their Friedel mates), and the work array of the transform.
  const int nl = nz / 2 + 1;
  const int half = nx / 2;
  const std::size_t row_len = static_cast<std::size_t>(nx);
  std::vector<complex_sp> w;
  std::unique_ptr<float[]> z_store;  // every value is written before it is read
  try {
    w.assign(row_len * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nl), complex_sp(0, 0));
    z_store.reset(new float[n]);
  } catch (const std::bad_alloc&) {
    rho.clear();
    no_memory("Allocating memory for Re[RHO]",
              static_cast<double>(row_len * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nl)) *
                      sizeof(complex_sp) + static_cast<double>(n) * sizeof(float));
    return;
  }

  // std::complex<float> is laid out as two floats.
  complex_sp* const z = reinterpret_cast<complex_sp*>(z_store.get());

  const float volume = cell.direct_volume;
  const bool patterson = fou_type == 4 || fou_type == 5;
  const int nops = std::max(1, spg.multiplicity);
  std::vector<image> images;
  images.reserve(2 * static_cast<std::size_t>(nops));
  // Indices are stored in one half (l > 0, or l = 0 and k > 0, or l = k = 0
  // and h >= 0), an image in the other half as its Friedel mate's conjugate.
  // The grid holds every image (2 |h'| < n), so an index folds by one addition.
  auto fold = [](int v, int n) { return v >= 0 ? (v < n ? v : lmod(v, n)) : (v >= -n ? v + n : lmod(v, n)); };
  auto place = [&](int h, int k, int l) {
    return static_cast<std::size_t>(fold(h, nx)) +
           row_len * (static_cast<std::size_t>(fold(k, ny)) + static_cast<std::size_t>(ny) * static_cast<std::size_t>(l));
  };

  for (const map_reflection& r : reflections) {
    if (r.s < smin || r.s > smax || r.fo < r.sigma * sig_cut) continue;
    ++n_used;
    const std::complex<float> c(r.aa / volume, r.bb / volume);
    images.clear();
    for (int op = 0; op < nops; ++op) {
      int hp[3];
      std::complex<float> cp = c;
      if (spg.multiplicity == 0) {
        hp[0] = r.h[0]; hp[1] = r.h[1]; hp[2] = r.h[2];
      } else {
        const sym_oper& so = spg.ops[static_cast<std::size_t>(op)];
        for (int j = 0; j < 3; ++j)
          hp[j] = r.h[0] * so.rotation(1, j + 1) + r.h[1] * so.rotation(2, j + 1) + r.h[2] * so.rotation(3, j + 1);
        if (!patterson) {
          const double ht = r.h[0] * static_cast<double>(so.translation[0]) +
                            r.h[1] * static_cast<double>(so.translation[1]) +
                            r.h[2] * static_cast<double>(so.translation[2]);
          if (ht != 0.0) cp = c * phase_factor(ht);
        }
      }
      if (hp[2] < 0 || (hp[2] == 0 && (hp[1] < 0 || (hp[1] == 0 && hp[0] < 0)))) {
        images.push_back({place(-hp[0], -hp[1], -hp[2]), std::conj(cp)});
      } else if (hp[2] < nl) {
        images.push_back({place(hp[0], hp[1], hp[2]), cp});
      }  // the grid holds every image (testing_data), so nothing is left out here
    }
    store_images(images, w);
  }

  // The map is real: the even and the odd planes along x come out of one
  // transform of half the length, as its real and imaginary parts. Row (k, l)
  // of the full coefficient array W gives Z(h) = E(h) + i O(h), h < nx/2, with
  // E(h) = W(h) + W(h + nx/2) and O(h) = (W(h) - W(h + nx/2)) exp(-2 pi i h/nx);
  // a row of the other half is the conjugate of its mirror row, reversed.
  std::vector<std::complex<float>> twiddle(static_cast<std::size_t>(half));
  for (int h = 0; h < half; ++h) {
    const double a = -2.0 * M_PI * h / nx;
    twiddle[static_cast<std::size_t>(h)] = std::complex<float>(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
  }
  auto mirror = [](int v, int m) { return v == 0 ? 0 : m - v; };
  const long long rows = static_cast<long long>(ny) * nz;
  parallel_for(rows, 64, [&](long long first, long long last, int) {
    std::vector<complex_sp> full(row_len);
    for (long long row = first; row < last; ++row) {
      const int j = static_cast<int>(row % ny), l = static_cast<int>(row / ny);
      // Which stored row gives this one, and whether through its mirror.
      int src_j = j, src_l = l;
      bool mirrored = false, zero = false, mixed = false;
      if (2 * l == nz || 2 * j == ny) {
        zero = true;  // never reached
      } else if (l > nz / 2) {
        src_j = mirror(j, ny);
        src_l = nz - l;
        mirrored = true;
      } else if (l == 0) {
        if (j > ny / 2) {
          src_j = ny - j;
          mirrored = true;
        } else if (j == 0) {
          mixed = true;  // h >= 0 stored, h < 0 through the mirror
        }
      }
      const complex_sp* src = w.data() + row_len * (static_cast<std::size_t>(src_j) + static_cast<std::size_t>(ny) * static_cast<std::size_t>(src_l));
      if (zero) {
        std::fill(full.begin(), full.end(), complex_sp(0, 0));
      } else if (mirrored) {
        full[0] = std::conj(src[0]);
        for (int i = 1; i < nx; ++i) full[static_cast<std::size_t>(i)] = std::conj(src[nx - i]);
      } else {
        std::copy(src, src + nx, full.begin());
        if (mixed)
          for (int i = half + 1; i < nx; ++i) full[static_cast<std::size_t>(i)] = std::conj(src[nx - i]);
      }
      if (!zero) full[static_cast<std::size_t>(half)] = complex_sp(0, 0);  // h = nx/2: never reached
      complex_sp* out = z + static_cast<std::size_t>(half) * static_cast<std::size_t>(row);
      for (int h = 0; h < half; ++h) {
        const float ar = full[static_cast<std::size_t>(h)].real(), ai = full[static_cast<std::size_t>(h)].imag();
        const float br = full[static_cast<std::size_t>(h + half)].real(), bi = full[static_cast<std::size_t>(h + half)].imag();
        const float tr = twiddle[static_cast<std::size_t>(h)].real(), ti = twiddle[static_cast<std::size_t>(h)].imag();
        const float dr = ar - br, di = ai - bi;
        const float orr = dr * tr - di * ti, oi = dr * ti + di * tr;  // O = (a - b) t
        out[h] = complex_sp((ar + br) - oi, (ai + bi) + orr);        // E + i O
      }
    }
  });
  std::vector<complex_sp>().swap(w);

  int ierr = 0;
  hfft(grid_view_c(z, half, ny, nz), -1, ierr);
  if (ierr != 0) {
    error_message("Grid dimensions not allowed by the FFT", lun_out);
    err_dnsl = true;
    return;
  }
  const float fn = static_cast<float>(n / 2);
  const float f0 = f000 / volume;
  const float sc = scale;
  parallel_for(rows, 256, [&](long long first, long long last, int) {
    for (long long row = first; row < last; ++row) {
      const complex_sp* p = z + static_cast<std::size_t>(row) * static_cast<std::size_t>(half);
      float* out = rho.data() + static_cast<std::size_t>(row) * row_len;
      for (int h = 0; h < half; ++h) {
        out[2 * h] = (fn * p[h].real() + f0) * sc;
        out[2 * h + 1] = (fn * p[h].imag() + f0) * sc;
      }
    }
  });
  z_store.reset();

  init_err_maps();
  statistic_map(density_grid(rho.data(), nx, ny, nz), rho_max, rho_min, rho_mean, rho_sigma);
}

}  // namespace dnslfft
