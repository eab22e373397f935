/*
 * Turns the cell lengths and angles into the matrix that carries fractional coordinates to
 * cartesian ones, and compiles the cell edges and axis arrows into display lists that the draw
 * functions replay. The state sits in shared optionals: without a cell the conversion returns its
 * input, and a missing box is replaced by the unit box where one is needed. Defining a cell or a
 * box recomputes the centre and size, which depend on both. Defining a cell makes GL lists, so it
 * needs a current GL context.
 */
#include "viewer/glimor_metrix.h"

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "kit/gl/gl.h"
#include "viewer/glimor_geometry.h"
#include "viewer/glimor_objects_definition.h"

namespace glimor_metrix {

namespace {

constexpr float deg = 0.017453292f;

// Needs current_box to be set, which every caller does beforehand. The centre passes through
// f2c_r, so a new cell matrix must be stored before this runs. The size is the longest box extent
// measured along the cell edges: a box 0-2, 0-1, 0-1 with edges 4, 5 and 6 gives 8, 5 and 6, hence
// 8.
void set_centre_and_size() {
  const box_limits& b = *current_box;
  current_baricentre = f2c_r(vec3f{{(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2}});
  double m = -std::numeric_limits<float>::max();
  const float ea = current_cell ? current_cell->lengths[0] : 1.0f;
  const float eb = current_cell ? current_cell->lengths[1] : 1.0f;
  const float ec = current_cell ? current_cell->lengths[2] : 1.0f;
  for (const float e : {(b[5] - b[4]) * ec, (b[3] - b[2]) * eb, (b[1] - b[0]) * ea}) m = std::max(m, double(e));
  current_maxsize = m;
}

void vertex(const vec3f& f) {
  const vec3f c = f2c_r(f);
  glVertex3f(c[0], c[1], c[2]);
}

// The corners are converted while the list is compiled, so the list holds cartesian positions and
// goes stale when the matrix changes. The two corners of a pair differ in exactly one coordinate,
// which makes each pair one edge.
void compile_cell_list(const gl_cell& cell) {
  static constexpr int pairs[12][2][3] = {
      {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {1, 1, 0}},
      {{1, 0, 0}, {1, 0, 1}}, {{0, 1, 0}, {1, 1, 0}}, {{0, 1, 0}, {0, 1, 1}}, {{0, 0, 1}, {1, 0, 1}},
      {{0, 0, 1}, {0, 1, 1}}, {{1, 1, 0}, {1, 1, 1}}, {{1, 0, 1}, {1, 1, 1}}, {{0, 1, 1}, {1, 1, 1}}};
  glNewList(cell.dlist, GL_COMPILE);
  glBegin(GL_LINES);
  for (const auto& p : pairs)
    for (const auto& e : p) vertex(vec3f{{float(e[0]), float(e[1]), float(e[2])}});
  glEnd();
  glEndList();
}

void compile_axes_list(const gl_cell& cell, const gl_axes& axes) {
  static constexpr float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  static constexpr const char* letters[3] = {"a", "b", "c"};
  // The arrows set their diffuse colour only: their ambient colour is set
  // too (OpenGL's initial one), or it would be whatever the frame before
  // drew last, and the second frame would differ from the first.
  static constexpr float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
  glNewList(axes.dlist, GL_COMPILE);
  glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
  for (int j = 0; j < 3; ++j) {
    // Column j of axes_matrix is the unit vector of axis j, so w is the arrow's tip relative to
    // the axes' origin.
    const vec3f w{{axes.axis_length * cell.axes_matrix(1, j + 1), axes.axis_length * cell.axes_matrix(2, j + 1),
                   axes.axis_length * cell.axes_matrix(3, j + 1)}};
    const vec3f s = glimor_geometry::cart2spher(w);
    // GL applies the last transform to the vertices first: the template, centred on its middle, is
    // shifted to start at 0, stretched to the length s[0], then tilted about y and turned about z.
    glPushMatrix();
    glRotatef(s[1], 0.0f, 0.0f, 1.0f);
    glRotatef(-s[2], 0.0f, 1.0f, 0.0f);
    glScalef(s[0], 0.7f, 0.7f);
    glTranslatef(0.5f, 0.0f, 0.0f);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, colours[j]);
    glCallList(glimor_objects_definition::axes_definition);
    glPopMatrix();
    // The letter stands at its own arrow's tip, also in oblique cells.
    glPushMatrix();
    glTranslatef(w[0], w[1], w[2]);
    glColor3fv(colours[j]);
    if (j > 0) {
      glRotatef(s[1], 0.0f, 0.0f, 1.0f);
      glRotatef(-s[2], 0.0f, 1.0f, 0.0f);
    }
    glScalef(1.5f, 1.5f, 1.5f);
    kit::gl::stroke_text(letters[j], 0.3);
    glPopMatrix();
  }
  glEndList();
}

}  // namespace

void define_cell(const std::array<float, 3>& lengths, const std::array<float, 3>& angles) {
  if (!current_box) init_box();
  // Written as a negated comparison so that a NaN is refused as well as zero and negative values.
  for (int i = 0; i < 3; ++i)
    if (!(lengths[i] > 0.0f) || !(angles[i] > 0.0f)) return;
  // The list ids are made once and reused by later calls, which recompile into them.
  if (!current_cell) {
    current_cell.emplace();
    current_cell->dlist = glGenLists(1);
    current_axes.emplace();
    current_axes->dlist = glGenLists(1);
  }
  gl_cell& c = *current_cell;
  c.lengths = lengths;
  c.angles = angles;
  const float a = lengths[0], b = lengths[1], cc = lengths[2];
  const float ca = std::cos(angles[0] * deg), cb = std::cos(angles[1] * deg), cg = std::cos(angles[2] * deg);
  const float sg = std::sin(angles[2] * deg);
  // With gamma 120 and the other angles 90 the root is sqrt(1 - 0.25) = 0.866, so the volume is
  // 0.866 abc.
  c.volume = a * b * cc * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  mat3f m{};
  m(1, 1) = a;
  m(1, 2) = b * cg;
  m(1, 3) = cc * cb;
  m(2, 2) = b * sg;
  m(2, 3) = cc * (ca - cb * cg) / sg;
  // Volume divided by the area of the a-b face: the height of the cell along z.
  m(3, 3) = c.volume / (a * b * sg);
  c.orth_matrix = m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) c.axes_matrix(i, j) = m(i, j) / lengths[static_cast<std::size_t>(j - 1)];
  compile_cell_list(c);
  // The arrow template must be compiled before compile_axes_list opens its own list, because GL
  // does not allow one glNewList inside another.
  if (glimor_objects_definition::axes_definition == 0) glimor_objects_definition::init_axes();
  compile_axes_list(c, *current_axes);
  cell_changed = 1;
  // Comes last because the centre and size read the new matrix and lengths.
  set_centre_and_size();
}

