// dnslfft: coefficients, spreading over the symmetry images and the FFT.
#include "map_calc/dnslfft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <vector>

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
  std::complex<double> value;
};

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
  try {
    rho.assign(n, 0.0f);
  } catch (const std::bad_alloc&) {
    rho.clear();
    error_message("Allocating memory for RHO array", lun_out);
    err_dnsl = true;
    return;
  }
  std::vector<complex_sp> w;
  try {
    w.assign(n, complex_sp(0, 0));
  } catch (const std::bad_alloc&) {
    error_message("Allocating memory for Re[RHO]", lun_out);
    err_dnsl = true;
    return;
  }

  const float volume = cell.direct_volume;
  const bool patterson = fou_type == 4 || fou_type == 5;
  const int nops = std::max(1, spg.multiplicity);
  const double two_pi = 2.0 * M_PI;
  std::vector<image> images;
  images.reserve(2 * static_cast<std::size_t>(nops));
  auto place = [&](int h, int k, int l) {
    return static_cast<std::size_t>(lmod(h, nx)) +
           static_cast<std::size_t>(nx) *
               (static_cast<std::size_t>(lmod(k, ny)) + static_cast<std::size_t>(ny) * static_cast<std::size_t>(lmod(l, nz)));
  };

  for (const map_reflection& r : reflections) {
    if (r.s < smin || r.s > smax || r.fo < r.sigma * sig_cut) continue;
    ++n_used;
    const std::complex<double> c(static_cast<double>(r.aa) / volume, static_cast<double>(r.bb) / volume);
    images.clear();
    for (int op = 0; op < nops; ++op) {
      int hp[3];
      std::complex<double> cp = c;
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
          const double psi = -two_pi * ht;
          cp = c * std::complex<double>(std::cos(psi), std::sin(psi));
        }
      }
      images.push_back({place(hp[0], hp[1], hp[2]), cp});
      images.push_back({place(-hp[0], -hp[1], -hp[2]), std::conj(cp)});
    }
    // Images on one index: their mean.
    std::sort(images.begin(), images.end(), [](const image& a, const image& b) { return a.index < b.index; });
    for (std::size_t i = 0; i < images.size();) {
      std::size_t j = i;
      std::complex<double> sum(0, 0);
      while (j < images.size() && images[j].index == images[i].index) sum += images[j++].value;
      sum /= static_cast<double>(j - i);
      w[images[i].index] = complex_sp(static_cast<float>(sum.real()), static_cast<float>(sum.imag()));
      i = j;
    }
  }

  int ierr = 0;
  hfft(grid_view_c(w.data(), nx, ny, nz), -1, ierr);
  if (ierr != 0) {
    error_message("Grid dimensions not allowed by the FFT", lun_out);
    err_dnsl = true;
    return;
  }
  const float fn = static_cast<float>(n);
  const float f0 = f000 / volume;
  for (std::size_t i = 0; i < n; ++i) rho[i] = (fn * w[i].real() + f0) * scale;
  std::vector<complex_sp>().swap(w);

  init_err_maps();
  statistic_map(density_grid(rho.data(), nx, ny, nz), rho_max, rho_min, rho_mean, rho_sigma);
}

}  // namespace dnslfft
