// glimor_poly_tree: the coordination polyhedra of the scene, one node per
// POLY request in insertion order. Each node keeps the polyhedra built around
// the equivalent positions of its central atoms and a display list that
// repeats them in every cell of the box (a polyhedron is drawn whole when its
// centre is inside); the main list calls the shown nodes' lists.
//
// The polyhedra follow the scene: when the bonds are searched again (after a
// change of the cell, the space group, the atoms or the bonds) they are built
// again at the next frame; a change of the box only recompiles the lists.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "viewer/glimor_glpoly.h"

namespace glimor_poly_tree {

using glimor_glpoly::poly_set;

struct gl_poly {
  text<10> label;
  std::vector<poly_set> poly;
  int plotting_status = 0;  // 0 shown, else hidden
  unsigned dlist = 0;
  std::unique_ptr<gl_poly> next;
  // The request, for the builds to come.
  std::optional<std::array<float, 4>> color;
  int edge = 1;
  std::array<float, 3> edge_color{0, 0, 0};
  float edge_width = 1.0f;
  // The faces' colour of the last build that found polyhedra: a node left
  // without any (its bonds gone) still writes its line.
  std::array<float, 4> last_color{};
};

inline std::unique_ptr<gl_poly> poly_list_head;
inline gl_poly* current_node = nullptr;
inline std::optional<unsigned> main_poly_list;

// Nothing is added when no polyhedron can be built for the label.
void push_poly(std::string_view label, int plotting_status, const std::array<float, 4>* color = nullptr,
               int edge = 1, const std::array<float, 3>& edge_color = {0, 0, 0}, float edge_width = 1.0f);
void construct_poly_dlist(gl_poly& node);
void create_main_poly_dlist();
void update_all_polys();
void draw_polys();
// Removes node n and recompiles the main list (it must not name the deleted id).
void pop_poly(int n);
void empty_poly_list();
// The POLY lines of the scene file, one per polyhedron set.
void write_poly_list(std::ostream& out);
int poly_count();

}  // namespace glimor_poly_tree
