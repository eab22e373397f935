// The kit's 3D layer: the scene as plain records, compiled into a vertex
// buffer of the surface's context on its first render after a change (one
// buffer per render method: positions, normals and colours, with indices
// where corners are shared), which later renders only draw: a turn of a
// large surface then costs the rasteriser's time alone.
#include "kit/gl/scene3d.h"

// Keeps one process-wide 3D scene and draws it with fixed-function OpenGL on the current surface
// or onto an open hard-copy page. Adding a vertex, facet or text captures the drawing state of
// that moment (matrix, material number, edge colour, font), so that state is set first; light, eye
// and background are read at render time. Changes to the contents advance a counter, which
// draw_compiled compares with the number in each cached buffer. show selects a surface, calls
// render and swaps, or goes to show_hardcopy while a page is open. Capacities start at zero, so
// reset comes before any vertex or facet.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "kit/draw/hardcopy.h"

namespace kit::scene3d {

namespace {

using mat = std::array<double, 16>;  // column-major

constexpr mat unit{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr rgb undefined_material = 0x808080;
constexpr double fov_y = 15.0;  // degrees: a 3.5-unit model fills the view from 20 units

// Returns a * b, so a point meets b first. The callers pass the current matrix as a, which makes
// the latest transformation act first: translate(1, 0, 0) followed by scale(2, 2, 2) sends x = 1
// to 1 * 2 + 1 = 3, not 4.
mat mul(const mat& a, const mat& b) {
  mat r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double v = 0;
      for (int k = 0; k < 4; ++k) v += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = v;
    }
  return r;
}

struct scene_state {
  // Already transformed when stored, so a later change of m does not move them; facets refer to
  // them by 0-based index.
  std::vector<vertex> verts;
  std::vector<facet_rec> facets;
  std::vector<text_rec> texts;
  std::map<int, rgb> materials;
  int cur_material = 1;
  rgb edge = 0;
  mat m = unit;
  int font = 102, justify = 0;
  int vcap = 0, fcap = 0, option = 0;
  std::array<double, 3> light{0, 10, 10}, eye{0, 0, 20};
  rgb bg = 0xFFFFFF;
  std::string error;
};
scene_state& st() {
  static scene_state s;
  return s;
}

// Every change of the scene's contents takes a new number; a buffer of an
// older number is compiled again.
unsigned& generation() {
  static unsigned n = 0;
  return n;
}
void changed() { ++generation(); }
struct compiled {
  // Zero is also the counter's starting value, so a fresh entry is known as uncompiled by vertices
  // == 0, not by this number.
  unsigned generation = 0;
  GLuint vertices = 0, indices = 0;   // buffers; indices 0: drawn in order
  GLsizei count = 0;
  GLenum mode = GL_TRIANGLES;
};
// By surface and render method.
std::map<std::pair<int, int>, compiled>& lists() {
  static std::map<std::pair<int, int>, compiled> m;
  return m;
}

bool fail(std::string why) {
  st().error = std::move(why);
  return false;
}

// Takes m as affine: the bottom row is ignored and nothing is divided by w. That holds because m
// is built only from unit, rotate, scale and translate.
vertex apply(const mat& m, double x, double y, double z) {
  return {static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]), static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
          static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
}

// A polygon's normal by Newell's rule (sound for degenerate corners), unit length.
std::array<float, 3> normal_of(const facet_rec& f, const std::vector<vertex>& v) {
  double nx = 0, ny = 0, nz = 0;
  const std::size_t n = f.corners.size();
  for (std::size_t i = 0; i < n; ++i) {
    const vertex& a = v[f.corners[i]];
    const vertex& b = v[f.corners[(i + 1) % n]];
    // Each edge adds its share and the last corner wraps to the first. For the square (0,0,0),
    // (1,0,0), (1,1,0), (0,1,0) only the third edge counts, nz = (1 - 0) * (1 + 1) = 2, giving (0,
    // 0, 1): counter-clockwise corners face the viewer.
    nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
    ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
    nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
  }
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Corners on one line or in one point enclose no area; a fixed +Y avoids dividing by zero.
  if (len == 0) return {0, 1, 0};
  return {static_cast<float>(nx / len), static_cast<float>(ny / len), static_cast<float>(nz / len)};
}

// Vertex normals: the mean of the normals of the facets that meet there
// (+Y where they cancel or no facet meets).
std::vector<std::array<float, 3>> vertex_normals(const std::vector<std::array<float, 3>>& fn) {
  const scene_state& s = st();
  std::vector<std::array<double, 3>> acc(s.verts.size(), {0, 0, 0});
  // The facet normals have unit length, so a sliver weighs as much as a large facet in the mean.
  for (std::size_t i = 0; i < s.facets.size(); ++i)
    for (int c : s.facets[i].corners)
      for (int k = 0; k < 3; ++k) acc[c][k] += fn[i][k];
  std::vector<std::array<float, 3>> vn(s.verts.size());
  for (std::size_t i = 0; i < acc.size(); ++i) {
    const double len = std::sqrt(acc[i][0] * acc[i][0] + acc[i][1] * acc[i][1] + acc[i][2] * acc[i][2]);
    vn[i] = len > 0 ? std::array<float, 3>{static_cast<float>(acc[i][0] / len), static_cast<float>(acc[i][1] / len),
                                           static_cast<float>(acc[i][2] / len)}
                    : std::array<float, 3>{0, 1, 0};
  }
  return vn;
}

void gl_colour(rgb c) { glColor3ub(static_cast<GLubyte>(draw::red_of(c)), static_cast<GLubyte>(draw::green_of(c)), static_cast<GLubyte>(draw::blue_of(c))); }

// Sets the lighting material and the current colour together, so the facet shows its colour
// whether lighting is on or off.
void gl_material(rgb c) {
  const GLfloat d[4] = {draw::red_of(c) / 255.0f, draw::green_of(c) / 255.0f, draw::blue_of(c) / 255.0f, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, d);
  gl_colour(c);
}

void draw_facets(render_method m) {
  const scene_state& s = st();
  const bool lit = m == render_method::flat || m == render_method::gouraud;
  std::vector<std::array<float, 3>> fn(s.facets.size());
  for (std::size_t i = 0; i < s.facets.size(); ++i) fn[i] = normal_of(s.facets[i], s.verts);
  std::vector<std::array<float, 3>> vn;
  if (m == render_method::gouraud) vn = vertex_normals(fn);
  // Neither start value can occur in a facet: material numbers stay within 1 to 255 and edge
  // colours are masked to 24 bits. The first facet therefore always sets its colour.
  int material = -1;
  rgb edge = -1;
  glBegin(GL_TRIANGLES);
  for (std::size_t i = 0; i < s.facets.size(); ++i) {
    const facet_rec& f = s.facets[i];
    if (m == render_method::wireframe) {
      if (f.edge != edge) edge = f.edge, gl_colour(edge);
    } else if (f.material != material) {
      material = f.material;
      // The batch is split between facets, where the triangles are whole; the first facet leaves
      // an empty glBegin/glEnd pair behind.
      glEnd();
      if (lit) gl_material(material_colour(material));
      else gl_colour(material_colour(material));
      glBegin(GL_TRIANGLES);
    }
    if (m == render_method::flat) glNormal3fv(fn[i].data());
    // A fan from the first corner.
    for (std::size_t k = 1; k + 1 < f.corners.size(); ++k)
      for (int c : {f.corners[0], f.corners[k], f.corners[k + 1]}) {
        if (m == render_method::gouraud) glNormal3fv(vn[c].data());
        glVertex3f(s.verts[c].x, s.verts[c].y, s.verts[c].z);
      }
  }
  glEnd();
}

void draw_wires() {
  const scene_state& s = st();
  rgb edge = -1;
  glBegin(GL_LINES);
  for (const facet_rec& f : s.facets) {
    if (f.edge != edge) edge = f.edge, gl_colour(edge);
    // A facet of n corners gives n segments, the last one closing the outline; an edge shared by
    // two facets is drawn twice.
    for (std::size_t k = 0; k < f.corners.size(); ++k) {
      const vertex& a = s.verts[f.corners[k]];
      const vertex& b = s.verts[f.corners[(k + 1) % f.corners.size()]];
      glVertex3f(a.x, a.y, a.z), glVertex3f(b.x, b.y, b.z);
    }
  }
  glEnd();
}

// Runs on every render, outside the cached buffers. Lighting stays off afterwards until render's
// glPopAttrib, so the texts have to come after the lit facets.
void draw_texts() {
  glDisable(GL_LIGHTING);
  for (const text_rec& t : st().texts) {
    glPushMatrix();
    glMultMatrixd(t.m.data());
    const double w = gl::stroke_width(t.text, 1.0);
    // The shift is made in the text's own units, after its matrix is applied, so it scales and
    // turns with the text. Two characters are 0.8 + 2/3 = 1.467 wide, and centring moves them by
    // -0.733.
    if (t.justify == 1) glTranslated(-w / 2, 0, 0);
    else if (t.justify == 2) glTranslated(-w, 0, 0);
    gl_colour(material_colour(t.material));
    gl::stroke_text(t.text, 1.0);
    glPopMatrix();
  }
}

// The facets as method m draws them, as interleaved vertices (position,
// normal, colour: 9 floats) and, for the smooth and unlit methods, indices
// into them (a corner shared by facets of one colour is one vertex).
struct arrays {
  std::vector<float> v;
  std::vector<GLuint> index;
  GLenum mode = GL_TRIANGLES;
};
arrays compile(render_method m) {
  const scene_state& s = st();
  arrays a;
  // The order of these 9 floats must match the offsets that draw_compiled hands to the
  // gl...Pointer calls.
  auto put = [&a](const vertex& p, const std::array<float, 3>& n, rgb c) {
    a.v.insert(a.v.end(), {p.x, p.y, p.z, n[0], n[1], n[2], draw::red_of(c) / 255.0f, draw::green_of(c) / 255.0f,
                           draw::blue_of(c) / 255.0f});
  };
  // Unlit methods have no use for a normal, but the vertex layout is fixed, so they store this
  // one.
  const std::array<float, 3> up{0, 1, 0};
  if (m == render_method::wireframe) {
    // Without indices the vertices are drawn in order, two per segment: a four-cornered facet
    // takes 8 vertices.
    a.mode = GL_LINES;
    for (const facet_rec& f : s.facets)
      for (std::size_t k = 0; k < f.corners.size(); ++k) {
        put(s.verts[f.corners[k]], up, f.edge);
        put(s.verts[f.corners[(k + 1) % f.corners.size()]], up, f.edge);
      }
    return a;
  }
  std::vector<std::array<float, 3>> fn(s.facets.size());
  for (std::size_t i = 0; i < s.facets.size(); ++i) fn[i] = normal_of(s.facets[i], s.verts);
  std::vector<std::array<float, 3>> vn;
  if (m == render_method::gouraud) vn = vertex_normals(fn);
  int material = -1;
  rgb colour = 0;
  if (m == render_method::flat) {
    // Each facet its own normal: its corners are its own.
    for (std::size_t i = 0; i < s.facets.size(); ++i) {
      const facet_rec& f = s.facets[i];
      if (f.material != material) material = f.material, colour = material_colour(material);
      // A four-cornered facet becomes 2 triangles, hence 6 vertices or 54 floats, all with the
      // facet's normal.
      for (std::size_t k = 1; k + 1 < f.corners.size(); ++k)
        for (int c : {f.corners[0], f.corners[k], f.corners[k + 1]}) put(s.verts[c], fn[i], colour);
    }
    return a;
  }
  // A scene vertex and a colour make one vertex of the buffer.
  std::vector<GLuint> first(s.verts.size(), ~0u);
  std::vector<rgb> first_colour(s.verts.size(), 0);
  std::unordered_map<std::uint64_t, GLuint> more;
  // Returns the buffer index for scene vertex c in the present colour, adding a vertex when
  // needed. The first colour met at a vertex sits in plain arrays; the hash map is consulted only
  // where facets of different colours meet.
  auto vertex_of = [&](int c) -> GLuint {
    if (first[c] == ~0u) {
      // The index is taken before put appends; afterwards it would name the following vertex.
      first[c] = static_cast<GLuint>(a.v.size() / 9);
      first_colour[c] = colour;
      put(s.verts[c], vn.empty() ? up : vn[c], colour);
      return first[c];
    }
    if (first_colour[c] == colour) return first[c];
    // The colour fills the low 24 bits and the vertex number the bits above, so no two pairs share
    // a key: vertex 5 with colour 0x0000FF gives 0x50000FF.
    const std::uint64_t key = (static_cast<std::uint64_t>(c) << 24) | static_cast<std::uint64_t>(colour & 0xFFFFFF);
    auto it = more.find(key);
    if (it != more.end()) return it->second;
    const GLuint n = static_cast<GLuint>(a.v.size() / 9);
    put(s.verts[c], vn.empty() ? up : vn[c], colour);
    more.emplace(key, n);
    return n;
  };
  for (const facet_rec& f : s.facets) {
    if (f.material != material) material = f.material, colour = material_colour(material);
    // A single facet with corners 0, 1, 2, 3 stores 4 vertices and the indices 0 1 2 0 2 3.
    for (std::size_t k = 1; k + 1 < f.corners.size(); ++k)
      for (int c : {f.corners[0], f.corners[k], f.corners[k + 1]}) a.index.push_back(vertex_of(c));
  }
  return a;
}

// The facets and texts as method m draws them, from the current surface's
// buffers for m, compiled first when the scene changed since.
void draw_compiled(render_method m) {
  const int surf = gl::current().id;
  auto& all = lists();
  // Buffers of surfaces released since went with their contexts.
  for (auto it = all.begin(); it != all.end();)
    it = gl::kind_of(gl::surface{it->first.first}) == gl::surface_kind::none ? all.erase(it) : std::next(it);
  // Looked up after the sweep, and created empty when absent. The reference stays good while other
  // entries come and go, but not once this entry is erased.
  compiled& c = all[{surf, static_cast<int>(m)}];
  if (c.vertices == 0 || c.generation != generation()) {
    // The old buffers belong to the surface that is current here, so they can be deleted directly.
    if (c.vertices != 0) glDeleteBuffers(1, &c.vertices);
    if (c.indices != 0) glDeleteBuffers(1, &c.indices);
    c = compiled{};
    const arrays a = compile(m);
    c.generation = generation();
    c.mode = a.mode;
    glGenBuffers(1, &c.vertices);
    if (!a.index.empty()) glGenBuffers(1, &c.indices);
    if (c.vertices == 0 || (!a.index.empty() && c.indices == 0)) {  // no buffers to be had: drawn as it is
      // This ends the life of c, so the fallback below must not touch it. The next render finds no
      // entry and tries for buffers again.
      all.erase({surf, static_cast<int>(m)});
      if (m == render_method::wireframe) draw_wires();
      else draw_facets(m);
      draw_texts();
      return;
    }
    // The caller's buffer bindings are noted and put back, so its own array drawing is not
    // redirected to the scene's buffers.
    GLint was = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &was);
    glBindBuffer(GL_ARRAY_BUFFER, c.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(a.v.size() * sizeof(float)), a.v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(was));
    if (c.indices != 0) {
      glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &was);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.indices);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(a.index.size() * sizeof(GLuint)), a.index.data(),
                   GL_STATIC_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(was));
      c.count = static_cast<GLsizei>(a.index.size());
    } else {
      c.count = static_cast<GLsizei>(a.v.size() / 9);
    }
  }
  const bool lit = m == render_method::flat || m == render_method::gouraud;
  GLint was_array = 0, was_element = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &was_array);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &was_element);
  // render's glPushAttrib covers server state only; the array pointers and enables are client
  // state and need their own save.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glBindBuffer(GL_ARRAY_BUFFER, c.vertices);
  constexpr GLsizei stride = 9 * sizeof(float);
  glEnableClientState(GL_VERTEX_ARRAY);
  // With a buffer bound to GL_ARRAY_BUFFER the pointer arguments are byte offsets into it: 0 for
  // position, 12 for normal and 24 for colour, in a stride of 36. The bind must therefore come
  // before these calls.
  glVertexPointer(3, GL_FLOAT, stride, nullptr);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableClientState(GL_COLOR_ARRAY);
  glColorPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
  if (lit) {
    // The colours are the materials' ambient and diffuse colours.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
  }
  if (c.indices != 0) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.indices);
    glDrawElements(c.mode, c.count, GL_UNSIGNED_INT, nullptr);
  } else {
    glDrawArrays(c.mode, 0, c.count);
  }
  if (lit) glDisable(GL_COLOR_MATERIAL);
  glPopClientAttrib();
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(was_array));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(was_element));
  // Drawing with a colour array leaves the current colour undefined; draw_texts sets a colour for
  // each text, so it does not depend on it.
  draw_texts();
}

}  // namespace