void define_box(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax) {
  current_box = box_limits{xmin, xmax, ymin, ymax, zmin, zmax};
  box_changed = 1;
  set_centre_and_size();
}

void init_box() {
  current_box = box_limits{0, 1, 0, 1, 0, 1};
  set_centre_and_size();
}

void init_spacegroup() {
  if (!current_space_group) current_space_group.emplace();
  set_spacegroup("P 1", *current_space_group);
  spacegroup_changed = 1;
}

void define_spacegroup(std::string_view symbol) {
  if (!current_space_group) current_space_group.emplace();
  set_spacegroup(symbol, *current_space_group);
  // symm_error is read right after set_spacegroup, and a refused symbol leaves P 1 in place of the
  // previous group.
  if (symm_error) init_spacegroup();
  spacegroup_changed = 1;
}

void define_spacegroup(std::string_view symbol, std::span<const std::string> operators, int count) {
  if (!current_space_group) current_space_group.emplace();
  // A count that is negative or larger than the span means all the operators, which keeps first()
  // within its range.
  if (count < 0 || count > static_cast<int>(operators.size())) count = static_cast<int>(operators.size());
  set_spacegroup(symbol, *current_space_group, operators.first(static_cast<std::size_t>(count)), count, "GEN");
  if (symm_error) init_spacegroup();
  spacegroup_changed = 1;
}

