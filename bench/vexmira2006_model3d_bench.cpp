// vexmira2006_model3d: the newer plotter's OpenGL 3D model of a 3000 x 100
// intensity matrix (299,700 surface facets): the build of the scene, the
// first frame (which compiles the scene into the surface's display list) and
// the turns after it, lit with Gouraud shading off-screen at 1024 x 768
// (Mesa; llvmpipe where there is no hardware). The peer in the same run is
// the same frame drawn in immediate mode each time, as the kit's 3D layer
// drew before it compiled its scenes. Goals: the build under 0.5 s, at least
// 10 frames a second (frame_ms / 100 below 1).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "bench_clock.h"
#include "kit/gl/gl.h"
#include "kit/gl/scene3d.h"
#include "plotter/orbst_3dmodel.h"
#include "plotter/orbst_param_global.h"

namespace gl = kit::gl;
namespace scene3d = kit::scene3d;
using namespace vexmira2006;

namespace {

constexpr int nx = 3000, ny = 100, width = 1024, height = 768;

// Peaks along X that drift with the profile, as a temperature series gives.
void fill_matrix() {
  auto& g = orbst_param_global;
  g.matrix_x.resize(nx);
  g.matrix_y.resize(ny);
  g.matrix_z.resize(static_cast<std::size_t>(nx) * ny);
  for (int i = 0; i < nx; ++i) g.matrix_x[i] = 10 + 0.03f * static_cast<float>(i);
  for (int j = 0; j < ny; ++j) {
    g.matrix_y[j] = static_cast<float>(j + 1);
    for (int i = 0; i < nx; ++i) {
      const float x = g.matrix_x[i];
      float y = 100;
      for (int p = 0; p < 12; ++p) {
        const float c = 15 + 6.5f * p + 0.01f * j;
        y += 1000.0f / (1 + p % 4) * std::exp(-(x - c) * (x - c) / 0.08f);
      }
      g.matrix_z[i + static_cast<std::size_t>(nx) * j] = y;
    }
  }
  g.matrix_ylabel = "Pattern";
  g.xaxis_label = "2Theta";
  g.number_of_profiles = ny;
}

void eye_at(float rotation) {
  auto& m = orbst_3dmodel;
  m.obs_rotation = rotation;
  model3d_obscalcpos();
  model3d_litcalcpos();
  scene3d::light(m.light_pos[0], m.light_pos[1], m.light_pos[2]);
  scene3d::eye(m.obs_pos[0], m.obs_pos[1], m.obs_pos[2]);
}

// The peer: the surface's triangles with their vertex normals sent each frame.
void immediate_frame(const std::vector<scene3d::vertex>& v, const std::vector<scene3d::facet_rec>& f,
                     const std::vector<std::array<float, 3>>& vn, float rotation) {
  auto& m = orbst_3dmodel;
  eye_at(rotation);
  glViewport(0, 0, width, height);
  glClearColor(0.75f, 0.75f, 0.75f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double d = m.obs_distance;
  const double t = std::tan(7.5 * 3.14159265358979 / 180) * d / 100;
  glFrustum(-t * width / height, t * width / height, -t, t, d / 100, d + 50);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glShadeModel(GL_SMOOTH);
  const GLfloat pos[4] = {m.light_pos[0], m.light_pos[1], m.light_pos[2], 1};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  const GLfloat c[4] = {160 / 255.0f, 50 / 255.0f, 192 / 255.0f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
  glBegin(GL_TRIANGLES);
  for (const auto& q : f)
    for (std::size_t k = 1; k + 1 < q.corners.size(); ++k)
      for (int i : {q.corners[0], q.corners[k], q.corners[k + 1]}) {
        glNormal3fv(vn[i].data());
        glVertex3f(v[i].x, v[i].y, v[i].z);
      }
  glEnd();
  glFinish();
}

void BM_model3d(benchmark::State& state) {
  fill_matrix();
  orbst_3dmodel = model3d_rec{};
  gl::surface s = gl::offscreen(width, height);
  if (!s) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  const double build = best_wall_ms([] { model3d_buildmodel(); }, 3);
  scene3d::background(kit::draw::colour_of(192, 192, 192));
  float rotation = -45;
  const double first = best_wall_ms([&] {
    eye_at(rotation);
    scene3d::show(s, scene3d::render_method::gouraud);
    glFinish();
  }, 1);
  for (auto _ : state) {
    rotation += 5;
    eye_at(rotation);
    scene3d::show(s, scene3d::render_method::gouraud);
    glFinish();
  }
  const double own = best_wall_ms([&] {
    rotation += 5;
    eye_at(rotation);
    scene3d::show(s, scene3d::render_method::gouraud);
    glFinish();
  }, 5);

  // The peer's vertex normals (the mean of the facets' normals, as the kit's).
  const auto& v = scene3d::scene_vertices();
  const auto& f = scene3d::scene_facets();
  std::vector<std::array<double, 3>> acc(v.size(), {0, 0, 0});
  for (const auto& q : f) {
    const auto& a = v[q.corners[0]];
    const auto& b = v[q.corners[1]];
    const auto& c = v[q.corners[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
    const double n[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l > 0)
      for (int i : q.corners)
        for (int k = 0; k < 3; ++k) acc[i][k] += n[k] / l;
  }
  std::vector<std::array<float, 3>> vn(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double l = std::sqrt(acc[i][0] * acc[i][0] + acc[i][1] * acc[i][1] + acc[i][2] * acc[i][2]);
    vn[i] = l > 0 ? std::array<float, 3>{float(acc[i][0] / l), float(acc[i][1] / l), float(acc[i][2] / l)}
                  : std::array<float, 3>{0, 1, 0};
  }
  const gl::surface p = gl::offscreen(width, height);
  gl::make_current(p);
  const double peer = best_wall_ms([&] { immediate_frame(v, f, vn, rotation += 5); }, 5);
  gl::release(p);
  gl::release(s);

  state.counters["facets"] = static_cast<double>(scene3d::counts().facets);
  state.counters["build_ms"] = build;
  state.counters["build_over_goal_500ms"] = build / 500;
  state.counters["first_frame_ms"] = first;
  state.counters["frame_ms"] = own;
  state.counters["frame_over_goal_100ms"] = own / 100;
  state.counters["immediate_ms"] = peer;
  state.counters["compiled_over_immediate"] = own / peer;
}

BENCHMARK(BM_model3d)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
