// gl_bench: a structure viewer's scene of 10,000 spheres and 20,000
// cylinders redrawn off-screen at 1024 x 1024 through a kit GL surface (Mesa,
// software rendering where there is no hardware). Each object is a display
// list of its own (matrix, material, the call of a template list), as the
// viewers build them; the peer is the same frame drawn in immediate mode
// through GLU each time. The goal is under 100 ms a redraw with the display
// lists. Two resolutions of the quadrics: the full one (spheres 16 x 12,
// cylinders 12 slices) and the low one used while a mouse button is held
// (8 x 6, 6 slices).
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <vector>

#include "gl_mesh_peer.h"
#include "kit/gl/gl.h"

namespace gl = kit::gl;

namespace {

using namespace gl_mesh_peer;

constexpr int side = 1024, spheres = 10000, cylinders = 20000;



// Spheres on a 100 x 100 grid in a slab, cylinders joining neighbours.
std::vector<object> sphere_objects() {
  std::vector<object> v;
  for (int i = 0; i < spheres; ++i) {
    const float x = static_cast<float>(i % 100) - 49.5f, y = static_cast<float>(i / 100) - 49.5f, z = std::sin(0.3f * i) * 3;
    const float r = 0.3f;
    v.push_back({{r, 0, 0, 0, 0, r, 0, 0, 0, 0, r, 0, x, y, z, 1}, {0.8f, 0.2f + 0.6f * (i % 7) / 7, 0.3f, 1}});
  }
  return v;
}
std::vector<object> cylinder_objects() {
  std::vector<object> v;
  for (int i = 0; i < cylinders; ++i) {
    const int a = i / 2;
    const float x = static_cast<float>(a % 100) - 49.5f, y = static_cast<float>(a / 100) - 49.5f;
    const float r = 0.1f;
    // Along +x (even) or +y (odd) from the sphere's centre, length 1.
    if (i % 2 == 0) v.push_back({{0, 0, -r, 0, 0, r, 0, 0, 1, 0, 0, 0, x, y, 0, 1}, {0.7f, 0.7f, 0.7f, 1}});
    else v.push_back({{r, 0, 0, 0, 0, 0, r, 0, 0, 1, 0, 0, x, y, 0, 1}, {0.7f, 0.7f, 0.7f, 1}});
  }
  return v;
}

struct resolution {
  int slices, stacks, cyl_slices;
};
constexpr resolution full{16, 12, 12}, low{8, 6, 6};

void frame_setup() {
  glViewport(0, 0, side, side);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-52, 52, -52, 52, -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(-30, 1, 0, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  const GLfloat pos[4] = {-1, 1, 1, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
}

void draw_object(const object& o) {
  glPushMatrix();
  glMultMatrixf(o.m);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, o.colour);
}

struct scene {
  gl::surface s;
  GLuint templates = 0, objects = 0;
  int count = 0;
};

scene build(const resolution& r) {
  scene sc;
  sc.s = gl::offscreen(side, side);
  if (!sc.s || !gl::make_current(sc.s)) return sc;
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  sc.templates = glGenLists(2);
  glNewList(sc.templates, GL_COMPILE);
  gluSphere(q, 1, r.slices, r.stacks);
  glEndList();
  glNewList(sc.templates + 1, GL_COMPILE);
  gluCylinder(q, 1, 1, 1, r.cyl_slices, 1);
  glEndList();
  gluDeleteQuadric(q);
  const auto sp = sphere_objects(), cy = cylinder_objects();
  sc.count = spheres + cylinders;
  sc.objects = glGenLists(sc.count);
  GLuint id = sc.objects;
  for (const object& o : sp) {
    glNewList(id++, GL_COMPILE);
    draw_object(o);
    glCallList(sc.templates);
    glPopMatrix();
    glEndList();
  }
  for (const object& o : cy) {
    glNewList(id++, GL_COMPILE);
    draw_object(o);
    glCallList(sc.templates + 1);
    glPopMatrix();
    glEndList();
  }
  return sc;
}

void redraw_lists(const scene& sc) {
  frame_setup();
  for (int i = 0; i < sc.count; ++i) glCallList(sc.objects + static_cast<GLuint>(i));
  glFinish();
}

void redraw_immediate(const resolution& r, const std::vector<object>& sp, const std::vector<object>& cy) {
  frame_setup();
  GLUquadric* q = gluNewQuadric();
  gluQuadricNormals(q, GLU_SMOOTH);
  for (const object& o : sp) {
    draw_object(o);
    gluSphere(q, 1, r.slices, r.stacks);
    glPopMatrix();
  }
  for (const object& o : cy) {
    draw_object(o);
    gluCylinder(q, 1, 1, 1, r.cyl_slices, 1);
    glPopMatrix();
  }
  gluDeleteQuadric(q);
  glFinish();
}

template <class F>
double time_frames(F&& f, int n) {
  double best = 1e30;
  for (int i = 0; i < n; ++i) {
    struct timespec a {}, b{};
    clock_gettime(CLOCK_MONOTONIC, &a);
    f();
    clock_gettime(CLOCK_MONOTONIC, &b);
    best = std::min(best, (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6);
  }
  return best;
}

void BM_display_lists(benchmark::State& state, resolution r) {
  scene sc = build(r);
  if (!sc.s) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  redraw_lists(sc);  // the first frame compiles the pipeline
  for (auto _ : state) redraw_lists(sc);
  // The peer in the same run: the same frames in immediate mode.
  const auto sp = sphere_objects(), cy = cylinder_objects();
  redraw_immediate(r, sp, cy);
  const double peer = time_frames([&] { redraw_immediate(r, sp, cy); }, 3);
  const double own = time_frames([&] { redraw_lists(sc); }, 3);
  state.counters["frame_ms"] = own;
  state.counters["immediate_ms"] = peer;
  state.counters["lists_over_immediate"] = own / peer;
  state.counters["over_goal_100ms"] = own / 100;
  // The share of the picture the objects cover (the background is white).
  const auto px = gl::read_rgba(sc.s);
  std::size_t covered = 0;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4) covered += px[i] != 255 || px[i + 1] != 255 || px[i + 2] != 255;
  state.counters["covered"] = px.empty() ? 0 : static_cast<double>(covered) / (px.size() / 4);
  if (std::getenv("GL_BENCH_PICTURE")) gl::save_png(sc.s, std::getenv("GL_BENCH_PICTURE"));
  gl::release(sc.s);
}

BENCHMARK_CAPTURE(BM_display_lists, full_resolution, full)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_display_lists, low_resolution, low)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same scene as one display list of world-space triangles: every object's
// template geometry transformed on the CPU once, colours through
// GL_COLOR_MATERIAL, so a redraw is a single call and Mesa can keep the whole
// scene in one vertex buffer.
void BM_one_list(benchmark::State& state, resolution r) {
  gl::surface s = gl::offscreen(side, side);
  if (!s || !gl::make_current(s)) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  const mesh sm = sphere_mesh(r.slices, r.stacks), cm = cylinder_mesh(r.cyl_slices);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glBegin(GL_TRIANGLES);
  for (const object& o : sphere_objects()) put_mesh(sm, o);
  for (const object& o : cylinder_objects()) put_mesh(cm, o);
  glEnd();
  glDisable(GL_COLOR_MATERIAL);
  glEndList();
  auto redraw = [&] {
    frame_setup();
    glCallList(list);
    glFinish();
  };
  redraw();
  for (auto _ : state) redraw();
  state.counters["frame_ms"] = time_frames(redraw, 3);
  state.counters["over_goal_100ms"] = state.counters["frame_ms"] / 100;
  gl::release(s);
}

BENCHMARK_CAPTURE(BM_one_list, full_resolution, full)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK_CAPTURE(BM_one_list, low_resolution, low)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
