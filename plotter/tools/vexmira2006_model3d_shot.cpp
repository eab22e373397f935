// vexmira2006_model3d_shot: Vexmira-2006's OpenGL 3D model of a series of 24
// runs on one grid (a peak moving as the temperature falls, a second one
// growing), smoothed once and built as the model window builds it, seen from
// the observer and lit by the light where the window puts them at opening,
// rendered off-screen at 1024 x 768 with Gouraud shading into a PNG file (the
// demo's picture of the model).
//
//   vexmira2006_model3d_shot <model3d.png>
//
// Exit status 1 when the picture cannot be rendered or written.
#include <cmath>
#include <cstdio>

#include "kit/gl/gl.h"
#include "kit/gl/scene3d.h"
#include "kit/os/os.h"
#include "plotter/orbst_3dmodel.h"
#include "plotter/orbst_param_global.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexmira2006_model3d_shot <model3d.png>\n");
    return 2;
  }
  init_command_line(1, argv);
  kit::os::init(1, argv);
  using namespace vexmira2006;
  namespace scene3d = kit::scene3d;
  auto& g = orbst_param_global;
  constexpr int nx = 301, ny = 24;
  g.matrix_x.resize(nx);
  g.matrix_y.resize(ny);
  g.matrix_z.resize(static_cast<std::size_t>(nx) * ny);
  for (int i = 0; i < nx; ++i) g.matrix_x[i] = 10.0f + 0.1f * static_cast<float>(i);
  for (int j = 0; j < ny; ++j) {
    g.matrix_y[j] = 300.0f - 10.0f * static_cast<float>(j);
    for (int i = 0; i < nx; ++i) {
      const double d = (g.matrix_x[i] - (15.0 + 0.4 * j)) / 0.8, e = (g.matrix_x[i] - 32.0) / 1.2;
      g.matrix_z[i + static_cast<std::size_t>(nx) * j] =
          static_cast<float>(100 + 900 * std::exp(-d * d) + (300 + 20 * j) * std::exp(-e * e));
    }
  }
  g.matrix_ylabel = "Temperature";
  g.xaxis_label = "2Theta (degrees)";
  g.number_of_profiles = ny;

  model3d_smooth();
  model3d_buildmodel();
  model3d_obscalcpos();
  model3d_litcalcpos();
  const auto& m = orbst_3dmodel;
  scene3d::background(kit::draw::colour_of(192, 192, 192));
  scene3d::light(m.light_pos[0], m.light_pos[1], m.light_pos[2]);
  scene3d::eye(m.obs_pos[0], m.obs_pos[1], m.obs_pos[2]);
  const kit::gl::surface s = kit::gl::offscreen(1024, 768);
  if (!s || !scene3d::show(s, scene3d::render_method::gouraud) || !kit::gl::save_png(s, argv[1])) {
    std::fprintf(stderr, "vexmira-2006: the 3D model cannot be rendered into %s: %s%s\n", argv[1], kit::gl::error().c_str(),
                 scene3d::error().c_str());
    return 1;
  }
  std::printf("vexmira-2006: the OpenGL 3D model of %d runs (%d facets) in %s\n", ny, scene3d::counts().facets, argv[1]);
  kit::gl::release_all();
  return 0;
}
