// The map step: .FAS to FOU.TMP.
#include "direct_methods/lumbrix_map.h"

#include "base/units.h"

#include "base/fortran_read.h"
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_grid.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

namespace lumbrix {

namespace {

// Turns a job's phased reflections into a density map on disk and reads single sections of it
// back. fft3d sums the expanded reflections into one complex grid, transforms it in place, then
// copies the real parts into a larger array with a one-point periodic border. Maximum, mean and
// deviation go to the shared srch record, as do the grid sizes. fou_section relies on the same
// bordered layout, so the two must change together.
std::string trim(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

}  // namespace

bool fft3d(const std::string& code, const std::string& fou_path) {
  srch.ROAVE = 0.0f;
  srch.ROMAX = -1e37f;
  int nx = 0, ny = 0, nz = 0;
  if (!map_grid(nx, ny, nz)) return false;
  coef_grid g;
  if (!make_grid(g, nx, ny, nz)) return false;
  srch.NX = nx;
  srch.NY = ny;
  srch.NZ = nz;

  const std::string fas = trim(code) + ".FAS";
  std::ifstream in(unit_result_name(fas));  // this run's phase file, not yet in place
  if (!in) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot open the phase file ", fas);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int h = 0, k = 0, l = 0, phi = 0;
    float f = 0;
    if (!read_fields(line, "(3I4,F10.2,I5)", h, k, l, f, phi)) {
      set_error(lumbrix_error, lumbrix_error_message, " ", fas, ", line ", number, ": not a reflection (3I4,F10.2,I5)");
      return false;
    }
    // Phases outside the sine table's range are reduced into 0..359.
    if (phi < -359 || phi > 360) phi = ((phi % 360) + 360) % 360;
    // phi now lies in -359..360. For example -400 arrives as 320: the C++ remainder keeps the sign
    // and gives -40, hence the 360 added before the second remainder.
    expand_reflection(g, h, k, l, f, phi, true);
  }
  fftsc(g);

  // The bordered map: (nx + 2) x (ny + 2) x (nz + 2), index -1 at 0.
  const int bx = nx + 2, by = ny + 2, bz = nz + 2;
  std::vector<float> rho(static_cast<std::size_t>(bx) * by * bz);
  // Maps grid indices from -1 upward to a flat offset, x fastest. With nx = ny = 4 a row holds 6
  // values, so at(0, 0, 0) is 1 + 6 * (1 + 6) = 43.
  const auto at = [&](int i, int j, int k) {
    return static_cast<std::size_t>(i + 1) + static_cast<std::size_t>(bx) *
                                                 (static_cast<std::size_t>(j + 1) + static_cast<std::size_t>(by) * (k + 1));
  };
  float sum = 0.0f;
  long double sum2 = 0.0L;
  for (int k = 0; k < nz; ++k) {
    // Only the nx * ny * nz inner points enter the statistics; border copies would count edge
    // values twice.
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) {
        const float v = g(i, j, k).real();
        if (v >= srch.ROMAX) srch.ROMAX = v;
        sum += v;
        sum2 += static_cast<long double>(v) * v;
        rho[at(i, j, k)] = v;
      }
    for (int j = 0; j < ny; ++j) {
      rho[at(-1, j, k)] = rho[at(nx - 1, j, k)];
      rho[at(nx, j, k)] = rho[at(0, j, k)];
    }
    // i runs over the x border too, so the corners are copied from the columns just filled; this
    // loop must follow the one above.
    for (int i = -1; i <= nx; ++i) {
      rho[at(i, -1, k)] = rho[at(i, ny - 1, k)];
      rho[at(i, ny, k)] = rho[at(i, 0, k)];
    }
  }
  for (int j = -1; j <= ny; ++j)
    for (int i = -1; i <= nx; ++i) {
      rho[at(i, j, -1)] = rho[at(i, j, nz - 1)];
      rho[at(i, j, nz)] = rho[at(i, j, 0)];
    }
  const float points = static_cast<float>(nx) * static_cast<float>(ny) * static_cast<float>(nz);
  srch.ROAVE = sum / points;
  // Mean square minus squared mean: values 1 and 3 give 5 - 4 = 1. Rounding can push a flat map
  // slightly below zero, hence the clamp before the root.
  const long double var = sum2 / points - static_cast<long double>(srch.ROAVE) * srch.ROAVE;
  srch.ROSIG = static_cast<float>(std::sqrt(std::max(var, 0.0L)));
  if (srch.ROMAX == -1e37f) srch.ROMAX = 0.0f;

  // Created new: an earlier map left in place is an error of the run.
  file_ptr out(std::fopen(fou_path.c_str(), "wbx"));
  if (!out) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot create the map file ", fou_path, write_reason());
    return false;
  }
  // The close is checked because buffered data may fail only then; release() keeps out from
  // closing the file again.
  if (std::fwrite(rho.data(), sizeof(float), rho.size(), out.get()) != rho.size() ||
      std::fclose(out.release()) != 0) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot write the map file ", fou_path, write_reason());
    return false;
  }
  return true;
}

std::vector<float> fou_section(const std::string& path, int nx, int ny, int nz, int k) {
  const std::size_t count = static_cast<std::size_t>(nx + 2) * (ny + 2);
  std::vector<float> s(count);
  file_ptr in(std::fopen(path.c_str(), "rb"));
  // A missing file stops the test before fseek is given a null pointer.
  if (!in || k < -1 || k > nz ||
      std::fseek(in.get(), static_cast<long>(count * sizeof(float)) * (k + 1), SEEK_SET) != 0 ||
      std::fread(s.data(), sizeof(float), count, in.get()) != count) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot read section ", k, " of the map file ", path);
    return {};
  }
  return s;
}

}  // namespace lumbrix
