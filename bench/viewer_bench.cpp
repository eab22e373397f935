// viewer: the structure viewer's drawing library off-screen (Mesa, software
// rendering where there is no hardware), 1024 x 768, templates at the low
// resolution used while the mouse drags the scene (6 x 6 spheres, 2-slice
// cylinders).
//
// BM_frame: frames a second of display() for 1,000 and 10,000 atoms on a grid
// with twice as many bonds (one BOND line per pair), beside the same frame as
// one display list of world-space triangles (gl_mesh_peer, as gl_bench's
// peer). Goals: at least 30 frames a second at 1,000 atoms; at most twice the
// peer's time at 10,000.
// BM_box_change: every atom list rebuilt after a change of the box, 300 atoms
// of 48 positions (P m -3 m) in a 3 x 3 x 3 box. Goal: under 0.3 s.
// BM_conn: the bond search of CONN O O over 100 O atoms of 48 positions,
// segments in the order of the search, beside gemmi's C++ NeighborSearch
// (header-only) over the same 4,800 positions. Goal: under 0.2 s.
// BM_hull: construct_poly on 20 and 50 points on a sphere, compiled into a
// display list, beside scipy's ConvexHull (Qhull) on the same points through
// the system Python. Goal: under 10 ms a centre.
// BM_matoms_box_change: 200 magnetic atoms of 48 positions (P m -3 m, k = 0)
// recompiled after a change of the box to 3 x 3 x 3. Goal: under 0.3 s.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <gemmi/neighbor.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_peer.h"
#include "gl_mesh_peer.h"
#include "kit/gl/gl.h"
#include "symmetry/crystallographic_symmetry.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_chull3d.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_geometry.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_trackball.h"

namespace {

namespace gl = kit::gl;
namespace at = glimor_atom_tree;
namespace bt = glimor_bond_tree;
namespace mx = glimor_metrix;

constexpr int width = 1024, height = 768;

gl::surface open_surface() {
  gl::surface s = gl::offscreen(width, height);
  if (!s || !gl::make_current(s)) return {};
  glimor_display::current_screen_width = width;
  glimor_display::current_screen_height = height;
  glimor_display::current_surface = s;
  glimor_display::display_init();
  return s;
}

void close_surface(gl::surface s) {
  bt::empty_bond_list();
  at::empty_atom_list();
  mx::forget_scene();
  glimor_objects_definition::forget_templates();
  glimor_display::current_surface = {};
  gl::release(s);
}

std::string grid_label(int i, int j) { return "A" + std::to_string(i) + "_" + std::to_string(j); }

// nx x ny atoms 1 A apart in the ab plane, bonds to the +a and +b neighbours.
void grid_scene(int nx, int ny) {
  mx::define_cell({float(nx), float(ny), 4.0f}, {90, 90, 90});
  mx::init_spacegroup();
  const std::array<float, 4> colours[2] = {{0.8f, 0.3f, 0.1f, 1}, {0.1f, 0.2f, 0.8f, 1}};
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      at::push_atom(grid_label(i, j), "C", {{(i + 0.5f) / nx, (j + 0.5f) / ny, 0.5f}}, 1.0f, 0, &colours[(i + j) % 2]);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      bt::push_bond_by_label(grid_label(i, j), grid_label((i + 1) % nx, j), 0.9f, 1.1f, 1.0f, 0);
      bt::push_bond_by_label(grid_label(i, j), grid_label(i, (j + 1) % ny), 0.9f, 1.1f, 1.0f, 0);
    }
}

