// The convex hull and its drawing through the recording shim: faces and the
// true edges of a tetrahedron, an octahedron and a cube, inner and doubled
// points, the refusals. The comparison with Qhull is in viewer_oracle.py.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/glimor_chull3d.h"
#include "viewer_test_util.h"

namespace {

namespace ch = glimor_chull3d;

struct hull_counts {
  int faces = 0, lines = 0, vertices = 0;
};

// Compiles the hull of the points into a list and counts what was drawn.
hull_counts draw(const std::vector<vec3f>& pts, int dimension = 3) {
  gl_shim::clear();
  const unsigned id = glGenLists(1);
  glNewList(id, GL_COMPILE);
  ch::construct_poly(pts, {1, 0, 0, 1}, 1, {0, 0, 0}, 2.0f, dimension);
  glEndList();
  hull_counts c;
  for (const auto& call : gl_shim::list(id))
    if (call.name == "glBegin") (call.args[0] == GL_TRIANGLES ? c.faces : c.lines)++;
  if (ch::hull_error == 0) {
    const ch::hull_vertex* v = ch::vertex_list;
    do {
      ++c.vertices;
      v = v->next;
    } while (v != ch::vertex_list);
  }
  glDeleteLists(id, 1);
  return c;
}

class hull : public viewer_scene {
 protected:
  void TearDown() override {
    ch::clean_up_hull();
    viewer_scene::TearDown();
  }
};

TEST_F(hull, solids_and_their_true_edges) {
  const std::vector<vec3f> tetra{{{1, 1, 1}}, {{1, -1, -1}}, {{-1, 1, -1}}, {{-1, -1, 1}}};
  const std::vector<vec3f> octa{{{2, 0, 0}}, {{-2, 0, 0}}, {{0, 2, 0}}, {{0, -2, 0}}, {{0, 0, 2}}, {{0, 0, -2}}};
  std::vector<vec3f> cube;
  for (int i = 0; i < 8; ++i) cube.push_back({{float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)}});
  struct row {
    const char* name;
    std::vector<vec3f> pts;
    hull_counts want;
  };
  // A small tetrahedron first, then a large one around it: the first four
  // points leave the hull (and the vertex list) as the others come.
  std::vector<vec3f> swallowed;
  for (const vec3f& p : tetra) swallowed.push_back(0.1f * p + vec3f{{0.05f, 0.02f, 0.01f}});
  for (const vec3f& p : tetra) swallowed.push_back(3.0f * p);
  std::vector<vec3f> inner = octa, doubled = cube, on_a_line = cube;
  inner.push_back({{0.1f, 0.2f, -0.3f}});
  doubled.insert(doubled.begin() + 3, cube[5]);
  // The first three points on a line (two corners and the centre): the first
  // triangle starts further on.
  std::swap(on_a_line[1], on_a_line[7]);
  on_a_line.insert(on_a_line.begin() + 1, {{0.5f, 0.5f, 0.5f}});
  const row rows[] = {
      {"tetrahedron", tetra, {4, 6, 4}}, {"octahedron", octa, {8, 12, 6}}, {"cube", cube, {12, 12, 8}},
      {"octahedron and an inner point", inner, {8, 12, 6}}, {"cube with a point twice", doubled, {12, 12, 8}},
      {"a tetrahedron inside a later one", swallowed, {4, 6, 4}},
      {"cube whose first three points lie on a line", on_a_line, {12, 12, 8}},
  };
  for (const row& r : rows) {
    const hull_counts c = draw(r.pts);
    EXPECT_EQ(ch::hull_error, 0) << r.name;
    EXPECT_EQ(c.faces, r.want.faces) << r.name;
    EXPECT_EQ(c.lines, r.want.lines) << r.name;
    EXPECT_EQ(c.vertices, r.want.vertices) << r.name;
    // Every normal points away from the centroid.
    vec3f centre{};
    for (const vec3f& p : r.pts) centre = centre + p;
    centre = (1.0f / float(r.pts.size())) * centre;
    const ch::hull_face* f = ch::face_list;
    do {
      const vec3f n = ch::face_normal(*f);
      const vec3f d = f->corners[0]->coords - centre;
      EXPECT_GT(n[0] * d[0] + n[1] * d[1] + n[2] * d[2], 0.0f) << r.name;
      f = f->next;
    } while (f != ch::face_list);
    // Every record made is in a list, and no vertex keeps the cone edge of
    // a step (those edges may be gone); clearing frees them all.
    int edges = 0;
    const ch::hull_edge* e = ch::edge_list;
    do {
      ++edges;
      e = e->next;
    } while (e != ch::edge_list);
    EXPECT_EQ(ch::hull_records(), c.vertices + edges + 2 * edges / 3) << r.name;  // faces: 2/3 of the edges
    const ch::hull_vertex* v = ch::vertex_list;
    do {
      EXPECT_EQ(v->cone_edge, nullptr) << r.name << " vertex " << v->index;
      v = v->next;
    } while (v != ch::vertex_list);
    ch::clean_up_hull();
    EXPECT_EQ(ch::hull_records(), 0) << r.name;
  }
}