// Empties the scene and returns materials, matrix, light, eye and the error text to their
// defaults; only the edge and background colours survive.
bool reset(int vertex_capacity, int facet_capacity, int option) {
  scene_state& s = st();
  const rgb edge = s.edge;
  const rgb bg = s.bg;
  s = scene_state{};
  s.edge = edge, s.bg = bg;
  // Comes before the capacity check because the old contents are already gone, even when negative
  // capacities are then refused.
  changed();
  if (vertex_capacity < 0 || facet_capacity < 0) return fail("a scene's capacities cannot be negative");
  s.vcap = vertex_capacity, s.fcap = facet_capacity, s.option = option;
  s.verts.reserve(static_cast<std::size_t>(vertex_capacity));
  return true;
}

bool vertices(std::span<const float> x, std::span<const float> y, std::span<const float> z) {
  scene_state& s = st();
  if (x.size() != y.size() || x.size() != z.size()) return fail("the vertex arrays differ in length");
  // All or nothing: with room for 10 and 8 held, a batch of 3 is refused whole and the scene stays
  // as it was.
  if (s.verts.size() + x.size() > static_cast<std::size_t>(s.vcap))
    return fail("the scene holds at most " + std::to_string(s.vcap) + " vertices");
  for (std::size_t i = 0; i < x.size(); ++i) s.verts.push_back(apply(s.m, x[i], y[i], z[i]));
  changed();
  return true;
}