// The frame's objects as world-space triangles: spheres of 6 x 6 and bond
// halves of 2 slices, as the low-resolution templates draw them.
unsigned peer_list() {
  using gl_mesh_peer::object;
  const gl_mesh_peer::mesh sm = gl_mesh_peer::sphere_mesh(6, 6), cm = gl_mesh_peer::cylinder_mesh(2);
  const unsigned list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glBegin(GL_TRIANGLES);
  for (at::atom_node* p = at::atom_list_head.get(); p; p = p->next.get()) {
    const vec3f c = mx::f2c_r(p->atom.xf_eq[0]);
    const float r = 0.3f * p->atom.radius;
    object o{{r, 0, 0, 0, 0, r, 0, 0, 0, 0, r, 0, c[0], c[1], c[2], 1}, {}};
    std::copy(p->atom.color.begin(), p->atom.color.end(), o.colour);
    gl_mesh_peer::put_mesh(sm, o);
  }
  for (bt::bond_node* p = bt::bond_list_head.get(); p; p = p->next.get())
    for (const auto& b : p->bond)
      for (const auto& s : b.xf) {
        const vec3f A = mx::f2c_r({{s[0], s[1], s[2]}}), B = mx::f2c_r({{s[3], s[4], s[5]}});
        const vec3f d = B - A, M = 0.5f * (A + B);
        const vec3f u = glimor_geometry::vect_unit_3d(d);
        const vec3f e1 = glimor_geometry::vect_unit_3d(glimor_geometry::vect3d_vect_vect3d(u, {{0, 0, 1}}));
        const vec3f e2 = glimor_geometry::vect3d_vect_vect3d(u, e1);
        const float r = 0.05f * p->radius;
        for (int h = 0; h < 2; ++h) {
          const vec3f from = h == 0 ? A : M;
          object o{{r * e1[0], r * e1[1], r * e1[2], 0, r * e2[0], r * e2[1], r * e2[2], 0, 0.5f * d[0], 0.5f * d[1],
                    0.5f * d[2], 0, from[0], from[1], from[2], 1},
                   {}};
          const auto& c = h == 0 ? b.color1 : b.color2;
          std::copy(c.begin(), c.end(), o.colour);
          gl_mesh_peer::put_mesh(cm, o);
        }
      }
  glEnd();
  glDisable(GL_COLOR_MATERIAL);
  glEndList();
  return list;
}

// The frame of glimor_display with the peer's list in place of the scene lists.
void peer_frame(unsigned list) {
  using namespace glimor_display;
  glClearColor(background_color[0], background_color[1], background_color[2], background_color[3]);
  const viewport_box v = square_viewport();
  glViewport(v.x, v.y, v.side, v.side);
  const double z = current_zoomfactor, m = *mx::current_maxsize;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-z * m, z * m, -z * m, z * m, -2 * z * m, 2 * z * m);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLightfv(GL_LIGHT0, GL_POSITION, lamp_position.data());
  const vec3f b = *mx::current_baricentre;
  glMultMatrixf(glimor_trackball::current_rot_matrix->data());
  glTranslatef(-b[0], -b[1], -b[2]);
  glCallList(list);
  gl::swap(current_surface);
}

