/*
 * Gathers the bonded neighbours around every position of the atoms with a given label and compiles
 * one display list per position with their hull. Neighbours are matched in fractional coordinates
 * and made cartesian only for construct_poly, while the set keeps the fractional ones.
 */
#include "viewer/glimor_glpoly.h"

#include <GL/gl.h>

#include <cmath>

#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_chull3d.h"
#include "viewer/glimor_metrix.h"

namespace glimor_glpoly {

// Clearing the sets alone would leave their GL lists allocated, so the lists are deleted first;
// the GL context that holds them must be current.
void release_polys(std::vector<poly_set>& sets) {
  for (const poly_set& p : sets)
    for (const unsigned id : p.dlist) glDeleteLists(id, 1);
  sets.clear();
}

void new_gl_polys(std::string_view label, std::vector<poly_set>& poly_out, int& found, int edge,
                  const std::array<float, 3>& edge_color, float edge_width, const std::array<float, 4>* color) {
  found = 0;
  poly_out.clear();
  int any = 0;
  std::vector<glimor_glatom::gl_atom> atoms;
  glimor_atom_tree::search_atom_list_by_label(label, any, atoms);
  if (any == 0) return;
  std::vector<glimor_glbond::gl_bond> bonds, by_symbol;
  int bonded = 0, f = 0;
  glimor_bond_tree::search_bond_list_by_label(label, bonded, bonds);
  for (const auto& a : atoms) {
    glimor_bond_tree::search_bond_list_by_label(std::string(a.symbol.view()) + std::string(8, ' '), f, by_symbol);
    bonded |= f;
    bonds.insert(bonds.end(), by_symbol.begin(), by_symbol.end());
  }
  if (bonded == 0) return;
  for (const auto& a : atoms) {
    poly_set p;
    p.x_center = a.xf_eq;
    p.edge = edge;
    p.edge_color = edge_color;
    p.edge_width = edge_width;
    p.color = color ? *color : a.color;
    for (std::size_t j = 0; j < p.x_center.size(); ++j) {
      const vec3f& c = p.x_center[j];
      std::vector<vec3f> around;
      for (const auto& b : bonds)
        for (const auto& s : b.xf) {
          // A pair without any distance in range holds one segment of zeros:
          // no neighbour (its origin end would match a centre at 0, 0, 0).
          if (s[0] == s[3] && s[1] == s[4] && s[2] == s[5]) continue;
          const float dx = c[0] - s[0], dy = c[1] - s[1], dz = c[2] - s[2];
          // new_gl_bonds copies the first atom's position into s[0..2], so the bound only has to
          // absorb rounding. A segment that merely ends at the centre does not count.
          if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.00001f) around.push_back({{s[3], s[4], s[5]}});
        }
      if (j == 0) p.nv = static_cast<int>(around.size());
      if (!around.empty()) found = 1;
      // A list is made even when the hull fails, as with three neighbours. It is then empty, but
      // dlist, xf and x_center keep the same length and order.
      const unsigned id = glGenLists(1);
      glNewList(id, GL_COMPILE);
      std::vector<vec3f> cart = around;
      glimor_metrix::f2c_array(cart);
      glimor_chull3d::construct_poly(cart, p.color, p.edge, p.edge_color, p.edge_width);
      glEndList();
      p.dlist.push_back(id);
      p.xf.push_back(std::move(around));
    }
    poly_out.push_back(std::move(p));
  }
  // No position has a neighbour, so every list compiled above is empty and is given back.
  if (found == 0) release_polys(poly_out);
}

}  // namespace glimor_glpoly
