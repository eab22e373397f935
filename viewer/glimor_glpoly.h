// glimor_glpoly: the coordination polyhedra around every equivalent position
// of a central atom: the convex hull of the far ends of the bond segments
// that start at that position (bonds named by the atom's label, then those
// named by its chemical symbol), each compiled into a display list of its own
// at its centre's place in the unit cell.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "base/small_matrix.h"

namespace glimor_glpoly {

struct poly_set {
  std::array<float, 4> color{};       // faces
  std::array<float, 3> edge_color{};  // edge lines
  float edge_width = 1.0f;            // pixels
  int nv = 0;                         // the first centre's neighbour count
  std::vector<vec3f> x_center;        // the centres: the atom's equivalent positions
  // The vertices of each centre's polyhedron (fractional), its own
  // neighbours: xf[j][i] is vertex i around centre j.
  std::vector<std::vector<vec3f>> xf;
  std::vector<unsigned> dlist;        // one display list per centre
  int edge = 0;                       // non-zero: the edge lines are drawn
};

// One poly_set per atom carrying the label. found = 1 when some centre has
// a neighbour; otherwise the result is empty and its display lists deleted.
// color: the faces' colour (absent: the central atom's).
void new_gl_polys(std::string_view label, std::vector<poly_set>& poly_out, int& found, int edge,
                  const std::array<float, 3>& edge_color, float edge_width, const std::array<float, 4>* color = nullptr);

// Deletes the sets' display lists and empties the sets.
void release_polys(std::vector<poly_set>& sets);

}  // namespace glimor_glpoly