// Takes 1-based vertex numbers counted from the scene's first vertex, which must already exist,
// and stores them 0-based. A repeated closing corner is dropped, so 1 2 3 4 1 becomes 0 1 2 3. The
// work is done on a copy, so a bad number halfway leaves the scene untouched.
bool facet(std::span<const int> indices) {
  scene_state& s = st();
  std::vector<int> c(indices.begin(), indices.end());
  if (c.size() > 1 && c.front() == c.back()) c.pop_back();
  if (c.size() < 3) return fail("a facet needs at least 3 corners");
  for (int& i : c) {
    if (i < 1 || static_cast<std::size_t>(i) > s.verts.size())
      return fail("vertex " + std::to_string(i) + " is not in the scene (" + std::to_string(s.verts.size()) + " vertices)");
    --i;
  }
  if (s.facets.size() >= static_cast<std::size_t>(s.fcap)) return fail("the scene holds at most " + std::to_string(s.fcap) + " facets");
  // The material is kept as a number and looked up when drawn, while the edge colour is kept by
  // value.
  s.facets.push_back({std::move(c), s.cur_material, s.edge});
  changed();
  return true;
}
bool facet(std::initializer_list<int> indices) { return facet(std::span<const int>(indices.begin(), indices.size())); }

// Redefining a number recolours facets and texts already in the scene, so the buffers have to be
// compiled again. Numbers outside 1 to 255 define nothing.
void material(int n, rgb c) {
  if (n >= 1 && n <= 255) st().materials[n] = c & 0xFFFFFF;
  changed();
}
void use_material(int n) {
  if (n >= 1 && n <= 255) st().cur_material = n;
}
rgb material_colour(int n) {
  auto it = st().materials.find(n);
  return it == st().materials.end() ? undefined_material : it->second;
}
// No changed() is needed: existing facets hold their own copy, and only facets added later take
// the new colour.
void edge_colour(rgb c) { st().edge = c & 0xFFFFFF; }

