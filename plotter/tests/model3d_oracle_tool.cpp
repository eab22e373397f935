// The 3D model's smoothing and build on a matrix read from standard input,
// printed for the numpy/scipy oracle. Input: "nx ny sx sy sz" and nx x ny
// values (X fastest). Output lines: "smoothed" and the matrix after one
// smoothing; "floor" fo; "vertex x y z" for every scene vertex (the surface,
// then the two rods); "text m0 .. m15 |text|" for every 3D text (its
// transformation, column-major).
#include <cstdio>
#include <vector>

#include "kit/gl/scene3d.h"
#include "plotter/orbst_3dmodel.h"
#include "plotter/orbst_param_global.h"

int main() {
  using namespace vexmira2006;
  auto& g = orbst_param_global;
  int nx = 0, ny = 0;
  float sx = 1, sy = 1, sz = 1;
  if (std::scanf("%d %d %f %f %f", &nx, &ny, &sx, &sy, &sz) != 5 || nx < 10 || ny < 4) return 2;
  g.matrix_x.resize(nx);
  g.matrix_y.resize(ny);
  g.matrix_z.resize(static_cast<std::size_t>(nx) * ny);
  for (int i = 0; i < nx; ++i) g.matrix_x[i] = 5.0f + 0.25f * static_cast<float>(i);
  for (int j = 0; j < ny; ++j) g.matrix_y[j] = 300.0f - 10.0f * static_cast<float>(j);
  for (float& v : g.matrix_z)
    if (std::scanf("%f", &v) != 1) return 2;
  g.number_of_profiles = ny;
  g.matrix_ylabel = "Temperature";
  g.xaxis_label = "2Theta";
  model3d_smooth();
  std::printf("smoothed");
  for (float v : g.matrix_z) std::printf(" %.9g", static_cast<double>(v));
  std::printf("\n");
  orbst_3dmodel.scale_x = sx, orbst_3dmodel.scale_y = sy, orbst_3dmodel.scale_z = sz;
  model3d_buildmodel();
  std::printf("floor %.9g\n", static_cast<double>(orbst_3dmodel.floor_offset));
  for (const auto& v : kit::scene3d::scene_vertices())
    std::printf("vertex %.9g %.9g %.9g\n", static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z));
  for (const auto& t : kit::scene3d::scene_texts()) {
    std::printf("text");
    for (double m : t.m) std::printf(" %.17g", m);
    std::printf(" |%s|\n", t.text.c_str());
  }
  return 0;
}
