// Answers iso_oracle.py: one request per line on stdin, grids as raw float32
// files (first index fastest).
//   mesh <map> nx ny nz level method   -> count, then x y z code per point
//   contour <grid> ni nj x0 dx y0 dy nlevels z1 z2 ...
//                                      -> count, then x y level per point
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "maps/iso_surfaces.h"

namespace {

// Takes exactly n floats in the machine's own byte order. A missing or short file leaves the
// stream failed and ends the process with status 2, while bytes beyond the n-th float are ignored.
std::vector<float> read_grid(const std::string& path, std::size_t n) {
  std::vector<float> v(n);
  std::ifstream f(path, std::ios::binary);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(float)));
  if (!f) {
    std::cerr << "iso_dump: cannot read " << path << "\n";
    std::exit(2);
  }
  return v;
}

}  // namespace

int main() {
  // One buffer serves every request, sized for the four values of a mesh point; old values stay in
  // it, so only the points counted by the current call may be printed.
  std::vector<float> xyz(4 * static_cast<std::size_t>(iso_max_points));
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what, path;
    in >> what >> path;
    if (what == "mesh") {
      int nx = 0, ny = 0, nz = 0;
      float level = 0;
      std::string method;
      in >> nx >> ny >> nz >> level >> method;
      const std::vector<float> v = read_grid(path, static_cast<std::size_t>(nx) * ny * nz);
      std::vector<float> levels = {level};
      std::vector<int> np = {0};
      bool truncated = false;
      calculate_mesh(density_grid(v.data(), nx, ny, nz), {nx, ny, nz}, 1, vec_view<const float>(levels), method,
                     vec_view<int>(np), mat_view<float>(xyz.data(), 4, iso_max_points), nullptr, nullptr, &truncated);
      // The count line carries a second number, 1 when the point list was truncated.
      std::printf("%d %d\n", np[0], truncated ? 1 : 0);
      // Nine significant digits let a float32 be read back exactly.
      for (int q = 0; q < np[0]; ++q)
        std::printf("%.9g %.9g %.9g %.0f\n", xyz[4 * q], xyz[4 * q + 1], xyz[4 * q + 2], xyz[4 * q + 3]);
    } else if (what == "contour") {
      int ni = 0, nj = 0, nl = 0;
      float x0 = 0, dx = 0, y0 = 0, dy = 0;
      in >> ni >> nj >> x0 >> dx >> y0 >> dy >> nl;
      std::vector<float> z(static_cast<std::size_t>(nl));
      for (float& v : z) in >> v;
      const std::vector<float> d = read_grid(path, static_cast<std::size_t>(ni) * nj);
      std::vector<float> x(static_cast<std::size_t>(ni)), y(static_cast<std::size_t>(nj));
      // Multiplying by the index, not adding dx repeatedly, keeps rounding errors from piling up
      // along the axis.
      for (int i = 0; i < ni; ++i) x[static_cast<std::size_t>(i)] = x0 + dx * static_cast<float>(i);
      for (int j = 0; j < nj; ++j) y[static_cast<std::size_t>(j)] = y0 + dy * static_cast<float>(j);
      // The count goes in as well as out: new points are added after the first n, so it must start
      // at 0.
      int n = 0;
      // Contour points have three rows, so the shared buffer is packed with stride 3 here, not 4.
      calculate_contour2d(mat_view<const float>(d.data(), ni, nj), 1, ni, 1, nj, vec_view<const float>(x),
                          vec_view<const float>(y), vec_view<const float>(z), nl, n,
                          mat_view<float>(xyz.data(), 3, iso_max_points));
      std::printf("%d\n", n);
      for (int q = 0; q < n; ++q) std::printf("%.9g %.9g %.0f\n", xyz[3 * q], xyz[3 * q + 1], xyz[3 * q + 2]);
    } else {
      // A blank line also ends up here, since its request word is empty.
      std::cerr << "iso_dump: unknown request " << what << "\n";
      return 2;
    }
    // Output to a pipe is block-buffered, so without the flush a caller waiting for this reply
    // before sending more could hang.
    std::fflush(stdout);
  }
  return 0;
}