void identity() { st().m = unit; }
// Axes 1, 2 and 3 are x, y and z, and any other leaves the matrix alone. The turn is right-handed:
// 90 degrees about axis 3 takes (1, 0, 0) to (0, 1, 0).
void rotate(double degrees, int axis) {
  const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  mat r = unit;
  switch (axis) {
    case 1: r[5] = c, r[6] = s, r[9] = -s, r[10] = c; break;
    case 2: r[0] = c, r[2] = -s, r[8] = s, r[10] = c; break;
    case 3: r[0] = c, r[1] = s, r[4] = -s, r[5] = c; break;
    default: return;
  }
  st().m = mul(st().m, r);
}
void scale(double sx, double sy, double sz) {
  mat r = unit;
  r[0] = sx, r[5] = sy, r[10] = sz;
  st().m = mul(st().m, r);
}
void translate(double tx, double ty, double tz) {
  mat r = unit;
  r[12] = tx, r[13] = ty, r[14] = tz;
  st().m = mul(st().m, r);
}
std::array<double, 16> transformation() { return st().m; }

// Turns a profile about the Y axis into one ring of vertices per profile point, joined by
// four-cornered facets, with no caps at the ends. 3 points and 4 steps make 12 vertices and 8
// facets. Both capacities are checked before anything is added, so a refusal leaves no partial
// solid.
bool revolve(std::span<const float> radius, std::span<const float> position, int steps) {
  scene_state& s = st();
  const std::size_t n = radius.size();
  if (n != position.size()) return fail("the profile's radius and position lists differ in length");
  if (n < 2 || steps < 3) return fail("a solid of revolution needs at least 2 profile points and 3 steps");
  const std::size_t nv = n * static_cast<std::size_t>(steps), nf = (n - 1) * static_cast<std::size_t>(steps);
  if (s.verts.size() + nv > static_cast<std::size_t>(s.vcap)) return fail("the scene holds at most " + std::to_string(s.vcap) + " vertices");
  if (s.facets.size() + nf > static_cast<std::size_t>(s.fcap)) return fail("the scene holds at most " + std::to_string(s.fcap) + " facets");
  const int first = static_cast<int>(s.verts.size());
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < steps; ++k) {
      const double a = 2 * 3.14159265358979323846 * k / steps;
      s.verts.push_back(apply(s.m, radius[i] * std::cos(a), position[i], -radius[i] * std::sin(a)));
    }
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (int k = 0; k < steps; ++k) {
      // The last step wraps to the ring's first vertex, so the seam shares vertices and shades
      // smoothly. With 4 steps in an empty scene, the last facet of the first band is 3, 0, 4, 7.
      const int k1 = (k + 1) % steps;
      const int a = first + static_cast<int>(i) * steps;
      s.facets.push_back({{a + k, a + k1, a + steps + k1, a + steps + k}, s.cur_material, s.edge});
    }
  changed();
  return true;
}