bool spacegroup_builds(std::string_view symbol, std::span<const std::string> operators) {
  // The trial group is local, so current_space_group and its change flag stay as they were.
  space_group g;
  if (operators.empty())
    set_spacegroup(symbol, g);
  else
    set_spacegroup(symbol, g, operators, static_cast<int>(operators.size()), "GEN");
  return !symm_error;
}

vec3f f2c_r(const vec3f& x) { return current_cell ? current_cell->orth_matrix * x : x; }

void f2c_array(std::span<vec3f> x) {
  for (vec3f& v : x) v = f2c_r(v);
}

vec3f f2c_i(const vec3i& t) { return f2c_r(vec3f{{float(t[0]), float(t[1]), float(t[2])}}); }

bool in_limit(const vec3f& x) {
  if (!current_box) init_box();
  const box_limits& b = *current_box;
  return b[0] <= x[0] && x[0] <= b[1] && b[2] <= x[1] && x[1] <= b[3] && b[4] <= x[2] && x[2] <= b[5];
}

void draw_cell() {
  if (!current_cell || current_cell->hidden != 0) return;
  const gl_cell& c = *current_cell;
  // With lighting on, glColor would not set the line colour directly; it is switched on again at
  // the end for what is drawn next.
  glDisable(GL_LIGHTING);
  glLineWidth(c.line_width);
  glColor4fv(c.color.data());
  if (c.several_cells != 0) {
    if (!current_box) init_box();
    const box_limits& b = *current_box;
    // The upper limit is exclusive and both are truncated toward zero: limits -1 and 2 draw the
    // cells at -1, 0 and 1.
    for (int i = int(std::trunc(b[0])); i < int(std::trunc(b[1])); ++i)
      for (int j = int(std::trunc(b[2])); j < int(std::trunc(b[3])); ++j)
        for (int k = int(std::trunc(b[4])); k < int(std::trunc(b[5])); ++k) {
          const vec3f t = f2c_i(vec3i{{i, j, k}});
          glPushMatrix();
          glTranslatef(t[0], t[1], t[2]);
          glCallList(c.dlist);
          glPopMatrix();
        }
  } else {
    glCallList(c.dlist);
  }
  glEnable(GL_LIGHTING);
}

void draw_axes() {
  if (!current_axes || current_axes->hidden != 0) return;
  // The origin is converted at draw time and is not part of the list, so moving it needs no
  // recompiling.
  const vec3f o = f2c_r(current_axes->origin);
  glPushMatrix();
  glTranslatef(o[0], o[1], o[2]);
  glCallList(current_axes->dlist);
  glPopMatrix();
}

// Only whether a component of d is zero matters, not its size or sign. With p = (0.5, 0.5, 0.5), d
// = (1, 0, 0) and the unit box, the first two points are (0, 0.5, 0.5) and (1, 0.5, 0.5).
std::array<vec3f, 6> intersect_volume(const vec3f& p, const vec3f& d) {
  if (!current_box) init_box();
  const box_limits& b = *current_box;
  std::array<vec3f, 6> r{};
  if (d[0] != 0.0f) r[0] = {{b[0], p[1], p[2]}}, r[1] = {{b[1], p[1], p[2]}};
  if (d[1] != 0.0f) r[2] = {{p[0], b[2], p[2]}}, r[3] = {{p[0], b[3], p[2]}};
  if (d[2] != 0.0f) r[4] = {{p[0], p[1], b[4]}}, r[5] = {{p[0], p[1], b[5]}};
  return r;
}

void forget_scene() {
  // With the cell gone, the next define_cell generates fresh list ids.
  current_cell.reset();
  current_axes.reset();
  current_space_group.reset();
  current_box.reset();
  current_baricentre.reset();
  current_maxsize.reset();
  cell_changed = box_changed = spacegroup_changed = 0;
}

}  // namespace glimor_metrix