void BM_frame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  gl::surface s = open_surface();
  if (!s) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  const int nx = n == 1000 ? 40 : 100, ny = n / nx;
  grid_scene(nx, ny);
  glimor_objects_definition::switch_lowres_objects();
  glimor_display::current_zoomfactor = 0.6f;
  glimor_trackball::quaternion view{1, 0, 0, 0};
  glimor_trackball::drag_view(view, 512, 384, 560, 330, width, height);
  glimor_display::display();  // the lists rebuilt once after the changes
  for (auto _ : state) glimor_display::display();
  const double own = best_wall_ms([] { glimor_display::display(); }, 5);
  const unsigned list = peer_list();
  peer_frame(list);
  const double peer = best_wall_ms([&] { peer_frame(list); }, 5);
  int segments = 0;
  for (bt::bond_node* p = bt::bond_list_head.get(); p; p = p->next.get())
    for (const auto& b : p->bond) segments += static_cast<int>(b.xf.size());
  state.counters["atoms"] = at::atom_count();
  state.counters["bonds"] = segments;
  state.counters["frame_ms"] = own;
  state.counters["frames_per_s"] = 1e3 / own;
  state.counters["peer_ms"] = peer;
  state.counters["ratio_to_peer"] = own / peer;
  if (n == 1000)
    state.counters["goal_30fps_over"] = own / (1e3 / 30);
  else
    state.counters["goal_2x_peer_over"] = own / (2 * peer);
  close_surface(s);
}
BENCHMARK(BM_frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// n atoms at random general positions of P m -3 m (48 positions each).
void cubic_atoms(int n, const char* symbol, float a) {
  mx::define_cell({a, a, a}, {90, 90, 90});
  mx::define_spacegroup("P m -3 m");
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(0.02f, 0.48f);
  for (int i = 0; i < n; ++i) at::push_atom("O" + std::to_string(i + 1), symbol, {{u(gen), u(gen), u(gen)}}, 1, 0);
}

void BM_box_change(benchmark::State& state) {
  gl::surface s = open_surface();
  if (!s) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  cubic_atoms(300, "O", 10.0f);
  double total = 0;
  for (auto _ : state) {
    mx::define_box(0, 1, 0, 1, 0, 1);
    at::update_all_atoms();
    glFinish();
    const double a = wall_ms();
    mx::define_box(0, 3, 0, 3, 0, 3);
    at::update_all_atoms();  // what draw_atoms does first after the change
    glFinish();
    total += wall_ms() - a;
  }
  const double ms = total / static_cast<double>(state.iterations());
  state.counters["atoms"] = 300;
  state.counters["positions"] = at::get_atom_info(1).n_eq;
  state.counters["rebuild_ms"] = ms;
  state.counters["goal_300ms_over"] = ms / 300;
  close_surface(s);
}
BENCHMARK(BM_box_change)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_conn(benchmark::State& state) {
  gl::surface s = open_surface();
  if (!s) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  const float a = 35.0f, dmax = 3.0f;
  cubic_atoms(100, "O", a);
  int found = 0;
  std::vector<glimor_glatom::gl_atom> atoms;
  at::search_atom_list_by_symbol("O", found, atoms);
  // gemmi: the same 4,800 positions as sites of P 1.
  gemmi::SmallStructure st;
  st.cell.set(a, a, a, 90, 90, 90);
  for (const auto& at : atoms)
    for (const vec3f& p : at.xf_eq) {
      gemmi::SmallStructure::Site site;
      site.label = "O";
      site.type_symbol = "O";
      site.element = gemmi::Element("O");
      site.fract = gemmi::Fractional(p[0], p[1], p[2]);
      site.occ = 1;
      st.sites.push_back(site);
    }
  std::vector<glimor_glbond::gl_bond> bonds;
  double ours = 0, peer = 0;
  long peer_pairs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    glimor_glbond::new_gl_bonds(atoms, atoms, 0.0f, dmax, bonds, 1);
    const auto t1 = std::chrono::steady_clock::now();
    gemmi::NeighborSearch ns(st, dmax);
    ns.populate();
    long count = 0;
    for (const auto& site : st.sites)
      ns.for_each(st.cell.orthogonalize(site.fract), '\0', dmax, [&](gemmi::NeighborSearch::Mark&, float d2) {
        if (d2 > 1.0e-4f) ++count;
      });
    benchmark::DoNotOptimize(count);
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    peer += std::chrono::duration<double, std::milli>(t2 - t1).count();
    peer_pairs = count;
  }
  long segments = 0;
  for (const auto& b : bonds)
    for (const auto& seg : b.xf) segments += seg != std::array<float, 6>{} ? 1 : 0;
  const double it = static_cast<double>(state.iterations());
  state.counters["records"] = static_cast<double>(bonds.size());
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["gemmi_pairs"] = static_cast<double>(peer_pairs);
  state.counters["ours_ms"] = ours / it;
  state.counters["gemmi_ms"] = peer / it;
  state.counters["ratio_to_gemmi"] = ours / peer;
  state.counters["goal_200ms_over"] = ours / it / 200;
  close_surface(s);
}
BENCHMARK(BM_conn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_hull(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  gl::surface s = open_surface();
  if (!s) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  std::mt19937 gen(9);
  std::normal_distribution<float> g(0.0f, 1.0f);
  std::vector<vec3f> pts;
  std::string text;
  for (int i = 0; i < n; ++i) {
    vec3f p{{g(gen), g(gen), g(gen)}};
    p = 2.0f * glimor_geometry::vect_unit_3d(p);
    pts.push_back(p);
    text += std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + ";";
  }
  const unsigned id = glGenLists(1);
  double ours = 0;
  for (auto _ : state) {
    const double a = wall_ms();
    glNewList(id, GL_COMPILE);
    glimor_chull3d::construct_poly(pts, {1, 0, 0, 1}, 1, {0, 0, 0}, 1);
    glEndList();
    ours += wall_ms() - a;
  }
  glimor_chull3d::clean_up_hull();
  const double it = static_cast<double>(state.iterations());
  // Qhull through scipy: the best of 50 runs on the same points.
  std::string out;
  const std::string script =
      "import sys, time, numpy as np\nfrom scipy.spatial import ConvexHull\n"
      "p = np.array([[float(v) for v in r.split()] for r in sys.argv[1].split(';') if r])\n"
      "best = 1e9\nfor _ in range(50):\n t = time.perf_counter(); ConvexHull(p); best = min(best, time.perf_counter() - t)\n"
      "print(best * 1e3)\n";
  if (run_peer({"-c", script, text}, out)) {
    const double peer = std::stod(out);
    state.counters["qhull_ms"] = peer;
    state.counters["ratio_to_qhull"] = ours / it / peer;
  }
  state.counters["hull_ms"] = ours / it;
  state.counters["goal_10ms_over"] = ours / it / 10;
  close_surface(s);
}
BENCHMARK(BM_hull)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_matoms_box_change(benchmark::State& state) {
  gl::surface s = open_surface();
  if (!s) {
    state.SkipWithError(gl::error().c_str());
    return;
  }
  mx::define_cell({10, 10, 10}, {90, 90, 90});
  auto g = std::make_unique<space_group>();
  set_spacegroup("P m -3 m", *g);
  std::vector<std::string> symm;
  std::vector<std::vector<std::string>> msym;
  for (int i = 0; i < g->multiplicity; ++i) {
    symm.push_back(std::string(g->op_texts[static_cast<std::size_t>(i)].trimmed()));
    msym.push_back({"MSYM u,v,w,0.0"});
  }
  glimor_matom_tree::define_magnetic_phase("P", std::vector<vec3f>{vec3f{}}, symm, msym, 1, g->multiplicity, 1);
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(0.02f, 0.98f);
  glimor_matom_tree::component c;
  c.ik = c.im = 1;
  c.Sk = {glimor_matom_tree::cplx(1, 0), glimor_matom_tree::cplx(0.5f, 0), glimor_matom_tree::cplx(0, 0)};
  for (int i = 0; i < 200; ++i)
    glimor_matom_tree::push_matom("M" + std::to_string(i), "Fe", {{u(gen), u(gen), u(gen)}}, std::span(&c, 1), 1, 0, 0);
  double total = 0;
  for (auto _ : state) {
    mx::define_box(0, 1, 0, 1, 0, 1);
    glimor_matom_tree::update_all_matoms();
    glFinish();
    const double a = wall_ms();
    mx::define_box(0, 3, 0, 3, 0, 3);
    glimor_matom_tree::update_all_matoms();  // what draw_matoms does first after the change
    glFinish();
    total += wall_ms() - a;
  }
  const double ms = total / static_cast<double>(state.iterations());
  state.counters["positions"] = static_cast<double>(glimor_matom_tree::matom_list_head->xf_eq.size());
  state.counters["rebuild_ms"] = ms;
  state.counters["goal_300ms_over"] = ms / 300;
  glimor_matom_tree::empty_matom_list();
  glimor_matom_tree::erase_magnetic_phase();
  close_surface(s);
}
BENCHMARK(BM_matoms_box_change)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