void text_font(int font) { st().font = font; }
void text_justify(int justify) {
  if (justify >= 0 && justify <= 2) st().justify = justify;
}
void text(std::string_view latin1) {
  scene_state& s = st();
  // Copies the present matrix, so later transformations leave this text where it is; reset's
  // capacities do not limit texts.
  s.texts.push_back({std::string(latin1), s.font, s.justify, s.cur_material, s.m});
  changed();
}

// Light, eye and background are applied afresh by each render, so changing them does not make the
// buffers stale.
void light(double x, double y, double z) { st().light = {x, y, z}; }
void eye(double x, double y, double z) { st().eye = {x, y, z}; }
void background(rgb c) { st().bg = c & 0xFFFFFF; }

bool render(render_method m, int width, int height) {
  scene_state& s = st();
  if (m == render_method::hidden_lines || m == render_method::phong)
    return fail("render method " + std::to_string(static_cast<int>(m)) + " is not available");
  if (!gl::current()) return fail("no GL surface is current");
  if (width < 1 || height < 1) return fail("nothing to render on");
  // The refusals all come before this point, so each push below meets its pop. The matrices are
  // not part of the attribute stack and are pushed separately.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const double d = std::sqrt(s.eye[0] * s.eye[0] + s.eye[1] * s.eye[1] + s.eye[2] * s.eye[2]);
  // The depth range follows the eye's distance: from the default 20 units, near is 0.2 and far is
  // 70.
  gluPerspective(fov_y, static_cast<double>(width) / height, std::max(0.01, d / 100), d + 50);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // Looking straight down or up, +Y cannot be the up direction: -Z serves.
  const bool vertical = std::abs(s.eye[0]) < 1e-9 * d && std::abs(s.eye[2]) < 1e-9 * d;
  // The up vector must not be parallel to the view. From above it is -Z, and from below +Z.
  gluLookAt(s.eye[0], s.eye[1], s.eye[2], 0, 0, 0, 0, vertical ? 0 : 1, vertical ? (s.eye[1] > 0 ? -1 : 1) : 0);

  glViewport(0, 0, width, height);
  glClearColor(draw::red_of(s.bg) / 255.0f, draw::green_of(s.bg) / 255.0f, draw::blue_of(s.bg) / 255.0f, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Facets may be wound either way, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

  const bool lit = m == render_method::flat || m == render_method::gouraud;
  if (lit) {
    const GLfloat pos[4] = {static_cast<GLfloat>(s.light[0]), static_cast<GLfloat>(s.light[1]), static_cast<GLfloat>(s.light[2]), 1};
    const GLfloat ambient[4] = {0.25f, 0.25f, 0.25f, 1}, diffuse[4] = {0.85f, 0.85f, 0.85f, 1};
    const GLfloat specular[4] = {0.3f, 0.3f, 0.3f, 1}, none[4] = {0, 0, 0, 1};
    const GLfloat mat_specular[4] = {0.2f, 0.2f, 0.2f, 1};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    for (int i = 1; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    // With no global ambient light, the base brightness comes from light 0's ambient term alone.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    // Back faces are lit with the normal reversed; otherwise a facet wound the other way would
    // miss its diffuse light.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    // GL transforms the position by the modelview matrix in force at this call, so it has to
    // follow gluLookAt for the light to stay fixed in the scene rather than move with the eye.
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, mat_specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20);
    glEnable(GL_NORMALIZE);
    glShadeModel(m == render_method::flat ? GL_FLAT : GL_SMOOTH);
  } else {
    glDisable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
  }
  draw_compiled(m);

  // Each pop acts on the stack of the current matrix mode, hence the switches; glPopAttrib comes
  // last and restores the caller's own mode.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  return true;
}

// While a page is open the picture goes there, and surf is neither drawn on nor swapped.
bool show(gl::surface surf, render_method m) {
  if (draw::page_open()) return show_hardcopy(m);
  if (m == render_method::hidden_lines || m == render_method::phong)
    return fail("render method " + std::to_string(static_cast<int>(m)) + " is not available");
  if (!gl::make_current(surf)) return fail(gl::error());
  const draw::size z = gl::size_px(surf);
  if (!render(m, z.width, z.height)) return false;
  // Reached only after a successful render, so a refused one leaves the frame on screen as it was.
  gl::swap(surf);
  return true;
}

bool show_hardcopy(render_method m) {
  if (!draw::page_open()) return fail("no hard copy is open");
  if (m == render_method::hidden_lines || m == render_method::phong)
    return fail("render method " + std::to_string(static_cast<int>(m)) + " is not available");
  const draw::size z = draw::target_size(draw::page());
  // May be no surface at all; handing that back to make_current later leaves none current, as
  // before.
  const gl::surface was = gl::current();
  const gl::surface off = gl::offscreen(z.width, z.height);
  if (!off) return fail(gl::error());
  bool ok = gl::make_current(off) && render(m, z.width, z.height);
  draw::image im;
  // The pixels go with the off-screen surface, so they are read before its release, which happens
  // on success and failure alike.
  if (ok) im = gl::read_image(off);
  gl::release(off);
  gl::make_current(was);
  if (!ok) return false;
  // The program's selected drawing target is put back after the picture is placed on the page.
  const draw::target keep = draw::selected();
  draw::select(draw::page());
  draw::put_image(im, 0, 0);
  draw::select(keep);
  return true;
}

counts_rec counts() {
  const scene_state& s = st();
  return {static_cast<int>(s.verts.size()), static_cast<int>(s.facets.size()), static_cast<int>(s.texts.size()), s.vcap, s.fcap, s.option};
}

// A view of the live records, in transformed coordinates; adding vertices or calling reset can
// invalidate element references and iterators taken from it.
const std::vector<vertex>& scene_vertices() { return st().verts; }
const std::vector<facet_rec>& scene_facets() { return st().facets; }
const std::vector<text_rec>& scene_texts() { return st().texts; }
const std::string& error() { return st().error; }

}  // namespace kit::scene3d