TEST_F(hull, refusals_draw_nothing) {
  struct row {
    std::vector<vec3f> pts;
    int dimension;
    const char* message;
  };
  const row rows[] = {
      {{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}, 3, " At least 4 points are required for 3D convex Hull"},
      {{{{1, 2, 3}}, {{2, 3, 4}}, {{3, 4, 5}}, {{4, 5, 6}}}, 3, "All points are colinear."},
      {{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}, {{0.5f, 0.5f, 0}}}, 3, "The Hull is coplanar."},
      {{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}}, 2, " Points not of dimension 3"},
      // Five points in one plane but for the rounding of their y (three of
      // them on a line) and an apex: the faces one point sees touch at a
      // vertex. Their cone gave an edge three faces and a broken hull; with
      // more such points, a face named a freed corner.
      {{{{16.9493961f, 6.94939661f, -10}},
        {{18.0506039f, 1.94939637f, -5}},
        {{16.9493961f, 6.94939613f, 0}},
        {{18.0506039f, 1.9493959f, 5}},
        {{16.9493961f, 6.94939566f, 10}},
        {{0, 0, 0}}},
       3,
       "The faces seen from a point do not form one region: the points lie too near to common planes."},
      {{{{0, 0, 0}}, {{1, 0, 0}}}, 2, " At least 4 points are required for 3D convex Hull"},
  };
  for (const row& r : rows) {
    const hull_counts c = draw(r.pts, r.dimension);
    EXPECT_EQ(ch::hull_error, 1) << r.message;
    EXPECT_EQ(ch::hull_message.trimmed(), r.message);
    EXPECT_EQ(c.faces + c.lines, 0) << r.message;
    ch::clean_up_hull();
    EXPECT_EQ(ch::hull_records(), 0) << r.message;
  }
  // A good call clears the flag; the message of the last failure stays.
  draw({{{1, 1, 1}}, {{1, -1, -1}}, {{-1, 1, -1}}, {{-1, -1, 1}}});
  EXPECT_EQ(ch::hull_error, 0);
  EXPECT_EQ(ch::hull_message.trimmed(), " At least 4 points are required for 3D convex Hull");
}

TEST_F(hull, edges_drawn_unlit_in_their_colour_and_width) {
  gl_shim::clear();
  const unsigned id = glGenLists(1);
  glNewList(id, GL_COMPILE);
  ch::construct_poly(std::vector<vec3f>{{{1, 1, 1}}, {{1, -1, -1}}, {{-1, 1, -1}}, {{-1, -1, 1}}}, {0.2f, 0.4f, 0.6f, 0.5f},
                     1, {0.1f, 0.1f, 0.1f}, 2.5f);
  glEndList();
  EXPECT_EQ(gl_shim::named(id, "glLineWidth")[0].args[0], 2.5);
  EXPECT_EQ(gl_shim::named(id, "glColor3fv").size(), 1u);
  EXPECT_EQ(gl_shim::named(id, "glMaterialfv").size(), 4u);
  EXPECT_FLOAT_EQ(float(gl_shim::named(id, "glMaterialfv")[0].args[5]), 0.5f);
  // Without the edge flag: faces only.
  glNewList(id, GL_COMPILE);
  ch::construct_poly(std::vector<vec3f>{{{1, 1, 1}}, {{1, -1, -1}}, {{-1, 1, -1}}, {{-1, -1, 1}}}, {1, 1, 1, 1}, 0,
                     {0, 0, 0}, 1);
  glEndList();
  EXPECT_TRUE(gl_shim::named(id, "glLineWidth").empty());
  EXPECT_EQ(gl_shim::named(id, "glVertex3fv").size(), 12u);
}

}  // namespace
